// The data grid's life and settings: construction, options and their mapping onto the base grid,
// the data source, the current column and field, component notifications, and what each grid
// cell is (title, filter, indicator, data or footer).
#include "controls/grid/DBGridEh.h"

#include <algorithm>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Ownership.h"

namespace grid {

TColCellParamsEh::TColCellParamsEh() = default;

// ---------------------------------------------------------------------------------------------
// Construction

TCustomDBGridEh::TCustomDBGridEh(rtl::TComponent* Owner)
    : TCustomGridEh(Owner),
      FDisplayedColumnList(rtl::Create<TColumnsEhList>()),
      FSortMarkedColumnList(rtl::Create<TColumnsEhList>()),
      FDataLink(rtl::Create<TGridDataLinkEh>(this)),
      FSelectedRecords(rtl::Create<TBookmarkListEh>(this)),
      FSTFilter(rtl::Create<TSTDBGridEhFilter>(this)),
      FHeadTree(rtl::Create<THeadTreeNode>("Root", 0, 10)),
      FColCellParams(rtl::Create<TColCellParamsEh>()),
      FTitleFont(rtl::Create<ui::TFont>()),
      FFooterFont(rtl::Create<ui::TFont>()) {
    // Both take the grid itself as owner.
    FSelection.reset(rtl::Create<TDBGridEhSelection>(this));
    FIndicatorTitle.reset(rtl::Create<TDBGridEhIndicatorTitle>(this));
    // Paired with ReleaseWorkBitmap in the destructor.
    AcquireWorkBitmap();
}

TCustomDBGridEh::~TCustomDBGridEh() { ReleaseWorkBitmap(); }

void TCustomDBGridEh::AfterConstruction() {
    // Made here rather than in the constructor, so the virtual CreateScrollBar and the other
    // factories below can reach a derived grid's overrides.
    FHorzScrollBar.reset(CreateScrollBar(ui::TScrollBarKind::sbHorizontal));
    FVertScrollBar.reset(CreateScrollBar(ui::TScrollBarKind::sbVertical));
    TCustomGridEh::AfterConstruction();
    SetDesignGridOptions(TGridOptionsEh{gopColSizing});
    SetBaseDefaultDrawing(false);
    SetStoreExtents(false);
    // Maps the grid's own option sets onto the base grid's options.
    ApplyBaseGridOptions();
    SetColor(ui::clWindow);
    SetParentColor(false);
    // The title and footer fonts start as copies of the grid font. Their handlers are hooked only
    // after the copy, so this Assign does not reach TitleFontChanged and clear ParentFont.
    FTitleFont->Assign(Font());
    FFooterFont->Assign(Font());
    FTitleFont->OnChange = [this](rtl::TObject*) { TitleFontChanged(); };
    FFooterFont->OnChange = [this](rtl::TObject*) { FooterFontChanged(); };
    FSumList.reset(rtl::Create<TDBGridEhSumList>(this));
    // Any sum-list change repaints the footer; the two recalc hooks forward to the grid's own
    // events with the sum list as sender.
    FSumList->SumListChanged = [this](rtl::TObject*) { InvalidateFooter(); };
    FSumList->OnRecalcAll = [this](rtl::TObject*) {
        if (OnSumListRecalcAll) OnSumListRecalcAll(FSumList.get());
    };
    FSumList->OnAfterRecalcAll = [this](rtl::TObject*) {
        if (OnSumListAfterRecalcAll) OnSumListAfterRecalcAll(FSumList.get());
    };
    FColumnDefValues.reset(CreateColumnDefValues());
    // Until FColumns exists LinkLayoutChanged returns at once, so none of the setters above starts
    // a layout rebuild.
    FColumns.reset(CreateColumns());
    // A 2 by 2 grid until a layout sets the real sizes.
    SetGridSize(2, 2);
    FIndicatorColWidth = CalcIndicatorWidth();
    FDefaultRowHeight = InitialRowHeight();
    SetStyle(CurrentGridStyle());
    SetCenter(CurrentGridCenter());
}

void TCustomDBGridEh::BeforeDestruction() {
    // Typed text is written while the data link is still attached.
    WritePendingEditTextOnClose();
    // Marked before the data source is dropped, so code that checks IsDestroying, such as
    // SelectionChanged, stays quiet while the selection is cleared.
    Destroying();
    SetDataSource(nullptr);
    SetStyle(nullptr);
    SetCenter(nullptr);
    if (FTitleImages && FTitleImagesLink) FTitleImages->UnRegisterChanges(FTitleImagesLink.get());
    QueryMemTable();
    // These lists hold column pointers, so they are emptied before the columns are freed.
    FSortMarkedColumnList->Clear();
    FDisplayedColumnList->Clear();
    // The columns go while the grid is whole: they detach from its lists and fonts.
    FColumns.reset();
    FColumnDefValues.reset();
    FLeafFieldArr.clear();
    TCustomGridEh::BeforeDestruction();
}

TColumnDefValuesEh* TCustomDBGridEh::CreateColumnDefValues() { return rtl::Create<TDBGridEhColumnDefValuesEh>(this); }

TDBGridColumnsEh* TCustomDBGridEh::CreateColumns() {
    return rtl::Create<TDBGridColumnsEh>(this, TDBGridColumnEh::StaticClass());
}

TDBGridEhScrollBar* TCustomDBGridEh::CreateScrollBar(ui::TScrollBarKind Kind) {
    // The vertical bar has its own class; the horizontal one is built with false.
    if (Kind == ui::TScrollBarKind::sbVertical) return rtl::Create<TVertDBGridEhScrollBar>(this);
    return rtl::Create<TDBGridEhScrollBar>(this, false);
}

// ---------------------------------------------------------------------------------------------
// Options

void TCustomDBGridEh::ApplyBaseGridOptions() {
    // Starts from all four line options and drops those that are turned off. For example, with
    // dgColLines off and dgRowLines on, o ends as {gopFixedHorzLine, gopHorzLine}.
    TGridOptionsEh o{gopFixedVertLine, gopFixedHorzLine, gopVertLine, gopHorzLine};
    if (!FOptions.Contains(dgColLines)) o = o - TGridOptionsEh{gopFixedVertLine, gopVertLine};
    if (!FOptions.Contains(dgRowLines)) o = o - TGridOptionsEh{gopFixedHorzLine, gopHorzLine};
    if (FRowSizingAllowed) o.Include(gopRowSizing);
    if (FOptions.Contains(dgTabs)) o.Include(gopTabs);
    // A selected row is the current cell: nothing in it is edited.
    if (FOptions.Contains(dgRowSelect)) {
        o.Include(gopRowSelect);
    } else {
        if (FOptions.Contains(dgEditing)) o.Include(gopEditing);
        if (FOptions.Contains(dgAlwaysShowEditor)) o.Include(gopAlwaysShowEditor);
    }
    // Column sizing and moving come from FOptionsEh, which SyncColumnResizeOptions keeps in step
    // with dgColumnResize.
    if (FOptionsEh.Contains(dghColumnResize)) o.Include(gopColSizing);
    if (FOptionsEh.Contains(dghColumnMove)) o.Include(gopColMoving);
    SetGridOptions(o);
}

// Keeps dgColumnResize in FOptions agreeing with the pair dghColumnResize plus dghColumnMove in
// FOptionsEh. It reads the new sets and writes the current ones; the caller then replaces one of
// them. When dgColumnResize flips, the pair follows it. Otherwise a change in the pair flips
// dgColumnResize.
void TCustomDBGridEh::SyncColumnResizeOptions(TDBGridOptions NewOptions, TDBGridEhOptions NewOptionsEh) {
    const TDBGridEhOptions pair{dghColumnResize, dghColumnMove};
    auto hasPair = [&](TDBGridEhOptions o) { return (o * pair) == pair; };
    const bool newResize = NewOptions.Contains(dgColumnResize);
    const bool oldResize = FOptions.Contains(dgColumnResize);
    if (newResize && !oldResize) {
        FOptionsEh = FOptionsEh + pair;
    } else if (!newResize && oldResize) {
        FOptionsEh = FOptionsEh - pair;
    } else {
        // Example: SetOptionsEh drops dghColumnMove while both were set. hasPair is false for the
        // new set and true for the current one, so dgColumnResize is excluded. The check on the
        // last line then no longer finds NewOptions equal to FOptions.
        if (hasPair(NewOptionsEh) && !hasPair(FOptionsEh))
            FOptions.Include(dgColumnResize);
        else if (!hasPair(NewOptionsEh) && hasPair(FOptionsEh))
            FOptions.Exclude(dgColumnResize);
    }
    // Reached with equal sets from Loaded and SetOptionsEh: a set dgColumnResize then forces the
    // whole pair on.
    if (NewOptions == FOptions && NewOptions.Contains(dgColumnResize)) FOptionsEh = FOptionsEh + pair;
}

void TCustomDBGridEh::SetOptions(TDBGridOptions Value) {
    if (Value == FOptions) return;
    const TDBGridOptions layoutMembers{dgEditing,  dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                       dgColLines, dgRowLines,         dgRowSelect, dgAlwaysShowSelection};
    const TDBGridOptions old = FOptions;
    // Leaving multi-select drops any selection made under it.
    if (old.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) ClearGridSelection();
    // Skipped while loading; Loaded runs the sync once on the final values.
    if (!Loading()) SyncColumnResizeOptions(Value, FOptionsEh);
    FOptions = Value;
    ApplyBaseGridOptions();
    // The symmetric difference of old and new, cut down to the members that affect layout. Only a
    // change in one of those rebuilds the layout.
    if (((old - Value) + (Value - old)) * layoutMembers != TDBGridOptions{}) LinkLayoutChanged();
    // The editor is refreshed only once a window handle exists.
    if (HandleAllocated()) UpdateEdit();
}

void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions Value) {
    if (Value == FOptionsEh) return;
    const TDBGridEhOptions old = FOptionsEh;
    if (old.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking)) {
        // Every marked column but the first loses its marker.
        std::vector<TColumnEh*> others;
        // The columns are copied out first, so the loop does not depend on the list staying
        // unchanged while markers are cleared.
        for (int i = 1; i < FSortMarkedColumnList->Count(); ++i) others.push_back(FSortMarkedColumnList->Items(i));
        for (TColumnEh* c : others) c->Title()->SetSortMarker(smNoneEh);
    }
    if (!Loading()) SyncColumnResizeOptions(FOptions, Value);
    FOptionsEh = Value;
    ApplyBaseGridOptions();
    if (old.Contains(dghAutoFitRowHeight) != Value.Contains(dghAutoFitRowHeight)) UpdateAllRowHeights();
    // Record numbers need an indicator wide enough for them now, not at the next data change.
    if (old.Contains(dghShowRecNo) != Value.Contains(dghShowRecNo)) FIndicatorColWidth = CalcIndicatorWidth();
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections Value) {
    FAllowedSelections = Value;
    // A current selection of a kind no longer allowed is cleared; gstNon is always kept.
    if (FSelectionType != gstNon && !FAllowedSelections.Contains(FSelectionType)) ClearGridSelection();
}

bool TCustomDBGridEh::SelectionAllowed(TDBGridEhSelectionType Kind) const {
    if (Kind == gstNon) return true;
    // Every kind but gstNon needs dgMultiSelect and a place in FAllowedSelections. Rectangle and
    // column selection are also refused under row select.
    if (!FOptions.Contains(dgMultiSelect) || !FAllowedSelections.Contains(Kind)) return false;
    if ((Kind == gstRectangle || Kind == gstColumns) && FOptions.Contains(dgRowSelect)) return false;
    return true;
}

void TCustomDBGridEh::Loaded() {
    TCustomGridEh::Loaded();
    // The setters skip this sync while loading, so it runs here on the loaded values.
    SyncColumnResizeOptions(FOptions, FOptionsEh);
    ApplyBaseGridOptions();
    if (FColumns->Count() > 0) {
        // A cell per loaded column until the layout, which may wait for a lock, shapes the grid.
        const int cols = FColumns->Count() + FIndicatorColCount;
        // Example: 3 loaded columns and 1 indicator column give 4 columns.
        if (FixedCols() < cols) SetColCount(cols);
        // At run time auto-fit records each loaded width as the column's fit width. Scroll bars
        // are turned off because the columns are fitted to the grid.
        if (FAutoFitColWidths && !ComponentState().Contains(rtl::csDesigning)) {
            FColumns->BeginUpdate();
            rtl::TryFinally(
                [&] {
                    for (int i = 0; i < FColumns->Count(); ++i)
                        FColumns->Items(i)->SetFitWidth(FColumns->Items(i)->Width());
                },
                [&] { FColumns->EndUpdate(); });
            SetScrollBars(ui::TScrollStyle::ssNone);
        }
    }
    // Built from each column's loaded SortIndex.
    RebuildSortMarkedColumnList();
    FSumList->FinishLoading();
    LinkLayoutChanged();
    // Sizes settled by the parent's own loading reach the layout once more; the request takes
    // its own lock, so a lock held around the loading stays held.
    DeferLayout();
}

// ---------------------------------------------------------------------------------------------
// Data

void TCustomDBGridEh::SetDataSource(db::TDataSource* Value) {
    if (Value == FDataLink->DataSource()) return;
    // The selection belongs to the old source's records, so it is cleared before the switch.
    ClearGridSelection();
    // The old source keeps its notification: a column's list may still refer to it.
    FDataLink->SetDataSource(Value);
    // So Notification hears when the new source is freed and can drop it.
    if (Value) Value->FreeNotification(this);
    LinkActiveChanged(FDataLink->Active());
}

TColumnEh* TCustomDBGridEh::CurrentColumn() const {
    const int c = CurrentDataCol();
    // A current data column outside the column list, such as -1, gives no column.
    return c >= 0 && c < FColumns->Count() ? FColumns->Items(c) : nullptr;
}

db::TField* TCustomDBGridEh::CurrentField() const {
    TColumnEh* c = CurrentColumn();
    return c ? c->Field() : nullptr;
}

void TCustomDBGridEh::FocusFieldColumn(db::TField* Field) {
    if (!Field) return;
    for (int i = 0; i < FColumns->Count(); ++i) {
        // The loop does not stop at the first match: with several visible columns on one field,
        // the last one ends up current.
        if (FColumns->Items(i)->Field() == Field && FColumns->Items(i)->Visible()) GoToColumn(DataToGridCol(i), 0);
    }
}

// Drops every reference the grid, its columns and its scroll-bar settings keep to a component
// that is going away, so none is read after it is freed. Raises nothing of its own.
void TCustomDBGridEh::InitiateAction() {
    TCustomGridEh::InitiateAction();
    // Without columns, before AfterConstruction or after BeforeDestruction, there are no edit
    // buttons to refresh.
    if (!FColumns) return;
    for (int i = 0; i < FColumns->Count(); ++i) {
        editors::TEditButtonsEh* buttons = FColumns->Items(i)->EditButtons();
        for (int k = 0; k < buttons->Count(); ++k) buttons->Items(k)->RefreshActionState();
    }
}

void TCustomDBGridEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TCustomGridEh::Notification(AComponent, Operation);
    // Only removals matter here, and only once the columns exist.
    if (Operation != rtl::opRemove || !FColumns) return;
    if (auto* menu = dynamic_cast<ui::TPopupMenu*>(AComponent)) {
        for (int i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->PopupMenu() == menu) FColumns->Items(i)->SetPopupMenu(nullptr);
        if (FIndicatorTitle && FIndicatorTitle->DropdownMenu() == menu) FIndicatorTitle->SetDropdownMenu(nullptr);
    }
    if (auto* bar = dynamic_cast<ui::TScrollBar*>(AComponent)) {
        // Either scroll-bar settings object may hold the external bar; each is checked.
        for (TDBGridEhScrollBar* settings : {FVertScrollBar.get(), FHorzScrollBar.get()})
            if (settings && settings->ExtScrollBar() == bar) settings->SetExtScrollBar(nullptr);
    }
    if (auto* images = dynamic_cast<ui::TCustomImageList*>(AComponent)) {
        if (FTitleImages == images) SetTitleImages(nullptr);
        for (int i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->ImageList() == images) FColumns->Items(i)->SetImageList(nullptr);
    }
    if (auto* source = dynamic_cast<db::TDataSource*>(AComponent)) {
        for (int i = 0; i < FColumns->Count(); ++i) {
            TSTColumnFilterEh* f = FColumns->Items(i)->STFilter();
            // A column's filter and drop-down box may list from any source, not just the grid's
            // own.
            if (f && f->ListSource() == source) f->SetListSource(nullptr);
            TColumnDropDownBoxEh* box = FColumns->Items(i)->DropDownBox();
            if (box && box->ListSource() == source) box->ClearListSource();
        }
        // Losing the grid's own source clears the selection and re-runs LinkActiveChanged through
        // SetDataSource.
        if (source == DataSource()) SetDataSource(nullptr);
    }
    if (auto* field = dynamic_cast<db::TField*>(AComponent)) {
        bool unbound = false;
        // A bracket around dropping each column's cached reference to the field. The finally step
        // decides how to close it.
        OpenLayoutBracket();
        rtl::TryFinally(
            [&] {
                for (int i = 0; i < FColumns->Count(); ++i) {
                    TColumnEh* c = FColumns->Items(i);
                    if (c->CachedField() == field) {
                        c->ClearFieldReference();
                        unbound = true;
                    }
                }
                // The mapping is rebuilt by the next layout.
                FDataLink->ClearFieldMapping();
            },
            [&] {
                db::TDataSet* ds = DataSet();
                // A rebuild happens now only when a column was bound to the field, the dataset's
                // controls are enabled and the grid is not being destroyed.
                if (unbound && !(ds && ds->ControlsDisabled()) && !IsDestroying()) {
                    CloseLayoutBracket();
                } else if (!IsDestroying()) {
                    // Closed without a rebuild; the layout follows from the queue.
                    LockUpdates();
                    PostLayoutRequest();
                } else {
                    if (FLayoutNesting == 1) FColumns->EndUpdate();
                    if (FLayoutNesting > 0) --FLayoutNesting;
                    UnlockUpdates();
                }
            });
    }
    if (dynamic_cast<db::TDataSet*>(AComponent)) {
        // A view going with its dataset is not called any more.
        const bool hadView = FMemTable != nullptr;
        QueryMemTable();
        // The row count is refreshed only if a view existed before.
        if (hadView && !IsDestroying()) UpdateRowCount();
        LinkLayoutChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

int TCustomDBGridEh::TitleRowCount() const { return (TitlesVisible() ? 1 : 0) + (FilterRowVisible() ? 1 : 0); }

// Example with titles and the filter row shown and RowCount 10: row 0 is the title and row 1 the
// filter with DataRow 0. Rows 2 to 9 are data with DataRow 0 to 7, and row 10 is the first footer
// row with DataRow 0. Columns below FIndicatorColCount are indicator cells and leave DataCol
// unset.
TCellAreaEh TCustomDBGridEh::GetCellType(int ACol, int ARow) const {
    TCellAreaEh r;
    if (ACol < FIndicatorColCount) {
        r.ColArea = ccaIndicator;
    } else {
        r.ColArea = ccaData;
        r.DataCol = ACol - FIndicatorColCount;
    }
    const int titleRows = TitlesVisible() ? 1 : 0;
    const int firstDataRow = TitleRowCount();
    const int lastDataRow = RowCount() - 1;
    if (ARow < titleRows) {
        r.RowArea = rcaTitle;
    } else if (ARow < titleRows + (FilterRowVisible() ? 1 : 0)) {
        r.RowArea = rcaFilter;
        r.DataRow = ARow - titleRows;
    } else if (ARow >= firstDataRow && ARow <= lastDataRow) {
        r.RowArea = rcaData;
        r.DataRow = ARow - firstDataRow;
    } else if (ARow > lastDataRow) {
        r.RowArea = rcaFooter;
        r.DataRow = ARow - (lastDataRow + 1);
    } else {
        throw rtl::Exception(msg::SAlgorithmError);
    }
    return r;
}

TGridRect TCustomDBGridEh::DataAreaBounds() const {
    // The data area starts right of the indicator column and below the title and filter rows.
    return TGridRect{FIndicatorColCount, TitleRowCount(), ColCount() - 1, RowCount() - 1};
}

TRect TCustomDBGridEh::DataAreaRect() const { return CellRangeRect(DataAreaBounds(), false); }

int TCustomDBGridEh::VisibleDataRowCount() const {
    const TGridAxisLayoutEh v = ComputeLayout().Vert;
    // Clamped so that a layout with no whole row gives 0, not a negative count.
    return std::max(v.LastWholeCell - v.FirstScrollCell + 1, 0);
}

void TCustomDBGridEh::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    const TCellAreaEh area = GetCellType(ACol, ARow);
    // The indicator column is tested first, so its title, filter and footer cells all go to
    // DrawIndicatorCell. Filter rows fall through to DrawTitleCell.
    if (area.ColArea == ccaIndicator)
        DrawIndicatorCell(ACol, ARow, area, AState, ARect);
    else if (area.RowArea == rcaFooter)
        DrawFooterCell(ACol, ARow, area, AState, ARect);
    else if (area.RowArea == rcaData)
        DrawDataCell(ACol, ARow, area, AState, ARect);
    else
        DrawTitleCell(ACol, ARow, area, AState, ARect);
}


// ---------------------------------------------------------------------------------------------
// Mechanical setters

void TCustomDBGridEh::SetAutoFitColWidths(bool Value) {
    if (Value == FAutoFitColWidths) return;
    FAutoFitColWidths = Value;
    // At design time only the flag changes; widths stay as designed.
    if (ComponentState().Contains(rtl::csDesigning)) return;
    if (Value && !Loading()) {
        // Turning fitting on stores each current width as the fit width. Turning it off writes
        // those fit widths back as the column widths.
        for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->SetFitWidth(FColumns->Items(i)->Width());
    } else if (!Value) {
        // The widths the fitting gave go; the columns get back the widths they were given.
        FColumns->BeginUpdate();
        rtl::TryFinally(
            [&] {
                for (int i = 0; i < FColumns->Count(); ++i)
                    FColumns->Items(i)->SetWidth(FColumns->Items(i)->FitWidth());
            },
            [&] { FColumns->EndUpdate(); });
    }
    // With a window, the view scrolls back to the first non-fixed column.
    if (Value && HandleAllocated()) SetLeftCol(FixedCols());
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetFooterRowCount(int Value) {
    // Negative counts are ignored.
    if (Value == FFooterRowCount || Value < 0) return;
    FFooterRowCount = Value;
    QueryMemTable();
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetFrozenCols(int Value) {
    if (Value == FFrozenCols || Value < 0) return;
    FFrozenCols = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetContraColCount(int Value) {
    if (Value == FContraColumns) return;
    FContraColumns = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    Invalidate();
    // Tab stops and widths are left alone while the component is being read.
    if (!ComponentState().Contains(rtl::csReading)) UpdateColumnTabStopsAndWidths();
}

void TCustomDBGridEh::SetRowHeight(int Value) {
    // Negative heights are clamped to 0 before the equality check.
    Value = std::max(Value, 0);
    if (Value == FRowHeight) return;
    FRowHeight = Value;
    LinkLayoutChanged();
    UpdateAllRowHeights();
}

void TCustomDBGridEh::SetRowLines(int Value) {
    Value = std::max(Value, 0);
    if (Value == FRowLines) return;
    FRowLines = Value;
    LinkLayoutChanged();
    UpdateAllRowHeights();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool Value) {
    if (Value == FRowSizingAllowed) return;
    FRowSizingAllowed = Value;
    ApplyBaseGridOptions();
}

void TCustomDBGridEh::SetTitleHeight(int Value) {
    // No equality check: every call rebuilds the layout, even with the current value.
    FTitleHeight = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetTitleLines(int Value) {
    FTitleLines = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetUseMultiTitle(bool Value) {
    FUseMultiTitle = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetVTitleMargin(int Value) {
    FVTitleMargin = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetMinAutoFitWidth(int Value) {
    FMinAutoFitWidth = Value;
    LinkLayoutChanged();
}

void TCustomDBGridEh::SetDrawMemoText(bool Value) {
    FDrawMemoText = Value;
    Invalidate();
}

void TCustomDBGridEh::SetDrawGraphicData(bool Value) {
    FDrawGraphicData = Value;
    Invalidate();
}

void TCustomDBGridEh::SetEvenRowColor(ui::TColor Value) {
    // Compared against the effective colour before the assignment. Setting the colour already
    // shown still marks it assigned but does not repaint.
    const bool changed = Value != EvenRowColor();
    FEvenRowColor = Value;
    FEvenRowColorAssigned = true;
    if (changed) Invalidate();
}

void TCustomDBGridEh::SetOddRowColor(ui::TColor Value) {
    const bool changed = Value != OddRowColor();
    FOddRowColor = Value;
    FOddRowColorAssigned = true;
    if (changed) Invalidate();
}

void TCustomDBGridEh::SetFooterColor(ui::TColor Value) {
    FFooterColor = Value;
    // An explicit footer colour ends ParentColor, except while loading.
    if (!Loading()) SetParentColor(false);
    UpdateLineColors();
    // The footer is repainted only when it has rows.
    if (FFooterRowCount > 0) Invalidate();
}

void TCustomDBGridEh::SetTitleImages(ui::TCustomImageList* Value) {
    // The old list keeps its notification: a column may still show its images.
    if (!FTitleImagesLink) {
        // The link is made once and reused for every later list; it repaints only when a window
        // exists.
        FTitleImagesLink.reset(rtl::Create<ui::TChangeLink>());
        FTitleImagesLink->OnChange = [this](rtl::TObject*) {
            if (HandleAllocated()) Invalidate();
        };
    }
    // Only the list being replaced is unregistered.
    if (FTitleImages) FTitleImages->UnRegisterChanges(FTitleImagesLink.get());
    FTitleImages = Value;
    if (Value) {
        Value->RegisterChanges(FTitleImagesLink.get());
        Value->FreeNotification(this);
    }
    LinkLayoutChanged();
}

// Assign triggers the font's OnChange, which reaches TitleFontChanged.
void TCustomDBGridEh::SetTitleFont(ui::TFont* Value) { FTitleFont->Assign(Value); }

void TCustomDBGridEh::SetFooterFont(ui::TFont* Value) { FFooterFont->Assign(Value); }

void TCustomDBGridEh::TitleFontChanged() {
    // An edit outside a parent-font update ends ParentFont, so the grid keeps its own title font.
    if (!FFontChangeFromParent && !Loading()) SetParentFont(false);
    if (FOptions.Contains(dgTitles)) LinkLayoutChanged();
}

void TCustomDBGridEh::FooterFontChanged() {
    if (!FFontChangeFromParent && !Loading()) SetParentFont(false);
    if (FFooterRowCount > 0) LinkLayoutChanged();
}

void TCustomDBGridEh::CMParentFontChanged(ui::TMessage& Message) {
    TCustomGridEh::CMParentFontChanged(Message);
    if (!ParentFont()) return;
    {
        // The flag is set only inside this block, so the two Assign calls do not end ParentFont.
        // It is restored before the final layout change.
        const rtl::TScopedValue<bool> fromParent(FFontChangeFromParent, true);
        FTitleFont->Assign(Font());
        FFooterFont->Assign(Font());
    }
    LinkLayoutChanged();
}

void TCustomDBGridEh::CMParentColorChanged(ui::TMessage& Message) {
    TCustomGridEh::CMParentColorChanged(Message);
    if (ParentColor()) {
        // With ParentColor on, the footer colour follows the grid's colour.
        FFooterColor = Color();
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void TCustomDBGridEh::OpenLayoutBracket() {
    // The rebuild may move the current column and reloads the editor: typed text goes first.
    if (FLayoutNesting == 0 && DataLinkActive() && FDataLink->Modified()) FDataLink->UpdateRecord();
    // Each open takes an update lock, but only the outermost starts the columns' update.
    LockUpdates();
    if (FLayoutNesting == 0) FColumns->BeginUpdate();
    ++FLayoutNesting;
}

void TCustomDBGridEh::CloseLayoutBracket() {
    // A close with no open bracket does nothing.
    if (FLayoutNesting == 0) return;
    rtl::TryFinally(
        [&] {
            if (FLayoutNesting == 1) {
                // Only the outermost close rebuilds. The column update is ended even if
                // RebuildLayout throws, and the nesting and lock are released after that.
                rtl::TryFinally([&] { RebuildLayout(); }, [&] { FColumns->EndUpdate(); });
            }
        },
        [&] {
            --FLayoutNesting;
            UnlockUpdates();
        });
    // Runs after every close, outer or inner.
    ApplyHeldResize();
}

bool TCustomDBGridEh::TryOpenLayoutBracket() {
    // Refused while any update or layout bracket is open. LinkLayoutChanged is then a no-op and
    // relies on the open bracket's own close.
    if (FUpdateNesting != 0 || FLayoutNesting != 0) return false;
    OpenLayoutBracket();
    return true;
}

void TCustomDBGridEh::LinkLayoutChanged() {
    if (!FColumns) return;
    if (TryOpenLayoutBracket()) CloseLayoutBracket();
}

void TCustomDBGridEh::MapDataLinkFields() {
    // Persistent columns map their own field names, even those missing from the dataset. Otherwise
    // each visible dataset field is mapped in dataset order.
    if (FColumns->HasPersistentColumns()) {
        FDataLink->SetSparseMap(true);
        for (int i = 0; i < FColumns->Count(); ++i) FDataLink->AddFieldMapping(FColumns->Items(i)->FieldName());
    } else {
        FDataLink->SetSparseMap(false);
        std::vector<db::TField*> fields;
        GetDataSetFields(fields);
        for (db::TField* f : fields)
            if (f->Visible()) FDataLink->AddFieldMapping(f->FieldName());
    }
}

void TCustomDBGridEh::GetDataSetFields(std::vector<db::TField*>& List) {
    if (db::TDataSet* ds = DataSet())
        for (db::TField* f : ds->Fields()) List.push_back(f);
}

void TCustomDBGridEh::UpdateColumnTabStopsAndWidths() {
    if (!FColumns) return;
    // A hidden column gets width -1 when column lines are drawn and 0 when they are not.
    const int lineHidden = FOptions.Contains(dgColLines) ? -1 : 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* c = FColumns->Items(i);
        const int gridCol = DataToGridCol(i);
        // Columns past the grid's full column count get no tab stop or width.
        if (gridCol >= FullColCount()) break;
        db::TField* f = c->Field();
        const bool stop =
            c->Visible() && !c->ReadOnly() && FDataLink->Active() && f && !f->Calculated() && f->CanModify();
        SetTabStops(gridCol, stop ? 1 : 0);
        SetColWidths(gridCol, c->Visible() ? c->Width() : lineHidden);
    }
    // The indicator, when shown, is always grid column 0.
    if (IndicatorVisible() && FullColCount() > 0) SetColWidths(0, FIndicatorColWidth);
}

void TCustomDBGridEh::BuildTitleTree() {
    FHeadTree->FreeChildren();
    FLeafFieldArr.clear();
    const int lineWidth = LineWidthOfColumns();
    // Every leaf starts with the height of grid row 0.
    const int height = RowCount() > 0 ? RowHeights(0) : 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* c = FColumns->Items(i);
        const int width = c->Visible() ? c->Width() : (lineWidth ? -1 : 0);
        THeadTreeNode* node = FHeadTree->AddChild(FHeadTree.get(), c->Title()->Caption(), width, height);
        node->LeafColumn = c;
        // A sort marker reserves a 16-pixel indent in the title.
        node->MarkerIndent = c->Title()->SortMarker() != smNoneEh ? 16 : 0;
        node->LineWidth = lineWidth;
        FLeafFieldArr.push_back(node);
    }
    // The flat leaves are then grouped under shared title nodes.
    GroupTitleLeaves(FHeadTree.get(), FLeafFieldArr);
}

void TCustomDBGridEh::RebuildSortMarkedColumnList() {
    FSortMarkedColumnList->Clear();
    std::vector<TColumnEh*> marked;
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Title()->SortIndex() > 0) marked.push_back(FColumns->Items(i));
    std::stable_sort(marked.begin(), marked.end(),
                     [](TColumnEh* a, TColumnEh* b) { return a->Title()->SortIndex() < b->Title()->SortIndex(); });
    for (TColumnEh* c : marked) FSortMarkedColumnList->Add(c);
}

// ---------------------------------------------------------------------------------------------
// Data link notifications

void TCustomDBGridEh::FieldDataChanged(db::TField* Field) {
    // Without a window nothing can be repainted or edited.
    if (!HandleAllocated()) return;
    // A single field repaints the current row; a null field repaints the whole grid.
    if (Field)
        InvalidateRow(Row());
    else
        Invalidate();
    db::TField* current = CurrentField();
    // The editor is refreshed only for a whole-record change (null Field) or a change to the
    // current field.
    if (!current || (Field && Field != current)) return;
    // An editor whose text already matches is left alone, keeping its caret and selection.
    if (CurrentFieldEditText() == FEditText) return;
    if (TDBGridInplaceEdit* e = DBInplaceEdit())
        e->Reload();
    else
        InvalidateEditor();
    if (FFilterEditing) UpdateFilterEdit(false);
}

// The current field's text as the editor shows it; empty without a current field.
AnsiString TCustomDBGridEh::CurrentFieldEditText() const {
    TColumnEh* c = CurrentColumn();
    db::TField* f = c ? c->Field() : nullptr;
    if (!f) return {};
    // Key pick lists show the display text of the key. Memo fields, when memo text is drawn, show
    // their full text with CRLF line ends.
    if (c->CellKind() == cckKeyPickList) return c->KeyListDisplayText();
    if (FDrawMemoText && (f->DataType() == db::ftMemo || f->DataType() == db::ftWideMemo))
        return TextWithCRLF(f->AsString());
    return f->Text();
}

void TCustomDBGridEh::WriteEditText() { WriteCellEditText(); }

void TCustomDBGridEh::InvalidateIndicatorCell() {
    if (!IndicatorVisible() || !HandleAllocated()) return;
    // An indicator row outside the data rows falls back to the current row.
    const bool shown = FIndicatorRow >= TitleRowCount() && FIndicatorRow < RowCount();
    InvalidateCell(0, shown ? FIndicatorRow : Row());
}

// A grid that may not take the focus by itself (designed, or a drop-down list) is worked without it.
bool TCustomDBGridEh::EnsureGridFocus() {
    if (ComponentState().Contains(rtl::csDesigning) || !CanFocus()) return true;
    if (!Focused()) SetFocus();
    // Focus may have landed in the cell editor or the filter editor instead of the grid.
    return Focused() || (InplaceEditor() && InplaceEditor()->Focused()) || (FFilterEdit && FFilterEdit->Focused());
}

// While the filter row is edited, the cell editor is not forced visible.
bool TCustomDBGridEh::EditorShownAlways() const { return FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditing; }

// The cell editor and the filter row's are never shown together.
void TCustomDBGridEh::ShowInplaceEditor() {
    if (FFilterEditing) StopFilterEdit();
    ShowEditor();
}

// ---------------------------------------------------------------------------------------------
// Selection

void TCustomDBGridEh::SelectionChanged() {
    // No selection event fires while the grid is being destroyed.
    if (IsDestroying()) return;
    if (OnSelectionChanged) OnSelectionChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Dynamic operations

void TCustomDBGridEh::CellClick(TColumnEh* Column) {
    if (OnCellClick) OnCellClick(Column);
}

void TCustomDBGridEh::CheckButton(int ACol, bool& Enabled) {
    // An index outside the column list disables the button without calling the handler.
    if (ACol < 0 || ACol >= FColumns->Count()) {
        Enabled = false;
        return;
    }
    // Enabled is passed on by reference; the handler may change it.
    if (OnCheckButton) OnCheckButton(this, ACol, FColumns->Items(ACol), Enabled);
}

void TCustomDBGridEh::ColEnter() {
    if (OnColEnter) OnColEnter(this);
}

void TCustomDBGridEh::ColExit() {
    if (OnColExit) OnColExit(this);
}

void TCustomDBGridEh::SortMarkingChanged() {
    // Only with automatic sort marking. A handler replaces the default sorting; without one,
    // DefaultApplySorting runs.
    if (!FOptionsEh.Contains(dghAutoSortMarking)) return;
    if (OnSortMarkingChanged)
        OnSortMarkingChanged(this);
    else
        DefaultApplySorting();
}

void TCustomDBGridEh::TitleBtnClick(int ACol, TColumnEh* Column) {
    if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, Column);
}

void TCustomDBGridEh::TitleClick(TColumnEh* Column) {
    if (OnTitleClick) OnTitleClick(Column);
}

void TCustomDBGridEh::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

void TCustomDBGridEh::GetCellParams(TColumnEh* Column, ui::TFont* AFont, ui::TColor& Background, TGridDrawState State) {
    // The handler may change the font and background in place; without a handler they stay as the
    // caller gave them.
    if (OnGetCellParams) OnGetCellParams(this, Column, AFont, Background, State);
}

void TCustomDBGridEh::GetFooterParams(int DataCol, int Row, TColumnEh* Column, ui::TFont* AFont, ui::TColor& Background,
                                      TAlignment& Alignment, TGridDrawState State, AnsiString& Text) {
    // The handler may rewrite the footer's font, background, alignment and text in place.
    if (OnGetFooterParams) OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}

void TCustomDBGridEh::DrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State) {
    if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

void TCustomDBGridEh::DrawDataCellEvent(const TRect& Rect, db::TField* Field, TGridDrawState State) {
    if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}


}  // namespace grid
