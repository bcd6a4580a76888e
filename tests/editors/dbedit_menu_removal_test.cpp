// A drop-down menu freed while buttons of the editor still name it: the buttons forget it and a
// click on them afterwards does not reach the freed menu.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"
#include "framework/ui/Menus.h"

using namespace editorstest;
using namespace editors;

namespace {

using DBEditMenuRemovalTest = DBEditTest;

TEST_F(DBEditMenuRemovalTest, AFreedMenuIsForgottenByTheMainButtonAndEveryItem) {
    Bind("name");
    Edit->EditButton()->SetVisible(true);
    TEditButtonEh* first = Edit->EditButtons()->Add();
    TEditButtonEh* second = Edit->EditButtons()->Add();
    Pump();
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    Edit->EditButton()->SetDropdownMenu(menu);
    first->SetDropdownMenu(menu);
    second->SetDropdownMenu(menu);
    int clicks = 0;
    second->OnClick = [&](rtl::TObject*, bool&) { ++clicks; };
    menu->Free();
    EXPECT_EQ(Edit->EditButton()->DropdownMenu(), nullptr);
    EXPECT_EQ(first->DropdownMenu(), nullptr);
    EXPECT_EQ(second->DropdownMenu(), nullptr);
    Click(Control(Edit, 2));
    EXPECT_EQ(clicks, 1) << "the button clicks as one without a menu";
}

}  // namespace
