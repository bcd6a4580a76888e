// The MRU list box's own scroll bar as the user works it with the mouse.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TMRUListboxEh;

// A lone MRU list box with twenty 16-pixel rows in a window five rows high, so its own scroll bar
// is shown.
class MRUScrollBarInputTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Form->Show();
        List = rtl::Create<TMRUListboxEh>(Form);
        List->SetItemHeight(16);
        // Adding the frame height to 5 * 16 leaves a client area exactly five rows tall.
        List->SetBounds(100, 100, 150, 5 * 16 + List->FrameHeight());
        List->HandleNeeded();
        // SW_SHOWNA shows the window without activating it.
        List->ShowWindow(SW_SHOWNA);
        for (int i = 0; i < 20; ++i) List->Items()->Add("text" + std::to_string(i));
        List->Perform(CM_CHANGED);
        Pump();
    }
    // Converts a point in the bar's client area to the screen and clicks there. The double-click
    // reset makes repeated clicks count as single clicks.
    void ClickBar(int X, int Y) {
        const TPoint p = List->ScrollBar()->ClientToScreen({X, Y});
        ResetDoubleClick();
        MouseInput(WM_LBUTTONDOWN, p);
        MouseInput(WM_LBUTTONUP, p);
        Pump();
    }
    TMRUListboxEh* List = nullptr;
};

TEST_F(MRUScrollBarInputTest, ClicksOnTheBarsArrowsScrollTheList) {
    TScrollBar* bar = List->ScrollBar();
    ASSERT_TRUE(bar->Visible());
    EXPECT_FALSE(bar->Ctl3D()) << "a flat bar inside the drop-down's frame";
    const int w = bar->ClientWidth(), h = bar->ClientHeight();
    // A point 2 pixels above the bar's bottom lands on the down arrow, and one click scrolls by a
    // row.
    ClickBar(w / 2, h - 2);
    EXPECT_EQ(List->TopIndex(), 1);
    EXPECT_EQ(bar->Position(), 1);
    ClickBar(w / 2, h - 2);
    // Two clicks down and one up leave a net scroll of one row, shown by both TopIndex and the
    // bar's Position.
    ClickBar(w / 2, 2);
    EXPECT_EQ(List->TopIndex(), 1);
    EXPECT_EQ(bar->Position(), 1);
}

}  // namespace
