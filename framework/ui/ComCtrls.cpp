/*
 * Draws and drives a month calendar, a tab strip, a page control of tab sheets and a status bar of
 * panels. Each control paints itself and handles mouse and key messages in DefaultHandler. The
 * calendar keeps the chosen day (FDate) and the first of the shown month (FMonth), and HitTest and
 * DateRect use the same cell geometry that painting uses. TCustomTabControl lays out tabs and
 * sends clicks, arrow keys and Ctrl+Tab to TabPicked; TTabControl answers that with an index into
 * a string list, TPageControl with its sheets whose tabs are visible. A sheet and its page control
 * point at each other, so they are linked and unlinked only through SetPageControl, InsertPage and
 * RemovePage.
 */
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Themes.h"

#include <algorithm>
#include <cmath>

#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/ui/Forms.h"

namespace ui {

TSystemTime DateTimeToSystemTime(rtl::TDateTime Value) {
    int y, m, d, h, mi, s, ms;
    rtl::DecodeDateTime(Value, y, m, d, h, mi, s, ms);
    TSystemTime t;
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(m);
    t.wDay = static_cast<uint16_t>(d);
    // rtl::DayOfWeek is taken to count from one, so one is subtracted to give the zero-based
    // wDayOfWeek field.
    t.wDayOfWeek = static_cast<uint16_t>(rtl::DayOfWeek(Value) - 1);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// wDayOfWeek is not read; year, month and day alone fix the date.
rtl::TDateTime SystemTimeToDateTime(const TSystemTime& V) {
    return rtl::EncodeDateTime(V.wYear, V.wMonth, V.wDay, V.wHour, V.wMinute, V.wSecond, V.wMilliseconds);
}

// ---------------------------------------------------------------------------------------------
// TMonthCalendar

namespace {
// Pixel gap left and right of the day grid and below the today line. MinReqRect, HitTest, DateRect
// and PaintWindow all add it, so the hit areas match what is drawn.
constexpr int Margin = 4;

// Drops the day and any time of day, e.g. the 17th at noon becomes the 1st at midnight of that
// month.
rtl::TDateTime FirstOfMonth(rtl::TDateTime D) {
    int y, m, d;
    rtl::DecodeDate(D, y, m, d);
    return rtl::EncodeDate(y, m, 1);
}
}  // namespace

// FDate is set before FMonth because FMonth is derived from it. The initial size comes from
// MinReqRect, so it depends on the font at construction.
TMonthCalendar::TMonthCalendar(TComponent* Owner) : TWinControl(Owner) {
    FControlStyle = TControlStyle{csOpaque, csClickEvents, csDoubleClicks, csReplicatable};
    SetTabStop(true);
    FColor = clWindow;
    SetParentColor(false);
    FDate = rtl::DateOf(rtl::Date());
    FMonth = FirstOfMonth(FDate);
    const TRect r = MinReqRect();
    SetBounds(0, 0, r.Width(), r.Height());
}

// Wide enough for a two-digit day plus 8 pixels of padding.
int TMonthCalendar::CellWidth() const { return MeasureTextExtent("00").cx + 8; }
int TMonthCalendar::CellHeight() const { return MeasureTextMetrics().tmHeight + 2; }

// Stacks the title, the day-name row, a 2-pixel gap, six week rows, a 2-pixel gap, the today row
// and the bottom margin. With TitleHeight 20, CellHeight 15 and CellWidth 20 this gives
// 20+15+2+90+2+15+4 = 148 high and 8+140 = 148 wide.
TRect TMonthCalendar::MinReqRect() const {
    const int h = TitleHeight() + CellHeight() + 2 + 6 * CellHeight() + 2 + CellHeight() + Margin;
    return Rect(0, 0, 2 * Margin + 7 * CellWidth(), h);
}

// Resizes only when AutoSize is turned on; turning it off keeps the current size. CreateWnd
// applies the size again once the window exists.
void TMonthCalendar::SetAutoSize(bool Value) {
    FAutoSize = Value;
    if (Value) {
        const TRect r = MinReqRect();
        SetClientSize(r.Width(), r.Height());
    }
}

void TMonthCalendar::CreateWnd() {
    TWinControl::CreateWnd();
    if (FAutoSize) {
        const TRect r = MinReqRect();
        SetClientSize(r.Width(), r.Height());
    }
}

// A limit of zero means no limit, so only nonzero bounds clamp. FMonth is always reset, so the
// shown month follows the date, and no OnChange fires here.
void TMonthCalendar::SetDate(rtl::TDateTime Value) {
    Value = rtl::DateOf(Value);
    if (FMinDate != 0 && Value < FMinDate) Value = FMinDate;
    if (FMaxDate != 0 && Value > FMaxDate) Value = FMaxDate;
    FDate = Value;
    FMonth = FirstOfMonth(Value);
    Invalidate();
}

// The raw Value, time included, is checked against the maximum before the time is dropped. Calling
// SetDate afterwards pulls the current date inside the new bound.
void TMonthCalendar::SetMinDate(rtl::TDateTime Value) {
    if (Value != 0 && FMaxDate != 0 && Value > FMaxDate)
        throw rtl::Exception("Date exceeds maximum of " + rtl::DateToStr(FMaxDate));
    FMinDate = rtl::DateOf(Value);
    SetDate(FDate);
}

// Mirrors SetMinDate: throws when the new maximum is below a set minimum, then clamps the current
// date again.
void TMonthCalendar::SetMaxDate(rtl::TDateTime Value) {
    if (Value != 0 && FMinDate != 0 && Value < FMinDate)
        throw rtl::Exception("Date is less than minimum of " + rtl::DateToStr(FMinDate));
    FMaxDate = rtl::DateOf(Value);
    SetDate(FDate);
}

// Gives the date in the top-left cell of the 6×7 grid. DayOfTheWeek is taken to count from Monday
// as 1: a month starting on a Wednesday gives offset 2, so the grid starts two days before the
// 1st. A Monday start gives offset 7, a whole leading week.
rtl::TDateTime TMonthCalendar::FirstShown() const {
    // Weeks start on Monday; a month starting on Monday shows the week before it first.
    int offset = rtl::DayOfTheWeek(FMonth) - 1;
    if (offset == 0) offset = 7;
    return FMonth - offset;
}

// Classifies a client point with the same geometry PaintWindow draws. The outer test accepts
// points up to the larger of the required and the client size. DateOut is written only for grid
// dates and the today line, so callers pass in 0 to tell whether a date was found.
UINT TMonthCalendar::HitTest(TPoint P, rtl::TDateTime* DateOut) const {
    const TRect r = MinReqRect();
    if (P.X < 0 || P.Y < 0 || P.X >= std::max(r.Width(), ClientWidth()) || P.Y >= std::max(r.Height(), ClientHeight()))
        return MCHT_NOWHERE;
    const int cw = CellWidth(), ch = CellHeight(), th = TitleHeight();
    const int w = 2 * Margin + 7 * cw;
    if (P.Y < th) {
        if (P.X >= Margin && P.X < Margin + cw) return MCHT_TITLEBTNPREV;
        if (P.X >= w - Margin - cw && P.X < w - Margin) return MCHT_TITLEBTNNEXT;
        int y, m, d;
        rtl::DecodeDate(FMonth, y, m, d);
        const int mw = MeasureTextExtent(rtl::FormatSettings().LongMonthNames[m - 1]).cx;
        const int yw = MeasureTextExtent(std::to_string(y)).cx;
        const int sp = MeasureTextExtent(" ").cx;
        // Centres month name, a space and the year across the grid width, as DT_CENTER does when
        // the title is painted.
        const int x0 = (w - (mw + sp + yw)) / 2;
        if (P.X >= x0 && P.X < x0 + mw) return MCHT_TITLEMONTH;
        if (P.X >= x0 + mw + sp && P.X < x0 + mw + sp + yw) return MCHT_TITLEYEAR;
        return MCHT_TITLEBK;
    }
    const bool inColumns = P.X >= Margin && P.X < Margin + 7 * cw;
    if (P.Y < th + ch) return inColumns ? MCHT_CALENDARDAY : MCHT_CALENDARBK;
    // Points in the 2-pixel gap under the day-name row fall through every test below and end as
    // MCHT_CALENDARBK.
    const int y0 = th + ch + 2;
    if (P.Y >= y0 && P.Y < y0 + 6 * ch && inColumns) {
        // With TitleHeight 20, CellHeight 15, CellWidth 20: y0 = 37, and the point (50, 60) gives
        // row 1 and column 2, so the date is FirstShown() + 9.
        const int row = (P.Y - y0) / ch, col = (P.X - Margin) / cw;
        const rtl::TDateTime d = FirstShown() + row * 7 + col;
        if (DateOut) *DateOut = d;
        UINT code = MCHT_CALENDARDATE;
        // Days before the 1st or on or after the 1st of the next month are marked as belonging to
        // the neighbouring month.
        if (d < FMonth)
            code = MCHT_CALENDARDATEPREV;
        else if (d >= rtl::IncMonth(FMonth))
            code = MCHT_CALENDARDATENEXT;
        return code;
    }
    // Same y offset PaintWindow uses for the today line.
    const int ty = y0 + 6 * ch + 2;
    if (P.Y >= ty && P.Y < ty + ch) {
        if (DateOut) *DateOut = rtl::DateOf(rtl::Date());
        return MCHT_TODAYLINK;
    }
    return MCHT_CALENDARBK;
}

// Adding 0.5 before floor rounds the day difference to the nearest whole day, so a small error in
// the date value cannot move a day into the previous cell. Days outside the 42 cells get an empty
// rect; index 9 lands in column 2, row 1.
TRect TMonthCalendar::DateRect(rtl::TDateTime Value) const {
    const int i = static_cast<int>(std::floor(rtl::DateOf(Value) - FirstShown() + 0.5));
    if (i < 0 || i >= 42) return TRect{};
    const int cw = CellWidth(), ch = CellHeight();
    const int y0 = TitleHeight() + ch + 2;
    return Bounds(Margin + (i % 7) * cw, y0 + (i / 7) * ch, cw, ch);
}

// OnChange fires only when the clamped result differs, so pressing Left while FDate is already
// FMinDate raises nothing.
void TMonthCalendar::UserDate(rtl::TDateTime Value) {
    const rtl::TDateTime old = FDate;
    SetDate(Value);
    if (FDate != old && OnChange) OnChange(this);
}

// Handles keys, clicks, wheel and the MCM_ query messages itself and leaves everything else to
// TWinControl.
void TMonthCalendar::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_KEYDOWN: {
            const bool ctrl = GetKeyState(VK_CONTROL) < 0;
            int y, m, d;
            rtl::DecodeDate(FDate, y, m, d);
            switch (Message.WParamLo) {
                case VK_LEFT: UserDate(FDate - 1); return;
                case VK_RIGHT: UserDate(FDate + 1); return;
                case VK_UP: UserDate(FDate - 7); return;
                case VK_DOWN: UserDate(FDate + 7); return;
                // Ctrl with Page Up or Page Down moves by a year, otherwise by a month.
                case VK_PRIOR: UserDate(ctrl ? rtl::IncYear(FDate, -1) : rtl::IncMonth(FDate, -1)); return;
                case VK_NEXT: UserDate(ctrl ? rtl::IncYear(FDate, 1) : rtl::IncMonth(FDate, 1)); return;
                case VK_HOME: UserDate(rtl::EncodeDate(y, m, 1)); return;
                case VK_END: UserDate(rtl::EncodeDate(y, m, rtl::DaysInMonth(y, m))); return;
            }
            // Other keys go on to the base handler.
            break;
        }
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
        case WM_LBUTTONDOWN: {
            // Popup windows do not take the focus on a click.
            if (CanFocus() && !Focused() && !(WindowStyle() & WS_POPUP)) SetFocus();
            rtl::TDateTime d = 0;
            const UINT hit = HitTest(LParamToPoint(Message.LParam), &d);
            if (hit == MCHT_TITLEBTNPREV || hit == MCHT_TITLEBTNNEXT) {
                // The shown month turns; the day keeps its number where the month has it.
                UserDate(rtl::IncMonth(FDate, hit == MCHT_TITLEBTNNEXT ? 1 : -1));
            } else if (((hit & 0xFFFF) == 1 && (hit & MCHT_CALENDAR) != 0) || hit == MCHT_TODAYLINK) {
                // d came from HitTest. UserDate goes through SetDate, which resets FMonth, so
                // picking a day outside the shown month turns the page.
                UserDate(d);
            }
            return;
        }
        case MCM_GETCURSEL:
            // LParam is read as a pointer to a TSystemTime; a null pointer is skipped, but the
            // result still reports success.
            if (auto* st = reinterpret_cast<TSystemTime*>(Message.LParam)) *st = DateTimeToSystemTime(FDate);
            Message.Result = 1;
            return;
        case MCM_SETCURSEL:
            // Goes through SetDate, not UserDate, so the date is clamped but no OnChange fires.
            if (auto* st = reinterpret_cast<const TSystemTime*>(Message.LParam)) SetDate(SystemTimeToDateTime(*st));
            Message.Result = 1;
            return;
        case MCM_GETMINREQRECT:
            if (auto* r = reinterpret_cast<TRect*>(Message.LParam)) *r = MinReqRect();
            Message.Result = 1;
            return;
        case MCM_GETTODAY:
            if (auto* st = reinterpret_cast<TSystemTime*>(Message.LParam))
                *st = DateTimeToSystemTime(rtl::DateOf(rtl::Date()));
            Message.Result = 1;
            return;
        case MCM_HITTEST:
            if (auto* info = reinterpret_cast<TMCHitTestInfo*>(Message.LParam)) {
                rtl::TDateTime d = 0;
                info->uHit = HitTest(info->pt, &d);
                // The date stays 0 for hits that carry no date, and then a zeroed TSystemTime is
                // returned. With a null info pointer the result is left untouched.
                info->st = d != 0 ? DateTimeToSystemTime(d) : TSystemTime{};
                Message.Result = static_cast<LRESULT>(info->uHit);
            }
            return;
        case WM_MOUSEWHEEL:
            // A negative wheel delta moves one day forward and a positive one moves one day back.
            UserDate(FDate + (Message.WParamHiS < 0 ? 1 : -1));
            Message.Result = 1;
            return;
        default: break;
    }
    TWinControl::DefaultHandler(Message);
}

// Fills the background, then draws the title band, the two arrow glyphs, the day names, 42 day
// cells and the today line. Text is drawn with a clear brush, so only the selected cell gets a
// filled background.
void TMonthCalendar::PaintWindow(HDC DC) {
    const TRect client = GetClientRect();
    DC->Brush()->SetColor(Color());
    DC->FillRect(client);
    DC->Font()->Assign(Font());
    const int cw = CellWidth(), ch = CellHeight(), th = TitleHeight();
    const int w = 2 * Margin + 7 * cw;
    int y, m, d;
    rtl::DecodeDate(FMonth, y, m, d);
    DC->Brush()->SetColor(clActiveCaption);
    DC->FillRect(Rect(0, 0, w, th));
    DC->Brush()->SetStyle(bsClear);
    DC->Font()->SetColor(clCaptionText);
    TRect t = Rect(0, 0, w, th);
    DrawText(DC, rtl::FormatSettings().LongMonthNames[m - 1] + " " + std::to_string(y), t,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    t = Rect(Margin, 0, Margin + cw, th);
    DrawText(DC, "<", t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    t = Rect(w - Margin - cw, 0, w - Margin, th);
    DrawText(DC, ">", t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DC->Font()->SetColor(Font()->Color());
    for (int i = 0; i < 7; ++i) {
        TRect c = Bounds(Margin + i * cw, th, cw, ch);
        // Column i shows name (i+1)%7, so the first column takes entry 1 and the last takes entry
        // 0, which keeps the names in step with the Monday-first grid from FirstShown.
        DrawText(DC, rtl::FormatSettings().ShortDayNames[(i + 1) % 7], c, DT_CENTER | DT_SINGLELINE);
    }
    const rtl::TDateTime first = FirstShown();
    const rtl::TDateTime next = rtl::IncMonth(FMonth);
    for (int i = 0; i < 42; ++i) {
        const rtl::TDateTime day = first + i;
        TRect c = DateRect(day);
        const bool sel = rtl::SameDate(day, FDate);
        if (sel) {
            DC->Brush()->SetStyle(bsSolid);
            DC->Brush()->SetColor(clHighlight);
            DC->FillRect(c);
            DC->Brush()->SetStyle(bsClear);
        }
        // The selected day uses highlight text; days of the neighbouring months are greyed.
        DC->Font()->SetColor(sel ? clHighlightText : (day < FMonth || day >= next) ? clGrayText : Font()->Color());
        DrawText(DC, std::to_string(rtl::DayOf(day)), c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DC->Font()->SetColor(Font()->Color());
    TRect today = Bounds(Margin, th + ch + 2 + 6 * ch + 2, 7 * cw, ch);
    DrawText(DC, rtl::DateToStr(rtl::DateOf(rtl::Date())), today, DT_CENTER | DT_SINGLELINE);
    // Restores the solid brush style that the text drawing cleared.
    DC->Brush()->SetStyle(bsSolid);
}

}  // namespace ui

namespace ui {

// ---------------------------------------------------------------------------------------------
// TCustomTabControl

TCustomTabControl::TCustomTabControl(TComponent* Owner) : TCustomControl(Owner) {
    // Accepts child controls, which is how tab sheets come to live inside a page control.
    FControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks, csOpaque, csCaptureMouse};
    FColor = clBtnFace;
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TCustomTabControl::~TCustomTabControl() = default;

int TCustomTabControl::TabHeight() const { return MeasureTextMetrics().tmHeight + 6; }

// Tabs are packed left to right from x = 2, each as wide as its caption without hotkey marks plus
// 12. Captions 40 and 55 wide give tab 1 the span 54..121. An index with no tab returns an empty
// rect.
TRect TCustomTabControl::TabRect(int Index) const {
    int x = 2;
    for (int i = 0; i < TabCount(); ++i) {
        const int w = MeasureTextExtent(StripHotkey(TabCaption(i))).cx + 12;
        if (i == Index) return Rect(x, 2, x + w, 2 + TabHeight());
        x += w;
    }
    return TRect{};
}

// Returns -1 when no tab contains the point. TabRect walks all the tabs before it, so this lookup
// grows quadratically with the tab count.
int TCustomTabControl::IndexOfTabAt(int X, int Y) const {
    for (int i = 0; i < TabCount(); ++i)
        if (PtInRect(TabRect(i), Point(X, Y))) return i;
    return -1;
}

// The page area under the tabs, inset by 4 pixels. The max calls keep right ≥ left and bottom ≥
// top when the control is very small.
TRect TCustomTabControl::DisplayRect() const {
    const TRect c = ClientRect();
    return Rect(4, TabHeight() + 6, std::max(4, c.Right - 4), std::max(TabHeight() + 6, c.Bottom - 4));
}

// OnChanging can clear allow to veto a tab change; without a handler every change is allowed.
bool TCustomTabControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

// Every TTabSheet child is sized to the display rect before the base class aligns the other
// children.
void TCustomTabControl::AlignControls(TControl* AControl, TRect& Rect) {
    Rect = DisplayRect();
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* sheet = dynamic_cast<TTabSheet*>(Controls(i))) sheet->SetBoundsRect(Rect);
    TCustomControl::AlignControls(AControl, Rect);
}

void TCustomTabControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        // Clicks are consumed here even off the tabs; the base handler never sees them.
        case WM_LBUTTONDOWN: {
            const TPoint p = LParamToPoint(Message.LParam);
            const int i = IndexOfTabAt(p.X, p.Y);
            if (i >= 0) {
                if (CanFocus() && !Focused()) SetFocus();
                if (i != CurrentTab()) TabPicked(i);
            }
            return;
        }
        case WM_KEYDOWN: {
            const int n = TabCount();
            // With no tabs, the key goes to the base handler.
            if (n == 0) break;
            if (Message.WParamLo == VK_LEFT || Message.WParamLo == VK_RIGHT) {
                // Clamped, not wrapped: Left on the first tab or Right on the last does nothing.
                const int to = std::clamp(CurrentTab() + (Message.WParamLo == VK_RIGHT ? 1 : -1), 0, n - 1);
                if (to != CurrentTab()) TabPicked(to);
                return;
            }
            break;
        }
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The current tab carries the focus mark: it comes and goes with the focus.
            if (CurrentTab() >= 0 && CurrentTab() < TabCount()) {
                TRect r = TabRect(CurrentTab());
                // Inflated by 2 because Paint draws the current tab 2 pixels larger on each side.
                r.Inflate(2, 2);
                InvalidateRect(&r);
            }
            break;
        default: break;
    }
    TCustomControl::DefaultHandler(Message);
}

void TCustomTabControl::CMDialogKey(TCMDialogKey& Message) {
    // Ctrl+Tab and Ctrl+Shift+Tab turn the tabs while the focus is anywhere inside the control.
    if (Message.CharCode == VK_TAB && GetKeyState(VK_CONTROL) < 0 && TabCount() > 0) {
        TCustomForm* form = GetParentForm(this);
        TWinControl* active = form ? form->ActiveControl() : nullptr;
        if (active && (active == this || ContainsControl(active))) {
            const int n = TabCount();
            // Stepping by n-1 modulo n goes back one tab: with 4 tabs, Ctrl+Shift+Tab on tab 0
            // gives (0+3)%4 = 3. With no current tab, max treats it as 0, so Ctrl+Tab lands on tab
            // 1.
            const int step = GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1;
            TabPicked((std::max(CurrentTab(), 0) + step) % n);
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::CMDialogKey(Message);
}

void TCustomTabControl::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    // The page body starts just under the tabs, at TabHeight() + 2.
    TRect body = Rect(0, TabHeight() + 2, Width(), Height());
    TThemeServices& theme = ThemeServices();
    const bool themed = theme.ThemesEnabled();
    if (themed)
        theme.DrawElement(c, theme.GetElementDetails(ttPane), body);
    else
        DrawEdge(c, body, EDGE_RAISED, BF_RECT);
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    for (int i = 0; i < TabCount(); ++i) {
        TRect r = TabRect(i);
        // The current tab is drawn 2 pixels larger on each side so it stands out.
        if (i == CurrentTab()) r.Inflate(2, 2);
        if (themed) {
            TThemedTab part = ttTabItemNormal;
            if (!Enabled())
                part = ttTabItemDisabled;
            else if (i == CurrentTab())
                part = ttTabItemSelected;
            // The selected tab runs into its page.
            TRect t = r;
            // The one-pixel overlap is kept inside the body rect.
            if (i == CurrentTab()) t.Bottom = std::min(t.Bottom + 1, body.Bottom);
            theme.DrawElement(c, theme.GetElementDetails(part), t);
        } else {
            DrawEdge(c, r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        }
        DrawText(c, TabCaption(i), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (i == CurrentTab() && Focused()) {
            TRect f = r;
            // The focus mark sits 3 pixels inside the current tab.
            f.Inflate(-3, -3);
            c->DrawFocusRect(f);
        }
    }
    c->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------------------------
// TTabControl

TTabControl::TTabControl(TComponent* Owner) : TCustomTabControl(Owner), FTabs(std::make_unique<rtl::TStringList>()) {
    // Keeps FTabIndex in range after any list edit. Deleting the last tab moves the index to the
    // new last, emptying the list gives -1, and any change with no selection while tabs exist
    // selects tab 0.
    FTabs->OnChange = [this](TObject*) {
        if (FTabIndex >= FTabs->Count()) FTabIndex = FTabs->Count() - 1;
        if (FTabIndex < 0 && FTabs->Count() > 0) FTabIndex = 0;
        Invalidate();
    };
}

// The handler captures this; clearing it stops the string list from calling into a control that is
// being destroyed.
TTabControl::~TTabControl() { FTabs->OnChange = nullptr; }

rtl::TStrings* TTabControl::Tabs() const noexcept { return FTabs.get(); }

void TTabControl::SetTabIndex(int Value) {
    // Out-of-range values become -1 instead of being clamped, and no OnChange fires; only
    // TabPicked raises events.
    if (Value < -1 || Value >= FTabs->Count()) Value = -1;
    FTabIndex = Value;
    Invalidate();
}

int TTabControl::TabCount() const { return FTabs->Count(); }
AnsiString TTabControl::TabCaption(int Index) const { return FTabs->Strings(Index); }

void TTabControl::TabPicked(int Index) {
    if (!CanChange()) return;
    SetTabIndex(Index);
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// TTabSheet, TPageControl

TTabSheet::TTabSheet(TComponent* Owner) : TWinControl(Owner) {
    // A sheet stays hidden until its page control makes it active, and it fills its parent.
    FControlStyle = TControlStyle{csAcceptsControls, csOpaque, csClickEvents, csDoubleClicks};
    FColor = clBtnFace;
    FVisible = false;
    FAlign = alClient;
}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

// Order matters: the old control drops the sheet first, then the sheet is reparented, and then
// InsertPage sets FPageControl and may activate it. Setting the same control again does nothing.
void TTabSheet::SetPageControl(TPageControl* Value) {
    if (FPageControl == Value) return;
    if (FPageControl) FPageControl->RemovePage(this);
    SetParent(Value);
    if (Value) Value->InsertPage(this);
}

// Position in FPages, which includes sheets whose tabs are hidden, so it can differ from the tab
// index.
int TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    const auto& p = FPageControl->FPages;
    return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::CMShowingChanged(TMessage& Message) {
    TWinControl::CMShowingChanged(Message);
    UpdateShowing();
}

// OnShow and OnHide fire only when Showing() differs from the last value recorded in FWasShowing,
// so repeated calls raise nothing.
void TTabSheet::UpdateShowing() {
    TWinControl::UpdateShowing();
    const bool showing = Showing();
    if (showing == FWasShowing) return;
    FWasShowing = showing;
    if (showing)
        DoShow();
    else
        DoHide();
}

void TTabSheet::DoShow() {
    if (OnShow) OnShow(this);
}

void TTabSheet::DoHide() {
    if (OnHide) OnHide(this);
}

void TTabSheet::SetTabVisible(bool Value) {
    if (FTabVisible == Value) return;
    FTabVisible = Value;
    if (FPageControl) {
        // Hiding the active sheet's tab moves activity to the next sheet with a visible tab, or to
        // none; no OnChange fires.
        if (!Value && FPageControl->FActivePage == this)
            FPageControl->SetActivePage(FPageControl->FindNextPage(this, true, true));
        FPageControl->Invalidate();
    }
}

void TTabSheet::CMTextChanged(TMessage& Message) {
    TWinControl::CMTextChanged(Message);
    // The caption is the tab text, so the strip is repainted.
    if (FPageControl) FPageControl->Invalidate();
}

TPageControl::TPageControl(TComponent* Owner) : TCustomTabControl(Owner) {}

TPageControl::~TPageControl() {
    // The sheets outlive this control's list, so their back-pointers are cleared; a sheet
    // destroyed later then skips RemovePage.
    for (auto* p : FPages) p->FPageControl = nullptr;
}

// Indexes FPages, including sheets with hidden tabs, and throws when out of range.
TTabSheet* TPageControl::Pages(int Index) const {
    if (Index < 0 || Index >= PageCount())
        throw rtl::Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return FPages[static_cast<size_t>(Index)];
}

void TPageControl::InsertPage(TTabSheet* Page) {
    FPages.push_back(Page);
    Page->FPageControl = this;
    const TRect r = DisplayRect();
    Page->SetBoundsRect(r);
    // The first sheet inserted becomes the active page.
    if (!FActivePage) SetActivePage(Page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    // The successor is chosen while the page is still in FPages, because FindNextPage searches
    // from its position. If the search wraps back to the page itself, no other sheet qualifies and
    // the result is none.
    TTabSheet* next = FActivePage == Page ? FindNextPage(Page, true, true) : FActivePage;
    if (next == Page) next = nullptr;
    std::erase(FPages, Page);
    Page->FPageControl = nullptr;
    if (FActivePage == Page) {
        // FActivePage is cleared first so SetActivePage does not hide the removed sheet and passes
        // its equality check even when next is null.
        FActivePage = nullptr;
        SetActivePage(next);
    }
    Invalidate();
}

// Sheets whose tabs are shown, in FPages order; tab indexes count only these.
std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
    std::vector<TTabSheet*> v;
    for (auto* p : FPages)
        if (p->FTabVisible) v.push_back(p);
    return v;
}

int TPageControl::TabCount() const { return static_cast<int>(VisibleTabs().size()); }

AnsiString TPageControl::TabCaption(int Index) const { return VisibleTabs().at(static_cast<size_t>(Index))->Caption(); }

// Returns -1 when there is no active page or its tab is hidden.
int TPageControl::CurrentTab() const {
    const auto v = VisibleTabs();
    const auto it = std::find(v.begin(), v.end(), FActivePage);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Searches circularly from the sheet after CurPage. An unknown or null CurPage starts so that the
// first step lands on index 0 going forward or n-1 going back: with n = 3 forward, start is 2 and
// (2+1)%3 gives 0. After a full loop it can return CurPage itself, or nullptr when nothing
// qualifies.
TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
    const int n = PageCount();
    if (n == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), CurPage);
    int start = it == FPages.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - FPages.begin());
    int i = start;
    do {
        i = GoForward ? (i + 1) % n : (i + n - 1) % n;
        if (!CheckTabVisible || FPages[i]->FTabVisible) return FPages[i];
    } while (i != start);
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
    TTabSheet* page = FindNextPage(FActivePage, GoForward, true);
    // The change is vetoable through CanChange, and OnChange fires only after a real switch.
    if (page && page != FActivePage && CanChange()) {
        SetActivePage(page);
        if (OnChange) OnChange(this);
    }
}

void TPageControl::TabPicked(int Index) {
    const auto v = VisibleTabs();
    // Maps a tab index to its sheet among the visible tabs only.
    if (Index < 0 || Index >= static_cast<int>(v.size()) || v[Index] == FActivePage) return;
    if (!CanChange()) return;
    SetActivePage(v[Index]);
    if (OnChange) OnChange(this);
}

void TPageControl::SetActivePageIndex(int Value) {
    // Indexes all sheets; an out-of-range value deactivates every page.
    SetActivePage(Value >= 0 && Value < PageCount() ? FPages[Value] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    // Sheets of another control are ignored.
    if (Page && Page->FPageControl != this) return;
    if (Page == FActivePage) return;
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    // Measured before the switch, while the old page still contains the focused control.
    const bool focusInside =
        FActivePage && focused && (focused == FActivePage || FActivePage->ContainsControl(focused));
    // The new page is sized, raised and shown before the old one is hidden, and the focus is moved
    // before the old page is hidden, so the focus never rests in a hidden control.
    if (Page) {
        Page->SetBoundsRect(DisplayRect());
        Page->BringToFront();
        Page->SetVisible(true);
    }
    TTabSheet* old = FActivePage;
    FActivePage = Page;
    // The focus leaves the hidden page for the first control of the new one, or the tabs.
    if (focusInside && form) {
        TWinControl* next = Page ? Page->FindNextControl(nullptr, true, true, false) : nullptr;
        if (next && next->CanFocus())
            next->SetFocus();
        else if (CanFocus())
            SetFocus();
    }
    if (old) old->SetVisible(false);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Status bar

void TStatusPanel::SetText(const AnsiString& Value) {
    FText = Value;
    // Each setter repaints the whole bar through FBar, so a panel needs its bar to be set.
    FBar->Invalidate();
}
void TStatusPanel::SetWidth(int Value) {
    FWidth = Value;
    FBar->Invalidate();
}
void TStatusPanel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    FBar->Invalidate();
}
void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
    FBevel = Value;
    FBar->Invalidate();
}
void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
    FStyle = Value;
    FBar->Invalidate();
}
// Linear search through the bar's panel list.
int TStatusPanel::Index() const { return FBar->Panels()->IndexOf(this); }

TStatusPanel* TStatusPanels::Add() {
    // The list owns the panel; the returned pointer stays valid until Delete or Clear.
    FItems.push_back(std::make_unique<TStatusPanel>(FBar));
    FBar->Invalidate();
    return FItems.back().get();
}

TStatusPanel* TStatusPanels::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw rtl::Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)].get();
}

void TStatusPanels::Delete(int Index) {
    // Called only for its range check, which throws before anything is erased.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
    FBar->Invalidate();
}

void TStatusPanels::Clear() {
    FItems.clear();
    FBar->Invalidate();
}

int TStatusPanels::IndexOf(const TStatusPanel* Panel) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].get() == Panel) return i;
    return -1;
}

TStatusBar::TStatusBar(TComponent* Owner) : TCustomControl(Owner), FPanels(std::make_unique<TStatusPanels>(this)) {
    FColor = clBtnFace;
    // The bar is one text line plus 6 pixels high and docks at the bottom.
    SetBounds(0, 0, 200, MeasureTextMetrics().tmHeight + 6);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool Value) {
    FSimplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& Value) {
    FSimpleText = Value;
    Invalidate();
}

// Panels sit side by side from x = 0. The last one stretches to the client's right edge and
// ignores its own Width, down to 0 wide. Widths 100 and 80 followed by a last panel in a 300-wide
// bar put the last panel at 180..300.
TRect TStatusBar::PanelRect(int Index) const {
    int x = 0;
    for (int i = 0; i < FPanels->Count(); ++i) {
        const int w = i == FPanels->Count() - 1 ? std::max(0, ClientWidth() - x) : FPanels->Items(i)->Width();
        if (i == Index) return Rect(x, 0, x + w, ClientHeight());
        x += w;
    }
    return TRect{};
}

void TStatusBar::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    // In simple mode only SimpleText is drawn and the panels are skipped.
    if (FSimplePanel) {
        TRect r = ClientRect();
        r.Left += 2;
        // DT_NOPREFIX shows an ampersand literally instead of as a hotkey mark.
        DrawText(c, FSimpleText, r, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        for (int i = 0; i < FPanels->Count(); ++i) {
            TStatusPanel* p = FPanels->Items(i);
            TRect r = PanelRect(i);
            if (p->Bevel() != TStatusPanelBevel::pbNone)
                DrawEdge(c, r, p->Bevel() == TStatusPanelBevel::pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            // Text and owner drawing use a rect inset 2 pixels horizontally and 1 vertically
            // inside the bevel.
            r.Inflate(-2, -1);
            if (p->Style() == TStatusPanelStyle::psOwnerDraw) {
                if (OnDrawPanel) OnDrawPanel(this, p, r);
                continue;
            }
            unsigned f = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
            if (p->Alignment() == taCenter)
                f |= DT_CENTER;
            else if (p->Alignment() == taRightJustify)
                f |= DT_RIGHT;
            DrawText(c, p->Text(), r, f);
        }
    }
    c->Brush()->SetStyle(bsSolid);
}

}  // namespace ui
