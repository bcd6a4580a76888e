// Connections that join or leave a running distributed transaction are enlisted and released at
// once; outside one, joining and leaving reach no coordinator.
#include <gtest/gtest.h>

#include "answering_coordinator.h"
#include "data/access/MTSCall.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using accesstest::CoordinatorScope;
using Log = std::vector<AnsiString>;

TEST(DistributedMembership, ALeavingConnectionIsReleasedAtOnceAndNotAgainAtTheEnd) {
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> a(fake::CreateConnectedConnection());
    rtl::TOwnedPtr<fake::TFakeConnection> b(fake::CreateConnectedConnection());
    a->SupportsEnlist = b->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(a.get());
    t->AttachConnection(b.get());
    t->BeginWork();
    EXPECT_TRUE(t->DetachConnection(b.get()));
    EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_EQ(t->ConnectionsCount(), 1);
    t->RollbackWork();
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"}));

    // Ended: membership changes touch no coordinator.
    EXPECT_TRUE(t->AttachConnection(b.get()));
    EXPECT_TRUE(t->DetachConnection(a.get()));
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"}));
}

}  // namespace
