// Connections that join or leave a running distributed transaction are enlisted and released at
// once; outside one, joining and leaving reach no coordinator.
#include <gtest/gtest.h>

#include "answering_coordinator.h"
#include "data/access/MTSCall.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using accesstest::CoordinatorScope;
using accesstest::GCoordinator;
using Log = std::vector<AnsiString>;

// A transaction over two connections that both can enlist.
class DistributedMembership : public ::testing::Test {
protected:
    DistributedMembership() {
        a->SupportsEnlist = b->SupportsEnlist = true;
        t->AttachConnection(a.get());
        t->AttachConnection(b.get());
    }
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> a{fake::CreateConnectedConnection()};
    rtl::TOwnedPtr<fake::TFakeConnection> b{fake::CreateConnectedConnection()};
    rtl::TOwnedPtr<TMTSTransaction> t{rtl::Create<TMTSTransaction>()};
};

TEST_F(DistributedMembership, ALeavingConnectionIsReleasedAtOnceAndNotAgainAtTheEnd) {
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

// A connection that fails to leave the ended transaction does not keep the others in it.
TEST_F(DistributedMembership, AConnectionThatCannotLeaveDoesNotKeepTheOthersIn) {
    for (bool commit : {true, false}) {
        a->EnlistLog.clear();
        b->EnlistLog.clear();
        t->BeginWork();
        a->SupportsEnlist = false;
        accesstest::ExpectMessage([&] { commit ? t->CommitWork() : t->RollbackWork(); },
                                  "MS DTC transactions not supported");
        a->SupportsEnlist = true;
        EXPECT_FALSE(t->GetInTransaction());
        EXPECT_FALSE(t->HasDistributedTransaction());
        EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"})) << commit;
    }

    // A failed commit is still the error reported.
    t->BeginWork();
    a->SupportsEnlist = false;
    GCoordinator.Commit = static_cast<HRESULT>(0x8004D019);
    accesstest::ExpectMessage([&] { t->CommitWork(); }, "OLE error 8004D019");
    a->SupportsEnlist = true;
    EXPECT_EQ(b->EnlistLog.back(), "unenlist");
}

}  // namespace

namespace {

// One connection that can enlist, one that cannot, and a distributed transaction holding the first.
struct DistributedRefusal : ::testing::Test {
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> a{fake::CreateConnectedConnection()};
    rtl::TOwnedPtr<fake::TFakeConnection> plain{fake::CreateConnectedConnection()};
    rtl::TOwnedPtr<TMTSTransaction> t{rtl::Create<TMTSTransaction>()};
    DistributedRefusal() {
        a->SupportsEnlist = true;
        t->AttachConnection(a.get());
    }
};

TEST_F(DistributedRefusal, AConnectionThatCannotEnlistStaysOutAndTheOthersEndNormally) {
    t->BeginWork();

    accesstest::ExpectMessage([&] { t->AttachConnection(plain.get()); }, "MS DTC transactions not supported");
    EXPECT_EQ(t->ConnectionsCount(), 1);
    EXPECT_TRUE(t->GetInTransaction());
    // The commit releases only the member, so the refused connection cannot fail it.
    EXPECT_NO_THROW(t->CommitWork());
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_TRUE(plain->EnlistLog.empty());
}

TEST_F(DistributedRefusal, AFailedEnlistAtTheStartReleasesTheConnectionsAlreadyEnlisted) {
    t->AttachConnection(plain.get());

    accesstest::ExpectMessage([&] { t->BeginWork(); }, "MS DTC transactions not supported");
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist"}));

    // Without the refusing connection the same transaction begins again.
    EXPECT_TRUE(t->DetachConnection(plain.get()));
    t->BeginWork();
    EXPECT_TRUE(t->GetInTransaction());
    t->RollbackWork();
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist", "enlist", "unenlist"}));
}

}  // namespace
