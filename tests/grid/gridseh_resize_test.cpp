// Inserting and removing cells: the current cell follows the cells it stood on, and a size the
// arrays cannot take, or a block outside the data cells, fails with the grid as it was.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

TEST_F(GridTest, TheCurrentCellFollowsInsertedAndRemovedCellsBesideContraCells) {
    Grid->SetColCount(8);
    Grid->SetContraColCount(1);
    for (int i = 0; i < 9; ++i) Grid->SetColWidths(i, 20 + i);
    Place(400, 200);
    Grid->SetCol(5);
    Grid->AdjustGridSize(2, 2, false);  // two new columns before column 2
    EXPECT_EQ(Grid->ColCount(), 10);
    EXPECT_EQ(Grid->Col(), 7) << "the cell moved with its column";
    EXPECT_EQ(Grid->ColWidths(2), 64);
    EXPECT_EQ(Grid->ColWidths(7), 25);
    EXPECT_EQ(Grid->ColWidths(10), 28) << "the contra column keeps its width";
    Grid->AdjustGridSize(6, -3, false);  // columns 6..8 go, the current one among them
    EXPECT_EQ(Grid->ColCount(), 7);
    EXPECT_EQ(Grid->Col(), 6) << "a cell inside the removed block goes to where the block was";
    Grid->SetCol(2);
    Grid->AdjustGridSize(4, -1, false);
    EXPECT_EQ(Grid->Col(), 2) << "cells before the change stay";
    EXPECT_EQ(ErrorOf([&] { Grid->AdjustGridSize(1, -6, false); }), "Too many rows or columns deleted");
    EXPECT_EQ(Grid->ColCount(), 6);
    // Through the count: the current cell stays below the new count.
    Grid->SetCol(5);
    Grid->SetColCount(3);
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Grid->ColWidths(3), 28);
}

TEST_F(GridTest, ACountTheArraysCannotTakeLeavesTheGridAsItWas) {
    Grid->SetColWidths(2, 30);
    Grid->SetRowHeights(3, 40);
    Place();
    Grid->SetCol(4);
    EXPECT_EQ(ErrorOf([&] { Grid->SetColCount(200000000); }), "Grid too large for operation");
    EXPECT_EQ(Grid->ColCount(), 5);
    EXPECT_EQ(Grid->ColWidthsArray().size(), 5u);
    EXPECT_EQ(Grid->ColWidths(2), 30);
    EXPECT_EQ(Grid->Col(), 4);
    EXPECT_EQ(ErrorOf([&] { Grid->SetRowCount(200000000); }), "Grid too large for operation");
    EXPECT_EQ(Grid->RowCount(), 5);
    EXPECT_EQ(Grid->RowHeights(3), 40);
}

// Three data columns (none fixed) and two contra columns, each with its own width.
TEST_F(GridTest, ABlockOutsideTheDataCellsOrOneTakingThemAllIsRefused) {
    Grid->SetFixedCols(0);
    Grid->SetColCount(3);
    Grid->SetContraColCount(2);
    for (int i = 0; i < 5; ++i) Grid->SetColWidths(i, 10 + i);
    Grid->SetTabStops(4, 0);
    Place();
    Grid->SetCol(1);
    const std::vector<int> widths = Grid->ColWidthsArray();
    struct Case {
        int Index, Amount;
        const char* Error;
    };
    const Case cases[] = {
        {0, -3, "Too many rows or columns deleted"},  // no column would be left
        {3, -1, "Grid index out of range"},           // the first contra column
        {2, -2, "Grid index out of range"},           // runs past the last data column
        {4, 1, "Grid index out of range"},            // among the contra columns
        {-1, 1, "Grid index out of range"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Grid->AdjustGridSize(c.Index, c.Amount, false); }), c.Error)
            << c.Index << " by " << c.Amount;
        EXPECT_EQ(Grid->ColCount(), 3);
        EXPECT_EQ(Grid->ColWidthsArray(), widths);
        EXPECT_EQ(Grid->TabStops(4), 0);
        EXPECT_EQ(Grid->Col(), 1);
    }
    // Rows without a height array are held to the same bounds.
    Grid->SetFixedRows(0);
    Grid->SetContraRowCount(1);
    EXPECT_EQ(ErrorOf([&] { Grid->AdjustGridSize(0, -5, true); }), "Too many rows or columns deleted");
    EXPECT_EQ(ErrorOf([&] { Grid->AdjustGridSize(5, -1, true); }), "Grid index out of range");
    EXPECT_EQ(Grid->RowCount(), 5);

    Grid->AdjustGridSize(1, -2, false);  // the last two data columns
    EXPECT_EQ(Grid->ColWidthsArray(), (std::vector<int>{10, 13, 14}));
    EXPECT_EQ(Grid->TabStopsArray(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Grid->Col(), 0);
    PaintAll();
}

// Without contra cells a shrink past the current cell makes the last remaining one current and
// loads the editor from it.
TEST_F(GridTest, ShrinkingPastTheCurrentCellMovesItAndTheEditorToTheLastCell) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place();
    Grid->SetCol(4);
    Grid->SetRow(4);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    Grid->SizeChanges.clear();
    Grid->SetColCount(3);
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 4}));
    EXPECT_EQ(Grid->EditorCell(), (TGridCoord{2, 4}));
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "2,4");
    Grid->SetRowCount(2);
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 1}));
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "2,1");
    EXPECT_EQ(Grid->SizeChanges, (std::vector<std::pair<int, int>>{{5, 5}, {3, 5}})) << "the counts before each";
}

// Beside contra cells the data cells after an insertion are moved at once and only the strip
// they uncover is painted before the whole grid is painted again.
TEST_F(GridTest, AnInsertionBesideContraCellsShowsTheNewCellsAtOnce) {
    Grid->SetColCount(8);
    Grid->SetContraColCount(1);
    Place(400, 120);  // columns of 65 with their lines: column 2 from 130, contra column from 335
    Paint();
    Grid->Drawn.clear();
    Grid->States.clear();
    Grid->AdjustGridSize(2, 1, false);
    EXPECT_TRUE(Drew(2, 1)) << "painted before any message is handled";
    EXPECT_FALSE(Drew(1, 1)) << "before the insertion nothing moved";
    EXPECT_FALSE(Drew(3, 1)) << "the column moved over by the insertion kept its pixels";
    EXPECT_FALSE(Drew(9, 1)) << "the contra column stays where it is";
    Paint();
    EXPECT_TRUE(Drew(0, 1));
    EXPECT_TRUE(Drew(9, 1));
    // A removal uncovers the far end of the scrolled part.
    Grid->Drawn.clear();
    Grid->States.clear();
    Grid->AdjustGridSize(2, -1, false);
    EXPECT_FALSE(Drew(2, 1));
    EXPECT_TRUE(Drew(5, 1));
}

}  // namespace
