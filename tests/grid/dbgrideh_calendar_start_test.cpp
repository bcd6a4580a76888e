// The date a cell's calendar opens on: the cell's text, today for an empty text, and for a text
// that is no date the field's own date (today again when the field has none).
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "framework/rtl/Clock.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class CalendarStartTest : public DBGridTypingTest {
public:
    // The date the calendar shows when dropped over the editor holding Text.
    rtl::TDateTime OpensOn(const char* Text) {
        TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
        e->SelectAll();
        Key(ui::VK_DELETE);
        Type(Text);
        ui::KeyInput(ui::VK_MENU, true, true);
        ui::KeyInput(ui::VK_DOWN, true, true);
        ui::KeyInput(ui::VK_DOWN, false, true);
        ui::KeyInput(ui::VK_MENU, false, true);
        Pump();
        EXPECT_TRUE(e->ListVisible());
        const rtl::TDateTime d = e->Calendar() ? e->Calendar()->Date() : 0;
        Key(ui::VK_ESCAPE);
        return d;
    }
};

TEST_F(CalendarStartTest, TheCalendarOpensOnTheTextTodayOrTheFieldsDate) {
    rtl::TScopedManualClock clock(rtl::EncodeDate(2026, 5, 6) + 0.5);
    const rtl::TDateTime today = rtl::EncodeDate(2026, 5, 6);
    ShowFocused({u"id", u"born"});
    GoTo(1);
    Key(ui::VK_F2);
    ASSERT_EQ(Grid->DBInplaceEdit()->EditStyle(), cesCalendar);
    EXPECT_EQ(OpensOn("07.08.2009"), rtl::EncodeDate(2009, 8, 7));
    EXPECT_EQ(OpensOn(""), today);
    EXPECT_EQ(OpensOn("31.02.2001"), rtl::EncodeDate(1990, 3, 4));
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);
    // The second person was born on no known date.
    Key(ui::VK_DOWN);
    Key(ui::VK_F2);
    EXPECT_EQ(OpensOn("31.02.2001"), today);
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);
}

}  // namespace
}  // namespace gridtest
