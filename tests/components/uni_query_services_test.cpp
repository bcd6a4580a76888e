// What the application asks of a universal query beyond its one request: a macro list and
// positional parameters, a refresh that keeps the current row, and a read-only query.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniQueryServicesTest : public UniFixture {};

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

}  // namespace
