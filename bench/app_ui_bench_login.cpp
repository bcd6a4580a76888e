// The program's start up to its login dialog on the screen, over 100 and over 1,000,000 sources:
//   BM_LoginShown   the units started, the main window shown and the login dialog shown and
//                   painted (the login is then given up, and the program ended, outside the timing)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/shell/AuthFormUnit.h"
#include "app/shell/FormServices.h"
#include "app/shell/Main.h"
#include "app/shell/Program.h"
#include "bench/app_bench_db.h"
#include "bench/app_ui_bench.h"
#include "framework/ui/Forms.h"

namespace {

// One seeded working folder per number of sources, kept for the whole run.
const std::filesystem::path& Folder(int Sources) {
    static const std::filesystem::path home = std::filesystem::current_path();
    static std::map<int, std::unique_ptr<bench::TInstalledDatabase>> files;
    auto& f = files[Sources];
    if (!f) {
        std::filesystem::current_path(home);
        f = std::make_unique<bench::TInstalledDatabase>("velmorat_app_ui_bench_login");
        const std::string seed =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(Sources) +
            ") INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id, ownership) "
            "SELECT i, 1 + i % 5, i, 'Источник комплектования № ' || i, 'Государственное учреждение ' || i, "
            "1 + i % 4, 1 + i % 4 FROM n;";
        char* error = nullptr;
        if (sqlite3_exec(f->Db, seed.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "seed: %s\n", error);
            std::abort();
        }
        f->Close();
    }
    return f->Dir;
}

void BM_LoginShown(benchmark::State& state) {
    const std::filesystem::path& dir = Folder(static_cast<int>(state.range(0)));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    app::TFormServices services;
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app::EndProgram();
        bench::ProgramOwner() = nullptr;
        ui::ClearMessageQueue();
        ui::ResetApplication();
        // The first time the loop waits for input, the dialog is on the screen: the clock stops
        // and the login is given up.
        bool paused = false;
        ui::Application()->WaitHandler = [&] {
            if (paused || !app::AuthForm || !app::AuthForm->Visible()) return;
            paused = true;
            state.PauseTiming();
            ++shown;
            app::AuthForm->SetModalResult(ui::mrCancel);
        };
        state.ResumeTiming();
        app::StartProgram(services);
        app::MainForm->Show();
        if (paused) state.ResumeTiming();
    }
    ui::Application()->WaitHandler = nullptr;
    app::EndProgram();
    ui::ClearMessageQueue();
    ui::ResetApplication();
    std::filesystem::current_path(before);
    state.counters["shown"] = shown;
}
BENCHMARK(BM_LoginShown)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
