// Which filters a row meets, in which order they are asked, and how padded fixed text is matched.
#include <gtest/gtest.h>

#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

TEST(FilterOrder, FiltersAreAskedInTurnAndStopAtTheFirstRefusal) {
    // Each of three filters drops one row: FilterFunc refuses ID 2, FilterMDFunc refuses 3 and the
    // text refuses 4, so only row 1 passes.
    TTestStore data(IdNameColumns());
    data.OpenStore();
    for (int i = 1; i <= 4; ++i) AddRow(data, i);
    std::vector<int> md;
    data.FilterFunc = [&](void* rec) { return data.GetFieldValue(1, rec).AsInteger() != 2; };
    data.FilterMDFunc = [&](void* rec) {
        md.push_back(data.GetFieldValue(1, rec).AsInteger());
        return data.GetFieldValue(1, rec).AsInteger() != 3;
    };
    data.SetFilterText("ID <> 4");
    data.FilterUpdated();
    EXPECT_EQ(VisibleIds(data), (std::vector<int>{1}));
    // FilterMDFunc never saw row 2, so FilterFunc is asked first and a refusal skips the rest. It
    // did see row 4, so it is asked before the filter text.
    EXPECT_EQ(md, (std::vector<int>{1, 3, 4}));
}

TEST(FilterOrder, PaddedFixedTextFollowsItsTrimFlag) {
    TTestStore data({{u"ID", mdtInt32, 4}, {u"NAME", mdtString, 11, 10, true}});
    data.OpenStore();
    // Row 1 is padded with spaces, row 2 is bare and row 3 ends in one space after other text.
    for (auto [id, name] : {std::pair{1, "ab   "}, {2, "ab"}, {3, "xab "}}) {
        TBuf buf(data);
        data.PutFieldAsVariant(1, buf.get(), Variant(id));
        data.PutFieldAsVariant(2, buf.get(), Variant(name));
        data.AppendRecord(buf.get());
        buf.HandOver();
    }
    struct C {
        const char* f;
        bool trim;
        bool nopartial;
        std::vector<int> ids;
    };
    // With TrimFixedChar on, trailing spaces are ignored, so 'ab' matches rows 1 and 2 and '*b'
    // matches row 3 as well. With it off, the spaces count, and only row 2 ends in b. LIKE 'ab%'
    // matches despite the padding either way.
    const C cases[] = {
        {"NAME = 'ab'", true, false, {1, 2}},      {"NAME = 'ab'", false, false, {2}},
        {"NAME = '*b'", false, false, {2}},        {"NAME = '*b'", true, false, {1, 2, 3}},
        {"NAME = 'ab'", true, true, {1, 2}},       {"NAME = 'ab'", false, true, {2}},
        {"NAME LIKE 'ab%'", false, false, {1, 2}}, {"NAME <> 'ab'", false, false, {1, 3}},
    };
    for (const C& c : cases) {
        data.TrimFixedChar = c.trim;
        data.FilterNoPartialCompare = c.nopartial;
        data.SetFilterText(c.f);
        data.FilterUpdated();
        EXPECT_EQ(VisibleIds(data), c.ids) << c.f << " trim " << c.trim << " np " << c.nopartial;
        // Clears the filter so that the next case starts from all rows.
        data.SetFilterText("");
    }
}
