// Scrolling as the user does it: the bar's arrows and thumb, the wheel, keys; what a scroll
// repaints and where the cell editor goes.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

// The helpers send real mouse and wheel input rather than scroll messages, so hits on the bar
// itself are tested as well.
class GridUserScroll : public GridTest {
protected:
    // 100 rows under a vertical bar.
    void PlaceRows() {
        Grid->SetScrollBars(ui::TScrollStyle::ssVertical);
        Grid->SetRowCount(100);
        Place(340, 200);
    }
    TPoint DownArrow() {
        // The middle of the vertical bar, which lies right of the client area, taken 3 pixels
        // above the client's bottom where the down arrow is.
        return {Grid->ClientWidth() + ui::GetSystemMetrics(ui::SM_CXVSCROLL) / 2, Grid->ClientHeight() - 3};
    }
    void Press(TPoint P) { Mouse(ui::WM_LBUTTONDOWN, P.X, P.Y); }
    void Release(TPoint P) { Mouse(ui::WM_LBUTTONUP, P.X, P.Y); }
    void Wheel(int Delta) {
        // The wheel turns at the point 50, 50 inside the grid, and the messages are pumped before
        // anything is checked.
        ui::MouseWheelInput(Delta, At(Grid, 50, 50));
        Pump();
    }
};

TEST_F(GridUserScroll, TheBarsArrowScrollsAndTakesTheFocus) {
    PlaceRows();
    auto* other = AddLog(Form, "Other", 500, 10);
    other->SetFocus();
    Pump();
    ASSERT_FALSE(Grid->Focused());
    // Clears any pending double-click so that this press counts as a single click.
    ui::ResetDoubleClick();
    Press(DownArrow());
    Release(DownArrow());
    // One arrow click scrolls one row, so TopRow goes from 1 to 2.
    EXPECT_EQ(Grid->TopRow(), 2);
    EXPECT_EQ(Grid->Row(), 1) << "the current cell stays";
    EXPECT_TRUE(Grid->Focused());
}

TEST_F(GridUserScroll, TheRowsFollowADraggedThumbOnlyWhenItIsLetGoWithoutTracking) {
    PlaceRows();
    // 8 pixels into the vertical bar, right of the client area.
    const int x = Grid->ClientWidth() + 8;
    Press({x, 20});  // the thumb, just under the arrow
    Mouse(ui::WM_MOUSEMOVE, x, 100);
    // While the thumb is dragged without gopThumbTracking, the rows do not move yet.
    EXPECT_EQ(Grid->TopRow(), 1);
    Release({x, 100});
    EXPECT_GT(Grid->TopRow(), 1);
    const int released = Grid->TopRow();
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopThumbTracking});
    // Two thirds of the way down the client, further than the first drag's 100, so the top row
    // must pass the released one.
    const int thumb = Grid->ClientHeight() * 2 / 3;
    Press({x, 100});
    Mouse(ui::WM_MOUSEMOVE, x, thumb);
    EXPECT_GT(Grid->TopRow(), released) << "with tracking the rows follow at once";
    Release({x, thumb});
}

TEST_F(GridUserScroll, AScrollRepaintsOnlyWhatItUncovers) {
    PlaceRows();
    PaintAll();
    // The last whole row before the scroll; a one-row step can only uncover rows from here on.
    const int last = Grid->ComputeLayout().Vert.LastWholeCell;
    // Clears the paint log after the full paint, so that only the scroll's repaint is recorded.
    Grid->Drawn.clear();
    ui::ResetDoubleClick();
    Press(DownArrow());
    Release(DownArrow());
    ASSERT_EQ(Grid->TopRow(), 2);
    Grid->UpdateWindow();
    const auto drawn = Grid->Drawn;
    ASSERT_FALSE(drawn.empty());
    // Every redrawn cell's row must be at or past the old last whole row; the rows above it were
    // moved on screen, not painted again.
    for (const auto& c : drawn) EXPECT_GE(c.second, last) << c.first << "," << c.second;
}

TEST_F(GridUserScroll, TheWheelIsTheHandlersFirstAndMovesTheRowOtherwise) {
    Grid->SetRowCount(20);
    Place();
    // A handler that sets Handled takes the wheel, so the grid's row stays at 1.
    Grid->OnMouseWheelDown = [](rtl::TObject*, ui::TShiftState, TPoint, bool& Handled) { Handled = true; };
    Wheel(-120);
    EXPECT_EQ(Grid->Row(), 1);
    Grid->OnMouseWheelDown = nullptr;
    Wheel(-120);
    EXPECT_EQ(Grid->Row(), 2);
    // Two wheel steps up from row 2 would reach row 0, but the first scrolled row, 1, is the
    // limit.
    Wheel(120);
    Wheel(120);
    EXPECT_EQ(Grid->Row(), 1) << "never above the first scrolled row";
}

TEST_F(GridUserScroll, KeysMoveTheCellWithAClickNotificationAndTabOnlyWhenAsked) {
    int clicks = 0;
    Grid->OnClick = [&](rtl::TObject*) { ++clicks; };
    // A second control is there so that the form has somewhere to send a Tab.
    AddLog(Form, "Other", 500, 10);
    Place();
    Key(ui::VK_RIGHT);
    // One step right from column 1 makes column 2 current and fires OnClick once.
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(clicks, 1);
    Key(ui::VK_TAB, '\t');
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_FALSE(Grid->Focused()) << "without gopTabs the form takes the Tab";
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopTabs});
    Grid->SetFocus();
    Pump();
    Key(ui::VK_TAB, '\t');
    EXPECT_EQ(Grid->Col(), 3);
    EXPECT_TRUE(Grid->Focused());
}

TEST_F(GridUserScroll, TheEditorMovesWithTheScrolledColumns) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(20);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place(320, 200);
    Grid->SetCol(3);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    const int left = Grid->InplaceEditor()->Left();
    Grid->Perform(ui::WM_HSCROLL, ui::MakeWParam(ui::SB_LINEDOWN, 0), 0);
    EXPECT_EQ(Grid->LeftCol(), 2);
    // One column step moves the editor left by the width of a column with its line, 65.
    EXPECT_EQ(Grid->InplaceEditor()->Left(), left - 65);
}

// Scrolled out of sight the editor hides and leaves the focus to the grid; scrolled back it
// shows over its cell again with the focus and the text typed before, which its cell keeps.
TEST_F(GridUserScroll, TheEditorScrolledOutOfSightComesBackWithItsTextAndTheFocus) {
    // Runs the same steps with and without gopAlwaysShowEditor; each pass sets the option afresh
    // and ends by closing the editor and clearing Texts, so the next pass starts clean.
    for (const bool always : {true, false}) {
        SCOPED_TRACE(always ? "always shown" : "shown on demand");
        Grid->SetRowCount(40);
        Grid->SetScrollBars(ui::TScrollStyle::ssVertical);
        Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopAlwaysShowEditor} + TGridOptionsEh{gopEditing} +
                             (always ? TGridOptionsEh{gopAlwaysShowEditor} : TGridOptionsEh{}));
        Place(320, 150);
        Grid->FocusCell(1, 2, true);
        Grid->SetEditorMode(true);
        TInplaceEdit* ed = Grid->InplaceEditor();
        ASSERT_NE(ed, nullptr);
        ASSERT_EQ(ui::GetFocus(), ed->Handle());
        // Selects all of the editor's text so that the typed word replaces the cell's text.
        ed->SelectAll();
        Type("typed");
        // Two pages down put row 2 above the rows shown.
        for (int i = 0; i < 2; ++i) Grid->Perform(ui::WM_VSCROLL, ui::MakeWParam(ui::SB_PAGEDOWN, 0), 0);
        Pump();
        ASSERT_GT(Grid->TopRow(), 2);
        EXPECT_FALSE(ed->EditVisible());
        EXPECT_EQ(ui::GetFocus(), Grid->Handle());
        Grid->Perform(ui::WM_VSCROLL, ui::MakeWParam(ui::SB_TOP, 0), 0);
        Pump();
        EXPECT_TRUE(ed->EditVisible());
        EXPECT_EQ(ed->BoundsRect(), Grid->SingleCellRect(1, 2));
        EXPECT_EQ(ui::GetFocus(), ed->Handle());
        EXPECT_EQ(ed->Text(), "typed");
        // Moving down stores the edit, which is what puts "typed" into Texts for cell (1,2).
        Key(ui::VK_DOWN);
        EXPECT_EQ(Grid->Texts[std::make_pair(1, 2)], "typed");
        Grid->SetEditorMode(false);
        Grid->Texts.clear();
    }
}

TEST_F(GridUserScroll, RowSelectPutsTheCellAtTheFirstShownColumnWithoutAnAlwaysShownEditor) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place();
    Grid->SetCol(3);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    // Row select moves the current column to 1 and takes gopAlwaysShowEditor out of the options.
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_FALSE(Grid->GridOptions().Contains(gopAlwaysShowEditor));
}

// A lone column wider than the grid scrolls inside itself; what is painted and clicked later
// stands where the bar put it.
TEST_F(GridUserScroll, ALoneColumnIsPaintedAndHitWhereItsBarPutIt) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(1);
    Grid->SetColWidths(0, 1000);
    Place(320, 200);
    Grid->Perform(ui::WM_HSCROLL, ui::MakeWParam(ui::SB_PAGEDOWN, 0), 0);
    // The lone column has scrolled by one client width, 320 pixels.
    ASSERT_EQ(Grid->SingleColumnOffset(), 320);
    PaintAll();
    // The draw records are in form coordinates, so the grid's origin in the form is subtracted
    // from them.
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    int seen = 0;
    for (const ui::TDrawRecord* r : Surface()->OfKind(ui::TDrawOp::Text))
        if (r->Text == CellText(0, 2)) {
            ++seen;
            // The cell's text is drawn 2 pixels in from the column's start, which now lies 320
            // pixels left of the client.
            EXPECT_EQ(r->Rect.Left - o.X, 2 - 320);
        }
    EXPECT_EQ(seen, 1);
    // Client point 10, 60 still hits column 0 in row 2 after the scroll.
    EXPECT_EQ(Grid->MouseCoord(10, 60), (TGridCoord{0, 2}));
    Grid->Perform(ui::WM_HSCROLL, ui::MakeWParam(ui::SB_TOP, 0), 0);
    PaintAll();
    for (const ui::TDrawRecord* r : Surface()->OfKind(ui::TDrawOp::Text))
        if (r->Text == CellText(0, 2)) {
            EXPECT_EQ(r->Rect.Left - o.X, 2);
        }
}

TEST_F(GridUserScroll, ACellOutsideTheLeadingAndScrolledCellsCannotBeMadeCurrent) {
    Grid->SetContraColCount(1);
    Place();
    // With the default five columns and one contra column, index 5 is the contra column, which
    // cannot be made current.
    EXPECT_EQ(ErrorOf([&] { Grid->SetCol(5); }), "Grid index out of range") << "a contra column";
    EXPECT_EQ(ErrorOf([&] { Grid->SetRow(-1); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->MoveCurrent(1, 5, true, true); }), "Grid index out of range");
    // None of the rejected calls changed the current cell.
    EXPECT_EQ(Grid->Current(), (TGridCoord{1, 1}));
}

}  // namespace
