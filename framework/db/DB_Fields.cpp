// Field definitions, the field base class and the dataset's field list.
#include <algorithm>
#include <cstring>

#include "framework/db/DB.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"

namespace db {

// Copies one native field value between buffers. Other types are moved byte by byte with memmove,
// so overlapping buffers are allowed and a Size of 0 copies nothing. For ftVariant the Variant is
// assigned as an object and Size is ignored.
void CopyFieldData(TFieldType DataType, void* Dest, const void* Source, size_t Size) {
    // Copying a buffer onto itself would change nothing, and the early return also avoids
    // assigning a Variant to itself.
    if (Dest == Source) return;
    // A variant holds a counted reference: a byte copy would share it without counting it.
    if (DataType == ftVariant)
        *static_cast<Variant*>(Dest) = *static_cast<const Variant*>(Source);
    else if (Size > 0)
        std::memmove(Dest, Source, Size);
}

// ---------------------------------------------------------------------------------------------
// TFieldDef

TFieldDef::TFieldDef(rtl::TCollection* Collection) : TCollectionItem(Collection) {}

TFieldDef::~TFieldDef() = default;

void TFieldDef::SetName(const WideString& Value) {
    FName = Value;
    // Each setter stores the new value before it calls Changed(false), so whatever responds to the
    // change already sees it.
    Changed(false);
}

void TFieldDef::SetDataType(TFieldType Value) {
    FDataType = Value;
    Changed(false);
}

void TFieldDef::SetSize(int Value) {
    FSize = Value;
    Changed(false);
}

void TFieldDef::SetPrecision(int Value) {
    FPrecision = Value;
    Changed(false);
}

// Required is kept only as the faRequired flag in FAttributes, so a later SetAttributes call
// replaces it.
void TFieldDef::SetRequired(bool Value) {
    if (Value)
        FAttributes.Include(faRequired);
    else
        FAttributes.Exclude(faRequired);
    Changed(false);
}

void TFieldDef::SetAttributes(TFieldAttributes Value) {
    FAttributes = Value;
    Changed(false);
}

// Creates the child collection on first use, with this def as its owner. That makes the TFieldDefs
// constructor record this def as ParentDef and take its dataset.
TFieldDefs* TFieldDef::ChildDefs() {
    if (!FChildDefs) FChildDefs.reset(rtl::Create<TFieldDefs>(this));
    return FChildDefs.get();
}

// Unlike ChildDefs, this never creates the collection, and a collection that exists but is empty
// counts as none.
bool TFieldDef::HasChildDefs() const noexcept { return FChildDefs && FChildDefs->Count() > 0; }

TFieldDefs* TFieldDef::FieldDefs() const { return static_cast<TFieldDefs*>(Collection()); }

TFieldDef* TFieldDef::ParentDef() const {
    TFieldDefs* defs = FieldDefs();
    return defs ? defs->ParentDef() : nullptr;
}

TDataSet* TFieldDef::DataSet() const {
    TFieldDefs* defs = FieldDefs();
    return defs ? defs->DataSet() : nullptr;
}

// Builds a dotted path up through parent defs: a def "Street" under a def "Address" gives
// "Address.Street".
WideString TFieldDef::FullName() const {
    TFieldDef* parent = ParentDef();
    return parent ? parent->FullName() + u"." + FName : FName;
}

// Uses the attached dataset's type-to-class mapping, and the default class only when no dataset is
// reachable.
TFieldClass TFieldDef::FieldClass() const {
    TDataSet* ds = DataSet();
    return ds ? ds->FieldClassOfType(FDataType) : DefaultFieldClass(FDataType);
}

// Works in a fixed order: resolve the class, check the name, construct, apply size and precision,
// copy the def's properties, then attach to the dataset. Ownership is held locally until the last
// step.
TField* TFieldDef::CreateField(rtl::TComponent* Owner, TField* ParentField, const WideString& FieldName,
                               bool CheckName) {
    TDataSet* ds = DataSet();
    TFieldClass cls = FieldClass();
    if (!cls) DatabaseErrorFmt(msg::SUnknownFieldType, {rtl::WideToAnsi(FName)}, ds);
    // An empty FieldName means the field takes the def's own name.
    WideString name = FieldName.empty() ? FName : FieldName;
    // With CheckName set, an empty or duplicate name raises before any component is constructed.
    if (CheckName && ds) ds->Fields().CheckFieldName(name);
    // Held until it is set up: a field that fails half-way is freed, not left with its owner.
    rtl::TOwnedPtr<rtl::TComponent> made = rtl::Adopt(cls->Create(Owner));
    TField* field = dynamic_cast<TField*>(made.get());
    // If the class does not produce a TField, `made` still owns the component, so the raise frees
    // it.
    if (!field) DatabaseErrorFmt(msg::SUnknownFieldType, {rtl::WideToAnsi(FName)}, ds);
    // A size of 0 leaves the size the field class chose in its constructor.
    if (FSize != 0) field->SetSize(FSize);
    // A decimal column with a precision has its scale in Size, and a scale of 0 is one too.
    // Without a precision the field keeps its own defaults.
    if (FPrecision > 0) {
        // Example: a def with precision 10 and size 0 skipped SetSize at the line above, but here
        // it still gets size 0 and precision 10.
        if (auto* bcd = dynamic_cast<TBCDField*>(field)) {
            bcd->SetSize(FSize);
            bcd->SetPrecision(FPrecision);
        } else if (auto* fmt = dynamic_cast<TFMTBCDField*>(field)) {
            fmt->SetSize(FSize);
            fmt->SetPrecision(FPrecision);
        }
    }
    // These members are written directly. SetDataSet further down checks the name against the
    // dataset's list again, so a duplicate still raises there even when CheckName is false.
    field->FFieldName = name;
    field->FFieldNo = FFieldNo;
    field->FRequired = Required();
    field->FReadOnly = FAttributes.Contains(faReadonly);
    // Replaces the type the class constructor set, so a class registered for several types ends up
    // with the def's exact type.
    field->SetFieldType(FDataType);
    if (FInternalCalcField) field->FFieldKind = fkInternalCalc;
    // The parent is set before the field joins the list, so FullName and the dotted lookup in
    // FindField work as soon as it is there.
    field->FParentField = ParentField;
    if (ds) field->SetDataSet(ds);
    (void)made.release();
    return field;
}

AnsiString TFieldDef::DisplayName() const { return rtl::WideToAnsi(FName); }

// Copies the definition data but not FFieldNo, which keeps the position AddFieldDef gave this def.
// Child defs are copied only when the source has some; otherwise existing children here stay.
void TFieldDef::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TFieldDef*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    FName = src->FName;
    FDataType = src->FDataType;
    FSize = src->FSize;
    FPrecision = src->FPrecision;
    FAttributes = src->FAttributes;
    FInternalCalcField = src->FInternalCalcField;
    if (src->HasChildDefs()) ChildDefs()->Assign(src->FChildDefs.get());
    Changed(false);
}

// ---------------------------------------------------------------------------------------------
// TFieldDefs

TFieldDefs::TFieldDefs(rtl::TPersistent* AOwner) : TOwnedCollection(AOwner, TFieldDef::StaticClass()) {
    // The owner is either a dataset (top level) or a field def (nested). A nested collection takes
    // its parent def's dataset, so every level reports the same dataset.
    FDataSet = dynamic_cast<TDataSet*>(AOwner);
    FParentDef = dynamic_cast<TFieldDef*>(AOwner);
    if (FParentDef) FDataSet = FParentDef->DataSet();
}

TFieldDef* TFieldDefs::AddFieldDef() {
    auto* def = static_cast<TFieldDef*>(TCollection::Add());
    // The number is read after the item is added, so numbering starts at 1: the third def added
    // gets 3, which FieldByNumber later matches.
    def->FFieldNo = Count();
    return def;
}

TFieldDef* TFieldDefs::Add(const WideString& Name, TFieldType DataType, int Size, bool Required) {
    // Both name checks run before the item is added, so a rejected name leaves the collection
    // unchanged. The duplicate test is case-insensitive through IndexOf.
    if (Name.empty()) DatabaseError(msg::SFieldNameMissing, FDataSet);
    if (FindDef(Name)) DatabaseErrorFmt(msg::SDuplicateFieldName, {rtl::WideToAnsi(Name)}, FDataSet);
    TFieldDef* def = AddFieldDef();
    // EndUpdate runs even if a setter throws; the def has already been added and stays in the
    // collection.
    BeginUpdate();
    rtl::TryFinally(
        [&] {
            def->SetName(Name);
            def->SetDataType(DataType);
            def->SetSize(Size);
            def->SetRequired(Required);
        },
        [&] { EndUpdate(); });
    return def;
}

// Linear and case-insensitive; the first match wins and -1 means none.
int TFieldDefs::IndexOf(const WideString& Name) const {
    for (int i = 0; i < Count(); ++i)
        if (rtl::WideSameText(Items(i)->Name(), Name)) return i;
    return -1;
}

// Swallows any exception so that Find and Add can treat this as a plain yes/no test.
TFieldDef* TFieldDefs::FindDef(const WideString& Name) const noexcept {
    try {
        int i = IndexOf(Name);
        return i >= 0 ? Items(i) : nullptr;
    } catch (...) {
        // A name that cannot even be compared names no definition: Find answers "none".
        return nullptr;
    }
}

TFieldDef* TFieldDefs::Find(const WideString& Name) const {
    TFieldDef* def = FindDef(Name);
    if (!def) DatabaseErrorFmt(msg::SFieldNotFound, {rtl::WideToAnsi(Name)}, FDataSet);
    return def;
}

// InitFieldDefs runs at most once while FUpdated stays set. If it throws, FUpdated remains false
// and the next call tries again.
void TFieldDefs::Update() {
    if (FDataSet && !FUpdated) {
        FDataSet->InitFieldDefs();
        FUpdated = true;
    }
}

// ---------------------------------------------------------------------------------------------
// TLookupList

void TLookupList::Add(const Variant& Key, const Variant& Value) { FItems.emplace_back(Key, Value); }

// A null or empty key answers Null without scanning. Add appends without replacing, so for
// duplicate keys the first pair added wins.
Variant TLookupList::ValueOfKey(const Variant& Key) const {
    if (Key.IsNull() || Key.IsEmpty()) return Variant::Null();
    for (const auto& [k, v] : FItems)
        if (rtl::VarSameValue(k, Key)) return v;
    return Variant::Null();
}

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(rtl::TComponent* AOwner) : TComponent(AOwner) {}

// BeforeDestruction normally clears FDataSet already, so this removal only acts when that step did
// not run.
TField::~TField() {
    if (FDataSet) FDataSet->FFields->Remove(this);
    FDataSet = nullptr;
}

// The dataset is kept in a local because FDataSet is cleared before the close below.
void TField::BeforeDestruction() {
    TDataSet* ds = FDataSet;
    if (ds) {
        // Out of the list first: a close frees the fields the dataset made, and this one is
        // already being freed.
        ds->FFields->Remove(this);
        FDataSet = nullptr;
    }
    // The close runs only while the dataset is still open; a closed dataset just loses the field
    // from its list.
    if (ds && ds->Active()) {
        // The record layout counts this field: the dataset cannot stay open without it.
        try {
            ds->Close();
        } catch (...) {
            // The field goes regardless; a close that failed leaves nothing this caller can mend.
        }
    }
    TComponent::BeforeDestruction();
}

void TField::CheckInactive() const {
    if (FDataSet) FDataSet->CheckInactive();
}

// Both the old and the new dataset must be inactive, and the name must be free in the new list.
// All checks come before any change, so a failure leaves the field where it was.
void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) FDataSet->CheckInactive();
    if (Value) {
        Value->CheckInactive();
        Value->Fields().CheckFieldName(FFieldName);
    }
    TDataSet* old = FDataSet;
    if (old) old->FFields->Remove(this);
    FDataSet = Value;
    if (Value) Value->FFields->Add(this);
    // The old dataset gets no event while it is being destroyed; the new one is always told that
    // its field list changed.
    if (old && !old->ComponentState().Contains(rtl::csDestroying)) old->DataEvent(deFieldListChange, 0);
    if (Value) Value->DataEvent(deFieldListChange, 0);
}

// Renaming a field to a case variant of its own name passes, because the match found is this
// field. An empty name is not rejected here.
void TField::SetFieldName(const WideString& Value) {
    if (FDataSet) {
        TField* other = FDataSet->FindField(Value);
        if (other && other != this) DatabaseErrorFmt(msg::SDuplicateFieldName, {rtl::WideToAnsi(Value)}, FDataSet);
    }
    FFieldName = Value;
}

WideString TField::FullName() const { return FParentField ? FParentField->FullName() + u"." + FFieldName : FFieldName; }

void TField::SetDisplayLabel(const WideString& Value) { ChangeProperty(FDisplayLabel, Value, true); }

WideString TField::DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }

AnsiString TField::DisplayNameA() const { return rtl::WideToAnsi(DisplayName()); }

int TField::Index() const { return FDataSet ? FDataSet->FFields->IndexOf(this) : -1; }

// Does nothing without a dataset; TFields::SetFieldIndex clamps out-of-range positions.
void TField::SetIndex(int Value) {
    if (!FDataSet) return;
    FDataSet->FFields->SetFieldIndex(this, Value);
    FDataSet->DataEvent(deFieldListChange, 0);
}

void TField::SetFieldType(TFieldType Value) { FDataType = Value; }

void TField::SetSize(int Value) {
    CheckInactive();
    FSize = Value;
}

// Bytes of the native buffer by type. Examples: ftString of size 20 gives 21, ftWideString of size
// 20 gives 42, ftVarBytes of size 20 gives 22. Unlisted types give 0.
int TField::DataSize() const {
    switch (FDataType) {
        case ftString:
        case ftFixedChar:
        case ftGuid: return FSize + 1;
        case ftWideString:
        case ftFixedWideChar: return (FSize + 1) * 2;
        case ftSmallint:
        case ftWord:
        case ftBoolean: return 2;
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: return 4;
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftDateTime: return 8;
        case ftBCD:
        case ftFMTBcd: return static_cast<int>(sizeof(rtl::TBcd));
        case ftTimeStamp:
        case ftOraTimeStamp: return static_cast<int>(sizeof(rtl::TSQLTimeStamp));
        case ftBytes: return FSize;
        case ftVarBytes: return FSize + 2;
        default: return 0;
    }
}

void TField::SetFieldKind(TFieldKind Value) {
    if (Value == FFieldKind) return;
    CheckInactive();
    FFieldKind = Value;
}

void TField::SetReadOnly(bool Value) { ChangeProperty(FReadOnly, Value, true); }
void TField::SetVisible(bool Value) { ChangeProperty(FVisible, Value, true); }
void TField::SetAlignment(TAlignment Value) { ChangeProperty(FAlignment, Value, false); }

int TField::DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }

void TField::SetDisplayWidth(int Value) { ChangeProperty(FDisplayWidth, Value, true); }

void TField::SetEditMask(const AnsiString& Value) {
    FEditMask = Value;
    PropertyChanged(false);
}

// An empty table allows every character. A filled table has 256 entries indexed by the byte value,
// so chars with the high bit set land at 128..255.
bool TField::IsValidChar(char C) const {
    if (FValidChars.empty()) return true;
    return FValidChars[static_cast<uint8_t>(C)];
}

// Replaces any earlier set. An empty Chars gives a table that rejects every character, which is
// unlike SetAllValidChars.
void TField::SetValidChars(const std::string& Chars) {
    FValidChars.assign(256, false);
    for (char c : Chars) FValidChars[static_cast<uint8_t>(c)] = true;
}

void TField::SetAllValidChars() { FValidChars.clear(); }

// Read-only, calculated and aggregate fields are refused before the dataset is consulted. A closed
// or missing dataset also refuses.
bool TField::CanModify() const {
    if (FReadOnly || FFieldKind == fkCalculated || FFieldKind == fkAggregate) return false;
    if (!FDataSet || !FDataSet->Active()) return false;
    if (FFieldKind == fkLookup) {
        // A lookup value is changed through its key fields.
        if (FKeyFields.empty()) return false;
        // Each key field must itself be modifiable; this recurses through CanModify on the key
        // fields.
        std::vector<TField*> keys;
        FDataSet->GetFieldList(keys, FKeyFields);
        for (TField* k : keys)
            if (!k->CanModify()) return false;
    }
    return FDataSet->CanModify();
}

void TField::CheckReadOnly() const {
    if (!CanModify()) DatabaseErrorFmt(msg::SFieldReadOnly, {DisplayNameA()}, FDataSet);
}

void TField::FocusControl() {
    if (!FDataSet || !FDataSet->Active()) return;
    TField* field = this;
    // The handlers receive the address of the local pointer, through which they can change which
    // field gets focus.
    FDataSet->DataEvent(deFocusControl, EventInfo(&field));
}

void TField::PropertyChanged(bool LayoutAffected) {
    if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

bool TField::IsNull() const {
    // During OnValidate the pending buffer decides: a null buffer means the value being validated
    // is null.
    if (FInValidate) return FValidating == nullptr;
    return !GetData(nullptr);
}

void TField::Clear() { SetData(nullptr); }

// A null Buffer only asks whether a value exists. During validation the pending buffer answers
// instead of the dataset: a copy of DataSize bytes in native form, otherwise the dataset's
// conversion.
bool TField::GetData(void* Buffer, bool NativeFormat) const {
    if (!FDataSet) DatabaseErrorFmt(msg::SDataSetMissing, {DisplayNameA()}, const_cast<TField*>(this));
    if (FInValidate) {
        if (!FValidating) return false;
        if (Buffer) {
            if (NativeFormat)
                CopyFieldData(FDataType, Buffer, FValidating, static_cast<size_t>(DataSize()));
            else
                FDataSet->ConvertFieldData(const_cast<TField*>(this), FValidating, Buffer, false);
        }
        return true;
    }
    return FDataSet->GetFieldValueNative(const_cast<TField*>(this), Buffer, NativeFormat);
}

void TField::SetData(const void* Buffer, bool NativeFormat) {
    if (!FDataSet) DatabaseErrorFmt(msg::SDataSetMissing, {DisplayNameA()}, this);
    FDataSet->PutFieldValueNative(this, Buffer, NativeFormat);
}

// Without a handler nothing is touched. The previous buffer and flag are restored even if the
// handler throws, so nested Validate calls unwind correctly.
void TField::Validate(const void* Buffer) {
    if (!OnValidate) return;
    const void* savedValue = FValidating;
    bool savedFlag = FInValidate;
    FValidating = Buffer;
    FInValidate = true;
    rtl::TryFinally([&] { OnValidate(this); },
                    [&] {
                        FValidating = savedValue;
                        FInValidate = savedFlag;
                    });
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

Variant TField::OldValue() const {
    if (!FDataSet) return Variant::Null();
    return FDataSet->StateFieldValue(dsOldValue, const_cast<TField*>(this));
}

Variant TField::NewValue() const {
    if (!FDataSet) return Variant::Null();
    return FDataSet->StateFieldValue(dsNewValue, const_cast<TField*>(this));
}

void TField::SetNewValue(const Variant& V) {
    if (!FDataSet) DatabaseErrorFmt(msg::SDataSetMissing, {DisplayNameA()}, this);
    FDataSet->SetStateFieldValue(dsNewValue, this, V);
}

Variant TField::CurValue() const {
    if (!FDataSet) return Variant::Null();
    return FDataSet->StateFieldValue(dsCurValue, const_cast<TField*>(this));
}

AnsiString TField::Text() const {
    AnsiString text;
    // An OnGetText handler replaces GetText entirely; the base GetText is not called first.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, false);
    else
        GetText(text, false);
    return text;
}

AnsiString TField::DisplayText() const {
    AnsiString text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    else
        GetText(text, true);
    return text;
}

void TField::SetEditText(const AnsiString& Value) {
    // The lookup redirect wins over OnSetText and SetText.
    if (WriteLookup(Variant(Value))) return;
    if (OnSetText)
        OnSetText(this, Value);
    else
        SetText(Value);
}

void TField::GetText(AnsiString& Text, bool /*DisplayText*/) const { Text = GetAsString(); }

void TField::SetText(const AnsiString& Value) { SetAsStringValue(Value); }

void TField::AccessError(const char* TypeName) const {
    DatabaseErrorFmt(msg::SFieldAccessError, {DisplayNameA(), TypeName}, const_cast<TField*>(this));
}

// The base accessors all raise the access error naming the requested type; subclasses override
// only the conversions they support.
Variant TField::GetAsVariant() const { AccessError("Variant"); }

// Returns false for non-lookup fields so the caller stores normally. During dsCalcFields values
// are also stored normally. Otherwise the lookup dataset finds the key whose result field equals
// V, that key is written into the key fields, and a null V clears them.
bool TField::WriteLookup(const Variant& V) {
    if (FFieldKind != fkLookup || !FDataSet || FDataSet->State() == dsCalcFields) return false;
    // The result value picks the key; the key fields take it and the lookup recalculates.
    if (!FLookupDataSet || FKeyFields.empty() || FLookupKeyFields.empty() || FLookupResultField.empty())
        DatabaseErrorFmt(msg::SLookupInfoError, {DisplayNameA()}, this);
    Variant key =
        (V.IsNull() || V.IsEmpty()) ? Variant::Null() : FLookupDataSet->Lookup(FLookupResultField, V, FLookupKeyFields);
    FDataSet->SetFieldValues(FKeyFields, key);
    return true;
}

// Every public setter tries the lookup redirect first and only then calls the type's own
// conversion.
void TField::SetValue(const Variant& V) {
    if (!WriteLookup(V)) SetAsVariant(V);
}
void TField::SetAsString(const AnsiString& V) {
    if (!WriteLookup(Variant(V))) SetAsStringValue(V);
}
void TField::SetAsWideString(const WideString& V) {
    if (!WriteLookup(Variant(V))) SetAsWideStringValue(V);
}
void TField::SetAsInteger(int32_t V) {
    if (!WriteLookup(Variant(V))) SetAsIntegerValue(V);
}
void TField::SetAsLargeInt(int64_t V) {
    // The cast picks the Variant constructor for long long.
    if (!WriteLookup(Variant(static_cast<long long>(V)))) SetAsLargeIntValue(V);
}
void TField::SetAsFloat(double V) {
    if (!WriteLookup(Variant(V))) SetAsFloatValue(V);
}
void TField::SetAsBoolean(bool V) {
    if (!WriteLookup(Variant(V))) SetAsBooleanValue(V);
}
void TField::SetAsDateTime(rtl::TDateTime V) {
    if (!WriteLookup(Variant::FromDate(V))) SetAsDateTimeValue(V);
}
void TField::SetAsCurrency(rtl::Currency V) {
    if (!WriteLookup(Variant(V))) SetAsCurrencyValue(V);
}
void TField::SetAsBCD(const rtl::TBcd& V) {
    if (!WriteLookup(Variant(V))) SetAsBCDValue(V);
}

// Null and empty clear the field. This path does not go through WriteLookup, which is why
// CalcLookupValue can store its result with it.
void TField::SetAsVariant(const Variant& V) {
    if (V.IsNull() || V.IsEmpty())
        Clear();
    else
        SetVarValue(V);
}

void TField::SetVarValue(const Variant& /*V*/) { AccessError("Variant"); }
AnsiString TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const AnsiString& /*V*/) { AccessError("String"); }
// The wide defaults convert through the Ansi accessors, so a class with only Ansi text support
// still accepts wide text.
WideString TField::GetAsWideString() const { return rtl::AnsiToWide(GetAsString()); }
void TField::SetAsWideStringValue(const WideString& V) { SetAsStringValue(rtl::WideToAnsi(V)); }
int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(int32_t /*V*/) { AccessError("Integer"); }
int64_t TField::GetAsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeIntValue(int64_t /*V*/) { AccessError("LargeInt"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double /*V*/) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool /*V*/) { AccessError("Boolean"); }
rtl::TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(rtl::TDateTime /*V*/) { AccessError("DateTime"); }
rtl::Currency TField::GetAsCurrency() const { AccessError("Currency"); }
void TField::SetAsCurrencyValue(rtl::Currency /*V*/) { AccessError("Currency"); }
rtl::TBcd TField::GetAsBCD() const { AccessError("BCD"); }
void TField::SetAsBCDValue(const rtl::TBcd& /*V*/) { AccessError("BCD"); }

void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == FLookupDataSet) return;
    // A field cannot look up in its own dataset.
    if (Value && Value == FDataSet) DatabaseError(msg::SCircularDataLink, this);
    CheckInactive();
    if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = Value;
    // Registering for notification lets Notification clear the pointer when the lookup dataset is
    // freed; the cached list is dropped whenever the source changes.
    if (Value) Value->FreeNotification(this);
    FLookupList.Clear();
}

void TField::SetLookupKeyFields(const WideString& Value) {
    CheckInactive();
    FLookupKeyFields = Value;
    FLookupList.Clear();
}

void TField::SetLookupResultField(const WideString& Value) {
    CheckInactive();
    FLookupResultField = Value;
    FLookupList.Clear();
}

void TField::SetKeyFields(const WideString& Value) {
    CheckInactive();
    FKeyFields = Value;
}

void TField::SetLookupCache(bool Value) {
    if (Value == FLookupCache) return;
    FLookupCache = Value;
    FLookupList.Clear();
    // Turning the cache on while the dataset is open fills the list at once; otherwise it stays
    // empty until RefreshLookupList runs.
    if (Value && FDataSet && FDataSet->Active()) RefreshLookupList();
}

// Clears the cache and walks every record of the lookup dataset with its controls disabled. The
// position is restored only if the saved bookmark is still valid, and controls are re-enabled even
// if a read throws, which leaves a partly filled list.
void TField::RefreshLookupList() {
    FLookupList.Clear();
    if (!FLookupDataSet) DatabaseErrorFmt(msg::SLookupInfoError, {DisplayNameA()}, this);
    TDataSet* src = FLookupDataSet;
    src->CheckActive();
    src->DisableControls();
    TBookmark saved = src->GetBookmark();
    rtl::TryFinally(
        [&] {
            src->First();
            while (!src->Eof()) {
                FLookupList.Add(src->FieldValues(FLookupKeyFields), src->FieldValues(FLookupResultField));
                src->Next();
            }
        },
        [&] {
            if (!saved.empty() && src->BookmarkValid(saved)) src->GotoBookmark(saved);
            src->EnableControls();
        });
}

// Takes the key from the cache when caching is on, from a live Lookup when the lookup dataset is
// open, and otherwise stores Null.
void TField::CalcLookupValue() {
    if (!FDataSet) return;
    Variant keys = FDataSet->FieldValues(FKeyFields);
    Variant result;
    if (FLookupCache)
        result = FLookupList.ValueOfKey(keys);
    else if (FLookupDataSet && FLookupDataSet->Active())
        result = FLookupDataSet->Lookup(FLookupKeyFields, keys, FLookupResultField);
    else
        result = Variant::Null();
    SetAsVariant(result);
}

void TField::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Dropping the pointer here keeps later lookups from using a dataset that is being freed.
    if (Operation == rtl::opRemove && AComponent == FLookupDataSet) {
        FLookupDataSet = nullptr;
        FLookupList.Clear();
    }
}

// ---------------------------------------------------------------------------------------------
// TFields

TField* TFields::Fields(int Index) const {
    // An index outside 0..Count-1 raises instead of reading past the list.
    if (Index < 0 || Index >= Count()) DatabaseError(msg::SFieldIndexError, FDataSet);
    return FList[static_cast<size_t>(Index)];
}

void TFields::Add(TField* Field) { FList.push_back(Field); }

void TFields::Remove(TField* Field) {
    auto it = std::find(FList.begin(), FList.end(), Field);
    if (it != FList.end()) FList.erase(it);
}

// Detaches the fields without freeing them and without sending any event.
void TFields::Clear() {
    for (TField* f : FList) f->FDataSet = nullptr;
    FList.clear();
}

int TFields::IndexOf(const TField* Field) const {
    auto it = std::find(FList.begin(), FList.end(), Field);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

// The first pass matches plain names case-insensitively. The second pass runs only for a dotted
// name and only over child fields, for example "Address.Street".
TField* TFields::FindField(const WideString& FieldName) const {
    for (TField* f : FList)
        if (rtl::WideSameText(f->FFieldName, FieldName)) return f;
    // Fields of objects are found by their full names as well.
    if (FieldName.find(u'.') != WideString::npos)
        for (TField* f : FList)
            if (f->FParentField && rtl::WideSameText(f->FullName(), FieldName)) return f;
    return nullptr;
}

TField* TFields::FieldByName(const WideString& FieldName) const {
    TField* f = FindField(FieldName);
    if (!f) DatabaseErrorFmt(msg::SFieldNotFound, {rtl::WideToAnsi(FieldName)}, FDataSet);
    return f;
}

// Returns nullptr when no field has the number; unlike FieldByName it does not raise.
TField* TFields::FieldByNumber(int FieldNo) const {
    for (TField* f : FList)
        if (f->FFieldNo == FieldNo) return f;
    return nullptr;
}

void TFields::CheckFieldName(const WideString& FieldName) const {
    if (FieldName.empty()) DatabaseError(msg::SFieldNameMissing, FDataSet);
    if (FindField(FieldName)) DatabaseErrorFmt(msg::SDuplicateFieldName, {rtl::WideToAnsi(FieldName)}, FDataSet);
}

// Example: with A,B,C,D, moving D to 1 erases it at 3 and inserts it at 1, giving A,D,B,C. A
// target of 9 clamps to 3, and a field not in the list is ignored.
void TFields::SetFieldIndex(TField* Field, int Value) {
    int cur = IndexOf(Field);
    if (cur < 0) return;
    int last = Count() - 1;
    Value = std::clamp(Value, 0, last);
    if (Value == cur) return;
    FList.erase(FList.begin() + cur);
    FList.insert(FList.begin() + Value, Field);
}

}  // namespace db
