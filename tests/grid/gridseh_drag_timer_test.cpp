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

// On a second monitor the room beyond the grid is measured to the desktop's edges, so a column
// held far past either end still scrolls every 62 ms.
TEST_F(GridDragTimer, OnASecondMonitorFarBeyondEitherEndScrollsEverySixtyTwoMilliseconds) {
    const ui::TMonitor primary{ui::Rect(0, 0, 1280, 1024), ui::Rect(0, 0, 1280, 984), true};
    struct TCase {
        const char* Where;
        ui::TRect Second;
        int FormLeft;
        bool Right;
    };
    for (const TCase& c : {TCase{"right", ui::Rect(1280, 0, 2304, 1024), 1500, true},
                           TCase{"left", ui::Rect(-1024, 0, 0, 1024), -800, false}}) {
        SCOPED_TRACE(c.Where);
        ui::Screen()->SetMonitors({primary, ui::TMonitor{c.Second, c.Second, false}});
        Form->SetBounds(c.FormLeft, 100, 700, 500);
        Pump();
        Grid->SetLeftCol(c.Right ? 1 : 10);
        const TGridLayoutEh L = Grid->ComputeLayout();
        const int edge = c.Right ? L.Horz.ScrollLimit : L.Horz.FixedEnd;
        const int beyond = c.Right ? edge + 200 : edge - 200;
        ASSERT_TRUE(ui::PtInRect(ui::Screen()->DesktopRect(), Grid->ClientToScreen(TPoint{beyond, 5})));
        Mouse(ui::WM_LBUTTONDOWN, Inside(c.Right ? 1 : 11, 0).X, 5);
        ASSERT_EQ(Grid->GridState(), gsColMoving);
        Mouse(ui::WM_MOUSEMOVE, beyond, 5);
        Tick(60);  // the target reaches the edge first
        for (int i = 0; i < 3; ++i) {
            const int before = Grid->LeftCol();
            EXPECT_FALSE(Tick(61));
            EXPECT_TRUE(Tick(1));
            EXPECT_EQ(Grid->LeftCol(), before + (c.Right ? 1 : -1));
        }
        Mouse(ui::WM_LBUTTONUP, beyond, 5);
        ASSERT_EQ(Grid->GridState(), gsNormal);
    }
}

}  // namespace
