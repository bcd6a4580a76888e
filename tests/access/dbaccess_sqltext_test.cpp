/*
 * Tests pin down the text routines that read and rewrite a SELECT's clauses: AddWhere, SetWhere,
 * SetOrderBy and the getters for FROM, WHERE and ORDER BY. Each table-driven case compares the
 * exact returned text, including the carriage returns and blanks the routines insert, with Show
 * making CR visible. Later tests chain the routines the way a dataset applies them, check the
 * mapping from update kind to statement type and its bit mask, and check that parameter names
 * survive the single-byte conversion.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "data/access/DBAccess_Common.h"
#include "framework/rtl/Text.h"

using namespace daccess;

namespace {

// A rewrite case: the input statement, the argument (a condition, or an order list with ';'
// between fields) and the exact text expected back.
struct TextCase {
    const char* SQL;
    const char* Arg;
    const char* Expected;
};

// Makes CR visible in failure output.
std::string Show(std::string s) {
    // The search resumes at the replaced position; "<CR>" holds no CR, so the loop cannot stall.
    for (size_t i = 0; (i = s.find('\r', i)) != std::string::npos;) s.replace(i, 1, "<CR>");
    return s;
}

}  // namespace

// With no WHERE of its own, the statement gets "\rWHERE cond " before its next clause or ';', or
// at its end. For example, "SELECT * FROM t" plus "c = 1" gives "SELECT * FROM t\rWHERE c = 1 ".
// With a WHERE, the result is "(old) AND cond ". A blank condition or a statement other than
// SELECT comes back unchanged.
TEST(SQLTextTest, AddWhereJoinsOrAddsTheCondition) {
    const TextCase cases[] = {
        {"SELECT * FROM t", "c = 1", "SELECT * FROM t\rWHERE c = 1 "},
        {"SELECT * FROM t;", "c = 1", "SELECT * FROM t\rWHERE c = 1 ;"},
        {"SELECT * FROM sources WHERE kind = 1 ORDER BY name", "curator = 5",
         "SELECT * FROM sources WHERE (kind = 1) AND curator = 5  ORDER BY name"},
        {"SELECT * FROM t WHERE a = 1", "c = 1", "SELECT * FROM t WHERE (a = 1) AND c = 1 "},
        {"SELECT a FROM t GROUP BY a", "c = 1", "SELECT a FROM t\rWHERE c = 1  GROUP BY a"},
        // Only the first statement of a UNION gets the condition.
        {"SELECT a FROM t WHERE a > 0 UNION SELECT b FROM u", "c = 1",
         "SELECT a FROM t WHERE (a > 0) AND c = 1  UNION SELECT b FROM u"},
        // WHERE inside brackets, a string, a comment or after the macro character is not the
        // statement's.
        {"SELECT * FROM (SELECT * FROM u WHERE x = 1) q", "c = 1",
         "SELECT * FROM (SELECT * FROM u WHERE x = 1) q\rWHERE c = 1 "},
        {"SELECT 'x WHERE y' FROM t", "c = 1", "SELECT 'x WHERE y' FROM t\rWHERE c = 1 "},
        {"SELECT * FROM t /* WHERE a */ ORDER BY x", "c = 1",
         "SELECT * FROM t /* WHERE a */\r\nWHERE c = 1  ORDER BY x"},
        {"SELECT * FROM t &WHERE", "c = 1", "SELECT * FROM t &WHERE\rWHERE c = 1 "},
        {"SELECT * FROM t WHERE id IN (&ids)", "c = 1", "SELECT * FROM t WHERE (id IN (&ids)) AND c = 1 "},
        {"WITH q AS (SELECT * FROM u WHERE x = 1) SELECT * FROM q", "c = 1",
         "WITH q AS (SELECT * FROM u WHERE x = 1) SELECT * FROM q\rWHERE c = 1 "},
        // A line comment at the end of the old condition: the closing bracket goes on a new line.
        {"SELECT * FROM t WHERE a = 1 -- note", "c = 1", "SELECT * FROM t WHERE (a = 1 -- note\r\n) AND c = 1 "},
        {"SELECT * FROM t WHERE a = 1 -- note\rORDER BY x", "c = 1",
         "SELECT * FROM t WHERE (a = 1 -- note\r\n) AND c = 1 \rORDER BY x"},
        // A top-level OR is bracketed; one inside brackets is not; AND-only conditions are untouched.
        {"SELECT * FROM t WHERE a = 1", "b = 2 OR b = 3", "SELECT * FROM t WHERE (a = 1) AND (b = 2 OR b = 3) "},
        {"SELECT * FROM t", "b = 2 or b = 3", "SELECT * FROM t\rWHERE (b = 2 or b = 3) "},
        {"SELECT * FROM t WHERE a = 1", "(b = 2 OR b = 3) AND d = 'OR'",
         "SELECT * FROM t WHERE (a = 1) AND (b = 2 OR b = 3) AND d = 'OR' "},
        // The statement's own ';' stays last.
        {"SELECT * FROM t WHERE a = 1;", "c = 1", "SELECT * FROM t WHERE (a = 1) AND c = 1 ;"},
        // WHERE as the very last word: the bracket position is clamped to the text.
        {"SELECT * FROM t WHERE", "c = 1", "SELECT * FROM t WHERE() AND c = 1 "},
        // Nothing to do.
        {"SELECT * FROM t", "  ", "SELECT * FROM t"},
        {"UPDATE t SET a = 1", "c = 1", "UPDATE t SET a = 1"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(AddWhere(c.SQL, c.Arg)), Show(c.Expected)) << Show(c.SQL) << " + " << c.Arg;
}

// Each case expects "(" directly after WHERE with no blank added. A tab already there stays in
// front of the bracket.
TEST(SQLTextTest, AddWhereBracketsAConditionWrittenDirectlyAfterWhere) {
    // The opening bracket must stand in front of the old condition's first lexeme: inside a quoted
    // name, a string or a comment it breaks the statement, after a sign it changes the condition.
    const TextCase cases[] = {
        {"SELECT * FROM t WHERE\"kind\" = 1 ORDER BY x", "c = 1",
         "SELECT * FROM t WHERE(\"kind\" = 1) AND c = 1  ORDER BY x"},
        {"SELECT * FROM t WHERE'a' = name", "c = 1", "SELECT * FROM t WHERE('a' = name) AND c = 1 "},
        {"SELECT * FROM t WHERE-a > 0", "c = 1", "SELECT * FROM t WHERE(-a > 0) AND c = 1 "},
        {"SELECT * FROM t WHERE/* k */a = 1", "c = 1", "SELECT * FROM t WHERE(/* k */a = 1) AND c = 1 "},
        {"SELECT * FROM t WHERE(a = 1)OR(b = 2)", "c = 1", "SELECT * FROM t WHERE((a = 1)OR(b = 2)) AND c = 1 "},
        {"SELECT * FROM t WHERE\ta = 1", "c = 1", "SELECT * FROM t WHERE\t(a = 1) AND c = 1 "},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(AddWhere(c.SQL, c.Arg)), Show(c.Expected)) << Show(c.SQL) << " + " << c.Arg;

    // The other routines read and replace such a clause whole.
    const char* tight = "SELECT * FROM\"t\" WHERE\"a\" = 1 ORDER BY\"b\" DESC";
    // The getters drop only the keyword and return the quoted name as written, with nothing
    // between keyword and name.
    EXPECT_EQ(GetFrom(tight), "\"t\"");
    EXPECT_EQ(GetWhere(tight), "\"a\" = 1");
    EXPECT_EQ(GetOrderBy(tight), "\"b\" DESC");
    // The new condition gets blanks on both sides, while FROM and ORDER BY keep their tight form.
    EXPECT_EQ(SetWhere(tight, "c = 1"), "SELECT * FROM\"t\" WHERE c = 1 ORDER BY\"b\" DESC");
    // Removing the condition drops the WHERE keyword as well, leaving one blank before ORDER BY.
    EXPECT_EQ(SetWhere(tight, ""), "SELECT * FROM\"t\" ORDER BY\"b\" DESC");
    EXPECT_EQ(SetOrderBy(tight, "c"), "SELECT * FROM\"t\" WHERE\"a\" = 1 ORDER BY c");
}

TEST(SQLTextTest, AddWhereWithCommentsSkippedStillClosesBeforeALineComment) {
    // The comment is not a lexeme then, but the closing bracket must not end up inside it.
    EXPECT_EQ(Show(AddWhere("SELECT * FROM t WHERE a = 1 -- note", "c = 1", store::TSQLParser::StaticClass(), true)),
              Show("SELECT * FROM t WHERE (a = 1 -- note\r\n) AND c = 1 "));
    // Here a LF ends the line comment inside the statement. The bracket closes right after "a =
    // 1", and the comment with its LF follows the new condition, so ORDER BY stays on its own
    // line.
    EXPECT_EQ(
        AddWhere("SELECT * FROM t WHERE a = 1 -- note\nORDER BY x", "c = 1", store::TSQLParser::StaticClass(), true),
        "SELECT * FROM t WHERE (a = 1) AND c = 1  -- note\nORDER BY x");
}

// A new condition or order list ending in an unterminated line comment gets "\r\n" appended, so
// the following clause or ';' stays outside the comment.
TEST(SQLTextTest, ANewConditionOrListEndingInALineCommentLeavesWhatFollowsOutsideIt) {
    const AnsiString note = "c = 1 -- note";
    EXPECT_EQ(Show(AddWhere("SELECT * FROM t ORDER BY x", note)),
              Show("SELECT * FROM t\rWHERE c = 1 -- note\r\n  ORDER BY x"));
    EXPECT_EQ(Show(AddWhere("SELECT * FROM t WHERE a = 1 LIMIT 3", note)),
              Show("SELECT * FROM t WHERE (a = 1) AND c = 1 -- note\r\n  LIMIT 3"));
    // The top-level OR gets brackets, and the closing one comes after the added CRLF so the
    // comment cannot swallow it.
    EXPECT_EQ(Show(AddWhere("SELECT * FROM t;", "c = 1 OR c = 2 -- note")),
              Show("SELECT * FROM t\rWHERE (c = 1 OR c = 2 -- note\r\n) ;"));
    EXPECT_EQ(Show(SetWhere("SELECT * FROM t WHERE a = 1 ORDER BY x", note)),
              Show("SELECT * FROM t WHERE c = 1 -- note\r\n ORDER BY x"));
    EXPECT_EQ(Show(SetWhere("SELECT * FROM t ORDER BY x", note)),
              Show("SELECT * FROM t WHERE c = 1 -- note\r\n ORDER BY x"));
    EXPECT_EQ(Show(SetOrderBy("SELECT * FROM t ORDER BY a LIMIT 3", "b -- note")),
              Show("SELECT * FROM t ORDER BY b -- note\r\n LIMIT 3"));
    // A comment already ended, or a block comment, needs nothing.
    EXPECT_EQ(Show(AddWhere("SELECT * FROM t ORDER BY x", "c = 1 -- note\n")),
              Show("SELECT * FROM t\rWHERE c = 1 -- note\n  ORDER BY x"));
    EXPECT_EQ(AddWhere("SELECT * FROM t ORDER BY x", "c = 1 /* note */"),
              "SELECT * FROM t\rWHERE c = 1 /* note */  ORDER BY x");
    // "--" inside a string literal is no comment, so no line break is added.
    EXPECT_EQ(AddWhere("SELECT * FROM t ORDER BY x", "c = '-- not a comment'"),
              "SELECT * FROM t\rWHERE c = '-- not a comment'  ORDER BY x");
}

// The statement and the condition are converted to the single-byte code page, and the expected
// text is converted the same way. The bytes of the Cyrillic letters must come through the rewrite
// unchanged.
TEST(SQLTextTest, AddWhereKeepsCyrillicTextIntact) {
    const AnsiString sql = rtl::UTF8ToAnsi(u8"SELECT * FROM sources WHERE name = 'Архив' ORDER BY name");
    const AnsiString cond = rtl::UTF8ToAnsi(u8"note LIKE '%опись%'");
    EXPECT_EQ(AddWhere(sql, cond),
              rtl::UTF8ToAnsi(u8"SELECT * FROM sources WHERE (name = 'Архив') AND note LIKE '%опись%'  ORDER BY name"));
}

// An existing condition is replaced in place, keeping the blanks around it. A missing WHERE is
// inserted as " WHERE cond" before the next clause. When the statement spans lines, the new clause
// starts after a CR and two blanks, as in "SELECT *\r\nFROM t". An empty condition removes keyword
// and condition, and a DELETE is left as it is.
TEST(SQLTextTest, SetWhereReplacesAddsOrRemovesTheCondition) {
    const TextCase cases[] = {
        {"SELECT * FROM t WHERE a = 1 ORDER BY x", "", "SELECT * FROM t ORDER BY x"},
        {"SELECT * FROM t WHERE a = 1 ORDER BY x", "b = 2", "SELECT * FROM t WHERE b = 2 ORDER BY x"},
        {"SELECT * FROM t WHERE a = 1", "", "SELECT * FROM t"},
        {"SELECT * FROM t WHERE a = 1", "b = 2", "SELECT * FROM t WHERE b = 2"},
        {"SELECT * FROM t ORDER BY x", "b = 2", "SELECT * FROM t WHERE b = 2 ORDER BY x"},
        {"SELECT * FROM t", "b = 2", "SELECT * FROM t WHERE b = 2"},
        {"SELECT * FROM t", "", "SELECT * FROM t"},
        {"SELECT *\r\nFROM t", "b = 2", "SELECT *\r\nFROM t\r  WHERE b = 2"},
        {"SELECT * FROM t WHERE a = 1 /* c */ ORDER BY x", "b = 2", "SELECT * FROM t WHERE b = 2 /* c */ ORDER BY x"},
        {"SELECT * FROM (SELECT * FROM u WHERE x = 1) q", "b = 2",
         "SELECT * FROM (SELECT * FROM u WHERE x = 1) q WHERE b = 2"},
        {"SELECT a FROM t WHERE a > 0 GROUP BY a", "b = 2", "SELECT a FROM t WHERE b = 2 GROUP BY a"},
        // The statement's ';' and a clause written without blanks stay outside the condition.
        {"SELECT * FROM t WHERE a = 1;", "", "SELECT * FROM t;"},
        {"SELECT * FROM t WHERE a = 1;", "b = 2", "SELECT * FROM t WHERE b = 2;"},
        {"SELECT * FROM t WHERE(a = 1)ORDER BY x", "b = 2", "SELECT * FROM t WHERE b = 2 ORDER BY x"},
        {"SELECT * FROM t WHERE(a = 1)ORDER BY x", "", "SELECT * FROM t ORDER BY x"},
        {"DELETE FROM t WHERE a = 1", "", "DELETE FROM t WHERE a = 1"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(SetWhere(c.SQL, c.Arg)), Show(c.Expected)) << Show(c.SQL) << " <- " << c.Arg;
}

// The ';' separators become ','. An empty list removes ORDER BY, while LIMIT, OFFSET and ';' stay
// after the list. A quoted 'ORDER BY' belongs to the old list and is replaced with it. Multi-line
// statements get the CR and two blanks, and non-SELECT statements come back unchanged.
TEST(SQLTextTest, SetOrderByReplacesAddsOrRemovesTheList) {
    const TextCase cases[] = {
        {"SELECT * FROM t", "a;b", "SELECT * FROM t ORDER BY a,b"},
        {"SELECT * FROM t ORDER BY a", "", "SELECT * FROM t"},
        {"SELECT * FROM t WHERE x = 1 ORDER BY a, b DESC", "c", "SELECT * FROM t WHERE x = 1 ORDER BY c"},
        {"SELECT *\r\nFROM t", "a", "SELECT *\r\nFROM t\r  ORDER BY a"},
        {"SELECT * FROM (SELECT * FROM u ORDER BY x) q", "a",
         "SELECT * FROM (SELECT * FROM u ORDER BY x) q ORDER BY a"},
        {"SELECT * FROM t ORDER BY 'ORDER BY'", "a", "SELECT * FROM t ORDER BY a"},
        // LIMIT and OFFSET belong to the statement, not to the list.
        {"SELECT * FROM t ORDER BY a LIMIT 10", "b", "SELECT * FROM t ORDER BY b LIMIT 10"},
        {"SELECT * FROM t ORDER BY a LIMIT 10", "", "SELECT * FROM t LIMIT 10"},
        {"SELECT * FROM t LIMIT 10 OFFSET 5", "a", "SELECT * FROM t ORDER BY a LIMIT 10 OFFSET 5"},
        {"SELECT * FROM t;", "a", "SELECT * FROM t ORDER BY a;"},
        {"SELECT * FROM t ORDER BY a;", "", "SELECT * FROM t;"},
        {"INSERT INTO t VALUES (1)", "a", "INSERT INTO t VALUES (1)"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Show(SetOrderBy(c.SQL, c.Arg)), Show(c.Expected)) << Show(c.SQL) << " <- " << c.Arg;
}

namespace {

// A statement and the FROM, WHERE and ORDER BY clauses read back from it (comments skipped).
struct ClauseCase {
    const char* SQL;
    const char* From;
    const char* Where;
    const char* OrderBy;
};

// GetFrom and GetWhere run with the plain SQL parser class and true. GetOrderBy runs with its
// default arguments. Each case is traced with CR made visible.
void ExpectClauses(std::initializer_list<ClauseCase> Cases) {
    for (const ClauseCase& c : Cases) {
        SCOPED_TRACE(Show(c.SQL));
        EXPECT_EQ(Show(GetFrom(c.SQL, store::TSQLParser::StaticClass(), true)), Show(c.From));
        EXPECT_EQ(Show(GetWhere(c.SQL, store::TSQLParser::StaticClass(), true)), Show(c.Where));
        EXPECT_EQ(Show(GetOrderBy(c.SQL)), Show(c.OrderBy));
    }
}

}  // namespace

// FROM ends before WHERE, GROUP BY, ORDER BY or ';', and ORDER BY ends before LIMIT. A macro such
// as "&WHERE" counts as part of FROM. A statement other than SELECT yields empty text for all
// three.
TEST(SQLTextTest, GettersReadTheClauses) {
    ExpectClauses({
        {"SELECT * FROM t", "t", "", ""},
        {"SELECT * FROM t WHERE a = 1 ORDER BY x", "t", "a = 1", "x"},
        {"SELECT * FROM t, u WHERE t.id = u.id GROUP BY a ORDER BY a, b DESC", "t, u", "t.id = u.id", "a, b DESC"},
        {"SELECT * FROM (SELECT * FROM u WHERE x = 1 ORDER BY x) q", "(SELECT * FROM u WHERE x = 1 ORDER BY x) q", "",
         ""},
        {"SELECT 'WHERE' FROM t /* WHERE x */ WHERE a = 'ORDER BY'", "t", "a = 'ORDER BY'", ""},
        {"SELECT * FROM t WHERE a = 1;", "t", "a = 1", ""},
        {"SELECT a FROM t ORDER BY a LIMIT 10", "t", "", "a"},
        {"SELECT a FROM t ORDER BY a;", "t", "", "a"},
        {"SELECT a FROM t &WHERE", "t &WHERE", "", ""},
        {"UPDATE t SET a = 1 WHERE b = 2", "", "", ""},
    });
}

TEST(SQLTextTest, ClausesReadBackHoldNoSkippedCommentAndNoHalfBracket) {
    // What is read back is pasted into refresh, record-count and check statements and read as an
    // index: a trailing line comment would swallow what follows, a lost bracket breaks the text.
    ExpectClauses({
        {"SELECT * FROM t -- every row", "t", "", ""},
        {"SELECT * FROM t WHERE a = 1 -- odd ones", "t", "a = 1", ""},
        {"SELECT * FROM t WHERE a = 1 /* odd */\nORDER BY b -- by name", "t", "a = 1", "b"},
        {"SELECT * FROM t ORDER BY b /* by name */ LIMIT 5", "t", "", "b"},
        {"SELECT * FROM t WHERE(a = 1 OR b = 2) ORDER BY x", "t", "(a = 1 OR b = 2)", "x"},
        {"SELECT * FROM(SELECT * FROM u) q WHERE a = 1", "(SELECT * FROM u) q", "a = 1", ""},
    });
    // Comments the caller asked for stay in the clause.
    EXPECT_EQ(GetWhere("SELECT * FROM t WHERE a = 1 /* odd */", store::TSQLParser::StaticClass(), false),
              "a = 1 /* odd */");
}

TEST(SQLTextTest, RoutinesComposeAsTheDatasetUsesThem) {
    // FilterSQL joined, then the order replaced, then the filter read back.
    AnsiString sql = "SELECT * FROM sources WHERE kind = 1 ORDER BY name";
    sql = AddWhere(sql, "curator = 5 OR curator = 6");
    sql = SetOrderBy(sql, "created;name");
    // Both the old condition and the new OR condition come back bracketed, as AddWhere wrote them.
    EXPECT_EQ(GetWhere(sql), "(kind = 1) AND (curator = 5 OR curator = 6)");
    EXPECT_EQ(GetOrderBy(sql), "created,name");
    // AddWhere left two blanks before ORDER BY. Removing "WHERE cond" keeps the blank after the
    // table name as well, so the two blanks remain.
    EXPECT_EQ(SetWhere(sql, ""), "SELECT * FROM sources  ORDER BY created,name");
}

// ukModify maps to stUpdate, and the other two kinds map to their namesakes. The value 7 is none
// of the three kinds and must raise rtl::EAssertionFailed.
TEST(SQLTextTest, UpdateKindMapsToStatementType) {
    EXPECT_EQ(UpdateKindToStatementType(db::ukModify), stUpdate);
    EXPECT_EQ(UpdateKindToStatementType(db::ukInsert), stInsert);
    EXPECT_EQ(UpdateKindToStatementType(db::ukDelete), stDelete);
    EXPECT_THROW(UpdateKindToStatementType(static_cast<db::TUpdateKind>(7)), rtl::EAssertionFailed);
    // The five types together fill bits 1 to 5 of the mask (62 is binary 111110); bit 0 is not
    // among them.
    EXPECT_EQ(StatementTypeBit(stInsert) | StatementTypeBit(stUpdate) | StatementTypeBit(stDelete) |
                  StatementTypeBit(stLock) | StatementTypeBit(stRefresh),
              62);
}

// Both names must read back unchanged after ParamNamesToAnsi: the Cyrillic one, given already in
// the single-byte code page, and the plain ASCII one.
TEST(SQLTextTest, ParamNamesSurviveTheSingleByteRoundTrip) {
    db::TParams params(nullptr);
    const AnsiString cyrillic = rtl::UTF8ToAnsi(u8"код_описи");
    params.CreateParam(db::ftInteger, cyrillic, db::ptInput);
    params.CreateParam(db::ftString, "Name", db::ptInput);
    ParamNamesToAnsi(&params);
    EXPECT_EQ(params.Items(0)->Name(), cyrillic);
    EXPECT_EQ(params.Items(1)->Name(), "Name");
}
