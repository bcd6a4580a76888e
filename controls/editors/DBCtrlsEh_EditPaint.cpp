// The edit base's furniture: the button strip and the main button's drop-down, the image at the
// left, the flat border, the owner-drawn text and the required-value line.
#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/editors/DBCtrlsEh.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace editors {

// ---------------------------------------------------------------------------------------------
// Rectangles

bool TCustomDBEditEh::PlainLineBorder() const { return !Ctl3D() && BorderStyle() == ui::TBorderStyle::bsSingle; }

// The strip loses one pixel at the top, right and bottom under a plain line border, but never at
// the left. For example, a client of (0,0,100,21) becomes (0,1,99,20).
ui::TRect TCustomDBEditEh::ButtonStripRect() const {
    ui::TRect c = GetClientRect();
    // A plain line border leaves a pixel of the client area around the strip.
    if (PlainLineBorder()) {
        c.Top += 1;
        c.Right -= 1;
        c.Bottom -= 1;
    }
    return c;
}

// The rightmost FButtonsWidth pixels of the strip, with separators included. Left is clamped at 0,
// so a strip wider than the control starts at the edge. For example, Right 99 with FButtonsWidth
// 34 gives Left 65.
ui::TRect TCustomDBEditEh::ButtonsAreaRect() const {
    const ui::TRect c = ButtonStripRect();
    return ui::Rect(std::max(0, c.Right - FButtonsWidth), c.Top, c.Right, c.Bottom);
}

// The area runs from x 0 to FImageWidth over the full client height. It is zero-wide when
// UpdateImageWidth found no image to show.
ui::TRect TCustomDBEditEh::ImageAreaRect() const { return ui::Rect(0, 0, FImageWidth, GetClientRect().Bottom); }

// The text area lies between the image and the buttons. Its right edge is clamped to at least
// FImageWidth, so the rectangle never inverts when the buttons reach over the image.
void TCustomDBEditEh::TextAreaRect(ui::TRect& R) {
    const ui::TRect c = GetClientRect();
    R = ui::Rect(FImageWidth, 0, std::max(FImageWidth, ButtonsAreaRect().Left), c.Bottom);
}

// This rectangle is used only for owner-drawn text. A plain line border insets it by one pixel at
// the left, top and bottom, and two pixels are left before the buttons instead of one. For
// example, client right 100, buttons 17 and no image give (1,1,81,Bottom-1).
ui::TRect TCustomDBEditEh::OwnerDrawTextRect() const {
    const ui::TRect c = GetClientRect();
    if (PlainLineBorder())
        return ui::Rect(FImageWidth + 1, 1, std::max(FImageWidth + 1, c.Right - FButtonsWidth - 2), c.Bottom - 1);
    return ui::Rect(FImageWidth, 0, std::max(FImageWidth, c.Right - FButtonsWidth - 1), c.Bottom);
}

// Without a window there is nothing to set; CreateWnd calls this again. EM_SETRECTNP changes the
// formatting rectangle without a redraw, and EM_SCROLLCARET then brings the caret back into the
// narrowed rectangle.
void TCustomDBEditEh::UpdateEditRect() {
    if (!HandleAllocated()) return;
    ui::TRect r;
    TextAreaRect(r);
    Perform(ui::EM_SETRECTNP, 0, reinterpret_cast<ui::LPARAM>(&r));
    Perform(ui::EM_SCROLLCARET);
}

namespace {
// The area goes with the list, not with what it holds yet: images added later must find their
// room, not paint over the text.
bool ImageShows(const TEditImageEh* Image) { return Image && Image->Visible() && Image->Images(); }
}  // namespace

// Four pixels are added to the explicit Width, or to the list's image width when Width is not
// positive. For example, 16-pixel images give 20. PaintWindow takes two pixels back on each side.
void TCustomDBEditEh::UpdateImageWidth() {
    if (ImageShows(FEditImage.get()))
        FImageWidth = (FEditImage->Width() > 0 ? FEditImage->Width() : FEditImage->Images()->Width()) + 4;
    else
        FImageWidth = 0;
}

// ---------------------------------------------------------------------------------------------
// Window creation and size

void TCustomDBEditEh::CreateParams(ui::TCreateParams& Params) {
    ui::TCustomMaskEdit::CreateParams(Params);
    // A multi-line edit keeps the formatting rectangle the buttons and the image leave; a
    // password needs the single-line edit, which hides its characters.
    if (PasswordChar() == 0) Params.Style |= ui::ES_MULTILINE;
    // Without horizontal auto-scroll, the multi-line edit wraps lines at the right edge of the
    // formatting rectangle.
    if (FWordWrap) Params.Style &= ~static_cast<uint32_t>(ui::ES_AUTOHSCROLL);
    // Wrapped text is aligned by the edit itself; otherwise the window is left-aligned and other
    // alignments are drawn by the editor while it is not focused.
    Params.Style &= ~static_cast<uint32_t>(ui::ES_CENTER | ui::ES_RIGHT);
    if (FWordWrap) {
        if (Alignment() == ui::TAlignment::taRightJustify) Params.Style |= ui::ES_RIGHT;
        if (Alignment() == ui::TAlignment::taCenter) Params.Style |= ui::ES_CENTER;
    }
}

void TCustomDBEditEh::CreateWnd() {
    // The image width must be known before LayoutEditButtons runs, because the layout ends by
    // setting the edit rectangle from FImageWidth and FButtonsWidth.
    ui::TCustomMaskEdit::CreateWnd();
    UpdateFixedHeight();
    UpdateBorderHot();
    UpdateImageWidth();
    LayoutEditButtons();
    UpdateImageIndex();
    UpdateEditRect();
}

void TCustomDBEditEh::WMSize(ui::TWMSize& Message) {
    // The strip's height follows the client height, so the buttons are laid out again after every
    // resize.
    ui::TCustomMaskEdit::WMSize(Message);
    LayoutEditButtons();
    UpdateEditRect();
}

void TCustomDBEditEh::AdjustHeight() {
    // This applies only to fixed-height, auto-sized controls with a single border. The height is
    // the font's text height, raised to the image height when the image asks for it, plus a border
    // allowance. For example, with SM_CYBORDER 1, Ctl3D and flat, the allowance is 1*(8-2)=6, so
    // tmHeight 13 gives 19.
    if (!FControlStyle.Contains(ui::csFixedHeight) || !AutoSize() || BorderStyle() != ui::TBorderStyle::bsSingle)
        return;
    int textHeight = MeasureTextMetrics().tmHeight;
    if (ImageShows(FEditImage.get()) && FEditImage->UseImageHeight())
        textHeight = std::max(textHeight, FEditImage->Images()->Height());
    // The allowance of a single border (three-dimensional or a plain line), two pixels less when flat.
    const int allowance = ui::GetSystemMetrics(ui::SM_CYBORDER) * ((Ctl3D() ? 8 : 6) - (FFlat ? 2 : 0));
    const int h = textHeight + allowance;
    // The height is set only when it differs, which avoids a needless resize and the relayout that
    // WMSize would trigger.
    if (h != Height()) SetHeight(h);
}

// ---------------------------------------------------------------------------------------------
// Button strip

TEditButtonEh* TCustomDBEditEh::ButtonOfIndex(int Index) const {
    // Index 0 is the main button and index n is collection item n-1. This matches the order of
    // FEditButtonControlList.
    if (Index == 0) return FEditButton.get();
    return FEditButtons->Items(Index - 1);
}

// A linear search that returns -1 when Sender is none of the strip's controls.
int TCustomDBEditEh::ButtonIndexOf(rtl::TObject* Sender) const {
    for (size_t i = 0; i < FEditButtonControlList.size(); ++i)
        if (FEditButtonControlList[i].EditButtonControl == Sender) return static_cast<int>(i);
    return -1;
}

void TCustomDBEditEh::EditButtonChanged() {
    if (HandleAllocated()) LayoutEditButtons();
}

void TCustomDBEditEh::LayoutEditButtons() {
    // FLayingOut stops the layout from re-entering while the children are being changed. The
    // destructor of TDone clears the flag on every exit, including an exception.
    if (FLayingOut || !FEditButton || !FEditButtons) return;
    FLayingOut = true;
    struct TDone {
        bool& F;
        ~TDone() { F = false; }
    } done{FLayingOut};

    const ui::TRect client = ButtonStripRect();
    const int avail = client.Height();
    int h = INT_MAX;
    const size_t need = static_cast<size_t>(FEditButtons->Count()) + 1;
    // The list is kept at one entry per button, main button included. Surplus entries free both
    // their control and their separator shape.
    while (FEditButtonControlList.size() > need) {
        TEditButtonControlLineRec e = FEditButtonControlList.back();
        FEditButtonControlList.pop_back();
        rtl::TObject::Free(e.EditButtonControl);
        rtl::TObject::Free(e.ButtonLine);
    }
    // Each new entry gets a button control and a one-pixel TShape separator, both owned by and
    // parented to this editor.
    while (FEditButtonControlList.size() < need) {
        TEditButtonControlLineRec e;
        e.EditButtonControl = CreateEditButtonControl();
        e.ButtonLine = rtl::Create<ui::TShape>(this);
        e.ButtonLine->SetParent(this);
        FEditButtonControlList.push_back(e);
    }
    // Widths are collected in this first pass because the second pass places the controls from the
    // right edge leftwards.
    std::vector<int> widths(need, 0);
    for (size_t i = 0; i < need; ++i) {
        TEditButtonEh* b = ButtonOfIndex(static_cast<int>(i));
        TEditButtonControlLineRec& e = FEditButtonControlList[i];
        TEditButtonControlEh* c = e.EditButtonControl;
        // The tag holds the control's index in the list; PostDropDownClosed sends the first
        // control's tag.
        c->SetTag(static_cast<intptr_t>(i));
        c->SetVisible(b->Visible());
        c->SetEnabled(b->Enabled());
        c->SetStyle(b->Style());
        c->SetGlyph(b->Glyph());
        c->SetNumGlyphs(b->NumGlyphs());
        c->SetHint(b->Hint());
        c->SetFlat(FFlat);
        // A hidden button keeps width 0, so it takes no room in the strip and plays no part in the
        // common height h.
        int w = 0;
        if (b->Visible()) {
            if (b->Width() > 0)
                w = b->Width();
            else if (FFlat)
                w = FlatButtonWidth();
            else
                w = ui::GetSystemMetrics(ui::SM_CXVSCROLL);
            // Width * 3 / 2 rounded to the nearest, halves to even.
            const int r = static_cast<int>(std::nearbyint(w * 1.5));
            // A strip no taller than one and a half times the button width gives the button the
            // full strip height. A taller strip uses EditButtonHeightForWidth. For example, width
            // 17 gives r 26, so a strip of 21 yields 21. The common h is the smallest height among
            // the visible buttons.
            const int bh = avail <= r ? avail : EditButtonHeightForWidth(w, FFlat);
            h = std::min(h, bh);
        }
        widths[i] = w;
        // A separator line is shown only beside a visible button of a flat editor.
        const bool line = b->Visible() && FFlat;
        e.ButtonLine->SetVisible(line);
        e.ButtonLine->SetWidth(line ? 1 : 0);
        // The handlers are assigned again on every layout, so controls created earlier and
        // controls created now all route to this editor's methods.
        c->SetOnDown([this](rtl::TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
            EditButtonMouseDown(Sender, TopButton, AutoRepeat, Handled);
        });
        c->OnClick = [this](rtl::TObject* Sender) { EditButtonClick(Sender); };
        c->OnMouseMove = [this](rtl::TObject* Sender, ui::TShiftState Shift, int X, int Y) {
            EditButtonMouseMove(Sender, Shift, X, Y);
        };
        c->OnMouseUp = [this](rtl::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
            EditButtonMouseUp(Sender, Button, Shift, X, Y);
        };
    }
    // Without a visible button the strip is empty; its height is the area's.
    if (h == INT_MAX) h = avail;
    int x = client.Right;
    // Each button is placed first and then its separator to its left. For example, from Right 99,
    // button 1 (width 15) goes at 84 with its line at 83, and button 0 (width 17) goes at 66 with
    // its line at 65. FButtonsWidth then becomes 34, and the main button ends up leftmost.
    for (size_t i = need; i-- > 0;) {
        TEditButtonControlLineRec& e = FEditButtonControlList[i];
        const int w = widths[i];
        e.EditButtonControl->SetBounds(x - w, client.Top, w, h);
        x -= w;
        const int lw = e.ButtonLine->Visible() ? 1 : 0;
        e.ButtonLine->SetBounds(x - lw, client.Top, lw, h);
        x -= lw;
    }
    FButtonsWidth = client.Right - x;
    FButtonHeight = h;
    UpdateEditButtonControls();
    UpdateEditRect();
    Invalidate();
}

void TCustomDBEditEh::UpdateEditButtonControls() {
    if (!FEditButton || !FEditButtons) return;
    // The list can be longer than the collection until the next layout, so the loop stops past the
    // last existing button. An enabled editor follows each button's own Enabled, and a disabled
    // one uses ButtonEnabled(). The separator takes the button face colour when hot and otherwise
    // blends into the editor colour.
    for (size_t i = 0; i < FEditButtonControlList.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index > FEditButtons->Count()) break;
        TEditButtonEh* b = ButtonOfIndex(index);
        TEditButtonControlLineRec& e = FEditButtonControlList[i];
        e.EditButtonControl->SetEnabled(Enabled() ? b->Enabled() : ButtonEnabled());
        e.EditButtonControl->SetActive(FBorderHot);
        e.ButtonLine->Pen()->SetColor(FBorderHot ? ui::clBtnFace : Color());
    }
}

void TCustomDBEditEh::EditButtonMouseDown(rtl::TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
    // Focus is taken first. Handled starts false, and a press from an unknown control is ignored.
    if (CanFocus() && !Focused()) SetFocus();
    Handled = false;
    const int index = ButtonIndexOf(Sender);
    if (index < 0) return;
    TEditButtonEh* b = ButtonOfIndex(index);
    TEditButtonControlEh* c = FEditButtonControlList[static_cast<size_t>(index)].EditButtonControl;
    auto popupMenu = [&]() {
        if (!b->DropdownMenu()) return false;
        // A right-aligned menu is placed by its right edge: the button's right edge then.
        const bool right = b->DropdownMenu()->Alignment() == ui::TPopupAlignment::paRight;
        // The popup point is the button's bottom-left corner, or its bottom-right for a
        // right-aligned menu, in screen coordinates.
        const ui::TPoint p = c->ClientToScreen(ui::Point(right ? c->Width() : 0, c->Height()));
        b->DropdownMenu()->SetPopupComponent(this);
        b->DropdownMenu()->Popup(p.X, p.Y);
        // The menu took the press: the click it would make on the button is not wanted.
        DiscardPendingClickOnControl(c);
        // This releases the button's pressed state as though the mouse had been let go over it.
        c->Perform(ui::WM_LBUTTONUP, 0, 0);
        return true;
    };
    // For the main button the order is: OnButtonDown, then the drop-down menu, then the editor's
    // own drop-down, unless the button has an Action. For other buttons, their OnDown runs and
    // then the menu.
    if (index == 0) {
        if (OnButtonDown) OnButtonDown(this, TopButton, AutoRepeat, Handled);
        if (Handled) return;
        if (popupMenu()) return;
        if (!b->Action()) EditButtonDown(!TopButton);
    } else {
        if (b->OnDown) b->OnDown(b, TopButton, AutoRepeat, Handled);
        if (!Handled) popupMenu();
    }
}

// This is an empty hook for descendants to override.
void TCustomDBEditEh::EditButtonMouseMove(rtl::TObject*, ui::TShiftState, int, int) {}

bool TCustomDBEditEh::PassWheelToDropDown(ui::TMessage& Message, ui::TWinControl* DropDown) {
    // The wheel is forwarded only to an existing, visible drop-down. A zero result counts as not
    // taken and leaves the message to the caller.
    if (Message.Msg != ui::WM_MOUSEWHEEL || !DropDown || !DropDown->HandleAllocated() || !DropDown->IsWindowVisible())
        return false;
    const ui::LRESULT r = DropDown->Perform(ui::CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    if (r == 0) return false;
    Message.Result = r;
    return true;
}

void TCustomDBEditEh::ShowDropDownUnder(ui::TWinControl* DropDown, TDropDownAlign Align) {
    // SWP_NOACTIVATE leaves activation with the editor's form while the drop-down is shown under
    // the editor.
    const ui::TPoint p = PlaceDropDownUnderControl(this, DropDown, Align);
    DropDown->SetWindowPos(p.X, p.Y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOACTIVATE | ui::SWP_SHOWWINDOW);
    DropDown->SetVisible(true);
}

void TCustomDBEditEh::HideDropDown(ui::TWinControl* DropDown) {
    // The drop-down is hidden in place, without a move, resize, z-order change or activation.
    DropDown->SetWindowPos(
        0, 0, 0, 0, ui::SWP_HIDEWINDOW | ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    DropDown->SetVisible(false);
}

void TCustomDBEditEh::PostDropDownClosed() {
    // The notification is posted rather than sent, so it is handled after the current message.
    // WParam is the first control's tag, which the layout sets to 0.
    if (HandleAllocated() && !ButtonControls().empty())
        ui::PostMessage(Handle(), WM_DROPDOWNCLOSEDEh,
                        static_cast<ui::WPARAM>(ButtonControls().front().EditButtonControl->Tag()), 0);
}

bool TCustomDBEditEh::PassKeyToDropDown(ui::TMessage& Message, ui::TWinControl* DropDown,
                                        const std::function<bool(ui::WPARAM Code)>& Takes) {
    // Only key-down, char and system key-down messages whose code Takes accepts are passed on. The
    // drop-down's result becomes this message's result. DropDown must not be null, because it is
    // dereferenced first.
    if (!DropDown->HandleAllocated() ||
        (Message.Msg != ui::WM_KEYDOWN && Message.Msg != ui::WM_CHAR && Message.Msg != ui::WM_SYSKEYDOWN) ||
        !Takes(Message.WParam))
        return false;
    Message.Result = ui::SendMessage(DropDown->Handle(), Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TCustomDBEditEh::CloseDropDownOnCancelMode(ui::TControl* Sender, ui::TWinControl* DropDown) {
    // Cancel mode coming from the editor, the drop-down or a child of either keeps the drop-down
    // open. Any other sender closes it without accepting.
    if (Sender == this || Sender == DropDown || ContainsControl(Sender) ||
        (Sender && DropDown->ContainsControl(Sender)))
        return;
    CloseUp(false);
}

bool TCustomDBEditEh::WantDropDownKey(ui::TCMWantSpecialKey& Message, bool DropDownOpen) {
    // Return and Escape are claimed only while the drop-down is open, so the editor receives them
    // and the form does not.
    if (!DropDownOpen || (Message.CharCode != ui::VK_RETURN && Message.CharCode != ui::VK_ESCAPE)) return false;
    Message.Result = 1;
    return true;
}

bool TCustomDBEditEh::ListStyleMouse(ui::TMessage& Message, const std::function<void()>& LeftDown,
                                     const std::function<void()>& LeftUp) {
    // Only mouse-button messages are handled here. A press in the button area falls through to
    // normal handling.
    switch (Message.Msg) {
        case ui::WM_LBUTTONDOWN:
        case ui::WM_LBUTTONUP:
        case ui::WM_LBUTTONDBLCLK:
        case ui::WM_RBUTTONDOWN:
        case ui::WM_RBUTTONDBLCLK:
        case ui::WM_RBUTTONUP:
        case ui::WM_MBUTTONDOWN:
        case ui::WM_MBUTTONDBLCLK:
        case ui::WM_MBUTTONUP: break;
        default: return false;
    }
    const ui::TPoint p = ui::LParamToPoint(Message.LParam);
    if (ui::PtInRect(ButtonsAreaRect(), p)) return false;
    // Left down and left up go to the callbacks, with LeftUp optional. Right up becomes a
    // context-menu request at the screen point. Every other button message in the text area is
    // swallowed, because true is returned.
    if (Message.Msg == ui::WM_LBUTTONDOWN) {
        LeftDown();
    } else if (Message.Msg == ui::WM_LBUTTONUP) {
        if (LeftUp) LeftUp();
    } else if (Message.Msg == ui::WM_RBUTTONUP) {
        const ui::TPoint s = ClientToScreen(p);
        Perform(ui::WM_CONTEXTMENU, reinterpret_cast<ui::WPARAM>(Handle()), ui::PointToLParam(s.X, s.Y));
    }
    return true;
}

bool TCustomDBEditEh::FocusLeavesDropDown(const ui::TWMKillFocus& Message, ui::TWinControl* DropDown) {
    // Focus is leaving unless it moves to the drop-down's own window. A missing drop-down, or one
    // without a handle, counts as leaving.
    return !(DropDown && DropDown->HandleAllocated() &&
             reinterpret_cast<ui::HWND>(Message.FocusedWnd) == DropDown->Handle());
}

bool TCustomDBEditEh::PassButtonDragToDropDown(rtl::TObject* Sender, int X, int Y, ui::TWinControl* DropDown) {
    // This works only while the drop-down is visible and the main button, pressed and still
    // holding capture, is being dragged.
    if (!DropDown || !DropDown->HandleAllocated() || !DropDown->IsWindowVisible()) return false;
    if (ButtonIndexOf(Sender) != 0) return false;
    auto* button = static_cast<ui::TControl*>(FEditButtonControlList.front().EditButtonControl);
    if (!button->MouseCapture()) return false;
    const ui::TPoint p = DropDown->ScreenToClient(button->ClientToScreen(ui::Point(X, Y)));
    // A point outside the drop-down leaves the drag with the button.
    if (!ui::PtInRect(DropDown->ClientRect(), p)) return false;
    // The drag leaves the button for the drop-down, which takes it on as its own press.
    button->Perform(ui::WM_CANCELMODE);
    if (button->MouseCapture()) button->SetMouseCapture(false);
    DropDown->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::PointToLParam(p.X, p.Y));
    return true;
}

void TCustomDBEditEh::EditButtonMouseUp(rtl::TObject* Sender, ui::TMouseButton, ui::TShiftState, int X, int Y) {
    auto* c = dynamic_cast<ui::TControl*>(Sender);
    // A release outside the button clears the flag. It survives only a release over the button,
    // where the click that follows consumes it.
    if (c && !ui::PtInRect(c->ClientRect(), ui::Point(X, Y))) FDroppedDownByPress = false;
}

void TCustomDBEditEh::EditButtonDown(bool) {
    // An up-down main button never drops down, and an open drop-down is not opened again. The flag
    // marks the drop-down as opened by this press.
    if (FEditButton->Style() == ebsUpDownEh || FDroppedDown) return;
    DropDown();
    FDroppedDownByPress = true;
}

void TCustomDBEditEh::EditButtonClick(rtl::TObject* Sender) {
    const int index = ButtonIndexOf(Sender);
    bool handled = false;
    if (index == 0) {
        FEditButton->Click(Sender, handled);
        if (!handled && OnButtonClick) OnButtonClick(this, handled);
    } else if (index > 0) {
        ButtonOfIndex(index)->Click(Sender, handled);
    }
    // The drop-down closes only on a main-button click that nothing handled, while it is open and
    // was not opened by this same press. For example, the first press opens it and its click only
    // clears the flag; the next click closes it.
    if (!handled && FDroppedDown && !FDroppedDownByPress && index == 0) CloseUp(false);
    FDroppedDownByPress = false;
}

void TCustomDBEditEh::DropDown() {
    // The base drop-down only shows the main button held down and closes the MRU list; CloseUp
    // releases the button again.
    if (!FEditButtonControlList.empty()) FEditButtonControlList.front().EditButtonControl->SetHeldDown(true);
    CloseMRUList(false);
}

void TCustomDBEditEh::CloseUp(bool) {
    if (!FEditButtonControlList.empty()) FEditButtonControlList.front().EditButtonControl->SetHeldDown(false);
}

// ---------------------------------------------------------------------------------------------
// Border

void TCustomDBEditEh::UpdateBorderHot() {
    // While loading, the properties may not all be read yet, so the hot state waits.
    if (ComponentState().Contains(rtl::csLoading)) return;
    const bool hot = ComponentState().Contains(rtl::csDesigning) || FEditFocused || FMouseAbove || FAlwaysShowBorder;
    if (hot != FBorderHot) {
        FBorderHot = hot;
        // Only the flat, 3D, single-border frame looks different when hot, so only that frame is
        // repainted. The button controls are updated on every call, whether or not the state
        // changed.
        if (BorderStyle() == ui::TBorderStyle::bsSingle && Ctl3D() && FFlat && HandleAllocated()) InvalidateFrame();
    }
    UpdateEditButtonControls();
}

void TCustomDBEditEh::WMNCPaint(ui::TMessage& Message) {
    // Other border styles, or a control without a window, use the edit's own frame painting.
    if (!(FFlat && Ctl3D() && BorderStyle() == ui::TBorderStyle::bsSingle) || !HandleAllocated()) {
        ui::TCustomMaskEdit::WMNCPaint(Message);
        return;
    }
    ui::TWindowDC wdc(Handle(), true);
    if (!wdc) return;
    ui::HDC dc = wdc.DC();
    // The client area is excluded from clipping, so only the two-pixel frame is painted. The outer
    // ring is a sunken edge when hot and otherwise button face; the inner ring is always button
    // face.
    dc->ExcludeClipRect(ClientRectInWindow());
    ui::TRect r = ui::Rect(0, 0, Width(), Height());
    if (FBorderHot)
        ui::DrawEdge(dc, r, ui::BDR_SUNKENOUTER, ui::BF_RECT);
    else
        ui::FrameRectColor(dc, r, ui::clBtnFace);
    r.Inflate(-1, -1);
    ui::FrameRectColor(dc, r, ui::clBtnFace);
}

void TCustomDBEditEh::WMSetCursor(ui::TWMSetCursor& Message) {
    if (Message.CursorWnd == Handle() && Message.HitTest == ui::HTCLIENT) {
        const ui::TPoint p = ScreenToClient(ui::GetCursorPos());
        // The buttons and a shown image get the arrow cursor, while the text area keeps the edit's
        // cursor. A result of 1 stops the default handling.
        if (ui::PtInRect(ButtonsAreaRect(), p) || (FImageWidth > 0 && ui::PtInRect(ImageAreaRect(), p))) {
            ui::SetCursorShape(ui::crArrow);
            Message.Result = 1;
            return;
        }
    }
    ui::TCustomMaskEdit::WMSetCursor(Message);
}

// ---------------------------------------------------------------------------------------------
// Image

void TCustomDBEditEh::UpdateImageIndex() {
    if (!FEditImage || !ImageShows(FEditImage.get())) return;
    int index = DefaultImageIndex();
    const Variant v = Value();
    // A numeric Value picks the index, so 2.5 gives 2 and 3.5 gives 4. Any other type, Null
    // included, keeps DefaultImageIndex. OnGetImageIndex may still change the index either way.
    switch (v.VType()) {
        case rtl::varSmallint:
        case rtl::varInteger:
        case rtl::varSingle:
        case rtl::varDouble:
        case rtl::varCurrency: {
            // Rounded as numbers are everywhere else: halves to even. A value beyond any index
            // keeps the default.
            const double r = rtl::RoundHalfEven(v.AsDouble());
            if (r >= INT_MIN && r <= INT_MAX) index = static_cast<int>(r);
            break;
        }
        default: break;
    }
    if (FOnGetImageIndex) FOnGetImageIndex(this, index);
    FEditImage->SetImageIndex(index);
}

// ---------------------------------------------------------------------------------------------
// Painting

AnsiString TCustomDBEditEh::PaintCopyText() {
    // At design time without an active link the component's name is shown. A paint copy with a
    // field shows the field's display text in the editor's character case. Everything else shows
    // the edit text.
    if (ComponentState().Contains(rtl::csDesigning) && !FDataLink->IsActive()) return Name();
    db::TField* f = Field();
    if (ControlState().Contains(ui::csPaintCopy) && f) {
        switch (CharCase()) {
            case ui::ecUpperCase: return rtl::AnsiUpperCase(f->DisplayText());
            case ui::ecLowerCase: return rtl::AnsiLowerCase(f->DisplayText());
            default: return f->DisplayText();
        }
    }
    return EditText();
}

bool TCustomDBEditEh::OwnerDrawsText() const {
    const bool paintCopy = ControlState().Contains(ui::csPaintCopy);
    const bool designNoLink = ComponentState().Contains(rtl::csDesigning) && !FDataLink->IsActive();
    const bool native = Alignment() == ui::TAlignment::taLeftJustify || FEditFocused || FWordWrap;
    // The editor draws the text itself when painting a copy, when designing unlinked, or when a
    // centred or right alignment is shown unfocused without word wrap. For example,
    // right-justified and unfocused gives true.
    return !(native && !paintCopy && !designNoLink);
}

void TCustomDBEditEh::PaintOwnerDrawnText(ui::TCanvas* C) {
    C->Font()->Assign(Font());
    ui::TRect client = GetClientRect();
    if (PlainLineBorder()) {
        ui::FrameRectColor(C, client, ui::clWindowFrame);
        client.Inflate(-1, -1);
    }
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(ui::bsSolid);
    C->FillRect(client);
    if (!Enabled()) C->Font()->SetColor(ui::clGrayText);
    AnsiString text = PaintCopyText();
    // The password character replaces every character, so the text keeps its length.
    if (PasswordChar() != 0) text.assign(text.size(), PasswordChar());
    const ui::TRect r = OwnerDrawTextRect();
    // The inset is none for bsNone, 1 with Ctl3D and 2 otherwise. The horizontal margin also adds
    // the edit's left margin from the low word of EM_GETMARGINS.
    const int inset = BorderStyle() == ui::TBorderStyle::bsNone ? 0 : (Ctl3D() ? 1 : 2);
    const int marginX = inset + static_cast<int>(Perform(ui::EM_GETMARGINS) & 0xFFFF);
    const int marginY = inset;
    const int tw = C->TextWidth(text);
    // Measured from the image's edge, or the text rectangle would cut off the start of the text.
    int x = FImageWidth + marginX;
    switch (Alignment()) {
        // For example, r.Right 81, text width 30 and marginX 3 give x 48 for right alignment.
        // Centring with no image gives (81-30)/2 = 25, with no margin applied.
        case ui::TAlignment::taRightJustify: x = r.Right - tw - marginX; break;
        case ui::TAlignment::taCenter: x = FImageWidth + (r.Right - FImageWidth - tw) / 2; break;
        default: break;
    }
    // A clear brush draws the text over the fill without its own background; the solid brush is
    // then restored for later painting.
    C->Brush()->SetStyle(ui::bsClear);
    C->TextRect(r, x, marginY, text);
    C->Brush()->SetStyle(ui::bsSolid);
}

void TCustomDBEditEh::PaintWindow(ui::HDC DC) {
    if (OwnerDrawsText())
        PaintOwnerDrawnText(DC);
    else
        ui::TCustomMaskEdit::PaintWindow(DC);
    // The edit fills its whole client area, so the image and the line go on top of it.
    if (ImageShows(FEditImage.get()) && FEditImage->ImageIndex() >= 0) {
        // The image is inset by two pixels at each side, which matches the four pixels
        // UpdateImageWidth added, and by one pixel vertically.
        ui::TRect r = ImageAreaRect();
        r.Inflate(-2, -1);
        DrawImageCentered(DC, r, FEditImage->Images(), false, FEditImage->ImageIndex());
    }
    DrawRequiredState(DC);
}

void TCustomDBEditEh::DrawRequiredState(ui::TCanvas* C) {
    // An unbound editor marks a Null value or empty text. A bound one marks a required Null field
    // only while its dataset is in edit or insert state. OnCheckDrawRequiredState may overrule
    // either result.
    if (!FHighlightRequired || !FDataLink->IsActive()) return;
    bool draw = false;
    if (IsUnbound()) {
        draw = Value().IsNull() || Text().empty();
    } else if (db::TField* f = Field()) {
        db::TDataSet* ds = f->DataSet();
        draw = ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert) && f->Required() && f->IsNull();
    }
    if (OnCheckDrawRequiredState) OnCheckDrawRequiredState(this, draw);
    if (!draw) return;
    ui::TRect ta;
    TextAreaRect(ta);
    // A red dotted line runs along the bottom client row, from two pixels inside the text area's
    // left edge to three pixels before its right edge.
    const int y = ClientHeight() - 1;
    C->Pen()->SetColor(ui::clRed);
    C->Pen()->SetStyle(ui::psDot);
    C->Pen()->SetWidth(1);
    C->MoveTo(ta.Left + 2, y);
    C->LineTo(ta.Right - 3, y);
    C->Pen()->SetStyle(ui::psSolid);
}

// ---------------------------------------------------------------------------------------------
// Tool-tip window

ui::TRect TToolTipsWindow::CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) {
    // Non-null Data is taken as a font and copied before the base measures the hint, so the
    // rectangle is sized for that font.
    if (auto* font = static_cast<ui::TFont*>(Data)) Font()->Assign(font);
    return ui::THintWindow::CalcHintRect(MaxWidth, Hint, Data);
}

}  // namespace editors
