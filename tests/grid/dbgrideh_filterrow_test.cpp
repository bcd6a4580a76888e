// The filter row over the people of the grid fixture: the editor's drop-down items and special
// items, its keys, applying the filter and ending the editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "controls/grid/DBGridEh_Style.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Fixture with three columns. The flag column maps keys 1,0 to Yes,No and takes its filter values
// from the flag field of People through FlagSrc. Applied counts OnApplyFilter calls, and Center is
// installed as the current center so tests can change its settings.
class FilterRowTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        FlagSrc = rtl::Create<db::TDataSource>(Form);
        FlagSrc->SetDataSet(People.DS.get());
        Bind({u"id", u"name", u"flag"});
        Grid->STFilter()->SetVisible(true);
        Col(2)->KeyList()->SetCommaText("1,0");
        Col(2)->PickList()->SetCommaText("Yes,No");
        Col(2)->STFilter()->SetListSource(FlagSrc);
        Col(2)->STFilter()->SetListField(u"flag");
        Grid->OnApplyFilter = [this](rtl::TObject*) { ++Applied; };
        // The earlier current center is kept so that TearDown can put it back, keeping this
        // fixture's center settings out of later tests.
        SavedCenter = CurrentGridCenter();
        SetCurrentGridCenter(&Center);
        Grid->SetCenter(&Center);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        DBGridTest::TearDown();
        // The center is swapped back only after the base teardown has run.
        SetCurrentGridCenter(SavedCenter);
    }
    // Opens editing on column 2 and its drop-down, then returns the item texts in list order; the
    // list is left open, so callers close it with CloseUp(false).
    std::vector<std::string> DropDownItems() {
        Grid->StartFilterEdit(2);
        TInplaceFilterEditEh* e = Grid->FilterEditor();
        e->DropDown();
        std::vector<std::string> items;
        for (int i = 0; i < e->Items()->Count(); ++i) items.push_back(e->Items()->Strings(i));
        return items;
    }
    // Picks the list item Text in the open drop-down.
    void Choose(const std::string& Text) {
        TInplaceFilterEditEh* e = Grid->FilterEditor();
        if (!e->ListOpen()) e->DropDown();
        // The item is selected by its IndexOf position, and CloseUp(true) then takes the selected
        // item as chosen.
        e->PopupList()->SetItemIndex(e->Items()->IndexOf(Text));
        e->CloseUp(true);
    }

    db::TDataSource* FlagSrc = nullptr;
    int Applied = 0;
    TDBGridEhCenter Center;
    TDBGridEhCenter* SavedCenter = nullptr;
};

TEST_F(FilterRowTest, TheDropDownListsSpecialItemsThenTheValuesAsPicked) {
    // The null flag of the third person lists as an empty value.
    EXPECT_EQ(DropDownItems(),
              (std::vector<std::string>{"(Clear filter)", "(All)", "(Not empty)", "(Empty)", "", "No", "Yes"}));
    // Tags count down 4 to 1 across the four special items; every listed value has tag 0.
    EXPECT_EQ(Grid->FilterItemTags(), (std::vector<int>{4, 3, 2, 1, 0, 0, 0}));
    Grid->FilterEditor()->CloseUp(false);

    // A sortable column adds the ordering items on top.
    Grid->SetOptionsEh(TDBGridEhOptions(Grid->OptionsEh()).Include(dghAutoSortMarking));
    // dghAutoSortMarking together with a title button puts descending, ascending and a "-"
    // separator ahead of the other items.
    Col(2)->Title()->SetTitleButton(true);
    const auto items = DropDownItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"(Order by descending)", "(Order by ascending)", "-"}));
    Grid->FilterEditor()->CloseUp(false);

    // A pick list shorter than the key list leaves the later keys as they are.
    Col(2)->PickList()->SetCommaText("Yes");
    const auto shortItems = DropDownItems();
    EXPECT_NE(std::find(shortItems.begin(), shortItems.end(), "0"), shortItems.end());
    EXPECT_NE(std::find(shortItems.begin(), shortItems.end(), "Yes"), shortItems.end());
}

// The values listed once are those of the list the column's filter names when they are listed
// again: a list source or list field changed since then gives its own values.
TEST_F(FilterRowTest, TheValuesFollowTheListTheFilterNames) {
    auto has = [](const std::vector<std::string>& Items, const AnsiString& Value) {
        return std::find(Items.begin(), Items.end(), Value) != Items.end();
    };
    ASSERT_TRUE(has(DropDownItems(), "Yes"));
    Grid->FilterEditor()->CloseUp(false);

    // Changing the list field makes the next listing show names instead of flag values.
    Col(2)->STFilter()->SetListField(u"name");
    const auto names = DropDownItems();
    Grid->FilterEditor()->CloseUp(false);
    EXPECT_TRUE(has(names, Cyr("Анна")));
    EXPECT_FALSE(has(names, "Yes"));

    // A source over another dataset replaces the flag-based list with that dataset's city values.
    auto* cities = rtl::Create<db::TDataSource>(Form);
    cities->SetDataSet(Cities.DS.get());
    Col(2)->STFilter()->SetListSource(cities);
    Col(2)->STFilter()->SetListField(u"city");
    const auto listed = DropDownItems();
    Grid->FilterEditor()->CloseUp(false);
    EXPECT_TRUE(has(listed, Cyr("Тула")));
    EXPECT_FALSE(has(listed, Cyr("Анна")));

    // A list source freed leaves no list of its values behind.
    cities->Free();
    EXPECT_FALSE(has(DropDownItems(), Cyr("Тула")));
}

TEST_F(FilterRowTest, SpecialItemsSetTheTextMarkersOrClearAndApply) {
    Grid->SetOptionsEh(TDBGridEhOptions(Grid->OptionsEh()).Include(dghAutoSortMarking));
    Col(2)->Title()->SetTitleButton(true);
    // Column 0 starts with a marker so that the ordering item can be seen clearing other columns'
    // markers.
    Col(0)->Title()->SetSortMarker(smUpEh);
    int sortChanges = 0;
    Grid->OnSortMarkingChanged = [&](rtl::TObject*) { ++sortChanges; };
    struct Case {
        const char* Item;
        bool AtOnce;
        const char* Text;
        int Applied;
    };
    // Special items write their marker text ("=Null", "<>Null", or "" for all) into the editor,
    // and they apply only when the center's close-up flag is set.
    const Case cases[] = {
        {"(Empty)", false, "=Null", 0},
        {"(Empty)", true, "=Null", 1},
        {"(Not empty)", true, "<>Null", 1},
        {"(All)", false, "", 0},
        // A value taken from the list is typed text that the apply-at-once flag applies too.
        {"Yes", false, "Yes", 0},
        {"Yes", true, "Yes", 1},
    };
    for (const Case& c : cases) {
        CurrentGridCenter()->SetFilterEditCloseUpApplyFilter(c.AtOnce);
        Applied = 0;
        Grid->StartFilterEdit(2);
        Choose(c.Item);
        EXPECT_EQ(Grid->FilterEditor()->EditText(), c.Text) << c.Item << c.AtOnce;
        EXPECT_EQ(Applied, c.Applied) << c.Item << c.AtOnce;
    }
    Applied = 0;
    Grid->StartFilterEdit(2);
    // Choosing ascending gives column 2 smDownEh, clears column 0's marker, fires one sort change
    // and applies no filter.
    Choose("(Order by ascending)");
    EXPECT_EQ(Col(2)->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(Col(0)->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(sortChanges, 1);
    EXPECT_EQ(Applied, 0) << "ordering applies no filter";

    Col(0)->STFilter()->SetFilterText(">10");
    Grid->StartFilterEdit(2);
    // Clear filter clears the filters of other columns too, here column 0's ">10", and applies
    // once.
    Choose("(Clear filter)");
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), "");
    EXPECT_EQ(Applied, 1);
}

TEST_F(FilterRowTest, EditorKeysStepOverUnfilterableColumnsAndLeaveDownward) {
    // With Tab kept by the grid and column 1 unfilterable, Tab moves 0 to 2 and wraps from 2 back
    // to 0.
    Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgTabs));
    Col(1)->STFilter()->SetVisible(false);
    // Two data rows: the last record shows the second and the third.
    const int dataTop = Grid->SingleCellRect(0, Grid->TitleRowCount()).Top;
    // The height is the frame, the title area, two default rows and 3 pixels, so exactly two data
    // rows fit.
    Grid->SetHeight(Grid->Height() - Grid->ClientHeight() + dataTop + 2 * Grid->DefaultRowHeight() + 3);
    Pump();
    // On the last record the two visible rows are records 2 and 3, which the Down step relies on.
    People.DS->Last();
    ASSERT_EQ(Grid->DataLink()->RecordCount(), 2);
    Grid->StartFilterEdit(0);
    ASSERT_TRUE(Grid->FilterEditing());
    struct Step {
        uint16_t Key;
        ui::TShiftState Shift;
        int Col;
    };
    // Shift+Tab from 0 wraps to 2, Ctrl+Right on the last filterable cell stays at 2, and Up in
    // the filter row is used without leaving it.
    const Step steps[] = {
        {ui::VK_TAB, {}, 2},
        {ui::VK_TAB, {}, 0},
        {ui::VK_TAB, {ui::ssShift}, 2},
        {ui::VK_RIGHT, {ui::ssCtrl}, 2},
        {ui::VK_LEFT, {ui::ssCtrl}, 0},
        {ui::VK_UP, {}, 0},
    };
    for (const Step& s : steps) {
        uint16_t k = s.Key;
        Grid->EditorKeyDown(Grid->FilterEditor(), k, s.Shift);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(Grid->FilterCol(), s.Col) << s.Key;
        EXPECT_TRUE(Grid->FilterEditing()) << s.Key;
    }
    Grid->FilterEditor()->SetEditText(">15");
    uint16_t down = ui::VK_DOWN;
    // Down stores ">15", ends the editing and goes to the first shown record (2), not to the
    // current one (3).
    Grid->EditorKeyDown(Grid->FilterEditor(), down, {});
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_EQ(People.DS->RecNo(), 2) << "the first shown record";
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), ">15");
    // Up from the first record goes back into the filter row.
    People.DS->First();
    uint16_t up = ui::VK_UP;
    // Up on the first record goes back into the filter row.
    Grid->KeyDown(up, {});
    EXPECT_TRUE(Grid->FilterEditing());
}

TEST_F(FilterRowTest, AFilterSetByCodeShowsInTheOpenEditorAndOutlivesIt) {
    struct TCase {
        const char* Name;
        std::function<void()> Set;
        const char* Text;
    };
    // Each code change to the column being edited replaces the editor text, and StopFilterEdit
    // then stores that text rather than the "=20" typed before it.
    const TCase cases[] = {
        {"SetFilterTextAndRefresh", [&] { Col(0)->STFilter()->SetFilterTextAndRefresh(">25"); }, ">25"},
        {"ClearFilter", [&] { Col(0)->STFilter()->ClearFilter(); }, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Col(0)->STFilter()->SetFilterText("=10");
        Grid->StartFilterEdit(0);
        Grid->FilterEditor()->SetEditText("=20");
        c.Set();
        EXPECT_EQ(Grid->FilterEditor()->EditText(), c.Text);
        Grid->StopFilterEdit();
        EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), c.Text);
    }
    // A filter set on another column leaves the text being typed alone.
    Grid->StartFilterEdit(0);
    Grid->FilterEditor()->SetEditText("=20");
    // A change to column 2's filter leaves column 0's editor text as typed.
    Col(2)->STFilter()->SetFilterTextAndRefresh("Yes");
    EXPECT_EQ(Grid->FilterEditor()->EditText(), "=20");
}

TEST_F(FilterRowTest, SwitchingTheFilterRowOffStoresTheTypedText) {
    Grid->StartFilterEdit(1);
    Grid->FilterEditor()->SetEditText(Cyr("Бор"));
    // Hiding the filter row ends the editing and stores the typed text first.
    Grid->STFilter()->SetVisible(false);
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_EQ(Col(1)->STFilter()->ExpressionStr(), Cyr("Бор"));
    // Without a visible filter row the editor never opens.
    Grid->StartFilterEdit(1);
    EXPECT_FALSE(Grid->FilterEditing());
}

TEST_F(FilterRowTest, EnterAppliesAndKeepsTheEditorInItsColumn) {
    Grid->StartFilterEdit(0);
    Grid->FilterEditor()->SetEditText(">=20");
    Grid->FilterEditor()->SetFocus();
    Pump();
    // A real Enter sent through input applies once and keeps the editor on column 0.
    ui::KeyPressInput(ui::VK_RETURN, '\r');
    Pump();
    EXPECT_EQ(Applied, 1);
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), ">=20");
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Grid->FilterCol(), 0);
}

TEST_F(FilterRowTest, FocusComingBackToTheGridReturnsToTheFilterEditor) {
    // A second control on the form that can take the focus away from the grid.
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetParent(Form);
    other->SetBounds(10, 200, 100, 20);
    Grid->StartFilterEdit(1);
    Pump();
    ASSERT_TRUE(Grid->FilterEditor()->Focused());
    other->SetFocus();
    Pump();
    Grid->SetFocus();
    Pump();
    EXPECT_TRUE(Grid->FilterEditor()->Focused());
    // Focus handed from the filter editor to the grid stays with the grid.
    Grid->SetFocus();
    Pump();
    EXPECT_TRUE(Grid->Focused());
    EXPECT_TRUE(Grid->FilterEditing());
}

TEST_F(FilterRowTest, APressOnTheDataEndsTheFilterEditing) {
    Grid->StartFilterEdit(1);
    Pump();
    ASSERT_TRUE(Grid->FilterEditor()->Focused());
    // A cell in the second data row, whose record has id 20.
    const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(1), Grid->TitleRowCount() + 1);
    // Clears any earlier click so that this press is not paired with it as a double click.
    ui::ResetDoubleClick();
    for (const ui::UINT m : {ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP}) {
        ui::MouseInput(m, At(Grid, r.Left + 3, r.Top + 3));
        Pump();
    }
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_FALSE(Grid->FilterEditor()->Visible());
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

TEST_F(FilterRowTest, CancelModeReachesTheFilterEditor) {
    Grid->StartFilterEdit(2);
    Grid->FilterEditor()->DropDown();
    ASSERT_TRUE(Grid->FilterEditor()->ListOpen());
    // CM_CANCELMODE closes the open list but leaves the filter editing on.
    Grid->Perform(ui::CM_CANCELMODE, 0, 0);
    EXPECT_FALSE(Grid->FilterEditor()->ListOpen());
    EXPECT_TRUE(Grid->FilterEditing());
}

TEST_F(FilterRowTest, TheWheelGoesToTheFilterEditorWhileTheRowIsEdited) {
    const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(1), Grid->TitleRowCount() + 1);
    // One wheel notch down (-120) over a data cell.
    auto wheel = [&] {
        ui::MouseWheelInput(-120, At(Grid, r.Left + 3, r.Top + 3));
        Pump();
    };
    Grid->StartFilterEdit(2);
    Grid->FilterEditor()->DropDown();
    // With the list open the wheel goes to the editor, and the list stays open.
    wheel();
    EXPECT_TRUE(Grid->FilterEditor()->ListOpen());
    Grid->FilterEditor()->CloseUp(false);
    const AnsiString typed = Grid->FilterEditor()->EditText();
    // With the list closed the wheel neither moves the record (id stays 10) nor steps the editor
    // into a special item.
    wheel();
    EXPECT_EQ(F("id")->AsInteger(), 10);
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Grid->FilterEditor()->EditText(), typed) << "no special item stepped into";
    Grid->StopFilterEdit();
    // Once the editing has stopped, the same wheel moves the record to id 20.
    wheel();
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

TEST_F(FilterRowTest, TheEditorFollowsItsCellWhenAColumnIsResizedOrMoved) {
    Grid->StartFilterEdit(2);
    ASSERT_TRUE(Grid->FilterEditing());
    auto cellLeft = [&] {
        // The editor sits 1 pixel right of its filter cell's left edge; FilterCol is read again on
        // each call, so the cell followed is the editor's current one.
        return Grid->SingleCellRect(Grid->DataToGridCol(Grid->FilterCol()), Grid->TitleRowCount() - 1).Left + 1;
    };
    const int before = Grid->FilterEditor()->Left();
    // Widening column 0 by 20 shifts the editor of column 2 right by the same 20.
    Grid->SetColWidths(Grid->DataToGridCol(0), Grid->ColWidths(Grid->DataToGridCol(0)) + 20);
    EXPECT_EQ(Grid->FilterEditor()->Left(), before + 20);
    EXPECT_EQ(Grid->FilterEditor()->Left(), cellLeft());
    // After column 2 is moved to the front, the editor is expected at the cell of the column it is
    // editing.
    Grid->MoveColumn(Grid->DataToGridCol(2), Grid->DataToGridCol(0));
    EXPECT_EQ(Grid->FilterEditor()->Left(), cellLeft());
}

TEST_F(FilterRowTest, TheEditorMovesWithItsCellWhenTheColumnsScroll) {
    // Three columns of a third of the client width each, so the grid can scroll sideways.
    for (int c = 0; c < 3; ++c) Col(c)->SetWidth(Grid->ClientWidth() / 3);
    Pump();
    Grid->StartFilterEdit(2);
    ASSERT_TRUE(Grid->FilterEditing());
    auto cell = [&] { return Grid->SingleCellRect(Grid->DataToGridCol(2), Grid->TitleRowCount() - 1); };
    const int before = Grid->FilterEditor()->Left();
    EXPECT_EQ(before, cell().Left + 1);
    // One line-left scroll moves the cell right, and the editor has to move with it.
    Grid->Perform(ui::WM_HSCROLL, ui::SB_LINELEFT, 0);
    Pump();
    ASSERT_TRUE(Grid->FilterEditing());
    EXPECT_GT(cell().Left + 1, before) << "the columns scrolled";
    EXPECT_EQ(Grid->FilterEditor()->Left(), cell().Left + 1);
}

TEST_F(FilterRowTest, TheEditorOfAColumnAtTheRightEdgeFollowsItWhenTheGridIsResized) {
    // With SetContraColCount(1), widening the grid by 40 moves column 2's cell 40 pixels right,
    // and the editor follows it.
    Grid->SetContraColCount(1);
    Pump();
    Grid->StartFilterEdit(2);
    ASSERT_TRUE(Grid->FilterEditing());
    auto cellLeft = [&] { return Grid->SingleCellRect(Grid->DataToGridCol(2), Grid->TitleRowCount() - 1).Left + 1; };
    ASSERT_EQ(Grid->FilterEditor()->Left(), cellLeft());
    const int before = cellLeft();
    Grid->SetWidth(Grid->Width() + 40);
    Pump();
    ASSERT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(cellLeft(), before + 40);
    EXPECT_EQ(Grid->FilterEditor()->Left(), cellLeft());
}

TEST_F(FilterRowTest, AFieldFocusedWhileTheRowIsEditedEndsThatEditingForTheCellEditor) {
    Grid->SetFocus();
    Pump();
    Grid->StartFilterEdit(0);
    ASSERT_TRUE(Grid->FilterEditing());
    // Focusing the name field ends the filter editing, makes column 1 current and shows the cell
    // editor.
    F("name")->FocusControl();
    Pump();
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_FALSE(Grid->FilterEditor()->Visible());
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->Visible());
}

}  // namespace
}  // namespace gridtest
