// What the application asks of a universal query beyond its one request: a client filter with a
// starred pattern, macros and positional parameters, a FilterSQL the server refuses, a refresh that
// keeps the current row, and a read-only query.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniQueryServicesTest : public UniFixture {};

// UTF-8 bytes as another tool writes them.
std::string U8(const char* Text) { return Text; }

TEST_F(UniQueryServicesTest, AStarredFilterNarrowsTheFetchedRowsWithoutSQL) {
    Raw("UPDATE sources SET name = 'Fond ' || name WHERE id IN (2, 5)");
    VUdeVizov* q = Query("SELECT id, name AS source_name FROM sources ORDER BY id");
    q->Open();
    const AnsiString sql = q->GetFinalSQL();
    struct Case {
        const char* Filter;
        std::vector<int> Ids;
    };
    for (const Case& c : {Case{"source_name = \"*ond*\"", {2, 5}}, Case{"source_name = \"*S5\"", {5}},
                          Case{"source_name = \"S*\"", {1, 3, 4, 6}}, Case{"source_name = \"**\"", {1, 2, 3, 4, 5, 6}},
                          Case{"source_name = \"*none*\"", {}}}) {
        SCOPED_TRACE(c.Filter);
        q->SetFilter(c.Filter);
        q->SetFiltered(true);
        EXPECT_EQ(q->RecordCount(), static_cast<int>(c.Ids.size()));
        EXPECT_EQ(Ids(q), c.Ids);
        q->SetFiltered(false);
        EXPECT_EQ(q->RecordCount(), 6);
    }
    EXPECT_EQ(q->GetFinalSQL(), sql);
}

TEST_F(UniQueryServicesTest, MacrosAndParametersReachTheStatementByPosition) {
    VUdeVizov* q = Query("SELECT id FROM sources WHERE kind = :kind AND id IN (&IDs) ORDER BY id");
    ASSERT_EQ(q->Macros()->Count(), 1);
    ASSERT_EQ(q->Params()->Count(), 1);
    q->Macros()->Items(0)->SetValue("1, 2, 3, 4");
    q->Params()->Items(0)->SetAsInteger(1);
    q->Open();
    EXPECT_EQ(Ids(q), (std::vector<int>{2, 4}));
    q->Macros()->Items(0)->SetValue("4, 6");
    EXPECT_FALSE(q->Active());
    q->Open();
    EXPECT_EQ(Ids(q), (std::vector<int>{4, 6}));
}

TEST_F(UniQueryServicesTest, AFilterSQLTheServerRefusesLeavesThePreviousOne) {
    VUdeVizov* q = Query("SELECT id FROM sources ORDER BY id");
    q->SetFilterSQL("  kind = 2 ");
    EXPECT_EQ(q->FilterSQL(), "kind = 2");
    q->Open();
    EXPECT_EQ(Ids(q), (std::vector<int>{1, 3, 5}));
    EXPECT_THROW(q->SetFilterSQL("no_such_column = 1"), rtl::Exception);
    EXPECT_EQ(q->FilterSQL(), "kind = 2");
    q->Open();
    EXPECT_EQ(Ids(q), (std::vector<int>{1, 3, 5}));
}

TEST_F(UniQueryServicesTest, RefreshKeepsTheCurrentRowAndReadOnlyRefusesChanges) {
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->Open();
    q->Locate(u"id", Variant(4), {});
    Raw("INSERT INTO sources (id, name) VALUES (0, 'first')");
    q->Refresh();
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(q->RecordCount(), 7);
    q->Close();
    q->SetReadOnly(true);
    q->Open();
    EXPECT_THROW(q->Edit(), rtl::Exception);
    EXPECT_THROW(q->Append(), rtl::Exception);
    EXPECT_THROW(q->Delete(), rtl::Exception);
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), (std::vector<std::string>{"7"}));
}

TEST_F(UniQueryServicesTest, LocateSearchesTheFetchedRowsAndScrollsOnlyWhenItFinds) {
    Raw(U8("UPDATE sources SET name = 'Фонд ' || id WHERE id > 4"));
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->Open();
    int before = 0, after = 0;
    q->BeforeScroll = [&](db::TDataSet*) { ++before; };
    q->AfterScroll = [&](db::TDataSet*) { ++after; };
    struct Case {
        const char* Text;
        db::TLocateOptions Options;
        int Id;  // 0: not found
    };
    const Case cases[] = {
        {"S3", {}, 3},
        {"s2", {}, 0},
        {"s2", {db::loCaseInsensitive}, 2},
        {"фонд", {db::loCaseInsensitive}, 0},
        {"фонд", {db::loCaseInsensitive, db::loPartialKey}, 5},
        {"ФОНД 6", {db::loCaseInsensitive, db::loPartialKey}, 6},
        {"Фонд 7", {db::loCaseInsensitive, db::loPartialKey}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const int was = q->FieldByName("id")->AsInteger();
        before = after = 0;
        const bool found = q->Locate(u"name", Variant(A(reinterpret_cast<const char8_t*>(c.Text))), c.Options);
        EXPECT_EQ(found, c.Id != 0);
        EXPECT_EQ(q->FieldByName("id")->AsInteger(), found ? c.Id : was);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, found ? 1 : 0);
    }
}

}  // namespace
