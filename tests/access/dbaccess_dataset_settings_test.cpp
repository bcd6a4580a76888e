// Settings of the query dataset that act on an open dataset or on what it uses: FetchAll, the
// fetch events, FilterSQL beside a local filter, the transactions it runs in, and option copies.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetSettingsTest = LiteDataSetFixture;

// A connection that reports it can run several transactions at once; the transaction test gives it
// the fixture connection's database and properties, so this answer is the only thing that differs
// between the two cases.
class TSeveralTransactionsConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(TSeveralTransactionsConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    bool IsMultipleTransactionsSupported() const override { return true; }
};

}  // namespace

TEST_F(DataSetSettingsTest, FetchAllOnAnOpenDatasetFetchesTheRestAndLetsTheConnectionGo) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources", false);
    ds->SetFetchRows(1);
    ds->Open();
    ASSERT_FALSE(ds->FetchFinished());
    // With one row per fetch the open leaves four of the five rows unread; switching FetchAll on
    // while open is expected to read them at once, finish the fetch and leave no operation holding
    // the connection.
    ds->SetFetchAll(true);
    EXPECT_TRUE(ds->FetchFinished());
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetSettingsTest, AfterFetchFollowsEachBlockOrOnlyTheLast) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        TCustomDADataSet* ds = Query("SELECT * FROM sources", all);
        ds->SetFetchRows(2);
        int before = 0, after = 0;
        ds->BeforeFetch = [&](db::TDataSet*, bool&) { ++before; };
        ds->AfterFetch = [&](db::TDataSet*) { ++after; };
        ds->Open();
        ds->Last();
        // Five rows in blocks of two take at least three fetches (2 + 2 + 1), and AfterFetch is
        // expected once per BeforeFetch; under FetchAll it is expected just once, after the last
        // block.
        EXPECT_EQ(after, all ? 1 : before);
        EXPECT_GE(before, all ? 1 : 3);
    }
}

TEST_F(DataSetSettingsTest, FilterSQLReopensUnderTheLocalFilterOnItsFirstRecord) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    ds->SetFilter("kind = 1");
    ds->SetFiltered(true);
    ds->Last();
    ds->SetFilterSQL("id > 1");
    // The local filter kind = 1 keeps ids 1, 3 and 5, and the server condition id > 1 leaves 3 and
    // 5: two records, and the reopened cursor stands on the first of them, not on the last record
    // it held before.
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
}

// A dataset being read opens when loading ends, whatever condition with parameters it is given
// meanwhile: the new condition must not cancel the open it was read with.
TEST_F(DataSetSettingsTest, FilterSQLGivenWhileLoadingKeepsTheOpenForTheEndOfLoading) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetComponentStateFlag(rtl::csLoading, true);
    ds->SetActive(true);
    // The blanks around the text are trimmed when it is stored, and :low exists at once, so it can
    // take a value before Loaded runs.
    ds->SetFilterSQL("  id > :low ");
    ds->ParamByName("low")->SetValue(Variant(3));
    ds->SetComponentStateFlag(rtl::csLoading, false);
    // The loading flag is cleared first; the Active set while loading is what opens the dataset
    // here, now with the new condition.
    ds->Loaded();
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(ds->FilterSQL(), "id > :low");
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5}));
}

TEST_F(DataSetSettingsTest, SQLGivenWhileLoadingKeepsTheOpenForTheEndOfLoading) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetComponentStateFlag(rtl::csLoading, true);
    ds->SetActive(true);
    ds->SetSQL("SELECT * FROM sources WHERE id < 3 ORDER BY id");
    ds->SetComponentStateFlag(rtl::csLoading, false);
    ds->Loaded();
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2}));
}

TEST_F(DataSetSettingsTest, OwnTransactionsServeOnlyAConnectionWithSeveral) {
    // The owned pointer frees this connection when the scope ends, after the datasets the loop
    // makes on it.
    rtl::TOwnedPtr<TSeveralTransactionsConnection> several(rtl::Create<TSeveralTransactionsConnection>(nullptr));
    several->SetLoginPrompt(false);
    several->Database = Conn->Database;
    several->Props = Conn->Props;
    struct Case {
        TCustomDAConnection* Connection;
        bool Own;
    };
    // Each case pairs a connection with whether the dataset's own transactions should be used; on
    // the fixture connection they give way to the transaction the connection itself uses.
    for (const Case& c : {Case{several.get(), true}, Case{Conn.get(), false}}) {
        SCOPED_TRACE(c.Own);
        rtl::TOwnedPtr<TCustomDADataSet> ds(c.Connection->CreateDataSet());
        ds->SetSQL("SELECT * FROM sources");
        TDATransaction* reading = rtl::Create<TDATransaction>(nullptr);
        reading->SetDefaultConnection(c.Connection);
        TDATransaction* writing = rtl::Create<TDATransaction>(nullptr);
        writing->SetDefaultConnection(c.Connection);
        ds->SetTransaction(reading);
        ds->SetUpdateTransaction(writing);
        TDATransaction* shared = c.Connection->UsedTransaction();
        EXPECT_EQ(ds->UsedTransaction(), c.Own ? reading : shared);
        EXPECT_EQ(ds->UsedUpdateTransaction(), c.Own ? writing : shared);
        ds->Open();
        EXPECT_EQ(ds->RecordCount(), 5);
        ds->Close();
        // A freed transaction is forgotten.
        writing->Free();
        EXPECT_EQ(ds->UpdateTransaction(), nullptr);
        EXPECT_EQ(ds->UsedUpdateTransaction(), c.Own ? reading : shared);
        reading->Free();
        EXPECT_EQ(ds->Transaction(), nullptr);
        // With both of its transactions freed, the dataset uses whatever the connection uses.
        EXPECT_EQ(ds->UsedTransaction(), c.Connection->UsedTransaction());
    }
}

TEST_F(DataSetSettingsTest, AssignedOptionsCopyThoseNoSetterActsOn) {
    TCustomDADataSet* a = Query("SELECT * FROM sources");
    TCustomDADataSet* b = Query("SELECT * FROM sources");
    a->Options()->SetQueryRecCount(true);
    a->Options()->SetDetailDelay(250);
    a->Options()->SetUpdateBatchSize(7);
    a->Options()->SetRemoveOnRefresh(false);
    // Assign copies stored option values; DetailDelay, set through Options, reads back the same
    // through the dataset itself.
    b->Options()->Assign(a->Options());
    EXPECT_TRUE(b->Options()->QueryRecCount());
    EXPECT_EQ(b->DetailDelay(), 250);
    EXPECT_EQ(b->Options()->UpdateBatchSize(), 7);
    EXPECT_FALSE(b->Options()->RemoveOnRefresh());
}
