// The dataset's parameters, macros, parameter scanning and type mapping written through the
// dataset itself.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetForwardsTest = LiteDataSetFixture;

}  // namespace

// Values go by name: a parameter the source lacks keeps its own, an extra one is ignored.
TEST_F(DataSetForwardsTest, WrittenParamsGiveTheirValuesByName) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id BETWEEN :low AND :high ORDER BY id");
    ds->ParamByName("low")->SetValue(Variant(1));
    ds->ParamByName("high")->SetValue(Variant(2));
    TDAParams values;
    values.CreateParam(db::ftInteger, "high", db::ptInput)->SetValue(Variant(4));
    values.CreateParam(db::ftInteger, "other", db::ptInput)->SetValue(Variant(9));
    ds->SetParams(&values);
    EXPECT_EQ(ds->Params()->Count(), 2);
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DataSetForwardsTest, WrittenMacrosReplaceTheValuesAndCloseTheDataset) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id IN (&ids) ORDER BY id");
    ds->MacroByName("ids")->SetValue("1");
    ds->Open();
    TCustomDADataSet* other = Query("SELECT * FROM sources WHERE id IN (&ids)");
    other->MacroByName("ids")->SetValue("2,5");
    ds->SetMacros(other->Macros());
    EXPECT_FALSE(ds->Active());
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{2, 5}));
}

// Without scanning, a changed text keeps the parameters the dataset has; scanning on again
// takes them from the text.
TEST_F(DataSetForwardsTest, ParamCheckDecidesWhetherTheTextMakesTheParams) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id = :id");
    ASSERT_EQ(ds->Params()->Count(), 1);
    ds->SetParamCheck(false);
    EXPECT_FALSE(ds->ParamCheck());
    EXPECT_FALSE(ds->InternalSQL()->ParamCheck());
    ds->SetSQL("SELECT * FROM sources WHERE kind = :kind AND id > :low");
    ASSERT_EQ(ds->Params()->Count(), 1);
    EXPECT_EQ(ds->Params()->Items(0)->Name(), "id");
    ds->SetParamCheck(true);
    ASSERT_EQ(ds->Params()->Count(), 2);
    EXPECT_EQ(ds->Params()->Items(0)->Name(), "kind");
}

TEST_F(DataSetForwardsTest, WrittenDataTypeMapCopiesTheRules) {
    TCustomDADataSet* source = Query("SELECT id, kind FROM sources ORDER BY id");
    TDAMapRule* rule = source->DataTypeMap()->AddRule();
    rule->SetFieldName("kind");
    rule->SetFieldType(db::ftString);
    rule->SetFieldLength(10);
    TCustomDADataSet* ds = Query("SELECT id, kind FROM sources ORDER BY id");
    ds->SetDataTypeMap(source->DataTypeMap());
    ASSERT_EQ(ds->DataTypeMap()->Count(), 1);
    // A copy: the source's rule may change without touching the dataset's.
    rule->SetFieldLength(3);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("kind")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("kind")->Size(), 10);
    EXPECT_EQ(ds->FieldByName("kind")->AsString(), "1");
}
