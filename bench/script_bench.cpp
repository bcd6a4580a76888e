// The script component against the engine's own exec of the same text: a script of INSERT
// statements inside one transaction, on a database file. The dump component's backup of a table
// against the engine's rows formatted as the same INSERT text, and its restore of that text
// against the engine's exec of it in one transaction (BM_RawRestore; BM_RawExec leaves the
// dump's DELETE out of its timing).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <charconv>
#include <string>

#include "bench/lite_bench_connection.h"
#include "data/components/DADump.h"
#include "data/components/DAScript.h"
#include "data/sqlite/LiteServicesUni_Processors.h"

namespace {

using bench::TLiteBenchConnection;

// Ties the script component to the SQLite script processor class. The dump below also creates its
// scripts as this type.
class TBenchScript : public components::TDAScript {
    RTL_CLASS(TBenchScript, components::TDAScript)
public:
    using TDAScript::TDAScript;
    const components::TDAScriptProcessorClass& GetProcessorClass() override {
        return sqlite::TLiteScriptProcessor::StaticClass();
    }
};

// Row i becomes a line such as INSERT INTO t VALUES (3, 'name 3', 3.5); for i = 3. All lines sit
// between one BEGIN and one COMMIT, so the whole script is a single transaction.
std::string InsertScript(int Rows) {
    std::string text = "BEGIN;\n";
    for (int i = 0; i < Rows; ++i)
        text += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'name " + std::to_string(i) + "', " +
                std::to_string(i) + ".5);\n";
    text += "COMMIT;\n";
    return text;
}

struct TempDb {
    TempDb() {
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/velmorat_bench_XXXXXX";
        Dir = ::mkdtemp(tmpl);
        File = (Dir / "bench.sdb").string();
        // Creates the database file empty before any connection opens it; a zero-length file is an
        // empty SQLite database.
        std::ofstream(File, std::ios::binary).flush();
    }
    ~TempDb() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::filesystem::path Dir;
    std::string File;
};

rtl::TOwnedPtr<TLiteBenchConnection> Connected(const std::string& File) {
    rtl::TOwnedPtr<TLiteBenchConnection> conn(rtl::Create<TLiteBenchConnection>(nullptr));
    // No login prompt, so Connect runs unattended.
    conn->SetLoginPrompt(false);
    conn->Database = File;
    conn->Connect();
    return conn;
}

// synchronous OFF lets commits skip waiting for the disk, so both sides time engine work rather
// than flushes. IF NOT EXISTS makes the set-up harmless to run twice on one file.
const char* const kSetUp =
    "PRAGMA synchronous = OFF; CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT, v REAL)";

void BM_ScriptExecute(benchmark::State& state) {
    TempDb db;
    rtl::TOwnedPtr<TLiteBenchConnection> conn = Connected(db.File);
    conn->ExecSQL("PRAGMA synchronous = OFF");
    // The temp file is new for each benchmark, so the table can be created without IF NOT EXISTS.
    conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, v REAL)");
    rtl::TOwnedPtr<TBenchScript> script(rtl::Create<TBenchScript>(nullptr));
    script->InternalSQL()->SetConnection(conn.get());
    script->SQL()->SetText(InsertScript(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        // The table is emptied, untimed, before each run. The script inserts ids 0 to n-1 every
        // time, so a second run into a full table would hit the primary key.
        conn->ExecSQL("DELETE FROM t");
        state.ResumeTiming();
        script->Execute();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptExecute)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RawExec(benchmark::State& state) {
    TempDb db;
    sqlite3* raw = nullptr;
    sqlite3_open(db.File.c_str(), &raw);
    sqlite3_exec(raw, kSetUp, nullptr, nullptr, nullptr);
    const std::string text = InsertScript(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(raw, "DELETE FROM t", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // A failing exec, such as a constraint error, is reported rather than timed as a success.
        if (sqlite3_exec(raw, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("exec failed");
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawExec)->Arg(10000)->Unit(benchmark::kMillisecond);

// Points the dump at the SQLite dump processor, makes it run restores through TBenchScript, and
// takes the names of the tables to read from its TableList as delimited text.
class TBenchDump : public components::TDADump {
    RTL_CLASS(TBenchDump, components::TDADump)
public:
    using TDADump::TDADump;
    const components::TDADumpProcessorClass& GetProcessorClass() override {
        return sqlite::TCustomLiteDumpProcessor::StaticClass();
    }
    components::TDAScript* CreateScript() override { return rtl::Create<TBenchScript>(nullptr); }
    rtl::AnsiString TableNamesRead() override { return TableList()->DelimitedText(); }
};

// A table of integers, texts, reals and nulls in the file.
void FillTable(const std::string& File, int Rows) {
    sqlite3* raw = nullptr;
    sqlite3_open(File.c_str(), &raw);
    sqlite3_exec(raw, kSetUp, nullptr, nullptr, nullptr);
    sqlite3_exec(raw, InsertScript(Rows).c_str(), nullptr, nullptr, nullptr);
    // Every id divisible by 7, id 0 included, gets a NULL value. That is 1429 of 10000 rows, so
    // the dump also has NULLs to write.
    sqlite3_exec(raw, "UPDATE t SET v = NULL WHERE id % 7 = 0", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

std::string BackupText(TLiteBenchConnection* Conn) {
    rtl::TOwnedPtr<TBenchDump> dump(rtl::Create<TBenchDump>(nullptr));
    dump->SetConnection(Conn);
    // No header, so the text holds only the table's statements.
    dump->Options()->SetGenerateHeader(false);
    dump->TableList()->Add("t");
    rtl::TMemoryStream out;
    dump->BackupToStream(&out);
    return std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

void BM_Backup(benchmark::State& state) {
    TempDb db;
    FillTable(db.File, static_cast<int>(state.range(0)));
    rtl::TOwnedPtr<TLiteBenchConnection> conn = Connected(db.File);
    // The dump is configured once; only the backup itself is inside the loop.
    rtl::TOwnedPtr<TBenchDump> dump(rtl::Create<TBenchDump>(nullptr));
    dump->SetConnection(conn.get());
    dump->Options()->SetGenerateHeader(false);
    dump->TableList()->Add("t");
    for (auto _ : state) {
        // A new stream on each run, so the output does not grow across iterations.
        rtl::TMemoryStream out;
        dump->BackupToStream(&out);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Backup)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same rows read with the engine's API and written as INSERT text.
void BM_RawDumpLoop(benchmark::State& state) {
    TempDb db;
    FillTable(db.File, static_cast<int>(state.range(0)));
    sqlite3* raw = nullptr;
    sqlite3_open(db.File.c_str(), &raw);
    for (auto _ : state) {
        // The text starts with a DELETE line, because a restore must empty the table before it
        // reinserts the same ids.
        std::string text = "DELETE FROM t;\r\n";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM t", -1, &st, nullptr);
        char num[32];
        while (sqlite3_step(st) == SQLITE_ROW) {
            text += "INSERT INTO t VALUES (";
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) text += ", ";
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: text += std::to_string(sqlite3_column_int64(st, c)); break;
                    case SQLITE_FLOAT: {
                        // to_chars with no precision gives the shortest text that reads back as
                        // the same double, so 3.5 stays 3.5.
                        auto res = std::to_chars(num, num + sizeof num, sqlite3_column_double(st, c));
                        text.append(num, res.ptr);
                        break;
                    }
                    case SQLITE_TEXT: {
                        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        const int n = sqlite3_column_bytes(st, c);
                        text += '\'';
                        for (int i = 0; i < n; ++i) {
                            // Quotes inside text are doubled, SQL's escape, so it's becomes
                            // 'it''s'.
                            if (p[i] == '\'') text += '\'';
                            text += p[i];
                        }
                        text += '\'';
                        break;
                    }
                    // Only NULL reaches this branch for this table, which holds no blobs.
                    default: text += "NULL";
                }
            }
            text += ");\r\n";
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(text.data());
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawDumpLoop)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    TempDb db;
    FillTable(db.File, static_cast<int>(state.range(0)));
    rtl::TOwnedPtr<TLiteBenchConnection> conn = Connected(db.File);
    conn->ExecSQL("PRAGMA synchronous = OFF");
    // The restore text comes from the same table, through the component's own backup.
    const std::string text = BackupText(conn.get());
    rtl::TOwnedPtr<TBenchDump> dump(rtl::Create<TBenchDump>(nullptr));
    dump->SetConnection(conn.get());
    // The text is in memory before the timing, as the engine's baseline has it.
    rtl::TMemoryStream in;
    in.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    for (auto _ : state) {
        // Rewound on each run; without it the second restore would start at the end of the stream
        // and read nothing.
        in.SetPosition(0);
        // The text's DELETE empties t first, so every run reinserts the same rows without key
        // conflicts.
        dump->RestoreFromStream(&in);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Restore)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the restore does, through the engine alone: the same dump text (its DELETE included) run in
// one transaction, on a handle opened without the engine's mutex as the component's is.
void BM_RawRestore(benchmark::State& state) {
    TempDb db;
    FillTable(db.File, static_cast<int>(state.range(0)));
    std::string text;
    {
        rtl::TOwnedPtr<TLiteBenchConnection> conn = Connected(db.File);
        // Wrapped in BEGIN and COMMIT, so exec runs the whole restore as one transaction.
        text = "BEGIN;\n" + BackupText(conn.get()) + "\nCOMMIT;\n";
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.File.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(raw, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    for (auto _ : state)
        if (sqlite3_exec(raw, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("exec failed");
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawRestore)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
namespace {
// Every statement's BeforeExecute sets Omit, so nothing reaches the database. The time is only the
// script's splitting of the text plus the per-statement callback, which is also why the table
// never needs to exist.
void BM_ScriptSplitOnly(benchmark::State& state) {
    TempDb db;
    rtl::TOwnedPtr<TLiteBenchConnection> conn = Connected(db.File);
    rtl::TOwnedPtr<TBenchScript> script(rtl::Create<TBenchScript>(nullptr));
    script->InternalSQL()->SetConnection(conn.get());
    script->SQL()->SetText(InsertScript(static_cast<int>(state.range(0))));
    script->BeforeExecute = [](rtl::TObject*, rtl::AnsiString&, bool& Omit) { Omit = true; };
    for (auto _ : state) script->Execute();
}
BENCHMARK(BM_ScriptSplitOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace
