// A query's FilterSQL lands inside the statement's own clauses: after a closing line comment (the
// engine ends one only at a line feed, so nothing joined after it may hide in it), and before a
// LIMIT, an OFFSET or another select joined by EXCEPT, which keep their place; and a filter that
// itself ends in a line comment leaves those clauses outside the comment.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/access/lite_dataset_fixture.h"

namespace {

using namespace daccess;
using FilterAfterLineCommentTest = litedataset::LiteDataSetFixture;

// The ids the engine itself returns for the statement on the same file.
std::vector<int> EngineIds(const std::string& Database, const AnsiString& SQL) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::vector<int> ids;
    EXPECT_EQ(sqlite3_prepare_v2(db, SQL.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ids;
}

TEST_F(FilterAfterLineCommentTest, TheFilterIsAppliedWhereverTheCommentStands) {
    const struct {
        const char* SQL;
        std::vector<int> Ids;
    } cases[] = {
        {"SELECT id FROM sources -- every source", {1, 3, 5}},
        {"SELECT id FROM sources -- every source\n", {1, 3, 5}},
        {"SELECT id FROM sources WHERE id > 1 -- not the first", {3, 5}},
        {"SELECT id FROM sources WHERE id > 1 -- not the first\nORDER BY id DESC", {5, 3}},
        {"SELECT id FROM sources /* every source */ ORDER BY id DESC", {5, 3, 1}},
        // The limit takes the first two odd kinds; sources 1 and 2 have organisations.
        {"SELECT id FROM sources LIMIT 2", {1, 3}},
        {"SELECT id FROM sources WHERE id > 1 LIMIT 2", {3, 5}},
        {"SELECT id FROM sources LIMIT 2 OFFSET 1", {3, 5}},
        {"SELECT id FROM sources EXCEPT SELECT source_id FROM organisations", {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        TCustomDADataSet* ds = Query(c.SQL);
        ds->SetFilterSQL("kind = 1");
        ds->Open();
        EXPECT_EQ(Ids(ds), c.Ids);
        EXPECT_EQ(EngineIds(Conn->Database, ds->GetFinalSQL()), c.Ids);
        ds->Close();
    }
}

TEST_F(FilterAfterLineCommentTest, AFilterEndingInALineCommentKeepsTheClausesAfterIt) {
    const struct {
        const char* SQL;
        std::vector<int> Ids;
    } cases[] = {
        {"SELECT id FROM sources ORDER BY id DESC", {5, 3, 1}},
        {"SELECT id FROM sources WHERE id > 1 LIMIT 1", {3}},
        {"SELECT id FROM sources EXCEPT SELECT source_id FROM organisations", {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        TCustomDADataSet* ds = Query(c.SQL);
        ds->SetFilterSQL("kind = 1 -- odd kinds only");
        ds->Open();
        EXPECT_EQ(Ids(ds), c.Ids);
        EXPECT_EQ(EngineIds(Conn->Database, ds->GetFinalSQL()), c.Ids);
        ds->Close();
    }
}

}  // namespace
