// The provider connection with its reconnect loop, transactions plain and distributed, and the
// connection pool interface.
#include <gtest/gtest.h>

#include "data/access/CRConnectionPool.h"
#include "data/access/MTSCall.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "framework/rtl/Clock.h"

using namespace daccess;
using fake::TFakeConnection;
using fake::TFakeTransaction;

namespace {

using accesstest::ExpectAssertion;
using accesstest::ExpectMessage;

using ConnPtr = rtl::TOwnedPtr<TFakeConnection>;

// Wraps the connection from fake::CreateConnectedConnection in an owning pointer, so each test
// starts from a connection that already reports itself connected and is destroyed when the test
// ends.
ConnPtr Connected() { return ConnPtr(fake::CreateConnectedConnection()); }

}  // namespace

// A freshly created connection is valid and owns its handle but is not yet connected. Its internal
// transaction already lists it as the only connection.
TEST(CRConnection, ConstructionAttachesTheInternalTransactionAndMakesRulesOfTheProvider) {
    ConnPtr conn(rtl::Create<TFakeConnection>());
    EXPECT_FALSE(conn->GetConnected());
    EXPECT_TRUE(conn->IsValid());
    EXPECT_TRUE(conn->OwnsHandle());
    ASSERT_NE(conn->GetInternalTransaction(), nullptr);
    EXPECT_EQ(conn->GetInternalTransaction()->ConnectionsCount(), 1);
    EXPECT_EQ(conn->GetInternalTransaction()->Connections(0), conn.get());
    EXPECT_TRUE(conn->MapRules()->InheritsFrom(&fake::TFakeMapRules::StaticClass()));
    // SQLInfo is fetched twice and the two pointers must match, so the info object is built once
    // and reused rather than made again on each call.
    TSQLInfo* info = conn->SQLInfo();
    EXPECT_EQ(conn->SQLInfo(), info);
    EXPECT_EQ(info->ParserClass(), &store::TSQLParser::StaticClass());
}

TEST(CRConnection, ConnectRecordsTimeAndValidity) {
    // The connection time is expected to equal the clock's second argument, 5000, so Connect takes
    // its time stamp from the scoped manual clock.
    rtl::TScopedManualClock clock(46000.0, 5000);
    ConnPtr conn(rtl::Create<TFakeConnection>());
    // Validity is cleared first, so the later check shows that Connect sets it back to true.
    conn->SetIsValid(false);
    conn->Connect("");
    EXPECT_TRUE(conn->GetConnected());
    EXPECT_TRUE(conn->IsValid());
    EXPECT_EQ(conn->ConnectionTime(), 5000u);
}

TEST(CRConnection, PropertyIds) {
    ConnPtr conn(rtl::Create<TFakeConnection>());
    // Every id in this table must be accepted by SetProp, which returns true for it. On a failure,
    // the `<< id` at the loop names the offending id.
    const std::pair<int, Variant> accepted[] = {
        {pidAutoCommit, false},   {pidConvertEOL, true},    {pidDisconnectedMode, true}, {pidEnableBCD, true},
        {pidEnableFMTBCD, true},  {pidDefaultSortType, 1},  {pidDatabase, "file.db"},    {pidPort, 3050},
        {pidHttpUrl, "http://h"}, {pidHttpUsername, "hu"},  {pidHttpPassword, "hp"},     {pidProxyHostname, "ph"},
        {pidProxyPort, 8080},     {pidProxyUsername, "pu"}, {pidProxyPassword, "pp"},
    };
    for (const auto& [id, value] : accepted) EXPECT_TRUE(conn->SetProp(id, value)) << id;
    // The getters reflect the values set above. The proxy settings land in the object nested at
    // HttpOptions()->ProxyOptions().
    EXPECT_FALSE(conn->AutoCommit());
    EXPECT_TRUE(conn->ConvertEOL());
    EXPECT_TRUE(conn->DisconnectedMode());
    EXPECT_TRUE(conn->EnableBCD());
    EXPECT_EQ(conn->DefaultSortType(), 1);
    EXPECT_EQ(conn->HttpOptions()->Url, "http://h");
    EXPECT_EQ(conn->HttpOptions()->ProxyOptions()->Port, 8080);
    EXPECT_EQ(conn->HttpOptions()->ProxyOptions()->Password, "pp");

    conn->SetUsername("archivist");
    Variant v;
    ASSERT_TRUE(conn->GetProp(pidUsername, v));
    EXPECT_EQ(v.AsAnsiString(), "archivist");
    // On a fresh connection, the string parameter size and the last insert id can be read and are
    // both 0.
    ASSERT_TRUE(conn->GetProp(pidStringParamSize, v));
    EXPECT_EQ(v.AsInteger(), 0);
    ASSERT_TRUE(conn->GetProp(pidLastInsertId, v));
    EXPECT_EQ(v.AsInt64(), 0);

    // Ids the connection does not handle raise an assertion whose text is a number. For the raw id
    // 1001 it is "1001".
    ExpectAssertion([&] { conn->SetProp(pidFetchAll, true); }, "22");
    ExpectAssertion([&] { conn->SetProp(1001, 1); }, "1001");
    // AutoCommit can be set through SetProp, as at the loop above, but reading it back through
    // GetProp is refused.
    ExpectAssertion([&] { conn->GetProp(pidAutoCommit, v); }, "5");
}

TEST(CRConnection, AssignCopiesServerSettingsAndHooks) {
    ConnPtr a(rtl::Create<TFakeConnection>());
    a->SetServer("srv");
    a->SetUsername("u");
    a->SetPassword("p");
    a->SetProp(pidEnableBCD, true);
    int calls = 0;
    a->OnError = [&](rtl::Exception*, bool*, TConnLostCause&, int, bool&, bool&) { ++calls; };
    ConnPtr b(rtl::Create<TFakeConnection>());
    // Assign carries over the server, the user name, the password, the property values and the
    // OnError hook.
    b->Assign(a.get());
    EXPECT_EQ(b->Server(), "srv");
    EXPECT_EQ(b->Username(), "u");
    EXPECT_EQ(b->Password(), "p");
    EXPECT_TRUE(b->EnableBCD());
    ASSERT_TRUE(static_cast<bool>(b->OnError));
}

TEST(CRConnection, DistributedTransactionsAreNotSupportedByTheBase) {
    ConnPtr conn = Connected();
    // The calls are qualified with TCRConnection::, which turns off virtual dispatch. This reaches
    // the base implementation even though the fake connection can enlist.
    ExpectMessage([&] { conn->TCRConnection::Enlist(nullptr); }, "MS DTC transactions not supported");
    ExpectMessage([&] { conn->TCRConnection::UnEnlist(nullptr); }, "MS DTC transactions not supported");
}

// --- the reconnect loop ---

TEST(CRConnectionDoError, WithoutHookReturnsAtOnce) {
    // With no OnError hook, DoError leaves fail set and neither disconnects nor reconnects.
    ConnPtr conn = Connected();
    rtl::Exception e("boom");
    bool fail = true;
    conn->DoError(&e, &fail);
    EXPECT_TRUE(fail);
    EXPECT_EQ(conn->DisconnectCount, 0);
    EXPECT_TRUE(conn->GetConnected());
    // The provider then raises its own error.
    conn->FailExecutions = 1;
    // FailExecutions = 1 makes the next execution fail. Because no hook clears fail, the
    // provider's own EFakeError is what escapes.
    EXPECT_THROW(conn->ProcessError("Execution failed"), fake::EFakeError);
}

TEST(CRConnectionDoError, ReconnectAtFirstAskRepeatsTheOperationOnlyWhenAsked) {
    for (bool reexecute : {true, false}) {
        ConnPtr conn = Connected();
        int hookCalls = 0;
        // On the first ask the retry count is 0. The hook chooses to reconnect and sets the cause
        // to clOpen.
        conn->OnError = [&](rtl::Exception*, bool*, TConnLostCause& cause, int retry, bool& re, bool& reconnect) {
            ++hookCalls;
            EXPECT_EQ(retry, 0);
            cause = clOpen;
            re = reexecute;
            reconnect = true;
        };
        int doneHook = 0;
        conn->ReconnectDoneHook = [&] { ++doneHook; };
        rtl::Exception e("lost");
        bool fail = true;
        // If re-execution is asked for, DoError reports it by raising EFailOver with the chosen
        // cause, so the caller can repeat the operation. Otherwise DoError returns normally.
        if (reexecute) {
            try {
                conn->DoError(&e, &fail);
                FAIL();
            } catch (const EFailOver& f) {
                EXPECT_EQ(f.ConnLostCause(), clOpen);
            }
        } else {
            EXPECT_NO_THROW(conn->DoError(&e, &fail));
        }
        EXPECT_EQ(hookCalls, 1);
        // In both branches there is exactly one disconnect. ConnectCount reaches 2: the connect
        // made by Connected() plus the reconnect. The done hook also runs once.
        EXPECT_EQ(conn->DisconnectCount, 1);
        EXPECT_EQ(conn->ConnectCount, 2);
        EXPECT_EQ(doneHook, 1);
        EXPECT_TRUE(conn->GetConnected());
        EXPECT_TRUE(conn->Reconnected());
    }
}

TEST(CRConnectionDoError, FailedReconnectAsksAgainThenRunsTheFailureHookOnce) {
    ConnPtr conn = Connected();
    // Ten failing connects are more than the hook will ever request, so every reconnect attempt
    // fails.
    conn->FailConnects = 10;
    std::vector<int> retries;
    conn->OnError = [&](rtl::Exception*, bool*, TConnLostCause&, int retry, bool&, bool& reconnect) {
        retries.push_back(retry);
        // The hook asks to reconnect only while retry is below 2. Trace: retry 0 reconnects and
        // fails, retry 1 reconnects and fails, retry 2 declines. That gives the asks 0, 1, 2.
        reconnect = retry < 2;
    };
    int failedHook = 0;
    bool connectedDuringHook = false;
    conn->ReconnectFailedHook = [&] {
        ++failedHook;
        connectedDuringHook = conn->GetConnected();
        throw rtl::Exception("swallowed");
    };
    rtl::Exception e("lost");
    bool fail = true;
    EXPECT_NO_THROW(conn->DoError(&e, &fail));
    EXPECT_EQ(retries, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(failedHook, 1);
    // During the failure hook the connection still reports connected. Only after DoError returns
    // does it report disconnected, with a single disconnect counted.
    EXPECT_TRUE(connectedDuringHook);
    EXPECT_FALSE(conn->GetConnected());
    EXPECT_EQ(conn->DisconnectCount, 1);
}

TEST(CRConnectionDoError, NestedErrorsDuringTheHookReturnAtOnceAndClearedFailAborts) {
    ConnPtr conn = Connected();
    int hookCalls = 0;
    conn->OnError = [&](rtl::Exception* e, bool* fail, TConnLostCause&, int, bool&, bool&) {
        ++hookCalls;
        bool innerFail = true;
        // The hook calls DoError again from inside itself. hookCalls stays at 1, which shows a
        // reentry guard keeps the nested call from reaching the hook.
        conn->DoError(e, &innerFail);  // the guard keeps this from reaching the hook again
        *fail = false;
    };
    conn->FailExecutions = 1;
    // Because the hook cleared fail, ProcessError raises rtl::EAbort instead of the provider's
    // error.
    EXPECT_THROW(conn->ProcessError("Execution failed"), rtl::EAbort);
    EXPECT_EQ(hookCalls, 1);
    // A hook that raises leaves the guard open for the next error.
    conn->OnError = [&](rtl::Exception*, bool*, TConnLostCause&, int, bool&, bool&) {
        ++hookCalls;
        throw rtl::Exception("hook failed");
    };
    rtl::Exception e("x");
    bool fail = true;
    // Each of these two calls reaches the raising hook, which brings hookCalls to 3 (1 + 2). So an
    // exception from the hook leaves the reentry guard open for the next error.
    EXPECT_THROW(conn->DoError(&e, &fail), rtl::Exception);
    EXPECT_THROW(conn->DoError(&e, &fail), rtl::Exception);
    EXPECT_EQ(hookCalls, 3);
}

// --- pooling ---

namespace {

// A pool that only records traffic: GetConnection counts requests and returns nullptr, and
// PutConnection keeps each connection it is given.
class TTestPool : public TCRConnectionPool {
    RTL_CLASS(TTestPool, TCRConnectionPool)
public:
    using TCRConnectionPool::TCRConnectionPool;
    TCRConnection* GetConnection() override {
        ++Handed;
        return nullptr;
    }
    void PutConnection(TCRConnection* Connection) override { Returned.push_back(Connection); }
    void InvalidateConnection(TCRConnection*) override {}
    int Handed = 0;
    std::vector<TCRConnection*> Returned;
};

// A manager that counts the pools it creates. It records every connection passed to
// CheckConnection and returns that connection unchanged.
class TTestManager : public TCRConnectionPoolManager {
    RTL_CLASS(TTestManager, TCRConnectionPoolManager)
public:
    TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters* Parameters) override {
        ++Created;
        // Each pool is created with this manager and the parameters that asked for it.
        return rtl::Create<TTestPool>(this, Parameters);
    }
    TCRConnection* CheckConnection(TCRConnection* Connection) override {
        Checked.push_back(Connection);
        return Connection;
    }
    int Created = 0;
    std::vector<TCRConnection*> Checked;
};

}  // namespace

TEST(CRConnectionPool, ReturnToPoolNeedsAPoolAndHandsTheConnectionBack) {
    ConnPtr conn = Connected();
    // ReturnToPool on a connection that has no pool set fails with an assertion.
    ExpectAssertion([&] { conn->ReturnToPool(); }, "Assertion failure");

    TTestManager manager;
    TCRConnectionParameters params;
    // This first request makes the manager create its pool, so Pools(0) exists on the next line.
    manager.GetConnection(&params);
    auto* pool = static_cast<TTestPool*>(manager.Pools(0));
    conn->SetPool(pool);
    // A hook is installed so the later check can show that ReturnToPool clears it.
    conn->OnError = [](rtl::Exception*, bool*, TConnLostCause&, int, bool&, bool&) {};
    conn->ReturnToPool();
    // The manager looks at the connection before its pool takes it back.
    EXPECT_EQ(manager.Checked, (std::vector<TCRConnection*>{conn.get()}));
    ASSERT_EQ(pool->Returned.size(), 1u);
    EXPECT_EQ(pool->Returned[0], conn.get());
    // After being returned, the connection has no OnError hook and no component.
    EXPECT_FALSE(static_cast<bool>(conn->OnError));
    EXPECT_EQ(conn->Component(), nullptr);
}

// Pools are looked up by comparing parameters. The user names "U" and "u" compare equal, so a and
// b share one pool, which has handed out two connections. c differs only in its password and
// therefore gets a second pool.
TEST(CRConnectionPool, ManagerFindsPoolsByEqualParameters) {
    TTestManager manager;
    TCRConnectionParameters a, b, c;
    a.Username = "U";
    b.Username = "u";
    c.Username = "u";
    c.Password = "other";
    manager.GetConnection(&a);
    manager.GetConnection(&b);
    EXPECT_EQ(manager.PoolCount(), 1);
    EXPECT_EQ(static_cast<TTestPool*>(manager.Pools(0))->Handed, 2);
    manager.GetConnection(&c);
    EXPECT_EQ(manager.PoolCount(), 2);
    EXPECT_EQ(manager.Created, 2);
    // The static GetPooledConnection on the base manager raises an assertion whose text includes
    // "Must be overriden".
    ExpectAssertion([] { TCRConnectionPoolManager::GetPooledConnection(nullptr, nullptr); }, "Must be overriden",
                    "CRConnectionPool");
}

// Parameter equality ignores case in the user name and the server but not in the password. The
// proxy port and the pool size also count, and comparing with null gives false.
TEST(CRConnectionParameters, EqualityCaseRules) {
    TCRConnectionParameters a, b;
    a.Username = "User";
    a.Server = "Srv";
    a.Password = "Pw";
    b.Assign(&a);
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(nullptr));
    b.Username = "USER";
    b.Server = "srv";
    EXPECT_TRUE(a.Equals(&b));
    b.Password = "pw";
    EXPECT_FALSE(a.Equals(&b));
    b.Password = "Pw";
    b.HttpOptions()->ProxyOptions()->Port = 1;
    EXPECT_FALSE(a.Equals(&b));
    b.HttpOptions()->ProxyOptions()->Port = 0;
    b.MaxPoolSize = 5;
    EXPECT_FALSE(a.Equals(&b));
}

TEST(CRConnectionParameters, TextFormsAndProps) {
    TCRConnectionParameters p;
    p.Username = "u";
    p.Server = "s";
    // AsText writes each setting as Name=Value followed by "\r", with booleans as False/True. The
    // defaults are MinPoolSize 0, MaxPoolSize 100 and ConnectionLifeTime 0.
    EXPECT_EQ(p.AsText(),
              "Username=u\rServer=s\rMinPoolSize=0\rMaxPoolSize=100\rConnectionLifeTime=0\rValidate=False\r");
    p.Validate = true;
    // PoolSettingsText is only the pool part of AsText, here with Validate set to True.
    EXPECT_EQ(p.PoolSettingsText(), "MinPoolSize=0\rMaxPoolSize=100\rConnectionLifeTime=0\rValidate=True\r");
    ExpectAssertion([&] { p.SetProp(pidDatabase, "x"); }, "38", "CRConnectionPool");
    rtl::TOwnedPtr<rtl::TStringList> other(rtl::Create<rtl::TStringList>());
    // A string list cannot take its contents from a parameters object; the attempt raises
    // EConvertError.
    EXPECT_THROW(other->Assign(&p), rtl::EConvertError);
}

// --- transactions ---

TEST(CRTransaction, ConnectionsPropsAndChecks) {
    rtl::TOwnedPtr<TCRTransaction> t(rtl::Create<TCRTransaction>());
    ConnPtr conn = Connected();
    // Attaching a connection that is already present returns false, and so does detaching one that
    // is absent. Neither case changes the count.
    EXPECT_TRUE(t->AttachConnection(conn.get()));
    EXPECT_FALSE(t->AttachConnection(conn.get()));
    EXPECT_EQ(t->ConnectionsCount(), 1);
    EXPECT_TRUE(t->DetachConnection(conn.get()));
    EXPECT_FALSE(t->DetachConnection(conn.get()));

    // Isolation level 2 reads back as ilRepeatableRead.
    EXPECT_TRUE(t->SetProp(pidIsolationLevel, 2));
    EXPECT_TRUE(t->SetProp(pidTransactionReadOnly, true));
    Variant v;
    t->GetProp(pidIsolationLevel, v);
    EXPECT_EQ(v.AsInteger(), 2);
    EXPECT_EQ(t->IsolationLevel(), ilRepeatableRead);
    t->GetProp(pidTransactionReadOnly, v);
    EXPECT_TRUE(v.AsBoolean());
    ExpectAssertion([&] { t->SetProp(pidAutoCommit, true); }, "5");
    ExpectAssertion([&] { t->GetProp(pidDatabase, v); }, "38");

    // With no work begun, CheckActive raises and CheckInactive passes.
    ExpectMessage([&] { t->CheckActive(); }, "Can't perform operation on inactive transaction");
    EXPECT_NO_THROW(t->CheckInactive());
    // On the base transaction class, BeginWork, CommitWork and RollbackWork fail with an
    // assertion.
    ExpectAssertion([&] { t->BeginWork(); }, "Assertion failure");
    ExpectAssertion([&] { t->CommitWork(); }, "Assertion failure");
    ExpectAssertion([&] { t->RollbackWork(); }, "Assertion failure");
    // The retaining and savepoint operations raise the not-supported message on the base class.
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { t->CommitRetaining(); }, [&] { t->RollbackRetaining(); }, [&] { t->Savepoint("s"); },
             [&] { t->ReleaseSavepoint("s"); }, [&] { t->RollbackToSavepoint("s"); }})
        ExpectMessage(op, "Operation is not supported by the database");
    EXPECT_FALSE(t->CanRestoreAfterFailover());
}

TEST(CRTransaction, ProviderTransactionLifecycleAndAdoptedState) {
    ConnPtr conn = Connected();
    auto* t = static_cast<TFakeTransaction*>(conn->GetInternalTransaction());
    t->BeginWork();
    EXPECT_TRUE(t->GetInTransaction());
    // Beginning work twice is refused with the active-transaction message.
    ExpectMessage([&] { t->BeginWork(); }, "Can't perform operation on active transaction");
    rtl::TOwnedPtr<TFakeTransaction> adopted(rtl::Create<TFakeTransaction>());
    // AssignConnect copies the in-transaction state to the adopting object, but the adopting
    // object is not Native.
    adopted->AssignConnect(t);
    EXPECT_TRUE(adopted->GetInTransaction());
    EXPECT_FALSE(adopted->Native());
    t->CommitWork();
    t->BeginWork();
    t->RollbackWork();
    // The fake's log shows the calls reached the provider in order.
    EXPECT_EQ(t->Log, (std::vector<AnsiString>{"begin", "commit", "begin", "rollback"}));
    adopted->Reset();
    EXPECT_FALSE(adopted->GetInTransaction());
}

// --- distributed transactions ---

namespace {

// Records each coordinator call and the last isolation level passed to it. The record is global
// because TestEntry and the coordinator objects are created without access to the test's own
// variables.
struct CoordinatorLog {
    std::vector<AnsiString> Calls;
    int32_t Level = 0;
};
CoordinatorLog GLog;

// A coordinator transaction that logs commit and abort and always reports S_OK.
class TTestDtcTransaction : public ICRTransactionSC {
public:
    HRESULT Commit(bool, uint32_t, uint32_t) override {
        GLog.Calls.push_back("commit");
        return S_OK;
    }
    HRESULT Abort(const rtl::TGUID*, bool, bool) override {
        GLog.Calls.push_back("abort");
        return S_OK;
    }
};

class TTestDispenser : public ICRTransactionDispenserSC {
public:
    // Logs the begin call and keeps the requested level, so a test can compare it. It then hands
    // back a new test transaction.
    HRESULT BeginTransaction(void*, int32_t IsoLevel, uint32_t, void*, std::shared_ptr<ICRTransactionSC>& T) override {
        GLog.Calls.push_back("begin");
        GLog.Level = IsoLevel;
        T = std::make_shared<TTestDtcTransaction>();
        return S_OK;
    }
};

// The coordinator entry point installed by CoordinatorScope. It checks that the transaction
// dispenser interface is requested and returns the test dispenser.
HRESULT TestEntry(const char*, const char*, const rtl::TGUID& Iid, uint32_t, void*,
                  std::shared_ptr<ICRTransactionDispenserSC>& Dispenser) {
    EXPECT_TRUE(Iid == IID_ITransactionDispenser);
    Dispenser = std::make_shared<TTestDispenser>();
    return S_OK;
}

// Clears the log and installs TestEntry. The destructor removes it, so a later test sees no
// coordinator unless it installs one.
struct CoordinatorScope {
    CoordinatorScope() {
        GLog = {};
        SetCoordinatorEntry(TestEntry);
    }
    ~CoordinatorScope() { SetCoordinatorEntry(nullptr); }
};

}  // namespace

TEST(MTSTransaction, NoCoordinatorOnThisPlatform) {
    SetCoordinatorEntry(nullptr);
    ConnPtr conn = Connected();
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(conn.get());
    // With no entry point installed, BeginWork raises the load message and the transaction stays
    // inactive.
    ExpectMessage([&] { t->BeginWork(); }, "Can not find xolehlp.dll");
    EXPECT_FALSE(t->GetInTransaction());
    std::shared_ptr<ICRTransactionDispenserSC> dispenser;
    ExpectMessage(
        [&] { DtcGetTransactionManagerEx(nullptr, nullptr, IID_ITransactionDispenser, 0, nullptr, dispenser); },
        "Function is not linked");
}

TEST(MTSTransaction, CommitEnlistsAndUnenlistsEveryConnectionInOrder) {
    CoordinatorScope scope;
    ConnPtr a = Connected(), b = Connected(), late = Connected();
    for (TFakeConnection* c : {a.get(), b.get(), late.get()}) c->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(a.get());
    t->AttachConnection(b.get());
    t->SetProp(pidIsolationLevel, static_cast<int>(ilIsolated));
    t->BeginWork();
    EXPECT_TRUE(t->GetInTransaction());
    // ilIsolated arrives at the coordinator as ISOLATIONLEVEL_SERIALIZABLE.
    EXPECT_EQ(GLog.Level, ISOLATIONLEVEL_SERIALIZABLE);
    t->AttachConnection(late.get());  // enlisted at once while active
    EXPECT_EQ(late->EnlistLog, (std::vector<AnsiString>{"enlist"}));
    t->CommitWork();
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    // Three connections were enlisted, yet the coordinator logged one begin and one commit.
    // Enlisting goes through each connection, not through the coordinator.
    EXPECT_EQ(GLog.Calls, (std::vector<AnsiString>{"begin", "commit"}));
    // a was enlisted when work began and unenlisted by the commit.
    EXPECT_EQ(a->EnlistLog, (std::vector<AnsiString>{"enlist", "unenlist"}));
    ExpectMessage([&] { t->CommitWork(); }, "Can't perform operation on inactive transaction");
}

TEST(MTSTransaction, EachIsolationLevelReachesTheCoordinatorAsItsOwn) {
    CoordinatorScope scope;
    ConnPtr conn = Connected();
    conn->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(conn.get());
    struct Case {
        TCRIsolationLevel Level;
        int32_t Coordinator;
    };
    // The coordinator's own numbers for its read-committed, read-uncommitted, repeatable-read
    // and serializable levels.
    for (const Case& c : {Case{ilReadCommitted, 0x1000}, Case{ilReadUnCommitted, 0x100},
                          Case{ilRepeatableRead, 0x10000}, Case{ilIsolated, 0x100000}}) {
        SCOPED_TRACE(static_cast<int>(c.Level));
        t->SetProp(pidIsolationLevel, static_cast<int>(c.Level));
        t->BeginWork();
        EXPECT_EQ(GLog.Level, c.Coordinator);
        // Rolling back ends the transaction so the next BeginWork is not refused as already
        // active.
        t->RollbackWork();
    }
}

TEST(MTSTransaction, FailuresBeforeAndAtEnlisting) {
    CoordinatorScope scope;
    ConnPtr conn = Connected();
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(conn.get());

    t->SetProp(pidIsolationLevel, static_cast<int>(ilSnapshot));
    // ilSnapshot is refused before any connection is enlisted and before the coordinator is
    // called.
    ExpectMessage([&] { t->BeginWork(); }, "Transaction isolation level is not supported with MTS");
    EXPECT_TRUE(conn->EnlistLog.empty());
    EXPECT_FALSE(t->GetInTransaction());

    // A provider without support: the enlist error comes out and the transaction is rolled back.
    t->SetProp(pidIsolationLevel, static_cast<int>(ilReadCommitted));
    // This connection cannot enlist, so the enlist error escapes. The log shows the coordinator
    // transaction was begun and then aborted.
    ExpectMessage([&] { t->BeginWork(); }, "MS DTC transactions not supported");
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    EXPECT_EQ(GLog.Calls, (std::vector<AnsiString>{"begin", "abort"}));

    conn->Disconnect();
    // A disconnected member makes BeginWork fail before anything starts.
    ExpectMessage([&] { t->BeginWork(); }, "One of the connections in the transaction is not active");
}

TEST(MTSTransaction, SavepointsGoToEveryConnection) {
    // No coordinator is installed here. The savepoint is passed on to each attached connection's
    // internal transaction.
    ConnPtr a = Connected(), b = Connected();
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(a.get());
    t->AttachConnection(b.get());
    t->Savepoint("sp");
    for (TFakeConnection* c : {a.get(), b.get()})
        EXPECT_EQ(static_cast<TFakeTransaction*>(c->GetInternalTransaction())->Log,
                  (std::vector<AnsiString>{"savepoint sp"}));
}
