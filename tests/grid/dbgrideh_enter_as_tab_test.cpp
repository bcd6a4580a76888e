// Enter as Tab: Enter writes the cell and moves on to the next column (Shift+Enter back), from the
// cell editor and from the grid alike, but first closes a dropped list of recent texts.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class EnterAsTabTest : public DBGridTypingTest {
public:
    void ShiftEnter() {
        ui::KeyInput(ui::VK_SHIFT, true);
        ui::KeyPressInput(ui::VK_RETURN, '\r');
        Pump();
        ui::KeyInput(ui::VK_SHIFT, false);
        Pump();
    }
    int DataCol() { return Grid->Col() - Grid->FIndicatorColCount; }
};

TEST_F(EnterAsTabTest, EnterWritesTheCellAndMovesToTheNextColumnShiftEnterBack) {
    ShowFocused({u"id", u"name", u"flag"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghEnterAsTab});
    GoTo(1);
    Key(ui::VK_F2);
    Grid->InplaceEditor()->SelectAll();
    Type("Zed");
    Key(ui::VK_RETURN);
    EXPECT_EQ(DataCol(), 2);
    EXPECT_EQ(F("name")->AsString(), "Zed");
    EXPECT_EQ(F("id")->AsInteger(), 10);
    ShiftEnter();
    EXPECT_EQ(DataCol(), 1);
    // With the editor hidden the grid's own Enter moves the same way.
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));
    Key(ui::VK_RETURN);
    EXPECT_EQ(DataCol(), 2);
    EXPECT_EQ(F("id")->AsInteger(), 10);
}

TEST_F(EnterAsTabTest, EnterFirstTakesTheRecentTextChosenInADroppedList) {
    ShowFocused({u"id", u"name", u"flag"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghEnterAsTab});
    editors::TMRUListEh* mru = Col(1)->MRUList();
    mru->Items()->SetCommaText("Alpha,Beta");
    mru->SetActive(true);
    GoTo(1);
    Type("a");
    ASSERT_TRUE(mru->DroppedDown());
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN);
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(DataCol(), 1);
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), "Alpha");
    Key(ui::VK_RETURN);
    EXPECT_EQ(DataCol(), 2);
    EXPECT_EQ(F("name")->AsString(), "Alpha");
}

}  // namespace
}  // namespace gridtest
