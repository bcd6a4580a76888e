// Presses by where they land when the grid has footers or a filter row: the footers follow the
// last data row, so every record's row takes a press; a filter cell that no filter editor takes
// is a title.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class GridFooterRowsPressTest : public DBGridUserTest {
protected:
    TPoint InRow(int GridCol, int Row) {
        const TRect r = Grid->SingleCellRect(GridCol, Row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

TEST_F(GridFooterRowsPressTest, EveryRecordRowTakesAPressAndTheFootersTakeNone) {
    Grid->SetFooterRowCount(2);
    ShowFocused({u"id", u"name"});
    ASSERT_EQ(Grid->RowCount(), 1 + People.DS->RecordCount());
    std::vector<int> clicked;
    Grid->OnCellClick = [&](TColumnEh*) { clicked.push_back(People.DS->FieldByName(u"id")->AsInteger()); };
    for (int r = 2; r >= 0; --r) Click(InCell(2, r));
    EXPECT_EQ(clicked, (std::vector<int>{30, 20, 10}));
    Click(InCell(2, 2));
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(F("id")->AsInteger(), 30);
    // The footers lie after the last data row.
    for (int f = 0; f < 2; ++f) Click(InRow(2, Grid->RowCount() + f));
    EXPECT_EQ(clicked.size(), 4u);
    EXPECT_EQ(F("id")->AsInteger(), 30);

    // The indicator of the last record starts a record drag.
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
    const TPoint last = InCell(0, 2);
    EXPECT_TRUE(Grid->RecordMovingMouseDown(last.X, last.Y, true));
    const TPoint footer = InRow(0, Grid->RowCount());
    EXPECT_FALSE(Grid->RecordMovingMouseDown(footer.X, footer.Y, true));
}

TEST_F(GridFooterRowsPressTest, AFilterCellWithoutAFilterIsATitle) {
    ShowFocused({u"id", u"name"});
    Grid->STFilter()->SetVisible(true);
    Col(0)->STFilter()->SetVisible(false);
    Pump();
    std::vector<TColumnEh*> titles;
    Grid->OnTitleClick = [&](TColumnEh* Column) { titles.push_back(Column); };
    const int filterRow = Grid->TitleRowCount() - 1;
    Click(InRow(1, filterRow));
    EXPECT_EQ(titles, std::vector<TColumnEh*>{Col(0)});
    EXPECT_FALSE(Grid->FilterEditing());
    // A filterable cell opens its editor, which takes the press.
    Click(InRow(2, filterRow));
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(titles.size(), 1u);
    Click(InRow(2, 0));
    EXPECT_EQ(titles, (std::vector<TColumnEh*>{Col(0), Col(1)}));
}

}  // namespace
}  // namespace gridtest
