// The lookup list grid's hint: the grid's own hint text wherever the pointer rests on it.
#include <gtest/gtest.h>

#include <string>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Timers.h"
#include "framework/ui/Forms.h"
#include "tests/grid/lookup_grid_fixture.h"

using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupGridHintTest : public gridtest::LookupGridFormTest {
protected:
    void SetUp() override {
        LookupGridFormTest::SetUp();
        auto list = std::make_unique<memdstest::TFixture>(
            std::vector<memdstest::TCol>{{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
            std::vector<std::vector<Variant>>{{Variant(1), Variant(AnsiString("Alpha"))},
                                              {Variant(2), Variant(AnsiString("Beta"))}});
        // A two-row list under a title row; the hint window shows the part of the hint before "|".
        PlaceGrid(std::move(list), "name");
        Grid->SetShowTitles(true);
        Grid->SetHint("Pick a name|The list of names");
        Grid->SetShowHint(true);
        Pump();
    }
    ui::THintWindow* HintWindow() { return ui::Application()->HintWindow(); }
    void HoverAt(int X, int Y) {
        ui::MouseInput(ui::WM_MOUSEMOVE, Grid->ClientToScreen(ui::TPoint{X, Y}));
        Pump();
        // The clock passes the application's hint pause by 50, so the pump after it shows the
        // hint.
        Clock.Advance(ui::Application()->HintPause() + 50);
        Pump();
    }
};

TEST_F(LookupGridHintTest, TheGridsHintShowsOverItsRowsTitlesAndEmptyArea) {
    const int row = Grid->GetDataRowHeight();
    const int titles = Grid->TitleRowHeight();
    struct Case {
        const char* where;
        int y;
    };
    // The cases point at the middle of the first data row, the middle of the title row and two
    // pixels above the bottom of the client area.
    for (const Case& c : {Case{"a data row", titles + row / 2}, Case{"the title", titles / 2},
                          Case{"below the last record", Grid->ClientHeight() - 2}}) {
        HoverAt(20, c.y);
        ASSERT_TRUE(HintWindow() && HintWindow()->Active()) << c.where;
        EXPECT_EQ(HintWindow()->Caption(), "Pick a name") << c.where;
        // Form point (390, 280) is right of and below the grid's 10..250 by 10..110 bounds, so the
        // pointer leaves the grid and the next case hovers afresh.
        ui::MouseInput(ui::WM_MOUSEMOVE, Form->ClientToScreen(ui::TPoint{390, 280}));
        Pump();
    }
}

}  // namespace
