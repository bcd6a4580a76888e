// A drop-down menu owned by another component (a data module) and freed while the editor lives:
// every button forgets it, so a later click or the editor's own end never reaches the freed menu.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"
#include "framework/ui/Menus.h"

using namespace editorstest;
using namespace editors;

namespace {

using DBEditForeignMenuTest = DBEditTest;

TEST_F(DBEditForeignMenuTest, AMenuOfAnotherOwnerFreedIsForgottenBeforeTheNextClick) {
    Bind("name");
    Edit->EditButton()->SetVisible(true);
    TEditButtonEh* item = Edit->EditButtons()->Add();
    Pump();
    rtl::TOwnedPtr<rtl::TComponent> module(rtl::Create<rtl::TComponent>(nullptr));
    auto* menu = rtl::Create<ui::TPopupMenu>(module.get());
    int popups = 0;
    menu->OnPopup = [&](rtl::TObject*) { ++popups; };
    Edit->EditButton()->SetDropdownMenu(menu);
    item->SetDropdownMenu(menu);
    Click(Control(Edit, 1));
    ASSERT_EQ(popups, 1);

    int clicks = 0;
    item->OnClick = [&](rtl::TObject*, bool&) { ++clicks; };
    module.reset();
    EXPECT_EQ(Edit->EditButton()->DropdownMenu(), nullptr);
    EXPECT_EQ(item->DropdownMenu(), nullptr);
    Click(Control(Edit, 0));
    Click(Control(Edit, 1));
    EXPECT_EQ(clicks, 1) << "the button clicks as one without a menu";
}

TEST_F(DBEditForeignMenuTest, AnEditorFreedBeforeTheMenuLeavesTheMenuNothingToTell) {
    rtl::TOwnedPtr<rtl::TComponent> module(rtl::Create<rtl::TComponent>(nullptr));
    auto* menu = rtl::Create<ui::TPopupMenu>(module.get());
    Edit->EditButton()->SetDropdownMenu(menu);
    Edit->EditButtons()->Add()->SetDropdownMenu(menu);
    // A copied button holds the menu on its own.
    Edit->EditButtons()->Add()->Assign(Edit->EditButton());
    Edit->Free();
    Edit = nullptr;
    module.reset();
}

}  // namespace
