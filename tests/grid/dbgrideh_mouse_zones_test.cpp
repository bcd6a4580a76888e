// What a press and a release mean by where they land: the footers, the filter row, titles with
// and without a button, and the right button over the titles.
#include <gtest/gtest.h>

#include "framework/ui/Menus.h"
#include "framework/ui/Messages.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class GridMouseZonesTest : public DBGridUserTest {
protected:
    void Count() {
        // Each counter is hooked to one event, so a test can tell a cell click, a title click, a
        // title-button click and a reported press apart.
        Grid->OnCellClick = [this](TColumnEh*) { ++CellClicks; };
        Grid->OnTitleClick = [this](TColumnEh*) { ++TitleClicks; };
        Grid->OnTitleBtnClick = [this](rtl::TObject*, int, TColumnEh*) { ++TitleBtnClicks; };
        Grid->OnMouseDown = [this](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++Downs; };
    }
    // Unlike InCell, Row here is a raw grid row with the title rows included.
    TPoint InRow(int GridCol, int Row) {
        const TRect r = Grid->SingleCellRect(GridCol, Row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    int CellClicks = 0, TitleClicks = 0, TitleBtnClicks = 0, Downs = 0;
};

TEST_F(GridMouseZonesTest, AReleaseOnAFooterIsNoCellClick) {
    Grid->SetFooterRowCount(1);
    ShowFocused({u"id", u"name"});
    Count();
    Click(InCell(2, 0));
    EXPECT_EQ(CellClicks, 1);
    // The footers follow the last data row.
    Click(InRow(2, Grid->RowCount()));
    EXPECT_EQ(CellClicks, 1);
    EXPECT_EQ(TitleClicks, 0);
    // Both presses are reported, though only the data cell gives a cell click.
    EXPECT_EQ(Downs, 2);
}

TEST_F(GridMouseZonesTest, APressOnTheFilterRowKeepsTheSelectionWhereTheGridKeepsIt) {
    ShowFocused({u"id", u"name"});
    Grid->STFilter()->SetVisible(true);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghClearSelection});
    Pump();
    Count();
    Grid->Selection()->SelectAll();
    ASSERT_EQ(Grid->SelectionType(), gstAll);
    // The last title row is the filter row; pressing it opens the filter editor.
    Click(InRow(2, Grid->TitleRowCount() - 1));
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Grid->SelectionType(), gstAll);
    EXPECT_EQ(TitleClicks, 0) << "the filter cell is no title";
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghClearSelection});
    // The focus is returned to the grid because the filter editor holds it after the first click.
    Grid->SetFocus();
    Pump();
    Click(InRow(1, Grid->TitleRowCount() - 1));
    EXPECT_EQ(Grid->SelectionType(), gstNon);
}

TEST_F(GridMouseZonesTest, OnlyATitleWithoutAPressedButtonReportsThePress) {
    ShowFocused({u"id", u"name"});
    Count();
    // Col(1) is grid column 2; grid column 1 stays a plain title.
    Col(1)->Title()->SetTitleButton(true);
    Click(InRow(1, 0));
    EXPECT_EQ(Downs, 1);
    EXPECT_EQ(TitleClicks, 1);
    EXPECT_EQ(TitleBtnClicks, 0);
    Click(InRow(2, 0));
    EXPECT_EQ(Downs, 1) << "a pressed title button reports no press";
    EXPECT_EQ(TitleBtnClicks, 1);
    EXPECT_EQ(TitleClicks, 2);
    // The check may refuse the button or grant one.
    Grid->OnCheckButton = [](rtl::TObject*, int ACol, TColumnEh*, bool& Enabled) { Enabled = ACol == 0; };
    Click(InRow(2, 0));
    EXPECT_EQ(TitleBtnClicks, 1);
    Click(InRow(1, 0));
    EXPECT_EQ(TitleBtnClicks, 2);
}

TEST_F(GridMouseZonesTest, ARightDragOnATitleMovesTheColumn) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    Count();
    ui::ResetDoubleClick();
    const TPoint from = InRow(1, 0);
    Mouse(ui::WM_RBUTTONDOWN, from);
    // A 10-pixel move with the right button held is enough to start a column move.
    Mouse(ui::WM_MOUSEMOVE, {from.X + 10, from.Y});
    EXPECT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, InCell(3, 0));
    Mouse(ui::WM_RBUTTONUP, InCell(3, 0));
    EXPECT_EQ(Grid->GridState(), gsNormal);
    // Dropped over grid column 3, "id" ends up at index 2, the mouse capture is released and no
    // title click is reported.
    EXPECT_EQ(Col(2)->FieldName(), u"id");
    EXPECT_FALSE(Grid->MouseCapture());
    EXPECT_EQ(TitleClicks, 0);
}

TEST_F(GridMouseZonesTest, APendingCtrlSortFiresAtTheCtrlReleaseInTheEditor) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Pump();
    int notifications = 0;
    Grid->OnSortMarkingChanged = [&](rtl::TObject*) { ++notifications; };
    for (int i = 0; i < 2; ++i) Col(i)->Title()->SetTitleButton(true);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    Click(InCell(1, 0));
    // The editor must own the focus so that the Ctrl key goes to it and not to the grid.
    ASSERT_TRUE(Grid->InplaceEditor() && Grid->InplaceEditor()->Focused());
    ui::KeyInput(ui::VK_CONTROL, true);
    Pump();
    Click(InRow(1, 0));
    Click(InRow(2, 0));
    // With Ctrl held, the two title clicks only queue the sort marking; nothing is reported yet.
    EXPECT_EQ(notifications, 0);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(notifications, 1);
    // The single notification on the Ctrl release covers both columns.
    EXPECT_EQ(Grid->SortMarkedColumnList()->Count(), 2);
}


TEST_F(GridMouseZonesTest, ATitleDraggedOntoAnotherTitleIsNoClickAJitteredPressIs) {
    ShowFocused({u"id", u"name", u"born"});
    Count();
    Col(0)->Title()->SetTitleButton(true);
    ui::ResetDoubleClick();
    const TPoint p = InRow(1, 0);
    Mouse(ui::WM_LBUTTONDOWN, p);
    // A 2-pixel jitter still counts as a click on the title button.
    Mouse(ui::WM_MOUSEMOVE, {p.X + 2, p.Y});
    Mouse(ui::WM_LBUTTONUP, {p.X + 2, p.Y});
    EXPECT_EQ(TitleBtnClicks, 1);
    EXPECT_EQ(TitleClicks, 1);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p);
    // A 10-pixel move turns the press into a column move, and the drop on another title then
    // reports no click.
    Mouse(ui::WM_MOUSEMOVE, {p.X + 10, p.Y});
    EXPECT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, InRow(3, 0));
    Mouse(ui::WM_LBUTTONUP, InRow(3, 0));
    EXPECT_EQ(TitleBtnClicks, 1);
    EXPECT_EQ(TitleClicks, 1);
}

// A press on a selected cell may start a drag; released where it was, it is a plain click.
TEST_F(GridMouseZonesTest, AnUndraggedPressOnTheSelectionClearsItOrTogglesTheRecordWithCtrl) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetDragMode(ui::dmAutomatic);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InCell(1, 0));
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 1));
    Mouse(ui::WM_LBUTTONUP, InCell(2, 1));
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    // The click lands on a selected cell with automatic dragging on; released unmoved, it clears
    // the block instead of dragging.
    Click(InCell(1, 1));
    EXPECT_FALSE(Grid->Dragging());
    EXPECT_EQ(Grid->SelectionType(), gstNon);

    // With row selection, a click selects the record and a Ctrl click on the same record deselects
    // it.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    Click(InCell(1, 1));
    ASSERT_EQ(Grid->SelectedRecords()->Count(), 1);
    ui::KeyInput(ui::VK_CONTROL, true);
    Click(InCell(1, 1));
    ui::KeyInput(ui::VK_CONTROL, false);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
}

TEST_F(GridMouseZonesTest, ARightPressKeepsASelectionItLandsOnAndClearsOneItMisses) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    // The presenter returns no item, so the right release pops no real menu.
    ui::TPopupMenu::SetPresenter([](ui::TPopupMenu*, TPoint) -> ui::TMenuItem* { return nullptr; });
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InCell(1, 0));
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 1));
    Mouse(ui::WM_LBUTTONUP, InCell(2, 1));
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    // The right press lands inside the block: the block stays and the record moves to id 10.
    Mouse(ui::WM_RBUTTONDOWN, InCell(1, 0));
    Mouse(ui::WM_RBUTTONUP, InCell(1, 0));
    EXPECT_EQ(Grid->SelectionType(), gstRectangle);
    EXPECT_EQ(F("id")->AsInteger(), 10);
    // This press misses the block, so the block is cleared and the record moves to id 30.
    Mouse(ui::WM_RBUTTONDOWN, InCell(3, 2));
    Mouse(ui::WM_RBUTTONUP, InCell(3, 2));
    ui::TPopupMenu::SetPresenter(nullptr);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(F("id")->AsInteger(), 30);
}

// A control that keeps the focus (its value refused) leaves the grid's record where it was.
TEST_F(GridMouseZonesTest, APressThatCannotTakeTheFocusDoesNothing) {
    auto* edit = rtl::Create<ui::TEdit>(Form);
    edit->SetBounds(10, 200, 100, 20);
    edit->SetParent(Form);
    ShowFocused({u"id", u"name"});
    Count();
    edit->SetFocus();
    Pump();
    // The exit handler takes the focus back each time the edit would lose it, and it is removed
    // right after the click.
    edit->OnExit = [edit](rtl::TObject*) { edit->SetFocus(); };
    Click(InCell(1, 2));
    edit->OnExit = nullptr;
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(F("id")->AsInteger(), 10);
    EXPECT_EQ(CellClicks, 0);
    // The grid neither reports the press nor moves the record or reports a cell click.
    EXPECT_EQ(Downs, 0);
}

}  // namespace
}  // namespace gridtest
