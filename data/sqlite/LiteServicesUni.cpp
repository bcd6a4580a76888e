// The SQLite services of the query dataset.
#include "data/sqlite/LiteServicesUni.h"

#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/sqlite/LiteClassesUni.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace sqlite {

using namespace daccess;

namespace {

// The SQLite connection under a connection component, if that is what it holds.
TSQLiteConnection* LiteConnectionOf(TCustomDAConnection* Conn) {
    return Conn ? dynamic_cast<TSQLiteConnection*>(Conn->IConnection()) : nullptr;
}

}  // namespace

void TCustomLiteSQLGenerator::GenerateInsertSQL(const TKeyAndDataFields& Fields, bool ModifiedOnly, int BatchIndex) {
    TDASQLGenerator::GenerateInsertSQL(Fields, ModifiedOnly, BatchIndex);
    if (!FFldSB.empty()) return;
    // A record without a value leaves every column to the engine, as one with values does for the
    // columns it leaves out: naming them all with nulls would store nulls over the declared
    // defaults and fail on a NOT NULL column that has one.
    FHeaderSB = "INSERT INTO " + NormalizedTableName() + "\r\nDEFAULT VALUES";
    FMiddleSB.clear();
    FFooterSB.clear();
}

bool TCustomLiteDataSetUpdater::GetIdentityFieldValue(Variant& Value) {
    // The statement that inserted may be an update object's own dataset as well as an SQL component.
    if (TCustomDASQL* sql = CurrentUpdateSQL()) {
        Value = Variant(sql->LastInsertId());
        return true;
    }
    auto* query = dynamic_cast<TCustomDADataSet*>(CurrentUpdateQuery());
    // A statement that returns rows reads no insert id: its row, when taken, holds what it chose.
    if (!query || query->IsQuery()) return false;
    Value = Variant(TDBAccessUtils::GetLastInsertId(query));
    return true;
}

void TCustomLiteDataSetUpdater::AfterCreateRowQuery(TCustomDADataSet* Query) {
    TDADataSetUpdater::AfterCreateRowQuery(Query);
    Query->CheckRecordSet();
    if (TCRRecordSet* rs = TDBAccessUtils::GetIRecordSet(Query)) rs->SetProp(pidExtendedFieldsInfo, Variant(false));
}

void TCustomLiteDataSetService::NewUpdater() { AssignUpdater(rtl::Create<TCustomLiteDataSetUpdater>(this)); }

TDASQLGenerator* TCustomLiteDataSetService::CreateSQLGenerator() { return rtl::Create<TCustomLiteSQLGenerator>(this); }

bool TCustomLiteDataSetService::CanModify() {
    return TDADataSetService::CanModify() || (!FDADataSet->ReadOnly() && FIsAnyFieldCanBeModified);
}

bool TCustomLiteDataSetService::RecordSetKnowsBaseTables() {
    TSQLiteConnection* lite = LiteConnectionOf(FDADataSet->UsedConnection());
    return lite && lite->API() && lite->API()->HasColumnMetadata();
}

store::TFieldDesc* TCustomLiteDataSetService::GetIdentityField() {
    TCRRecordSet* rs = RecordSet();
    if (!rs) return nullptr;
    TCRTableInfo* updating = UpdatingTableInfo();
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* d = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        if (rtl::AnsiCompareText(rtl::WideToAnsi(d->Name), "rowid") != 0) continue;
        if (d->TableInfo == updating) return d;
        // A row id the engine names no table for is the updating table's only when the query
        // reads no other table.
        if (!d->TableInfo && rs->TablesInfo()->Count() <= 1) return d;
    }
    return nullptr;
}

int TCustomLiteDataSetService::GetRecCount() {
    TCustomDAConnection* conn = FDADataSet->UsedConnection();
    AnsiString text = FDADataSet->GetFinalSQL();
    if (conn) text = SetOrderBy(text, AnsiString(), conn->GetICommandClass().GetParserClass());
    return CountServerRecords(text);
}

std::vector<TCustomLiteDataSetService::TTableColumn> TCustomLiteDataSetService::ReadTableColumns(
    const AnsiString& TableName) {
    TSQLInfo* info = RecordSet()->GetCommand()->SQLInfo();
    AnsiString catalog, schema, table;
    info->SplitObjectName(TableName, catalog, schema, table);
    const AnsiString normalized = info->NormalizeName(table, false, true);
    // The version is read before the columns: a change committed in between is read again next time.
    TCustomDAConnection* conn = FDADataSet->UsedConnection();
    TSQLiteConnection* lite = LiteConnectionOf(conn);
    int64_t version = 0;
    const bool versioned = lite && lite->SchemaVersion(version);
    if (versioned)
        if (const std::vector<TTableColumn>* kept = lite->KeptTableColumns(normalized, version)) return *kept;
    // A schema read inside a transaction may yet be rolled back: only a committed one is kept.
    const bool keep = versioned && !lite->EngineTransactionOpen();
    rtl::TOwnedPtr<TDAMetaData> md(rtl::Create<TDAMetaData>(nullptr));
    md->SetConnection(conn);
    md->SetTransaction(FDADataSet->UsedTransaction());
    md->SetMetaDataKind("Columns");
    md->Restrictions()->SetText("table_name=" + normalized);
    md->Open();
    std::vector<TTableColumn> result;
    db::TField* name = md->FieldByName("COLUMN_NAME");
    db::TField* nullable = md->FieldByName("NULLABLE");
    db::TField* def = md->FindField("DEFAULT_VALUE");
    for (md->First(); !md->Eof(); md->Next()) {
        TTableColumn c;
        c.Name = name->AsString();
        c.NotNull = !nullable->IsNull() && nullable->AsInteger() == 0;
        if (def && !def->IsNull()) c.DefaultValue = def->AsString();
        result.push_back(std::move(c));
    }
    if (keep) lite->KeepTableColumns(normalized, version, result);
    return result;
}

void TCustomLiteDataSetService::AfterBaseTablesAssigned(TCRTablesInfo* Tables, TColumnsInfo* Columns) {
    const bool origin = FDADataSet->Options()->FieldsOrigin();
    const bool defaults = FDADataSet->Options()->DefaultValues();
    TCRTableInfo* updating = UpdatingTableInfo();
    // The columns a "*" stood for, kept in the tables' order behind it.
    std::map<TColumnInfo*, TColumnInfo*> starOf;
    for (int t = 0; t < Tables->Count(); ++t) {
        TCRTableInfo* table = Tables->Items(t);
        if (!origin && table != updating) continue;
        const bool defaultsHere = defaults && table == updating;
        const std::vector<TTableColumn> rows = ReadTableColumns(table->TableName());
        auto find = [&rows](const AnsiString& Name) -> const TTableColumn* {
            for (const TTableColumn& r : rows)
                if (rtl::AnsiCompareText(r.Name, Name) == 0) return &r;
            return nullptr;
        };
        for (int j = 0; j < Columns->Count(); ++j) {
            TColumnInfo* c = Columns->Items(j);
            if (c->TableIndex >= 0 && c->TableIndex != t) continue;
            if (c->Name == "*") {
                int at = j + 1;
                while (at < Columns->Count()) {
                    auto it = starOf.find(Columns->Items(at));
                    if (it == starOf.end() || it->second != c) break;
                    ++at;
                }
                for (const TTableColumn& r : rows) {
                    auto* added = rtl::Create<TColumnInfo>();
                    added->Name = added->Alias = r.Name;
                    added->Table = c->Table;
                    added->TableIndex = t;
                    if (defaultsHere) added->Expr = r.DefaultValue;
                    Columns->Insert(at++, added);
                    starOf[added] = c;
                }
                j = at - 1;
                continue;
            }
            if (c->Name.empty() || (c->TableIndex == t && !defaultsHere)) continue;
            if (const TTableColumn* r = find(c->Name)) {
                if (defaults) c->Expr = r->DefaultValue;
                c->TableIndex = t;
            }
        }
    }
}

void TCustomLiteDataSetService::AfterFieldsKnown() {
    // The key the provider is given may be the identity column found below.
    FProviderKeyFieldsDeferred = true;
    rtl::TryFinally([&] { TDADataSetService::AfterFieldsKnown(); }, [&] { FProviderKeyFieldsDeferred = false; });
    FindIdentityColumn();
    KeepProviderKeyFields();
}

bool TCustomLiteDataSetService::GetProviderKeyFields(AnsiString& KeyFields) {
    KeyFields.clear();
    for (store::TFieldDesc* d : GetKeyFieldDescs())
        if (FDADataSet->FindField(d->Name)) {
            if (!KeyFields.empty()) KeyFields += ";";
            KeyFields += rtl::WideToAnsi(d->Name);
        }
    return true;
}

void TCustomLiteDataSetService::FindIdentityColumn() {
    TCRRecordSet* rs = RecordSet();
    TCRTableInfo* updating = UpdatingTableInfo();
    if (!rs || !updating) return;
    if (!rs->ExtendedFieldsInfo() && !FDADataSet->Options()->DefaultValues()) {
        FindRowIdColumn();
        return;
    }
    // The record set's columns of the updating table by name in lower case, in their order: a
    // table column is looked up rather than compared with every field.
    std::vector<std::pair<TCRFieldDesc*, AnsiString>> fields;
    std::unordered_multimap<AnsiString, size_t> byName;
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* cr = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        if (cr->TableInfo && cr->TableInfo != updating) continue;
        fields.emplace_back(cr, cr->ActualNameAnsi());
        byName.emplace(rtl::AnsiLowerCase(fields.back().second), fields.size() - 1);
    }
    const auto fieldOf = [&](const AnsiString& Name) -> store::TFieldDesc* {
        size_t first = fields.size();
        const auto [from, to] = byName.equal_range(rtl::AnsiLowerCase(Name));
        for (auto it = from; it != to; ++it)
            if (it->second < first && rtl::AnsiCompareText(fields[it->second].second, Name) == 0) first = it->second;
        if (first < fields.size()) return fields[first].first;
        // A name the collation takes as the same though its letters differ.
        for (const auto& [desc, name] : fields)
            if (rtl::AnsiCompareText(name, Name) == 0) return desc;
        return nullptr;
    };
    store::TFieldDesc* identity = nullptr;
    for (const TTableColumn& column : ReadTableColumns(updating->TableName())) {
        store::TFieldDesc* d = fieldOf(column.Name);
        if (!d) continue;
        db::TField* f = FDADataSet->FindField(d->Name);
        if (column.NotNull) {
            d->AutoIncrement = true;
            if (f) f->SetAutoGenerateValue(db::arAutoInc);
            identity = d;
        }
        if (FDADataSet->Options()->DefaultValues() && !column.DefaultValue.empty() && f)
            f->SetDefaultExpression(column.DefaultValue);
    }
    if (identity && identity != FIdentityField) {
        FIdentityField = identity;
        FKeyFieldDescsKnown = FRefreshKeyFieldDescsKnown = FDataFieldDescsKnown = FAllDataFieldDescsKnown = false;
    }
}

void TCustomLiteDataSetService::FindRowIdColumn() {
    // A selected "rowid" serves already. A dataset that cannot write inserts nothing: the queries
    // that refresh and lock records are opened again for every record.
    if (FIdentityField || FDADataSet->ReadOnly()) return;
    TCRRecordSet* rs = RecordSet();
    TCRTableInfo* updating = UpdatingTableInfo();
    // A disconnected dataset gave its connection back before its fields were known: the engine
    // is asked on one of its own.
    TCustomDAConnection* conn = FDADataSet->UsedConnection();
    AnsiString name;
    {
        rtl::TConnectionUse<TCustomDADataSet> use(
            FDADataSet, conn && !conn->Connected() && conn->Options()->DisconnectedMode(), true);
        name = RowIdColumnName(updating);
    }
    if (name.empty()) return;
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* d = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        if (d->TableInfo && d->TableInfo != updating) continue;
        if (rtl::AnsiCompareText(d->ActualNameAnsi(), name) != 0) continue;
        FIdentityField = d;
        FKeyFieldDescsKnown = FRefreshKeyFieldDescsKnown = FDataFieldDescsKnown = FAllDataFieldDescsKnown = false;
        return;
    }
}

AnsiString TCustomLiteDataSetService::RowIdColumnName(TCRTableInfo* Table) {
    TSQLiteConnection* lite = LiteConnectionOf(FDADataSet->UsedConnection());
    if (!lite || !lite->API() || !lite->API()->SQLite) return AnsiString();
    TSQLite3API* api = lite->API();
    if (!api->HasColumnMetadata()) {
        // The table's columns, as read for the select list already.
        for (const TTableColumn& column : ReadTableColumns(Table->TableName()))
            if (column.NotNull) return column.Name;
        return AnsiString();
    }
    // The engine names the column a row id reference stands for: the INTEGER PRIMARY KEY it
    // keeps the row id in, or the reference's own name when the table has none. A real column
    // may carry one of the three names; the others still reach the row id. A table without row
    // ids refuses them all.
    static constexpr const char* Names[] = {"rowid", "_rowid_", "oid"};
    const AnsiString sql =
        lite->EncodeString("SELECT rowid, _rowid_, oid FROM " + Table->GetTableNameFull() + " WHERE 0");
    TStatementOwner stmt(TFinalizeStatement{api});
    if (api->sqlite3_prepare_v2(api->SQLite, sql.data(), static_cast<int>(sql.size()), stmt.Receive(), nullptr) !=
        SQLITE_OK)
        return AnsiString();
    for (int i = 0; i < 3; ++i) {
        const char* origin = api->sqlite3_column_origin_name(stmt.get(), i);
        if (!origin) continue;
        const AnsiString name = rtl::WideToAnsi(lite->DecodeToWide(origin, std::strlen(origin)));
        if (rtl::AnsiCompareText(name, Names[i]) != 0) return name;
    }
    return AnsiString();
}

}  // namespace sqlite
