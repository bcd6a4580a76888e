// The lookup list grid over a record view: the wheel scrolls the view's rows as in the data grid,
// and neither the list's record nor the key moves.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_grid_fixture.h"

namespace gridtest {
namespace {

using rtl::Variant;

class LookupRecordViewTest : public LookupGridFormTest {};

TEST_F(LookupRecordViewTest, TheWheelScrollsTheViewsRowsAndLeavesTheKey) {
    auto [view, grid] = PlaceOverRecordView(12, 4);
    grid->SetKeyValue(Variant(AnsiString("N1")));
    Pump();
    ASSERT_TRUE(grid->RecordViewMode());
    const int top = grid->TopRow();
    for (int delta : {-120, 120}) {
        SCOPED_TRACE(delta < 0 ? "down" : "up");
        ui::MouseWheelInput(delta, At(grid, 20, 30));
        Pump();
        EXPECT_EQ(view->RecNo(), 1) << "the record stays";
        EXPECT_EQ(grid->KeyValue(), Variant(AnsiString("N1")));
        EXPECT_EQ(grid->TopRow(), delta < 0 ? top + 1 : top) << "the rows scroll";
    }
    grid->SetListSource(nullptr);
}

}  // namespace
}  // namespace gridtest
