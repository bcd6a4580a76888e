// The organisation card opened from the sources journal on the headless main window, over 10,000
// sources with a thousand documents of other sources in each journal, beside the same card
// painted with no data behind it:
//   BM_OpenOrgCard           a double click on a source with 50 inventories, 20 transfers and 10
//                            yearly passports: the card shown, its first page painted, closed;
//                            two such sources in turn, so that every open changes the source
//   BM_PaintUnboundOrgCard   the same card with every data-aware control unbound and no handlers:
//                            shown, painted once and hidden
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/data/DBModUnit.h"
#include "app/shell/FormServices.h"
#include "app/shell/Main.h"
#include "app/cards/OrgFormUnit.h"
#include "app/shell/Program.h"
#include "app/journals/SourceListFrame.h"
#include "bench/app_bench_db.h"
#include "bench/app_ui_bench.h"
#include "controls/grid/DBLookupEh.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"

namespace {

// The two organisations the card is opened for, alike in what they hold.
constexpr int CardSources[] = {5000, 5001};

void Exec(sqlite3* Db, const std::string& Sql) {
    char* error = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "seed: %s\n", error);
        std::abort();
    }
}

void Seed(sqlite3* Db) {
    const std::string year = "CAST(strftime('%Y', 'now') AS INTEGER)";
    const auto upTo = [](int N) {
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(N) + ") ";
    };
    Exec(Db, "BEGIN");
    Exec(Db, upTo(10000) +
                 "INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id, ownership, "
                 "form_recieve) SELECT i, 1 + i % 5, i, 'Источник комплектования № ' || i, "
                 "'Государственное учреждение «Архивный фонд» ' || i, 1 + i % 4, 1 + i % 4, 1 FROM n;");
    // Documents of other sources, which the card's source must be told apart from.
    Exec(Db, upTo(1000) +
                 "INSERT INTO opisi (num, kind_id, source_id, reg_date, year_of, epmk_num, result_id) SELECT i, "
                 "1 + i % 9, i * 7, date('now'), " +
                 year + ", 'протокол ' || i, 1 + i % 2 FROM n;");
    Exec(Db, upTo(1000) +
                 "INSERT INTO transfer (num, kind_id, source_id, receipt_date, act_num, units_count, year_of, "
                 "is_described) SELECT i, 1, i * 7, date('now'), 'акт ' || i, i % 50, " +
                 year + ", 1 FROM n;");
    Exec(Db, upTo(1000) +
                 "INSERT INTO passport (year_of, address, area, staff, source_id) SELECT 2000 + i % 20, "
                 "'ул. Архивная, ' || i, 40 + i % 60, 1 + i % 5, i * 7 FROM n;");
    for (const int id : CardSources) {
        const std::string s = std::to_string(id);
        Exec(Db,
             "UPDATE sources SET sourcekind_id = 1, rubric_id = 1, doctypes = 5, store_years = 10, profile = 2, "
             "fund_num = '" +
                 s + "', origin_note = 'Договор о сотрудничестве', origin_date = '2015-03-12' WHERE id = " + s + ";");
        Exec(Db,
             "INSERT INTO organisations (source_id, director, arch_responsible, record_keeper, address, "
             "hist_refer) VALUES (" +
                 s +
                 ", 'Иванов Иван Иванович', 'Петрова Мария Сергеевна', 'Сидорова Анна Павловна', "
                 "'г. Вельск, ул. Советская, 12', 'Образовано в 1965 году, реорганизовано в 1992 году.');");
        Exec(Db, upTo(50) +
                     "INSERT INTO opisi (num, kind_id, source_id, reg_date, year_of, year_from, year_to, units_count, "
                     "epmk_date, epmk_num, result_id) SELECT 2000 + i, 1 + i % 9, " +
                     s + ", date('now'), " + year +
                     ", 1990 + i % 30, 1991 + i % 30, 10 + i, date('now'), 'протокол ' || i, 1 + i % 2 FROM n;");
        Exec(Db, upTo(20) +
                     "INSERT INTO transfer (num, kind_id, source_id, receipt_date, act_date, act_num, units_count, "
                     "year_from, year_to, year_of, is_described) SELECT 2000 + i, 1, " +
                     s + ", date('now'), date('now'), 'акт ' || i, 20 + i, 1990 + i, 1995 + i, " + year +
                     ", 1 FROM n;");
        Exec(Db, upTo(10) +
                     "INSERT INTO passport (year_of, address, area, fund_count, workload, staff, arch_responsible, "
                     "stellage, heating, storage, boards, fire_signals, intr_signals, reading_hall, th_regime, "
                     "source_id) SELECT " +
                     year +
                     " - i + 1, 'г. Вельск, ул. Советская, 12', 60, 3, 80, 2, 'Петрова Мария Сергеевна', 2, "
                     "1, 2, 2, 1, 1, 0, 1, " +
                     s + " FROM n;");
        Exec(Db,
             "INSERT INTO documents (passport_id, doctype, total, date_s, date_e) SELECT p.id, 1 + k.j, "
             "100 + k.j, 1965, 2020 FROM passport p, (SELECT 0 AS j UNION ALL SELECT 1 UNION ALL SELECT 2) k "
             "WHERE p.source_id = " +
                 s + ";");
        Exec(Db, upTo(3) + "INSERT INTO renames (source_id, date_from, date_to, shortname, ownership) SELECT " + s +
                     ", date('1960-01-01', '+' || (i * 10) || ' years'), date('1969-12-31', '+' || (i * 10) || "
                     "' years'), 'Прежнее название № ' || i, 1 FROM n;");
    }
    Exec(Db, "COMMIT");
}

struct OrgCards {
    bench::TInstalledDatabase Files{"velmorat_app_ui_orgcard"};
    app::TFormServices Services;
    OrgCards() {
        Seed(Files.Db);
        Files.Close();
    }
    ~OrgCards() { bench::EndProgramOf(this); }
    // The program started over these files, the sources shown, unless it already runs for them.
    void Take() {
        if (bench::ProgramOwner() == this) return;
        std::filesystem::current_path(Files.Dir);
        bench::RestartProgram(Services, this);
        app::MainForm->actSources->Execute();
        app::MainForm->SourceListFrame1->FinishRead();
        ui::Application()->ProcessMessages();
        app::MainForm->UpdateWindow();
    }
    OrgCards(const OrgCards&) = delete;
    OrgCards& operator=(const OrgCards&) = delete;
};

OrgCards& Cards() {
    static OrgCards c;
    c.Take();
    return c;
}

// The main window's, where the journal repaints under the card each time: its records are
// cleared before each open so that they do not pile up.
void BM_OpenOrgCard(benchmark::State& state) {
    Cards();
    app::TSourceListFrame* frame = app::MainForm->SourceListFrame1;
    app::VUdeVizov* sources = app::DBMod->zSources.get();
    size_t texts = 0;
    // Once the card's loop is idle it has been filled and painted: it is closed.
    ui::Application()->WaitHandler = [&] {
        app::OrgForm->UpdateWindow();
        auto* surface = static_cast<ui::TRecordingSurface*>(app::OrgForm->Surface());
        texts = surface->Texts().size();
        surface->Clear();
        app::OrgForm->SetModalResult(ui::mrCancel);
    };
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The row picked and the journal repainted for it, as before a double click.
        if (!sources->Locate(u"id", rtl::Variant(CardSources[next]), {})) std::abort();
        next = (next + 1) % std::size(CardSources);
        ui::Application()->ProcessMessages();
        app::MainForm->UpdateWindow();
        frame->grSources->UpdateWindow();
        bench::MainSurface()->Clear();
        state.ResumeTiming();
        frame->GridDblClick(frame->grSources);
    }
    ui::Application()->WaitHandler = nullptr;
    state.counters["texts"] = static_cast<double>(texts);
    state.counters["journal_records"] = static_cast<double>(bench::MainSurface()->Records().size());
}
BENCHMARK(BM_OpenOrgCard)->Unit(benchmark::kMillisecond);

void BM_PaintUnboundOrgCard(benchmark::State& state) {
    Cards();
    rtl::TOwnedPtr<app::TOrgForm> card(rtl::Create<app::TOrgForm>(nullptr));
    for (int i = 0; i < card->ComponentCount(); ++i) {
        rtl::TComponent* c = card->Components(i);
        if (auto* lookup = dynamic_cast<grid::TDBLookupComboboxEh*>(c)) lookup->SetListSource(nullptr);
        if (auto* e = dynamic_cast<editors::TCustomDBEditEh*>(c)) e->SetDataSource(nullptr);
        if (auto* b = dynamic_cast<editors::TDBCheckBoxEh*>(c)) b->SetDataSource(nullptr);
        if (auto* g = dynamic_cast<grid::TDBGridEh*>(c)) g->SetDataSource(nullptr);
    }
    card->OnShow = nullptr;
    card->OnHide = nullptr;
    card->OnActivate = nullptr;
    card->OnDeactivate = nullptr;
    card->OnCloseQuery = nullptr;
    const size_t texts = bench::PaintUnbound(state, card.get());
    state.counters["texts"] = static_cast<double>(texts);
    state.counters["journal_records"] = static_cast<double>(bench::MainSurface()->Records().size());
}
BENCHMARK(BM_PaintUnboundOrgCard)->Unit(benchmark::kMillisecond);

}  // namespace
