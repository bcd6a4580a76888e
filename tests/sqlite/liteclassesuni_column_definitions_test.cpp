// Reading column definitions from stored table texts: names in every quote form the engine accepts,
// defaults that are more than one lexeme, and keys over such names.
#include <gtest/gtest.h>

#include "tests/sqlite/lite_metadata_fixture.h"

using namespace litetest;

namespace {

using TRows = TMetaRows;

// Opens Conn in SetUp so each test can create its tables at once.
class LiteColumnDefinitionsTest : public LiteMetaDataTest {
protected:
    void SetUp() override {
        LiteMetaDataTest::SetUp();
        Open();
    }
};

TEST_F(LiteColumnDefinitionsTest, EveryColumnIsReportedWithItsWholeNameAndDefault) {
    Exec(Conn.get(),
         "CREATE TABLE t (a INT DEFAULT (0), b TEXT, c INT DEFAULT -1, [other col] INT, "
         "\"q \"\"x\"\"\" TEXT DEFAULT 'it''s, (so)', `bq c` REAL DEFAULT 1.5e-3, 'sq c' BLOB DEFAULT x'0A', "
         "d DEFAULT (abs(-2) + (3)), e DEFAULT + 7, f INT DEFAULT .5, g DEFAULT CURRENT_TIMESTAMP, "
         "h [big int] CONSTRAINT [c,1] NOT NULL, i INT GENERATED ALWAYS AS (a + 1) VIRTUAL, j TEXT AS (b), "
         "CHECK ([other col] > 0), UNIQUE ([other col], \"q \"\"x\"\"\" DESC))");
    // Columns come back in declared order, and the table-level CHECK and UNIQUE clauses add none.
    // Defaults keep their whole source text: quotes, doubled quotes, parentheses, a sign split by
    // a space, and a leading dot. Generated columns report no default.
    EXPECT_EQ(Answer("Columns", "t", {u"COLUMN_NAME", u"POSITION", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
              (TRows{{"a", "1", "INT", "1", "(0)"},
                     {"b", "2", "TEXT", "1", "<null>"},
                     {"c", "3", "INT", "1", "-1"},
                     {"other col", "4", "INT", "1", "<null>"},
                     {"q \"x\"", "5", "TEXT", "1", "'it''s, (so)'"},
                     {"bq c", "6", "REAL", "1", "1.5e-3"},
                     {"sq c", "7", "BLOB", "1", "x'0A'"},
                     {"d", "8", "", "1", "(abs(-2) + (3))"},
                     {"e", "9", "", "1", "+ 7"},
                     {"f", "10", "INT", "1", ".5"},
                     {"g", "11", "", "1", "CURRENT_TIMESTAMP"},
                     {"h", "12", "big int", "1", "<null>"},
                     {"i", "13", "INT", "1", "<null>"},
                     {"j", "14", "TEXT", "1", "<null>"}}));

    Exec(Conn.get(), "CREATE INDEX ix ON t (`bq c` DESC, [other col])");
    // The UNIQUE clause appears as autoindex0 over both quoted names, with DESC kept, and the
    // created index is listed under its own name.
    EXPECT_EQ(Answer("IndexColumns", "t", {u"INDEX_NAME", u"COLUMN_NAME", u"SORT_ORDER"}),
              (TRows{{"autoindex0", "other col", "ASC"},
                     {"autoindex0", "q \"x\"", "DESC"},
                     {"ix", "bq c", "DESC"},
                     {"ix", "other col", "ASC"}}));
}

// The row id column is found by its whole name, whichever quotes it was declared in.
TEST_F(LiteColumnDefinitionsTest, AQuotedRowIdColumnIsTheOneNotNullable) {
    for (const char* name : {"[my id]", "\"my id\"", "`my id`", "'my id'"}) {
        SCOPED_TRACE(name);
        // Each pass declares the id column in another quote form. Only that INTEGER PRIMARY KEY
        // column may report NULLABLE 0, and the default -2 keeps its sign.
        Exec(Conn.get(), std::string("CREATE TABLE k (") + name + " INTEGER PRIMARY KEY, v TEXT DEFAULT -2)");
        EXPECT_EQ(Answer("Columns", "k", {u"COLUMN_NAME", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
                  (TRows{{"my id", "INTEGER", "0", "<null>"}, {"v", "TEXT", "1", "-2"}}));
        // Dropped so the next pass can create k again.
        Exec(Conn.get(), "DROP TABLE k");
    }
}

}  // namespace
