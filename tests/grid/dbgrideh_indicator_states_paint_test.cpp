// What the indicator column shows of the current record as a user works: the row glyph for
// browsing, editing, inserting and searching, with and without themes; the darker current row
// under themes; raised and sunken frames of plain cells; and which cells are drawn raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Messages.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

ui::TColorRef Rgb(ui::TColor C) { return ui::ColorToRGB(C); }

class IndicatorStatesTest : public DBGridPaintTest {
protected:
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridPaintTest::TearDown();
    }
    int CurrentGridRow() { return Grid->TitleRowCount() + Grid->DataLink()->ActiveRecord(); }
    // The 6 x 11 glyph box of the current row's indicator cell (no record numbers).
    TRect GlyphBox() {
        const TRect cell = CellRect(0, CurrentGridRow());
        const int x = 1 + (cell.Right - 11 + cell.Right - 6) / 2;
        const int y = (cell.Top + cell.Bottom - 11) / 2;
        return TRect{x, y, x + 6, y + 11};
    }
    // The image entries blitted into the glyph box.
    std::vector<int> EntriesDrawn() {
        std::vector<int> out;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Blit))
            if (r->Rect == GlyphBox()) out.push_back(r->SourceRect.Left / IndicatorImages()->Width());
        return out;
    }
    // The colours of the shaded rows drawn in the glyph box, top to bottom.
    std::vector<ui::TColorRef> ShadedRows() {
        const TRect box = GlyphBox();
        std::vector<std::pair<int, ui::TColorRef>> rows;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::PolyPolyline)) {
            if (r->Points.size() != 2 || r->Points[0].Y != r->Points[1].Y) continue;
            const ui::TPoint a = r->Points[0];
            if (a.Y >= box.Top && a.Y < box.Bottom && a.X == box.Left) rows.emplace_back(a.Y, Rgb(r->Pen.Color));
        }
        std::sort(rows.begin(), rows.end());
        std::vector<ui::TColorRef> out;
        for (const auto& [y, c] : rows) out.push_back(c);
        return out;
    }
    // The colours of the one-pixel fills along the cell's sides: top, left, bottom, right.
    std::vector<ui::TColorRef> Sides(const TRect& Cell) {
        const TRect sides[4] = {{Cell.Left, Cell.Top, Cell.Right, Cell.Top + 1},
                                {Cell.Left, Cell.Top, Cell.Left + 1, Cell.Bottom},
                                {Cell.Left, Cell.Bottom - 1, Cell.Right, Cell.Bottom},
                                {Cell.Right - 1, Cell.Top, Cell.Right, Cell.Bottom}};
        std::vector<ui::TColorRef> out(4, Rgb(ui::clNone));
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect))
            for (int i = 0; i < 4; ++i)
                if (r->Rect == sides[i]) out[static_cast<size_t>(i)] = Rgb(r->Color);
        return out;
    }
    // The colour of the last one-pixel row filled across the inside of a cell at Y.
    ui::TColorRef GradientRowAt(const TRect& Cell, int Y) {
        ui::TColorRef c = Rgb(ui::clNone);
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect))
            if (r->Rect.Top == Y && r->Rect.Height() == 1 && r->Rect.Left == Cell.Left + 1 &&
                r->Rect.Right == Cell.Right)
                c = Rgb(r->Brush.Color);
        return c;
    }
};

// The glyph tells the user what the current record is doing: under themes the browse and search
// arrows are shaded triangles, while the edit and insert marks always come from the images.
TEST_F(IndicatorStatesTest, TheRowGlyphFollowsWhatTheUserDoesWithTheRecord) {
    Grid->SetFlat(true);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
    ShowFocused({u"id", u"name"});
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    for (bool themes : {true, false}) {
        ui::ThemeServices().SetThemesEnabled(themes);
        PaintAll();
        if (themes) {
            const std::vector<ui::TColorRef> rows = ShadedRows();
            ASSERT_EQ(rows.size(), 11u);
            EXPECT_EQ(rows.back(), Rgb(ui::cl3DDkShadow));
            EXPECT_TRUE(EntriesDrawn().empty());
        } else {
            EXPECT_EQ(EntriesDrawn(), std::vector<int>{0});
        }

        // Typing into the cell puts the record in edit.
        ui::CharInput('x');
        Pump();
        ASSERT_EQ(People.DS->State(), db::dsEdit) << themes;
        PaintAll();
        EXPECT_EQ(EntriesDrawn(), std::vector<int>{1}) << themes;
        EXPECT_TRUE(ShadedRows().empty()) << themes;
        KeyWith({}, ui::VK_ESCAPE);
        KeyWith({}, ui::VK_ESCAPE);
        ASSERT_EQ(People.DS->State(), db::dsBrowse) << themes;

        // Insert adds a record before the current one.
        KeyWith({}, ui::VK_INSERT);
        ASSERT_EQ(People.DS->State(), db::dsInsert) << themes;
        PaintAll();
        EXPECT_EQ(EntriesDrawn(), std::vector<int>{2}) << themes;
        EXPECT_TRUE(ShadedRows().empty()) << themes;
        KeyWith({}, ui::VK_ESCAPE);
        ASSERT_EQ(People.DS->State(), db::dsBrowse) << themes;
    }

    // A search typed into a read-only grid: the arrow in the search colour.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
    for (bool themes : {true, false}) {
        ui::ThemeServices().SetThemesEnabled(themes);
        ui::CharInput(Cyr("б")[0]);
        Pump();
        ASSERT_TRUE(Grid->IncSearchActive()) << themes;
        PaintAll();
        if (themes) {
            const std::vector<ui::TColorRef> rows = ShadedRows();
            ASSERT_EQ(rows.size(), 11u);
            EXPECT_EQ(rows.front(), Rgb(IncSearchHighlightColor));
            EXPECT_EQ(rows.back(), Rgb(IncSearchHighlightColor));
        } else {
            EXPECT_EQ(EntriesDrawn(), std::vector<int>{6});
        }
        Grid->IncSearchStop();
    }
}

// Under themes the current row's indicator cell is a shade darker than the others: in a flat
// grid its gradient ends in the darkened fixed colour.
TEST_F(IndicatorStatesTest, TheCurrentRowsIndicatorIsDarkerUnderThemes) {
    Grid->SetFlat(true);
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    People.DS->Next();
    const int current = CurrentGridRow();
    const int other = current == Grid->TitleRowCount() ? current + 1 : Grid->TitleRowCount();
    PaintAll();
    const TRect cur = CellRect(0, current), oth = CellRect(0, other);
    EXPECT_EQ(GradientRowAt(cur, cur.Top + 1), Rgb(ui::clBtnHighlight));
    EXPECT_EQ(GradientRowAt(cur, cur.Bottom - 1), Rgb(ui::MixColors(Grid->FixedColor(), ui::clBlack, 10)));
    EXPECT_EQ(GradientRowAt(oth, oth.Bottom - 1), Rgb(Grid->FixedColor()));

    // Without themes every indicator cell is filled in the fixed colour.
    ui::ThemeServices().SetThemesEnabled(false);
    PaintAll();
    bool darkened = false;
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect))
        if (r->Rect.Left >= cur.Left && r->Rect.Right <= cur.Right && r->Rect.Top >= cur.Top &&
            r->Rect.Bottom <= cur.Bottom && Rgb(r->Color) == Rgb(ui::MixColors(Grid->FixedColor(), ui::clBlack, 10)))
            darkened = true;
    EXPECT_FALSE(darkened);
}

// Without themes and not flat, indicator cells are raised on all four sides; with everything
// selected they are sunk.
TEST_F(IndicatorStatesTest, PlainIndicatorCellsAreRaisedAndSunkWhenEverythingIsSelected) {
    ui::ThemeServices().SetThemesEnabled(false);
    Grid->SetFlat(false);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    PaintAll();
    const ui::TColorRef light = Rgb(ui::clBtnHighlight), shadow = Rgb(ui::clBtnShadow);
    const int row = Grid->TitleRowCount() + 1;
    EXPECT_EQ(Sides(CellRect(0, 0)), (std::vector<ui::TColorRef>{light, light, shadow, shadow}));
    EXPECT_EQ(Sides(CellRect(0, row)), (std::vector<ui::TColorRef>{light, light, shadow, shadow}));

    Grid->Selection()->SelectAll();
    PaintAll();
    const ui::TColorRef dark = Rgb(ui::cl3DDkShadow), lit = Rgb(ui::cl3DLight);
    EXPECT_EQ(Sides(CellRect(0, 0)), (std::vector<ui::TColorRef>{dark, dark, lit, lit}));
    EXPECT_EQ(Sides(CellRect(0, row)), (std::vector<ui::TColorRef>{dark, dark, lit, lit}));
}

// Under themes and not flat, raised cells look like toolbar buttons drawn one pixel past the
// cell on every side, over the cell's own colour: hot as a rule, pressed when everything is
// selected. Without themes they keep their raised edges.
TEST_F(IndicatorStatesTest, ThemedRaisedCellsLookLikeHotOrPressedToolbarButtons) {
    Grid->SetFlat(false);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    const ui::TColorRef hot = ui::RGB(229, 241, 251), pressed = ui::RGB(204, 228, 247);
    const int row = Grid->TitleRowCount() + 1;
    // The button's face fills the cell inside the button's one-pixel frame, over a ground that
    // covers the whole button.
    auto look = [&](int C, int R) {
        const TRect cell = CellRect(C, R);
        const TRect button{cell.Left - 1, cell.Top - 1, cell.Right + 1, cell.Bottom + 1};
        bool ground = false;
        ui::TColorRef face = Rgb(ui::clNone);
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect)) {
            if (r->Rect == button) ground = true;
            if (r->Rect == cell && ground) face = Rgb(r->Color);
        }
        return face;
    };
    PaintAll();
    EXPECT_EQ(look(0, 0), hot);
    EXPECT_EQ(look(1, 0), hot);
    EXPECT_EQ(look(0, row), hot);
    Grid->Selection()->SelectAll();
    PaintAll();
    EXPECT_EQ(look(0, 0), pressed);
    EXPECT_EQ(look(0, row), pressed);
    ui::ThemeServices().SetThemesEnabled(false);
    PaintAll();
    EXPECT_NE(look(0, 0), pressed);
    EXPECT_EQ(Sides(CellRect(0, 0))[0], Rgb(ui::cl3DDkShadow));
}

// Which cells are drawn raised, by the options that ask for it; a filter cell is never raised.
TEST_F(IndicatorStatesTest, CellsAreRaisedByTheOptionsOfTheirArea) {
    Grid->SetFooterRowCount(1);
    Grid->SetFrozenCols(1);
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    const int title = Grid->TitleRowCount() - 1;
    const int data = Grid->TitleRowCount();
    const int footer = Grid->RowCount();
    const TGridDrawState fixed{gdFixed}, plain{};
    struct Cell {
        const char* Name;
        int C, R;
        TGridDrawState State;
    } cells[] = {{"indicator", 0, data, fixed},
                 {"title", 1, title, fixed},
                 {"frozen", 1, data, plain},
                 {"data", 2, data, plain},
                 {"footer", 2, footer, plain}};
    struct Case {
        TDBGridEhOptions Options;
        std::vector<bool> Raised;  // in the order of cells
    } cases[] = {
        {{}, {false, false, false, false, false}},           {{dghFixed3D}, {true, true, false, false, false}},
        {{dghFooter3D}, {false, false, false, false, true}}, {{dghData3D}, {false, false, true, true, false}},
        {{dghFrozen3D}, {false, false, true, false, false}},
    };
    for (const Case& k : cases) {
        Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghFixed3D, dghFooter3D, dghData3D, dghFrozen3D} +
                           k.Options);
        for (size_t i = 0; i < std::size(cells); ++i) {
            const Cell& c = cells[i];
            EXPECT_EQ(Grid->IsCellDrawn3D(c.C, c.R, c.State), k.Raised[i]) << c.Name << " " << &k - cases;
        }
    }

    // With the filter row shown, a filterable column's filter cell is flat among raised titles.
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghFixed3D});
    Grid->STFilter()->SetVisible(true);
    Pump();
    const int filter = Grid->TitleRowCount() - 1;
    EXPECT_FALSE(Grid->IsCellDrawn3D(1, filter, fixed));
    EXPECT_TRUE(Grid->IsCellDrawn3D(1, filter - 1, fixed));
    EXPECT_TRUE(Grid->IsCellDrawn3D(0, filter, fixed));
    Col(0)->STFilter()->SetVisible(false);
    EXPECT_TRUE(Grid->IsCellDrawn3D(1, filter, fixed));
}


// The search glyph is made again in a new search colour; a colour that is the glyph's mask colour
// is moved off it, so the arrow stays visible.
TEST(IndicatorSearchGlyph, ARefreshRedrawsTheArrowInTheSearchColour) {
    const ui::TColor saved = IncSearchHighlightColor;
    ui::TBitmap b;
    b.SetSize(6, 11);
    struct Case {
        ui::TColor Search, Arrow;
    } cases[] = {{ui::clLime, ui::clLime}, {ui::clTeal, static_cast<ui::TColor>(0x7F7F00)}};
    for (const Case& c : cases) {
        IncSearchHighlightColor = c.Search;
        RefreshIncSearchIndicatorImage();
        EXPECT_EQ(IndicatorImages()->Count(), 7);
        b.Canvas()->Brush()->SetColor(ui::clBlue);
        b.Canvas()->FillRect(TRect{0, 0, 6, 11});
        IndicatorImages()->Draw(b.Canvas(), 0, 0, 6, true);
        EXPECT_EQ(Rgb(b.Canvas()->Pixel(1, 5)), Rgb(c.Arrow));
        EXPECT_EQ(Rgb(b.Canvas()->Pixel(5, 0)), Rgb(ui::clBlue));
    }
    IncSearchHighlightColor = saved;
    RefreshIncSearchIndicatorImage();
}

}  // namespace
}  // namespace gridtest
