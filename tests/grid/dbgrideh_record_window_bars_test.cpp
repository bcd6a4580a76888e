// The record window's bars and link states as the user meets them: a vertical bar control of the
// form standing in for the grid's own, the bar settings copied between grids, a closed dataset
// under the keys, the bar and the wheel, and record numbers of the rows shown.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class RecordWindowBarsTest : public DBGridUserTest {
protected:
    int Id() { return F("id")->AsInteger(); }
    bool EditorShown() { return Grid->InplaceEditor() && Grid->InplaceEditor()->IsWindowVisible(); }
};

// The form's bar takes the whole range of record numbers while the window shows no bar of its
// own; its arrows move the records as the window's would, and it shows and hides with the setting.
TEST_F(RecordWindowBarsTest, AnExternalVerticalBarTakesTheRecordNumbersAndMovesTheRecords) {
    AddPeople(40);
    ShowFocused({u"id", u"name"});
    auto* bar = AttachVertBar();
    const int page = Grid->VisibleDataRowCount();
    EXPECT_EQ(bar->Min(), 1);
    EXPECT_EQ(bar->Max(), 43 + page - 1);
    EXPECT_EQ(bar->PageSize(), page);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    bar->Scroll(ui::TScrollCode::scLineDown);
    Pump();
    EXPECT_EQ(People.DS->RecNo(), page + 1) << "to the record below the last shown";
    EXPECT_EQ(bar->Position(), page + 1);
    Grid->VertScrollBar()->SetVisible(false);
    EXPECT_FALSE(bar->Visible());
    Grid->VertScrollBar()->SetVisible(true);
    EXPECT_TRUE(bar->Visible());
}

TEST_F(RecordWindowBarsTest, AssigningBarSettingsCopiesVisibleAndTracking) {
    ShowFocused({u"id", u"name"});
    auto* other = rtl::Create<TDBGridEh>(Form);
    other->SetParent(Form);
    Grid->VertScrollBar()->SetVisible(false);
    Grid->VertScrollBar()->SetTracking(true);
    other->VertScrollBar()->Assign(Grid->VertScrollBar());
    EXPECT_EQ(other->VertScrollBar()->VisibleMode(), sbNeverShowEh);
    EXPECT_TRUE(other->VertScrollBar()->Tracking());
}

// Over a closed dataset only the key event fires: no key, bar or wheel reopens or moves anything.
TEST_F(RecordWindowBarsTest, AClosedDatasetTakesNoKeyBarOrWheel) {
    ShowFocused({u"id", u"name"});
    int downs = 0;
    Grid->OnKeyDown = [&](rtl::TObject*, uint16_t&, ui::TShiftState) { ++downs; };
    People.DS->Close();
    Pump();
    Key(ui::VK_DOWN);
    Key(ui::VK_INSERT);
    Grid->Perform(ui::WM_VSCROLL, ui::SB_BOTTOM, 0);
    const TPoint p = InCell(1, 0);
    ui::MouseWheelInput(-ui::WHEEL_DELTA, At(Grid, p.X, p.Y));
    Pump();
    EXPECT_EQ(downs, 2);
    EXPECT_FALSE(People.DS->Active());
}

// An editor shown always goes with the records and comes back with them.
TEST_F(RecordWindowBarsTest, AnEditorShownAlwaysLeavesWithTheRecordsAndComesBack) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Pump();
    ASSERT_TRUE(EditorShown());
    People.DS->Close();
    Pump();
    EXPECT_FALSE(EditorShown());
    People.DS->Open();
    Pump();
    EXPECT_TRUE(EditorShown());
}

TEST_F(RecordWindowBarsTest, RecordNumbersOfTheRowsShownLeaveTheActiveRecord) {
    AddPeople(10);
    ShowFocused({u"id", u"name"});
    People.DS->MoveBy(5);
    Pump();
    const int active = Grid->DataLink()->ActiveRecord();
    ASSERT_GT(active, 0);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 6 - active);
    EXPECT_EQ(Grid->RecNoOfDataRow(active), 6);
    EXPECT_EQ(Grid->DataLink()->ActiveRecord(), active);
    EXPECT_EQ(Id(), 102);
    People.DS->Close();
    EXPECT_EQ(Grid->RecNoOfDataRow(0), 0);
}

// Columns fitted to the width fit again when a record more brings the vertical bar.
TEST_F(RecordWindowBarsTest, FittedColumnsFitAgainWhenTheVerticalBarComes) {
    ShowFocused({u"id", u"name"});
    Grid->SetAutoFitColWidths(true);
    Pump();
    ASSERT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    const int wide = Grid->ClientWidth();
    auto rightEdge = [&] { return Grid->SingleCellRect(Grid->DataToGridCol(1), 1).Right; };
    ASSERT_LE(rightEdge(), wide);
    for (int id = 100; !Grid->ScrollBarVisible(ui::SB_VERT); ++id) {
        ASSERT_LT(id, 150);
        People.DS->Append();
        F("id")->SetAsInteger(id);
        People.DS->Post();
        Pump();
    }
    ASSERT_LT(Grid->ClientWidth(), wide);
    EXPECT_LE(rightEdge(), Grid->ClientWidth());
    EXPECT_GE(rightEdge(), Grid->ClientWidth() - 2);
}

}  // namespace
}  // namespace gridtest
