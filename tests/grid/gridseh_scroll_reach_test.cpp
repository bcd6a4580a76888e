// Every pixel of the scrolled columns can be brought into view, whatever covers the right edge
// and whether or not the columns have lines.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

// Each test here scrolls horizontally through WM_HSCROLL and then checks where a column ends up
// against the layout's ScrollLimit, which stops before any contra column.
class GridScrollReach : public GridTest {
protected:
    // Only the low word carries the code and the thumb position is sent as 0, so this helper suits
    // codes that do not read a position.
    void HScroll(int Code) { Grid->Perform(ui::WM_HSCROLL, ui::MakeWParam(static_cast<uint16_t>(Code), 0), 0); }
    // The bar's page, compared with HorzPixelPage to show that the bar and the grid agree on how
    // many pixels fit.
    int BarPage() {
        ui::TScrollInfo si;
        Grid->GetScrollInfo(ui::SB_HORZ, si);
        return static_cast<int>(si.nPage);
    }
    // With a lone column, nMax is the furthest offset: the column's width less what is visible.
    int BarMax() {
        ui::TScrollInfo si;
        Grid->GetScrollInfo(ui::SB_HORZ, si);
        return si.nMax;
    }
};

TEST_F(GridScrollReach, RowSelectBringsTheLastColumnOutFromUnderAContraColumn) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(20);
    Grid->SetContraColCount(1);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Place(320, 200);
    // Widening by ten pixels after Place checks that the page is worked out again on a resize and
    // not only at the first layout.
    Grid->SetBounds(10, 10, 330, 200);  // the page follows a new size too
    const auto L = Grid->ComputeLayout();
    // The room is the span between the fixed column and the contra column, the pixels that the
    // scrolled columns can use.
    const int room = L.Horz.ScrollLimit - L.Horz.FixedEnd;
    EXPECT_EQ(Grid->HorzPixelPage(), room);
    EXPECT_EQ(BarPage(), room);
    HScroll(ui::SB_BOTTOM);
    // Passing true asks for the rectangle with the cell's line, so a 64-pixel column measures 65
    // here.
    const TRect last = Grid->CellRangeRect(TGridRect{19, 1, 19, 1}, true);
    EXPECT_EQ(last.Right, Grid->ComputeLayout().Horz.ScrollLimit) << "the column and its line end at the contra column";
    EXPECT_EQ(last.Right - last.Left, 65) << "nothing of it is cut off";
}

TEST_F(GridScrollReach, ALoneColumnScrollsToItsEndBesideAContraColumn) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(1);
    Grid->SetContraColCount(1);
    Grid->SetColWidths(0, 1000);
    Place(320, 200);
    const int visible = Grid->ComputeLayout().Horz.ScrollLimit;
    // The contra column takes part of the client width, so the visible part of the lone column is
    // narrower than the client.
    ASSERT_LT(visible, Grid->ClientWidth());
    EXPECT_EQ(BarMax(), 1000 - visible);
    HScroll(ui::SB_BOTTOM);
    EXPECT_EQ(Grid->SingleColumnOffset(), 1000 - visible);
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 1000 - visible);
    // One page back from 1000 - visible lands at 1000 - 2 * visible.
    HScroll(ui::SB_PAGEUP);
    EXPECT_EQ(Grid->SingleColumnOffset(), 1000 - 2 * visible) << "a page is what can be seen";
}

TEST_F(GridScrollReach, WithoutColumnLinesThePixelPositionMatchesThePicture) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(20);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect} -
                         TGridOptionsEh{gopVertLine, gopFixedVertLine});
    Place(320, 200);
    // Without lines each of the 19 scrolled columns counts 64 pixels, not 65.
    EXPECT_EQ(Grid->HorzPixelExtent(), 19 * 64);
    HScroll(ui::SB_BOTTOM);
    const TRect last = Grid->CellRangeRect(TGridRect{19, 1, 19, 1}, false);
    EXPECT_EQ(last.Right, Grid->ComputeLayout().Horz.ScrollLimit) << "no empty strip at the right edge";
    EXPECT_EQ(last.Right - last.Left, 64);
    HScroll(ui::SB_TOP);
    // 3 * 64 + 5 = 197 pixels passes columns 1 to 3 whole and goes 5 pixels into column 4.
    Grid->ScrollHorzPixels(3 * 64 + 5);
    EXPECT_EQ(Grid->LeftCol(), 4);
    EXPECT_EQ(Grid->DataOffset(), 5);
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 3 * 64 + 5);
}

TEST_F(GridScrollReach, LeavingPixelScrollingShowsTheFirstColumnWholeAndComingBackStartsFromIt) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(20);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Place(320, 200);
    // 14 * 65 + 7 = 917 pixels passes columns 1 to 14 with their lines and goes 7 pixels into
    // column 15.
    Grid->ScrollHorzPixels(14 * 65 + 7);
    ASSERT_EQ(Grid->LeftCol(), 15);
    ASSERT_EQ(Grid->DataOffset(), 7);
    Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopRowSelect});
    EXPECT_EQ(Grid->DataOffset(), 0);
    // The fixed column 0 with its line ends at 65, so column 15 begins exactly there.
    EXPECT_EQ(Grid->CellRangeRect(TGridRect{15, 1, 15, 1}, false).Left, 65)
        << "nothing of it hides under the fixed column";
    Grid->SetLeftCol(2);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    EXPECT_EQ(Grid->LeftCol(), 2);
    // Back in pixel mode the position is the width of the columns before LeftCol: (2 - 1) * 65 =
    // 65.
    EXPECT_EQ(Grid->HorzPixelPos(), 65);
    EXPECT_EQ(Grid->GetScrollPos(ui::SB_HORZ), 65);
}

}  // namespace
