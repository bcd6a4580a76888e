// What a generic data provider asks a dataset: its table, key and order, its parameters, and
// statements and transactions run on its connection.
#include "data/access/DBAccess.h"
#include "data/store/CRParser.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {

const store::TParserClass& DialectParser(TCustomDADataSet* DataSet) {
    if (TCRCommand* cmd = DataSet->ICommand())
        if (const store::TParserClass* cls = cmd->SQLInfo()->ParserClass()) return *cls;
    return store::TSQLParser::StaticClass();
}

// The dialect that reads the dataset's names: its command's, else its connection's, else the
// layer's default one (a dataset that never ran has no command of its own).
TSQLInfo* DataSetSQLInfo(TCustomDADataSet* DataSet) {
    if (TCRCommand* cmd = DataSet->ICommand()) return cmd->SQLInfo();
    if (TCustomDAConnection* conn = DataSet->UsedConnection())
        if (TCRConnection* provider = conn->IConnection()) return provider->SQLInfo();
    return DefaultSQLInfo();
}

// Removes one pair of matching delimiters only when both ends match, so "[Order Details]" becomes
// "Order Details", while "[a", "x" and an unbalanced name are returned unchanged.
AnsiString StripQuotes(const AnsiString& Name) {
    if (Name.size() >= 2) {
        const char first = Name.front(), last = Name.back();
        if ((first == '"' && last == '"') || (first == '`' && last == '`') || (first == '[' && last == ']') ||
            (first == '\'' && last == '\''))
            return Name.substr(1, Name.size() - 2);
    }
    return Name;
}

// Builds a semicolon-separated list with no leading separator: "" plus "ID" gives "ID", then plus
// "NAME" gives "ID;NAME".
void AppendName(AnsiString& List, const AnsiString& Name) {
    if (!List.empty()) List += ";";
    List += Name;
}

// The first name of a FROM list as written, qualified, quoted or a macro reference: a quoted name
// may hold blanks.
AnsiString FirstTableName(const AnsiString& From, const store::TParserClass& ParserClass) {
    rtl::TOwnedPtr<store::TParser> parser(ParserClass.Create(From));
    parser->SetSkipComments(true);
    parser->SetKeepStringQuotes(true);
    AnsiString name, lexem;
    // The name alternates between parts and dots. Tracing "dbo.Orders o": "dbo" is taken and a dot
    // is now expected, "." is taken, "Orders" is taken, then "o" is neither a dot nor an expected
    // part and ends the scan, giving "dbo.Orders". An empty FROM gives an empty name.
    bool expectPart = true;
    for (int code; (code = parser->GetNext(lexem)) != store::lcEnd;) {
        if (expectPart && lexem.size() == 1 && lexem[0] == MacroChar) {
            // A macro reference stands as written: the text is not expanded here.
            name += lexem;
        } else if (expectPart && (code == store::lcIdent || code >= 100)) {
            name += lexem;
            expectPart = false;
        } else if (!expectPart && lexem == ".") {
            name += lexem;
            expectPart = true;
        } else {
            break;
        }
    }
    return name;
}

}  // namespace

// Every "?" outside string literals, quoted names and comments becomes ":1", ":2", ... in order.
AnsiString NumberQuestionMarks(const AnsiString& SQL, const store::TParserClass& ParserClass, int& Count) {
    rtl::TOwnedPtr<store::TParser> parser(ParserClass.Create(SQL));
    // Blanks and comments stay lexems so that LastLexemPos and CurrentPos are offsets into SQL
    // itself, and the text between markers can be copied over unchanged.
    parser->SetSkipBlanks(false);
    parser->SetSkipComments(false);
    parser->SetKeepStringQuotes(true);
    AnsiString out;
    // With no marker, Count stays 0 and the text comes back as it was. "a = ? and b = ?" becomes
    // "a = :1 and b = :2" with Count 2.
    Count = 0;
    AnsiString lexem;
    int64_t copied = 0;
    for (;;) {
        const int code = parser->GetNext(lexem);
        if (code == store::lcEnd) break;
        if (code == store::lcString || code == store::lcComment || code == store::lcIdent || lexem != "?") continue;
        const int64_t at = parser->LastLexemPos();
        out += SQL.substr(static_cast<size_t>(copied), static_cast<size_t>(at - copied));
        out += ":" + rtl::IntToStr(++Count);
        copied = parser->CurrentPos();
    }
    // The tail after the last marker is appended, and copied is capped at the text's length so
    // substr never starts past the end.
    return out + SQL.substr(static_cast<size_t>(std::min<int64_t>(copied, static_cast<int64_t>(SQL.size()))));
}

// While open, the updating table's entry in the record set's tables info wins. Otherwise the order
// is the opened table name, then the updating table, then the first FROM name of the SQL. Every
// name except the tables-info one goes through the dialect's normalization.
AnsiString TCustomDADataSet::ProviderTableName() {
    TSQLInfo* info = DataSetSQLInfo(this);
    auto normalize = [&](const AnsiString& Name) {
        // A macro reference is not a name yet: quoting it would name a table that no text meant.
        if (Name.find(MacroChar) != AnsiString::npos) return Name;
        return info->NormalizeName(Name, false);
    };
    if (Active()) {
        auto* service = dynamic_cast<TDADataSetService*>(DataSetService());
        TCRTablesInfo* tables = FIRecordSetCR ? FIRecordSetCR->TablesInfo() : nullptr;
        // An index of -1 or one past the table count falls through to FUpdatingTable rather than
        // reading outside the list.
        if (service && tables && service->UpdatingTableIndex() >= 0 && service->UpdatingTableIndex() < tables->Count())
            return tables->Items(service->UpdatingTableIndex())->TableName();
        return normalize(FUpdatingTable);
    }
    if (!FOpenedTableName.empty()) return normalize(FOpenedTableName);
    if (!FUpdatingTable.empty()) return normalize(FUpdatingTable);
    return normalize(FirstTableName(GetFromPart(SQL()), DialectParser(this)));
}

// Sources are tried in order: fields flagged pfInKey, the cached answer, the KeyFields property,
// the service's key fields, and finally the computed key descriptors.
AnsiString TCustomDADataSet::ProviderKeyFields() {
    AnsiString result;
    for (db::TField* f : Fields())
        if (f->ProviderFlags().Contains(db::pfInKey)) AppendName(result, rtl::WideToAnsi(f->FieldName()));
    // A field-flag answer returns before the cache is written, so flag changes are seen on each
    // call.
    if (!result.empty()) return result;
    if (FProviderKeyFieldsKnown) return FProviderKeyFields;
    auto* service = FConnection ? dynamic_cast<TDADataSetService*>(DataSetService()) : nullptr;
    if (!FKeyFields.empty()) {
        result = FKeyFields;
    } else if (!service || !service->GetProviderKeyFields(result) || result.empty()) {
        result.clear();
        auto collect = [&] {
            if (auto* s = dynamic_cast<TDADataSetService*>(DataSetService()))
                for (store::TFieldDesc* desc : s->ComputeKeyFieldDescs())
                    if (FindField(desc->Name)) AppendName(result, rtl::WideToAnsi(desc->Name));
        };
        // BeginGetFieldsInfo and EndGetFieldsInfo pair up through the finally step even when
        // collecting throws. Only descriptors whose name is among the dataset's fields are kept.
        if (!Active() && FConnection && (!FIRecordSetCR || FIRecordSetCR->Fields().Count() == 0)) {
            // The fields are known only once the statement ran; the dataset is closed again afterwards.
            TFieldsInfoState saved;
            BeginGetFieldsInfo(saved, false);
            rtl::TryFinally(collect, [&] { EndGetFieldsInfo(saved, true); });
        } else {
            collect();
        }
    }
    SetProviderKeyFieldsCache(result);
    return result;
}

bool TCustomDADataSet::ProviderDefaultOrder(TProviderIndexDef& Index) {
    // Index is reset first, so a false return leaves no columns from an earlier call.
    Index = {};
    const store::TParserClass& parserClass = DialectParser(this);
    // The dataset's own reading of the clause: a dialect may find it where another would not.
    CheckSQL();
    const AnsiString order = GetOrderBy(rtl::Trim(SQL()));
    if (order.empty()) return false;
    rtl::TOwnedPtr<store::TParser> parser(parserClass.Create(order));
    parser->SetDecSeparator('.');
    AnsiString last;
    AnsiString lexem;
    for (int code; (code = parser->GetNext(lexem)) != store::lcEnd;) {
        if (code == store::lcNumber) {
            const int n = rtl::StrToIntDef(lexem, 0);
            // A column number counts from 1 into FieldDefs: with defs ID and NAME, "ORDER BY 2
            // DESC" gives Fields "NAME" and DescFields "NAME". A number of 0 or one beyond the
            // count is skipped.
            if (n >= 1 && n <= FieldDefs().Count()) {
                last = rtl::WideToAnsi(FieldDefs().Items(n - 1)->Name());
                AppendName(Index.Fields, last);
            }
            continue;
        }
        if (lexem == "," || code == store::lcSymbol) continue;
        // DESC matches in any case and marks the column read just before it. A DESC with no
        // preceding column is dropped.
        if (rtl::UpperCase(lexem) == "DESC") {
            if (!last.empty()) AppendName(Index.DescFields, last);
            continue;
        }
        // A name is unquoted before lookup. Expressions, functions and unknown names are skipped,
        // yet the result is still true because the clause exists.
        const AnsiString name = StripQuotes(lexem);
        if (FindField(name)) {
            last = name;
            AppendName(Index.Fields, name);
        }
    }
    return true;
}

void TCustomDADataSet::PSSetCommandText(const AnsiString& Text) {
    // An empty text keeps the dataset's current SQL.
    if (!Text.empty()) SetSQL(Text);
}

void TCustomDADataSet::PSSetParams(const db::TParams* Value) {
    if (!Value || Value->Count() == 0) return;
    TDAParams* params = Params();
    // With fewer incoming parameters, each one is matched by name, else by its position. For
    // example, dataset parameters ID and NAME with one incoming "X" write X's value into ID, which
    // keeps its name. Otherwise the whole collection is assigned.
    if (Value->Count() < params->Count()) {
        params->BeginUpdate();
        rtl::TryFinally(
            [&] {
                for (int i = 0; i < Value->Count(); ++i) {
                    db::TParam* source = Value->Items(i);
                    db::TParam* target = params->FindParam(source->Name());
                    if (!target) target = params->Items(i);
                    // The dataset's parameter keeps its name, or its SQL would no longer find it.
                    const AnsiString name = target->Name();
                    target->Assign(source);
                    target->SetName(name);
                }
            },
            [&] { params->EndUpdate(); });
    } else {
        params->Assign(const_cast<db::TParams*>(Value));
    }
}

void TCustomDADataSet::ProviderReset() {
    // A closed dataset stays closed; only an open one is reopened.
    if (!Active()) return;
    Close();
    Open();
}

void TCustomDADataSet::PSStartTransaction() {
    TCustomDAConnection* conn = UsedConnection();
    // A transaction starts only when both the dataset and its connection auto-commit, the same
    // test ProviderEndTransaction applies, so starts and ends pair up.
    if (conn && FAutoCommit && conn->AutoCommit()) UsedUpdateTransaction()->StartTransaction();
}

void TCustomDADataSet::ProviderEndTransaction(bool Commit) {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn || !FAutoCommit || !conn->AutoCommit()) return;
    if (Commit)
        UsedUpdateTransaction()->Commit();
    else
        UsedUpdateTransaction()->Rollback();
}

bool TCustomDADataSet::ProviderInTransaction() {
    TDATransaction* t = UsedUpdateTransaction();
    // No update transaction counts as not in a transaction.
    return t && t->Active();
}

int TCustomDADataSet::ProviderExecuteStatement(const AnsiString& SQL, const db::TParams* Params,
                                               TCustomDADataSet** ResultSet) {
    int count = 0;
    const AnsiString text = NumberQuestionMarks(SQL, DialectParser(this), count);
    // Positional parameters become the numbered ones the text now names.
    auto fill = [&](TDAParams* Target) {
        Target->Clear();
        const int n = Params ? Params->Count() : 0;
        for (int i = 0; i < n; ++i) {
            auto* p = static_cast<TDAParam*>(Target->Add());
            p->Assign(Params->Items(i));
            p->SetName(rtl::IntToStr(i + 1));
            if (p->ParamType() == db::ptUnknown) p->SetParamType(db::ptInput);
        }
    };
    // A separate dataset from the connection runs the statement. Its row count is read before
    // ownership passes to the caller; if Execute throws, the owned pointer frees it and *ResultSet
    // stays null.
    if (ResultSet) {
        *ResultSet = nullptr;
        TCustomDAConnection* conn = UsedConnection();
        if (!conn) db::DatabaseError(SConnectionNotDefined, this);
        rtl::TOwnedPtr<TCustomDADataSet> ds(conn->CreateDataSet());
        ds->SetDebug(FDebug);
        ds->SetSQL(text);
        fill(ds->Params());
        ds->Execute();
        const int rows = ds->RowsAffected();
        *ResultSet = ds.release();
        return rows;
    }
    // Without a result set, the statement runs on the updater's custom update query in the update
    // transaction, with tracing left on.
    CheckRecordSet();
    CheckDataSetService();
    auto* service = dynamic_cast<TDADataSetService*>(DataSetService());
    if (!service || !service->DAUpdater()) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    TCustomDASQL* query = service->DAUpdater()->UpdateQuery(stCustom);
    query->SetDebug(FDebug);
    TDBAccessUtils::SetTraceSuppressed(query, false);
    query->SetTransaction(UsedUpdateTransaction());
    query->SetSQL(text);
    fill(query->Params());
    query->Execute();
    return query->RowsAffected();
}

bool TCustomDADataSet::PSUpdateRecord(db::TUpdateKind UpdateKind, db::TDataSet* Delta) {
    if (OnUpdateRecord) {
        // The action starts as uaFail, so a handler that sets nothing reports the record as not
        // applied.
        db::TUpdateAction action = db::uaFail;
        OnUpdateRecord(Delta, UpdateKind, action);
        return action == db::uaApplied;
    }
    // Without a handler, a null Delta fails, and otherwise the updater applies the change; a
    // missing updater also gives false.
    if (!Delta) return false;
    CheckDataSetService();
    TDADataSetUpdater* updater = DAUpdater();
    return updater && updater->PerformPSUpdateRecord(UpdateKind, Delta);
}

}  // namespace daccess
