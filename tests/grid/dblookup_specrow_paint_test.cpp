// The lookup list's special row paints in the list's own font and colour until the row is given
// its own.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/lookup_grid_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupSpecRowPaintTest : public gridtest::LookupGridFormTest {
protected:
    void SetUp() override {
        LookupGridFormTest::SetUp();
        PlaceGrid(std::make_unique<memdstest::TFixture>(
                      std::vector<memdstest::TCol>{{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
                      std::vector<std::vector<Variant>>{{Variant(1), Variant(AnsiString("One"))},
                                                        {Variant(2), Variant(AnsiString("Two"))}}),
                  "name");
        Grid->SpecRow()->SetCellsText("(none)");
        Grid->SpecRow()->SetVisible(true);
        Grid->SetKeyValue(Variant(1));  // a listed key: the special row is not the selected one
        Pump();
    }
    // The special row's text as painted, and the fill under it.
    struct TPainted {
        ui::TDrawRecord Text;
        ui::TColor Fill = ui::clNone;
    };
    TPainted PaintSpecRow() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        surface->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        TPainted out;
        for (const ui::TDrawRecord& r : surface->Records()) {
            if (r.Op == ui::TDrawOp::FillRect && r.Rect.Width() > 0) out.Fill = r.Brush.Color;
            if (r.Op == ui::TDrawOp::Text && r.Text == "(none)") {
                out.Text = r;
                return out;
            }
        }
        ADD_FAILURE() << "the special row's text was not painted";
        return out;
    }
};

TEST_F(LookupSpecRowPaintTest, TheRowTakesTheListsFontAndColourUntilItHasItsOwn) {
    Grid->Font()->SetSize(14);
    Grid->Font()->SetColor(ui::clNavy);
    Grid->SetColor(ui::clYellow);
    TPainted p = PaintSpecRow();
    EXPECT_EQ(p.Text.Font.Height, Grid->Font()->Height());
    EXPECT_EQ(p.Text.Color, static_cast<ui::TColor>(ui::ColorToRGB(ui::clNavy)));
    EXPECT_EQ(p.Fill, ui::clYellow);

    Grid->SpecRow()->Font()->SetSize(9);
    Grid->SpecRow()->SetColor(ui::clAqua);
    Grid->Font()->SetSize(16);
    p = PaintSpecRow();
    EXPECT_EQ(p.Text.Font.Height, Grid->SpecRow()->Font()->Height());
    EXPECT_NE(p.Text.Font.Height, Grid->Font()->Height());
    EXPECT_EQ(p.Fill, ui::clAqua);
}

// A column's drop-down special row borrows the column's font and colour, which a copy into the
// drop-down's list then carries as its colour.
class ColumnSpecRowTest : public gridtest::DBGridTest {};

TEST_F(ColumnSpecRowTest, AColumnsDropDownSpecialRowTakesTheColumnsFontAndColour) {
    Bind({u"id", u"city"});
    TColumnEh* column = Col(1);
    column->SetColor(ui::clYellow);
    column->Font()->SetSize(14);
    editors::TSpecRowEh* row = column->DropDownSpecRow();
    EXPECT_EQ(row->Color(), ui::clYellow);
    EXPECT_EQ(row->Font()->Size(), 14);
    EXPECT_FALSE(row->ColorAssigned());
    EXPECT_FALSE(row->FontAssigned());

    rtl::TOwnedPtr<TDBLookupGridEh> list(rtl::Create<TDBLookupGridEh>(nullptr));
    list->SetSpecRow(row);
    EXPECT_EQ(list->SpecRow()->Color(), ui::clYellow);
}

}  // namespace
