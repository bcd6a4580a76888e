// Tables and columns named after words of the engine's SQL: the statements the dataset makes to
// write a row back quote such names, whether or not the program asked for quoted names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;
using daccess::TCustomDADataSet;
using TextRows = std::vector<std::string>;

// An empty subclass that gives these tests their own fixture name while sharing LiteUniTest's
// setup.
class LiteKeywordNamesTest : public LiteUniTest {};

// Only the dialect of the engine knows its words: the driver-neutral rule looks at characters.
TEST(LiteKeywordQuoting, AKeywordNeedsQuotesAndAPlainNameStaysBare) {
    // Keywords need quotes whatever their case, while "orders", "name" and "id" stay bare. A space
    // or a leading underscore also makes quotes needed.
    TSQLiteInfo* info = LiteSQLInfo();
    const std::pair<const char*, bool> cases[] = {
        {"order", true}, {"Group", true}, {"SELECT", true}, {"index", true}, {"orders", false},
        {"name", false}, {"id", false},   {"a b", true},    {"_x", true},    {"", false},
    };
    for (const auto& [name, needed] : cases) EXPECT_EQ(info->QuotesNeeded(name), needed) << name;
    // The neutral rule looks only at characters, so it leaves the keyword "order" unquoted.
    rtl::TOwnedPtr<daccess::TSQLInfo> neutral(rtl::Create<daccess::TSQLInfo>(nullptr));
    EXPECT_FALSE(neutral->QuotesNeeded("order"));

    // NormalizeName quotes only the part of a dotted name that needs it and drops quotes that are
    // not needed. With the third argument true it returns the bare name.
    EXPECT_EQ(info->NormalizeName("main.order"), "main.\"order\"");
    EXPECT_EQ(info->NormalizeName("\"order\""), "\"order\"");
    EXPECT_EQ(info->NormalizeName("\"orders\""), "orders");
    EXPECT_EQ(info->NormalizeName("\"order\"", false, true), "order");
    EXPECT_EQ(info->QuoteIfNeeded("group"), "\"group\"");
}

TEST_F(LiteKeywordNamesTest, RowsWithKeywordNamesAreWrittenRefreshedAndDeleted) {
    // Table is the name as written in SQL, while UpdatingTable is given unquoted. The cases cover
    // a keyword column, a keyword table, an alias and a join that names its updating table.
    const struct {
        const char* Table;  // as written in a statement
        const char* SQL;
        const char* UpdatingTable;
        bool Extended;
        bool QuoteNames;
    } cases[] = {
        {"shelves", "SELECT * FROM shelves ORDER BY id", "", false, false},
        {"shelves", "SELECT * FROM shelves ORDER BY id", "", true, false},
        {"shelves", "SELECT id, \"order\", title FROM shelves ORDER BY id", "", true, false},
        {"shelves", "SELECT * FROM shelves ORDER BY id", "", true, true},
        {"\"group\"", "SELECT * FROM \"group\" ORDER BY id", "", false, false},
        {"\"group\"", "SELECT g.* FROM \"group\" g ORDER BY g.id", "", true, false},
        {"\"group\"", "SELECT g.*, s.title AS other FROM \"group\" g LEFT JOIN shelves s ON s.id = g.id ORDER BY g.id",
         "group", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.SQL) + " " + c.UpdatingTable + (c.Extended ? " extended" : "") +
                     (c.QuoteNames ? " quoted" : ""));
        const std::string table = c.Table;
        // The table is rebuilt for each case, so every case starts from rows (1,5,'a') and
        // (2,6,'b'). The check query shows a null title as '-'.
        RawExec(DbPath, "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table +
                            " (id INTEGER PRIMARY KEY, \"order\" INTEGER, title TEXT);"
                            "INSERT INTO " +
                            table + " VALUES (1, 5, 'a'), (2, 6, 'b')");
        const std::string everything =
            "SELECT id || '/' || \"order\" || '/' || ifnull(title, '-') FROM " + table + " ORDER BY id";
        TCustomDADataSet* ds = Query(c.SQL, c.Extended);
        ds->Options()->SetQuoteNames(c.QuoteNames);
        ds->SetUpdatingTable(c.UpdatingTable);
        ds->Open();
        ds->Edit();
        // The row edited is the first one after Open (id 1), so the file must read 1/7/a: the
        // generated update had to name the quoted column correctly.
        ds->FieldByName("order")->SetAsInteger(7);
        ds->Post();
        EXPECT_EQ(ReadColumn(DbPath, everything), (TextRows{"1/7/a", "2/6/b"}));

        // The row is changed directly in the file, so RefreshRecord only sees 9 and 'c' if its
        // generated select quotes the keyword names.
        RawExec(DbPath, "UPDATE " + table + " SET \"order\" = 9, title = 'c' WHERE id = 1");
        ds->RefreshRecord();
        EXPECT_EQ(ds->FieldByName("order")->AsInteger(), 9);
        EXPECT_EQ(ds->FieldByName("title")->AsString(), "c");

        // The title is left unset, so the file shows 3/11/- for the appended row.
        ds->Append();
        ds->FieldByName("id")->SetAsInteger(3);
        ds->FieldByName("order")->SetAsInteger(11);
        ds->Post();
        EXPECT_EQ(ReadColumn(DbPath, everything), (TextRows{"1/9/c", "2/6/b", "3/11/-"}));
        // Deletes id 1, the first row in id order, leaving rows 2 and 3 in the file.
        ds->First();
        ds->Delete();
        EXPECT_EQ(ReadColumn(DbPath, everything), (TextRows{"2/6/b", "3/11/-"}));
    }
}

}  // namespace
