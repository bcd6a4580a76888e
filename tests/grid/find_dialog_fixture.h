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
    // The dialog outlives the test: no handler of this test's stays on it.
    void TearDown() override {
        if (Dlg) Dlg->OnShow = nullptr;
        if (Dlg && Dlg->Visible()) Dlg->Close();
        Pump();
        DBGridTest::TearDown();
    }

    grid::TDBGridEhFindDlg* Dlg = nullptr;
};

// The dialog over the id and name columns.
class IdNameFindDialogTest : public FindDialogFixture {
protected:
    void SetUp() override {
        FindDialogFixture::SetUp();
        ShowWithDialog({u"id", u"name"});
    }
};

}  // namespace gridtest
