// Keys and mouse over the data grid: title clicks and sort marking, record moves, inserting,
// appending and deleting, Shift selection, leaving the grid.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Fixture for driving the grid with synthetic keys and mouse messages. Each helper pumps the
// message queue after sending, so the grid's handlers have run before the next assertion.
// Notifications and TitleClicks count the sort-marking and title-button events that SortingTitles
// installs.
class GridInputTest : public DBGridTest {
protected:
    // Binds the named fields as columns, then shows the form and focuses the grid. The focus is
    // set only after the form is shown and pumped, so that input sent later by Key and KeyWith
    // reaches the grid.
    void Show(std::initializer_list<const char16_t*> Names = {u"id", u"name", u"born"}) {
        Bind(Names);
        Form->Show();
        Pump();
        Grid->SetFocus();
        Pump();
    }
    // Takes a point in the same grid coordinates that SingleCellRect returns, so tests can aim at
    // cells and title edges directly.
    void Mouse(ui::UINT Msg, int X, int Y) {
        ui::MouseInput(Msg, At(Grid, X, Y));
        Pump();
    }
    void Click(TPoint P) {
        // Resets the double-click tracking first. Two Click calls in a row then stay two single
        // clicks; the title test relies on this to step the sort marker twice.
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, P.X, P.Y);
        Mouse(ui::WM_LBUTTONUP, P.X, P.Y);
    }
    void Key(uint16_t K) {
        // Sends a single press of the virtual key with no extra flags; modifier combinations go
        // through KeyWith instead.
        ui::KeyPressInput(K, 0);
        Pump();
    }
    // A person (40, Name) added and the grid shown over id and name, searching the name as it is
    // typed instead of editing.
    void ShowForIncrementalSearch(const AnsiString& Name) {
        // The extra record with id 40 is posted before Show, so the grid binds to four records
        // from the start.
        People.DS->Append();
        F("id")->SetAsInteger(40);
        F("name")->SetAsString(Name);
        People.DS->Post();
        Show({u"id", u"name"});
        // Removing dgEditing and adding dghPreferIncSearch sends typed characters to the
        // incremental search rather than to a cell editor.
        Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
        // Starts every search test from the first record in data column 1, the name column, so the
        // first typed letter searches names.
        People.DS->First();
        Grid->SetCol(Grid->DataToGridCol(1));
    }
    TPoint InTitle(int DataCol) {
        // Row 0 is the title row. DataToGridCol maps a data column index to the grid column that
        // shows it, past any indicator column.
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), 0);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Title buttons that sort through IndexFieldNames, an up marker descending.
    void SortingTitles() {
        // Adding dghMultiSortMarking lets several columns carry markers at once. The markers only
        // matter for columns whose titles act as buttons, which the next line turns on.
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
        for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->Title()->SetTitleButton(true);
        // Rebuilds the dataset order from the marked columns each time the marking changes. For
        // example, name marked down gives "name", and the next click on it gives "name DESC".
        Grid->OnSortMarkingChanged = [this](rtl::TObject*) {
            ++Notifications;
            People.DS->SetIndexFieldNames(SortMarkedNames(Grid, " DESC", ""));
        };
        Grid->OnTitleBtnClick = [this](rtl::TObject*, int, TColumnEh*) { ++TitleClicks; };
    }
    // Counts OnSortMarkingChanged calls, which is how the tests tell when a sort is applied.
    int Notifications = 0;
    // Counts OnTitleBtnClick calls, which happen only for a completed press and release on a title
    // button.
    int TitleClicks = 0;
};

// Pressing the title only shows the button as down. The marker changes and the sort is applied on
// release, and a second click flips the marker to the descending form.
TEST_F(GridInputTest, TitleClickCyclesTheMarkerAndSortsOnceOnRelease) {
    Show();
    SortingTitles();
    const TPoint p = InTitle(1);
    // Only the press is sent here, so the test can look at the state between press and release.
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    EXPECT_TRUE(Grid->TitleButtonDown());
    EXPECT_EQ(Notifications, 0);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    EXPECT_FALSE(Grid->TitleButtonDown());
    EXPECT_EQ(TitleClicks, 1);
    EXPECT_EQ(Notifications, 1);
    EXPECT_EQ(People.DS->IndexFieldNames(), "name");
    Click(p);
    EXPECT_EQ(People.DS->IndexFieldNames(), "name DESC");
    EXPECT_EQ(Notifications, 2);
    // With name descending, the first record is the one with id 20. This shows the dataset was
    // really reordered, not just the marker.
    People.DS->First();
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

// While Ctrl is held, title clicks collect markers without notifying. The single notification
// comes when Ctrl is released and carries every marked column in click order.
TEST_F(GridInputTest, CtrlClicksOnTwoTitlesNotifyOnceAtTheCtrlRelease) {
    Show();
    SortingTitles();
    // Ctrl is sent as a key-down on its own and stays held over both Clicks until the key-up
    // below.
    ui::KeyInput(ui::VK_CONTROL, true);
    Pump();
    Click(InTitle(1));
    Click(InTitle(0));
    EXPECT_EQ(Notifications, 0);
    EXPECT_TRUE(Grid->SortCtrlPending());
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Notifications, 1);
    EXPECT_FALSE(Grid->SortCtrlPending());
    EXPECT_EQ(Grid->SortMarkedColumnList()->Count(), 2);
    // The order is name then id because data column 1 was clicked before column 0.
    EXPECT_EQ(People.DS->IndexFieldNames(), "name;id");
}

// A title press turns into a click only if it is released on the same title. Moving off the title
// pops the button up, and dragging sideways starts a column move instead.
TEST_F(GridInputTest, PressOffTheTitleOrDraggingItClicksNothing) {
    Show();
    SortingTitles();
    const TPoint p = InTitle(0);
    // Released elsewhere: no click.
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    // Moving 60 pixels down leaves the title row, so the button is shown up again before the
    // release.
    Mouse(ui::WM_MOUSEMOVE, p.X, p.Y + 60);
    EXPECT_FALSE(Grid->TitleButtonDown());
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y + 60);
    EXPECT_EQ(TitleClicks, 0);
    // Dragged more than 3 pixels: the column moves instead.
    const TPoint to = InTitle(2);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    // A sideways move of 4 pixels is enough to switch the gesture from a button press to a column
    // drag.
    Mouse(ui::WM_MOUSEMOVE, p.X + 4, p.Y);
    EXPECT_FALSE(Grid->TitleButtonDown());
    // The base grid tracks the target column below the titles.
    Mouse(ui::WM_MOUSEMOVE, to.X, to.Y + 30);
    Mouse(ui::WM_LBUTTONUP, to.X, to.Y + 30);
    EXPECT_EQ(TitleClicks, 0);
    EXPECT_EQ(Notifications, 0);
    // The dragged column gets no sort marker, and after the drop a different field sits in data
    // column 0.
    EXPECT_EQ(Col(0)->Title()->SortMarker(), smNoneEh);
    EXPECT_NE(rtl::WideToAnsi(Col(0)->FieldName()), "id");
}

// With a multi-level title, the captions "G|a" and "G|b" share a group band "G" above their own
// leaf parts. Only the leaf part of a title reacts as a button.
TEST_F(GridInputTest, UnderAMultiLevelTitleOnlyTheLeafPartIsTheTitleButton) {
    Show();
    Col(1)->Title()->SetCaption("G|a");
    Col(2)->Title()->SetCaption("G|b");
    Grid->SetUseMultiTitle(true);
    SortingTitles();
    Pump();
    const TRect title = Grid->SingleCellRect(Grid->DataToGridCol(1), 0);
    const int x = (title.Left + title.Right) / 2;
    // Points 2 pixels below the top and 3 above the bottom of the same title cell, one in the
    // shared band and one in the leaf.
    const TPoint band{x, title.Top + 2}, leaf{x, title.Bottom - 3};
    // If the title had only one level, both points would fall in the same part and the test would
    // prove nothing.
    ASSERT_GT(leaf.Y - band.Y, 8) << "two levels";
    // Pressed on the group band: neither the press nor a release in the leaf clicks the button.
    for (const TPoint release : {band, leaf}) {
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, band.X, band.Y);
        EXPECT_FALSE(Grid->TitleButtonDown());
        Mouse(ui::WM_LBUTTONUP, release.X, release.Y);
    }
    EXPECT_EQ(TitleClicks, 0);
    EXPECT_EQ(Notifications, 0);
    EXPECT_EQ(Col(1)->Title()->SortMarker(), smNoneEh);
    // Pressed in the leaf and dragged up onto the band, the button pops up: no click either.
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, leaf.X, leaf.Y);
    // A press in the leaf shows the button down; moving up onto the band below pops it up again.
    EXPECT_TRUE(Grid->TitleButtonDown());
    Mouse(ui::WM_MOUSEMOVE, band.X, band.Y);
    EXPECT_FALSE(Grid->TitleButtonDown());
    Mouse(ui::WM_LBUTTONUP, band.X, band.Y);
    EXPECT_EQ(TitleClicks, 0);
    // A click in the leaf is the button's.
    Click(leaf);
    EXPECT_EQ(TitleClicks, 1);
    EXPECT_EQ(Notifications, 1);
    // One click from no marker gives the down marker, the same first step as in the sort test
    // above.
    EXPECT_EQ(Col(1)->Title()->SortMarker(), smDownEh);
}

// Fixture for column sizing tests. It measures the width the grid would fit a column to, and sends
// true double clicks.
class GridSizingTest : public GridInputTest {
protected:
    // The width the column's content asks for, the column left as it was.
    int FitWidth(int DataCol) {
        // FitColumnWidth changes the column, so the old width is saved and put back. The caller
        // gets the fitted width without the grid changing.
        const int before = Col(DataCol)->Width();
        Grid->FitColumnWidth(Col(DataCol));
        const int fit = Col(DataCol)->Width();
        Col(DataCol)->SetWidth(before);
        Pump();
        return fit;
    }
    void DoubleClick(int X, int Y) {
        // The reset happens once, before the two presses, so the second down/up pair is taken as a
        // double click.
        ui::ResetDoubleClick();
        for (int i = 0; i < 2; ++i) {
            Mouse(ui::WM_LBUTTONDOWN, X, Y);
            Mouse(ui::WM_LBUTTONUP, X, Y);
        }
    }
};

// Double clicking the sizing line at a title's right edge fits the column when
// dghDblClickOptimizeColWidth is set, and OnDblClick does not fire. A double click on a data cell
// only fires OnDblClick.
TEST_F(GridSizingTest, DoubleClickOnASizingLineFitsTheWidthInsteadOfDblClick) {
    Show();
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
    // Editing is turned off so that the double click on a data cell later does not open a cell
    // editor.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    Col(0)->SetWidth(90);
    Pump();
    const int fit = FitWidth(0);
    // If the fitted width happened to be 90, the test could not tell a fit from no change.
    ASSERT_NE(fit, 90);
    int dbl = 0;
    Grid->OnDblClick = [&](rtl::TObject*) { ++dbl; };
    const TRect title = Grid->SingleCellRect(Grid->DataToGridCol(0), 0);
    // title.Right is the boundary between data columns 0 and 1, and 3 pixels below the top keeps
    // the point inside the title row.
    DoubleClick(title.Right, title.Top + 3);
    EXPECT_EQ(Col(0)->Width(), fit);
    EXPECT_EQ(dbl, 0);
    // On a cell: OnDblClick, no fitting.
    Col(0)->SetWidth(90);
    Pump();
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(0), 1);
    // Aims 5 pixels in from the left of a data cell in row 1, away from any sizing line.
    DoubleClick(cell.Left + 5, cell.Top + 3);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(Col(0)->Width(), 90);
    // Without the option the sizing line's double click fits nothing.
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghDblClickOptimizeColWidth});
    // The column is still 90 wide from the reset above, so any fit would show up as a change.
    DoubleClick(title.Right, title.Top + 3);
    EXPECT_EQ(Col(0)->Width(), 90);
}

// The sizing cursor on a title edge depends on what the grid is bound to. In design mode over an
// open dataset with persistent columns it stays a split cursor; with no data source it is an
// arrow.
TEST_F(GridSizingTest, ADesignedGridWithoutDataOrWithTheDatasetsOwnColumnsShowsTheArrow) {
    Show();
    const TRect first = Grid->SingleCellRect(Grid->DataToGridCol(0), 0);
    auto cursorOnEdge = [&] {
        // A mouse move sets the cursor, and the helper reads back the shape the grid chose.
        Mouse(ui::WM_MOUSEMOVE, first.Right, first.Top + 3);
        return ui::GetCursorShape();
    };
    ASSERT_EQ(cursorOnEdge(), ui::crHSplit);
    Grid->SetDesigning(true);
    EXPECT_EQ(cursorOnEdge(), ui::crHSplit) << "persistent columns over an open dataset";
    Grid->SetDataSource(nullptr);
    EXPECT_EQ(cursorOnEdge(), ui::crArrow);
    // Design mode is turned off again before the fixture tears the grid down.
    Grid->SetDesigning(false);
}

// Fitting a column measures the text as the cell events would draw it. A larger font from the
// grid's OnGetCellParams or longer text from the column's event both widen the fit.
TEST_F(GridSizingTest, WidthsFromTheDataMeasureInTheFontAndTextTheCellEventsGive) {
    Show();
    const int plain = FitWidth(1);
    Grid->OnGetCellParams = [](rtl::TObject*, TColumnEh*, ui::TFont* Font, ui::TColor&, TGridDrawState) {
        // Tripling the font size should make every measured string wider.
        Font->SetSize(Font->Size() * 3);
    };
    const int large = FitWidth(1);
    EXPECT_GT(large, plain);
    Grid->OnGetCellParams = nullptr;
    // Twelve wide letters are added to each cell's text, so the fitted width must grow even with
    // the normal font.
    Col(1)->SetOnGetCellParams([](TColumnEh*, bool, TColCellParamsEh* Params) { Params->Text += "WWWWWWWWWWWW"; });
    EXPECT_GT(FitWidth(1), plain);
    // The enlarged font only affects measuring; it is not written back into the column's own Font.
    EXPECT_EQ(Col(1)->Font()->Size(), Grid->Font()->Size()) << "the column's own font is left alone";
}

// When two title lines let the caption wrap, the title only needs the width of its longest line,
// which is less than the whole caption on one line.
TEST_F(GridSizingTest, AWrappingTitleAsksOnlyForItsLongestLine) {
    Show({u"id"});
    Col(0)->Title()->SetCaption("Wide words wrap Wide words wrap");
    const int oneLine = FitWidth(0);
    Grid->SetTitleLines(2);
    // The column is narrowed first so that the caption really wraps onto the second line.
    Col(0)->SetWidth(80);
    Pump();
    EXPECT_LT(FitWidth(0), oneLine);
}

// When a column runs past the client area, the grid's last pixel column still acts as the sizing
// line for that column, but only in the title row and only right at the edge.
TEST_F(GridSizingTest, TitleEdgeCutByTheClientEdgeSizesTheColumn) {
    Show();
    // Three columns of 120 are wider than the grid, so the third is cut off, as the assertion
    // below requires.
    for (int i = 0; i < 3; ++i) Col(i)->SetWidth(120);
    Pump();
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
    const int third = Grid->DataToGridCol(2);
    const TRect title = Grid->SingleCellRect(third, 0);
    ASSERT_GT(title.Left + 120, Grid->ClientWidth());  // the third column runs past the client edge
    const int edge = Grid->ClientWidth() - 1;
    auto cursorAt = [&](int X, int Y) {
        Mouse(ui::WM_MOUSEMOVE, X, Y);
        return ui::GetCursorShape();
    };
    // Probes four points: the client edge in the title row, an ordinary title edge, the edge in a
    // data row, and 10 pixels in from the edge.
    EXPECT_EQ(cursorAt(edge, title.Top + 3), ui::crHSplit);
    EXPECT_EQ(cursorAt(title.Left - 1, title.Top + 3), ui::crHSplit);  // an ordinary title edge
    EXPECT_NE(cursorAt(edge, Grid->SingleCellRect(third, 1).Top + 3), ui::crHSplit);
    EXPECT_NE(cursorAt(edge - 10, title.Top + 3), ui::crHSplit);
    const int fit = FitWidth(2);
    ASSERT_NE(fit, 120);
    int dbl = 0;
    Grid->OnDblClick = [&](rtl::TObject*) { ++dbl; };
    DoubleClick(edge, title.Top + 3);
    EXPECT_EQ(Col(2)->Width(), fit);
    // Only the cut-off column is refitted; the first column keeps its width.
    EXPECT_EQ(Col(0)->Width(), 120);
    EXPECT_EQ(dbl, 0);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(GridInputTest, DownOnTheLastRecordAppendsOnceAndUpCancels) {
    // The dataset starts with three records, ids 10, 20 and 30.
    Show();
    People.DS->Last();
    Key(ui::VK_DOWN);
    // The new record is not posted yet, so RecordCount stays 3 while the dataset is in insert
    // mode.
    EXPECT_EQ(People.DS->State(), db::dsInsert);
    EXPECT_EQ(People.DS->RecordCount(), 3);
    // A second Down on the untouched new record does not append another one.
    Key(ui::VK_DOWN);
    EXPECT_EQ(People.DS->State(), db::dsInsert);
    // Up leaves the untouched new record, which is dropped, and the last real record (id 30) is
    // current again.
    Key(ui::VK_UP);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(F("id")->AsInteger(), 30);
    // Tab from the last cell appends too and goes to the first column.
    Grid->SetCol(Grid->ColCount() - 1);
    Key(ui::VK_TAB);
    EXPECT_EQ(People.DS->State(), db::dsInsert);
    // IndicatorColCount is the first grid column after any indicator, so the new record starts in
    // the first data column.
    EXPECT_EQ(Grid->Col(), Grid->IndicatorColCount());
}

// Tab clears a record selection and moves one column right. Without the append right, Tab past the
// last column or Shift+Tab before the first wraps within the same record instead of appending or
// moving.
TEST_F(GridInputTest, TabDropsTheSelectionAndWrapsWithinTheEndRecordsWithoutAppending) {
    Show();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    Key(ui::VK_TAB);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
    // Show leaves data column 0 current, so one Tab lands in data column 1.
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(1));

    // Everything but alopAppendEh: appending is not allowed from here on.
    Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh});
    struct TCase {
        const char* Name;
        bool Last;  // on the last record, else the first
        int FromCol, ToCol;
    };
    for (const TCase& c :
         {TCase{"Tab past the last column", true, 2, 0}, TCase{"Shift+Tab before the first column", false, 0, 2}}) {
        SCOPED_TRACE(c.Name);
        if (c.Last)
            People.DS->Last();
        else
            People.DS->First();
        Grid->SetCol(Grid->DataToGridCol(c.FromCol));
        Pump();
        if (c.Last)
            Key(ui::VK_TAB);
        else
            KeyWith({ui::VK_SHIFT}, ui::VK_TAB);
        EXPECT_EQ(People.DS->State(), db::dsBrowse);
        EXPECT_EQ(F("id")->AsInteger(), c.Last ? 30 : 10);
        EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(c.ToCol));
    }
}

// With the grid read-only, Insert, Ctrl+Del and Down on the last record change nothing and raise
// no message box.
TEST_F(GridInputTest, ReadOnlyGridNeitherInsertsNorDeletes) {
    Show();
    Grid->SetReadOnly(true);
    int boxes = 0;
    // Counts every message box the application would show and answers OK, so a delete would go
    // ahead if one were offered.
    ui::Application()->MessageBoxHandler = [&](const AnsiString&, const AnsiString&, unsigned) {
        ++boxes;
        return ui::IDOK;
    };
    Key(ui::VK_INSERT);
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    People.DS->Last();
    Key(ui::VK_DOWN);
    // The handler is cleared before the assertions, so a failing check cannot leave it installed.
    ui::Application()->MessageBoxHandler = nullptr;
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(People.DS->RecordCount(), 3);
}

// The delete question depends on the selection: "Delete record?" with none selected, "Delete all
// selected records?" with a selection. Cancel keeps the records, and OK deletes only the selected
// ones.
TEST_F(GridInputTest, CtrlDelAsksByCountAndCancelKeepsTheRecords) {
    Show();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    std::vector<AnsiString> texts;
    int answer = ui::IDCANCEL;
    ui::Application()->MessageBoxHandler = [&](const AnsiString& Text, const AnsiString&, unsigned) {
        texts.push_back(Text);
        return answer;
    };
    // Nothing is selected yet, so this first Ctrl+Del asks about the current record, and the
    // cancel answer keeps it.
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    People.DS->Next();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    EXPECT_EQ(People.DS->RecordCount(), 3);
    // Two of three records are selected, so answering OK leaves one record.
    answer = ui::IDOK;
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    ui::Application()->MessageBoxHandler = nullptr;
    EXPECT_EQ(texts, (std::vector<AnsiString>{"Delete record?", "Delete all selected records?",
                                              "Delete all selected records?"}));
    EXPECT_EQ(People.DS->RecordCount(), 1);
}

// With one record selected and another current, Ctrl+Del deletes the selected record, both through
// the grid's own delete and through the delete edit action, and empties the selection.
TEST_F(GridInputTest, CtrlDelWithOneSelectedRecordDeletesThatRecord) {
    Show();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    ui::Application()->MessageBoxHandler = [](const AnsiString&, const AnsiString&, unsigned) { return ui::IDOK; };
    struct TCase {
        const char* Name;
        bool EditAction;
    };
    for (const TCase c : {TCase{"the grid's own delete", false}, TCase{"the delete edit action", true}}) {
        SCOPED_TRACE(c.Name);
        // Closing and reopening brings the three records back before each case, as the expected
        // ids show.
        People.DS->Close();
        People.DS->Open();
        // An empty set turns edit actions off, so the first case uses the grid's own delete path.
        Grid->SetEditActions(c.EditAction ? TDBGridEhEditActions{geaDeleteEh} : TDBGridEhEditActions{});
        // Борис is selected, Анна stays current.
        People.DS->Locate(u"id", Variant(20), {});
        Grid->SelectedRecords()->SetCurrentRowSelected(true);
        People.DS->First();
        Pump();
        KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
        std::vector<int> ids;
        for (People.DS->First(); !People.DS->Eof(); People.DS->Next()) ids.push_back(F("id")->AsInteger());
        // Only id 20 is gone; the current first record survives.
        EXPECT_EQ(ids, (std::vector<int>{10, 30}));
        EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
    }
    ui::Application()->MessageBoxHandler = nullptr;
}

// Shift+Down selects from the anchor record down, and Shift+Up takes the last added record back
// out of the selection.
TEST_F(GridInputTest, ShiftDownSelectsAndShiftUpGivesBackTheLastRecord) {
    // Four records: the anchor and three below it.
    People.DS->Append();
    F("id")->SetAsInteger(40);
    People.DS->Post();
    Show();
    // Records, not cell blocks: the grid allows no blocks.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    // The allowed selections leave out gstRectangle, so Shift moves select whole records.
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstAll});
    People.DS->First();
    for (int i = 0; i < 3; ++i) KeyWith({ui::VK_SHIFT}, ui::VK_DOWN);
    // The anchor plus the three records passed over gives four.
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 4);
    KeyWith({ui::VK_SHIFT}, ui::VK_UP);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 3);
    // Going back up lands on id 30. It stays selected, and the record below it (id 40) is dropped
    // from the selection.
    EXPECT_EQ(F("id")->AsInteger(), 30);
    EXPECT_TRUE(Grid->SelectedRecords()->CurrentRowSelected());
    People.DS->Next();
    EXPECT_FALSE(Grid->SelectedRecords()->CurrentRowSelected());
}

// An inserted record that nothing was typed into is cancelled when the focus leaves the grid, so
// no empty record is posted.
TEST_F(GridInputTest, CancelOnExitDropsAnUntouchedInsertWhenFocusMovesAway) {
    Show();
    // A second focusable control on the form, placed below the grid, gives the focus somewhere to
    // go.
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetParent(Form);
    other->SetBounds(10, 200, 100, 20);
    Key(ui::VK_INSERT);
    EXPECT_EQ(People.DS->State(), db::dsInsert);
    other->SetFocus();
    Pump();
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(People.DS->RecordCount(), 3);
}

// Ctrl+F goes through FindDialogHook with the grid, empty text and a modal request, rather than
// opening a dialog itself.
TEST_F(GridInputTest, CtrlFOpensTheFindDialogThroughTheHook) {
    Show();
    int opened = 0;
    // The global hook is saved and restored so that later tests get the previous hook back.
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh* G, const AnsiString& Text, const AnsiString&, bool Modal) {
        EXPECT_EQ(G, Grid);
        EXPECT_EQ(Text, "");
        EXPECT_TRUE(Modal);
        ++opened;
    };
    KeyWith({ui::VK_CONTROL}, 'F');
    FindDialogHook = saved;
    EXPECT_EQ(opened, 1);
}

// ---------------------------------------------------------------------------------------------
// The sort-marked list

TEST_F(GridInputTest, SortMarkedListHasNoGapsOrNulls) {
    // A fourth bound field, cid, is added so that a column is left after one column is freed.
    Show({u"id", u"name", u"born", u"cid"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    // Checks only the list's length against Ids and that each item is non-null with a strictly
    // rising SortIndex. The values in Ids are not compared.
    auto check = [&](std::vector<int> Ids) {
        TColumnsEhList* list = Grid->SortMarkedColumnList();
        ASSERT_EQ(list->Count(), static_cast<int>(Ids.size()));
        int last = 0;
        for (int i = 0; i < list->Count(); ++i) {
            ASSERT_NE(list->Items(i), nullptr);
            EXPECT_GT(list->Items(i)->Title()->SortIndex(), last);
            last = list->Items(i)->Title()->SortIndex();
        }
    };
    // CycleSortMarker is called on three columns in order, so they get SortIndex 1, 2 and 3.
    for (int i : {0, 1, 2}) Col(i)->Title()->CycleSortMarker(true);
    check({0, 1, 2});
    // The column with SortIndex 1 goes: the others keep 2 and 3 and the list closes the gap.
    Grid->Columns()->Items(0)->Free();
    Grid->RebuildSortMarkedColumnList();
    check({1, 2});
    // Col(0) is now the former second column. Hiding it keeps it in the list with its SortIndex.
    Col(0)->SetVisible(false);
    check({1, 2});
    // After multi-sort marking is switched off the list may shrink, so only the absence of null
    // items is checked.
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghMultiSortMarking});
    TColumnsEhList* list = Grid->SortMarkedColumnList();
    for (int i = 0; i < list->Count(); ++i) EXPECT_NE(list->Items(i), nullptr);
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// A column with a pick list and a shorter key list writes the key matching the typed text. An
// empty text writes null, and text with no key goes to OnNotInList, which can add a key and ask
// for a re-check.
TEST_F(GridInputTest, KeyPickListWritesKeysNullAndRechecksNotInList) {
    Show({u"id", u"cid"});
    TColumnEh* c = Col(1);
    c->PickList()->SetCommaText("Tula,Orel,Extra");
    // Keys 1 and 2 pair with "Tula" and "Orel"; "Extra" has no key.
    c->KeyList()->SetCommaText("1,2");  // shorter than the pick list
    // Both lists being set makes the column a key pick list.
    ASSERT_EQ(c->CellKind(), cckKeyPickList);
    Grid->SetCol(Grid->DataToGridCol(1));
    People.DS->Edit();
    // Puts text in the editor, writes it to the field, and returns the field as a number or "null"
    // so the cases read as strings.
    auto write = [&](const char* Text) {
        Grid->SetEditText(Text);
        Grid->WriteEditText();
        return F("cid")->IsNull() ? std::string("null") : std::to_string(F("cid")->AsInteger());
    };
    EXPECT_EQ(write("Orel"), "2");
    // Lower-case "tula" still finds "Tula", so the match ignores case.
    EXPECT_EQ(write("tula"), "1");
    EXPECT_EQ(write(""), "null");
    // "Extra" has no key: not found, and without the event the value chosen while editing stays.
    EXPECT_EQ(write("Orel"), "2");
    // The field keeps 2, written just before, because no OnNotInList handler is assigned.
    EXPECT_EQ(write("Extra"), "2");
    int asked = 0;
    c->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool& Recheck) {
        ++asked;
        EXPECT_EQ(Text, "Extra");
        // The handler gives "Extra" key 3 and asks for a re-check, which then finds the key and
        // writes 3.
        c->KeyList()->Add("3");
        Recheck = true;
    };
    EXPECT_EQ(write("Extra"), "3");
    EXPECT_EQ(asked, 1);
    // This handler leaves Recheck alone. Text that is not in the pick list then writes null, and
    // the handler is still called once.
    c->OnNotInList = [&](rtl::TObject*, const AnsiString&, bool&) { ++asked; };
    EXPECT_EQ(write("Nowhere"), "null");
    EXPECT_EQ(asked, 2);
}

// A lookup column showing city writes cid. An edit value chosen from the list is written as it is,
// typed text is looked up among the cities, and an unknown name goes to OnNotInList.
TEST_F(GridInputTest, LookupColumnLooksTheTextUpAndAsksNotInListForANewOne) {
    Show({u"id", u"city"});
    TColumnEh* c = Col(1);
    Grid->SetCol(Grid->DataToGridCol(1));
    People.DS->Edit();
    // Sets both the editor text and the chosen edit value before writing. A null Chosen means the
    // value was typed, not picked.
    auto write = [&](const AnsiString& Text, const Variant& Chosen) {
        Grid->SetEditText(Text);
        Grid->SetEditValue(Chosen);
        Grid->WriteEditText();
        return F("cid")->IsNull() ? std::string("null") : std::to_string(F("cid")->AsInteger());
    };
    std::vector<AnsiString> asked;
    // The handler adds a city with cid 3 under the typed name and asks for a re-check, so the
    // re-check can find the new key.
    c->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool& Recheck) {
        asked.push_back(Text);
        Cities.DS->Append();
        Cities.F("cid")->SetAsInteger(3);
        Cities.F("city")->SetAsString(Text);
        Cities.DS->Post();
        Recheck = true;
    };
    // A key chosen while editing is written as it is.
    EXPECT_EQ(write(Cyr("Тула"), Variant(1)), "1");
    // A listed name typed in any case asks nothing.
    EXPECT_EQ(write(Cyr("Орёл"), Variant::Null()), "2");
    EXPECT_TRUE(asked.empty());
    // A new name: the event adds it and the re-check finds its key.
    EXPECT_EQ(write("Omsk", Variant::Null()), "3");
    EXPECT_EQ(asked, (std::vector<AnsiString>{"Omsk"}));
    EXPECT_EQ(F("city")->AsString(), "Omsk");
    // Without a re-check the name stays unknown.
    c->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool&) { asked.push_back(Text); };
    EXPECT_EQ(write("Kursk", Variant::Null()), "null");
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// The search text takes the letter case of the matched data ("ab" typed shows as "Ab"), a
// character that matches nothing is dropped, and the search ends once enough clock time passes
// with no typing.
TEST_F(GridInputTest, IncrementalSearchTakesTheDataCaseDropsDeadCharactersAndTimesOut) {
    ShowForIncrementalSearch("Abc");
    auto type = [&](char C) {
        ui::CharInput(C);
        Pump();
    };
    // Both letters match the name "Abc" of record 40, the only name in the data starting with "a"
    // here.
    type('a');
    type('b');
    EXPECT_TRUE(Grid->IncSearchActive());
    EXPECT_EQ(Grid->IncSearchText(), "Ab");
    EXPECT_EQ(F("id")->AsInteger(), 40);
    // No name starts with "Abz", so 'z' is not added to the text.
    type('z');
    EXPECT_EQ(Grid->IncSearchText(), "Ab");
    // The search is still active after 1499 clock units and has ended after 2 more.
    Clock.Advance(1499);
    Pump();
    EXPECT_TRUE(Grid->IncSearchActive());
    Clock.Advance(2);
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_EQ(Grid->IncSearchText(), "");
}

// OnKeyPress sees each character before the incremental search. Setting Key to 0 swallows it, and
// replacing it makes the search use the new character.
TEST_F(GridInputTest, OnKeyPressSeesACharacterBeforeTheIncrementalSearch) {
    ShowForIncrementalSearch("Abc");
    std::string seen;
    Grid->OnKeyPress = [&](rtl::TObject*, char& Key) {
        seen += Key;
        if (Key == 'x') Key = 0;
        if (Key == 'q') Key = 'a';
    };
    // 'x' is cleared to 0 in the handler, so no search starts.
    ui::CharInput('x');
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    ui::CharInput('q');
    Pump();
    EXPECT_EQ(seen, "xq");
    EXPECT_TRUE(Grid->IncSearchActive());
    // The 'q' was turned into 'a', which matches "Abc" and shows in the data's case.
    EXPECT_EQ(Grid->IncSearchText(), "A");
}

// Any change of column or record ends the incremental search, including a move to the column that
// is already current.
TEST_F(GridInputTest, MovingToAnotherColumnOrRecordEndsTheIncrementalSearch) {
    Show();
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
    struct TCase {
        const char* Name;
        std::function<void()> Move;
        int DataCol;  // where the move lands
        // Defaults to the name column. Only the Home case starts in data column 0, where Home
        // changes nothing.
        int StartCol = 1;
    };
    const TCase cases[] = {
        {"Right", [&] { Key(ui::VK_RIGHT); }, 2},
        {"Left", [&] { Key(ui::VK_LEFT); }, 0},
        {"Tab", [&] { Key(ui::VK_TAB); }, 2},
        {"Shift+Tab", [&] { KeyWith({ui::VK_SHIFT}, ui::VK_TAB); }, 0},
        {"Down, to another record", [&] { Key(ui::VK_DOWN); }, 1},
        {"a click",
         [&] {
             const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(2), Grid->Row());
             Click({r.Left + 3, (r.Top + r.Bottom) / 2});
         },
         2},
        // A move to the column already current ends it too.
        {"Home on the first column", [&] { Key(ui::VK_HOME); }, 0, 0},
        {"the current column asked for", [&] { Grid->GoToColumn(Grid->Col(), 0); }, 1},
    };
    // Each case starts a search with Ctrl+F and one character that finds the record with id 20,
    // then makes the move.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A search left running by a failed case would make Ctrl+F open the find dialog instead of
        // starting a new search, so it is stopped first.
        Grid->IncSearchStop();  // a case that failed leaves none for the next one's Ctrl+F
        People.DS->First();
        Grid->SetCol(Grid->DataToGridCol(c.StartCol));
        Pump();
        KeyWith({ui::VK_CONTROL}, 'F');
        // In the id column '2' finds id 20; in the name column the first character of a name
        // search finds the same record.
        ui::CharInput(c.StartCol == 0 ? '2' : Cyr("Б")[0]);
        Pump();
        ASSERT_TRUE(Grid->IncSearchActive());
        ASSERT_EQ(F("id")->AsInteger(), 20);
        c.Move();
        EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(c.DataCol));
        EXPECT_FALSE(Grid->IncSearchActive());
        EXPECT_EQ(Grid->IncSearchText(), "");
    }
}

// OnColExit and OnColEnter fire once for each column move, whatever made it: a key, an OnColExit
// handler that sends the focus on to another column, or the text search finding a cell.
TEST_F(GridInputTest, ColumnExitAndEnterFireOnceForEachColumnMove) {
    Show();
    int exits = 0, enters = 0;
    std::function<void()> onExit;
    // The exit handler can run extra code from the current case, to test a handler that moves the
    // focus again from inside OnColExit.
    Grid->OnColExit = [&](rtl::TObject*) {
        ++exits;
        if (onExit) onExit();
    };
    Grid->OnColEnter = [&](rtl::TObject*) { ++enters; };
    struct TCase {
        const char* Name;
        std::function<void()> Move;
        std::function<void()> OnExit;
        int DataCol, Id;  // where the move lands
        int Exits;
    };
    const TCase cases[] = {
        {"Right", [&] { Key(ui::VK_RIGHT); }, nullptr, 1, 10, 1},
        {"Right, sent on to the last column", [&] { Key(ui::VK_RIGHT); },
         [&] {
             // Only the first exit redirects to data column 2, so the redirect itself must not
             // cause a second exit.
             if (exits == 1) Grid->SelectDataColumn(2);
         },
         2, 10, 1},
        {"a search in another column",
         [&] { EXPECT_TRUE(Grid->LocateText(u"name", Cyr("бор"), lmtFromBeginEh, ltdAllEh, ltoCaseInsensitiveEh)); },
         nullptr, 1, 20, 1},
        {"a search in the current column",
         [&] { EXPECT_TRUE(Grid->LocateText(u"", "30", lmtWholeEh, ltdAllEh, ltoMatchFormatEh)); }, nullptr, 0, 30, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        People.DS->First();
        Grid->SetCol(Grid->DataToGridCol(0));
        Pump();
        exits = enters = 0;
        onExit = c.OnExit;
        c.Move();
        onExit = nullptr;
        EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(c.DataCol));
        EXPECT_EQ(F("id")->AsInteger(), c.Id);
        EXPECT_EQ(exits, c.Exits);
        EXPECT_EQ(enters, c.Exits);
    }
}

// Backspace takes back the last typed letter only: the record found stays current until the next
// letter searches again, and the search's time-out counts from the Backspace.
TEST_F(GridInputTest, BackspaceInTheIncrementalSearchKeepsTheFoundRecord) {
    // The typed letter first finds the record with id 20 and the next one finds id 40. Backspace
    // keeps id 40 current even though the shorter text would match id 20 again.
    ShowForIncrementalSearch(Cyr("Брат"));
    auto type = [&](const char* Utf8) {
        ui::CharInput(Cyr(Utf8)[0]);
        Pump();
    };
    type("б");
    EXPECT_EQ(F("id")->AsInteger(), 20);
    type("р");
    ASSERT_EQ(F("id")->AsInteger(), 40);
    // The first 1000 units are spent before Backspace, and another 1000 after it still leave the
    // search running. The time-out therefore counts from the Backspace, not from the last letter.
    Clock.Advance(1000);
    Key(ui::VK_BACK);
    EXPECT_TRUE(Grid->IncSearchActive());
    EXPECT_EQ(Grid->IncSearchText(), Cyr("Б"));
    EXPECT_EQ(F("id")->AsInteger(), 40);
    Clock.Advance(1000);
    Pump();
    EXPECT_TRUE(Grid->IncSearchActive());
    type("о");
    EXPECT_EQ(Grid->IncSearchText(), Cyr("Бо"));
    // The new letter searches again and moves to id 20.
    EXPECT_EQ(F("id")->AsInteger(), 20);
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);
    EXPECT_EQ(Grid->IncSearchText(), "");
    EXPECT_EQ(F("id")->AsInteger(), 20);
    // After the text is emptied, the search still ends once the time-out passes.
    Clock.Advance(1501);
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
}

// The row shows the shortened text as soon as Backspace takes a letter back: it is painted again
// at once, not when the search ends.
TEST_F(GridInputTest, BackspaceInTheIncrementalSearchRepaintsTheRowAtOnce) {
    // Both characters are sent before a single Pump, and the assertion confirms the grid then
    // needs no painting.
    ShowForIncrementalSearch(Cyr("Брат"));
    ui::CharInput(Cyr("б")[0]);
    ui::CharInput(Cyr("р")[0]);
    Pump();
    ASSERT_EQ(Grid->IncSearchText(), Cyr("Бр"));
    ASSERT_FALSE(Grid->NeedsPaint());
    // Perform delivers the key directly without pumping, so the invalidated area can be read
    // before any paint clears it.
    Grid->Perform(ui::WM_KEYDOWN, ui::VK_BACK, 0);
    ASSERT_EQ(Grid->IncSearchText(), Cyr("Б"));
    TRect dirty;
    ASSERT_TRUE(Grid->GetUpdateRect(dirty));
    const TRect cell = Grid->SingleCellRect(Grid->Col(), Grid->Row());
    // Both inner corners of the current cell must lie in the invalid area for the whole cell to be
    // repainted.
    EXPECT_TRUE(dirty.Contains(TPoint{cell.Left + 1, cell.Top + 1}) &&
                dirty.Contains(TPoint{cell.Right - 1, cell.Bottom - 1}));
}

// A timed search restarted without an interval (as Ctrl+F restarts it) no longer ends when the
// interval of the search it continues runs out. Backspace empties the text first, so the restart
// searches nothing and the timer is all that changes.
TEST_F(GridInputTest, ASearchRestartedWithoutAnIntervalKeepsNoOldTimer) {
    // Backspace removes the only letter, so the search stays active with an empty text and
    // restarting it cannot move the record.
    ShowForIncrementalSearch(Cyr("Брат"));
    ui::CharInput(Cyr("б")[0]);
    Pump();
    Key(ui::VK_BACK);
    ASSERT_TRUE(Grid->IncSearchActive());
    ASSERT_EQ(Grid->IncSearchText(), "");
    Clock.Advance(1000);
    // An interval of -1 restarts the search without a time-out. Ten thousand units later it is
    // still active, so no timer from the earlier timed search remains.
    Grid->IncSearchAppend("", -1, ltdAllEh);  // what Ctrl+F does to a running search
    Clock.Advance(10000);
    Pump();
    EXPECT_TRUE(Grid->IncSearchActive());
    // The search is stopped here because, without a time-out, it would otherwise stay active.
    Grid->IncSearchStop();
}

// A grid that always shows its editor moves the focus into the editor when it takes the focus:
// a click that brings the focus from another control still makes the clicked cell current.
TEST_F(GridInputTest, AClickFromAnotherControlIntoAnAlwaysEditingGridMakesTheCellCurrent) {
    // With dgAlwaysShowEditor the grid moves the focus into its cell editor when it becomes
    // focused. The click must still select the cell it was aimed at.
    Show({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing, dgAlwaysShowEditor});
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetParent(Form);
    other->SetBounds(10, 300, 100, 20);
    People.DS->First();
    Grid->SetCol(Grid->DataToGridCol(0));
    Pump();
    other->SetFocus();
    Pump();
    ASSERT_TRUE(other->Focused());
    // The row two below the current record's row in the grid. The current record is the first, so
    // the click aims at the record with id 30.
    const int row = Grid->TitleRowCount() + Grid->DataLink()->ActiveRecord() + 2;
    const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(1), row);
    Click({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    EXPECT_EQ(F("id")->AsInteger(), 30);
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(1));
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    // After the click the in-place editor, not the grid itself, holds the focus.
    EXPECT_TRUE(Grid->InplaceEditor()->Focused());
}

// Ctrl+Enter and Ctrl+Shift+Enter go to the next and the previous match of the text typed; with
// none further the record and the text stay.
TEST_F(GridInputTest, NextAndPriorMatchesOfTheIncrementalSearchKeepItsText) {
    // Two names start with the letter typed, in records 20 and 40. Ctrl+Enter steps to the next
    // match and Ctrl+Shift+Enter to the prior one.
    ShowForIncrementalSearch(Cyr("Брат"));
    ui::CharInput(Cyr("б")[0]);
    Pump();
    ASSERT_EQ(F("id")->AsInteger(), 20);
    struct TCase {
        const char* Name;
        std::vector<int> Mods;
        int Id;
    } cases[] = {
        {"next", {ui::VK_CONTROL}, 40},
        {"no next", {ui::VK_CONTROL}, 40},
        {"prior", {ui::VK_CONTROL, ui::VK_SHIFT}, 20},
        {"no prior", {ui::VK_CONTROL, ui::VK_SHIFT}, 20},
    };
    // The cases run in order on the same search: next reaches 40, a second next has nothing
    // further, prior returns to 20, and a second prior has nothing earlier. Each time the typed
    // text stays.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        KeyWith(c.Mods, ui::VK_RETURN);
        EXPECT_EQ(F("id")->AsInteger(), c.Id);
        EXPECT_TRUE(Grid->IncSearchActive());
        EXPECT_EQ(Grid->IncSearchText(), Cyr("Б"));
    }
}

// A change of the records that moves nothing ends the search too: what was found may be gone.
TEST_F(GridInputTest, TheRecordsReadAgainEndTheIncrementalSearch) {
    // Refresh rereads the records without moving to another one, and this alone ends the search.
    ShowForIncrementalSearch("Abc");
    ui::CharInput('a');
    Pump();
    ASSERT_TRUE(Grid->IncSearchActive());
    ASSERT_EQ(F("id")->AsInteger(), 40);
    People.DS->Refresh();
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_EQ(Grid->IncSearchText(), "");
}

// A change that reaches the grid only as a change of the whole dataset (controls were disabled
// while the record was written) still shows the record's new text in the editor.
TEST_F(GridInputTest, AnEditorShownAlwaysTakesTheTextOfARecordChangedWhileControlsWereOff) {
    // With the editor always shown on the name column, a record posted while controls were
    // disabled reaches the grid only as a whole-dataset change. The editor and FEditText must
    // still take the new name.
    Show({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    TInplaceEdit* editor = Grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->EditVisible());
    ASSERT_EQ(editor->Text(), Cyr("Анна"));
    // Between DisableControls and EnableControls the grid hears nothing of the edit or the post.
    People.DS->DisableControls();
    People.DS->Edit();
    F("name")->SetAsString(Cyr("Алла"));
    People.DS->Post();
    People.DS->EnableControls();
    Pump();
    EXPECT_EQ(editor->Text(), Cyr("Алла"));
    EXPECT_EQ(Grid->FEditText, Cyr("Алла"));
}

TEST_F(GridInputTest, CtrlFTwiceStartsAnUntimedSearchThenOpensTheFindDialog) {
    Show();
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
    int opened = 0;
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh*, const AnsiString&, const AnsiString&, bool) { ++opened; };
    // The first Ctrl+F with no search running starts one that has no time-out, so 10000 units
    // later it is still active.
    KeyWith({ui::VK_CONTROL}, 'F');
    EXPECT_TRUE(Grid->IncSearchActive());
    Clock.Advance(10000);
    Pump();
    EXPECT_TRUE(Grid->IncSearchActive());
    EXPECT_EQ(opened, 0);
    // A second Ctrl+F while a search runs ends the search and calls FindDialogHook once.
    KeyWith({ui::VK_CONTROL}, 'F');
    FindDialogHook = saved;
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace gridtest


namespace gridtest {
namespace {

TEST_F(GridInputTest, FindDialogListsTheColumnsAndFindsNextFromTheFirstRecord) {
    // The find dialog lists each bound column plus an entry for all columns, preselects the
    // current column, and its first search starts from the first record even when the grid is on
    // the last.
    Show({u"id", u"name"});
    Grid->SetCol(Grid->DataToGridCol(1));
    People.DS->Last();
    TDBGridEhFindDlg* d = DBGridEhFindDlg();
    // The final argument is false, so the dialog opens without being modal and its controls can be
    // driven directly.
    d->Execute(Grid, Cyr("Борис"), false);
    Pump();
    EXPECT_EQ(d->Caption(), "Find text");
    // Checks the third matching-type entry exactly as the dialog spells it.
    EXPECT_EQ(d->cbMatchinType->Items()->Strings(2), "From beging of field");
    // Two bound columns plus the "<All>" entry make three.
    ASSERT_EQ(d->cbFindIn->Items()->Count(), 3);
    EXPECT_EQ(d->cbFindIn->Items()->Strings(2), "<All>");
    EXPECT_EQ(d->cbFindIn->ItemIndex(), 1);  // the current column
    // The text box and the column box share the same drop-down settings.
    for (editors::TDBComboBoxEh* c : {d->cbText, d->cbFindIn}) {
        EXPECT_EQ(c->DropDownBox()->Rows, 17);
        EXPECT_TRUE(c->DropDownBox()->Sizable);
    }
    EXPECT_TRUE(d->FirstSearch());
    d->bFindClick(nullptr);
    EXPECT_EQ(F("id")->AsInteger(), 20);
    EXPECT_FALSE(d->FirstSearch());
    // After a search the searched text is kept as the one entry in the text box's history.
    EXPECT_EQ(d->cbText->Items()->Count(), 1);
    d->cbText->SetText("nothing like it");
    d->bFindClick(nullptr);
    EXPECT_EQ(F("id")->AsInteger(), 20);  // a failed search leaves the grid where it was
    // Closed and pumped so the dialog does not remain for later tests.
    d->Close();
    Pump();
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// Twenty records, more than the grid shows, in three columns.
class GridKeysTest : public GridInputTest {
protected:
    // Appends ids 40 to 200 in steps of 10, which is 17 records, to the three from the base
    // fixture, giving 20 records. Show then binds the three default columns.
    void SetUp() override {
        GridInputTest::SetUp();
        for (int id = 40; id <= 200; id += 10) {
            People.DS->Append();
            F("id")->SetAsInteger(id);
            People.DS->Post();
        }
        Show();
    }
    // RecNo counts from 1 in dataset order, so record numbers in the cases run 1 to 20.
    int RecNo() { return People.DS->RecNo(); }
    // Moves to the bookmark to read its record number, then goes back, so reading a selection does
    // not change the current record.
    int RecNoOf(const db::TBookmark& B) {
        const db::TBookmark saved = People.DS->Bookmark();
        People.DS->SetBookmark(B);
        const int r = RecNo();
        People.DS->SetBookmark(saved);
        return r;
    }
    // "rows 1 2", "cells 1-2 0-1" (records, then data columns) or "none".
    std::string Selected() {
        // Reports the selection as text so each case can compare one string. For a rectangle,
        // TopRow and GetBottomRow are record bookmarks and LeftCol and RightCol are data column
        // indices.
        switch (Grid->SelectionType()) {
            case gstRecordBookmarks: {
                std::string r = "rows";
                TBookmarkListEh* list = Grid->SelectedRecords();
                for (int i = 0; i < list->Count(); ++i) r += " " + std::to_string(RecNoOf(list->Items(i)));
                return r;
            }
            case gstRectangle: {
                TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
                return "cells " + std::to_string(RecNoOf(rect->TopRow())) + "-" +
                       std::to_string(RecNoOf(rect->GetBottomRow())) + " " + std::to_string(rect->LeftCol()) + "-" +
                       std::to_string(rect->RightCol());
            }
            case gstNon: return "none";
            default: return "other";
        }
    }
};

// Each case sets the selection mode, starts from a record and a data column, sends one key with
// modifiers, and checks the record, column and selection afterwards.
TEST_F(GridKeysTest, NavigationAndSelectionKeys) {
    // n is the number of data rows the grid shows. The asserts keep a page move and the visible
    // window inside the 20 records.
    const int n = Grid->VisibleDataRowCount();
    ASSERT_GT(n, 2);
    ASSERT_LT(n, 19);
    // With 20 records and n visible rows, the window scrolled to the end starts at 20 - n + 1. For
    // example, 10 visible rows start at record 11.
    const int lastTop = 20 - n + 1;  // the top shown record with the last one at the bottom
    auto cells = [](int Top, int Bottom, int Left, int Right) {
        return "cells " + std::to_string(Top) + "-" + std::to_string(Bottom) + " " + std::to_string(Left) + "-" +
               std::to_string(Right);
    };
    std::string rows = "rows";
    // The expected record selection after Shift+PgDn from record 1: records 1 to 1 + n.
    for (int i = 1; i <= 1 + n; ++i) rows += " " + std::to_string(i);
    // Single turns multi-select off, Blocks allows cell rectangles, and RecordsOnly allows only
    // whole-record selections.
    enum TGridKind { Single, Blocks, RecordsOnly };
    struct TCase {
        const char* Name;
        TGridKind Kind;
        int StartRec, StartCol;
        std::vector<int> Mods;
        uint16_t Key;
        int Rec, Col;
        std::string Selection;
    };
    const int ctrl = ui::VK_CONTROL, shift = ui::VK_SHIFT;
    // Ctrl with Up, Down, PgUp or PgDn moves to the first or last shown record. Shift moves extend
    // a rectangle from the start cell. In records-only mode Shift selects whole records, and
    // without multi-select Shift only moves.
    const TCase cases[] = {
        {"Ctrl+Down: last shown", Single, 1, 0, {ctrl}, ui::VK_DOWN, n, 0, "none"},
        {"Ctrl+PgDn: last shown", Single, 2, 1, {ctrl}, ui::VK_NEXT, n, 1, "none"},
        {"Ctrl+Up: first shown", Single, 20, 0, {ctrl}, ui::VK_UP, lastTop, 0, "none"},
        {"Ctrl+PgUp: first shown", Single, 20, 2, {ctrl}, ui::VK_PRIOR, lastTop, 2, "none"},
        {"Shift+Right", Blocks, 1, 0, {shift}, ui::VK_RIGHT, 1, 1, cells(1, 1, 0, 1)},
        {"Shift+Left", Blocks, 1, 2, {shift}, ui::VK_LEFT, 1, 1, cells(1, 1, 1, 2)},
        {"Shift+End", Blocks, 1, 0, {shift}, ui::VK_END, 1, 2, cells(1, 1, 0, 2)},
        {"Shift+Home", Blocks, 3, 2, {shift}, ui::VK_HOME, 3, 0, cells(3, 3, 0, 2)},
        {"Shift+Down", Blocks, 2, 1, {shift}, ui::VK_DOWN, 3, 1, cells(2, 3, 1, 1)},
        {"Shift+Up", Blocks, 2, 1, {shift}, ui::VK_UP, 1, 1, cells(1, 2, 1, 1)},
        {"Shift+PgDn", Blocks, 1, 0, {shift}, ui::VK_NEXT, 1 + n, 0, cells(1, 1 + n, 0, 0)},
        {"Shift+PgUp", Blocks, 20, 0, {shift}, ui::VK_PRIOR, 20 - n, 0, cells(20 - n, 20, 0, 0)},
        {"Ctrl+Shift+Down", Blocks, 1, 0, {ctrl, shift}, ui::VK_DOWN, n, 0, cells(1, n, 0, 0)},
        {"Ctrl+Shift+End", Blocks, 2, 1, {ctrl, shift}, ui::VK_END, 20, 1, cells(2, 20, 1, 1)},
        {"Ctrl+Shift+Home", Blocks, 3, 0, {ctrl, shift}, ui::VK_HOME, 1, 0, cells(1, 3, 0, 0)},
        {"Shift+Down: records", RecordsOnly, 1, 0, {shift}, ui::VK_DOWN, 2, 0, "rows 1 2"},
        {"Shift+PgDn: records", RecordsOnly, 1, 0, {shift}, ui::VK_NEXT, 1 + n, 0, rows},
        {"Shift+Right: no multi-select", Single, 1, 0, {shift}, ui::VK_RIGHT, 1, 1, "none"},
        {"Shift+Down: no multi-select", Single, 1, 0, {shift}, ui::VK_DOWN, 2, 0, "none"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Earlier cases may leave a selection behind, so it is cleared before the options change.
        Grid->ClearGridSelection();
        Grid->SetOptions(c.Kind == Single ? Grid->Options() - TDBGridOptions{dgMultiSelect}
                                          : Grid->Options() + TDBGridOptions{dgMultiSelect});
        Grid->SetAllowedSelections(
            c.Kind == RecordsOnly ? TDBGridEhAllowedSelections{gstRecordBookmarks, gstAll}
                                  : TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll});
        // Record 20 is reached with Last, which also scrolls the grid to show the final window.
        // That makes Ctrl+Up land on lastTop.
        if (c.StartRec == 20) {
            People.DS->Last();
        } else {
            People.DS->First();
            // MoveBy counts from the first record, so StartRec 3 moves by 2.
            People.DS->MoveBy(c.StartRec - 1);
        }
        Grid->SetCol(Grid->DataToGridCol(c.StartCol));
        Pump();
        KeyWith(c.Mods, c.Key);
        EXPECT_EQ(RecNo(), c.Rec);
        EXPECT_EQ(Grid->CurrentDataCol(), c.Col);
        EXPECT_EQ(Selected(), c.Selection);
    }
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// A character goes to a check box, to the cell's editor or to the incremental search.
TEST_F(GridInputTest, CharactersStepACheckBoxOpenTheEditorOrSearch) {
    // The flag column is a check box column. Its key list "1,0" gives the checked and unchecked
    // values, and the first record starts with flag "1".
    Show({u"id", u"name", u"flag"});
    Col(2)->SetCheckboxes(true);
    Col(2)->KeyList()->SetCommaText("1,0");
    const char b = Cyr("Б")[0];
    struct TCase {
        const char* Name;
        std::function<void()> Setup;
        int DataCol;
        char Char;
        const char* Flag;  // the first record's flag after the key
        bool Editor;
        int Id;  // the current record after the key
    };
    // A space steps a check box unless the grid is read-only, and otherwise opens the cell editor.
    // A letter edits an editable cell but searches when the grid or column cannot be edited and
    // incremental search is on.
    const TCase cases[] = {
        {"space steps a check box", [] {}, 2, ' ', "0", false, 10},
        {"space on a text cell opens the editor", [] {}, 1, ' ', "1", true, 10},
        {"space in a read-only grid steps nothing", [&] { Grid->SetReadOnly(true); }, 2, ' ', "1", false, 10},
        {"a letter into an editable cell edits",
         [&] { Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch}); }, 1, b, "1", true, 10},
        {"a letter into a read-only grid searches",
         [&] {
             Grid->SetReadOnly(true);
             Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
         },
         1, b, "1", false, 20},
        {"a letter into a grid without editing searches",
         [&] {
             Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
             Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
         },
         1, b, "1", false, 20},
        {"a letter into a read-only column searches",
         [&] {
             Col(1)->SetReadOnly(true);
             Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
         },
         1, b, "1", false, 20},
        // Without incremental search the letter opens the column's (read-only) editor.
        {"a letter without incremental search into a read-only column", [&] { Col(1)->SetReadOnly(true); }, 1, b, "1",
         true, 10},
    };
    // The loop first undoes everything a case may have changed: it stops any search, leaves the
    // editor, cancels any edit, reopens the dataset and puts the grid and column options back,
    // then applies the case's setup.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->IncSearchStop();
        Grid->SetEditorMode(false);
        People.DS->Cancel();
        People.DS->Close();
        People.DS->Open();
        Grid->SetReadOnly(false);
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
        Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghIncSearch});
        Col(1)->SetReadOnly(false);
        c.Setup();
        Grid->SetCol(Grid->DataToGridCol(c.DataCol));
        Pump();
        if (c.Char == ' ')
            Key(ui::VK_SPACE);
        else {
            ui::CharInput(c.Char);
            Pump();
        }
        EXPECT_EQ(Grid->EditorMode(), c.Editor);
        EXPECT_EQ(F("id")->AsInteger(), c.Id);
        // Only a search moves off the first record (to id 20), so an active search is expected
        // exactly when the current id is not 10.
        EXPECT_EQ(Grid->IncSearchActive(), c.Id != 10);
        // The flag is read on the first record, the one the key acted on.
        People.DS->First();
        EXPECT_EQ(F("flag")->AsString(), c.Flag);
    }
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// Up and Down around a new record: a record the user typed into stays with its text, and Down on
// the last record appends only where appending is allowed.
TEST_F(GridInputTest, UpAndDownAroundANewRecord) {
    // Down on the last record appends. A typed character opens the editor in the name column, so
    // the new record is no longer untouched.
    Show();
    People.DS->Last();
    Key(ui::VK_DOWN);
    ASSERT_EQ(People.DS->State(), db::dsInsert);
    Grid->SetCol(Grid->DataToGridCol(1));
    ui::CharInput('Z');
    Pump();
    ASSERT_TRUE(Grid->EditorMode());
    // Up from a record that was typed into posts it instead of dropping it, as the record count of
    // 4 shows.
    Key(ui::VK_UP);
    EXPECT_EQ(People.DS->RecordCount(), 4) << "the typed record was posted";
    People.DS->Last();
    EXPECT_EQ(F("name")->AsString(), "Z");
    // The posted record is deleted so the cases below start again from three records.
    People.DS->Delete();

    struct TCase {
        const char* Name;
        std::function<void()> Setup;
        bool Appends;
    };
    const TCase cases[] = {
        {"appending allowed", [] {}, true},
        {"no append right",
         [&] {
             Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh});
         },
         false},
        {"no editing", [&] { Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing}); }, false},
    };
    // Each case first grants every operation and turns editing back on, and only then takes one
    // away.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
        c.Setup();
        People.DS->Last();
        Key(ui::VK_DOWN);
        EXPECT_EQ(People.DS->State() == db::dsInsert, c.Appends);
        // Escape cancels the new record if one was appended, so the count is back at three in
        // every case.
        Key(ui::VK_ESCAPE);
        EXPECT_EQ(People.DS->RecordCount(), 3);
    }
}

// A column dragged by its title onto the focused column: the focus stays with the user's column.
TEST_F(GridInputTest, DraggingAColumnOntoTheFocusedOneKeepsTheFocusedColumn) {
    Show();
    // dghColumnMove lets a title drag move columns. The current column is set to born, data column
    // 2, the drop target below.
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    Grid->SetCol(Grid->DataToGridCol(2));
    ASSERT_EQ(rtl::WideToAnsi(Grid->CurrentColumn()->FieldName()), "born");
    const TPoint from = InTitle(0), to = InTitle(2);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, from.X, from.Y);
    // The 4-pixel sideways move starts the drag, and the drop point is below the target title, as
    // in the drag test above.
    Mouse(ui::WM_MOUSEMOVE, from.X + 4, from.Y);
    Mouse(ui::WM_MOUSEMOVE, to.X, to.Y + 30);
    Mouse(ui::WM_LBUTTONUP, to.X, to.Y + 30);
    // The first column must really have moved for the focus check to mean anything.
    ASSERT_NE(rtl::WideToAnsi(Col(0)->FieldName()), "id") << "the column did not move";
    // After id is dropped onto born's place, the current column is still born.
    EXPECT_EQ(rtl::WideToAnsi(Grid->CurrentColumn()->FieldName()), "born");
}

}  // namespace
}  // namespace gridtest
