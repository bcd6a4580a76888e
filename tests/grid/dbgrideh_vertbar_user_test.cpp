// The grid's vertical bar and the wheel as the user meets them: arrows clicked on the bar, a bar
// always shown with nothing to scroll, the wheel stepping through the records.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class VertBarUserTest : public DBGridUserTest {
protected:
    int Id() { return F("id")->AsInteger(); }
    // The bar's down arrow: right of the client area, at its bottom.
    TPoint DownArrow() {
        return {Grid->ClientWidth() + ui::GetSystemMetrics(ui::SM_CXVSCROLL) / 2, Grid->ClientHeight() - 3};
    }
    TPoint UpArrow() { return {Grid->ClientWidth() + ui::GetSystemMetrics(ui::SM_CXVSCROLL) / 2, 3}; }
    void Wheel(int Delta) {
        const TPoint p = InCell(1, 0);
        ui::MouseWheelInput(Delta, At(Grid, p.X, p.Y));
        Pump();
    }
    // Shrinks the grid until it shows Rows data rows.
    void ShowRows(int Rows) {
        for (int h = Grid->Height(); Grid->VisibleDataRowCount() > Rows && h > 20; --h) {
            Grid->SetHeight(h);
            Pump();
        }
        ASSERT_EQ(Grid->VisibleDataRowCount(), Rows);
    }
};

TEST_F(VertBarUserTest, ABarAlwaysShownWithNothingToScrollIsDisabledUntilThereIsSomething) {
    ShowFocused({u"id", u"name"});
    ASSERT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT)) << "every record in view";
    Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
    Pump();
    ASSERT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_EQ(Grid->ScrollBarArrowsDisabled(ui::SB_VERT), ui::ESB_DISABLE_BOTH);
    Click(DownArrow());
    EXPECT_EQ(Id(), 10) << "a disabled arrow moves nothing";

    // Once the records no longer fit, the arrows answer again.
    ShowRows(2);
    EXPECT_EQ(Grid->ScrollBarArrowsDisabled(ui::SB_VERT), ui::ESB_ENABLE_BOTH);
    Click(DownArrow());
    EXPECT_EQ(Id(), 30) << "to the record below the last shown";

    // Back to showing it when needed, with everything in view: hidden, and enabled for next time.
    Grid->SetHeight(150);
    Pump();
    Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
    Pump();
    ASSERT_EQ(Grid->ScrollBarArrowsDisabled(ui::SB_VERT), ui::ESB_DISABLE_BOTH);
    Grid->VertScrollBar()->SetVisibleMode(sbAutoShowEh);
    Pump();
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_EQ(Grid->ScrollBarArrowsDisabled(ui::SB_VERT), ui::ESB_ENABLE_BOTH);
}

TEST_F(VertBarUserTest, ArrowsReachTheRecordsJustOutsideTheWindowAndTheWheelStepsOne) {
    ShowFocused({u"id", u"name"});
    ShowRows(2);
    Click(UpArrow());
    EXPECT_EQ(Id(), 10) << "nothing above the first record";
    Click(DownArrow());
    EXPECT_EQ(Id(), 30);
    Click(UpArrow());
    EXPECT_EQ(Id(), 10) << "to the record above the first shown";
    Wheel(-ui::WHEEL_DELTA);
    EXPECT_EQ(Id(), 20);
    Wheel(-ui::WHEEL_DELTA);
    EXPECT_EQ(Id(), 30);
    Wheel(-ui::WHEEL_DELTA);
    EXPECT_EQ(Id(), 30) << "nothing moves past the last record";
    Wheel(ui::WHEEL_DELTA);
    EXPECT_EQ(Id(), 20);
}

// Dragging the thumb to the bottom: with tracking the record follows the thumb and the release
// moves nothing more; without it the record waits for the release.
TEST_F(VertBarUserTest, TheRecordFollowsTheThumbOnlyWithTracking) {
    ShowFocused({u"id", u"name"});
    ShowRows(2);
    const int x = Grid->ClientWidth() + ui::GetSystemMetrics(ui::SM_CXVSCROLL) / 2;
    const TPoint onThumb{x, ui::GetSystemMetrics(ui::SM_CXVSCROLL) + 2}, below{x, Grid->ClientHeight() + 60};
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracking" : "not tracking");
        People.DS->First();
        Pump();
        Grid->VertScrollBar()->SetTracking(tracking);
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, onThumb);
        Mouse(ui::WM_MOUSEMOVE, below);
        EXPECT_EQ(Id(), tracking ? 30 : 10);
        Mouse(ui::WM_LBUTTONUP, below);
        EXPECT_EQ(Id(), 30);
    }
}

// The scroll message has room for 16 bits of the thumb's position; record numbers of a large
// table pass that. Dragged to the bottom, the thumb reaches the last record, on the window's own
// bar and on a bar of the form, with tracking and without.
TEST_F(VertBarUserTest, TheThumbReachesRecordNumbersBeyondSixteenBits) {
    People.DS->DisableControls();
    AddPeople(40000);
    People.DS->EnableControls();
    ShowFocused({u"id", u"name"});
    const int last = People.DS->RecordCount();
    ASSERT_GT(last, 32767);
    const int arrow = ui::GetSystemMetrics(ui::SM_CXVSCROLL);
    for (bool external : {false, true}) {
        ui::TControl* on = Grid;
        int x = Grid->ClientWidth() + arrow / 2;
        if (external) {
            on = AttachVertBar();
            x = on->Width() / 2;
        }
        for (bool tracking : {true, false}) {
            SCOPED_TRACE(std::string(external ? "the form's bar" : "the grid's bar") +
                         (tracking ? ", tracking" : ", not tracking"));
            People.DS->First();
            Pump();
            Grid->VertScrollBar()->SetTracking(tracking);
            ui::ResetDoubleClick();
            ui::MouseInput(ui::WM_LBUTTONDOWN, At(on, x, arrow + 2));
            Pump();
            ui::MouseInput(ui::WM_MOUSEMOVE, At(on, x, on->Height() + 100));
            Pump();
            if (tracking) {
                EXPECT_EQ(People.DS->RecNo(), last) << "the record follows the thumb";
            }
            ui::MouseInput(ui::WM_LBUTTONUP, At(on, x, on->Height() + 100));
            Pump();
            EXPECT_EQ(People.DS->RecNo(), last);
        }
    }
}

}  // namespace
}  // namespace gridtest
