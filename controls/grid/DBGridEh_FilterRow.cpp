// The filter row: its cells, its editor (a combo box the grid hosts), the editor's drop-down of
// values and special items, its keys, and applying the filter.
#include <algorithm>

#include "controls/grid/DBGridEh_PaintPrims.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Assert.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Forms.h"

namespace grid {

namespace {
// The tags of the special items of the filter editor's list.
enum : int {
    // Ordinary values from the column's list. Also the tag used when the chosen index has no tag.
    ftagValue = 0,
    ftagEmpty = 1,
    ftagNotEmpty = 2,
    ftagAll = 3,
    ftagClear = 4,
    // The separator line. Choosing it rejects the close-up and does nothing else.
    ftagLine = 5,
    ftagAscending = 6,
    ftagDescending = 7
};

// Stores the text of the open filter cell before the user leaves it. A text that cannot be stored
// is reported with its cell still open and focused, for mending, as Enter reports it.
void StoreBeforeLeaving(TCustomDBGridEh* Grid) {
    TInplaceFilterEditEh* editor = Grid->FilterEditor();
    // Does nothing unless a filter column is set and its editor is shown.
    if (Grid->FilterCol() == -1 || !editor || !editor->Visible()) return;
    try {
        Grid->StoreFilterEditText(Grid->FilterCol());
    } catch (...) {
        // Focus returns to the editor before the error is passed on.
        if (!editor->Focused() && editor->CanFocus()) editor->SetFocus();
        throw;
    }
}
}  // namespace

// The grid is the owner argument. StartFilterEdit calls this once, on first use.
TInplaceFilterEditEh* TCustomDBGridEh::CreateFilterEditor() { return rtl::Create<TInplaceFilterEditEh>(this); }

bool TCustomDBGridEh::ColumnFilterable(int DataCol) const {
    // Out-of-range columns, including the -1 of FFilterCol when no column is open, are not
    // filterable.
    if (DataCol < 0 || DataCol >= FColumns->Count()) return false;
    TColumnEh* c = FColumns->Items(DataCol);
    return c->Visible() && c->STFilter()->Visible();
}

AnsiString TCustomDBGridEh::ColumnFilterText(int DataCol) const {
    if (DataCol < 0 || DataCol >= FColumns->Count()) return {};
    return FColumns->Items(DataCol)->STFilter()->ExpressionStr();
}

void TCustomDBGridEh::SetFilterEditing(bool Value) {
    // StartFilterEdit returns early for a non-filterable column, so turning this on can leave
    // FFilterEditing false.
    if (Value)
        StartFilterEdit(CurrentDataCol());
    else
        StopFilterEdit();
}

bool TCustomDBGridEh::CanShowFilterEditor() const {
    // Rectangle, column and whole-grid selections keep the editor hidden.
    return FFilterEditing && FSelectionType != gstRectangle && FSelectionType != gstColumns && FSelectionType != gstAll;
}

// Expects a filterable data column. Leaves edit mode of the dataset, creates the filter editor on
// first use and places it over the column's filter cell with the cell's text. Raises what
// CheckBrowseMode raises (a post that fails).
void TCustomDBGridEh::StartFilterEdit(int DataCol) {
    if (!FSTFilter->Visible() || !ColumnFilterable(DataCol)) return;
    if (FDataLink->Active() && DataSet()) DataSet()->CheckBrowseMode();
    // One-time setup of the editor: hidden, parented to the grid, borderless, with a blue copy of
    // the grid's font. Enter is swallowed and applies the filter, and the exit handler is cleared.
    if (!FFilterEdit) {
        FFilterEdit = CreateFilterEditor();
        FFilterEdit->SetVisible(false);
        FFilterEdit->SetParent(this);
        editors::IHostableEditEh* host = FFilterEdit;
        host->SetInplaceEditHolder(this);
        host->SetBorderStyle(ui::TBorderStyle::bsNone);
        ui::TFont font;
        font.Assign(Font());
        font.SetColor(ui::clBlue);
        host->SetFont(&font);
        // The same brightened colour DrawFilterCell paints, so the editor blends with the cell
        // beneath it.
        host->SetColor(BrightenColor(FixedColor(), 8));
        host->SetOnKeyPress([this](rtl::TObject*, char& Key) {
            if (Key == '\r') {
                Key = 0;
                ApplyFilter();
            }
        });
        host->SetOnExit(nullptr);
        FFilterEdit->SetFlat(Flat());
    }
    // The previous cell's text is stored before anything changes. If storing fails, the exception
    // leaves the old cell open and focused.
    StoreBeforeLeaving(this);
    int remembered = -1;
    // The column that was open is remembered so its cell can be repainted once the new one is
    // shown.
    if (FFilterCol != -1 && FFilterEdit->Visible()) {
        remembered = FFilterCol;
        HideFilterEditor();
    }
    FFilterCol = DataCol;
    FFilterEditing = true;
    // The data cell's in-place editor is hidden while the filter row is edited.
    HideEditor();
    LockUpdates();
    LockPaint();
    // Paint and updates are unlocked even if scrolling raises.
    rtl::TryFinally(
        [&] {
            // With row select there is no current column to move, so LeftCol is stepped by hand
            // until the column is wholly in view. Example: gridCol 9, LeftCol 3, LastWholeCell 7:
            // LeftCol goes 4, 5, … until LastWholeCell reaches 9.
            if (FOptions.Contains(dgRowSelect)) {
                const int gridCol = DataToGridCol(DataCol);
                while (gridCol < LeftCol() && LeftCol() > FixedCols()) SetLeftCol(LeftCol() - 1);
                // A column past the last whole one is off the window or cut at its edge.
                while (gridCol > LeftCol() && gridCol > ComputeLayout().Horz.LastWholeCell &&
                       LeftCol() < ColCount() - 1) {
                    const int left = LeftCol();
                    SetLeftCol(left + 1);
                    // Stops if the grid refuses to scroll further, so the loop cannot spin.
                    if (LeftCol() == left) break;
                }
            } else {
                GoToColumn(DataToGridCol(DataCol), 1);
            }
            FFilterCol = DataCol;
            InvalidateCell(DataToGridCol(DataCol), TitleRowCount() - 1);
        },
        [&] {
            UnlockPaint();
            UnlockUpdates();
        });
    // Runs after the locks are released.
    ApplyHeldResize();
    if (remembered != -1) InvalidateCell(DataToGridCol(remembered), TitleRowCount() - 1);
    // With Load true the editor's list is refilled, its text selected and the editor focused.
    UpdateFilterEdit(true);
}

void TCustomDBGridEh::StopFilterEdit() {
    // Does nothing while the filter row's settings are being updated.
    if (FSTFilter->UpdateCount() > 0) return;
    // A row or column switched out of filtering goes whatever the text.
    if (FSTFilter->Visible() && ColumnFilterable(FFilterCol)) StoreBeforeLeaving(this);
    HideFilterEditor();
    FFilterEditing = false;
    // The data editor comes back only when the grid always shows it.
    if (FOptions.Contains(dgAlwaysShowEditor))
        ShowInplaceEditor();
    else
        HideEditor();
}

void TCustomDBGridEh::HideFilterEditor() {
    if (!FFilterEdit || !FFilterEdit->Visible()) return;
    // Focus moves to the grid first, so it does not stay on a hidden control.
    if (Visible() && CanFocus() && FFilterEdit->Focused()) SetFocus();
    FFilterEdit->SetVisible(false);
    if (FFilterCol != -1) {
        // The text is stored after the editor is hidden, and the cell is repainted with it.
        StoreFilterEditText(FFilterCol);
        InvalidateCell(DataToGridCol(FFilterCol), TitleRowCount() - 1);
    }
}

void TCustomDBGridEh::UpdateFilterEdit(bool Load) {
    if (FSTFilter->UpdateCount() > 0) return;
    // Any state in which editing cannot continue turns filter editing off altogether.
    if (!FSTFilter->Visible() || !ColumnFilterable(FFilterCol) || !FFilterEditing) {
        SetFilterEditing(false);
        return;
    }
    // The filter cell is in the last title row; the editor starts one pixel right of the cell's
    // left edge.
    TRect r = SingleCellRect(DataToGridCol(FFilterCol), TitleRowCount() - 1);
    ++r.Left;
    if (!CanShowFilterEditor()) {
        HideFilterEditor();
        return;
    }
    if (Load) {
        // The editor is collapsed to empty bounds while its list and text are refilled, then
        // placed over the cell.
        FFilterEdit->SetEditorBounds(TRect{});
        FillFilterEditorList(FFilterCol);
        FFilterEdit->SelectAll();
    }
    FFilterEdit->SetEditorBounds(r);
    if (Load) FFilterEdit->SetFocus();
    // Scrolls the caret into view.
    FFilterEdit->Perform(ui::EM_SCROLLCARET);
}

void TCustomDBGridEh::FillFilterEditorList(int DataCol) {
    RTL_ASSERT(DataCol >= 0 && DataCol < FColumns->Count(), "the filter editor's column is one of the grid's");
    TColumnEh* column = FColumns->Items(DataCol);
    TSTColumnFilterEh* filter = column->STFilter();
    FFilterEdit->Items()->Clear();
    FFilterItemTags.clear();
    // A column with a value list gets a drop-down with handlers and a sizable box. Otherwise the
    // handlers are cleared, the button is hidden and only the text is shown.
    if (filter->HasValueList()) {
        // Items are filled only when the list drops down.
        FFilterEdit->OnDropDown = [this](rtl::TObject*) { FilterEditorItemsRequest(); };
        FFilterEdit->CloseUpHook = [this](rtl::TObject*, bool& Accept) { FilterEditorCloseUp(Accept); };
        FFilterEdit->OnCloseUp = [this](rtl::TObject*, bool Accept) {
            // Only an ordinary value applies here, and only when the center asks for it. Special
            // items are handled in FilterEditorCloseUp.
            if (Accept && FFilterChosenTag == ftagValue && FCenter && FCenter->FilterEditCloseUpApplyFilter())
                ApplyFilter();
        };
        FFilterEdit->SetValue(Variant::Null());
        FFilterEdit->OnButtonClick = nullptr;
        FFilterEdit->EditButton()->SetVisible(true);
        FFilterEdit->DropDownBox()->Sizable = true;
        // With a key field, the editor's value holds the filter's key values beside the expression
        // text.
        if (!filter->KeyFieldName().empty())
            FFilterEdit->SetValueAndText(filter->KeyValues(), ColumnFilterText(DataCol));
        else
            FFilterEdit->SetValueAndText(Variant::Null(), ColumnFilterText(DataCol));
        // Example: a DropDownWidth of 0 gives 100 and a DropDownRows of 0 gives 17.
        FFilterEdit->DropDownBox()->Width = filter->DropDownWidth() > 0 ? filter->DropDownWidth() : 100;
        FFilterEdit->DropDownBox()->Rows = filter->DropDownRows() > 0 ? filter->DropDownRows() : 17;
    } else {
        FFilterEdit->SetValue(Variant::Null());
        FFilterEdit->OnDropDown = nullptr;
        FFilterEdit->CloseUpHook = nullptr;
        FFilterEdit->OnCloseUp = nullptr;
        FFilterEdit->EditButton()->SetVisible(false);
        FFilterEdit->SetEditText(ColumnFilterText(DataCol));
    }
}

// Fills the filter editor's drop-down with the special items and the column's distinct values
// (the value list is built once per column and kept).
void TCustomDBGridEh::FilterEditorItemsRequest() {
    if (FFilterCol < 0 || FFilterCol >= FColumns->Count()) return;
    TColumnEh* column = FColumns->Items(FFilterCol);
    TSTColumnFilterEh* filter = column->STFilter();
    // A kept list is given up once the filter names another list than the one it was made from.
    auto made = FFilterValueLists.find(column);
    // The cached list is kept only if it still matches the filter's list source and field;
    // otherwise the column drops it and the cache entry is freed.
    if (made != FFilterValueLists.end() && made->second && column->FilterValueList() == made->second.get()) {
        // The field compared is ListField, or the column's own field when ListField is empty.
        const WideString name = !filter->ListField().empty() ? filter->ListField() : column->FieldName();
        if (!filter->ListSource() || made->second->DataSource() != filter->ListSource() ||
            made->second->FieldName() != name) {
            column->SetFilterValueList(nullptr);
            made->second.reset();
        }
    } else if (column->FilterValueList() && filter->ListSource()) {
        column->SetFilterValueList(nullptr);  // the grid dataset's list, kept before the list source was set
    }
    // A new list comes from the filter's list source and is cached per column in
    // FFilterValueLists. Without a list source it comes from the mem table.
    if (!column->FilterValueList() && filter->ListSource()) {
        rtl::TOwnedPtr<editors::TDatasetFieldValueListEh>& cached = FFilterValueLists[column];
        cached = filter->CreateValueList();
        column->SetFilterValueList(cached.get());
    } else if (!column->FilterValueList() && FMemTable) {
        // The view owns the lists it gives.
        column->SetFilterValueList(FMemTable->FieldValueList(column->FieldName()));
    }
    std::vector<AnsiString> items;
    if (editors::IMemTableDataFieldValueListEh* list = column->FilterValueList()) {
        rtl::TStrings* values = list->GetValues();
        for (int i = 0; i < values->Count(); ++i) items.push_back(values->Strings(i));
    }
    // Values found in the key list are shown as their pick-list text. Example: keys {"1","2"} and
    // picks {"One"} turn "1" into "One" while "2" stays.
    if (column->HasKeyList() && column->HasPickList()) {
        rtl::TStrings* keys = column->KeyList();
        rtl::TStrings* picks = column->PickList();
        for (AnsiString& item : items) {
            const int k = keys->IndexOf(item);
            // A pick list shorter than the key list has no text for the later keys: the value stays.
            if (k >= 0 && k < picks->Count()) item = picks->Strings(k);
        }
    }
    std::vector<std::pair<AnsiString, int>> specials = {
        {"(Empty)", ftagEmpty}, {"(Not empty)", ftagNotEmpty}, {"(All)", ftagAll}, {"(Clear filter)", ftagClear}};
    // Sort items are offered only with automatic sort marking and a title button on the column.
    if (FOptionsEh.Contains(dghAutoSortMarking) && column->Title()->TitleButton()) {
        specials.push_back({"-", ftagLine});
        specials.push_back({"(Order by ascending)", ftagAscending});
        specials.push_back({"(Order by descending)", ftagDescending});
    }
    rtl::TStrings* target = FFilterEdit->Items();
    target->BeginUpdate();
    rtl::TryFinally(
        [&] {
            target->Clear();
            FFilterItemTags.clear();
            // Specials are added in reverse order, so the list starts, when sort items exist, with
            // "(Order by descending)" and ends the specials with "(Empty)". Values follow.
            for (auto it = specials.rbegin(); it != specials.rend(); ++it) {
                target->Add(it->first);
                // FFilterItemTags runs parallel to the items: list index i has tag
                // FFilterItemTags[i].
                FFilterItemTags.push_back(it->second);
            }
            for (const AnsiString& s : items) {
                target->Add(s);
                FFilterItemTags.push_back(ftagValue);
            }
        },
        [&] { target->EndUpdate(); });
}

void TCustomDBGridEh::FilterEditorCloseUp(bool& Accept) {
    // Reset first, so a cancelled close-up leaves the ordinary-value tag for OnCloseUp.
    FFilterChosenTag = ftagValue;
    if (!Accept) return;
    if (FFilterEdit->Visible() && FFilterCol >= 0 && FFilterCol < FColumns->Count()) {
        TSTColumnFilterEh* filter = FColumns->Items(FFilterCol)->STFilter();
        // The user's resizing of the drop-down is kept on the column's filter for the next
        // opening.
        filter->SetDropDownWidth(FFilterEdit->DropDownBox()->Width);
        filter->SetDropDownRows(FFilterEdit->DropDownBox()->Rows);
    }
    const int index = FFilterEdit->PopupList()->ItemIndex();
    // An index with no tag, such as -1 when nothing is selected, counts as an ordinary value.
    const int tag = index >= 0 && index < static_cast<int>(FFilterItemTags.size())
                        ? FFilterItemTags[static_cast<size_t>(index)]
                        : ftagValue;
    FFilterChosenTag = tag;
    if (tag == ftagValue) return;
    // A special item's text never goes into the editor as chosen; its action is carried out below
    // instead.
    Accept = false;
    if (tag == ftagAscending || tag == ftagDescending) {
        // Choosing a sort item first clears every column's marker and the marked-column list, so
        // only this column ends up marked.
        for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->Title()->SetSortMarker(smNoneEh);
        FSortMarkedColumnList->Clear();
    }
    switch (tag) {
        case ftagEmpty: FFilterEdit->SetEditText("=Null"); break;
        case ftagNotEmpty: FFilterEdit->SetEditText("<>Null"); break;
        case ftagAll: FFilterEdit->SetEditText(""); break;
        case ftagClear: ClearColumnFilters(); break;
        case ftagAscending: FColumns->Items(FFilterCol)->Title()->SetSortMarker(smDownEh); break;
        case ftagDescending: FColumns->Items(FFilterCol)->Title()->SetSortMarker(smUpEh); break;
        default: break;
    }
    const bool atOnce = FCenter && FCenter->FilterEditCloseUpApplyFilter();
    // Clear always applies the filter. Empty, Not empty and All apply it only when the center
    // asks. The line does nothing.
    if (tag == ftagClear || ((tag == ftagEmpty || tag == ftagNotEmpty || tag == ftagAll) && atOnce)) ApplyFilter();
    if (tag == ftagAscending || tag == ftagDescending) SortMarkingChanged();
}

void TCustomDBGridEh::StoreFilterEditText(int DataCol) {
    if (DataCol < 0 || DataCol >= FColumns->Count() || !FFilterEdit) return;
    TColumnEh* column = FColumns->Items(DataCol);
    // Columns without a field name keep their filter text unchanged.
    if (column->FieldName().empty()) return;
    column->STFilter()->SetFilterText(FFilterEdit->EditText());
}

void TCustomDBGridEh::StoreCurrentFilterText() {
    if (FFilterCol != -1) StoreFilterEditText(FFilterCol);
}

void TCustomDBGridEh::ClearColumnFilters() {
    // The text in the editor is cleared with the rest: one that cannot be stored must not stop it.
    if (FFilterEdit && FFilterEdit->Visible() && FSTFilter->UpdateCount() == 0) FFilterEdit->SetEditText("");
    // StopFilterEdit stores the now-empty text before every column's filter is cleared.
    StopFilterEdit();
    for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->STFilter()->ClearFilter();
    Invalidate();
}

void TCustomDBGridEh::DefaultApplyFilter() {
    LockPaint();
    rtl::TryFinally(
        [&] {
            // Without a center, only the paint lock and unlock happen.
            if (FCenter) FCenter->ApplyFilter(this);
        },
        [&] { UnlockPaint(); });
}

void TCustomDBGridEh::ApplyFilter() {
    // The open editor's text is stored before the filter is applied.
    if (FFilterCol != -1 && FFilterEdit && FFilterEdit->Visible()) StoreFilterEditText(FFilterCol);
    const int left = LeftCol();
    // Whether applying succeeds or raises, the scroll position is restored, the editor reloaded,
    // the sums recalculated and the grid repainted.
    rtl::TryFinally(
        [&] {
            if (OnApplyFilter)
                OnApplyFilter(this);
            else
                DefaultApplyFilter();
        },
        [&] {
            // The old left column is restored only if it still exists.
            if (left < ColCount()) SetLeftCol(left);
            UpdateFilterEdit(true);
            if (FSumList && FSumList->Active()) FSumList->RecalcAll();
            Invalidate();
        });
}

// ---------------------------------------------------------------------------------------------
// The editor's holder

void TCustomDBGridEh::GetLastMouseDown(ui::TPoint& Pos, int& Time) {
    Pos = FFilterPressPos;
    Time = FFilterPressTime;
    // Reading the press clears its time, so a second query finds no press.
    FFilterPressTime = 0;
}

void TCustomDBGridEh::EditorKeyPress(ui::TWinControl* Editor, char& Key) {
    // Tab is dropped here; EditorKeyDown handles it.
    if (Editor == FFilterEdit && Key == '\t') Key = 0;
}

void TCustomDBGridEh::MoveFilterCol(int From, int Step) {
    int col = From;
    // Each grid column is looked at once at most: with no filterable column left (one switched
    // off while its cell is edited) the search ends without a cell.
    for (int n = ColCount(); n > 0; --n) {
        col += Step;
        if (col < FIndicatorColCount)
            col = ColCount() - 1;
        else if (col >= ColCount())
            col = FIndicatorColCount;
        // Wrapping back to the starting column means no other filterable column exists.
        if (col == From) return;
        const int dataCol = GridToDataCol(col);
        if (dataCol < 0 || dataCol >= FColumns->Count()) return;
        if (ColumnFilterable(dataCol)) {
            StartFilterEdit(dataCol);
            return;
        }
    }
}

// Keys of the filter editor while its list is closed: Tab, Home, End and the arrows at the
// text's ends move to another filterable column, Down goes back to the data. Sets Key to 0 when
// used.
void TCustomDBGridEh::EditorKeyDown(ui::TWinControl* Editor, uint16_t& Key, ui::TShiftState Shift) {
    if (Editor != FFilterEdit || !FFilterEdit || FFilterEdit->ListOpen()) return;
    const bool ctrl = Shift.Contains(ui::ssCtrl);
    const bool plain = Shift.Empty();
    const int len = static_cast<int>(FFilterEdit->EditText().size());
    // At the end means no selection and the caret at or past the text's length; at the start means
    // no selection and the caret at 0.
    const bool atEnd = FFilterEdit->SelStart() + FFilterEdit->SelLength() >= len && FFilterEdit->SelLength() == 0 &&
                       FFilterEdit->SelStart() >= len;
    const bool atStart = FFilterEdit->SelStart() == 0 && FFilterEdit->SelLength() == 0;
    const int current = DataToGridCol(FFilterCol);
    // Mirrored, the arrow that points to the next column on screen is the other one.
    uint16_t key = Key;
    if (UsesRightToLeftAlignment() && (key == ui::VK_LEFT || key == ui::VK_RIGHT))
        key = key == ui::VK_LEFT ? ui::VK_RIGHT : ui::VK_LEFT;
    switch (key) {
        case ui::VK_TAB:
            // Without dgTabs the key is left to the editor.
            if (!FOptions.Contains(dgTabs)) return;
            MoveFilterCol(current, Shift.Contains(ui::ssShift) ? -1 : 1);
            break;
        case ui::VK_END:
            if (!(ctrl || atEnd)) return;
            MoveFilterCol(ColCount(), -1);
            break;
        case ui::VK_HOME:
            if (!(ctrl || atStart)) return;
            MoveFilterCol(FIndicatorColCount - 1, 1);
            break;
        case ui::VK_RIGHT:
            if (!(ctrl || atEnd)) return;
            if (ctrl)
                MoveFilterCol(ColCount(), -1);
            else
                MoveFilterCol(current, 1);
            break;
        case ui::VK_LEFT:
            if (!(ctrl || atStart)) return;
            if (ctrl)
                MoveFilterCol(FIndicatorColCount - 1, 1);
            else
                MoveFilterCol(current, -1);
            break;
        case ui::VK_UP:
            // A plain Up is swallowed and the editor stays put.
            if (!plain) return;
            break;
        case ui::VK_DOWN: {
            // Plain Down moves to the first record on screen, for example TopRow 1 and Row 4 gives
            // MoveBy(-3). Ctrl+Down keeps the current record. Both need an active data link.
            if (!(plain || Shift == ui::TShiftState{ui::ssCtrl}) || !FDataLink->Active()) return;
            // Saved before StopFilterEdit, which may change FFilterCol.
            const int col = FFilterCol;
            StoreCurrentFilterText();
            if (!ctrl) DataSet()->MoveBy(TopRow() - Row());  // to the first record shown
            StopFilterEdit();
            GoToColumn(DataToGridCol(col), 1);
            if (CanFocus()) SetFocus();
            break;
        }
        // F2 puts the caret at the end of the text.
        case ui::VK_F2: FFilterEdit->SetSelStart(len); break;
        default: return;
    }
    Key = 0;
}

// ---------------------------------------------------------------------------------------------
// Entering the filter row

bool TCustomDBGridEh::FilterRowUpEntry(ui::TShiftState Shift) {
    if (!FSTFilter->Visible() || !FDataLink->Active() || !DataSet()) return false;
    // Up from the data enters the filter row only at the first record, or with Ctrl at any record.
    if (!(DataSet()->Bof() || Shift.Contains(ui::ssCtrl))) return false;
    int col = CurrentDataCol();
    if (FOptions.Contains(dgRowSelect)) {
        // The column filtered last, while it is in view; else the first one in view.
        const int remembered = FFilterCol >= 0 ? DataToGridCol(FFilterCol) : -1;
        const bool inView = remembered >= LeftCol() && remembered <= ComputeLayout().Horz.LastWholeCell;
        // The loop then scans right for a filterable column. If none is found, col reaches Count
        // and the check below fails.
        col = inView ? FFilterCol : GridToDataCol(LeftCol());
        while (col < FColumns->Count() && !ColumnFilterable(col)) ++col;
    }
    if (!ColumnFilterable(col)) return false;
    StartFilterEdit(col);
    return true;
}

bool TCustomDBGridEh::FilterRowPress(ui::TMessage& Message) {
    if ((Message.Msg != ui::WM_LBUTTONDOWN && Message.Msg != ui::WM_RBUTTONDOWN) || Designing() ||
        !FSTFilter->Visible())
        return false;
    const ui::TPoint p = ui::LParamToPoint(Message.LParam);
    const TGridCoord cell = MouseCoord(p.X, p.Y);
    // Only presses on the filter row's data columns count.
    if (cell.Y != TitleRowCount() - 1 || cell.X < FIndicatorColCount) return false;
    const int dataCol = GridToDataCol(cell.X);
    if (!ColumnFilterable(dataCol)) return false;
    ClearGridSelectionIfNeeded();
    StartFilterEdit(dataCol);
    // A left press is passed on to the editor in the editor's own coordinates, so the caret lands
    // where the user clicked.
    if (Message.Msg == ui::WM_LBUTTONDOWN && FFilterEdit && FFilterEdit->Visible()) {
        const ui::TPoint q = FFilterEdit->ScreenToClient(ClientToScreen(p));
        FFilterEdit->Perform(ui::WM_LBUTTONDOWN, Message.WParam, ui::PointToLParam(q.X, q.Y));
    }
    // The screen position and time are kept for GetLastMouseDown. FFilterPressTaken is true only
    // for a left press.
    FFilterPressPos = ClientToScreen(p);
    FFilterPressTime = static_cast<int>(ui::GetMessageTime());
    FFilterPressTaken = Message.Msg == ui::WM_LBUTTONDOWN;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TCustomDBGridEh::DrawFilterCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State,
                                     const TRect& ARect) {
    ui::TCanvas* C = Canvas();
    const bool is3D = IsCellDrawn3D(ACol, ARow, State);
    const bool themed = IsCellThemed(ACol, ARow, is3D);
    const bool flatThemed = Flat() && editors::ThemesActive();
    // Filter cells get the editor's colour and a blue font; any other cell here takes its column
    // title's colour and font.
    const bool filterCell = FilterRowVisible() && Area.ColArea == ccaData && ColumnFilterable(Area.DataCol);
    ui::TColor cellColor =
        filterCell ? BrightenColor(FixedColor(), 8) : FColumns->Items(Area.DataCol)->Title()->Color();
    if (filterCell) {
        ui::TFont font;
        font.Assign(Font());
        font.SetColor(ui::clBlue);
        C->SetFont(&font);
    } else {
        C->SetFont(FColumns->Items(Area.DataCol)->Title()->Font());
    }
    const bool highlighted =
        GetSelectedFixedCellColors(ACol, ARow, C->Font(), cellColor, IsCellSelected(ACol, ARow, Area.DataCol), Area);
    C->Brush()->SetColor(cellColor);
    // Only the themed raised look paints a header face here; flat headers keep the plain colour.
    if (is3D && themed)
        FillCellBackground(themed, ARect, is3D, TRect{}, highlighted, false);
    else
        C->FillRect(ARect);
    if (filterCell) {
        C->Pen()->SetColor(ui::clBlack);
        TSTColumnFilterEh* filter = FColumns->Items(Area.DataCol)->STFilter();
        TRect text = ARect;
        // The button is the flat button width or the width of the system's vertical scroll bar.
        const int button = Flat() ? editors::FlatButtonWidth() : ui::GetSystemMetrics(ui::SM_CXVSCROLL);
        const bool hasButton = filter->HasValueList();
        // The text is narrowed by the button, plus one pixel when flat.
        if (hasButton) text.Right -= button + (Flat() ? 1 : 0);
        // Text is written only when some width is left for it.
        if (text.Right > text.Left)
            grid::WriteCellText(C, text, true, 1, 1, ColumnFilterText(Area.DataCol), db::taLeftJustify,
                                FColumns->Items(Area.DataCol)->Layout(), false, false, 0, 0, false);
        C->Pen()->SetColor(cellColor);
        if (hasButton) {
            // The button has the grid's edit-button height, measured from the cell's top.
            TRect b{text.Right, ARect.Top, text.Right + button, ARect.Top + FEditButtonHeight};
            if (Flat()) b = TRect{b.Left - 1, b.Top, b.Right - 1, b.Bottom};
            // Clipped to the cell when the column is narrower than the button; flat, the button
            // stands one background pixel apart from the text.
            DrawCellButton(FColumns->Items(Area.DataCol), C, nullptr, cellColor, FDataLink->Active(), Flat(), ARect, b,
                           editors::ebsDropDownEh);
        }
    }
    if (is3D) {
        C->Brush()->SetColor(cellColor);
        // Only a non-themed raised cell gets a drawn frame.
        if (!themed) DrawCellFrame(ARect, !flatThemed, true, highlighted, false);
    }
}

}  // namespace grid
