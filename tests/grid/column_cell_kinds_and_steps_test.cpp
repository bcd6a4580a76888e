// Which kind of cell a column's settings make when several apply, the codes a check-box key list
// entry accepts, and the direction of a step that is not a single one.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class ColumnCellKindTest : public DBGridTest {};

TEST_F(ColumnCellKindTest, TheFirstMatchingSettingDecidesTheKind) {
    Bind({u"flag", u"city"});
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    const struct Case {
        int Col;
        bool Check, Keys, Picks, Images, ImageAndText;
        TColumnCellKindEh Kind;
    } cases[] = {
        {0, false, false, false, false, false, cckText},      {0, false, true, false, false, false, cckText},
        {0, false, false, true, false, false, cckPickList},   {0, false, false, true, true, false, cckPickList},
        {0, false, true, true, false, false, cckKeyPickList}, {0, false, true, true, true, false, cckImage},
        {0, false, true, true, true, true, cckKeyPickList},   {0, false, false, false, true, true, cckText},
        {0, true, true, true, true, false, cckCheckBox},      {1, false, false, true, true, false, cckLookup},
        {1, true, false, false, false, false, cckCheckBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        TColumnEh* col = Col(c.Col);
        col->SetCheckboxes(c.Check);
        col->KeyList()->SetText(c.Keys ? "0\n1" : "");
        col->PickList()->SetText(c.Picks ? "No\nYes" : "");
        col->SetImageList(c.Images ? images : nullptr);
        col->SetShowImageAndText(c.ImageAndText);
        EXPECT_EQ(col->CellKind(), c.Kind);
    }
}

// Every code of an entry counts, an empty one (wherever it stands) as the empty text.
TEST_F(ColumnCellKindTest, AnEmptyCodeAnywhereInAnEntryMatchesTheEmptyText) {
    Bind({u"flag"});
    TColumnEh* c = Col(0);
    c->SetCheckboxes(true);
    const struct {
        const char* Keys;
        const char* Text;
        ui::TCheckBoxState State;
    } cases[] = {
        {";1\n0", "", ui::cbChecked},         {" 1 ; ; Y\n0", "", ui::cbChecked}, {" 1 ; ; Y\n0", "y", ui::cbChecked},
        {"1;Y\n0", "", ui::cbGrayed},         {"1\n\n", "", ui::cbUnchecked},     {"1\n0;", "", ui::cbUnchecked},
        {"1;Y\n0 ; N", "n", ui::cbUnchecked},
    };
    People.DS->Edit();
    for (const auto& k : cases) {
        c->KeyList()->SetText(k.Keys);
        F("flag")->SetAsString(k.Text);
        EXPECT_EQ(c->CheckboxState(), k.State) << k.Keys << "|" << k.Text;
    }
    People.DS->Cancel();
}

// The up-down buttons step by the column's Increment: its sign, not whether it is 1, says which way
// a code list goes, while a number moves by the whole step.
TEST_F(ColumnCellKindTest, AStepOfMoreThanOneGoesTheWayOfItsSign) {
    Bind({u"flag", u"id"});
    TColumnEh* coded = Col(0);
    coded->KeyList()->SetText("0\n1\n2");
    coded->PickList()->SetText("No\nYes\nMaybe");
    ASSERT_EQ(coded->CellKind(), cckKeyPickList);
    const struct {
        double Step;
        const char* From;
        const char* To;
    } cases[] = {{2, "0", "1"}, {2, "2", "0"}, {-2, "1", "0"}, {-2, "0", "2"}, {-1, "2", "1"}};
    for (const auto& c : cases) {
        People.DS->Edit();
        F("flag")->SetAsString(c.From);
        coded->SetNextFieldValue(c.Step);
        EXPECT_EQ(F("flag")->AsString(), c.To) << c.Step << " from " << c.From;
        People.DS->Cancel();
    }
    Col(1)->SetNextFieldValue(2);
    EXPECT_EQ(F("id")->AsInteger(), 12);
    Col(1)->SetNextFieldValue(-2);
    Col(1)->SetNextFieldValue(-2);
    EXPECT_EQ(F("id")->AsInteger(), 8);
    People.DS->Cancel();
}

}  // namespace
}  // namespace gridtest
