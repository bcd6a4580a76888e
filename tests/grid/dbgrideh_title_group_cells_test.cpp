// The group cells of multi-level titles: in every look the group paints the whole band above its
// leaves, and its caption, drawn slice by slice in the cells it spans, stands at one place.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

struct TLook {
    const char* Name;
    bool Themes;
    bool Flat;
};
constexpr TLook Looks[] = {
    {"themed", true, false}, {"raised", false, false}, {"flat on themes", true, true}, {"flat", false, true}};

class TitleGroupCells : public DBGridTest {
protected:
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridTest::TearDown();
    }
    // Two columns under "Doc", one alone.
    void ShowGroup(const TLook& Look) {
        ui::ThemeServices().SetThemesEnabled(Look.Themes);
        Bind({u"id", u"name", u"born"});
        Grid->SetFlat(Look.Flat);
        Col(0)->Title()->SetCaption("Doc|Id");
        Col(1)->Title()->SetCaption("Doc|Name");
        Col(2)->Title()->SetCaption("Born");
        Grid->SetUseMultiTitle(true);
        Form->Show();
        Pump();
        Grid->UpdateWindow();
    }
    // The band of the group over the data column's cell, in grid coordinates.
    TRect GroupBand(int DataCol) {
        const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), 0);
        const int leafTop = cell.Bottom - Grid->LeafFieldArr()[static_cast<size_t>(DataCol)]->CellHeight + 1;
        return TRect{cell.Left, cell.Top, cell.Right, leafTop - 1};
    }
};

class TitleGroupPixels : public TitleGroupCells {
protected:
    void SetUp() override {
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        TitleGroupCells::SetUp();
    }
    void TearDown() override {
        TitleGroupCells::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
};

TEST_F(TitleGroupPixels, TheGroupCoversItsWholeBandInEveryLook) {
    for (const TLook& look : Looks) {
        SCOPED_TRACE(look.Name);
        Grid->Columns()->Clear();
        ShowGroup(look);
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        ASSERT_NE(raster, nullptr);
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        // Whatever stood there before must not show through.
        TRect band = GroupBand(0);
        band.Right = GroupBand(1).Right;
        TRect onForm = band;
        onForm.Offset(o.X, o.Y);
        constexpr uint32_t marker = 0x00FF00FF;
        for (int y = onForm.Top; y < onForm.Bottom; ++y)
            for (int x = onForm.Left; x < onForm.Right; ++x) raster->ScanLine(y)[x] = marker;
        Grid->Invalidate();
        Grid->UpdateWindow();
        int left = 0;
        for (int y = onForm.Top; y < onForm.Bottom; ++y)
            for (int x = onForm.Left; x < onForm.Right; ++x)
                if ((raster->ScanLine(y)[x] & 0x00FFFFFF) == marker) ++left;
        EXPECT_EQ(left, 0) << "pixels of the band left unpainted";
    }
}

class TitleGroupRecords : public TitleGroupCells {
protected:
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
};

TEST_F(TitleGroupRecords, TheCaptionStandsAtOnePlaceInEverySlice) {
    for (const TLook& look : Looks) {
        SCOPED_TRACE(look.Name);
        Grid->Columns()->Clear();
        ShowGroup(look);
        Surface()->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        std::vector<TRect> at;
        for (const ui::TDrawRecord* r : Surface()->OfKind(ui::TDrawOp::Text))
            if (r->Text == "Doc") at.push_back(r->Rect);
        ASSERT_EQ(at.size(), 2u) << "one slice in each of the two cells";
        EXPECT_EQ(at[0], at[1]);
        // Centred over both cells.
        const int mid = (GroupBand(0).Left + GroupBand(1).Right) / 2;
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        EXPECT_LE(std::abs((at[0].Left + at[0].Right) / 2 - o.X - mid), 2);
    }
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// A group knows whether the last paint drew it: scrolled out of view it is not drawn.
TEST_F(TitleGroupRecords, AGroupIsMarkedPaintedOnlyByAPaintThatDrewIt) {
    ShowGroup(Looks[1]);
    Col(2)->SetWidth(Grid->ClientWidth() * 2);
    Pump();
    THeadTreeNode* doc = Grid->LeafFieldArr()[0]->ParentNode;
    ASSERT_EQ(doc->Caption, "Doc");
    Grid->Invalidate();
    Grid->UpdateWindow();
    EXPECT_TRUE(doc->Painted);
    Grid->SetLeftCol(Grid->DataToGridCol(2));
    Grid->Invalidate();
    Grid->UpdateWindow();
    ASSERT_EQ(Grid->LeftCol(), Grid->DataToGridCol(2));
    ASSERT_EQ(Grid->LeafFieldArr()[0]->ParentNode, doc);
    EXPECT_FALSE(doc->Painted);
}

// A group slice reaches over the column line into the next cell, except at the right end of
// the frozen columns while the grid is scrolled: the line there parts the frozen cells from
// whatever has scrolled in beside them.
TEST_F(TitleGroupRecords, AGroupStopsAtTheFrozenEdgeWhileScrolled) {
    ui::ThemeServices().SetThemesEnabled(false);
    Bind({u"id", u"name", u"born"});
    Col(0)->Title()->SetCaption("Doc|Id");
    Col(1)->Title()->SetCaption("Doc|Name");
    Col(2)->Title()->SetCaption("Doc|Born");
    Grid->SetUseMultiTitle(true);
    Grid->SetFrozenCols(1);
    Col(2)->SetWidth(Grid->ClientWidth() * 2);
    Form->Show();
    Pump();
    const int frozen = Grid->DataToGridCol(0);
    ASSERT_EQ(frozen, Grid->FixedCols() - 1);
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled);
        Grid->SetLeftCol(scrolled ? Grid->FixedCols() + 1 : Grid->FixedCols());
        ASSERT_EQ(Grid->LeftCol() != Grid->FixedCols(), scrolled);
        Surface()->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        const TRect band = GroupBand(0);
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        int right = -1;
        for (const ui::TDrawRecord* r : Surface()->OfKind(ui::TDrawOp::FillRect))
            if (r->Rect.Left == band.Left + o.X && r->Rect.Top >= band.Top + o.Y && r->Rect.Bottom <= band.Bottom + o.Y)
                right = std::max(right, r->Rect.Right - o.X);
        EXPECT_EQ(right, band.Right + (scrolled ? 0 : 1));
    }
}

}  // namespace
}  // namespace gridtest
