// The RequiredFields option on an open query: its field definitions follow at once, and the fields
// already bound to them keep working.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using RequiredFieldsTest = LiteDataSetFixture;

TEST_F(RequiredFieldsTest, AnOpenDatasetRebuildsItsDefinitionsAtOnce) {
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources ORDER BY id");
    ds->Open();
    ds->Next();
    db::TField* name = ds->FieldByName(u"name");
    // The engine reports no column as required; the store's descriptor says it is.
    ds->GetFieldDesc(1)->Required = true;

    struct Step {
        bool Option;
        bool IdRequired;
    };
    for (const Step& s : {Step{false, false}, Step{true, true}, Step{false, false}}) {
        SCOPED_TRACE(s.Option);
        ds->Options()->SetRequiredFields(s.Option);
        EXPECT_TRUE(ds->FieldDefs().Updated());
        ASSERT_EQ(ds->FieldDefs().Count(), 3);
        EXPECT_EQ(ds->FieldDefs()[0]->Required(), s.IdRequired);
        EXPECT_FALSE(ds->FieldDefs()[1]->Required());
        EXPECT_EQ(ds->FieldDefList().size(), 3u);
        EXPECT_EQ(ds->FieldDefList()[0], ds->FieldDefs()[0]);
    }
    // The bound fields and the cursor are untouched.
    EXPECT_EQ(ds->FieldByName(u"name"), name);
    EXPECT_EQ(ds->FieldByName(u"id")->AsInteger(), 2);
    ds->Next();
    EXPECT_EQ(ds->FieldByName(u"id")->AsInteger(), 3);
    EXPECT_FALSE(name->AsString().empty());
}

TEST_F(RequiredFieldsTest, AClosedDatasetTakesTheOptionAtItsNextOpen) {
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources");
    ds->Open();
    ds->Close();
    ds->Options()->SetRequiredFields(false);
    EXPECT_FALSE(ds->FieldDefs().Updated());
    EXPECT_FALSE(ds->Active());
    ds->Open();
    EXPECT_TRUE(ds->FieldDefs().Updated());
    EXPECT_EQ(ds->FieldDefs().Count(), 2);
}

}  // namespace
