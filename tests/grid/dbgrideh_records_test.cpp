// The grid's layout and auto-fit, record window and scroll bars, cell values and edit styles,
// text search and selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/unnumbered_dataset.h"

namespace gridtest {
namespace {

// A grid that logs its rebuilds and the window scrolls of record moves.
class TRecordGridEh : public TDBGridEh {
    RTL_CLASS(TRecordGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    // Counts the call before the throw check, so a rebuild that fails is still counted. When
    // ThrowInLayout is set, it throws before the base rebuild runs; tests use this to check that
    // the layout brackets still close after a failure.
    void RebuildLayout() override {
        ++Rebuilds;
        if (ThrowInLayout) throw rtl::Exception("layout");
        TDBGridEh::RebuildLayout();
    }
    // Records each pixel offset before passing the scroll on. Tests compare the whole vector, so
    // an empty vector means the move repainted instead of scrolling. A one-row move down shows up
    // as the negative row pitch.
    void ScrollDataRows(int DY, const TRect& Area) override {
        Scrolls.push_back(DY);
        TDBGridEh::ScrollDataRows(DY, Area);
    }
    // Exposes the layout bracket depth, so tests can check it is back to 0 after requests,
    // failures and posted messages.
    int LayoutNesting() const { return FLayoutNesting; }
    // Builds a WM_VSCROLL message with the scroll code in the low word and the signed thumb
    // position in the high word. It hands the message straight to WMVScroll, bypassing the queue,
    // so the record move can be checked on the next line.
    void VScroll(uint16_t Code, int16_t Pos = 0) {
        ui::TMessage m{};
        m.Msg = ui::WM_VSCROLL;
        m.WParamLo = Code;
        m.WParamHiS = Pos;
        ui::TWMScroll s(m);
        WMVScroll(s);
    }
    // Tests reset Rebuilds before the step they measure, because building the grid in Make already
    // rebuilds.
    int Rebuilds = 0;
    bool ThrowInLayout = false;
    // Scrolls is cleared before each step it is checked on.
    std::vector<int> Scrolls;
};

// A numbered list of records: id 1..N, a Cyrillic name, and n holding NULL every tenth row.
class RecordsTest : public uitest::UiTest {
protected:
    // Builds rows with id i, a name of the Cyrillic prefix plus i, and n = 2*i. Every i divisible
    // by 10 gets NULL in n instead. For example, row 9 has n 18 and row 10 has NULL.
    static std::vector<std::vector<Variant>> Rows(int N) {
        std::vector<std::vector<Variant>> r;
        for (int i = 1; i <= N; ++i)
            r.push_back({Variant(i), Variant(Cyr("Запись ") + std::to_string(i)),
                         i % 10 == 0 ? Variant::Null() : Variant(i * 2)});
        return r;
    }
    // Builds a three-field store with N rows and opens a dataset over it. It then links that
    // dataset through a data source to a 300 by 200 grid on the form, with one column per field in
    // field order. The final ProcessMessages runs the posted layout, so tests start from a fitted
    // grid. With Numbered false, the dataset cannot give record numbers, which changes the
    // vertical bar.
    void Make(int N, bool Numbered = true) {
        Data = std::make_unique<memdstest::TFixture>(
            std::vector<memdstest::TCol>{
                {u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}, {u"n", store::mdtInt32, 4}},
            Rows(N));
        // The replacement dataset takes a fresh store built from Rows(N) with the same three
        // fields, so both variants hold the same records.
        if (!Numbered) {
            // The same store under a dataset that cannot number its records.
            Data->DS.reset(rtl::Create<TUnnumberedDataSet>(nullptr));
            Data->DS->SetIRecordSet(std::unique_ptr<store::TData>(new memdstest::TRowStore(
                {{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}, {u"n", store::mdtInt32, 4}},
                Rows(N))));
        }
        // Open comes after the record set is attached, so the unnumbered dataset opens over its
        // own store.
        Data->DS->Open();
        Src = rtl::Create<db::TDataSource>(Form);
        Src->SetDataSet(Data->DS.get());
        Grid = rtl::Create<TRecordGridEh>(Form);
        Grid->SetBounds(0, 0, 300, 200);
        Grid->SetParent(Form);
        // Columns are added by field name before the data source is set, so the grid binds them to
        // the three fields once data arrives.
        for (const char16_t* n : {u"id", u"name", u"n"}) Grid->Columns()->Add()->SetFieldName(n);
        Grid->SetDataSource(Src);
        Form->Show();
        // Posted layout requests run only when messages are processed; without this call, the row
        // counts and widths the tests read could be stale.
        ui::Application()->ProcessMessages();
    }
    // The form owns the data source and the grid, so freeing it first takes the grid down before
    // the dataset it watches is reset.
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        Data.reset();
        UiTest::TearDown();
    }
    db::TDataSet* DS() { return Data->DS.get(); }

    std::unique_ptr<memdstest::TFixture> Data;
    db::TDataSource* Src = nullptr;
    TRecordGridEh* Grid = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST(FitRowHeightToTextTest, RoundsToWholeLinesAboveTheMargin) {
    // The expected values bear out 3 as the margin and 13 as a line height: one line gives 3 + 13
    // = 16, and two lines give 3 + 26 = 29. A height of 20 leaves 17, or 1.3 lines, and rounds to
    // 1. A height of 24 leaves 21, or 1.6 lines, and rounds to 2. A height of 3 leaves no line and
    // is raised to 1.
    struct {
        int Height, Expected, Lines;
    } cases[] = {{20, 16, 1}, {24, 29, 2}, {16, 16, 1}, {3, 16, 1}};
    for (auto c : cases) {
        // Starts at -1, so a call that never writes the line count fails the check.
        int lines = -1;
        EXPECT_EQ(FitRowHeightToText(c.Height, 3, 13, lines), c.Expected) << c.Height;
        EXPECT_EQ(lines, c.Lines) << c.Height;
    }
}

// Each case sets the total to fill through MinAutoFitWidth. Plain: 301 over three equal bases
// gives 100, 100 and 101, and the leftover pixel goes to the last column. With the indicator and
// column lines, 316 gives the same widths, so those take 15 pixels. With a limit of 50 on the
// first column, the other two share 251 as 126 and 125. With every limit at 40, the widths stay at
// 40, short of the total.
TEST_F(RecordsTest, AutoFitSharesTheWidthByBaseWidths) {
    Make(3);
    struct Case {
        const char* Name;
        bool Indicator, ColLines;
        int MinWidth;
        std::vector<int> Bases, MaxWidths, Expected;
    } cases[] = {
        {"plain", false, false, 301, {100, 100, 100}, {0, 0, 0}, {100, 100, 101}},
        {"indicator and lines", true, true, 316, {100, 100, 100}, {0, 0, 0}, {100, 100, 101}},
        {"a limit stops one", false, false, 301, {100, 100, 100}, {50, 0, 0}, {50, 126, 125}},
        {"base widths of 0", false, false, 301, {0, 0, 0}, {0, 0, 0}, {-1, -1, -1}},
        {"all at their limit", false, false, 301, {100, 100, 100}, {40, 40, 40}, {40, 40, 40}},
    };
    for (const Case& c : cases) {
        // Clears both options before adding this case's, so a previous case's indicator or lines
        // do not remain.
        TDBGridOptions o = Grid->Options() - TDBGridOptions{dgIndicator, dgColLines};
        if (c.Indicator) o.Include(dgIndicator);
        if (c.ColLines) o.Include(dgColLines);
        Grid->SetOptions(o);
        // Limits and widths are set with auto-fit off, so the previous case's fitted widths are
        // replaced before this case's bases are given.
        Grid->SetAutoFitColWidths(false);
        for (int i = 0; i < 3; ++i) {
            Grid->Columns()->Items(i)->SetMaxWidth(c.MaxWidths[i]);
            Grid->Columns()->Items(i)->SetWidth(77);
        }
        Grid->SetAutoFitColWidths(true);
        for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetFitWidth(c.Bases[i]);
        // Set last, after the bases and limits, so the fit uses this case's values. The total is
        // wider than the 300-pixel grid.
        Grid->SetMinAutoFitWidth(c.MinWidth);
        // A negative first expected width marks the all-zero-bases case, where only the total is
        // checked.
        if (c.Expected[0] < 0) {
            // No proportion to share by: the widths still fill the width exactly.
            int sum = 0;
            for (int i = 0; i < 3; ++i) sum += Grid->Columns()->Items(i)->Width();
            EXPECT_EQ(sum, c.MinWidth) << c.Name;
            continue;
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Grid->Columns()->Items(i)->Width(), c.Expected[i]) << c.Name << " " << i;
        // Returns the minimum to 0 between cases, so each case's setting starts from the same
        // value.
        Grid->SetMinAutoFitWidth(0);
    }
}

TEST_F(RecordsTest, TurningAutoFitOffGivesTheColumnsTheirBaseWidths) {
    Make(3);
    Grid->SetAutoFitColWidths(true);
    const int bases[] = {30, 60, 90};
    for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetFitWidth(bases[i]);
    // Forces the fit to run now, so the widths differ from the bases before auto-fit is turned
    // off.
    Grid->LinkLayoutChanged();
    // Without a fitted width different from the base, the check after turning auto-fit off would
    // pass without showing anything.
    ASSERT_NE(Grid->Columns()->Items(2)->Width(), 90) << "fitted to the client width";
    Grid->SetAutoFitColWidths(false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Grid->Columns()->Items(i)->Width(), bases[i]) << i;
}

// Doubles the grid font and checks that the default row height grows and that the first column's
// font follows the grid's size.
TEST_F(RecordsTest, AGridFontChangeRebuildsTheRowHeightAndTheColumnFonts) {
    Make(3);
    const int before = Grid->DefaultDataRowHeight();
    Grid->Font()->SetSize(Grid->Font()->Size() * 2);
    EXPECT_GT(Grid->DefaultDataRowHeight(), before);
    EXPECT_EQ(Grid->Columns()->Items(0)->Font()->Size(), Grid->Font()->Size());
}

// The expected fixed line colour by look: flat gives gray; themed and raised gives clBtnShadow;
// themed and not raised gives cl3DDkShadow; unthemed gives clBlack. A footer in clWindow with
// dghFooter3D off keeps gray, while a yellow footer takes the look's raised colour.
TEST_F(RecordsTest, FixedAndFooterLinesTakeTheColourOfTheGridsLook) {
    Make(3);
    // Theme state belongs to the shared theme services, so it is saved here and restored after the
    // cases.
    const bool themes = ui::ThemeServices().ThemesEnabled();
    struct TCase {
        bool Flat, Themed, Fixed3D;
        ui::TColor Fixed, Raised;  // the fixed lines; raised or coloured footers
    } cases[] = {
        {true, true, true, ui::clGray, ui::clBtnShadow},
        {false, true, true, ui::clBtnShadow, ui::clBtnShadow},
        {false, true, false, ui::cl3DDkShadow, ui::cl3DDkShadow},
        {false, false, true, ui::clBlack, ui::clBlack},
    };
    for (const TCase& c : cases) {
        ui::ThemeServices().SetThemesEnabled(c.Themed);
        Grid->SetFlat(c.Flat);
        Grid->SetOptionsEh(c.Fixed3D ? Grid->OptionsEh() + TDBGridEhOptions{dghFixed3D}
                                     : Grid->OptionsEh() - TDBGridEhOptions{dghFixed3D});
        // Rebuilds the layout so the line colours are recomputed from this case's look.
        Grid->LinkLayoutChanged();
        EXPECT_EQ(Grid->GridLineColors()->DarkColor(), c.Fixed) << c.Flat << c.Themed << c.Fixed3D;
        // Plain footers keep the flat grey; raised or coloured ones the look's colour.
        Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghFooter3D});
        Grid->SetFooterColor(ui::clWindow);
        EXPECT_EQ(Grid->GridLineColors()->GetColor14(), ui::clGray);
        Grid->SetFooterColor(ui::clYellow);
        EXPECT_EQ(Grid->GridLineColors()->GetColor14(), c.Raised);
    }
    ui::ThemeServices().SetThemesEnabled(themes);
}

// Gives the first column a base of 0 and the others 100 each, so the fit leaves it at width 0.
// Sizing it by hand to 40 then makes 40 its new base.
TEST_F(RecordsTest, SizingAZeroWidthAutoFitColumnTakesTheNewWidthAsItsBase) {
    Make(3);
    Grid->SetAutoFitColWidths(true);
    TColumnEh* c = Grid->Columns()->Items(0);
    c->SetFitWidth(0);
    // Set once with the first base still 0 and then set again to a different value after the other
    // bases, so the fit is redone with all three bases in place.
    Grid->SetMinAutoFitWidth(Grid->ClientWidth());
    // The zero base leaves the column at 0 once the others take the width.
    Grid->Columns()->Items(1)->SetFitWidth(100);
    Grid->Columns()->Items(2)->SetFitWidth(100);
    Grid->SetMinAutoFitWidth(Grid->ClientWidth() + 1);
    ASSERT_EQ(c->Width(), 0);
    // SetColWidths takes a grid column, so the data column index is converted first because fixed
    // columns sit before the data columns.
    Grid->SetColWidths(Grid->DataToGridCol(0), 40);
    EXPECT_EQ(c->FitWidth(), 40);
}

// Each round opens a layout bracket and a lock, then posts a request. After three rounds, both
// depths are back to 0 and nothing has been rebuilt, so posting a request closes the bracket and
// the lock it was made under. Processing messages then gives one rebuild for the three requests.
TEST_F(RecordsTest, LayoutRequestsUnderALockPostOneMessageAndRebuildOnce) {
    Make(3);
    Grid->Rebuilds = 0;
    for (int i = 0; i < 3; ++i) {
        Grid->OpenLayoutBracket();
        Grid->LockUpdates();
        Grid->PostLayoutRequest();
    }
    EXPECT_EQ(Grid->Rebuilds, 0);
    EXPECT_EQ(Grid->UpdateNesting(), 0);
    EXPECT_EQ(Grid->LayoutNesting(), 0);
    ui::Application()->ProcessMessages();
    EXPECT_EQ(Grid->Rebuilds, 1);

    // A failing rebuild still closes both brackets.
    Grid->ThrowInLayout = true;
    // RebuildLayout throws from inside LinkLayoutChanged. The depths checked next show that the
    // bracket and the lock are released on the way out.
    EXPECT_THROW(Grid->LinkLayoutChanged(), rtl::Exception);
    EXPECT_EQ(Grid->UpdateNesting(), 0);
    EXPECT_EQ(Grid->LayoutNesting(), 0);
    Grid->ThrowInLayout = false;
}

// With controls disabled, closing the dataset frees its fields, one notification per field. None
// of them rebuild at once, the brackets stay balanced, and a single posted rebuild runs when
// messages are processed.
TEST_F(RecordsTest, FieldsFreedWhileTheControlsAreDisabledQueueOneLayout) {
    Make(3);
    Grid->Rebuilds = 0;
    DS()->DisableControls();
    // Closing frees the dataset's own fields, one notification each.
    DS()->Close();
    EXPECT_EQ(Grid->Rebuilds, 0);
    EXPECT_EQ(Grid->UpdateNesting(), 0);
    EXPECT_EQ(Grid->LayoutNesting(), 0);
    ui::Application()->ProcessMessages();
    EXPECT_EQ(Grid->Rebuilds, 1);
    // Re-enables the controls that DisableControls turned off above.
    DS()->EnableControls();
}

// ---------------------------------------------------------------------------------------------
// Record window and scroll bars

TEST_F(RecordsTest, TheGridShowsTheBufferOfRecordsThatFit) {
    // With 100 records, the grid holds only as many records in its buffer as it has data rows, and
    // the first data row, right under the titles, starts as current.
    Make(100);
    const int shown = Grid->DataRowCount();
    ASSERT_GT(shown, 2);
    EXPECT_EQ(Grid->DataLink()->BufferCount(), shown);
    EXPECT_EQ(Grid->VisibleDataRowCount(), shown);
    EXPECT_EQ(Grid->Row(), Grid->TitleRowCount());
    // Resizing keeps the current record on the active record.
    DS()->MoveBy(shown - 1);
    // Shrinking the grid to 120 pixels drops rows. The current row must still be the row of the
    // link's active record, and the dataset must not move.
    Grid->SetBounds(0, 0, 300, 120);
    ui::Application()->ProcessMessages();
    EXPECT_EQ(Grid->Row() - Grid->TitleRowCount(), Grid->DataLink()->ActiveRecord());
    EXPECT_EQ(DS()->RecNo(), shown);
}

// MoveBy(3) from record 1 makes id 4 current. After the descending sort, id 4 is still current,
// the grid row still matches the active record, and the row count still matches the buffered
// records.
TEST_F(RecordsTest, AResortKeepsTheCurrentRecordOnTheCurrentRow) {
    Make(100);
    DS()->MoveBy(3);
    static_cast<store::TMemDataSet*>(DS())->SetIndexFieldNames("id DESC");
    EXPECT_EQ(DS()->FieldByName(std::string_view("id"))->AsInteger(), 4);
    EXPECT_EQ(Grid->Row() - Grid->TitleRowCount(), Grid->DataLink()->ActiveRecord());
    EXPECT_EQ(Grid->RowCount() - Grid->TitleRowCount(), Grid->DataLink()->RecordCount());
}

// The window is painted first, so anything pending afterwards comes from the scroll. Here the row
// pitch is the row height plus one pixel. From record 1, one line down scrolls the rows up by one
// pitch and makes the record after the window current, which is record shown + 1.
TEST_F(RecordsTest, ARowMoveScrollsThePaintedRowsAndALongJumpRepaintsAll) {
    Make(100);
    Grid->UpdateWindow();
    const int shown = Grid->VisibleDataRowCount();
    const int step = Grid->DefaultDataRowHeight() + 1;
    Grid->Scrolls.clear();
    Grid->LockUpdates();
    Grid->VScroll(ui::SB_LINEDOWN);
    Grid->UnlockUpdates();
    ASSERT_EQ(Grid->Scrolls, std::vector<int>{-step});
    EXPECT_EQ(DS()->RecNo(), shown + 1);
    // Only the uncovered row and the current one wait for paint.
    TRect pending;
    ASSERT_TRUE(Grid->GetUpdateRect(pending));
    // At most two rows, plus a line, wait for paint; the rest of the rows were moved by the
    // scroll.
    EXPECT_LE(pending.Bottom - pending.Top, 2 * step + 1);
    Grid->UpdateWindow();
    Grid->Scrolls.clear();
    // A jump past the window repaints instead of scrolling, so no offset is logged.
    DS()->MoveBy(shown + 5);
    EXPECT_TRUE(Grid->Scrolls.empty());
    Grid->VScroll(ui::SB_PAGEUP);
    // Page up goes back by the visible row count. With 10 rows shown: the line down gives record
    // 11, the jump gives 26, and page up gives 16.
    EXPECT_EQ(DS()->RecNo(), shown + 1 + shown + 5 - shown);
}

// After the move, the current record is the last row of the window. first is the record number of
// the window's top row, found by subtracting the active record's buffer index from RecNo.
TEST_F(RecordsTest, ExtendingTheSelectionUpOrDownReachesTheRecordsJustOutsideTheWindow) {
    Make(100);
    const int shown = Grid->VisibleDataRowCount();
    DS()->MoveBy(shown + 4);  // the window now ends at this record
    const int first = DS()->RecNo() - Grid->DataLink()->ActiveRecord();
    // ExtendSelectionBy is called through the TCustomGridEh type.
    TCustomGridEh* base = Grid;
    // Extending up from the window's bottom reaches the record just above the window, first - 1.
    base->ExtendSelectionBy(ExtendUp);
    EXPECT_EQ(DS()->RecNo(), first - 1);
    // last is recomputed from the new window, since the move up scrolled it.
    const int last = DS()->RecNo() - Grid->DataLink()->ActiveRecord() + Grid->DataLink()->RecordCount() - 1;
    base->ExtendSelectionBy(ExtendDown);
    EXPECT_EQ(DS()->RecNo(), last + 1);
}

// Adding an image to the attached title list must invalidate the grid, and once the list is
// detached, adding an image must not.
TEST_F(RecordsTest, AChangedTitleImageListRepaintsTheGrid) {
    Make(3);
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    Grid->SetTitleImages(images);
    Grid->UpdateWindow();
    TRect pending;
    // Nothing is pending before the Add, so a pending area afterwards comes from the image list
    // change.
    ASSERT_FALSE(Grid->GetUpdateRect(pending));
    // The bitmap is owned here and released at the end of the test; the list is given it twice.
    const rtl::TOwnedPtr<ui::TBitmap> bmp = rtl::Adopt(rtl::Create<ui::TBitmap>());
    bmp->SetSize(16, 16);
    images->Add(bmp.get(), nullptr);
    EXPECT_TRUE(Grid->GetUpdateRect(pending));
    // A list the grid left behind is not heard any more.
    Grid->SetTitleImages(nullptr);
    Grid->UpdateWindow();
    images->Add(bmp.get(), nullptr);
    EXPECT_FALSE(Grid->GetUpdateRect(pending));
}

// Three columns of 130 pixels do not fit in 300, so the grid can scroll sideways. OnTopLeftChanged
// logs each new left column.
TEST_F(RecordsTest, TitlesRepaintWhenTheFirstScrollingColumnComesOrGoes) {
    Make(10);
    for (int c = 0; c < 3; ++c) Grid->Columns()->Items(c)->SetWidth(130);
    ui::Application()->ProcessMessages();
    std::vector<int> lefts;
    Grid->OnTopLeftChanged = [&](rtl::TObject*) { lefts.push_back(Grid->LeftCol()); };
    // Whether the title cell of data column Col waits for paint after a horizontal scroll.
    auto scrollAndTitlePending = [&](uint16_t Code, int Col) {
        Grid->UpdateWindow();
        Grid->LockUpdates();
        Grid->Perform(ui::WM_HSCROLL, Code, 0);
        Grid->UnlockUpdates();
        TRect pending;
        const TRect title = Grid->SingleCellRect(Grid->DataToGridCol(Col), 0);
        const bool hit = Grid->GetUpdateRect(pending) && pending.Top <= title.Top && pending.Left <= title.Left + 1 &&
                         pending.Right > title.Left + 1;
        Grid->UpdateWindow();
        return hit;
    };
    // The left column starts at the first non-fixed column.
    const int fixed = Grid->FixedCols();
    ASSERT_EQ(Grid->LeftCol(), fixed);
    // The first scrolling column leaves view: the title of the column now at the left repaints
    // although its pixels were only moved.
    EXPECT_TRUE(scrollAndTitlePending(ui::SB_LINERIGHT, 1));
    EXPECT_EQ(lefts, std::vector<int>{fixed + 1});
    // It comes back: the titles repaint again.
    EXPECT_TRUE(scrollAndTitlePending(ui::SB_LINELEFT, 1));
    EXPECT_EQ(lefts, (std::vector<int>{fixed + 1, fixed}));
}

// The values read as Min, Max, Page and Pos. For 100 records and a page of 10, Max is 109, so the
// thumb at record 100 ends at the bottom. Pos and the thumb position follow RecNo directly, so
// MoveBy(41) from record 1 gives 42. A closed dataset gives a page of 2 over a range of 0 to 1,
// which leaves no thumb.
TEST_F(RecordsTest, VerticalBarValuesFollowTheRecordNumbers) {
    Make(100);
    const int page = Grid->VisibleDataRowCount();
    EXPECT_EQ(Grid->VertScrollValues(), (TVertScrollValuesEh{1, 100 + page - 1, page, 1}));
    DS()->MoveBy(41);
    EXPECT_EQ(Grid->VertScrollValues().Pos, 42);
    ui::TScrollInfo si;
    Grid->GetScrollInfo(ui::SB_VERT, si);
    EXPECT_EQ(si.nPos, 42);
    Grid->VScroll(ui::SB_BOTTOM);
    EXPECT_EQ(DS()->RecNo(), 100);
    Grid->VScroll(ui::SB_THUMBPOSITION, 30);
    EXPECT_EQ(DS()->RecNo(), 30);
    Grid->VScroll(ui::SB_THUMBPOSITION, 1);
    EXPECT_EQ(DS()->RecNo(), 1);
    DS()->Close();
    EXPECT_EQ(Grid->VertScrollValues(), (TVertScrollValuesEh{0, 1, 2, 0}));
}

// A journal of two records, far fewer than fit, has nothing to scroll: the bar is hidden, or shown
// without a thumb; bar and thumb come with the first record that does not fit.
TEST_F(RecordsTest, WhenEveryRecordFitsTheBarHasNoThumb) {
    // The thumb counts as shown only when the range is non-empty and a page fits within it. For
    // {1, 2, 2, 2}, a page of 2 over a range of 1 shows no thumb.
    Make(2);
    const auto thumbShown = [&] {
        ui::TScrollInfo si;
        si.fMask = ui::SIF_ALL;
        Grid->GetScrollInfo(ui::SB_VERT, si);
        return si.nMax > si.nMin && static_cast<int>(si.nPage) <= si.nMax - si.nMin;
    };
    DS()->Last();
    EXPECT_EQ(Grid->VertScrollValues(), (TVertScrollValuesEh{1, 2, 2, 2}));
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_FALSE(thumbShown());
    // Back to showing it when needed: hidden now, and back with the first record that does not fit.
    Grid->VertScrollBar()->SetVisibleMode(sbAutoShowEh);
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    DS()->First();
    // The rows that can fit in the grid's height bound the loop, so it fails instead of spinning
    // if the thumb never appears.
    const int fit = Grid->Height() / Grid->DefaultRowHeight();
    // Appends records one at a time while every record still fits. After each one, the thumb must
    // be shown exactly when the records outnumber the visible rows.
    for (int id = 3; Grid->VisibleDataRowCount() >= DS()->RecordCount(); ++id) {
        ASSERT_LT(id, fit + 3);
        DS()->Append();
        DS()->FieldByName(std::string_view("id"))->SetAsInteger(id);
        DS()->Post();
        ui::Application()->ProcessMessages();
        EXPECT_EQ(thumbShown(), Grid->VisibleDataRowCount() < DS()->RecordCount()) << id << " records";
    }
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_TRUE(thumbShown());
}

// Without record numbers, the bar has positions 0 to 4: 0 at the first record, 4 at the last, and
// 2 in between, as MoveBy(50) shows.
TEST_F(RecordsTest, AnUnnumberedDatasetGivesABarOfFivePositions) {
    Make(100, false);
    EXPECT_EQ(Grid->VertScrollValues(), (TVertScrollValuesEh{0, 4, 0, 0}));
    DS()->MoveBy(50);
    EXPECT_EQ(Grid->VertScrollValues().Pos, 2);
    DS()->Last();
    EXPECT_EQ(Grid->VertScrollValues().Pos, 4);
    // The thumb only jumps: first, a page, last.
    Grid->VScroll(ui::SB_THUMBPOSITION, 0);
    EXPECT_TRUE(DS()->Bof());
    // Thumb 3 moves one page down, which is the same record as First followed by MoveBy of the
    // visible row count.
    Grid->VScroll(ui::SB_THUMBPOSITION, 3);
    const db::TBookmark paged = DS()->GetBookmark();
    DS()->First();
    DS()->MoveBy(Grid->VisibleDataRowCount());
    EXPECT_EQ(DS()->CompareBookmarks(paged, DS()->GetBookmark()), 0);
    // Thumb 2, the middle position, leaves the paged record current.
    Grid->VScroll(ui::SB_THUMBPOSITION, 2);
    EXPECT_EQ(DS()->CompareBookmarks(paged, DS()->GetBookmark()), 0);
    Grid->VScroll(ui::SB_THUMBPOSITION, 4);
    EXPECT_TRUE(DS()->Eof());
}

// With virtual records active and sequenced, the sum list numbers the records 1 to 100, so an
// unnumbered dataset gets the same bar as a numbered one. MoveBy(49) from the first record gives
// Pos 50, and thumb 70 lands on id 70.
TEST_F(RecordsTest, TheSumListsOwnNumbersGiveAnUnnumberedDatasetAWholeBar) {
    Make(100, false);
    Grid->SumList()->SetVirtualRecords(true);
    Grid->SumList()->SetActive(true);
    ASSERT_TRUE(Grid->SumList()->RecordsSequenced());
    DS()->MoveBy(49);
    const TVertScrollValuesEh v = Grid->VertScrollValues();
    EXPECT_EQ(v.Min, 1);
    EXPECT_EQ(v.Pos, 50);
    EXPECT_EQ(v.Max, 100 + v.Page - 1);
    Grid->VScroll(ui::SB_THUMBPOSITION, 70);
    EXPECT_EQ(DS()->FieldByName(u"id")->AsInteger(), 70);
    Grid->VScroll(ui::SB_THUMBPOSITION, 100);
    EXPECT_TRUE(DS()->Eof());
}

// With one record there is nothing to scroll, so only sbAlwaysShowEh shows the bar.
// SetVisible(false) turns the mode to sbNeverShowEh, and SetVisible(true) turns it to
// sbAutoShowEh, not back to always.
TEST_F(RecordsTest, VisibleModesOfTheVerticalBar) {
    Make(1);
    // Nothing to scroll: hidden unless always shown.
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    Grid->VertScrollBar()->SetVisible(false);
    EXPECT_EQ(Grid->VertScrollBar()->VisibleMode(), sbNeverShowEh);
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    Grid->VertScrollBar()->SetVisible(true);
    EXPECT_EQ(Grid->VertScrollBar()->VisibleMode(), sbAutoShowEh);
}

// ---------------------------------------------------------------------------------------------
// Search

TEST_F(RecordsTest, SearchMatchKindsAndDirections) {
    // Record 1's name becomes "xaby" and record 6's becomes "ab", and no other name holds these
    // Latin letters. An any-part search for "ab" therefore stops at record 1, while from-begin and
    // whole searches skip to record 6. Whole "AB" matches only case-insensitively. Each search
    // starts at record 1, and a miss leaves it there.
    Make(30);
    DS()->Edit();
    DS()->FieldByName(std::string_view("name"))->SetAsString("xaby");
    DS()->Post();
    DS()->MoveBy(5);
    DS()->Edit();
    DS()->FieldByName(std::string_view("name"))->SetAsString("ab");
    DS()->Post();
    DS()->First();
    struct {
        const char* Text;
        TLocateTextMatchTypeEh Kind;
        TLocateTextOptionsEh Options;
        int RecNo;  // 0: not found
    } cases[] = {
        {"ab", lmtAnyPartEh, 0, 1},
        {"ab", lmtFromBeginEh, 0, 6},
        {"ab", lmtWholeEh, 0, 6},
        {"AB", lmtWholeEh, 0, 0},
        {"AB", lmtWholeEh, ltoCaseInsensitiveEh, 6},
    };
    for (auto c : cases) {
        DS()->First();
        const bool found = Grid->LocateText(u"name", c.Text, c.Kind, ltdAllEh, c.Options);
        EXPECT_EQ(found, c.RecNo != 0) << c.Text << " " << int(c.Kind);
        EXPECT_EQ(DS()->RecNo(), c.RecNo ? c.RecNo : 1) << c.Text << " " << int(c.Kind);
    }
    // Up from the first record finds nothing and stays there.
    DS()->First();
    EXPECT_FALSE(Grid->LocateText(u"name", "xaby", lmtWholeEh, ltdUpEh, 0));
    EXPECT_EQ(DS()->RecNo(), 1);
    // An unknown field name throws rather than reporting not found.
    EXPECT_THROW(Grid->LocateText(u"nope", "x", lmtWholeEh, ltdDownEh, 0), rtl::Exception);
}

// Three 140-pixel columns leave the third off-screen, and scrolling the left edge to data column 1
// hides column 0 as well. Searching every field for a whole "14" finds the n of record 7 (7 * 2 =
// 14) before record 14's id. It makes the third column current.
TEST_F(RecordsTest, SearchingAllColumnsReachesColumnsOffScreen) {
    Make(30);
    for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetWidth(140);
    // Only the first column or two fit; the grid is scrolled to the right as well.
    Grid->SetCol(Grid->DataToGridCol(1));
    Grid->SetLeftCol(Grid->DataToGridCol(1));
    DS()->First();
    Grid->SetCol(Grid->DataToGridCol(0));
    // 14 is the n of record 7, in the third column.
    EXPECT_TRUE(Grid->LocateText(u"", "14", lmtWholeEh, ltdDownEh, ltoAllFieldsEh | ltoMatchFormatEh));
    EXPECT_EQ(DS()->RecNo(), 7);
    EXPECT_EQ(Grid->CurrentColumn(), Grid->Columns()->Items(2));
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST(SelectionRepaintTest, RepaintsOnlyTheDifferenceOfOverlappingBoxes) {
    // Returns the parts of the old and new boxes that are not in both. Growing down repaints only
    // the new strip. Growing right and down repaints the full-height right strip and the strip
    // under the old box. Overlapping boxes give four pieces, and disjoint boxes are repainted
    // whole.
    const TRect a{0, 0, 10, 10};
    EXPECT_EQ(SelectionRepaintRects(a, TRect{0, 0, 10, 20}), (std::vector<TRect>{TRect{0, 10, 10, 20}}));
    EXPECT_EQ(SelectionRepaintRects(a, TRect{0, 0, 20, 20}),
              (std::vector<TRect>{TRect{10, 0, 20, 20}, TRect{0, 10, 10, 20}}));
    EXPECT_EQ(SelectionRepaintRects(TRect{5, 5, 20, 20}, a),
              (std::vector<TRect>{TRect{0, 0, 5, 10}, TRect{5, 0, 10, 5}, TRect{10, 5, 20, 20}, TRect{5, 10, 10, 20}}));
    const TRect far{30, 30, 40, 40};
    EXPECT_EQ(SelectionRepaintRects(a, far), (std::vector<TRect>{a, far}));
}

class SelectionTest : public DBGridTest {};

// Selecting column 2 anchors the extension there. Extending to 5 gives 2 to 5, back to 3 drops 4
// and 5, and to 0 gives 0 to 2.
TEST_F(SelectionTest, ColumnExtensionAddsAndUndoesExactlyItsOwnColumns) {
    Bind({u"id", u"name", u"born", u"cid", u"flag", u"city"});
    TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
    auto listed = [&] {
        std::vector<int> r;
        for (int i = 0; i < cols->Count(); ++i) r.push_back(cols->Items(i)->Index());
        return r;
    };
    cols->Select(Col(2), false);
    const struct {
        int Target;
        std::vector<int> Expected;
    } steps[] = {{5, {2, 3, 4, 5}}, {3, {2, 3}}, {0, {0, 1, 2}}};
    for (auto s : steps) {
        cols->Extend(Col(s.Target));
        EXPECT_EQ(listed(), s.Expected) << s.Target;
    }
    EXPECT_EQ(Grid->SelectionType(), gstColumns);

    // From an unselected anchor the extension removes what it passes and the reverse restores it.
    cols->Select(Col(1), false);
    cols->Extend(Col(4));
    ASSERT_EQ(listed(), (std::vector<int>{1, 2, 3, 4}));
    cols->Toggle(Col(1));
    cols->Extend(Col(3));
    EXPECT_EQ(listed(), (std::vector<int>{4}));
    cols->Extend(Col(1));
    EXPECT_EQ(listed(), (std::vector<int>{2, 3, 4}));

    // Hidden columns are never added.
    Col(3)->SetVisible(false);
    cols->Select(Col(1), false);
    cols->Extend(Col(5));
    EXPECT_EQ(listed(), (std::vector<int>{1, 2, 4, 5}));
    // Toggling the last column off ends the column selection.
    Grid->Selection()->Clear();
    cols->Toggle(Col(0));
    cols->Toggle(Col(0));
    EXPECT_EQ(Grid->SelectionType(), gstNon);
}

// A block needs two cells: one selected cell still reports gstNon, and the second, one column and
// one record further, makes a rectangle covering column 1 of the first record. Column -1 lies
// outside the rectangle but inside SelectAll. Without a data source, asking the rectangle throws.
TEST_F(SelectionTest, CellSelectedByKind) {
    Bind({u"id", u"name"});
    db::TDataSet* ds = People.DS.get();
    const db::TBookmark first = ds->GetBookmark();
    ds->Next();
    const db::TBookmark second = ds->GetBookmark();
    TDBGridEhSelection* sel = Grid->Selection();
    EXPECT_FALSE(sel->CellSelected(0, first));
    // One cell is no block.
    sel->Rect()->Select(0, first, false);
    EXPECT_EQ(sel->SelectionType(), gstNon);
    sel->Rect()->Select(1, second, true);
    EXPECT_EQ(sel->SelectionType(), gstRectangle);
    EXPECT_TRUE(sel->CellSelected(1, first));
    EXPECT_FALSE(sel->CellSelected(-1, first));
    sel->SelectAll();
    EXPECT_TRUE(sel->CellSelected(-1, first));
    sel->Clear();
    EXPECT_EQ(sel->SelectionType(), gstNon);
    Grid->SetDataSource(nullptr);
    EXPECT_THROW(sel->Rect()->CellSelected(0, first), EInvalidGridOperationEh);
}

// ---------------------------------------------------------------------------------------------
// Cell values and edit styles

class CellValueTest : public DBGridTest {};

// Flag codes 0 and 1 show as No and Yes, so the first record's flag shows Yes. A NULL flag matches
// no code and shows empty text until NotInKeyListIndex picks entry 0.
TEST_F(CellValueTest, KeyListTextsAndCheckboxStates) {
    Bind({u"flag", u"cid"});
    TColumnEh* c = Col(0);
    c->KeyList()->SetText("0\n1");
    c->PickList()->SetText("No\nYes");
    People.DS->First();
    EXPECT_EQ(c->CellKind(), cckKeyPickList);
    EXPECT_EQ(c->KeyListDisplayText(), "Yes");
    People.DS->Last();  // flag NULL: in no entry
    EXPECT_EQ(c->KeyListDisplayText(), "");
    c->SetNotInKeyListIndex(0);
    EXPECT_EQ(c->KeyListDisplayText(), "No");

    // Check boxes over a text field: 1;Y; checks 1, y and the empty text.
    c->PickList()->Clear();
    c->KeyList()->SetText("1;Y;\n0");
    c->SetCheckboxes(true);
    struct {
        const char* Text;
        ui::TCheckBoxState State;
    } texts[] = {
        {"y", ui::cbChecked}, {"1", ui::cbChecked}, {"", ui::cbChecked}, {"0", ui::cbUnchecked}, {"2", ui::cbGrayed}};
    People.DS->First();
    for (auto t : texts) {
        People.DS->Edit();
        F("flag")->SetAsString(t.Text);
        EXPECT_EQ(c->CheckboxState(), t.State) << t.Text;
        People.DS->Cancel();
    }
    // Setting a state writes the first code of its line, "0" or "1".
    People.DS->Edit();
    c->SetCheckboxState(ui::cbUnchecked);
    EXPECT_EQ(F("flag")->AsString(), "0");
    c->SetCheckboxState(ui::cbChecked);
    EXPECT_EQ(F("flag")->AsString(), "1");
    People.DS->Cancel();

    // An integer field without codes: NULL grayed, 1 checked, other values unchecked.
    TColumnEh* n = Col(1);
    n->SetCheckboxes(true);
    People.DS->Last();
    EXPECT_EQ(n->CheckboxState(), ui::cbGrayed);
    People.DS->First();
    EXPECT_EQ(n->CheckboxState(), ui::cbUnchecked);
    People.DS->Next();
    EXPECT_EQ(n->CheckboxState(), ui::cbChecked);
}

// Stepping a NULL integer gives 0 in either direction, and stepping 5 down gives 4. Each step is
// thrown away with Cancel before the next.
TEST_F(CellValueTest, SteppingValues) {
    Bind({u"cid", u"flag"});
    TColumnEh* n = Col(0);
    People.DS->Last();  // cid NULL
    n->SetNextFieldValue(1);
    EXPECT_EQ(F("cid")->AsInteger(), 0);
    People.DS->Cancel();
    n->SetNextFieldValue(-1);
    EXPECT_EQ(F("cid")->AsInteger(), 0);
    People.DS->Cancel();
    People.DS->Edit();
    F("cid")->SetAsInteger(5);
    n->SetNextFieldValue(-1);
    EXPECT_EQ(F("cid")->AsInteger(), 4);
    People.DS->Cancel();

    // Key lists wrap around both ways.
    TColumnEh* k = Col(1);
    k->KeyList()->SetText("0\n1");
    k->PickList()->SetText("No\nYes");
    People.DS->First();  // flag 1
    k->SetNextFieldValue(1);
    EXPECT_EQ(F("flag")->AsString(), "0");
    k->SetNextFieldValue(-1);
    EXPECT_EQ(F("flag")->AsString(), "1");
    People.DS->Cancel();

    // An image column without codes steps an integer and leaves a text alone.
    auto* images = rtl::Create<ui::TImageList>(Form);
    n->SetImageList(images);
    k->SetImageList(images);
    k->KeyList()->Clear();
    k->PickList()->Clear();
    EXPECT_EQ(k->CellKind(), cckImage);
    People.DS->First();  // cid 2, flag "1"
    EXPECT_NO_THROW(k->SetNextFieldValue(1));
    EXPECT_EQ(F("flag")->AsString(), "1");
    n->SetNextFieldValue(1);
    EXPECT_EQ(F("cid")->AsInteger(), 3);
    People.DS->Cancel();
    n->SetImageList(nullptr);
    k->SetImageList(nullptr);

    // The integer column's filter keeps the digits and drops the letters.
    EXPECT_EQ(n->FilterValidChars("12ab"), "12");
}

// A read-only column has no edit style even with a pick list. Once writable, the date column gets
// the calendar. The city column's list style disappears when the cid field is made read-only, and
// an up-down button style gives cesUpDown.
TEST_F(CellValueTest, EditStylesAndButtonWidths) {
    Bind({u"born", u"name", u"city", u"id"});
    Col(0)->SetReadOnly(true);
    Col(1)->PickList()->SetText("a\nb");
    Col(1)->SetReadOnly(true);
    EXPECT_EQ(Col(0)->EditStyle(), cesNone);
    EXPECT_EQ(Col(1)->EditStyle(), cesNone);
    Col(0)->SetReadOnly(false);
    EXPECT_EQ(Col(0)->EditStyle(), cesCalendar);
    EXPECT_EQ(Col(2)->EditStyle(), cesDataList);
    F("cid")->SetReadOnly(true);
    EXPECT_EQ(Col(2)->EditStyle(), cesNone);
    Col(3)->SetButtonStyle(cbsUpDown);
    EXPECT_EQ(Col(3)->EditStyle(), cesUpDown);

    // Flat button width is the flat button width plus one, a column without a button has width 0,
    // and non-flat buttons are as wide as the system's vertical scroll bar.
    Grid->SetFlat(true);
    EXPECT_EQ(Col(0)->EditButtonsWidth(), editors::FlatButtonWidth() + 1);
    EXPECT_EQ(Col(1)->EditButtonsWidth(), 0);
    Grid->SetFlat(false);
    EXPECT_EQ(Col(0)->EditButtonsWidth(), ui::GetSystemMetrics(ui::SM_CXVSCROLL));
}

}  // namespace
}  // namespace gridtest

// ---------------------------------------------------------------------------------------------
// Style

namespace gridtest {
namespace {

TEST(GridStyleTest, BlendTowardGlass) {
    // Checks the blend of white toward black without and with the ungray step; the ungray step
    // lightens each channel further.
    const ui::TColorRef plain = ui::ColorToRGB(BlendTowardGlass(ui::clWhite, ui::clBlack, false));
    EXPECT_EQ(plain, ui::RGB(186, 186, 186));
    const ui::TColorRef ungray = ui::ColorToRGB(BlendTowardGlass(ui::clWhite, ui::clBlack, true));
    EXPECT_EQ(ungray, ui::RGB(202, 202, 202));
    // A light channel pushed past white by the ungray step stays white instead of wrapping to dark:
    // the usual focused selection, white toward the blue highlight.
    const auto highlight = static_cast<ui::TColor>(ui::RGB(0, 120, 215));
    EXPECT_EQ(ui::ColorToRGB(BlendTowardGlass(ui::clWhite, highlight, true)), ui::RGB(202, 232, 255));
}

class StyleTest : public DBGridTest {
protected:
    // A style object of the test's own, separate from the grid's, so its answers depend only on
    // the grid state passed in.
    TDBGridEhStyle Style;
};

TEST_F(StyleTest, DataCellHighlightByFocusCurrentRowAndOptions) {
    Bind({u"id", u"name", u"born"});
    // A second focusable control, so the grid can lose focus in the unfocused cases.
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetParent(Form);
    Form->Show();
    ui::Application()->ProcessMessages();
    const int dataRow = Grid->Row() - Grid->TitleRowCount();
    struct Case {
        const char* Name;
        bool Focus, CurrentCol, RowHighlight, RowSelect, AlwaysShow, Selected;
        bool Highlighted;
        // The colour passed in is clWindow, and the cases check what the call leaves in it. clNone
        // marks the cases that expect the window colour blended toward the highlight with the
        // ungray step.
        ui::TColor Background;  // clNone: lightened, not a plain colour
    } cases[] = {
        {"plain cell", true, false, false, false, false, false, false, ui::clWindow},
        {"selected, focused, current", true, true, false, false, false, true, true, ui::clHighlight},
        {"selected, focused, other", true, false, false, false, false, true, true, ui::clNone},
        {"selected, unfocused", false, true, false, false, false, true, false, ui::clWindow},
        {"selected, unfocused, always shown", false, true, false, false, true, true, true, ui::clBtnShadow},
        {"row highlight, focused", true, false, true, false, false, false, true, ui::clNone},
        {"row highlight, unfocused", false, false, true, false, false, false, false, ui::clWindow},
        {"row select, focused", true, false, false, true, false, false, true, ui::clHighlight},
    };
    for (const Case& c : cases) {
        SetSelectionOptions(c.RowSelect, c.AlwaysShow, c.RowHighlight);
        if (c.Focus)
            Grid->SetFocus();
        else
            other->SetFocus();
        ASSERT_EQ(Grid->Focused(), c.Focus) << c.Name;
        // Picks the current column or the one to its right, to tell the current cell from the rest
        // of the row.
        const int col = c.CurrentCol ? Grid->Col() : Grid->Col() + 1;
        TGridDrawState state;
        if (c.Selected) state.Include(gdSelected);
        ui::TColor bg = ui::clWindow;
        ui::TFont font;
        const bool h =
            Style.GetDataCellHighlight(Grid, col, Grid->Row(), Grid->GridToDataCol(col), dataRow, state, &font, bg);
        EXPECT_EQ(h, c.Highlighted) << c.Name;
        if (c.Background == ui::clNone)
            EXPECT_EQ(bg, BlendTowardGlass(ui::clWindow, ui::clHighlight, true)) << c.Name;
        else
            EXPECT_EQ(bg, c.Background) << c.Name;
    }
    // While the layout is being rebuilt a selected cell is drawn plain; a selected row still shows.
    Grid->SetFocus();
    for (const bool rowSelect : {false, true}) {
        SetSelectionOptions(rowSelect, false, false);
        TGridDrawState state{gdSelected};
        ui::TColor bg = ui::clWindow;
        ui::TFont font;
        Grid->OpenLayoutBracket();
        const bool h = Style.GetDataCellHighlight(Grid, Grid->Col(), Grid->Row(), Grid->GridToDataCol(Grid->Col()),
                                                  dataRow, state, &font, bg);
        Grid->CloseLayoutBracket();
        EXPECT_EQ(h, rowSelect);
    }
}

// For the indicator cell, a false flag leaves the colour passed in untouched and returns false. A
// true flag returns true, sets the fixed dark colour and makes the font white.
TEST_F(StyleTest, SelectedIndicatorCellIsDarkGreyOnWhite) {
    Bind({u"id"});
    ui::TColor bg = ui::clBtnFace;
    ui::TFont font;
    EXPECT_FALSE(Style.GetSelectedFixedCellColors(Grid, 0, 1, &font, bg, false, fcaIndicator));
    EXPECT_EQ(bg, ui::clBtnFace);
    EXPECT_TRUE(Style.GetSelectedFixedCellColors(Grid, 0, 1, &font, bg, true, fcaIndicator));
    EXPECT_EQ(bg, 4210752);
    EXPECT_EQ(font.Color(), ui::clWhite);
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// From record 5 (MoveBy(4) from 1), fitting the name column measures every record's name in the
// column font. It sets the widest plus 4 and leaves record 5 current. On a closed dataset, the
// call leaves the width as it was.
TEST_F(RecordsTest, WidthsFromTheDataTakeTheWidestTextAndKeepThePosition) {
    Make(12);
    DS()->MoveBy(4);
    TColumnEh* name = Grid->Columns()->Items(1);
    Grid->FitColumnWidth(name);
    int widest = 0;
    for (int i = 1; i <= 12; ++i)
        widest = std::max(widest, ui::FixedTextExtent(Cyr("Запись ") + std::to_string(i), name->Font()->Data()).cx);
    EXPECT_EQ(name->Width(), widest + 4);
    EXPECT_EQ(DS()->RecNo(), 5);
    // Inactive: titles only, nothing assigned.
    DS()->Close();
    const int before = name->Width();
    Grid->FitColumnWidth(name);
    EXPECT_EQ(name->Width(), before);
}

}  // namespace
}  // namespace gridtest
