// The in-place editor over the current cell, and the grid's side of hosting it.
#include <climits>

#include "controls/grid/GridsEh.h"
#include "framework/ui/Forms.h"

namespace grid {

using namespace ui;

// ---------------------------------------------------------------------------------------------
// Grid side

bool TCustomGridEh::CanShowEditor() {
    // The editor needs the editing option, no row select, editor mode on, run time and a window;
    // it then shows either always (gopAlwaysShowEditor) or only while the grid is the active
    // control.
    if (!FGridOptions.Contains(gopEditing) || FGridOptions.Contains(gopRowSelect) || !FEditorMode || Designing() ||
        !HandleAllocated())
        return false;
    return FGridOptions.Contains(gopAlwaysShowEditor) || IsActiveControl();
}

// The mode is set before UpdateEdit because CanShowEditor refuses while FEditorMode is off.
void TCustomGridEh::ShowEditor() {
    FEditorMode = true;
    UpdateEdit();
}

void TCustomGridEh::HideEditor() {
    // The mode is cleared first so no later UpdateEdit brings the editor back; HideEdit stores the
    // text before hiding.
    FEditorMode = false;
    HideEdit();
}

void TCustomGridEh::SetEditorMode(bool Value) {
    if (Value) {
        ShowEditor();
        // Undoes the SelectAll done on loading, leaving the caret after the last character.
        if (FInplaceEdit) FInplaceEdit->CaretToEndUnselected();
    } else {
        HideEditor();
    }
}

void TCustomGridEh::ShowEditorChar(char Ch) {
    ShowEditor();
    // Posted, not sent, so the character is queued behind the showing and reaches the editor once
    // it holds the cell's text.
    if (FInplaceEdit && FInplaceEdit->HandleAllocated())
        PostMessage(FInplaceEdit->Handle(), WM_CHAR, static_cast<uint8_t>(Ch), 0);
}

void TCustomGridEh::InvalidateEditor() {
    // With no editor cell, UpdateEdit sees a cell change and reloads from the grid even if the
    // current cell did not move; the HideEdit it runs first stores nothing.
    FEditorCell = TGridCoord{-1, -1};
    UpdateEdit();
}

void TCustomGridEh::UpdateEdit() {
    if (!CanShowEditor()) return;
    auto load = [this] {
        // The text set while loading is no edit: it must not be stored back into either cell.
        FEditorCell = TGridCoord{-1, -1};
        FInplaceEdit->LoadCellContents();
        FEditorCell = FCurrent;
        // LoadCellContents leaves MaxLength at the grid's limit, where -1 marks a read-only cell.
        FCellModifiable = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAll();
    };
    // Created lazily on the first show and bound to this grid as both its grid and its parent
    // window.
    if (!FInplaceEdit) {
        FInplaceEdit = CreateInplaceEditor();
        FInplaceEdit->SetGrid(this);
        FInplaceEdit->SetParent(this);
        load();
    } else if (!(FEditorCell == FCurrent)) {
        HideEdit();
        load();
    }
    // Checked again after loading, so the editor is placed over the current cell only if the
    // conditions still hold.
    if (CanShowEditor()) FInplaceEdit->ShowEditAt(SingleCellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGridEh::HideEdit() {
    if (!FInplaceEdit) return;
    // The destructor runs after UpdateText even if storing raises, so the editor is always unbound
    // and hidden. Storing must come first, while FEditorCell is still valid.
    struct THide {
        TCustomGridEh* G;
        ~THide() {
            G->FEditorCell = TGridCoord{-1, -1};
            G->FInplaceEdit->HideEdit();
        }
    } hide{this};
    UpdateText();
}

void TCustomGridEh::UpdateText() {
    // Only a real editor cell receives text; (-1,-1) marks a load in progress or a hidden editor.
    if (FInplaceEdit && FEditorCell.X >= 0 && FEditorCell.Y >= 0)
        StoreEditText(FEditorCell.X, FEditorCell.Y, FInplaceEdit->Text());
}

void TCustomGridEh::UpdateEditorPosition() {
    // Moves the editor to the current cell's rectangle without reloading its text.
    if (FEditorMode && FInplaceEdit) FInplaceEdit->UpdateEditPos(SingleCellRect(FCurrent.X, FCurrent.Y));
}

// ---------------------------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(rtl::TComponent* Owner) : TCustomMaskEdit(Owner) {
    // Flat inside the cell whatever look the grid has.
    FParentCtl3D = false;
    FCtl3D = false;
    FTabStop = false;
    FBorderStyle = TBorderStyle::bsNone;
    FAutoSize = false;
}

TInplaceEdit::~TInplaceEdit() = default;

void TInplaceEdit::CreateParams(TCreateParams& Params) {
    TCustomMaskEdit::CreateParams(Params);
    // The edit control applies EM_SETRECT only to multiline edits, which UpdateEditRect needs.
    Params.Style |= ES_MULTILINE;
    // Shown and hidden only by window positioning.
    Params.Style &= ~uint32_t(WS_VISIBLE);
}

void TInplaceEdit::UpdateEditRect() {
    if (!HandleAllocated()) return;
    // Text area inset 2 px on the left, top and right. A 100x20 editor gets {2,2,98,20}.
    // EM_SETRECTNP sets it without repainting, and EM_SCROLLCARET keeps the caret in view.
    TRect r{2, 2, Width() - 2, Height()};
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    Perform(EM_SCROLLCARET);
}

void TInplaceEdit::LoadCellContents() {
    // The limit is lifted (0) while the text is loaded and the cell's limit set afterwards.
    // Without a grid the editor stays empty.
    SetMaxLength(0);
    TCustomMaskEdit::SetText(AnsiString());
    if (!FGrid) return;
    // The mask is set before the text, so the cell text is taken through the cell's mask.
    SetEditMask(FGrid->GetCellEditMask(FGrid->Col(), FGrid->Row()));
    TCustomMaskEdit::SetText(FGrid->GetCellEditText(FGrid->Col(), FGrid->Row()));
    const int limit = FGrid->GetCellEditLimit();
    SetMaxLength(limit);
    // The edit window knows no negative limit; -1 marks a cell that cannot be modified.
    FMaxLength = limit;
}

void TInplaceEdit::CaretToEndUnselected() {
    const int n = GetTextLen();
    SetSel(n, n);
}

void TInplaceEdit::InvalidateEdit() {
    if (!HandleAllocated()) return;
    // Drops any pending paint and repaints the whole editor with erase, then has the grid repaint
    // the area under it without erase.
    ValidateRect(nullptr);
    InvalidateRect(nullptr, true);
    if (FGrid && FGrid->HandleAllocated()) {
        const TRect r = BoundsRect();
        FGrid->ValidateRect(&r);
        FGrid->TWinControl::InvalidateRect(&r, false);
    }
}

void TInplaceEdit::HideEdit() {
    // Nothing to do when there is no window or it is already hidden.
    if (!HandleAllocated() || !IsWindowVisible()) return;
    InvalidateEdit();
    // Read before hiding, since a hidden window loses the focus; focus then goes back to the grid
    // so keys still reach it.
    const bool hadFocus = Focused();
    SetWindowPos(0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
    if (hadFocus && FGrid && FGrid->HandleAllocated()) ui::SetFocus(FGrid->Handle());
}

void TInplaceEdit::MoveEdit(const TRect& R, bool ForceRedraw) {
    // An empty cell rectangle, such as one scrolled away, hides the editor.
    if (R.IsEmpty()) {
        HideEdit();
        return;
    }
    HandleNeeded();
    InvalidateEdit();
    const bool wasHidden = !IsWindowVisible();
    // Placed without painting; the editor is repainted below only when newly shown or when the
    // caller forces it.
    SetWindowPos(R.Left, R.Top, R.Width(), R.Height(), SWP_SHOWWINDOW | SWP_NOREDRAW);
    UpdateEditRect();
    if (wasHidden || ForceRedraw) InvalidateEdit();
    // If the grid had the focus, it passes to the editor.
    if (FGrid && FGrid->Focused()) ui::SetFocus(Handle());
}

void TInplaceEdit::FocusEdit() {
    if (IsWindowVisible()) ui::SetFocus(Handle());
}

bool TInplaceEdit::CaretAtEnd() const {
    const int n = GetTextLen();
    // True with no selection and the caret after the last character, or with the whole text
    // selected. For "abc", caret 3 or selection 0..3 gives true, and caret 1 gives false.
    return (SelLength() == 0 && CaretPos() == n) || (SelStart() == 0 && SelLength() == n);
}

bool TInplaceEdit::CaretAtStart() const {
    const int n = GetTextLen();
    return (SelLength() == 0 && CaretPos() == 0) || (SelStart() == 0 && SelLength() == n);
}

void TInplaceEdit::SendToGrid(uint16_t& Key, TShiftState Shift) {
    if (FGrid) FGrid->KeyDown(Key, Shift);
    // Cleared so the edit does not handle a key that the grid has taken.
    Key = 0;
}

// Sends to the grid the keys that move between cells (Tab, pages, arrows at the text's ends) and
// keeps the rest for editing.
void TInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (!FGrid) {
        TCustomMaskEdit::KeyDown(Key, Shift);
        return;
    }
    // Arrows, Home and End leave the text for the grid only with gopAlwaysShowEditor; otherwise
    // they always stay in the edit.
    const bool always = FGrid->GridOptions().Contains(gopAlwaysShowEditor);
    const bool ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
        case VK_TAB:
            // Alt+Tab stays with the edit.
            if (!Shift.Contains(ssAlt)) SendToGrid(Key, Shift);
            break;
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN: SendToGrid(Key, Shift); break;
        case VK_END:
        case VK_RIGHT:
            // Ctrl always moves to the next cell; otherwise the key moves on only once the caret
            // is at the text's end or the whole text is selected.
            if (always && (ctrl || CaretAtEnd())) SendToGrid(Key, Shift);
            break;
        case VK_HOME:
        case VK_LEFT:
            if (always && (ctrl || CaretAtStart())) SendToGrid(Key, Shift);
            break;
        case VK_INSERT:
            // Plain Insert goes to the grid; Shift+Insert is dropped on a cell that cannot be
            // modified.
            if (Shift.Empty())
                SendToGrid(Key, Shift);
            else if (Shift.Contains(ssShift) && !FGrid->CanModifyCell())
                Key = 0;
            break;
        case VK_DELETE:
            // Ctrl+Delete goes to the grid; plain Delete is dropped on a cell that cannot be
            // modified.
            if (ctrl)
                SendToGrid(Key, Shift);
            else if (!FGrid->CanModifyCell())
                Key = 0;
            break;
        case VK_F2:
            // The grid's OnKeyDown sees F2 first; if it leaves F2 unchanged, the caret moves to
            // the end and the key is consumed. The early return keeps OnKeyDown from firing a
            // second time below.
            if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
            if (Key == VK_F2) {
                CaretToEndUnselected();
                Key = 0;
            }
            if (Key != 0) TCustomMaskEdit::KeyDown(Key, Shift);
            return;
        default: break;
    }
    // Keys already sent to the grid are 0 here, so OnKeyDown is not fired again for them.
    if (Key == 0) return;
    if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
    if (Key != 0) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(char& Key) {
    if (!FGrid) {
        TCustomMaskEdit::KeyPress(Key);
        return;
    }
    // The grid sees the character before the edit does.
    FGrid->KeyPress(Key);
    const auto c = static_cast<unsigned char>(Key);
    // A printable character that the grid's editor does not accept is dropped with a beep.
    if (c >= 32 && !FGrid->EditorAcceptsKey(Key)) {
        Key = 0;
        MessageBeep();
    }
    // On a cell that cannot be modified, backspace, these two control codes and any printable
    // character are dropped.
    if ((Key == '\b' || Key == 22 || Key == 24 || static_cast<unsigned char>(Key) >= 32) && !FGrid->CanModifyCell())
        Key = 0;
    switch (Key) {
        case '\r': {
            const int n = GetTextLen();
            // Enter toggles the selection. For "abc", all selected (0..3) gives caret at end;
            // caret at 3 (SelStart 3 > 0) gives select all; a partial selection from 0 gives
            // select all.
            if (SelStart() > 0)
                SelectAll();
            else if (SelStart() + SelLength() == n)
                CaretToEndUnselected();
            else
                SelectAll();
            Key = 0;
            break;
        }
        case '\t':
        // These characters never reach the multiline edit.
        case 27: Key = 0; break;
        default: break;
    }
    if (Key != 0) TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    // With a grid, key releases go to the grid instead of the edit.
    if (FGrid)
        FGrid->KeyUp(Key, Shift);
    else
        TCustomMaskEdit::KeyUp(Key, Shift);
}

void TInplaceEdit::DblClick() {
    // Double clicks go only to the grid and never to the edit.
    if (FGrid) FGrid->DblClick();
}

bool TInplaceEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    return FGrid ? FGrid->DoMouseWheel(Shift, WheelDelta, MousePos)
                 : TCustomMaskEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TInplaceEdit::DoCut() {
    // Cut, paste and clear do nothing on a cell that cannot be modified; an editor without a grid
    // is not limited.
    if (!FGrid || FGrid->CanModifyCell()) TCustomMaskEdit::DoCut();
}

void TInplaceEdit::DoPaste() {
    if (!FGrid || FGrid->CanModifyCell()) TCustomMaskEdit::DoPaste();
}

void TInplaceEdit::DoClear() {
    if (!FGrid || FGrid->CanModifyCell()) TCustomMaskEdit::DoClear();
}

void TInplaceEdit::Change() {
    TCustomMaskEdit::Change();
    // Each change is stored into the cell at once; during loading FEditorCell is (-1,-1), so
    // nothing is stored.
    if (FGrid) FGrid->UpdateText();
}

void TInplaceEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            TCustomMaskEdit::WndProc(Message);
            // Asks for Tab when the grid uses gopTabs, so dialog navigation does not take it.
            if (FGrid && FGrid->GridOptions().Contains(gopTabs)) Message.Result |= DLGC_WANTTAB;
            return;
        // Not passed on, so the framework never changes the editor's visibility.
        case CM_SHOWINGCHANGED: return;
        case WM_SETFOCUS: {
            // The grid stays its form's focused control while its editor has the window focus.
            TCustomForm* form = GetParentForm(this);
            // If the form will not make the grid its focused control, the focus message is
            // dropped.
            if (form && FGrid && !form->SetFocusedControl(FGrid)) return;
            DefaultHandler(Message);
            return;
        }
        case WM_LBUTTONDOWN:
            // FClickTime is the grid's press time (set in MouseButtonPressed). A grid press at
            // 1000 and an editor press at 1300, with a 500 double-click time, becomes a double
            // click. It is reset so only the first press can pair.
            if (FClickTime != 0 && GetMessageTime() - FClickTime < GetDoubleClickTime()) Message.Msg = WM_LBUTTONDBLCLK;
            FClickTime = 0;
            break;
        default: break;
    }
    TCustomMaskEdit::WndProc(Message);
}

}  // namespace grid
