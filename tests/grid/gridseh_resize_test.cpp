// Inserting and removing cells: the current cell follows the cells it stood on, and a size the
// arrays cannot take fails with the grid as it was.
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

}  // namespace
