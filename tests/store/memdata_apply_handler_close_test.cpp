// An apply handler that closes the store, or closes and opens it again, ends the apply and leaves
// the store on none of the rows it had.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

TEST(ApplyHandlerClose, ClosingOrReopeningEndsTheApplyWithoutAnOldRow) {
    struct TCase {
        const char* Name;
        bool Reopen;
        bool Commit;
    };
    for (const TCase& c : {TCase{"close", false, false}, TCase{"close, commit", false, true},
                           TCase{"reopen", true, false}, TCase{"reopen, commit", true, true}}) {
        SCOPED_TRACE(c.Name);
        TTestStore data(IdNameColumns());
        data.OpenStore();
        for (int i = 1; i <= 5; ++i) AddRow(data, i);
        data.SetCachedUpdates(true);
        for (int n : {2, 3}) {
            data.SetRecordNo(n);
            data.DeleteRecord();
        }
        data.SetRecordNo(2);
        int calls = 0;
        data.ApplyRecordEvent = [&](uint8_t, uint8_t& Action, bool) {
            ++calls;
            Action = urApplied;
            if (c.Reopen)
                data.Reopen();
            else
                data.Close();
        };
        if (c.Commit)
            data.CommitUpdates();
        else
            data.ApplyUpdates(ukfAll);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(data.CurrentItem(), nullptr);
        EXPECT_TRUE(data.CacheItems().empty());
        TBuf buf(data, false);
        data.GetNextRecord(buf.get());
        EXPECT_TRUE(data.GetEof());
    }
}

}  // namespace
