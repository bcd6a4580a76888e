// A query on a real file sorted in memory: new and edited rows are written to the file and take
// their sorted place; a refresh sorts what another client left in the file.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

TEST_F(UniFixture, SortedRowsFollowPostsAndRefreshes) {
    VUdeVizov* q = Query("SELECT id, name, kind FROM sources ORDER BY id");
    q->Open();
    q->SetIndexFieldNames("name DESC");
    ASSERT_EQ(Ids(q), (std::vector<int>{6, 5, 4, 3, 2, 1}));

    q->First();
    q->Insert();
    q->FieldByName("id")->SetAsInteger(10);
    q->FieldByName("name")->SetAsString("S35");
    q->FieldByName("kind")->SetAsInteger(1);
    q->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 10"), std::vector<std::string>{"S35"});
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 10);
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(Ids(q), (std::vector<int>{6, 5, 4, 10, 3, 2, 1}));

    q->Last();
    q->Edit();
    q->FieldByName("name")->SetAsString("S9");
    q->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"S9"});
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(Ids(q), (std::vector<int>{1, 6, 5, 4, 10, 3, 2}));

    // The sort never reached the file: its rows keep their own order there.
    EXPECT_EQ(Column("SELECT id FROM sources"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "10"}));

    Raw("UPDATE sources SET name = 'A' WHERE id = 6; UPDATE sources SET name = NULL WHERE id = 2");
    q->Refresh();
    // Descending: the null name last.
    EXPECT_EQ(Ids(q), (std::vector<int>{1, 5, 4, 10, 3, 6, 2}));
    q->SetIndexFieldNames("name");
    EXPECT_EQ(Ids(q), (std::vector<int>{2, 6, 3, 10, 4, 5, 1}));
}

TEST_F(UniFixture, CyrillicNamesSortWithOrWithoutLetterCase) {
    Raw(
        reinterpret_cast<const char*>(u8"UPDATE sources SET name = 'бета' WHERE id = 1;"
                                      u8"UPDATE sources SET name = 'Альфа' WHERE id = 2;"
                                      u8"UPDATE sources SET name = 'альфа' WHERE id = 3;"
                                      u8"UPDATE sources SET name = 'Бета' WHERE id = 4;"
                                      u8"DELETE FROM sources WHERE id > 4"));
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->Open();
    struct {
        const char* Order;
        std::vector<int> Ids;
    } cases[] = {
        // Lower case before upper case; without case the pairs keep their former order.
        {"name", {3, 2, 1, 4}},
        {"name CIS", {2, 3, 1, 4}},
        {"name DESC CIS", {1, 4, 2, 3}},
        {"name BIN", {2, 4, 3, 1}},
    };
    for (const auto& c : cases) {
        q->SetIndexFieldNames("id");
        q->SetIndexFieldNames(c.Order);
        EXPECT_EQ(Ids(q), c.Ids) << c.Order;
    }
}

TEST_F(UniFixture, ColumnNamedWithABlankSortsWhenBracketed) {
    VUdeVizov* q = Query("SELECT id, kind AS \"source kind\" FROM sources ORDER BY id");
    q->Open();
    q->SetIndexFieldNames("[source kind] DESC; id DESC");
    EXPECT_EQ(Ids(q), (std::vector<int>{5, 3, 1, 6, 4, 2}));
    EXPECT_NE(MessageOf([&] { q->SetIndexFieldNames("source kind"); }).find("Field source not found"),
              std::string::npos);
    EXPECT_EQ(Ids(q), (std::vector<int>{5, 3, 1, 6, 4, 2}));
}

}  // namespace
