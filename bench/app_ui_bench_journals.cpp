// The journals on the headless main window over 10,000 sources with Cyrillic names and a thousand
// rows of the current year in every other journal, each beside a baseline in the same run:
//   BM_NameSearchKeystroke   one character typed into (or taken from) the sources' name search:
//                            the journal re-filtered and the grid repainted
//   BM_BaselineNameMatch     the same case-insensitive match as a loop over the names already
//                            folded to lower case
//   BM_OpenSourcesJournal    the sources command: reset, open, frame shown, grid painted, count
//   BM_RawOpenSources        the same SELECT prepared and stepped, every column read
//   BM_SwitchJournals        journal commands in turn, each grid painted once
//   BM_RawSwitchJournals     the statements those commands run, prepared and stepped
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/data/DBModUnit.h"
#include "app/shell/FormServices.h"
#include "app/journals/JournalFrame.h"
#include "app/shell/Main.h"
#include "app/shell/Program.h"
#include "app/journals/SourceListFrame.h"
#include "bench/app_bench_db.h"
#include "bench/app_ui_bench.h"
#include "bench/bench_common.h"
#include "controls/grid/DBGridEh.h"
#include "framework/rtl/Text.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"

namespace {

constexpr int Sources = 10000;
constexpr int Documents = 1000;

// The generated rows: sources named from the Cyrillic word list, numbered so that no two are alike.
void Seed(sqlite3* Db) {
    sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db,
                       "INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id, "
                       "ownership, fund_num) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    std::mt19937 rng(53);
    for (int i = 1; i <= Sources; ++i) {
        const std::string name = bench::RandomText(rng, 12, 40) + " № " + std::to_string(i);
        const std::string full = bench::RandomText(rng, 30, 90);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, 1 + i % 5);
        sqlite3_bind_int(st, 3, i);
        sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, full.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, 1 + i % 4);
        sqlite3_bind_int(st, 7, 1 + i % 4);
        sqlite3_bind_text(st, 8, std::to_string(i % 700).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const std::string n = std::to_string(Documents);
    const std::string rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
    const std::string year = "CAST(strftime('%Y', 'now') AS INTEGER)";
    const std::string docs =
        rows +
        "INSERT INTO opisi (num, kind_id, source_id, reg_date, year_of, epmk_num, result_id) SELECT i, 1 + i % 11, "
        "i * 7, date('now'), " +
        year + ", 'протокол ' || i, 1 + i % 2 FROM n;" + rows +
        "INSERT INTO transfer (num, kind_id, source_id, receipt_date, act_num, units_count, year_of, is_described) "
        "SELECT i, 1 + i % 11, i * 7, date('now'), 'акт ' || i, i % 50, " +
        year + ", i % 2 FROM n;" + rows +
        "INSERT INTO losses (num, kind_id, source_id, reg_date, epmk_num, units_count, year_of) SELECT i, 0, "
        "i * 7, date('now'), i, i % 9, " +
        year + " FROM n;" + rows +
        "INSERT INTO events (num, kind_id, source_id, date_held, subject, year_of) SELECT i, 1 + i % 9, i * 7, "
        "date('now'), 'Консультация по описанию документов ' || i, " +
        year + " FROM n;" + rows +
        "INSERT INTO nomenclature (num, source_id, reg_date, result_id, year_of) SELECT i, i * 7, date('now'), "
        "1 + i % 2, " +
        year + " FROM n;" + rows +
        "INSERT INTO changes (num, decision, source_id, epmk_date, year_of) SELECT i, 1 + i % 2, i * 7, "
        "date('now'), " +
        year + " FROM n;" + rows +
        "INSERT INTO docs_approval (num, kind_id, source_id, reg_date, doc_num, year_of) SELECT i, 1 + i % 5, "
        "i * 7, date('now'), 'N' || i, " +
        year + " FROM n;" + rows +
        "INSERT INTO docs_other (num, kind_id, source_id, reg_date, year_of) SELECT i, 1, i * 7, date('now'), " + year +
        " FROM n;";
    if (sqlite3_exec(Db, docs.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(Db));
        std::abort();
    }
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
}

struct Journals {
    bench::TInstalledDatabase Files{"velmorat_app_ui_journals"};
    app::TFormServices Services;
    Journals() {
        Seed(Files.Db);
        Files.Close();
    }
    ~Journals() { bench::EndProgramOf(this); }
    // The program started over these files unless it already runs for them.
    void Take() {
        if (bench::ProgramOwner() == this) return;
        std::filesystem::current_path(Files.Dir);
        bench::RestartProgram(Services, this);
        app::MainForm->SourceListFrame1->FillCurators();
        ui::Application()->ProcessMessages();
    }
    ui::TRecordingSurface* Surface() { return bench::MainSurface(); }
    // The queued messages handled and the shown journal's grid painted.
    void Paint() {
        ui::Application()->ProcessMessages();
        app::MainForm->UpdateWindow();
        for (app::TJournalFrame* f : app::MainForm->JournalFrames())
            if (f->Visible()) f->Grid->UpdateWindow();
    }
};

Journals& J() {
    static Journals j;
    j.Take();
    return j;
}

void BM_NameSearchKeystroke(benchmark::State& state) {
    Journals& j = J();
    app::MainForm->actSources->Execute();
    // The whole journal searched: its rows read before the first keystroke.
    app::MainForm->SourceListFrame1->FinishRead();
    j.Paint();
    ui::TEdit* search = app::MainForm->SourceListFrame1->edSearch;
    search->SetFocus();
    ui::Application()->ProcessMessages();
    search->SetText(rtl::UTF8ToAnsi(u8"архи"));
    // Focus selects the whole text on a repetition after the first: typing goes after it.
    search->SetSelStart(static_cast<int>(search->Text().size()));
    search->SetSelLength(0);
    j.Paint();
    bool typed = false;
    for (auto _ : state) {
        j.Surface()->Clear();
        // "архив" and back to "архи": a character typed, then taken away.
        if (typed)
            ui::KeyPressInput(ui::VK_BACK);
        else
            ui::CharInput(rtl::UTF8ToAnsi(u8"в")[0]);
        typed = !typed;
        j.Paint();
    }
    state.counters["rows"] = app::DBMod->zSources->RecordCount();
    state.SetLabel(rtl::AnsiToUTF8(search->Text()));
}
BENCHMARK(BM_NameSearchKeystroke)->Arg(Sources)->Unit(benchmark::kMillisecond);

void BM_BaselineNameMatch(benchmark::State& state) {
    J();
    std::vector<std::string> names;
    {
        sqlite3* db = nullptr;
        sqlite3_open("velmorat.sdb", &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT source_name FROM sources", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            names.push_back(rtl::AnsiLowerCase(
                rtl::UTF8ToAnsi(std::u8string_view(reinterpret_cast<const char8_t*>(sqlite3_column_text(st, 0))))));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const std::string patterns[] = {rtl::UTF8ToAnsi(u8"архив"), rtl::UTF8ToAnsi(u8"архи")};
    int matches = 0;
    bool typed = false;
    for (auto _ : state) {
        const std::string& p = patterns[typed ? 1 : 0];
        typed = !typed;
        matches = 0;
        for (const std::string& n : names) matches += n.find(p) != std::string::npos;
        benchmark::DoNotOptimize(matches);
    }
    state.counters["rows"] = matches;
}
BENCHMARK(BM_BaselineNameMatch)->Arg(Sources)->Unit(benchmark::kMillisecond);

void BM_OpenSourcesJournal(benchmark::State& state) {
    Journals& j = J();
    app::MainForm->SourceListFrame1->edSearch->SetText(app::TSourceListFrame::SearchPlaceholder());
    for (auto _ : state) {
        j.Surface()->Clear();
        app::MainForm->actSources->Execute();
        // Every row read, as the raw statement reads them.
        app::MainForm->SourceListFrame1->FinishRead();
        j.Paint();
        benchmark::DoNotOptimize(app::MainForm->sbStatus->Panels()->Items(1)->Text());
    }
    state.counters["rows"] = app::DBMod->zSources->RecordCount();
}
BENCHMARK(BM_OpenSourcesJournal)->Arg(Sources)->Unit(benchmark::kMillisecond);

// Every column of every row read as the engine gives it.
int ReadAll(sqlite3* Db, const char* SQL, std::vector<std::string>& Cells) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, SQL, -1, &st, nullptr);
    int rows = 0;
    Cells.clear();
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            Cells.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(st);
    return rows;
}

void BM_RawOpenSources(benchmark::State& state) {
    J();
    sqlite3* db = nullptr;
    sqlite3_open("velmorat.sdb", &db);
    std::vector<std::string> cells;
    int rows = 0;
    for (auto _ : state) {
        rows = ReadAll(db, "SELECT * FROM sources", cells);
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_close(db);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RawOpenSources)->Arg(Sources)->Unit(benchmark::kMillisecond);

void BM_SwitchJournals(benchmark::State& state) {
    Journals& j = J();
    const std::vector<ui::TAction*> commands = app::MainForm->JournalActions();
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            j.Surface()->Clear();
            commands[i % commands.size()]->Execute();
            // Every row read, as the raw statements read them.
            if (app::TJournalFrame* f = app::MainForm->ShownFrame()) f->FinishRead();
            j.Paint();
        }
    }
}
BENCHMARK(BM_SwitchJournals)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RawSwitchJournals(benchmark::State& state) {
    J();
    const std::string y = " WHERE year_of = " + std::to_string(app::ThisYear);
    // The statements of each command in the menu's order: the journal, and the vocabularies the
    // inventories and other documents read.
    const std::vector<std::vector<std::string>> statements = {
        {"SELECT * FROM sources"},
        {"SELECT * FROM opisi" + y, "SELECT * FROM v_ntd"},
        {"SELECT * FROM transfer" + y},
        {"SELECT * FROM losses" + y},
        {"SELECT * FROM nomenclature" + y},
        {"SELECT * FROM docs_approval" + y},
        {"SELECT * FROM events" + y},
        {"SELECT * FROM changes"},
        {"SELECT * FROM v_dockind", "SELECT * FROM docs_other" + y},
    };
    sqlite3* db = nullptr;
    sqlite3_open("velmorat.sdb", &db);
    std::vector<std::string> cells;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i)
            for (const std::string& sql : statements[i % statements.size()]) ReadAll(db, sql.c_str(), cells);
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawSwitchJournals)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
