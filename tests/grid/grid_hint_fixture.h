// A grid test that hovers the mouse over cells and watches the application's hint window.
#pragma once

#include "framework/rtl/Timers.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

class DBGridHintTest : public DBGridTest {
protected:
    // A pause of 0 waits for the timers' shortest interval.
    static constexpr int AtOnce = static_cast<int>(rtl::TTimerService::MinimumInterval);
    ui::THintWindow* Hint() { return ui::Application()->HintWindow(); }
    // Client centre of a grid cell.
    TPoint Centre(int DataCol, int GridRow) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), GridRow);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Moves the mouse onto the point and lets the given time pass.
    void HoverAt(TPoint P, int Wait = AtOnce) {
        ui::MouseInput(ui::WM_MOUSEMOVE, Grid->ClientToScreen(P));
        Pump();
        Clock.Advance(Wait);
        Pump();
    }
    void Leave() {
        ui::MouseInput(ui::WM_MOUSEMOVE, Form->ClientToScreen(TPoint{390, 280}));
        Pump();
    }
    // Shows the form with hints on and the grid focused.
    void ShowWithHints() {
        Grid->SetShowHint(true);
        Form->Show();
        Grid->SetFocus();
        Pump();
    }
    // The pause the grid asks for with the mouse at the point.
    int Pause(TPoint P) {
        int pause = -1;
        ui::SetCursorPos(Grid->ClientToScreen(P));
        Grid->Perform(ui::CM_HINTSHOWPAUSE, 0, reinterpret_cast<ui::LPARAM>(&pause));
        return pause;
    }
};

}  // namespace gridtest
