// The base grid's paint: lines per area in one poly-polyline each, cell backgrounds, DrawCell,
// 3D frames of fixed cells, focus rectangles, then the contra areas.
#include <algorithm>

#include "controls/grid/GridsEh.h"
#include "framework/ui/Forms.h"

namespace grid {

using namespace ui;

namespace {

// Saves the canvas state and narrows the clip; restores it when it goes.
class TClipScope {
public:
    // When Active is false nothing is saved and FLevel stays 0, so the destructor leaves the
    // canvas alone; a non-zero level returned by SaveDC is what triggers the RestoreDC.
    TClipScope(TCanvas* C, bool Active, const TRect& R) : FCanvas(C) {
        if (!Active) return;
        FLevel = C->SaveDC();
        C->IntersectClipRect(R);
    }
    ~TClipScope() {
        if (FLevel) FCanvas->RestoreDC(FLevel);
    }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    TCanvas* FCanvas;
    // Zero means no saved state to restore.
    int FLevel = 0;
};

}  // namespace

// With a parent form the answer is the form's ActiveControl. Without one, it walks up from the
// focused window through its parents, so focus held by a child window of the grid also counts as
// active.
bool TCustomGridEh::IsActiveControl() const {
    if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
    if (!FHandle) return false;
    HWND f = GetFocus();
    while (f) {
        if (f == FHandle) return true;
        f = ui::GetParent(f);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Lines

void TCustomGridEh::DrawAxisLines(const TGridAxisLayoutEh& A, bool Vertical, int First, int Limit, int Start, int End,
                                  int CrossFrom, int CrossTo, TColor Color) {
    // Grid lines are off when the axis line width is 0, and an empty index range draws nothing.
    const int lw = A.LineWidth;
    if (lw == 0 || First >= Limit) return;
    // FLineCounts was sized in Paint; it caps how many segments fit, and FLinePoints holds two
    // points per segment.
    const size_t capacity = FLineCounts.size();
    size_t n = 0;
    int pos = Start;
    // Each line sits in the middle of the band after its cell. Example: Start 10, extents 20 and
    // 30, lw 1: the first line is at 10+20+0 = 30, pos becomes 31, and the second line is at 31+30
    // = 61.
    for (int c = First; c < Limit && n < capacity; ++c) {
        const int e = A.Extent(this, c);
        // Cells whose extent plus line width is not positive are hidden; they add no line and do
        // not move pos.
        if (e + lw <= 0) continue;
        const int at = pos + e + lw / 2;
        // Stops once a line would fall beyond the area's end plus one line width.
        if (at > End + lw) break;
        if (Vertical) {
            FLinePoints[2 * n] = TPoint{at, CrossFrom};
            FLinePoints[2 * n + 1] = TPoint{at, CrossTo};
        } else {
            FLinePoints[2 * n] = TPoint{CrossFrom, at};
            FLinePoints[2 * n + 1] = TPoint{CrossTo, at};
        }
        ++n;
        pos += e + lw;
    }
    if (n == 0) return;
    TCanvas* C = Canvas();
    TPen* pen = C->Pen();
    pen->SetStyle(TPenStyle::psSolid);
    pen->SetMode(TPenMode::pmCopy);
    pen->SetColor(Color);
    pen->SetWidth(FGridLineWidth);
    // Wide pens get flat caps and mitred joins so each segment stops at CrossFrom/CrossTo instead
    // of running past them by half the pen width.
    if (FGridLineWidth > 1) {
        pen->SetEndCap(TPenEndCap::pecFlat);
        pen->SetJoinStyle(TPenJoinStyle::pjsMiter);
        C->Brush()->SetColor(Color);
    }
    // Every FLineCounts entry is 2, so each of the n polylines is a single segment.
    C->PolyPolyline(FLinePoints.data(), FLineCounts.data(), static_cast<int>(n));
}

// Draws one segment with the same pen settings as DrawAxisLines, but without the flat caps set for
// wide pens.
void TCustomGridEh::DrawOneLine(TPoint A, TPoint B, TColor Color) {
    TCanvas* C = Canvas();
    C->Pen()->SetStyle(TPenStyle::psSolid);
    C->Pen()->SetMode(TPenMode::pmCopy);
    C->Pen()->SetColor(Color);
    C->Pen()->SetWidth(FGridLineWidth);
    const TPoint pts[2] = {A, B};
    const int count = 2;
    C->PolyPolyline(pts, &count, 1);
}

// One area's lines: the line kind whose flag is clear in the background colour, and drawn first,
// so that lines in the line colour win at crossings.
void TCustomGridEh::DrawAreaLines(const TGridLayoutEh& L, const TLineArea& A, bool Fixed, TColor Background,
                                  TColor LineColor) {
    // An area with no width or height draws nothing.
    if (A.Area.Right <= A.Area.Left || A.Area.Bottom <= A.Area.Top) return;
    // Fixed areas follow the fixed-line options; data areas follow the plain line options.
    const bool vflag = FGridOptions.Contains(Fixed ? gopFixedVertLine : gopVertLine);
    const bool hflag = FGridOptions.Contains(Fixed ? gopFixedHorzLine : gopHorzLine);
    // Vertical lines separate columns, so they step along the horizontal axis and span the area's
    // full height.
    auto vert = [&] {
        DrawAxisLines(L.Horz, true, A.C0, A.C1, A.X0, A.Area.Right, A.Area.Top, A.Area.Bottom,
                      vflag ? LineColor : Background);
    };
    auto horz = [&] {
        DrawAxisLines(L.Vert, false, A.R0, A.R1, A.Y0, A.Area.Bottom, A.Area.Left, A.Area.Right,
                      hflag ? LineColor : Background);
    };
    // The kind drawn last wins at crossings. With horizontal lines on, they are drawn after the
    // vertical ones; with them off, they are drawn first in Background and the vertical lines go
    // over them.
    if (hflag) {
        vert();
        horz();
    } else {
        horz();
        vert();
    }
}

// ---------------------------------------------------------------------------------------------
// Cells

void TCustomGridEh::DrawCells(const TGridLayoutEh& L, int FirstCol, int X, int ColLimit, int XEnd, int FirstRow, int Y,
                              int RowLimit, int YEnd, TGridDrawState BaseState, TColor Background, bool Contra) {
    // hlw is the gap between columns and vlw the gap between rows. Cells are laid out with their
    // separating lines between them, matching DrawAxisLines.
    const int hlw = L.Horz.LineWidth, vlw = L.Vert.LineWidth;
    TCanvas* C = Canvas();
    int y = Y;
    // Rows with no height are not painted but still move y by the line width.
    for (int row = FirstRow; y < YEnd && row < RowLimit; ++row) {
        const int h = RowExtent(this, row);
        // The whole row strip is tested first, so rows outside the clip skip the per-cell tests.
        if (h > 0 && C->RectVisible(TRect{X, y, XEnd, y + h})) {
            int x = X;
            for (int col = FirstCol; x < XEnd && col < ColLimit; ++col) {
                const int w = ColExtent(this, col);
                if (w > 0) {
                    const TRect r{x, y, x + w, y + h};
                    if (C->RectVisible(r)) DrawOneCell(col, row, r, BaseState, Background, Contra);
                }
                x += w + hlw;
            }
        }
        y += h + vlw;
    }
}

void TCustomGridEh::DrawOneCell(int ACol, int ARow, const TRect& R, TGridDrawState State, TColor Background,
                                bool Contra) {
    TCanvas* C = Canvas();
    const bool designing = Designing();
    // Contra cells never get focus or selection state.
    if (!Contra) {
        // Focus comes from the snapshot taken in Paint, so every cell in one pass sees the same
        // value.
        if (ACol == FCurrent.X && ARow == FCurrent.Y && FFocusedPaint) State.Include(gdFocused);
        if (CellInGridRect(TGridCoord{ACol, ARow}, FPaintSelection)) State.Include(gdSelected);
    }
    const bool focused = State.Contains(gdFocused);
    // While the editor is shown for the focused cell, nothing is painted there, not even DrawCell.
    if (focused && FGridOptions.Contains(gopEditing) && FEditorMode && !designing) return;
    if (FBaseDefaultDrawing || designing) {
        C->Font()->Assign(Font());
        // Selected cells get the highlight colours, except the focused cell. The focused cell is
        // highlighted too when gopDrawFocusSelected or gopRowSelect is set.
        if (State.Contains(gdSelected) &&
            (!focused || FGridOptions.Contains(gopDrawFocusSelected) || FGridOptions.Contains(gopRowSelect))) {
            C->Brush()->SetColor(clHighlight);
            C->Font()->SetColor(clHighlightText);
        } else {
            C->Brush()->SetColor(Background);
        }
        C->FillRect(R);
    }
    // DrawCell runs after the default fill, so it paints over the background.
    DrawCell(ACol, ARow, R, State);
    // The 3D frame reaches into the line gap on whichever side has no fixed line. Example: R
    // {0,0,64,20}, width 1, no fixed vertical lines, gives a frame right edge of 65. The outer
    // condition rules out both options being off, so at most one side grows.
    if (FBaseDefaultDrawing && State.Contains(gdFixed) && FCtl3D &&
        (FGridOptions.Contains(gopFixedVertLine) || FGridOptions.Contains(gopFixedHorzLine))) {
        TRect frame = R;
        if (!FGridOptions.Contains(gopFixedVertLine))
            frame.Right += FGridLineWidth;
        else if (!FGridOptions.Contains(gopFixedHorzLine))
            frame.Bottom += FGridLineWidth;
        DrawCellFrame3D(frame, true, true, false, false);
    }
    // With gopRowSelect, PaintRegular draws a single focus rectangle around the whole selection
    // instead of one per cell.
    if (FBaseDefaultDrawing && !designing && focused &&
        !(FGridOptions.Contains(gopEditing) && FGridOptions.Contains(gopAlwaysShowEditor)) &&
        !FGridOptions.Contains(gopRowSelect))
        C->DrawFocusRect(R);
}

void TCustomGridEh::DrawCellFrame3D(const TRect& R, bool FarSides, bool NearSides, bool Sunken, bool Pressed) {
    TCanvas* C = Canvas();
    // Pressed draws the same sunken edge as Sunken.
    const unsigned edge = (Sunken || Pressed) ? BDR_SUNKENINNER : BDR_RAISEDINNER;
    TRect r = R;
    // Outside flat mode, the edge is either a full rectangle or two halves: top/left (left only
    // with NearSides) and bottom/right (right only with FarSides).
    if (!FFlat) {
        if (FarSides && NearSides) {
            DrawEdge(C, r, edge, BF_RECT);
        } else {
            DrawEdge(C, r, edge, BF_TOP | (NearSides ? BF_LEFT : 0u));
            // r is reset so the second DrawEdge starts from R, whatever the first call did to r.
            r = R;
            DrawEdge(C, r, edge, BF_BOTTOM | (FarSides ? BF_RIGHT : 0u));
        }
        return;
    }
    // Flat: the far lines vanish into the background, only the near edges stand out.
    C->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom});
    if (FarSides) C->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom});
    DrawEdge(C, r, edge, BF_TOP | (NearSides ? BF_LEFT : 0u));
}

// ---------------------------------------------------------------------------------------------
// Paint

void TCustomGridEh::Paint() {
    // While painting is locked, no part of the grid is drawn.
    if (PaintLocked()) return;
    // The layout is computed once and passed to every helper, so all areas of this pass use the
    // same positions.
    const TGridLayoutEh L = ComputeLayout();
    const TGridAxisLayoutEh& H = L.Horz;
    const TGridAxisLayoutEh& V = L.Vert;
    // Buffers for the lines of one area, sized by what shows.
    const int shown = std::max({V.LastWholeCell + FFixedRows - FTopLeft.Y, H.LastWholeCell + FFixedCols - FTopLeft.X,
                                FContraColCount, FContraRowCount, 0}) +
                      3;
    FLineCounts.assign(static_cast<size_t>(shown), 2);
    FLinePoints.resize(static_cast<size_t>(shown) * 2);
    // Selection and focus are captured once before any cell is drawn, so every cell in the pass
    // uses the same values.
    FPaintSelection = Selection();
    FFocusedPaint = CurrentCellFocusedPaint();
    const bool contra = H.ContraCount > 0 || V.ContraCount > 0;
    {
        // With contra areas present, the regular paint is clipped to the part above and left of
        // ContraStart. The scope ends before PaintContra so its clip does not carry over.
        TClipScope clip(Canvas(), contra, TRect{0, 0, H.ContraStart, V.ContraStart});
        PaintRegular(L);
    }
    if (contra) PaintContra(L);
}

// Paints the lines and cells of the fixed, frozen and scrolled areas for layout L; the contra
// areas are PaintContra's.
void TCustomGridEh::PaintRegular(const TGridLayoutEh& L) {
    const TGridAxisLayoutEh& H = L.Horz;
    const TGridAxisLayoutEh& V = L.Vert;
    TCanvas* C = Canvas();
    const int fc = FFixedCols, fr = FFixedRows;
    // Of the fixed columns, indices 0..ufc are unfrozen and ufc..fc are the frozen ones; rows
    // split the same way.
    const int ufc = fc - FFrozenColCount, ufr = fr - FFrozenRowCount;
    TGridLineColorsEh* lc = FGridLineColors.get();
    // A non-zero FDataOffset makes every scrolled strip clip at H.FixedEnd, so shifted content
    // cannot draw over the fixed part.
    const bool offset = FDataOffset != 0;

    if (H.LineWidth > 0 || V.LineWidth > 0) {
        // Area fields are the rectangle, then column range C0..C1 starting at X0, then row range
        // R0..R1 starting at Y0.
        DrawAreaLines(L, {TRect{0, 0, H.FixedEnd, V.UnfrozenEnd}, 0, fc, 0, 0, ufr, 0}, true, FFixedColor,
                      lc->AreaLineColor(0, 0));
        DrawAreaLines(L, {TRect{0, V.UnfrozenEnd, H.UnfrozenEnd, V.FixedEnd}, 0, ufc, 0, ufr, fr, V.UnfrozenEnd}, true,
                      FFixedColor, lc->AreaLineColor(0, ufr));
        // The frozen corner stops one pixel short on the right and bottom. The frozen separator
        // lines below draw that last pixel row and column in their own colour.
        DrawAreaLines(L,
                      {TRect{H.UnfrozenEnd, V.UnfrozenEnd, H.FixedEnd - 1, V.FixedEnd - 1}, ufc, fc, H.UnfrozenEnd, ufr,
                       fr, V.UnfrozenEnd},
                      true, FFixedColor, lc->AreaLineColor(ufc, ufr));
        // The frozen row separator runs along the last pixel row of the fixed part, coloured for
        // the last frozen row.
        if (FFrozenRowCount > 0)
            DrawOneLine(TPoint{H.UnfrozenEnd, V.FixedEnd - 1}, TPoint{H.FixedEnd, V.FixedEnd - 1},
                        lc->FrozenHorzLineColor(fr - 1));
        if (FFrozenColCount > 0)
            DrawOneLine(TPoint{H.FixedEnd - 1, V.UnfrozenEnd}, TPoint{H.FixedEnd - 1, V.FixedEnd},
                        lc->FrozenVertLineColor(fc - 1));
        {
            TClipScope clip(C, offset, TRect{H.FixedEnd, 0, H.ScrollEnd, V.FixedEnd});
            // Scrolled columns within the unfrozen fixed rows, then within the frozen rows.
            DrawAreaLines(
                L,
                {TRect{H.ScrollStart, 0, H.ScrollEnd, V.UnfrozenEnd}, FTopLeft.X, FColCount, H.ScrollStart, 0, ufr, 0},
                true, FFixedColor, lc->AreaLineColor(FTopLeft.X, 0));
            DrawAreaLines(L,
                          {TRect{H.ScrollStart, V.UnfrozenEnd, H.ScrollEnd, V.FixedEnd}, FTopLeft.X, FColCount,
                           H.ScrollStart, ufr, fr, V.UnfrozenEnd},
                          true, FFixedColor, lc->AreaLineColor(FTopLeft.X, ufr));
            if (FFrozenRowCount > 0)
                DrawOneLine(TPoint{H.FixedEnd, V.FixedEnd - 1}, TPoint{H.ScrollEnd, V.FixedEnd - 1},
                            lc->FrozenHorzLineColor(fr - 1));
        }
        // Scrolled rows within the unfrozen and frozen fixed columns.
        DrawAreaLines(
            L, {TRect{0, V.FixedEnd, H.UnfrozenEnd, V.ScrollEnd}, 0, ufc, 0, FTopLeft.Y, FRowCount, V.ScrollStart},
            true, FFixedColor, lc->AreaLineColor(0, FTopLeft.Y));
        DrawAreaLines(L,
                      {TRect{H.UnfrozenEnd, V.FixedEnd, H.FixedEnd - 1, V.ScrollEnd}, ufc, fc, H.UnfrozenEnd,
                       FTopLeft.Y, FRowCount, V.ScrollStart},
                      true, FFixedColor, lc->AreaLineColor(ufc, FTopLeft.Y));
        if (FFrozenColCount > 0)
            DrawOneLine(TPoint{H.FixedEnd - 1, V.FixedEnd}, TPoint{H.FixedEnd - 1, V.ScrollEnd},
                        lc->FrozenVertLineColor(fc - 1));
        {
            TClipScope clip(C, offset, TRect{H.FixedEnd, V.FixedEnd, H.ScrollEnd, V.ScrollEnd});
            // The data area passes Fixed false, so it follows gopVertLine/gopHorzLine on the grid
            // Color.
            DrawAreaLines(L,
                          {TRect{H.ScrollStart, V.FixedEnd, H.ScrollEnd, V.ScrollEnd}, FTopLeft.X, FColCount,
                           H.ScrollStart, FTopLeft.Y, FRowCount, V.ScrollStart},
                          false, Color(), lc->AreaLineColor(FTopLeft.X, FTopLeft.Y));
        }
    }

    // Only unfrozen fixed cells get gdFixed and FFixedColor. Cells in frozen rows or columns are
    // painted as ordinary cells on Color().
    const TGridDrawState fixedState{gdFixed};
    const TGridDrawState none;
    DrawCells(L, 0, 0, fc, H.FixedEnd, 0, 0, ufr, V.UnfrozenEnd, fixedState, FFixedColor, false);
    DrawCells(L, 0, 0, ufc, H.UnfrozenEnd, ufr, V.UnfrozenEnd, fr, V.FixedEnd, fixedState, FFixedColor, false);
    DrawCells(L, ufc, H.UnfrozenEnd, fc, H.FixedEnd, ufr, V.UnfrozenEnd, fr, V.FixedEnd, none, Color(), false);
    {
        TClipScope clip(C, offset, TRect{H.FixedEnd, 0, H.ScrollEnd, V.FixedEnd});
        DrawCells(L, FTopLeft.X, H.ScrollStart, FColCount, H.ScrollEnd, 0, 0, ufr, V.UnfrozenEnd, fixedState,
                  FFixedColor, false);
        DrawCells(L, FTopLeft.X, H.ScrollStart, FColCount, H.ScrollEnd, ufr, V.UnfrozenEnd, fr, V.FixedEnd, none,
                  Color(), false);
    }
    DrawCells(L, 0, 0, ufc, H.UnfrozenEnd, FTopLeft.Y, V.ScrollStart, FRowCount, V.ScrollEnd, fixedState, FFixedColor,
              false);
    DrawCells(L, ufc, H.UnfrozenEnd, fc, H.FixedEnd, FTopLeft.Y, V.ScrollStart, FRowCount, V.ScrollEnd, none, Color(),
              false);
    {
        TClipScope clip(C, offset, TRect{H.FixedEnd, V.FixedEnd, H.ScrollEnd, V.ScrollEnd});
        DrawCells(L, FTopLeft.X, H.ScrollStart, FColCount, H.ScrollEnd, FTopLeft.Y, V.ScrollStart, FRowCount,
                  V.ScrollEnd, none, Color(), false);
    }

    if (FGridOptions.Contains(gopRowSelect) && FBaseDefaultDrawing && FFocusedPaint && !Designing()) {
        const TRect r = CellRangeRect(FPaintSelection, false, L);
        if (!r.IsEmpty()) C->DrawFocusRect(r);
    }
    // Space right of the last column and below the last row is filled with Color(). The second
    // fill spans the full width, so the corner is covered.
    C->Brush()->SetColor(Color());
    if (H.ScrollEnd < H.ScrollLimit) C->FillRect(TRect{H.ScrollEnd, 0, H.ScrollLimit, V.ScrollEnd});
    if (V.ScrollEnd < V.ScrollLimit) C->FillRect(TRect{0, V.ScrollEnd, H.ScrollLimit, V.ScrollLimit});
}

// Paints the contra rows and columns at the far edges for layout L and where they cross the other
// areas.
void TCustomGridEh::PaintContra(const TGridLayoutEh& L) {
    const TGridAxisLayoutEh& H = L.Horz;
    const TGridAxisLayoutEh& V = L.Vert;
    TCanvas* C = Canvas();
    const int fc = FFixedCols, fr = FFixedRows;
    const int ufc = fc - FFrozenColCount, ufr = fr - FFrozenRowCount;
    // Contra columns have indices FColCount up to fullCols, and contra rows FRowCount up to
    // fullRows.
    const int fullCols = FullColCount(), fullRows = FullRowCount();
    TGridLineColorsEh* lc = FGridLineColors.get();
    const bool offset = FDataOffset != 0;
    const int hlw = H.LineWidth, vlw = V.LineWidth;
    // cy and cx step past the separator line that sits at ContraStart.
    const int cy = V.ContraStart + vlw;  // first contra row
    const int cx = H.ContraStart + hlw;  // first contra column

    if (hlw > 0 || vlw > 0) {
        if (FContraRowCount > 0) {
            DrawAreaLines(L, {TRect{0, cy, H.UnfrozenEnd, V.ClientExtent}, 0, ufc, 0, FRowCount, fullRows, cy}, true,
                          FFixedColor, lc->AreaLineColor(0, FRowCount));
            DrawAreaLines(L,
                          {TRect{H.UnfrozenEnd, cy, H.FixedEnd - 1, V.ClientExtent}, ufc, fc, H.UnfrozenEnd, FRowCount,
                           fullRows, cy},
                          true, FFixedColor, lc->AreaLineColor(ufc, FRowCount));
            if (FFrozenColCount > 0)
                DrawOneLine(TPoint{H.FixedEnd - 1, V.ContraStart}, TPoint{H.FixedEnd - 1, V.ClientExtent},
                            lc->FrozenVertLineColor(fc - 1));
            // The separator between regular and contra rows is centred in its band. Example: vlw 3
            // puts it at ContraStart+1.
            if (vlw > 0)
                DrawOneLine(TPoint{0, V.ContraStart + vlw / 2}, TPoint{H.FixedEnd, V.ContraStart + vlw / 2},
                            lc->HorzLineColor(FRowCount));
            // This clip lasts to the end of the contra-row block, covering the scrolled lines and
            // their separator.
            TClipScope clip(C, offset, TRect{H.FixedEnd, 0, H.ScrollEnd, V.ClientExtent});
            DrawAreaLines(L,
                          {TRect{H.ScrollStart, cy, H.ScrollEnd, V.ClientExtent}, FTopLeft.X, FColCount, H.ScrollStart,
                           FRowCount, fullRows, cy},
                          false, Color(), lc->AreaLineColor(FTopLeft.X, FRowCount));
            if (vlw > 0)
                DrawOneLine(TPoint{H.ScrollStart, V.ContraStart + vlw / 2},
                            TPoint{H.ScrollEnd, V.ContraStart + vlw / 2}, lc->HorzLineColor(FRowCount));
        }
        if (FContraColCount > 0) {
            // Contra columns in the unfrozen fixed rows, the frozen rows, and then the scrolled
            // rows.
            DrawAreaLines(L, {TRect{cx, 0, H.ClientExtent, V.UnfrozenEnd}, FColCount, fullCols, cx, 0, ufr, 0}, true,
                          FFixedColor, lc->AreaLineColor(FColCount, 0));
            DrawAreaLines(L,
                          {TRect{cx, V.UnfrozenEnd, H.ClientExtent, V.FixedEnd - 1}, FColCount, fullCols, cx, ufr, fr,
                           V.UnfrozenEnd},
                          true, FFixedColor, lc->AreaLineColor(FColCount, ufr));
            if (FFrozenRowCount > 0)
                DrawOneLine(TPoint{H.ContraStart, V.FixedEnd - 1}, TPoint{H.ClientExtent, V.FixedEnd - 1},
                            lc->VertLineColor(FColCount));
            // sx is the centre of the band that separates regular and contra columns.
            const int sx = H.ContraStart + hlw / 2;
            if (hlw > 0) DrawOneLine(TPoint{sx, 0}, TPoint{sx, V.FixedEnd}, lc->VertLineColor(FColCount));
            DrawAreaLines(L,
                          {TRect{cx, V.FixedEnd, H.ClientExtent, V.ScrollEnd}, FColCount, fullCols, cx, FTopLeft.Y,
                           FRowCount, V.ScrollStart},
                          false, Color(), lc->AreaLineColor(FColCount, FTopLeft.Y));
            if (hlw > 0) DrawOneLine(TPoint{sx, V.FixedEnd}, TPoint{sx, V.ScrollEnd}, lc->VertLineColor(FColCount));
            // The corner where contra rows and contra columns meet is drawn only when both exist.
            if (FContraRowCount > 0) {
                DrawAreaLines(
                    L,
                    {TRect{cx, cy, H.ClientExtent, V.ClientExtent}, FColCount, fullCols, cx, FRowCount, fullRows, cy},
                    false, Color(), lc->AreaLineColor(FColCount, FRowCount));
                if (hlw > 0)
                    DrawOneLine(TPoint{sx, V.ContraStart}, TPoint{sx, V.ClientExtent}, lc->VertLineColor(FColCount));
                if (vlw > 0)
                    DrawOneLine(TPoint{H.ContraStart, V.ContraStart + vlw / 2},
                                TPoint{H.ClientExtent, V.ContraStart + vlw / 2}, lc->HorzLineColor(FRowCount));
            }
        }
    }

    const TGridDrawState fixedState{gdFixed};
    const TGridDrawState none;
    if (FContraRowCount > 0) {
        // When contra columns also exist, the contra-row cells are clipped short of them. The
        // corner is painted separately below.
        TClipScope clip(C, FContraColCount > 0, TRect{0, V.ContraStart, H.ScrollEnd, V.ClientExtent});
        DrawCells(L, 0, 0, ufc, H.UnfrozenEnd, FRowCount, cy, fullRows, V.ClientExtent, fixedState, FFixedColor, true);
        DrawCells(L, ufc, H.UnfrozenEnd, fc, H.FixedEnd, FRowCount, cy, fullRows, V.ClientExtent, none, Color(), true);
        // Nested inside the outer clip; both scopes restore in reverse order at the end of the
        // block.
        TClipScope inner(C, offset, TRect{H.FixedEnd, V.ContraStart, H.ScrollEnd, V.ClientExtent});
        DrawCells(L, FTopLeft.X, H.ScrollStart, FColCount, H.ScrollEnd, FRowCount, cy, fullRows, V.ClientExtent, none,
                  Color(), true);
    }
    if (FContraColCount > 0) {
        {
            // With contra rows present, contra-column cells stay above V.ScrollEnd; the corner is
            // painted after this scope closes, without a clip.
            TClipScope clip(C, FContraRowCount > 0, TRect{H.ContraStart, 0, H.ClientExtent, V.ScrollEnd});
            DrawCells(L, FColCount, cx, fullCols, H.ClientExtent, 0, 0, ufr, V.UnfrozenEnd, fixedState, FFixedColor,
                      true);
            DrawCells(L, FColCount, cx, fullCols, H.ClientExtent, ufr, V.UnfrozenEnd, fr, V.FixedEnd, none, Color(),
                      true);
            DrawCells(L, FColCount, cx, fullCols, H.ClientExtent, FTopLeft.Y, V.ScrollStart, FRowCount, V.ScrollEnd,
                      none, Color(), true);
        }
        if (FContraRowCount > 0)
            DrawCells(L, FColCount, cx, fullCols, H.ClientExtent, FRowCount, cy, fullRows, V.ClientExtent, none,
                      Color(), true);
    }
    C->Brush()->SetColor(Color());
    // Fills the gap below the last scrolled row inside the contra column strip, and the gap
    // between the last column and ContraStart inside the contra row strip.
    if (FContraColCount > 0 && V.ScrollEnd < V.ScrollLimit)
        C->FillRect(TRect{H.ContraStart, V.ScrollEnd, H.ClientExtent, V.ScrollLimit});
    if (FContraRowCount > 0 && H.ScrollEnd < H.ContraStart)
        C->FillRect(TRect{H.ScrollEnd, V.ContraStart, H.ContraStart, V.ClientExtent});
}

// ---------------------------------------------------------------------------------------------
// Drawing outside a paint

void TCustomGridEh::XorLines(const std::vector<std::pair<TPoint, TPoint>>& Lines, int Width, TPenStyle Style,
                             TColor Color) {
    // Draws through a window DC outside a paint pass. XOR mode means drawing the same lines again
    // with the same settings restores the pixels underneath.
    if (!HandleAllocated() || Lines.empty()) return;
    TWindowDC window(Handle());
    // If no DC could be obtained, nothing is drawn.
    if (!window) return;
    TCanvas* dc = window.DC();
    dc->Pen()->SetStyle(Style);
    dc->Pen()->SetMode(TPenMode::pmXor);
    dc->Pen()->SetWidth(Width);
    dc->Pen()->SetColor(Color);
    for (const auto& [a, b] : Lines) {
        dc->MoveTo(a.X, a.Y);
        dc->LineTo(b.X, b.Y);
    }
}

// Draws a one-pixel dotted XOR line across the full grid at FSizingPos, only during column or row
// sizing. A second call with the same position removes it.
void TCustomGridEh::DrawSizingLine(const TGridLayoutEh& L) {
    if (FGridState == gsColSizing)
        XorLines({{TPoint{FSizingPos, 0}, TPoint{FSizingPos, L.Vert.FullEnd}}}, 1, TPenStyle::psDot, clWhite);
    else if (FGridState == gsRowSizing)
        XorLines({{TPoint{0, FSizingPos}, TPoint{L.Horz.FullEnd, FSizingPos}}}, 1, TPenStyle::psDot, clWhite);
}

// Computes its own layout. The 5-pixel marker goes on the far edge of the target when moving
// forward and on its near edge otherwise. Example: moving row 2 to row 5 draws it at row 5's
// bottom.
void TCustomGridEh::DrawMoveLine() {
    const TGridLayoutEh L = ComputeLayout();
    if (FGridState == gsRowMoving) {
        const TRect r = CellRangeRect(TGridRect{0, FMovePos, 0, FMovePos}, true, L);
        const int y = FMoveIndex < FMovePos ? r.Bottom : r.Top;
        XorLines({{TPoint{0, y}, TPoint{ClientWidth(), y}}}, 5, TPenStyle::psDot, FMoveLineColor);
    } else if (FGridState == gsColMoving) {
        const TRect r = CellRangeRect(TGridRect{FMovePos, 0, FMovePos, 0}, true, L);
        const int x = FMoveIndex < FMovePos ? r.Right : r.Left;
        XorLines({{TPoint{x, 0}, TPoint{x, ClientHeight()}}}, 5, TPenStyle::psDot, FMoveLineColor);
    }
}

}  // namespace grid
