// A click on a cell of a grid with no click handler of its own reaches the grid center's hook.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using GridCenterClickTest = DBGridTest;

TEST_F(GridCenterClickTest, ACellClickGoesToTheCenterUnlessTheGridHandlesIt) {
    ShowFocused({u"id", u"name"});
    auto* center = rtl::Create<TDBGridEhCenter>();
    Grid->SetCenter(center);
    std::vector<TGridCoord> seen;
    center->OnCellMouseClick = [&](TCustomDBGridEh* G, TGridCoord C, ui::TMouseButton B, ui::TShiftState, int, int) {
        EXPECT_EQ(G, Grid);
        EXPECT_EQ(B, ui::mbLeft);
        seen.push_back(C);
    };
    const TRect r = Grid->SingleCellRect(2, Grid->TitleRowCount());
    const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    auto click = [&] {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, p.X, p.Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, p.X, p.Y));
        Pump();
    };
    click();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].X, 2);
    EXPECT_EQ(seen[0].Y, Grid->TitleRowCount());

    // The grid's own handler takes the click instead.
    int own = 0;
    Grid->OnCellMouseClick = [&](TCustomGridEh*, TGridCoord, ui::TMouseButton, ui::TShiftState, int, int) { ++own; };
    click();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(seen.size(), 1u);
    Grid->SetCenter(CurrentGridCenter());
    center->Free();
}

}  // namespace
}  // namespace gridtest
