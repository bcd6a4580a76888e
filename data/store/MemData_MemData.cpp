// TMemData: the rows as a doubly linked list of record items, with record numbers, bookmarks,
// visibility under filters and cached updates with rollback copies.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "data/store/DAConsts.h"
#include "data/store/MemData_Store.h"

namespace store {

namespace {

// Identifies each filling of a store in bookmarks; never reused within a process.
int32_t GRefreshIteration = 1;

// A far jump by record number builds the record-number cache instead of walking the list.
constexpr int DirectJumpDistance = 64;

// Returns the start of the item's record bytes as the block manager locates them; every record
// read or written in this file goes through it.
void* ItemRecord(TRecordItem* Item) noexcept { return TBlockManager::RecordOf(Item); }

}  // namespace

// Open-addressing table with linear probing and a power-of-two capacity: the first call makes 64
// slots, each later call doubles the count, and every old entry is placed again in the new table,
// since its home slot depends on the capacity.
void TItemSerialMap::Grow() {
    const size_t capacity = FSlots ? (FMask + 1) * 2 : 64;
    std::unique_ptr<value_type[]> old = std::move(FSlots);
    const size_t oldCapacity = old ? FMask + 1 : 0;
    FSlots = std::make_unique<value_type[]>(capacity);
    FMask = capacity - 1;
    // Capacity is a power of two, so countr_zero gives its bit count: 64 slots give a shift of 58,
    // 128 slots give 57.
    FShift = 64 - std::countr_zero(capacity);
    for (size_t k = 0; k < oldCapacity; ++k) {
        // A null key marks an empty slot; it is left behind.
        if (!old[k].first) continue;
        // Probing steps one slot on and wraps through the mask. The new table holds twice the old
        // number of slots, so a free slot is always found.
        size_t i = Home(old[k].first);
        while (FSlots[i].first) i = (i + 1) & FMask;
        FSlots[i] = old[k];
    }
}

TMemData::TMemData() { ResetList(); }

TMemData::~TMemData() {
    try {
        TData::Close();
    } catch (...) {
        // A destructor cannot report; the data is freed below in any case.
    }
    // Runs after Close, whether or not Close threw.
    FreeFilterExpression();
}

// Empties the list without freeing any memory: FreeData releases the blocks first and then reaches
// this through InitData.
void TMemData::ResetList() {
    FFirstItem = nullptr;
    FLastItem = nullptr;
    FCurrentItem = nullptr;
    FCache.clear();
    FBof = true;
    FEof = true;
    FRecordCount = 0;
    FRecordNoOffset = 0;
    // A new filling number makes ItemInUse reject every bookmark taken before, so the freed-item
    // map below can be emptied without risk of a stale match.
    FRefreshIteration = ++GRefreshIteration;
    FRecordNoCache.clear();
    FFreedItems.clear();
}

// Base state first, then the empty list and a new filling number.
void TMemData::InitData() {
    TData::InitData();
    ResetList();
}

// Per-record cleanup is needed only when a record can own something outside its bytes: a blob or
// variant field always, heap string or byte fields only once the string heap has handed memory
// out. Complex fields are released while the records still exist, before the heap and the blocks
// go.
void TMemData::FreeData() {
    bool blobOrVariant = false;
    bool heapValues = false;
    for (const auto& f : FFields) {
        if (IsBlobFieldType(f->DataType) || f->DataType == mdtVariant) blobOrVariant = true;
        if (f->DataType == mdtExtString || f->DataType == mdtExtVarBytes || f->DataType == mdtExtWideString)
            heapValues = true;
    }
    // A store whose only heap-type fields never took heap memory skips the walk over every record.
    if (blobOrVariant || (heapValues && FStringHeap.SysGetMemHandedOut())) {
        for (TRecordItem* item = FFirstItem; item; item = item->Next) FreeComplexFields(ItemRecord(item), true);
        // Rollback copies are linked nowhere; only cached items lead to them.
        for (TRecordItem* item : FCache)
            if (item->Rollback) FreeComplexFields(ItemRecord(item->Rollback), true);
    }
    FCache.clear();
    FTextSortKeys.clear();
    FStringHeap.Clear();
    FBlockMan.FreeAllBlocks();
    InitData();
}

// ---------------------------------------------------------------------------------------------
// Fields and reopening
// ---------------------------------------------------------------------------------------------

void TMemData::Reopen() {
    // Positions may differ after the base reopen: record-number cache dropped, then filter and
    // sort applied again.
    TData::Reopen();
    FRecordNoCache.clear();
    if (!FFilterText.empty()) FilterUpdated();
    if (!FSortColumns.empty()) SortItems();
}

void TMemData::InitFields() {
    TData::InitFields();
    // Block manager must know the record size before it allocates any item.
    FBlockMan.RecordSize = FRecordSize;
    ParseIndexFieldNames();
}

void TMemData::ClearFields() {
    // Sort columns cleared before the base clears the fields they were parsed from.
    FSortColumns.clear();
    TData::ClearFields();
}

// ---------------------------------------------------------------------------------------------
// List handling
// ---------------------------------------------------------------------------------------------

void TMemData::LinkBefore(TRecordItem* Item, TRecordItem* Before) noexcept {
    // A null Before links the item at the tail, after FLastItem. Neither Order nor FRecordCount is
    // touched: callers renumber.
    Item->Next = Before;
    Item->Prev = Before ? Before->Prev : FLastItem;
    if (Item->Prev)
        Item->Prev->Next = Item;
    else
        FFirstItem = Item;
    if (Before)
        Before->Prev = Item;
    else
        FLastItem = Item;
    // Any change of position invalidates the cached record-number table.
    FRecordNoCache.clear();
}

void TMemData::LinkAfter(TRecordItem* Item, TRecordItem* After) noexcept {
    // A null After means the head, since the item is then linked before FFirstItem.
    LinkBefore(Item, After ? After->Next : FFirstItem);
}

void TMemData::Unlink(TRecordItem* Item) noexcept {
    // The cursor leaves the item for the next row, or the previous one when the item was last.
    if (FCurrentItem == Item) FCurrentItem = Item->Next ? Item->Next : Item->Prev;
    if (Item->Prev)
        Item->Prev->Next = Item->Next;
    else
        FFirstItem = Item->Next;
    if (Item->Next)
        Item->Next->Prev = Item->Prev;
    else
        FLastItem = Item->Prev;
    // The item keeps no links into the list; it is neither freed nor uncounted here.
    Item->Prev = Item->Next = nullptr;
    if (!FFirstItem) {
        FCurrentItem = nullptr;
        FBof = FEof = true;
    }
    FRecordNoCache.clear();
}

// Exchanges Item with its successor; nothing happens on the last item. Order values travel with
// the items, so callers renumber. MoveItemToSortedPlace moves rows by repeated swaps.
void TMemData::SwapWithNext(TRecordItem* Item) noexcept {
    TRecordItem* next = Item->Next;
    if (!next) return;
    TRecordItem* before = Item->Prev;
    TRecordItem* after = next->Next;
    if (before)
        before->Next = next;
    else
        FFirstItem = next;
    next->Prev = before;
    next->Next = Item;
    Item->Prev = next;
    Item->Next = after;
    if (after)
        after->Prev = Item;
    else
        FLastItem = Item;
    FRecordNoCache.clear();
}

void TMemData::FreeItem(TRecordItem* Item) {
    // Bookmarks of this item taken before now no longer hold: its memory may hold another row next.
    FFreedItems.try_emplace(Item, 0u).first->second = ++FFreeSerial;
    // Lets ApplyUpdates know that the row it saved as current no longer exists.
    if (Item == FWatchedItem) FWatchedItemFreed = true;
    FBlockMan.FreeItem(Item);
}

void TMemData::FreeItemWithFields(TRecordItem* Item) {
    // Complex values are released while the record bytes are still valid, before the item memory
    // returns to the block manager.
    if (FHasComplexFields) FreeComplexFields(ItemRecord(Item), true);
    FreeItem(Item);
}

// ---------------------------------------------------------------------------------------------
// Visibility and numbering
// ---------------------------------------------------------------------------------------------

bool TMemData::IsItemHidden(TRecordItem* Item) {
    // A null item counts as hidden. The verdict is memoised in FilterState: only fsNotChecked, set
    // by PutRecord, FilterUpdated and the revert paths, leads to a new evaluation.
    if (!Item) return true;
    if (Item->FilterState != fsNotChecked) return Item->FilterState == fsOmitted;
    bool hidden = false;
    // Under cached updates the shown statuses are checked first; a row of a status not shown is
    // hidden without running any filter.
    if (FCachedUpdates && !(FVisibleStatuses & StatusBit(Item->Status))) {
        hidden = true;
    } else if (HasFilter()) {
        void* rec = ItemRecord(Item);
        if (FCalcRecordSize > 0) {
            // Zeroed on each call so that calculated values of the previous record never leak into
            // this one before the calc event fills them.
            FFilterCalcBuf.assign(static_cast<size_t>(FRecordSize + FCalcRecordSize), 0);
            std::memcpy(FFilterCalcBuf.data(), rec, static_cast<size_t>(FRecordSize));
            rec = FFilterCalcBuf.data();
            if (CalcRecordEvent) CalcRecordEvent(rec, nullptr);
        }
        // Set only while the filters run and cleared right after.
        FFilterRecBuf = rec;
        // Each of the four filters can hide the row; the first that rejects it stops the
        // evaluation.
        hidden = (FilterFunc && !FilterFunc(rec)) || (FilterMDFunc && !FilterMDFunc(rec)) ||
                 (FTextFilterFunc && !TextFilterAccepts(rec)) || (FFilterExpression && !EvaluateFilterExpression(rec));
        FFilterRecBuf = nullptr;
    }
    Item->FilterState = hidden ? fsOmitted : fsVisible;
    return hidden;
}

// Order is the 1-based place among visible rows, 0 for a hidden one; the record number shown is
// Order + FRecordNoOffset. A full pass recounts everything; a partial pass renumbers only the
// shorter side of Item.
void TMemData::ReorderItems(TRecordItem* Item, TReorderMode Mode) {
    FRecordNoCache.clear();
    if (Mode == rmAll || !Item) {
        // A filter that reads calculated fields calculates every record here.
        std::optional<TBulkCalc> bulk;
        if (FCalcRecordSize > 0 && CalcRecordEvent && HasFilter()) bulk.emplace(*this);
        int n = 0;
        // Every item is judged, so the count here is exact.
        for (TRecordItem* it = FFirstItem; it; it = it->Next) it->Order = IsItemHidden(it) ? 0 : ++n;
        FRecordCount = n;
        FRecordNoOffset = 0;
        return;
    }
    // Only an item alone in the list has no neighbour.
    TRecordItem* neighbour = Item->Next ? Item->Next : Item->Prev;
    if (!neighbour) {
        Item->Order = IsItemHidden(Item) ? 0 : 1;
        FRecordNoOffset = 0;
        return;
    }
    // A neighbour past the middle means fewer rows after Item: the walk goes forward to the tail
    // and continues from the previous visible row.
    if (neighbour->Order > (FRecordCount + FRecordNoOffset) / 2) {
        TRecordItem* before = Item->Prev;
        while (before && IsItemHidden(before)) before = before->Prev;
        int n;
        if (before) {
            n = before->Order + 1;
        } else {
            n = 1;
            FRecordNoOffset = 0;
        }
        for (TRecordItem* it = Item; it; it = it->Next) it->Order = IsItemHidden(it) ? 0 : n++;
    } else {
        // Rows after Item keep their Order and the walk goes back to the head, so the offset
        // absorbs the shift. Orders 1..5, a row inserted before the second one (count 6, neighbour
        // Order 2 <= 3): offset becomes 1, the new row gets 1 and the first row 0, which read as
        // record numbers 1, 2, 3 and on.
        TRecordItem* after = Item->Next;
        while (after && IsItemHidden(after)) after = after->Next;
        int n;
        if (after) {
            n = after->Order - 1;
            FRecordNoOffset += Mode == rmInsert ? 1 : -1;
        } else {
            // No visible row after Item: the walk back covers every visible row, ending at the
            // count with a zero offset.
            n = FRecordCount;
            FRecordNoOffset = 0;
        }
        for (TRecordItem* it = Item; it; it = it->Prev) it->Order = IsItemHidden(it) ? 0 : n--;
    }
}

// Forward walk continues from the previous visible row's Order to the tail; with KeepCount false
// each visible row reached is added to FRecordCount. A backward walk keeps Item's own Order and
// counts down to the head.
void TMemData::RenumberItems(TRecordItem* Item, bool KeepCount, bool Backward) {
    FRecordNoCache.clear();
    if (!Item) return;
    if (Backward) {
        int n = Item->Order;
        for (TRecordItem* it = Item; it; it = it->Prev) it->Order = IsItemHidden(it) ? 0 : n--;
        return;
    }
    TRecordItem* before = Item->Prev;
    while (before && IsItemHidden(before)) before = before->Prev;
    int n = before ? before->Order + 1 : 1;
    for (TRecordItem* it = Item; it; it = it->Next) {
        if (IsItemHidden(it)) {
            it->Order = 0;
        } else {
            it->Order = n++;
            if (!KeepCount) ++FRecordCount;
        }
    }
}

// Walks back from the tail; null when no row is visible.
TRecordItem* TMemData::LastVisibleItem() {
    TRecordItem* it = FLastItem;
    while (it && IsItemHidden(it)) it = it->Prev;
    return it;
}

int TMemData::GetRecordNo() const {
    // Reads the stored FilterState without evaluating it, as the method is const: an unchecked row
    // still gets a number.
    if (!FCurrentItem || FCurrentItem->FilterState == fsOmitted) return 0;
    return FCurrentItem->Order + FRecordNoOffset;
}

// Entry i holds the row of record number i + 1. FRecordNoCacheComplete is true only when no row
// was hidden.
void TMemData::BuildRecordNoCache() {
    FRecordNoCache.clear();
    FRecordNoCache.reserve(static_cast<size_t>(FRecordCount));
    bool all = true;
    for (TRecordItem* it = FFirstItem; it; it = it->Next) {
        if (!IsItemHidden(it))
            FRecordNoCache.push_back(it);
        else
            all = false;
    }
    FRecordNoCacheComplete = all;
}

void TMemData::SetRecordNo(int Value) {
    // Numbers below 1 and an empty list leave the cursor where it is.
    if (!FFirstItem || Value < 1) return;
    auto setCurrent = [this](TRecordItem* item) {
        FCurrentItem = item;
        FBof = FEof = false;
    };
    // With the cache built, a number past its size changes nothing.
    if (!FRecordNoCache.empty()) {
        if (Value <= static_cast<int>(FRecordNoCache.size()))
            setCurrent(FRecordNoCache[static_cast<size_t>(Value) - 1]);
        return;
    }
    TRecordItem* last = LastVisibleItem();
    if (!last) return;
    TRecordItem* cur = FCurrentItem && !IsItemHidden(FCurrentItem) ? FCurrentItem : nullptr;
    // Distances to the target from the last visible row and from the current row; the head counts
    // as Value away.
    int64_t distLast = std::llabs(static_cast<int64_t>(FRecordNoOffset) + last->Order - Value);
    int64_t distCur = cur ? std::llabs(static_cast<int64_t>(FRecordNoOffset) + cur->Order - Value)
                          : std::numeric_limits<int64_t>::max();
    int64_t nearest = std::min<int64_t>({static_cast<int64_t>(Value), distLast, distCur});
    // Count 10000, current row at 50, target 5000: the nearest start is 4950 away, more than 64,
    // so the cache is built. Target 5030 with the current row at 5000 is 30 away and is walked. A
    // number past the count is always walked, since the walk can fetch more rows.
    if (nearest > DirectJumpDistance && Value <= FRecordCount) {
        BuildRecordNoCache();
        if (Value <= static_cast<int>(FRecordNoCache.size()))
            setCurrent(FRecordNoCache[static_cast<size_t>(Value) - 1]);
        return;
    }
    TRecordItem* start;
    bool forward;
    // The head wins only when strictly nearer than both others; ties go to the last or the current
    // row.
    if (Value < distLast && Value < distCur) {
        start = FFirstItem;
        forward = true;
    } else {
        start = distLast < distCur ? last : cur;
        // Forward when the starting row's record number is below the target.
        forward = start->Order + FRecordNoOffset < Value;
    }
    for (TRecordItem* it = start; it;) {
        // Order 0 is not a reliable sign of a hidden row once the base has moved: ask the filter.
        if (!IsItemHidden(it) && it->Order + FRecordNoOffset == Value) {
            setCurrent(it);
            return;
        }
        if (forward) {
            // At the tail in the forward direction more rows are fetched before moving on; when
            // none turns up the loop ends and the cursor stays.
            if (!it->Next) FetchNext();
            it = it->Next;
        } else {
            it = it->Prev;
        }
    }
}

bool TMemData::FilterUpdated() {
    // One walk: each item forgets its state just before it is judged and numbered.
    FRecordNoCache.clear();
    {
        // TBulkCalc lives only for the walk in this block, before FEof is set.
        std::optional<TBulkCalc> bulk;
        if (FCalcRecordSize > 0 && CalcRecordEvent && HasFilter()) bulk.emplace(*this);
        int n = 0;
        // Text filter alone and no calculated fields: the verdict is made inline with the same
        // status test IsItemHidden applies, without its copy into the calc buffer.
        if (FTextFilterFunc && !FilterFunc && !FilterMDFunc && !FFilterExpression && FCalcRecordSize == 0) {
            // A search typed into a journal: the text filter alone, judged here for every record.
            for (TRecordItem* it = FFirstItem; it; it = it->Next) {
                const bool hidden = (FCachedUpdates && !(FVisibleStatuses & StatusBit(it->Status))) ||
                                    !TextFilterAccepts(ItemRecord(it));
                it->FilterState = hidden ? fsOmitted : fsVisible;
                it->Order = hidden ? 0 : ++n;
            }
        } else {
            for (TRecordItem* it = FFirstItem; it; it = it->Next) {
                it->FilterState = fsNotChecked;
                it->Order = IsItemHidden(it) ? 0 : ++n;
            }
        }
        FRecordCount = n;
        FRecordNoOffset = 0;
    }
    // True when no row is visible; the return value says the same.
    FEof = FRecordCount == 0;
    return FEof;
}

void TMemData::SetVisibleStatuses(TItemStatuses Value) {
    // Same set: no refilter. Statuses are part of visibility, so any change judges every row
    // again.
    if (Value == FVisibleStatuses) return;
    FVisibleStatuses = Value;
    FilterUpdated();
}

// ---------------------------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------------------------

bool TMemData::GetEof() const { return !FCurrentItem && FEof; }

// The flags matter only without a current row; with one, neither Bof nor Eof holds.
bool TMemData::GetBof() const { return !FCurrentItem && FBof; }

void TMemData::SetToBegin() {
    FCurrentItem = nullptr;
    FBof = true;
    // An empty list is at its end as well as its start.
    FEof = FLastItem == nullptr;
}

void TMemData::SetToEnd() {
    FCurrentItem = nullptr;
    FEof = true;
    // An empty list is at its start as well as its end.
    FBof = FFirstItem == nullptr;
}

void TMemData::GetNextRecord(void* RecBuf) {
    // A null RecBuf only moves the cursor.
    if (GetEof()) return;
    TRecordItem* cand;
    if (GetBof()) {
        FBof = false;
        cand = FFirstItem;
    } else {
        // No current row while neither flag holds starts at the head.
        cand = FCurrentItem ? FCurrentItem->Next : FFirstItem;
    }
    while (cand && IsItemHidden(cand)) cand = cand->Next;
    // Past the last visible row: cursor clears and Eof is set, RecBuf untouched.
    if (!cand) {
        FCurrentItem = nullptr;
        FEof = true;
        return;
    }
    FCurrentItem = cand;
    FBof = FEof = false;
    if (RecBuf) FBlockMan.GetRecord(cand, RecBuf);
}

void TMemData::GetPriorRecord(void* RecBuf) {
    // Mirror of GetNextRecord, walking toward the head.
    if (GetBof()) return;
    TRecordItem* cand;
    if (GetEof()) {
        FEof = false;
        cand = FLastItem;
    } else {
        cand = FCurrentItem ? FCurrentItem->Prev : FLastItem;
    }
    while (cand && IsItemHidden(cand)) cand = cand->Prev;
    // Before the first visible row: cursor clears and Bof is set, RecBuf untouched.
    if (!cand) {
        FCurrentItem = nullptr;
        FBof = true;
        return;
    }
    FCurrentItem = cand;
    FBof = FEof = false;
    if (RecBuf) FBlockMan.GetRecord(cand, RecBuf);
}

void TMemData::GetRecord(void* RecBuf) {
    if (GetEof() || GetBof() || !FCurrentItem) return;
    // A current row that its new values hid is skipped: the next visible row becomes current and
    // is read, or Eof is reached and RecBuf stays as it was.
    if (IsItemHidden(FCurrentItem)) {
        GetNextRecord(RecBuf);
        return;
    }
    FBlockMan.GetRecord(FCurrentItem, RecBuf);
}

void TMemData::GetCurrentRecord(void* RecBuf) {
    // Reads the current row even when hidden; only a missing row asserts.
    if (!FCurrentItem) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    FBlockMan.GetRecord(FCurrentItem, RecBuf);
}

void TMemData::PutRecord(const void* RecBuf) {
    if (!FCurrentItem) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    FRecordNoCache.clear();
    // New values must be judged again, so the memoised verdict is dropped before the bytes are
    // written.
    FCurrentItem->FilterState = fsNotChecked;
    FBlockMan.PutRecord(FCurrentItem, RecBuf);
}

// ---------------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------------

void TMemData::CommitBlobs(void* RecBuf) {
    // Calls Commit on each blob held in a record slot of RecBuf; empty slots are skipped.
    if (!FHasBlobFields) return;
    for (const TComplexSlot& c : FComplexSlots)
        if (c.Blob && c.RecordSlot)
            if (auto* blob = static_cast<TBlob*>(ReadPtr(Slot(RecBuf, FFields[c.Index])))) blob->Commit();
}

void TMemData::AppendRecord(void* RecBuf) {
    // No current row and Eof make InsertRecord link at the tail.
    SetToEnd();
    InsertRecord(RecBuf);
}

void TMemData::InsertRecord(void* RecBuf) {
    // The insert event fires only without cached updates.
    if (!FCachedUpdates) DoInsertRecordEvent(RecBuf);
    TRecordItem* before = FCurrentItem;
    TRecordItem* item;
    FBlockMan.AllocItem(item);
    // Linked before the current row; at the start of a non-empty list (Bof without Eof) before the
    // head; otherwise at the tail.
    if (FCurrentItem)
        LinkBefore(item, FCurrentItem);
    else if (FBof && !FEof)
        LinkBefore(item, FFirstItem);
    else
        LinkAfter(item, FLastItem);
    FCurrentItem = item;
    FBof = FEof = false;
    PutRecord(RecBuf);
    CommitBlobs(RecBuf);
    if (!FSortColumns.empty()) {
        // Without a record to compare with (the cursor before the first or past the last row),
        // the neighbours tell the way: a row linked first may belong further on.
        if (before) {
            // The new row now sits just before the one it is compared with: a positive result
            // means it belongs further on.
            const int dir = CompareRecords(ItemRecord(item), ItemRecord(before));
            MoveToSortedPlace(dir < 0 ? -1 : (dir > 0 ? 1 : 0));
        } else {
            MoveItemToSortedPlace(item, 0);
        }
    }
    // Marked first: the statuses shown decide whether the row is seen.
    if (FCachedUpdates && !FLocalUpdate) {
        AddCacheItem(item);
        item->Status = isInserted;
        item->UpdateResult = urNone;
    }
    // A row the filter hides takes no number: the others keep theirs.
    if (IsItemHidden(item)) {
        item->Order = 0;
        FRecordNoCache.clear();
    } else {
        // Raised before ReorderItems, which reads the count to choose the side to renumber.
        ++FRecordCount;
        ReorderItems(item, rmInsert);
    }
}

void TMemData::UpdateRecord(void* RecBuf) {
    if (!FCurrentItem) rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
    if (!FCachedUpdates) DoUpdateRecordEvent(RecBuf);
    TRecordItem* item = FCurrentItem;
    // Judged with the values still stored, or the verdict kept from before.
    bool wasHidden = IsItemHidden(item);
    if (FCachedUpdates && !FLocalUpdate) {
        // An unmodified row enters the cache once; the index check guards against a second entry.
        if (item->Status == isUnmodified && CacheIndexOf(item) < 0) AddCacheItem(item);
        // An insert not yet written stays an insert whatever it is edited to. Other rows become
        // modified, and only the first edit takes a rollback copy, so the copy holds the values
        // from before all edits.
        if (!(item->Status == isInserted && item->UpdateResult != urApplied)) {
            item->Status = isModified;
            if (!item->Rollback) MakeRollback(item);
        }
        item->UpdateResult = urNone;
    }
    // Must precede PutRecord: afterwards the stored record already equals RecBuf and the
    // comparison could find no change.
    int dir = FSortColumns.empty() ? 0 : CompareRecords(RecBuf, ItemRecord(item));
    PutRecord(RecBuf);
    if (!FSortColumns.empty()) {
        // A move can cross any number of rows, so the whole list is renumbered.
        MoveToSortedPlace(dir);
        ReorderItems(nullptr, rmAll);
        return;
    }
    // The new values may show a hidden row or hide a shown one: only then do numbers change.
    const bool hidden = IsItemHidden(item);
    if (hidden == wasHidden) return;
    if (hidden) {
        --FRecordCount;
        ReorderItems(item, rmDelete);
    } else {
        ++FRecordCount;
        ReorderItems(item, rmInsert);
    }
}

void TMemData::MakeRollback(TRecordItem* Item) {
    TRecordItem* rollback;
    // The copy is an item of its own, linked nowhere.
    FBlockMan.AllocItem(rollback);
    rollback->Prev = rollback->Next = nullptr;
    FBlockMan.CopyRecord(Item, rollback);
    Item->Rollback = rollback;
    if (!FHasComplexFields) return;
    void* rec = ItemRecord(rollback);
    // Complex values the copy shares with the row gain a reference for the copy, which releases it
    // when freed.
    AddRefComplexFields(rec);
    if (!FHasBlobFields) return;
    // A blob changed in place keeps its old contents as its own rollback: the rollback record
    // takes those contents in a blob of its own, so that both sides stay independent.
    for (const auto& f : FFields) {
        if (!IsBlobFieldType(f->DataType) || !IsRecordSlot(f.get())) continue;
        auto* blob = static_cast<TBlob*>(ReadPtr(Slot(rec, f.get())));
        if (!blob || !blob->HasRollback()) continue;
        // The returned reference is the blob the row still holds; committing it leaves the row's
        // blob without a rollback of its own.
        rtl::TSharedRef<TBlob> changed =
            ExchangeSlotRef(Slot(rec, f.get()), rtl::TSharedRef<TBlob>::Adopt(blob->Clone(true, true)));
        changed->Commit();
    }
}

void TMemData::DeleteRecord() {
    if (!FCurrentItem) return;
    // When the last row in the list goes, more rows are fetched first.
    if (FCurrentItem == FLastItem) FetchNext();
    if (!FCachedUpdates) {
        // Without cached updates the row goes at once after the delete event; a local update under
        // cached updates removes it with no event and no cache entry.
        DoDeleteRecordEvent();
        RemoveRecord();
        return;
    }
    if (FLocalUpdate) {
        RemoveRecord();
        return;
    }
    TRecordItem* item = FCurrentItem;
    const bool wasVisible = !IsItemHidden(item);
    const int order = item->Order;
    bool freed = false;
    bool moved = false;
    switch (item->Status) {
        case isUnmodified:
            // An unchanged row stays in the list, marked deleted, until the change is committed or
            // reverted.
            AddCacheItem(item);
            item->Status = isDeleted;
            item->UpdateResult = urNone;
            break;
        case isModified: {
            TRecordItem* formerPrev = item->Prev;
            TRecordItem* formerNext = item->Next;
            // A delete of an edited row sends the original values, so they are put back first and
            // the rollback copy is freed.
            RestoreFromRollback(item);
            item->Status = isDeleted;
            item->UpdateResult = urNone;
            // The old values sort where the row stood before its edit; the position stays
            // where the row was deleted.
            if (!FSortColumns.empty()) {
                MoveItemToSortedPlace(item, 0);
                moved = item->Prev != formerPrev;
                if (moved) {
                    // The cursor goes to the row that now holds the deleted row's former place:
                    // the one before its former successor, or after its former predecessor when it
                    // was last.
                    if (formerNext)
                        FCurrentItem = formerNext->Prev ? formerNext->Prev : FFirstItem;
                    else
                        FCurrentItem = formerPrev && formerPrev->Next ? formerPrev->Next : FLastItem;
                }
            }
            break;
        }
        case isInserted:
            // An insert already written must be deleted where it was written.
            if (item->UpdateResult == urApplied) {
                item->Status = isDeleted;
                item->UpdateResult = urNone;
                break;
            }
            // An insert never written has nothing to undo: it leaves the cache and the list, and
            // its memory is freed.
            RemoveCacheItem(item);
            Unlink(item);
            FreeItemWithFields(item);
            freed = true;
            break;
        // A row already deleted is left as it is.
        default: return;
    }
    // The current row, possibly a neighbour after Unlink, is judged again.
    if (FCurrentItem) FCurrentItem->FilterState = fsNotChecked;
    if (moved) {
        item->FilterState = fsNotChecked;
        ReorderItems(nullptr, rmAll);
        return;
    }
    // A deleted row stays in sight when deleted rows are shown: then no number changes.
    if (!freed && !IsItemHidden(item)) {
        // The row keeps its number. If its restored old values made it visible where it was
        // hidden, it is counted now.
        item->Order = order;
        if (!wasVisible) {
            ++FRecordCount;
            ReorderItems(item, rmInsert);
        }
        return;
    }
    // Now hidden: a row that was hidden before changes no number; a row that was shown is
    // uncounted and the rest renumbered from the cursor.
    if (!freed) item->Order = 0;
    if (!wasVisible) return;
    --FRecordCount;
    if (FFirstItem)
        ReorderItems(FCurrentItem, rmDelete);
    else
        ReorderItems(nullptr, rmAll);
}

void TMemData::RemoveRecord() {
    TRecordItem* item = FCurrentItem;
    if (!item) return;
    bool removed = false;
    // A cached row is reverted first. A pending insert is freed by the revert itself, which sets
    // removed; any other row is still in the list and goes below.
    if (FCachedUpdates && CacheIndexOf(item) >= 0) {
        removed = item->Status == isInserted;
        RevertRecord();
        // A written insert whose change was undone keeps a node; the row goes, and the node too.
        if (!removed) RemoveCacheItem(item);
    }
    if (!removed) {
        bool wasVisible = !IsItemHidden(item);
        // Unlink then moves the cursor off the row to a neighbour.
        if (FCurrentItem != item) FCurrentItem = item;
        Unlink(item);
        FreeItemWithFields(item);
        if (wasVisible) --FRecordCount;
    }
    // An empty list is recounted in full, which sets the count to zero.
    if (FFirstItem)
        ReorderItems(FCurrentItem, rmDelete);
    else
        ReorderItems(nullptr, rmAll);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------------------------

void TMemData::GetBookmark(TRecBookmark& Bookmark) {
    Bookmark.RefreshIteration = FRefreshIteration;
    Bookmark.Item = FCurrentItem;
    // Without a current row the bookmark holds Order -1 and Serial 0.
    Bookmark.Order = FCurrentItem ? GetRecordNo() : -1;
    Bookmark.Serial = FCurrentItem ? FFreeSerial : 0;
}

bool TMemData::ItemInUse(const TRecBookmark& Bookmark) const {
    // A bookmark of another filling, or without an item, never points at a live row.
    if (Bookmark.RefreshIteration != FRefreshIteration || !Bookmark.Item) return false;
    // The item is the bookmark's row unless it was freed after the bookmark was taken.
    auto it = FFreedItems.find(Bookmark.Item);
    // Never freed, or freed only before the bookmark's serial, means the item is the bookmark's
    // row.
    return it == FFreedItems.end() || it->second <= Bookmark.Serial;
}

void TMemData::SetToBookmark(const TRecBookmark& Bookmark) {
    // A live item is taken directly; other bookmarks go to the base class.
    if (ItemInUse(Bookmark)) {
        FCurrentItem = Bookmark.Item;
        FBof = FEof = false;
        return;
    }
    TData::SetToBookmark(Bookmark);
}

bool TMemData::BookmarkValid(const TRecBookmark* Bookmark) {
    if (!Bookmark) return false;
    bool inUse = ItemInUse(*Bookmark);
    // Valid when its record number lies within the count, or its live item's Order does. Under a
    // filter a live item must also still be visible.
    bool valid =
        (Bookmark->Order >= 1 && Bookmark->Order <= FRecordCount) || (inUse && FRecordCount >= Bookmark->Item->Order);
    if (valid && inUse && HasFilter()) valid = !IsItemHidden(Bookmark->Item);
    return valid;
}

int TMemData::CompareBookmarks(const TRecBookmark* Bookmark1, const TRecBookmark* Bookmark2) {
    if (Bookmark1 && Bookmark2 && ItemInUse(*Bookmark1) && ItemInUse(*Bookmark2)) {
        // Both live: same item is equal, otherwise Order decides.
        if (Bookmark1->Item == Bookmark2->Item) return 0;
        int o1 = Bookmark1->Item->Order;
        int o2 = Bookmark2->Item->Order;
        return o1 < o2 ? -1 : (o1 > o2 ? 1 : 0);
    }
    return TData::CompareBookmarks(Bookmark1, Bookmark2);
}

// ---------------------------------------------------------------------------------------------
// Cached updates
// ---------------------------------------------------------------------------------------------

int TMemData::CacheIndexOf(const TRecordItem* Item) const noexcept {
    // Linear search over the cache; -1 when the item is absent.
    for (size_t i = 0; i < FCache.size(); ++i)
        if (FCache[i] == Item) return static_cast<int>(i);
    return -1;
}

void TMemData::RemoveCacheItem(const TRecordItem* Item) {
    int i = CacheIndexOf(Item);
    // Absent items are ignored; the others keep their order.
    if (i >= 0) FCache.erase(FCache.begin() + i);
}

// No current row reads as unmodified.
TItemUpdateStatus TMemData::GetUpdateStatus() { return FCurrentItem ? FCurrentItem->Status : isUnmodified; }

// No current row reads as no result.
TItemUpdateResult TMemData::GetUpdateResult() { return FCurrentItem ? FCurrentItem->UpdateResult : urNone; }

bool TMemData::HasUpdates() {
    // Any cached change not marked applied counts, suspended or failed ones included.
    for (TRecordItem* item : FCache)
        if (item->UpdateResult != urApplied) return true;
    return false;
}

bool TMemData::HasModifiedOrDeleted() {
    // Inserts are left out: only edits and deletes of rows not yet written count.
    for (TRecordItem* item : FCache)
        if ((item->Status == isModified || item->Status == isDeleted) && item->UpdateResult != urApplied) return true;
    return false;
}

void TMemData::SetCacheRecBuf(void* NewBuf, void* OldBuf) {
    // Both must be set for ApplyUpdates to use them; otherwise it allocates its own pair.
    FNewCacheRecBuf = NewBuf;
    FOldCacheRecBuf = OldBuf;
}

// Contract: hands each cached change of the given kinds, in cache order, to the apply event with
// its new and old record, and marks the record with the event's result (a suspended record waits
// for the next result of its batch; a retry starts the batch again). Records stay in the cache
// until CommitUpdates; an error goes on with the results marked so far. The current record is
// kept unless it was freed on the way. Without cached updates it does nothing.
void TMemData::ApplyUpdates(uint8_t Kinds) {
    if (!FCachedUpdates) return;
    // Each call takes a new stamp for the items it hands out; RestoreUpdatesOfApplies undoes calls
    // by stamp range.
    const uint32_t stamp = ++FApplyStamp;
    std::vector<uint8_t> ownNew, ownOld;
    void* newBuf = FNewCacheRecBuf;
    void* oldBuf = FOldCacheRecBuf;
    if (!newBuf || !oldBuf) {
        // Room for the stored and the calculated part of a record.
        ownNew.assign(static_cast<size_t>(FRecordSize + FCalcRecordSize), 0);
        ownOld.assign(ownNew.size(), 0);
        newBuf = ownNew.data();
        oldBuf = ownOld.data();
    }
    TRecordItem* saved = FCurrentItem;
    // Without a current row the flags say whether the cursor stood before the first or past the last.
    const bool savedBof = FBof, savedEof = FEof;
    // FreeItem sets FWatchedItemFreed if a handler frees this row, so that finish does not restore
    // a dangling cursor.
    FWatchedItem = saved;
    FWatchedItemFreed = false;
    bool renumber = false;
    // A handler that closes (or closes and reopens) the store leaves none of these items.
    const int32_t filling = FRefreshIteration;
    auto sameFilling = [&] { return FActive && FRefreshIteration == filling; };
    auto finish = [&]() {
        if (!sameFilling()) {
            FWatchedItem = nullptr;
            return;
        }
        // With no saved row the Bof and Eof flags are restored; a saved row still alive becomes
        // current again.
        if (!saved || !FWatchedItemFreed) {
            FCurrentItem = saved;
            FBof = savedBof;
            FEof = savedEof;
        }
        FWatchedItem = nullptr;
        // Rows moved for the sort order are renumbered once, at the end.
        if (renumber) ReorderItems(nullptr, rmAll);
    };
    try {
        size_t i = 0;
        int batchStart = -1;
        while (sameFilling() && i < FCache.size()) {
            TRecordItem* item = FCache[i];
            // Rows already written are passed over, so a second call sends only what is left.
            if (item->UpdateResult == urApplied) {
                ++i;
                continue;
            }
            uint8_t kind;
            switch (item->Status) {
                case isModified: kind = ukUpdate; break;
                case isInserted: kind = ukInsert; break;
                case isDeleted: kind = ukDelete; break;
                default: rtl::AssertFail(SAssertionFailure, MemDataUnit, __LINE__);
            }
            // A kind not asked for in Kinds stays in the cache untouched.
            uint8_t mask = kind == ukUpdate ? ukfModify : (kind == ukInsert ? ukfInsert : ukfDelete);
            if (!(Kinds & mask)) {
                ++i;
                continue;
            }
            FBlockMan.GetRecord(item, newBuf);
            // Old record of an update is its rollback copy; for an insert or a delete it is the
            // row itself.
            FBlockMan.GetRecord(kind == ukUpdate && item->Rollback ? item->Rollback : item, oldBuf);
            FCurrentItem = item;
            FBof = FEof = false;
            uint8_t action = urFail;
            // The handler learns whether this is the last cache entry.
            DoApplyRecordEvent(kind, action, i + 1 == FCache.size());
            if (!sameFilling()) break;
            // The handler may have reverted changes: find the node again.
            if (i >= FCache.size() || FCache[i] != item) {
                int j = CacheIndexOf(item);
                // Row gone from the cache: slot i now holds the next entry, so the loop looks at i
                // again, and the open batch is dropped.
                if (j < 0) {
                    batchStart = -1;
                    continue;
                }
                i = static_cast<size_t>(j);
            }
            // Values the handler left in the new buffer are written back to the row; a changed
            // sort key moves it.
            if (kind != ukDelete) {
                int dir = FSortColumns.empty() ? 0 : CompareRecords(newBuf, ItemRecord(item));
                FBlockMan.PutRecord(item, newBuf);
                FRecordNoCache.clear();
                if (dir != 0) {
                    MoveItemToSortedPlace(item, dir);
                    renumber = true;
                }
            }
            item->ApplyStamp = stamp;
            if (kind == ukInsert) item->InsertStamp = stamp;
            // Suspended rows wait: the first one marks where the batch starts.
            if (action == urSuspended) {
                item->UpdateResult = urSuspended;
                if (batchStart < 0) batchStart = static_cast<int>(i);
                ++i;
                continue;
            }
            // A final result settles the whole batch: rows 0 and 1 suspended, row 2 applied, all
            // three become applied. A retry goes back to the batch start and sends each row again.
            size_t from = batchStart >= 0 ? static_cast<size_t>(batchStart) : i;
            for (size_t k = from; k < i; ++k)
                if (FCache[k]->UpdateResult == urSuspended) FCache[k]->UpdateResult = action;
            item->UpdateResult = action;
            if (action == urRetry)
                i = from;
            else
                ++i;
            batchStart = -1;
        }
    } catch (...) {
        // On an error the cursor is not restored; the numbers still are when rows moved.
        if (renumber && sameFilling()) ReorderItems(nullptr, rmAll);
        FWatchedItem = nullptr;
        throw;
    }
    finish();
    // The after-apply event fires also when a handler closed the store.
    DoAfterApplyEvent();
}

void TMemData::CommitUpdates() {
    // Anything still pending is applied first; rows it fails to write stay in the cache, in order.
    if (HasUpdates()) ApplyUpdates(ukfAll);
    std::vector<TRecordItem*> pending;
    // A deleted row in sight (deleted rows shown) leaves a gap in the numbers when it goes.
    bool renumber = false;
    for (TRecordItem* item : FCache) {
        if (item->UpdateResult != urApplied) {
            pending.push_back(item);
            continue;
        }
        // A written change no longer needs its original values.
        if (TRecordItem* rollback = item->Rollback) {
            item->Rollback = nullptr;
            FreeItemWithFields(rollback);
        }
        if (item->Status == isDeleted) {
            if (!IsItemHidden(item)) renumber = true;
            // A written delete finally leaves the list.
            Unlink(item);
            FreeItemWithFields(item);
        } else {
            item->Status = isUnmodified;
            item->UpdateResult = urNone;
            // Cleared so that a later edit or delete is not taken for a change to a written
            // insert.
            item->InsertStamp = 0;
        }
    }
    FCache = std::move(pending);
    if (renumber) ReorderItems(nullptr, rmAll);
}

// Puts the rollback copy's bytes back into the item and frees the copy; without a copy nothing
// happens.
void TMemData::RestoreFromRollback(TRecordItem* Item) {
    TRecordItem* rollback = Item->Rollback;
    if (!rollback) return;
    void* rec = ItemRecord(Item);
    void* old = ItemRecord(rollback);
    if (FHasBlobFields) {
        // The item's blob object lives on (buffers may reference it) and takes the old contents.
        for (const auto& f : FFields) {
            if (!IsBlobFieldType(f->DataType) || !IsRecordSlot(f.get())) continue;
            auto* mine = static_cast<TBlob*>(ReadPtr(Slot(rec, f.get())));
            auto* theirs = static_cast<TBlob*>(ReadPtr(Slot(old, f.get())));
            if (mine == theirs || !mine || !theirs) continue;
            mine->AssignContents(theirs);
            // What an unposted edit kept to roll back to belongs to contents that are gone now.
            mine->Commit();
            // The rollback slot now holds a new reference to the item's blob and drops its own
            // blob; after the copy below, that reference is the one the item keeps.
            ExchangeSlotRef(Slot(old, f.get()), rtl::TSharedRef<TBlob>::Retain(mine));
        }
    }
    // The item's own references are released before its bytes are overwritten.
    if (FHasComplexFields) FreeComplexFields(rec, true);
    FBlockMan.CopyRecord(rollback, Item);
    Item->Rollback = nullptr;
    // FreeItem, not FreeItemWithFields: the copy's references now belong to the item.
    FreeItem(rollback);
    FRecordNoCache.clear();
}

// Undoes one row's change by its status. The cache entry is not touched and numbers are not
// renumbered: callers do both. The after-revert event fires for every status.
void TMemData::RevertItem(TRecordItem* Item) {
    switch (Item->Status) {
        case isUnmodified:
            Item->UpdateResult = urNone;
            Item->FilterState = fsNotChecked;
            break;
        case isModified:
            RestoreFromRollback(Item);
            // The original values may sort elsewhere.
            if (!FSortColumns.empty()) MoveItemToSortedPlace(Item, 0);
            Item->Status = isUnmodified;
            Item->UpdateResult = urNone;
            Item->FilterState = fsNotChecked;
            break;
        case isInserted: {
            // A reverted insert leaves the list; it is uncounted only when it was shown.
            bool wasVisible = !IsItemHidden(Item);
            Unlink(Item);
            FreeItemWithFields(Item);
            if (wasVisible) --FRecordCount;
            break;
        }
        case isDeleted:
            Item->Status = isUnmodified;
            Item->UpdateResult = urNone;
            Item->FilterState = fsNotChecked;
            if (!FSortColumns.empty()) MoveItemToSortedPlace(Item, 0);
            // The undeleted row is counted.
            ++FRecordCount;
            break;
        default: break;
    }
    DoAfterRevertEvent();
}

void TMemData::RevertRecord() {
    TRecordItem* item = FCurrentItem;
    if (!item) return;
    // Only a row in the cache is reverted; it leaves the cache first.
    int i = CacheIndexOf(item);
    if (i < 0) return;
    FCache.erase(FCache.begin() + i);
    // An edit or delete of an insert already written, undone, leaves that written insert, which a
    // rollback of its transaction must still find pending.
    const bool appliedInsert = item->InsertStamp != 0 && (item->Status == isModified || item->Status == isDeleted);
    RevertItem(item);
    if (appliedInsert) {
        item->Status = isInserted;
        item->UpdateResult = urApplied;
        item->ApplyStamp = item->InsertStamp;
        // Put back at its former cache index.
        FCache.insert(FCache.begin() + i, item);
    }
    // A revert changes visibility and the count: the numbers must follow at once.
    ReorderItems(nullptr, rmAll);
}

void TMemData::CancelUpdates() {
    if (FCache.empty()) return;
    DoBeforeCancelUpdatesEvent();
    // The cache is taken out before any row is reverted; clear leaves the member certainly empty
    // after the move.
    std::vector<TRecordItem*> nodes = std::move(FCache);
    FCache.clear();
    for (TRecordItem* item : nodes) {
        // An edited or deleted insert already written is cancelled as that written insert is:
        // whatever a rollback of its transaction would find must not stay as an ordinary row.
        if (item->InsertStamp != 0 && (item->Status == isModified || item->Status == isDeleted)) {
            if (TRecordItem* rollback = item->Rollback) {
                item->Rollback = nullptr;
                FreeItemWithFields(rollback);
            }
            item->Status = isInserted;
        }
        RevertItem(item);
    }
    // Counts changed row by row; the numbers follow once, at the end.
    ReorderItems(nullptr, rmAll);
}

void TMemData::RestoreUpdates() {
    if (!FCachedUpdates) return;
    // Every cached change counts as not yet written again, so the next ApplyUpdates sends all of
    // them.
    for (TRecordItem* item : FCache) item->UpdateResult = urNone;
}

void TMemData::RestoreUpdatesOfApplies(uint32_t First, uint32_t Last) {
    if (!FCachedUpdates) return;
    // Stamps in [First, Last] are taken, both ends included; 0 never is.
    auto taken = [&](uint32_t Stamp) { return Stamp != 0 && Stamp >= First && Stamp <= Last; };
    std::vector<TRecordItem*> kept;
    kept.reserve(FCache.size());
    bool renumber = false;
    for (TRecordItem* item : FCache) {
        // Calls 3 to 5 undone, a row inserted by call 4 and edited since: it becomes a pending
        // insert with its current values, and its rollback copy goes. Had it been deleted since,
        // it leaves the list.
        if (taken(item->InsertStamp) && item->Status != isInserted) {
            // The row the insert wrote is gone: what was changed since is an insert again, and
            // a delete since has nothing left to delete.
            item->InsertStamp = 0;
            if (item->Status == isDeleted) {
                if (!IsItemHidden(item)) renumber = true;
                Unlink(item);
                FreeItemWithFields(item);
                continue;
            }
            if (TRecordItem* rollback = item->Rollback) {
                item->Rollback = nullptr;
                FreeItemWithFields(rollback);
            }
            item->Status = isInserted;
            item->UpdateResult = urNone;
        } else if (taken(item->ApplyStamp) || taken(item->InsertStamp)) {
            item->UpdateResult = urNone;
        }
        kept.push_back(item);
    }
    FCache = std::move(kept);
    // Only a deleted row that was in sight leaves a gap to close.
    if (renumber) ReorderItems(nullptr, rmAll);
}

void TMemData::GetOldRecord(void* RecBuf) {
    if (GetEof() || GetBof() || !FCurrentItem) return;
    // Hidden current row: moves on to the next visible one, whose values are read instead; nothing
    // is read at Eof.
    if (IsItemHidden(FCurrentItem)) {
        GetNextRecord(RecBuf);
        if (!FCurrentItem) return;
    }
    // Rollback copy when there is one, the row itself otherwise.
    FBlockMan.GetRecord(FCurrentItem->Rollback ? FCurrentItem->Rollback : FCurrentItem, RecBuf);
}

void TMemData::CalcRecords(TRecordItem* First, TRecordItem* Last) {
    // Runs only with a calc event and no calculated part in the record layout. Null bounds mean
    // the head and the tail; Last is included, and a Last not after First lets the walk run to the
    // tail.
    if (!CalcRecordEvent || FCalcRecordSize != 0) return;
    if (!First) First = FFirstItem;
    if (!Last) Last = FLastItem;
    for (TRecordItem* it = First; it; it = it->Next) {
        CalcRecordEvent(ItemRecord(it), nullptr);
        if (it == Last) break;
    }
}

// ---------------------------------------------------------------------------------------------
// Keeping the sort order
// ---------------------------------------------------------------------------------------------

int TMemData::CompareItems(TRecordItem* Item1, TRecordItem* Item2) {
    return CompareRecords(ItemRecord(Item1), ItemRecord(Item2));
}

// Without a direction the neighbours decide: a dataset may have written the posted values into
// the stored record before it updates, so the comparison found no change.
void TMemData::MoveToSortedPlace(int Direction) {
    // Without a current row nothing moves.
    if (FCurrentItem) MoveItemToSortedPlace(FCurrentItem, Direction);
}

// Direction 0: the item's neighbours tell which way it belongs.
void TMemData::MoveItemToSortedPlace(TRecordItem* Item, int Direction) {
    // Insertion step: the item passes neighbours only while strictly out of order, so equal keys
    // keep their relative order. Cost is linear in the distance moved; Orders travel with the
    // items and callers renumber.
    if (FSortColumns.empty()) return;
    if (Direction == 0) {
        // A row already between its neighbours stays where it is.
        if (Item->Prev && CompareItems(Item, Item->Prev) < 0)
            Direction = -1;
        else if (Item->Next && CompareItems(Item, Item->Next) > 0)
            Direction = 1;
        else
            return;
    }
    if (Direction < 0) {
        while (Item->Prev && CompareItems(Item, Item->Prev) < 0) SwapWithNext(Item->Prev);
    } else {
        while (Item->Next && CompareItems(Item, Item->Next) > 0) SwapWithNext(Item);
    }
}

}  // namespace store
