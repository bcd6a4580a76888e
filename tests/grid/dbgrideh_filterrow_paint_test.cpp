// The cells of the filter row as painted: the typed filter text in blue on the brightened fixed
// colour, a drop-down button where the column's filter has a value list, and the plain title
// colour where the column takes no filter.
#include <gtest/gtest.h>

#include <memory>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

class FilterRowPaint : public DBGridPaintTest {
protected:
    void SetUp() override {
        DBGridPaintTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(false);
        auto* flags = rtl::Create<db::TDataSource>(Form);
        flags->SetDataSet(People.DS.get());
        Bind({u"id", u"name", u"flag"});
        Col(2)->SetWidth(60);
        Grid->STFilter()->SetVisible(true);
        Col(2)->STFilter()->SetListSource(flags);
        Col(2)->STFilter()->SetListField(u"flag");
        Col(1)->STFilter()->SetVisible(false);
        Col(1)->Title()->SetColor(ui::clLime);
        Col(0)->STFilter()->SetFilterText("10");
        Col(2)->STFilter()->SetFilterText("1");
        ShowRows(2);
        Repaint();
    }
    virtual void Repaint() { PaintAll(); }
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridPaintTest::TearDown();
    }
    std::vector<const TDrawRecord*> In(int GridCol, TDrawOp Op) {
        std::vector<const TDrawRecord*> out;
        const TRect cell = CellRect(GridCol, FilterRow());
        for (const TDrawRecord* r : Surface()->OfKind(Op))
            if (r->Rect.Left >= cell.Left && r->Rect.Left < cell.Right && r->Rect.Top >= cell.Top &&
                r->Rect.Top < cell.Bottom)
                out.push_back(r);
        return out;
    }
    int FilterRow() const { return Grid->TitleRowCount() - 1; }
    static uint32_t Rgb(ui::TColor C) { return ui::ColorToRGB(C); }
};

TEST_F(FilterRowPaint, FilterCellsButtonsAndPlainCells) {
    ASSERT_EQ(FilterRow(), 1);
    const ui::TColor back = BrightenColor(Grid->FixedColor(), 8);
    for (int dataCol : {0, 2}) {
        SCOPED_TRACE(dataCol);
        const int c = Grid->DataToGridCol(dataCol);
        const std::vector<const TDrawRecord*> texts = In(c, TDrawOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text, dataCol == 0 ? "10" : "1");
        EXPECT_EQ(Rgb(texts[0]->Color), Rgb(ui::clBlue));
        EXPECT_EQ(Rgb(texts[0]->Background), Rgb(back));
    }
    // The value list brings a button at the cell's right end; the text stops left of it.
    const TRect flagCell = CellRect(Grid->DataToGridCol(2), FilterRow());
    const int button = ui::GetSystemMetrics(ui::SM_CXVSCROLL);
    bool buttonAtEnd = false;
    for (const TDrawRecord* r : In(Grid->DataToGridCol(2), TDrawOp::Blit))
        buttonAtEnd = buttonAtEnd || (r->Rect.Right == flagCell.Right && r->Rect.Width() == button);
    EXPECT_TRUE(buttonAtEnd);
    EXPECT_LE(In(Grid->DataToGridCol(2), TDrawOp::Text)[0]->Rect.Right, flagCell.Right - button);
    EXPECT_TRUE(In(Grid->DataToGridCol(0), TDrawOp::Blit).empty());
    // No filter: the title colour and no text.
    EXPECT_TRUE(In(Grid->DataToGridCol(1), TDrawOp::Text).empty());
    bool lime = false;
    for (const TDrawRecord* r : In(Grid->DataToGridCol(1), TDrawOp::FillRect))
        lime = lime || Rgb(r->Brush.Color) == Rgb(ui::clLime);
    EXPECT_TRUE(lime);
}

// On flat themed headers a cell that takes no filter keeps its title colour, plain, under the
// gradient titles: only the themed raised look paints a header face there.
TEST_F(FilterRowPaint, APlainCellIsFilledFlatOnFlatThemedHeaders) {
    ui::ThemeServices().SetThemesEnabled(true);
    Grid->SetFlat(true);
    PaintAll();
    const TRect cell = CellRect(Grid->DataToGridCol(1), FilterRow());
    int lines = 0;
    bool lime = false;
    for (const TDrawRecord* r : In(Grid->DataToGridCol(1), TDrawOp::FillRect)) {
        // Lines of a gradient, the frame's edges along the top and bottom left out.
        if (r->Rect.Height() == 1 && r->Rect.Top > cell.Top + 1 && r->Rect.Bottom < cell.Bottom - 1) ++lines;
        lime = lime || (Rgb(r->Brush.Color) == Rgb(ui::clLime) && r->Rect.Height() >= cell.Height() - 1);
    }
    EXPECT_EQ(lines, 0) << "no gradient";
    EXPECT_TRUE(lime);
}

// The drop-down button of a column narrower than the button stays inside its own cell: the
// cell to its left keeps its colour.
class FilterRowPixels : public FilterRowPaint {
protected:
    void SetUp() override {
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        FilterRowPaint::SetUp();
    }
    void TearDown() override {
        FilterRowPaint::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
    // Pixels are kept, not recorded.
    void Repaint() override {
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
    }
    // Pixels in the filter cell of the data column that are not its colour, its frame left out.
    int ForeignPixels(int DataCol, ui::TColor Colour) {
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        if (!raster) return -1;
        const TRect cell = CellRect(Grid->DataToGridCol(DataCol), FilterRow());
        int n = 0;
        for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y)
            for (int x = cell.Left + 2; x < cell.Right - 2; ++x)
                if ((raster->ScanLine(y)[x] & 0x00FFFFFF) != Rgb(Colour)) ++n;
        return n;
    }
};

TEST_F(FilterRowPixels, ANarrowColumnsButtonStaysInItsCell) {
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        Grid->SetFlat(flat);
        Col(2)->SetWidth(30);
        Repaint();
        ASSERT_EQ(ForeignPixels(1, ui::clLime), 0);
        Col(2)->SetWidth(6);
        Repaint();
        EXPECT_EQ(ForeignPixels(1, ui::clLime), 0);
    }
}

}  // namespace
}  // namespace gridtest
