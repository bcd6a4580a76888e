// Shared drawing resources, cell drawing primitives and the storage interceptors.
#include <gtest/gtest.h>

#include <type_traits>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/FontSlope.h"
#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Font height 10: every character 5 pixels wide, 10 high.
struct Canvas10 {
    // Tests the grid's shared drawing helpers and its storage interceptors. Canvas10 records every
    // drawing step on a 400 by 200 surface with font height 10, so the text sizes below can be
    // worked out by hand. The free-function tests cover text cutting and placement, vertical text,
    // colour brightening, image clipping, the shared image lists, constants, cursors and the
    // counted work bitmap. The fixture tests cover themed headers, row selection, the mirrored
    // canvas and column lookup. The interceptor tests cover column order, column width, a form's
    // bounds, position, state and active control, and how interceptor classes are registered.
    ui::TRecordingSurface Surface{400, 200};
    ui::TCanvas Canvas{&Surface};
    Canvas10() { Canvas.Font()->SetHeight(10); }
};

TEST(GridPrimitives, CutTextToWidthTriesShorterCandidates) {
    Canvas10 c;
    struct Case {
        int MaxWidth;
        const char* Expected;
    } cases[] = {
        {35, "abcdefg"}, {34, "abc..."}, {30, "abc..."}, {29, "ab..."}, {15, "..."}, {14, "..."}, {0, "..."},
    };
    // "abcdefg" is 7 × 5 = 35 pixels, so it fits at 35. At 34 the cut versions end in "...", which
    // is 15 pixels. "abc..." is 30 pixels and fits from 30 to 34, and "ab..." fits at 29. From 15
    // down, and even at 14 or 0, the result is "..." alone and never empty.
    for (const Case& k : cases) EXPECT_EQ(CutTextToWidth("abcdefg", &c.Canvas, k.MaxWidth), k.Expected) << k.MaxWidth;
}

TEST(GridPrimitives, WriteCellTextPlacesByAlignmentAndLayout) {
    struct Case {
        TAlignment Alignment;
        TTextLayout Layout;
        int X, Y;
    } cases[] = {
        {db::taLeftJustify, editors::tlTop, 102, 52},            // DX 2 right of the left edge, DY 2 down
        {db::taRightJustify, editors::tlTop, 200 - 15 - 3, 52},  // 3 pixels left of the right edge
        {db::taCenter, editors::tlTop, 100 + 50 - 7, 52},
        {db::taLeftJustify, editors::tlCenter, 102, (50 + 80 - 10) / 2 - 2 + 2},
        {db::taLeftJustify, editors::tlBottom, 102, 80 - 10 - 2 + 2},
    };
    for (const Case& k : cases) {
        Canvas10 c;
        c.Canvas.Brush()->SetColor(ui::clRed);
        WriteCellText(&c.Canvas, TRect{100, 50, 200, 80}, false, 2, 2, "abc", k.Alignment, k.Layout, false, false, 0, 0,
                      false);
        auto texts = c.Surface.OfKind(ui::TDrawOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Rect.Left, k.X) << int(k.Alignment) << int(k.Layout);
        EXPECT_EQ(texts[0]->Rect.Top, k.Y) << int(k.Alignment) << int(k.Layout);
        EXPECT_EQ(texts[0]->Background, ui::clNone);  // without FillRect the cell stays as it was
        // The brush style and colour the caller set are back after the text is drawn.
        EXPECT_EQ(c.Canvas.Brush()->Style(), ui::bsSolid);
        EXPECT_EQ(c.Canvas.Brush()->Color(), ui::clRed);
    }
}

TEST(GridPrimitives, WriteCellTextCutsWithEllipsis) {
    Canvas10 c;
    WriteCellText(&c.Canvas, TRect{0, 0, 32, 20}, true, 2, 2, "abcdefg", db::taLeftJustify, editors::tlTop, false, true,
                  0, 0, false);
    // "abc..." is 30 pixels, the longest cut that fits the 32-pixel cell.
    EXPECT_EQ(c.Surface.Texts(), (std::vector<std::string>{"abc..."}));
}

// A one-line cell shows the lines of its text joined, the words apart; a wrapping cell keeps them.
TEST(GridPrimitives, WriteCellTextJoinsTheLinesOfAOneLineCell) {
    struct Case {
        const char* Text;
        bool EndEllipsis;
        const char* Shown;
    } cases[] = {
        {"ab\r\ncd", false, "ab cd"},       {"ab\ncd", false, "ab cd"}, {"ab\rcd", false, "ab cd"},
        {"ab\r\n\r\ncd", false, "ab cd"},   {"ab\r\n", false, "ab "},   {"ab\r\ncd", true, "ab cd"},
        {"ab\r\ncdefgh", true, "ab cd..."}, {"abc", false, "abc"},
    };
    for (const Case& k : cases) {
        Canvas10 c;
        WriteCellText(&c.Canvas, TRect{0, 0, 42, 20}, true, 2, 2, k.Text, db::taLeftJustify, editors::tlTop, false,
                      k.EndEllipsis, 0, 0, false);
        EXPECT_EQ(c.Surface.Texts(), (std::vector<std::string>{k.Shown})) << k.Text;
    }
}

TEST(GridPrimitives, WriteVerticalTextPlacesTheUpwardBaseline) {
    // "abc" is 15 pixels along the baseline and 10 across it; the cell is 40 wide, 60 high.
    struct Case {
        TTextLayout Layout;
        int Placement;
        TRect Expected;  // the rotated text's box
    } cases[] = {
        {editors::tlTop, 0, {102, 50, 112, 65}},      // left + DX, ending at the top
        {editors::tlBottom, 0, {102, 93, 112, 108}},  // starting DY above the bottom
        {editors::tlCenter, 0, {102, 72, 112, 87}},   // middle plus half the extent
        {editors::tlBottom, 1, {130, 93, 140, 108}},  // against the right edge
        {editors::tlBottom, 2, {115, 93, 125, 108}},  // centred across
    };
    for (const Case& k : cases) {
        Canvas10 c;
        c.Canvas.Brush()->SetColor(ui::clRed);
        const int extent =
            WriteVerticalText(&c.Canvas, TRect{100, 50, 140, 110}, false, false, k.Layout, k.Placement, "abc", 2, 2);
        // The return value is the length along the baseline: 3 × 5 pixels.
        EXPECT_EQ(extent, 15);
        auto texts = c.Surface.OfKind(ui::TDrawOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Rect, k.Expected) << int(k.Layout) << " " << k.Placement;
        EXPECT_EQ(texts[0]->Background, ui::clNone);
        // The canvas keeps its own font and brush afterwards.
        EXPECT_EQ(c.Canvas.Font()->Orientation(), 0);
        EXPECT_EQ(c.Canvas.Brush()->Style(), ui::bsSolid);
    }
    Canvas10 c;
    // With the fourth argument true the call only measures: "abcd" gives 20, and no text is drawn.
    EXPECT_EQ(WriteVerticalText(&c.Canvas, TRect{0, 0, 40, 60}, true, true, editors::tlTop, 0, "abcd", 0, 0), 20);
    EXPECT_TRUE(c.Surface.OfKind(ui::TDrawOp::Text).empty());
}

// An italic title leans past its advance: the extent grows by the slope over the character
// height, and a centred placement makes room for it. Upright text, or a font without a known
// slope, keeps the plain advance.
TEST(GridPrimitives, WriteVerticalTextCountsTheLeanOfItalicText) {
    struct Case {
        bool Italic;
        bool Sloped;
        int Extent;
        int CentredLeft;
    } cases[] = {
        {true, true, 15 + 10 / 4, 100 + 20 - (10 + 2) / 2},
        {true, false, 15, 100 + 20 - 10 / 2},
        {false, true, 15, 100 + 20 - 10 / 2},
    };
    for (const Case& k : cases) {
        // The slope source here reports 4 and 1 for every font. With italic text the extent grows
        // by 10 / 4 = 2, to 17, and the centred box moves one pixel further left, to 114.
        if (k.Sloped) ui::SetCharSlopeSource([](const ui::TFontData&) { return ui::TCharSlope{4, 1}; });
        Canvas10 c;
        if (k.Italic) c.Canvas.Font()->SetStyle(ui::TFontStyles{ui::fsItalic});
        // The fourth argument true only measures, so the single recorded text comes from the
        // drawing call below.
        EXPECT_EQ(WriteVerticalText(&c.Canvas, TRect{100, 50, 140, 110}, false, true, editors::tlTop, 0, "abc", 0, 0),
                  k.Extent)
            << k.Italic << k.Sloped;
        WriteVerticalText(&c.Canvas, TRect{100, 50, 140, 110}, false, false, editors::tlBottom, 2, "abc", 2, 2);
        // The slope source is cleared in every pass, so later passes and tests start with no known
        // slope.
        ui::SetCharSlopeSource({});
        auto texts = c.Surface.OfKind(ui::TDrawOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Rect.Left, k.CentredLeft) << k.Italic << k.Sloped;
    }
}

TEST(GridPrimitives, VerticalFontTurnsUpwardAndNamesTheDefaultFace) {
    ui::TFont f;
    f.SetName("default");
    f.SetStyle(ui::TFontStyles{ui::fsBold});
    const ui::TFontData d = CreateVerticalFont(&f);
    // 900 tenths of a degree turns the text a quarter turn upward. The face "default" is given as
    // the named face, while other names and the bold style pass through unchanged.
    EXPECT_EQ(d.Orientation, 900);
    EXPECT_EQ(d.Name, "MS Sans Serif");
    EXPECT_TRUE(d.Style.Contains(ui::fsBold));
    f.SetName("Liberation Serif");
    EXPECT_EQ(CreateVerticalFont(&f).Name, "Liberation Serif");
}

TEST(GridPrimitives, BrightenColor) {
    // In these cases each channel grows by an eighth of itself: 0x40 + 8 = 0x48 and 0x10 + 2 =
    // 0x12. 0xF0 + 30 is capped at 0xFF, and black stays black.
    EXPECT_EQ(BrightenColor(static_cast<ui::TColor>(0x000000), 8), static_cast<ui::TColor>(0x000000));
    EXPECT_EQ(BrightenColor(static_cast<ui::TColor>(0x404040), 8), static_cast<ui::TColor>(0x484848));
    EXPECT_EQ(BrightenColor(static_cast<ui::TColor>(0xF0F0F0), 8), static_cast<ui::TColor>(0xFFFFFF));
    EXPECT_EQ(BrightenColor(static_cast<ui::TColor>(0x102040), 8), static_cast<ui::TColor>(0x122448));
}

TEST(GridPrimitives, DrawImageInCellClipsOnlyWhatDoesNotFitAndRestoresTheClip) {
    for (bool hadClip : {false, true}) {
        Canvas10 c;
        // Both passes run, without and with a clip the caller already set.
        if (hadClip) c.Canvas.IntersectClipRect(TRect{0, 0, 300, 150});
        // Fits: drawn without a clip of its own.
        DrawImageInCell(IndicatorImages(), nullptr, &c.Canvas, db::taCenter, 0, 0, TRect{10, 10, 40, 40});
        // Larger than its cell: clipped to the cell.
        DrawImageInCell(IndicatorImages(), nullptr, &c.Canvas, db::taLeftJustify, 0, 0, TRect{50, 10, 53, 15});
        auto blits = c.Surface.OfKind(ui::TDrawOp::Blit);
        ASSERT_EQ(blits.size(), 2u);
        // The indicator image is 6 pixels wide, centred in 10 to 40: (10 + 40 − 6) / 2 = 22. It is
        // clipped only when the caller had a clip.
        EXPECT_EQ(blits[0]->Rect.Left, (10 + 40 - 6) / 2);
        EXPECT_EQ(blits[0]->Clipped, hadClip);
        ASSERT_TRUE(blits[1]->Clipped);
        // The 3 by 5 cell is smaller than the 6 by 11 image, so the image is drawn through a clip
        // of exactly the cell.
        EXPECT_EQ(blits[1]->Clip->Bounds(), (TRect{50, 10, 53, 15}));
        // Afterwards the canvas has the same clip state as before, with the caller's own rectangle
        // if it had one.
        EXPECT_EQ(c.Canvas.HasClipRgn(), hadClip);
        if (hadClip) {
            EXPECT_EQ(c.Canvas.ClipRect(), (TRect{0, 0, 300, 150}));
        }
    }
}

TEST(GridPrimitives, SharedResourcesHaveTheirSizesAndShortcuts) {
    EXPECT_EQ(IndicatorImages()->Count(), 7);
    EXPECT_EQ(IndicatorImages()->Width(), 6);
    EXPECT_EQ(IndicatorImages()->Height(), 11);
    // Refreshing the search indicator image keeps the list at seven images.
    RefreshIncSearchIndicatorImage();
    EXPECT_EQ(IndicatorImages()->Count(), 7);
    EXPECT_EQ(SortMarkerImages()->Count(), 3);
    EXPECT_EQ(SortMarkerImages()->Width(), 10);
    EXPECT_EQ(SortMarkerImages()->Height(), 9);
    EXPECT_EQ(SortMarkerFont()->Height(), -8);
    EXPECT_EQ(SortMarkerFont()->Name(), "Arial");
    // The shortcut and interval values are pinned as given; the search shortcut and the find
    // dialog shortcut share one value.
    EXPECT_EQ(IncSearchShortCut, 0x4046);
    EXPECT_EQ(IncSearchNextShortCut, 0x400D);
    EXPECT_EQ(IncSearchPriorShortCut, 0x600D);
    EXPECT_EQ(CopyFromPreviousShortCut, 0x40DE);
    EXPECT_EQ(FindDialogShortCut, 0x4046);
    EXPECT_EQ(IncSearchInterval, 1500);
}

TEST(GridPrimitives, TheGridCursorsAimAtTheirTipsAndAMissingOneStopsTheStartUp) {
    struct TCase {
        const char* Name;
        ui::TCursor Cursor;
        TPoint Hot;
    };
    for (const TCase& c : {TCase{"DOWNCUREH", crDownCurEh, {8, 15}}, TCase{"RIGHTCUREH", crRightCurEh, {15, 8}},
                           TCase{"LEFTCUREH", crLeftCurEh, {1, 8}}}) {
        SCOPED_TRACE(c.Name);
        ui::TBitmap image;
        TPoint hot;
        ASSERT_TRUE(ui::LoadCursorResource(&image, hot, ui::HInstance, c.Name));
        EXPECT_EQ(hot, c.Hot);
        // The pixel at the hot spot differs from the transparent colour, so the cursor's tip is
        // visible.
        EXPECT_NE(ui::ColorToRGB(image.Canvas()->Pixel(c.Hot.X, c.Hot.Y)), ui::ColorToRGB(image.TransparentColor()));
    }
    // Registering RIGHTCUREH with no image makes the grid's start-up throw EOutOfResources.
    // RegisterGridCursorResources then puts the images back so start-up succeeds.
    ui::RegisterCursorResource(ui::HInstance, "RIGHTCUREH", nullptr, {});
    try {
        InitGridUnits();
        ADD_FAILURE() << "no error";
    } catch (const rtl::EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Cannot load cursor resource");
    }
    RegisterGridCursorResources();
    InitGridUnits();
    // A successful start-up sets the find dialog hook and the screen's entry for the right cursor.
    EXPECT_TRUE(FindDialogHook);
    EXPECT_EQ(ui::Screen()->Cursors(crRightCurEh), "RIGHTCUREH");
}

TEST(GridPrimitives, WorkBitmapLivesWhileAGridUsesIt) {
    // Other users may already hold the bitmap, so counts are compared with this starting value.
    const int base = GridWorkBitmapUsers();
    AcquireWorkBitmap();
    ui::TBitmap* first = GridWorkBitmap();
    AcquireWorkBitmap();
    // Later acquires share the same bitmap, and one release does not free it while a user remains.
    EXPECT_EQ(GridWorkBitmap(), first);
    ReleaseWorkBitmap();
    EXPECT_EQ(GridWorkBitmap(), first);
    ReleaseWorkBitmap();
    EXPECT_EQ(GridWorkBitmapUsers(), base);
    // Only when nobody held the bitmap at the start can the last release be seen to free it.
    if (base == 0) {
        EXPECT_EQ(GridWorkBitmap(), nullptr);
    }
}

using GridSetupTest = DBGridTest;

TEST_F(GridSetupTest, ThemedHeadersNeedThemesFixed3DAndNotFlat) {
    struct Case {
        bool Flat, Themes, Fixed3D, Expected;
    } cases[] = {
        {false, true, true, true},
        {true, true, true, false},
        {false, false, true, false},
        {false, true, false, false},
    };
    for (const Case& k : cases) {
        // Theme services are global state; themes are switched back on at the end for the tests
        // that follow.
        Grid->SetFlat(k.Flat);
        ui::ThemeServices().SetThemesEnabled(k.Themes);
        TDBGridEhOptions o = Grid->OptionsEh();
        if (k.Fixed3D)
            o.Include(dghFixed3D);
        else
            o.Exclude(dghFixed3D);
        Grid->SetOptionsEh(o);
        EXPECT_EQ(Grid->UsesThemedHeaders(), k.Expected) << k.Flat << k.Themes << k.Fixed3D;
        // Themed cells depend only on themes and flatness. dghFixed3D affects the headers but not
        // this.
        EXPECT_EQ(Grid->IsCellThemed(0, 0, true), k.Themes && !k.Flat);
    }
    ui::ThemeServices().SetThemesEnabled(true);
}

TEST_F(GridSetupTest, FocusedRowSelectionNeedsRowSelectAndFocus) {
    TDBGridOptions o = Grid->Options();
    o.Include(dgRowSelect);
    Grid->SetOptions(o);
    // Row select alone is not enough; the grid must have the focus too.
    EXPECT_FALSE(Grid->DrawsFocusedRowSelection());  // not focused yet
    ShowFocused({u"id", u"name"});
    EXPECT_TRUE(Grid->DrawsFocusedRowSelection());
    o.Exclude(dgRowSelect);
    Grid->SetOptions(o);
    EXPECT_FALSE(Grid->DrawsFocusedRowSelection());
}

TEST_F(GridSetupTest, MirroredCanvasRunsFromTheRightEdgeAndColumnTextWritesThrough) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    ui::TCanvas* C = Grid->Canvas();
    const int w = Grid->ClientWidth();
    Grid->MirrorCanvas(true);
    // In the mirrored canvas, logical x maps to client width minus x, so 0 lands on the right
    // edge.
    EXPECT_EQ(C->LPtoDP(ui::TPoint{0, 5}), (ui::TPoint{w, 5}));
    EXPECT_EQ(C->LPtoDP(ui::TPoint{10, 5}), (ui::TPoint{w - 10, 5}));
    Grid->MirrorCanvas(false);
    EXPECT_EQ(C->LPtoDP(ui::TPoint{10, 5}), (ui::TPoint{10, 5}));

    ui::TRecordingSurface s{400, 100};
    ui::TCanvas canvas{&s};
    canvas.Font()->SetHeight(10);
    // Right-justified "abc" lands 100 − 15 − 3 = 82 from the left, the same place WriteCellText
    // gives.
    Grid->WriteColumnCellText(Col(1), &canvas, 0, 0, false, false, editors::tlTop, db::taRightJustify, "abc", 2, 2,
                              false, TRect{0, 0, 100, 20});
    auto texts = s.OfKind(ui::TDrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Rect.Left, 100 - 15 - 3);
}

TEST_F(GridSetupTest, ColumnByFieldNameOrError) {
    Bind({u"id", u"name"});
    // The lookup ignores case, and a name that is not found throws with the name in the message.
    EXPECT_EQ(ColumnByFieldNameOrError(Grid, u"NAME"), Col(1));
    try {
        ColumnByFieldNameOrError(Grid, u"nope");
        FAIL();
    } catch (const EInvalidGridOperationEh& e) {
        EXPECT_EQ(AnsiString(e.Message()), "Field name 'nope' not found");
    }
}

// ---------------------------------------------------------------------------------------------
// Interceptors

TEST_F(GridSetupTest, ColumnsIndexRoundTripAndStoredListsOfOtherLengths) {
    Bind({u"id", u"name", u"born"});
    Col(1)->SetFieldName(u"na,me");
    auto ic = CreatePropertyInterceptor(Grid->Columns());
    auto* cols = dynamic_cast<TColumnsEhPropertyInterceptor*>(ic.get());
    ASSERT_NE(cols, nullptr);
    // The index is a comma-separated list of quoted field names; the quotes keep the comma in
    // "na,me" inside one name.
    EXPECT_EQ(cols->ColumnsIndex(), "\"id\",\"na,me\",\"born\"");
    auto order = [&] {
        std::string s;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) s += rtl::WideToAnsi(Col(i)->FieldName()) + " ";
        return s;
    };
    struct Case {
        const char* Stored;
        const char* Order;
    } cases[] = {
        {"\"born\",\"id\",\"na,me\"", "born id na,me "},
        {"\"na,me\",\"gone\",\"born\",\"id\"", "na,me born id "},                 // an unknown name is skipped
        {"\"x\",\"y\",\"z\",\"id\",\"q\",\"born\",\"na,me\"", "id born na,me "},  // longer than the columns
        {"\"born\"", "born id na,me "},
        {"", "born id na,me "},
    };
    for (const Case& k : cases) {
        cols->SetColumnsIndex(k.Stored);
        EXPECT_EQ(order(), k.Order) << k.Stored;
    }
}

TEST_F(GridSetupTest, ColumnWidthInterceptorWritesTheShareWhenAutoFitting) {
    Bind({u"id", u"name"});
    auto ic = CreatePropertyInterceptor(Col(0));
    auto* w = dynamic_cast<TColumnEhPropertyInterceptor*>(ic.get());
    ASSERT_NE(w, nullptr);
    // Without auto-fit, a stored width goes straight to Width.
    w->SetWidth(77);
    EXPECT_EQ(Col(0)->Width(), 77);
    Grid->SetAutoFitColWidths(true);
    const int before = Col(0)->Width();
    // With auto-fit, a stored width becomes the column's fit width and Width is left as it was.
    w->SetWidth(120);
    EXPECT_EQ(Col(0)->FitWidth(), 120);
    EXPECT_EQ(Col(0)->Width(), before);
}

TEST_F(GridSetupTest, FormInterceptorRestoresBoundsScaledAndKeepsThemWithoutAStoredResolution) {
    Form->SetBounds(10, 20, 300, 200);
    struct Case {
        int Ppi;
        TRect Bounds;  // left, top, width, height as stored
        TRect Expected;
    } cases[] = {
        {96, {40, 50, 400, 300}, {40, 50, 400, 300}},
        {192, {40, 50, 400, 300}, {20, 25, 200, 150}},
        {0, {40, 50, 400, 300}, {40, 50, 400, 300}},  // never saved: taken as it stands
        {-5, {41, 51, 401, 301}, {41, 51, 401, 301}},
    };
    for (const Case& k : cases) {
        auto ic = CreatePropertyInterceptor(Form);
        auto* f = dynamic_cast<TFormStoragePropertyInterceptor*>(ic.get());
        ASSERT_NE(f, nullptr);
        f->SetPixelsPerInch(k.Ppi);
        f->SetLeft(k.Bounds.Left);
        f->SetTop(k.Bounds.Top);
        f->SetWidth(k.Bounds.Right);
        f->SetHeight(k.Bounds.Bottom);
        f->AfterRestore();
        EXPECT_EQ(Form->Left(), k.Expected.Left) << k.Ppi;
        EXPECT_EQ(Form->Top(), k.Expected.Top) << k.Ppi;
        EXPECT_EQ(Form->Width(), k.Expected.Right) << k.Ppi;
        EXPECT_EQ(Form->Height(), k.Expected.Bottom) << k.Ppi;
    }
}

TEST_F(GridSetupTest, FormInterceptorKeepsARestoredPlaceOfACentredForm) {
    for (const ui::TPosition centred : {ui::poScreenCenter, ui::poDesktopCenter}) {
        for (bool restorePos : {false, true}) {
            // A centred form keeps its centring when only a width is restored. A restored left
            // edge switches it to poDesigned so the stored place is kept.
            Form->SetPosition(centred);
            auto ic = CreatePropertyInterceptor(Form);
            auto* f = static_cast<TFormStoragePropertyInterceptor*>(ic.get());
            f->SetWidth(222);
            if (restorePos) f->SetLeft(5);
            f->AfterRestore();
            EXPECT_EQ(Form->Position(), restorePos ? ui::poDesigned : centred) << restorePos;
        }
    }
}

TEST_F(GridSetupTest, FormInterceptorSavesAndRestoresAMaximisedFormWithItsNormalPlace) {
    Form->SetBounds(20, 30, 400, 300);
    Form->SetPixelsPerInch(ui::ScreenPixelsPerInch * 2);
    Form->SetWindowState(ui::wsMaximized);
    auto saved = CreatePropertyInterceptor(Form);
    auto* s = static_cast<TFormStoragePropertyInterceptor*>(saved.get());
    // The saved values are the form's maximised state, its resolution and its normal bounds.
    EXPECT_EQ(s->WindowState(), ui::wsMaximized);
    EXPECT_EQ(s->PixelsPerInch(), ui::ScreenPixelsPerInch * 2);
    EXPECT_EQ((TRect{s->Left(), s->Top(), s->Width(), s->Height()}), (TRect{20, 30, 400, 300}));

    // Restored into a normal form: maximised again, the stored place is where it returns to.
    Form->SetWindowState(ui::wsNormal);
    Form->SetBounds(0, 0, 100, 100);
    auto restored = CreatePropertyInterceptor(Form);
    auto* r = static_cast<TFormStoragePropertyInterceptor*>(restored.get());
    r->SetWindowState(ui::wsMaximized);
    r->SetPixelsPerInch(ui::ScreenPixelsPerInch * 2);
    r->SetLeft(100);
    r->SetTop(60);
    r->SetWidth(800);
    r->SetHeight(500);
    r->AfterRestore();
    EXPECT_EQ(Form->WindowState(), ui::wsMaximized);
    // Restored at double resolution, the values are halved: 100,60 with 800 by 500 becomes 50,30
    // with 400 by 250, so the bounds are 50,30,450,280. The form is maximised again and goes back
    // to that place when made normal.
    EXPECT_EQ(Form->NormalBoundsRect(), (TRect{50, 30, 450, 280}));
    Form->SetWindowState(ui::wsNormal);
    EXPECT_EQ(Form->BoundsRect(), (TRect{50, 30, 450, 280}));
}

TEST_F(GridSetupTest, FormInterceptorSavesAndRestoresTheActiveControl) {
    auto* edit = rtl::Create<ui::TEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 300, 80, 20);
    Form->Show();
    Pump();
    edit->SetFocus();
    Pump();
    auto ic = CreatePropertyInterceptor(Form);
    auto* f = static_cast<TFormStoragePropertyInterceptor*>(ic.get());
    // Saving reads the focused edit as the active control; restoring sets the one given, here the
    // grid.
    EXPECT_EQ(f->ActiveControl(), edit);
    f->SetActiveControl(Grid);
    f->AfterRestore();
    EXPECT_EQ(Form->ActiveControl(), Grid);
}

TEST(PropertyInterceptors, ALaterRegistrationReplacesTheEarlierOne) {
    class TOther : public TFormStoragePropertyInterceptor {
        RTL_CLASS(TOther, TFormStoragePropertyInterceptor)
    public:
        using TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor;
    };
    // The class macro makes inherited name the direct base.
    static_assert(std::is_same_v<TOther::inherited, TFormStoragePropertyInterceptor>);
    auto count = [] {
        int n = 0;
        for (const auto& e : ClassPropertyInterceptors())
            if (e.TargetClass == &ui::TCustomForm::StaticClass()) ++n;
        return n;
    };
    // Registering TOther for forms replaces the entry already there, so there is still exactly
    // one.
    RegisterClassPropertyInterceptor<ui::TCustomForm, TOther>();
    EXPECT_EQ(count(), 1);
    // Unregistering the earlier class does nothing, because the entry now names TOther;
    // unregistering TOther removes it.
    UnregisterClassPropertyInterceptor(&ui::TCustomForm::StaticClass(),
                                       &TFormStoragePropertyInterceptor::StaticClass());
    EXPECT_EQ(count(), 1);
    UnregisterClassPropertyInterceptor(&ui::TCustomForm::StaticClass(), &TOther::StaticClass());
    EXPECT_EQ(count(), 0);
    // The original interceptor is registered again for the tests that follow.
    RegisterClassPropertyInterceptor<ui::TCustomForm, TFormStoragePropertyInterceptor>();
    EXPECT_EQ(count(), 1);
}

}  // namespace
}  // namespace gridtest
