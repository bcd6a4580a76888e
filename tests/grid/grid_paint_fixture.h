// A grid test that looks at what the grid drew on the form's recording surface.
#pragma once

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

class DBGridPaintTest : public DBGridTest {
protected:
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // The grid shows Rows data rows of the link's window.
    void ShowRows(int Rows) {
        Grid->DataLink()->SetBufferCount(Rows);
        Grid->SetRowCount(Grid->TitleRowCount() + Rows);
        Form->Show();
        Pump();
    }
    // The whole grid painted again, the surface holding only that.
    void PaintAll() {
        Surface()->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
    }
    ui::TPoint Origin() { return Grid->ClientToParent(ui::TPoint{0, 0}, Form); }
    // A grid cell in form coordinates, as the surface records it.
    TRect CellRect(int C, int R) {
        TRect r = Grid->SingleCellRect(C, R);
        const ui::TPoint o = Origin();
        return TRect{r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y};
    }
};

}  // namespace gridtest
