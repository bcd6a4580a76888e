// Reading records back after posting and on demand, the user's update statements, and record
// locks, on SQLite files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "framework/rtl/SqlTimSt.h"
#include "tests/access/expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

// Adds a notes table whose created and counter columns get defaults on the server and whose
// trigger changes counter, so the tests can tell values read back from the server from values the
// record already held.
class RefreshTest : public writeback::WriteBackFixture {
protected:
    void SetUp() override {
        WriteBackFixture::SetUp();
        // The server fills created and counter; editing a title counts the edits.
        Conn->ExecSQL(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, created TEXT DEFAULT 'today', "
            "counter INTEGER DEFAULT 7)");
        // Fires only when title is updated and adds one to counter: a row inserted with the
        // default 7 reads 8 after one title edit.
        Conn->ExecSQL(
            "CREATE TRIGGER count_edits AFTER UPDATE OF title ON notes BEGIN "
            "UPDATE notes SET counter = counter + 1 WHERE id = NEW.id; END");
        Conn->ExecSQL("INSERT INTO notes (id, title) VALUES (1, 'first')");
    }
};

// --- refresh ---

TEST_F(RefreshTest, RefreshAfterPostReadsWhatTheServerFilledIn) {
    // Created is what the record shows right after the insert; CounterAfterEdit is what it shows
    // after one title edit, 0 when the record never read counter back.
    struct Case {
        const char* Name;
        TRefreshOptions Options;
        const char* Created;  // after the insert
        int CounterAfterEdit;
    };
    const Case cases[] = {
        {"no refresh", {}, "", 0},
        {"after insert", {roAfterInsert}, "today", 7},
        {"after update", {roAfterUpdate}, "", 8},
        {"both", {roAfterInsert, roAfterUpdate}, "today", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Leaves only the row with id 1, so each case's appended row becomes id 2.
        Conn->ExecSQL("DELETE FROM notes WHERE id > 1");
        TCustomDADataSet* ds = Query("SELECT * FROM notes ORDER BY id");
        ds->Options()->SetExtendedFieldsInfo(true);
        // The options are a set; the "both" case needs both flags to see both 'today' and 8.
        ds->SetRefreshOptions(c.Options);
        ds->Open();
        ds->Append();
        ds->FieldByName("title")->SetAsString("second");
        ds->Post();
        // The id is 2 in every case, also with no refresh, so the new key reaches the record
        // whatever RefreshOptions holds.
        EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 2);
        EXPECT_EQ(ds->FieldByName("created")->AsString(), c.Created);
        ds->Edit();
        ds->FieldByName("title")->SetAsString("second, edited");
        ds->Post();
        // Without a refresh after insert the record never saw the default 7.
        EXPECT_EQ(ds->FieldByName("counter")->AsInteger(), c.CounterAfterEdit);
        EXPECT_EQ(ds->FieldByName("title")->AsString(), "second, edited");
        // The record store keeps the values read back.
        ds->First();
        ds->Last();
        EXPECT_EQ(ds->FieldByName("counter")->AsInteger(), c.CounterAfterEdit);
        ds->Close();
    }
}

// RefreshRecord re-reads only the current record: the update elsewhere changed every row, yet only
// record 2 shows it.
TEST_F(RefreshTest, RefreshRecordReadsTheCurrentRowOnly) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    Conn->ExecSQL("UPDATE sources SET name = 'changed elsewhere', kind = 9");
    ds->Locate(u"id", Variant(2), {});
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "changed elsewhere");
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 9);
    ds->First();
    // Record 1 keeps the values read at Open.
    EXPECT_NE(ds->FieldByName("name")->AsString(), "changed elsewhere");
    ds->Locate(u"id", Variant(2), {});
    // The re-read values were stored, not just shown: coming back to record 2 still finds them.
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "changed elsewhere");
    EXPECT_EQ(ds->State(), db::dsBrowse);

    // A row deleted elsewhere is reported; without StrictUpdate the record stays as it was.
    Conn->ExecSQL("DELETE FROM sources WHERE id = 3");
    ds->Locate(u"id", Variant(3), {});
    // StrictUpdate is in force at this point, so a refresh that finds no row raises and names the
    // count 0.
    accesstest::ExpectMessage([&] { ds->RefreshRecord(); }, "Refresh failed. Found 0 records");
    ds->Options()->SetStrictUpdate(false);
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
}

// With roBeforeEdit, Edit re-reads the row first, so the kind set to 40 elsewhere is already in
// the record; the post of the name keeps it and the row ends as "edited/40".
TEST_F(RefreshTest, RefreshBeforeEditStartsFromTheServersRow) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetRefreshOptions({roBeforeEdit});
    ds->Open();
    Conn->ExecSQL("UPDATE sources SET kind = 40 WHERE id = 1");
    ds->Edit();
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 40);
    ds->FieldByName("name")->SetAsString("edited");
    ds->Post();
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 1"), std::vector<std::string>{"edited/40"});
}

// --- quick refresh ---

TEST_F(RefreshTest, QuickRefreshReadsTheCurrentRecordAgainAndDropsRowsDeletedElsewhere) {
    // Watched records each statement's text and parameter names in Ran; with kind 1 the dataset
    // holds ids 1, 3 and 5.
    TCustomDADataSet* ds = Watched("SELECT * FROM sources WHERE kind = :kind ORDER BY id");
    ds->Params()->ParamByName("kind")->SetAsInteger(1);
    ds->Open();
    ds->Locate(u"id", Variant(3), {});
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 3");
    Conn->ExecSQL("DELETE FROM sources WHERE id = 5");

    // Without the check, a row deleted elsewhere stays.
    ds->RefreshQuick(false);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
    // Still 3 records: id 5, deleted elsewhere, is kept while the check is off.
    EXPECT_EQ(ds->RecordCount(), 3);

    Conn->ExecSQL("UPDATE sources SET name = 'renamed again' WHERE id = 3");
    Ran.clear();
    // With the check on, two statements run, both checked below.
    ds->RefreshQuick(true);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed again");
    EXPECT_EQ(ds->State(), db::dsBrowse);
    ASSERT_EQ(Ran.size(), 2u);
    // The first is the dataset's own query with its select list cut down to the key column, still
    // taking the kind parameter.
    EXPECT_EQ(Ran[0].Text, "SELECT id FROM sources WHERE kind = :kind ORDER BY id");
    EXPECT_EQ(Ran[0].Params, std::vector<AnsiString>{"kind"});
    // The second re-reads the current record: the query's own condition goes in parentheses, the
    // key condition joins it with AND, and ORDER BY stays at the end; Old_id carries the current
    // key.
    EXPECT_EQ(Ran[1].Text, "SELECT * FROM sources WHERE (kind = :kind) AND id = :Old_id  ORDER BY id");
    EXPECT_EQ(Ran[1].Params, (std::vector<AnsiString>{"kind", "Old_id"}));
    // Id 5 is gone from the records; ids 1 and 3 stay.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3}));
    // Nothing was written.
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"4"});

    // The current record deleted elsewhere: the dataset moves to its first record.
    ds->Locate(u"id", Variant(3), {});
    Conn->ExecSQL("DELETE FROM sources WHERE id = 3");
    ds->RefreshQuick(true);
    EXPECT_EQ(Ids(ds), (std::vector<int>{1}));
}

// The loose table has no primary key or unique index and the dataset names no KeyFields, so
// RefreshQuick has no key to match rows by.
TEST_F(RefreshTest, QuickRefreshNeedsKeys) {
    Conn->ExecSQL("CREATE TABLE loose (a INTEGER, b TEXT)");
    Conn->ExecSQL("INSERT INTO loose VALUES (1, 'x')");
    TCustomDADataSet* ds = Query("SELECT * FROM loose");
    ds->Open();
    accesstest::ExpectMessage([&] { ds->RefreshQuick(true); }, "Unique keyfields required");
    // The failed call leaves the records as they were.
    EXPECT_EQ(ds->RecordCount(), 1);
}

// --- the user's statements ---

TEST_F(RefreshTest, UserStatementsReplaceGeneratedOnes) {
    // Every generated text is replaced by the user's: SQLUpdate, SQLInsert, SQLDelete and
    // SQLRefresh.
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    // Written as a user would: the statements decide which columns change.
    ds->SetSQLUpdate("UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    ds->SetSQLInsert("INSERT INTO sources (id, name, kind) VALUES (:id, :name, 100)");
    ds->SetSQLDelete("UPDATE sources SET kind = -1 WHERE id = :OLD_id");
    ds->SetSQLRefresh("WHERE id = :id");
    // Only roAfterInsert is set, so the refresh follows the insert but not the update or the
    // delete.
    ds->SetRefreshOptions({roAfterInsert});
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("shout");
    ds->Post();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(10);
    ds->FieldByName("name")->SetAsString("ten");
    ds->Post();
    // The refresh brought back the kind the insert statement chose.
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 100);
    ds->Locate(u"id", Variant(2), {});
    ds->Delete();
    // Id 1 has the upper-cased name from SQLUpdate; id 2 is still there with kind -1, since the
    // user's delete text is an UPDATE; id 10 holds the kind 100 that the insert text chose.
    EXPECT_EQ(Column("SELECT id || ':' || name || ':' || kind FROM sources WHERE id IN (1, 2, 10) ORDER BY id"),
              (std::vector<std::string>{
                  "1:SHOUT:1", "2:" + std::string(reinterpret_cast<const char*>(u8"Архив 2")) + ":-1", "10:ten:100"}));
    // Four statements in order: update, insert, the refresh after it, delete.
    ASSERT_EQ(Ran.size(), 4u);
    // The parameters follow the user's text in order and keep its spelling, OLD_id included.
    EXPECT_EQ(Ran[0].Params, (std::vector<AnsiString>{"name", "OLD_id"}));
    // "WHERE ..." refreshes through the dataset's own text with the condition added.
    EXPECT_EQ(Ran[2].Text.find("SELECT * FROM sources"), 0u);
    EXPECT_NE(Ran[2].Text.find("id = :id"), AnsiString::npos);
}

// BeforeUpdateExecute runs before the update statement and may fill parameters that no field
// matches; extra is one such.
TEST_F(RefreshTest, AParameterTheHandlerLeftUnfilledIsReported) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetSQLUpdate("UPDATE sources SET name = :name, kind = :extra WHERE id = :OLD_id");
    bool fill = false;
    ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams* P) {
        if (fill) P->ParamByName("extra")->SetAsInteger(33);
    };
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("handled");
    // Left unfilled, extra has no data type, the post raises and the row's kind stays 1.
    accesstest::ExpectMessage([&] { ds->Post(); }, "Unknown data type of parameter extra");
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 1"), std::vector<std::string>{"1"});
    fill = true;
    // The record is still being edited after the failed Post, so the same Post is retried, and the
    // handler's 33 is written along with the name.
    ds->Post();
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 1"), std::vector<std::string>{"handled/33"});
}

// --- master/detail ---

TEST_F(RefreshTest, ADetailPostedToAnotherMasterLeavesTheDetail) {
    // The detail holds 2 rows for the master's first record.
    auto [master, detail] = OpenOrganisationsUnderSources();
    ASSERT_EQ(detail->RecordCount(), 2);
    detail->Edit();
    detail->FieldByName("title")->SetAsString("still here");
    detail->Post();
    // A change to a field other than the link keeps the record in the detail.
    EXPECT_EQ(detail->RecordCount(), 2);
    detail->Edit();
    detail->FieldByName("source_id")->SetAsInteger(2);
    // Changing source_id to another master's key writes the row and drops it from this detail,
    // leaving 1.
    detail->Post();
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(Column("SELECT source_id || ':' || title FROM organisations WHERE id = 1"),
              std::vector<std::string>{"2:still here"});
    // On the master's next record the detail reads its rows again, 4 of them.
    master->Next();
    EXPECT_EQ(detail->RecordCount(), 4);
    detail->Close();
    master->Close();
}

// Cached changes cannot follow a row to another master: the post is refused once it is cached.
TEST_F(RefreshTest, ACachedDetailPostedToAnotherMasterIsRefused) {
    auto [master, detail] = OpenOrganisationsUnderSources();
    detail->Close();
    detail->SetCachedUpdates(true);
    detail->Open();
    detail->Edit();
    detail->FieldByName("source_id")->SetAsInteger(2);
    // ExpectAssertion checks both the message and the unit it names; the row's source_id stays 1
    // in the database.
    accesstest::ExpectAssertion([&] { detail->Post(); }, "Can not use Master/Detail with CachedUpdates", "DBAccess");
    EXPECT_EQ(Column("SELECT source_id FROM organisations WHERE id = 1"), std::vector<std::string>{"1"});
    detail->Close();
    master->Close();
}

// The target's updater writes a record that belongs to delta, taking its values from delta.
TEST_F(RefreshTest, ADeltaRecordIsWrittenOnlyThroughTheUsersStatement) {
    TCustomDADataSet* target = Query("SELECT * FROM sources");
    target->Open();
    TCustomDADataSet* delta = Query("SELECT id, name FROM sources ORDER BY id");
    delta->Open();
    delta->Locate(u"id", Variant(3), {});
    delta->Edit();
    delta->FieldByName("name")->SetAsString("from the delta");
    TDADataSetUpdater* u = target->DAUpdater();
    // Without a statement of the user's nothing is generated for another dataset's record.
    EXPECT_FALSE(u->PerformPSUpdateRecord(db::ukModify, delta));
    target->SetSQLUpdate("UPDATE sources SET name = :name WHERE id = :OLD_id");
    // Delta is still in Edit, so :name takes the edited value from delta's buffer and :OLD_id its
    // key 3.
    EXPECT_TRUE(u->PerformPSUpdateRecord(db::ukModify, delta));
    // Cancelling delta's edit does not take back the row already written.
    delta->Cancel();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 3"), std::vector<std::string>{"from the delta"});
    // No field of delta matches OLD_missing, so the call raises and no row is deleted.
    target->SetSQLDelete("DELETE FROM sources WHERE id = :OLD_missing");
    accesstest::ExpectMessage([&] { u->PerformPSUpdateRecord(db::ukDelete, delta); },
                              "Not found field corresponding parameter OLD_missing");
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"5"});
}

// --- locks ---

TEST_F(RefreshTest, LockSavepointNamesAreCutToThirtyCharacters) {
    // Names are LOCK_ or LOCK_CU_ followed by the dataset name, cut to 30 characters: a
    // 22-character name fits both ways (27 and 30), a 23-character one is cut only after LOCK_CU_,
    // and a 27-character one is cut to 25 characters after LOCK_ and to 22 after LOCK_CU_.
    struct Case {
        const char* Name;
        const char* Lock;
        const char* CachedLock;
    };
    const Case cases[] = {
        {"Sources", "LOCK_Sources", "LOCK_CU_Sources"},
        {"A234567890123456789012", "LOCK_A234567890123456789012", "LOCK_CU_A234567890123456789012"},
        {"A2345678901234567890123", "LOCK_A2345678901234567890123", "LOCK_CU_A234567890123456789012"},
        {"A23456789012345678901234567", "LOCK_A234567890123456789012345", "LOCK_CU_A234567890123456789012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDADataSet* ds = Query("SELECT * FROM sources");
        ds->SetName(c.Name);
        ds->Open();
        // The argument true picks the name used with cached updates.
        EXPECT_EQ(ds->DAUpdater()->LockSavepointName(false), c.Lock);
        EXPECT_EQ(ds->DAUpdater()->LockSavepointName(true), c.CachedLock);
    }
}

// The lock text is an UPDATE that changes nothing, so running it at Edit takes SQLite's write
// lock.
TEST_F(RefreshTest, APessimisticLockHoldsTheRowUntilPostOrCancel) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetSQLLock("UPDATE sources SET id = id WHERE id = :OLD_id");
    ds->Open();

    ds->Edit();
    EXPECT_TRUE(Conn->InTransaction());
    // Another writer is refused even on row 5, not the row being edited, because SQLite locks the
    // whole database for writing; OtherWriter gives the SQLite result code.
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_BUSY);
    ds->FieldByName("name")->SetAsString("locked and posted");
    ds->Post();
    // Post ended the transaction that Edit opened.
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"locked and posted"});

    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("cancelled");
    ds->Cancel();
    // Cancel ends it too, and the other writer now gets through.
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_OK);

    // An unchanged record gives its lock back too.
    ds->Edit();
    ds->Post();
    EXPECT_FALSE(Conn->InTransaction());

    // Inside the caller's transaction the lock is a savepoint; the caller commits.
    Conn->StartTransaction();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("in the caller's transaction");
    ds->Post();
    // Post ends only the savepoint; the caller's transaction stays open until Commit.
    EXPECT_TRUE(Conn->InTransaction());
    Conn->Commit();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 2"), std::vector<std::string>{"in the caller's transaction"});
}

// With cached updates each Edit's lock outlives its Post, since the change is written only by
// ApplyUpdates; the transaction ends once no cached change is left.
TEST_F(RefreshTest, CachedEditsKeepTheirLocksUntilTheChangesEnd) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetCachedUpdates(true);
    ds->SetSQLLock("UPDATE sources SET id = id WHERE id = :OLD_id");
    ds->Open();

    // Cancelling the only edit gives everything back.
    ds->Edit();
    EXPECT_TRUE(Conn->InTransaction());
    ds->Cancel();
    EXPECT_FALSE(Conn->InTransaction());

    ds->Edit();
    ds->FieldByName("name")->SetAsString("first");
    ds->Post();
    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("second");
    ds->Post();
    // Editing a record again takes no second lock.
    ds->Edit();
    ds->FieldByName("name")->SetAsString("second again");
    ds->Post();
    // Cancelling an edit of a third record keeps the locks of the first two.
    ds->Next();
    ds->Edit();
    ds->Cancel();
    // Two changed records are cached, so the transaction outlives the third record's Cancel and
    // other writers are still refused.
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_BUSY);

    // Writes both cached records and ends the transaction, which lets other writers through again.
    ds->ApplyUpdates();
    EXPECT_FALSE(Conn->InTransaction());
    // Record 2 holds the last of its two edits.
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id <= 2 ORDER BY id"),
              (std::vector<std::string>{"first", "second again"}));
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_OK);

    // Cancelled changes give their locks back and write nothing.
    ds->First();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("never written");
    ds->Post();
    // The posted change is only cached, yet its lock keeps the transaction open.
    EXPECT_TRUE(Conn->InTransaction());
    ds->CancelUpdates();
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"first"});

    // A reverted record that was the only change does too.
    ds->Edit();
    ds->FieldByName("name")->SetAsString("reverted");
    ds->Post();
    ds->RevertRecord();
    EXPECT_FALSE(Conn->InTransaction());

    // Inside the caller's transaction the lock is a savepoint; the caller commits.
    Conn->StartTransaction();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("in the caller's transaction");
    ds->Post();
    // ApplyUpdates ends only the savepoint; the caller's transaction remains until Commit.
    ds->ApplyUpdates();
    EXPECT_TRUE(Conn->InTransaction());
    Conn->Commit();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"in the caller's transaction"});
}

// The lock text reads kind for the record's old key; at the first post the server's kind equals
// the record's, so 50 is written.
TEST_F(RefreshTest, ALockThatReadsTheRowFindsChangesOfOtherUsers) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmOptimistic);
    ds->SetSQLLock("SELECT kind FROM sources WHERE id = :OLD_id");
    ds->Open();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(50);
    ds->Post();
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 1"), std::vector<std::string>{"50"});

    Conn->ExecSQL("UPDATE sources SET kind = 51 WHERE id = 1");
    ds->Edit();
    ds->FieldByName("name")->SetAsString("mine");
    // The server now holds 51 while the record holds 50, so the post raises.
    accesstest::ExpectMessage([&] { ds->Post(); }, "Record was changed by another user");
    ds->Cancel();
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 1"),
              std::vector<std::string>{std::string(reinterpret_cast<const char*>(u8"Архив 1")) + "/51"});
    // Cancel leaves the row as the other user left it, with no transaction open.
    EXPECT_FALSE(Conn->InTransaction());
}

// ValuesEqual is checked both ways round for each pair.
TEST_F(RefreshTest, TimesWithinAMillisecondCompareEqual) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    TDADataSetUpdater* u = ds->DAUpdater();
    const double day = 1.0;
    // Dates are day numbers, so one millisecond is 1/86400000 of a day: values half a millisecond
    // apart compare equal, two milliseconds apart do not.
    const double ms = 1.0 / 86400000.0;
    struct Case {
        Variant A, B;
        bool Equal;
    };
    // Timestamps a whole day apart differ; integers and strings compare by value.
    const Case cases[] = {
        {Variant::FromDate(45000.5), Variant::FromDate(45000.5 + 0.5 * ms), true},
        {Variant::FromDate(45000.5), Variant::FromDate(45000.5 + 2 * ms), false},
        {Variant::FromSQLTimeStamp(rtl::DateTimeToSQLTimeStamp(45000.5)),
         Variant::FromSQLTimeStamp(rtl::DateTimeToSQLTimeStamp(45000.5 + day)), false},
        {Variant(1), Variant(1), true},
        {Variant(AnsiString("a")), Variant(AnsiString("b")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u->ValuesEqual(c.A, c.B), c.Equal);
        EXPECT_EQ(u->ValuesEqual(c.B, c.A), c.Equal);
    }
}

}  // namespace
