// The data grid's paint cycle, cell frames and backgrounds, the indicator column and the drawing
// helpers the cell painters share.
#include <algorithm>
#include <functional>

#include "controls/grid/DBGridEh_PaintPrims.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/Themes.h"

namespace grid {

using ui::TCanvas;
using ui::TColor;

namespace paint {

// Marker smNoneEh draws nothing; smDownEh takes image 0 of the sort marker list and any other
// marker takes image 1.
void DrawSortGlyph(TCanvas* Canvas, int X, int Y, TSortMarkerEh Marker) {
    if (Marker == smNoneEh) return;
    SortMarkerImages()->Draw(Canvas, X, Y, Marker == smDownEh ? 0 : 1, true);
}

}  // namespace paint

// ---------------------------------------------------------------------------------------------
// Paint cycle

void TCustomDBGridEh::Paint() {
    if (PaintLocked()) return;
    // The duplicate flags are only built when at least one column hides duplicates; the scan stops
    // at the first such column.
    bool hides = false;
    for (int i = 0; i < FColumns->Count() && !hides; ++i) hides = FColumns->Items(i)->HideDuplicates();
    if (hides) {
        // Each column gets one flag per visible data row plus two, with a negative count clamped
        // to zero: 20 visible rows give 22 flags. DrawDefaultDataCell reads the flag one row past
        // the painted one, so the extra room keeps that index in range.
        const size_t rows = static_cast<size_t>(std::max(VisibleDataRowCount(), 0) + 2);
        FDuplicateLineFlags.assign(static_cast<size_t>(FColumns->Count()), std::vector<bool>(rows, false));
    } else {
        FDuplicateLineFlags.clear();
    }
    // Group cells note that they were painted in this paint.
    std::function<void(THeadTreeNode*)> unpaint = [&](THeadTreeNode* First) {
        // Each level's siblings form a ring, so the walk stops when it comes back to First;
        // children are cleared recursively before the next sibling.
        if (!First) return;
        THeadTreeNode* n = First;
        do {
            n->Painted = false;
            unpaint(n->FirstChild);
            n = n->NextSibling;
        } while (n != First);
    };
    unpaint(FHeadTree->FirstChild);
    // The cache is rebuilt on every paint. The flag is cleared first so that PaintValues reads the
    // columns themselves rather than last paint's values.
    FPaintColumnsTaken = false;
    FPaintColumns.clear();
    for (int i = 0; i < FColumns->Count(); ++i) FPaintColumns.push_back(PaintValues(i));
    // The flag stays true only while the base paint runs, so cell painters get the cached values.
    // Outside a paint, PaintValues reads the column again.
    const rtl::TScopedValue<bool> taken(FPaintColumnsTaken, true);
    TCustomGridEh::Paint();
}

bool TCustomDBGridEh::NeedsDoubleBufferedPaint() const {
    // Buffering is wanted for themed, non-flat grids with 3D fixed cells, or for tree mode with
    // row lines.
    if (editors::ThemesActive() && !Flat() && FOptionsEh.Contains(dghFixed3D)) return true;
    return TreeViewMode() && FOptions.Contains(dgRowLines);
}

void TCustomDBGridEh::PaintWindow(ui::HDC DC) {
    if (PaintLocked()) return;
    // Once wanted, buffering stays for the grid's life.
    if (!FDoubleBufferedPaint && !NoDoubleBuffering && NeedsDoubleBufferedPaint()) FDoubleBufferedPaint = true;
    // Painting goes straight to DC when buffering is off or when WMPaint found a context in the
    // message.
    if (!FDoubleBufferedPaint || FPaintIntoGivenDC) {
        TCustomGridEh::PaintWindow(DC);
        return;
    }
    const TRect client = GetClientRect();
    TRect dirty;
    // Only the part of the clip that lies inside the client area is painted; an empty intersection
    // paints nothing.
    if (!ui::IntersectRect(dirty, DC->ClipRect(), client)) return;
    if (!FPaintBuffer) FPaintBuffer = std::make_unique<ui::TBitmap>();
    // The buffer only grows, each side to the larger of its size and the client's: an 800x300
    // buffer and a 600x400 client give 800x400.
    if (FPaintBuffer->Width() < client.Width() || FPaintBuffer->Height() < client.Height())
        FPaintBuffer->SetSize(std::max(FPaintBuffer->Width(), client.Width()),
                              std::max(FPaintBuffer->Height(), client.Height()));
    ui::TRasterSurface& raster = FPaintBuffer->Surface();
    // The dirty part lands at the buffer's top-left; the window's clip, moved there, keeps the
    // painters from drawing what the blit would not show.
    const TRect image = ui::Rect(0, 0, dirty.Width(), dirty.Height());
    ui::TRegion clip(image);
    ui::TRegion windowClip;
    if (DC->GetClipRgn(windowClip)) {
        const ui::TPoint org = DC->ViewportOrg();
        // The window's clip region is shifted by the negated viewport origin and dirty corner so
        // that it lines up with the buffer image.
        windowClip.Offset(-org.X - dirty.Left, -org.Y - dirty.Top);
        clip.Intersect(windowClip);
    }
    TCanvas memory(&raster);
    // Painters draw in client coordinates; the negative origin maps them into the buffer. With a
    // dirty rect at (120,40), client point (120,40) lands at buffer (0,0).
    memory.SetViewportOrgEx(-dirty.Left, -dirty.Top);
    memory.SelectClipRgn(&clip);
    // The background is erased into the buffer before the cells are painted over it.
    Perform(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(&memory), reinterpret_cast<ui::LPARAM>(&memory));
    TCustomGridEh::PaintWindow(&memory);
    // Only the dirty-sized image is copied back, to the dirty rectangle.
    DC->BlitSurface(dirty, raster, image, ui::SRCCOPY);
}

// A context that comes with the message (PaintTo, printing) is drawn into as it stands: it is
// no window to flicker, and its owner may read back what was drawn on it.
void TCustomDBGridEh::WMPaint(ui::TWMPaint& Message) {
    // The flag is true only for the length of this message, and only when the message carries a
    // context.
    const rtl::TScopedValue<bool> given(FPaintIntoGivenDC, Message.DC != 0);
    TCustomGridEh::WMPaint(Message);
}

const TCustomDBGridEh::TColumnPaintValues& TCustomDBGridEh::PaintValues(int DataCol) {
    // During a paint the cached values are returned. A column index past the cache falls through
    // to a fresh read.
    if (FPaintColumnsTaken && DataCol < static_cast<int>(FPaintColumns.size()))
        return FPaintColumns[static_cast<size_t>(DataCol)];
    TColumnEh* c = FColumns->Items(DataCol);
    // Outside a paint every call overwrites the same scratch record, so a caller must not keep two
    // results at once.
    TColumnPaintValues& v = FPaintColumnScratch;
    v.Font = c->Font();
    v.Color = c->Color();
    v.Alignment = c->Alignment();
    v.Kind = c->CellKind();
    v.Layout = c->Layout();
    v.ReadOnly = c->ReadOnly();
    v.TextEditing = c->TextEditing();
    v.HighlightRequired = c->HighlightRequired();
    v.AlwaysShowEditButton = c->AlwaysShowEditButton();
    v.WordWrap = c->WordWrap();
    v.EndEllipsis = c->EndEllipsis();
    return v;
}

bool TCustomDBGridEh::IsCurrentDataRow(int DataRow) const {
    // A record view compares with its own current record. Otherwise the active record saved by
    // DrawDataCell, while a record switch moved the link, wins over the link's own; -1 means none
    // is saved.
    if (FMemTable) return DataRow == FMemTable->ViewCurrentRecord();
    return DataRow == (FSavedActiveRecord >= 0 ? FSavedActiveRecord : FDataLink->ActiveRecord());
}

bool TCustomDBGridEh::GridOrEditorFocused() const {
    // The in-place editor counts too, so a cell keeps its focused colours while its editor is
    // being typed into.
    if (Focused()) return true;
    TInplaceEdit* ed = InplaceEditor();
    return ed && ed->Focused();
}

// ---------------------------------------------------------------------------------------------
// Frames and backgrounds

bool TCustomDBGridEh::IsCellDrawn3D(int ACol, int ARow, TGridDrawState State) const {
    // c and r are data coordinates: a negative c is an indicator column and a negative r a title
    // row. With one of each, cell (0,3) gives c = -1.
    const int c = ACol - FIndicatorColCount;
    const int r = ARow - TitleRowCount();
    // The cases are tried in a fixed order: fixed cells, then footer, then data, then frozen
    // columns. The first one that holds decides.
    bool result = false;
    const int dataRows = DataRowCount();
    if (State.Contains(gdFixed) && FOptionsEh.Contains(dghFixed3D) && (c < 0 || r < 0))
        result = true;
    else if (FOptionsEh.Contains(dghFooter3D) && FFooterRowCount > 0 && r >= dataRows)
        result = true;
    else if (FOptionsEh.Contains(dghData3D) && !State.Contains(gdFixed) && r < dataRows)
        result = true;
    else if (FOptionsEh.Contains(dghFrozen3D) && c >= 0 && r >= 0 && c < FFrozenCols && r < dataRows)
        result = true;
    // The last title row (r == -1) is drawn flat when the filter row is shown and the column can
    // be filtered.
    if (result && r == -1 && FilterRowVisible() && ColumnFilterable(c)) result = false;
    return result;
}

bool TCustomDBGridEh::IsCellThemed(int, int, bool Drawn3D) const {
    // Column and row are not used: only themes, flatness and the 3D state decide.
    return editors::ThemesActive() && !Flat() && Drawn3D;
}

void TCustomDBGridEh::FillCellBackground(bool Themed, const TRect& ARect, bool Drawn3D, const TRect& ClipRect,
                                         bool Highlighted, bool Pressed) {
    TCanvas* C = Canvas();
    // ClipRect is used only when it has area; the callers here pass an empty rect, so ARect is
    // filled.
    const bool clipped = ClipRect.Width() > 0 && ClipRect.Height() > 0;
    if (Themed && Drawn3D) {
        if (Flat()) {
            editors::FillGradientVertical(C, clipped ? ClipRect : ARect, ui::MixColors(ui::clBtnFace, ui::clWhite, 10),
                                          ui::MixColors(ui::clBtnFace, ui::clBlack, 5));
            C->Brush()->SetStyle(ui::bsClear);
        } else {
            C->FillRect(clipped ? ClipRect : ARect);
            // A highlighted or pressed cell gets the pressed button look, any other cell the hot
            // look.
            const auto detail = ui::TThemeServices::GetElementDetails((Highlighted || Pressed) ? ui::ttbButtonPressed
                                                                                               : ui::ttbButtonHot);
            ui::ThemeServices().DrawElement(C, detail, ARect, clipped ? &ClipRect : nullptr);
        }
    } else if (Flat() && editors::ThemesActive() && Drawn3D) {
        // Flat grids with themes get a vertical gradient from the button highlight to the current
        // brush colour.
        editors::FillGradientVertical(C, clipped ? ClipRect : ARect, ui::clBtnHighlight, C->Brush()->Color());
    } else {
        C->FillRect(clipped ? ClipRect : ARect);
    }
}

void TCustomDBGridEh::DrawCellFrame(const TRect& ARect, bool RightEdge, bool LeftEdge, bool Highlighted, bool Pressed) {
    TCanvas* C = Canvas();
    TRect r = ARect;
    // Highlighted or pressed cells get a sunken inner edge, others a raised one.
    const unsigned edge = (Highlighted || Pressed) ? ui::BDR_SUNKENINNER : ui::BDR_RAISEDINNER;
    if (!Flat()) {
        if (RightEdge && LeftEdge) {
            ui::DrawEdge(C, r, edge, ui::BF_RECT);
        } else {
            ui::DrawEdge(C, r, edge, LeftEdge ? ui::BF_TOPLEFT : ui::BF_TOP);
            // r is reset so that the second edge is drawn against the cell's own rect.
            r = ARect;
            ui::DrawEdge(C, r, edge, RightEdge ? ui::BF_BOTTOMRIGHT : ui::BF_BOTTOM);
        }
        return;
    }
    ui::TPen* pen = C->Pen();
    const TColor penColor = pen->Color();
    // In flat mode the bottom row of pixels, and with RightEdge the right column, are painted in
    // the brush colour; only the top edge and, with LeftEdge, the left edge are raised or sunk.
    pen->SetColor(C->Brush()->Color());
    C->MoveTo(ARect.Left, ARect.Bottom - 1);
    C->LineTo(ARect.Right, ARect.Bottom - 1);
    if (RightEdge) {
        C->MoveTo(ARect.Right - 1, ARect.Top);
        C->LineTo(ARect.Right - 1, ARect.Bottom);
    }
    pen->SetColor(penColor);
    ui::DrawEdge(C, r, edge, LeftEdge ? ui::BF_TOPLEFT : ui::BF_TOP);
}

// ---------------------------------------------------------------------------------------------
// Indicator column


void TCustomDBGridEh::DrawIndicatorCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State,
                                        const TRect& ARect) {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(FixedColor());
    const bool is3D = IsCellDrawn3D(ACol, ARow, State);
    const bool themed = IsCellThemed(ACol, ARow, is3D);
    const TRect inner = paint::InnerCellRect(ARect, themed, is3D, Flat());
    const bool recNo = FOptionsEh.Contains(dghShowRecNo);
    // The glyph strip is 11 px wide, narrowed to 9 px with no shift when record numbers are shown.
    // A 40 px cell then gets its number centred in the left 31 px.
    int glyphWidth = FOptions.Contains(dgIndicator) ? 11 : 0;
    int glyphShift = 1;
    if (recNo) {
        if (glyphWidth == 11) glyphWidth = 9;
        glyphShift = 0;
    }
    bool highlighted = false;
    bool pressed = false;
    TColor color = FixedColor();
    auto writeNumber = [&](int Number, bool Empty) {
        ui::TFont* f = C->Font();
        // Each call shrinks the canvas font by one point; the callers reset the font with SetFont
        // just before, so the shrink does not build up.
        f->SetSize(f->Size() - 1);
        // Numbers below 1, and the row being inserted, show no text.
        const AnsiString text = (Number < 1 || Empty) ? AnsiString() : AnsiString(std::to_string(Number));
        grid::WriteCellText(C, TRect{ARect.Left, ARect.Top, ARect.Right - glyphWidth, ARect.Bottom}, false, 0, 0, text,
                            db::taCenter, editors::tlCenter, true, false, 0, 0, false);
    };

    if (Area.RowArea == rcaTitle) {
        // Select-all shows the indicator title in selected colours.
        if (FSelectionType == gstAll)
            highlighted = GetSelectedFixedCellColors(ACol, ARow, C->Font(), color, true, Area);
        C->Brush()->SetColor(color);
        // The indicator title looks pressed while its menu is open or the press is tracked.
        pressed = (FPressedTitleCol == ACol && FTitleBtnDown) || (FIndicatorTitlePressed && ARow == 0);
        FillCellBackground(themed, inner, is3D, TRect{}, highlighted, pressed);
        // The drop-down sign takes the right 12 px of the first title row, moved 2 px right and
        // down while pressed.
        if (ARow == 0 && FIndicatorTitle->ShowDropDownSign()) {
            const int shift = pressed ? 2 : 0;
            DrawDropDownSign(highlighted,
                             TRect{ARect.Right + shift - 12, ARect.Top + shift, ARect.Right, ARect.Bottom});
        }
    } else if (Area.RowArea == rcaData && FDataLink->Active()) {
        db::TDataSet* ds = DataSet();
        const bool current = IsCurrentDataRow(Area.DataRow);
        bool selected = false;
        int recNoValue = 0;
        // Indicator cells show selection only for multi-select with record or select-all
        // selection.
        const bool selectable =
            FOptions.Contains(dgMultiSelect) && (FSelectionType == gstRecordBookmarks || FSelectionType == gstAll);
        // The record is visited only for what the cell shows of it.
        if (Area.DataRow < RowRecordCount() && (selectable || recNo)) {
            // The switch moves the link onto this row for the scope, so Bookmark and RecNo
            // describe the painted record.
            paint::TRecordSwitch sw(FMemTable, FDataLink.get(), Area.DataRow, FRecordSwitchCount);
            // Select-all holds every record without listing them.
            selected = selectable && FSelection->CellSelected(-1, ds->Bookmark());
            // A record view numbers rows from 1 by their position; otherwise the dataset's RecNo
            // is used.
            if (recNo) recNoValue = FMemTable ? Area.DataRow + 1 : ds->RecNo();
        }
        C->SetFont(Font());
        // With themes, the current row's indicator is darkened by a 10 mix with black.
        if (current && editors::ThemesActive()) color = ui::MixColors(color, ui::clBlack, 10);
        if (selected) highlighted = GetSelectedFixedCellColors(ACol, ARow, C->Font(), color, true, Area);
        C->Brush()->SetColor(color);
        FillCellBackground(themed, inner, is3D, TRect{}, highlighted, false);
        if (FOptions.Contains(dgIndicator) && current) {
            // Edit shows kind 2 and insert kind 3. Browse shows 1 when selected, 4 during an
            // incremental search, else 0; any other state keeps 0.
            int kind = 0;
            if (ds->State() == db::dsEdit)
                kind = 2;
            else if (ds->State() == db::dsInsert)
                kind = 3;
            else if (ds->State() == db::dsBrowse)
                kind = selected ? 1 : (FIncSearchActive ? 4 : 0);
            DrawIndicatorGlyph(kind, glyphShift, TRect{ARect.Right - glyphWidth, ARect.Top, ARect.Right, ARect.Bottom});
            // FIndicatorRow remembers the grid row that shows the glyph. It is cleared when that
            // row is later painted without it.
            FIndicatorRow = ARow;
        } else if (ARow == FIndicatorRow) {
            FIndicatorRow = -1;
        }
        if (recNo) writeNumber(recNoValue, current && ds->State() == db::dsInsert);
    } else {
        if (FSelectionType == gstAll)
            highlighted = GetSelectedFixedCellColors(ACol, ARow, C->Font(), color, true, Area);
        C->Brush()->SetColor(color);
        FillCellBackground(themed, inner, is3D, TRect{}, highlighted, false);
        // Only the first footer row shows a number: the record count, or 0 when the link is
        // inactive.
        if (recNo && Area.RowArea == rcaFooter && Area.DataRow == 0) {
            C->SetFont(Font());
            writeNumber(FDataLink->Active() ? DataSet()->RecordCount() : 0, false);
        }
    }
    // Themed 3D cells already got their look from the theme; only unthemed ones get a frame,
    // without a right edge when flat with themes.
    if (is3D && !themed) {
        C->Brush()->SetColor(color);
        DrawCellFrame(ARect, !(Flat() && editors::ThemesActive()), true, highlighted, pressed);
    }
}

void TCustomDBGridEh::DrawIndicatorGlyph(int Kind, int XOffset, const TRect& ARect) {
    // Kinds outside 0..4 draw nothing.
    if (Kind < 0 || Kind > 4) return;
    TCanvas* C = Canvas();
    const int x = XOffset + (ARect.Left + ARect.Right - paint::IndicatorGlyphWidth) / 2;
    const int y = (ARect.Top + ARect.Bottom - paint::IndicatorGlyphHeight) / 2;
    // With themes, kinds 0, 1 and 4 are drawn as a gradient arrow; editing and inserting always
    // use the image list.
    if (editors::ThemesActive() && (Kind == 0 || Kind == 1 || Kind == 4)) {
        ui::TPoint pts[22];
        for (int k = 0; k <= 10; ++k) {
            // Row k runs from 0 to right+1, so rows 0..10 are 1,2,3,4,5,6,5,4,3,2,1 px wide: a
            // right-pointing triangle 11 rows tall.
            const int right = k <= 5 ? k : (k <= 9 ? 10 - k : 0);
            pts[2 * k] = {0, k};
            pts[2 * k + 1] = {right + 1, k};
        }
        // The default arrow is dark shadow over a darker mix; a selected record's arrow is white,
        // and the search arrow is one flat colour.
        TColor base = ui::cl3DDkShadow, dark = ui::MixColors(ui::cl3DDkShadow, ui::clBlack, 30);
        if (Kind == 1) {
            base = ui::clWhite;
            dark = ui::MixColors(ui::clWhite, ui::clBlack, 7);
        } else if (Kind == 4) {
            base = dark = IncSearchHighlightColor;
        }
        // The segments run from the second colour at the top to the first at the bottom.
        editors::DrawGradientSegments(C, ui::TPoint{x, y}, pts, base, dark, 21);
        return;
    }
    // The image list's entry for each kind: current, current and selected, editing, inserting, searching.
    static constexpr int Entries[5] = {0, 5, 1, 2, 6};
    ui::TCustomImageList* images = IndicatorImages();
    images->Draw(C, XOffset + (ARect.Left + ARect.Right - images->Width()) / 2,
                 (ARect.Top + ARect.Bottom - images->Height()) / 2, Entries[Kind], true);
}

void TCustomDBGridEh::DrawDropDownSign(bool Highlighted, const TRect& ARect) {
    TCanvas* C = Canvas();
    const TColor base = Highlighted ? ui::clWhite : ui::cl3DDkShadow;
    // The 7 px sign is centred and moved one pixel right.
    const int x = (ARect.Left + ARect.Right - 7) / 2 + 1;
    const int y = (ARect.Top + ARect.Bottom - 7) / 2;
    if (editors::ThemesActive()) {
        ui::TPoint pts[8];
        for (int i = 0; i < 4; ++i) {
            // Rows 0..3 span i to 8-i, 8, 6, 4 and 2 px long, giving a downward triangle.
            pts[2 * i] = {i, i};
            pts[2 * i + 1] = {8 - i, i};
        }
        editors::DrawGradientSegments(C, ui::TPoint{x, y}, pts, base,
                                      ui::MixColors(base, ui::clBlack, Highlighted ? 7 : 30), 7);
    } else {
        ui::TCustomImageList* images = SortMarkerImages();
        // Without themes, entry 2 of the sort marker images stands for the sign.
        images->Draw(C, (ARect.Left + ARect.Right - images->Width()) / 2,
                     (ARect.Top + ARect.Bottom - images->Height()) / 2, 2, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Colour rules

bool TCustomDBGridEh::GetSelectedFixedCellColors(int ACol, int ARow, ui::TFont* AFont, TColor& Color, bool Selected,
                                                 const TCellAreaEh& Area) {
    // A style decides on its own. The indicator column takes precedence over the row area when the
    // area is mapped.
    if (TDBGridEhStyle* style = FStyle) {
        TFixedCellAreaEh a = fcaOther;
        if (Area.ColArea == ccaIndicator)
            a = fcaIndicator;
        else if (Area.RowArea == rcaTitle)
            a = fcaTitle;
        else if (Area.RowArea == rcaFilter)
            a = fcaFilter;
        else if (Area.RowArea == rcaFooter)
            a = fcaFooter;
        return style->GetSelectedFixedCellColors(this, ACol, ARow, AFont, Color, Selected, a);
    }
    // Without a style only selected cells change; the data area never does.
    if (!Selected) return false;
    // Indicator, title and filter cells get one fixed dark colour with a white font.
    if (Area.ColArea == ccaIndicator || Area.RowArea == rcaTitle || Area.RowArea == rcaFilter) {
        Color = ui::TColor(4210752);
        AFont->SetColor(ui::clWhite);
        return true;
    }
    if (Area.RowArea == rcaFooter) {
        // Footer cells take the highlight colours while the grid or its editor has focus.
        // Otherwise only the background turns button face and the font is left as it was.
        if (GridOrEditorFocused()) {
            Color = ui::clHighlight;
            AFont->SetColor(ui::clHighlightText);
        } else {
            Color = ui::clBtnFace;
        }
        return true;
    }
    return false;
}

bool TCustomDBGridEh::IsCellSelected(int ACol, int ARow, int DataCol) {
    // Select-all marks every cell, fixed ones included; no selection marks none.
    if (FSelectionType == gstAll) return true;
    if (FSelectionType == gstNon) return false;
    const TCellAreaEh area = GetCellType(ACol, ARow);
    // Outside the data rows only data columns under column selection can be selected, asked with
    // an empty bookmark.
    if (area.RowArea != rcaData)
        return ACol >= FIndicatorColCount && FSelectionType == gstColumns &&
               FSelection->CellSelected(DataCol, db::TBookmark{});
    if (!FDataLink->Active() || area.DataRow < 0 || area.DataRow >= RowRecordCount()) return false;
    // Indicator cells of data rows count only under record selection, where they are asked with
    // column -1.
    if (ACol < FIndicatorColCount && FSelectionType != gstRecordBookmarks) return false;
    paint::TRecordSwitch sw(FMemTable, FDataLink.get(), area.DataRow, FRecordSwitchCount);
    return FSelection->CellSelected(ACol < FIndicatorColCount ? -1 : DataCol, DataSet()->Bookmark());
}

bool TCustomDBGridEh::GetDataCellHighlight(int DataCol, int DataRow, ui::TFont* AFont, TColor& Color,
                                           TGridDrawState State) {
    // A style gets grid coordinates as well as data ones: the data column mapped to the grid and
    // the data row plus the title rows.
    if (TDBGridEhStyle* style = FStyle)
        return style->GetDataCellHighlight(this, DataToGridCol(DataCol), DataRow + TitleRowCount(), DataCol, DataRow,
                                           State, AFont, Color);
    const bool linkActive = FDataLink->Active();
    bool selected = false;
    if (linkActive) {
        if (FSelectionType == gstAll)
            selected = true;
        else if (FSelectionType == gstRecordBookmarks)
            selected = FSelectedRecords->CurrentRowSelected();
        else if (FSelectionType == gstColumns)
            selected = FSelection->CellSelected(DataCol, db::TBookmark{});
        else if (FSelectionType == gstRectangle)
            selected = FSelection->CellSelected(DataCol, DataSet()->Bookmark());
    }
    const bool currentRow = linkActive && IsCurrentDataRow(DataRow);
    const bool currentCol = DataToGridCol(DataCol) == Col();
    bool stateSelected = State.Contains(gdSelected);
    bool rowHighlight = false;
    bool highlighted = false;
    if (!selected) {
        const bool highlight = Focused() && FOptionsEh.Contains(dghHighlightFocus);
        // Row highlight paints the other cells of the current row as selected, but only when
        // nothing is selected.
        if (FOptionsEh.Contains(dghRowHighlight) && currentRow && !currentCol && FSelectionType == gstNon) {
            rowHighlight = true;
            stateSelected = true;
        }
        const bool candidate = stateSelected || (currentRow && FOptions.Contains(dgRowSelect));
        const bool shown = FOptions.Contains(dgAlwaysShowSelection) || highlight || rowHighlight;
        // While updates are nested, only row-select mode shows highlight.
        highlighted = candidate && shown && (FUpdateNesting == 0 || FOptions.Contains(dgRowSelect));
    } else {
        highlighted = true;
    }
    if (!highlighted) return false;
    // Example: row highlight on, current row, another column, no focus and no always-show option.
    // The cell counts as highlighted but fails the current-column test, so it gets button face.
    if (GridOrEditorFocused()) {
        Color = ui::clHighlight;
        AFont->SetColor(ui::clHighlightText);
    } else if (currentRow && (currentCol || FOptions.Contains(dgRowSelect)) &&
               (FOptions.Contains(dgAlwaysShowSelection) || rowHighlight)) {
        Color = ui::clBtnShadow;
        AFont->SetColor(ui::clHighlightText);
    } else {
        Color = ui::clBtnFace;
    }
    return true;
}

}  // namespace grid
