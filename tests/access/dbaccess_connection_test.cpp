// The connection component over the fake provider: connect and disconnect with client
// notifications, login values, counted connects, statements, name lists and the fail-over
// decisions of a lost connection.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"

using namespace daccess;
using fake::TFakeConnection;

namespace {

using accesstest::ExpectMessage;

// Fake connection that also fills the provider metadata from its own name lists and gives tests
// direct access to the fake provider connection.
class TTestConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TTestConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    // Lets the base class make the metadata object, then copies Tables and Databases into it and
    // switches database listing on. The static_cast relies on the base returning a
    // fake::TFakeMetaData.
    TCRMetaData* CreateIMetaData() override {
        auto* meta = static_cast<fake::TFakeMetaData*>(TCustomDAConnection::CreateIMetaData());
        meta->Tables = Tables;
        meta->ListDatabases = true;
        meta->Databases = Databases;
        return meta;
    }
    // Calls CreateIConnection before reading IConnection, so a test can reach the fake provider
    // connection before any connect. FailedConnectOfACountedOperation arms FailConnects this way.
    TFakeConnection* Fake() {
        CreateIConnection();
        return static_cast<TFakeConnection*>(IConnection());
    }
    // Filled by a test before the metadata is made. They are copied into the metadata only when
    // CreateIMetaData runs.
    std::vector<AnsiString> Tables, Databases;
};

// A dataset-like client whose state the fail-over decisions read.
class TTestClient : public rtl::TComponent, public IDAConnectionClient {
    RTL_CLASS(TTestClient, rtl::TComponent)
public:
    using TComponent::TComponent;
    // Only IsSQL and Prepared vary between tests. The other answers are fixed: never executing,
    // never fetching, always a query, no transaction.
    bool ClientIsSQL() const override { return IsSQL; }
    bool ClientPrepared() override { return Prepared; }
    bool ClientExecuting() override { return false; }
    bool ClientFetchPending() override { return false; }
    bool ClientIsQuery() override { return true; }
    // Records the provider connection the connection hands this client, so tests can compare it
    // with the connection's own IConnection.
    void ClientSetIConnection(TCRConnection* Value) override { IConnection = Value; }
    void ClientClearConnection() override { Cleared = true; }
    TDATransaction* ClientTransaction() override { return nullptr; }
    void ClientDisconnect() override {}
    // Counted so the fail-over tests can see that a fatal error reset the client, and how many
    // times.
    void ClientResetAfterFatalError() override { ++Resets; }
    void ClientForgetTransaction(TDATransaction*) override {}

    bool IsSQL = false;
    bool Prepared = false;
    bool Cleared = false;
    int Resets = 0;
    TCRConnection* IConnection = nullptr;
};

struct ConnectionFixture : ::testing::Test {
    rtl::TOwnedPtr<TTestConnection> Conn{rtl::Create<TTestConnection>(nullptr)};
    // Event names in the order they fired, filled by Watch and the client callbacks.
    std::vector<AnsiString> Log;

    // Hooks all four connect and disconnect events to append their names to Log, so a test can
    // check their order against the client notifications.
    void Watch() {
        Conn->BeforeConnect = [this](db::TCustomConnection*) { Log.push_back("BeforeConnect"); };
        Conn->AfterConnect = [this](db::TCustomConnection*) { Log.push_back("AfterConnect"); };
        Conn->BeforeDisconnect = [this](db::TCustomConnection*) { Log.push_back("BeforeDisconnect"); };
        Conn->AfterDisconnect = [this](db::TCustomConnection*) { Log.push_back("AfterDisconnect"); };
    }
};

}  // namespace

TEST_F(ConnectionFixture, ConnectAndDisconnectTellClientsAndPassLoginData) {
    Watch();
    rtl::TOwnedPtr<TTestClient> client(rtl::Create<TTestClient>(nullptr));
    // The callback gets true on connect and false on disconnect, logged as client+ and client-, so
    // the log shows clients are told between the Before and After events.
    Conn->RegisterClient(client.get(), [this](rtl::TObject*, bool c) { Log.push_back(c ? "client+" : "client-"); });
    Conn->SetUsername("user");
    Conn->SetPassword("secret");
    Conn->SetServer("db.file");
    EXPECT_TRUE(Conn->LoginPrompt());

    Conn->Connect();
    // A second Connect on an open connection is expected to do nothing: both the connection's
    // count and the provider's connect count stay at 1.
    Conn->Connect();
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 1);
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
    EXPECT_EQ(Conn->Fake()->Username(), "user");
    EXPECT_EQ(Conn->Fake()->Password(), "secret");
    EXPECT_EQ(Conn->Fake()->Server(), "db.file");
    EXPECT_EQ(client->IConnection, Conn->IConnection());

    Conn->Disconnect();
    EXPECT_FALSE(Conn->Connected());
    // After Disconnect the counted connects are back at 0.
    EXPECT_EQ(Conn->ConnectCount(), 0);
    EXPECT_EQ(Conn->Fake()->DisconnectCount, 1);
    EXPECT_EQ(Log, (std::vector<AnsiString>{"BeforeConnect", "client+", "AfterConnect", "BeforeDisconnect", "client-",
                                            "AfterDisconnect"}));
    // Unregistered before the scope frees the client, so the connection keeps no pointer to a
    // freed client.
    Conn->UnRegisterClient(client.get());
}

TEST_F(ConnectionFixture, ChangingALoginValueClosesAnOpenConnectionOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        std::function<void(TCustomDAConnection&, const AnsiString&)> set;
        std::function<AnsiString(TCustomDAConnection&)> get;
    };
    const Case cases[] = {
        {"Username", [](TCustomDAConnection& c, const AnsiString& v) { c.SetUsername(v); },
         [](TCustomDAConnection& c) { return c.Username(); }},
        {"Password", [](TCustomDAConnection& c, const AnsiString& v) { c.SetPassword(v); },
         [](TCustomDAConnection& c) { return c.Password(); }},
        {"Server", [](TCustomDAConnection& c, const AnsiString& v) { c.SetServer(v); },
         [](TCustomDAConnection& c) { return c.Server(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*Conn, "a");
        Conn->Connect();
        c.set(*Conn, "a");
        EXPECT_TRUE(Conn->Connected());
        // "a" and "A" differ only in case, yet the change must close the connection, so the
        // comparison is case-sensitive.
        c.set(*Conn, "A");
        EXPECT_FALSE(Conn->Connected());
        EXPECT_EQ(c.get(*Conn), "A");
    }
}

// Values set before Connect reach the provider when it connects. Values set while connected reach
// it at once.
TEST_F(ConnectionFixture, SettingsReachTheProviderThroughPropertyIds) {
    Conn->SetAutoCommit(false);
    Conn->Options()->SetDisconnectedMode(true);
    Conn->Connect();
    EXPECT_FALSE(Conn->Fake()->AutoCommit());
    EXPECT_TRUE(Conn->Fake()->DisconnectedMode());
    Conn->SetAutoCommit(true);
    Conn->SetConvertEOL(true);
    EXPECT_TRUE(Conn->Fake()->AutoCommit());
    EXPECT_TRUE(Conn->Fake()->ConvertEOL());
}

// In disconnected mode ExecSQL opens the connection for the one statement and closes it
// afterwards: one provider connect and one disconnect.
TEST_F(ConnectionFixture, CountedConnectClosesAgainOnlyInDisconnectedMode) {
    Conn->Options()->SetDisconnectedMode(true);
    Conn->ExecSQL("DELETE FROM t");
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
    EXPECT_EQ(Conn->Fake()->DisconnectCount, 1);
    EXPECT_FALSE(Conn->PromptOnCountedConnect());

    Conn->Options()->SetDisconnectedMode(false);
    Conn->ExecSQL("DELETE FROM t");
    EXPECT_TRUE(Conn->Connected());
    // Outside disconnected mode the connection ExecSQL opened stays open, but its counted connect
    // is released, so the count is 0 again.
    EXPECT_EQ(Conn->ConnectCount(), 0);
    EXPECT_EQ(Conn->Fake()->Executed.size(), 2u);
}

// The transaction's hold on the connection ends inside the close; the close must still happen once.
TEST_F(ConnectionFixture, AnExplicitCloseInDisconnectedModeEndsTheTransactionAndClosesOnce) {
    Watch();
    rtl::TOwnedPtr<TTestClient> client(rtl::Create<TTestClient>(nullptr));
    Conn->RegisterClient(client.get(), [this](rtl::TObject*, bool c) { Log.push_back(c ? "client+" : "client-"); });
    Conn->Options()->SetDisconnectedMode(true);
    Conn->StartTransaction();
    ASSERT_TRUE(Conn->Connected());
    ASSERT_TRUE(Conn->InTransaction());

    Conn->Disconnect();
    EXPECT_FALSE(Conn->Connected());
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    // One provider disconnect shows that ending the transaction's hold did not close the
    // connection a second time.
    EXPECT_EQ(Conn->Fake()->DisconnectCount, 1);
    EXPECT_EQ(Log, (std::vector<AnsiString>{"BeforeConnect", "client+", "AfterConnect", "BeforeDisconnect", "client-",
                                            "AfterDisconnect"}));
    Conn->UnRegisterClient(client.get());
}

TEST_F(ConnectionFixture, FailedConnectOfACountedOperationRestoresCountAndPrompt) {
    // The fake's next connect fails once, so ExecSQL raises before anything is executed.
    Conn->Fake()->FailConnects = 1;
    ExpectMessage([&] { Conn->ExecSQL("DELETE FROM t"); }, "Cannot connect");
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    // LoginPrompt starts true, as the first test checks, so true here shows the failed counted
    // connect restored it.
    EXPECT_TRUE(Conn->LoginPrompt());
    EXPECT_TRUE(Conn->Fake()->Executed.empty());
}

TEST_F(ConnectionFixture, ExecSQLBindsValuesByPositionAndKeepsTheRest) {
    Conn->Connect();
    TFakeConnection* fake = Conn->Fake();
    // Values bind by position to :a, :b and :id, giving a=1, b="x", id=7. The provider gets the
    // text with ? placeholders, and a statement with no result parameter yields null.
    EXPECT_TRUE(Conn->ExecSQL("UPDATE t SET a = :a, b = :b WHERE id = :id", {1, "x", 7}).IsNull());
    ASSERT_EQ(fake->ExecutedParams.size(), 1u);
    EXPECT_EQ(fake->Executed[0], "UPDATE t SET a = ?, b = ? WHERE id = ?");
    EXPECT_EQ(fake->ExecutedParams[0][1].AsAnsiString(), "x");

    // More values than parameters: the extra ones are ignored; fewer: the rest keep their values.
    Conn->ExecSQL("UPDATE t SET a = :a, b = :b WHERE id = :id", {2, "y", 8, 99});
    // {3} sets only a. b stays "y" and id stays 8 from the previous call of the same text.
    Conn->ExecSQL("UPDATE t SET a = :a, b = :b WHERE id = :id", {3});
    ASSERT_EQ(fake->ExecutedParams.size(), 3u);
    EXPECT_EQ(fake->ExecutedParams[1].size(), 3u);
    EXPECT_EQ(fake->ExecutedParams[2][0].AsInteger(), 3);
    EXPECT_EQ(fake->ExecutedParams[2][1].AsAnsiString(), "y");
    EXPECT_EQ(fake->ExecutedParams[2][2].AsInteger(), 8);
}

TEST_F(ConnectionFixture, ExecSQLExTakesNameValuePairsAndRefusesMalformedArrays) {
    Conn->Connect();
    TFakeConnection* fake = Conn->Fake();
    // Pairs are name then value, in any order. "ID" matches :id although the case differs, and
    // values go out in SQL order: a="z" at index 0, id=5 at index 1.
    const Variant result = Conn->ExecSQLEx("UPDATE t SET a = :a WHERE id = :id", {"ID", 5, "a", "z"});
    EXPECT_TRUE(result.IsEmpty());
    ASSERT_EQ(fake->ExecutedParams.size(), 1u);
    EXPECT_EQ(fake->ExecutedParams[0][0].AsAnsiString(), "z");
    EXPECT_EQ(fake->ExecutedParams[0][1].AsInteger(), 5);

    // An array holding one null is taken as no parameters, and the DELETE still runs.
    Conn->ExecSQLEx("DELETE FROM t", {Variant::Null()});
    EXPECT_EQ(fake->Executed.size(), 2u);

    // A lone value, an odd count (name, value, name), and a number where a name belongs. Each must
    // raise SInvalidParamsArray and execute nothing, so Executed stays at 2.
    const std::vector<std::vector<Variant>> bad = {
        {Variant(1)}, {Variant("a"), Variant(1), Variant("b")}, {Variant(1), Variant(2)}};
    for (const auto& pairs : bad) {
        ExpectMessage([&] { Conn->ExecSQLEx("UPDATE t SET a = :a", pairs); }, SInvalidParamsArray);
    }
    EXPECT_EQ(fake->Executed.size(), 2u);
}

// The fake runs a procedure as "CALL name". ExecProcEx with a one-element array is an odd pair
// list and is refused.
TEST_F(ConnectionFixture, ExecProcRunsTheProvidersCallAndGivesNoResultWithoutAResultParameter) {
    Conn->Connect();
    EXPECT_TRUE(Conn->ExecProc("recount", {1}).IsEmpty());
    ASSERT_EQ(Conn->Fake()->Executed.size(), 1u);
    EXPECT_EQ(Conn->Fake()->Executed[0], "CALL recount");
    ExpectMessage([&] { Conn->ExecProcEx("recount", {"a"}); }, SInvalidParamsArray);
}

TEST_F(ConnectionFixture, NameListsComeFromTheProviderMetadata) {
    Conn->Tables = {"sources", "my table"};
    Conn->Databases = {"main", "temp"};
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    // A leftover entry that GetTableNames must replace rather than append to.
    list->Add("stale");
    Conn->GetTableNames(list.get());
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Strings(0), "sources");
    // A name containing a space comes back in double quotes.
    EXPECT_EQ(list->Strings(1), "\"my table\"");
    Conn->GetDatabaseNames(list.get());
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Strings(0), "main");
    EXPECT_EQ(list->Strings(1), "temp");
    // The provider has no procedures: an empty list, and the counted connect ended.
    Conn->GetStoredProcNames(list.get());
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

// Without LocalFailover, PushOperation returns 0 and stacks nothing. With it, each push returns
// its index: 51 pushes pass a capacity of 50, which grows to 100. Pops return the latest entry
// first, so two pops leave 49.
TEST_F(ConnectionFixture, OperationsStackGrowsInStepsOfFiftyOnlyWithLocalFailover) {
    EXPECT_EQ(Conn->PushOperation(clOpen), 0);
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
    Conn->Options()->SetLocalFailover(true);
    for (int i = 0; i < 51; ++i) EXPECT_EQ(Conn->PushOperation(i == 50 ? clRefresh : clExecute), i);
    EXPECT_EQ(Conn->OperationsStackCapacity(), 100);
    EXPECT_EQ(Conn->PopOperation(), clRefresh);
    EXPECT_EQ(Conn->PopOperation(), clExecute);
    EXPECT_EQ(Conn->OperationsStackDepth(), 49);
}

// TCustomDAConnection itself does not answer GetIConnectionClass: it raises EAssertionFailed,
// whose text and unit are checked. Reaching FAIL() means nothing was raised.
TEST_F(ConnectionFixture, BaseClassQueriesAreAssertions) {
    rtl::TOwnedPtr<TCustomDAConnection> base(rtl::Create<TCustomDAConnection>(nullptr));
    try {
        base->GetIConnectionClass();
        FAIL();
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "Must be overrided");
        EXPECT_EQ(e.Unit(), "DBAccess");
    }
}

// --- errors and fail-over ---

struct FailOverFixture : ConnectionFixture {
    // Errors counts OnError calls and FailSeen keeps the last Fail flag. Lost and LostCause record
    // OnConnectionLost calls, and AfterConnects counts AfterConnect events, including SetUp's.
    int Errors = 0;
    bool FailSeen = false;
    int Lost = 0;
    TConnLostCause LostCause = clUnknown;
    int AfterConnects = 0;

    // Connects once, so each test starts with a provider connect count of 1 and one AfterConnect.
    void SetUp() override {
        Conn->OnError = [this](rtl::TObject*, EDAError&, bool& Fail) {
            ++Errors;
            FailSeen = Fail;
        };
        Conn->AfterConnect = [this](db::TCustomConnection*) { ++AfterConnects; };
        Conn->Connect();
    }
};

TEST_F(FailOverFixture, NonFatalErrorIsReportedAndKeepsTheConnection) {
    // The next execution fails once. A non-fatal error is reported with Fail true and raised, but
    // the connection stays open and is not remade.
    Conn->Fake()->FailExecutions = 1;
    ExpectMessage([&] { Conn->ExecSQL("DELETE FROM t"); }, "Execution failed");
    EXPECT_EQ(Errors, 1);
    EXPECT_TRUE(FailSeen);
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
}

// Without local fail-over a fatal error reconnects once (two provider connects, two AfterConnect
// events) but does not repeat the statement, and the error still reaches the caller.
TEST_F(FailOverFixture, FatalErrorWithoutLocalFailoverReconnectsOnceAndStillRaises) {
    Conn->Fake()->FatalErrors = true;
    Conn->Fake()->FailExecutions = 1;
    ExpectMessage([&] { Conn->ExecSQL("DELETE FROM t"); }, "Execution failed");
    EXPECT_EQ(Errors, 1);
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 2);
    EXPECT_EQ(AfterConnects, 2);
    EXPECT_TRUE(Conn->Fake()->Executed.empty());
}

TEST_F(FailOverFixture, FatalErrorWithLocalFailoverRepeatsTheStatementWhenTheOwnerAsks) {
    Conn->Options()->SetLocalFailover(true);
    // Turns the offered mode into rmReconnectExecute, so the statement is run again on a new
    // connection.
    Conn->OnConnectionLost = [this](rtl::TObject*, rtl::TComponent*, TConnLostCause Cause, TRetryMode& Mode) {
        ++Lost;
        LostCause = Cause;
        EXPECT_EQ(Mode, rmRaise);
        Mode = rmReconnectExecute;
    };
    Conn->Fake()->FatalErrors = true;
    Conn->Fake()->FailExecutions = 1;
    // The retried statement must carry its value 4 again. No exception is expected, and OnError is
    // never called.
    Conn->ExecSQL("DELETE FROM t WHERE id = :id", {4});
    EXPECT_EQ(Lost, 1);
    EXPECT_EQ(LostCause, clExecute);
    EXPECT_EQ(Errors, 0);
    EXPECT_EQ(Conn->Fake()->ConnectCount, 2);
    ASSERT_EQ(Conn->Fake()->Executed.size(), 1u);
    EXPECT_EQ(Conn->Fake()->ExecutedParams[0][0].AsInteger(), 4);
    // The entry pushed for the statement is popped even after the retry.
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
}

// Local fail-over is on but no OnConnectionLost handler changes the mode, so the error is raised
// and the connection stays closed without reconnecting.
TEST_F(FailOverFixture, FatalErrorThatIsNotRetriedClosesTheConnection) {
    Conn->Options()->SetLocalFailover(true);
    Conn->Fake()->FatalErrors = true;
    Conn->Fake()->FailExecutions = 1;
    ExpectMessage([&] { Conn->ExecSQL("DELETE FROM t"); }, "Execution failed");
    EXPECT_EQ(Errors, 1);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
}

// With a prepared client and an open transaction, a fatal error closes without reconnecting, ends
// the transaction and resets the client once.
TEST_F(FailOverFixture, FatalErrorWhileAClientIsPreparedResetsTransactionsAndCloses) {
    rtl::TOwnedPtr<TTestClient> client(rtl::Create<TTestClient>(nullptr));
    client->Prepared = true;
    Conn->RegisterClient(client.get());
    Conn->StartTransaction();
    Conn->Fake()->FatalErrors = true;
    Conn->Fake()->FailExecutions = 1;
    ExpectMessage([&] { Conn->ExecSQL("DELETE FROM t"); }, "Execution failed");
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(client->Resets, 1);
    Conn->UnRegisterClient(client.get());
}

TEST_F(ConnectionFixture, DestructionClearsTheClientsReferences) {
    rtl::TOwnedPtr<TTestClient> client(rtl::Create<TTestClient>(nullptr));
    client->IsSQL = true;
    Conn->RegisterClient(client.get());
    EXPECT_EQ(Conn->SQLClientCount(), 1);
    Conn->Connect();
    // The connection is freed while the client still exists, so the client can record that its
    // reference was cleared.
    Conn.reset();
    EXPECT_TRUE(client->Cleared);
}

TEST(ConnectionOwnerTest, AConnectionTakenFromItsOwnerCloses) {
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    auto* conn = rtl::Create<TTestConnection>(owner.get());
    conn->Connect();
    ASSERT_TRUE(conn->Connected());
    // Taken from its owner, the open connection closes with no connects counted. The test then
    // frees it by hand, since no owner holds it any more.
    owner->RemoveComponent(conn);
    EXPECT_FALSE(conn->Connected());
    EXPECT_EQ(conn->ConnectCount(), 0);
    rtl::TObject::Free(conn);
}
