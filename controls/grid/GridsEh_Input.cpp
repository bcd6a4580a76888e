// The base grid's keyboard, mouse, sizing and moving, focus and cursor.
#include <algorithm>

#include "controls/grid/GridsEh.h"
#include "framework/ui/Forms.h"

namespace grid {

using namespace ui;

// Timer used to auto-scroll while selecting or moving lines, ticking every 60 ms.
static constexpr uintptr_t ScrollTimer = 1;
static constexpr uint32_t ScrollInterval = 60;

// ---------------------------------------------------------------------------------------------
// Window set-up

void TCustomGridEh::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) Params.Style |= WS_HSCROLL;
    // Assigned, not or-ed, so the window class asks for double-click messages and nothing else.
    Params.WindowClassStyle = CS_DBLCLKS;
    // A single border becomes a sunken client edge with Ctl3D and a plain border otherwise.
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomGridEh::CreateWnd() {
    TCustomControl::CreateWnd();
    // The scroll range needs the window, so it is set once the window exists.
    UpdateScrollRange();
}

void TCustomGridEh::DestroyWnd() {
    // The scroll timer is killed while the handle still exists.
    if (HandleAllocated()) KillTimer(Handle(), ScrollTimer);
    TCustomControl::DestroyWnd();
}

// The framework leaves an opaque control unerased. A grid that leaves cell backgrounds to
// DrawCell paints on its own colour wherever it asked for an erase (what it invalidated or a
// scroll uncovered); one that fills them itself needs no erase. A locked grid leaves its window
// as it is.
void TCustomGridEh::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    if (auto* dc = reinterpret_cast<HDC>(Message.DC); dc && !FBaseDefaultDrawing && !PaintLocked())
        FillRectColor(dc, GetClientRect(), Color());
    // Tells the window that the background is handled, whether or not it was painted.
    Message.Result = 1;
}

void TCustomGridEh::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    UpdateScrollRange();
    // Any contra columns or rows make a resize repaint the whole grid.
    if (FContraColCount > 0 || FContraRowCount > 0) InvalidateGrid();
}

void TCustomGridEh::CMShowingChanged(TMessage& Message) {
    TCustomControl::CMShowingChanged(Message);
    UpdateScrollRange();
}

void TCustomGridEh::WMHScroll(TWMScroll& Message) { ModifyScrollBar(SB_HORZ, Message.ScrollCode, true, Message.Pos); }
void TCustomGridEh::WMVScroll(TWMScroll& Message) { ModifyScrollBar(SB_VERT, Message.ScrollCode, true, Message.Pos); }

bool TCustomGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    // If the base does not handle the wheel, it moves the current row down one, stopping at the
    // last row; true is always returned, so the wheel is consumed.
    if (!TCustomControl::DoMouseWheelDown(Shift, MousePos) && FCurrent.Y < FRowCount - 1) SetRow(FCurrent.Y + 1);
    return true;
}

bool TCustomGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    // Moves up one row, never above the first non-fixed row.
    if (!TCustomControl::DoMouseWheelUp(Shift, MousePos) && FCurrent.Y > FFixedRows) SetRow(FCurrent.Y - 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keyboard

// A cell of no extent cannot be current: the key goes on past it in the way it moved, and when
// nothing is shown that way it comes back to the nearest shown cell towards where it came from.
int TCustomGridEh::SkipHiddenCell(TGridExtentFunc Extent, int Target, int Current, int Low, int High) const {
    // Example: Current 2, Target 5, with 5 of no extent, 6 onward hidden up to High, and 4 shown
    // gives 4. A Target equal to Current is returned even if hidden.
    if (Target == Current || Extent(this, Target) > 0) return Target;
    const int step = Target > Current ? 1 : -1;
    for (int i = Target + step; i >= Low && i <= High; i += step)
        if (Extent(this, i) > 0) return i;
    for (int i = Target - step; i != Current; i -= step)
        if (Extent(this, i) > 0) return i;
    return Current;
}

// The base grid's navigation keys: moves the current cell (and the selection's anchor unless
// Shift) and the top-left by cells and pages. A key the grid does not accept is cleared first.
void TCustomGridEh::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // A key the grid rejects is cleared before any movement.
    if (Key != 0 && !GridAcceptsKey(Key, Shift)) Key = 0;
    if (Key == 0) return;
    const TGridLayoutEh L = ComputeLayout();
    TGridCoord target = FCurrent;
    TGridCoord tl = FTopLeft;
    // A page is the count of whole visible cells past the top-left, at least 1. TopLeft.X 3 with
    // LastWholeCell 7 gives 4.
    const int hpage = std::max(1, L.Horz.LastWholeCell - FTopLeft.X);
    const int vpage = std::max(1, L.Vert.LastWholeCell - FTopLeft.Y);
    const int dir = 1;
    const bool rowSelect = FGridOptions.Contains(gopRowSelect);
    // Shift extends the selection from the anchor; otherwise the anchor follows the current cell.
    bool moveAnchor = !Shift.Contains(ssShift);
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
            // Ctrl+PgUp goes to the top visible row and Ctrl+PgDn to the last whole one. Ctrl+End
            // goes to the last cell and Ctrl+Home to the first non-fixed one.
            case VK_PRIOR: target.Y = FTopLeft.Y; break;
            case VK_NEXT: target.Y = L.Vert.LastWholeCell; break;
            case VK_END: target = TGridCoord{FColCount - 1, FRowCount - 1}; break;
            case VK_HOME: target = TGridCoord{FFixedCols, FFixedRows}; break;
            case VK_LEFT:
                // Ctrl+Left/Right pages both the current cell and the top-left; with row select
                // they do nothing.
                if (!rowSelect) {
                    target.X -= dir * hpage;
                    tl.X -= dir * hpage;
                }
                break;
            case VK_RIGHT:
                if (!rowSelect) {
                    target.X += dir * hpage;
                    tl.X += dir * hpage;
                }
                break;
            // Ctrl+Up/Down scroll one row without moving the current cell.
            case VK_UP: --tl.Y; break;
            case VK_DOWN: ++tl.Y; break;
            default: break;
        }
    } else {
        switch (Key) {
            case VK_TAB: {
                if (Shift.Contains(ssAlt)) break;
                // The walk ends on the current column at the latest, but a current column among the
                // frozen ones is never passed again: after one round of the scrollable columns
                // without a stop the Tab goes nowhere.
                const int round = FColCount - FFixedCols;
                // Columns without a tab stop or of no extent are passed. Running off the last
                // column wraps to the first non-fixed column of the next row, and past the last
                // row to the first.
                auto passes = [&](int Col) { return TabStops(Col) == 0 || ColExtent(this, Col) <= 0; };
                int steps = 0;
                if (!Shift.Contains(ssShift)) {
                    do {
                        if (++target.X >= FColCount) {
                            target.X = FFixedCols;
                            if (++target.Y >= FRowCount) target.Y = FFixedRows;
                        }
                    } while (passes(target.X) && target.X != FCurrent.X && ++steps < round);
                } else {
                    do {
                        if (--target.X < FFixedCols) {
                            target.X = FColCount - 1;
                            if (--target.Y < FFixedRows) target.Y = FRowCount - 1;
                        }
                    } while (passes(target.X) && target.X != FCurrent.X && ++steps < round);
                    // Shift+Tab still collapses the selection onto the new cell.
                    moveAnchor = true;
                }
                // The round ended on a passed column, so the Tab goes nowhere.
                if (passes(target.X) && target.X != FCurrent.X) target = FCurrent;
                break;
            }
            case VK_PRIOR:
                // PgUp/PgDn move the current row and the top row together by one page.
                target.Y -= vpage;
                tl.Y -= vpage;
                break;
            case VK_NEXT:
                target.Y += vpage;
                tl.Y += vpage;
                break;
            case VK_END:
                if (rowSelect)
                    target.Y = FRowCount - 1;
                else
                    target.X = FColCount - 1;
                break;
            case VK_HOME:
                if (rowSelect)
                    target.Y = FFixedRows;
                else
                    target.X = FFixedCols;
                break;
            case VK_LEFT:
            case VK_RIGHT:
                if (rowSelect) {
                    // With row select, Left/Right scroll by pixels and move no cell.
                    ScrollHorzPixels(Key == VK_LEFT ? -HorzScrollLineStep() : HorzScrollLineStep());
                    return;
                }
                target.X += Key == VK_LEFT ? -dir : dir;
                break;
            case VK_UP: --target.Y; break;
            case VK_DOWN: ++target.Y; break;
            // F2 opens the editor; the target is unchanged, so no cell moves.
            case VK_F2: SetEditorMode(true); break;
            default: break;
        }
    }
    const TGridCoord maxTL = MaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    // The top-left stays between the fixed lines and the largest top-left that still shows the
    // last cell; std::max keeps the range valid when that is below the fixed count.
    tl.X = std::clamp(tl.X, FFixedCols, std::max(FFixedCols, maxTL.X));
    tl.Y = std::clamp(tl.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
    if (!(tl == FTopLeft)) MoveTopLeft(tl.X, tl.Y);
    // Frozen fixed lines can be current, so the lowest index is FixedCols minus FrozenColCount: 2
    // fixed with 1 frozen gives 1.
    target.X = std::clamp(target.X, std::max(0, FFixedCols - FFrozenColCount), FColCount - 1);
    target.Y = std::clamp(target.Y, std::max(0, FFixedRows - FFrozenRowCount), FRowCount - 1);
    target.X =
        SkipHiddenCell(&ColExtent, target.X, FCurrent.X, std::max(0, FFixedCols - FFrozenColCount), FColCount - 1);
    target.Y =
        SkipHiddenCell(&RowExtent, target.Y, FCurrent.Y, std::max(0, FFixedRows - FFrozenRowCount), FRowCount - 1);
    // FocusCell runs only for a real move, after any top-left change.
    if (!(target == FCurrent)) FocusCell(target.X, target.Y, moveAnchor);
}

void TCustomGridEh::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    // Without gopAlwaysShowEditor, Enter toggles the editor and is consumed.
    if (!FGridOptions.Contains(gopAlwaysShowEditor) && Key == '\r') {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = 0;
    }
}

void TCustomGridEh::KeyUp(uint16_t& Key, TShiftState Shift) { TCustomControl::KeyUp(Key, Shift); }

void TCustomGridEh::DblClick() { TCustomControl::DblClick(); }

void TCustomGridEh::WMChar(TWMKey& Message) {
    const auto c = static_cast<unsigned char>(Message.CharCode);
    // Backspace or a printable character opens the editor and is posted to it; other characters go
    // to the base.
    if (FGridOptions.Contains(gopEditing) && (c == '\b' || c >= 32))
        ShowEditorChar(static_cast<char>(c));
    else
        TCustomControl::WMChar(Message);
}

void TCustomGridEh::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Arrows are always wanted; Tab and characters are wanted only without row select.
    Message.Result = DLGC_WANTARROWS;
    if (!FGridOptions.Contains(gopRowSelect)) {
        if (FGridOptions.Contains(gopTabs)) Message.Result |= DLGC_WANTTAB;
        if (FGridOptions.Contains(gopEditing)) Message.Result |= DLGC_WANTCHARS;
    }
}

void TCustomGridEh::CMWantSpecialKey(TCMWantSpecialKey& Message) {
    TCustomControl::CMWantSpecialKey(Message);
    // With editing, Enter is claimed as a special key so it reaches the grid rather than the
    // dialog.
    if (Message.CharCode == VK_RETURN && FGridOptions.Contains(gopEditing)) Message.Result = 1;
}

// ---------------------------------------------------------------------------------------------
// Focus and cursor

void TCustomGridEh::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // FocusedWnd is the window losing the focus. Focus coming back from its own editor changes
    // nothing; any other source repaints the selection and shows the editor.
    if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() || Message.FocusedWnd != FInplaceEdit->Handle()) {
        InvalidateGridRect(Selection());
        UpdateEdit();
    }
}

void TCustomGridEh::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    // Losing the focus to its own editor keeps the editor; otherwise the selection is repainted
    // and the editor hidden, storing its text.
    if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() || Message.FocusedWnd != FInplaceEdit->Handle()) {
        InvalidateGridRect(Selection());
        HideEdit();
    }
}

void TCustomGridEh::DoExit() {
    TCustomControl::DoExit();
    // Leaving the control ends editor mode unless the editor always shows.
    if (!FGridOptions.Contains(gopAlwaysShowEditor)) HideEditor();
}

void TCustomGridEh::CMCtl3DChanged(TMessage& Message) {
    // CreateParams reads FCtl3D for the border style, so the window is rebuilt.
    if (HandleAllocated()) RecreateWnd();
    TCustomControl::CMCtl3DChanged(Message);
}

void TCustomGridEh::CMFontChanged(TMessage& Message) {
    // The editor gets the grid's font.
    if (FInplaceEdit) FInplaceEdit->SetFont(Font());
    TCustomControl::CMFontChanged(Message);
}

void TCustomGridEh::WMNCHitTest(TWMNCHitTest& Message) {
    TCustomControl::WMNCHitTest(Message);
    // The cursor message carries no position, so the last hit point is kept in client coordinates
    // for WMSetCursor.
    FHitTest = ScreenToClient(Message.Pos());
}

void TCustomGridEh::WMSetCursor(TWMSetCursor& Message) {
    if (Message.HitTest == HTCLIENT && HandleAllocated() && Message.CursorWnd == FHandle) {
        TGridStateEh state = FGridState;
        // In the normal state the cursor shows what a press at the last hit point would start;
        // during sizing the split cursor stays.
        if (state == gsNormal) {
            int idx, pos, ofs;
            state = GetSizingStateAt(FHitTest.X, FHitTest.Y, ComputeLayout(), idx, pos, ofs);
        }
        if (state == gsRowSizing || state == gsColSizing) {
            SetCursorShape(state == gsRowSizing ? crVSplit : crHSplit);
            Message.Result = 1;
            return;
        }
    }
    TCustomControl::WMSetCursor(Message);
}

void TCustomGridEh::Dispatch(TMessage& Message) {
    // The design hit test is routed straight to its handler.
    if (Message.Msg == CM_DESIGNHITTEST) {
        TCMDesignHitTest m(Message);
        CMDesignHitTest(m);
        return;
    }
    TCustomControl::Dispatch(Message);
}

// At design time the grid keeps the presses that size its lines, and every mouse message while
// it sizes or moves.
void TCustomGridEh::CMDesignHitTest(TCMDesignHitTest& Message) {
    int idx, pos, ofs;
    // A non-zero result keeps the mouse message for the grid.
    Message.Result = FGridState != gsNormal ||
                     GetSizingStateAt(Message.XPos, Message.YPos, ComputeLayout(), idx, pos, ofs) != gsNormal;
}

// ---------------------------------------------------------------------------------------------
// Sizing lines

TGridStateEh TCustomGridEh::GetSizingStateAt(int X, int Y, const TGridLayoutEh& L, int& SizingIndex, int& SizingPos,
                                             int& SizingOfs) {
    SizingIndex = -1;
    SizingPos = 0;
    SizingOfs = 0;
    TGridOptionsEh opts = FGridOptions;
    // While designing, the design-time options are added, so lines can be sized there even when
    // the run-time options forbid it.
    if (Designing()) opts = opts + FDesignGridOptions;
    if (!opts.Contains(gopRowSizing) && !opts.Contains(gopColSizing)) return gsNormal;
    // Column lines are caught only in the band of unfrozen fixed rows, right of the unfrozen fixed
    // columns. Row lines are caught in the mirror band; the two bands cannot overlap.
    if (X > L.Horz.UnfrozenEnd && opts.Contains(gopColSizing) && Y < L.Vert.UnfrozenEnd) {
        if (FindSizingLine(L.Horz, X, SizingIndex, SizingPos, SizingOfs)) return gsColSizing;
    } else if (Y > L.Vert.UnfrozenEnd && opts.Contains(gopRowSizing) && X < L.Horz.UnfrozenEnd) {
        if (FindSizingLine(L.Vert, Y, SizingIndex, SizingPos, SizingOfs)) return gsRowSizing;
    }
    SizingIndex = -1;
    return gsNormal;
}

// Finds the line on axis A within grabbing distance of Pos; returns its cell Index, its position
// and the offset of Pos from it. Changes nothing.
bool TCustomGridEh::FindSizingLine(const TGridAxisLayoutEh& A, int Pos, int& Index, int& LinePos, int& Ofs) const {
    const int lw = A.LineWidth;
    int w = lw, d = 0;
    // The grab zone is at least 7 px: a line of width 1 gets w 7 and d 3, so it is hit from g-3 to
    // g+4. Wider lines are hit over g..g+lw.
    if (lw <= 6) {
        w = 7;
        d = (7 - lw) / 2;
    }
    auto hit = [&](int g) { return g - d <= Pos && Pos <= g + w - d; };
    auto found = [&](int idx, int g) {
        Index = idx;
        LinePos = g;
        // Ofs lets a drag keep the grab point: MouseMove sets the line to pointer plus Ofs.
        Ofs = g - Pos;
        return true;
    };
    // g walks the far edge of each frozen fixed cell, starting after the unfrozen ones, and stops
    // past the scroll end.
    int g = A.UnfrozenEnd;
    for (int i = std::max(0, A.FixedCount - A.FrozenCount); i < A.FixedCount; ++i) {
        g += A.Extent(this, i);
        if (g > A.ScrollEnd) break;
        if (hit(g)) return found(i, g);
        g += lw;
    }
    // The scrollable cells are walked the same way from ScrollStart.
    g = A.ScrollStart;
    for (int i = A.FirstScrollCell; i < A.CellCount; ++i) {
        g += A.Extent(this, i);
        if (g > A.ScrollEnd) break;
        if (hit(g)) return found(i, g);
        g += lw;
    }
    // When the scroll area ends at its limit, that edge sizes the cell after the last whole one if
    // a partial cell exists, else the last whole one, clamped to the last cell.
    if (A.ScrollEnd == A.ScrollLimit && hit(A.ScrollLimit)) {
        const int idx = A.LastWholeEnd != A.FixedEnd ? A.LastWholeCell + 1 : A.LastWholeCell;
        return found(std::min(idx, A.CellCount - 1), A.ScrollLimit);
    }
    // The few pixels after ContraStart size the first contra cell, index CellCount.
    if (A.ContraCount > 0 && Pos >= A.ContraStart && Pos <= A.ContraStart + d) return found(A.CellCount, A.ContraStart);
    if (A.ContraCount >= 2) {
        g = A.ContraStart + lw;
        // Lines between contra cells size the cell after them (k+1), as contra cells keep their
        // far edge.
        for (int k = A.CellCount; k < A.TotalCount - 1; ++k) {
            g += A.Extent(this, k);
            if (g > A.FullEnd) break;
            if (hit(g)) return found(k + 1, g);
            g += lw;
        }
    }
    return false;
}

int TCustomGridEh::SizeFromSizingLine(const TGridLayoutEh& L) const {
    const TGridAxisLayoutEh& A = FGridState == gsColSizing ? L.Horz : L.Vert;
    const int idx = FSizingIndex;
    const int lw = A.LineWidth;
    // The size is the line position minus the cell's start, summed within its band: unfrozen fixed
    // from 0, frozen fixed from UnfrozenEnd, scrollable from ScrollStart. ScrollStart 50, lw 1,
    // cells 3 and 4 of 20 px, idx 5 gives start 92; line at 130 gives 38.
    if (idx < A.CellCount) {
        int start = 0;
        const int unfrozen = A.FixedCount - A.FrozenCount;
        if (idx < unfrozen) {
            for (int i = 0; i < idx; ++i) start += A.Extent(this, i) + lw;
        } else if (idx < A.FixedCount) {
            start = A.UnfrozenEnd;
            for (int i = unfrozen; i < idx; ++i) start += A.Extent(this, i) + lw;
        } else {
            start = A.ScrollStart;
            for (int i = A.FirstScrollCell; i < idx; ++i) start += A.Extent(this, i) + lw;
        }
        return FSizingPos - start;
    }
    // A contra cell is sized by the line in front of it: the cell keeps its far edge.
    int start = A.ContraStart + lw;
    for (int i = A.CellCount; i < idx; ++i) start += A.Extent(this, i) + lw;
    // Start 300 with extent 40 gives a far edge of 340; a line at 290 with lw 1 gives 340-291 =
    // 49.
    return start + A.Extent(this, idx) - (FSizingPos + lw);
}

// ---------------------------------------------------------------------------------------------
// Moving columns and rows

void TCustomGridEh::TrackMoveTarget(int Pos, int Index, bool Horizontal) {
    TGridLayoutEh L = ComputeLayout();
    const TGridAxisLayoutEh* A = Horizontal ? &L.Horz : &L.Vert;
    // No change of target, nothing to redraw.
    if (Index == FMovePos) return;
    // Already at the first scroll cell, fully scrolled back, with the pointer over the fixed area:
    // nothing changes. The next check does the same at the last cell.
    if (A->PixelOffset == 0 && FMovePos == A->FixedCount && Pos < A->FixedEnd) return;
    if (FMovePos == A->CellCount - 1 && Pos > A->ScrollEnd) return;
    // Called before and after the change, so the line goes from the old place to the new one.
    DrawMoveLine();
    const int bar = Horizontal ? SB_HORZ : SB_VERT;
    // The pointer over the fixed area scrolls back a line when possible and targets the first
    // scroll cell; the layout is recomputed after the scroll.
    if (Pos < A->FixedEnd) {
        if (FMovePos > A->FixedCount || A->PixelOffset != 0) {
            ModifyScrollBar(bar, SB_LINEUP, false, 0);
            Update();
            L = ComputeLayout();
            A = Horizontal ? &L.Horz : &L.Vert;
        }
        Index = A->FirstScrollCell;
    } else if (Pos >= A->LastWholeEnd) {
        // Past the last whole cell it scrolls forward only once the target has reached that cell
        // and it is not the last one.
        if (FMovePos == A->LastWholeCell && FMovePos != A->CellCount - 1) {
            ModifyScrollBar(bar, SB_LINEDOWN, false, 0);
            Update();
            L = ComputeLayout();
            A = Horizontal ? &L.Horz : &L.Vert;
        }
        Index = A->LastWholeCell;
    }
    // A position in no cell keeps the previous target.
    if (Index == -1) Index = FMovePos;
    int origin = FMoveIndex;
    const TPoint pt = HandleAllocated() ? ScreenToClient(GetCursorPos()) : TPoint{};
    // The handler may change both origin and index; they are kept only if it agrees.
    const bool ok = Horizontal ? CheckColumnMoveTarget(origin, Index, pt) : CheckRowMoveTarget(origin, Index, pt);
    if (ok) {
        FMoveIndex = origin;
        FMovePos = Index;
    }
    DrawMoveLine();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TCustomGridEh::MouseButtonPressed(TWMMouse& Message) {
    FMouseDownCell = MouseCoord(Message.XPos, Message.YPos);
    // The press cell is kept for matching the release, and its time goes to the editor for
    // double-click detection.
    if (FInplaceEdit) FInplaceEdit->SetClickTime(GetMessageTime());
}

void TCustomGridEh::WMLButtonDown(TWMMouse& Message) {
    MouseButtonPressed(Message);
    TCustomControl::WMLButtonDown(Message);
}

void TCustomGridEh::WMRButtonDown(TWMMouse& Message) {
    MouseButtonPressed(Message);
    TCustomControl::WMRButtonDown(Message);
}

void TCustomGridEh::WMMButtonDown(TWMMouse& Message) {
    MouseButtonPressed(Message);
    TCustomControl::WMMButtonDown(Message);
}

void TCustomGridEh::MouseButtonReleased(TWMMouse& Message, TMouseButton Button) {
    const TGridCoord cell = MouseCoord(Message.XPos, Message.YPos);
    // Counts as a click only when released on the same cell as the press.
    if (FMouseDownCell.X < 0 || FMouseDownCell.Y < 0 || !(cell == FMouseDownCell)) return;
    const TRect r = SingleCellRect(cell.X, cell.Y);
    // The position is passed relative to the cell's top-left corner.
    CellMouseClick(cell, Button, KeysToShiftState(Message.Keys), Message.XPos - r.Left, Message.YPos - r.Top);
}

void TCustomGridEh::WMLButtonUp(TWMMouse& Message) {
    // Asked before the base handler runs, so the answer reflects the state at release.
    const bool accepts = AcceptsCellMouseClick(Message);
    TCustomControl::WMLButtonUp(Message);
    if (accepts) MouseButtonReleased(Message, mbLeft);
}

void TCustomGridEh::WMRButtonUp(TWMMouse& Message) {
    const bool accepts = AcceptsCellMouseClick(Message);
    TCustomControl::WMRButtonUp(Message);
    if (accepts) MouseButtonReleased(Message, mbRight);
}

void TCustomGridEh::WMMButtonUp(TWMMouse& Message) {
    const bool accepts = AcceptsCellMouseClick(Message);
    TCustomControl::WMMButtonUp(Message);
    if (accepts) MouseButtonReleased(Message, mbMiddle);
}

// Takes the focus (gives up if another control keeps it), then starts sizing, moving or
// selecting by the place pressed. A handler that raises leaves no move line drawn.
void TCustomGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Any open editor stores its text and hides before the press is handled.
    HideEdit();
    if (!Designing()) {
        // A grid that cannot take the focus (a drop-down list) is worked without it. One hosted by
        // a window rather than a form takes the focus straight through its own window: the form's
        // way of focusing would fail for it.
        const bool formless = GetParentForm(this) == nullptr;
        if (CanFocus() || formless) {
            if (!formless)
                SetFocus();
            else if (HandleAllocated())
                ui::SetFocus(Handle());
            // Another control kept the focus: capture is released and the press is ignored.
            if (!IsActiveControl()) {
                SetMouseCapture(false);
                return;
            }
        }
    }
    bool moving = false;
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        DblClick();
    } else if (Button == mbLeft) {
        const TGridLayoutEh L = ComputeLayout();
        int idx, pos, ofs;
        // A press on a sizing line records the line and grab offset, draws the sizing line and
        // ends there.
        const TGridStateEh state = GetSizingStateAt(X, Y, L, idx, pos, ofs);
        if (state != gsNormal) {
            FGridState = state;
            FSizingIndex = idx;
            FSizingPos = pos;
            FSizingOfs = ofs;
            DrawSizingLine(L);
            return;
        }
        const TGridCoord cell = CellAtPoint(X, Y, L);
        // Unfrozen fixed counts: cells before them cannot be selected, but pressing there can
        // start a move.
        const int ufc = FFixedCols - FFrozenColCount, ufr = FFixedRows - FFrozenRowCount;
        const bool selectable =
            cell.X >= std::max(ufc, 0) && cell.Y >= std::max(ufr, 0) && cell.X < FColCount && cell.Y < FRowCount;
        if (!selectable) {
            const TPoint pt{X, Y};
            // Rows are moved from the unfrozen fixed columns beside a non-fixed row, and columns
            // from the unfrozen fixed rows above a non-fixed column.
            if (FGridOptions.Contains(gopRowMoving) && cell.X >= 0 && cell.X < ufc && cell.Y >= FFixedRows &&
                cell.Y < FRowCount) {
                FMoveIndex = cell.Y;
                FMovePos = cell.Y;
                if (CanBeginRowMove(FMoveIndex, FMovePos, pt)) {
                    FGridState = gsRowMoving;
                    Update();
                    DrawMoveLine();
                    moving = true;
                    SetTimer(Handle(), ScrollTimer, ScrollInterval);
                }
            } else if (FGridOptions.Contains(gopColMoving) && cell.Y >= 0 && cell.Y < ufr && cell.X >= FFixedCols &&
                       cell.X < FColCount) {
                FMoveIndex = cell.X;
                FMovePos = cell.X;
                if (CanBeginColumnMove(FMoveIndex, FMovePos, pt)) {
                    FGridState = gsColMoving;
                    Update();
                    DrawMoveLine();
                    moving = true;
                    SetTimer(Handle(), ScrollTimer, ScrollInterval);
                }
            }
        } else if (FGridOptions.Contains(gopEditing)) {
            // With editing, pressing the current cell opens the editor; pressing another cell
            // moves there and updates the editor.
            if (cell == FCurrent) {
                ShowEditor();
            } else {
                MoveCurrent(cell.X, cell.Y, true, true);
                UpdateEdit();
            }
            Click();
        } else {
            // Selecting auto-scrolls on the timer; Shift extends the selection from the current
            // cell.
            FGridState = gsSelecting;
            SetTimer(Handle(), ScrollTimer, ScrollInterval);
            if (Shift.Contains(ssShift))
                MoveAnchor(cell, true);
            else
                MoveCurrent(cell.X, cell.Y, true, true);
        }
    }
    try {
        TCustomControl::MouseDown(Button, Shift, X, Y);
    } catch (...) {
        if (moving) DrawMoveLine();
        throw;
    }
}

void TCustomGridEh::MouseMove(TShiftState Shift, int X, int Y) {
    switch (FGridState) {
        case gsSelecting:
        case gsRowMoving:
        case gsColMoving: {
            const TGridLayoutEh L = ComputeLayout();
            const TGridCoord cell = CellAtPoint(X, Y, L);
            if (!Designing()) {
                // At run time the drag follows cells up to one past the last whole visible one:
                // LastWholeCell 7 with 20 columns gives maxX 8. Cells outside are ignored.
                const int maxX = std::min(L.Horz.LastWholeCell + 1, FColCount - 1);
                const int maxY = std::min(L.Vert.LastWholeCell + 1, FRowCount - 1);
                if (cell.X < FFixedCols - FFrozenColCount || cell.Y < FFixedRows - FFrozenRowCount || cell.X > maxX ||
                    cell.Y > maxY || cell.X < 0 || cell.Y < 0)
                    break;
            }
            if (FGridState == gsSelecting) {
                if (!(cell == FAnchor)) MoveAnchor(cell, true);
            } else if (FGridState == gsRowMoving) {
                TrackMoveTarget(Y, cell.Y, false);
            } else {
                TrackMoveTarget(X, cell.X, true);
            }
            break;
        }
        case gsRowSizing:
        case gsColSizing: {
            const TGridLayoutEh L = ComputeLayout();
            DrawSizingLine(L);
            // The line is erased, moved to pointer plus grab offset, then drawn again.
            FSizingPos = (FGridState == gsColSizing ? X : Y) + FSizingOfs;
            DrawSizingLine(L);
            break;
        }
        default: break;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

// Finishes the sizing, moving or selecting that MouseDown began; the grid's state is normal
// afterwards whatever raises.
void TCustomGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    struct TNormal {
        TCustomGridEh* G;
        ~TNormal() { G->FGridState = gsNormal; }
    } normal{this};
    const TPoint pt{X, Y};
    switch (FGridState) {
        case gsSelecting:
            // The final move applies the release position before the timer stops.
            MouseMove(Shift, X, Y);
            if (HandleAllocated()) KillTimer(Handle(), ScrollTimer);
            UpdateEdit();
            Click();
            break;
        case gsRowSizing:
        case gsColSizing: {
            const TGridLayoutEh L = ComputeLayout();
            DrawSizingLine(L);
            // Sizes of 1 px or less are discarded.
            const int size = SizeFromSizingLine(L);
            if (size > 1) {
                if (FGridState == gsColSizing)
                    SetColWidths(FSizingIndex, size);
                else
                    SetRowHeights(FSizingIndex, size);
                NotifyDesigner();
            }
            break;
        }
        case gsRowMoving:
        case gsColMoving: {
            DrawMoveLine();
            if (HandleAllocated()) KillTimer(Handle(), ScrollTimer);
            const bool rows = FGridState == gsRowMoving;
            int origin = FMoveIndex, dest = FMovePos;
            const bool ok = rows ? CanEndRowMove(origin, dest, pt) : CanEndColumnMove(origin, dest, pt);
            if (ok && origin != dest) {
                // The state is normal before the move, so the move runs with no move in progress.
                FGridState = gsNormal;
                if (rows)
                    MoveRow(origin, dest);
                else
                    MoveColumn(origin, dest);
                NotifyDesigner();
            }
            UpdateEdit();
            break;
        }
        default: UpdateEdit(); break;
    }
    FGridState = gsNormal;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGridEh::CancelMouseState() {
    // Undoes what the gesture drew or started, without applying any size or move.
    switch (FGridState) {
        case gsSelecting:
            if (HandleAllocated()) KillTimer(Handle(), ScrollTimer);
            break;
        case gsRowSizing:
        case gsColSizing: DrawSizingLine(ComputeLayout()); break;
        case gsRowMoving:
        case gsColMoving:
            DrawMoveLine();
            if (HandleAllocated()) KillTimer(Handle(), ScrollTimer);
            break;
        default: break;
    }
    FGridState = gsNormal;
}

void TCustomGridEh::WMCancelMode(TWMCancelMode& Message) {
    TCustomControl::WMCancelMode(Message);
    CancelMouseState();
}

void TCustomGridEh::CMCancelMode(TCMCancelMode& Message) {
    // The editor receives the cancel-mode message before the grid cancels its own gesture.
    if (FInplaceEdit) FInplaceEdit->Deliver(Message.Message);
    TCustomControl::CMCancelMode(Message);
    CancelMouseState();
}

void TCustomGridEh::WMTimer(TWMTimer& Message) {
    // The scroll timer acts only while selecting or moving; other timers go to the base.
    if (Message.TimerID == ScrollTimer &&
        (FGridState == gsSelecting || FGridState == gsRowMoving || FGridState == gsColMoving)) {
        AutoScrollTick();
        return;
    }
    TCustomControl::WMTimer(Message);
}

}  // namespace grid
