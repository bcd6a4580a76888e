// The MRU list resized by its grip: the rows and width the user gave it are remembered by the list.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

TEST_F(DBEditTest, ResizingTheOpenMRUListByItsGripRemembersItsRowsAndWidth) {
    TMRUListEh* mru = Edit->MRUList();
    mru->SetActive(true);
    // Kazan is the one item not beginning with "m". After "m" is typed, the open list shows 4
    // rows.
    for (const char* s : {"Moscow", "Kazan", "Murmansk", "Magadan", "Minsk"}) mru->Items()->Add(s);
    Bind("name");
    FocusEdit();
    // Selecting all first makes the typed "m" replace the bound text.
    Edit->SelectAll();
    Type("m");
    ASSERT_TRUE(mru->DroppedDown());
    TMRUListboxEh* list = Edit->MRUListbox();
    ASSERT_EQ(list->RowCount(), 4);
    const int width = list->Width();
    ui::TControl* grip = list->SizeGrip();
    ASSERT_TRUE(grip->Visible());
    ASSERT_EQ(list->SizeGrip()->Corner(), 2);
    const ui::TPoint from = At(grip, 12, 12);
    // Clearing the double-click state keeps the press from being read as the second half of a
    // double-click.
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, from);
    Pump();
    // A drag 40 pixels right and one item height up takes the list from 4 rows to 3. The list's
    // MRU owner keeps the new row count and a width 40 pixels larger.
    ui::MouseInput(ui::WM_MOUSEMOVE, {from.X + 40, from.Y - list->ItemHeight()});
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, {from.X + 40, from.Y - list->ItemHeight()});
    Pump();
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(mru->Rows(), 3);
    EXPECT_EQ(mru->Width(), width + 40);
}

}  // namespace
