// A drop-down list keeps its shape against whatever else moves its parts: the grip stays in its
// corner, the MRU list's own scroll bar beside it.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TMRUListboxEh;
using editors::TPopupListboxEh;

class DropDownShapeTest : public uitest::UiTest {
protected:
    // Each list is a direct child of the form, five rows tall; its window is created and shown
    // without activation, and messages are pumped so that its parts are laid out before the test
    // measures them.
    template <class T>
    T* MakeList(int N) {
        auto* list = rtl::Create<T>(Form);
        list->SetItemHeight(16);
        for (int i = 0; i < N; ++i) list->Items()->Add("item" + std::to_string(i));
        list->SetBounds(100, 100, 120, 5 * 16 + list->FrameHeight());
        Form->Show();
        list->SetParent(Form);
        list->HandleNeeded();
        list->Show();
        list->ShowWindow(SW_SHOWNA);
        Pump();
        return list;
    }
};

TEST_F(DropDownShapeTest, AGripMovedByAnyoneElseGoesBackToItsCorner) {
    TPopupListboxEh* list = MakeList<TPopupListboxEh>(10);
    auto* grip = list->SizeGrip();
    const TPoint corner{grip->Left(), grip->Top()};
    // The grip sits in the bottom-right corner of the client area: client size minus grip size.
    ASSERT_EQ(corner.X, list->ClientWidth() - grip->Width());
    ASSERT_EQ(corner.Y, list->ClientHeight() - grip->Height());
    // Moving the grip from outside the list is undone at once, with no pump needed.
    grip->SetBounds(3, 3, grip->Width(), grip->Height());
    EXPECT_EQ(grip->Left(), corner.X);
    EXPECT_EQ(grip->Top(), corner.Y);
}

TEST_F(DropDownShapeTest, TheMRUScrollBarMovedByAnyoneElseGoesBackBesideTheGrip) {
    // Twenty items in a five-row list make the MRU list's own scroll bar visible.
    TMRUListboxEh* list = MakeList<TMRUListboxEh>(20);
    ui::TScrollBar* sb = list->ScrollBar();
    ASSERT_TRUE(sb->Visible());
    const TRect placed = sb->BoundsRect();
    EXPECT_EQ(placed.Right, list->ClientWidth());
    // The scroll bar ends at the right edge of the client area, just above the grip.
    EXPECT_EQ(placed.Bottom, list->ClientHeight() - list->SizeGrip()->Height());
    // Both the position and the height are changed, and the exact rectangle is restored.
    sb->SetBounds(0, 0, sb->Width(), 30);
    EXPECT_EQ(sb->BoundsRect(), placed);
}

}  // namespace
