// Process-wide drawing resources every data grid shares, the cell drawing primitives, and the
// storage interceptors of the grid's columns.
#pragma once

#include "controls/grid/DBGridEh.h"
#include "controls/grid/PropFilerEh.h"
#include "framework/ui/ActnList.h"

namespace grid {

// The grid units' start-up, called once by a program before its first grid (as its other units
// are started): the columns' storage interceptors, the cursors, the clipboard formats and the find
// dialog of Ctrl+F, the style and center, the glyphs. Explicit calls, because a registration made
// from a static initialiser is lost whenever the linker leaves its object out. DoneGridUnits takes
// the find dialog's hook back and frees what the start-up made (grids still alive lose their style
// and center); the glyphs, style and center are made again on the next use.
void InitGridUnits();
void DoneGridUnits();

// --- shared resources (made on first use, one set per process) ---

// Row-indicator glyphs 6 x 11: 0 current, 1 editing, 2 inserting, 3 multi-dot, 4 multi-arrow,
// 5 current and selected, 6 current during incremental search.
ui::TCustomImageList* IndicatorImages();
// Redraws entry 6 on IncSearchHighlightColor (run again after changing that colour).
void RefreshIncSearchIndicatorImage();
// Sort glyphs 10 x 9: 0 down, 1 up, 2 drop-down.
ui::TCustomImageList* SortMarkerImages();
// The font of sort-index numbers: Arial, Height 1 minus the sort glyph's height.
ui::TFont* SortMarkerFont();
// The glyph bitmaps of the grid unit, part of the program (registered at start): DBGARROWEH,
// DBEDITEH, DBINSERTEH, DBMULTIDOTEH, DBMULTIARROWEH, DBGARROWEHW, DBSMDOWNEH, DBSMUPEH, DROPDOWNEH.
void RegisterGridBitmapResources();

// Cursors of column and record selection (registered with the screen by name).
inline constexpr ui::TCursor crDownCurEh = 101;
inline constexpr ui::TCursor crRightCurEh = 102;
inline constexpr ui::TCursor crLeftCurEh = 103;
// Gives each a cursor number; EOutOfResources "Cannot load cursor resource" when the program
// lacks one.
void RegisterGridCursors();
// The grid unit's own cursor resources, part of the program as its bitmaps are (registered at
// start).
void RegisterGridCursorResources();

extern ui::TShortCut IncSearchShortCut;
extern ui::TShortCut IncSearchNextShortCut;
extern ui::TShortCut IncSearchPriorShortCut;
extern ui::TShortCut CopyFromPreviousShortCut;
extern ui::TShortCut FindDialogShortCut;
extern int IncSearchInterval;
extern ui::TColor IncSearchHighlightColor;
extern ui::TColor IncSearchHighlightFontColor;
extern bool NoDoubleBuffering;

TColCellParamsEh* CellParamsScratch();

// One bitmap for all grids, freed with the last user.
void AcquireWorkBitmap();
void ReleaseWorkBitmap();
ui::TBitmap* GridWorkBitmap() noexcept;
int GridWorkBitmapUsers() noexcept;

// --- drawing primitives ---

// A text of several lines as one line: each run of line breaks (CR, LF) becomes one space, so the
// words either side stay apart.
AnsiString OneLineText(const AnsiString& Text);
// Text shortened with "..." until it fits MaxWidth ("..." alone when nothing does).
AnsiString CutTextToWidth(const AnsiString& Text, ui::TCanvas* Canvas, int MaxWidth);
// A cell's text: in a one-line cell (no WordWrap) a text of several lines is shown joined by
// OneLineText.
void WriteCellText(ui::TCanvas* Canvas, const TRect& ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                   TAlignment Alignment, TTextLayout Layout, bool WordWrap, bool EndEllipsis, int LeftMargin,
                   int RightMargin, bool RightToLeftReading);
// The font turned to run upward (90 degrees counter-clockwise), weight and face resolved as a
// rotated title needs them.
ui::TFontData CreateVerticalFont(const ui::TFont* Font);
// Writes Text upward in ARect; Placement 0/1/2 puts it at the left, right or middle, Layout at the
// top, middle or bottom. Returns the text's extent along the baseline (nothing drawn with MeasureOnly).
int WriteVerticalText(ui::TCanvas* Canvas, const TRect& ARect, bool FillRect, bool MeasureOnly, TTextLayout Layout,
                      int Placement, const AnsiString& Text, int DY, int DX);
// Draws an image list entry (or a graphic) aligned in ARect, clipped to it when it does not fit.
void DrawImageInCell(ui::TCustomImageList* Images, ui::TGraphic* Graphic, ui::TCanvas* Canvas, TAlignment Alignment,
                     int XOffset, int ImageIndex, const TRect& ARect);
ui::TColor BrightenColor(ui::TColor Color, int Divisor);
TColumnEh* ColumnByFieldNameOrError(TCustomDBGridEh* Grid, const WideString& FieldName);

// --- storage interceptors of the columns ---

class TColumnEhPropertyInterceptor : public TStoragePropertyInterceptor {
    RTL_CLASS(TColumnEhPropertyInterceptor, TStoragePropertyInterceptor)
public:
    using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
    // With auto-fitting the stored width is the column's share, not its pixels.
    void SetWidth(int Value);
};

class TColumnsEhPropertyInterceptor : public TStoragePropertyInterceptor {
    RTL_CLASS(TColumnsEhPropertyInterceptor, TStoragePropertyInterceptor)
public:
    using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
    // The field names in column order, each quoted, separated by commas.
    AnsiString ColumnsIndex() const;
    void SetColumnsIndex(const AnsiString& Value);

private:
    AnsiString FColumnsIndex;
};

void RegisterGridPropertyInterceptors();

}  // namespace grid
