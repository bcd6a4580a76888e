// The pause before a grid hint as the grid's and the column's events set it, a title hint beside
// the title's tool tips, and check-box cells whose tool tip names their state even when it fits.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/Forms.h"
#include "tests/grid/grid_hint_fixture.h"

namespace gridtest {
namespace {

// Binds three columns and gives only the name column tool tips, so pauses over its cells show what
// the hint events decide, while id and flag start without tool tips.
class HintPauseEventsTest : public DBGridHintTest {
protected:
    void SetUp() override {
        DBGridHintTest::SetUp();
        Bind({u"id", u"name", u"flag"});
        Col(0)->SetWidth(60);
        Col(1)->SetWidth(80);
        Col(1)->SetToolTips(true);
        Col(2)->SetWidth(60);
        ShowWithHints();
    }
};

// Each case first resets both events' pauses to 300 and 40, so whichever event the result matches
// shows who decided.
TEST_F(HintPauseEventsTest, TheGridsEventThenTheColumnsDecideThePause) {
    const int appPause = ui::Application()->HintPause();
    std::vector<const char*> calls;
    int gridPause = -1, columnPause = -1;
    bool gridProcesses = false, columnProcesses = false;
    TColumnEh* seenColumn = nullptr;
    TGridCoord seenCell{-1, -1};
    // Starts at -1, so the check against the application's pause proves that the grid's event was
    // called and was offered that pause.
    int offered = -1;
    Grid->OnHintShowPause = [&](rtl::TObject*, TPoint, TGridCoord Cell, TPoint, TColumnEh* Column, int& HintPause,
                                bool& Processed) {
        calls.push_back("grid");
        seenColumn = Column;
        seenCell = Cell;
        offered = HintPause;
        HintPause = gridPause;
        Processed = gridProcesses;
    };
    Col(1)->OnHintShowPause = [&](rtl::TObject*, TPoint, TGridCoord, TPoint, TColumnEh*, int& HintPause,
                                  bool& Processed) {
        calls.push_back("column");
        HintPause = columnPause;
        Processed = columnProcesses;
    };
    struct TCase {
        const char* Name;
        bool GridProcesses, ColumnProcesses;
        int Want;
        std::vector<const char*> Calls;
    } cases[] = {
        {"the grid's event decides", true, false, 300, {"grid"}},
        {"then the column's", false, true, 40, {"grid", "column"}},
        // Unprocessed, a column with tool tips shows at once whatever the events set.
        {"neither", false, false, 0, {"grid", "column"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        calls.clear();
        gridPause = 300;
        columnPause = 40;
        gridProcesses = c.GridProcesses;
        columnProcesses = c.ColumnProcesses;
        // Hovers over the name column at grid row 2; the cell the event sees is in grid columns,
        // so its X is converted from the data column's index.
        EXPECT_EQ(Pause(Centre(1, 2)), c.Want);
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(seenColumn, Col(1));
        EXPECT_EQ(seenCell.X, Grid->DataToGridCol(1));
        EXPECT_EQ(seenCell.Y, 2);
        EXPECT_EQ(offered, appPause);
    }
    // The indicator asks nobody and leaves the pause alone.
    calls.clear();
    // X = 3 lies in the indicator column left of every data column, which has no column for either
    // event to be asked about.
    EXPECT_EQ(Pause(TPoint{3, Centre(1, 2).Y}), -1);
    EXPECT_TRUE(calls.empty());
}

// The title has tool tips, yet a hint of its own makes it wait the application's pause, and only
// the part before the bar is shown.
TEST_F(HintPauseEventsTest, ATitleHintWaitsTheUsualPauseAndShowsItsShortPartEvenWithCtrl) {
    Col(0)->Title()->SetToolTips(true);
    Col(0)->Title()->SetHint(Cyr("Номер|Номер записи в журнале"));
    EXPECT_EQ(Pause(Centre(0, 0)), ui::Application()->HintPause()) << "a hint of its own is no tool tip";
    // Ctrl is held down through the whole hover and released only after the hint is up, so the
    // hint is shown while Ctrl is pressed.
    ui::KeyInput(ui::VK_CONTROL, true);
    Pump();
    HoverAt(Centre(0, 0), ui::Application()->HintPause());
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    ASSERT_TRUE(Hint()->Active());
    EXPECT_EQ(Hint()->Caption(), Cyr("Номер"));
}

// The flag column becomes a check box whose tip text comes from the pick list, shown at once over
// a cell that is not cut.
TEST_F(HintPauseEventsTest, ACheckBoxCellsTipNamesItsStateThoughItFits) {
    Col(2)->SetCheckboxes(true);
    Col(2)->KeyList()->SetText("1\n0");
    Col(2)->PickList()->SetText(Cyr("нет\nда"));
    Col(2)->SetToolTips(true);
    Pump();
    ASSERT_EQ(Col(2)->CellKind(), cckCheckBox);
    EXPECT_EQ(Pause(Centre(2, 1)), 0);
    // The first record's flag is "1": checked, the second entry.
    HoverAt(Centre(2, 1), AtOnce);
    ASSERT_TRUE(Hint()->Active());
    EXPECT_EQ(Hint()->Caption(), Cyr("да"));
    // The first tip is ended before the second record's cell is hovered; that record is expected
    // unchecked, so its tip is the first pick entry.
    Leave();
    HoverAt(Centre(2, 2), AtOnce);
    ASSERT_TRUE(Hint()->Active());
    EXPECT_EQ(Hint()->Caption(), Cyr("нет"));
}

}  // namespace
}  // namespace gridtest
