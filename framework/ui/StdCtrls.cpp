// Buttons, check and radio boxes, labels and group boxes.
#include "framework/ui/StdCtrls.h"

#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Themes.h"

namespace ui {

// Only the first '&' not followed by another '&' counts, and a trailing '&' is never read. For
// "Save &&&As" the pair at 5–6 is skipped, the '&' at 7 is taken, and 'A' is compared without case
// to the low byte of Key.
bool IsAccel(uint16_t Key, const AnsiString& Caption) {
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = Caption[i + 1];
        return rtl::AnsiUpperChar(c) == rtl::AnsiUpperChar(static_cast<char>(Key & 0xFF));
    }
    return false;
}

// Drops each single '&' and keeps the character after it, while "&&" becomes one literal '&'. For
// example, "a&&b" gives "a&b", "&File" gives "File", and a lone trailing '&' is dropped.
AnsiString StripHotkey(const AnsiString& Caption) {
    AnsiString r;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&') {
            if (i + 1 < Caption.size() && Caption[i + 1] == '&') r += '&';
            ++i;
            if (i < Caption.size() && Caption[i] != '&') r += Caption[i];
            continue;
        }
        r += Caption[i];
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* Owner) : TWinControl(Owner) {
    // Clicks come from the button's own press handling, not from the generic mouse-up rule.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csCaptureMouse};
    SetTabStop(true);
    FColor = clBtnFace;
}

void TButtonControl::SetWordWrap(bool Value) {
    FWordWrap = Value;
    Invalidate();
}

// Two flags drive the press logic. FMouseDown means a left press began on this control, and
// FPressed means the button is drawn pushed in. Cases that return never reach
// TWinControl::DefaultHandler, while cases that break still do.
void TButtonControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (CanFocus() && !Focused()) SetFocus();
            FMouseDown = true;
            FPressed = true;
            Invalidate();
            return;
        case WM_MOUSEMOVE:
            if (FMouseDown) {
                // While the mouse is held, dragging out of the client area un-presses the button
                // and dragging back in presses it again. It repaints only when that changes.
                const bool in = PtInRect(GetClientRect(), LParamToPoint(Message.LParam));
                if (in != FPressed) {
                    FPressed = in;
                    Invalidate();
                }
            }
            return;
        case WM_LBUTTONUP: {
            // A click needs the press to have started here and the release to land inside. A
            // release with no matching press, or after dragging out, does nothing.
            const bool click = FMouseDown && PtInRect(GetClientRect(), LParamToPoint(Message.LParam));
            // Both flags are cleared before Clicked() runs, so any handler sees the button as
            // released.
            FMouseDown = FPressed = false;
            Invalidate();
            if (click && !FClicksDisabled) Clicked();
            return;
        }
        case WM_KEYDOWN:
            if (Message.WParam == VK_SPACE) {
                FPressed = true;
                Invalidate();
                return;
            }
            break;
        case WM_KEYUP:
            // FPressed is required, and WM_KILLFOCUS clears it. So a space released after focus
            // moved away does not click.
            if (Message.WParam == VK_SPACE && FPressed) {
                FPressed = false;
                Invalidate();
                if (!FClicksDisabled) Clicked();
                return;
            }
            break;
        case WM_KILLFOCUS:
            FPressed = FMouseDown = false;
            Invalidate();
            break;
        case WM_SETFOCUS:
            Invalidate();  // the focus rectangle
            break;
        case WM_GETDLGCODE: Message.Result = DLGC_BUTTON; return;
        // A newly created window always starts unchecked, and the message still goes on to the
        // base handler.
        case WM_CREATE: FWindowCheck = BST_UNCHECKED; break;
        case BM_SETCHECK:
            // Values above BST_INDETERMINATE are ignored, leaving the stored state as it was. The
            // result is 0 either way.
            if (Message.WParam <= BST_INDETERMINATE) FWindowCheck = static_cast<UINT>(Message.WParam);
            Message.Result = 0;
            return;
        case BM_GETCHECK: Message.Result = FWindowCheck; return;
        default: break;
    }
    TWinControl::DefaultHandler(Message);
}

void TButtonControl::CMDialogChar(TCMDialogKey& Message) {
    // When the caption's accelerator matches, the button takes focus and clicks only if focus
    // actually arrived. Result 1 marks the key as used.
    if (IsAccel(Message.CharCode, Caption()) && CanFocus()) {
        SetFocus();
        if (Focused()) Clicked();
        Message.Result = 1;
        return;
    }
    TWinControl::CMDialogChar(Message);
}

void TButtonControl::CMTextChanged(TMessage& Message) {
    TWinControl::CMTextChanged(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* Owner) : TButtonControl(Owner) { SetBounds(0, 0, 75, 25); }

// FActive is whether the button acts and draws as the default. It is set only when the button has
// a parent form; without one, FActive keeps its old value.
void TButton::SetDefault(bool Value) {
    FDefault = Value;
    if (TCustomForm* form = GetParentForm(this)) {
        TWinControl* active = form->ActiveControl();
        // Another focused button takes the default role away from this one. If this button is the
        // focused control, it is active even when Value is false.
        FActive = Value && !(active && active != this && active->InheritsFrom(&TButton::StaticClass()));
        if (active == this) FActive = true;
    }
    Invalidate();
}

void TButton::Click() {
    // A nonzero FModalResult is handed to the form before the base Click runs, and zero leaves the
    // form's modal result alone.
    if (TCustomForm* form = GetParentForm(this); form && FModalResult != 0) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::CMDialogKey(TCMDialogKey& Message) {
    // Enter fires only the active button and Escape only the cancel button. The key must come with
    // no Shift, Ctrl or Alt.
    const bool hit = (Message.CharCode == VK_RETURN && FActive) || (Message.CharCode == VK_ESCAPE && FCancel);
    if (hit && KeyDataToShiftState(Message.KeyData).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogKey(Message);
}

void TButton::CMFocusChanged(TCMFocusChanged& Message) {
    TWinControl* sender = Message.Sender();
    // && binds before ?:, so this asks whether the sender is a button. If focus moved to a button,
    // only that button is active; if focus moved to anything else, or there is no sender, the
    // button falls back to its FDefault setting.
    const bool active = sender && sender->InheritsFrom(&TButton::StaticClass()) ? sender == this : FDefault;
    if (active != FActive) {
        FActive = active;
        Invalidate();
    }
    TButtonControl::CMFocusChanged(Message);
}

void TButton::WMGetDlgCode(TWMGetDlgCode& Message) {
    // This lets the dialog manager tell the current default push button from the others.
    Message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TButtonControl::CMMouseEnter(TMessage& Message) {
    // Only the themed drawing has a hover look, so classic mode skips this repaint.
    if (ThemeServices().ThemesEnabled()) Invalidate();  // the hover look
    TWinControl::CMMouseEnter(Message);
}

void TButtonControl::CMMouseLeave(TMessage& Message) {
    if (ThemeServices().ThemesEnabled()) Invalidate();
    TWinControl::CMMouseLeave(Message);
}

// True only while the mouse is over this control and it is enabled.
bool TButtonControl::Hot() const { return GetMouseControl() == this && Enabled(); }

void TButton::PaintWindow(HDC DC) {
    const TRect r = GetClientRect();
    const bool themed = ThemeServices().ThemesEnabled();
    if (themed) {
        TThemedButton part = tbPushButtonNormal;
        // The states are checked in order: disabled, pressed, hot, default, then normal.
        if (!Enabled())
            part = tbPushButtonDisabled;
        else if (FPressed)
            part = tbPushButtonPressed;
        else if (Hot())
            part = tbPushButtonHot;
        else if (FActive)
            part = tbPushButtonDefaulted;
        // The client area is first filled with Color(), and the theme part is then drawn over it.
        FillRectColor(DC, r, Color());
        ThemeServices().DrawElement(DC, ThemeServices().GetElementDetails(part), r);
    } else {
        unsigned state = DFCS_BUTTONPUSH;
        if (FPressed) state |= DFCS_PUSHED;
        if (!Enabled()) state |= DFCS_INACTIVE;
        DrawFrameControl(DC, r, DFC_BUTTON, state);
        // In classic mode the default button gets an extra outline around its frame.
        if (FActive) DC->FrameRect(r);
    }
    DC->Font()->Assign(Font());
    DC->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    DC->Brush()->SetStyle(bsClear);
    TRect t = r;
    // In classic mode a pressed caption shifts one pixel right and down, so it looks pushed in.
    if (FPressed && !themed) t.Offset(1, 1);
    DrawText(DC, Caption(), t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
        TRect f = r;
        // The focus rectangle sits 4 pixels inside the edge.
        f.Inflate(-4, -4);
        DC->DrawFocusRect(f);
    }
    // The brush was set to bsClear for the caption, so it is put back to solid.
    DC->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------------------------
// Check and radio boxes

namespace {
// Draws a 13-pixel box centred vertically. With taLeftJustify the box sits at the right edge and
// the caption to its left; otherwise the box is at x 0. For example, a height of 17 gives y =
// (17−13)/2 = 2.
void PaintCheckMark(HDC DC, TButtonControl* C, unsigned Kind, bool Checked, bool Grayed, bool Pressed, bool Hot,
                    TAlignment Align) {
    const TRect r = C->ClientRect();
    const int box = 13;
    const int y = (r.Height() - box) / 2;
    const int x = Align == taLeftJustify ? r.Right - box : 0;
    DC->Brush()->SetColor(C->Color());
    DC->FillRect(r);
    const TRect boxRect = Rect(x, y, x + box, y + box);
    if (ThemeServices().ThemesEnabled()) {
        const bool radio = Kind == DFCS_BUTTONRADIO;
        // The part is built by offset from the unchecked-normal part. Checked adds 4, then
        // disabled adds 3, pressed 2 and hot 1. This relies on the layout of those enum values.
        // Grayed applies only to check boxes.
        int part = radio ? int(tbRadioButtonUncheckedNormal) : int(tbCheckBoxUncheckedNormal);
        if (Grayed && !radio)
            part = int(tbCheckBoxMixedNormal);
        else if (Checked)
            part += 4;
        if (!C->Enabled())
            part += 3;
        else if (Pressed)
            part += 2;
        else if (Hot)
            part += 1;
        ThemeServices().DrawElement(DC, {teButton, part}, boxRect);
    } else {
        unsigned state = Kind;
        // In classic mode a grayed box is also drawn checked, with the three-state look.
        if (Checked || Grayed) state |= DFCS_CHECKED;
        if (Grayed) state |= DFCS_BUTTON3STATE;
        if (Pressed) state |= DFCS_PUSHED;
        if (!C->Enabled()) state |= DFCS_INACTIVE;
        DrawFrameControl(DC, boxRect, DFC_BUTTON, state);
    }
    // The caption gets a 4-pixel gap beside the box. For example, at width 97 with taLeftJustify,
    // the text spans 0–80 and the box starts at 84.
    TRect t = Align == taLeftJustify ? Rect(0, 0, r.Right - box - 4, r.Bottom) : Rect(box + 4, 0, r.Right, r.Bottom);
    DC->Font()->Assign(C->Font());
    DC->Font()->SetColor(C->Enabled() ? C->Font()->Color() : clGrayText);
    DC->Brush()->SetStyle(bsClear);
    DrawText(DC, C->Caption(), t, DT_VCENTER | DT_SINGLELINE);
    DC->Brush()->SetStyle(bsSolid);
    if (C->Focused() && !C->Caption().empty()) {
        // The focus rectangle goes round the caption, a pixel clear of it.
        TRect f = t;
        // DT_CALCRECT keeps f's top-left corner and sets its size to the caption's measured
        // extent.
        DrawText(DC, C->Caption(), f, DT_SINGLELINE | DT_CALCRECT);
        const int h = f.Height();
        // The measured height is centred the same way DT_VCENTER centres the text.
        f.Top = (r.Height() - h) / 2;
        f.Bottom = f.Top + h;
        if (Align == taLeftJustify) f.Offset(t.Right - f.Right, 0);
        f.Inflate(1, 1);
        // The 1-pixel margin is clipped back to the client area.
        IntersectRect(f, f, r);
        DC->DrawFocusRect(f);
    }
}
}  // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* Owner) : TButtonControl(Owner) { SetBounds(0, 0, 97, 17); }

// Setting the same state again is a no-op, so Click only fires on a real change. FClicksDisabled
// lets the state change silently.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    if (!FClicksDisabled) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    switch (FState) {
        case cbUnchecked: SetState(cbChecked); break;
        // Each toggle moves from unchecked to checked. From checked it goes to grayed if
        // FAllowGrayed is set, otherwise to unchecked, and grayed goes back to unchecked.
        case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
        case cbGrayed: SetState(cbUnchecked); break;
    }
}

void TCustomCheckBox::PaintWindow(HDC DC) {
    // A grayed box is passed as not checked, so the mixed look is chosen instead.
    PaintCheckMark(DC, this, DFCS_BUTTONCHECK, FState == cbChecked, FState == cbGrayed, FPressed, Hot(), FAlignment);
}

TRadioButton::TRadioButton(TComponent* Owner) : TButtonControl(Owner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // Only a checked radio button is a tab stop, so tabbing reaches one button per parent.
    SetTabStop(Value);
    Invalidate();
    // Checking a radio button unchecks every other TRadioButton under the same parent. Those calls
    // pass false, so they neither recurse further nor click. Only checking fires Click.
    if (Value) {
        if (FParent) {
            for (int i = 0; i < FParent->ControlCount(); ++i) {
                auto* other = dynamic_cast<TRadioButton*>(FParent->Controls(i));
                if (other && other != this) other->SetChecked(false);
            }
        }
        if (!FClicksDisabled) Click();
    }
}

void TRadioButton::WMGetDlgCode(TWMGetDlgCode& Message) { Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON; }

void TRadioButton::PaintWindow(HDC DC) {
    // A radio button always draws its circle on the left.
    PaintCheckMark(DC, this, DFCS_BUTTONRADIO, FChecked, false, FPressed, Hot(), taRightJustify);
}

// ---------------------------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* Owner) : TGraphicControl(Owner) {
    // The label counts as opaque because Paint fills its background; SetTransparent switches this.
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    // A free notification is registered on the focus control so Notification can clear the pointer
    // when that control is removed. The old registration is dropped first.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, rtl::TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == rtl::TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    // Turning on DT_NOPREFIX shows each '&' literally, which changes the measured width.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

unsigned TCustomLabel::TextFlags() const {
    // DT_NOPREFIX makes '&' print as itself instead of underlining the next character.
    unsigned f = FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    if (!FShowAccelChar) f |= DT_NOPREFIX;
    if (FAlignment == taCenter)
        f |= DT_CENTER;
    else if (FAlignment == taRightJustify)
        f |= DT_RIGHT;
    return f;
}

void TCustomLabel::AdjustBounds() {
    // It does nothing unless AutoSize is on.
    if (!FAutoSize) return;
    TCanvas measure;
    measure.Font()->Assign(Font());
    // With word wrap the width stays fixed and only the height is measured. Otherwise width 0 lets
    // DT_CALCRECT grow the rectangle to fit the text.
    TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
    // An empty caption is measured as one space, so the label keeps a line's height.
    AnsiString text = Caption().empty() ? AnsiString(" ") : Caption();
    measure.DrawText(text, r, TextFlags() | DT_CALCRECT);
    int left = Left();
    // Right alignment keeps the right edge fixed, and centring keeps the middle fixed. For
    // example, Left 10, Width 65 and a text width of 40 give a new left of 35, so the right edge
    // stays at 75.
    if (FAlignment == taRightJustify)
        left += Width() - r.Width();
    else if (FAlignment == taCenter)
        left += (Width() - r.Width()) / 2;
    SetBounds(left, Top(), FWordWrap ? Width() : r.Width(), r.Height());
}

void TCustomLabel::Paint() {
    TCanvas* c = Canvas();
    const TRect client = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(Color());
        c->FillRect(client);
    }
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    TRect r = client;
    // For tlCenter and tlBottom the text is measured first and moved down. For example, a height
    // of 17 with text 13 high, centred, gives dy = 2.
    if (FLayout != TTextLayout::tlTop) {
        TRect calc = r;
        c->DrawText(Caption(), calc, TextFlags() | DT_CALCRECT);
        const int dy = FLayout == TTextLayout::tlCenter ? (r.Height() - calc.Height()) / 2 : r.Height() - calc.Height();
        r.Top += dy;
    }
    c->DrawText(Caption(), r, TextFlags());
    c->Brush()->SetStyle(bsSolid);
}

void TCustomLabel::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_DIALOGCHAR) {
        // The character is taken from WParamLo, and a hidden accelerator (FShowAccelChar false)
        // never matches. The label passes focus to FFocusControl instead of taking it.
        if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Message.WParamLo, Caption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        // CM_DIALOGCHAR never reaches TGraphicControl::Dispatch, whether or not it matched.
        return;
    }
    TGraphicControl::Dispatch(Message);
}

void TCustomLabel::CMTextChanged(TMessage& Message) {
    TGraphicControl::CMTextChanged(Message);
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::CMFontChanged(TMessage& Message) {
    TGraphicControl::CMFontChanged(Message);
    // A font change re-measures the label when AutoSize is on.
    AdjustBounds();
}

// ---------------------------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* Owner) : TCustomControl(Owner) {
    FControlStyle =
        TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
    FColor = clBtnFace;
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
    // Aligned children stay inside the frame and below the caption.
    const int h = MeasureTextMetrics().tmHeight;
    // Aligned children keep 2 pixels clear of the frame on the sides and bottom. At the top they
    // keep a full text height clear, below the caption.
    Rect.Left += 2;
    Rect.Top += h;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
    TCustomControl::AlignControls(AControl, Rect);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    const int h = c->TextHeight("0");
    // The frame's top edge starts half a text height down, so the line runs through the middle of
    // the caption.
    TRect r = Rect(0, h / 2 - 1, Width(), Height());
    if (ThemeServices().ThemesEnabled())
        ThemeServices().DrawElement(
            c, ThemeServices().GetElementDetails(Enabled() ? tbGroupBoxNormal : tbGroupBoxDisabled), r);
    else
        DrawEdge(c, r, EDGE_ETCHED, BF_RECT);
    if (!Caption().empty()) {
        // The rectangle starts 8 pixels in with zero width, and DT_CALCRECT widens it to the
        // caption. The caption is then drawn over the frame line with the brush set to the box's
        // colour.
        TRect t = Rect(8, 0, 8, h);
        c->DrawText(Caption(), t, DT_SINGLELINE | DT_CALCRECT);
        c->Brush()->SetColor(Color());
        c->DrawText(Caption(), t, DT_SINGLELINE);
    }
}

void TCustomGroupBox::CMDialogChar(TCMDialogKey& Message) {
    if (IsAccel(Message.CharCode, Caption()) && CanFocus()) {
        // A matching accelerator calls SelectFirst instead of clicking the box, and marks the key
        // as used.
        SelectFirst();
        Message.Result = 1;
        return;
    }
    TCustomControl::CMDialogChar(Message);
}

void TCustomGroupBox::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    // A new caption changes what is drawn over the frame, so the box is repainted.
    Invalidate();
}

}  // namespace ui
