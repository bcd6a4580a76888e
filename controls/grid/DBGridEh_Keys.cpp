// The data grid's keys: record and column navigation through the dataset, record selection with
// Shift, inserting, appending, deleting and cancelling records, and the grid-wide shortcuts.
#include <functional>
#include <utility>

#include "controls/grid/DBGridEhImpExp.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Assert.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"

namespace grid {

using ui::ssAlt;
using ui::ssCtrl;
using ui::ssShift;

bool TCustomDBGridEh::DataLinkActive() const { return FDataLink && FDataLink->Active(); }

bool TCustomDBGridEh::DataSetModifiable() const {
    return DataLinkActive() && !FDataLink->ReadOnly() && DataSet()->CanModify();
}

// A record being inserted that nobody has changed yet.
bool TCustomDBGridEh::InsertedUnchanged() const {
    db::TDataSet* ds = DataSet();
    return ds && ds->State() == db::dsInsert && !ds->Modified() && !FDataLink->Modified();
}

bool TCustomDBGridEh::ConfirmDelete() {
    if (!FOptions.Contains(dgConfirmDelete)) return true;
    const AnsiString text = FSelectedRecords->Count() < 2 ? "Delete record?" : "Delete all selected records?";
    return ui::Application()->MessageBox(text, "Confirm", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDCANCEL;
}

// Paint is held back while Body moves records or columns; a resize that came meanwhile is applied
// afterwards and, outside other brackets, the window is brought up to date at once.
void TCustomDBGridEh::InUpdateBracket(const std::function<void()>& Body) {
    LockUpdates();
    rtl::TryFinally(Body, [&] { UnlockUpdates(); });
    if (FUpdateNesting > 0) return;
    ApplyHeldResize();
    if (HandleAllocated()) UpdateWindow();
}

// Expects an open dataset. Moves Distance records (or to an end) and extends the record or block
// selection when Select is set. Dataset errors go on.
void TCustomDBGridEh::SelectRecordsMove(bool Select, int Distance, bool ByRecords, bool ToEnd) {
    InUpdateBracket([&] { SelectRecordsMoveLocked(Select, Distance, ByRecords, ToEnd); });
}

void TCustomDBGridEh::SelectRecordsMoveLocked(bool Select, int Distance, bool ByRecords, bool ToEnd) {
    db::TDataSet* ds = DataSet();
    RTL_ASSERT(ds && ds->Active(), "records are selected by moving through an open dataset");
    if (!ByRecords && !FOptions.Contains(dgRowSelect)) {
        // A cell block from the current cell (or the block's anchor) to the cell reached.
        const bool block = Select && SelectionAllowed(gstRectangle);
        if (block && FSelectionType != gstRectangle)
            FSelection->Rect()->Select(CurrentDataCol(), ds->Bookmark(), false);
        if (!ToEnd)
            ds->MoveBy(Distance);
        else if (Distance > 0)
            ds->Last();
        else
            ds->First();
        if (block) FSelection->Rect()->Select(CurrentDataCol(), ds->Bookmark(), true);
        if (HandleAllocated()) Invalidate();
        return;
    }
    const bool canSelect = Select && SelectionAllowed(gstRecordBookmarks);
    while (Distance != 0) {
        const int d = Distance > 0 ? 1 : -1;
        bool awayFromAnchor = true;
        if (canSelect) {
            if (!FShiftAnchorSet) {
                FShiftAnchor = ds->Bookmark();
                FShiftAnchorSelected = FSelectedRecords->CurrentRowSelected();
                FSelectedRecords->SetCurrentRowSelected(FToggleSelect ? !FShiftAnchorSelected : true);
                FShiftAnchorSet = true;
            } else {
                const int cmp = ds->CompareBookmarks(ds->Bookmark(), FShiftAnchor);
                if (d == -cmp) {
                    // Going back toward the anchor gives up the record being left.
                    awayFromAnchor = false;
                    FSelectedRecords->SetCurrentRowSelected(FToggleSelect ? FShiftAnchorSelected : false);
                }
            }
        } else if (FOptions.Contains(dgMultiSelect)) {
            // Shift where records may not be selected moves as a plain key does.
            ClearGridSelectionIfNeeded();
        }
        if (ds->MoveBy(d) == 0) break;
        if (canSelect) {
            const int cmp = ds->CompareBookmarks(ds->Bookmark(), FShiftAnchor);
            if (awayFromAnchor || cmp == d)
                FSelectedRecords->SetCurrentRowSelected(FToggleSelect ? !FShiftAnchorSelected : true);
        }
        if (!ToEnd) Distance -= d;
    }
    if (HandleAllocated()) Invalidate();
}

void TCustomDBGridEh::MoveDown(bool Select) {
    db::TDataSet* ds = DataSet();
    if (InsertedUnchanged()) {
        if (InsertAtEnd()) return;
        ds->Cancel();
    } else {
        SelectRecordsMove(Select, 1, !Select || !FAllowedSelections.Contains(gstRectangle));
    }
    if (ds->Eof() && ds->State() != db::dsInsert && DataSetModifiable() && !FReadOnly && FOptions.Contains(dgEditing) &&
        FAllowedOperations.Contains(alopAppendEh)) {
        ds->Append();
        FAppendedRecord = true;
    }
}

// Our datasets leave Eof off while appending, so the grid remembers the appends it made.
bool TCustomDBGridEh::InsertAtEnd() const {
    db::TDataSet* ds = DataSet();
    return ds->Eof() || (FAppendedRecord && ds->State() == db::dsInsert);
}

void TCustomDBGridEh::MoveUp(bool Select) {
    db::TDataSet* ds = DataSet();
    if (InsertedUnchanged() && InsertAtEnd()) {
        ds->Cancel();
        return;
    }
    SelectRecordsMove(Select, -1, !Select || !FAllowedSelections.Contains(gstRectangle));
}

void TCustomDBGridEh::GoToColumn(int ACol, int Step, bool Extend) {
    const bool block = Extend && !FOptions.Contains(dgRowSelect) && SelectionAllowed(gstRectangle) &&
                       DataLinkActive() && !DataSet()->IsEmpty();
    if (block && FSelectionType != gstRectangle)
        FSelection->Rect()->Select(CurrentDataCol(), DataSet()->Bookmark(), false);
    FDataLink->UpdateRecord();
    const int first = FIndicatorColCount, last = ColCount() - 1;
    if (last < first) return;
    ACol = std::clamp(ACol, first, last);
    if (Step != 0)
        while (ACol >= first && ACol <= last && ColWidths(ACol) <= 0) ACol += Step;
    if (ACol < first || ACol > last) return;
    if (ACol != Col()) {
        // An OnColExit that moves to another column itself is not told of that column's exit.
        if (!FColExitRunning) {
            const int before = Col();
            {
                const rtl::TScopedValue<bool> running(FColExitRunning, true);
                ColExit();
            }
            if (Col() != before) return;
        }
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        TCustomGridEh::SetCol(ACol);
        ColEnter();
    }
    if (block) FSelection->Rect()->Select(CurrentDataCol(), DataSet()->Bookmark(), true);
    // A column move ends the search, to the column already current too.
    IncSearchStop();
}

void TCustomDBGridEh::SelectDataColumn(int DataCol) { GoToColumn(DataCol + FIndicatorColCount, 0); }

// The editor's text belongs to the column it was typed in: a column set by the program is left
// as a key leaves it, so that text is written first (or refused, keeping the column).
void TCustomDBGridEh::SetCol(int Value) {
    if (Value == Col()) return;
    if (Value < FIndicatorColCount || Value >= ColCount()) {
        TCustomGridEh::SetCol(Value);
        return;
    }
    GoToColumn(Value, 0);
}

// Past the last column the next record (appended when allowed) continues at the first column;
// on the last record the same record does. Backward the mirror.
void TCustomDBGridEh::TabToColumn(bool Forward) {
    InUpdateBracket([&] {
        ClearGridSelectionIfNeeded();
        const int first = FIndicatorColCount, last = ColCount() - 1;
        if (last < first) return;
        int c = Col();
        const int start = c;
        const int step = Forward ? 1 : -1;
        // One round through the columns at most, wherever it starts.
        for (int left = last - first + 2; left > 0; --left) {
            c += step;
            if (c > last) {
                MoveDown(false);
                c = first;
            } else if (c < first) {
                MoveUp(false);
                c = last;
            }
            if (c == start) return;
            if (TabStops(c) && ColWidths(c) > 0) {
                GoToColumn(c, 0);
                return;
            }
        }
    });
}

// A lookup column's text typed without choosing a key is looked for in the lookup's result field
// (OnNotInList may add it); the key fields take the key, and the field the text when no key was
// chosen (a chosen key stays even when another record shows the same text).
void TCustomDBGridEh::WriteLookupEditText(TColumnEh* Column) {
    db::TField* f = Column->Field();
    if (FEditValue.IsNull() && !FEditText.empty() && Column->OnNotInList) {
        db::TDataSet* list = f->LookupDataSet();
        auto found = [&] {
            return list && list->Active() &&
                   list->Locate(f->LookupResultField(), Variant(FEditText), {db::loCaseInsensitive});
        };
        if (!found()) {
            bool recheck = false;
            Column->OnNotInList(Column, FEditText, recheck);
            if (recheck && found()) FEditValue = list->FieldValues(f->LookupKeyFields());
        }
    }
    if (LookupKeysModifiable(f)) {
        f->DataSet()->Edit();
        Column->UpdateDataValue(FEditText, FEditValue, false);
    }
    if (FEditValue.IsNull()) f->SetEditText(FEditText);
}

// The base grid's navigation without firing OnKeyDown a second time.
void TCustomDBGridEh::BaseGridKeyDown(uint16_t& Key, ui::TShiftState Shift) {
    const rtl::TScopedValue<ui::TKeyEvent> noEvent(OnKeyDown, nullptr);
    TCustomGridEh::KeyDown(Key, Shift);
}

void TCustomDBGridEh::OpenFindDialog(const AnsiString& Text, const AnsiString& FieldName, bool Modal) {
    if (FCenter)
        FCenter->ExecuteFindDialog(this, Text, FieldName, Modal);
    else if (FindDialogHook)
        FindDialogHook(this, Text, FieldName, Modal);
}

// The data grid's keys: OnKeyDown first, then the grid's shortcuts, record and column moves,
// insert, delete and cancel, and last the base grid's keys. Expects nothing beyond an active link
// for data keys. Sets Key to 0 for a used key; dataset errors (a refused post) go on.
void TCustomDBGridEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    FTreeKeyChar = false;
    FToggleSelect = Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection);
    TCustomControl::KeyDown(Key, Shift);  // OnKeyDown before anything else
    if (Key == ui::VK_UP && FilterRowUpEntry(Shift)) {
        Key = 0;
        return;
    }
    // Mirrored, the arrow that points to the next column on screen is the other one.
    if (UsesRightToLeftAlignment() && (Key == ui::VK_LEFT || Key == ui::VK_RIGHT))
        Key = Key == ui::VK_LEFT ? ui::VK_RIGHT : ui::VK_LEFT;
    if (Key == 0 || !DataLinkActive() || !GridAcceptsKey(Key, Shift)) return;
    const bool multiShift = Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect);
    const bool used = SearchShortcutKey(Key, Shift) ||
                      (Shift.Contains(ssCtrl) ? CtrlKey(Key, multiShift) : PlainKey(Key, Shift, multiShift));
    if (used) Key = 0;
}

// A key that moves by records or columns first drops the selection where the grid clears it.
void TCustomDBGridEh::ClearGridSelectionIfNeeded() {
    if (FOptionsEh.Contains(dghClearSelection)) ClearGridSelection();
    FShiftAnchorSet = false;
}

// Copying from the previous record, incremental search and the find dialog; true when the key
// was one of theirs.
bool TCustomDBGridEh::SearchShortcutKey(uint16_t Key, ui::TShiftState Shift) {
    const ui::TShortCut shortcut = ui::ShortCut(Key, Shift);
    if (shortcut == CopyFromPreviousShortCut) {
        CopyValueFromPreviousRecord();
        return true;
    }
    if (shortcut == IncSearchShortCut && FOptionsEh.Contains(dghIncSearch)) {
        if (FIncSearchActive && FOptionsEh.Contains(dghDialogFind) && FindDialogShortCut == IncSearchShortCut) {
            IncSearchStop();
            OpenFindDialog("", "", FindDialogModal());
        } else {
            IncSearchAppend("", -1, ltdAllEh);
        }
        return true;
    }
    if (FIncSearchActive && Shift.Empty()) {
        if (Key == ui::VK_RETURN || Key == ui::VK_ESCAPE || Key == ui::VK_F2) {
            IncSearchStop();
            return true;
        }
        if (Key == ui::VK_BACK) {
            // The record found stays current: only the text and the timer change.
            if (!FIncSearchText.empty()) FIncSearchText.pop_back();
            if (HandleAllocated()) InvalidateRow(Row());
            RestartIncSearchTimer();
            return true;
        }
    }
    if (FIncSearchActive && (shortcut == IncSearchNextShortCut || shortcut == IncSearchPriorShortCut)) {
        // Nothing further keeps the text and the record.
        IncSearchAppend("", FIncSearchInterval, shortcut == IncSearchNextShortCut ? ltdDownEh : ltdUpEh);
        return true;
    }
    if (shortcut == FindDialogShortCut && FOptionsEh.Contains(dghDialogFind)) {
        OpenFindDialog("", "", FindDialogModal());
        return true;
    }
    return false;
}

// A key with Ctrl: to the first or last record or column, the clipboard, select all and delete;
// true when it was used.
bool TCustomDBGridEh::CtrlKey(uint16_t Key, bool MultiShift) {
    db::TDataSet* ds = DataSet();
    switch (Key) {
        case ui::VK_PRIOR:
        case ui::VK_UP:
        case ui::VK_NEXT:
        case ui::VK_DOWN: {
            // The first or the last record shown.
            const bool up = Key == ui::VK_PRIOR || Key == ui::VK_UP;
            const int active = FDataLink->ActiveRecord();
            const int d = up ? -active : FDataLink->RecordCount() - active - 1;
            if (MultiShift) {
                SelectRecordsMove(true, d, false);
            } else {
                ClearGridSelectionIfNeeded();
                if (d != 0) ds->MoveBy(d);
            }
            break;
        }
        case ui::VK_HOME:
        case ui::VK_END:
            if (MultiShift) {
                SelectRecordsMove(true, Key == ui::VK_HOME ? -1 : 1, false, true);
                break;
            }
            ClearGridSelectionIfNeeded();
            if (Key == ui::VK_HOME)
                ds->First();
            else
                ds->Last();
            break;
        case ui::VK_LEFT: GoToColumn(FIndicatorColCount, 1); break;
        case ui::VK_RIGHT: GoToColumn(ColCount() - 1, -1); break;
        case ui::VK_INSERT:
        case 'C': CopyKey(); break;
        case 'X': RunEditKey(geaCutEh); break;
        case 'A': RunEditKey(geaSelectAllEh); break;
        case 'V':
            if (FIncSearchActive)
                IncSearchAppendClipboard();
            else
                RunEditKey(geaPasteEh);
            break;
        case ui::VK_DELETE:
            if (FEditActions.Contains(geaDeleteEh) && FSelectionType != gstNon) {
                RunEditKey(geaDeleteEh);
            } else if (!FReadOnly && !ds->IsEmpty() && DataSetModifiable() &&
                       FAllowedOperations.Contains(alopDeleteEh) && ConfirmDelete()) {
                if (FSelectedRecords->Count() == 0)
                    ds->Delete();
                else
                    FSelectedRecords->DeleteSelected();
            }
            break;
        default: return false;
    }
    return true;
}

// A key without Ctrl: Tab and Enter between columns, Escape, paging and moving, insert, delete and
// F2; the rest go to the base grid. True when the key was used here.
bool TCustomDBGridEh::PlainKey(uint16_t& Key, ui::TShiftState Shift, bool MultiShift) {
    db::TDataSet* ds = DataSet();
    switch (Key) {
        case ui::VK_TAB:
            if (Shift.Contains(ssAlt)) return false;
            TabToColumn(!Shift.Contains(ssShift));
            break;
        case ui::VK_RETURN:
            if (!FOptionsEh.Contains(dghEnterAsTab)) {
                BaseGridKeyDown(Key, Shift);
                return false;
            }
            TabToColumn(!Shift.Contains(ssShift));
            break;
        case ui::VK_ESCAPE:
            FDataLink->Reset();
            ClearGridSelection();
            if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
            // Every mouse mode ends: the release that follows then does nothing.
            if (FGridState == gsColSizing || FGridState == gsRowSizing || FGridState == gsColMoving || FMouseTracking ||
                FMouseState != msNoneEh)
                Perform(ui::WM_CANCELMODE, 0, 0);
            break;
        case ui::VK_PRIOR:
        case ui::VK_NEXT: {
            const int d = Key == ui::VK_NEXT ? VisibleDataRowCount() : -VisibleDataRowCount();
            // A view that loads on demand loads the page below first, so the move lands on a row.
            if (FMemTable && d > 0) {
                const int missing = FMemTable->ViewCurrentRecord() + d + 1 - FMemTable->ViewRecordCount();
                if (missing > 0) FetchRecordViewRecords(missing);
            }
            if (MultiShift) {
                SelectRecordsMove(true, d, !FAllowedSelections.Contains(gstRectangle));
            } else {
                ClearGridSelectionIfNeeded();
                ds->MoveBy(d);
            }
            break;
        }
        case ui::VK_HOME:
        case ui::VK_END:
            if (FColumns->Count() > 1 && !FOptions.Contains(dgRowSelect)) {
                if (!MultiShift) ClearGridSelectionIfNeeded();
                if (Key == ui::VK_HOME)
                    GoToColumn(FIndicatorColCount, 1, MultiShift);
                else
                    GoToColumn(ColCount() - 1, -1, MultiShift);
            } else if (MultiShift) {
                SelectRecordsMove(true, Key == ui::VK_HOME ? -1 : 1, false, true);
            } else {
                ClearGridSelectionIfNeeded();
                if (Key == ui::VK_HOME)
                    ds->First();
                else
                    ds->Last();
            }
            break;
        case ui::VK_LEFT:
        case ui::VK_RIGHT:
            if (FOptions.Contains(dgRowSelect)) {
                BaseGridKeyDown(Key, Shift);
                return false;
            }
            if (Key == ui::VK_LEFT)
                GoToColumn(Col() - 1, -1, MultiShift);
            else
                GoToColumn(Col() + 1, 1, MultiShift);
            break;
        case ui::VK_UP: MoveUp(Shift.Contains(ssShift)); break;
        case ui::VK_DOWN: MoveDown(Shift.Contains(ssShift)); break;
        case ui::VK_INSERT:
            if (Shift.Contains(ssShift)) {
                if (FIncSearchActive)
                    IncSearchAppendClipboard();
                else
                    RunEditKey(geaPasteEh);
                break;
            }
            if (DataSetModifiable() && !FReadOnly && FOptions.Contains(dgEditing)) {
                ClearGridSelectionIfNeeded();
                if (FAllowedOperations.Contains(alopInsertEh)) {
                    ds->Insert();
                    FAppendedRecord = false;
                } else if (FAllowedOperations.Contains(alopAppendEh)) {
                    ds->Append();
                    FAppendedRecord = true;
                }
            }
            break;
        case ui::VK_DELETE:
            // Shift+Del with nothing to cut empties a check-box or image cell as Del does; after a
            // cut the record now current is another one and is left alone.
            if (Shift.Contains(ssShift) && FEditActions.Contains(geaCutEh) && CanCut())
                RunEditAction(geaCutEh);
            else
                ClearImageOrCheckBoxCell();
            break;
        case ui::VK_F2: SetEditorMode(true); break;
        case ui::VK_MULTIPLY:
        case ui::VK_ADD:
        case ui::VK_SUBTRACT:
            if (!TreeViewMode()) {
                BaseGridKeyDown(Key, Shift);
                return false;
            }
            TreeNodeKey(Key);
            break;
        default: BaseGridKeyDown(Key, Shift); return false;
    }
    return true;
}

// The numeric pad's "*", "+" and "-" in tree view: toggle, open or close the current node. The
// character the key types after it is the tree's too, not the cell's.
void TCustomDBGridEh::TreeNodeKey(uint16_t Key) {
    FTreeKeyChar = true;
    editors::IMemTableEh* view = RecordView();
    db::TDataSet* ds = DataSet();
    if (!view->CurrentNodeHasChildren()) return;
    const bool expanded = view->CurrentNodeExpanded() != 0;
    if ((Key == ui::VK_ADD && expanded) || (Key == ui::VK_SUBTRACT && !expanded)) return;
    const int remembered = view->ViewCurrentRecord();
    FDataLink->UpdateRecord();
    ds->DisableControls();
    rtl::TryFinally(
        [&] {
            const int record = view->ToggleNode(ds->RecNo() - 1, !expanded);
            const rtl::TScopedValue<bool> inTreeUpdate(FInTreeUpdate, true);
            if (record <= 0 || record == ds->RecNo())
                view->RestoreCurrentRecord(remembered);
            else
                ds->SetRecNo(record);
        },
        [&] { ds->EnableControls(); });
    Invalidate();
    UpdateVertScrollBar();
}

// A clipboard key runs its command only when the grid offers it and it can run now.
void TCustomDBGridEh::RunEditKey(TDBGridEhEditAction Action) {
    if (FEditActions.Contains(Action) && EditActionEnabled(Action)) RunEditAction(Action);
}

void TCustomDBGridEh::CopyKey() {
    if (!FCopyCurrentRecord) {
        RunEditKey(geaCopyEh);
        return;
    }
    if (EditActionEnabled(geaCopyEh)) {
        RunEditAction(geaCopyEh);
        return;
    }
    db::TDataSet* ds = DataSet();
    if (!DataLinkActive() || ds->IsEmpty() || ds->State() != db::dsBrowse || FColumns->Count() < 2) return;
    // Nothing selected: the current record, as a block over every column for the one copy.
    const db::TBookmark bm = ds->Bookmark();
    FSelection->Rect()->Select(0, bm, false);
    FSelection->Rect()->Select(FColumns->Count() - 1, bm, true);
    rtl::TryFinally([&] { GridClipboardCopy(this, false); }, [&] { ClearGridSelection(); });
}

// The characters that go to the incremental search rather than to the cell.
bool TCustomDBGridEh::IncSearchTakesChars() {
    if (!DataLinkActive() || DataSet()->State() != db::dsBrowse) return false;
    if (FIncSearchActive) return true;
    if (FOptionsEh.Contains(dghPreferIncSearch) && !FOptions.Contains(dgAlwaysShowEditor) && !EditorMode()) return true;
    if (!FOptionsEh.Contains(dghIncSearch)) return false;
    TColumnEh* c = CurrentColumn();
    return !FOptions.Contains(dgEditing) || FReadOnly || !c || c->ReadOnly();
}

void TCustomDBGridEh::WMChar(ui::TWMKey& Message) {
    const auto c = static_cast<unsigned char>(Message.CharCode);
    const bool treeKeyChar = std::exchange(FTreeKeyChar, false);
    if (treeKeyChar && (c == '*' || c == '+' || c == '-')) return;
    // While the filter row is edited, text typed with the focus on the grid is the filter's.
    if (FFilterEditing && (c >= 32 || c == '\b') && FFilterEdit) {
        UpdateFilterEdit(false);
        if (FFilterEdit->Visible() && FFilterEdit->HandleAllocated())
            ui::PostMessage(FFilterEdit->Handle(), ui::WM_CHAR, Message.CharCode,
                            static_cast<ui::LPARAM>(static_cast<uint32_t>(Message.KeyData)));
        return;
    }
    // Space steps a check-box or image cell (backward with Shift), as a click on it does.
    if (c == ' ' && !FOptions.Contains(dgRowSelect) && DataLinkActive() && !IncSearchTakesChars()) {
        TColumnEh* col = CurrentColumn();
        if (col && (col->CellKind() == cckCheckBox || col->CellKind() == cckImage)) {
            char key = ' ';
            if (OnKeyPress) OnKeyPress(this, key);
            if (key == ' ') col->SetNextFieldValue(ui::GetKeyState(ui::VK_SHIFT) < 0 ? -1 : 1);
            return;
        }
    }
    if ((c >= 32 || c == '\b') && IncSearchTakesChars()) {
        char key = static_cast<char>(c);
        KeyPress(key);
        return;
    }
    TCustomGridEh::WMChar(Message);
}

void TCustomDBGridEh::IncSearchAppendClipboard() {
    ui::TClipboard* cb = ui::Clipboard();
    if (cb->HasFormat(ui::CF_TEXT)) IncSearchAppend(cb->AsText(), FIncSearchInterval, ltdAllEh);
}

// Image and check-box cells have no editor to empty them: Del writes Null through the column.
void TCustomDBGridEh::ClearImageOrCheckBoxCell() {
    if (FOptions.Contains(dgRowSelect)) return;
    TColumnEh* c = CurrentColumn();
    if (!c) return;
    const TColumnCellKindEh kind = c->CellKind();
    if (kind != cckImage && kind != cckCheckBox) return;
    db::TField* f = c->Field();
    if (!f || f->Required() || !c->CanModifyField(true)) return;
    c->UpdateDataValue({}, Variant::Null(), false);
}

void TCustomDBGridEh::WMGetDlgCode(ui::TWMGetDlgCode& Message) {
    TCustomGridEh::WMGetDlgCode(Message);
    if (FOptionsEh.Contains(dghPreferIncSearch)) Message.Result |= ui::DLGC_WANTCHARS;
}

void TCustomDBGridEh::CMWantSpecialKey(ui::TCMWantSpecialKey& Message) {
    TCustomGridEh::CMWantSpecialKey(Message);
    // A form's cancel button must not take Esc while the record holds changes.
    if (Message.CharCode == ui::VK_ESCAPE && DataLinkActive() && DataSet()->Modified()) Message.Result = 1;
}

void TCustomDBGridEh::DoExit() {
    if (DataLinkActive()) {
        try {
            if (FOptions.Contains(dgCancelOnExit) && InsertedUnchanged())
                DataSet()->Cancel();
            else
                FDataLink->UpdateRecord();
        } catch (...) {
            SetFocus();
            throw;
        }
    }
    TCustomGridEh::DoExit();
}

// A form hidden or freed under a typed cell gets no exit: the text goes to the record then, so
// whoever posts the record afterwards posts what the user typed.
void TCustomDBGridEh::UpdateShowing() {
    TCustomGridEh::UpdateShowing();
    if (!Showing() && DataLinkActive() && FDataLink->Modified()) FDataLink->UpdateRecord();
}

void TCustomDBGridEh::WritePendingEditTextOnClose() {
    if (!DataLinkActive() || !FDataLink->Modified()) return;
    try {
        FDataLink->UpdateRecord();
    } catch (const rtl::Exception& e) {
        // Nobody is left to take a refused text back: the user is told at least.
        ui::Application()->HandleException(e);
    }
}

}  // namespace grid
