// A drop-down list column's cell in the special row goes with the form only where it was given
// its own text, colour or font; otherwise it keeps following the special row.
#include <gtest/gtest.h>

#include <string>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/column_stream_fixture.h"

namespace gridtest {
namespace {

class LookupSpecCellStreamTest : public ColumnStreamFixture {
protected:
    // The cell of the first column of C's drop-down list, a column of its own.
    static TGridColumnSpecCellEh* Cell(TColumnEh* C) {
        TDBGridColumnsEh* cols = C->DropDownBox()->Columns();
        if (!cols->HasPersistentColumns()) cols->Add()->SetFieldName(u"city");
        return static_cast<TDBLookupGridColumnEh*>(cols->Items(0))->SpecCell();
    }
};

TEST_F(LookupSpecCellStreamTest, AGivenCellComesBackWithTheFormAndAnUngivenOneIsNotWritten) {
    const TCase cases[] = {
        {"SpecCell.Text", [](TColumnEh* C) { Cell(C)->SetText("(no city)"); },
         [](TColumnEh* C) {
             return C->DropDownBox()->Columns()->HasPersistentColumns() && Cell(C)->TextAssigned() &&
                    Cell(C)->Text() == "(no city)";
         }},
        {"SpecCell.Color", [](TColumnEh* C) { Cell(C)->SetColor(ui::clAqua); },
         [](TColumnEh* C) {
             return C->DropDownBox()->Columns()->HasPersistentColumns() && Cell(C)->ColorAssigned() &&
                    Cell(C)->Color() == ui::clAqua;
         }},
        {"SpecCell.Font.", [](TColumnEh* C) { Cell(C)->Font()->SetColor(ui::clRed); },
         [](TColumnEh* C) {
             return C->DropDownBox()->Columns()->HasPersistentColumns() && Cell(C)->FontAssigned() &&
                    Cell(C)->Font()->Color() == ui::clRed;
         }},
    };
    RoundTrip(cases, std::size(cases));

    Rebind();
    TDBLookupGridEh* list = Col(2)->LookupGrid();
    list->SpecRow()->SetCellsText("(any)");
    Cell(Col(2));
    const std::string written = Written();
    EXPECT_NE(written.find("DropDownBox.Columns"), std::string::npos);
    EXPECT_EQ(written.find("SpecCell"), std::string::npos) << "nothing of an ungiven cell";
    list->SpecRow()->SetCellsText("(every)");
    EXPECT_EQ(Cell(Col(2))->Text(), "(every)") << "it follows the special row";
}

}  // namespace
}  // namespace gridtest
