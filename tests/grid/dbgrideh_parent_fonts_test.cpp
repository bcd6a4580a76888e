// The title and footer fonts and the footer colour follow the grid's parent until set apart,
// and the data-grid settings that reach the base grid's own flags.
#include <gtest/gtest.h>

#include "dbgrid_fixture.h"

namespace gridtest {
namespace {

using GridParentLookTest = DBGridTest;

TEST_F(GridParentLookTest, ParentFontCarriesIntoTitleAndFooterFontsUntilOneIsSetApart) {
    Bind({u"id", u"name"});
    Grid->SetParentFont(true);
    Form->Font()->SetSize(14);
    EXPECT_EQ(Grid->TitleFont()->Size(), 14);
    EXPECT_EQ(Grid->FooterFont()->Size(), 14);
    EXPECT_TRUE(Grid->ParentFont());

    // A font given to the titles is the grid's own from then on.
    Grid->TitleFont()->SetSize(9);
    EXPECT_FALSE(Grid->ParentFont());
    Form->Font()->SetSize(16);
    EXPECT_EQ(Grid->TitleFont()->Size(), 9);

    Grid->SetParentFont(true);
    EXPECT_EQ(Grid->TitleFont()->Size(), 16);
    Grid->FooterFont()->SetSize(8);
    EXPECT_FALSE(Grid->ParentFont());
}

TEST_F(GridParentLookTest, FooterColourFollowsTheParentColourUntilAssigned) {
    Bind({u"id"});
    Grid->SetFooterRowCount(1);
    Grid->SetParentColor(true);
    Form->SetColor(ui::clYellow);
    EXPECT_EQ(Grid->FooterColor(), ui::clYellow);
    Grid->SetFooterColor(ui::clAqua);
    EXPECT_FALSE(Grid->ParentColor());
    Form->SetColor(ui::clLime);
    EXPECT_EQ(Grid->FooterColor(), ui::clAqua);
}

TEST_F(GridParentLookTest, RowSizingAndContraColumnsReachTheBaseGrid) {
    Bind({u"id", u"name", u"city"});
    Grid->SetRowSizingAllowed(true);
    EXPECT_TRUE(Grid->GridOptions().Contains(gopRowSizing));
    // Other option changes keep the row-sizing flag.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColLines});
    EXPECT_TRUE(Grid->GridOptions().Contains(gopRowSizing));
    Grid->SetRowSizingAllowed(false);
    EXPECT_FALSE(Grid->GridOptions().Contains(gopRowSizing));

    // Contra columns are at most the data columns beyond the frozen ones.
    Grid->SetFrozenCols(1);
    Grid->SetContraColCount(5);
    EXPECT_EQ(Grid->TCustomGridEh::ContraColCount(), 2);
    EXPECT_EQ(Grid->ColCount(), 1 + 3 - 2);
}

}  // namespace
}  // namespace gridtest
