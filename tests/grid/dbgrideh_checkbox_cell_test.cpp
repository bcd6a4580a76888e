// The check box of a check-box data cell: its own size centred in the cell, or the whole cell
// in a dimension narrower than the box.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh.h"
#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class CheckBoxCellTest : public DBGridTest {};

TEST_F(CheckBoxCellTest, ANarrowCellDrawsTheBoxAcrossItsWidth) {
    ui::ThemeServices().SetThemesEnabled(true);
    Bind({u"id", u"flag"});
    Col(1)->SetCheckboxes(true);
    Col(1)->KeyList()->SetText("1\n0");
    Grid->SetRowHeight(24);
    Grid->DataLink()->SetBufferCount(3);
    Grid->SetRowCount(Grid->TitleRowCount() + 3);
    Form->Show();
    Pump();
    const int w = editors::CheckBoxWidth(), h = editors::CheckBoxHeight();
    // The squares drawn inside the first data row's check-box cell.
    auto boxes = [&] {
        auto* rec = static_cast<ui::TRecordingSurface*>(Form->Surface());
        rec->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        TRect cell = Grid->SingleCellRect(Grid->FixedCols() + 1, Grid->TitleRowCount());
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        cell.Offset(o.X, o.Y);
        std::vector<TRect> out;
        for (const ui::TDrawRecord* d : rec->OfKind(ui::TDrawOp::Blit))
            if (d->Rect.Left >= cell.Left && d->Rect.Right <= cell.Right && d->Rect.Top >= cell.Top &&
                d->Rect.Bottom <= cell.Bottom && d->Rect.Width() == d->Rect.Height())
                out.push_back(d->Rect);
        return std::make_pair(cell, out);
    };
    Col(1)->SetWidth(60);
    auto [wide, wideBoxes] = boxes();
    ASSERT_EQ(wideBoxes.size(), 1u);
    EXPECT_EQ(wideBoxes[0].Width(), std::min(w, h));
    EXPECT_NEAR((wideBoxes[0].Left + wideBoxes[0].Right) / 2, (wide.Left + wide.Right) / 2, 1);

    Col(1)->SetWidth(w - 4);
    auto [narrow, narrowBoxes] = boxes();
    ASSERT_EQ(narrowBoxes.size(), 1u);
    EXPECT_EQ(narrowBoxes[0].Left, narrow.Left) << "the whole cell width";
    EXPECT_EQ(narrowBoxes[0].Width(), narrow.Width());
}

}  // namespace
}  // namespace gridtest
