// Whether a dataset's own statement scans its text for parameters follows the dataset's
// ParamCheck, whenever the statement is made and whenever the switch changes.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetParamScanTest = LiteDataSetFixture;

}  // namespace

// The engine tells :A and :a apart. A scanning statement writes both as one parameter; without
// scanning the caller's two parameters reach the engine as written.
TEST_F(DataSetParamScanTest, UnscannedStatementKeepsTheCallersParameters) {
    DataSets.emplace_back(Conn->CreateDataSet());
    TCustomDADataSet* ds = DataSets.back().get();
    ds->SetParamCheck(false);
    ds->SetSQL("SELECT :A AS upper_a, :a AS lower_a");
    ASSERT_EQ(ds->Params()->Count(), 0);
    ds->Params()->CreateParam(db::ftInteger, "A", db::ptInput)->SetValue(Variant(1));
    ds->Params()->CreateParam(db::ftInteger, "a", db::ptInput)->SetValue(Variant(2));
    ds->Open();
    ASSERT_NE(ds->ICommand(), nullptr);
    EXPECT_FALSE(ds->ICommand()->ScanParams());
    EXPECT_EQ(ds->FieldByName("upper_a")->AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName("lower_a")->AsInteger(), 2);
}

TEST_F(DataSetParamScanTest, SwitchReachesAStatementThatAlreadyExists) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id = :id");
    ds->ParamByName("id")->SetValue(Variant(3));
    ds->Open();
    ASSERT_NE(ds->ICommand(), nullptr);
    EXPECT_TRUE(ds->ICommand()->ScanParams());
    ds->SetParamCheck(false);
    EXPECT_FALSE(ds->ICommand()->ScanParams());
    ds->SetParamCheck(true);
    EXPECT_TRUE(ds->ICommand()->ScanParams());
    // Scanning on again rebuilt the parameters from the text; the dataset opens as before.
    ASSERT_EQ(ds->Params()->Count(), 1);
    ds->ParamByName("id")->SetValue(Variant(4));
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{4}));
}
