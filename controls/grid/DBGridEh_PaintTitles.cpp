// Title cells: captions, pressed buttons, sort-marker glyphs and numbers, the group cells of
// multi-level titles, and the filter row's plain cells.
#include <algorithm>
#include <string>

#include "controls/grid/DBGridEh_PaintPrims.h"

namespace grid {

using ui::TCanvas;
using ui::TColor;

// Paints one title cell in a fixed order: background, caption or image, sort glyph and sort
// number, frame, and then the group cells above it. Filter-row cells are handed to DrawFilterCell.
// With multi-level titles, only the bottom leaf part of ARect is laid out here. The rows above it
// belong to DrawTitleGroupCells.
void TCustomDBGridEh::DrawTitleCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State,
                                    const TRect& ARect) {
    if (Area.RowArea == rcaFilter) {
        DrawFilterCell(ACol, ARow, Area, State, ARect);
        return;
    }
    TCanvas* C = Canvas();
    const bool is3D = IsCellDrawn3D(ACol, ARow, State);
    const bool themed = IsCellThemed(ACol, ARow, is3D);
    const bool flatThemed = Flat() && editors::ThemesActive();
    TColumnEh* column = FColumns->Items(Area.DataCol);
    TColumnTitleEh* title = column->Title();
    C->SetFont(title->Font());
    TColor cellColor = title->Color();
    C->Brush()->SetColor(cellColor);
    bool highlighted = false;

    // The pressed look applies only while the title button is held down on this very column.
    const bool pressed = FPressedTitleCol == ACol && FTitleBtnDown;
    THeadTreeNode* leaf = nullptr;
    // Leaves are indexed by data column; a column past the array's end is painted as a
    // single-level title.
    if (FUseMultiTitle && Area.DataCol < static_cast<int>(FLeafFieldArr.size())) leaf = FLeafFieldArr[Area.DataCol];
    TRect leafRect = ARect;
    AnsiString caption = title->Caption();
    if (leaf) {
        // The leaf occupies the bottom of the cell. For example, with Bottom 40 and CellHeight 18,
        // Top becomes 23, and the rows above are left for the group cells.
        leafRect.Top = ARect.Bottom - leaf->CellHeight + 1;
        caption = leaf->Caption;
    }
    const TRect outer = paint::InnerCellRect(leafRect, themed, is3D, Flat());
    TRect inner = leafRect;
    // Unlike outer, inner always loses all four edges for a non-themed 3D cell. The sort glyph's
    // vertical centre and the sort number's position are taken from inner even when the cell is
    // flat.
    if (is3D && !themed) inner = TRect{leafRect.Left + 1, leafRect.Top + 1, leafRect.Right - 1, leafRect.Bottom - 1};
    TRect textRect = inner;
    const int DX = is3D ? 1 : 2;
    // A flat 3D cell gets DX 1 and DY 0; a plain cell gets DX 2 and DY 2.
    const int DY = Flat() ? DX - 1 : DX;

    int imageWidth = 0;
    const bool hasImage = FTitleImages && title->ImageIndex() != -1;
    if (hasImage) {
        imageWidth = FTitleImages->Width();
        // The image replaces the caption. Its width still counts when the sort area is squeezed
        // below.
        caption.clear();
    }

    TSortMarkerEh marker = title->SortMarker();
    TColor background = C->Brush()->Color();
    const bool hasButtonEvent = column->Field() && OnGetBtnParams;
    if (hasButtonEvent) {
        // The event may change the font, the background and the marker before layout. Because the
        // marker is passed in, it decides whether any sort area is reserved at all.
        OnGetBtnParams(this, column, C->Font(), background, marker, pressed);
        C->Brush()->SetColor(background);
    }

    const bool multiLine = FUseMultiTitle || FTitleHeight != 0 || FTitleLines != 0;
    int leftMargin = 0, rightMargin = 0, shift = 0;
    if (pressed) {
        // A pressed title shifts its content down and right by 2 pixels when multi-line, and by 1
        // otherwise.
        shift = multiLine ? 2 : 1;
        leftMargin = shift;
        rightMargin = -shift;
        textRect.Top += shift;
    }

    // The sort-marker area at the right gives up first the glyph, then the number, when narrow.
    bool drawGlyph = marker != smNoneEh;
    int numberWidth = 0;
    if (marker != smNoneEh) {
        // Reserves 16 pixels at the right for the glyph and number. The number is measured only
        // when two or more columns are sort-marked.
        textRect.Right -= 16;
        if (FSortMarkedColumnList->Count() >= 2) {
            ui::TFont saved;
            // The font is restored after measuring because the text width must be taken in the
            // sort-marker font.
            saved.Assign(C->Font());
            C->SetFont(grid::SortMarkerFont());
            numberWidth = C->TextWidth(std::to_string(title->SortIndex()));
            C->SetFont(&saved);
        }
        if (textRect.Right < textRect.Left + imageWidth) {
            // If the reserved area squeezes the text below the image width, the glyph is dropped
            // first and then the number. With a number 6 wide, the area shrinks to 8 pixels
            // (number plus gap), then to 0.
            textRect.Right += 14 - numberWidth;
            drawGlyph = false;
            if (textRect.Right < textRect.Left + imageWidth) {
                textRect.Right += numberWidth + 2;
                numberWidth = 0;
            }
        }
    }

    C->SetFont(title->Font());
    if (hasButtonEvent) {
        // Asked again because the font was just reset to the title font. This time the event's
        // background becomes the cell colour.
        OnGetBtnParams(this, column, C->Font(), background, marker, pressed);
        cellColor = background;
    }
    C->Brush()->SetColor(cellColor);
    // May recolour the font and cellColor for a selected title; its result makes the glyph number
    // and font white later.
    highlighted =
        GetSelectedFixedCellColors(ACol, ARow, C->Font(), cellColor, IsCellSelected(ACol, ARow, Area.DataCol), Area);
    C->Brush()->SetColor(cellColor);
    bool fill = true;
    if (themed || flatThemed) {
        // Themed cells fill their own background, so the text below is written without fill.
        // Otherwise only the strip right of textRect, the sort area, is filled here.
        FillCellBackground(themed, outer, is3D, TRect{}, highlighted, pressed);
        fill = false;
    } else if (textRect.Right < outer.Right) {
        C->FillRect(TRect{textRect.Right, outer.Top, outer.Right, outer.Bottom});
    }

    if (title->Orientation() == tohVertical)
        grid::WriteVerticalText(C, textRect, fill, false, editors::tlBottom, 2, caption, DY + 2, DX);
    else
        grid::WriteCellText(C, textRect, fill, DX, DY, caption, title->Alignment(),
                            multiLine ? editors::tlCenter : editors::tlTop, multiLine, title->EndEllipsis(), leftMargin,
                            rightMargin, false);
    if (hasImage)
        grid::DrawImageInCell(FTitleImages, nullptr, C, FUseMultiTitle ? db::taCenter : title->Alignment(), leftMargin,
                              title->ImageIndex(), textRect);
    // Centres the glyph in inner plus the press shift; for inner Top 1 and Bottom 19 that gives
    // (20 - 9) / 2 = 5.
    const int glyphY = (inner.Top + inner.Bottom - paint::SortGlyphHeight) / 2 + shift;
    if (drawGlyph)
        paint::DrawSortGlyph(C, outer.Right + shift - paint::SortGlyphWidth - numberWidth - 2, glyphY, marker);
    if (numberWidth != 0) {
        const ui::TBrushStyle style = C->Brush()->Style();
        C->SetFont(grid::SortMarkerFont());
        if (highlighted) C->Font()->SetColor(ui::clWhite);
        // A clear brush lets the number sit on the background already painted; the previous brush
        // style is put back afterwards.
        C->Brush()->SetStyle(ui::bsClear);
        C->TextOut(inner.Right + shift - numberWidth - 2, glyphY - 1, std::to_string(title->SortIndex()));
        C->SetFont(TitleFont());
        if (highlighted) C->Font()->SetColor(ui::clWhite);
        C->Brush()->SetStyle(style);
    }

    if (is3D) {
        C->Brush()->SetColor(cellColor);
        // A themed cell has no drawn frame; its look came from FillCellBackground.
        if (!themed) DrawCellFrame(leafRect, !flatThemed, true, highlighted, pressed);
    }
    // Group cells exist only above a leaf whose parent is not the tree root.
    if (leaf && leaf->ParentNode && leaf->ParentNode != FHeadTree.get()) {
        C->SetFont(TitleFont());
        C->Brush()->SetColor(highlighted ? cellColor : FixedColor());
        DrawTitleGroupCells(ACol, ARow, leaf, ARect, leafRect, title->EndEllipsis(), State);
    }
}

// Paints the slice of the leaf's parent group that lies above this column, then climbs to the next
// level. The group's left edge is found by stepping back over the earlier siblings' widths plus
// column lines. For example, with siblings 50 and 60 wide and column lines on, the offset is 51 +
// 61 = 112.
void TCustomDBGridEh::DrawTitleGroupCells(int ACol, int ARow, THeadTreeNode* Node, const TRect& CellRect,
                                          const TRect& BelowRect, bool EndEllipsis, TGridDrawState State) {
    THeadTreeNode* parent = Node->ParentNode;
    if (!parent || parent == FHeadTree.get()) return;
    TCanvas* C = Canvas();
    const bool rowLines = FOptions.Contains(dgRowLines);
    const int colLine = FOptions.Contains(dgColLines) ? 1 : 0;
    TRect group;
    group.Bottom = BelowRect.Top - (rowLines ? 1 : 0);
    group.Top = BelowRect.Top - parent->CellHeight;
    int before = 0;
    for (THeadTreeNode* n = parent->FirstChild; n && n != Node; n = n->NextSibling) before += n->CellWidth + colLine;
    group.Left = BelowRect.Left - before;
    group.Right = group.Left + parent->CellWidth;

    const TRect& cell = CellRect;
    // Clips the group to this column. When the group runs past the column, the slice takes one
    // more pixel, unless this is the last fixed column and LeftCol() differs from FixedCols().
    TRect slice{std::max(group.Left, cell.Left), group.Top, std::min(group.Right, cell.Right), group.Bottom};
    if (group.Right > cell.Right && !(ACol == FixedCols() - 1 && LeftCol() != FixedCols())) ++slice.Right;
    const bool is3D = State.Contains(gdFixed) && FOptionsEh.Contains(dghFixed3D);
    const bool themed = IsCellThemed(ACol, ARow, is3D);
    const bool startsHere = group.Left >= cell.Left;
    const bool endsHere = group.Right <= cell.Right;
    // The frame takes the leaf cells' inner rectangle, so that a group's edges line up with theirs.
    TRect frame = slice;
    // Positive insets shrink the frame inside the group and negative ones grow it, matching the
    // leaf cells.
    int startInset = 0, endInset = 0;  // of the frame from the group's own edges
    if (is3D) {
        ++frame.Top;
        --frame.Bottom;
        if (themed) {
            frame = TRect{frame.Left - (startsHere ? 1 : 0), frame.Top - 1, frame.Right + 1, frame.Bottom + 1};
            startInset = -1;
            endInset = -1;
        } else if (!Flat()) {
            frame = TRect{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
            startInset = 1;
            endInset = 1;
        }
        // A flat frame keeps the slice: its raised top and left edge cover one pixel only.
    }
    // The caption is laid out across the whole group and clipped to this slice: the margins reach
    // from this slice's text area to where the group's text area starts and ends, the same in
    // every slice.
    TRect text = frame;
    int leftMargin = 0, rightMargin = 0;
    if (startsHere)
        text.Left += 2;
    else
        leftMargin = group.Left + startInset + 2 - text.Left;
    if (endsHere)
        text.Right -= 2;
    else
        rightMargin = text.Right - (group.Right - endInset - 2);
    bool fill = true;
    if (themed) {
        // Themed background spans the whole group width, one pixel beyond each side, with frame
        // passed alongside.
        FillCellBackground(true, TRect{group.Left - 1, frame.Top, group.Right + 1, frame.Bottom}, true, frame, false,
                           false);
        fill = false;
    } else if (Flat() && editors::ThemesActive() && is3D) {
        editors::FillGradientVertical(C, frame, ui::clBtnHighlight, C->Brush()->Color());
        fill = false;
    }
    if (fill) C->FillRect(slice);
    const int DX = is3D ? 1 : 2;
    const int DY = Flat() ? DX - 1 : DX;
    // Text is written without fill because the background was painted just above.
    grid::WriteCellText(C, text, false, 0, DY, parent->Caption, db::taCenter, editors::tlCenter, true, EndEllipsis,
                        leftMargin, rightMargin, false);
    parent->Painted = true;
    // The two edge flags hold only in the slice where the group ends and where it starts, so a
    // group spread over several columns is framed once.
    if (is3D && !themed) DrawCellFrame(slice, endsHere && !Flat(), startsHere, false, false);
    if (rowLines && !themed) {
        ui::TPen* pen = C->Pen();
        const TColor pc = pen->Color();
        // The row line under the slice uses the grid's line colour; the pen colour is restored
        // afterwards.
        pen->SetColor(GridLineColors()->GetColor4());
        C->MoveTo(slice.Left, slice.Bottom);
        C->LineTo(slice.Right, slice.Bottom);
        pen->SetColor(pc);
    }
    // Passing group as the new lower rectangle places the next level above this group; the climb
    // stops below the tree root.
    if (parent->ParentNode && parent->ParentNode != FHeadTree.get())
        DrawTitleGroupCells(ACol, ARow, parent, CellRect, group, EndEllipsis, State);
}

}  // namespace grid
