// The lookup combo box: its data and list links, key and list fields, the text it shows for the
// kept key, its keys and its drop-down lookup grid.
#include "controls/grid/DBLookupEh.h"

#include <algorithm>

#include "controls/editors/DBCtrlsEh_Hosting.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Clipbrd.h"

namespace grid {

using editors::VariantValuesEqual;

namespace {
WideString W(const AnsiString& S) { return rtl::AnsiToWide(S); }

// A drag handed over to the open list must land on its rows: a press on its titles would start
// a column drag or a sort instead of picking the row the drag goes on to.
bool OverListRows(TPopupDataGridEh* List, ui::TPoint P) {
    // A point outside the list's client rectangle never counts as over its rows, whatever its
    // height.
    if (!ui::PtInRect(List->ClientRect(), P)) return false;
    // The title row's bottom line is part of the titles only when row lines are on; otherwise it
    // adds nothing.
    const int lines = List->Options().Contains(dgRowLines) ? List->GridLineWidth() : 0;
    // Rows start below the titles and their line: with a title row 18 high and a line width of 1,
    // a point at Y 18 is still on the titles and Y 19 is the first row. Without titles, every Y
    // from 0 is a row.
    return P.Y >= (List->ShowTitles() ? List->TitleRowHeight() + lines : 0);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Drop-down settings

TLookupComboboxDropDownBoxEh::TLookupComboboxDropDownBoxEh(TCustomDBLookupComboboxEh* Owner)
    : TColumnDropDownBoxEh(Owner) {
    // A change to the special row re-syncs the drop-down grid, the data and the list fields
    // through ListSettingsChanged; the owner check leaves the settings usable without a combo.
    SpecRow()->OnChanged = [Owner](rtl::TObject*) {
        if (Owner) Owner->ListSettingsChanged();
    };
}

// ---------------------------------------------------------------------------------------------
// Links

TDataSourceLinkEh::TDataSourceLinkEh(TCustomDBLookupComboboxEh* Control) : FLookupControl(Control) {
    SetMultiFields(true);
}

// The base handles the layout change first, so UpdateDataFields resolves the data fields against
// the new layout.
void TDataSourceLinkEh::HandleLayoutChange() {
    editors::TFieldDataLinkEh::HandleLayoutChange();
    // Re-resolves the data, lookup and key-receiving fields, since a new field layout can add or
    // drop them.
    if (FLookupControl) FLookupControl->UpdateDataFields();
}

void TListSourceLinkEh::ActiveChanged() {
    // Both activation and layout changes rebuild the key, list and display fields from the list
    // dataset.
    if (FControl) FControl->UpdateListFields();
}

void TListSourceLinkEh::LayoutChanged() {
    if (FControl) FControl->UpdateListFields();
}

void TListSourceLinkEh::DataSetChanged() {
    // Record changes in the list dataset go to the combo, unlike activation and layout changes,
    // which re-resolve the fields.
    if (FControl) FControl->ListLinkDataChanged();
}

// ---------------------------------------------------------------------------------------------
// The control

TCustomDBLookupComboboxEh::TCustomDBLookupComboboxEh(rtl::TComponent* Owner)
    : TCustomDBEditEh(Owner),
      FInternalSource(rtl::Create<db::TDataSource>(nullptr)),
      FListLink(rtl::Create<TListSourceLinkEh>(this)),
      FDropDownBox(std::make_unique<TLookupComboboxDropDownBoxEh>(this)) {}

// The internal source and the drop-down settings are held by owning pointers and go with the
// combo.
TCustomDBLookupComboboxEh::~TCustomDBLookupComboboxEh() = default;

void TCustomDBLookupComboboxEh::AfterConstruction() {
    TCustomDBEditEh::AfterConstruction();
    // The list link is marked as a visual control before the drop-down grid exists.
    FListLink->SetVisualControl(true);
    // The grid is created hidden and parented to the combo; DropDown later shows it under the
    // combo.
    FDataList = rtl::Create<TPopupDataGridEh>(this);
    FDataList->SetVisible(false);
    FDataList->SetParent(this);
    // A close-up the grid asks for, accepted or not, goes through the combo's CloseUp, which reads
    // the picked key from the grid.
    FDataList->OnCloseUpRequest = [this](TPopupDataGridEh*, bool Accept) { DataListCloseUp(Accept); };
    // Key changes made inside the grid are ignored here; CloseUp takes the grid's key only when
    // the list closes.
    FDataList->OnUserKeyValueChanged = [](TPopupDataGridEh*) {};
    // Sets the window's read-only state for the starting style, before any field is bound.
    UpdateControlReadOnly();
}

void TCustomDBLookupComboboxEh::BeforeDestruction() {
    // The list link lets go of its source before the base tears the control down, so list events
    // stop reaching the combo while it is destroyed.
    if (FListLink) FListLink->SetDataSource(nullptr);
    TCustomDBEditEh::BeforeDestruction();
}

void TCustomDBLookupComboboxEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TCustomDBEditEh::Notification(AComponent, Operation);
    // Only removals matter: each branch clears a pointer to a component that is going away.
    if (Operation != rtl::opRemove) return;
    // SetListSource with null also relinks the list link, so the freed source is no longer used.
    if (AComponent == FListSource) SetListSource(nullptr);
    if (FDropDownBox && AComponent == FDropDownBox->ListSource()) {
        FDropDownBox->ClearListSource();
        // A focused combo was showing that source's list: it goes back to its own list.
        UpdateListLinkSource();
        Reset();
    }
    // Later uses of the grid check it for null, so clearing it here turns them into no-ops.
    if (AComponent == FDataList) FDataList = nullptr;
}

// The special row set while loading reaches the drop-down grid only now.
void TCustomDBLookupComboboxEh::Loaded() {
    TCustomDBEditEh::Loaded();
    // ListSettingsChanged returns early while loading, so this is where the grid first gets the
    // special row.
    if (FDataList) FDataList->SetSpecRow(FDropDownBox->SpecRow());
}

void TCustomDBLookupComboboxEh::FreeNotify(rtl::TComponent* Component) {
    // Asks the component to report its freeing to this combo, which reaches Notification as a
    // removal; null is ignored.
    if (Component) Component->FreeNotification(this);
}

TDBLookupGridEhOptions TCustomDBLookupComboboxEh::LookupGridOptions() {
    // The options live on the drop-down grid: with no grid, reading gives an empty set and writing
    // is dropped.
    return FDataList ? FDataList->LookupOptions() : TDBLookupGridEhOptions{};
}

void TCustomDBLookupComboboxEh::SetLookupGridOptions(TDBLookupGridEhOptions Value) {
    if (FDataList) FDataList->SetLookupOptions(Value);
}

// This link type calls UpdateDataFields back on layout changes, keeping the data fields current.
editors::TFieldDataLinkEh* TCustomDBLookupComboboxEh::CreateDataLink() { return rtl::Create<TDataSourceLinkEh>(this); }

editors::TEditButtonEh* TCustomDBLookupComboboxEh::CreateEditButton() {
    auto* b = rtl::Create<editors::TVisibleEditButtonEh>(this);
    // The visible button answers Alt+Down.
    b->SetShortCut(ui::ShortCut(ui::VK_DOWN, ui::TShiftState{ui::ssAlt}));
    return b;
}

ui::TAlignment TCustomDBLookupComboboxEh::DefaultAlignment() const {
    // A plain edit keeps the base alignment; a lookup combo always shows its text left-justified.
    return FPlainEdit ? TCustomDBEditEh::DefaultAlignment() : ui::TAlignment::taLeftJustify;
}

// A combo bound to a closed dataset, or to no field, has nothing to pick for: a press on its text
// leaves the list closed.
bool TCustomDBLookupComboboxEh::ButtonEnabled() {
    // The base must allow the button; then an active list, or a click or press handler, is needed.
    return TCustomDBEditEh::ButtonEnabled() && (FListActive || OnButtonClick || OnButtonDown);
}

// ---------------------------------------------------------------------------------------------
// Binding

db::TDataSource* TCustomDBLookupComboboxEh::ListSource() const { return FLookupFieldMode ? nullptr : FListSource; }

// In lookup-field mode the key field comes from the lookup field itself, so the property reads as
// empty.
AnsiString TCustomDBLookupComboboxEh::KeyField() const { return FLookupFieldMode ? AnsiString() : FKeyField; }

void TCustomDBLookupComboboxEh::CheckNotLookupField() {
    // Either check raises a database error, so the caller's setter stops before changing anything.
    if (FLookupFieldMode) db::DatabaseError(lookupmsg::SPropDefByLookup);
    if (DataLink()->DataSourceFixed()) db::DatabaseError(lookupmsg::SDataSourceFixed);
}

void TCustomDBLookupComboboxEh::CheckNotCircular(db::TDataSet* List) {
    db::TDataSource* src = DataSource();
    // A list dataset linked to the combo's own data source is refused; with no data source or no
    // dataset there is nothing to check.
    if (List && src && src->DataSet() && List->IsLinkedTo(src)) db::DatabaseError(lookupmsg::SCircularDataLink);
}

void TCustomDBLookupComboboxEh::SetDataField(const AnsiString& Value) {
    // An unchanged name does nothing; any other name re-resolves the data fields.
    if (FDataField == Value) return;
    FDataField = Value;
    UpdateDataFields();
}

void TCustomDBLookupComboboxEh::SetKeyField(const AnsiString& Value) {
    // The check runs before the equality test, so in lookup-field mode even an unchanged value
    // raises.
    CheckNotLookupField();
    if (FKeyField == Value) return;
    FKeyField = Value;
    // The grid takes the field name directly; UpdateListFields then re-resolves the combo's own
    // fields.
    if (FDataList) FDataList->SetKeyField(Value);
    UpdateListFields();
}

void TCustomDBLookupComboboxEh::SetListField(const AnsiString& Value) {
    if (FListField == Value) return;
    FListField = Value;
    // Same pattern as the key field, without the lookup-field check.
    if (FDataList) FDataList->SetListField(Value);
    UpdateListFields();
}

void TCustomDBLookupComboboxEh::SetListFieldIndex(int Value) {
    if (FListFieldIndex == Value) return;
    FListFieldIndex = Value;
    // The index picks the display field among the list fields; an index out of range falls back to
    // the first.
    UpdateListFields();
}

void TCustomDBLookupComboboxEh::SetListSource(db::TDataSource* Value) {
    // Clearing the source is always allowed; setting one raises in lookup-field mode or with a
    // fixed data source.
    if (Value) CheckNotLookupField();
    FListSource = Value;
    // Its freeing reaches Notification, which clears this pointer.
    if (Value) Value->FreeNotification(this);
    UpdateListLinkSource();
    // At design time the grid gets the source at once; at run time DropDown gives it the link's
    // source and CloseUp takes it away.
    if (FDataList && ComponentState().Contains(rtl::csDesigning)) FDataList->SetListSource(Value);
}

void TCustomDBLookupComboboxEh::SetStyle(TDBLookupComboboxEhStyle Value) {
    FStyle = Value;
    // The list style's window is read-only, so a style change must recompute it.
    UpdateControlReadOnly();
}

db::TDataSource* TCustomDBLookupComboboxEh::ListSourceInUse() const {
    // At run time a focused combo lists from the drop-down box's own source when it has one.
    if (EditFocused() && FDropDownBox->ListSource() && !ComponentState().Contains(rtl::csDesigning))
        return FDropDownBox->ListSource();
    // In lookup-field mode the internal source wraps the lookup field's dataset.
    if (FLookupFieldMode) return FInternalSource.get();
    return FListSource;
}

bool TCustomDBLookupComboboxEh::UsesDropDownListSource() {
    // True only while the list link actually points at the drop-down box's source, not merely when
    // one is set.
    return FDropDownBox->ListSource() && FListLink->DataSource() == FDropDownBox->ListSource();
}

void TCustomDBLookupComboboxEh::UpdateListLinkSource() {
    db::TDataSource* src = ListSourceInUse();
    // A new source is handed to the link; with the same source still linked, the list fields are
    // re-resolved directly.
    if (FListLink->DataSource() != src)
        FListLink->SetDataSource(src);
    else
        UpdateListFields();
}

void TCustomDBLookupComboboxEh::ActiveChanged() {
    TCustomDBEditEh::ActiveChanged();
    // The data fields depend on the dataset being active, so activation re-resolves them.
    UpdateDataFields();
}

void TCustomDBLookupComboboxEh::UpdateDataFields() {
    // The guard stops a nested call, for example from the UpdateListLinkSource below, from
    // re-entering the resolution.
    if (FUpdatingDataFields) return;
    FUpdatingDataFields = true;
    // The finally part clears the guard even when a check raises a database error.
    rtl::TryFinally(
        [&] {
            db::TDataSet* ds = DataLink()->DataSet();
            // Fields are resolved only for an active dataset and a non-empty data field; otherwise
            // a null dataset is passed and the lists come back for no binding.
            const bool bound = ds && ds->Active() && !FDataField.empty();
            if (bound) CheckNotCircular(FListLink->DataSet());
            // Fills the data, key-receiving fields and names; a non-null result is a lookup field,
            // which switches the combo to lookup-field mode.
            db::TField* lookup = ResolveKeyReceivingFields(bound ? ds : nullptr, FDataField, FDataFields,
                                                           FKeyReceivingFields, FKeyReceivingNames);
            if (lookup) {
                FLookupFieldMode = true;
                // The internal source wraps the lookup field's dataset, and its key fields become
                // the combo's key field.
                FInternalSource->SetDataSet(lookup->LookupDataSet());
                FKeyField = rtl::WideToAnsi(lookup->LookupKeyFields());
                UpdateListLinkSource();
            } else if (FLookupFieldMode) {
                // Leaving lookup-field mode drops the list link and the key field taken from the
                // lookup field.
                FLookupFieldMode = false;
                FListLink->SetDataSource(nullptr);
                FKeyField.clear();
                FInternalSource->SetDataSet(nullptr);
            }
            // When key-receiving names were resolved, the link binds those instead of the data
            // field.
            DataLink()->BindFieldName(FKeyReceivingNames.empty() ? FDataField : FKeyReceivingNames);
            // Plain edit only with no data source, data field, list source, list field or key
            // field; the combo then acts as the base edit.
            FPlainEdit = !DataSource() && FDataField.empty() && !FListSource && FListField.empty() && FKeyField.empty();
            UpdateControlReadOnly();
            UpdateEditButtonControls();
            // Only a lookup combo reloads the field value; a plain edit keeps what the base shows.
            if (!FPlainEdit) DataLink()->RestoreFieldValue();
        },
        [&] { FUpdatingDataFields = false; });
}

// Resolves the key, list and display fields in the list dataset. Raises a database error for a
// field that is not there or a list that is the combo box's own dataset.
void TCustomDBLookupComboboxEh::UpdateListFields() {
    // While the list is open the fields stay as the grid shows them.
    if (FListVisible) return;
    // Everything is reset first, so if a resolve below raises, the combo is left with an inactive
    // list.
    FListActive = false;
    FDisplayField = nullptr;
    FListFields.clear();
    FKeyFields.clear();
    UpdateEditButtonControls();
    // An inactive link counts as no list, leaving the list inactive.
    db::TDataSet* list = FListLink->Active() ? FListLink->DataSet() : nullptr;
    // Without a key field the list stays inactive, whatever list fields are set.
    if (list && !FKeyField.empty()) {
        CheckNotCircular(list);
        ResolveLookupFields(list, FKeyField, FKeyFields);
        ResolveLookupFields(list, FListField, FListFields);
        if (FLookupFieldMode) {
            // The display field is the lookup field's result field; a list dataset without it
            // raises a database error.
            db::TField* result = list->FindField(FDataFields[0]->LookupResultField());
            if (!result)
                db::DatabaseErrorFmt(lookupmsg::SFieldNotFound, {rtl::WideToAnsi(FDataFields[0]->LookupResultField())});
            // The result field goes first among the list fields unless already there: list fields
            // Name;City with result Company become Company;Name;City.
            if (std::find(FListFields.begin(), FListFields.end(), result) == FListFields.end())
                FListFields.insert(FListFields.begin(), result);
            FDisplayField = result;
        } else {
            // With no list field named, the key fields are what the list shows.
            if (FListFields.empty()) FListFields = FKeyFields;
            if (!FListFields.empty()) {
                const bool inRange = FListFieldIndex >= 0 && FListFieldIndex < static_cast<int>(FListFields.size());
                // Index 1 of Name;City shows City; index 5 of those two fields shows Name.
                FDisplayField = FListFields[inRange ? static_cast<size_t>(FListFieldIndex) : 0];
            }
        }
        FListActive = FDisplayField != nullptr;
    }
    // Recomputed because the list settings may have changed whether the combo is plain.
    FPlainEdit = !DataSource() && FDataField.empty() && !FListSource && FListField.empty() && FKeyField.empty();
    UpdateControlReadOnly();
    UpdateEditButtonControls();
    if (FPlainEdit) return;
    // Setting the text below must not mark the edit modified, so the flag is saved and put back.
    const bool modified = Modified();
    if (!FListActive) {
        // At design time an inactive list shows the component's name; at run time the text is
        // cleared.
        SetTextInternal(ComponentState().Contains(rtl::csDesigning) ? Name() : AnsiString());
    } else {
        // The ordinary source is the one the combo lists from when not focused.
        db::TDataSource* ordinary = FLookupFieldMode ? FInternalSource.get() : FListSource;
        editors::TSpecRowEh* spec = FDropDownBox->SpecRow();
        // The key is found in the ordinary source, and the display field is taken from that
        // dataset by name, since the drop-down source may hold other field objects.
        if (EditFocused() && UsesDropDownListSource() && ordinary && LocateKeyIn(ordinary)) {
            db::TField* f = ordinary->DataSet()->FindField(FDisplayField->FieldName());
            SetTextInternal(ShownText(f));
        } else if (spec->Visible() &&
                   (spec->MatchesKey(FKeyValue) || (spec->ShowIfNotInKeyList() && !LocateKeyInList()))) {
            SetTextInternal(spec->TextOfCell(FListFieldIndex));
        } else if (LocateKeyInList()) {
            // A successful locate leaves the list's cursor on the key's record, which the display
            // field then reads.
            SetTextInternal(ShownText(FDisplayField));
        } else if (!(IsUnbound() && FUnboundText)) {
            // A free text an unbound control keeps instead of a key stays shown.
            SetTextInternal(AnsiString());
        }
    }
    SetModified(modified);
    Invalidate();
}

void TCustomDBLookupComboboxEh::ListSettingsChanged() {
    // Loaded does this work once loading ends.
    if (ComponentState().Contains(rtl::csLoading)) return;
    if (FDataList) FDataList->SetSpecRow(FDropDownBox->SpecRow());
    // The data is re-read before the list fields are rebuilt.
    DataChanged();
    UpdateListFields();
}

// ---------------------------------------------------------------------------------------------
// Keys and texts

AnsiString TCustomDBLookupComboboxEh::ShownText(db::TField* Field) {
    // No field gives an empty text.
    if (!Field) return {};
    // Memo fields give their whole text; other fields give their display text.
    if (Field->DataType() == db::ftMemo || Field->DataType() == db::ftWideMemo) return Field->AsString();
    return Field->DisplayText();
}

// Writes straight to the mask edit's text, bypassing InternalSetText and its list search.
void TCustomDBLookupComboboxEh::SetTextInternal(const AnsiString& S) { ui::TCustomMaskEdit::SetEditText(S); }

bool TCustomDBLookupComboboxEh::KeyValueMatchesKeyFields(const std::vector<db::TField*>& Fields, const Variant& Value) {
    // A single key field accepts any value; with several, the key must be an array of one value
    // per field: key fields A;B need two values.
    if (Fields.size() < 2) return true;
    return Value.IsArray() && Value.ArrayCount() == static_cast<int>(Fields.size());
}

bool TCustomDBLookupComboboxEh::LocateKeyIn(db::TDataSource* Source) {
    db::TDataSet* ds = Source ? Source->DataSet() : nullptr;
    // A null key, a missing or closed dataset, or a key of the wrong shape fails without calling
    // Locate.
    if (FKeyValue.IsNull() || !ds || !ds->Active() || !KeyValueMatchesKeyFields(FKeyFields, FKeyValue)) return false;
    try {
        // On success the dataset's cursor rests on the key's record.
        return ds->Locate(W(FKeyField), FKeyValue, {});
    } catch (const rtl::Exception&) {
        // A locate that raises counts as not found.
        return false;
    }
}

// Searches whichever source the list link has now, which may be the drop-down box's.
bool TCustomDBLookupComboboxEh::LocateKeyInList() { return LocateKeyIn(FListLink->DataSource()); }

void TCustomDBLookupComboboxEh::SetKeyValueInternal(const Variant& Value) {
    // An empty variant is stored as null, so empty and null count as the same key.
    const Variant v = Value.IsEmpty() ? Variant::Null() : Value;
    // An equal key changes nothing: no modified flag, no event.
    if (VariantValuesEqual(FKeyValue, v)) return;
    FKeyValue = v;
    KeyValueChanged();
}

void TCustomDBLookupComboboxEh::KeyValueChanged() {
    // Any new key marks the link and the edit modified.
    DataLink()->FlagModified();
    SetModified(true);
    if (!FPlainEdit) {
        // The text follows the key only when the key is found and is not the special row's, whose
        // text is set by the caller.
        if (FListActive && LocateKeyInList() &&
            !(FDropDownBox->SpecRow()->Visible() && FDropDownBox->SpecRow()->MatchesKey(FKeyValue)))
            SetTextInternal(ShownText(FDisplayField));
        else if (!FListActive && ComponentState().Contains(rtl::csDesigning))
            SetTextInternal(Name());
    }
    // An open grid moves to the new key.
    if (FListVisible && FDataList) FDataList->SetKeyValue(FKeyValue);
    // In the list style the whole text is selected, so the next typed character starts a new
    // search.
    if (FStyle == csDropDownListEh && HandleAllocated()) SelectAllText();
    if (OnKeyValueChanged) OnKeyValueChanged(this);
}

void TCustomDBLookupComboboxEh::DataChanged() {
    if (FPlainEdit) {
        // A plain edit shows the field as the base does.
        TCustomDBEditEh::DataChanged();
        return;
    }
    db::TDataSet* ds = DataLink()->DataSet();
    if (IsUnbound() && FUnboundText) {
        // A free text kept instead of a key is shown and then searched; a match sets the key.
        SetTextInternal(editors::VariantToText(DataLink()->UnboundValue()));
        LocateListText(EditText(), false);
    } else {
        Variant key = Variant::Null();
        // The key is read from the key-receiving fields of the current record; an unbound combo
        // takes its unbound value; otherwise the key is null.
        if (ds && ds->Active() && !FKeyReceivingFields.empty())
            key = ds->FieldValues(W(FKeyReceivingNames));
        else if (IsUnbound())
            key = DataLink()->UnboundValue();
        SetKeyValueInternal(key);
    }
    // The text follows the same order of choices as in UpdateListFields.
    if (FListActive) {
        editors::TSpecRowEh* spec = FDropDownBox->SpecRow();
        db::TDataSource* ordinary = FLookupFieldMode ? FInternalSource.get() : FListSource;
        if (EditFocused() && UsesDropDownListSource() && ordinary && LocateKeyIn(ordinary)) {
            SetTextInternal(ShownText(ordinary->DataSet()->FindField(FDisplayField->FieldName())));
        } else if (spec->Visible() &&
                   (spec->MatchesKey(FKeyValue) || (spec->ShowIfNotInKeyList() && !LocateKeyInList()))) {
            SetTextInternal(spec->TextOfCell(FListFieldIndex));
        } else if (!LocateKeyInList()) {
            if (!(IsUnbound() && FUnboundText)) SetTextInternal(AnsiString());
        } else {
            SetTextInternal(ShownText(FDisplayField));
        }
    }
    UpdateControlReadOnly();
    // Data just read is not an edit, so both the edit and the link are marked unmodified.
    SetModified(false);
    DataLink()->SetModified(false);
}

bool TCustomDBLookupComboboxEh::CanModifyKey(bool StartEdit) {
    // Neither a plain edit nor an active list, or a read-only combo, cannot change the key.
    if (!(FPlainEdit || FListActive) || ReadOnly()) return false;
    // With no data source the key is the combo's own, always changeable.
    if (!DataSource()) return true;
    // Bound to a data source but with no key-receiving fields, there is nowhere to store a key.
    if (FKeyReceivingFields.empty()) return false;
    for (db::TField* f : FKeyReceivingFields)
        if (!f->CanModify()) return false;
    // With StartEdit the link is also put into edit mode, and its failure refuses the change.
    if (StartEdit) return DataLink()->BeginFieldEdit();
    return true;
}

bool TCustomDBLookupComboboxEh::LocateListText(const AnsiString& Text, bool Partial) {
    // Only an active list the combo may edit is searched; CanModifyKey also starts the link's
    // edit.
    if (!FListActive || !CanModifyKey(true)) return false;
    db::TDataSet* list = FListLink->DataSet();
    try {
        // The search always ignores case; Partial matches a prefix of the display field.
        db::TLocateOptions opts{db::loCaseInsensitive};
        if (Partial) opts.Include(db::loPartialKey);
        if (list->Locate(FDisplayField->FieldName(), Variant(Text), opts)) {
            // OnChange is swapped for a flag setter while the key and text change, so the handler
            // fires at most once, after both are set.
            auto saved = std::move(OnChange);
            bool changed = false;
            OnChange = [&changed](rtl::TObject*) { changed = true; };
            rtl::TryFinally(
                [&] {
                    SetKeyValueInternal(LookupKeyOfRecord(list, FKeyField));
                    SetTextInternal(ShownText(FDisplayField));
                    // The completed part is selected with the caret after it.
                    const int len = static_cast<int>(EditText().size());
                    // The minimum keeps the selection within the text found.
                    SetSel(std::min(static_cast<int>(Text.size()), len), len);
                },
                [&] { OnChange = std::move(saved); });
            if (changed && OnChange) OnChange(this);
            DataLink()->FlagModified();
            SetModified(true);
            return true;
        }
        // In the drop-down style a text that matches nothing clears the key; the list style keeps
        // its key.
        if (FStyle == csDropDownEh) SetKeyValueInternal(Variant::Null());
        return false;
    } catch (const rtl::Exception&) {
        // When Locate raises, the drop-down style clears the key; the list style rewrites its text
        // and puts the caret at the end.
        if (FStyle == csDropDownEh) {
            SetKeyValueInternal(Variant::Null());
        } else {
            SetTextInternal(EditText());
            SetSelStart(static_cast<int>(EditText().size()));
        }
        return false;
    }
}

void TCustomDBLookupComboboxEh::ProcessSearchText(const AnsiString& Typed) {
    if (!FDisplayField) return;
    const db::TFieldKind kind = FDisplayField->FieldKind();
    // Only data and internal-calculated display fields are searched, and only when the key may be
    // changed.
    if ((kind != db::fkData && kind != db::fkInternalCalc) || !CanModifyKey(true)) return;
    // Backspace moves the selection's start one character left, its other end at the text's end,
    // so the next search uses one character less.
    if (Typed == "\b") {
        const int len = static_cast<int>(EditText().size());
        // A fully selected text starts one before its end; otherwise one before the caret, never
        // below zero.
        const int start = SelLength() == len ? len - 1 : SelStart() - 1;
        SetSel(len, std::max(start, 0));
        return;
    }
    // The text before the caret plus what was typed is searched as a prefix: Ab before the caret
    // and a typed b search Abb.
    LocateListText(EditText().substr(0, static_cast<size_t>(std::max(SelStart(), 0))) + Typed, true);
}

void TCustomDBLookupComboboxEh::InternalSetText(const AnsiString& AText) {
    if (FPlainEdit) {
        TCustomDBEditEh::InternalSetText(AText);
        return;
    }
    // The drop-down style shows the text first; the list style changes its text only when the
    // search finds a record.
    if (FStyle == csDropDownEh) SetTextInternal(AText);
    LocateListText(AText, false);
}

void TCustomDBLookupComboboxEh::InternalSetValue(const Variant& AValue) {
    if (FPlainEdit) {
        TCustomDBEditEh::InternalSetValue(AValue);
        return;
    }
    // The value is the key; the text follows in KeyValueChanged.
    SetKeyValueInternal(AValue);
}

void TCustomDBLookupComboboxEh::StoreKeyValue(const Variant& Value) {
    // Without key-receiving fields the combo holds the key itself and writes it through
    // UpdateData, unless an update is already running.
    if (FKeyReceivingFields.empty()) {
        SetKeyValueInternal(Value);
        if (!FInUpdateData) {
            try {
                UpdateData();
            } catch (...) {
                // A failed write puts back the field value before the error goes on.
                DataLink()->RestoreFieldValue();
                throw;
            }
        }
    } else if (DataLink()->BeginFieldEdit()) {
        // With key-receiving fields the value goes into them, but only if the link could start
        // editing.
        DataLink()->DataSet()->SetFieldValues(W(FKeyReceivingNames), Value);
    }
    if (FListActive) {
        editors::TSpecRowEh* spec = FDropDownBox->SpecRow();
        // A key neither in the list nor the special row's leaves the text blank.
        if (!LocateKeyInList() && !(spec->Visible() && spec->MatchesKey(FKeyValue))) SetTextInternal(AnsiString());
    }
}

void TCustomDBLookupComboboxEh::UpdateData() {
    // Only a text the list lacks calls the handler, which may add it and ask for another search.
    if (FListActive && OnNotInList &&
        !FListLink->DataSet()->Locate(FDisplayField->FieldName(), Variant(EditText()),
                                      db::TLocateOptions{db::loCaseInsensitive})) {
        bool recheck = false;
        OnNotInList(this, EditText(), recheck);
        db::TDataSet* list = FListLink->DataSet();
        // The handler asked for a recheck and the text is now found: the new record's key is
        // taken.
        if (recheck &&
            list->Locate(FDisplayField->FieldName(), Variant(EditText()), db::TLocateOptions{db::loCaseInsensitive}))
            SetKeyValueInternal(LookupKeyOfRecord(list, FKeyField));
    }
    TCustomDBEditEh::UpdateData();
}

void TCustomDBLookupComboboxEh::StoreTextToLink() {
    if (FPlainEdit) {
        TCustomDBEditEh::StoreTextToLink();
        return;
    }
    // Only a text that found no key is a free text: a key the list lacks (one the program gave)
    // is kept as the key, whatever text the previous key left shown.
    if (IsUnbound() && FListActive && FKeyValue.IsNull() && !LocateKeyInList() && !EditText().empty() &&
        FStyle == csDropDownEh && !FDropDownBox->SpecRow()->Visible()) {
        // Marks the value as text, which DataChanged shows and searches instead of looking up a
        // key.
        FUnboundText = true;
        DataLink()->StoreFieldValue(Variant(EditText()));
        return;
    }
    FUnboundText = false;
    // A key is written only with key-receiving fields or an unbound combo.
    if (!FKeyReceivingFields.empty() || IsUnbound()) DataLink()->StoreFieldValue(FKeyValue);
}

void TCustomDBLookupComboboxEh::UpdateControlReadOnly() {
    if (FPlainEdit) {
        TCustomDBEditEh::UpdateControlReadOnly();
        return;
    }
    // Typing in the list style goes through the search, never into the text.
    const bool ro = !(FStyle == csDropDownEh && DataLink()->LinkEditing() && !ReadOnly()) &&
                    !(FStyle == csDropDownEh && IsUnbound() && !ReadOnly());
    // The window is touched only when the state changes.
    if (ro != WindowReadOnly()) ui::TCustomMaskEdit::SetReadOnly(ro);
}

bool TCustomDBLookupComboboxEh::IsValidChar(char Key) {
    // With an active list, typed characters must suit the display field.
    if (FListActive && FDisplayField) return FDisplayField->IsValidChar(Key);
    return TCustomDBEditEh::IsValidChar(Key);
}

void TCustomDBLookupComboboxEh::SetFocused(bool Value) {
    TCustomDBEditEh::SetFocused(Value);
    // Focus decides whether the drop-down box's source is used, so the list link is re-pointed.
    UpdateListLinkSource();
}

AnsiString TCustomDBLookupComboboxEh::PaintCopyText() {
    // At design time an inactive link paints the component's name.
    if (ComponentState().Contains(rtl::csDesigning) && !DataLink()->Active()) return Name();
    db::TDataSet* ds = DataLink()->DataSet();
    // When painted as a copy, the text comes from the key in the dataset's current record rather
    // than from the edit's text.
    if (ControlState().Contains(ui::csPaintCopy) && ds && !FKeyReceivingFields.empty() && FListActive) {
        const Variant key = ds->FieldValues(W(FKeyReceivingNames));
        db::TDataSet* list = FListLink->DataSet();
        // A null key or one the list lacks paints nothing.
        if (!key.IsNull() && list->Locate(W(FKeyField), key, {})) return ShownText(FDisplayField);
        return {};
    }
    return EditText();
}

int TCustomDBLookupComboboxEh::GetListFieldsWidth() {
    ui::TBitmap probe;
    probe.Canvas()->Font()->Assign(Font());
    const int overhang = probe.Canvas()->GetTextMetrics().tmOverhang;
    // The width of a digit stands for a character; the overhang is added back once per field.
    const int digit = probe.Canvas()->TextWidth("0") - overhang;
    int w = 0;
    // Two fields 10 and 5 characters wide, with a digit 7 wide and no overhang, give 70+4 plus
    // 35+4, that is 113.
    for (db::TField* f : FListFields) w += f->DisplayWidth() * digit + overhang + 4;
    return w;
}

void TCustomDBLookupComboboxEh::SelectAllText() { SetSel(0, static_cast<int>(EditText().size())); }

void TCustomDBLookupComboboxEh::StepListRecord(bool Up) {
    // Stepping needs an editable key and an active list link.
    if (!CanModifyKey(true) || !FListLink->Active()) return;
    db::TDataSet* list = FListLink->DataSet();
    // From the key's record the list moves one back or forward; with no key found it starts at the
    // first record.
    if (LocateKeyInList()) {
        if (Up)
            list->Prior();
        else
            list->Next();
    } else {
        list->First();
    }
    // The key and text come from whatever record the list's cursor now rests on.
    SetKeyValueInternal(LookupKeyOfRecord(list, FKeyField));
    SetTextInternal(ShownText(FDisplayField));
    if (Focused()) SelectAllText();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

// OnKeyDown and a host grid see each key first; what they leave goes to the list rules: the
// special row's shortcut, keys that steer the open list, stepping through the list with the
// arrows while it is closed, and Del. Sets Key to 0 when used.
void TCustomDBLookupComboboxEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    TCustomDBEditEh::KeyDown(Key, Shift);
    // A key the base used, or a plain edit, skips the list rules.
    if (Key == 0 || FPlainEdit) return;
    editors::TSpecRowEh* spec = FDropDownBox->SpecRow();
    // The special row's shortcut takes its key and text; the key is used even when the key cannot
    // be changed.
    if (FListActive && spec->Visible() && ui::ShortCut(Key, Shift) == spec->ShortCut()) {
        if (CanModifyKey(true)) {
            SetKeyValueInternal(spec->Value());
            SetTextInternal(spec->TextOfCell(FListFieldIndex));
            SelectAllText();
        }
        Key = 0;
        return;
    }
    // A modifier held does not stop the stepping; Alt+Down, the button's shortcut, is taken before.
    if ((Key == ui::VK_UP || Key == ui::VK_DOWN) && FListActive && !FListVisible && CanModifyKey(true)) {
        StepListRecord(Key == ui::VK_UP);
        Key = 0;
        return;
    }
    // While the list is open, paging, arrows, Ctrl and Ctrl+Home or End steer the grid instead of
    // the text.
    if (FListVisible && FDataList) {
        const bool ctrl = Shift.Contains(ui::ssCtrl);
        if (Key == ui::VK_CONTROL || Key == ui::VK_PRIOR || Key == ui::VK_NEXT || Key == ui::VK_UP ||
            Key == ui::VK_DOWN || ((Key == ui::VK_HOME || Key == ui::VK_END) && ctrl)) {
            // Ctrl+Home and Ctrl+End are the list's own Home and End.
            if (Key == ui::VK_HOME || Key == ui::VK_END) Shift.Exclude(ui::ssCtrl);
            FDataList->OwnerKeyDown(Key, Shift);
            Key = 0;
            return;
        }
    }
    // Alt+Del stays the special row's, even while the row is hidden.
    if (Key == ui::VK_DELETE && !Shift.Contains(ui::ssAlt) && FStyle == csDropDownListEh && CanModifyKey(true)) {
        bool required = false;
        // The key counts as required if any key-receiving field is required.
        for (db::TField* f : FKeyReceivingFields) required = required || f->Required();
        const bool allSelected = SelLength() == static_cast<int>(EditText().size());
        // Clears when the whole text of a bound combo is selected, or when no field is required; a
        // required field with part of the text selected keeps its key.
        if ((allSelected && !FKeyReceivingFields.empty()) || !required) {
            SetKeyValueInternal(Variant::Null());
            SetTextInternal(AnsiString());
        }
        // Del is used in the list style even when nothing was cleared.
        Key = 0;
    }
}

// Releasing Ctrl ends what a Ctrl+click on the open list's titles began.
void TCustomDBLookupComboboxEh::KeyUp(uint16_t& Key, ui::TShiftState Shift) {
    TCustomDBEditEh::KeyUp(Key, Shift);
    // Only Ctrl reaches the grid, matching the Ctrl that KeyDown passed to it.
    if (Key == ui::VK_CONTROL && FListVisible && FDataList) FDataList->OwnerKeyUp(Key, Shift);
}

void TCustomDBLookupComboboxEh::KeyPress(char& Key) {
    // Enter accepts and Escape cancels the open list; neither goes on to the base.
    if (FListVisible && (Key == '\r' || Key == '\x1B')) {
        CloseUp(Key == '\r');
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
    if (Key == 0 || FPlainEdit) return;
    // Backspace in the list style shortens the search rather than the text.
    if (Key == '\b' && FStyle == csDropDownListEh) {
        ProcessSearchText("\b");
        Key = 0;
        return;
    }
    // Printable characters may open the list first when AutoDrop is set.
    if (static_cast<unsigned char>(Key) > 31) {
        if (FDropDownBox->AutoDrop && FListActive && !FListVisible) DropDown();
        if (FStyle == csDropDownListEh) {
            // A text gathered for the character message, when there is one, is searched instead of
            // the single character.
            ProcessSearchText(FCharMessageText.empty() ? AnsiString(1, Key) : FCharMessageText);
            Key = 0;
        }
    }
}

void TCustomDBLookupComboboxEh::WMChar(ui::TWMKey& Message) {
    const auto c = static_cast<char>(Message.CharCode);
    const AnsiString oldText = EditText();
    // The base applies the character first; the search then works on the new text.
    TCustomDBEditEh::WMChar(Message);
    // Only the drop-down style searches, and not while Ctrl or Alt is held.
    if (FPlainEdit || FStyle != csDropDownEh || c == 0 || ui::GetKeyState(ui::VK_CONTROL) < 0 ||
        ui::GetKeyState(ui::VK_MENU) < 0)
        return;
    // An unchanged text is not searched, except after backspace.
    if (EditText() == oldText && c != '\b') return;
    const int oldCaret = SelStart();
    const bool atEnd = SelStart() == static_cast<int>(EditText().size()) && SelLength() == 0;
    // Typing at the end with nothing selected completes the text by a prefix search of all before
    // the caret.
    if (atEnd && c != '\b') {
        ProcessSearchText(AnsiString());
    } else if (LocateListText(EditText(), false)) {
        SetSel(oldCaret, static_cast<int>(EditText().size()));
    }
}

bool TCustomDBLookupComboboxEh::DoMouseWheel(ui::TShiftState Shift, int WheelDelta, ui::TPoint MousePos) {
    // The base gets the wheel first.
    if (TCustomDBEditEh::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // A mouse button held does not stop the stepping; Shift, Ctrl and Alt do.
    if (Shift.Contains(ui::ssShift) || Shift.Contains(ui::ssCtrl) || Shift.Contains(ui::ssAlt) || ReadOnly() ||
        !CanModifyKey(true))
        return false;
    // Wheeling up steps to the previous record, down to the next.
    StepListRecord(WheelDelta > 0);
    return true;
}

// The edit base passes true for the lower half of an up-down button.
void TCustomDBLookupComboboxEh::EditButtonDown(bool Bottom) {
    if (EditButton()->Style() == editors::ebsUpDownEh) {
        // The upper half steps to the previous record, the lower to the next.
        StepListRecord(!Bottom);
        return;
    }
    TCustomDBEditEh::EditButtonDown(Bottom);
}

// ---------------------------------------------------------------------------------------------
// Drop-down

// Opens the lookup list under the combo box with the current key located. Does nothing without
// an active list or while it is open.
void TCustomDBLookupComboboxEh::DropDown() {
    // Also does nothing without a drop-down grid.
    if (FListVisible || !FListActive || !FDataList) return;
    if (CanFocus() && !Focused()) SetFocus();
    if (OnDropDown) OnDropDown(this);
    TPopupDataGridEh* g = FDataList;
    // The key is cleared first and set again once the grid is laid out.
    g->SetKeyValue(Variant::Null());
    g->SetSpecRow(FDropDownBox->SpecRow());
    g->SetColor(Color());
    g->Font()->Assign(Font());
    g->SetShowTitles(FDropDownBox->ShowTitles);
    g->SetLookupUseMultiTitle(FDropDownBox->UseMultiTitle);
    // Set before the layout and again after it, from the same check.
    g->SetLookupReadOnly(!CanModifyKey(false));
    int rows = FDropDownBox->Rows;
    db::TDataSet* list = FListLink->DataSet();
    // On a sequenced list fewer records than Rows shrink the list: Rows 7 with 3 records show 3;
    // an empty list keeps 7.
    if (list->IsSequenced()) {
        const int n = list->RecordCount();
        if (n > 0 && n < rows) rows = n;
    }
    g->SetKeyField(FKeyField);
    AnsiString names;
    // Field names are joined with a semicolon after each.
    for (db::TField* f : FListFields) names += rtl::WideToAnsi(f->FieldName()) + ";";
    g->SetListField(names);
    const auto pos = std::find(FListFields.begin(), FListFields.end(), FDisplayField);
    // The grid shows the display field at its place among the list fields.
    g->SetListFieldIndex(static_cast<int>(pos - FListFields.begin()));
    // Auto fit stays off while the width is measured from the columns.
    g->SetAutoFit(false);
    g->SetListSource(FListLink->DataSource());
    g->SetListRowCount(rows);
    int width;
    // Width -1 fits the columns plus the grid's border; 0 or below takes the combo's width.
    if (FDropDownBox->Width == -1)
        width = g->TotalColumnWidth() + (g->Width() - g->ClientWidth());
    else if (FDropDownBox->Width <= 0)
        width = Width();
    else
        width = FDropDownBox->Width;
    // The list is never narrower than the combo: columns of 150 and a border of 4 give 154 beside
    // a combo of 120.
    g->SetWidth(std::max(width, Width()));
    g->SetAutoFit(FDropDownBox->AutoFitColWidths);
    g->SetKeyValue(FKeyValue);
    g->SetLookupReadOnly(!CanModifyKey(false));
    FListColumnMoved = false;
    // Tracks column moves so CloseUp can keep the user's column order.
    g->OnColumnMoved = [this](rtl::TObject*, int, int) { FListColumnMoved = true; };
    ShowDropDownUnder(g, FDropDownBox->Align);
    if (g->SizeGrip()) g->SizeGrip()->ShowGripWindow(FDropDownBox->Sizable);
    // The row count is set again after the grid is shown under the combo.
    g->SetListRowCount(rows);
    FListVisible = true;
    SetDroppedDown(true);
    g->Invalidate();
    // Cleared so that only a resize during this drop-down is kept at close-up.
    g->SetUserResized(false);
    TCustomDBEditEh::DropDown();
}

void TCustomDBLookupComboboxEh::DataListCloseUp(bool Accept) { CloseUp(Accept); }

void TCustomDBLookupComboboxEh::CloseUp(bool Accept) {
    if (!FListVisible || !FDataList) return;
    // A control holding the mouse capture is told to cancel, ending any drag in progress.
    if (ui::TControl* capture = ui::GetCaptureControl()) capture->Perform(ui::WM_CANCELMODE);
    // The picked key and whether the special row was picked are read before the grid is hidden.
    const Variant picked = FDataList->KeyValue();
    const bool pickedSpec = FDataList->SpecRowSelected();
    HideDropDown(FDataList);
    FListVisible = false;
    SetDroppedDown(false);
    if (FDataList->UserResized()) {
        // The user's size is the next drop-down's.
        FDropDownBox->Rows = FDataList->ListRowCount();
        FDropDownBox->Width = FDataList->Width();
        FDataList->SetUserResized(false);
    }
    FDataList->OnColumnMoved = nullptr;
    FDataList->SetAutoFit(false);
    // The grid lets go of the list source until the next drop-down.
    FDataList->SetListSource(nullptr);
    if (FListColumnMoved) {
        // The user's column order is the next drop-down's and the text's.
        FListColumnMoved = false;
        // With persistent columns the combo's list field and index are left as they are.
        if (!FDataList->Columns()->HasPersistentColumns()) {
            SetListFieldIndex(FDataList->ListFieldIndex());
            SetListField(FDataList->ListField());
        }
        FDropDownBox->SpecRow()->SetCellsText(FDataList->SpecRow()->CellsText());
    }
    TCustomDBEditEh::CloseUp(Accept);
    // Only an accepted close-up that may change the key takes the picked key.
    if (Accept && CanModifyKey(true)) {
        SetKeyValueInternal(picked);
        editors::TSpecRowEh* spec = FDropDownBox->SpecRow();
        // A picked special row, its own key, or a missing key it shows for, gives the special
        // row's text.
        if (spec->Visible() &&
            (pickedSpec || spec->MatchesKey(FKeyValue) || (spec->ShowIfNotInKeyList() && !LocateKeyInList())))
            SetTextInternal(spec->TextOfCell(FListFieldIndex));
        else if (LocateKeyInList())
            SetTextInternal(ShownText(FDisplayField));
        SelectAllText();
    }
    // The drop-down style selects all its text after any close-up.
    if (FStyle == csDropDownEh) SelectAllText();
    if (OnCloseUp) OnCloseUp(this, Accept);
}

void TCustomDBLookupComboboxEh::EditButtonMouseMove(rtl::TObject* Sender, ui::TShiftState Shift, int X, int Y) {
    TCustomDBEditEh::EditButtonMouseMove(Sender, Shift, X, Y);
    auto* button = dynamic_cast<ui::TControl*>(Sender);
    // Only an open list with a window takes over a drag from the button.
    if (!FListVisible || !button || !FDataList->HandleAllocated()) return;
    if (OverListRows(FDataList, FDataList->ScreenToClient(button->ClientToScreen(ui::Point(X, Y)))))
        PassButtonDragToDropDown(Sender, X, Y, FDataList);
}

ui::TWinControl* TCustomDBLookupComboboxEh::ListWindow() const { return FDataList; }

bool TCustomDBLookupComboboxEh::ListModeMouse(ui::TMessage& Message) {
    if (Message.Msg == ui::WM_MOUSEMOVE) {
        // Only a drag with the left button held, while the list is open, is handed over.
        if (!FListVisible || !(Message.WParam & ui::MK_LBUTTON) || !FDataList->HandleAllocated()) return false;
        const ui::TPoint p = FDataList->ScreenToClient(ClientToScreen(ui::LParamToPoint(Message.LParam)));
        if (!OverListRows(FDataList, p)) return false;
        // The drag leaves the text for the list, which takes it on as its own press.
        Perform(ui::WM_CANCELMODE);
        if (MouseCapture()) SetMouseCapture(false);
        FDroppedByPress = false;
        // The list gets a press at the point the drag reached, in its own client coordinates.
        FDataList->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::PointToLParam(p.X, p.Y));
        return true;
    }
    // Releasing the button ends the capture set when the list was dropped by a press.
    if (Message.Msg == ui::WM_LBUTTONUP && MouseCapture()) SetMouseCapture(false);
    return ListStyleMouse(
        Message,
        [this] {
            if (CanFocus() && !Focused()) SetFocus();
            FDroppedByPress = false;
            // A press that drops the list is marked, so its own release does not close it again.
            if (!FListVisible && ButtonEnabled()) {
                DropDown();
                FDroppedByPress = true;
                // The drag that may follow into the list comes back here.
                SetMouseCapture(true);
            }
        },
        [this] {
            // A release closes an open list unless the same press had just opened it.
            if (FListVisible && !FDroppedByPress) CloseUp(false);
            FDroppedByPress = false;
        });
}

void TCustomDBLookupComboboxEh::SearchEditedText(int Caret) {
    // A match keeps the caret and selects the completed rest.
    if (LocateListText(EditText(), false)) SetSel(Caret, static_cast<int>(EditText().size()));
}

void TCustomDBLookupComboboxEh::EditThenSearch(ui::TMessage& Message) {
    const AnsiString before = EditText();
    const int caret = SelStart();
    TCustomDBEditEh::WndProc(Message);
    // Only a change in text starts a search.
    if (EditText() != before) SearchEditedText(caret);
}

void TCustomDBLookupComboboxEh::EMReplaceSel(ui::TMessage& Message) {
    const AnsiString inserted =
        Message.LParam ? AnsiString(reinterpret_cast<const char*>(Message.LParam)) : AnsiString();
    const int start = std::max(SelStart(), 0);
    // The caret lands after the inserted text: selection start 1 and inserted xy put it at 3.
    const int caret = start + static_cast<int>(inserted.size());
    AnsiString text;
    if (FStyle == csDropDownEh) {
        TCustomDBEditEh::WndProc(Message);
        text = EditText();
    } else {
        // The list style's text never takes what was not found: only the would-be text is searched.
        const AnsiString t = EditText();
        const size_t s = std::min(static_cast<size_t>(start), t.size());
        const size_t e = std::min(s + static_cast<size_t>(std::max(SelLength(), 0)), t.size());
        // Text Abc with b selected and xy inserted searches Axyc.
        text = t.substr(0, s) + inserted + t.substr(e);
    }
    if (LocateListText(text, false)) SetSel(caret, static_cast<int>(EditText().size()));
}

void TCustomDBLookupComboboxEh::WndProc(ui::TMessage& Message) {
    // The holder looks at the message first and may answer it.
    const editors::THolderFirstLookEh look(this, Message);
    if (look.Answered()) return;
    // The open list takes the wheel.
    if (FListVisible && FDataList && PassWheelToDropDown(Message, FDataList)) return;
    if (!FPlainEdit && !ComponentState().Contains(rtl::csDesigning)) {
        if (Message.Msg == ui::EM_REPLACESEL) {
            EMReplaceSel(Message);
            return;
        }
        // In the drop-down style cut, paste and Del without Shift edit the text and then search
        // it.
        if (FStyle == csDropDownEh && (Message.Msg == ui::WM_CUT || Message.Msg == ui::WM_PASTE ||
                                       (Message.Msg == ui::WM_KEYDOWN && Message.WParam == ui::VK_DELETE &&
                                        ui::GetKeyState(ui::VK_SHIFT) >= 0))) {
            EditThenSearch(Message);
            return;
        }
    }
    // The list style's mouse, cursor and paste are taken before the base sees them.
    if (!FPlainEdit && FStyle == csDropDownListEh && !ComponentState().Contains(rtl::csDesigning)) {
        if (ListModeMouse(Message)) return;
        if (Message.Msg == ui::WM_SETCURSOR) {
            ui::SetCursorShape(ui::crArrow);
            Message.Result = 1;
            return;
        }
        if (Message.Msg == ui::WM_PASTE) {
            // A refused paste only beeps.
            if (IsPasteRefused()) {
                ui::MessageBeep();
                return;
            }
            const AnsiString s = rtl::WideToAnsi(ui::Clipboard()->AsWideText());
            // A pasted text is searched as typed; it never becomes the text by itself.
            if (!s.empty()) ProcessSearchText(s);
            return;
        }
    }
    TCustomDBEditEh::WndProc(Message);
}

}  // namespace grid
