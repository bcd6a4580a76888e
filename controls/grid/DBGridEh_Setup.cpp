// The resources every data grid shares and the storage interceptors of its columns.
#include <array>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "controls/grid/DBGridEh_Setup.h"

#include "controls/grid/DBGridEh_Style.h"
#include "controls/grid/DBGridEhFindDlgs.h"
#include "controls/grid/DBGridEhImpExp.h"
#include "controls/editors/TarnelVCL.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"

namespace grid {

ui::TShortCut IncSearchShortCut = ui::scCtrl | 'F';
ui::TShortCut IncSearchNextShortCut = ui::scCtrl | 0x0D;
ui::TShortCut IncSearchPriorShortCut = ui::scCtrl | ui::scShift | 0x0D;
ui::TShortCut CopyFromPreviousShortCut = ui::scCtrl | 222;
ui::TShortCut FindDialogShortCut = ui::scCtrl | 'F';
int IncSearchInterval = 1500;
ui::TColor IncSearchHighlightColor = static_cast<ui::TColor>(0x0000FFFF);
ui::TColor IncSearchHighlightFontColor = static_cast<ui::TColor>(0);
bool NoDoubleBuffering = false;

namespace {

constexpr ui::TColor Magenta = static_cast<ui::TColor>(0xFF00FF);
constexpr ui::TColor White = static_cast<ui::TColor>(0xFFFFFF);
constexpr ui::TColor Teal = static_cast<ui::TColor>(0x808000);
constexpr ui::TColor Black = static_cast<ui::TColor>(0);

// A glyph drawn from rows of characters: '#' ink, '.' the mask colour, 'o' a second ink.
ui::TBitmapResourcePainter Glyph(std::initializer_list<const char*> Rows, ui::TColor Mask, ui::TColor Ink = Black,
                                 ui::TColor Ink2 = White) {
    std::vector<std::string> rows(Rows.begin(), Rows.end());
    return [rows, Mask, Ink, Ink2](ui::TBitmap& B) {
        const int h = static_cast<int>(rows.size());
        const int w = static_cast<int>(rows.front().size());
        B.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                B.Canvas()->SetPixel(x, y, c == '#' ? Ink : c == 'o' ? Ink2 : Mask);
            }
    };
}

const bool GridBitmapResources = [] {
    RegisterGridBitmapResources();
    return true;
}();

rtl::TOwnedPtr<ui::TBitmap> LoadGridBitmap(const char* Name) {
    (void)GridBitmapResources;
    auto bmp = rtl::Adopt(rtl::Create<ui::TBitmap>());
    editors::BitmapLoadFromResource(bmp.get(), ui::HInstance, Name);
    return bmp;
}

// An image list of the size of its first bitmap, each bitmap added with its mask colour.
rtl::TOwnedPtr<ui::TImageList> LoadImageList(std::initializer_list<std::pair<const char*, ui::TColor>> Bitmaps) {
    auto list = rtl::Adopt(rtl::Create<ui::TImageList>(nullptr));
    bool first = true;
    for (const auto& [name, mask] : Bitmaps) {
        auto bmp = LoadGridBitmap(name);
        if (first) list->SetSize(bmp->Width(), bmp->Height());
        first = false;
        list->AddMasked(bmp.get(), mask);
    }
    return list;
}

struct TGridResources {
    rtl::TOwnedPtr<ui::TImageList> Indicators;
    rtl::TOwnedPtr<ui::TImageList> SortMarkers;
    rtl::TOwnedPtr<TColCellParamsEh> Scratch;

    TGridResources() {
        Indicators = LoadImageList({{"DBGARROWEH", White},
                                    {"DBEDITEH", White},
                                    {"DBINSERTEH", White},
                                    {"DBMULTIDOTEH", White},
                                    {"DBMULTIARROWEH", White},
                                    {"DBGARROWEHW", Teal}});
        RefreshIncSearchImage();
        SortMarkers = LoadImageList({{"DBSMDOWNEH", Magenta}, {"DBSMUPEH", Magenta}, {"DROPDOWNEH", White}});
        Scratch = rtl::Adopt(rtl::Create<TColCellParamsEh>());
    }

    // Entry 6: the white of the selected-row arrow in the incremental-search colour.
    void RefreshIncSearchImage() {
        auto source = LoadGridBitmap("DBGARROWEHW");
        auto onColour = rtl::Adopt(rtl::Create<ui::TImageList>(nullptr));
        onColour->SetSize(source->Width(), source->Height());
        onColour->SetBkColor(IncSearchHighlightColor);
        // The teal ground must stay the only teal, or the arrow would turn see-through.
        if (ui::ColorToRGB(onColour->BkColor()) == ui::ColorToRGB(Teal))
            onColour->SetBkColor(static_cast<ui::TColor>(0x7F7F00));
        onColour->AddMasked(source.get(), White);
        auto bmp = rtl::Adopt(rtl::Create<ui::TBitmap>());
        onColour->GetBitmap(0, bmp.get());
        if (Indicators->Count() >= 7) Indicators->Delete(6);
        Indicators->AddMasked(bmp.get(), Teal);
    }
};

// Made on first use and again after DoneGridUnits freed them; the work bitmap stays with its users.
std::unique_ptr<TGridResources>& ResourcesSlot() {
    static std::unique_ptr<TGridResources> r;
    return r;
}

TGridResources& Resources() {
    std::unique_ptr<TGridResources>& r = ResourcesSlot();
    if (!r) r = std::make_unique<TGridResources>();
    return *r;
}

rtl::TOwnedPtr<ui::TFont>& SortFontSlot() {
    static rtl::TOwnedPtr<ui::TFont> f;
    return f;
}

struct TWorkBitmap {
    rtl::TOwnedPtr<ui::TBitmap> Bitmap;
    int Users = 0;
};

TWorkBitmap& WorkBitmap() {
    static TWorkBitmap w;
    return w;
}

}  // namespace

void RegisterGridBitmapResources() {
    // The current-row arrow, 6 x 11.
    const std::initializer_list<const char*> ArrowRows = {"......", "......", "#.....", "##....", "###...", "####..",
                                                          "###...", "##....", "#.....", "......", "......"};
    // The same arrow in white on teal: it stands out on a selected row's dark cell, and its white
    // turns into the search colour for the search glyph.
    const std::initializer_list<const char*> WhiteArrowRows = {
        "......", "......", "o.....", "oo....", "ooo...", "oooo..", "ooo...", "oo....", "o.....", "......", "......"};
    const ui::TColor grey = static_cast<ui::TColor>(0x808080);
    const std::pair<const char*, ui::TBitmapResourcePainter> bitmaps[] = {
        {"DBGARROWEH", Glyph(ArrowRows, White)},
        {"DBEDITEH", Glyph({"......", "##.##.", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...",
                            "##.##.", "......"},
                           White)},
        {"DBINSERTEH", Glyph({"......", "......", "..#...", "#.#.#.", ".###..", "#####.", ".###..", "#.#.#.", "..#...",
                              "......", "......"},
                             White)},
        {"DBMULTIDOTEH", Glyph({"......", "......", "......", "......", "..##..", "..##..", "......", "......",
                                "......", "......", "......"},
                               White)},
        {"DBMULTIARROWEH", Glyph({"......", "#.....", "##....", "###...", "####..", "#####.", "####..", "###...",
                                  "##....", "#.....", "......"},
                                 White)},
        {"DBGARROWEHW", Glyph(WhiteArrowRows, Teal)},
        {"DBSMDOWNEH", Glyph({"..........", "..........", "#########.", ".#######..", "..#####...", "...###....",
                              "....#.....", "..........", ".........."},
                             Magenta, grey)},
        {"DBSMUPEH", Glyph({"..........", "..........", "....#.....", "...###....", "..#####...", ".#######..",
                            "#########.", "..........", ".........."},
                           Magenta, grey)},
        {"DROPDOWNEH", Glyph({"..........", "..........", "..........", "..#####...", "...###....", "....#.....",
                              "..........", "..........", ".........."},
                             White)},
    };
    for (const auto& [name, paint] : bitmaps) ui::RegisterBitmapResource(ui::HInstance, name, paint);
}

ui::TCustomImageList* IndicatorImages() { return Resources().Indicators.get(); }
ui::TCustomImageList* SortMarkerImages() { return Resources().SortMarkers.get(); }
// Arial one pixel less high than the sort glyph, so a number fits beside it.
ui::TFont* SortMarkerFont() {
    rtl::TOwnedPtr<ui::TFont>& f = SortFontSlot();
    if (!f) {
        auto down = LoadGridBitmap("DBSMDOWNEH");
        f = rtl::Adopt(rtl::Create<ui::TFont>());
        f->SetHeight(1 - down->Height());
        f->SetName("Arial");
    }
    return f.get();
}
TColCellParamsEh* CellParamsScratch() { return Resources().Scratch.get(); }
void RefreshIncSearchIndicatorImage() { Resources().RefreshIncSearchImage(); }

namespace {

// A 32 x 32 arrow, black with a white rim, on a see-through ground (the bottom-left pixel's
// colour), pointing to its hot spot; Points run from the tip.
ui::TBitmapResourcePainter ArrowCursor(std::vector<TPoint> Points) {
    return [Points](ui::TBitmap& B) {
        B.SetSize(32, 32);
        ui::TCanvas* c = B.Canvas();
        c->Brush()->SetColor(ui::clFuchsia);
        c->FillRect(TRect{0, 0, 32, 32});
        c->Pen()->SetColor(ui::clWhite);
        c->Brush()->SetColor(ui::clBlack);
        c->Polygon(Points);
    };
}

const bool GridCursorResources = [] {
    RegisterGridCursorResources();
    return true;
}();

}  // namespace

void RegisterGridCursorResources() {
    ui::RegisterCursorResource(ui::HInstance, "DOWNCUREH",
                               ArrowCursor({{8, 15}, {1, 8}, {5, 8}, {5, 1}, {11, 1}, {11, 8}, {15, 8}}), {8, 15});
    ui::RegisterCursorResource(ui::HInstance, "RIGHTCUREH",
                               ArrowCursor({{15, 8}, {8, 1}, {8, 5}, {1, 5}, {1, 11}, {8, 11}, {8, 15}}), {15, 8});
    ui::RegisterCursorResource(ui::HInstance, "LEFTCUREH",
                               ArrowCursor({{1, 8}, {8, 1}, {8, 5}, {15, 5}, {15, 11}, {8, 11}, {8, 15}}), {1, 8});
}

// A cursor the program lacks stops the grid unit's start-up.
void RegisterGridCursors() {
    (void)GridCursorResources;
    const std::pair<ui::TCursor, const char*> cursors[] = {
        {crDownCurEh, "DOWNCUREH"}, {crRightCurEh, "RIGHTCUREH"}, {crLeftCurEh, "LEFTCUREH"}};
    for (const auto& [cursor, name] : cursors) {
        ui::TBitmap image;
        TPoint hot;
        if (!ui::LoadCursorResource(&image, hot, ui::HInstance, name))
            throw rtl::EOutOfResources("Cannot load cursor resource");
        ui::Screen()->SetCursors(cursor, name);
    }
}

void AcquireWorkBitmap() {
    TWorkBitmap& w = WorkBitmap();
    if (w.Users == 0) w.Bitmap = rtl::Adopt(rtl::Create<ui::TBitmap>());
    ++w.Users;
}

void ReleaseWorkBitmap() {
    TWorkBitmap& w = WorkBitmap();
    if (w.Users <= 0) return;
    if (--w.Users == 0) w.Bitmap.reset();
}

ui::TBitmap* GridWorkBitmap() noexcept { return WorkBitmap().Bitmap.get(); }
int GridWorkBitmapUsers() noexcept { return WorkBitmap().Users; }

// ---------------------------------------------------------------------------------------------
// Column interceptors

void TColumnEhPropertyInterceptor::SetWidth(int Value) {
    auto* column = dynamic_cast<TColumnEh*>(FTarget);
    if (!column) return;
    TCustomDBGridEh* g = column->Grid();
    if (g && g->AutoFitColWidths())
        column->SetFitWidth(Value);
    else
        column->SetWidth(Value);
}

AnsiString TColumnsEhPropertyInterceptor::ColumnsIndex() const {
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(FTarget);
    AnsiString s;
    if (!columns) return s;
    for (int i = 0; i < columns->Count(); ++i) {
        if (i > 0) s += ',';
        // A quote inside the name is doubled, as the comma text that reads it back expects.
        s += '"';
        for (char c : rtl::WideToAnsi(columns->Items(i)->FieldName())) {
            s += c;
            if (c == '"') s += c;
        }
        s += '"';
    }
    return s;
}

void TColumnsEhPropertyInterceptor::SetColumnsIndex(const AnsiString& Value) {
    FColumnsIndex = Value;
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(FTarget);
    if (!columns) return;
    auto names = rtl::Adopt(rtl::Create<rtl::TStringList>());
    names->SetCommaText(Value);
    columns->BeginUpdate();
    struct TEnd {
        rtl::TCollection* C;
        ~TEnd() { C->EndUpdate(); }
    } end{columns};
    // Only names that have a column take a place, so a longer stored list never asks for an
    // index past the columns. Placed columns sit before Target, so a field shown in two columns
    // places each of them once and its order comes back as it was stored.
    int target = 0;
    for (int i = 0; i < names->Count(); ++i) {
        const AnsiString& name = names->Strings(i);
        for (int k = target; k < columns->Count(); ++k) {
            if (rtl::AnsiCompareStr(rtl::WideToAnsi(columns->Items(k)->FieldName()), name) == 0) {
                columns->Items(k)->SetIndex(target++);
                break;
            }
        }
    }
}

void RegisterGridPropertyInterceptors() {
    RegisterClassPropertyInterceptor<TColumnEh, TColumnEhPropertyInterceptor>();
    RegisterClassPropertyInterceptor<TDBGridColumnsEh, TColumnsEhPropertyInterceptor>();
}

void InitGridUnits() {
    RegisterGridPropertyInterceptors();
    CreateGridStyleAndCenter();
    SortMarkerFont();
    RegisterGridCursors();
    IndicatorImages();
    // Other programs look the formats up by name, so they exist before the first copy.
    CF_VCLDBIF();
    CF_CSV();
    CF_RICH_TEXT_FORMAT();
    InstallFindDialogHook();
}

void DoneGridUnits() {
    RemoveFindDialogHook();
    for (ui::TCursor cursor : {crDownCurEh, crRightCurEh, crLeftCurEh}) ui::Screen()->SetCursors(cursor, "");
    ResourcesSlot().reset();
    SortFontSlot().reset();
    FreeGridStyleAndCenter();
}

}  // namespace grid
