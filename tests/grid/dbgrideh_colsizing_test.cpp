// Sizing columns by their title edge: a frozen column sizes like any data column, and in a
// fitted grid that resizes its whole right part only the columns to the right give way.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridColSizingTest : public DBGridTest {
protected:
    void Mouse(ui::UINT Msg, TPoint P) {
        ui::MouseInput(Msg, At(Grid, P.X, P.Y));
        Pump();
    }
    // Drags the right edge of grid column GridCol's title by DX.
    void SizeBy(int GridCol, int DX) {
        const TRect r = Grid->SingleCellRect(GridCol, 0);
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, TPoint{r.Right, r.Top + 3});
        Mouse(ui::WM_MOUSEMOVE, TPoint{r.Right + DX, r.Top + 3});
        Mouse(ui::WM_LBUTTONUP, TPoint{r.Right + DX, r.Top + 3});
    }
};

TEST_F(GridColSizingTest, AFrozenColumnIsSizedByItsTitleEdge) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetFrozenCols(1);
    Pump();
    ASSERT_EQ(Grid->FixedCols(), 2);
    const int width = Col(0)->Width();
    SizeBy(1, 20);
    EXPECT_EQ(Col(0)->Width(), width + 20);
    EXPECT_EQ(Grid->ColWidths(1), width + 20);
    // The indicator is no frozen column.
    const int indicator = Grid->ColWidths(0);
    SizeBy(0, 20);
    EXPECT_EQ(Grid->ColWidths(0), indicator);
    Grid->SetFrozenCols(0);
    Pump();
    EXPECT_EQ(Grid->FrozenColCount(), 0);
}

TEST_F(GridColSizingTest, SizingAFittedColumnWithTheWholeRightPartLeavesTheLeftPart) {
    for (const bool sizedFits : {true, false}) {
        SCOPED_TRACE(sizedFits ? "the sized column is fitted" : "the sized column keeps its width");
        Bind({u"id", u"name", u"born"});
        for (int i = 0; i < 3; ++i) Col(i)->SetWidth(100);
        Col(1)->SetAutoFitColWidth(sizedFits);
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghResizeWholeRightPart});
        Grid->SetAutoFitColWidths(true);
        Form->Show();
        Pump();
        Grid->SetFocus();
        Pump();
        const int left = Grid->ColWidths(1), sized = Grid->ColWidths(2), right = Grid->ColWidths(3);
        SizeBy(2, 30);
        EXPECT_NEAR(Grid->ColWidths(1), left, 1);
        EXPECT_NEAR(Grid->ColWidths(2), sized + 30, 1);
        EXPECT_NEAR(Grid->ColWidths(3), right - 30, 1);

        Grid->SetAutoFitColWidths(false);
        Grid->SetDataSource(nullptr);
        Grid->Columns()->Clear();
        Pump();
    }
}

}  // namespace
}  // namespace gridtest
