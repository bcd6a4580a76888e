// The base grid's current cell, selection, first shown cells, window scrolling and scroll bars.
#include <algorithm>

#include "controls/grid/GridsEh.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Forms.h"

namespace grid {

using namespace ui;

// Thumb range for cell-based scrolling: each bar runs from 0 to 127, and positions are scaled by
// MulDiv between the first non-fixed cell and the largest first cell. For example, with one fixed
// column, a largest first column of 11 and a thumb at 64, the first column becomes 1 + MulDiv(64,
// 10, 127) = 6.
static constexpr int ScrollSteps = 127;

// Pixel scrolling counts each column as the layout does: with no vertical lines it has none.
static int ColumnLineWidth(TGridOptionsEh Options, int GridLineWidth) {
    // For example, a line width of 1 with gopVertLine set makes every column count its extent plus
    // 1; with neither vertical-line option set it counts only its extent.
    return Options.Contains(gopFixedVertLine) || Options.Contains(gopVertLine) ? GridLineWidth : 0;
}

// ---------------------------------------------------------------------------------------------
// Current cell and selection

void TCustomGridEh::InvalidateSelectionChange(const TGridRect& OldSel, const TGridRect& NewSel) {
    // Without a window there is nothing to paint, and equal rectangles mean no cell changed its
    // selected state.
    if (!HandleAllocated() || OldSel == NewSel) return;
    // One layout is taken here and shared by every rectangle invalidated below.
    const TGridLayoutEh L = ComputeLayout();
    // The cells whose selected state changed: both rectangles without their common part.
    auto inter = [](const TGridRect& a, const TGridRect& b, TGridRect& r) {
        // Cell ranges are inclusive, so the overlap is empty only when its left passes its right
        // or its top passes its bottom.
        r = TGridRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                      std::min(a.Bottom, b.Bottom)};
        return r.Left <= r.Right && r.Top <= r.Bottom;
    };
    auto minus = [&](const TGridRect& a, const TGridRect& b) {
        TGridRect c;
        // Disjoint rectangles share nothing, so all of the first one is repainted.
        if (!inter(a, b, c)) {
            InvalidateRect(CellRangeRect(a, true, L));
            return;
        }
        // The part of a outside the overlap is cut into at most four bands: whole-width bands
        // above and below, then left and right strips limited to the overlap's rows, so no cell is
        // invalidated twice. For example, a = {0,0,5,5} and b = {2,2,8,8} give the overlap
        // {2,2,5,5}, a top band {0,0,5,1} and a left strip {0,2,1,5}.
        if (a.Top < c.Top) InvalidateRect(CellRangeRect(TGridRect{a.Left, a.Top, a.Right, c.Top - 1}, true, L));
        if (a.Bottom > c.Bottom)
            InvalidateRect(CellRangeRect(TGridRect{a.Left, c.Bottom + 1, a.Right, a.Bottom}, true, L));
        if (a.Left < c.Left) InvalidateRect(CellRangeRect(TGridRect{a.Left, c.Top, c.Left - 1, c.Bottom}, true, L));
        if (a.Right > c.Right) InvalidateRect(CellRangeRect(TGridRect{c.Right + 1, c.Top, a.Right, c.Bottom}, true, L));
    };
    // Both differences are needed: cells that left the selection and cells that joined it.
    minus(OldSel, NewSel);
    minus(NewSel, OldSel);
}

void TCustomGridEh::MoveCurrent(int ACol, int ARow, bool Show, bool MoveAnchorToo) {
    // Fixed cells are not rejected here; only coordinates outside the grid throw, and
    // CanSelectCell decides the rest.
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
        throw EInvalidGridOperationEh(SGridIndexOutOfRange);
    // A refused cell leaves the current cell, the anchor and the display as they were, and raises
    // no exception.
    if (!CanSelectCell(ACol, ARow)) return;
    // The old selection and current cell are taken before anything moves, so the difference can be
    // repainted afterwards.
    const TGridRect oldSel = Selection();
    const TGridCoord oldCur = FCurrent;
    FCurrent = TGridCoord{ACol, ARow};
    if (!FGridOptions.Contains(gopAlwaysShowEditor)) HideEditor();
    // With range selection the anchor stays as the selection's other corner unless MoveAnchorToo
    // collapses the selection onto the new cell.
    if (MoveAnchorToo || !FGridOptions.Contains(gopRangeSelect)) {
        FAnchor = FCurrent;
        if (FGridOptions.Contains(gopRowSelect)) FAnchor.X = FColCount - 1;
    }
    // In row select the requested column is dropped: the current cell always sits in the first
    // shown column.
    if (FGridOptions.Contains(gopRowSelect)) FCurrent.X = FTopLeft.X;
    // Scrolling comes before the invalidation, so the rectangles below are computed with the new
    // first cells.
    if (Show) ScrollCellIntoView(FCurrent);
    InvalidateSelectionChange(oldSel, Selection());
    // Both current cells are repainted even when the two selection rectangles are equal, because
    // the current cell can move inside an unchanged selection.
    InvalidateCell(oldCur.X, oldCur.Y);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGridEh::MoveAnchor(TGridCoord Cell, bool Show) {
    // Without range selection, or while editing, moving the anchor is a plain move of the current
    // cell with the selection collapsed.
    if (!FGridOptions.Contains(gopRangeSelect) || FGridOptions.Contains(gopEditing)) {
        MoveCurrent(Cell.X, Cell.Y, Show, true);
        return;
    }
    const TGridRect oldSel = Selection();
    // Only the anchor moves; the current cell stays put. The view follows the anchor, not the
    // current cell.
    FAnchor = Cell;
    if (FGridOptions.Contains(gopRowSelect)) FAnchor.X = FColCount - 1;
    if (Show) ScrollCellIntoView(Cell);
    InvalidateSelectionChange(oldSel, Selection());
}

void TCustomGridEh::FocusCell(int ACol, int ARow, bool MoveAnchorToo) {
    // An out-of-range cell throws here, before UpdateEdit and Click run.
    MoveCurrent(ACol, ARow, true, MoveAnchorToo);
    UpdateEdit();
    Click();
}

void TCustomGridEh::SetCol(int Value) {
    // A changed column collapses the selection onto the new cell, because MoveAnchorToo is true.
    if (Value != FCurrent.X) FocusCell(Value, FCurrent.Y, true);
}

void TCustomGridEh::SetRow(int Value) {
    if (Value != FCurrent.Y) FocusCell(FCurrent.X, Value, true);
}

void TCustomGridEh::SetLeftCol(int Value) {
    // The value is not checked against the column count here; MoveTopLeft stores it as given.
    if (Value != FTopLeft.X) MoveTopLeft(Value, FTopLeft.Y);
}

void TCustomGridEh::SetTopRow(int Value) {
    if (Value != FTopLeft.Y) MoveTopLeft(FTopLeft.X, Value);
}

void TCustomGridEh::ExtendSelectionBy(int Directions) {
    TGridCoord a = FAnchor;
    // Each flag moves the anchor one cell but never into fixed cells or past the last cell. Left
    // and Right together cancel out when both steps fit: 3 goes to 2 and back to 3.
    if ((Directions & ExtendLeft) && a.X > FFixedCols) --a.X;
    if ((Directions & ExtendRight) && a.X < FColCount - 1) ++a.X;
    if ((Directions & ExtendUp) && a.Y > FFixedRows) --a.Y;
    if ((Directions & ExtendDown) && a.Y < FRowCount - 1) ++a.Y;
    // An anchor already at the edge produces no scroll and no repaint.
    if (!(a == FAnchor)) MoveAnchor(a, true);
}

// ---------------------------------------------------------------------------------------------
// First shown cells

void TCustomGridEh::MoveTopLeft(int ALeft, int ATop) {
    // The corner is stored unclamped; callers keep it in range.
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
    // Pending paint is flushed first, so ScrollWindow shifts pixels that are already up to date.
    if (HandleAllocated()) UpdateWindow();
    const TGridCoord old = FTopLeft;
    FTopLeft = TGridCoord{ALeft, ATop};
    TopLeftMoved(old);
}

void TCustomGridEh::ScrollCellIntoView(TGridCoord Cell) {
    if (!HandleAllocated()) return;
    const TGridLayoutEh L = ComputeLayout();
    // A cell already wholly shown needs no scroll.
    if (Cell.X >= FTopLeft.X && Cell.X <= L.Horz.LastWholeCell && Cell.Y >= FTopLeft.Y &&
        Cell.Y <= L.Vert.LastWholeCell)
        return;
    TGridCoord nt = FTopLeft;
    // MaxTopLeft's answer for this cell becomes the new first cell on any axis where the cell lies
    // beyond the last whole cell.
    const TGridCoord max = MaxTopLeft(Cell, L);
    // A cell before the first shown one becomes the first. A fixed cell fails both tests, so that
    // axis keeps its first cell.
    if (Cell.X < FTopLeft.X && Cell.X >= FFixedCols)
        nt.X = Cell.X;
    else if (Cell.X > L.Horz.LastWholeCell)
        nt.X = max.X;
    if (Cell.Y < FTopLeft.Y && Cell.Y >= FFixedRows)
        nt.Y = Cell.Y;
    else if (Cell.Y > L.Vert.LastWholeCell)
        nt.Y = max.Y;
    MoveTopLeft(nt.X, nt.Y);
}

// Pixels between two first cells (negative when moving forward); false when the distance is
// more than the shown scrollable part, which is then painted anew.
static bool AxisScrollDistance(const TCustomGridEh* G, const TGridAxisLayoutEh& A, int Old, int New, int& Dist) {
    Dist = 0;
    // The distance is limited to the pixel room between the fixed cells and the scroll end. For
    // example, going from first cell 2 to 4 with extents of 64 and lines of 1 sums to 130, giving
    // Dist = -130 if the room is at least 130.
    const int limit = A.ScrollEnd - A.FixedEnd;
    const int from = std::min(Old, New), to = std::max(Old, New);
    int sum = 0;
    for (int i = from; i < to; ++i) {
        sum += A.Extent(G, i) + A.LineWidth;
        // Leaving as soon as the sum passes the room keeps large jumps from walking every cell,
        // and the caller repaints everything instead.
        if (sum > limit) return false;
    }
    Dist = New > Old ? -sum : sum;
    return true;
}

void TCustomGridEh::TopLeftMoved(TGridCoord Old) {
    // A new first column starts whole: the hidden part of the old one goes with it, before the
    // pixel position is taken from the first column and its offset.
    const int offset = Old.X != FTopLeft.X ? FDataOffset : 0;
    if (offset != 0) FDataOffset = 0;
    // The offset must be cleared before this call, because UpdateScrollPos derives FHorzPixelPos
    // from FDataOffset.
    UpdateScrollPos();
    const TGridLayoutEh L = ComputeLayout();
    int dx = 0, dy = 0;
    const bool canH = AxisScrollDistance(this, L.Horz, Old.X, FTopLeft.X, dx);
    const bool canV = AxisScrollDistance(this, L.Vert, Old.Y, FTopLeft.Y, dy);
    // Pixels are reused only when both axes fit in their room; otherwise the whole grid is
    // repainted.
    if (canH && canV)
        ScrollDataArea(dx + offset, dy);
    else
        InvalidateGrid();
    // An open editor is moved to where its cell now is.
    UpdateEditorPosition();
}

void TCustomGridEh::ScrollDataArea(int DX, int DY) {
    // With no window, or no movement on either axis, nothing is scrolled.
    if (!HandleAllocated() || (DX == 0 && DY == 0)) return;
    const TGridLayoutEh L = ComputeLayout();
    const TGridAxisLayoutEh& H = L.Horz;
    const TGridAxisLayoutEh& V = L.Vert;
    const TRect client = GetClientRect();
    // Each band is scrolled with its own rectangle as the clip, so pixels never bleed into fixed
    // or contra areas. Fixed corners are never scrolled.
    auto scroll = [this](int dx, int dy, const TRect& r) {
        // Bands are empty when there are no fixed or contra cells on that side, and those are
        // skipped.
        if (r.IsEmpty()) return;
        ScrollWindow(dx, dy, &r, &r);
    };
    if (DY != 0) {
        if (DX != 0) {
            // With movement on both axes the client is cut into five bands. Titles and the bottom
            // contra band move only horizontally, the left fixed band and the right contra band
            // only vertically, and the data area moves both ways.
            scroll(DX, 0, TRect{H.FixedEnd, 0, H.ContraStart, V.FixedEnd});
            scroll(0, DY, TRect{0, V.FixedEnd, H.FixedEnd, V.ContraStart});
            scroll(DX, DY, TRect{H.FixedEnd, V.FixedEnd, H.ContraStart, V.ContraStart});
            scroll(DX, 0, TRect{H.FixedEnd, V.ContraStart, H.ContraStart, client.Bottom});
            scroll(0, DY, TRect{H.ContraStart, V.FixedEnd, client.Right, V.ContraStart});
        } else {
            // Vertical-only movement shifts the whole width between the fixed rows and the contra
            // rows.
            scroll(0, DY, TRect{0, V.FixedEnd, client.Right, V.ContraStart});
        }
    } else {
        // Horizontal-only movement shifts the whole height between the fixed columns and the
        // contra columns.
        scroll(DX, 0, TRect{H.FixedEnd, 0, H.ContraStart, client.Bottom});
    }
    // In row select the selection is painted anew after any scroll rather than kept from shifted
    // pixels.
    if (FGridOptions.Contains(gopRowSelect)) InvalidateGridRect(Selection());
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

// Turns a scroll-bar code into a new top-left (or pixel offset for pixel scrolling) and moves
// there. Takes the focus first when the grid can.
void TCustomGridEh::ModifyScrollBar(int ScrollBar, int ScrollCode, bool FromScrollBar, int Pos) {
    (void)FromScrollBar;
    // The direction is always 1, so no sign below ever flips.
    const int direction = 1;  // right-to-left alignment is never in effect
    // The grid takes the focus before scrolling only when it is shown, focusable, a tab stop,
    // focusless and not being designed.
    if (Visible() && CanFocus() && TabStop() && !Designing() && !Focused()) SetFocus();
    const bool horz = ScrollBar == SB_HORZ;
    const bool tracking = FGridOptions.Contains(gopThumbTracking);
    // Pixel scrolling works in pixel distances: SB_BOTTOM aims at extent minus page, and
    // ScrollHorzPixels clamps whatever comes out. Untracked thumb dragging gives 0, which still
    // refreshes the thumb.
    if (horz && HorzScrollsByPixels()) {
        int d = 0;
        switch (ScrollCode) {
            case SB_LINEUP: d = -HorzScrollLineStep(); break;
            case SB_LINEDOWN: d = HorzScrollLineStep(); break;
            case SB_PAGEUP: d = -FHorzPixelPage; break;
            case SB_PAGEDOWN: d = FHorzPixelPage; break;
            case SB_THUMBPOSITION: d = Pos - FHorzPixelPos; break;
            case SB_THUMBTRACK:
                if (tracking) d = Pos - FHorzPixelPos;
                break;
            case SB_TOP: d = -FHorzPixelPos; break;
            case SB_BOTTOM: d = FHorzPixelExtent - FHorzPixelPage - FHorzPixelPos; break;
            default: break;
        }
        ScrollHorzPixels(d);
        return;
    }
    const TGridLayoutEh L = ComputeLayout();
    if (horz && FColCount == 1) {
        // A single column scrolls by FSingleColumnOffset pixels. A line is the width of "0" in the
        // grid's font, at least 1. For example, a 500 px column with 300 px of room allows offsets
        // from 0 to 200, and PageDown from 150 gives 450, which is clamped to 200.
        const int colWidth = ColExtent(this, 0);
        // Contra columns cover the right edge: the column shows only left of them.
        const int visible = L.Horz.ScrollLimit - L.Horz.FixedEnd;
        const int maxOfs = std::max(0, colWidth - visible);
        int ofs = FSingleColumnOffset;
        const int charW = std::max(1, MeasureTextExtent("0").cx);
        switch (ScrollCode) {
            case SB_LINEUP: ofs -= charW * direction; break;
            case SB_LINEDOWN: ofs += charW * direction; break;
            case SB_PAGEUP: ofs -= visible * direction; break;
            case SB_PAGEDOWN: ofs += visible * direction; break;
            case SB_THUMBPOSITION: ofs = Pos; break;
            case SB_THUMBTRACK:
                if (tracking) ofs = Pos;
                break;
            case SB_TOP: ofs = 0; break;
            case SB_BOTTOM: ofs = maxOfs; break;
            default: break;
        }
        ofs = std::clamp(ofs, 0, maxOfs);
        if (ofs != FSingleColumnOffset) {
            // diff is positive when scrolling back, which moves the content right.
            const int diff = FSingleColumnOffset - ofs;
            FSingleColumnOffset = ofs;
            if (HandleAllocated()) {
                // The strip starts at the top, so the title row is shifted too; it is then
                // invalidated across the whole width and painted at once.
                const TRect strip{L.Horz.FixedEnd, 0, L.Horz.ContraStart, ClientHeight()};
                ScrollWindow(diff, 0, &strip, &strip);
                const TRect titles{0, 0, ClientWidth(), L.Vert.FixedEnd};
                TWinControl::InvalidateRect(&titles, false);
                UpdateWindow();
            }
            UpdateScrollPos();
        }
        return;
    }
    const TGridAxisLayoutEh& A = horz ? L.Horz : L.Vert;
    // The largest first cells are MaxTopLeft's answer for the last cell of the grid.
    const TGridCoord maxTL = MaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    const int maxFirst = horz ? maxTL.X : maxTL.Y;
    const int minFirst = horz ? FFixedCols : FFixedRows;
    const int cur = horz ? FTopLeft.X : FTopLeft.Y;
    int step = 0;
    int result = cur;
    bool repeatStep = false;
    switch (ScrollCode) {
        case SB_LINEUP:
            step = -direction;
            repeatStep = true;
            break;
        case SB_LINEDOWN:
            step = direction;
            repeatStep = true;
            break;
        case SB_PAGEUP: {
            // Page up asks MaxTopLeft for the first cell that would end the view at the current
            // one, and steps back by the difference, at least 1. For example, current 20 and
            // answer 14 give a step of -6.
            const TGridCoord m = MaxTopLeft(TGridCoord{horz ? cur : 0, horz ? 0 : cur}, L);
            step = -std::max(1, cur - (horz ? m.X : m.Y));
            repeatStep = true;
            break;
        }
        case SB_PAGEDOWN:
            // Page down steps to the last whole cell, at least 1, so a cell wider than the view
            // still advances. For example, current 5 with last whole cell 5 gives a step of 1.
            step = std::max(1, A.LastWholeCell - cur);
            repeatStep = true;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            if (ScrollCode == SB_THUMBPOSITION || tracking)
                result = minFirst + MulDiv(Pos, maxFirst - minFirst, ScrollSteps);
            break;
        case SB_TOP: result = minFirst; break;
        case SB_BOTTOM: result = maxFirst; break;
        default: break;
    }
    if (repeatStep) {
        result = cur + step;
        // Cells of no extent are stepped over.
        while (result > minFirst && result < maxFirst && A.Extent(this, result) <= 0) result += step;
    }
    // std::max keeps the clamp's bounds ordered when the largest first cell is below the first
    // non-fixed cell.
    result = std::clamp(result, minFirst, std::max(minFirst, maxFirst));
    if (result != cur) {
        if (horz)
            MoveTopLeft(result, FTopLeft.Y);
        else
            MoveTopLeft(FTopLeft.X, result);
    }
}

// Puts the scroll bars' thumbs where the top-left is; touches a bar only when its state differs.
void TCustomGridEh::UpdateScrollPos() {
    // Without a window or without bars there is nothing to update.
    if (!HandleAllocated() || FScrollBars == TScrollStyle::ssNone) return;
    const bool hasH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    const bool hasV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    const TGridLayoutEh L = ComputeLayout();
    const TGridCoord maxTL = MaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    if (hasH) {
        if (HorzScrollsByPixels()) {
            const int lw = ColumnLineWidth(FGridOptions, FGridLineWidth);
            int pos = FDataOffset;
            // The pixel position is the extent plus line of every scrolled-out non-fixed column,
            // plus the hidden part of the first. For example, with one fixed column, first column
            // 3, widths of 64, lines of 1 and an offset of 10, the position is 65 + 65 + 10 = 140.
            for (int c = FFixedCols; c < FTopLeft.X; ++c) pos += ColExtent(this, c) + lw;
            FHorzPixelPos = pos;
            TScrollInfo cur;
            GetScrollInfo(SB_HORZ, cur);
            // The bar is set only when something differs. The page is held at 0 or above because
            // it is unsigned.
            if (cur.nMin != 0 || cur.nPos != FHorzPixelPos || cur.nPage != UINT(std::max(FHorzPixelPage, 0)) ||
                cur.nMax != FHorzPixelExtent - 1) {
                TScrollInfo si;
                si.fMask = SIF_ALL;
                si.nMin = 0;
                si.nMax = FHorzPixelExtent - 1;
                si.nPage = UINT(std::max(FHorzPixelPage, 0));
                si.nPos = FHorzPixelPos;
                SetScrollInfo(SB_HORZ, si, true);
            }
        } else if (FColCount == 1) {
            const int width = ColExtent(this, 0);
            const int visible = L.Horz.ScrollLimit - L.Horz.FixedEnd;
            // When the room has grown so that the column ends before the right edge, the offset is
            // pulled back through ModifyScrollBar to width minus room. For example, a 500 px
            // column with 300 px of room and offset 250 becomes 200.
            if (FSingleColumnOffset >= 1 && width - FSingleColumnOffset < visible) {
                ModifyScrollBar(SB_HORZ, SB_THUMBPOSITION, true, width - visible);
            } else if (GetScrollPos(SB_HORZ) != FSingleColumnOffset) {
                SetScrollPos(SB_HORZ, FSingleColumnOffset, true);
            }
        } else {
            // The first column is scaled into 0..127. For example, with one fixed column, first
            // column 6 and largest first column 11, the thumb is MulDiv(5, 127, 10) = 64.
            const int thumb = MulDiv(FTopLeft.X - FFixedCols, ScrollSteps, maxTL.X - FFixedCols);
            if (GetScrollPos(SB_HORZ) != thumb) SetScrollPos(SB_HORZ, thumb, true);
        }
    }
    if (hasV) {
        const int thumb = MulDiv(FTopLeft.Y - FFixedRows, ScrollSteps, maxTL.Y - FFixedRows);
        if (GetScrollPos(SB_VERT) != thumb) SetScrollPos(SB_VERT, thumb, true);
    }
}

void TCustomGridEh::UpdateHorzExtent() {
    // Only pixel scrolling keeps a pixel extent and page.
    if (!HorzScrollsByPixels()) return;
    const int lw = ColumnLineWidth(FGridOptions, FGridLineWidth);
    int extent = 0;
    // The extent covers every non-fixed column with its line, and the page is the room between the
    // fixed columns and the scroll limit.
    for (int c = FFixedCols; c < FColCount; ++c) extent += ColExtent(this, c) + lw;
    FHorzPixelExtent = extent;
    const TGridLayoutEh L = ComputeLayout();
    FHorzPixelPage = std::max(0, L.Horz.ScrollLimit - L.Horz.FixedEnd);
}

// Shows or hides the scroll bars and sets their ranges for the grid's extent; the scroll-bar style
// is restored whatever raises.
void TCustomGridEh::UpdateScrollRange() {
    // Client sizes hold for a hidden window too, so the bars are set up as soon as it exists.
    if (FScrollBars == TScrollStyle::ssNone || !HandleAllocated() || !Visible()) return;
    // While the ranges change the style reads as none, so UpdateScrollPos, reached through
    // ScrollHorzPixels, returns at once. The scoped value restores the style if anything throws.
    const TScrollStyle saved = FScrollBars;
    const bool hasH = saved == TScrollStyle::ssHorizontal || saved == TScrollStyle::ssBoth;
    const bool hasV = saved == TScrollStyle::ssVertical || saved == TScrollStyle::ssBoth;
    TRect client = GetClientRect();
    int w = client.Right, h = client.Bottom;
    // The shown bars' thickness is added back, so the horizontal range is first taken for the
    // window as if it had no bars.
    if (hasH && ScrollBarVisible(SB_HORZ)) h += GetSystemMetrics(SM_CYHSCROLL);
    if (hasV && ScrollBarVisible(SB_VERT)) w += GetSystemMetrics(SM_CXVSCROLL);
    const TGridCoord oldTopLeft = FTopLeft;
    const rtl::TScopedValue<TScrollStyle> noBars(FScrollBars, TScrollStyle::ssNone);
    auto horizontal = [&](int width, int height) {
        if (!hasH) return;
        if (HorzScrollsByPixels()) {
            const TGridLayoutEh L = ComputeLayoutFor(width, height);
            const int lw = L.Horz.LineWidth;
            int total = 0;
            for (int c = FFixedCols; c < FColCount; ++c) total += ColExtent(this, c) + lw;
            // Contra columns cover the right edge: the columns scroll in the room left of them.
            const int end = total + L.Horz.FixedEnd - L.Horz.ScrollLimit;
            // A position beyond the new end is scrolled back. For example, a total of 800, a fixed
            // end of 50 and a limit of 450 give an end of 400, so position 500 scrolls by -100.
            if (end < FHorzPixelPos) ScrollHorzPixels(end - FHorzPixelPos);
            FHorzPixelExtent = total;
            FHorzPixelPage = std::max(0, L.Horz.ScrollLimit - L.Horz.FixedEnd);
            TScrollInfo si;
            si.fMask = SIF_ALL;
            si.nMin = 0;
            si.nMax = FHorzPixelExtent - 1;
            si.nPage = UINT(FHorzPixelPage);
            si.nPos = FHorzPixelPos;
            SetScrollInfo(SB_HORZ, si, true);
        } else if (FColCount == 1) {
            const TGridAxisLayoutEh H = ComputeLayoutFor(width, height).Horz;
            SetScrollRange(SB_HORZ, 0, std::max(0, ColExtent(this, 0) - (H.ScrollLimit - H.FixedEnd)), true);
        } else {
            const TGridLayoutEh L = ComputeLayoutFor(width, height);
            const int maxLeft = MaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, L).X;
            // When nothing can scroll the range collapses to 0..0, which hides the bar; otherwise
            // it is the thumb range 0..127.
            SetScrollRange(SB_HORZ, 0, maxLeft > FFixedCols ? ScrollSteps : 0, true);
            // A first column beyond the new maximum is pulled back directly after pending paint is
            // flushed. The TopLeftMoved call at the end repaints for it.
            if (maxLeft < FTopLeft.X) {
                UpdateWindow();
                FTopLeft.X = std::max(maxLeft, FFixedCols);
            }
        }
    };
    horizontal(w, h);
    if (hasV) {
        // The horizontal range was taken for the width without a vertical bar; with the bar shown
        // it is taken again for the room left.
        client = GetClientRect();
        const int height = client.Bottom;
        const TGridLayoutEh L = ComputeLayoutFor(client.Right, height);
        const int maxTop = MaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, L).Y;
        SetScrollRange(SB_VERT, 0, maxTop > FFixedRows ? ScrollSteps : 0, true);
        if (maxTop < FTopLeft.Y) {
            UpdateWindow();
            FTopLeft.Y = std::max(maxTop, FFixedRows);
        }
        const TRect now = GetClientRect();
        // Showing or hiding the vertical bar changes the client width, so the horizontal range is
        // taken again for the new width.
        if (now.Right != w) horizontal(now.Right, now.Bottom);
    }
    // The style is restored by hand here because UpdateScrollPos on the next line needs it.
    FScrollBars = saved;
    UpdateScrollPos();
    // In pixel scrolling, ScrollHorzPixels already moved the columns, so only a row change counts.
    const bool changed = HorzScrollsByPixels() ? FTopLeft.Y != oldTopLeft.Y : !(FTopLeft == oldTopLeft);
    if (changed) TopLeftMoved(oldTopLeft);
}

void TCustomGridEh::ScrollHorzPixels(int Distance) {
    // The position is clamped to 0..extent minus page.
    const int maxPos = std::max(0, FHorzPixelExtent - FHorzPixelPage);
    const int newPos = std::clamp(FHorzPixelPos + Distance, 0, maxPos);
    const int applied = newPos - FHorzPixelPos;
    if (applied != 0) {
        const int lw = ColumnLineWidth(FGridOptions, FGridLineWidth);
        int rest = newPos;
        int col = FFixedCols;
        // The new position is walked column by column to find the first column and its hidden
        // part. For example, with widths of 64, lines of 1, one fixed column and position 140, the
        // walk gives first column 3 with 10 px hidden. The last column is never passed.
        while (col < FColCount - 1 && rest >= ColExtent(this, col) + lw) {
            rest -= ColExtent(this, col) + lw;
            ++col;
        }
        FTopLeft.X = col;
        FDataOffset = rest;
        FHorzPixelPos = newPos;
        // The content moves opposite to the position.
        ScrollDataArea(-applied, 0);
        UpdateEditorPosition();
    }
    // The thumb is refreshed even when nothing moved, so a tracked thumb goes back to the real
    // position.
    UpdateScrollPos();
}

// ---------------------------------------------------------------------------------------------
// Automatic scrolling while the mouse is held outside the data area

// While selecting or moving beyond the visible cells, scrolls one cell towards the mouse and
// extends the selection or move target.
void TCustomGridEh::AutoScrollTick() {
    if (!HandleAllocated()) return;
    const TPoint p = ScreenToClient(GetCursorPos());
    const TGridLayoutEh L = ComputeLayout();
    switch (FGridState) {
        case gsSelecting: {
            int flags = 0;
            // The mouse beyond the fixed area or past the last whole cell sets a direction on each
            // axis, so the selection can grow diagonally.
            if (p.X < L.Horz.FixedEnd)
                flags |= ExtendLeft;
            else if (p.X > L.Horz.LastWholeEnd)
                flags |= ExtendRight;
            if (p.Y < L.Vert.FixedEnd)
                flags |= ExtendUp;
            else if (p.Y > L.Vert.LastWholeEnd)
                flags |= ExtendDown;
            if (flags != 0) ExtendSelectionBy(flags);
            break;
        }
        case gsRowMoving: TrackMoveTarget(p.Y, CellAtPoint(p.X, p.Y, L).Y, false); break;
        case gsColMoving: {
            // The old corner and pixel position show whether TrackMoveTarget scrolled.
            const int oldLeft = FTopLeft.X, oldPixel = FHorzPixelPos;
            TrackMoveTarget(p.X, CellAtPoint(p.X, p.Y, L).X, true);
            const TGridLayoutEh N = ComputeLayout();
            int interval = 60;
            // The room beyond the grid reaches to the desktop's edges: other monitors may lie on
            // either side of the primary one, at negative positions too.
            const TRect desktop = Screen()->DesktopRect();
            const int fixedEndScreen = ClientToScreen(TPoint{N.Horz.FixedEnd, 0}).X;
            const int limitScreen = ClientToScreen(TPoint{N.Horz.ScrollLimit, 0}).X;
            const int mouseScreen = ClientToScreen(p).X;
            // The timer interval in milliseconds shrinks as the mouse goes further out, counted
            // past the first 10 px. For example, with 200 px of room, a distance of 110 gives
            // 200/100 * 1.5 + 0.5, truncated to 3, plus 60 for 63 ms. A distance of 10 or less
            // gives 360 ms.
            auto slope = [](int room, int distance) {
                const int d = distance > 10 ? distance - 10 : 1;
                return static_cast<int>(double(room) / d * 1.5 + 0.5) + 60;
            };
            // A column dragged within the fixed part uses a steady 60 ms.
            if (FMovePos < FFixedCols) {
                interval = 60;
            } else if (p.X < N.Horz.FixedEnd) {
                const int room = std::clamp(fixedEndScreen - desktop.Left, 0, 200);
                interval = slope(room, std::min(fixedEndScreen - mouseScreen, room));
            } else if (p.X < N.Horz.ScrollLimit && (FTopLeft.X > oldLeft || FHorzPixelPos > oldPixel)) {
                interval = 360;
            } else if (p.X > N.Horz.ScrollLimit) {
                const int room = std::clamp(desktop.Right - limitScreen, 0, 200);
                interval = slope(room, std::min(mouseScreen - limitScreen, room));
            }
            // Timer 1 is set again on every tick; setting the same id replaces the running timer
            // with the new interval.
            SetTimer(Handle(), 1, static_cast<uint32_t>(interval));
            break;
        }
        default: break;
    }
}

}  // namespace grid
