// Records marked in a grid that gives every record of a view its own row: the rows they cover.
#include <gtest/gtest.h>

#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {

TEST_F(RecordViewTest, MarkedRecordsCoverTheViewRowsTheyAreShownIn) {
    for (int recNo : {2, 4}) {
        View->SetRecNo(recNo);
        Grid->SelectedRecords()->SetCurrentRowSelected(true);
    }
    View->First();
    Pump();
    ASSERT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    const int titles = Grid->TitleRowCount();
    const TGridRect r = Grid->Selection()->SelectionGridRect();
    EXPECT_EQ(r.Top, titles + 1);
    EXPECT_EQ(r.Bottom, titles + 3);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, Grid->ColCount() - 1);
    EXPECT_EQ(View->RecNo(), 1) << "the dataset is back where it was";

    // Scrolled out of view, they cover no row the grid shows.
    Grid->SetTopRow(titles + 10);
    Pump();
    EXPECT_EQ(Grid->Selection()->SelectionGridRect(), (TGridRect{-1, -1, -1, -1}));
}

}  // namespace
}  // namespace gridtest
