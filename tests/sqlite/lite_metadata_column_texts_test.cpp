// Column names, declared types and defaults as the metadata reads them from a stored table text,
// held against what the engine itself reports for the same file.
#include <gtest/gtest.h>

#include "tests/sqlite/lite_metadata_fixture.h"

using namespace litetest;

namespace {

class LiteMetaColumnTextsTest : public LiteMetaDataTest {
protected:
    void SetUp() override {
        LiteMetaDataTest::SetUp();
        Open();
    }

    // The engine's own (name, declared type) of every column, in order.
    TMetaRows EngineColumns(const char* Table) {
        TSQLite3API* api = Conn->API();
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT name, type FROM pragma_table_info('") + Table + "')";
        EXPECT_EQ(api->sqlite3_prepare_v2(api->SQLite, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        TMetaRows rows;
        while (api->sqlite3_step(stmt) == SQLITE_ROW)
            rows.push_back({reinterpret_cast<const char*>(api->sqlite3_column_text(stmt, 0)),
                            reinterpret_cast<const char*>(api->sqlite3_column_text(stmt, 1))});
        api->sqlite3_finalize(stmt);
        return rows;
    }
};

TEST_F(LiteMetaColumnTextsTest, NamesTypesAndDefaultsOfEachColumn) {
    const struct {
        const char* column;
        const char* name;
        const char* type;  // the words of the declared type, without its length or precision
        const char* defaultValue;
    } cases[] = {
        {"a UNSIGNED BIG INT", "a", "UNSIGNED BIG INT", "<null>"},
        {"b DOUBLE PRECISION NOT NULL DEFAULT 0", "b", "DOUBLE PRECISION", "0"},
        {"c NUMERIC(10, 2) DEFAULT -1.5", "c", "NUMERIC", "-1.5"},
        {"d", "d", "", "<null>"},
        {"[e f] TEXT DEFAULT 'it''s'", "e f", "TEXT", "'it''s'"},
        {"\"select\" INT DEFAULT +5", "select", "INT", "+5"},
        {"g TEXT COLLATE NOCASE DEFAULT CURRENT_TIMESTAMP", "g", "TEXT", "CURRENT_TIMESTAMP"},
        {"h INT CHECK (h IN (1, 2)) DEFAULT (1 + 2)", "h", "INT", "(1 + 2)"},
        {"i BLOB DEFAULT x'00ff'", "i", "BLOB", "x'00ff'"},
        {"j REAL DEFAULT 1.5e-3", "j", "REAL", "1.5e-3"},
        {"k VARCHAR(20) NOT NULL DEFAULT 'n/a'", "k", "VARCHAR", "'n/a'"},
        // SET DEFAULT is a foreign key's action: no value follows it, and the next column stays.
        {"l INT REFERENCES o (id) ON DELETE SET DEFAULT", "l", "INT", "<null>"},
        {"m INT DEFAULT 3 REFERENCES o (id) ON UPDATE SET DEFAULT ON DELETE SET NULL", "m", "INT", "3"},
    };
    int n = 0;
    for (const auto& [column, name, type, defaultValue] : cases) {
        SCOPED_TRACE(column);
        const std::string table = "t" + std::to_string(n++);
        Exec(Conn.get(), "CREATE TABLE " + table + " (" + column + ", z INT)");
        const TMetaRows engine = EngineColumns(table.c_str());
        ASSERT_EQ(engine.size(), 2u);
        ASSERT_EQ(engine[0][0], name);
        EXPECT_EQ(Answer("Columns", table, {u"COLUMN_NAME", u"POSITION", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
                  (TMetaRows{{name, "1", type, "1", defaultValue}, {"z", "2", "INT", "1", "<null>"}}));
    }
}

// A constraint keyword in quotes names a column; only a bare one starts the table constraints.
TEST_F(LiteMetaColumnTextsTest, QuotedConstraintWordsAreColumnNames) {
    Exec(Conn.get(),
         "CREATE TABLE q (\"primary\" INT, \"unique\" TEXT UNIQUE, `check` TEXT, PRIMARY KEY (\"primary\"))");
    EXPECT_EQ(EngineColumns("q"), (TMetaRows{{"primary", "INT"}, {"unique", "TEXT"}, {"check", "TEXT"}}));
    EXPECT_EQ(Answer("Columns", "q", {u"COLUMN_NAME", u"DATA_TYPE"}),
              (TMetaRows{{"primary", "INT"}, {"unique", "TEXT"}, {"check", "TEXT"}}));
    EXPECT_EQ(Answer("IndexColumns", "q", {u"INDEX_NAME", u"COLUMN_NAME"}),
              (TMetaRows{{"autoindex0", "unique"}, {"autoindex1", "primary"}}));
}

}  // namespace
