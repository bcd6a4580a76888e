// Records dragged by their indicator cell: the insertion line that shows where they go, a drop on
// their own row, and the grid center's move of a plain dataset, after which the window shows the
// records it showed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "controls/grid/DBGridEh_Style.h"
#include "controls/grid/DbUtilsEh.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class RecordMoveLineTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        AddPeople(17);
        ShowFocused({u"id", u"name"});
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
        Pump();
    }
    TPoint InIndicator(int DataRow) { return InCell(0, DataRow); }
    TRect RowRect(int DataRow) { return Grid->SingleCellRect(0, Grid->TitleRowCount() + DataRow); }
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // The lines drawn since the last look, in grid client coordinates.
    std::vector<std::vector<TPoint>> Lines() {
        const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
        std::vector<std::vector<TPoint>> lines;
        for (const ui::TDrawRecord* r : Surface()->OfKind(ui::TDrawOp::PolyPolyline)) {
            EXPECT_EQ(r->Pen.Mode, ui::pmXor);
            EXPECT_EQ(r->Pen.Style, ui::psDot);
            EXPECT_EQ(r->Pen.Width, 5);
            EXPECT_EQ(r->Pen.Color, ui::clSilver);
            std::vector<TPoint> pts;
            for (TPoint p : r->Points) pts.push_back(TPoint{p.X - o.X, p.Y - o.Y});
            lines.push_back(pts);
        }
        Surface()->Clear();
        return lines;
    }
    // The line along the row's edge at Y from the left of the client area, and its tick.
    std::vector<std::vector<TPoint>> LineAt(int Y) {
        return {{TPoint{0, Y}, TPoint{Grid->ClientWidth(), Y}}, {TPoint{0, Y - 5}, TPoint{0, Y + 5}}};
    }
};

TEST_F(RecordMoveLineTest, TheInsertionLineStandsAtTheTargetsEdgeAndIsErasedByDrawingItAgain) {
    Grid->OnMoveRecords = [](rtl::TObject*, const std::vector<db::TBookmark>&, int, int, bool, bool& Result) {
        Result = true;
    };
    Surface()->Clear();
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InIndicator(2));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    // On its own row the line stands at the row's top.
    EXPECT_EQ(Lines(), LineAt(RowRect(2).Top));
    EXPECT_EQ(Grid->Canvas()->Pen()->Mode(), ui::pmCopy) << "the pen is the canvas's own again";

    // Below the source: at the bottom of the target row; the old line goes first.
    Mouse(ui::WM_MOUSEMOVE, InIndicator(4));
    std::vector<std::vector<TPoint>> want = LineAt(RowRect(2).Top);
    for (auto& l : LineAt(RowRect(4).Bottom)) want.push_back(l);
    EXPECT_EQ(Lines(), want);

    // Above the source: at the top of the target row.
    Mouse(ui::WM_MOUSEMOVE, InIndicator(0));
    want = LineAt(RowRect(4).Bottom);
    for (auto& l : LineAt(RowRect(0).Top)) want.push_back(l);
    EXPECT_EQ(Lines(), want);

    // The release erases it.
    Mouse(ui::WM_LBUTTONUP, InIndicator(0));
    EXPECT_EQ(Lines(), LineAt(RowRect(0).Top));
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
}

TEST_F(RecordMoveLineTest, ARecordDroppedOnItsOwnRowIsNotMoved) {
    std::vector<std::pair<int, bool>> asked;
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>&, int ToRecNo, int, bool CheckOnly,
                              bool& Result) {
        asked.push_back({ToRecNo, CheckOnly});
        Result = true;
    };
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InIndicator(1));
    ASSERT_EQ(Grid->MouseState(), msRecordMovingEh);
    Mouse(ui::WM_MOUSEMOVE, TPoint{InIndicator(1).X + 1, InIndicator(1).Y + 1});
    Mouse(ui::WM_LBUTTONUP, TPoint{InIndicator(1).X + 1, InIndicator(1).Y + 1});
    for (const auto& a : asked) EXPECT_TRUE(a.second) << "dropped on " << a.first;
    EXPECT_EQ(People.DS->RecNo(), 1);
}

// Where records may be selected, only a plain press on a selected record drags, and it drags every
// selected record.
TEST_F(RecordMoveLineTest, WithASelectionAPlainPressOnASelectedRecordDragsThemAll) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    std::vector<size_t> dropped;
    Grid->OnMoveRecords = [&](rtl::TObject*, const std::vector<db::TBookmark>& Bookmarks, int, int, bool CheckOnly,
                              bool& Result) {
        if (!CheckOnly) dropped.push_back(Bookmarks.size());
        Result = true;
    };
    auto selectFirstTwo = [&] {
        Grid->Selection()->Clear();
        People.DS->First();
        Grid->SelectedRecords()->SetCurrentRowSelected(true);
        People.DS->Next();
        Grid->SelectedRecords()->SetCurrentRowSelected(true);
        People.DS->First();
        Pump();
    };
    struct TCase {
        const char* Name;
        int DataRow;
        uint16_t Held;  // 0: none
        bool Drags;
    } cases[] = {
        {"a record not selected", 3, 0, false},
        {"a selected record with Ctrl", 1, ui::VK_CONTROL, false},
        {"a selected record with Shift", 1, ui::VK_SHIFT, false},
        {"a selected record", 1, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        selectFirstTwo();
        if (c.Held) ui::KeyInput(c.Held, true);
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, InIndicator(c.DataRow));
        EXPECT_EQ(Grid->MouseState() == msRecordMovingEh, c.Drags);
        if (c.Held) ui::KeyInput(c.Held, false);
        Mouse(ui::WM_MOUSEMOVE, InIndicator(4));
        Mouse(ui::WM_LBUTTONUP, InIndicator(4));
    }
    EXPECT_EQ(dropped, std::vector<size_t>{2});
}

// Moves nothing itself: sends the dataset elsewhere, as a move that reorders the records would.
class TWanderingMove : public TDatasetFeaturesEh {
    RTL_CLASS(TWanderingMove, TDatasetFeaturesEh)
public:
    bool MoveRecords(TCustomDBGridEh* Grid, const std::vector<db::TBookmark>& Bookmarks, int TargetRecord,
                     bool CheckOnly) override {
        Asked.push_back({TargetRecord, CheckOnly});
        Count = Bookmarks.size();
        if (!CheckOnly) Grid->DataSet()->Last();
        return true;
    }
    std::vector<std::pair<int, bool>> Asked;
    size_t Count = 0;
};

TEST_F(RecordMoveLineTest, TheCenterMovesAPlainDatasetsRecordsAndTheWindowComesBack) {
    auto* features = rtl::Create<TWanderingMove>();  // the registry owns it
    RegisterDatasetFeaturesEh(People.DS->ClassName(), features);
    People.DS->MoveBy(2);
    Pump();
    ASSERT_EQ(Grid->RecNoOfDataRow(0), 1);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InIndicator(4));
    Mouse(ui::WM_MOUSEMOVE, InIndicator(1));
    Mouse(ui::WM_LBUTTONUP, InIndicator(1));
    const std::vector<std::pair<int, bool>> asked = features->Asked;
    const size_t count = features->Count;
    UnregisterDatasetFeaturesEh(People.DS->ClassName());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(2, false));
    EXPECT_TRUE(asked.front().second) << "asked first whether the records may go there";
    EXPECT_EQ(count, 1u);
    // The current record and the window are those from before the move.
    EXPECT_EQ(People.DS->RecNo(), 3);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 1);
}

// A center that answers every move itself, so the grid's choice of center shows.
class TOwnMoveCenter : public TDBGridEhCenter {
public:
    bool MoveRecords(TCustomDBGridEh*, const std::vector<db::TBookmark>&, int TargetRecord, bool CheckOnly) override {
        Asked.push_back({TargetRecord, CheckOnly});
        return true;
    }
    std::vector<std::pair<int, bool>> Asked;
};

TEST_F(RecordMoveLineTest, AGridWithACenterOfItsOwnHasThatCenterMoveItsRecords) {
    TOwnMoveCenter own;
    Grid->SetCenter(&own);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InIndicator(4));
    Mouse(ui::WM_MOUSEMOVE, InIndicator(1));
    Mouse(ui::WM_LBUTTONUP, InIndicator(1));
    const std::vector<std::pair<int, bool>> asked = own.Asked;
    Grid->SetCenter(CurrentGridCenter());
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.front().second) << "asked first whether the records may go there";
    EXPECT_EQ(asked.back(), std::make_pair(2, false));

    // Without a center nobody moves them, and the drop changes nothing.
    const int current = People.DS->RecNo();
    Grid->SetCenter(nullptr);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, InIndicator(4));
    Mouse(ui::WM_MOUSEMOVE, InIndicator(1));
    Mouse(ui::WM_LBUTTONUP, InIndicator(1));
    Grid->SetCenter(CurrentGridCenter());
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
    EXPECT_EQ(People.DS->RecNo(), current);
}

}  // namespace
}  // namespace gridtest
