// The raw-grid bounds each kind of selection reports for partial repaints, the block's own errors,
// and what opening, closing and restricting the grid does to the selection.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbgrid_fixture.h"

namespace gridtest {
namespace {

class SelectionBoundsTest : public DBGridTest {
protected:
    std::vector<db::TBookmark> Marks() {
        std::vector<db::TBookmark> r;
        for (People.DS->First(); !People.DS->Eof(); People.DS->Next()) r.push_back(People.DS->GetBookmark());
        People.DS->First();
        return r;
    }
};

TEST_F(SelectionBoundsTest, EachKindReportsTheGridCellsItCovers) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    ShowFocused({u"id", u"name", u"born"});
    const std::vector<db::TBookmark> m = Marks();
    ASSERT_EQ(m.size(), 3u);
    TDBGridEhSelection* sel = Grid->Selection();
    const int titles = Grid->TitleRowCount();
    EXPECT_EQ(sel->SelectionGridRect(), (TGridRect{-1, -1, -1, -1}));

    // Drawn from the bottom right up: the bounds still run top-left to bottom-right.
    sel->Rect()->Select(2, m[2], false);
    sel->Rect()->Select(1, m[1], true);
    ASSERT_EQ(sel->SelectionType(), gstRectangle);
    EXPECT_EQ(sel->SelectionGridRect(),
              (TGridRect{Grid->DataToGridCol(1), titles + 1, Grid->DataToGridCol(2), titles + 2}));
    // Asking moved neither the dataset nor the link's record.
    EXPECT_EQ(People.DS->CompareBookmarks(People.DS->GetBookmark(), m[0]), 0);

    sel->Columns()->Select(Col(2), false);
    sel->Columns()->Extend(Col(0));
    ASSERT_EQ(sel->SelectionType(), gstColumns);
    EXPECT_EQ(sel->SelectionGridRect(),
              (TGridRect{Grid->DataToGridCol(0), 0, Grid->DataToGridCol(2), Grid->RowCount()}));

    People.DS->GotoBookmark(m[1]);
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    ASSERT_EQ(sel->SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(sel->SelectionGridRect(), (TGridRect{0, titles + 1, Grid->ColCount() - 1, titles + 1}));
}

TEST_F(SelectionBoundsTest, ABlockNeedsAnOpenDatasetAndSaysWhichTestFailed) {
    Bind({u"id", u"name"});
    const std::vector<db::TBookmark> m = Marks();
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    rect->Select(0, m[0], false);
    rect->Select(1, m[2], true);
    People.DS->Close();
    const struct {
        std::function<void()> Call;
        const char* Message;
    } cases[] = {
        {[&] { rect->GetBottomRow(); }, "Error in TDBGridEhSelectionRect.GetBottomRow"},
        {[&] { rect->CellSelected(0, m[0]); }, "Error in function TDBGridEhSelectionRect.CellSelected"},
    };
    for (const auto& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << c.Message;
        } catch (const EInvalidGridOperationEh& e) {
            EXPECT_EQ(std::string(e.Message()), c.Message);
        }
    }
    EXPECT_THROW(rect->TopRow(), EInvalidGridOperationEh);
    EXPECT_THROW(rect->LeftCol(), EInvalidGridOperationEh);
    EXPECT_THROW(rect->RightCol(), EInvalidGridOperationEh);
    // The bounds for repainting are simply empty.
    EXPECT_EQ(rect->SelectionGridRect(), (TGridRect{-1, -1, -1, -1}));
}

TEST_F(SelectionBoundsTest, AReopenedDatasetTakesMarksAgainAndAFreedGridReportsNothing) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    ShowFocused({u"id", u"name"});
    People.DS->Next();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    ASSERT_EQ(Grid->SelectedRecords()->Count(), 1);
    People.DS->Close();
    EXPECT_FALSE(Grid->SelectedRecords()->LinkActive());
    People.DS->Open();
    EXPECT_TRUE(Grid->SelectedRecords()->LinkActive());
    People.DS->Last();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 1);
    EXPECT_EQ(Grid->SelectionType(), gstRecordBookmarks);

    // The records are still marked as the grid goes: its handler is not told.
    int events = 0;
    Grid->OnSelectionChanged = [&](rtl::TObject*) { ++events; };
    Grid->Free();
    Grid = nullptr;
    EXPECT_EQ(events, 0);
}

TEST_F(SelectionBoundsTest, AClearedBlockStartsAfreshAndSelectAllHappensOnce) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    ShowFocused({u"id", u"name"});
    const std::vector<db::TBookmark> m = Marks();
    TDBGridEhSelection* sel = Grid->Selection();
    sel->Rect()->Select(0, m[0], false);
    sel->Rect()->Select(1, m[1], true);
    ASSERT_EQ(sel->SelectionType(), gstRectangle);
    sel->Clear();
    // The old anchor is gone: extending now starts at the cell given, one cell and no block.
    sel->Rect()->Select(1, m[2], true);
    EXPECT_EQ(sel->SelectionType(), gstNon);
    EXPECT_FALSE(sel->CellSelected(0, m[0]));

    int events = 0;
    Grid->OnSelectionChanged = [&](rtl::TObject*) { ++events; };
    sel->SelectAll();
    const int once = events;
    sel->SelectAll();
    EXPECT_EQ(events, once);
    EXPECT_EQ(sel->SelectionType(), gstAll);
    // A kind the grid no longer allows goes; one it still allows stays.
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstAll});
    EXPECT_EQ(sel->SelectionType(), gstAll);
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle});
    EXPECT_EQ(sel->SelectionType(), gstNon);
}

}  // namespace
}  // namespace gridtest
