// Drop-down windows: size grip, calendar, owner-drawn list, MRU list and its list box.
#include "controls/editors/ToolCtrlsEh_DropDown.h"

#include <algorithm>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"

namespace editors {

using namespace ui;

// Gives null both for a null drop-down and for an Owner that lacks the interface, because
// dynamic_cast of a null or unrelated pointer yields null.
IDropDownHostEh* DropDownHostOf(rtl::TComponent* DropDown) {
    return DropDown ? dynamic_cast<IDropDownHostEh*>(DropDown->Owner()) : nullptr;
}

void AttachDropDownToWindow(TWinControl* DropDown, TWinControl* AParent) {
    // The qualified base call skips the drop-down's own SetParent override. That override calls
    // this function, so a virtual call here would recurse.
    if (DropDown->Parent()) DropDown->TWinControl::SetParent(nullptr);
    // A parent without a window handle gives 0, which leaves the drop-down without an owner
    // window.
    DropDown->SetParentWindow(AParent && AParent->HandleAllocated() ? AParent->Handle() : 0);
}

namespace {

// The outer rectangle of a window on the screen and the offset from its parent's coordinates.
TRect ScreenBounds(TWinControl* W, TPoint& Offset) {
    // For a window at Left=10, Top=20 whose parent's client origin is at (100,200) on screen,
    // origin becomes (110,220) and Offset becomes (100,200). A window without a parent already
    // uses screen coordinates, so Offset is (0,0).
    TPoint origin{W->Left(), W->Top()};
    if (W->Parent()) origin = W->Parent()->ClientToScreen(origin);
    Offset = {origin.X - W->Left(), origin.Y - W->Top()};
    return Bounds(origin.X, origin.Y, W->Width(), W->Height());
}

// Paints the popup's raised two-pixel frame on its own surface after the default frame.
void PaintPopupFrame(TWinControl* W, const std::function<void(HDC)>& Draw) {
    // Only a top-level popup with a handle and a surface is painted; a drop-down that has a VCL
    // parent keeps the default frame.
    if (!W->HandleAllocated() || W->Parent() || !W->Surface()) return;
    TCanvas dc(W->Surface());
    Draw(&dc);
}

void DrawRaisedPopupBorder(HDC DC, int Width, int Height) {
    TRect r = Rect(0, 0, Width, Height);
    // The outer raised edge goes on the full rectangle and the inner one a pixel further in,
    // giving the two-pixel frame that FBorderWidth 2 reserves.
    DrawEdge(DC, r, BDR_RAISEDOUTER, BF_RECT);
    r.Inflate(-1, -1);
    DrawEdge(DC, r, BDR_RAISEDINNER, BF_RECT);
}

// One axis of a size-grip drag, the window spanning Start..End on the screen. With the grip on
// the far edge the client part grows by Delta from its size at the press, up to the work area's
// end; on the near edge the far edge stays and the span stops at the work area's start.
struct TGripSpan {
    int Start;
    int Size;
};

TGripSpan DragSpan(bool GripOnFarEdge, int Start, int End, int PressSize, int PressClientSize, int Delta, int WorkStart,
                   int WorkEnd) {
    if (GripOnFarEdge) {
        // Far edge: Start=100, PressSize=200, PressClientSize=196 (frame 4), Delta=50 gives client
        // 246; with WorkEnd=320, over=100+246+4-320=30, so the client shrinks to 216 and the span
        // ends exactly at 320.
        const int frame = PressSize - PressClientSize;
        int client = PressClientSize + Delta;
        const int over = Start + client + frame - WorkEnd;
        if (over > 0) client -= over;
        return {Start, client + frame};
    }
    // Near edge: End=300, PressSize=200, Delta=-50 gives size 250 and start 50; with WorkStart=80
    // the size becomes 220 and the span starts at 80.
    int size = PressSize - Delta;
    if (End - size < WorkStart) size = End - WorkStart;
    return {End - size, size};
}

// Both sides of the popup's frame before its window tells: the 3-D frame, or a one-pixel border.
int PopupFrameSize(int BorderWidth, bool Ctl3D) { return 2 * BorderWidth + (Ctl3D ? 0 : 2); }

// Keeps the popup's frame out of its client area (never a negative size).
void InsetClientByBorder(TMessage& Message, int BorderWidth) {
    // Runs after the base filled the parameters: the first rectangle is the client rectangle,
    // shrunk by the border on every side.
    if (auto* p = reinterpret_cast<TNCCalcSizeParams*>(Message.LParam)) {
        TRect& r = p->Rgrc[0];
        r.Inflate(-BorderWidth, -BorderWidth);
        // A 3-pixel-wide rectangle with border 2 would end before it starts; it is clamped to zero
        // width instead.
        if (r.Right < r.Left) r.Right = r.Left;
        if (r.Bottom < r.Top) r.Bottom = r.Top;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSizeGripEh

TSizeGripEh::TSizeGripEh(rtl::TComponent* Owner) : TCustomControl(Owner) {
    // Capturing the mouse keeps MouseMove coming while a drag leaves the small grip.
    FControlStyle.Include(csCaptureMouse);
    FControlStyle.Include(csReplicatable);
    // The grip is as big as a scroll bar's arrow button, so it fits beside a vertical bar.
    SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
    SetColor(clBtnFace);
    SetCursor(crSizeNWSE);
}

void TSizeGripEh::SetCorner(int Value) {
    // Values outside 0..3 and the current corner are ignored, so FCorner always stays 0..3.
    if (Value < 0 || Value > 3 || Value == FCorner) return;
    FCorner = Value;
    // A new corner means a new shape, place and cursor, as a window made afresh would take.
    UpdateWindowRegion();
    UpdatePosition();
    // Corners 0 and 2 lie on the NW-SE diagonal, while 1 and 3 lie on NE-SW.
    SetCursor(FCorner == 0 || FCorner == 2 ? crSizeNWSE : crSizeNESW);
    Invalidate();
}

void TSizeGripEh::SetTriangleShape(bool Value) {
    if (FTriangleShape == Value) return;
    FTriangleShape = Value;
    UpdateWindowRegion();
    Invalidate();
}

TRegion TSizeGripEh::WindowRegion() const {
    // An empty region stands for no shaping; UpdateWindowRegion then passes null and the window
    // stays square.
    if (!FTriangleShape) return {};
    const int w = Width(), h = Height();
    TPoint pts[3];
    // Each triangle keeps its right angle at the grip's corner; 2, bottom-right, is the default
    // case.
    switch (FCorner) {
        case 0: pts[0] = {w - 1, 0}, pts[1] = {0, 0}, pts[2] = {0, h - 1}; break;
        case 1: pts[0] = {w, h - 1}, pts[1] = {w, 0}, pts[2] = {1, 0}; break;
        case 3: pts[0] = {w, h}, pts[1] = {0, h}, pts[2] = {0, 0}; break;
        default: pts[0] = {0, h}, pts[1] = {w, h}, pts[2] = {w, 0}; break;
    }
    return TRegion::FromPolygon(pts, 3);
}

void TSizeGripEh::UpdateWindowRegion() {
    // Without a handle nothing is applied; CreateWnd applies the shape once the window exists.
    if (!HandleAllocated()) return;
    const TRegion r = WindowRegion();
    SetWindowRgn(FTriangleShape ? &r : nullptr);
}

void TSizeGripEh::CreateWnd() {
    // Region, place and cursor all need the window and its parent, so they are applied again
    // whenever the window is made.
    TCustomControl::CreateWnd();
    UpdateWindowRegion();
    UpdatePosition();
    SetCursor(FCorner == 0 || FCorner == 2 ? crSizeNWSE : crSizeNESW);
}

void TSizeGripEh::UpdatePosition() {
    TWinControl* p = Parent();
    // With no parent there is no corner to go to.
    if (!p) return;
    const int w = Width(), h = Height();
    const int cw = p->ClientWidth(), ch = p->ClientHeight();
    TPoint at;
    switch (FCorner) {
        case 0: at = {0, 0}; break;
        case 1: at = {cw - w, 0}; break;
        case 3: at = {0, ch - h}; break;
        default: at = {cw - w, ch - h}; break;
    }
    // While set, the WM_MOVE from this SetBounds does not re-enter UpdatePosition and MouseMove
    // ignores input. TryFinally clears it even if SetBounds throws.
    FPositioning = true;
    rtl::TryFinally([&] { SetBounds(at.X, at.Y, w, h); }, [this] { FPositioning = false; });
}

void TSizeGripEh::ChangePosition(int Side) {
    int corner = FCorner;
    // Side 0 (right edge anchored) sends a right-side grip left; 1 sends a left-side grip right.
    // Side 2 (placed above) sends a bottom grip to the top; 3 sends a top grip to the bottom. For
    // example, corner 2 with side 0 becomes 3; any other pairing keeps the corner.
    switch (Side) {
        case 0:
            if (corner == 1)
                corner = 0;
            else if (corner == 2)
                corner = 3;
            break;
        case 1:
            if (corner == 0)
                corner = 1;
            else if (corner == 3)
                corner = 2;
            break;
        case 2:
            if (corner == 2)
                corner = 1;
            else if (corner == 3)
                corner = 0;
            break;
        case 3:
            if (corner == 1)
                corner = 2;
            else if (corner == 0)
                corner = 3;
            break;
        default: break;
    }
    SetCorner(corner);
}

void TSizeGripEh::ShowGripWindow(bool Visible) {
    // A hide is skipped while no handle exists, so hiding never acts on a window not yet made.
    if (!Visible && !HandleAllocated()) return;
    ShowWindow(Visible ? SW_SHOW : SW_HIDE);
}

void TSizeGripEh::Paint() {
    TCanvas* c = Canvas();
    const int w = ClientWidth(), h = ClientHeight();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(ClientRect());
    // right and bottom give the corner's position; away steps point from the corner into the
    // control.
    const bool right = FCorner == 1 || FCorner == 2;
    const bool bottom = FCorner == 2 || FCorner == 3;
    // Ridge d holds the pixels d steps from the corner pixel; the corner pixel itself stays face.
    const int cornerX = right ? w - 1 : 0, cornerY = bottom ? h - 1 : 0;
    const int awayX = right ? -1 : 1, awayY = bottom ? -1 : 1;
    static const TColor colors[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
    // Ridges come in groups of four: highlight, shadow, shadow, then a face-coloured gap. For w=13
    // the loop visits i=1, 5, 9 and draws d=1..12.
    for (int i = 1; i < w; i += 4) {
        for (int k = 0; k < 4 && i + k < w; ++k) {
            const int d = i + k;
            c->Pen()->SetColor(colors[k]);
            // From the edge through the corner's row to the one through its column, last pixel included.
            c->MoveTo(cornerX + awayX * d, cornerY);
            // LineTo leaves out its last pixel, so the line runs one step past the corner's
            // column. For the bottom-right corner of 13x13 with d=1 it goes from (11,12) to
            // (13,10), marking (11,12) and (12,11).
            c->LineTo(cornerX - awayX, cornerY + awayY * (d + 1));
        }
    }
}

void TSizeGripEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // Only a left press on a parented grip starts a drag; other presses leave the snapshot
    // unchanged.
    if (Button != mbLeft || !Parent()) return;
    TWinControl* p = Parent();
    // Sizes are later computed from this press snapshot plus the total mouse delta, not step by
    // step, so a clamped or snapped step does not accumulate.
    FPressPoint = ClientToScreen({X, Y});
    FLastPoint = FPressPoint;
    FPressWidth = p->Width();
    FPressHeight = p->Height();
    FPressClientWidth = p->ClientWidth();
    FPressClientHeight = p->ClientHeight();
}

void TSizeGripEh::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    TWinControl* p = Parent();
    // A move counts as a drag only while the left button is held and the mouse is captured, and
    // not while the grip is being placed.
    if (!p || !Shift.Contains(ssLeft) || !MouseCapture() || FPositioning) return;
    const TPoint pt = ClientToScreen({X, Y});
    // A message without real movement causes no resize.
    if (pt.X == FLastPoint.X && pt.Y == FLastPoint.Y) return;

    // The work area of the monitor the drop-down is on: a list on a second monitor keeps its
    // room there, not on the primary one.
    TPoint offset;
    const TRect outer = ScreenBounds(p, offset);
    const TRect work = Screen()->MonitorFromRect(outer).WorkareaRect;
    const int oldClientW = p->ClientWidth(), oldClientH = p->ClientHeight();
    const TGripSpan h = DragSpan(FCorner == 1 || FCorner == 2, outer.Left, outer.Right, FPressWidth, FPressClientWidth,
                                 pt.X - FPressPoint.X, work.Left, work.Right);
    const TGripSpan v = DragSpan(FCorner == 2 || FCorner == 3, outer.Top, outer.Bottom, FPressHeight,
                                 FPressClientHeight, pt.Y - FPressPoint.Y, work.Top, work.Bottom);
    // Both sizes are clamped at zero before they reach SetBounds.
    p->SetBounds(h.Start - offset.X, v.Start - offset.Y, std::max(h.Size, 0), std::max(v.Size, 0));
    // A list keeps whole rows: the edge it snapped to stays put, not the anchored one.
    if (FCorner == 0 || FCorner == 3) p->SetLeft(outer.Right - p->Width() - offset.X);
    if (FCorner == 0 || FCorner == 1) p->SetTop(outer.Bottom - p->Height() - offset.Y);
    FLastPoint = pt;
    // OnParentResized fires only when the client size really changed, not for a pure move.
    if ((p->ClientWidth() != oldClientW || p->ClientHeight() != oldClientH) && OnParentResized) OnParentResized(this);
    // The parent's client area changed, so the grip moves back into its corner.
    UpdatePosition();
}

void TSizeGripEh::WMMove(TWMMove& Message) {
    TCustomControl::WMMove(Message);
    // Moves made by UpdatePosition itself are not handled again.
    if (!FPositioning) UpdatePosition();
}

// ---------------------------------------------------------------------------------------------
// TPopupMonthCalendarEh

TPopupMonthCalendarEh::TPopupMonthCalendarEh(rtl::TComponent* Owner) : TMonthCalendar(Owner) {
    FControlStyle.Include(csReplicatable);
    // The drop-down keeps its own look whatever the editor it hangs under has.
    FParentCtl3D = false;
    SetTabStop(false);
    SetAutoSize(true);
}

bool TPopupMonthCalendarEh::CloseUp(bool Accept) {
    IDropDownHostEh* host = DropDownHostOf(this);
    // Without a host nothing closes; the false tells the caller so.
    if (!host) return false;
    // Enter closes in the special-key query and again as a key; a queued 1125 may arrive after
    // some other close: the host hears once, while the calendar is shown.
    if (IsWindowVisible()) host->CloseUp(Accept);
    return true;
}

void TPopupMonthCalendarEh::CMCtl3DChanged(TMessage& Message) {
    // The frame is reserved in WM_NCCALCSIZE and the style is chosen in CreateParams, so an
    // existing window is made again to take the new width.
    FBorderWidth = FCtl3D ? 2 : 0;
    if (HandleAllocated()) RecreateWnd();
    TMonthCalendar::CMCtl3DChanged(Message);
}

void TPopupMonthCalendarEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // With AutoSize the requested width and height are replaced. A 220x160 minimum with Ctl3D and
    // border 2 gives 224x164.
    if (AutoSize()) {
        // The calendar's own size plus the popup frame on every side.
        const TRect r = MinReqRect();
        const int frame = PopupFrameSize(FBorderWidth, FCtl3D);
        AWidth = r.Width() + frame;
        AHeight = r.Height() + frame;
    }
    TMonthCalendar::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TPopupMonthCalendarEh::SetParent(TWinControl* AParent) { AttachDropDownToWindow(this, AParent); }

void TPopupMonthCalendarEh::CreateParams(TCreateParams& Params) {
    TMonthCalendar::CreateParams(Params);
    // The style is replaced, not extended, so the window is a popup with no WS_CHILD. It gets a
    // border style only without Ctl3D.
    Params.Style = WS_POPUP | (FCtl3D ? 0u : uint32_t(WS_BORDER));
    Params.ExStyle = WS_EX_TOOLWINDOW;
    // CS_SAVEBITS lets the screen under the popup be restored without making the windows below
    // repaint.
    Params.WindowClassStyle |= CS_SAVEBITS;
}

void TPopupMonthCalendarEh::CreateWnd() {
    TMonthCalendar::CreateWnd();
    TRect r;
    // Once the window exists, its real frame (Height minus ClientHeight) is measured and added to
    // the minimum rectangle. The base SetBounds is called directly, so AutoSize plays no part
    // here.
    Perform(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r));
    const int frame = Height() - ClientHeight();
    TMonthCalendar::SetBounds(Left(), Top(), r.Width() + frame, r.Height() + frame);
}

void TPopupMonthCalendarEh::DrawPopupBorder(HDC DC) { DrawRaisedPopupBorder(DC, Width(), Height()); }

void TPopupMonthCalendarEh::KeyDown(uint16_t& Key, TShiftState Shift) {
    TMonthCalendar::KeyDown(Key, Shift);
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
        CloseUp(Key == VK_RETURN);
        // Zeroing Key stops the key reaching anything after the calendar.
        Key = 0;
    }
}

bool TPopupMonthCalendarEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    if (TMonthCalendar::DoMouseWheelDown(Shift, MousePos)) return true;
    // When the base did not take the wheel, each step moves one day: down means the next day, up
    // the previous one.
    UserDate(Date() + 1);
    return true;
}

bool TPopupMonthCalendarEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TMonthCalendar::DoMouseWheelUp(Shift, MousePos)) return true;
    UserDate(Date() - 1);
    return true;
}

void TPopupMonthCalendarEh::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCCALCSIZE:
            TMonthCalendar::WndProc(Message);
            InsetClientByBorder(Message, FBorderWidth);
            return;
        case WM_NCPAINT:
            TMonthCalendar::WndProc(Message);
            if (FCtl3D) PaintPopupFrame(this, [this](HDC dc) { DrawPopupBorder(dc); });
            return;
        case WM_GETDLGCODE:
            TMonthCalendar::WndProc(Message);
            Message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
            return;
        case CM_WANTSPECIALKEY:
            if (Message.WParamLo == VK_RETURN || Message.WParamLo == VK_ESCAPE) {
                CloseUp(Message.WParamLo == VK_RETURN);
                Message.Result = 1;
                return;
            }
            break;
        case WM_LBUTTONDOWN:
            // A press outside the client area (the mouse is captured) closes without accepting and
            // never reaches the calendar.
            if (!PtInRect(ClientRect(), LParamToPoint(Message.LParam))) {
                CloseUp(false);
                return;
            }
            break;
        case WM_LBUTTONUP: {
            // The base runs first, so the calendar has applied its selection before the hit test.
            TMonthCalendar::WndProc(Message);
            const TPoint p = LParamToPoint(Message.LParam);
            if (!PtInRect(ClientRect(), p)) return;
            TMCHitTestInfo info;
            info.pt = p;
            const UINT hit = static_cast<UINT>(Perform(MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
            // A hit sharing a bit with the mask closes with acceptance, except a day cell and the
            // title's next and previous buttons, which keep the calendar open.
            if ((hit & 0x20001) != 0 && hit != MCHT_CALENDARDAY && hit != MCHT_TITLEBTNNEXT && hit != MCHT_TITLEBTNPREV)
                CloseUp(true);
            return;
        }
        case WM_KILLFOCUS: {
            TMonthCalendar::WndProc(Message);
            const HWND to = static_cast<HWND>(Message.WParam);
            // Losing the focus to one of the calendar's own child windows does not close it. The
            // close is posted, so it runs after the focus change has finished.
            if (IsWindowVisible() && GetParent(to) != Handle()) PostMessage(Handle(), WM_DROPDOWNCLOSE, 0, 0);
            return;
        }
        case WM_DROPDOWNCLOSE: CloseUp(false); return;
        case CM_MOUSEWHEEL:
            // The wheel is the calendar's, also a fine wheel's step short of a notch: the date
            // editor under it would step its own date otherwise.
            TMonthCalendar::WndProc(Message);
            Message.Result = 1;
            return;
        case MCM_SETCURSEL:
            TMonthCalendar::WndProc(Message);
            // The sender always sees the selection as accepted.
            Message.Result = 1;
            return;
        default: break;
    }
    TMonthCalendar::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------
// TPopupListboxEh

TPopupListboxEh::TPopupListboxEh(rtl::TComponent* Owner) : TCustomListBox(Owner) {
    SetStyle(lbOwnerDrawFixed);
    SetTabStop(false);
    SetVisible(false);
    FParentCtl3D = false;
    // In virtual mode the list asks OnData for each text, which reads from the items source.
    OnData = [this](TWinControl*, int Index, AnsiString& Data) { GetItemData(Index, Data); };
    // The grip is owned by the list and parented to it, so it is freed with the list and drawn in
    // its client area.
    FSizeGrip = rtl::Create<TSizeGripEh>(this);
    FSizeGrip->SetParent(this);
    FSizeGrip->SetTriangleShape(true);
}

TPopupListboxEh::~TPopupListboxEh() = default;

void TPopupListboxEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TCustomListBox::Notification(AComponent, Operation);
    // An image list freed elsewhere is dropped, so DrawItem falls back to the default drawing.
    if (Operation == rtl::opRemove && AComponent == FImages) {
        FImages = nullptr;
        Invalidate();
    }
}

void TPopupListboxEh::SetImageList(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The free notification moves from the old image list to the new one, so Notification hears
    // only about the list in use.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    Invalidate();
}

void TPopupListboxEh::SetItemsSource(rtl::TStrings* Value) {
    FItemsSource = Value;
    if (Value) {
        SetStyle(lbVirtualOwnerDraw);
        // The count set here is a starting point; VirtualCount reads the source's count live
        // afterwards.
        SetCount(Value->Count());
    } else {
        // The count is emptied before virtual mode is left, so the base never keeps virtual items
        // it can no longer read.
        SetCount(0);
        SetStyle(lbOwnerDrawFixed);
    }
}

int TPopupListboxEh::VirtualCount() const {
    // During destruction the source may already be gone, so the base count is used.
    if (!FItemsSource || ComponentState().Contains(rtl::csDestroying)) return TCustomListBox::VirtualCount();
    return FItemsSource->Count();
}

void TPopupListboxEh::GetItemData(int Index, AnsiString& Data) {
    // An index outside the source leaves Data unchanged.
    if (FItemsSource && Index >= 0 && Index < FItemsSource->Count()) Data = FItemsSource->Strings(Index);
}

void TPopupListboxEh::SetParent(TWinControl* AParent) { AttachDropDownToWindow(this, AParent); }

bool TPopupListboxEh::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // A fine wheel sends parts of a notch: they add up, and the list moves by the whole notches
    // the base turned them into.
    const int pending = FWheelAccumulator + WheelDelta;
    if (TCustomListBox::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (FWheelAccumulator != pending) SetTopIndex(TopIndex() - (pending - FWheelAccumulator) / WHEEL_DELTA);
    return true;
}

void TPopupListboxEh::CMCtl3DChanged(TMessage& Message) {
    FBorderWidth = FCtl3D ? 2 : 0;
    if (HandleAllocated()) RecreateWnd();
    TCustomListBox::CMCtl3DChanged(Message);
}

int TPopupListboxEh::FrameHeight() {
    // With a window, the frame is measured; before it exists, it is derived from the border width
    // and Ctl3D.
    if (HandleAllocated()) return Height() - ClientHeight();
    return PopupFrameSize(FBorderWidth, FCtl3D);
}

int TPopupListboxEh::FontTextHeight() const { return MeasureTextMetrics().tmHeight; }

void TPopupListboxEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    int itemHeight = ItemHeight();
    // An owner-drawn list may report 0 before it is measured; the font height stands in, and 1 is
    // the floor that keeps the division valid.
    if (itemHeight <= 0) itemHeight = FontTextHeight();
    itemHeight = std::max(itemHeight, 1);
    const int frame = FrameHeight();
    // The height snaps to whole rows, never below one. With frame 4 and rows of 16, 100 gives 6
    // rows and stays 100, while 90 gives 5 rows and becomes 84.
    FRowCount = std::max((AHeight - frame) / itemHeight, 1);
    TCustomListBox::SetBounds(ALeft, ATop, AWidth, frame + FRowCount * itemHeight);
}

void TPopupListboxEh::SetRowCount(int Rows) {
    // Rows below 1 count as one; the height is derived and set through SetHeight.
    SetHeight(std::max(Rows, 1) * std::max(ItemHeight(), 1) + FrameHeight());
}

void TPopupListboxEh::CreateParams(TCreateParams& Params) {
    TCustomListBox::CreateParams(Params);
    // A top-level window of its own, so it may reach past the form's edges.
    Params.Style =
        (Params.Style & ~(WS_TABSTOP | WS_CHILD)) | WS_POPUP | WS_CLIPCHILDREN | (FCtl3D ? 0u : uint32_t(WS_BORDER));
    // WS_EX_TOPMOST keeps the popup above other windows, and dropping the client edge leaves only
    // the drop-down's own frame.
    Params.ExStyle = (Params.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WindowClassStyle |= CS_SAVEBITS;
}

void TPopupListboxEh::CreateWnd() {
    TCustomListBox::CreateWnd();
    // The list draws its selection as a focused list would while the editor keeps the focus.
    TMessage m(WM_SETFOCUS, 0, 0);
    // Only the default handler sees the WM_SETFOCUS; no real focus change happens, and the list's
    // own handling is skipped.
    DefaultHandler(m);
}

void TPopupListboxEh::KeyPress(char& Key) {
    TCustomListBox::KeyPress(Key);
    if (Key == 0) return;
    const auto code = static_cast<unsigned char>(Key);
    // Backspace and Escape start the search again.
    if (code == VK_BACK || code == VK_ESCAPE) {
        FSearchText.clear();
    } else if (code >= 32) {
        const uint32_t now = GetTickCount();
        // Unsigned subtraction stays correct when the tick count wraps. A pause over 2000 ms
        // starts a new search text, which also holds for the first key, since FSearchTick starts
        // at 0.
        if (now - FSearchTick > 2000) FSearchText.clear();
        FSearchTick = now;
        // The search text grows to at most 32 characters; after that it stays as it is, and the
        // search still runs.
        if (FSearchText.size() < 32) FSearchText += Key;
        // From the first item: an index as start would skip the head of a long list.
        Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(FSearchText.c_str()));
    }
    // Every key is consumed, so the base list never runs its own single-letter search.
    Key = 0;
}

void TPopupListboxEh::DrawItem(int Index, TRect R, TOwnerDrawState State) {
    // Without images the base drawing is used.
    if (!FImages) {
        TCustomListBox::DrawItem(Index, R, State);
        return;
    }
    TCanvas* c = Canvas();
    // A negative index, as an empty list draws its focus, only clears the rectangle.
    if (Index < 0) {
        c->FillRect(R);
        return;
    }
    const bool selected = State.Contains(odSelected);
    // The image column is the image width plus 4 pixels and keeps the list colour even when the
    // item is selected.
    const int imageWidth = FImages->Width() + 4;
    const TRect imageRect = Rect(R.Left, R.Top, R.Left + imageWidth, R.Bottom);
    int imageIndex = Index;
    // By default item i shows image i; OnGetImageIndex may change that, and it is given the list's
    // Owner as Sender.
    if (OnGetImageIndex) OnGetImageIndex(Owner(), Index, imageIndex);
    const TColor brush = c->Brush()->Color();
    c->Brush()->SetColor(Color());
    c->FillRect(imageRect);
    c->Brush()->SetColor(brush);
    DrawImageCentered(c, imageRect, FImages, selected, imageIndex);
    TRect textRect = Rect(imageRect.Right, R.Top, R.Right, R.Bottom);
    c->Brush()->SetColor(selected ? clHighlight : Color());
    c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
    c->FillRect(textRect);
    // The text starts one pixel inside the text column. The Count guard covers an index past the
    // items.
    if (Index < Count()) c->TextRect(textRect, R.Left + FImages->Width() + 5, R.Top, ItemText(Index));
}

TRect TPopupListboxEh::ItemFocusRect(int Index, const TRect& ItemRect) const {
    TRect r = TCustomListBox::ItemFocusRect(Index, ItemRect);
    // The focus frame starts after the image column but never beyond the right edge.
    if (FImages) r.Left = std::min(r.Left + FImages->Width() + 4, r.Right);
    return r;
}

void TPopupListboxEh::DrawPopupBorder(HDC DC) { DrawRaisedPopupBorder(DC, Width(), Height()); }

void TPopupListboxEh::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCCALCSIZE:
            TCustomListBox::WndProc(Message);
            InsetClientByBorder(Message, FBorderWidth);
            return;
        case WM_NCPAINT:
            TCustomListBox::WndProc(Message);
            if (FCtl3D) PaintPopupFrame(this, [this](HDC dc) { DrawPopupBorder(dc); });
            return;
        case WM_MOUSEACTIVATE:
            // A press selects an item; the editor keeps the focus and its window stays active.
            Message.Result = MA_NOACTIVATE;
            return;
        case WM_WINDOWPOSCHANGING:
            // Outside loading and destruction, each resize keeps at least a scroll bar's width and
            // height.
            if (auto* wp = reinterpret_cast<TWindowPos*>(Message.LParam);
                wp && !(wp->flags & SWP_NOSIZE) && !ComponentState().Contains(rtl::csReading) &&
                !ComponentState().Contains(rtl::csDestroying)) {
                wp->cx = std::max(wp->cx, GetSystemMetrics(SM_CXVSCROLL));
                wp->cy = std::max(wp->cy, GetSystemMetrics(SM_CYVSCROLL));
            }
            break;
        case WM_MOUSEMOVE: {
            const TPoint p = LParamToPoint(Message.LParam);
            const bool buttons = (Message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
            // With no button held, hovering selects the row under the mouse. A message repeating
            // the last point changes nothing.
            if (!buttons && (p.X != FLastMousePoint.X || p.Y != FLastMousePoint.Y)) {
                FLastMousePoint = p;
                // Only a real item counts, so hovering below the last row keeps the selection.
                const int i = ItemAtPos(p, true);
                if (i >= 0 && i != ItemIndex()) SetItemIndex(i);
            }
            break;
        }
        case WM_MOUSEWHEEL:
            // The wheel message goes straight to DoMouseWheel with the signed delta from wParam's
            // high word and is marked handled.
            DoMouseWheel(KeysToShiftState(Message.WParamLo), Message.WParamHiS, LParamToPoint(Message.LParam));
            Message.Result = 1;
            return;
        case WM_SIZE:
            TCustomListBox::WndProc(Message);
            // Every resize takes the grip back to its corner and sets the flag the editor reads.
            if (FSizeGrip) FSizeGrip->UpdatePosition();
            FResized = true;
            return;
        case ui::WM_DROPDOWNPLACED:
            // wParam holds the placement side that ChangePosition turns into a corner.
            if (FSizeGrip) FSizeGrip->ChangePosition(static_cast<int>(Message.WParam));
            return;
        default: break;
    }
    TCustomListBox::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------
// TMRUListEh

TMRUListEh::TMRUListEh(rtl::TPersistent* Owner) : FOwner(Owner), FItems(std::make_unique<rtl::TStringList>()) {}

TMRUListEh::~TMRUListEh() = default;

rtl::TStrings* TMRUListEh::Items() const noexcept { return FItems.get(); }

// The items are copied; the list keeps no reference to Value.
void TMRUListEh::SetItems(rtl::TStrings* Value) { FItems->Assign(Value); }

void TMRUListEh::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    // OnActiveChanged fires only on a real change.
    if (OnActiveChanged) OnActiveChanged(this);
}

void TMRUListEh::SetLimit(int Value) {
    if (FLimit == Value) return;
    FLimit = Value;
    // A lowered limit drops the oldest items at once.
    TrimToLimit();
}

void TMRUListEh::TrimToLimit() {
    // A negative limit would never be reached: nothing is kept.
    const int limit = std::max(FLimit, 0);
    if (FItems->Count() <= limit) return;
    FItems->BeginUpdate();
    rtl::TryFinally(
        [&] {
            while (FItems->Count() > limit) FItems->Delete(0);
        },
        [this] { FItems->EndUpdate(); });
}

bool TMRUListEh::SameItem(const AnsiString& A, const AnsiString& B) const {
    return FCaseSensitive ? A == B : rtl::AnsiSameText(A, B);
}

void TMRUListEh::AddItem(const AnsiString& Text) {
    // A blank or whitespace-only text is never stored.
    if (rtl::Trim(Text).empty()) return;
    for (int i = 0, n = FItems->Count(); i < n; ++i) {
        if (SameItem(FItems->Strings(i), Text)) {
            // A known text moves to the end, the newest place, and keeps its stored spelling. The
            // count is unchanged, so no trim is needed.
            FItems->Move(i, n - 1);
            return;
        }
    }
    FItems->Add(Text);
    TrimToLimit();
}

bool TMRUListEh::KeyWaiting() const {
    TMsg msg;
    // PM_NOREMOVE leaves the key in the queue for the editor.
    return PeekMessage(msg, 0, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
}

bool TMRUListEh::FilterItems(rtl::TStrings* Strings, const AnsiString& Text) {
    return FilterItems(Strings, Text, nullptr);
}

bool TMRUListEh::FilterItems(rtl::TStrings* Strings, const AnsiString& Text, const TMRUItemFilterEh& Filter) {
    Strings->BeginUpdate();
    // EndUpdate runs even when filling stops early, so an interrupted call still leaves the items
    // it collected.
    return rtl::TryFinally([&] { return FillFiltered(Strings, Text, Filter); }, [Strings] { Strings->EndUpdate(); });
}

bool TMRUListEh::FillFiltered(rtl::TStrings* Strings, const AnsiString& Text, const TMRUItemFilterEh& Filter) {
    // The prefix test compares the item's first len characters with Text. With Text "ab", "abc"
    // passes, while "a" compares "a" with "ab" and fails. An empty Text accepts every item.
    Strings->Clear();
    const size_t len = Text.size();
    for (int i = 0, n = FItems->Count(); i < n; ++i) {
        const AnsiString& item = FItems->Strings(i);
        bool accept;
        if (Filter) {
            accept = false;
            Filter(item, accept);
        } else {
            const std::string_view head = std::string_view(item).substr(0, std::min(len, item.size()));
            accept = FCaseSensitive ? rtl::AnsiCompareStr(head, Text) == 0 : rtl::AnsiCompareText(head, Text) == 0;
            // OnFilterItem can overturn the prefix decision for each item; a given Filter replaces
            // both the test and this event.
            if (OnFilterItem) OnFilterItem(this, accept);
        }
        if (accept) Strings->Add(item);
        // The queue is checked at items 0, 100, 200 and so on, after the item is added.
        if (i % 100 == 0 && FCancelIfKeyInQueue && KeyWaiting()) return false;
    }
    return true;
}

void TMRUListEh::Assign(rtl::TPersistent* Source) {
    if (auto* src = dynamic_cast<TMRUListEh*>(Source)) {
        // Items are copied before the limit is set, so the new limit trims the copied items.
        // AutoAdd, CancelIfKeyInQueue, DroppedDown and Width are not copied.
        SetActive(src->FActive);
        SetItems(src->FItems.get());
        SetLimit(src->FLimit);
        SetRows(src->FRows);
        SetCaseSensitive(src->FCaseSensitive);
        return;
    }
    // A source that is not an MRU list goes to the base Assign.
    rtl::TPersistent::Assign(Source);
}

void TMRUListEh::CloseList(bool Accept) {
    if (OnCloseUp) OnCloseUp(this, Accept);
}

void TMRUListEh::OpenList() {
    if (OnDropDown) OnDropDown(this);
}

// ---------------------------------------------------------------------------------------------
// TMRUListboxEh

namespace {

WPARAM ScrollCodeToSB(TScrollCode Code) {
    switch (Code) {
        case TScrollCode::scLineUp: return SB_LINEUP;
        case TScrollCode::scLineDown: return SB_LINEDOWN;
        case TScrollCode::scPageUp: return SB_PAGEUP;
        case TScrollCode::scPageDown: return SB_PAGEDOWN;
        case TScrollCode::scPosition: return SB_THUMBPOSITION;
        // Tracking is reported as a thumb position, so the list follows the thumb while it is
        // dragged.
        case TScrollCode::scTrack: return SB_THUMBPOSITION;
        case TScrollCode::scTop: return SB_TOP;
        case TScrollCode::scBottom: return SB_BOTTOM;
        case TScrollCode::scEndScroll: return SB_ENDSCROLL;
    }
    return SB_ENDSCROLL;
}

}  // namespace

TMRUListboxEh::TMRUListboxEh(rtl::TComponent* Owner) : TPopupListboxEh(Owner) {
    FScrollBar = rtl::Create<TScrollBar>(this);
    FScrollBar->SetKind(TScrollBarKind::sbVertical);
    FScrollBar->SetWidth(GetSystemMetrics(SM_CXVSCROLL));
    FScrollBar->SetControlStyle(FScrollBar->ControlStyle() + TControlStyle{csReplicatable});
    FScrollBar->SetTabStop(false);
    FScrollBar->SetVisible(false);
    FScrollBar->SetParent(this);
    // The bar's own window procedure is kept; ScrollBarWndProc passes each message on to it.
    FScrollBarDefProc = FScrollBar->WindowProc;
    FScrollBar->WindowProc = [this](TMessage& M) { ScrollBarWndProc(M); };
    // The bar reports its scrolls as the reflected notification the list turns into its own.
    FScrollBar->OnScroll = [this](TObject*, TScrollCode Code, int& Pos) {
        // Pos travels in wParam's 16-bit high word together with the scroll code.
        TMessage m(CN_VSCROLL, MakeWParam(static_cast<uint16_t>(ScrollCodeToSB(Code)), static_cast<uint16_t>(Pos)), 0);
        FScrollBar->Deliver(m);
        // The bar's position is set back to the list's top row, so the thumb shows what the list
        // did.
        Pos = TopIndex();  // the list decides how far a page goes
    };
}

TMRUListboxEh::~TMRUListboxEh() {
    // ScrollBarWndProc is unhooked, so no message reaches this object while it is being destroyed.
    if (FScrollBar) FScrollBar->WindowProc = nullptr;
}

void TMRUListboxEh::CreateParams(TCreateParams& Params) {
    TPopupListboxEh::CreateParams(Params);
    // The native scroll bars are removed; only the child bar scrolls the list.
    Params.Style &= ~(WS_VSCROLL | WS_HSCROLL);
}

void TMRUListboxEh::CreateWnd() {
    TPopupListboxEh::CreateWnd();
    PlaceScrollBar();
    UpdateScrollBar();
}

void TMRUListboxEh::PlaceScrollBar() {
    if (!FScrollBar) return;
    const int w = FScrollBar->Width();
    const int cw = ClientWidth(), ch = ClientHeight();
    const int grip = FSizeGrip->Height();
    // The bar fills a strip at the right edge. With the grip on the right, the strip stops short
    // of the grip's corner: above it for corner 2, below it for corner 1.
    TRect r = Rect(cw - w, 0, cw, ch);
    if (FSizeGrip->Corner() == 2)
        r.Bottom = std::max(ch - grip, 0);
    else if (FSizeGrip->Corner() == 1)
        r.Top = std::min(grip, ch);
    // While set, the bar's own WM_MOVE does not re-place it; TryFinally clears the flag even on an
    // exception.
    FPositioning = true;
    rtl::TryFinally([&] { FScrollBar->SetBoundsRect(r); }, [this] { FPositioning = false; });
}

void TMRUListboxEh::UpdateScrollBar() {
    if (!HandleAllocated() || !FScrollBar) return;
    // A flat bar: the drop-down's own frame is the only raised edge.
    FScrollBar->SetCtl3D(false);
    FScrollBar->SetPageSize(0);
    // Whole rows visible in the client area; an item height of 0 counts as 1.
    const int rows = ClientHeight() / std::max(ItemHeight(), 1);
    const int count = Count();
    const bool gripOnLeft = FSizeGrip->Corner() == 0 || FSizeGrip->Corner() == 3;
    // The bar shows only when items outnumber rows. For example, 10 items in 7 rows give range
    // 0..9 and page 7.
    if (count > 0 && rows < count) {
        FScrollBar->SetParams(TopIndex(), 0, count - 1);
        FScrollBar->SetPageSize(rows);
        FScrollBar->SetVisible(true);
        // A grip on the right shares its corner with the bar and fills it as a square; a grip on
        // the left, or no bar, keeps the triangle.
        FSizeGrip->SetTriangleShape(gripOnLeft);
    } else {
        FScrollBar->SetVisible(false);
        FSizeGrip->SetTriangleShape(true);
    }
}

void TMRUListboxEh::ScrollBarWndProc(TMessage& Message) {
    switch (Message.Msg) {
        // The list scrolls on the bar's notification, and the message then also reaches the bar's
        // own procedure.
        case CN_VSCROLL: Perform(WM_VSCROLL, Message.WParam, 0); break;
        case WM_MOVE:
            // A move not made by PlaceScrollBar puts the bar back and is not passed on.
            if (!FPositioning) {
                PlaceScrollBar();
                UpdateScrollBar();
                return;
            }
            break;
        default: break;
    }
    // Without a saved procedure, the bar's own WndProc handles the message.
    if (FScrollBarDefProc)
        FScrollBarDefProc(Message);
    else
        FScrollBar->WndProc(Message);
}

void TMRUListboxEh::WndProc(TMessage& Message) {
    // The base handles the message first, so the bar follows the list's new size, top row, count
    // or grip corner.
    TPopupListboxEh::WndProc(Message);
    switch (Message.Msg) {
        case ui::WM_DROPDOWNPLACED:
        case WM_SIZE:
        case WM_MOUSEWHEEL:
        case CM_MOUSEWHEEL:
        case CM_CHANGED:
        case WM_VSCROLL:
        case WM_KEYDOWN:
            PlaceScrollBar();
            UpdateScrollBar();
            break;
        default: break;
    }
}

}  // namespace editors
