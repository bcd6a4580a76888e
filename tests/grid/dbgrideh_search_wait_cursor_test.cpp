// A text search shows the hourglass through the same wait bracket as every other long task of the
// grid unit: a wait begun inside the search and ended after it, or a search that fails, puts back
// the cursor that stood before the outermost wait.
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Forms.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class SearchWaitCursorTest : public DBGridTest {
protected:
    void TearDown() override {
        ui::Screen()->SetCursor(ui::crDefault);
        DBGridTest::TearDown();
    }
};

TEST_F(SearchWaitCursorTest, AWaitBegunInsideTheSearchEndsWithTheCursorBeforeIt) {
    ShowFocused({u"id", u"name"});
    ui::Screen()->SetCursor(ui::crHandPoint);
    // A handler that begins a wait the next step ends, outside the search.
    bool begun = false;
    Src->OnDataChange = [&](rtl::TObject*, db::TField*) {
        if (begun) return;
        begun = true;
        BeginWaitCursor();
    };
    EXPECT_TRUE(Grid->LocateText(u"name", Cyr("Борис"), lmtWholeEh, ltdAllEh, {}));
    ASSERT_TRUE(begun);
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHourGlass) << "the handler's wait goes on";
    EndWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHandPoint);
}

TEST_F(SearchWaitCursorTest, ASearchThatFailsInsideAWaitLeavesTheWaitAndThenTheCursor) {
    ShowFocused({u"id", u"name"});
    ui::Screen()->SetCursor(ui::crCross);
    Src->OnDataChange = [&](rtl::TObject*, db::TField*) { throw std::runtime_error("no"); };
    BeginWaitCursor();
    EXPECT_THROW(Grid->LocateText(u"name", Cyr("Борис"), lmtWholeEh, ltdAllEh, {}), std::runtime_error);
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHourGlass);
    Src->OnDataChange = nullptr;
    EndWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crCross);
}

}  // namespace
}  // namespace gridtest
