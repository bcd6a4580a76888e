// Posting datasets over the SQLite services on a database file: records without values, the new
// row id read back, editing without an update object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "data/sqlite/LiteServicesUni.h"
#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;
using daccess::TCustomDADataSet;

class LiteServicesTest : public LiteUniTest {
protected:
    void SetUp() override {
        LiteUniTest::SetUp();
        Uni->ExecSQL(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT DEFAULT 'untitled', "
            "kind INTEGER NOT NULL DEFAULT 0, shelf TEXT)");
        Uni->ExecSQL("INSERT INTO notes (id, title, kind) VALUES (40, 'old', 1)");
        Uni->ExecSQL("CREATE TABLE shelves (code TEXT PRIMARY KEY, name TEXT)");
    }
    std::vector<std::string> Column(const std::string& SQL) { return ReadColumn(DbPath, SQL); }
};

// A new record left empty is stored as the table's defaults, as a record with one value is for
// the columns it leaves out; the new row id reaches the identity field, found through the table's
// metadata or as a selected "rowid" column.
TEST_F(LiteServicesTest, AnEmptyNewRecordTakesTheColumnDefaultsAndItsRowId) {
    Uni->ExecSQL("CREATE TABLE marks (title TEXT DEFAULT 'untitled', kind INTEGER NOT NULL DEFAULT 0, shelf TEXT)");
    Uni->ExecSQL("INSERT INTO marks (rowid, title, kind) VALUES (40, 'old', 1)");
    const struct {
        const char* Table;
        const char* SQL;
        bool Extended;
        const char* Identity;
    } cases[] = {
        {"notes", "SELECT * FROM notes", true, "id"},
        {"marks", "SELECT rowid, title, kind, shelf FROM marks", false, "rowid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        TCustomDADataSet* ds = Query(c.SQL, c.Extended);
        ds->Open();
        ds->Append();
        ds->Post();
        EXPECT_EQ(ds->FieldByName(c.Identity)->AsInteger(), 41);
        ds->Append();
        ds->FieldByName("shelf")->SetAsString("A-1");
        ds->Post();
        EXPECT_EQ(ds->FieldByName(c.Identity)->AsInteger(), 42);
        EXPECT_EQ(Column(std::string("SELECT rowid || '/' || title || '/' || kind || '/' || ifnull(shelf, '-') FROM ") +
                         c.Table + " WHERE rowid > 40 ORDER BY rowid"),
                  (std::vector<std::string>{"41/untitled/0/-", "42/untitled/0/A-1"}));
    }
}

// Without an update object a query is written back as long as it is not read only and has a
// column of its table to write.
TEST_F(LiteServicesTest, EditsAreWrittenBackWithoutAnUpdateObject) {
    const struct {
        const char* SQL;
        const char* UpdatingTable;
        bool ReadOnly;
        bool CanModify;
    } cases[] = {
        {"SELECT id, title FROM notes", "", false, true},
        {"SELECT id, title FROM notes", "", true, false},
        // Every column belongs to a table other than the updating one.
        {"SELECT s.name FROM notes n JOIN shelves s ON s.code = n.shelf", "notes", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.SQL) + (c.ReadOnly ? ", read only" : ""));
        TCustomDADataSet* ds = Query(c.SQL, false);
        ds->SetReadOnly(c.ReadOnly);
        ds->SetUpdatingTable(c.UpdatingTable);
        ds->Open();
        ASSERT_EQ(ds->UpdateObject(), nullptr);
        EXPECT_EQ(ds->CanModify(), c.CanModify);
    }
    TCustomDADataSet* ds = Query("SELECT id, title FROM notes", false);
    ds->Open();
    ds->Edit();
    ds->FieldByName("title")->SetAsString("renamed");
    ds->Post();
    EXPECT_EQ(Column("SELECT title FROM notes WHERE id = 40"), std::vector<std::string>{"renamed"});
}

// With DefaultValues the updating table's declared defaults become the fields' default
// expressions, whether or not the table's metadata is read for extended information; the
// columns of another table get none.
TEST_F(LiteServicesTest, DeclaredDefaultsBecomeTheFieldsDefaultExpressions) {
    Uni->ExecSQL("CREATE TABLE racks (code TEXT PRIMARY KEY, name TEXT DEFAULT 'rack')");
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "not extended");
        TCustomDADataSet* ds =
            Query("SELECT n.id, n.title, n.kind, r.name FROM notes n LEFT JOIN racks r ON r.code = n.shelf", extended);
        ds->SetUpdatingTable("notes");
        ds->Options()->SetDefaultValues(true);
        ds->Open();
        EXPECT_EQ(ds->FieldByName("title")->DefaultExpression(), "'untitled'");
        EXPECT_EQ(ds->FieldByName("kind")->DefaultExpression(), "0");
        EXPECT_TRUE(ds->FieldByName("id")->DefaultExpression().empty());
        EXPECT_TRUE(ds->FieldByName("name")->DefaultExpression().empty());
        EXPECT_EQ(ds->FieldByName("id")->AutoGenerateValue(), db::arAutoInc);
    }
}

}  // namespace

// An engine without the column-metadata functions names no table for a column: the query's
// tables are read from the statement and their columns from the table metadata, a "*" among
// them, so that fields still know their table, origin, default and the new row id.
TEST_F(LiteServicesTest, WithoutColumnMetadataColumnsAreTiedToTheirTablesByTheTableMetadata) {
    Uni->Disconnect();
    Uni->FreeIConnection();
    Uni->CreateIConnection();
    auto* lite = static_cast<TSQLiteConnection*>(Uni->IConnection());
    lite->API()->SetSymbolResolver(
        Hiding({"sqlite3_column_origin_name", "sqlite3_column_table_name", "sqlite3_column_database_name"}));
    Uni->ExecSQL("INSERT INTO shelves VALUES ('A', 'first')");
    Uni->ExecSQL("UPDATE notes SET shelf = 'A'");
    ASSERT_FALSE(lite->API()->HasColumnMetadata());

    TCustomDADataSet* ds = Query("SELECT * FROM notes", true);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("id")->AutoGenerateValue(), db::arAutoInc);
    ds->Append();
    ds->FieldByName("shelf")->SetAsString("B");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 41);

    ds = Query("SELECT n.*, s.name FROM notes n LEFT JOIN shelves s ON s.code = n.shelf", false);
    ds->SetUpdatingTable("notes");
    ds->Options()->SetFieldsOrigin(true);
    ds->Options()->SetDefaultValues(true);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("title")->Origin(), "notes.title");
    EXPECT_EQ(ds->FieldByName("name")->Origin(), "shelves.name");
    EXPECT_EQ(ds->FieldByName("title")->DefaultExpression(), "'untitled'");
    EXPECT_EQ(ds->FieldByName("kind")->DefaultExpression(), "0");
    EXPECT_TRUE(ds->FieldByName("name")->DefaultExpression().empty());
    ASSERT_TRUE(ds->Locate(u"id", Variant(40), {}));
    ds->Edit();
    ds->FieldByName("title")->SetAsString("renamed");
    ds->Post();
    EXPECT_EQ(Column("SELECT id || '/' || title FROM notes ORDER BY id"),
              (std::vector<std::string>{"40/renamed", "41/untitled"}));
}
