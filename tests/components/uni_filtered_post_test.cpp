// A filtered query on a real file: a row posted with values the filter does not take is written
// to the file and leaves the rows shown, which keep whole record numbers.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

TEST_F(UniFixture, RowsPostedOutsideTheFilterAreWrittenAndLeaveSight) {
    VUdeVizov* q = Query("SELECT id, name, kind FROM sources ORDER BY id");
    q->SetFilter("kind = 1");
    q->SetFiltered(true);
    q->Open();
    ASSERT_EQ(Ids(q), (std::vector<int>{2, 4, 6}));

    q->First();
    q->Next();  // id 4
    q->Edit();
    q->FieldByName("kind")->SetAsInteger(2);
    q->Post();
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 4"), std::vector<std::string>{"2"});
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 6);
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(Ids(q), (std::vector<int>{2, 6}));

    q->First();
    q->Insert();
    q->FieldByName("id")->SetAsInteger(20);
    q->FieldByName("name")->SetAsString("outside");
    q->FieldByName("kind")->SetAsInteger(2);
    q->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 20"), std::vector<std::string>{"outside"});
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(Ids(q), (std::vector<int>{2, 6}));
    q->Last();
    EXPECT_EQ(q->RecNo(), 2);

    // Without the filter every row is there; the new one where it was inserted, before row 2.
    q->SetFiltered(false);
    EXPECT_EQ(Ids(q), (std::vector<int>{1, 20, 2, 3, 4, 5, 6}));
}

}  // namespace
