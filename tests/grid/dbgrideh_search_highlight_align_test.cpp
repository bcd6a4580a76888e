// The typed search text over a right-aligned or centred cell lands over the start of the text the
// cell shows, not at the cell's edge.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Setup.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

// Uses the grid, form and People dataset that DBGridPaintTest sets up, and adds nothing of its
// own.
class SearchHighlightAlignTest : public DBGridPaintTest {};

TEST_F(SearchHighlightAlignTest, TheTypedPartCoversTheStartOfAnAlignedText) {
    Form->SetBounds(0, 0, 800, 400);
    Grid->SetBounds(10, 10, 700, 200);
    Bind({u"id", u"name"});
    ShowRows(3);
    Grid->SetFocus();
    Pump();
    Grid->SetCol(2);
    // Left alignment is the baseline; right and centred alignment are the cases where the text
    // does not start at the cell's left edge.
    for (const db::TAlignment a : {db::taLeftJustify, db::taRightJustify, db::taCenter}) {
        SCOPED_TRACE(static_cast<int>(a));
        Col(1)->SetAlignment(a);
        // Stopping the previous search and going back to the first record lets each alignment
        // start typing from empty text.
        Grid->IncSearchStop();
        People.DS->First();
        Grid->IncSearchAppend(Cyr("бо"), -1, ltdAllEh);
        ASSERT_TRUE(Grid->IncSearchActive());
        PaintAll();
        const int row = Grid->TitleRowCount() + Grid->DataLink()->ActiveRecord();
        const TRect cell = CellRect(2, row);
        const TDrawRecord *typed = nullptr, *whole = nullptr;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Text)) {
            // Keeps only texts lying inside the current cell, allowing one pixel either way.
            if (r->Rect.Top < cell.Top - 1 || r->Rect.Bottom > cell.Bottom + 1 || r->Rect.Left < cell.Left - 1 ||
                r->Rect.Right > cell.Right + 1)
                continue;
            // This relies on draw order: the cell text is drawn first, then the highlight over it,
            // so `whole` is the last non-empty text seen before the typed part.
            if (r->Text == Cyr("Бо"))
                typed = r;
            else if (!r->Text.empty() && !typed)
                whole = r;
        }
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(ui::ColorToRGB(typed->Background), ui::ColorToRGB(IncSearchHighlightColor));
        // The two left edges must be within one pixel, so the highlight begins where the shown
        // text begins.
        EXPECT_NEAR(typed->Rect.Left, whole->Rect.Left, 1) << whole->Text;
    }
    Grid->IncSearchStop();
}

}  // namespace
}  // namespace gridtest
