// The settings that decide what a user's keys and title presses do: Tab between columns, a plain
// move over a record selection, Ctrl+F for the find dialog, an editor shown always, title buttons.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using GridOptionKeysTest = DBGridUserTest;

// With dgTabs on, Tab moves the current data column from 0 to 1 and focus stays in the grid. Once
// dgTabs is removed, Tab leaves the column at 1 and focus passes to the edit.
TEST_F(GridOptionKeysTest, TabMovesBetweenColumnsOnlyWithTabsOn) {
    ShowFocused({u"id", u"name", u"born"});
    // A second focusable control on the form gives a Tab that the grid does not keep somewhere to
    // go, so the last check can see focus leave.
    auto* next = rtl::Create<ui::TEdit>(Form);
    next->SetParent(Form);
    next->SetBounds(10, 200, 100, 20);
    Grid->SelectDataColumn(0);
    Pump();
    Key(ui::VK_TAB, '\t');
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    EXPECT_TRUE(Grid->Focused());
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTabs});
    Key(ui::VK_TAB, '\t');
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    EXPECT_TRUE(next->Focused()) << "Tab leaves the grid";
}

// The same steps run with dghClearSelection on, then off. Shift+Down from the first record selects
// two records. A plain Down then leaves 0 selected when the option is on and 2 when it is off.
TEST_F(GridOptionKeysTest, APlainMoveClearsTheRecordSelectionOnlyWithClearSelection) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect, dgRowSelect});
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        // The option is removed and then added back only for the clearing pass, so each pass sets
        // it from a known state whatever the grid's default is.
        TDBGridEhOptions o = Grid->OptionsEh() - TDBGridEhOptions{dghClearSelection};
        if (clear) o.Include(dghClearSelection);
        Grid->SetOptionsEh(o);
        // Each pass starts from the first record, so Shift+Down always covers the same two
        // records.
        People.DS->First();
        Pump();
        KeyWith(ui::VK_SHIFT, ui::VK_DOWN);
        ASSERT_EQ(Grid->SelectedRecords()->Count(), 2);
        Key(ui::VK_DOWN);
        EXPECT_EQ(Grid->SelectedRecords()->Count(), clear ? 0 : 2);
        // The next pass asserts a count of exactly 2, so the selection left by this pass must be
        // cleared first.
        Grid->ClearGridSelection();
    }
}

TEST_F(GridOptionKeysTest, CtrlFOpensTheFindDialogOnlyWithDialogFind) {
    ShowFocused({u"id", u"name"});
    int opened = 0;
    // The hook is saved and put back because the lambda captures the local counter by reference
    // and must not stay installed after the test.
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh*, const AnsiString&, const AnsiString&, bool) { ++opened; };
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghDialogFind});
    // With dghDialogFind off, Ctrl+F must not reach the hook. With it on, one press calls the hook
    // once, so the final count is 1.
    KeyWith(ui::VK_CONTROL, 'F');
    EXPECT_EQ(opened, 0);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghDialogFind});
    KeyWith(ui::VK_CONTROL, 'F');
    FindDialogHook = saved;
    EXPECT_EQ(opened, 1);
}

// With dgAlwaysShowEditor, the inplace editor stays visible after Esc, a move down, a move right
// and a click. The click on data column 0, row 0 also moves the current cell there, to the record
// whose id is 10.
TEST_F(GridOptionKeysTest, AnEditorShownAlwaysOutlastsEscapeMovesAndClicks) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Pump();
    // An editor might not exist at all, so the check tests for one before asking whether its
    // window is visible.
    const auto shown = [&] { return Grid->InplaceEditor() && Grid->InplaceEditor()->IsWindowVisible(); };
    ASSERT_TRUE(shown());
    Key(ui::VK_ESCAPE);
    EXPECT_TRUE(shown()) << "Esc";
    Key(ui::VK_DOWN);
    EXPECT_TRUE(shown()) << "Down";
    Key(ui::VK_RIGHT);
    EXPECT_TRUE(shown()) << "Right";
    Click(InCell(Grid->DataToGridCol(0), 0));
    EXPECT_TRUE(shown()) << "click";
    EXPECT_EQ(Grid->CurrentDataCol(), 0);
    EXPECT_EQ(F("id")->AsInteger(), 10);
}

// The check before a title button goes down starts from the title's own setting, which follows
// the grid's title default until the column gives its own.
TEST_F(GridOptionKeysTest, TheTitleButtonCheckStartsFromTheTitlesSetting) {
    ShowFocused({u"id", u"name", u"born"});
    // The grid's column default makes titles buttons, and column 2 overrides this with false.
    // OnCheckButton therefore receives Enabled true for column 1 and false for column 2, and only
    // column 1's title click fires OnTitleBtnClick.
    Grid->ColumnDefValues()->Title()->SetTitleButton(true);
    Col(2)->Title()->SetTitleButton(false);
    std::vector<std::pair<int, bool>> asked;
    std::vector<int> clicked;
    Grid->OnCheckButton = [&](rtl::TObject*, int ACol, TColumnEh* Column, bool& Enabled) {
        EXPECT_EQ(Column, Col(ACol));
        asked.emplace_back(ACol, Enabled);
    };
    Grid->OnTitleBtnClick = [&](rtl::TObject*, int ACol, TColumnEh*) { clicked.push_back(ACol); };
    // Data columns 1 and 2 are clicked in that order, near the middle of each title, so the
    // entries in asked follow the same order.
    for (int dataCol : {1, 2}) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(dataCol), 0);
        Click({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - 2});
    }
    EXPECT_EQ(asked, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));
    EXPECT_EQ(clicked, std::vector<int>{1});
}

// OnColExit fires while CurrentDataCol is still the old 0, then OnColEnter fires once it is 2. A
// later click on another row of the same column fires neither event.
TEST_F(GridOptionKeysTest, AClickInAnotherColumnLeavesTheOldOneBeforeEnteringTheNew) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SelectDataColumn(0);
    Pump();
    std::vector<std::pair<char, int>> seen;
    Grid->OnColExit = [&](rtl::TObject*) { seen.emplace_back('x', Grid->CurrentDataCol()); };
    Grid->OnColEnter = [&](rtl::TObject*) { seen.emplace_back('e', Grid->CurrentDataCol()); };
    Click(InCell(Grid->DataToGridCol(2), 1));
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'x', 0}, {'e', 2}}));
    seen.clear();
    Click(InCell(Grid->DataToGridCol(2), 0));
    EXPECT_TRUE(seen.empty()) << "the same column";
}

}  // namespace
}  // namespace gridtest
