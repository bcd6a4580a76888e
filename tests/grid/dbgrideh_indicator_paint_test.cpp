// The indicator column as the grid paints it: the shaded arrow and drop-down sign under themes,
// the dark cells of a whole-grid selection, record numbers and the record count, and the shared
// row glyphs drawn without themes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Messages.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

ui::TColorRef Rgb(ui::TColor C) { return ui::ColorToRGB(C); }

class IndicatorPaintTest : public DBGridPaintTest {
protected:
    void SetUp() override {
        DBGridPaintTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(true);
        // Flat: the cells are drawn straight onto the window's surface.
        Grid->SetFlat(true);
    }
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        ui::TPopupMenu::SetPresenter(nullptr);
        DBGridPaintTest::TearDown();
    }
    void Show() {
        Bind({u"id", u"name"});
        Form->Show();
        Pump();
    }
    int CurrentGridRow() { return Grid->TitleRowCount() + Grid->DataLink()->ActiveRecord(); }
    // The one-pixel rows of a shaded glyph inside Box, top to bottom: (y, first x, end x, colour).
    struct TSegment {
        int Y, X1, X2;
        ui::TColorRef Color;
    };
    std::vector<TSegment> SegmentsIn(const TRect& Box) {
        std::vector<TSegment> out;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::PolyPolyline)) {
            if (r->Points.size() != 2 || r->Points[0].Y != r->Points[1].Y) continue;
            const ui::TPoint a = r->Points[0], b = r->Points[1];
            if (a.Y < Box.Top || a.Y >= Box.Bottom || a.X < Box.Left || b.X > Box.Right) continue;
            out.push_back({a.Y, a.X, b.X, Rgb(r->Pen.Color)});
        }
        std::sort(out.begin(), out.end(), [](const TSegment& l, const TSegment& r) { return l.Y < r.Y; });
        return out;
    }
    // The arrow's box in the current row's indicator cell: 6 x 11, centred in the glyph area of
    // 11 pixels at the cell's right, one pixel further right without record numbers.
    TRect ArrowBox() {
        const TRect cell = CellRect(0, CurrentGridRow());
        const int x = 1 + (cell.Right - 11 + cell.Right - 6) / 2;
        const int y = (cell.Top + cell.Bottom - 11) / 2;
        return TRect{x, y, x + 6, y + 11};
    }
    bool FilledDark(const TRect& Cell) {
        const ui::TPoint mid{(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2};
        bool dark = false;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect))
            if (r->Rect.Contains(mid)) dark = Rgb(r->Brush.Color) == ui::RGB(64, 64, 64);
        return dark;
    }
    // Texts written in the band of an indicator cell (a number may be wider than the column).
    std::vector<std::string> TextsIn(const TRect& Cell) {
        std::vector<std::string> out;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Text))
            if (r->Rect.Left < Cell.Right && r->Rect.Top >= Cell.Top && r->Rect.Bottom <= Cell.Bottom)
                out.push_back(r->Text);
        return out;
    }
};

// Under themes the current-row arrow is a triangle of eleven rows shaded from a darker colour at
// the top to the base colour at the bottom; a selected current row takes the white arrow.
TEST_F(IndicatorPaintTest, TheThemedArrowIsShadedFromItsDarkTopToItsBaseBottom) {
    Show();
    PaintAll();
    const TRect box = ArrowBox();
    std::vector<TSegment> rows = SegmentsIn(box);
    ASSERT_EQ(rows.size(), 11u);
    for (int k = 0; k < 11; ++k) {
        const int last = k <= 5 ? k : (k <= 9 ? 10 - k : 0);
        EXPECT_EQ(rows[k].Y, box.Top + k);
        EXPECT_EQ(rows[k].X1, box.Left) << k;
        EXPECT_EQ(rows[k].X2, box.Left + last + 1) << k;
    }
    EXPECT_EQ(rows.front().Color, Rgb(ui::MixColors(ui::cl3DDkShadow, ui::clBlack, 30)));
    EXPECT_EQ(rows.back().Color, Rgb(ui::cl3DDkShadow));

    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    PaintAll();
    rows = SegmentsIn(box);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front().Color, Rgb(ui::MixColors(ui::clWhite, ui::clBlack, 7)));
    EXPECT_EQ(rows.back().Color, Rgb(ui::clWhite));

    // Without themes the selected arrow is the shared images' entry 5, at the arrow's place.
    ui::ThemeServices().SetThemesEnabled(false);
    PaintAll();
    EXPECT_TRUE(SegmentsIn(box).empty());
    std::vector<int> entries;
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Blit))
        if (r->Rect == box) entries.push_back(r->SourceRect.Left / IndicatorImages()->Width());
    EXPECT_EQ(entries, std::vector<int>{5});
}

TEST_F(IndicatorPaintTest, TheDropDownSignIsShadedFromItsDarkTopToItsBaseBottom) {
    Show();
    PaintAll();
    const TRect cell = CellRect(0, 0);
    // A triangle of four rows centred in the 12 pixels at the cell's right.
    const int x = (cell.Right - 12 + cell.Right - 7) / 2 + 1;
    const int y = (cell.Top + cell.Bottom - 7) / 2;
    const TRect sign{x, y, x + 8, y + 4};
    EXPECT_TRUE(SegmentsIn(sign).empty());
    // Switched on, the title cell is drawn again with the sign.
    Grid->IndicatorTitle()->SetShowDropDownSign(true);
    Surface()->Clear();
    Pump();
    Grid->UpdateWindow();
    const std::vector<TSegment> rows = SegmentsIn(sign);
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].Y, y + i);
        EXPECT_EQ(rows[i].X1, x + i);
        EXPECT_EQ(rows[i].X2, x + 8 - i);
    }
    EXPECT_EQ(rows.front().Color, Rgb(ui::MixColors(ui::cl3DDkShadow, ui::clBlack, 30)));
    EXPECT_EQ(rows.back().Color, Rgb(ui::cl3DDkShadow));
}

// The application's look (Flat, dghFixed3D, themes): the indicator's title runs from the
// highlight at its top to the fixed colour at its bottom, its bottom line is painted over in the
// fixed colour and only its top and left edges are raised.
TEST_F(IndicatorPaintTest, AFlatThemedFixedCellIsAGradientWithOnlyItsNearEdgesRaised) {
    Show();
    PaintAll();
    const TRect cell = CellRect(0, 0);
    // The gradient fills the cell inside its raised edges, one row at a time.
    std::vector<const TDrawRecord*> rows;
    bool topRaised = false, leftRaised = false, farEdge = false;
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::FillRect)) {
        const TRect& f = r->Rect;
        if (f.Top < cell.Top || f.Bottom > cell.Bottom || f.Left < cell.Left || f.Right > cell.Right) continue;
        const ui::TColorRef c = Rgb(r->Brush.Color);
        if (f.Height() == 1 && f.Left == cell.Left + 1) rows.push_back(r);
        if (f == TRect{cell.Left, cell.Top, cell.Right, cell.Top + 1} && c == Rgb(ui::clBtnHighlight)) topRaised = true;
        if (f == TRect{cell.Left, cell.Top, cell.Left + 1, cell.Bottom} && c == Rgb(ui::clBtnHighlight))
            leftRaised = true;
        if (c == Rgb(ui::clBtnShadow) || c == Rgb(ui::cl3DDkShadow)) farEdge = true;
    }
    ASSERT_EQ(static_cast<int>(rows.size()), cell.Height() - 1);
    EXPECT_EQ(Rgb(rows.front()->Brush.Color), Rgb(ui::clBtnHighlight));
    EXPECT_EQ(Rgb(rows.back()->Brush.Color), Rgb(Grid->FixedColor()));
    EXPECT_TRUE(topRaised);
    EXPECT_TRUE(leftRaised);
    bool bottomInFixed = false;
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::PolyPolyline)) {
        for (size_t i = 0; i + 1 < r->Points.size(); i += 2) {
            const ui::TPoint a = r->Points[i], b = r->Points[i + 1];
            if (a.X < cell.Left || a.X > cell.Right || a.Y < cell.Top || a.Y > cell.Bottom) continue;
            const ui::TColorRef c = Rgb(r->Pen.Color);
            if (a.Y == cell.Bottom - 1 && b.Y == a.Y && c == Rgb(Grid->FixedColor())) bottomInFixed = true;
            if (c == Rgb(ui::clBtnShadow) || c == Rgb(ui::cl3DDkShadow)) farEdge = true;
        }
    }
    EXPECT_TRUE(bottomInFixed);
    EXPECT_FALSE(farEdge);
}

// With everything selected every indicator cell is dark and the current row shows the arrow of a
// selected row.
TEST_F(IndicatorPaintTest, ASelectionOfTheWholeGridDarkensEveryIndicatorCell) {
    // Without themes the cells are filled in one colour and the arrow comes from the shared images.
    ui::ThemeServices().SetThemesEnabled(false);
    Show();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->Selection()->SelectAll();
    ASSERT_EQ(Grid->SelectionType(), gstAll);
    PaintAll();
    const int top = Grid->TitleRowCount();
    EXPECT_TRUE(FilledDark(CellRect(0, 0)));
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(FilledDark(CellRect(0, top + row))) << row;
    std::vector<int> entries;
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Blit))
        if (r->Rect == ArrowBox()) entries.push_back(r->SourceRect.Left / IndicatorImages()->Width());
    EXPECT_EQ(entries, std::vector<int>{5});
    Grid->Selection()->Clear();
    PaintAll();
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(FilledDark(CellRect(0, top + row))) << row;
}

// Record numbers stand left of the glyph area; the row being inserted has none yet, and the
// first footer row counts the records.
TEST_F(IndicatorPaintTest, RecordNumbersAndTheRecordCount) {
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghShowRecNo});
    Grid->SetFooterRowCount(2);
    Show();
    PaintAll();
    const int top = Grid->TitleRowCount();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(TextsIn(CellRect(0, top + row)), std::vector<std::string>{std::to_string(row + 1)}) << row;
    const int footer = Grid->RowCount();
    EXPECT_EQ(TextsIn(CellRect(0, footer)), std::vector<std::string>{"3"});
    EXPECT_TRUE(TextsIn(CellRect(0, footer + 1)).empty());
    // The numbers are a point smaller than the grid's font.
    ui::TFont smaller;
    smaller.SetSize(Grid->Font()->Size() - 1);
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Text))
        if (r->Text == "2") {
            EXPECT_EQ(r->Font.Height, smaller.Height());
        }

    People.DS->Last();
    People.DS->Append();
    PaintAll();
    EXPECT_TRUE(TextsIn(CellRect(0, CurrentGridRow())).empty());
    EXPECT_EQ(TextsIn(CellRect(0, Grid->RowCount())), std::vector<std::string>{"3"});
    People.DS->Cancel();
}

// Without themes the row glyphs come from the shared images: the arrow of a selected row is white
// and the one of a search in the search colour, each on a see-through ground.
TEST(IndicatorGlyphs, TheSelectedAndSearchArrowsStandOutOnTheirGround) {
    ui::TBitmap b;
    b.SetSize(6, 11);
    ui::TCustomImageList* images = IndicatorImages();
    struct Case {
        int Index;
        ui::TColor Arrow;
    } cases[] = {{0, ui::clBlack}, {5, ui::clWhite}, {6, IncSearchHighlightColor}};
    for (const Case& c : cases) {
        b.Canvas()->Brush()->SetColor(ui::clBlue);
        b.Canvas()->FillRect(TRect{0, 0, 6, 11});
        images->Draw(b.Canvas(), 0, 0, c.Index, true);
        // The tip row's first pixel is ink, the top-right corner ground.
        EXPECT_EQ(Rgb(b.Canvas()->Pixel(1, 5)), Rgb(c.Arrow)) << c.Index;
        EXPECT_EQ(Rgb(b.Canvas()->Pixel(5, 0)), Rgb(ui::clBlue)) << c.Index;
    }
}

TEST_F(IndicatorPaintTest, EveryGridSharesTheWorkBitmapUntilTheLastGoes) {
    const int users = GridWorkBitmapUsers();
    ASSERT_GE(users, 1) << "the fixture's grid";
    ui::TBitmap* shared = GridWorkBitmap();
    ASSERT_NE(shared, nullptr);
    auto* second = rtl::Create<TDBGridEh>(Form);
    EXPECT_EQ(GridWorkBitmapUsers(), users + 1);
    EXPECT_EQ(GridWorkBitmap(), shared);
    second->Free();
    EXPECT_EQ(GridWorkBitmapUsers(), users);
    EXPECT_EQ(GridWorkBitmap(), shared);
}

// A user opens the indicator title's menu and hides a column through "Visible columns"; the next
// time the menu shows it unchecked, and choosing it again brings it back.
TEST_F(IndicatorPaintTest, AColumnIsHiddenAndShownFromTheIndicatorTitleMenu) {
    Show();
    Grid->IndicatorTitle()->SetTitleButton(true);
    std::vector<std::string> seen;
    ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu* Menu, ui::TPoint) -> ui::TMenuItem* {
        ui::TMenuItem* columns = Menu->Items()->Find("Visible columns");
        if (!columns) return nullptr;
        ui::TMenuItem* name = columns->Find("name");
        seen.push_back(name && name->Checked() ? "checked" : "unchecked");
        return name;
    });
    const TRect title = Grid->SingleCellRect(0, 0);
    auto press = [&] {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, title.Left + 2, title.Top + 2));
        ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, title.Left + 2, title.Top + 2));
        Pump();
    };
    press();
    EXPECT_FALSE(Col(1)->Visible());
    press();
    EXPECT_TRUE(Col(1)->Visible());
    EXPECT_EQ(seen, (std::vector<std::string>{"checked", "unchecked"}));
}

class TRereadingStyle : public TDBGridEhStyle {
    RTL_CLASS(TRereadingStyle, TDBGridEhStyle)
public:
    void SystemColorsChanged() override {
        TDBGridEhStyle::SystemColorsChanged();
        ++Rereads;
    }
    int Rereads = 0;
};

// The notice arrives through the message loop, as the window system posts it.
TEST_F(IndicatorPaintTest, APostedSystemColourChangeReachesTheStyle) {
    auto style = rtl::Adopt(rtl::Create<TRereadingStyle>());
    const int before = style->Rereads;
    ui::PostMessage(style->HiddenWindow(), ui::WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(style->Rereads, before);
    Pump();
    EXPECT_EQ(style->Rereads, before + 1);
}

}  // namespace
}  // namespace gridtest
