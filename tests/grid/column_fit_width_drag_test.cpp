// A user sizing a column of a grid that fits its columns to its width: the sized column's
// nominal width takes what its neighbour on the right gives, and that one never goes below 0.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class ColumnFitWidthDragTest : public GridUserInput<DBGridKeysTest> {
protected:
    void SizeBy(int DataCol, int DX) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), 0);
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, TPoint{r.Right, r.Top + 3});
        Mouse(ui::WM_MOUSEMOVE, TPoint{r.Right + DX, r.Top + 3});
        Mouse(ui::WM_LBUTTONUP, TPoint{r.Right + DX, r.Top + 3});
    }
    void Fit(int A, int B, int C) {
        Col(0)->SetFitWidth(A);
        Col(1)->SetFitWidth(B);
        Col(2)->SetFitWidth(C);
        Grid->LinkLayoutChanged();
        Pump();
    }
};

TEST_F(ColumnFitWidthDragTest, WideningAColumnTakesTheNextColumnsFitWidth) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetAutoFitColWidths(true);
    Fit(100, 100, 100);
    const int shown = Grid->ColWidths(Grid->DataToGridCol(1));
    SizeBy(1, 30);
    EXPECT_GT(Grid->ColWidths(Grid->DataToGridCol(1)), shown);
    EXPECT_EQ(Col(0)->FitWidth(), 100);
    EXPECT_GT(Col(1)->FitWidth(), 100);
    EXPECT_EQ(Col(1)->FitWidth() + Col(2)->FitWidth(), 200);

    // A neighbour with less to give stops at nothing.
    Fit(100, 100, 5);
    SizeBy(1, 40);
    EXPECT_GT(Col(1)->FitWidth(), 105);
    EXPECT_EQ(Col(2)->FitWidth(), 0);
}

}  // namespace
}  // namespace gridtest
