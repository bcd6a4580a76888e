// The clause routines on statements whose own SELECT follows a WITH, and on clauses that hold
// sub-selects: only the statement's own clauses are read or rewritten.
#include <gtest/gtest.h>

#include "data/access/DBAccess_Common.h"

using namespace daccess;

namespace {

// The WITH brackets hold a WHERE and an ORDER BY, and the main SELECT has another pair. Only the
// second pair may be read or rewritten.
const char* const kWith = "WITH q AS (SELECT a FROM u WHERE x = 1 ORDER BY a) SELECT * FROM q WHERE y = 2 ORDER BY b";

// In the third case an ORDER BY item is a sub-select with its own FROM and WHERE. The list is read
// whole, FROM stays "t", and WHERE is empty.
TEST(SQLTextWithTest, TheMainStatementsClausesAreRead) {
    const struct {
        const char* SQL;
        const char* From;
        const char* Where;
        const char* OrderBy;
    } cases[] = {
        {kWith, "q", "y = 2", "b"},
        {"WITH q AS (SELECT a FROM u ORDER BY a) SELECT * FROM q", "q", "", ""},
        {"SELECT * FROM t ORDER BY (SELECT max(x) FROM u WHERE u.id = t.id), a", "t", "",
         "(SELECT max(x) FROM u WHERE u.id = t.id), a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFrom(c.SQL, store::TSQLParser::StaticClass(), true), c.From) << c.SQL;
        EXPECT_EQ(GetWhere(c.SQL, store::TSQLParser::StaticClass(), true), c.Where) << c.SQL;
        EXPECT_EQ(GetOrderBy(c.SQL), c.OrderBy) << c.SQL;
    }
}

// Only the main ORDER BY is replaced or dropped, with ';' separators written as ','. When the main
// SELECT has none, the list is appended at the end.
TEST(SQLTextWithTest, TheMainStatementsOrderIsRewritten) {
    const struct {
        const char* SQL;
        const char* Fields;
        const char* Expected;
    } cases[] = {
        {kWith, "c;d", "WITH q AS (SELECT a FROM u WHERE x = 1 ORDER BY a) SELECT * FROM q WHERE y = 2 ORDER BY c,d"},
        {kWith, "", "WITH q AS (SELECT a FROM u WHERE x = 1 ORDER BY a) SELECT * FROM q WHERE y = 2"},
        {"WITH q AS (SELECT a FROM u ORDER BY a) SELECT * FROM q", "c",
         "WITH q AS (SELECT a FROM u ORDER BY a) SELECT * FROM q ORDER BY c"},
    };
    for (const auto& c : cases) EXPECT_EQ(SetOrderBy(c.SQL, c.Fields), c.Expected) << c.SQL << " <- " << c.Fields;
}

}  // namespace
