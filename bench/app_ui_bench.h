// What the application's window benchmarks share: the program started on a database of their own
// with the main window shown to its administrator, and a card painted unbound as the baseline a
// bound card's open is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "app/data/DBModUnit.h"
#include "app/shell/FormServices.h"
#include "app/shell/Main.h"
#include "app/shell/Program.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"

namespace bench {

inline ui::TRecordingSurface* MainSurface() { return static_cast<ui::TRecordingSurface*>(app::MainForm->Surface()); }

// The process runs one program at a time, held by the fixture that started it last; a fixture
// asked for while another holds it starts it again over its own folder, so that the benchmarks of
// different fixtures may run in any order (interleaved repetitions among them).
inline const void*& ProgramOwner() {
    static const void* owner = nullptr;
    return owner;
}

// The program started again for Owner in the current folder, its main window shown without the
// login.
inline void RestartProgram(app::TFormServices& Services, const void* Owner) {
    app::EndProgram();
    ProgramOwner() = nullptr;
    ui::ClearMessageQueue();
    ui::ResetApplication();
    app::StartProgram(Services);
    ProgramOwner() = Owner;
    app::CurrentUser = {1, rtl::UTF8ToAnsi(u8"Администратор"), app::alAdministrator};
    app::MainForm->OnShow = nullptr;
    app::MainForm->SetBounds(0, 0, 1000, 700);
    app::MainForm->Show();
}

// The program ended if Owner still holds it.
inline void EndProgramOf(const void* Owner) {
    if (ProgramOwner() != Owner) return;
    app::EndProgram();
    ProgramOwner() = nullptr;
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
