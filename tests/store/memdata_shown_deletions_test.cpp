// Deleted rows a store is told to show (the deleted status among the visible ones) stay in the
// record count and the numbering until their delete is committed or taken back.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;

namespace {

constexpr TItemStatuses AllStatuses =
    StatusBit(isUnmodified) | StatusBit(isModified) | StatusBit(isInserted) | StatusBit(isDeleted);

class ShownDeletions : public ::testing::Test {
protected:
    ShownDeletions() : data(IdNameColumns()) {
        OpenCached(data, 5);
        data.SetVisibleStatuses(AllStatuses);
    }
    // The visible rows, with the record count and numbers checked against them.
    std::vector<int> Rows() {
        bool numbersOk = false;
        std::vector<int> ids = VisibleIds(data, &numbersOk);
        EXPECT_TRUE(numbersOk);
        EXPECT_EQ(data.GetRecordCount(), static_cast<int>(ids.size()));
        return ids;
    }
    TTestStore data;
};

TEST_F(ShownDeletions, DeletingAnUnmodifiedOrModifiedRowKeepsItCounted) {
    data.SetRecordNo(3);
    data.DeleteRecord();
    UpdateName(data, 4, "m");
    data.SetRecordNo(4);
    data.DeleteRecord();
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3, 4, 5}));
    data.SetRecordNo(4);
    EXPECT_EQ(data.GetUpdateStatus(), isDeleted);
    EXPECT_EQ(CurrentName(data), "row");  // the modified values went with the delete

    data.SetVisibleStatuses(StatusBit(isUnmodified));
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 5}));
}

TEST_F(ShownDeletions, CommittedDeletesLeaveTheNumbersWhole) {
    data.SetRecordNo(2);
    data.DeleteRecord();
    data.SetRecordNo(4);
    data.DeleteRecord();
    ApplyAllWritten(data);
    data.CommitUpdates();
    EXPECT_EQ(Rows(), (std::vector<int>{1, 3, 5}));
    data.SetRecordNo(3);
    EXPECT_EQ(CurrentId(data), 5);
}

// An insert written by an apply, then deleted, goes when the apply's transaction rolls back.
TEST_F(ShownDeletions, ARolledBackInsertThatWasDeletedLeavesTheNumbersWhole) {
    AddRow(data, 6);
    ApplyAllWritten(data);
    const uint32_t stamp = data.LastApplyStamp();
    data.SetRecordNo(6);
    data.DeleteRecord();
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    data.RestoreUpdatesOfApplies(stamp, stamp);
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
