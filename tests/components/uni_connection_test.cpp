// The universal connection: choosing the provider by name, the database file, option lines applied
// at connect, and errors wrapped for the caller.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/access/CRVio.h"
#include "tests/components/test_provider.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

// Adds nothing to UniFixture; the tests below use its connection Conn, its database File and
// folder Dir, and its Query, Column, Scalar and MessageOf helpers.
class UniConnectionTest : public UniFixture {};

TEST_F(UniConnectionTest, ProviderNameIsTrimmedComparedWithoutCaseAndRefusedWhileConnected) {
    // A connection built here rather than the fixture's, so the provider name below is checked
    // from scratch.
    Conn.reset(rtl::Create<TUniConnection>(nullptr));
    Conn->SetLoginPrompt(false);
    Conn->SetDatabase(File);
    // Surrounding blanks are dropped and the stored name takes the registered spelling, so "
    // SQLite " and "sqlite" both read back as "SQLite".
    Conn->SetProviderName(" SQLite ");
    EXPECT_EQ(Conn->ProviderName(), "SQLite");
    EXPECT_EQ(Conn->GetProvider(), UniProviders().GetProvider("SQLite"));
    Conn->SetProviderName("sqlite");
    EXPECT_EQ(Conn->ProviderName(), "SQLite");

    Conn->Connect();
    // The class of the provider connection shows which provider the name chose.
    EXPECT_STREQ(Conn->IConnection()->ClassName(), "TSQLiteConnection");
    // "sqlite" is the same name: no error even while connected.
    Conn->SetProviderName("sqlite");
    // A different name while connected is refused with SNotAllowedOnActiveConnection, and both the
    // name and the open connection stay as they were.
    EXPECT_EQ(MessageOf([&] { Conn->SetProviderName("MySQL"); }), SNotAllowedOnActiveConnection);
    EXPECT_EQ(Conn->ProviderName(), "SQLite");
    EXPECT_TRUE(Conn->Connected());
}

// Each name is stored as given; the provider is looked up only when it is needed, so the error
// comes from Connect or from opening a query.
TEST_F(UniConnectionTest, AProviderThatCannotBeFoundFailsAtConnectNotWhenNamed) {
    struct Case {
        const char* Name;
        std::string Message;
    };
    const Case cases[] = {
        {"", "Provider is not defined"},
        {"Nonesuch", "Nonesuch is not a valid provider name"},
        {"MySQL",
         "MySQL provider is not registered. You should add the MySQLUniProvider unit to the uses clause of "
         "any unit in your project or place the TMySQLUniProvider component on the form."},
    };
    // One connection goes through every case; each failed Connect leaves it closed, so the next
    // SetProviderName is allowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->SetProviderName(c.Name);
        EXPECT_EQ(Conn->ProviderName(), c.Name);
        EXPECT_EQ(MessageOf([&] { Conn->Connect(); }), c.Message);
        EXPECT_FALSE(Conn->Connected());
        // A query on it meets the same message when it needs the provider.
        VUdeVizov* q = Query("SELECT 1", false);
        EXPECT_EQ(MessageOf([&] { q->Open(); }), c.Message);
    }
    // A registered provider afterwards connects normally, showing the failed attempts left nothing
    // that blocks a connect.
    Conn->SetProviderName("SQLite");
    Conn->Connect();
    EXPECT_TRUE(Conn->Connected());
}

// The connection's own transaction is the universal kind, which refuses to end what never began.
TEST_F(UniConnectionTest, TheDefaultTransactionIsAUniversalOne) {
    Conn->Connect();
    EXPECT_NE(dynamic_cast<TUniTransaction*>(Conn->DefaultTransaction()), nullptr);
    // Before StartTransaction there is nothing to end, so both Commit and Rollback throw.
    EXPECT_EQ(MessageOf([&] { Conn->Commit(); }), "Can't perform operation on inactive transaction");
    EXPECT_EQ(MessageOf([&] { Conn->Rollback(); }), "Can't perform operation on inactive transaction");
    Conn->StartTransaction();
    Conn->ExecSQL("INSERT INTO sources (id, name, kind) VALUES (99, 'x', 0)");
    Conn->Commit();
    // Commit ends the transaction, and Column then sees the row committed.
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE id = 99"), std::vector<std::string>{"1"});
}

TEST_F(UniConnectionTest, AnotherDatabaseNameDisconnectsTheSQLiteConnection) {
    Conn->Connect();
    // The trimmed name equals the current one, so the connection stays open.
    Conn->SetDatabase("  " + File + "  ");
    EXPECT_TRUE(Conn->Connected()) << "the same name, blanks trimmed";
    EXPECT_EQ(Conn->Database(), File);

    const std::string other = (Dir / "VELMORAT.sdb").string();
    Conn->SetDatabase(other.substr(0, other.size() - 4) + "SDB");
    EXPECT_FALSE(Conn->Connected()) << "another letter case is another name";

    // An empty file is a new, empty database to the engine.
    std::fclose(std::fopen((Dir / "other.sdb").c_str(), "wb"));
    // Column still reads File, so a count of 0 below shows the table was created in other.sdb
    // rather than in File.
    Conn->SetDatabase((Dir / "other.sdb").string());
    Conn->Connect();
    Conn->ExecSQL("CREATE TABLE here (x INTEGER)");
    EXPECT_EQ(Column("SELECT count(*) FROM sqlite_master WHERE name = 'here'"), std::vector<std::string>{"0"});
}

TEST_F(UniConnectionTest, TheApplicationsOptionLinesReachTheEngineAtEachConnect) {
    auto pragma = [&](const char* Name) { return Scalar(AnsiString("PRAGMA ") + Name).AsInteger(); };
    // The MySQL line is kept in the list but applies only to that provider.
    for (const char* line : {"SQLite.BusyTimeout=350", "SQLite.ReadUncommitted=True", "SQLite.EnableSharedCache=True",
                             "SQLite.ForeignKeys=False", "MySQL.BusyTimeout=900"})
        Conn->SpecificOptions()->Add(line);
    // What the data module adds at start-up: only the first matching line counts.
    Conn->SpecificOptions()->Add("SQLite.BusyTimeout=351");
    Conn->Connect();
    // 350, not 351: of the two BusyTimeout lines, the earlier one wins.
    EXPECT_EQ(pragma("busy_timeout"), 350);
    EXPECT_EQ(pragma("read_uncommitted"), 1);
    EXPECT_EQ(pragma("foreign_keys"), 0);

    // A changed line disconnects at once and counts from the next connect.
    Conn->SpecificOptions()->Delete(0);
    EXPECT_FALSE(Conn->Connected());
    Conn->Connect();
    EXPECT_EQ(pragma("busy_timeout"), 351);
    // FindOptionLine gives the index of the line naming the option, which Delete then removes.
    Conn->SpecificOptions()->Delete(Conn->SpecificOptions()->FindOptionLine("BusyTimeout"));
    Conn->SpecificOptions()->Delete(Conn->SpecificOptions()->FindOptionLine("ForeignKeys"));
    Conn->Connect();
    EXPECT_EQ(pragma("busy_timeout"), 0) << "a removed line gives the default back";
    EXPECT_EQ(pragma("foreign_keys"), 1);

    // An unprefixed line takes the provider's name.
    Conn->SpecificOptions()->Add("BusyTimeout= 77 ");
    // Add prefixes the provider name and keeps the value text as written, blanks included; the
    // engine still receives 77.
    EXPECT_EQ(Conn->SpecificOptions()->Strings(Conn->SpecificOptions()->Count() - 1), "SQLite.BusyTimeout= 77 ");
    Conn->Connect();
    EXPECT_EQ(pragma("busy_timeout"), 77);

    // Inserted at index 0 so it is the first ForeignKeys line; the bad value fails the connect
    // with a message naming the value and the option.
    Conn->SpecificOptions()->Insert(0, "SQLite.ForeignKeys=maybe");
    EXPECT_EQ(MessageOf([&] { Conn->Connect(); }), "Invalid value: maybe for option ForeignKeys");
    EXPECT_FALSE(Conn->Connected());
}

TEST_F(UniConnectionTest, DatabaseErrorsReachTheCallerAndOnErrorAsUniErrors) {
    bool sawUniError = false;
    // Records whether the error handed to OnError is the wrapped EUniError rather than the
    // provider's own error.
    Conn->OnError = [&](rtl::TObject*, daccess::EDAError& E, bool&) {
        sawUniError = dynamic_cast<EUniError*>(&E) != nullptr;
    };
    VUdeVizov* q = Query("SELECT * FROM no_such_table");
    try {
        q->Open();
        FAIL() << "opened";
    } catch (const daccess::EDAError& e) {
        // Caught as the base EDAError, but the object thrown is an EUniError carrying the engine's
        // ESQLiteError as its inner error.
        const auto* uni = dynamic_cast<const EUniError*>(&e);
        ASSERT_NE(uni, nullptr);
        ASSERT_NE(uni->InnerError(), nullptr);
        EXPECT_STREQ(uni->InnerError()->ClassName(), "ESQLiteError");
        EXPECT_EQ(e.ErrorCode(), uni->InnerError()->ErrorCode());
        EXPECT_NE(e.ErrorCode(), 0);
        // The text of the engine's message, which names the missing table, reaches what().
        EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos);
        EXPECT_FALSE(e.IsFatalError());
    }
    EXPECT_TRUE(sawUniError);

    // A key violation keeps its answer through the wrapper.
    Conn->ExecSQL("CREATE TABLE u (k INTEGER UNIQUE)");
    Conn->ExecSQL("INSERT INTO u VALUES (1)");
    try {
        Conn->ExecSQL("INSERT INTO u VALUES (1)");
        FAIL() << "inserted";
    } catch (const EUniError& e) {
        // IsKeyViolation is answered through the wrapper for a UNIQUE violation.
        EXPECT_TRUE(e.IsKeyViolation());
    }

    // A file that cannot be opened fails the connect with a wrapped error.
    Conn->SetDatabase((Dir / "missing" / "x.sdb").string());
    EXPECT_THROW(Conn->Connect(), EUniError);
    EXPECT_FALSE(Conn->Connected());
}

TEST_F(UniConnectionTest, ConnectionOptionsReachTheProviderConnection) {
    // The checks below give the option defaults of a fresh connection.
    TUniConnectionOptions* o = Conn->Options();
    ASSERT_NE(dynamic_cast<TUniConnectionOptions*>(o), nullptr);
    EXPECT_FALSE(o->ConvertEOL());
    EXPECT_FALSE(o->DisconnectedMode());
    EXPECT_TRUE(o->KeepDesignConnected());
    EXPECT_FALSE(o->LocalFailover());
    EXPECT_EQ(static_cast<int>(o->DefaultSortType()), 0);
    EXPECT_FALSE(o->EnableBCD());
    EXPECT_FALSE(o->EnableFMTBCD());

    // Set before the provider connection exists: handed over when it is made.
    o->SetConvertEOL(true);
    o->SetEnableBCD(true);
    // The connection's own ConvertEOL reads the same setting as the options object.
    EXPECT_TRUE(Conn->ConvertEOL());
    Conn->Connect();
    daccess::TCRConnection* provider = Conn->IConnection();
    EXPECT_TRUE(provider->ConvertEOL());
    EXPECT_TRUE(provider->EnableBCD());
    EXPECT_FALSE(provider->EnableFMTBCD());
    // Set on an open connection: passed on at once.
    o->SetConvertEOL(false);
    EXPECT_FALSE(provider->ConvertEOL());
    EXPECT_FALSE(o->ConvertEOL());
}

TEST_F(UniConnectionTest, VersionsNeedAnOpenConnection) {
    // Asking for the server version while closed throws SConnectionIsNotConnected; SQLite's
    // version text starts with "3.".
    EXPECT_EQ(MessageOf([&] { (void)Conn->ServerVersion(); }), SConnectionIsNotConnected);
    Conn->Connect();
    EXPECT_EQ(Conn->ServerVersion().substr(0, 2), "3.");
    EXPECT_FALSE(Conn->ClientVersion().empty());
}

TEST_F(UniConnectionTest, AssignConnectCopiesProviderDatabaseAndLines) {
    Conn->SpecificOptions()->Add("SQLite.BusyTimeout=5");
    rtl::TOwnedPtr<TUniConnection> other(rtl::Create<TUniConnection>(nullptr));
    other->SpecificOptions()->Add("SQLite.ForeignKeys=False");
    // The other connection's own ForeignKeys line is replaced, not merged: only the copied
    // BusyTimeout line is left.
    other->AssignConnect(Conn.get());
    EXPECT_EQ(other->ProviderName(), "SQLite");
    EXPECT_EQ(other->Database(), File);
    ASSERT_EQ(other->SpecificOptions()->Count(), 1);
    EXPECT_EQ(other->SpecificOptions()->Strings(0), "SQLite.BusyTimeout=5");
}

// A transport that keeps the list of connections registered with it.
class TListingIOHandler : public daccess::TCRIOHandler {
    RTL_CLASS(TListingIOHandler, daccess::TCRIOHandler)
public:
    using TCRIOHandler::TCRIOHandler;
    void DoRegisterClient(rtl::TObject* Client) override { Clients.push_back(Client); }
    void DoUnRegisterClient(rtl::TObject* Client) override {
        // Removes every entry for the client, so a repeated registration is cleared by one
        // unregister.
        Clients.erase(std::remove(Clients.begin(), Clients.end(), Client), Clients.end());
    }
    // Gives no handle; these tests only watch registration.
    void* Connect(const AnsiString&, int) override { return nullptr; }
    std::vector<rtl::TObject*> Clients;
};

TEST_F(UniConnectionTest, TheIOHandlerGoesToTheProviderConnectionAndIsDroppedWhenFreed) {
    Conn->Connect();
    rtl::TOwnedPtr<TListingIOHandler> handler(rtl::Create<TListingIOHandler>(nullptr));
    Conn->SetIOHandler(handler.get());
    EXPECT_FALSE(Conn->Connected()) << "a new handler disconnects";
    // The connection registers itself once, as itself, not its provider connection.
    EXPECT_EQ(handler->Clients, std::vector<rtl::TObject*>{Conn.get()});
    EXPECT_EQ(Conn->IConnection()->IOHandler(), handler.get());
    // A provider connection made later gets it as it is made.
    Conn->SetProviderName("");
    Conn->SetProviderName("SQLite");
    EXPECT_EQ(Conn->IConnection(), nullptr);
    Conn->Connect();
    EXPECT_EQ(Conn->IConnection()->IOHandler(), handler.get());

    // Freeing the handler clears it from both the connection and its provider connection.
    handler.reset();
    EXPECT_EQ(Conn->IOHandler(), nullptr);
    EXPECT_EQ(Conn->IConnection()->IOHandler(), nullptr);

    rtl::TOwnedPtr<TListingIOHandler> second(rtl::Create<TListingIOHandler>(nullptr));
    Conn->SetIOHandler(second.get());
    // Freeing the connection unregisters it from the handler still set on it.
    Conn.reset();
    EXPECT_TRUE(second->Clients.empty()) << "a connection going away unregisters itself";
}

// What the pool manager of the pooling provider below was asked for.
struct TPoolRequest {
    AnsiString Username, Password, Server, Monitor;
    int MaxPoolSize = 0;
    bool Validate = false;
    daccess::TCRIOHandler* IOHandler = nullptr;
};
// Shared between the static GetPooledConnection and the test; the test clears it before use
// because it outlives each test.
std::vector<TPoolRequest> PoolRequests;

class TRecordingPoolManager : public daccess::TCRConnectionPoolManager {
    RTL_CLASS(TRecordingPoolManager, daccess::TCRConnectionPoolManager)
public:
    // Pools are never built here; connections come from GetPooledConnection.
    daccess::TCRConnectionPool* CreateConnectionPool(daccess::TCRConnectionParameters*) override { return nullptr; }
    static daccess::TCRConnection* GetPooledConnection(daccess::TCRConnectionParameters* Key,
                                                       const rtl::ClassRef* SQLMonitorClass) {
        // Monitor holds the class name of the monitor class passed in, so the test can check which
        // monitor the connection named.
        PoolRequests.push_back({Key->Username, Key->Password, Key->Server, SQLMonitorClass->ClassName(),
                                Key->MaxPoolSize, Key->Validate, Key->IOHandler});
        // Each request gets a fresh recording connection.
        return rtl::Create<uptest::TRecConnection>();
    }
};

// A DBF test provider that names a pool manager and a parameters class, so a connection with
// Pooling set asks the manager for its provider connection.
class TPoolingProvider : public uptest::TDBFProvider {
    RTL_CLASS(TPoolingProvider, uptest::TDBFProvider)
public:
    explicit TPoolingProvider(rtl::TComponent* Owner) : uptest::TDBFProvider(Owner) {}
    const daccess::TCRConnectionClass& GetConnectionClass() override { return uptest::TRecConnection::StaticClass(); }
    const rtl::ClassRef& GetConnectionParametersClass() override {
        return daccess::TCRConnectionParameters::StaticClass();
    }
    const daccess::TCRConnectionPoolManagerClass& GetConnectionPoolingManagerClass() override {
        return TRecordingPoolManager::StaticClass();
    }
};

TEST_F(UniConnectionTest, PoolingAsksTheProvidersPoolManagerWhenTheProviderPools) {
    // Registered only for this test and unregistered once the pooled connection has been freed at
    // the end of the inner block.
    UniProviders().RegisterProvider(TPoolingProvider::StaticClass());
    PoolRequests.clear();
    rtl::TOwnedPtr<TListingIOHandler> handler(rtl::Create<TListingIOHandler>(nullptr));
    {
        rtl::TOwnedPtr<TUniConnection> pooled(rtl::Create<TUniConnection>(nullptr));
        pooled->SetLoginPrompt(false);
        pooled->SetProviderName("DBF");
        pooled->SetUsername("clerk");
        pooled->SetPassword("pw");
        pooled->SetServer("archive");
        pooled->SetIOHandler(handler.get());
        pooled->PoolingOptions()->SetMaxPoolSize(7);
        pooled->PoolingOptions()->SetValidate(true);
        // Without Pooling the provider's own connection class makes it.
        pooled->Connect();
        EXPECT_TRUE(PoolRequests.empty());
        pooled->SetPooling(true);
        // Username, password, server, IO handler and both pooling options must all arrive in the
        // one request checked below.
        pooled->Connect();
        ASSERT_EQ(PoolRequests.size(), 1u);
        const TPoolRequest& r = PoolRequests[0];
        EXPECT_EQ(r.Username, "clerk");
        EXPECT_EQ(r.Password, "pw");
        EXPECT_EQ(r.Server, "archive");
        EXPECT_EQ(r.MaxPoolSize, 7);
        EXPECT_TRUE(r.Validate);
        EXPECT_EQ(r.IOHandler, handler.get());
        EXPECT_EQ(r.Monitor, "TUniSQLMonitor");
        EXPECT_TRUE(pooled->Connected());
    }
    UniProviders().UnRegisterProvider(TPoolingProvider::StaticClass());

    // The SQLite provider does not pool: its own connection is made and opened as without Pooling.
    Conn->SetPooling(true);
    Conn->Connect();
    EXPECT_TRUE(Conn->Connected());
    // The SQLite connection has no pool, and the request count stays at 1: the SQLite connect
    // asked no pool manager.
    EXPECT_EQ(Conn->IConnection()->Pool(), nullptr);
    EXPECT_EQ(PoolRequests.size(), 1u);
}

}  // namespace
