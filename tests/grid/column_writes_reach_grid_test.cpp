// What a column's writers change in a bound, shown grid: the field of a default column, the
// widths the grid shows and the cell a user types into.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Test grid driven through user input by mouse and keys; each test below acts as a user would,
// then checks the column, its field and the width the grid shows.
class ColumnWritesTest : public GridUserInput<DBGridTypingTest> {
protected:
    // Default columns over the people, shown and focused.
    void ShowDefaultColumns() {
        // With no persistent columns added, setting the source makes the grid build default
        // columns, one per field; the asserts need at least three and the first one default.
        Grid->SetDataSource(Src);
        ShowAndFocus();
        ASSERT_GT(Grid->Columns()->Count(), 2);
        ASSERT_TRUE(Col(0)->IsDefaultColumn());
    }
    // Drags the right edge of data column DataCol's title by DX.
    void SizeBy(int DataCol, int DX) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), 0);
        // Resetting the double-click state keeps this press from being taken with an earlier one
        // as a double click; the press is three pixels below the title's top, at its right edge.
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, TPoint{r.Right, r.Top + 3});
        Mouse(ui::WM_MOUSEMOVE, TPoint{r.Right + DX, r.Top + 3});
        Mouse(ui::WM_LBUTTONUP, TPoint{r.Right + DX, r.Top + 3});
    }
    // Grid columns count the indicator too, so a data column is mapped before its width is read.
    int Shown(int DataCol) { return Grid->ColWidths(Grid->DataToGridCol(DataCol)); }
    // Current grid column less the indicator columns, so 0 is the first data column.
    int DataCol() { return Grid->Col() - Grid->IndicatorColCount(); }
};

TEST_F(ColumnWritesTest, ADefaultColumnSizedByTheUserWidensItsFieldAndStaysDefault) {
    ShowDefaultColumns();
    const int displayWidth = F("name")->DisplayWidth();
    const int width = Col(1)->Width();
    SizeBy(1, 60);
    EXPECT_GT(F("name")->DisplayWidth(), displayWidth);
    EXPECT_TRUE(Col(1)->IsDefaultColumn());
    // The new width need not be exactly 60 more; the test allows the font size plus 8 pixels
    // either way.
    EXPECT_NEAR(Col(1)->Width(), width + 60, Col(1)->Font()->Size() + 8);
    EXPECT_EQ(Shown(1), Col(1)->Width());
}

TEST_F(ColumnWritesTest, ALimitSetOnADefaultColumnNarrowsWhatTheGridShows) {
    ShowDefaultColumns();
    ASSERT_GT(Col(1)->Width(), 40);
    Col(1)->SetMaxWidth(40);
    Pump();
    EXPECT_LE(Col(1)->Width(), 40);
    EXPECT_EQ(Shown(1), Col(1)->Width());
}

TEST_F(ColumnWritesTest, ReadOnlyOfADefaultColumnGoesToTheFieldAndTheTabSkipsIt) {
    ShowDefaultColumns();
    GoTo(0);
    // The flag goes to the field, not into the column's assigned values, so the column reports it
    // through the field; Tab from column 0 must then skip name and land on data column 2.
    Col(1)->SetReadOnly(true);
    Pump();
    EXPECT_TRUE(F("name")->ReadOnly());
    EXPECT_TRUE(Col(1)->ReadOnly());
    EXPECT_FALSE(Col(1)->AssignedValues().Contains(cvReadOnly));
    Key(ui::VK_TAB, '\t');
    EXPECT_EQ(DataCol(), 2);
}

TEST_F(ColumnWritesTest, AColumnMadeReadOnlyWhileItsEditorIsOpenTakesNoTypedText) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    Key(ui::VK_F2);
    ASSERT_NE(Editor(), nullptr);
    // Made read-only after F2 opened the editor: the typed X and Enter must leave the name as it
    // was and the dataset unmodified.
    Col(1)->SetReadOnly(true);
    Pump();
    Type("X");
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));
    EXPECT_FALSE(People.DS->Modified());
}

TEST_F(ColumnWritesTest, AssigningIntoADefaultColumnWritesAlignmentAndReadOnlyToItsField) {
    ShowDefaultColumns();
    // The source lives in another grid: a rebuild of default columns would take it with them.
    auto* other = rtl::Create<TDBGridEh>(Form);
    TColumnEh* source = other->Columns()->Add();
    source->SetFieldName(u"id");
    source->SetAlignment(db::taCenter);
    source->SetReadOnly(true);
    source->SetColor(ui::clRed);
    // Alignment and read-only land on field id, colour on the column, and the column stays
    // default.
    Col(0)->Assign(source);
    EXPECT_EQ(F("id")->Alignment(), db::taCenter);
    EXPECT_TRUE(F("id")->ReadOnly());
    EXPECT_EQ(Col(0)->Color(), ui::clRed);
    EXPECT_TRUE(Col(0)->IsDefaultColumn());
}

TEST_F(ColumnWritesTest, AssigningAColumnOfNoFieldIntoADefaultOneLeavesAColumnPerField) {
    auto* other = rtl::Create<TDBGridEh>(Form);
    TColumnEh* source = other->Columns()->Add();
    source->Title()->SetImageIndex(2);
    source->SetWidth(50);
    // The plain pass shows the default columns first; the fitted pass keeps them with fitting on.
    // In both, a fieldless source must leave one column per field.
    for (const bool fitted : {false, true}) {
        SCOPED_TRACE(fitted ? "fitted grid" : "plain grid");
        Grid->SetAutoFitColWidths(fitted);
        if (!fitted) ShowDefaultColumns();
        Pump();
        const int count = Grid->Columns()->Count();
        Col(0)->Assign(source);
        Pump();
        ASSERT_EQ(Grid->Columns()->Count(), count);
        EXPECT_EQ(Col(0)->Field(), F("id"));
        EXPECT_EQ(Col(1)->Field(), F("name"));
    }
}

TEST_F(ColumnWritesTest, TurningOffFittingPutsTheColumnBackToItsFitWidth) {
    ShowFocused({u"id", u"name", u"born"});
    Col(0)->SetWidth(90);
    Grid->SetAutoFitColWidths(true);
    Pump();
    Col(0)->SetFitWidth(70);
    // With the grid fitting, turning off the column's own fitting sets its Width to its FitWidth,
    // 70, both in the column and on screen.
    Col(0)->SetAutoFitColWidth(false);
    Pump();
    EXPECT_EQ(Col(0)->Width(), 70);
    EXPECT_EQ(Shown(0), 70);
    // A grid that does not fit leaves the width alone.
    Grid->SetAutoFitColWidths(false);
    Col(1)->SetWidth(90);
    Col(1)->SetFitWidth(50);
    Col(1)->SetAutoFitColWidth(false);
    // Here the grid does not fit, so FitWidth 50 is ignored and Width stays 90.
    EXPECT_EQ(Col(1)->Width(), 90);
}

}  // namespace
}  // namespace gridtest
