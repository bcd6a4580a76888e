// Each apply of cached changes stamps the results it sets, so that the changes of chosen applies
// alone can be made pending again (their transaction was rolled back) while those of other
// applies stay applied.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;

namespace {

class ApplyStampStore : public ::testing::Test {
protected:
    ApplyStampStore() : data(IdNameColumns()) { OpenCached(data, 5); }
    std::vector<int> Results() {
        std::vector<int> out;
        for (TRecordItem* item : data.CacheItems()) out.push_back(item->UpdateResult);
        return out;
    }
    TTestStore data;
};

TEST_F(ApplyStampStore, RestoringChosenAppliesLeavesTheOthersApplied) {
    int written = 0;
    data.ApplyRecordEvent = [&](uint8_t, uint8_t& action, bool) {
        ++written;
        action = urApplied;
    };
    EXPECT_EQ(data.LastApplyStamp(), 0u);
    UpdateName(data, 1, "a");
    data.ApplyUpdates(ukfAll);
    const uint32_t first = data.LastApplyStamp();
    UpdateName(data, 2, "b");
    UpdateName(data, 3, "c");
    data.ApplyUpdates(ukfAll);
    const uint32_t second = data.LastApplyStamp();
    EXPECT_GT(second, first);
    EXPECT_EQ(written, 3);

    // The second apply is taken back: only its two changes are to be written again.
    data.RestoreUpdatesOfApplies(second, second);
    EXPECT_EQ(Results(), (std::vector<int>{urApplied, urNone, urNone}));
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(written, 5);
    EXPECT_FALSE(data.HasUpdates());

    // A range takes back every apply in it; an apply outside it keeps its results.
    UpdateName(data, 4, "d");
    data.ApplyUpdates(ukfAll);
    data.RestoreUpdatesOfApplies(second + 1, data.LastApplyStamp() - 1);
    EXPECT_EQ(Results(), (std::vector<int>{urApplied, urNone, urNone, urApplied}));

    // A failed result is stamped too: taking its apply back leaves it pending as before.
    data.ApplyRecordEvent = [](uint8_t, uint8_t& action, bool) { action = urFail; };
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(Results(), (std::vector<int>{urApplied, urFail, urFail, urApplied}));
    data.RestoreUpdatesOfApplies(data.LastApplyStamp(), data.LastApplyStamp());
    EXPECT_EQ(Results(), (std::vector<int>{urApplied, urNone, urNone, urApplied}));
}

TEST_F(ApplyStampStore, ASuspendedBatchTakesTheStampOfItsApply) {
    UpdateName(data, 1, "a");
    UpdateName(data, 2, "b");
    data.ApplyRecordEvent = [](uint8_t, uint8_t& action, bool last) { action = last ? urApplied : urSuspended; };
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(Results(), (std::vector<int>{urApplied, urApplied}));
    data.RestoreUpdatesOfApplies(data.LastApplyStamp(), data.LastApplyStamp());
    EXPECT_EQ(Results(), (std::vector<int>{urNone, urNone}));
    EXPECT_TRUE(data.HasUpdates());
}

}  // namespace
