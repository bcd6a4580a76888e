// Keyboard navigation, mouse states, sizing and moving, cell clicks, and the in-place editor.
#include <gtest/gtest.h>

#include "framework/ui/Clipbrd.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

using Cell = TGridCoord;

// The last cell is (19, 99), since column and row 0 are fixed. Ctrl+End must both make it current
// and scroll to the top-left that MaxTopLeft gives for it.
TEST_F(GridTest, CtrlEndGoesToTheLastCellAndShowsIt) {
    Grid->SetColCount(20);
    Grid->SetRowCount(100);
    Place();
    KeyWith({ui::VK_CONTROL}, ui::VK_END);
    EXPECT_EQ(Grid->Current(), (Cell{19, 99}));
    EXPECT_EQ(Grid->TopRow(), Grid->MaxTopLeft(Cell{19, 99}).Y);
    EXPECT_EQ(Grid->LeftCol(), Grid->MaxTopLeft(Cell{19, 99}).X);
    KeyWith({ui::VK_CONTROL}, ui::VK_HOME);
    // Ctrl+Home returns to the first non-fixed cell (1, 1) and scrolls back to row 1.
    EXPECT_EQ(Grid->Current(), (Cell{1, 1}));
    EXPECT_EQ(Grid->TopRow(), 1);
}

TEST_F(GridTest, HomeAndEndWithRowSelectMoveBetweenRows) {
    Grid->SetRowCount(50);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Place();
    // With gopRowSelect, End and Home move between rows: End goes to the last row, 49, and Home
    // goes to row 1 without changing the column.
    Key(ui::VK_END);
    EXPECT_EQ(Grid->Row(), 49);
    Key(ui::VK_HOME);
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_EQ(Grid->Col(), 1);
    // The selection anchor's X is column 4, so the selection runs to the last column of the grid
    // and covers whole rows.
    EXPECT_EQ(Grid->SelectionAnchor().X, 4);
}

TEST_F(GridTest, TabAndShiftTabWrapAndSkipColumnsWithoutATabStop) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopTabs});
    // Column 1 loses its tab stop, so the tab walk over columns 1 to 4 stops only at 2, 3 and 4.
    Grid->SetTabStops(1, 0);
    Place();
    Grid->FocusCell(2, 1, true);
    struct Step {
        bool Back;
        Cell Expected;
    };
    // Steps from (2, 1): Tab reaches 3 and 4, then wraps to (2, 2). Shift+Tab from (2, 2) skips
    // column 1 back to (4, 1). Going back from (2, 1) wraps to the last cell (4, 4), and Tab from
    // there wraps to (2, 1).
    const Step steps[] = {
        {false, {3, 1}}, {false, {4, 1}}, {false, {2, 2}},  // past column 1 to the next row
        {true, {4, 1}},                                     // back over column 1 to the previous row
        {true, {3, 1}},  {true, {2, 1}},  {true, {4, 4}},   // from the first row to the last
        {false, {2, 1}},                                    // from the last cell to the first
    };
    for (const Step& s : steps) {
        if (s.Back)
            KeyWith({ui::VK_SHIFT}, ui::VK_TAB);
        else
            Key(ui::VK_TAB);
        EXPECT_EQ(Grid->Current(), s.Expected) << (s.Back ? "shift+tab" : "tab");
        // Each step must leave the anchor on the current cell, so no step leaves a range behind.
        EXPECT_EQ(Grid->SelectionAnchor(), Grid->Current()) << "tab never extends a range";
    }
}

// From a frozen column the tab walk never comes back to the current column: with no scrollable
// column to stop at, Tab must give up instead of walking round for ever.
TEST_F(GridTest, TabFromAFrozenColumnFindsTheNextTabStopOrStays) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopTabs});
    // With two fixed columns and one of them frozen, column 1 is a frozen data column and column 0
    // is the title column.
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Place();
    struct Case {
        int StopAt;  // the one scrollable column with a tab stop, or -1 for none
        bool Back;
        Cell Expected;
    };
    const Case cases[] = {
        {3, false, {3, 2}},
        {3, true, {3, 1}},
        {-1, false, {1, 2}},
        {-1, true, {1, 2}},
    };
    for (const Case& c : cases) {
        // Each case resets the tab stops of every scrollable column, so only c.StopAt keeps one,
        // or none does when it is -1.
        for (int col = 2; col < Grid->ColCount(); ++col) Grid->SetTabStops(col, col == c.StopAt ? 1 : 0);
        Grid->FocusCell(1, 2, true);
        ASSERT_EQ(Grid->Current(), (Cell{1, 2}));
        if (c.Back)
            KeyWith({ui::VK_SHIFT}, ui::VK_TAB);
        else
            Key(ui::VK_TAB);
        // With column 3 as the stop, Tab from (1, 2) goes to (3, 2) and Shift+Tab goes back to (3,
        // 1) on the previous row. With no stop, both keys leave the cell at (1, 2).
        EXPECT_EQ(Grid->Current(), c.Expected) << "stop at " << c.StopAt << (c.Back ? " shift+tab" : " tab");
    }
}

TEST_F(GridTest, ArrowsReachFrozenColumnsAndShiftExtendsTheRange) {
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Place();
    // The cell starts in column 2, the first scrollable column, not in the frozen column.
    EXPECT_EQ(Grid->Col(), 2);
    Key(ui::VK_LEFT);
    EXPECT_EQ(Grid->Col(), 1) << "the frozen column is a data column";
    Key(ui::VK_LEFT);
    EXPECT_EQ(Grid->Col(), 1);
    // Home goes to column 2, not to the frozen column 1 that Left just reached.
    Key(ui::VK_HOME);
    EXPECT_EQ(Grid->Col(), 2);
    KeyWith({ui::VK_SHIFT}, ui::VK_DOWN);
    KeyWith({ui::VK_SHIFT}, ui::VK_RIGHT);
    // From (2, 1), Shift+Down then Shift+Right extend the range to columns 2 to 3 and rows 1 to 2.
    EXPECT_EQ(Grid->Selection(), (TGridRect{2, 1, 3, 2}));
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(GridTest, AClickMakesItsRowCurrentUnderFrozenRowsAndWhenScrolled) {
    Grid->SetRowCount(40);
    // Row 0 is the title row and row 1 is the frozen row. Scrolling rows start at 2.
    Grid->SetFixedRows(2);  // a title row and a frozen row
    Grid->SetFrozenRowCount(1);
    Place(320, 200);
    struct TCase {
        const char* Name;
        int Top;         // the first scrolling row shown
        int RowFromTop;  // -1: the frozen row; -2: the last whole row shown
    };
    const TCase cases[] = {
        {"under the frozen row", 2, 0},
        {"the frozen row", 2, -1},
        {"scrolled", 12, 3},
        {"last row shown", 2, -2},
        {"scrolled, last row shown", 20, -2},
        {"the grid's last row", -1, -2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A negative Top stands for scrolling to the very end with SB_BOTTOM instead of setting
        // TopRow.
        if (c.Top >= 0)
            Grid->SetTopRow(c.Top);
        else
            Grid->Perform(ui::WM_VSCROLL, ui::SB_BOTTOM, 0);
        Pump();
        // The min keeps the target a real row of the grid when the last whole cell runs past
        // RowCount - 1.
        const int lastWhole = std::min(Grid->ComputeLayout().Vert.LastWholeCell, Grid->RowCount() - 1);
        const int row = c.RowFromTop == -1 ? 1 : c.RowFromTop == -2 ? lastWhole : Grid->TopRow() + c.RowFromTop;
        // TopRow is read after the scroll but before the click, so the final check catches only
        // scrolling caused by the click.
        const int top = Grid->TopRow();
        const TPoint p = Inside(2, row);
        Click(p.X, p.Y);
        EXPECT_EQ(Grid->Row(), row);
        EXPECT_EQ(Grid->Col(), 2);
        EXPECT_EQ(Grid->TopRow(), top) << "a row shown whole needs no scrolling";
    }
}

TEST_F(GridTest, TheColumnSizingZoneLiesThreePixelsBeforeAndFourAfterTheLine) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing, gopRowSizing});
    Place();
    // Line at x = 129, the right edge of column 1.
    const int line = 65 + 64;  // after column 1
    int index = -1;
    struct Probe {
        int X, Y;
        TGridStateEh State;
        int Index;
    };
    // The zone is 126 to 133 in the title row at y = 5, and a column line gives nothing further
    // down at y = 40. The row line at y = 49 sizes row 1 only inside the fixed column.
    const Probe probes[] = {
        {line - 3, 5, gsColSizing, 1}, {line + 4, 5, gsColSizing, 1}, {line + 5, 5, gsNormal, -1},
        {line - 4, 5, gsNormal, -1},   {line, 40, gsNormal, -1},  // not in the title row
        {30, 24 + 25, gsRowSizing, 1}, {30, 40, gsNormal, -1},    // the row line in the fixed column
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(Grid->SizingStateAt(p.X, p.Y, index), p.State) << p.X << "," << p.Y;
        EXPECT_EQ(index, p.Index) << p.X << "," << p.Y;
    }
    // The cursor follows the zone under each move: crHSplit over a column line, crVSplit over a
    // row line, and neither over a data cell.
    Mouse(ui::WM_MOUSEMOVE, line + 2, 5);
    EXPECT_EQ(ui::GetCursorShape(), ui::crHSplit);
    Mouse(ui::WM_MOUSEMOVE, 30, 24 + 25);
    EXPECT_EQ(ui::GetCursorShape(), ui::crVSplit);
    Mouse(ui::WM_MOUSEMOVE, 200, 60);
    EXPECT_NE(ui::GetCursorShape(), ui::crVSplit);
    // Pressing 3 pixels before the line starts sizing. Releasing at the same point keeps the width
    // at 64.
    Mouse(ui::WM_LBUTTONDOWN, line - 3, 5);
    EXPECT_EQ(Grid->GridState(), gsColSizing);
    Mouse(ui::WM_LBUTTONUP, line - 3, 5);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    EXPECT_EQ(Grid->ColWidths(1), 64) << "released on the line: same width";
}

TEST_F(GridTest, DraggingAWidthDownToOnePixelChangesNothingAndTwoIsAccepted) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing});
    Place();
    const int line = 65 + 64;
    for (int width : {1, 2, 40}) {
        // The press lands 1 pixel past the line, and each move keeps that offset. Releasing at 65
        // + width + 1 therefore puts the line at 65 + width, which asks for exactly width pixels.
        Mouse(ui::WM_LBUTTONDOWN, line + 1, 5);
        Mouse(ui::WM_MOUSEMOVE, 65 + width + 1, 5);  // the offset to the line is kept
        Mouse(ui::WM_LBUTTONUP, 65 + width + 1, 5);
        // Without this reset, the next loop's press could count as a double click of this one.
        ui::ResetDoubleClick();
        if (width == 1)
            EXPECT_EQ(Grid->ColWidths(1), 64);
        else
            EXPECT_EQ(Grid->ColWidths(1), width);
        // The width is restored so each drag starts from the same 64-pixel column.
        Grid->SetColWidths(1, 64);
    }
}

TEST_F(GridTest, CancelModeEndsEveryMouseState) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing, gopRowMoving});
    Place();
    // x = 128 in the title row lies inside column 1's sizing zone.
    Mouse(ui::WM_LBUTTONDOWN, 128, 5);
    ASSERT_EQ(Grid->GridState(), gsColSizing);
    Grid->Perform(ui::WM_CANCELMODE);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    // Capture and the double-click memory are cleared so the next press starts a fresh state.
    ui::ReleaseCapture();
    ui::ResetDoubleClick();
    const TPoint p = Inside(2, 2);
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    ASSERT_EQ(Grid->GridState(), gsSelecting);
    Grid->Perform(ui::WM_CANCELMODE);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    ui::ReleaseCapture();
    ui::ResetDoubleClick();
    // A press at x = 10 is on row 3's header, which starts row moving.
    Mouse(ui::WM_LBUTTONDOWN, 10, Inside(0, 3).Y);
    ASSERT_EQ(Grid->GridState(), gsRowMoving);
    Grid->Perform(ui::WM_CANCELMODE);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    // The timer went with the state.
    Clock.Advance(200);
    // 200 ms would fire any scroll or move timer still pending. The current cell stays at (2, 2),
    // where the selecting press left it.
    Pump();
    EXPECT_EQ(Grid->Current(), (Cell{2, 2}));
}

TEST_F(GridTest, HoldingTheMouseBelowTheGridExtendsTheSelectionOnEveryTick) {
    Grid->SetRowCount(100);
    // A 120-pixel-high client makes y = 200 lie below the grid.
    Place(320, 120);
    const TPoint p = Inside(2, 2);
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    ASSERT_EQ(Grid->GridState(), gsSelecting);
    Mouse(ui::WM_MOUSEMOVE, p.X, 200);
    EXPECT_EQ(Grid->SelectionAnchor(), (Cell{2, 2})) << "no cell under the mouse";
    // Each 60 ms tick extends the anchor one row: 3, 4, 5, 6, 7.
    for (int tick = 1; tick <= 5; ++tick) {
        Clock.Advance(60);
        Pump();
        EXPECT_EQ(Grid->SelectionAnchor().Y, 2 + tick);
    }
    // After five ticks, row 7 is the last whole row shown, so TopRow is 7 minus the number of
    // whole rows past the top.
    EXPECT_EQ(Grid->TopRow(), 7 - (Grid->ComputeLayout().Vert.LastWholeCell - Grid->TopRow()));
    Mouse(ui::WM_LBUTTONUP, p.X, 200);
    // 600 ms after the release would add about ten more rows if the timer were still running.
    Clock.Advance(600);
    Pump();
    EXPECT_EQ(Grid->Selection(), (TGridRect{2, 2, 2, 7})) << "the timer stopped with the release";
    EXPECT_EQ(Grid->Current(), (Cell{2, 2}));
}

TEST_F(GridTest, DraggingARowHeaderMovesTheRowAndReleasingOnTheOriginMovesNothing) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowMoving});
    Place();
    // Pressing and releasing on row 1's header without moving records no move.
    Mouse(ui::WM_LBUTTONDOWN, 10, Inside(0, 1).Y);
    Mouse(ui::WM_LBUTTONUP, 10, Inside(0, 1).Y);
    EXPECT_TRUE(Grid->Moves.empty());
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, 10, Inside(0, 1).Y);
    // The drag is tracked over the data cells. Releasing on row 3 records one move of row 1 to row
    // 3, and the current row follows it.
    Mouse(ui::WM_MOUSEMOVE, Inside(2, 2).X, Inside(2, 2).Y);  // tracked over the data cells
    Mouse(ui::WM_MOUSEMOVE, Inside(2, 3).X, Inside(2, 3).Y);
    Mouse(ui::WM_LBUTTONUP, Inside(2, 3).X, Inside(2, 3).Y);
    EXPECT_EQ(Grid->Moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(Grid->Row(), 3) << "the current row moved with it";
}

TEST_F(GridTest, AColumnDraggedFarPastTheRightEdgeScrollsOneColumnEverySixtyTwoMilliseconds) {
    Grid->SetColCount(20);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColMoving});
    Place(320, 120);
    const int limit = Grid->ComputeLayout().Horz.ScrollLimit;
    // At least 200 pixels of screen must lie right of the scroll limit, so the point limit + 200
    // is still on the screen.
    ASSERT_GE(ui::GetSystemMetrics(ui::SM_CXSCREEN) - Grid->ClientToScreen(TPoint{limit, 0}).X, 200);
    // Pressing column 1's title at y = 5 starts column moving.
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, limit + 200, 5);
    Clock.Advance(60);
    Pump();
    EXPECT_EQ(Grid->LeftCol(), 1) << "the first tick moves the target to the last whole column";
    // After the first tick, each further column scrolls exactly 62 ms after the previous one. At
    // 61 ms LeftCol has not changed, and 1 ms later it has.
    for (int left = 2; left <= 4; ++left) {
        Clock.Advance(61);
        Pump();
        EXPECT_EQ(Grid->LeftCol(), left - 1);
        Clock.Advance(1);
        Pump();
        EXPECT_EQ(Grid->LeftCol(), left);
    }
    Mouse(ui::WM_LBUTTONUP, limit + 200, 5);
    // One move is recorded for the release: column 1 to the last whole column after scrolling.
    ASSERT_EQ(Grid->Moves.size(), 1u);
    EXPECT_EQ(Grid->Moves[0].first, 1);
    EXPECT_EQ(Grid->Moves[0].second, Grid->ComputeLayout().Horz.LastWholeCell);
}

TEST_F(GridTest, CellClicksFireOnlyForAReleaseInThePressedCell) {
    Place();
    std::vector<std::tuple<Cell, ui::TMouseButton, int, int>> clicks;
    Grid->OnCellMouseClick = [&](TCustomGridEh*, Cell C, ui::TMouseButton B, ui::TShiftState, int X, int Y) {
        clicks.emplace_back(C, B, X, Y);
    };
    // Cell (2, 2) is pressed at its rectangle's offset (7, 5), and the click reports X and Y
    // relative to the cell, as 7 and 5.
    const TRect r = Grid->SingleCellRect(2, 2);
    Click(r.Left + 7, r.Top + 5, true);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(std::get<0>(clicks[0]), (Cell{2, 2}));
    EXPECT_EQ(static_cast<int>(std::get<1>(clicks[0])), 1);
    EXPECT_EQ(std::get<2>(clicks[0]), 7);
    EXPECT_EQ(std::get<3>(clicks[0]), 5);
    ui::ResetDoubleClick();
    Mouse(ui::WM_RBUTTONDOWN, r.Left + 7, r.Top + 5);
    // The release at r.Right + 7 falls in the next cell, so no cell click fires.
    Mouse(ui::WM_RBUTTONUP, r.Right + 7, r.Top + 5);
    EXPECT_EQ(clicks.size(), 1u) << "released in another cell";
    // A left press selects: the click after it is not a cell click.
    Click(r.Left + 7, r.Top + 5);
    EXPECT_EQ(clicks.size(), 1u);
    // With gopEditing, a left click on the cell does fire a cell click, reported with mbLeft.
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    Click(r.Left + 7, r.Top + 5);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(std::get<1>(clicks[1]), ui::mbLeft);
}

TEST_F(GridTest, SizingLinesAreDrawnWithTheXorPenOutsideAPaint) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing});
    Place();
    // Painting first and then clearing the surface leaves only the drag's drawing recorded.
    Paint();
    Surface()->Clear();
    Mouse(ui::WM_LBUTTONDOWN, 129, 5);
    Mouse(ui::WM_MOUSEMOVE, 150, 5);
    const auto lines = Surface()->OfKind(ui::TDrawOp::PolyPolyline);
    // With the xor pen, drawing the same line again erases it. The move from 129 to 150 therefore
    // gives three polylines.
    ASSERT_EQ(lines.size(), 3u) << "drawn, erased, drawn again";
    EXPECT_EQ(lines[0]->Pen.Mode, ui::TPenMode::pmXor);
    // The line's points are in the form's coordinates, so the grid's left edge in the form is
    // subtracted to get 150.
    const int left = Grid->ClientToParent(TPoint{0, 0}, Form).X;
    EXPECT_EQ(lines[2]->Points[0].X - left, 150);
    Mouse(ui::WM_LBUTTONUP, 150, 5);
    // The release at 150 is 21 pixels right of the press at 129, so the column grows from 64 to
    // 85.
    EXPECT_EQ(Grid->ColWidths(1), 64 + 21);
}

// ---------------------------------------------------------------------------------------------
// In-place editor

class GridEditor : public GridTest {
protected:
    void PlaceEditing(TGridOptionsEh Extra = {}) {
        // gopTabs is added so Tab moves between cells from the editor.
        Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopTabs} + Extra);
        Place();
    }
    TInplaceEdit* Ed() { return Grid->InplaceEditor(); }
};

TEST_F(GridEditor, ACellWithoutEditLimitShowsItsTextButRefusesChangesWhileKeysStillNavigate) {
    // A Limit of -1 makes CellModifiable false, while the editor still shows and reloads text.
    Grid->Limit = -1;
    PlaceEditing({gopAlwaysShowEditor});
    Grid->SetEditorMode(true);
    ASSERT_NE(Ed(), nullptr);
    EXPECT_TRUE(Ed()->EditVisible());
    EXPECT_FALSE(Grid->CellModifiable());
    ui::Clipboard()->SetAsText("pasted");
    EXPECT_EQ(Ed()->Text(), "1,1");
    Type("x");
    Key(ui::VK_BACK);
    Key(ui::VK_DELETE);
    KeyWith({ui::VK_CONTROL}, 'V');
    KeyWith({ui::VK_CONTROL}, 'X');
    KeyWith({ui::VK_SHIFT}, ui::VK_INSERT);
    // Typing, Back, Delete, Ctrl+V, Ctrl+X, Shift+Insert and a direct paste all leave "1,1" and
    // store nothing.
    Ed()->PasteFromClipboard();
    EXPECT_EQ(Ed()->Text(), "1,1");
    EXPECT_TRUE(Grid->Stored.empty());
    // Down and Tab still move the cell, and the editor loads the new cell's text.
    Key(ui::VK_DOWN);
    EXPECT_EQ(Grid->Current(), (Cell{1, 2}));
    Key(ui::VK_TAB);
    EXPECT_EQ(Grid->Current(), (Cell{2, 2}));
    EXPECT_EQ(Ed()->Text(), "2,2");
}

TEST_F(GridEditor, EnterAlternatesBetweenTheWholeTextAndTheCaretAtTheEnd) {
    PlaceEditing({gopAlwaysShowEditor});
    Grid->SetEditorMode(true);
    // From the whole text selected, the first Enter collapses to the caret at 3 and the next
    // selects all 3 characters again. The loop checks this twice.
    Ed()->SelectAll();
    for (int i = 0; i < 2; ++i) {
        Key(ui::VK_RETURN);
        EXPECT_EQ(Ed()->SelLength(), 0);
        EXPECT_EQ(Ed()->SelStart(), 3);
        Key(ui::VK_RETURN);
        EXPECT_EQ(Ed()->SelLength(), 3);
    }
    EXPECT_EQ(Ed()->Text(), "1,1") << "Enter never reaches the edit control";
    EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(GridEditor, RightAtTheEndMovesToTheNextCellAndInTheMiddleMovesTheCaret) {
    PlaceEditing({gopAlwaysShowEditor});
    // Left moves the caret from the end, 3, to 2. Right from the middle moves the caret back to 3
    // in the same cell. Right at the end moves to column 2.
    Grid->SetEditorMode(true);  // caret at the end
    Key(ui::VK_LEFT);
    EXPECT_EQ(Ed()->CaretPos(), 2);
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Ed()->CaretPos(), 3);
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->Col(), 2);
}

TEST_F(GridEditor, TheOldCellsTextIsStoredBeforeTheNewCellLoads) {
    PlaceEditing({gopAlwaysShowEditor});
    Grid->SetEditorMode(true);
    Ed()->SelectAll();
    // "abc" replaces the text. Leaving with Down must store it into (1, 1) before (1, 2) loads, so
    // every store names (1, 1).
    Type("abc");
    Key(ui::VK_DOWN);
    ASSERT_FALSE(Grid->Stored.empty());
    bool storedOld = false;
    for (const auto& s : Grid->Stored) {
        EXPECT_EQ(s.first, std::make_pair(1, 1)) << "nothing stored into the new cell";
        storedOld = storedOld || s.second == "abc";
    }
    EXPECT_TRUE(storedOld);
    EXPECT_EQ(Ed()->Text(), "1,2");
    // Returning to (1, 1) shows "abc" because the store reached Texts.
    Key(ui::VK_UP);
    EXPECT_EQ(Ed()->Text(), "abc");
}

TEST_F(GridEditor, TypingIntoTheGridOpensTheEditorWithTheCharacterAndEnterClosesIt) {
    PlaceEditing();
    // Without gopAlwaysShowEditor, no editor exists until a character is typed. That character
    // then replaces the cell's text in the new editor.
    EXPECT_EQ(Ed(), nullptr);
    Type("q");
    ASSERT_NE(Ed(), nullptr);
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Ed()->Text(), "q");
    EXPECT_EQ(ui::GetFocus(), Ed()->Handle());
    // Enter hides the editor, stores "q" into (1, 1) and gives the focus back to the grid.
    Key(ui::VK_RETURN);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_FALSE(Ed()->EditVisible());
    EXPECT_EQ(ui::GetFocus(), Grid->Handle()) << "hiding the focused editor gives the focus to the grid";
    EXPECT_EQ(Grid->Texts[std::make_pair(1, 1)], "q");
    // F2 shows the editor again with no selection and the caret after "q", at 1.
    Key(ui::VK_F2);
    EXPECT_TRUE(Ed()->EditVisible());
    EXPECT_EQ(Ed()->SelLength(), 0);
    EXPECT_EQ(Ed()->CaretPos(), 1);
}

}  // namespace
