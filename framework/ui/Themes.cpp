// The flat theme painter.
#include "framework/ui/Themes.h"

#include <algorithm>

namespace ui {

namespace {

constexpr TColor Rgb(uint8_t R, uint8_t G, uint8_t B) { return static_cast<TColor>(RGB(R, G, B)); }

// The look functions build this with positional braces, so the field order (Fill, Border, Glyph,
// BorderWidth) is part of every table below.
struct TLook {
    TColor Fill = clNone;    // clNone: background left alone
    TColor Border = clNone;  // clNone: no frame
    TColor Glyph = clNone;
    int BorderWidth = 1;
};

// Offset of a detail inside its group of states.
TThemeState GroupState(int Part, int First, int Size) {
    // Takes Part's offset from First, wrapped by Size, and maps 0 to 3 onto Normal, Hot, Pressed
    // and Disabled; any other remainder gives Defaulted. For example, Part = First + 6 with Size 4
    // leaves 2, so Pressed. With Size 5 an offset of 4 gives Defaulted. A Part below First gives a
    // negative remainder, which also falls to Defaulted.
    int offset = (Part - First) % Size;
    switch (offset) {
        case 0: return TThemeState::Normal;
        case 1: return TThemeState::Hot;
        case 2: return TThemeState::Pressed;
        case 3: return TThemeState::Disabled;
        default: return TThemeState::Defaulted;
    }
}

// Draws Width nested one-pixel frames, each inset by one from the last. It stops early once the
// rectangle has no area left.
void Frame(TCanvas& C, TRect R, TColor Color, int Width) {
    for (int i = 0; i < Width && !R.IsEmpty(); ++i) {
        FrameRectColor(&C, R, Color);
        R.Inflate(-1, -1);
    }
}

enum class TDir { Up, Down, Left, Right };

// A solid triangle of Steps rows centred in R; by default a fifth of R's smaller side.
void Arrow(TCanvas& C, const TRect& R, TDir Dir, TColor Color, int Steps = 0) {
    // Unless Steps is given, the row count is a fifth of the smaller side, rounded and at least 1.
    // A 16x16 rect gives (16+1)/5 = 3 rows.
    int size = std::min(R.Width(), R.Height());
    int steps = Steps > 0 ? Steps : std::max(1, (size + 1) / 5);
    bool vertical = Dir == TDir::Up || Dir == TDir::Down;
    int cx = R.Left + (R.Width() - 1) / 2, cy = R.Top + (R.Height() - 1) / 2;
    // Centres the rows along the arrow's axis. Each row is 2*half+1 pixels across, centred on cx
    // or cy.
    int start = vertical ? (R.Top + R.Bottom - steps) / 2 : (R.Left + R.Right - steps) / 2;
    for (int i = 0; i < steps; ++i) {
        // Up and Left start at the tip (half 0) and widen. Down and Right reverse the order. With
        // 3 steps pointing up, the rows are 1, 3 and 5 pixels wide.
        int half = (Dir == TDir::Down || Dir == TDir::Right) ? steps - 1 - i : i;
        if (vertical)
            C.FillSolid({cx - half, start + i, cx + half + 1, start + i + 1}, Color);
        else
            C.FillSolid({start + i, cy - half, start + i + 1, cy + half + 1}, Color);
    }
}

// The border takes the outer BorderWidth pixels and the fill covers only what is left inside.
// Without a border the fill covers all of R. A clNone fill leaves the interior untouched.
void Paint(TCanvas& C, const TRect& R, const TLook& L) {
    TRect inner = R;
    if (L.Border != clNone) {
        Frame(C, R, L.Border, L.BorderWidth);
        inner.Inflate(-L.BorderWidth, -L.BorderWidth);
    }
    if (L.Fill != clNone && !inner.IsEmpty()) C.FillSolid(inner, L.Fill);
}

TLook PushLook(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return {Rgb(229, 241, 251), Rgb(0, 120, 215), clNone};
        case TThemeState::Pressed: return {Rgb(204, 228, 247), Rgb(0, 84, 153), clNone};
        case TThemeState::Disabled: return {Rgb(204, 204, 204), Rgb(191, 191, 191), clNone};
        // The default push button differs from Normal only by its accent border, which is two
        // pixels wide.
        case TThemeState::Defaulted: return {Rgb(225, 225, 225), Rgb(0, 120, 215), clNone, 2};
        default: return {Rgb(225, 225, 225), Rgb(173, 173, 173), clNone};
    }
}

TLook BoxLook(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return {Rgb(255, 255, 255), Rgb(0, 120, 215), Rgb(0, 120, 215)};
        case TThemeState::Pressed: return {Rgb(204, 228, 247), Rgb(0, 84, 153), Rgb(0, 84, 153)};
        case TThemeState::Disabled: return {Rgb(230, 230, 230), Rgb(188, 188, 188), Rgb(188, 188, 188)};
        default: return {Rgb(255, 255, 255), Rgb(51, 51, 51), Rgb(51, 51, 51)};
    }
}

// No border colour; the glyph colour is what callers pass on to Arrow.
TLook ArrowButtonLook(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return {Rgb(218, 218, 218), clNone, Rgb(0, 0, 0)};
        case TThemeState::Pressed: return {Rgb(96, 96, 96), clNone, Rgb(255, 255, 255)};
        case TThemeState::Disabled: return {Rgb(240, 240, 240), clNone, Rgb(191, 191, 191)};
        default: return {Rgb(240, 240, 240), clNone, Rgb(96, 96, 96)};
    }
}

TLook ComboButtonLook(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return {Rgb(229, 241, 251), Rgb(126, 180, 234), Rgb(0, 0, 0)};
        case TThemeState::Pressed: return {Rgb(204, 228, 247), Rgb(86, 157, 229), Rgb(0, 0, 0)};
        case TThemeState::Disabled: return {Rgb(240, 240, 240), clNone, Rgb(191, 191, 191)};
        default: return {Rgb(255, 255, 255), clNone, Rgb(96, 96, 96)};
    }
}

TLook HeaderLook(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return {Rgb(217, 235, 249), clNone, clNone};
        case TThemeState::Pressed: return {Rgb(188, 220, 244), clNone, clNone};
        default: return {Rgb(255, 255, 255), clNone, clNone};
    }
}

TLook ToolButtonLook(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return {Rgb(229, 241, 251), Rgb(204, 232, 255), clNone};
        case TThemeState::Pressed: return {Rgb(204, 228, 247), Rgb(153, 209, 255), clNone};
        case TThemeState::Checked: return {Rgb(204, 232, 255), Rgb(153, 209, 255), clNone};
        case TThemeState::CheckedHot: return {Rgb(204, 228, 247), Rgb(153, 209, 255), clNone};
        // Normal and Disabled return all clNone, so Paint draws nothing and the parent shows
        // through.
        default: return {};
    }
}

TRect CentredSquare(const TRect& R, int Side) {
    // The side is clamped to R's size and then centred. R 20x16 with side 13 puts the square 3
    // pixels in from the left and 1 from the top.
    Side = std::min({Side, R.Width(), R.Height()});
    return Bounds(R.Left + (R.Width() - Side) / 2, R.Top + (R.Height() - Side) / 2, Side, Side);
}

void Tick(TCanvas& C, const TRect& Box, TColor Color) {
    // Two strokes two pixels thick: down to the knee at a third of the width, then up to the right.
    TRect in = Box;
    // With the 13-pixel box used by DrawButton this leaves w = 7 and knee = 2. Column 0 starts two
    // rows above kneeTop, column 2 at kneeTop, and column 6 four rows above it.
    in.Inflate(-3, -3);
    int w = in.Width();
    // Too narrow to draw strokes, so the mark becomes a solid block.
    if (w < 3) {
        C.FillSolid(in, Color);
        return;
    }
    int knee = (w - 1) / 3;
    int kneeTop = in.Bottom - 2;
    for (int j = 0; j < w; ++j) {
        int top = j <= knee ? kneeTop - (knee - j) : kneeTop - (j - knee);
        C.FillSolid({in.Left + j, top, in.Left + j + 1, top + 2}, Color);
    }
}

void DrawButton(TCanvas& C, int Part, const TRect& R) {
    // Relies on the group box parts following all push, radio and check parts in the enum. Each of
    // them gets only a light frame.
    if (Part >= int(tbGroupBoxNormal)) {
        Frame(C, R, Rgb(220, 220, 220), 1);
        return;
    }
    const int pushFirst = int(tbPushButtonNormal);
    if (Part >= pushFirst && Part <= int(tbPushButtonDefaulted)) {
        // Push buttons come in groups of five states, so Defaulted is reachable here.
        Paint(C, R, PushLook(GroupState(Part, pushFirst, 5)));
        return;
    }
    // Any part that is neither a push button, a group box nor a radio button is treated as a check
    // box.
    const bool radio = Part >= int(tbRadioButtonUncheckedNormal) && Part <= int(tbRadioButtonCheckedDisabled);
    const int first = radio ? int(tbRadioButtonUncheckedNormal) : int(tbCheckBoxUncheckedNormal);
    const int group = (Part - first) / 4;  // 0 unchecked, 1 checked, 2 mixed
    const TLook look = BoxLook(GroupState(Part, first, 4));
    const TRect box = CentredSquare(R, 13);
    if (radio) {
        // The saved DC puts back the pen and brush changed for the ellipses.
        TSavedDC saved(C);
        C.Pen()->SetStyle(psSolid);
        C.Pen()->SetWidth(1);
        C.Pen()->SetColor(look.Border);
        C.Brush()->SetColor(look.Fill);
        C.Ellipse(box);
        if (group == 1) {
            TRect dot = box;
            // Insetting the 13-pixel circle by 4 on each side leaves a 5-pixel dot in the glyph
            // colour.
            dot.Inflate(-4, -4);
            C.Pen()->SetColor(look.Glyph);
            C.Brush()->SetColor(look.Glyph);
            C.Ellipse(dot);
        }
        return;
    }
    // Check boxes are square. A checked one gets the tick, and a mixed one gets a block inset by
    // 3.
    Paint(C, box, look);
    if (group == 1) {
        Tick(C, box, look.Glyph);
    } else if (group == 2) {
        TRect mark = box;
        mark.Inflate(-3, -3);
        C.FillSolid(mark, look.Glyph);
    }
}

void DrawHeader(TCanvas& C, int Part, const TRect& R) {
    // Sort arrows are drawn straight onto whatever is beneath them, with no background.
    if (Part == int(thHeaderSortArrowSortedUp) || Part == int(thHeaderSortArrowSortedDown)) {
        Arrow(C, R, Part == int(thHeaderSortArrowSortedUp) ? TDir::Up : TDir::Down, Rgb(96, 96, 96));
        return;
    }
    // Header items come in groups of three, so their offsets map only to Normal, Hot and Pressed.
    Paint(C, R, HeaderLook(GroupState(Part, int(thHeaderItemNormal), 3)));
    // Separator on the right and a line along the bottom.
    C.FillSolid({R.Right - 1, R.Top, R.Right, R.Bottom}, Rgb(229, 229, 229));
    C.FillSolid({R.Left, R.Bottom - 1, R.Right, R.Bottom}, Rgb(229, 229, 229));
}

void DrawScrollBar(TCanvas& C, int Part, const TRect& R) {
    if (Part >= int(tsArrowBtnUpNormal) && Part <= int(tsArrowBtnRightDisabled)) {
        int offset = Part - int(tsArrowBtnUpNormal);
        // Arrow parts come in runs of four states per direction. The run index is cast straight to
        // TDir, so both enums must list Up, Down, Left, Right in the same order. Part =
        // tsArrowBtnUpNormal + 9 gives run 2 (Left) and state offset 1 (Hot).
        TDir dir = static_cast<TDir>(offset / 4);
        TLook look = ArrowButtonLook(GroupState(Part, int(tsArrowBtnUpNormal), 4));
        Paint(C, R, look);
        Arrow(C, R, dir, look.Glyph);
        return;
    }
    if (Part >= int(tsThumbBtnHorzNormal) && Part <= int(tsThumbBtnVertDisabled)) {
        TThemeState s = GroupState(Part, int(tsThumbBtnHorzNormal), 4);
        // The thumb is a plain block whose shade tracks the state.
        TColor fill = s == TThemeState::Hot        ? Rgb(166, 166, 166)
                      : s == TThemeState::Pressed  ? Rgb(96, 96, 96)
                      : s == TThemeState::Disabled ? Rgb(240, 240, 240)
                                                   : Rgb(205, 205, 205);
        C.FillSolid(R, fill);
        return;
    }
    if (Part >= int(tsUpperTrackHorzNormal) && Part <= int(tsLowerTrackVertNormal)) {
        // Tracks ignore state and are drawn in one flat colour.
        C.FillSolid(R, Rgb(240, 240, 240));
        return;
    }
    // Size box: a triangle of grip dots in the corner.
    bool right = Part == int(tsSizeBoxRightAlign);
    // Row r holds r+1 dots, each 2x2 on a 3-pixel pitch, and the last row sits 3 pixels above the
    // bottom. Right-aligned dots run leftwards from the right edge. Any other part left over here,
    // left-aligned included, grows from the left edge.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col <= row; ++col) {
            int x = right ? R.Right - 3 - 3 * col : R.Left + 1 + 3 * col;
            int y = R.Bottom - 3 - 3 * (2 - row);
            C.FillSolid({x, y, x + 2, y + 2}, Rgb(160, 160, 160));
        }
}

TColor EditBorder(TThemeState S) {
    switch (S) {
        case TThemeState::Hot: return Rgb(23, 23, 23);
        case TThemeState::Pressed: return Rgb(0, 120, 215);  // focused
        case TThemeState::Disabled: return Rgb(204, 204, 204);
        default: return Rgb(122, 122, 122);
    }
}

void DrawTab(TCanvas& C, int Part, const TRect& R) {
    const TColor border = Rgb(217, 217, 217);
    // The pane is the only tab part with a full border and white fill.
    if (Part == int(ttPane)) {
        Paint(C, R, {Rgb(255, 255, 255), border, clNone});
        return;
    }
    TColor fill = Rgb(240, 240, 240);
    // Normal and disabled items both keep the default grey.
    if (Part == int(ttTabItemHot))
        fill = Rgb(216, 234, 249);
    else if (Part == int(ttTabItemSelected))
        fill = Rgb(255, 255, 255);
    // Open at the bottom, where the tab meets its page.
    C.FillSolid(R, fill);
    // Top, left and right edges only.
    C.FillSolid({R.Left, R.Top, R.Right, R.Top + 1}, border);
    C.FillSolid({R.Left, R.Top, R.Left + 1, R.Bottom}, border);
    C.FillSolid({R.Right - 1, R.Top, R.Right, R.Bottom}, border);
}

}  // namespace

// Part 0 always counts as Normal. Otherwise each element decodes its own part numbering, either by
// groups through GroupState or by explicit cases.
TThemeState TThemeServices::StateOf(const TThemedElementDetails& D) noexcept {
    const int p = D.Part;
    if (p == 0) return TThemeState::Normal;
    switch (D.Element) {
        case teButton:
            if (p <= int(tbPushButtonDefaulted)) return GroupState(p, int(tbPushButtonNormal), 5);
            if (p == int(tbGroupBoxDisabled)) return TThemeState::Disabled;
            if (p == int(tbGroupBoxNormal)) return TThemeState::Normal;
            // Radio and check box parts both take the first radio part as their base for the
            // modulo-4 state.
            return GroupState(p, int(tbRadioButtonUncheckedNormal), 4);
        case teEdit: return GroupState(p, int(teEditBorderNormal), 4);
        case teTab:
            switch (static_cast<TThemedTab>(p)) {
                case ttTabItemHot: return TThemeState::Hot;
                case ttTabItemSelected: return TThemeState::Checked;
                case ttTabItemDisabled: return TThemeState::Disabled;
                default: return TThemeState::Normal;
            }
        case teComboBox: return GroupState(p, int(tcDropDownButtonNormal), 4);
        case teHeader:
            // Sort arrows have no state of their own.
            if (p >= int(thHeaderSortArrowSortedUp)) return TThemeState::Normal;
            return GroupState(p, int(thHeaderItemNormal), 3);
        case teScrollBar:
            // Tracks and the size box, which sit above the last thumb part, report Normal.
            if (p > int(tsThumbBtnVertDisabled)) return TThemeState::Normal;
            return GroupState(p, int(tsArrowBtnUpNormal), 4);
        case teSpin: return GroupState(p, int(tsUpNormal), 4);
        case teToolBar:
            switch (static_cast<TThemedToolBar>(p)) {
                case ttbButtonHot: return TThemeState::Hot;
                case ttbButtonPressed: return TThemeState::Pressed;
                case ttbButtonDisabled: return TThemeState::Disabled;
                case ttbButtonChecked: return TThemeState::Checked;
                case ttbButtonCheckedHot: return TThemeState::CheckedHot;
                default: return TThemeState::Normal;
            }
    }
    // Elements not listed above report Normal.
    return TThemeState::Normal;
}

void TThemeServices::SetThemesEnabled(bool Value) {
    // Only a real change fires OnThemeChange, and it is called with nullptr.
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (OnThemeChange) OnThemeChange(nullptr);
}

void TThemeServices::DrawElement(HDC DC, const TThemedElementDetails& Details, const TRect& R, const TRect* Clip) {
    // Nothing is drawn for a null DC, part 0 or an empty rectangle.
    if (!DC || Details.Part == 0 || R.IsEmpty()) return;
    TCanvas& C = *DC;
    // The saved DC undoes the clip intersection and any pen, brush or colour changes once the
    // element is drawn.
    TSavedDC saved(C);
    if (Clip) C.IntersectClipRect(*Clip);
    // Combo, spin and toolbar elements paint from this state. Buttons, headers, scroll bars and
    // tabs decode Part again in their own helpers.
    const TThemeState state = StateOf(Details);
    switch (Details.Element) {
        case teButton: DrawButton(C, Details.Part, R); break;
        case teComboBox: {
            TLook look = ComboButtonLook(state);
            Paint(C, R, look);
            Arrow(C, R, TDir::Down, look.Glyph);
            break;
        }
        case teHeader: DrawHeader(C, Details.Part, R); break;
        case teScrollBar: DrawScrollBar(C, Details.Part, R); break;
        case teSpin: {
            TLook look = ArrowButtonLook(state);
            Paint(C, R, look);
            // A spin half is wide and low: the arrow takes its width from the button (a quarter)
            // and keeps a pixel clear of the border above and below.
            const int steps = std::max(1, std::min((R.Width() + 1) / 4, (R.Height() - 2) / 2 + 1));
            // The row count is the smaller of a quarter of the width and what fits with a pixel
            // clear above and below. A 17x9 half gives min(18/4, 7/2+1) = min(4, 4) = 4 rows.
            Arrow(C, R, Details.Part >= int(tsDownNormal) ? TDir::Down : TDir::Up, look.Glyph, steps);
            break;
        }
        case teToolBar: Paint(C, R, ToolButtonLook(state)); break;
        // Edits get a one-pixel frame only, and the interior is left for the control to fill.
        case teEdit: Frame(C, R, EditBorder(state), 1); break;
        case teTab: DrawTab(C, Details.Part, R); break;
    }
}

// The DC is unused. Only push buttons among the button parts are inset, by 3. Radio buttons, check
// boxes and group boxes keep the full rectangle.
TRect TThemeServices::ContentRect(HDC, const TThemedElementDetails& Details, const TRect& R) const {
    TRect r = R;
    switch (Details.Element) {
        case teButton:
            if (Details.Part >= int(tbPushButtonNormal) && Details.Part <= int(tbPushButtonDefaulted))
                r.Inflate(-3, -3);
            break;
        case teHeader: r.Inflate(-4, -1); break;
        case teToolBar: r.Inflate(-2, -2); break;
        default: r.Inflate(-1, -1); break;
    }
    return r;
}

TColor TThemeServices::TextColor(const TThemedElementDetails& Details) const {
    TThemeState s = StateOf(Details);
    // Text colour depends only on whether StateOf reports Disabled.
    if (s == TThemeState::Disabled) return Rgb(131, 131, 131);
    return Rgb(0, 0, 0);
}

void TThemeServices::DrawText(HDC DC, const TThemedElementDetails& Details, const AnsiString& Text, TRect R,
                              unsigned Flags) {
    if (!DC) return;
    // The saved DC restores the text colour and background mode afterwards. The transparent mode
    // lets the element painted beneath show through the text.
    TSavedDC saved(*DC);
    DC->SetTextColor(TextColor(Details));
    DC->SetBkMode(TRANSPARENT);
    DC->DrawText(Text, R, Flags);
}

// True where DrawElement leaves pixels unpainted: radio buttons, check boxes and group boxes draw
// only a centred box or a frame, and Normal toolbar buttons draw nothing. Sort arrows and the size
// box draw only a glyph. Edits draw only their frame.
bool TThemeServices::HasTransparentParts(const TThemedElementDetails& Details) const {
    switch (Details.Element) {
        case teButton: return Details.Part > int(tbPushButtonDefaulted);
        case teToolBar: return true;
        case teEdit: return true;  // a frame only
        case teHeader: return Details.Part >= int(thHeaderSortArrowSortedUp);
        case teScrollBar: return Details.Part >= int(tsSizeBoxRightAlign);
        default: return false;
    }
}

TThemeServices& ThemeServices() {
    // One shared instance, built on the first call.
    static TThemeServices services;
    return services;
}

void ScrollThumb(int Length, int Arrow, int Min, int Max, int Page, int Pos, int& Start, int& Size) {
    // The track is the length between the two arrow squares, and range counts the scroll
    // positions, never below 1. Length 200, Arrow 17, Min 0, Max 99, Page 10 gives track 166,
    // range 100, Size max(8, 16) = 16 and maxPos 90. Pos 45 then gives Start = 17 + 150*45/90 =
    // 92, measured from the bar's leading edge.
    const int track = std::max(Length - 2 * Arrow, 0);
    const int range = std::max(Max - Min + 1, 1);
    const int page = std::max(Page, 1);
    // Without a page the thumb is as long as an arrow is wide.
    Size = std::min(track, Page > 0 ? std::max(8, track * page / range) : Arrow);
    // The last position is where the page still fits. It is kept at least 1 so the division below
    // never hits zero.
    const int maxPos = std::max(Max - std::max(page - 1, 0) - Min, 1);
    Start = Arrow + (track - Size) * std::clamp(Pos - Min, 0, maxPos) / maxPos;
}

int ScrollThumbPos(int Length, int Arrow, int Min, int Max, int Page, int Start) {
    int s = 0, size = 0;
    // Only the thumb size is wanted, and it does not depend on the position passed.
    ScrollThumb(Length, Arrow, Min, Max, Page, Min, s, size);
    const int room = std::max(Length - 2 * Arrow - size, 1);
    const int maxPos = std::max(Max - std::max(std::max(Page, 1) - 1, 0) - Min, 1);
    const int at = std::clamp(Start - Arrow, 0, room);
    // This is the inverse of ScrollThumb, rounded to the nearest position. Start 92 from the
    // example above gives at 75 and room 150, so (75*90 + 75)/150 = 45.
    return Min + (at * maxPos + room / 2) / room;
}

void DrawScrollBarParts(HDC DC, const TRect& R, bool Vertical, int ThumbStart, int ThumbSize, bool Enabled,
                        bool ThumbPressed) {
    // Each arrow button is a square whose side is the bar's thickness. ThumbStart is an offset
    // from R's leading edge, as ScrollThumb produces it.
    const int arrow = Vertical ? R.Width() : R.Height();
    const int len = Vertical ? R.Height() : R.Width();
    const TRect first =
        Vertical ? Rect(R.Left, R.Top, R.Right, R.Top + arrow) : Rect(R.Left, R.Top, R.Left + arrow, R.Bottom);
    const TRect last =
        Vertical ? Rect(R.Left, R.Bottom - arrow, R.Right, R.Bottom) : Rect(R.Right - arrow, R.Top, R.Right, R.Bottom);
    const TRect thumb = Vertical ? Rect(R.Left, R.Top + ThumbStart, R.Right, R.Top + ThumbStart + ThumbSize)
                                 : Rect(R.Left + ThumbStart, R.Top, R.Left + ThumbStart + ThumbSize, R.Bottom);
    // The thumb needs the bar to be enabled, to have a size and to leave room between the arrows.
    const bool hasThumb = Enabled && ThumbSize > 0 && len > 2 * arrow;
    // Without themes the classic frame controls are drawn instead.
    if (!ThemeServices().ThemesEnabled()) {
        FillRectColor(DC, R, clScrollBar);
        const unsigned off = Enabled ? 0 : DFCS_INACTIVE;
        DrawFrameControl(DC, first, DFC_SCROLL, (Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | off);
        DrawFrameControl(DC, last, DFC_SCROLL, (Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | off);
        if (hasThumb) DrawFrameControl(DC, thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
        return;
    }
    TThemeServices& t = ThemeServices();
    // The track is painted across the whole bar first, so the arrows and thumb drawn afterwards
    // cover it.
    t.DrawElement(DC, t.GetElementDetails(Vertical ? tsUpperTrackVertNormal : tsUpperTrackHorzNormal), R);
    // Adding 3 moves Normal to Disabled within each arrow's group of four states.
    const int d = Enabled ? 0 : 3;
    t.DrawElement(DC,
                  t.GetElementDetails(TThemedScrollBar(int(Vertical ? tsArrowBtnUpNormal : tsArrowBtnLeftNormal) + d)),
                  first);
    t.DrawElement(
        DC, t.GetElementDetails(TThemedScrollBar(int(Vertical ? tsArrowBtnDownNormal : tsArrowBtnRightNormal) + d)),
        last);
    if (hasThumb) {
        TRect inner = thumb;
        // A flat thumb narrower than the bar, as a modern desktop draws it.
        if (Vertical)
            inner.Inflate(-2, 0);
        else
            inner.Inflate(0, -2);
        // Adding 2 selects the Pressed thumb; no Hot thumb is drawn from here.
        t.DrawElement(DC,
                      t.GetElementDetails(TThemedScrollBar(int(Vertical ? tsThumbBtnVertNormal : tsThumbBtnHorzNormal) +
                                                           (ThumbPressed ? 2 : 0))),
                      inner);
    }
}

}  // namespace ui
