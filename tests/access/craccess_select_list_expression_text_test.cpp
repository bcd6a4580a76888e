// Expressions of a select list keep the text they were written with: the engine names an unaliased
// expression column by that text, and the dataset tells such a column from a table's by it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "tests/access/lite_dataset_fixture.h"

namespace {

using namespace daccess;

// The dialect object is built on the first call and shared by every test in this file. It parses
// with the TSQLParser class, and as a function-local static it is constructed only once.
TSQLInfo& Info() {
    static rtl::TOwnedPtr<TSQLInfo> info(rtl::Create<TSQLInfo>(&store::TSQLParser::StaticClass()));
    return *info;
}

// Reads the name of row Id from the sources table through sqlite3 itself, read-only, so the check
// does not depend on the dataset. The result is empty when the file won't open, the statement
// won't prepare, or no row has that id.
std::string ReadName(const std::string& File, int Id) {
    sqlite3* db = nullptr;
    std::string name;
    if (sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sources WHERE id = ?", -1, &st, nullptr) == SQLITE_OK) {
            // Parameters are numbered from 1, matching the single ? in the statement.
            sqlite3_bind_int(st, 1, Id);
            if (sqlite3_step(st) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    // This call sits outside the if because sqlite3 asks for the handle to be closed even when
    // opening failed. Closing a null handle is a no-op.
    sqlite3_close(db);
    return name;
}

}  // namespace

// Each item sits between id and name, so it is always column 1, and the plain columns around it
// must still parse as names. Expr keeps the written spacing, as in "count( * )", but not the
// spaces before AS: "s.kind * (2 + x)  AS  k" gives "s.kind * (2 + x)".
TEST(SelectListExpressions, KeepTheirWrittenText) {
    struct Case {
        const char* item;
        const char* expr;
        const char* alias;
    };
    const Case cases[] = {
        {"kind + 1", "kind + 1", ""},
        {"s.kind * (2 + x)  AS  k", "s.kind * (2 + x)", "k"},
        {"name || ' - ' || 'it''s' label", "name || ' - ' || 'it''s'", "label"},
        {"count( * ) n", "count( * )", "n"},
        {"-1", "-1", ""},
        // A word after an operator is an operand, and END closes its CASE: neither is the alias.
        {"kind IS NULL", "kind IS NULL", ""},
        {"kind IS NOT NULL flag", "kind IS NOT NULL", "flag"},
        {"kind > 1 AND name", "kind > 1 AND name", ""},
        {"name COLLATE NOCASE", "name COLLATE NOCASE", ""},
        {"NOT kind", "NOT kind", ""},
        {"kind ISNULL", "kind ISNULL", ""},
        {"CASE WHEN kind > 1 THEN 'a' ELSE 'b' END", "CASE WHEN kind > 1 THEN 'a' ELSE 'b' END", ""},
        {"CASE kind WHEN 1 THEN 'a' END k", "CASE kind WHEN 1 THEN 'a' END", "k"},
        {"CASE WHEN kind THEN 1 END AS e", "CASE WHEN kind THEN 1 END", "e"},
    };
    for (const Case& c : cases) {
        TColumnsInfo columns;
        // For the first case this parses "SELECT id, kind + 1, name FROM sources s".
        Info().ParseColumnsInfo(AnsiString("SELECT id, ") + c.item + ", name FROM sources s", &columns);
        ASSERT_EQ(columns.Count(), 3) << c.item;
        EXPECT_EQ(columns.Items(0)->Name, "id");
        EXPECT_EQ(columns.Items(1)->Name, "") << c.item;
        EXPECT_EQ(columns.Items(1)->Expr, c.expr) << c.item;
        EXPECT_EQ(columns.Items(1)->Alias, c.alias) << c.item;
        EXPECT_EQ(columns.Items(2)->Name, "name");
    }
}

using SelectListExpressionsOnFile = litedataset::LiteDataSetFixture;

// Beside a star, the unaliased expression is found as a field under its own text. That field is
// read-only, while name stays editable and its posted edit reaches the file.
TEST_F(SelectListExpressionsOnFile, AnUnaliasedExpressionBesideAStarIsNotWrittenBack) {
    TCustomDADataSet* ds = Query("SELECT *, kind + 1 FROM sources");
    ds->Open();
    ASSERT_NE(ds->FindField("kind + 1"), nullptr);
    EXPECT_TRUE(ds->FieldByName("kind + 1")->ReadOnly());
    EXPECT_FALSE(ds->FieldByName("name")->ReadOnly());
    ds->First();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("renamed");
    ds->Post();
    EXPECT_EQ(ReadName(Conn->Database, 1), "renamed");
}
