// How an open drop-down looks (the focused look of a list the editor steers, the raised frames)
// and which clicks on the calendar close it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "framework/rtl/DateUtils.h"
#include "tests/editors/drop_host_fixture.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TPopupListboxEh;
using editors::TPopupMonthCalendarEh;

using editorstest::TDropHostControl;

class DropDownLookTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Host = rtl::Create<TDropHostControl>(Form);
        Host->SetParent(Form);
        Form->Show();
        Host->SetFocus();
    }
    // Open places the drop-down below the host and shows it without taking the focus from the
    // host.
    void Open(TWinControl* Drop) {
        const TPoint p = editors::PlaceDropDownUnderControl(Host, Drop, editors::daLeft);
        Drop->SetBounds(p.X, p.Y, Drop->Width(), Drop->Height());
        Drop->Show();
        Drop->ShowWindow(SW_SHOWNA);
    }
    // Resetting the double-click state keeps clicks from consecutive cases from merging into a
    // double click.
    void Click(TPoint ScreenPos) {
        ResetDoubleClick();
        MouseInput(WM_LBUTTONDOWN, ScreenPos);
        MouseInput(WM_LBUTTONUP, ScreenPos);
        Pump();
    }
    TPopupListboxEh* MakeList() {
        auto* list = rtl::Create<TPopupListboxEh>(Host);
        list->SetItemHeight(16);
        for (int i = 0; i < 5; ++i) list->Items()->Add("item" + std::to_string(i));
        list->SetBounds(0, 0, 120, 5 * 16 + list->FrameHeight());
        return list;
    }
    // FocusFrames clears the recording, repaints, and collects the rectangle of each focus frame
    // drawn.
    static std::vector<TRect> FocusFrames(TWinControl* W) {
        auto* surface = dynamic_cast<TRecordingSurface*>(W->Surface());
        EXPECT_NE(surface, nullptr);
        if (!surface) return {};
        surface->Clear();
        W->Repaint();
        std::vector<TRect> out;
        for (const TDrawRecord& r : surface->Records())
            if (r.Op == TDrawOp::FocusRect) out.push_back(r.Rect);
        return out;
    }
    // HasFill does not repaint; it looks through what was last recorded, compared against the RGB
    // value that C resolves to through ColorToRGB.
    static bool HasFill(TWinControl* W, TRect R, TColor C) {
        auto* surface = dynamic_cast<TRecordingSurface*>(W->Surface());
        if (!surface) return false;
        for (const TDrawRecord& r : surface->Records())
            if (r.Op == TDrawOp::FillRect && r.Rect == R && r.Color == TColor(ColorToRGB(C))) return true;
        return false;
    }
    TDropHostControl* Host = nullptr;
};

TEST_F(DropDownLookTest, TheListFramesItsSelectedRowAsAFocusedListWhileTheEditorKeepsTheFocus) {
    TPopupListboxEh* list = MakeList();
    list->SetItemIndex(2);
    Open(list);
    ASSERT_TRUE(Host->Focused());
    const TPoint org = list->ClientRectInWindow().TopLeft();
    // Row 2 spans 32..48 (two and three rows of 16) below the origin of the client area, in window
    // coordinates.
    const TRect row2 = Rect(org.X, org.Y + 32, org.X + list->ClientWidth(), org.Y + 48);
    EXPECT_EQ(FocusFrames(list), std::vector<TRect>{row2});

    // A window made again (a new 3-D setting) keeps the look.
    list->Hide();
    // Changing the 3-D setting and calling HandleNeeded makes the window again, and the frame must
    // survive that.
    list->SetCtl3D(false);
    list->HandleNeeded();
    Open(list);
    const TPoint org2 = list->ClientRectInWindow().TopLeft();
    EXPECT_EQ(FocusFrames(list),
              std::vector<TRect>{Rect(org2.X, org2.Y + 32, org2.X + list->ClientWidth(), org2.Y + 48)});
    EXPECT_TRUE(Host->Focused());
}

TEST_F(DropDownLookTest, TheListAndTheCalendarHaveARaisedTwoPixelFrame) {
    TPopupListboxEh* list = MakeList();
    auto* cal = rtl::Create<TPopupMonthCalendarEh>(Host);
    for (TWinControl* w : std::vector<TWinControl*>{list, cal}) {
        SCOPED_TRACE(w->ClassName());
        Open(w);
        auto* surface = dynamic_cast<TRecordingSurface*>(w->Surface());
        ASSERT_NE(surface, nullptr);
        surface->Clear();
        // The recording is cleared before this call, so only the non-client frame is checked.
        w->Perform(WM_NCPAINT, 1, 0);
        const int W = w->Width(), H = w->Height();
        // The raised outer edge, and one pixel inside it the raised inner edge.
        EXPECT_TRUE(HasFill(w, Rect(0, 0, W, 1), cl3DLight));
        EXPECT_TRUE(HasFill(w, Rect(0, H - 1, W, H), cl3DDkShadow));
        EXPECT_TRUE(HasFill(w, Rect(1, 1, W - 1, 2), clBtnHighlight));
        EXPECT_TRUE(HasFill(w, Rect(1, H - 2, W - 1, H - 1), clBtnShadow));
        w->Hide();

        // Without 3-D: a one-pixel border of the window and no raised frame.
        w->SetCtl3D(false);
        w->HandleNeeded();
        // Without 3-D, the frame is the one-pixel window border on each side, and the widths
        // differ by 2.
        EXPECT_NE(w->WindowStyle() & WS_BORDER, 0u);
        EXPECT_EQ(w->Width() - w->ClientWidth(), 2);
        Open(w);
        surface = dynamic_cast<TRecordingSurface*>(w->Surface());
        ASSERT_NE(surface, nullptr);
        surface->Clear();
        w->Perform(WM_NCPAINT, 1, 0);
        // The raised inner edge is no longer drawn.
        EXPECT_FALSE(HasFill(w, Rect(1, 1, w->Width() - 1, 2), clBtnHighlight));
        w->Hide();
    }
}

TEST_F(DropDownLookTest, TheCalendarAcceptsClicksOnDaysTheMonthNameAndItsBackgroundOnly) {
    auto* cal = rtl::Create<TPopupMonthCalendarEh>(Host);
    // Host hides the calendar when it is told the drop-down closed, just as an editor does.
    Host->DropDown = cal;
    const struct {
        const char* Name;
        UINT Hit;
        bool Closes;
    } cases[] = {{"month name in the title", MCHT_TITLEMONTH, true},
                 {"year in the title", MCHT_TITLEYEAR, false},
                 {"title background", MCHT_TITLEBK, false},
                 {"calendar background", MCHT_CALENDARBK, true},
                 {"grey day of the next month", MCHT_CALENDARDATENEXT, true},
                 {"grey day of the previous month", MCHT_CALENDARDATEPREV, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The date is set again for every case, so that a click from the previous case cannot
        // leave a different month laid out.
        cal->SetDate(rtl::EncodeDate(2026, 3, 11));
        TPoint at{-1, -1};
        // The client area is scanned row by row for the first point that tests as this case's
        // area; the outer loop stops once one is found.
        for (int y = 0; y < cal->ClientHeight() && at.X < 0; ++y)
            for (int x = 0; x < cal->ClientWidth(); ++x)
                if (cal->HitTest({x, y}) == c.Hit) {
                    at = {x, y};
                    break;
                }
        ASSERT_GE(at.X, 0);
        rtl::TDateTime day = 0;
        // The date under the point is read before the click, so the test can compare the date the
        // click sets.
        cal->HitTest(at, &day);
        Host->Closes.clear();
        Open(cal);
        Click(At(cal, at.X, at.Y));
        // A closing click calls CloseUp(true) exactly once; any other click does not call it.
        EXPECT_EQ(Host->Closes, c.Closes ? std::vector<bool>{true} : std::vector<bool>{});
        // A grey day is taken as the date, its month shown.
        if (c.Hit & MCHT_CALENDAR && (c.Hit & 0xFFFF) == 1) {
            EXPECT_EQ(cal->Date(), day);
        }
        // The calendar is hidden for the next case whether or not the click closed it.
        cal->Hide();
    }
}

}  // namespace
