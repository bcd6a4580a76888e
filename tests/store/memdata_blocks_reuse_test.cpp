// An item handed out again after it was freed starts with a clean header: a status, result,
// number or rollback copy left from its earlier record would be taken for the new record's.
#include <gtest/gtest.h>

#include "data/store/MemData.h"

using namespace store;

namespace {

// Header fields are packed: read them by value.
template <class T>
T V(T v) {
    return v;
}

TEST(BlockManagerReuse, ReusedItemHeaderIsReset) {
    TBlockManager m;
    m.RecordSize = 3;
    TRecordItem *a, *b;
    m.AllocItem(a);
    m.AllocItem(b);
    a->Status = isDeleted;
    a->UpdateResult = urApplied;
    a->Order = 9;
    a->FilterState = fsOmitted;
    a->Rollback = b;
    m.FreeItem(a);
    EXPECT_EQ(V(a->Block->UsedCount), 1);

    TRecordItem* c;
    m.AllocItem(c);
    ASSERT_EQ(c, a);
    EXPECT_EQ(V(c->CheckByte), ItemCheckUsed);
    EXPECT_EQ(V(c->Status), isUnmodified);
    EXPECT_EQ(V(c->UpdateResult), urNone);
    EXPECT_EQ(V(c->Order), 0);
    EXPECT_EQ(V(c->FilterState), fsNotChecked);
    EXPECT_EQ(V(c->Rollback), nullptr);
    EXPECT_EQ(V(c->Block->UsedCount), 2);
}

}  // namespace
