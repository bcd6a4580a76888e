// What the connection decides for a lost connection by the operation it interrupted: whether it
// reconnects, whether the operation repeats, and what the application hears; and that a pooled
// connection lost this way never goes back to its pool.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "data/sqlite/LitePoolingUni.h"
#include "lite_dataset_fixture.h"
#include "tests/access/fake_connection.h"

using namespace daccess;

namespace {

struct ChoiceCase {
    const char* Name;
    TConnLostCause Interrupted;
    bool Connected;
    bool DisconnectedMode;
    int RetryCount;
    bool Answers;  // the owner answers with Answer; otherwise it keeps what it is offered
    TRetryMode Answer;
    // expected
    std::vector<TRetryMode> Offered;
    bool Reconnect;
    bool Reexecute;
    std::vector<bool> ErrorsSeen;  // the fail flag each OnError call saw
};

TEST(LostConnectionChoices, TheInterruptedOperationAndTheAnswerDecide) {
    const ChoiceCase cases[] = {
        // A connect that failed in disconnected mode is tried again even though nothing is open.
        {"connect, disconnected mode", clConnect, false, true, 0, false, rmRaise, {rmReconnectExecute}, true, true, {}},
        // Reconnecting is enough to finish a connect: there is nothing else to repeat.
        {"connect, answered reconnect",
         clConnect,
         false,
         true,
         0,
         true,
         rmReconnect,
         {rmReconnectExecute},
         true,
         true,
         {}},
        {"connect, answered raise",
         clConnect,
         false,
         true,
         0,
         true,
         rmRaise,
         {rmReconnectExecute},
         false,
         false,
         {true}},
        // Without disconnected mode a closed connection is left closed.
        {"connect, closed", clConnect, false, false, 0, false, rmRaise, {}, false, false, {true}},
        // A later attempt of the reconnect loop goes on, closed or not.
        {"connect, second attempt", clConnect, false, false, 1, false, rmRaise, {rmReconnectExecute}, true, true, {}},
        // A statement is not repeated unless the owner asks for it.
        {"statement", clExecute, true, false, 0, false, rmRaise, {rmRaise}, false, false, {true}},
        {"open, answered reconnect",
         clOpen,
         true,
         false,
         0,
         true,
         rmReconnect,
         {rmReconnectExecute},
         true,
         false,
         {true}},
        {"open", clOpen, true, false, 0, false, rmRaise, {rmReconnectExecute}, true, true, {}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        rtl::TOwnedPtr<accesstest::TFakeFetchingConnection> conn(
            rtl::Create<accesstest::TFakeFetchingConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->Options()->SetLocalFailover(true);
        conn->Options()->SetDisconnectedMode(c.DisconnectedMode);
        if (c.Connected) conn->Connect();
        std::vector<TRetryMode> offered;
        conn->OnConnectionLost = [&](rtl::TObject*, rtl::TComponent*, TConnLostCause Cause, TRetryMode& Mode) {
            EXPECT_EQ(Cause, c.Interrupted);
            offered.push_back(Mode);
            if (c.Answers) Mode = c.Answer;
        };
        std::vector<bool> errorsSeen;
        conn->OnError = [&](rtl::TObject*, EDAError&, bool& Fail) { errorsSeen.push_back(Fail); };
        rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
        sql->SetConnection(conn.get());

        conn->PushOperation(c.Interrupted, true);
        fake::EFakeError error(2, "lost", true);
        error.SetComponent(sql.get());
        bool fail = true;
        TConnLostCause cause = clUnknown;
        bool reexecute = false;
        bool reconnect = c.RetryCount > 0;
        conn->DoError(&error, &fail, cause, c.RetryCount, reexecute, reconnect);
        conn->PopOperation();

        EXPECT_EQ(cause, c.Interrupted);
        EXPECT_EQ(offered, c.Offered);
        EXPECT_EQ(reconnect, c.Reconnect);
        EXPECT_EQ(reexecute, c.Reexecute);
        EXPECT_EQ(fail, !c.Reexecute);
        EXPECT_EQ(errorsSeen, c.ErrorsSeen);
        // A connection that is not reconnected is closed; nothing stays counted open for an
        // operation that is not repeated.
        const bool keptOpen = c.Connected && c.Reconnect;
        EXPECT_EQ(conn->Connected(), keptOpen);
        if (!c.Reexecute) {
            EXPECT_EQ(conn->ConnectCount(), keptOpen ? 1 : 0);
        }
    }
}

// A connection component that takes its provider connection from a pool.
class TPooledConnection : public litedataset::TLiteTestConnection {
    RTL_CLASS(TPooledConnection, litedataset::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    void CreateIConnection() override {
        if (IConnection()) return;
        rtl::TOwnedPtr<sqlite::TSQLiteConnectionParameters> key(rtl::Create<sqlite::TSQLiteConnectionParameters>());
        key->SetProp(pidDatabase, Variant(Database));
        SetIConnection(Manager->GetConnection(key.get()));
    }
    sqlite::TSQLiteConnectionPoolManager* Manager = nullptr;
};

struct LostPooledConnectionTest : litedataset::LiteDataSetFixture {
    void TearDown() override {
        Pooled.reset();
        Manager.reset();
        LiteDataSetFixture::TearDown();
    }
    rtl::TOwnedPtr<sqlite::TSQLiteConnectionPoolManager> Manager{rtl::Create<sqlite::TSQLiteConnectionPoolManager>()};
    rtl::TOwnedPtr<TPooledConnection> Pooled{rtl::Create<TPooledConnection>(nullptr)};
};

TEST_F(LostPooledConnectionTest, ALostConnectionIsNeverPutBackButAnErrorThatKeepsItIs) {
    Pooled->SetLoginPrompt(false);
    Pooled->Database = Conn->Database;
    Pooled->Manager = Manager.get();
    Pooled->SetPooling(true);
    Pooled->Options()->SetLocalFailover(true);
    Pooled->OnError = [](rtl::TObject*, EDAError&, bool&) {};
    for (const bool fatal : {false, true}) {
        SCOPED_TRACE(fatal ? "lost" : "refused");
        Pooled->Connect();
        TCRConnection* provider = Pooled->IConnection();
        fake::EFakeError error(2, "server error", fatal);
        bool fail = true;
        provider->DoError(&error, &fail);
        EXPECT_TRUE(fail);
        EXPECT_EQ(Pooled->Connected(), !fatal);
        EXPECT_EQ(provider->IsValid(), !fatal);
        Pooled->Disconnect();
        Pooled->FreeIConnection();
        auto* pool = static_cast<TCRLocalConnectionPool*>(Manager->Pools(0));
        EXPECT_EQ(pool->IdleCount(), fatal ? 0 : 1);
        EXPECT_EQ(pool->UsedCount(), 0);
    }
    // The pool still serves the database.
    Pooled->ExecSQL("UPDATE sources SET kind = 3 WHERE id = 2");
}

}  // namespace
