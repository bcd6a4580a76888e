// A lookup combo box anchored to both sides of its card stretches with the card, and its list,
// as wide as the control by default, drops down at the new width.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "tests/support/editorform_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupAnchorsTest : public editorstest::EditorFormTest {
protected:
    LookupAnchorsTest()
        : List({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
               {{Variant(1), Variant(AnsiString("Alpha"))}, {Variant(2), Variant(AnsiString("Beta"))}}) {}
    memdstest::TFixture List;
};

TEST_F(LookupAnchorsTest, AComboAnchoredToBothSidesStretchesWithItsCardAndItsListFollows) {
    List.DS->Open();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(List.DS.get());
    auto* combo = rtl::Create<TDBLookupComboboxEh>(Form);
    SetUpForm(combo, 150, 21);
    combo->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
    combo->SetListSource(src);
    combo->SetKeyField("id");
    combo->SetListField("name");
    Form->SetWidth(Form->Width() + 80);
    Pump();
    EXPECT_EQ(combo->Left(), 10);
    EXPECT_EQ(combo->Width(), 230);
    Focus(combo);
    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(combo->DataList()->Width(), 230);
    combo->CloseUp(false);
}

}  // namespace
