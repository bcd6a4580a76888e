// Key names as the user writes them, and the read-only marks of a join's columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using ServiceKeysAndMarksTest = writeback::WriteBackFixture;

TEST_F(ServiceKeysAndMarksTest, KeyFieldsMayBeQuotedSpacedAndChangedWhileOpen) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("\"name\"; kind");
    ds->Open();
    ds->Edit();
    ds->FieldByName("id")->SetAsInteger(77);
    ds->Post();
    ds->SetKeyFields("id");
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(6);
    ds->Post();
    ASSERT_EQ(Ran.size(), 2u);
    EXPECT_EQ(Ran[0].Params, (std::vector<AnsiString>{"id", "Old_name", "Old_kind"}));
    EXPECT_EQ(Ran[1].Params, (std::vector<AnsiString>{"kind", "Old_id"}));
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 77"), std::vector<std::string>{"6"});
}

TEST_F(ServiceKeysAndMarksTest, WithoutReadOnlyMarksAJoinStillWritesOnlyItsUpdatingTable) {
    TCustomDADataSet* ds =
        Query("SELECT s.id, s.name, o.title FROM sources s JOIN organisations o ON o.source_id = s.id ORDER BY o.id");
    ds->Options()->SetSetFieldsReadOnly(false);
    ds->Open();
    EXPECT_FALSE(ds->FieldByName("title")->ReadOnly());
    EXPECT_FALSE(ds->FieldByName("title")->Required());
    ds->Edit();
    ds->FieldByName("title")->SetAsString("t");
    ds->FieldByName("name")->SetAsString("n");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"n"});
    EXPECT_EQ(Column("SELECT count(*) FROM organisations WHERE title = 't'"), std::vector<std::string>{"0"});
}

}  // namespace
