// Settings of the universal components that reach the provider objects: the connection's database
// name and port, the query's option defaults, and option lines added before a provider is known.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/components/Uni.h"
#include "data/components/UniConsts.h"
#include "data/components/UniDump.h"
#include "test_provider.h"
#include "tests/support/error_message_fixture.h"

using namespace components;
using rtl::AnsiString;
using rtl::Variant;
using rtltest::MessageOf;

namespace {

// A provider connection that reports the database it opened, as a server-side default would.
class TReportingConnection : public uptest::TRecConnection {
    // A provider connection that answers a database query with a name padded by spaces and defers
    // every other property to the recording base, so tests can see whether the component trims
    // what it is told.
    RTL_CLASS(TReportingConnection, uptest::TRecConnection)
public:
    bool GetProp(int Prop, Variant& Value) override {
        // Only the database property is answered here; the others keep the base connection's
        // answers and, as Sent relies on, its log.
        if (Prop != daccess::pidDatabase) return TRecConnection::GetProp(Prop, Value);
        Value = Variant(AnsiString("  reported.db "));
        return true;
    }
};

// Takes a database name and a port, as a server provider does.
class TServerProvider : public uptest::TSeveralTransactionsProvider {
    RTL_CLASS(TServerProvider, uptest::TSeveralTransactionsProvider)
public:
    explicit TServerProvider(rtl::TComponent* Owner) : TSeveralTransactionsProvider(Owner) {}
    // Both answers are true, so the component hands the database name and the port to the provider
    // connection, where they show up in the log that Sent reads.
    bool IsDatabaseSupported() override { return true; }
    bool IsPortSupported() override { return true; }
    const daccess::TCRConnectionClass& GetConnectionClass() override { return TReportingConnection::StaticClass(); }
};

struct ServerProviderTest : ::testing::Test {
    // The provider class is registered before the connection is made, so the provider name set
    // here can be resolved when a test connects.
    void SetUp() override {
        UniProviders().RegisterProvider(TServerProvider::StaticClass());
        Conn.reset(rtl::Create<TUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->SetProviderName("DBF");
    }
    void TearDown() override {
        // The connection is freed before its provider class is unregistered, in the reverse order
        // of SetUp.
        Conn.reset();
        UniProviders().UnRegisterProvider(TServerProvider::StaticClass());
    }
    // Sent dereferences this cast without a check, so Sent may be called only after Connect has
    // made a TReportingConnection.
    TReportingConnection* Provider() const { return dynamic_cast<TReportingConnection*>(Conn->IConnection()); }
    // The values the provider connection was sent for a property, in order.
    std::vector<Variant> Sent(int Prop) const {
        // The log's order is kept, so back() is the value sent most recently for the property.
        std::vector<Variant> values;
        for (const auto& [id, value] : Provider()->Log)
            if (id == Prop) values.push_back(value);
        return values;
    }
    rtl::TOwnedPtr<TUniConnection> Conn;
};

}  // namespace

// With no name set, an empty string is sent. The reported "  reported.db " then comes back as
// "reported.db", so the property takes the provider's answer trimmed.
TEST_F(ServerProviderTest, AnEmptyDatabaseTakesTheNameTheProviderConnectionReports) {
    Conn->SetPort(5432);
    Conn->Connect();
    EXPECT_EQ(Sent(daccess::pidDatabase), std::vector<Variant>{Variant(AnsiString())});
    EXPECT_EQ(Sent(daccess::pidPort), std::vector<Variant>{Variant(5432)});
    EXPECT_EQ(Conn->Database(), "reported.db");

    // A name given before the connect is kept as given.
    Conn->Disconnect();
    // Trimmed as well: " mine.db " is both shown and sent as "mine.db", and back() shows that the
    // later connect sent it.
    Conn->SetDatabase(" mine.db ");
    Conn->Connect();
    EXPECT_EQ(Conn->Database(), "mine.db");
    EXPECT_EQ(Sent(daccess::pidDatabase).back(), Variant(AnsiString("mine.db")));
}

// The port starts at 0, so SetPort(0) keeps the connection open. SetPort(7000) closes it, and 7000
// is still the last port value sent to the provider connection.
TEST_F(ServerProviderTest, AnotherPortDisconnectsAndReachesTheProviderConnection) {
    Conn->Connect();
    Conn->SetPort(0);
    EXPECT_TRUE(Conn->Connected()) << "the same port changes nothing";
    Conn->SetPort(7000);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Sent(daccess::pidPort).back(), Variant(7000));
}

TEST(UniOptionLines, AnUnprefixedLineNeedsTheConnectionsProvider) {
    rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
    // Without a provider name, an unprefixed line is refused. Count being 0 at the end shows that
    // neither refused line was kept.
    EXPECT_EQ(MessageOf([&] { conn->SpecificOptions()->Add("BusyTimeout=1"); }), "Provider is not defined");
    conn->SetProviderName("MySQL");
    // A named provider that is not registered gets its own message, which names the provider, its
    // unit and its component.
    EXPECT_EQ(MessageOf([&] { conn->SpecificOptions()->Add("BusyTimeout=1"); }),
              "MySQL provider is not registered. You should add the MySQLUniProvider unit to the uses clause of any "
              "unit in your project or place the TMySQLUniProvider component on the form.");
    EXPECT_EQ(conn->SpecificOptions()->Count(), 0);
}

TEST(UniOptionLines, AnUnprefixedLineNeedsTheComponentsConnection) {
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    // The query and the statement component are checked the same way: with no connection, an
    // unprefixed line fails and leaves the list empty.
    for (TSpecificOptionsList* lines : {q->SpecificOptions(), sql->SpecificOptions()}) {
        EXPECT_EQ(MessageOf([&] { lines->Add("FetchAll=True"); }), "Connection is not defined");
        EXPECT_EQ(lines->Count(), 0);
        // A prefixed line asks for no provider, as a form resource's lines load before one is known.
        lines->Add("SQLite.FetchAll=True");
        EXPECT_EQ(lines->Strings(0), "SQLite.FetchAll=True");
    }
}

TEST(UniOptionLines, NewLinesThatCannotBePrefixedLeaveTheOldOnes) {
    rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    rtl::TOwnedPtr<rtl::TStringList> fresh(rtl::Create<rtl::TStringList>());
    fresh->Add("SQLite.ForeignKeys=False");
    fresh->Add("BusyTimeout=5");

    struct Case {
        const char* What;
        TSpecificOptionsList* Lines;
        std::function<void()> Replace;
        const char* Message;
    };
    // Each replacement holds at least one unprefixed line, either BusyTimeout=5 or FetchAll=True,
    // which cannot be given a provider prefix. That is why the connection cases fail on the
    // provider and the query and dump cases fail on the connection.
    const Case cases[] = {
        {"connection, text", conn->SpecificOptions(),
         [&] { conn->SpecificOptions()->SetText("SQLite.ForeignKeys=False\r\nBusyTimeout=5"); },
         "Provider is not defined"},
        {"connection, assign", conn->SpecificOptions(), [&] { conn->SpecificOptions()->Assign(fresh.get()); },
         "Provider is not defined"},
        {"connection, setter", conn->SpecificOptions(), [&] { conn->SetSpecificOptions(fresh.get()); },
         "Provider is not defined"},
        {"connection, added", conn->SpecificOptions(), [&] { conn->SpecificOptions()->AddStrings(fresh.get()); },
         "Provider is not defined"},
        {"query, text", q->SpecificOptions(), [&] { q->SpecificOptions()->SetText("FetchAll=True"); },
         "Connection is not defined"},
        {"query, setter", q->SpecificOptions(), [&] { q->SetSpecificOptions(fresh.get()); },
         "Connection is not defined"},
        {"dump, setter", dump->SpecificOptions(), [&] { dump->SetSpecificOptions(fresh.get()); },
         "Connection is not defined"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same two prefixed lines, so the check of Text after the
        // refusal shows that no old line was lost and no new one was added.
        c.Lines->Clear();
        c.Lines->Add("SQLite.BusyTimeout=350");
        c.Lines->Add("MySQL.OptimizedBigint=True");
        EXPECT_EQ(MessageOf(c.Replace), c.Message) << c.What;
        // Text ends every line with CRLF, the trailing one included.
        EXPECT_EQ(c.Lines->Text(), "SQLite.BusyTimeout=350\r\nMySQL.OptimizedBigint=True\r\n") << c.What;
    }

    // Lines that all carry a prefix replace the old ones without asking for a provider.
    conn->SpecificOptions()->SetText("SQLite.ForeignKeys=False\nSQLite.BusyTimeout=5");
    // The new lines were split on LF alone but come back ending in CRLF.
    EXPECT_EQ(conn->SpecificOptions()->Text(), "SQLite.ForeignKeys=False\r\nSQLite.BusyTimeout=5\r\n");
}

TEST(UniOptionLines, TheQuerysOptionDefaults) {
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    TUniDataSetOptions* o = q->Options();
    const std::vector<std::pair<const char*, bool>> flags{
        {"FullRefresh", o->FullRefresh()},
        {"TrimFixedChar", o->TrimFixedChar()},
        {"TrimVarChar", o->TrimVarChar()},
        {"SetEmptyStrToNull", o->SetEmptyStrToNull()},
        {"PrepareUpdateSQL", o->PrepareUpdateSQL()},
        {"SetFieldsReadOnly", o->SetFieldsReadOnly()},
        {"RequiredFields", o->RequiredFields()},
        {"StrictUpdate", o->StrictUpdate()},
        {"NumberRange", o->NumberRange()},
        {"QueryRecCount", o->QueryRecCount()},
        {"AutoPrepare", o->AutoPrepare()},
        {"ReturnParams", o->ReturnParams()},
        {"LongStrings", o->LongStrings()},
        {"FlatBuffers", o->FlatBuffers()},
        {"RemoveOnRefresh", o->RemoveOnRefresh()},
        {"QuoteNames", o->QuoteNames()},
        {"LocalMasterDetail", o->LocalMasterDetail()},
        {"CacheCalcFields", o->CacheCalcFields()},
        {"FieldsOrigin", o->FieldsOrigin()},
        {"DefaultValues", o->DefaultValues()},
        {"UpdateAllFields", o->UpdateAllFields()},
        {"EnableBCD", o->EnableBCD()},
        {"EnableFMTBCD", o->EnableFMTBCD()},
    };
    // Exactly these six flags are expected on, and the other seventeen in the list off;
    // on.count(name) == 1 turns membership of the set into the expected value.
    const std::set<std::string> on{"TrimFixedChar", "SetFieldsReadOnly", "RequiredFields",
                                   "StrictUpdate",  "LongStrings",       "RemoveOnRefresh"};
    for (const auto& [name, value] : flags) EXPECT_EQ(value, on.count(name) == 1) << name;
    EXPECT_EQ(o->DetailDelay(), 0);
    EXPECT_EQ(static_cast<int>(o->CompressBlobMode()), 0);
    EXPECT_EQ(o->UpdateBatchSize(), 1);
    EXPECT_EQ(q->FetchRows(), 25);
    EXPECT_FALSE(q->ReadOnly());
    EXPECT_FALSE(q->UniDirectional());
}

TEST_F(ServerProviderTest, SeveralTransactionsWorkInTheInternalOneUntilTheDefaultStarts) {
    // Before the default transaction starts, work goes to an internal transaction that differs
    // from the default one and reads committed data.
    Conn->Connect();
    EXPECT_EQ(Conn->UsedTransaction(), Conn->UniInternalTransaction());
    EXPECT_NE(Conn->UniInternalTransaction(), Conn->DefaultTransaction());
    EXPECT_EQ(Conn->UniInternalTransaction()->IsolationLevel(), daccess::ilReadCommitted);
    EXPECT_FALSE(Conn->InTransaction());

    // The second argument asks for read-only: the default transaction then becomes the used one,
    // with repeatable read and ReadOnly set.
    Conn->StartTransaction(daccess::ilRepeatableRead, true);
    daccess::TDATransaction* tr = Conn->DefaultTransaction();
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_EQ(Conn->UsedTransaction(), tr);
    EXPECT_EQ(tr->IsolationLevel(), daccess::ilRepeatableRead);
    EXPECT_TRUE(tr->ReadOnly());
    // After the rollback, work falls back to the internal transaction.
    Conn->Rollback();
    EXPECT_EQ(Conn->UsedTransaction(), Conn->UniInternalTransaction());
}

TEST_F(ServerProviderTest, TheCurrentSchemaComesFromTheNamedProvider) {
    // With the fixture's provider, the current schema is an empty string. An empty provider name
    // and an unknown one, "Foo", each fail with their own message.
    EXPECT_EQ(Conn->GetCurrentSchema(), "");
    Conn->SetProviderName("");
    EXPECT_EQ(MessageOf([&] { Conn->GetCurrentSchema(); }), "Provider is not defined");
    Conn->SetProviderName("Foo");
    EXPECT_EQ(MessageOf([&] { Conn->GetCurrentSchema(); }), "Foo is not a valid provider name");
}
