// The kinds of selection exclude one another: a record selected while cells or columns are
// selected ends that selection.
#include <gtest/gtest.h>

#include <functional>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class SelectionKindTest : public DBGridTest {
protected:
    // Saves the current bookmark before moving and restores it afterwards, so building a case
    // leaves the dataset's current record unchanged.
    db::TBookmark BookmarkOf(int RecNo) {
        const db::TBookmark saved = People.DS->Bookmark();
        People.DS->SetRecNo(RecNo);
        db::TBookmark b = People.DS->Bookmark();
        People.DS->SetBookmark(saved);
        return b;
    }
};

TEST_F(SelectionKindTest, SelectingARecordEndsABlockOrAColumnSelection) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    TDBGridEhSelection* selection = Grid->Selection();
    struct Case {
        const char* What;
        std::function<void()> Select;
        TDBGridEhSelectionType Kind;
    };
    // Each case builds one kind of selection that marking a record must end.
    const Case cases[] = {
        {"a block of cells",
         [&] {
             selection->Rect()->Select(0, BookmarkOf(1), false);
             selection->Rect()->Select(1, BookmarkOf(2), true);
         },
         gstRectangle},
        {"two columns",
         [&] {
             selection->Columns()->Select(Col(0), false);
             selection->Columns()->Select(Col(2), true);
         },
         gstColumns},
        {"everything", [&] { selection->SelectAll(); }, gstAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Clearing first keeps the record mark from the previous case out of this one.
        selection->Clear();
        c.Select();
        ASSERT_EQ(Grid->SelectionType(), c.Kind);
        // Marks record 3, which lies outside the block made from records 1 and 2.
        People.DS->SetRecNo(3);
        Grid->SelectedRecords()->SetCurrentRowSelected(true);
        EXPECT_EQ(Grid->SelectionType(), gstRecordBookmarks);
        EXPECT_EQ(Grid->SelectedRecords()->Count(), 1);
        EXPECT_TRUE(selection->CellSelected(0, BookmarkOf(3)));
        // Record 1 was inside the block, so it is no longer selected.
        EXPECT_FALSE(selection->CellSelected(0, BookmarkOf(1)));
        // Nothing of the earlier selection is left to come back.
        EXPECT_EQ(selection->Rect()->Anchor().Col, -1);
        EXPECT_EQ(selection->Rect()->ShiftCell().Col, -1);
        EXPECT_EQ(selection->Columns()->Count(), 0);
        selection->Clear();
        // Clearing also removes the record mark, leaving the next case with nothing selected.
        EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
    }
}

}  // namespace
}  // namespace gridtest
