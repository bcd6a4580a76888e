/*
 * Checks what the SQLite metadata provider reports for the tables, views, columns and indexes of a
 * small schema that SetUp builds. Each test asks through the fixture's Get, passing a kind name
 * and restriction strings such as "TABLE_NAME=sources". Answer then reduces the returned data to
 * the named fields as rows of text. Results are compared in the order the provider returns them,
 * so a change of ordering fails these tests as surely as a wrong value.
 */
#include "tests/sqlite/lite_metadata_fixture.h"

using namespace litetest;

// Every test starts from the same schema. The AUTOINCREMENT key on sources also makes the engine
// create sqlite_sequence, which is why the full table list contains it.
class LiteMetaTest : public LiteMetaDataTest {
protected:
    void SetUp() override {
        LiteMetaDataTest::SetUp();
        TSQLiteConnection* c = Open();
        // The provider reports the key of sources as autoindex0 and the UNIQUE clause as
        // autoindex1 over name and kind, with kind descending, ahead of the named ix_kind.
        Exec(c,
             "CREATE TABLE sources (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(100) NOT NULL "
             "DEFAULT 'none', kind INT, UNIQUE (name, kind DESC))");
        Exec(c, "CREATE TABLE keyed (a INT, b TEXT, PRIMARY KEY (a))");
        Exec(c, "CREATE TABLE \"it's\" (x INTEGER)");
        Exec(c, "CREATE INDEX ix_kind ON sources (kind DESC)");
        Exec(c, "CREATE VIEW v_sources AS SELECT * FROM sources");
    }
};

TEST_F(LiteMetaTest, TablesAndViews) {
    // Tables and views come back together, ordered by name, and the engine's own sqlite_sequence
    // table is included.
    EXPECT_EQ(Answer(Get("Tables", {}), {u"TABLE_NAME", u"TABLE_TYPE"}),
              (std::vector<std::vector<std::string>>{{"it's", "table"},
                                                     {"keyed", "table"},
                                                     {"sources", "table"},
                                                     {"sqlite_sequence", "table"},
                                                     {"v_sources", "view"}}));
    EXPECT_EQ(Answer(Get("Tables", {"TABLE_TYPE=view"}), {u"TABLE_NAME"}),
              (std::vector<std::vector<std::string>>{{"v_sources"}}));
    // The name restriction matches whatever the letter case, and the row gives the name as it is
    // stored.
    EXPECT_EQ(Answer(Get("Tables", {"TABLE_NAME=SOURCES"}), {u"TABLE_NAME"}),
              (std::vector<std::vector<std::string>>{{"sources"}}));

    // The type list: parts split at commas, trimmed, in any letter case; a part naming no kind
    // selects nothing.
    struct Case {
        const char* Types;
        size_t Tables, Views;
    };
    // The schema has four tables and one view. So 'table' alone counts 4 and 0, the padded
    // mixed-case pair counts 4 and 1, and 'procedure' selects neither.
    const Case cases[] = {
        {"TABLE_TYPE=table", 4, 0}, {"TABLE_TYPE= View , TABLE", 4, 1}, {"TABLE_TYPE=procedure", 0, 0}};
    for (const Case& c : cases) {
        size_t tables = 0, views = 0;
        // A row counts as a view when its type is "view" and as a table otherwise, so an
        // unexpected type would inflate the table count.
        for (const auto& row : Answer(Get("Tables", {c.Types}), {u"TABLE_TYPE"})) ++(row[0] == "view" ? views : tables);
        EXPECT_EQ(tables, c.Tables) << c.Types;
        EXPECT_EQ(views, c.Views) << c.Types;
    }
}

TEST_F(LiteMetaTest, ColumnsReportTheIntegerKeyAsNotNullableAndKeepDefaults) {
    // Only id, the engine's row id, reads NULLABLE 0. name reads 1 although it is declared NOT
    // NULL. VARCHAR(100) is reported without its length, and a column with no default reads
    // "<null>".
    EXPECT_EQ(Answer(Get("Columns", {"TABLE_NAME=sources"}),
                     {u"COLUMN_NAME", u"POSITION", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
              (std::vector<std::vector<std::string>>{{"id", "1", "INTEGER", "0", "<null>"},
                                                     {"name", "2", "VARCHAR", "1", "'none'"},
                                                     {"kind", "3", "INT", "1", "<null>"}}));
    // a is INT and its key is a separate clause, so it is no row id and stays nullable.
    EXPECT_EQ(Answer(Get("Columns", {"TABLE_NAME=keyed"}), {u"COLUMN_NAME", u"NULLABLE"}),
              (std::vector<std::vector<std::string>>{{"a", "1"}, {"b", "1"}}));
    EXPECT_EQ(Answer(Get("Columns", {"TABLE_NAME=sources", "COLUMN_NAME=KIND"}), {u"COLUMN_NAME"}),
              (std::vector<std::vector<std::string>>{{"kind"}}));
    // A name with a quote inside reaches the catalogue as a literal, not as SQL.
    EXPECT_EQ(Answer(Get("Columns", {"TABLE_NAME=it's"}), {u"COLUMN_NAME"}),
              (std::vector<std::vector<std::string>>{{"x"}}));
    // The quotes stay part of the restriction's name, so it matches no table and gives no rows.
    EXPECT_TRUE(Answer(Get("Columns", {"TABLE_NAME=x' OR '1'='1"}), {u"COLUMN_NAME"}).empty());
    // Columns refuses to run without TABLE_NAME, and the message names that restriction.
    EXPECT_EQ(MessageOf([&] { Get("Columns", {}); }), rtl::Format(SRestrictionMustBeSet, {AnsiString("TABLE_NAME")}));
}

TEST_F(LiteMetaTest, IndexesAndTheirColumns) {
    // Both automatic indexes are unique. ix_kind, a plain index, is not.
    EXPECT_EQ(Answer(Get("Indexes", {"TABLE_NAME=sources"}), {u"INDEX_NAME", u"UNIQUE"}),
              (std::vector<std::vector<std::string>>{{"autoindex0", "1"}, {"autoindex1", "1"}, {"ix_kind", "0"}}));
    // Columns of each index come in order with 1-based positions, and DESC is kept from both the
    // UNIQUE clause and ix_kind.
    EXPECT_EQ(Answer(Get("IndexColumns", {"TABLE_NAME=sources"}),
                     {u"INDEX_NAME", u"COLUMN_NAME", u"COLUMN_POSITION", u"SORT_ORDER"}),
              (std::vector<std::vector<std::string>>{{"autoindex0", "id", "1", "ASC"},
                                                     {"autoindex1", "name", "1", "ASC"},
                                                     {"autoindex1", "kind", "2", "DESC"},
                                                     {"ix_kind", "kind", "1", "DESC"}}));
    // UNIQUE=0 keeps only the columns of indexes that are not unique.
    EXPECT_EQ(Answer(Get("IndexColumns", {"TABLE_NAME=sources", "UNIQUE=0"}), {u"INDEX_NAME"}),
              (std::vector<std::vector<std::string>>{{"ix_kind"}}));
    EXPECT_EQ(Answer(Get("IndexColumns", {"TABLE_NAME=sources", "INDEX_NAME=autoindex1"}), {u"COLUMN_NAME"}),
              (std::vector<std::vector<std::string>>{{"name"}, {"kind"}}));
}

// Only the column the engine keeps as the row id is reported not nullable: the dataset writes the
// last insert row id into it, so a column that merely looks like one would receive a wrong value.
TEST_F(LiteMetaTest, OnlyTheEnginesRowIdColumnIsNotNullable) {
    // Each declaration is paired with whether the engine makes x its row id. The last case ends in
    // "--" so that the closing parenthesis the test appends becomes a comment and WITHOUT ROWID
    // stays last.
    const struct {
        const char* declaration;
        bool rowId;
    } cases[] = {
        {"x INTEGER PRIMARY KEY, y", true},
        {"x integer primary key asc autoincrement, y", true},
        {"x INTEGER PRIMARY KEY DESC, y", false},
        {"x INTEGER, y, PRIMARY KEY (x DESC)", true},
        {"x INT PRIMARY KEY, y", false},
        {"x INTEGER, y, PRIMARY KEY (x, y)", false},
        {"x INTEGER PRIMARY KEY, y) WITHOUT ROWID --", false},
    };
    // n numbers the tables t0, t1 and so on, so each case gets a fresh table.
    int n = 0;
    for (const auto& [declaration, rowId] : cases) {
        SCOPED_TRACE(declaration);
        const AnsiString table = "t" + std::to_string(n++);
        Exec(Conn.get(), "CREATE TABLE " + table + " (" + declaration + ")");
        // x is 7 while the first row's automatic row id would be 1, so "rowid = x" holds only when
        // x is itself the row id.
        Exec(Conn.get(), "INSERT INTO " + table + " (x, y) VALUES (7, 1)");
        // The engine's own answer: a row id column holds the row id it was given.
        TSQLite3API* api = Conn->API();
        sqlite3_stmt* stmt = nullptr;
        const AnsiString probe = "SELECT rowid = x FROM " + table;
        // A WITHOUT ROWID table has no rowid to probe, so the probe is skipped and isRowId stays
        // false.
        const bool withoutRowId = rtl::AnsiLowerCase(declaration).find("without") != std::string::npos;
        bool isRowId = false;
        if (!withoutRowId) {
            ASSERT_EQ(api->sqlite3_prepare_v2(api->SQLite, probe.c_str(), -1, &stmt, nullptr), SQLITE_OK);
            ASSERT_EQ(api->sqlite3_step(stmt), SQLITE_ROW);
            isRowId = api->sqlite3_column_int(stmt, 0) == 1;
            api->sqlite3_finalize(stmt);
        }
        // The case table must agree with the engine before the provider's answer is checked
        // against it.
        ASSERT_EQ(isRowId, rowId);
        EXPECT_EQ(Answer(Get("Columns", {("TABLE_NAME=" + table).c_str()}), {u"COLUMN_NAME", u"NULLABLE"}),
                  (std::vector<std::vector<std::string>>{{"x", isRowId ? "0" : "1"}, {"y", "1"}}));
    }
}
