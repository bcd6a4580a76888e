// The base grid's keys as the form routes them (dialog codes, refused keys, pages, characters) and
// what gaining and losing the focus does to the cell editor.
#include <gtest/gtest.h>

#include "framework/ui/StdCtrls.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

using Cell = TGridCoord;

class KeyGrid : public TTestGrid {
    RTL_CLASS(KeyGrid, TTestGrid)
public:
    using TTestGrid::TTestGrid;
    bool GridAcceptsKey(uint16_t Key, ui::TShiftState S) override {
        return Key != RefusedKey && TTestGrid::GridAcceptsKey(Key, S);
    }
    uint16_t RefusedKey = 0;
};

class GridFocusKeys : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Grid->Free();
        Grid = rtl::Create<KeyGrid>(Form);
        Grid->SetName("Grid");
        Grid->SetBorderStyle(ui::TBorderStyle::bsNone);
        Grid->SetScrollBars(ui::TScrollStyle::ssNone);
    }
    KeyGrid* H() { return static_cast<KeyGrid*>(Grid); }
};

TEST_F(GridFocusKeys, ARefusedOrHandledKeyMovesNothing) {
    Place();
    H()->RefusedKey = ui::VK_DOWN;
    Key(ui::VK_DOWN);
    EXPECT_EQ(Grid->Row(), 1);
    H()->RefusedKey = 0;
    Grid->OnKeyDown = [](rtl::TObject*, uint16_t& K, ui::TShiftState) {
        if (K == ui::VK_RIGHT) K = 0;
    };
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->Col(), 1);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Grid->Row(), 2);
    Key(ui::VK_F2);
    EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(GridFocusKeys, PageKeysMoveCellAndTopRowByThePage) {
    Grid->SetRowCount(100);
    Place();
    const int vpage = Grid->ComputeLayout().Vert.LastWholeCell - Grid->TopRow();
    Key(ui::VK_NEXT);
    EXPECT_EQ(Grid->Row(), 1 + vpage);
    EXPECT_EQ(Grid->TopRow(), 1 + vpage);
    Key(ui::VK_PRIOR);
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_EQ(Grid->TopRow(), 1);
}

TEST_F(GridFocusKeys, BackspaceOpensTheEditor) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    Grid->Limit = 20;
    Place();
    Key(ui::VK_BACK, '\b');
    EXPECT_TRUE(Grid->EditorMode());
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
}

TEST_F(GridFocusKeys, TabStaysInTheGridOnlyWithTabsAndWithoutWholeRows) {
    auto* other = AddOther();
    Place();
    Key(ui::VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), other);
    EXPECT_EQ(Grid->Current(), (Cell{1, 1}));
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopTabs});
    Grid->SetFocus();
    Pump();
    Key(ui::VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), Grid);
    EXPECT_EQ(Grid->Current(), (Cell{2, 1}));
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Key(ui::VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), other) << "whole rows take no tab";
}

TEST_F(GridFocusKeys, WithEditingEnterIsTheGridsNotTheDefaultButtons) {
    auto* btn = rtl::Create<ui::TButton>(Form);
    btn->SetBounds(10, 200, 100, 20);
    btn->SetParent(Form);
    btn->SetDefault(true);
    int pressed = 0;
    btn->OnClick = [&](rtl::TObject*) { ++pressed; };
    Place();
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(pressed, 1) << "without editing Enter goes to the form";
    EXPECT_TRUE(Grid->EditorMode());
    Grid->SetEditorMode(false);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(GridFocusKeys, EnterTogglesTheEditorAndIsTakenUnlessTheEditorIsAlwaysShown) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    Place();
    char c = '\r';
    Grid->KeyPress(c);
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(Grid->EditorMode());
    c = '\r';
    Grid->KeyPress(c);
    EXPECT_EQ(c, 0);
    EXPECT_FALSE(Grid->EditorMode());
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopAlwaysShowEditor});
    const bool shown = Grid->EditorMode();
    c = '\r';
    Grid->KeyPress(c);
    EXPECT_EQ(c, '\r') << "left to the editor and the form";
    EXPECT_EQ(Grid->EditorMode(), shown);
}

TEST_F(GridFocusKeys, FocusShowsTheEditorAndExitHidesItUnlessAlwaysShown) {
    auto* other = AddOther();
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place();
    Grid->SetEditorMode(true);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());
    other->SetFocus();
    Pump();
    EXPECT_TRUE(Grid->EditorMode()) << "always shown: exit keeps the mode";
    Grid->SetFocus();
    Pump();
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());

    Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopAlwaysShowEditor});
    Grid->SetEditorMode(true);
    Pump();
    other->SetFocus();
    Pump();
    EXPECT_FALSE(Grid->EditorMode()) << "exit hides the editor";
    EXPECT_FALSE(Grid->InplaceEditor()->EditVisible());
}

TEST_F(GridFocusKeys, TheGridsFontGoesToItsEditor) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
    Place();
    Grid->SetEditorMode(true);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    Grid->Font()->SetSize(14);
    Pump();
    EXPECT_EQ(Grid->InplaceEditor()->Font()->Size(), 14);
}

}  // namespace
