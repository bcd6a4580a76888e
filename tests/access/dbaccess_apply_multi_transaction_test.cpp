// The connection applying cached changes on a server with several transactions at once: a
// transaction the caller had open stays open (its work is committed or taken back retaining),
// one the apply started is ended in full.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/multi_transaction_connection.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

using Log = std::vector<AnsiString>;

// Uses a fake connection that runs several transactions at once. SetUp starts `Open` to stand for
// a transaction the caller already had, and leaves `Started` idle so the apply itself must start
// it. Each fake transaction logs its steps for Steps to read.
struct ApplyMultiTransactionTest : ::testing::Test {
    void SetUp() override {
        Conn->SetLoginPrompt(false);
        // Every dataset reads these two fake rows, with ids 1 and 2, whatever its SQL says.
        Conn->Fake()->Result.Columns = {{.Name = "id"}, {.Name = "name", .DataType = store::mdtString, .Length = 20}};
        Conn->Fake()->Result.Rows = {{Variant(1), Variant("a")}, {Variant(2), Variant("b")}};
        // Both transactions reach the same connection by default.
        for (TDATransaction* tr : {Open.get(), Started.get()}) tr->SetDefaultConnection(Conn.get());
        Conn->Connect();
        // `Open` is active before any test runs.
        Open->StartTransaction();
    }

    // Read in the open transaction; its change is applied in Update.
    TCustomDADataSet* Changed(TDATransaction* Update, int Id) {
        // Changed reads through `Open` and applies through `Update`. It leaves one posted cached
        // change on the row with the given id. The datasets go into Owned so they live until the
        // fixture ends.
        TCustomDADataSet* ds = Conn->CreateDataSet();
        Owned.emplace_back(ds);
        ds->SetTransaction(Open.get());
        ds->SetUpdateTransaction(Update);
        ds->SetSQL("SELECT id, name FROM t");
        ds->SetKeyFields("id");
        ds->SetCachedUpdates(true);
        // Each record the handler reaches either counts as applied or, when Refuse is set, raises
        // a fake server error.
        ds->OnUpdateRecord = [this](db::TDataSet*, db::TUpdateKind, db::TUpdateAction& Action) {
            if (Refuse) throw fake::EFakeError(1, "refused", false);
            ++Applied;
            Action = db::uaApplied;
        };
        ds->Open();
        EXPECT_TRUE(ds->Locate(u"id", Variant(Id), {}));
        ds->Edit();
        ds->FieldByName("name")->SetAsString("changed");
        ds->Post();
        return ds;
    }

    // The cast assumes the transaction's interface is the fake one, whose Log lists its begins and
    // ends in order.
    static const Log& Steps(TDATransaction* Tr) {
        return static_cast<fake::TFakeTransaction*>(Tr->ITransaction())->Log;
    }

    rtl::TOwnedPtr<accesstest::TMultiTrConnection> Conn{rtl::Create<accesstest::TMultiTrConnection>(nullptr)};
    rtl::TOwnedPtr<TDATransaction> Open{rtl::Create<TDATransaction>(nullptr)};
    rtl::TOwnedPtr<TDATransaction> Started{rtl::Create<TDATransaction>(nullptr)};
    // Keeps the datasets made by Changed alive for the length of the test.
    std::vector<rtl::TOwnedPtr<TCustomDADataSet>> Owned;
    int Applied = 0;
    bool Refuse = false;
};

}  // namespace

// `Open` must end with "commit retaining" and stay active. `Started` must get a full commit and
// stop. Both datasets stay open with nothing pending.
TEST_F(ApplyMultiTransactionTest, ATransactionTheCallerHadOpenIsCommittedRetainingAndOneStartedHereInFull) {
    TCustomDADataSet* first = Changed(Open.get(), 1);
    TCustomDADataSet* second = Changed(Started.get(), 2);

    Conn->ApplyUpdatesFor({first, second});

    EXPECT_EQ(Steps(Open.get()), (Log{"begin", "commit retaining"}));
    EXPECT_EQ(Steps(Started.get()), (Log{"begin", "commit"}));
    EXPECT_TRUE(Open->Active());
    EXPECT_FALSE(Started->Active());
    EXPECT_EQ(Applied, 2);
    for (TCustomDADataSet* ds : {first, second}) {
        EXPECT_TRUE(ds->Active());
        EXPECT_FALSE(ds->UpdatesPending());
    }
}

TEST_F(ApplyMultiTransactionTest, AFailedApplyTakesBackOnlyTheWorkOfATransactionTheCallerHadOpen) {
    TCustomDADataSet* first = Changed(Open.get(), 1);
    TCustomDADataSet* second = Changed(Started.get(), 2);
    // From here the handler raises on its first call, so no record is applied.
    Refuse = true;

    // The datasets are passed with `second` first. Both transactions still end by rollback:
    // retaining for `Open`, in full for `Started`. Both datasets keep their pending changes.
    EXPECT_THROW(Conn->ApplyUpdatesFor({second, first}), EDAError);

    EXPECT_EQ(Steps(Open.get()), (Log{"begin", "rollback retaining"}));
    EXPECT_EQ(Steps(Started.get()), (Log{"begin", "rollback"}));
    EXPECT_TRUE(Open->Active());
    EXPECT_FALSE(Started->Active());
    for (TCustomDADataSet* ds : {first, second}) EXPECT_TRUE(ds->UpdatesPending());
}
