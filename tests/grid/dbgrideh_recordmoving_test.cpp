// Record moving by the indicator where the pointer leaves the rows: right of the insertion line's
// end the records scroll and the target is the last shown row; where no row is, a release drops
// nothing.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"
#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {

class RecordMovingTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        AddPeople(17);
        ShowFocused({u"id", u"name"});
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
        Grid->OnMoveRecords = [this](rtl::TObject*, const std::vector<db::TBookmark>&, int ToRecNo, int, bool CheckOnly,
                                     bool& Result) {
            if (!CheckOnly) Drops.push_back(ToRecNo);
            Result = true;
        };
        Pump();
    }
    int LastDataRow() { return Grid->RowCount() - 1; }
    std::vector<int> Drops;
};

TEST_F(RecordMovingTest, RightOfTheLinesEndTheRecordsScrollDownAndTheLastRowIsTheTarget) {
    const int shown = Grid->DataRowCount();
    ASSERT_LT(shown, 20) << "more records than rows";
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InCell(0, 0));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    Mouse(ui::WM_MOUSEMOVE, InCell(1, 2));
    EXPECT_EQ(Grid->MoveToRow(), Grid->TitleRowCount() + 2);
    ASSERT_EQ(Grid->RecNoOfDataRow(0), 1);

    // Level with the third row, beyond the client's right edge where the line ends.
    const TPoint right{Grid->ClientWidth() + 6, InCell(1, 2).Y};
    Mouse(ui::WM_MOUSEMOVE, right);
    EXPECT_EQ(Grid->MoveToRow(), LastDataRow());
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 2) << "one record further down";
    EXPECT_EQ(People.DS->RecNo(), shown + 1) << "the record after the last one shown";
    // The timer goes on scrolling while the pointer stays there.
    Clock.Advance(60);
    Pump();
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 3);
    EXPECT_EQ(Grid->MoveToRow(), LastDataRow());

    const int last = Grid->RecNoOfDataRow(LastDataRow() - Grid->TitleRowCount());
    Mouse(ui::WM_LBUTTONUP, right);
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    EXPECT_EQ(Drops, std::vector<int>{last});
}

// A record view has no scrolling right of the rows: a pointer there points at no row.
TEST_F(RecordViewTest, ARecordReleasedRightOfTheRowsGoesNowhere) {
    AllowRecordMoving();
    const int t = Grid->TitleRowCount();
    auto drops = [&] {
        int n = 0;
        for (const auto& m : View->Moves) n += std::get<3>(m) ? 0 : 1;
        return n;
    };
    const int beyond = Grid->ClientWidth() + 8;
    ui::ResetDoubleClick();
    MouseAt(ui::WM_LBUTTONDOWN, 3, RowY(1));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    MouseAt(ui::WM_MOUSEMOVE, 3, RowY(3));
    ASSERT_EQ(Grid->MoveToRow(), t + 3);
    MouseAt(ui::WM_MOUSEMOVE, beyond, RowY(0));
    EXPECT_EQ(Grid->MoveToRow(), t + 3) << "the line stays where it pointed last";
    MouseAt(ui::WM_LBUTTONUP, beyond, RowY(0));
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    EXPECT_EQ(drops(), 0);

    // Back on a row, the drop goes where the line stands.
    ui::ResetDoubleClick();
    MouseAt(ui::WM_LBUTTONDOWN, 3, RowY(1));
    MouseAt(ui::WM_MOUSEMOVE, beyond, RowY(0));
    MouseAt(ui::WM_MOUSEMOVE, 3, RowY(4));
    MouseAt(ui::WM_LBUTTONUP, 3, RowY(4));
    ASSERT_EQ(drops(), 1);
    EXPECT_EQ(View->Moves.back(), std::make_tuple(1, 4, -1, false));
}

}  // namespace
}  // namespace gridtest
