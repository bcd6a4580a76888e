// Paths through the memory store's editing: a deleted edit in a sorted store, rows fetched on
// demand, insertion at the beginning and the cached-update events and kinds.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

// Mask of all four item statuses; passed to SetVisibleStatuses it keeps deleted rows in the
// visible list, as the first sorted test needs.
constexpr TItemStatuses AllStatuses =
    StatusBit(isUnmodified) | StatusBit(isModified) | StatusBit(isInserted) | StatusBit(isDeleted);

// In a store sorted by ID, row 2 becomes 9 and sorts to the end.
void MoveTwoToTheEnd(TMemData& data) {
    // Record number 2 in a store of IDs 1 to 5 is ID 2; after the change the sorted order becomes
    // 1, 3, 4, 5, 9.
    data.SetRecordNo(2);
    TBuf buf(data, false);
    data.GetRecord(buf.get());
    data.PutFieldAsVariant(1, buf.get(), Variant(9));
    data.UpdateRecord(buf.get());
}

// A provider that hands over Pending further rows, one per request, leaving the position as it was.
class TFetchingStore : public TTestStore {
public:
    TFetchingStore() : TTestStore(IdNameColumns()) {}
    // Fetches counts every call, also those made with nothing pending; each true answer adds
    // exactly one row with the next LastId.
    bool FetchNext(int) override {
        ++Fetches;
        if (Pending <= 0) return false;
        --Pending;
        // AddRow can move the current item and the Bof and Eof flags; restoring them after keeps
        // the position the caller had when it asked for rows.
        TRecordItem* keep = FCurrentItem;
        const bool bof = FBof, eof = FEof;
        AddRow(*this, ++LastId);
        FCurrentItem = keep;
        FBof = bof;
        FEof = eof;
        return true;
    }
    int Fetches = 0;
    int Pending = 0;
    int LastId = 0;
};

}  // namespace

TEST(SortedCachedDelete, ShownDeletedRowGoesBackToItsOldPlace) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 5);
    data.SetIndexFieldNames("ID");
    data.SetVisibleStatuses(AllStatuses);
    MoveTwoToTheEnd(data);
    EXPECT_EQ(VisibleIds(data), (std::vector<int>{1, 3, 4, 5, 9}));
    data.SetRecordNo(5);
    ASSERT_EQ(CurrentId(data), 9);
    // This is the row edited from 2 to 9; the list below shows it as 2 in its old place, so a
    // shown deleted row sorts by its pre-edit values.
    data.DeleteRecord();
    bool ok = false;
    EXPECT_EQ(VisibleIds(data, &ok), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(data.GetRecordCount(), 5);
    data.SetRecordNo(2);
    EXPECT_EQ(data.GetUpdateStatus(), isDeleted);
}

TEST(SortedCachedDelete, HiddenDeletedRowLeavesThePositionBesideItsNeighbours) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 5);
    data.SetIndexFieldNames("ID");
    MoveTwoToTheEnd(data);
    data.SetRecordNo(5);
    data.DeleteRecord();
    // It was last: the position goes to the row that now ends the list.
    EXPECT_EQ(CurrentId(data), 5);
    EXPECT_EQ(data.GetRecordNo(), 4);
    bool ok = false;
    EXPECT_EQ(VisibleIds(data, &ok), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(data.GetRecordCount(), 4);
    data.CancelUpdates();
    EXPECT_EQ(VisibleIds(data, &ok), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ok);

    // Row 1 becomes 4 and stands between 3 and 4; deleted, it goes back to the front and the
    // position is the row before its former next neighbour.
    data.SetRecordNo(1);
    {
        TBuf buf(data, false);
        data.GetRecord(buf.get());
        data.PutFieldAsVariant(1, buf.get(), Variant(4));
        data.UpdateRecord(buf.get());
    }
    data.SetRecordNo(3);
    // Sorted by ID the rows are 2, 3, 4, 4, 5; the status check makes sure record 3 is the edited
    // row and not the original 4.
    ASSERT_EQ(CurrentName(data), "row");
    ASSERT_EQ(data.GetUpdateStatus(), isModified);
    data.DeleteRecord();
    EXPECT_EQ(CurrentId(data), 3);
    EXPECT_EQ(VisibleIds(data, &ok), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(ok);
}

TEST(StoreFetchesOnDemand, DeletingTheLastRowFetchesFirst) {
    TFetchingStore data;
    data.OpenStore();
    for (int i = 1; i <= 3; ++i) AddRow(data, ++data.LastId);
    data.Pending = 1;
    data.SetRecordNo(3);
    // Row 3 is last and one row is pending: the expected list and the count of 3 show row 4 was
    // fetched and row 3 removed.
    data.DeleteRecord();
    EXPECT_EQ(data.Fetches, 1);
    EXPECT_EQ(VisibleIds(data), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(data.GetRecordCount(), 3);
}

TEST(StoreFetchesOnDemand, MovingByNumberPastTheEndFetches) {
    TFetchingStore data;
    data.OpenStore();
    for (int i = 1; i <= 3; ++i) AddRow(data, ++data.LastId);
    data.Pending = 2;
    data.SetRecordNo(1);
    // Only three rows are held, so reaching record 5 needs both pending rows, IDs 4 and 5.
    data.SetRecordNo(5);
    EXPECT_EQ(CurrentId(data), 5);
}

TEST(StoreEditPaths, InsertAtTheBeginningGoesFirst) {
    TTestStore data(IdNameColumns());
    data.OpenStore();
    for (int i = 1; i <= 3; ++i) AddRow(data, i);
    data.SetToBegin();
    // After SetToBegin the insert lands ahead of row 1, giving 7, 1, 2, 3.
    InsertRow(data, 7);
    bool ok = false;
    EXPECT_EQ(VisibleIds(data, &ok), (std::vector<int>{7, 1, 2, 3}));
    EXPECT_TRUE(ok);
}

TEST(CachedEditPaths, EachRevertIsToldAndCancelIsToldFirst) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 4);
    std::vector<std::string> log;
    data.AfterRevertEvent = [&] { log.push_back("revert"); };
    data.BeforeCancelUpdatesEvent = [&] { log.push_back("cancel"); };
    UpdateName(data, 1, "x");
    UpdateName(data, 2, "y");
    data.SetRecordNo(3);
    data.DeleteRecord();
    data.SetRecordNo(1);
    data.RevertRecord();
    EXPECT_EQ(log, (std::vector<std::string>{"revert"}));
    // Two changes are still cached after the revert, the edit of row 2 and the deletion of row 3:
    // the cancel event comes first, then one revert event for each.
    data.CancelUpdates();
    EXPECT_EQ(log, (std::vector<std::string>{"revert", "cancel", "revert", "revert"}));
    log.clear();
    data.CancelUpdates();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(VisibleIds(data), (std::vector<int>{1, 2, 3, 4}));
}

TEST(CachedEditPaths, ApplyHandsOverOnlyTheAskedKinds) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 4);
    UpdateName(data, 1, "a");
    data.SetRecordNo(2);
    data.DeleteRecord();
    data.SetToEnd();
    InsertRow(data, 9);
    std::vector<uint8_t> kinds;
    data.ApplyRecordEvent = [&](uint8_t k, uint8_t& Action, bool) {
        kinds.push_back(k);
        Action = urApplied;
    };
    // Only the deletion is handed over; the update of row 1 and the insert of 9 stay cached, which
    // keeps both HasUpdates and HasModifiedOrDeleted true.
    data.ApplyUpdates(ukfDelete);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{ukDelete}));
    EXPECT_TRUE(data.HasUpdates());
    EXPECT_TRUE(data.HasModifiedOrDeleted());
    data.ApplyUpdates(ukfInsert | ukfModify);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{ukDelete, ukUpdate, ukInsert}));
    EXPECT_FALSE(data.HasUpdates());
    EXPECT_FALSE(data.HasModifiedOrDeleted());
}

TEST(CachedEditPaths, RetryAfterSuspendedChangesStartsTheBatchAgain) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 4);
    UpdateName(data, 1, "a");
    UpdateName(data, 2, "b");
    UpdateName(data, 3, "c");
    std::vector<uint8_t> answers{urSuspended, urRetry, urSuspended, urSuspended, urApplied};
    size_t n = 0;
    std::vector<int> seen;
    data.ApplyRecordEvent = [&](uint8_t, uint8_t& Action, bool) {
        seen.push_back(CurrentId(data));
        Action = answers[n++];
    };
    // Trace: row 1 suspended, row 2 asks for a retry, so the batch starts again at row 1; rows 1
    // and 2 are then suspended and row 3 applied, giving 1, 2, 1, 2, 3.
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2, 3}));
    // Unary plus reads the packed field as an int by value, so gtest binds no reference to it.
    for (TRecordItem* item : data.CacheItems()) EXPECT_EQ(+item->UpdateResult, +urApplied);
}

TEST(CachedEditPaths, NoRowEventsAndLocalUpdateKeepsNoCache) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 3);
    int events = 0;
    data.InsertRecordEvent = [&](void*) { ++events; };
    data.UpdateRecordEvent = [&](void*) { ++events; };
    data.DeleteRecordEvent = [&] { ++events; };
    InsertRow(data, 7);
    UpdateName(data, 1, "x");
    data.SetRecordNo(2);
    data.DeleteRecord();
    EXPECT_EQ(events, 0);
    data.CancelUpdates();

    // With local update on, changes go straight into the rows with no cache and no events.
    // Inserting 8 before row 1 gives 8, 1, 2, 3; deleting record 3 then removes ID 2.
    data.SetLocalUpdate(true);
    data.SetRecordNo(1);
    InsertRow(data, 8);
    UpdateName(data, 2, "y");
    data.SetRecordNo(3);
    data.DeleteRecord();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(data.CacheItems().empty());
    EXPECT_FALSE(data.HasUpdates());
    bool ok = false;
    EXPECT_EQ(VisibleIds(data, &ok), (std::vector<int>{8, 1, 3}));
    EXPECT_TRUE(ok);
}

TEST(CachedEditPaths, EditingAnInsertedRowKeepsItAnInsert) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 2);
    data.SetToEnd();
    InsertRow(data, 5);
    data.SetRecordNo(3);
    // The row is a cached insert; editing it keeps status isInserted and adds no second cache
    // entry.
    UpdateName(data, 3, "e");
    EXPECT_EQ(data.GetUpdateStatus(), isInserted);
    EXPECT_EQ(data.CacheItems().size(), 1u);
    // Deleting a cached insert drops its cache entry altogether and the count goes back to the two
    // original rows.
    data.DeleteRecord();
    EXPECT_TRUE(data.CacheItems().empty());
    EXPECT_EQ(data.GetRecordCount(), 2);
}
