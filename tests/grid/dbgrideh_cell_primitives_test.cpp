// Cell drawing primitives beyond single-line text: wrapped text laid out in the cell less its
// offsets, glyph buttons inside a cell, and the removal of one pending message.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Messages.h"
#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

// Font height 10: every character 5 pixels wide, 10 high.
struct Canvas10 {
    ui::TRecordingSurface Surface{400, 200};
    ui::TCanvas Canvas{&Surface};
    Canvas10() { Canvas.Font()->SetHeight(10); }
};

TEST(GridCellText, AWrappedTextIsLaidOutInTheCellLessItsOffsets) {
    struct Case {
        TAlignment Alignment;
        TTextLayout Layout;
        bool FillRect;
        TRect Text;
    } cases[] = {
        {db::taLeftJustify, editors::tlTop, false, {102, 52, 117, 62}},
        {db::taRightJustify, editors::tlTop, false, {183, 52, 198, 62}},
        {db::taCenter, editors::tlCenter, true, {142, 60, 157, 70}},  // 52 + 26 div 2 - 10 div 2
        {db::taLeftJustify, editors::tlBottom, false, {102, 68, 117, 78}},
    };
    for (const Case& k : cases) {
        Canvas10 c;
        c.Canvas.Brush()->SetColor(ui::clRed);
        // The third argument chooses whether the whole cell is filled with the brush, and the two
        // 2s are the horizontal and vertical offsets traced in the expected rects.
        WriteCellText(&c.Canvas, TRect{100, 50, 200, 80}, k.FillRect, 2, 2, "abc", k.Alignment, k.Layout, true, false,
                      0, 0, false);
        auto texts = c.Surface.OfKind(TDrawOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        // The alignment and layout are streamed so that a failing case names itself.
        EXPECT_EQ(texts[0]->Rect, k.Text) << int(k.Alignment) << int(k.Layout);
        auto fills = c.Surface.OfKind(TDrawOp::FillRect);
        if (k.FillRect) {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0]->Rect, (TRect{100, 50, 200, 80}));
        } else {
            EXPECT_TRUE(fills.empty());
            // Without a fill, the text goes out with no background of its own.
            EXPECT_EQ(texts[0]->Background, ui::clNone);
        }
        // Drawing leaves the brush as this loop set it: solid style and the red colour.
        EXPECT_EQ(c.Canvas.Brush()->Style(), ui::bsSolid);
        EXPECT_EQ(c.Canvas.Brush()->Color(), ui::clRed);
    }
}

class GlyphButtonPaint : public DBGridTest {
protected:
    // The cast relies on the fixture's form drawing onto a recording surface.
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
};

// A glyph button of a cell: raised and shrunk by two, or framed in the cell colour over the
// button face when Flat; the glyph centred in what is left.
TEST_F(GlyphButtonPaint, AGlyphButtonIsFramedAndItsGlyphCentred) {
    // Themes stay off until the end of the test, so the button is drawn by the unthemed path with
    // a plain button-face fill.
    ui::ThemeServices().SetThemesEnabled(false);
    Bind({u"id", u"name"});
    // The 4 by 4 size is what the Width() == 4 filter below uses to pick out the glyph's blit.
    auto glyph = rtl::Adopt(rtl::Create<ui::TBitmap>());
    glyph->SetSize(4, 4);
    editors::TEditButtonEh* b = Col(1)->EditButtons()->Add();
    b->SetStyle(editors::ebsGlyphEh);
    b->SetGlyph(glyph.get());
    b->SetWidth(14);
    Col(1)->SetAlwaysShowEditButton(true);
    Form->Show();
    Pump();
    for (const bool flat : {false, true}) {
        Grid->SetFlat(flat);
        Pump();
        Surface()->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        TRect cell = Grid->SingleCellRect(2, Grid->TitleRowCount() + 1);
        // The surface records in form coordinates, so the cell rect is shifted by the grid's
        // offset within the form.
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        cell.Offset(o.X, o.Y);
        const TDrawRecord* blit = nullptr;
        const TDrawRecord* face = nullptr;
        for (const TDrawRecord& r : Surface()->Records()) {
            // Only records within the cell's height, with a pixel of slack, and in its rightmost
            // 16 pixels are kept; that is enough room for the 14-pixel button and its frame.
            if (r.Rect.Top < cell.Top - 1 || r.Rect.Bottom > cell.Bottom + 1 || r.Rect.Left < cell.Right - 16) continue;
            // When several records match, the last one drawn wins for both the blit and the face.
            if (r.Op == TDrawOp::Blit && r.Rect.Width() == 4) blit = &r;
            if (r.Op == TDrawOp::FillRect && ui::ColorToRGB(r.Brush.Color) == ui::ColorToRGB(ui::clBtnFace) &&
                r.Rect.Width() > 4)
                face = &r;
        }
        ASSERT_NE(blit, nullptr) << flat;
        ASSERT_NE(face, nullptr) << flat;
        // The glyph stands in the middle of the face.
        EXPECT_EQ(blit->Rect.Left, (face->Rect.Left + face->Rect.Right - 4) / 2) << flat;
        EXPECT_EQ(blit->Rect.Top, (face->Rect.Top + face->Rect.Bottom - 4) / 2) << flat;
        EXPECT_LE(face->Rect.Right, cell.Right) << flat;
    }
    ui::ThemeServices().SetThemesEnabled(true);
}

// Two messages are posted and one is removed. The oldest must be the one removed, and a removed
// WM_QUIT must be queued again.
TEST_F(GlyphButtonPaint, RemovingAPendingMessageTakesOneAndPutsAQuitBack) {
    Form->Show();
    Pump();
    const ui::HWND wnd = Grid->Handle();
    // Other messages may already be waiting, so the counts are checked against this baseline.
    const int before = ui::QueuedMessageCount();
    ui::PostMessage(wnd, ui::WM_USER + 7, 1, 0);
    ui::PostMessage(wnd, ui::WM_USER + 7, 2, 0);
    RemovePendingMessage(wnd, ui::WM_USER + 7);
    ASSERT_EQ(ui::QueuedMessageCount(), before + 1);
    ui::TMsg m;
    ASSERT_TRUE(ui::PeekMessage(m, wnd, ui::WM_USER + 7, ui::WM_USER + 7, ui::PM_REMOVE));
    // Removal takes the earliest message of that kind, so the one with wParam 2 remains.
    EXPECT_EQ(m.wParam, 2u) << "the first one went";
    // A quit taken out is posted again.
    ui::PostMessage(wnd, ui::WM_QUIT, 5, 0);
    RemovePendingMessage(wnd, ui::WM_QUIT);
    // The peek uses no window filter, so it finds the quit wherever it was queued again.
    ASSERT_TRUE(ui::PeekMessage(m, 0, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    // Once the quit has been read back, the queue is at its starting size again.
    EXPECT_EQ(ui::QueuedMessageCount(), before);
}

}  // namespace
}  // namespace gridtest
