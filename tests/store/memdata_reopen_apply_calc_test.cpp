// Passes of the memory store over its whole list: reopening filters and sorts the new rows,
// applying writes back what the apply handler changed, calculating visits the asked range, and a
// bookmark of a row the filter now hides is no longer valid.
#include <gtest/gtest.h>

#include <vector>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

// A provider that fetches rows 1 to 4 on every open.
class TFetchingStore : public TTestStore {
public:
    TFetchingStore() : TTestStore(IdNameColumns()) {}
    int Opens = 0;
    void DoOpen(int) override {
        ++Opens;
        for (int i = 1; i <= 4; ++i) AddRow(*this, i);
    }
};

TEST(StorePasses, ReopenFiltersAndSortsTheNewRows) {
    TFetchingStore data;
    data.InitFields();
    data.Prepare();
    data.Open();
    data.SetFilterText("ID > 1");
    data.SetIndexFieldNames("ID DESC");
    data.FilterUpdated();
    ASSERT_EQ(VisibleIds(data), (std::vector<int>{4, 3, 2}));
    data.Reopen();
    EXPECT_EQ(data.Opens, 2);
    bool numbersOk = false;
    EXPECT_EQ(VisibleIds(data, &numbersOk), (std::vector<int>{4, 3, 2}));
    EXPECT_TRUE(numbersOk);
    EXPECT_EQ(data.GetRecordCount(), 3);
}

// The handler sees the change in the work buffers the dataset handed over; what it writes into
// the new values is kept and the row moves to its sorted place; the position stays.
TEST(StorePasses, ApplyKeepsWhatTheHandlerWroteAndResorts) {
    TTestStore data(IdNameColumns());
    OpenCached(data, 3);
    data.SetIndexFieldNames("NAME, ID");
    UpdateName(data, 1, "b");
    std::vector<uint8_t> newValues(data.RecordSize()), oldValues(data.RecordSize());
    data.SetCacheRecBuf(newValues.data(), oldValues.data());
    int calls = 0, afterApply = 0;
    data.ApplyRecordEvent = [&](uint8_t Kind, uint8_t& Action, bool Last) {
        ++calls;
        EXPECT_EQ(Kind, ukUpdate);
        EXPECT_TRUE(Last);
        EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(2, newValues.data())), "b");
        EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(2, oldValues.data())), "row");
        data.PutFieldAsVariant(2, newValues.data(), Variant("zz"));
        Action = urApplied;
    };
    data.AfterApplyEvent = [&] { ++afterApply; };
    data.SetRecordNo(2);
    const int current = CurrentId(data);
    data.ApplyUpdates(ukfAll);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(afterApply, 1);
    EXPECT_EQ(CurrentId(data), current);
    bool numbersOk = false;
    EXPECT_EQ(VisibleIds(data, &numbersOk).back(), 1);
    EXPECT_TRUE(numbersOk);
    data.SetRecordNo(3);
    EXPECT_EQ(CurrentName(data), "zz");
}

TEST(StorePasses, CalcRecordsVisitsTheAskedRange) {
    TTestStore data(IdNameColumns());
    data.OpenStore();
    for (int i = 1; i <= 4; ++i) AddRow(data, i);
    std::vector<int> seen;
    data.CalcRecordEvent = [&](void* Target, const void* Source) {
        EXPECT_EQ(Source, nullptr);
        seen.push_back(data.GetFieldValue(1, Target).AsInteger());
    };
    data.CalcRecords();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    seen.clear();
    data.CalcRecords(data.FirstItem()->Next, data.FirstItem()->Next->Next);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

TEST(StorePasses, BookmarkOfARowTheFilterHidesIsNotValid) {
    TTestStore data(IdNameColumns());
    data.OpenStore();
    for (int i = 1; i <= 4; ++i) AddRow(data, i);
    data.SetRecordNo(2);
    TRecBookmark bookmark;
    data.GetBookmark(bookmark);
    ASSERT_TRUE(data.BookmarkValid(&bookmark));
    data.FilterFunc = [&](void* Rec) { return data.GetFieldValue(1, Rec).AsInteger() != 2; };
    data.FilterUpdated();
    EXPECT_FALSE(data.BookmarkValid(&bookmark));
}

}  // namespace
