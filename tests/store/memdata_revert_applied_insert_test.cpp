// An insert written by an apply whose transaction is still open, then edited or deleted: undoing
// that change leaves the written insert, which a rollback of the transaction makes pending again
// and a commit makes an ordinary row.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;

namespace {

struct TWrittenInsert {
    TTestStore data{IdNameColumns()};
    uint32_t stamp = 0;

    // Rows 1 to 3, and row 4 inserted and applied; then row 4 edited or deleted and that undone.
    explicit TWrittenInsert(bool Delete) {
        OpenCached(data, 3);
        AddRow(data, 4, "new");
        ApplyAllWritten(data);
        stamp = data.LastApplyStamp();
        if (Delete) {
            data.SetRecordNo(4);
            data.DeleteRecord();
        } else {
            UpdateName(data, 4, "edited");
        }
        EXPECT_EQ(data.GetUpdateStatus(), Delete ? isDeleted : isModified);
        data.RevertRecord();
    }
};

TEST(RevertAppliedInsert, UndoneChangeLeavesTheWrittenInsert) {
    for (bool del : {false, true}) {
        SCOPED_TRACE(del ? "delete" : "edit");
        TWrittenInsert w(del);
        ASSERT_EQ(w.data.CacheItems().size(), 1u);
        EXPECT_EQ(w.data.CacheItems()[0]->Status, isInserted);
        EXPECT_EQ(+w.data.CacheItems()[0]->UpdateResult, +urApplied);
        EXPECT_FALSE(w.data.HasUpdates());
        bool numbersOk = false;
        EXPECT_EQ(VisibleIds(w.data, &numbersOk), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_TRUE(numbersOk);
        w.data.SetRecordNo(4);
        EXPECT_EQ(CurrentName(w.data), "new");

        w.data.CommitUpdates();
        EXPECT_TRUE(w.data.CacheItems().empty());
        EXPECT_EQ(w.data.GetUpdateStatus(), isUnmodified);
    }
}

TEST(RevertAppliedInsert, RollbackOfItsTransactionMakesItPendingAgain) {
    for (bool del : {false, true}) {
        SCOPED_TRACE(del ? "delete" : "edit");
        TWrittenInsert w(del);
        w.data.RestoreUpdatesOfApplies(w.stamp, w.stamp);
        ASSERT_TRUE(w.data.HasUpdates());
        std::vector<uint8_t> kinds;
        w.data.ApplyRecordEvent = [&](uint8_t Kind, uint8_t& Action, bool) {
            kinds.push_back(Kind);
            Action = urApplied;
        };
        w.data.CommitUpdates();
        EXPECT_EQ(kinds, (std::vector<uint8_t>{ukInsert}));
        EXPECT_TRUE(w.data.CacheItems().empty());
    }
}

}  // namespace

namespace {

// Cancelling every change takes a written insert away whether or not it was changed since.
TEST(RevertAppliedInsert, CancellingTakesItAwayAsAnUntouchedOne) {
    for (int change : {0, 1, 2}) {
        SCOPED_TRACE(change);
        TTestStore data(IdNameColumns());
        OpenCached(data, 3);
        AddRow(data, 4, "new");
        ApplyAllWritten(data);
        data.SetRecordNo(4);
        if (change == 1) {
            UpdateName(data, 4, "edited");
        } else if (change == 2) {
            data.DeleteRecord();
        }
        data.CancelUpdates();
        EXPECT_TRUE(data.CacheItems().empty());
        bool numbersOk = false;
        EXPECT_EQ(VisibleIds(data, &numbersOk), (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(numbersOk);
        EXPECT_EQ(data.GetRecordCount(), 3);
    }
}

}  // namespace
