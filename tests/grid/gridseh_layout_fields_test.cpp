// Every field of the layout record on both axes, for a grid with fixed, frozen, scrolled and contra
// cells, and how the pixel offset of the first shown column moves the scrolled part.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

struct AxisFields {
    int LineWidth, FixedEnd, ScrollEnd, ScrollLimit, LastWholeCell, LastWholeEnd, FixedCount, FirstScrollCell,
        CellCount, UnfrozenEnd, FrozenCount, ContraCount, ContraStart, ClientExtent, FullEnd, TotalCount, PixelOffset,
        ScrollStart;
};

void ExpectAxis(const TGridAxisLayoutEh& A, const AxisFields& E, const char* Axis) {
    SCOPED_TRACE(Axis);
    EXPECT_EQ(A.LineWidth, E.LineWidth);
    EXPECT_EQ(A.FixedEnd, E.FixedEnd);
    EXPECT_EQ(A.ScrollEnd, E.ScrollEnd);
    EXPECT_EQ(A.ScrollLimit, E.ScrollLimit);
    EXPECT_EQ(A.LastWholeCell, E.LastWholeCell);
    EXPECT_EQ(A.LastWholeEnd, E.LastWholeEnd);
    EXPECT_EQ(A.FixedCount, E.FixedCount);
    EXPECT_EQ(A.FirstScrollCell, E.FirstScrollCell);
    EXPECT_EQ(A.CellCount, E.CellCount);
    EXPECT_EQ(A.UnfrozenEnd, E.UnfrozenEnd);
    EXPECT_EQ(A.FrozenCount, E.FrozenCount);
    EXPECT_EQ(A.ContraCount, E.ContraCount);
    EXPECT_EQ(A.ContraStart, E.ContraStart);
    EXPECT_EQ(A.ClientExtent, E.ClientExtent);
    EXPECT_EQ(A.FullEnd, E.FullEnd);
    EXPECT_EQ(A.TotalCount, E.TotalCount);
    EXPECT_EQ(A.PixelOffset, E.PixelOffset);
    EXPECT_EQ(A.ScrollStart, E.ScrollStart);
}

class GridLayoutFields : public GridTest {
protected:
    // Eight columns of 64 (two fixed, one of them frozen, two contra) in 400 pixels; six rows of
    // 24 (two fixed, one frozen, one contra) in 200.
    void Build() {
        Grid->SetColCount(8);
        Grid->SetFixedCols(2);
        Grid->SetFrozenColCount(1);
        Grid->SetContraColCount(2);
        Grid->SetRowCount(6);
        Grid->SetFixedRows(2);
        Grid->SetFrozenRowCount(1);
        Grid->SetContraRowCount(1);
        Place(400, 200);
    }
};

TEST_F(GridLayoutFields, EveryFieldOfBothAxes) {
    Build();
    const TGridLayoutEh L = Grid->ComputeLayout();
    // Columns: contra 400 - 2*65 - 1 = 269; the fourth scrolled column would end at 325 > 270.
    ExpectAxis(L.Horz, {1, 130, 269, 269, 3, 260, 2, 2, 8, 65, 1, 2, 269, 400, 400, 10, 0, 130}, "columns");
    // Rows: every scrolled row fits, so the scrolled part ends with the last one.
    ExpectAxis(L.Vert, {1, 50, 150, 174, 5, 150, 2, 2, 6, 25, 1, 1, 174, 200, 200, 7, 0, 50}, "rows");
    EXPECT_EQ(L.Horz.ExtentOf(Grid, 9), 64);
    EXPECT_EQ(L.Vert.ExtentOf(Grid, 6), 24);
}

TEST_F(GridLayoutFields, WithoutContraCellsTheFullEndIsTheScrollEnd) {
    Grid->SetRowCount(40);
    Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopFixedHorzLine, gopHorzLine});
    Place(320, 200);
    const TGridLayoutEh L = Grid->ComputeLayout();
    // No horizontal lines: rows take 24 each, the ninth partial row is cut at the client edge.
    ExpectAxis(L.Vert, {0, 24, 200, 200, 7, 192, 1, 1, 40, 24, 0, 0, 200, 200, 200, 40, 0, 24}, "rows");
}

TEST_F(GridLayoutFields, APixelOffsetStartsTheScrolledColumnsBeforeTheFixedEnd) {
    Build();
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Grid->ScrollHorzPixels(10);
    ASSERT_EQ(Grid->DataOffset(), 10);
    const TGridLayoutEh L = Grid->ComputeLayout();
    EXPECT_EQ(L.Horz.PixelOffset, 10);
    EXPECT_EQ(L.Horz.ScrollStart, 120);
    EXPECT_EQ(L.Horz.LastWholeCell, 3);
    EXPECT_EQ(L.Horz.LastWholeEnd, 250);
    EXPECT_EQ(L.Horz.ScrollEnd, 269);
    EXPECT_EQ(L.Vert.PixelOffset, 0) << "rows never scroll by pixels";
    // The hidden part of column 2 belongs to no cell: a point there is in the fixed columns.
    EXPECT_EQ(Grid->CellAtPoint(125, 60, L).X, 1);
    EXPECT_EQ(Grid->CellAtPoint(131, 60, L).X, 2);
    EXPECT_EQ(Grid->CellAtPoint(185, 60, L).X, 3);
    const TRect r = Grid->CellRangeRect(TGridRect{2, 2, 2, 2}, false, L);
    EXPECT_EQ(r.Left, 130) << "a scrolled cell never starts inside the fixed columns";
    EXPECT_EQ(r.Right, 184);
}

TEST_F(GridTest, CellRangesAreCutToWhatIsShown) {
    Grid->SetColCount(20);
    Grid->SetContraColCount(2);
    Place(400, 120);
    Grid->SetLeftCol(5);  // columns 5..7 whole, contra columns from 270
    const TGridLayoutEh L = Grid->ComputeLayout();
    ASSERT_EQ(L.Horz.LastWholeCell, 7);
    ASSERT_EQ(L.Horz.ScrollEnd, 269);
    struct Case {
        int First, Last;
        bool Lines;
        int Left, Right;  // 0, 0: empty
    };
    const Case cases[] = {
        {0, 0, false, 0, 64},      {2, 3, false, 0, 0},        // scrolled away
        {2, 6, false, 65, 194},    {2, 6, true, 65, 195},      // starts at the first shown column
        {5, 15, false, 65, 269},   {20, 20, false, 270, 334},  // cut at the contra columns
        {21, 30, false, 335, 399}, {20, 21, true, 270, 400},   // contra cells end at the client edge
    };
    for (const Case& c : cases) {
        const TRect r = Grid->CellRangeRect(TGridRect{c.First, 1, c.Last, 1}, c.Lines, L);
        EXPECT_EQ(r.Left, c.Left) << c.First << ".." << c.Last;
        EXPECT_EQ(r.Right, c.Right) << c.First << ".." << c.Last;
    }
}

}  // namespace
