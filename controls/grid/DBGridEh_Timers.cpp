// The grid's two timers: the auto-scroll of a drag beyond the data area and of record moving
// (timer 1), and the end of incremental search (timer 2).
#include <algorithm>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"

namespace grid {

namespace {
constexpr uintptr_t AutoScrollTimer = 1;
constexpr uintptr_t IncSearchTimer = 2;

// The last column shown whole right of the left column.
int LastWholeCol(TCustomDBGridEh* G, const TRect& Area) {
    int last = G->LeftCol();
    for (int c = G->LeftCol(); c < G->ColCount(); ++c) {
        const TRect r = G->SingleCellRect(c, 0);
        if (r.IsEmpty() || r.Right > Area.Right) break;
        last = c;
    }
    return last;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Auto-scroll

void TCustomDBGridEh::StartAutoScrollTimer(int Interval) {
    if (!HandleAllocated()) return;
    if (!FAutoScrollTimerOn || FAutoScrollInterval != Interval) {
        ui::KillTimer(Handle(), AutoScrollTimer);
        ui::SetTimer(Handle(), AutoScrollTimer, static_cast<uint32_t>(Interval));
        FAutoScrollInterval = Interval;
    }
    FAutoScrollTimerOn = true;
}

void TCustomDBGridEh::StopAutoScrollTimer() {
    if (!FAutoScrollTimerOn) return;
    if (HandleAllocated()) ui::KillTimer(Handle(), AutoScrollTimer);
    FAutoScrollTimerOn = false;
    FAutoScrollInterval = -1;
}

// While a drag is beyond the data area, scrolls one step towards the mouse and extends the
// selection or record moving with it; the timer's pace follows how far beyond the mouse is.
void TCustomDBGridEh::AutoScrollTimerTick() {
    if (!DataLinkActive()) return;
    const TRect area = DataAreaRect();
    if (FMouseState == msColSelectingEh) {
        const TPoint p = ScreenToClient(ui::GetCursorPos());
        int beyond = 0;
        if (p.X >= area.Right) {
            beyond = p.X - area.Right + 1;
            if (LastWholeCol(this, area) < ColCount() - 1) {
                SetLeftCol(LeftCol() + 1);
                FSelection->Columns()->Extend(FColumns->Items(GridToDataCol(LastWholeCol(this, area))));
            }
        } else if (p.X < area.Left) {
            beyond = area.Left - p.X;
            if (LeftCol() > FixedCols()) {
                SetLeftCol(LeftCol() - 1);
                FSelection->Columns()->Extend(FColumns->Items(GridToDataCol(LeftCol())));
            }
        } else {
            return;
        }
        StartAutoScrollTimer(std::max(0, 200 - 10 * beyond));
        return;
    }
    const TPoint p = FMouseDownPos;
    int vDir = 0, vDist = 0, hDir = 0, hDist = 0;
    if (p.Y < area.Top) {
        vDir = -1;
        vDist = area.Top - p.Y;
    } else if (p.Y >= area.Bottom) {
        vDir = 1;
        vDist = p.Y - area.Bottom + 1;
    }
    if (p.X >= area.Right) {
        hDir = 1;
        hDist = p.X - area.Right + 1;
    } else if (p.X < area.Left) {
        hDir = -1;
        hDist = area.Left - p.X;
    }
    const int d = std::max(vDist, hDist);
    if (vDir == 0 && hDir == 0) {
        StopAutoScrollTimer();
        return;
    }
    const int step = std::min(d / 6, 8);
    LockUpdates();
    rtl::TryFinally(
        [&] {
            if (vDir != 0 && FMouseState != msRectSelectingEh)
                SelectRecordsMove(FLastMouseShift.Contains(ui::ssLeft) && FTrackingRecords, vDir * step);
            if (hDir != 0 && FTrackingData) {
                if (hDir < 0 && LeftCol() > FixedCols())
                    SetLeftCol(LeftCol() - 1);
                else if (hDir > 0 && LastWholeCol(this, area) < ColCount() - 1)
                    SetLeftCol(LeftCol() + 1);
            }
            if (hDir != 0 && !FTrackingRecords) {
                const int next = std::clamp(Col() + hDir, static_cast<int>(FIndicatorColCount), ColCount() - 1);
                if (next != Col()) GoToColumn(next, hDir);
            }
            if (FMouseState == msRectSelectingEh) {
                if (vDir != 0) DataSet()->MoveBy(vDir * step);
                // With nothing left to scroll to the left, the block takes the first column at once.
                const int dataCol = hDir < 0 && LeftCol() <= FixedCols() ? 0 : CurrentDataCol();
                if (!DataSet()->IsEmpty()) FSelection->Rect()->Select(dataCol, DataSet()->Bookmark(), true);
            }
        },
        [&] { UnlockUpdates(); });
    ApplyHeldResize();
    if (UpdateNesting() == 0 && HandleAllocated()) Update();
    StartAutoScrollTimer(std::max(0, 200 - 15 * d));
}

// ---------------------------------------------------------------------------------------------
// Record moving

bool TCustomDBGridEh::RecordMovingMouseDown(int X, int Y, bool CheckOnly) {
    if (!DataLinkActive() || !FOptionsEh.Contains(dghRecordMoving)) return false;
    const TGridCoord cell = MouseCoord(X, Y);
    const int titleRows = TitleRowCount();
    if (cell.X < 0 || cell.X >= FIndicatorColCount || cell.Y < titleRows || cell.Y >= RowCount() ||
        DataSet()->IsEmpty())
        return false;
    const int record = cell.Y - titleRows;
    if (record >= (FMemTable ? FMemTable->ViewRecordCount() : FDataLink->RecordCount())) return false;
    db::TBookmark bookmark;
    bool selected = false;
    int level = -1;
    SwitchToDataRow(record);
    rtl::TryFinally(
        [&] {
            bookmark = DataSet()->GetBookmark();
            selected = FSelectedRecords->CurrentRowSelected();
            if (TreeViewMode()) level = RecordView()->CurrentNodeLevel();
        },
        [&] { RestoreActiveRecord(); });
    if (FOptions.Contains(dgMultiSelect) && SelectionAllowed(gstRecordBookmarks)) {
        const ui::TShiftState shift = ui::GetShiftState();
        if (!selected || shift.Contains(ui::ssShift) || shift.Contains(ui::ssCtrl) || shift.Contains(ui::ssAlt))
            return false;
    }
    if (CheckOnly) return true;
    FMoveFromRow = FMoveToRow = cell.Y;
    FMoveBookmark = bookmark;
    FMoveFromLevel = level;
    if (AllowRecordMoveStart(FMoveFromRow, FMoveToRow, TPoint{X, Y})) {
        FMouseState = msRecordMovingEh;
        if (HandleAllocated()) Update();
        FMoveLineX = CalcMoveTargetTreeLevel(FMoveToRow, TPoint{X, Y}, FMoveToLevel);
        FMoveLineFrom = FMoveLineX;
        FMoveLineTo = ClientWidth();
        DrawRecordMoveLine();
        StartAutoScrollTimer(60);
        FMouseTracking = true;
    }
    return true;
}

int TCustomDBGridEh::CalcMoveTargetTreeLevel(int Row, TPoint P, int& Level) {
    Level = -1;
    if (!FMemTable || !TreeViewMode()) return 0;
    const int titleRows = TitleRowCount();
    const int count = FMemTable->ViewRecordCount();
    if (count <= 0) return 0;
    const int left = SingleCellRect(FIndicatorColCount, std::max(Row, titleRows)).Left;
    const int dataRow = std::clamp(Row - titleRows, 0, count - 1);
    SwitchToDataRow(dataRow);
    rtl::TryFinally([&] { Level = FMemTable->CurrentNodeLevel(); }, [&] { RestoreActiveRecord(); });
    // The view answers no parent or depth of its own: the parent is one level up, and the deepest
    // a dropped record may go is one below the target, as its child (on its own row, its own level).
    int parentLevel = Level - 1;
    const int maxLevel = std::max(Row == FMoveFromRow ? Level : Level + 1, 1);
    if (Row >= FMoveFromRow) Level = maxLevel;
    if (Row > FMoveFromRow) parentLevel = maxLevel;
    int x = left + TreeLevelWidth * Level;
    if (P.X > x) {
        Level = std::min((P.X - left) / TreeLevelWidth, parentLevel + 1);
        x = left + TreeLevelWidth * Level;
    }
    return x;
}

void TCustomDBGridEh::DrawRecordMoveLine() {
    if (FMouseState != msRecordMovingEh || !HandleAllocated()) return;
    const TRect r = SingleCellRect(0, FMoveToRow);
    // On its own row a shallower level drops the record below itself.
    const bool below = FMoveToRow > FMoveFromRow || (FMoveToRow == FMoveFromRow && FMoveToLevel < FMoveFromLevel);
    const int y = below ? r.Bottom : r.Top;
    ui::TCanvas* c = Canvas();
    ui::TPen saved;
    saved.Assign(c->Pen());
    c->Pen()->SetMode(ui::pmXor);
    c->Pen()->SetStyle(ui::psDot);
    c->Pen()->SetWidth(5);
    c->Pen()->SetColor(ui::clSilver);
    c->MoveTo(FMoveLineFrom, y);
    c->LineTo(FMoveLineTo, y);
    c->MoveTo(FMoveLineFrom, y - 5);
    c->LineTo(FMoveLineFrom, y + 5);
    c->Pen()->Assign(&saved);
    FMoveLineShown = !FMoveLineShown;
}

// Where a pointer at (X, Y) points during record moving: above the first shown data row (the rows
// scroll up), below the last one or right of the insertion line's end (they scroll down), on a
// row, or nowhere (beside the rows, outside the client area).
TCustomDBGridEh::TMoveZoneEh TCustomDBGridEh::RecordMoveZone(int X, int Y, int& GridRow) {
    const int titleRows = TitleRowCount();
    const TGridCoord cell = MouseCoord(X, Y);
    GridRow = cell.Y;
    int top = titleRows, bottom = titleRows;
    if (FMemTable) {
        top = std::max(TopRow(), titleRows);
        bottom = std::max(ComputeLayout().Vert.LastWholeCell, top);
    } else {
        bottom = titleRows + std::max(FDataLink->RecordCount(), 1) - 1;
    }
    if (Y >= SingleCellRect(0, bottom).Bottom || cell.Y > bottom) return mzBelowEh;
    if (Y < SingleCellRect(0, top).Top || (cell.Y >= 0 && cell.Y < top)) return mzAboveEh;
    if (!FMemTable && X >= FMoveLineTo) return mzBelowEh;
    return cell.Y >= top ? mzRowEh : mzNowhereEh;
}

void TCustomDBGridEh::RecordMovingMouseMove(int X, int Y) {
    if (FMouseState != msRecordMovingEh) return;
    const int titleRows = TitleRowCount();
    int target = -1;
    const TMoveZoneEh zone = RecordMoveZone(X, Y, target);
    // Beside the rows the line stays where it was.
    if (zone == mzNowhereEh) return;
    if (FMemTable) {
        // Every record has its row: the rows scroll by one when the mouse leaves them.
        if (zone == mzAboveEh) {
            if (FMoveLineShown) DrawRecordMoveLine();
            if (TopRow() > FixedRows()) SetTopRow(TopRow() - 1);
            if (HandleAllocated()) Update();
            target = std::max(TopRow(), titleRows);
        } else if (zone == mzBelowEh) {
            if (FMoveLineShown) DrawRecordMoveLine();
            const int bottom = std::max(ComputeLayout().Vert.LastWholeCell, std::max(TopRow(), titleRows));
            if (bottom < RowCount() - 1) SetTopRow(TopRow() + 1);
            if (HandleAllocated()) Update();
            target = std::max(ComputeLayout().Vert.LastWholeCell, titleRows);
        }
        target = std::clamp(target, titleRows, titleRows + std::max(FMemTable->ViewRecordCount(), 1) - 1);
    } else {
        const int firstData = titleRows, lastData = titleRows + std::max(FDataLink->RecordCount(), 1) - 1;
        if (zone == mzRowEh && target == FMoveFromRow && X > FMoveLineFrom && FMoveToRow == FMoveFromRow) return;
        auto scroll = [&](int By) {
            if (FMoveLineShown) DrawRecordMoveLine();
            db::TDataSet* ds = DataSet();
            const int active = FDataLink->ActiveRecord();
            ds->MoveBy(By > 0 ? FDataLink->RecordCount() - active : -active - 1);
            if (HandleAllocated()) Update();
        };
        if (zone == mzBelowEh) {
            scroll(1);
            target = lastData;
        } else if (zone == mzAboveEh) {
            scroll(-1);
            target = firstData;
        }
    }
    int level = -1;
    const int lineX = CalcMoveTargetTreeLevel(target, TPoint{X, Y}, level);
    if (FMemTable && target == FMoveToRow && level == FMoveToLevel) {
        if (!FMoveLineShown) DrawRecordMoveLine();
        return;
    }
    if (!MoveSelectedRecords(target - titleRows, level, true)) {
        if (!FMoveLineShown) DrawRecordMoveLine();
        return;
    }
    if (FMoveLineShown) DrawRecordMoveLine();
    FMoveToRow = target;
    FMoveToLevel = level;
    FMoveLineFrom = lineX;
    DrawRecordMoveLine();
    FMoveLineX = lineX;
}

void TCustomDBGridEh::RecordMovingMouseUp(int X, int Y, bool Drop) {
    StopAutoScrollTimer();
    if (FMoveLineShown) DrawRecordMoveLine();
    // Released beside the rows: the records were dropped nowhere.
    int row = -1;
    const bool placed = Drop && RecordMoveZone(X, Y, row) != mzNowhereEh;
    FMouseState = msNoneEh;
    int from = FMoveFromRow, to = FMoveToRow;
    if (placed && CanEndRowMove(from, to, TPoint{X, Y}) && (to != from || FMoveToLevel != FMoveFromLevel))
        MoveSelectedRecords(to - TitleRowCount(), FMoveToLevel, false);
}

bool TCustomDBGridEh::MoveSelectedRecords(int TargetDataRow, int TreeLevel, bool CheckOnly) {
    if (FSelectedRecords->Count() > 0) {
        std::vector<db::TBookmark> list;
        for (int i = 0; i < FSelectedRecords->Count(); ++i) list.push_back(FSelectedRecords->Items(i));
        return MoveRecords(list, TargetDataRow, TreeLevel, CheckOnly);
    }
    return MoveRecords({FMoveBookmark}, TargetDataRow, TreeLevel, CheckOnly);
}

bool TCustomDBGridEh::MoveRecords(const std::vector<db::TBookmark>& Bookmarks, int TargetDataRow, int TreeLevel,
                                  bool CheckOnly) {
    const int toRecNo = RecNoOfDataRow(TargetDataRow);
    if (OnMoveRecords) {
        bool result = false;
        OnMoveRecords(this, Bookmarks, toRecNo, TreeLevel, CheckOnly, result);
        return result;
    }
    return DefaultMoveRecords(Bookmarks, TargetDataRow, TreeLevel, CheckOnly);
}

bool TCustomDBGridEh::DefaultMoveRecords(const std::vector<db::TBookmark>& Bookmarks, int TargetDataRow, int TreeLevel,
                                         bool CheckOnly) {
    // A record view keeps its own order: it moves the records itself, or they stay.
    if (FMemTable) {
        auto* view = dynamic_cast<IRecordViewMoveEh*>(FMemTable);
        return view && view->MoveRecords(Bookmarks, TargetDataRow, TreeLevel, CheckOnly);
    }
    db::TDataSet* ds = DataSet();
    if (!ds) return false;
    // The grid's own center, as for its searches and filters: one set on this grid moves its records.
    TDBGridEhCenter* center = FCenter;
    if (!center) return false;
    if (CheckOnly) return center->MoveRecords(this, Bookmarks, RecNoOfDataRow(TargetDataRow), true);
    // Afterwards the window shows the records it showed, around the record in its middle.
    const int middle = FDataLink->RecordCount() / 2;
    int middleRecNo = -1;
    const int offset = FDataLink->ActiveRecord() - middle;
    const int saved = FDataLink->ActiveRecord();
    rtl::TryFinally(
        [&] {
            FDataLink->SetActiveRecord(middle);
            middleRecNo = ds->RecNo();
        },
        [&] { FDataLink->SetActiveRecord(saved); });
    const bool moved = center->MoveRecords(this, Bookmarks, RecNoOfDataRow(TargetDataRow), false);
    if (middleRecNo > 0) {
        ds->SetRecNo(middleRecNo);
        ds->MoveBy(offset);
    }
    return moved;
}

void TCustomDBGridEh::IncSearchAppend(const AnsiString& Text, int Interval, TLocateTextDirectionEh Direction) {
    if (!DataLinkActive()) return;
    // The locate's own move ends the search as any move does; it goes on from here.
    const AnsiString old = FIncSearchText;
    AnsiString text = old + Text;
    bool found = false;
    if (!text.empty()) {
        // The records the search passes are not painted; what it finds is, once, afterwards.
        LockPaint();
        rtl::TryFinally(
            [&] {
                found = LocateText(u"", text, lmtFromBeginEh, Direction,
                                   ltoCaseInsensitiveEh | ltoMatchFormatEh | ltoStopOnEscape);
                // The search text takes its letters from what the cell shows, as the search read it.
                if (found)
                    if (TColumnEh* c = CurrentColumn()) text = c->KeyListDisplayText().substr(0, text.size());
                if (found && FMemTable) ScrollRowToMiddle(Row());
            },
            [&] {
                UnlockPaint();
                // A paint asked for inside the bracket was skipped: what it left is shown again.
                if (HandleAllocated()) Invalidate();
            });
    }
    HideEditor();
    FIncSearchActive = true;
    FIncSearchText = found || Text.empty() ? text : old;
    if (HandleAllocated()) InvalidateRow(Row());
    FIncSearchInterval = Interval;
    RestartIncSearchTimer();
}

// A record-view row found by the search stands in the middle of the shown rows where it can.
void TCustomDBGridEh::ScrollRowToMiddle(int ARow) {
    const TGridLayoutEh L = ComputeLayout();
    const int fixed = FixedRows();
    const int maxTop = std::max(MaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, L).Y, fixed);
    const int shown = std::max(L.Vert.LastWholeCell - TopRow() + 1, 1);
    SetTopRow(std::clamp(ARow - shown / 2, fixed, maxTop));
    UpdateVertScrollBar();
}

void TCustomDBGridEh::RestartIncSearchTimer() {
    if (!HandleAllocated()) return;
    ui::KillTimer(Handle(), IncSearchTimer);
    FIncSearchTimerOn = FIncSearchInterval >= 0;
    if (FIncSearchTimerOn) ui::SetTimer(Handle(), IncSearchTimer, static_cast<uint32_t>(FIncSearchInterval));
}

void TCustomDBGridEh::IncSearchStop() {
    if (!FIncSearchActive) return;
    if (HandleAllocated()) ui::KillTimer(Handle(), IncSearchTimer);
    FIncSearchTimerOn = false;
    FIncSearchActive = false;
    FIncSearchText.clear();
    if (HandleAllocated()) InvalidateRow(Row());
    if (FOptions.Contains(dgAlwaysShowEditor) && EditorShownAlways()) ShowInplaceEditor();
}

void TCustomDBGridEh::WMTimer(ui::TWMTimer& Message) {
    if (Message.TimerID == IncSearchTimer) {
        IncSearchStop();
        return;
    }
    TCustomGridEh::WMTimer(Message);
    if (Message.TimerID != AutoScrollTimer) return;
    if (FMouseState == msRecordMovingEh) {
        const TPoint p = ScreenToClient(ui::GetCursorPos());
        RecordMovingMouseMove(p.X, p.Y);
    } else if (FTrackingRecords || FTrackingData || FMouseState == msColSelectingEh) {
        AutoScrollTimerTick();
    }
}

void TCustomDBGridEh::KeyPress(char& Key) {
    if (Key == '\r' && FOptionsEh.Contains(dghEnterAsTab)) Key = '\t';
    if (Key == '\r' && !FOptions.Contains(dgAlwaysShowEditor) && DataLinkActive()) FDataLink->UpdateRecord();
    // OnKeyPress sees the character before the search takes it.
    TCustomGridEh::KeyPress(Key);
    if (static_cast<unsigned char>(Key) >= 32 && IncSearchTakesChars()) {
        IncSearchAppend(AnsiString(1, Key), FIncSearchActive ? FIncSearchInterval : IncSearchInterval, ltdAllEh);
        Key = 0;
    }
}

}  // namespace grid
