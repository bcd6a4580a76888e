// A drag held beyond the data area scrolls the grid on the driven clock: a cell block grows by
// records below the rows and by columns beside them, a column selection takes the columns that
// scroll into view, and the scrolling ends when the mouse comes back or the drag is cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "framework/rtl/Timers.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class DragAutoScrollTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        AddPeople(30);
        ShowFocused({u"id", u"name", u"born", u"cid", u"flag"});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        for (int i = 0; i < 5; ++i) Col(i)->SetWidth(90);
        Pump();
    }
};

TEST_F(DragAutoScrollTest, ACellBlockDraggedBelowTheRowsGrowsByRecordsUntilTheMouseComesBack) {
    Press(InCell(1, 0));
    ASSERT_EQ(Grid->MouseState(), msRectSelectingEh);
    const TRect area = Grid->DataAreaRect();
    // 12 pixels below: two records a tick, every 20 ms.
    const TPoint below{InCell(2, 0).X, area.Bottom + 11};
    Mouse(ui::WM_MOUSEMOVE, below);
    const int first = People.DS->RecNo();
    EXPECT_EQ(Grid->AutoScrollInterval(), 20);
    Wait(20);
    EXPECT_EQ(People.DS->RecNo(), first + 2);
    EXPECT_EQ(People.DS->CompareBookmarks(Grid->Selection()->Rect()->GetBottomRow(), People.DS->Bookmark()), 0)
        << "the block reaches the current record";
    EXPECT_EQ(Grid->Selection()->Rect()->RightCol(), Grid->CurrentDataCol());
    // Back inside, the scrolling stops: time passing moves nothing.
    Mouse(ui::WM_MOUSEMOVE, InCell(2, 1));
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
    const int reached = People.DS->RecNo();
    Wait(500);
    EXPECT_EQ(People.DS->RecNo(), reached);
    Mouse(ui::WM_LBUTTONUP, InCell(2, 1));
}

// Records dragged from the indicator to below the rows: a record a tick for every six pixels
// beyond the last row, eight at most, and the farther the mouse the shorter the pause between
// ticks.
TEST_F(DragAutoScrollTest, ARecordDragBelowTheRowsSelectsFasterTheFartherTheMouseIs) {
    struct Case {
        int Beyond;
        int PerTick;
        int Interval;
    };
    const Case cases[] = {{5, 0, 125}, {6, 1, 110}, {60, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Beyond);
        Grid->ClearGridSelection();
        People.DS->First();
        Pump();
        const TPoint indicator = InCell(0, 0);
        Press(indicator);
        ASSERT_EQ(Grid->MouseState(), msRecordSelectingEh);
        ASSERT_EQ(Grid->SelectedRecords()->Count(), 1);
        // The move itself runs a tick; the timer then runs the next.
        Mouse(ui::WM_MOUSEMOVE, TPoint{InCell(1, 0).X, Grid->DataAreaRect().Bottom - 1 + c.Beyond});
        EXPECT_EQ(Grid->AutoScrollInterval(), c.Interval);
        EXPECT_EQ(Grid->SelectedRecords()->Count(), 1 + c.PerTick);
        Wait(std::max<int>(c.Interval, rtl::TTimerService::MinimumInterval));
        EXPECT_EQ(Grid->SelectedRecords()->Count(), 1 + 2 * c.PerTick);
        EXPECT_EQ(People.DS->RecNo(), 1 + 2 * c.PerTick);
        Mouse(ui::WM_LBUTTONUP, indicator);
        EXPECT_FALSE(Grid->AutoScrollTimerOn());
    }
}

TEST_F(DragAutoScrollTest, ADataDragLeftOfTheAreaScrollsAndStepsTheCurrentColumnToTheFirst) {
    Grid->SetLeftCol(Grid->DataToGridCol(2));
    Pump();
    ASSERT_EQ(Grid->LeftCol(), Grid->DataToGridCol(2));
    Press(InCell(Grid->DataToGridCol(2), 0));
    ASSERT_EQ(Grid->Col(), Grid->DataToGridCol(2));
    const TRect area = Grid->DataAreaRect();
    const TPoint left{area.Left - 1, InCell(Grid->LeftCol(), 0).Y};
    Mouse(ui::WM_MOUSEMOVE, left);
    EXPECT_EQ(Grid->LeftCol(), Grid->DataToGridCol(1));
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(1));
    EXPECT_EQ(Grid->AutoScrollInterval(), 185);
    Wait(185);
    EXPECT_EQ(Grid->LeftCol(), Grid->DataToGridCol(0));
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(0));
    // At the first column nothing further scrolls; the block runs from the first column.
    Wait(185);
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(0));
    EXPECT_EQ(Grid->Selection()->Rect()->LeftCol(), 0);
    EXPECT_EQ(Grid->Selection()->Rect()->RightCol(), 2);
    Mouse(ui::WM_LBUTTONUP, left);
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
}

// With no column left to scroll back to, the block reaches the first column with the first tick,
// while the current column still steps there one column a tick.
TEST_F(DragAutoScrollTest, ACellBlockDraggedLeftOfUnscrolledColumnsReachesTheFirstColumnAtOnce) {
    ASSERT_EQ(Grid->LeftCol(), Grid->FixedCols());
    Press(InCell(Grid->DataToGridCol(2), 0));
    ASSERT_EQ(Grid->MouseState(), msRectSelectingEh);
    const TPoint left{Grid->DataAreaRect().Left - 1, InCell(Grid->DataToGridCol(2), 0).Y};
    Mouse(ui::WM_MOUSEMOVE, left);
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(1));
    EXPECT_EQ(Grid->Selection()->Rect()->LeftCol(), 0);
    EXPECT_EQ(Grid->Selection()->Rect()->RightCol(), 2);
    Wait(185);
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(0));
    EXPECT_EQ(Grid->Selection()->Rect()->LeftCol(), 0);
    EXPECT_EQ(Grid->Selection()->Rect()->RightCol(), 2);
    Mouse(ui::WM_LBUTTONUP, left);
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
}

TEST_F(DragAutoScrollTest, AColumnSelectionRightOfTheAreaTakesEachColumnScrolledIntoView) {
    const TRect title = Grid->SingleCellRect(1, 0);
    const TPoint band{(title.Left + title.Right) / 2, title.Bottom - 2};
    Mouse(ui::WM_MOUSEMOVE, band);
    Press(band);
    ASSERT_EQ(Grid->MouseState(), msColSelectingEh);
    EXPECT_EQ(Grid->AutoScrollInterval(), 60);
    const TRect area = Grid->DataAreaRect();
    const int left = Grid->LeftCol();
    // Five pixels beyond the right edge: a column every 150 ms.
    Mouse(ui::WM_MOUSEMOVE, TPoint{area.Right + 4, band.Y});
    EXPECT_EQ(Grid->LeftCol(), left + 1);
    EXPECT_EQ(Grid->AutoScrollInterval(), 150);
    TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
    const int taken = cols->Count();
    EXPECT_GE(taken, 2);
    Wait(150);
    EXPECT_EQ(Grid->LeftCol(), left + 2);
    EXPECT_EQ(cols->Count(), taken + 1) << "the column that came into view";
    Mouse(ui::WM_LBUTTONUP, TPoint{area.Right + 4, band.Y});
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
}

TEST_F(DragAutoScrollTest, CancellingTheModeEndsTheDragAndItsTimer) {
    const std::function<void()> cancels[] = {
        [&] { Grid->Perform(ui::WM_CANCELMODE, 0, 0); },
        [&] { Grid->Perform(ui::CM_CANCELMODE, 0, 0); },
    };
    for (const auto& cancel : cancels) {
        People.DS->First();
        Pump();
        Press(InCell(1, 0));
        Mouse(ui::WM_MOUSEMOVE, TPoint{InCell(1, 0).X, Grid->DataAreaRect().Bottom + 20});
        ASSERT_TRUE(Grid->AutoScrollTimerOn());
        cancel();
        EXPECT_EQ(Grid->MouseState(), msNoneEh);
        EXPECT_FALSE(Grid->AutoScrollTimerOn());
        const int reached = People.DS->RecNo();
        Wait(500);
        EXPECT_EQ(People.DS->RecNo(), reached);
        Mouse(ui::WM_LBUTTONUP, InCell(1, 0));
    }
}

}  // namespace
}  // namespace gridtest
