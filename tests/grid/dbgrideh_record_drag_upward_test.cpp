// Records dragged by the indicator above the first shown row: the rows scroll back a record at a
// time on the driven clock and the first row is the target; a target the move handler refuses
// keeps the line where it stood, and a refused drop changes nothing. A column selection dragged
// left of the data area takes each column that scrolls back into view.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class RecordDragUpwardTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        AddPeople(17);
        ShowFocused({u"id", u"name", u"born", u"cid", u"flag"});
        Pump();
    }
    // The window of shown records starts at record First.
    void ScrollTo(int First) {
        People.DS->First();
        People.DS->MoveBy(Grid->DataRowCount() - 1 + First - 1);
        Pump();
        ASSERT_EQ(Grid->RecNoOfDataRow(0), First);
    }
};

TEST_F(RecordDragUpwardTest, AboveTheFirstRowTheRecordsScrollBackAndTheFirstRowIsTheTarget) {
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
    std::vector<std::pair<int, bool>> asked;
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>&, int ToRecNo, int, bool CheckOnly,
                              bool& Result) {
        asked.push_back({ToRecNo, CheckOnly});
        Result = true;
    };
    ScrollTo(8);
    const int t = Grid->TitleRowCount();
    Press(InCell(0, 3));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    // Over the titles: one record back, the first shown row is the target.
    const TPoint above{InCell(0, 0).X, Grid->SingleCellRect(0, 0).Top + 2};
    Mouse(ui::WM_MOUSEMOVE, above);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 7);
    EXPECT_EQ(Grid->MoveToRow(), t);
    // Held there, the timer goes on scrolling back.
    Wait(60);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 6);
    EXPECT_EQ(Grid->MoveToRow(), t);
    Wait(60);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 5);
    Mouse(ui::WM_LBUTTONUP, above);
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(5, false)) << "dropped before the first record shown";
}

TEST_F(RecordDragUpwardTest, ARefusedTargetKeepsTheLineAndARefusedDropChangesNothing) {
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
    const int t = Grid->TitleRowCount();
    std::vector<int> drops;
    bool dropAccepted = true;
    // Records may go before the third record or later, never before the first two.
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>&, int ToRecNo, int, bool CheckOnly,
                              bool& Result) {
        if (CheckOnly) {
            Result = ToRecNo >= 3;
            return;
        }
        drops.push_back(ToRecNo);
        Result = dropAccepted;
    };
    People.DS->First();
    Pump();
    Press(InCell(0, 5));
    Mouse(ui::WM_MOUSEMOVE, InCell(0, 3));
    ASSERT_EQ(Grid->MoveToRow(), t + 3);
    Mouse(ui::WM_MOUSEMOVE, InCell(0, 1));
    EXPECT_EQ(Grid->MoveToRow(), t + 3) << "the line stays where it was";
    Mouse(ui::WM_LBUTTONUP, InCell(0, 1));
    EXPECT_EQ(drops, std::vector<int>{4});

    // A drop the handler refuses leaves the records and the current record as they were.
    dropAccepted = false;
    drops.clear();
    People.DS->First();
    Pump();
    Press(InCell(0, 2));
    const AnsiString before = People.DS->Bookmark();
    Mouse(ui::WM_MOUSEMOVE, InCell(0, 6));
    Mouse(ui::WM_LBUTTONUP, InCell(0, 6));
    EXPECT_EQ(drops, std::vector<int>{7});
    EXPECT_EQ(People.DS->CompareBookmarks(People.DS->Bookmark(), before), 0);
    People.DS->First();
    std::vector<int> ids;
    for (; !People.DS->Eof(); People.DS->Next()) ids.push_back(F("id")->AsInteger());
    EXPECT_EQ(ids.front(), 10);
    EXPECT_EQ(ids[2], 30);
    EXPECT_EQ(ids.size(), 20u);
}

TEST_F(RecordDragUpwardTest, AColumnSelectionLeftOfTheAreaTakesEachColumnScrolledBack) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    for (int i = 0; i < 5; ++i) Col(i)->SetWidth(90);
    Grid->SetLeftCol(Grid->DataToGridCol(3));
    Pump();
    ASSERT_EQ(Grid->LeftCol(), Grid->DataToGridCol(3));
    const TRect title = Grid->SingleCellRect(Grid->DataToGridCol(3), 0);
    const TPoint band{(title.Left + title.Right) / 2, title.Bottom - 2};
    Mouse(ui::WM_MOUSEMOVE, band);
    Press(band);
    ASSERT_EQ(Grid->MouseState(), msColSelectingEh);
    TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
    ASSERT_EQ(cols->Count(), 1);
    const TRect area = Grid->DataAreaRect();
    // Four pixels left of the data area: a column every 160 ms.
    const TPoint left{area.Left - 4, band.Y};
    Mouse(ui::WM_MOUSEMOVE, left);
    EXPECT_EQ(Grid->LeftCol(), Grid->DataToGridCol(2));
    EXPECT_EQ(Grid->AutoScrollInterval(), 160);
    EXPECT_EQ(cols->Count(), 2);
    Wait(160);
    EXPECT_EQ(Grid->LeftCol(), Grid->DataToGridCol(1));
    EXPECT_EQ(cols->Count(), 3);
    Wait(160);
    Wait(160);
    EXPECT_EQ(Grid->LeftCol(), Grid->DataToGridCol(0)) << "no further than the first data column";
    EXPECT_EQ(cols->Count(), 4);
    Mouse(ui::WM_LBUTTONUP, left);
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
}

}  // namespace
}  // namespace gridtest
