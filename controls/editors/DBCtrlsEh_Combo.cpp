// The combo box editor: items and key items, the value in each mode, completion and search while
// typing, stepping through the items, and the drop-down list.
#include <algorithm>
#include <climits>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/editors/DBCtrlsEh_Hosting.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"

namespace editors {

void TDropDownBoxEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TDropDownBoxEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    Align = src->Align;
    Rows = src->Rows;
    Width = src->Width;
    Sizable = src->Sizable;
}

// ---------------------------------------------------------------------------------------------
// Construction and mode

TCustomDBComboBoxEh::TCustomDBComboBoxEh(rtl::TComponent* Owner)
    : TCustomDBEditEh(Owner),
      FDropDownBox(std::make_unique<TDropDownBoxEh>()),
      FItems(std::make_unique<rtl::TStringList>()),
      FKeyItems(std::make_unique<rtl::TStringList>()) {
    // Keys are matched with case, so "A" and "a" in KeyItems name different items.
    FKeyItems->SetCaseSensitive(true);
}

TCustomDBComboBoxEh::~TCustomDBComboBoxEh() = default;

void TCustomDBComboBoxEh::AfterConstruction() {
    TCustomDBEditEh::AfterConstruction();
    // The handlers are set only here, so any change to either list re-derives the mode, the listed
    // count and the chosen index.
    FItems->OnChange = [this](rtl::TObject*) {
        ItemsChanged();
        // Only the texts changed: the key held is still the choice and shows its (new) item.
        if (FKeyMode && !FKeyValue.IsNull()) InternalSetValue(FKeyValue);
    };
    FKeyItems->OnChange = [this](rtl::TObject*) { KeyItemsChanged(); };
}

TEditButtonEh* TCustomDBComboBoxEh::CreateEditButton() { return rtl::Create<TVisibleEditButtonEh>(this); }

// Key mode is on exactly while KeyItems has entries, and then only the pairs present in both lists
// can be chosen. For example, 5 items and 3 keys give FListedCount 3, and items 3 and 4 are shown
// in the list but never become the choice.
void TCustomDBComboBoxEh::ItemsChanged() {
    FSearchItemsValid = false;
    FListedCount = FItems->Count();
    FKeyMode = FKeyItems->Count() > 0;
    if (FKeyMode) {
        FListedCount = std::min(FItems->Count(), FKeyItems->Count());
        // The old text is cleared first, so the index computed below is -1 in key mode, because
        // IndexOfText rejects empty text. The Items handler then shows the held key's item again.
        SetTextGuarded(AnsiString());
    }
    UpdateControlReadOnly();
    FItemIndex = IndexOfText(EditText());
    ResetMaxLength();
    if (FPopupList && FListVisible) FPopupList->SetItemIndex(FItemIndex);
}

void TCustomDBComboBoxEh::KeyItemsChanged() {
    // A new key list can map the field's current value to a different item, so the data is read
    // again after the mode is re-derived.
    ItemsChanged();
    DataChanged();
}

int TCustomDBComboBoxEh::IndexOfText(const AnsiString& Text) const {
    // Empty text never matches, even when an item is empty.
    if (Text.empty()) return -1;
    const int i = FItems->IndexOf(Text);
    // A match beyond the listed pairs counts as no match. With FListedCount 3, a text equal to
    // item 4 gives -1.
    return i < FListedCount ? i : -1;
}

void TCustomDBComboBoxEh::SetTextGuarded(const AnsiString& S) { ui::TCustomMaskEdit::SetEditText(S); }

ui::TAlignment TCustomDBComboBoxEh::DefaultAlignment() const {
    if (FKeyMode) return ui::TAlignment::taLeftJustify;
    return TCustomDBEditEh::DefaultAlignment();
}

Variant TCustomDBComboBoxEh::GetValueVariant() const {
    // In key mode Value is the key of the chosen item, or Null, and never the shown text.
    if (FKeyMode) return FKeyValue;
    return TCustomDBEditEh::GetValueVariant();
}

bool TCustomDBComboBoxEh::IsValidChar(char Key) {
    // Every character is accepted in key mode, since keys feed the search rather than the text.
    if (FKeyMode) return true;
    return TCustomDBEditEh::IsValidChar(Key);
}

void TCustomDBComboBoxEh::ResetMaxLength() {
    // The shown text is an item's text, not the field's, so any length limit is dropped in key
    // mode.
    if (FKeyMode && MaxLength() > 0) {
        SetMaxLength(0);
        return;
    }
    TCustomDBEditEh::ResetMaxLength();
}

void TCustomDBComboBoxEh::UpdateImageIndex() {
    // The image starts as the item's own index, and the handler may replace it.
    FItemImageIndex = FItemIndex;
    if (OnGetItemImageIndex) OnGetItemImageIndex(this, FItemIndex, FItemImageIndex);
    TCustomDBEditEh::UpdateImageIndex();
}

int TCustomDBComboBoxEh::GetItemsCount() {
    // The hook is asked only while Items is empty. SetItemIndexInternal and DropDown call this
    // before they read the items.
    if (FItems->Count() == 0 && ItemsCountHook) return ItemsCountHook(this);
    return FItems->Count();
}

// ---------------------------------------------------------------------------------------------
// Value and text

void TCustomDBComboBoxEh::SetItemIndexInternal(int Index) {
    // The same index is a no-op, which is why InternalSetText first sets -2.
    if (Index == FItemIndex) return;
    GetItemsCount();
    // Any index outside the listed pairs means no choice and a Null key. For example, 5 with 3
    // listed gives -1.
    if (Index < 0 || Index >= FListedCount) {
        FItemIndex = -1;
        FKeyValue = Variant::Null();
    } else {
        FItemIndex = Index;
        // Outside key mode FKeyValue is not touched for a valid index.
        if (FKeyMode) FKeyValue = Variant(FKeyItems->Strings(Index));
    }
    UpdateImageIndex();
    if (FPopupList && FListVisible) FPopupList->SetItemIndex(FItemIndex);
    // FShowingItem keeps Change from matching the text again while the item's own text is set.
    // TryFinally resets the flag even if setting the text raises.
    FShowingItem = true;
    rtl::TryFinally([&] { SetTextGuarded(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString()); },
                    [&] { FShowingItem = false; });
}

void TCustomDBComboBoxEh::SetItemIndex(int Value) {
    AssignAndUpdate([&] { SetItemIndexInternal(Value); });
}

void TCustomDBComboBoxEh::InternalSetValue(const Variant& AValue) {
    if (!FKeyMode) {
        TCustomDBEditEh::InternalSetValue(AValue);
        FItemIndex = IndexOfText(EditText());
        return;
    }
    // Empty and Null both mean no key.
    FKeyValue = AValue.IsEmpty() ? Variant::Null() : AValue;
    if (FKeyValue.IsNull()) {
        FItemIndex = -1;
        SetTextGuarded(AnsiString());
    } else {
        // The key is looked up by its text form. A Value of 2 is searched as "2", with case.
        const int i = FKeyItems->IndexOf(VariantToText(FKeyValue));
        // A key beyond the listed items, or none, keeps the Value but shows nothing.
        FItemIndex = i >= 0 && i < FListedCount ? i : -1;
        SetTextGuarded(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : AnsiString());
    }
    UpdateImageIndex();
    if (FPopupList && FListVisible) FPopupList->SetItemIndex(FItemIndex);
}

void TCustomDBComboBoxEh::InternalSetText(const AnsiString& AText) {
    if (!FKeyMode) {
        TCustomDBEditEh::InternalSetText(AText);
        FItemIndex = IndexOfText(EditText());
        return;
    }
    // A text naming no listed item is ignored, so the key held stays the Value.
    const int i = IndexOfText(AText);
    if (i < 0) return;
    // -2 is never a real index, so the guard at the top of SetItemIndexInternal lets even the
    // current index through.
    FItemIndex = -2;  // forces the selection through
    SetItemIndexInternal(i);
}

void TCustomDBComboBoxEh::DataChanged() {
    if (!FKeyMode) {
        TCustomDBEditEh::DataChanged();
        FItemIndex = IndexOfText(EditText());
        UpdateImageIndex();
        return;
    }
    if (db::TField* f = Field()) {
        if (!EditMaskAssigned()) ui::TCustomMaskEdit::SetEditMask(FieldEditMask());
        // The field's display text is the key, so KeyItems must hold keys as the field shows them.
        // A field holding 1 looks up "1".
        InternalSetValue(f->IsNull() ? Variant::Null() : Variant(f->Text()));
    } else if (IsUnbound()) {
        // Without a field, an unbound editor takes its value from the link.
        InternalSetValue(DataLink()->UnboundValue());
    } else {
        if (!EditMaskAssigned()) ui::TCustomMaskEdit::SetEditMask(AnsiString());
        InternalSetValue(Variant::Null());
    }
    UpdateControlReadOnly();
    // A value just read from the data is not an edit of the user's.
    SetModified(false);
}

void TCustomDBComboBoxEh::StoreTextToLink() {
    // There are three cases. In key mode when unbound, the key Value itself is stored. When bound,
    // in either mode, the text form of Value goes to the link. Only an unbound editor outside key
    // mode stores the typed text.
    if (!IsUnbound() || FKeyMode) {
        if (FKeyMode && IsUnbound())
            DataLink()->StoreFieldValue(Value());
        else
            DataLink()->SetText(VariantToText(Value()));
        return;
    }
    DataLink()->SetText(EditText());
}

void TCustomDBComboBoxEh::UpdateControlReadOnly() {
    // In key mode typing goes through the search, never into the text.
    if (FKeyMode && !WindowReadOnly()) {
        ui::TCustomMaskEdit::SetReadOnly(true);
        return;
    }
    if (!FKeyMode) TCustomDBEditEh::UpdateControlReadOnly();
}

void TCustomDBComboBoxEh::UpdateData() {
    // The handler runs only when the text names no item, before the data is written.
    if (OnNotInList && FItemIndex == -1) {
        bool recheck = false;
        OnNotInList(this, EditText(), recheck);
    }
    TCustomDBEditEh::UpdateData();
}

void TCustomDBComboBoxEh::Change() {
    TCustomDBEditEh::Change();
    // Typed text is matched again outside key mode. While an item is being shown its index is
    // already set.
    if (!FKeyMode && !FShowingItem) FItemIndex = IndexOfText(EditText());
}

void TCustomDBComboBoxEh::Clear() {
    if (FKeyMode) {
        // In key mode clearing drops the key through SetValue rather than just emptying the text.
        SetValue(Variant::Null());
        return;
    }
    TCustomDBEditEh::Clear();
}

AnsiString TCustomDBComboBoxEh::PaintCopyText() {
    db::TField* f = Field();
    // When painting a copy of a key-mode cell, the field's text is taken as a key and mapped to
    // its item's text. An unknown key paints empty.
    if (FKeyMode && f && ControlState().Contains(ui::csPaintCopy)) {
        const int i = FKeyItems->IndexOf(f->Text());
        if (i < 0 || i >= FListedCount) return {};
        // CharCase is applied by hand here, since this text never passes through the edit.
        const AnsiString& t = FItems->Strings(i);
        switch (CharCase()) {
            case ui::ecUpperCase: return rtl::AnsiUpperCase(t);
            case ui::ecLowerCase: return rtl::AnsiLowerCase(t);
            default: return t;
        }
    }
    return TCustomDBEditEh::PaintCopyText();
}

// ---------------------------------------------------------------------------------------------
// Search

bool TCustomDBComboBoxEh::CanChangeValue() { return (IsUnbound() || Field()) && DataLink()->BeginFieldEdit(); }

// Returns whether the chosen index moved. A partial search compares only the first Text-length
// characters, without case.
bool TCustomDBComboBoxEh::LocateText(const AnsiString& Text, bool Partial) {
    if (!DataLink()->BeginFieldEdit()) return false;
    const int old = FItemIndex;
    try {
        // One pass, one comparison per item: the cost of a key stroke grows with the item count
        // and no faster.
        if (!FSearchItemsValid) {
            FSearchItems.clear();
            FSearchItems.reserve(static_cast<size_t>(FItems->Count()));
            for (int i = 0; i < FItems->Count(); ++i) FSearchItems.push_back(rtl::AnsiToWide(FItems->Strings(i)));
            FSearchItemsValid = true;
        }
        int found = -1;
        const rtl::WideString wide = rtl::AnsiToWide(Text);
        const std::u16string_view t = wide;
        // Only listed pairs are searched, and the first match in list order wins.
        const int n = std::min(FListedCount, static_cast<int>(FSearchItems.size()));
        for (int i = 0; i < n; ++i) {
            std::u16string_view s = FSearchItems[static_cast<size_t>(i)];
            // A 1251 character is one UTF-16 unit, so the prefix has as many units as Text bytes.
            if (Partial) {
                // Items shorter than the typed text cannot start with it. With "Ma" typed, "Mars"
                // is compared as "Ma" and "M" is skipped.
                if (s.size() < t.size()) continue;
                s = s.substr(0, t.size());
            }
            if (rtl::WideSameText(s, t)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            SetItemIndexInternal(found);
            // The caret stays after the typed part and the completion is selected, so the next key
            // replaces it. "Ma" completed to "Mars" gives SelStart 2 and SelLength 2.
            SetSelStart(static_cast<int>(Text.size()));
            SetSelLength(static_cast<int>(EditText().size()) - static_cast<int>(Text.size()));
        } else if (!FKeyMode) {
            FItemIndex = -1;
            FKeyValue = Variant::Null();
            UpdateImageIndex();
        }
        return FItemIndex != old;
    } catch (const rtl::Exception&) {
        // Showing the old item again may raise as well (the same OnChange): the choice is put
        // back all the same, and no error leaves the key stroke.
        try {
            SetItemIndexInternal(old);
        } catch (const rtl::Exception&) {
            FItemIndex = old;
        }
        return false;
    }
}

void TCustomDBComboBoxEh::ProcessSearchKey(const AnsiString& S) {
    if (!CanChangeValue()) return;
    // Backspace only shrinks the typed prefix by moving the selection start back one and selecting
    // to the end; no search runs. With "Mars" all selected, start is 3, so "s" is selected. With
    // "rs" selected, start is 1.
    if (S == "\b") {
        const int len = static_cast<int>(EditText().size());
        const int start = SelLength() == len ? len - 1 : SelStart() - 1;
        SetSelStart(std::max(start, 0));
        SetSelLength(len - std::max(start, 0));
        return;
    }
    // The search text is the part before the selection plus the new input. In "Mars" with "rs"
    // selected, typing "y" searches "May".
    LocateText(EditText().substr(0, static_cast<size_t>(std::max(SelStart(), 0))) + S, true);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TCustomDBComboBoxEh::KeyPress(char& Key) {
    // While the list is open, Enter accepts the highlighted item and Esc cancels, and both keys
    // are consumed.
    if (FListVisible && (Key == '\r' || Key == '\x1B')) {
        CloseUp(Key == '\r');
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
    if (Key == 0) return;
    // In key mode Backspace goes to the search and never reaches the read-only text.
    if (Key == '\b' && FKeyMode && !ReadOnly()) {
        ProcessSearchKey("\b");
        Key = 0;
        return;
    }
    if (static_cast<unsigned char>(Key) >= 32) {
        // Any printable key may open the list first, when AutoDrop is set.
        if (DropDownBox()->AutoDrop && !FListVisible) DropDown();
        if (FKeyMode && !ReadOnly()) {
            // When FCharMessageText is not empty, it is searched in place of the single key.
            ProcessSearchKey(FCharMessageText.empty() ? AnsiString(1, Key) : FCharMessageText);
            Key = 0;
        }
    }
}

void TCustomDBComboBoxEh::WMChar(ui::TWMKey& Message) {
    const auto c = static_cast<char>(Message.CharCode);
    const AnsiString oldText = EditText();
    TCustomDBEditEh::WMChar(Message);
    // Completion while typing applies only outside key mode. It is skipped for '.', for held Ctrl,
    // and when the key left the text unchanged, except for Backspace.
    if (FKeyMode || c == 0 || c == '.' || ui::GetKeyState(ui::VK_CONTROL) < 0) return;
    if (EditText() == oldText && c != '\b') return;
    const int oldCaret = SelStart();
    const bool atEnd = SelStart() == static_cast<int>(EditText().size()) && SelLength() == 0;
    // With the caret at the end, the whole text is searched as a prefix and completed. Elsewhere
    // the text must match an item whole, and then the caret is kept and the rest selected.
    if (atEnd && c != '\b') {
        ProcessSearchKey(AnsiString());
    } else if (LocateText(EditText(), false)) {
        SetSelStart(oldCaret);
        SetSelLength(static_cast<int>(EditText().size()) - oldCaret);
    }
}

void TCustomDBComboBoxEh::SelectNextItem(bool Up) {
    int i = FItemIndex;
    // Up from no choice goes to the last item, and down from no choice to the first. Neither
    // direction wraps at the ends.
    if (Up) {
        if (i > 0)
            --i;
        else if (i < 0)
            i = FListedCount - 1;
    } else {
        if (i < 0)
            i = 0;
        else if (i < FListedCount - 1)
            ++i;
    }
    if (i == FItemIndex || i < 0) return;
    SetItemIndexInternal(i);
    SelectAll();
}

void TCustomDBComboBoxEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    // The text is read-only in key mode, so Del clears the key instead. It does this only when the
    // editor is writable and unbound, or its field is not required.
    if (Key == ui::VK_DELETE && FKeyMode) {
        // The holder and OnKeyDown hear Del first. The edit's own Del is left out: the window is
        // read-only in key mode, so it would do nothing there (or beep, with a mask).
        if (IInplaceEditHolderEh* holder = HolderIntf()) holder->EditorKeyDown(this, Key, Shift);
        if (Key != 0 && OnKeyDown) OnKeyDown(this, Key, Shift);
        if (Key == 0) return;
        db::TField* f = Field();
        if (!ReadOnly() && (IsUnbound() || (f && !f->Required())) && CanChangeValue()) {
            InternalSetValue(Variant::Null());
            // The link and the editor are both marked modified, so the Null is written when the
            // data is updated.
            DataLink()->FlagModified();
            SetModified(true);
        }
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyDown(Key, Shift);
    if (Key == 0) return;
    // An editor that cannot be changed leaves the arrows to the text.
    if ((Key == ui::VK_UP || Key == ui::VK_DOWN) && !ReadOnly() && !FListVisible &&
        (!WordWrap() || SelLength() == static_cast<int>(EditText().size())) && CanChangeValue()) {
        SelectNextItem(Key == ui::VK_UP);
        Key = 0;
    }
}

bool TCustomDBComboBoxEh::DoMouseWheel(ui::TShiftState Shift, int WheelDelta, ui::TPoint MousePos) {
    if (TCustomDBEditEh::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // A wheel turn with any shift key held is left unhandled. A positive delta steps to the
    // previous item.
    if (!Shift.Empty() || ReadOnly() || !CanChangeValue()) return false;
    SelectNextItem(WheelDelta > 0);
    return true;
}

void TCustomDBComboBoxEh::EditButtonDown(bool Flag) {
    if (EditButton()->Style() == ebsUpDownEh) {
        // A true Flag steps to the next item, and a false one to the previous.
        if (!ReadOnly() && CanChangeValue()) SelectNextItem(!Flag);
        return;
    }
    TCustomDBEditEh::EditButtonDown(Flag);
}

// ---------------------------------------------------------------------------------------------
// The list

ui::TWinControl* TCustomDBComboBoxEh::ListWindow() const { return FPopupList; }

TPopupListboxEh* TCustomDBComboBoxEh::PopupList() {
    if (!FPopupList) {
        // The list is made on first use, hidden, and parented to the editor. ListFactory may
        // supply its own list.
        FPopupList = ListFactory ? ListFactory(this) : rtl::Create<TPopupListboxEh>(this);
        FPopupList->SetVisible(false);
        FPopupList->SetCtl3D(true);
        FPopupList->SetParent(this);
        FPopupList->OnMouseUp = [this](rtl::TObject*, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
            if (Button == ui::mbLeft) ListMouseUp(X, Y);
        };
        FPopupList->OnGetImageIndex = [this](rtl::TObject*, int Index, int& ImageIndex) {
            if (OnGetItemImageIndex) OnGetItemImageIndex(this, Index, ImageIndex);
        };
    }
    return FPopupList;
}

void TCustomDBComboBoxEh::EditButtonMouseMove(rtl::TObject* Sender, ui::TShiftState Shift, int X, int Y) {
    TCustomDBEditEh::EditButtonMouseMove(Sender, Shift, X, Y);
    if (FListVisible) PassButtonDragToDropDown(Sender, X, Y, FPopupList);
}

void TCustomDBComboBoxEh::ListMouseUp(int X, int Y) {
    if (!FListVisible) return;
    // A release inside the list's client area accepts the item, and a release outside cancels.
    CloseUp(ui::PtInRect(FPopupList->ClientRect(), ui::Point(X, Y)));
}

void TCustomDBComboBoxEh::DropDown() {
    if (FListVisible) return;
    TCustomDBEditEh::DropDown();
    if (OnDropDown) OnDropDown(this);
    TPopupListboxEh* list = PopupList();
    list->SetColor(Color());
    list->Font()->Assign(Font());
    list->SetImageList(Images());
    GetItemsCount();
    list->HandleNeeded();
    // The items are copied each time, so edits to Items made while the list is closed are shown.
    list->Items()->Assign(FItems.get());
    list->SetItemIndex(FItemIndex);
    // Measured again each time: the font or the images may have changed since the last drop-down.
    list->SetItemHeight(list->FontTextHeight());
    if (Images() && EditImage()->UseImageHeight() && Images()->Height() > list->ItemHeight())
        list->SetItemHeight(Images()->Height());
    // The row count is at least 1 and at most the item count. Rows 7 with 3 items gives 3, and
    // Rows 0 gives 1.
    list->SetRowCount(std::min(std::max(FDropDownBox->Rows, 1), std::max(FItems->Count(), 1)));
    int width;
    // A Width of -1 fits the widest item text plus 5 pixels, plus the image width and 4 when there
    // are images, plus the list's border. Other values below 1 take the editor's width. The list
    // is never narrower than the editor.
    if (FDropDownBox->Width == -1) {
        ui::TBitmap probe;
        probe.Canvas()->Font()->Assign(Font());
        int widest = 0;
        for (int i = 0; i < FItems->Count(); ++i)
            widest = std::max(widest, probe.Canvas()->TextWidth(FItems->Strings(i)));
        width = widest + 5 + (Images() ? Images()->Width() + 4 : 0);
        width += list->Width() - list->ClientWidth();
    } else if (FDropDownBox->Width < 1) {
        width = Width();
    } else {
        width = FDropDownBox->Width;
    }
    list->SetWidth(std::max(width, Width()));
    list->SetResized(false);
    ShowDropDownUnder(list, FDropDownBox->Align);
    if (list->SizeGrip()) list->SizeGrip()->ShowGripWindow(FDropDownBox->Sizable);
    // Resized is cleared again after showing, so only a later resize by the user leaves it set for
    // CloseUp.
    list->SetResized(false);
    FListVisible = true;
    SetDroppedDown(true);
}

void TCustomDBComboBoxEh::CloseUp(bool Accept) {
    if (!FListVisible) return;
    // Any mouse capture is cancelled so that a drag in progress ends with the list.
    if (ui::TControl* capture = ui::GetCaptureControl()) capture->Perform(ui::WM_CANCELMODE);
    HideDropDown(FPopupList);
    if (FPopupList->Resized()) {
        // The user's size is the next drop-down's.
        FDropDownBox->Rows = std::max(1, FPopupList->ClientHeight() / std::max(FPopupList->ItemHeight(), 1));
        FDropDownBox->Width = FPopupList->Width();
        FPopupList->SetResized(false);
    }
    // Focus comes back to the editor if the list held it.
    if (CanFocus() && !Focused() && ui::GetFocus() == FPopupList->Handle()) SetFocus();
    FListVisible = false;
    SetDroppedDown(false);
    TCustomDBEditEh::CloseUp(Accept);
    if (CloseUpHook) CloseUpHook(this, Accept);
    // Accepting takes the list's highlighted item, but only if the link enters edit. OnCloseUp
    // then sees the new value.
    if (Accept && !ReadOnly() && DataLink()->BeginFieldEdit()) {
        SetItemIndexInternal(FPopupList->ItemIndex());
        DataLink()->FlagModified();
        SetModified(true);
        if (Focused()) SelectAll();
    }
    if (OnCloseUp) OnCloseUp(this, Accept);
}

void TCustomDBComboBoxEh::WndProc(ui::TMessage& Message) {
    const THolderFirstLookEh look(this, Message);
    if (look.Answered()) return;
    // Only key-down codes steer the list: as characters these codes are '!', '"', '#', '$', '&' and
    // '(', which are typed (or searched for) as any other.
    if (FListVisible && FPopupList->HandleAllocated() &&
        (Message.Msg == ui::WM_KEYDOWN || Message.Msg == ui::WM_SYSKEYDOWN)) {
        const auto code = Message.WParam;
        const bool ctrl = ui::GetKeyState(ui::VK_CONTROL) < 0;
        // A button's shortcut (Alt+Down closes the list again) stays the editor's.
        const bool shortCut =
            ButtonIndexOfShortCut(ui::ShortCut(static_cast<uint16_t>(code),
                                               ui::KeyDataToShiftState(static_cast<int32_t>(Message.LParam)))) >= 0;
        if (!shortCut &&
            (code == 33 || code == 34 || code == 38 || code == 40 || ((code == 35 || code == 36) && ctrl))) {
            // While the list is open, these keys move its highlight and not the value, and the
            // list's answer is returned.
            Message.Result = ui::SendMessage(FPopupList->Handle(), Message.Msg, Message.WParam, Message.LParam);
            return;
        }
    }
    if (FListVisible && PassWheelToDropDown(Message, FPopupList)) return;
    // In key mode a click on the editor closes an open list or opens a closed one. It opens the
    // list only when the first button is enabled.
    if (FKeyMode && !ComponentState().Contains(rtl::csDesigning) && ListStyleMouse(Message, [this] {
            if (FListVisible) {
                CloseUp(false);
                return;
            }
            if (CanFocus() && !Focused()) SetFocus();
            if (!ButtonControls().empty() && ButtonControls().front().EditButtonControl->Enabled()) DropDown();
        }))
        return;
    if (Message.Msg == ui::WM_SETCURSOR && FKeyMode && !ComponentState().Contains(rtl::csDesigning)) {
        // Nothing is typed into a pick list: no text cursor anywhere over it.
        ui::SetCursorShape(ui::crArrow);
        Message.Result = 1;
        return;
    }
    // In key mode a paste is searched for, never inserted. An empty clipboard falls through to the
    // edit.
    if (Message.Msg == ui::WM_PASTE && FKeyMode) {
        const rtl::WideString w = ui::Clipboard()->AsWideText();
        // A character 1251 lacks would be searched for as '?': the paste is refused whole.
        if (IsPasteRefused()) {
            ui::MessageBeep();
            return;
        }
        if (!w.empty()) {
            ProcessSearchKey(rtl::WideToAnsi(w));
            return;
        }
    }
    TCustomDBEditEh::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------
// Stored form

namespace {

int ReadIntIn(rtl::TReader& R, int64_t Min, int64_t Max) {
    const int64_t v = R.ReadInteger();
    // A stored value outside Min..Max fails the whole read with EReadError instead of being
    // clamped.
    if (v < Min || v > Max) throw rtl::EReadError("Invalid property value");
    return static_cast<int>(v);
}

// Each string as it is, so texts with line breaks or none at all come back whole.
void DefineStrings(rtl::TFiler* Filer, const char* Name, rtl::TStrings* List) {
    // The list is written only when it is not empty.
    Filer->DefineProperty(
        Name,
        [List](rtl::TReader& R) {
            // Read whole before it is given: a damaged list leaves the old one and its mode.
            auto read = std::make_unique<rtl::TStringList>();
            R.ReadListBegin();
            while (!R.EndOfList()) read->Add(R.ReadString());
            R.ReadListEnd();
            // Assign fires the list's OnChange, so reading KeyItems also sets the mode.
            List->Assign(read.get());
        },
        [List](rtl::TWriter& W) {
            W.WriteListBegin();
            for (int i = 0; i < List->Count(); ++i) W.WriteString(List->Strings(i));
            W.WriteListEnd();
        },
        List->Count() > 0);
}

}  // namespace

void TCustomDBComboBoxEh::DefineValueProperties(rtl::TFiler* Filer) {
    TCustomDBEditEh::DefineValueProperties(Filer);
    TDropDownBoxEh* box = FDropDownBox.get();
    // Each box setting is written only when it differs from daLeft, false, 7, false and 0 in turn.
    Filer->DefineProperty(
        "DropDownBox.Align",
        [box](rtl::TReader& R) { box->Align = static_cast<TDropDownAlign>(ReadIntIn(R, daLeft, daCenter)); },
        [box](rtl::TWriter& W) { W.WriteInteger(box->Align); }, box->Align != daLeft);
    Filer->DefineProperty(
        "DropDownBox.AutoDrop", [box](rtl::TReader& R) { box->AutoDrop = R.ReadBoolean(); },
        [box](rtl::TWriter& W) { W.WriteBoolean(box->AutoDrop); }, box->AutoDrop);
    Filer->DefineProperty(
        "DropDownBox.Rows", [box](rtl::TReader& R) { box->Rows = ReadIntIn(R, INT_MIN, INT_MAX); },
        [box](rtl::TWriter& W) { W.WriteInteger(box->Rows); }, box->Rows != 7);
    Filer->DefineProperty(
        "DropDownBox.Sizable", [box](rtl::TReader& R) { box->Sizable = R.ReadBoolean(); },
        [box](rtl::TWriter& W) { W.WriteBoolean(box->Sizable); }, box->Sizable);
    Filer->DefineProperty(
        "DropDownBox.Width", [box](rtl::TReader& R) { box->Width = ReadIntIn(R, INT_MIN, INT_MAX); },
        [box](rtl::TWriter& W) { W.WriteInteger(box->Width); }, box->Width != 0);
    DefineStrings(Filer, "Items.Strings", FItems.get());
    DefineStrings(Filer, "KeyItems.Strings", FKeyItems.get());
    // The shown text cannot tell items of the same text apart, nor show a key the list lacks.
    Filer->DefineProperty(
        "Value", [this](rtl::TReader& R) { SetValue(Variant(R.ReadString())); },
        [this](rtl::TWriter& W) { W.WriteString(VariantToText(FKeyValue)); },
        FKeyMode && IsUnbound() && !FKeyValue.IsNull());
}

void TCustomDBComboBoxEh::ReadStoredText(const AnsiString& S) {
    // A stored key has already chosen its item; the text alone may name another of the same text.
    if (FKeyMode && S == Text()) return;
    TCustomDBEditEh::ReadStoredText(S);
}

}  // namespace editors
