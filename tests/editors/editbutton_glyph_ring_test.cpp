// A glyph-style edit button without themes: the speed button's face inside a one-pixel ring that
// shows the hot look (raised, or sunken while pressed) or melts into the parent.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/ToolCtrlsEh_Buttons.h"
#include "framework/ui/Themes.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace editors;

class GlyphButtonRing : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(false);
        Form->SetColor(ui::TColor(0x00204060));
        Button = rtl::Create<TEditButtonControlEh>(Form);
        Button->SetBounds(10, 10, 15, 17);
        Button->SetParent(Form);
        Button->SetStyle(ebsGlyphEh);
        Button->SetFlat(true);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        UiTest::TearDown();
    }
    // Whether the control's outer ring shows Edge (0: a frame in the parent's colour).
    ::testing::AssertionResult RingIs(unsigned Edge) {
        const int w = Button->Width(), h = Button->Height();
        ui::TBitmap painted, ring;
        painted.SetSize(w, h);
        ring.SetSize(w, h);
        Button->PaintTo(painted.Canvas(), 0, 0);
        ring.Canvas()->FillSolid(ui::TRect{0, 0, w, h}, Form->Color());
        if (Edge != 0) {
            ui::TRect r = ui::Rect(0, 0, w, h);
            ui::DrawEdge(ring.Canvas(), r, Edge, ui::BF_RECT);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x != 0 && y != 0 && x != w - 1 && y != h - 1) continue;
                if (painted.Canvas()->Pixel(x, y) != ring.Canvas()->Pixel(x, y))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
            }
        return ::testing::AssertionSuccess();
    }
    void Press() {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Button, 7, 8));
        Pump();
    }
    void Release() {
        ui::MouseInput(ui::WM_LBUTTONUP, At(Button, 7, 8));
        Pump();
    }

    TEditButtonControlEh* Button = nullptr;
};

TEST_F(GlyphButtonRing, TheRingFollowsTheHotLookAndThePress) {
    EXPECT_TRUE(RingIs(0)) << "not hot: framed in the parent's colour";
    Press();
    EXPECT_TRUE(RingIs(0)) << "a press does not show through a cold ring";
    Release();

    Button->SetActive(true);
    EXPECT_TRUE(RingIs(ui::BDR_RAISEDINNER));
    Press();
    EXPECT_TRUE(RingIs(ui::BDR_SUNKENOUTER));
    Release();
    EXPECT_TRUE(RingIs(ui::BDR_RAISEDINNER));

    Button->SetHeldDown(true);
    EXPECT_TRUE(RingIs(ui::BDR_SUNKENOUTER)) << "held down by an open drop-down";
    Button->SetHeldDown(false);
}

// The speed button's face is kept inside the ring, so that its own hot frame or a large glyph
// never reaches the pixels that carry the hot look.
TEST_F(GlyphButtonRing, TheFaceIsDrawnInsideTheRing) {
    const int w = Button->Width(), h = Button->Height();
    Button->SetActive(true);
    ui::TRecordingSurface rec(w, h);
    ui::TCanvas canvas(&rec);
    Button->PaintTo(&canvas, 0, 0);
    ASSERT_GE(rec.Records().size(), 2u);
    const ui::TDrawRecord& face = rec.Records().front();
    EXPECT_EQ(face.Op, ui::TDrawOp::FillRect);
    EXPECT_EQ(face.Rect, ui::Rect(0, 0, w, h));
    ASSERT_TRUE(face.Clipped);
    EXPECT_EQ(face.Clip.Bounds(), ui::Rect(1, 1, w - 1, h - 1));
    const ui::TDrawRecord& ring = rec.Records().back();
    EXPECT_EQ(ring.Clip.Bounds(), ui::Rect(0, 0, w, h)) << "the ring itself is not clipped away";
}

TEST_F(GlyphButtonRing, NoRingWithThemesOrWithoutFlat) {
    Button->SetActive(true);
    Button->SetFlat(false);
    EXPECT_FALSE(RingIs(ui::BDR_RAISEDINNER));
    EXPECT_FALSE(RingIs(0));

    ui::ThemeServices().SetThemesEnabled(true);
    Button->SetFlat(true);
    EXPECT_FALSE(RingIs(ui::BDR_RAISEDINNER)) << "themes draw no ring of their own";
}

}  // namespace
