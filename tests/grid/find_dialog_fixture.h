// The grid's find dialog over the people grid, closed again when the test ends.
#pragma once

#include <initializer_list>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

class FindDialogFixture : public DBGridTest {
protected:
    // Shows the grid over the named columns, focused, and takes the dialog.
    void ShowWithDialog(std::initializer_list<const char16_t*> Names) {
        ShowFocused(Names);
        Dlg = grid::DBGridEhFindDlg();
    }
    void TearDown() override {
        if (Dlg->Visible()) Dlg->Close();
        Pump();
        DBGridTest::TearDown();
    }

    grid::TDBGridEhFindDlg* Dlg = nullptr;
};

}  // namespace gridtest
