// What the connection decides when a server error reaches it during a dataset's open: the trace,
// the application's handler, and, for a lost connection, whether to reconnect and repeat the open.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/access/fake_connection.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

using TDecidingConnection = accesstest::TFakeFetchingConnection;

// Each test drives a fake connection with a three-row result; the handlers record every error
// trace, every Fail flag OnError is shown, and every retry mode and cause OnConnectionLost is
// offered, answering with Answer.
struct FatalErrorDecisionTest : ::testing::Test {
    void SetUp() override {
        Monitor->SetOptions({});
        // tfError is added to whatever flags the monitor had, and the OnSQL handler keeps only
        // those traces.
        Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfError});
        Monitor->OnSQL = [this](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            if (Flag == tfError) Traces.push_back(Text);
        };
        Conn->SetLoginPrompt(false);
        Conn->Fake()->Result.Columns = {{.Name = "id"}};
        Conn->Fake()->Result.Rows = {{Variant(1)}, {Variant(2)}, {Variant(3)}};
        Conn->OnError = [this](rtl::TObject*, EDAError&, bool& Fail) { FailSeen.push_back(Fail); };
        // The handler overwrites the offered mode with Answer, so a test picks the decision by
        // setting Answer before the failure.
        Conn->OnConnectionLost = [this](rtl::TObject*, rtl::TComponent*, TConnLostCause Cause, TRetryMode& Mode) {
            Offered.push_back(Mode);
            LostCause = Cause;
            Mode = Answer;
        };
        // Connecting here makes the fake's ConnectCount 1 before any test, so a reconnect shows as
        // 2.
        Conn->Connect();
    }

    // The datasets live in DataSets until the fixture ends; with FetchAll off and one row per
    // fetch, an open leaves rows of the three unread.
    TCustomDADataSet* NewQuery(bool FetchAll) {
        DataSets.emplace_back(rtl::Create<TCustomDADataSet>(nullptr));
        TCustomDADataSet* ds = DataSets.back().get();
        ds->SetConnection(Conn.get());
        ds->SetSQL("SELECT id FROM t");
        ds->SetFetchAll(FetchAll);
        if (!FetchAll) ds->SetFetchRows(1);
        return ds;
    }

    // The next statement fails as a lost connection does.
    void LoseConnectionOnce() {
        // FatalErrors makes the failure count as a lost connection, and FailExecutions of 1 fails
        // only the next execution, so a repeat succeeds.
        Conn->Fake()->FatalErrors = true;
        Conn->Fake()->FailExecutions = 1;
    }

    TRetryMode Answer = rmReconnectExecute;
    std::vector<TRetryMode> Offered;
    TConnLostCause LostCause = clUnknown;
    std::vector<bool> FailSeen;
    std::vector<AnsiString> Traces;
    rtl::TOwnedPtr<TCustomDASQLMonitor> Monitor{rtl::Create<TCustomDASQLMonitor>(nullptr)};
    rtl::TOwnedPtr<TDecidingConnection> Conn{rtl::Create<TDecidingConnection>(nullptr)};
    // Members are destroyed in reverse order, so DataSets, declared last, frees its datasets
    // before the connection they use.
    std::vector<rtl::TOwnedPtr<TCustomDADataSet>> DataSets;
};

// With local failover on, a single loss during the open is offered a reconnect and repeat, and the
// repeated open completes.
TEST_F(FatalErrorDecisionTest, ALostConnectionDuringAnOpenIsOfferedARepeatThatReopensAndOpens) {
    Conn->Options()->SetLocalFailover(true);
    TCustomDADataSet* ds = NewQuery(true);
    LoseConnectionOnce();
    ds->Open();
    // One loss offers one choice, and the cause names the open that was running.
    EXPECT_EQ(Offered, (std::vector<TRetryMode>{rmReconnectExecute}));
    EXPECT_EQ(LostCause, clOpen);
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RecordCount(), 3);
    // Two connects: the fixture's and the reconnect that repeated the open.
    EXPECT_EQ(Conn->Fake()->ConnectCount, 2);
    // A repeated operation is no error for the application, but the monitor still hears it.
    EXPECT_TRUE(FailSeen.empty());
    EXPECT_EQ(Traces, (std::vector<AnsiString>{"Error: Execution failed"}));
    // A depth of 0 shows every operation the open pushed was popped, the repeat included.
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
}

TEST_F(FatalErrorDecisionTest, AnOpenLostEveryTimeEndsWithTheConnectionsOwnError) {
    Conn->Options()->SetLocalFailover(true);
    TCustomDADataSet* ds = NewQuery(true);
    Conn->Fake()->FatalErrors = true;
    // Failures keep coming, so every repeat fails again until no more repeats are allowed.
    Conn->Fake()->FailExecutions = 100;
    ExpectMessage([&] { ds->Open(); }, "Execution failed");
    EXPECT_FALSE(ds->Active());
    // Every repetition was offered; the last loss can no longer repeat the open.
    EXPECT_EQ(Offered.size(), static_cast<size_t>(MaxFailoverRetries) + 1);
    // The stack is balanced even though the open ended in an error.
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
}

TEST_F(FatalErrorDecisionTest, TheOwnersAnswerDecidesBetweenReconnectingAndClosing) {
    Conn->Options()->SetLocalFailover(true);
    struct Case {
        TRetryMode Answer;
        bool Connected;
        int Connects;
    };
    // Reconnecting without a repeat still reports the error; refusing closes the connection.
    const Case cases[] = {{rmReconnect, true, 2}, {rmRaise, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        Answer = c.Answer;
        FailSeen.clear();
        // Connecting first makes each round start connected whatever the previous round's answer
        // left.
        Conn->Connect();
        // Counting restarts for each case; the direct fake connect makes it 1, and only
        // rmReconnect adds a second.
        Conn->Fake()->ConnectCount = 0;
        Conn->Fake()->Connect("");  // as the connect before the open did
        TCustomDADataSet* ds = NewQuery(true);
        LoseConnectionOnce();
        ExpectMessage([&] { ds->Open(); }, "Execution failed");
        EXPECT_FALSE(ds->Active());
        // Both answers pass the error to OnError exactly once with Fail still set.
        EXPECT_EQ(FailSeen, (std::vector<bool>{true}));
        EXPECT_EQ(Conn->Connected(), c.Connected);
        EXPECT_EQ(Conn->Fake()->ConnectCount, c.Connects);
        EXPECT_EQ(Conn->OperationsStackDepth(), 0);
    }
}

// Another dataset still fetching on the connection keeps the lost connection from being offered a
// reconnect.
TEST_F(FatalErrorDecisionTest, ADatasetStillFetchingForbidsTheReconnect) {
    Conn->Options()->SetLocalFailover(true);
    TCustomDADataSet* partial = NewQuery(false);
    partial->Open();
    // With one row per fetch and three rows, the first dataset still has rows waiting on the
    // server.
    ASSERT_FALSE(partial->FetchFinished());
    TCustomDADataSet* ds = NewQuery(true);
    LoseConnectionOnce();
    ExpectMessage([&] { ds->Open(); }, "Execution failed");
    // Its unread rows would be lost with the connection: nobody is asked, and the connection closes.
    EXPECT_TRUE(Offered.empty());
    EXPECT_EQ(FailSeen, (std::vector<bool>{true}));
    EXPECT_FALSE(Conn->Connected());
    // The count stays at the fixture's single connect: no reconnect was made.
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
}

TEST_F(FatalErrorDecisionTest, AnIdlePreparedStatementForbidsTheReconnect) {
    Conn->Options()->SetLocalFailover(true);
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE t SET a = 1");
    // The prepared update sits idle while the query's open loses the connection.
    sql->Prepare();
    TCustomDADataSet* ds = NewQuery(true);
    LoseConnectionOnce();
    ExpectMessage([&] { ds->Open(); }, "Execution failed");
    EXPECT_TRUE(Offered.empty());
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
    // Closing the connection leaves the statement unprepared.
    EXPECT_FALSE(sql->Prepared());
}

// A failure that is not fatal only reaches OnError and the monitor.
TEST_F(FatalErrorDecisionTest, AnErrorThatLeavesTheConnectionUsableIsOnlyReported) {
    Conn->Options()->SetLocalFailover(true);
    TCustomDADataSet* ds = NewQuery(true);
    // FatalErrors stays off here, so the failure leaves the connection usable and no retry is
    // offered.
    Conn->Fake()->FailExecutions = 1;
    ExpectMessage([&] { ds->Open(); }, "Execution failed");
    EXPECT_TRUE(Offered.empty());
    EXPECT_EQ(FailSeen, (std::vector<bool>{true}));
    EXPECT_EQ(Traces, (std::vector<AnsiString>{"Error: Execution failed"}));
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 1);
    // The handler may clear the flag: the error is then not raised as such.
    Conn->OnError = [](rtl::TObject*, EDAError&, bool& Fail) { Fail = false; };
    Conn->Fake()->FailExecutions = 1;
    // With Fail cleared the open ends in a silent EAbort instead, and the connection is still
    // kept.
    EXPECT_THROW(ds->Open(), rtl::EAbort);
    EXPECT_TRUE(Conn->Connected());
}

}  // namespace

namespace {

// A command whose failures name the component that ran it, as a server provider's do.
class TOwnErrorCommand : public fake::TFakeCommand {
    RTL_CLASS(TOwnErrorCommand, fake::TFakeCommand)
public:
    // The first pending failure builds an error that names this command's component, is fatal when
    // FatalErrors is set, and goes through the connection's DoError; it is raised only if Fail is
    // still set afterwards, else the call aborts silently. Without a pending failure the base
    // Execute runs.
    void Execute(int Iters) override {
        fake::TFakeConnection* conn = FakeConnection();
        if (conn && conn->FailExecutions > 0) {
            --conn->FailExecutions;
            fake::EFakeError error(2, "Execution failed", conn->FatalErrors);
            error.SetComponent(Component());
            bool fail = true;
            conn->DoError(&error, &fail);
            if (fail) throw error;
            rtl::Abort();
        }
        fake::TFakeCommand::Execute(Iters);
    }
};

class TOwnErrorConnection : public TDecidingConnection {
    RTL_CLASS(TOwnErrorConnection, TDecidingConnection)
public:
    using TDecidingConnection::TDecidingConnection;
    // Every command this connection creates is a TOwnErrorCommand.
    const TCRCommandClass& GetICommandClass() const override { return TOwnErrorCommand::StaticClass(); }
};

}  // namespace

TEST(FatalErrorHold, AStatementRunAfterAReconnectLeavesNoConnectBehind) {
    // In disconnected mode the connection closes once no operation holds it any longer.
    for (const TRetryMode answer : {rmReconnectExecute, rmReconnect}) {
        SCOPED_TRACE(static_cast<int>(answer));
        rtl::TOwnedPtr<TOwnErrorConnection> conn(rtl::Create<TOwnErrorConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->Options()->SetLocalFailover(true);
        conn->Options()->SetDisconnectedMode(true);
        int lost = 0;
        conn->OnConnectionLost = [&](rtl::TObject*, rtl::TComponent*, TConnLostCause, TRetryMode& Mode) {
            ++lost;
            Mode = answer;
        };
        rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
        sql->SetConnection(conn.get());
        sql->SetSQL("UPDATE t SET a = 1");
        conn->Fake()->FatalErrors = true;
        conn->Fake()->FailExecutions = 1;
        // rmReconnectExecute repeats the update on the new connection; rmReconnect only reconnects
        // and still raises the error.
        if (answer == rmReconnectExecute)
            sql->Execute();
        else
            ExpectMessage([&] { sql->Execute(); }, "Execution failed");
        EXPECT_EQ(lost, 1);
        EXPECT_EQ(conn->Fake()->Executed.size(), answer == rmReconnectExecute ? 1u : 0u);
        // Both answers connect twice: once for the statement and once to reconnect.
        EXPECT_EQ(conn->Fake()->ConnectCount, 2);
        // Yet the connection ends closed with no hold left, so the reconnect's connect was
        // released after the statement.
        EXPECT_EQ(conn->ConnectCount(), 0);
        EXPECT_FALSE(conn->Connected());

        // The next statement connects and closes as any other.
        sql->Execute();
        EXPECT_EQ(conn->ConnectCount(), 0);
        EXPECT_FALSE(conn->Connected());
    }
}

TEST(FatalErrorRefresh, OnlyTheRefreshingDataSetsUnreadRowsDoNotForbidTheReconnect) {
    // A refresh fetches the dataset's rows anew, so its own unread rows are no loss; another
    // dataset's are.
    for (const bool blameOther : {false, true}) {
        SCOPED_TRACE(blameOther ? "another dataset refreshes" : "the fetching dataset refreshes");
        rtl::TOwnedPtr<TDecidingConnection> conn(rtl::Create<TDecidingConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->Options()->SetLocalFailover(true);
        conn->Fake()->Result.Columns = {{.Name = "id"}};
        conn->Fake()->Result.Rows = {{Variant(1)}, {Variant(2)}, {Variant(3)}};
        std::vector<TConnLostCause> offered;
        conn->OnConnectionLost = [&](rtl::TObject*, rtl::TComponent*, TConnLostCause Cause, TRetryMode&) {
            offered.push_back(Cause);
        };
        conn->Connect();
        rtl::TOwnedPtr<TCustomDADataSet> fetching(rtl::Create<TCustomDADataSet>(nullptr));
        fetching->SetConnection(conn.get());
        fetching->SetSQL("SELECT id FROM t");
        fetching->SetFetchAll(false);
        fetching->SetFetchRows(1);
        fetching->Open();
        ASSERT_FALSE(fetching->FetchFinished());
        rtl::TOwnedPtr<TCustomDADataSet> other(rtl::Create<TCustomDADataSet>(nullptr));
        other->SetConnection(conn.get());

        // A refresh is pushed as the running operation so DoError reports clRefresh as the cause;
        // the error is handed straight to DoError, blamed on one dataset or the other.
        conn->PushOperation(clRefresh, true);
        fake::EFakeError error(2, "lost", true);
        error.SetComponent(blameOther ? other.get() : fetching.get());
        bool fail = true;
        TConnLostCause cause = clUnknown;
        bool reexecute = false;
        bool reconnect = false;
        // DoError fills cause, reexecute and reconnect; only when the blamed dataset is the one
        // with unread rows are both set and the handler asked.
        conn->DoError(&error, &fail, cause, 0, reexecute, reconnect);
        // Popping balances the push so the connection is left with no operation.
        conn->PopOperation();
        EXPECT_EQ(cause, clRefresh);
        EXPECT_EQ(reconnect, !blameOther);
        EXPECT_EQ(reexecute, !blameOther);
        EXPECT_EQ(offered.size(), blameOther ? 0u : 1u);
    }
}

TEST_F(FatalErrorDecisionTest, APreparedDataSetForbidsTheReconnect) {
    // Its statement would not survive on a new connection, so nobody is asked and the connection
    // closes, whether or not the dataset is open.
    Conn->Options()->SetLocalFailover(true);
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        Offered.clear();
        FailSeen.clear();
        Conn->Connect();
        // Connects are counted from here, so an unchanged count shows no reconnect took place.
        const int connects = Conn->Fake()->ConnectCount;
        TCustomDADataSet* prepared = NewQuery(true);
        prepared->Prepare();
        if (open) prepared->Open();
        ASSERT_TRUE(prepared->Prepared());
        TCustomDADataSet* ds = NewQuery(true);
        LoseConnectionOnce();
        ExpectMessage([&] { ds->Open(); }, "Execution failed");
        EXPECT_TRUE(Offered.empty());
        EXPECT_EQ(FailSeen, (std::vector<bool>{true}));
        EXPECT_FALSE(Conn->Connected());
        EXPECT_EQ(Conn->Fake()->ConnectCount, connects);
        EXPECT_EQ(Conn->OperationsStackDepth(), 0);
        // The dataset is closed and unprepared so the next round starts without it.
        prepared->Close();
        prepared->UnPrepare();
    }
}

namespace {

// A command that reports itself running while the server works on it, as the SQLite one does.
class TRunningCommand : public fake::TFakeCommand {
    RTL_CLASS(TRunningCommand, fake::TFakeCommand)
public:
    // FExecuting is held true while the base Execute runs, so a failure raised inside it finds the
    // command running.
    void Execute(int Iters) override {
        rtl::TScopedValue<bool> running(FExecuting, true);
        fake::TFakeCommand::Execute(Iters);
    }
};

class TRunningConnection : public TDecidingConnection {
    RTL_CLASS(TRunningConnection, TDecidingConnection)
public:
    using TDecidingConnection::TDecidingConnection;
    // Every command this connection creates is a TRunningCommand.
    const TCRCommandClass& GetICommandClass() const override { return TRunningCommand::StaticClass(); }
};

}  // namespace

TEST(FatalErrorPreparedStatement, AStatementLostWhileItRunsIsRepeatedButAnIdleOneForbidsTheReconnect) {
    // The running statement is the one being repeated; an idle prepared one would be left dead.
    for (const bool reportsRunning : {true, false}) {
        SCOPED_TRACE(reportsRunning ? "running" : "idle");
        // Only the command class differs between rounds; the base pointer type owns either
        // connection.
        rtl::TOwnedPtr<TDecidingConnection> conn(reportsRunning ? rtl::Create<TRunningConnection>(nullptr)
                                                                : rtl::Create<TDecidingConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->Options()->SetLocalFailover(true);
        std::vector<TConnLostCause> offered;
        conn->OnConnectionLost = [&](rtl::TObject*, rtl::TComponent*, TConnLostCause Cause, TRetryMode& Mode) {
            offered.push_back(Cause);
            Mode = rmReconnectExecute;
        };
        conn->Connect();
        rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
        sql->SetConnection(conn.get());
        sql->SetSQL("UPDATE t SET a = 1");
        // The statement is prepared on the connection that gets lost; whether it reports itself
        // running decides the outcome.
        sql->Prepare();
        conn->Fake()->FatalErrors = true;
        conn->Fake()->FailExecutions = 1;
        if (reportsRunning) {
            sql->Execute();
            EXPECT_EQ(offered, (std::vector<TConnLostCause>{clExecute}));
            EXPECT_EQ(conn->Fake()->Executed.size(), 1u);
            // The repeat ran on a second connect and the connection stays open.
            EXPECT_EQ(conn->Fake()->ConnectCount, 2);
            EXPECT_TRUE(conn->Connected());
        } else {
            ExpectMessage([&] { sql->Execute(); }, "Execution failed");
            EXPECT_TRUE(offered.empty());
            EXPECT_TRUE(conn->Fake()->Executed.empty());
            // No reconnect: the single connect is the one at the start, and the connection closes.
            EXPECT_EQ(conn->Fake()->ConnectCount, 1);
            EXPECT_FALSE(conn->Connected());
        }
        // Either way no operation is left on the stack.
        EXPECT_EQ(conn->OperationsStackDepth(), 0);
    }
}
