// The title-button handler: asked for every title cell whose column has a field, it decides the
// cell's colour, the caption's font and the sort marker drawn, and learns whether the button is
// held down.
#include <gtest/gtest.h>

#include <vector>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

// The fixture binds id and name, adds a column on no field, makes the name title a button, and
// installs a button-parameter handler that records each call's column and IsDown flag but changes
// font, background and sort marker only for the name column. Tests paint the grid, then check the
// recorded calls against what the recording surface holds in each title cell. InTitle picks draw
// records by where they start, and TitleCentre gives the screen point that mouse input needs.
// Themes are off for every test and are turned back on in TearDown.
class TitleButtonParams : public DBGridPaintTest {
protected:
    void SetUp() override {
        DBGridPaintTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(false);
        Bind({u"id", u"name"});
        // A column on no field is never asked about.
        Grid->Columns()->Add()->Title()->SetCaption("free");
        // Only the name title is a button, so the pressed test can expect IsDown on name and never
        // on id.
        Col(1)->Title()->SetTitleButton(true);
        Grid->OnGetBtnParams = [this](rtl::TObject*, TColumnEh* Column, ui::TFont* AFont, ui::TColor& Background,
                                      TSortMarkerEh& SortMarker, bool IsDown) {
            Calls.push_back({Column, IsDown});
            // Every other column keeps its defaults, which is why the id title must show no marker
            // glyph.
            if (Column != Col(1)) return;
            AFont->SetColor(ui::clRed);
            Background = ui::clYellow;
            SortMarker = smUpEh;
        };
        ShowRows(2);
    }
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridPaintTest::TearDown();
    }
    std::vector<const TDrawRecord*> InTitle(int GridCol, TDrawOp Op) {
        std::vector<const TDrawRecord*> out;
        const TRect cell = CellRect(GridCol, 0);
        for (const TDrawRecord* r : Surface()->OfKind(Op))
            if (r->Rect.Left >= cell.Left && r->Rect.Left < cell.Right && r->Rect.Top >= cell.Top &&
                r->Rect.Top < cell.Bottom)
                out.push_back(r);
        return out;
    }
    TPoint TitleCentre(int GridCol) {
        const TRect r = Grid->SingleCellRect(GridCol, 0);
        return Grid->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    struct TCall {
        TColumnEh* Column;
        bool IsDown;
    };
    std::vector<TCall> Calls;
};

TEST_F(TitleButtonParams, TheHandlerColoursTheCellFontAndMarker) {
    Calls.clear();
    PaintAll();
    // Asked twice for each title on a field: once for the marker area, once for the caption.
    int name = 0, id = 0;
    for (const TCall& c : Calls) {
        EXPECT_NE(c.Column, Col(2));
        name += c.Column == Col(1);
        id += c.Column == Col(0);
        EXPECT_FALSE(c.IsDown);
    }
    EXPECT_EQ(name, 2);
    EXPECT_EQ(id, 2);

    const int nameCol = Grid->DataToGridCol(1);
    bool red = false;
    for (const TDrawRecord* r : InTitle(nameCol, TDrawOp::Text))
        if (r->Text == "name") red = ui::ColorToRGB(r->Color) == ui::ColorToRGB(ui::clRed);
    EXPECT_TRUE(red) << "the caption takes the handler's font";
    bool yellow = false;
    for (const TDrawRecord* r : InTitle(nameCol, TDrawOp::FillRect))
        yellow = yellow || ui::ColorToRGB(r->Brush.Color) == ui::ColorToRGB(ui::clYellow);
    for (const TDrawRecord* r : InTitle(nameCol, TDrawOp::Text))
        yellow = yellow || ui::ColorToRGB(r->Background) == ui::ColorToRGB(ui::clYellow);
    EXPECT_TRUE(yellow) << "the cell takes the handler's background";
    int glyphs = 0;
    for (const TDrawRecord* r : InTitle(nameCol, TDrawOp::Blit))
        glyphs += r->Rect.Width() == SortMarkerImages()->Width() && r->Rect.Height() == SortMarkerImages()->Height();
    EXPECT_EQ(glyphs, 1) << "the handler's marker is drawn";
    EXPECT_TRUE(InTitle(Grid->DataToGridCol(0), TDrawOp::Blit).empty());
}

TEST_F(TitleButtonParams, APressedButtonIsReportedDown) {
    // Clears any earlier click, so this press cannot be read as a double click.
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, TitleCentre(Grid->DataToGridCol(1)));
    Pump();
    Calls.clear();
    PaintAll();
    bool nameDown = false, idDown = false;
    for (const TCall& c : Calls) {
        if (c.Column == Col(1)) nameDown = nameDown || c.IsDown;
        if (c.Column == Col(0)) idDown = idDown || c.IsDown;
    }
    EXPECT_TRUE(nameDown);
    EXPECT_FALSE(idDown);
    // Releasing the button leaves no title held down for later tests.
    ui::MouseInput(ui::WM_LBUTTONUP, TitleCentre(Grid->DataToGridCol(1)));
    Pump();
}

}  // namespace
}  // namespace gridtest
