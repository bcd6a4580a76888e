// The memory dataset: type map, service base, open and close, field definitions, record buffers
// and bookmarks, field values and calculated fields kept in the store.
#include "data/store/MemDS.h"

#include <cstring>

#include "data/store/DAConsts.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {

using namespace db;

namespace {

// Reads a T from any byte position by copying, so record-info fields at arbitrary offsets in a
// byte buffer can be read without alignment or aliasing trouble. For example,
// LoadAt<int32_t>(Buffer + 56) yields the four bytes at offsets 56 to 59 as one int32_t.
template <class T>
T LoadAt(const uint8_t* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The write counterpart of LoadAt: copies the bytes of v to p, with no alignment needed at p.
template <class T>
void StoreAt(uint8_t* p, T v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// Offsets inside the record info.
constexpr int riRecNo = 0;
// The record info that follows the store's record in each buffer holds the record number as an
// int32_t in bytes 0 to 3, then one byte each for the update status, the bookmark flag and the
// flag that marks a buffer holding references to complex fields.
constexpr int riStatus = 4;
constexpr int riBookmarkFlag = 5;
constexpr int riRefs = 6;

// One-byte integers (stored in a one-byte slot, or delivered by a converter) reach the fields as
// the 16-bit values their field class reads.
bool IsByteValue(TMemDataType Type, bool Converted, const TFieldDesc* Desc) noexcept {
    // For example, an mdtInt8 descriptor of Size 1 gives true, so GetFieldValue widens the byte to
    // int16 and PutFieldValue narrows it back. An mdtInt8 descriptor with a wider slot that is not
    // converted gives false and is copied unchanged.
    return (Type == mdtInt8 || Type == mdtUInt8) && (Converted || Desc->Size == 1);
}

// Gives access to the store's own test whether a bookmarked item still holds its row.
struct TItemAccess : TMemData {
    using TMemData::ItemInUse;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFieldTypeMap

TFieldType TFieldTypeMap::GetFieldType(TMemDataType DataType) const {
    // Both one-byte integer types become ftSmallint, which is why field values of those types
    // travel as 16-bit values. Any data type not listed ends in an assertion failure, so a new
    // store type needs a case here.
    switch (DataType) {
        case mdtUnknown: return ftUnknown;
        case mdtString:
        case mdtExtString: return ftString;
        case mdtInt8:
        case mdtInt16:
        case mdtUInt8: return ftSmallint;
        case mdtInt32: return ftInteger;
        case mdtFloat: return ftFloat;
        case mdtDate: return ftDate;
        case mdtTime: return ftTime;
        case mdtDateTime: return ftDateTime;
        case mdtUInt16: return ftWord;
        case mdtBoolean: return ftBoolean;
        case mdtInt64:
        case mdtUInt32: return ftLargeint;
        case mdtCurrency: return ftCurrency;
        case mdtBlob: return ftBlob;
        case mdtMemo: return ftMemo;
        case mdtObject: return ftADT;
        case mdtReference: return ftReference;
        case mdtArray: return ftArray;
        case mdtTable: return ftDataSet;
        case mdtVariant: return ftVariant;
        case mdtBytes: return ftBytes;
        case mdtVarBytes:
        case mdtExtVarBytes: return ftVarBytes;
        case mdtWideString:
        case mdtExtWideString: return ftWideString;
        case mdtBCD: return ftBCD;
        case mdtFmtBCD: return ftFMTBcd;
        case mdtGuid: return ftGuid;
        case mdtWideMemo: return ftWideMemo;
        case mdtSQLTimeStamp: return ftTimeStamp;
        case mdtCursor: return ftCursor;
        default: rtl::AssertFail(SUnknownDataType, MemDSUnit, __LINE__);
    }
}

// The table is indexed by the ordinal of TFieldType, so its entries must stay in the enumeration's
// order. A 0 entry marks a field type the store cannot hold, and an ordinal outside the table also
// gives 0.
TMemDataType TFieldTypeMap::GetDataType(TFieldType FieldType) const {
    static constexpr TMemDataType Table[FieldTypeCount] = {
        0,                // ftUnknown
        mdtString,        // ftString
        mdtInt16,         // ftSmallint
        mdtInt32,         // ftInteger
        mdtUInt16,        // ftWord
        mdtBoolean,       // ftBoolean
        mdtFloat,         // ftFloat
        mdtCurrency,      // ftCurrency
        mdtBCD,           // ftBCD
        mdtDate,          // ftDate
        mdtTime,          // ftTime
        mdtDateTime,      // ftDateTime
        mdtBytes,         // ftBytes
        mdtVarBytes,      // ftVarBytes
        mdtInt32,         // ftAutoInc
        mdtBlob,          // ftBlob
        mdtMemo,          // ftMemo
        0,                // ftGraphic
        0,                // ftFmtMemo
        0,                // ftParadoxOle
        0,                // ftDBaseOle
        0,                // ftTypedBinary
        mdtCursor,        // ftCursor
        mdtString,        // ftFixedChar
        mdtWideString,    // ftWideString
        mdtInt64,         // ftLargeint
        mdtObject,        // ftADT
        mdtArray,         // ftArray
        mdtReference,     // ftReference
        mdtTable,         // ftDataSet
        0,                // ftOraBlob
        0,                // ftOraClob
        mdtVariant,       // ftVariant
        0,                // ftInterface
        0,                // ftIDispatch
        mdtGuid,          // ftGuid
        mdtSQLTimeStamp,  // ftTimeStamp
        mdtFmtBCD,        // ftFMTBcd
        mdtWideString,    // ftFixedWideChar
        mdtWideMemo,      // ftWideMemo
        0,                // ftOraTimeStamp
        0,                // ftOraInterval
    };
    int i = static_cast<int>(FieldType);
    return i >= 0 && i < FieldTypeCount ? Table[i] : 0;
}

// A function-local static: built on the first call and shared by every dataset that uses the
// default map.
const TFieldTypeMap& TFieldTypeMap::Instance() {
    static const TFieldTypeMap map;
    return map;
}

// ---------------------------------------------------------------------------------------------
// TDataSetService

TDataSetService* TDataSetServiceClass::Create(TMemDataSet* /*DataSet*/) const { rtl::AbstractError(); }

// Only the dataset is recorded here; the updater is created in AfterConstruction, once the object
// is complete.
TDataSetService::TDataSetService(TMemDataSet* DataSet) : FDataSet(DataSet) {}

TDataSetService::~TDataSetService() = default;

// The updater needs a fully constructed service, hence its creation in the second construction
// phase rather than in the constructor.
void TDataSetService::AfterConstruction() {
    TObject::AfterConstruction();
    NewUpdater();
}

// The new updater is created with this service and handed to AssignUpdater, which takes ownership
// of it.
void TDataSetService::NewUpdater() { AssignUpdater(rtl::Create<TDataSetUpdater>(this)); }

// Otherwise the owning pointer frees the previous updater and holds the new one.
void TDataSetService::AssignUpdater(TDataSetUpdater* Updater) {
    // The one held already stays: freeing it first would leave the service pointing at nothing.
    if (Updater == FUpdater.get()) return;
    FUpdater.reset(Updater);
}

void TDataSetService::UnimplementedOperation1() { rtl::AssertFail(SAssertionFailure, MemDSUnit, __LINE__); }

void TDataSetService::UnimplementedOperation2() { rtl::AssertFail(SAssertionFailure, MemDSUnit, __LINE__); }

// Maps a field type to the field class that represents it; several legacy and Oracle types share
// one class, for example ftOraClob with ftMemo. Types without a class give nullptr.
TFieldClass TDataSetService::GetFieldClass(TFieldType FieldType) {
    switch (FieldType) {
        case ftString:
        case ftFixedChar:
        case ftOraInterval: return &TStringField::StaticClass();
        case ftSmallint: return &TSmallintField::StaticClass();
        case ftInteger: return &TIntegerField::StaticClass();
        case ftWord: return &TWordField::StaticClass();
        case ftBoolean: return &TBooleanField::StaticClass();
        case ftFloat: return &TFloatField::StaticClass();
        case ftCurrency: return &TCurrencyField::StaticClass();
        case ftBCD: return &TBCDField::StaticClass();
        case ftDate: return &TDateField::StaticClass();
        case ftTime: return &TTimeField::StaticClass();
        case ftDateTime: return &TDateTimeField::StaticClass();
        case ftBytes: return &TBytesField::StaticClass();
        case ftVarBytes: return &TVarBytesField::StaticClass();
        case ftAutoInc: return &TAutoIncField::StaticClass();
        case ftBlob:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob: return &TBlobField::StaticClass();
        case ftMemo:
        case ftOraClob: return &TMemoField::StaticClass();
        case ftGraphic: return &TGraphicField::StaticClass();
        case ftWideString:
        case ftFixedWideChar: return &TWideStringField::StaticClass();
        case ftLargeint: return &TLargeintField::StaticClass();
        case ftADT: return &TADTField::StaticClass();
        case ftArray: return &TArrayField::StaticClass();
        case ftReference: return &TReferenceField::StaticClass();
        case ftDataSet: return &TDataSetField::StaticClass();
        case ftVariant: return &TVariantField::StaticClass();
        case ftInterface: return &TInterfaceField::StaticClass();
        case ftIDispatch: return &TIDispatchField::StaticClass();
        case ftGuid: return &TGuidField::StaticClass();
        case ftTimeStamp:
        case ftOraTimeStamp: return &TSQLTimeStampField::StaticClass();
        case ftFMTBcd: return &TFMTBCDField::StaticClass();
        case ftWideMemo: return &TWideMemoField::StaticClass();
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Construction and the store

TMemDataSet::TMemDataSet(rtl::TComponent* AOwner) : TDataSet(AOwner) {
    // Every dataset owns a detail data link from construction onwards; the destructor and
    // BeforeDestruction release it.
    FDataLink.reset(rtl::Create<TDADetailDataLink>(this));
}

// Order matters: the service goes before the store, since the service and its updater point at
// field descriptions the store owns, so they must not outlive them.
TMemDataSet::~TMemDataSet() {
    FDetailTimer.reset();
    FDataLink.reset();
    FDataSetService.reset();
    FIRecordSet.reset();
}

// Timer and link are released before the base teardown so that neither can reach a dataset that is
// being destroyed; UnPrepare then closes the dataset and unprepares the store.
void TMemDataSet::BeforeDestruction() {
    FDetailTimer.reset();
    FDataLink.reset();
    TDataSet::BeforeDestruction();
    try {
        UnPrepare();
    } catch (...) {
        // Going away regardless.
    }
}

// Most store operations start here, so calling them before a store is set is an assertion failure
// rather than a null dereference.
void TMemDataSet::CheckIRecordSet() const {
    if (!FIRecordSet) rtl::AssertFail(SAssertionFailure, MemDSUnit, __LINE__);
}

// Gives nullptr when the store is some other TData, so every caller of a TMemData-only feature
// tests the result.
TMemData* TMemDataSet::MemData() const noexcept { return dynamic_cast<TMemData*>(FIRecordSet.get()); }

void TMemDataSet::CreateIRecordSet() { SetIRecordSet(std::make_unique<TMemData>()); }

// The calculated-field mapping pairs descriptors of the old store, so it is cleared before any
// replacement. When the same store is handed in again, release stops the two owning pointers from
// freeing it twice.
void TMemDataSet::SetIRecordSet(std::unique_ptr<TData> Store) {
    FCalcFieldsMapping.clear();
    // Handing the dataset the store it holds already changes nothing.
    if (FIRecordSet.get() == Store.get())
        (void)Store.release();
    else
        FIRecordSet = std::move(Store);
    TData* Value = FIRecordSet.get();
    if (!Value) return;
    Value->SetCachedUpdates(FCachedUpdates);
    Value->SetLocalUpdate(FLocalUpdate);
    // Only modified, inserted and unmodified rows are shown: deleted rows held for cached updates
    // stay hidden.
    Value->SetVisibleStatuses(StatusBit(isModified) | StatusBit(isInserted) | StatusBit(isUnmodified));
    if (TMemData* md = MemData(); md && !FIndexFieldNames.empty()) md->SetIndexFieldNames(FIndexFieldNames);
    // The handlers capture this; the store is owned by the dataset and freed in its destructor, so
    // it never calls them after the dataset is gone.
    Value->InsertRecordEvent = [this](void* RecBuf) { DoInsertRecord(RecBuf); };
    Value->DeleteRecordEvent = [this] { DoDeleteRecord(); };
    Value->UpdateRecordEvent = [this](void* RecBuf) { DoUpdateRecord(RecBuf); };
    Value->ApplyRecordEvent = [this](uint8_t Kind, uint8_t& Action, bool Last) { DoApplyRecord(Kind, Action, Last); };
    Value->AfterRevertEvent = [this] { DoAfterRevertRecord(); };
    Value->AfterApplyEvent = [this] { DoAfterApplyUpdates(); };
    Value->BeforeCancelUpdatesEvent = [this] { DoBeforeCancelUpdates(); };
    // With default fields no descriptor counts as bound. Otherwise a descriptor is bound only when
    // a persistent data field carries its name.
    Value->FieldBoundFunc = [this](const TFieldDesc* Field) {
        if (DefaultFields()) return false;
        const TField* f = FindField(Field->Name);
        return f && f->FieldKind() == fkData;
    };
    // The calculated-field hooks are installed only when FCalcFieldsInStore is set at the moment
    // the store is assigned.
    if (FCalcFieldsInStore) {
        Value->AfterInitFieldsEvent = [this] { CalcFieldsToStore(); };
        Value->CalcRecordEvent = [this](void* Target, const void* Source) { CalculateRecordFields(Target, Source); };
        Value->CalcKeyFunc = [this](const TFieldDesc* Calculated) { return CalculatedFieldKey(Calculated); };
        // Brackets a pass over many records with one lookup pass, so lookups done for each record
        // share one setup.
        Value->BulkCalcEvent = [this](bool Begin) {
            if (Begin)
                BeginLookupPass();
            else
                EndLookupPass();
        };
    }
    SetLocalMasterDetail();
}

const TDataSetServiceClass& TMemDataSet::GetDataSetServiceClass() const { return TDataSetService::StaticClass(); }

// Same pattern as SetIRecordSet: reassigning the held service releases the duplicate owner instead
// of freeing the service.
void TMemDataSet::SetDataSetService(rtl::TOwnedPtr<TDataSetService> Value) {
    if (FDataSetService.get() == Value.get())
        (void)Value.release();
    else
        FDataSetService = std::move(Value);
}

// A service of another class than the one GetDataSetServiceClass now names is replaced; the old
// one is freed when the new one is assigned.
void TMemDataSet::CheckDataSetService() {
    const TDataSetServiceClass& cls = GetDataSetServiceClass();
    if (!FDataSetService || FDataSetService->ClassType() != &cls) SetDataSetService(rtl::Adopt(cls.Create(this)));
}

// The service is checked again and told after the reopen, in that order, so it sees the new
// descriptions.
void TMemDataSet::ReopenRecordSet() {
    CheckIRecordSet();
    FIRecordSet->Reopen();
    // A reopen re-creates the field descriptions the service and its updater point at.
    CheckDataSetService();
    FDataSetService->AfterRecordSetOpen();
}

const TFieldTypeMap& TMemDataSet::GetFieldTypeMapClass() const { return TFieldTypeMap::Instance(); }

bool TMemDataSet::Prepared() const { return FIRecordSet && FIRecordSet->Prepared(); }

// When the store is already prepared, nothing is rebuilt; otherwise the service and the field
// definitions follow the store's new descriptions.
void TMemDataSet::Prepare() {
    CheckIRecordSet();
    if (FIRecordSet->Prepared()) return;
    FIRecordSet->Prepare();
    CheckDataSetService();
    FDataSetService->AfterRecordSetOpen();
    CreateFieldDefsFromDescs();
}

// While the component is being destroyed, the field definitions are left untouched.
void TMemDataSet::UnPrepare() {
    if (Active()) Close();
    if (FIRecordSet) FIRecordSet->Unprepare();
    if (!ComponentState().Contains(rtl::csDestroying)) FieldDefs().SetUpdated(false);
}

// ---------------------------------------------------------------------------------------------
// Field definitions

bool TMemDataSet::FieldDefsNeedRefresh() {
    // True when the definitions are not marked updated or the store reports that its fields need
    // refreshing; false only when both are current.
    return !(FieldDefs().Updated() && !(FIRecordSet && FIRecordSet->NeedFieldsRefresh()));
}

// The incoming value of Name is ignored; it is always overwritten. For an array with
// ArrayDefsAsObjects, the name is the definition's name prefixed by its ancestors up to the
// nearest array, plus the index: a definition "Items" under "Order", for element 2, gives
// "Order.Items[2]". In every other case the name is just the index, "2".
void TMemDataSet::FieldDefFullName(TFieldDef* Def, int Index, WideString& Name, TObjectType* ObjType) {
    WideString index = rtl::AnsiToWide(std::to_string(Index));
    if (ArrayDefsAsObjects() && ObjType && ObjType->DataType == mdtArray) {
        WideString prefix = Def->Name();
        for (TFieldDef* p = Def->ParentDef(); p && p->DataType() != ftArray; p = p->ParentDef())
            prefix = p->Name() + u"." + prefix;
        Name = prefix + u"[" + index + u"]";
    } else {
        Name = index;
    }
}

// String-like types get at least one character: Length 0 gives size 1, Length 20 gives 20. Byte
// types take the length as it is, and all other types take 0, so their size comes from the type.
int TMemDataSet::FieldDefSize(TFieldType FieldType, int Length) const {
    switch (FieldType) {
        case ftString:
        case ftWideString:
        case ftGuid: return Length > 1 ? Length : 1;
        case ftBytes:
        case ftVarBytes: return Length;
        default: return 0;
    }
}

TFieldType TMemDataSet::FieldTypeOf(TMemDataType DataType) const {
    return GetFieldTypeMapClass().GetFieldType(DataType);
}

// Precision is the descriptor's Length and Scale is its Scale; only the types the switch in
// CreateFieldDefsFromDescs names use them.
TFieldType TMemDataSet::FieldDefParams(const TFieldDesc* Desc, int& Size, int& Precision, int& Scale) const {
    TFieldType ft = FieldTypeOf(Desc->DataType);
    Size = FieldDefSize(ft, Desc->Length);
    Precision = Desc->Length;
    Scale = Desc->Scale;
    return ft;
}

TFieldClass TMemDataSet::FieldClassFor(TFieldType FieldType) {
    CheckDataSetService();
    return FDataSetService->GetFieldClass(FieldType);
}

// Casts away const because looking up the class may have to create the service first.
TFieldClass TMemDataSet::FieldClassOfType(TFieldType FieldType) const {
    return const_cast<TMemDataSet*>(this)->FieldClassFor(FieldType);
}

// Only top-level data descriptors become definitions, but FieldNo is the descriptor's 1-based
// position in the full list. The update lock collects the whole rebuild into one change of the
// definitions.
void TMemDataSet::CreateFieldDefsFromDescs() {
    if (!FieldDefsNeedRefresh()) return;
    CheckIRecordSet();
    TFieldDefs& defs = FieldDefs();
    {
        rtl::TUpdateLock<TFieldDefs> lock(&defs);
        defs.Clear();
        const TFieldDescs& descs = FIRecordSet->Fields();
        for (int i = 0; i < descs.Count(); ++i) {
            TFieldDesc* d = descs[i];
            if (d->DescKind != fdkData || d->HasParent()) continue;
            int size = 0, precision = 0, scale = 0;
            TFieldType ft = FieldDefParams(d, size, precision, scale);
            // An unmapped data type stops the build by raising a database error.
            if (ft == ftUnknown) DatabaseError(SDataTypeNotSupported, this);
            TFieldDef* def = defs.AddFieldDef();
            def->SetName(d->Name);
            def->SetFieldNo(i + 1);
            def->SetDataType(ft);
            def->SetSize(size);
            // A descriptor's Required flag only carries over when the dataset's FRequiredFields
            // switch is on.
            def->SetRequired(d->Required && FRequiredFields);
            TFieldAttributes attrs = def->Attributes();
            if (d->ReadOnly) attrs.Include(faReadonly);
            if (d->Hidden) attrs.Include(faHiddenCol);
            if (d->Fixed) attrs.Include(faFixed);
            def->SetAttributes(attrs);
            switch (ft) {
                case ftSmallint:
                case ftInteger:
                case ftWord:
                case ftFloat:
                case ftLargeint: def->SetPrecision(precision); break;
                // For BCD the definition's Size holds the scale, not a byte count;
                // DefsDescribeStore compares it the same way.
                case ftBCD:
                case ftFMTBcd:
                    def->SetPrecision(precision);
                    def->SetSize(scale);
                    break;
                case ftADT:
                case ftArray:
                    if (d->ObjectType()) AddChildFieldDefs(d->ObjectType(), def);
                    break;
                default: break;
            }
        }
    }
    UpdateFieldDefList();
    // Marked updated only when the store has fields, so an empty store makes the next call
    // rebuild.
    defs.SetUpdated(FIRecordSet->FieldCount() > 0);
}

// A fixed array expands each attribute into one child per element, capped at 100; an object or a
// sparse array gets one child per attribute. A clash with an existing definition named "Def.name"
// is resolved by trying suffixes: "X", then "X_1", "X_2", and so on. Nested objects and arrays
// recurse.
void TMemDataSet::AddChildFieldDefs(TObjectType* ObjType, TFieldDef* Def) {
    int count = 1;
    if (ObjType->DataType == mdtArray && !SparseArrays()) count = ObjType->Size < 100 ? ObjType->Size : 100;
    for (int a = 0; a < ObjType->AttributeCount(); ++a) {
        TAttribute* attr = ObjType->Attributes(a);
        for (int e = 0; e < count; ++e) {
            TFieldType ft = FieldTypeOf(attr->DataType);
            WideString name = attr->Name;
            if (ObjType->DataType == mdtArray) FieldDefFullName(Def, e, name, ObjType);
            WideString base = name;
            for (int n = 1; FieldDefs().FindDef(Def->Name() + u"." + name); ++n)
                name = base + u"_" + rtl::AnsiToWide(std::to_string(n));
            TFieldDef* child = Def->ChildDefs()->AddFieldDef();
            child->SetName(name);
            child->SetDataType(ft);
            child->SetSize(ft == ftString || ft == ftWideString ? attr->Length : 0);
            child->SetRequired(false);
            if (Def->Attributes().Contains(faReadonly))
                child->SetAttributes(child->Attributes() + TFieldAttributes{faReadonly});
            if ((ft == ftADT || ft == ftArray) && attr->ObjectType) AddChildFieldDefs(attr->ObjectType, child);
        }
    }
}

// An inactive store is asked for its fields without opening. When the definitions were current,
// the old descriptor names are compared with the new ones by count and position, and any
// difference marks the definitions stale so that they are rebuilt.
void TMemDataSet::InitFieldDefsStep() {
    CheckIRecordSet();
    // An open record set already knows its fields: only the definitions are rebuilt.
    if (FIRecordSet->Active()) {
        CreateFieldDefsFromDescs();
        return;
    }
    bool wasUpdated = FieldDefs().Updated();
    std::vector<WideString> names;
    if (wasUpdated)
        for (const auto& d : FIRecordSet->Fields()) names.push_back(d->Name);
    FIRecordSet->ExplicitInitFields();
    if (wasUpdated) {
        bool changed = static_cast<int>(names.size()) != FIRecordSet->FieldCount();
        for (int i = 0; !changed && i < FIRecordSet->FieldCount(); ++i)
            changed = FIRecordSet->Fields()[i]->Name != names[static_cast<size_t>(i)];
        if (changed) FieldDefs().SetUpdated(false);
    }
    CheckDataSetService();
    FDataSetService->AfterRecordSetOpen();
    CreateFieldDefsFromDescs();
}

// ---------------------------------------------------------------------------------------------
// Open and close

void TMemDataSet::OpenCursorStep(bool InfoQuery) {
    // With InfoQuery only field information is wanted, so no old-values buffer is made.
    try {
        TDataSet::OpenCursorStep(InfoQuery);
    } catch (...) {
        // Nothing an open that failed saw may shape the next one.
        if (!InfoQuery && FIRecordSet) FIRecordSet->OpenRefused();
        throw;
    }
    if (InfoQuery) return;
    // FOldRecBuf is cleared before the free, so it never points at memory being released.
    TRecordBuffer old = FOldRecBuf;
    FOldRecBuf = nullptr;
    if (old) FreeRecordBuffer(old);
    // Sized by the FRecBufSize the open has set, so the old-values buffer matches the other record
    // buffers.
    FOldRecBuf = AllocRecordBuffer();
}

void TMemDataSet::OpenStep() {
    CheckIRecordSet();
    // The rows a provider reads while it opens come before the fields that a filter handler reads:
    // the filter is installed again and run over them once the fields stand.
    FIRecordSet->FilterFunc = nullptr;
    // A filter number of 0 with no filter text clears the text filter for the duration of the
    // open.
    FIRecordSet->SetTextFilter(0, nullptr);
    FIRecordSet->Open();
    CheckDataSetService();
    FDataSetService->AfterRecordSetOpen();
    CreateFieldDefsFromDescs();
    if (DefaultFields()) {
        CreateFields();
    } else {
        // For persistent fields only string data fields are reconciled: each is checked against
        // its definition and then takes the definition's size.
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            TFieldDef* def = FieldDefs()[i];
            if (def->DataType() != ftString) continue;
            TField* f = FindField(def->Name());
            if (!f || f->FieldKind() != fkData) continue;
            CheckFieldCompatibility(f, def);
            f->SetSize(def->Size());
        }
    }
    if (FNumberRange)
        for (int i = 0; i < FieldDefs().Count(); ++i) FDataSetService->SetNumberRange(FieldDefs()[i]);
    BindFields(true);
    const TFieldDescs& descs = FIRecordSet->Fields();
    // CalcFieldsToStore appends calculated descriptors after all others, so the last descriptor
    // tells whether any exist; with caching their values are computed once for every record here.
    if (descs.Count() > 0 && descs[descs.Count() - 1]->DescKind == fdkCalculated && FCacheCalcFields)
        if (TMemData* md = MemData()) md->CalcRecords();
    if (ObjectView()) {
        std::vector<TField*> all(Fields().begin(), Fields().end());
        BindObjectFields(all);
    }
    if (TMemData* md = MemData(); md && !md->SortColumns().empty()) md->SortItems();
    SetBookmarkSize(BookmarkSizeOfStore);
    // Buffer layout is store record, then the calculated area when it is not cached in the store,
    // then the record info, then the bookmark. For example, RecordSize 40 and CalcRecordSize 16
    // without caching give a record-info offset of 56; with caching it is 40.
    FRecInfoOffset =
        FCacheCalcFields ? FIRecordSet->RecordSize() : FIRecordSet->RecordSize() + FIRecordSet->CalcRecordSize();
    FBookmarkOffset = FRecInfoOffset + RecInfoSize;
    FRecBufSize = FBookmarkOffset + BookmarkSizeOfStore;
    FApplyingUpdates = false;
    // Runs the filter removed before the open, now that the fields exist.
    if (Filtered()) {
        InstallFilter();
        FIRecordSet->FilterUpdated();
    }
    // A detail dataset restricts itself to its master's current values once open.
    if (MasterIsActive() && UseMasterDetail()) {
        UpdateMasterValues();
        FIRecordSet->FilterUpdated();
    }
}

// Nested datasets already active are told the parent scrolled, so they follow the newly opened
// parent.
void TMemDataSet::AfterOpenStep() {
    TDataSet::AfterOpenStep();
    DataEvent(deDataSetChange, 0);
    for (TDataSet* nested : NestedDataSets())
        if (nested->Active()) nested->DataEvent(deParentScroll, 0);
}

// Complex fields of a row being inserted or edited are released from the active buffer here,
// because the store holds no other owner of them.
void TMemDataSet::CloseCursorStep() {
    // A pending detail refresh has nothing to refresh once closed.
    if (FDetailTimer) FDetailTimer->SetEnabled(false);
    if (FIRecordSet && FIRecordSet->HasComplexFields() && (FInserting || FEditing)) {
        // What an unfinished insert or edit created is owned by the active buffer alone.
        if (TRecordBuffer b = ActiveBuffer()) FIRecordSet->FreeComplexFields(b, FInserting);
    }
    FInserting = false;
    FEditing = false;
    // FreeRecordBuffer also nulls FOldRecBuf, so a later open allocates a fresh one.
    if (FOldRecBuf) FreeRecordBuffer(FOldRecBuf);
    TDataSet::CloseCursorStep();
}

void TMemDataSet::CloseStep() {
    BindFields(false);
    if (FIRecordSet) {
        FIRecordSet->Close();
        // The calculated descriptors may have gone with the store's fields.
        if (FIRecordSet->FieldCount() == 0) FCalcFieldsMapping.clear();
    }
}

bool TMemDataSet::CursorOpen() const { return FIRecordSet && FIRecordSet->Active(); }

namespace {

// Whether the field definitions, from which the fields were made, still describe the store's
// top-level data descriptors as CreateFieldDefsFromDescs would build them now.
bool DefsDescribeStore(TMemDataSet& DataSet, const TData& Store) {
    // Walks the descriptors with the same filter as CreateFieldDefsFromDescs, k tracking the next
    // definition. Any difference in name, field number, type or size, or a different count, gives
    // false.
    TFieldDefs& defs = DataSet.FieldDefs();
    const TFieldDescs& descs = Store.Fields();
    int k = 0;
    for (int i = 0; i < descs.Count(); ++i) {
        const TFieldDesc* d = descs[i];
        if (d->DescKind != fdkData || d->HasParent()) continue;
        if (k >= defs.Count()) return false;
        const TFieldDef* def = defs[k++];
        int size = 0, precision = 0, scale = 0;
        const TFieldType ft = DataSet.FieldDefParams(d, size, precision, scale);
        // Mirrors the BCD rule that a definition's Size holds the scale.
        if (ft == ftBCD || ft == ftFMTBcd) size = scale;
        if (def->Name() != d->Name || def->FieldNo() != i + 1 || def->DataType() != ft || def->Size() != size)
            return false;
    }
    return k == defs.Count();
}

}  // namespace

// References held by the buffers are released before the reopen, which replaces the rows they
// point into.
void TMemDataSet::RefreshStep() {
    FreeBuffersComplexFields();
    ReopenRecordSet();
    // The store may come back with other columns than the fields and record buffers were made
    // for; reading them through the old ones would overrun the buffers. The dataset then opens
    // again over the new columns.
    const int recInfoOffset =
        FCacheCalcFields ? FIRecordSet->RecordSize() : FIRecordSet->RecordSize() + FIRecordSet->CalcRecordSize();
    if (Active() && (recInfoOffset != FRecInfoOffset || !DefsDescribeStore(*this, *FIRecordSet))) {
        FieldDefs().SetUpdated(false);
        Close();
        Open();
        return;
    }
    if (TMemData* md = MemData(); md && !md->SortColumns().empty()) md->SortItems();
}

// ---------------------------------------------------------------------------------------------
// Record buffers

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
    // Zeroed, so the record-info flags start as 0; at least one byte, so a buffer asked for before
    // the layout is known is still a valid allocation.
    size_t size = static_cast<size_t>(FRecBufSize > 0 ? FRecBufSize : 1);
    auto* p = new uint8_t[size];
    std::memset(p, 0, size);
    return p;
}

// Complex fields, blobs included, are released before the bytes are freed; the caller's pointer is
// then nulled.
void TMemDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
    if (!Buffer) return;
    FreeBufferComplexFields(Buffer, true);
    delete[] Buffer;
    Buffer = nullptr;
}

// Record-info accessors: each reads or writes its slot at FRecInfoOffset plus the slot's fixed
// offset, so they are valid only once OpenStep has set the layout.
int32_t TMemDataSet::BufRecNo(TRecordBuffer Buffer) const { return LoadAt<int32_t>(Buffer + FRecInfoOffset + riRecNo); }
void TMemDataSet::SetBufRecNo(TRecordBuffer Buffer, int32_t Value) const {
    StoreAt<int32_t>(Buffer + FRecInfoOffset + riRecNo, Value);
}
uint8_t TMemDataSet::BufUpdateStatus(TRecordBuffer Buffer) const { return Buffer[FRecInfoOffset + riStatus]; }
void TMemDataSet::SetBufUpdateStatus(TRecordBuffer Buffer, uint8_t Value) const {
    Buffer[FRecInfoOffset + riStatus] = Value;
}
bool TMemDataSet::BufHoldsRefs(TRecordBuffer Buffer) const { return Buffer[FRecInfoOffset + riRefs] != 0; }
void TMemDataSet::SetBufHoldsRefs(TRecordBuffer Buffer, bool Value) const {
    Buffer[FRecInfoOffset + riRefs] = Value ? 1 : 0;
}

// Only buffers marked as holding references are released, and the mark is cleared, so a second
// call for the same buffer does nothing. With FRecBufSize 0 the offsets are not set up, so nothing
// is read.
void TMemDataSet::FreeBufferComplexFields(TRecordBuffer Buffer, bool WithBlob) {
    if (!Buffer || FRecBufSize == 0 || !BufHoldsRefs(Buffer)) return;
    if (FIRecordSet) FIRecordSet->FreeComplexFields(Buffer, WithBlob);
    SetBufHoldsRefs(Buffer, false);
}

void TMemDataSet::FreeBuffersComplexFields() {
    // The bound is inclusive: BufferCount + 1 buffers are visited.
    for (int i = 0; i <= BufferCount(); ++i) FreeBufferComplexFields(Buffers(i), true);
}

int TMemDataSet::RecordSizeOf() const { return FIRecordSet ? FIRecordSet->RecordSize() : 0; }

// References left in the buffer are dropped before it is overwritten. Bof and Eof are tested after
// the move, so a move off either end reports the boundary and leaves the rest of the buffer unset.
// DoCheck is ignored.
TGetResult TMemDataSet::GetRecordStep(TRecordBuffer Buffer, TGetMode GetMode, bool /*DoCheck*/) {
    CheckIRecordSet();
    FreeBufferComplexFields(Buffer, true);
    switch (GetMode) {
        case gmCurrent: FIRecordSet->GetRecord(Buffer); break;
        case gmNext: FIRecordSet->GetNextRecord(Buffer); break;
        case gmPrior: FIRecordSet->GetPriorRecord(Buffer); break;
    }
    if (FIRecordSet->GetBof()) return grBOF;
    if (FIRecordSet->GetEof()) return grEOF;
    SetBufRecNo(Buffer, FIRecordSet->GetRecordNo());
    SetBufUpdateStatus(Buffer, FIRecordSet->GetUpdateStatus());
    SetBookmarkFlag(Buffer, bfCurrent);
    // Only with FBuffersHoldRefs does the buffer take its own reference to the row's complex
    // fields, and the mark lets FreeBufferComplexFields release it later.
    if (FBuffersHoldRefs) {
        SetBufHoldsRefs(Buffer, true);
        FIRecordSet->AddRefComplexFields(Buffer);
    }
    if (!FCacheCalcFields) GetCalcFields(Buffer);
    TRecBookmark bm;
    FIRecordSet->GetBookmark(bm);
    // The store's bookmark is copied raw into the buffer's bookmark slot, where GetBookmarkData
    // and SetToRecordStep read it.
    std::memcpy(Buffer + FBookmarkOffset, &bm, sizeof bm);
    return grOK;
}

void TMemDataSet::InitRecordStep(TRecordBuffer Buffer) {
    CheckIRecordSet();
    FreeBufferComplexFields(Buffer, true);
    // The complex fields created for a new record belong to the buffer until it is posted or
    // freed.
    FIRecordSet->InitRecord(Buffer);
    if (FIRecordSet->HasComplexFields()) FIRecordSet->CreateComplexFields(Buffer, true);
}

// A new row has no record number and no position, so its bookmark bytes are zeroed. The old-values
// buffer is reset as well, so an insert shows no stale old values.
void TMemDataSet::InitNewRecord(TRecordBuffer Buffer) {
    TDataSet::InitNewRecord(Buffer);
    SetBufRecNo(Buffer, 0);
    SetBufUpdateStatus(Buffer, isInserted);
    SetBookmarkFlag(Buffer, bfInserted);
    std::memset(Buffer + FBookmarkOffset, 0, static_cast<size_t>(BookmarkSizeOfStore));
    if (FOldRecBuf && FIRecordSet) FIRecordSet->InitRecord(FOldRecBuf);
}

// Every calculated descriptor, whether cached or not, is set null by its 1-based field number
// before the calculation runs.
void TMemDataSet::ClearCalcFieldsStep(TRecordBuffer Buffer) {
    if (!Buffer || !FIRecordSet) return;
    const TFieldDescs& descs = FIRecordSet->Fields();
    for (int i = 0; i < descs.Count(); ++i)
        if (descs[i]->DescKind != fdkData) FIRecordSet->SetNull(i + 1, Buffer, true);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and positions

void TMemDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
    std::memcpy(Data, Buffer + FBookmarkOffset, static_cast<size_t>(BookmarkSizeOfStore));
}

void TMemDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
    std::memcpy(Buffer + FBookmarkOffset, Data, static_cast<size_t>(BookmarkSizeOfStore));
}

// A byte beyond bfInserted, which a buffer never written by SetBookmarkFlag can hold, reads as
// bfCurrent.
TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
    uint8_t v = Buffer[FRecInfoOffset + riBookmarkFlag];
    return v <= bfInserted ? static_cast<TBookmarkFlag>(v) : bfCurrent;
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
    Buffer[FRecInfoOffset + riBookmarkFlag] = static_cast<uint8_t>(Value);
}

// A bookmark of any other size gives false and leaves Result untouched.
bool TMemDataSet::StoreBookmark(const TBookmark& Bookmark, TRecBookmark& Result) const {
    // Only a bookmark of this dataset's size is one of its bookmarks.
    if (Bookmark.size() != sizeof(TRecBookmark)) return false;
    std::memcpy(&Result, Bookmark.data(), sizeof Result);
    return true;
}

// A row of this filling that was deleted or freed since the bookmark was taken: following the
// bookmark by number would land on some other row.
bool TMemDataSet::BookmarkRowGone(const TRecBookmark& Bookmark) const {
    TMemData* md = MemData();
    if (!md || !Bookmark.Item || Bookmark.RefreshIteration != md->RefreshIteration()) return false;
    bool (TMemData::*inUse)(const TRecBookmark&) const = &TItemAccess::ItemInUse;
    if (!(md->*inUse)(Bookmark)) return true;
    return md->IsItemHidden(Bookmark.Item);
}

void TMemDataSet::FirstStep() {
    CheckIRecordSet();
    FIRecordSet->SetToBegin();
}

void TMemDataSet::LastStep() {
    CheckIRecordSet();
    FIRecordSet->SetToEnd();
}

// A bookmark whose row has gone raises "record not found" instead of moving to whatever now sits
// there.
void TMemDataSet::GotoBookmarkStep(const void* Bookmark) {
    CheckIRecordSet();
    TRecBookmark bm;
    std::memcpy(&bm, Bookmark, sizeof bm);
    if (BookmarkRowGone(bm)) DatabaseError(msg::SRecordNotFound, this);
    FIRecordSet->SetToBookmark(bm);
}

// The buffer's raw bookmark restores the store position; a store that asks for it refills the
// buffer from the row it lands on.
void TMemDataSet::SetToRecordStep(TRecordBuffer Buffer) {
    CheckIRecordSet();
    TRecBookmark bm;
    std::memcpy(&bm, Buffer + FBookmarkOffset, sizeof bm);
    FIRecordSet->SetToBookmark(bm);
    if (FIRecordSet->RefetchAfterBookmark()) GetRecordStep(Buffer, gmCurrent, false);
}

// Size, row presence and the store's own check must all pass.
bool TMemDataSet::BookmarkValidStep(const TBookmark& Bookmark) {
    TRecBookmark bm;
    if (!FIRecordSet || !StoreBookmark(Bookmark, bm)) return false;
    if (BookmarkRowGone(bm)) return false;
    return FIRecordSet->BookmarkValid(&bm);
}

// A bookmark of the wrong size reaches the store as nullptr; without a store every pair compares
// equal.
int TMemDataSet::CompareBookmarksStep(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    if (!FIRecordSet) return 0;
    TRecBookmark b1, b2;
    bool has1 = StoreBookmark(Bookmark1, b1);
    bool has2 = StoreBookmark(Bookmark2, b2);
    return FIRecordSet->CompareBookmarks(has1 ? &b1 : nullptr, has2 ? &b2 : nullptr);
}

int TMemDataSet::CountRecords() const {
    return FIRecordSet && FIRecordSet->Active() ? FIRecordSet->GetRecordCount() : 0;
}

// Read from the buffer of the current state, so an inserted row reports 0 (set by InitNewRecord).
int TMemDataSet::CurrentRecNo() const {
    TRecordBuffer b = const_cast<TMemDataSet*>(this)->StateRecordBuffer();
    return b ? BufRecNo(b) : 0;
}

// The usual scroll order: browse mode is checked, the before-scroll step runs, the store moves,
// the buffers are resynced, then the after-scroll step runs.
void TMemDataSet::MoveToRecNo(int Value) {
    CheckBrowseMode();
    BeforeScrollStep();
    CheckIRecordSet();
    FIRecordSet->SetRecordNo(Value);
    Resync({});
    AfterScrollStep();
}

// For any size other than 0 and -1, the store cursor is first brought to the active record, so
// block reading starts from it.
void TMemDataSet::ChangeBlockReadSize(int Value) {
    if (Value == BlockReadSize()) return;
    if (Value > 0 || Value < -1) UpdateCursorPos();
    TDataSet::ChangeBlockReadSize(Value);
}

// ---------------------------------------------------------------------------------------------
// State buffers

TRecordBuffer TMemDataSet::NewValuesBuffer() { return FApplyingUpdates ? FNewCacheRecBuf : ActiveBuffer(); }

// The old values are read fresh from the store into FOldRecBuf on every call.
TRecordBuffer TMemDataSet::OldValuesBuffer() {
    if (FApplyingUpdates) return FOldCacheRecBuf;
    // Without a current record there are no old values to show.
    if (!FOldRecBuf || !FIRecordSet || IsEmpty()) return nullptr;
    UpdateCursorPos();
    FIRecordSet->GetOldRecord(FOldRecBuf);
    // The store may have stepped past a hidden row: the cursor must be sought again.
    CursorPosChanged();
    return FOldRecBuf;
}

// While updates are applied, browse reads the cache's new-values buffer; an empty browse or block
// read gives nullptr, so readers see no value.
TRecordBuffer TMemDataSet::StateRecordBuffer() {
    switch (State()) {
        case dsBrowse:
            if (FApplyingUpdates) return FNewCacheRecBuf;
            return IsEmpty() ? nullptr : ActiveBuffer();
        case dsBlockRead: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit:
        case dsInsert: return ActiveBuffer();
        case dsCalcFields: return CalcBuffer();
        case dsFilter: return FFilterBuffer;
        case dsNewValue: return NewValuesBuffer();
        case dsOldValue: return OldValuesBuffer();
        default: return nullptr;
    }
}

// A row being inserted has no old values: each reads as Null.
Variant TMemDataSet::StateFieldValue(TDataSetState State, TField* Field) {
    if (FInserting && State == dsOldValue) return Variant::Null();
    return TDataSet::StateFieldValue(State, Field);
}

// ---------------------------------------------------------------------------------------------
// Descriptors

TFieldDesc* TMemDataSet::FieldDescOf(TField* Field) {
    if (!FIRecordSet) rtl::AssertFail(SRecordSetNotSet, MemDSUnit, __LINE__);
    if (!Field) rtl::AssertFail(SFieldCannotBeNil, MemDSUnit, __LINE__);
    if (Field->DataSet() != this) rtl::AssertFail(SWrongDataSet, MemDSUnit, __LINE__);
    const TFieldDescs& descs = FIRecordSet->Fields();
    if (Field->FieldNo() >= 1) return Field->FieldNo() <= descs.Count() ? descs[Field->FieldNo() - 1] : nullptr;
    if (DefaultFields() && FieldCount() == descs.Count()) {
        int i = Field->Index();
        return i >= 0 && i < descs.Count() ? descs[i] : nullptr;
    }
    bool calc = Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup;
    for (const auto& d : descs) {
        if (calc && d->DescKind == fdkData) continue;
        if (rtl::WideSameText(d->Name, Field->FieldName())) return d.get();
        if (calc && rtl::WideSameText(d->ColumnName, Field->FieldName())) return d.get();
    }
    return nullptr;
}

// A field without a descriptor raises an exception naming the field rather than returning an
// invalid number.
int TMemDataSet::FieldNoOfDesc(TField* Field) {
    TFieldDesc* d = FieldDescOf(Field);
    if (!d) {
        throw rtl::Exception(rtl::Format(SFieldNotFound, {Field->FieldName()}));
    }
    return d->FieldNo;
}

bool TMemDataSet::CalculatedInStore(TField* Field) const {
    return Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup;
}

// Each object field takes its descriptor's type name and its children are bound recursively; a
// sparse array binds only its first child, and only when that child is an object field.
void TMemDataSet::BindObjectFields(const std::vector<TField*>& List) {
    for (TField* f : List) {
        auto* obj = dynamic_cast<TObjectField*>(f);
        if (!obj) continue;
        if (TFieldDesc* d = FieldDescOf(obj); d && d->ObjectType()) obj->SetObjectType(d->ObjectType()->Name);
        std::vector<TField*> children = obj->ChildFields();
        // A sparse array shows its elements through one object child.
        if (obj->DataType() == ftArray && SparseArrays()) {
            if (!children.empty() && dynamic_cast<TObjectField*>(children.front()))
                BindObjectFields({children.front()});
            continue;
        }
        BindObjectFields(children);
    }
}

TBlob* TMemDataSet::GetBlobByName(const WideString& Name) { return GetBlobOfField(FieldByName(Name)); }

// Gives nullptr when closed, when the field is no blob, or when the current state has no record.
TBlob* TMemDataSet::GetBlobOfField(TField* Field) {
    if (!Active() || !FIRecordSet) return nullptr;
    TFieldDesc* d = FieldDescOf(Field);
    if (!d || !FIRecordSet->IsBlobFieldType(d->DataType)) return nullptr;
    TRecordBuffer b = StateRecordBuffer();
    if (!b) return nullptr;
    return FIRecordSet->GetBlob(d->FieldNo, b);
}

// ---------------------------------------------------------------------------------------------
// Field values

bool TMemDataSet::GetFieldValue(TField* Field, void* Dest) {
    TRecordBuffer buf = StateRecordBuffer();
    if (!buf) return false;
    CheckIRecordSet();
    TFieldDesc* desc;
    if (Field->FieldNo() >= 1) {
        // A data field's number indexes the descriptors directly, with no range check.
        desc = FIRecordSet->Fields()[Field->FieldNo() - 1];
    } else {
        switch (State()) {
            case dsBrowse:
            case dsEdit:
            case dsInsert:
            case dsCalcFields:
            case dsFilter:
            case dsBlockRead: break;
            default: return false;
        }
        desc = nullptr;
        // A calculated field is found first in the mapping built by CalcFieldsToStore, the last
        // matching pair winning, and otherwise by FieldNoOfDesc.
        for (const auto& [d, f] : FCalcFieldsMapping)
            if (f == Field) desc = d;
        if (!desc) desc = FIRecordSet->Fields()[FieldNoOfDesc(Field) - 1];
    }
    bool blank = true;
    // A field the store converts is read in its converted type.
    const TMemDataType converted = FIRecordSet->ConvertedType(desc);
    const TMemDataType type = converted ? converted : desc->DataType;
    // A blob travels through blob streams; its reference is nothing a field buffer holds.
    if (FIRecordSet->IsBlobFieldType(type)) Dest = nullptr;
    if (Dest && IsByteValue(type, converted != mdtUnknown, desc)) {
        uint8_t raw[8] = {};
        FIRecordSet->GetField(desc->FieldNo, buf, raw, blank, true);
        if (!blank) {
            // Widening keeps the sign only for mdtInt8: a raw 0xFF gives -1 for mdtInt8 and 255
            // for mdtUInt8.
            int16_t v = type == mdtInt8 ? static_cast<int8_t>(raw[0]) : raw[0];
            std::memcpy(Dest, &v, sizeof v);
        }
        return !blank;
    }
    FIRecordSet->GetField(desc->FieldNo, buf, Dest, blank, true);
    return !blank;
}

// Offers a fixed-width numeric field's place in the record so a reader can take its bytes
// directly. Any converted, nested, calculated or oddly sized field gives false.
bool TMemDataSet::FieldBytes(TField* Field, TFieldBytes& Place) {
    if (!FIRecordSet || Field->FieldNo() < 1 || Field->FieldKind() != fkData) return false;
    const TFieldDescs& descs = FIRecordSet->Fields();
    if (Field->FieldNo() > descs.Count()) return false;
    const TFieldDesc* desc = descs[Field->FieldNo() - 1];
    if (desc->HasParent() || desc->DescKind != fdkData || FIRecordSet->ConvertedType(desc)) return false;
    // Only the types GetField copies as they are stored.
    int size = 0;
    switch (desc->DataType) {
        case mdtInt16:
        case mdtUInt16: size = 2; break;
        case mdtInt32: size = 4; break;
        case mdtInt64:
        case mdtFloat: size = 8; break;
        default: return false;
    }
    if (desc->Size != size) return false;
    Place.Offset = desc->Offset;
    Place.Size = size;
    // Null flags follow the data area at one byte per field: with DataSize 24, field 3's flag is
    // at 26.
    Place.NullFlag = FIRecordSet->DataSize() + desc->FieldNo - 1;
    return true;
}

// In edit, insert and browse with records, the active buffer is returned directly; every other
// state goes through StateRecordBuffer.
const uint8_t* TMemDataSet::FieldBytesRecord() {
    // The states a reader asks in around an edit and its post, without the general switch.
    const TDataSetState s = State();
    if (s == dsEdit || s == dsInsert || (s == dsBrowse && !FApplyingUpdates && BufferedRecordCount() > 0))
        return ActiveBuffer();
    return StateRecordBuffer();
}

bool TMemDataSet::FieldText(TField* Field, std::string_view& Text, bool& IsNull) {
    // Only what GetData would hand over unchanged: a data field's text in the store's own form.
    if (!FIRecordSet || Field->DataSet() != this || Field->FieldKind() != fkData || Field->DataType() != ftString)
        return false;
    // A filter asks for every record: its buffer without the general switch.
    const TRecordBuffer buf = State() == dsFilter ? FFilterBuffer : StateRecordBuffer();
    if (!buf) return false;
    return FIRecordSet->FieldText(Field->FieldNo(), buf, Text, IsNull);
}

// Reads by field number with no state check beyond having a record buffer, and returns false for a
// null value.
bool TMemDataSet::GetFieldValueByNo(int FieldNo, void* Dest) {
    TRecordBuffer buf = StateRecordBuffer();
    if (!buf) return false;
    CheckIRecordSet();
    bool blank = true;
    FIRecordSet->GetField(FieldNo, buf, Dest, blank, true);
    return !blank;
}

// Read-only fields may still be written while setting keys or filtering and while defaults are
// assigned. A data field's own validation runs before the store sees the value.
void TMemDataSet::PutFieldValue(TField* Field, const void* Source) {
    TDataSetState st = State();
    switch (st) {
        case dsEdit:
        case dsInsert:
        case dsSetKey:
        case dsCalcFields:
        case dsFilter:
        case dsNewValue:
        case dsInternalCalc: break;
        default: DatabaseError(msg::SNotEditing, this);
    }
    CheckIRecordSet();
    TRecordBuffer buf = StateRecordBuffer();
    if (!buf) DatabaseError(msg::SNotEditing, this);
    if (Field->FieldNo() >= 1) {
        if (st == dsCalcFields) DatabaseError(msg::SNotEditing, this);
        if (Field->ReadOnly() && st != dsSetKey && st != dsFilter && !FAssigningDefaults)
            DatabaseErrorFmt(msg::SFieldReadOnly, {Field->DisplayNameA()});
        Field->Validate(Source);
        // An internal calculated field with a field number is validated but never written to the
        // store.
        if (Field->FieldKind() != fkInternalCalc) {
            TFieldDesc* desc = FIRecordSet->Fields()[Field->FieldNo() - 1];
            const TMemDataType converted = FIRecordSet->ConvertedType(desc);
            const TMemDataType type = converted ? converted : desc->DataType;
            if (Source && IsByteValue(type, converted != mdtUnknown, desc)) {
                int16_t v;
                std::memcpy(&v, Source, sizeof v);
                // Only the low byte is kept: -1 stores 0xFF, and 300 stores 0x2C.
                uint8_t b = static_cast<uint8_t>(v & 0xFF);
                FIRecordSet->PutField(desc->FieldNo, buf, &b, false, true);
            } else {
                FIRecordSet->PutField(desc->FieldNo, buf, Source, false, true);
            }
        }
    } else {
        TFieldDesc* desc = nullptr;
        for (const auto& [d, f] : FCalcFieldsMapping)
            if (f == Field) desc = d;
        int no = desc ? desc->FieldNo : FieldNoOfDesc(Field);
        FIRecordSet->PutField(no, buf, Source);
    }
    // A change event is raised only for user-visible states; calculating, filtering and new-value
    // writes are silent.
    if (st != dsCalcFields && st != dsFilter && st != dsNewValue) DataEvent(deFieldChange, EventInfo(Field));
}

void TMemDataSet::PutFieldValueNative(TField* Field, const void* Source, bool NativeFormat) {
    TDataSet::PutFieldValueNative(Field, Source, NativeFormat);
}

// In either direction the BCD value is copied as eight bytes unchanged; memmove allows Source and
// Dest to overlap.
void TMemDataSet::ConvertFieldData(TField* Field, const void* Source, void* Dest, bool ToNative) {
    // The store keeps BCD as the 8-byte currency value the field reads.
    if (Field->DataType() == ftBCD) {
        std::memmove(Dest, Source, sizeof(int64_t));
        return;
    }
    TDataSet::ConvertFieldData(Field, Source, Dest, ToNative);
}

// ---------------------------------------------------------------------------------------------
// Calculated fields in the store

void TMemDataSet::CalcFieldsToStore() {
    FCalcFieldsMapping.clear();
    if (!FIRecordSet || FieldCount() == 0) return;
    TFieldDescs& descs = FIRecordSet->Fields();
    for (TField* f : Fields()) {
        if (!CalculatedInStore(f)) continue;
        auto d = FIRecordSet->CreateFieldDesc();
        d->Name = f->FullName();
        d->ColumnName = d->Name;
        d->FieldNo = static_cast<uint16_t>(descs.Count() + 1);
        d->DataType = GetFieldTypeMapClass().GetDataType(f->DataType());
        switch (f->DataType()) {
            case ftDate:
            case ftTime: d->Size = f->DataSize() * 2; break;
            case ftWideString: d->Size = f->Size() * 2 + 2; break;
            default: d->Size = f->DataSize(); break;
        }
        // A blob or object field has no native data, but the store keeps a reference to its value.
        if (FIRecordSet->IsComplexFieldType(d->DataType) && d->Size < PointerSlotSize) d->Size = PointerSlotSize;
        d->Length = static_cast<uint16_t>(f->Size());
        // With caching the value lives in the store's record, otherwise in the dataset's
        // calculated area.
        d->DescKind = FCacheCalcFields ? fdkCalculated : fdkCalculatedArea;
        // Pairs the store's descriptor with the field, for GetFieldValue, PutFieldValue and
        // CalculatedFieldKey.
        FCalcFieldsMapping.emplace_back(descs.Add(std::move(d)), f);
    }
}

// Lets the store calculate a lookup from its key alone: only when no OnCalcFields handler is set
// and the lookup has exactly one integer top-level data key field. Every other case gives nullptr.
const TFieldDesc* TMemDataSet::CalculatedFieldKey(const TFieldDesc* Calculated) {
    if (OnCalcFields || !FIRecordSet) return nullptr;
    for (const auto& [d, f] : FCalcFieldsMapping) {
        if (d != Calculated) continue;
        if (f->FieldKind() != fkLookup || !f->LookupDataSet()) return nullptr;
        const WideString keys = rtl::Trim(f->KeyFields());
        if (keys.empty() || keys.find(u';') != WideString::npos) return nullptr;
        const TField* key = FindField(keys);
        if (!key || key->FieldKind() != fkData) return nullptr;
        const TFieldDesc* k = FIRecordSet->FindField(key->FullName());
        if (!k || k->DescKind != fdkData || k->HasParent()) return nullptr;
        const TMemDataType type = k->DataType;
        return type == mdtInt16 || type == mdtInt32 || type == mdtInt64 ? k : nullptr;
    }
    return nullptr;
}

// The scratch copy has the full buffer layout, record info and bookmark included, so GetCalcFields
// can use the dataset's offsets on it. Only the data part of Source, or of Record when Source is
// null, is copied in, and the data plus calculated area is copied back into Record.
void TMemDataSet::CalculateRecordFields(void* Record, const void* Source) {
    if (!FIRecordSet || CalcFieldsSize() <= 0) return;
    size_t rec = static_cast<size_t>(FIRecordSet->RecordSize());
    size_t size = rec + static_cast<size_t>(FIRecordSet->CalcRecordSize());
    // A pass over every record calculates one after another: one copy serves them all, and a
    // calculation started from inside another gets its own.
    std::vector<uint8_t> own;
    std::vector<uint8_t>& temp = FCalcScratchBusy ? own : FCalcScratch;
    temp.assign(size + RecInfoSize + BookmarkSizeOfStore, 0);
    std::memcpy(temp.data(), Source ? Source : Record, rec);
    const bool outer = !FCalcScratchBusy;
    FCalcScratchBusy = true;
    // An outer call clears the busy flag afterwards, even when the calculation throws; a nested
    // call leaves it set for the outer one.
    rtl::TryFinally([&] { GetCalcFields(temp.data()); }, [&] { FCalcScratchBusy = !outer; });
    std::memcpy(Record, temp.data(), size);
}

}  // namespace store
