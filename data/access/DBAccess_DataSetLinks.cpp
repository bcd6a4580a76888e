// The query dataset's secondary operations: FilterSQL, master/detail parameters, refresh, record
// count, default expressions, the Filtered switch and the settings and options objects.
#include <algorithm>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess_BusyWait.h"
#include "data/access/DBAccess.h"
#include "data/store/DAConsts.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {

bool VariantEmpty(const Variant& V) { return V.IsEmpty() || V.IsNull(); }

// A temporary record set of the dataset's connection, for statements beside the dataset's own.
rtl::TOwnedPtr<TCRRecordSet> ScratchRecordSet(TCustomDAConnection* Conn, TDATransaction* Tr, const AnsiString& SQL) {
    // The record set is made by the connection's own record-set class and bound to its low-level
    // connection, so it runs beside the dataset's cursor and leaves that cursor alone.
    rtl::TOwnedPtr<TCRRecordSet> rs(Conn->GetIRecordSetClass().Create());
    rs->SetConnection(Conn->IConnection());
    // A null transaction leaves the record set with no transaction of its own.
    rs->SetTransaction(Tr ? Tr->ITransaction() : nullptr);
    rs->SetSQL(SQL);
    // Fetch-all makes Open deliver the whole result, and every caller reads only its first row.
    rs->SetProp(pidFetchAll, true);
    return rs;
}

// The literal an expression stands for, when it is one: a string, a number, true or false in any
// number of brackets.
bool ReadLiteral(const AnsiString& Expression, AnsiString& Literal, bool& IsBoolean) {
    IsBoolean = false;
    // Outer brackets are stripped only while the first and last characters pair up, so "(('a'))"
    // becomes "'a'". "(1)+(2)" becomes "1)+(2", which then fails the number test and so is not a
    // literal.
    AnsiString e = rtl::Trim(Expression);
    while (e.size() >= 2 && e.front() == '(' && e.back() == ')') e = rtl::Trim(e.substr(1, e.size() - 2));
    // An expression that is empty after trimming and stripping, such as "()", counts as a literal
    // with empty text.
    if (e.empty()) {
        Literal.clear();
        return true;
    }
    // Inside quotes a doubled quote stands for one, so 'it''s' gives it's. A lone inner quote, or
    // a doubled quote that uses the closing quote, makes the whole thing no literal.
    if (e.front() == '\'' && e.size() >= 2 && e.back() == '\'') {
        AnsiString text;
        for (size_t i = 1; i + 1 < e.size(); ++i) {
            if (e[i] == '\'') {
                if (e[i + 1] != '\'' || i + 2 >= e.size()) return false;
                ++i;
            }
            text += e[i];
        }
        Literal = text;
        return true;
    }
    // The word is compared without regard to case and kept as written, so callers must compare it
    // the same way.
    if (rtl::CompareText(e, "true") == 0 || rtl::CompareText(e, "false") == 0) {
        Literal = e;
        IsBoolean = true;
        return true;
    }
    // A number is an optional sign, digits and at most one dot, with at least one digit: "-.5"
    // passes, while "." or "1e5" do not.
    size_t i = 0;
    if (e[i] == '-' || e[i] == '+') ++i;
    bool digits = false, dot = false;
    for (; i < e.size(); ++i) {
        if (e[i] >= '0' && e[i] <= '9')
            digits = true;
        else if (e[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    if (!digits) return false;
    // The dot becomes the locale's separator so the field's locale-based conversion reads it: with
    // ',' the text "3.14" becomes "3,14".
    const char sep = rtl::FormatSettings().DecimalSeparator;
    if (sep != '.')
        if (size_t p = e.find('.'); p != AnsiString::npos) e[p] = sep;
    Literal = e;
    return true;
}

// A date in the form the database writes it: yyyy-mm-dd, with a time hh:mm[:ss[.fff]] after a
// blank or a T.
bool ReadDatabaseDate(const AnsiString& Text, rtl::TDateTime& Value) {
    const AnsiString t = rtl::Trim(Text);
    // Reads exactly Length digits at Pos into Out, failing when the text is too short or holds a
    // non-digit there.
    const auto number = [&](size_t Pos, size_t Length, int& Out) {
        if (Length == 0 || Pos + Length > t.size()) return false;
        Out = 0;
        for (size_t i = Pos; i < Pos + Length; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            Out = Out * 10 + (t[i] - '0');
        }
        return true;
    };
    const auto at = [&](size_t Pos, char C) { return Pos < t.size() && t[Pos] == C; };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // The date part sits at fixed positions: four year digits, a dash at 4, month at 5-6, a dash
    // at 7 and day at 8-9.
    if (!number(0, 4, year) || !at(4, '-') || !number(5, 2, month) || !at(7, '-') || !number(8, 2, day)) return false;
    size_t p = 10;
    if (p < t.size()) {
        // The time starts at 10: a blank or T, hour at 11-12, a colon at 13 and minute at 14-15.
        // Any other character, such as a zone letter, rejects the text.
        if (!(at(p, ' ') || at(p, 'T')) || !number(p + 1, 2, hour) || !at(p + 3, ':') || !number(p + 4, 2, minute))
            return false;
        p += 6;
        if (p < t.size()) {
            // Seconds sit at 17-18 behind a colon. The fraction then starts at 19 and needs at
            // least one digit with nothing but digits after it.
            if (!at(p, ':') || !number(p + 1, 2, second)) return false;
            p += 3;
            if (p < t.size()) {
                if (!at(p, '.') || p + 1 == t.size()) return false;
                for (size_t i = p + 1; i < t.size(); ++i)
                    if (t[i] < '0' || t[i] > '9') return false;
                // Milliseconds: the first three digits of the fraction.
                const size_t digits = std::min<size_t>(t.size() - p - 1, 3);
                number(p + 1, digits, msec);
                // The fraction is padded to three digits: ".5" gives 500, ".12" gives 120 and
                // ".123456" gives 123.
                for (size_t i = digits; i < 3; ++i) msec *= 10;
            }
        }
    }
    // Encoding rejects impossible fields such as month 13 or hour 25, so they also count as no
    // date.
    return rtl::TryEncodeDateTime(year, month, day, hour, minute, second, msec, Value);
}

// A default into its field. A date field also reads the database's own form of a date, as a date
// literal of a table or a server's CURRENT_TIMESTAMP gives it, which the locale's form does not.
void SetDefaultValue(db::TField* Field, const Variant& Value) {
    // Only string values bound for date or timestamp fields are tried as database dates. Any other
    // value, and any string that does not fit the form, goes through the field's own SetValue
    // conversion.
    rtl::TDateTime date = 0;
    if (rtl::VarIsStr(Value) &&
        (dynamic_cast<db::TDateTimeField*>(Field) || dynamic_cast<db::TSQLTimeStampField*>(Field)) &&
        ReadDatabaseDate(Value.AsAnsiString(), date)) {
        Field->SetAsDateTime(date);
        return;
    }
    Field->SetValue(Value);
}

// Whether the dataset's own statements are traced: not suppressed (the updater traces its
// queries itself), and a monitor or Debug.
bool Traces(const TCustomDADataSet* DataSet) {
    return !DataSet->InternalSQL()->TraceSuppressed() && (DataSet->Debug() || TCustomDASQLMonitor::HasMonitor());
}

// The monitor's start and end of one operation of the dataset over its final text, when anyone
// listens; a repeated start (a retry after fail-over) is not told again.
class TTraceScope {
public:
    // Whether to trace is decided once, at construction, so a monitor that appears during the
    // operation is not told.
    TTraceScope(TCustomDADataSet* DataSet, const char* Operation)
        : FDataSet(DataSet), FOperation(Operation), FOn(Traces(DataSet)) {}
    void Start() {
        if (!FOn || FStarted) return;
        // The text is taken at the first start and reused at the end, so both reports name the
        // same statement.
        FSQL = FDataSet->GetFinalSQL();
        TCustomDASQLMonitor::SQLExecute(FDataSet, FSQL, FDataSet->Params(), FOperation, true, FDataSet->Debug());
        FStarted = true;
    }
    void End() {
        // End reports only after a start that took effect, and resetting the flag lets a later
        // Start report again.
        if (!FStarted) return;
        TCustomDASQLMonitor::SQLExecute(FDataSet, FSQL, FDataSet->Params(), FOperation, false, FDataSet->Debug());
        FStarted = false;
    }

private:
    TCustomDADataSet* FDataSet;
    AnsiString FOperation;
    bool FOn;
    bool FStarted = false;
    AnsiString FSQL;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// FilterSQL

void TCustomDADataSet::SetFilterSQL(const AnsiString& Value) {
    // Blanks around the condition are dropped, so a value that differs only in them changes
    // nothing.
    const AnsiString text = rtl::Trim(Value);
    if (text == FFilterSQL) return;
    const AnsiString old = FFilterSQL;
    const bool wasActive = Active();
    // Only a colon starts a parameter, and every way to the engine builds the text anew: a closed
    // dataset whose old and new conditions have none keeps its parameters, so the text waits for
    // the open (a form that narrows eight closed journals at once would parse each for nothing).
    if (!wasActive && old.find(':') == AnsiString::npos && text.find(':') == AnsiString::npos) {
        FFilterSQL = text;
        // Unpreparing and marking the field definitions outdated make the next open prepare the
        // new text and read its fields again.
        UnPrepare();
        FieldDefs().SetUpdated(false);
        return;
    }
    // Values of parameters the new text lacks must survive a failed attempt.
    rtl::TOwnedPtr<TDAParams> saved(rtl::Create<TDAParams>());
    // Every parameter is copied, values included, before the text changes the parameter list.
    for (int i = 0; i < Params()->Count(); ++i) static_cast<TDAParam*>(saved->Add())->Assign(Params()->Items(i));
    FFilterSQL = text;
    SQLTextChanged();
    // A closed dataset keeps the new text for its next open and is not opened here.
    if (!wasActive) return;
    try {
        Open();
        // The local Filter is applied again to the rows the new condition returned.
        if (Filtered() && !Filter().empty()) Refilter();
    } catch (...) {
        // The old condition is back in force, with parameters derived from it; the dataset stays closed.
        FFilterSQL = old;
        try {
            SQLTextChanged();
            // After the old text has derived its parameters again, the saved values are copied
            // back over them.
            Params()->AssignValues(saved.get());
        } catch (...) {
            // The original error is the one the caller hears.
        }
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Master/detail

bool TCustomDADataSet::SetMasterParams(TDAParams* Params) {
    // In local mode the link is made by filtering rows in memory, and the parameters are left
    // alone.
    if (FOptions->LocalMasterDetail()) return TMemDataSet::UpdateMasterValues();
    db::TDataSource* src = MasterSource();
    db::TDataSet* master = src ? src->DataSet() : nullptr;
    // Without an open master nothing is assigned, and false tells the caller that nothing changed.
    if (!master || !master->Active()) return false;
    bool changed = false;
    for (int i = 0; i < Params->Count(); ++i) {
        TDAParam* p = Params->Items(i);
        db::TField* f = master->FindField(rtl::AnsiToWide(p->Name()));
        // Parameters with no master field of the same name keep their values.
        if (!f) continue;
        if (p->IsObjectDataType(f->DataType())) {
            // The master's blob itself, shared: a large value is never copied.
            p->SetDataType(f->DataType());
            auto* daMaster = dynamic_cast<TCustomDADataSet*>(master);
            store::TBlob* blob = daMaster ? daMaster->GetBlobOfField(f) : nullptr;
            rtl::TSharedRef<store::TBlob> fresh;
            if (!blob) {
                fresh = rtl::TSharedRef<store::TBlob>::Adopt(
                    store::CreateSharedObject<store::TBlob>(f->DataType() == db::ftWideMemo));
                blob = fresh.get();
            }
            // Rebinding the same blob object is not a change, even when its content differs.
            if (p->GetParamObject() != blob) {
                p->SetParamObject(blob);
                changed = true;
            }
        } else if (Active()) {
            const Variant pv = p->Value();
            const Variant fv = f->Value();
            // Null and unassigned parameters match a null field, so an open detail is not
            // requeried for them: a parameter of 5 against a field of 5 is the same, and a
            // parameter of 5 against null is not.
            const bool same = (!VariantEmpty(pv) && !fv.IsNull() && pv == fv) || (VariantEmpty(pv) && fv.IsNull());
            if (!same) {
                p->AssignField(f);
                changed = true;
            }
        } else {
            // A closed detail takes every value and always reports a change.
            p->AssignField(f);
            changed = true;
        }
        // Every parameter matched to a master field becomes an input parameter.
        p->SetParamType(db::ptInput);
    }
    return changed;
}

bool TCustomDADataSet::UpdateMasterValues() { return SetMasterParams(Params()); }

// This is false when the options do not exist yet, in server mode, and when there is no master
// link.
bool TCustomDADataSet::UseMasterDetail() { return FOptions && FOptions->LocalMasterDetail() && HasMasterDetailLink(); }

void TCustomDADataSet::RefreshMasterFilter() {
    // Nothing is rebuilt before the SQL data and the options exist.
    if (!FDataSQL || !FOptions) return;
    if (FOptions->LocalMasterDetail()) {
        TMemDataSet::RefreshMasterFilter();
        return;
    }
    const bool wasActive = Active();
    SQLTextChanged();
    // Server mode puts the new master values in by rebuilding the text, and only a dataset that
    // was open is opened again.
    if (wasActive) Open();
}

void TCustomDADataSet::RefreshDetail() {
    // The base class refreshes first, which is all a local link needs.
    TMemDataSet::RefreshDetail();
    if (FOptions->LocalMasterDetail() || !Active()) return;
    if (BeforeRefresh) BeforeRefresh(this);
    TWaitCursor wait;
    TTraceScope trace(this, "Refresh");
    // The connection is held and controls are kept from repainting across every fail-over attempt,
    // and the finally part releases both on success or error.
    BeginConnection(true);
    DisableControls();
    rtl::TryFinally(
        [&] {
            // The fail-over runner may call this body more than once; the trace scope reports only
            // the first start.
            ExecuteWithFailover(UsedConnection(), clRefresh, [&] {
                trace.Start();
                TBusyWait busy;
                if (BeforeExecute) BeforeExecute(this);
                CheckBrowseMode();
                UpdateCursorPos();
                // BeforeScrollStep is paired with AfterScrollStep on both the success path and the
                // error path, so listeners always see the move finish.
                BeforeScrollStep();
                try {
                    FreeBuffersComplexFields();
                    ReopenRecordSet();
                } catch (...) {
                    if (Active()) {
                        // A failed reopen leaves the open dataset resynchronised to whatever its
                        // record set still holds before the error is passed on.
                        Resync({});
                        AfterScrollStep();
                    }
                    throw;
                }
                if (!Active()) return;
                // The new master's rows come in the server's order: the detail's own order holds.
                if (store::TMemData* md = MemData(); md && !md->SortColumns().empty()) md->SortItems();
                // The cursor goes to the first row of the new detail rows.
                FIRecordSet->SetToBegin();
                Resync({});
                AfterScrollStep();
            });
        },
        [&] {
            EnableControls();
            EndConnection();
        });
    // The end is reported only when the refresh did not throw.
    trace.End();
    // The new master's rows: a count taken for the previous master would be reported otherwise.
    TakeServerRecCount();
    FRowsAffected = -1;
    if (AfterRefresh) AfterRefresh(this);
}

void TCustomDADataSet::CollectDetailLinkFields(std::vector<db::TField*>& MasterList,
                                               std::vector<db::TField*>& DetailList) {
    db::TDataSource* src = MasterSource();
    db::TDataSet* master = src ? src->DataSet() : nullptr;
    // With no master or no parameters the base class's link fields are used.
    if (!master || Params()->Count() == 0) {
        TMemDataSet::CollectDetailLinkFields(MasterList, DetailList);
        return;
    }
    MasterList.clear();
    DetailList.clear();
    for (int i = 0; i < Params()->Count(); ++i) {
        const WideString name = rtl::AnsiToWide(Params()->Items(i)->Name());
        db::TField* m = master->FindField(name);
        if (!m) continue;
        MasterList.push_back(m);
        // A master field is listed even when the detail lacks a field of the same name, so the two
        // lists can differ in length.
        if (db::TField* d = FindField(name)) DetailList.push_back(d);
    }
}

// ---------------------------------------------------------------------------------------------
// Refresh and record count

bool TCustomDADataSet::GetKeyFieldsAndValues(std::vector<db::TField*>& KeyList, Variant& Values) {
    KeyList.clear();
    Values = Variant();
    auto* service = dynamic_cast<TDADataSetService*>(DataSetService());
    // Both outputs are cleared first, so a false result always leaves them empty.
    if (!Active() || IsEmpty() || !service || !FIRecordSetCR || !StateRecordBuffer()) return false;
    // The identity the updater keys its statements on: a change of another column keeps it.
    std::vector<store::TFieldDesc*> descs = service->GetKeyFieldDescs();
    for (store::TFieldDesc* d : descs)
        if (!FindField(d->Name)) {
            // A key the dataset does not show cannot find the record again.
            descs.clear();
            break;
        }
    if (descs.empty()) {
        // The fallback key is every data field that is neither a blob nor a sub-type, so the row
        // is found by all its plain values.
        TDASQLGenerator* generator = service->SQLGenerator();
        for (store::TFieldDesc* d : service->GetDataFieldDescs())
            if (!generator->IsBlobDataType(d->DataType) && !generator->IsSubDataType(d->DataType)) descs.push_back(d);
    }
    for (store::TFieldDesc* d : descs)
        if (db::TField* f = FindField(d->Name)) KeyList.push_back(f);
    if (KeyList.empty()) return false;
    // One key gives a plain value. Several give an array in key order, so keys ID and CODE give
    // [ID value, CODE value].
    if (KeyList.size() == 1) {
        Values = KeyList[0]->Value();
        return true;
    }
    std::vector<Variant> values;
    for (db::TField* f : KeyList) values.push_back(f->Value());
    Values = rtl::VarArrayOf(std::move(values));
    return true;
}

void TCustomDADataSet::RefreshStep() {
    TWaitCursor wait;
    std::vector<db::TField*> keys;
    Variant values;
    // The key is read before the refresh, while the old row is still current.
    bool haveKey = GetKeyFieldsAndValues(keys, values);
    // The refresh may open the dataset again over other columns, freeing these fields: the keys
    // are found again by name afterwards.
    std::vector<WideString> keyNames;
    for (db::TField* f : keys) keyNames.push_back(f->FieldName());
    TTraceScope trace(this, "Refresh");
    ExecuteWithFailover(UsedConnection(), clRefresh, [&] {
        // Each attempt takes and releases its own connection hold, and the record count is taken
        // again for each attempt.
        BeginConnection(true);
        rtl::TryFinally(
            [&] {
                TakeServerRecCount();
                trace.Start();
                TBusyWait busy;
                if (BeforeExecute) BeforeExecute(this);
                TMemDataSet::RefreshStep();
                trace.End();
            },
            [&] { EndConnection(); });
    });
    FRowsAffected = -1;
    if (!Active()) return;
    keys.clear();
    for (const WideString& name : keyNames) {
        db::TField* f = FindField(name);
        // If any key field is gone after the refresh, the cursor falls back to the first row.
        if (!f) {
            haveKey = false;
            break;
        }
        keys.push_back(f);
    }
    // The remembered row, else the first; a move announced to BeforeScroll is reported done.
    if (!haveKey) {
        First();
        return;
    }
    BeforeScrollStep();
    // When the old row cannot be found, the cursor goes to the start, and Resync rebuilds the
    // buffers around it.
    if (!LocateByFieldList(keys, false, 0, values)) FIRecordSet->SetToBegin();
    Resync({});
    AfterScrollStep();
}

void TCustomDADataSet::TakeServerRecCount() {
    // A server count is taken only with QueryRecCount and without fetch-all. Otherwise it is 0,
    // which CountRecords reads as no server count.
    FRecordCount = FOptions->QueryRecCount() && !GetFetchAll() ? GetServerRecCount() : 0;
}

int TCustomDADataSet::GetServerRecCount() {
    auto* service = dynamic_cast<TDADataSetService*>(DataSetService());
    // Without the service, the rows are counted by a count statement built around the dataset's
    // final text.
    return service ? service->GetRecCount() : CountServerRows(TDADataSetService::RecordCountSQL(GetFinalSQL()));
}

int TCustomDADataSet::CountServerRows(const AnsiString& SQL) {
    TCustomDAConnection* conn = UsedConnection();
    // Without a connection the count is 0.
    if (!conn) return 0;
    auto rs = ScratchRecordSet(conn, UsedTransaction(), SQL);
    TCRCommand* cmd = rs->GetCommand();
    TParamDescOptions options;
    options.ConvertEOL = conn->ConvertEOL();
    // Values are copied by position, over as many parameters as both lists have.
    for (int i = 0; i < cmd->ParamCount() && i < Params()->Count(); ++i) {
        WriteParamDesc(*Params()->Items(i), *cmd->Params(i), InternalSQL()->GetFieldTypeMapClass(), options);
        WriteParamValue(*Params()->Items(i), *cmd->Params(i), options);
    }
    rs->Open();
    int count = 0;
    void* buf = rs->AllocRecBuf();
    rtl::TryFinally(
        [&] {
            rs->SetToBegin();
            rs->GetNextRecord(buf);
            if (!rs->GetEof()) {
                // The count is the first column of the first row. No row, or a null value, gives
                // 0.
                const Variant v = rs->GetFieldValue(1, buf);
                count = VariantEmpty(v) ? 0 : static_cast<int>(v.AsInt64());
            }
        },
        [&] { rs->FreeRecBuf(buf); });
    rs->Close();
    return count;
}

int TCustomDADataSet::CountRecords() const {
    // The cast is there because FetchFinished is not const.
    auto* self = const_cast<TCustomDADataSet*>(this);
    if (Active() && FOptions->QueryRecCount() && FRecordCount != 0 && !self->FetchFinished() && FIRecordSetCR) {
        // The rows held here that the server did not deliver, or no longer shows, correct its
        // count: posted and deleted rows, and cached changes until they are cancelled.
        return FRecordCount - FIRecordSetCR->FetchedRows() + FIRecordSetCR->GetRecordCount();
    }
    return TMemDataSet::CountRecords();
}

// ---------------------------------------------------------------------------------------------
// Filtered switch and default values

void TCustomDADataSet::ChangeFiltered(bool Value) {
    // An unchanged switch, or a closed dataset, needs no repositioning.
    if (Value == Filtered() || !Active()) {
        TMemDataSet::ChangeFiltered(Value);
        return;
    }
    std::vector<db::TField*> keys;
    Variant values;
    // The key is read before the filter changes which rows are visible, and the row is then sought
    // again by that key.
    const bool haveKey = GetKeyFieldsAndValues(keys, values);
    TMemDataSet::ChangeFiltered(Value);
    if (haveKey && Active()) LocateFieldsResync(keys, 0, values);
}

void TCustomDADataSet::AssignDefaultExpressions() {
    // The flag is set for the whole run and cleared in the finally part, even when evaluating a
    // default throws.
    FAssigningDefaults = true;
    rtl::TryFinally([&] { AssignDefaultValues(); }, [&] { FAssigningDefaults = false; });
}

void TCustomDADataSet::AssignDefaultValues() {
    AnsiString list;
    std::vector<db::TField*> remembered;
    // Each default is settled in one of three ways, in this order: as a literal, by the updater,
    // or by the server in one shared statement.
    for (db::TField* f : Fields()) {
        const AnsiString& expression = f->DefaultExpression();
        if (expression.empty()) continue;
        AnsiString literal;
        bool isBoolean = false;
        if (ReadLiteral(expression, literal, isBoolean)) {
            // SQL's TRUE is 1: the record holds what the table would store by its default (a text
            // column stores "1", not the word), and a number field cannot read the word.
            if (isBoolean && !dynamic_cast<db::TBooleanField*>(f)) {
                // A default of TRUE gives 1 in an integer field and "1" in a text field. Only a
                // Boolean field keeps the word.
                const bool on = rtl::CompareText(literal, "true") == 0;
                if (dynamic_cast<db::TNumericField*>(f)) {
                    f->SetAsInteger(on ? 1 : 0);
                    continue;
                }
                literal = on ? "1" : "0";
            }
            // A quoted number is read by a numeric field under the locale, as a bare one is.
            const char sep = rtl::FormatSettings().DecimalSeparator;
            // A bare number already has the locale's separator, so only a quoted number such as
            // '2.5' changes here: it becomes "2,5" under ','.
            if (sep != '.' && dynamic_cast<db::TNumericField*>(f))
                if (size_t p = literal.find('.'); p != AnsiString::npos) literal[p] = sep;
            // Large-integer fields take the text directly; all others go through the date-aware
            // setter.
            if (dynamic_cast<db::TLargeintField*>(f))
                f->SetAsString(literal);
            else
                SetDefaultValue(f, Variant(literal));
            continue;
        }
        // An expression the updater can evaluate locally never reaches the server.
        if (TDADataSetUpdater* u = DAUpdater()) {
            Variant value;
            if (u->EvaluateDefaultExpression(f, expression, value)) {
                f->SetValue(value);
                continue;
            }
        }
        if (!list.empty()) list += ", ";
        list += expression;
        // Fields are remembered in the order of the list, so column i + 1 of the result belongs to
        // remembered[i].
        remembered.push_back(f);
    }
    if (list.empty()) return;
    // Every expression the server must evaluate comes back from one statement.
    auto* service = dynamic_cast<TDADataSetService*>(DataSetService());
    const AnsiString text =
        service ? service->SQLGenerator()->GenerateSelectFromText(list) : AnsiString("SELECT " + list);
    BeginConnection(true);
    rtl::TryFinally(
        [&] {
            auto rs = ScratchRecordSet(UsedConnection(), UsedTransaction(), text);
            const bool trace = Traces(this);
            // The statement is traced as a start and an end around its open, with no parameters.
            if (trace) TCustomDASQLMonitor::SQLExecute(this, text, nullptr, "Select default values", true, FDebug);
            rs->Open();
            if (trace) TCustomDASQLMonitor::SQLExecute(this, text, nullptr, "Select default values", false, FDebug);
            void* buf = rs->AllocRecBuf();
            rtl::TryFinally(
                [&] {
                    rs->SetToBegin();
                    rs->GetNextRecord(buf);
                    // If the statement returns no row, the remembered fields keep their values.
                    if (!rs->GetEof())
                        for (size_t i = 0; i < remembered.size(); ++i)
                            SetDefaultValue(remembered[i], rs->GetFieldValue(static_cast<int>(i) + 1, buf));
                },
                [&] { rs->FreeRecBuf(buf); });
            rs->Close();
        },
        [&] { EndConnection(); });
}

void TCustomDADataSet::SetParamDataType(TDAParam* Param, const store::TFieldDesc* FieldDesc) const {
    db::TFieldType ft = FieldTypeOf(FieldDesc->DataType);
    // Fixed-length strings become fixed-char types. Memos longer than 255 become plain strings: a
    // memo of length 4000 gives ftString, while one of length 200 stays a memo.
    if (ft == db::ftString && FieldDesc->Fixed)
        ft = db::ftFixedChar;
    else if (ft == db::ftWideString && FieldDesc->Fixed)
        ft = db::ftFixedWideChar;
    else if (ft == db::ftMemo && FieldDesc->Length > 255)
        ft = db::ftString;
    else if (ft == db::ftWideMemo && FieldDesc->Length > 255)
        ft = db::ftWideString;
    Param->SetDataType(ft);
    Param->SetSubDataType(static_cast<store::TMemDataType>(FieldDesc->SubType));
    const auto* cr = dynamic_cast<const TCRFieldDesc*>(FieldDesc);
    // The national flag is set only for a TCRFieldDesc that has it set.
    Param->SetNational(cr && cr->National);
    Param->SetEncryptor(FieldEncryptValueFunc(FieldDesc));
    Param->SetSize(FieldDesc->Length);
}

// ---------------------------------------------------------------------------------------------
// Field information, field definitions and blob streams

void TCustomDADataSet::BeginGetFieldsInfo(TFieldsInfoState& Saved, bool NeedExecute) {
    // Active, Debug, FetchAll and FetchRows are saved so EndGetFieldsInfo can put them back.
    Saved = {Active(), FDebug, GetFetchAll(), FFetchRows};
    // An open dataset that needs no new execution is left as it is; only its state is saved.
    if (!NeedExecute && Active()) return;
    FDebug = false;
    // Not the virtual setter: a dataset may hold its record set's FetchAll meanwhile.
    TCustomDADataSet::SetFetchAll(false);
    // The close comes first because SetFetchRows accepts a change only on a closed dataset.
    Close();
    SetFetchRows(1);
    try {
        // Execution runs with a fetch batch of a single row and with debug tracing off.
        Execute();
    } catch (...) {
        // The caller goes on without field information.
        EndGetFieldsInfo(Saved, true);
    }
}

void TCustomDADataSet::EndGetFieldsInfo(const TFieldsInfoState& Saved, bool Restore) {
    // Debug and FetchAll are always restored. Without Restore, the dataset stays as the field-info
    // run left it.
    FDebug = Saved.Debug;
    TCustomDADataSet::SetFetchAll(Saved.FetchAll);
    if (!Restore) return;
    if (FFetchRows != Saved.FetchRows) {
        // FetchRows can change only while closed, so the dataset is closed first.
        Close();
        SetFetchRows(Saved.FetchRows);
    }
    // The dataset ends open or closed as it was before.
    SetActive(Saved.Active);
}

namespace {

AnsiString SizedTypeName(const AnsiString& Name, int Length, int Scale, bool Shown) {
    if (!Shown) return Name;
    // ("NUMERIC", 10, 2, true) gives "NUMERIC(10,2)", and a scale of 0 is still shown, as in
    // "(20,0)".
    return Name + "(" + rtl::IntToStr(Length) + "," + rtl::IntToStr(Scale) + ")";
}

}  // namespace

db::TFieldType TCustomDADataSet::FieldDefParams(const store::TFieldDesc* Desc, int& Size, int& Precision,
                                                int& Scale) const {
    const auto* d = dynamic_cast<const TCRFieldDesc*>(Desc);
    // Every field description here must be a TCRFieldDesc; any other kind fails the assertion.
    if (!d) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    const TCRMapRule* rule = d->MapRule;
    if (!rule) return TMemDataSet::FieldDefParams(Desc, Size, Precision, Scale);
    // A mapping rule without a converter cannot be served, so an error names the database type and
    // the target type; a type missing from the tables is named by its number.
    if (!d->OnDemandConverter) {
        const TDBTypeInfo* dbType = DBTypeInfos().FindTypeInfo(d->DBType);
        const AnsiString from =
            dbType ? SizedTypeName(dbType->Name, d->DBLength, d->DBScale, d->DBLength > 0 || d->DBScale > 0)
                   : "Unknown(" + rtl::IntToStr(d->DBType) + ")";
        const db::TFieldType target = FieldTypeOf(rule->DataType());
        const TFieldTypeInfo* fieldType = FieldTypeInfos().FindTypeInfo(target);
        // Negative rule sizes count as 0, so a rule with no sizes shows a bare type name.
        const int length = std::max(rule->FieldLength(), 0), scale = std::max(rule->FieldScale(), 0);
        const AnsiString to = fieldType ? SizedTypeName(fieldType->Name, length, scale, length > 0 || scale > 0)
                                        : "Unknown(" + rtl::IntToStr(static_cast<int>(target)) + ")";
        throw EUnsupportedDataTypeMapping(rtl::Format(SUnsupportedDataTypeMapping, {from, to}));
    }
    // The field reads and writes through the converter: it has the converter's type and sizes.
    const db::TFieldType ft = FieldTypeOf(d->OnDemandConverter->DestDataType);
    Size = FieldDefSize(ft, d->MapLength);
    Precision = d->MapLength;
    Scale = d->MapScale;
    return ft;
}

rtl::TStream* TCustomDADataSet::NewBlobStream(db::TField* Field, db::TBlobStreamMode Mode) {
    // Streams opened only for writing skip the line-break step.
    if (Field && Mode != db::bmWrite) {
        const db::TFieldType ft = Field->DataType();
        TCustomDAConnection* conn = UsedConnection();
        if ((ft == db::ftMemo || ft == db::ftOraClob || ft == db::ftWideMemo) && conn && conn->ConvertEOL()) {
            // A field of another dataset is matched to this dataset's field by name.
            db::TField* own = Field->DataSet() == this ? Field : FindField(Field->FieldName());
            // The text is the record's own: no rollback copy keeps the line breaks as they came.
            if (store::TBlob* blob = own ? GetBlobOfField(own) : nullptr)
                if (store::TCRBlobData* data = blob->GetData()) data->ExpandLineBreaks(blob->IsUnicode());
        }
    }
    return TMemDataSet::NewBlobStream(Field, Mode);
}

// ---------------------------------------------------------------------------------------------
// Settings

void TCustomDADataSet::SetFetchRows(int Value) {
    // Setting the same value is accepted even while the dataset is open.
    if (Value == FFetchRows) return;
    CheckInactive();
    // Any value outside 1 to 65535 is rejected before it is stored.
    if (Value < 1 || Value > 65535) db::DatabaseError(SInvalidFetchRows);
    FFetchRows = Value;
    if (FIRecordSetCR) FIRecordSetCR->SetProp(pidFetchRows, Value);
}

void TCustomDADataSet::SetFetchAll(bool Value) {
    FFetchAll = Value;
    // Fetch-all and unidirectional exclude each other, so turning fetch-all on clears
    // unidirectional.
    if (Value) FUniDirectional = false;
    if (FIRecordSetCR) {
        FIRecordSetCR->SetProp(pidUniDirectional, FUniDirectional);
        FIRecordSetCR->SetProp(pidFetchAll, Value);
    }
    // Turning fetch-all on while open fetches the remaining rows now. A connection held only for
    // fetching is then released, since no fetch remains.
    if (Value && Active() && FIRecordSetCR && !FetchFinished()) {
        FIRecordSetCR->FetchAll();
        Resync({});
        if (FHoldsFetchConnection) {
            FHoldsFetchConnection = false;
            EndConnection();
        }
    }
}

void TCustomDADataSet::SetDataTypeMap(TDADataSetMapRules* Value) {
    // The map object is owned here: Value's rules are copied into it, and Value is not kept.
    if (!FDataTypeMap) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    FDataTypeMap->Assign(Value);
}

void TCustomDADataSet::SetUniDirectional(bool Value) {
    if (Value == FUniDirectional) return;
    CheckInactive();
    FUniDirectional = Value;
    // Unidirectional excludes fetch-all, so both properties are sent to the record set.
    if (Value) FFetchAll = false;
    if (FIRecordSetCR) {
        FIRecordSetCR->SetProp(pidFetchAll, FFetchAll);
        FIRecordSetCR->SetProp(pidUniDirectional, Value);
    }
}

void TCustomDADataSet::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    // The record set is set first, so if that call throws, the flag keeps its old value.
    if (FIRecordSetCR) FIRecordSetCR->SetProp(pidReadOnly, Value);
    FReadOnly = Value;
}

void TCustomDADataSet::SetAutoCommit(bool Value) {
    FAutoCommit = Value;
    if (FICommand) FICommand->SetProp(pidAutoCommit, Value);
}

// ---------------------------------------------------------------------------------------------
// Options

rtl::TPersistent* TDADataSetOptions::GetOwner() { return FOwner; }

// True only when the value really changes. A change first goes through the owner's CheckInactive,
// while an unchanged value skips that check.
bool TDADataSetOptions::CheckInactiveChange(bool Old, bool Value) {
    if (Old == Value) return false;
    if (FOwner) FOwner->CheckInactive();
    return true;
}

void TDADataSetOptions::SetRecordSetProp(int Prop, const Variant& Value) {
    // Without an owner or a record set, the setting is only stored in the field.
    if (FOwner && FOwner->ICRRecordSet()) FOwner->ICRRecordSet()->SetProp(Prop, Value);
}

void TDADataSetOptions::SetCommandProp(int Prop, const Variant& Value) {
    if (FOwner && FOwner->ICommand()) FOwner->ICommand()->SetProp(Prop, Value);
}

void TDADataSetOptions::SetRequiredFields(bool Value) {
    FRequiredFields = Value;
    if (!FOwner) return;
    FOwner->SetRequiredFieldsOption(Value);
    // Field definitions are marked outdated, and an open owner reads them again at once.
    FOwner->FieldDefs().SetUpdated(false);
    if (FOwner->Active()) FOwner->FieldDefs().Update();
}

void TDADataSetOptions::SetNumberRange(bool Value) {
    FNumberRange = Value;
    if (FOwner) FOwner->SetNumberRangeOption(Value);
}

void TDADataSetOptions::SetAutoPrepare(bool Value) {
    if (Value == FAutoPrepare) return;
    FAutoPrepare = Value;
    // The owner is unprepared so its next execution prepares again under the new setting.
    if (FOwner) FOwner->UnPrepare();
}

void TDADataSetOptions::SetTrimFixedChar(bool Value) {
    FTrimFixedChar = Value;
    // These trim and empty-string settings go to the record set directly and need no inactive
    // owner.
    if (FOwner && FOwner->ICRRecordSet()) FOwner->ICRRecordSet()->TrimFixedChar = Value;
}

void TDADataSetOptions::SetTrimVarChar(bool Value) {
    FTrimVarChar = Value;
    if (FOwner && FOwner->ICRRecordSet()) FOwner->ICRRecordSet()->TrimVarChar = Value;
}

void TDADataSetOptions::SetSetEmptyStrToNull(bool Value) {
    FSetEmptyStrToNull = Value;
    if (FOwner && FOwner->ICRRecordSet()) FOwner->ICRRecordSet()->SetEmptyStrToNull = Value;
}

void TDADataSetOptions::SetLongStrings(bool Value) {
    if (!CheckInactiveChange(FLongStrings, Value)) return;
    FLongStrings = Value;
    SetRecordSetProp(pidLongStrings, Value);
    if (FOwner) FOwner->FieldDefs().SetUpdated(false);
}

void TDADataSetOptions::SetFlatBuffers(bool Value) {
    if (!CheckInactiveChange(FFlatBuffers, Value)) return;
    FFlatBuffers = Value;
    SetRecordSetProp(pidFlatBuffers, Value);
}

void TDADataSetOptions::SetQuoteNames(bool Value) {
    if (Value == FQuoteNames) return;
    FQuoteNames = Value;
    if (FOwner && FOwner->ICommand()) {
        SetCommandProp(pidQuoteNames, Value);
        // Names are quoted in the generated text, so the master filter text is rebuilt, and an
        // open owner is reopened.
        FOwner->RefreshMasterFilter();
    }
}

void TDADataSetOptions::SetDetailDelay(int Value) {
    FDetailDelay = Value;
    if (FOwner) FOwner->SetDetailDelay(Value);
}

void TDADataSetOptions::SetCompressBlobMode(TCompressBlobMode Value) {
    if (Value == FCompressBlobMode) return;
    // Changing the compression needs a closed owner, and the owner's field definitions are marked
    // outdated.
    if (FOwner) FOwner->CheckInactive();
    FCompressBlobMode = Value;
    SetRecordSetProp(pidCompressBlobMode, static_cast<int>(Value));
    if (FOwner) FOwner->FieldDefs().SetUpdated(false);
}

void TDADataSetOptions::SetLocalMasterDetail(bool Value) {
    if (!CheckInactiveChange(FLocalMasterDetail, Value)) return;
    FLocalMasterDetail = Value;
    if (!FOwner) return;
    // The base class reconfigures its in-memory link, and the text is rebuilt for the new mode.
    FOwner->TMemDataSet::SetLocalMasterDetail();
    FOwner->SQLTextChanged();
}

void TDADataSetOptions::SetCacheCalcFields(bool Value) {
    if (!CheckInactiveChange(FCacheCalcFields, Value)) return;
    FCacheCalcFields = Value;
    if (FOwner) FOwner->SetCacheCalcFieldsOption(Value);
}

void TDADataSetOptions::SetFieldsOrigin(bool Value) {
    if (!CheckInactiveChange(FFieldsOrigin, Value)) return;
    FFieldsOrigin = Value;
    SetRecordSetProp(pidFieldsOrigin, Value);
}

void TDADataSetOptions::SetDefaultValues(bool Value) {
    if (!CheckInactiveChange(FDefaultValues, Value)) return;
    FDefaultValues = Value;
    SetRecordSetProp(pidDefaultValues, Value);
}

void TDADataSetOptions::SetExtendedFieldsInfo(bool Value) {
    if (!CheckInactiveChange(FExtendedFieldsInfo, Value)) return;
    FExtendedFieldsInfo = Value;
    SetRecordSetProp(pidExtendedFieldsInfo, Value);
}

void TDADataSetOptions::SetEnableBCD(bool Value) {
    if (!CheckInactiveChange(FEnableBCD, Value)) return;
    FEnableBCD = Value;
    SetCommandProp(pidEnableBCD, Value);
}

void TDADataSetOptions::SetEnableFMTBCD(bool Value) {
    if (!CheckInactiveChange(FEnableFMTBCD, Value)) return;
    FEnableFMTBCD = Value;
    SetCommandProp(pidEnableFMTBCD, Value);
}

void TDADataSetOptions::AssignTo(rtl::TPersistent* Dest) {
    auto* d = dynamic_cast<TDADataSetOptions*>(Dest);
    // A destination that is not a TDADataSetOptions goes to the base class's AssignTo.
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Options with setters also push their values into the destination's owner, including any
    // inactive checks, while plain fields are copied without touching the owner.
    d->FSetFieldsReadOnly = FSetFieldsReadOnly;
    d->SetRequiredFields(FRequiredFields);
    d->FStrictUpdate = FStrictUpdate;
    d->SetNumberRange(FNumberRange);
    d->FQueryRecCount = FQueryRecCount;
    d->SetAutoPrepare(FAutoPrepare);
    d->FReturnParams = FReturnParams;
    d->SetTrimFixedChar(FTrimFixedChar);
    d->SetTrimVarChar(FTrimVarChar);
    d->SetSetEmptyStrToNull(FSetEmptyStrToNull);
    d->SetLongStrings(FLongStrings);
    d->FRemoveOnRefresh = FRemoveOnRefresh;
    d->SetFlatBuffers(FFlatBuffers);
    d->SetQuoteNames(FQuoteNames);
    d->SetDetailDelay(FDetailDelay);
    d->SetCompressBlobMode(FCompressBlobMode);
    d->FFullRefresh = FFullRefresh;
    d->SetLocalMasterDetail(FLocalMasterDetail);
    d->SetCacheCalcFields(FCacheCalcFields);
    d->SetFieldsOrigin(FFieldsOrigin);
    d->SetDefaultValues(FDefaultValues);
    d->SetExtendedFieldsInfo(FExtendedFieldsInfo);
    d->FUpdateBatchSize = FUpdateBatchSize;
    d->FUpdateAllFields = FUpdateAllFields;
    d->FPrepareUpdateSQL = FPrepareUpdateSQL;
    d->SetEnableBCD(FEnableBCD);
    d->SetEnableFMTBCD(FEnableFMTBCD);
}

}  // namespace daccess
