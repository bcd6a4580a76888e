// The grid unit's shared colour rules and small routines: the style's highlight colours on deep
// and 256-colour screens, integer values of numeric fields, the nested wait cursor, text
// measuring, font attributes, the mirrored canvas, the drop-down box without an owner's grid,
// and the unit's start-up and end.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

ui::TColorRef Rgb(ui::TColor C) { return ui::ColorToRGB(C); }

class GridHighlightTest : public DBGridTest {
protected:
    // Shows the form with the focus on another control, so the grid paints unfocused.
    void FocusAnotherControl() {
        auto* other = rtl::Create<ui::TEdit>(Form);
        other->SetParent(Form);
        Form->Show();
        Pump();
        other->SetFocus();
        Pump();
    }
    void TearDown() override {
        CurrentGridStyle()->SetScreenNumColors(SavedColors);
        CurrentGridStyle()->SetLightenSelection(true);
        DBGridTest::TearDown();
    }
    // A selected cell of the row below the current one, as the data painter asks about it.
    bool Highlight(ui::TColor& Background, ui::TFont* Font) {
        TGridDrawState state{gdSelected};
        const int row = Grid->Row() + 1;
        return CurrentGridStyle()->GetDataCellHighlight(Grid, 2, row, 1, row - Grid->TitleRowCount(), state, Font,
                                                        Background);
    }
    int SavedColors = CurrentGridStyle()->ScreenNumColors();
};

TEST_F(GridHighlightTest, HighlightedCellsByFocusAndScreenDepth) {
    Bind({u"id", u"name", u"born"});
    TDBGridOptions options = Grid->Options();
    options.Include(dgAlwaysShowSelection);
    Grid->SetOptions(options);
    FocusAnotherControl();
    ASSERT_FALSE(Grid->Focused());
    TDBGridEhStyle* style = CurrentGridStyle();
    const ui::TColor base = ui::clWindow;
    auto font = rtl::Adopt(rtl::Create<ui::TFont>());

    // Not focused: the button face on 256 colours, a shade toward the button shadow above.
    style->SetScreenNumColors(256);
    ui::TColor bg = base;
    ASSERT_TRUE(Highlight(bg, font.get()));
    EXPECT_EQ(bg, ui::clBtnFace);
    style->SetScreenNumColors(-1);
    bg = base;
    ASSERT_TRUE(Highlight(bg, font.get()));
    EXPECT_EQ(bg, BlendTowardGlass(base, ui::clBtnShadow, false));

    // Focused: plain highlight on 256 colours or without lightening, a lightened one otherwise.
    Grid->SetFocus();
    Pump();
    ASSERT_TRUE(Grid->Focused());
    bg = base;
    ASSERT_TRUE(Highlight(bg, font.get()));
    EXPECT_EQ(bg, BlendTowardGlass(base, ui::clHighlight, true));
    style->SetScreenNumColors(256);
    font->SetColor(ui::clWindowText);
    bg = base;
    ASSERT_TRUE(Highlight(bg, font.get()));
    EXPECT_EQ(bg, ui::clHighlight);
    EXPECT_EQ(font->Color(), ui::clHighlightText);
    style->SetScreenNumColors(-1);
    style->SetLightenSelection(false);
    bg = base;
    ASSERT_TRUE(Highlight(bg, font.get()));
    EXPECT_EQ(bg, ui::clHighlight);

    // A cell neither selected nor in a selected row keeps its colours.
    TGridDrawState plain;
    bg = base;
    EXPECT_FALSE(style->GetDataCellHighlight(Grid, 2, Grid->Row() + 1, 1, Grid->Row() + 1 - Grid->TitleRowCount(),
                                             plain, font.get(), bg));
    EXPECT_EQ(bg, base);
}

TEST_F(GridHighlightTest, SelectedFixedCellsAreDarkGreyUnlessTheyAreOwnColouredFooters) {
    Bind({u"id", u"name"});
    FocusAnotherControl();
    TDBGridEhStyle* style = CurrentGridStyle();
    auto font = rtl::Adopt(rtl::Create<ui::TFont>());
    ui::TColor bg = ui::clBtnFace;
    EXPECT_FALSE(style->GetSelectedFixedCellColors(Grid, 1, 0, font.get(), bg, false, fcaTitle));
    EXPECT_EQ(bg, ui::clBtnFace);
    for (TFixedCellAreaEh area : {fcaIndicator, fcaTitle, fcaFilter}) {
        bg = ui::clBtnFace;
        font->SetColor(ui::clWindowText);
        EXPECT_TRUE(style->GetSelectedFixedCellColors(Grid, 1, 0, font.get(), bg, true, area));
        EXPECT_EQ(Rgb(bg), ui::RGB(64, 64, 64)) << area;
        EXPECT_EQ(font->Color(), ui::clWhite) << area;
    }
    // A footer in the fixed colour is dark too; one of its own colour follows the focus rules.
    Grid->SetFooterColor(Grid->FixedColor());
    bg = ui::clBtnFace;
    style->GetSelectedFixedCellColors(Grid, 1, 0, font.get(), bg, true, fcaFooter);
    EXPECT_EQ(Rgb(bg), ui::RGB(64, 64, 64));
    Grid->SetFooterColor(ui::clWindow);
    style->SetScreenNumColors(256);
    bg = ui::clWindow;
    EXPECT_TRUE(style->GetSelectedFixedCellColors(Grid, 1, 0, font.get(), bg, true, fcaFooter));
    EXPECT_EQ(bg, ui::clBtnFace);
}

// ---------------------------------------------------------------------------------------------
// Routines

TEST(GridRoutines, FieldValueAsIntegerTakesNumbersThatFitAndTheDefaultOtherwise) {
    memdstest::TFixture f(
        {{u"big", store::mdtInt64, 8},
         {u"real", store::mdtFloat, 8},
         {u"money", store::mdtCurrency, 8},
         {u"amount", store::mdtBCD, 34, 10, false, false, 2},
         {u"name", store::mdtString, 11, 10}},
        {{Variant(int64_t(1234567)), Variant(12.75), Variant(-3.5), Variant(42.0), Variant(AnsiString("7"))},
         {Variant(int64_t(5000000000)), Variant(3e10), Variant(-4e9), Variant(9e12), Variant(AnsiString("8"))},
         {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()}});
    f.DS->Open();
    struct Case {
        int Big, Real, Money, Amount, Name;
    } expected[] = {{1234567, 12, -3, 42, -1}, {-1, -1, -1, -1, -1}, {0, 0, 0, -1, -1}};
    for (const Case& e : expected) {
        EXPECT_EQ(FieldValueAsInteger(f.F("big"), -1), e.Big) << f.DS->RecNo();
        EXPECT_EQ(FieldValueAsInteger(f.F("real"), -1), e.Real) << f.DS->RecNo();
        EXPECT_EQ(FieldValueAsInteger(f.F("money"), -1), e.Money) << f.DS->RecNo();
        EXPECT_EQ(FieldValueAsInteger(f.F("amount"), -1), e.Amount) << f.DS->RecNo();
        EXPECT_EQ(FieldValueAsInteger(f.F("name"), -1), e.Name) << f.DS->RecNo();
        f.DS->Next();
    }
}

class GridWaitCursorTest : public uitest::UiTest {
protected:
    void TearDown() override {
        ui::Screen()->SetCursor(ui::crDefault);
        UiTest::TearDown();
    }
};

TEST_F(GridWaitCursorTest, NestedWaitsShowTheHourglassUntilTheOuterEnd) {
    ui::Screen()->SetCursor(ui::crHandPoint);
    EndWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHandPoint);
    BeginWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHourGlass);
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHourGlass);
    EndWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crHandPoint);
    // A further end finds the count at 0 and leaves the cursor alone.
    ui::Screen()->SetCursor(ui::crCross);
    EndWaitCursor();
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crCross);
}

// Font height 10: every character 5 pixels wide, 10 high.
struct Canvas10 {
    ui::TRecordingSurface Surface{400, 200};
    ui::TCanvas Canvas{&Surface};
    Canvas10() { Canvas.Font()->SetHeight(10); }
};

TEST(GridRoutines, TextOverflowsMeasuresInsideTheMarginsAndWrapsWhenAsked) {
    Canvas10 c;
    int w = 0, h = 0;
    // "abcd" is 20 wide: the box is the rect's width less the margin and 2.
    EXPECT_FALSE(TextOverflows(0, &c.Canvas, 3, 0, false, TRect{0, 0, 25, 10}, "abcd", w, h));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_TRUE(TextOverflows(0, &c.Canvas, 3, 0, false, TRect{0, 0, 24, 10}, "abcd", w, h));
    // Too high: one line of 10 in a rect of 8 less a margin of 0, plus 1.
    EXPECT_TRUE(TextOverflows(0, &c.Canvas, 0, 0, false, TRect{0, 0, 100, 8}, "abcd", w, h));
    EXPECT_FALSE(TextOverflows(0, &c.Canvas, 0, 1, false, TRect{0, 0, 100, 10}, "abcd", w, h));
    // Word wrap breaks the text into the box's width, two lines high.
    EXPECT_TRUE(TextOverflows(0, &c.Canvas, 0, 0, true, TRect{0, 0, 22, 12}, "ab cd", w, h));
    EXPECT_EQ(h, 20);
    EXPECT_FALSE(TextOverflows(0, &c.Canvas, 0, 0, true, TRect{0, 0, 22, 20}, "ab cd", w, h));
    // A '&' is a character like any other, for both routines.
    EXPECT_EQ(MeasureTextWidth(&c.Canvas, "a&b"), 15);
    EXPECT_TRUE(TextOverflows(0, &c.Canvas, 0, 0, false, TRect{0, 0, 16, 10}, "a&b", w, h));
    EXPECT_EQ(w, 15);
}

TEST(GridRoutines, FontAttributesComeBackAsSaved) {
    auto font = rtl::Adopt(rtl::Create<ui::TFont>());
    font->SetName("Arial");
    font->SetHeight(-13);
    font->SetStyle({ui::fsBold});
    font->SetColor(ui::clNavy);
    font->SetCharset(ui::RUSSIAN_CHARSET);
    font->SetPitch(ui::fpFixed);
    TFontAttributesEh saved;
    SaveFontAttributes(font.get(), saved);
    const ui::TFontData data = font->Data();
    font->SetName("Courier New");
    font->SetHeight(-20);
    font->SetStyle({ui::fsItalic});
    font->SetColor(ui::clRed);
    font->SetCharset(ui::ANSI_CHARSET);
    font->SetPitch(ui::fpVariable);
    RestoreFontAttributes(saved, font.get());
    EXPECT_EQ(font->Data(), data);
    EXPECT_EQ(font->Color(), ui::clNavy);
    // Nothing differs: no change is announced.
    int changes = 0;
    font->OnChange = [&](rtl::TObject*) { ++changes; };
    RestoreFontAttributes(saved, font.get());
    EXPECT_EQ(changes, 0);
}

TEST(GridRoutines, MirroredCanvasRunsFromTheRightEdgeAndBack) {
    Canvas10 c;
    MapCanvasRightToLeft(&c.Canvas, true, 200, 100);
    EXPECT_EQ(c.Canvas.LPtoDP(TPoint{0, 5}).X, 200);
    EXPECT_EQ(c.Canvas.LPtoDP(TPoint{30, 5}).X, 170);
    EXPECT_EQ(c.Canvas.LPtoDP(TPoint{30, 5}).Y, 5);
    MapCanvasRightToLeft(&c.Canvas, false, 200, 100);
    EXPECT_EQ(c.Canvas.LPtoDP(TPoint{30, 5}).X, 30);
    EXPECT_EQ(MakeGridRect(1, 2, 3, 4), (TGridRect{1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------------------------
// The drop-down box

// Counts the sources it is asked to watch; has no grid to show.
class TWatchingOwner : public rtl::TPersistent, public ILookupGridOwnerEh {
public:
    void FreeNotify(rtl::TComponent*) override { ++Watches; }
    TDBLookupGridEh* LookupGrid() override { return nullptr; }
    TDBLookupGridEhOptions LookupGridOptions() override { return {}; }
    void SetLookupGridOptions(TDBLookupGridEhOptions) override {}
    int Watches = 0;
};

TEST(ColumnDropDownBox, AnOwnerWithoutTheLookupGridReportsNothingAndIgnoresWrites) {
    auto owner = rtl::Adopt(rtl::Create<rtl::TPersistent>());
    TColumnDropDownBoxEh box(owner.get());
    EXPECT_EQ(box.Columns(), nullptr);
    EXPECT_EQ(box.ColumnDefValues(), nullptr);
    EXPECT_TRUE(box.Options().Empty());
    EXPECT_FALSE(box.SortLocal());
    EXPECT_NO_THROW(box.SetOptions({dlgColLinesEh}));
    EXPECT_NO_THROW(box.SetSortLocal(true));
    EXPECT_TRUE(box.Options().Empty());
    EXPECT_FALSE(box.SortLocal());
    EXPECT_NE(box.SpecRow(), nullptr);
    EXPECT_TRUE(box.AutoFitColWidths);
    EXPECT_EQ(box.Rows, 7);
}

TEST(ColumnDropDownBox, TheSameListSourceIsWatchedOnce) {
    TWatchingOwner owner;
    TColumnDropDownBoxEh box(&owner);
    auto src = rtl::Adopt(rtl::Create<db::TDataSource>(nullptr));
    box.SetListSource(src.get());
    box.SetListSource(src.get());
    EXPECT_EQ(owner.Watches, 1);
    EXPECT_EQ(box.ListSource(), src.get());
    box.SetListSource(nullptr);
    EXPECT_EQ(box.ListSource(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Start-up and end

class GridUnitsTest : public DBGridTest {};

TEST_F(GridUnitsTest, TheEndFreesTheStyleCenterAndMenuAndTheStartUpMakesThemAgain) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    ui::TPopupMenu* menu = nullptr;
    Grid->DefaultBuildIndicatorTitleMenu(menu);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(ui::Screen()->FindComponent("DBGridEhIndicatorTitlePopupMenu"), nullptr);
    ui::TCustomImageList* images = IndicatorImages();
    ASSERT_EQ(images->Count(), 7);

    DoneGridUnits();
    EXPECT_EQ(Grid->Style(), nullptr);
    EXPECT_EQ(Grid->Center(), nullptr);
    EXPECT_EQ(ui::Screen()->FindComponent("DBGridEhIndicatorTitlePopupMenu"), nullptr);
    EXPECT_EQ(ui::Screen()->FindComponent("DBGridEhCopyItem"), nullptr);
    EXPECT_EQ(ui::Screen()->FindComponent("DBGridEhVisibleColumnsItem"), nullptr);
    EXPECT_TRUE(ui::Screen()->Cursors(crDownCurEh).empty());
    // A grid left over still paints, by its own colour rules.
    Grid->Invalidate();
    Pump();

    InitGridUnits();
    TDBGridEhStyle* style = CurrentGridStyle();
    ASSERT_NE(style, nullptr);
    ASSERT_NE(CurrentGridCenter(), nullptr);
    EXPECT_EQ(ui::Screen()->Cursors(crDownCurEh), "DOWNCUREH");
    EXPECT_EQ(IndicatorImages()->Count(), 7);
    EXPECT_EQ(SortMarkerFont()->Height(), -8);
    auto* next = rtl::Create<TDBGridTestEh>(Form);
    EXPECT_EQ(next->Style(), style);
    EXPECT_TRUE(style->HasGrid(next));
    Grid->SetStyle(style);
    Grid->SetCenter(CurrentGridCenter());
}

}  // namespace
}  // namespace gridtest
