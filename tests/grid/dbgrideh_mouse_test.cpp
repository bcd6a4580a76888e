// Presses, drags and releases over the data area: check boxes, record, rectangle and column
// selection, the auto-scroll of a drag beyond the rows, traced column sizing, record moving
// and the wait cursor of a text search.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Menus.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridMouseTest : public DBGridTest {
protected:
    // Sends one mouse message at grid-relative point P and pumps the queue, so each assertion
    // after it sees the grid's reaction already handled.
    void Mouse(ui::UINT Msg, TPoint P) {
        ui::MouseInput(Msg, At(Grid, P.X, P.Y));
        Pump();
    }
    // Clearing the double-click memory first keeps two presses in a row from pairing into a double
    // click; a raw Mouse(WM_LBUTTONDOWN) right after a click is how the tests make one.
    void Press(TPoint P) {
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, P);
    }
    void Click(TPoint P) {
        Press(P);
        Mouse(ui::WM_LBUTTONUP, P);
    }
    // DataRow counts from the first data row, so the title rows are added; the returned point is
    // the centre of that cell.
    TPoint InCell(int GridCol, int DataRow) {
        const TRect r = Grid->SingleCellRect(GridCol, Grid->TitleRowCount() + DataRow);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Walks the grid's bookmark list in its own order, reading each record's id, then returns to
    // the saved bookmark so the current record is the same as before the call.
    std::vector<int> SelectedIds() {
        std::vector<int> ids;
        TBookmarkListEh* list = Grid->SelectedRecords();
        const db::TBookmark saved = People.DS->Bookmark();
        for (int i = 0; i < list->Count(); ++i) {
            People.DS->SetBookmark(list->Items(i));
            ids.push_back(F("id")->AsInteger());
        }
        People.DS->SetBookmark(saved);
        return ids;
    }
    // A null field reads as "null", so an empty value and a missing one stay apart in the
    // comparisons.
    std::string Flag() { return F("flag")->IsNull() ? "null" : std::string(F("flag")->AsString()); }
};

// The key list "1,0" gives the values the check box steps through; the flag starts at "1", so one
// step reads "0" and the next "1" again.
TEST_F(GridMouseTest, CheckBoxStepsOnReleaseOrOnlyOnDoubleClick) {
    ShowFocused({u"id", u"flag"});
    Col(1)->SetCheckboxes(true);
    Col(1)->KeyList()->SetCommaText("1,0");
    const TPoint p = InCell(2, 0);
    Mouse(ui::WM_LBUTTONDOWN, p);
    EXPECT_EQ(Flag(), "1");  // nothing on the press
    Mouse(ui::WM_LBUTTONUP, p);
    EXPECT_EQ(Flag(), "0");
    Click(p);
    EXPECT_EQ(Flag(), "1");
    // Released elsewhere: no step.
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p);
    Mouse(ui::WM_LBUTTONUP, InCell(1, 0));
    EXPECT_EQ(Flag(), "1");

    // From here a single click must not step; the press right after the click at the next line is
    // not reset, so it pairs with that click into a double click and steps to "0".
    Col(1)->SetDblClickNextVal(true);
    Click(p);
    EXPECT_EQ(Flag(), "1");
    Mouse(ui::WM_LBUTTONDOWN, p);
    Mouse(ui::WM_LBUTTONUP, p);
    EXPECT_EQ(Flag(), "0");
}

TEST_F(GridMouseTest, IndicatorDragSelectsRecordsAndDataDragSelectsARectangle) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    // A press in the indicator column, with multi-select on, starts record selection rather than
    // cell selection.
    Mouse(ui::WM_LBUTTONDOWN, InCell(0, 0));
    EXPECT_EQ(Grid->MouseState(), msRecordSelectingEh);
    Mouse(ui::WM_MOUSEMOVE, InCell(0, 2));
    Mouse(ui::WM_LBUTTONUP, InCell(0, 2));
    // Dragging from data row 0 to data row 2 selects all three records in between.
    EXPECT_EQ(SelectedIds(), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Grid->MouseState(), msNoneEh);

    // A plain click in the data area drops the record selection.
    Click(InCell(1, 0));
    EXPECT_TRUE(SelectedIds().empty());
    Press(InCell(1, 0));
    EXPECT_EQ(Grid->MouseState(), msRectSelectingEh);
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 1));
    Mouse(ui::WM_LBUTTONUP, InCell(2, 1));
    EXPECT_EQ(Grid->SelectionType(), gstRectangle);
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    // LeftCol and RightCol count data columns, so grid columns 1 and 2 give 0 and 1; the release
    // row makes id 20 current.
    EXPECT_EQ(rect->LeftCol(), 0);
    EXPECT_EQ(rect->RightCol(), 1);
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

// A drag first along the row, then down: the block keeps its first cell while it grows.
TEST_F(GridMouseTest, ADataDragAlongTheRowThenDownKeepsTheBlocksFirstCell) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Press(InCell(1, 0));
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 0));
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 2));
    Mouse(ui::WM_LBUTTONUP, InCell(2, 2));
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    EXPECT_EQ(rect->LeftCol(), 0);
    EXPECT_EQ(rect->RightCol(), 1);
    std::vector<int> rows;
    // Only data column 0 is probed, row by row, to show the block reaches all three records after
    // the downward move.
    for (People.DS->First(); !People.DS->Eof(); People.DS->Next())
        if (rect->CellSelected(0, People.DS->Bookmark())) rows.push_back(F("id")->AsInteger());
    EXPECT_EQ(rows, (std::vector<int>{10, 20, 30}));
}

TEST_F(GridMouseTest, ColumnSelectBandShowsTheDownCursorAndSelectsColumns) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    const TRect title = Grid->SingleCellRect(2, 0);
    // The band is 2 pixels above the bottom edge of the "name" title; 9 pixels above it the down
    // cursor must not show, and over the indicator column the right cursor shows.
    const TPoint band{(title.Left + title.Right) / 2, title.Bottom - 2};
    const TPoint above{band.X, title.Bottom - 9};
    auto cursorAt = [&](TPoint P) {
        Mouse(ui::WM_MOUSEMOVE, P);
        return ui::GetCursorShape();
    };
    EXPECT_EQ(cursorAt(band), crDownCurEh);
    EXPECT_NE(cursorAt(above), crDownCurEh);
    EXPECT_EQ(cursorAt(InCell(0, 1)), crRightCurEh);
    // The mouse is moved onto the band before the click so the press happens with the band's
    // cursor in force.
    cursorAt(band);
    Click(band);
    EXPECT_EQ(Grid->SelectionType(), gstColumns);
    EXPECT_EQ(Grid->Selection()->Columns()->Count(), 1);
    const TRect third = Grid->SingleCellRect(3, 0);
    const TPoint band3{(third.Left + third.Right) / 2, third.Bottom - 2};
    cursorAt(band3);
    // Shift held during the click on the third title adds that column instead of replacing the
    // selection, so two columns end up selected.
    ui::KeyInput(ui::VK_SHIFT, true);
    Click(band3);
    ui::KeyInput(ui::VK_SHIFT, false);
    EXPECT_EQ(Grid->Selection()->Columns()->Count(), 2);
}

TEST_F(GridMouseTest, AutoScrollStepsAndIntervalsGrowWithTheDistance) {
    // Forty extra records leave rows below the visible area to scroll to.
    AddPeople(40);
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    struct Case {
        int D;
        int Records;
        int Interval;
    } cases[] = {{5, 0, 125}, {6, 1, 110}, {60, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.D);
        People.DS->First();
        Pump();
        Press(InCell(0, 0));
        const int before = People.DS->RecNo();
        const TRect area = Grid->DataAreaRect();
        // Bottom + D - 1 puts the mouse at distance D as the test counts it; so Bottom + 11
        // further down stands for D = 12.
        Mouse(ui::WM_MOUSEMOVE, TPoint{InCell(1, 0).X, area.Bottom + c.D - 1});
        EXPECT_EQ(People.DS->RecNo() - before, c.Records);
        EXPECT_TRUE(Grid->AutoScrollTimerOn());
        EXPECT_EQ(Grid->AutoScrollInterval(), c.Interval);
        // Releasing the button must stop the timer before the next case.
        Mouse(ui::WM_LBUTTONUP, InCell(0, 0));
        EXPECT_FALSE(Grid->AutoScrollTimerOn());
    }
    // Held outside, the timer keeps scrolling.
    People.DS->First();
    Pump();
    Press(InCell(0, 0));
    Mouse(ui::WM_MOUSEMOVE, TPoint{InCell(1, 0).X, Grid->DataAreaRect().Bottom + 11});
    const int after = People.DS->RecNo();
    EXPECT_EQ(Grid->AutoScrollInterval(), 20);  // D = 12
    // With an interval of 20, advancing the clock by 20 lets one timer tick run, and that tick
    // moves two records.
    Clock.Advance(20);
    Pump();
    EXPECT_EQ(People.DS->RecNo(), after + 2);
    Mouse(ui::WM_LBUTTONUP, InCell(0, 0));
}

TEST_F(GridMouseTest, TracedColumnSizingSetsTheWidthWhileMoving) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghTraceColSizing});
    const TRect r = Grid->SingleCellRect(1, 0);
    const int width = Grid->ColWidths(1);
    // The press sits on the right edge of the "id" title, where column sizing starts.
    Mouse(ui::WM_LBUTTONDOWN, TPoint{r.Right, r.Top + 3});
    Mouse(ui::WM_MOUSEMOVE, TPoint{r.Right + 20, r.Top + 3});
    EXPECT_EQ(Grid->ColWidths(1), width + 20);
    Mouse(ui::WM_MOUSEMOVE, TPoint{r.Left - 50, r.Top + 3});
    // Moving 50 pixels left of the column's left edge does not give a negative width: it stops at
    // 1.
    EXPECT_EQ(Grid->ColWidths(1), 1);
    Mouse(ui::WM_LBUTTONUP, TPoint{r.Left - 50, r.Top + 3});
    EXPECT_EQ(Grid->GridState(), gsNormal);
}

TEST_F(GridMouseTest, TracedSizingOfFittedColumnsKeepsAPixelAndALineForEachColumnToTheRight) {
    ShowFocused({u"id", u"name", u"born"});
    // With fitted widths the columns share the grid's width, so widening one column has an upper
    // limit.
    Grid->SetAutoFitColWidths(true);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghTraceColSizing});
    Pump();
    const TRect r = Grid->SingleCellRect(1, 0);
    Mouse(ui::WM_LBUTTONDOWN, TPoint{r.Right, r.Top + 3});
    Mouse(ui::WM_MOUSEMOVE, TPoint{r.Right + 10, r.Top + 3});
    // Where the traced line stands for a mouse at X (the press may sit a little off the line).
    const int offset = r.Left + Grid->ColWidths(1) - (r.Right + 10);
    const int columns = Grid->ColCount();  // indicator, id, name, born
    // One pixel and one line are kept for each column right of the indicator: with four columns
    // that is 3 * 2 = 6 pixels short of the full end.
    const int limit = Grid->ComputeLayout().Horz.FullEnd - (columns - 1) * (1 + 1);
    const int before = Grid->ColWidths(1);
    Mouse(ui::WM_MOUSEMOVE, TPoint{limit - 1 - offset, r.Top + 3});
    const int reached = Grid->ColWidths(1);
    EXPECT_GT(reached, before) << "short of the room kept: applied (the fitting shares it out)";
    Mouse(ui::WM_MOUSEMOVE, TPoint{limit - offset, r.Top + 3});
    EXPECT_EQ(Grid->ColWidths(1), reached) << "at the room kept: not applied";
    Mouse(ui::WM_LBUTTONUP, TPoint{limit - offset, r.Top + 3});
}

TEST_F(GridMouseTest, RecordMovingDropsOnTheTargetRecord) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
    std::vector<std::pair<int, bool>> calls;
    // CheckOnly calls come while dragging and ask whether a drop is allowed; the call without it
    // is the drop itself, and Result = true accepts both.
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>& Bookmarks, int ToRecNo, int,
                              bool CheckOnly, bool& Result) {
        EXPECT_EQ(Bookmarks.size(), 1u);
        calls.push_back({ToRecNo, CheckOnly});
        Result = true;
    };
    Mouse(ui::WM_LBUTTONDOWN, InCell(0, 0));
    EXPECT_EQ(Grid->MouseState(), msRecordMovingEh);
    Mouse(ui::WM_MOUSEMOVE, InCell(0, 2));
    // MoveToRow is a grid row, so it includes the title rows.
    EXPECT_EQ(Grid->MoveToRow(), Grid->TitleRowCount() + 2);
    Mouse(ui::WM_LBUTTONUP, InCell(0, 2));
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    ASSERT_FALSE(calls.empty());
    // Data row 2 is the third record, so the drop targets record number 3; the first call was only
    // a check.
    EXPECT_EQ(calls.back(), std::make_pair(3, false));
    EXPECT_TRUE(calls.front().second);
}

TEST_F(GridMouseTest, EscapeEndsEveryDragAndTheReleaseThenDoesNothing) {
    AddPeople(5);
    ShowFocused({u"id", u"name"});
    // Record moving is on throughout; a press in the indicator starts record selection instead
    // only when multi-select is on.
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
    int drops = 0;
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>&, int, int, bool CheckOnly,
                              bool& Result) {
        if (!CheckOnly) ++drops;
        Result = true;
    };
    struct TCase {
        const char* Name;
        bool MultiSelect;
        TPoint From, To;
        TMouseStateEh Mode;
    };
    const TCase cases[] = {
        {"record moving", false, InCell(0, 0), InCell(0, 2), msRecordMovingEh},
        {"record selection", true, InCell(0, 0), InCell(0, 2), msRecordSelectingEh},
        {"cell block", true, InCell(1, 0), InCell(2, 2), msRectSelectingEh},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDBGridOptions o = Grid->Options();
        if (c.MultiSelect)
            o.Include(dgMultiSelect);
        else
            o.Exclude(dgMultiSelect);
        Grid->SetOptions(o);
        People.DS->First();
        Pump();
        Press(c.From);
        ASSERT_EQ(Grid->MouseState(), c.Mode);
        Mouse(ui::WM_MOUSEMOVE, c.To);
        // The record number is taken after the move and before Escape, so the later check proves
        // the further move and release moved nothing.
        const int recNo = People.DS->RecNo();
        const TDBGridEhSelectionType selection = Grid->SelectionType();
        ui::KeyPressInput(ui::VK_ESCAPE, 0);
        Pump();
        EXPECT_EQ(Grid->MouseState(), msNoneEh);
        EXPECT_FALSE(Grid->AutoScrollTimerOn());
        // The mouse goes on and is released further down: nothing follows it any more.
        Mouse(ui::WM_MOUSEMOVE, InCell(1, 4));
        Mouse(ui::WM_LBUTTONUP, InCell(1, 4));
        EXPECT_EQ(drops, 0);
        EXPECT_EQ(People.DS->RecNo(), recNo);
        // Record moving keeps no selection, so the selection check is left to the two selecting
        // cases.
        if (c.Mode != msRecordMovingEh) {
            // Escape drops the selection; the move after it selects nothing new.
            EXPECT_EQ(Grid->SelectionType(), gstNon) << static_cast<int>(selection);
        }
    }
}

TEST_F(GridMouseTest, ARightReleaseOverACellPopsTheColumnsMenuElseTheGrids) {
    // A footer row is added so the last case has a footer cell to press.
    Grid->SetFooterRowCount(1);
    ShowFocused({u"id", u"name"});
    auto* gridMenu = rtl::Create<ui::TPopupMenu>(Form);
    auto* columnMenu = rtl::Create<ui::TPopupMenu>(Form);
    Grid->SetPopupMenu(gridMenu);
    Col(1)->SetPopupMenu(columnMenu);
    std::vector<ui::TPopupMenu*> shown;
    // The presenter records each menu instead of showing it and returns no item, so nothing is
    // chosen from it.
    ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu* Menu, TPoint) -> ui::TMenuItem* {
        shown.push_back(Menu);
        EXPECT_EQ(Menu->PopupComponent(), Grid);
        return nullptr;
    });
    struct TCase {
        const char* Name;
        TPoint At;
        ui::TPopupMenu* Menu;
        int Id;
    };
    const TCase cases[] = {
        {"the column's menu", InCell(2, 1), columnMenu, 20},
        {"a column without one", InCell(1, 2), gridMenu, 30},
        {"the column's menu again", InCell(2, 0), columnMenu, 10},
        {"the column's title", InCell(2, -1), columnMenu, 10},
        {"the column's footer", InCell(2, Grid->RowCount() - Grid->TitleRowCount()), columnMenu, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        shown.clear();
        ui::ResetDoubleClick();
        Mouse(ui::WM_RBUTTONDOWN, c.At);
        Mouse(ui::WM_RBUTTONUP, c.At);
        ASSERT_EQ(shown.size(), 1u) << "one menu, never both";
        EXPECT_EQ(shown[0], c.Menu);
        EXPECT_EQ(F("id")->AsInteger(), c.Id) << "the right press moves the record as a left one does";
    }
    // A column menu that does not pop up by itself leaves the grid's.
    columnMenu->SetAutoPopup(false);
    shown.clear();
    Mouse(ui::WM_RBUTTONDOWN, InCell(2, 1));
    Mouse(ui::WM_RBUTTONUP, InCell(2, 1));
    ui::TPopupMenu::SetPresenter(nullptr);
    EXPECT_EQ(shown, std::vector<ui::TPopupMenu*>{gridMenu});
}

TEST_F(GridMouseTest, AClickMakesItsRowCurrent) {
    AddPeople(30);
    struct TCase {
        const char* Name;
        std::function<void()> Setup;
        // DataRow is a function so that it is evaluated after Setup, when the number of visible
        // rows matches the new layout.
        std::function<int()> DataRow;  // the row clicked, counted from the first shown data row
        int DataCol;
    };
    const TCase cases[] = {
        {"plain", [] {}, [] { return 2; }, 1},
        {"frozen column", [&] { Grid->SetFrozenCols(1); }, [] { return 3; }, 0},
        {"scrolled", [&] { People.DS->MoveBy(20); }, [] { return 1; }, 1},
        {"last shown row", [] {}, [&] { return Grid->VisibleDataRowCount() - 1; }, 1},
        {"scrolled, last shown row", [&] { People.DS->MoveBy(25); }, [&] { return Grid->VisibleDataRowCount() - 1; },
         1},
        {"filter row", [&] { Grid->STFilter()->SetVisible(true); }, [] { return 2; }, 1},
    };
    ShowFocused({u"id", u"name"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from the first record with no frozen column and no filter row, and
        // Setup then changes only its own condition.
        People.DS->First();
        Grid->SetFrozenCols(0);
        Grid->STFilter()->SetVisible(false);
        Pump();
        c.Setup();
        Pump();
        const int row = Grid->TopRow() + c.DataRow();
        ASSERT_LT(row, Grid->RowCount());
        // The record painted in that row is the one the click must reach.
        const int dataRow = row - Grid->TitleRowCount();
        // The expected record is read from what the grid paints in that row, not counted from the
        // top, so scrolled layouts are covered too.
        const int expected = Grid->RecNoOfDataRow(dataRow);
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(c.DataCol), row);
        // The click lands 3 pixels inside the cell's left edge, not at its centre.
        Click({r.Left + 3, (r.Top + r.Bottom) / 2});
        EXPECT_EQ(People.DS->RecNo(), expected);
        EXPECT_EQ(Grid->Row(), row);
        EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(c.DataCol));
    }
}

// Automatic dragging: a press moves and selects as always; only a press on a selected cell,
// moved, starts the drag.
TEST_F(GridMouseTest, AutomaticDraggingStartsOnlyFromASelectedCell) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetDragMode(ui::dmAutomatic);
    int starts = 0;
    Grid->OnStartDrag = [&](rtl::TObject*, ui::TDragObject*&) { ++starts; };
    // The press is outside any selection, so it moves the record and starts a cell block as
    // without automatic dragging.
    Press(InCell(2, 1));
    EXPECT_FALSE(Grid->Dragging());
    EXPECT_EQ(F("id")->AsInteger(), 20);
    EXPECT_EQ(Grid->MouseState(), msRectSelectingEh);
    Mouse(ui::WM_MOUSEMOVE, InCell(3, 2));
    Mouse(ui::WM_LBUTTONUP, InCell(3, 2));
    EXPECT_EQ(starts, 0);
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    EXPECT_EQ(Grid->DragMode(), ui::dmAutomatic);

    // This press lands inside the block from grid column 2, row 1 to grid column 3, row 2; moving
    // from there starts the drag once.
    Press(InCell(2, 1));
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 0));
    Mouse(ui::WM_MOUSEMOVE, InCell(1, 0));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(Grid->Dragging());
    Mouse(ui::WM_LBUTTONUP, InCell(2, 0));
    EXPECT_FALSE(Grid->Dragging());
    // The drag mode is not changed by the drag it started.
    EXPECT_EQ(Grid->DragMode(), ui::dmAutomatic);
}

TEST_F(GridMouseTest, AnIndicatorTitlePressWithoutAMenuIsHeldAndNeverMovesAColumn) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    Grid->IndicatorTitle()->SetTitleButton(true);
    // The handler builds no menu, so the pressed indicator title has nothing to show.
    Grid->OnBuildIndicatorTitleMenu = [](TCustomDBGridEh*, ui::TPopupMenu*&) {};
    const TRect r = Grid->SingleCellRect(0, 0);
    const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    Press(p);
    EXPECT_EQ(Grid->MouseState(), msIndicatorTitlePressEh);
    EXPECT_TRUE(Grid->IndicatorTitlePressed());
    // A 40-pixel move with the indicator title held must not turn into a column move.
    Mouse(ui::WM_MOUSEMOVE, TPoint{p.X + 40, p.Y});
    EXPECT_EQ(Grid->GridState(), gsNormal);
    EXPECT_TRUE(Grid->IndicatorTitlePressed());
    Mouse(ui::WM_LBUTTONUP, TPoint{p.X + 40, p.Y});
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    EXPECT_FALSE(Grid->IndicatorTitlePressed());
    EXPECT_EQ(Col(0)->Index(), 0);
}

TEST_F(GridMouseTest, ATitleDraggedToAnotherColumnMovesItUnderASilverLine) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    // The form's surface records every drawing operation, which is how the moving line is checked.
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    const TRect from = Grid->SingleCellRect(1, 0), to = Grid->SingleCellRect(2, 0);
    surface->Clear();
    Press(TPoint{(from.Left + from.Right) / 2, 5});
    Mouse(ui::WM_MOUSEMOVE, TPoint{(to.Left + to.Right) / 2, 5});
    EXPECT_EQ(Grid->GridState(), gsColMoving) << "the press turned into a move";
    // The target follows the mouse over the data rows.
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 0));
    const auto lines = surface->OfKind(ui::TDrawOp::PolyPolyline);
    ASSERT_FALSE(lines.empty());
    for (const auto* l : lines) {
        EXPECT_EQ(l->Pen.Mode, ui::TPenMode::pmXor);
        EXPECT_EQ(l->Pen.Color, ui::clSilver);
        EXPECT_EQ(l->Pen.Width, 5);
        // Equal X at both ends of each polyline shows the line is vertical.
        EXPECT_EQ(l->Points[0].X, l->Points[1].X) << "a vertical line";
    }
    Mouse(ui::WM_LBUTTONUP, InCell(2, 0));
    // Dropping "id" on "name" puts "name" first and "id" second.
    EXPECT_EQ(Col(0)->FieldName(), u"name");
    EXPECT_EQ(Col(1)->FieldName(), u"id");
}

// A grid that may not take the focus by itself, as a drop-down list may not.
class TUnfocusableGridEh : public TDBGridTestEh {
    // CanFocus always returns false, while everything else is inherited from the test grid.
    RTL_CLASS(TUnfocusableGridEh, TDBGridTestEh)
public:
    using TDBGridTestEh::TDBGridTestEh;
    bool CanFocus() const override { return false; }
};

// Such a grid answers the mouse without the focus, which stays where it was.
TEST_F(GridMouseTest, AGridThatMayNotTakeTheFocusStillAnswersAClick) {
    ShowFocused({u"id", u"name"});
    auto* list = rtl::Create<TUnfocusableGridEh>(Form);
    // Placed below the main grid on the same form and fed from the same data source, so a click in
    // it moves the shared record.
    list->SetBounds(10, 165, 300, 100);
    list->SetParent(Form);
    list->Columns()->Add()->SetFieldName(u"name");
    list->SetDataSource(Src);
    Pump();
    People.DS->First();
    EXPECT_TRUE(list->EnsureGridFocus());
    // Data row 1 of the list holds the second record, id 20.
    const TRect r = list->SingleCellRect(list->DataToGridCol(0), list->TitleRowCount() + 1);
    ui::ResetDoubleClick();
    for (ui::UINT msg : {ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP}) {
        ui::MouseInput(msg, At(list, r.Left + 3, (r.Top + r.Bottom) / 2));
        Pump();
    }
    EXPECT_EQ(F("id")->AsInteger(), 20);
    // The main grid keeps the focus after the click on the list.
    EXPECT_TRUE(Grid->Focused());
}

TEST_F(GridMouseTest, TextSearchShowsTheHourglassAndRestoresTheCursor) {
    ShowFocused({u"id", u"name"});
    std::vector<ui::TCursor> seen;
    // The cursor is sampled at each data change, which is where the search moves the record.
    Src->OnDataChange = [&](rtl::TObject*, db::TField*) { seen.push_back(ui::Screen()->Cursor()); };
    ui::Screen()->SetCursor(ui::crDefault);
    EXPECT_TRUE(Grid->LocateText(u"name", Cyr("Борис"), lmtWholeEh, ltdAllEh, {}));
    ASSERT_FALSE(seen.empty());
    // The last change happened under the hourglass, and afterwards the cursor is back to the
    // default set before the search.
    EXPECT_EQ(seen.back(), ui::crHourGlass);
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crDefault);
}

}  // namespace
}  // namespace gridtest
