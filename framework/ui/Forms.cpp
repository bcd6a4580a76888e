/*
 * Implements the top-level layer of the UI: forms, frames, data modules, the screen with its
 * monitors, the hint window, and the application object with its message loop. Application() and
 * Screen() create singletons on first use. Forms add themselves to the screen's list in
 * AfterConstruction and leave it in BeforeDestruction. TApplication::Run repeats HandleMessage,
 * which handles one queued message or, when the queue is empty, runs Idle, and Idle refreshes the
 * actions of every listed form. Focus moves through TCustomForm::SetFocusedControl, which keeps
 * the screen's active form and control in step. Hints are driven by HintMouseMessage, one timer of
 * two kinds, and ActivateHint.
 */
#include "framework/ui/Forms.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Menus.h"
#include "framework/rtl/Ownership.h"

#include <algorithm>

#include "framework/rtl/ErrorWatch.h"
#include "framework/rtl/Timers.h"

namespace ui {

namespace {

// A reference to the pointer is returned so that Application() can fill it lazily and
// ResetApplication can clear it; it is null until first use.
TApplication*& ApplicationPtr() {
    static TApplication* app = nullptr;
    return app;
}

// Held like the application pointer; BeforeDestruction reads it through ScreenPtr, not Screen(),
// so a form freed after ResetApplication does not bring a new screen into being.
TScreen*& ScreenPtr() {
    static TScreen* screen = nullptr;
    return screen;
}

// Raised by SetFocus, SetActiveControl and FocusControl.
const AnsiString SCannotFocus = "Cannot focus a disabled or invisible window";
// Raised by ShowModal for a form that is already visible, disabled or already modal.
const AnsiString SCannotShowModal = "Cannot make a visible window modal";

// Keeps the part of a hint before the first '|': "Save|Save the file" gives "Save", and a hint
// with no bar is returned whole.
AnsiString ShortHint(const AnsiString& Hint) {
    const auto bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(0, bar);
}

}  // namespace

// Created with no owner on first call, so it lives until ResetApplication frees it.
TApplication* Application() {
    auto& app = ApplicationPtr();
    if (!app) app = rtl::Create<TApplication>(nullptr);
    return app;
}

TScreen* Screen() {
    auto& screen = ScreenPtr();
    if (!screen) screen = rtl::Create<TScreen>(nullptr);
    return screen;
}

// Each pointer is cleared before its object is freed, so code running during the free (a form's
// BeforeDestruction) finds null through ApplicationPtr and ScreenPtr. The application is freed
// before the screen.
void ResetApplication() {
    if (TApplication* app = ApplicationPtr()) {
        ApplicationPtr() = nullptr;
        app->Free();
    }
    if (TScreen* screen = ScreenPtr()) {
        ScreenPtr() = nullptr;
        screen->Free();
    }
}

// Goes through Screen(), so asking for the work area creates the screen if there is none yet.
TRect GetWorkArea() { return Screen()->WorkAreaRect(); }

// Answers only the two actions below. A null Param or any other action returns false and writes
// nothing; Param must point to a TRect for the work area and to an unsigned for the wheel lines.
bool SystemParametersInfo(UINT Action, void* Param) {
    if (!Param) return false;
    switch (Action) {
        case SPI_GETWORKAREA: *static_cast<TRect*>(Param) = GetWorkArea(); return true;
        case SPI_GETWHEELSCROLLLINES:
            *static_cast<unsigned*>(Param) = static_cast<unsigned>(GetWheelScrollLines());
            return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* Owner) : TWinControl(Owner) {
    // A form starts hidden; it appears through Show, ShowModal or SetVisible.
    FVisible = false;
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FColor = clBtnFace;
    FParentColor = false;
    FParentFont = false;
    // Default size, also used by the centering in CMShowingChanged when nothing else sets the
    // bounds.
    FWidth = 320;
    FHeight = 240;
    // Cleared again in AfterConstruction, once construction has finished.
    FFormState.Include(fsCreating);
}

TCustomForm::~TCustomForm() = default;

// The form joins the screen's list only after the whole construction has run. OnCreate comes last,
// with fsCreating already cleared.
void TCustomForm::AfterConstruction() {
    TWinControl::AfterConstruction();
    Screen()->FForms.push_back(this);
    FFormState.Exclude(fsCreating);
    if (OnCreate) OnCreate(this);
}

// Menu ties go first, then OnDestroy, whose exceptions are reported rather than thrown so
// destruction goes on. After that every screen and application reference to this form is cleared,
// so neither keeps a pointer to it once it is freed.
void TCustomForm::BeforeDestruction() {
    detail::MenuFormGoing(this);
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            rtl::HandleException();
        }
    }
    if (TScreen* screen = ScreenPtr()) {
        auto& forms = screen->FForms;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
        if (screen->FActiveForm == this) screen->FActiveForm = nullptr;
        if (screen->FFocusedForm == this) screen->FFocusedForm = nullptr;
        // Also drops the screen's active control when it is any control inside this form, not only
        // the form itself.
        if (screen->FActiveControl && ContainsControl(screen->FActiveControl)) screen->FActiveControl = nullptr;
    }
    // Read through ApplicationPtr so a form destroyed without an application does not create one.
    if (TApplication* app = ApplicationPtr(); app && app->MainForm() == this) app->SetMainForm(nullptr);
    FActiveControl = nullptr;
    FFocusedControl = nullptr;
    TWinControl::BeforeDestruction();
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // A form is never a child window. It is made visible later, by ShowWindow in CMShowingChanged,
    // not by its creation style.
    Params.Style &= ~(WS_CHILD | WS_VISIBLE);
    Params.Style |= WS_CLIPCHILDREN;
    // Any border style not listed here gets a caption and a resizable frame.
    switch (FBorderStyle) {
        case TFormBorderStyle::bsNone: Params.Style |= WS_POPUP; break;
        case TFormBorderStyle::bsSingle:
        case TFormBorderStyle::bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
        case TFormBorderStyle::bsDialog:
            Params.Style |= WS_POPUP | WS_CAPTION;
            Params.ExStyle |= WS_EX_DLGMODALFRAME;
            break;
        default: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    }
    if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    // Top-level window: no parent.
    Params.WndParent = 0;
}

// Before the window exists only the field changes, and CreateParams applies it when the window is
// made. With a window, only the topmost bit of the kept parameters is toggled.
void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    if (!HandleAllocated()) return;
    // The window stays as it is; only its band in the stacking order changes.
    if (Value == fsStayOnTop)
        FParams.ExStyle |= WS_EX_TOPMOST;
    else
        FParams.ExStyle &= ~uint32_t(WS_EX_TOPMOST);
    detail::BringTopLevelToFront(this);
}

// Border styles are read only in CreateParams, so the window is made again.
void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

// The frame of a form belongs to the native window around it; the window record is the client
// and its menu bar.
void TCustomForm::WMNCCalcSize(TWMNCCalcSize& Message) {
    // The bar height is the lowest bottom of the menu bar item rectangles laid out for the current
    // width, 0 with no items. The client top moves down by that height but never past the bottom:
    // top 0, bottom 10 and a bar of 20 give top 10, an empty client area.
    Message.Result = 0;
    FMenuBarHeight = 0;
    for (const TRect& r : detail::MenuBarItems(FMenu, this, FWidth))
        FMenuBarHeight = std::max(FMenuBarHeight, r.Bottom);
    if (Message.CalcSize_Params) {
        TRect& r = Message.CalcSize_Params->Rgrc[0];
        r.Top = std::min(r.Top + FMenuBarHeight, r.Bottom);
    }
}

// Only border hits are looked at. MenuBarRect is in window coordinates, so it is moved by the
// window's screen position before it is compared with the message's screen point.
void TCustomForm::WMNCHitTest(TWMNCHitTest& Message) {
    TWinControl::WMNCHitTest(Message);
    if (Message.Result != HTBORDER || FMenuBarHeight == 0) return;
    const TRect w = WindowRectOnScreen();
    TRect bar = MenuBarRect();
    bar.Offset(w.Left, w.Top);
    if (bar.Contains(Message.Pos())) Message.Result = HTMENU;
}

// The bar is drawn after the base frame painting and only when there is a bar and a window; if no
// DC is obtained, nothing is drawn.
void TCustomForm::WMNCPaint(TMessage& Message) {
    TWinControl::WMNCPaint(Message);
    if (FMenuBarHeight == 0 || !HandleAllocated()) return;
    TWindowDC dc(Handle(), true);
    if (dc.DC()) detail::PaintMenuBar(this, *dc.DC());
}

// The old menu's ties to the form are dropped through detail::MenuFormGoing before the new menu is
// stored.
void TCustomForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    detail::MenuFormGoing(this);
    FMenu = Value;
    MenuChanged();
}

// Measures the bar as WMNCCalcSize does. When the height changes, a frame-changed SetWindowPos
// makes the window lay out its non-client area again; otherwise only the frame is repainted.
// Without a window nothing happens, and the next size calculation picks up the menu.
void TCustomForm::MenuChanged() {
    if (!HandleAllocated()) return;
    int height = 0;
    for (const TRect& r : detail::MenuBarItems(FMenu, this, FWidth)) height = std::max(height, r.Bottom);
    if (height != FMenuBarHeight)
        SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        InvalidateFrame();
}

// An empty rectangle when the form has no bar.
TRect TCustomForm::MenuBarRect() const { return FMenuBarHeight ? Rect(0, 0, FWidth, FMenuBarHeight) : TRect(); }

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_ACTIVATE: WMActivate(Message); return;
        case WM_CLOSE: WMClose(Message); return;
        case CM_ACTIVATE: CMActivate(Message); return;
        case CM_DEACTIVATE: CMDeactivate(Message); return;
        case CM_RELEASE: CMRelease(Message); return;
        case WM_HELP: WMHelp(Message); return;
        case WM_SYSCOLORCHANGE:
            // The window system tells top-level windows only; the controls learn it from the form.
            Perform(CM_SYSCOLORCHANGE, 0, 0);
            TWinControl::Dispatch(Message);
            return;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // Presses on the menu bar go to the menu and stop here, so the base class never takes
            // them for frame clicks.
            if (Message.WParam == HTMENU) {
                detail::MenuBarPress(this, LParamToPoint(Message.LParam));
                return;
            }
            TWinControl::Dispatch(Message);
            return;
        case WM_NCMOUSEMOVE:
            // The menu gets a point only while the pointer is over the bar; anywhere else it gets
            // no point, which ends any hover.
            detail::MenuBarHover(this,
                                 Message.WParam == HTMENU ? LParamToPoint(Message.LParam) : std::optional<TPoint>());
            TWinControl::Dispatch(Message);
            return;
        case WM_NCMOUSELEAVE:
            detail::MenuBarHover(this, std::nullopt);
            TWinControl::Dispatch(Message);
            return;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before comparing, and LParam
            // carries the character typed with Alt.
            if ((Message.WParam & 0xFFF0) == SC_KEYMENU) {
                detail::MenuBarKey(this, static_cast<char>(Message.LParam));
                return;
            }
            TWinControl::Dispatch(Message);
            return;
        default: TWinControl::Dispatch(Message);
    }
}

// Only window-type help requests are served. The search starts at the control of the given window
// and climbs its parents to the first one with a nonzero help context; if none has one, Result is
// left as it was.
void TCustomForm::WMHelp(TMessage& Message) {
    const auto* info = reinterpret_cast<const THelpInfo*>(Message.LParam);
    if (!info || info->iContextType != HELPINFO_WINDOW) return;
    TControl* c = FindControl(static_cast<HWND>(info->hItemHandle));
    while (c && c->HelpContext() == 0) c = c->Parent();
    if (!c) return;
    Message.Result = Application()->HelpContext(c->HelpContext()) ? 1 : 0;
}

// Nothing is done for a form without a window or one not showing. The done list makes an action
// shared by a list and a menu update once per pass.
void TCustomForm::UpdateActions() {
    if (!FHandle || !Showing()) return;
    std::vector<TCustomAction*> done;
    const auto update = [&](TCustomAction* a) {
        if (!a || std::find(done.begin(), done.end(), a) != done.end()) return;
        done.push_back(a);
        a->UpdateState();
    };
    // Walks submenus depth first, each item's action before those of its children.
    std::function<void(TMenuItem*)> items = [&](TMenuItem* item) {
        for (int i = 0; i < item->Count(); ++i) {
            update(dynamic_cast<TCustomAction*>(item->Items(i)->Action()));
            items(item->Items(i));
        }
    };
    // Runs on every idle for each shown form: the lists and menus are found again only when the
    // form's components changed (a form that never had any has nothing to find).
    if (FActionSourcesVersion != ComponentsVersion()) {
        // The cache keeps every owned component that is an action list or a menu, in component
        // order.
        FActionSources.clear();
        const rtl::ClassRef* listClass = &TCustomActionList::StaticClass();
        const rtl::ClassRef* menuClass = &TMenu::StaticClass();
        for (int i = 0; i < ComponentCount(); ++i) {
            TComponent* c = Components(i);
            const rtl::ClassRef* type = c->ClassType();
            if (type->InheritsFrom(listClass) || type->InheritsFrom(menuClass)) FActionSources.push_back(c);
        }
        FActionSourcesVersion = ComponentsVersion();
    }
    const rtl::ClassRef* listClass = &TCustomActionList::StaticClass();
    // Snapshot taken so the loop can tell when a handler has added or removed components of the
    // form.
    const uint32_t version = FActionSourcesVersion;
    for (size_t i = 0; i < FActionSources.size(); ++i) {
        // A handler that changed the form's components ends the pass; the next idle finds them anew.
        if (ComponentsVersion() != version) break;
        TComponent* c = FActionSources[i];
        if (c->ClassType()->InheritsFrom(listClass)) {
            auto* list = static_cast<TCustomActionList*>(c);
            // A list whose State() reads as false is skipped, with all its actions.
            if (!list->State()) continue;
            for (int k = 0; k < list->ActionCount(); ++k) update(list->Actions(k));
        } else {
            items(static_cast<TMenu*>(c)->Items());
        }
    }
    // A changed component set also skips the controls' refresh for this pass.
    if (ComponentsVersion() != version) return;
    // Controls with actions of their own (an editor's buttons) refresh them too; the count is read
    // again each step, as a handler may add or remove controls.
    std::function<void(TWinControl*)> clients = [&](TWinControl* Container) {
        for (int i = 0; i < Container->ControlCount(); ++i) {
            TControl* c = Container->Controls(i);
            // A hidden control is skipped together with all the controls inside it.
            if (!c->Visible()) continue;
            c->InitiateAction();
            if (auto* w = dynamic_cast<TWinControl*>(c)) clients(w);
        }
    };
    clients(this);
}

// Shown first, then raised above the other top-level windows.
void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::SetVisible(bool Value) { TWinControl::SetVisible(Value); }

// On show the window is made first, and OnShow runs inside fsShowing, which is cleared even if
// OnShow throws. A maximized form fills the work area of the monitor holding most of its normal
// bounds. Every centered position uses the screen's work area, or the desktop for poDesktopCenter:
// a 320 by 240 form on a 0,0,1920,1040 work area goes to 800,400.
void TCustomForm::CMShowingChanged(TMessage& Message) {
    (void)Message;
    if (FVisible) {
        HandleNeeded();
        if (FWindowVisible) return;
        FFormState.Include(fsShowing);
        rtl::TryFinally([this] { DoShow(); }, [this] { FFormState.Exclude(fsShowing); });
        if (FWindowState == wsMaximized) {
            SetBoundsRect(Screen()->MonitorFromRect(FNormalBounds).WorkareaRect);
        } else if (FPosition == poScreenCenter || FPosition == poMainFormCenter || FPosition == poOwnerFormCenter ||
                   FPosition == poDesktopCenter) {
            const TRect wa = FPosition == poDesktopCenter ? Screen()->DesktopRect() : Screen()->WorkAreaRect();
            SetBounds(wa.Left + (wa.Width() - FWidth) / 2, wa.Top + (wa.Height() - FHeight) / 2, FWidth, FHeight);
        }
        ShowWindow(SW_SHOW);
        UpdateShowing();
    } else {
        // Hiding does nothing when there is no window or the window is already hidden, so OnHide
        // runs only for a form that was on screen.
        if (!FHandle || !FWindowVisible) return;
        DoHide();
        ShowWindow(SW_HIDE);
        UpdateShowing();
    }
}

// Leaving wsNormal stores the current bounds so a later restore can return to them. Maximizing
// fills the work area of the monitor that holds most of them, and any other state leaves the
// bounds alone.
void TCustomForm::SetWindowState(TWindowState Value) {
    if (FWindowState == Value) return;
    if (FWindowState == wsNormal) FNormalBounds = BoundsRect();
    FWindowState = Value;
    if (Value == wsMaximized)
        SetBoundsRect(Screen()->MonitorFromRect(FNormalBounds).WorkareaRect);
    else if (Value == wsNormal)
        SetBoundsRect(FNormalBounds);
}

// While the form is not in the normal state, the bounds are only stored, to be applied when it is
// restored.
void TCustomForm::SetNormalBoundsRect(const TRect& Value) {
    if (FWindowState == wsNormal)
        SetBoundsRect(Value);
    else
        FNormalBounds = Value;
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

// A form closes unless OnCloseQuery sets the flag to false.
bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

// In a modal loop Close only sets mrCancel, and ShowModal's loop then runs CloseModal. Otherwise
// the main form defaults to caFree and any other form to caHide, and OnClose may change that.
// caNone stops, closing the main form ends the application, and any action other than caHide or
// caFree hides the form.
void TCustomForm::Close() {
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    TApplication* app = Application();
    if (app->MainForm() == this) action = caFree;
    DoClose(action);
    if (action == caNone) return;
    if (app->MainForm() == this)
        app->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caFree)
        Release();
    else
        Hide();
}

// The form is freed later, when CM_RELEASE comes back through the message loop, so it is not
// destroyed while one of its own handlers is still running; without a window, Handle() supplies
// the target.
void TCustomForm::Release() {
    if (HandleAllocated())
        PostMessage(FHandle, CM_RELEASE);
    else
        PostMessage(Handle(), CM_RELEASE);
}

void TCustomForm::CMRelease(TMessage& Message) {
    (void)Message;
    Free();
}

void TCustomForm::WMClose(TMessage& Message) {
    (void)Message;
    Close();
}

int TCustomForm::ShowModal() {
    // Before anything changes, a form that is already visible, disabled or modal is refused.
    if (FVisible || !FEnabled || FFormState.Contains(fsModal)) throw rtl::EInvalidOperation(SCannotShowModal);
    // Whatever the mouse or the focused control was doing stops before the modal form comes up.
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE);
    ReleaseCapture();
    if (HWND focus = GetFocus()) SendMessage(focus, WM_CANCELMODE);
    FFormState.Include(fsModal);
    // Kept so activation can return here afterwards. The modal owner is this window, or the main
    // form's window when nothing is active or the form itself is active.
    const HWND activeBefore = GetActiveWindow();
    FModalOwner = activeBefore;
    if (!FModalOwner || FModalOwner == FHandle)
        if (TCustomForm* main = Application()->MainForm(); main && main != this && main->HandleAllocated())
            FModalOwner = main->Handle();
    std::vector<HWND> disabled;
    // Only the windows on screen: a hidden form keeps its window enabled, so that it takes input
    // when it is shown modally from this one later.
    for (TWinControl* w : std::vector<TWinControl*>(detail::TopLevelWindows())) {
        if (w == this || !w->IsWindowVisible() || !w->IsWindowEnabled()) continue;
        w->EnableWindow(false);
        disabled.push_back(w->Handle());
    }
    // Windows are looked up again by handle, so one freed during the modal loop is skipped.
    // Restore runs on both the normal and the exception path.
    auto restore = [&] {
        for (HWND h : disabled)
            if (TWinControl* w = FindControl(h)) w->EnableWindow(true);
        disabled.clear();
        FFormState.Exclude(fsModal);
        FModalOwner = 0;
    };
    try {
        Show();
        FModalResult = mrNone;
        TApplication* app = Application();
        // Each turn handles one message or idles. Termination forces mrCancel and ends the loop;
        // any other result set runs CloseModal, which can reset it to mrNone to keep the form up.
        do {
            app->HandleMessage();
            if (app->Terminated())
                FModalResult = mrCancel;
            else if (FModalResult != mrNone)
                CloseModal();
        } while (FModalResult == mrNone);
        const TModalResult result = FModalResult;
        restore();
        if (FVisible) Hide();
        // Activation goes back to the window that was active before, if it still exists and is not
        // this form: a visible form through SetFocus, anything else through SetActiveWindow.
        if (activeBefore && IsWindow(activeBefore) && activeBefore != FHandle) {
            TWinControl* w = FindControl(activeBefore);
            if (auto* form = dynamic_cast<TCustomForm*>(w); form && form->Visible())
                form->SetFocus();
            else
                SetActiveWindow(activeBefore);
        }
        return result;
    } catch (...) {
        restore();
        if (FVisible) Hide();
        throw;
    }
}

// A refused CloseQuery or caNone from OnClose resets the result to mrNone, so the modal loop keeps
// running. caFree also releases the form, and ShowModal hides it once the loop ends.
void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
        case caNone: FModalResult = mrNone; break;
        case caFree: Release(); break;
        default: break;
    }
}

void TCustomForm::WMActivate(TMessage& Message) { SetActive(Message.WParamLo != WA_INACTIVE); }

void TCustomForm::SetActive(bool Value) {
    FActive = Value;
    if (!Value) return;
    // A form activated with no active control takes the first one FindNextControl gives from the
    // start.
    if (!FActiveControl) FActiveControl = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
    // The active control gets the focus only if it can take it; otherwise the form's own window
    // does.
    HWND focus = (FActiveControl && FActiveControl->CanFocus()) ? FActiveControl->Handle() : Handle();
    if (focus) ui::SetFocus(focus);
}

void TCustomForm::SetFocus() {
    // Does nothing when the form is already active and its window is the active one; otherwise the
    // form must be visible and enabled.
    if (!FActive || GetActiveWindow() != FHandle) {
        if (!(FVisible && FEnabled)) throw rtl::EInvalidOperation(SCannotFocus);
        SetWindowFocus();
    }
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    // Null is allowed. Any other control must be on this form, must not be the form itself and
    // must be able to take the focus.
    if (Control && (Control == this || GetParentForm(Control) != this || !Control->CanFocus()))
        throw rtl::EInvalidOperation(SCannotFocus);
    FActiveControl = Control;
    // The real focus moves only when this form's window is the active one; otherwise the choice
    // takes effect when the form is activated.
    if (FActive && FHandle && GetActiveWindow() == FHandle) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
    const bool wasActive = FActive && FHandle && GetActiveWindow() == FHandle;
    // Refuses a control that is already active but can no longer take the focus.
    if (FActiveControl == Control && Control && !Control->CanFocus()) throw rtl::EInvalidOperation(SCannotFocus);
    SetActiveControl(Control);
    // A form that was not active is focused as a whole, and one that was active moves the real
    // focus only if the control does not already have it.
    if (!wasActive)
        SetFocus();
    else if (Control && GetFocus() != Control->Handle())
        SetWindowFocus();
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    // When a control is removed while it, or a control inside it, holds the focus chain, the chain
    // is cut back to the removed control's parent.
    if (Removing && FFocusedControl && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->Parent();
    if (FActiveControl && Control->ContainsControl(FActiveControl)) {
        FActiveControl = nullptr;
        // A removed subtree loses the screen's active control and the real focus too, while a
        // control that is only being defocused passes the focus to the form's window when the form
        // is active.
        if (Removing) {
            if (TScreen* s = ScreenPtr(); s && s->FActiveControl && Control->ContainsControl(s->FActiveControl))
                s->FActiveControl = nullptr;
            const HWND focus = GetFocus();
            TWinControl* fw = FindControl(focus);
            // The window with the focus goes: nobody has the focus, as when a window is destroyed.
            if (fw && Control->ContainsControl(fw)) detail::DropFocus(focus);
        } else if (FActive && FHandle && GetActiveWindow() == FHandle) {
            SetWindowFocus();
        }
    }
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    TScreen* screen = Screen();
    // Each call bumps the counter. sendFocusMessage returns false when a handler started another
    // focus change, and this change then stops and leaves the newer one in charge.
    ++FFocusCount;
    const int count = FFocusCount;
    auto sendFocusMessage = [&](TControl* Target, UINT Msg) {
        Target->Perform(Msg);
        return FFocusCount == count;
    };
    // The control that has the focus now (the active control may already name the new one).
    TWinControl* const previousActive = FFocusedControl != this ? FFocusedControl : nullptr;
    // Giving the focus to the form itself leaves the form with no active control.
    FActiveControl = Control != this ? Control : nullptr;
    screen->FActiveControl = Control;
    if (screen->FActiveForm != this) {
        screen->FActiveForm = this;
        if (screen->OnActiveFormChange) screen->OnActiveFormChange(screen);
    }
    if (screen->OnActiveControlChange) screen->OnActiveControlChange(screen);
    // A second change aimed at a control already being focused returns false at once. TDone clears
    // the flag on every way out, exceptions included.
    if (Control->ControlState().Contains(csFocusing)) return false;
    Control->SetControlState(Control->ControlState() + TControlState{csFocusing});
    struct TDone {
        TWinControl* C;
        ~TDone() { C->SetControlState(C->ControlState() - TControlState{csFocusing}); }
    } done{Control};
    // Form-level deactivation and activation come before any control-level exit or enter. The old
    // form's pointer is cleared before it hears CM_DEACTIVATE.
    if (screen->FFocusedForm != this) {
        if (TCustomForm* old = screen->FFocusedForm) {
            screen->FFocusedForm = nullptr;
            if (!sendFocusMessage(old, CM_DEACTIVATE)) return false;
        }
        screen->FFocusedForm = this;
        if (!sendFocusMessage(this, CM_ACTIVATE)) return false;
    }
    // The focus chain always starts at the form.
    if (!FFocusedControl) FFocusedControl = this;
    if (FFocusedControl != Control) {
        // Exit phase: the chain climbs from the focused control to the first control containing
        // the new one, and each control left gets CM_EXIT after the chain has moved to its parent.
        while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
            TWinControl* leaving = FFocusedControl;
            FFocusedControl = FFocusedControl->Parent();
            try {
                if (!sendFocusMessage(leaving, CM_EXIT)) return false;
            } catch (...) {
                // A control that refuses to be left (its OnExit raised) keeps the focus: what
                // already exited is entered again on the way back.
                FFocusedControl = leaving;
                FActiveControl = previousActive;
                screen->FActiveControl = previousActive;
                if (previousActive && previousActive->HandleAllocated() && previousActive->Handle() != GetFocus())
                    ui::SetFocus(previousActive->Handle());
                throw;
            }
        }
        // Enter phase: each step finds the child of the current chain end on the way down to the
        // new control. With focus in Edit1 on Panel1 and Button2 on Panel2 as the new control,
        // Edit1 and Panel1 exit, then Panel2 and Button2 enter.
        while (FFocusedControl != Control) {
            TWinControl* entering = Control;
            while (entering->Parent() != FFocusedControl) entering = entering->Parent();
            FFocusedControl = entering;
            if (!sendFocusMessage(entering, CM_ENTER)) return false;
        }
        // Sent only when the focused control really changed.
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    }
    return true;
}

// Passes only to the active control of an active form, with the sender in LParam.
void TCustomForm::SendCancelMode(TControl* Sender) {
    if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

void TCustomForm::CMActivate(TMessage& Message) {
    (void)Message;
    Activate();
}

void TCustomForm::CMDeactivate(TMessage& Message) {
    (void)Message;
    Deactivate();
}

// Each source holds at most one handler: adding again replaces the old one and moves it to the end
// of the list.
void TCustomForm::AddShortCutHandler(const void* Source, TShortCutHandler Handler) {
    RemoveShortCutHandler(Source);
    FShortCutHandlers.emplace_back(Source, std::move(Handler));
}

void TCustomForm::RemoveShortCutHandler(const void* Source) {
    std::erase_if(FShortCutHandlers, [Source](const auto& h) { return h.first == Source; });
}

// OnShortCut is asked first, then the handlers in the order they were added, and the first that
// takes the key ends the search.
bool TCustomForm::IsShortCut(TWMKey& Message) {
    bool handled = false;
    if (OnShortCut) OnShortCut(Message, handled);
    if (handled) return true;
    // A handler may add or remove sources; walk a copy.
    const auto handlers = FShortCutHandlers;
    for (const auto& h : handlers)
        if (h.second(Message)) return true;
    return false;
}

void TCustomForm::CMDialogKey(TCMDialogKey& Message) {
    // A negative key state means the key is down, so these keys are handled only while Alt is up.
    // Tab without Ctrl moves forward, or backward with Shift.
    if (GetKeyState(VK_MENU) >= 0) {
        switch (Message.CharCode) {
            case VK_TAB:
                if (GetKeyState(VK_CONTROL) >= 0) {
                    SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                    Message.Result = 1;
                    return;
                }
                break;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                // Arrows move among the siblings of the active control, forward for Right and
                // Down. They never reach the base class, and Result is set only when there was an
                // active control with a parent.
                if (FActiveControl && FActiveControl->Parent()) {
                    FActiveControl->Parent()->SelectNext(
                        FActiveControl, Message.CharCode == VK_RIGHT || Message.CharCode == VK_DOWN, false);
                    Message.Result = 1;
                }
                return;
            default: break;
        }
    }
    TWinControl::CMDialogKey(Message);
}

void TCustomForm::MouseWheelHandler(TMessage& Message) {
    // The control under the pointer has the first say, then its parents; the focused control
    // only when the pointer is elsewhere.
    TControl* under = FindDragTarget(LParamToPoint(Message.LParam), false);
    // The wheel goes to the control under the pointer when it belongs to this form, or to the
    // focused control when no control is under it. Otherwise the form handles it as a plain
    // control.
    if (under && under != this && GetParentForm(under) == this)
        Message.Result = under->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else if (!under && FFocusedControl && FFocusedControl != this)
        Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        TControl::MouseWheelHandler(Message);
}

// ---------------------------------------------------------------------------------------------
// TFrame, TDataModule

TFrame::TFrame(TComponent* Owner) : TCustomControl(Owner) {
    // Same style set and default size as a form, but a frame keeps its base visibility and colors.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 320;
    FHeight = 240;
}

TDataModule::TDataModule(TComponent* Owner) : TComponent(Owner) {}

void TDataModule::AfterConstruction() {
    TComponent::AfterConstruction();
    // OnCreate runs after the base has finished construction.
    if (OnCreate) OnCreate(this);
}

// As with forms, exceptions from OnDestroy are reported and destruction goes on.
void TDataModule::BeforeDestruction() {
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            rtl::HandleException();
        }
    }
    TComponent::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* Owner) : TComponent(Owner) {
    // Until SetMonitors is called the screen has one 1920 by 1080 monitor whose work area leaves
    // 40 pixels at the bottom.
    FMonitors.push_back(TMonitor{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true});
}

void TScreen::SetMonitors(std::vector<TMonitor> Monitors) {
    // An empty list is refused, so front() in MonitorFromPoint and DesktopRect always has a
    // monitor to read.
    if (Monitors.empty()) throw rtl::EInvalidOperation("A screen needs at least one monitor");
    FMonitors = std::move(Monitors);
}

// The monitor containing the point wins. Otherwise the nearest by squared distance to its edges
// wins, counting the right and bottom edges as outside: point 1920,500 beside a 0..1920 monitor
// gives dx 1, dy 0, distance 1. Ties keep the earlier monitor.
const TMonitor& TScreen::MonitorFromPoint(TPoint P) const {
    const TMonitor* best = &FMonitors.front();
    long long bestDistance = -1;
    for (const TMonitor& m : FMonitors) {
        if (PtInRect(m.BoundsRect, P)) return m;
        const long long dx = P.X < m.BoundsRect.Left ? m.BoundsRect.Left - P.X
                                                     : (P.X >= m.BoundsRect.Right ? P.X - m.BoundsRect.Right + 1 : 0);
        const long long dy = P.Y < m.BoundsRect.Top ? m.BoundsRect.Top - P.Y
                                                    : (P.Y >= m.BoundsRect.Bottom ? P.Y - m.BoundsRect.Bottom + 1 : 0);
        const long long d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return *best;
}

// The largest overlap wins, ties keeping the earlier monitor. A 100-wide rectangle at x 1900 over
// monitors 0..1920 and 1920..3840 overlaps them 20 and 80 wide and goes to the second; with no
// overlap, the monitor nearest its centre is chosen.
const TMonitor& TScreen::MonitorFromRect(const TRect& R) const {
    const TMonitor* best = nullptr;
    long long bestArea = 0;
    for (const TMonitor& m : FMonitors) {
        TRect part;
        if (!IntersectRect(part, m.BoundsRect, R)) continue;
        const long long area = static_cast<long long>(part.Width()) * part.Height();
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    return best ? *best : MonitorFromPoint(Point(R.Left + R.Width() / 2, R.Top + R.Height() / 2));
}

// The smallest rectangle that holds every monitor's bounds.
TRect TScreen::DesktopRect() const {
    TRect r = FMonitors.front().BoundsRect;
    for (const TMonitor& m : FMonitors) UnionRect(r, r, m.BoundsRect);
    return r;
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    // crDefault is stored as given but shown as the arrow.
    SetCursorShape(Value == crDefault ? crArrow : Value);
}

// Replaces the name of an index already present, or appends a new pair; Cursors returns an empty
// string for an index never set.
void TScreen::SetCursors(int Index, const AnsiString& Name) {
    for (auto& c : FCursorNames)
        if (c.first == Index) {
            c.second = Name;
            return;
        }
    FCursorNames.emplace_back(Index, Name);
}

AnsiString TScreen::Cursors(int Index) const {
    for (const auto& c : FCursorNames)
        if (c.first == Index) return c.second;
    return {};
}

// ---------------------------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* Owner) : TCustomControl(Owner) {
    // Hidden until ActivateHint shows it.
    FVisible = false;
    FColor = clInfoBk;
    FParentColor = false;
    FParentFont = false;
    Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // The base styles are replaced outright, not combined: an unparented, bordered, topmost tool
    // window.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = 0;
}

// The text is wrapped to MaxWidth, then 6 pixels of width and 2 of height are added: a text
// measured as 100 by 16 gives 0,0,106,18. The rectangle starts at the origin, and ActivateHint
// moves it.
TRect THintWindow::CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) {
    (void)Data;
    // Measured where the window draws, with its own font.
    TCanvas canvas;
    if (TSurface* s = MeasureSurface()) canvas.SetSurface(s);
    canvas.Font()->Assign(Font());
    TRect r = Rect(0, 0, MaxWidth, 0);
    canvas.TextRect(r, Hint, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect Rect, const AnsiString& Hint) {
    // The caption holds the text Paint draws. The window is placed and shown without being
    // activated, and FVisible is set directly rather than through SetVisible.
    SetCaption(Hint);
    HandleNeeded();
    SetWindowPos(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    FVisible = true;
    FActive = true;
    Invalidate();
}

// Only hides the window; the window itself is kept for the next hint.
void THintWindow::ReleaseHandle() {
    FActive = false;
    if (HandleAllocated() && IsWindowVisible()) ShowWindow(SW_HIDE);
    FVisible = false;
}

void THintWindow::Paint() {
    TRect r = ClientRect();
    // The text is drawn 2 pixels inside the client area, over a clear brush so the window's color
    // shows through.
    r.Inflate(-2, -2);
    Canvas()->Font()->SetColor(clInfoText);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextRect(r, Caption(), DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* Owner) : TComponent(Owner) {
    // The hint window is owned by the application. The handler that was installed before is kept
    // so the destructor can put it back, and exceptions go to OnException if set, else to
    // ShowException.
    FHintWindow = rtl::Create<THintWindow>(this);
    FPreviousHandler = rtl::SetApplicationExceptionHandler([this](const rtl::Exception& E) {
        if (OnException)
            OnException(this, E);
        else
            ShowException(E);
    });
}

TApplication::~TApplication() {
    // The hint timer is owned by this object, so it is stopped before the object goes.
    rtl::TimerService().KillTimers(this);
    rtl::SetApplicationExceptionHandler(std::move(FPreviousHandler));
}

void TApplication::Notification(TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove) {
        // Pointers to a component being removed are cleared so the hint code and MainForm never
        // reach a freed object.
        if (AComponent == FMainForm) FMainForm = nullptr;
        if (AComponent == FHintWindow) FHintWindow = nullptr;
        if (AComponent == FHintControl) FHintControl = nullptr;
    }
}

bool TApplication::IsKeyMsg(TMsg& Msg) {
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    // Esc ends a drag, wherever the focus is.
    if (DragControl() && Msg.message == WM_KEYDOWN && Msg.wParam == VK_ESCAPE) {
        CancelDrag();
        return true;
    }
    TWinControl* target = FindControl(Msg.hwnd);
    if (!target) return false;
    // Keys are offered to the control that owns the window as CN_ messages, and a nonzero answer
    // means the key was used and is not dispatched.
    return target->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

namespace {
// An F1 taken as a shortcut asks for no help: the WM_KEYF1 queued right behind it goes unhandled.
void DropKeyF1() {
    TMsg f1;
    PeekMessage(f1, 0, WM_KEYF1, WM_KEYF1, PM_REMOVE);
}
}  // namespace

// Timers run before each check of the queue. False means the queue was empty, which is what lets
// HandleMessage idle. Thumb drags and menus see a message first, and exceptions from handling one
// are reported so the loop keeps going.
bool TApplication::ProcessMessage() {
    rtl::ProcessTimers();
    TMsg msg;
    if (!PeekMessage(msg, 0, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    try {
        if (!detail::ThumbDragMessage(msg) && !detail::MenuMessage(msg)) {
            if (!IsKeyMsg(msg))
                DispatchMessage(msg);
            else if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1)
                DropKeyF1();
        }
    } catch (...) {
        HandleException(this);
    }
    FreeDeviceContexts();
    return true;
}

void TApplication::ProcessMessages() {
    // Handles messages until the queue is empty, without idling.
    while (ProcessMessage()) {
    }
}

void TApplication::Idle() {
    bool done = true;
    try {
        // OnIdle may set done to false to skip the action update and the wait handler for this
        // turn.
        if (OnIdle) OnIdle(this, done);
        if (done) UpdateActions();
    } catch (...) {
        HandleException(this);
    }
    if (done && WaitHandler) WaitHandler();
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) Idle();
}

void TApplication::Run() {
    while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() {
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender) {
    (void)Sender;
    rtl::HandleException();
}

void TApplication::HandleException(const rtl::Exception& E) { rtl::HandleException(E); }

namespace {
// The box of an exception: its watcher heard of it as the exception.
thread_local bool ShowingException = false;
}  // namespace

void TApplication::ShowException(const rtl::Exception& E) {
    AnsiString text = E.Message();
    // A period is added when the last byte is above '.', so "Disk full" becomes "Disk full.". The
    // flag marks the box as one whose exception was already reported.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    ShowingException = true;
    rtl::TryFinally([&] { MessageBox(text, FTitle, MB_OK | MB_ICONERROR); }, [] { ShowingException = false; });
}

int TApplication::MessageBox(const AnsiString& Text, const AnsiString& Caption, unsigned Flags) {
    // Error-icon boxes are reported to the error watcher, except the one ShowException shows. With
    // no handler the text is recorded and the call answers IDOK.
    if ((Flags & 0xF0u) == MB_ICONERROR && !ShowingException) rtl::ReportError(rtl::TErrorKind::ErrorBox, Text);
    if (MessageBoxHandler) return MessageBoxHandler(Text, Caption, Flags);
    FShownMessages.push_back(Text);
    return IDOK;
}

bool TApplication::HelpContext(int Context) {
    bool callHelp = true;
    bool result = false;
    // OnHelp may clear callHelp to keep HelpHandler from running; otherwise HelpHandler's answer
    // replaces the one from OnHelp.
    if (OnHelp) result = OnHelp(HELP_CONTEXT, Context, callHelp);
    if (callHelp && HelpHandler) result = HelpHandler(Context);
    return result;
}

void TApplication::UpdateActions() {
    // The form count is read again each step.
    for (int i = 0; i < Screen()->FormCount(); ++i) Screen()->Forms(i)->UpdateActions();
}

void TApplication::SetShowHint(bool Value) {
    FShowHint = Value;
    if (!Value) CancelHint();
}

void TApplication::StartHintTimer(int Value, int Kind) {
    FHintTimerKind = Kind;
    // Both kinds share timer 1: kind 1 shows a hint, kind 2 hides it. The delay is at least 1
    // millisecond.
    rtl::SetTimer(this, 1, static_cast<uint32_t>(std::max(Value, 1)), [this] { HintTimerExpired(); });
}

void TApplication::StopHintTimer() {
    FHintTimerKind = 0;
    rtl::KillTimer(this, 1);
}

void TApplication::HintTimerExpired() {
    // The kind is read before StopHintTimer clears it, and stopping first makes each expiry fire
    // once.
    const int kind = FHintTimerKind;
    StopHintTimer();
    if (kind == 1)
        ActivateHint(GetCursorPos());
    else if (kind == 2)
        HideHint();
}

void TApplication::HideHint() {
    if (FHintWindow) FHintWindow->ReleaseHandle();
    FHintActive = false;
}

void TApplication::CancelHint() {
    StopHintTimer();
    HideHint();
    FHintControl = nullptr;
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    if (!FShowHint || !Control) return;
    const TPoint screenPos = Control->ClientToScreen(LParamToPoint(Message.LParam));
    // The target is the control under the pointer or its nearest parent with ShowHint set. Any
    // message other than a mouse move cancels the hint.
    TControl* target = FindDragTarget(screenPos, true);
    while (target && !target->ShowHint()) target = target->Parent();
    if (Message.Msg != WM_MOUSEMOVE) {
        if (FHintActive || FHintTimerKind) CancelHint();
        return;
    }
    // Another control, or another area of the same control (a cell, a title), asks again.
    const bool newArea =
        target && target == FHintControl && !PtInRect(FHintCursorRect, target->ScreenToClient(screenPos));
    // A new control, or a new area of the same control while no hint shows, restarts the wait. The
    // wait is the short pause when a hint was just showing, and the control may change it through
    // CM_HINTSHOWPAUSE. A null target only hides the hint and forgets the control.
    if (target != FHintControl || (newArea && !FHintActive)) {
        const bool wasActive = FHintActive;
        StopHintTimer();
        HideHint();
        FHintControl = target;
        FHintCursorRect = TRect();
        if (target) {
            FHintCursorRect = target->ClientRect();
            int pause = wasActive ? FHintShortPause : FHintPause;
            target->Perform(CM_HINTSHOWPAUSE, wasActive ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
            StartHintTimer(pause, 1);
        }
        return;
    }
    // A new area of the same control while a hint shows replaces the hint at once.
    if (newArea) ActivateHint(screenPos);
}

void TApplication::ActivateHint(TPoint CursorPos) {
    TControl* control = FHintControl;
    if (!control || !FHintWindow) return;
    THintInfo info;
    info.HintControl = control;
    // Defaults the control may change through CM_HINTSHOW: 20 pixels below the pointer, as wide as
    // the screen, valid over the whole client area.
    info.HintPos = Point(CursorPos.X, CursorPos.Y + 20);
    info.HintMaxWidth = Screen()->Width();
    info.HintColor = FHintColor;
    info.CursorRect = control->ClientRect();
    info.CursorPos = control->ScreenToClient(CursorPos);
    info.HintStr = ShortHint(control->Hint());
    info.HideTimeout = FHintHidePause;
    // A nonzero answer from the control vetoes the hint, and OnShowHint may veto it too or edit
    // the text.
    bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
    // The area the answer holds for, shown or not: leaving it asks again.
    FHintCursorRect = info.CursorRect;
    FHint = control->Hint();
    if (OnHint) OnHint(this);
    if (!canShow || info.HintStr.empty()) {
        HideHint();
        return;
    }
    // A hint that names no class of its own is shown in the plain window again: a window another
    // control chose keeps what that control gave it (its font).
    const rtl::TComponentClass* windowClass = info.HintWindowClass ? info.HintWindowClass : &THintWindow::StaticClass();
    // The window is swapped only for a class derived from THintWindow. A named class that is not
    // is ignored, and the current window is kept.
    if (windowClass != FHintWindow->ClassType() && windowClass->InheritsFrom(&THintWindow::StaticClass())) {
        FHintWindow->Free();
        FHintWindow = static_cast<THintWindow*>(windowClass->Create(this));
    }
    // Measured at the origin and then moved to the hint position.
    TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    r.Offset(info.HintPos.X, info.HintPos.Y);
    FHintWindow->SetColor(info.HintColor);
    FHintWindow->ActivateHint(r, info.HintStr);
    FHintActive = true;
    // A positive timeout schedules the hide, and zero leaves the hint up until the pointer moves
    // on.
    if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout, 2);
}

}  // namespace ui
