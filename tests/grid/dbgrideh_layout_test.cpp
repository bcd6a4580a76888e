// The layout around the window: the edit-button height measured with the window's button width,
// a row-select grid that keeps its horizontal scroll when its rows are counted again, and the
// scaling of a form reaching the columns and fonts.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridLayoutTest : public DBGridTest {};

TEST_F(GridLayoutTest, TheEditButtonHeightFollowsTheButtonWidthOfTheWindow) {
    struct Case {
        const char* What;
        bool Flat;
        int RowLines;
        bool Tall;
    };
    const Case cases[] = {
        {"raised, rows of one line", false, 0, false},
        {"raised, rows of four lines", false, 4, true},
        {"flat, rows of four lines", true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* grid = rtl::Create<TDBGridEh>(Form);
        grid->SetFlat(c.Flat);
        grid->SetRowLines(c.RowLines);
        grid->Columns()->Add()->SetFieldName(u"name");
        grid->SetDataSource(Src);
        grid->SetBounds(10, 170, 300, 150);
        grid->SetParent(Form);
        Form->Show();
        Pump();
        ASSERT_TRUE(grid->HandleAllocated());
        const int width = grid->EditButtonWidth();
        EXPECT_EQ(width, c.Flat ? editors::FlatButtonWidth() : ui::GetSystemMetrics(ui::SM_CXVSCROLL));
        // A button as high as the row, unless the row is far taller than the button is wide.
        const int expected = c.Tall ? editors::EditButtonHeightForWidth(width, c.Flat) : grid->DefaultDataRowHeight();
        EXPECT_EQ(grid->EditButtonHeight(), expected);
        grid->Free();
    }
}

TEST_F(GridLayoutTest, ARowSelectGridKeepsItsLeftColumnThroughARebuild) {
    for (int i = 0; i < 12; ++i) {
        People.DS->Append();
        F("id")->SetAsInteger(100 + i);
        People.DS->Post();
    }
    ShowFocused({u"id", u"name", u"born", u"cid", u"flag", u"city"});
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(100);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    Pump();
    // The current record on the last row shown, the columns scrolled to the right.
    People.DS->First();
    People.DS->MoveBy(Grid->DataRowCount() - 1);
    Pump();
    Grid->SetLeftCol(Grid->FixedCols() + 3);
    Pump();
    const int left = Grid->LeftCol();
    ASSERT_GT(left, Grid->FixedCols());
    const int recNo = People.DS->RecNo();

    // Another fixed row: the rows are counted again from the top.
    Grid->STFilter()->SetVisible(true);
    Pump();
    EXPECT_EQ(Grid->LeftCol(), left);
    EXPECT_EQ(People.DS->RecNo(), recNo);
    EXPECT_EQ(Grid->Row() - Grid->TitleRowCount(), Grid->DataLink()->ActiveRecord());
}

// The form's scaling reaches the grid; a grid being loaded without the font flag keeps its fonts.
TEST_F(GridLayoutTest, TheFormsScalingScalesTheColumnsAndTheFontsUnlessLoadedWithout) {
    Bind({u"id", u"name", u"born"});
    Col(0)->SetWidth(33);
    Col(1)->SetWidth(33);
    Col(2)->SetWidth(34);
    Col(1)->Font()->SetSize(10);
    Grid->SetParentFont(false);
    Grid->Font()->SetSize(8);
    Form->ScaleBy(3, 2);
    // Running sums 33, 66, 100 scale to 50, 99, 150.
    EXPECT_EQ(Col(0)->Width(), 50);
    EXPECT_EQ(Col(1)->Width(), 49);
    EXPECT_EQ(Col(2)->Width(), 51);
    EXPECT_EQ(Col(1)->Font()->Size(), 15);
    EXPECT_EQ(Grid->TitleFont()->Size(), 12);
    EXPECT_EQ(Grid->Font()->Size(), 12);
    EXPECT_EQ(Grid->BoundsRect(), ui::Bounds(15, 15, 450, 225));

    Grid->SetComponentStateFlag(rtl::csLoading, true);
    Grid->SetScalingFlags(ui::TScalingFlags{ui::sfLeft, ui::sfTop, ui::sfWidth, ui::sfHeight});
    Form->ScaleBy(2, 3);
    Grid->SetComponentStateFlag(rtl::csLoading, false);
    EXPECT_EQ(Col(0)->Width(), 33);
    EXPECT_EQ(Col(1)->Width(), 33);
    EXPECT_EQ(Col(2)->Width(), 34);
    EXPECT_EQ(Col(1)->Font()->Size(), 15);
    EXPECT_EQ(Grid->TitleFont()->Size(), 12);
    EXPECT_EQ(Grid->Font()->Size(), 12);
    EXPECT_EQ(Grid->BoundsRect(), ui::Bounds(10, 10, 300, 150));
}

}  // namespace
}  // namespace gridtest
