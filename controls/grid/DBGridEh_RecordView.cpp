// Record-view mode: over a dataset that offers IMemTableEh every record of the view has its own
// grid row, with its own height, and the grid scrolls its rows as a plain grid does.
#include <algorithm>

#include "controls/grid/DBGridEh.h"
#include "framework/rtl/Ownership.h"

namespace grid {

// Takes the dataset as a view only while the link is active and neither the dataset nor the grid
// is being destroyed. Otherwise the view becomes null, which detaches the grid from the old view.
// An unchanged view returns early, so a grid is never registered twice.
void TCustomDBGridEh::QueryMemTable() {
    db::TDataSet* ds = DataSet();
    const bool dsGoing = ds && ds->ComponentState().Contains(rtl::csDestroying);
    editors::IMemTableEh* view = nullptr;
    if (FDataLink->Active() && ds && !dsGoing && !IsDestroying()) view = dynamic_cast<editors::IMemTableEh*>(ds);
    if (view == FMemTable) return;
    // A view inside its dataset's destruction is not called any more.
    if (FMemTable && !dsGoing) FMemTable->UnregisterGrid(this);
    FMemTable = view;
    if (FMemTable) FMemTable->RegisterGrid(this);
}

// FMemTable must be set, since it is dereferenced without a check. Title and filter rows become
// the fixed rows, the footers become contra rows, and the current row follows the view's current
// record.
void TCustomDBGridEh::UpdateRecordViewRowCount() {
    const int titleRows = TitleRowCount();
    // A title or filter row that comes or goes is a row of its own: each record keeps its row.
    while (FixedRows() < titleRows) {
        const int at = FixedRows();
        SetRowCount(RowCount() + 1);
        MoveRow(RowCount() - 1, at);
        SetFixedRows(at + 1);
    }
    // Unfixes the last fixed row before deleting it, so that no data row is lost.
    while (FixedRows() > titleRows) {
        const int at = FixedRows() - 1;
        SetFixedRows(at);
        DeleteRow(at);
    }
    // Keeps at least one data row even when there are no records.
    if (RowCount() <= titleRows) {
        if (Row() > titleRows) SetRow(titleRows);
        SetRowCount(titleRows + 1);
    }
    SetFixedRows(titleRows);
    FLastTopLeft = {LeftCol(), TopRow()};
    int row = 0;
    if (FOptions.Contains(dgTitles)) {
        if (FTitleRowHeight > 0) SetRowHeights(row, FTitleRowHeight);
        ++row;
    }
    if (FilterRowVisible() && row < RowCount()) SetRowHeights(row, FDefaultRowHeight);
    TCustomGridEh::SetContraRowCount(FFooterRowCount);
    // Contra rows are indexed after RowCount, so footer f sits at RowCount()+f.
    for (int f = 0; f < FFooterRowCount; ++f) SetRowHeights(RowCount() + f, FDefaultRowHeight);
    // SetDefaultRowHeight resets every row's height, so the title height is saved and put back.
    // Example: 0 records and 1 title row give RowCount 2.
    if (FMemTable->TreeViewMode()) {
        const int title = FOptions.Contains(dgTitles) ? RowHeights(0) : 0;
        if (FDefaultRowHeight > 0) SetDefaultRowHeight(FDefaultRowHeight);
        if (FOptions.Contains(dgTitles)) SetRowHeights(0, title);
        SetRowCount(std::max(FMemTable->ViewRecordCount(), 1) + titleRows);
    }
    if (HandleAllocated()) {
        const int maxTop = MaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}).Y;
        // Clamps the top row so the grid is not scrolled past its last possible top, and never
        // above the first data row.
        if (TopRow() > maxTop) SetTopRow(std::max(maxTop, titleRows));
    }
    // Heights are recomputed only once the rows match the view's records; until then the dirty
    // flag stays set.
    if (FRowHeightsDirty && DataRowCount() == FMemTable->ViewRecordCount()) {
        UpdateAllRowHeights();
        FRowHeightsDirty = false;
    }
    const int current = FMemTable->ViewCurrentRecord();
    // Example: current 3 and titleRows 1 give row 4. If RowCount is 4, the target falls back to
    // row 1. A current of -1 also goes to the first data row.
    int target = current >= 0 ? current + titleRows : titleRows;
    if (target >= RowCount()) target = titleRows;
    if (target != Row() && target < RowCount()) MoveCurrent(std::max(Col(), FixedCols()), target, false, true);
    FillRecordViewClient();
    if (HandleAllocated()) Invalidate();
}

// Returns the number of records the view added. It returns 0 when the view cannot fetch, Count is
// not positive, or a fetch is already running. The flag is cleared even if FetchRecords throws,
// and a negative result counts as 0.
int TCustomDBGridEh::FetchRecordViewRecords(int Count) {
    auto* fetcher = dynamic_cast<IRecordViewFetchEh*>(FMemTable);
    if (!fetcher || Count <= 0 || FFetchingRecords) return 0;
    FFetchingRecords = true;
    int added = 0;
    rtl::TryFinally([&] { added = fetcher->FetchRecords(Count); }, [&] { FFetchingRecords = false; });
    return std::max(added, 0);
}

void TCustomDBGridEh::FillRecordViewClient() {
    if (!FMemTable || !HandleAllocated() || !dynamic_cast<IRecordViewFetchEh*>(FMemTable) || FDefaultRowHeight <= 0)
        return;
    const int line = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
    // Each round either adds rows or stops: a view that adds nothing has no more.
    for (;;) {
        int bottom = 0;
        // bottom is the pixels taken by the fixed rows plus every row from TopRow to the end, each
        // with its grid line.
        for (int r = 0; r < FixedRows(); ++r) bottom += RowHeights(r) + line;
        for (int r = TopRow(); r < RowCount(); ++r) bottom += RowHeights(r) + line;
        int limit = ClientHeight();
        for (int f = 0; f < ContraRowCount(); ++f) limit -= RowHeights(RowCount() + f) + line;
        if (bottom > limit) return;
        // One more record when the last row ends exactly at the edge, so there is a row to scroll to.
        const int wanted = bottom == limit ? 1 : (limit - bottom) / FDefaultRowHeight + 1;
        const int rows = RowCount();
        // Stops when nothing was fetched or the row count did not grow.
        if (FetchRecordViewRecords(wanted) <= 0 || RowCount() == rows) return;
    }
}

void TCustomDBGridEh::SyncRecordViewRow() {
    if (FIncSearchActive) IncSearchStop();
    const int titleRows = TitleRowCount();
    const int oldTop = TopRow();
    InvalidateDataRow(Row());
    int target = FMemTable->ViewCurrentRecord() + titleRows;
    // A negative or out-of-range current record falls back to the first data row.
    if (target < titleRows || target >= RowCount()) target = titleRows;
    if (target != Row()) MoveCurrent(std::max(Col(), FixedCols()), target, false, true);
    // Repaints both the row that was current and the new current row.
    InvalidateDataRow(Row());
    UpdateEdit();
    // The record may have changed under the editor (a cancelled edit, a re-read).
    if (CurrentField() && CurrentFieldEditText() != FEditText) InvalidateEditor();
    // If any column hides duplicates, the new and old top rows are repainted once; the loop stops
    // at the first such column.
    if (TopRow() != oldTop) {
        for (int i = 0; i < FColumns->Count(); ++i) {
            if (!FColumns->Items(i)->HideDuplicates()) continue;
            InvalidateDataRow(TopRow());
            InvalidateDataRow(oldTop);
            break;
        }
    }
    InvalidateFooter();
    UpdateVertScrollBar();
}

// Positions are 1-based data rows. Example: with fixed 1 and TopRow 5, Pos is 5. With
// dghAutoFitRowHeight the page is 0 and Max is the highest possible top row.
TVertScrollValuesEh TCustomDBGridEh::RecordViewVertScrollValues() {
    const TGridLayoutEh L = ComputeLayout();
    const int fixed = FixedRows();
    TVertScrollValuesEh v;
    v.Min = 1;
    if (FOptionsEh.Contains(dghAutoFitRowHeight)) {
        v.Page = 0;
        v.Max = MaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, L).Y - fixed + 1;
    } else {
        // Example: LastWholeCell 12 and TopRow 5 give a page of 8 rows.
        v.Page = std::max(L.Vert.LastWholeCell - TopRow() + 1, 0);
        v.Max = DataRowCount();
    }
    v.Pos = TopRow() - fixed + 1;
    return v;
}

// Goes straight to RecordViewVScroll, which skips the focus check in WMVScroll; the thumb position
// is 0.
void TCustomDBGridEh::RecordViewScrollBy(uint16_t Code) {
    ui::TMessage m(ui::WM_VSCROLL, 0, 0);
    m.WParamLo = Code;
    ui::TWMScroll s(m);
    RecordViewVScroll(s);
}

void TCustomDBGridEh::RecordViewChanged(int RecordIndex, TRecordViewChangeEh Change, int OtherIndex) {
    // Tree mode is left to UpdateRecordViewRowCount, which sizes the rows from the view's count.
    if (!FMemTable || FMemTable->TreeViewMode()) return;
    const int titleRows = TitleRowCount();
    const int count = FMemTable->ViewRecordCount();
    switch (Change) {
        case rvcInsertedEh:
            // The first record of a view takes the placeholder row kept while the view was empty,
            // so no row is added.
            if (count > 1) {
                SetRowCount(RowCount() + 1);
                MoveRow(RowCount() - 1, RecordIndex + titleRows);
            }
            UpdateDataRowHeight(RecordIndex);
            break;
        case rvcChangedEh: UpdateDataRowHeight(RecordIndex); break;
        case rvcDeletedEh:
            // With count 0 the row stays as the placeholder.
            if (count > 0 && RecordIndex + titleRows < RowCount()) DeleteRow(RecordIndex + titleRows);
            break;
        case rvcMovedEh: MoveRow(OtherIndex + titleRows, RecordIndex + titleRows); break;
        case rvcResetEh:
            // count 0 gives titleRows+1 rows.
            SetRowCount(count + titleRows + (count == 0 ? 1 : 0));
            // The rows were counted with the fixed rows as they are to be.
            SetFixedRows(titleRows);
            UpdateAllRowHeights();
            break;
    }
}

// The row's record is made active while the columns and handler measure it, and the previous
// record is restored even if measuring throws. Without an active link, only the handler can change
// the default height.
void TCustomDBGridEh::UpdateDataRowHeight(int DataRow) {
    const int row = DataRow + TitleRowCount();
    if (DataRow < 0 || row >= RowCount()) return;
    int height = FDefaultRowHeight;
    if (FDataLink->Active()) {
        SwitchToDataRow(DataRow);
        rtl::TryFinally(
            [&] {
                // Each shown column says what its content needs (only when rows fit their contents).
                for (int i = 0; i < FColumns->Count(); ++i)
                    if (TColumnEh* c = FColumns->Items(i); c->Visible()) height = std::max(height, c->DataRowHeight());
                // The handler sees the row's record.
                if (OnGetRowHeight) OnGetRowHeight(this, height);
            },
            [&] { RestoreActiveRecord(); });
    } else if (OnGetRowHeight) {
        OnGetRowHeight(this, height);
    }
    SetRowHeights(row, height);
}

void TCustomDBGridEh::UpdateAllRowHeights() {
    // Skipped while loading. Rows are measured inside a paint lock that is released in a finally
    // block.
    if (Loading()) return;
    const int titleRows = TitleRowCount();
    if (FDataLink->Active() && FMemTable && !FMemTable->TreeViewMode()) {
        LockPaint();
        rtl::TryFinally(
            [&] {
                for (int r = 0; r < DataRowCount(); ++r) UpdateDataRowHeight(r);
            },
            [&] { UnlockPaint(); });
    } else if (RowCount() > titleRows && FDefaultRowHeight > 0) {
        // Only the first data row gets the default height.
        SetRowHeights(titleRows, FDefaultRowHeight);
    }
}

}  // namespace grid
