// What the end of a transaction does to the statements that run in it, on a connection whose
// cursors belong to a transaction.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/fake_da_connection.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/access/multi_transaction_connection.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using accesstest::TMultiTrConnection;

struct TransactionClientsTest : ::testing::Test {
    void SetUp() override {
        Conn->SetLoginPrompt(false);
        Conn->Fake()->Result.Columns = {{.Name = "id"}};
        Conn->Fake()->Result.Rows = {{Variant(1)}, {Variant(2)}};
        Other->SetDefaultConnection(Conn.get());
    }

    TCustomDADataSet* DataSet(TDATransaction* Transaction) {
        TCustomDADataSet* ds = Conn->CreateDataSet();
        Owned.emplace_back(ds);
        ds->SetTransaction(Transaction);
        ds->SetSQL("SELECT id FROM t");
        return ds;
    }

    rtl::TOwnedPtr<TMultiTrConnection> Conn{rtl::Create<TMultiTrConnection>(nullptr)};
    rtl::TOwnedPtr<TDATransaction> Other{rtl::Create<TDATransaction>(nullptr)};
    std::vector<rtl::TOwnedPtr<TCustomDADataSet>> Owned;
};

// A statement that names no transaction runs in the connection's default one, so it is bound to
// it as much as one that names it.
TEST_F(TransactionClientsTest, TheEndOfATransactionClosesEveryDatasetRunningInIt) {
    Conn->Connect();
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        TCustomDADataSet* unnamed = DataSet(nullptr);
        TCustomDADataSet* named = DataSet(Conn->DefaultTransaction());
        TCustomDADataSet* other = DataSet(Other.get());
        Conn->StartTransaction();
        Other->StartTransaction();
        for (TCustomDADataSet* ds : {unnamed, named, other}) ds->Open();
        if (commit)
            Conn->Commit();
        else
            Conn->Rollback();
        EXPECT_FALSE(unnamed->Active());
        EXPECT_FALSE(named->Active());
        EXPECT_TRUE(other->Active());
        EXPECT_TRUE(Other->Active());
        Other->Commit();
        EXPECT_FALSE(other->Active());
    }
}

// In disconnected mode every row is read at the open; ending the transaction then lets go of the
// cursor and keeps the rows.
TEST_F(TransactionClientsTest, InDisconnectedModeDatasetsKeepTheirRowsWhenTheTransactionEnds) {
    Conn->Options()->SetDisconnectedMode(true);
    for (TDATransaction* tr : {static_cast<TDATransaction*>(nullptr), Conn->DefaultTransaction(), Other.get()}) {
        SCOPED_TRACE(tr ? tr == Other.get() ? "another transaction" : "the default, named" : "none named");
        TCustomDADataSet* ds = DataSet(tr);
        ds->Open();
        EXPECT_TRUE(ds->Active());
        EXPECT_FALSE(Conn->Connected());
        EXPECT_FALSE(Conn->DefaultTransaction()->Active());
        EXPECT_FALSE(Other->Active());
        EXPECT_EQ(ds->RecordCount(), 2);

        rtl::TOwnedPtr<TDAMetaData> meta(Conn->CreateMetaData());
        meta->SetMetaDataKind("Tables");
        meta->SetTransaction(tr);
        // Its open ends the transaction it ran in, which may be the dataset's.
        meta->Open();
        EXPECT_TRUE(meta->Active());
        EXPECT_FALSE(Conn->Connected());
        EXPECT_TRUE(ds->Active());

        // A statement of the connection commits the default transaction on its own.
        Conn->ExecSQL("UPDATE t SET id = 3");
        EXPECT_FALSE(Conn->DefaultTransaction()->Active());
        EXPECT_TRUE(ds->Active());
        EXPECT_EQ(ds->RecordCount(), 2);
        EXPECT_TRUE(meta->Active());
    }
}

// SQLite standing in for a server whose cursors belong to a transaction.
class TMultiTrLiteConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(TMultiTrLiteConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    bool IsMultipleTransactionsSupported() const override { return true; }
};

using TransactionClientsLiteTest = litedataset::LiteDataSetFixture;

// A statement that commits its own transaction after it ran is itself bound to that transaction:
// it is disconnected by its own commit and runs again as often as asked.
TEST_F(TransactionClientsLiteTest, AStatementSurvivesTheCommitItCausesItself) {
    rtl::TOwnedPtr<TMultiTrLiteConnection> conn(rtl::Create<TMultiTrLiteConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Database = Conn->Database;
    conn->Props = Conn->Props;
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "default");
        rtl::TOwnedPtr<TCustomDADataSet> ds(conn->CreateDataSet());
        if (named) ds->SetTransaction(conn->DefaultTransaction());
        ds->SetSQL("UPDATE sources SET kind = kind + 1 WHERE id = 1");
        for (int i = 0; i < 3; ++i) {
            ds->Execute();
            EXPECT_FALSE(conn->DefaultTransaction()->Active());
        }
        conn->ExecSQL("UPDATE sources SET kind = kind + 1 WHERE id = 2");
        EXPECT_FALSE(conn->DefaultTransaction()->Active());
    }
    rtl::TOwnedPtr<TCustomDADataSet> check(Conn->CreateDataSet());
    check->SetSQL("SELECT kind FROM sources WHERE id IN (1, 2) ORDER BY id");
    check->Open();
    EXPECT_EQ(Ids(check.get(), "kind"), (std::vector<int>{1 + 6, 0 + 2}));
}

}  // namespace
