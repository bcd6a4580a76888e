// Record-view mode over a small dataset that offers IMemTableEh: one grid row per record, rows
// that follow the view's change notices, row scrolling by the bar and the wheel.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "framework/ui/Messages.h"
#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {


// The view holds 40 records, one data row each; data rows count from 0 and record numbers from 1,
// so data row 7 is record 8 and, going by the expectation below, the move by 25 lands the current
// row on data row 25.
TEST_F(RecordViewTest, EveryRecordGetsARowAndTheCurrentRowFollowsTheView) {
    ASSERT_TRUE(Grid->RecordViewMode());
    EXPECT_EQ(View->Listener, static_cast<IRecordViewListenerEh*>(Grid));
    EXPECT_EQ(DataRows(), 40);
    View->MoveBy(25);
    Pump();
    EXPECT_EQ(CurrentDataRow(), 25);
    EXPECT_EQ(Grid->RecNoOfDataRow(7), 8);
    // Row heights read other rows through the view and put its record back.
    View->Switched.clear();
    // Measuring one row switches the view to that row's record and back again: the fake view logs
    // the switch in Switched, and an empty Saved with Active at -1 shows that the switch was
    // undone.
    Grid->UpdateDataRowHeight(7);
    EXPECT_EQ(View->Switched, std::vector<int>{7});
    EXPECT_TRUE(View->Saved.empty());
    EXPECT_EQ(View->Active, -1);
    // Closing leaves record-view mode.
    View->Close();
    EXPECT_FALSE(Grid->RecordViewMode());
    EXPECT_EQ(View->Unregistered, 1);
    EXPECT_EQ(View->Listener, nullptr);
}

// The handler makes only the row of view record 3 three times as tall, so the checks show where
// the heights go.
TEST_F(RecordViewTest, RowsFollowTheViewsChangeNotices) {
    const int t = Grid->TitleRowCount();
    const int h = Grid->DefaultDataRowHeight();
    Grid->OnGetRowHeight = [&](rtl::TObject*, int& Height) {
        if (View->ViewActiveRecord() == 3) Height = 3 * h;
    };
    // The cases run in order on one grid, each starting from the rows the previous one left.
    // Inserting at 1 pushes the tall row from 3 to 4. Moving row 4's record to 0 carries its
    // height along. Deleting row 0 drops it. Only a reset measures again: 12 records put it back
    // at row 3. An empty view keeps one blank row.
    struct Case {
        const char* Name;
        TRecordViewChangeEh Change;
        int Record, Other, Count, Rows, TallRow;
    } cases[] = {
        {"changed", rvcChangedEh, 3, -1, 40, 40, 3}, {"inserted above", rvcInsertedEh, 1, -1, 41, 41, 4},
        {"moved", rvcMovedEh, 0, 4, 41, 41, 0},      {"deleted", rvcDeletedEh, 0, -1, 40, 40, -1},
        {"reset", rvcResetEh, -1, -1, 12, 12, 3},    {"reset to nothing", rvcResetEh, -1, -1, 0, 1, -1},
    };
    for (const Case& c : cases) {
        View->Count = c.Count;
        Grid->RecordViewChanged(c.Record, c.Change, c.Other);
        EXPECT_EQ(DataRows(), c.Rows) << c.Name;
        // The Count guard skips the height check for the blank row an empty view leaves.
        for (int r = 0; r < DataRows() && c.Count > 0; ++r)
            EXPECT_EQ(Grid->RowHeights(r + t), r == c.TallRow ? 3 * h : h) << c.Name << " row " << r;
    }
}

// A 30-pixel name column makes the texts wrap. Without dghAutoFitRowHeight the rows keep the
// default height anyway.
TEST_F(RecordViewTest, RowsTakeWhatTheirColumnsNeedOnlyWhenFittedToTheirContents) {
    const int t = Grid->TitleRowCount();
    const int h = Grid->DefaultDataRowHeight();
    TColumnEh* name = Grid->Columns()->Items(1);
    name->SetWordWrap(true);
    name->SetWidth(30);
    Grid->UpdateAllRowHeights();
    EXPECT_EQ(Grid->RowHeights(t), h) << "a wrapped column alone does not fit the rows";
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoFitRowHeight});
    // The row is as high as the column measures its record (margins and the row line included).
    ASSERT_EQ(View->RecNo(), 1);
    // The column measures the current record, which is 1. Rows 0 and 1 both take that height, so
    // every row gets it, not just the current one.
    const int needed = name->DataRowHeight();
    EXPECT_GT(needed, h);
    EXPECT_EQ(Grid->RowHeights(t), needed);
    EXPECT_EQ(Grid->RowHeights(t + 1), needed);
    // At 300 pixels each text fits on one line, so refitting brings the rows back to the default
    // height.
    name->SetWidth(300);
    Grid->UpdateAllRowHeights();
    EXPECT_EQ(Grid->RowHeights(t), h);
}

// With the view freed, the grid falls back to the title rows plus one data row. Painting it with a
// footer afterwards must not bring record-view mode back.
TEST_F(RecordViewTest, AFreedViewLeavesTheGridWithPlainRows) {
    View->Free();
    View = nullptr;
    EXPECT_FALSE(Grid->RecordViewMode());
    EXPECT_EQ(Grid->RowCount(), Grid->TitleRowCount() + 1);
    Grid->SetFooterRowCount(1);
    Grid->Invalidate();
    Pump();
    EXPECT_FALSE(Grid->RecordViewMode());
}

TEST_F(RecordViewTest, SizingAColumnRefitsRowsFittedToTheirContents) {
    const int t = Grid->TitleRowCount();
    const int h = Grid->DefaultDataRowHeight();
    TColumnEh* name = Grid->Columns()->Items(1);
    name->SetWordWrap(true);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoFitRowHeight});
    ASSERT_EQ(Grid->RowHeights(t), h);
    ASSERT_EQ(View->RecNo(), 1);
    // Narrowed as by the mouse, the column wraps its texts and every row grows to hold them.
    Grid->SetColWidths(Grid->DataToGridCol(1), 30);
    ASSERT_EQ(name->Width(), 30);
    EXPECT_GT(name->DataRowHeight(), h);
    EXPECT_EQ(Grid->RowHeights(t), name->DataRowHeight());
    EXPECT_EQ(Grid->RowHeights(t + 39), Grid->RowHeights(t));
    Grid->SetColWidths(Grid->DataToGridCol(1), 200);
    EXPECT_EQ(Grid->RowHeights(t), h);
    EXPECT_EQ(Grid->RowHeights(t + 39), h);
}

// Records 1 to 5 get levels 1, 2, 2, 3, 1, and only the first column shows the tree indent.
TEST_F(RecordViewTest, WidthsFromTheDataMakeRoomForTheTreeIndentOfTheFirstColumn) {
    View->Tree = true;
    View->Levels = {1, 2, 2, 3, 1};
    Pump();
    TColumnEh* id = Grid->Columns()->Items(0);
    TColumnEh* name = Grid->Columns()->Items(1);
    // The record of level 3 is the widest of the first column; the others carry no indent.
    const int deepest = MeasureText(Grid, id->Font(), "4").cx + 4 + 3 * TCustomDBGridEh::TreeLevelWidth;
    ASSERT_GT(deepest, MeasureText(Grid, id->Font(), "40").cx + 4);
    Grid->FitColumnWidth(id);
    EXPECT_EQ(id->Width(), deepest);
    int widest = 0;
    // The name column has no indent, so it fits the widest of the 40 names plus the same 4 pixels.
    for (int i = 1; i <= 40; ++i)
        widest = std::max(widest, MeasureText(Grid, name->Font(), Cyr("Опись ") + std::to_string(i)).cx);
    Grid->FitColumnWidth(name);
    EXPECT_EQ(name->Width(), widest + 4);
}

// The bar counts records from 1 to 40, and its position is TopRow - t + 1, so scrolling never
// touches the current record.
TEST_F(RecordViewTest, TheBarScrollsRowsWithoutMovingTheRecord) {
    const int t = Grid->TitleRowCount();
    TVertScrollValuesEh v = Grid->VertScrollValues();
    EXPECT_EQ(v.Min, 1);
    EXPECT_EQ(v.Max, 40);
    EXPECT_EQ(v.Pos, 1);
    const int page = v.Page;
    ASSERT_GT(page, 1);
    // The cases run in order from the top. LINEDOWN gives t+1. PAGEDOWN adds a page. LINEUP takes
    // one back. BOTTOM leaves a full last page at t+40-page. THUMBPOSITION 5 shows record 5 at the
    // top, which is data row 4. THUMBTRACK 9 changes nothing while tracking is off.
    struct Case {
        uint16_t Code;
        int16_t Pos;
        int Top;
    } cases[] = {
        {ui::SB_LINEDOWN, 0, t + 1},       {ui::SB_PAGEDOWN, 0, t + 1 + page},
        {ui::SB_LINEUP, 0, t + page},      {ui::SB_TOP, 0, t},
        {ui::SB_BOTTOM, 0, t + 40 - page}, {ui::SB_THUMBPOSITION, 5, t + 4},
        {ui::SB_THUMBTRACK, 9, t + 4},
    };
    for (const auto& c : cases) {
        // The scroll code goes in the low word of WParam and the signed thumb position in the high
        // word.
        ui::TMessage m(ui::WM_VSCROLL, 0, 0);
        m.WParamLo = c.Code;
        m.WParamHiS = c.Pos;
        Grid->Perform(ui::WM_VSCROLL, m.WParam, 0);
        EXPECT_EQ(Grid->TopRow(), c.Top) << c.Code;
        EXPECT_EQ(Grid->VertScrollValues().Pos, c.Top - t + 1) << c.Code;
    }
    EXPECT_EQ(View->RecNo(), 1);
    // With Tracking the rows follow the thumb.
    Grid->VertScrollBar()->SetTracking(true);
    ui::TMessage m(ui::WM_VSCROLL, 0, 0);
    m.WParamLo = ui::SB_THUMBTRACK;
    m.WParamHiS = 9;
    Grid->Perform(ui::WM_VSCROLL, m.WParam, 0);
    // With tracking on, position 9 is applied right away: record 9 is data row 8.
    EXPECT_EQ(Grid->TopRow(), t + 8);
}

// Plain wheel steps scroll one row and Ctrl steps scroll a page. Shift moves the record by one,
// and Ctrl+Shift moves it by the number of visible rows.
TEST_F(RecordViewTest, TheWheelScrollsRowsOrMovesTheRecordByItsModifiers) {
    const int t = Grid->TitleRowCount();
    const int page = Grid->VertScrollValues().Page;
    const int shown = Grid->VisibleDataRowCount();
    // Top is -1 where the record moves, since the rows may scroll with it and only RecNo is
    // checked. Trace: Shift down goes 1 to 2, Ctrl+Shift down goes to 2+shown, Shift up goes to
    // 1+shown, and Ctrl+Shift up goes back to 1.
    struct Case {
        const char* Name;
        bool Down;
        std::vector<int> Mods;
        int Top, RecNo;
    } cases[] = {
        {"plain down", true, {}, t + 1, 1},
        {"ctrl down", true, {ui::VK_CONTROL}, t + 1 + page, 1},
        {"plain up", false, {}, t + page, 1},
        {"shift down", true, {ui::VK_SHIFT}, -1, 2},
        {"ctrl+shift down", true, {ui::VK_CONTROL, ui::VK_SHIFT}, -1, 2 + shown},
        {"shift up", false, {ui::VK_SHIFT}, -1, 1 + shown},
        {"ctrl+shift up", false, {ui::VK_CONTROL, ui::VK_SHIFT}, -1, 1},
    };
    for (const Case& c : cases) {
        for (int m : c.Mods) ui::KeyInput(static_cast<uint16_t>(m), true);
        // A negative delta of -120 is one notch toward the user, that is, down.
        ui::MouseWheelInput(c.Down ? -120 : 120, At(Grid, 50, 50));
        Pump();
        for (int m : c.Mods) ui::KeyInput(static_cast<uint16_t>(m), false);
        Pump();
        if (c.Top >= 0) {
            EXPECT_EQ(Grid->TopRow(), c.Top) << c.Name;
        }
        EXPECT_EQ(View->RecNo(), c.RecNo) << c.Name;
    }
    // A handler may take the wheel.
    Grid->OnMouseWheelDown = [](rtl::TObject*, ui::TShiftState, TPoint, bool& Handled) { Handled = true; };
    const int top = Grid->TopRow();
    Wheel(true, {});
    EXPECT_EQ(Grid->TopRow(), top);
}

// Each visible row must show its own record's id, here 1 more than its data row. After painting,
// the view's record is restored, and the data link's buffer window and the grid's record-switch
// count are both unchanged.
TEST_F(RecordViewTest, PaintingReadsEveryRowThroughTheView) {
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    const int t = Grid->TitleRowCount();
    const int linkRecord = Grid->DataLink()->ActiveRecord();
    const int64_t linkSwitches = Grid->RecordSwitchCount();
    // The function returns the first non-empty text drawn inside the id cell of Row. The cell
    // rectangle is shifted into form coordinates with a 1-pixel allowance; it returns an empty
    // string if no such text is found.
    auto idShownIn = [&](int Row) {
        TRect cell = Grid->SingleCellRect(Grid->IndicatorColCount(), Row);
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        cell.Offset(o.X, o.Y);
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text))
            if (!r->Text.empty() && r->Rect.Left >= cell.Left - 1 && r->Rect.Right <= cell.Right + 1 &&
                r->Rect.Top >= cell.Top - 1 && r->Rect.Bottom <= cell.Bottom + 1)
                return r->Text;
        return std::string();
    };
    // The check runs at the top and again 7 rows down, so scrolled rows are read through the view
    // as well.
    for (const int top : {t, t + 7}) {
        Grid->SetTopRow(top);
        surface->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        const int shown = Grid->VisibleDataRowCount();
        ASSERT_GT(shown, 3);
        for (int r = top; r < top + shown; ++r) EXPECT_EQ(idShownIn(r), std::to_string(r - t + 1)) << "row " << r;
    }
    EXPECT_FALSE(View->Switched.empty());
    EXPECT_TRUE(View->Saved.empty()) << "every switch is put back";
    EXPECT_EQ(View->Active, -1);
    EXPECT_EQ(Grid->DataLink()->ActiveRecord(), linkRecord) << "the data link's window is left alone";
    EXPECT_EQ(Grid->RecordSwitchCount(), linkSwitches);
}

// The view is reopened with only 3 records loaded. The grid then asks for more until the loaded
// rows reach the bottom edge of the window, and at most 2 rows past it.
TEST_F(RecordViewTest, AViewThatLoadsOnDemandIsAskedForTheRowsTheWindowShows) {
    const int t = Grid->TitleRowCount();
    View->Count = View->Loaded = 3;
    View->Close();
    View->Open();
    Pump();
    ASSERT_TRUE(Grid->RecordViewMode());
    ASSERT_FALSE(View->Requests.empty());
    EXPECT_EQ(DataRows(), View->Loaded);
    // The loaded rows reach the bottom edge, and no more than a row past it.
    const int shown = Grid->VisibleDataRowCount();
    EXPECT_GT(DataRows(), shown);
    EXPECT_LE(DataRows(), shown + 2);
    EXPECT_LT(View->Loaded, 40);

    // Scrolling one row shows the next and loads it.
    const int before = View->Loaded;
    // Scrolling one row brings a new row to the bottom edge, so another request follows and the
    // row count keeps pace with Loaded.
    Grid->Perform(ui::WM_VSCROLL, ui::SB_LINEDOWN, 0);
    EXPECT_EQ(Grid->TopRow(), t + 1);
    EXPECT_GT(View->Loaded, before);
    EXPECT_EQ(DataRows(), View->Loaded);

    // Ctrl and the wheel: the page below is loaded before the rows scroll to it.
    const int top = Grid->TopRow();
    Wheel(true, {ui::VK_CONTROL});
    EXPECT_EQ(Grid->TopRow(), top + shown);
    EXPECT_GE(DataRows(), Grid->TopRow() - t + shown);

    // At the end of the view the requests stop.
    for (int i = 0; i < 40; ++i) Grid->Perform(ui::WM_VSCROLL, ui::SB_PAGEDOWN, 0);
    EXPECT_EQ(View->Loaded, 40);
    EXPECT_EQ(DataRows(), 40);
    const size_t asked = View->Requests.size();
    Grid->Perform(ui::WM_VSCROLL, ui::SB_BOTTOM, 0);
    EXPECT_LE(View->Requests.size(), asked + 1) << "a view with nothing more is asked at most once";
}

// Each round starts on the last loaded record. PgDn moves by a visible page, capped at 40. The new
// record must already be loaded, so the request comes before the move.
TEST_F(RecordViewTest, PgDnAsksAViewThatLoadsOnDemandForTheNextPageFirst) {
    View->Count = View->Loaded = 3;
    View->Close();
    View->Open();
    Pump();
    const int page = Grid->VisibleDataRowCount();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        View->SetRecNo(View->Loaded);  // the last record loaded
        Pump();
        const int before = View->RecNo();
        ui::KeyPressInput(ui::VK_NEXT, 0);
        Pump();
        EXPECT_EQ(View->RecNo(), std::min(before + page, 40));
        ASSERT_LE(View->RecNo(), View->Loaded) << "the page below was loaded before the move";
        EXPECT_EQ(CurrentDataRow(), View->RecNo() - 1) << "the current row is the record's own";
    }
}

// In tree mode, every row height is asked for 3 times the default. The grid must still not ask,
// and it keeps the default height.
TEST_F(RecordViewTest, InTreeModeTheRowsFollowTheViewsCountAndKeepTheDefaultHeight) {
    const int t = Grid->TitleRowCount();
    const int h = Grid->DefaultDataRowHeight();
    int asked = 0;
    Grid->OnGetRowHeight = [&](rtl::TObject*, int& Height) {
        ++asked;
        Height = 3 * h;
    };
    View->Tree = true;
    View->Count = 12;
    // A tree's nodes open and close: its single-record notices are not followed.
    Grid->RecordViewChanged(3, rvcDeletedEh, -1);
    Grid->RecordViewChanged(-1, rvcResetEh, -1);
    EXPECT_EQ(DataRows(), 40);
    // The row count follows the view's count when the data changes.
    View->DisableControls();
    View->Next();
    View->EnableControls();
    Pump();
    EXPECT_EQ(DataRows(), 12);
    EXPECT_EQ(CurrentDataRow(), View->ViewCurrentRecord());
    Grid->UpdateAllRowHeights();
    EXPECT_EQ(asked, 0) << "tree rows are not measured one by one";
    for (int r = 0; r < DataRows(); ++r) EXPECT_EQ(Grid->RowHeights(t + r), h) << r;
    // An empty tree keeps one blank row.
    View->Count = 0;
    View->DisableControls();
    View->Prior();
    View->EnableControls();
    Pump();
    EXPECT_EQ(DataRows(), 1);
}

// Levels 1, 2, 2, 3, 1 fill data rows 0 to 4. Pressing on row 2 starts a record move from level 2.
// As the mouse moves, the chosen level sets the line's x: 18 pixels per level from the left of the
// first data cell.
TEST_F(RecordViewTest, RecordsDraggedInATreeDropAtTheLevelTheMousePicks) {
    View->Tree = true;
    View->Levels = {1, 2, 2, 3, 1};
    AllowRecordMoving();
    const int t = Grid->TitleRowCount();
    const int left = Grid->SingleCellRect(Grid->IndicatorColCount(), t).Left;
    // For each handler call this logs the record number, the level and the CheckOnly flag. The
    // handler accepts every call.
    std::vector<std::tuple<int, int, bool>> calls;  // record number, level, checking only
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>&, int ToRecNo, int Level, bool CheckOnly,
                              bool& Result) {
        calls.push_back({ToRecNo, Level, CheckOnly});
        Result = true;
    };
    ui::ResetDoubleClick();
    MouseAt(ui::WM_LBUTTONDOWN, 3, RowY(2));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    EXPECT_EQ(Grid->MoveFromLevel(), 2);
    EXPECT_EQ(Grid->MoveToLevel(), 2) << "its own row, its own level";
    struct TCase {
        const char* Name;
        int DataRow, X, Level;
    } cases[] = {
        {"above, at the target's own level", 0, 3, 1},
        {"above, the mouse right of the line goes one below the parent at most", 1, left + 18 * 4, 2},
        {"below, the deepest level", 3, 3, 4},
        {"below, the mouse picks a level up to one past the deepest", 4, left + 18 * 6, 3},
    };
    for (const TCase& c : cases) {
        MouseAt(ui::WM_MOUSEMOVE, c.X, RowY(c.DataRow));
        EXPECT_EQ(Grid->MoveToRow(), t + c.DataRow) << c.Name;
        EXPECT_EQ(Grid->MoveToLevel(), c.Level) << c.Name;
        EXPECT_EQ(Grid->MoveLineX(), left + 18 * c.Level) << c.Name;
    }
    MouseAt(ui::WM_LBUTTONUP, left + 18 * 6, RowY(4));
    ASSERT_FALSE(calls.empty());
    // Released over row 4 at the x of level 6, the final call targets record 5 at level 3, with
    // CheckOnly false.
    EXPECT_EQ(calls.back(), std::make_tuple(5, 3, false));
    // Dropped on its own row at its own level, the record stays.
    calls.clear();
    ui::ResetDoubleClick();
    MouseAt(ui::WM_LBUTTONDOWN, 3, RowY(0));
    MouseAt(ui::WM_LBUTTONUP, 3, RowY(0));
    for (const auto& call : calls) EXPECT_TRUE(std::get<2>(call));
}

// Without OnMoveRecords the view moves the dragged records itself, to the record under the drop.
TEST_F(RecordViewTest, WithoutAHandlerTheViewMovesTheDraggedRecords) {
    // The drag goes from data row 0 to data row 2. Every logged move before the last has its final
    // flag set, and the last one has it clear.
    AllowRecordMoving();
    const int t = Grid->TitleRowCount();
    ui::ResetDoubleClick();
    MouseAt(ui::WM_LBUTTONDOWN, 3, RowY(0));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    MouseAt(ui::WM_MOUSEMOVE, 3, RowY(2));
    EXPECT_EQ(Grid->MoveToRow(), t + 2);
    MouseAt(ui::WM_LBUTTONUP, 3, RowY(2));
    ASSERT_FALSE(View->Moves.empty());
    EXPECT_EQ(View->Moves.back(), std::make_tuple(1, 2, -1, false));
    for (size_t i = 0; i + 1 < View->Moves.size(); ++i) EXPECT_TRUE(std::get<3>(View->Moves[i]));
}

// Ctrl+' reads the previous record through the view, whose rows are all at hand.
TEST_F(RecordViewTest, CopyFromThePreviousRecordReadsItThroughTheView) {
    // Key code 222 is the quote key. With Ctrl held on record 5's name cell, the key copies record
    // 4's name in, and the current record stays 5.
    View->SetRecNo(5);
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput(222, 0);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(View->FieldByName(u"name")->AsString(), Cyr("Опись 4"));
    EXPECT_EQ(View->RecNo(), 5);
}

// Kids[2] gives view record 2, which is record 3, children. The keypad keys toggle it without
// opening the editor or starting an edit.
TEST_F(RecordViewTest, NumericPadKeysToggleExpandAndCollapseTheCurrentTreeNode) {
    View->Tree = true;
    View->Kids[2] = true;
    View->SetRecNo(3);
    Pump();
    using TToggle = std::pair<int, bool>;
    struct TCase {
        uint16_t Key;
        char Char;
        std::vector<TToggle> Toggles;  // the view's calls for the key
    };
    // The cases run in order. * switches between open and closed. The second + and the second - do
    // nothing, because the node is already open or already closed.
    const TCase cases[] = {
        {ui::VK_MULTIPLY, '*', {{2, true}}},  {ui::VK_MULTIPLY, '*', {{2, false}}},
        {ui::VK_ADD, '+', {{2, true}}},       {ui::VK_ADD, '+', {}},
        {ui::VK_SUBTRACT, '-', {{2, false}}}, {ui::VK_SUBTRACT, '-', {}},
    };
    int step = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(step++);
        View->Toggles.clear();
        ui::KeyPressInput(c.Key, c.Char);
        Pump();
        EXPECT_EQ(View->Toggles, c.Toggles);
        EXPECT_FALSE(Grid->EditorMode()) << "the key is not typed into the cell";
        EXPECT_EQ(View->State(), db::dsBrowse);
    }
    // A tree key without its character: a "-" typed after another key is the cell's again.
    ui::KeyInput(ui::VK_SUBTRACT, true);
    ui::KeyInput(ui::VK_SUBTRACT, false);
    ui::KeyInput(ui::VK_SHIFT, true);
    ui::KeyInput(ui::VK_SHIFT, false);
    ui::CharInput('-');
    Pump();
    ASSERT_TRUE(Grid->EditorMode());
    EXPECT_NE(Grid->InplaceEditor()->Text().find('-'), AnsiString::npos);
    ui::KeyPressInput(ui::VK_ESCAPE, 0);
    ui::KeyPressInput(ui::VK_ESCAPE, 0);
    Pump();
    // A leaf has nothing to open; outside tree mode the keys leave the view alone.
    View->Toggles.clear();
    View->SetRecNo(1);
    Pump();
    ui::KeyPressInput(ui::VK_ADD, '+');
    Pump();
    View->Tree = false;
    View->SetRecNo(3);
    Pump();
    ui::KeyPressInput(ui::VK_MULTIPLY, '*');
    Pump();
    EXPECT_TRUE(View->Toggles.empty());
}

// Records what the find dialog hands a dataset's own search.
// Every record of a view has its row: a block of cells maps to the rows of its records, buffered
// by the data link or not.
TEST_F(RecordViewTest, ABlockOfCellsCoversTheViewRowsOfItsRecords) {
    // Each bookmark is taken by moving the view, so First brings it back to record 1 before the
    // selection is made.
    auto bookmarkOf = [&](int RecNo) {
        View->SetRecNo(RecNo);
        return View->GetBookmark();
    };
    const db::TBookmark top = bookmarkOf(30), bottom = bookmarkOf(32);
    View->First();
    Pump();
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    rect->Select(0, top, false);
    rect->Select(1, bottom, true);
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    const TGridRect r = rect->SelectionGridRect();
    const int titles = Grid->TitleRowCount();
    // Records 30 to 32 are data rows 29 to 31, found without the data link buffering them. Working
    // out the rectangle leaves the view on record 1.
    EXPECT_EQ(r.Top, 29 + titles);
    EXPECT_EQ(r.Bottom, 31 + titles);
    EXPECT_EQ(r.Left, Grid->DataToGridCol(0));
    EXPECT_EQ(r.Right, Grid->DataToGridCol(1));
    EXPECT_EQ(View->RecNo(), 1) << "the dataset is back where it was";
}

class TTreeSearch : public TDatasetFeaturesEh {
    RTL_CLASS(TTreeSearch, TDatasetFeaturesEh)
public:
    bool LocateText(TCustomDBGridEh*, const WideString&, TLocateTextTreeFindRangeEh TreeFindRange,
                    TLocateTextMatchTypeEh, TLocateTextDirectionEh, TLocateTextOptionsEh, const AnsiString&) override {
        Ranges.push_back(TreeFindRange);
        return true;
    }
    std::vector<TLocateTextTreeFindRangeEh> Ranges;
};

// The found record is placed half a window below the top row. Record 35 of 40 leaves room for that
// when fewer than 30 rows are shown.
TEST_F(RecordViewTest, IncrementalSearchBringsTheFoundRowToTheMiddle) {
    Grid->SetCol(Grid->DataToGridCol(1));
    const int shown = Grid->VisibleDataRowCount();
    ASSERT_LT(shown, 30);
    Grid->IncSearchAppend(Cyr("Опись 35"), -1, ltdAllEh);
    ASSERT_EQ(View->RecNo(), 35);
    EXPECT_EQ(Grid->Row() - Grid->TopRow(), shown / 2);
    // Near the end the rows cannot scroll past the last one.
    Grid->IncSearchStop();
    // Record 40 must be the last grid row, so the top row cannot move further. The offset from the
    // top then goes past the middle.
    Grid->IncSearchAppend(Cyr("Опись 40"), -1, ltdAllEh);
    ASSERT_EQ(View->RecNo(), 40);
    EXPECT_EQ(Grid->Row(), Grid->RowCount() - 1);
    EXPECT_GT(Grid->Row() - Grid->TopRow(), shown / 2);
    Grid->IncSearchStop();
}

// Only the name column gets a value list. Its drop-down shows the grid's four fixed entries first,
// then the values the view lists for that field.
TEST_F(RecordViewTest, AFieldTheViewCanListGetsAFilterDropDownOfItsValues) {
    Grid->STFilter()->SetVisible(true);
    EXPECT_FALSE(Grid->Columns()->Items(0)->STFilter()->HasValueList());
    ASSERT_TRUE(Grid->Columns()->Items(1)->STFilter()->HasValueList());
    Grid->StartFilterEdit(1);
    TInplaceFilterEditEh* e = Grid->FilterEditor();
    EXPECT_TRUE(e->EditButton()->Visible());
    e->DropDown();
    std::vector<std::string> items;
    for (int i = 0; i < e->Items()->Count(); ++i) items.push_back(e->Items()->Strings(i));
    e->CloseUp(false);
    EXPECT_EQ(items, (std::vector<std::string>{"(Clear filter)", "(All)", "(Not empty)", "(Empty)", "a", "b"}));
}

TEST_F(RecordViewTest, TheFindDialogOffersItsTreeRangeOnlyOverATreeView) {
    // The features object is registered under the view's class name, so the find dialog uses it
    // for this dataset's searches.
    auto* search = rtl::Create<TTreeSearch>();  // the registry owns it
    RegisterDatasetFeaturesEh(View->ClassName(), search);
    TDBGridEhFindDlg* d = DBGridEhFindDlg();
    // The range combo and its label show only over a tree. Without them, the dialog's client
    // height is cut down to the combo's top; with them it is 150.
    for (const bool tree : {true, false, true}) {
        SCOPED_TRACE(tree);
        View->Tree = tree;
        d->Execute(Grid, "7", false);
        Pump();
        EXPECT_EQ(d->dbcTreeFindRange->Visible(), tree);
        EXPECT_EQ(d->Label4->Visible(), tree);
        EXPECT_EQ(d->ClientHeight(), tree ? 150 : d->dbcTreeFindRange->Top());
        d->Close();
        Pump();
    }
    search->Ranges.clear();
    // Combo indices 3, 2, 1 and 0 must reach LocateText as current node, current level, expanded
    // nodes and all nodes, in that order.
    for (const int range : {3, 2, 1, 0}) {
        d->Execute(Grid, "7", false);
        d->dbcTreeFindRange->SetItemIndex(range);
        d->bFindClick(nullptr);
        d->Close();
        Pump();
    }
    // The ranges are copied before the registration is dropped, since the registry owns the search
    // object.
    const std::vector<TLocateTextTreeFindRangeEh> ranges = search->Ranges;
    UnregisterDatasetFeaturesEh(View->ClassName());
    EXPECT_EQ(ranges, (std::vector<TLocateTextTreeFindRangeEh>{lttInCurrentNodeEh, lttInCurrentLevelEh,
                                                               lttInExpandedNodesEh, lttInAllNodesEh}));
}

}  // namespace
}  // namespace gridtest
