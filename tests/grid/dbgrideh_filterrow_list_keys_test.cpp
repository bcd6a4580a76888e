// The filter editor's drop-down worked from the keyboard: a special item chosen with Enter, keys
// the grid leaves to the editor, and what applying recalculates.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/filter_row_user_fixture.h"

namespace gridtest {
namespace {

class FilterRowListKeysTest : public FilterRowUserFixture {
protected:
    void SetUp() override {
        FilterRowUserFixture::SetUp();
        ListFlags();
    }
    // Opens the list from the keyboard and walks down to Item, then takes it with Enter.
    void ChooseWithKeys(const AnsiString& Item) {
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(Editor()->ListOpen());
        const int target = Editor()->Items()->IndexOf(Item);
        ASSERT_GE(target, 0);
        for (int guard = 0; Editor()->PopupList()->ItemIndex() != target && guard < 50; ++guard) Key(ui::VK_DOWN);
        ASSERT_EQ(Editor()->PopupList()->ItemIndex(), target);
        Key(ui::VK_RETURN);
        EXPECT_FALSE(Editor()->ListOpen());
    }
};

TEST_F(FilterRowListKeysTest, EnterInTheOpenListTakesTheItemAndAppliesOnlyAsTheCenterSays) {
    struct Case {
        const char* Item;
        bool AtOnce;
        const char* Text;
        int Applied;
    };
    const Case cases[] = {
        {"(Empty)", false, "=Null", 0}, {"(Empty)", true, "=Null", 1}, {"(Not empty)", false, "<>Null", 0},
        {"1", false, "1", 0},           {"1", true, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Item) + (c.AtOnce ? " at once" : ""));
        Center.SetFilterEditCloseUpApplyFilter(c.AtOnce);
        Click(InFilterCell(3));
        ASSERT_TRUE(Grid->FilterEditing());
        Applied = 0;
        ChooseWithKeys(c.Item);
        EXPECT_EQ(Editor()->EditText(), c.Text);
        EXPECT_EQ(Applied, c.Applied);
        EXPECT_TRUE(Grid->FilterEditing());
        // The next Enter, with the list closed, applies what the editor shows.
        Key(ui::VK_RETURN);
        EXPECT_EQ(Applied, c.Applied + 1);
        EXPECT_EQ(Col(3)->STFilter()->ExpressionStr(), c.Text);
    }
}

TEST_F(FilterRowListKeysTest, EscapeClosesTheListWithoutTakingTheItem) {
    Click(InFilterCell(3));
    Type(">0");
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(Editor()->ListOpen());
    Key(ui::VK_DOWN);
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListOpen());
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Editor()->EditText(), ">0");
    EXPECT_EQ(Applied, 0);
}

TEST_F(FilterRowListKeysTest, UpAndF2AreTheGridsAndTheRestReachTheEditor) {
    Click(InFilterCell(3));
    Type("1");
    // Up with the list closed neither steps through the items nor leaves the row.
    Key(ui::VK_UP);
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Editor()->EditText(), "1");
    // Select the text, then F2 puts the caret after it.
    KeyWith(ui::VK_SHIFT, ui::VK_HOME);
    ASSERT_EQ(Editor()->SelLength(), 1);
    Key(ui::VK_F2);
    EXPECT_EQ(Editor()->SelStart(), 1);
    EXPECT_EQ(Editor()->SelLength(), 0);
    // Shift+Down is not the grid's: it leaves the row alone.
    KeyWith(ui::VK_SHIFT, ui::VK_DOWN);
    EXPECT_TRUE(Grid->FilterEditing());
}

TEST_F(FilterRowListKeysTest, ApplyingRecalculatesAnActiveSumList) {
    Grid->SetFooterRowCount(1);
    Col(0)->Footer()->SetValueType(fvtSum);
    Grid->SumList()->SetActive(true);
    Pump();
    int recalcs = 0;
    Grid->OnSumListAfterRecalcAll = [&](rtl::TObject*) { ++recalcs; };
    Click(InFilterCell(0));
    Type(">10");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Applied, 1);
    EXPECT_EQ(recalcs, 1);
}

// The press on the cell opened the editor; a second press there is on the editor, and the two
// make a double click that selects the word.
TEST_F(FilterRowListKeysTest, APressOnTheCellAndOneOnItsEditorMakeADoubleClick) {
    Col(1)->SetWidth(120);
    Col(1)->STFilter()->SetFilterText("abc def");
    Pump();
    const TPoint at = InFilterCell(1);
    Click(at);
    ASSERT_TRUE(Grid->FilterEditing());
    ASSERT_TRUE(Editor()->Visible());
    EXPECT_EQ(Editor()->SelLength(), 0) << "the press placed the caret";
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, at.X, at.Y));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, at.X, at.Y));
    Pump();
    EXPECT_EQ(Editor()->SelStart(), 0);
    EXPECT_EQ(Editor()->SelLength(), 3);
}

}  // namespace
}  // namespace gridtest
