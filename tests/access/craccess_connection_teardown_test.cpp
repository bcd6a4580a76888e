// Freeing a provider connection closes it while it is still whole, and frees it even when the
// close fails; copying settings from another connection.
#include <gtest/gtest.h>

#include "tests/support/fake_provider.h"

using namespace daccess;
using fake::TFakeConnection;

namespace {

struct TeardownLog {
    int Disconnects = 0;
    bool WasConnected = false;
    bool TransactionAlive = false;
    bool HttpOptionsAlive = false;
};

class TWatchedConnection : public TFakeConnection {
    RTL_CLASS(TWatchedConnection, TFakeConnection)
public:
    TeardownLog* Log = nullptr;
    // The server refuses to close: the connection stays open and the close reports an error.
    bool FailClose = false;
    bool* Destroyed = nullptr;
    ~TWatchedConnection() override {
        if (Destroyed) *Destroyed = true;
    }
    void Disconnect() override {
        if (Log) {
            ++Log->Disconnects;
            Log->WasConnected = GetConnected();
            Log->TransactionAlive = GetInternalTransaction() != nullptr;
            Log->HttpOptionsAlive = HttpOptions() != nullptr;
        }
        if (FailClose && GetConnected()) throw rtl::Exception("close failed");
        TFakeConnection::Disconnect();
    }
};

class TNoIOHandler : public TCRIOHandler {
    RTL_CLASS(TNoIOHandler, TCRIOHandler)
public:
    using TCRIOHandler::TCRIOHandler;
    void* Connect(const AnsiString&, int) override { return nullptr; }
};

}  // namespace

TEST(CRConnectionTeardown, FreeingClosesTheOpenConnectionBeforeItsPartsGo) {
    TeardownLog log;
    auto* conn = rtl::Create<TWatchedConnection>();
    conn->Connect("");
    conn->Log = &log;
    rtl::TObject::Free(conn);
    EXPECT_EQ(log.Disconnects, 1);
    EXPECT_TRUE(log.WasConnected);
    EXPECT_TRUE(log.TransactionAlive);
    EXPECT_TRUE(log.HttpOptionsAlive);
}

TEST(CRConnectionTeardown, AConnectionThatWillNotCloseIsFreedAllTheSame) {
    TeardownLog log;
    bool destroyed = false;
    auto* conn = rtl::Create<TWatchedConnection>();
    conn->Connect("");
    conn->Log = &log;
    conn->FailClose = true;
    conn->Destroyed = &destroyed;
    EXPECT_NO_THROW(rtl::TObject::Free(conn));
    EXPECT_EQ(log.Disconnects, 1);
    EXPECT_TRUE(destroyed);

    // An owning handle frees it without ending the process.
    destroyed = false;
    {
        rtl::TOwnedPtr<TWatchedConnection> owned(rtl::Create<TWatchedConnection>());
        owned->Connect("");
        owned->FailClose = true;
        owned->Destroyed = &destroyed;
    }
    EXPECT_TRUE(destroyed);
}

TEST(CRConnectionTeardown, AssignCopiesBothDecimalSwitchesAndTheIOHandler) {
    rtl::TOwnedPtr<TFakeConnection> a(rtl::Create<TFakeConnection>());
    rtl::TOwnedPtr<TFakeConnection> b(rtl::Create<TFakeConnection>());
    rtl::TOwnedPtr<TNoIOHandler> handler(rtl::Create<TNoIOHandler>(nullptr));
    a->SetProp(pidEnableFMTBCD, true);
    a->SetIOHandler(handler.get());
    b->SetProp(pidAutoCommit, false);
    b->Assign(a.get());
    EXPECT_TRUE(b->EnableFMTBCD());
    EXPECT_FALSE(b->EnableBCD());
    EXPECT_EQ(b->IOHandler(), handler.get());
    // Settings outside the copied set stay the destination's own.
    EXPECT_FALSE(b->AutoCommit());
}
