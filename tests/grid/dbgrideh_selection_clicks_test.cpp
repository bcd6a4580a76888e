// What the user's clicks on the titles select: columns with Ctrl and Shift, everything from the
// indicator's title.
#include <gtest/gtest.h>

#include <vector>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Six 40-pixel columns with multi-select on; `Changes` counts every OnSelectionChanged call.
class SelectionClicksTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        ShowFocused({u"id", u"name", u"born", u"cid", u"flag", u"city"});
        for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(40);
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        Grid->OnSelectionChanged = [this](rtl::TObject*) { ++Changes; };
        Pump();
    }
    // Gives the indexes of the selected columns, in the order the selection lists them.
    std::vector<int> Listed() {
        std::vector<int> r;
        TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
        for (int i = 0; i < cols->Count(); ++i) r.push_back(cols->Items(i)->Index());
        return r;
    }
    int Changes = 0;
};

TEST_F(SelectionClicksTest, CtrlTogglesAndShiftExtendsColumnsFromTheLastClicked) {
    // A plain click selects column 2 alone and makes it the column that Shift extends from.
    TitleClick(2);
    // Shift spans from column 2: to 5 gives 2–5, to 3 shrinks to 2–3, and to 0 gives 0–2. Ctrl
    // then adds 4 and removes 1. A plain click on 5 replaces everything with {5}.
    const struct {
        int Col;
        uint16_t Mod;
        std::vector<int> Expected;
    } steps[] = {
        {5, ui::VK_SHIFT, {2, 3, 4, 5}},   {3, ui::VK_SHIFT, {2, 3}},      {0, ui::VK_SHIFT, {0, 1, 2}},
        {4, ui::VK_CONTROL, {0, 1, 2, 4}}, {1, ui::VK_CONTROL, {0, 2, 4}}, {5, 0, {5}},
    };
    for (const auto& s : steps) {
        const int before = Changes;
        TitleClick(s.Col, s.Mod);
        EXPECT_EQ(Listed(), s.Expected) << s.Col;
        // Each step must fire the selection event at least once.
        EXPECT_GT(Changes, before) << s.Col;
    }
    EXPECT_EQ(Grid->SelectionType(), gstColumns);
    // Ctrl on the last selected column ends the column selection.
    TitleClick(5, ui::VK_CONTROL);
    // After Ctrl removes the only selected column, the list is empty and the selection kind falls
    // back to none.
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Grid->SelectionType(), gstNon);
}

TEST_F(SelectionClicksTest, TheIndicatorTitleSelectsEverythingAndThenClears) {
    // The clicks go to the centre of grid cell (0, 0), the indicator's title.
    const TRect r = Grid->SingleCellRect(0, 0);
    const TPoint corner{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    TitleClick(1);
    Click(corner);
    // With columns selected, the first click only clears them; the next click selects everything
    // and the one after clears it.
    EXPECT_EQ(Grid->SelectionType(), gstNon) << "a present selection is cleared first";
    Click(corner);
    EXPECT_EQ(Grid->SelectionType(), gstAll);
    // Under select-all, a cell counts as selected even for column -1.
    EXPECT_TRUE(Grid->Selection()->CellSelected(-1, People.DS->Bookmark()));
    Click(corner);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    // Not allowed to select everything, the click does nothing.
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns});
    Click(corner);
    // With gstAll left out of the allowed kinds, the click selects nothing.
    EXPECT_EQ(Grid->SelectionType(), gstNon);
}

}  // namespace
}  // namespace gridtest
