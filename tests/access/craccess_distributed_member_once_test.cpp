// A running distributed transaction enlists each of its connections once and releases only its
// own: attaching a member again or detaching a stranger leaves every connection where it was.
#include <gtest/gtest.h>

#include "answering_coordinator.h"
#include "data/access/MTSCall.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using accesstest::CoordinatorScope;
using Log = std::vector<AnsiString>;

TEST(DistributedMemberOnce, RepeatedAttachAndStrangerDetachReachNoConnection) {
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> member(fake::CreateConnectedConnection());
    rtl::TOwnedPtr<fake::TFakeConnection> stranger(fake::CreateConnectedConnection());
    // A connection of a provider without distributed transactions, in none of them.
    rtl::TOwnedPtr<fake::TFakeConnection> plain(fake::CreateConnectedConnection());
    member->SupportsEnlist = stranger->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(member.get());
    t->BeginWork();

    EXPECT_FALSE(t->AttachConnection(member.get()));
    EXPECT_EQ(t->ConnectionsCount(), 1);
    EXPECT_EQ(member->EnlistLog, (Log{"enlist"}));

    EXPECT_FALSE(t->DetachConnection(stranger.get()));
    EXPECT_FALSE(t->DetachConnection(plain.get()));
    EXPECT_TRUE(stranger->EnlistLog.empty());
    EXPECT_TRUE(plain->EnlistLog.empty());
    EXPECT_TRUE(t->GetInTransaction());

    t->CommitWork();
    EXPECT_EQ(member->EnlistLog, (Log{"enlist", "unenlist"}));
}

}  // namespace
