// A sort text the dataset refused must not stay behind in its store: the dataset reopens in the
// order it kept.
#include <gtest/gtest.h>

#include <vector>

#include "tests/store/memds_extras_fixture.h"

using namespace memdsx;

TEST(DataSetSort, RefusedIndexFieldNamesLeaveTheDataSetReopenable) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"year_of", mdtInt16, 2}},
                     {{Variant(1), Variant(static_cast<int16_t>(1990))},
                      {Variant(2), Variant(static_cast<int16_t>(1985))},
                      {Variant(3), Variant(static_cast<int16_t>(2001))}}};
    auto ids = [&] {
        std::vector<int> out;
        for (const Variant& v : S.Column("id")) out.push_back(v.AsInteger());
        return out;
    };
    S->Open();
    S->SetIndexFieldNames("year_of DESC");
    for (const char* refused : {"year_of SIDEWAYS", "no_such_field"}) {
        EXPECT_THROW(S->SetIndexFieldNames(refused), rtl::Exception) << refused;
        S->Close();
        ASSERT_NO_THROW(S->Open()) << refused;
        EXPECT_EQ(S->IndexFieldNames(), "year_of DESC");
        EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2})) << refused;
    }
}
