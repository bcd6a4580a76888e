// The lookup list grid over a longer list: its own vertical bar (record numbers, or five
// positions for a list that cannot number its records), its columns and their special-row
// cells, and the width it takes when a column is resized while it fits its columns.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Text.h"
#include "tests/grid/lookup_grid_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// Make installs this class when a list cannot number its records. Its only change is that
// IsSequencedStep returns false, and over such a list the bar tests expect five positions, 0 to 4,
// in place of record numbers.
class TUnnumberedListEh : public store::TMemDataSet {
    RTL_CLASS(TUnnumberedListEh, store::TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;

protected:
    bool IsSequencedStep() override { return false; }
};

// Both the fixture and the row store of an unnumbered list are built from this, so they always
// agree on the three columns: id, name and city.
std::vector<memdstest::TCol> ListCols() {
    return {{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}, {u"city", store::mdtString, 31, 30}};
}

// Row i holds i, "Name i" and "City i"; for example, row 3 is 3, "Name 3", "City 3", which is the
// SelectedText the column-moving test expects. An N below 1 gives no rows.
std::vector<std::vector<Variant>> ListRows(int N) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= N; ++i)
        rows.push_back({Variant(i), Variant(AnsiString("Name ") + std::to_string(i)),
                        Variant(AnsiString("City ") + std::to_string(i))});
    return rows;
}

// Counts its clicks and window creations; asks for a new window whenever its layout changes
// while it fits its columns.
class TProbeLookupGridEh : public TDBLookupGridEh {
    RTL_CLASS(TProbeLookupGridEh, TDBLookupGridEh)
public:
    using TDBLookupGridEh::TDBLookupGridEh;
    void Click() override {
        ++Clicks;
        TDBLookupGridEh::Click();
    }
    // InFit is true only while the base fitting runs, so LinkLayoutChanged can tell a layout
    // change made by fitting from any other.
    void FitListColumns() override {
        InFit = true;
        TDBLookupGridEh::FitListColumns();
        InFit = false;
    }
    // The base handler always runs first. Only during a fit, and only when RecreateWhileFitting is
    // set, is the request counted in Asked and CM_RECREATEWND sent; the fitting test expects that
    // request to make no window.
    void LinkLayoutChanged() override {
        TDBLookupGridEh::LinkLayoutChanged();
        if (InFit && RecreateWhileFitting) {
            ++Asked;
            Perform(ui::CM_RECREATEWND, 0, 0);
        }
    }
    int Clicks = 0;
    int Created = 0;
    int Asked = 0;
    bool RecreateWhileFitting = false;

protected:
    // Each creation is counted before the base builds the window; tests set Created to 0 just
    // before the step they measure.
    void CreateWnd() override {
        ++Created;
        TDBLookupGridEh::CreateWnd();
    }

private:
    bool InFit = false;
};

class LookupGridListTest : public gridtest::LookupGridFormTest {
protected:
    // A grid of five rows over N records; Numbered false: a list without record numbers.
    void Make(int N, bool Numbered = true) {
        // The fixture is always built numbered. An unnumbered list swaps its data set for a
        // TUnnumberedListEh and gives it a new row store with the same columns and rows. The grid
        // shows "name;city" as two columns over five rows.
        auto list = std::make_unique<memdstest::TFixture>(ListCols(), ListRows(N));
        if (!Numbered) {
            list->DS.reset(rtl::Create<TUnnumberedListEh>(nullptr));
            list->DS->SetIRecordSet(std::unique_ptr<store::TData>(new memdstest::TRowStore(ListCols(), ListRows(N))));
        }
        PlaceGrid(std::move(list), "name;city");
        Grid->SetListRowCount(5);
        Pump();
    }
    void VScroll(int Code, int Pos = 0) {
        // WM_VSCROLL carries the scroll code in the low word and the thumb position in the high
        // word; Pump lets the grid act on the message before the test reads it.
        Grid->Perform(ui::WM_VSCROLL, ui::MakeWParam(static_cast<uint16_t>(Code), static_cast<uint16_t>(Pos)), 0);
        Pump();
    }
    // What the window's bar shows.
    TVertScrollValuesEh Bar() {
        ui::TScrollInfo si;
        // SIF_ALL asks for range, page and position, returned in the order TVertScrollValuesEh
        // compares them.
        si.fMask = ui::SIF_ALL;
        Grid->GetScrollInfo(ui::SB_VERT, si);
        return {si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos};
    }
    // The record number of the first shown row.
    int FirstShown() { return List->DS->RecNo() - Grid->DataLink()->ActiveRecord(); }
    // A probe grid over the same list, below the first one.
    TProbeLookupGridEh* MakeProbe() {
        // The probe sits at y 130, below the fixture's grid, and shows only "name", so it has one
        // column and no titles.
        auto* g = rtl::Create<TProbeLookupGridEh>(Form);
        g->SetBounds(10, 130, 240, 100);
        g->SetParent(Form);
        g->SetListSource(Src);
        g->SetListField("name");
        g->SetKeyField("id");
        Pump();
        return g;
    }
};

TEST_F(LookupGridListTest, TheBarCountsRecordsAndScrollingLeavesTheKey) {
    Make(30);
    Grid->SetKeyValue(Variant(1));
    Pump();
    // With 30 records and 5 rows the range is 0 to 29 and the page is 5; the first record shown is
    // the bar position plus one.
    EXPECT_EQ(Bar(), (TVertScrollValuesEh{0, 29, 5, 0}));
    struct Step {
        int Code, Pos, First;
    };
    // Traced from record 1: a line down shows 2, a page down 7, a line up 6, a page up 1. Thumb
    // position 20 shows 21, and the bottom shows 26, which is 30 - 5 + 1.
    const Step steps[] = {
        {ui::SB_LINEDOWN, 0, 2},        {ui::SB_PAGEDOWN, 0, 7},        {ui::SB_LINEUP, 0, 6},
        {ui::SB_PAGEUP, 0, 1},          {ui::SB_THUMBPOSITION, 20, 21}, {ui::SB_THUMBTRACK, 3, 4},
        {ui::SB_THUMBPOSITION, 12, 13}, {ui::SB_BOTTOM, 0, 26},         {ui::SB_TOP, 0, 1},
    };
    for (const Step& s : steps) {
        VScroll(s.Code, s.Pos);
        EXPECT_EQ(FirstShown(), s.First) << "code " << s.Code << " pos " << s.Pos;
        EXPECT_EQ(Bar().Pos, s.First - 1) << "code " << s.Code;
        EXPECT_EQ(Grid->KeyValue(), Variant(1)) << "the bar never picks";
    }
    EXPECT_EQ(List->DS->State(), db::dsBrowse);
}

TEST_F(LookupGridListTest, AListWithoutNumbersShowsFivePositions) {
    Make(30, false);
    // With no page, the five positions stand for first (0), end (4) and in between (2), as the
    // thumb steps below show. Position 3 still lands on 2, and no step ever sets a key.
    EXPECT_EQ(Bar(), (TVertScrollValuesEh{0, 4, 0, 0})) << "at the first record";
    VScroll(ui::SB_LINEDOWN);
    EXPECT_EQ(Bar().Pos, 2);
    VScroll(ui::SB_THUMBPOSITION, 4);
    EXPECT_TRUE(List->DS->Eof());
    EXPECT_EQ(Bar().Pos, 4);
    VScroll(ui::SB_THUMBPOSITION, 1);
    EXPECT_EQ(Bar().Pos, 2) << "a page up from the end is between";
    VScroll(ui::SB_THUMBPOSITION, 0);
    EXPECT_EQ(Bar().Pos, 0);
    VScroll(ui::SB_THUMBPOSITION, 3);
    EXPECT_EQ(Bar().Pos, 2);
    EXPECT_TRUE(Grid->KeyValue().IsNull());
}

TEST_F(LookupGridListTest, AShortOrClosedListHasNothingToScroll) {
    Make(3, false);
    // Three records cannot fill five rows, so there is nothing to scroll. Once the list is closed
    // the values read 0 to 2 instead.
    EXPECT_EQ(Grid->ListVertScrollValues(), (TVertScrollValuesEh{0, 0, 0, 0})) << "the rows are not filled";
    List->DS->Close();
    EXPECT_EQ(Grid->ListVertScrollValues(), (TVertScrollValuesEh{0, 2, 0, 0}));
}

TEST_F(LookupGridListTest, ASpecialRowCellTakesTheRowsValuesUntilItsOwnAreSet) {
    Make(10);
    editors::TSpecRowEh* row = Grid->SpecRow();
    // The row's text is split at ';', one piece per column, and a cell keeps showing the row's
    // text, colour and font until it is given its own.
    row->SetCellsText("(none);(any)");
    row->SetColor(ui::clYellow);
    row->SetVisible(true);
    auto* first = static_cast<TDBLookupGridColumnEh*>(Grid->Columns()->Items(0));
    auto* second = static_cast<TDBLookupGridColumnEh*>(Grid->Columns()->Items(1));
    EXPECT_EQ(first->SpecCell()->Text(), "(none)");
    EXPECT_EQ(second->SpecCell()->Text(), "(any)");
    EXPECT_EQ(first->SpecCell()->Color(), ui::clYellow);
    // Setting a cell to the value it already inherits leaves its Assigned flag false; only a
    // different value, such as "*", sets it.
    second->SpecCell()->SetText("(any)");
    second->SpecCell()->SetColor(ui::clYellow);
    EXPECT_FALSE(second->SpecCell()->TextAssigned()) << "the row's own value is no change";
    EXPECT_FALSE(second->SpecCell()->ColorAssigned());
    second->SpecCell()->SetText("*");
    EXPECT_TRUE(second->SpecCell()->TextAssigned());
    EXPECT_EQ(second->SpecCell()->Text(), "*");
    row->Font()->SetSize(14);
    EXPECT_EQ(first->SpecCell()->Font()->Size(), 14);
    EXPECT_FALSE(first->SpecCell()->FontAssigned()) << "a copy of the row's font is not the cell's own";
    second->SpecCell()->Font()->SetSize(9);
    EXPECT_TRUE(second->SpecCell()->FontAssigned());
    // Assign takes the font only where the source has its own.
    first->SpecCell()->Assign(second->SpecCell());
    EXPECT_EQ(first->SpecCell()->Text(), "*");
    EXPECT_EQ(first->SpecCell()->Font()->Size(), 9);
    TGridColumnSpecCellEh blank(nullptr);
    second->SpecCell()->Assign(&blank);
    EXPECT_FALSE(second->SpecCell()->TextAssigned());
    EXPECT_EQ(second->SpecCell()->Font()->Size(), 9) << "an unassigned source font leaves the font";
}

TEST_F(LookupGridListTest, MovingADefaultColumnReordersTheListFieldsAndTheSpecialRowCells) {
    Make(10);
    Grid->SpecRow()->SetCellsText("(none);(any)");
    Grid->SpecRow()->SetVisible(true);
    Grid->SetKeyValue(Variant(3));
    // Moving the first column to index 1 rewrites ListField as "city;name". The display field
    // stays name, now at index 1; the special row's cells move with their columns; the data set's
    // own field order and the key are unchanged.
    Grid->Columns()->Items(0)->SetIndex(1);
    Pump();
    EXPECT_EQ(Grid->ListField(), "city;name");
    EXPECT_EQ(Grid->ListFieldIndex(), 1) << "the display column moved";
    ASSERT_NE(Grid->DisplayField(), nullptr);
    EXPECT_EQ(rtl::WideToAnsi(Grid->DisplayField()->FieldName()), "name");
    EXPECT_EQ(Grid->SelectedText(), "Name 3");
    EXPECT_EQ(Grid->SpecRow()->CellsText(), "(any);(none)");
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    EXPECT_EQ(rtl::WideToAnsi(Grid->Columns()->Items(0)->FieldName()), "city");
    EXPECT_EQ(rtl::WideToAnsi(List->DS->Fields()[1]->FieldName()), "name") << "the list's own field order stays";
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
}

TEST_F(LookupGridListTest, FittedColumnsFillTheWidthAndAResizedColumnWidensTheGrid) {
    Make(10);
    Grid->SetLookupOptions(TDBLookupGridEhOptions{dlgColLinesEh, dlgColumnResizeEh});
    Grid->SetShowTitles(true);
    Grid->SetAutoFit(true);
    Pump();
    auto columnsWidth = [&] {
        int w = 0;
        // Each column counts its width plus one pixel for the column line that dlgColLinesEh
        // draws, so a fitted sum equals the client width exactly.
        for (int i = 0; i < Grid->Columns()->Count(); ++i) w += Grid->Columns()->Items(i)->Width() + 1;
        return w;
    };
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_HORZ));
    EXPECT_EQ(columnsWidth(), Grid->ClientWidth());
    Grid->SetBounds(Grid->Left(), Grid->Top(), Grid->Width() + 60, Grid->Height());
    Pump();
    EXPECT_EQ(columnsWidth(), Grid->ClientWidth()) << "a wider grid widens the columns";
    const int client = Grid->ClientWidth();
    const TRect r = Grid->SingleCellRect(0, 0);
    // With titles shown, row 0 is the title row. The press on the first cell's right edge, the
    // move 20 pixels right and the release drag that column 20 pixels wider.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, r.Right, r.Top + 3));
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Grid, r.Right + 20, r.Top + 3));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, r.Right + 20, r.Top + 3));
    Pump();
    EXPECT_EQ(Grid->ClientWidth(), client + 20) << "the grid follows the dragged column";
    EXPECT_EQ(columnsWidth(), Grid->ClientWidth());
    EXPECT_EQ(Grid->TotalColumnWidth(), Grid->ClientWidth()) << "the dragged widths are the new base";
}

TEST_F(LookupGridListTest, ComingBackToTheGridStartsANewSearchAndItWantsArrowsAndCharacters) {
    Make(10);
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetBounds(10, 200, 100, 24);
    other->SetParent(Form);
    Focus(Grid);
    // "name 2" finds "Name 2", so the search ignores case here and picks key 2. Leaving the grid
    // and coming back empties SearchText.
    Type("name 2");
    EXPECT_EQ(Grid->SearchText(), "name 2");
    EXPECT_EQ(Grid->KeyValue(), Variant(2));
    Focus(other);
    Focus(Grid);
    EXPECT_EQ(Grid->SearchText(), "");
    const auto code = Grid->Perform(ui::WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(code & (ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS), ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS);
}

// Left and Right scroll the columns while there is a horizontal bar; without one they move the key.
TEST_F(LookupGridListTest, SideKeysMoveTheKeyOnlyWithoutAHorizontalBar) {
    Make(10);
    Grid->SetKeyValue(Variant(3));
    uint16_t key = ui::VK_RIGHT;
    // Without AutoFit the grid has a horizontal bar, so Right is left unhandled and the key stays
    // 3. With AutoFit the keys are used up (set to 0) and step the key: 3 to 4, then 4 to 3, then
    // 3 to 2.
    Grid->LookupKeyDown(key, {});
    EXPECT_EQ(key, ui::VK_RIGHT) << "left to the grid's own scrolling";
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
    Grid->SetAutoFit(true);
    const std::pair<uint16_t, int> steps[] = {{ui::VK_RIGHT, 4}, {ui::VK_LEFT, 3}, {ui::VK_LEFT, 2}};
    for (const auto& [k, expected] : steps) {
        key = k;
        Grid->LookupKeyDown(key, {});
        EXPECT_EQ(key, 0);
        EXPECT_EQ(Grid->KeyValue(), Variant(expected));
    }
}

// A pick is a click of the grid, as any control is clicked: its own Click runs and the handler
// set on it as a control hears of it. A key set by code is no pick.
TEST_F(LookupGridListTest, APickClicksTheGridAsAControl) {
    Make(10);
    TProbeLookupGridEh* g = MakeProbe();
    int heard = 0;
    static_cast<ui::TControl*>(g)->OnClick = [&](rtl::TObject* Sender) {
        EXPECT_EQ(Sender, g);
        ++heard;
    };
    // A key set by code counts no click; only the Down step and the mouse pick below do.
    g->SetKeyValue(Variant(1));
    EXPECT_EQ(g->Clicks, 0);
    Focus(g);
    Key(ui::VK_DOWN);
    EXPECT_EQ(g->KeyValue(), Variant(2));
    EXPECT_EQ(g->Clicks, 1);
    EXPECT_EQ(heard, 1);
    const int row = g->GetDataRowHeight();
    ui::ResetDoubleClick();
    // The probe has no title row, so y of 3 * row + row / 2 is the middle of the fourth data row,
    // which holds record 4.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(g, 20, 3 * row + row / 2));
    ui::MouseInput(ui::WM_LBUTTONUP, At(g, 20, 3 * row + row / 2));
    Pump();
    EXPECT_EQ(g->KeyValue(), Variant(4));
    EXPECT_EQ(g->Clicks, 2);
    EXPECT_EQ(heard, 2);
}

// A request for a new window while the columns are being fitted is dropped; outside it is kept.
TEST_F(LookupGridListTest, FittingTheColumnsKeepsTheWindow) {
    Make(10);
    TProbeLookupGridEh* g = MakeProbe();
    // The horizontal bar going away with the fitting makes a new window of its own.
    g->Created = 0;
    // The first switch to AutoFit, with no recreating asked for, measures how many windows fitting
    // makes of itself. The second run must match that count even though LinkLayoutChanged asked
    // for more.
    g->SetAutoFit(true);
    const int unasked = g->Created;
    g->SetAutoFit(false);
    g->RecreateWhileFitting = true;
    g->Created = 0;
    g->SetAutoFit(true);
    Pump();
    EXPECT_GT(g->Asked, 0);
    EXPECT_EQ(g->Created, unasked);
    EXPECT_TRUE(g->HandleAllocated());
    g->Created = 0;
    // Outside a fit the same message makes exactly one new window.
    g->Perform(ui::CM_RECREATEWND, 0, 0);
    EXPECT_EQ(g->Created, 1);
}

}  // namespace
