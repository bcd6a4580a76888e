// The grid's hints: the pause before them, title hints, tool tips of cut titles and data cells,
// the tool-tip window; and the focus messages that repaint what shows the focus.
#include <algorithm>

#include "controls/grid/DBGridEh_PaintPrims.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Forms.h"

namespace grid {

// When the hint data carries a font, the window measures and draws in it. The grid's tool tips
// pass their shared hint font there. The colour is then set to the window-text colour, whatever
// the source font had.
ui::TRect TToolTipsWindow::CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) {
    if (auto* font = static_cast<ui::TFont*>(Data)) Font()->Assign(font);
    Font()->SetColor(ui::clWindowText);
    return ui::THintWindow::CalcHintRect(MaxWidth, Hint, Data);
}

namespace {

// The short part is the text before the first bar: "Name|Longer help" gives "Name". A hint with no
// bar is returned whole.
AnsiString ShortPart(const AnsiString& Hint) {
    const size_t bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(0, bar);
}

// The cell under a client point and what lies there; X < 0 when the point is off the cells.
struct THintCell {
    TGridCoord Cell{-1, -1};
    TCellAreaEh Area;
    TColumnEh* Column = nullptr;
};

}  // namespace

// Created on first use and kept from then on. The tool-tip paths assign into this one font, so it
// holds whatever font the last of them put there.
ui::TFont* TCustomDBGridEh::HintFont() {
    if (!FHintFont) FHintFont.reset(rtl::Create<ui::TFont>());
    return FHintFont.get();
}

// The hint-pause message is answered here alone and never reaches the base handler. The other two
// messages are acted on only after the base has handled them.
void TCustomDBGridEh::DefaultHandler(ui::TMessage& Message) {
    if (Message.Msg == ui::CM_HINTSHOWPAUSE) {
        CMHintShowPause(Message);
        return;
    }
    TCustomGridEh::DefaultHandler(Message);
    if (Message.Msg == ui::WM_IME_STARTCOMPOSITION) ShowInplaceEditor();
    // Button faces drawn in the old colours are drawn again.
    else if (Message.Msg == ui::CM_SYSCOLORCHANGE)
        editors::FlushButtonBitmapCache();
}

// LParam points at the pause the hint waits for; a null pointer means nothing is written.
// Indicator columns, negative rows and cells with no column leave the pause as it was sent.
void TCustomDBGridEh::CMHintShowPause(ui::TMessage& Message) {
    auto* pause = reinterpret_cast<int*>(Message.LParam);
    if (!pause) return;
    const TPoint pos = ScreenToClient(ui::GetCursorPos());
    const TGridCoord cell = MouseCoord(pos.X, pos.Y);
    if (cell.X < FIndicatorColCount || cell.Y < 0) return;
    const TCellAreaEh area = GetCellType(cell.X, cell.Y);
    if (area.DataCol < 0 || area.DataCol >= FColumns->Count()) return;
    TColumnEh* column = FColumns->Items(area.DataCol);
    const TRect r = SingleCellRect(cell.X, cell.Y);
    const TPoint inCell{pos.X - r.Left, pos.Y - r.Top};
    bool processed = false;
    int value = ui::Application()->HintPause();
    // The grid's handler asks first, and the column's handler runs only when the grid's left
    // processed false. Both start from the application's pause.
    if (OnHintShowPause) OnHintShowPause(this, pos, cell, inCell, column, value, processed);
    if (!processed && column->OnHintShowPause)
        column->OnHintShowPause(column, pos, cell, inCell, column, value, processed);
    // When neither handler processed the message, the value they changed is dropped and the
    // application's pause stands. It is cut to zero where a tool tip is to show: data cells of an
    // open dataset, titles with tool tips but no hint of their own, and footers with tool tips.
    if (!processed) {
        value = ui::Application()->HintPause();
        if (area.RowArea == rcaData && FDataLink->Active() && column->ToolTips())
            value = 0;
        else if (area.RowArea == rcaTitle && column->Title()->ToolTips() && column->Title()->Hint().empty())
            value = 0;
        else if (area.RowArea == rcaFooter && column->FooterForIndex(area.DataRow)->ToolTips())
            value = 0;
    }
    *pause = value;
}

// Fills the hint for the cell under the mouse: title hints, cut title texts and cut or hinted
// data cells. Each cell is its own hint area. Leaves the message alone over any other part.
void TCustomDBGridEh::CMHintShow(ui::TCMHintShow& Message) {
    // A nonzero result means the base refused the hint, and the grid adds nothing.
    TCustomGridEh::CMHintShow(Message);
    if (Message.Result != 0 || !Message.HintInfo) return;
    ui::THintInfo& info = *Message.HintInfo;
    const TGridCoord cell = MouseCoord(info.CursorPos.X, info.CursorPos.Y);
    if (cell.X < FIndicatorColCount || cell.Y < 0) return;
    const TCellAreaEh area = GetCellType(cell.X, cell.Y);
    if (area.DataCol < 0 || area.DataCol >= FColumns->Count()) return;
    TColumnEh* column = FColumns->Items(area.DataCol);
    const TRect cellRect = SingleCellRect(cell.X, cell.Y);
    // Each cell is its own hint area: moving to another cell asks again.
    info.CursorRect = cellRect;
    // A title hint wins over the title's tool tip and shows only its short part.
    if (area.RowArea == rcaTitle && !column->Title()->Hint().empty()) {
        info.HintStr = ShortPart(column->Title()->Hint());
        return;
    }
    // No tool tips are offered while a control holds the mouse capture or Ctrl is down; the
    // message keeps what the base put in it.
    if (ui::GetCaptureControl() || ui::GetKeyState(ui::VK_CONTROL) < 0) return;
    // R is the column's right edge at its full width. Right-aligned and centred tips are placed
    // against it.
    const int R = cellRect.Left + column->Width();

    if (area.RowArea == rcaTitle && column->Title()->ToolTips()) {
        TColumnTitleEh* title = column->Title();
        TRect rect = cellRect;
        const int marker = title->SortMarkerAreaWidth();
        // A sort marker wider than two pixels takes its width off the text's right side, so a
        // caption running under the marker counts as cut.
        if (marker > 2) rect.Right -= marker;
        AnsiString caption = title->Caption();
        // With multi-line titles only the leaf caption is measured, in the leaf's band at the
        // bottom of the title. A pointer above that band gets no tip.
        if (FUseMultiTitle && area.DataCol < static_cast<int>(FLeafFieldArr.size()) && FLeafFieldArr[area.DataCol]) {
            THeadTreeNode* leaf = FLeafFieldArr[area.DataCol];
            caption = leaf->Caption;
            rect.Top = cellRect.Bottom - leaf->CellHeight + 1;
            if (info.CursorPos.Y < rect.Top) {
                info.HintStr.clear();
                return;
            }
        }
        const bool vertical = title->Orientation() == tohVertical;
        // Horizontal captions may wrap whenever titles can hold several lines: multi-titles, a set
        // title height or set title lines.
        const bool wrap = !vertical && (FUseMultiTitle || FTitleHeight != 0 || FTitleLines != 0);
        // A vertical caption runs along the cell's height.
        if (vertical) SwapRectSides(rect);
        PlaceToolTip(info, cellRect, rect, R, caption, title->Font(), title->Alignment(), wrap, false);
        return;
    }
    if (area.RowArea == rcaData && FDataLink->Active()) {
        if (area.DataRow >= RowRecordCount()) {
            info.HintStr.clear();
            return;
        }
        paint::TRecordSwitch sw(FMemTable, FDataLink.get(), area.DataRow, FRecordSwitchCount);
        TDBGridEhDataHintParams params;
        params.CursorPos = info.CursorPos;
        params.HintMaxWidth = info.HintMaxWidth;
        params.HintPos = ScreenToClient(info.HintPos);
        params.CursorRect = cellRect;
        params.HintFont = HintFont();
        // The screen's hint font: what a hint window shows when nobody gives it another.
        ui::TFont screenHintFont;
        // The shared font is reset here, since an earlier tool tip may have left a cell's font in
        // it.
        params.HintFont->Assign(&screenHintFont);
        params.HideTimeout = info.HideTimeout;
        params.ReshowTimeout = info.ReshowTimeout;
        const TPoint inCell{info.CursorPos.X - cellRect.Left, info.CursorPos.Y - cellRect.Top};
        bool processed = false;
        if (OnDataHintShow) OnDataHintShow(this, info.CursorPos, cell, inCell, column, params, processed);
        if (!processed && column->OnDataHintShow)
            column->OnDataHintShow(column, info.CursorPos, cell, inCell, column, params, processed);
        // What the handlers set for the area, position, width and timeouts is kept whether or not
        // they processed the message.
        info.CursorRect = params.CursorRect;
        info.HintPos = ClientToScreen(params.HintPos);
        info.HintMaxWidth = params.HintMaxWidth;
        info.HideTimeout = params.HideTimeout;
        info.ReshowTimeout = params.ReshowTimeout;
        // The column's tool tip places and words the hint; what the handlers set beside stays.
        if (!processed && column->ToolTips()) {
            DefaultDataHint(column, cell, area, params, info);
            return;
        }
        info.HintStr = params.HintStr;
        if (processed) {
            // A processed hint shows in the tool-tip window with the font left in params, which
            // the handlers may have replaced.
            info.HintWindowClass = &TToolTipsWindow::StaticClass();
            info.HintData = params.HintFont;
        }
        return;
    }
    if (area.RowArea == rcaFooter) {
        TColumnFooterEh* footer = column->FooterForIndex(area.DataRow);
        if (footer->ToolTips()) {
            PlaceToolTip(info, cellRect, cellRect, R, GetFooterValueText(area.DataRow, column), footer->Font(),
                         footer->Alignment(), footer->WordWrap(), false);
            return;
        }
    }
    info.HintStr.clear();
}

// The text area is narrowed the way the cell is painted, and the text, font and alignment are
// built as for painting. PlaceToolTip then decides whether and where the tip shows.
void TCustomDBGridEh::DefaultDataHint(TColumnEh* Column, TGridCoord Cell, const TCellAreaEh& Area,
                                      TDBGridEhDataHintParams& Params, ui::THintInfo& Info) {
    (void)Area;
    const TRect cellRect = SingleCellRect(Cell.X, Cell.Y);
    TRect rect = cellRect;
    // With edit buttons always shown, their width comes off the right, and a pointer over them
    // shows no tip.
    if (Column->AlwaysShowEditButton()) {
        rect.Right -= Column->EditButtonsWidth();
        if (Info.CursorPos.X >= rect.Right) {
            Info.HintStr.clear();
            return;
        }
    }
    // The text starts where the painter puts it: after the tree's levels and the image.
    if (FDisplayedColumnList->Count() > 0 && FDisplayedColumnList->Items(0) == Column) rect.Left += TreeIndentWidth();
    if (Column->ShowImageAndText() && Column->ImageList()) rect.Left += Column->ImageList()->Width() + 5;
    const TColumnCellKindEh kind = Column->CellKind();
    ui::TFont* font = HintFont();
    font->Assign(Column->Font());
    TColCellParamsEh* params = FColCellParams.get();
    Column->FillColCellParams(params);
    params->Col = Cell.X;
    params->Row = Cell.Y;
    params->Font = font;
    params->Alignment = kind == cckImage || kind == cckCheckBox ? db::taLeftJustify : Column->Alignment();
    params->Text = CellHintText(Column);
    params->Background = Column->Color();
    params->State = TGridDrawState{};
    // The grid's and the column's cell parameters may change the font, background, state and text,
    // as they do for the painted cell.
    GetCellParams(Column, font, params->Background, params->State);
    Column->GetColCellParams(false, params);
    // Wrapping counts only when the rectangle holds two lines. With a "W" 16 pixels high, the
    // height must exceed 31.
    const bool wrap = Column->WordWrap() && rect.Height() > MeasureText(this, font, "W").cy * 2 - 1;
    const bool always = kind == cckImage || kind == cckCheckBox;
    Params.HintFont = font;
    PlaceToolTip(Info, cellRect, rect, cellRect.Left + Column->Width(), params->Text, font, params->Alignment, wrap,
                 always);
}

// The text is measured in Font on the grid's canvas, and the canvas font is restored after. The
// tip shows when the text overflows Rect, when a right-aligned rectangle is cut, or when Always is
// set; otherwise the hint is cleared. Empty text or a rectangle with no width never shows.
void TCustomDBGridEh::PlaceToolTip(ui::THintInfo& Info, const TRect& Cell, TRect Rect, int R, const AnsiString& Text,
                                   ui::TFont* Font, TAlignment Alignment, bool WordWrap, bool Always) {
    Info.CursorRect = Cell;
    if (Text.empty() || Rect.Width() <= 0) {
        Info.HintStr.clear();
        return;
    }
    ui::TCanvas* C = Canvas();
    ui::TFont saved;
    saved.Assign(C->Font());
    C->SetFont(Font);
    int w = 0;
    bool fits = false;
    if (WordWrap) {
        // Wrapped text is measured at the rectangle's width less the text margin, never below one
        // pixel, and fits when its height does.
        TRect calc{0, 0, std::max(Rect.Width() - FCellTextMargin, 1), 0};
        C->DrawText(Text, calc, ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_NOPREFIX);
        w = calc.Width();
        fits = calc.Height() <= Rect.Height();
    } else {
        w = C->TextWidth(Text);
        fits = w + FCellTextMargin <= Rect.Width();
    }
    C->SetFont(&saved);
    // Cut means the rectangle ends more than two pixels short of R.
    const bool cut = Alignment == db::taRightJustify && Rect.Right < R - 2;
    if (fits && !cut && !Always) {
        Info.HintStr.clear();
        return;
    }
    // The tip lies over the cell's text: one pixel left of it, and one pixel up, or two in a flat
    // grid.
    const int top = Rect.Top - (Flat() ? 2 : 1);
    int x = Rect.Left - 1;
    // Right-aligned, R = 200 and w = 80 give x = 114. Centred, with Rect.Left = 100 as well, x =
    // 200 - 40 - 48 - 5 = 107.
    if (Alignment == db::taRightJustify)
        x = R - w - 6;
    else if (Alignment == db::taCenter)
        x = R - (w - w / 2) - (R - Rect.Left - 4) / 2 - 5;
    Info.HintStr = Text;
    Info.HintPos = ClientToScreen(TPoint{x, top});
    if (WordWrap) Info.HintMaxWidth = Rect.Width() - 4;
    // TToolTipsWindow::CalcHintRect reads this font back from the hint data.
    HintFont()->Assign(Font);
    Info.HintWindowClass = &TToolTipsWindow::StaticClass();
    Info.HintData = HintFont();
}

// ---------------------------------------------------------------------------------------------
// Focus

void TCustomDBGridEh::WMSetFocus(ui::TWMSetFocus& Message) {
    // In row-select mode the current row is repainted before the base takes the focus.
    if (FOptions.Contains(dgRowSelect) && FDataLink->Active()) InvalidateDataRow(Row());
    TCustomGridEh::WMSetFocus(Message);
    // Coming back to a grid whose filter row is being edited returns to that editing, once the
    // form has settled which control it made active.
    if (FFilterEditing && FFilterEdit && FFilterEdit->Visible() &&
        !(FFilterEdit->HandleAllocated() && reinterpret_cast<ui::HWND>(Message.FocusedWnd) == FFilterEdit->Handle()))
        ui::PostMessage(Handle(), CM_FOCUSFILTEREDIT, 0, 0);
    if (GridOrEditorFocused() != FWasFocused) FocusChanged();
}

void TCustomDBGridEh::CheckFocusChanged() {
    if (GridOrEditorFocused() != FWasFocused) FocusChanged();
}

// The window losing the focus still has it while it is told, so the state to come is the target's.
void TCustomDBGridEh::CheckFocusChanged(ui::HWND To) {
    // The target counts as focused only when it is the grid's own window or the cell editor's
    // window; a null target does not.
    TInplaceEdit* ed = InplaceEditor();
    const bool focused =
        To && ((HandleAllocated() && To == Handle()) || (ed && ed->HandleAllocated() && To == ed->Handle()));
    if (focused == FWasFocused) return;
    FocusChanged();
    // Records the target's state over what FocusChanged read from the window still holding the
    // focus.
    FWasFocused = focused;
}

void TCustomDBGridEh::FocusChanged() {
    // With everything selected the whole control repaints. With a partial selection the grid does.
    // With none, only the current row below repaints.
    if (FSelectionType == gstAll) {
        Invalidate();
    } else if (FSelectionType != gstNon) {
        // The selection's colours follow the focus: its rows and columns repaint.
        InvalidateGrid();
    }
    if (FDataLink->Active()) InvalidateDataRow(Row());
    FWasFocused = GridOrEditorFocused();
}

}  // namespace grid
