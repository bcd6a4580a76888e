// A local detail linked by master keys of another type or by several key pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/memds_extras_fixture.h"

using namespace memdsx;

namespace {

// Master codes are "1", "one" and "2" with years 1990, 1990 and 2001; the detail rows 101 and 102
// carry source_id 1 and 103 carries 2, and 101 alone has year 1990 among the first two. So "1"
// selects 101 and 102, "one" selects nothing, and "1" with 1990 selects 101.
struct DetailKeyPairs : ::testing::Test {
    TDataSetHolder Master{{{u"code", mdtString, 11, 10}, {u"year_of", mdtInt32, 4}},
                          {{Variant(AnsiString("1")), Variant(1990)},
                           {Variant(AnsiString("one")), Variant(1990)},
                           {Variant(AnsiString("2")), Variant(2001)}}};
    TDataSetHolder Detail{{{u"pid", mdtInt32, 4}, {u"source_id", mdtInt32, 4}, {u"year_of", mdtInt32, 4}},
                          {{Variant(101), Variant(1), Variant(1990)},
                           {Variant(102), Variant(1), Variant(2001)},
                           {Variant(103), Variant(2), Variant(2001)}}};
    rtl::TOwnedPtr<db::TDataSource> Source{rtl::Create<db::TDataSource>(nullptr)};

    // The link is wired while both datasets are closed, and the master opens before the detail, so
    // the detail's first open already reads the master's current (first) record.
    void Link(const char16_t* MasterFields, const char16_t* DetailFields) {
        Source->SetDataSet(Master.DS.get());
        Detail->SetMasterSource(Source.get());
        Detail->SetMasterFields(MasterFields);
        Detail->SetDetailFields(DetailFields);
        Master->Open();
        Detail->Open();
    }
    // Members are destroyed in reverse order, Source before Detail, so the detail is unhooked from
    // Source here first.
    void TearDown() override { Detail->SetMasterSource(nullptr); }
    // Reads pid from each row Detail.Column yields, in order; the tests compare this with the rows
    // the master's current key selects.
    std::vector<int> Pids() const {
        std::vector<int> ids;
        for (const Variant& v : Detail.Column("pid")) ids.push_back(v.AsInteger());
        return ids;
    }
};

}  // namespace

// The master's text is read as the detail's integer; a text that is no number matches no record
// and does not stop the master from moving.
TEST_F(DetailKeyPairs, TextMasterAgainstIntegerDetail) {
    Link(u"code", u"source_id");
    EXPECT_EQ(Pids(), (std::vector<int>{101, 102}));
    EXPECT_NO_THROW(Master->Next());
    EXPECT_EQ(Master->FieldByName(std::string_view("code"))->AsString(), "one");
    // "one" cannot be read as an integer, so no detail row matches and the list is empty.
    EXPECT_EQ(Pids(), (std::vector<int>{}));
    Master->Next();
    EXPECT_EQ(Pids(), (std::vector<int>{103}));
}

TEST_F(DetailKeyPairs, PairsMatchTogetherAndAPairWithoutItsFieldIsLeftOut) {
    // Both pairs must match: on the first master row ("1", 1990) only 101 has source_id 1 and year
    // 1990; on the last row ("2", 2001) only 103 does.
    Link(u"code;year_of", u"source_id;year_of");
    EXPECT_EQ(Pids(), (std::vector<int>{101}));
    Master->Last();
    EXPECT_EQ(Pids(), (std::vector<int>{103}));
    // The detail has no field "missing", so that pair is dropped and year_of 2001 alone selects
    // 102 and 103.
    Detail->SetDetailFields(u"missing;year_of");
    EXPECT_EQ(Pids(), (std::vector<int>{102, 103}));
}
