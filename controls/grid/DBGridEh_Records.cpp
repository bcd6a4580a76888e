// The record window: the grid shows the data link's buffer, sized to the rows that fit, keeps its
// current row on the active record and moves through the dataset for scrolling.
#include <algorithm>
#include <cstdlib>

#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Assert.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Forms.h"

namespace grid {

// ---------------------------------------------------------------------------------------------
// Scroll-bar settings

namespace {

// Bars whose window procedure a grid's settings object has taken over.
std::vector<ui::TScrollBar*>& HookedBars() {
    static std::vector<ui::TScrollBar*> bars;
    return bars;
}

bool Hooked(ui::TScrollBar* Bar) {
    const auto& b = HookedBars();
    return std::find(b.begin(), b.end(), Bar) != b.end();
}

ui::UINT ScrollCodeOf(ui::TScrollCode Code) {
    switch (Code) {
        case ui::TScrollCode::scLineUp: return ui::SB_LINEUP;
        case ui::TScrollCode::scLineDown: return ui::SB_LINEDOWN;
        case ui::TScrollCode::scPageUp: return ui::SB_PAGEUP;
        case ui::TScrollCode::scPageDown: return ui::SB_PAGEDOWN;
        case ui::TScrollCode::scPosition: return ui::SB_THUMBPOSITION;
        case ui::TScrollCode::scTrack: return ui::SB_THUMBTRACK;
        case ui::TScrollCode::scTop: return ui::SB_TOP;
        case ui::TScrollCode::scBottom: return ui::SB_BOTTOM;
        case ui::TScrollCode::scEndScroll: break;
    }
    return ui::SB_ENDSCROLL;
}

// The position an external bar is reporting while its notification is with the grid: the
// message has room for 16 bits of it only.
struct TExtBarReport {
    ui::TScrollBar* Bar = nullptr;
    int Pos = 0;
};

TExtBarReport& ExtBarReport() {
    static TExtBarReport report;
    return report;
}

// The thumb's position of a scroll message in full: the message holds its low 16 bits, the bar
// the whole of it (record numbers pass 32767 in a large table). A message that does not match
// what the bar holds (sent by code, not by the bar) keeps its own position.
int FullThumbPos(const TDBGridEhScrollBar& Settings, int16_t Pos) {
    const TExtBarReport& report = ExtBarReport();
    if (report.Bar && report.Bar == Settings.ExtScrollBar() &&
        static_cast<uint16_t>(report.Pos) == static_cast<uint16_t>(Pos))
        return report.Pos;
    ui::TScrollInfo si;
    si.fMask = ui::SIF_TRACKPOS;
    if (!Settings.ExtScrollBar() && Settings.ReadScrollInfo(si) &&
        static_cast<uint16_t>(si.nTrackPos) == static_cast<uint16_t>(Pos))
        return si.nTrackPos;
    return Pos;
}

}  // namespace

TDBGridEhScrollBar::~TDBGridEhScrollBar() { ReleaseExtScrollBar(); }

void TDBGridEhScrollBar::Assign(rtl::TPersistent* Source) {
    if (auto* src = dynamic_cast<TDBGridEhScrollBar*>(Source)) {
        SetVisible(src->Visible());
        FTracking = src->Tracking();
        SetExtScrollBar(src->ExtScrollBar());
        return;
    }
    rtl::TPersistent::Assign(Source);
}

void TDBGridEhScrollBar::ReleaseExtScrollBar() {
    ui::TScrollBar* bar = FExtScrollBar;
    if (!bar) return;
    FExtScrollBar = nullptr;
    bar->RemoveFreeNotification(FGrid);
    auto& hooked = HookedBars();
    if (Hooked(bar)) {
        hooked.erase(std::find(hooked.begin(), hooked.end(), bar));
        bar->WindowProc = std::move(FExtScrollBarWndProc);
        bar->OnScroll = std::move(FExtScrollBarOnScroll);
    }
    FExtScrollBarWndProc = nullptr;
    FExtScrollBarOnScroll = nullptr;
}

void TDBGridEhScrollBar::SetExtScrollBar(ui::TScrollBar* Value) {
    if (Value == FExtScrollBar) return;
    const bool designing = FGrid->ComponentState().Contains(rtl::csDesigning);
    if (Value && !designing && Hooked(Value))
        throw rtl::Exception("Possible " + Value->Name() + " already attached to the other control.");
    ReleaseExtScrollBar();
    FExtScrollBar = Value;
    if (Value) {
        Value->FreeNotification(FGrid);
        if (!designing) {
            HookedBars().push_back(Value);
            FExtScrollBarWndProc = Value->WindowProc;
            Value->WindowProc = [this](ui::TMessage& M) { ExtScrollBarWndProc(M); };
            // Our bar reports its arrows and thumb through OnScroll: they come back as the
            // notification message, and the bar keeps the position the grid gave it.
            FExtScrollBarOnScroll = Value->OnScroll;
            Value->OnScroll = [this](rtl::TObject* Sender, ui::TScrollCode Code, int& Pos) {
                ui::TScrollBar* bar = FExtScrollBar;
                if (FExtScrollBarOnScroll) FExtScrollBarOnScroll(Sender, Code, Pos);
                const ui::UINT code = ScrollCodeOf(Code);
                const auto wparam = static_cast<ui::WPARAM>((static_cast<uint16_t>(Pos) << 16) | code);
                const int before = bar->Position();
                {
                    const TExtBarReport outer = ExtBarReport();
                    ExtBarReport() = {bar, Pos};
                    const rtl::TScopeExit restore([&] { ExtBarReport() = outer; });
                    bar->Perform(FVertical ? ui::CN_VSCROLL : ui::CN_HSCROLL, wparam, 0);
                }
                // The grid puts the bar where the records went. A thumb the records do not follow
                // stays where it is dragged, so that the release reports that place.
                if (FExtScrollBar == bar && (Code != ui::TScrollCode::scTrack || bar->Position() != before))
                    Pos = bar->Position();
            };
        }
        Value->SetVisible(Visible());
    }
    if (!FGrid->ComponentState().Contains(rtl::csDestroying) && FGrid->HandleAllocated()) {
        if (FVertical) FGrid->UpdateVertScrollBar();
        FGrid->LinkLayoutChanged();
    }
}

void TDBGridEhScrollBar::ExtScrollBarWndProc(ui::TMessage& Message) {
    ui::TScrollBar* bar = FExtScrollBar;
    if (Message.Msg == ui::CN_HSCROLL || Message.Msg == ui::CN_VSCROLL)
        FGrid->Perform(FVertical ? ui::WM_VSCROLL : ui::WM_HSCROLL, Message.WParam, Message.LParam);
    if (!bar) return;
    if (FExtScrollBar == bar && FExtScrollBarWndProc)
        FExtScrollBarWndProc(Message);
    else
        bar->WndProc(Message);
}

void TDBGridEhScrollBar::SetVisibleMode(TScrollBarVisibleModeEh Value) {
    if (Value == FVisibleMode) return;
    FVisibleMode = Value;
    if (FExtScrollBar) FExtScrollBar->SetVisible(Visible());
    if (FVertical) FGrid->UpdateVertScrollBar();
    FGrid->LinkLayoutChanged();
}

bool TDBGridEhScrollBar::IsShowing() const {
    if (FExtScrollBar) return FExtScrollBar->Visible();
    return Visible() && FGrid->HandleAllocated() && FGrid->ScrollBarVisible(FVertical ? ui::SB_VERT : ui::SB_HORZ);
}

bool TDBGridEhScrollBar::ReadScrollInfo(ui::TScrollInfo& Info) const {
    if (FExtScrollBar)
        return FExtScrollBar->Perform(ui::SBM_GETSCROLLINFO, 0, reinterpret_cast<ui::LPARAM>(&Info)) != 0;
    return FGrid->GetScrollInfo(FVertical ? ui::SB_VERT : ui::SB_HORZ, Info);
}

// ---------------------------------------------------------------------------------------------
// Rows

// Sizes the grid's rows to what fits in the client area and sets the link's buffer count to
// match; in record-view mode every record gets its own row instead.
void TCustomDBGridEh::UpdateRowCount() {
    if (!FDataLink || !FColumns) return;
    if (FMemTable) {
        UpdateRecordViewRowCount();
        return;
    }
    const int titleRows = TitleRowCount();
    const int oldContra = ContraRowCount();
    if (RowCount() <= titleRows) SetRowCount(titleRows + 1);
    SetFixedRows(titleRows);
    FLastTopLeft = {LeftCol(), TopRow()};
    const int lw = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
    if (FDefaultRowHeight > 0) SetDefaultRowHeight(FDefaultRowHeight);
    int H = 0;
    int row = 0;
    if (FOptions.Contains(dgTitles)) {
        if (FTitleRowHeight > 0) SetRowHeights(row, FTitleRowHeight);
        H += RowHeights(row) + lw;
        ++row;
    }
    if (FilterRowVisible()) {
        H += FDefaultRowHeight + lw;
        ++row;
    }
    if (FFooterRowCount > 0) H += FFooterRowCount * (FDefaultRowHeight + lw) + lw;
    db::TDataSet* ds = DataSet();
    if (FDataLink->Active() && ds && !ds->IsEmpty() && HandleAllocated() && FDefaultRowHeight > 0) {
        const int fit = std::max((ClientHeight() - H) / (FDefaultRowHeight + lw), 1);
        FDataLink->SetBufferCount(fit);
        const int rows = std::max(FDataLink->RecordCount(), 1) + titleRows;
        if (Row() >= rows) SetRow(rows - 1);
        SetRowCount(rows);
        TCustomGridEh::SetContraRowCount(FFooterRowCount);
        if (TopRow() != titleRows && titleRows < RowCount()) SetTopRow(titleRows);
        SyncActiveRecord();
    } else {
        if (Row() > titleRows) SetRow(titleRows);
        SetRowCount(titleRows + 1);
        TCustomGridEh::SetContraRowCount(FFooterRowCount);
    }
    if (oldContra != ContraRowCount()) Invalidate();
}

// The current row follows the active record; an editor showing another text than the field's
// is loaded again (a change that came without a field notice, such as a re-read of the record).
void TCustomDBGridEh::SyncActiveRecord() {
    IncSearchStop();
    if (FMemTable) {
        SyncRecordViewRow();
        return;
    }
    if (!FDataLink->Active() || !HandleAllocated() || Loading()) return;
    RTL_ASSERT(FDataLink->ActiveRecord() >= 0 && FDataLink->ActiveRecord() < std::max(FDataLink->RecordCount(), 1),
               "the current record is within the link's buffer");
    const int target = FDataLink->ActiveRecord() + TitleRowCount();
    if (target != Row() && target < RowCount()) {
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        MoveCurrent(std::max(Col(), FixedCols()), target, false, true);
        UpdateEdit();
    }
    if (CurrentField() && CurrentFieldEditText() != FEditText) InvalidateEditor();
}

void TCustomDBGridEh::InvalidateDataRow(int GridRow) {
    if (GridRow < 0 || GridRow >= RowCount()) return;
    InvalidateRow(GridRow);
}

void TCustomDBGridEh::ScrollDataRows(int DY, const TRect& Area) {
    ScrollWindowEx(0, DY, &Area, &Area, nullptr, nullptr, ui::SW_INVALIDATE);
}

void TCustomDBGridEh::LinkActiveChanged(bool Active) {
    QueryMemTable();
    if (FSelection)
        FSelection->LinkActiveChanged(Active);
    else
        FSelectedRecords->SetLinkActive(Active);
    // After the selection, which brings an editor shown always back as it clears.
    if (!Active) HideEditor();
    if (FColumns) FColumns->ClearFieldReferences();
    if (FMemTable) {
        RecordViewChanged(-1, rvcResetEh, -1);
        UpdateRowCount();
    }
    if (FSumList) FSumList->AttachDataSet(DataSet());
    LinkLayoutChanged();
    if (Active && EditorShownAlways()) ShowInplaceEditor();
    UpdateVertScrollBar();
}

// The client width changed with the bar: a layout once the notification is over. Only queued:
// a layout bracket open here is its opener's to close.
void TCustomDBGridEh::DeferLayout() {
    if (!HandleAllocated()) return;
    ui::TMsg m;
    if (!ui::PeekMessage(m, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, ui::PM_NOREMOVE))
        ui::PostMessage(Handle(), CM_DEFERLAYOUT, 0, 0);
}

void TCustomDBGridEh::LinkDataSetChanged() {
    if (!HandleAllocated() || FChangingDataSet) return;
    // At design time the sum list does not follow the dataset itself: the grid has it recount,
    // between edits only (the count walks the records, which would end an edit).
    db::TDataSet* ds = DataSet();
    if (Designing() && FSumList && FSumList->Active() && ds && ds->State() == db::dsBrowse) {
        const rtl::TScopedValue<bool> changing(FChangingDataSet, true);
        FSumList->RecalcAll();
    }
    const int indicator = CalcIndicatorWidth();
    if (IndicatorVisible() && indicator != FIndicatorColWidth) {
        FIndicatorColWidth = indicator;
        FSizeChangedWhileLocked = true;
        LinkLayoutChanged();
    } else {
        UpdateRowCount();
    }
    if (UpdateVertScrollBar() && FAutoFitColWidths && !ComponentState().Contains(rtl::csDesigning)) DeferLayout();
    SyncActiveRecord();
    UpdateEdit();
    Invalidate();
}

// The dataset moved Distance records: brings the current row onto the active record, repaints
// what changed and hides the editor when the record changed.
void TCustomDBGridEh::LinkDataSetScrolled(int Distance) {
    // The search's own moves come back as a change, not a scroll: any other move ends it.
    IncSearchStop();
    if (FMemTable) {
        SyncRecordViewRow();
        return;
    }
    if (!HandleAllocated()) return;
    const int oldRow = Row();
    if (FDataLink->ActiveRecord() + TitleRowCount() >= RowCount()) UpdateRowCount();
    if (UpdateVertScrollBar() && FAutoFitColWidths && !ComponentState().Contains(rtl::csDesigning)) DeferLayout();
    SyncActiveRecord();
    InvalidateDataRow(oldRow);
    // Before any scroll, so that what is pending travels with the arrow's pixels.
    if (FIndicatorRow != oldRow) InvalidateDataRow(FIndicatorRow);
    InvalidateDataRow(Row());
    if (Distance != 0) {
        HideEdit();
        rtl::TryFinally(
            [&] {
                if (std::abs(Distance) > VisibleDataRowCount()) {
                    Invalidate();
                } else {
                    const int lw = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
                    const TGridLayoutEh L = ComputeLayout();
                    const int step = FDefaultRowHeight + lw;
                    const int bottom = std::min(L.Vert.FixedEnd + DataRowCount() * step, L.Vert.ContraStart);
                    const TRect area{0, L.Vert.FixedEnd, ClientWidth(), bottom};
                    ScrollDataRows(-Distance * (FDefaultRowHeight + lw), area);
                    if (IndicatorVisible()) InvalidateDataRow(Row());
                    for (int i = 0; i < FColumns->Count(); ++i) {
                        if (FColumns->Items(i)->HideDuplicates()) {
                            InvalidateDataRow(TitleRowCount());
                            break;
                        }
                    }
                }
            },
            [&] {
                if (FOptions.Contains(dgAlwaysShowEditor)) UpdateEdit();
            });
    }
    InvalidateFooter();
    if (FUpdateNesting == 0) UpdateWindow();
}

// ---------------------------------------------------------------------------------------------
// Temporary record switches

void TCustomDBGridEh::SwitchToDataRow(int DataRow) {
    if (FMemTable) {
        FSavedActiveRecord = FMemTable->ViewActiveRecord();
        FMemTable->SetViewActiveRecord(DataRow);
        FViewRecordSwitched = true;
        return;
    }
    FSavedActiveRecord = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(DataRow);
}

void TCustomDBGridEh::RestoreActiveRecord() {
    if (FViewRecordSwitched) {
        FViewRecordSwitched = false;
        FSavedActiveRecord = -1;
        if (FMemTable) FMemTable->RestoreViewActiveRecord();
        return;
    }
    if (FSavedActiveRecord < 0) return;
    FDataLink->SetActiveRecord(FSavedActiveRecord);
    FSavedActiveRecord = -1;
}

int TCustomDBGridEh::RowRecordCount() const {
    if (!FDataLink->Active()) return 0;
    return FMemTable ? FMemTable->ViewRecordCount() : FDataLink->RecordCount();
}

int TCustomDBGridEh::RecNoOfDataRow(int DataRow) {
    if (!FDataLink->Active()) return 0;
    if (FMemTable) return DataRow + 1;
    const int saved = FDataLink->ActiveRecord();
    int r = 0;
    rtl::TryFinally(
        [&] {
            FDataLink->SetActiveRecord(DataRow);
            r = DataSet()->RecNo();
        },
        [&] { FDataLink->SetActiveRecord(saved); });
    return r;
}

// ---------------------------------------------------------------------------------------------
// Vertical bar

TVertScrollValuesEh TCustomDBGridEh::VertScrollValues() {
    db::TDataSet* ds = DataSet();
    if (!FDataLink->Active() || !ds) return {0, 1, 2, 0};
    if (FMemTable) return RecordViewVertScrollValues();
    // A dataset that cannot number its records may be numbered by the sum list's own list.
    const bool virtualNumbers = !ds->IsSequenced() && FSumList && FSumList->RecordsSequenced();
    if (ds->IsSequenced() || virtualNumbers) {
        TVertScrollValuesEh v;
        v.Min = 1;
        v.Page = VisibleDataRowCount();
        const int total = std::max(virtualNumbers ? FSumList->RecordTotal() : ds->RecordCount(), 0);
        // With every record in view the page spans the whole range, so no thumb is shown, as on a
        // desktop; otherwise the range lets the last record be the thumb's last position.
        v.Max = total <= v.Page ? v.Min + v.Page - 1 : total + v.Page - 1;
        v.Pos = ds->State() >= db::dsInsert && FAppliedVert.Pos >= 0 ? FAppliedVert.Pos
                : virtualNumbers                                     ? FSumList->RecordNumber()
                                                                     : ds->RecNo();
        return v;
    }
    return {0, 4, 0, FDataLink->Bof() ? 0 : FDataLink->Eof() ? 4 : 2};
}

void TCustomDBGridEh::ApplyVertScrollValues(const TVertScrollValuesEh& V) {
    const TScrollBarVisibleModeEh mode = FVertScrollBar->VisibleMode();
    TVertScrollValuesEh shown = V;
    ui::TScrollBar* ext = FVertScrollBar->ExtScrollBar();
    if (!FVertScrollBar->Visible() || ext) shown.Max = shown.Min;
    if (ext && (ext->Min() != std::min(V.Min, V.Max) || ext->Max() != V.Max || ext->PageSize() != V.Page ||
                ext->Position() != V.Pos)) {
        ext->SetPageSize(0);
        ext->SetParams(V.Pos, std::min(V.Min, V.Max), V.Max);
        ext->SetPageSize(std::max(V.Page, 0));
    }
    if (shown == FAppliedVert && mode == FPrevVisibleMode) return;
    const bool nothingToScroll = shown.Min >= shown.Max || shown.Page >= shown.Max - shown.Min;
    ui::TScrollInfo si;
    si.fMask = ui::SIF_ALL;
    if (mode == sbAlwaysShowEh && !ext) {
        si.fMask |= ui::SIF_DISABLENOSCROLL;
        ShowScrollBar(ui::SB_VERT, true);
        // Shown with nothing to scroll, the bar is there but its arrows do nothing.
        EnableScrollBar(ui::SB_VERT, nothingToScroll ? ui::ESB_DISABLE_BOTH : ui::ESB_ENABLE_BOTH);
    } else if (mode != FPrevVisibleMode && nothingToScroll) {
        EnableScrollBar(ui::SB_VERT, ui::ESB_ENABLE_BOTH);
        ShowScrollBar(ui::SB_VERT, false);
    }
    si.nMin = shown.Min;
    si.nMax = shown.Max;
    si.nPage = static_cast<ui::UINT>(std::max(shown.Page, 0));
    si.nPos = shown.Pos;
    SetScrollInfo(ui::SB_VERT, si, true);
    FAppliedVert = shown;
    FPrevVisibleMode = mode;
}

bool TCustomDBGridEh::UpdateVertScrollBar() {
    if (!FDataLink || !HandleAllocated() || !FVertScrollBar) return false;
    const bool before = ScrollBarVisible(ui::SB_VERT);
    ApplyVertScrollValues(VertScrollValues());
    return before != ScrollBarVisible(ui::SB_VERT);
}

// The vertical scroll bar moves through the dataset, not the grid's rows. Needs the focus and an
// active link; dataset errors go on.
void TCustomDBGridEh::WMVScroll(ui::TWMScroll& Message) {
    if (!EnsureGridFocus()) return;
    if (FMemTable) {
        RecordViewVScroll(Message);
        return;
    }
    if (!FDataLink->Active()) return;
    db::TDataSet* ds = DataSet();
    const int code = Message.ScrollCode;
    // Record numbers: the dataset's own, else the sum list's list of the records.
    const bool virtualNumbers = !ds->IsSequenced() && FSumList && FSumList->RecordsSequenced();
    const bool numbered = ds->IsSequenced() || virtualNumbers;
    auto total = [&] { return virtualNumbers ? FSumList->RecordTotal() : ds->RecordCount(); };
    auto number = [&] { return virtualNumbers ? FSumList->RecordNumber() : ds->RecNo(); };
    auto goToNumber = [&](int N) {
        if (virtualNumbers)
            FSumList->GoToRecordNumber(N);
        else
            ds->SetRecNo(N);
    };
    switch (code) {
        case ui::SB_LINEUP: ds->MoveBy(-(FDataLink->ActiveRecord() + 1)); break;
        case ui::SB_LINEDOWN: ds->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
        case ui::SB_PAGEUP: ds->MoveBy(-VisibleDataRowCount()); break;
        case ui::SB_PAGEDOWN: ds->MoveBy(VisibleDataRowCount()); break;
        case ui::SB_THUMBPOSITION: {
            if (FThumbTracked) {
                FThumbTracked = false;
                break;
            }
            const int pos = FullThumbPos(*FVertScrollBar, Message.Pos);
            if (!numbered) {
                switch (pos) {
                    case 0: ds->First(); break;
                    case 1: ds->MoveBy(-VisibleDataRowCount()); break;
                    case 3: ds->MoveBy(VisibleDataRowCount()); break;
                    case 4: ds->Last(); break;
                    default: break;
                }
            } else if (pos > 1) {
                if (pos < total())
                    goToNumber(pos);
                else
                    ds->Last();
            } else {
                ds->First();
            }
            break;
        }
        case ui::SB_THUMBTRACK:
            if (FVertScrollBar->Tracking()) {
                ds->MoveBy(FullThumbPos(*FVertScrollBar, Message.Pos) - number());
                FThumbTracked = true;
            }
            break;
        case ui::SB_TOP: ds->First(); break;
        case ui::SB_BOTTOM: ds->Last(); break;
        default: break;
    }
}

// A record view scrolls its rows as a plain grid does.
void TCustomDBGridEh::RecordViewVScroll(ui::TWMScroll& Message) {
    const TGridLayoutEh L = ComputeLayout();
    const int fixed = FixedRows();
    const int maxTop = std::max(MaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, L).Y, fixed);
    const int shown = std::max(L.Vert.LastWholeCell - TopRow() + 1, 1);
    int top = TopRow();
    switch (Message.ScrollCode) {
        case ui::SB_LINEUP: --top; break;
        case ui::SB_LINEDOWN: ++top; break;
        // A page up ends at the row that was on top: as many rows as fit above it.
        case ui::SB_PAGEUP: top = std::min(top - 1, MaxTopLeft(TGridCoord{0, top}, L).Y); break;
        case ui::SB_PAGEDOWN: top += shown; break;
        case ui::SB_TOP: top = fixed; break;
        case ui::SB_BOTTOM: top = RowCount(); break;
        case ui::SB_THUMBTRACK:
            if (!FVertScrollBar->Tracking()) return;
            top = fixed + FullThumbPos(*FVertScrollBar, Message.Pos) - 1;
            break;
        case ui::SB_THUMBPOSITION: top = fixed + FullThumbPos(*FVertScrollBar, Message.Pos) - 1; break;
        default: return;
    }
    SetTopRow(std::clamp(top, fixed, maxTop));
    UpdateVertScrollBar();
}

void TCustomDBGridEh::WMHScroll(ui::TWMScroll& Message) {
    if (FHorzScrollBar->Tracking() && Message.ScrollCode == ui::SB_THUMBTRACK) {
        ui::TMessage m(ui::WM_HSCROLL, 0, Message.ScrollBar);
        m.WParamLo = ui::SB_THUMBPOSITION;
        m.WParamHiS = Message.Pos;
        ui::TWMScroll s(m);
        TCustomGridEh::WMHScroll(s);
    } else {
        TCustomGridEh::WMHScroll(Message);
    }
    UpdateExtHorzScrollBar();
}

void TCustomDBGridEh::UpdateExtHorzScrollBar() {
    ui::TScrollBar* ext = FHorzScrollBar ? FHorzScrollBar->ExtScrollBar() : nullptr;
    if (!ext || !HandleAllocated()) return;
    const TGridLayoutEh L = ComputeLayout();
    const int fixed = FixedCols();
    const int maxLeft = MaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, L).X;
    const int max = maxLeft > fixed ? 127 : 0;
    // A page wider than the range is refused by the bar: with nothing to scroll it covers it.
    const int page = std::clamp(L.Horz.LastWholeCell - LeftCol() + 1, 0, max + 1);
    const int pos = maxLeft > fixed ? ui::MulDiv(LeftCol() - fixed, 127, maxLeft - fixed) : 0;
    if (ext->Min() == 0 && ext->Max() == max && ext->PageSize() == page && ext->Position() == pos) return;
    ext->SetPageSize(0);
    ext->SetParams(pos, 0, max);
    ext->SetPageSize(page);
}

void TCustomDBGridEh::UpdateEditorPosition() {
    // The titles draw the left edge of the first scrolling column: repaint them when it comes into
    // view or goes out of it.
    if ((FLastTopLeft.X == FixedCols()) != (LeftCol() == FixedCols()))
        for (int r = 0; r < TitleRowCount(); ++r) InvalidateRow(r);
    TCustomGridEh::UpdateEditorPosition();
    UpdateExtHorzScrollBar();
    // The filter row's editor moves with its cell.
    if (FFilterEditing) UpdateFilterEdit(false);
    // Rows scrolled into view may reach the end of what the view has loaded.
    if (FMemTable && FDataLink->Active()) FillRecordViewClient();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
    FLastTopLeft = {LeftCol(), TopRow()};
}

// Up and down reach the records just outside the buffer through the dataset; left and right
// are the base grid's.
void TCustomDBGridEh::ExtendSelectionBy(int Directions) {
    if (!FDataLink->Active()) return;
    if (Directions & ExtendUp) DataSet()->MoveBy(-(FDataLink->ActiveRecord() + 1));
    if (Directions & ExtendDown) DataSet()->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    if (const int sideways = Directions & (ExtendLeft | ExtendRight)) TCustomGridEh::ExtendSelectionBy(sideways);
}

bool TCustomDBGridEh::DoMouseWheelDown(ui::TShiftState Shift, TPoint MousePos) {
    if (!FDataLink->Active()) return true;
    if (!FMemTable) {
        DataSet()->MoveBy(1);
        return true;
    }
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    if (handled) return true;
    const bool ctrl = Shift.Contains(ui::ssCtrl), shift = Shift.Contains(ui::ssShift);
    if (ctrl && shift)
        DataSet()->MoveBy(VisibleDataRowCount());
    else if (shift)
        DataSet()->Next();
    else if (ctrl) {
        // The page below must exist before the rows can scroll to it.
        const int shown = std::max(VisibleDataRowCount(), 1);
        FetchRecordViewRecords(TopRow() + 2 * shown - RowCount());
        RecordViewScrollBy(ui::SB_PAGEDOWN);
    } else
        RecordViewScrollBy(ui::SB_LINEDOWN);
    return true;
}

bool TCustomDBGridEh::DoMouseWheelUp(ui::TShiftState Shift, TPoint MousePos) {
    if (!FDataLink->Active()) return true;
    if (!FMemTable) {
        DataSet()->MoveBy(-1);
        return true;
    }
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    if (handled) return true;
    const bool ctrl = Shift.Contains(ui::ssCtrl), shift = Shift.Contains(ui::ssShift);
    if (ctrl && shift)
        DataSet()->MoveBy(-VisibleDataRowCount());
    else if (shift)
        DataSet()->Prior();
    else
        RecordViewScrollBy(ctrl ? ui::SB_PAGEUP : ui::SB_LINEUP);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saved positions

TCustomDBGridEh::TSavedPosition TCustomDBGridEh::SavePosition() {
    TSavedPosition p;
    db::TDataSet* ds = DataSet();
    if (!ds || !FDataLink->Active()) return p;
    // A record view scrolls its rows itself: only the record counts.
    if (FMemTable) {
        p.Bookmark = ds->GetBookmark();
        return p;
    }
    const int n = FDataLink->RecordCount();
    p.Offset = FDataLink->ActiveRecord() + ((n + 1) % 2) - n / 2;
    ds->MoveBy(-p.Offset);
    p.Bookmark = ds->GetBookmark();
    ds->MoveBy(p.Offset);
    return p;
}

void TCustomDBGridEh::RestorePosition(const TSavedPosition& Position) {
    db::TDataSet* ds = DataSet();
    if (!ds || !FDataLink->Active() || Position.Bookmark.empty()) return;
    ds->GotoBookmark(Position.Bookmark);
    if (!FMemTable) ds->MoveBy(Position.Offset);
}

bool TCustomDBGridEh::LocateText(const WideString& FieldName, const AnsiString& Text, TLocateTextMatchTypeEh MatchType,
                                 TLocateTextDirectionEh Direction, TLocateTextOptionsEh Options,
                                 TLocateTextTreeFindRangeEh TreeFindRange) {
    // One wait bracket for the unit: a wait the search's handlers begin and end later, or one
    // around the search, nests with it and the outermost puts the old cursor back.
    BeginWaitCursor();
    const rtl::TScopeExit endWait([] { EndWaitCursor(); });
    if (FCenter) return FCenter->LocateText(this, FieldName, Text, MatchType, Direction, Options, TreeFindRange);
    if (TDatasetFeaturesEh* f = FeaturesForDataSet(DataSet()))
        return f->LocateText(this, FieldName, TreeFindRange, MatchType, Direction, Options, Text);
    return DefaultGridLocateText(this, FieldName, Text, TreeFindRange, MatchType, Direction, Options);
}

}  // namespace grid
