// A Boolean slot holds 16 bits, and any non-zero value in them is true: a provider or a dataset
// may write 1, -1 or another non-zero word. Readers that compare, sort or filter agree with the
// value a reader of the field sees.
#include <gtest/gtest.h>

#include <vector>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

std::vector<int> VisibleIds(TTestStore& data) {
    std::vector<int> ids;
    TBuf r(data, false);
    data.SetToBegin();
    while (true) {
        data.GetNextRecord(r.get());
        if (data.GetEof()) break;
        ids.push_back(data.GetFieldValue(1, r.get()).AsInteger());
    }
    return ids;
}

TEST(StoreBooleanSlot, AnyNonZeroWordIsTrueInComparisonsSortingAndFilters) {
    TTestStore data({{u"ID", mdtInt32, 4}, {u"B", mdtBoolean, 2}});
    data.OpenStore();
    // Only the high byte set; false; true as 1; true as -1.
    const uint16_t words[] = {0x0100, 0, 1, 0xFFFF};
    for (int i = 0; i < 4; ++i) {
        TBuf buf(data);
        data.PutFieldAsVariant(1, buf.get(), Variant(i + 1));
        data.PutField(2, buf.get(), &words[i]);
        data.AppendRecord(buf.get());
    }
    TBuf high(data, false), one(data, false);
    data.SetRecordNo(1);
    data.GetRecord(high.get());
    data.SetRecordNo(3);
    data.GetRecord(one.get());
    EXPECT_TRUE(data.GetFieldValue(2, high.get()).AsBoolean());
    EXPECT_EQ(data.CompareRecordField(high.get(), one.get(), 0, data.Fields()[1]), 0);

    data.SetIndexFieldNames("B;ID");
    EXPECT_EQ(VisibleIds(data), (std::vector<int>{2, 1, 3, 4}));

    data.SetIndexFieldNames("");
    data.SetFilterText("B = True");
    data.FilterUpdated();
    EXPECT_EQ(VisibleIds(data), (std::vector<int>{1, 3, 4}));
}

}  // namespace
