/*
 * Implements the base control types. It turns Windows key and mouse flags into shift sets, and it
 * routes window and internal CM_ messages from WndProc through Dispatch to typed handlers. It also
 * keeps bounds, anchoring, size limits, visibility and the font, color and hint inherited from the
 * parent TWinControl consistent. Property setters change a field and then Perform a CM_
 * notification, which passes back through Deliver and Dispatch so subclasses can react.
 * Button-down and button-up handlers share mouse capture and the csClicked flag, so a click fires
 * only when a press that began here is released inside. Painting binds the control's canvas to the
 * caller's device for a single Paint call.
 */
#include "framework/ui/Controls.h"
#include "framework/ui/Menus.h"

#include <algorithm>

#include "framework/rtl/Ownership.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Forms.h"

namespace ui {

// Builds a shift set from the button and modifier bits in a mouse message's key flags. Alt is not
// among those bits, so it is read from the live keyboard state instead.
TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState s;
    if (Keys & MK_SHIFT) s.Include(ssShift);
    if (Keys & MK_CONTROL) s.Include(ssCtrl);
    if (Keys & MK_LBUTTON) s.Include(ssLeft);
    if (Keys & MK_RBUTTON) s.Include(ssRight);
    if (Keys & MK_MBUTTON) s.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

// Mixes two sources: Shift and Ctrl come from the current key state, while Alt comes only from the
// tested bit of KeyData.
TShiftState KeyDataToShiftState(int32_t KeyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (KeyData & 0x20000000) s.Include(ssAlt);
    return s;
}

// Reads every modifier and button from the current key state and ignores any message. GetKeyState
// returns a negative value while the key is down.
TShiftState GetShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
    return s;
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* Owner)
    : TComponent(Owner), FFont(std::make_unique<TFont>()), FConstraints(rtl::Create<TSizeConstraints>()) {
    // Every font edit goes through FontChanged, which clears FParentFont unless the edit is the
    // copy made from the parent's font.
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    // A change to the size limits re-applies the current bounds, so SetBounds clamps them to the
    // new limits.
    FConstraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

TControl::~TControl() = default;

// Looks for a measuring surface on the control itself if it is windowed, otherwise on its parent,
// using that window's top-level surface. It falls back to TextMeasureSurface when there is no
// parent or the top level has no surface.
TSurface* TControl::MeasureSurface() const {
    const TWinControl* w = dynamic_cast<const TWinControl*>(this);
    if (!w) w = FParent;
    if (w) {
        if (TSurface* s = w->TopLevelWindow()->Surface()) return s;
    }
    return TextMeasureSurface();
}

// With no surface at all, the metrics come from FixedTextMetrics for the current font data.
TTextMetric TControl::MeasureTextMetrics() const {
    if (TSurface* s = MeasureSurface()) return s->TextMetrics(FFont->Data());
    return FixedTextMetrics(FFont->Data());
}

TSize TControl::MeasureTextExtent(std::string_view Text) const {
    if (TSurface* s = MeasureSurface()) return s->TextExtent(Text, FFont->Data());
    return FixedTextExtent(Text, FFont->Data());
}

// Capture is released and ControlGoing is called before the control leaves its parent's list, so
// no capture or pending reference still names this control afterwards.
void TControl::BeforeDestruction() {
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    detail::ControlGoing(this);
    if (FParent) FParent->RemoveControl(this);
    TComponent::BeforeDestruction();
}

// Preprocesses mouse messages before Dispatch. Without csDoubleClicks, a double-click is rewritten
// as a plain press. For example, WM_LBUTTONDBLCLK becomes WM_LBUTTONDOWN by subtracting the
// distance between the two codes. The same subtraction serves right and middle because each
// button's double-click code sits the same distance above its down code.
void TControl::WndProc(TMessage& Message) {
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        if (!FControlStyle.Contains(csDoubleClicks)) {
            switch (Message.Msg) {
                case WM_LBUTTONDBLCLK:
                case WM_RBUTTONDBLCLK:
                case WM_MBUTTONDBLCLK: Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN; break;
            }
        }
        // Wheel messages are kept out of the hint tracking; every other mouse message is reported
        // to it.
        if (Message.Msg != WM_MOUSEWHEEL) Application()->HintMouseMessage(this, Message);
        // In automatic drag mode, a left press or double-click starts a drag and is consumed, so
        // Dispatch never sees it and no MouseDown or click follows. At design time this is
        // skipped.
        if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic &&
            !ComponentState().Contains(rtl::csDesigning)) {
            BeginDrag(true);
            return;
        }
    }
    Dispatch(Message);
}

// Wraps the raw message in the typed view each handler expects and calls that handler. Any message
// not listed here, such as CM_CURSORCHANGED, CM_SHOWHINTCHANGED or CM_CHANGED, falls through to
// DefaultHandler.
void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONDOWN: {
            TWMMouse m(Message);
            WMLButtonDown(m);
            return;
        }
        case WM_RBUTTONDOWN: {
            TWMMouse m(Message);
            WMRButtonDown(m);
            return;
        }
        case WM_MBUTTONDOWN: {
            TWMMouse m(Message);
            WMMButtonDown(m);
            return;
        }
        case WM_LBUTTONDBLCLK: {
            TWMMouse m(Message);
            WMLButtonDblClk(m);
            return;
        }
        case WM_RBUTTONDBLCLK: {
            TWMMouse m(Message);
            WMRButtonDblClk(m);
            return;
        }
        case WM_MBUTTONDBLCLK: {
            TWMMouse m(Message);
            WMMButtonDblClk(m);
            return;
        }
        case WM_LBUTTONUP: {
            TWMMouse m(Message);
            WMLButtonUp(m);
            return;
        }
        case WM_RBUTTONUP: {
            TWMMouse m(Message);
            WMRButtonUp(m);
            return;
        }
        case WM_MBUTTONUP: {
            TWMMouse m(Message);
            WMMButtonUp(m);
            return;
        }
        case WM_MOUSEMOVE: {
            TWMMouse m(Message);
            WMMouseMove(m);
            return;
        }
        case WM_MOUSEWHEEL: {
            TWMMouseWheel m(Message);
            WMMouseWheel(m);
            return;
        }
        case WM_CANCELMODE: {
            TWMCancelMode m(Message);
            WMCancelMode(m);
            return;
        }
        case WM_WINDOWPOSCHANGED: {
            TWMWindowPosChanged m(Message);
            WMWindowPosChanged(m);
            return;
        }
        case WM_CONTEXTMENU: {
            TWMContextMenu m(Message);
            WMContextMenu(m);
            return;
        }
        case CM_VISIBLECHANGED: CMVisibleChanged(Message); return;
        case CM_ENABLEDCHANGED: CMEnabledChanged(Message); return;
        case CM_FONTCHANGED: CMFontChanged(Message); return;
        case CM_COLORCHANGED: CMColorChanged(Message); return;
        case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); return;
        case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); return;
        case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); return;
        case CM_HITTEST: {
            TCMHitTest m(Message);
            CMHitTest(m);
            return;
        }
        case CM_MOUSEENTER: CMMouseEnter(Message); return;
        case CM_MOUSELEAVE: CMMouseLeave(Message); return;
        case CM_HINTSHOW: {
            TCMHintShow m(Message);
            CMHintShow(m);
            return;
        }
        case CM_MOUSEWHEEL: {
            TCMMouseWheel m(Message);
            CMMouseWheel(m);
            return;
        }
        case CM_CANCELMODE: {
            TCMCancelMode m(Message);
            CMCancelMode(m);
            return;
        }
        case CM_TEXTCHANGED: CMTextChanged(Message); return;
        default: DefaultHandler(Message);
    }
}

// The base does nothing and leaves Result as it was.
void TControl::DefaultHandler(TMessage& Message) { (void)Message; }

// Delivers the message synchronously and returns whatever Result the handlers left in it.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m(Msg, WParam, LParam);
    Deliver(m);
    return m.Result;
}

// Negative values clamp to 0. A maximum of 0 means unlimited, so a maximum is raised to match its
// minimum only when it is positive. For example, with MinWidth set to 50 while MaxWidth is 30,
// MaxWidth becomes 50. OnChange fires only on a real change.
void TSizeConstraints::Set(int& Field, int Value) {
    Value = std::max(Value, 0);
    if (Field == Value) return;
    Field = Value;
    if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
    if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
    if (OnChange) OnChange(this);
}

// A maximum of 0 leaves that dimension unbounded. For example, Width 10 with MinWidth 40 and
// MaxWidth 0 becomes 40, and Width 200 with MaxWidth 150 becomes 150.
void TSizeConstraints::Constrain(int& Width, int& Height) const noexcept {
    if (FMaxWidth > 0) Width = std::min(Width, FMaxWidth);
    if (FMaxHeight > 0) Height = std::min(Height, FMaxHeight);
    Width = std::max(Width, FMinWidth);
    Height = std::max(Height, FMinHeight);
}

// Scales with MulDiv, which rounds. For example, M 120 and D 96 turn FWidth 100 into 125. An equal
// ratio or a zero divisor does nothing. While loading, only the fields whose flag is in
// FScalingFlags scale; at any other time all of them do.
void TControl::ChangeScale(int M, int D) {
    if (M == D || D == 0) return;
    const bool loading = ComponentState().Contains(rtl::csLoading);
    auto scales = [&](TScalingFlag Flag) { return !loading || FScalingFlags.Contains(Flag); };
    auto scaled = [&](TScalingFlag Flag, int Value) { return scales(Flag) ? MulDiv(Value, M, D) : Value; };
    SetBounds(scaled(sfLeft, FLeft), scaled(sfTop, FTop), scaled(sfWidth, FWidth), scaled(sfHeight, FHeight));
    // A font taken from the parent follows the parent's.
    if (!FParentFont && scales(sfFont)) FFont->SetSize(MulDiv(FFont->Size(), M, D));
}

// Clamps first, so a request that the limits bring back to the current bounds is a no-op. The old
// area is invalidated before the fields change and the new area after, so both get repainted.
// Resize fires only when the size changed, and an aligned control makes its parent realign.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FConstraints->Constrain(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FreeDeviceContexts();
    InvalidateControl(Visible(), false);
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    UpdateAnchorRules();
    if (sized) Resize();
    if (FParent && FAlign != alNone) FParent->Realign();
}

// Writes the fields directly, with no size limits, invalidation, anchoring or events.
void TControl::UpdateBoundsRect(const TRect& R) {
    FLeft = R.Left;
    FTop = R.Top;
    FWidth = R.Width();
    FHeight = R.Height();
}

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    FAlign = Value;
    if (FParent) FParent->Realign();
}

void TControl::SetAnchors(TAnchors Value) {
    if (FAnchors == Value) return;
    FAnchors = Value;
    UpdateAnchorRules();
}

// Records the current bounds and the parent's client size as the baseline that AnchorToParent
// works from. It is skipped while FAnchorMove is set, so the move made by anchoring does not
// overwrite the baseline it was computed from.
void TControl::UpdateAnchorRules() {
    if (FAnchorMove || !FParent) return;
    const TRect c = FParent->GetClientRect();
    FAnchorBounds = BoundsRect();
    FAnchorParentSize = Point(c.Width(), c.Height());
}

// Places the control from the recorded baseline rather than its current bounds, so repeated parent
// resizes do not add up rounding. Controls that are aligned, or anchored only left and top, are
// left alone.
void TControl::AnchorToParent(int ParentWidth, int ParentHeight) {
    if (FAlign != alNone || FAnchors == TAnchors{akLeft, akTop}) return;
    // One direction: the near edge's offset and the size, from the recorded bounds.
    auto place = [](bool Near, bool Far, int Start, int Size, int OldParent, int NewParent, int& Pos, int& Len) {
        Pos = Start;
        Len = Size;
        // farMargin is the gap between the far edge and the old parent edge. With both anchors,
        // the size stretches and both margins stay, never below 0. With far only, the far margin
        // stays; for example, Start 100, Size 50 and parent 400 to 600 give Pos 300. With neither,
        // the centre scales: (125 × 600 / 400 rounds to 188) − 25 gives 163.
        const int farMargin = OldParent - (Start + Size);
        if (Near && Far)
            Len = std::max(0, NewParent - Start - farMargin);
        else if (Far)
            Pos = NewParent - farMargin - Size;
        else if (!Near && OldParent > 0)
            Pos = MulDiv(Start + Size / 2, NewParent, OldParent) - Size / 2;
    };
    const TRect& r = FAnchorBounds;
    int left, width, top, height;
    place(FAnchors.Contains(akLeft), FAnchors.Contains(akRight), r.Left, r.Width(), FAnchorParentSize.X, ParentWidth,
          left, width);
    place(FAnchors.Contains(akTop), FAnchors.Contains(akBottom), r.Top, r.Height(), FAnchorParentSize.Y, ParentHeight,
          top, height);
    // FAnchorMove stays set during this SetBounds, so UpdateAnchorRules inside it keeps the
    // baseline. It is restored on exit.
    rtl::TScopedValue moving(FAnchorMove, true);
    SetBounds(left, top, width, height);
}

TRect TControl::GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }

// Adds the gap between the outer size and the client rect, so the client area ends up W by H. In
// this class the client rect equals the bounds, so this is a plain size change.
void TControl::SetClientSize(int W, int H) {
    const TRect c = GetClientRect();
    SetBounds(FLeft, FTop, FWidth - c.Right + W, FHeight - c.Bottom + H);
}

// Adds the offsets up the parent chain. A control with no parent uses its own position.
TPoint TControl::ClientOrigin() const {
    if (!FParent) return Point(FLeft, FTop);
    const TPoint p = FParent->ClientOrigin();
    return Point(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ClientToScreen(TPoint P) const {
    const TPoint o = ClientOrigin();
    return Point(P.X + o.X, P.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint P) const {
    const TPoint o = ClientOrigin();
    return Point(P.X - o.X, P.Y - o.Y);
}

// Goes through screen coordinates, so AParent can be any window and not just the direct parent.
// Throws when no parent is given and the control has none.
TPoint TControl::ClientToParent(TPoint P, TWinControl* AParent) const {
    if (!AParent) AParent = FParent;
    if (!AParent) throw rtl::EInvalidOperation("Control '" + Name() + "' has no parent window");
    const TPoint s = ClientToScreen(P);
    return AParent->ScreenToClient(s);
}

// The control is removed from the old parent before it joins the new one. The anchoring baseline
// is then rebuilt against the new parent's client size.
void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    if (AParent == this) throw rtl::EInvalidOperation("A control cannot have itself as its parent");
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
    UpdateAnchorRules();
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

// Drops the popup menu pointer when that menu is removed, so the control never keeps a freed menu.
void TControl::Notification(TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// Moves the free-notification registration to the new menu, so only the current menu reports its
// removal here.
void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu == Value) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

// Returns at once if the message is already handled. A position of (-1,-1) marks a keyboard
// request and is passed on unconverted; any other position is converted from screen to client.
// OnContextPopup can take the event. Otherwise an AutoPopup menu opens at the screen position,
// after cancel mode is sent to the forms above.
void TControl::WMContextMenu(TWMContextMenu& Message) {
    if (Message.Result != 0) return;
    TPoint pos = Point(Message.XPos, Message.YPos);
    const bool fromKeyboard = pos.X == -1 && pos.Y == -1;
    bool handled = false;
    DoContextPopup(fromKeyboard ? pos : ScreenToClient(pos), handled);
    if (handled) {
        Message.Result = 1;
        return;
    }
    TPopupMenu* menu = GetPopupMenu();
    if (menu && menu->AutoPopup()) {
        SendCancelMode(nullptr);
        menu->SetPopupComponent(this);
        // From the keyboard the menu opens under the control.
        if (fromKeyboard) pos = ClientToScreen(Point(0, ClientHeight()));
        menu->Popup(pos.X, pos.Y);
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message.Message);
}

// VisibleChanging runs before the flag flips. CM_VISIBLECHANGED carries the new state in WParam,
// and an aligned control then makes its parent realign.
void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    VisibleChanging();
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    if (FParent && FAlign != alNone) FParent->Realign();
}

// The parent chain is shown first, recursively, and then this control moves to the end of its
// parent's list.
void TControl::Show() {
    if (FParent) FParent->Show();
    SetVisible(true);
    BringToFront();
}

// Here a control counts as showing only when it and every ancestor are visible; a control with no
// parent never does.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED);
}

// An explicit color detaches the control from its parent's color.
void TControl::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

// Turning this on copies the parent's color at once; turning it off keeps the current color.
void TControl::SetParentColor(bool Value) {
    if (FParentColor == Value) return;
    FParentColor = Value;
    if (FParent && Value) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool Value) {
    if (FParentFont == Value) return;
    FParentFont = Value;
    if (FParent && Value) Perform(CM_PARENTFONTCHANGED);
}

// A font edit clears FParentFont unless FUpdatingFont marks it as the copy taken from the parent.
void TControl::FontChanged(TObject*) {
    if (!FUpdatingFont) FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetText(const AnsiString& Value) {
    if (FText == Value) return;
    FText = Value;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

// Always notifies, even when the value is unchanged, and detaches the control from its parent's
// hint setting.
void TControl::SetShowHint(bool Value) {
    FShowHint = Value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
    if (FParentShowHint == Value) return;
    FParentShowHint = Value;
    if (FParent && Value) Perform(CM_PARENTSHOWHINTCHANGED);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
    if (MouseCapture() == Value) return;
    SetCaptureControl(Value ? this : nullptr);
}

// Asks the parent to repaint this control's rectangle, given in parent coordinates, and to erase
// its background unless the control is opaque. It does nothing without a parent, when not visible,
// or when the parent has no handle yet.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    if (!FParent || !IsVisible || !FParent->HandleAllocated()) return;
    const TRect r = BoundsRect();
    FParent->InvalidateRect(&r, !IsOpaque);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

// A control without a window draws into its parent, so flushing pending paints is left to the
// parent.
void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// Draws at offset X,Y clipped to the client rect. The saved DC restores the origin and clip
// afterwards. Windowed controls receive erase and paint messages with the DC in WParam; other
// controls paint directly.
void TControl::PaintTo(HDC DC, int X, int Y) {
    TSavedDC saved(*DC);
    const TPoint org = DC->ViewportOrg();
    DC->SetViewportOrgEx(org.X + X, org.Y + Y);
    DC->IntersectClipRect(ClientRect());
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        w->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
        w->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    } else {
        PaintControl(DC);
    }
}

// Stacking order is the order of the parent's FControls, and the last entry is the front. A
// parentless windowed control is instead reordered by the window system without moving, sizing or
// activating it. Nothing changes if the control is already last.
void TControl::BringToFront() {
    if (!FParent) {
        if (auto* w = dynamic_cast<TWinControl*>(this))
            w->SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    auto& list = FParent->FControls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end() || it + 1 == list.end()) return;
    list.erase(it);
    list.push_back(this);
    Invalidate();
}

// Moves the control to the start of the parent's list. It does nothing when there is no parent or
// the control is already first.
void TControl::SendToBack() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end() || it == list.begin()) return;
    list.erase(it);
    list.insert(list.begin(), this);
    Invalidate();
}

// Returns false without acting when there is no action or the action does not handle this control.
bool TControl::ExecuteAction(TBasicAction* Action) {
    if (!Action || !Action->HandlesTarget(this)) return false;
    Action->ExecuteTarget(this);
    return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
    if (!Action || !Action->HandlesTarget(this)) return false;
    Action->UpdateTarget(this);
    return true;
}

// Walks up from this control, including itself, and calls SendCancelMode on every form in the
// chain.
void TControl::SendCancelMode(TControl* Sender) {
    for (TControl* c = this; c; c = c->FParent)
        if (auto* form = dynamic_cast<TCustomForm*>(c)) form->SendCancelMode(Sender);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

// OnMouseWheel gets the first chance. Otherwise the delta builds up, and each full WHEEL_DELTA
// fires one Down or Up while the remainder is kept. For example, two deltas of −60 fire one Down
// on the second call. The result reflects only the last step.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    FWheelAccumulator += WheelDelta;
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        const bool down = FWheelAccumulator < 0;
        FWheelAccumulator += down ? WHEEL_DELTA : -WHEEL_DELTA;
        handled = down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

// When a parent form exists and is not this control, that form handles the wheel. Otherwise
// CM_MOUSEWHEEL goes to this control.
void TControl::MouseWheelHandler(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this)
        form->MouseWheelHandler(Message);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// csNoStdEvents silences the event. The extra Shift flags, such as ssDouble, are merged with the
// message's key flags.
void TControl::DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift) {
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseDown(Button, KeysToShiftState(Message.Keys) + Shift, Message.XPos, Message.YPos);
}

void TControl::DoMouseUp(TWMMouse& Message, TMouseButton Button) {
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseUp(Button, KeysToShiftState(Message.Keys), Message.XPos, Message.YPos);
}

// Holds the capture under csCaptureMouse so the release arrives here even outside the control.
// csClicked marks a click for WMLButtonUp to complete.
void TControl::WMLButtonDown(TWMMouse& Message) {
    SendCancelMode(this);
    DefaultHandler(Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMRButtonDown(TWMMouse& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMMButtonDown(TWMMouse& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbMiddle, {});
}

// A double-click fires DblClick at once and sets no csClicked, so the release that follows
// produces no Click.
void TControl::WMLButtonDblClk(TWMMouse& Message) {
    SendCancelMode(this);
    DefaultHandler(Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) DblClick();
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMRButtonDblClk(TWMMouse& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMMButtonDblClk(TWMMouse& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbMiddle, {ssDouble});
}

void TControl::WMLButtonUp(TWMMouse& Message) {
    // A click handler that raises from the default handling must not leave the mouse held here.
    rtl::TryFinally([&] { DefaultHandler(Message); },
                    [&] {
                        if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
                    });
    // Clicks only if the press began here and the release point lies inside the client rect. The
    // flag is cleared in both cases.
    if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (PtInRect(ClientRect(), Message.Pos())) Click();
    }
    DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonUp(TWMMouse& Message) {
    DefaultHandler(Message);
    DoMouseUp(Message, mbRight);
}

void TControl::WMMButtonUp(TWMMouse& Message) {
    DefaultHandler(Message);
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseMove(TWMMouse& Message) {
    DefaultHandler(Message);
    if (!FControlStyle.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(Message.Keys), Message.XPos, Message.YPos);
}

// Default handling runs only if the wheel routing left Result at 0.
void TControl::WMMouseWheel(TWMMouseWheel& Message) {
    MouseWheelHandler(Message.Message);
    if (Message.Result == 0) DefaultHandler(Message);
}

void TControl::WMCancelMode(TWMCancelMode& Message) { DefaultHandler(Message); }

void TControl::WMWindowPosChanged(TWMWindowPosChanged& Message) { DefaultHandler(Message); }

// Repaints whichever way visibility changed. When hiding, the background is always erased so the
// parent shows through.
void TControl::CMVisibleChanged(TMessage& Message) {
    (void)Message;
    InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
}

void TControl::CMEnabledChanged(TMessage& Message) {
    (void)Message;
    Invalidate();
}

void TControl::CMFontChanged(TMessage& Message) {
    (void)Message;
    Invalidate();
}

void TControl::CMColorChanged(TMessage& Message) {
    (void)Message;
    Invalidate();
}

// Copies the parent's font under FUpdatingFont, so FontChanged keeps FParentFont set while still
// sending CM_FONTCHANGED.
void TControl::CMParentFontChanged(TMessage& Message) {
    (void)Message;
    if (FParentFont && FParent) {
        rtl::TScopedValue updating(FUpdatingFont, true);
        FFont->Assign(FParent->Font());
    }
}

// Writes the field directly instead of calling SetColor, so FParentColor stays set. It notifies
// only on a real difference.
void TControl::CMParentColorChanged(TMessage& Message) {
    (void)Message;
    if (FParentColor && FParent) {
        if (FColor != FParent->Color()) {
            FColor = FParent->Color();
            Perform(CM_COLORCHANGED);
        }
    }
}

void TControl::CMParentShowHintChanged(TMessage& Message) {
    (void)Message;
    // Does nothing unless the control follows its parent and the parent's value differs.
    if (!FParentShowHint || !FParent || FShowHint == FParent->ShowHint()) return;
    FShowHint = FParent->ShowHint();
    // Children that follow this control follow the parent too.
    Perform(CM_SHOWHINTCHANGED);
}

// Every point on the control counts as client area.
void TControl::CMHitTest(TCMHitTest& Message) { Message.Result = HTCLIENT; }

// Passes the event to each ancestor, with LParam naming the control where it started. Only that
// control, which sees LParam 0, fires OnMouseEnter.
void TControl::CMMouseEnter(TMessage& Message) {
    if (FParent) FParent->Perform(CM_MOUSEENTER, 0, Message.LParam ? Message.LParam : reinterpret_cast<LPARAM>(this));
    if (Message.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

// Passes the event up in the same way as CMMouseEnter; only the control where it started fires
// OnMouseLeave.
void TControl::CMMouseLeave(TMessage& Message) {
    if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, Message.LParam ? Message.LParam : reinterpret_cast<LPARAM>(this));
    if (Message.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::CMHintShow(TCMHintShow& Message) { DefaultHandler(Message); }

// Result 1 marks the wheel as handled. Unhandled wheel messages pass to the parent with the same
// parameters.
void TControl::CMMouseWheel(TCMMouseWheel& Message) {
    Message.Result = 0;
    if (DoMouseWheel(KeysToShiftState(Message.Keys), Message.WheelDelta, Message.Pos()))
        Message.Result = 1;
    else if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.Message.WParam, Message.Message.LParam);
}

void TControl::CMCancelMode(TCMCancelMode& Message) { DefaultHandler(Message); }

void TControl::CMTextChanged(TMessage& Message) {
    (void)Message;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* Owner)
    : TWinControl(Owner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Paint() {
    if (OnPaint) OnPaint(this);
}

namespace {

// A control's canvas draws on the paint device for the duration of one paint; a clip left from
// an earlier paint never carries over.
class TCanvasOnDevice {
public:
    // Drops any earlier handle, locks the canvas and points it at the device's surface. It then
    // swaps the clip for the device's own clip, or none, and copies the origin, font and brush
    // color.
    TCanvasOnDevice(TCanvas& Canvas, HDC DC, TFont* Font, TColor Color) : FCanvas(Canvas) {
        static_cast<TControlCanvas&>(FCanvas).FreeHandle();
        FCanvas.Lock();
        FCanvas.SetSurface(DC->Surface());
        FCanvas.SelectClipRgn(nullptr);
        TRegion clip;
        if (DC->GetClipRgn(clip)) FCanvas.SelectClipRgn(&clip);
        const TPoint org = DC->ViewportOrg();
        FCanvas.SetViewportOrgEx(org.X, org.Y);
        FCanvas.Font()->Assign(Font);
        FCanvas.Brush()->SetColor(Color);
    }
    // Detaches the surface and unlocks when the scope ends, including when Paint throws, so the
    // canvas never outlives the device.
    ~TCanvasOnDevice() {
        FCanvas.SetSurface(nullptr);
        FCanvas.Unlock();
    }
    TCanvasOnDevice(const TCanvasOnDevice&) = delete;
    TCanvasOnDevice& operator=(const TCanvasOnDevice&) = delete;

private:
    TCanvas& FCanvas;
};

}  // namespace

// The windowed paint path: the canvas is bound to the device only for this Paint call.
void TCustomControl::PaintWindow(HDC DC) {
    TCanvasOnDevice bound(*FCanvas, DC, Font(), Color());
    Paint();
}

TGraphicControl::TGraphicControl(TComponent* Owner)
    : TControl(Owner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Paint() {
    if (OnPaint) OnPaint(this);
}

// The non-windowed paint path, reached from PaintTo, binds the canvas the same way as PaintWindow.
void TGraphicControl::PaintControl(HDC DC) {
    TCanvasOnDevice bound(*FCanvas, DC, Font(), Color());
    Paint();
}

}  // namespace ui
