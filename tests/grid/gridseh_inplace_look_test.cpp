// The cell editor is flat inside its cell whatever three-dimensional look the grid has.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

TEST_F(GridTest, TheCellEditorKeepsNoThreeDimensionalLookOfItsGrid) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Grid->SetCtl3D(true);
    Place();
    Grid->SetEditorMode(true);
    TInplaceEdit* ed = Grid->InplaceEditor();
    ASSERT_NE(ed, nullptr);
    ASSERT_TRUE(ed->EditVisible());
    EXPECT_FALSE(ed->Ctl3D());
    EXPECT_FALSE(ed->ParentCtl3D());
    EXPECT_FALSE(ed->TabStop());
    EXPECT_EQ(ed->WindowExStyle() & ui::WS_EX_CLIENTEDGE, 0u);
    // The grid's look changing later does not reach it either.
    Grid->SetCtl3D(false);
    Grid->SetCtl3D(true);
    EXPECT_FALSE(ed->Ctl3D());
}

}  // namespace
