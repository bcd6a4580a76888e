// What the user marked beyond the current cell: records, a block of cells, columns or everything.
#include <algorithm>

#include "controls/grid/DBGridEh.h"
#include "framework/rtl/Ownership.h"

namespace grid {

namespace {

// The edges count as inside, so a point on a box's right or bottom edge is inside; Strip takes its
// points from the edges of the union, where such points lie.
bool Inside(const TRect& R, int X, int Y) { return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom; }

// A strip found from three points on one side of the union: the first and the last point inside
// either box are its corners.
TRect Strip(const TRect& O, const TRect& N, const TPoint (&P)[3], bool& Found) {
    // The indices of the first and last of the three points inside either box; -1 while no point
    // has been found.
    int first = -1, last = -1;
    for (int i = 0; i < 3; ++i) {
        if (Inside(O, P[i].X, P[i].Y) || Inside(N, P[i].X, P[i].Y)) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // When none of the three points lies in either box, that side of the union has no strip and
    // the caller skips it.
    Found = first >= 0;
    if (!Found) return TRect{};
    // Min and max put the corners in order, so the result is a proper rectangle whichever way the
    // two points lie.
    return TRect{std::min(P[first].X, P[last].X), std::min(P[first].Y, P[last].Y), std::max(P[first].X, P[last].X),
                 std::max(P[first].Y, P[last].Y)};
}

}  // namespace

// The dataset visits the record with its controls quiet and comes back.
int RecordViewIndexOf(editors::IMemTableEh* View, db::TDataSet* DataSet, const db::TBookmark& Bookmark) {
    // An empty bookmark or one the dataset no longer accepts gives -1, and the dataset is not
    // moved.
    if (Bookmark.empty() || !DataSet->BookmarkValid(Bookmark)) return -1;
    int index = -1;
    // Controls stay quiet while the dataset moves to the record and back; the outer finally turns
    // them on again even if a move throws.
    DataSet->DisableControls();
    rtl::TryFinally(
        [&] {
            const db::TBookmark saved = DataSet->GetBookmark();
            rtl::TryFinally(
                [&] {
                    // The inner finally goes back to the saved record even if the view call
                    // throws, so the caller's position is kept.
                    DataSet->GotoBookmark(Bookmark);
                    index = View->ViewCurrentRecord();
                },
                [&] { DataSet->GotoBookmark(saved); });
        },
        [&] { DataSet->EnableControls(); });
    return index;
}

// Returns the parts of the two boxes that lie in only one of them, so a change of block repaints
// only what changed. Example: old {0,0,10,10} and new {0,0,10,20} overlap in {0,0,10,10}; the
// left, top and right strips come out with zero width or height and are dropped, and the bottom
// strip gives {0,10,10,20}, the band only the new box covers.
std::vector<TRect> SelectionRepaintRects(const TRect& O, const TRect& N) {
    const TRect I{std::max(O.Left, N.Left), std::max(O.Top, N.Top), std::min(O.Right, N.Right),
                  std::min(O.Bottom, N.Bottom)};
    // Boxes that do not overlap, or only touch, are returned whole.
    if (I.Left >= I.Right || I.Top >= I.Bottom) return {O, N};
    const TRect U{std::min(O.Left, N.Left), std::min(O.Top, N.Top), std::max(O.Right, N.Right),
                  std::max(O.Bottom, N.Bottom)};
    std::vector<TRect> r;
    bool found = false;
    // A strip with zero or negative width or height is not added.
    auto add = [&](TRect s) {
        if (s.Left < s.Right && s.Top < s.Bottom) r.push_back(s);
    };
    // The left strip is found from points on the union's left edge and ends at the overlap's left
    // side.
    TRect left = Strip(O, N, {{U.Left, U.Top}, {U.Left, I.Top}, {U.Left, I.Bottom}}, found);
    if (found) add(TRect{left.Left, left.Top, I.Left, left.Bottom});
    // Each other side works the same way: the strip found on that edge of the union is cut off at
    // the matching side of the overlap.
    TRect top = Strip(O, N, {{I.Left, U.Top}, {I.Right, U.Top}, {U.Right, U.Top}}, found);
    if (found) add(TRect{top.Left, top.Top, top.Right, I.Top});
    TRect right = Strip(O, N, {{U.Right, I.Top}, {U.Right, I.Bottom}, {U.Right, U.Bottom}}, found);
    if (found) add(TRect{I.Right, right.Top, right.Right, right.Bottom});
    TRect bottom = Strip(O, N, {{U.Left, U.Bottom}, {I.Left, U.Bottom}, {I.Right, U.Bottom}}, found);
    if (found) add(TRect{bottom.Left, I.Bottom, bottom.Right, bottom.Bottom});
    return r;
}

// ---------------------------------------------------------------------------------------------
// TDBGridEhSelection

TDBGridEhSelection::TDBGridEhSelection(TCustomDBGridEh* Grid)
    : FGrid(Grid),
      FColumns(rtl::Create<TDBGridEhSelectionCols>(Grid)),
      FRect(rtl::Create<TDBGridEhSelectionRect>(Grid)) {}

TDBGridEhSelection::~TDBGridEhSelection() = default;

TBookmarkListEh* TDBGridEhSelection::Rows() const { return FGrid->SelectedRecords(); }

void TDBGridEhSelection::SelectionChanged() { FGrid->SelectionChanged(); }

// Answers by the current kind: a listed bookmark, a row and column inside the block, a listed
// column, or true for everything.
bool TDBGridEhSelection::CellSelected(int DataCol, const db::TBookmark& Row) const {
    switch (SelectionType()) {
        case gstRecordBookmarks: {
            int index = 0;
            return Rows()->Find(Row, index);
        }
        // A negative data column, a cell outside the data columns, is never in the block.
        case gstRectangle: return DataCol >= 0 && FRect->CellSelected(DataCol, Row);
        case gstColumns:
            // The range check comes first, so Items is only asked for a column that exists.
            return DataCol >= 0 && DataCol < FGrid->Columns()->Count() &&
                   FColumns->IndexOf(FGrid->Columns()->Items(DataCol)) >= 0;
        case gstAll: return true;
        default: return false;
    }
}

void TDBGridEhSelection::Clear() {
    // The other kinds tell the grid's handler as their structure empties; everything selected has
    // no structure, so it is told here, once the kind is back to nothing.
    const bool wasAll = SelectionType() == gstAll;
    // The finally sets the kind back to nothing even if emptying a structure throws.
    rtl::TryFinally(
        [&] {
            switch (SelectionType()) {
                case gstRecordBookmarks: Rows()->RemoveAll(); break;
                case gstRectangle: FRect->Clear(); break;
                case gstColumns: FColumns->Clear(); break;
                case gstAll: FGrid->Invalidate(); break;
                default: break;
            }
        },
        [&] {
            FGrid->SelectionSetType(gstNon);
            // With dgAlwaysShowEditor set and the editor meant to stay shown, it is shown again
            // once nothing is selected.
            if (FGrid->Options().Contains(dgAlwaysShowEditor) && FGrid->EditorShownAlways()) FGrid->ShowEditor();
        });
    if (wasAll) SelectionChanged();
}

void TDBGridEhSelection::SelectAll() {
    // Already everything: returning here saves a repaint and a second notice.
    if (SelectionType() == gstAll) return;
    // Clear empties the other kind's structure, and that sends its notice, before the kind becomes
    // everything.
    Clear();
    FGrid->SelectionSetType(gstAll);
    FGrid->Invalidate();
    SelectionChanged();
}

void TDBGridEhSelection::SetSelectionType(TDBGridEhSelectionType Value) {
    // Only the kind changes and the grid repaints; no structure is emptied and no notice is sent,
    // so callers do both.
    if (Value == SelectionType()) return;
    FGrid->SelectionSetType(Value);
    FGrid->Invalidate();
}

TDBGridEhSelectionType TDBGridEhSelection::SelectionType() const { return FGrid->SelectionType(); }

void TDBGridEhSelection::UpdateState() {
    // Rectangle and everything have no list, so only the bookmark and column kinds fall back to
    // nothing when their list is empty.
    if ((SelectionType() == gstRecordBookmarks && Rows()->Count() == 0) ||
        (SelectionType() == gstColumns && FColumns->Count() == 0)) {
        FGrid->SelectionSetType(gstNon);
        FGrid->Invalidate();
    }
}

void TDBGridEhSelection::LinkActiveChanged(bool Active) {
    // Bookmarks are emptied whatever the current kind, then Clear resets the kind itself.
    Rows()->RemoveAll();
    Rows()->SetLinkActive(Active);
    Clear();
}

// Nothing and everything both give the {-1,-1,-1,-1} rectangle.
TGridRect TDBGridEhSelection::SelectionGridRect() const {
    switch (SelectionType()) {
        case gstRecordBookmarks: return Rows()->SelectionGridRect();
        case gstRectangle: return FRect->SelectionGridRect();
        case gstColumns: return FColumns->SelectionGridRect();
        default: return TGridRect{-1, -1, -1, -1};
    }
}

// ---------------------------------------------------------------------------------------------
// TDBGridEhSelectionCols

TDBGridEhSelectionCols::TDBGridEhSelectionCols(TCustomDBGridEh* Grid)
    : FGrid(Grid), FShiftSelected(rtl::Create<TColumnsEhList>()) {}

TDBGridEhSelectionCols::~TDBGridEhSelectionCols() = default;

TDBGridEhSelection* TDBGridEhSelectionCols::Owner() const { return FGrid->Selection(); }

// Keeps the list in column Index order: the column goes before the first item with a larger Index.
// Example: with indexes 1 and 4 listed, 3 is inserted at position 1. An equal Index goes after.
void TDBGridEhSelectionCols::InsertInOrder(TColumnEh* Column) {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Index() > Column->Index()) {
            Insert(i, Column);
            return;
        }
    }
    Add(Column);
}

void TDBGridEhSelectionCols::Clear() {
    // The columns are repainted before the list empties, because the items are needed to find
    // them.
    for (int i = 0; i < Count(); ++i) FGrid->InvalidateColumn(FGrid->DataToGridCol(Items(i)->Index()));
    TColumnsEhList::Clear();
    FAnchor = nullptr;
    // Owner() is checked because the grid may have no selection object at this point; then no
    // notice is sent.
    if (Owner()) Owner()->SelectionChanged();
}

void TDBGridEhSelectionCols::Toggle(TColumnEh* Column) {
    if (FGrid->SelectionType() != gstColumns) FGrid->Selection()->Clear();
    if (IndexOf(Column) >= 0)
        Remove(Column);
    else
        InsertInOrder(Column);
    FGrid->InvalidateColumn(FGrid->DataToGridCol(Column->Index()));
    // Anchor and shift both move here, and FShiftSelected is emptied, so a later Extend starts
    // from this column with nothing to undo.
    FAnchor = FShift = Column;
    FGrid->Selection()->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
    FShiftSelected->Clear();
    Owner()->SelectionChanged();
}

void TDBGridEhSelectionCols::Select(TColumnEh* Column, bool AddIt) {
    if (FGrid->SelectionType() != gstColumns) FGrid->Selection()->Clear();
    // Without AddIt the list is emptied first (which repaints and notifies), so Column ends up
    // selected alone.
    if (!AddIt) Clear();
    if (IndexOf(Column) < 0) {
        InsertInOrder(Column);
        FGrid->InvalidateColumn(FGrid->DataToGridCol(Column->Index()));
    }
    FAnchor = FShift = Column;
    FGrid->Selection()->SetSelectionType(gstColumns);
    FShiftSelected->Clear();
    Owner()->SelectionChanged();
}

// Extends the column selection from its anchor to Column, dropping what the last extension added
// beyond it; the first call sets the anchor. Clears any other kind of selection.
void TDBGridEhSelectionCols::Extend(TColumnEh* Column) {
    TDBGridEhSelection* sel = FGrid->Selection();
    if (FGrid->SelectionType() != gstColumns) sel->Clear();
    if (!FAnchor) {
        Select(Column, true);
        FAnchor = Column;
    } else {
        TDBGridColumnsEh* cols = FGrid->Columns();
        // a is the anchor, s the column the last extension reached, and n the new end, all as
        // column indexes.
        const int a = FAnchor->Index();
        const int s = FShift ? FShift->Index() : a;
        const int n = Column->Index();
        // The defaults handle n equal to s: only that column is visited, in select mode. turn
        // stays -1, which no index reaches, unless the walk crosses the anchor.
        int from = n, to = n, stepBy = 1, turn = -1;
        bool selectMode = true;
        if (a < s) {
            if (n > s) {
                from = s;
                to = n;
            } else if (n < s) {
                from = s;
                stepBy = -1;
                selectMode = false;
                if (n < a) {
                    to = n;
                    turn = a;
                } else {
                    to = n + 1;
                }
            }
        } else if (s < a) {
            if (n < s) {
                from = s;
                to = n;
                stepBy = -1;
            } else if (n > s) {
                from = s;
                selectMode = false;
                if (n > a) {
                    to = n;
                    turn = a;
                } else {
                    to = n - 1;
                }
            }
        } else {
            from = a;
            to = n;
            stepBy = n < a ? -1 : 1;
        }
        // Extension copies the anchor's state: if the anchor is listed, columns are added; if it
        // was toggled off, columns are removed.
        const bool anchorListed = IndexOf(FAnchor) >= 0;
        for (int i = from;; i += stepBy) {
            if (i == turn) selectMode = !selectMode;
            if (i >= 0 && i < cols->Count()) {
                TColumnEh* c = cols->Items(i);
                const bool listed = IndexOf(c) >= 0;
                bool changed = false;
                if (selectMode) {
                    if (anchorListed) {
                        if (c->Visible() && !listed) {
                            InsertInOrder(c);
                            FShiftSelected->Add(c);
                            changed = true;
                        }
                    } else if (listed && i != a) {
                        Remove(c);
                        FShiftSelected->Add(c);
                        changed = true;
                    }
                } else {
                    // Undo mode only reverts columns this chain of extensions changed, as
                    // FShiftSelected records, so columns picked by other means stay as they are.
                    const bool shifted = FShiftSelected->IndexOf(c) >= 0;
                    if (anchorListed) {
                        if (listed && i != a && shifted) {
                            Remove(c);
                            FShiftSelected->Remove(c);
                            changed = true;
                        }
                    } else if (c->Visible() && !listed && shifted) {
                        InsertInOrder(c);
                        FShiftSelected->Remove(c);
                        changed = true;
                    }
                }
                if (changed) {
                    FGrid->InvalidateColumn(FGrid->DataToGridCol(i));
                    sel->SelectionChanged();
                }
            }
            // to itself is visited; the comparison also ends the walk if the index has stepped
            // past to.
            if (i == to || (stepBy > 0 ? i > to : i < to)) break;
        }
    }
    FShift = Column;
    // The kind is set directly without a full repaint; only the changed columns were invalidated
    // in the loop.
    FGrid->SelectionSetType(Count() > 0 ? gstColumns : gstNon);
}

void TDBGridEhSelectionCols::Refresh() {
    TDBGridColumnsEh* cols = FGrid->Columns();
    // Walking backward lets Delete drop items without skipping the next one; with no columns at
    // all, every item goes.
    for (int i = Count() - 1; i >= 0; --i)
        if (!cols || cols->IndexOf(Items(i)) < 0) Delete(i);
    std::vector<TColumnEh*> kept;
    for (int i = 0; i < Count(); ++i) kept.push_back(Items(i));
    // The stable sort puts the list back in Index order after columns move; items with equal
    // indexes keep their order.
    std::stable_sort(kept.begin(), kept.end(), [](TColumnEh* x, TColumnEh* y) { return x->Index() < y->Index(); });
    for (int i = 0; i < Count(); ++i) SetItems(i, kept[static_cast<size_t>(i)]);
    for (int i = FShiftSelected->Count() - 1; i >= 0; --i)
        if (!cols || cols->IndexOf(FShiftSelected->Items(i)) < 0) FShiftSelected->Delete(i);
    // An anchor or shift column that is gone is cleared, so the next Extend starts again from its
    // first-call branch.
    if (FAnchor && (!cols || cols->IndexOf(FAnchor) < 0)) FAnchor = nullptr;
    if (FShift && (!cols || cols->IndexOf(FShift) < 0)) FShift = nullptr;
}

TGridRect TDBGridEhSelectionCols::SelectionGridRect() {
    // The first and last items are the leftmost and rightmost columns, because InsertInOrder and
    // Refresh keep the list in Index order; the rows cover the whole grid.
    if (Count() == 0) return TGridRect{-1, -1, -1, -1};
    return TGridRect{FGrid->DataToGridCol(Items(0)->Index()), 0, FGrid->DataToGridCol(Items(Count() - 1)->Index()),
                     FGrid->RowCount()};
}

// ---------------------------------------------------------------------------------------------
// TDBGridEhSelectionRect

bool TDBGridEhSelectionRect::DataState() const {
    return FGrid->DataSource() && FGrid->DataSet() && FGrid->DataLink()->Active();
}

// The block's rows are bookmarks, so they can only be compared while a data source, a dataset and
// an active link exist; otherwise Message is thrown.
void TDBGridEhSelectionRect::CheckDataState(const char* Message) const {
    if (!DataState()) throw EInvalidGridOperationEh(Message);
}

void TDBGridEhSelectionRect::Clear() {
    FAnchor = TDBCell{};
    FShift = TDBCell{};
    FGrid->Invalidate();
    FGrid->Selection()->SelectionChanged();
}

db::TBookmark TDBGridEhSelectionRect::TopRow() const {
    CheckDataState("Error in TDBGridEhSelectionRect.TopRow");
    // On equal bookmarks both TopRow and GetBottomRow return the anchor's row.
    return FGrid->DataSet()->CompareBookmarks(FAnchor.Row, FShift.Row) > 0 ? FShift.Row : FAnchor.Row;
}

db::TBookmark TDBGridEhSelectionRect::GetBottomRow() const {
    CheckDataState("Error in TDBGridEhSelectionRect.GetBottomRow");
    return FGrid->DataSet()->CompareBookmarks(FAnchor.Row, FShift.Row) < 0 ? FShift.Row : FAnchor.Row;
}

int TDBGridEhSelectionRect::LeftCol() const {
    CheckDataState("Error in TDBGridEhSelectionRect.LeftCol");
    return std::min(FAnchor.Col, FShift.Col);
}

int TDBGridEhSelectionRect::RightCol() const {
    CheckDataState("Error in TDBGridEhSelectionRect.RightCol");
    return std::max(FAnchor.Col, FShift.Col);
}

bool TDBGridEhSelectionRect::CellSelected(int DataCol, const db::TBookmark& Row) const {
    CheckDataState("Error in function TDBGridEhSelectionRect.CellSelected");
    db::TDataSet* ds = FGrid->DataSet();
    // Both row and column limits are inclusive.
    return ds->CompareBookmarks(TopRow(), Row) <= 0 && ds->CompareBookmarks(Row, GetBottomRow()) <= 0 &&
           LeftCol() <= DataCol && DataCol <= RightCol();
}

void TDBGridEhSelectionRect::Select(int ACol, const db::TBookmark& ARow, bool Extend) {
    TDBGridEhSelection* sel = FGrid->Selection();
    if (FGrid->SelectionType() != gstRectangle) sel->Clear();
    // The old corners are kept so that only the change between the old and new boxes is repainted.
    const TDBCell oldAnchor = FAnchor, oldShift = FShift;
    // The anchor moves unless this is an extension from an existing anchor; a negative column
    // means no anchor.
    if (FAnchor.Col < 0 || !Extend) FAnchor = TDBCell{ACol, ARow};
    FShift = TDBCell{ACol, ARow};
    // A one-cell block counts as no selection, but the anchor is kept, so a later extension still
    // starts from it.
    const bool single = FAnchor.Col == FShift.Col && FGrid->DataSet() &&
                        FGrid->DataSet()->CompareBookmarks(FAnchor.Row, FShift.Row) == 0;
    sel->SetSelectionType(single ? gstNon : gstRectangle);
    // Without a window handle, nothing is painted and no notice is sent.
    if (!FGrid->HandleAllocated()) return;
    // With no earlier anchor the old box is empty and overlaps nothing, so SelectionRepaintRects
    // returns the whole new box.
    const TRect oldBox = oldAnchor.Col >= 0 ? BoxRect(oldAnchor, oldShift) : TRect{};
    const TRect newBox = BoxRect(FAnchor, FShift);
    for (const TRect& r : SelectionRepaintRects(oldBox, newBox))
        static_cast<ui::TWinControl*>(FGrid)->InvalidateRect(&r, false);
    sel->SelectionChanged();
}

// The grid rectangle of the block between two cells as far as it is in the link's buffer; empty
// without an active link. The link's active record is back as it was on return.
TRect TDBGridEhSelectionRect::BoxRect(TDBCell Cell1, TDBCell Cell2) const {
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !FGrid->DataLink()->Active()) return TRect{};
    // Columns and rows are put in order so that Cell1 is the top-left corner.
    if (Cell1.Col > Cell2.Col) std::swap(Cell1.Col, Cell2.Col);
    if (ds->CompareBookmarks(Cell1.Row, Cell2.Row) > 0) std::swap(Cell1.Row, Cell2.Row);
    const int titles = FGrid->TitleRowCount();
    if (editors::IMemTableEh* view = FGrid->RecordView()) {
        // A record view gives every record its own row.
        const int top = RecordViewIndexOf(view, ds, Cell1.Row), bottom = RecordViewIndexOf(view, ds, Cell2.Row);
        return FGrid->CellRangeRect(
            TGridRect{FGrid->DataToGridCol(Cell1.Col), top + titles, FGrid->DataToGridCol(Cell2.Col), bottom + titles},
            true);
    }
    TGridDataLinkEh* link = FGrid->DataLink();
    const int n = link->RecordCount();
    const int saved = link->ActiveRecord();
    int top = 0, bottom = -1;
    rtl::TryFinally(
        [&] {
            auto bookmarkAt = [&](int i) {
                link->SetActiveRecord(i);
                return ds->GetBookmark();
            };
            // An empty buffer leaves top 0 and bottom -1.
            if (n == 0) return;
            // A block that starts above the buffered records is cut off at the first buffered row.
            if (ds->CompareBookmarks(Cell1.Row, bookmarkAt(0)) < 0) {
                top = 0;
            } else {
                // If the first row is not in the buffer, top is set past the last buffered record.
                top = n;
                for (int i = 0; i < n; ++i)
                    if (ds->CompareBookmarks(bookmarkAt(i), Cell1.Row) == 0) {
                        top = i;
                        break;
                    }
            }
            // The last row is found in the buffer, or, when it lies beyond the last buffered
            // record, bottom reaches the last visible data row; if it is not found, bottom stays
            // -1.
            if (ds->CompareBookmarks(Cell2.Row, bookmarkAt(n - 1)) <= 0) {
                for (int i = 0; i < n; ++i)
                    if (ds->CompareBookmarks(bookmarkAt(i), Cell2.Row) == 0) {
                        bottom = i;
                        break;
                    }
            } else {
                bottom = FGrid->VisibleDataRowCount();
            }
        },
        [&] { link->SetActiveRecord(saved); });
    return FGrid->CellRangeRect(
        TGridRect{FGrid->DataToGridCol(Cell1.Col), top + titles, FGrid->DataToGridCol(Cell2.Col), bottom + titles},
        true);
}

TGridRect TDBGridEhSelectionRect::SelectionGridRect() const {
    // Checked here so that an unusable data state gives the empty rectangle instead of the throw
    // from TopRow.
    if (!DataState()) return TGridRect{-1, -1, -1, -1};
    db::TDataSet* ds = FGrid->DataSet();
    TGridDataLinkEh* link = FGrid->DataLink();
    const db::TBookmark topMark = TopRow(), bottomMark = GetBottomRow();
    const int titles = FGrid->TitleRowCount();
    if (editors::IMemTableEh* view = FGrid->RecordView()) {
        const int top = RecordViewIndexOf(view, ds, topMark), bottom = RecordViewIndexOf(view, ds, bottomMark);
        if (top < 0 || bottom < 0) return TGridRect{-1, -1, -1, -1};
        return TGridRect{FGrid->DataToGridCol(LeftCol()), top + titles, FGrid->DataToGridCol(RightCol()),
                         bottom + titles};
    }
    const int n = link->RecordCount();
    const int saved = link->ActiveRecord();
    int top = -1, bottom = -1;
    rtl::TryFinally(
        [&] {
            for (int i = 0; i < n; ++i) {
                link->SetActiveRecord(i);
                const db::TBookmark b = ds->GetBookmark();
                // top is the first buffered record at or after the block's top, and bottom is the
                // last one at or before its bottom. Example: if the whole block lies above the
                // buffer, top becomes 0 but bottom stays -1, so the empty rectangle is returned.
                if (top < 0 && ds->CompareBookmarks(b, topMark) >= 0) top = i;
                if (ds->CompareBookmarks(b, bottomMark) <= 0) bottom = i;
            }
        },
        [&] { link->SetActiveRecord(saved); });
    if (top < 0 || bottom < 0) return TGridRect{-1, -1, -1, -1};
    return TGridRect{FGrid->DataToGridCol(LeftCol()), top + titles, FGrid->DataToGridCol(RightCol()), bottom + titles};
}

// ---------------------------------------------------------------------------------------------
// The grid's side

void TCustomDBGridEh::ClearGridSelection() {
    FShiftAnchorSet = false;
    // Without a selection object, the kind field is reset directly.
    if (FSelection)
        FSelection->Clear();
    else
        FSelectionType = gstNon;
}

void TCustomDBGridEh::SelectionUpdateState() {
    if (FSelection) FSelection->UpdateState();
}

}  // namespace grid
