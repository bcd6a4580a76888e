// The clause routines on statements whose clauses hold sub-selects, macros or lower-case keywords:
// only the statement's own clause keywords count.
#include <gtest/gtest.h>

#include <string>

#include "data/access/DBAccess_Common.h"

using namespace daccess;

namespace {

// Replaces each carriage return with the visible marker "<CR>" so that a failure message shows
// where the routines put line breaks. The search resumes at the replaced position, and because
// "<CR>" holds no CR the loop always moves forward.
std::string Show(std::string s) {
    for (size_t i = 0; (i = s.find('\r', i)) != std::string::npos;) s.replace(i, 1, "<CR>");
    return s;
}

// One rewrite case: the statement, the argument handed to the routine (a condition, or empty to
// remove one), and the exact text the routine must return.
struct TextCase {
    const char* SQL;
    const char* Arg;
    const char* Expected;
};

// The bracketed sub-select has its own WHERE and ORDER BY. Only the outer ones belong to the
// statement, so its WHERE runs to the closing bracket and its ORDER BY is "x".
const char* const kSubSelectInWhere = "SELECT * FROM t WHERE a IN (SELECT b FROM u WHERE c = 1 ORDER BY b) ORDER BY x";

}  // namespace

// The old condition is bracketed and " AND " plus the new one follows, with two blanks before the
// next clause. Lower-case keywords are found too, while the inserted AND is always upper case.
TEST(SQLTextNestedTest, TheConditionIsJoinedToTheStatementsOwnWhere) {
    const TextCase cases[] = {
        {kSubSelectInWhere, "d = 2",
         "SELECT * FROM t WHERE (a IN (SELECT b FROM u WHERE c = 1 ORDER BY b)) AND d = 2  ORDER BY x"},
        {"select * from t where a = 1 order by x", "d = 2", "select * from t where (a = 1) AND d = 2  order by x"},
        // A macro named like a clause is no clause: the condition goes after it.
        {"SELECT * FROM t &ORDER", "d = 2", "SELECT * FROM t &ORDER\rWHERE d = 2 "},
        // A block comment before the next clause: the closing bracket goes on its own line.
        {"SELECT * FROM t WHERE a = 1 /* x */ ORDER BY y", "d = 2",
         "SELECT * FROM t WHERE (a = 1 /* x */\r\n) AND d = 2  ORDER BY y"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(AddWhere(c.SQL, c.Arg)), Show(c.Expected)) << c.SQL << " + " << c.Arg;
}

// Only the main SELECT's WHERE is replaced or dropped: the one inside the WITH brackets stays.
// With no WHERE of its own, the new condition goes after the main FROM.
TEST(SQLTextNestedTest, TheStatementsOwnWhereIsReplacedOrRemoved) {
    const TextCase cases[] = {
        {kSubSelectInWhere, "", "SELECT * FROM t ORDER BY x"},
        {kSubSelectInWhere, "d = 2", "SELECT * FROM t WHERE d = 2 ORDER BY x"},
        {"WITH q AS (SELECT a FROM u WHERE x = 1) SELECT * FROM q WHERE y = 2", "",
         "WITH q AS (SELECT a FROM u WHERE x = 1) SELECT * FROM q"},
        {"WITH q AS (SELECT a FROM u WHERE x = 1) SELECT * FROM q", "y = 3",
         "WITH q AS (SELECT a FROM u WHERE x = 1) SELECT * FROM q WHERE y = 3"},
        {"select * from t where a = 1 order by x", "", "select * from t order by x"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(SetWhere(c.SQL, c.Arg)), Show(c.Expected)) << c.SQL << " <- " << c.Arg;
}

TEST(SQLTextNestedTest, ClausesHoldingSubSelectsAreReadWhole) {
    EXPECT_EQ(GetWhere(kSubSelectInWhere), "a IN (SELECT b FROM u WHERE c = 1 ORDER BY b)");
    EXPECT_EQ(GetOrderBy(kSubSelectInWhere), "x");
    EXPECT_EQ(GetFrom("SELECT * FROM t JOIN (SELECT * FROM u WHERE c = 1) v ON v.id = t.id WHERE a = 1"),
              "t JOIN (SELECT * FROM u WHERE c = 1) v ON v.id = t.id");
    EXPECT_EQ(GetOrderBy("select a from t order by a desc"), "a desc");
    // The ';'-separated fields are written joined by ','. The sub-select's own ORDER BY b is left
    // untouched.
    EXPECT_EQ(Show(SetOrderBy(kSubSelectInWhere, "y;z")),
              Show("SELECT * FROM t WHERE a IN (SELECT b FROM u WHERE c = 1 ORDER BY b) ORDER BY y,z"));
}

// MacroChar is global state read by the routines. With '%' in force, "%WHERE" is a macro, so there
// is no clause to read and AddWhere appends a new WHERE after it.
TEST(SQLTextNestedTest, TheMacroCharacterInForceDecides) {
    const char saved = MacroChar;
    MacroChar = '%';
    EXPECT_EQ(GetWhere("SELECT * FROM t %WHERE"), "");
    EXPECT_EQ(Show(AddWhere("SELECT * FROM t %WHERE", "d = 2")), Show("SELECT * FROM t %WHERE\rWHERE d = 2 "));
    // The saved value is put back before the last check, so later tests see the usual macro
    // character. Under it, "%WHERE a = 1" reads back as a real WHERE clause.
    MacroChar = saved;
    EXPECT_EQ(GetWhere("SELECT * FROM t %WHERE a = 1"), "a = 1");
}
