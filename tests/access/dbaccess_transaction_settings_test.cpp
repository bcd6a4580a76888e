// A transaction component's settings on its provider transaction, leaving connections, savepoints
// and the provider's fatal errors.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

using TSettingsConnection = fake::TFakeDAConnection;

// Each test gets a fresh connection and transaction, both created without an owner and freed by
// their owning pointers. Events records the OnCommit and OnRollback handlers in the order they
// fire, so a test can check which way a transaction ended and that it ended only once.
struct TransactionSettingsTest : ::testing::Test {
    rtl::TOwnedPtr<TSettingsConnection> Conn{rtl::Create<TSettingsConnection>(nullptr)};
    rtl::TOwnedPtr<TDATransaction> Tr{rtl::Create<TDATransaction>(nullptr)};
    std::vector<AnsiString> Events;

    void SetUp() override {
        Conn->SetLoginPrompt(false);
        Tr->OnCommit = [this](rtl::TObject*) { Events.push_back("commit"); };
        Tr->OnRollback = [this](rtl::TObject*) { Events.push_back("rollback"); };
    }
    // The dynamic_cast yields null when the provider transaction is not a fake one, so callers
    // assert on it before reading the log. Prop reads through ITransaction() without a check and
    // may only be used while a provider transaction exists.
    fake::TFakeTransaction* Provider() { return dynamic_cast<fake::TFakeTransaction*>(Tr->ITransaction()); }
    Variant Prop(int Id) {
        Variant v;
        Tr->ITransaction()->GetProp(Id, v);
        return v;
    }
};

}  // namespace

// Isolation level and read-only are set before there is a connection or a start; they are checked
// on the provider transaction only once the start has created it.
TEST_F(TransactionSettingsTest, IsolationAndReadOnlyReachTheProviderTransaction) {
    Tr->SetIsolationLevel(ilRepeatableRead);
    Tr->SetReadOnly(true);
    Conn->Connect();
    Tr->SetDefaultConnection(Conn.get());
    Tr->StartTransaction();
    ASSERT_NE(Provider(), nullptr);
    EXPECT_EQ(Prop(pidIsolationLevel).AsInteger(), static_cast<int>(ilRepeatableRead));
    EXPECT_TRUE(Prop(pidTransactionReadOnly).AsBoolean());
    Tr->Commit();

    // Changed while inactive: the provider transaction it already has hears at once.
    Tr->SetIsolationLevel(ilSnapshot);
    Tr->SetReadOnly(false);
    // These reads come after Commit, so they show that the provider transaction is kept after the
    // transaction ends and still takes setting changes.
    EXPECT_EQ(Prop(pidIsolationLevel).AsInteger(), static_cast<int>(ilSnapshot));
    EXPECT_FALSE(Prop(pidTransactionReadOnly).AsBoolean());

    // Another kind of transaction needs another provider transaction.
    Tr->SetTransactionType(ttMTS);
    // Prop is not called after this point because it would go through this null provider
    // transaction.
    EXPECT_EQ(Tr->ITransaction(), nullptr);
}

// taCommit is chosen so that the forced end shows up as a "commit" event and not as the rollback a
// default close might give.
TEST_F(TransactionSettingsTest, ALeavingConnectionEndsTheTransactionWithItsCloseAction) {
    Conn->Connect();
    Tr->SetDefaultConnection(Conn.get());
    Tr->SetDefaultCloseAction(taCommit);
    // The count is taken after the transaction was tied to the connection, so the drop of one
    // shows that removal unlinks the transaction from the connection.
    const int before = Conn->TransactionCount();
    Tr->StartTransaction();
    Tr->RemoveConnection(Conn.get());
    EXPECT_FALSE(Tr->Active());
    EXPECT_EQ(Events, (std::vector<AnsiString>{"commit"}));
    EXPECT_EQ(Tr->DefaultConnection(), nullptr);
    EXPECT_EQ(Tr->ConnectionsCount(), 0);
    EXPECT_EQ(Conn->TransactionCount(), before - 1);
}

TEST_F(TransactionSettingsTest, ASavepointNeedsEveryConnectionOpen) {
    // Disconnected mode opens a connection for a transaction, never for a savepoint.
    Conn->Options()->SetDisconnectedMode(true);
    Tr->SetDefaultConnection(Conn.get());
    // No start has opened the connection yet, so the savepoint is refused and the connection stays
    // closed.
    ExpectMessage([&] { Tr->Savepoint("a"); }, SConnectionInTransactionNotActive);
    EXPECT_FALSE(Conn->Connected());

    Tr->StartTransaction();
    EXPECT_TRUE(Conn->Connected());
    Tr->Savepoint("a");
    Tr->Rollback();
    // The provider heard begin, savepoint and rollback in that order; after the rollback,
    // disconnected mode closes the connection again.
    EXPECT_EQ(Provider()->Log, (std::vector<AnsiString>{"begin", "savepoint a", "rollback"}));
    EXPECT_FALSE(Conn->Connected());
}

TEST_F(TransactionSettingsTest, AFatalProviderErrorEndsTheTransactionQuietly) {
    Conn->Connect();
    Tr->SetDefaultConnection(Conn.get());
    // The same start runs twice, first with a non-fatal error and then with a fatal one; only the
    // last constructor argument of the fake error differs.
    for (bool fatal : {false, true}) {
        SCOPED_TRACE(fatal ? "fatal" : "not fatal");
        Events.clear();
        Tr->StartTransaction();
        fake::EFakeError error(7, "lost", fatal);
        bool fail = true, reexecute = false, reconnect = false;
        TConnLostCause cause = clUnknown;
        // The error is fed straight into the provider transaction's handler, as the provider would
        // report it.
        Tr->ITransaction()->OnError(&error, &fail, cause, 0, reexecute, reconnect);
        EXPECT_EQ(Tr->Active(), !fatal);
        EXPECT_EQ(Events, fatal ? std::vector<AnsiString>{"rollback"} : std::vector<AnsiString>{});
        // The non-fatal pass leaves the transaction active, so it is committed here so that the
        // next pass can start afresh.
        if (Tr->Active()) Tr->Commit();
    }
    // An end the server refuses during that close is not the caller's error either.
    Tr->StartTransaction();
    // The provider's end is made to fail, so the close that the fatal error triggers runs into a
    // refused end.
    Provider()->FailEnd = true;
    fake::EFakeError error(7, "lost", true);
    bool fail = true, reexecute = false, reconnect = false;
    TConnLostCause cause = clUnknown;
    EXPECT_NO_THROW(Tr->ITransaction()->OnError(&error, &fail, cause, 0, reexecute, reconnect));
    EXPECT_FALSE(Tr->Active());
}
