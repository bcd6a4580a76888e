// The edit buttons a column always shows in its data cells, on a raster: the row of buttons ends
// at the cell's right edge and leaves the grid line and the next column as they were, plain or
// flat, framed or not, with one button or several.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class CellButtonPixels : public DBGridTest {
protected:
    void SetUp() override {
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        DBGridTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(false);
        Grid->SetBounds(10, 10, 360, 150);
        Bind({u"id", u"name", u"born"});
        Grid->Columns()->Items(1)->SetWidth(110);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridTest::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
    void Repaint() {
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
    }
    uint32_t At(int X, int Y) {
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{X, Y}, Form);
        return raster->ScanLine(o.Y)[o.X] & 0x00FFFFFF;
    }
    // The pixels of columns X0 .. X1 - 1 over the rows of R.
    std::vector<uint32_t> Band(const TRect& R, int X0, int X1) {
        std::vector<uint32_t> out;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = X0; x < X1; ++x) out.push_back(At(x, y));
        return out;
    }
};

TEST_F(CellButtonPixels, TheButtonsEndAtTheCellsRightEdge) {
    const struct {
        bool Flat, Data3D;
        std::vector<int> Extra;  // widths of the extra buttons; below 1 takes the grid's button width
    } cases[] = {
        {false, false, {}},    {false, false, {12}},   {false, false, {12, 0}}, {true, false, {}},
        {true, false, {12}},   {true, false, {12, 0}}, {false, true, {12}},     {true, true, {}},
        {true, true, {12, 0}}, {false, false, {-5}},   {true, false, {12, -5}},
    };
    const int row = Grid->TitleRowCount();
    for (const auto& c : cases) {
        std::string what = std::string(c.Flat ? "flat" : "plain") + (c.Data3D ? " 3D" : "") + ", extra:";
        for (int w : c.Extra) what += " " + std::to_string(w);
        SCOPED_TRACE(what);
        Grid->SetFlat(c.Flat);
        TDBGridEhOptions eh = Grid->OptionsEh() - TDBGridEhOptions{dghData3D};
        if (c.Data3D) eh.Include(dghData3D);
        Grid->SetOptionsEh(eh);
        TColumnEh* col = Grid->Columns()->Items(1);
        col->SetButtonStyle(cbsEllipsis);
        col->EditButtons()->Clear();
        for (int w : c.Extra) {
            editors::TEditButtonEh* b = col->EditButtons()->Add();
            b->SetStyle(editors::ebsPlusEh);
            b->SetWidth(w);
        }
        col->SetAlwaysShowEditButton(false);
        Repaint();
        const TRect cell = Grid->SingleCellRect(2, row);
        // The grid line right of the cell and the start of the next column, as they are without buttons.
        const std::vector<uint32_t> beside = Band(cell, cell.Right, cell.Right + 4);
        const int room = col->EditButtonsWidth();
        const std::vector<uint32_t> left = Band(cell, cell.Right - room - 2, cell.Right - room);
        const std::vector<uint32_t> edge = Band(cell, cell.Right - 3, cell.Right);

        col->SetAlwaysShowEditButton(true);
        Repaint();
        ASSERT_EQ(Grid->SingleCellRect(2, row), cell);
        EXPECT_EQ(Band(cell, cell.Right, cell.Right + 4), beside);
        EXPECT_NE(Band(cell, cell.Right - 3, cell.Right), edge) << "the last button reaches the edge";
        EXPECT_EQ(Band(cell, cell.Right - room - 2, cell.Right - room), left) << "the text's room is left alone";
        col->SetAlwaysShowEditButton(false);
    }
}

}  // namespace
}  // namespace gridtest
