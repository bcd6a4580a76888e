// The typed part of an incremental search is drawn with the same line breaking as the cell text
// under it: a wrapping cell that fits several lines gets its highlight wrapped the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

class SearchHighlightWrap : public DBGridPaintTest {
protected:
    void SetUp() override {
        DBGridPaintTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(false);
        Form->SetBounds(0, 0, 800, 400);
        Grid->SetBounds(10, 10, 700, 200);
        Bind({u"id", u"name"});
        ShowRows(3);
        Grid->SetFocus();
        Pump();
    }
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridPaintTest::TearDown();
    }
    static ui::TColor Rgb(ui::TColor C) { return ui::TColor(ui::ColorToRGB(C)); }
    // Texts that start inside a cell, in order; a second line may be cut off at the cell bottom.
    std::vector<const TDrawRecord*> TextsIn(int C, int R, bool Highlight) {
        std::vector<const TDrawRecord*> out;
        const TRect cell = CellRect(C, R);
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Text))
            if (r->Rect.Left >= cell.Left - 1 && r->Rect.Right <= cell.Right + 1 && r->Rect.Top >= cell.Top - 1 &&
                r->Rect.Top < cell.Bottom && !r->Text.empty() &&
                (Rgb(r->Background) == Rgb(IncSearchHighlightColor)) == Highlight)
                out.push_back(r);
        return out;
    }
};

TEST_F(SearchHighlightWrap, TheTypedPartBreaksWhereTheCellTextBreaks) {
    People.DS->First();
    People.DS->Next();
    People.DS->Edit();
    F("name")->SetAsString(Cyr("Бо рис"));
    People.DS->Post();
    People.DS->First();
    TColumnEh* name = Col(1);
    name->SetWordWrap(true);
    ui::TCanvas* c = Grid->Canvas();
    c->SetFont(name->Font());
    name->SetWidth(c->TextWidth(Cyr("рис")) + 8);
    // The lowest row that holds several lines: the cell text wraps while two whole text lines
    // would not fit.
    int height = Grid->DefaultRowHeight();
    while (!name->FitsSeveralLines(height)) ++height;
    ASSERT_LT(height, 2 * c->TextHeight("W")) << "the row must be lower than two lines for this case";
    Grid->SetRowHeight(height);
    Grid->SetCol(2);
    Grid->IncSearchAppend(Cyr("бо р"), -1, ltdAllEh);
    ASSERT_TRUE(Grid->IncSearchActive());
    ASSERT_EQ(F("id")->AsInteger(), 20);
    PaintAll();
    const int row = Grid->TitleRowCount() + Grid->DataLink()->ActiveRecord();
    ASSERT_EQ(Grid->RowHeights(row), height);

    const auto lines = TextsIn(2, row, false);
    ASSERT_GE(lines.size(), 2u) << "the cell text wraps";
    EXPECT_EQ(lines[0]->Text, Cyr("Бо"));
    EXPECT_EQ(lines[1]->Text, Cyr("рис"));
    const auto typed = TextsIn(2, row, true);
    ASSERT_EQ(typed.size(), 2u) << "the typed part wraps with it";
    EXPECT_EQ(typed[0]->Text, Cyr("Бо"));
    EXPECT_EQ(typed[1]->Text, Cyr("р"));
    EXPECT_EQ(typed[0]->Rect.Left, lines[0]->Rect.Left);
    EXPECT_EQ(typed[1]->Rect.Top, lines[1]->Rect.Top);
    Grid->IncSearchStop();
}

}  // namespace
}  // namespace gridtest
