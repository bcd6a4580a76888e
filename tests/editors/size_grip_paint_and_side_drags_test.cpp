// The size grip of a list drop-down: the ridges it paints from its corner, and drags from the
// two corners that keep one edge and move the other (top-right, bottom-left).
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "tests/editors/drop_host_fixture.h"
#include "tests/editors/raster_fixture.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TPopupListboxEh;
using editors::TSizeGripEh;

// Each test gets a list of 50 items with 16-pixel rows, sized to show five rows and set as the
// drop-down of a host control, on a single 1280x1024 monitor. Resizes counts the grip's
// OnParentResized calls.
class SizeGripSides : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        // The work area stops at 984, above the monitor's 1024; the bottom-left drag is clamped
        // against 984.
        Screen()->SetMonitors({TMonitor{Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 984), true}});
        Host = rtl::Create<editorstest::TDropHostControl>(Form);
        Host->SetParent(Form);
        List = rtl::Create<TPopupListboxEh>(Host);
        List->SetItemHeight(16);
        for (int i = 0; i < 50; ++i) List->Items()->Add("item" + std::to_string(i));
        // The height is five 16-pixel rows plus the list's frame, so the list starts out showing
        // five rows.
        List->SetBounds(0, 0, 150, 5 * 16 + List->FrameHeight());
        Host->DropDown = List;
        List->HandleNeeded();
        List->SizeGrip()->OnParentResized = [this](rtl::TObject*) { ++Resizes; };
    }
    // Two WM_DROPDOWNPLACED messages, first the vertical placement and then the horizontal one,
    // choose the grip's corner. The table in the paint test records which corner each pair gives:
    // (3,1) gives 2, (2,0) gives 0, (2,1) gives 1 and (3,0) gives 3.
    void Place(WPARAM Vertical, WPARAM Horizontal) {
        List->Perform(WM_DROPDOWNPLACED, Vertical, 0);
        List->Perform(WM_DROPDOWNPLACED, Horizontal, 0);
    }
    // Presses inside the grip, moves by (DX, DY) and releases, as a user drags it.
    void Drag(int DX, int DY) {
        TSizeGripEh* g = List->SizeGrip();
        // Corners are numbered 0 top-left, 1 top-right, 2 bottom-right and 3 bottom-left, so
        // corners 1 and 2 are on the right and corners 2 and 3 are on the bottom.
        const bool right = g->Corner() == 1 || g->Corner() == 2, bottom = g->Corner() >= 2;
        // The press lands inside the 17-pixel grip on its corner's side: at 12 on a right or
        // bottom side, at 3 on a left or top side.
        const TPoint from = At(g, right ? 12 : 3, bottom ? 12 : 3);
        // A test can drag twice; this keeps the second press from counting as a double click.
        ResetDoubleClick();
        MouseInput(WM_LBUTTONDOWN, from);
        // Pumping after each input lets the grip handle that input before the next one arrives.
        Pump();
        MouseInput(WM_MOUSEMOVE, {from.X + DX, from.Y + DY});
        Pump();
        MouseInput(WM_LBUTTONUP, {from.X + DX, from.Y + DY});
        Pump();
    }
    editorstest::TDropHostControl* Host = nullptr;
    TPopupListboxEh* List = nullptr;
    int Resizes = 0;
};

TEST_F(SizeGripSides, TheRidgesStartOnePixelFromTheCornerAsLightTwoShadowsAndFace) {
    TSizeGripEh* grip = List->SizeGrip();
    const int w = grip->Width(), h = grip->Height();
    // The later tests' grip offsets rely on this width of 17.
    ASSERT_EQ(w, 17);
    // Along the edge through the corner, the pixel at distance c from the corner lies on ridge c.
    const TColor ridge[4] = {clBtnFace, clBtnHighlight, clBtnShadow, clBtnShadow};
    struct {
        WPARAM Vertical, Horizontal;
        int Corner;
    } corners[] = {{3, 1, 2}, {2, 0, 0}, {2, 1, 1}, {3, 0, 3}};
    for (const auto& k : corners) {
        Place(k.Vertical, k.Horizontal);
        ASSERT_EQ(grip->Corner(), k.Corner);
        SCOPED_TRACE(k.Corner);
        // The raster is filled with fuchsia, which is none of the ridge colours, so a pixel the
        // grip fails to paint fails the check.
        editorstest::TRaster r(w, h, clFuchsia);
        grip->PaintTo(r.DC(), 0, 0);
        const bool right = k.Corner == 1 || k.Corner == 2, bottom = k.Corner >= 2;
        // For corner 2 with w = 17, c = 0 checks (16,16), which must be face. c = 1 checks (15,16)
        // and (16,15), which must be highlight. c = 2 and c = 3 must be shadow, and c = 4 is face
        // again.
        for (int c = 0; c < w; ++c) {
            const int x = right ? w - 1 - c : c, edgeY = bottom ? h - 1 : 0;
            const int y = bottom ? h - 1 - c : c, edgeX = right ? w - 1 : 0;
            const TColorRef want = ColorToRGB(ridge[c % 4]);
            EXPECT_EQ(ColorToRGB(r.At(x, edgeY)), want) << "along the horizontal edge at " << c;
            EXPECT_EQ(ColorToRGB(r.At(edgeX, y)), want) << "along the vertical edge at " << c;
        }
    }
}

TEST_F(SizeGripSides, ATopRightGripGrowsRightAndUpKeepingTheLeftAndBottomEdges) {
    List->SetBounds(300, 400, 150, 5 * 16 + 4);
    Place(2, 1);
    ASSERT_EQ(List->SizeGrip()->Corner(), 1);
    List->ShowWindow(SW_SHOWNA);
    // The bottom edge of 400 + 84 = 484 must stay where it is.
    const int bottom = List->Top() + List->Height();
    // Moving 30 pixels right takes the width from 150 to 180. Moving 32 pixels up adds two
    // 16-pixel rows, which gives 7 rows.
    Drag(30, -32);
    // One drag raises exactly one OnParentResized.
    EXPECT_EQ(Resizes, 1);
    EXPECT_EQ(List->Left(), 300);
    EXPECT_EQ(List->Width(), 180);
    EXPECT_EQ(List->RowCount(), 7);
    EXPECT_EQ(List->Top() + List->Height(), bottom);
    // After the resize the grip stays in the top-right corner of the client area.
    EXPECT_EQ(List->SizeGrip()->Left(), List->ClientWidth() - 17);
    EXPECT_EQ(List->SizeGrip()->Top(), 0);

    // Stopped by the work area's right and top edges.
    Drag(5000, -5000);
    // The right edge stops at the work area's 1280. The top ends within one 16-pixel row of the
    // work area's top, while the bottom stays fixed.
    EXPECT_EQ(List->Left(), 300);
    EXPECT_EQ(List->Left() + List->Width(), 1280);
    EXPECT_GE(List->Top(), 0);
    EXPECT_LT(List->Top(), 16);
    EXPECT_EQ(List->Top() + List->Height(), bottom);
}

TEST_F(SizeGripSides, ABottomLeftGripGrowsLeftAndDownKeepingTheRightAndTopEdges) {
    List->SetBounds(300, 400, 150, 5 * 16 + 4);
    Place(3, 0);
    ASSERT_EQ(List->SizeGrip()->Corner(), 3);
    List->ShowWindow(SW_SHOWNA);
    const int right = List->Left() + List->Width();
    // Moving 50 pixels left makes the width 200 with the right edge fixed. Moving 32 pixels down
    // makes 7 rows with the top fixed at 400.
    Drag(-50, 32);
    EXPECT_EQ(Resizes, 1);
    EXPECT_EQ(List->Top(), 400);
    EXPECT_EQ(List->Width(), 200);
    EXPECT_EQ(List->Left() + List->Width(), right);
    EXPECT_EQ(List->RowCount(), 7);
    EXPECT_EQ(List->SizeGrip()->Left(), 0);
    EXPECT_EQ(List->SizeGrip()->Top(), List->ClientHeight() - 17);

    // Stopped by the work area's left and bottom edges.
    Drag(-5000, 5000);
    // The left edge stops at 0. The bottom ends within one row above the work area's 984.
    EXPECT_EQ(List->Left(), 0);
    EXPECT_EQ(List->Left() + List->Width(), right);
    EXPECT_EQ(List->Top(), 400);
    EXPECT_LE(List->Top() + List->Height(), 984);
    EXPECT_GT(List->Top() + List->Height(), 984 - 16);
}

}  // namespace
