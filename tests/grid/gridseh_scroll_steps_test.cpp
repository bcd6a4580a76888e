// The scroll-bar codes in each horizontal mode, and how the bars' ranges follow the grid's size.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

class GridScrollSteps : public GridTest {
protected:
    // Sends the code with Pos in the high word, where the thumb codes read it, and returns the
    // first scrolled column that results.
    int HScroll(int Code, int Pos = 0) {
        Grid->Perform(ui::WM_HSCROLL, ui::MakeWParam(static_cast<uint16_t>(Code), static_cast<uint16_t>(Pos)), 0);
        return Grid->LeftCol();
    }
    // Twenty columns of 64 with their lines in 320 pixels: three whole ones after the fixed one.
    void PlaceTwentyColumns() {
        Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
        Grid->SetColCount(20);
        Place(320, 200);
        // 320 less the fixed column's 65 leaves 255 pixels: columns 1 to 3 take 195 of them whole
        // and column 4 shows only in part.
        ASSERT_EQ(Grid->ComputeLayout().Horz.LastWholeCell, 3);
        // Columns 17 to 19 take 195 of the 255 pixels and column 16 would not fit whole beside
        // them, so 17 is the furthest first column.
        ASSERT_EQ(Grid->MaxTopLeft(TGridCoord{19, 4}).X, 17);
    }
};

TEST_F(GridScrollSteps, ColumnCodesStepByColumnsPagesAndTheThumb) {
    PlaceTwentyColumns();
    EXPECT_EQ(HScroll(ui::SB_LINEDOWN), 2);
    EXPECT_EQ(HScroll(ui::SB_LINEUP), 1);
    EXPECT_EQ(HScroll(ui::SB_LINEUP), 1) << "never before the first scrolled column";
    // With columns 1 to 3 shown whole, a page step is 3 - 1 = 2 columns.
    EXPECT_EQ(HScroll(ui::SB_PAGEDOWN), 3) << "by the whole columns shown but one";
    EXPECT_EQ(HScroll(ui::SB_PAGEDOWN), 5);
    EXPECT_EQ(HScroll(ui::SB_PAGEUP), 3) << "back so that the old first column ends the page";
    // In column mode the bar runs 0 to 127 over the 16 steps from column 1 to 17; LeftCol 3 is
    // step 2, and MulDiv(2, 127, 16) = 16.
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), MulDiv(2, 127, 16));
    // Thumb 64 maps back to step MulDiv(64, 16, 127) = 8, which is column 9.
    EXPECT_EQ(HScroll(ui::SB_THUMBPOSITION, 64), 1 + MulDiv(64, 16, 127));
    EXPECT_EQ(HScroll(ui::SB_THUMBTRACK, 127), 9) << "the thumb is followed only when released";
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopThumbTracking});
    // With tracking, thumb 127 is step 16, column 17, the furthest first column.
    EXPECT_EQ(HScroll(ui::SB_THUMBTRACK, 127), 17);
    EXPECT_EQ(HScroll(ui::SB_PAGEDOWN), 17) << "never past the last page";
    // A column of no width is stepped over.
    Grid->SetLeftCol(4);
    Grid->SetColWidths(5, 0);
    // From column 4, column 5 has width 0, so one line down skips to 6 and one line up from 6
    // skips back to 4.
    EXPECT_EQ(HScroll(ui::SB_LINEDOWN), 6);
    EXPECT_EQ(HScroll(ui::SB_LINEUP), 4);
}

TEST_F(GridScrollSteps, OneColumnScrollsByTheWidthOfADigitAndByTheVisibleWidth) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(1);
    Grid->SetColWidths(0, 1000);
    Place(320, 200);
    // The line step for a lone column is the width of "0" in the grid's font, so it is read here
    // rather than fixed.
    const int digit = Grid->Canvas()->TextWidth("0");
    ASSERT_GT(digit, 0);
    HScroll(ui::SB_LINEDOWN);
    EXPECT_EQ(Grid->SingleColumnOffset(), digit);
    HScroll(ui::SB_PAGEDOWN);
    // A page for a lone column is the whole client width of 320, since no fixed column takes part
    // of it.
    EXPECT_EQ(Grid->SingleColumnOffset(), digit + 320);
    HScroll(ui::SB_LINEUP);
    EXPECT_EQ(Grid->SingleColumnOffset(), 320);
    HScroll(ui::SB_THUMBPOSITION, 900);
    // Thumb 900 is clamped to the furthest offset, 1000 - 320 = 680.
    EXPECT_EQ(Grid->SingleColumnOffset(), 1000 - 320) << "never past the column's end";
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 1000 - 320);
    HScroll(ui::SB_PAGEUP);
    EXPECT_EQ(Grid->SingleColumnOffset(), 1000 - 640);
    // Widened at the end of the column: the offset comes back so that no space opens after it.
    HScroll(ui::SB_BOTTOM);
    Grid->SetBounds(10, 10, 420, 200);
    // At 680 the column ended at the right edge; at width 420 the offset drops to 580 so that it
    // still does.
    EXPECT_EQ(Grid->SingleColumnOffset(), 1000 - 420);
}

TEST_F(GridScrollSteps, PixelCodesStepByAFractionOfThePageAndByPages) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    PlaceTwentyColumns();
    ASSERT_EQ(Grid->HorzPixelPage(), 320 - 65) << "the visible data width";
    ASSERT_EQ(Grid->HorzPixelExtent(), 19 * 65);
    // A line step is a twentieth of the 255-pixel page, 12 by integer division.
    const int step = 255 / 20;
    HScroll(ui::SB_LINEDOWN);
    EXPECT_EQ(Grid->HorzPixelPos(), step);
    HScroll(ui::SB_PAGEDOWN);
    EXPECT_EQ(Grid->HorzPixelPos(), step + 255);
    // After 12 + 255 = 267 pixels, 267 / 65 = 4 whole columns are passed, so LeftCol is 5, with
    // 267 % 65 = 7 pixels into it.
    EXPECT_EQ(Grid->LeftCol(), 1 + (step + 255) / 65);
    EXPECT_EQ(Grid->DataOffset(), (step + 255) % 65);
    HScroll(ui::SB_LINEUP);
    EXPECT_EQ(Grid->HorzPixelPos(), 255);
    HScroll(ui::SB_THUMBTRACK, 500);
    EXPECT_EQ(Grid->HorzPixelPos(), 255) << "no thumb tracking";
    HScroll(ui::SB_THUMBPOSITION, 500);
    EXPECT_EQ(Grid->HorzPixelPos(), 500);
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 500);
    HScroll(ui::SB_PAGEUP);
    EXPECT_EQ(Grid->HorzPixelPos(), 500 - 255);
}

TEST_F(GridScrollSteps, AVerticalBarThatNarrowsTheGridBringsTheHorizontalOne) {
    Grid->SetScrollBars(ui::TScrollStyle::ssBoth);
    Grid->SetRowCount(100);
    // The five columns (325 pixels) fit in 330 until the vertical bar takes its width.
    Place(330, 200);
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_EQ(Grid->ClientWidth(), 330 - ui::GetSystemMetrics(ui::SM_CXVSCROLL));
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_HORZ));
    // Few rows: neither bar is needed any more.
    Grid->SetRowCount(3);
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_HORZ));
    EXPECT_EQ(Grid->ClientWidth(), 330);
}

TEST_F(GridScrollSteps, WideningTheGridPullsTheFirstColumnBackInEveryMode) {
    PlaceTwentyColumns();
    Grid->SetLeftCol(17);
    // 450 - 65 = 385 pixels hold five whole columns (325), so columns 15 to 19 fit and 17 is no
    // longer a reachable first column.
    Grid->SetBounds(10, 10, 450, 200);  // room for five columns after the fixed one
    EXPECT_EQ(Grid->LeftCol(), Grid->MaxTopLeft(TGridCoord{19, 4}).X);
    EXPECT_EQ(Grid->LeftCol(), 15);
    // LeftCol 15 is the last step, the top of the 0 to 127 range.
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 127);

    Grid->SetBounds(10, 10, 320, 200);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    // Brings the bar to the pixel range after the mode changes at the new size.
    Grid->UpdateScrollRange();
    HScroll(ui::SB_BOTTOM);
    // The bottom in pixel mode is the extent 19 * 65 = 1235 less the page 255, which is 980.
    ASSERT_EQ(Grid->HorzPixelPos(), 19 * 65 - 255);
    Grid->SetBounds(10, 10, 420, 200);
    EXPECT_EQ(Grid->HorzPixelPage(), 420 - 65);
    // The page grows to 355, so the position drops to 1235 - 355 = 880.
    EXPECT_EQ(Grid->HorzPixelPos(), 19 * 65 - 355) << "the last column still ends at the right edge";
}

TEST_F(GridScrollSteps, ANewFirstColumnStartsWholeAndThePixelPositionFollowsIt) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(20);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Place(320, 200);
    Grid->ScrollHorzPixels(10);
    ASSERT_EQ(Grid->DataOffset(), 10);
    // Setting LeftCol drops the 10-pixel offset, and the position becomes the width of the columns
    // before it: (3 - 1) * 65 = 130.
    Grid->SetLeftCol(3);
    EXPECT_EQ(Grid->DataOffset(), 0);
    EXPECT_EQ(Grid->HorzPixelPos(), 2 * 65);
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 2 * 65);
    Grid->ScrollHorzPixels(5);
    EXPECT_EQ(Grid->LeftCol(), 3);
    EXPECT_EQ(Grid->DataOffset(), 5);
}

}  // namespace
