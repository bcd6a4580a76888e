/*
 * Paints the small graphic elements of editor controls (check squares, drop-down, ellipsis, spin
 * and plus/minus button faces, centred images, tree lines, dotted lines and gradients), places
 * drop-down lists on screen and removes queued clicks. Each face has a themed path through
 * ThemeServices and a classic path through DrawFrameControl or DrawEdge, chosen per call by
 * ThemesActive. DrawEditButtonFace is the entry point for button faces: while UseButtonBitmapCache
 * is set it asks the process-wide TButtonsBitmapCache for a bitmap keyed by size and state, which
 * on a miss is drawn by DrawCheckSquare or DrawButtonFaceKind and then copied to the target DC.
 * The flat button width and the check-box size are computed once, on the first query, in a fixed
 * order. The placement functions pick a side and a position inside the monitor work area and
 * report the sides they chose to the drop-down through WM_DROPDOWNPLACED.
 */
#include "controls/editors/ToolCtrlsEh_Draw.h"

#include <algorithm>
#include <cstdlib>

#include "framework/rtl/SysUtils.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"
#include "framework/ui/Themes.h"

namespace editors {

using namespace ui;

// Read on each DrawEditButtonFace call; when false, faces are painted straight onto the target DC
// and the cache is not touched.
bool UseButtonBitmapCache = true;

namespace {

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4; every scaled size below goes through it.
int Round(double V) { return static_cast<int>(rtl::BankersRound(V)); }

// The three unit-wide metrics; each stays 0 until its start-up step fills it.
struct TUnitValues {
    int FlatWidth = 0;
    int CheckWidth = 0;
    int CheckHeight = 0;
};

// LoadCheckBoxSize writes here rather than through UnitValues, so the start-up lambda in
// UnitValues does not re-enter its own static initialisation.
TUnitValues& RawUnitValues() {
    static TUnitValues v;
    return v;
}

// The flat width first, then the face cache, then the check-box size, as the unit starts.
TUnitValues& UnitValues() {
    // Runs once, on the first call to any size accessor; calling ButtonsBitmapCache here only
    // constructs the cache. If the system bitmap fails to load, the check size stays 0.
    static const bool started = [] {
        RawUnitValues().FlatWidth = ComputeFlatButtonWidth();
        ButtonsBitmapCache();
        LoadCheckBoxSize();
        return true;
    }();
    (void)started;
    return RawUnitValues();
}

TColor SysBrush(int Index) { return GetSysColorBrush(Index); }

// Offset of the disabled / pressed / hot / normal state inside a themed element's group.
int ThemeStateOffset(bool Enabled, bool Pressed, bool Active) {
    if (!Enabled) return 3;
    if (Pressed) return 2;
    if (Active) return 1;
    return 0;
}

// The largest square centred in R; the odd pixel goes to the far side.
TRect CentredSquare(TRect R) {
    const int w = R.Width(), h = R.Height();
    // Example: a 10×7 rectangle gives Left += 1 and Right = Left + 7, which leaves 2 spare pixels
    // on the right.
    if (w > h) {
        R.Left += (w - h) / 2;
        R.Right = R.Left + h;
    } else if (h > w) {
        R.Top += (h - w) / 2;
        R.Bottom = R.Top + w;
    }
    return R;
}

// Background of the ellipsis and plus/minus faces; answers the rectangle left for the symbol.
TRect DrawSymbolBackground(HDC DC, const TRect& Rect, bool Enabled, bool Pressed, bool Flat, bool Active,
                           bool FillInner) {
    TRect R = Rect;
    // The symbol rectangle shrinks by 1 px for flat faces and by 2 px for raised ones, on both the
    // themed and the classic path.
    if (ThemesActive()) {
        const int off = ThemeStateOffset(Enabled, Pressed, Active);
        if (Flat) {
            ThemeServices().DrawElement(
                DC, TThemeServices::GetElementDetails(TThemedToolBar(int(ttbButtonNormal) + off)), R);
            R.Inflate(-1, -1);
        } else {
            ThemeServices().DrawElement(
                DC, TThemeServices::GetElementDetails(TThemedButton(int(tbPushButtonNormal) + off)), R);
            R.Inflate(-2, -2);
        }
    } else if (Flat) {
        FillRectColor(DC, R, SysBrush(COLOR_BTNFACE));
        R.Inflate(-1, -1);
    } else {
        TRect e = R;
        DrawEdge(DC, e, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        R.Inflate(-2, -2);
        // Plus/minus passes true and so gets the interior refilled with the face colour; the
        // ellipsis passes false.
        if (FillInner) FillRectColor(DC, R, SysBrush(COLOR_BTNFACE));
    }
    return R;
}

// Enabled symbols in the button text colour; disabled ones embossed (highlight copy, then shadow).
template <class Paint>
void PaintSymbol(bool Enabled, Paint&& P) {
    // Shift 1 paints the highlight copy one pixel right and down; it is painted first so that the
    // shadow copy at shift 0 lies on top of it.
    if (Enabled) {
        P(0, SysBrush(COLOR_BTNTEXT));
    } else {
        P(1, SysBrush(COLOR_BTNHIGHLIGHT));
        P(0, SysBrush(COLOR_BTNSHADOW));
    }
}

// A zero-width or zero-height bitmap draws nothing. Callers build the key from R, so source and
// destination sizes match and StretchBlt copies pixel for pixel.
void BlitFace(HDC DC, const TRect& R, const TButtonBitmapKey& Key) {
    TBitmap* b = ButtonsBitmapCache().GetBitmap(Key);
    if (b->Empty()) return;
    DC->StretchBlt(R.Left, R.Top, R.Width(), R.Height(), b->Canvas(), 0, 0, b->Width(), b->Height(), SRCCOPY);
}

}  // namespace

// Each accessor triggers the one-time start-up in UnitValues before it reads its value.
int FlatButtonWidth() { return UnitValues().FlatWidth; }
int CheckBoxWidth() { return UnitValues().CheckWidth; }
int CheckBoxHeight() { return UnitValues().CheckHeight; }

// The system bitmap is a grid of four columns by three rows, so a 52×39 bitmap gives a 13×13 box.
// On failure the earlier values are kept (0 at start-up).
void LoadCheckBoxSize() {
    TBitmap b;
    if (!LoadSystemBitmap(&b, OBM_CHECKBOXES)) return;
    RawUnitValues().CheckWidth = b.Width() / 4;
    RawUnitValues().CheckHeight = b.Height() / 3;
}

bool ThemesActive() { return ThemeServices().ThemesEnabled(); }

// ---------------------------------------------------------------------------------------------
// Face cache

TBitmap* TButtonsBitmapCache::GetBitmap(TButtonBitmapKey Key) {
    // Negative sizes are clamped before the lookup, so widths of -3 and 0 share one entry.
    Key.Width = std::max(Key.Width, 0);
    Key.Height = std::max(Key.Height, 0);
    // Linear search by full key equality; its cost grows with the number of distinct keys until
    // Clear.
    for (const TButtonBitmapInfoBitmapEh& e : FEntries)
        if (e.Key == Key) return e.Bitmap.get();
    TButtonBitmapInfoBitmapEh e{Key, rtl::TOwnedPtr<TBitmap>(rtl::Create<TBitmap>())};
    e.Bitmap->SetSize(Key.Width, Key.Height);
    // A zero-sized bitmap stays blank but is still stored, so the same key does not miss again.
    if (!e.Bitmap->Empty()) {
        const TRect r{0, 0, Key.Width, Key.Height};
        HDC dc = e.Bitmap->Canvas();
        // Style 3 is drawn by the check-square painter and the other styles below 6 by
        // DrawButtonFaceKind; any other style leaves the bitmap blank.
        if (Key.Style == bfsCheckBox)
            DrawCheckSquare(dc, r, TCheckBoxState(Key.State), Key.Active, Key.Pressed, Key.Flat, Key.Enabled);
        else if (Key.Style < 6)
            DrawButtonFaceKind(dc, Key.Style, r, Key.Enabled, Key.Flat, Key.Active, Key.Pressed, Key.LowerHalf);
    }
    // The vector holds owning pointers, so a pointer already returned stays valid when later
    // entries are added; Clear destroys every bitmap.
    FEntries.push_back(std::move(e));
    return FEntries.back().Bitmap.get();
}

TButtonsBitmapCache& ButtonsBitmapCache() {
    static TButtonsBitmapCache cache;
    return cache;
}

void FlushButtonBitmapCache() { ButtonsBitmapCache().Clear(); }

// ---------------------------------------------------------------------------------------------
// Faces

void DrawCheckSquare(HDC DC, const TRect& Rect, TCheckBoxState State, bool Active, bool Pressed, bool Flat,
                     bool Enabled) {
    // Flags for the classic path; grayed is drawn as a three-state box that is also checked.
    TRect sq = CentredSquare(Rect);
    unsigned flags = DFCS_BUTTONCHECK;
    if (State == cbChecked) flags |= DFCS_CHECKED;
    if (State == cbGrayed) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (!Enabled) flags |= DFCS_INACTIVE;
    if (Pressed) flags |= DFCS_PUSHED;
    int saved = 0;
    if (Flat) {
        // The control's own 3-D border must fall outside the visible square.
        saved = DC->SaveDC();
        TRect clip = sq;
        clip.Inflate(-1, -1);
        DC->IntersectClipRect(clip);
        // The drawn square grows by 1 px while the clip is 1 px inside the original square. For a
        // 13-px square this draws 15 px and shows 11, so the frame control's own border is cut
        // off.
        sq.Inflate(1, 1);
    }
    // The themed path draws into the full Rect rather than the square and uses only the normal
    // (+0) or disabled (+3) state. In flat mode it is still clipped.
    if (ThemesActive()) {
        TThemedButton base = State == cbChecked  ? tbCheckBoxCheckedNormal
                             : State == cbGrayed ? tbCheckBoxMixedNormal
                                                 : tbCheckBoxUncheckedNormal;
        TThemedButton d = TThemedButton(int(base) + (Enabled ? 0 : 3));
        ThemeServices().DrawElement(DC, TThemeServices::GetElementDetails(d), Rect);
    } else {
        DrawFrameControl(DC, sq, DFC_BUTTON, flags);
    }
    // After the restore, the square is back to its original size; a 1-px ring is drawn in the face
    // colour when active and in the shadow colour otherwise.
    if (Flat) {
        DC->RestoreDC(saved);
        sq.Inflate(-1, -1);
        FrameRectColor(DC, sq, SysBrush(Active ? COLOR_BTNFACE : COLOR_BTNSHADOW));
    }
}

void DrawDropDownFace(HDC DC, const TRect& Rect, bool Enabled, bool Pressed, bool Active, bool Flat) {
    // The themed drop-down ignores Flat; only the state offset changes the element.
    if (ThemesActive()) {
        const int off = ThemeStateOffset(Enabled, Pressed, Active);
        ThemeServices().DrawElement(
            DC, TThemeServices::GetElementDetails(TThemedComboBox(int(tcDropDownButtonNormal) + off)), Rect);
        return;
    }
    unsigned flags = DFCS_SCROLLCOMBOBOX;
    if (Pressed) flags |= DFCS_PUSHED;
    if (Flat) flags |= DFCS_FLAT;
    if (!Enabled) flags |= DFCS_INACTIVE;
    DrawFrameControl(DC, Rect, DFC_SCROLL, flags);
}

void DrawSpinFace(HDC DC, const TRect& Rect, bool Enabled, bool LowerHalf, bool Pressed, bool Active, bool Flat) {
    if (ThemesActive()) {
        const int off = ThemeStateOffset(Enabled, Pressed, Active);
        // LowerHalf picks the down-arrow group; the state offset works as for the other themed
        // faces.
        const TThemedSpin base = LowerHalf ? tsDownNormal : tsUpNormal;
        ThemeServices().DrawElement(DC, TThemeServices::GetElementDetails(TThemedSpin(int(base) + off)), Rect);
        return;
    }
    unsigned flags = LowerHalf ? DFCS_SCROLLDOWN : DFCS_SCROLLUP;
    if (Pressed) flags |= DFCS_PUSHED;
    if (Flat) flags |= DFCS_FLAT;
    if (!Enabled) flags |= DFCS_INACTIVE;
    DrawFrameControl(DC, Rect, DFC_SCROLL, flags);
}

void DrawEllipsisFace(HDC DC, const TRect& Rect, bool Enabled, bool Pressed, bool Flat, bool Active) {
    const TRect r = DrawSymbolBackground(DC, Rect, Enabled, Pressed, Flat, Active, false);
    const int w = r.Width(), h = r.Height();
    const int d = w > 7 ? 2 : 1;
    const int g = w < 12 ? 1 : 2;
    const int p = Pressed ? 1 : 0;
    // Example: a 14×10 inner rectangle gives d=2 and g=2; x = Left+6, and the dots start at x-4, x
    // and x+4, each 2×2 with 2-px gaps. Below width 8 the dots are 1 px; below width 12 the gaps
    // are 1 px. A press moves all dots one pixel right and down.
    const int x = r.Left + w / 2 - d / 2 + p;
    const int y = r.Top + h / 2 - d / 2 + p;
    PaintSymbol(Enabled, [&](int Shift, TColor Color) {
        for (int dx : {x - g - d, x, x + d + g}) FillRectColor(DC, Bounds(dx + Shift, y + Shift, d, d), Color);
    });
}

void DrawPlusMinusFace(HDC DC, const TRect& Rect, bool Enabled, bool Active, bool Flat, bool Pressed, bool IsPlus) {
    const TRect r = DrawSymbolBackground(DC, Rect, Enabled, Pressed, Flat, Active, true);
    const int w = r.Width(), h = r.Height();
    const int m = std::min(w, h);
    int l = std::max(m * 4 / 7, 1);
    const int t = std::max(l / 3, 1);
    if (Flat) l -= 1;
    // The bar length takes the parity of the shorter side, so (w - l) / 2 leaves equal margins.
    if ((l & 1) != (m & 1)) l += 1;
    // For a plus, length and thickness must share parity so that o centres the vertical bar
    // exactly. Example m=13: l=7, t=2, so l becomes 6; x = Left+3, y = Top+5, o=2, and the
    // vertical bar spans x+2..x+4, the middle of x..x+6.
    if (IsPlus && (l & 1) != (t & 1)) l += m < 12 ? 1 : -1;
    const int p = Pressed ? 1 : 0;
    const int x = r.Left + (w - l) / 2 + p;
    const int y = r.Top + (h - t) / 2 + p;
    const int o = l / 2 - t / 2;
    PaintSymbol(Enabled, [&](int Shift, TColor Color) {
        FillRectColor(DC, Bounds(x + Shift, y + Shift, l, t), Color);
        if (IsPlus) FillRectColor(DC, Bounds(x + o + Shift, y - o + Shift, t, l), Color);
    });
}

void DrawButtonFaceKind(HDC DC, int Style, const TRect& Rect, bool Enabled, bool Flat, bool Active, bool Pressed,
                        bool LowerHalf) {
    const bool themes = ThemesActive();
    // Only classic flat active faces get the outline: the face is clipped 1 px inside Rect, and
    // after the restore a thin raised or sunken edge is drawn on Rect's border.
    const bool outline = Active && Flat && !themes;
    int saved = 0;
    if (outline) {
        saved = DC->SaveDC();
        TRect clip = Rect;
        clip.Inflate(-1, -1);
        DC->IntersectClipRect(clip);
    }
    // Classic flat faces are drawn 1 px (active) or 2 px (inactive) larger than Rect, so their 3-D
    // border falls outside and is cut by the clip here, by the caller's clip or by the cached
    // bitmap's bounds.
    const int grow = Flat && !themes ? (Active ? 1 : 2) : 0;
    TRect r = Rect;
    r.Inflate(grow, grow);
    switch (Style) {
        case bfsDropDown: DrawDropDownFace(DC, r, Enabled, Pressed, Active, Flat); break;
        case bfsEllipsis: DrawEllipsisFace(DC, r, Enabled, Pressed, Flat, Active); break;
        case bfsUpDown: DrawSpinFace(DC, r, Enabled, LowerHalf, Pressed, Active, Flat); break;
        case bfsPlus:
        case bfsMinus: DrawPlusMinusFace(DC, r, Enabled, Active, Flat, Pressed, Style == bfsPlus); break;
        // The check-box style and unknown styles draw nothing here.
        default: break;
    }
    if (outline) {
        DC->RestoreDC(saved);
        TRect e = Rect;
        DrawEdge(DC, e, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
}

void DrawEditButtonFace(HDC DC, const TRect& Rect, TColor BackColor, int Style, int DownPart, bool Flat, bool Active,
                        bool Enabled, TCheckBoxState State) {
    const bool themes = ThemesActive();
    // Themes turn off the flat look for check boxes. The key includes State and always has
    // LowerHalf false.
    if (Style == bfsCheckBox) {
        if (themes) Flat = false;
        TRect sq = CentredSquare(Rect);
        if (Flat) sq.Inflate(-1, -1);
        if (UseButtonBitmapCache)
            BlitFace(DC, sq,
                     {sq.Width(), sq.Height(), bfsCheckBox, Flat, DownPart != 0, Active, Enabled, false, State});
        else
            DrawCheckSquare(DC, sq, State, Active, DownPart != 0, Flat, Enabled);
        // Flat check boxes get a 1-px ring around the square: a sunken edge when active, otherwise
        // a frame in BackColor that blends into the cell.
        if (!Flat) return;
        sq.Inflate(1, 1);
        if (Active)
            DrawEdge(DC, sq, BDR_SUNKENOUTER, BF_RECT);
        else
            FrameRectColor(DC, sq, TColor(ColorToRGB(BackColor)));
        return;
    }

    // Classic flat inactive faces are inset by 1 px and then ringed in BackColor. The clip is only
    // needed on the direct path, because a cached bitmap is bounded by its own size.
    const bool frame = Flat && !Active && !themes;
    TRect r = Rect;
    int saved = 0;
    if (frame) {
        r.Inflate(-1, -1);
        if (!UseButtonBitmapCache) {
            saved = DC->SaveDC();
            DC->IntersectClipRect(r);
        }
    }
    auto face = [&](const TRect& F, int FaceStyle, bool Pressed, bool Lower) {
        if (UseButtonBitmapCache)
            BlitFace(DC, F, {F.Width(), F.Height(), FaceStyle, Flat, Pressed, Active, Enabled, Lower, 0});
        else
            DrawButtonFaceKind(DC, FaceStyle, F, Enabled, Flat, Active, Pressed, Lower);
    };
    if (Style == bfsUpDown) {
        // With an odd height, a middle row is left between the halves. For height 21, half is 10:
        // the upper half is rows 0–9, the lower half rows 11–20, and row 10 is filled with
        // BackColor below.
        const int half = Rect.Height() / 2;
        TRect up{Rect.Left, Rect.Top, Rect.Right, Rect.Top + half};
        TRect down{Rect.Left, Rect.Bottom - half, Rect.Right, Rect.Bottom};
        if (frame) {
            up.Inflate(-1, -1);
            down.Inflate(-1, -1);
        } else {
            // Without the frame, r equals Rect, so these halves are the same as those computed
            // above.
            up = TRect{r.Left, r.Top, r.Right, r.Top + r.Height() / 2};
            down = TRect{r.Left, r.Bottom - r.Height() / 2, r.Left + r.Width(), r.Bottom};
        }
        // DownPart 1 presses the upper half and 2 the lower; a whole (non-spin) button is pressed
        // for any nonzero value.
        face(up, bfsUpDown, DownPart == 1, false);
        face(down, bfsUpDown, DownPart == 2, true);
        // In frame mode each half is inset by 1 px, which opens a gap between them that is filled
        // as well.
        if ((Rect.Height() & 1) != 0 || frame)
            FillRectColor(DC, TRect{r.Left, up.Bottom, r.Right, down.Top}, BackColor);
    } else {
        face(r, Style, DownPart != 0, false);
    }
    if (frame) {
        // r is back to Rect, so the BackColor ring covers the 1-px border that the inset faces
        // left free.
        r.Inflate(1, 1);
        if (!UseButtonBitmapCache) DC->RestoreDC(saved);
        FrameRectColor(DC, r, BackColor);
    }
}

// ---------------------------------------------------------------------------------------------
// Sizes

TRect FitCheckBoxRect(const TRect& Rect, TAlignment HAlign, TTextLayout VLayout) {
    TRect r = Rect;
    // If the box is larger than Rect it is cut to Rect; when the metrics failed to load, the sizes
    // are 0.
    const int w = std::min(CheckBoxWidth(), Rect.Width());
    const int h = std::min(CheckBoxHeight(), Rect.Height());
    // Alignment applies only when the box is narrower; left alignment keeps Rect.Left. Example:
    // width 40, box 13 centred gives Left + 20 - 6.
    if (CheckBoxWidth() < Rect.Width()) {
        if (HAlign == db::taRightJustify)
            r.Left = Rect.Right - w;
        else if (HAlign == db::taCenter)
            r.Left = Rect.Left + int(unsigned(Rect.Width()) / 2) - int(unsigned(w) / 2);
        r.Right = r.Left + w;
    }
    if (CheckBoxHeight() < Rect.Height()) {
        if (VLayout == tlCenter)
            r.Top = Rect.Top + int(unsigned(Rect.Height()) / 2) - int(unsigned(h) / 2);
        else if (VLayout == tlBottom)
            r.Top = Rect.Bottom - h;
        r.Bottom = r.Top + h;
    }
    return r;
}

int ComputeFlatButtonWidth() {
    // The screen's default font as the display measures it; fixed metrics without a display.
    TSurface* screen = TextMeasureSurface();
    const TTextMetric tm = screen ? screen->TextMetrics(TFontData{}) : FixedTextMetrics(TFontData{});
    int w = Round(tm.tmHeight / 3.0 * 2);
    // The width is kept odd and at most the scroll-bar width. Example: tmHeight 15 gives 10, which
    // becomes 11; tmHeight 16 gives 10.67, which rounds to 11.
    if (w % 2 == 0) ++w;
    return std::min(w, GetSystemMetrics(SM_CXVSCROLL));
}

// Half-even rounding: width 11 gives 16.5, so 16; width 13 gives 19.5, so 20.
int EditButtonHeightForWidth(int Width, bool Flat) { return Flat ? Round(Width * 3 / 2.0) : Width; }

void DrawImageCentered(HDC DC, const TRect& Rect, TCustomImageList* Images, bool Selected, int ImageIndex) {
    if (!Images || !Images->HandleAllocated()) return;
    // Centred by halving the sum of the edges; clipping with a save and restore is used only when
    // the image overflows Rect.
    const int left = (Rect.Left + Rect.Right - Images->Width()) / 2;
    const int top = (Rect.Top + Rect.Bottom - Images->Height()) / 2;
    const TRect ir = Bounds(left, top, Images->Width(), Images->Height());
    const bool inside =
        ir.Left >= Rect.Left && ir.Top >= Rect.Top && ir.Right <= Rect.Right && ir.Bottom <= Rect.Bottom;
    int saved = 0;
    if (!inside) {
        saved = DC->SaveDC();
        DC->IntersectClipRect(Rect);
    }
    // Mask lists draw their mask; a selected image is blended with the highlight colour.
    unsigned style = Images->ImageType() == itMask ? ILD_MASK : ILD_NORMAL;
    if (Selected) style |= ILD_SELECTED;
    Images->DrawEx(DC, ImageIndex, left, top, 0, 0, ColorToImageListColor(Images->BkColor()),
                   ColorToImageListColor(Selected ? clHighlight : Images->BlendColor()), style);
    if (!inside) DC->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------
// Placement

TPoint PlaceDropDownAtRect(const TRect& AnchorRect, TWinControl* DropDown, TDropDownAlign Align) {
    const TRect work = Screen()->MonitorFromRect(AnchorRect).WorkareaRect;
    int height = DropDown->Height();
    const bool fitsBelow = AnchorRect.Bottom + height <= work.Bottom;
    const bool fitsAbove = AnchorRect.Top - height >= work.Top;
    // Below is preferred. If only the upper side fits, the list goes above; if neither fits, the
    // side with more room wins and the height is cut to it. Example: work area 0–768, anchor
    // 700–720, list 200 high: below needs 920, so the list goes above with its top at 500.
    const bool above = (!fitsBelow && fitsAbove) ||
                       (!fitsBelow && !fitsAbove && AnchorRect.Top - work.Top > work.Bottom - AnchorRect.Bottom);
    if (above && !fitsAbove) height = AnchorRect.Top - work.Top;
    if (!above && !fitsBelow) height = work.Bottom - AnchorRect.Bottom;
    // The anchor covers the chosen side: keep the list inside the work area over the anchor.
    const bool covered = height < 1;
    // This happens when the anchor reaches or passes the work-area edge on the chosen side; the
    // list then keeps its height (within the work area) and is pinned to that edge.
    if (covered) height = std::max(1, std::min(DropDown->Height(), work.Height()));
    if (height != DropDown->Height()) DropDown->SetHeight(height);
    // A list shows whole rows and may take less than it was given: its anchored edge follows.
    height = DropDown->Height();
    int top;
    if (covered)
        top = above ? work.Top : work.Bottom - height;
    else
        top = above ? AnchorRect.Top - height : AnchorRect.Bottom;
    // wParam 2 reports the list above the anchor and 3 below it.
    DropDown->Perform(WM_DROPDOWNPLACED, above ? 2 : 3, 0);

    int width = DropDown->Width();
    int x = AnchorRect.Left;
    if (Align == daRight)
        x = AnchorRect.Right - width;
    else if (Align == daCenter)
        x = AnchorRect.Left - (width - AnchorRect.Width()) / 2;
    // A list wider than the work area is shrunk; the width is read back because the control may
    // not take the exact size.
    if (work.Width() < width) {
        DropDown->SetWidth(work.Width());
        width = DropDown->Width();
    }
    // Code 0 reports the list pushed against the right edge, or right-aligned without a push; code
    // 1 reports the left edge or any other alignment.
    int code;
    if (x + width > work.Right) {
        x = work.Right - width;
        code = 0;
    } else if (x < work.Left) {
        x = work.Left;
        code = 1;
    } else {
        code = Align == daRight ? 0 : 1;
    }
    DropDown->Perform(WM_DROPDOWNPLACED, WPARAM(code), 0);
    return {x, top};
}

TPoint PlaceDropDownUnderControl(TControl* Anchor, TWinControl* DropDown, TDropDownAlign Align) {
    // Left and Top are in the parent's client coordinates and are converted to screen; without a
    // parent they are used as they are.
    TPoint p{Anchor->Left(), Anchor->Top()};
    if (Anchor->Parent()) p = Anchor->Parent()->ClientToScreen(p);
    return PlaceDropDownAtRect(Bounds(p.X, p.Y, Anchor->Width(), Anchor->Height()), DropDown, Align);
}

// ---------------------------------------------------------------------------------------------
// Lines and gradients

void DrawDottedLine(TCanvas* Canvas, TPoint Start, int Length, bool Phase, bool Horizontal) {
    // Phase fixes the parity of X+Y that every dot has, so adjacent lines form a checkerboard.
    // Example: start (3,4) with Phase false has odd parity, so the line starts one pixel further
    // on and is one pixel shorter.
    if (((Start.X + Start.Y) & 1) != (Phase ? 1 : 0)) {
        if (Horizontal)
            ++Start.X;
        else
            ++Start.Y;
        --Length;
    }
    if (Length <= 0) return;
    const int pen = std::max(Canvas->Pen()->Width(), 1);
    // Example: length 9 with pen width 1 gives 4 + 1 = 5 dots, at offsets 0, 2, 4, 6 and 8. Each
    // dot is a two-point polyline, and GDI leaves out the end point, so one pixel is drawn.
    const int n = Length / (2 * pen) + (Length % 2 != 0 ? 1 : 0);
    std::vector<TPoint> pts;
    pts.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        const int s = i * 2 * pen;
        const TPoint a = Horizontal ? TPoint{Start.X + s, Start.Y} : TPoint{Start.X, Start.Y + s};
        pts.push_back(a);
        pts.push_back(Horizontal ? TPoint{a.X + 1, a.Y} : TPoint{a.X, a.Y + 1});
    }
    std::vector<int> counts(size_t(n), 2);
    Canvas->PolyPolyline(pts.data(), counts.data(), n);
}

void DrawTreeLinesElement(TCanvas* Canvas, const TRect& Rect, int Kind, bool ShiftBox, double ScaleY, double ScaleX,
                          bool Phase) {
    const int cx = (Rect.Left + Rect.Right) / 2;
    const int cy = (Rect.Top + Rect.Bottom) / 2;
    auto shadowPen = [&] {
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Pen()->SetColor(clBtnShadow);
    };
    // Kinds 6–9 are lines only: 6 is a full vertical with a right arm, 7 the upper half with a
    // right arm, 8 a right arm with the lower half, and 9 a full vertical alone.
    if (Kind >= 6 && Kind <= 9) {
        shadowPen();
        if (Kind == 6 || Kind == 9) DrawDottedLine(Canvas, {cx, Rect.Top}, Rect.Height(), Phase, false);
        if (Kind >= 6 && Kind <= 8) DrawDottedLine(Canvas, {cx, cy}, Rect.Right - cx, false, true);
        if (Kind == 8) DrawDottedLine(Canvas, {cx, cy}, Rect.Bottom - cy, Phase, false);
        if (Kind == 7) DrawDottedLine(Canvas, {cx, Rect.Top}, cy - Rect.Top, Phase, false);
        return;
    }
    // Kinds 0–5 draw a box with a minus stroke, and 3–5 add the vertical stroke of a plus. Kinds 0
    // and 3 have lines above and below, 1 and 4 above only, 2 and 5 below only; a dotted arm to
    // the right is always drawn.
    if (Kind < 0 || Kind > 5) return;
    // At scale 1 the box is 9×9 (cx-4 up to cx+5 exclusive) and the strokes stop 2 px inside it.
    const int hw = Round(4 * ScaleX), hh = Round(4 * ScaleY);
    TRect box{cx - hw, cy - hh, cx + hw + 1, cy + hh + 1};
    // ShiftBox moves only the box left by one pixel; the strokes and lines stay on cx.
    if (ShiftBox) box.Offset(-1, 0);
    Canvas->Brush()->SetColor(clWindow);
    shadowPen();
    Canvas->Rectangle(box);
    Canvas->Pen()->SetColor(clWindowText);
    Canvas->MoveTo(box.Left + Round(2 * ScaleX), cy);
    Canvas->LineTo(box.Right - Round(2 * ScaleX), cy);
    if (Kind >= 3) {
        Canvas->MoveTo(cx, box.Top + Round(2 * ScaleY));
        Canvas->LineTo(cx, box.Bottom - Round(2 * ScaleY));
    }
    Canvas->Pen()->SetColor(clBtnShadow);
    const int hx = box.Right + Round(ScaleX);
    DrawDottedLine(Canvas, {hx, cy}, Rect.Right - hx, false, true);
    if (Kind == 0 || Kind == 1 || Kind == 3 || Kind == 4)
        DrawDottedLine(Canvas, {cx, Rect.Top}, box.Top - Rect.Top, Phase, false);
    if (Kind == 0 || Kind == 2 || Kind == 3 || Kind == 5) {
        const int vy = box.Bottom + Round(ScaleY);
        DrawDottedLine(Canvas, {cx, vy}, Rect.Bottom - vy, Phase, false);
    }
}

namespace {
int Channel(double V) { return std::clamp(Round(V), 0, 255); }

// From c1 towards c2 by Step / Steps; a single step keeps c1 (no division by zero).
TColor Interpolate(TColorRef C1, TColorRef C2, int Step, int Steps) {
    if (Steps <= 0) return TColor(C1);
    // Each channel moves linearly: for red 200 → 100 with Steps 4 and Step 1, the result is 200 -
    // 100/4 = 175; the value is then clamped to 0..255.
    auto ch = [&](int a, int b) { return Channel(a - double(Step) * (a - b) / Steps); };
    return TColor(RGB(uint8_t(ch(GetRValue(C1), GetRValue(C2))), uint8_t(ch(GetGValue(C1), GetGValue(C2))),
                      uint8_t(ch(GetBValue(C1), GetBValue(C2)))));
}
}  // namespace

void FillGradientVertical(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2) {
    // One solid row per pixel: row 0 gets Color1 and the last row Color2; a height of 1 means
    // Steps is 0, so the row gets Color1.
    const int n = Rect.Height();
    if (n < 1) return;
    const TColorRef c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    for (int i = 0; i < n; ++i)
        Canvas->FillSolid(TRect{Rect.Left, Rect.Top + i, Rect.Right, Rect.Top + i + 1}, Interpolate(c1, c2, i, n - 1));
}

void DrawGradientSegments(TCanvas* Canvas, TPoint Origin, const TPoint* Points, TColor Color1, TColor Color2,
                          int HighIndex) {
    // Points are taken in pairs: HighIndex 5 gives 3 segments, and HighIndex 4 gives 2, leaving
    // point 4 unused.
    const int count = (HighIndex + 1) / 2;
    if (count <= 0) return;
    const TColorRef c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    for (int k = 0; k < count; ++k) {
        // The colours run from the second towards the first; a lone segment takes the first.
        Canvas->Pen()->SetColor(count == 1 ? TColor(c1) : Interpolate(c2, c1, k, count - 1));
        const TPoint a{Origin.X + Points[2 * k].X, Origin.Y + Points[2 * k].Y};
        const TPoint b{Origin.X + Points[2 * k + 1].X, Origin.Y + Points[2 * k + 1].Y};
        Canvas->Polyline(std::vector<TPoint>{a, b});
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool IsDoubleClickPair(TPoint OldPos, TPoint NewPos, uint32_t Interval) {
    // Interval is in milliseconds, like the system double-click time. Each axis offset must be
    // within the system double-click width or height.
    if (Interval > GetDoubleClickTime()) return false;
    return std::abs(NewPos.X - OldPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           std::abs(NewPos.Y - OldPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

namespace {
// A window control tests its own queue; a non-window control uses its parent's handle, and the
// click point is then in the parent's client coordinates.
bool DiscardPendingClick(TControl* Control, bool InClient) {
    if (!Control) return false;
    TWinControl* wnd = dynamic_cast<TWinControl*>(Control);
    if (!wnd) wnd = Control->Parent();
    if (!wnd || !wnd->HandleAllocated()) return false;
    TMsg msg;
    if (!PeekMessage(msg, wnd->Handle(), WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE)) return false;
    // The filter range also covers the button-up message, so only down and double-click messages
    // are accepted.
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK) return false;
    const TPoint p = LParamToPoint(msg.lParam);
    bool hit;
    if (InClient) {
        TPoint local = p;
        if (Control != wnd) {
            // The click must land on this child, and is then moved into its coordinates before the
            // client-rectangle test.
            if (wnd->ControlAtPos(p, true) != Control) return false;
            local = {p.X - Control->Left(), p.Y - Control->Top()};
        }
        hit = Control->ClientRect().Contains(local);
    } else {
        TControl* at = Control == wnd ? nullptr : wnd->ControlAtPos(p, true, true);
        hit = Control == wnd ? wnd->ClientRect().Contains(p) : at == Control;
    }
    if (!hit) return false;
    TMsg removed;
    // Removes the first queued message of the type just peeked for this window, and only after the
    // hit test has passed.
    PeekMessage(removed, wnd->Handle(), msg.message, msg.message, PM_REMOVE);
    return true;
}
}  // namespace

bool DiscardPendingClickInClient(TControl* Control) { return DiscardPendingClick(Control, true); }
bool DiscardPendingClickOnControl(TControl* Control) { return DiscardPendingClick(Control, false); }

}  // namespace editors
