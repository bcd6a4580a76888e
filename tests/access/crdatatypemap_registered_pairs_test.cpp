// The conversions the manager offers are exactly the ones the value routines are written for:
// numbers and Booleans among themselves and to text and bytes; text and bytes to every scalar;
// dates among themselves; GUIDs and blobs to text; blobs among themselves.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "data/access/CRDataTypeMap.h"

using namespace daccess;
using namespace store;

namespace {

using Types = std::vector<TMemDataType>;
using Pairs = std::set<std::pair<int, int>>;

// Concatenates the lists in order. Repeats do no harm because Add puts them into a set.
Types Join(std::initializer_list<Types> parts) {
    Types r;
    for (const Types& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

void Add(Pairs& pairs, TMemDataType source, const Types& dests) {
    for (TMemDataType d : dests) pairs.insert({source, d});
}

TEST(RegisteredPairs, ExactlyTheWrittenConversions) {
    const Types ints = {mdtInt8, mdtUInt8, mdtInt16, mdtUInt16, mdtInt32, mdtUInt32, mdtInt64};
    const Types texts = {mdtString, mdtExtString, mdtWideString, mdtExtWideString};
    const Types bytes = {mdtBytes, mdtVarBytes, mdtExtVarBytes};

    Pairs numeric;
    Add(numeric, mdtBoolean, Join({ints, {mdtFloat, mdtCurrency, mdtBCD, mdtFmtBCD}, texts, bytes}));
    for (TMemDataType i : ints) {
        Types others;
        for (TMemDataType j : ints)
            if (j != i) others.push_back(j);
        Add(numeric, i, Join({{mdtBoolean}, others, {mdtFloat, mdtCurrency, mdtBCD, mdtFmtBCD}, texts, bytes}));
    }
    Add(numeric, mdtFloat, Join({{mdtBoolean}, ints, {mdtCurrency, mdtBCD, mdtFmtBCD}, texts, bytes}));
    Add(numeric, mdtCurrency, Join({{mdtBoolean}, ints, {mdtFloat, mdtBCD, mdtFmtBCD}, texts, bytes}));
    for (TMemDataType s : {mdtBCD, mdtFmtBCD})
        Add(numeric, s, Join({{mdtBoolean}, ints, {mdtFloat, mdtCurrency, mdtBCD, mdtFmtBCD}, texts, bytes}));
    // 218 = Boolean 18, plus seven integers × 18, plus Float 18 and Currency 18, plus BCD 19 and
    // FmtBCD 19. The integers skip their own type, while BCD and FmtBCD each include a pair to
    // themselves.
    EXPECT_EQ(numeric.size(), 218u);

    Pairs other;
    const Types scalars =
        Join({{mdtBoolean},
              ints,
              {mdtFloat, mdtCurrency, mdtBCD, mdtFmtBCD, mdtDate, mdtTime, mdtDateTime, mdtSQLTimeStamp},
              texts,
              bytes});
    // Text sources take every scalar, their own kinds included, plus GUID.
    for (TMemDataType t : texts) Add(other, t, Join({scalars, {mdtGuid}}));
    for (TMemDataType b : bytes) Add(other, b, scalars);
    for (TMemDataType s : {mdtDate, mdtTime}) Add(other, s, Join({{mdtDateTime, mdtSQLTimeStamp}, texts, bytes}));
    Add(other, mdtDateTime, Join({{mdtDate, mdtTime, mdtSQLTimeStamp}, texts, bytes}));
    Add(other, mdtSQLTimeStamp, Join({{mdtDate, mdtTime, mdtDateTime}, texts, bytes}));
    Add(other, mdtGuid, texts);
    Add(other, mdtMemo, Join({texts, {mdtWideMemo}}));
    Add(other, mdtWideMemo, Join({texts, {mdtMemo}}));
    Add(other, mdtBlob, Join({texts, {mdtMemo, mdtWideMemo}}));
    // 223 = texts 4 × 24, plus bytes 3 × 23, plus Date and Time 2 × 9, plus DateTime 10 and
    // SQLTimeStamp 10, plus GUID 4, Memo 5, WideMemo 5 and Blob 6.
    EXPECT_EQ(other.size(), 223u);

    Pairs expected = numeric;
    // The two groups share no source type, so the union holds 218 + 223 = 441 pairs.
    expected.insert(other.begin(), other.end());
    TConverterManager manager;
    Pairs registered;
    for (int i = 0; i < manager.OnDemandConverterCount(); ++i)
        registered.insert({manager.OnDemandConverters(i)->SourceDataType, manager.OnDemandConverters(i)->DestDataType});
    // The check runs both ways: each expected pair must be registered, and each registered pair
    // must be expected. A missing or an extra conversion therefore fails.
    for (const auto& p : expected) EXPECT_TRUE(registered.count(p)) << "missing " << p.first << " -> " << p.second;
    for (const auto& p : registered) EXPECT_TRUE(expected.count(p)) << "not written " << p.first << " -> " << p.second;
}

}  // namespace
