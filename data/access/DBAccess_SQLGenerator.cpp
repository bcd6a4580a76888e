// The statements that write a dataset's record back: INSERT, UPDATE, DELETE and the refresh SELECT.
#include "data/access/DBAccess.h"
#include "data/store/MemData.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {
constexpr const char* CRLF = "\r\n";
}  // namespace

TDASQLGenerator::TDASQLGenerator(TDADataSetService* Service) : FService(Service) {
    // The service and its dataset must both exist. Every later method reads the dataset through
    // FDataSet without checking it again. Each of the six part buffers gets 100 characters
    // reserved up front.
    if (!Service || !Service->DADataSet()) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    FDataSet = Service->DADataSet();
    for (AnsiString* b : {&FHeaderSB, &FFldSB, &FMiddleSB, &FFldParamSB, &FCondSB, &FFooterSB}) b->reserve(100);
}

// Runs at the start of each GenerateSQLFor. Dropping FBuffersKnown makes the next CheckBuffers
// re-read the record buffers, so one statement never uses another statement's buffers.
void TDASQLGenerator::Clear() {
    for (AnsiString* b : {&FHeaderSB, &FFldSB, &FMiddleSB, &FFldParamSB, &FCondSB, &FFooterSB}) b->clear();
    FBuffersKnown = false;
    FOldRecBuf = FNewRecBuf = nullptr;
    FMemData = nullptr;
}

// Joins the six parts in fixed order: header, field list, middle, parameter list, condition,
// footer. Each generator fills only the parts it needs, and unused parts stay empty. For example,
// an UPDATE leaves the parameter list and footer empty.
AnsiString TDASQLGenerator::AssembleSQL() {
    AnsiString s;
    s.reserve(FHeaderSB.size() + FFldSB.size() + FMiddleSB.size() + FFldParamSB.size() + FCondSB.size() +
              FFooterSB.size());
    s += FHeaderSB;
    s += FFldSB;
    s += FMiddleSB;
    s += FFldParamSB;
    s += FCondSB;
    s += FFooterSB;
    return s;
}

bool TDASQLGenerator::IsBlobDataType(store::TMemDataType DataType) const {
    return DataType == store::mdtBlob || DataType == store::mdtMemo || DataType == store::mdtWideMemo;
}

// Reads the new and old value buffers and the memory store once per statement. The cache lasts
// until Clear.
void TDASQLGenerator::CheckBuffers() {
    if (FBuffersKnown) return;
    FNewRecBuf = FDataSet->NewValuesBuffer();
    FOldRecBuf = FDataSet->OldValuesBuffer();
    // The dataset keeps its record set's driver view already cast; a dynamic_cast here would be
    // paid on every post.
    store::TData* data = FDataSet->IRecordSet();
    TCRRecordSet* cr = FDataSet->ICRRecordSet();
    // If the driver record set is the same object as the generic record set, it is used directly
    // as the memory store. Only otherwise is a dynamic_cast made. If neither applies, FMemData
    // stays null.
    if (cr && static_cast<store::TData*>(static_cast<store::TMemData*>(cr)) == data)
        FMemData = cr;
    else
        FMemData = dynamic_cast<store::TMemData*>(data);
    FBuffersKnown = true;
}

bool TDASQLGenerator::IsSubDataType(store::TMemDataType DataType) const {
    return DataType == store::mdtObject || DataType == store::mdtArray;
}

namespace {
// The sub-fields of an object or array: the descriptors after it that name it as parent.
template <class F>
bool AnySubField(store::TData* Data, store::TFieldDesc* Parent, F Test) {
    const auto& descs = Data->Fields();
    // The scan starts at the parent's FieldNo and stops at the first descriptor that names Parent
    // and passes Test.
    for (int i = Parent->FieldNo; i < descs.Count(); ++i)
        if (store::TFieldDesc* d = descs.Items(i); d->ParentDesc == Parent && Test(d)) return true;
    return false;
}
}  // namespace

bool TDASQLGenerator::FieldIsNullEx(store::TFieldDesc* FieldDesc, bool Old, void* NewRecBuf, void* OldRecBuf,
                                    store::TData* RecordSet) {
    // An inactive dataset or a missing buffer counts as null.
    if (!FDataSet->Active()) return true;
    // An object or array is null only when none of its sub-fields is non-null. This is checked
    // recursively, so nested objects work the same way.
    if (IsSubDataType(FieldDesc->DataType))
        return !AnySubField(RecordSet, FieldDesc, [&](store::TFieldDesc* d) {
            return !FieldIsNullEx(d, Old, NewRecBuf, OldRecBuf, RecordSet);
        });
    void* buf = Old ? OldRecBuf : NewRecBuf;
    if (!buf) return true;
    return RecordSet->GetNull(FieldDesc->FieldNo, buf);
}

bool TDASQLGenerator::FieldIsNull(store::TFieldDesc* FieldDesc, bool Old) {
    if (!FDataSet->Active()) return true;
    CheckBuffers();
    return FieldIsNullEx(FieldDesc, Old, FNewRecBuf, FOldRecBuf, FDataSet->IRecordSet());
}

bool TDASQLGenerator::FieldIsModified(store::TFieldDesc* FieldDesc, store::TData* RecordSet, void* NewRecBuf,
                                      void* OldRecBuf) {
    // With no new buffer nothing counts as modified. Object and array fields count as modified
    // when any sub-field is.
    if (!NewRecBuf) return false;
    if (IsSubDataType(FieldDesc->DataType))
        return AnySubField(RecordSet, FieldDesc,
                           [&](store::TFieldDesc* d) { return FieldIsModified(d, RecordSet, NewRecBuf, OldRecBuf); });
    // With no old buffer, as for a new record, a field counts as modified just when it is
    // non-null.
    if (!OldRecBuf) return !RecordSet->GetNull(FieldDesc->FieldNo, NewRecBuf);
    // A sub-field's value is reached through its object only: the store tells its null flag.
    if (FieldDesc->HasParent())
        return RecordSet->GetNull(FieldDesc->FieldNo, NewRecBuf) != RecordSet->GetNull(FieldDesc->FieldNo, OldRecBuf);
    if (IsBlobDataType(FieldDesc->DataType)) {
        store::TBlob* newBlob = RecordSet->GetBlob(FieldDesc->FieldNo, NewRecBuf);
        // While applying updates, a blob counts as modified when the new and old buffers hold
        // different blob objects. Otherwise it counts as modified when its blob field reports
        // Modified or the blob has a rollback pending.
        if (FDataSet->ApplyingUpdates()) return newBlob != RecordSet->GetBlob(FieldDesc->FieldNo, OldRecBuf);
        if (db::TField* f = FDataSet->FieldByNumber(FieldDesc->FieldNo);
            f && f->InheritsFrom(&db::TBlobField::StaticClass()) && f->Modified())
            return true;
        return newBlob && newBlob->HasRollback();
    }
    // For memory records, any nonzero result of CompareRecordField means the field changed. For
    // other stores the two field values are compared for equality.
    if (auto* mem = RecordSet == FMemData ? FMemData : dynamic_cast<store::TMemData*>(RecordSet))
        return mem->CompareRecordField(OldRecBuf, NewRecBuf, 8, FieldDesc) != 0;
    return !(RecordSet->GetFieldValue(FieldDesc->FieldNo, OldRecBuf) ==
             RecordSet->GetFieldValue(FieldDesc->FieldNo, NewRecBuf));
}

bool TDASQLGenerator::FieldModifiedCurrent(store::TFieldDesc* FieldDesc) {
    CheckBuffers();
    return FieldIsModified(FieldDesc, FDataSet->IRecordSet(), FNewRecBuf, FOldRecBuf);
}

TSQLInfo* TDASQLGenerator::SQLInfo() const {
    TCRCommand* cmd = FDataSet->ICommand();
    // Asserts when the dataset has no command, so every name-quoting call below needs one.
    if (!cmd) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    return cmd->SQLInfo();
}

AnsiString TDASQLGenerator::NormalizedTableName() const {
    return SQLInfo()->NormalizeName(FTableInfo->TableName(), FDataSet->Options()->QuoteNames());
}

AnsiString TDASQLGenerator::GetFieldName(store::TFieldDesc* FieldDesc, bool Qualified) {
    auto* cr = static_cast<TCRFieldDesc*>(FieldDesc);
    AnsiString name = cr->QuotedName(SQLInfo(), FDataSet->Options()->QuoteNames() ? 1 : 0);
    // The table prefix is added only for qualified requests when the refresh is full or the
    // dataset is read-only. The table info must not come from the updating table, and the
    // descriptor must carry table info. The alias is preferred over the table name, so alias o and
    // field ID give o.ID after normalizing.
    if (Qualified && (FDataSet->Options()->FullRefresh() || FDataSet->ReadOnly()) &&
        !FService->TablesInfoFromUpdatingTable() && cr->TableInfo) {
        const AnsiString& t =
            cr->TableInfo->TableAlias().empty() ? cr->TableInfo->TableName() : cr->TableInfo->TableAlias();
        name = SQLInfo()->NormalizeName(t, FDataSet->Options()->QuoteNames()) + "." + name;
    }
    return name;
}

int TDASQLGenerator::DecodeFieldIndex(const AnsiString& Name) {
    // Accepts only an underscore followed by digits: "_042" gives 42, while "_" and "_4a" give -1.
    // Checking v against 100000000 before each multiply keeps the result inside int range.
    if (Name.size() <= 1 || Name[0] != '_') return -1;
    int v = 0;
    for (size_t i = 1; i < Name.size(); ++i) {
        if (Name[i] < '0' || Name[i] > '9' || v > 100000000) return -1;
        v = v * 10 + (Name[i] - '0');
    }
    return v;
}

void TDASQLGenerator::AddParam(AnsiString& Builder, store::TFieldDesc* FieldDesc, TStatementType StatementType,
                               int BatchIndex, bool Old) {
    AnsiString name = rtl::WideToAnsi(FieldDesc->Name);
    AnsiString prefix = Old ? "Old_" : "";
    // When the dataset already has a parameter with this field's name, a refresh forces batch
    // index 1. The generated name then carries a P_1_ prefix and does not collide with it.
    if (StatementType == stRefresh && FDataSet->Params()->FindParam(name)) BatchIndex = 1;
    if (BatchIndex >= 0) prefix = "P_" + std::to_string(BatchIndex) + "_" + prefix;
    bool numbered = false;
    // For example, old value of Price in batch 3 gives P_3_Old_Price. If that exceeds the
    // identifier limit, the field number replaces the name, as in P_3_Old_7. A numbered name never
    // needs quotes because of its own characters.
    if (static_cast<int64_t>(prefix.size() + name.size()) > MaxIdentLength()) {
        name = prefix + std::to_string(FieldDesc->FieldNo);
        numbered = true;
    } else {
        name = prefix + name;
    }
    TSQLInfo* info = SQLInfo();
    if (info->ParamQuoteAllowed() &&
        (FDataSet->Options()->QuoteNames() || (!numbered && info->QuotesNeeded(rtl::WideToAnsi(FieldDesc->Name)))))
        name = info->QuoteName(name);
    // Drivers with parameter support get positional "?" markers. The exception is a refresh over a
    // dataset that has parameters or a full refresh, which keeps named markers. Without a params
    // object, named markers are always written.
    if (FParams && ParamsSupported()) {
        if (StatementType == stRefresh && (FDataSet->Params()->Count() > 0 || FDataSet->Options()->FullRefresh()))
            Builder += ":" + name;
        else
            Builder += "?";
    } else {
        Builder += ":" + name;
    }
    // Each created parameter gets a matching FParamsInfo entry in the same order. This records
    // which descriptor, old or new value, and batch index fills it.
    if (FParams) {
        FParams->CreateParam(db::ftUnknown, name, db::ptInput);
        TDAParamInfo info2;
        info2.Field = FDataSet->FindField(FieldDesc->Name);
        // A dataset field that has the same name but a different field number belongs to another
        // column, so it is not linked.
        if (info2.Field && info2.Field->FieldNo() != FieldDesc->FieldNo) info2.Field = nullptr;
        info2.FieldDesc = FieldDesc;
        info2.Old = Old;
        info2.ParamIndex = BatchIndex;
        FParamsInfo.push_back(info2);
    }
}

void TDASQLGenerator::AddFieldToInsertSQL(store::TFieldDesc* FieldDesc, int BatchIndex) {
    // The names and the placeholders get separators together. This keeps the column list and the
    // VALUES list the same length and order.
    if (!FFldSB.empty()) {
        FFldSB += ", ";
        FFldParamSB += ", ";
    }
    FFldSB += GetFieldName(FieldDesc);
    AddParam(FFldParamSB, FieldDesc, stInsert, BatchIndex, false);
}

void TDASQLGenerator::AddFieldToUpdateSQL(store::TFieldDesc* FieldDesc, int BatchIndex) {
    if (!FFldSB.empty()) FFldSB += ", ";
    FFldSB += GetFieldName(FieldDesc) + " = ";
    AddParam(FFldSB, FieldDesc, stUpdate, BatchIndex, false);
}

void TDASQLGenerator::AddFieldToRefreshSQL(store::TFieldDesc* FieldDesc) {
    if (!FFldSB.empty()) FFldSB += ", ";
    FFldSB += GetFieldName(FieldDesc);
    const auto& descs = FDataSet->IRecordSet()->Fields();
    int pos = 0;
    for (int i = 0; i < descs.Count(); ++i)
        if (descs.Items(i) == FieldDesc) pos = i;
    // Each column is aliased by its position in the record set's field list, which lets the result
    // be matched back to descriptors. At design time no alias is added. If the descriptor is not
    // found, position 0 is used.
    if (!FDataSet->ComponentState().Contains(rtl::csDesigning)) FFldSB += " AS " + IndexedPrefix(std::to_string(pos));
}

void TDASQLGenerator::AddFieldToCondition(AnsiString& Builder, store::TFieldDesc* FieldDesc,
                                          TStatementType StatementType, int BatchIndex) {
    if (!Builder.empty()) Builder += " AND ";
    // Refresh conditions use table-qualified names and test the new values. Update and delete
    // conditions test the old values.
    Builder += GetFieldName(FieldDesc, StatementType == stRefresh);
    const bool testOld = StatementType != stRefresh;
    // A null value becomes IS NULL and adds no parameter, unless ForceParams is set.
    if (!ForceParams && FieldIsNull(FieldDesc, testOld)) {
        Builder += " IS NULL";
        return;
    }
    Builder += " = ";
    // A refresh binds old values only while cached updates are pending and not being applied.
    const bool old = StatementType != stRefresh || (FDataSet->CachedUpdates() && !FDataSet->ApplyingUpdates());
    // A text read with characters the code page has no room for would find another row.
    CheckBuffers();
    // A key value read inexactly aborts with SInexactKeyValue before any parameter is added.
    if (void* buf = old ? FOldRecBuf : FNewRecBuf; buf && FieldInexact(FieldDesc, buf))
        db::DatabaseErrorFmt(SInexactKeyValue, {rtl::WideToAnsi(FieldDesc->Name)});
    AddParam(Builder, FieldDesc, StatementType, BatchIndex, old);
}

bool TDASQLGenerator::FieldInexact(store::TFieldDesc* FieldDesc, void* RecBuf) const {
    store::TData* data = FDataSet->Active() ? FDataSet->IRecordSet() : nullptr;
    return data && !FieldDesc->HasParent() && data->GetInexact(FieldDesc->FieldNo, RecBuf);
}

void TDASQLGenerator::GenerateConditions(AnsiString& Builder, TStatementType StatementType,
                                         const TKeyAndDataFields& Fields, int BatchIndex) {
    // The condition comes from the first source available, in this order. First the key fields. If
    // there are none, the identity field. If there is none, every non-blob data field. Having no
    // source, or a condition that ends up empty, raises SKeyFieldsNotFound.
    if (!Fields.KeyFieldDescs.empty()) {
        for (store::TFieldDesc* d : Fields.KeyFieldDescs) AddFieldToCondition(Builder, d, StatementType, BatchIndex);
    } else if (store::TFieldDesc* id = FService->IdentityField()) {
        AddFieldToCondition(Builder, id, StatementType, BatchIndex);
    } else {
        if (Fields.DataFieldDescs.empty()) db::DatabaseError(SKeyFieldsNotFound);
        for (store::TFieldDesc* d : Fields.DataFieldDescs)
            if (!IsBlobDataType(d->DataType)) AddFieldToCondition(Builder, d, StatementType, BatchIndex);
    }
    if (Builder.empty()) db::DatabaseError(SKeyFieldsNotFound);
    AnsiString extra;
    // The service's extra condition is appended only when it has non-blank text.
    if (FService->ExtraCondition(extra) && !rtl::Trim(extra).empty()) Builder += " AND " + extra;
}

void TDASQLGenerator::GenerateInsertSQL(const TKeyAndDataFields& Fields, bool ModifiedOnly, int BatchIndex) {
    // With ModifiedOnly set, fields whose new value is null are left out of the INSERT.
    for (store::TFieldDesc* d : Fields.DataFieldDescs)
        if (!ModifiedOnly || !FieldIsNull(d, false)) AddFieldToInsertSQL(d, BatchIndex);
    FHeaderSB = "INSERT INTO " + NormalizedTableName() + CRLF + "  (";
    FMiddleSB = AnsiString(")") + CRLF + "VALUES" + CRLF + "  (";
    FFooterSB = ")";
}

void TDASQLGenerator::GenerateUpdateSQL(const TKeyAndDataFields& Fields, bool ModifiedOnly, int BatchIndex) {
    // A value that could not be read exactly is written only when the user set it anew.
    CheckBuffers();
    for (store::TFieldDesc* d : Fields.DataFieldDescs)
        if (ModifiedOnly || (FNewRecBuf && FieldInexact(d, FNewRecBuf)) ? FieldModifiedCurrent(d) : true)
            AddFieldToUpdateSQL(d, BatchIndex);
    // When no field is to be set, every part stays empty and the statement returned is an empty
    // string.
    if (FFldSB.empty()) return;
    FHeaderSB = "UPDATE " + NormalizedTableName() + CRLF + "SET" + CRLF + "  ";
    FMiddleSB = AnsiString(CRLF) + "WHERE" + CRLF + "  ";
    GenerateConditions(FCondSB, stUpdate, Fields, BatchIndex);
}

void TDASQLGenerator::GenerateDeleteSQL(const TKeyAndDataFields& Fields, int BatchIndex) {
    FHeaderSB = "DELETE FROM " + NormalizedTableName() + CRLF + "WHERE" + CRLF + "  ";
    GenerateConditions(FCondSB, stDelete, Fields, BatchIndex);
}

AnsiString TDASQLGenerator::GenerateFrom() {
    AnsiString s = NormalizedTableName();
    if (!FTableInfo->TableAlias().empty())
        s += " " + SQLInfo()->NormalizeName(FTableInfo->TableAlias(), FDataSet->Options()->QuoteNames());
    return s;
}

void TDASQLGenerator::GenerateRefreshSQL(const TKeyAndDataFields& Fields) {
    // Conditions are built first because full refresh splices them into the dataset's own SQL.
    GenerateConditions(FCondSB, stRefresh, Fields, -1);
    const bool full = FDataSet->Options()->FullRefresh() || FDataSet->ReadOnly();
    if (!full) {
        const auto& list = Fields.DataFieldDescs.empty() ? Fields.KeyFieldDescs : Fields.DataFieldDescs;
        for (store::TFieldDesc* d : list) AddFieldToRefreshSQL(d);
        // The select list moves into the header and FFldSB is emptied. Assembly then gives SELECT
        // list FROM table WHERE condition. If there are no data fields, the key fields are
        // selected instead.
        FHeaderSB = "SELECT " + FFldSB;
        FFldSB.clear();
        FMiddleSB = " FROM " + GenerateFrom() + CRLF + "WHERE" + CRLF + "  ";
    } else if (!FCondSB.empty()) {
        AnsiString text = FDataSet->InternalSQL()->GetFinalSQL();
        // The generated condition is merged into the dataset's final SQL. FCondSB is then emptied
        // so the condition is not added a second time.
        FHeaderSB = FDataSet->AddWhere(text, AnsiString(CRLF) + "  " + FCondSB);
        FCondSB.clear();
    } else {
        FHeaderSB = FDataSet->GetFinalSQL();
    }
}

void TDASQLGenerator::GenerateRefreshQuickSQL(const TKeyAndDataFields& Fields) {
    GenerateConditions(FCondSB, stRefreshQuick, Fields, -1);
    FHeaderSB = FDataSet->AddWhere(FDataSet->GetFinalSQL(), FCondSB);
    FCondSB.clear();
}

void TDASQLGenerator::GenerateRefreshCheckDeletedSQL(const TKeyAndDataFields& Fields) {
    TSQLInfo* info = SQLInfo();
    const bool quote = FDataSet->Options()->QuoteNames();
    // The header gets the qualified key columns, aliased to the field name when the column's
    // actual name differs, ignoring case. The footer gets the unqualified names for the ORDER BY
    // that closes the statement.
    for (store::TFieldDesc* d : Fields.KeyFieldDescs) {
        auto* cr = static_cast<TCRFieldDesc*>(d);
        if (!FHeaderSB.empty()) FHeaderSB += ", ";
        FHeaderSB += GetFieldName(d, true);
        const AnsiString name = rtl::WideToAnsi(d->Name);
        if (rtl::AnsiCompareText(cr->ActualNameAnsi(), name) != 0)
            FHeaderSB += " AS " + (quote || info->QuotesNeeded(name) ? info->QuoteName(name) : name);
        if (!FFooterSB.empty()) FFooterSB += ", ";
        FFooterSB += GetFieldName(d);
    }
    FHeaderSB = "SELECT " + FHeaderSB;
    const AnsiString finalSQL = FDataSet->GetFinalSQL();
    // The FROM part and any non-blank WHERE text come from the dataset's final SQL, so the check
    // covers the same rows the dataset selects.
    FMiddleSB = " FROM " + FDataSet->GetFromPart(finalSQL);
    const AnsiString where = FDataSet->GetWhere(finalSQL);
    if (!rtl::Trim(where).empty()) FMiddleSB += " WHERE " + where;
    FMiddleSB += " ORDER BY ";
}

AnsiString TDASQLGenerator::GenerateSQL(TStatementType StatementType, bool ModifiedOnly, TDAParams* Params,
                                        int BatchIndex) {
    TCRTableInfo* table = FService->UpdatingTableInfo();
    // With no updating table, no statement is made and an empty string is returned.
    if (!table) return AnsiString();
    // Fields from all tables are gathered only for a full refresh over a record set whose table
    // count is other than one.
    const bool allTables = StatementType == stRefresh && FDataSet->Options()->FullRefresh() &&
                           FDataSet->ICRRecordSet() && FDataSet->ICRRecordSet()->TablesInfo()->Count() != 1;
    const bool refresh =
        StatementType == stRefresh || StatementType == stRefreshQuick || StatementType == stRefreshCheckDeleted;
    return GenerateSQLFor(table, FService->GetKeyAndDataFields(allTables, refresh), StatementType, ModifiedOnly, Params,
                          BatchIndex);
}

AnsiString TDASQLGenerator::GenerateSQLFor(TCRTableInfo* TableInfo, const TKeyAndDataFields& Fields,
                                           TStatementType StatementType, bool ModifiedOnly, TDAParams* Params,
                                           int BatchIndex) {
    // A table without a name raises STableInfoNameRequired before any state is reset.
    if (TableInfo->TableName().empty()) db::DatabaseError(STableInfoNameRequired);
    Clear();
    FTableInfo = TableInfo;
    FParams = Params;
    FParamsInfo.clear();
    // Params stays locked for the whole generation. It is emptied first so the parameters it ends
    // with line up one to one with FParamsInfo.
    rtl::TUpdateLock<TDAParams> lock(Params);
    if (Params) Params->Clear();
    switch (StatementType) {
        case stInsert: GenerateInsertSQL(Fields, ModifiedOnly, BatchIndex); break;
        case stUpdate: GenerateUpdateSQL(Fields, ModifiedOnly, BatchIndex); break;
        case stDelete: GenerateDeleteSQL(Fields, BatchIndex); break;
        case stLock: GenerateLockSQL(Fields, BatchIndex); break;
        case stRefresh: GenerateRefreshSQL(Fields); break;
        case stRefreshQuick: GenerateRefreshQuickSQL(Fields); break;
        case stRefreshCheckDeleted: GenerateRefreshCheckDeletedSQL(Fields); break;
        // Any other statement type raises SBadStatementType.
        default: db::DatabaseError(SBadStatementType);
    }
    return AssembleSQL();
}

AnsiString TDASQLGenerator::GenerateTableSQL(const AnsiString& TableName, const AnsiString& OrderFields) {
    FDataSet->CheckRecordSet();
    // This statement uses single carriage returns as line breaks, not CRLF. The ORDER BY clause is
    // added only when OrderFields has non-blank text.
    AnsiString s = "SELECT * FROM " + SQLInfo()->NormalizeName(TableName, FDataSet->Options()->QuoteNames()) + "\r";
    if (!rtl::Trim(OrderFields).empty()) s += "ORDER BY " + OrderFields;
    return s + "\r";
}

}  // namespace daccess
