// A connection that joins a running distributed transaction component is enlisted at once and
// released with the others when the transaction ends.
#include <gtest/gtest.h>

#include "answering_coordinator.h"
#include "data/access/DBAccess.h"
#include "data/access/MTSCall.h"
#include "expect_raise.h"
#include "tests/access/fake_da_connection.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using Log = std::vector<AnsiString>;

// Both endings run against one transaction, so commit and rollback alike must unenlist each
// connection it holds.
TEST(DistributedJoiningConnection, AConnectionJoiningARunningDistributedTransactionIsReleasedAtItsEnd) {
    accesstest::CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeDAConnection> first(rtl::Create<fake::TFakeDAConnection>(nullptr));
    rtl::TOwnedPtr<fake::TFakeDAConnection> late(rtl::Create<fake::TFakeDAConnection>(nullptr));
    for (fake::TFakeDAConnection* c : {first.get(), late.get()}) {
        c->SetLoginPrompt(false);
        c->Connect();
        // Each fake accepts enlisting; its EnlistLog records every enlist and unenlist the
        // transaction asks of it.
        c->Fake()->SupportsEnlist = true;
    }
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
    tr->SetTransactionType(ttMTS);
    tr->SetDefaultConnection(first.get());
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        // Logs are cleared each round so the assertions see only that round's calls.
        first->Fake()->EnlistLog.clear();
        late->Fake()->EnlistLog.clear();
        tr->StartTransaction();
        tr->AddConnection(late.get());
        EXPECT_TRUE(tr->Active());
        // The late connection is enlisted by AddConnection itself, before any commit or rollback.
        EXPECT_EQ(late->Fake()->EnlistLog, (Log{"enlist"}));
        if (commit)
            tr->Commit();
        else
            tr->Rollback();
        EXPECT_FALSE(tr->Active());
        EXPECT_EQ(first->Fake()->EnlistLog, (Log{"enlist", "unenlist"}));
        EXPECT_EQ(late->Fake()->EnlistLog, (Log{"enlist", "unenlist"}));
        // Removing it lets the next round add it again to a transaction already running.
        tr->RemoveConnection(late.get());
    }
}

// Only first is told to accept enlisting; plain is not, so adding it fails with the message below.
TEST(DistributedJoiningConnection, AConnectionThatCannotEnlistStaysOutAndTheTransactionEndsCleanly) {
    accesstest::CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeDAConnection> first(rtl::Create<fake::TFakeDAConnection>(nullptr));
    rtl::TOwnedPtr<fake::TFakeDAConnection> plain(rtl::Create<fake::TFakeDAConnection>(nullptr));
    for (fake::TFakeDAConnection* c : {first.get(), plain.get()}) {
        c->SetLoginPrompt(false);
        c->Connect();
    }
    first->Fake()->SupportsEnlist = true;
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
    tr->SetTransactionType(ttMTS);
    tr->SetDefaultConnection(first.get());
    tr->StartTransaction();
    // The failed add leaves the transaction running with first alone, both in the component's list
    // and in its underlying ITransaction.
    accesstest::ExpectMessage([&] { tr->AddConnection(plain.get()); }, "MS DTC transactions not supported");
    EXPECT_TRUE(tr->Active());
    EXPECT_EQ(tr->ConnectionsCount(), 1);
    EXPECT_EQ(tr->ITransaction()->ConnectionsCount(), 1);
    // Commit then ends normally, and plain, never enlisted, gets no unenlist either.
    EXPECT_NO_THROW(tr->Commit());
    EXPECT_FALSE(tr->Active());
    EXPECT_EQ(first->Fake()->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_TRUE(plain->Fake()->EnlistLog.empty());
}

}  // namespace
