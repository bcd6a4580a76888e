// The painted footer rows: each row takes its own footer's colour, font and alignment, the
// footer-params handler's background, and the footer-cell handler hears of every footer row.
#include <gtest/gtest.h>

#include <set>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// A grid bound to id and name with two footer rows; the helpers read back what the paint left on
// the form's recording surface.
class FooterPaintTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name"});
        Grid->SetFooterRowCount(2);
    }
    // Clearing before the invalidate leaves only this paint's records on the surface, and
    // UpdateWindow runs the pending paint at once instead of waiting for the message loop.
    ui::TRecordingSurface* Repaint() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        surface->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        return surface;
    }
    // Returns the first text record whose text matches exactly, or null, so callers assert on the
    // result before dereferencing it.
    static const ui::TDrawRecord* TextRecord(ui::TRecordingSurface* S, const std::string& Text) {
        for (const ui::TDrawRecord* r : S->OfKind(ui::TDrawOp::Text))
            if (r->Text == Text) return r;
        return nullptr;
    }
    // The colour the text stands on: its own opaque background or the last fill under it.
    static ui::TColor BackgroundOf(ui::TRecordingSurface* S, const ui::TDrawRecord* T) {
        if (T->Background != ui::clNone) return T->Background;
        ui::TColor c = ui::clNone;
        // Walks the records in paint order up to the text itself; each fill that fully covers the
        // text's rectangle replaces the previous one, so the latest covering fill wins and clNone
        // remains if none covered it.
        for (const ui::TDrawRecord& r : S->Records()) {
            if (&r == T) break;
            const TRect& f = r.Rect;
            if (r.Op == ui::TDrawOp::FillRect && f.Left <= T->Rect.Left && f.Top <= T->Rect.Top &&
                f.Right >= T->Rect.Right && f.Bottom >= T->Rect.Bottom)
                c = r.Color;
        }
        return c;
    }
};

TEST_F(FooterPaintTest, EachFooterRowIsPaintedWithItsOwnFooter) {
    const ui::TColor ochre = 0x00336699, teal = 0x00808000, plum = 0x00663366;
    TColumnFooterEh* first = Col(0)->Footers()->Add();
    TColumnFooterEh* second = Col(0)->Footers()->Add();
    first->SetValueType(fvtStaticText);
    first->SetValue("Left");
    first->SetColor(ochre);
    first->SetAlignment(db::taLeftJustify);
    second->SetValueType(fvtStaticText);
    second->SetValue("Right");
    second->SetAlignment(db::taRightJustify);
    second->Font()->SetColor(teal);
    // The footer-cell handler must report both data columns in both footer rows, four pairs in
    // all, each from the grid and with the column matching its data index.
    std::set<std::pair<int, int>> drawn;  // data col, footer row
    Grid->OnDrawFooterCell = [&](rtl::TObject* Sender, int DataCol, int Row, TColumnEh* Column, const TRect&,
                                 TGridDrawState) {
        EXPECT_EQ(Sender, Grid);
        EXPECT_EQ(Column, Col(DataCol));
        drawn.insert({DataCol, Row});
    };
    // Only the name column's second footer row is changed, in text and background; every other
    // cell keeps what its own footer and the grid give it.
    Grid->OnGetFooterParams = [&](rtl::TObject*, int DataCol, int Row, TColumnEh*, ui::TFont*, ui::TColor& Background,
                                  TAlignment&, TGridDrawState, AnsiString& Text) {
        if (DataCol == 1 && Row == 1) {
            Background = plum;
            Text = "Mine";
        }
    };
    Form->Show();
    Pump();
    ui::TRecordingSurface* s = Repaint();
    const ui::TDrawRecord* left = TextRecord(s, "Left");
    const ui::TDrawRecord* right = TextRecord(s, "Right");
    const ui::TDrawRecord* mine = TextRecord(s, "Mine");
    // All three texts must have been drawn before their records are read below.
    ASSERT_TRUE(left && right && mine);
    EXPECT_EQ(BackgroundOf(s, left), ochre);
    // The second footer sets no colour, so its cell takes the grid's footer colour, compared as
    // the RGB value ColorToRGB gives.
    EXPECT_EQ(BackgroundOf(s, right), static_cast<ui::TColor>(ui::ColorToRGB(Grid->FooterColor())))
        << "an unassigned colour is the grid's";
    EXPECT_EQ(right->Color, teal) << "the footer's own font";
    EXPECT_NE(left->Color, teal) << "the other row keeps the grid's footer font";
    EXPECT_EQ(BackgroundOf(s, mine), plum);
    EXPECT_GT(right->Rect.Top, left->Rect.Top) << "the second footer is the lower row";
    EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // The two footers share one column and width, so left-justified text starts further left and
    // right-justified text ends further right.
    EXPECT_LT(left->Rect.Left, right->Rect.Left) << "each row takes its own alignment";
    EXPECT_GT(right->Rect.Right, left->Rect.Right);
}

}  // namespace
}  // namespace gridtest
