// A distributed transaction whose coordinator answers with a failure: the failure is raised and
// the transaction is left ended, with every connection released from it.
#include <gtest/gtest.h>

#include "answering_coordinator.h"
#include "data/access/MTSCall.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using accesstest::CoordinatorScope;
using accesstest::GCoordinator;

}  // namespace

TEST(MTSTransactionFailures, FailedBeginAndCommitRaiseAndLeaveTheTransactionEnded) {
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> conn(fake::CreateConnectedConnection());
    conn->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(conn.get());

    GCoordinator.Begin = static_cast<HRESULT>(0x8004D00E);
    accesstest::ExpectMessage([&] { t->BeginWork(); }, "OLE error 8004D00E");
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    EXPECT_TRUE(conn->EnlistLog.empty());

    // The dispenser is asked for once and kept for the next transaction.
    GCoordinator.Begin = S_OK;
    t->BeginWork();
    EXPECT_EQ(GCoordinator.DispenserRequests, 1);
    GCoordinator.Commit = static_cast<HRESULT>(0x8004D019);
    accesstest::ExpectMessage([&] { t->CommitWork(); }, "OLE error 8004D019");
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    EXPECT_EQ(conn->EnlistLog, (std::vector<AnsiString>{"enlist", "unenlist"}));
}
