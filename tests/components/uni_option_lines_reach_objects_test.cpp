// Which provider objects a component's option lines reach, and when: a query's record set, its
// command and its service when they are made and again after the lines changed; a statement's
// command; a pooling connection's pool key beside the connection itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/access/DBAccess_Updater.h"
#include "data/components/Uni.h"
#include "test_provider.h"

using namespace components;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// "<object> <option>=<value>" for every option sent, in order, whatever object it reached.
std::vector<std::string>& Sent() {
    // One log shared by every object and every test; SetUp empties it and Take drains it between
    // steps.
    static std::vector<std::string> log;
    return log;
}

// These ids are matched only by Note below; any other id falls through to the base class's
// SetProp.
constexpr int pidTimeout = 700;
constexpr int pidPlan = 710;
constexpr int pidRows = 720;

// True for the ids of the options above, which no base class knows.
bool Note(const char* Object, int Prop, const Variant& Value) {
    // A known id is logged under the object's label; for example, id 710 with value "p" sent to a
    // command logs "command Plan=p".
    const char* name = Prop == pidTimeout ? "Timeout" : Prop == pidPlan ? "Plan" : Prop == pidRows ? "Rows" : nullptr;
    if (name) Sent().push_back(std::string(Object) + " " + name + "=" + Value.AsAnsiString());
    return name != nullptr;
}

class TLineConnection : public fake::TFakeConnection {
    RTL_CLASS(TLineConnection, fake::TFakeConnection)
public:
    bool SetProp(int Prop, const Variant& Value) override {
        // When Note logs the option it returns true and the base SetProp is skipped; the command,
        // record set, service and key classes below follow the same pattern.
        return Note("connection", Prop, Value) || TFakeConnection::SetProp(Prop, Value);
    }
};

class TLineCommand : public fake::TFakeCommand {
    RTL_CLASS(TLineCommand, fake::TFakeCommand)
public:
    bool SetProp(int Prop, const Variant& Value) override {
        return Note("command", Prop, Value) || TFakeCommand::SetProp(Prop, Value);
    }
};

// The command of another provider.
class TOtherLineCommand : public TLineCommand {
    // A distinct class, so the Plan option, which lists both command classes, can reach the
    // command that TOtherLineProvider makes.
    RTL_CLASS(TOtherLineCommand, TLineCommand)
};

class TLineRecordSet : public fake::TFakeRecordSet {
    RTL_CLASS(TLineRecordSet, fake::TFakeRecordSet)
public:
    // The record set makes a logging command, so dataset options sent through the record set show
    // up as "command ..." entries too.
    void CreateCommand() override { SetCommand(rtl::Create<TLineCommand>()); }
    bool SetProp(int Prop, const Variant& Value) override {
        return Note("recordset", Prop, Value) || TFakeRecordSet::SetProp(Prop, Value);
    }
};

class TLineService : public daccess::TDADataSetService {
    RTL_CLASS(TLineService, daccess::TDADataSetService)
public:
    using TDADataSetService::TDADataSetService;
    bool SetProp(int Prop, const Variant& Value) override {
        return Note("service", Prop, Value) || TDADataSetService::SetProp(Prop, Value);
    }
};

class TLineKey : public daccess::TCRConnectionParameters {
    RTL_CLASS(TLineKey, daccess::TCRConnectionParameters)
public:
    bool SetProp(int Prop, const Variant& Value) override {
        return Note("key", Prop, Value) || TCRConnectionParameters::SetProp(Prop, Value);
    }
};

class TLinePoolManager : public daccess::TCRConnectionPoolManager {
    RTL_CLASS(TLinePoolManager, daccess::TCRConnectionPoolManager)
public:
    // No pool object is made, and GetPooledConnection hands out a new logging connection on each
    // call, so connections still log their options when pooling is on.
    daccess::TCRConnectionPool* CreateConnectionPool(daccess::TCRConnectionParameters*) override { return nullptr; }
    static daccess::TCRConnection* GetPooledConnection(daccess::TCRConnectionParameters*, const rtl::ClassRef*) {
        return rtl::Create<TLineConnection>();
    }
};

// One option of each list, each made for the objects above.
class TLineProvider : public uptest::TSeveralTransactionsProvider {
    RTL_CLASS(TLineProvider, uptest::TSeveralTransactionsProvider)
public:
    explicit TLineProvider(rtl::TComponent* Owner) : TSeveralTransactionsProvider(Owner) {}
    const daccess::TCRConnectionClass& GetConnectionClass() override { return TLineConnection::StaticClass(); }
    const daccess::TCRCommandClass& GetCommandClass() override { return TLineCommand::StaticClass(); }
    const daccess::TCRRecordSetClass& GetRecordSetClass() override { return TLineRecordSet::StaticClass(); }
    const store::TDataSetServiceClass& GetDataSetServiceClass() override { return TLineService::StaticClass(); }
    const rtl::ClassRef& GetConnectionParametersClass() override { return TLineKey::StaticClass(); }
    const daccess::TCRConnectionPoolManagerClass& GetConnectionPoolingManagerClass() override {
        return TLinePoolManager::StaticClass();
    }
    // Each list is built on the first call and then cached. Timeout names both the connection
    // class and the pool key class, so a pooling connection sends it to both.
    TOptionsList* GetConnectionOptions() override {
        if (!FConnectionOptions) {
            FConnectionOptions.reset(NewOptionsList());
            FConnectionOptions->AddOption(rtl::Adopt(new TIntegerOption(
                "Timeout", Variant(0), {&TLineConnection::StaticClass(), &TLineKey::StaticClass()}, pidTimeout)));
        }
        return FConnectionOptions.get();
    }
    TOptionsList* GetSQLOptions() override {
        if (!FSQLOptions) {
            FSQLOptions.reset(NewOptionsList());
            // Plan's default "none" is what is sent once a Plan line is taken away. It names only
            // command classes, so record sets and services never receive it.
            FSQLOptions->AddOption(rtl::Adopt(
                new TStringOption("Plan", Variant(AnsiString("none")),
                                  {&TLineCommand::StaticClass(), &TOtherLineCommand::StaticClass()}, pidPlan)));
        }
        return FSQLOptions.get();
    }
    TOptionsList* GetDataSetOptions() override {
        if (!FDataSetOptions) {
            FDataSetOptions.reset(NewOptionsList());
            // Rows starts at 1 and reaches the record set, the command and the service, but not
            // the connection.
            FDataSetOptions->AddOption(rtl::Adopt(new TIntegerOption(
                "Rows", Variant(1),
                {&TLineRecordSet::StaticClass(), &TLineCommand::StaticClass(), &TLineService::StaticClass()},
                pidRows)));
        }
        return FDataSetOptions.get();
    }
};

// The same objects under another name, with a command of its own class.
class TOtherLineProvider : public TLineProvider {
    RTL_CLASS(TOtherLineProvider, TLineProvider)
public:
    explicit TOtherLineProvider(rtl::TComponent* Owner) : TLineProvider(Owner) {}
    // Lines prefixed "ODBC." count only while a connection uses this provider.
    static AnsiString GetProviderName() { return "ODBC"; }
    const daccess::TCRCommandClass& GetCommandClass() override { return TOtherLineCommand::StaticClass(); }
};

struct UniOptionLinesReachObjectsTest : ::testing::Test {
    void SetUp() override {
        // The connection selects its provider by the name "DBF", the prefix that the tests' lines
        // use.
        UniProviders().RegisterProvider(TLineProvider::StaticClass());
        Conn.reset(rtl::Create<TUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->SetProviderName("DBF");
        // Each test starts with an empty log, whatever earlier tests left in it.
        Sent().clear();
    }
    void TearDown() override {
        // The connection is destroyed while its provider is still registered.
        Conn.reset();
        UniProviders().UnRegisterProvider(TLineProvider::StaticClass());
    }
    // What was sent since the last call.
    static std::vector<std::string> Take() { return std::exchange(Sent(), {}); }
    rtl::TOwnedPtr<TUniConnection> Conn;
};

}  // namespace

TEST_F(UniOptionLinesReachObjectsTest, AQuerysObjectsTakeTheirListsWhenMadeAndAgainAfterAChange) {
    Conn->Connect();
    // The cast succeeds because the provider's connection class derives from the fake connection;
    // its canned result is what the open reads.
    auto* fakeConn = dynamic_cast<fake::TFakeConnection*>(Conn->IConnection());
    ASSERT_NE(fakeConn, nullptr);
    fakeConn->Result.Columns = {{"id", store::mdtInt32, 0}};
    fakeConn->Result.Rows = {{1}, {2}};
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    q->SetConnection(Conn.get());
    q->SetSQL("SELECT id FROM t");
    // A line with no prefix applies under any provider; "DBF.Rows=5" applies only under the DBF
    // provider.
    q->SpecificOptions()->Add("Plan=p");
    q->SpecificOptions()->Add("DBF.Rows=5");
    // Whatever the connect and the setup sent is dropped, so `made` holds only what the open
    // sends.
    Take();

    q->Open();
    const std::vector<std::string> made = Take();
    auto has = [&](const std::vector<std::string>& Log, const std::string& What) {
        return std::find(Log.begin(), Log.end(), What) != Log.end();
    };
    // The command takes the statement's list and, through the record set, the dataset's.
    EXPECT_TRUE(has(made, "command Plan=p")) << ::testing::PrintToString(made);
    EXPECT_TRUE(has(made, "command Rows=5")) << ::testing::PrintToString(made);
    EXPECT_TRUE(has(made, "recordset Rows=5")) << ::testing::PrintToString(made);
    EXPECT_TRUE(has(made, "service Rows=5")) << ::testing::PrintToString(made);
    // Plan lists no record set class, so only the command receives it.
    EXPECT_FALSE(has(made, "recordset Plan=p")) << "the statement's list is the command's alone";
    q->Close();

    // Unchanged lines are not sent again at the next open; changed ones reach the record set, its
    // command and the service, and a line taken away sends the default.
    q->Open();
    // A reopen with no changed line sends nothing at all.
    EXPECT_EQ(Take(), std::vector<std::string>{});
    q->Close();
    // Index 1 is "DBF.Rows=5"; once it is removed, Rows falls back to its default of 1, which is
    // sent to the record set, the command and the service, in that order.
    q->SpecificOptions()->Delete(1);
    q->Open();
    EXPECT_EQ(Take(), (std::vector<std::string>{"recordset Rows=1", "command Rows=1", "service Rows=1"}));
}

TEST_F(UniOptionLinesReachObjectsTest, AStatementsCommandTakesTheStatementList) {
    Conn->Connect();
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE t SET a = 1");
    sql->SpecificOptions()->Add("Plan=fast");
    Take();
    sql->Execute();
    EXPECT_EQ(Take(), std::vector<std::string>{"command Plan=fast"});
    sql->Execute();
    EXPECT_EQ(Take(), std::vector<std::string>{}) << "unchanged lines are not sent again";
    sql->SpecificOptions()->Clear();
    sql->Execute();
    // A cleared list sends Plan's default value to the command.
    EXPECT_EQ(Take(), std::vector<std::string>{"command Plan=none"});

    // Another provider makes the statement a command of its own, which takes the unchanged lines.
    UniProviders().RegisterProvider(TOtherLineProvider::StaticClass());
    // The destructor unregisters the second provider when the test's scope ends.
    struct TUnregister {
        ~TUnregister() { UniProviders().UnRegisterProvider(TOtherLineProvider::StaticClass()); }
    } unregister;
    // Under DBF this ODBC-prefixed line does not apply; it becomes the only Plan line once the
    // provider changes.
    sql->SpecificOptions()->Add("ODBC.Plan=slow");
    sql->Execute();
    Conn->Disconnect();
    Conn->SetProviderName("ODBC");
    Conn->Connect();
    // The reconnect's own messages are dropped, so only the new command's options are checked.
    Take();
    sql->Execute();
    // The new provider's command receives the ODBC-prefixed value, not the default.
    EXPECT_EQ(Take(), std::vector<std::string>{"command Plan=slow"});
    // The statement and the connection are released here so that both are gone before the local
    // `unregister` object removes the ODBC provider; `unregister` was declared after `sql`, so it
    // would otherwise be destroyed first.
    sql.reset();
    Conn.reset();
}

TEST_F(UniOptionLinesReachObjectsTest, APoolingConnectionSendsItsLinesToThePoolKeyToo) {
    // With pooling on, the pool key (a TLineKey, the connection parameters class) receives the
    // connection's options before the connection does.
    Conn->SetPooling(true);
    Conn->SpecificOptions()->Add("DBF.Timeout=30");
    Conn->Connect();
    EXPECT_EQ(Take(), (std::vector<std::string>{"key Timeout=30", "connection Timeout=30"}));

    // Without pooling only the connection hears of them.
    Conn->Disconnect();
    Conn->SetPooling(false);
    // SetText replaces the whole list, so only the new Timeout value applies.
    Conn->SpecificOptions()->SetText("DBF.Timeout=31");
    Conn->Connect();
    EXPECT_EQ(Take(), std::vector<std::string>{"connection Timeout=31"});
}
