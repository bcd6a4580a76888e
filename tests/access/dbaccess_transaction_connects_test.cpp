// The connects a transaction holds on connections in disconnected mode, when starting it fails.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

class TDisconnectedConnection : public TCustomDAConnection {
    RTL_CLASS(TDisconnectedConnection, TCustomDAConnection)
public:
    using TCustomDAConnection::TCustomDAConnection;
    const TCRCommandClass& GetICommandClass() const override { return fake::TFakeCommand::StaticClass(); }
    void CreateIConnection() override {
        if (!IConnection()) SetIConnection(rtl::Create<fake::TFakeConnection>());
    }
};

TEST(TransactionConnects, AStartWhoseConnectFailsLeavesNoConnectionHeld) {
    rtl::TOwnedPtr<TDisconnectedConnection> first(rtl::Create<TDisconnectedConnection>(nullptr));
    rtl::TOwnedPtr<TDisconnectedConnection> second(rtl::Create<TDisconnectedConnection>(nullptr));
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
    for (TDisconnectedConnection* c : {first.get(), second.get()}) {
        c->SetLoginPrompt(false);
        c->Options()->SetDisconnectedMode(true);
        tr->AddConnection(c);
    }
    // The second connection opens, but its AfterConnect handler refuses to go on.
    second->AfterConnect = [](rtl::TObject*) { throw rtl::Exception("not now"); };
    ExpectMessage([&] { tr->StartTransaction(); }, "not now");
    EXPECT_FALSE(tr->Active());
    for (TDisconnectedConnection* c : {first.get(), second.get()}) {
        EXPECT_EQ(c->ConnectCount(), 0);
        EXPECT_FALSE(c->Connected());
    }
    // Once the handler lets it, the same transaction starts and ends normally.
    second->AfterConnect = nullptr;
    tr->StartTransaction();
    EXPECT_TRUE(second->Connected());
    tr->Commit();
    EXPECT_FALSE(second->Connected());
}

}  // namespace
