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

}  // namespace
