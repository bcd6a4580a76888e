// A filter text that cannot be stored, left by moving to another filter cell or to the data: the
// error is reported and the cell stays open with the text for mending.
#include <gtest/gtest.h>

#include <functional>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Fixture that drives the grid through user input: four bound columns, Tab kept by the grid, a
// visible filter row, and column 0 already filtered by ">5" so that a rejected text can be checked
// against a known stored filter.
class FilterRowBadTextTest : public DBGridUserTest {
public:
    void SetUp() override {
        DBGridUserTest::SetUp();
        Bind({u"id", u"name", u"born", u"flag"});
        // dgTabs makes Tab the grid's key, so Tab moves to the next filter cell; the mended case
        // expects FilterCol 1 after it.
        Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgTabs));
        Grid->STFilter()->SetVisible(true);
        for (int i = 0; i < 4; ++i) Col(i)->SetWidth(60);
        ShowAndFocus();
        // The stored baseline that ExpectStillOpenOnTheBadText compares against once a leave has
        // been refused.
        Col(0)->STFilter()->SetFilterText(">5");
        // Each case starts on the first record (RecNo 1), which the refused press must not change.
        People.DS->First();
        People.DS->First();
    }
    // Filter row is the last title row (TitleRowCount() - 1); the point is 4 pixels in from the
    // cell's left edge and halfway down it.
    TPoint InFilterCell(int DataCol) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), Grid->TitleRowCount() - 1);
        return {r.Left + 4, (r.Top + r.Bottom) / 2};
    }
    // The name of the second record.
    TPoint InDataCell(int DataCol) { return InCell(Grid->DataToGridCol(DataCol), 1); }
    TInplaceFilterEditEh* Editor() { return Grid->FilterEditor(); }
    // Shared check after a refused leave: editing is still on column 0, the editor is shown and
    // focused with "abc", and the stored expression is still ">5" with its greater-than operator.
    void ExpectStillOpenOnTheBadText() {
        EXPECT_TRUE(Grid->FilterEditing());
        EXPECT_EQ(Grid->FilterCol(), 0);
        ASSERT_NE(Editor(), nullptr);
        EXPECT_TRUE(Editor()->Visible());
        EXPECT_TRUE(Editor()->Focused());
        EXPECT_EQ(Editor()->EditText(), "abc");
        EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), ">5");
        EXPECT_EQ(Col(0)->STFilter()->Expression().FirstOperator, stfoGreater);
    }
};

TEST_F(FilterRowBadTextTest, LeavingTheCellReportsTheTextAndKeepsItOpen) {
    struct Case {
        const char* Name;
        std::function<void(FilterRowBadTextTest&)> Leave;
    };
    // Two of the leaves stay inside the filter row and two go to the data, so both paths are
    // checked.
    const Case cases[] = {
        {"Tab", [](FilterRowBadTextTest& t) { t.Key(ui::VK_TAB, '\t'); }},
        {"click on another filter cell", [](FilterRowBadTextTest& t) { t.Click(t.InFilterCell(2)); }},
        {"Down", [](FilterRowBadTextTest& t) { t.Key(ui::VK_DOWN); }},
        {"click on a record", [](FilterRowBadTextTest& t) { t.Click(t.InDataCell(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Click(InFilterCell(0));
        ASSERT_TRUE(Grid->FilterEditing());
        // Ctrl+A selects the whole editor text so that the typed text replaces it.
        KeyWith(ui::VK_CONTROL, 'A');
        Type("abc");
        {
            // Only the leave runs inside this block, so the expected error about "abc" is tied to
            // the leave alone.
            testsupport::TExpectError expected("abc");
            c.Leave(*this);
        }
        ExpectStillOpenOnTheBadText();
        EXPECT_EQ(People.DS->RecNo(), 1) << "the press went no further";
        // Mended, the text goes in.
        KeyWith(ui::VK_CONTROL, 'A');
        Type("<25");
        // With a text that parses, Tab stores it and moves the editor to the next filter cell.
        Key(ui::VK_TAB, '\t');
        EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), "<25");
        EXPECT_EQ(Grid->FilterCol(), 1);
        // Puts back the baseline filter and record so that the next case starts as the first one
        // did.
        Col(0)->STFilter()->SetFilterText(">5");
        People.DS->First();
    }
    // A text that goes in lets the press through.
    Click(InFilterCell(0));
    KeyWith(ui::VK_CONTROL, 'A');
    Type("<25");
    // A click on the second record after a text that parses ends the filter editing and moves the
    // record to 2.
    Click(InDataCell(1));
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_EQ(People.DS->RecNo(), 2);
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), "<25");
}

}  // namespace
}  // namespace gridtest
