/*
 * Checks how the theme service maps element details to states and paints them onto an in-memory
 * 30x30 surface, reading pixels back to test geometry, colours, clipping and restored canvas
 * state. The fixture's Draw clears the surface before each element, so a pixel left clWhite means
 * nothing was painted there. Tests mostly compare pixels with one another rather than with fixed
 * colours, so they hold as long as the states stay visually distinct. ThemeServices() returns a
 * reference, and the last test sets themes back to enabled and clears its change handler before it
 * ends.
 */
#include <gtest/gtest.h>

#include "framework/ui/Themes.h"

using namespace ui;

namespace {

struct ThemeFixture : ::testing::Test {
    TMemorySurface surface{30, 30};
    TCanvas canvas{&surface};
    // Held by reference, so settings changed through it outlast the test that made them.
    TThemeServices& themes = ThemeServices();

    TColor At(int x, int y) { return surface.GetPixel(x, y); }
    void Draw(TThemedElementDetails d, TRect r) {
        // Shrinking to 0x0 and growing back drops the previous drawing; the tests read the
        // resulting untouched pixels as clWhite.
        surface.SetSize(0, 0);
        surface.SetSize(30, 30);
        themes.DrawElement(&canvas, d, r);
    }
};

}  // namespace

TEST(ThemeState, DetailsMapToTheirStates) {
    struct Case {
        TThemedElementDetails details;
        TThemeState state;
    };
    // The toolbar's checked-hot detail maps to its own CheckedHot state, while the check box's
    // checked-hot detail maps to plain Hot.
    const Case cases[] = {
        {TThemeServices::GetElementDetails(tbPushButtonNormal), TThemeState::Normal},
        {TThemeServices::GetElementDetails(tbPushButtonDefaulted), TThemeState::Defaulted},
        {TThemeServices::GetElementDetails(tbCheckBoxCheckedHot), TThemeState::Hot},
        {TThemeServices::GetElementDetails(tbCheckBoxMixedDisabled), TThemeState::Disabled},
        {TThemeServices::GetElementDetails(tbRadioButtonUncheckedPressed), TThemeState::Pressed},
        {TThemeServices::GetElementDetails(tcDropDownButtonPressed), TThemeState::Pressed},
        {TThemeServices::GetElementDetails(thHeaderItemRightHot), TThemeState::Hot},
        {TThemeServices::GetElementDetails(tsArrowBtnLeftDisabled), TThemeState::Disabled},
        {TThemeServices::GetElementDetails(tsThumbBtnVertHot), TThemeState::Hot},
        {TThemeServices::GetElementDetails(tsDownPressed), TThemeState::Pressed},
        {TThemeServices::GetElementDetails(ttbButtonCheckedHot), TThemeState::CheckedHot},
    };
    // The element and part numbers in the message identify which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(TThemeServices::StateOf(c.details), c.state) << int(c.details.Element) << "/" << c.details.Part;
}

TEST_F(ThemeFixture, PushButtonStatesLookDifferent) {
    std::vector<TColor> fills, borders;
    for (TThemedButton b : {tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed, tbPushButtonDisabled}) {
        Draw(TThemeServices::GetElementDetails(b), Rect(0, 0, 20, 10));
        fills.push_back(At(10, 5));
        borders.push_back(At(0, 0));
        // The rectangle's right edge is exclusive, so column 20 lies just outside it.
        EXPECT_EQ(At(20, 5), clWhite) << "nothing outside the rectangle";
    }
    // All six pairs among the four states must differ in both fill and border colour.
    for (size_t i = 0; i < fills.size(); ++i)
        for (size_t j = i + 1; j < fills.size(); ++j) {
            EXPECT_NE(fills[i], fills[j]) << i << " vs " << j;
            EXPECT_NE(borders[i], borders[j]) << i << " vs " << j;
        }
    Draw(TThemeServices::GetElementDetails(tbPushButtonDefaulted), Rect(0, 0, 20, 10));
    // Pixel (1,1) matching the corner shows that the border is two pixels thick.
    EXPECT_EQ(At(1, 1), At(0, 0)) << "a default button has a two-pixel frame";
}

TEST_F(ThemeFixture, CheckBoxIsACentredSquareWithItsMark) {
    // A 13x13 box centred in 21x21 starts at (4, 4); the cell around it stays untouched.
    Draw(TThemeServices::GetElementDetails(tbCheckBoxUncheckedNormal), Rect(0, 0, 21, 21));
    // (21 - 13) / 2 = 4, so the box spans 4..16 on both axes: (4,4) and (16,16) are border
    // corners, and (3,10) and (17,17) lie outside it.
    const TColor border = At(4, 4);
    EXPECT_NE(border, clWhite);
    EXPECT_EQ(At(3, 10), clWhite);
    EXPECT_EQ(At(16, 16), border);
    EXPECT_EQ(At(17, 17), clWhite);
    int marks = 0;
    // Pixels 5..15 are the 11x11 interior inside the one-pixel border; an unchecked box has none
    // in the border colour.
    for (int y = 5; y < 16; ++y)
        for (int x = 5; x < 16; ++x) marks += At(x, y) == border;
    EXPECT_EQ(marks, 0);

    Draw(TThemeServices::GetElementDetails(tbCheckBoxCheckedNormal), Rect(0, 0, 21, 21));
    marks = 0;
    for (int y = 5; y < 16; ++y)
        for (int x = 5; x < 16; ++x) marks += At(x, y) == border;
    // More than eight interior pixels in the border colour count as a drawn check mark.
    EXPECT_GT(marks, 8);

    Draw(TThemeServices::GetElementDetails(tbCheckBoxMixedNormal), Rect(0, 0, 21, 21));
    EXPECT_EQ(At(10, 10), border) << "the mixed state fills the middle";
    EXPECT_TRUE(themes.HasTransparentParts(TThemeServices::GetElementDetails(tbCheckBoxMixedNormal)));
    EXPECT_FALSE(themes.HasTransparentParts(TThemeServices::GetElementDetails(tbPushButtonNormal)));
}

TEST_F(ThemeFixture, ArrowsPointTheirWayAndPressedInverts) {
    // Counts the pixels among columns 0..16 of row y that have colour c.
    auto rowWidth = [&](int y, TColor c) {
        int n = 0;
        for (int x = 0; x < 17; ++x) n += At(x, y) == c;
        return n;
    };
    Draw(TThemeServices::GetElementDetails(tsArrowBtnUpNormal), Rect(0, 0, 17, 17));
    const TColor back = At(0, 0);
    std::vector<int> widths;
    for (int y = 0; y < 17; ++y) {
        // Pixels that differ from the corner colour give the arrow's width in that row; empty rows
        // are skipped.
        int w = 17 - rowWidth(y, back);
        if (w > 0) widths.push_back(w);
    }
    ASSERT_GE(widths.size(), 2u);
    // Comparing the first and last non-empty rows checks the direction the arrow points.
    EXPECT_LT(widths.front(), widths.back()) << "an up arrow widens downwards";

    Draw(TThemeServices::GetElementDetails(tsArrowBtnUpPressed), Rect(0, 0, 17, 17));
    // A pressed arrow button changes its background, which the corner shows.
    EXPECT_NE(At(0, 0), back);
    Draw(TThemeServices::GetElementDetails(tcDropDownButtonHot), Rect(0, 0, 17, 17));
    EXPECT_NE(At(0, 0), At(1, 1)) << "a hot drop-down button is framed";
}

// A spin button's half at an editor's height (17 by 8) carries an arrow of a desktop spin
// button's size, seven pixels wide and four high, not a dot.
TEST_F(ThemeFixture, SpinHalvesCarryAnArrowOfTheButtonsWidth) {
    for (const TThemedSpin part : {tsUpNormal, tsDownNormal}) {
        SCOPED_TRACE(part == tsUpNormal ? "up" : "down");
        Draw(TThemeServices::GetElementDetails(part), Rect(0, 0, 17, 8));
        // (2,1) serves as the fill because the checks expect it to lie off the arrow.
        const TColor fill = At(2, 1);
        std::vector<int> widths;
        for (int y = 1; y < 7; ++y) {
            int n = 0;
            // Columns 1..15 and rows 1..6 skip the outer ring of pixels, so only the arrow is
            // counted.
            for (int x = 1; x < 16; ++x) n += At(x, y) != fill;
            if (n > 0) widths.push_back(n);
        }
        const std::vector<int> up{1, 3, 5, 7};
        EXPECT_EQ(widths, part == tsUpNormal ? up : std::vector<int>(up.rbegin(), up.rend()));
    }
}

TEST_F(ThemeFixture, ClipAndCanvasStateAreRespected) {
    canvas.Pen()->SetColor(clRed);
    canvas.Brush()->SetColor(clLime);
    // Only x < 10 is inside the clip, so the 20-wide header is cut off at column 10.
    TRect clip = Rect(0, 0, 10, 30);
    themes.DrawElement(&canvas, TThemeServices::GetElementDetails(thHeaderItemNormal), Rect(0, 0, 20, 20), &clip);
    themes.DrawElement(&canvas, TThemeServices::GetElementDetails(tbRadioButtonCheckedNormal), Rect(0, 20, 10, 30));
    EXPECT_EQ(At(15, 5), clWhite);
    // (9,19) is the header's bottom row in the last column inside the clip.
    EXPECT_EQ(At(9, 19), static_cast<TColor>(RGB(229, 229, 229))) << "bottom line inside the clip";
    // Drawing must put back the pen, the brush and the clip region exactly as it found them.
    EXPECT_EQ(canvas.Pen()->Color(), clRed);
    EXPECT_EQ(canvas.Brush()->Color(), clLime);
    EXPECT_FALSE(canvas.HasClipRgn());

    // A don't-care detail paints nothing.
    surface.SetSize(0, 0);
    surface.SetSize(30, 30);
    themes.DrawElement(&canvas, TThemeServices::GetElementDetails(tbButtonDontCare), Rect(0, 0, 20, 20));
    EXPECT_EQ(At(5, 5), clWhite);
}

TEST_F(ThemeFixture, TextUsesTheStateColourAndSwitchingNotifies) {
    TRecordingSurface rec(100, 30);
    TCanvas c(&rec);
    themes.DrawText(&c, TThemeServices::GetElementDetails(tbPushButtonDisabled), "OK", Rect(0, 0, 100, 30),
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    ASSERT_EQ(rec.Texts(), std::vector<std::string>{"OK"});
    // The text takes the disabled colour, and a background of clNone means no box was filled
    // behind it.
    EXPECT_EQ(rec.Records()[0].Color, themes.TextColor(TThemeServices::GetElementDetails(tbPushButtonDisabled)));
    EXPECT_EQ(rec.Records()[0].Background, clNone);
    EXPECT_EQ(c.GetBkMode(), OPAQUE) << "the canvas state comes back";

    int changes = 0;
    themes.OnThemeChange = [&](rtl::TObject*) { ++changes; };
    // The repeated false causes no notice, so only true to false and false to true count, giving
    // 2.
    themes.SetThemesEnabled(false);
    themes.SetThemesEnabled(false);
    EXPECT_FALSE(themes.ThemesEnabled());
    themes.SetThemesEnabled(true);
    themes.OnThemeChange = nullptr;
    EXPECT_EQ(changes, 2);
    // The content area of a 20x20 button is inset by 3 on every side.
    EXPECT_EQ(themes.ContentRect(&c, TThemeServices::GetElementDetails(tbPushButtonNormal), Rect(0, 0, 20, 20)),
              Rect(3, 3, 17, 17));
}
