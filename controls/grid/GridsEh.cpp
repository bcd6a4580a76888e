// The base grid's model: cells, extents, layout arithmetic, the size-changing operations and the
// line colours.
#include "controls/grid/GridsEh.h"

#include <algorithm>

#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Forms.h"

namespace grid {

using namespace ui;

// Holds the base grid's model: column and row counts with their fixed, frozen and contra parts,
// extent arrays that stay empty until an entry is set, and the current, anchor, top-left and
// editor cells. ComputeAxis turns counts and extents into a per-axis layout of pixel boundaries,
// and the hit-test, cell-rectangle, max-top-left and invalidation helpers read that layout rather
// than the fields. The size-changing writers resize the extent arrays, clamp or remap the cell
// coordinates, repaint what moved and then call the change hooks. TGridLineColorsEh picks each
// line's colour from the grid's counts and its own colour slots, and the virtual hooks at the end
// give base behaviour for subclasses.
TGridRect MakeGridRect(TGridCoord A, TGridCoord B) noexcept {
    return TGridRect{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

// Inclusive on all four edges: {1,1,3,2} holds (3,2) but not (4,2). It expects a normalised
// rectangle such as MakeGridRect builds.
bool CellInGridRect(TGridCoord C, const TGridRect& R) noexcept {
    return C.X >= R.Left && C.X <= R.Right && C.Y >= R.Top && C.Y <= R.Bottom;
}

// Marked noreturn so callers can use it as a one-line guard with nothing after it.
[[noreturn]] static void GridError(const char* Text) { throw EInvalidGridOperationEh(Text); }

// ---------------------------------------------------------------------------------------------
// TGridLineColorsEh

TColor TGridLineColorsEh::DarkColor() { return Colors[1] == GridColorNotSet ? clGray : Colors[1]; }

// Slot 0 wins when set; otherwise silver, or gray when the grid's own colour resolves to silver,
// so the lines still differ from the background. ColorToRGB makes a system colour that resolves to
// silver count too.
TColor TGridLineColorsEh::BrightColor() {
    if (Colors[0] != GridColorNotSet) return Colors[0];
    return ColorToRGB(FGrid->Color()) == TColorRef(clSilver) ? clGray : clSilver;
}

// Chosen by region: leading fixed cells before the frozen ones get the dark colour, cells inside
// both counts get the bright one, cells right of the last column get slot 7's colour and cells
// below the last row slot 14's. Example: FixedCols 2, FrozenColCount 1 gives ACol 0 the dark
// colour, while ACol 1 falls through to the later tests.
TColor TGridLineColorsEh::AreaLineColor(int ACol, int ARow) {
    const TCustomGridEh* g = FGrid;
    if (ACol < g->FixedCols() - g->FrozenColCount() || ARow < g->FixedRows() - g->FrozenRowCount()) return DarkColor();
    if (ACol < g->ColCount() && ARow < g->RowCount()) return BrightColor();
    if (ACol >= g->ColCount() && ARow < g->RowCount()) return GetColor7();
    return GetColor14();
}

// Only the line at index ColCount, after the last column, differs; HorzLineColor does the same for
// the line after the last row.
TColor TGridLineColorsEh::VertLineColor(int ACol) { return ACol == FGrid->ColCount() ? GetColor12() : BrightColor(); }
TColor TGridLineColorsEh::HorzLineColor(int ARow) { return ARow == FGrid->RowCount() ? GetColor6() : BrightColor(); }

// Only the line after the last fixed column differs, and only while some columns are frozen.
TColor TGridLineColorsEh::FrozenVertLineColor(int ACol) {
    return FGrid->FrozenColCount() > 0 && ACol + 1 == FGrid->FixedCols() ? GetColor15() : BrightColor();
}

// Same test as the vertical case, but that line takes DarkColor.
TColor TGridLineColorsEh::FrozenHorzLineColor(int ARow) {
    return FGrid->FrozenRowCount() > 0 && ARow + 1 == FGrid->FixedRows() ? DarkColor() : BrightColor();
}

// Each numbered getter reads its own slot through Dark or Bright; which of the two is fixed per
// slot below.
TColor TGridLineColorsEh::GetColor5() { return Dark(5); }
TColor TGridLineColorsEh::GetColor4() { return Dark(4); }
TColor TGridLineColorsEh::GetColor17() { return Bright(17); }
TColor TGridLineColorsEh::GetColor16() { return Bright(16); }
TColor TGridLineColorsEh::GetColor11() { return Bright(11); }
TColor TGridLineColorsEh::GetColor10() { return Bright(10); }
TColor TGridLineColorsEh::GetColor15() { return Dark(15); }
TColor TGridLineColorsEh::GetColor9() { return Dark(9); }
TColor TGridLineColorsEh::GetColor3() { return Bright(3); }
TColor TGridLineColorsEh::GetColor2() { return Bright(2); }
TColor TGridLineColorsEh::GetColor14() { return Bright(14); }
TColor TGridLineColorsEh::GetColor13() { return Bright(13); }
TColor TGridLineColorsEh::GetColor8() { return Bright(8); }
TColor TGridLineColorsEh::GetColor7() { return Bright(7); }
TColor TGridLineColorsEh::GetColor12() { return Dark(12); }
TColor TGridLineColorsEh::GetColor6() { return Dark(6); }

// ---------------------------------------------------------------------------------------------
// Construction

TCustomGridEh::TCustomGridEh(rtl::TComponent* Owner) : TCustomControl(Owner) {
    // Mouse capture, opaque painting, double clicks and border painting.
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csNeedsBorderPaint};
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
    FLeft = 0;
    FTop = 0;
    // The starting size is the default extent times the count, read from fields already set by
    // their member initialisers; e.g. a default width of 64 and 5 columns gives 320.
    FWidth = FDefaultColWidth * FColCount;
    FHeight = FDefaultRowHeight * FRowCount;
}

TCustomGridEh::~TCustomGridEh() = default;

// Runs after the constructor, so the virtual CreateGridLineColors reaches a subclass override,
// which a call from the constructor would not.
void TCustomGridEh::AfterConstruction() {
    TCustomControl::AfterConstruction();
    InitializeCells();
    FGridLineColors.reset(CreateGridLineColors());
    // MouseCoord computes a layout that reads FTopLeft, so it must follow InitializeCells.
    FMouseDownCell = MouseCoord(-1, -1);
}

void TCustomGridEh::BeforeDestruction() {
    // The editor goes before the grid's window; the line colours after it (member order).
    if (FInplaceEdit) {
        // The field is cleared before Free, so anything reached while the editor is freed sees no
        // editor.
        TInplaceEdit* e = FInplaceEdit;
        FInplaceEdit = nullptr;
        e->Free();
    }
    // KillTimer needs a window handle, so timer 1 is only stopped when one exists.
    if (HandleAllocated()) KillTimer(Handle(), 1);
    TCustomControl::BeforeDestruction();
}

// Puts top-left, current and anchor on the first non-fixed cell, which also drops any selection
// and scroll; in row-select mode the anchor goes to the last column so the selection spans the
// row.
void TCustomGridEh::InitializeCells() {
    FTopLeft = {FFixedCols, FFixedRows};
    FCurrent = FTopLeft;
    FAnchor = FCurrent;
    if (FGridOptions.Contains(gopRowSelect)) FAnchor.X = FColCount - 1;
}

// Virtual factory; the result is handed to FGridLineColors.reset in AfterConstruction.
TGridLineColorsEh* TCustomGridEh::CreateGridLineColors() { return new TGridLineColorsEh(this); }

// ---------------------------------------------------------------------------------------------
// Extents

int TCustomGridEh::ColExtent(const TCustomGridEh* G, int Index) {
    // Any index outside the array, including every index while it is empty, gets the default, so
    // an empty array means all default. Static with a grid pointer so a layout can hold it as
    // ExtentOf.
    return Index >= 0 && Index < static_cast<int>(G->FColWidths.size()) ? G->FColWidths[Index] : G->FDefaultColWidth;
}

int TCustomGridEh::RowExtent(const TCustomGridEh* G, int Index) {
    return Index >= 0 && Index < static_cast<int>(G->FRowHeights.size()) ? G->FRowHeights[Index] : G->FDefaultRowHeight;
}

int TCustomGridEh::ColWidths(int Index) const noexcept { return ColExtent(this, Index); }
int TCustomGridEh::RowHeights(int Index) const noexcept { return RowExtent(this, Index); }

// Columns with no entry get a tab stop of 1.
int TCustomGridEh::TabStops(int Index) const noexcept {
    return Index >= 0 && Index < static_cast<int>(FTabStops.size()) ? FTabStops[Index] : 1;
}

// The array is built at full size (data plus contra) with defaults on the first write, then the
// index is range-checked. An unchanged value causes no repaint or hook; a change repaints and runs
// ColWidthsChanged.
void TCustomGridEh::SetColWidths(int Index, int Value) {
    if (FColWidths.empty()) ResizeExtentArray(FColWidths, 0, FullColCount(), FDefaultColWidth);
    if (Index < 0 || Index >= FullColCount()) GridError(SGridIndexOutOfRange);
    if (FColWidths[Index] != Value) {
        InvalidateGrid();
        FColWidths[Index] = Value;
        ColWidthsChanged();
    }
}

void TCustomGridEh::SetRowHeights(int Index, int Value) {
    if (FRowHeights.empty()) ResizeExtentArray(FRowHeights, 0, FullRowCount(), FDefaultRowHeight);
    if (Index < 0 || Index >= FullRowCount()) GridError(SGridIndexOutOfRange);
    if (FRowHeights[Index] != Value) {
        InvalidateGrid();
        FRowHeights[Index] = Value;
        RowHeightsChanged();
    }
}

// Unlike the extent writers, no repaint or hook follows.
void TCustomGridEh::SetTabStops(int Index, int Value) {
    if (FTabStops.empty()) ResizeExtentArray(FTabStops, 0, FullColCount(), 1);
    if (Index < 0 || Index >= FullColCount()) GridError(SGridIndexOutOfRange);
    FTabStops[Index] = Value;
}

// Clearing the array drops every per-column width, so all columns take the new default.
void TCustomGridEh::SetDefaultColWidth(int Value) {
    if (Value == FDefaultColWidth) return;
    FColWidths.clear();
    FDefaultColWidth = Value;
    ColWidthsChanged();
    InvalidateGrid();
}

// Clears the per-row heights on each call, even for an unchanged value, so every row returns to
// the default.
void TCustomGridEh::SetDefaultRowHeight(int Value) {
    FRowHeights.clear();
    FDefaultRowHeight = Value;
    RowHeightsChanged();
    InvalidateGrid();
}

// Horizontal positions include line widths, so a new width goes through the column-change path.
void TCustomGridEh::SetGridLineWidth(int Value) {
    if (Value == FGridLineWidth) return;
    FGridLineWidth = Value;
    ColWidthsChanged();
    InvalidateGrid();
}

// Inserts (Amount > 0) or removes (Amount < 0) entries at Index; the entries after them keep
// their values, so contra cells keep theirs when the scrollable count changes.
void TCustomGridEh::ResizeExtentArray(TIntegerArray& Array, int Index, int Amount, int Default) {
    // The new count is computed in 64 bits so count plus Amount cannot wrap; all checks run before
    // any change. Index may equal the size, which appends.
    const int count = static_cast<int>(Array.size());
    if (Index < 0 || Index > count) GridError(SGridIndexOutOfRange);
    const int64_t newCount = int64_t(count) + Amount;
    if (newCount < 0) GridError(STooManyDeleted);
    if (newCount > MaxExtentCount) GridError(SGridTooLarge);
    if (Amount > 0) {
        Array.insert(Array.begin() + Index, static_cast<size_t>(Amount), Default);
    } else if (Amount < 0) {
        // Example: 10 entries, Index 8, Amount -5: removed is min(5, 2) = 2, erase leaves 8
        // entries and resize trims them to 5.
        const int removed = std::min(-Amount, count - Index);
        Array.erase(Array.begin() + Index, Array.begin() + Index + removed);
        Array.resize(static_cast<size_t>(newCount));
    }
}

// Resizes the arrays that exist to the given full counts, inserting or removing before the contra
// cells.
void TCustomGridEh::SizeArraysTo(int FullCols, int FullRows) {
    // Empty arrays stay empty, keeping the all-default meaning.
    auto resize = [this](TIntegerArray& a, int newFull, int contra, int def) {
        if (a.empty()) return;
        const int oldFull = static_cast<int>(a.size());
        // Inserts or removes just before the contra entries; e.g. 12 entries, new full count 15, 2
        // contra: at = 10, so 3 defaults go in at 10 and the contra entries move to 13 and 14.
        const int at = std::min(oldFull, newFull) - contra;
        ResizeExtentArray(a, std::max(at, 0), newFull - oldFull, def);
    };
    // Check every array first, so a failure leaves all of them as they were.
    auto check = [](const TIntegerArray& a, int newFull) {
        if (!a.empty() && newFull > MaxExtentCount) GridError(SGridTooLarge);
        if (!a.empty() && newFull < 0) GridError(STooManyDeleted);
    };
    check(FColWidths, FullCols);
    check(FTabStops, FullCols);
    check(FRowHeights, FullRows);
    resize(FColWidths, FullCols, FContraColCount, FDefaultColWidth);
    resize(FTabStops, FullCols, FContraColCount, 1);
    resize(FRowHeights, FullRows, FContraRowCount, FDefaultRowHeight);
}

// ---------------------------------------------------------------------------------------------
// Layout

// Lays out one axis (H for columns) for ClientExtent pixels: where the fixed, frozen, scrolled
// and contra cells start and end, and the last whole cell. Changes nothing.
void TCustomGridEh::ComputeAxis(TGridAxisLayoutEh& A, bool H, int ClientExtent) const {
    // Lines count on an axis when either its fixed or its ordinary lines are shown; otherwise
    // width 0 packs the cells.
    const bool lines = H ? (FGridOptions.Contains(gopFixedVertLine) || FGridOptions.Contains(gopVertLine))
                         : (FGridOptions.Contains(gopFixedHorzLine) || FGridOptions.Contains(gopHorzLine));
    A.LineWidth = lines ? FGridLineWidth : 0;
    A.ExtentOf = H ? &ColExtent : &RowExtent;
    A.CellCount = H ? FColCount : FRowCount;
    A.ContraCount = H ? FContraColCount : FContraRowCount;
    A.TotalCount = A.CellCount + A.ContraCount;
    // A lone column scrolled inside itself is painted and hit where its bar put it.
    A.PixelOffset = H ? FDataOffset + (FColCount == 1 ? FSingleColumnOffset : 0) : 0;
    A.FixedCount = H ? FFixedCols : FFixedRows;
    A.FrozenCount = H ? FFrozenColCount : FFrozenRowCount;
    A.FirstScrollCell = H ? FTopLeft.X : FTopLeft.Y;
    const int lw = A.LineWidth;
    int contra = ClientExtent;
    for (int i = A.CellCount; i < A.TotalCount; ++i) contra -= A.Extent(this, i) + lw;
    if (A.ContraCount > 0) contra -= lw;
    A.ContraStart = contra;
    int fixedEnd = 0;
    for (int i = 0; i < A.FixedCount; ++i) fixedEnd += A.Extent(this, i) + lw;
    A.FixedEnd = fixedEnd;
    int unfrozen = fixedEnd;
    for (int i = std::max(0, A.FixedCount - A.FrozenCount); i < A.FixedCount; ++i) unfrozen -= A.Extent(this, i) + lw;
    A.UnfrozenEnd = unfrozen;
    A.ClientExtent = ClientExtent;
    A.ScrollLimit = A.ContraStart;
    // A pixel offset moves the first scrolled cell left under the fixed area.
    A.ScrollStart = A.FixedEnd - A.PixelOffset;
    int pos = A.ScrollStart;
    A.LastWholeCell = A.FirstScrollCell;
    A.LastWholeEnd = A.FixedEnd;
    bool stopped = false;
    // LastWholeCell starts at FirstScrollCell, so it names that cell even when none fits whole.
    for (int c = A.FirstScrollCell; c < A.CellCount; ++c) {
        pos += A.Extent(this, c) + lw;
        if (pos > A.ScrollLimit + lw) {
            A.ScrollEnd = A.ScrollLimit;
            stopped = true;
            break;
        }
        A.LastWholeCell = c;
        A.LastWholeEnd = pos;
    }
    // Every remaining cell fitted, so the scrolled area ends at the last cell's end rather than at
    // the limit.
    if (!stopped) A.ScrollEnd = pos;
    // With contra cells the grid reaches the client edge.
    A.FullEnd = A.ContraCount <= 0 ? A.ScrollEnd : A.ClientExtent;
}

TGridLayoutEh TCustomGridEh::ComputeLayoutFor(int W, int H) const {
    TGridLayoutEh L;
    ComputeAxis(L.Horz, true, W);
    ComputeAxis(L.Vert, false, H);
    return L;
}

// Without a window the control's own size stands in for the client area.
TGridLayoutEh TCustomGridEh::ComputeLayout() const {
    if (HandleAllocated()) {
        const TRect r = GetClientRect();
        return ComputeLayoutFor(r.Width(), r.Height());
    }
    return ComputeLayoutFor(Width(), Height());
}

static int AxisCellAt(const TCustomGridEh* G, const TGridAxisLayoutEh& A, int P) {
    auto walk = [&](int from, int to, int start) {
        for (int i = from; i < to; ++i) {
            start += A.Extent(G, i) + A.LineWidth;
            if (start > P) return i;
        }
        return -1;
    };
    if (P < A.FixedEnd) return walk(0, A.FixedCount, 0);
    // Without lines the first contra cell begins right at ContraStart.
    if (P > A.ContraStart || (P == A.ContraStart && A.ContraCount > 0))
        return walk(A.CellCount, A.TotalCount, A.ContraStart + A.LineWidth);
    // Points between FixedEnd and ContraStart walk the scrolled cells from their offset start.
    return walk(A.FirstScrollCell, A.CellCount, A.ScrollStart);
}

TGridCoord TCustomGridEh::CellAtPoint(int X, int Y, const TGridLayoutEh& L) const {
    return TGridCoord{AxisCellAt(this, L.Horz, X), AxisCellAt(this, L.Vert, Y)};
}

// A miss on either axis makes both coordinates -1, so callers test one field.
TGridCoord TCustomGridEh::MouseCoord(int X, int Y) const {
    TGridCoord c = CellAtPoint(X, Y, ComputeLayout());
    if (c.X == -1) c.Y = -1;
    if (c.Y == -1) c.X = -1;
    return c;
}

// Start of a cell's band; false when the cell has no position (scrolled away or past the client).
static bool AxisLineStart(const TCustomGridEh* G, const TGridAxisLayoutEh& A, int Index, int& Start) {
    // Fixed cells sum from 0; scrolled cells before FirstScrollCell have no place; later scrolled
    // cells sum from ScrollStart and fail once the start passes the client; contra cells start
    // after the separator line past ContraStart and always have a place.
    const int lw = A.LineWidth;
    if (Index < A.FixedCount) {
        Start = 0;
        for (int i = 0; i < Index; ++i) Start += A.Extent(G, i) + lw;
        return true;
    }
    if (Index < A.CellCount) {
        if (Index < A.FirstScrollCell) {
            Start = 0;
            return false;
        }
        Start = A.ScrollStart;
        for (int i = A.FirstScrollCell; i < Index; ++i) {
            Start += A.Extent(G, i) + lw;
            if (Start > A.ClientExtent) return false;
        }
        return Start <= A.ClientExtent;
    }
    Start = A.ContraStart + lw;
    for (int i = A.CellCount; i < Index; ++i) Start += A.Extent(G, i) + lw;
    return true;
}

// One axis of CellRangeRect; false for an empty result.
static bool AxisRange(const TCustomGridEh* G, const TGridAxisLayoutEh& A, int First, int Last, bool Lines, int& From,
                      int& To) {
    // A range starting in the scrolled-away cells is moved to the first shown one, and one lying
    // wholly there is empty.
    int a = First, b = Last;
    if (a > A.TotalCount + 1) a = A.TotalCount;
    if (a >= A.FixedCount && a < A.FirstScrollCell) {
        if (b < A.FirstScrollCell) return false;
        a = A.FirstScrollCell;
    }
    // Beyond the last whole data cell the end is cut to the next, partly shown cell, or back one
    // if that cell has no place; e.g. LastWholeCell 7, 20 cells, no contra, Last 15 gives b = 8.
    // Ends in contra cells are only clamped to the last one.
    if (b > A.LastWholeCell) {
        if (b < A.CellCount || A.ContraCount <= 0) {
            b = A.LastWholeCell < A.CellCount - 1 ? A.LastWholeCell + 1 : A.LastWholeCell;
            int s;
            if (!AxisLineStart(G, A, b, s)) --b;
        } else {
            b = std::min(b, A.TotalCount - 1);
        }
    }
    int start = 0, bStart = 0;
    AxisLineStart(G, A, a, start);
    int endCell = b;
    // When the end cell is before the start or has no place, the range shrinks to the start cell
    // alone.
    if (b < a || !AxisLineStart(G, A, b, bStart)) {
        bStart = start;
        endCell = a;
    }
    int end = bStart + A.Extent(G, endCell);
    // Data cells stop at the scroll limit so they never paint over contra cells; contra cells stop
    // at the client edge.
    end = std::min(end, endCell >= A.CellCount ? A.ClientExtent : A.ScrollLimit);
    // A scrolled start shifted under the fixed area by the pixel offset is cut at FixedEnd.
    if (a >= A.FixedCount && start < A.FixedEnd) start = A.FixedEnd;
    if (Lines) end += A.LineWidth;
    From = start;
    To = end;
    return true;
}

TRect TCustomGridEh::CellRangeRect(const TGridRect& R, bool IncludeLines, const TGridLayoutEh& L) const {
    TRect out;
    // Either axis being empty makes the whole rectangle empty.
    if (!AxisRange(this, L.Horz, R.Left, R.Right, IncludeLines, out.Left, out.Right)) return TRect{};
    if (!AxisRange(this, L.Vert, R.Top, R.Bottom, IncludeLines, out.Top, out.Bottom)) return TRect{};
    return out;
}

TRect TCustomGridEh::CellRangeRect(const TGridRect& R, bool IncludeLines) const {
    return CellRangeRect(R, IncludeLines, ComputeLayout());
}

TRect TCustomGridEh::SingleCellRect(int ACol, int ARow) const {
    return CellRangeRect(TGridRect{ACol, ARow, ACol, ARow}, false);
}

static int AxisMaxTopLeft(const TCustomGridEh* G, const TGridAxisLayoutEh& A, int Target) {
    // Fixed targets are returned unchanged.
    if (Target < A.FixedCount) return Target;
    int answer = Target;
    int room = A.ScrollLimit + A.LineWidth;
    for (int b = Target; b >= A.FixedCount; --b) {
        const int ext = A.Extent(G, b);
        if (ext <= 0) continue;
        room -= ext + A.LineWidth;
        if (room < A.FixedEnd) break;
        answer = b;
    }
    return answer;
}

TGridCoord TCustomGridEh::MaxTopLeft(TGridCoord Last, const TGridLayoutEh& L) const {
    return TGridCoord{AxisMaxTopLeft(this, L.Horz, Last.X), AxisMaxTopLeft(this, L.Vert, Last.Y)};
}

// The last data cell, with contra cells left out.
TGridCoord TCustomGridEh::MaxTopLeftOfLastCell() const { return MaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}); }

// ---------------------------------------------------------------------------------------------
// Invalidation

void TCustomGridEh::InvalidateRect(const TRect& R) {
    // No window or an empty rectangle means nothing to repaint; the background is erased only when
    // FBaseDefaultDrawing is off.
    if (!HandleAllocated() || R.IsEmpty()) return;
    TWinControl::InvalidateRect(&R, !FBaseDefaultDrawing);
}

void TCustomGridEh::InvalidateGridRect(const TGridRect& R) {
    if (!HandleAllocated()) return;
    // Lines are included so the repaint also covers the cells' trailing grid lines.
    InvalidateRect(CellRangeRect(R, true));
}

void TCustomGridEh::InvalidateCell(int ACol, int ARow) { InvalidateGridRect(TGridRect{ACol, ARow, ACol, ARow}); }

// The last cell of an axis a whole column or row reaches: the contra cells at the far edge show
// the same column or row's data and are repainted with it.
static int LastShownOfAxis(const TGridAxisLayoutEh& A) {
    // Without contra cells it is one past the last whole cell, so a partly shown one is repainted
    // too; AxisRange clamps it.
    return A.ContraCount > 0 ? A.TotalCount - 1 : A.LastWholeCell + 1;
}

// Covers the column from row 0 to the last shown row.
void TCustomGridEh::InvalidateColumn(int ACol) {
    if (!HandleAllocated()) return;
    const TGridLayoutEh L = ComputeLayout();
    InvalidateGridRect(TGridRect{ACol, 0, ACol, LastShownOfAxis(L.Vert)});
}

void TCustomGridEh::InvalidateRow(int ARow) {
    if (!HandleAllocated()) return;
    const TGridLayoutEh L = ComputeLayout();
    InvalidateGridRect(TGridRect{0, ARow, LastShownOfAxis(L.Horz), ARow});
}

// Repaints the whole control.
void TCustomGridEh::InvalidateGrid() { Invalidate(); }

// ---------------------------------------------------------------------------------------------
// Property writers

void TCustomGridEh::SetColCount(int Value) {
    // Counts below 1 become 1; the second check catches a request for 0 while the count is already
    // 1.
    if (Value == FColCount) return;
    if (Value <= 0) Value = 1;
    if (Value == FColCount) return;
    // Fixed columns are cut so at least one non-fixed column remains.
    if (FFixedCols >= Value) SetFixedCols(Value - 1);
    // With contra cells the change happens at the end of the data cells, keeping the contra
    // extents: 10 columns set to 7 gives AdjustGridSize(7, -3), removing columns 7 to 9.
    if (FContraColCount != 0)
        AdjustGridSize(std::min(FColCount, Value), Value - FColCount, false);
    else
        SetGridSize(Value, FRowCount);
    // Row selection keeps the anchor on the last column of the new count.
    if (FGridOptions.Contains(gopRowSelect)) {
        FAnchor.X = FColCount - 1;
        InvalidateGrid();
    }
}

void TCustomGridEh::SetRowCount(int Value) {
    if (Value == FRowCount) return;
    if (Value <= 0) Value = 1;
    if (Value == FRowCount) return;
    // Same cut as for columns: at least one non-fixed row remains.
    if (FFixedRows >= Value) SetFixedRows(Value - 1);
    if (FContraRowCount != 0)
        AdjustGridSize(std::min(FRowCount, Value), Value - FRowCount, true);
    else
        SetGridSize(FColCount, Value);
}

// At least one column must stay non-fixed; InitializeCells then moves the current, anchor and
// top-left cells past the fixed area.
void TCustomGridEh::SetFixedCols(int Value) {
    if (Value == FFixedCols) return;
    if (Value < 0) GridError(SGridIndexOutOfRange);
    if (Value >= FColCount) GridError(SFixedColTooBig);
    FFixedCols = Value;
    InitializeCells();
    InvalidateGrid();
}

void TCustomGridEh::SetFixedRows(int Value) {
    if (Value == FFixedRows) return;
    if (Value < 0) GridError(SGridIndexOutOfRange);
    if (Value >= FRowCount) GridError(SFixedRowTooBig);
    FFixedRows = Value;
    InitializeCells();
    InvalidateGrid();
}

// A negative count would put the first reachable cell past the last one.
void TCustomGridEh::SetFrozenColCount(int Value) {
    // Negative values are ignored without an error, unlike the fixed-count writers.
    if (Value < 0) return;
    FFrozenColCount = Value;
    InvalidateGrid();
}

void TCustomGridEh::SetFrozenRowCount(int Value) {
    if (Value < 0) return;
    FFrozenRowCount = Value;
    InvalidateGrid();
}

// ChangeGridSize takes both contra counts, so the row count is passed unchanged.
void TCustomGridEh::SetContraColCount(int Value) {
    if (Value == FContraColCount) return;
    if (Value < 0) GridError(SContraColNegative);
    ChangeGridSize(Value, FContraRowCount);
}

void TCustomGridEh::SetContraRowCount(int Value) {
    if (Value == FContraRowCount) return;
    if (Value < 0) GridError(SContraRowNegative);
    ChangeGridSize(FContraColCount, Value);
}

// Border and scroll bars are window styles, so the window is rebuilt.
void TCustomGridEh::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomGridEh::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars) return;
    FScrollBars = Value;
    RecreateWnd();
}

void TCustomGridEh::SetFixedColor(TColor Value) {
    if (Value == FFixedColor) return;
    FFixedColor = Value;
    InvalidateGrid();
}

// The default line colour is updated before the FlatChanged hook so the hook sees the new value.
void TCustomGridEh::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    UpdateDefaultLineColor();
    FlatChanged();
    InvalidateGrid();
}

void TCustomGridEh::UpdateDefaultLineColor() { FDefaultLineColor = FFlat ? clGray : TColor(0); }

// Row selection removes always-show-editor from the options.
void TCustomGridEh::SetGridOptions(TGridOptionsEh Value) {
    if (Value == FGridOptions) return;
    if (Value.Contains(gopRowSelect)) Value.Exclude(gopAlwaysShowEditor);
    // Read before storing, since HorzScrollsByPixels reads the options.
    const bool wasByPixels = HorzScrollsByPixels();
    FGridOptions = Value;
    // Scrolling by columns shows the first column whole: a part left hidden by pixel scrolling
    // could not be scrolled back into view.
    if (wasByPixels && !HorzScrollsByPixels()) {
        FDataOffset = 0;
        FHorzPixelPos = 0;
    }
    // While the editor is active, its state is left to the editing code.
    if (!FEditorMode) {
        if (Value.Contains(gopAlwaysShowEditor))
            ShowEditor();
        else
            HideEditor();
    }
    // Re-placing the current cell applies whole-row selection to it.
    if (Value.Contains(gopRowSelect)) {
        MoveCurrent(FCurrent.X, FCurrent.Y, true, false);
        // Whole rows are selected: a range the move kept still reaches the last column.
        FAnchor.X = FColCount - 1;
        UpdateHorzExtent();
    }
    UpdateScrollRange();
    InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// Size changes

// Resizes the grid to the given counts, clamping fixed counts, current cell and top-left, and
// repaints what moved. If resizing raises, the old size is put back and the error goes on.
void TCustomGridEh::SetGridSize(int NewColCount, int NewRowCount) {
    // The old layout is needed only for the partial repaint, which needs a window.
    const bool window = HandleAllocated();
    const TGridLayoutEh oldLayout = window ? ComputeLayout() : TGridLayoutEh{};
    const int oldCols = FColCount, oldRows = FRowCount;
    const int oldFixedCols = FFixedCols, oldFixedRows = FFixedRows;
    const TGridCoord oldTopLeft = FTopLeft;
    // Arrays are sized first, since only that step checks limits and raises; counts, fixed cells,
    // current, top-left and anchor are then clamped into the new size.
    auto apply = [&](int cols, int rows) {
        SizeArraysTo(cols + FContraColCount, rows + FContraRowCount);
        FColCount = cols;
        FRowCount = rows;
        // An edit in a cell that is gone is not stored into any other.
        if (FEditorCell.X >= cols || FEditorCell.Y >= rows) FEditorCell = TGridCoord{-1, -1};
        // Fixed counts keep one non-fixed cell but never go below 0.
        if (FFixedCols > cols - 1) FFixedCols = std::max(cols - 1, 0);
        if (FFixedRows > rows - 1) FFixedRows = std::max(rows - 1, 0);
        TGridCoord cur{std::min(FCurrent.X, cols - 1), std::min(FCurrent.Y, rows - 1)};
        cur.X = std::max(cur.X, 0);
        cur.Y = std::max(cur.Y, 0);
        // Top-left stays within the non-fixed cells; e.g. 5 columns, 1 fixed, top-left 7 becomes
        // 4.
        FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, cols - 1));
        FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, rows - 1));
        // The current cell moves through MoveCurrent only when clamping changed it, and the editor
        // follows.
        if (!(cur == FCurrent)) {
            MoveCurrent(cur.X, cur.Y, true, true);
            UpdateEdit();
        }
        TGridCoord anchor{std::clamp(FAnchor.X, 0, cols - 1), std::clamp(FAnchor.Y, 0, rows - 1)};
        if (!(anchor == FAnchor)) MoveAnchor(anchor, false);
    };
    try {
        apply(NewColCount, NewRowCount);
    } catch (...) {
        FFixedCols = oldFixedCols;
        FFixedRows = oldFixedRows;
        try {
            apply(oldCols, oldRows);
        } catch (...) {
            // The caller must see the error that failed the resize, not one from undoing it.
        }
        InvalidateGrid();
        throw;
    }
    if (window) {
        // A moved top-left shifts everything, so the whole grid is repainted.
        if (!(FTopLeft == oldTopLeft)) {
            InvalidateGrid();
        } else {
            const TGridLayoutEh L = ComputeLayout();
            const TRect client = GetClientRect();
            // Otherwise only cells from the smaller of the old and new last whole cells to the
            // client edge can have changed; e.g. last whole column 9 before and 6 after repaints
            // from column 6's left edge.
            TRect r = CellRangeRect(TGridRect{std::min(oldLayout.Horz.LastWholeCell, L.Horz.LastWholeCell), 0,
                                              std::min(oldLayout.Horz.LastWholeCell, L.Horz.LastWholeCell), 0},
                                    true, L);
            InvalidateRect(TRect{r.Left, 0, client.Right, client.Bottom});
            r = CellRangeRect(TGridRect{0, std::min(oldLayout.Vert.LastWholeCell, L.Vert.LastWholeCell), 0,
                                        std::min(oldLayout.Vert.LastWholeCell, L.Vert.LastWholeCell)},
                              true, L);
            InvalidateRect(TRect{0, r.Top, client.Right, client.Bottom});
        }
    }
    UpdateScrollRange();
    // The hook gets the old counts.
    GridSizeChanged(oldCols, oldRows);
}

void TCustomGridEh::ChangeGridSize(int NewContraColCount, int NewContraRowCount) {
    // Contra cells are laid out one by one on every layout: a count the arrays could not hold is
    // refused whether or not the arrays exist yet.
    if (int64_t(FColCount) + NewContraColCount > MaxExtentCount ||
        int64_t(FRowCount) + NewContraRowCount > MaxExtentCount)
        GridError(SGridTooLarge);
    // Saved so a failed resize can put the counts and sizes back.
    const int oldCC = FContraColCount, oldCR = FContraRowCount;
    const int oldFullCols = FullColCount(), oldFullRows = FullRowCount();
    FContraColCount = NewContraColCount;
    FContraRowCount = NewContraRowCount;
    // Arrays grow or shrink at their old or new end, so the contra tail changes: 10 columns with
    // contra 2 going to 3 inserts one default at 12; contra 3 going to 1 removes entries 11 and
    // 12.
    try {
        // Contra cells stand at the end of the arrays.
        for (auto* a : {&FColWidths, &FTabStops})
            if (!a->empty() && FullColCount() != oldFullCols)
                ResizeExtentArray(*a, std::min(oldFullCols, FullColCount()), FullColCount() - oldFullCols,
                                  a == &FTabStops ? 1 : FDefaultColWidth);
        if (!FRowHeights.empty() && FullRowCount() != oldFullRows)
            ResizeExtentArray(FRowHeights, std::min(oldFullRows, FullRowCount()), FullRowCount() - oldFullRows,
                              FDefaultRowHeight);
    } catch (...) {
        // Sizes are put back; a re-added entry gets the default value.
        FContraColCount = oldCC;
        FContraRowCount = oldCR;
        for (auto* a : {&FColWidths, &FTabStops})
            if (!a->empty()) a->resize(static_cast<size_t>(oldFullCols), a == &FTabStops ? 1 : FDefaultColWidth);
        if (!FRowHeights.empty()) FRowHeights.resize(static_cast<size_t>(oldFullRows), FDefaultRowHeight);
        throw;
    }
    InvalidateGrid();
    UpdateScrollRange();
}

// Inserts (Amount > 0) or deletes rows or columns at Index, keeping extents and the current cell.
// Raises the grid's error for too many deleted, too large or an index out of range, before any
// change.
void TCustomGridEh::AdjustGridSize(int Index, int Amount, bool Rows) {
    // Nothing to do for a zero amount, so no hook runs.
    if (Amount == 0) return;
    const TGridCoord oldCur = FCurrent;
    const int oldCols = FColCount, oldRows = FRowCount;
    const int count = Rows ? FRowCount : FColCount;
    const int fixed = Rows ? FFixedRows : FFixedCols;
    const int64_t wanted = int64_t(count) + Amount;
    // Like the count writers, an axis keeps at least one cell: none would leave no current cell.
    if (wanted < std::max(fixed, 1)) GridError(STooManyDeleted);
    // The new count plus the contra cells must fit an extent array.
    if (wanted + (Rows ? FContraRowCount : FContraColCount) > MaxExtentCount) GridError(SGridTooLarge);
    // The block lies among the leading and scrollable cells; the array entries past them are the
    // contra cells', which no count change may take or shift into the data cells.
    if (Index < 0 || Index > count || (Amount < 0 && int64_t(Index) - Amount > count)) GridError(SGridIndexOutOfRange);
    // A deleted block must end inside the data cells: with 10 cells, Index 8 and Amount -3 would
    // reach 11 and raise above.
    const int newCount = static_cast<int>(wanted);
    // The shown cells from Index on move by the size of what comes or goes.
    int shift = 0;
    TRect strip;
    if (HandleAllocated()) {
        const TGridLayoutEh L = ComputeLayout();
        const TGridAxisLayoutEh& A = Rows ? L.Vert : L.Horz;
        int start = 0;
        // Only a shown cell starting before the contra area gives a strip to scroll.
        if ((Index < A.FixedCount || Index >= A.FirstScrollCell) && AxisLineStart(this, A, Index, start) &&
            start < A.ScrollLimit) {
            int64_t size = 0;
            if (Amount > 0)
                size = int64_t(Amount) * ((Rows ? FDefaultRowHeight : FDefaultColWidth) + A.LineWidth);
            else
                for (int i = Index; i < Index - Amount && size < A.ClientExtent; ++i)
                    size += A.Extent(this, i) + A.LineWidth;
            shift = static_cast<int>(std::clamp<int64_t>(size, 0, std::max(A.ClientExtent, 0))) * (Amount > 0 ? 1 : -1);
            const TRect client = GetClientRect();
            // The strip ends at the scroll limit, so contra cells are never moved.
            strip = Rows ? TRect{0, start, client.Right, A.ScrollLimit} : TRect{start, 0, A.ScrollLimit, client.Bottom};
        }
    }
    if (Rows) {
        // Only arrays that exist are resized; empty ones stay all-default.
        if (!FRowHeights.empty()) ResizeExtentArray(FRowHeights, Index, Amount, FDefaultRowHeight);
        FRowCount = newCount;
    } else {
        if (!FTabStops.empty()) ResizeExtentArray(FTabStops, Index, Amount, 1);
        if (!FColWidths.empty()) ResizeExtentArray(FColWidths, Index, Amount, FDefaultColWidth);
        FColCount = newCount;
    }
    // Cells after the block move by Amount and cells inside a deleted block fall to Index, all
    // clamped into range; with Index 3 and Amount -2, 2 stays, 3 and 4 become 3, and 6 becomes 4.
    auto follow = [&](int v) {
        if (v >= Index) {
            if (Amount < 0 && v < Index - Amount)
                v = Index;
            else
                v += Amount;
        }
        return std::clamp(v, 0, newCount - 1);
    };
    // The editor's text belongs to the cell it was loaded from: it moves with that cell, and a
    // removed cell takes its text with it rather than leaving it to be stored in another.
    auto followEditor = [&](int v) {
        if (v < Index) return v;
        if (Amount < 0 && v < Index - Amount) return -1;
        return v + Amount;
    };
    // Only an editor cell that is set is followed.
    if (FEditorCell.X >= 0 && FEditorCell.Y >= 0) {
        const int e = followEditor(Rows ? FEditorCell.Y : FEditorCell.X);
        if (e < 0)
            FEditorCell = TGridCoord{-1, -1};
        else if (Rows)
            FEditorCell.Y = e;
        else
            FEditorCell.X = e;
    }
    TGridCoord cur = FCurrent;
    if (Rows) {
        cur.Y = follow(cur.Y);
        FAnchor.Y = follow(FAnchor.Y);
        // Top-left is kept within the non-fixed cells of the new count.
        FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, newCount - 1));
    } else {
        cur.X = follow(cur.X);
        FAnchor.X = follow(FAnchor.X);
        FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, newCount - 1));
    }
    FCurrent = cur;
    // The moved part is shown at once; contra cells exist, so the whole grid is painted again.
    if (HandleAllocated()) {
        // The painted pixels in the strip move, UpdateWindow paints what was exposed, then the
        // whole grid is marked for repainting.
        if (shift != 0) ScrollWindow(Rows ? 0 : shift, Rows ? shift : 0, &strip, &strip);
        UpdateWindow();
        InvalidateGrid();
    }
    // Runs before the current cell moves, so the hook sees the new size with the old cell.
    GridSizeChanged(oldCols, oldRows);
    // A moved current cell resets the selection to it, with row-select stretching the anchor to
    // the last column, then scrolls it into view and refreshes the editor.
    if (!(cur == oldCur)) {
        FAnchor = cur;
        if (FGridOptions.Contains(gopRowSelect)) FAnchor.X = FColCount - 1;
        ScrollCellIntoView(cur);
        UpdateEdit();
    }
    UpdateScrollRange();
}

// ---------------------------------------------------------------------------------------------
// Moving columns and rows

static void MoveEntry(TIntegerArray& a, int From, int To) {
    // Empty arrays mean all default, so there is nothing to reorder.
    if (a.empty()) return;
    // Shifts the block between the two indices by one and puts From's value at To: [a,b,c,d] with
    // From 1 and To 3 becomes [a,c,d,b].
    const int v = a[From];
    if (From < To)
        std::copy(a.begin() + From + 1, a.begin() + To + 1, a.begin() + From);
    else
        std::copy_backward(a.begin() + To, a.begin() + From, a.begin() + From + 1);
    a[To] = v;
}

// Applies MoveEntry's reordering to an index: From 1, To 3 sends 1 to 3, 2 to 1, 3 to 2, and
// leaves 0 and 4.
static int Remap(int V, int From, int To) {
    if (V == From) return To;
    if (From < To && V > From && V <= To) return V - 1;
    if (From > To && V >= To && V < From) return V + 1;
    return V;
}

void TCustomGridEh::MoveColumn(int FromIndex, int ToIndex) {
    // Both indices may fall in the contra cells, since the check uses the full count.
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FullColCount() || ToIndex >= FullColCount())
        GridError(SGridIndexOutOfRange);
    if (FromIndex == ToIndex) return;
    MoveEntry(FColWidths, FromIndex, ToIndex);
    MoveEntry(FTabStops, FromIndex, ToIndex);
    FCurrent.X = Remap(FCurrent.X, FromIndex, ToIndex);
    FAnchor.X = Remap(FAnchor.X, FromIndex, ToIndex);
    if (FEditorCell.X >= 0) FEditorCell.X = Remap(FEditorCell.X, FromIndex, ToIndex);
    if (HandleAllocated()) {
        const TGridLayoutEh L = ComputeLayout();
        // Only columns between the two indices changed place, so only they are repainted.
        InvalidateGridRect(
            TGridRect{std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex), LastShownOfAxis(L.Vert)});
    }
    ColumnMoved(FromIndex, ToIndex);
    // With no per-column widths every width is the default, so the move changed none.
    if (!FColWidths.empty()) ColWidthsChanged();
    UpdateEdit();
}

void TCustomGridEh::MoveRow(int FromIndex, int ToIndex) {
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FullRowCount() || ToIndex >= FullRowCount())
        GridError(SGridIndexOutOfRange);
    if (FromIndex == ToIndex) return;
    MoveEntry(FRowHeights, FromIndex, ToIndex);
    FCurrent.Y = Remap(FCurrent.Y, FromIndex, ToIndex);
    FAnchor.Y = Remap(FAnchor.Y, FromIndex, ToIndex);
    if (FEditorCell.Y >= 0) FEditorCell.Y = Remap(FEditorCell.Y, FromIndex, ToIndex);
    if (HandleAllocated()) {
        const TGridLayoutEh L = ComputeLayout();
        InvalidateGridRect(
            TGridRect{0, std::min(FromIndex, ToIndex), LastShownOfAxis(L.Horz), std::max(FromIndex, ToIndex)});
    }
    RowMoved(FromIndex, ToIndex);
    if (!FRowHeights.empty()) RowHeightsChanged();
    UpdateEdit();
}

// Moves the column to the end and shrinks the count, which removes it. With one column,
// SetColCount(0) becomes 1 and returns, so the column stays.
void TCustomGridEh::DeleteColumn(int ACol) {
    MoveColumn(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TCustomGridEh::DeleteRow(int ARow) {
    // Painting stays locked during the three steps and is unlocked even if one raises.
    LockPaint();
    rtl::TryFinally(
        [&] {
            // Deleting the current row first moves the current cell up one row, unless it is row
            // 0.
            if (ARow == FCurrent.Y && FCurrent.Y > 0) SetRow(FCurrent.Y - 1);
            MoveRow(ARow, FRowCount - 1);
            SetRowCount(FRowCount - 1);
        },
        [&] { UnlockPaint(); });
}

void TCustomGridEh::NotifyDesigner() {
    // No designer in this system.
}

// ---------------------------------------------------------------------------------------------
// Form resource

void TCustomGridEh::DefineProperties(rtl::TFiler* Filer) {
    ui::TCustomControl::DefineProperties(Filer);
    // Extents are streamed only when FStoreExtents is on.
    if (!FStoreExtents) return;
    auto* ancestor = dynamic_cast<TCustomGridEh*>(Filer->Ancestor());
    auto define = [&](const char* Name, bool Cols) {
        const TIntegerArray& own = Cols ? FColWidths : FRowHeights;
        // With an ancestor, a list is stored only when it differs from the ancestor's; without
        // one, only when some entry was ever set.
        const bool stored = ancestor ? own != (Cols ? ancestor->FColWidths : ancestor->FRowHeights) : !own.empty();
        Filer->DefineProperty(
            Name,
            [this, Cols](rtl::TReader& R) {
                // The whole list is read before any entry is set, so a damaged stream changes no extent.
                TIntegerArray values;
                R.ReadListBegin();
                while (!R.EndOfList()) values.push_back(static_cast<int>(R.ReadInteger()));
                R.ReadListEnd();
                // A list longer than the full count is refused before any extent is set.
                if (static_cast<int64_t>(values.size()) > (Cols ? FullColCount() : FullRowCount()))
                    throw EInvalidGridOperationEh(SGridIndexOutOfRange);
                // Each entry goes through the writer, so the array is built on first use and the
                // change hooks run.
                for (size_t i = 0; i < values.size(); ++i) {
                    if (Cols)
                        SetColWidths(static_cast<int>(i), values[i]);
                    else
                        SetRowHeights(static_cast<int>(i), values[i]);
                }
            },
            [this, Cols](rtl::TWriter& W) {
                W.WriteListBegin();
                // Writes data cells only, through the getters, so unset entries are written as the
                // default.
                for (int i = 0; i < (Cols ? FColCount : FRowCount); ++i)
                    W.WriteInteger(Cols ? ColWidths(i) : RowHeights(i));
                W.WriteListEnd();
            },
            stored);
    };
    define("ColWidths", true);
    define("RowHeights", false);
}

// ---------------------------------------------------------------------------------------------
// Hooks with the base behaviour

bool TCustomGridEh::AcceptsCellMouseClick(TWMMouse& Message) {
    // Clicks count only in the normal state and at non-negative coordinates.
    return FGridState == gsNormal && Message.XPos >= 0 && Message.YPos >= 0;
}

TInplaceEdit* TCustomGridEh::CreateInplaceEditor() { return rtl::Create<TInplaceEdit>(this); }

// A line step is a twentieth of the pixel page, at least 1: page 300 gives 15, page 10 gives 1.
int TCustomGridEh::HorzScrollLineStep() { return std::max(FHorzPixelPage / 20, 1); }
// Pixel scrolling goes with row selection.
bool TCustomGridEh::HorzScrollsByPixels() { return FGridOptions.Contains(gopRowSelect); }
bool TCustomGridEh::CanSelectCell(int, int) { return true; }

void TCustomGridEh::CellMouseClick(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X, int Y) {
    // An assigned handler replaces the default behaviour rather than running before it.
    if (OnCellMouseClick)
        OnCellMouseClick(this, Cell, Button, Shift, X, Y);
    else
        DefaultCellMouseClick(Cell, Button, Shift, X, Y);
}

void TCustomGridEh::DefaultCellMouseClick(TGridCoord, TMouseButton, TShiftState, int, int) {}

// Raises when called, so a subclass that paints cells must override it.
void TCustomGridEh::DrawCell(int, int, const TRect&, TGridDrawState) { throw rtl::EAbstractError("Abstract Error"); }

bool TCustomGridEh::CanBeginColumnMove(int&, int&, TPoint) { return true; }
bool TCustomGridEh::CanBeginRowMove(int&, int&, TPoint) { return true; }
bool TCustomGridEh::EditorAcceptsKey(char) { return true; }
// Returns FCellModifiable.
bool TCustomGridEh::CanModifyCell() { return FCellModifiable; }
bool TCustomGridEh::GridAcceptsKey(uint16_t, TShiftState) { return true; }
bool TCustomGridEh::CheckColumnMoveTarget(int&, int&, TPoint) { return true; }
bool TCustomGridEh::CheckRowMoveTarget(int&, int&, TPoint) { return true; }
bool TCustomGridEh::CanEndColumnMove(int&, int&, TPoint) { return true; }
bool TCustomGridEh::CanEndRowMove(int&, int&, TPoint) { return true; }
int TCustomGridEh::GetCellEditLimit() { return 0; }
AnsiString TCustomGridEh::GetCellEditMask(int, int) { return AnsiString(); }
AnsiString TCustomGridEh::GetCellEditText(int, int) { return AnsiString(); }
void TCustomGridEh::ColumnMoved(int, int) {}
void TCustomGridEh::RowMoved(int, int) {}
void TCustomGridEh::StoreEditText(int, int, const AnsiString&) {}

// Widths change the horizontal extent, the scroll range and the editor's place.
void TCustomGridEh::ColWidthsChanged() {
    UpdateHorzExtent();
    UpdateScrollRange();
    UpdateEdit();
}

// Heights leave the horizontal extent alone, so only the scroll range and editor are updated.
void TCustomGridEh::RowHeightsChanged() {
    UpdateScrollRange();
    UpdateEdit();
}

// Only the horizontal extent is updated here; the old counts are not used.
void TCustomGridEh::GridSizeChanged(int, int) { UpdateHorzExtent(); }

}  // namespace grid
