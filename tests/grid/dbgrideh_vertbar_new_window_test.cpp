// The vertical bar of a grid whose window is made again (a changed border, look or horizontal
// bar): the new window shows the bar the old one did.
#include <functional>

#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class VertBarNewWindowTest : public DBGridTest {
protected:
    ui::TScrollInfo Bar() {
        ui::TScrollInfo si;
        si.fMask = ui::SIF_ALL;
        Grid->GetScrollInfo(ui::SB_VERT, si);
        return si;
    }
};

TEST_F(VertBarNewWindowTest, TheNewWindowShowsTheRecordsBarAgain) {
    AddPeople(30);
    ShowFocused({u"id", u"name"});
    People.DS->MoveBy(5);
    Pump();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"border", [&] { Grid->SetBorderStyle(ui::TBorderStyle::bsNone); }},
        {"flat look", [&] { Grid->SetFlat(!Grid->Flat()); }},
        {"fitted columns", [&] { Grid->SetAutoFitColWidths(true); }},
        {"columns no longer fitted", [&] { Grid->SetAutoFitColWidths(false); }},
        {"no horizontal bar", [&] { Grid->HorzScrollBar()->SetVisible(false); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
        const ui::TScrollInfo before = Bar();
        const ui::HWND window = Grid->Handle();
        c.Change();
        Pump();
        ASSERT_NE(Grid->Handle(), window) << "a new window";
        EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
        const ui::TScrollInfo after = Bar();
        EXPECT_EQ(after.nMin, before.nMin);
        // The page grows by a row when the horizontal bar goes; the records stay the same.
        EXPECT_EQ(after.nMax - static_cast<int>(after.nPage), before.nMax - static_cast<int>(before.nPage));
        EXPECT_EQ(after.nPos, before.nPos);
    }
}

// A bar always shown with nothing to scroll stays shown and disabled in the new window.
TEST_F(VertBarNewWindowTest, ABarAlwaysShownStaysShownAndDisabled) {
    ShowFocused({u"id", u"name"});
    Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
    Pump();
    ASSERT_EQ(Grid->ScrollBarArrowsDisabled(ui::SB_VERT), ui::ESB_DISABLE_BOTH);
    Grid->SetBorderStyle(ui::TBorderStyle::bsNone);
    Pump();
    EXPECT_TRUE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_EQ(Grid->ScrollBarArrowsDisabled(ui::SB_VERT), ui::ESB_DISABLE_BOTH);
}

}  // namespace
}  // namespace gridtest
