// Writing edited records back: generated statements, keys, identity, strict updates, cached updates
// and update SQL objects, on SQLite files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/sqlite/LiteServicesUni.h"
#include "tests/access/expect_raise.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using litedataset::A;

using WriteBackTest = writeback::WriteBackFixture;
using writeback::Statement;

// --- generated statement texts ---

TEST_F(WriteBackTest, GeneratedStatementsNameChangedFieldsAndOldKeys) {
    // Gives row 2 a null kind, for the case keyed on kind.
    Conn->ExecSQL("UPDATE sources SET kind = NULL WHERE id = 2");
    // Each case opens a new watched dataset with its key fields, makes one change and expects one
    // statement: its text, with ? placeholders and \r\n between clauses, and its parameter names
    // in order.
    struct Case {
        const char* Name;
        const char* KeyFields;
        std::function<void(TCustomDADataSet*)> Change;
        const char* Text;
        std::vector<AnsiString> Params;
    };
    const std::vector<Case> cases = {
        {"edit of one field",
         "id",
         [](TCustomDADataSet* ds) {
             ds->Edit();
             ds->FieldByName("name")->SetAsString("x");
             ds->Post();
         },
         "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?",
         {"name", "Old_id"}},
        {"null old key",
         "kind",
         [](TCustomDADataSet* ds) {
             // Row 2's kind is null, so the key condition is written IS NULL and needs no
             // parameter.
             ds->Locate(u"id", Variant(2), {});
             ds->Edit();
             ds->FieldByName("name")->SetAsString("y");
             ds->Post();
         },
         "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  kind IS NULL",
         {"name"}},
        {"insert of the fields with a value",
         "id",
         [](TCustomDADataSet* ds) {
             // Only fields holding a value go into the insert; id, left empty, is left out.
             ds->Append();
             ds->FieldByName("name")->SetAsString("z");
             ds->Post();
         },
         "INSERT INTO sources\r\n  (name)\r\nVALUES\r\n  (?)",
         {"name"}},
        {"insert of an empty record",
         "id",
         [](TCustomDADataSet* ds) {
             // A record with no values gives DEFAULT VALUES and no parameters.
             ds->Append();
             ds->Post();
         },
         "INSERT INTO sources\r\nDEFAULT VALUES",
         {}},
        {"delete",
         "id",
         [](TCustomDADataSet* ds) { ds->Delete(); },
         "DELETE FROM sources\r\nWHERE\r\n  id = ?",
         {"Old_id"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ran.clear();
        TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
        ds->SetKeyFields(c.KeyFields);
        ds->Open();
        // The delete case removes the first record, where the dataset stands after Open.
        c.Change(ds);
        ASSERT_EQ(Ran.size(), 1u);
        EXPECT_EQ(Ran[0].Text, c.Text);
        EXPECT_EQ(Ran[0].Params, c.Params);
    }
}

// Successive edits of one record set each post the fields they changed; an edit that leaves every
// value as it was, also one changed and changed back, posts nothing.
TEST_F(WriteBackTest, EachEditPostsTheFieldsItChanged) {
    Conn->ExecSQL("CREATE TABLE items (id INTEGER PRIMARY KEY, title VARCHAR(20), qty INTEGER)");
    Conn->ExecSQL("INSERT INTO items VALUES (1, 'first', 1)");
    // One record, edited step by step; each step's post is judged against the record's values at
    // the Edit that began it.
    TCustomDADataSet* ds = Watched("SELECT * FROM items");
    ds->Open();
    auto title = [ds](const char* v) { ds->FieldByName("title")->SetAsString(v); };
    auto qty = [ds](int v) { ds->FieldByName("qty")->SetAsInteger(v); };
    struct Step {
        const char* Name;
        std::function<void()> Change;
        const char* Set;  // nullptr: nothing runs
        const char* File;
    };
    const std::vector<Step> steps = {
        {"title", [&] { title("second"); }, "title = ?", "second/1"},
        {"qty", [&] { qty(2); }, "qty = ?", "second/2"},
        {"both",
         [&] {
             title("3rd");
             qty(3);
         },
         "title = ?, qty = ?", "3rd/3"},
        {"the values they hold",
         [&] {
             title("3rd");
             qty(3);
         },
         nullptr, "3rd/3"},
        {"changed and changed back",
         [&] {
             title("a longer title");
             title("3rd");
             qty(9);
             qty(3);
         },
         nullptr, "3rd/3"},
        {"a shorter title", [&] { title("3"); }, "title = ?", "3/3"},
        {"to null", [&] { ds->FieldByName("qty")->Clear(); }, "qty = ?", "3/"},
        {"null to null", [&] { ds->FieldByName("qty")->Clear(); }, nullptr, "3/"},
        {"empty title", [&] { title(""); }, "title = ?", "/"},
        {"qty again", [&] { qty(4); }, "qty = ?", "/4"},
    };
    // File is the stored row as title/qty, with a null read as empty through ifnull.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.Name);
        Ran.clear();
        ds->Edit();
        st.Change();
        ds->Post();
        if (st.Set) {
            ASSERT_EQ(Ran.size(), 1u);
            // The key condition is always id = ?, whichever fields the step changed.
            EXPECT_EQ(Ran[0].Text, AnsiString("UPDATE items\r\nSET\r\n  ") + st.Set + "\r\nWHERE\r\n  id = ?");
        } else {
            EXPECT_TRUE(Ran.empty());
        }
        // The "empty title" step stores '', so once qty is null the row reads "/".
        EXPECT_EQ(Column("SELECT ifnull(title, '') || '/' || ifnull(qty, '') FROM items"),
                  std::vector<std::string>{st.File});
    }
}

// A blob or memo goes into the UPDATE only when the edit changed it, also when cached updates are
// applied later.
TEST_F(WriteBackTest, BlobsAndMemosAreWrittenWhenChanged) {
    // Two rows, so that one post changes only name and the other only the blob and the memo.
    Conn->ExecSQL("CREATE TABLE pics (id INTEGER PRIMARY KEY, name VARCHAR(20), pic BLOB, note TEXT)");
    Conn->ExecSQL("INSERT INTO pics VALUES (1, 'a', x'0102', 'n1'), (2, 'b', x'0304', 'n2')");
    // The same edits run once posted at once and once as cached updates; tag keeps each pass's
    // values apart.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached updates" : "posted at once");
        const std::string tag = cached ? "c" : "p";
        Ran.clear();
        TCustomDADataSet* ds = Watched("SELECT * FROM pics ORDER BY id");
        ds->SetCachedUpdates(cached);
        ds->Open();
        ds->Edit();
        ds->FieldByName("name")->SetAsString(tag);
        ds->Post();
        ds->Next();
        ds->Edit();
        // The blob takes a string value, stored as those characters and read back through CAST.
        ds->FieldByName("pic")->SetAsString(tag + "pic");
        ds->FieldByName("note")->SetAsString(tag + "note");
        ds->Post();
        if (cached) {
            // With cached updates the two changes are written by ApplyUpdates and then committed
            // by CommitUpdates.
            ds->ApplyUpdates();
            ds->CommitUpdates();
        }
        ASSERT_EQ(Ran.size(), 2u);
        // Row 1's blob and memo are absent from its UPDATE, so they keep their stored values.
        EXPECT_EQ(Ran[0].Text, "UPDATE pics\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
        EXPECT_EQ(Ran[1].Text, "UPDATE pics\r\nSET\r\n  pic = ?, note = ?\r\nWHERE\r\n  id = ?");
        EXPECT_EQ(Column("SELECT name || '/' || CAST(pic AS TEXT) || '/' || note FROM pics ORDER BY id"),
                  (std::vector<std::string>{tag + "/\x01\x02/n1", "b/" + tag + "pic/" + tag + "note"}));
        ds->Close();
    }
}

TEST_F(WriteBackTest, RefreshAndLockTextsAndUpdateAllFields) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    ds->Open();
    // The SQL generator is reached through the dataset service.
    auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
    // With a parameter collection the generator writes ? placeholders; the refresh text names each
    // column by a positional alias _0, _1, _2.
    EXPECT_EQ(service->SQLGenerator()->GenerateSQL(stRefresh, true, params.get()),
              "SELECT id AS _0, name AS _1, kind AS _2 FROM sources\r\nWHERE\r\n  id = ?");
    // The lock text comes back empty.
    EXPECT_EQ(service->SQLGenerator()->GenerateSQL(stLock, true, params.get()), "");
    // Without a parameter collection the placeholders carry the names.
    EXPECT_EQ(service->SQLGenerator()->GenerateSQL(stDelete, true, nullptr),
              "DELETE FROM sources\r\nWHERE\r\n  id = :Old_id");
    ds->Close();

    Ran.clear();
    ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    // UpdateAllFields puts every field into SET, id included, though only kind changed.
    ds->Options()->SetUpdateAllFields(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(7);
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  id = ?, name = ?, kind = ?\r\nWHERE\r\n  id = ?");
}

// PrepareUpdateSQL keeps the update statement prepared; both posts change the same two fields, so
// the statement serves the second record with its own values.
TEST_F(WriteBackTest, APreparedUpdateStatementServesTheNextRecordToo) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Options()->SetPrepareUpdateSQL(true);
    ds->Open();
    for (const char* name : {"one", "two"}) {
        ds->Edit();
        ds->FieldByName("kind")->SetAsInteger(40);
        ds->FieldByName("name")->SetAsString(name);
        ds->Post();
        ds->Next();
    }
    EXPECT_EQ(Column("SELECT name FROM sources WHERE kind = 40 ORDER BY id"), (std::vector<std::string>{"one", "two"}));
}

// With kind as key and StrictUpdate off, an update keyed on kind 1 reaches every row of that kind:
// ids 1, 3 and 5.
TEST_F(WriteBackTest, EachPostGetsTheStatementOfWhatItChanged) {
    // Posts one after another reuse a statement only while they change the same fields and their
    // keys are null or not alike.
    Conn->ExecSQL("UPDATE sources SET kind = NULL WHERE id = 2");
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("kind");
    ds->Options()->SetStrictUpdate(false);
    ds->Open();
    struct Step {
        int Id;
        const char* Field;
        const char* Text;
    };
    // Id 1 twice gives the same text; id 2, whose kind is null, gets IS NULL; id 3 returns to kind
    // = ?; changing kind puts kind into SET.
    const Step steps[] = {
        {1, "name", "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  kind = ?"},
        {1, "name", "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  kind = ?"},
        {2, "name", "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  kind IS NULL"},
        {3, "name", "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  kind = ?"},
        {3, "kind", "UPDATE sources\r\nSET\r\n  kind = ?\r\nWHERE\r\n  kind = ?"},
        {4, "name", "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  kind = ?"},
    };
    int n = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(ds->Locate(u"id", Variant(st.Id), {}));
        Ran.clear();
        ds->Edit();
        // Step n sets kind to 30 + n, so 34 at the fifth step.
        if (std::string(st.Field) == "kind")
            ds->FieldByName("kind")->SetAsInteger(30 + n);
        else
            ds->FieldByName("name")->SetAsString("step " + std::to_string(n));
        ds->Post();
        ASSERT_EQ(Ran.size(), 1u);
        EXPECT_EQ(Ran[0].Text, st.Text);
        if (std::string(st.Field) == "kind") {
            // The kind change, keyed on the old kind 1, moved all three rows of that kind to 34.
            EXPECT_EQ(Column("SELECT id FROM sources WHERE kind = " + std::to_string(30 + n)),
                      (std::vector<std::string>{"1", "3", "5"}));
        }
        ++n;
    }
    // Only row 2 has a null kind, so only it took the name of its step.
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 2"), std::vector<std::string>{"step 2"});

    // Reopened, the dataset has new fields: the statement is written for them.
    ds->Close();
    // Keyed on id now, the WHERE names id and a single row changes.
    ds->SetKeyFields("id");
    ds->Open();
    Ran.clear();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("after reopening");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE name = 'after reopening'"), std::vector<std::string>{"1"});
}

TEST_F(WriteBackTest, AComputedColumnIsNeverWritten) {
    // shout is an expression, not a table column.
    TCustomDADataSet* ds = Watched("SELECT id, name, name || '!' AS shout FROM sources ORDER BY id");
    ds->Options()->SetUpdateAllFields(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("quiet");
    ds->Post();
    ds->Append();
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    ASSERT_EQ(Ran.size(), 2u);
    // Even with UpdateAllFields the computed column is left out of both the SET and the insert's
    // column list; the new row gets id 6, after ids 1 to 5.
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  id = ?, name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Ran[1].Text, "INSERT INTO sources\r\n  (id, name)\r\nVALUES\r\n  (?, ?)");
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id IN (1, 6) ORDER BY id"),
              (std::vector<std::string>{"quiet", "new"}));
}

TEST_F(WriteBackTest, AnUnchangedEditRunsNothing) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources");
    ds->Open();
    ds->Edit();
    ds->Post();
    ds->Edit();
    // Assigning kind the value it holds counts as no change, like an Edit with no assignment;
    // neither post runs a statement.
    ds->FieldByName("kind")->SetAsInteger(ds->FieldByName("kind")->AsInteger());
    ds->Post();
    EXPECT_TRUE(Ran.empty());
}

// --- key fields ---

// A query over a subquery of expressions names no table anywhere: UpdatingTable stands for the
// table list.
TEST_F(WriteBackTest, UpdatingTableServesAQueryThatNamesNoTable) {
    // The outer query's columns come from expressions in a subquery, so no table can be read off
    // them.
    TCustomDADataSet* ds =
        Watched("SELECT id, name FROM (SELECT id + 0 AS id, name || '' AS name FROM sources) ORDER BY id");
    // UpdatingTable names the table the generated statements write.
    ds->SetUpdatingTable("sources");
    ds->SetKeyFields("id");
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("renamed");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"renamed"});
}

// Four ways of finding the key, one case each, read from the WHERE of the delete of the first
// record.
TEST_F(WriteBackTest, KeyFieldsComeFromKeyFieldsIdentityUniqueIndexOrAllFields) {
    Conn->ExecSQL("CREATE TABLE codes (code TEXT NOT NULL, region INTEGER, note BLOB, UNIQUE (code))");
    Conn->ExecSQL("CREATE TABLE plain (a INTEGER, b VARCHAR(20), c BLOB)");
    Conn->ExecSQL("INSERT INTO codes VALUES ('A1', 1, x'00')");
    Conn->ExecSQL("INSERT INTO plain VALUES (1, 'b', x'00'), (2, 'c', x'00')");
    struct Case {
        const char* SQL;
        const char* KeyFields;
        const char* Where;
    };
    const Case cases[] = {
        {"SELECT * FROM sources", "name;kind", "name = ? AND kind = ?"},
        {"SELECT rowid, b FROM plain", "", "rowid = ?"},
        {"SELECT * FROM codes", "", "code = ?"},
        {"SELECT * FROM plain", "", "a = ? AND b = ?"},
    };
    // Explicit KeyFields are split at ; and joined with AND in their order; a selected rowid keys
    // a table without a key; codes uses its NOT NULL unique column; plain, with no key at all,
    // uses its fields but leaves out the blob c.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        Ran.clear();
        TCustomDADataSet* ds = Watched(c.SQL);
        ds->SetKeyFields(c.KeyFields);
        ds->Open();
        ds->Delete();
        ASSERT_EQ(Ran.size(), 1u);
        const AnsiString& text = Ran[0].Text;
        // The key condition begins 9 characters after the W of WHERE: five letters, \r\n and two
        // spaces.
        EXPECT_EQ(text.substr(text.find("WHERE\r\n  ") + 9), c.Where);
    }
}

// The dataset name leads the message when a listed key field, curator, is not among the query's
// fields.
TEST_F(WriteBackTest, MissingKeysAreReportedWithTheDatasetName) {
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources");
    ds->SetName("zSources");
    ds->SetKeyFields("id;curator");
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("x");
    accesstest::ExpectMessage([&] { ds->Post(); }, "zSources: Key field 'curator' not found");
    ds->Cancel();
    ds->Close();

    // The images table has only a blob column, which does not serve as a key, so Delete raises and
    // the row stays.
    Conn->ExecSQL("CREATE TABLE images (picture BLOB)");
    Conn->ExecSQL("INSERT INTO images VALUES (x'0102')");
    TCustomDADataSet* images = Query("SELECT * FROM images");
    images->Open();
    accesstest::ExpectMessage([&] { images->Delete(); }, SKeyFieldsNotFound);
    EXPECT_EQ(Column("SELECT count(*) FROM images"), std::vector<std::string>{"1"});
}

// --- identity ---

TEST_F(WriteBackTest, TheNewRowIdReachesTheIdentityField) {
    Conn->ExecSQL("CREATE TABLE pairs (a INTEGER NOT NULL, b INTEGER NOT NULL, title TEXT, PRIMARY KEY (a, b))");
    Conn->ExecSQL("CREATE TABLE notes (title VARCHAR(20))");
    // Keeps ids 1 to 3, so the next insert gets id 4.
    Conn->ExecSQL("DELETE FROM sources WHERE id > 3");

    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Options()->SetExtendedFieldsInfo(true);
    ds->Open();
    // With ExtendedFieldsInfo the id field is marked as filled by the server.
    EXPECT_EQ(ds->FieldByName("id")->AutoGenerateValue(), db::arAutoInc);
    ds->Append();
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 4);
    // The new row id reaches both the field and LastInsertId.
    EXPECT_EQ(ds->LastInsertId(), 4);

    // A rowid of 41 makes the next insert's rowid 42, which the post writes into the selected
    // rowid field.
    Conn->ExecSQL("INSERT INTO notes (rowid, title) VALUES (41, 'old')");
    TCustomDADataSet* withRowId = Query("SELECT rowid, title FROM notes");
    withRowId->Open();
    withRowId->Append();
    withRowId->FieldByName("title")->SetAsString("newer");
    withRowId->Post();
    EXPECT_EQ(withRowId->FieldByName("rowid")->AsInteger(), 42);

    // A key declared as a table constraint is no identity: the posted values stay as they are.
    TCustomDADataSet* pairs = Query("SELECT * FROM pairs");
    pairs->Options()->SetExtendedFieldsInfo(true);
    pairs->Open();
    EXPECT_EQ(pairs->FieldByName("a")->AutoGenerateValue(), db::arNone);
    pairs->Append();
    pairs->FieldByName("a")->SetAsInteger(7);
    pairs->FieldByName("b")->SetAsInteger(8);
    pairs->Post();
    EXPECT_EQ(pairs->FieldByName("a")->AsInteger(), 7);
    EXPECT_EQ(pairs->FieldByName("b")->AsInteger(), 8);
    EXPECT_EQ(Column("SELECT a || '/' || b FROM pairs"), std::vector<std::string>{"7/8"});
}

// RAISE(IGNORE) drops the row without an error, so the insert affects 0 rows.
TEST_F(WriteBackTest, AnInsertThatInsertedNothingLeavesTheIdentityAlone) {
    // The trigger skips rows with an empty title, so the last insert id is an earlier statement's.
    Conn->ExecSQL("CREATE TABLE notes (title VARCHAR(20))");
    Conn->ExecSQL(
        "CREATE TRIGGER skip_empty BEFORE INSERT ON notes WHEN NEW.title = '' BEGIN SELECT RAISE(IGNORE); END");
    Conn->ExecSQL("INSERT INTO notes (rowid, title) VALUES (41, 'old')");
    TCustomDADataSet* ds = Query("SELECT rowid, title FROM notes");
    ds->Open();
    ds->Append();
    ds->FieldByName("title")->SetAsString("");
    // With StrictUpdate on, as it is here, 0 affected rows on an insert is a failure.
    accesstest::ExpectMessage([&] { ds->Post(); }, "Update failed. Found 0 records");
    ds->Cancel();
    ds->Options()->SetStrictUpdate(false);
    ds->Append();
    ds->FieldByName("title")->SetAsString("");
    ds->Post();
    // With StrictUpdate off the post goes through, and rowid stays null rather than taking 41 from
    // the earlier insert.
    EXPECT_TRUE(ds->FieldByName("rowid")->IsNull());
}

// --- strict update ---

TEST_F(WriteBackTest, AStrictUpdateOfOtherThanOneRowChangesNothing) {
    // Rows with kind 1, ids 1, 3 and 5, all match the key condition, so both the update and the
    // delete find 3 rows and raise.
    const auto before = Column("SELECT name FROM sources ORDER BY id");
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("kind");
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("everywhere");
    accesstest::ExpectMessage([&] { ds->Post(); }, "Update failed. Found 3 records");
    ds->Cancel();
    accesstest::ExpectMessage([&] { ds->Delete(); }, "Update failed. Found 3 records");
    // The names afterwards equal those before, so the refused statements left no change.
    EXPECT_EQ(Column("SELECT name FROM sources ORDER BY id"), before);

    TCustomDADataSet* byId = Query("SELECT * FROM sources ORDER BY id");
    byId->Open();
    // Deleted behind the dataset's back, row 1 matches no key.
    Conn->ExecSQL("DELETE FROM sources WHERE id = 1");
    byId->Edit();
    byId->FieldByName("name")->SetAsString("gone");
    accesstest::ExpectMessage([&] { byId->Post(); }, "Update failed. Found 0 records");
    byId->Cancel();
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"4"});

    // Without StrictUpdate the statement stands.
    ds->Options()->SetStrictUpdate(false);
    ds->Edit();
    ds->FieldByName("name")->SetAsString("everywhere");
    ds->Post();
    // The dataset is still on id 1 with kind 1; of the rows with kind 1 only 3 and 5 are left, so
    // 2 rows take the name.
    EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE name = 'everywhere'"), std::vector<std::string>{"2"});
}

// code is UNIQUE yet nullable and both rows hold null in it, so the key condition meets 2 rows and
// the post is refused.
TEST_F(WriteBackTest, ANullableUniqueIndexDoesNotWriteSeveralRows) {
    Conn->ExecSQL("CREATE TABLE tags (code TEXT UNIQUE, title TEXT)");
    Conn->ExecSQL("INSERT INTO tags VALUES (NULL, 'a'), (NULL, 'b')");
    TCustomDADataSet* ds = Query("SELECT * FROM tags");
    ds->Open();
    ds->Edit();
    ds->FieldByName("title")->SetAsString("c");
    accesstest::ExpectMessage([&] { ds->Post(); }, "Update failed. Found 2 records");
    ds->Cancel();
    EXPECT_EQ(Column("SELECT title FROM tags ORDER BY title"), (std::vector<std::string>{"a", "b"}));
}

// Inside the caller's transaction the post still raises on 3 rows; after the caller's Rollback no
// row is named everywhere.
TEST_F(WriteBackTest, InsideATransactionTheCallerDecides) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("kind");
    ds->Open();
    Conn->StartTransaction();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("everywhere");
    accesstest::ExpectMessage([&] { ds->Post(); }, "Update failed. Found 3 records");
    ds->Cancel();
    Conn->Rollback();
    EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE name = 'everywhere'"), std::vector<std::string>{"0"});
}

// --- views, text ---

TEST_F(WriteBackTest, PostingThroughAViewWritesItsBaseTable) {
    // SQLite views take writes only through INSTEAD OF triggers; this one maps title back to name.
    Conn->ExecSQL("CREATE VIEW archive AS SELECT id, name AS title FROM sources");
    Conn->ExecSQL(
        "CREATE TRIGGER archive_update INSTEAD OF UPDATE ON archive "
        "BEGIN UPDATE sources SET name = NEW.title WHERE id = OLD.id; END");
    TCustomDADataSet* ds = Query("SELECT * FROM archive ORDER BY id");
    ds->SetKeyFields("id");
    ds->Open();
    ds->Edit();
    ds->FieldByName("title")->SetAsString("renamed");
    ds->Post();
    // The UPDATE addressed the view, and its trigger wrote the base row.
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"renamed"});
}

TEST_F(WriteBackTest, AViewOfExpressionsIsWrittenThroughItsTriggers) {
    // Both columns are expressions; the statement still names the view, whose trigger lower-cases
    // the name.
    Conn->ExecSQL("CREATE VIEW shouting AS SELECT id + 0 AS id, upper(name) AS name FROM sources");
    Conn->ExecSQL(
        "CREATE TRIGGER shouting_update INSTEAD OF UPDATE ON shouting "
        "BEGIN UPDATE sources SET name = lower(NEW.name) WHERE id = OLD.id; END");
    TCustomDADataSet* ds = Watched("SELECT * FROM shouting ORDER BY id");
    ds->SetKeyFields("id");
    // The engine does not count rows its INSTEAD OF triggers change.
    ds->Options()->SetStrictUpdate(false);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("LOUD");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE shouting\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"loud"});
}

TEST_F(WriteBackTest, TextThatTheCodePageCannotHoldSurvivesAnEditOfAnotherColumn) {
    // RawExec stores the bytes as given; the field shows a substitute for text its code page
    // cannot hold.
    RawExec("UPDATE sources SET name = '\xE4\xB8\xAD\xD0\x90' WHERE id = 1");
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), A(u8"?А"));
    ds->Edit();
    // Only kind changes, so name stays out of the UPDATE and its stored bytes are untouched.
    ds->FieldByName("kind")->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(Column("SELECT name || '|' || kind FROM sources WHERE id = 1"),
              std::vector<std::string>{"\xE4\xB8\xAD\xD0\x90|9"});
}

TEST_F(WriteBackTest, CyrillicAndOtherScriptsRoundTripWithTheUnicodeOption) {
    // The connection is recreated with pidUseUnicode set before the query opens, so fields carry
    // wide strings.
    Conn->Disconnect();
    Conn->CreateIConnection();
    Conn->IConnection()->SetProp(sqlite::pidUseUnicode, Variant(true));
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsWideString(u"Фонд 中文");
    ds->Post();
    ds->Append();
    ds->FieldByName("name")->SetAsWideString(u"Ёлка ā");
    ds->Post();
    // Both wide strings are stored as UTF-8, compared here as raw bytes.
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id IN (1, 6) ORDER BY id"),
              (std::vector<std::string>{"\xD0\xA4\xD0\xBE\xD0\xBD\xD0\xB4 \xE4\xB8\xAD\xE6\x96\x87",
                                        "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xC4\x81"}));
}

// --- cached updates ---

TEST_F(WriteBackTest, CachedUpdatesFailingHalfWayAreKeptForARetry) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("first");
    ds->Post();
    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("second");
    ds->Post();
    // The posts are cached only: the table holds neither name yet.
    EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE name IN ('first', 'second')"), std::vector<std::string>{"0"});

    // The second row's name is changed behind the dataset's back: its key still matches, so use
    // a key that no longer does.
    Conn->ExecSQL("UPDATE sources SET id = 20 WHERE id = 2");
    // Row 2 now has id 20, so its cached update matches no row and ApplyUpdates raises.
    EXPECT_THROW(ds->ApplyUpdates(), db::EDatabaseError);
    // The cached changes remain for a retry.
    EXPECT_TRUE(ds->UpdatesPending());

    Conn->ExecSQL("UPDATE sources SET id = 2 WHERE id = 20");
    // With id 2 back, the retry writes both names.
    ds->ApplyUpdates();
    ds->CommitUpdates();
    EXPECT_FALSE(ds->UpdatesPending());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id IN (1, 2) ORDER BY id"),
              (std::vector<std::string>{"first", "second"}));
}

// SQLite runs one statement per text: this updater runs a batch statement by statement, taking
// each statement's parameters in order from the batch's.
class TBatchRunningUpdater : public sqlite::TCustomLiteDataSetUpdater {
public:
    using TCustomLiteDataSetUpdater::TCustomLiteDataSetUpdater;
    // Calls TDADataSetUpdater's BatchUpdates directly, passing over any override between it and
    // this class.
    bool BatchUpdates() override { return TDADataSetUpdater::BatchUpdates(); }
    // Each batch run, with its text and parameter names, for the tests to inspect.
    std::vector<Statement> Batches;

protected:
    // Splits the batch text at each ';', skips the line break after it and runs each piece as its
    // own TCustomDASQL on the dataset's connection; the sum of rows affected is returned for
    // comparison with the count of statements.
    int ExecuteBatch() override {
        TDAParams* all = TDBAccessUtils::GetParams(CurrentUpdateQuery());
        Statement batch{BatchSQL(), {}};
        // The batch's parameters are in statement order, so handing them out in turn through next
        // matches each piece's own.
        for (int i = 0; i < all->Count(); ++i) batch.Params.push_back(all->Items(i)->Name());
        Batches.push_back(batch);
        int rows = 0, next = 0;
        const AnsiString text = BatchSQL();
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find(';', from);
            AnsiString piece;
            // Each ? becomes :b followed by the piece's length so far, a name unique within the
            // piece; named parameters such as :P_0_name pass through as written.
            for (char c : text.substr(from, end - from))
                piece += c == '?' ? ":b" + std::to_string(piece.size()) : AnsiString(1, c);
            from = end + 1;
            while (from < text.size() && (text[from] == '\r' || text[from] == '\n')) ++from;
            rtl::TOwnedPtr<TCustomDASQL> q(rtl::Create<TCustomDASQL>(nullptr));
            q->SetConnection(DADataSet()->UsedConnection());
            q->SetSQL(piece);
            // Each piece's parameters take the next ones from the batch list, in order.
            for (int i = 0; i < q->Params()->Count(); ++i) q->Params()->Items(i)->Assign(all->Items(next++));
            q->Execute();
            rows += q->RowsAffected();
        }
        return rows;
    }
};

// Four cached changes with UpdateBatchSize 2 run as two batches of two statements.
TEST_F(WriteBackTest, CachedUpdatesRunInBatchesOfUpdateBatchSize) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->Options()->SetUpdateBatchSize(2);
    ds->Open();
    // The replacement updater is handed to the dataset service, which uses it for ApplyUpdates.
    auto* updater = rtl::Create<TBatchRunningUpdater>(ds->DataSetService());
    ds->DataSetService()->AssignUpdater(updater);
    for (int i = 0; i < 3; ++i) {
        ds->Edit();
        ds->FieldByName("name")->SetAsString("batched " + std::to_string(i + 1));
        ds->Post();
        ds->Next();
    }
    // After three Next moves the dataset stands on id 4, which is deleted.
    ds->Delete();
    ds->ApplyUpdates();
    ds->CommitUpdates();

    ASSERT_EQ(updater->Batches.size(), 2u);
    const AnsiString update0 = "UPDATE sources\r\nSET\r\n  name = ?\r\nWHERE\r\n  id = ?;";
    // Statements in a batch are joined by \r\n, each ending in ';'; parameters are named P_, the
    // statement's place in its batch, _ and the parameter's own name, so the second batch starts
    // again at P_0.
    EXPECT_EQ(updater->Batches[0].Text, update0 + "\r\n" + update0);
    EXPECT_EQ(updater->Batches[0].Params,
              (std::vector<AnsiString>{"P_0_name", "P_0_Old_id", "P_1_name", "P_1_Old_id"}));
    EXPECT_EQ(updater->Batches[1].Text, update0 + "\r\nDELETE FROM sources\r\nWHERE\r\n  id = ?;");
    EXPECT_EQ(updater->Batches[1].Params, (std::vector<AnsiString>{"P_0_name", "P_0_Old_id", "P_1_Old_id"}));
    // Ids 1 to 3 carry the new names; id 4 is gone.
    EXPECT_EQ(Column("SELECT id || ' ' || name FROM sources WHERE id <= 4 ORDER BY id"),
              (std::vector<std::string>{"1 batched 1", "2 batched 2", "3 batched 3"}));
    EXPECT_FALSE(ds->UpdatesPending());

    // A batch that found fewer rows than it has statements is reported and kept for a retry.
    ds->First();
    for (int i = 0; i < 2; ++i) {
        ds->Edit();
        ds->FieldByName("kind")->SetAsInteger(70 + i);
        ds->Post();
        ds->Next();
    }
    // Two kind edits make one batch; with row 2 moved to id 20 it affects 1 row against 2
    // statements, so it is reported and kept.
    Conn->ExecSQL("UPDATE sources SET id = 20 WHERE id = 2");
    accesstest::ExpectMessage([&] { ds->ApplyUpdates(); }, "Update failed. Found 1 records");
    EXPECT_TRUE(ds->UpdatesPending());
}

// The user's update text keeps its named parameters, renamed P_n_ with the spelling written
// (OLD_id), while the generated delete keeps ? with P_2_Old_id.
TEST_F(WriteBackTest, UserStatementsJoinTheBatchWithNumberedParameters) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetSQLUpdate("UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    ds->SetCachedUpdates(true);
    // A batch size of 3 holds all three changes in one batch.
    ds->Options()->SetUpdateBatchSize(3);
    ds->Open();
    auto* updater = rtl::Create<TBatchRunningUpdater>(ds->DataSetService());
    ds->DataSetService()->AssignUpdater(updater);
    for (const char* name : {"one", "two"}) {
        ds->Edit();
        ds->FieldByName("name")->SetAsString(name);
        ds->Post();
        ds->Next();
    }
    // A generated statement joins the same batch.
    ds->Delete();
    ds->ApplyUpdates();
    ds->CommitUpdates();

    ASSERT_EQ(updater->Batches.size(), 1u);
    EXPECT_EQ(updater->Batches[0].Text,
              "UPDATE sources SET name = upper(:P_0_name) WHERE id = :P_0_OLD_id;\r\n"
              "UPDATE sources SET name = upper(:P_1_name) WHERE id = :P_1_OLD_id;\r\n"
              "DELETE FROM sources\r\nWHERE\r\n  id = ?;");
    EXPECT_EQ(updater->Batches[0].Params,
              (std::vector<AnsiString>{"P_0_name", "P_0_OLD_id", "P_1_name", "P_1_OLD_id", "P_2_Old_id"}));
    // The deleted record is id 3, where the dataset stood after two Next moves.
    EXPECT_EQ(
        Column("SELECT id || ' ' || name FROM sources WHERE id <= 4 ORDER BY id"),
        (std::vector<std::string>{"1 ONE", "2 TWO", "4 " + std::string(reinterpret_cast<const char*>(u8"Архив 4"))}));
}

// QueryRecCount makes RecordCount come from a count run on the server: 3 rows of kind 1, though
// FetchRows is 1.
TEST_F(WriteBackTest, TheServerCountOfAQueryWithOrderByAndParameters) {
    // A comment at the end must not swallow the counting query's closing parenthesis.
    for (const char* sql : {"SELECT * FROM sources WHERE kind = :kind ORDER BY name DESC",
                            "SELECT * FROM sources WHERE kind = :kind ORDER BY name -- odd kinds",
                            "SELECT * FROM sources WHERE kind = :kind -- odd kinds"}) {
        SCOPED_TRACE(sql);
        TCustomDADataSet* ds = Query(sql, false);
        ds->SetFetchRows(1);
        ds->Options()->SetQueryRecCount(true);
        // The kind parameter serves both the query and its count.
        ds->ParamByName("kind")->SetAsInteger(1);
        ds->Open();
        EXPECT_EQ(ds->RecordCount(), 3);
    }
}

// --- update SQL objects ---

TEST_F(WriteBackTest, UpdateObjectsReplaceGeneratedStatements) {
    // The update object's ModifySQL replaces the generated update text and runs exactly as
    // written, with its named parameters.
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    update->SetModifySQL("UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetUpdateObject(update.get());
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("abc");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"ABC"});
}

TEST_F(WriteBackTest, UpdateObjectPropertiesAcceptOnlyStatementComponents) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    TCustomDADataSet* first = Query("SELECT * FROM sources");
    TCustomDADataSet* second = Query("SELECT * FROM sources");
    first->SetUpdateObject(update.get());
    // first already uses this update object, so taking first as the object's ModifyObject would
    // loop back and is refused.
    accesstest::ExpectMessage([&] { update->SetModifyObject(first); }, SCircularUpdateObject);
    rtl::TOwnedPtr<rtl::TComponent> label(rtl::Create<rtl::TComponent>(nullptr));
    // Any component other than a dataset or a SQL statement is refused.
    accesstest::ExpectMessage([&] { update->SetInsertObject(label.get()); },
                              "Only TCustomDADataSet and TCustomDASQL objects are allowed in update properties");

    // An update object serves one dataset: attaching it to second detaches it from first.
    second->SetUpdateObject(update.get());
    EXPECT_EQ(first->UpdateObject(), nullptr);
    EXPECT_EQ(update->DataSet(), second);

    {
        rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
        update->SetDeleteObject(sql.get());
        // Set while sql lives; once sql is destroyed at the end of the block, the object no longer
        // refers to it.
        EXPECT_EQ(update->DeleteObject(), sql.get());
    }
    EXPECT_EQ(update->DeleteObject(), nullptr);
    // Destroying the update object clears second's reference to it.
    update.reset();
    EXPECT_EQ(second->UpdateObject(), nullptr);
}

}  // namespace
