// A transaction whose start fails or fails over.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

// Its start fails over while FailStarts counts down.
class TFlakyStartTransaction : public fake::TFakeTransaction {
    // FailStarts is static and shared by every instance, which is why the fixture's TearDown and
    // the SQL test's guard reset it. Each BeginWork while it is positive decrements it and throws
    // a fail-over: with 2 the first call leaves 1, the second leaves 0, and the third proceeds.
    RTL_CLASS(TFlakyStartTransaction, fake::TFakeTransaction)
public:
    static inline int FailStarts = 0;
    void BeginWork() override {
        if (FailStarts > 0) {
            --FailStarts;
            throw EFailOver(clTransStart);
        }
        TFakeTransaction::BeginWork();
    }
};

class TFlakyConnection : public fake::TFakeConnection {
    RTL_CLASS(TFlakyConnection, fake::TFakeConnection)
public:
    // Every provider transaction this connection hands out is the flaky kind.
    const TCRTransactionClass& GetTransactionClass() const override { return TFlakyStartTransaction::StaticClass(); }
};

class TStartConnection : public TCustomDAConnection {
    RTL_CLASS(TStartConnection, TCustomDAConnection)
public:
    using TCustomDAConnection::TCustomDAConnection;
    const TCRCommandClass& GetICommandClass() const override { return fake::TFakeCommand::StaticClass(); }
    // The guard keeps an existing provider connection, so a second call, such as the one in the
    // fixture's SetUp, does not replace it.
    void CreateIConnection() override {
        if (!IConnection()) SetIConnection(rtl::Create<TFlakyConnection>());
    }
};

struct TransactionStartFailuresTest : ::testing::Test {
    void SetUp() override {
        Conn->SetLoginPrompt(false);
        // The provider connection exists from here on, but nothing is connected; a test that needs
        // an open connection calls Connect itself.
        Conn->CreateIConnection();
        Tr->SetDefaultConnection(Conn.get());
    }
    void TearDown() override { TFlakyStartTransaction::FailStarts = 0; }

    rtl::TOwnedPtr<TStartConnection> Conn{rtl::Create<TStartConnection>(nullptr)};
    rtl::TOwnedPtr<TDATransaction> Tr{rtl::Create<TDATransaction>(nullptr)};
};

}  // namespace

TEST_F(TransactionStartFailuresTest, AnAutomaticStartThatFailsCountsNoUser) {
    // The connection is neither open nor in disconnected mode, so the automatic start is refused
    // and no user is counted.
    accesstest::ExpectMessage([&] { Tr->AutoStart(); }, SConnectionInTransactionNotActive);
    EXPECT_FALSE(Tr->Active());
    EXPECT_EQ(Tr->TrUsers(), 0);

    // The next user starts it.
    Conn->Connect();
    Tr->AutoStart();
    EXPECT_TRUE(Tr->Active());
    EXPECT_EQ(Tr->TrUsers(), 1);
    // AutoCommit(true) ends the transaction and drops the user count back to 0.
    Tr->AutoCommit(true);
    EXPECT_FALSE(Tr->Active());
    EXPECT_EQ(Tr->TrUsers(), 0);
}

TEST_F(TransactionStartFailuresTest, AStartThatFailsOverIsTriedOnceMore) {
    Conn->Connect();
    int starts = 0;
    Tr->OnStart = [&](rtl::TObject*) { ++starts; };

    TFlakyStartTransaction::FailStarts = 1;
    // With one fail-over queued, the first BeginWork throws and the retry succeeds; OnStart fires
    // only for the start that worked.
    Tr->StartTransaction();
    EXPECT_TRUE(Tr->Active());
    EXPECT_EQ(starts, 1);
    Tr->Rollback();

    TFlakyStartTransaction::FailStarts = 2;
    // With two queued, the retry fails too and the fail-over reaches the caller. The unchanged
    // start count shows that OnStart did not fire for either try.
    EXPECT_THROW(Tr->StartTransaction(), EFailOver);
    EXPECT_FALSE(Tr->Active());
    EXPECT_EQ(Tr->TrUsers(), 0);
    EXPECT_EQ(starts, 1);
}

namespace {

class TSeveralTransactionsStartConnection : public TStartConnection {
    RTL_CLASS(TSeveralTransactionsStartConnection, TStartConnection)
public:
    using TStartConnection::TStartConnection;
    // With multiple transactions supported, NoTransaction can make UsedTransaction return null,
    // which stands for a statement that has no transaction to use.
    bool IsMultipleTransactionsSupported() const override { return true; }
    TDATransaction* UsedTransaction() override { return NoTransaction ? nullptr : TStartConnection::UsedTransaction(); }
    bool NoTransaction = false;
};

}  // namespace

// A statement that cannot have its transaction gives back the connect it counted: a connection
// in disconnected mode closes again rather than staying open for nobody.
TEST(TransactionStartFailuresSQL, AStatementWithoutItsTransactionLeavesNoConnectionOpen) {
    rtl::TOwnedPtr<TSeveralTransactionsStartConnection> conn(rtl::Create<TSeveralTransactionsStartConnection>(nullptr));
    conn->SetLoginPrompt(false);
    // In disconnected mode each run opens the connection, so a run that fails must close it again.
    conn->Options()->SetDisconnectedMode(true);
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(conn.get());
    sql->SetSQL("UPDATE t SET a = 1");
    // The destructor resets the shared countdown on any exit from the test body.
    struct ResetStarts {
        ~ResetStarts() { TFlakyStartTransaction::FailStarts = 0; }
    } reset;
    struct Case {
        const char* Name;
        bool NoTransaction;
        int FailStarts;
    };
    // 100 fail-overs are more than any retry can use up, so each start in that case fails.
    for (const Case& c : {Case{"no transaction", true, 0}, Case{"start fails over each time", false, 100}}) {
        SCOPED_TRACE(c.Name);
        conn->NoTransaction = c.NoTransaction;
        TFlakyStartTransaction::FailStarts = c.FailStarts;
        for (const auto& run :
             {std::function<void()>([&] { sql->Execute(); }), std::function<void()>([&] { sql->Prepare(); })}) {
            // Execute and Prepare are each run under both cases, and after each failure the
            // connection must be closed and the statement unprepared.
            if (c.NoTransaction)
                accesstest::ExpectMessage(run, STransactionNotAssigned);
            else
                EXPECT_THROW(run(), EFailOver);
            EXPECT_FALSE(conn->Connected());
            EXPECT_FALSE(sql->Prepared());
        }
    }
    conn->NoTransaction = false;
    TFlakyStartTransaction::FailStarts = 0;
    // Once a transaction is available, Execute succeeds and disconnected mode closes the
    // connection afterwards.
    sql->Execute();
    EXPECT_FALSE(conn->Connected());
}
