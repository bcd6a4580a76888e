// The inventories journal on the headless main window, beside the raw engine and the standard
// library doing the same work: 10,000 sources with Cyrillic names and 3, 10 or 100 inventories each
// (30,000, 100,000 or 1,000,000 rows), all of the current year so that the journal shows every one.
//   BM_OpenInventoriesJournal  the command: reset, open, every row read, frame shown, grid painted once,
//                              count
//   BM_FirstScreenInventories  the command up to its first painted screen (1,000 and 1,000,000 rows)
//   BM_RawOpenInventories      the same SELECT prepared and stepped, every column copied into a vector
//                              of typed structs with the source's name joined from a map made once,
//                              and the rows the grid shows drawn as text on the same kind of surface
//   BM_RawOpenInventoriesLean  the same with the file opened without the engine's per-call lock and
//                              the vector reserved from a count of the rows taken first
//   BM_TitleSortClick          a title click re-sorting by a text column, then the repaint
//   BM_SourceSortClick         the same on the source's name, looked up by source_id for every row
//   BM_SortByInteger           IndexFieldNames on an integer column, ascending and descending in turn
//   BM_SortByLookedUpName      the same on the looked-up source name
//   BM_BaselineSortKeys        std::stable_sort of row indices by precomputed ICU sort keys
//   BM_OpenInventoryCard       a double click on a row: the bound card shown, painted once, closed
//   BM_PaintUnboundCard        the same card with no dataset, shown, painted once and hidden
// The open benchmarks report per_row (time per row of the timed opens, after one untimed), and for
// one more open from cold, after freed memory went back to the system: cold_per_row_ns and
// resident_MB, the growth of the process's peak resident size over what it held before.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/data/DBModUnit.h"
#include "app/shell/FormServices.h"
#include "app/shell/Main.h"
#include "app/cards/OpisFormUnit.h"
#include "app/journals/OpisListFrame.h"
#include "controls/grid/DBGridEh.h"
#include "app/shell/Program.h"
#include "framework/rtl/Text.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"
#include "bench/app_ui_bench.h"
#include "bench/app_bench_db.h"

namespace {

constexpr int Sources = 10000;

// The seed, written by the engine itself so that the generator stays a few statements; Rows
// inventories spread over the sources (fewer rows than sources: one each for the first ones).
std::string Seed(int Rows) {
    const int PerSource = std::max(1, Rows / Sources);
    return R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id, ownership)
  SELECT i, 1 + i % 5, i, 'Источник комплектования № ' || i, 'Государственное учреждение «Архивный фонд» ' || i,
         1 + i % 4, 1 + i % 4 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000),
               k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < )" +
           std::to_string(PerSource - 1) + R"()
INSERT INTO opisi (num, kind_id, source_id, reg_date, year_of, epmk_date, epmk_num, result_id, note, units_count)
  SELECT i * 3 + j, 1 + (i + j) % 11, i, date('now'), CAST(strftime('%Y', 'now') AS INTEGER), date('now'),
         'протокол ' || ((i * 3 + j) * 7919 % 30011), 1 + (i + j) % 2, 'Опись дел постоянного хранения', 10 + j
  FROM n, k LIMIT )" +
           std::to_string(Rows) + R"(;
)";
}

// One seeded working folder per size, kept for the whole run: the program restarts over it when the
// size changes, instead of seeding again.
bench::TInstalledDatabase& Database(int Rows) {
    static const std::filesystem::path home = std::filesystem::current_path();
    static std::map<int, std::unique_ptr<bench::TInstalledDatabase>> files;
    auto& f = files[Rows];
    if (!f) {
        std::filesystem::current_path(home);
        f = std::make_unique<bench::TInstalledDatabase>("velmorat_app_ui_bench");
        char* error = nullptr;
        if (sqlite3_exec(f->Db, Seed(Rows).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "seed: %s\n", error);
            std::abort();
        }
        f->Close();
    }
    return *f;
}

struct Program {
    app::TFormServices Services;
    explicit Program(int Rows) {
        std::filesystem::current_path(Database(Rows).Dir);
        bench::RestartProgram(Services, this);
        ui::Application()->ProcessMessages();
    }
    ~Program() { bench::EndProgramOf(this); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ui::TRecordingSurface* Surface() { return bench::MainSurface(); }
    // What the user sees next: the queued messages handled and the window painted.
    void Paint() {
        ui::Application()->ProcessMessages();
        app::MainForm->UpdateWindow();
        app::MainForm->OpisListFrame1->grOpisi->UpdateWindow();
    }
};

Program& Prog(int Rows = 30000) {
    static std::unique_ptr<Program> p;
    static int rows = 0;
    if (!p || rows != Rows || bench::ProgramOwner() != p.get()) {
        p.reset();
        rows = Rows;
        p = std::make_unique<Program>(Rows);
    }
    return *p;
}

long StatusKB(const char* Key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(Key, 0) == 0) return std::stol(line.substr(std::string_view(Key).size()));
    return 0;
}

// One open from cold: freed memory is handed back first and the peak mark reset, so that the
// growth of the peak resident size counts what Work holds and what it held on the way, and its
// time counts the pages it takes from the system anew.
void ColdOpen(benchmark::State& state, double Rows, const std::function<void()>& Work) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    Work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.counters["resident_MB"] = static_cast<double>(StatusKB("VmHWM:") - before) / 1024.0;
    state.counters["cold_per_row_ns"] = took.count() * 1e9 / Rows;
}

void SetPerRow(benchmark::State& state, double Rows) {
    state.counters["rows"] = Rows;
    state.counters["per_row"] =
        benchmark::Counter(Rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenInventoriesJournal(benchmark::State& state) {
    Program& p = Prog(static_cast<int>(state.range(0)));
    const auto open = [&] {
        p.Surface()->Clear();
        app::MainForm->actOpisi->Execute();
        // The whole journal: the rows after the first screen read at once, not in the idle.
        app::MainForm->OpisListFrame1->FinishRead();
        p.Paint();
        benchmark::DoNotOptimize(app::MainForm->sbStatus->Panels()->Items(1)->Text());
    };
    // The timed opens find the memory of the one before: the first from cold is timed apart.
    open();
    for (auto _ : state) open();
    const double rows = app::DBMod->zOpisi->RecordCount();
    SetPerRow(state, rows);
    state.counters["texts"] = static_cast<double>(p.Surface()->Texts().size());
    app::MainForm->ResetJournals();
    ColdOpen(state, rows, open);
}
BENCHMARK(BM_OpenInventoriesJournal)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The command up to its first painted screen, the rest of the rows still to be read in the idle;
// the read is ended outside the timing.
void BM_FirstScreenInventories(benchmark::State& state) {
    Program& p = Prog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        p.Surface()->Clear();
        app::MainForm->actOpisi->Execute();
        p.Paint();
        benchmark::DoNotOptimize(app::MainForm->sbStatus->Panels()->Items(1)->Text());
        state.PauseTiming();
        state.counters["rows_shown_at_once"] = app::DBMod->zOpisi->RecordCount();
        app::MainForm->ResetJournals();
        state.ResumeTiming();
    }
    state.counters["texts"] = static_cast<double>(p.Surface()->Texts().size());
}
BENCHMARK(BM_FirstScreenInventories)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An inventory as a program of its own would hold it: each column in its declared type.
struct TRawInventory {
    int64_t id, num, source_id, units_count, archive_id, curator_id, file_id, num_from, num_to, opisfond_id;
    double reg_date, forward_date, epmk_date, sent_date, return_date;
    int16_t kind_id, year_from, year_to, result_id, ntd_kind_id, plan, year_of, transfered, epmk_id;
    uint32_t nulls;
    std::string note, epmk_num, note_dates, opis_num;
    const std::string* source_name;
};

// Days since 1899-12-30 of a 'YYYY-MM-DD' text.
double RawDate(const unsigned char* t) {
    const int y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    const int m = (t[5] - '0') * 10 + (t[6] - '0');
    const int d = (t[8] - '0') * 10 + (t[9] - '0');
    // Days from civil, shifted to the epoch of the date type.
    const int yy = y - (m <= 2);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

// Lean: the file opened without the engine's per-call lock and the vector reserved from a count
// taken first, as a program that owns its connection would read it.
void RawOpenInventories(benchmark::State& state, bool Lean) {
    Program& p = Prog(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    if (Lean)
        sqlite3_open_v2("velmorat.sdb", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    else
        sqlite3_open("velmorat.sdb", &db);
    sqlite3_stmt* counting = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM opisi WHERE year_of = ?", -1, &counting, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM opisi WHERE year_of = ?", -1, &st, nullptr);
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, source_name FROM sources", -1, &names, nullptr);
    grid::TDBGridEh* g = app::MainForm->OpisListFrame1->grOpisi;
    // As many rows as the journal's grid shows, which it knows once it has been shown.
    app::MainForm->actOpisi->Execute();
    p.Paint();
    const int shown = g->VisibleDataRowCount();
    app::MainForm->ResetJournals();
    const int lineHeight = g->DefaultDataRowHeight();
    ui::TCanvas canvas(p.Surface());
    std::unordered_map<int64_t, std::string> sources;
    std::vector<TRawInventory> rows;
    const auto open = [&] {
        p.Surface()->Clear();
        sources.clear();
        std::vector<TRawInventory>().swap(rows);
        sqlite3_reset(names);
        while (sqlite3_step(names) == SQLITE_ROW)
            sources.emplace(sqlite3_column_int64(names, 0),
                            reinterpret_cast<const char*>(sqlite3_column_text(names, 1)));
        if (Lean) {
            sqlite3_reset(counting);
            sqlite3_bind_int(counting, 1, app::ThisYear);
            if (sqlite3_step(counting) == SQLITE_ROW)
                rows.reserve(static_cast<size_t>(sqlite3_column_int64(counting, 0)));
        }
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, app::ThisYear);
        while (sqlite3_step(st) == SQLITE_ROW) {
            TRawInventory& r = rows.emplace_back();
            r.nulls = 0;
            int c = 0;
            const auto null = [&] {
                const bool is = sqlite3_column_type(st, c) == SQLITE_NULL;
                if (is) r.nulls |= 1u << c;
                return is;
            };
            const auto i64 = [&](int64_t& v) {
                v = null() ? 0 : sqlite3_column_int64(st, c);
                ++c;
            };
            const auto i16 = [&](int16_t& v) {
                v = null() ? 0 : static_cast<int16_t>(sqlite3_column_int(st, c));
                ++c;
            };
            const auto date = [&](double& v) {
                v = null() ? 0 : RawDate(sqlite3_column_text(st, c));
                ++c;
            };
            const auto text = [&](std::string& v) {
                if (!null())
                    v.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                ++c;
            };
            i64(r.id), i64(r.num), i16(r.kind_id), i64(r.source_id), date(r.reg_date), date(r.forward_date);
            i16(r.year_from), i16(r.year_to), text(r.note), i64(r.units_count), date(r.epmk_date), text(r.epmk_num);
            i16(r.result_id), date(r.sent_date), date(r.return_date), i16(r.ntd_kind_id), i16(r.plan);
            i16(r.year_of), text(r.note_dates), i16(r.transfered), i64(r.archive_id), i64(r.curator_id);
            i64(r.file_id), i64(r.num_from), i64(r.num_to), i16(r.epmk_id), text(r.opis_num), i64(r.opisfond_id);
            const auto name = sources.find(r.source_id);
            r.source_name = name == sources.end() ? nullptr : &name->second;
        }
        // The rows a grid would show, each shown cell's text drawn once, in the display's code page.
        for (int i = 0; i < shown && i < static_cast<int>(rows.size()); ++i) {
            const TRawInventory& r = rows[static_cast<size_t>(i)];
            const std::string cells[] = {
                std::to_string(r.num),
                std::to_string(r.reg_date),
                std::to_string(r.kind_id),
                std::to_string(r.epmk_date),
                rtl::UTF8ToAnsi(
                    std::u8string_view(reinterpret_cast<const char8_t*>(r.epmk_num.data()), r.epmk_num.size())),
                r.source_name ? rtl::UTF8ToAnsi(std::u8string_view(
                                    reinterpret_cast<const char8_t*>(r.source_name->data()), r.source_name->size()))
                              : std::string(),
                std::to_string(r.result_id)};
            for (size_t c = 0; c < std::size(cells); ++c)
                canvas.TextOut(static_cast<int>(c) * 80, i * lineHeight, cells[c]);
        }
        benchmark::DoNotOptimize(rows.data());
    };
    open();
    for (auto _ : state) open();
    const double count = static_cast<double>(rows.size());
    SetPerRow(state, count);
    state.counters["texts"] = static_cast<double>(p.Surface()->Texts().size());
    std::vector<TRawInventory>().swap(rows);
    sources.clear();
    ColdOpen(state, count, open);
    std::vector<TRawInventory>().swap(rows);
    sqlite3_finalize(names);
    sqlite3_finalize(counting);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_RawOpenInventories(benchmark::State& state) { RawOpenInventories(state, false); }
BENCHMARK(BM_RawOpenInventories)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_RawOpenInventoriesLean(benchmark::State& state) { RawOpenInventories(state, true); }
BENCHMARK(BM_RawOpenInventoriesLean)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A click on the title of the data column Column, then the repaint, each iteration.
void SortClicks(benchmark::State& state, int Column) {
    Program& p = Prog(static_cast<int>(state.range(0)));
    app::MainForm->actOpisi->Execute();
    // A sort waits for the last row: the journal read whole first.
    app::MainForm->OpisListFrame1->FinishRead();
    p.Paint();
    grid::TDBGridEh* g = app::MainForm->OpisListFrame1->grOpisi;
    const ui::TRect r = g->SingleCellRect(g->DataToGridCol(Column), 0);
    const ui::TPoint at = g->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    for (auto _ : state) {
        p.Surface()->Clear();
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, at);
        ui::MouseInput(ui::WM_LBUTTONUP, at);
        p.Paint();
    }
    SetPerRow(state, app::DBMod->zOpisi->RecordCount());
    state.SetLabel(app::DBMod->zOpisi->IndexFieldNames());
}

// The order set by IndexFieldNames as a title click sets it, ascending and descending in turn, then
// the repaint; resident_growth_pct: the process's resident size after the sorts over before them.
void SortByField(benchmark::State& state, const char* Field) {
    Program& p = Prog(static_cast<int>(state.range(0)));
    app::MainForm->actOpisi->Execute();
    app::MainForm->OpisListFrame1->FinishRead();
    p.Paint();
    malloc_trim(0);
    const long before = StatusKB("VmRSS:");
    bool descending = false;
    for (auto _ : state) {
        p.Surface()->Clear();
        descending = !descending;
        app::DBMod->zOpisi->SetIndexFieldNames(rtl::AnsiString(Field) + (descending ? " DESC" : " ASC"));
        p.Paint();
    }
    malloc_trim(0);
    state.counters["resident_growth_pct"] = 100.0 * static_cast<double>(StatusKB("VmRSS:") - before) / before;
    SetPerRow(state, app::DBMod->zOpisi->RecordCount());
    app::DBMod->zOpisi->SetIndexFieldNames("");
}

// units_count: an integer column of the journal.
void BM_SortByInteger(benchmark::State& state) { SortByField(state, "units_count"); }
BENCHMARK(BM_SortByInteger)->Arg(1000000)->Unit(benchmark::kMillisecond);

// source_name: the source's name looked up by source_id.
void BM_SortByLookedUpName(benchmark::State& state) { SortByField(state, "source_name"); }
BENCHMARK(BM_SortByLookedUpName)->Arg(1000000)->Unit(benchmark::kMillisecond);

// epmk_num: a text column with a title button.
void BM_TitleSortClick(benchmark::State& state) { SortClicks(state, 4); }
BENCHMARK(BM_TitleSortClick)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// source_name: the source's name looked up by source_id.
void BM_SourceSortClick(benchmark::State& state) { SortClicks(state, 5); }
BENCHMARK(BM_SourceSortClick)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BaselineSortKeys(benchmark::State& state) {
    Prog(static_cast<int>(state.range(0)));
    std::vector<std::string> keys;
    {
        sqlite3* db = nullptr;
        sqlite3_open("velmorat.sdb", &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT epmk_num FROM opisi", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(rtl::WideSortKey(
                rtl::UTF8ToWide(std::u8string_view(reinterpret_cast<const char8_t*>(sqlite3_column_text(st, 0)))),
                false));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    std::vector<int> order(keys.size());
    bool descending = false;
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        descending = !descending;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    SetPerRow(state, static_cast<double>(keys.size()));
}
BENCHMARK(BM_BaselineSortKeys)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OpenInventoryCard(benchmark::State& state) {
    Prog();
    app::MainForm->actOpisi->Execute();
    grid::TDBGridEh* g = app::MainForm->OpisListFrame1->grOpisi;
    auto* surface = static_cast<ui::TRecordingSurface*>(app::OpisForm->Surface());
    size_t texts = 0;
    // Once the card's loop is idle it has been filled and painted: it is closed.
    ui::Application()->WaitHandler = [&] {
        app::OpisForm->UpdateWindow();
        texts = static_cast<ui::TRecordingSurface*>(app::OpisForm->Surface())->Texts().size();
        app::OpisForm->SetModalResult(ui::mrCancel);
    };
    for (auto _ : state) {
        state.PauseTiming();
        // The journal's window repaints behind the card: its records would pile up from run to run.
        bench::MainSurface()->Clear();
        if (surface) surface->Clear();
        state.ResumeTiming();
        app::MainForm->OpisListFrame1->GridDblClick(g);
        surface = static_cast<ui::TRecordingSurface*>(app::OpisForm->Surface());
    }
    ui::Application()->WaitHandler = nullptr;
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_OpenInventoryCard)->Unit(benchmark::kMillisecond);

void BM_PaintUnboundCard(benchmark::State& state) {
    Prog();
    rtl::TOwnedPtr<app::TOpisForm> card(rtl::Create<app::TOpisForm>(nullptr));
    for (int i = 0; i < card->ComponentCount(); ++i)
        if (auto* e = dynamic_cast<editors::TCustomDBEditEh*>(card->Components(i))) e->SetDataSource(nullptr);
    card->OnShow = nullptr;
    card->OnClose = nullptr;
    const size_t texts = bench::PaintUnbound(state, card.get());
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_PaintUnboundCard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
