// What a press, a move and a release mean over the data grid: title buttons and sort marking,
// column moving handed to the base grid, record, rectangle and column selection by dragging,
// traced column sizing, automatic dragging, double clicks and check boxes.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBGridEh_Style.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "framework/rtl/Assert.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Menus.h"
#include "framework/ui/Messages.h"

namespace grid {

using ui::mbLeft;
using ui::mbRight;
using ui::ssCtrl;
using ui::ssDouble;
using ui::ssShift;

bool PointInRectInclusive(TPoint P, const TRect& R) {
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

bool TCustomDBGridEh::InTitleLeafPart(int GridCol, int Y) {
    if (!FUseMultiTitle || !FOptions.Contains(dgTitles)) return true;
    const int dataCol = GridToDataCol(GridCol);
    if (dataCol < 0 || dataCol >= static_cast<int>(FLeafFieldArr.size()) || !FLeafFieldArr[dataCol]) return true;
    // The leaf is drawn at the bottom of the title cell, as high as its own level.
    const TRect r = SingleCellRect(GridCol, 0);
    return Y >= r.Bottom - FLeafFieldArr[dataCol]->CellHeight + 1;
}

void TCustomDBGridEh::FollowTitleButtonPress(int X, int Y) {
    const TGridCoord cell = MouseCoord(X, Y);
    const bool down = FPressedTitleCol >= 0 && X >= 0 && Y >= 0 && X < ClientWidth() && Y < ClientHeight() &&
                      cell.Y == 0 && cell.X == FPressedTitleCol && InTitleLeafPart(cell.X, Y);
    if (down == FTitleBtnDown) return;
    FTitleBtnDown = down;
    if (HandleAllocated()) InvalidateRow(0);
}

void TCustomDBGridEh::EndMouseTracking() {
    if (!FMouseTracking) return;
    if (FMouseState == msRecordMovingEh) RecordMovingMouseUp(-1, -1, false);
    StopAutoScrollTimer();
    FTrackingRecords = false;
    FollowTitleButtonPress(-1, -1);
    if (FIndicatorTitlePressed) {
        FIndicatorTitlePressed = false;
        if (HandleAllocated()) InvalidateCell(0, 0);
    }
    FMouseTracking = false;
    SetMouseCapture(false);
    FPressedTitleCol = -1;
    FTrackingData = false;
    FMouseState = msNoneEh;
}

bool TCustomDBGridEh::InColumnSelectBand(int X, int Y) {
    if (!FOptions.Contains(dgTitles) || FOptions.Contains(dgRowSelect) || !DataLinkActive() ||
        !FOptions.Contains(dgMultiSelect) || !SelectionAllowed(gstColumns))
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y != 0 || cell.X < FIndicatorColCount) return false;
    const TRect r = SingleCellRect(cell.X, 0);
    return Y >= std::max<int>(r.Top, r.Bottom - 7) && Y < r.Bottom;
}

TGridStateEh TCustomDBGridEh::TitleEdgeSizingAt(int X, int Y, int& Column, int& Offset) {
    Column = -1;
    Offset = 0;
    TGridOptionsEh opts = GridOptions();
    if (Designing()) opts = opts + DesignGridOptions();
    if (!opts.Contains(gopColSizing)) return gsNormal;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y < 0 || cell.Y >= TitleRowCount()) return gsNormal;
    const TGridLayoutEh L = ComputeLayout();
    const int w = L.Horz.LineWidth;
    const int f = w <= 6 ? (7 - w) / 2 : 0;
    const int span = std::max(w, 7);
    const int width = ClientWidth();
    int e = L.Horz.ScrollStart;
    for (int i = L.Horz.FirstScrollCell; i < L.Horz.CellCount; ++i) {
        e += L.Horz.Extent(this, i);
        if (e > width) {
            // A column cut by the right client edge can still be sized from there.
            if (X >= width - f && X < width) {
                Column = i;
                Offset = width - X;
                return gsColSizing;
            }
            break;
        }
        if (X >= e - f && X <= e + span - f) {
            Column = i;
            Offset = e - X;
            return gsColSizing;
        }
        e += w;
    }
    return gsNormal;
}

void TCustomDBGridEh::WMSetCursor(ui::TWMSetCursor& Message) {
    // A designer sizes nothing in a grid without data or with only the dataset's own columns.
    if (Designing() && (!DataSource() || (!FColumns->HasPersistentColumns() &&
                                          (FDataLink->UsesDefaultFields() || !FDataLink->Active())))) {
        ui::SetCursorShape(ui::crArrow);
        Message.Result = 1;
        return;
    }
    if (Message.HitTest == ui::HTCLIENT && HandleAllocated() && FGridState == gsNormal) {
        const TPoint p = ScreenToClient(ui::GetCursorPos());
        int col = -1, ofs = 0;
        if (TitleEdgeSizingAt(p.X, p.Y, col, ofs) == gsColSizing) {
            ui::SetCursorShape(ui::crHSplit);
            Message.Result = 1;
            return;
        }
    }
    if (Message.HitTest == ui::HTCLIENT && HandleAllocated() && DataLinkActive() && FGridState == gsNormal &&
        FOptions.Contains(dgMultiSelect)) {
        const TPoint p = ScreenToClient(ui::GetCursorPos());
        int idx = -1, pos = 0, ofs = 0;
        const TGridCoord cell = MouseCoord(p.X, p.Y);
        const bool sizing = GetSizingStateAt(p.X, p.Y, ComputeLayout(), idx, pos, ofs) != gsNormal;
        if (!sizing && !RecordMovingMouseDown(p.X, p.Y, true)) {
            const bool dataRow = cell.Y >= TitleRowCount() && cell.Y < RowCount();
            if (cell.X >= 0 && cell.X < FIndicatorColCount && dataRow && !DataSet()->IsEmpty() &&
                SelectionAllowed(gstRecordBookmarks)) {
                // The arrow points into the rows, from the side the indicator stands on.
                ui::SetCursorShape(UsesRightToLeftAlignment() ? crLeftCurEh : crRightCurEh);
                Message.Result = 1;
                return;
            }
            if (InColumnSelectBand(p.X, p.Y)) {
                ui::SetCursorShape(crDownCurEh);
                Message.Result = 1;
                return;
            }
        }
    }
    TCustomGridEh::WMSetCursor(Message);
}

void TCustomDBGridEh::WMCancelMode(ui::TWMCancelMode& Message) {
    EndMouseTracking();
    FTracedSizingCol = -1;
    TCustomGridEh::WMCancelMode(Message);
}

// At design time the mouse sizes the titles' edges and finishes its drags; columns that follow
// the dataset's own fields (or no data at all) are not the grid's to size.
void TCustomDBGridEh::CMDesignHitTest(ui::TCMDesignHitTest& Message) {
    TCustomGridEh::CMDesignHitTest(Message);
    if (Message.Result == 0) {
        int col = -1, ofs = 0;
        if (FMouseState != msNoneEh || TitleEdgeSizingAt(Message.XPos, Message.YPos, col, ofs) != gsNormal)
            Message.Result = 1;
    }
    if (Message.Result == 1 && (!FDataLink->DataSource() || (!FColumns->HasPersistentColumns() &&
                                                             (FDataLink->UsesDefaultFields() || !FDataLink->Active()))))
        Message.Result = 0;
}

// A right release over a column with its own menu pops that menu instead of the grid's.
void TCustomDBGridEh::WMContextMenu(ui::TWMContextMenu& Message) {
    const TPoint screen{Message.XPos, Message.YPos};
    if (Message.Result == 0 && !(screen.X == -1 && screen.Y == -1) && HandleAllocated() && !Designing()) {
        const TPoint p = ScreenToClient(screen);
        const TGridCoord cell = MouseCoord(p.X, p.Y);
        const int dataCol = GridToDataCol(cell.X);
        ui::TPopupMenu* menu = cell.Y >= 0 && dataCol >= 0 && dataCol < FColumns->Count()
                                   ? FColumns->Items(dataCol)->PopupMenu()
                                   : nullptr;
        if (menu && menu->AutoPopup()) {
            SendCancelMode(nullptr);
            menu->SetPopupComponent(this);
            menu->Popup(screen.X, screen.Y);
            Message.Result = 1;
            return;
        }
    }
    TCustomGridEh::WMContextMenu(Message);
}

// A press over the grid: double clicks, title buttons, sizing, the indicator, data cells and
// their check boxes, and the start of dragging selections. Needs the focus (gives up without it).
// Dataset errors from moving to the pressed record go on.
void TCustomDBGridEh::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    if (Button == mbRight) SetMouseCapture(true);
    FCheckBoxDownCell = {-1, -1};
    FMouseDownPos = {X, Y};
    FFilterPressTaken = false;
    FPressRefused = !EnsureGridFocus();
    if (FPressRefused) return;
    const TGridLayoutEh L = ComputeLayout();
    int idx = -1, pos = 0, ofs = 0;
    const TGridStateEh sizing = GetSizingStateAt(X, Y, L, idx, pos, ofs);
    const TGridCoord cell = MouseCoord(X, Y);
    const int titleRows = TitleRowCount();
    const bool dataRow = cell.Y >= titleRows && cell.Y < RowCount();
    if (FFilterEditing && dataRow) StopFilterEdit();

    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        DoubleClickPress(Shift, X, Y, cell, dataRow, sizing, idx);
        return;
    }
    if (sizing != gsNormal) {
        SizingPress(Button, Shift, X, Y, sizing, idx, pos);
        return;
    }
    if (ColumnBandPress(Shift, X, Y, cell)) return;
    if (TitleButtonPress(Button, X, Y, cell)) return;
    IndicatorTitlePress(Button, Shift, X, Y, cell);
    if (cell.Y >= 0 && cell.Y < titleRows) {
        FDataLink->UpdateRecord();
        FMoveLineColor = ui::clSilver;
        TCustomGridEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (!DataLinkActive() || !dataRow) {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (RecordMovingMouseDown(X, Y, false) || TreeAreaMouseDown(X, Y)) return;
    DataCellPress(Button, Shift, X, Y, cell);
    ApplyHeldResize();
}

// A double click: fits the column whose title edge it is on, or steps an image or check-box cell
// to its next value before OnDblClick.
void TCustomDBGridEh::DoubleClickPress(ui::TShiftState Shift, int X, int Y, TGridCoord Cell, bool DataRow,
                                       TGridStateEh Sizing, int SizingIdx) {
    if (Sizing == gsNormal) {
        int edgeOfs = 0;
        Sizing = TitleEdgeSizingAt(X, Y, SizingIdx, edgeOfs);
    }
    if (Sizing == gsColSizing && FOptionsEh.Contains(dghDblClickOptimizeColWidth)) {
        FitColumnWidth(FColumns->Items(GridToDataCol(SizingIdx)));
    } else {
        if (DataRow && Cell.X >= FIndicatorColCount && DataLinkActive()) {
            TColumnEh* c = FColumns->Items(GridToDataCol(Cell.X));
            const TColumnCellKindEh kind = c->CellKind();
            if ((kind == cckImage || kind == cckCheckBox) && c->DblClickNextVal())
                c->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
        }
        DblClick();
    }
    TCustomControl::MouseDown(mbLeft, Shift, X, Y);
}

// A press on a sizing line: the pending edit is written first, since sizing repaints the rows.
void TCustomDBGridEh::SizingPress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y, TGridStateEh Sizing,
                                  int SizingIdx, int SizingPos) {
    FDataLink->UpdateRecord();
    if (Sizing == gsColSizing && Button == mbLeft && FOptionsEh.Contains(dghTraceColSizing)) {
        // The grid traces the line itself and sets the width on every move.
        FGridState = gsColSizing;
        FTracedSizingCol = SizingIdx;
        FTracedSizingOffset = SizingPos - X;
        return;
    }
    TCustomGridEh::MouseDown(Button, Shift, X, Y);
}

// A press in the column-select band above the titles; true when it started selecting columns.
bool TCustomDBGridEh::ColumnBandPress(ui::TShiftState Shift, int X, int Y, TGridCoord Cell) {
    if (!InColumnSelectBand(X, Y) || ui::GetCursorShape() != crDownCurEh) return false;
    TColumnEh* c = FColumns->Items(GridToDataCol(Cell.X));
    TDBGridEhSelectionCols* cols = FSelection->Columns();
    if (Shift.Contains(ssShift))
        cols->Extend(c);
    else if (Shift.Contains(ssCtrl))
        cols->Toggle(c);
    else
        cols->Select(c, false);
    FMouseState = msColSelectingEh;
    FMouseTracking = true;
    StartAutoScrollTimer(60);
    return true;
}

// A press on a data column's title. A right press becomes a left one where it may move the
// column (Button changes for the steps after). True when a title button is now held down.
bool TCustomDBGridEh::TitleButtonPress(ui::TMouseButton& Button, int X, int Y, TGridCoord Cell) {
    if (!(Cell.Y >= 0 && Cell.Y < TitleRowCount() && Cell.X >= FIndicatorColCount && !Designing())) return false;
    if (Cell.Y == 0 && !InTitleLeafPart(Cell.X, Y)) return false;
    if (Button == mbRight && FOptionsEh.Contains(dghColumnMove)) {
        FRightColumnMove = true;
        Button = mbLeft;
    }
    if (Button != mbLeft || Cell.Y != 0) return false;
    const int dataCol = GridToDataCol(Cell.X);
    bool enabled = dataCol < FColumns->Count() && FColumns->Items(dataCol)->Title()->TitleButton();
    CheckButton(dataCol, enabled);
    if (!enabled || !MouseCapture()) return false;
    FMouseTracking = true;
    FPressedTitleCol = Cell.X;
    FollowTitleButtonPress(X, Y);
    return true;
}

// A press on the indicator's title cell goes to the grid center (or the grid's own handler).
void TCustomDBGridEh::IndicatorTitlePress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y,
                                          TGridCoord Cell) {
    if (!(Cell.Y == 0 && Cell.X >= 0 && Cell.X < FIndicatorColCount && FOptions.Contains(dgTitles))) return;
    const TRect r = SingleCellRect(Cell.X, Cell.Y);
    if (FCenter)
        FCenter->IndicatorTitleMouseDown(this, Cell, Button, Shift, X - r.Left, Y - r.Top);
    else
        IndicatorTitleMouseDown(Cell, Button, Shift, X - r.Left, Y - r.Top);
    UpdateEdit();
}

// A press on a data row (or its indicator) of an active link: moves to the pressed record and
// column, then starts dragging selected cells, a cell block or a record selection, and hands a
// press on an edit button to the editor. Paint is held back until all of that is done.
void TCustomDBGridEh::DataCellPress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y, TGridCoord Cell) {
    db::TDataSet* ds = DataSet();
    const bool onIndicator = Cell.X < FIndicatorColCount;
    const bool multi = FOptions.Contains(dgMultiSelect);
    const bool rowSelect = FOptions.Contains(dgRowSelect);
    LockUpdates();
    struct TUnlock {
        TCustomDBGridEh* G;
        ~TUnlock() { G->UnlockUpdates(); }
    } unlock{this};
    FDataLink->UpdateRecord();
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    const TGridCoord old{Col(), Row()};
    const db::TBookmark oldBookmark = ds->IsEmpty() ? db::TBookmark() : ds->Bookmark();
    const bool shiftRange = Shift.Contains(ssShift) && multi && (rowSelect || onIndicator);
    if (Cell.Y != old.Y && !shiftRange) ds->MoveBy(Cell.Y - old.Y);
    if (!onIndicator) GoToColumn(Cell.X, 0);
    // A press the grid holds no mouse for (the middle button) only moves the current cell.
    if (!MouseCapture()) return;
    const int dataCol = GridToDataCol(Cell.X);
    if (FAutoDragPending && !Shift.Contains(ssShift) && Button == mbLeft && !onIndicator &&
        IsCellSelected(Cell.X, Row(), dataCol)) {
        FDragSelected = true;
        return;
    }
    if (!(multi && rowSelect) && !onIndicator) BeginCellSelection(Button, Shift, Cell, old, oldBookmark);
    if (multi && SelectionAllowed(gstRecordBookmarks) &&
        (rowSelect || onIndicator || !SelectionAllowed(gstRectangle)) && !ds->IsEmpty())
        BeginRecordSelection(Button, Shift, Cell, old, onIndicator);
    if (Button == mbLeft && !onIndicator)
        DataCellEditorPress(X, Y, Cell, old);
    else
        UpdateEdit();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Starts tracking a press on a data cell: clears the old selection where a plain press should,
// and anchors a cell block (extended from the old cell with Shift) where blocks are allowed.
void TCustomDBGridEh::BeginCellSelection(ui::TMouseButton Button, ui::TShiftState Shift, TGridCoord Cell,
                                         TGridCoord Old, const db::TBookmark& OldBookmark) {
    db::TDataSet* ds = DataSet();
    const int dataCol = GridToDataCol(Cell.X);
    FMouseTracking = true;
    FTrackingData = true;
    if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && FOptionsEh.Contains(dghClearSelection) &&
        (Button == mbLeft || !IsCellSelected(Cell.X, Row(), dataCol)))
        ClearGridSelection();
    if (SelectionAllowed(gstRectangle) && Button == mbLeft && !ds->IsEmpty()) {
        TDBGridEhSelectionRect* rect = FSelection->Rect();
        if (Shift.Contains(ssShift)) {
            if (FSelectionType != gstRectangle) rect->Select(GridToDataCol(Old.X), OldBookmark, false);
            rect->Select(dataCol, ds->Bookmark(), true);
        } else {
            rect->Select(dataCol, ds->Bookmark(), false);
        }
        FMouseState = msRectSelectingEh;
    }
}

// Record selection by a press: Shift selects the range from the old record, Ctrl toggles the
// pressed one, a plain press selects only it; where whole records are selected by dragging, the
// press also anchors that drag.
void TCustomDBGridEh::BeginRecordSelection(ui::TMouseButton Button, ui::TShiftState Shift, TGridCoord Cell,
                                           TGridCoord Old, bool OnIndicator) {
    db::TDataSet* ds = DataSet();
    FShiftAnchorSet = false;
    if (Shift.Contains(ssShift) && Cell.Y != Old.Y) {
        // The range runs from the current record and is selected whole, whatever the current
        // record's state was: the toggling walk gives each record it reaches the opposite of
        // the anchor's state, so the anchor counts as unselected.
        FShiftAnchor = ds->Bookmark();
        FShiftAnchorSelected = false;
        FShiftAnchorSet = true;
        FToggleSelect = true;
        FSelectedRecords->SetCurrentRowSelected(true);
        SelectRecordsMove(true, Cell.Y - Old.Y);
    } else if (Button == mbLeft && (Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection))) {
        FSelectedRecords->SetCurrentRowSelected(!FSelectedRecords->CurrentRowSelected());
    } else if (Button == mbLeft) {
        if (FOptionsEh.Contains(dghClearSelection)) ClearGridSelection();
        FSelectedRecords->SetCurrentRowSelected(true);
    }
    if (FOptions.Contains(dgRowSelect) || !SelectionAllowed(gstRectangle) || OnIndicator) {
        FTrackingRecords = true;
        FMouseTracking = true;
        FShiftAnchor = ds->Bookmark();
        FShiftAnchorSelected = FSelectedRecords->CurrentRowSelected();
        FShiftAnchorSet = true;
        FToggleSelect = Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection);
        FMouseState = msRecordSelectingEh;
    }
}

// A left press on a data cell: opens the editor (always, in the edit-button zone or on the
// current cell), passes a press in the zone on to the button under it, and notes a check-box
// or image cell for the release to toggle.
void TCustomDBGridEh::DataCellEditorPress(int X, int Y, TGridCoord Cell, TGridCoord Old) {
    TColumnEh* c = FColumns->Items(GridToDataCol(Cell.X));
    const TRect r = SingleCellRect(Cell.X, Cell.Y);
    const int zone = c->EditButtonsWidth();
    const bool inZone = X >= r.Right - zone && X < r.Right;
    const bool sameCell = Cell.X == Old.X && Cell.Y == Old.Y;
    if (FOptions.Contains(dgAlwaysShowEditor) || inZone || sameCell) ShowEditor();
    if (inZone && FInplaceEdit && FInplaceEdit->EditVisible()) {
        // The press belongs to the edit button under it.
        EndMouseTracking();
        const TPoint screen = ClientToScreen(TPoint{X, Y});
        TPoint local = FInplaceEdit->ScreenToClient(screen);
        ui::TControl* target = FInplaceEdit->ControlAtPos(local, false);
        if (target)
            local = target->ScreenToClient(screen);
        else
            target = FInplaceEdit;
        target->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::PointToLParam(local.X, local.Y));
    }
    const TColumnCellKindEh kind = c->CellKind();
    if (kind == cckImage || kind == cckCheckBox) FCheckBoxDownCell = TGridCoord{Cell.X, Row()};
}

// Follows the press begun by MouseDown: title button tracking that may turn into column moving,
// traced sizing, dragging selections and the start of dragging records.
void TCustomDBGridEh::MouseMove(ui::TShiftState Shift, int X, int Y) {
    FLastMousePos = {X, Y};
    if (FDragSelected) {
        FDragSelected = false;
        BeginDrag(false);
        return;
    }
    if (FMouseTracking && FPressedTitleCol >= 0) {
        FollowTitleButtonPress(X, Y);
        // The indicator's title never moves: only a data column's title turns into a move.
        if (!FIndicatorTitlePressed && std::abs(X - FMouseDownPos.X) > 3 && FOptionsEh.Contains(dghColumnMove)) {
            // The press was a drag: the column moves instead of being clicked.
            EndMouseTracking();
            SetMouseCapture(true);
            FMoveLineColor = ui::clSilver;
            TCustomGridEh::MouseDown(mbLeft, {}, FMouseDownPos.X, FMouseDownPos.Y);
        }
    } else if (FMouseTracking && (FTrackingRecords || FTrackingData) && DataLinkActive()) {
        const int cx = std::clamp(X, 0, std::max(0, ClientWidth() - 1));
        const int cy = std::clamp(Y, 0, std::max(0, ClientHeight() - 1));
        const bool moved = !(TPoint{cx, cy} == FMouseDownPos);
        const TRect area = DataAreaRect();
        const TGridCoord cell = MouseCoord(cx, cy);
        if (Y > area.Top && Y < area.Bottom && cell.Y >= TitleRowCount() && cell.Y != Row())
            SelectRecordsMove(Shift.Contains(ui::ssLeft) && moved, cell.Y - Row(), FMouseState != msRectSelectingEh);
        if (FTrackingData && X > area.Left && X < area.Right && cell.X >= FIndicatorColCount && cell.X != Col())
            GoToColumn(cell.X, 0);
        if (FMouseState == msRectSelectingEh && !DataSet()->IsEmpty())
            FSelection->Rect()->Select(CurrentDataCol(), DataSet()->Bookmark(), true);
        FMouseDownPos = {X, Y};
        FLastMouseShift = Shift;
        AutoScrollTimerTick();
    } else if (FMouseState == msColSelectingEh) {
        const TRect area = DataAreaRect();
        const TGridCoord cell = MouseCoord(X, Y);
        if (X < area.Left || X >= area.Right || cell.X < FIndicatorColCount) {
            AutoScrollTimerTick();
        } else {
            FSelection->Columns()->Extend(FColumns->Items(GridToDataCol(cell.X)));
        }
    } else if (FGridState == gsColSizing && FTracedSizingCol >= 0) {
        const int line = X + FTracedSizingOffset;
        const TRect r = SingleCellRect(FTracedSizingCol, 0);
        // A column fixed at the right grows leftward, from its right edge.
        const bool rightFixed = FTracedSizingCol >= ColCount();
        const int width = std::max(1, rightFixed ? r.Right - line : line - r.Left);
        // Fitted columns keep a pixel and a line each for every column from here to the right.
        const int n = ColCount() + ContraColCount();
        const bool fits = !FAutoFitColWidths || Designing() ||
                          line < ComputeLayout().Horz.FullEnd - (n - FTracedSizingCol) * (1 + LineWidthOfColumns());
        if (fits && width != ColWidths(FTracedSizingCol)) {
            SetColWidths(FTracedSizingCol, width);
            ColWidthsChanged();
        }
        return;
    } else if (FMouseState == msRecordMovingEh) {
        RecordMovingMouseMove(X, Y);
    }
    TCustomGridEh::MouseMove(Shift, X, Y);
}

// Ends what the press began: title clicks and sorting, traced sizing, dragging selections, record
// moving and check-box toggles; the mouse state is back to normal afterwards.
void TCustomDBGridEh::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    const TGridCoord cell = MouseCoord(X, Y);
    const bool filterPress = std::exchange(FFilterPressTaken, false) && Button == mbLeft;
    if (FMouseState == msRecordMovingEh) RecordMovingMouseUp(X, Y, true);
    if (FDragSelected) {
        FDragSelected = false;
        if (Shift.Contains(ssCtrl) && FOptions.Contains(dgRowSelect))
            FSelectedRecords->SetCurrentRowSelected(!FSelectedRecords->CurrentRowSelected());
        else if (FOptionsEh.Contains(dghClearSelection))
            ClearGridSelection();
    } else if (FGridState == gsColSizing && FTracedSizingCol >= 0) {
        FGridState = gsNormal;
        FTracedSizingCol = -1;
        if (OnColWidthsChanged) OnColWidthsChanged(this);
        return;
    }
    const TMouseStateEh lastState = FMouseState;
    const TGridStateEh baseState = FGridState;
    FMouseState = msNoneEh;
    FShiftAnchorSet = false;
    if (ui::GetCursorShape() == ui::crVSplit) FRowSizingEnded = true;
    if (FMouseTracking && FPressedTitleCol >= 0) {
        const int pressed = FPressedTitleCol;
        FollowTitleButtonPress(X, Y);
        const bool over = FTitleBtnDown;
        EndMouseTracking();
        const int dataCol = GridToDataCol(pressed);
        if (over && dataCol >= 0 && dataCol < FColumns->Count()) {
            TColumnEh* column = FColumns->Items(dataCol);
            TitleBtnClick(dataCol, column);
            FSortCtrlPending = Shift.Contains(ssCtrl);
            if (FOptionsEh.Contains(dghAutoSortMarking)) {
                column->Title()->CycleSortMarker(Shift.Contains(ssCtrl));
                if (!Shift.Contains(ssCtrl)) SortMarkingChanged();
            }
        }
    }
    if (FRightColumnMove) {
        FRightColumnMove = false;
        SetMouseCapture(false);
        Button = mbLeft;
    }
    EndMouseTracking();
    if (lastState != msNoneEh) StopAutoScrollTimer();
    TCustomGridEh::MouseUp(Button, Shift, X, Y);
    if (std::exchange(FPressRefused, false)) return;
    if (baseState == gsColSizing || baseState == gsRowSizing) return;
    // A title dragged onto another column was moved, not clicked; the base grid takes every title
    // press as a possible move, so a release on the pressed title is still a click.
    if (baseState == gsColMoving && MouseCoord(FMouseDownPos.X, FMouseDownPos.Y).X != cell.X) return;
    if (FInplaceEdit && FInplaceEdit->EditVisible() && PointInRectInclusive(TPoint{X, Y}, FInplaceEdit->BoundsRect()))
        return;
    const int dataCol = GridToDataCol(cell.X);
    const bool onColumn = cell.X >= FIndicatorColCount && cell.Y >= 0 && dataCol < FColumns->Count();
    RTL_ASSERT(!onColumn || dataCol >= 0, "a cell right of the indicator belongs to a column");
    TColumnEh* column = onColumn ? FColumns->Items(dataCol) : nullptr;
    if (column && Button == mbLeft) {
        // A filter cell that took the press is no title; the footers are the rows after RowCount.
        if (cell.Y < TitleRowCount()) {
            if (!filterPress) TitleClick(column);
        } else if (cell.Y < RowCount() && !TreeAreaMouseDown(X, Y, true)) {
            CellClick(column);
        }
    }
    FRowSizingEnded = false;
    const TGridCoord down = FCheckBoxDownCell;
    FCheckBoxDownCell = {-1, -1};
    if (!column || Button != mbLeft || !(down.X == cell.X && down.Y == cell.Y) || Shift.Contains(ssDouble)) return;
    const TColumnCellKindEh kind = column->CellKind();
    if ((kind == cckImage || kind == cckCheckBox) && !column->DblClickNextVal() && column->CanModifyField(false))
        column->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
}

// Clicks the grid leaves to its default go to the center, which all grids of the unit share.
void TCustomDBGridEh::DefaultCellMouseClick(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                            int Y) {
    if (FCenter) FCenter->CellMouseClick(this, Cell, Button, Shift, X, Y);
}

// A column dragged by its title: the collection follows the base grid's move.
void TCustomDBGridEh::ColumnMoved(int FromIndex, int ToIndex) {
    const int from = GridToDataCol(FromIndex), to = GridToDataCol(ToIndex);
    if (from < 0 || to < 0 || from >= FColumns->Count() || to >= FColumns->Count()) return;
    FSTFilter->BeginUpdate();
    rtl::TryFinally(
        [&] {
            FColumns->Items(from)->SetIndex(to);
            if (OnColumnMoved) OnColumnMoved(this, from, to);
        },
        [&] { FSTFilter->EndUpdate(); });
    FFilterCol = CurrentDataCol();
    if (FFilterEditing) UpdateFilterEdit(false);
}

void TCustomDBGridEh::WMKillFocus(ui::TWMKillFocus& Message) {
    TCustomGridEh::WMKillFocus(Message);
    if (FSortCtrlPending && !(FInplaceEdit && FInplaceEdit->HandleAllocated() &&
                              reinterpret_cast<ui::HWND>(Message.FocusedWnd) == FInplaceEdit->Handle())) {
        FSortCtrlPending = false;
        SortMarkingChanged();
    }
    if (FOptions.Contains(dgRowSelect) && FDataLink->Active()) InvalidateDataRow(Row());
    CheckFocusChanged(reinterpret_cast<ui::HWND>(Message.FocusedWnd));
}

void TCustomDBGridEh::KeyUp(uint16_t& Key, ui::TShiftState Shift) {
    if (Key == ui::VK_CONTROL && FSortCtrlPending) {
        FSortCtrlPending = false;
        SortMarkingChanged();
    }
    TCustomGridEh::KeyUp(Key, Shift);
}

}  // namespace grid
