// The data grid repaints whole on every change of its row or column count: its cells' contents
// depend on the records, not on their place, so no part of the old picture can be kept.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridSizeRepaintTest : public DBGridTest {};

TEST_F(GridSizeRepaintTest, ChangingTheRowOrColumnCountRepaintsTheWholeGrid) {
    ShowFocused({u"id", u"name"});
    struct Case {
        const char* Name;
        bool Rows;
        int Delta;
    };
    for (const Case c : {Case{"a row more", true, 1}, Case{"a row less", true, -1}, Case{"a column more", false, 1}}) {
        SCOPED_TRACE(c.Name);
        Grid->UpdateWindow();
        ui::TRect pending;
        ASSERT_FALSE(Grid->GetUpdateRect(pending));
        if (c.Rows)
            Grid->SetRowCount(Grid->RowCount() + c.Delta);
        else
            Grid->SetColCount(Grid->ColCount() + c.Delta);
        ASSERT_TRUE(Grid->GetUpdateRect(pending));
        EXPECT_EQ(pending, Grid->ClientRect());
    }
}

}  // namespace
}  // namespace gridtest
