// Where a cell's tool tip stands and what it says: right-aligned text cut by the client edge,
// centred text, the text the cell-parameter events give, and the edit buttons' part of the cell.
#include <gtest/gtest.h>

#include "framework/rtl/Timers.h"
#include "framework/ui/Forms.h"
#include "tests/grid/grid_hint_fixture.h"

namespace gridtest {
namespace {

class ToolTipPlaceTest : public DBGridHintTest {
protected:
    void SetUp() override {
        DBGridHintTest::SetUp();
        Bind({u"id", u"name"});
        Col(0)->SetWidth(80);
        Col(1)->SetToolTips(true);
        ShowWithHints();
    }
    int TextWidth(const AnsiString& Text, ui::TFont* Font) {
        ui::TFont saved;
        saved.Assign(Grid->Canvas()->Font());
        Grid->Canvas()->SetFont(Font);
        const int w = Grid->Canvas()->TextWidth(Text);
        Grid->Canvas()->SetFont(&saved);
        return w;
    }
    // The top of a tip over a cell of a grid that is not flat.
    int TipTop(const TRect& Cell) { return Grid->ClientToScreen(TPoint{0, Cell.Top - 1}).Y; }
};

TEST_F(ToolTipPlaceTest, ARightAlignedTextCutByTheClientEdgeShowsAtTheColumnsRightEdge) {
    Col(1)->SetWidth(400);
    Col(1)->SetAlignment(db::taRightJustify);
    Pump();
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(1), 1);
    const int R = cell.Left + 400;
    ASSERT_LT(cell.Right, R - 2) << "the client edge cuts the cell";
    HoverAt(Centre(1, 1));
    ASSERT_TRUE(Hint()->Active()) << "the text fits, but where it stands is not shown";
    EXPECT_EQ(Hint()->Caption(), Cyr("Анна"));
    const int w = TextWidth(Cyr("Анна"), Col(1)->Font());
    EXPECT_EQ(Hint()->Left(), Grid->ClientToScreen(TPoint{R - w - 6, 0}).X);
    EXPECT_EQ(Hint()->Top(), TipTop(cell));
    Leave();
    // Left-aligned, the same text in the same cut cell needs no tip.
    Col(1)->SetAlignment(db::taLeftJustify);
    HoverAt(Centre(1, 1));
    EXPECT_FALSE(Hint()->Active());
}

TEST_F(ToolTipPlaceTest, ACentredCutTextStandsCentredOverItsCell) {
    Col(1)->SetWidth(24);
    Col(1)->SetAlignment(db::taCenter);
    Pump();
    HoverAt(Centre(1, 2));
    ASSERT_TRUE(Hint()->Active());
    EXPECT_EQ(Hint()->Caption(), Cyr("Борис"));
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(1), 2);
    const int R = cell.Left + 24;
    const int w = TextWidth(Cyr("Борис"), Col(1)->Font());
    EXPECT_EQ(Hint()->Left(), Grid->ClientToScreen(TPoint{R - (w - w / 2) - (R - cell.Left - 4) / 2 - 5, 0}).X);
    EXPECT_EQ(Hint()->Top(), TipTop(cell));
}

TEST_F(ToolTipPlaceTest, TheCellParameterEventsGiveTheTipsText) {
    Col(1)->SetWidth(60);
    Col(1)->SetOnGetCellParams([](TColumnEh*, bool EditMode, TColCellParamsEh* Params) {
        if (!EditMode) Params->Text = Params->Text + Cyr(" — постоянный клиент");
    });
    Pump();
    HoverAt(Centre(1, 1));
    ASSERT_TRUE(Hint()->Active());
    EXPECT_EQ(Hint()->Caption(), Cyr("Анна — постоянный клиент"));
}

TEST_F(ToolTipPlaceTest, OverAlwaysShownEditButtonsNoTipShows) {
    Col(1)->SetWidth(40);
    Col(1)->PickList()->SetCommaText(Cyr("Анна,Борис"));
    Col(1)->SetAlwaysShowEditButton(true);
    Pump();
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(1), 2);
    ASSERT_GT(Col(1)->EditButtonsWidth(), 0);
    ASSERT_LE(TextWidth(Cyr("Борис"), Col(1)->Font()) + 4, cell.Width()) << "the text fits the cell";
    HoverAt(TPoint{cell.Right - 2, (cell.Top + cell.Bottom) / 2});
    EXPECT_FALSE(Hint()->Active());
    Leave();
    // Beside the buttons, the text they cut shows in full.
    HoverAt(TPoint{cell.Left + 2, (cell.Top + cell.Bottom) / 2});
    ASSERT_TRUE(Hint()->Active());
    EXPECT_EQ(Hint()->Caption(), Cyr("Борис"));
}

}  // namespace
}  // namespace gridtest
