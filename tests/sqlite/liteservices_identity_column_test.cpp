// Which column takes the new row id after an INSERT on a SQLite file, and which columns stay
// ordinary: the INTEGER PRIMARY KEY found through the table's metadata, or a selected "rowid".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/support/monitor_operations.h"
#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;
using daccess::TCustomDADataSet;

class LiteIdentityTest : public LiteUniTest {
protected:
    void SetUp() override {
        LiteUniTest::SetUp();
        Uni->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, kind INTEGER NOT NULL DEFAULT 0)");
        Uni->ExecSQL("CREATE TABLE marks (title TEXT NOT NULL, shelf TEXT)");
        Uni->ExecSQL("CREATE TABLE shelves (code TEXT PRIMARY KEY, name TEXT)");
        Uni->ExecSQL("CREATE TABLE tagged (id integer, tag TEXT, PRIMARY KEY (id))");
        Uni->ExecSQL("CREATE TABLE pairs (a INTEGER, b INTEGER, PRIMARY KEY (a, b))");
        Uni->ExecSQL("INSERT INTO notes VALUES (40, 'old', 1)");
        Uni->ExecSQL("INSERT INTO marks (rowid, title, shelf) VALUES (40, 'old', 'A')");
        Uni->ExecSQL("INSERT INTO shelves VALUES ('A', 'first')");
    }
};

TEST_F(LiteIdentityTest, OnlyTheIntegerPrimaryKeyIsGeneratedByTheEngine) {
    const struct {
        const char* SQL;
        bool Extended;
        bool DefaultValues;
        const char* Generated;  // "" when no field is
    } cases[] = {
        {"SELECT * FROM notes", true, false, "id"},
        {"SELECT * FROM notes", false, false, ""},
        // Reading the defaults reads the key too.
        {"SELECT * FROM notes", false, true, "id"},
        // A NOT NULL column and a key of another type stay ordinary.
        {"SELECT * FROM marks", true, false, ""},
        {"SELECT * FROM shelves", true, false, ""},
        // A key declared apart from its column is the row id all the same when it is one INTEGER
        // column; one of two columns is not.
        {"SELECT * FROM tagged", true, false, "id"},
        {"SELECT * FROM pairs", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.SQL) + (c.Extended ? " extended" : "") + (c.DefaultValues ? " defaults" : ""));
        TCustomDADataSet* ds = Query(c.SQL, c.Extended);
        ds->Options()->SetDefaultValues(c.DefaultValues);
        ds->Open();
        std::string generated;
        for (int i = 0; i < ds->Fields().Count(); ++i) {
            db::TField* f = ds->Fields()[i];
            if (f->AutoGenerateValue() == db::arAutoInc) generated += rtl::WideToAnsi(f->FieldName());
            EXPECT_EQ(ds->FieldDescOf(f)->AutoIncrement, f->AutoGenerateValue() == db::arAutoInc);
        }
        EXPECT_EQ(generated, c.Generated);
    }
}

// The column that took the row id identifies the new row: an edit right after the insert reaches
// that row and no other.
TEST_F(LiteIdentityTest, TheNewRowIdLetsTheNewRowBeEditedAtOnce) {
    const struct {
        const char* Table;
        const char* SQL;
        const char* UpdatingTable;
        bool Extended;
        const char* Identity;
    } cases[] = {
        {"notes", "SELECT * FROM notes", "", true, "id"},
        // Beside the key column the row id is selected too: the key column takes the new value.
        {"notes", "SELECT rowid, * FROM notes", "", true, "id"},
        {"marks", "SELECT rowid, title, shelf FROM marks", "", false, "rowid"},
        // Extended information finds no key column: the selected row id stays the identity.
        {"marks", "SELECT rowid, title, shelf FROM marks", "", true, "rowid"},
        // The row id of the updating table, in a query that reads another table too.
        {"marks", "SELECT m.rowid, m.title, s.name FROM marks m LEFT JOIN shelves s ON s.code = m.shelf", "marks",
         false, "rowid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        RawExec(DbPath, std::string("DELETE FROM ") + c.Table + " WHERE rowid > 40");
        TCustomDADataSet* ds = Query(c.SQL, c.Extended);
        ds->SetUpdatingTable(c.UpdatingTable);
        ds->Open();
        ds->Append();
        ds->FieldByName("title")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->FieldByName(c.Identity)->AsInteger(), 41);
        ds->Edit();
        ds->FieldByName("title")->SetAsString("renamed");
        ds->Post();
        EXPECT_EQ(ReadColumn(DbPath, std::string("SELECT rowid || '/' || title FROM ") + c.Table + " ORDER BY rowid"),
                  (std::vector<std::string>{"40/old", "41/renamed"}));
    }
}

// The count is asked of the engine with the query's parameters and without its ORDER BY.
TEST_F(LiteIdentityTest, TheRecordCountTakesTheQuerysParameters) {
    Uni->ExecSQL("INSERT INTO notes (title, kind) VALUES ('a', 2), ('b', 2), ('c', 3)");
    TCustomDADataSet* ds = Query("SELECT * FROM notes WHERE kind = :kind ORDER BY title DESC", false);
    ds->SetFetchAll(false);
    ds->SetFetchRows(1);
    ds->Options()->SetQueryRecCount(true);
    ds->ParamByName("kind")->SetAsInteger(2);
    accesstest::TOperations operations(ds);
    ds->Open();
    operations.Stop();
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName("title")->AsString(), "b");
    EXPECT_EQ(operations.Of("Get RecordCount"),
              std::vector<AnsiString>{"SELECT count(*) FROM (\rSELECT * FROM notes WHERE kind = :kind\r)"});
}

}  // namespace

// Without extended field information or defaults the engine still names the column that holds
// the row id, however the key was declared: a new row's id reaches it, the refresh after the
// insert finds the row, and the row can be edited and deleted at once. A key the engine keeps
// apart from the row id is left as the insert left it. The column is not flagged as generated.
TEST_F(LiteIdentityTest, TheRowIdColumnTakesTheNewIdWithoutExtendedInformation) {
    const struct {
        const char* Columns;
        bool ColumnMetadata;  // the engine's column-metadata functions are there
        const char* NewId;
    } cases[] = {
        {"id INTEGER PRIMARY KEY, v INTEGER DEFAULT 7, n TEXT", true, "6"},
        {"id INTEGER PRIMARY KEY, v INTEGER DEFAULT 7, n TEXT", false, "6"},
        {"id integer, v INTEGER DEFAULT 7, n TEXT, PRIMARY KEY (id)", true, "6"},
        {"id INT PRIMARY KEY, v INTEGER DEFAULT 7, n TEXT", true, "<null>"},
        {"id INTEGER PRIMARY KEY DESC, v INTEGER DEFAULT 7, n TEXT", true, "<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Columns) + (c.ColumnMetadata ? "" : ", no column metadata"));
        DataSets.clear();
        Uni->Disconnect();
        Uni->FreeIConnection();
        RawExec(DbPath, std::string("DROP TABLE IF EXISTS d; CREATE TABLE d (") + c.Columns +
                            "); INSERT INTO d (id, v, n) VALUES (5, 1, 'old')");
        Uni->CreateIConnection();
        auto* lite = static_cast<TSQLiteConnection*>(Uni->IConnection());
        lite->API()->SetSymbolResolver(
            c.ColumnMetadata
                ? Hiding({})
                : Hiding({"sqlite3_column_origin_name", "sqlite3_column_table_name", "sqlite3_column_database_name"}));
        TCustomDADataSet* ds = Query("SELECT * FROM d", false);
        ds->SetRefreshOptions(daccess::TRefreshOptions{daccess::roAfterInsert});
        ds->Open();
        ASSERT_EQ(lite->API()->HasColumnMetadata(), c.ColumnMetadata);
        ds->Append();
        ds->FieldByName("n")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("id")->IsNull() ? "<null>" : ds->FieldByName("id")->AsString(), c.NewId);
        EXPECT_EQ(ds->FieldByName("v")->AsInteger(), 7) << "the refresh read the stored row";
        EXPECT_EQ(ds->FieldByName("id")->AutoGenerateValue(), db::arNone);
        ds->Edit();
        ds->FieldByName("n")->SetAsString("renamed");
        ds->Post();
        EXPECT_EQ(ReadColumn(DbPath, "SELECT ifnull(id, '<null>') || '/' || v || '/' || n FROM d ORDER BY rowid"),
                  (std::vector<std::string>{"5/1/old", std::string(c.NewId) + "/7/renamed"}));
        ds->Delete();
        EXPECT_EQ(ReadColumn(DbPath, "SELECT id FROM d"), std::vector<std::string>{"5"});
    }
}
