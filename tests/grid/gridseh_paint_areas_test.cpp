// What the base grid paints in its frozen areas, around its cells and on its current cell.
#include <gtest/gtest.h>

#include "framework/ui/StdCtrls.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

using Cell = TGridCoord;

// PlaceWithFocusElsewhere leaves cell (1,1) current, so it is still painted as selected. Because
// another control holds the focus, it gets no gdFocused state and no focus rectangle is drawn
// anywhere.
TEST_F(GridTest, ACellIsFocusedOnlyWhileTheGridIsTheActiveControl) {
    PlaceWithFocusElsewhere();
    PaintAll();
    EXPECT_FALSE(StateOf(1, 1).Contains(gdFocused));
    EXPECT_TRUE(StateOf(1, 1).Contains(gdSelected));
    EXPECT_TRUE(Surface()->OfKind(ui::TDrawOp::FocusRect).empty());
}

TEST_F(GridTest, AnAlwaysShownEditorTakesTheFocusRectanglesPlace) {
    // gopEditing is added together with gopAlwaysShowEditor. Even with editor mode switched off
    // below, the cell keeps gdFocused, yet the focus rectangle is left to the editor.
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place();
    Grid->SetEditorMode(false);
    PaintAll();
    EXPECT_TRUE(StateOf(1, 1).Contains(gdFocused));
    EXPECT_TRUE(Surface()->OfKind(ui::TDrawOp::FocusRect).empty());
}

TEST_F(GridTest, TheRoomRightOfTheColumnsAndBelowTheRowsTakesTheGridColour) {
    Place(400, 200);
    Grid->SetColor(ui::clYellow);
    PaintAll();
    bool right = false, below = false;
    // Drawing operations are recorded in the form's coordinates, so o is subtracted to compare
    // them in grid client space.
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    for (const auto* r : Surface()->OfKind(ui::TDrawOp::FillRect)) {
        // 325 is five columns of 64, each followed by a one-pixel line (5 × 65), and 125 is five
        // rows of 25 with their lines. These fills are the spare room up to 400 × 200.
        if (r->Rect.Left - o.X == 325 && r->Rect.Right - o.X == 400) right = true;
        if (r->Rect.Top - o.Y == 125 && r->Rect.Bottom - o.Y == 200) below = true;
    }
    EXPECT_TRUE(right);
    EXPECT_TRUE(below);
}

TEST_F(GridTest, DrawFocusSelectedHighlightsTheFocusedCell) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopDrawFocusSelected});
    Place();
    PaintAll();
    bool high = false;
    // The fill is matched by its top-left corner against cell (1,1), and its colour is compared
    // after ColorToRGB, since the recorded colour is a resolved RGB value.
    const TRect r = Grid->SingleCellRect(1, 1);
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    for (const auto* f : Surface()->OfKind(ui::TDrawOp::FillRect))
        if (f->Rect.Left - o.X == r.Left && f->Rect.Top - o.Y == r.Top &&
            f->Color == static_cast<ui::TColor>(ui::ColorToRGB(ui::clHighlight)))
            high = true;
    EXPECT_TRUE(high);
}

// With two fixed columns and one of them frozen, index 1 is frozen and index 0 stays fixed; rows
// are set the same way. Frozen cells carry no state at all, while index 0 keeps gdFixed.
TEST_F(GridTest, FrozenCellsAreNotFixedAndTheirLinesLieBeforeTheFixedEnd) {
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Grid->SetFixedRows(2);
    Grid->SetFrozenRowCount(1);
    Grid->SetColCount(6);
    Grid->SetRowCount(6);
    Grid->GridLineColors()->Colors[0] = ui::clRed;
    Place(400, 200);
    PaintAll();
    EXPECT_TRUE(StateOf(1, 1).Empty()) << "frozen x frozen";
    EXPECT_TRUE(StateOf(1, 3).Empty()) << "frozen column x data rows";
    EXPECT_TRUE(StateOf(3, 1).Empty()) << "data columns x frozen rows";
    EXPECT_TRUE(StateOf(0, 1).Contains(gdFixed));
    EXPECT_TRUE(StateOf(1, 0).Contains(gdFixed));
    EXPECT_TRUE(StateOf(0, 3).Contains(gdFixed));
    EXPECT_TRUE(StateOf(3, 0).Contains(gdFixed));
    const TGridLayoutEh L = Grid->ComputeLayout();
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    int frozenLines = 0;
    // Each PolyPolyline holds its segments as point pairs. A horizontal pair at FixedEnd-1 of the
    // rows, or a vertical pair at FixedEnd-1 of the columns, is a line of the frozen area. Four or
    // more are expected.
    for (const auto* r : Surface()->OfKind(ui::TDrawOp::PolyPolyline))
        for (size_t i = 0; i + 1 < r->Points.size(); i += 2) {
            const TPoint a = r->Points[i], b = r->Points[i + 1];
            if (a.Y == b.Y && a.Y - o.Y == L.Vert.FixedEnd - 1) ++frozenLines;
            if (a.X == b.X && a.X - o.X == L.Horz.FixedEnd - 1) ++frozenLines;
        }
    EXPECT_GE(frozenLines, 4);
}

}  // namespace
