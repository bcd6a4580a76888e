// The screen box of a block of cells while the grid shows only part of the records: ends outside
// the shown records reach to the edge of the data rows, and asking leaves the link's record alone.
#include <gtest/gtest.h>

#include <vector>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class SelectionBoxScrollTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        AddPeople(30);
        for (People.DS->First(); !People.DS->Eof(); People.DS->Next()) Marks.push_back(People.DS->GetBookmark());
        ShowFocused({u"id", u"name", u"born"});
        // Somewhere in the middle: records before and after those shown.
        People.DS->Last();
        Pump();
        People.DS->MoveBy(-20);
        Pump();
        TGridDataLinkEh* link = Grid->DataLink();
        const int saved = link->ActiveRecord();
        for (int i = 0; i < link->RecordCount(); ++i) {
            link->SetActiveRecord(i);
            Buffered.push_back(People.DS->GetBookmark());
        }
        link->SetActiveRecord(saved);
    }
    TRect Rows(int Top, int Bottom, int LeftCol = 0, int RightCol = 1) {
        const int titles = Grid->TitleRowCount();
        return Grid->CellRangeRect(
            TGridRect{Grid->DataToGridCol(LeftCol), Top + titles, Grid->DataToGridCol(RightCol), Bottom + titles},
            true);
    }
    std::vector<db::TBookmark> Marks;
    std::vector<db::TBookmark> Buffered;
};

TEST_F(SelectionBoxScrollTest, EndsOutsideTheShownRecordsReachTheEdgeOfTheDataRows) {
    ASSERT_GE(Buffered.size(), 4u);
    ASSERT_NE(People.DS->CompareBookmarks(Buffered.front(), Marks.front()), 0) << "the grid must be scrolled";
    ASSERT_NE(People.DS->CompareBookmarks(Buffered.back(), Marks.back()), 0) << "records must follow";
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    const int n = static_cast<int>(Buffered.size());
    const int shown = Grid->VisibleDataRowCount();
    const struct {
        const char* Name;
        TDBCell From, To;
        TRect Expected;
    } cases[] = {
        {"inside, given bottom right first", {1, Buffered[3]}, {0, Buffered[1]}, Rows(1, 3)},
        {"from before to after the shown records", {0, Marks.front()}, {1, Marks.back()}, Rows(0, shown)},
        {"after the shown records", {0, Marks.back()}, {1, Marks.back()}, Rows(n, shown)},
        {"from before into the shown records", {2, Marks.front()}, {0, Buffered[2]}, Rows(0, 2, 0, 2)},
    };
    TGridDataLinkEh* link = Grid->DataLink();
    for (const auto& c : cases) {
        const int active = link->ActiveRecord();
        EXPECT_EQ(rect->BoxRect(c.From, c.To), c.Expected) << c.Name;
        EXPECT_EQ(link->ActiveRecord(), active) << c.Name;
    }
}

// For a partial repaint the block covers only the rows of the shown records it holds.
TEST_F(SelectionBoxScrollTest, ABlockLargerThanTheScreenCoversTheShownRowsOnly) {
    TDBGridEhSelection* sel = Grid->Selection();
    sel->Rect()->Select(0, Marks.front(), false);
    sel->Rect()->Select(2, Marks.back(), true);
    ASSERT_EQ(sel->SelectionType(), gstRectangle);
    const int titles = Grid->TitleRowCount();
    EXPECT_EQ(sel->SelectionGridRect(), (TGridRect{Grid->DataToGridCol(0), titles, Grid->DataToGridCol(2),
                                                   titles + static_cast<int>(Buffered.size()) - 1}));
    // A block wholly before the shown records covers none of them.
    sel->Rect()->Select(0, Marks[0], false);
    sel->Rect()->Select(1, Marks[1], true);
    EXPECT_EQ(sel->SelectionGridRect(), (TGridRect{-1, -1, -1, -1}));
}

}  // namespace
}  // namespace gridtest
