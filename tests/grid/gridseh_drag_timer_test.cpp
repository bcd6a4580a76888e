// How fast a column drag scrolls: one column per 360 ms inside the area, and faster the farther
// the mouse is held left of the scrolled columns.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

class GridDragTimer : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Grid->SetColCount(20);
        Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopColMoving});
        Place(320, 120);
    }
    // Advances the clock and answers whether the first shown column changed on the way.
    bool Tick(int Ms) {
        const int before = Grid->LeftCol();
        Clock.Advance(Ms);
        Pump();
        return Grid->LeftCol() != before;
    }
};

TEST_F(GridDragTimer, InsideTheAreaPastTheLastWholeColumnOneColumnEvery360Ms) {
    const TGridLayoutEh L = Grid->ComputeLayout();
    ASSERT_EQ(L.Horz.LastWholeEnd, 260);
    ASSERT_EQ(L.Horz.ScrollLimit, 320);
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, 290, 30);  // the target goes to the last whole column
    EXPECT_TRUE(Tick(60));
    EXPECT_EQ(Grid->LeftCol(), 2);
    for (int left = 3; left <= 5; ++left) {
        EXPECT_FALSE(Tick(359));
        EXPECT_TRUE(Tick(1));
        EXPECT_EQ(Grid->LeftCol(), left);
    }
    Mouse(ui::WM_LBUTTONUP, 290, 30);
    EXPECT_EQ(Grid->GridState(), gsNormal);
}

TEST_F(GridDragTimer, OnTheScrollLimitItselfEveryTickScrolls) {
    Mouse(ui::WM_LBUTTONDOWN, Inside(1, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, 320, 5);
    EXPECT_FALSE(Tick(60)) << "the target goes to the last whole column first";
    for (int left = 2; left <= 5; ++left) {
        EXPECT_TRUE(Tick(60));
        EXPECT_EQ(Grid->LeftCol(), left);
    }
    Mouse(ui::WM_LBUTTONUP, 320, 5);
}

TEST_F(GridDragTimer, LeftOfTheScrolledColumnsTheIntervalShrinksWithTheDistance) {
    Grid->SetLeftCol(10);
    Mouse(ui::WM_LBUTTONDOWN, Inside(11, 0).X, 5);
    ASSERT_EQ(Grid->GridState(), gsColMoving);
    Mouse(ui::WM_MOUSEMOVE, 30, 5);
    EXPECT_TRUE(Tick(60));
    EXPECT_EQ(Grid->LeftCol(), 9);
    const int fixedEnd = Grid->ClientToScreen(TPoint{65, 0}).X;
    const int room = std::min(fixedEnd, 200);
    const int distance = std::min(fixedEnd - Grid->ClientToScreen(TPoint{30, 0}).X, room);
    ASSERT_EQ(distance, 35);
    const int interval = static_cast<int>(std::lround(double(room) / (distance - 10) * 1.5)) + 60;
    for (int left = 8; left >= 6; --left) {
        EXPECT_FALSE(Tick(interval - 1));
        EXPECT_TRUE(Tick(1));
        EXPECT_EQ(Grid->LeftCol(), left);
    }
    Mouse(ui::WM_LBUTTONUP, 30, 5);
}

}  // namespace
