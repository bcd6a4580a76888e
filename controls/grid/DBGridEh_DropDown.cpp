// The cell editor's drop-downs: the pick list, the lookup data list, the calendar and the
// calculator of the current column, and the most-recently-used texts; how each is filled,
// placed and steered by keys while the editor keeps the focus, and what closing it writes back.
#include <algorithm>

#include "controls/editors/CalculatorEh.h"
#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Messages.h"

namespace grid {

namespace {

// A null field gives false, as dynamic_cast of a null pointer yields null.
bool IsNumericField(db::TField* F) { return dynamic_cast<db::TNumericField*>(F) != nullptr; }

// A list that never got a window is only marked invisible, so hiding it creates no handle.
void HideList(ui::TWinControl* List) {
    if (List->HandleAllocated())
        List->SetWindowPos(
            0, 0, 0, 0, ui::SWP_HIDEWINDOW | ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    List->SetVisible(false);
}


}  // namespace

void TDBGridInplaceEdit::SetEditStyle(TColumnEditStyleEh Value) {
    // The style is stored first, and every branch then sets FActiveList. The pick list, calendar
    // and calculator are each created once on first need and kept.
    FEditStyle = Value;
    TColumnEh* c = Column();
    switch (Value) {
        case cesPickList:
            if (!FPickList) {
                FPickList = rtl::Create<editors::TPopupListboxEh>(this);
                FPickList->SetVisible(false);
                FPickList->SetParent(this);
                // A left-button release closes the pick list, accepting only when the point lies
                // inside its client area.
                FPickList->OnMouseUp = [this](rtl::TObject*, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
                    if (Button == ui::mbLeft && FPickList) CloseUp(ui::PtInRect(FPickList->ClientRect(), TPoint{X, Y}));
                };
            }
            FActiveList = FPickList;
            break;
        case cesDataList: {
            // The list is the column's own drop-down grid, with the columns and events set on it.
            auto* list = c ? dynamic_cast<TPopupDataGridEh*>(c->LookupGrid()) : nullptr;
            if (list != FDataList) {
                // The free notification moves from the old grid to the new one, so the editor
                // hears when the grid it points to is destroyed.
                if (FDataList) FDataList->RemoveFreeNotification(this);
                FDataList = list;
                if (list) {
                    list->FreeNotification(this);
                    list->SetVisible(false);
                    list->SetParent(this);
                }
            }
            FActiveList = FDataList;
            break;
        }
        case cesCalendar:
            if (!FCalendar) {
                FCalendar = rtl::Create<editors::TPopupMonthCalendarEh>(this);
                FCalendar->SetVisible(false);
                FCalendar->SetParent(this);
            }
            FActiveList = FCalendar;
            break;
        // The plain drop-down style offers the calculator, and only for numeric fields; other
        // fields get no list.
        case cesDropDown: FActiveList = c && IsNumericField(c->Field()) ? GetCalculator() : nullptr; break;
        default: FActiveList = nullptr; break;
    }
    // Read-only follows the column, and with no column the editor stays writable.
    SetReadOnly(c && c->ReadOnly());
    Invalidate();
}

editors::TPopupCalculatorEh* TDBGridInplaceEdit::GetCalculator() {
    if (!FCalculator) {
        FCalculator = rtl::Create<editors::TPopupCalculatorEh>(this);
        FCalculator->SetVisible(false);
        FCalculator->SetParent(this);
        // When the editor already has a window, the calculator gets its own at once rather than on
        // first show.
        if (HandleAllocated()) FCalculator->HandleNeeded();
    }
    return FCalculator;
}

editors::TMRUListboxEh* TDBGridInplaceEdit::CreateMRUListbox() {
    auto* lb = rtl::Create<editors::TMRUListboxEh>(this);
    lb->SetVisible(false);
    // Sorted, so items show in sorted order whatever order the filter adds them in.
    lb->SetSorted(true);
    lb->SetCtl3D(false);
    lb->SetParent(this);
    lb->OnMouseUp = [this, lb](rtl::TObject*, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
        if (Button == ui::mbLeft) CloseMRUList(ui::PtInRect(lb->ClientRect(), TPoint{X, Y}));
    };
    return lb;
}

// ---------------------------------------------------------------------------------------------
// Dropping down

void TDBGridInplaceEdit::PlaceAndShow(ui::TWinControl* List) {
    // A right-to-left column reads from the right: its list lines up with the editor's right edge.
    TColumnEh* c = Column();
    const editors::TDropDownAlign align = c && c->UsesRightToLeftAlignment() ? editors::daRight : editors::daLeft;
    const TPoint p = editors::PlaceDropDownUnderControl(this, List, align);
    // SWP_NOSIZE keeps the size each DropDown routine set. SWP_NOACTIVATE leaves the keyboard
    // focus with the editor while the list shows.
    List->SetWindowPos(p.X, p.Y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOACTIVATE | ui::SWP_SHOWWINDOW);
    List->SetVisible(true);
}

void TDBGridInplaceEdit::DropDownPickList() {
    TColumnEh* c = Column();
    editors::TPopupListboxEh* list = FPickList;
    list->SetColor(Color());
    list->Font()->Assign(Font());
    list->HandleNeeded();
    rtl::TStrings* items = list->Items();
    items->Clear();
    rtl::TStrings* picks = c->PickList();
    // With a key list, only as many items are shown as both lists have, so each shown item has a
    // key. For example, 5 keys and 8 picks give 5 items.
    const int count = c->HasKeyList() ? std::min(c->KeyList()->Count(), picks->Count()) : picks->Count();
    for (int i = 0; i < count; ++i) items->AddObject(picks->Strings(i), picks->Objects(i));
    const int rows = std::max(c->DropDownRows(), 1);
    const int itemHeight = std::max(list->ItemHeight(), 1);
    // Example: 12 items, 7 rows and 16-pixel items give a height of 116. Three items give 52, and
    // an empty list is 4 pixels high.
    list->SetHeight((count < rows ? count : rows) * itemHeight + 4);
    db::TField* f = c->Field();
    // A null field selects nothing. Otherwise the cell text is looked up among the pick texts,
    // whose positions match the items copied above.
    if (f && f->IsNull())
        list->SetItemIndex(-1);
    else if (c->HasKeyList())
        list->SetItemIndex(picks->IndexOf(Text()));
    else
        list->SetItemIndex(items->IndexOf(Text()));
    // The widest text or the editor's width, whichever is more, with room for the item margins.
    ui::TBitmap probe;
    probe.Canvas()->Font()->Assign(Font());
    // Setting the editor's width first makes the resulting client width the minimum that the
    // widest text must beat.
    list->SetWidth(Width());
    int widest = list->ClientWidth();
    for (int i = 0; i < count; ++i) widest = std::max(widest, probe.Canvas()->TextWidth(items->Strings(i)));
    list->SetClientWidth(widest + 4);
    // Resized is cleared before and after showing, so the sizing done here and by the grip is not
    // taken as the user's. CloseUp saves rows and width only when Resized is set.
    list->SetResized(false);
    PlaceAndShow(list);
    if (list->SizeGrip()) list->SizeGrip()->ShowGripWindow(c->DropDownSizing());
    list->SetResized(false);
}

void TDBGridInplaceEdit::DropDownDataList() {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    db::TField* f = c->Field();
    db::TDataSet* ds = c->LookupListDataSet();
    TPopupDataGridEh* list = FDataList;
    list->SetColor(Color());
    list->Font()->Assign(Font());
    list->SetSpecRow(c->DropDownSpecRow());
    int rows = std::max(c->DropDownRows(), 1);
    // Only a sequenced dataset gives its record count here. DropDownRows 7 with 3 records shrinks
    // to 3, while 0 records keeps 7.
    if (ds->IsSequenced()) {
        const int n = ds->RecordCount();
        if (n > 0 && n < rows) rows = n;
    }
    list->SetShowTitles(c->DropDownShowTitles());
    FDataSource->SetDataSet(ds);
    // Auto-fit stays off while keys, fields and width are set, and is turned on only once the
    // width is chosen.
    list->SetAutoFit(false);
    list->SetKeyField(rtl::WideToAnsi(f->LookupKeyFields()));
    list->SetListField(rtl::WideToAnsi(c->LookupDisplayFields()));
    list->SetLookupUseMultiTitle(c->DropDownBox()->UseMultiTitle);
    list->SetListSource(FDataSource);
    list->SetListRowCount(rows);
    int width;
    // DropDownWidth -1 fits the columns plus the list's non-client border. Any other value of 0 or
    // below uses the editor's width, and a positive value is taken as given. The list is never
    // narrower than the editor.
    if (c->DropDownWidth() == -1)
        width = list->TotalColumnWidth() + (list->Width() - list->ClientWidth());
    else if (c->DropDownWidth() <= 0)
        width = Width();
    else
        width = c->DropDownWidth();
    list->SetWidth(std::max(width, Width()));
    list->SetKeyValue(g->EditValue());
    FSpecRowChanged = false;
    // These handlers live on the column's grid for this drop only and are cleared in CloseUp.
    list->OnSpecRowChanged = [this](TPopupDataGridEh*) { FSpecRowChanged = true; };
    list->OnCloseUpRequest = [this](TPopupDataGridEh*, bool Accept) { CloseUp(Accept); };
    list->SetAutoFit(c->DropDownBox()->AutoFitColWidths);
    list->SetUserResized(false);
    PlaceAndShow(list);
    if (list->SizeGrip()) list->SizeGrip()->ShowGripWindow(c->DropDownSizing());
    // The row count is set again after showing, and UserResized is cleared, so the grip shown
    // above leaves no user size behind.
    list->SetListRowCount(rows);
    list->SetUserResized(false);
}

void TDBGridInplaceEdit::DropDownCalendar() {
    TColumnEh* c = Column();
    editors::TPopupMonthCalendarEh* cal = FCalendar;
    cal->SetColor(Color());
    cal->Font()->Assign(Font());
    rtl::TDateTime date = rtl::Date();
    // Empty text opens on today, and parsable text opens on its date. Unparsable text falls back
    // to the field's value when that is non-null and non-zero, and to today otherwise.
    if (!Text().empty() && !rtl::TryStrToDate(Text(), date)) {
        db::TField* f = c->Field();
        const rtl::TDateTime v = f && !f->IsNull() ? f->AsDateTime() : 0;
        date = v != 0 ? v : rtl::Date();
    }
    cal->SetDate(date);
    const TRect r = cal->MinReqRect();
    // The calendar keeps its position but is sized to its minimum rectangle before placing.
    cal->SetBounds(cal->Left(), cal->Top(), r.Width(), r.Height());
    PlaceAndShow(cal);
}

void TDBGridInplaceEdit::DropDownCalculator() {
    TCustomDBGridEh* g = DBGrid();
    editors::TPopupCalculatorEh* calc = FCalculator;
    double v = 0;
    // Empty or unparsable text starts the calculator at 0.
    if (Text().empty())
        calc->SetValue(Variant(0));
    else if (rtl::TryStrToFloat(Text(), v))
        calc->SetValue(Variant(v));
    else
        calc->SetValue(Variant(0));
    calc->SetFlat(g->Flat());
    // The calculator takes the typing; a blinking caret would say the editor does.
    if (HandleAllocated() && !FCaretHidden) FCaretHidden = ui::HideCaret(Handle());
    // Collapses the selection to its start, leaving no selected text in the editor.
    SetSel(SelStart(), SelStart());
    PlaceAndShow(calc);
}

void TDBGridInplaceEdit::DropDown() {
    TColumnEh* c = Column();
    // Nothing happens when a list is already open, the style offers none, there is no column, or a
    // data list has no lookup dataset.
    if (FListVisible || !FActiveList || !c) return;
    if (FActiveList == FDataList && !c->LookupListDataSet()) return;
    // The grid's edit text is saved here, so cancelling a pick list or data list can put it back.
    FTextBeforeDropDown = DBGrid()->EditText();
    FActiveList->SetWidth(Width());
    if (FActiveList == FPickList)
        DropDownPickList();
    else if (FActiveList == FDataList)
        DropDownDataList();
    else if (FActiveList == FCalendar)
        DropDownCalendar();
    else if (FActiveList == FCalculator)
        DropDownCalculator();
    // Any open most-recently-used list closes first, taking no value.
    CloseMRUList(false);
    FListVisible = true;
    Invalidate();
    if (CanFocus() && !Focused()) SetFocus();
    // The first edit button shows held down while the list is open, and CloseUp releases it.
    if (!FButtons.empty()) FButtons.front().Button->SetHeldDown(true);
    FDroppingDown = true;
}

// ---------------------------------------------------------------------------------------------
// Closing

// Closes the open drop-down and, with Accept, writes the picked value through the column (key
// value for lookups, text for pick lists). Gives the focus back to the editor first. A value the
// field refuses raises after the list is closed.
void TDBGridInplaceEdit::CloseUp(bool Accept) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    ui::TWinControl* list = FActiveList;
    if (list && list->HandleAllocated()) {
        // Focus leaves the list before anything else, even when no list is open, so it is not left
        // inside a list about to be hidden.
        ui::TWinControl* focused = ui::FindControlOfWindow(ui::GetFocus());
        if (focused && (focused == list || list->ContainsControl(focused)) && CanFocus()) SetFocus();
    }
    if (!FListVisible || !list || !g || !c) return;
    if (!FButtons.empty()) FButtons.front().Button->SetHeldDown(false);
    // With FNoCloseUp set, the button is released but the list stays open.
    if (FNoCloseUp) return;
    // WM_CANCELMODE to the window holding the mouse capture ends any drag or tracking still
    // running.
    if (ui::HWND capture = ui::GetCapture()) ui::SendMessage(capture, ui::WM_CANCELMODE);
    Variant listValue = Variant::Null();
    AnsiString pickText;
    bool picked = false;
    if (list == FDataList) {
        listValue = FDataList->KeyValue();
        // A list the user resized saves its rows and width on the column for the next drop.
        if (FDataList->UserResized()) {
            c->SetDropDownRows(FDataList->ListRowCount());
            c->SetDropDownWidth(FDataList->Width());
        }
        if (FSpecRowChanged) {
            AnsiString texts;
            // The special row's cell texts are joined with semicolons, so cells a, b and c give
            // "a;b;c".
            for (int i = 0; i < FDataList->SpecRow()->CellCount(); ++i) {
                if (i > 0) texts += ';';
                texts += FDataList->SpecRow()->TextOfCell(i);
            }
            c->DropDownSpecRow()->SetCellsText(texts);
        }
    } else if (list == FPickList) {
        const int i = FPickList->ItemIndex();
        if (i >= 0) {
            picked = true;
            // With a key list, the key at the picked index is taken, falling back to the item text
            // when the key list is shorter.
            pickText = c->HasKeyList() && i < c->KeyList()->Count() ? c->KeyList()->Strings(i)
                                                                    : FPickList->Items()->Strings(i);
        }
        if (FPickList->Resized()) {
            c->SetDropDownRows(FPickList->ClientHeight() / std::max(FPickList->ItemHeight(), 1));
            c->SetDropDownWidth(FPickList->Width());
        }
    }
    // The list is hidden and the state reset before any value is written, so a write that throws
    // leaves the list closed.
    HideList(list);
    FDroppingDown = false;
    FListVisible = false;
    if (list == FDataList) {
        FDataList->SetAutoFit(false);
        // The list is detached from the data source, and just below the source is detached from
        // the lookup dataset.
        FDataList->SetListSource(nullptr);
        // The list is the column's and may outlive this editor.
        FDataList->OnSpecRowChanged = nullptr;
        FDataList->OnCloseUpRequest = nullptr;
    }
    if (FDataSource) FDataSource->SetDataSet(nullptr);
    Invalidate();
    if (FCaretHidden) {
        FCaretHidden = false;
        if (HandleAllocated()) ui::ShowCaret(Handle());
    }
    db::TField* f = c->Field();
    if (Accept) {
        if (list == FDataList) {
            // Asking whether the cell may change already puts the record into editing, which is
            // where a refusal comes from: the editor must then show neither the refused choice
            // nor a text that looks like the field's.
            try {
                if (LookupKeysModifiable(f) && g->CanModifyCurrentCell() && c->CanModifyField(true)) {
                    f->DataSet()->Edit();
                    if (g->DataLink()->Editing()) g->DataLink()->FlagModified();
                    g->SetEditValue(listValue);
                    g->SetEditText(FDataList->SelectedText());
                    TCustomMaskEdit::SetText(FDataList->SelectedText());
                    SelectAll();
                }
            } catch (...) {
                // On a refusal, the editor text becomes the field's text with a trailing space,
                // and then the exception is passed on.
                if (f) TCustomMaskEdit::SetText(f->Text() + " ");
                throw;
            }
        } else if (list == FCalendar) {
            if (c->CanModifyField(true) && g->CanModifyCurrentCell()) {
                f->DataSet()->Edit();
                // Casting to int64 drops the time part, so 45000.75 becomes day 45000.
                const rtl::TDateTime d = static_cast<double>(static_cast<int64_t>(FCalendar->Date()));
                c->UpdateDataValue(rtl::DateToStr(d), Variant::FromDate(d), false);
            }
        } else if (list == FCalculator) {
            if (c->CanModifyField(true) && g->CanModifyCurrentCell()) {
                const Variant v = FCalculator->GetValue();
                const rtl::TVarType t = v.VType();
                // Only numeric variant types are written back. Any other result leaves the cell
                // text as it is.
                if (t == rtl::varSmallint || t == rtl::varInteger || t == rtl::varSingle || t == rtl::varDouble ||
                    t == rtl::varCurrency) {
                    const AnsiString text = rtl::FloatToStr(v.AsDouble());
                    TCustomMaskEdit::SetText(text);
                    g->SetEditText(text);
                    SelectAll();
                }
            }
        } else if (list == FPickList && picked && g->CanModifyCurrentCell()) {
            if (c->HasKeyList()) {
                // With a key list, the editor shows the item text while the edit value becomes the
                // key. Without one, the text itself is the value.
                const AnsiString text = FPickList->Items()->Strings(FPickList->ItemIndex());
                TCustomMaskEdit::SetText(text);
                g->SetEditText(text);
                g->SetEditValue(Variant(pickText));
            } else {
                TCustomMaskEdit::SetText(pickText);
                g->SetEditText(pickText);
            }
            UpdateImageIndex();
        }
    } else if (list == FDataList || list == FPickList) {
        // Cancelling restores the text saved at DropDown, for pick and data lists only. A
        // cancelled calendar or calculator leaves the text alone.
        TCustomMaskEdit::SetText(FTextBeforeDropDown);
        g->SetEditText(FTextBeforeDropDown);
    }
    // The focus goes back to the editor that opened the list, so that its keys and typing go on
    // in the cell; the grid stays the form's focused control.
    if (IsWindowVisible() && CanFocus()) {
        if (!Focused()) SetFocus();
    } else if (g->CanFocus()) {
        g->SetFocus();
    }
}

// ---------------------------------------------------------------------------------------------
// Keys while a list can drop

// Routes a key message to the drop-down while it is open (Enter and Escape close it, Alt+Up or
// Alt+Down open or close it). Returns true when the message was used and the editor must not
// see it.
bool TDBGridInplaceEdit::ListKeyMessage(ui::TMessage& Message) {
    TColumnEh* c = Column();
    if (!c) return false;
    const auto code = static_cast<uint16_t>(Message.WParam);
    const ui::TShiftState shift = ui::KeyDataToShiftState(static_cast<int32_t>(Message.LParam));
    const bool isChar = Message.Msg == ui::WM_CHAR;
    const bool canDrop = FActiveList != nullptr;
    // The Enter or Escape that closed a list also comes in as a character, and only that one
    // character is swallowed. Any character clears the mark.
    if (isChar && FKeyTaken != 0) {
        const bool same = code == FKeyTaken;
        FKeyTaken = 0;
        if (same) return true;
    }
    if (canDrop) {
        const bool alt = shift.Contains(ui::ssAlt);
        const bool ctrl = ui::GetKeyState(ui::VK_CONTROL) < 0;
        if ((code == ui::VK_RETURN || code == ui::VK_ESCAPE) && FListVisible && FActiveList != FCalculator && !alt) {
            // With an OnNotInList handler, Enter on text that the lookup dataset cannot locate
            // case-insensitively in the result field closes the list without taking a value.
            if (code == ui::VK_RETURN && FActiveList == FDataList && c->OnNotInList) {
                db::TDataSet* ds = c->LookupListDataSet();
                if (ds && !ds->Locate(c->Field()->LookupResultField(), Variant(Text()), {db::loCaseInsensitive})) {
                    FKeyTaken = code;
                    CloseUp(false);
                    return true;
                }
            }
            FKeyTaken = code;
            CloseUp(code == ui::VK_RETURN);
            return true;
        }
        // Ctrl+Shift+Enter or Ctrl+Alt+Enter are other shortcuts, not a request for the list.
        if (!isChar && code == ui::VK_RETURN && shift == ui::TShiftState{ui::ssCtrl} && !FListVisible) {
            DropDown();
            ui::TMsg pending;
            // The character message that Ctrl+Enter leaves in the queue is removed, so it never
            // reaches the editor.
            ui::PeekMessage(pending, Handle(), ui::WM_CHAR, ui::WM_CHAR, ui::PM_REMOVE);
            return true;
        }
        // Alt+Up or Alt+Down closes an open list, accepting its value, or opens a closed one.
        if (!isChar && alt && (code == ui::VK_UP || code == ui::VK_DOWN)) {
            if (FListVisible)
                CloseUp(true);
            else
                DropDown();
            return true;
        }
        // A printable character first opens the list when the column drops down automatically,
        // then goes on to the routing below.
        if (isChar && code >= 32 && !FListVisible && c->AutoDropDown()) DropDown();
        if (FListVisible && FActiveList->HandleAllocated()) {
            if (FActiveList == FCalculator) {
                // Every character goes to the calculator too: Backspace, Ctrl+V, Ctrl+X or Ctrl+Z
                // would otherwise change the cell text hidden behind it, and Ctrl+C copies what
                // the calculator shows.
                if (isChar || code == 8 || code == 13 || code == 27 || (code >= 32 && code <= 126)) {
                    Message.Result =
                        ui::SendMessage(FActiveList->Handle(), Message.Msg, Message.WParam, Message.LParam);
                    return true;
                }
            } else {
                // Other lists get only navigation keys: vertical moves without Shift, Home and End
                // with Ctrl, and Left and Right for the calendar. Each move is copied into the
                // editor text at once.
                const bool vertical =
                    (code == 33 || code == 34 || code == 38 || code == 40) && !shift.Contains(ui::ssShift);
                const bool ends = (code == 35 || code == 36) && ctrl;
                const bool sideways = FActiveList == FCalendar && (code == 37 || code == 39);
                if (vertical || ends || sideways) {
                    Message.Result =
                        ui::SendMessage(FActiveList->Handle(), Message.Msg, Message.WParam, Message.LParam);
                    // FListShowingItem is true only while the item is copied into the text, and
                    // takes back its old value on leaving.
                    const rtl::TScopedValue<bool> showingItem(FListShowingItem, true);
                    if (FActiveList == FDataList) {
                        TCustomMaskEdit::SetText(FDataList->SelectedText());
                        SelectAll();
                    } else if (FActiveList == FPickList && FPickList->ItemIndex() >= 0) {
                        const AnsiString t = FPickList->Items()->Strings(FPickList->ItemIndex());
                        if (t != Text()) {
                            TCustomMaskEdit::SetText(t);
                            SelectAll();
                        }
                    }
                    return true;
                }
            }
        }
    }
    if (MRUDroppedDown() && FMRUListbox && FMRUListbox->HandleAllocated()) {
        // Without a list that can drop, Alt and Ctrl count as not held. Vertical moves then always
        // go to the MRU list, while Ctrl+Home and Ctrl+End stay with the editor.
        const bool alt = canDrop && shift.Contains(ui::ssAlt);
        const bool ctrl = canDrop && ui::GetKeyState(ui::VK_CONTROL) < 0;
        if (!isChar && ((code == 33 || code == 34 || code == 38 || code == 40) && !alt)) {
            Message.Result = ui::SendMessage(FMRUListbox->Handle(), Message.Msg, Message.WParam, Message.LParam);
            return true;
        }
        if ((code == 35 || code == 36) && ctrl && !isChar) {
            Message.Result = ui::SendMessage(FMRUListbox->Handle(), Message.Msg, Message.WParam, Message.LParam);
            return true;
        }
        // Enter or Escape closes the MRU list, accepting only on Enter, and marks the key so its
        // character is swallowed.
        if (!isChar && (code == 13 || code == 27)) {
            FKeyTaken = code;
            CloseMRUList(code == 13);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The most-recently-used texts

void TDBGridInplaceEdit::UpdateMRUDropDown() {
    TColumnEh* c = Column();
    if (!c) return;
    editors::TMRUListEh* mru = c->MRUList();
    if (!FMRUListbox) FMRUListbox = CreateMRUListbox();
    editors::TMRUListboxEh* lb = FMRUListbox;
    // FilterItems refills the listbox, asking FilterMRUItem about each candidate.
    const bool complete = mru->FilterItems(
        lb->Items(), Text(), [this](const AnsiString& Item, bool& Accept) { FilterMRUItem(Item, Accept); });
    // When FilterItems returns false, the flag is set first so that CloseMRUList passes its
    // DroppedDown check and hides the list.
    if (!complete) {
        mru->SetDroppedDown(true);
        CloseMRUList(false);
        return;
    }
    auto place = [this, lb] {
        const TPoint a = ClientToScreen(TPoint{0, 0});
        const TRect anchor{a.X, a.Y, a.X + Width(), a.Y + Height()};
        // The list is placed against the editor's screen rectangle, left-aligned, and is never
        // narrower than the editor.
        const TPoint p = editors::PlaceDropDownAtRect(anchor, lb, editors::daLeft);
        lb->SetWindowPos(p.X, p.Y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOACTIVATE | ui::SWP_SHOWWINDOW);
    };
    editors::DropDownMRUListbox(
        mru, lb, this, std::max(mru->Width(), Width()), place, [this](bool Accept) { CloseMRUList(Accept); },
        [this] { SaveMRUListboxSize(); });
}

void TDBGridInplaceEdit::FilterMRUItem(const AnsiString& Item, bool& Accept) {
    TColumnEh* c = Column();
    const AnsiString text = Text();
    const AnsiString head = Item.substr(0, text.size());
    // An item matches when it starts with the editor text. With text "ab", "Abc" matches
    // case-insensitively but not case-sensitively, and empty text matches every item. A column's
    // OnFilterItem handler may then change the verdict.
    Accept = c && c->MRUList()->CaseSensitive() ? rtl::AnsiCompareStr(head, text) == 0
                                                : rtl::AnsiCompareText(head, text) == 0;
    if (c && c->MRUList()->OnFilterItem) c->MRUList()->OnFilterItem(c, Accept);
}

void TDBGridInplaceEdit::SaveMRUListboxSize() {
    TColumnEh* c = Column();
    // Sizes are saved only while the MRU list is marked as dropped down.
    if (!c || !c->MRUList()->DroppedDown() || !FMRUListbox) return;
    c->MRUList()->SetRows(FMRUListbox->RowCount());
    c->MRUList()->SetWidth(FMRUListbox->Width());
}

void TDBGridInplaceEdit::CloseMRUList(bool Accept) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!c || !g || !c->MRUList()->DroppedDown()) return;
    editors::TMRUListboxEh* lb = FMRUListbox;
    // The flag is cleared before hiding, so a second call stops at the check above.
    c->MRUList()->SetDroppedDown(false);
    if (!lb) return;
    if (ui::HWND capture = ui::GetCapture()) ui::SendMessage(capture, ui::WM_CANCELMODE);
    // Focus returns to the editor only if the listbox held it.
    const bool hadFocus = lb->HandleAllocated() && ui::GetFocus() == lb->Handle();
    HideList(lb);
    if (hadFocus && CanFocus()) SetFocus();
    if (!Accept || ReadOnly()) return;
    // The dataset is put into editing first. If editing does not start, or no item is selected,
    // nothing is written.
    g->DataLink()->Edit();
    if (!g->DataLink()->Editing()) return;
    const int i = lb->ItemIndex();
    if (i < 0) return;
    const AnsiString text = lb->Items()->Strings(i);
    g->DataLink()->FlagModified();
    TCustomMaskEdit::SetText(text);
    g->SetEditText(text);
    if (Focused()) SelectAll();
    // The chosen text must not open the list again.
    FTextChanged = false;
}

}  // namespace grid
