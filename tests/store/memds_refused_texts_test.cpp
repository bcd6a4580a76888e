// Sort and filter texts the dataset refused must not stay behind in its store: the dataset goes on
// in the order and with the filter it kept.
#include <gtest/gtest.h>

#include <vector>

#include "tests/store/memds_extras_fixture.h"

using namespace memdsx;

namespace {

std::vector<int> Ids(TDataSetHolder& S) {
    std::vector<int> out;
    for (const Variant& v : S.Column("id")) out.push_back(v.AsInteger());
    return out;
}

}  // namespace

TEST(DataSetSort, RefusedIndexFieldNamesLeaveTheDataSetReopenable) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"year_of", mdtInt16, 2}},
                     {{Variant(1), Variant(static_cast<int16_t>(1990))},
                      {Variant(2), Variant(static_cast<int16_t>(1985))},
                      {Variant(3), Variant(static_cast<int16_t>(2001))}}};
    S->Open();
    S->SetIndexFieldNames("year_of DESC");
    for (const char* refused : {"year_of SIDEWAYS", "no_such_field"}) {
        EXPECT_THROW(S->SetIndexFieldNames(refused), rtl::Exception) << refused;
        S->Close();
        ASSERT_NO_THROW(S->Open()) << refused;
        EXPECT_EQ(S->IndexFieldNames(), "year_of DESC");
        EXPECT_EQ(Ids(S), (std::vector<int>{3, 1, 2})) << refused;
    }
}

TEST(DataSetFilter, RefusedFilterTextLeavesTheFormerFilterInForce) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}},
                     {{Variant(1), Variant(AnsiString("abc"))},
                      {Variant(2), Variant(AnsiString("ABC"))},
                      {Variant(3), Variant(AnsiString("xyz"))}}};
    S->Open();
    S->SetFiltered(true);
    S->SetFilter("name = '*b*'");
    EXPECT_EQ(Ids(S), (std::vector<int>{1}));
    EXPECT_THROW(S->SetFilter("name = '*b*' AND"), rtl::Exception);
    EXPECT_EQ(S->Filter(), "name = '*b*'");
    // Filtering anew, as a change of the options does, still applies the filter kept.
    S->SetFilterOptions(db::TFilterOptions{db::foCaseInsensitive});
    EXPECT_EQ(Ids(S), (std::vector<int>{1, 2}));
    S->SetFilterOptions(db::TFilterOptions{});
    EXPECT_EQ(Ids(S), (std::vector<int>{1}));
}
