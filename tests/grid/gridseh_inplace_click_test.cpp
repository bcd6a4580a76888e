// A second press that lands on the cell editor the first press opened is the grid's double click.
#include <gtest/gtest.h>

#include "tests/grid/grid_fixture.h"

namespace gridtest {
namespace {

TEST_F(GridTest, ASecondPressOnTheEditorTheFirstPressOpenedIsTheGridsDoubleClick) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place();
    int dbl = 0;
    Grid->OnDblClick = [&](rtl::TObject*) { ++dbl; };
    const TPoint p = Inside(2, 2);
    Click(p.X, p.Y);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    ASSERT_TRUE(Grid->InplaceEditor()->EditVisible());
    ASSERT_TRUE(PtInRect(Grid->InplaceEditor()->BoundsRect(), p));
    // The press goes to the editor window now over the cell, as a plain press of its own.
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(Grid->InplaceEditor()->ClickTime(), 0u) << "the click time is spent";
    // A later press on the editor alone is a plain press again.
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p.X, p.Y);
    Mouse(ui::WM_LBUTTONUP, p.X, p.Y);
    EXPECT_EQ(dbl, 1);
    // A press on the editor later than the double-click time after the grid's press is plain.
    Click(Inside(3, 2).X, Inside(3, 2).Y);
    const TPoint q = Inside(3, 2);
    ASSERT_TRUE(PtInRect(Grid->InplaceEditor()->BoundsRect(), q));
    Clock.Advance(ui::GetDoubleClickTime() + 1);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, q.X, q.Y);
    Mouse(ui::WM_LBUTTONUP, q.X, q.Y);
    EXPECT_EQ(dbl, 1);
}

}  // namespace
}  // namespace gridtest
