// The lookup list grid's special row stands where a data grid has its filter row, but it is no
// title: a column edge there shows no sizing cursor and a press there sizes nothing.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/support/editorform_fixture.h"

namespace {

using grid::TDBLookupGridEh;
using rtl::AnsiString;
using rtl::Variant;

// The fixture only supplies the shown form. The test builds its own list, source and grid.
class LookupSpecRowCursorTest : public editorstest::EditorFormTest {};

TEST_F(LookupSpecRowCursorTest, AColumnEdgeSizesOnTheTitlesOnly) {
    memdstest::TFixture list({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 21, 20}},
                             {{Variant(1), Variant(AnsiString("A"))}, {Variant(2), Variant(AnsiString("B"))}});
    list.DS->Open();
    Form->Show();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(list.DS.get());
    auto* grid = rtl::Create<TDBLookupGridEh>(Form);
    grid->SetBounds(10, 10, 240, 100);
    grid->SetParent(Form);
    grid->SetListSource(src);
    grid->SetKeyField("id");
    grid->SetListField("name;id");
    grid->SetShowTitles(true);
    grid->SetLookupOptions(grid::TDBLookupGridEhOptions{grid::dlgColumnResizeEh, grid::dlgColLinesEh});
    grid->SpecRow()->SetCellsText("(none)");
    grid->SpecRow()->SetVisible(true);
    grid->SetListRowCount(2);
    Pump();
    // edge is the right border of column 0 in row 0, the title row. Row 1 is the special row,
    // which sits below the titles.
    const int edge = grid->SingleCellRect(0, 0).Right;
    const int titleY = grid->TitleRowHeight() / 2;
    const ui::TRect spec = grid->SingleCellRect(0, 1);
    // specY is the vertical middle of the special row's cell, so the probe lies on the same column
    // edge as on the titles.
    const int specY = (spec.Top + spec.Bottom) / 2;
    // Each probe moves the pointer and pumps, so the grid has set its cursor before the shape is
    // read.
    auto cursorAt = [&](int Y) {
        ui::MouseInput(ui::WM_MOUSEMOVE, At(grid, edge, Y));
        Pump();
        return ui::GetCursorShape();
    };
    EXPECT_EQ(cursorAt(titleY), ui::crHSplit) << "a title's edge";
    EXPECT_NE(cursorAt(specY), ui::crHSplit) << "the special row's";
    const int width = grid->Columns()->Items(0)->Width();
    // A press, a 20-pixel drag and a release on the special row's column edge must leave the
    // column width unchanged. The press acts as a click on the row and selects it, so the key
    // becomes Null.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(grid, edge, specY));
    ui::MouseInput(ui::WM_MOUSEMOVE, At(grid, edge + 20, specY));
    ui::MouseInput(ui::WM_LBUTTONUP, At(grid, edge + 20, specY));
    Pump();
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), width);
    EXPECT_TRUE(grid->KeyValue().IsNull()) << "the press picked the special row";
    // The list source is detached before the local list fixture goes out of scope, while the grid
    // still lives on the form.
    grid->SetListSource(nullptr);
}

}  // namespace
