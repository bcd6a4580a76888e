// What the application's window benchmarks share: the program started on a database of their own
// with the main window shown to its administrator, and a card painted unbound as the baseline a
// bound card's open is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "app/shell/FormServices.h"
#include "app/shell/Main.h"
#include "app/shell/Program.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"

namespace bench {

inline ui::TRecordingSurface* MainSurface() { return static_cast<ui::TRecordingSurface*>(app::MainForm->Surface()); }

// Another benchmark of this program may have run first with a program of its own: the program is
// started again in the current folder and its main window shown without the login.
inline void RestartProgram(app::TFormServices& Services) {
    app::EndProgram();
    ui::ClearMessageQueue();
    ui::ResetApplication();
    app::StartProgram(Services);
    app::CurrentUser = {1, rtl::UTF8ToAnsi(u8"Администратор"), app::alAdministrator};
    app::MainForm->OnShow = nullptr;
    app::MainForm->SetBounds(0, 0, 1000, 700);
    app::MainForm->Show();
}

// The card shown, painted once and hidden per run; the texts its last paint drew. The main window's
// records are cleared outside the timing: they would pile up from run to run.
inline size_t PaintUnbound(benchmark::State& State, ui::TCustomForm* Card) {
    size_t texts = 0;
    for (auto _ : State) {
        State.PauseTiming();
        MainSurface()->Clear();
        State.ResumeTiming();
        Card->Show();
        ui::Application()->ProcessMessages();
        Card->UpdateWindow();
        auto* surface = static_cast<ui::TRecordingSurface*>(Card->Surface());
        texts = surface->Texts().size();
        surface->Clear();
        Card->Hide();
        ui::Application()->ProcessMessages();
    }
    return texts;
}

}  // namespace bench
