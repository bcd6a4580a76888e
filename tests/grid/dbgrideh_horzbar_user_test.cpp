// The grid's horizontal bar as the user drags its thumb.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Adds nothing to its base, whose helpers send the mouse input used below.
class HorzBarUserTest : public DBGridUserTest {};

TEST_F(HorzBarUserTest, WithTrackingTheColumnsFollowTheThumbWhileItIsDragged) {
    ShowFocused({u"id", u"name", u"born", u"cid", u"flag", u"city"});
    // Six columns of 90 pixels are wider than the grid, so the horizontal bar shows, as the next
    // line asserts.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(90);
    Pump();
    ASSERT_TRUE(Grid->ScrollBarVisible(ui::SB_HORZ));
    Grid->HorzScrollBar()->SetTracking(true);
    const int firstLeft = Grid->LeftCol();
    // Half the bar's height below the client area is the bar's middle; the point just past the
    // left arrow's width is where the thumb sits while the first column is leftmost.
    const int y = Grid->ClientHeight() + ui::GetSystemMetrics(ui::SM_CYHSCROLL) / 2;
    const TPoint onThumb{ui::GetSystemMetrics(ui::SM_CXHSCROLL) + 2, y}, beyond{Grid->ClientWidth() + 60, y};
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, onThumb);
    // Dragging far past the right edge pulls the thumb to its end, and tracking moves the columns
    // before the button is released.
    Mouse(ui::WM_MOUSEMOVE, beyond);
    const int tracked = Grid->LeftCol();
    EXPECT_GT(tracked, firstLeft) << "the columns follow before the release";
    Mouse(ui::WM_LBUTTONUP, beyond);
    EXPECT_EQ(Grid->LeftCol(), tracked);
}

}  // namespace
}  // namespace gridtest
