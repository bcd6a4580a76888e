// The edit base inside a host (a grid cell), its window procedure, dialog codes and special keys,
// and tool-tips that show a text too long for the editor.
#include <algorithm>

#include "controls/editors/DBCtrlsEh.h"
#include "controls/editors/DBCtrlsEh_Hosting.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Clock.h"

namespace editors {

// ---------------------------------------------------------------------------------------------
// Window procedure

namespace {
// The message on its way through the window procedures of a hosted editor whose holder saw it.
const ui::TMessage* GSeenByHolder = nullptr;
}  // namespace

// Lets the holder see each message once, even as the message passes through nested window
// procedures. It saves the outer marker, skips a message already seen, and records the message
// after the holder handled it. A non-zero Result means the holder answered it.
THolderFirstLookEh::THolderFirstLookEh(TCustomDBEditEh* Editor, ui::TMessage& Message) : FOuter(GSeenByHolder) {
    if (&Message == GSeenByHolder) return;
    auto* holder = dynamic_cast<IInplaceEditHolderEh*>(Editor->InplaceEditHolder());
    if (!holder) return;
    holder->EditorWndProc(Editor, Message);
    GSeenByHolder = &Message;
    FAnswered = Message.Result != 0;
}

// Restores the outer message, so nested looks unwind in order.
THolderFirstLookEh::~THolderFirstLookEh() { GSeenByHolder = FOuter; }

void TCustomDBEditEh::WndProc(ui::TMessage& Message) {
    if (FHolderIntf) {
        const THolderFirstLookEh look(this, Message);
        if (look.Answered()) return;
        if (Message.Msg == ui::WM_SETFOCUS) {
            // The host stays the form's focused control; the editor only holds the window focus.
            ui::TCustomForm* form = ui::GetParentForm(this);
            // If the form refuses to make the holder its focused control, the focus message is
            // dropped.
            if (form && !form->SetFocusedControl(FInplaceEditHolder)) return;
            Dispatch(Message);
            return;
        }
        if (Message.Msg == ui::WM_LBUTTONDOWN) {
            // A click on the cell and a click on the editor shown there make a double click.
            ui::TPoint last;
            int lastTime = 0;
            FHolderIntf->GetLastMouseDown(last, lastTime);
            const ui::TPoint now = ClientToScreen(ui::LParamToPoint(Message.LParam));
            // The unsigned subtraction survives a wrap of the message clock. For example, a last
            // time of 0xFFFFFFF0 and a current time of 0x10 give 0x20.
            const auto passed = static_cast<uint32_t>(ui::GetMessageTime() - static_cast<uint32_t>(lastTime));
            if (IsDoubleClickPair(last, now, passed)) Message.Msg = ui::WM_LBUTTONDBLCLK;
        }
    }
    // MRU keys are routed before the base; pending MRU work runs after it.
    if (RouteMRUKey(Message)) return;
    ui::TCustomMaskEdit::WndProc(Message);
    RunPendingMRUWork();
}

void TCustomDBEditEh::WMSetFocus(ui::TWMSetFocus& Message) {
    if (Hosted()) {
        // A hosted editor skips the base focus handling, so the form's focused control stays the
        // host.
        DefaultHandler(Message);
        return;
    }
    ui::TCustomMaskEdit::WMSetFocus(Message);
}

void TCustomDBEditEh::WMGetDlgCode(ui::TWMGetDlgCode& Message) {
    Message.Result = ui::DLGC_WANTARROWS | ui::DLGC_HASSETSEL | ui::DLGC_WANTCHARS;
    if (FEditWantTabs) Message.Result |= ui::DLGC_WANTTAB;
    if (FEditWantReturns) Message.Result |= ui::DLGC_WANTALLKEYS;
    // Tab is wanted also whenever the holder itself wants it.
    if (FInplaceEditHolder && (FInplaceEditHolder->Perform(ui::WM_GETDLGCODE) & ui::DLGC_WANTTAB) != 0)
        Message.Result |= ui::DLGC_WANTTAB;
}

void TCustomDBEditEh::CMWantSpecialKey(ui::TCMWantSpecialKey& Message) {
    if (WantDropDownKey(Message, FListVisible)) return;
    const uint16_t key = Message.CharCode;
    // An MRU list with a selection claims Enter and Escape for itself.
    if ((key == ui::VK_RETURN || key == ui::VK_ESCAPE) && MRUListHasSelection()) {
        Message.Result = 1;
        return;
    }
    ui::TCustomMaskEdit::CMWantSpecialKey(Message);
    // Escape is claimed while the text is modified, so KeyPress can reset it. A hosted editor
    // always claims Enter.
    if (key == ui::VK_ESCAPE && Modified()) Message.Result = 1;
    if (key == ui::VK_RETURN && Hosted()) Message.Result = 1;
}

// ---------------------------------------------------------------------------------------------
// Hosting

void TCustomDBEditEh::SetInplaceEditHolder(ui::TWinControl* Holder) {
    // The holder interface is resolved before any state changes. The free notification then moves
    // from the old holder to the new one.
    IInplaceEditHolderEh* intf = RequireInplaceEditHolder(Holder);
    if (FInplaceEditHolder) FInplaceEditHolder->RemoveFreeNotification(this);
    FInplaceEditHolder = Holder;
    FHolderIntf = intf;
    if (Holder) Holder->FreeNotification(this);
    UpdateControlReadOnly();
}

void TCustomDBEditEh::SetEditorBounds(const ui::TRect& R) {
    if (!Hosted()) {
        SetBoundsRect(R);
        return;
    }
    if (R.IsEmpty()) {
        HideHosted();
        return;
    }
    HandleNeeded();
    // Remembered before the window is shown, so a newly shown editor is repainted once it has its
    // place.
    const bool redraw = !IsWindowVisible();
    Invalidate();
    // Closes whatever this editor has open (its MRU list, its drop-down).
    Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(FInplaceEditHolder));
    SetWindowPos(R.Left, R.Top, R.Width(), R.Height(), ui::SWP_SHOWWINDOW | ui::SWP_NOZORDER);
    FVisible = true;
    if (redraw) Invalidate();
    // The editor takes the focus only when its holder has it.
    if (FInplaceEditHolder->Focused()) SetFocus();
}

void TCustomDBEditEh::HideHosted() {
    if (!HandleAllocated() || !IsWindowVisible()) return;
    Invalidate();
    // If the editor had the focus when hidden, the focus goes back to the holder's window.
    const bool hadFocus = ui::GetFocus() == Handle();
    SetWindowPos(0, 0, 0, 0, ui::SWP_HIDEWINDOW | ui::SWP_NOZORDER | ui::SWP_NOMOVE);
    if (hadFocus && FInplaceEditHolder && FInplaceEditHolder->HandleAllocated())
        ui::SetFocus(FInplaceEditHolder->Handle());
}

bool TCustomDBEditEh::Visible() const {
    if (Hosted()) return IsWindowVisible();
    return ui::TCustomMaskEdit::Visible();
}

void TCustomDBEditEh::SetVisible(bool Value) {
    if (Hosted() && !Value) {
        HideHosted();
        return;
    }
    ui::TCustomMaskEdit::SetVisible(Value);
}

void TCustomDBEditEh::SetFocus() {
    if (!Hosted()) {
        ui::TCustomMaskEdit::SetFocus();
        return;
    }
    // A hosted editor takes the focus only while its window is visible.
    if (IsWindowVisible()) ui::SetFocus(Handle());
}

void TCustomDBEditEh::CMShowingChanged(ui::TMessage& Message) {
    if (Hosted()) return;
    ui::TCustomMaskEdit::CMShowingChanged(Message);
}

// ---------------------------------------------------------------------------------------------
// Tool-tips

void TCustomDBEditEh::SetShowHint(bool Value) {
    // An explicit value stops following the parent's flag.
    FUserShowHint = Value;
    FParentShowHint = false;
    UpdateShowHint();
}

void TCustomDBEditEh::SetTooltips(bool Value) {
    if (Value == FTooltips) return;
    FTooltips = Value;
    UpdateShowHint();
}

void TCustomDBEditEh::UpdateShowHint() {
    // Set directly so that following the parent's flag survives.
    const bool show = FTooltips || FUserShowHint;
    if (show == FShowHint) return;
    FShowHint = show;
    Perform(ui::CM_SHOWHINTCHANGED);
}

void TCustomDBEditEh::CMParentShowHintChanged(ui::TMessage& Message) {
    // While following the parent, the parent's flag becomes the user's value before the tool-tip
    // state is merged.
    if (ParentShowHint() && Parent()) FUserShowHint = Parent()->ShowHint();
    ui::TCustomMaskEdit::CMParentShowHintChanged(Message);
    UpdateShowHint();
}

bool TCustomDBEditEh::TextDoesNotFit() {
    ui::TRect area;
    TextAreaRect(area);
    ui::TRecordingSurface fallback;
    ui::TSurface* surface = MeasureSurface();
    ui::TCanvas canvas(surface ? surface : &fallback);
    canvas.Font()->Assign(Font());
    // The text is measured with DT_CALCRECT at the text area's width, never below 1. It counts as
    // too long when wider than the area less 2 or taller than the area.
    ui::TRect r = ui::Rect(0, 0, std::max(1, area.Width()), 0);
    unsigned flags = ui::DT_CALCRECT | ui::DT_NOPREFIX;
    if (FWordWrap) flags |= ui::DT_WORDBREAK;
    canvas.TextRect(r, EditText(), flags);
    return r.Width() > area.Width() - 2 || r.Height() > area.Height();
}

void TCustomDBEditEh::CMHintShow(ui::TCMHintShow& Message) {
    // The full edit text is shown in the font of the editor, just below it; Result 0 lets the tip
    // appear.
    if (FTooltips && Message.HintInfo && TextDoesNotFit()) {
        Message.HintInfo->HintStr = EditText();
        Message.HintInfo->HintPos = ClientToScreen(ui::Point(0, Height()));
        Message.HintInfo->HintData = Font();
        Message.HintInfo->HintWindowClass = &TToolTipsWindow::StaticClass();
        Message.Result = 0;
        return;
    }
    if (!FUserShowHint) {
        // Without the user's ShowHint, only the too-long-text tip is ever shown; Result 1
        // suppresses the rest.
        Message.Result = 1;
        return;
    }
    ui::TCustomMaskEdit::CMHintShow(Message);
}

}  // namespace editors
