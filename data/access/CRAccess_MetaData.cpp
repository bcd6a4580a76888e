// Catalogue questions answered as in-memory result stores, the record-buffer accessor they fill
// them with, the column-by-column loader and the alerter base.
#include "data/access/CRAccess.h"
#include "data/store/DAConsts.h"
#include "framework/db/DB_Params.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

using namespace store;

// ---------------------------------------------------------------------------------------------
// TDataHelper

TDataHelper::~TDataHelper() { FreeBuffer(); }

// Frees the blobs and heap values only while the helper owns them, which is from InitRecord until
// AppendRecord hands them to the store. The flag is cleared in every case, so a second call does
// nothing.
void TDataHelper::ReleaseComplexFields() {
    if (FOwnsComplexFields && FRecBuf) FData->FreeComplexFields(FRecBuf, true);
    FOwnsComplexFields = false;
}

// The owned blobs go before the buffer that points to them. The pointer is then nulled, so
// FreeBuffer, AllocBuffer and the destructor can each run it again without harm.
void TDataHelper::FreeBuffer() {
    ReleaseComplexFields();
    if (FRecBuf) FData->FreeRecBuf(FRecBuf);
    FRecBuf = nullptr;
}

// The old buffer is freed first, so reopening a result does not keep the previous record. The new
// buffer is sized by the store's layout at this moment, which is why OpenResult calls this only
// after InitFields and Open.
void TDataHelper::AllocBuffer() {
    FreeBuffer();
    FRecBuf = FData->AllocRecBuf();
}

// A record abandoned before it was appended (a row skipped, a value that failed) must not keep
// the blobs made for it.
void TDataHelper::InitRecord() {
    // Blobs from an earlier record that was never appended are given back before the buffer is
    // reset.
    ReleaseComplexFields();
    FData->InitRecord(FRecBuf);
    // Blob and variant slots need their objects only when the store has such columns, for example
    // DEFAULT_VALUE in the Columns layout. The helper owns them until AppendRecord.
    if (FData->HasComplexFields()) {
        FData->CreateComplexFields(FRecBuf, true);
        FOwnsComplexFields = true;
    }
}

void TDataHelper::AppendRecord() {
    // The store takes the record together with its blobs. Clearing the flag keeps the next
    // InitRecord or FreeBuffer from freeing what the store now holds.
    FData->AppendRecord(FRecBuf);
    FOwnsComplexFields = false;
}

// The record read shares its blobs with the store, which keeps them.
bool TDataHelper::NextRecord() {
    // Drops any blobs from an unappended InitRecord before the store's record overwrites the
    // buffer and its pointers.
    ReleaseComplexFields();
    FData->GetNextRecord(FRecBuf);
    // True while a record was read. False once the store reports end of data.
    return !FData->GetEof();
}

// FieldNo is the store's 1-based field number, the one AddField assigns from the field's position.
Variant TDataHelper::GetFieldValue(int FieldNo) { return FData->GetFieldValue(FieldNo, FRecBuf); }

void TDataHelper::SetFieldValue(int FieldNo, const Variant& Value) {
    FData->PutFieldAsVariant(FieldNo, FRecBuf, Value);
}

// ---------------------------------------------------------------------------------------------
// TCRMetaData

namespace {

// Nine kinds, published as the METADATA_NAME rows and walked by GetRestrictions when no kind is
// given. Lowercased, each one matches a branch of GetMetaData. The kinds from databases onward are
// dispatched there but are not listed here.
const char* const KindNames[] = {"MetaDataKinds",       "Restrictions", "Tables",       "Columns",    "Procedures",
                                 "ProcedureParameters", "Indexes",      "IndexColumns", "Constraints"};

}  // namespace

// Every kind is built into this one store, and every Get call returns it. A result obtained
// earlier is closed and rebuilt by the next call.
TCRMetaData::TCRMetaData() : FMemData(std::make_unique<TMemData>()) {
    // The result keeps the columns a kind gave it until the next kind replaces them.
    FMemData->SetCreatesOwnFields(false);
}

// CreateRecordSet is pure virtual, so it can only run once the derived object is fully built, here
// and not in the constructor.
void TCRMetaData::AfterConstruction() {
    rtl::TObject::AfterConstruction();
    FRecordSet = CreateRecordSet();
    // With rules off, InitFields attaches no converters and GetFieldConverter returns none.
    // Catalogue columns therefore arrive in the types the server gives.
    FRecordSet->MapRules()->SetEnabled(false);
    // Opening reads every catalogue row at once; InternalOpen calls FetchAll.
    FRecordSet->SetProp(pidFetchAll, true);
    FRecordSet->SetProp(pidFlatBuffers, false);
    // One helper builds records of the result; the other reads records of the catalogue query.
    FMemDataHelper.reset(rtl::Create<TDataHelper>(FMemData.get()));
    FRecordSetHelper.reset(rtl::Create<TDataHelper>(FRecordSet));
}

TCRMetaData::~TCRMetaData() {
    // The helpers go first because freeing their buffers calls back into FMemData and FRecordSet,
    // which must still exist.
    FMemDataHelper.reset();
    FRecordSetHelper.reset();
    // The field is nulled before the record set is freed, so nothing reached during Free sees a
    // half-destroyed object through it.
    TCRRecordSet* recordSet = FRecordSet;
    FRecordSet = nullptr;
    rtl::TObject::Free(recordSet);
    FMemData.reset();
}

store::TData* TCRMetaData::GetMetaDataFor(TCRConnection* Connection, TCRTransaction* Transaction,
                                          const AnsiString& MetaDataKind, rtl::TStrings* Restrictions) {
    // The catalogue query runs on the caller's connection and transaction. Both stay set on the
    // record set after the call.
    FRecordSet->SetConnection(Connection);
    FRecordSet->SetTransaction(Transaction);
    // The kind is trimmed and lowercased here. For example, " Tables " becomes "tables".
    return GetMetaData(rtl::AnsiLowerCase(rtl::Trim(MetaDataKind)), Restrictions);
}

store::TData* TCRMetaData::GetMetaData(const AnsiString& MetaDataKind, rtl::TStrings* Restrictions) {
    // Lowercased again for direct callers, but not trimmed. A direct call with "Tables " matches
    // no branch and raises.
    const AnsiString kind = rtl::AnsiLowerCase(MetaDataKind);
    // An empty kind lists the kinds themselves.
    if (kind.empty() || kind == "metadatakinds") return GetMetaDataKinds();
    if (kind == "restrictions") return GetRestrictions(Restrictions);
    if (kind == "tables") return GetTables(Restrictions);
    if (kind == "columns") return GetColumns(Restrictions);
    if (kind == "procedures") return GetProcedures(Restrictions);
    if (kind == "procedureparameters") return GetProcedureParameters(Restrictions);
    if (kind == "indexes") return GetIndexes(Restrictions);
    if (kind == "indexcolumns") return GetIndexColumns(Restrictions);
    if (kind == "constraints") return GetConstraints(Restrictions);
    // The base versions of the kinds from here on raise the same unsupported-kind error, so a
    // provider supports one only by overriding it.
    if (kind == "databases") return GetDatabases(Restrictions);
    if (kind == "datatypes") return GetDataTypes(Restrictions);
    if (kind == "users") return GetUsers(Restrictions);
    if (kind == "roles") return GetRoles(Restrictions);
    if (kind == "userdefinedtypes") return GetUserDefinedTypes(Restrictions);
    if (kind == "packages") return GetPackages(Restrictions);
    throw rtl::Exception(SUnsupportedMetaDataKind);
}

void TCRMetaData::ClearResultFields() {
    // The buffer goes first: a record left in it may hold values of the store's string heap,
    // which closing empties.
    FMemDataHelper->FreeBuffer();
    FMemData->Close();
    // With no columns left, the field numbers AddField hands out start again at 1.
    FMemData->Fields().Clear();
}

// Length counts characters or digits; Size is the bytes of the record slot. For example, mdtString
// with length 50 gets Size 51, room for the terminator, and mdtWideString with length 100 gets
// 2·100+2 = 202. A Length of 0, the default, leaves the descriptor's length as it was created.
store::TFieldDesc* TCRMetaData::AddField(const AnsiString& Name, TMemDataType Type, int Length) {
    std::unique_ptr<TFieldDesc> desc = FMemData->CreateFieldDesc();
    desc->Name = rtl::AnsiToWide(Name);
    desc->ColumnName = desc->Name;
    desc->DataType = Type;
    if (Length > 0) desc->Length = static_cast<uint16_t>(Length);
    switch (Type) {
        case mdtString: desc->Size = Length + 1; break;
        case mdtInt8:
        case mdtUInt8: desc->Size = 1; break;
        // The store reads a Boolean as 16 bits.
        case mdtBoolean:
        case mdtInt16:
        case mdtUInt16: desc->Size = 2; break;
        case mdtFloat:
        case mdtDateTime:
        case mdtInt64: desc->Size = 8; break;
        case mdtWideString: desc->Size = 2 * Length + 2; break;
        // Blob and variant slots hold a pointer.
        case mdtBlob:
        case mdtMemo:
        case mdtWideMemo:
        case mdtVariant: desc->Size = PointerSlotSize; break;
        // Any other type, such as mdtInt32, takes a 4-byte slot.
        default: desc->Size = 4; break;
    }
    // Numbered by position, so the third field added is field 3. That is the number SetFieldValue
    // and CopyRecordValues use.
    desc->FieldNo = static_cast<uint16_t>(FMemData->Fields().Count() + 1);
    return FMemData->Fields().Add(std::move(desc));
}

// Must follow a kind's Create…Fields calls. The layout is fixed, then the store opens empty, then
// the buffer is allocated at that layout's size.
void TCRMetaData::OpenResult() {
    FMemData->InitFields();
    FMemData->Open();
    FMemDataHelper->AllocBuffer();
}

// Each pair is (record set field, result field). The values come from the record set helper's
// buffer, so that helper's NextRecord must have filled it. They land in the result buffer, which
// must sit between InitRecord and AppendRecord.
void TCRMetaData::CopyRecordValues(const std::vector<std::pair<int, int>>& Pairs) {
    for (const auto& [source, dest] : Pairs)
        FMemDataHelper->SetFieldValue(dest, FRecordSetHelper->GetFieldValue(source));
}

// Flags[n] becomes true when any comma-separated piece of Text matches Names[n], ignoring case and
// surrounding blanks. Blank Text selects every name. For example, Names {"TABLE","VIEW"} with Text
// " view , x" gives the pieces "view" and "x", so Flags becomes {false,true}. Empty pieces and
// pieces that match nothing are ignored.
void TCRMetaData::ParseRestrictions(const AnsiString& Text, const std::vector<AnsiString>& Names,
                                    std::vector<bool>& Flags) {
    Flags.assign(Names.size(), false);
    if (rtl::Trim(Text).empty()) {
        Flags.assign(Names.size(), true);
        return;
    }
    size_t start = 0;
    // Runs one step past the end so the piece after the last comma is also judged.
    for (size_t i = 0; i <= Text.size(); ++i) {
        if (i < Text.size() && Text[i] != ',') continue;
        const AnsiString piece = rtl::Trim(std::string_view(Text).substr(start, i - start));
        for (size_t n = 0; n < Names.size(); ++n)
            if (rtl::AnsiSameText(piece, Names[n])) Flags[n] = true;
        start = i + 1;
    }
}

// Appends "Column = 'value'", joined to earlier conditions by " AND ". The value is normalized
// first and quoted by QuotedStr. A value that normalizes to empty adds "Column IS NULL" when
// AddNull is set; otherwise it adds nothing and Where stays as it was.
void TCRMetaData::AddWhereCondition(AnsiString& Where, const AnsiString& Column, bool AddNull,
                                    const AnsiString& Value) {
    const AnsiString value = FRecordSet->GetCommand()->SQLInfo()->NormalizeName(Value, false, true);
    if (value.empty() && !AddNull) return;
    if (!Where.empty()) Where += " AND ";
    if (value.empty())
        Where += Column + " IS NULL";
    else
        Where += Column + " " + OperatorEq() + " " + rtl::QuotedStr(value);
}

void TCRMetaData::CreateMetaDataKindsFields() {
    ClearResultFields();
    AddField("METADATA_NAME", mdtString, 50);
}

// Providers override this to publish more or different kinds. GetMetaDataKinds and GetRestrictions
// both read it.
void TCRMetaData::GetMetaDataKindsList(rtl::TStrings* List) {
    List->Clear();
    for (const char* name : KindNames) List->Add(name);
}

// One row per listed kind, in list order, in the single METADATA_NAME column.
store::TData* TCRMetaData::GetMetaDataKinds() {
    CreateMetaDataKindsFields();
    OpenResult();
    rtl::TOwnedPtr<rtl::TStringList> kinds(rtl::Create<rtl::TStringList>());
    GetMetaDataKindsList(kinds.get());
    for (int i = 0; i < kinds->Count(); ++i) {
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(1, kinds->Strings(i));
        FMemDataHelper->AppendRecord();
    }
    // Rewinds the store so a reader starts at the first row.
    FMemData->SetToBegin();
    return FMemData.get();
}

void TCRMetaData::CreateRestrictionsFields() {
    ClearResultFields();
    AddField("METADATA_NAME", mdtString, 50);
    AddField("RESTRICTION_NAME", mdtString, 50);
}

// Gives the restriction names a kind accepts. A kind with no branch, "metadatakinds" included,
// yields an empty list. Indexes and index columns share one set.
void TCRMetaData::GetRestrictionsList(rtl::TStrings* List, const AnsiString& MetaDataKind) {
    List->Clear();
    const AnsiString kind = rtl::AnsiLowerCase(MetaDataKind);
    std::vector<const char*> names;
    if (kind == "restrictions")
        names = {"METADATA_NAME"};
    else if (kind == "tables")
        names = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
    else if (kind == "columns")
        names = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"};
    else if (kind == "procedures")
        names = {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"};
    else if (kind == "procedureparameters")
        names = {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"};
    else if (kind == "indexes" || kind == "indexcolumns")
        names = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"};
    else if (kind == "constraints")
        names = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE"};
    for (const char* name : names) List->Add(name);
}

// Each row pairs a lowercased kind with one of its restriction names. For example, "Tables" gives
// four rows: "tables" with TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME and TABLE_TYPE.
store::TData* TCRMetaData::GetRestrictions(rtl::TStrings* Restrictions) {
    // The kind is published as METADATA_NAME; the older name METAINFO_NAME is still read.
    AnsiString kind;
    if (Restrictions) {
        kind = rtl::Trim(Restrictions->Values("METADATA_NAME"));
        if (kind.empty()) kind = rtl::Trim(Restrictions->Values("METAINFO_NAME"));
    }
    kind = rtl::AnsiLowerCase(kind);
    CreateRestrictionsFields();
    OpenResult();
    rtl::TOwnedPtr<rtl::TStringList> names(rtl::Create<rtl::TStringList>());
    // Reuses one name list for every kind; GetRestrictionsList clears it on each call.
    auto addRows = [&](const AnsiString& k) {
        GetRestrictionsList(names.get(), k);
        for (int i = 0; i < names->Count(); ++i) {
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(1, k);
            FMemDataHelper->SetFieldValue(2, names->Strings(i));
            FMemDataHelper->AppendRecord();
        }
    };
    // Without a kind, every listed kind contributes its rows, so a kind with no restrictions adds
    // none.
    if (!kind.empty()) {
        addRows(kind);
    } else {
        rtl::TOwnedPtr<rtl::TStringList> kinds(rtl::Create<rtl::TStringList>());
        GetMetaDataKindsList(kinds.get());
        for (int i = 0; i < kinds->Count(); ++i) addRows(rtl::AnsiLowerCase(kinds->Strings(i)));
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

// Three 100-character string columns, in catalog, schema, name order.
void TCRMetaData::AddQualifiedNameFields(const AnsiString& Object) {
    AddField(Object + "_CATALOG", mdtString, 100);
    AddField(Object + "_SCHEMA", mdtString, 100);
    AddField(Object + "_NAME", mdtString, 100);
}

void TCRMetaData::CreateTablesFields() {
    ClearResultFields();
    AddQualifiedNameFields("TABLE");
    AddField("TABLE_TYPE", mdtString, 50);
}

// Field numbers run 1–3 for the table, 4 for the column name, 5 for the position, and so on up to
// 10 for DEFAULT_VALUE. DEFAULT_VALUE is a memo, so each row needs the blob InitRecord creates.
void TCRMetaData::CreateColumnsFields() {
    ClearResultFields();
    AddQualifiedNameFields("TABLE");
    AddField("COLUMN_NAME", mdtString, 100);
    AddField("POSITION", mdtInt32);
    AddField("DATA_TYPE", mdtString, 50);
    AddField("DATA_LENGTH", mdtInt32);
    AddField("DATA_PRECISION", mdtInt32);
    AddField("DATA_SCALE", mdtInt32);
    AddField("NULLABLE", mdtInt32);
    AddField("DEFAULT_VALUE", mdtMemo);
}

void TCRMetaData::CreateProceduresFields() {
    ClearResultFields();
    AddQualifiedNameFields("PROCEDURE");
    AddField("PROCEDURE_TYPE", mdtString, 50);
}

void TCRMetaData::CreateProcedureParametersFields() {
    ClearResultFields();
    AddQualifiedNameFields("PROCEDURE");
    AddField("PARAMETER_NAME", mdtString, 100);
    AddField("POSITION", mdtInt32);
    AddField("DIRECTION", mdtString, 10);
    AddField("DATA_TYPE", mdtString, 50);
    AddField("DATA_LENGTH", mdtInt32);
    AddField("DATA_PRECISION", mdtInt32);
    AddField("DATA_SCALE", mdtInt32);
}

// Fields 1–3 name the table, 4–6 name the index, and 7 is UNIQUE.
void TCRMetaData::CreateIndexesFields() {
    ClearResultFields();
    AddQualifiedNameFields("TABLE");
    AddQualifiedNameFields("INDEX");
    AddField("UNIQUE", mdtInt32);
}

// Fields 1–6 are the table and index names as in Indexes, followed by the column, its position and
// a 4-character sort order.
void TCRMetaData::CreateIndexColumnsFields() {
    ClearResultFields();
    AddQualifiedNameFields("TABLE");
    AddQualifiedNameFields("INDEX");
    AddField("COLUMN_NAME", mdtString, 100);
    AddField("COLUMN_POSITION", mdtInt32);
    AddField("SORT_ORDER", mdtString, 4);
}

// Fields 1–3 name the table, 4 and 5 give the constraint's name and type, and 6–8 name its index.
void TCRMetaData::CreateConstraintsFields() {
    ClearResultFields();
    AddQualifiedNameFields("TABLE");
    AddField("CONSTRAINT_NAME", mdtString, 100);
    AddField("CONSTRAINT_TYPE", mdtString, 100);
    AddQualifiedNameFields("INDEX");
}

void TCRMetaData::CreateDatabasesFields() {
    ClearResultFields();
    AddField("DATABASE_NAME", mdtString, 100);
}

// The kinds from here down have no base implementation; each raises until a provider overrides it.
store::TData* TCRMetaData::GetDatabases(rtl::TStrings*) { throw rtl::Exception(SUnsupportedMetaDataKind); }
store::TData* TCRMetaData::GetDataTypes(rtl::TStrings*) { throw rtl::Exception(SUnsupportedMetaDataKind); }
store::TData* TCRMetaData::GetUsers(rtl::TStrings*) { throw rtl::Exception(SUnsupportedMetaDataKind); }
store::TData* TCRMetaData::GetRoles(rtl::TStrings*) { throw rtl::Exception(SUnsupportedMetaDataKind); }
store::TData* TCRMetaData::GetUserDefinedTypes(rtl::TStrings*) { throw rtl::Exception(SUnsupportedMetaDataKind); }
store::TData* TCRMetaData::GetPackages(rtl::TStrings*) { throw rtl::Exception(SUnsupportedMetaDataKind); }

// ---------------------------------------------------------------------------------------------
// Loader

TCRLoaderColumns::~TCRLoaderColumns() { TCRLoaderColumns::Clear(); }

// The list owns its columns, so each is freed before the pointers are dropped. The destructor
// makes a qualified call because virtual dispatch no longer reaches a derived Clear there.
void TCRLoaderColumns::Clear() {
    for (int i = 0; i < Count(); ++i) rtl::TObject::Free(Items(i));
    TList::Clear();
}

// Reached when a class reference's type cannot be created by default, such as an abstract loader.
// It reports an abstract error instead of returning.
TCRLoader* TCRLoaderClass::Create() const { rtl::AbstractError(); }

// Without a provider type this ends in TCRLoader's assertion failure.
const TCRRecordSetClass& TCRLoaderClass::GetRecordSetClass() const { return TCRLoader::GetRecordSetClass(); }

TCRLoader::TCRLoader() : FColumns(rtl::Create<TCRLoaderColumns>()) {}

TCRLoader::~TCRLoader() = default;

const TCRRecordSetClass& TCRLoader::GetRecordSetClass() { rtl::AssertFail(SAssertionFailure, CRAccessUnit, __LINE__); }

// The column comes from GetColumnClass, so a provider's column subclass is created. The list owns
// it from then on.
TCRLoaderColumn* TCRLoader::AddColumn() {
    TCRLoaderColumn* column = GetColumnClass().Create();
    FColumns->Add(column);
    return column;
}

// Numeric types take Precision and Scale from the descriptor's Length and Scale. Every other type
// takes Size from Length and DataSize from the slot size. For example, a string of length 50 with
// slot size 51 gives Size 50 and DataSize 51.
void TCRLoader::FillColumn(TCRLoaderColumn* Column, const TFieldDesc* FieldDesc) {
    Column->Name = rtl::WideToAnsi(FieldDesc->Name);
    Column->DataType = FieldDesc->DataType;
    switch (FieldDesc->DataType) {
        case mdtInt8:
        case mdtInt16:
        case mdtInt32:
        case mdtFloat:
        case mdtUInt16:
        case mdtInt64:
        case mdtCurrency:
        case mdtUInt32:
        case mdtBCD:
        case mdtFmtBCD:
        case mdtUInt8:
            Column->Precision = FieldDesc->Length;
            Column->Scale = FieldDesc->Scale;
            break;
        default:
            Column->Size = FieldDesc->Length;
            Column->DataSize = FieldDesc->Size;
            break;
    }
}

// The base loader accepts no property; any id raises through PropertyIdFault.
bool TCRLoader::SetProp(int Prop, const Variant&) { PropertyIdFault(Prop); }

bool TCRLoader::GetProp(int Prop, Variant&) { PropertyIdFault(Prop); }

// The columns must be in place by now, because PrepareStatement builds the statement from them. A
// blank table name is rejected before any state changes.
void TCRLoader::Prepare() {
    if (rtl::Trim(FTableName).empty()) throw rtl::Exception(STableNameNotDefined);
    Reset();
    PrepareStatement();
}

void TCRLoader::Reset() {
    FLastRow = -1;
    FLoadedRows = 0;
}

// Col is 0-based and checked against the columns. Row is 1-based and may only repeat the current
// row (FLastRow + 1) or start the next one (FLastRow + 2). For example, after Reset the first
// value must go to row 1. After row 1, row 2 is accepted and row 3 raises.
void TCRLoader::PutColumnData(int Col, int Row, const Variant& Value) {
    if (Col < 0 || Col >= FColumns->Count()) throw rtl::Exception(SInvalidColumnNumber);
    if (Row <= 0 || (Row != FLastRow + 1 && Row != FLastRow + 2)) throw rtl::Exception(SInvalidRowNumber);
    // FLastRow keeps the 0-based index of the row being written.
    FLastRow = Row - 1;
    WriteColumnValue(Col, Row, Value);
}

// ---------------------------------------------------------------------------------------------
// TCRSimpleLoader

void TCRSimpleLoader::AfterConstruction() {
    TCRLoader::AfterConstruction();
    // CreateCommand is pure virtual, so it runs only once the derived loader exists.
    FCommand = CreateCommand();
    // PrepareStatement adds one parameter per column itself, and the "?" markers in its SQL are
    // not scanned for parameters.
    FCommand->SetProp(pidDisableParamScan, true);
}

TCRSimpleLoader::~TCRSimpleLoader() {
    TCRCommand* command = FCommand;
    FCommand = nullptr;
    rtl::TObject::Free(command);
}

// Builds "INSERT INTO t(a,b) VALUES (?,?)" for two columns, with the table and column names
// normalized through SQLInfo. A parameter is added only past the existing count; Prepare's Reset
// has just cleared them all, so each column gets a fresh input parameter with its type and size.
void TCRSimpleLoader::PrepareStatement() {
    if (FCommand->GetPrepared()) FCommand->Unprepare();
    FCommand->SetConnection(FConnection);
    TSQLInfo* info = FCommand->SQLInfo();
    AnsiString sql = "INSERT INTO " + info->NormalizeName(FTableName, false, false) + "(";
    AnsiString values = ") VALUES (";
    for (int i = 0; i < FColumns->Count(); ++i) {
        TCRLoaderColumn* column = FColumns->Items(i);
        if (i) sql += ",";
        sql += info->NormalizeName(column->Name, false, false);
        values += i ? ",?" : "?";
        if (i >= FCommand->ParamCount()) {
            TParamDesc* param = FCommand->AddParam();
            param->SetDataType(column->DataType);
            param->SetSize(column->Size);
            param->SetParamType(static_cast<uint8_t>(db::ptInput));
        }
    }
    FCommand->SetSQL(sql + values + ")");
    FCommand->Prepare();
}

void TCRSimpleLoader::WriteColumnValue(int Col, int /*Row*/, const Variant& Value) {
    // Parameter Col belongs to column Col, since both were added in the same order.
    FCommand->Params(Col)->SetValue(Value);
}

void TCRSimpleLoader::PutColumnData(int Col, int Row, const Variant& Value) {
    // A row already flushed is in the table: starting the next one must not write it again.
    if (FLastRow >= FLoadedRows && Row == FLastRow + 2) LoadRow();
    TCRLoader::PutColumnData(Col, Row, Value);
}

// One execution inserts the row the parameters hold. Columns not put for this row keep the
// previous row's values.
void TCRSimpleLoader::LoadRow() {
    FCommand->Execute(1);
    // FLoadedRows counts the rows executed: last 0-based index plus one.
    FLoadedRows = FLastRow + 1;
}

void TCRSimpleLoader::FlushRows() {
    // FLastRow >= 0 means some value was put; FLastRow >= FLoadedRows means that row has not been
    // executed yet.
    if (FLastRow >= 0 && FLastRow >= FLoadedRows) LoadRow();
}

void TCRSimpleLoader::Reset() {
    TCRLoader::Reset();
    // Clearing the parameters makes the next PrepareStatement rebuild them from the columns'
    // current types and sizes.
    FCommand->ParamDescs()->Clear();
}

void TCRSimpleLoader::Finish() {
    // A row not flushed may be half put, with the other columns still holding the row before it;
    // finishing drops it rather than write a row nobody gave.
    FCommand->Unprepare();
    Reset();
}

// ---------------------------------------------------------------------------------------------
// Alerter

TCRAlerter::TCRAlerter() : FEventNames(rtl::Create<rtl::TStringList>()) {}

TCRAlerter::~TCRAlerter() = default;

// Only pidAutoCommit is accepted; any other id raises through PropertyIdFault.
bool TCRAlerter::SetProp(int Prop, const Variant& Value) {
    if (Prop != pidAutoCommit) PropertyIdFault(Prop);
    FAutoCommit = Value.AsBoolean();
    return true;
}

// No property can be read from the base alerter.
bool TCRAlerter::GetProp(int Prop, Variant&) { PropertyIdFault(Prop); }

// Each event operation of this alerter raises SEventsNotSupported.
void TCRDummyAlerter::EventOperation1(const AnsiString&, const AnsiString&) {
    throw rtl::Exception(SEventsNotSupported);
}
void TCRDummyAlerter::EventOperation2() { throw rtl::Exception(SEventsNotSupported); }
void TCRDummyAlerter::EventOperation3() { throw rtl::Exception(SEventsNotSupported); }

}  // namespace daccess
