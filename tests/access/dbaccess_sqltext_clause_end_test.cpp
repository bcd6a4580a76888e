// A SELECT with LIMIT or OFFSET, or joined to another by EXCEPT or INTERSECT: the WHERE and FROM
// routines stop there as before ORDER BY, so a condition added or replaced keeps the limit and the
// other select.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess_Common.h"
#include "data/sqlite/LiteClassesUni.h"

using namespace daccess;

namespace {

struct ClauseEndCase {
    const char* SQL;
    const char* Added;     // AddWhere with "c = 1"
    const char* Replaced;  // SetWhere with "c = 1"
    const char* Removed;   // SetWhere with no condition
    const char* Where;
    const char* From;
};

std::string Show(std::string s) {
    for (size_t i = 0; (i = s.find('\r', i)) != std::string::npos;) s.replace(i, 1, "<CR>");
    return s;
}

}  // namespace

TEST(SQLTextClauseEndTest, WhereRoutinesStopBeforeALimitOrAnotherSelect) {
    const ClauseEndCase cases[] = {
        {"SELECT * FROM t LIMIT 10", "SELECT * FROM t\rWHERE c = 1  LIMIT 10", "SELECT * FROM t WHERE c = 1 LIMIT 10",
         "SELECT * FROM t LIMIT 10", "", "t"},
        {"SELECT * FROM t WHERE a = 1 LIMIT 10 OFFSET 2", "SELECT * FROM t WHERE (a = 1) AND c = 1  LIMIT 10 OFFSET 2",
         "SELECT * FROM t WHERE c = 1 LIMIT 10 OFFSET 2", "SELECT * FROM t LIMIT 10 OFFSET 2", "a = 1", "t"},
        {"SELECT * FROM t WHERE a = 1 LIMIT 10;", "SELECT * FROM t WHERE (a = 1) AND c = 1  LIMIT 10;",
         "SELECT * FROM t WHERE c = 1 LIMIT 10;", "SELECT * FROM t LIMIT 10;", "a = 1", "t"},
        // A limit inside a sub-select is the sub-select's.
        {"SELECT * FROM t WHERE id IN (SELECT id FROM u LIMIT 5)",
         "SELECT * FROM t WHERE (id IN (SELECT id FROM u LIMIT 5)) AND c = 1 ", "SELECT * FROM t WHERE c = 1",
         "SELECT * FROM t", "id IN (SELECT id FROM u LIMIT 5)", "t"},
        {"SELECT id FROM t WHERE a > 0 EXCEPT SELECT id FROM u",
         "SELECT id FROM t WHERE (a > 0) AND c = 1  EXCEPT SELECT id FROM u",
         "SELECT id FROM t WHERE c = 1 EXCEPT SELECT id FROM u", "SELECT id FROM t EXCEPT SELECT id FROM u", "a > 0",
         "t"},
        {"SELECT id FROM t intersect SELECT id FROM u", "SELECT id FROM t\rWHERE c = 1  intersect SELECT id FROM u",
         "SELECT id FROM t WHERE c = 1 intersect SELECT id FROM u", "SELECT id FROM t intersect SELECT id FROM u", "",
         "t"},
        // A quoted name is only a name.
        {"SELECT \"except\" FROM t WHERE \"except\" = 1", "SELECT \"except\" FROM t WHERE (\"except\" = 1) AND c = 1 ",
         "SELECT \"except\" FROM t WHERE c = 1", "SELECT \"except\" FROM t", "\"except\" = 1", "t"},
    };
    const store::TParserClass& lite = sqlite::TSQLiteCommand::GetParserClass();
    for (const ClauseEndCase& c : cases) {
        SCOPED_TRACE(c.SQL);
        EXPECT_EQ(Show(AddWhere(c.SQL, "c = 1", lite, true)), Show(c.Added));
        EXPECT_EQ(Show(SetWhere(c.SQL, "c = 1", lite)), Show(c.Replaced));
        EXPECT_EQ(Show(SetWhere(c.SQL, "", lite)), Show(c.Removed));
        EXPECT_EQ(GetWhere(c.SQL, lite, true), c.Where);
        EXPECT_EQ(GetFrom(c.SQL, lite, true), c.From);
    }
}
