// Copying an edit button: everything a designer sets comes across; anything else is refused.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Buttons.h"
#include "framework/ui/Menus.h"

namespace {

using namespace editors;

TEST(EditButtonAssign, EveryDesignedPropertyComesAcross) {
    rtl::TOwnedPtr<ui::TPopupMenu> menu(rtl::Create<ui::TPopupMenu>(nullptr));
    TEditButtonsEh buttons(nullptr, TVisibleEditButtonEh::StaticClass());
    TEditButtonEh* src = buttons.Add();
    // The menu is freed near the end of the test, and the copy is expected to lose its reference
    // to it then, just as the source would.
    src->SetDropdownMenu(menu.get());
    src->SetHint("Pick");
    src->SetShortCut(ui::scCtrl | 'P');
    src->SetVisible(false);
    ui::TBitmap glyph;
    glyph.SetSize(12, 10);
    src->SetGlyph(&glyph);
    int downs = 0;
    src->OnDown = [&](rtl::TObject*, bool, bool&, bool&) { ++downs; };

    TEditButtonEh* copy = buttons.Add();
    int changes = 0;
    // Only notifications naming the copy count, so a whole-collection report or one about the
    // source does not satisfy the check below.
    buttons.OnChange = [&](rtl::TCollectionItem* Item) {
        if (Item == copy) ++changes;
    };
    copy->Assign(src);
    EXPECT_EQ(copy->DropdownMenu(), menu.get());
    EXPECT_EQ(copy->Hint(), "Pick");
    EXPECT_EQ(copy->ShortCut(), ui::scCtrl | 'P');
    EXPECT_FALSE(copy->Visible());
    EXPECT_EQ(copy->Glyph()->Width(), 12);
    EXPECT_EQ(copy->Glyph()->Height(), 10);
    ASSERT_TRUE(copy->OnDown);
    bool repeat = false, handled = false;
    // The handler is called on the copy but bumps the counter that the source's lambda captured,
    // which shows the handler itself came across.
    copy->OnDown(copy, true, repeat, handled);
    EXPECT_EQ(downs, 1);
    EXPECT_GT(changes, 0) << "the owner hears of the copy";

    menu.reset();
    EXPECT_EQ(copy->DropdownMenu(), nullptr) << "a copied menu is let go when it is freed";
}

TEST(EditButtonAssign, AnotherKindOfSourceIsRefused) {
    TEditButtonsEh buttons(nullptr, TVisibleEditButtonEh::StaticClass());
    TEditButtonEh* b = buttons.Add();
    b->SetHint("kept");
    ui::TBitmap notAButton;
    try {
        // The expected message names the source's class and the button's class; the button is a
        // TVisibleEditButtonEh because the collection makes its items of that class.
        b->Assign(&notAButton);
        ADD_FAILURE() << "taken";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TBitmap to a TVisibleEditButtonEh");
    }
    EXPECT_EQ(b->Hint(), "kept");
}

}  // namespace
