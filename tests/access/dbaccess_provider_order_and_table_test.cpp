// What a provider reads from a dataset's statement: the order of quoted and qualified names and
// of field numbers, the table remembered from the last open, and when it may start a transaction.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using ProviderOrderTest = LiteDataSetFixture;

TEST_F(ProviderOrderTest, QuotedQualifiedAndNumberedOrderTerms) {
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources s ORDER BY \"name\" DESC, s.kind, 1 DESC");
    ds->Open();
    TProviderIndexDef index;
    ASSERT_TRUE(ds->ProviderDefaultOrder(index));
    EXPECT_EQ(index.Fields, "name;kind;id");
    EXPECT_EQ(index.DescFields, "name;id");
}

// A dialect that reads the order clause its own way.
class TReversedOrderDataSet : public TCustomDADataSet {
    RTL_CLASS(TReversedOrderDataSet, TCustomDADataSet)
public:
    using TCustomDADataSet::TCustomDADataSet;
    AnsiString GetOrderBy(const AnsiString&) override { return "kind DESC, id"; }
};

TEST_F(ProviderOrderTest, TheOrderIsTheOneTheDatasetsDialectReads) {
    rtl::TOwnedPtr<TReversedOrderDataSet> ds(rtl::Create<TReversedOrderDataSet>(nullptr));
    ds->SetConnection(Conn.get());
    ds->SetSQL("SELECT id, name, kind FROM sources");
    ds->Open();
    TProviderIndexDef index;
    ASSERT_TRUE(ds->ProviderDefaultOrder(index));
    EXPECT_EQ(index.Fields, "kind;id");
    EXPECT_EQ(index.DescFields, "kind");
}

// A dialect that knows its order clause only once it has checked its text.
class TSettlingDataSet : public TCustomDADataSet {
    RTL_CLASS(TSettlingDataSet, TCustomDADataSet)
public:
    using TCustomDADataSet::TCustomDADataSet;
    void CheckSQL() override { FChecked = true; }
    AnsiString GetOrderBy(const AnsiString&) override { return FChecked ? "kind DESC" : ""; }

private:
    bool FChecked = false;
};

TEST_F(ProviderOrderTest, TheDialectChecksItsTextBeforeTheOrderIsRead) {
    rtl::TOwnedPtr<TSettlingDataSet> ds(rtl::Create<TSettlingDataSet>(nullptr));
    ds->SetConnection(Conn.get());
    ds->SetSQL("SELECT id, name, kind FROM sources");
    ds->Open();
    TProviderIndexDef index;
    ASSERT_TRUE(ds->ProviderDefaultOrder(index));
    EXPECT_EQ(index.Fields, "kind");
    EXPECT_EQ(index.DescFields, "kind");
}

TEST_F(ProviderOrderTest, AClosedDatasetAnswersTheTableOfItsLastOpen) {
    TCustomDADataSet* ds = Query("SELECT o.title FROM organisations o JOIN sources s ON s.id = o.source_id");
    ds->Open();
    ds->Close();
    ds->SetUpdatingTable("sources");
    EXPECT_EQ(ds->ProviderTableName(), "organisations");
    // A new text is another statement: its own table then.
    ds->SetSQL("SELECT * FROM sources");
    ds->SetUpdatingTable("");
    EXPECT_EQ(ds->ProviderTableName(), "sources");
}

TEST_F(ProviderOrderTest, ATransactionIsStartedOnlyWhenBothCommitOnTheirOwn) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->SetAutoCommit(false);
    ds->PSStartTransaction();
    EXPECT_FALSE(ds->ProviderInTransaction());
    ds->SetAutoCommit(true);
    Conn->SetAutoCommit(false);
    ds->PSStartTransaction();
    EXPECT_FALSE(ds->ProviderInTransaction());
    Conn->SetAutoCommit(true);
    ds->PSStartTransaction();
    EXPECT_TRUE(ds->ProviderInTransaction());
    ds->ProviderEndTransaction(true);
    EXPECT_FALSE(ds->ProviderInTransaction());
}

}  // namespace
