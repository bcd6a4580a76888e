// Refreshes of queries whose key column carries an alias, and of a join refreshed whole.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using AliasedKeyRefreshTest = writeback::WriteBackFixture;

// The key field is the alias `sid`, not the table column `id`. Refresh, quick refresh, update and
// delete must all still find row 2 through it.
TEST_F(AliasedKeyRefreshTest, AnAliasedKeyServesRefreshQuickRefreshAndEdits) {
    TCustomDADataSet* ds = Watched("SELECT s.id AS sid, s.name FROM sources s ORDER BY s.id");
    // Names the key field by its alias as it appears in the result, not by the column behind it.
    ds->SetKeyFields("sid");
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"sid", Variant(2), {}));
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 2");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");

    Conn->ExecSQL("UPDATE sources SET name = 'again' WHERE id = 2");
    Conn->ExecSQL("DELETE FROM sources WHERE id = 4");
    // After row 4 is deleted and row 2 renamed on the server, the quick refresh drops row 4 and
    // brings in the new name.
    ds->RefreshQuick(true);
    EXPECT_EQ(Ids(ds, "sid"), (std::vector<int>{1, 2, 3, 5}));
    ASSERT_TRUE(ds->Locate(u"sid", Variant(2), {}));
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "again");

    ds->Edit();
    ds->FieldByName("name")->SetAsString("edited");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 2"), std::vector<std::string>{"edited"});
    // The delete acts on the current record, id 2, which leaves ids 1, 3 and 5 in the file.
    ds->Delete();
    EXPECT_EQ(Column("SELECT id FROM sources ORDER BY id"), (std::vector<std::string>{"1", "3", "5"}));
}

// With a full refresh, refreshing one record rereads the joined table's columns as well. Here
// `sname` comes from sources and `title` from organisations.
TEST_F(AliasedKeyRefreshTest, AFullRefreshOfAJoinReadsTheOtherTablesColumnsToo) {
    TCustomDADataSet* ds = Watched(
        "SELECT o.id, o.title, s.name AS sname FROM organisations o JOIN sources s ON s.id = o.source_id "
        "ORDER BY o.id");
    ds->SetKeyFields("id");
    // Without FullRefresh set, the `sname` check below is not what this test expects.
    ds->Options()->SetFullRefresh(true);
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(3), {}));
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 2");
    Conn->ExecSQL("UPDATE organisations SET title = 'retitled' WHERE id = 3");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("title")->AsString(), "retitled");
    EXPECT_EQ(ds->FieldByName("sname")->AsString(), "renamed");
    // Only the updating table is written.
    ds->Edit();
    ds->FieldByName("title")->SetAsString("edited");
    ds->Post();
    EXPECT_EQ(Column("SELECT title FROM organisations WHERE id = 3"), std::vector<std::string>{"edited"});
    // `sname` comes from the joined table, not the one being written, so the field cannot be
    // edited.
    EXPECT_TRUE(ds->FieldByName("sname")->ReadOnly());
}

}  // namespace
