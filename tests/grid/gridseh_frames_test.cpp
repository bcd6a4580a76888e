// The raised frames of fixed cells, plain and flat, and the lines of the contra areas with the
// colours the line-colour object gives them.
#include <gtest/gtest.h>

#include "grid_fixture.h"

using namespace gridtest;
using ui::TDrawOp;
using ui::TDrawRecord;

namespace {

class GridFrames : public GridTest {
protected:
    TPoint Origin() { return Grid->ClientToParent(TPoint{0, 0}, Form); }
    // The colours of the one-pixel fills drawn at a client rectangle, in drawing order.
    std::vector<ui::TColor> FillsAt(const TRect& R) {
        const TPoint o = Origin();
        const TRect at{R.Left + o.X, R.Top + o.Y, R.Right + o.X, R.Bottom + o.Y};
        std::vector<ui::TColor> out;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect))
            if (r->Rect == at) out.push_back(r->Color);
        return out;
    }
    // The colour of the grid line from A to B (client points), clNone when none was drawn.
    ui::TColor LineColor(TPoint A, TPoint B) {
        const TPoint o = Origin();
        ui::TColor found = ui::clNone;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::PolyPolyline))
            for (size_t i = 0; i + 1 < r->Points.size(); i += 2)
                if (r->Points[i] == TPoint{A.X + o.X, A.Y + o.Y} && r->Points[i + 1] == TPoint{B.X + o.X, B.Y + o.Y})
                    found = r->Pen.Color;
        return found;
    }
    static ui::TColor Rgb(ui::TColor C) { return ui::ColorToRGB(C); }
};

TEST_F(GridFrames, FixedCellsAreRaisedAndAMissingFixedLineWidensTheFrameOverIt) {
    Place();
    PaintAll();
    // Fixed cell (0, 2) lies at 0..64 x 50..74.
    const ui::TColor light = Rgb(ui::clBtnHighlight), shadow = Rgb(ui::clBtnShadow);
    EXPECT_EQ(FillsAt(TRect{0, 50, 64, 51}), std::vector<ui::TColor>{light});
    EXPECT_EQ(FillsAt(TRect{0, 50, 1, 74}), std::vector<ui::TColor>{light});
    EXPECT_EQ(FillsAt(TRect{63, 50, 64, 74}), std::vector<ui::TColor>{shadow});
    EXPECT_EQ(FillsAt(TRect{0, 73, 64, 74}), std::vector<ui::TColor>{shadow});
    EXPECT_TRUE(FillsAt(TRect{2, 2, 2 + 64, 2 + 24}).empty());

    // Vertical lines only in the data area: the fixed cells' frames cover the line beside them.
    Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopFixedVertLine});
    PaintAll();
    EXPECT_EQ(FillsAt(TRect{64, 50, 65, 74}), std::vector<ui::TColor>{shadow});
    EXPECT_EQ(FillsAt(TRect{0, 50, 65, 51}), std::vector<ui::TColor>{light});

    // No 3D look: no frames at all.
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopFixedVertLine});
    Grid->SetCtl3D(false);
    PaintAll();
    EXPECT_TRUE(FillsAt(TRect{0, 50, 64, 51}).empty());
    EXPECT_TRUE(FillsAt(TRect{63, 50, 64, 74}).empty());
}

TEST_F(GridFrames, AFlatFrameHidesItsFarSidesAndRaisesOnlyTheNearOnes) {
    Grid->SetFlat(true);
    EXPECT_EQ(Grid->DefaultLineColor(), ui::clGray);
    Place();
    PaintAll();
    const ui::TColor face = Rgb(Grid->FixedColor()), light = Rgb(ui::clBtnHighlight);
    EXPECT_EQ(FillsAt(TRect{0, 73, 64, 74}), std::vector<ui::TColor>{face});
    EXPECT_EQ(FillsAt(TRect{63, 50, 64, 74}), std::vector<ui::TColor>{face});
    EXPECT_EQ(FillsAt(TRect{0, 50, 64, 51}), std::vector<ui::TColor>{light});
    EXPECT_EQ(FillsAt(TRect{0, 50, 1, 74}), std::vector<ui::TColor>{light});
}

TEST_F(GridFrames, ContraLinesTakeTheirOwnColours) {
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(1);
    Place(400, 200);
    const TGridLayoutEh L = Grid->ComputeLayout();
    ASSERT_EQ(L.Horz.ContraStart, 334);
    ASSERT_EQ(L.Vert.ContraStart, 174);
    TGridLineColorsEh* c = Grid->GridLineColors();
    c->Colors[6] = ui::clRed;     // the line over the contra rows
    c->Colors[12] = ui::clBlue;   // the line before the contra columns
    c->Colors[7] = ui::clYellow;  // contra columns beside data rows
    c->Colors[14] = ui::clLime;   // the corner
    PaintAll();
    EXPECT_EQ(LineColor({0, 174}, {65, 174}), Rgb(ui::clRed)) << "under the fixed columns";
    EXPECT_EQ(LineColor({334, 0}, {334, 25}), Rgb(ui::clBlue)) << "beside the title rows";
    EXPECT_EQ(LineColor({334, 25}, {334, L.Vert.ScrollEnd}), Rgb(ui::clBlue)) << "beside the data rows";
    EXPECT_EQ(LineColor({399, 25}, {399, L.Vert.ScrollEnd}), Rgb(ui::clYellow));
    EXPECT_EQ(LineColor({399, 175}, {399, 200}), Rgb(ui::clLime)) << "the corner's own line";
    EXPECT_EQ(LineColor({335, 199}, {400, 199}), Rgb(ui::clLime));
    EXPECT_EQ(LineColor({334, 174}, {334, 200}), Rgb(ui::clBlue)) << "the corner's separators";
    EXPECT_EQ(LineColor({334, 174}, {400, 174}), Rgb(ui::clRed));
    EXPECT_TRUE(Drew(5, 5)) << "the corner cell";
    EXPECT_TRUE(Drew(0, 5));
    EXPECT_TRUE(Drew(5, 0));
}

}  // namespace
