// The grid's window as its style makes it: the border follows the three-dimensional look of the
// form, and a new border or set of bars takes a new window.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

TEST_F(GridTest, TheBorderFollowsTheFormsThreeDimensionalLook) {
    Grid->SetBorderStyle(ui::TBorderStyle::bsSingle);
    Place(320, 120);
    ASSERT_TRUE(Grid->WindowExStyle() & ui::WS_EX_CLIENTEDGE);
    const int sunken = Grid->ClientWidth();
    Form->SetCtl3D(false);
    Pump();
    EXPECT_FALSE(Grid->WindowExStyle() & ui::WS_EX_CLIENTEDGE);
    EXPECT_TRUE(Grid->WindowStyle() & ui::WS_BORDER) << "a plain line instead";
    EXPECT_GT(Grid->ClientWidth(), sunken);
    // Set on the grid itself, through the framework's control.
    static_cast<ui::TWinControl*>(Grid)->SetCtl3D(true);
    Pump();
    EXPECT_TRUE(Grid->WindowExStyle() & ui::WS_EX_CLIENTEDGE);
    EXPECT_EQ(Grid->ClientWidth(), sunken);
    EXPECT_TRUE(Grid->Focused()) << "the new window keeps the focus";
}

TEST_F(GridTest, ANewBorderOrNewBarsTakeANewWindow) {
    Grid->SetScrollBars(ui::TScrollStyle::ssVertical);
    Grid->SetRowCount(100);
    Place(340, 200);
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    Grid->SetScrollBars(ui::TScrollStyle::ssNone);
    Pump();
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_EQ(Grid->ClientWidth(), 340);
    Grid->SetScrollBars(ui::TScrollStyle::ssBoth);
    Pump();
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    Grid->SetBorderStyle(ui::TBorderStyle::bsSingle);
    Pump();
    EXPECT_TRUE(Grid->WindowExStyle() & ui::WS_EX_CLIENTEDGE);
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
}

}  // namespace
