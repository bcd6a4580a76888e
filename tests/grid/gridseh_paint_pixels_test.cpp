// The base grid's picture on a raster: where its lines fall and in which colour, and how the
// current cell looks with and without the focus.
#include <gtest/gtest.h>

#include <memory>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

class GridPixels : public GridTest {
protected:
    void SetUp() override {
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        GridTest::SetUp();
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        GridTest::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
    void Repaint() {
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
    }
    // The colour at a client point of the grid.
    uint32_t At(int X, int Y) {
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        const TPoint o = Grid->ClientToParent(TPoint{X, Y}, Form);
        return raster->ScanLine(o.Y)[o.X] & 0x00FFFFFF;
    }
    static uint32_t Pixel(ui::TColor C) {
        const ui::TColorRef c = ui::ColorToRGB(C);
        return (uint32_t(ui::GetRValue(c)) << 16) | (uint32_t(ui::GetGValue(c)) << 8) | ui::GetBValue(c);
    }
    // A point low in data row R, below the text DrawCell writes.
    int LowIn(int R) { return Grid->SingleCellRect(1, R).Bottom - 3; }
};

TEST_F(GridPixels, LinesFillTheirBandAfterEachCellInTheirAreasColour) {
    struct TCase {
        const char* Name;
        int Width;
        bool DataVertLines;
    };
    for (const TCase& c : {TCase{"thin", 1, true}, TCase{"three pixels", 3, true}, TCase{"data lines off", 3, false}}) {
        SCOPED_TRACE(c.Name);
        Grid->SetGridLineWidth(c.Width);
        TGridOptionsEh o = Grid->GridOptions() + TGridOptionsEh{gopVertLine};
        if (!c.DataVertLines) o.Exclude(gopVertLine);
        Grid->SetGridOptions(o);
        Place(400, 200);
        Repaint();
        const uint32_t background = Pixel(Grid->Color());
        const uint32_t line = Pixel(Grid->GridLineColors()->AreaLineColor(1, 1));
        ASSERT_NE(line, background);
        // The band after data column 1 (64 wide, starting after column 0 and its band).
        const int bandStart = 64 + c.Width + 64;
        const int y = LowIn(3);
        EXPECT_EQ(At(bandStart - 1, y), background);
        for (int x = bandStart; x < bandStart + c.Width; ++x)
            EXPECT_EQ(At(x, y), c.DataVertLines ? line : background) << x;
        EXPECT_EQ(At(bandStart + c.Width, y), background);
        // The fixed column's line keeps its own colour whatever the data lines do.
        EXPECT_EQ(At(64, y), Pixel(Grid->GridLineColors()->AreaLineColor(0, 3)));
    }
}

TEST_F(GridPixels, TheCurrentCellIsHighlightedWithoutFocusAndFramedWithIt) {
    PlaceWithFocusElsewhere(400, 200);
    Repaint();
    const TRect cell = Grid->SingleCellRect(1, 1);
    EXPECT_EQ(At(cell.Left + 40, cell.Bottom - 3), Pixel(ui::clHighlight));
    EXPECT_EQ(At(cell.Left + 40, cell.Top), Pixel(ui::clHighlight));

    Grid->SetFocus();
    Pump();
    Repaint();
    EXPECT_EQ(At(cell.Left + 40, cell.Bottom - 3), Pixel(Grid->Color()));
    // The dotted focus frame runs along the cell's edge.
    int framed = 0;
    for (int x = cell.Left; x < cell.Right; ++x) framed += At(x, cell.Top) != Pixel(Grid->Color());
    EXPECT_GT(framed, 0);
    EXPECT_LT(framed, cell.Width());
}

}  // namespace
