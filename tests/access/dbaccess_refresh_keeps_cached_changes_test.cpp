// Cached changes not yet applied meet the server's rows: a refresh before an edit or a quick
// refresh leaves them to the user, and an apply's values reach the stored rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using RefreshKeepsCachedChangesTest = writeback::WriteBackFixture;

// With roBeforeEdit set, a record that already holds a cached, unapplied change is not read again
// before its next edit. The user's "mine" therefore survives the server's update of kind, and the
// second edit adds kind 9 to the same cached change.
TEST_F(RefreshKeepsCachedChangesTest, EditingACachedChangeAgainStartsFromTheChange) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->SetRefreshOptions({roBeforeEdit});
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("mine");
    ds->Post();
    Conn->ExecSQL("UPDATE sources SET kind = 40 WHERE id = 1");
    ds->Edit();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "mine");
    ds->FieldByName("kind")->SetAsInteger(9);
    ds->Post();
    // The apply writes the whole cached record, so the server's kind 40 is overwritten by 9,
    // giving "mine/9".
    ds->ApplyUpdates();
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 1"), std::vector<std::string>{"mine/9"});

    // Once applied, the record is read again before its next edit.
    ds->CommitUpdates();
    // After CommitUpdates the record has no pending change, so roBeforeEdit reads it again and the
    // Edit below shows the server's 41.
    Conn->ExecSQL("UPDATE sources SET kind = 41 WHERE id = 1");
    ds->Edit();
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 41);
    // Cancel leaves the re-read record with nothing to post.
    ds->Cancel();
}

// One cached edit (id 1) and one cached insert (id 9) are pending while another client renames id
// 1 and deletes id 4.
TEST_F(RefreshKeepsCachedChangesTest, AQuickRefreshNeitherDropsNorOverwritesPendingChanges) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("changed here");
    ds->Post();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(9);
    ds->FieldByName("name")->SetAsString("inserted here");
    ds->Post();
    Conn->ExecSQL("UPDATE sources SET name = 'changed there' WHERE id = 1");
    Conn->ExecSQL("DELETE FROM sources WHERE id = 4");

    // id 1 is made current so the checks after the refresh show both that the refresh stays on it
    // and that its cached name wins.
    ds->First();
    ds->RefreshQuick(true);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "changed here");
    // The row deleted elsewhere goes; the insert the server has not seen stays.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 5, 9}));

    // Both pending changes are written. The edit replaces the other client's "changed there", and
    // id 9 is inserted.
    ds->ApplyUpdates();
    EXPECT_EQ(Column("SELECT id || ':' || name FROM sources WHERE id IN (1, 9) ORDER BY id"),
              (std::vector<std::string>{"1:changed here", "9:inserted here"}));
}

// With roAfterInsert and roAfterUpdate, values the server sets during an apply are read back into
// the cached rows.
TEST_F(RefreshKeepsCachedChangesTest, AnApplysIdentityAndRefreshedValuesReachTheStoredRows) {
    Conn->ExecSQL(
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, created TEXT DEFAULT 'today', "
        "counter INTEGER DEFAULT 7)");
    // The trigger bumps counter on each title update, so an edited row reads back one more than
    // stored: 7 becomes 8.
    Conn->ExecSQL(
        "CREATE TRIGGER count_edits AFTER UPDATE OF title ON notes BEGIN "
        "UPDATE notes SET counter = counter + 1 WHERE id = NEW.id; END");
    Conn->ExecSQL("INSERT INTO notes (id, title) VALUES (1, 'first')");
    TCustomDADataSet* ds = Query("SELECT * FROM notes ORDER BY id");
    ds->Options()->SetExtendedFieldsInfo(true);
    ds->SetCachedUpdates(true);
    ds->SetRefreshOptions({roAfterInsert, roAfterUpdate});
    ds->Open();
    ds->Edit();
    ds->FieldByName("title")->SetAsString("edited");
    ds->Post();
    // No id is given; SQLite assigns the INTEGER PRIMARY KEY, which is 2 here because row 1
    // exists.
    ds->Append();
    ds->FieldByName("title")->SetAsString("second");
    ds->Post();
    ds->ApplyUpdates();
    ds->CommitUpdates();

    ds->First();
    // Default 7 plus the trigger's 1, read back after the update.
    EXPECT_EQ(ds->FieldByName("counter")->AsInteger(), 8);
    ds->Next();
    // The server's id and the column defaults reached the inserted row through roAfterInsert.
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(ds->FieldByName("created")->AsString(), "today");
    EXPECT_EQ(ds->FieldByName("counter")->AsInteger(), 7);
    // The stored key finds the row again.
    ds->Edit();
    ds->FieldByName("title")->SetAsString("second, edited");
    ds->Post();
    // The update by id 2 fires the trigger: counter 7 becomes 8, hence "second, edited/8".
    ds->ApplyUpdates();
    EXPECT_EQ(Column("SELECT title || '/' || counter FROM notes WHERE id = 2"),
              std::vector<std::string>{"second, edited/8"});
}

}  // namespace
