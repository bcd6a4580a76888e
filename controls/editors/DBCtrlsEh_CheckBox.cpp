// The data-aware check box: state from and to the data, keys and mouse, painting.
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Themes.h"

namespace editors {

namespace {

// Returns the text before the first semicolon, trimmed, or the whole list trimmed when there is no
// semicolon. For "Y; Yes" it gives "Y". StoreToLink writes this entry as the field's edit text.
AnsiString FirstListEntry(const AnsiString& List) {
    const size_t p = List.find(';');
    return rtl::Trim(p == AnsiString::npos ? std::string_view(List) : std::string_view(List).substr(0, p));
}

// Maps the control's state enum onto the drawing code's enum. Any value other than checked or
// grayed is drawn as unchecked.
editors::TCheckBoxState ToDrawState(TCheckBoxStateEh S) {
    switch (S) {
        case ui::cbChecked: return editors::cbChecked;
        case ui::cbGrayed: return editors::cbGrayed;
        default: return editors::cbUnchecked;
    }
}

}  // namespace

// Walks the semicolon-separated list one entry at a time, trimming each entry and comparing it
// with rtl::AnsiSameText. An empty list matches nothing. For "Y; Yes" and the text "Yes", the
// first entry fails and the second matches once its leading space is trimmed.
bool ValueListHasText(const AnsiString& List, const AnsiString& Text) {
    if (List.empty()) return false;
    size_t start = 0;
    for (;;) {
        const size_t p = List.find(';', start);
        const std::string_view entry =
            std::string_view(List).substr(start, p == AnsiString::npos ? AnsiString::npos : p - start);
        if (rtl::AnsiSameText(rtl::Trim(entry), Text)) return true;
        if (p == AnsiString::npos) return false;
        // Moves past the semicolon so the next entry starts right after it. The loop ends only
        // when no further semicolon is found.
        start = p + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

TCustomDBCheckBoxEh::TCustomDBCheckBoxEh(rtl::TComponent* Owner) : ui::TButtonControl(Owner) {
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
    FControlStyle.Exclude(ui::csDoubleClicks);
    // csReplicatable pairs with the csPaintCopy branch in PaintCheckBox, which draws a copy of the
    // box from the data rather than from the live state.
    FControlStyle.Include(ui::csReplicatable);
}

TCustomDBCheckBoxEh::~TCustomDBCheckBoxEh() = default;

void TCustomDBCheckBoxEh::AfterConstruction() {
    ui::TButtonControl::AfterConstruction();
    // The link's callbacks capture this. Data changes go to LoadStateFromData, and write-back
    // requests go to UpdateData. Storing false gives an unbound box an initial value, which
    // StateFromData reads as unchecked.
    FDataLink.reset(rtl::Create<TFieldDataLinkEh>());
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](rtl::TObject* Sender) { LinkDataChange(Sender); };
    FDataLink->OnUpdateData = [this](rtl::TObject*) { UpdateData(); };
    FDataLink->StoreFieldValue(Variant(false));
}

void TCustomDBCheckBoxEh::BeforeDestruction() {
    // The callbacks are cleared, and the link is detached from the control and its data source,
    // before the base class tears down. After this the link no longer calls back into this
    // control.
    if (FDataLink) {
        FDataLink->OnDataChange = nullptr;
        FDataLink->OnUpdateData = nullptr;
        FDataLink->SetControl(nullptr);
        FDataLink->AssignLinkDataSource(nullptr);
    }
    ui::TButtonControl::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------------
// Binding and properties

void TCustomDBCheckBoxEh::SetDataField(const AnsiString& Value) { FDataLink->BindFieldName(Value); }

void TCustomDBCheckBoxEh::SetDataSource(db::TDataSource* Value) {
    // While the component is loading, a link whose data source is fixed keeps that source.
    // Otherwise the new source is assigned. Free notification is requested for any non-null value
    // so that Notification can drop the reference when that source is removed.
    if (!(FDataLink->DataSourceFixed() && ComponentState().Contains(rtl::csLoading)))
        FDataLink->AssignLinkDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TCustomDBCheckBoxEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    ui::TButtonControl::Notification(AComponent, Operation);
    // Removal of the bound data source clears the binding through SetDataSource, so the link never
    // keeps a pointer to a removed source.
    if (Operation == rtl::opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

void TCustomDBCheckBoxEh::DefineProperties(rtl::TFiler* Filer) {
    ui::TButtonControl::DefineProperties(Filer);
    // State is streamed as a custom property. It is written only for an unbound box whose state is
    // not unchecked, because a bound box takes its state from the data. On reading, integers
    // outside cbUnchecked..cbGrayed raise EReadError before the cast, and valid values go through
    // SetState.
    Filer->DefineProperty(
        "State",
        [this](rtl::TReader& R) {
            const int64_t v = R.ReadInteger();
            if (v < static_cast<int64_t>(ui::cbUnchecked) || v > static_cast<int64_t>(ui::cbGrayed))
                throw rtl::EReadError("Invalid property value");
            SetState(static_cast<TCheckBoxStateEh>(v));
        },
        [this](rtl::TWriter& W) { W.WriteInteger(static_cast<int64_t>(FState)); },
        IsUnbound() && FState != ui::cbUnchecked);
}

void TCustomDBCheckBoxEh::SetAlignment(ui::TLeftRight Value) {
    // Setting the same value does nothing. A real change recreates the window when a handle
    // exists, then repaints.
    if (Value == FAlignment) return;
    FAlignment = Value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCustomDBCheckBoxEh::SetAlwaysShowBorder(bool Value) {
    if (Value == FAlwaysShowBorder) return;
    FAlwaysShowBorder = Value;
    Invalidate();
}

void TCustomDBCheckBoxEh::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCustomDBCheckBoxEh::SetValueChecked(const AnsiString& Value) {
    // Changing either value list re-reads the state, because the same field text may now map to a
    // different state. LoadStateFromData also clears FStateChanged.
    FValueCheck = Value;
    LoadStateFromData();
}

void TCustomDBCheckBoxEh::SetValueUnchecked(const AnsiString& Value) {
    FValueUncheck = Value;
    LoadStateFromData();
}

// ---------------------------------------------------------------------------------------------
// State and data

TCheckBoxStateEh TCustomDBCheckBoxEh::StateFromData() const {
    // When unbound, a null or empty value shows grayed. A value whose boolean conversion throws
    // rtl::Exception is also shown grayed instead of propagating the error.
    if (IsUnbound()) {
        const Variant& v = FDataLink->UnboundValue();
        if (v.IsNull() || v.IsEmpty()) return ui::cbGrayed;
        try {
            return v.AsBoolean() ? ui::cbChecked : ui::cbUnchecked;
        } catch (const rtl::Exception&) {
            return ui::cbGrayed;
        }
    }
    db::TField* f = Field();
    if (!f) return ui::cbUnchecked;
    // A boolean field with both value lists at their defaults, STextTrueEh and STextFalseEh, is
    // read directly as a boolean, and a null value shows grayed. A bound box with no field shows
    // unchecked.
    if (f->DataType() == db::ftBoolean && FValueCheck == STextTrueEh && FValueUncheck == STextFalseEh) {
        if (f->IsNull()) return ui::cbGrayed;
        return f->AsBoolean() ? ui::cbChecked : ui::cbUnchecked;
    }
    // For any other field, the text is matched against the checked list first, so text found in
    // both lists shows checked. Text found in neither list shows grayed.
    const AnsiString text = f->Text();
    if (ValueListHasText(FValueCheck, text)) return ui::cbChecked;
    if (ValueListHasText(FValueUncheck, text)) return ui::cbUnchecked;
    return ui::cbGrayed;
}

void TCustomDBCheckBoxEh::LoadStateFromData() {
    // SetStateInternal sets FStateChanged, so it is cleared afterwards. A freshly loaded box
    // counts as unchanged, which is what CMWantSpecialKey tests for Escape.
    SetStateInternal(StateFromData());
    FStateChanged = false;
}

void TCustomDBCheckBoxEh::LinkDataChange(rtl::TObject*) { LoadStateFromData(); }

void TCustomDBCheckBoxEh::SetStateInternal(TCheckBoxStateEh Value) {
    // When the state changes, this updates the window's check mark if a handle exists. It then
    // calls the base class Click, not this class's override (which would toggle again), unless a
    // focusing mouse press is in progress. Finally it repaints and marks the state changed.
    if (Value == FState) return;
    FState = Value;
    if (HandleAllocated()) Perform(ui::BM_SETCHECK, static_cast<ui::WPARAM>(Value));
    if (!FFocusing) ui::TButtonControl::Click();
    Invalidate();
    FStateChanged = true;
}

void TCustomDBCheckBoxEh::SetState(TCheckBoxStateEh Value) {
    // At design time a bound box ignores state changes. Otherwise a bound box's dataset is put
    // into edit state before the change.
    if (ComponentState().Contains(rtl::csDesigning) && !IsUnbound()) return;
    // Without a data source there is no dataset to put into edit state.
    CheckEditorDataSource(FDataLink.get(), this);
    if (!IsUnbound()) DataSource()->DataSet()->Edit();
    SetStateInternal(Value);
    // When SetState is called from inside OnUpdateData, the write is skipped so UpdateData is not
    // re-entered. If writing throws, the box reloads its state from the data and rethrows.
    if (FInUpdateData) return;
    try {
        UpdateData();
    } catch (...) {
        LoadStateFromData();
        throw;
    }
}

void TCustomDBCheckBoxEh::StoreToLink() {
    // When unbound, grayed stores Null, checked stores true and unchecked stores false. When
    // bound, grayed clears the field and a boolean field gets Checked(). Any other field gets the
    // first entry of the matching list, so a ValueChecked of "Y;Yes" writes "Y".
    if (IsUnbound()) {
        switch (FState) {
            case ui::cbGrayed: FDataLink->StoreFieldValue(Variant::Null()); break;
            case ui::cbChecked: FDataLink->StoreFieldValue(Variant(true)); break;
            default: FDataLink->StoreFieldValue(Variant(false)); break;
        }
        return;
    }
    db::TField* f = Field();
    if (!f) return;
    if (FState == ui::cbGrayed)
        f->Clear();
    else if (f->DataType() == db::ftBoolean)
        f->SetAsBoolean(Checked());
    else
        f->SetEditText(FirstListEntry(Checked() ? FValueCheck : FValueUncheck));
}

void TCustomDBCheckBoxEh::UpdateData() {
    // OnUpdateData can set handled to take over the write. FInUpdateData stays set while the
    // handler runs and is reset even if the handler throws. StoreToLink runs only when the handler
    // is absent or leaves handled false.
    bool handled = false;
    if (OnUpdateData) {
        FInUpdateData = true;
        rtl::TryFinally([&] { OnUpdateData(this, handled); }, [&] { FInUpdateData = false; });
    }
    if (!handled) StoreToLink();
}

void TCustomDBCheckBoxEh::Toggle() {
    // Toggle does nothing unless the link allows a field edit. The cycle is: unchecked goes to
    // grayed when FAllowGrayed is set, otherwise to checked; checked goes to unchecked; grayed
    // goes to checked. Toggle writes nothing to the field itself; it only flags the link as
    // modified.
    if (!FDataLink->BeginFieldEdit()) return;
    switch (FState) {
        case ui::cbUnchecked: SetStateInternal(FAllowGrayed ? ui::cbGrayed : ui::cbChecked); break;
        case ui::cbChecked: SetStateInternal(ui::cbUnchecked); break;
        case ui::cbGrayed: SetStateInternal(ui::cbChecked); break;
    }
    FDataLink->FlagModified();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Input

void TCustomDBCheckBoxEh::Clicked() {
    // A click raised while a mouse press is focusing the box does not toggle it.
    if (!FFocusing) Toggle();
}

void TCustomDBCheckBoxEh::Click() {
    // Unlike the base class Click called from SetStateInternal, this override toggles the state
    // and then reports the change through Changed.
    Toggle();
    Changed();
}

void TCustomDBCheckBoxEh::CreateWnd() {
    ui::TButtonControl::CreateWnd();
    // A new window starts unchecked.
    Perform(ui::BM_SETCHECK, static_cast<ui::WPARAM>(FState));
}

void TCustomDBCheckBoxEh::WndProc(ui::TMessage& Message) {
    switch (Message.Msg) {
        // CM_GETDATALINK hands the link pointer back to the caller in Result. For WM_PAINT,
        // csCustomPaint is set around the base painting, and TScopeExit removes it even if
        // painting throws.
        case ui::CM_GETDATALINK: Message.Result = reinterpret_cast<ui::LRESULT>(FDataLink.get()); return;
        case ui::WM_ERASEBKGND:
            // Themed, the face paints the whole client area itself: erasing first would only flicker.
            if (ui::ThemeServices().ThemesEnabled()) {
                Perform(ui::CN_CTLCOLORSTATIC, Message.WParam, 0);
                Message.Result = 1;
                return;
            }
            break;
        case ui::WM_PAINT: {
            FControlState.Include(ui::csCustomPaint);
            rtl::TScopeExit painted([this] { FControlState.Exclude(ui::csCustomPaint); });
            ui::TButtonControl::WndProc(Message);
            return;
        }
        default: break;
    }
    // A left press on an unfocused box at run time first moves the focus there. FFocusing is set
    // meanwhile, so clicks raised during focusing do not toggle.
    if ((Message.Msg == ui::WM_LBUTTONDOWN || Message.Msg == ui::WM_LBUTTONDBLCLK) &&
        !ComponentState().Contains(rtl::csDesigning) && !Focused()) {
        FFocusing = true;
        rtl::TryFinally(
            [&] {
                if (CanFocus()) SetFocus();
            },
            [&] { FFocusing = false; });
        // A press that could not focus the box (a handler moved the focus) is dropped.
        if (!Focused()) return;
    }
    ui::TButtonControl::WndProc(Message);
}

void TCustomDBCheckBoxEh::KeyPress(char& Key) {
    // After the base handling, backspace and space begin a field edit, and Escape restores the
    // field's stored value.
    ui::TButtonControl::KeyPress(Key);
    switch (Key) {
        case '\b':
        case ' ': FDataLink->BeginFieldEdit(); break;
        case '\x1B': FDataLink->RestoreFieldValue(); break;
        default: break;
    }
}

void TCustomDBCheckBoxEh::CMWantSpecialKey(ui::TCMWantSpecialKey& Message) {
    // Escape is claimed only while the state differs from the last load. That lets it reach
    // KeyPress and restore the value instead of going to the base handling.
    if (Message.CharCode == ui::VK_ESCAPE && FStateChanged) {
        Message.Result = 1;
        return;
    }
    ui::TButtonControl::CMWantSpecialKey(Message);
}

void TCustomDBCheckBoxEh::CMDialogChar(ui::TCMDialogKey& Message) {
    // An accelerator matching the caption focuses the box, which toggles only if the focus
    // actually arrived. The message counts as handled once the accelerator matches.
    if (ui::IsAccel(Message.CharCode, Caption()) && CanFocus()) {
        SetFocus();
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    ui::TButtonControl::CMDialogChar(Message);
}

void TCustomDBCheckBoxEh::CMExit(ui::TCMExit& Message) {
    // Leaving the box posts pending changes through UpdateRecord. If that throws, the focus
    // returns to the box, the exception propagates, and the base CMExit does not run.
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        SetFocus();
        throw;
    }
    ui::TButtonControl::CMExit(Message);
}

void TCustomDBCheckBoxEh::WMCancelMode(ui::TWMCancelMode& Message) {
    // The button is down whether or not the mouse is still over the box.
    const bool down = FMouseDown;
    ui::TButtonControl::WMCancelMode(Message);
    if (FControlStyle.Contains(ui::csCaptureMouse)) {
        if (MouseCapture()) SetMouseCapture(false);
        // A press in progress ends outside the control, so it clicks nothing.
        if (down) Perform(ui::WM_LBUTTONUP, 0, ui::PointToLParam(-1, -1));
    }
}

void TCustomDBCheckBoxEh::CMMouseEnter(ui::TMessage& Message) {
    ui::TButtonControl::CMMouseEnter(Message);
    // Hover is tracked so DrawCheckFace can show the border while the mouse is over the box.
    FMouseOver = true;
    Invalidate();
}

void TCustomDBCheckBoxEh::CMMouseLeave(ui::TMessage& Message) {
    ui::TButtonControl::CMMouseLeave(Message);
    FMouseOver = false;
    Invalidate();
}

void TCustomDBCheckBoxEh::CMEnabledChanged(ui::TMessage& Message) {
    ui::TButtonControl::CMEnabledChanged(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TCustomDBCheckBoxEh::PaintWindow(ui::HDC DC) { PaintCheckBox(DC); }

void TCustomDBCheckBoxEh::PaintCheckBox(ui::TCanvas* C) {
    // A paint copy draws the state derived from the data, with no focus, press or hover, rather
    // than the box's own FState.
    if (ControlState().Contains(ui::csPaintCopy))
        PaintLayout(C, StateFromData(), false, false, false);
    else
        PaintLayout(C, FState, Focused(), FPressed, FMouseOver);
}

void TCustomDBCheckBoxEh::PaintLayout(ui::TCanvas* C, TCheckBoxStateEh AState, bool IsFocused, bool Pressed,
                                      bool IsMouseOver) {
    // Fills the client area with Color, then places the check square vertically centered.
    // Left-justified alignment puts the square at the right edge, and the caption ends 5 px before
    // it. Otherwise the square sits at the left, and the caption starts 5 px after it: a square
    // with Right 13 gives a caption Left of 18.
    C->Brush()->SetColor(Color());
    C->FillRect(ClientRect());
    const ui::TRect client = ClientRect();
    ui::TRect square, caption;
    if (FAlignment == ui::TLeftRight::taLeftJustify) {
        square = FitCheckBoxRect(client, db::taRightJustify, tlCenter);
        caption = ui::Rect(0, 0, square.Left - 5, client.Bottom);
    } else {
        square = FitCheckBoxRect(client, db::taLeftJustify, tlCenter);
        caption = ui::Rect(square.Right + 5, 0, Width(), client.Bottom);
    }
    DrawCaption(C, caption, IsFocused);
    DrawCheckFace(C, square, AState, Pressed, IsMouseOver, IsFocused);
}

void TCustomDBCheckBoxEh::DrawCaption(ui::TCanvas* C, const ui::TRect& Rect, bool IsFocused) {
    C->Font()->Assign(Font());
    C->Brush()->SetColor(Color());
    const ui::TBrushStyle savedStyle = C->Brush()->Style();
    C->Brush()->SetStyle(ui::bsClear);
    const AnsiString caption = Caption();
    // Measures the caption with DT_CALCRECT on an empty rectangle, then centers it on the
    // control's height using integer halves. For a height of 17 and a text height of 13, Top = 8 -
    // 6 = 2 and Bottom = 15.
    ui::TRect r = ui::Rect(0, 0, 0, 0);
    C->DrawText(caption, r, ui::DT_CALCRECT | ui::DT_SINGLELINE);
    const int tw = r.Width(), th = r.Height();
    r.Left = Rect.Left;
    r.Right = Rect.Left + tw;
    r.Top = Height() / 2 - th / 2;
    r.Bottom = r.Top + th;
    if (Enabled() || ComponentState().Contains(rtl::csDesigning)) {
        C->DrawText(caption, r, ui::DT_SINGLELINE);
    } else {
        // A disabled box at run time draws the caption twice: a highlight-text copy offset by 1,1,
        // then gray text on top. The font color is restored afterwards.
        const ui::TColor saved = C->Font()->Color();
        ui::TRect shadow = r;
        shadow.Offset(1, 1);
        C->Font()->SetColor(ui::clHighlightText);
        C->DrawText(caption, shadow, ui::DT_SINGLELINE);
        C->Font()->SetColor(ui::clGrayText);
        C->DrawText(caption, r, ui::DT_SINGLELINE);
        C->Font()->SetColor(saved);
    }
    C->Brush()->SetStyle(savedStyle);
    if (!IsFocused) return;
    // The focus rectangle grows 1 px on each side and 1 px more at the bottom, and is clipped to
    // the client area before drawing.
    ui::TRect focus = r;
    focus.Inflate(1, 1);
    focus.Bottom += 1;
    ui::TRect clipped;
    ui::IntersectRect(clipped, focus, ClientRect());
    C->DrawFocusRect(clipped);
}

void TCustomDBCheckBoxEh::DrawCheckFace(ui::TCanvas* C, const ui::TRect& Rect, TCheckBoxStateEh AState, bool Pressed,
                                        bool IsMouseOver, bool IsFocused) {
    // Design time always draws the face as enabled. The border shows on hover, on focus or when
    // FAlwaysShowBorder is set, and Pressed is passed as 1 or 0.
    const bool enabled = Enabled() || ComponentState().Contains(rtl::csDesigning);
    DrawEditButtonFace(C, Rect, Color(), bfsCheckBox, Pressed ? 1 : 0, FFlat,
                       IsMouseOver || IsFocused || FAlwaysShowBorder, enabled, ToDrawState(AState));
}

}  // namespace editors
