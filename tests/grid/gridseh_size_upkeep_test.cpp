// What the grid keeps up when its counts, its options or its visibility change: the editor, the
// selection anchor, the scroll bars and what is painted again.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

// The editor's text goes back only to the cell it was loaded from, wherever that cell went.
class GridEditedRows : public GridTest {
protected:
    // Eight rows with one contra row, the current cell in column 1 of Row, and the editor opened
    // with that cell's text.
    void EditRow(int Row) {
        Grid->SetRowCount(8);
        Grid->SetContraRowCount(1);
        Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing});
        Place(320, 250);
        Grid->SetRow(Row);
        Grid->SetEditorMode(true);
        ASSERT_NE(Grid->InplaceEditor(), nullptr);
        ASSERT_EQ(Grid->InplaceEditor()->Text(), CellText(1, Row));
    }
};

TEST_F(GridEditedRows, RemovingTheEditedRowLoadsTheRowThatTakesItsPlaceAndStoresNothing) {
    EditRow(6);
    // Five rows with the contra row leave row 4 as the last reachable one, so the current row, the
    // anchor and the editor all move there.
    Grid->SetRowCount(5);
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_EQ(Grid->SelectionAnchor().Y, 4);
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());
    // The editor now holds the text of the row that took the old row's place, not the edit made in
    // row 6.
    EXPECT_EQ(Grid->InplaceEditor()->Text(), "1,4");
    EXPECT_EQ(Grid->EditorCell(), (TGridCoord{1, 4}));
    EXPECT_TRUE(Grid->Stored.empty()) << "the removed row's text went nowhere";
}

TEST_F(GridEditedRows, RowsInsertedAboveCarryTheEditToItsNewPlace) {
    EditRow(3);
    Type("x");
    const AnsiString typed = Grid->InplaceEditor()->Text();
    // Clears what the earlier steps stored, so only the stores made from here on are checked.
    Grid->Stored.clear();
    // Two rows come in above row 3, so the edited row and its cell move down to 5.
    Grid->AdjustGridSize(2, 2, true);
    EXPECT_EQ(Grid->Row(), 5);
    EXPECT_EQ(Grid->EditorCell(), (TGridCoord{1, 5}));
    EXPECT_EQ(Grid->InplaceEditor()->Text(), typed) << "the edit goes on";
    // Leaving the cell stores the edit; every store made must name cell (1,5), where the edited
    // row went, and not (1,3).
    Key(ui::VK_DOWN);
    ASSERT_EQ(Grid->Row(), 6);
    ASSERT_FALSE(Grid->Stored.empty());
    for (const auto& s : Grid->Stored) EXPECT_EQ(s.first, (std::pair<int, int>{1, 5})) << s.second;
    EXPECT_EQ(Grid->Stored.back().second, typed);
}

TEST_F(GridEditedRows, ShrinkingWithoutContraRowsStoresNothingInTheCutRow) {
    Grid->SetRowCount(8);
    // There is no contra row here, and gopAlwaysShowEditor keeps an editor on the current cell
    // without SetEditorMode.
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place(320, 250);
    Grid->SetRow(6);
    ASSERT_EQ(Grid->EditorCell(), (TGridCoord{1, 6}));
    Grid->Stored.clear();
    // Four rows leave row 3 as the last, so the cursor and the editor move up from the removed row
    // 6 without storing its text.
    Grid->SetRowCount(4);
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Grid->EditorCell(), (TGridCoord{1, 3}));
    EXPECT_TRUE(Grid->Stored.empty()) << "row 6 is gone";
}

TEST_F(GridTest, WithRowSelectTheAnchorFollowsTheLastColumn) {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    Place();
    // With row select the anchor's X tracks ColCount - 1: 7 for eight columns, 2 for three.
    Grid->SetColCount(8);
    EXPECT_EQ(Grid->SelectionAnchor().X, 7);
    Grid->SetColCount(3);
    EXPECT_EQ(Grid->SelectionAnchor().X, 2);
}

TEST_F(GridTest, TheBarsFollowContraCellsAndAGridShownLate) {
    Grid->SetScrollBars(ui::TScrollStyle::ssHorizontal);
    Grid->SetColCount(6);
    Place(400, 200);
    ASSERT_FALSE(Grid->ScrollBarVisible(ui::SB_HORZ));
    // Two contra columns take width from the six columns that fit in 400, so the bar must appear
    // without any resize.
    Grid->SetContraColCount(2);
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_HORZ)) << "two columns fewer fit";

    auto* late = rtl::Create<TTestGrid>(Form);
    late->SetBorderStyle(ui::TBorderStyle::bsNone);
    late->SetScrollBars(ui::TScrollStyle::ssVertical);
    // Rows are added while the grid is hidden, and the vertical bar must still appear once it is
    // shown.
    late->SetVisible(false);
    late->SetBounds(10, 220, 320, 200);
    late->SetParent(Form);
    Pump();
    late->SetRowCount(100);
    late->SetVisible(true);
    Pump();
    EXPECT_TRUE(late->ScrollBarVisible(ui::SB_VERT));
    late->SetTopRow(50);
    EXPECT_GT(late->GetScrollPos(ui::SB_VERT), 0);
}

TEST_F(GridTest, AJumpPastTheShownRowsPaintsEverythingAndAStepOnlyWhatItUncovers) {
    Grid->SetRowCount(100);
    Place(320, 200);
    PaintAll();
    // The jump from row 1 to 60 leaves no old row on screen, so everything is repainted, the fixed
    // corner cell included.
    Grid->SetTopRow(60);
    Paint();
    EXPECT_TRUE(Drew(0, 0));
    EXPECT_TRUE(Drew(1, 60));
    // A one-row step leaves the fixed corner alone and repaints only the row it uncovers at the
    // bottom.
    Grid->SetTopRow(61);
    Paint();
    EXPECT_FALSE(Drew(0, 0));
    EXPECT_TRUE(Drew(1, Grid->ComputeLayout().Vert.LastWholeCell));
}

// Columns and rows that do not all fit, with a contra column and a contra row at the far edges.
TEST_F(GridTest, ARepaintedRowOrColumnTakesItsContraCellsAlong) {
    Grid->SetColCount(10);
    Grid->SetContraColCount(1);
    Grid->SetRowCount(20);
    Grid->SetContraRowCount(1);
    Place(420, 250);
    // Both checks keep contra column 10 and contra row 20 out of the shown scrolled cells, so they
    // are repainted only because the invalidated row or column takes them along.
    ASSERT_LT(Grid->ComputeLayout().Horz.LastWholeCell + 1, 9);
    ASSERT_LT(Grid->ComputeLayout().Vert.LastWholeCell + 1, 19);
    PaintAll();
    Grid->InvalidateRow(2);
    Paint();
    EXPECT_TRUE(Drew(0, 2));
    EXPECT_TRUE(Drew(10, 2)) << "the contra column's cell of the row";
    EXPECT_FALSE(Drew(1, 3));
    Grid->InvalidateColumn(2);
    Paint();
    EXPECT_TRUE(Drew(2, 0));
    EXPECT_TRUE(Drew(2, 20)) << "the contra row's cell of the column";
    EXPECT_FALSE(Drew(3, 1));
    // Swapping columns 1 and 2 repaints both, each with its cell in the contra row.
    Grid->MoveColumn(1, 2);
    Paint();
    EXPECT_TRUE(Drew(1, 20));
    EXPECT_TRUE(Drew(2, 20));
}

}  // namespace
