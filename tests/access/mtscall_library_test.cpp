// Binding the distributed transaction coordinator from its library: a library that does not load,
// one without the entry point, and one whose entry point is found by name.
#include <gtest/gtest.h>

#include "data/access/MTSCall.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

struct CoordinatorLibraryTest : ::testing::Test {
    void SetUp() override { SetCoordinatorEntry(nullptr); }
    void TearDown() override { SetCoordinatorLibraryFile(SCoordinatorLibrary); }

    // A distributed transaction over one connection that could enlist.
    void Begin(const char* Message) {
        rtl::TOwnedPtr<fake::TFakeConnection> conn(fake::CreateConnectedConnection());
        conn->SupportsEnlist = true;
        rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
        t->AttachConnection(conn.get());
        ExpectMessage([&] { t->BeginWork(); }, Message);
        EXPECT_FALSE(t->GetInTransaction());
        EXPECT_FALSE(t->HasDistributedTransaction());
        EXPECT_TRUE(conn->EnlistLog.empty());
    }
};

TEST_F(CoordinatorLibraryTest, ALibraryThatDoesNotLoadIsNotFoundAndStaysUnbound) {
    SetCoordinatorLibraryFile("no-such-coordinator.so");
    Begin("Can not find xolehlp.dll");
    EXPECT_FALSE(CoordinatorLoaded());
}

TEST_F(CoordinatorLibraryTest, ALibraryWithoutTheEntryPointBindsTheStub) {
    // The network test library loads but exports no coordinator entry point.
    SetCoordinatorLibraryFile(VELMORAT_NET_LIBRARY);
    Begin("Function is not linked");
    EXPECT_TRUE(CoordinatorLoaded());
    // Bound once: the next transaction meets the same stub without loading again.
    Begin("Function is not linked");
    UnloadCoordinator();
    EXPECT_FALSE(CoordinatorLoaded());
}

TEST_F(CoordinatorLibraryTest, TheEntryPointIsFoundByName) {
    SetCoordinatorLibraryFile(VELMORAT_COORDINATOR_LIBRARY);
    Begin("OLE error 8004D027");
    EXPECT_TRUE(CoordinatorLoaded());
    // An entry installed in the process takes the library's place at the next binding.
    SetCoordinatorEntry(nullptr);
    EXPECT_FALSE(CoordinatorLoaded());
}

}  // namespace
