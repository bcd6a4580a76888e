// The base grid's hooks and writers as a user and a deriving grid meet them: a cell the grid
// refuses, new fixed counts, the flat look, deleted columns, contra cells under the mouse, when
// the editor may show, and what an erase leaves under cells the grid does not fill itself.
#include <gtest/gtest.h>

#include <memory>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

// Refuses one column and counts its flat-look notifications.
class TPickyGrid : public TTestGrid {
    RTL_CLASS(TPickyGrid, TTestGrid)
public:
    using TTestGrid::TTestGrid;
    // Every call is recorded before the answer is given, so a test can see which candidate the
    // grid checked. Every row of column Refused is refused.
    bool CanSelectCell(int ACol, int ARow) override {
        Asked.push_back({ACol, ARow});
        return ACol != Refused;
    }
    void FlatChanged() override { ++FlatChanges; }
    // -1 refuses nothing, since no column has that index.
    int Refused = -1;
    int FlatChanges = 0;
    std::vector<std::pair<int, int>> Asked;
};

class GridHooks : public GridTest {
protected:
    // The fixture's grid is freed and replaced by a TPickyGrid with no border and no scroll bars.
    // Grid is pointed at it so the fixture's helpers (Place, Click, Key) drive the new grid.
    void SetUp() override {
        GridTest::SetUp();
        Grid->Free();
        Picky = rtl::Create<TPickyGrid>(Form);
        Picky->SetBorderStyle(ui::TBorderStyle::bsNone);
        Picky->SetScrollBars(ui::TScrollStyle::ssNone);
        Grid = Picky;
    }
    TPickyGrid* Picky = nullptr;
};

// Column 2 is refused. Both a click on (2,3) and an arrow toward (2,1) leave (1,1) current, while
// a move down or a click on (3,3) still works.
TEST_F(GridHooks, ACellTheGridRefusesStaysUncurrentWhateverTheUserDoes) {
    Picky->Refused = 2;
    Place();
    const TPoint p = Inside(2, 3);
    Click(p.X, p.Y);
    EXPECT_EQ(Grid->Current(), (TGridCoord{1, 1})) << "a click";
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->Current(), (TGridCoord{1, 1})) << "an arrow";
    ASSERT_FALSE(Picky->Asked.empty());
    // The last cell asked for is the arrow's target (2,1), so the arrow was stopped by
    // CanSelectCell rather than by a bound.
    EXPECT_EQ(Picky->Asked.back(), (std::pair<int, int>{2, 1}));
    Key(ui::VK_DOWN);
    EXPECT_EQ(Grid->Current(), (TGridCoord{1, 2})) << "another column is free";
    const TPoint q = Inside(3, 3);
    Click(q.X, q.Y);
    EXPECT_EQ(Grid->Current(), (TGridCoord{3, 3}));
}

// End and then Ctrl+End reach (19,29) and scroll both ways. After SetFixedRows(2) the first
// scrollable cell is column 1, row 2, and it becomes current, top-left and anchor.
TEST_F(GridHooks, NewFixedCountsStartTheGridAgainAtTheFirstScrollableCell) {
    Grid->SetColCount(20);
    Grid->SetRowCount(30);
    Place();
    Key(ui::VK_END);
    KeyWith({ui::VK_CONTROL}, ui::VK_END);
    ASSERT_EQ(Grid->Current(), (TGridCoord{19, 29}));
    ASSERT_GT(Grid->TopRow(), 1);
    ASSERT_GT(Grid->LeftCol(), 1);
    Grid->SetFixedRows(2);
    EXPECT_EQ(Grid->Current(), (TGridCoord{1, 2}));
    EXPECT_EQ(Grid->LeftCol(), 1);
    EXPECT_EQ(Grid->TopRow(), 2);
    EXPECT_EQ(Grid->SelectionAnchor(), (TGridCoord{1, 2}));
    // With gopRowSelect on, SetFixedCols(3) makes (3,2) current, and the anchor is stretched to
    // the last column, 19, so that row 2 is selected whole.
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Grid->SetFixedCols(3);
    EXPECT_EQ(Grid->Current(), (TGridCoord{3, 2}));
    EXPECT_EQ(Grid->LeftCol(), 3);
    EXPECT_EQ(Grid->SelectionAnchor(), (TGridCoord{19, 2})) << "a whole row is selected";
}

// Both negative counts are dropped: the frozen column count stays 1 and the frozen row count stays
// 0. Home and two Lefts stop at column 1, the frozen column just past fixed column 0.
TEST_F(GridHooks, ANegativeFrozenCountIsIgnoredAndKeysStayInTheGrid) {
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Place();
    Grid->SetFrozenColCount(-3);
    Grid->SetFrozenRowCount(-2);
    EXPECT_EQ(Grid->FrozenColCount(), 1);
    EXPECT_EQ(Grid->FrozenRowCount(), 0);
    Key(ui::VK_HOME);
    Key(ui::VK_LEFT);
    Key(ui::VK_LEFT);
    EXPECT_EQ(Grid->Current().X, 1) << "the frozen column is the first reachable one";
}

// DefaultLineColor is 0 in the normal look and clGray when flat. FlatChanged is counted only when
// SetFlat really changes the value, so setting true twice notifies once.
TEST_F(GridHooks, TheFlatLookGreysTheDefaultLineColourAndTellsTheGrid) {
    EXPECT_EQ(Grid->DefaultLineColor(), ui::TColor(0));
    Grid->SetFlat(true);
    EXPECT_EQ(Grid->DefaultLineColor(), ui::clGray);
    EXPECT_EQ(Picky->FlatChanges, 1);
    Grid->SetFlat(true);
    EXPECT_EQ(Picky->FlatChanges, 1) << "no change, no notification";
    Grid->SetFlat(false);
    EXPECT_EQ(Grid->DefaultLineColor(), ui::TColor(0));
    EXPECT_EQ(Picky->FlatChanges, 2);
}

TEST_F(GridHooks, ADeletedColumnTakesItsWidthAndTabStopAlong) {
    // Widths 30 to 34 make the deleted column's width, 32, easy to spot in what is left.
    for (int i = 0; i < 5; ++i) Grid->SetColWidths(i, 30 + i);
    Grid->SetTabStops(2, 0);
    Place();
    Grid->SetCol(4);
    // Deleting column 2 removes width 32 and the one tab stop of 0. Current column 4 shifts down
    // to 3.
    Grid->DeleteColumn(2);
    EXPECT_EQ(Grid->ColCount(), 4);
    EXPECT_EQ(Grid->ColWidthsArray(), (std::vector<int>{30, 31, 33, 34}));
    EXPECT_EQ(Grid->TabStopsArray(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Grid->Col(), 3) << "the current column moved down with the rest";
}

// With one contra column and one contra row beside the five default columns and rows, index 5 is
// the contra column and the contra row. A click there leaves (1,1) current and the grid in
// gsNormal, so no selection or drag starts.
TEST_F(GridHooks, AClickOnAContraCellNeverMakesItCurrent) {
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(1);
    Place();
    for (TGridCoord c : {TGridCoord{5, 2}, TGridCoord{2, 5}, TGridCoord{5, 5}}) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        const TPoint p = Inside(c.X, c.Y);
        ASSERT_EQ(Grid->MouseCoord(p.X, p.Y), c);
        Click(p.X, p.Y);
        EXPECT_EQ(Grid->Current(), (TGridCoord{1, 1}));
        EXPECT_EQ(Grid->GridState(), gsNormal);
    }
}

// The grid is unfocused at first, so editor mode alone shows nothing. gopAlwaysShowEditor shows
// the editor even so. Adding gopRowSelect removes that option and hides the editor. Once focused,
// row selection still refuses editing.
TEST_F(GridHooks, TheEditorShowsOnlyForEditingWithoutWholeRowsAndWhileTheGridIsActive) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    PlaceWithFocusElsewhere();
    Grid->SetEditorMode(true);
    EXPECT_FALSE(Grid->CanShowEditor()) << "another control is active";
    EXPECT_TRUE(Grid->InplaceEditor() == nullptr || !Grid->InplaceEditor()->EditVisible());
    Grid->SetEditorMode(false);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopAlwaysShowEditor});
    EXPECT_TRUE(Grid->CanShowEditor()) << "always shown, active or not";
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    EXPECT_FALSE(Grid->GridOptions().Contains(gopAlwaysShowEditor)) << "whole rows take the always-shown editor off";
    EXPECT_FALSE(Grid->InplaceEditor()->EditVisible());
    Grid->SetFocus();
    Pump();
    Grid->SetEditorMode(true);
    EXPECT_FALSE(Grid->CanShowEditor()) << "whole rows are never edited in place";
    EXPECT_FALSE(Grid->InplaceEditor()->EditVisible());
}

// Whole rows selected as soon as the option is on, range selection or not; the focus rectangle
// spans the row, so a pixel scroll repaints that row whole while other rows repaint only the
// strip the scroll uncovered.
TEST_F(GridTest, WholeRowsSelectTheCurrentRowAndAPixelScrollRepaintsItWhole) {
    Grid->SetColCount(20);
    Place(320, 120);
    ASSERT_TRUE(Grid->GridOptions().Contains(gopRangeSelect));
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    // Row selection, added on top of range selection, turns the selection into all of row 1, from
    // column 1 to column 19.
    EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 19, 1}));
    PaintAll();
    // States is cleared so Drew reports only what the key's scroll repainted.
    Grid->States.clear();
    Key(ui::VK_RIGHT);
    Grid->UpdateWindow();
    // Twenty columns in 320 pixels scroll by pixels under row selection, so DataOffset is nonzero
    // after one step right.
    ASSERT_GT(Grid->DataOffset(), 0);
    const int last = Grid->ComputeLayout().Horz.LastWholeCell;
    // Every shown column of row 1, the focused row, is repainted. Row 3 repaints only the column
    // past the last whole one, which is the strip the scroll uncovered.
    for (int c = Grid->LeftCol(); c <= last; ++c) EXPECT_TRUE(Drew(c, 1)) << c;
    EXPECT_FALSE(Drew(Grid->LeftCol(), 3)) << "an unselected row keeps what the scroll moved";
    EXPECT_TRUE(Drew(last + 1, 3)) << "the uncovered strip";
}

// A grid that leaves its cells to the deriving grid: what it does not draw shows the grid's
// colour after a scroll or a cell's repaint, not what stood there before.
class GridErase : public GridHooks {
protected:
    void SetUp() override {
        // The memory surface factory is installed before the fixture's SetUp, so the form is
        // created with a raster. TearDown frees the form before the factory is reset.
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        GridHooks::SetUp();
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        GridHooks::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
    uint32_t At(int X, int Y) {
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        const TPoint o = Grid->ClientToParent(TPoint{X, Y}, Form);
        return raster->ScanLine(o.Y)[o.X] & 0x00FFFFFF;
    }
    static uint32_t Pixel(ui::TColor C) {
        const ui::TColorRef c = ui::ColorToRGB(C);
        return (uint32_t(ui::GetRValue(c)) << 16) | (uint32_t(ui::GetGValue(c)) << 8) | ui::GetBValue(c);
    }
};

// Paints every data cell red while told to, and nothing otherwise.
class TMarkingGrid : public TPickyGrid {
    RTL_CLASS(TMarkingGrid, TPickyGrid)
public:
    using TPickyGrid::TPickyGrid;
    // Only data cells (column and row above 0) are filled red while Mark is set. Every call is
    // logged in Drawn either way.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override {
        if (Mark && ACol > 0 && ARow > 0) {
            Canvas()->Brush()->SetColor(ui::clRed);
            Canvas()->FillRect(ARect);
        }
        TTestGrid::Drawn.push_back({ACol, ARow});
        (void)AState;
    }
    bool Mark = true;
};

// SetBaseDefaultDrawing(false) leaves cell painting to TMarkingGrid. Once Mark is off, anything
// the grid repaints shows its own colour, and red remains only where pixels were kept.
TEST_F(GridErase, WithoutDefaultDrawingUncoveredCellsAreErasedToTheGridColour) {
    Grid->Free();
    auto* g = rtl::Create<TMarkingGrid>(Form);
    g->SetBorderStyle(ui::TBorderStyle::bsNone);
    g->SetScrollBars(ui::TScrollStyle::ssNone);
    g->SetRowCount(20);
    g->SetBaseDefaultDrawing(false);
    Grid = g;
    Place(320, 120);
    Grid->Invalidate();
    Pump();
    Grid->UpdateWindow();
    const TRect cell = Grid->SingleCellRect(2, 2);
    const int x = cell.Left + 10, y = cell.Top + 10;
    ASSERT_EQ(At(x, y), Pixel(ui::clRed));
    g->Mark = false;
    // While locked, InvalidateCell repaints nothing, so the red stays until UnlockPaint and a
    // fresh invalidation.
    Grid->LockPaint();
    Grid->InvalidateCell(2, 2);
    Pump();
    Grid->UpdateWindow();
    EXPECT_EQ(At(x, y), Pixel(ui::clRed)) << "a locked grid leaves its picture";
    Grid->UnlockPaint();
    Grid->InvalidateCell(2, 2);
    Pump();
    Grid->UpdateWindow();
    EXPECT_EQ(At(x, y), Pixel(Grid->Color())) << "a repainted cell";
    // Rows move up by one; the strip they uncover at the bottom is painted anew.
    const int low = Grid->ClientHeight() - 8;
    ASSERT_EQ(At(x, low), Pixel(ui::clRed));
    Grid->Perform(ui::WM_VSCROLL, ui::MakeWParam(ui::SB_LINEDOWN, 0), 0);
    Pump();
    Grid->UpdateWindow();
    ASSERT_EQ(Grid->TopRow(), 2);
    EXPECT_EQ(At(x, low), Pixel(Grid->Color())) << "the strip a scroll uncovered";
    // Cell (2,4) after the scroll sits where row 5 stood, so its red was moved, not redrawn.
    EXPECT_EQ(At(x, Grid->SingleCellRect(2, 4).Top + 10), Pixel(ui::clRed)) << "the rows moved up keep their picture";
}

}  // namespace
