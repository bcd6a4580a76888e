// Fetching a whole table through the provider's record set beside the same fetch with the raw
// SQLite C API copying every column into row structs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/components/Uni.h"
#include "bench/bench_common.h"
#include "data/sqlite/LiteClassesUni.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "framework/rtl/Text.h"

namespace {

using bench::RandomText;
using bench::TBenchFile;

// The generated database, made once per process.
const std::string& Database(int rows) {
    // Static, so the generated file and its path outlive every benchmark in the process, and the
    // reference returned stays valid.
    static TBenchFile file;
    std::string& path = file.Path;
    static int made = 0;
    // A call with the same row count reuses the file. Since made starts at 0, the first call with
    // any positive count builds it. Every benchmark here passes 100000, so the table is generated
    // once.
    if (made == rows) return path;
    // The process id in the name keeps two benchmark processes from writing the same file.
    path = (std::filesystem::temp_directory_path() / ("velmorat_fetch_bench_" + std::to_string(::getpid()) + ".sdb"))
               .string();
    // A leftover file is deleted first, so CREATE TABLE does not fail on an existing table and no
    // old rows remain.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The table is created and a transaction opened in one exec. Every insert then runs inside
    // that transaction until the COMMIT below, instead of each insert committing on its own.
    sqlite3_exec(db,
                 "CREATE TABLE sources (id INTEGER PRIMARY KEY, kind INTEGER, year INTEGER, name VARCHAR(100),"
                 " city VARCHAR(60), head VARCHAR(60), note TEXT, created DATE);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sources VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    // A fixed seed gives the same rows and the same NULLs on every run, so timings can be compared
    // between runs.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pct(0, 99);
    for (int i = 1; i <= rows; ++i) {
        // Reset does not clear bindings, which is why every column below is bound on each row,
        // either to a value or to an explicit NULL.
        sqlite3_reset(ins);
        sqlite3_bind_int(ins, 1, i);
        // pct draws 0..99, and 30 of those values are below 30, so each nullable column is NULL
        // about 30% of the time, drawn separately per column.
        auto maybe = [&](int col, auto bind) {
            if (pct(rng) < 30)
                sqlite3_bind_null(ins, col);
            else
                bind();
        };
        maybe(2, [&] { sqlite3_bind_int(ins, 2, i % 7); });
        maybe(3, [&] { sqlite3_bind_int(ins, 3, 1950 + i % 70); });
        // All four texts are drawn on every row, even for columns that then get NULL, so the
        // number of generator draws per row never depends on which columns were nulled.
        std::string t[4] = {RandomText(rng, 20, 80), RandomText(rng, 5, 40), RandomText(rng, 10, 50),
                            RandomText(rng, 100, 300)};
        // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the row's strings need not
        // outlive the bind.
        maybe(4, [&] { sqlite3_bind_text(ins, 4, t[0].c_str(), -1, SQLITE_TRANSIENT); });
        maybe(5, [&] { sqlite3_bind_text(ins, 5, t[1].c_str(), -1, SQLITE_TRANSIENT); });
        maybe(6, [&] { sqlite3_bind_text(ins, 6, t[2].c_str(), -1, SQLITE_TRANSIENT); });
        maybe(7, [&] { sqlite3_bind_text(ins, 7, t[3].c_str(), -1, SQLITE_TRANSIENT); });
        char date[16];
        // For i = 1 this gives 1991-02-02. The day is at most 28, so every generated date is a
        // real calendar date.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1990 + i % 30, 1 + i % 12, 1 + i % 28);
        maybe(8, [&] { sqlite3_bind_text(ins, 8, date, -1, SQLITE_TRANSIENT); });
        sqlite3_step(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    made = rows;
    return path;
}

// One fetched row. The id is the integer primary key and is never NULL; every other column can be
// NULL from generation, so each is optional.
struct Row {
    int64_t id = 0;
    std::optional<int64_t> kind, year;
    std::optional<std::string> name, city, head, note, created;
};

// Bytes the allocator has handed out and not yet taken back.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
double ProcStatus(const std::string& key) {
    // Values in the file are in kB. For example, "VmRSS:   20480 kB" matches the key VmRSS; stod
    // skips the spaces and stops at " kB", giving 20480 * 1024 bytes. A key that is not found
    // gives 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stod(line.substr(key.size() + 1)) * 1024.0;
    return 0;
}

// The highest resident memory reached since it was made, above what was resident then: freed
// memory goes back to the system first and the kernel's high-water mark starts again from here.
class TPeakMeter {
public:
    TPeakMeter() {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        // The base is read after the reset, so Growth compares the new high-water mark with the
        // same resident size it started from.
        FBase = ProcStatus("VmRSS");
    }
    double Growth() const { return ProcStatus("VmHWM") - FBase; }

private:
    double FBase = 0;
};

void BM_RawSqliteFetch(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string& path = Database(rows);
    double held = 0, peak = 0, data = 0;
    // The peak is taken in one more run after the timed ones: measuring it returns freed memory
    // to the system first, which would slow the run it measures.
    auto once = [&](bool measure) {
        sqlite3* db = nullptr;
        // The database is opened before the heap baseline is taken, so held leaves out the
        // connection's own allocations but counts the statement and the copied rows.
        sqlite3_open(path.c_str(), &db);
        const double before = HeapInUse();
        std::optional<TPeakMeter> meter;
        if (measure) meter.emplace();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM sources", -1, &st, nullptr);
        std::vector<Row> out;
        // Reset on each run, and only the measuring run adds to it, so the reported value is the
        // bytes of one run.
        data = 0;
        auto text = [&](int c) -> std::optional<std::string> {
            // NULL is checked first because column_text on a NULL value returns a null pointer,
            // which cannot build a string.
            if (sqlite3_column_type(st, c) == SQLITE_NULL) return std::nullopt;
            // The length comes from column_bytes after column_text, so a text containing a zero
            // byte keeps its full length.
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                               static_cast<size_t>(sqlite3_column_bytes(st, c)));
        };
        auto integer = [&](int c) -> std::optional<int64_t> {
            if (sqlite3_column_type(st, c) == SQLITE_NULL) return std::nullopt;
            return sqlite3_column_int64(st, c);
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            // No NULL check here: the id is the integer primary key and always holds a value.
            r.id = sqlite3_column_int64(st, 0);
            r.kind = integer(1);
            r.year = integer(2);
            r.name = text(3);
            r.city = text(4);
            r.head = text(5);
            r.note = text(6);
            r.created = text(7);
            if (measure) {
                for (const auto* t : {&r.name, &r.city, &r.head, &r.note, &r.created})
                    if (*t) data += static_cast<double>((*t)->size());
                // Three integers are counted per row whether they are NULL or not. For example, a
                // row with a 40-byte name and every other text NULL adds 40 + 24 = 64 bytes.
                data += 3 * sizeof(int64_t);
            }
            out.push_back(std::move(r));
        }
        // Taken while out and the statement are still alive, before finalize and close release
        // anything.
        held = HeapInUse() - before;
        if (meter) peak = meter->Growth();
        sqlite3_finalize(st);
        sqlite3_close(db);
        benchmark::DoNotOptimize(out.data());
        // A row count other than the generated one marks the benchmark failed rather than
        // reporting a fast partial fetch.
        if (static_cast<int>(out.size()) != rows) state.SkipWithError("row count");
    };
    // Only the loop runs are timed. The measuring run follows the loop, and its figures set the
    // held, peak and data counters.
    for (auto _ : state) once(false);
    once(true);
    // iterations counts only the timed loop, so the extra measuring run adds no items.
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["held_mb"] = held / (1024.0 * 1024.0);
    state.counters["peak_mb"] = peak / (1024.0 * 1024.0);
    // The bytes of the values themselves: text lengths and eight bytes a number.
    state.counters["data_mb"] = data / (1024.0 * 1024.0);
}

// The application's connection options; Unicode switches text fields to UTF-16.
rtl::TOwnedPtr<sqlite::TSQLiteConnection> Connect(const std::string& path, bool unicode) {
    rtl::TOwnedPtr<sqlite::TSQLiteConnection> conn(rtl::Create<sqlite::TSQLiteConnection>());
    conn->SetProp(daccess::pidDatabase, rtl::Variant(path));
    conn->SetProp(sqlite::pidBusyTimeout, rtl::Variant(350));
    conn->SetProp(sqlite::pidReadUncommitted, rtl::Variant(true));
    conn->SetProp(sqlite::pidEnableSharedCache, rtl::Variant(true));
    conn->SetProp(sqlite::pidForeignKeys, rtl::Variant(false));
    conn->SetProp(sqlite::pidUseUnicode, rtl::Variant(unicode));
    conn->Connect("");
    return conn;
}

rtl::TOwnedPtr<sqlite::TSQLiteRecordSet> OpenAll(sqlite::TSQLiteConnection* conn) {
    rtl::TOwnedPtr<sqlite::TSQLiteRecordSet> rs(rtl::Create<sqlite::TSQLiteRecordSet>());
    rs->SetConnection(conn);
    rs->SetSQL("SELECT * FROM sources");
    rs->SetProp(daccess::pidFetchAll, rtl::Variant(true));
    rs->Open();
    return rs;
}

// Memory is what the open record set holds: the heap in use with it open, less before.
void FetchAll(benchmark::State& state, bool unicode, bool readBack) {
    const int rows = static_cast<int>(state.range(0));
    const std::string& path = Database(rows);
    double held = 0;
    for (auto _ : state) {
        // A new connection is made on each iteration, before the baseline, so held counts only
        // what opening the record set adds.
        auto conn = Connect(path, unicode);
        const double before = HeapInUse();
        auto rs = OpenAll(conn.get());
        // Taken right after Open and before any read-back, so held measures the same thing with or
        // without readBack.
        held = HeapInUse() - before;
        if (rs->GetRecordCount() != rows) state.SkipWithError("row count");
        if (readBack) {
            void* buf = rs->AllocRecBuf();
            size_t cells = 0;
            rs->SetToBegin();
            const int fields = rs->FieldCount();
            while (true) {
                // Eof is checked after the move, so the loop ends on the move past the last record
                // and every fetched record is read.
                rs->GetNextRecord(buf);
                if (rs->GetEof()) break;
                // Field numbers start at 1 here, unlike the query's Fields() below, which start at
                // 0.
                for (int f = 1; f <= fields; ++f) {
                    rtl::Variant v = rs->GetFieldValue(f, buf);
                    benchmark::DoNotOptimize(v);
                    ++cells;
                }
            }
            rs->FreeRecBuf(buf);
            // The expected cell count is rows times fields: 100000 rows with 8 fields give 800000.
            if (cells != static_cast<size_t>(rows) * static_cast<size_t>(fields)) state.SkipWithError("cell count");
        }
        // Keeps the compiler from dropping the fetch as unused.
        benchmark::DoNotOptimize(rs->FirstItem());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["held_mb"] = held / (1024.0 * 1024.0);
}

void BM_RecordSetFetchAll(benchmark::State& state) { FetchAll(state, false, false); }

// The application's road: a universal query with the FetchAll line, every field read through its
// TField. Memory is what the open query holds beside the open connection.
void BM_UniQueryFetchAll(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string& path = Database(rows);
    double held = 0, peak = 0;
    auto once = [&](bool measure) {
        rtl::TOwnedPtr<components::TUniConnection> conn(rtl::Create<components::TUniConnection>(nullptr));
        conn->SetLoginPrompt(false);
        // The provider is registered before the provider name is set, on every run.
        sqlite::RegisterSQLiteUniProvider();
        conn->SetProviderName("SQLite");
        // These are the same connection settings that Connect gives the record set, in
        // specific-option form.
        for (const char* line : {"SQLite.BusyTimeout=350", "SQLite.ReadUncommitted=True",
                                 "SQLite.EnableSharedCache=True", "SQLite.ForeignKeys=False"})
            conn->SpecificOptions()->Add(line);
        conn->SetDatabase(path);
        conn->Connect();
        const double before = HeapInUse();
        std::optional<TPeakMeter> meter;
        if (measure) meter.emplace();
        rtl::TOwnedPtr<components::VUdeVizov> q(rtl::Create<components::VUdeVizov>(nullptr));
        q->SetConnection(conn.get());
        q->SpecificOptions()->Add("SQLite.FetchAll=True");
        q->SetSQL("SELECT * FROM sources");
        q->Open();
        size_t cells = 0;
        // The field count is read once after Open; each row then reads every field by 0-based
        // index.
        const int fields = q->Fields().Count();
        for (; !q->Eof(); q->Next())
            for (int f = 0; f < fields; ++f) {
                rtl::Variant v = q->Fields()[f]->Value();
                benchmark::DoNotOptimize(v);
                ++cells;
            }
        // Read with the query still open: q and conn are destroyed only at the end of the lambda,
        // after this line.
        held = HeapInUse() - before;
        if (meter) peak = meter->Growth();
        if (cells != static_cast<size_t>(rows) * static_cast<size_t>(fields)) state.SkipWithError("cell count");
    };
    for (auto _ : state) once(false);
    once(true);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["held_mb"] = held / (1024.0 * 1024.0);
    state.counters["peak_mb"] = peak / (1024.0 * 1024.0);
}
void BM_RecordSetFetchAllUnicode(benchmark::State& state) { FetchAll(state, true, false); }
void BM_RecordSetFetchAllReadBack(benchmark::State& state) { FetchAll(state, false, true); }

}  // namespace

using bench::Fastest;

// Each benchmark fetches 100000 rows, reports milliseconds and adds a statistic named min,
// computed by bench::Fastest.
BENCHMARK(BM_RawSqliteFetch)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_UniQueryFetchAll)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RecordSetFetchAll)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RecordSetFetchAllUnicode)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RecordSetFetchAllReadBack)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

BENCHMARK_MAIN();
