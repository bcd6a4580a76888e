// The keys held with Ctrl, cells of no extent under the arrow keys, and where a press starts
// sizing: frozen, cut and contra cells.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

using Cell = TGridCoord;

// 20 x 100 cells in 320 x 120: columns 1..3 and rows 1..3 are shown whole.
TEST_F(GridTest, CtrlKeysMoveByTheShownPageAndScrollWithoutMovingTheCell) {
    Grid->SetColCount(20);
    Grid->SetRowCount(100);
    Place();
    ASSERT_EQ(Grid->ComputeLayout().Vert.LastWholeCell, 3);
    struct Step {
        uint16_t Key;
        Cell Current;
        int LeftCol, TopRow;
    };
    const Step steps[] = {
        {ui::VK_NEXT, {1, 3}, 1, 1},   // to the last whole row
        {ui::VK_PRIOR, {1, 1}, 1, 1},  // to the first shown row
        {ui::VK_DOWN, {1, 1}, 1, 2},   // the rows scroll, the cell stays
        {ui::VK_DOWN, {1, 1}, 1, 3},
        {ui::VK_UP, {1, 1}, 1, 2},
        // A page of columns: cell and first column together; the cell's row comes into view.
        {ui::VK_RIGHT, {3, 1}, 3, 1},
        {ui::VK_RIGHT, {5, 1}, 5, 1},
        {ui::VK_LEFT, {3, 1}, 3, 1},
        {ui::VK_LEFT, {1, 1}, 1, 1},
        {ui::VK_LEFT, {1, 1}, 1, 1},  // never before the first
    };
    for (const Step& s : steps) {
        KeyWith({ui::VK_CONTROL}, s.Key);
        EXPECT_EQ(Grid->Current(), s.Current) << s.Key;
        EXPECT_EQ(Grid->LeftCol(), s.LeftCol) << s.Key;
        EXPECT_EQ(Grid->TopRow(), s.TopRow) << s.Key;
    }
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    const Cell before = Grid->Current();
    KeyWith({ui::VK_CONTROL}, ui::VK_RIGHT);
    EXPECT_EQ(Grid->Current(), before) << "whole rows: Ctrl+Right moves nothing";
    EXPECT_EQ(Grid->LeftCol(), 1);
}

TEST_F(GridTest, KeysPassOverCellsOfNoExtent) {
    Grid->SetColCount(6);
    Grid->SetRowCount(6);
    Grid->SetColWidths(2, 0);
    Grid->SetColWidths(3, 0);
    Grid->SetRowHeights(2, 0);
    Place(400, 200);
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->Col(), 4);
    Key(ui::VK_LEFT);
    EXPECT_EQ(Grid->Col(), 1);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Grid->Row(), 3);
    Key(ui::VK_UP);
    EXPECT_EQ(Grid->Row(), 1);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopTabs});
    Key(ui::VK_TAB);
    EXPECT_EQ(Grid->Col(), 4) << "tab too";
    Key(ui::VK_HOME);
    EXPECT_EQ(Grid->Col(), 1);
    // A hidden last column leaves the cell where it is.
    Grid->SetColWidths(5, 0);
    Grid->SetCol(4);
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->Col(), 4);
}

TEST_F(GridTest, SizingZonesOfFrozenCutAndContraColumns) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing, gopRowSizing});
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Place(320, 120);
    int index = -1;
    // The frozen column's line (at 129) sizes it; the unfrozen title column has no line to size.
    EXPECT_EQ(Grid->SizingStateAt(127, 5, index), gsColSizing);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Grid->SizingStateAt(64, 5, index), gsNormal);
    // Columns 2 and 3 fit, column 4 is cut at the client edge: the edge sizes it.
    ASSERT_EQ(Grid->ComputeLayout().Horz.ScrollEnd, 320);
    EXPECT_EQ(Grid->SizingStateAt(318, 5, index), gsColSizing);
    EXPECT_EQ(index, 4);
    // Row lines are found only in the leading fixed columns, below the title rows.
    EXPECT_EQ(Grid->SizingStateAt(30, 49, index), gsRowSizing);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Grid->SizingStateAt(90, 49, index), gsNormal) << "in the frozen column";
}

TEST_F(GridTest, AContraColumnIsSizedByTheLineInFrontOfIt) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing});
    Grid->SetColCount(4);
    Grid->SetContraColCount(2);
    Place(400, 120);
    const TGridLayoutEh L = Grid->ComputeLayout();
    ASSERT_EQ(L.Horz.ContraStart, 269);
    ASSERT_EQ(L.Horz.ScrollEnd, 260);
    int index = -1;
    EXPECT_EQ(Grid->SizingStateAt(262, 5, index), gsColSizing) << "the last scrolled column's line";
    EXPECT_EQ(index, 3);
    EXPECT_EQ(Grid->SizingStateAt(270, 5, index), gsColSizing) << "in front of the contra columns";
    EXPECT_EQ(index, 4);
    EXPECT_EQ(Grid->SizingStateAt(273, 5, index), gsNormal);
    EXPECT_EQ(Grid->SizingStateAt(336, 5, index), gsColSizing) << "between the contra columns";
    EXPECT_EQ(index, 5);
    EXPECT_EQ(Grid->SizingStateAt(398, 5, index), gsNormal) << "the right edge sizes nothing";
    // Dragging the line in front of the first contra column 10 pixels left widens it by 10: the
    // column keeps its far edge.
    Mouse(ui::WM_LBUTTONDOWN, 270, 5);
    ASSERT_EQ(Grid->GridState(), gsColSizing);
    Mouse(ui::WM_MOUSEMOVE, 260, 5);
    Mouse(ui::WM_LBUTTONUP, 260, 5);
    EXPECT_EQ(Grid->ColWidths(4), 74);
    EXPECT_EQ(Grid->ComputeLayout().Horz.ContraStart, 259);
}

}  // namespace
