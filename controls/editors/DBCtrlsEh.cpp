/*
 * Implements the field data link that ties an editor to one or several dataset fields or, with
 * neither a data source nor a field name, keeps the value itself; the edit image settings; the
 * Variant-to-text conversion; and the check of a grid holder's interface. The platform's data link
 * notifications arrive at the final overrides and pass to the virtual Handle methods, which fire
 * OnDataChange, OnEditingChange, OnUpdateData and OnActiveChange. UpdateFields is the hub: changes
 * of field name, multi-field mode, activation and layout rebuild the field list, then resync the
 * editing state and reload the control.
 */
#include "controls/editors/DBCtrlsEh.h"

#include "framework/ui/Controls.h"

#include <algorithm>

#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/ActnList.h"

namespace editors {

// ---------------------------------------------------------------------------------------------
// TFieldDataLinkEh

TFieldDataLinkEh::TFieldDataLinkEh() { SetVisualControl(true); }

namespace {

// An action that works on the data source runs (Execute) or is updated there.
bool ActionOnDataSource(void* Action, db::TDataSource* Source, bool Execute) {
    auto* action = static_cast<ui::TBasicAction*>(Action);
    // A missing action or source, or an action that does not handle this data source, gives false
    // and runs nothing.
    if (!action || !Source || !action->HandlesTarget(Source)) return false;
    if (Execute)
        action->ExecuteTarget(Source);
    else
        action->UpdateTarget(Source);
    return true;
}

}  // namespace

bool TFieldDataLinkEh::ExecuteAction(void* Action) { return ActionOnDataSource(Action, DataSource(), true); }

bool TFieldDataLinkEh::UpdateAction(void* Action) { return ActionOnDataSource(Action, DataSource(), false); }

db::TField* TFieldDataLinkEh::FieldsField(int Index) const {
    // Out of range gives nullptr: with two bound fields, Index 2 or -1 returns nullptr.
    if (Index < 0 || Index >= FieldsCount()) return nullptr;
    return FFields[static_cast<size_t>(Index)];
}

bool TFieldDataLinkEh::IsBoundField(const db::TField* Field) const {
    return std::find(FFields.begin(), FFields.end(), Field) != FFields.end();
}

bool TFieldDataLinkEh::CanModify() const {
    // The first bound field decides; with none, only an unbound link can be modified.
    if (db::TField* f = BoundField()) return f->CanModify();
    return FUnbound;
}

bool TFieldDataLinkEh::IsActive() const { return FUnbound || (Active() && BoundField()); }

bool TFieldDataLinkEh::IsDataSetOpen() const {
    db::TDataSource* src = DataSource();
    return src && src->DataSet() && src->DataSet()->Active();
}

// A field name without a data source still counts as bound, so such an editor reads as empty
// rather than keeping its own value.
bool TFieldDataLinkEh::CalcUnbound() const { return DataSource() == nullptr && FFieldName.empty(); }

void TFieldDataLinkEh::UpdateUnboundState() {
    const bool unbound = CalcUnbound();
    if (unbound == FUnbound) return;
    FUnbound = unbound;
    // The kept value is reset before the rebuild so the control never reloads a value from the
    // other state.
    FUnboundValue = Variant::Null();
    HandleLayoutChange();
    if (FUnbound) HandleRecordChange(nullptr);
}

void TFieldDataLinkEh::AssignLinkDataSource(db::TDataSource* Value) {
    if (Value == DataSource()) return;
    // The data source is stored first because CalcUnbound reads it.
    SetDataSource(Value);
    UpdateUnboundState();
}

void TFieldDataLinkEh::BindFieldName(const AnsiString& Value) {
    if (Value == FFieldName) return;
    // The name is stored before UpdateFields, which reads it, and before the unbound check, which
    // tests it for empty.
    FFieldName = Value;
    UpdateFields();
    UpdateUnboundState();
}

void TFieldDataLinkEh::SetMultiFields(bool Value) {
    if (Value == FMultiFields) return;
    FMultiFields = Value;
    UpdateFields();
}

bool TFieldDataLinkEh::BeginFieldEdit() {
    // Unbound, the link keeps its own editing flag; bound, FEditing changes only in
    // HandleEditingChange, so the result is whatever that last set.
    if (FUnbound) {
        if (!FEditing && !ReadOnly()) {
            FEditing = true;
            FModified = false;
            Fire(OnEditingChange);
        }
    } else if (CanModify()) {
        Edit();
    }
    return FEditing;
}

void TFieldDataLinkEh::SetText(const AnsiString& Text) {
    if (FUnbound) {
        FUnboundValue = Variant(Text);
        HandleRecordChange(nullptr);
        return;
    }
    db::TField* f = BoundField();
    if (!f) return;
    // Memo fields take the raw string; other fields convert the text through their edit-text
    // parsing.
    if (f->DataType() == db::ftMemo || f->DataType() == db::ftWideMemo)
        f->SetAsString(Text);
    else
        f->SetEditText(Text);
}

void TFieldDataLinkEh::StoreFieldValue(const Variant& Value) {
    if (FUnbound) {
        FUnboundValue = Value;
        HandleRecordChange(nullptr);
        return;
    }
    // Example: three fields and an array with low bound 1 holding 5, 6, 7 set the fields to 5, 6
    // and 7; Null or Empty sets all three to Null.
    if (FFields.size() > 1) {
        const int n = FieldsCount();
        std::vector<Variant> values(FFields.size(), Variant::Null());
        if (!Value.IsNull() && !Value.IsEmpty()) {
            if (!Value.IsArray() || Value.ArrayCount() != n)
                throw rtl::Exception(
                    rtl::Format("Value for the fields '%s' must be an array of %d values", {FFieldName, n}));
            // Every element is taken before any field changes.
            for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = Value.GetElement(Value.ArrayLowBound() + i);
        }
        for (size_t i = 0; i < FFields.size(); ++i) FFields[i]->SetValue(values[i]);
        return;
    }
    if (db::TField* f = BoundField()) f->SetValue(Value);
}

void TFieldDataLinkEh::HandleActiveChange() {
    UpdateFields();
    Fire(OnActiveChange);
}

void TFieldDataLinkEh::DataEvent(db::TDataEvent Event, intptr_t Info) { HandleDataSetEvent(Event, Info); }

void TFieldDataLinkEh::HandleDataSetEvent(db::TDataEvent Event, intptr_t Info) {
    db::TDataLink::DataEvent(Event, Info);
    // Beyond the base handling only the disabled-state change matters: a non-zero Info rebuilds
    // the list, zero empties it, so BoundField gives nullptr until the next rebuild.
    if (Event != db::deDisabledStateChange) return;
    if (Info)
        UpdateFields();
    else
        FFields.clear();
}

void TFieldDataLinkEh::HandleEditingChange() {
    // Editing needs both the dataset in edit state and a modifiable field; every change clears the
    // modified flag.
    const bool editing = Editing() && CanModify();
    if (editing == FEditing) return;
    FEditing = editing;
    FModified = false;
    Fire(OnEditingChange);
}

void TFieldDataLinkEh::FocusControl(db::TField** Field) {
    if (!Field) return;
    // The field is handed back through the pointer; nullptr tells the caller the focus request was
    // handled.
    db::TField* f = *Field;
    HandleFocusRequest(f);
    *Field = f;
}

void TFieldDataLinkEh::HandleFocusRequest(db::TField*& Field) {
    // Only a bound field whose control actually took the focus is marked handled.
    if (Field && IsBoundField(Field) && FocusOwningControl()) Field = nullptr;
}

bool TFieldDataLinkEh::FocusOwningControl() {
    auto* control = dynamic_cast<ui::TWinControl*>(FControl);
    if (!control || !control->CanFocus()) return false;
    control->SetFocus();
    return true;
}

void TFieldDataLinkEh::HandleLayoutChange() { UpdateFields(); }

void TFieldDataLinkEh::HandleRecordChange(db::TField* Field) {
    // Changes of fields this link does not bind are ignored.
    if (Field && !IsBoundField(Field)) return;
    Fire(OnDataChange);
    // Cleared after the handlers run, so a reload is never taken as an edit by the user.
    FModified = false;
}

void TFieldDataLinkEh::HandleWriteBack() {
    // Unbound, the write-back also ends the link's own editing; bound, it needs a field to write
    // to.
    if (FUnbound) {
        if (FModified) Fire(OnUpdateData);
        FEditing = false;
    } else if (FModified && BoundField()) {
        Fire(OnUpdateData);
    }
    FModified = false;
}

void TFieldDataLinkEh::UpdateFields() {
    TFieldsArrEh list;
    // An inactive link or an empty name leaves the list empty.
    if (Active() && !FFieldName.empty()) {
        const WideString names = rtl::AnsiToWide(FFieldName);
        db::TDataSet* ds = DataSet();
        if (FMultiFields) {
            if (FControl)
                CollectFieldsByNames(&list, ds, FControl, names);
            else
                ds->GetFieldList(list, names);
        } else {
            // Single mode binds the whole name as one field, even if it contains ';'.
            list.push_back(FControl ? db::GetFieldProperty(ds, FControl, names) : ds->FieldByName(names));
        }
    }
    // The new list is in place before the handlers below read it.
    FFields = std::move(list);
    HandleEditingChange();
    HandleRecordChange(nullptr);
    // Right-to-left reading is never in effect here, so no window needs recreating for it.
}

// ---------------------------------------------------------------------------------------------

AnsiString VariantToText(const Variant& Value) {
    // Arrays show as empty.
    if (Value.IsArray()) return {};
    try {
        return rtl::VarToStr(Value);
    } catch (...) {
        // A value with no text form (an interface, an unknown type) shows as empty.
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// TEditImageEh

void TEditImageEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TEditImageEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    // Each value goes through its setter so the owning editor is invalidated or told of the layout
    // change.
    SetImages(src->Images());
    SetImageIndex(src->ImageIndex());
    SetVisible(src->Visible());
    SetWidth(src->Width());
}

void TEditImageEh::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    if (FEditControl) FEditControl->Invalidate();
}

void TEditImageEh::SetImages(ui::TCustomImageList* Value) {
    if (Value == FImages) return;
    FImages = Value;
    // The edit control gets the list's free notifications and passes them to Notification, which
    // drops the pointer.
    if (FImages && FEditControl) FImages->FreeNotification(FEditControl);
    LayoutChanged();
}

void TEditImageEh::SetUseImageHeight(bool Value) {
    if (Value == FUseImageHeight) return;
    FUseImageHeight = Value;
    LayoutChanged();
}

void TEditImageEh::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    LayoutChanged();
}

void TEditImageEh::SetWidth(int Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    LayoutChanged();
}

void TEditImageEh::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    if (Operation == rtl::opRemove && AComponent == FImages) FImages = nullptr;
}

void TEditImageEh::LayoutChanged() {
    if (FEditControl) FEditControl->Perform(ui::WM_DROPDOWNCLOSE, reinterpret_cast<ui::WPARAM>(this), 0);
}

IInplaceEditHolderEh* RequireInplaceEditHolder(ui::TWinControl* Holder) {
    if (!Holder) return nullptr;
    auto* holder = dynamic_cast<IInplaceEditHolderEh*>(Holder);
    // A holder that is not a grid implementing the interface raises rather than being treated as
    // none.
    if (!holder) throw rtl::Exception(InplaceEditHolderMismatch);
    return holder;
}

}  // namespace editors
