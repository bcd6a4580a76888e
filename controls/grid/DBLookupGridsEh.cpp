// The lookup list grid and its drop-down form: list and key fields, the special row, keeping the
// picked key, and how columns of a list follow the list dataset.
#include "controls/grid/DBLookupGridsEh.h"

#include <algorithm>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"

namespace grid {

using editors::VariantValuesEqual;

namespace {
// One stamp for every lookup grid of the process: a pause anywhere starts the search over.
uint64_t GLastSearchTick = 0;
// A keystroke arriving more than 2000 ms after the previous one, in any lookup grid, clears the
// typed search text before the new character is added. For example, "ab" followed by a 2.5 s pause
// and then "c" searches for "c" alone.
constexpr uint64_t SearchPauseMs = 2000;
// Once the search text holds 32 characters, further characters are ignored. Backspace, Escape, a
// pause, a focus change or a list move clears it.
constexpr size_t MaxSearchLength = 32;

// Converts the narrow field names and lists kept by the grid into the wide strings that the
// dataset calls take.
WideString W(const AnsiString& S) { return rtl::AnsiToWide(S); }
}  // namespace

// Splits Names at ';' and trims spaces from each piece. Empty pieces are skipped, so "Id; Name ;"
// resolves to Id and Name, and an empty Names gives an empty list. A null DataSet also gives an
// empty list.
void ResolveLookupFields(db::TDataSet* DataSet, const AnsiString& Names, std::vector<db::TField*>& Fields) {
    Fields.clear();
    if (!DataSet) return;
    size_t pos = 0;
    // The test is "<=" so that a last piece with no ';' after it is still read. After the final
    // piece, pos passes Names.size() and the loop ends.
    while (pos <= Names.size()) {
        size_t end = Names.find(';', pos);
        if (end == AnsiString::npos) end = Names.size();
        AnsiString name = Names.substr(pos, end - pos);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) {
            db::TField* f = DataSet->FindField(W(name));
            // A name the dataset does not hold is passed to DatabaseErrorFmt. UpdateListFields
            // catches the EDatabaseError that comes from this path.
            if (!f) db::DatabaseErrorFmt(lookupmsg::SFieldNotFound, {name});
            Fields.push_back(f);
        }
        pos = end + 1;
    }
}

// Resolves DataField in the receiving dataset. When DataField names exactly one field and it is a
// lookup field, its KeyFields receive the picked key; otherwise the named data fields receive it
// themselves. For example, a lookup field "CustName" with KeyFields "CustId" gives KeyReceiving
// {CustId} and names "CustId", and returns the CustName field.
db::TField* ResolveKeyReceivingFields(db::TDataSet* DataSet, const AnsiString& DataField,
                                      std::vector<db::TField*>& DataFields, std::vector<db::TField*>& KeyReceiving,
                                      AnsiString& KeyReceivingNames) {
    // All three outputs are emptied first, so a null dataset or an empty DataField leaves the grid
    // with no receiving fields.
    DataFields.clear();
    KeyReceiving.clear();
    KeyReceivingNames.clear();
    if (!DataSet || DataField.empty()) return nullptr;
    ResolveLookupFields(DataSet, DataField, DataFields);
    // Two or more names never count as a lookup field, even when every one of them is a lookup
    // field.
    db::TField* lookup = DataFields.size() == 1 && DataFields[0]->Lookup() ? DataFields[0] : nullptr;
    if (lookup)
        ResolveLookupFields(DataSet, rtl::WideToAnsi(lookup->KeyFields()), KeyReceiving);
    else
        KeyReceiving = DataFields;
    // The names are joined with ';' so that FieldValues and SetFieldValues read or write every
    // receiving field in one call.
    for (size_t i = 0; i < KeyReceiving.size(); ++i)
        KeyReceivingNames += (i ? ";" : "") + rtl::WideToAnsi(KeyReceiving[i]->FieldName());
    return lookup;
}

// Reads KeyField at the list dataset's current record, so callers first move the cursor or the
// link's active record to the row they mean. Returns null when there is no dataset or no key name.
Variant LookupKeyOfRecord(db::TDataSet* DataSet, const AnsiString& KeyField) {
    if (!DataSet || KeyField.empty()) return Variant::Null();
    return DataSet->FieldValues(W(KeyField));
}

// ---------------------------------------------------------------------------------------------
// Columns and their special-row cells

TGridColumnSpecCellEh::TGridColumnSpecCellEh(TColumnEh* Column) : FColumn(Column), FFont(rtl::Create<ui::TFont>()) {
    // From the first change on, the font counts as the cell's own. After that, Font() stops
    // copying the special row's font, and the grid repaints.
    FFont->OnChange = [this](rtl::TObject*) {
        FFontAssigned = true;
        Changed();
    };
}

// The special row of the column's grid is the fallback for each inherited value. It is null when
// the column has no grid or the grid is not a lookup grid.
editors::TSpecRowEh* TGridColumnSpecCellEh::GridSpecRow() const {
    auto* grid = FColumn ? dynamic_cast<TDBLookupGridEh*>(FColumn->Grid()) : nullptr;
    return grid ? grid->SpecRow() : nullptr;
}

void TGridColumnSpecCellEh::Changed() {
    if (TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr) grid->Invalidate();
}

// Uses the cell's own text once one is assigned. Otherwise it uses the special row's text at the
// column's index, and an empty string when there is no row.
AnsiString TGridColumnSpecCellEh::Text() const {
    if (FTextAssigned) return FText;
    editors::TSpecRowEh* row = GridSpecRow();
    return row ? row->TextOfCell(FColumn->Index()) : AnsiString();
}

void TGridColumnSpecCellEh::SetText(const AnsiString& Value) {
    // Writing a value equal to the inherited text does not pin it. The cell keeps following the
    // special row until a different text is set.
    if (FTextAssigned && Value == FText) return;
    if (!FTextAssigned && Value == Text()) return;
    FText = Value;
    FTextAssigned = true;
    Changed();
}

// With neither an own color nor a special row, clWindow is returned as the fallback.
ui::TColor TGridColumnSpecCellEh::Color() const {
    if (FColorAssigned) return FColor;
    editors::TSpecRowEh* row = GridSpecRow();
    return row ? row->Color() : ui::clWindow;
}

void TGridColumnSpecCellEh::SetColor(ui::TColor Value) {
    // An equal value is ignored only when the current color is the cell's own or comes from a
    // special row. Without a row, SetColor(clWindow) still pins clWindow, although Color() already
    // returned it.
    if (Value == Color() && (FColorAssigned || GridSpecRow())) return;
    FColor = Value;
    FColorAssigned = true;
    Changed();
}

// While the cell has no font of its own, the special row's font is copied into the cell's font on
// each call. The returned object is always the cell's own font.
ui::TFont* TGridColumnSpecCellEh::Font() {
    if (!FFontAssigned)
        if (editors::TSpecRowEh* row = GridSpecRow()) CopyFontQuietly(FFont.get(), row->Font());
    return FFont.get();
}

// Copies the text and the color along with their assigned flags, so inheriting values stay
// inheriting. The font is copied only when the source owns its font.
void TGridColumnSpecCellEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TGridColumnSpecCellEh*>(Source);
    if (!src) {
        // Any source that is not a spec cell goes to the base persistent Assign.
        rtl::TPersistent::Assign(Source);
        return;
    }
    FText = src->FText;
    FTextAssigned = src->FTextAssigned;
    FColor = src->FColor;
    FColorAssigned = src->FColorAssigned;
    if (src->FFontAssigned) FFont->Assign(src->FFont.get());
    Changed();
}

// Each lookup column owns a spec cell created with the column itself, which the cell uses to reach
// its grid and its index.
TDBLookupGridColumnEh::TDBLookupGridColumnEh(rtl::TCollection* Collection)
    : TColumnEh(Collection), FSpecCell(rtl::Create<TGridColumnSpecCellEh>(this)) {}

void TDBLookupGridColumnEh::Assign(rtl::TPersistent* Source) {
    TColumnEh::Assign(Source);
    // The base column settings are copied first. The spec cell is copied only when the source is a
    // lookup column too.
    if (auto* src = dynamic_cast<TDBLookupGridColumnEh*>(Source)) FSpecCell->Assign(src->FSpecCell.get());
}

// In a lookup grid a real move goes through LookupColumnMoving, which carries the special row
// texts along and, for default columns, rewrites ListField. FIndexChanging turns any nested
// SetIndex on this column during that work into a plain collection move.
void TDBLookupGridColumnEh::SetIndex(int Value) {
    auto* grid = dynamic_cast<TDBLookupGridEh*>(Grid());
    const int from = Index();
    // The layout's own ordering of default columns follows the list fields already; the list
    // dataset's field order is never the grid's to change.
    if (!grid || FIndexChanging || Value == from || grid->LayoutLocked()) {
        rtl::TCollectionItem::SetIndex(Value);
        return;
    }
    FIndexChanging = true;
    // The flag is cleared even when the move raises.
    rtl::TryFinally([&] { grid->LookupColumnMoving(this, from, Value); }, [&] { FIndexChanging = false; });
}

// Designed columns set their width directly. For default columns, FWidthChanging is raised only
// for the duration of the base call and cleared even if that call raises.
void TDBLookupGridColumnEh::SetWidth(int Value) {
    if (!IsDefaultColumn()) {
        TColumnEh::SetWidth(Value);
        return;
    }
    FWidthChanging = true;
    rtl::TryFinally([&] { TColumnEh::SetWidth(Value); }, [&] { FWidthChanging = false; });
}

// ---------------------------------------------------------------------------------------------
// The receiving dataset's link

void TLookupGridDataLinkEh::ActiveChanged() {
    // Activating the receiving link and changing its layout both re-resolve DataField against the
    // receiving dataset.
    if (FGrid) FGrid->UpdateDataFields();
}

void TLookupGridDataLinkEh::LayoutChanged() {
    if (FGrid) FGrid->UpdateDataFields();
}

void TLookupGridDataLinkEh::RecordChanged(db::TField* Field) {
    // Every record change is forwarded. LookupDataChanged ignores fields that do not receive the
    // key.
    if (FGrid) FGrid->LookupDataChanged(Field);
}

void TLookupGridDataLinkEh::FocusControl(db::TField** Field) {
    // Reacts only when the field asked for is the first data field of this grid.
    if (!FGrid || !*Field || FGrid->DataFields().empty() || *Field != FGrid->DataFields().front()) return;
    if (FGrid->CanFocus()) {
        *Field = nullptr;
        FGrid->SetFocus();
    }
}

// ---------------------------------------------------------------------------------------------

TDBLookupGridEh::TDBLookupGridEh(rtl::TComponent* Owner)
    : TCustomDBGridEh(Owner),
      FLookupLink(rtl::Create<TLookupGridDataLinkEh>(this)),
      FInternalSource(rtl::Create<db::TDataSource>(nullptr)),
      FSpecRow(rtl::Create<editors::TSpecRowEh>(this)) {
    // Any change of the special row re-sizes the grid to its row count, because the row's
    // visibility changes the height. It then re-derives the selection and the selected text.
    FSpecRow->OnChanged = [this](rtl::TObject*) { RefreshDisplay(); };
}

TDBLookupGridEh::~TDBLookupGridEh() {
    // The link's handlers do nothing once their grid pointer is null. It is cleared before the
    // source is detached, because detaching can raise link events.
    FLookupLink->ClearGrid();
    FLookupLink->SetDataSource(nullptr);
}

// Defaults are row select with column lines, flat look, no tab stop and live column sizing. Thumb
// tracking is on, so drags arrive as SB_THUMBTRACK in WMVScroll.
void TDBLookupGridEh::AfterConstruction() {
    TCustomDBGridEh::AfterConstruction();
    FControlStyle.Include(ui::csReplicatable);
    SetParentColor(false);
    SetOptions(TDBGridOptions{dgColLines, dgRowSelect});
    SetOptionsEh(TDBGridEhOptions(OptionsEh()).Include(dghTraceColSizing));
    // Set directly rather than through SetLookupOptions, because the grid options set just above
    // already match dlgColLinesEh.
    FLookupOptions = TDBLookupGridEhOptions{dlgColLinesEh};
    SetFlat(true);
    SetDrawMemoText(true);
    SetTabStop(false);
    SetVTitleMargin(5);
    VertScrollBar()->SetTracking(true);
    HorzScrollBar()->SetTracking(true);
}

TColumnDefValuesEh* TDBLookupGridEh::CreateColumnDefValues() {
    // Gives the grid the lookup grid's column default values.
    return rtl::Create<TDBLookupGridColumnDefValuesEh>(this);
}

// Every column of this grid is a TDBLookupGridColumnEh with its own spec cell. DrawFilterCell
// still falls back to the special row for any column that is not one.
TDBGridColumnsEh* TDBLookupGridEh::CreateColumns() {
    return rtl::Create<TDBGridColumnsEh>(this, TDBLookupGridColumnEh::StaticClass());
}

// Moves the special row's cell texts along with the column being moved so each stays under its
// column.
void TDBLookupGridEh::LookupColumnMoving(TDBLookupGridColumnEh* Column, int FromIndex, int ToIndex) {
    // Slots are taken for the larger of the cell count and the column count, so a move to a column
    // beyond the last text still has a place. For example, "A;B;C" with column 0 moved to 2
    // becomes "B;C;A".
    if (FListActive && FSpecRow->CellCount() > 0) {
        std::vector<AnsiString> cells;
        for (int i = 0; i < std::max(FSpecRow->CellCount(), Columns()->Count()); ++i)
            cells.push_back(FSpecRow->TextOfCell(i));
        const auto from = static_cast<size_t>(FromIndex), to = static_cast<size_t>(ToIndex);
        if (from < cells.size() && to < cells.size()) {
            AnsiString moved = cells[from];
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(from));
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(to), moved);
            // Trailing empty cells carry nothing.
            while (!cells.empty() && cells.back().empty()) cells.pop_back();
            AnsiString joined;
            for (size_t i = 0; i < cells.size(); ++i) joined += (i ? ";" : "") + cells[i];
            FSpecRow->SetCellsText(joined);
        }
    }
    // Designed columns are only moved. ListField and the display index stay, because the layout of
    // default columns alone follows the list fields.
    if (!Column->IsDefaultColumn()) {
        Column->rtl::TCollectionItem::SetIndex(ToIndex);
        return;
    }
    OpenLayoutBracket();
    // The layout bracket is closed even when UpdateListFields raises on a field.
    rtl::TryFinally(
        [&] {
            Column->rtl::TCollectionItem::SetIndex(ToIndex);
            // The display column keeps being the display column wherever it now stands.
            int display = FListFieldIndex;
            // For example, with display column 2, a move from 0 to 3 shifts it to 1, and a move
            // from 3 to 1 shifts it to 3.
            if (display == FromIndex)
                display = ToIndex;
            else if (FromIndex < display && ToIndex >= display)
                --display;
            else if (FromIndex > display && ToIndex <= display)
                ++display;
            // The new ListField is the columns' field names in their new order. The list is
            // rebuilt only when that order differs from the current one.
            AnsiString names;
            for (int i = 0; i < Columns()->Count(); ++i)
                names += (i ? ";" : "") + rtl::WideToAnsi(Columns()->Items(i)->FieldName());
            FListFieldIndex = display;
            if (FListField != names) {
                FListField = names;
                UpdateListFields();
            }
        },
        [&] { CloseLayoutBracket(); });
}

void TDBLookupGridEh::ColWidthsChanged() {
    TCustomDBGridEh::ColWidthsChanged();
    // Acts only during a user drag of a column edge in auto-fit mode, with a window. FFitting
    // stops the reaction to SetClientWidth from fitting again.
    if (!FAutoFit || FFitting || !HandleAllocated() || GridState() != gsColSizing) return;
    // A column dragged wider or narrower while the columns fit the grid: the grid follows them.
    FFitting = true;
    rtl::TryFinally(
        [&] {
            int w = 0;
            for (int i = 0; i < Columns()->Count(); ++i) {
                TColumnEh* c = Columns()->Items(i);
                // For example, two columns of 100 and 80 with 1-pixel column lines and no
                // indicator give a client width of 182. Each column's fit width takes its dragged
                // width.
                w += c->Width() + (Options().Contains(dgColLines) ? GridLineWidth() : 0);
                c->SetFitWidth(c->Width());
            }
            if (IndicatorVisible()) w += ColWidths(0) + (Options().Contains(dgColLines) ? GridLineWidth() : 0);
            SetClientWidth(w);
        },
        [&] { FFitting = false; });
}

void TDBLookupGridEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    // The base handler runs first. When the receiving source is removed, the link lets go of it;
    // FreeNotification in SetLookupSource is what brings this call.
    TCustomDBGridEh::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && FLookupLink && AComponent == FLookupLink->DataSource())
        FLookupLink->SetDataSource(nullptr);
}

// In lookup-field mode the list source and key field come from the lookup field. A fixed receiving
// source also forbids setting them directly. Either case raises a database error.
void TDBLookupGridEh::CheckNotLookupField() {
    if (FLookupFieldMode) db::DatabaseError(lookupmsg::SPropDefByLookup);
    if (FLookupLink->DataSourceFixed()) db::DatabaseError(lookupmsg::SDataSourceFixed);
}

// A list dataset that is linked to the receiving source would feed its own changes back. This
// raises rather than letting the link exist.
void TDBLookupGridEh::CheckNotCircular() {
    db::TDataSet* list = DataSet();
    db::TDataSource* target = FLookupLink->DataSource();
    if (list && target && target->DataSet() && list->IsLinkedTo(target))
        db::DatabaseError(lookupmsg::SCircularDataLink);
}

void TDBLookupGridEh::SetLookupSource(db::TDataSource* Value) {
    // While the grid loads, a fixed source keeps the value it already has.
    if (Loading() && FLookupLink->DataSourceFixed()) return;
    if (FLookupLink->DataSource() == Value) return;
    FLookupLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TDBLookupGridEh::SetDataField(const AnsiString& Value) {
    // A repeated name changes nothing. Any other name re-resolves the receiving and key fields.
    if (FDataField == Value) return;
    FDataField = Value;
    UpdateDataFields();
}

// In lookup-field mode, the internal source takes the lookup field's list dataset, and the key
// field comes from LookupKeyFields. Leaving the mode detaches the list and clears the key field.
// In every case the key is then re-read from the receiving record.
void TDBLookupGridEh::UpdateDataFields() {
    db::TDataSet* target = FLookupLink->Active() ? FLookupLink->DataSet() : nullptr;
    // The circular check runs only when there is both an active receiving dataset and a DataField
    // to link.
    if (target && !FDataField.empty()) CheckNotCircular();
    db::TField* lookup = ResolveKeyReceivingFields(target && !FDataField.empty() ? target : nullptr, FDataField,
                                                   FDataFields, FKeyReceivingFields, FKeyReceivingNames);
    if (lookup) {
        FLookupFieldMode = true;
        FInternalSource->SetDataSet(lookup->LookupDataSet());
        FKeyField = rtl::WideToAnsi(lookup->LookupKeyFields());
        // The comparison avoids re-linking the grid to the source it already uses.
        if (DataSource() != FInternalSource.get()) SetDataSource(FInternalSource.get());
        UpdateListFields();
    } else if (FLookupFieldMode) {
        FLookupFieldMode = false;
        SetDataSource(nullptr);
        FKeyField.clear();
        FInternalSource->SetDataSet(nullptr);
    }
    LookupDataChanged(nullptr);
}

void TDBLookupGridEh::LookupDataChanged(db::TField* Field) {
    // A change of a field that does not receive the key leaves the key alone. A null Field means
    // the whole record changed and always re-reads it.
    if (Field && std::find(FKeyReceivingFields.begin(), FKeyReceivingFields.end(), Field) == FKeyReceivingFields.end())
        return;
    db::TDataSet* target = FLookupLink->DataSet();
    // Without receiving fields or an active receiving dataset, the key becomes null.
    if (FKeyReceivingFields.empty() || !target || !target->Active())
        SetKeyValue(Variant::Null());
    else
        SetKeyValue(target->FieldValues(W(FKeyReceivingNames)));
}

void TDBLookupGridEh::SetListSource(db::TDataSource* Value) {
    // Rejected in lookup-field mode. A new source re-resolves the key and list fields against its
    // dataset.
    CheckNotLookupField();
    if (DataSource() == Value) return;
    SetDataSource(Value);
    UpdateListFields();
}

// Both the key field and the list field change which fields the default columns show. The fields
// are rebuilt first, then the columns are re-fitted when auto-fit is on.
void TDBLookupGridEh::SetKeyField(const AnsiString& Value) {
    CheckNotLookupField();
    if (FKeyField == Value) return;
    FKeyField = Value;
    UpdateListFields();
    FitListColumns();
}

void TDBLookupGridEh::SetListField(const AnsiString& Value) {
    if (FListField == Value) return;
    FListField = Value;
    UpdateListFields();
    FitListColumns();
}

// The stored index is kept even when out of range. UpdateListFields falls back to field 0 for
// display until the list has enough fields.
void TDBLookupGridEh::SetListFieldIndex(int Value) {
    if (FListFieldIndex == Value) return;
    FListFieldIndex = Value;
    UpdateListFields();
}

void TDBLookupGridEh::SetKeyValue(const Variant& Value) {
    // Values that VariantValuesEqual finds equal do nothing. A receiving record that is re-read
    // with the same key therefore does not re-locate the list.
    if (VariantValuesEqual(FKeyValue, Value)) return;
    FKeyValue = Value;
    KeyValueChanged();
}

// Resolves the key and list fields in the list dataset and marks the list active. A missing field
// raises a database error; the grid's columns are refreshed whatever raises.
void TDBLookupGridEh::UpdateListFields() {
    // All derived state is cleared first. A raise on a missing field leaves the list inactive,
    // with empty field lists.
    FListActive = false;
    FDisplayField = nullptr;
    FListFields.clear();
    FKeyFields.clear();
    rtl::TryFinally(
        [&] {
            db::TDataSet* ds = DataSet();
            // With no active list dataset or no key field, the list stays inactive, and the
            // finally step only refreshes the bar and repaints.
            if (!(DataLink()->Active() && ds && !FKeyField.empty())) return;
            CheckNotCircular();
            ResolveLookupFields(ds, FKeyField, FKeyFields);
            try {
                ResolveLookupFields(ds, FListField, FListFields);
            } catch (const db::EDatabaseError&) {
                // The message names the missing field; the grid is named as its source.
                FListFields.clear();
                throw;
            }
            // In lookup-field mode the lookup field's result field is the display field, put first
            // when ListField does not name it. FListFieldIndex does not choose it here.
            if (FLookupFieldMode) {
                const WideString name = FDataFields[0]->LookupResultField();
                db::TField* result = ds->FindField(name);
                if (!result) db::DatabaseErrorFmt(lookupmsg::SFieldNotFound, {rtl::WideToAnsi(name)});
                if (std::find(FListFields.begin(), FListFields.end(), result) == FListFields.end())
                    FListFields.insert(FListFields.begin(), result);
                FDisplayField = result;
                FListActive = true;
                return;
            }
            // Without a ListField the key fields are shown. For example, KeyField "Id" with an
            // empty ListField gives one column, Id, which is also the display field.
            if (FListFields.empty()) FListFields = FKeyFields;
            if (FListFields.empty()) return;
            // For example, ListField "Code;Name" with index 1 displays Name. With index 5 it
            // displays Code.
            const int i =
                FListFieldIndex >= 0 && FListFieldIndex < static_cast<int>(FListFields.size()) ? FListFieldIndex : 0;
            FDisplayField = FListFields[static_cast<size_t>(i)];
            FListActive = true;
        },
        [&] {
            // Runs even after a raise. An active list re-locates the key and its text; an inactive
            // one only updates the bar and repaints.
            if (FListActive)
                KeyValueChanged();
            else
                ListLinkDataChanged();
        });
    // Inside a layout bracket: the columns the rebuild drops must not start a rebuild of their own.
    if (DataLink()->Active() && !FInLinkActiveChange) {
        // Skipped while LinkActiveChanged runs, because that method calls the base
        // LinkActiveChanged right after its own UpdateListFields.
        OpenLayoutBracket();
        CloseLayoutBracket();
    }
}

void TDBLookupGridEh::GetDataSetFields(std::vector<db::TField*>& List) {
    // With an active list the default columns are exactly the list fields in their order, the
    // display field included. Otherwise the data grid chooses.
    if (FListActive)
        List = FListFields;
    else
        TCustomDBGridEh::GetDataSetFields(List);
}

void TDBLookupGridEh::LinkActiveChanged(bool Active) {
    // Marks the call, so UpdateListFields skips its own layout bracket. The flag is cleared even
    // when the update raises.
    FInLinkActiveChange = true;
    rtl::TryFinally(
        [&] {
            // Nothing is rebuilt while the grid is being destroyed. The columns are fitted only
            // after the base has laid them out.
            if (!IsDestroying()) UpdateListFields();
        },
        [&] { FInLinkActiveChange = false; });
    TCustomDBGridEh::LinkActiveChanged(Active);
    if (!IsDestroying()) FitListColumns();
}

void TDBLookupGridEh::LinkDataSetChanged() {
    TCustomDBGridEh::LinkDataSetChanged();
    // A new list dataset also refreshes the bar and repaints.
    ListLinkDataChanged();
}

// A hook called before each Locate. Here it always allows the search.
bool TDBLookupGridEh::CanFindKeyRecord(const std::vector<db::TField*>&, const Variant&) { return true; }

// Moves the list cursor to the key's record with Locate on FKeyField. It returns false for a null
// key, an inactive or missing dataset, a refusing hook, no match or a raised exception. On a miss
// the cursor may still have moved.
bool TDBLookupGridEh::FindKeyRecord() {
    db::TDataSet* ds = DataSet();
    if (FKeyValue.IsNull() || !ds || !ds->Active() || !CanFindKeyRecord(FKeyFields, FKeyValue)) return false;
    try {
        if (!ds->Locate(W(FKeyField), FKeyValue, {})) return false;
        // A record view holds every record: the found one is shown with rows around it.
        if (RecordViewMode() && HandleAllocated()) ScrollRowToMiddle(Row());
        return true;
    } catch (const rtl::Exception&) {
        return false;
    }
}

void TDBLookupGridEh::SyncActiveRecord() {
    // Record view, no window or loading use the base sync. Otherwise -1 also means the key's
    // record is not among the buffered rows.
    const int key = RecordViewMode() || !HandleAllocated() || Loading() ? -1 : KeyRowIndex();
    if (key < 0) {
        TCustomDBGridEh::SyncActiveRecord();
        return;
    }
    IncSearchStop();
    // The grid row is moved to the key's buffered row without moving the dataset. For example,
    // buffer row 3 under one title row is grid row 4.
    const int target = key + TitleRowCount();
    if (target != Row() && target < RowCount()) {
        if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
        MoveCurrent(std::max(Col(), FixedCols()), target, false, true);
    }
}

void TDBLookupGridEh::KeyValueChanged() {
    // A key equal to the special row's value selects that row. With ShowIfNotInKeyList, a key that
    // Locate cannot find selects the special row as well.
    if (FSpecRow->Visible()) {
        FSpecRowSelected = FSpecRow->MatchesKey(FKeyValue);
        // FInternalSelection is set while a pick made inside the grid is written, and the cursor
        // already sits on the picked record then.
        if (!FSpecRowSelected && !FInternalSelection && FSpecRow->ShowIfNotInKeyList()) {
            if (FindKeyRecord())
                ListLinkDataChanged();
            else
                FSpecRowSelected = true;
        }
    } else {
        FSpecRowSelected = false;
    }
    if (FListActive && !FInternalSelection) {
        // A key that is neither found nor the special row's puts the list cursor on the first
        // record.
        if (FindKeyRecord() || FSpecRowSelected)
            ListLinkDataChanged();
        else if (db::TDataSet* ds = DataSet())
            ds->First();
    }
    if (FDisplayField) {
        // The selected text is the special row's text under FListFieldIndex while that row is
        // selected. Otherwise it is the display field's text at the cursor, which the steps above
        // placed on the key's record.
        FSelectedText = FSpecRow->Visible() && FSpecRowSelected ? FSpecRow->TextOfCell(FListFieldIndex)
                                                                : FDisplayField->DisplayText();
    } else {
        FSelectedText.clear();
    }
    if (HandleAllocated() && !RecordViewMode()) SyncActiveRecord();
    Invalidate();
}

void TDBLookupGridEh::ListLinkDataChanged() {
    // Without a window there is no bar or paint to update.
    if (!HandleAllocated()) return;
    UpdateVertScrollBar();
    Invalidate();
}

void TDBLookupGridEh::RefreshDisplay() {
    SetListRowCount(FListRowCount);
    KeyValueChanged();
}

bool TDBLookupGridEh::CanChangeKeyValue() {
    // Needs an active, writable list and a writable receiving link. Without a receiving source the
    // key belongs to the grid alone. A source with no receiving fields refuses, and otherwise
    // every receiving field must allow changes.
    if (!FListActive || FLookupReadOnly || FLookupLink->ReadOnly()) return false;
    if (!FLookupLink->DataSource()) return true;
    if (FKeyReceivingFields.empty()) return false;
    return std::all_of(FKeyReceivingFields.begin(), FKeyReceivingFields.end(),
                       [](db::TField* f) { return f->CanModify(); });
}

void TDBLookupGridEh::SelectKeyValue(const Variant& Value) {
    FInternalSelection = true;
    rtl::TryFinally(
        [&] {
            // With receiving fields, the value is written into the receiving dataset and comes
            // back as the key through RecordChanged and LookupDataChanged. If Edit fails, nothing
            // is written.
            if (FKeyReceivingFields.empty())
                SetKeyValue(Value);
            else if (FLookupLink->Edit())
                FLookupLink->DataSet()->SetFieldValues(W(FKeyReceivingNames), Value);
        },
        [&] { FInternalSelection = false; });
    // After the write, the grid repaints and fires Click.
    Invalidate();
    Click();
}

void TDBLookupGridEh::TakeCurrentRecord() {
    // The special row is no longer selected. When the cursor's key already equals the current key,
    // KeyValueChanged still runs, so the deselection and the text show.
    FSpecRowSelected = false;
    const Variant key = LookupKeyOfRecord(DataSet(), FKeyField);
    if (!VariantValuesEqual(key, FKeyValue))
        SelectKeyValue(key);
    else
        KeyValueChanged();
}

void TDBLookupGridEh::SelectSpecRow() {
    // The key is written first. KeyValueChanged during the write sets FSpecRowSelected from
    // MatchesKey, so the selection and the text are set after it.
    if (!VariantValuesEqual(FSpecRow->Value(), FKeyValue)) SelectKeyValue(FSpecRow->Value());
    FSpecRowSelected = true;
    if (FDisplayField) FSelectedText = FSpecRow->TextOfCell(FListFieldIndex);
    Invalidate();
}

void TDBLookupGridEh::ProcessSearchKey(char Key) {
    if (!FDisplayField) return;
    // Only a string display field of a data or internal-calc kind is searched.
    const db::TFieldKind kind = FDisplayField->FieldKind();
    if ((kind != db::fkData && kind != db::fkInternalCalc) || FDisplayField->DataType() != db::ftString) return;
    const auto c = static_cast<unsigned char>(Key);
    // Backspace (8) and Escape (27) only clear the search text.
    if (c == 8 || c == 27) {
        FSearchText.clear();
        return;
    }
    // Other control characters are ignored, and so are all keys when the key cannot change.
    if (c < 32 || !CanChangeKeyValue()) return;
    const uint64_t now = rtl::GetTickCount64();
    if (now - GLastSearchTick > SearchPauseMs) FSearchText.clear();
    GLastSearchTick = now;
    if (FSearchText.size() >= MaxSearchLength) return;
    // For example, with "a" held and "b" typed, the search is a case-insensitive partial match on
    // "ab". On a match "ab" is kept; on a miss "a" stays, so the next key tries from "a" again.
    const AnsiString candidate = FSearchText + Key;
    try {
        db::TDataSet* ds = DataSet();
        if (ds->Locate(FDisplayField->FieldName(), Variant(candidate),
                       db::TLocateOptions{db::loCaseInsensitive, db::loPartialKey})) {
            FSpecRowSelected = false;
            SelectKeyValue(LookupKeyOfRecord(ds, FKeyField));
            FSearchText = candidate;
        }
    } catch (const rtl::Exception&) {
        // On a raise the longer text is kept without picking a record.
        FSearchText = candidate;
    }
}

void TDBLookupGridEh::MoveListBy(int Distance) {
    db::TDataSet* ds = DataSet();
    // Without an active list dataset nothing moves. Otherwise the search text always starts over.
    if (!ds || !ds->Active()) return;
    FSearchText.clear();
    // Up from the special row, or from the first record while the special row is shown, selects
    // the special row.
    if (Distance < 0 && FSpecRow->Visible() && (FSpecRowSelected || ds->Bof())) {
        ds->First();
        SelectSpecRow();
        return;
    }
    bool fromKey = false;
    // The first record is one step below the special row. For example, with the special row
    // selected, a distance of 3 goes to First and moves 2 more, ending on the third record.
    if (FSpecRowSelected) {
        ds->First();
        if (Distance > 0) --Distance;
    } else if (const int row = KeyRowIndex(); row >= 0) {
        // The cursor is put on the key's buffered record by moving the link by its distance from
        // the active record.
        DataLink()->MoveBy(row - DataLink()->ActiveRecord());
        fromKey = true;
    } else if (FindKeyRecord()) {
        // The key's record scrolled out of the rows: show it again and drop the move.
        KeyValueChanged();
        return;
    } else {
        // No key yet, or one the list does not hold (a new record's 0): the first record is where
        // a move starts.
        ds->First();
        if (Distance > 0) --Distance;
    }
    // A zero move from the key changes nothing. A zero move from the first record still falls
    // through and takes that record.
    if (Distance == 0 && fromKey) return;
    // Up from the first record reaches the special row above it.
    if (ds->MoveBy(Distance) == 0 && Distance < 0 && FSpecRow->Visible()) {
        SelectSpecRow();
        return;
    }
    FInternalSelection = true;
    // The record reached is taken without KeyValueChanged re-locating it.
    rtl::TryFinally([&] { TakeCurrentRecord(); }, [&] { FInternalSelection = false; });
}

void TDBLookupGridEh::LookupKeyDown(uint16_t& Key, ui::TShiftState Shift) {
    // Shift and Ctrl change nothing here (the open list gets Ctrl+PgDn as a page); Alt keys are
    // the owner's shortcuts.
    if (!CanChangeKeyValue() || Shift.Contains(ui::ssAlt)) return;
    // For example, with 10 list rows, PgUp and PgDn move 9 rows. With a single row they move 0,
    // which keeps the key or takes the first record.
    const int page = std::max(FListRowCount, 1);
    db::TDataSet* ds = DataSet();
    switch (Key) {
        case ui::VK_UP: MoveListBy(-1); break;
        case ui::VK_DOWN: MoveListBy(1); break;
        case ui::VK_PRIOR: MoveListBy(1 - page); break;
        case ui::VK_NEXT: MoveListBy(page - 1); break;
        // Without a horizontal bar to scroll, the side keys move the key too.
        case ui::VK_LEFT:
        case ui::VK_RIGHT:
            if (HorzScrollBar()->Visible()) return;
            MoveListBy(Key == ui::VK_LEFT ? -1 : 1);
            break;
        // Home and End take the first or the last record directly, skipping the special row.
        // CanChangeKeyValue has already required an active list, which UpdateListFields sets only
        // with a list dataset.
        case ui::VK_HOME:
            FSearchText.clear();
            ds->First();
            FInternalSelection = true;
            rtl::TryFinally([&] { TakeCurrentRecord(); }, [&] { FInternalSelection = false; });
            break;
        case ui::VK_END:
            FSearchText.clear();
            ds->Last();
            FInternalSelection = true;
            rtl::TryFinally([&] { TakeCurrentRecord(); }, [&] { FInternalSelection = false; });
            break;
        default: return;
    }
    // A consumed key is zeroed, so KeyDown does not pass it on to the base grid.
    Key = 0;
}

void TDBLookupGridEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    LookupKeyDown(Key, Shift);
    // The base grid sees only the keys the lookup handling left.
    if (Key != 0) TCustomDBGridEh::KeyDown(Key, Shift);
}

void TDBLookupGridEh::KeyPress(char& Key) {
    // The search runs first. The base still receives the character afterwards.
    ProcessSearchKey(Key);
    TCustomDBGridEh::KeyPress(Key);
}

bool TDBLookupGridEh::DoMouseWheelDown(ui::TShiftState Shift, ui::TPoint MousePos) {
    // A record view scrolls its rows as the data grid does.
    if (RecordViewMode()) return TCustomDBGridEh::DoMouseWheelDown(Shift, MousePos);
    db::TDataSet* ds = DataSet();
    if (!ds) return false;
    // The record after the last buffered row becomes current; the key stays.
    if (DataLink()->Active()) DataLink()->MoveBy(DataLink()->RecordCount() - DataLink()->ActiveRecord());
    return true;
}

bool TDBLookupGridEh::DoMouseWheelUp(ui::TShiftState Shift, ui::TPoint MousePos) {
    if (RecordViewMode()) return TCustomDBGridEh::DoMouseWheelUp(Shift, MousePos);
    db::TDataSet* ds = DataSet();
    if (!ds) return false;
    // For example, with active record 3 the link moves -4, one before the first buffered row. The
    // wheel is consumed even while the link is inactive.
    if (DataLink()->Active()) DataLink()->MoveBy(-DataLink()->ActiveRecord() - 1);
    return true;
}

bool TDBLookupGridEh::GetDataCellHighlight(int, int, ui::TFont* AFont, ui::TColor& Color, TGridDrawState) {
    // Nothing is highlighted while the special row is selected, inside an open layout bracket or
    // with a null key.
    if (!FListActive || FSpecRowSelected || FLayoutNesting > 0 || FKeyValue.IsNull()) return false;
    // Compares the list dataset's current record key with FKeyValue. Only a matching row gets the
    // highlight colors; false leaves the default colors.
    if (!VariantValuesEqual(LookupKeyOfRecord(DataSet(), FKeyField), FKeyValue)) return false;
    Color = ui::clHighlight;
    AFont->SetColor(ui::clHighlightText);
    return true;
}

bool TDBLookupGridEh::CurrentCellFocusedPaint() {
    if (!TCustomDBGridEh::CurrentCellFocusedPaint()) return false;
    // The focused frame goes only on the key's row, and never while the special row is selected.
    if (!FListActive || FSpecRowSelected || FKeyValue.IsNull()) return false;
    // A record view keeps the list cursor on the key's record once found.
    if (RecordViewMode()) return VariantValuesEqual(LookupKeyOfRecord(DataSet(), FKeyField), FKeyValue);
    const int key = KeyRowIndex();
    // The key's buffered row plus the title rows must be the grid's current row.
    return key >= 0 && key + TitleRowCount() == Row();
}

void TDBLookupGridEh::DrawFilterCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State,
                                     const TRect& ARect) {
    (void)ACol, (void)ARow, (void)State;
    // The special row stands where a data grid has its filter row.
    ui::TCanvas* C = Canvas();
    C->SetFont(FSpecRow->Font());
    TColumnEh* column = Columns()->Items(Area.DataCol);
    auto* cell = dynamic_cast<TDBLookupGridColumnEh*>(column);
    // A column's spec cell gives the background. Columns without one use the special row's color,
    // and selection overrides both.
    ui::TColor back = cell ? cell->SpecCell()->Color() : FSpecRow->Color();
    if (FSpecRowSelected) {
        back = ui::clHighlight;
        C->Font()->SetColor(ui::clHighlightText);
    }
    C->Brush()->SetColor(back);
    C->FillRect(ARect);
    const AnsiString text = cell ? cell->SpecCell()->Text() : FSpecRow->TextOfCell(Area.DataCol);
    const int w = C->TextWidth(text);
    // The text keeps a 2-pixel margin and follows the column's alignment. For example, a cell from
    // 10 to 110 with text 40 wide starts centered text at 40 and right-aligned text at 68.
    int x = ARect.Left + 2;
    if (column->Alignment() == db::taRightJustify)
        x = ARect.Right - 2 - w;
    else if (column->Alignment() == db::taCenter)
        x = ARect.Left + (ARect.Right - ARect.Left - w) / 2;
    C->TextRect(ARect, x, ARect.Top + 1, text);
    // The frame goes round the whole row once its last shown cell is drawn.
    TColumnsEhList* shown = DisplayedColumnList();
    if (FSpecRowSelected && shown->Count() > 0 && shown->Items(shown->Count() - 1) == column)
        C->DrawFocusRect(TRect{0, ARect.Top, ARect.Right, ARect.Bottom});
}

// Scans the buffered records by moving the link's active record and restores it afterwards.
// Returns the buffer index of the key's record, or -1 when the key is null, the link is inactive
// or the record is not buffered.
int TDBLookupGridEh::KeyRowIndex() {
    TGridDataLinkEh* link = DataLink();
    if (!link->Active() || FKeyValue.IsNull()) return -1;
    const int saved = link->ActiveRecord();
    int found = -1;
    for (int i = 0; i < link->RecordCount() && found < 0; ++i) {
        link->SetActiveRecord(i);
        if (VariantValuesEqual(LookupKeyOfRecord(DataSet(), FKeyField), FKeyValue)) found = i;
    }
    link->SetActiveRecord(saved);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Mouse

namespace {
// Timer id of the drag auto-scroll, kept apart from the base grid's timers in WMTimer.
constexpr uintptr_t LookupScrollTimer = 3;
}

// X is not used. The result is -1 above the data area or below the client, -2 on the special row
// band, and otherwise a buffer row index that callers still check against the record count.
int TDBLookupGridEh::DataRowAt(int X, int Y) {
    (void)X;
    const int titles = TitlesHeight();
    const int spec = GetSpecRowHeight();
    if (Y < titles || Y >= ClientHeight()) return -1;
    if (Y < titles + spec) return -2;
    // For example, titles of 20, a special row of 18 and rows of 18 put Y = 60 in row
    // (60-20-18)/18 = 1.
    return (Y - titles - spec) / std::max(GetDataRowHeight(), 1);
}

void TDBLookupGridEh::SelectRowAt(int X, int Y) {
    const int row = DataRowAt(X, Y);
    // Rows with no record under them pick nothing.
    if (row == -1 || !CanChangeKeyValue()) return;
    if (row == -2) {
        SelectSpecRow();
        return;
    }
    TGridDataLinkEh* link = DataLink();
    if (row >= link->RecordCount()) return;
    db::TDataSet* ds = DataSet();
    // The buffered row under the pointer: move the cursor by its distance from the active one.
    const int distance = row - link->ActiveRecord();
    // The cursor moves by the row's distance from the active record, so the buffer itself stays as
    // it is.
    if (distance != 0) ds->MoveBy(distance);
    FInternalSelection = true;
    rtl::TryFinally([&] { TakeCurrentRecord(); }, [&] { FInternalSelection = false; });
}

void TDBLookupGridEh::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    const int row = DataRowAt(X, Y);
    // Presses on the titles or outside the rows go to the base grid for sorting and sizing.
    // Presses on the rows call OnMouseDown directly.
    if (row == -1) {
        TCustomDBGridEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    if (Button != ui::mbLeft) return;
    FSearchText.clear();
    if (CanFocus() && !Focused()) SetFocus();
    if (!CanChangeKeyValue()) return;
    // A double click on the row already current fires DblClick without picking again.
    if (Shift.Contains(ui::ssDouble) && row >= 0 && row == DataLink()->ActiveRecord()) {
        DblClick();
        return;
    }
    // Tracking starts, and the pointer is captured so that moves outside the grid still pick.
    FTracking = true;
    SetMouseCapture(true);
    SelectRowAt(X, Y);
}

void TDBLookupGridEh::MouseMove(ui::TShiftState Shift, int X, int Y) {
    if (!FTracking) {
        TCustomDBGridEh::MouseMove(Shift, X, Y);
        return;
    }
    // Kept for the timer, which repeats the edge scroll from the last pointer position.
    FTrackY = Y;
    // Beyond an edge the nearest data row is picked; the edge scroll moves on from there.
    const int titles = ShowTitles() ? TitleRowHeight() : 0;
    // Above the titles' edge, Y becomes the titles' height plus the special row's height. Below
    // the client area, Y becomes its last pixel row.
    SelectRowAt(X, Y < titles ? titles + GetSpecRowHeight() : std::min(Y, std::max(ClientHeight() - 1, 0)));
    AutoScrollStep(Y);
}

void TDBLookupGridEh::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    if (!FTracking) {
        TCustomDBGridEh::MouseUp(Button, Shift, X, Y);
        return;
    }
    // Ends tracking and the edge scroll before a last pick, which happens only when the release is
    // inside the client.
    FTracking = false;
    StopAutoScroll();
    if (MouseCapture()) SetMouseCapture(false);
    if (ui::PtInRect(ClientRect(), ui::Point(X, Y))) SelectRowAt(X, Y);
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// Each step moves one record up or down and takes it; at the first record with the special row
// shown, it selects the special row. Inside the rows the scroll stops.
void TDBLookupGridEh::AutoScrollStep(int Y) {
    const int top = ShowTitles() ? TitleRowHeight() : 0;
    int distance = 0;
    db::TDataSet* ds = DataSet();
    if (Y < top && ds && ds->Active()) {
        distance = top - Y;
        if (ds->Bof() && FSpecRow->Visible()) {
            SelectSpecRow();
        } else {
            ds->MoveBy(-1);
            FInternalSelection = true;
            rtl::TryFinally([&] { TakeCurrentRecord(); }, [&] { FInternalSelection = false; });
        }
    } else if (Y >= ClientHeight() && ds && ds->Active()) {
        distance = Y - ClientHeight() + 1;
        ds->MoveBy(1);
        FInternalSelection = true;
        rtl::TryFinally([&] { TakeCurrentRecord(); }, [&] { FInternalSelection = false; });
    }
    if (distance == 0) {
        StopAutoScroll();
        return;
    }
    if (HandleAllocated()) {
        // The delay shrinks with the pointer's distance past the edge. For example, 10 pixels give
        // 50 ms, and 14 pixels or more give 0.
        ui::SetTimer(Handle(), LookupScrollTimer, static_cast<uint32_t>(std::max(200 - 15 * distance, 0)));
        FAutoScrolling = true;
    }
}

void TDBLookupGridEh::StopAutoScroll() {
    // The timer is killed only when one is running and the window still exists.
    if (FAutoScrolling && HandleAllocated()) ui::KillTimer(Handle(), LookupScrollTimer);
    FAutoScrolling = false;
}

void TDBLookupGridEh::WMTimer(ui::TWMTimer& Message) {
    if (Message.TimerID == LookupScrollTimer) {
        // Each tick repeats the scroll step while a drag lasts. A tick after the drag has ended
        // only stops the timer.
        if (FTracking)
            AutoScrollStep(FTrackY);
        else
            StopAutoScroll();
        return;
    }
    TCustomDBGridEh::WMTimer(Message);
}

// ---------------------------------------------------------------------------------------------
// The vertical bar

int TDBLookupGridEh::ListPageRows() {
    // For example, a client of 200 with titles of 20, a special row of 18 and rows of 18 holds 9
    // rows. Never fewer than 1.
    const int rows = (ClientHeight() - TitlesHeight() - GetSpecRowHeight()) / std::max(GetDataRowHeight(), 1);
    return std::max(rows, 1);
}

TVertScrollValuesEh TDBLookupGridEh::ListVertScrollValues() {
    db::TDataSet* ds = DataSet();
    TGridDataLinkEh* link = DataLink();
    // An inactive list gets fixed bar values.
    if (!FListActive || !link->Active() || !ds) return {0, 2, 0, 0};
    const int page = ListPageRows();
    if (ds->IsSequenced()) {
        const int count = std::max(ds->RecordCount(), 0);
        // RecNo of the first buffered row. For example, RecNo 15 on buffer row 4 gives 11, so the
        // position is 10 in a range of 0 to count-1.
        const int first = ds->RecNo() - link->ActiveRecord();
        return {0, std::max(count - 1, 0), page, std::max(first - 1, 0)};
    }
    // Without record numbers the bar only tells the ends from the middle.
    if (link->RecordCount() < page) return {0, 0, 0, 0};
    // Positions 0, 2 and 4 stand for the start, the middle and the end. WMVScroll reads thumb
    // positions in the same 0 to 4 range.
    return {0, 4, 0, ds->Bof() ? 0 : ds->Eof() ? 4 : 2};
}

// Returns true when the vertical bar appeared or disappeared.
bool TDBLookupGridEh::UpdateVertScrollBar() {
    if (RecordViewMode()) return TCustomDBGridEh::UpdateVertScrollBar();
    if (!DataLink() || !HandleAllocated() || !VertScrollBar()) return false;
    const bool before = ScrollBarVisible(ui::SB_VERT);
    ApplyVertScrollValues(ListVertScrollValues());
    return before != ScrollBarVisible(ui::SB_VERT);
}

void TDBLookupGridEh::ScrollRecordToTop(int RecNo) {
    db::TDataSet* ds = DataSet();
    const int page = ListPageRows();
    // From the first record, step to the row that ends the wanted page and back up: the window
    // then starts at RecNo wherever it stood before.
    ds->First();
    // For example, a page of 10 and RecNo 50 move to record 59 and back 9 to 50. With only 55
    // records the first move stops at 55 and the cursor ends on 46.
    ds->MoveBy(RecNo - 1 + page - 1);
    ds->MoveBy(-(page - 1));
}

namespace {

// The message holds the thumb's low 16 bits; the bar holds all of it (a list may pass 32767 rows).
// A message that does not match the bar (sent by code) keeps its own position.
int FullListThumbPos(const TDBGridEhScrollBar& Bar, int16_t Pos) {
    ui::TScrollInfo si;
    si.fMask = ui::SIF_TRACKPOS;
    // For example, a track position of 40000 arrives as Pos -25536. The low 16 bits match, so
    // 40000 is used.
    if (Bar.ReadScrollInfo(si) && static_cast<uint16_t>(si.nTrackPos) == static_cast<uint16_t>(Pos))
        return si.nTrackPos;
    return Pos;
}

}  // namespace

void TDBLookupGridEh::WMVScroll(ui::TWMScroll& Message) {
    if (RecordViewMode()) {
        TCustomDBGridEh::WMVScroll(Message);
        return;
    }
    TGridDataLinkEh* link = DataLink();
    db::TDataSet* ds = DataSet();
    if (!link->Active() || !ds) return;
    const int page = ListPageRows();
    // The cursor moves beyond the shown rows; the key and its highlight stay where they are.
    const int toAbove = -link->ActiveRecord() - 1;
    const int toBelow = link->RecordCount() - link->ActiveRecord();
    switch (Message.ScrollCode) {
        case ui::SB_LINEUP: ds->MoveBy(toAbove); break;
        case ui::SB_LINEDOWN: ds->MoveBy(toBelow); break;
        case ui::SB_PAGEUP: ds->MoveBy(toAbove - page + 1); break;
        case ui::SB_PAGEDOWN: ds->MoveBy(toBelow + page - 1); break;
        case ui::SB_THUMBPOSITION:
            if (!ds->IsSequenced()) {
                // Positions 1 and 3 move by a page up or down, and the middle position 2 moves
                // nothing.
                switch (Message.Pos) {
                    case 0: ds->First(); break;
                    case 1: ds->MoveBy(toAbove - page + 1); break;
                    case 3: ds->MoveBy(toBelow + page - 1); break;
                    case 4: ds->Last(); break;
                    default: break;
                }
            } else {
                // The thumb position plus one is the RecNo brought to the top, matching the
                // position ListVertScrollValues gives.
                ScrollRecordToTop(FullListThumbPos(*VertScrollBar(), Message.Pos) + 1);
            }
            break;
        case ui::SB_THUMBTRACK:
            // A drag follows the thumb only with tracking on, which AfterConstruction sets.
            if (ds->IsSequenced() && VertScrollBar()->Tracking())
                ScrollRecordToTop(FullListThumbPos(*VertScrollBar(), Message.Pos) + 1);
            break;
        case ui::SB_TOP: ds->First(); break;
        case ui::SB_BOTTOM: ds->Last(); break;
        default: break;
    }
    // After any move the bar and the rows are refreshed. The key is not touched.
    ListLinkDataChanged();
}

// ---------------------------------------------------------------------------------------------
// Size in whole rows

int TDBLookupGridEh::GetDataRowHeight() {
    // A row line adds its width to every data row.
    return DefaultDataRowHeight() + (Options().Contains(dgRowLines) ? GridLineWidth() : 0);
}

// Zero while hidden, so every height sum drops the special row.
int TDBLookupGridEh::GetSpecRowHeight() { return FSpecRow->Visible() ? GetDataRowHeight() : 0; }

// Window height minus client height, and 0 before a window exists.
int TDBLookupGridEh::GetBorderHeight() { return HandleAllocated() ? Height() - ClientHeight() : 0; }

// Counts only visible columns, using their fit widths in auto-fit mode.
int TDBLookupGridEh::TotalColumnWidth() const {
    int w = 0;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        if (!c->Visible()) continue;
        w += FAutoFit ? c->FitWidth() : c->Width();
        if (Options().Contains(dgColLines)) w += GridLineWidth();
    }
    return w;
}

int TDBLookupGridEh::TitlesHeight() {
    return ShowTitles() ? TitleRowHeight() + (Options().Contains(dgRowLines) ? GridLineWidth() : 0) : 0;
}

// For example, titles of 21, 8 rows of 18, a border of 4 and a special row of 18 give 187, but
// never less than MinListHeight.
int TDBLookupGridEh::HeightForRows(int Rows) {
    return std::max(TitlesHeight() + Rows * GetDataRowHeight() + GetBorderHeight() + GetSpecRowHeight(),
                    MinListHeight());
}

void TDBLookupGridEh::SetListRowCount(int Value) {
    // FSizing lets SetBounds below pass heights through instead of deriving a row count from them.
    FListRowCount = std::clamp(Value, 1, 100);
    FSizing = true;
    rtl::TryFinally(
        [&] {
            // Scroll bars that come or go with the new height change the border: a second pass
            // settles it (a third when the horizontal bar followed the vertical one).
            for (int pass = 0; pass < 3 && Height() != HeightForRows(FListRowCount); ++pass)
                TCustomDBGridEh::SetBounds(Left(), Top(), Width(), HeightForRows(FListRowCount));
        },
        [&] { FSizing = false; });
}

void TDBLookupGridEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FSizing) {
        TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    const int rowH = std::max(GetDataRowHeight(), 1);
    // For example, a height of 200 with a border of 4, titles of 21, a special row of 18 and rows
    // of 18 holds (200-43)/18 = 8 rows. The height becomes 187.
    FListRowCount = std::clamp((AHeight - GetBorderHeight() - TitlesHeight() - GetSpecRowHeight()) / rowH, 1, 100);
    TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, HeightForRows(FListRowCount));
    // A height that did not hold, because a scroll bar came or went, is settled by
    // SetListRowCount.
    if (Height() != HeightForRows(FListRowCount)) SetListRowCount(FListRowCount);
}

void TDBLookupGridEh::WMSize(ui::TWMSize& Message) {
    // Skipped while FFitting, so the resizes caused by fitting do not fit again.
    if (FAutoFit && !FFitting) {
        // The columns are fitted to the new width while the data grid lays itself out.
        // The fitted widths become the base widths, so turning auto-fit off keeps them.
        SetAutoFitColWidths(true);
        rtl::TryFinally(
            [&] {
                TCustomDBGridEh::WMSize(Message);
                for (int i = 0; i < Columns()->Count(); ++i)
                    Columns()->Items(i)->SetFitWidth(Columns()->Items(i)->Width());
            },
            [&] { SetAutoFitColWidths(false); });
    } else {
        TCustomDBGridEh::WMSize(Message);
    }
    // A scroll bar that came or went changed the border: the height follows, in whole rows.
    if (!FSizing && HandleAllocated() && Height() != HeightForRows(FListRowCount)) SetListRowCount(FListRowCount);
}

void TDBLookupGridEh::SetShowTitles(bool Value) {
    // Titles in or out change the height. The row count is kept, so the height follows.
    if (ShowTitles() == Value) return;
    SetOptions(Value ? TDBGridOptions(Options()).Include(dgTitles) : TDBGridOptions(Options()).Exclude(dgTitles));
    SetListRowCount(FListRowCount);
}

void TDBLookupGridEh::SetLookupUseMultiTitle(bool Value) {
    // The title height changes, and the same number of rows is kept.
    SetUseMultiTitle(Value);
    SetListRowCount(FListRowCount);
}

void TDBLookupGridEh::CreateWnd() {
    TCustomDBGridEh::CreateWnd();
    // A new window has no bar yet: whatever was shown before is written again.
    FAppliedVert = TVertScrollValuesEh{-1, -1, -1, -1};
    UpdateVertScrollBar();
    // The border is known only with a window, so the height is snapped again.
    SetListRowCount(FListRowCount);
}

void TDBLookupGridEh::WMSetFocus(ui::TWMSetFocus& Message) {
    // Typing after coming back starts a new search.
    FSearchText.clear();
    TCustomDBGridEh::WMSetFocus(Message);
    Invalidate();
}

void TDBLookupGridEh::WMKillFocus(ui::TWMKillFocus& Message) {
    TCustomDBGridEh::WMKillFocus(Message);
    // Repaints after the base handler.
    Invalidate();
}

void TDBLookupGridEh::WMGetDlgCode(ui::TWMGetDlgCode& Message) {
    TCustomDBGridEh::WMGetDlgCode(Message);
    // Arrows move the key and characters search the list.
    Message.Result |= ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS;
}

// The special row takes the filter row's place but is no title: its column edges size nothing,
// so the pointer keeps the control's own cursor there.
void TDBLookupGridEh::WMSetCursor(ui::TWMSetCursor& Message) {
    // Only a pointer over the client, in the normal state, with the special row shown, is checked.
    // The position is read now and converted to client coordinates.
    if (Message.HitTest == ui::HTCLIENT && HandleAllocated() && GridState() == gsNormal && FSpecRow->Visible()) {
        const TPoint p = ScreenToClient(ui::GetCursorPos());
        if (DataRowAt(p.X, p.Y) == -2) {
            ui::TWinControl::WMSetCursor(Message);
            return;
        }
    }
    TCustomDBGridEh::WMSetCursor(Message);
}

// A list shows its own hint: the cell tips a column asks for still win, but where the data grid
// would show nothing the grid's hint stays.
void TDBLookupGridEh::CMHintShow(ui::TCMHintShow& Message) {
    // The grid's own hint is saved before the base handler writes HintStr.
    const AnsiString own = Message.HintInfo ? Message.HintInfo->HintStr : AnsiString();
    TCustomDBGridEh::CMHintShow(Message);
    if (Message.Result == 0 && Message.HintInfo && Message.HintInfo->HintStr.empty() &&
        !Message.HintInfo->HintWindowClass)
        Message.HintInfo->HintStr = own;
}

void TDBLookupGridEh::CMRecreateWnd(ui::TMessage& Message) {
    // A recreate asked for while FFitting is dropped.
    if (FFitting) return;
    TCustomDBGridEh::CMRecreateWnd(Message);
}

void TDBLookupGridEh::SetAutoFit(bool Value) {
    FAutoFit = Value;
    // In auto-fit mode the horizontal bar is hidden. The height is snapped for the changed border
    // first, then the columns are fitted.
    HorzScrollBar()->SetVisible(!Value);
    SetListRowCount(FListRowCount);
    FitListColumns();
}

void TDBLookupGridEh::FitListColumns() {
    // Does nothing outside auto-fit or when already fitting.
    if (FFitting || !FAutoFit) return;
    FFitting = true;
    rtl::TryFinally(
        [&] {
            // With auto-fit on, the base grid lays the columns out to the client width. Those
            // widths are stored as fit widths, and auto-fit is turned off again.
            SetAutoFitColWidths(true);
            for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->SetFitWidth(Columns()->Items(i)->Width());
            SetAutoFitColWidths(false);
            SetListRowCount(FListRowCount);
        },
        [&] { FFitting = false; });
}

void TDBLookupGridEh::SetLookupOptions(TDBLookupGridEhOptions Value) {
    FLookupOptions = Value;
    // Only column resizing, column lines, row lines and the two sort markings are taken from the
    // lookup options. Every other grid option is kept.
    TDBGridOptions o = TDBGridOptions(Options()).Exclude(dgColumnResize).Exclude(dgColLines).Exclude(dgRowLines);
    if (Value.Contains(dlgColumnResizeEh)) o.Include(dgColumnResize);
    if (Value.Contains(dlgColLinesEh)) o.Include(dgColLines);
    if (Value.Contains(dlgRowLinesEh)) o.Include(dgRowLines);
    SetOptions(o);
    TDBGridEhOptions e = TDBGridEhOptions(OptionsEh()).Exclude(dghAutoSortMarking).Exclude(dghMultiSortMarking);
    if (Value.Contains(dlgAutoSortMarkingEh)) e.Include(dghAutoSortMarking);
    if (Value.Contains(dlgMultiSortMarkingEh)) e.Include(dghMultiSortMarking);
    SetOptionsEh(e);
    // Row lines change the row height: the rows the grid is sized for stay whole.
    SetListRowCount(FListRowCount);
}

// ---------------------------------------------------------------------------------------------
// TPopupDataGridEh

TPopupDataGridEh::TPopupDataGridEh(rtl::TComponent* Owner) : TDBLookupGridEh(Owner) {}

void TPopupDataGridEh::AfterConstruction() {
    TDBLookupGridEh::AfterConstruction();
    // The popup starts hidden, with hints shown.
    FControlStyle.Include(ui::csNoDesignVisible);
    SetVisible(false);
    SetShowHint(true);
    FSizeGrip = rtl::Create<editors::TSizeGripEh>(this);
    FSizeGrip->SetParent(this);
    FSizeGrip->SetTriangleShape(true);
    // A resize through the grip is remembered as the user's.
    FSizeGrip->OnParentResized = [this](rtl::TObject*) { FUserResized = true; };
    // Replaces the handler the base constructor set. It keeps its RefreshDisplay and then tells
    // OnSpecRowChanged.
    SpecRow()->OnChanged = [this](rtl::TObject*) {
        RefreshDisplay();
        if (OnSpecRowChanged) OnSpecRowChanged(this);
    };
}

// The base SetParent is never called. Parenting goes through AttachDropDownToWindow.
void TPopupDataGridEh::SetParent(ui::TWinControl* AParent) { editors::AttachDropDownToWindow(this, AParent); }

void TPopupDataGridEh::CreateParams(ui::TCreateParams& Params) {
    TDBLookupGridEh::CreateParams(Params);
    // A top-level window of its own, so it may reach past the form's edges.
    Params.Style = (Params.Style & ~(ui::WS_TABSTOP | ui::WS_CHILD)) | ui::WS_POPUP | ui::WS_CLIPCHILDREN;
    Params.ExStyle = (Params.ExStyle & ~ui::WS_EX_CLIENTEDGE) | ui::WS_EX_TOOLWINDOW | ui::WS_EX_TOPMOST;
    Params.WindowClassStyle |= ui::CS_SAVEBITS | ui::CS_HREDRAW;
    // Raised as the other drop-downs are, flat or not; a thin line without 3D.
    if (Ctl3D()) {
        Params.Style &= ~ui::WS_BORDER;
        // Two pixels match the raised edge that PaintFlatBorder draws around the window.
        FBorderWidth = 2;
    } else {
        Params.Style |= ui::WS_BORDER;
        FBorderWidth = 0;
    }
}

void TPopupDataGridEh::PaintFlatBorder() {
    // Without 3D the window border of CreateParams stays, and nothing is drawn here.
    if (!Ctl3D() || !HandleAllocated()) return;
    ui::HDC dc = ui::GetWindowDC(Handle());
    if (!dc) return;
    rtl::TryFinally(
        [&] {
            TRect r{0, 0, Width(), Height()};
            // The edge is drawn in the window's device context, over the whole window, including
            // the non-client part. The context is released even if drawing raises.
            ui::DrawEdge(dc, r, ui::EDGE_RAISED, ui::BF_RECT);
        },
        [&] { ui::ReleaseDC(Handle(), dc); });
}

// A list of one short row is still as high as a scroll bar is wide, so its size grip and bar fit.
int TPopupDataGridEh::MinListHeight() { return ui::GetSystemMetrics(ui::SM_CYVSCROLL); }

void TPopupDataGridEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The width is at least one vertical bar's width and the height at least one horizontal bar's
    // height. The grip is then moved to the new corner.
    TDBLookupGridEh::SetBounds(ALeft, ATop, std::max(AWidth, ui::GetSystemMetrics(ui::SM_CXVSCROLL)),
                               std::max(AHeight, ui::GetSystemMetrics(ui::SM_CYHSCROLL)));
    if (FSizeGrip) FSizeGrip->UpdatePosition();
}

void TPopupDataGridEh::KeyValueChanged() {
    TDBLookupGridEh::KeyValueChanged();
    // OnUserKeyValueChanged fires only for key changes made during a key press or a mouse action.
    if (FUserAction && OnUserKeyValueChanged) OnUserKeyValueChanged(this);
}

void TPopupDataGridEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    FUserAction = true;
    // The flag covers the whole base handling and is cleared even if it raises.
    rtl::TryFinally([&] { TDBLookupGridEh::KeyDown(Key, Shift); }, [&] { FUserAction = false; });
}

// Presses go through the list grid, so a press on the titles sorts or sizes a column as in any
// grid; the press is remembered for the release that may close the list.
void TPopupDataGridEh::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    FUserAction = true;
    rtl::TryFinally(
        [&] {
            // Remembered for MouseUp, which closes the list only after a press inside.
            FPressedInside = ui::PtInRect(ClientRect(), ui::Point(X, Y));
            TDBLookupGridEh::MouseDown(Button, Shift, X, Y);
        },
        [&] { FUserAction = false; });
}

// Hot tracking: the row under a pointer moved with no button and no Shift, Ctrl or Alt held
// becomes the key.
void TPopupDataGridEh::MouseMove(ui::TShiftState Shift, int X, int Y) {
    FUserAction = true;
    rtl::TryFinally(
        [&] {
            TDBLookupGridEh::MouseMove(Shift, X, Y);
            const bool noButton = !Shift.Contains(ui::ssShift) && !Shift.Contains(ui::ssCtrl) &&
                                  !Shift.Contains(ui::ssAlt) && !Shift.Contains(ui::ssLeft) &&
                                  !Shift.Contains(ui::ssRight) && !Shift.Contains(ui::ssMiddle);
            // Skipped when the list is read-only. SelectRowAt also refuses when the key cannot
            // change.
            if (noButton && !FLookupReadOnly) SelectRowAt(X, Y);
        },
        [&] { FUserAction = false; });
}

// A left release after a press inside the idle list closes it: outside the window unaccepted,
// on a data row or the special row accepted; on the titles (a sort, a column sized) it stays
// open. The other buttons pick nothing, as in the editors' drop-down lists.
void TPopupDataGridEh::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    // Read before the base handler runs, so the state at the press decides.
    const bool idle = GridState() == gsNormal;
    const bool pressedInside = FPressedInside && Button == ui::mbLeft;
    // Only a left release resets the press; other buttons leave it for the left release.
    if (Button == ui::mbLeft) FPressedInside = false;
    FUserAction = true;
    rtl::TryFinally([&] { TDBLookupGridEh::MouseUp(Button, Shift, X, Y); }, [&] { FUserAction = false; });
    if (!idle || !pressedInside || !OnCloseUpRequest) return;
    // A release on the titles gives -1 and keeps the list open. A release on the special row gives
    // -2 and closes it accepted.
    if (!ui::PtInRect(ClientRect(), ui::Point(X, Y)))
        OnCloseUpRequest(this, false);
    else if (DataRowAt(X, Y) != -1)
        OnCloseUpRequest(this, true);
}

void TPopupDataGridEh::WndProc(ui::TMessage& Message) {
    switch (Message.Msg) {
        // A click does not activate the popup window.
        case ui::WM_MOUSEACTIVATE: Message.Result = ui::MA_NOACTIVATE; return;
        case ui::WM_PAINT:
            // Closing up detaches the list after the popup is hidden: nothing of it is on the
            // screen, and the next drop-down paints it afresh.
            if (Message.WParam == 0 && !Visible()) {
                ValidateRect(nullptr);
                return;
            }
            break;
        case ui::WM_DROPDOWNPLACED:
            // The message's WParam is handed to the size grip's ChangePosition.
            if (FSizeGrip) FSizeGrip->ChangePosition(static_cast<int>(Message.WParam));
            return;
        default: break;
    }
    TDBLookupGridEh::WndProc(Message);
}

}  // namespace grid
