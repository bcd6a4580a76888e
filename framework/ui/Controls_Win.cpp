/*
 * Emulates a windowed control layer in memory: each control keeps its graphic and windowed
 * children, a tab order, an on-demand window handle and a region still waiting to be painted,
 * while top-level windows also own a drawing surface and sit in a z-ordered list. Handles are
 * created lazily, parents before children, and destroyed children first; geometry changes go
 * through SetWindowPos, which sends the position and size messages that drive Realign and Resize.
 * Painting snapshots and clears the update region, then draws the frame, background, window and
 * graphic children onto the top-level surface, clipped to what every ancestor leaves visible.
 * Scroll bars are drawn and hit-tested in the non-client frame, and a thumb drag runs as a small
 * modal loop fed by ThumbDragMessage. Messages go through WndProc and Dispatch to typed handlers,
 * and whatever no handler takes ends in DefaultHandler's table of window-system behaviour.
 */
#include <algorithm>

#include "framework/rtl/Ownership.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Themes.h"

namespace ui {

namespace {

// The window whose scroll-bar thumb the mouse drags; one at a time.
HWND& ThumbDragWindow() {
    // Zero means no drag is running; ThumbDragMessage resets it when the recorded window no longer
    // exists or no longer drags.
    static HWND h = 0;
    return h;
}

// When this factory is empty, CreateWindowHandle gives a new top-level window a TRecordingSurface
// of its own size instead.
TSurfaceFactory& SurfaceFactory() {
    static TSurfaceFactory factory;
    return factory;
}

// Z-order of top-level windows, back to front: PlaceTopLevel keeps every topmost window at the
// end, behind which the others are inserted.
std::vector<TWinControl*>& TopLevels() {
    static std::vector<TWinControl*> list;
    return list;
}

// Width of a vertical bar, height of a horizontal one, and the length of each arrow button at
// either end of a bar.
constexpr int ScrollBarSize = 17;

}  // namespace

// Only windows that get a surface later are affected; existing surfaces stay.
void SetSurfaceFactory(TSurfaceFactory Factory) { SurfaceFactory() = std::move(Factory); }

namespace detail {
const std::vector<TWinControl*>& TopLevelWindows() { return TopLevels(); }
// Windows not in the list (children, or windows without a handle) are ignored; a listed one is
// taken out and placed again, so a normal window ends just below the topmost ones.
void BringTopLevelToFront(TWinControl* Window) {
    auto& list = TopLevels();
    auto it = std::find(list.begin(), list.end(), Window);
    if (it == list.end()) return;
    list.erase(it);
    PlaceTopLevel(Window);
}
void PlaceTopLevel(TWinControl* Window) {
    auto& list = TopLevels();
    // A window kept on top stays above every other; the others go up to the first such window.
    auto at = list.end();
    // Example: with the list [A, B, T] where only T is topmost, placing a normal C gives [A, B, C,
    // T], while placing a topmost U gives [A, B, T, U].
    if (!(Window->WindowExStyle() & WS_EX_TOPMOST))
        at = std::find_if(list.begin(), list.end(),
                          [](const TWinControl* W) { return (W->WindowExStyle() & WS_EX_TOPMOST) != 0; });
    list.insert(at, Window);
}
}  // namespace detail

TWinControl::TWinControl(TComponent* Owner) : TControl(Owner) {}

TWinControl::~TWinControl() {
    // The surface is reported while it still exists, before the unique_ptr member frees it.
    if (FSurface) detail::SurfaceGoing(FSurface.get());
}

void TWinControl::BeforeDestruction() {
    // Children that are not owned by this control lose their parent; owned ones go with the owner.
    while (!FControls.empty()) FControls.back()->SetParent(nullptr);
    // The form must stop pointing at this control as its focused one before the handle and the
    // object go.
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, true);
    DestroyHandle();
    TControl::BeforeDestruction();
}

void TWinControl::ChangeScale(int M, int D) {
    // Equal factors change nothing, and a zero divisor would divide by zero in the scaling.
    if (M == D || D == 0) return;
    // A copy: a child may leave or realign while it is scaled.
    const std::vector<TControl*> children = FControls;
    for (TControl* c : children) c->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
}

TControl* TWinControl::Controls(int Index) const {
    // Any index outside 0..ControlCount()-1 throws EListError with the index in the message.
    if (Index < 0 || Index >= ControlCount())
        throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FControls[static_cast<size_t>(Index)];
}

bool TWinControl::ContainsControl(const TControl* Control) const {
    // Walks the parent chain from Control upward, so the control itself counts as contained and
    // null gives false.
    for (const TControl* c = Control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) const {
    // Searched back to front: later children paint over earlier ones in PaintControls, so the
    // topmost one under the point wins.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        // With AllowWinControls false only graphic children (IsControl) are considered.
        if (!AllowWinControls && !c->IsControl()) continue;
        if (!c->Visible() || !(c->Enabled() || AllowDisabled)) continue;
        // Pos is in this control's client coordinates; p is the same point relative to the child's
        // top-left, e.g. Pos (30, 40) on a child at (10, 15) gives (20, 25).
        const TPoint p = Point(Pos.X - c->Left(), Pos.Y - c->Top());
        if (!PtInRect(c->ClientRect(), p) && !PtInRect(Rect(0, 0, c->Width(), c->Height()), p)) continue;
        // A child inside its rectangle can still refuse the point by answering CM_HITTEST with
        // zero, and the search then goes on to the children below.
        if (c->Perform(CM_HITTEST, 0, PointToLParam(p.X, p.Y)) != 0) return c;
    }
    return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
    // The parent link is set directly; the child is appended, so it paints last and is found first
    // by ControlAtPos.
    AControl->FParent = this;
    FControls.push_back(AControl);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // A windowed child also goes to the end of the tab order and gets its handle at once if
        // this control already has one.
        FTabList.push_back(w);
        if (HandleAllocated()) w->HandleNeeded();
    }
    // These let the child take over the parent's colour, font, hint and 3D settings if it inherits
    // them.
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    AControl->Perform(CM_PARENTCTL3DCHANGED);
    if (AControl->Visible()) {
        if (AControl->Align() != alNone) Realign();
        AControl->Invalidate();
    }
    // WParam carries the child, LParam 1 for an insertion and 0 for a removal.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
    auto it = std::find(FControls.begin(), FControls.end(), AControl);
    // A control that is not a child of this one is ignored.
    if (it == FControls.end()) return;
    // Invalidated first, while the child is still placed here, so the area it leaves gets
    // repainted.
    AControl->Invalidate();
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(w, true);
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    }
    // A graphic child that holds the mouse capture loses it when it leaves.
    if (GetCaptureControl() && AControl->IsControl() && GetCaptureControl() == AControl) SetCaptureControl(nullptr);
    FControls.erase(std::find(FControls.begin(), FControls.end(), AControl));
    AControl->FParent = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // A child window that is not hosted by a foreign parent window loses its handle, since it
        // can no longer sit inside this window.
        if (w->HandleAllocated() && w->FParentWindow == 0) w->DestroyHandle();
    }
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    // An aligned child leaves room that the remaining siblings take back.
    if (AControl->Align() != alNone) Realign();
}

void TWinControl::Broadcast(TMessage& Message) {
    // Iterates a copy, so children may leave or join during delivery; the first child that sets a
    // nonzero Result ends the broadcast.
    for (TControl* c : std::vector<TControl*>(FControls)) {
        c->Deliver(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT Msg) {
    TMessage m(Msg, 0, 0);
    Broadcast(m);
}

// ---------------------------------------------------------------------------------------------
// Window handle

HWND TWinControl::Handle() {
    // The handle, and with it those of all windowed children, is created on first use.
    if (!FHandle) CreateHandle();
    return FHandle;
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    // The window comes first so that each child finds its parent handle already set in
    // CreateParams.
    CreateWnd();
    CreateChildHandles();
}

void TWinControl::CreateChildHandles() {
    // Children get handles in tab order; a copy is iterated in case a creation changes the list.
    for (TWinControl* w : std::vector<TWinControl*>(FTabList)) w->HandleNeeded();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    // Starts from defaults each time, so every style bit below follows the control's current
    // fields.
    Params = TCreateParams{};
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    // Controls that host children clip them while painting and take part in dialog navigation as a
    // container.
    if (FControlStyle.Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    if (FVisible) Params.Style |= WS_VISIBLE;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // A child of a control uses that control's handle, which CreateWnd has made sure of; a
    // parentless control uses the foreign parent window, if any.
    if (FParent)
        Params.WndParent = FParent->FHandle;
    else
        Params.WndParent = FParentWindow;
    Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
    if (FControlStyle.Contains(csDoubleClicks)) Params.WindowClassStyle |= CS_DBLCLKS;
    // The window class is named after the control's class.
    Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    if (FParent) FParent->HandleNeeded();
    TCreateParams params;
    CreateParams(params);
    // A child style with neither a parent control nor a parent window has nothing to live in, so
    // creation fails with EInvalidOperation.
    if (!FParent && (params.Style & WS_CHILD) && params.WndParent == 0)
        throw rtl::EInvalidOperation("Control '" + Name() + "' has no parent window");
    // The parameters are kept because the frame code (BorderWidthNC, NCCalcSize, NCPaint) reads
    // FParams later.
    FParams = params;
    CreateWindowHandle(FParams);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    FHandle = detail::AllocateHandle(this);
    // The window's own visible and enabled states start from the style, separate from FVisible and
    // FEnabled.
    FWindowVisible = (Params.Style & WS_VISIBLE) != 0;
    FWindowEnabled = (Params.Style & WS_DISABLED) == 0;
    for (int bar = 0; bar < 2; ++bar) {
        const bool styled = (Params.Style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
        // A bar requested by the style shows unless hidden by ShowScrollBar and its range scrolls;
        // a range with nMax 0 also counts, so a fresh WS_VSCROLL window with 0..0 shows its bar
        // and gets the range 0..100 on the next line.
        FBars[bar].Visible = styled && !FBars[bar].ForcedHidden &&
                             (FBars[bar].Info.nMax > FBars[bar].Info.nMin || FBars[bar].Info.nMax == 0);
        if (styled && FBars[bar].Info.nMax == 0 && FBars[bar].Info.nMin == 0) FBars[bar].Info.nMax = 100;
    }
    // Only top-level windows own a surface and a place in the z-order; children paint on their
    // top-level window's surface.
    if (!FParent) {
        if (!FSurface) {
            if (SurfaceFactory())
                FSurface = SurfaceFactory()(this);
            else
                FSurface = std::make_unique<TRecordingSurface>(FWidth, FHeight);
        }
        detail::PlaceTopLevel(this);
    }
    // The client rectangle must be computed after the bar states are set, because the non-client
    // calculation subtracts visible bars.
    UpdateClientRect();
    Perform(WM_CREATE);
    // The whole window, frame included, is marked for the first paint.
    FNCPaintPending = true;
    InvalidateRect(nullptr, true);
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children lose their handles first, in tab order, while this window still exists.
    for (TWinControl* w : std::vector<TWinControl*>(FTabList)) w->DestroyHandle();
    FControlState.Include(csDestroyingHandle);
    // The destroying flag is cleared again however DestroyWnd ends, including by an exception.
    rtl::TScopeExit destroyed([this] { FControlState.Exclude(csDestroyingHandle); });
    DestroyWnd();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
    const HWND h = FHandle;
    // WM_DESTROY goes out while the handle is still valid, so handlers can still use it.
    Perform(WM_DESTROY);
    if (GetFocus() == h) {
        // The focus leaves a window that goes, as the window system does: nobody has it.
        detail::DropFocus(h);
    }
    // The capture cannot stay with a window that no longer exists.
    if (GetCapture() == h) ReleaseCapture();
    detail::WindowGoing(h);
    detail::ReleaseHandle(h);
    FHandle = 0;
    // Pending paint work belongs to the old window; a new handle starts invalidated anyway.
    FUpdateRgn.Clear();
    FNCPaintPending = false;
    auto& list = TopLevels();
    // Removing the control from the z-order list is harmless for children, which are never in it.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TWinControl::RecreateWnd() {
    if (!FHandle) return;
    // Focus is remembered before the old window goes and given back only if the control can still
    // take it.
    const bool focused = GetFocus() == FHandle;
    DestroyHandle();
    // Top-level windows keep their surface; recreating takes it over again.
    CreateHandle();
    if (focused && CanFocus()) ui::SetFocus(FHandle);
}

void TWinControl::SetWindowRgn(const TRegion* Region) {
    // The region is copied, so the caller keeps its own; null removes the shape.
    FWindowRgn = Region ? std::make_unique<TRegion>(*Region) : nullptr;
    // The parent repaints because parts of its area may now be covered or uncovered by the new
    // shape.
    if (FParent)
        FParent->Invalidate();
    else
        Invalidate();
}

bool TWinControl::WindowContainsPoint(TPoint ScreenPos) const {
    const TRect w = WindowRectOnScreen();
    if (!PtInRect(w, ScreenPos)) return false;
    // The region is in window coordinates, with the window's top-left corner at (0, 0).
    return !FWindowRgn || FWindowRgn->Contains(Point(ScreenPos.X - w.Left, ScreenPos.Y - w.Top));
}

void TWinControl::SetParentWindow(HWND Value) {
    // Only parentless controls use a foreign parent window; the value is just stored, and takes
    // effect at the next handle creation through CreateParams.
    if (FParent || FParentWindow == Value) return;
    FParentWindow = Value;
}

void TWinControl::SetSurface(std::unique_ptr<TSurface> Value) {
    // The outgoing surface is reported before it is released; the new one gets a full repaint if
    // the window exists.
    if (FSurface) detail::SurfaceGoing(FSurface.get());
    FSurface = std::move(Value);
    if (FSurface && FHandle) InvalidateRect(nullptr, true);
}

TWinControl* TWinControl::TopLevelWindow() const {
    const TWinControl* w = this;
    while (w->FParent) w = w->FParent;
    return const_cast<TWinControl*>(w);
}

void TWinControl::EnableWindow(bool Value) {
    // This is the window's own enabled state, kept apart from FEnabled; disabling also ends a
    // capture this window holds.
    if (FWindowEnabled == Value) return;
    FWindowEnabled = Value;
    if (!Value) {
        if (FHandle && GetCapture() == FHandle) ReleaseCapture();
    }
    if (FHandle) Perform(WM_ENABLE, Value ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Geometry

int TWinControl::BorderWidthNC() const {
    // Frame thickness on each side taken from the created parameters: WS_BORDER adds 1 pixel and
    // WS_EX_CLIENTEDGE 2, so both give 3.
    int w = 0;
    if (FParams.Style & WS_BORDER) w += 1;
    if (FParams.ExStyle & WS_EX_CLIENTEDGE) w += 2;
    return w;
}

void TWinControl::UpdateClientRect() {
    TNCCalcSizeParams p;
    // The window rectangle in parent coordinates is sent to WM_NCCALCSIZE, which shrinks it to the
    // client area.
    p.Rgrc[0] = Bounds(FLeft, FTop, FWidth, FHeight);
    Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&p));
    TRect c = p.Rgrc[0];
    // Example: a 100x50 window at (10, 20) with WS_BORDER and a vertical bar: (10, 20, 110, 70)
    // shrinks to (11, 21, 92, 69), which gives the window-relative client rect (1, 1, 82, 49).
    c.Offset(-FLeft, -FTop);
    // A frame wider than the window leaves an empty client rect instead of an inverted one.
    if (c.Right < c.Left) c.Right = c.Left;
    if (c.Bottom < c.Top) c.Bottom = c.Top;
    FClientInWindow = c;
}

TRect TWinControl::GetClientRect() const {
    if (!FHandle) {
        // Without a window the frame follows from the parameters the window would get.
        auto* self = const_cast<TWinControl*>(this);
        TCreateParams params;
        self->CreateParams(params);
        self->FParams = params;
        self->UpdateClientRect();
    }
    // Client coordinates always start at (0, 0); FClientInWindow keeps where the client area sits
    // inside the window.
    return Rect(0, 0, FClientInWindow.Width(), FClientInWindow.Height());
}

TRect TWinControl::WindowRectOnScreen() const {
    // A top-level window's FLeft and FTop are screen coordinates; a child's are relative to its
    // parent's client area, which is resolved recursively.
    TPoint o = Point(FLeft, FTop);
    if (FParent) {
        const TPoint p = FParent->ClientOrigin();
        o = Point(p.X + FLeft, p.Y + FTop);
    }
    return Bounds(o.X, o.Y, FWidth, FHeight);
}

TPoint TWinControl::ClientOrigin() const {
    // Without a handle the client rect is refreshed first, so the offset below matches the current
    // frame.
    if (!FHandle) (void)GetClientRect();
    const TRect w = WindowRectOnScreen();
    return Point(w.Left + FClientInWindow.Left, w.Top + FClientInWindow.Top);
}

bool TWinControl::Showing() const {
    // Every control up the chain must be visible; at the root the window must also exist and be
    // shown. Children's window-visible states are not looked at here.
    if (!FVisible) return false;
    if (FParent) return FParent->Showing();
    return FHandle != 0 && FWindowVisible;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Constraints apply first, so a request that constrains to the current bounds does nothing.
    FConstraints->Constrain(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FreeDeviceContexts();
    // With a window, the change takes the full SetWindowPos path, whose messages update the fields
    // and realign through WM_SIZE.
    if (FHandle) {
        SetWindowPos(ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // Without a window the fields are set directly, and only a size change realigns the children
    // and raises Resize.
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    UpdateAnchorRules();
    if (sized) {
        Realign();
        Resize();
    }
    // An aligned control that changed asks its parent to align it again; the parent's guard makes
    // this a no-op while it aligns.
    if (FParent && FAlign != alNone) FParent->Realign();
}

void TWinControl::SetClientSize(int W, int H) {
    const TRect c = GetClientRect();
    // The frame keeps its thickness: for a 100x50 window with an 81x48 client, a client of 200x100
    // needs a 219x102 window.
    SetBounds(FLeft, FTop, FWidth - c.Right + W, FHeight - c.Bottom + H);
}

void TWinControl::SetWindowPos(int X, int Y, int CX, int CY, UINT Flags) {
    // A position change always needs a window; one is created if missing.
    if (!FHandle) HandleNeeded();
    TWindowPos wp{FHandle, 0, X, Y, CX, CY, Flags};
    // Ignored coordinates are replaced by the current ones, so the change checks below see no move
    // or no size.
    if (Flags & SWP_NOMOVE) {
        wp.x = FLeft;
        wp.y = FTop;
    }
    if (Flags & SWP_NOSIZE) {
        wp.cx = FWidth;
        wp.cy = FHeight;
    }
    // Handlers of WM_WINDOWPOSCHANGING may still change wp, and every later step uses the adjusted
    // values.
    Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    const TRect oldBounds = BoundsRect();
    const TRect oldClient = FClientInWindow;
    const bool moved = wp.x != FLeft || wp.y != FTop;
    const bool sized = wp.cx != FWidth || wp.cy != FHeight;
    const bool wasVisible = FWindowVisible;
    if (moved || sized) {
        // The parent repaints the old area before the window leaves it.
        if (FParent && FWindowVisible && FParent->FHandle) FParent->InvalidateRect(&oldBounds, true);
        UpdateBoundsRect(Bounds(wp.x, wp.y, wp.cx, wp.cy));
        UpdateAnchorRules();
        // A top-level surface follows the window's size; a child has no surface of its own.
        if (!FParent && FSurface && sized) FSurface->SetSize(wp.cx, wp.cy);
    }
    // The client rect is recomputed on a size or frame change, since the non-client area depends
    // on both.
    if (sized || (Flags & SWP_FRAMECHANGED)) UpdateClientRect();
    // Show and hide come from wp.flags, so a WM_WINDOWPOSCHANGING handler can cancel or add them.
    if (wp.flags & SWP_SHOWWINDOW) FWindowVisible = true;
    if (wp.flags & SWP_HIDEWINDOW) FWindowVisible = false;
    // Only top-level windows have a z-order here; without SWP_NOZORDER they move to the front of
    // their band.
    if (!(wp.flags & SWP_NOZORDER) && !FParent) detail::BringTopLevelToFront(this);
    if (moved || sized || wasVisible != FWindowVisible || (Flags & SWP_FRAMECHANGED)) {
        // A shown window repaints completely, frame included; a window just hidden leaves its old
        // area to the parent.
        if (FWindowVisible) {
            FNCPaintPending = true;
            InvalidateRect(nullptr, true);
        } else if (wasVisible && FParent && FParent->FHandle) {
            FParent->InvalidateRect(&oldBounds, true);
        }
        if (!FWindowVisible && wasVisible) {
            // The next window takes activation (and the focus) before this one lets it go.
            if (!FParent && GetActiveWindow() == FHandle) detail::ActivateNext(this);
            detail::WindowHidden(FHandle);
        }
        // The flags tell WM_WINDOWPOSCHANGED which of WM_MOVE and WM_SIZE to send; a frame change
        // that altered the client area still counts as a size change.
        if (!moved) wp.flags |= SWP_NOMOVE;
        if (!sized && oldClient == FClientInWindow) wp.flags |= SWP_NOSIZE;
        Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    }
    // An aligned child moved or sized by code or the user gives the space back to its siblings;
    // while the parent itself aligns, its Realign is a no-op.
    if ((moved || sized) && FParent && FAlign != alNone) FParent->Realign();
    // A top-level window that just appeared becomes active unless the caller asked otherwise.
    if (FWindowVisible && !wasVisible && !FParent && !(Flags & SWP_NOACTIVATE)) SetActiveWindow(FHandle);
}

void TWinControl::ShowWindow(int Cmd) {
    // SW_HIDE never activates or reorders; SW_SHOWNA and SW_SHOWNOACTIVATE show without
    // activating; any other command shows, activates and brings a top-level window to the front.
    switch (Cmd) {
        case SW_HIDE:
            SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            break;
        default: SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); break;
    }
}

void TWinControl::SetParent(TWinControl* AParent) {
    // Setting the same parent again does nothing.
    if (FParent == AParent) return;
    const bool hadHandle = FHandle != 0;
    TControl::SetParent(AParent);
    // Leaving the old parent can destroy the handle (see RemoveControl), so a control that had one
    // gets it back under the new parent.
    if (hadHandle && AParent && !FHandle) HandleNeeded();
    // PaintSurface always draws on the top-level window's surface, so a window that becomes a
    // child has no use for its own.
    if (FHandle && AParent) {
        // Moving between parents changes a top-level window into a child.
        auto& list = TopLevels();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (FSurface) detail::SurfaceGoing(FSurface.get());
        FSurface.reset();
    }
}

void TWinControl::Realign() {
    // While the children are being aligned, any nested request (from a child's SetBounds) returns
    // at once.
    if (FAlignLevel > 0) return;
    TRect r = GetClientRect();
    // The level is raised for the duration of AlignControls and restored when the scope ends.
    rtl::TScopedValue aligning(FAlignLevel, FAlignLevel + 1);
    AlignControls(nullptr, r);
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    (void)AControl;
    // Kinds are placed in this order, each taking its strip off the remaining rectangle; example:
    // in a 200x100 client, a top child 20 high gets (0, 0, 200, 20), a left child 50 wide (0, 20,
    // 50, 80) and a client child (50, 20, 150, 80).
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : std::vector<TControl*>(FControls)) {
            if (c->Align() != a || !c->Visible()) continue;
            switch (a) {
                case alTop:
                    // The strip uses the height the child has after SetBounds, so constraints on
                    // the child are respected.
                    c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->Height());
                    Rect.Top += c->Height();
                    break;
                case alBottom:
                    c->SetBounds(Rect.Left, Rect.Bottom - c->Height(), Rect.Width(), c->Height());
                    Rect.Bottom -= c->Height();
                    break;
                case alLeft:
                    c->SetBounds(Rect.Left, Rect.Top, c->Width(), Rect.Height());
                    Rect.Left += c->Width();
                    break;
                case alRight:
                    c->SetBounds(Rect.Right - c->Width(), Rect.Top, c->Width(), Rect.Height());
                    Rect.Right -= c->Width();
                    break;
                case alClient:
                    // Every alClient child gets the whole remaining rectangle; a negative width or
                    // height becomes zero.
                    c->SetBounds(Rect.Left, Rect.Top, std::max(0, Rect.Width()), std::max(0, Rect.Height()));
                    break;
                default: break;
            }
        }
    }
    const TRect client = GetClientRect();
    // After aligning, every child's anchors are applied against the client size.
    for (TControl* c : std::vector<TControl*>(FControls)) c->AnchorToParent(client.Width(), client.Height());
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

int TWinControl::SetScrollInfo(int Bar, const TScrollInfo& Info, bool Redraw) {
    // SB_CTL means this control is a scroll bar itself, and the request goes to its own message
    // handler.
    if (Bar == SB_CTL) return static_cast<int>(Perform(SBM_SETSCROLLINFO, Redraw, reinterpret_cast<LPARAM>(&Info)));
    if (Bar != SB_HORZ && Bar != SB_VERT) return 0;
    // Only the fields named in fMask are taken; the others keep their values.
    TBar& b = FBars[Bar];
    if (Info.fMask & SIF_RANGE) {
        b.Info.nMin = Info.nMin;
        b.Info.nMax = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE) b.Info.nPage = Info.nPage;
    if (Info.fMask & SIF_POS) b.Info.nPos = Info.nPos;
    // The page is limited to the range and the position to the span in which a full page still
    // fits: with 0..99 and a page of 10, the range is 100 and the position is clamped to 0..90, so
    // 95 becomes 90.
    const int range = b.Info.nMax - b.Info.nMin + 1;
    if (b.Info.nPage > static_cast<UINT>(std::max(range, 0))) b.Info.nPage = static_cast<UINT>(std::max(range, 0));
    const int maxPos = b.Info.nMax - std::max(static_cast<int>(b.Info.nPage) - 1, 0);
    b.Info.nPos = std::clamp(b.Info.nPos, b.Info.nMin, std::max(b.Info.nMin, maxPos));
    // A bar is needed when the range is not empty and a page does not cover it: 0..9 with page 10
    // is not needed, with page 9 it is.
    const bool needed = b.Info.nMax > b.Info.nMin && (b.Info.nPage == 0 || static_cast<int>(b.Info.nPage) < range);
    // As on the platform, a bar hidden while it had nothing to scroll comes back once it has.
    if (needed) b.ForcedHidden = false;
    // SIF_DISABLENOSCROLL keeps an already visible bar up when there is nothing to scroll.
    const bool show = !b.ForcedHidden && (needed || (Info.fMask & SIF_DISABLENOSCROLL && b.Visible));
    if (show != b.Visible) {
        b.Visible = show;
        // Showing or hiding a bar changes the frame, so the client rect is recomputed through
        // SWP_FRAMECHANGED.
        if (FHandle)
            SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else if (Redraw && FHandle && b.Visible) {
        // An unchanged visible bar only repaints its frame when Redraw is asked for.
        FNCPaintPending = true;
        detail::AddPaintRequest(FHandle);
    }
    // The clamped position is returned, which may differ from the one asked for.
    return b.Info.nPos;
}

bool TWinControl::EnableScrollBar(int Bar, UINT Arrows) {
    // SB_CTL is forwarded to the control's own scroll-bar handler.
    if (Bar == SB_CTL) return Perform(SBM_ENABLE_ARROWS, Arrows, 0) != 0;
    if (Bar != SB_HORZ && Bar != SB_VERT && Bar != SB_BOTH) return false;
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (Bar != SB_BOTH && Bar != b) continue;
        // The comparison is made before the assignment, and SB_BOTH updates both bars; only the
        // disable bits are stored.
        changed = changed || FBars[b].Disabled != (Arrows & ESB_DISABLE_BOTH);
        FBars[b].Disabled = Arrows & ESB_DISABLE_BOTH;
    }
    // Arrow states live in the frame, so only the frame repaints.
    if (changed) InvalidateFrame();
    return changed;
}

UINT TWinControl::ScrollBarArrowsDisabled(int Bar) const {
    if (Bar == SB_CTL)
        return static_cast<UINT>(const_cast<TWinControl*>(this)->Perform(SBM_ENABLE_ARROWS, UINT(-1), 0));
    // Any bar other than SB_CTL, SB_HORZ or SB_VERT reports both arrows enabled.
    return Bar == SB_HORZ || Bar == SB_VERT ? FBars[Bar].Disabled : ESB_ENABLE_BOTH;
}

bool TWinControl::GetScrollInfo(int Bar, TScrollInfo& Info) const {
    if (Bar == SB_CTL)
        return const_cast<TWinControl*>(this)->Perform(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&Info)) != 0;
    if (Bar != SB_HORZ && Bar != SB_VERT) return false;
    const TScrollInfo& s = FBars[Bar].Info;
    // Fields not named in fMask are left untouched in the caller's structure.
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = s.nMin;
        Info.nMax = s.nMax;
    }
    if (Info.fMask & SIF_PAGE) Info.nPage = s.nPage;
    if (Info.fMask & SIF_POS) Info.nPos = s.nPos;
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = s.nTrackPos;
    return true;
}

int TWinControl::SetScrollPos(int Bar, int Pos, bool Redraw) {
    // The old position comes from GetScrollPos, so it is 0 for SB_CTL even though the new one is
    // still forwarded.
    const int old = GetScrollPos(Bar);
    TScrollInfo i;
    i.fMask = SIF_POS;
    i.nPos = Pos;
    // The position is clamped by SetScrollInfo like any other.
    SetScrollInfo(Bar, i, Redraw);
    return old;
}

int TWinControl::GetScrollPos(int Bar) const {
    if (Bar != SB_HORZ && Bar != SB_VERT) return 0;
    return FBars[Bar].Info.nPos;
}

bool TWinControl::SetScrollRange(int Bar, int Min, int Max, bool Redraw) {
    TScrollInfo i;
    i.fMask = SIF_RANGE;
    i.nMin = Min;
    i.nMax = Max;
    SetScrollInfo(Bar, i, Redraw);
    // True only for the two window bars, whatever SetScrollInfo did.
    return Bar == SB_HORZ || Bar == SB_VERT;
}

bool TWinControl::ShowScrollBar(int Bar, bool Show) {
    bool changed = false;
    // Bars are indexed 0 and 1, the same indices as FBars[Bar] elsewhere; SB_BOTH selects both.
    for (int b = 0; b < 2; ++b) {
        if (Bar != SB_BOTH && Bar != b) continue;
        // A hidden bar stays hidden until SetScrollInfo finds it needed again; showing does not
        // check the range.
        FBars[b].ForcedHidden = !Show;
        if (FBars[b].Visible != Show) {
            FBars[b].Visible = Show;
            changed = true;
        }
    }
    // A change of visibility changes the frame, so the client rect is recomputed.
    if (changed && FHandle)
        SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return Bar == SB_HORZ || Bar == SB_VERT || Bar == SB_BOTH;
}

bool TWinControl::ScrollBarVisible(int Bar) const { return (Bar == SB_HORZ || Bar == SB_VERT) && FBars[Bar].Visible; }

void TWinControl::ScrollBarClick(int Bar, TPoint ScreenPos) {
    // Arrows scroll a line, the track beside the thumb a page; every click ends with SB_ENDSCROLL,
    // as the window system's scroll loop does. The thumb follows the mouse until the release.
    TBar& b = FBars[Bar];
    const TRect w = WindowRectOnScreen();
    const TRect& c = FClientInWindow;
    const bool vert = Bar == SB_VERT;
    // The click position along the bar, measured from the start of the bar, which runs along the
    // client edge: 0 is the top of a vertical bar.
    const int pos = vert ? ScreenPos.Y - w.Top - c.Top : ScreenPos.X - w.Left - c.Left;
    const int length = vert ? c.Height() : c.Width();
    int thumbStart = 0, thumbLen = 0;
    // Thumb start and length along the bar, from the same calculation NCPaint uses to draw it.
    ScrollThumb(length, ScrollBarSize, b.Info.nMin, b.Info.nMax, static_cast<int>(b.Info.nPage), b.Info.nPos,
                thumbStart, thumbLen);
    int code;
    // A bar with both arrows disabled ignores every click.
    if (b.Disabled == ESB_DISABLE_BOTH) return;
    // Example: on a 100-pixel bar, 0..16 is the up arrow, 83..99 the down arrow, and the rest
    // splits at the thumb into page up, thumb and page down.
    if (pos < ScrollBarSize)
        code = SB_LINEUP;
    else if (pos >= length - ScrollBarSize)
        code = SB_LINEDOWN;
    else if (pos < thumbStart)
        code = SB_PAGEUP;
    else if (pos >= thumbStart + thumbLen)
        code = SB_PAGEDOWN;
    else
        code = SB_THUMBTRACK;
    // A disabled arrow ignores clicks on it, while the track still pages.
    if ((code == SB_LINEUP && (b.Disabled & ESB_DISABLE_LTUP)) ||
        (code == SB_LINEDOWN && (b.Disabled & ESB_DISABLE_RTDN)))
        return;
    if (code == SB_THUMBTRACK) {
        // Only one thumb drag runs at a time.
        if (FThumbDrag.Bar >= 0) return;
        SetCapture(FHandle);
        // The grab offset keeps the thumb under the same point of the mouse; the start position is
        // what Escape returns to.
        FThumbDrag = TThumbDrag{Bar, pos - thumbStart, b.Info.nPos};
        b.Info.nTrackPos = b.Info.nPos;
        // ThumbDragMessage then routes mouse and key messages of this window to the drag until it
        // ends.
        ThumbDragWindow() = FHandle;
        return;
    }
    const UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
    Perform(msg, MakeWParam(code, 0), 0);
    Perform(msg, MakeWParam(SB_ENDSCROLL, 0), 0);
}

void TWinControl::ThumbDragTo(TPoint ScreenPos) {
    TBar& b = FBars[FThumbDrag.Bar];
    const bool vert = FThumbDrag.Bar == SB_VERT;
    const TRect w = WindowRectOnScreen();
    const TRect& c = FClientInWindow;
    // Same axis measure as in ScrollBarClick; subtracting the grab offset gives where the thumb's
    // start should be.
    const int at = vert ? ScreenPos.Y - w.Top - c.Top : ScreenPos.X - w.Left - c.Left;
    const int pos = ScrollThumbPos(vert ? c.Height() : c.Width(), ScrollBarSize, b.Info.nMin, b.Info.nMax,
                                   static_cast<int>(b.Info.nPage), at - FThumbDrag.Grab);
    // Only a changed position repaints the thumb and notifies; nPos itself is left for the
    // receiver of SB_THUMBTRACK to set.
    if (pos == b.Info.nTrackPos) return;
    b.Info.nTrackPos = pos;
    InvalidateFrame();
    Perform(vert ? WM_VSCROLL : WM_HSCROLL, MakeWParam(SB_THUMBTRACK, pos), 0);
}

void TWinControl::EndThumbDrag(bool Drop) {
    const int bar = FThumbDrag.Bar;
    // No drag running means nothing to end.
    if (bar < 0) return;
    // The drag is marked over before the capture is released, so a nested call, such as from the
    // capture-change handler, returns at once.
    FThumbDrag.Bar = -1;
    ThumbDragWindow() = 0;
    if (GetCapture() == FHandle) ReleaseCapture();
    TBar& b = FBars[bar];
    // A cancelled drag reports the position from before the drag; a dropped one reports the last
    // tracked position.
    if (!Drop) b.Info.nTrackPos = FThumbDrag.StartPos;
    InvalidateFrame();
    const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    // SB_THUMBPOSITION is sent in both cases, followed by SB_ENDSCROLL.
    Perform(msg, MakeWParam(SB_THUMBPOSITION, b.Info.nTrackPos), 0);
    Perform(msg, MakeWParam(SB_ENDSCROLL, 0), 0);
}

namespace detail {

bool ThumbDragMessage(const TMsg& Msg) {
    // Returns true when the message belongs to the running thumb drag and must not reach its usual
    // target.
    const HWND h = ThumbDragWindow();
    if (!h) return false;
    TWinControl* w = FindControl(h);
    // A window that is gone or no longer dragging clears the stale record and lets the message
    // through.
    if (!w || w->FThumbDrag.Bar < 0) {
        ThumbDragWindow() = 0;
        return false;
    }
    switch (Msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: w->ThumbDragTo(Msg.pt); return true;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP: w->EndThumbDrag(true); return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Escape cancels the drag; every other key down is swallowed while the thumb is held.
            if (Msg.wParam == VK_ESCAPE) w->EndThumbDrag(false);
            return true;
        default:
            // Other buttons and keys wait until the thumb is let go.
            return (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
                   (Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST && Msg.message != WM_MOUSEWHEEL) ||
                   (Msg.message >= WM_NCMOUSEMOVE && Msg.message <= WM_NCMOUSEMOVE + 9);
    }
}

}  // namespace detail

void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
    // Graphic children move here; window children move with the window's content.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (c->IsControl()) c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
    // Only the graphic children move in the loop; windowed children move by SW_SCROLLCHILDREN
    // inside ScrollWindow.
    ScrollWindow(DeltaX, DeltaY, nullptr, nullptr);
}

void TWinControl::ScrollWindow(int DX, int DY, const TRect* R, const TRect* ClipRect) {
    // Children are scrolled only when the whole client area scrolls, not a given part of it.
    ScrollWindowEx(DX, DY, R, ClipRect, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE | (R ? 0u : unsigned(SW_SCROLLCHILDREN)));
}

int TWinControl::ScrollWindowEx(int DX, int DY, const TRect* R, const TRect* ClipRect, TRegion* UpdateRgn,
                                TRect* UpdateRect, unsigned Flags) {
    // ERROR is returned when there is no window.
    if (!FHandle) return ERROR;
    const TRect client = GetClientRect();
    TRect area;
    // The scrolled area is the client area, limited to R and to ClipRect when given; an empty
    // intersection leaves nothing to scroll.
    if (!IntersectRect(area, R ? *R : client, client) || (ClipRect && !IntersectRect(area, area, *ClipRect)))
        area = TRect();
    TRegion update;
    if (!area.IsEmpty() && (DX != 0 || DY != 0)) {
        // Pixels that can be seen before and after the move are moved; the rest of the area is
        // what was uncovered and must be painted.
        TRect moved;
        TPoint offset;
        TRegion visible;
        // Pixels move only where a top-level surface exists; visible is in surface coordinates,
        // and seen turns it back into client coordinates.
        if (TSurface* surface = PaintSurface(offset, visible)) {
            TRect seen = visible.Bounds();
            seen.Offset(-offset.X, -offset.Y);
            TRect from;
            if (IntersectRect(from, area, seen)) {
                TRect to = from;
                to.Offset(DX, DY);
                // moved is where the shifted pixels land inside the area: scrolling (0, 0, 100,
                // 100) by DY = 10 gives moved (0, 10, 100, 100), read from client rows 0..89.
                if (IntersectRect(moved, to, from)) {
                    TRect source = moved;
                    source.Offset(offset.X - DX, offset.Y - DY);
                    surface->MovePixels(source, DX, DY);
                }
            }
        }
        update = TRegion(area);
        // The uncovered rest must be painted: in that example the strip (0, 0, 100, 10).
        if (!moved.IsEmpty()) update.Subtract(moved);
        // A part waiting to be painted travels with the pixels.
        TRegion pending = FUpdateRgn;
        pending.Intersect(area);
        // Pending parts move with the pixels: a pending (0, 20, 100, 30) becomes (0, 30, 100, 40)
        // after a scroll by 10.
        if (!pending.IsEmpty() && !moved.IsEmpty()) {
            FUpdateRgn.Subtract(moved);
            pending.Offset(DX, DY);
            pending.Intersect(moved);
            FUpdateRgn.Union(pending);
        }
        if (Flags & SW_SCROLLCHILDREN) {
            // With R given, only children overlapping the area move.
            for (TWinControl* w : std::vector<TWinControl*>(FTabList))
                if (!R || w->BoundsRect().Intersects(area))
                    w->SetBounds(w->Left() + DX, w->Top() + DY, w->Width(), w->Height());
        }
        if (Flags & SW_INVALIDATE)
            for (const TRect& r : update.Rects()) InvalidateRect(&r, (Flags & SW_ERASE) != 0);
    }
    if (UpdateRgn) *UpdateRgn = update;
    if (UpdateRect) *UpdateRect = update.Bounds();
    // The result tells the shape of the uncovered region: empty, one rectangle, or several.
    if (update.IsEmpty()) return NULLREGION;
    return update.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---------------------------------------------------------------------------------------------
// Update region and painting

void TWinControl::InvalidateRect(const TRect* R, bool Erase) {
    // R is in client coordinates and null means the whole client area; no window or an empty
    // intersection adds nothing.
    if (!FHandle) return;
    const TRect client = GetClientRect();
    TRect r = client;
    if (R && !IntersectRect(r, *R, client)) return;
    if (r.IsEmpty()) return;
    FUpdateRgn.Union(r);
    // Erasing, once asked for, stays requested until the region is validated.
    if (Erase) FEraseBackground = true;
    detail::AddPaintRequest(FHandle);
    // Children paint on the same surface after their parent, so they must paint again too.
    for (TWinControl* w : FTabList) {
        // Children without a window, or hidden, are skipped.
        if (!w->FHandle || !w->FWindowVisible || !w->FVisible) continue;
        const TRect bounds = w->BoundsRect();
        if (!bounds.Intersects(r)) continue;
        // The child's client area in this control's client coordinates; a child with a frame also
        // repaints its frame.
        const TRect inner = Bounds(w->FLeft + w->FClientInWindow.Left, w->FTop + w->FClientInWindow.Top,
                                   w->FClientInWindow.Width(), w->FClientInWindow.Height());
        if (bounds != inner) w->InvalidateFrame();
        TRect part;
        if (!IntersectRect(part, inner, r)) continue;
        // The part is converted to the child's client coordinates before the recursive call.
        part.Offset(-inner.Left, -inner.Top);
        w->InvalidateRect(&part, Erase);
    }
}

void TWinControl::ValidateRect(const TRect* R) {
    if (R)
        FUpdateRgn.Subtract(*R);
    else
        FUpdateRgn.Clear();
    // Validating everything also drops a pending frame paint; a partial validation keeps it.
    if (!R) FNCPaintPending = false;
    if (FUpdateRgn.IsEmpty()) {
        FEraseBackground = false;
        // The paint request goes only when neither client nor frame work remains.
        if (!FNCPaintPending && FHandle) detail::RemovePaintRequest(FHandle);
    }
}

bool TWinControl::GetUpdateRect(TRect& R) const {
    // The bounds of the whole pending region, which may include parts that are not pending.
    R = FUpdateRgn.Bounds();
    return !FUpdateRgn.IsEmpty();
}

void TWinControl::InvalidateFrame() {
    if (!FHandle) return;
    // Only the frame is marked; the client update region is untouched.
    FNCPaintPending = true;
    detail::AddPaintRequest(FHandle);
}

void TWinControl::Invalidate() {
    // Opaque controls cover their whole area themselves, so no background erase is asked for.
    if (FHandle) InvalidateRect(nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::UpdateWindow() {
    // Painting only if something is pending, and never inside a paint that is already running.
    if (FHandle && NeedsPaint() && !FPainting) Perform(WM_PAINT);
}

void TWinControl::Update() {
    UpdateWindow();
    // The parent paints before its children, matching the order in which they draw over it on the
    // shared surface.
    for (TWinControl* w : std::vector<TWinControl*>(FTabList))
        if (w->FHandle && w->FWindowVisible) w->Update();
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

TSurface* TWinControl::PaintSurface(TPoint& ClientOffset, TRegion& VisibleClip) {
    TWinControl* top = TopLevelWindow();
    // Without a top-level surface nothing can be painted, and the out-parameters are left as they
    // were.
    if (!top->FSurface) return nullptr;
    const TPoint origin = ClientOrigin();
    const TRect topRect = top->WindowRectOnScreen();
    // ClientOffset places this control's client origin on the top-level surface: a client at
    // screen (120, 80) in a window at (100, 50) gives (20, 30).
    ClientOffset = Point(origin.X - topRect.Left, origin.Y - topRect.Top);
    // Nothing of a hidden window, or of one inside a hidden window, can be seen: a page under the
    // page shown must not paint over it. Every paint of the client and the frame is clipped here,
    // and showing the window again invalidates it.
    for (const TWinControl* w = this; w != top; w = w->FParent) {
        // Only the windows below the top-level one are checked; the top-level window's own
        // visibility is not.
        if (!w->FWindowVisible) {
            VisibleClip = TRegion();
            return top->FSurface.get();
        }
    }
    // What can be seen of the client area: inside every parent's client area.
    TRect visible = Bounds(ClientOffset.X, ClientOffset.Y, FClientInWindow.Width(), FClientInWindow.Height());
    for (TWinControl* p = FParent; p; p = p->FParent) {
        const TPoint po = p->ClientOrigin();
        const TRect pr =
            Bounds(po.X - topRect.Left, po.Y - topRect.Top, p->FClientInWindow.Width(), p->FClientInWindow.Height());
        // Each ancestor's client area, in surface coordinates, narrows the visible part.
        IntersectRect(visible, visible, pr);
    }
    VisibleClip = TRegion(visible);
    return top->FSurface.get();
}

void TWinControl::PaintHandler(TWMPaint& Message) {
    // A device given in the message gets the window and graphic children painted into it directly,
    // without erasing, clipping or touching the pending region.
    if (Message.DC != 0) {
        HDC dc = reinterpret_cast<HDC>(Message.DC);
        PaintWindow(dc);
        PaintControls(dc, nullptr);
        return;
    }
    // The pending state is taken before it is cleared, so anything invalidated during the paint
    // waits for the next pass.
    TRegion update = FUpdateRgn;
    const bool erase = FEraseBackground;
    const bool ncPaint = FNCPaintPending;
    FPainting = true;
    struct TDone {
        TWinControl* W;
        ~TDone() { W->FPainting = false; }
    } done{this};
    ValidateRect(nullptr);
    // The frame paints before the client, even when the client has nothing pending.
    if (ncPaint) Perform(WM_NCPAINT, 1, 0);
    if (update.IsEmpty()) return;
    TPoint offset;
    TRegion clip;
    TSurface* surface = PaintSurface(offset, clip);
    if (!surface) return;
    // The update region moves from client to surface coordinates, where the visible clip already
    // is.
    update.Offset(offset.X, offset.Y);
    clip.Intersect(update);
    if (clip.IsEmpty()) return;
    TCanvas dc(surface);
    // With the viewport at the client origin, everything below draws in client coordinates.
    dc.SetViewportOrgEx(offset.X, offset.Y);
    dc.SelectClipRgn(&clip);
    // The canvas goes in both parameters of WM_ERASEBKGND.
    if (erase) Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(&dc));
    dc.Font()->Assign(Font());
    PaintWindow(&dc);
    PaintControls(&dc, nullptr);
    // The caret is drawn last, over everything else.
    detail::PaintCaret(this, dc);
}

void TWinControl::PaintWindow(HDC DC) {
    // The device rides in WParam; the default Paint entry validates only when WParam is zero, so
    // the pending region survives this call.
    TMessage m(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    DefaultHandler(m);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
    auto it = FControls.begin();
    // Painting may start at a given child; one not in the list gives nothing to paint.
    if (First) it = std::find(FControls.begin(), FControls.end(), First);
    for (; it != FControls.end(); ++it) {
        TControl* c = *it;
        // Only visible graphic children paint here; windowed children paint as windows of their
        // own.
        if (!c->IsControl() || !c->Visible()) continue;
        const TRect r = c->BoundsRect();
        // Children outside the current clip are skipped.
        if (!DC->RectVisible(r)) continue;
        TSavedDC saved(*DC);
        const TPoint org = DC->ViewportOrg();
        DC->IntersectClipRect(r);
        // Each child is clipped to its bounds and draws in its own coordinates; TSavedDC restores
        // the device for the next child.
        DC->SetViewportOrgEx(org.X + r.Left, org.Y + r.Top);
        c->PaintControl(DC);
    }
}

// ---------------------------------------------------------------------------------------------
// Tab order and focus

void TWinControl::SetTabStop(bool Value) {
    if (FTabStop == Value) return;
    FTabStop = Value;
    // With a window, the stored style follows, so the cached parameters stay in line with the
    // control.
    if (FHandle) {
        if (Value)
            FParams.Style |= WS_TABSTOP;
        else
            FParams.Style &= ~WS_TABSTOP;
    }
    Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
    // The index in the parent's tab list; -1 without a parent.
    if (!FParent) return -1;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!FParent) return;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    if (it == l.end()) return;
    l.erase(it);
    const int count = static_cast<int>(l.size());
    // An index outside 0..count puts the control last: moving A in [A, B, C] to 5 gives [B, C, A].
    if (Value < 0 || Value > count) Value = count;
    l.insert(l.begin() + Value, this);
}

bool TWinControl::CanFocus() const {
    // Only controls on a form can take focus, and each control from this one up to the form must
    // be visible and enabled; the form itself is not checked.
    const TCustomForm* form = GetParentForm(this);
    if (!form) return false;
    for (const TControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const { return FHandle != 0 && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
    // A form decides focus; a control hosted in a foreign window takes focus on its handle,
    // creating it if needed; otherwise ValidParentForm is called and its result dropped.
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else if (FParentWindow != 0)
        ui::SetFocus(Handle());
    else
        (void)ValidParentForm(this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
    // Depth first: each windowed child comes directly before its own descendants.
    for (TWinControl* w : FTabList) {
        List.push_back(w);
        w->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int count = static_cast<int>(list.size());
    auto found = std::find(list.begin(), list.end(), CurControl);
    // A control not in the list starts the search at the first entry going forward and at the last
    // going back.
    int start = found == list.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
    int i = start;
    // Each entry is tried once, the start last: with three controls and the current one at index 1
    // going forward, the order is 2, 0, 1.
    do {
        if (GoForward) {
            if (++i == count) i = 0;
        } else {
            if (i == 0) i = count;
            --i;
        }
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this)) return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // Without tab stops checked, only direct children of this control qualify.
    if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) next->SetFocus();
}

void TWinControl::SelectFirst() {
    TCustomForm* form = GetParentForm(this);
    if (!form) return;
    // A tab stop is preferred; failing that, any control that can take focus.
    TWinControl* c = FindNextControl(nullptr, true, true, false);
    if (!c) c = FindNextControl(nullptr, true, false, false);
    if (c) c->SetFocus();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TWinControl::DoKeyDown(TWMKey& Message) {
    TShiftState shift = KeyDataToShiftState(Message.KeyData);
    TCustomForm* form = GetParentForm(this);
    // A form with KeyPreview sees the key first, except when the form itself is the receiver,
    // which would recurse.
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message)) return true;
    uint16_t key = Message.CharCode;
    if (key != 0) {
        KeyDown(key, shift);
        // The handler may change the key or zero it; a zero key counts as handled.
        Message.CharCode = key;
    }
    return Message.CharCode == 0;
}

bool TWinControl::DoKeyPress(TWMKey& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message)) return true;
    // Only 8 bits of the character code reach KeyPress, and the handler's result is written back.
    char ch = static_cast<char>(Message.CharCode);
    KeyPress(ch);
    Message.CharCode = static_cast<uint8_t>(ch);
    return ch == 0;
}

bool TWinControl::DoKeyUp(TWMKey& Message) {
    TShiftState shift = KeyDataToShiftState(Message.KeyData);
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message)) return true;
    uint16_t key = Message.CharCode;
    if (key != 0) {
        KeyUp(key, shift);
        Message.CharCode = key;
    }
    return Message.CharCode == 0;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

// ---------------------------------------------------------------------------------------------
// Messages

bool TWinControl::IsControlMouseMsg(TWMMouse& Message) {
    TControl* control = nullptr;
    TControl* capture = GetCaptureControl();
    // A graphic child of this control that holds the capture gets every mouse message; without a
    // capture, or with it on this control, the child under the pointer does.
    if (capture && capture->Parent() == this)
        control = capture;
    else if (!capture || capture == this)
        control = ControlAtPos(Message.Pos(), false);
    // Windowed children, this control and empty space are left to the normal path.
    if (!control || control == this || !control->IsControl()) return false;
    // The coordinates are converted to the child's, e.g. (50, 40) on a child at (10, 30) becomes
    // (40, 10).
    TMessage m(Message.Msg, Message.Keys, PointToLParam(Message.XPos - control->Left(), Message.YPos - control->Top()));
    control->Deliver(m);
    Message.Result = m.Result;
    return true;
}

void TWinControl::WndProc(TMessage& Message) {
    // Outside the mouse range the inherited procedure only dispatches: go there directly.
    if (Message.Msg > WM_MOUSELAST || Message.Msg < WM_SETFOCUS) {
        Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK: {
            TWMMouse m(Message);
            if (IsControlMouseMsg(m)) {
                // Only the window system's own handling: the window's class (an edit) must not
                // act on a press that belongs to a graphic child.
                if (Message.Result == 0 && FHandle) TWinControl::DefaultHandler(Message);
                return;
            }
            break;
        }
        default: break;
    }
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
    // Each message is wrapped in its typed form and handed to the matching handler; the rest go to
    // TControl.
    switch (Message.Msg) {
        case WM_PAINT: {
            TWMPaint m(Message);
            WMPaint(m);
            return;
        }
        case WM_ERASEBKGND: {
            TWMEraseBkgnd m(Message);
            WMEraseBkgnd(m);
            return;
        }
        case WM_NCCALCSIZE: {
            TWMNCCalcSize m(Message);
            WMNCCalcSize(m);
            return;
        }
        case WM_NCHITTEST: {
            TWMNCHitTest m(Message);
            WMNCHitTest(m);
            return;
        }
        case WM_NCPAINT: WMNCPaint(Message); return;
        case WM_SETFOCUS: {
            TWMSetFocus m(Message);
            WMSetFocus(m);
            return;
        }
        case WM_KILLFOCUS: {
            TWMKillFocus m(Message);
            WMKillFocus(m);
            return;
        }
        case WM_KEYDOWN: {
            TWMKey m(Message);
            WMKeyDown(m);
            return;
        }
        case WM_SYSKEYDOWN: {
            TWMKey m(Message);
            WMSysKeyDown(m);
            return;
        }
        case WM_KEYUP: {
            TWMKey m(Message);
            WMKeyUp(m);
            return;
        }
        case WM_SYSKEYUP: {
            TWMKey m(Message);
            WMSysKeyUp(m);
            return;
        }
        case WM_CHAR: {
            TWMKey m(Message);
            WMChar(m);
            return;
        }
        case WM_GETDLGCODE: {
            TWMGetDlgCode m(Message);
            WMGetDlgCode(m);
            return;
        }
        case WM_SIZE: {
            TWMSize m(Message);
            WMSize(m);
            return;
        }
        case WM_MOVE: {
            TWMMove m(Message);
            WMMove(m);
            return;
        }
        case WM_SETCURSOR: {
            TWMSetCursor m(Message);
            WMSetCursor(m);
            return;
        }
        case WM_TIMER: {
            TWMTimer m(Message);
            WMTimer(m);
            return;
        }
        case WM_HSCROLL: {
            TWMScroll m(Message);
            WMHScroll(m);
            return;
        }
        case WM_VSCROLL: {
            TWMScroll m(Message);
            WMVScroll(m);
            return;
        }
        case WM_CONTEXTMENU: {
            TWMContextMenu m(Message);
            WMContextMenu(m);
            return;
        }
        case WM_WINDOWPOSCHANGING: {
            TWMWindowPosChanging m(Message);
            WMWindowPosChanging(m);
            return;
        }
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN: {
            TWMKey m(Message);
            CNKeyDown(m);
            return;
        }
        case CN_KEYUP: {
            TWMKey m(Message);
            CNKeyUp(m);
            return;
        }
        case CN_CHAR:
        case CN_SYSCHAR: {
            TWMKey m(Message);
            CNChar(m);
            return;
        }
        case CM_ENTER: {
            TCMEnter m(Message);
            CMEnter(m);
            return;
        }
        case CM_EXIT: {
            TCMExit m(Message);
            CMExit(m);
            return;
        }
        case CM_DIALOGKEY: {
            TCMDialogKey m(Message);
            CMDialogKey(m);
            return;
        }
        case CM_DIALOGCHAR: {
            TCMDialogKey m(Message);
            CMDialogChar(m);
            return;
        }
        case CM_CHILDKEY: {
            TCMChildKey m(Message);
            CMChildKey(m);
            return;
        }
        case CM_WANTSPECIALKEY: {
            TCMWantSpecialKey m(Message);
            CMWantSpecialKey(m);
            return;
        }
        case CM_FOCUSCHANGED: {
            TCMFocusChanged m(Message);
            CMFocusChanged(m);
            return;
        }
        case CM_RECREATEWND: CMRecreateWnd(Message); return;
        case CM_SHOWINGCHANGED: CMShowingChanged(Message); return;
        case CM_INVALIDATE: CMInvalidate(Message); return;
        case CM_CTL3DCHANGED: CMCtl3DChanged(Message); return;
        case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
        case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(Message); return;
        case CM_SYSCOLORCHANGE:
            // Every child may keep drawings in the old colours, not only this control.
            Broadcast(Message);
            // This control handles the message after its children, unless a child set a nonzero
            // Result, which also stops the broadcast to later children.
            TControl::Dispatch(Message);
            return;
        default: TControl::Dispatch(Message);
    }
}

// The window system's own handling of what no control handled: one named handler per message.
struct TWinControlWindowProc {
    using TWin = TWinControl;
    static void NCCalcSize(TWin& W, TMessage& M) {
        auto* p = reinterpret_cast<TNCCalcSizeParams*>(M.LParam);
        if (!p) return;
        TRect& r = p->Rgrc[0];
        const int b = W.BorderWidthNC();
        // Example: a 100x50 window with a 3-pixel frame and both bars keeps a client rect 77x27.
        r.Inflate(-b, -b);
        if (W.FBars[SB_VERT].Visible) r.Right -= ScrollBarSize;
        if (W.FBars[SB_HORZ].Visible) r.Bottom -= ScrollBarSize;
        // A frame wider than the window leaves an empty rect instead of an inverted one.
        if (r.Right < r.Left) r.Right = r.Left;
        if (r.Bottom < r.Top) r.Bottom = r.Top;
        M.Result = 0;
    }
    static void NCHitTest(TWin& W, TMessage& M) {
        const TRect w = W.WindowRectOnScreen();
        const TPoint p = LParamToPoint(M.LParam);
        // The point comes in screen coordinates.
        if (!PtInRect(w, p)) {
            M.Result = HTNOWHERE;
            return;
        }
        const TPoint wp = Point(p.X - w.Left, p.Y - w.Top);
        const TRect& c = W.FClientInWindow;
        // The square where both bars meet falls outside both bar tests and counts as border.
        if (PtInRect(c, wp))
            M.Result = HTCLIENT;
        else if (W.FBars[SB_VERT].Visible && wp.X >= c.Right && wp.X < c.Right + ScrollBarSize && wp.Y >= c.Top &&
                 wp.Y < c.Bottom)
            M.Result = HTVSCROLL;
        else if (W.FBars[SB_HORZ].Visible && wp.Y >= c.Bottom && wp.Y < c.Bottom + ScrollBarSize && wp.X >= c.Left &&
                 wp.X < c.Right)
            M.Result = HTHSCROLL;
        else
            M.Result = HTBORDER;
    }
    static void NCPaint(TWin& W, TMessage&) {
        // The window's device already clips away what a hidden window or a parent hides.
        if (!W.FHandle) return;
        TWindowDC wdc(W.FHandle, true);
        if (!wdc) return;
        TCanvas& dc = *wdc.DC();
        // The client area is kept out of the clip; if nothing is left, there is no frame to paint.
        if (dc.ExcludeClipRect(W.FClientInWindow) == NULLREGION) return;
        TRect r = Rect(0, 0, W.FWidth, W.FHeight);
        if (W.FParams.Style & WS_BORDER) {
            FrameRectColor(&dc, r, clWindowFrame);
            r.Inflate(-1, -1);
        }
        if (W.FParams.ExStyle & WS_EX_CLIENTEDGE) {
            if (ThemeServices().ThemesEnabled()) {
                // A 1-pixel border in the state's colour; the rest of the edge is the control's face.
                TThemedEdit part = teEditBorderNormal;
                // The first matching state wins: disabled before focused before hot.
                if (!W.IsWindowEnabled())
                    part = teEditBorderDisabled;
                else if (GetFocus() == W.FHandle)
                    part = teEditBorderFocused;
                else if (GetMouseControl() == &W)
                    part = teEditBorderHot;
                ThemeServices().DrawElement(&dc, ThemeServices().GetElementDetails(part), r);
                r.Inflate(-1, -1);
                FrameRectColor(&dc, r, W.FColor);
                r.Inflate(-1, -1);
            } else {
                // BF_ADJUST shrinks r to inside the edge.
                DrawEdge(&dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            }
        }
        const TRect& c = W.FClientInWindow;
        for (const int kind : {SB_VERT, SB_HORZ}) {
            const TWin::TBar& b = W.FBars[kind];
            if (!b.Visible) continue;
            const bool vert = kind == SB_VERT;
            const TRect bar = vert ? Rect(c.Right, c.Top, c.Right + ScrollBarSize, c.Bottom)
                                   : Rect(c.Left, c.Bottom, c.Right, c.Bottom + ScrollBarSize);
            int start = 0, size = 0;
            // During a drag the thumb follows the tracked position rather than nPos.
            ScrollThumb(vert ? bar.Height() : bar.Width(), ScrollBarSize, b.Info.nMin, b.Info.nMax,
                        static_cast<int>(b.Info.nPage), W.FThumbDrag.Bar == kind ? b.Info.nTrackPos : b.Info.nPos,
                        start, size);
            // The same rule as in SetScrollInfo: a page must be smaller than the range for the bar
            // to scroll; otherwise it is drawn inactive.
            const bool scrolls = W.IsWindowEnabled() && b.Disabled != ESB_DISABLE_BOTH && b.Info.nMax > b.Info.nMin &&
                                 (b.Info.nPage == 0 || static_cast<int>(b.Info.nPage) <= b.Info.nMax - b.Info.nMin);
            DrawScrollBarParts(&dc, bar, vert, start, size, scrolls);
        }
        // The square between two visible bars is filled with the button face colour.
        if (W.FBars[SB_VERT].Visible && W.FBars[SB_HORZ].Visible)
            FillRectColor(&dc, Rect(c.Right, c.Bottom, c.Right + ScrollBarSize, c.Bottom + ScrollBarSize), clBtnFace);
    }
    static void Paint(TWin& W, TMessage& M) {
        // Only a real paint without a device validates; a paint into a given device leaves the
        // pending region alone.
        if (M.WParam == 0) W.ValidateRect(nullptr);
    }
    static void EraseBkgnd(TWin&, TMessage& M) { M.Result = 0; }
    static void SetCursor(TWin& W, TMessage& M) {
        // The parent decides first; otherwise the client area shows the arrow.
        if (W.FParent && W.FParent->FHandle && SendMessage(W.FParent->FHandle, WM_SETCURSOR, M.WParam, M.LParam) != 0) {
            M.Result = 1;
            return;
        }
        // The hit code is the signed low word of LParam; codes other than the four below leave
        // Result at zero.
        const int16_t hit = static_cast<int16_t>(M.LParamLo);
        if (hit == HTCLIENT || hit == HTVSCROLL || hit == HTHSCROLL || hit == HTBORDER) {
            SetCursorShape(crArrow);
            M.Result = 1;
        }
    }
    // Wheel, context menu and help go up to the parent window.
    static void ToParent(TWin& W, TMessage& M) {
        // The parent's answer becomes this window's; without a parent window Result is left as it
        // was.
        if (W.FParent && W.FParent->FHandle) M.Result = SendMessage(W.FParent->FHandle, M.Msg, M.WParam, M.LParam);
    }
    static void KeyF1(TWin& W, TMessage&) {
        if (!W.FHandle) return;
        THelpInfo info;
        info.hItemHandle = W.FHandle;
        const TPoint at = GetCursorPos();
        info.MousePosX = at.X;
        info.MousePosY = at.Y;
        // The help request carries the window and the cursor position in screen coordinates.
        SendMessage(W.FHandle, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    }
    static void KeyUp(TWin& W, TMessage& M) {
        // The menu key asks for a context menu at (-1, -1), which WMContextMenu treats as coming
        // from the keyboard.
        if (M.WParam == VK_APPS && W.FHandle) SendMessage(W.FHandle, WM_CONTEXTMENU, W.FHandle, PointToLParam(-1, -1));
    }
    static void SysKeyDown(TWin& W, TMessage& M) {
        // Shift+F10 asks for a context menu the same way; Ctrl+F10 does nothing.
        if (M.WParam == VK_F10 && GetKeyState(VK_SHIFT) < 0 && W.FHandle) {
            SendMessage(W.FHandle, WM_CONTEXTMENU, W.FHandle, PointToLParam(-1, -1));
            return;
        }
        // F10 enters the menu bar of the window's form.
        if (M.WParam == VK_F10 && GetKeyState(VK_CONTROL) >= 0 && W.FHandle)
            SendMessage(W.TopLevelWindow()->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
    static void SysChar(TWin& W, TMessage& M) {
        // An Alt+letter no accelerator of the form took opens the menu bar's item.
        if (W.FHandle && static_cast<uint8_t>(M.WParam) > ' ')
            SendMessage(W.TopLevelWindow()->Handle(), WM_SYSCOMMAND, SC_KEYMENU,
                        static_cast<LPARAM>(static_cast<uint8_t>(M.WParam)));
    }
    static void RButtonUp(TWin& W, TMessage& M) {
        // The client point is turned into screen coordinates, which WM_CONTEXTMENU carries.
        const TPoint p = W.ClientToScreen(LParamToPoint(M.LParam));
        if (W.FHandle) SendMessage(W.FHandle, WM_CONTEXTMENU, W.FHandle, PointToLParam(p.X, p.Y));
    }
    static void CancelMode(TWin& W, TMessage&) {
        // A cancelled mode ends any thumb drag without dropping it, then lets the capture go.
        W.EndThumbDrag(false);
        if (W.FHandle && GetCapture() == W.FHandle) ReleaseCapture();
    }
    static void CaptureChanged(TWin& W, TMessage&) { W.EndThumbDrag(false); }
    static void WindowPosChanged(TWin& W, TMessage& M) {
        auto* wp = reinterpret_cast<TWindowPos*>(M.LParam);
        if (!wp || !W.FHandle) return;
        const TRect& c = W.FClientInWindow;
        if (!(wp->flags & SWP_NOMOVE))
            SendMessage(W.FHandle, WM_MOVE, 0, PointToLParam(W.FLeft + c.Left, W.FTop + c.Top));
        if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED))
            SendMessage(W.FHandle, WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>(MakeWParam(c.Width(), c.Height())));
    }
    static void MouseActivate(TWin&, TMessage& M) { M.Result = MA_ACTIVATE; }
    static void NCLButtonDown(TWin& W, TMessage& M) {
        // A double click on a bar acts as one more click.
        if (M.WParam == HTVSCROLL || M.WParam == HTHSCROLL)
            W.ScrollBarClick(M.WParam == HTVSCROLL ? SB_VERT : SB_HORZ, LParamToPoint(M.LParam));
    }
    static void GetDlgCode(TWin&, TMessage& M) { M.Result = 0; }
    // A control's colours for a device its window (or a child) paints on; the answer is its brush.
    static void CtlColor(TWin& W, TMessage& M) {
        if (auto* dc = reinterpret_cast<HDC>(M.WParam)) {
            dc->SetTextColor(W.Font()->Color());
            dc->SetBkColor(W.FColor);
        }
        // The control's colour serves both as the device background and as the answer.
        M.Result = static_cast<LRESULT>(W.FColor);
    }
    // Closing destroys only the window; the control object stays and can get a new handle.
    static void Close(TWin& W, TMessage&) { W.DestroyHandle(); }
    static void Command(TWin& W, TMessage& M) {
        // Notifications of child windows go back to their controls.
        if (TWinControl* child = FindControl(static_cast<HWND>(M.LParam)); child && child != &W)
            M.Result = child->Perform(CN_COMMAND, M.WParam, M.LParam);
    }

    using THandler = void (*)(TWin&, TMessage&);
    // The handler of a message the window system itself knows; null for the rest.
    static THandler Find(UINT Msg) {
        switch (Msg) {
            case WM_NCCALCSIZE: return NCCalcSize;
            case WM_NCHITTEST: return NCHitTest;
            case WM_NCPAINT: return NCPaint;
            case WM_PAINT: return Paint;
            case WM_ERASEBKGND: return EraseBkgnd;
            case WM_SETCURSOR: return SetCursor;
            case WM_MOUSEWHEEL:
            case WM_CONTEXTMENU:
            case WM_HELP: return ToParent;
            case WM_KEYF1: return KeyF1;
            case WM_KEYUP: return KeyUp;
            case WM_SYSKEYDOWN: return SysKeyDown;
            case WM_SYSCHAR: return SysChar;
            case WM_RBUTTONUP: return RButtonUp;
            case WM_CANCELMODE: return CancelMode;
            case WM_CAPTURECHANGED: return CaptureChanged;
            case WM_WINDOWPOSCHANGED: return WindowPosChanged;
            case WM_MOUSEACTIVATE: return MouseActivate;
            case WM_NCLBUTTONDOWN:
            case WM_NCLBUTTONDBLCLK: return NCLButtonDown;
            case WM_GETDLGCODE: return GetDlgCode;
            case CN_CTLCOLOREDIT:
            case CN_CTLCOLORLISTBOX:
            case CN_CTLCOLORSCROLLBAR:
            case CN_CTLCOLORSTATIC: return CtlColor;
            case WM_CLOSE: return Close;
            case WM_COMMAND: return Command;
            default: return nullptr;
        }
    }
};

void TWinControl::DefaultHandler(TMessage& Message) {
    // The built-in table is tried first; messages it does not know go to TControl.
    if (const TWinControlWindowProc::THandler h = TWinControlWindowProc::Find(Message.Msg))
        h(*this, Message);
    else
        TControl::DefaultHandler(Message);
}

void TWinControl::WMPaint(TWMPaint& Message) { PaintHandler(Message); }

void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    auto* dc = reinterpret_cast<HDC>(Message.DC);
    // Opaque controls skip the fill, but the background still counts as erased.
    if (dc && !FControlStyle.Contains(csOpaque)) {
        FillRectColor(dc, GetClientRect(), FColor);
    }
    Message.Result = 1;
}

void TWinControl::WMNCCalcSize(TWMNCCalcSize& Message) { DefaultHandler(Message); }
void TWinControl::WMNCHitTest(TWMNCHitTest& Message) { DefaultHandler(Message); }
void TWinControl::WMNCPaint(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMSetFocus(TWMSetFocus& Message) {
    DefaultHandler(Message);
    // The form learns of the new focus after the default handling.
    if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TWMKillFocus& Message) { DefaultHandler(Message); }

void TWinControl::WMKeyDown(TWMKey& Message) {
    // The default handling runs only when the key was not consumed; the same holds for the four
    // handlers below.
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyDown(TWMKey& Message) {
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TWMKey& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyUp(TWMKey& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TWMKey& Message) {
    if (!DoKeyPress(Message)) DefaultHandler(Message);
}

void TWinControl::WMGetDlgCode(TWMGetDlgCode& Message) { DefaultHandler(Message); }

void TWinControl::WMSize(TWMSize& Message) {
    DefaultHandler(Message);
    // The children are aligned to the new client size before Resize is raised.
    Realign();
    Resize();
}

void TWinControl::WMMove(TWMMove& Message) { DefaultHandler(Message); }

void TWinControl::WMSetCursor(TWMSetCursor& Message) {
    // Only the cursor question about this window is answered here; the rest go to the default
    // handling.
    if (Message.CursorWnd == FHandle) {
        TCursor cursor = Screen()->Cursor();
        // A screen-wide cursor other than the default overrides everything; otherwise the client
        // area uses the control's cursor or that of a child under the pointer.
        if (cursor == crDefault && Message.HitTest == HTCLIENT) {
            cursor = FCursor;
            const TPoint p = ScreenToClient(GetCursorPos());
            if (TControl* c = ControlAtPos(p, false)) {
                if (c->Cursor() != crDefault) cursor = c->Cursor();
            }
        }
        if (cursor != crDefault) {
            SetCursorShape(cursor);
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

void TWinControl::WMTimer(TWMTimer& Message) { DefaultHandler(Message); }
void TWinControl::WMHScroll(TWMScroll& Message) { DefaultHandler(Message); }
void TWinControl::WMVScroll(TWMScroll& Message) { DefaultHandler(Message); }
void TWinControl::WMContextMenu(TWMContextMenu& Message) {
    // A message already answered is left alone.
    if (Message.Result != 0) return;
    // A graphic child under the pointer is asked first.
    const TPoint pos = Point(Message.XPos, Message.YPos);
    // (-1, -1) means the menu was asked for by keyboard, which has no pointer position to look up.
    if (!(pos.X == -1 && pos.Y == -1)) {
        TControl* child = ControlAtPos(ScreenToClient(pos), false);
        if (child && child->IsControl()) {
            Message.Result = child->Perform(WM_CONTEXTMENU, Message.Message.WParam, Message.Message.LParam);
            if (Message.Result != 0) return;
        }
    }
    TControl::WMContextMenu(Message);
}
void TWinControl::WMWindowPosChanging(TWMWindowPosChanging& Message) { DefaultHandler(Message); }

void TWinControl::CNKeyDown(TWMKey& Message) {
    // A Result of 1 marks the key as taken; it is reset to 0 at the end when nobody took it, so
    // the control gets it.
    Message.Result = 1;
    // Menu and action shortcuts come before the control's own keys.
    if (TCustomForm* form = GetParentForm(this); form && form->IsShortCut(Message)) return;
    // Parents get the key through CM_CHILDKEY before navigation keys are considered.
    if (Perform(CM_CHILDKEY, Message.CharCode, reinterpret_cast<LPARAM>(this)) != 0) return;
    LRESULT mask = 0;
    switch (Message.CharCode) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    }
    // Tab, arrows, Return, Escape and Cancel go to the form as dialog keys unless the control
    // claims them by CM_WANTSPECIALKEY or its dialog code.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.CharCode, Message.KeyData) == 0 &&
        (Perform(WM_GETDLGCODE) & mask) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGKEY, Message.CharCode, Message.KeyData) != 0) return;
    }
    Message.Result = 0;
}

void TWinControl::CNKeyUp(TWMKey& Message) { Message.Result = 0; }

void TWinControl::CNChar(TWMKey& Message) {
    Message.Result = 1;
    // Alt+letter goes to the form's accelerators whatever the control takes, as in a dialog.
    if (Message.Msg == CN_SYSCHAR || (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGCHAR, Message.CharCode, Message.KeyData) != 0) return;
    }
    Message.Result = 0;
}

void TWinControl::CMEnter(TCMEnter& Message) {
    (void)Message;
    DoEnter();
}

void TWinControl::CMExit(TCMExit& Message) {
    (void)Message;
    DoExit();
}

// The key is offered to the children in order until one sets a Result.
void TWinControl::CMDialogKey(TCMDialogKey& Message) { Broadcast(Message.Message); }
void TWinControl::CMDialogChar(TCMDialogKey& Message) { Broadcast(Message.Message); }

void TWinControl::CMChildKey(TCMChildKey& Message) {
    // The key passes up the chain; at the root it stops with the Result unchanged.
    if (FParent) FParent->Deliver(Message.Message);
}

void TWinControl::CMWantSpecialKey(TCMWantSpecialKey& Message) { DefaultHandler(Message); }
void TWinControl::CMFocusChanged(TCMFocusChanged& Message) { Broadcast(Message.Message); }

void TWinControl::CMRecreateWnd(TMessage& Message) {
    (void)Message;
    RecreateWnd();
}

void TWinControl::UpdateShowing() {
    // Only windowed children are visited; this level does nothing itself.
    for (TWinControl* w : std::vector<TWinControl*>(FTabList)) w->UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage& Message) {
    (void)Message;
    if (!FHandle) return;
    // Showing does not activate the window; a control without a handle is left as it is.
    ShowWindow(FVisible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::CMInvalidate(TMessage& Message) {
    (void)Message;
    Invalidate();
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
    if (!FVisible) {
        // A hidden control gives up the focus on its form first.
        if (TCustomForm* form = GetParentForm(this); form && form != this) form->DefocusControl(this, false);
    }
    // The window follows the visible state only where it can exist: at the root or under a parent
    // that has a window.
    if (!FParent || FParent->FHandle) {
        if (FVisible) HandleNeeded();
        Perform(CM_SHOWINGCHANGED);
    }
    (void)Message;
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    (void)Message;
    // A disabled child gives up the focus before its window is disabled.
    if (!FEnabled && FParent) {
        if (TCustomForm* form = GetParentForm(this); form && form != this) form->DefocusControl(this, false);
    }
    EnableWindow(FEnabled);
    Invalidate();
}

void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::CMFontChanged(Message);
    // The change goes on to children that take their font from the parent; the colour works the
    // same way below.
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    TControl::CMColorChanged(Message);
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    // Setting a value explicitly stops inheriting it from the parent.
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    FParentCtl3D = Value;
    // Turning inheritance on takes over the parent's value at once.
    if (FParent && Value) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMParentCtl3DChanged(TMessage&) {
    if (!FParentCtl3D || !FParent) return;
    SetCtl3D(FParent->Ctl3D());
    // SetCtl3D clears the inherit flag, so it is set again after taking over the parent's value.
    FParentCtl3D = true;
}

}  // namespace ui
