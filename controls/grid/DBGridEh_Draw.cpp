// Cell drawing primitives shared by every grid painter.
#include <algorithm>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "controls/editors/TarnelVCL.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/FontSlope.h"

namespace grid {

// Shortens by one more character per pass until the canvas measures it within MaxWidth, and the
// first cut already drops two characters. For "abcdef": pass 1 tests the whole text, then tries
// "abcd...", pass 2 "abc...", down to "..." at pass 5. If even "..." is too wide, the loop ends
// and returns "..." anyway. Text that fits at once comes back unchanged.
AnsiString CutTextToWidth(const AnsiString& Text, ui::TCanvas* Canvas, int MaxWidth) {
    AnsiString result = Text;
    const int n = static_cast<int>(Text.size());
    for (int i = 1; i <= n; ++i) {
        if (Canvas->TextWidth(result) <= MaxWidth) break;
        result = Text.substr(0, static_cast<size_t>(std::max(0, n - i - 1))) + "...";
    }
    return result;
}

namespace {

// Right and centre map to their DrawText flags, and any other value falls back to left. All three
// add DT_NOPREFIX, so an ampersand is drawn as itself, and DT_EXPANDTABS.
unsigned AlignmentFlags(TAlignment Alignment) {
    switch (Alignment) {
        case db::taRightJustify: return ui::DT_NOPREFIX | ui::DT_EXPANDTABS | ui::DT_RIGHT;
        case db::taCenter: return ui::DT_NOPREFIX | ui::DT_EXPANDTABS | ui::DT_CENTER;
        default: return ui::DT_NOPREFIX | ui::DT_EXPANDTABS | ui::DT_LEFT;
    }
}

// Keeps the canvas brush as it was around a write that may clear it.
struct TBrushKeep {
    ui::TCanvas* Canvas;
    ui::TColor Color;
    ui::TBrushStyle Style;
    // Captures colour and style at construction. The destructor puts back the style first, then
    // the colour, whenever the scope ends, early returns included.
    explicit TBrushKeep(ui::TCanvas* C) : Canvas(C), Color(C->Brush()->Color()), Style(C->Brush()->Style()) {}
    ~TBrushKeep() {
        Canvas->Brush()->SetStyle(Style);
        Canvas->Brush()->SetColor(Color);
    }
};

void WriteTextBlock(ui::TCanvas* Canvas, const TRect& ARect, int DX, int DY, const AnsiString& Text,
                    TAlignment Alignment, TTextLayout Layout, bool WordWrap, bool EndEllipsis, int LeftMargin,
                    int RightMargin, bool RightToLeftReading) {
    unsigned flags = AlignmentFlags(Alignment);
    if (WordWrap) flags |= ui::DT_WORDBREAK;
    if (EndEllipsis) flags |= ui::DT_END_ELLIPSIS;
    if (RightToLeftReading) flags |= ui::DT_RTLREADING;
    ui::DRAWTEXTPARAMS params;
    params.iTabLength = 0;
    params.iLeftMargin = LeftMargin;
    params.iRightMargin = RightMargin;
    // The text area is the cell inset by DX on the left and right and by DY on the top and bottom.
    TRect r{ARect.Left + DX, ARect.Top + DY, ARect.Right - DX, ARect.Bottom - DY};
    // For centre and bottom layouts the text is first measured with DT_CALCRECT on a copy, which
    // gives its height and draws nothing. Example: r from 10 to 50 with a 16-pixel block gives Top
    // 10+20-8=22 for centre and 50-16=34 for bottom.
    if (Layout != editors::tlTop) {
        TRect calc = r;
        Canvas->DrawText(Text, calc, flags | ui::DT_CALCRECT, &params);
        const int h = calc.Height();
        if (Layout == editors::tlCenter)
            r.Top = r.Top + (r.Bottom - r.Top) / 2 - h / 2;
        else
            r.Top = r.Bottom - h;
    }
    // With a horizontal inset, the bottom edge grows by one pixel before the real draw.
    if (DX > 0) ++r.Bottom;
    Canvas->DrawText(Text, r, flags, &params);
}

}  // namespace

// Each run of CR and LF characters, however long, becomes one space, so "a\r\n\r\nb" gives "a b".
// Text with no line break is returned as it is.
AnsiString OneLineText(const AnsiString& Text) {
    if (Text.find_first_of("\r\n") == AnsiString::npos) return Text;
    AnsiString out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        if (Text[i] != '\r' && Text[i] != '\n') {
            out += Text[i++];
            continue;
        }
        // A blank line between adds no second space.
        while (i < Text.size() && (Text[i] == '\r' || Text[i] == '\n')) ++i;
        out += ' ';
    }
    return out;
}

// Our surfaces are true colour, so the device never maps a brush to another colour and the
// palette detour through the work bitmap is not needed.
void WriteCellText(ui::TCanvas* Canvas, const TRect& ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                   TAlignment Alignment, TTextLayout Layout, bool WordWrap, bool EndEllipsis, int LeftMargin,
                   int RightMargin, bool RightToLeftReading) {
    // Wrapped text goes through DrawText in WriteTextBlock. The brush either fills ARect first or
    // is set clear so only the glyphs are painted, and it is restored when keep leaves scope.
    if (WordWrap) {
        TBrushKeep keep(Canvas);
        if (FillRect)
            Canvas->FillRect(ARect);
        else
            Canvas->Brush()->SetStyle(ui::bsClear);
        WriteTextBlock(Canvas, ARect, DX, DY, Text, Alignment, Layout, WordWrap, EndEllipsis, LeftMargin, RightMargin,
                       RightToLeftReading);
        return;
    }
    // The line breaks would draw as nothing and glue the lines' words together.
    const AnsiString line = OneLineText(Text);
    // The width allowed for the ellipsis cut is the cell width less the left inset DX.
    const AnsiString text = EndEllipsis ? CutTextToWidth(line, Canvas, ARect.Width() - DX) : line;
    // Left-justified text needs no measuring.
    int width = 0;
    const ui::TFontStyles st = Canvas->Font()->Style();
    // Bold or italic text is measured with DrawText in DT_CALCRECT mode, and plain text with
    // TextWidth. The width only places right-aligned and centred text.
    if (Alignment != db::taLeftJustify && (st.Contains(ui::fsBold) || st.Contains(ui::fsItalic))) {
        TRect calc{0, 0, 0, 0};
        Canvas->DrawText(text, calc, ui::DT_CALCRECT | ui::DT_NOPREFIX);
        width = calc.Width();
    } else if (Alignment != db::taLeftJustify) {
        width = Canvas->TextWidth(text);
    }
    int x;
    switch (Alignment) {
        // Right-aligned text ends three pixels short of the right edge. For centred text, Left 10,
        // Right 110 and width 40 give 10+50-20=40, and an empty or inverted rectangle puts it at
        // x=0.
        case db::taRightJustify: x = ARect.Right - width - 3; break;
        case db::taCenter:
            x = ARect.Left < ARect.Right ? ARect.Left + static_cast<int>(static_cast<unsigned>(ARect.Width()) / 2) -
                                               static_cast<int>(static_cast<unsigned>(width) / 2)
                                         : 0;
            break;
        default: x = ARect.Left + DX; break;
    }
    int y = ARect.Top;
    // y is found without DY, and DY is added back when drawing. Example: Top 0, Bottom 20, text 14
    // high, DY 2. Centre gives 1 and draws at 3, bottom gives 4 and draws at 6. Text as tall as
    // the room left keeps y at Top.
    if (Layout != editors::tlTop) {
        const int h = Canvas->TextHeight(text);
        if (h < ARect.Height() - DY) {
            if (Layout == editors::tlCenter)
                y = (ARect.Top + ARect.Bottom - h) / 2 - DY;
            else
                y = ARect.Bottom - h - DY;
        }
    }
    TBrushKeep keep(Canvas);
    if (!FillRect) Canvas->Brush()->SetStyle(ui::bsClear);
    // TextRect clips the drawn text to ARect.
    Canvas->TextRect(ARect, x, y + DY, text);
}

namespace {

// Copies six properties onto the font, Orientation among them, so putting back saved data also
// undoes a rotation.
void PutFont(ui::TFont* Font, const ui::TFontData& D) {
    Font->SetName(D.Name);
    Font->SetHeight(D.Height);
    Font->SetStyle(D.Style);
    Font->SetPitch(D.Pitch);
    Font->SetCharset(D.Charset);
    Font->SetOrientation(D.Orientation);
}

}  // namespace

ui::TFontData CreateVerticalFont(const ui::TFont* Font) {
    ui::TFontData d = Font->Data();
    // Orientation is in tenths of a degree, so 900 is a quarter turn and the baseline runs upward.
    // A face named Default, in any letter case, is swapped for a fixed face name in the copy only.
    d.Orientation = 900;
    if (rtl::SameText(d.Name, "Default")) d.Name = "MS Sans Serif";
    return d;
}

int WriteVerticalText(ui::TCanvas* Canvas, const TRect& ARect, bool FillRect, bool MeasureOnly, TTextLayout Layout,
                      int Placement, const AnsiString& Text, int DY, int DX) {
    ui::TFont* font = Canvas->Font();
    struct TFontKeep {
        ui::TFont* F;
        ui::TFontData D;
        ~TFontKeep() { PutFont(F, D); }
    } keepFont{font, font->Data()};
    // keepFont puts the saved font data back when the function leaves, including the MeasureOnly
    // return.
    PutFont(font, CreateVerticalFont(font));
    const ui::TTextMetric tm = Canvas->GetTextMetrics();
    // An italic outline font reports no overhang; its last character leans past the advance by
    // the slope over the character height.
    int overhang = tm.tmOverhang;
    if (overhang == 0 && font->Style().Contains(ui::fsItalic)) {
        const ui::TCharSlope slope = ui::CharSlope(font->Data());
        // Example: height 16, internal leading 3 and a slope with run 1 over rise 5 give 13*1/5 =
        // 2 pixels after integer division.
        overhang = (tm.tmHeight - tm.tmInternalLeading) * slope.Run / slope.Rise;
    }
    // The extent is the text's length along its upward baseline, which is the height it needs in
    // the cell. It is also what the function returns.
    const int extent = Canvas->TextWidth(Text) + overhang;
    if (MeasureOnly) return extent;
    const int textHeight = tm.tmHeight;
    int x;
    switch (Placement) {
        // Placement 1 puts the glyph column against the right edge. Placement 2 centres it with
        // the overhang included. Any other value sits DX in from the left.
        case 1: x = ARect.Right - textHeight; break;
        case 2: x = ARect.Left + ARect.Width() / 2 - (textHeight + overhang) / 2; break;
        default: x = ARect.Left + DX; break;
    }
    // The baseline runs upward, so Y is where the text starts at the bottom.
    int y;
    // The top layout starts at Top+extent, so the text ends at the top edge. For centre, Top 0,
    // height 100 and extent 40 give y 70, so the text runs from 70 up to 30.
    switch (Layout) {
        case editors::tlTop: y = ARect.Top + extent; break;
        case editors::tlBottom: y = ARect.Bottom - DY; break;
        default: y = ARect.Top + ARect.Height() / 2 + extent / 2; break;
    }
    TBrushKeep keep(Canvas);
    if (!FillRect) Canvas->Brush()->SetStyle(ui::bsClear);
    Canvas->TextRect(ARect, x, y, Text);
    return extent;
}

void DrawImageInCell(ui::TCustomImageList* Images, ui::TGraphic* Graphic, ui::TCanvas* Canvas, TAlignment Alignment,
                     int XOffset, int ImageIndex, const TRect& ARect) {
    // An image list wins over Graphic when both are given. With neither, nothing is drawn.
    int w = 0, h = 0;
    if (Images) {
        w = Images->Width();
        h = Images->Height();
    } else if (Graphic) {
        w = Graphic->Width();
        h = Graphic->Height();
    } else {
        return;
    }
    int x;
    switch (Alignment) {
        case db::taRightJustify: x = ARect.Right - w; break;
        case db::taCenter: x = (ARect.Left + ARect.Right - w) / 2; break;
        default: x = XOffset + ARect.Left; break;
    }
    // The image is centred vertically in every alignment. Right alignment puts it flush with the
    // right edge.
    const int y = (ARect.Top + ARect.Bottom - h) / 2;
    auto draw = [&] {
        if (Images)
            Images->Draw(Canvas, x, y, ImageIndex, true);
        else
            Canvas->Draw(x, y, Graphic);
    };
    // An image that fits is drawn directly. One that overflows is drawn through ARect intersected
    // with any clip already on the canvas.
    const bool inside = x >= ARect.Left && y >= ARect.Top && x + w <= ARect.Right && y + h <= ARect.Bottom;
    if (inside) {
        draw();
        return;
    }
    ui::TRegion saved;
    // GetClipRgn returns 1 only when the context has a clip region. Otherwise the restore selects
    // a null region, which removes clipping again. TRestore's destructor runs after draw, even
    // when it throws.
    const bool hadClip = Canvas->GetClipRgn(saved) == 1;
    struct TRestore {
        ui::TCanvas* C;
        const ui::TRegion* R;
        ~TRestore() { C->SelectClipRgn(R); }
    } restore{Canvas, hadClip ? &saved : nullptr};
    Canvas->IntersectClipRect(ARect);
    draw();
}

ui::TColor BrightenColor(ui::TColor Color, int Divisor) {
    const ui::TColorRef rgb = ui::ColorToRGB(Color);
    // Each channel grows by c/Divisor and is capped at 255. With Divisor 4, 200 becomes 250 and
    // 220 becomes 255. ColorToRGB first turns a system colour into its RGB value.
    auto ch = [&](int shift) {
        const int c = static_cast<int>((rgb >> shift) & 0xFF);
        return static_cast<uint32_t>(std::min(255, c + c / Divisor)) << shift;
    };
    return static_cast<ui::TColor>(ch(0) | ch(8) | ch(16));
}

TColumnEh* ColumnByFieldNameOrError(TCustomDBGridEh* Grid, const WideString& FieldName) {
    const AnsiString name = rtl::WideToAnsi(FieldName);
    TDBGridColumnsEh* cols = Grid->Columns();
    // Both names are converted to ANSI and compared with the locale-aware compare, and the first
    // column that returns 0 wins.
    for (int i = 0; i < cols->Count(); ++i)
        if (editors::CompareTextByLocale(rtl::WideToAnsi(cols->Items(i)->FieldName()), name) == 0)
            return cols->Items(i);
    // A missing name raises instead of returning null, so a result that comes back is always a
    // column.
    throw EInvalidGridOperationEh(rtl::Format("Field name '%s' not found", {name}));
}

bool TCustomDBGridEh::UsesThemedHeaders() const {
    // Themed headers need all three: a non-flat grid, active themes and dghFixed3D.
    return !Flat() && editors::ThemesActive() && FOptionsEh.Contains(dghFixed3D);
}

bool TCustomDBGridEh::DrawsFocusedRowSelection() const {
    return !Designing() && FOptions.Contains(dgRowSelect) && DefaultDrawing() && Focused();
}

namespace {

// Where a rectangle of a mirrored canvas lies once the mirroring is off: its device rectangle
// (turned round) in the window's own pixels, without the origin that places the window on its
// surface, which the canvas adds again when it draws.
TRect UnmirroredRect(ui::TCanvas* C, const TRect& R) {
    const TRect d = C->LPtoDP(R);
    const TPoint o = C->ViewportOrg();
    return TRect{d.Left - o.X, d.Top - o.Y, d.Right - o.X, d.Bottom - o.Y};
}

}  // namespace

// Switches the canvas's right-to-left mapping on or off over the whole client area.
void TCustomDBGridEh::MirrorCanvas(bool On) { MapCanvasRightToLeft(Canvas(), On, ClientWidth(), ClientHeight()); }

void TCustomDBGridEh::WriteColumnCellText(TColumnEh* Column, ui::TCanvas* ACanvas, int RightMargin, int LeftMargin,
                                          bool EndEllipsis, bool WordWrap, TTextLayout Layout, TAlignment Alignment,
                                          const AnsiString& Text, int DY, int DX, bool FillRect, const TRect& ARect) {
    // Left-to-right columns draw in place. Either way, the column's reading direction still
    // decides DT_RTLREADING.
    if (!Column->UsesRightToLeftAlignment()) {
        WriteCellText(ACanvas, ARect, FillRect, DX, DY, Text, Alignment, Layout, WordWrap, EndEllipsis, LeftMargin,
                      RightMargin, Column->UsesRightToLeftReading());
        return;
    }
    // The device rectangle of a mirrored cell is its logical one turned round, so text drawn
    // there un-mirrored reads the right way; sides of alignment and margins swap with it.
    const TRect r = UnmirroredRect(ACanvas, ARect);
    // Only left and right alignment swap; centre stays as it is.
    if (Alignment == db::taLeftJustify)
        Alignment = db::taRightJustify;
    else if (Alignment == db::taRightJustify)
        Alignment = db::taLeftJustify;
    // Mirroring goes off only after the rectangle is taken, since LPtoDP uses the current mapping.
    // The scope guard turns mirroring back on even if drawing throws.
    MirrorCanvas(false);
    rtl::TScopeExit remirror([this] { MirrorCanvas(true); });
    // The margins are passed swapped, with the right margin as left and the left as right.
    WriteCellText(ACanvas, r, FillRect, DX, DY, Text, Alignment, Layout, WordWrap, EndEllipsis, RightMargin, LeftMargin,
                  Column->UsesRightToLeftReading());
}

void TCustomDBGridEh::DrawButtonFaceMirrored(ui::HDC DC, const TRect& Rect, ui::TColor BackColor, int Style,
                                             int DownPart, bool Flat, bool Active, bool Enabled,
                                             editors::TCheckBoxState State) {
    if (!UsesRightToLeftAlignment()) {
        editors::DrawEditButtonFace(DC, Rect, BackColor, Style, DownPart, Flat, Active, Enabled, State);
        return;
    }
    // The same pattern holds as for cell text: the device rectangle is taken while mirrored, and
    // the face is drawn there with mirroring off for this call only.
    const TRect r = UnmirroredRect(DC, Rect);
    MirrorCanvas(false);
    rtl::TScopeExit remirror([this] { MirrorCanvas(true); });
    editors::DrawEditButtonFace(DC, r, BackColor, Style, DownPart, Flat, Active, Enabled, State);
}

}  // namespace grid
