// Settings of the connection component that reach its provider connection, its internal SQL
// component, its connect dialog and its transactions.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"

using namespace daccess;
using fake::TFakeConnection;

namespace {

using TSettingsConnection = fake::TFakeDAConnection;

// Every test gets its own fake connection with no owner, held by the fixture for the whole test.
struct ConnectionSettingsTest : ::testing::Test {
    rtl::TOwnedPtr<TSettingsConnection> Conn{rtl::Create<TSettingsConnection>(nullptr)};
};

}  // namespace

TEST_F(ConnectionSettingsTest, ChangingPoolingClosesAndDropsTheProviderConnection) {
    Conn->Connect();
    Conn->StartTransaction();
    // Kept so the next check can tell that the same provider connection survived, not a new one
    // made in its place.
    TCRConnection* first = Conn->IConnection();
    ASSERT_NE(first, nullptr);

    // The same value keeps everything as it is.
    Conn->SetPooling(false);
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->IConnection(), first);

    // Pooling is off at first, as the step above shows, so true is a real change. It is expected
    // to close the connection, drop the provider connection and leave the internal transaction
    // with no provider transaction, even though a transaction was open.
    Conn->SetPooling(true);
    EXPECT_TRUE(Conn->Pooling());
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->IConnection(), nullptr);
    EXPECT_EQ(Conn->InternalTransaction()->ITransaction(), nullptr);

    // The next connect makes a provider connection of its own and works in it.
    Conn->Connect();
    ASSERT_NE(Conn->IConnection(), nullptr);
    Conn->StartTransaction();
    // After reconnecting, the internal transaction must be bound to the new provider connection's
    // own transaction object, not to anything left from the dropped one.
    EXPECT_EQ(Conn->InternalTransaction()->ITransaction(), Conn->IConnection()->GetInternalTransaction());
    Conn->Commit();
    EXPECT_FALSE(Conn->InTransaction());
}

// Where to connect and as whom: a new value closes an open connection, so the next connect uses
// it; the value it already has leaves the connection open.
TEST_F(ConnectionSettingsTest, ServerUserAndPasswordCloseTheConnectionWhenTheyChange) {
    // Each case pairs a setter with its getter, so one loop runs the same checks for all three
    // login values.
    struct Case {
        const char* Name;
        std::function<void(const AnsiString&)> Set;
        std::function<AnsiString()> Get;
    };
    const Case cases[] = {
        {"Server", [&](const AnsiString& v) { Conn->SetServer(v); }, [&] { return Conn->Server(); }},
        {"Username", [&](const AnsiString& v) { Conn->SetUsername(v); }, [&] { return Conn->Username(); }},
        {"Password", [&](const AnsiString& v) { Conn->SetPassword(v); }, [&] { return Conn->Password(); }},
    };
    // Each case ends with the connection closed. The next case stores its first value before
    // connecting, so that case's repeated value counts as unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Storing "first" before connecting makes the same value after connecting a no-op, which
        // must leave the connection open.
        c.Set("first");
        Conn->Connect();
        c.Set("first");
        EXPECT_TRUE(Conn->Connected());
        // "second" differs from the stored "first", so the connection is expected to close and
        // keep the new value.
        c.Set("second");
        EXPECT_FALSE(Conn->Connected());
        EXPECT_EQ(c.Get(), "second");
        // A closed connection only stores the value.
        c.Set("third");
        EXPECT_FALSE(Conn->Connected());
        EXPECT_EQ(c.Get(), "third");
    }
}

// Debug is set while no statement has run yet. ExecSQL then makes the internal SQL component,
// which must take the stored value, and a later change must reach that existing component.
TEST_F(ConnectionSettingsTest, DebugReachesTheInternalSQLComponentBeforeAndAfterItIsMade) {
    Conn->SetDebug(true);
    Conn->ExecSQL("DELETE FROM t");
    auto* sql = dynamic_cast<TCustomDASQL*>(Conn->InternalSQL());
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(sql->Debug());
    Conn->SetDebug(false);
    EXPECT_FALSE(sql->Debug());
}

// Only an open connection outside disconnected mode is expected to report Connected as stored.
// Closed, or open in disconnected mode, it is not.
TEST_F(ConnectionSettingsTest, ConnectedIsStoredOnlyWhileOpenOutsideDisconnectedMode) {
    struct Case {
        bool connected, disconnectedMode, stored;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.connected << c.disconnectedMode);
        // Disconnecting first makes every case set the mode on a closed connection and start from
        // the same state.
        Conn->Disconnect();
        Conn->Options()->SetDisconnectedMode(c.disconnectedMode);
        if (c.connected) Conn->Connect();
        EXPECT_EQ(Conn->IsConnectedStored(), c.stored);
    }
}

TEST_F(ConnectionSettingsTest, StatementsUseTheActiveTransactionElseTheDefault) {
    rtl::TOwnedPtr<TDATransaction> other(rtl::Create<TDATransaction>(nullptr));
    other->SetDefaultConnection(Conn.get());
    TDATransaction* internal = Conn->InternalTransaction();
    // Two transactions: the internal one plus other, which joined the connection through
    // SetDefaultConnection.
    ASSERT_EQ(Conn->TransactionCount(), 2);
    Conn->Connect();

    EXPECT_EQ(Conn->UsedTransaction(), internal);
    EXPECT_FALSE(Conn->InTransaction());

    // While other is active, the connection's statements go through it, and InTransaction reports
    // true although the internal transaction never started.
    other->StartTransaction();
    EXPECT_EQ(Conn->UsedTransaction(), other.get());
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_TRUE(Conn->DetectInTransaction(true));
    // Once other has committed it is no longer active, so statements fall back to the internal
    // transaction.
    other->Commit();
    EXPECT_EQ(Conn->UsedTransaction(), internal);
}

// first is a raw pointer freed by hand at the end. second sits in an owned pointer, so reset() can
// free it while it is still attached.
TEST_F(ConnectionSettingsTest, TheConnectDialogIsLentToOneConnectionAndForgottenWhenFreed) {
    auto* first = rtl::Create<TCustomConnectDialog>(nullptr);
    rtl::TOwnedPtr<TCustomConnectDialog> second(rtl::Create<TCustomConnectDialog>(nullptr));
    Conn->SetConnectDialog(first);
    EXPECT_EQ(first->Connection(), Conn.get());

    // Attaching a new dialog detaches the previous one, whose Connection becomes null.
    Conn->SetConnectDialog(second.get());
    EXPECT_EQ(first->Connection(), nullptr);
    EXPECT_EQ(second->Connection(), Conn.get());

    // A dialog that went on to serve another connection is not taken from it.
    rtl::TOwnedPtr<TSettingsConnection> another(rtl::Create<TSettingsConnection>(nullptr));
    Conn->SetConnectDialog(first);
    // first now points at another, so clearing Conn's dialog must leave first's link alone.
    first->SetConnection(another.get());
    Conn->SetConnectDialog(nullptr);
    EXPECT_EQ(first->Connection(), another.get());

    Conn->SetConnectDialog(second.get());
    // Freeing the attached dialog must clear the connection's reference to it, or ConnectDialog
    // would return a freed object.
    second.reset();
    EXPECT_EQ(Conn->ConnectDialog(), nullptr);
    rtl::TObject::Free(first);
}

// Assigning a connection into a plain component is expected to raise EConvertError.
TEST_F(ConnectionSettingsTest, ItsSettingsGoOnlyToAnotherConnection) {
    rtl::TOwnedPtr<rtl::TComponent> notAConnection(rtl::Create<rtl::TComponent>(nullptr));
    EXPECT_THROW(notAConnection->Assign(Conn.get()), rtl::EConvertError);
}
