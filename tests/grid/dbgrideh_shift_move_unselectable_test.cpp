// Shift with Up or Down in a multi-select grid that may not select records: the move is a plain
// one, so a selection the grid clears on moving is cleared as it is without Shift.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class ShiftMoveUnselectableTest : public DBGridUserTest {};

TEST_F(ShiftMoveUnselectableTest, ShiftedMoveClearsAsAPlainMoveDoes) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghClearSelection});
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstColumns, gstAll});
    Grid->SetEditActions(TDBGridEhEditActions{geaSelectAllEh});
    struct TCase {
        const char* Name;
        std::vector<int> Mods;
        uint16_t Key;
        int RecNo;
    };
    const TCase cases[] = {
        {"Down", {}, ui::VK_DOWN, 2},
        {"Shift+Down", {ui::VK_SHIFT}, ui::VK_DOWN, 2},
        {"Shift+Up", {ui::VK_SHIFT}, ui::VK_UP, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        People.DS->SetRecNo(c.Key == ui::VK_UP ? 2 : 1);
        KeyWith(ui::VK_CONTROL, 'A');
        ASSERT_EQ(Grid->SelectionType(), gstAll);
        DBGridTest::KeyWith(c.Mods, c.Key);
        EXPECT_EQ(People.DS->RecNo(), c.RecNo);
        EXPECT_EQ(Grid->SelectionType(), gstNon);
    }
}

}  // namespace
}  // namespace gridtest
