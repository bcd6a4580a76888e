// Removing a row without events (what a refresh does when the server lost the row), and where
// applying cached changes leaves the position.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;

namespace {

class RemoveStore : public ::testing::Test {
protected:
    RemoveStore() : data(IdNameColumns()) {
        data.OpenStore();
        for (int i = 1; i <= 5; ++i) AddRow(data, i);
        data.DeleteRecordEvent = [this] { ++deleteEvents; };
    }
    std::vector<int> Ids() {
        bool numbersOk = false;
        auto ids = VisibleIds(data, &numbersOk);
        EXPECT_TRUE(numbersOk);
        return ids;
    }
    TTestStore data;
    int deleteEvents = 0;
};

TEST_F(RemoveStore, RemovesTheRowWithoutTellingAnyone) {
    data.SetRecordNo(2);
    data.RemoveRecord();
    EXPECT_EQ(deleteEvents, 0);
    EXPECT_EQ(CurrentId(data), 3);  // the next row takes the place
    EXPECT_EQ(data.GetRecordCount(), 4);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4, 5}));

    data.SetRecordNo(4);
    data.RemoveRecord();  // the last row goes: the one before becomes current
    EXPECT_EQ(CurrentId(data), 4);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4}));
}

TEST_F(RemoveStore, RemovingTheOnlyRowLeavesAnEmptyStore) {
    while (data.GetRecordCount() > 1) {
        data.SetRecordNo(1);
        data.RemoveRecord();
    }
    data.SetRecordNo(1);
    data.RemoveRecord();
    EXPECT_EQ(data.FirstItem(), nullptr);
    EXPECT_EQ(data.CurrentItem(), nullptr);
    EXPECT_TRUE(data.GetBof());
    EXPECT_TRUE(data.GetEof());
    EXPECT_EQ(data.GetRecordCount(), 0);
}

// In cached mode the row's pending change is dropped with it, whatever the change was, and the
// count ends one lower than what was seen before.
TEST_F(RemoveStore, RemovingACachedRowDropsItsChange) {
    data.SetCachedUpdates(true);
    data.SetVisibleStatuses(StatusBit(isUnmodified) | StatusBit(isModified) | StatusBit(isInserted) |
                            StatusBit(isDeleted));
    UpdateName(data, 1, "changed");
    data.SetRecordNo(3);
    InsertRow(data, 30);
    data.SetRecordNo(6);
    data.DeleteRecord();
    ASSERT_EQ(data.CacheItems().size(), 3u);
    ASSERT_EQ(Ids(), (std::vector<int>{1, 2, 30, 3, 4, 5}));

    struct Case {
        int recNo;
        std::vector<int> after;
    } cases[] = {{1, {2, 30, 3, 4, 5}}, {2, {2, 3, 4, 5}}, {4, {2, 3, 4}}};
    size_t pending = 3;
    for (const Case& c : cases) {
        data.SetRecordNo(c.recNo);
        data.RemoveRecord();
        EXPECT_EQ(data.CacheItems().size(), --pending) << c.recNo;
        EXPECT_EQ(data.GetRecordCount(), static_cast<int>(c.after.size())) << c.recNo;
        EXPECT_EQ(Ids(), c.after) << c.recNo;
    }
    EXPECT_FALSE(data.HasUpdates());
}

// A cursor before the first row or past the last one is where it was after the changes went out.
TEST_F(RemoveStore, ApplyingFromOutsideTheRowsKeepsThatPlace) {
    data.SetCachedUpdates(true);
    UpdateName(data, 2, "changed");
    UpdateName(data, 4, "changed");
    data.ApplyRecordEvent = [](uint8_t, uint8_t& Action, bool) { Action = urApplied; };

    data.SetToBegin();
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(data.CurrentItem(), nullptr);
    EXPECT_TRUE(data.GetBof());
    EXPECT_FALSE(data.GetEof());
    TBuf buf(data, false);
    data.GetPriorRecord(buf.get());
    EXPECT_TRUE(data.GetBof());

    data.RestoreUpdates();
    data.SetToEnd();
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(data.CurrentItem(), nullptr);
    EXPECT_TRUE(data.GetEof());
    EXPECT_FALSE(data.GetBof());
    data.GetNextRecord(buf.get());
    EXPECT_TRUE(data.GetEof());
    data.GetPriorRecord(buf.get());
    EXPECT_EQ(CurrentId(data), 5);
}

}  // namespace
