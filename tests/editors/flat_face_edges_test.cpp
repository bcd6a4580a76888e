// Flat faces without themes: a hot face gets a thin raised ring (sunken while pressed), a flat
// check box a sunken ring when hot and a ring in the background colour otherwise; cached and
// directly drawn faces look the same.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/ui/Themes.h"
#include "tests/editors/raster_fixture.h"

namespace {

using namespace ui;
using namespace editors;
using editorstest::TRaster;

// A fixed background colour that is compared with pixels directly, unlike the system colours,
// which go through Sys.
constexpr TColor Back = TColor(0x00123456);

// Runs each test twice, with the button bitmap cache on and off, and both must draw the same
// pixels.
class FlatFaceEdges : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Flushing on entry and exit keeps a face cached under another parameter or theme setting
        // from being reused. TearDown also turns themes and the cache back on for other tests.
        FlushButtonBitmapCache();
        ThemeServices().SetThemesEnabled(false);
        UseButtonBitmapCache = GetParam();
    }
    void TearDown() override {
        FlushButtonBitmapCache();
        ThemeServices().SetThemesEnabled(true);
        UseButtonBitmapCache = true;
    }
    // Turns a system colour into the RGB value that the raster's pixels hold, so the two can be
    // compared.
    static TColor Sys(TColor C) { return TColor(ColorToRGB(C)); }
};

TEST_P(FlatFaceEdges, AHotFlatButtonHasAThinRaisedRingSunkenWhilePressed) {
    for (int style : {bfsDropDown, bfsEllipsis, bfsPlus}) {
        TRaster up(17, 20);
        DrawEditButtonFace(up.Bmp.Canvas(), Rect(0, 0, 17, 20), Back, style, 0, true, true, true, editors::cbUnchecked);
        // Highlight on the top-left corner and top edge and shadow on the bottom-right corner and
        // right edge make a raised ring at the face's rim.
        EXPECT_EQ(up.At(0, 0), Sys(clBtnHighlight)) << style;
        EXPECT_EQ(up.At(8, 0), Sys(clBtnHighlight)) << style;
        EXPECT_EQ(up.At(16, 19), Sys(clBtnShadow)) << style;
        EXPECT_EQ(up.At(16, 10), Sys(clBtnShadow)) << style;

        TRaster down(17, 20);
        // Only the fifth argument changes, from 0 to 1, and the ring's colours swap to sunken.
        DrawEditButtonFace(down.Bmp.Canvas(), Rect(0, 0, 17, 20), Back, style, 1, true, true, true,
                           editors::cbUnchecked);
        EXPECT_EQ(down.At(0, 0), Sys(clBtnShadow)) << style;
        EXPECT_EQ(down.At(16, 19), Sys(clBtnHighlight)) << style;
    }
}

TEST_P(FlatFaceEdges, AFlatCheckBoxIsRingedSunkenWhenHotAndInTheBackColourOtherwise) {
    TRaster cold(17, 17);
    DrawEditButtonFace(cold.Bmp.Canvas(), Rect(0, 0, 17, 17), Back, bfsCheckBox, 0, true, false, true,
                       editors::cbChecked);
    // When not hot, the rim is the background colour at the corners and along the bottom edge.
    EXPECT_EQ(cold.At(0, 0), Back);
    EXPECT_EQ(cold.At(16, 16), Back);
    EXPECT_EQ(cold.At(8, 16), Back);
    EXPECT_EQ(cold.At(1, 1), Sys(clBtnShadow)) << "the square's own frame";

    TRaster hot(17, 17);
    DrawEditButtonFace(hot.Bmp.Canvas(), Rect(0, 0, 17, 17), Back, bfsCheckBox, 0, true, true, true,
                       editors::cbChecked);
    // When hot, the rim is sunken, with shadow at the top-left and highlight at the bottom-right.
    EXPECT_EQ(hot.At(0, 0), Sys(clBtnShadow));
    EXPECT_EQ(hot.At(16, 16), Sys(clBtnHighlight));
    EXPECT_EQ(hot.At(1, 1), Sys(clBtnFace)) << "a hot square is framed in the face colour";
}

// Instantiates the suite for both cache settings.
INSTANTIATE_TEST_SUITE_P(CachedAndDirect, FlatFaceEdges, ::testing::Bool());

}  // namespace
