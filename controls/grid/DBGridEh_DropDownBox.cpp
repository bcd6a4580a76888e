// The column's drop-down box, which reaches the drop-down lookup grid through its owner, the
// column's side of that owner interface, and the filter row's editor.
#include "controls/grid/DBLookupGridsEh.h"

namespace grid {

TColumnDropDownBoxEh::TColumnDropDownBoxEh(rtl::TPersistent* Owner)
    : FOwner(Owner), FSpecRow(rtl::Create<editors::TSpecRowEh>(this)) {}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() = default;

TDBLookupGridEh* TColumnDropDownBoxEh::OwnerGrid() const {
    ILookupGridOwnerEh* intf = OwnerIntf();
    return intf ? intf->LookupGrid() : nullptr;
}

// Plain fields are copied directly. The grid-backed settings (column defaults, columns and
// options) are read and written through OwnerGrid or OwnerIntf, and for a column that call would
// make the drop-down grid. So they are skipped when both boxes belong to columns whose grids do
// not exist yet.
void TColumnDropDownBoxEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnDropDownBoxEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    Align = src->Align;
    AutoDrop = src->AutoDrop;
    AutoFitColWidths = src->AutoFitColWidths;
    // A column makes its drop-down grid on first use: one not made yet holds only defaults.
    auto* srcColumn = dynamic_cast<TColumnEh*>(src->FOwner);
    auto* ownColumn = dynamic_cast<TColumnEh*>(FOwner);
    // Example: two fresh columns, neither with a grid made, skip this block. If either side is not
    // a column, or either grid exists, the block runs.
    if (!(srcColumn && !srcColumn->LookupGridMade() && ownColumn && !ownColumn->LookupGridMade())) {
        if (TColumnDefValuesEh* defs = src->ColumnDefValues()) SetColumnDefValues(defs);
        TDBGridColumnsEh* srcColumns = src->Columns();
        // Only persistent source columns are copied. Otherwise the target's own columns are
        // cleared, so it does not keep columns the source lacks.
        if (srcColumns && srcColumns->HasPersistentColumns())
            SetColumns(srcColumns);
        else if (TDBGridColumnsEh* own = Columns())
            own->Clear();
        SetOptions(src->Options());
    }
    Rows = src->Rows;
    Width = src->Width;
    Sizable = src->Sizable;
    ShowTitles = src->ShowTitles;
    UseMultiTitle = src->UseMultiTitle;
    // Set last, through SetListSource, so the owner is asked to watch the new source for being
    // freed.
    SetListSource(src->FListSource);
}

// Returns early on the same value, so a source is not registered twice. A null value is stored
// without any registration.
void TColumnDropDownBoxEh::SetListSource(db::TDataSource* Value) {
    if (FListSource == Value) return;
    FListSource = Value;
    if (ILookupGridOwnerEh* intf = OwnerIntf(); intf && Value) intf->FreeNotify(Value);
}

// The grid-backed accessors below share one pattern: getters give null, empty or false when there
// is no owner grid, and setters then do nothing.
TColumnDefValuesEh* TColumnDropDownBoxEh::ColumnDefValues() const {
    TDBLookupGridEh* g = OwnerGrid();
    return g ? g->ColumnDefValues() : nullptr;
}

// The grid's own defaults object takes the values through Assign; its pointer is not replaced.
void TColumnDropDownBoxEh::SetColumnDefValues(TColumnDefValuesEh* Value) {
    if (TDBLookupGridEh* g = OwnerGrid()) g->ColumnDefValues()->Assign(Value);
}

TDBGridColumnsEh* TColumnDropDownBoxEh::Columns() const {
    TDBLookupGridEh* g = OwnerGrid();
    return g ? g->Columns() : nullptr;
}

void TColumnDropDownBoxEh::SetColumns(TDBGridColumnsEh* Value) {
    if (TDBLookupGridEh* g = OwnerGrid()) g->Columns()->Assign(Value);
}

// Gives default-constructed options when the owner offers no interface.
TDBLookupGridEhOptions TColumnDropDownBoxEh::Options() const {
    ILookupGridOwnerEh* intf = OwnerIntf();
    return intf ? intf->LookupGridOptions() : TDBLookupGridEhOptions{};
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions Value) {
    if (ILookupGridOwnerEh* intf = OwnerIntf()) intf->SetLookupGridOptions(Value);
}

bool TColumnDropDownBoxEh::SortLocal() const {
    TDBLookupGridEh* g = OwnerGrid();
    return g && g->SortLocal();
}

void TColumnDropDownBoxEh::SetSortLocal(bool Value) {
    if (TDBLookupGridEh* g = OwnerGrid()) g->SetSortLocal(Value);
}

// ---------------------------------------------------------------------------------------------
// The column as the owner of its drop-down grid

void TColumnEh::FreeNotify(rtl::TComponent* Component) {
    // The grid, not the column, is registered with the component. Nothing happens when the column
    // is not in a grid or Component is null.
    if (TCustomDBGridEh* g = Grid(); g && Component) Component->FreeNotification(g);
}

// Made on first call and kept in FLookupGrid. It is created with no owner argument and is named
// "DataList". It is parented to the grid only if the column has one at that moment.
TDBLookupGridEh* TColumnEh::LookupGrid() {
    if (!FLookupGrid) {
        FLookupGrid.reset(rtl::Create<TPopupDataGridEh>(nullptr));
        FLookupGrid->SetName("DataList");
        if (TCustomDBGridEh* g = Grid()) FLookupGrid->SetParent(g);
    }
    return FLookupGrid.get();
}

// Each of these event accessors calls LookupGrid, so reaching a handler makes the drop-down grid.
// The returned reference is the grid's own event field, so a handler assigned through it lands on
// the grid.
TCheckTitleEhBtnEvent& TColumnEh::OnDropDownBoxCheckButton() { return LookupGrid()->OnCheckButton; }
TDrawColumnEhCellEvent& TColumnEh::OnDropDownBoxDrawColumnCell() { return LookupGrid()->OnDrawColumnCell; }
TGetCellEhParamsEvent& TColumnEh::OnDropDownBoxGetCellParams() { return LookupGrid()->OnGetCellParams; }
rtl::TNotifyEvent& TColumnEh::OnDropDownBoxSortMarkingChanged() { return LookupGrid()->OnSortMarkingChanged; }
TTitleEhClickEvent& TColumnEh::OnDropDownBoxTitleBtnClick() { return LookupGrid()->OnTitleBtnClick; }

// Reading or writing the options also makes the drop-down grid if it does not exist yet.
TDBLookupGridEhOptions TColumnEh::LookupGridOptions() { return LookupGrid()->LookupOptions(); }

void TColumnEh::SetLookupGridOptions(TDBLookupGridEhOptions Value) { LookupGrid()->SetLookupOptions(Value); }

// ---------------------------------------------------------------------------------------------
// The filter row's editor

void TInplaceFilterEditEh::SetValueAndText(const Variant& Value, const AnsiString& Text) {
    // The value is set before the text. FillFilterEditorList uses this to pair the key values with
    // the column's filter expression text.
    SetValue(Value);
    SetEditText(Text);
}

void TInplaceFilterEditEh::TextAreaRect(ui::TRect& Rect) {
    editors::TDBComboBoxEh::TextAreaRect(Rect);
    // The text area starts one pixel lower than the combo box's own area.
    ++Rect.Top;
}

}  // namespace grid
