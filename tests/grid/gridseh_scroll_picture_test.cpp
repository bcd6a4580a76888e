// A scroll moves what is already on the window and paints only what it uncovers; the picture it
// leaves must be the one a full repaint gives, in every scrolling mode and beside fixed and
// contra cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"

using namespace gridtest;

namespace {

// Each cell in a colour of its own with a dark mark in its top-left corner, so that a cell shown
// in the wrong place, or shifted inside its place, changes the picture.
class TColourGrid : public TTestGrid {
    RTL_CLASS(TColourGrid, TTestGrid)
public:
    using TTestGrid::TTestGrid;
    // The red channel is 40 + 17 × column and the green channel is 60 + 5 × row, both cast to
    // uint8_t, so they wrap modulo 256; for example, cell (3,4) is RGB(91,80,200). The black 4 × 3
    // mark at (+2,+2) shows any shift within a cell.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override {
        TTestGrid::Drawn.push_back({ACol, ARow});
        (void)AState;
        ui::TCanvas* c = Canvas();
        c->Brush()->SetColor(ui::TColor(ui::RGB(uint8_t(40 + ACol * 17), uint8_t(60 + ARow * 5), 200)));
        c->FillRect(ARect);
        c->Brush()->SetColor(ui::clBlack);
        c->FillRect(TRect{ARect.Left + 2, ARect.Top + 2, ARect.Left + 6, ARect.Top + 5});
    }
};

class GridScrollPicture : public GridTest {
protected:
    // The factory is set before the fixture's SetUp so the form gets a raster surface. The
    // fixture's grid is then swapped for a TColourGrid without a border.
    void SetUp() override {
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        GridTest::SetUp();
        Grid->Free();
        Grid = rtl::Create<TColourGrid>(Form);
        Grid->SetBorderStyle(ui::TBorderStyle::bsNone);
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        GridTest::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
    // Pending messages and paints are flushed first. The grid's client area is then copied row by
    // row from the form's raster, with the top byte masked off.
    std::vector<uint32_t> Picture() {
        Pump();
        Grid->UpdateWindow();
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
        std::vector<uint32_t> px;
        for (int y = 0; y < Grid->ClientHeight(); ++y)
            for (int x = 0; x < Grid->ClientWidth(); ++x) px.push_back(raster->ScanLine(o.Y + y)[o.X + x] & 0xFFFFFF);
        return px;
    }
    // How the picture after a scroll differs from a full repaint (pixels, their bounds, the first
    // pair of colours), or "same".
    std::string DifferenceFromRepaint() {
        // The scrolled picture must be taken before Invalidate, because the second capture
        // overwrites it with a full repaint of the same state.
        const std::vector<uint32_t> scrolled = Picture();
        Grid->Invalidate();
        const std::vector<uint32_t> repainted = Picture();
        const int w = Grid->ClientWidth();
        // The bounds start at 99999 and -1 so that the first differing pixel sets them.
        int n = 0, x0 = 99999, y0 = 99999, x1 = -1, y1 = -1;
        std::string first;
        for (size_t i = 0; i < scrolled.size(); ++i)
            if (scrolled[i] != repainted[i]) {
                // i runs row by row over a client-width picture, so x = i mod w and y = i / w.
                const int x = int(i) % w, y = int(i) / w;
                if (first.empty()) first = std::to_string(scrolled[i]) + " vs " + std::to_string(repainted[i]);
                ++n;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        if (n == 0) return "same";
        return std::to_string(n) + " px in " + std::to_string(x0) + "," + std::to_string(y0) + "-" +
               std::to_string(x1) + "," + std::to_string(y1) + " " + first;
    }
    // The dotted focus rectangle follows a pattern fixed to the window, which a scroll shifts
    // by design: the grid stays without the focus, and the bars do not give it.
    void PlaceUnfocused() {
        Grid->SetTabStop(false);
        PlaceWithFocusElsewhere(360, 180);  // clear of the edit below
        // An ASSERT inside a void helper ends only the helper, so the calling test goes on after a
        // failure here.
        ASSERT_FALSE(Grid->Focused());
    }
    void Bar(ui::UINT Msg, int Code, int Pos = 0) {
        // The scroll code goes in the low word of wParam and the position in the high word, as in
        // a scroll bar message.
        Grid->Perform(Msg, ui::MakeWParam(uint16_t(Code), uint16_t(Pos)), 0);
    }
};

// The cases run in order on one grid, each starting where the last one left it. Every case must
// change LeftCol or TopRow, or the comparison would prove nothing.
TEST_F(GridScrollPicture, EveryScrollLeavesThePictureOfAFullRepaint) {
    struct TCase {
        const char* Name;
        std::function<void()> Scroll;
    };
    const TCase cases[] = {
        {"a row down", [&] { Bar(ui::WM_VSCROLL, ui::SB_LINEDOWN); }},
        {"a page down", [&] { Bar(ui::WM_VSCROLL, ui::SB_PAGEDOWN); }},
        {"a column right", [&] { Bar(ui::WM_HSCROLL, ui::SB_LINEDOWN); }},
        {"a column left", [&] { Bar(ui::WM_HSCROLL, ui::SB_LINEUP); }},
        {"a cell below and right of the shown ones",
         [&] {
             const TGridLayoutEh L = Grid->ComputeLayout();
             // One column and two rows past the last whole ones lie off screen, so FocusCell has
             // to scroll both ways.
             Grid->FocusCell(L.Horz.LastWholeCell + 1, L.Vert.LastWholeCell + 2, true);
         }},
        {"a cell above and left of the shown ones",
         [&] { Grid->FocusCell(Grid->LeftCol() - 1, Grid->TopRow() - 1, true); }},
        {"to the end", [&] { Bar(ui::WM_VSCROLL, ui::SB_BOTTOM); }},
        {"to the start", [&] { Bar(ui::WM_VSCROLL, ui::SB_TOP); }},
    };
    Grid->SetColCount(14);
    Grid->SetRowCount(40);
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(1);
    Grid->SetScrollBars(ui::TScrollStyle::ssBoth);
    PlaceUnfocused();
    // Starting at (3,4) leaves room for the later case that focuses a cell above and to the left
    // of the shown ones.
    Grid->FocusCell(3, 4, true);
    Picture();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGridCoord before{Grid->LeftCol(), Grid->TopRow()};
        const TGridCoord after = [&] {
            c.Scroll();
            return TGridCoord{Grid->LeftCol(), Grid->TopRow()};
        }();
        EXPECT_FALSE(after == before) << "the case scrolls";
        EXPECT_EQ(DifferenceFromRepaint(), "same");
    }
}

TEST_F(GridScrollPicture, PixelAndOneColumnScrollsLeaveThePictureOfAFullRepaint) {
    struct TCase {
        const char* Name;
        int Cols;
        int Code;
    };
    const TCase cases[] = {
        {"whole rows, a step right", 14, ui::SB_LINEDOWN}, {"whole rows, another step right", 14, ui::SB_LINEDOWN},
        {"whole rows, a page right", 14, ui::SB_PAGEDOWN}, {"whole rows, a step left", 14, ui::SB_LINEUP},
        {"one column, a step right", 1, ui::SB_LINEDOWN},  {"one column, a page right", 1, ui::SB_PAGEDOWN},
        {"one column, a step left", 1, ui::SB_LINEUP},
    };
    Grid->SetRowCount(40);
    Grid->SetContraRowCount(1);
    Grid->SetScrollBars(ui::TScrollStyle::ssBoth);
    int cols = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Columns and options are rebuilt only when the column count changes, so steps of the same
        // kind continue from one another. The single 900-pixel column is wider than the grid.
        if (c.Cols != cols) {
            cols = c.Cols;
            Grid->SetColCount(cols);
            if (cols == 1) {
                Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopRowSelect});
                Grid->SetColWidths(0, 900);
            } else {
                Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
            }
            // The grid is placed only once, in the first case, and later cases reuse it.
            if (!Grid->Parent()) PlaceUnfocused();
            Grid->Invalidate();
            Picture();
        }
        // Under row selection the grid scrolls by pixels, and with one wide column it scrolls
        // within that column. Their sum changes in either mode.
        const int before = Grid->HorzPixelPos() + Grid->SingleColumnOffset();
        Bar(ui::WM_HSCROLL, c.Code);
        EXPECT_NE(Grid->HorzPixelPos() + Grid->SingleColumnOffset(), before) << "the case scrolls";
        EXPECT_EQ(DifferenceFromRepaint(), "same");
    }
}

TEST_F(GridScrollPicture, ANewFirstColumnAndRowAtOnceFromAPartlyScrolledColumn) {
    Grid->SetColCount(14);
    Grid->SetRowCount(40);
    Grid->SetScrollBars(ui::TScrollStyle::ssBoth);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopRowSelect});
    PlaceUnfocused();
    Picture();
    for (int step : {1, -1}) {
        SCOPED_TRACE(step);
        // A step right under row selection leaves the first column partly scrolled (DataOffset
        // nonzero). MoveTopLeft then jumps one column and two rows, resetting the offset to 0.
        // Step -1 goes back the same way.
        Bar(ui::WM_HSCROLL, ui::SB_LINEDOWN);
        ASSERT_NE(Grid->DataOffset(), 0);
        Picture();
        Grid->MoveTopLeft(Grid->LeftCol() + step, Grid->TopRow() + 2 * step);
        EXPECT_EQ(Grid->DataOffset(), 0);
        EXPECT_EQ(DifferenceFromRepaint(), "same");
    }
}

}  // namespace
