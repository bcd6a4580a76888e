// A data grid over text t, memo m and float x, a column each and no titles: the cells the
// transfer tests copy, paste and read back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/ui/Clipbrd.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

struct TTextRow {
    AnsiString T, M;
    double X;
};

class TextCellsTest : public DBGridTest {
protected:
    explicit TextCellsTest(std::vector<std::vector<Variant>> Rows)
        : Cells({{u"t", store::mdtString, 41, 40}, {u"m", store::mdtMemo, sizeof(void*)}, {u"x", store::mdtFloat, 8}},
                std::move(Rows)) {}

    void SetUp() override {
        DBGridTest::SetUp();
        Cells.DS->Open();
        Src = rtl::Create<db::TDataSource>(Form);
        Src->SetDataSet(Cells.DS.get());
        for (const char16_t* n : {u"t", u"m", u"x"}) Grid->Columns()->Add()->SetFieldName(n);
        Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
        // Memo cells take text only while they show it.
        Grid->SetDrawMemoText(true);
        Grid->SetDataSource(Src);
        ui::Clipboard()->Clear();
    }
    void ExpectRows(const std::vector<TTextRow>& Expected) {
        db::TDataSet* ds = Cells.DS.get();
        size_t i = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            ASSERT_LT(i, Expected.size());
            EXPECT_EQ(Cells.F("t")->AsString(), Expected[i].T);
            EXPECT_EQ(Cells.F("m")->AsString(), Expected[i].M);
            EXPECT_EQ(Cells.F("x")->AsFloat(), Expected[i].X);
        }
        EXPECT_EQ(i, Expected.size());
    }
    std::vector<Variant> Values(const char* Field) {
        std::vector<Variant> r;
        db::TDataSet* ds = Cells.DS.get();
        for (ds->First(); !ds->Eof(); ds->Next()) r.push_back(Cells.F(Field)->Value());
        return r;
    }

    memdstest::TFixture Cells;
    db::TDataSource* Src = nullptr;
};

}  // namespace gridtest
