// What a user meets with the mouse and the grid's shortcuts: the editor opened by a second click,
// a lookup cell copied from the record above, and a pending multi-column sort announced when the
// focus leaves.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using GridUserPathTest = DBGridUserTest;

TEST_F(GridUserPathTest, CopyFromThePreviousRecordTakesALookupsKey) {
    ShowFocused({u"id", u"city"});
    People.DS->Next();
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    KeyWith(ui::VK_CONTROL, 222);
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

TEST_F(GridUserPathTest, AClickOnTheCurrentCellOpensTheEditorAnotherCellDoesNot) {
    ShowFocused({u"id", u"name"});
    Click(InCell(2, 1));
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(F("id")->AsInteger(), 20);
    Click(InCell(2, 1));
    EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(GridUserPathTest, APendingCtrlSortFiresWhenTheFocusGoesElsewhere) {
    auto* other = AddLog(Form, "Other", 0, 200);
    ShowFocused({u"id", u"name"});
    int notifications = 0;
    Grid->OnSortMarkingChanged = [&](rtl::TObject*) { ++notifications; };
    for (int i = 0; i < 2; ++i) Col(i)->Title()->SetTitleButton(true);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    ui::KeyInput(ui::VK_CONTROL, true);
    Pump();
    const TRect t = Grid->SingleCellRect(1, 0);
    Click({t.Left + 5, t.Top + 3});
    const TRect t2 = Grid->SingleCellRect(2, 0);
    Click({t2.Left + 5, t2.Top + 3});
    EXPECT_EQ(notifications, 0);
    other->SetFocus();
    Pump();
    EXPECT_EQ(notifications, 1);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(Grid->SortMarkedColumnList()->Count(), 2);
}

}  // namespace
}  // namespace gridtest
