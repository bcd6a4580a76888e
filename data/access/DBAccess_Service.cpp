// The dataset service: updating table, key, identity and data fields of a query dataset.
#include <algorithm>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "data/store/CRXml.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {

bool SameName(const AnsiString& A, const AnsiString& B, bool IgnoreCase) {
    return IgnoreCase ? rtl::AnsiCompareText(A, B) == 0 : A == B;
}

}  // namespace

// Casts the dataset to TCustomDADataSet; any other dataset fails the assertion, so every later
// method can dereference FDADataSet without checking it.
TDADataSetService::TDADataSetService(store::TMemDataSet* DataSet)
    : TDataSetService(DataSet), FDADataSet(dynamic_cast<TCustomDADataSet*>(DataSet)) {
    if (!FDADataSet) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
}

TDADataSetService::~TDADataSetService() = default;

bool TDADataSetService::SetProp(int Prop, const Variant& /*Value*/) { PropertyIdFault(Prop, DBAccessUnit); }

// The SQL generator is installed before the inherited construction step runs, so anything that
// step does with the generator already sees the TDASQLGenerator.
void TDADataSetService::AfterConstruction() {
    SetSQLGenerator(CreateSQLGenerator());
    TDataSetService::AfterConstruction();
}

TDASQLGenerator* TDADataSetService::CreateSQLGenerator() { return rtl::Create<TDASQLGenerator>(this); }

// The updater is a TDADataSetUpdater bound to this service; AfterRecordSetOpen and
// FieldDescsChanged downcast Updater() to that type to unprepare its update queries.
void TDADataSetService::NewUpdater() { AssignUpdater(rtl::Create<TDADataSetUpdater>(this)); }

TCRRecordSet* TDADataSetService::RecordSet() const { return FDADataSet->ICRRecordSet(); }

// CheckOpenWork comes first, so an open dataset that never got AfterRecordSetOpen learns its
// tables here. The result is null for the unset index -1 and for an index that is no longer inside
// the tables list.
TCRTableInfo* TDADataSetService::UpdatingTableInfo() const {
    CheckOpenWork();
    TCRRecordSet* rs = RecordSet();
    if (FUpdatingTableInfoIdx < 0 || !rs || FUpdatingTableInfoIdx >= rs->TablesInfo()->Count()) return nullptr;
    return rs->TablesInfo()->Items(FUpdatingTableInfoIdx);
}

// FOpenWorkDone is set before LearnTableInfo because that step reaches UpdatingTableInfo, which
// calls CheckOpenWork; with the flag already set that call returns at once instead of learning the
// tables a second time.
void TDADataSetService::AfterRecordSetOpen() {
    // The record set made new field descriptions: nothing may keep the old ones.
    if (auto* u = dynamic_cast<TDADataSetUpdater*>(Updater())) u->UnPrepareUpdateQueries();
    ResetTableInfo();
    FDADataSet->ForgetProviderKeyFields();
    FOpenWorkDone = true;
    LearnTableInfo();
}

// The order matters. Aliases are learned first so that an UpdatingTable given as an alias is found
// by IndexByAlias. FindUpdatingTable sets FIsUpdatingTableFromUpdatingTable, which
// AssignBaseTables reads. The read-only marks come last because they depend on the table ties and
// on ExpressionsKnown.
void TDADataSetService::LearnTableInfo() {
    if (RecordSetKnowsBaseTables()) LearnTableAliases();
    FindUpdatingTable();
    if (!RecordSetKnowsBaseTables()) AssignBaseTables();
    FIdentityField = GetIdentityField();
    MarkReadOnlyFieldDescs();
}

// Only forgets what was learned; the next CheckOpenWork on an active dataset learns it again.
void TDADataSetService::FieldDescsChanged() {
    if (auto* u = dynamic_cast<TDADataSetUpdater*>(Updater())) u->UnPrepareUpdateQueries();
    ResetTableInfo();
}

// Const so that const getters can call it; the learned state is written through a const_cast
// below.
void TDADataSetService::CheckOpenWork() const {
    if (FOpenWorkDone) return;
    // Only an open dataset's fields stand: an opening one is told AfterRecordSetOpen, and a
    // closed one has nothing to learn.
    TCRRecordSet* rs = RecordSet();
    if (!rs || !rs->Active() || !FDADataSet->Active()) return;
    auto* self = const_cast<TDADataSetService*>(this);
    self->FOpenWorkDone = true;
    self->LearnTableInfo();
    // What the dataset learned once its fields stood: the provider's identity column among it.
    self->SetFieldProperties();
}

// There are four outcomes. With no table known and no UpdatingTable, the query text is parsed and
// its first table is used. With tables known and no UpdatingTable, table 0 is used. With a name,
// it is looked up as a table, then as an alias, then as a view in FROM, and otherwise a database
// error is raised. With no tables but a name, that name is added. Example: tables [orders o,
// customers c] with UpdatingTable "c" gives index 1 through IndexByAlias.
void TDADataSetService::FindUpdatingTable() {
    FUpdatingTableInfoIdx = -1;
    FIsUpdatingTableFromUpdatingTable = false;
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    TCRTablesInfo* tables = rs->TablesInfo();
    TSQLInfo* info = rs->GetCommand()->SQLInfo();
    const AnsiString updating = info->NormalizeName(FDADataSet->UpdatingTable(), false);
    if (tables->Count() == 0 && updating.empty()) {
        // No column names a base table (a view of expressions): the statements go to the name in
        // the query, which a view with INSTEAD OF triggers takes.
        info->ParseTablesInfo(FDADataSet->GetFinalSQL(), tables);
        // The table here comes from the query text rather than from column metadata, which makes
        // ExpressionsKnown false and stops AssignBaseTables from matching column prefixes.
        FIsUpdatingTableFromUpdatingTable = tables->Count() > 0;
        FUpdatingTableInfoIdx = tables->Count() > 0 ? 0 : -1;
        return;
    }
    if (tables->Count() > 0) {
        if (updating.empty()) {
            FUpdatingTableInfoIdx = 0;
            return;
        }
        int idx = tables->IndexOf(updating);
        if (idx < 0) idx = tables->IndexByAlias(updating);
        if (idx < 0) idx = AddUpdatingView(updating);
        if (idx < 0) db::DatabaseErrorFmt(SWrongUpdatingTable, {updating});
        FUpdatingTableInfoIdx = idx;
    } else if (!updating.empty()) {
        // A table entry made from the bare name alone, with no alias; the flag below marks it as
        // taken from UpdatingTable.
        tables->Add()->SetTableName(updating);
        FUpdatingTableInfoIdx = 0;
        FIsUpdatingTableFromUpdatingTable = true;
    }
}

// Returns an index into the record set's tables, or -1 when Name is neither a table nor an alias
// in the parsed FROM list. Every shown top-level field that is not tied to another FROM table is
// retied to the view, with its column name set to its field name.
int TDADataSetService::AddUpdatingView(const AnsiString& Name) {
    // The columns of a view name the tables behind it; the view itself stands in the query's
    // FROM. Its columns are written through the view by their names in it, and its triggers
    // take the writes.
    TCRRecordSet* rs = RecordSet();
    TCRTablesInfo* tables = rs->TablesInfo();
    TSQLInfo* info = rs->GetCommand()->SQLInfo();
    rtl::TOwnedPtr<TCRTablesInfo> from(
        rtl::Create<TCRTablesInfo>(rs->GetCommand()->CommandClass().GetTableInfoClass()));
    info->ParseTablesInfo(FDADataSet->GetFinalSQL(), from.get());
    int at = from->IndexOf(Name);
    if (at < 0) at = from->IndexByAlias(Name);
    if (at < 0) return -1;
    // An alias the record set did not learn of names one of its tables.
    if (const int known = tables->IndexOf(from->Items(at)->TableName()); known >= 0) return known;
    TCRTableInfo* view = tables->Add();
    view->SetTableName(from->Items(at)->TableName());
    view->SetTableAlias(from->Items(at)->TableAlias());
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* d = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        if (d->Hidden || d->HasParent()) continue;
        if (d->TableInfo && d->TableInfo != view &&
            (from->IndexOf(d->TableInfo->TableName()) >= 0 ||
             (!d->TableInfo->TableAlias().empty() && from->IndexByAlias(d->TableInfo->TableAlias()) >= 0)))
            continue;
        d->TableInfo = view;
        d->SetColumnName(d->Name);
    }
    // The view was appended last, so its index is Count - 1.
    return tables->Count() - 1;
}

// Gives an alias only to tables that lack one, and only when exactly one FROM entry has the same
// bare, normalized name. Example: "FROM emp e1 JOIN emp e2" gives two matches, so emp keeps no
// alias.
void TDADataSetService::LearnTableAliases() {
    TCRRecordSet* rs = RecordSet();
    if (!rs || !rs->GetCommand()) return;
    TCRTablesInfo* tables = rs->TablesInfo();
    if (tables->Count() == 0) return;
    TSQLInfo* info = rs->GetCommand()->SQLInfo();
    rtl::TOwnedPtr<TCRTablesInfo> from(
        rtl::Create<TCRTablesInfo>(rs->GetCommand()->CommandClass().GetTableInfoClass()));
    info->ParseTablesInfo(FDADataSet->GetFinalSQL(), from.get());
    const auto bare = [info](const AnsiString& Name) { return info->NormalizeName(Name, false, true); };
    for (int i = 0; i < tables->Count(); ++i) {
        TCRTableInfo* t = tables->Items(i);
        if (!t->TableAlias().empty()) continue;
        const AnsiString name = bare(t->TableName());
        int found = -1, matches = 0;
        for (int j = 0; j < from->Count(); ++j)
            if (rtl::AnsiSameText(bare(from->Items(j)->TableName()), name)) {
                found = j;
                ++matches;
            }
        // A table the query reads twice is named by each alias in turn: none of them is its own.
        if (matches == 1 && !from->Items(found)->TableAlias().empty())
            t->SetTableAlias(from->Items(found)->TableAlias());
    }
}

// A field is foreign when there is no updating table, when it is tied to a different table, or
// when it is untied while ExpressionsKnown holds. With SetFieldsReadOnly, foreign fields become
// ReadOnly and the others keep their mark. Without it, every mark is cleared and foreign fields
// only stop being Required.
void TDADataSetService::MarkReadOnlyFieldDescs() {
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    TCRTableInfo* updating = UpdatingTableInfo();
    const bool setReadOnly = FDADataSet->Options()->SetFieldsReadOnly();
    const bool expressionsKnown = ExpressionsKnown();
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* d = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        if (d->Hidden) continue;
        // Without column metadata every column is taken as the updating table's. A query that
        // names no table has none to write its columns to.
        const bool foreign = !updating || (d->TableInfo ? d->TableInfo != updating : expressionsKnown);
        if (setReadOnly) {
            if (foreign) d->ReadOnly = true;
        } else {
            d->ReadOnly = false;
            if (foreign) d->Required = false;
        }
    }
}

// True only when the updating table came from column metadata, not from parsing or from the bare
// UpdatingTable name, and fields are tied to tables. Only then does a field with no table count as
// an expression.
bool TDADataSetService::ExpressionsKnown() {
    return UpdatingTableInfo() && !FIsUpdatingTableFromUpdatingTable &&
           (FBaseTablesAssigned || RecordSetKnowsBaseTables());
}

// Ties each field to the table of the SELECT column it comes from, by the column's alias or name,
// with the column's own name and default expression. When some column's table cannot be told
// (a bare name, * over several tables) and field origins or defaults are asked for, only columns
// matched to a named table are tied; expressions belong to none.
void TDADataSetService::AssignBaseTables() {
    // The flag stays false on every early return, which keeps ExpressionsKnown false unless the
    // record set knows the base tables itself.
    FBaseTablesAssigned = false;
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    TCRTablesInfo* tables = rs->TablesInfo();
    if (tables->Count() == 0) return;
    // The record set names no column's table itself: columns tied to one were tied here, for the
    // same descriptions (prepare and open both arrive here). Matching again would take the names
    // behind the aliases for aliases.
    for (int i = 0; i < rs->Fields().Count(); ++i)
        if (static_cast<TCRFieldDesc*>(rs->Fields().Items(i))->TableInfo) {
            FBaseTablesAssigned = true;
            return;
        }
    TSQLInfo* info = rs->GetCommand()->SQLInfo();
    // Case is ignored in name matching only when the SQL info's IdentCase reports 2; otherwise
    // names must match exactly.
    const bool ignoreCase = info->IdentCase() == 2;
    // A column's prefix names its table by alias (or full name) or by the bare table name.
    std::vector<AnsiString> prefixes, bareNames;
    // prefixes and bareNames are parallel to the tables list, so index i in either names table i.
    // A table "s.orders" with alias "o" gives the prefix "o" and the bare name "orders".
    for (int i = 0; i < tables->Count(); ++i) {
        TCRTableInfo* t = tables->Items(i);
        AnsiString catalog, schema, table;
        info->SplitObjectName(t->TableName(), catalog, schema, table);
        bareNames.push_back(info->UnQuote(table));
        prefixes.push_back(
            info->NormalizeName(t->TableAlias().empty() ? t->TableName() : t->TableAlias(), false, true));
    }
    rtl::TOwnedPtr<TColumnsInfo> columns(rtl::Create<TColumnsInfo>());
    info->ParseColumnsInfo(FDADataSet->GetFinalSQL(), columns.get());
    bool uncertain = false;
    bool starSeen = false;
    int starTable = -1;
    // Each parsed column gets a TableIndex from its prefix, and an Alias that falls back to its
    // name or its uppercased expression. The match is uncertain when a star has no prefix, when
    // stars cover different tables, or when a named column has no prefix. Example: "SELECT a.*,
    // b.*" has two stars with different indexes, so it is uncertain.
    for (int j = 0; j < columns->Count(); ++j) {
        TColumnInfo* c = columns->Items(j);
        if (!c->Table.empty() && !FIsUpdatingTableFromUpdatingTable)
            for (int i = 0; i < tables->Count() && c->TableIndex < 0; ++i)
                if (SameName(c->Table, prefixes[i], ignoreCase) || SameName(c->Table, bareNames[i], ignoreCase))
                    c->TableIndex = i;
        c->Expr = rtl::AnsiUpperCase(c->Expr);
        if (c->Alias.empty()) c->Alias = c->Name.empty() ? c->Expr : c->Name;
        if (c->Name == "*") {
            const int t = c->Table.empty() ? 0 : c->TableIndex;
            if (c->Table.empty() || (starSeen && t != starTable)) uncertain = true;
            if (!starSeen) starTable = t;
            starSeen = true;
        } else if (!c->Name.empty() && c->Table.empty()) {
            uncertain = true;
        }
    }
    const TDADataSetOptions* options = FDADataSet->Options();
    // Uncertainty only matters when extended info, default values or field origins are asked for;
    // otherwise it is cleared so the fallbacks below apply.
    if (!(rs->ExtendedFieldsInfo() || options->DefaultValues() || options->FieldsOrigin())) uncertain = false;
    if (uncertain || options->DefaultValues()) AfterBaseTablesAssigned(tables, columns.get());

    // used keeps two fields with the same name from taking the same column. Each field takes the
    // first unused column whose alias equals its actual name; when uncertain, columns with no
    // resolved table are passed over.
    std::vector<bool> used(static_cast<size_t>(columns->Count()), false);
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* d = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        if (d->HasParent()) continue;
        const AnsiString actual = d->ActualNameAnsi();
        int found = -1;
        for (int j = 0; j < columns->Count() && found < 0; ++j) {
            TColumnInfo* c = columns->Items(j);
            if (used[static_cast<size_t>(j)] || (uncertain && c->TableIndex < 0)) continue;
            if (SameName(c->Alias, actual, ignoreCase)) found = j;
        }
        // No column alias matches a field that came through a star, because the star column's
        // alias is "*". When the match is certain, such a field is tied to the star's table, which
        // is table 0 for a bare "*".
        if (found < 0) {
            if (!uncertain && starTable >= 0) d->TableInfo = tables->Items(starTable);
            continue;
        }
        TColumnInfo* c = columns->Items(found);
        if (c->TableIndex >= 0) d->TableInfo = tables->Items(c->TableIndex);
        // An expression belongs to no table: it is neither written nor does its text serve as a
        // default value.
        if (c->Name.empty()) continue;
        used[static_cast<size_t>(found)] = true;
        if (c->TableIndex < 0 && c->Table.empty() && !uncertain) d->TableInfo = tables->Items(0);
        d->ColumnName = rtl::AnsiToWide(c->Name);
        d->DefaultExpr = c->Expr;
    }
    FBaseTablesAssigned = true;
}

// Clears every learned value and cache; because FOpenWorkDone becomes false, the next
// CheckOpenWork learns everything again.
void TDADataSetService::ResetTableInfo() {
    FOpenWorkDone = false;
    FUpdatingTableInfoIdx = -1;
    FIdentityField = nullptr;
    FSpecialFieldDesc = nullptr;
    FBaseTablesAssigned = false;
    FKeyFieldDescsKnown = FRefreshKeyFieldDescsKnown = FDataFieldDescsKnown = FAllDataFieldDescsKnown = false;
    FKeyFieldDescs.clear();
    FRefreshKeyFieldDescs.clear();
    FDataFieldDescs.clear();
    FAllDataFieldDescs.clear();
}

void TDADataSetService::AfterClose() { ResetTableInfo(); }

// Drops the key and data caches and finds the updating table again, but keeps the fields' table
// ties. Read-only marks are redone only for a writable dataset with SetFieldsReadOnly.
void TDADataSetService::ReinitFieldInfo() {
    FKeyFieldDescsKnown = FRefreshKeyFieldDescsKnown = FDataFieldDescsKnown = FAllDataFieldDescsKnown = false;
    FindUpdatingTable();
    if (!FDADataSet->ReadOnly() && FDADataSet->Options()->SetFieldsReadOnly()) MakeFieldsReadOnly();
    AfterFieldsKnown();
}

// First every data field becomes read-only and every description mark is cleared. The marks are
// then recomputed for the current updating table. A field becomes writable again when its
// description, or the root of that description, is among the data field descriptions; the caches
// cleared by ReinitFieldInfo make that list fresh.
void TDADataSetService::MakeFieldsReadOnly() {
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    for (db::TField* f : FDADataSet->Fields())
        if (f->FieldKind() == db::fkData) f->SetReadOnly(true);
    // The marks of the old updating table give way to those of the new one.
    for (int i = 0; i < rs->Fields().Count(); ++i) rs->Fields().Items(i)->ReadOnly = false;
    MarkReadOnlyFieldDescs();
    const std::vector<store::TFieldDesc*>& writable = GetDataFieldDescs();
    for (db::TField* f : FDADataSet->Fields()) {
        if (f->FieldKind() != db::fkData) continue;
        store::TFieldDesc* d = rs->FindField(f->FieldName());
        while (d && d->ParentDesc) d = d->ParentDesc;
        if (d && std::find(writable.begin(), writable.end(), d) != writable.end()) f->SetReadOnly(false);
    }
}

// Applies what was learned to the TField objects. Hidden fields are hidden and made read-only only
// when the dataset made its fields itself.
void TDADataSetService::SetFieldProperties() {
    AfterFieldsKnown();
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    const bool origin = FDADataSet->Options()->FieldsOrigin();
    for (db::TField* f : FDADataSet->Fields()) {
        if (f->FieldKind() != db::fkData) continue;
        auto* d = static_cast<TCRFieldDesc*>(rs->FindField(f->FieldName()));
        if (!d) continue;
        if (origin) SetFieldOrigin(f, d);
        if (d->AutoIncrement) f->SetAutoGenerateValue(db::arAutoInc);
    }
    if (FDADataSet->DefaultFields())
        for (const WideString& name : GetHiddenFields())
            if (db::TField* f = FDADataSet->FindField(name)) {
                f->SetVisible(false);
                f->SetReadOnly(true);
            }
    // The server fills the special column: a record is posted without a value for it.
    FSpecialFieldDesc = GetSpecialFieldDesc();
    if (FSpecialFieldDesc) FSpecialFieldDesc->Required = false;
}

// The origin is "TABLE.COLUMN" with the table name normalized, or the bare column name for an
// untied field. Example: a field id tied to orders gives "orders.id" in its normalized form.
void TDADataSetService::SetFieldOrigin(db::TField* Field, TCRFieldDesc* FieldDesc) {
    const AnsiString actual = FieldDesc->ActualNameAnsi();
    if (!FieldDesc->TableInfo) {
        Field->SetOrigin(actual);
        return;
    }
    TSQLInfo* info = RecordSet()->GetCommand()->SQLInfo();
    Field->SetOrigin(info->NormalizeName(FieldDesc->TableInfo->TableName()) + "." + actual);
}

// Adds the rs:basetable attribute after the inherited attributes, only for descriptions tied to a
// table.
void TDADataSetService::WriteFieldAttributes(db::TField* Field, store::TFieldDesc* FieldDesc, store::XmlWriter& Writer,
                                             const WideString& NameOverride) {
    TDataSetService::WriteFieldAttributes(Field, FieldDesc, Writer, NameOverride);
    if (auto* cr = dynamic_cast<TCRFieldDesc*>(FieldDesc); cr && cr->TableInfo)
        store::WriteXmlAttribute(Writer, u"rs:basetable", rtl::AnsiToWide(cr->TableInfo->TableName()));
}

// FIsAnyFieldCanBeModified becomes true as soon as one data field is not read-only. Provider key
// fields are kept here unless that step is deferred.
void TDADataSetService::AfterFieldsKnown() {
    FIsAnyFieldCanBeModified = false;
    for (db::TField* f : FDADataSet->Fields())
        if (f->FieldKind() == db::fkData && !f->ReadOnly()) FIsAnyFieldCanBeModified = true;
    if (!FProviderKeyFieldsDeferred) KeepProviderKeyFields();
    if (FDADataSet->Options()->DefaultValues()) SetDefaultExpressions();
}

// Caches provider key fields only when tables are known and no explicit KeyFields are set.
void TDADataSetService::KeepProviderKeyFields() {
    TCRRecordSet* rs = RecordSet();
    // KeyFields answer for themselves.
    if (!rs || rs->TablesInfo()->Count() == 0 || !FDADataSet->KeyFields().empty()) return;
    AnsiString keys;
    if (GetProviderKeyFields(keys)) FDADataSet->SetProviderKeyFieldsCache(keys);
}

// Builds a fresh, uncached non-refresh key list, unlike GetKeyFieldDescs.
std::vector<store::TFieldDesc*> TDADataSetService::ComputeKeyFieldDescs() {
    std::vector<store::TFieldDesc*> result;
    DetectKeyFieldDescs(result, false);
    return result;
}

// The expressions come from AssignBaseTables and were uppercased there.
void TDADataSetService::SetDefaultExpressions() {
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    for (db::TField* f : FDADataSet->Fields()) {
        if (f->FieldKind() != db::fkData) continue;
        // A column without a known default keeps what the field was given.
        auto* d = static_cast<TCRFieldDesc*>(rs->FindField(f->FieldName()));
        if (d && !d->DefaultExpr.empty()) f->SetDefaultExpression(d->DefaultExpr);
    }
}

// The dataset can be modified only when it is neither read-only nor unidirectional, and it has
// local updates, cached updates with an OnUpdateRecord handler, or an update object.
bool TDADataSetService::CanModify() {
    return !FDADataSet->ReadOnly() && !FDADataSet->UniDirectional() &&
           (FDADataSet->LocalUpdate() || (FDADataSet->CachedUpdates() && FDADataSet->OnUpdateRecord) ||
            FDADataSet->UpdateObject());
}

// Names are split on ';', trimmed and normalized, and empty pieces are skipped. Each name is
// looked up as a field name, then as a column name. The result is all or nothing: one unknown name
// clears Result and returns false, raising the error first when Raise is set. Example: "ID; NAME;"
// gives ID and NAME.
bool TDADataSetService::FieldDescsByNames(const AnsiString& Names, bool Raise,
                                          std::vector<store::TFieldDesc*>& Result) {
    Result.clear();
    TCRRecordSet* rs = RecordSet();
    if (!rs) return false;
    TSQLInfo* info = rs->GetCommand()->SQLInfo();
    size_t pos = 0;
    while (pos <= Names.size()) {
        size_t next = Names.find(';', pos);
        if (next == AnsiString::npos) next = Names.size();
        const AnsiString name = info->NormalizeName(rtl::Trim(Names.substr(pos, next - pos)), false, true);
        pos = next + 1;
        if (name.empty()) continue;
        const WideString w = rtl::AnsiToWide(name);
        store::TFieldDesc* d = rs->FindFieldByName(w);
        if (!d) d = rs->FindFieldByColumnName(w);
        if (!d) {
            if (Raise) db::DatabaseErrorFmt(SKeyFieldNotFound, {FDADataSet->Name(), name});
            Result.clear();
            return false;
        }
        Result.push_back(d);
    }
    return true;
}

// The key is chosen in this order: explicit KeyFields (an unknown name raises), then the identity
// field, then the columns of a unique index on the updating table. When none of these applies, the
// list is empty.
void TDADataSetService::DetectKeyFieldDescs(std::vector<store::TFieldDesc*>& Result, bool /*ForRefresh*/) {
    Result.clear();
    if (!FDADataSet->KeyFields().empty()) {
        FieldDescsByNames(FDADataSet->KeyFields(), true, Result);
        return;
    }
    if (FIdentityField) {
        Result.push_back(FIdentityField);
        return;
    }
    if (TCRTableInfo* t = UpdatingTableInfo()) {
        const AnsiString cols = GetUniqueIndexColumns(t->TableName(), AnsiString());
        if (!cols.empty()) FieldDescsByNames(cols, false, Result);
    }
}

// A data field must be visible, top-level, not ReadOnly, tied to a table when expressions are
// known, and not the identity field unless that field is data. Without AllTables it must also
// belong to the updating table, or be untied, or have no updating table to compare against.
void TDADataSetService::DetectDataFieldDescs(std::vector<store::TFieldDesc*>& Result, bool AllTables) {
    Result.clear();
    TCRRecordSet* rs = RecordSet();
    if (!rs) return;
    TCRTableInfo* updating = UpdatingTableInfo();
    const bool defaultFields = FDADataSet->DefaultFields();
    // Where the record set names each column's table, a column without one is an expression.
    const bool expressionsKnown = ExpressionsKnown();
    auto qualifies = [&](TCRFieldDesc* d) {
        if (d->Hidden || d->HasParent() || d->ReadOnly) return false;
        if (expressionsKnown && !d->TableInfo) return false;
        if (d == FIdentityField && !IdentityIsDataField()) return false;
        return AllTables || !updating || !d->TableInfo || d->TableInfo == updating;
    };
    auto add = [&](store::TFieldDesc* d) {
        if (std::find(Result.begin(), Result.end(), d) == Result.end()) Result.push_back(d);
    };
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        auto* d = static_cast<TCRFieldDesc*>(rs->Fields().Items(i));
        // With persistent fields, a shown child description adds its root object once; add skips
        // duplicates when several parts of the same object are shown.
        if (d->HasParent()) {
            // With persistent fields a shown part of an object writes the whole object.
            if (defaultFields || !FDADataSet->FindField(d->ActualNameAnsi())) continue;
            auto* root = d;
            while (root->ParentDesc) root = static_cast<TCRFieldDesc*>(root->ParentDesc);
            if (qualifies(root)) add(root);
            continue;
        }
        if (!qualifies(d)) continue;
        // With persistent fields, a top-level description needs a TField of the same name, except
        // for table-typed descriptions.
        if (!defaultFields && d->DataType != store::mdtTable && !FDADataSet->FindField(d->Name)) continue;
        add(d);
    }
}

// Refresh keys get their own cache only when KeyFieldsForRefresh holds; otherwise the ordinary key
// list is returned.
const std::vector<store::TFieldDesc*>& TDADataSetService::GetKeyFieldDescs(bool ForRefresh) {
    CheckOpenWork();
    if (ForRefresh && KeyFieldsForRefresh()) {
        if (!FRefreshKeyFieldDescsKnown) {
            DetectKeyFieldDescs(FRefreshKeyFieldDescs, true);
            FRefreshKeyFieldDescsKnown = true;
        }
        return FRefreshKeyFieldDescs;
    }
    if (!FKeyFieldDescsKnown) {
        DetectKeyFieldDescs(FKeyFieldDescs, false);
        FKeyFieldDescsKnown = true;
    }
    return FKeyFieldDescs;
}

const std::vector<store::TFieldDesc*>& TDADataSetService::GetDataFieldDescs(bool AllTables) {
    CheckOpenWork();
    if (AllTables) {
        if (!FAllDataFieldDescsKnown) {
            DetectDataFieldDescs(FAllDataFieldDescs, true);
            FAllDataFieldDescsKnown = true;
        }
        return FAllDataFieldDescs;
    }
    if (!FDataFieldDescsKnown) {
        DetectDataFieldDescs(FDataFieldDescs, false);
        FDataFieldDescsKnown = true;
    }
    return FDataFieldDescs;
}

// Copies both cached vectors, so the caller keeps them even after a reset clears the caches.
TKeyAndDataFields TDADataSetService::GetKeyAndDataFields(bool AllTables, bool ForRefresh) {
    TKeyAndDataFields r;
    r.KeyFieldDescs = GetKeyFieldDescs(ForRefresh);
    r.DataFieldDescs = GetDataFieldDescs(AllTables);
    return r;
}

// Reads unique index columns from the "indexcolumns" metadata; when the table name has no schema,
// the current schema is used. Rows are taken until the index name or schema changes, so only the
// first index counts, which assumes its rows come together. Columns are joined with ';', the
// separator FieldDescsByNames splits on. Example: rows (PK,ID), (PK,LINE), (UQ,CODE) give
// "ID;LINE".
AnsiString TDADataSetService::GetUniqueIndexColumns(const AnsiString& TableName, const AnsiString& IndexName) {
    rtl::TConnectionUse<TCustomDADataSet> use(FDADataSet, true, true);
    TSQLInfo* info = RecordSet()->GetCommand()->SQLInfo();
    AnsiString catalog, schema, table;
    info->SplitObjectName(TableName, catalog, schema, table);
    if (schema.empty()) schema = GetCurrentSchema();
    rtl::TOwnedPtr<TDAMetaData> md(rtl::Create<TDAMetaData>(nullptr));
    md->SetConnection(FDADataSet->UsedConnection());
    md->SetTransaction(FDADataSet->UsedTransaction());
    md->SetMetaDataKind("indexcolumns");
    md->Restrictions()->SetText("table_catalog=" + catalog + "\r\ntable_schema=" + schema +
                                "\r\ntable_name=" + info->NormalizeName(table, false, true) +
                                "\r\nindex_name=" + IndexName + "\r\nunique=1");
    md->Open();
    AnsiString result, firstIndex, firstSchema;
    bool first = true;
    for (md->First(); !md->Eof(); md->Next()) {
        const AnsiString idx = md->FieldByName("INDEX_NAME")->AsString();
        db::TField* sf = md->FindField("INDEX_SCHEMA");
        const AnsiString sch = sf ? sf->AsString() : AnsiString();
        if (first) {
            firstIndex = idx;
            firstSchema = sch;
            first = false;
        } else if (idx != firstIndex || sch != firstSchema) {
            break;
        }
        if (!result.empty()) result += ";";
        result += md->FieldByName("COLUMN_NAME")->AsString();
    }
    return result;
}

int TDADataSetService::GetRecCount() { return CountServerRecords(FDADataSet->GetFinalSQL()); }

// When the text after the last line feed holds "--", the closing bracket is put after CR LF.
// Example: "SELECT * FROM t -- all" becomes "SELECT count(*) FROM (\rSELECT * FROM t -- all\r\n)".
AnsiString TDADataSetService::RecordCountSQL(const AnsiString& SQL) {
    // A line comment ends only at a line feed: one on the query's last line would hide the bracket.
    const size_t lastLine = SQL.rfind('\n');
    const bool comment = SQL.find("--", lastLine == AnsiString::npos ? 0 : lastLine) != AnsiString::npos;
    return "SELECT count(*) FROM (\r" + SQL + (comment ? "\r\n" : "\r") + ")";
}

// The monitor gets the same count text and parameters twice, flagged true before the count runs
// and false after it.
int TDADataSetService::CountServerRecords(const AnsiString& SQL) {
    const AnsiString text = RecordCountSQL(SQL);
    const bool debug = FDADataSet->Debug();
    TCustomDASQLMonitor::SQLExecute(FDADataSet, text, FDADataSet->Params(), "Get RecordCount", true, debug);
    const int count = FDADataSet->CountServerRows(text);
    TCustomDASQLMonitor::SQLExecute(FDADataSet, text, FDADataSet->Params(), "Get RecordCount", false, debug);
    return count;
}

void TDADataSetService::NotSupported() { throw rtl::Exception(SOperationNotSupported); }

}  // namespace daccess
