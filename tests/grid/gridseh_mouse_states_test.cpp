// What a press, a drag and a release do in each zone of the base grid, as the mouse delivers them:
// focus, sizing and moving lines, hooks that refuse, handlers that raise, and cell clicks.
#include <gtest/gtest.h>

#include "framework/ui/StdCtrls.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

using Cell = TGridCoord;

// Records every end-of-move question with its origin and destination, and lets a test refuse the
// move through EndOk.
class MoveGrid : public TTestGrid {
    RTL_CLASS(MoveGrid, TTestGrid)
public:
    using TTestGrid::TTestGrid;
    bool CanEndColumnMove(int& O, int& D, TPoint P) override {
        // The pair is recorded before the base call, which gets O and D by reference.
        EndAsked.push_back({O, D});
        return EndOk && TTestGrid::CanEndColumnMove(O, D, P);
    }
    bool EndOk = true;
    std::vector<std::pair<int, int>> EndAsked;
};

class GridMouseStates : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // The fixture's grid is freed and replaced, so that Grid points to a MoveGrid and H() can
        // downcast it.
        Grid->Free();
        Grid = rtl::Create<MoveGrid>(Form);
        Grid->SetName("Grid");
        // With no border and no scroll bars, the mouse positions used below line up with the
        // layout values from ComputeLayout.
        Grid->SetBorderStyle(ui::TBorderStyle::bsNone);
        Grid->SetScrollBars(ui::TScrollStyle::ssNone);
    }
    MoveGrid* H() { return static_cast<MoveGrid*>(Grid); }
};

TEST_F(GridMouseStates, APressWhileAnotherControlKeepsTheFocusDoesNothing) {
    auto* other = PlaceWithFocusElsewhere();
    // The other control takes the focus back as it leaves, so the grid never gets it.
    other->OnExit = [&](rtl::TObject*) { other->SetFocus(); };
    int downs = 0;
    Grid->OnMouseDown = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++downs; };
    const TPoint p = Inside(3, 3);
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    // The press is dropped whole: no cell change, no state, no OnMouseDown and no capture.
    EXPECT_EQ(Grid->Current(), (Cell{1, 1}));
    EXPECT_EQ(Grid->GridState(), gsNormal);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ui::GetCapture(), 0u);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
}

TEST_F(GridMouseStates, TheRightButtonTakesTheFocusAndSelectsNothing) {
    PlaceWithFocusElsewhere();
    const TPoint p = Inside(3, 3);
    ui::ResetDoubleClick();
    Mouse(ui::WM_RBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_RBUTTONUP, p.X, p.Y);
    EXPECT_EQ(Form->ActiveControl(), Grid);
    EXPECT_EQ(Grid->Current(), (Cell{1, 1})) << "the right button selects nothing";
}

TEST_F(GridMouseStates, AShiftPressMovesOnlyTheAnchor) {
    Place();
    const TPoint p = Inside(3, 3);
    // The shift key is held across the press and release and released before the pump. The anchor
    // goes to the pressed cell while the current cell stays at 1,1.
    ui::KeyInput(ui::VK_SHIFT, true);
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    ui::KeyInput(ui::VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Grid->Current(), (Cell{1, 1}));
    EXPECT_EQ(Grid->SelectionAnchor(), (Cell{3, 3}));
}

TEST_F(GridMouseStates, WithEditingAPressOnTheCurrentCellOpensTheEditorAndEveryPressClicks) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    Place();
    int clicks = 0;
    Grid->OnClick = [&](rtl::TObject*) { ++clicks; };
    const TPoint p = Inside(1, 1);
    // Pressing the cell that is already current turns on editor mode, and each press counts as one
    // click.
    Click(p.X, p.Y);
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_EQ(clicks, 1);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    const TPoint q = Inside(2, 3);
    Click(q.X, q.Y);
    EXPECT_EQ(Grid->Current(), (Cell{2, 3}));
    EXPECT_EQ(clicks, 2);
}

TEST_F(GridMouseStates, SelectingClicksOnTheRelease) {
    Place();
    int clicks = 0;
    Grid->OnClick = [&](rtl::TObject*) { ++clicks; };
    const TPoint p = Inside(3, 3);
    // This resets the double-click timing, so that the press is not taken as the second half of a
    // double click.
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    const int afterPress = clicks;
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    EXPECT_EQ(clicks, afterPress + 1);
}

TEST_F(GridMouseStates, ADoubleClickNotifiesOnceAndSelectsNothing) {
    Place();
    int dbl = 0;
    Grid->OnDblClick = [&](rtl::TObject*) { ++dbl; };
    const TPoint p = Inside(2, 2);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    // The second press is a double click: it starts no selecting state, and OnDblClick fires once.
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    EXPECT_EQ(dbl, 1);
}

TEST_F(GridMouseStates, APressOnASizingLineIsNoMouseDownButItsReleaseIsAMouseUp) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing});
    Place();
    int downs = 0, ups = 0;
    Grid->OnMouseDown = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++downs; };
    Grid->OnMouseUp = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++ups; };
    Mouse(ui::WM_LBUTTONDOWN, 129, 5);
    EXPECT_EQ(downs, 0);
    Mouse(ui::WM_LBUTTONUP, 129, 5);
    EXPECT_EQ(ups, 1);
    ui::ResetDoubleClick();
    Click(Inside(2, 2).X, Inside(2, 2).Y);
    EXPECT_EQ(downs, 1);
}

TEST_F(GridMouseStates, InTheFixedColumnARowLineSizesAndTheRestMovesTheRow) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSizing, gopRowMoving});
    Place();
    // Row 0 with its line takes 25 pixels and row 1 covers 25..48, so its line is at 49. Dragging
    // 10 down gives 24 + 10 = 34.
    const int line = 25 + 24;  // after row 1
    Mouse(ui::WM_LBUTTONDOWN, 30, line + 2);
    EXPECT_EQ(Grid->GridState(), gsRowSizing);
    Mouse(ui::WM_MOUSEMOVE, 30, line + 12);
    Mouse(ui::WM_LBUTTONUP, 30, line + 12);
    EXPECT_EQ(Grid->RowHeights(1), 34);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, 30, Inside(0, 2).Y + 5);
    EXPECT_EQ(Grid->GridState(), gsRowMoving);
    Mouse(ui::WM_LBUTTONUP, 30, Inside(0, 2).Y + 5);
    ui::ResetDoubleClick();
    Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopRowSizing});
    // Row 1 is now 34 tall, so row 2 starts at 60. A press at 61 without gopRowSizing lies inside
    // row 2 and moves it.
    Mouse(ui::WM_LBUTTONDOWN, 30, line + 2 + 10);
    EXPECT_EQ(Grid->GridState(), gsRowMoving);
    Mouse(ui::WM_LBUTTONUP, 30, line + 2 + 10);
}

TEST_F(GridMouseStates, TheRowSizingLineIsDottedAcrossTheGrid) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSizing});
    Place(400, 200);
    PaintAll();
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    // Drawing ops are recorded in the form's coordinates, so offset o is subtracted from each
    // point.
    Surface()->Clear();
    Mouse(ui::WM_LBUTTONDOWN, 30, 49);
    ASSERT_EQ(Grid->GridState(), gsRowSizing);
    auto lines = Surface()->OfKind(ui::TDrawOp::PolyPolyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Points[0].Y - o.Y, 49);
    EXPECT_EQ(lines[0]->Points[1].X - o.X, Grid->ComputeLayout().Horz.FullEnd);
    EXPECT_EQ(lines[0]->Pen.Style, ui::TPenStyle::psDot);
    Mouse(ui::WM_LBUTTONUP, 30, 49);
}

TEST_F(GridMouseStates, AFrozenColumnIsSizedFromItsOwnStart) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing});
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Place(400, 120);
    Mouse(ui::WM_LBUTTONDOWN, 129, 5);
    ASSERT_EQ(Grid->GridState(), gsColSizing);
    Mouse(ui::WM_MOUSEMOVE, 139, 5);
    Mouse(ui::WM_LBUTTONUP, 139, 5);
    EXPECT_EQ(Grid->ColWidths(1), 74);
}

TEST_F(GridMouseStates, AContraRowIsSizedByTheLineAboveIt) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSizing});
    Grid->SetRowCount(3);
    Grid->SetContraRowCount(2);
    Place(400, 200);
    const TGridLayoutEh L = Grid->ComputeLayout();
    // Rows 3 and 4 are contra. A press just below ContraStart sizes row 3, and dragging 10 up
    // grows it to 34.
    const int cs = L.Vert.ContraStart;
    int index = -1;
    EXPECT_EQ(Grid->SizingStateAt(30, cs + 1, index), gsRowSizing);
    EXPECT_EQ(index, 3);
    Mouse(ui::WM_LBUTTONDOWN, 30, cs + 1);
    Mouse(ui::WM_MOUSEMOVE, 30, cs - 9);
    Mouse(ui::WM_LBUTTONUP, 30, cs - 9);
    EXPECT_EQ(Grid->RowHeights(3), 34);
}

TEST_F(GridMouseStates, AColumnMoveEndsOnlyWhereTheGridAgreesAndNotOnItsOrigin) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColMoving});
    Place();
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    // A release on the origin column moves nothing.
    Mouse(ui::WM_LBUTTONUP, Inside(1, 0).X, 5);
    EXPECT_TRUE(Grid->Moves.empty());
    ui::ResetDoubleClick();
    H()->EndOk = false;
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    Mouse(ui::WM_MOUSEMOVE, Inside(3, 0).X, 5);
    Clock.Advance(60);
    Pump();
    Mouse(ui::WM_LBUTTONUP, Inside(3, 0).X, 5);
    EXPECT_TRUE(Grid->Moves.empty());
    ASSERT_FALSE(H()->EndAsked.empty());
    // The refused move was still asked, with origin 1 and target 3.
    EXPECT_EQ(H()->EndAsked.back(), (std::pair<int, int>{1, 3}));
    ui::ResetDoubleClick();
    H()->EndOk = true;
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    Mouse(ui::WM_MOUSEMOVE, Inside(3, 0).X, 5);
    Clock.Advance(60);
    Pump();
    Mouse(ui::WM_LBUTTONUP, Inside(3, 0).X, 5);
    EXPECT_EQ(Grid->Moves, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(GridMouseStates, TheMoveLineStandsAtTheNearOrFarEdgeOfTheTarget) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColMoving});
    Place(400, 120);
    PaintAll();
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    Surface()->Clear();
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    auto lines = Surface()->OfKind(ui::TDrawOp::PolyPolyline);
    ASSERT_EQ(lines.size(), 1u);
    // The move line is 5 wide and drawn in xor mode, so drawing it again erases it.
    EXPECT_EQ(lines[0]->Pen.Width, 5);
    EXPECT_EQ(lines[0]->Pen.Mode, ui::TPenMode::pmXor);
    EXPECT_EQ(lines[0]->Points[0].X - o.X, Grid->CellRangeRect(TGridRect{1, 0, 1, 0}, true).Left);
    Mouse(ui::WM_MOUSEMOVE, Inside(3, 1).X, Inside(3, 1).Y);
    lines = Surface()->OfKind(ui::TDrawOp::PolyPolyline);
    // The first line, its xor erase and the new line at the target. Target 3 lies to the right of
    // origin 1, so the line stands at its right edge.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]->Points[0].X - o.X, Grid->CellRangeRect(TGridRect{3, 0, 3, 0}, true).Right);
    Mouse(ui::WM_LBUTTONUP, Inside(3, 1).X, Inside(3, 1).Y);
    EXPECT_EQ(Grid->Moves, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(GridMouseStates, AMouseDownHandlerThatRaisesLeavesNoMoveLine) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColMoving});
    Place();
    PaintAll();
    Grid->OnMouseDown = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
        throw rtl::Exception("down failed");
    };
    Surface()->Clear();
    {
        uitest::TExpectError err("down failed");
        Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    }
    const auto lines = Surface()->OfKind(ui::TDrawOp::PolyPolyline);
    // The move line was drawn and then erased once the handler raised.
    EXPECT_EQ(lines.size(), 2u);
    Mouse(ui::WM_LBUTTONUP, Inside(1, 0).X, 5);
}

TEST_F(GridMouseStates, TheCancelNotificationErasesTheSizingLine) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColSizing});
    Place();
    PaintAll();
    Surface()->Clear();
    Mouse(ui::WM_LBUTTONDOWN, 129, 5);
    Grid->Perform(ui::CM_CANCELMODE, 0, 0);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    // The cancel notification ends sizing and erases the line, which is why two draws are seen.
    EXPECT_EQ(Surface()->OfKind(ui::TDrawOp::PolyPolyline).size(), 2u);
    ui::ReleaseCapture();
}

TEST_F(GridMouseStates, AMiddleClickIsButtonTwo) {
    Place();
    std::vector<int> buttons;
    Grid->OnCellMouseClick = [&](TCustomGridEh*, Cell, ui::TMouseButton B, ui::TShiftState, int, int) {
        buttons.push_back(static_cast<int>(B));
    };
    const TPoint p = Inside(2, 2);
    ui::ResetDoubleClick();
    Mouse(ui::WM_MBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_MBUTTONUP, p.X, p.Y);
    // The middle button arrives as button value 2.
    EXPECT_EQ(buttons, (std::vector<int>{2}));
}

TEST_F(GridMouseStates, ACellClickCarriesTheKeysHeld) {
    Place();
    ui::TShiftState got;
    Grid->OnCellMouseClick = [&](TCustomGridEh*, Cell, ui::TMouseButton, ui::TShiftState S, int, int) { got = S; };
    const TPoint p = Inside(2, 2);
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::ResetDoubleClick();
    // The control key is held during a right-button click, and the cell click receives it in its
    // shift state.
    Mouse(ui::WM_RBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_RBUTTONUP, p.X, p.Y);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_TRUE(got.Contains(ui::ssCtrl));
}

TEST_F(GridMouseStates, TheDesignHitTestAnswersOverSizingLinesAndWhileSizing) {
    Place();
    Grid->SetDesigning(true);
    int index = -1;
    // gopColSizing is not set, yet in design mode the line at 129 still counts as a sizing line.
    EXPECT_EQ(Grid->SizingStateAt(129, 5, index), gsColSizing) << "design options count";
    EXPECT_EQ(Grid->Perform(ui::CM_DESIGNHITTEST, 0, ui::PointToLParam(129, 5)), 1);
    EXPECT_EQ(Grid->Perform(ui::CM_DESIGNHITTEST, 0, ui::PointToLParam(200, 60)), 0);
    Grid->SetDesigning(false);
}

}  // namespace

namespace {

TEST_F(GridMouseStates, ADragOverTheFrozenColumnScrollsOneColumnBack) {
    Grid->SetColCount(20);
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColMoving});
    Place(400, 120);
    // Scrolled to column 5. Dragging column 6 over frozen column 1 scrolls back one column to 4,
    // and dropping there moves 6 to 4.
    Grid->SetLeftCol(5);
    Pump();
    Mouse(ui::WM_LBUTTONDOWN, Inside(6, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, Inside(1, 2).X, Inside(1, 2).Y);
    EXPECT_EQ(Grid->LeftCol(), 4);
    Mouse(ui::WM_LBUTTONUP, Inside(1, 2).X, Inside(1, 2).Y);
    EXPECT_EQ(Grid->Moves, (std::vector<std::pair<int, int>>{{6, 4}}));
}

}  // namespace
