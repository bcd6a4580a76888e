// The base grid: a windowed array of cells with fixed, frozen, scrollable and contra (far-edge)
// groups on both axes, a current cell and range selection, scrolling, painting through DrawCell,
// sizing and moving by mouse, and the in-place editor that the grid places over its current cell.
// It knows nothing of datasets; the data grid derives from TCustomGridEh and overrides its hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/rtl/Exceptions.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Mask.h"
#include "framework/ui/StdCtrls.h"

namespace grid {

using rtl::AnsiString;
using ui::TPoint;
using ui::TRect;

RTL_DECLARE_EXCEPTION(EInvalidGridOperationEh, rtl::Exception);

// Error texts.
inline constexpr const char* SGridIndexOutOfRange = "Grid index out of range";
inline constexpr const char* STooManyDeleted = "Too many rows or columns deleted";
inline constexpr const char* SGridTooLarge = "Grid too large for operation";
inline constexpr const char* SFixedColTooBig = "Fixed column count must be less than column count";
inline constexpr const char* SFixedRowTooBig = "Fixed row count must be less than row count";
inline constexpr const char* SContraColNegative = "FContraColCount can not be negative.";
inline constexpr const char* SContraRowNegative = "FContraRowCount can not be negative.";

// The largest full count of an extent array.
inline constexpr int MaxExtentCount = 134217725;
// Line colours not set by the owner.
inline constexpr ui::TColor GridColorNotSet = 536870912;

using ui::MulDiv;

// ---------------------------------------------------------------------------------------------
// Cells and ranges

struct TGridCoord {
    int32_t X = 0;  // column
    int32_t Y = 0;  // row
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// Inclusive column/row range.
struct TGridRect {
    // Bounds are inclusive, so a single cell has Left == Right and Top == Bottom, and the width in
    // cells is Right - Left + 1; for example, Left 2 and Right 4 span three columns.
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// Selection() passes the current cell as A and the anchor as B, so the selection is the range
// spanned by those two corner cells, whichever of them lies further left or up.
TGridRect MakeGridRect(TGridCoord A, TGridCoord B) noexcept;
bool CellInGridRect(TGridCoord C, const TGridRect& R) noexcept;

using TIntegerArray = std::vector<int>;

// Options are kept as a set in TGridOptionsEh. FGridOptions starts with the four line options plus
// gopRangeSelect. FDesignGridOptions is a separate set, starting with row sizing, column sizing
// and column moving.
enum TGridOptionEh {
    gopFixedVertLine,
    gopFixedHorzLine,
    gopVertLine,
    gopHorzLine,
    gopRangeSelect,
    gopDrawFocusSelected,
    gopRowSizing,
    gopColSizing,
    gopRowMoving,
    gopColMoving,
    gopEditing,
    gopTabs,
    gopRowSelect,
    gopAlwaysShowEditor,
    gopThumbTracking,
};
using TGridOptionsEh = rtl::TSet<TGridOptionEh>;

// The mouse state held in FGridState, which starts at gsNormal. GetSizingStateAt returns one of
// these and fills the sizing index, position and offset that match FSizingIndex, FSizingPos and
// FSizingOfs.
enum TGridStateEh : uint8_t { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// Flags combine in a TGridDrawState set handed to DrawCell, so one cell can carry several at once.
enum TGridDrawStateFlag { gdSelected, gdFocused, gdFixed, gdHotTrack };
using TGridDrawState = rtl::TSet<TGridDrawStateFlag>;

// ExtendSelectionBy directions.
inline constexpr int ExtendLeft = 1;
// Each direction is its own bit, so ExtendSelectionBy takes an OR of them: ExtendLeft | ExtendUp
// is 5, and ExtendRight | ExtendDown is 10.
inline constexpr int ExtendRight = 2;
inline constexpr int ExtendUp = 4;
inline constexpr int ExtendDown = 8;

// Declared ahead because TGridExtentFunc, the layout structs and TGridLineColorsEh all refer to
// the grid before its class body.
class TCustomGridEh;

using TGridExtentFunc = int (*)(const TCustomGridEh* Grid, int Index);

// One axis of the layout (see ComputeLayout).
struct TGridAxisLayoutEh {
    // One struct serves both directions, so a column axis and a row axis differ only in their
    // counts and in which extent callback ExtentOf holds.
    int32_t LineWidth = 0;
    int32_t FixedEnd = 0;
    int32_t ScrollEnd = 0;
    int32_t ScrollLimit = 0;
    int32_t LastWholeCell = 0;
    int32_t LastWholeEnd = 0;
    int32_t FixedCount = 0;
    int32_t FirstScrollCell = 0;
    int32_t CellCount = 0;
    // A plain function pointer, so a layout copies by value out of ComputeLayout. It is null until
    // set, and ColExtent and RowExtent have the matching signature.
    TGridExtentFunc ExtentOf = nullptr;
    int32_t UnfrozenEnd = 0;
    int32_t FrozenCount = 0;
    int32_t ContraCount = 0;
    int32_t ContraStart = 0;
    int32_t ClientExtent = 0;
    int32_t FullEnd = 0;
    int32_t TotalCount = 0;
    int32_t PixelOffset = 0;
    int32_t ScrollStart = 0;

    // Calls ExtentOf without a null check, so it is only valid on a layout whose ExtentOf has been
    // set.
    int Extent(const TCustomGridEh* Grid, int Index) const { return ExtentOf(Grid, Index); }
};

// Horz holds the column axis and Vert the row axis. ComputeLayout returns both together, so a
// caller can compute them once and pass the same layout to CellAtPoint, CellRangeRect and
// MaxTopLeft.
struct TGridLayoutEh {
    TGridAxisLayoutEh Horz;
    TGridAxisLayoutEh Vert;
};

using TGridEhCellMouseEvent = std::function<void(TCustomGridEh* Grid, TGridCoord Cell, ui::TMouseButton Button,
                                                 ui::TShiftState Shift, int X, int Y)>;

// ---------------------------------------------------------------------------------------------
// Line colours

class TGridLineColorsEh : public rtl::TPersistent {
    RTL_CLASS(TGridLineColorsEh, rtl::TPersistent)
public:
    // Every entry starts at GridColorNotSet, the marker that Dark and Bright test for, so each
    // colour falls back to DarkColor or BrightColor until an owner stores a real value.
    explicit TGridLineColorsEh(TCustomGridEh* Grid) : FGrid(Grid) {
        for (auto& c : Colors) c = GridColorNotSet;
    }
    TCustomGridEh* Grid() const noexcept { return FGrid; }

    // These two are the fallbacks for every unset entry, so overriding one of them changes all
    // unset dark or all unset bright colours at once.
    virtual ui::TColor DarkColor();
    virtual ui::TColor BrightColor();
    virtual ui::TColor AreaLineColor(int ACol, int ARow);
    virtual ui::TColor VertLineColor(int ACol);
    virtual ui::TColor HorzLineColor(int ARow);
    virtual ui::TColor FrozenVertLineColor(int ACol);
    virtual ui::TColor FrozenHorzLineColor(int ARow);
    // Each numbered getter is virtual, so a derived class can replace a single colour without
    // writing into Colors.
    virtual ui::TColor GetColor5();
    virtual ui::TColor GetColor4();
    virtual ui::TColor GetColor17();
    virtual ui::TColor GetColor16();
    virtual ui::TColor GetColor11();
    virtual ui::TColor GetColor10();
    virtual ui::TColor GetColor15();
    virtual ui::TColor GetColor9();
    virtual ui::TColor GetColor3();
    virtual ui::TColor GetColor2();
    virtual ui::TColor GetColor14();
    virtual ui::TColor GetColor13();
    virtual ui::TColor GetColor8();
    virtual ui::TColor GetColor7();
    virtual ui::TColor GetColor12();
    virtual ui::TColor GetColor6();

    // Public, indexed by N in Dark and Bright with no bounds check, so N must stay within 0..17.
    // An entry equal to GridColorNotSet counts as not set.
    ui::TColor Colors[18];

private:
    // Returns the stored colour when it is set, else DarkColor(). For example, with Colors[5]
    // still at its initial value, Dark(5) yields DarkColor(); after an owner stores a colour
    // there, Dark(5) yields that colour. Bright works the same way with BrightColor().
    ui::TColor Dark(int N) { return Colors[N] == GridColorNotSet ? DarkColor() : Colors[N]; }
    ui::TColor Bright(int N) { return Colors[N] == GridColorNotSet ? BrightColor() : Colors[N]; }
    // The grid passed to the constructor and returned by Grid(). No destructor is declared, so the
    // object never deletes it.
    TCustomGridEh* FGrid;
};

// Declared ahead for the FInplaceEdit pointer and the friend declaration inside the grid.
class TInplaceEdit;

// ---------------------------------------------------------------------------------------------
// TCustomGridEh

class TCustomGridEh : public ui::TCustomControl {
    RTL_CLASS(TCustomGridEh, ui::TCustomControl)
public:
    explicit TCustomGridEh(rtl::TComponent* Owner);
    ~TCustomGridEh() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // "ColWidths" and "RowHeights" while StoreExtents is set, each a list of one integer per
    // leading and scrollable cell (contra cells are left out), stored only when its array differs
    // from the ancestor's (without an ancestor: when the array exists); read back through the
    // writers.
    void DefineProperties(rtl::TFiler* Filer) override;

    // --- model ---
    int ColCount() const noexcept { return FColCount; }
    void SetColCount(int Value);
    int RowCount() const noexcept { return FRowCount; }
    void SetRowCount(int Value);
    int FixedCols() const noexcept { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const noexcept { return FFixedRows; }
    void SetFixedRows(int Value);
    int FrozenColCount() const noexcept { return FFrozenColCount; }
    void SetFrozenColCount(int Value);
    int FrozenRowCount() const noexcept { return FFrozenRowCount; }
    void SetFrozenRowCount(int Value);
    int ContraColCount() const noexcept { return FContraColCount; }
    void SetContraColCount(int Value);
    int ContraRowCount() const noexcept { return FContraRowCount; }
    void SetContraRowCount(int Value);
    // The full count adds the contra columns to ColCount: 5 columns with 2 contra give 7.
    // FullRowCount does the same for rows.
    int FullColCount() const noexcept { return FColCount + FContraColCount; }
    int FullRowCount() const noexcept { return FRowCount + FContraRowCount; }

    int DefaultColWidth() const noexcept { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const noexcept { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int Index) const noexcept;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const noexcept;
    void SetRowHeights(int Index, int Value);
    int TabStops(int Index) const noexcept;
    void SetTabStops(int Index, int Value);
    // Returns a reference to the member vector itself, so it stays valid for the grid's life and
    // shows later resizes. It may be empty, since the extent vectors start empty.
    const TIntegerArray& ColWidthsArray() const noexcept { return FColWidths; }
    const TIntegerArray& RowHeightsArray() const noexcept { return FRowHeights; }
    const TIntegerArray& TabStopsArray() const noexcept { return FTabStops; }
    int GridLineWidth() const noexcept { return FGridLineWidth; }
    void SetGridLineWidth(int Value);

    // The two option sets are independent. SetDesignGridOptions only assigns, with no check or
    // repaint, while SetGridOptions is defined out of line.
    TGridOptionsEh GridOptions() const noexcept { return FGridOptions; }
    void SetGridOptions(TGridOptionsEh Value);
    TGridOptionsEh DesignGridOptions() const noexcept { return FDesignGridOptions; }
    void SetDesignGridOptions(TGridOptionsEh Value) noexcept { FDesignGridOptions = Value; }
    TGridStateEh GridState() const noexcept { return FGridState; }
    ui::TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    void SetBorderStyle(ui::TBorderStyle Value);
    ui::TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
    void SetScrollBars(ui::TScrollStyle Value);
    ui::TColor FixedColor() const noexcept { return FFixedColor; }
    void SetFixedColor(ui::TColor Value);
    bool Flat() const noexcept { return FFlat; }
    void SetFlat(bool Value);
    // A plain assignment: nothing is invalidated, so a change shows only at the next paint.
    bool BaseDefaultDrawing() const noexcept { return FBaseDefaultDrawing; }
    void SetBaseDefaultDrawing(bool Value) noexcept { FBaseDefaultDrawing = Value; }
    ui::TColor DefaultLineColor() const noexcept { return FDefaultLineColor; }
    bool StoreExtents() const noexcept { return FStoreExtents; }
    void SetStoreExtents(bool Value) noexcept { FStoreExtents = Value; }
    // Read-only here and starts true; no public setter exists.
    bool CellModifiable() const noexcept { return FCellModifiable; }
    // The grid keeps ownership through FGridLineColors, so callers must not delete the result. It
    // is null while that pointer is empty.
    TGridLineColorsEh* GridLineColors() const noexcept { return FGridLineColors.get(); }

    // --- current cell, selection, scrolling ---
    int Col() const noexcept { return FCurrent.X; }
    // Only the column setter is virtual, so a derived grid can intercept column changes but not
    // row changes through SetRow.
    virtual void SetCol(int Value);
    int Row() const noexcept { return FCurrent.Y; }
    void SetRow(int Value);
    int LeftCol() const noexcept { return FTopLeft.X; }
    void SetLeftCol(int Value);
    int TopRow() const noexcept { return FTopLeft.Y; }
    void SetTopRow(int Value);
    TGridCoord Current() const noexcept { return FCurrent; }
    TGridCoord SelectionAnchor() const noexcept { return FAnchor; }
    // Built on each call from FCurrent and FAnchor; no selection rectangle is stored. With both at
    // (1,1), as they start, the result is the single cell (1,1).
    TGridRect Selection() const noexcept { return MakeGridRect(FCurrent, FAnchor); }
    int DataOffset() const noexcept { return FDataOffset; }
    int HorzPixelPos() const noexcept { return FHorzPixelPos; }
    int HorzPixelExtent() const noexcept { return FHorzPixelExtent; }
    int HorzPixelPage() const noexcept { return FHorzPixelPage; }
    int SingleColumnOffset() const noexcept { return FSingleColumnOffset; }

    // --- painting lock ---
    int PaintLockCount() const noexcept { return FPaintLockCount; }
    // The lock nests as a counter, so Lock, Lock, Unlock leaves a count of 1 and the grid is still
    // locked. UnlockPaint at zero does nothing, which keeps extra unlocks from driving the count
    // negative. Neither call repaints.
    void LockPaint() noexcept { ++FPaintLockCount; }
    void UnlockPaint() noexcept {
        if (FPaintLockCount > 0) --FPaintLockCount;
    }
    bool PaintLocked() const noexcept { return FPaintLockCount > 0; }

    // --- editor ---
    bool EditorMode() const noexcept { return FEditorMode; }
    void SetEditorMode(bool Value);
    // A raw pointer that starts null; callers must test it before use.
    TInplaceEdit* InplaceEditor() const noexcept { return FInplaceEdit; }
    // Starts at (-1,-1), outside any cell.
    TGridCoord EditorCell() const noexcept { return FEditorCell; }
    void ShowEditor();
    void HideEditor();
    void ShowEditorChar(char Ch);
    void InvalidateEditor();
    void UpdateEdit();
    void HideEdit();
    void UpdateText();

    // --- geometry ---
    TGridLayoutEh ComputeLayout() const;
    TGridLayoutEh ComputeLayoutFor(int ClientWidth, int ClientHeight) const;
    // Takes a layout so callers that already hold one need not compute it again; MouseCoord has no
    // layout parameter.
    TGridCoord CellAtPoint(int X, int Y, const TGridLayoutEh& Layout) const;
    TGridCoord MouseCoord(int X, int Y) const;
    TRect CellRangeRect(const TGridRect& Range, bool IncludeLines) const;
    // Same as the two-argument form but with a layout supplied by the caller.
    TRect CellRangeRect(const TGridRect& Range, bool IncludeLines, const TGridLayoutEh& Layout) const;
    TRect SingleCellRect(int ACol, int ARow) const;
    TGridCoord MaxTopLeft(TGridCoord LastCell, const TGridLayoutEh& Layout) const;
    // Computes a fresh layout on every call; callers that already hold a layout should use the
    // other overload.
    TGridCoord MaxTopLeft(TGridCoord LastCell) const { return MaxTopLeft(LastCell, ComputeLayout()); }
    void InvalidateCell(int ACol, int ARow);
    void InvalidateColumn(int ACol);
    void InvalidateRow(int ARow);
    void InvalidateGridRect(const TGridRect& R);
    void InvalidateGrid();

    // --- structure ---
    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);
    void SetGridSize(int NewColCount, int NewRowCount);
    void NotifyDesigner();

    // --- scrolling and current cell ---
    void MoveCurrent(int ACol, int ARow, bool Show, bool MoveAnchor);
    void MoveAnchor(TGridCoord Cell, bool Show);
    void FocusCell(int ACol, int ARow, bool MoveAnchor);
    void MoveTopLeft(int ALeft, int ATop);
    void ScrollCellIntoView(TGridCoord Cell);
    void ModifyScrollBar(int ScrollBar, int ScrollCode, bool FromScrollBar, int Pos);
    void UpdateScrollPos();
    void UpdateScrollRange();
    void UpdateHorzExtent();
    void ScrollHorzPixels(int Distance);

    // An empty std::function until assigned; calling an empty one throws std::bad_function_call.
    TGridEhCellMouseEvent OnCellMouseClick;

    // --- virtual operations, in slot order ---
    virtual bool CanShowEditor();
    virtual bool AcceptsCellMouseClick(ui::TWMMouse& Message);
    virtual TInplaceEdit* CreateInplaceEditor();
    virtual TGridLineColorsEh* CreateGridLineColors();
    virtual int HorzScrollLineStep();
    virtual bool HorzScrollsByPixels();
    virtual bool CanSelectCell(int ACol, int ARow);
    // Returns the state a press at (X, Y) would start and fills the three out-params together.
    virtual TGridStateEh GetSizingStateAt(int X, int Y, const TGridLayoutEh& Layout, int& SizingIndex, int& SizingPos,
                                          int& SizingOfs);
    virtual void CellMouseClick(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
    virtual void DeleteColumn(int ACol);
    virtual void DeleteRow(int ARow);
    virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
    // Does nothing in the base class; it is a hook for derived grids.
    virtual void FlatChanged() {}
    virtual void ChangeGridSize(int NewContraColCount, int NewContraRowCount);
    virtual void UpdateDefaultLineColor();
    virtual void DefaultCellMouseClick(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);

    // --- dynamic operations, in dispatch order ---
    virtual bool CanBeginColumnMove(int& Origin, int& Destination, TPoint MousePt);
    virtual bool CanBeginRowMove(int& Origin, int& Destination, TPoint MousePt);
    virtual bool EditorAcceptsKey(char Key);
    virtual bool CanModifyCell();
    virtual bool GridAcceptsKey(uint16_t Key, ui::TShiftState Shift);
    virtual bool CheckColumnMoveTarget(int& Origin, int& Destination, TPoint MousePt);
    virtual bool CheckRowMoveTarget(int& Origin, int& Destination, TPoint MousePt);
    virtual bool CanEndColumnMove(int& Origin, int& Destination, TPoint MousePt);
    virtual bool CanEndRowMove(int& Origin, int& Destination, TPoint MousePt);
    virtual int GetCellEditLimit();
    virtual AnsiString GetCellEditMask(int ACol, int ARow);
    virtual AnsiString GetCellEditText(int ACol, int ARow);
    virtual void AdjustGridSize(int Index, int Amount, bool Rows);
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void RowMoved(int FromIndex, int ToIndex);
    virtual void StoreEditText(int ACol, int ARow, const AnsiString& Value);
    virtual void GridSizeChanged(int OldColCount, int OldRowCount);
    virtual void ExtendSelectionBy(int Directions);
    virtual void UpdateEditorPosition();

    // Framework overrides the grid needs public (message routing and tests).
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    void DblClick() override;
    bool DoMouseWheelDown(ui::TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(ui::TShiftState Shift, TPoint MousePos) override;

protected:
    // Whether this paint draws the current cell (or row) as focused: by default while the grid
    // is the active control.
    virtual bool CurrentCellFocusedPaint() { return IsActiveControl(); }
    // Extent of a column or row (the layout's callbacks).
    static int ColExtent(const TCustomGridEh* Grid, int Index);
    static int RowExtent(const TCustomGridEh* Grid, int Index);
    void ComputeAxis(TGridAxisLayoutEh& A, bool Horizontal, int ClientExtent) const;
    int LineStart(const TGridAxisLayoutEh& A, int Index) const;
    void InitializeCells();
    int SkipHiddenCell(TGridExtentFunc Extent, int Target, int Current, int Low, int High) const;
    void ResizeExtentArray(TIntegerArray& Array, int Index, int Amount, int Default);
    void SizeArraysTo(int FullCols, int FullRows);
    void InvalidateRect(const TRect& R);
    void InvalidateSelectionChange(const TGridRect& OldSel, const TGridRect& NewSel);
    void TopLeftMoved(TGridCoord OldTopLeft);
    void ScrollDataArea(int DX, int DY);
    void ClampTopLeftAfterScrolling();
    TGridCoord MaxTopLeftOfLastCell() const;
    // Reads the top-left cell on one axis: with FTopLeft at (3,7), it returns 3 for the horizontal
    // axis and 7 for the vertical one.
    int AxisFirst(bool Horizontal) const noexcept { return Horizontal ? FTopLeft.X : FTopLeft.Y; }

    // Painting.
    // One rectangle of lines: the columns [C0, C1) from X0 and the rows [R0, R1) from Y0.
    struct TLineArea {
        // C1 and R1 are exclusive, so C0 == C1 or R0 == R1 describes an area with no columns or no
        // rows.
        TRect Area;
        int C0, C1, X0;
        int R0, R1, Y0;
    };
    void DrawAreaLines(const TGridLayoutEh& L, const TLineArea& A, bool Fixed, ui::TColor Background,
                       ui::TColor LineColor);
    void Paint() override;
    void PaintRegular(const TGridLayoutEh& L);
    void PaintContra(const TGridLayoutEh& L);
    void DrawAxisLines(const TGridAxisLayoutEh& A, bool Vertical, int First, int Limit, int Start, int End,
                       int CrossFrom, int CrossTo, ui::TColor Color);
    void DrawOneLine(TPoint A, TPoint B, ui::TColor Color);
    void DrawCells(const TGridLayoutEh& L, int FirstCol, int X, int ColLimit, int XEnd, int FirstRow, int Y,
                   int RowLimit, int YEnd, TGridDrawState BaseState, ui::TColor Background, bool Contra);
    void DrawOneCell(int ACol, int ARow, const TRect& R, TGridDrawState State, ui::TColor Background, bool Contra);
    void DrawCellFrame3D(const TRect& R, bool FarSides, bool NearSides, bool Sunken, bool Pressed);
    bool IsActiveControl() const;
    // True while the component state contains csDesigning.
    bool Designing() const noexcept { return ComponentState().Contains(rtl::csDesigning); }

    // Sizing and moving.
    bool FindSizingLine(const TGridAxisLayoutEh& A, int Pos, int& Index, int& LinePos, int& Ofs) const;
    int SizeFromSizingLine(const TGridLayoutEh& L) const;
    void DrawSizingLine(const TGridLayoutEh& L);
    void DrawMoveLine();
    void TrackMoveTarget(int Pos, int Index, bool Horizontal);
    void CancelMouseState();
    void AutoScrollTick();
    // Draws with the XOR pen over the window outside a paint.
    void XorLines(const std::vector<std::pair<TPoint, TPoint>>& Lines, int Width, ui::TPenStyle Style,
                  ui::TColor Color);

    // Window set-up and messages.
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void DoExit() override;
    void WMLButtonDown(ui::TWMMouse& Message) override;
    void WMRButtonDown(ui::TWMMouse& Message) override;
    void WMMButtonDown(ui::TWMMouse& Message) override;
    void WMLButtonUp(ui::TWMMouse& Message) override;
    void WMRButtonUp(ui::TWMMouse& Message) override;
    void WMMButtonUp(ui::TWMMouse& Message) override;
    void WMCancelMode(ui::TWMCancelMode& Message) override;
    void CMCancelMode(ui::TCMCancelMode& Message) override;
    void CMFontChanged(ui::TMessage& Message) override;
    // The border is a window style: a new look takes a new window.
    void CMCtl3DChanged(ui::TMessage& Message) override;
    void CMShowingChanged(ui::TMessage& Message) override;
    void WMChar(ui::TWMKey& Message) override;
    void WMGetDlgCode(ui::TWMGetDlgCode& Message) override;
    void CMWantSpecialKey(ui::TCMWantSpecialKey& Message) override;
    void WMSetFocus(ui::TWMSetFocus& Message) override;
    void WMKillFocus(ui::TWMKillFocus& Message) override;
    void WMSize(ui::TWMSize& Message) override;
    void WMTimer(ui::TWMTimer& Message) override;
    void WMHScroll(ui::TWMScroll& Message) override;
    void WMVScroll(ui::TWMScroll& Message) override;
    void WMNCHitTest(ui::TWMNCHitTest& Message) override;
    void WMSetCursor(ui::TWMSetCursor& Message) override;
    void WMEraseBkgnd(ui::TWMEraseBkgnd& Message) override;
    void Dispatch(ui::TMessage& Message) override;
    virtual void CMDesignHitTest(ui::TCMDesignHitTest& Message);
    void MouseButtonPressed(ui::TWMMouse& Message);
    void MouseButtonReleased(ui::TWMMouse& Message, ui::TMouseButton Button);

    // Fields (the data grid reads and writes several).
    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FFrozenColCount = 0;
    int FFrozenRowCount = 0;
    int FContraColCount = 0;
    int FContraRowCount = 0;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    // Both extent vectors start empty.
    TIntegerArray FColWidths;
    TIntegerArray FRowHeights;
    TIntegerArray FTabStops;
    TGridOptionsEh FGridOptions{gopFixedVertLine, gopFixedHorzLine, gopVertLine, gopHorzLine, gopRangeSelect};
    TGridOptionsEh FDesignGridOptions{gopRowSizing, gopColSizing, gopColMoving};
    TGridStateEh FGridState = gsNormal;
    ui::TBorderStyle FBorderStyle = ui::TBorderStyle::bsSingle;
    ui::TScrollStyle FScrollBars = ui::TScrollStyle::ssBoth;
    ui::TColor FFixedColor = ui::clBtnFace;
    bool FFlat = false;
    bool FBaseDefaultDrawing = true;
    // Starts at 0 and has no public setter.
    ui::TColor FDefaultLineColor = 0;
    bool FStoreExtents = true;
    bool FCellModifiable = true;
    bool FEditorMode = false;
    // FCurrent, FAnchor and FTopLeft all start at (1,1), the first cell past the single fixed
    // column and row. Because current and anchor are equal, the initial selection is that one
    // cell.
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridCoord FTopLeft{1, 1};
    int FDataOffset = 0;
    int FHorzPixelPos = 0;
    int FHorzPixelExtent = 0;
    int FHorzPixelPage = 0;
    int FSingleColumnOffset = 0;
    int FPaintLockCount = 0;
    // Not held by a unique_ptr, unlike the line colours, and null until an editor is created.
    TInplaceEdit* FInplaceEdit = nullptr;
    TGridCoord FEditorCell{-1, -1};
    // Owns the line colours, which are destroyed with the grid; GridLineColors hands out the raw
    // pointer.
    std::unique_ptr<TGridLineColorsEh> FGridLineColors;
    // Mouse state.
    int FSizingIndex = -1;
    int FSizingPos = 0;
    int FSizingOfs = 0;
    int FMoveIndex = 0;
    // The move line's XOR pen colour; a derived grid may draw its moves in another.
    ui::TColor FMoveLineColor = ui::clWhite;
    int FMovePos = 0;
    // Starts at (-1,-1), outside any cell.
    TGridCoord FMouseDownCell{-1, -1};
    TPoint FHitTest;
    bool FInHideEdit = false;

private:
    // Friendship gives TInplaceEdit access to the grid's protected and private members alike,
    // including the paint buffers below.
    friend class TInplaceEdit;
    // Reused line buffers of one paint.
    std::vector<TPoint> FLinePoints;
    std::vector<int> FLineCounts;
    // What one paint reads once.
    TGridRect FPaintSelection;
    bool FFocusedPaint = false;
};

// ---------------------------------------------------------------------------------------------
// TInplaceEdit

class TInplaceEdit : public ui::TCustomMaskEdit {
    RTL_CLASS(TInplaceEdit, ui::TCustomMaskEdit)
public:
    explicit TInplaceEdit(rtl::TComponent* Owner);
    ~TInplaceEdit() override;

    TCustomGridEh* Grid() const noexcept { return FGrid; }
    // Only stores the pointer; nothing is registered with the grid.
    void SetGrid(TCustomGridEh* Value) noexcept { FGrid = Value; }
    uint32_t ClickTime() const noexcept { return FClickTime; }
    void SetClickTime(uint32_t Value) noexcept { FClickTime = Value; }

    virtual void UpdateEditRect();
    virtual void LoadCellContents();

    void CaretToEndUnselected();
    void InvalidateEdit();
    void HideEdit();
    void MoveEdit(const TRect& R, bool ForceRedraw);
    // Both helpers are MoveEdit and differ only in ForceRedraw: UpdateEditPos passes false,
    // ShowEditAt passes true.
    void UpdateEditPos(const TRect& R) { MoveEdit(R, false); }
    void ShowEditAt(const TRect& R) { MoveEdit(R, true); }
    // Asks the window for its visibility on each call rather than reading a stored flag.
    bool EditVisible() const noexcept { return IsWindowVisible(); }
    void FocusEdit();

protected:
    void CreateParams(ui::TCreateParams& Params) override;
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    void DblClick() override;
    bool DoMouseWheel(ui::TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void WndProc(ui::TMessage& Message) override;
    void DoCut() override;
    void DoPaste() override;
    void DoClear() override;
    void Change() override;
    bool CaretAtEnd() const;
    bool CaretAtStart() const;
    // Key is passed by reference, so the grid's handling can change or clear it before the editor
    // goes on with it.
    void SendToGrid(uint16_t& Key, ui::TShiftState Shift);

    // Null until assigned; the editor's grid-bound operations need it set first.
    TCustomGridEh* FGrid = nullptr;
    // Starts at 0 and is read and written only through ClickTime and SetClickTime here.
    uint32_t FClickTime = 0;
};

}  // namespace grid
