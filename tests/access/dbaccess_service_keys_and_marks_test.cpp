// Key names as the user writes them, and the read-only marks of a join's columns and of a query
// that names no table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access/expect_raise.h"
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

// A query that names no table has nowhere to write an edit: its fields are read-only and an edit
// is refused, rather than posted and lost. Turning SetFieldsReadOnly off leaves that to the user.
TEST_F(ServiceKeysAndMarksTest, AQueryOfNoTableRefusesEdits) {
    for (const char* sql : {"SELECT 1 AS n, 'x' AS label", "SELECT n, label FROM (SELECT 1 AS n, 'x' AS label)"}) {
        SCOPED_TRACE(sql);
        TCustomDADataSet* ds = Watched(sql);
        ds->Open();
        EXPECT_TRUE(ds->FieldByName("label")->ReadOnly());
        EXPECT_FALSE(ds->CanModify());
        accesstest::ExpectMessage([&] { ds->Edit(); }, db::msg::SDataSetReadOnly);
        EXPECT_EQ(ds->State(), db::dsBrowse);
        EXPECT_EQ(ds->FieldByName("label")->AsString(), "x");
        ds->Close();

        ds->Options()->SetSetFieldsReadOnly(false);
        ds->Open();
        EXPECT_FALSE(ds->FieldByName("label")->ReadOnly());
        EXPECT_TRUE(ds->CanModify());
        ds->Close();
    }
    EXPECT_TRUE(Ran.empty());
}

}  // namespace
