// Data cells of a grid whose dataset holds no record: the one row shown is only filled, until a
// record is inserted into it.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class EmptyDataSetPaintTest : public DBGridTest {
protected:
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // Draws data row 0 of every column; returns how many records were anything but fills.
    int DrawFirstRow() {
        Surface()->Clear();
        for (int c = 0; c < Grid->Columns()->Count(); ++c) {
            TCellAreaEh area;
            area.DataCol = c;
            area.DataRow = 0;
            Grid->DrawDataCell(c + 1, 1, area, TGridDrawState{}, TRect{0, 0, 60, 20});
        }
        int drawn = 0;
        for (const ui::TDrawRecord& r : Surface()->Records()) drawn += r.Op != ui::TDrawOp::FillRect;
        return drawn;
    }
};

TEST_F(EmptyDataSetPaintTest, TheEmptyRowIsOnlyFilledUntilARecordIsInserted) {
    Bind({u"id", u"name", u"flag"});
    Col(1)->SetAlwaysShowEditButton(true);
    Col(2)->SetCheckboxes(true);
    Col(2)->KeyList()->SetText("1\n0");
    int asked = 0;
    Grid->OnGetCellParams = [&](rtl::TObject*, TColumnEh*, ui::TFont*, ui::TColor&, TGridDrawState) { ++asked; };
    Form->Show();
    Pump();
    while (!People.DS->IsEmpty()) People.DS->Delete();
    asked = 0;
    EXPECT_EQ(DrawFirstRow(), 0) << "no button, check box or frame for a record that is not there";
    EXPECT_EQ(asked, 0) << "nor a handler asked about it";
    People.DS->Append();
    EXPECT_GT(DrawFirstRow(), 0) << "the record being inserted is drawn";
    EXPECT_EQ(asked, 3);
    People.DS->Cancel();
}

}  // namespace
}  // namespace gridtest
