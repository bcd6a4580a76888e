/*
 * Writes the rows of tables, or of one query, as INSERT statements, and runs such text back
 * against the connection. TDADump::RunBackup connects, creates a fresh processor from
 * GetProcessorClass and, for stream output, sets the stream; the processor's Backup then fills
 * either the SQL list or its FPending buffer, which it flushes to that stream. BackupObjects
 * chooses the query or the tables, BackupData opens each as a dataset held in FQuery for the
 * duration, and BackupRows turns each record into one line through GetFieldValueForDump. A restore
 * hands the stream to a script component, wraps it in its own transaction when none is running,
 * and calls the processor's restore hooks around the commit or rollback.
 */
#include "data/components/DADump.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string_view>
#include <utility>

#include "framework/db/DB.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace components {

using daccess::TCustomDAConnection;
using daccess::TCustomDADataSet;

// std::to_chars with no precision gives the shortest text that reads back as the same double, with
// '.' whatever the locale: 0.1 gives "0.1", 1e20 gives "1e+20", and 2.0 gives "2", which becomes
// "2.0" below.
void AppendFloatDumpText(AnsiString& Out, double Value) {
    // SQLite reads an out-of-range literal as infinity; it stores no NaN at all.
    if (std::isnan(Value)) {
        Out += "NULL";
        return;
    }
    if (std::isinf(Value)) {
        Out += Value > 0 ? "9e999" : "-9e999";
        return;
    }
    // The longest shortest form of a double is 24 characters (as in -2.2250738585072014e-308), so
    // 32 bytes always suffice and res.ptr marks the end of the text.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    Out += text;
    // An integral value keeps a fraction, or it would read back as an integer.
    if (text.find_first_of(".e") == std::string_view::npos) Out += ".0";
}

// Same text as AppendFloatDumpText, returned as a new string.
AnsiString FloatToDumpText(double Value) {
    AnsiString text;
    AppendFloatDumpText(text, Value);
    return text;
}

// =============================================================================================
// TDADumpOptions

void TDADumpOptions::AssignTo(rtl::TPersistent* Dest) {
    // Only the four flags are copied; FOwner is not, so the destination stays with its own dump.
    // Any other kind of destination goes to the base class.
    if (auto* d = dynamic_cast<TDADumpOptions*>(Dest)) {
        d->FGenerateHeader = FGenerateHeader;
        d->FAddDrop = FAddDrop;
        d->FQuoteNames = FQuoteNames;
        d->FCompleteInsert = FCompleteInsert;
        return;
    }
    TPersistent::AssignTo(Dest);
}

// =============================================================================================
// TDADumpProcessor

TDADumpProcessor* TDADumpProcessorClass::Create(TDADump* Dump) const { return rtl::Create<TDADumpProcessor>(Dump); }

TDADumpProcessor::~TDADumpProcessor() = default;

// The base processor has no properties: every property number ends in an assertion failure that
// carries the number as its message.
void TDADumpProcessor::SetProp(int Prop, const Variant& /*Value*/) {
    rtl::AssertFail(rtl::IntToStr(Prop), DADumpUnit, 209);
}

Variant TDADumpProcessor::GetProp(int Prop) { rtl::AssertFail(rtl::IntToStr(Prop), DADumpUnit, 203); }

// With an output stream, lines gather in FPending with CRLF endings and are written once 64 KiB
// has built up or when Backup ends. Without a stream, each line becomes one item of the dump's SQL
// list.
void TDADumpProcessor::WriteLine(const AnsiString& Line) {
    if (FDump->OutputStream()) {
        // The byte-order mark goes before the first line only; Backup clears FBOMWritten so that
        // each backup starts with its own mark.
        if (FUTF8 && !FBOMWritten) {
            FPending += "\xEF\xBB\xBF";
            FBOMWritten = true;
        }
        FPending += Line;
        FPending += "\r\n";
        // Lines go to the stream in large pieces rather than one by one.
        if (FPending.size() >= 65536) FlushOutput();
    } else {
        FDump->SQL()->Add(FUTF8 ? rtl::UTF8ToAnsi(Line) : Line);
    }
}

// std::exchange empties FPending before the write, so a write that throws leaves nothing behind to
// be written a second time by a later flush. An empty buffer writes nothing.
void TDADumpProcessor::FlushOutput() {
    if (FPending.empty()) return;
    const std::string text = std::exchange(FPending, {});
    FDump->OutputStream()->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// A query backup takes its table name from the query itself, so TableNames may hold at most one
// name alongside it; an empty query passes with any number of tables.
void TDADumpProcessor::CheckBackupQuery(const AnsiString& Query) {
    if (!Query.empty() && FDump->TableList()->Count() > 1) throw rtl::Exception(SBackupQueryOneTable);
}

void TDADumpProcessor::Backup(const AnsiString& QueryText) {
    const AnsiString query = rtl::Trim(QueryText);
    CheckBackupQuery(query);
    // The output's encoding is fixed for the whole text.
    FUTF8 = FDump->OutputStream() != nullptr && OutputUTF8();
    FBOMWritten = false;
    // Whoever watches SQL hears of the text once, when it is written, not of every line.
    rtl::TStrings* sql = FDump->SQL();
    sql->BeginUpdate();
    rtl::TryFinally(
        [&] {
            // The list is emptied even for stream output, so after a stream backup SQL holds
            // nothing.
            sql->Clear();
            if (FDump->Options()->GenerateHeader()) {
                AnsiString header;
                FDump->AddHeader(header);
                // The header is split at CRLF and each piece is written as one line: "a\r\n\r\nb"
                // gives "a", "" and "b", and a trailing "\r\n" adds no empty line because from
                // then reaches the end.
                size_t from = 0;
                while (from < header.size()) {
                    size_t eol = header.find("\r\n", from);
                    if (eol == AnsiString::npos) eol = header.size();
                    WriteLine(Out(header.substr(from, eol - from)));
                    from = eol + 2;
                }
            }
            // What was written reaches the stream also when the backup fails midway.
            rtl::TryFinally(
                [&] {
                    // Subclass hooks run in this order around the data; an exception in any of
                    // them still reaches the FlushOutput below.
                    BeforeBackupObjects();
                    BackupObjects(query);
                    AfterBackupObjects();
                },
                [&] { FlushOutput(); });
        },
        [&] { sql->EndUpdate(); });
}

// The owning pointer frees the dataset if any setup step throws; release hands it to the caller
// only once it is ready.
TCustomDADataSet* TDADumpProcessor::CreateQuery() {
    rtl::TOwnedPtr<TCustomDADataSet> ds(FDump->Connection()->CreateDataSet());
    ds->SetConnection(FDump->Connection());
    ds->Options()->SetExtendedFieldsInfo(false);
    // Connected, so that its record set exists and takes the processor's settings.
    ds->CheckConnection();
    if (daccess::TCRRecordSet* rs = daccess::TDBAccessUtils::GetIRecordSet(ds.get()))
        rs->SetProp(daccess::pidExtendedFieldsInfo, Variant(false));
    return ds.release();
}

// Each call returns a new dataset that the caller owns; BackupData frees it when the table is
// done.
TCustomDADataSet* TDADumpProcessor::GetQuery() { return CreateQuery(); }

daccess::TSQLInfo* TDADumpProcessor::GetSQLInfo() {
    TCustomDAConnection* conn = FDump->Connection();
    if (!conn) throw rtl::Exception(daccess::SConnectionNotDefined);
    return conn->GetICommandClass().CreateSQLInfo();
}

// A fresh SQL information object is made and freed on every call, so InsertPrefix builds one per
// column. Names are quoted either always (QuoteNames) or only where the SQL information says they
// need it.
AnsiString TDADumpProcessor::QuoteName(const AnsiString& Name) {
    rtl::TOwnedPtr<daccess::TSQLInfo> info(GetSQLInfo());
    if (FDump->Options()->QuoteNames() || info->QuotesNeeded(Name)) return info->QuoteName(Name);
    return Name;
}

// Three sources of tables: a query backs up once as table 1 of 1 with no table name; TableNames
// are normalised with the QuoteNames setting; otherwise the connection's tables are filtered and
// ordered by SelectRowTables and then quoted where needed.
void TDADumpProcessor::BackupObjects(const AnsiString& Query) {
    if (!Query.empty()) {
        BackupData({}, Query, 1, 1);
        return;
    }
    rtl::TOwnedPtr<rtl::TStringList> tables(rtl::Create<rtl::TStringList>());
    rtl::TStrings* names = FDump->TableList();
    if (names->Count() > 0) {
        rtl::TOwnedPtr<daccess::TSQLInfo> info(GetSQLInfo());
        for (int i = 0; i < names->Count(); ++i)
            tables->Add(info->NormalizeName(names->Strings(i), FDump->Options()->QuoteNames()));
    } else {
        rtl::TOwnedPtr<rtl::TStringList> all(rtl::Create<rtl::TStringList>());
        FDump->Connection()->GetTableNames(all.get(), false);
        SelectRowTables(all.get());
        for (int i = 0; i < all->Count(); ++i) tables->Add(QuoteName(all->Strings(i)));
    }
    const int n = tables->Count();
    // Numbering is one-based for progress: three tables report 1/3, 2/3 and 3/3.
    for (int i = 0; i < n; ++i) BackupData(tables->Strings(i), {}, i + 1, n);
}

// FQuery points at the open dataset only while this runs, because the dataset is freed when ds
// goes out of scope; the finally step clears it.
void TDADumpProcessor::BackupData(const AnsiString& TableName, const AnsiString& Query, int TableNum, int TableCount) {
    rtl::TOwnedPtr<TCustomDADataSet> ds(GetQuery());
    FQuery = ds.get();
    rtl::TryFinally(
        [&] {
            ds->SetSQL(Query.empty() ? "SELECT * FROM " + TableName : Query);
            ds->Open();
            AnsiString table = TableName;
            // A query's table is read from its SQL text: exactly one table must appear in it,
            // otherwise SQueryOneTable is raised.
            if (!Query.empty()) {
                rtl::TOwnedPtr<daccess::TSQLInfo> info(GetSQLInfo());
                const daccess::TCRTableInfoClass& tic = FDump->Connection()->GetICommandClass().GetTableInfoClass();
                rtl::TOwnedPtr<daccess::TCRTablesInfo> tablesInfo(rtl::Create<daccess::TCRTablesInfo>(tic));
                info->ParseTablesInfo(Query, tablesInfo.get());
                if (tablesInfo->Count() != 1) throw rtl::Exception(SQueryOneTable);
                table = info->NormalizeName(tablesInfo->Items(0)->TableName(), FDump->Options()->QuoteNames());
            }
            // An empty line separates the statements of one table from those of the table before.
            WriteLine({});
            // AddDrop writes DELETE FROM, not DROP: a restore empties the table but keeps it.
            if (FDump->Options()->AddDrop()) WriteLine(Out("DELETE FROM " + table + ";"));
            // Rows from a query always name their columns, since its select list need not match
            // the table's columns in number or order.
            BackupRows(table, FDump->Options()->CompleteInsert() || !Query.empty(), TableNum, TableCount);
            ds->Close();
        },
        [&] { FQuery = nullptr; });
}

// For table T with columns A and B and NameColumns set, this gives "INSERT INTO T(A, B) VALUES (".
// Column names are converted to the single-byte code page before quoting, and then the whole
// prefix passes through Out.
AnsiString TDADumpProcessor::InsertPrefix(const AnsiString& Table, bool NameColumns) {
    AnsiString prefix = "INSERT INTO " + Table;
    if (NameColumns) {
        prefix += "(";
        for (int i = 0; i < FQuery->FieldCount(); ++i) {
            if (i > 0) prefix += ", ";
            prefix += QuoteName(rtl::WideToAnsi(FQuery->Fields()[i]->FieldName()));
        }
        prefix += ")";
    }
    prefix += " VALUES (";
    return Out(prefix);
}

// The percentage is computed in 64 bits and capped at 100: row 3 of 8 gives 37, and a Count of 0
// reports 100.
void TDADumpProcessor::RowWritten(const AnsiString& Table, int TableNum, int TableCount, int Number, int Count) {
    // A one-way dataset knows only the rows it has fetched so far.
    if (FDump->OnBackupProgress)
        FDump->OnBackupProgress(FDump, Table, TableNum, TableCount,
                                Count > 0 ? std::min(100, static_cast<int>(Number * 100LL / Count)) : 100);
}

// The message names the column first and the table second, in the order that SBackupInexactValue
// expects.
void TDADumpProcessor::RaiseInexact(const AnsiString& Table, db::TField* Field) {
    throw rtl::Exception(rtl::Format(SBackupInexactValue, {rtl::WideToAnsi(Field->FieldName()), Table}));
}

// FTable is kept for RaiseInexact. An empty dataset writes no rows, but the blank line and any
// DELETE written by BackupData remain.
void TDADumpProcessor::BackupRows(const AnsiString& Table, bool NameColumns, int TableNum, int TableCount) {
    TCustomDADataSet* ds = FQuery;
    FTable = Table;
    if (ds->IsEmpty()) return;
    const AnsiString prefix = InsertPrefix(Table, NameColumns);
    const int count = ds->RecordCount();
    int number = 0;
    AnsiString line;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        line = prefix;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            if (i > 0) line += ", ";
            // Field values come from GetFieldValueForDump already in the output's encoding, as the
            // prefix does, so the finished line goes out without another Out.
            line += GetFieldValueForDump(ds->Fields()[i]);
        }
        line += ");";
        WriteLine(line);
        RowWritten(Table, TableNum, TableCount, ++number, count);
    }
}

namespace {

// Wraps the text in single quotes and doubles each quote inside it: it's becomes 'it''s'.
AnsiString Quoted(const AnsiString& Text) {
    AnsiString out;
    out.reserve(Text.size() + 2);
    out += '\'';
    for (char c : Text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

}  // namespace

AnsiString TDADumpProcessor::GetFieldValueForDump(db::TField* Field) {
    if (Field->IsNull()) return "NULL";
    switch (Field->DataType()) {
        case db::ftSmallint:
        case db::ftInteger:
        case db::ftWord: return rtl::IntToStr(Field->AsInteger());
        // True is written as -1 and false as 0.
        case db::ftBoolean: return Field->AsBoolean() ? "-1" : "0";
        // Currency too: quoted, its text would hold the locale's decimal comma and come back as text.
        case db::ftFloat:
        case db::ftCurrency: return FloatToDumpText(Field->AsFloat());
        // CurrToStr uses the locale's decimal separator, which is replaced by '.': "12,5" becomes
        // "12.5".
        case db::ftBCD: {
            AnsiString s = rtl::CurrToStr(Field->AsCurrency());
            for (char& c : s)
                if (c == rtl::FormatSettings().DecimalSeparator) c = '.';
            return s;
        }
        case db::ftDate: return "'" + rtl::FormatDateTime("yyyy-mm-dd", Field->AsDateTime()) + "'";
        case db::ftTime: return "'" + rtl::FormatDateTime("hh:nn:ss", Field->AsDateTime()) + "'";
        case db::ftDateTime: return "'" + rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", Field->AsDateTime()) + "'";
        case db::ftLargeint: return rtl::IntToStr(Field->AsLargeInt());
        // The text form keeps every digit of the value; only its locale separator is replaced by
        // '.'.
        case db::ftFMTBcd: {
            AnsiString s = Field->AsString();
            for (char& c : s)
                if (c == rtl::FormatSettings().DecimalSeparator) c = '.';
            return s;
        }
        default: {
            // UTF-8 output reads the field as a wide string, which keeps every character, so the
            // inexact check below is not needed here.
            if (FUTF8) return Quoted(rtl::WideToUTF8(Field->AsWideString()));
            // A text read with characters the code page lacks holds '?' in their place.
            store::TData* data = daccess::TDBAccessUtils::GetIRecordSet(FQuery);
            const int no = FQuery->FieldNoOfDesc(Field);
            // The check needs a field number above zero, a record buffer and a record set; when
            // any of them is missing, the value is written without checking.
            if (data && no > 0 && FQuery->ActiveBuffer() && data->GetInexact(no, FQuery->ActiveBuffer()))
                RaiseInexact(FTable, Field);
            return Quoted(Field->AsString());
        }
    }
}

// =============================================================================================
// TDADump

namespace {

// A statement that begins, commits or rolls back a transaction: its first word ("END" is
// "COMMIT"), comments and blanks before it skipped. Savepoints are not among them.
enum TTransactionStatement { tsNone, tsBegin, tsCommit, tsRollback };

TTransactionStatement TransactionStatementOf(const AnsiString& SQL) {
    size_t p = 0;
    for (;;) {
        while (p < SQL.size() && std::isspace(static_cast<unsigned char>(SQL[p]))) ++p;
        if (SQL.compare(p, 2, "--") == 0) {
            p = SQL.find('\n', p);
            if (p == AnsiString::npos) return tsNone;
        } else if (SQL.compare(p, 2, "/*") == 0) {
            p = SQL.find("*/", p + 2);
            if (p == AnsiString::npos) return tsNone;
            p += 2;
        } else {
            break;
        }
    }
    size_t e = p;
    while (e < SQL.size() && std::isalpha(static_cast<unsigned char>(SQL[e]))) ++e;
    const AnsiString word = rtl::UpperCase(SQL.substr(p, e - p));
    // "ROLLBACK TO" undoes to a savepoint and leaves the transaction going.
    if (word == "ROLLBACK") {
        const AnsiString rest = rtl::UpperCase(rtl::Trim(SQL.substr(e)));
        // rfind at position 0 tests the start of the string: "ROLLBACK TO SAVEPOINT a" and
        // "rollback transaction to a" give tsNone, while "ROLLBACK TRANSACTION" gives tsRollback.
        if (rest.rfind("TO", 0) == 0 || rest.rfind("TRANSACTION TO", 0) == 0) return tsNone;
        return tsRollback;
    }
    if (word == "BEGIN") return tsBegin;
    if (word == "COMMIT" || word == "END") return tsCommit;
    return tsNone;
}

}  // namespace

// Options are not created here but in AfterConstruction, because a virtual call made from a
// constructor would not reach a derived CreateOptions.
TDADump::TDADump(rtl::TComponent* Owner) : TComponent(Owner) {
    FSQL.reset(rtl::Create<rtl::TStringList>());
    FTables.reset(rtl::Create<rtl::TStringList>());
}

// The processor, which refers back to this dump, is freed before the lists and options that are
// declared after it and would otherwise be destroyed first.
TDADump::~TDADump() { FProcessor.reset(); }

void TDADump::AfterConstruction() {
    TComponent::AfterConstruction();
    FOptions.reset(CreateOptions());
}

void TDADump::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Paired with FreeNotification in SetConnection: a connection that is destroyed must not be
    // left behind as a dangling pointer.
    if (Operation == rtl::opRemove && AComponent == FConnection) FConnection = nullptr;
}

// The base dump has no processor; derived dumps supply one.
const TDADumpProcessorClass& TDADump::GetProcessorClass() { rtl::AssertFail("Assertion failure", DADumpUnit, 580); }

void TDADump::SetProcessor(TDADumpProcessor* Value) { FProcessor.reset(Value); }

AnsiString TDADump::TableNamesRead() { rtl::AssertFail("Assertion failure", DADumpUnit, 628); }

void TDADump::TableNamesWrite(const AnsiString& /*Value*/) { rtl::AssertFail("Assertion failure", DADumpUnit, 633); }

TDADumpOptions* TDADump::CreateOptions() { return rtl::Create<TDADumpOptions>(this); }

// The script has no owner; RestoreFromStream owns it and frees it when it returns.
TDAScript* TDADump::CreateScript() { return rtl::Create<TDAScript>(nullptr); }

void TDADump::BeginConnection() {
    if (!FConnection) throw rtl::Exception(daccess::SConnectionNotDefined);
    FConnection->InternalConnect();
}

void TDADump::EndConnection() {
    if (FConnection) FConnection->InternalDisconnect();
}

// Called only when GenerateHeader is set; derived dumps write the text.
void TDADump::AddHeader(AnsiString& /*Text*/) { rtl::AbstractError(); }

void TDADump::SetConnection(TCustomDAConnection* Value) {
    if (FConnection == Value) return;
    if (FConnection) FConnection->RemoveFreeNotification(this);
    FConnection = Value;
    if (FConnection) FConnection->FreeNotification(this);
}

// Assigns only when the text differs, so listeners to SQL hear nothing for the same text.
void TDADump::SetSQL(rtl::TStrings* Value) {
    if (FSQL->Text() != Value->Text()) FSQL->Assign(Value);
}

// Each run replaces the processor with a new one, which stays reachable through Processor()
// afterwards; the stream is set only for the run and is cleared before disconnecting, even after a
// failure.
void TDADump::RunBackup(rtl::TStream* Stream, const AnsiString& Query) {
    BeginConnection();
    rtl::TryFinally(
        [&] {
            SetProcessor(GetProcessorClass().Create(this));
            FStream = Stream;
            FProcessor->Backup(Query);
        },
        [&] {
            FStream = nullptr;
            EndConnection();
        });
}

// Output goes to the SQL list because no stream is given.
void TDADump::Backup() { RunBackup(nullptr, {}); }

void TDADump::BackupQuery(const AnsiString& Query) { RunBackup(nullptr, Query); }

void TDADump::BackupToStream(rtl::TStream* Stream, const AnsiString& Query) { RunBackup(Stream, Query); }

void TDADump::BackupToFile(const AnsiString& FileName, const AnsiString& Query) {
    // Written whole under a name of its own first: a backup that fails leaves no half file, and an
    // earlier backup of the name stays as it was.
    const std::filesystem::path path(rtl::AnsiToUTF8(FileName));
    // For "dump.sql" the text is first written to "dump.sql.part".
    std::filesystem::path part = path;
    part += ".part";
    try {
        {
            // The inner block closes the file before the rename.
            rtl::TFileStream file(rtl::UTF8ToAnsi(part.string()), rtl::fmCreate);
            RunBackup(&file, Query);
        }
        std::error_code ec;
        // std::filesystem::rename replaces an existing file of the target name.
        std::filesystem::rename(part, path, ec);
        if (ec) throw rtl::Exception(ec.message());
    } catch (...) {
        std::error_code ec;
        // Removal uses an error code so that a removal failure cannot replace the exception being
        // rethrown.
        std::filesystem::remove(part, ec);
        throw;
    }
}

void TDADump::RestoreFromFile(const AnsiString& FileName) {
    // Other writers are locked out while the dump is read.
    rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    RestoreFromStream(&file);
}

void TDADump::RestoreFromStream(rtl::TStream* Stream) {
    rtl::TOwnedPtr<TDAScript> script(CreateScript());
    script->InternalSQL()->SetConnection(FConnection);
    script->SetDebug(FDebug);
    script->OnError = OnError;
    // The size is taken before the script starts reading and is the base for the progress
    // percentages.
    const int64_t size = Stream->Size();
    TDAScriptUtils::SetStream(script.get(), Stream);
    TDAScriptUtils::SetRefuseLossyText(script.get(), true);
    bool own = false;
    // A script that holds its own transaction (BEGIN ... COMMIT, as a database's text dump does)
    // joins the restore's: its BEGIN and COMMIT are left out, and a ROLLBACK fails the restore.
    script->BeforeExecute = [&own, before = script->BeforeExecute](rtl::TObject* Sender, AnsiString& SQL, bool& Omit) {
        if (before) before(Sender, SQL, Omit);
        if (Omit || !own) return;
        switch (TransactionStatementOf(SQL)) {
            case tsBegin:
            case tsCommit: Omit = true; break;
            case tsRollback: throw rtl::Exception(SRestoreScriptRollsBack);
            case tsNone: break;
        }
    };
    // All or nothing, and one commit instead of one per statement: unless the caller runs a
    // transaction of its own, the restore runs in one.
    bool prepared = false, done = false;
    // Without a connection the script runs on whatever its own SQL component uses, and no
    // processor hooks are called.
    if (FConnection) BeginConnection();
    rtl::TryFinally(
        [&] {
            if (FConnection) {
                SetProcessor(GetProcessorClass().Create(this));
                if (!FConnection->InTransaction()) {
                    prepared = true;
                    FProcessor->PrepareRestore();
                    FConnection->StartTransaction();
                    own = true;
                }
                FProcessor->BeginRestore();
            }
            // A statement position of 500 in a 2000-byte stream reports 25; an empty stream
            // reports no progress.
            while (script->ExecuteNext()) {
                if (OnRestoreProgress && size > 0)
                    OnRestoreProgress(this, static_cast<int>(script->NextStatementStreamPos() * 100 / size));
            }
            if (own) {
                FProcessor->CheckRestore();
                FConnection->Commit();
                // Cleared after the commit, so the finally step does not roll back a committed
                // transaction.
                own = false;
            }
            done = true;
        },
        [&] {
            // The stream is released first, so the script stops using it before the transaction
            // ends.
            TDAScriptUtils::ClearStream(script.get());
            if (own) {
                try {
                    FConnection->Rollback();
                } catch (...) {
                    // The restore's own error is leaving this scope and is the one to report.
                }
            }
            std::exception_ptr finishFailed;
            // An error from FinishRestore is reported only when the restore itself succeeded;
            // otherwise the restore's error is the one that propagates.
            if (prepared) {
                try {
                    FProcessor->FinishRestore();
                } catch (...) {
                    // As above: a restore that failed reports its own error.
                    if (done) finishFailed = std::current_exception();
                }
            }
            if (FConnection) EndConnection();
            // Rethrown only after disconnecting, so the connection is closed either way.
            if (finishFailed) std::rethrow_exception(finishFailed);
        });
}

}  // namespace components
