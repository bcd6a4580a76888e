// Where the symbol painters put their dots and bars, how a centred image is kept inside its cell,
// and which font the flat button width is measured with.
#include <gtest/gtest.h>

#include <vector>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Themes.h"

namespace {

using namespace ui;
using namespace editors;

class FacePainters : public ::testing::Test {
protected:
    void SetUp() override { ThemeServices().SetThemesEnabled(false); }
    void TearDown() override {
        ThemeServices().SetThemesEnabled(true);
        SetTextMeasureSurface(nullptr);
    }
    // The rectangles filled in Color, in drawing order.
    static std::vector<TRect> FillsIn(TRecordingSurface& S, int SysColor) {
        std::vector<TRect> out;
        const TColor want = TColor(ColorToRGB(GetSysColorBrush(SysColor)));
        for (auto* r : S.OfKind(TDrawOp::FillRect))
            if (TColor(ColorToRGB(r->Brush.Color)) == want) out.push_back(r->Rect);
        return out;
    }
};

TEST_F(FacePainters, EllipsisDotsSitInTheMiddleAndADisabledFaceIsEmbossed) {
    TRecordingSurface s(40, 40);
    TCanvas c(&s);
    // Raised edge, inner 16 x 12 at (2, 2): dots of 2 with gaps of 2, centre dot at (9, 7).
    DrawEllipsisFace(&c, Rect(0, 0, 20, 16), true, false, false, false);
    EXPECT_EQ(FillsIn(s, COLOR_BTNTEXT), (std::vector<TRect>{Rect(5, 7, 7, 9), Rect(9, 7, 11, 9), Rect(13, 7, 15, 9)}));
    // Pressed moves the dots by one; a narrow face has one-pixel dots one pixel apart.
    s.Clear();
    DrawEllipsisFace(&c, Rect(0, 0, 11, 11), true, true, false, false);
    EXPECT_EQ(FillsIn(s, COLOR_BTNTEXT), (std::vector<TRect>{Rect(4, 6, 5, 7), Rect(6, 6, 7, 7), Rect(8, 6, 9, 7)}));
    s.Clear();
    DrawEllipsisFace(&c, Rect(0, 0, 20, 16), false, false, false, false);
    EXPECT_TRUE(FillsIn(s, COLOR_BTNTEXT).empty());
    // The edge's own highlight comes first; the dots' copy one pixel down and right after it.
    const std::vector<TRect> light = FillsIn(s, COLOR_BTNHIGHLIGHT);
    ASSERT_GE(light.size(), 3u);
    EXPECT_EQ(std::vector<TRect>(light.end() - 3, light.end()),
              (std::vector<TRect>{Rect(6, 8, 8, 10), Rect(10, 8, 12, 10), Rect(14, 8, 16, 10)}));
    const std::vector<TRect> shadow = FillsIn(s, COLOR_BTNSHADOW);
    ASSERT_GE(shadow.size(), 3u);
    EXPECT_EQ(shadow.back(), Rect(13, 7, 15, 9));
}

TEST_F(FacePainters, PlusAndMinusBarsFollowTheParityRules) {
    TRecordingSurface s(40, 40);
    TCanvas c(&s);
    // Inner 16 x 16: L = 9, made even with m (10), then odd again with T = 3 since m >= 12 (9).
    DrawPlusMinusFace(&c, Rect(0, 0, 20, 20), true, false, false, false, true);
    EXPECT_EQ(FillsIn(s, COLOR_BTNTEXT), (std::vector<TRect>{Rect(5, 8, 14, 11), Rect(8, 5, 11, 14)}));
    s.Clear();
    DrawPlusMinusFace(&c, Rect(0, 0, 20, 20), true, false, false, false, false);
    EXPECT_EQ(FillsIn(s, COLOR_BTNTEXT), (std::vector<TRect>{Rect(5, 8, 15, 11)}));
    // Flat: one pixel of background, inner 18 x 18: L = 10 - 1, made even (10); T = 3.
    s.Clear();
    DrawPlusMinusFace(&c, Rect(0, 0, 20, 20), true, false, true, false, false);
    EXPECT_EQ(FillsIn(s, COLOR_BTNTEXT), (std::vector<TRect>{Rect(5, 8, 15, 11)}));
}

TEST_F(FacePainters, ACentredImageIsClippedToItsCellAndNeedsAHandle) {
    TBitmap img;
    img.SetSize(8, 8);
    img.Canvas()->FillSolid(Rect(0, 0, 8, 8), clRed);
    rtl::TOwnedPtr<TCustomImageList> list(TCustomImageList::CreateSize(8, 8));
    list->SetBkColor(clNone);
    list->Add(&img, nullptr);

    TBitmap out;
    out.SetSize(20, 20);
    out.Canvas()->FillSolid(Rect(0, 0, 20, 20), clWhite);
    DrawImageCentered(out.Canvas(), Rect(0, 0, 20, 20), list.get(), false, 0);
    EXPECT_EQ(out.Canvas()->Pixel(6, 6), clRed);
    EXPECT_EQ(out.Canvas()->Pixel(13, 13), clRed);
    EXPECT_EQ(out.Canvas()->Pixel(5, 6), clWhite);

    // A cell lower than the image: the image is centred on it and cut at its edges.
    out.Canvas()->FillSolid(Rect(0, 0, 20, 20), clWhite);
    DrawImageCentered(out.Canvas(), Rect(0, 10, 20, 14), list.get(), false, 0);
    EXPECT_EQ(out.Canvas()->Pixel(6, 10), clRed);
    EXPECT_EQ(out.Canvas()->Pixel(6, 13), clRed);
    EXPECT_EQ(out.Canvas()->Pixel(6, 9), clWhite);
    EXPECT_EQ(out.Canvas()->Pixel(6, 14), clWhite);
    // The clip is the canvas's own again afterwards.
    out.Canvas()->FillSolid(Rect(0, 0, 20, 20), clBlue);
    EXPECT_EQ(out.Canvas()->Pixel(6, 2), clBlue);

    rtl::TOwnedPtr<TCustomImageList> empty(TCustomImageList::CreateSize(8, 8));
    TRecordingSurface s(20, 20);
    TCanvas c(&s);
    DrawImageCentered(&c, Rect(0, 0, 20, 20), empty.get(), false, 0);
    EXPECT_TRUE(s.Records().empty());
}

// Measures text as the fixed metrics do, Extra pixels higher.
class TTallerText : public TRecordingSurface {
public:
    explicit TTallerText(int Extra) : TRecordingSurface(1, 1), FExtra(Extra) {}
    TTextMetric TextMetrics(const TFontData& Font) override {
        TTextMetric tm = FixedTextMetrics(Font);
        tm.tmHeight += FExtra;
        return tm;
    }

private:
    int FExtra;
};

TEST_F(FacePainters, TheFlatButtonWidthIsMeasuredWithTheScreensFont) {
    const int fixedHeight = FixedTextMetrics(TFontData{}).tmHeight;
    TTallerText sixteen(16 - fixedHeight);
    SetTextMeasureSurface(&sixteen);
    EXPECT_EQ(ComputeFlatButtonWidth(), 11);  // Round(10.67), odd
    TTallerText fifteen(15 - fixedHeight);
    SetTextMeasureSurface(&fifteen);
    EXPECT_EQ(ComputeFlatButtonWidth(), 11);  // 10, even: one more
    TTallerText tall(40 - fixedHeight);
    SetTextMeasureSurface(&tall);
    EXPECT_EQ(ComputeFlatButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace
