// A memory record store that opens over its columns at once, filled from rows of variants; used by
// the sorting, comparison and filter tests.
#pragma once

#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/rtl/Text.h"
#include "tests/store/memdata_store_fixture.h"

namespace sortfiltertest {

using namespace store;
using TCol = storetest::TColumn;

class TStore : public storetest::TTestStore {
public:
    explicit TStore(std::vector<TCol> columns) : TTestStore(std::move(columns)) { OpenStore(); }

    // One value per column; Null leaves the field null.
    void Add(const std::vector<rtl::Variant>& values) {
        void* buf = AllocRecBuf();
        InitRecord(buf);
        if (HasComplexFields()) CreateComplexFields(buf, true);
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i].IsNull()) PutFieldAsVariant(static_cast<int>(i + 1), buf, values[i]);
        AppendRecord(buf);
        FreeRecBuf(buf);
    }

    // Values of field 1 (an integer id) of the visible rows in order.
    std::vector<int> Ids() {
        std::vector<int> ids;
        void* buf = AllocRecBuf();
        SetToBegin();
        while (true) {
            GetNextRecord(buf);
            if (GetEof()) break;
            ids.push_back(GetFieldValue(1, buf).AsInteger());
        }
        FreeRecBuf(buf);
        return ids;
    }

    // The records of the list in order, including hidden ones.
    std::vector<void*> Records() {
        std::vector<void*> r;
        for (TRecordItem* it = FirstItem(); it; it = it->Next) r.push_back(TBlockManager::RecordOf(it));
        return r;
    }
};

// 1251 text from UTF-8 source.
inline rtl::AnsiString A(const char8_t* s) {
    return rtl::UTF8ToAnsi(std::string_view(reinterpret_cast<const char*>(s)));
}

inline rtl::Variant V(const char8_t* s) { return rtl::Variant(A(s)); }

// -1, 0 or 1: comparisons promise only the sign.
inline int SignOf(int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// One to four pieces of 1251 text, cases and letters of both alphabets mixed, for random rows.
inline rtl::AnsiString RandomText(std::mt19937& rnd) {
    static const char* const pieces[] = {"a", "A", "b", "\xE0", "\xC0", "\xE1", "1", " ", "z"};
    rtl::AnsiString t;
    for (int n = static_cast<int>(rnd() % 4); n >= 0; --n) t += pieces[rnd() % 9];
    return t;
}

// Sorts by each order in turn and checks that the record comparison agrees with the order the
// sort left, over all Rows records.
inline void ExpectSortsAgreeWithRecordComparison(TStore& s, std::span<const char* const> orders, size_t Rows) {
    for (const char* order : orders) {
        s.SetIndexFieldNames(order);
        std::vector<void*> recs = s.Records();
        ASSERT_EQ(recs.size(), Rows);
        for (size_t i = 1; i < recs.size(); ++i)
            EXPECT_LE(s.CompareRecords(recs[i - 1], recs[i]), 0) << order << " at " << i;
    }
}

}  // namespace sortfiltertest
