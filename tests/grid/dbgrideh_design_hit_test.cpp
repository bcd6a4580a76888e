// Which presses a designed data grid keeps for itself: the edges of its titles, while its columns
// are its own and it has data to show.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class DesignHitTest : public DBGridTest {
protected:
    int HitTest(TPoint P) {
        return static_cast<int>(Grid->Perform(ui::CM_DESIGNHITTEST, 0, ui::PointToLParam(P.X, P.Y)));
    }
    TPoint TitleEdge() {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(0), 0);
        return {r.Right, (r.Top + r.Bottom) / 2};
    }
    TPoint DataCell() {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(1), Grid->TitleRowCount());
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

TEST_F(DesignHitTest, TitleEdgesOfTheGridsOwnColumnsOverData) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    Grid->SetDesigning(true);
    EXPECT_EQ(HitTest(TitleEdge()), 1);
    EXPECT_EQ(HitTest(DataCell()), 0);
    // A closed dataset leaves the columns the grid's own.
    People.DS->Close();
    EXPECT_EQ(HitTest(TitleEdge()), 1);
    // Without a data source the designer has the press.
    Grid->SetDataSource(nullptr);
    EXPECT_EQ(HitTest(TitleEdge()), 0);
    Grid->SetDesigning(false);
}

TEST_F(DesignHitTest, DefaultColumnsAreTheGridsOnlyOverAnOpenDatasetsOwnFields) {
    Grid->SetDataSource(Src);  // no columns of its own: one for each field
    Form->Show();
    Pump();
    Grid->SetDesigning(true);
    ASSERT_FALSE(People.DS->DefaultFields()) << "the fixture's fields are made in code";
    EXPECT_EQ(HitTest(TitleEdge()), 1);
    People.DS->Close();
    EXPECT_EQ(HitTest(TitleEdge()), 0);
    Grid->SetDesigning(false);
}

}  // namespace
}  // namespace gridtest
