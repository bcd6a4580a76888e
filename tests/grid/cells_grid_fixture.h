// A grid over a memory dataset of cells the suite gives, through a data source of its own, with
// the clipboard empty at the start.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "framework/ui/Clipbrd.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/support/memds_fixture.h"

namespace gridtest {

class CellsGridTest : public DBGridTest {
protected:
    CellsGridTest(std::vector<memdstest::TCol> Cols, std::vector<std::vector<Variant>> Rows)
        : Cells(std::move(Cols), std::move(Rows)) {}
    void SetUp() override {
        DBGridTest::SetUp();
        Cells.DS->Open();
        CellSrc = rtl::Create<db::TDataSource>(Form);
        CellSrc->SetDataSet(Cells.DS.get());
        ui::Clipboard()->Clear();
    }
    // Columns on the named fields, bound to the cells; without titles when asked.
    void BindCells(std::initializer_list<const char16_t*> Names, bool Titles = true) {
        for (const char16_t* n : Names) Grid->Columns()->Add()->SetFieldName(n);
        if (!Titles) Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
        Grid->SetDataSource(CellSrc);
    }

    memdstest::TFixture Cells;
    db::TDataSource* CellSrc = nullptr;
};

}  // namespace gridtest
