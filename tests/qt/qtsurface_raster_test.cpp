// The backend's raster draws the pixels the recording surface describes, and real text.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/qt/QtSurface.h"
#include "framework/rtl/Text.h"

namespace qttest {
namespace {

using namespace ui;

// Hands each call to a recorder (what is described) and the Qt raster (what is drawn); text is
// measured by the raster so the recorded text sits where the raster puts it.
class TTeeSurface : public TSurface {
public:
    // Both sides start at the same size, so the coordinates in each record index the same pixels
    // that the raster holds.
    TTeeSurface(int W, int H) : Rec(W, H), Raster(W, H) {}
    // Size is reported from the raster, which is what the canvas and the text layout then see.
    int Width() const override { return Raster.Width(); }
    int Height() const override { return Raster.Height(); }
    // Resizing goes to both sides so the recorder and the raster keep matching dimensions.
    void SetSize(int W, int H) override {
        Rec.SetSize(W, H);
        Raster.SetSize(W, H);
    }
    // The recorder needs the clip too: each record carries it, and TExpected::In uses it to leave
    // out cells the raster clipped away.
    void SetClip(const TRegion* C) override {
        Rec.SetClip(C);
        Raster.SetClip(C);
    }
    void FillRect(const TRect& R, const TBrushData& B, uint32_t Rop) override {
        Rec.FillRect(R, B, Rop);
        Raster.FillRect(R, B, Rop);
    }
    void PolyPolyline(const TPoint* P, const int* C, int L, const TPenData& Pen) override {
        Rec.PolyPolyline(P, C, L, Pen);
        Raster.PolyPolyline(P, C, L, Pen);
    }
    void Polygon(const TPoint* P, int C, const TPenData& Pen, const TBrushData& B) override {
        Rec.Polygon(P, C, Pen, B);
        Raster.Polygon(P, C, Pen, B);
    }
    void TextOut(int X, int Y, std::string_view T, const TFontData& F, TColorRef C, TColor Bg,
                 const TRect* Clip) override {
        Rec.TextOut(X, Y, T, F, C, Bg, Clip);
        Raster.TextOut(X, Y, T, F, C, Bg, Clip);
    }
    // Measuring is answered by the raster alone, so the canvas lays text out with the real font,
    // and TExpected::Replay, which measures again through the raster, marks the same cell the
    // glyphs land in.
    TSize TextExtent(std::string_view T, const TFontData& F) override { return Raster.TextExtent(T, F); }
    TTextMetric TextMetrics(const TFontData& F) override { return Raster.TextMetrics(F); }
    void DrawFocusRect(const TRect& R) override {
        Rec.DrawFocusRect(R);
        Raster.DrawFocusRect(R);
    }
    // Blit reaches only the raster and leaves no record, so TExpected has nothing from which to
    // predict the pixels it writes.
    void Blit(const TRect& D, TSurface& S, const TRect& SR, uint32_t Rop, TColor T) override {
        Raster.Blit(D, S, SR, Rop, T);
    }
    // Reads come from the raster, whose pixels are the ones the test compares.
    TColor GetPixel(int X, int Y) override { return Raster.GetPixel(X, Y); }
    // Single pixels go to both sides, like the fills and lines.
    void SetPixel(int X, int Y, TColorRef C) override {
        Rec.SetPixel(X, Y, C);
        Raster.SetPixel(X, Y, C);
    }

    // Collects the described calls; the test reads them back through Records() and replays them
    // into TExpected.
    TRecordingSurface Rec;
    // The backend surface under test; its pixels are the actual result.
    qtback::TQtSurface Raster;
};

// Every cell of TExpected starts as this colour, so the test expects a new raster, and any pixel
// no record touches, to read back as white.
constexpr TColorRef White = 0xFFFFFF;
// Per-cell kind: Exact cells must match colour for colour, while TextArea cells are only counted
// as ink where they differ from what lay beneath the text.
enum : uint8_t { Exact, TextArea };

// The raster the records describe: exact colours where fills, lines and focus frames go; text cells
// are marked, as glyph shapes are the font's business.
struct TExpected {
    int W, H;
    // One colour per cell in row-major order, index y * W + x, the same indexing the test loop
    // uses.
    std::vector<TColorRef> Color;
    std::vector<uint8_t> Kind;
    // For text cells, the colour the glyphs were drawn over: the opaque background, or whatever
    // earlier records left there.
    std::vector<TColorRef> TextBackground;
    TExpected(int W_, int H_)
        : W(W_), H(H_), Color(size_t(W_) * H_, White), Kind(Color.size(), Exact), TextBackground(Color.size(), White) {}
    // A cell counts only inside the raster and, when the record was made under a clip, inside that
    // clip region.
    bool In(const TDrawRecord& R, int X, int Y) const {
        return X >= 0 && Y >= 0 && X < W && Y < H && (!R.Clipped || R.Clip.Contains(Point(X, Y)));
    }
    // Writing a cell also makes it Exact again, so a fill drawn after text takes the cell back
    // from the text area.
    void Set(const TDrawRecord& R, int X, int Y, TColorRef C) {
        if (!In(R, X, Y)) return;
        Color[size_t(Y) * W + X] = C;
        Kind[size_t(Y) * W + X] = Exact;
    }
    // Records must be replayed in recorded order, since each one overwrites or toggles what
    // earlier ones left; Measure supplies the text extents.
    void Replay(const TDrawRecord& R, TSurface& Measure) {
        switch (R.Op) {
            // Rects are half-open: Rect(5, 5, 40, 30) covers x 5 to 39 and y 5 to 29. The raster
            // op is not looked at.
            case TDrawOp::FillRect:
                for (int y = R.Rect.Top; y < R.Rect.Bottom; ++y)
                    for (int x = R.Rect.Left; x < R.Rect.Right; ++x) Set(R, x, y, ColorToRGB(R.Brush.Color));
                break;
            case TDrawOp::PolyPolyline: {
                // Straight one-pixel lines only; each polyline leaves out its last point.
                size_t at = 0;
                // Points holds all polylines back to back, and at moves past each one by its
                // count.
                for (int n : R.Counts) {
                    for (int i = 0; i + 1 < n; ++i) {
                        TPoint a = R.Points[at + i], b = R.Points[at + i + 1];
                        // Each step is -1, 0 or 1 per axis, so the walk from a reaches b one cell
                        // at a time; it traces a straight line only for horizontal, vertical or
                        // 45-degree segments.
                        const int dx = (b.X > a.X) - (b.X < a.X), dy = (b.Y > a.Y) - (b.Y < a.Y);
                        // The walk stops before b: segments (50,5)-(90,5), (90,5)-(90,40) and
                        // (90,40)-(50,40) set x 50 to 89 on row 5, rows 5 to 39 in column 90 and x
                        // 90 down to 51 on row 40, leaving (50,40) unset.
                        for (TPoint p = a; !(p == b); p = Point(p.X + dx, p.Y + dy))
                            Set(R, p.X, p.Y, ColorToRGB(R.Pen.Color));
                    }
                    at += size_t(n);
                }
                break;
            }
            // Only edge cells with an even x + y are toggled, a checkerboard; XOR with White
            // inverts them, so the same frame drawn twice restores its cells. Toggling leaves Kind
            // as it was.
            case TDrawOp::FocusRect:
                for (int y = R.Rect.Top; y < R.Rect.Bottom; ++y)
                    for (int x = R.Rect.Left; x < R.Rect.Right; ++x) {
                        const bool edge =
                            x == R.Rect.Left || x == R.Rect.Right - 1 || y == R.Rect.Top || y == R.Rect.Bottom - 1;
                        if (edge && ((x + y) & 1) == 0 && In(R, x, y)) Color[size_t(y) * W + x] ^= White;
                    }
                break;
            case TDrawOp::Text: {
                // The text cell takes its size from the raster's measurement and starts at the
                // record's Rect.Left and Rect.Top.
                const TSize sz = Measure.TextExtent(R.Text, R.Font);
                TRect cell = Bounds(R.Rect.Left, R.Rect.Top, sz.cx, sz.cy);
                // The text's own clip rectangle cuts the cell down; the region clip is applied per
                // cell by In.
                if (R.HasTextClip) IntersectRect(cell, cell, R.TextClip);
                for (int y = cell.Top; y < cell.Bottom; ++y)
                    for (int x = cell.Left; x < cell.Right; ++x) {
                        if (!In(R, x, y)) continue;
                        const size_t i = size_t(y) * W + x;
                        // clNone means transparent: the cell keeps whatever earlier records put
                        // there, such as the silver fill in the transparent text scene.
                        if (R.Background != clNone) Color[i] = ColorToRGB(R.Background);
                        TextBackground[i] = Color[i];
                        Kind[i] = TextArea;
                    }
                break;
            }
            // Any other recorded operation, a polygon or a single pixel included, fails the test
            // instead of being guessed at.
            default: FAIL() << "the scene draws only fills, lines, focus frames and text";
        }
    }
};

// One parameterised scene: Name becomes the instance's suffix and Draw paints through a canvas on
// the tee surface.
struct TSceneCase {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
    int MinInk;  // glyph pixels the scene's text must leave
};

class RasterScene : public ::testing::TestWithParam<TSceneCase> {};

TEST_P(RasterScene, PixelsMatchTheRecordedCalls) {
    // The same 160 by 60 size as the expected raster and the scan loop below.
    TTeeSurface s(160, 60);
    TCanvas c(&s);
    GetParam().Draw(c);
    TExpected want(160, 60);
    // Each record is replayed in order, measuring text through the same raster that drew it.
    for (const TDrawRecord& r : s.Rec.Records()) want.Replay(r, s.Raster);
    int wrong = 0, ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            const size_t i = size_t(y) * 160 + x;
            const TColorRef got = static_cast<TColorRef>(s.Raster.GetPixel(x, y));
            if (want.Kind[i] == Exact) {
                // Every wrong Exact cell is counted, but only the first five are reported, which
                // keeps a broken scene's output short.
                if (got != want.Color[i] && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << " not " << want.Color[i];
            } else if (got != want.TextBackground[i]) {
                ++ink;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(ink, GetParam().MinInk) << "text leaves glyph pixels inside its clipped cell";
}

// Converted once from UTF-8 into the AnsiString encoding that the canvas calls take.
const AnsiString Cyrillic = rtl::UTF8ToAnsi(u8"Опись №5 ёЁ");

// The last argument names each instance after its case, e.g.
// Qt/RasterScene.PixelsMatchTheRecordedCalls/FillsAndLines.
INSTANTIATE_TEST_SUITE_P(Qt, RasterScene,
                         ::testing::Values(TSceneCase{"FillsAndLines",
                                                      [](TCanvas& c) {
                                                          c.Brush()->SetColor(clRed);
                                                          c.FillRect(Rect(5, 5, 40, 30));
                                                          c.Pen()->SetColor(clBlue);
                                                          c.MoveTo(50, 5);
                                                          c.LineTo(90, 5);
                                                          c.LineTo(90, 40);
                                                          c.LineTo(50, 40);
                                                      },
                                                      0},
                                           TSceneCase{"ClippedRegionCutsFillsAndLines",
                                                      [](TCanvas& c) {
                                                          // Everything after this is cut to x 20 to 69 and y
                                                          // 10 to 34: the full-raster fill turns only that box
                                                          // green, and the row-20 line shows only across it.
                                                          c.IntersectClipRect(Rect(20, 10, 70, 35));
                                                          c.Brush()->SetColor(clGreen);
                                                          c.FillRect(Rect(0, 0, 160, 60));
                                                          c.Pen()->SetColor(clNavy);
                                                          c.MoveTo(0, 20);
                                                          c.LineTo(160, 20);
                                                      },
                                                      0},
                                           TSceneCase{"EdgesAndFocusFrames",
                                                      [](TCanvas& c) {
                                                          TRect r = Rect(5, 5, 60, 40);
                                                          DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT);
                                                          TRect r2 = Rect(70, 5, 120, 40);
                                                          DrawEdge(&c, r2, EDGE_RAISED, BF_RECT | BF_MIDDLE);
                                                          c.DrawFocusRect(Rect(125, 5, 155, 41));
                                                          // The same inner frame twice: its XOR toggles
                                                          // cancel, so only the outer frame should remain
                                                          // inverted.
                                                          c.DrawFocusRect(Rect(126, 10, 150, 20));
                                                          c.DrawFocusRect(Rect(126, 10, 150, 20));
                                                      },
                                                      0},
                                           TSceneCase{"OpaqueTextClippedToItsRectangle",
                                                      [](TCanvas& c) {
                                                          // The yellow brush makes this text opaque, so its
                                                          // cell records a yellow background, cut to the given
                                                          // rectangle.
                                                          c.Brush()->SetColor(clYellow);
                                                          c.Font()->SetColor(clBlack);
                                                          c.TextRect(Rect(10, 10, 70, 22), 4, 2, Cyrillic);
                                                      },
                                                      30},
                                           TSceneCase{"TransparentTextUnderAClipRegion",
                                                      [](TCanvas& c) {
                                                          c.Brush()->SetColor(clSilver);
                                                          c.FillRect(Rect(0, 0, 160, 60));
                                                          // The clip keeps the text to the left 60 columns;
                                                          // with bsClear the text record has no background, so
                                                          // its cells keep the silver fill underneath as their
                                                          // background.
                                                          c.IntersectClipRect(Rect(0, 0, 60, 60));
                                                          c.Brush()->SetStyle(bsClear);
                                                          c.Font()->SetColor(clMaroon);
                                                          c.TextOut(8, 20, Cyrillic);
                                                      },
                                                      30}),
                         [](const ::testing::TestParamInfo<TSceneCase>& I) { return std::string(I.param.Name); });

// Cyrillic comes out as its own glyphs: not as the boxes or question marks of a lost conversion.
TEST(RasterText, CyrillicDrawsItsOwnGlyphs) {
    // Draws the text with the default font, colour 0 and no background on a fresh surface, and
    // returns which of its 6000 pixels are not white.
    auto ink = [](const AnsiString& Text) {
        qtback::TQtSurface s(200, 30);
        TFontData f;
        s.TextOut(2, 2, Text, f, 0, clNone, nullptr);
        std::vector<bool> mask;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x) mask.push_back(s.GetPixel(x, y) != TColor(White));
        return mask;
    };
    const auto cyr = ink(rtl::UTF8ToAnsi(u8"Жук"));
    // A conversion that lost the letters would draw question marks and give this same mask.
    EXPECT_NE(cyr, ink("???"));
    // Changing only the last letter must change the mask, so the letters are not all drawn as one
    // shared shape.
    EXPECT_NE(cyr, ink(rtl::UTF8ToAnsi(u8"Жуф"))) << "each letter its own glyph";
    // At least 31 ink pixels, so the text actually drew something.
    EXPECT_GT(std::count(cyr.begin(), cyr.end(), true), 30);
}

TEST(RasterText, MetricsComeFromTheFont) {
    qtback::TQtSurface s(10, 10);
    TFontData f;  // Liberation Sans, 11 pixels of character height
    const TTextMetric tm = s.TextMetrics(f);
    // The height is exactly ascent plus descent, with no extra gap.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The 8-point face of the forms' layouts: a text height of about 13.
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 14);
    // Internal leading is the part of the height above the 11-pixel character height, e.g. 2 for a
    // height of 13.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11);
    // An empty string measures zero wide.
    EXPECT_EQ(s.TextExtent("", f).cx, 0);
    EXPECT_LT(s.TextExtent("iii", f).cx, s.TextExtent("WWW", f).cx) << "a proportional face";
    f.Style.Include(fsBold);
    EXPECT_EQ(s.TextMetrics(f).tmWeight, 700);
    // A positive height is the whole cell.
    TFontData cell;
    // A positive Height gives the cell height, so the metrics come back within one pixel of 20.
    cell.Height = 20;
    EXPECT_NEAR(s.TextMetrics(cell).tmHeight, 20, 1);
}

// The lean comes from the face itself: the italic face of the default family leans right by a
// little, the upright one not at all.
TEST(RasterText, ItalicFacesLeanAndUprightOnesStand) {
    TFontData f;
    // The upright face's slope equals a value-initialised TCharSlope.
    EXPECT_EQ(qtback::CharSlopeOf(f), TCharSlope{});
    f.Style.Include(fsItalic);
    const TCharSlope italic = qtback::CharSlopeOf(f);
    EXPECT_GT(italic.Run, 0);
    // Run 1 with Rise 3 passes this check, while Run 1 with Rise 2 does not.
    EXPECT_GT(italic.Rise, 2 * italic.Run) << "steeper than 60 degrees";
}

// Only what was drawn is handed on to the screen.
TEST(RasterDirty, CollectsWhatWasDrawnWithinTheClip) {
    qtback::TQtSurface s(100, 100);
    (void)s.TakeDirty();
    EXPECT_FALSE(s.Dirty());
    TBrushData b;
    s.FillRect(Rect(10, 10, 20, 20), b, PATCOPY);
    s.SetPixel(50, 50, 0);
    // QRegion takes x, y, width and height: the half-open Rect(10, 10, 20, 20) is a 10 by 10
    // square, and the pixel is a 1 by 1 square.
    EXPECT_EQ(s.TakeDirty(), QRegion(10, 10, 10, 10) + QRegion(50, 50, 1, 1));
    TRegion clip(Rect(0, 0, 15, 15));
    s.SetClip(&clip);
    // Under the 0 to 15 clip the large fill only touches x and y 10 to 14, so the dirty area is a
    // 5 by 5 square; clearing the clip afterwards adds nothing.
    s.FillRect(Rect(10, 10, 90, 90), b, PATCOPY);
    s.SetClip(nullptr);
    EXPECT_EQ(s.TakeDirty(), QRegion(10, 10, 5, 5));
    // A fill wholly at negative coordinates touches no pixel and marks nothing.
    s.FillRect(Rect(-50, -50, -10, -10), b, PATCOPY);
    EXPECT_FALSE(s.Dirty()) << "nothing outside the raster";
}

// Bitmaps draw on the backend's raster once it is installed, and a resize keeps the pixels.
TEST(RasterFactory, BitmapsUseTheQtRaster) {
    qtback::InstallRasterFactory();
    auto r = CreateRasterSurface(30, 20);
    // The factory is reset before any assertion, so a failing ASSERT cannot leave the Qt factory
    // installed for later tests.
    SetRasterFactory({});
    ASSERT_NE(dynamic_cast<qtback::TQtSurface*>(r.get()), nullptr);
    TFontData f;
    r->TextOut(0, 0, "Ab", f, 0, clNone, nullptr);
    r->SetPixel(29, 19, RGB(1, 2, 3));
    // Growing to 40 by 30 must keep the corner pixel written at the old size.
    r->SetSize(40, 30);
    EXPECT_EQ(r->GetPixel(29, 19), TColor(RGB(1, 2, 3)));
    r->TextOut(0, 10, "Ab", f, 0, clNone, nullptr);  // the painter follows the new pixels
    int ink = 0;
    // Counts non-white pixels in the 20 by 20 area under the second text, which was drawn after
    // the resize.
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < 20; ++x) ink += r->GetPixel(x, y) != TColor(White);
    EXPECT_GT(ink, 5);
}

}  // namespace
}  // namespace qttest
