// The reconnect loop past its first attempt: a later attempt that works repeats the operation,
// a success hook that raises makes the attempt count as failed, and errors raised by the reconnect
// itself never reach the error hook.
#include <gtest/gtest.h>

#include "tests/support/fake_provider.h"

using namespace daccess;
using fake::TFakeConnection;

namespace {

using ConnPtr = rtl::TOwnedPtr<TFakeConnection>;

// A lost connection whose error hook asks for the operation to be repeated: DoError raises the
// fail-over with the hook's cause.
void ExpectRepeated(TCRConnection* Conn, TConnLostCause Cause) {
    rtl::Exception e("lost");
    bool fail = true;
    try {
        Conn->DoError(&e, &fail);
        FAIL() << "the operation is to be repeated";
    } catch (const EFailOver& f) {
        EXPECT_EQ(f.ConnLostCause(), Cause);
    }
}

}  // namespace

TEST(ReconnectRetry, LaterAttemptThatWorksRepeatsTheOperationWithoutClosingAgain) {
    ConnPtr conn(fake::CreateConnectedConnection());
    conn->FailConnects = 1;
    std::vector<int> retries;
    conn->OnError = [&](rtl::Exception*, bool*, TConnLostCause& cause, int retry, bool& reexecute, bool& reconnect) {
        retries.push_back(retry);
        cause = clApply;
        reexecute = true;
        reconnect = true;
    };
    int failedHook = 0;
    conn->ReconnectFailedHook = [&] { ++failedHook; };
    ExpectRepeated(conn.get(), clApply);
    EXPECT_EQ(retries, (std::vector<int>{0, 1}));
    EXPECT_EQ(conn->DisconnectCount, 1);
    EXPECT_EQ(failedHook, 0);
    EXPECT_TRUE(conn->GetConnected());
    EXPECT_TRUE(conn->Reconnected());
}

TEST(ReconnectRetry, RaisingSuccessHookCountsAsAFailedAttempt) {
    ConnPtr conn(fake::CreateConnectedConnection());
    std::vector<int> retries;
    conn->OnError = [&](rtl::Exception*, bool*, TConnLostCause&, int retry, bool& reexecute, bool& reconnect) {
        retries.push_back(retry);
        reexecute = true;
        reconnect = retry < 1;
    };
    conn->ReconnectDoneHook = [] { throw rtl::Exception("component refused"); };
    int failedHook = 0;
    conn->ReconnectFailedHook = [&] { ++failedHook; };
    rtl::Exception e("lost");
    bool fail = true;
    EXPECT_NO_THROW(conn->DoError(&e, &fail));
    EXPECT_EQ(retries, (std::vector<int>{0, 1}));
    EXPECT_EQ(failedHook, 1);
    EXPECT_FALSE(conn->Reconnected());
    EXPECT_TRUE(fail);
}

namespace {

// Reports a failed reopen through its own error path, as a real provider does, and can fail
// to close once.
class TReopeningConnection : public TFakeConnection {
    RTL_CLASS(TReopeningConnection, TFakeConnection)
public:
    int FailReopens = 0;
    bool FailClose = false;
    void Connect(const AnsiString& ConnectString) override {
        if (FailReopens > 0) {
            --FailReopens;
            ProcessError("Cannot reopen");
        }
        TFakeConnection::Connect(ConnectString);
    }
    void Disconnect() override {
        TFakeConnection::Disconnect();
        if (FailClose) {
            FailClose = false;
            throw rtl::Exception("close failed");
        }
    }
};

}  // namespace

TEST(ReconnectRetry, ErrorsOfTheReopenItselfNeverReachTheHook) {
    rtl::TOwnedPtr<TReopeningConnection> conn(rtl::Create<TReopeningConnection>());
    conn->Connect("");
    conn->FailReopens = 2;
    std::vector<AnsiString> seen;
    conn->OnError = [&](rtl::Exception* e, bool*, TConnLostCause& cause, int, bool& reexecute, bool& reconnect) {
        seen.push_back(e->Message());
        cause = clExecute;
        reexecute = true;
        reconnect = true;
    };
    ExpectRepeated(conn.get(), clExecute);
    // One call per attempt, each about the original error.
    EXPECT_EQ(seen, (std::vector<AnsiString>{"lost", "lost", "lost"}));
    EXPECT_TRUE(conn->GetConnected());
}

TEST(ReconnectRetry, AClosingThatFailsStillReopens) {
    rtl::TOwnedPtr<TReopeningConnection> conn(rtl::Create<TReopeningConnection>());
    conn->Connect("");
    conn->FailClose = true;
    conn->OnError = [&](rtl::Exception*, bool*, TConnLostCause&, int, bool&, bool& reconnect) { reconnect = true; };
    rtl::Exception e("lost");
    bool fail = true;
    EXPECT_NO_THROW(conn->DoError(&e, &fail));
    EXPECT_EQ(conn->ConnectCount, 2);
    EXPECT_TRUE(conn->GetConnected());
    EXPECT_TRUE(conn->Reconnected());
}

TEST(ReconnectRetry, ErrorsOfTheFailureHookNeverReachTheHookAndLeaveTheGuardOpen) {
    ConnPtr conn(fake::CreateConnectedConnection());
    conn->FailConnects = 1;
    std::vector<AnsiString> seen;
    conn->OnError = [&](rtl::Exception* e, bool*, TConnLostCause&, int retry, bool&, bool& reconnect) {
        seen.push_back(e->Message());
        reconnect = retry == 0;
    };
    // The component closes the lost connection, and the close fails through the provider's own
    // error path.
    conn->ReconnectFailedHook = [&] { conn->ProcessError("close failed"); };
    rtl::Exception e("lost");
    bool fail = true;
    EXPECT_NO_THROW(conn->DoError(&e, &fail));
    EXPECT_EQ(seen, (std::vector<AnsiString>{"lost", "lost"}));
    EXPECT_FALSE(conn->GetConnected());

    // The next error is handled as usual.
    conn->ReconnectFailedHook = nullptr;
    rtl::Exception next("again");
    EXPECT_NO_THROW(conn->DoError(&next, &fail));
    EXPECT_EQ(seen.back(), "again");
}
