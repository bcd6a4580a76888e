// The options that decide what a user's keys do: Tab between columns, a plain move over a record
// selection, and Ctrl+F for the find dialog.
#include <gtest/gtest.h>

#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using GridOptionKeysTest = DBGridUserTest;

TEST_F(GridOptionKeysTest, TabMovesBetweenColumnsOnlyWithTabsOn) {
    ShowFocused({u"id", u"name", u"born"});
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

TEST_F(GridOptionKeysTest, APlainMoveClearsTheRecordSelectionOnlyWithClearSelection) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect, dgRowSelect});
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        TDBGridEhOptions o = Grid->OptionsEh() - TDBGridEhOptions{dghClearSelection};
        if (clear) o.Include(dghClearSelection);
        Grid->SetOptionsEh(o);
        People.DS->First();
        Pump();
        KeyWith(ui::VK_SHIFT, ui::VK_DOWN);
        ASSERT_EQ(Grid->SelectedRecords()->Count(), 2);
        Key(ui::VK_DOWN);
        EXPECT_EQ(Grid->SelectedRecords()->Count(), clear ? 0 : 2);
        Grid->ClearGridSelection();
    }
}

TEST_F(GridOptionKeysTest, CtrlFOpensTheFindDialogOnlyWithDialogFind) {
    ShowFocused({u"id", u"name"});
    int opened = 0;
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh*, const AnsiString&, const AnsiString&, bool) { ++opened; };
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghDialogFind});
    KeyWith(ui::VK_CONTROL, 'F');
    EXPECT_EQ(opened, 0);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghDialogFind});
    KeyWith(ui::VK_CONTROL, 'F');
    FindDialogHook = saved;
    EXPECT_EQ(opened, 1);
}

TEST_F(GridOptionKeysTest, AnEditorShownAlwaysOutlastsEscapeMovesAndClicks) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Pump();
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

}  // namespace
}  // namespace gridtest
