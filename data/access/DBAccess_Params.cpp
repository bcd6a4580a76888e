// Parameters of the component layer: typed values, blob values held as shared objects, copying
// to and from the provider's descriptors and the "ParamData" form property.
#include <cmath>
#include <string>
#include <vector>

#include "data/access/DBAccess_Connection.h"
#include "data/store/DAConsts.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/StreamPersist.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

using db::TFieldType;
using store::TBlob;

namespace {

// The marker the platform part holds while the value lives in an object.
const char* const ObjectMarker = "Object";

// Null and an unassigned Variant both count as "no value" for SetValue, AssignFieldValue and
// WriteParamValue.
bool IsNullOrEmpty(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

// Raises the store's assertion message with this unit and the given line. It never returns, so a
// caller can rely on the state it checked after the call.
[[noreturn]] void AssertionFailure(int Line) { rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, Line); }

// Types LoadFromStream and stream-persist assignments accept.
bool IsStreamDataType(TFieldType T) {
    // Wider than IsBlobDataType: ftOraBlob and ftOraClob pass here, so a descendant whose
    // IsBlobDataType accepts them can load them. The base class refuses them at LoadFromStream's
    // second check.
    switch (T) {
        case db::ftBlob:
        case db::ftMemo:
        case db::ftOraBlob:
        case db::ftOraClob:
        case db::ftWideMemo: return true;
        default: return false;
    }
}

}  // namespace

// =============================================================================================
// TDAParam

TDAParam::TDAParam(rtl::TCollection* Collection) : TParam(Collection) { SetBound(true); }

TDAParam::~TDAParam() = default;

// Null when the owning collection is absent or is not a TDAParams.
TDAParams* TDAParam::DAParams() const { return dynamic_cast<TDAParams*>(Collection()); }

// Here the object types are exactly the blob types. Both methods are virtual, so a descendant may
// hold objects for more types.
bool TDAParam::IsObjectDataType(TFieldType DataType) const { return IsBlobDataType(DataType); }

bool TDAParam::IsBlobDataType(TFieldType DataType) const {
    return DataType == db::ftBlob || DataType == db::ftMemo || DataType == db::ftWideMemo;
}

// Callers must release any held object first, as WritableBlob and SetDataType do. For a non-blob
// type nothing is created and FParamObject stays null. The new blob holds wide text only for
// ftWideMemo.
void TDAParam::CreateObject() {
    if (FParamObject) AssertionFailure(__LINE__);
    if (IsBlobDataType(DataType()))
        FParamObject = TObjectRef::Adopt(store::CreateSharedObject<TBlob>(DataType() == db::ftWideMemo));
}

// Drops only this parameter's reference. A record or another parameter sharing the object keeps it
// alive.
void TDAParam::FreeObject() { FParamObject.reset(); }

// The platform writes below may change Bound, so the flag is saved here and restored at the end.
void TDAParam::MarkObjectValue() {
    const bool bound = Bound();
    if (FParamObject) {
        // The marker must not give an untyped parameter a string type.
        const TFieldType type = DataType();
        // A non-Null string in the platform part makes its own Null checks see a value while the
        // real data lives in FParamObject.
        TParam::SetValue(Variant(AnsiString(ObjectMarker)));
        if (DataType() != type) SetPlatformDataType(type);
    } else {
        TParam::Clear();
    }
    SetBound(bound);
}

void TDAParam::SetParamObject(store::TSharedObject* Obj) {
    // The new reference first: Obj may be the object held now.
    TObjectRef held = TObjectRef::Retain(Obj);
    FreeObject();
    FParamObject = std::move(held);
    // A null Obj clears the platform part, so the parameter reads as Null.
    MarkObjectValue();
    SetBound(true);
}

TBlob* TDAParam::CheckedBlob() const {
    // dynamic_cast yields null both when no object is held and when the object is not a TBlob, and
    // either case asserts.
    auto* blob = dynamic_cast<TBlob*>(FParamObject.get());
    if (!blob) AssertionFailure(__LINE__);
    return blob;
}

TBlob* TDAParam::WritableBlob() {
    // This creates only for a blob type. For any other type CheckedBlob asserts.
    if (!FParamObject) CreateObject();
    TBlob* blob = CheckedBlob();
    // Copy on write: one blob may be held by several parameters or records.
    if (blob->RefCount() > 1) {
        // Shared with another parameter or a record: a write must not reach the other holder.
        const bool unicode = blob->IsUnicode();
        // The replacement starts empty. Every caller of WritableBlob replaces or clears the whole
        // content next, so nothing needs copying.
        FreeObject();
        CreateObject();
        blob = CheckedBlob();
        // CreateObject takes the wide-text flag from the data type. A blob set through
        // SetAsBlobRef may differ, for example wide text under ftBlob, so the old flag is carried
        // over.
        if (blob->IsUnicode() != unicode) blob->SetIsUnicode(unicode);
    }
    return blob;
}

// Calls the base setter directly, bypassing the override's object handling.
void TDAParam::SetPlatformDataType(TFieldType Value) { TParam::SetDataType(Value); }

void TDAParam::SetDataType(TFieldType Value) {
    // Setting the same type changes nothing: the object and the value both stay.
    if (Value == DataType()) return;
    const bool bound = Bound();
    // A blob value leaves as text, so the marker never turns into a value of the new type.
    Variant carried;
    // The value is carried only when leaving a non-empty blob for a non-object type. For example,
    // an ftMemo holding "abc" set to ftString carries "abc", which the platform part then holds as
    // a string.
    if (IsBlob() && FParamObject && !IsObjectDataType(Value) && !IsNull()) carried = this->Value();
    // The platform Clear removes the marker, so it is never converted as data. The carried text is
    // then put back in its place.
    if (FParamObject || IsObjectDataType()) {
        FreeObject();
        TParam::Clear();
        if (!carried.IsEmpty()) TParam::SetValue(carried);
    }
    // A plain value is converted to the new type by the platform part.
    SetPlatformDataType(Value);
    // The sub-type describes the column of the old type, so any type change resets it.
    FSubDataType = 0;
    // For an object type, the platform value is cleared and the parameter starts with an empty
    // blob.
    if (IsObjectDataType(Value)) {
        TParam::Clear();
        CreateObject();
    }
    SetBound(bound);
}

// FSize is the size Size() reports. The platform part gets the same value.
void TDAParam::SetSize(int Value) {
    FSize = Value;
    TParam::SetSize(Value);
}

// For blob types, nullness comes from the blob alone: no object or an empty blob. The marker in
// the platform part is ignored.
bool TDAParam::IsNull() const {
    if (IsBlob()) {
        auto* blob = dynamic_cast<TBlob*>(FParamObject.get());
        return !blob || blob->IsEmpty();
    }
    return TParam::IsNull();
}

// A blob parameter keeps its object and empties it, through WritableBlob so that other holders
// keep their content. With no object there is nothing to clear. Bound is left unchanged.
void TDAParam::Clear() {
    if (IsBlob()) {
        if (FParamObject) WritableBlob()->Clear();
        return;
    }
    TParam::Clear();
}

Variant TDAParam::Value() const {
    if (!IsBlob()) return TParam::Value();
    if (IsNull()) return Variant::Null();
    TBlob* blob = CheckedBlob();
    // Wide text stays wide: its single-byte form may lose characters.
    if (blob->IsUnicode()) return Variant(blob->GetAsWideString());
    return Variant(blob->GetAsAnsiString());
}

void TDAParam::SetValue(const Variant& V) {
    // An untyped parameter takes a type from the variant only when that type holds an object.
    // Every other type is left to the platform part.
    if (DataType() == db::ftUnknown && !IsNullOrEmpty(V)) {
        const TFieldType type = db::VarTypeToDataType(V.VType());
        if (IsObjectDataType(type)) SetDataType(type);
    }
    if (!IsBlob()) {
        // SetParamObject does not type a parameter, so an untyped one may still hold an object. It
        // is dropped before a plain value is stored.
        if (DataType() == db::ftUnknown && FParamObject) FreeObject();
        TParam::SetValue(V);
        return;
    }
    // Byte arrays are stored as bytes and OLE strings as wide text. Anything else goes through
    // VarToStr: an integer 5 is stored as "5".
    TBlob* blob = WritableBlob();
    if (IsNullOrEmpty(V))
        blob->Clear();
    else if (V.IsByteArray())
        blob->SetAsBytes(V.AsBytes());
    else if (V.VType() == rtl::varOleStr)
        blob->SetAsWideString(V.AsWideString());
    else
        blob->SetAsAnsiString(rtl::VarToStr(V));
    SetBound(true);
}

// Both accessors go through the virtual text pair, so a descendant overrides reading and writing
// in one place.
AnsiString TDAParam::AsString() const { return ReadAsText(); }

void TDAParam::SetAsString(const AnsiString& V) { WriteAsText(V); }

AnsiString TDAParam::ReadAsText() const {
    // Null reads as an empty string for every type, before any conversion.
    if (IsNull()) return {};
    if (IsBlob()) return CheckedBlob()->GetAsAnsiString();
    if (IsDateText()) return rtl::DateToStr(TParam::AsDateTime());
    return TParam::AsString();
}

// A date or a date and time reads as the locale's short date: the value itself goes to the
// provider as a date, never through this text.
bool TDAParam::IsDateText() const { return DataType() == db::ftDate || DataType() == db::ftDateTime; }

void TDAParam::WriteAsText(const AnsiString& V) {
    if (IsBlob()) {
        WritableBlob()->SetAsAnsiString(V);
        SetBound(true);
        return;
    }
    const TFieldType type = DataType();
    // Wide and fixed wide strings keep their type. Any other type becomes ftString, so an
    // ftInteger parameter written "12" turns into ftString "12".
    SetDataType(type == db::ftWideString || type == db::ftFixedWideChar ? type : db::ftString);
    TParam::SetAsString(V);
}

// Null reads as empty. Dates use the same short-date text as ReadAsText, widened.
WideString TDAParam::AsWideString() const {
    if (IsNull()) return {};
    if (IsBlob()) return CheckedBlob()->GetAsWideString();
    if (IsDateText()) return rtl::AnsiToWide(ReadAsText());
    return TParam::AsWideString();
}

void TDAParam::SetAsWideString(const WideString& V) {
    if (IsBlob()) {
        WritableBlob()->SetAsWideString(V);
        SetBound(true);
        return;
    }
    // A non-blob parameter always becomes ftWideString, even ftFixedWideChar, unlike WriteAsText.
    SetDataType(db::ftWideString);
    TParam::SetAsWideString(V);
}

int32_t TDAParam::AsInteger() const {
    // A blob's text is converted through a Variant, so "42" reads as 42. Null reads as 0 instead
    // of raising.
    if (IsBlob()) return IsNull() ? 0 : Value().AsInteger();
    return TParam::AsInteger();
}

// SetAsInteger is non-virtual and forwards here, so descendants override this name.
void TDAParam::WriteAsInteger(int32_t V) {
    SetDataType(db::ftInteger);
    TParam::SetAsInteger(V);
}

void TDAParam::SetAsSmallInt(int16_t V) {
    SetDataType(db::ftSmallint);
    TParam::SetAsSmallInt(V);
}

void TDAParam::SetAsWord(uint16_t V) {
    SetDataType(db::ftWord);
    TParam::SetAsWord(V);
}

double TDAParam::AsFloat() const {
    if (IsBlob()) return IsNull() ? 0.0 : Value().AsDouble();
    return TParam::AsFloat();
}

void TDAParam::SetAsFloat(double V) {
    SetDataType(db::ftFloat);
    TParam::SetAsFloat(V);
}

int64_t TDAParam::AsLargeInt() const {
    // Null returns 0 for every type, before the platform part is asked.
    if (IsNull()) return 0;
    if (IsBlob()) return Value().AsInt64();
    return TParam::AsLargeInt();
}

void TDAParam::SetAsLargeInt(int64_t V) {
    SetDataType(db::ftLargeint);
    TParam::SetAsLargeInt(V);
}

void TDAParam::SetAsBlob(const rtl::TBytes& V) {
    // When the type is already ftBlob, the existing object stays and WritableBlob copies it if
    // shared.
    SetDataType(db::ftBlob);
    WritableBlob()->SetAsBytes(V);
    SetBound(true);
}

void TDAParam::SetAsMemo(const AnsiString& V) {
    SetDataType(db::ftMemo);
    CheckedBlob();
    WritableBlob()->SetAsAnsiString(V);
    SetBound(true);
}

TBlob* TDAParam::AsBlobRef() {
    // Only an untyped parameter is retyped. A typed one keeps its type and gets null back when
    // that type has no object.
    if (DataType() == db::ftUnknown) {
        if (dynamic_cast<TBlob*>(FParamObject.get())) {
            // An untyped parameter already holding a blob keeps it.
            SetPlatformDataType(db::ftBlob);
            FSubDataType = 0;
        } else {
            SetDataType(db::ftBlob);
        }
    }
    // The returned pointer carries no reference of its own.
    return IsObjectDataType() ? dynamic_cast<TBlob*>(FParamObject.get()) : nullptr;
}

void TDAParam::SetAsBlobRef(TBlob* Blob) {
    // Held across the type change, which may release Blob when it is the current object.
    const auto held = rtl::TSharedRef<TBlob>::Retain(Blob);
    // When the type is already ftBlob, SetDataType returns early and only SetParamObject replaces
    // the object. A null Blob leaves the parameter Null.
    SetDataType(db::ftBlob);
    SetParamObject(Blob);
}

TBlob* TDAParam::AsMemoRef() {
    if (DataType() == db::ftUnknown) {
        auto* blob = dynamic_cast<TBlob*>(FParamObject.get());
        // The wide-text flag of the held blob decides between ftWideMemo and ftMemo. With no blob
        // the type is ftMemo.
        const TFieldType type = blob && blob->IsUnicode() ? db::ftWideMemo : db::ftMemo;
        if (blob) {
            SetPlatformDataType(type);
            FSubDataType = 0;
        } else {
            SetDataType(type);
        }
    }
    return IsObjectDataType() ? dynamic_cast<TBlob*>(FParamObject.get()) : nullptr;
}

void TDAParam::SetAsMemoRef(TBlob* Blob) {
    const auto held = rtl::TSharedRef<TBlob>::Retain(Blob);
    // A null Blob gives ftMemo and leaves the parameter Null.
    SetDataType(Blob && Blob->IsUnicode() ? db::ftWideMemo : db::ftMemo);
    SetParamObject(Blob);
}

rtl::TSQLTimeStamp TDAParam::AsSQLTimeStamp() const { return TParam::AsSQLTimeStamp(); }

void TDAParam::SetAsSQLTimeStamp(const rtl::TSQLTimeStamp& V) {
    SetDataType(db::ftTimeStamp);
    TParam::SetAsSQLTimeStamp(V);
}

void TDAParam::SetAsCurrency(rtl::Currency V) {
    SetDataType(db::ftCurrency);
    TParam::SetAsCurrency(V);
}

void TDAParam::SetAsBCD(rtl::Currency V) {
    SetDataType(db::ftBCD);
    TParam::SetAsBCD(V);
}

void TDAParam::SetAsFMTBCD(const rtl::TBcd& V) {
    SetDataType(db::ftFMTBcd);
    TParam::SetAsFMTBCD(V);
}

void TDAParam::SetAsBoolean(bool V) {
    SetDataType(db::ftBoolean);
    TParam::SetAsBoolean(V);
}

void TDAParam::SetAsDate(rtl::TDateTime V) {
    SetDataType(db::ftDate);
    TParam::SetAsDate(V);
}

void TDAParam::SetAsTime(rtl::TDateTime V) {
    SetDataType(db::ftTime);
    TParam::SetAsTime(V);
}

void TDAParam::SetAsDateTime(rtl::TDateTime V) {
    SetDataType(db::ftDateTime);
    TParam::SetAsDateTime(V);
}

void TDAParam::SetAsBytes(const rtl::TBytes& V) {
    SetDataType(db::ftVarBytes);
    TParam::SetAsBytes(V);
}

void TDAParam::SetText(const AnsiString& V) {
    if (IsBlob()) {
        WritableBlob()->SetAsAnsiString(V);
        SetBound(true);
        return;
    }
    if (DataType() == db::ftUnknown) SetDataType(db::ftString);
    TParam::SetText(V);
}

void TDAParam::AssignFieldValue(db::TField* Field, const Variant& V) {
    // A null field changes nothing, Bound included.
    if (!Field) return;
    TFieldType type = Field->DataType();
    // Only a string field can be fixed-length: others skip the cast, which each post pays.
    auto* stringField =
        (type == db::ftString || type == db::ftWideString) && Field->InheritsFrom(&db::TStringField::StaticClass())
            ? static_cast<db::TStringField*>(Field)
            : nullptr;
    // The fixed flag marks fixed-length text and maps ftString to ftFixedChar and ftWideString to
    // ftFixedWideChar. A memo with Size 256 or more is typed as a plain string, for example an
    // ftMemo field of Size 300 becomes ftString.
    const bool fixed = stringField && stringField->FixedChar();
    if (type == db::ftString && fixed)
        type = db::ftFixedChar;
    else if (type == db::ftWideString && fixed)
        type = db::ftFixedWideChar;
    else if (type == db::ftMemo && Field->Size() >= 256)
        type = db::ftString;
    else if (type == db::ftWideMemo && Field->Size() >= 256)
        type = db::ftWideString;
    SetDataType(type);
    // Null or unassigned clears. Blob types go through SetValue into the blob. Plain types are
    // written with the platform part's conversion for the chosen type.
    if (IsNullOrEmpty(V))
        Clear();
    else if (IsBlob())
        SetValue(V);
    else
        SetTypedValue(type, V);
    SetBound(true);
}

void TDAParam::AssignField(db::TField* Field) {
    if (!Field) return;
    TParam::AssignField(Field);
    // The platform assignment sets its own size, and FSize is synced to it because Size() reports
    // FSize.
    FSize = TParam::Size();
}

void TDAParam::LoadFromStream(rtl::TStream& Stream, TFieldType DataType) {
    // Checked before anything changes, so a refused stream leaves the parameter as it was.
    if (!IsStreamDataType(DataType)) db::DatabaseError(store::SDataTypeNotSupported);
    // This assert is reached for a stream type this class holds no blob for, such as ftOraBlob in
    // the base class.
    if (!IsBlobDataType(DataType)) rtl::AssertFail(store::SDataTypeNotSupported, DBAccessUnit, __LINE__);
    SetDataType(DataType);
    // The load replaces the whole content. A blob shared with another holder is swapped for a
    // fresh one first.
    WritableBlob()->LoadFromStream(Stream);
    SetBound(true);
}

void TDAParam::AssignDAParam(const TDAParam* Source) {
    // The type is set first, so the object is freed or created before the platform copy brings
    // over name, direction and value.
    SetDataType(Source->DataType());
    TParam::AssignParam(Source);
    if (Source->IsObjectDataType()) {
        const bool bound = Bound();
        // The value is shared, not copied: both parameters hold a reference.
        SetParamObject(Source->FParamObject.get());
        SetBound(bound);
    }
    FSize = Source->FSize;
    FNational = Source->FNational;
    FEncryptor = Source->FEncryptor;
}

void TDAParam::AssignPlatformParam(const db::TParam* Source) {
    SetDataType(Source->DataType());
    if (!IsObjectDataType()) {
        // FSize is synced from the size the platform copy set.
        TParam::AssignParam(Source);
        FSize = TParam::Size();
        return;
    }
    // An object value cannot be copied by the platform part, so the source's value is written into
    // this parameter's own blob.
    if (Source->IsNull())
        Clear();
    else
        SetValue(Source->Value());
    SetBound(Source->Bound());
    SetName(Source->Name());
    // A direction already set here wins over the source's.
    if (ParamType() == db::ptUnknown) SetParamType(Source->ParamType());
    SetSize(Source->Size());
    SetPrecision(Source->Precision());
    SetNumericScale(Source->NumericScale());
}

void TDAParam::Assign(rtl::TPersistent* Source) {
    // Self-assignment returns at once. The steps below would otherwise free the object they then
    // copy from.
    if (Source == this) return;
    if (auto* da = dynamic_cast<TDAParam*>(Source)) {
        AssignDAParam(da);
        Changed(false);
    } else if (auto* param = dynamic_cast<db::TParam*>(Source)) {
        AssignPlatformParam(param);
        Changed(false);
    } else if (auto* field = dynamic_cast<db::TField*>(Source)) {
        // Unlike the parameter branches, no Changed notification is sent here.
        AssignField(field);
    } else if (auto* strings = dynamic_cast<rtl::TStrings*>(Source)) {
        // A string list becomes memo text, which forces the type to ftMemo.
        SetAsMemo(strings->Text());
    } else if (auto* persist = dynamic_cast<rtl::IStreamPersist*>(Source)) {
        // Refused before anything is saved: the parameter stays as it was.
        if (!IsStreamDataType(DataType())) db::DatabaseError(store::SDataTypeNotSupported);
        // The persistable object writes into memory, and the stream is rewound so LoadFromStream
        // reads from the start with the current type.
        rtl::TMemoryStream stream;
        persist->SaveToStream(stream);
        stream.SetPosition(0);
        LoadFromStream(stream, DataType());
    } else {
        TParam::Assign(Source);
    }
}

bool TDAParam::IsEqual(const db::TParam* Other) const {
    if (!Other) return false;
    auto* da = dynamic_cast<const TDAParam*>(Other);
    // Size and National are compared only when Other is also a TDAParam.
    if (da && (FSize != da->FSize || FNational != da->FNational)) return false;
    // When neither side is a blob, the platform comparison decides.
    if (!IsBlob() && !(da && da->IsBlob())) return TParam::IsEqual(Other);
    if (Name() != Other->Name() || DataType() != Other->DataType() || ParamType() != Other->ParamType() ||
        Bound() != Other->Bound() || IsNull() != Other->IsNull())
        return false;
    if (IsNull()) return true;
    // The same shared object is equal without comparing contents.
    if (da && da->FParamObject == FParamObject) return true;
    // Otherwise the blob contents are compared through their text values.
    return rtl::VarSameValue(Value(), Other->Value());
}

// =============================================================================================
// TDAParams

TDAParams::TDAParams(rtl::TPersistent* Owner) : TParams(Owner, TDAParam::StaticClass()) {}

// Lets a descendant collection supply its own item class. The static casts below rely on that
// class being TDAParam or a descendant.
TDAParams::TDAParams(rtl::TPersistent* Owner, const rtl::TCollectionItemClass& ItemClass) : TParams(Owner, ItemClass) {}

TDAParam* TDAParams::ParamByName(const AnsiString& Name) const {
    return static_cast<TDAParam*>(TParams::ParamByName(Name));
}

TDAParam* TDAParams::FindParam(const AnsiString& Name) const {
    return static_cast<TDAParam*>(TParams::FindParam(Name));
}

TDAParam* TDAParams::CreateParam(TFieldType FieldType, const AnsiString& Name, db::TParamType ParamType) {
    // Add creates an untyped item. SetDataType then creates the object for an object type.
    auto* param = static_cast<TDAParam*>(Add());
    param->SetName(Name);
    param->SetDataType(FieldType);
    param->SetParamType(ParamType);
    return param;
}

void TDAParams::Unbind() {
    // HeldObject is used so that a descendant's GetParamObject is not asked to build or refill a
    // provider object. Only objects actually held are disconnected.
    for (int i = 0; i < Count(); ++i)
        if (store::TSharedObject* obj = Items(i)->HeldObject()) obj->Disconnect();
}

bool TDAParams::IsEqual(const db::TParams* Other) const {
    // Equality is position by position, so the same parameters in another order compare unequal. A
    // null Other is unequal.
    if (!Other || Other->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i)->IsEqual(Other->Items(i))) return false;
    return true;
}

void TDAParams::Update(rtl::TCollectionItem* Item) {
    // The first change in watched mode switches binding to by-name.
    if (FParamsChangeType == pbWatched) FParamsChangeType = pbByName;
    // While FNeedsUpdateItem is false, change notifications stop here and do not reach the base
    // collection.
    if (FNeedsUpdateItem) TParams::Update(Item);
}

// =============================================================================================
// Parameters and descriptors

namespace {

// Types whose descriptor needs a length. A size of 0 for them is replaced in WriteParamDesc.
bool IsSizedType(TFieldType T) {
    switch (T) {
        case db::ftString:
        case db::ftBytes:
        case db::ftVarBytes:
        case db::ftFixedChar:
        case db::ftWideString:
        case db::ftFixedWideChar: return true;
        default: return false;
    }
}

bool IsMemoType(TFieldType T) { return T == db::ftMemo || T == db::ftWideMemo; }

// An unknown direction counts as input.
bool IsInputParam(db::TParamType T) { return T == db::ptUnknown || T == db::ptInput || T == db::ptInputOutput; }

// Counts elements: bytes for byte arrays, wide characters for OLE strings, single-byte characters
// otherwise. Other values are measured by their text, so a date counts the characters of its
// short-date text.
int32_t ValueLength(const TDAParam& Param) {
    if (Param.IsNull()) return 0;
    const Variant value = Param.Value();
    if (value.IsByteArray()) return static_cast<int32_t>(value.AsBytes().size());
    if (value.VType() == rtl::varOleStr) return static_cast<int32_t>(value.WideRef().size());
    if (value.VType() == rtl::varString) return static_cast<int32_t>(value.StrRef().size());
    return static_cast<int32_t>(Param.AsString().size());
}

}  // namespace

void WriteParamDesc(const TDAParam& Param, TParamDesc& Desc, const store::TFieldTypeMap& Map,
                    const TParamDescOptions& Options) {
    Desc.SetName(Param.Name());
    // ftUnknown maps to the unknown code directly, without consulting Map.
    Desc.SetDataType(Param.DataType() == db::ftUnknown ? store::mdtUnknown : Map.GetDataType(Param.DataType()));
    Desc.SetSubDataType(Param.SubDataType());
    Desc.SetNational(Param.National());
    Desc.SetEncryptor(Param.Encryptor());
    Desc.SetParamType(static_cast<uint8_t>(Param.ParamType()));
    Desc.SetIsBound(Param.Bound());
    // An explicit size always wins. For a sized type with size 0, an input value's length is used,
    // then DefaultSize. For example, ptInput "hello" gives 5, an empty input gives DefaultSize,
    // and ptInputOutput always gives DefaultSize.
    int32_t size = Param.Size();
    if (size == 0 && IsSizedType(Param.DataType())) {
        const bool input =
            Param.ParamType() == db::ptInput || (Param.ParamType() == db::ptUnknown && !Options.InOutParamSupported);
        if (input) size = ValueLength(Param);
        if (size == 0) size = Options.DefaultSize;
    }
    Desc.SetSize(size);
}

void WriteParamValue(TDAParam& Param, TParamDesc& Desc, const TParamDescOptions& Options) {
    if (Param.IsObjectDataType()) {
        // An output blob starts the execution empty. Through WritableBlob a shared blob is
        // swapped, not emptied, so other holders keep their content.
        if (Param.ParamType() == db::ptOutput && Param.IsBlob()) Param.Clear();
        // Asked for once: a parameter may hand out a provider's object it fills afresh on each
        // request, which would undo the conversion below.
        store::TSharedObject* obj = Param.GetParamObject();
        auto* blob = dynamic_cast<TBlob*>(obj);
        if (blob && Options.ConvertEOL && IsMemoType(Param.DataType()) && Param.ParamType() == db::ptInput) {
            // The conversion is the statement's business: a blob shared with a record or another
            // parameter is copied first so that the holder's text stays as it was.
            if (blob->RefCount() > 1) {
                // Adopt takes the new object's first reference. SetParamObject adds the
                // parameter's own reference, so the copy outlives this local.
                const auto copy = rtl::TSharedRef<TBlob>::Adopt(store::CreateSharedObject<TBlob>(blob->IsUnicode()));
                copy->SetAsBytes(blob->GetAsBytes());
                Param.SetParamObject(copy.get());
                blob = copy.get();
                obj = blob;
            }
            // The line breaks are collapsed in place, in the blob the parameter now holds alone.
            blob->CollapseLineBreaks();
        }
        // The descriptor receives the raw object. Its nullness is read after any clearing above.
        Desc.SetObject(obj);
        Desc.SetNull(Param.IsNull());
        return;
    }
    Desc.SetConvertEOL(Options.ConvertEOL);
    Variant value = Param.Value();
    if (IsInputParam(Param.ParamType()) && !IsNullOrEmpty(value)) {
        if (Param.DataType() == db::ftDate && value.VType() == rtl::varDate)
            value = Variant::FromDate(std::floor(value.AsDateTime()));
        const store::TMemDataType descType = Desc.GetDataType();
        // A byte column given text receives the single-byte characters of that text as bytes.
        if ((descType == store::mdtBytes || descType == store::mdtVarBytes) &&
            (value.VType() == rtl::varString || value.VType() == rtl::varOleStr)) {
            const AnsiString text = rtl::VarToStr(value);
            value = Variant::FromBytes(rtl::TBytes(text.begin(), text.end()));
        }
    }
    Desc.SetValue(Variant());
    Desc.SetValue(value);
}

void ReadParamDesc(TDAParam& Param, const TParamDesc& Desc, const store::TFieldTypeMap& Map) {
    Param.SetName(Desc.GetName());
    // Setting the type creates an empty object for an object type, ready for ReadParamValue.
    Param.SetDataType(Desc.GetDataType() == store::mdtUnknown ? db::ftUnknown : Map.GetFieldType(Desc.GetDataType()));
    Param.SetParamType(static_cast<db::TParamType>(Desc.GetParamType()));
    Param.SetSize(Desc.GetSize());
}

void ReadParamValue(TDAParam& Param, const TParamDesc& Desc, bool ConvertEOL) {
    if (!Param.IsObjectDataType()) {
        Param.SetValue(Desc.GetValue());
        return;
    }
    // A Null result empties the blob rather than dropping it.
    if (Desc.GetNull()) {
        Param.Clear();
        return;
    }
    // Compared with the object held, not one handed out: asking for that may refill the
    // provider's object from the parameter and lose what the execution left in it.
    store::TSharedObject* obj = Desc.GetObject();
    // When the provider filled an object of its own, the parameter takes a reference to it. The
    // parameter's own object is then released.
    if (obj && obj != Param.HeldObject()) Param.SetParamObject(obj);
    auto* blob = dynamic_cast<TBlob*>(Param.GetParamObject());
    // The reverse of the collapse in WriteParamValue, done after the value is back in the
    // parameter.
    if (blob && ConvertEOL && IsMemoType(Param.DataType())) blob->ExpandLineBreaks();
    Param.SetBound(true);
}

// =============================================================================================
// "ParamData"

namespace {

// Indexed by the TFieldType value, so the order must follow the enumeration. These names are what
// forms store.
const char* const FieldTypeIdents[db::FieldTypeCount] = {
    "ftUnknown",     "ftString",    "ftSmallint",  "ftInteger",       "ftWord",     "ftBoolean",      "ftFloat",
    "ftCurrency",    "ftBCD",       "ftDate",      "ftTime",          "ftDateTime", "ftBytes",        "ftVarBytes",
    "ftAutoInc",     "ftBlob",      "ftMemo",      "ftGraphic",       "ftFmtMemo",  "ftParadoxOle",   "ftDBaseOle",
    "ftTypedBinary", "ftCursor",    "ftFixedChar", "ftWideString",    "ftLargeint", "ftADT",          "ftArray",
    "ftReference",   "ftDataSet",   "ftOraBlob",   "ftOraClob",       "ftVariant",  "ftInterface",    "ftIDispatch",
    "ftGuid",        "ftTimeStamp", "ftFMTBcd",    "ftFixedWideChar", "ftWideMemo", "ftOraTimeStamp", "ftOraInterval"};

// Indexed by the TParamType value.
const char* const ParamTypeIdents[] = {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"};

[[noreturn]] void InvalidProperty() { throw rtl::EReadError("Invalid property value"); }

template <size_t N>
int IdentIndex(const char* const (&Idents)[N], const Variant& Value) {
    if (Value.VType() != rtl::varString && Value.VType() != rtl::varOleStr) InvalidProperty();
    const AnsiString text = rtl::VarToStr(Value);
    for (size_t i = 0; i < N; ++i)
        if (text == Idents[i]) return static_cast<int>(i);
    InvalidProperty();
}

int IntegerProperty(const Variant& Value) {
    // A conversion failure is reported as the form reader's invalid-property error instead.
    try {
        return Value.AsInteger();
    } catch (const rtl::Exception&) {
        InvalidProperty();
    }
}

// One streamed item, collected before the collection is touched. HasValue tells an absent Value
// from a streamed Null.
struct TReadParam {
    TFieldType DataType = db::ftUnknown;
    AnsiString Name;
    db::TParamType ParamType = db::ptUnknown;
    int Size = 0;
    bool HasValue = false;
    Variant Value;
};

}  // namespace

std::vector<TStreamedItem> WriteParamData(const TDAParams& Params) {
    std::vector<TStreamedItem> items;
    for (int i = 0; i < Params.Count(); ++i) {
        const TDAParam* param = Params.Items(i);
        TStreamedItem item;
        const int type = static_cast<int>(param->DataType());
        // Types above MaxStreamedDataType have no identifier, so they are written as "ExtDataType"
        // with the raw number instead of "DataType".
        const bool standard = type >= 0 && type <= MaxStreamedDataType;
        if (standard) item.push_back({"DataType", Variant(AnsiString(FieldTypeIdents[type]))});
        item.push_back({"Name", Variant(param->Name())});
        item.push_back({"ParamType", Variant(AnsiString(ParamTypeIdents[param->ParamType()]))});
        // A zero size is omitted; the reader defaults it to 0.
        if (param->Size() != 0) item.push_back({"Size", Variant(static_cast<int32_t>(param->Size()))});
        // Only a bound parameter writes its value, and array values are never written.
        if (param->Bound()) {
            const Variant value = param->Value();
            if (!value.IsArray()) item.push_back({"Value", value});
        }
        if (!standard) item.push_back({"ExtDataType", Variant(static_cast<int32_t>(type))});
        items.push_back(std::move(item));
    }
    return items;
}

void ReadParamData(TDAParams& Params, const std::vector<TStreamedItem>& Items) {
    // Everything is read before the collection changes.
    std::vector<TReadParam> read;
    // Every item is parsed first. A bad property raises here, while the collection is still
    // unchanged.
    for (const TStreamedItem& item : Items) {
        TReadParam p;
        for (const TStreamedProperty& prop : item) {
            if (prop.Name == "DataType")
                p.DataType = static_cast<TFieldType>(IdentIndex(FieldTypeIdents, prop.Value));
            else if (prop.Name == "ExtDataType")
                p.DataType = static_cast<TFieldType>(IntegerProperty(prop.Value));
            else if (prop.Name == "Name")
                p.Name = rtl::VarToStr(prop.Value);
            else if (prop.Name == "ParamType")
                p.ParamType = static_cast<db::TParamType>(IdentIndex(ParamTypeIdents, prop.Value));
            else if (prop.Name == "Size")
                p.Size = IntegerProperty(prop.Value);
            else if (prop.Name == "Value") {
                p.HasValue = true;
                p.Value = prop.Value;
            } else
                InvalidProperty();
        }
        read.push_back(std::move(p));
    }
    // TryFinally ends the update even when a setter raises partway through.
    Params.BeginUpdate();
    rtl::TryFinally(
        [&] {
            Params.Clear();
            for (const TReadParam& p : read) {
                auto* param = static_cast<TDAParam*>(Params.Add());
                // The type is set first so that an object type has its blob before the value is
                // written.
                param->SetDataType(p.DataType);
                param->SetName(p.Name);
                param->SetParamType(p.ParamType);
                param->SetSize(p.Size);
                if (p.HasValue) param->SetValue(p.Value);
                // Only bound parameters carry a value, so one without it was not bound.
                param->SetBound(p.HasValue);
            }
        },
        [&] { Params.EndUpdate(); });
}

bool ParamDataNeedsWriting(const TDAParams& Params, const TDAParams* Ancestor) {
    // With an ancestor, only a difference from it is written. Without one, only a non-empty
    // collection is.
    if (Ancestor) return !Params.IsEqual(Ancestor);
    return Params.Count() > 0;
}

}  // namespace daccess
