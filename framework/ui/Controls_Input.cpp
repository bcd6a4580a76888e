/*
 * Keeps one shared record of input state (focus, active window, mouse capture, key states, the
 * last press, the control under the mouse and the caret) and turns raw mouse, wheel, key and
 * character events into window messages. Each event updates the key bytes first, then picks a
 * target: the capture, the window under the pointer, or the focus. Mouse presses may activate a
 * top-level window and become double clicks before the message is posted, stamped with the
 * modifiers held at that moment. The focus, activation and capture calls set the state before
 * notifying, and recheck it after each message in case a handler moved it. The `detail` hooks
 * clear the record when windows or controls go away or are hidden.
 */
#include <algorithm>
#include <array>
#include <cstdlib>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Timers.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Menus.h"

namespace ui {

namespace {

// Handles are 0 when nothing holds the role. A single process-wide instance lives behind `In()`.
struct TInputState {
    HWND Focus = 0;
    HWND Active = 0;
    HWND Capture = 0;
    // Either the capture window itself or one of its graphic children drawn on it (see
    // `SetCaptureControl`).
    TControl* CaptureControl = nullptr;
    // One byte per virtual key: bit 0x80 is set while the key is down, and bit 1 flips on each
    // press.
    std::array<uint8_t, 256> Keys{};
    TCursor Shape = crDefault;
    // The last press, for double clicks.
    UINT ClickMsg = 0;
    HWND ClickWnd = 0;
    uint32_t ClickTime = 0;
    TPoint ClickPos;
    TControl* MouseControl = nullptr;
    // The window whose frame the mouse moved over last; told WM_NCMOUSELEAVE when the mouse leaves it.
    HWND NCMouseWnd = 0;
    // `HideCount` starts at 1 when a caret is created, so the caret stays hidden until
    // `ShowCaret`. `On` is the blink phase.
    struct {
        HWND Owner = 0;
        int Width = 0, Height = 0;
        TPoint Pos;
        int HideCount = 0;
        bool On = false;
    } Caret;
};

TInputState& In() {
    static TInputState s;
    return s;
}

// A window drawn with a themed edge shows whether it has the focus or the mouse.
void RedrawHotEdge(TControl* C) {
    // Only the frame is invalidated, not the client area.
    auto* w = dynamic_cast<TWinControl*>(C);
    if (w && (w->WindowExStyle() & WS_EX_CLIENTEDGE)) w->InvalidateFrame();
}

// Children are tried from the last to the first. The search descends into the first one that has a
// handle, is shown and enabled, and contains the point. It returns `Parent` when no child
// qualifies.
TWinControl* ChildFromPoint(TWinControl* Parent, TPoint ScreenPos) {
    for (int i = Parent->ControlCount() - 1; i >= 0; --i) {
        auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i));
        if (!w || !w->HandleAllocated() || !w->Visible() || !w->IsWindowVisible() || !w->IsWindowEnabled()) continue;
        if (!w->WindowContainsPoint(ScreenPos)) continue;
        return ChildFromPoint(w, ScreenPos);
    }
    return Parent;
}

}  // namespace

namespace detail {

// Clears the focus without sending `WM_KILLFOCUS`, and only if `Wnd` holds it.
void DropFocus(HWND Wnd) {
    if (In().Focus == Wnd) In().Focus = 0;
}

// Drops every reference to a window that is going, so no later message or caret redraw targets its
// handle. The control under the mouse is forgotten without `CM_MOUSELEAVE` when it is that window
// or drawn on it.
void WindowGoing(HWND Wnd) {
    DeviceContextsGoing(Wnd);
    auto& s = In();
    if (s.Capture == Wnd) {
        s.Capture = 0;
        s.CaptureControl = nullptr;
    }
    if (s.ClickWnd == Wnd) s.ClickWnd = 0;
    if (s.NCMouseWnd == Wnd) s.NCMouseWnd = 0;
    if (s.Active == Wnd) s.Active = 0;
    if (s.Caret.Owner == Wnd) DestroyCaret();
    if (s.MouseControl) {
        auto* w = dynamic_cast<TWinControl*>(s.MouseControl);
        TControl* c = s.MouseControl;
        if ((w && w->HandleAllocated() && w->Handle() == Wnd) ||
            (c->Parent() && c->Parent()->HandleAllocated() && c->Parent()->Handle() == Wnd))
            s.MouseControl = nullptr;
    }
}

// A blink invalidates the caret rectangle, so the repaint restores the pixels underneath. This
// then inverts them only while the caret is shown and in its on phase.
void PaintCaret(TWinControl* Window, TCanvas& DC) {
    const TCaretState c = CaretState();
    if (!c.Drawn || !Window->HandleAllocated() || c.Owner != Window->Handle()) return;
    DC.InvertRect(c.Rect);
}

void ControlGoing(TControl* Control) {
    if (In().MouseControl == Control) In().MouseControl = nullptr;
    DragControlGoing(Control);
}

// Releases the capture and the focus when `w` contains the window that holds them.
void WindowHidden(HWND Wnd) {
    TWinControl* w = FindControl(Wnd);
    if (!w) return;
    auto& s = In();
    if (s.Capture && w->ContainsControl(FindControl(s.Capture))) ReleaseCapture();
    if (s.Focus && w->ContainsControl(FindControl(s.Focus))) {
        // Hiding the window that holds the focus leaves the focus with nobody until another takes it.
        const HWND old = s.Focus;
        // The focus is cleared before the message, so `GetFocus` returns 0 inside the
        // `WM_KILLFOCUS` handler.
        s.Focus = 0;
        SendMessage(old, WM_KILLFOCUS, 0, 0);
    }
}

// Walks the top-level list from its end and activates the first visible, enabled window that is
// not a child. Tool windows are skipped unless they are forms. With none left, `Active` is cleared
// without any `WM_ACTIVATE`.
void ActivateNext(TWinControl* Hidden) {
    const auto& list = TopLevelWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TWinControl* w = *it;
        if (w == Hidden || !w->IsWindowVisible() || !w->IsWindowEnabled() || (w->WindowStyle() & WS_CHILD)) continue;
        if (w->WindowExStyle() & WS_EX_TOOLWINDOW && !dynamic_cast<TCustomForm*>(w)) continue;
        SetActiveWindow(w->Handle());
        return;
    }
    In().Active = 0;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Windows

TCustomForm* GetParentForm(const TControl* Control, bool TopForm) {
    // The control itself counts. With `TopForm` the walk goes on to the outermost form; otherwise
    // it stops at the nearest.
    const TControl* c = Control;
    const TCustomForm* found = nullptr;
    while (c) {
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) {
            found = f;
            if (!TopForm) break;
        }
        c = c->Parent();
    }
    return const_cast<TCustomForm*>(found);
}

TCustomForm* ValidParentForm(const TControl* Control) {
    TCustomForm* form = GetParentForm(Control);
    // Unlike `GetParentForm`, a control outside any form throws instead of giving null.
    if (!form) throw rtl::EInvalidOperation("Control '" + Control->Name() + "' has no parent window");
    return form;
}

TWinControl* FindControlOfWindow(HWND Wnd) { return FindControl(Wnd); }

// Top-level windows are tried from the end of the list first. A disabled one under the point
// swallows it (0), rather than letting a window behind it be found.
HWND WindowFromPoint(TPoint ScreenPos) {
    const auto& list = detail::TopLevelWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TWinControl* w = *it;
        if (!w->IsWindowVisible() || !w->WindowContainsPoint(ScreenPos)) continue;
        if (!w->IsWindowEnabled()) return 0;
        return ChildFromPoint(w, ScreenPos)->Handle();
    }
    return 0;
}

TWinControl* FindVCLWindow(TPoint ScreenPos) { return FindControl(WindowFromPoint(ScreenPos)); }

// A graphic child at the point is preferred over the window that holds it.
TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled) {
    TWinControl* w = FindVCLWindow(ScreenPos);
    if (!w) return nullptr;
    if (TControl* c = w->ControlAtPos(w->ScreenToClient(ScreenPos), AllowDisabled)) return c;
    return w;
}

HWND GetParent(HWND Wnd) {
    TWinControl* w = FindControl(Wnd);
    if (!w) return 0;
    if (w->Parent()) return w->Parent()->Handle();
    // A window with no parent control may be hosted in a foreign parent handle.
    return w->ParentWindow();
}

// ---------------------------------------------------------------------------------------------
// Focus and activation

HWND GetFocus() { return In().Focus; }
HWND GetActiveWindow() { return In().Active; }

static HWND TopLevelOf(HWND Wnd) {
    TWinControl* w = FindControl(Wnd);
    return w ? w->TopLevelWindow()->Handle() : 0;
}

// `Active` is set before `WA_INACTIVE` goes out, so the old window's handler already sees the new
// one. `WA_ACTIVE` is sent only if that handler did not activate yet another window. Returns the
// previously active window.
static HWND DoActivate(HWND Wnd) {
    auto& s = In();
    const HWND old = s.Active;
    if (old == Wnd) return old;
    s.Active = Wnd;
    if (old) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(Wnd));
    if (Wnd && s.Active == Wnd) {
        if (TWinControl* w = FindControl(Wnd)) detail::BringTopLevelToFront(w);
        SendMessage(Wnd, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
    }
    return old;
}

HWND SetActiveWindow(HWND Wnd) {
    // A stale handle leaves the activation unchanged.
    if (Wnd && !IsWindow(Wnd)) return 0;
    return DoActivate(Wnd);
}

// An unknown or disabled window gives 0 and nothing changes. Otherwise the window's top-level
// window is activated first. Popups that are not forms are skipped, so they take the focus without
// deactivating the window beneath. Then the old focus gets `WM_KILLFOCUS` and the new one
// `WM_SETFOCUS`, each naming the other in `wParam`.
HWND SetFocus(HWND Wnd) {
    auto& s = In();
    const HWND old = s.Focus;
    if (Wnd == old) return old;
    if (Wnd) {
        TWinControl* w = FindControl(Wnd);
        if (!w || !w->IsWindowEnabled()) return 0;
        // A window inside another top-level window activates that one first.
        const HWND top = TopLevelOf(Wnd);
        if (top != s.Active &&
            !(FindControl(top)->WindowStyle() & WS_POPUP && !dynamic_cast<TCustomForm*>(FindControl(top)))) {
            DoActivate(top);
            // The activation handlers may already have focused `Wnd`, and then nothing more is
            // sent.
            if (s.Focus == Wnd) return old;
        }
    }
    const HWND before = s.Focus;
    // Themed edges show the focus.
    for (const HWND h : {before, Wnd})
        if (TWinControl* w = h ? FindControl(h) : nullptr) RedrawHotEdge(w);
    if (before) SendMessage(before, WM_KILLFOCUS, Wnd, 0);
    if (s.Focus != before) return old;  // a handler moved the focus meanwhile
    // The `WM_KILLFOCUS` handler may have destroyed the new window; then the focus becomes
    // nobody's.
    if (Wnd && !IsWindow(Wnd)) Wnd = 0;
    s.Focus = Wnd;
    if (Wnd) SendMessage(Wnd, WM_SETFOCUS, before, 0);
    return old;
}

// ---------------------------------------------------------------------------------------------
// Capture

HWND GetCapture() { return In().Capture; }
TControl* GetCaptureControl() { return In().CaptureControl; }

// A stale handle changes nothing. The previous holder is told with `WM_CAPTURECHANGED`, naming the
// new window, after `Capture` is cleared. For example, after `SetCaptureControl(label)` sets
// `Capture` to the label's parent, a later `SetCapture(parent)` keeps `CaptureControl` on the
// label.
HWND SetCapture(HWND Wnd) {
    auto& s = In();
    const HWND old = s.Capture;
    if (Wnd && !IsWindow(Wnd)) return old;
    if (old && old != Wnd) {
        s.Capture = 0;
        SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(Wnd));
    }
    s.Capture = Wnd;
    // The window that already holds the capture for one of its graphic children keeps it for
    // that child.
    TControl* held = s.CaptureControl;
    if (!(old == Wnd && held && held->Parent() && held->Parent() == FindControl(Wnd)))
        s.CaptureControl = FindControl(Wnd);
    return old;
}

// Always succeeds. The state is cleared before `WM_CAPTURECHANGED`, so `GetCapture` is 0 in its
// handler.
bool ReleaseCapture() {
    auto& s = In();
    const HWND old = s.Capture;
    s.Capture = 0;
    s.CaptureControl = nullptr;
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

// A windowed control captures its own handle. A graphic control captures its parent's handle and
// is recorded as the target. A graphic control with no parent releases the capture.
void SetCaptureControl(TControl* Control) {
    if (!Control) {
        ReleaseCapture();
        return;
    }
    if (auto* w = dynamic_cast<TWinControl*>(Control)) {
        SetCapture(w->Handle());
        return;
    }
    if (!Control->Parent()) {
        ReleaseCapture();
        return;
    }
    SetCapture(Control->Parent()->Handle());
    // This must follow `SetCapture`, which sets `CaptureControl` to the parent window.
    In().CaptureControl = Control;
}

// ---------------------------------------------------------------------------------------------
// Keyboard state and cursor

namespace {
// The keys an input message is stamped with, one bit each.
constexpr int StampedKeys[] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};

// Example: Shift and the left button down give 1 | 8 = 9.
uint16_t InputStamp() {
    uint16_t bits = 0;
    for (size_t i = 0; i < std::size(StampedKeys); ++i)
        if (In().Keys[static_cast<size_t>(StampedKeys[i])] & 0x80) bits |= static_cast<uint16_t>(1u << i);
    return bits;
}

void PostInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    detail::PostInputMessage(Wnd, Msg, WParam, LParam, InputStamp());
}

// Keys and characters go to the focused window; behind a waiting click they find their window
// when they are handled, once the click has moved the focus.
void PostKeyboardInput(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The message is posted without a window; the flag tells the queue to send it to the focus
    // when it is handled.
    if (detail::KeyboardInputWaits()) {
        detail::PostInputMessage(0, Msg, WParam, LParam, static_cast<uint16_t>(InputStamp() | detail::KeysToFocus));
        return;
    }
    // With no focused window the active one gets the key; with neither, the key is dropped.
    const HWND target = In().Focus ? In().Focus : In().Active;
    if (target) PostInput(target, Msg, WParam, LParam);
}
}  // namespace

// Bit 0x8000 (a negative result) means down, and bit 1 is the toggle. Codes outside 0..255 give 0.
// The override applies only while the stamp of the message being handled is nonzero.
int16_t GetKeyState(int VirtKey) {
    if (VirtKey < 0 || VirtKey > 255) return 0;
    const uint8_t k = In().Keys[static_cast<size_t>(VirtKey)];
    bool down = k & 0x80;
    // While input messages are handled, the modifiers are those held when the message was made.
    if (const uint16_t stamp = detail::MessageKeys())
        for (size_t i = 0; i < std::size(StampedKeys); ++i)
            if (StampedKeys[i] == VirtKey) down = stamp & (1u << i);
    return static_cast<int16_t>((down ? 0x8000 : 0) | (k & 1));
}

// Always the live state, never the stamp of the message being handled.
int16_t GetAsyncKeyState(int VirtKey) {
    if (VirtKey < 0 || VirtKey > 255) return 0;
    const uint8_t k = In().Keys[static_cast<size_t>(VirtKey)];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Forgetting the message stamp makes later `GetKeyState` calls read the live bytes.
void SetKeyState(int VirtKey, bool Down) {
    if (VirtKey < 0 || VirtKey > 255) return;
    detail::ForgetMessageKeys();
    uint8_t& k = In().Keys[static_cast<size_t>(VirtKey)];
    // The toggle flips only on an up-to-down change, not on auto-repeat. From 0, a press gives
    // 0x81, a release 0x01, and the next press 0x80.
    if (Down && !(k & 0x80)) k ^= 1;
    k = static_cast<uint8_t>(Down ? (k | 0x80) : (k & ~0x80));
    // Sets the generic Shift or Control byte down when either side's key is down.
    auto mirror = [](int generic, int left, int right) {
        auto& keys = In().Keys;
        const bool down = (keys[static_cast<size_t>(left)] | keys[static_cast<size_t>(right)]) & 0x80;
        if (down) keys[static_cast<size_t>(generic)] |= 0x80;
    };
    if (VirtKey == VK_LSHIFT || VirtKey == VK_RSHIFT) mirror(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    if (VirtKey == VK_LCONTROL || VirtKey == VK_RCONTROL) mirror(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
}

void ResetKeyState() {
    In().Keys.fill(0);
    detail::ForgetMessageKeys();
}

TCursor GetCursorShape() { return In().Shape; }
void SetCursorShape(TCursor Cursor) { In().Shape = Cursor; }

// ---------------------------------------------------------------------------------------------
// Input

static WPARAM MouseKeys() {
    WPARAM k = 0;
    if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
    return k;
}

TControl* GetMouseControl() { return In().MouseControl; }

// During a capture the control under the mouse is the capture control; otherwise it is the drag
// target at the point. Leave goes to the old control before enter goes to the new one. Enter is
// skipped if the leave handler changed the record.
static void TrackMouseControl(TPoint ScreenPos) {
    auto& s = In();
    TControl* now = s.Capture ? s.CaptureControl : FindDragTarget(ScreenPos, false);
    if (now == s.MouseControl) return;
    TControl* old = s.MouseControl;
    s.MouseControl = now;
    if (old) {
        RedrawHotEdge(old);
        old->Perform(CM_MOUSELEAVE);
    }
    if (now && s.MouseControl == now) {
        RedrawHotEdge(now);
        now->Perform(CM_MOUSEENTER);
    }
}

// The mouse left the frame it moved over last (for another part of the window, another window or
// none of ours).
static void TrackNonClientLeave(HWND Target, LRESULT Hit) {
    auto& s = In();
    const HWND now = Hit != HTCLIENT ? Target : 0;
    if (s.NCMouseWnd == now) return;
    if (const HWND old = std::exchange(s.NCMouseWnd, now); old && IsWindow(old)) PostInput(old, WM_NCMOUSELEAVE, 0, 0);
}

void ResetDoubleClick() {
    In().ClickMsg = 0;
    In().ClickWnd = 0;
}

// The key bytes are updated before anything else, so handlers and the stamp see the new button
// state. Drag handling may consume the event. Without a capture, the target is hit-tested, may be
// activated, and gets `WM_SETCURSOR` before the mouse message is posted.
void MouseInput(UINT Msg, TPoint ScreenPos) {
    auto& s = In();
    detail::ForgetMessageKeys();
    SetCursorPos(ScreenPos);
    switch (Msg) {
        case WM_LBUTTONDOWN: SetKeyState(VK_LBUTTON, true); break;
        case WM_LBUTTONUP: SetKeyState(VK_LBUTTON, false); break;
        case WM_RBUTTONDOWN: SetKeyState(VK_RBUTTON, true); break;
        case WM_RBUTTONUP: SetKeyState(VK_RBUTTON, false); break;
        case WM_MBUTTONDOWN: SetKeyState(VK_MBUTTON, true); break;
        case WM_MBUTTONUP: SetKeyState(VK_MBUTTON, false); break;
        default: break;
    }
    if (detail::DragMouseInput(Msg, ScreenPos)) return;
    const bool press = Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN;
    // Under a capture, `hit` stays `HTCLIENT`, so every event goes to the capture window as a
    // client message.
    HWND target = s.Capture ? s.Capture : WindowFromPoint(ScreenPos);
    if (Msg == WM_MOUSEMOVE) TrackMouseControl(ScreenPos);
    if (!target) {
        if (Msg == WM_MOUSEMOVE) TrackNonClientLeave(0, HTCLIENT);
        return;
    }
    LRESULT hit = HTCLIENT;
    if (!s.Capture) {
        hit = SendMessage(target, WM_NCHITTEST, 0, PointToLParam(ScreenPos.X, ScreenPos.Y));
        if (press) {
            TWinControl* w = FindControl(target);
            const HWND top = w ? w->TopLevelWindow()->Handle() : 0;
            // A press on a window whose top-level window is inactive asks it whether to activate
            // and whether to drop the press. A dropped press is neither posted nor recorded for
            // double clicks.
            if (top && top != s.Active) {
                const LRESULT r =
                    SendMessage(target, WM_MOUSEACTIVATE, top,
                                static_cast<LPARAM>(MakeWParam(static_cast<int>(hit), static_cast<int>(Msg))));
                if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) {
                    TWinControl* tw = FindControl(top);
                    if (auto* form = dynamic_cast<TCustomForm*>(tw))
                        form->SetFocus();
                    else
                        SetActiveWindow(top);
                }
                if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
            }
        }
        // The hit-test and activation handlers may have destroyed the target.
        if (!IsWindow(target)) return;
        SendMessage(target, WM_SETCURSOR, target,
                    static_cast<LPARAM>(MakeWParam(static_cast<int>(hit), static_cast<int>(Msg))));
    }
    if (!IsWindow(target)) return;
    if (Msg == WM_MOUSEMOVE) TrackNonClientLeave(target, hit);
    TWinControl* control = FindControl(target);
    if (press && detail::MenuTakesPress(ScreenPos)) {
        // An open menu takes the press (one outside closes it) before the window under the mouse
        // sees it: the next press there is a first one, not the second half of a double click.
        ResetDoubleClick();
    } else if (press) {
        const uint32_t now = rtl::GetTickCount();
        // The tick difference is unsigned, so the wrap of the tick counter still gives the elapsed
        // time. The allowed offset is half the metric each way: a metric of 4 allows 2 pixels.
        const bool pair = s.ClickMsg == Msg && s.ClickWnd == target && now - s.ClickTime <= GetDoubleClickTime() &&
                          std::abs(ScreenPos.X - s.ClickPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                          std::abs(ScreenPos.Y - s.ClickPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // A press becomes a double click only for a class with `CS_DBLCLKS` or on the frame. Each
        // button's double-click message lies at the same offset from its down message, so
        // `WM_RBUTTONDOWN` becomes `WM_RBUTTONDBLCLK`. Clearing `ClickMsg` makes a third press
        // start a new pair.
        if (pair && (control->WindowParams().WindowClassStyle & CS_DBLCLKS || hit != HTCLIENT)) {
            Msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            s.ClickMsg = 0;
        } else {
            s.ClickMsg = Msg;
            s.ClickWnd = target;
            s.ClickTime = now;
            s.ClickPos = ScreenPos;
        }
    }
    if (hit == HTCLIENT) {
        // Client messages carry client coordinates and the `MK_` flags.
        const TPoint p = control->ScreenToClient(ScreenPos);
        PostInput(target, Msg, MouseKeys(), PointToLParam(p.X, p.Y));
    } else {
        // Frame messages keep screen coordinates and carry the hit code. Each one lies at the same
        // offset from its client message, so `WM_LBUTTONDOWN` becomes `WM_NCLBUTTONDOWN`.
        PostInput(target, Msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                  PointToLParam(ScreenPos.X, ScreenPos.Y));
    }
}

void MouseWheelInput(int Delta, TPoint ScreenPos) {
    auto& s = In();
    detail::ForgetMessageKeys();
    SetCursorPos(ScreenPos);
    // The window under the pointer scrolls, focused or not (an open drop-down list too).
    HWND target = WindowFromPoint(ScreenPos);
    // The focus and then the active window are fallbacks when the pointer is over none of our
    // windows.
    if (!target) target = s.Focus ? s.Focus : s.Active;
    if (!target) return;
    // The key flags go in the low word and the delta in the high word.
    PostInput(target, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(MouseKeys()), Delta),
              PointToLParam(ScreenPos.X, ScreenPos.Y));
}

// `lParam` holds a repeat count of 1, bit 29 while Alt is down, bit 30 if the key was already
// down, and bits 30 and 31 on release. For example, a first press of A with Alt held gives
// 0x20000001 as `WM_SYSKEYDOWN`. F10, and Alt keys without Control, make system key messages.
void KeyInput(uint16_t Key, bool Down, bool Sys) {
    detail::ForgetMessageKeys();
    const bool wasDown = GetKeyState(Key) < 0;
    SetKeyState(Key, Down);
    const bool alt = GetKeyState(VK_MENU) < 0;
    uint32_t data = 1;
    if (alt) data |= 0x20000000;
    if (wasDown) data |= 0x40000000;
    if (!Down) data |= 0xC0000000;
    UINT msg = Down ? WM_KEYDOWN : WM_KEYUP;
    // Alt with Ctrl is the AltGr of many layouts: its keys and characters are ordinary typing.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (Key == VK_F10 || ((Sys || alt || Key == VK_MENU) && !ctrl)) msg = Down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    PostKeyboardInput(msg, Key, static_cast<LPARAM>(static_cast<int32_t>(data)));
    // F1 with no modifier is followed by `WM_KEYF1`.
    if (Key == VK_F1 && Down && !alt && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0)
        PostKeyboardInput(WM_KEYF1, 0, 0);
}

// Alt without Control makes `WM_SYSCHAR`, with the Alt bit set in `lParam`.
void CharInput(char Char) {
    detail::ForgetMessageKeys();
    const bool alt = GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0;
    PostKeyboardInput(alt ? WM_SYSCHAR : WM_CHAR, static_cast<uint8_t>(Char), alt ? 0x20000001 : 1);
}

// When no character is given, one is derived. Enter, Escape, Backspace, Tab and Space use their
// key code. A letter gives a control code with Control ('C' gives 3), its capital with Shift, and
// otherwise lowercase ('A' + 32 = 'a'). A digit gives itself without Control. Any other key gets
// only its down and up.
void KeyPressInput(uint16_t Key, char Char) {
    if (Char == 0) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_BACK || Key == VK_TAB || Key == VK_SPACE)
            Char = static_cast<char>(Key);
        else if (Key >= 'A' && Key <= 'Z')
            Char = ctrl ? static_cast<char>(Key - 'A' + 1) : static_cast<char>(shift ? Key : Key + 32);
        else if (Key >= '0' && Key <= '9' && !ctrl)
            Char = static_cast<char>(Key);
    }
    KeyInput(Key, true);
    if (Char != 0) CharInput(Char);
    KeyInput(Key, false);
}

// ---------------------------------------------------------------------------------------------
// Caret

namespace {

// The tag's address only identifies the caret's blink timer (id 1) to the timer module.
const int CaretTimerTag = 0;
const void* const CaretTimerOwner = &CaretTimerTag;

// The rectangle is in the owner's client coordinates, as set by `SetCaretPos`.
TRect CaretRect() {
    const auto& c = In().Caret;
    return Bounds(c.Pos.X, c.Pos.Y, c.Width, c.Height);
}

// The caret's pixels are painted again by their owner, which draws the caret over them when due.
void RedrawCaret() {
    const auto& c = In().Caret;
    TWinControl* w = c.Owner ? FindControl(c.Owner) : nullptr;
    if (!w) return;
    const TRect r = CaretRect();
    w->InvalidateRect(&r, false);
}

// Shown now and blinking from now on.
void RestartBlink() {
    // With no caret, or a hidden one, the timer is stopped instead.
    auto& c = In().Caret;
    if (!c.Owner || c.HideCount > 0) {
        rtl::KillTimer(CaretTimerOwner, 1);
        return;
    }
    c.On = true;
    RedrawCaret();
    // Each tick flips the phase and invalidates, so the owner's repaint draws or leaves out the
    // inversion.
    rtl::SetTimer(CaretTimerOwner, 1, GetCaretBlinkTime(), [] {
        auto& k = In().Caret;
        k.On = !k.On;
        RedrawCaret();
    });
}

}  // namespace

// The blink period in milliseconds, fixed.
UINT GetCaretBlinkTime() { return 530; }

// Replaces any existing caret, even one owned by another window. The sizes are at least 1, and the
// new caret starts hidden at (0, 0).
bool CreateCaret(HWND Wnd, int Width, int Height) {
    if (!FindControl(Wnd)) return false;
    DestroyCaret();
    auto& c = In().Caret;
    c.Owner = Wnd;
    c.Width = std::max(1, Width);
    c.Height = std::max(1, Height);
    c.Pos = Point(0, 0);
    c.HideCount = 1;
    c.On = false;
    return true;
}

// A caret visible on screen is invalidated so its owner repaints the pixels under it. Resetting
// the record to its defaults sets the owner to 0.
bool DestroyCaret() {
    auto& c = In().Caret;
    if (!c.Owner) return false;
    if (c.On && c.HideCount == 0) RedrawCaret();
    rtl::KillTimer(CaretTimerOwner, 1);
    c = {};
    return true;
}

// `Wnd` 0 matches any owner. A caret that is already shown returns false, so the count never goes
// below zero. Reaching zero shows the caret at once and starts the blink.
bool ShowCaret(HWND Wnd) {
    auto& c = In().Caret;
    if (!c.Owner || (Wnd && Wnd != c.Owner) || c.HideCount == 0) return false;
    if (--c.HideCount == 0) RestartBlink();
    return true;
}

// Hiding nests: hide, hide, show leaves a count of 1, still hidden. Only the first hide erases the
// caret and stops the blink.
bool HideCaret(HWND Wnd) {
    auto& c = In().Caret;
    if (!c.Owner || (Wnd && Wnd != c.Owner)) return false;
    if (c.HideCount++ == 0) {
        if (c.On) RedrawCaret();
        c.On = false;
        rtl::KillTimer(CaretTimerOwner, 1);
    }
    return true;
}

// An unchanged position does not restart the blink. A move invalidates the old spot and restarts
// the blink, which shows the caret at once if it is shown.
bool SetCaretPos(int X, int Y) {
    auto& c = In().Caret;
    if (!c.Owner) return false;
    if (c.Pos == Point(X, Y)) return true;
    if (c.On) RedrawCaret();
    c.Pos = Point(X, Y);
    RestartBlink();
    return true;
}

// The position is filled even without a caret, but then the result is false.
bool GetCaretPos(TPoint& Pos) {
    Pos = In().Caret.Pos;
    return In().Caret.Owner != 0;
}

// `Drawn` means shown and in the on phase; this is what `PaintCaret` inverts.
TCaretState CaretState() {
    const auto& c = In().Caret;
    TCaretState st;
    st.Owner = c.Owner;
    if (!c.Owner) return st;
    st.Rect = CaretRect();
    st.Shown = c.HideCount == 0;
    st.Drawn = st.Shown && c.On;
    return st;
}

}  // namespace ui
