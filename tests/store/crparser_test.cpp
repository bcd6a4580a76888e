/*
 * Tests for the lexer TParser and its SQL dialect TSQLParser, covering lexeme codes and texts, the
 * switches, the decimal separator, positions, lines and columns, Back, SkipTo and ScanForWord, the
 * clause predicates, and reading from streams in several encodings. Most tests go through Lex,
 * which creates a parser of the chosen class over a string, runs an optional Configurer before the
 * first read and collects lexemes with ReadAll. The ParserTest fixture resets the global format
 * settings before each test, because a parser takes its decimal separator from them when it is
 * created. The stream tests compare a stream-fed parser against a string-fed one, lexeme by
 * lexeme, using Trace records that also carry positions, lines and columns.
 */
#include "data/store/CRParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/store/CLRClasses.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {
namespace {

// Holds one lexeme as a pair of code and text. The defaulted == compares both fields, and
// operator<< lets gtest print the vectors that differ when a case fails.
struct Lexem {
    int Code;
    std::string Text;
    friend bool operator==(const Lexem&, const Lexem&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Lexem& l) {
        return os << "{" << l.Code << ", \"" << l.Text << "\"}";
    }
};
using Lexems = std::vector<Lexem>;
using Configurer = std::function<void(TParser&)>;

// UTF-8 source text as 1251.
std::string Ansi(const char8_t* utf8) { return rtl::UTF8ToAnsi(reinterpret_cast<const char*>(utf8)); }
// Returns the UTF-8 bytes unchanged, unlike Ansi. It builds stream input that a UTF-8 Encoding has
// to decode.
std::string Utf8(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

Lexems ReadAll(TParser& p) {
    Lexems result;
    AnsiString text;
    // The first GetNext runs before the loop and each later one in the increment. lcEnd is never
    // stored, so empty input gives an empty vector.
    for (int code = p.GetNext(text); code != lcEnd; code = p.GetNext(text)) {
        result.push_back({code, text});
        if (result.size() > 100000) break;  // a parser that stops advancing must not hang the test
    }
    return result;
}

// P selects the dialect. The owning pointer frees the parser when Lex returns, after every lexeme
// has been copied out.
template <class P>
Lexems Lex(const std::string& text, const Configurer& setup = {}) {
    rtl::TOwnedPtr<TParser> p(rtl::Create<P>(text));
    if (setup) setup(*p);
    return ReadAll(*p);
}

// Under the Russian locale the decimal separator is a comma.
class ParserTest : public ::testing::Test {
protected:
    // FSaved is a member, so it is constructed before this body assigns the defaults, and anything
    // it captures is taken from the settings as they were before the reset.
    ParserTest() { rtl::FormatSettings() = rtl::TFormatSettings::Default(); }
    rtl::TScopedFormatSettings FSaved;
};

struct LexCase {
    const char* Name;
    std::string Input;
    Lexems Expected;
};

// These are 1251 bytes above 0x7F with an underscore. The case that uses them checks that such
// bytes are name characters.
const std::string kCyrName = Ansi(u8"имя_поля");

// Codes seen in this dialect: -103 for names, -105 for numbers, -106 for strings, -108 for
// comments and -102 for symbols outside the table. Keywords have positive codes, and the symbol
// table gives 1 for '*', 2 for '=', 3 for ':', 4 for ',', 5 for '.', 6 for '/' and 7 for ';'.
// Strings come back without their quotes, while double-quoted names keep theirs and count as
// names.
TEST_F(ParserTest, SQLParserLexemes) {
    const std::vector<LexCase> cases = {
        {"select",
         "SELECT a FROM t WHERE x=1",
         {{138, "SELECT"},
          {-103, "a"},
          {112, "FROM"},
          {-103, "t"},
          {144, "WHERE"},
          {-103, "x"},
          {2, "="},
          {-105, "1"}}},
        {"keywords upper-cased",
         "select Distinct a from t order by b limit 10",
         {{138, "SELECT"},
          {107, "DISTINCT"},
          {-103, "a"},
          {112, "FROM"},
          {-103, "t"},
          {131, "ORDER"},
          {104, "BY"},
          {-103, "b"},
          {123, "LIMIT"},
          {-105, "10"}}},
        {"quoted name is no keyword", "\"Order\" \"a b\"", {{-103, "\"Order\""}, {-103, "\"a b\""}}},
        {"brackets are other symbols",
         "(a)[b]`c`",
         {{-102, "("},
          {-103, "a"},
          {-102, ")"},
          {-102, "["},
          {-103, "b"},
          {-102, "]"},
          {-102, "`"},
          {-103, "c"},
          {-102, "`"}}},
        {"hash and dollar inside names",
         "a#b #c $d",
         {{-103, "a#b"}, {-102, "#"}, {-103, "c"}, {-102, "$"}, {-103, "d"}}},
        {"names with digits and underscores", "ab12_c _d", {{-103, "ab12_c"}, {-103, "_d"}}},
        {"1251 letters form names", kCyrName + "=1", {{-103, kCyrName}, {2, "="}, {-105, "1"}}},
        {"strings", "'abc' 'a\"b'", {{-106, "abc"}, {-106, "a\"b"}}},
        {"doubled quote ends the string", "'it''s'", {{-106, "it"}, {-106, "s"}}},
        {"unterminated string", "x = 'abc", {{-103, "x"}, {2, "="}, {-106, "abc"}}},
        {"unterminated quoted name", "\"ab", {{-103, "\"ab"}}},
        {"parameter", "p = :name", {{-103, "p"}, {2, "="}, {3, ":"}, {-103, "name"}}},
        {"cast and assignment",
         "a::b := 1",
         {{-103, "a"}, {3, ":"}, {3, ":"}, {-103, "b"}, {3, ":"}, {2, "="}, {-105, "1"}}},
        {"dotted name", "s.a,*", {{-103, "s"}, {5, "."}, {-103, "a"}, {4, ","}, {1, "*"}}},
        {"symbols outside the table", "a<>b", {{-103, "a"}, {-102, "<"}, {-102, ">"}, {-103, "b"}}},
        {"line comment", "x--c\ny", {{-103, "x"}, {-108, "--c"}, {-103, "y"}}},
        {"dashes at the end are no comment", "x--", {{-103, "x"}, {-102, "-"}, {-102, "-"}}},
        {"dashes before a line break are a comment", "x--\ny", {{-103, "x"}, {-108, "--"}, {-103, "y"}}},
        {"slashes are no comment here", "a//b", {{-103, "a"}, {6, "/"}, {6, "/"}, {-103, "b"}}},
        {"block comment", "a/*c\n*/b", {{-103, "a"}, {-108, "/*c\n*/"}, {-103, "b"}}},
        {"unterminated block comment", "a /* x", {{-103, "a"}, {-108, "/* x"}}},
        {"string hides comment marks", "'--x' '/*'", {{-106, "--x"}, {-106, "/*"}}},
        {"semicolons", "a;;", {{-103, "a"}, {7, ";"}, {7, ";"}}},
    };
    // Each case gets a fresh parser, and its name is printed if it fails.
    for (const auto& c : cases) EXPECT_EQ(Lex<TSQLParser>(c.Input), c.Expected) << c.Name;
}

// In the generic parser both quote kinds make strings, '//' starts a line comment and '--' does
// not. SELECT is no keyword here, so it stays a name with its spelling unchanged. A comment marker
// at the very end of the input becomes two symbols, as 'a//' and the SQL case 'x--' show.
TEST_F(ParserTest, GenericParserLexemes) {
    const std::vector<LexCase> cases = {
        {"brackets are table symbols", "(a)", {{8, "("}, {-103, "a"}, {9, ")"}}},
        {"its own keywords only",
         "a and b OR not select",
         {{-103, "a"}, {29, "AND"}, {-103, "b"}, {31, "OR"}, {30, "NOT"}, {-103, "select"}}},
        {"both quotes make strings", "\"x\" 'y'", {{-106, "x"}, {-106, "y"}}},
        {"line comment", "a//c\r\nb", {{-103, "a"}, {-108, "//c"}, {-103, "b"}}},
        {"slashes at the end", "a//", {{-103, "a"}, {15, "/"}, {15, "/"}}},
        {"dashes are symbols", "a--b", {{-103, "a"}, {13, "-"}, {13, "-"}, {-103, "b"}}},
        {"other table symbols", "@p`#$", {{22, "@"}, {-103, "p"}, {28, "`"}, {3, "#"}, {4, "$"}}},
        {"not in the table", "{~}", {{-102, "{"}, {-102, "~"}, {-102, "}"}}},
    };
    // The same table-driven loop as the SQL cases, run with the base class.
    for (const auto& c : cases) EXPECT_EQ(Lex<TParser>(c.Input), c.Expected) << c.Name;
}

// Traced with ',' as separator: "1,5,6" gives the number "1,5" and then ',' and "6", because only
// one separator is taken. In "1,x" the comma is not followed by a digit, so it stays a symbol.
// "12e5" has no exponent, so "e5" is a name. '-' is not in the SQL table, so "-3" starts with an
// unknown symbol.
TEST_F(ParserTest, NumbersFollowTheDecimalSeparator) {
    struct Case {
        char Separator;
        std::string Input;
        Lexems Expected;
    };
    const std::vector<Case> cases = {
        {',', "1,5", {{-105, "1,5"}}},
        {',', "1.5", {{-105, "1"}, {5, "."}, {-105, "5"}}},
        {',', "1,5,6", {{-105, "1,5"}, {4, ","}, {-105, "6"}}},
        {',', "1,x 2,", {{-105, "1"}, {4, ","}, {-103, "x"}, {-105, "2"}, {4, ","}}},
        {',', "12e5", {{-105, "12"}, {-103, "e5"}}},
        {',', "-3", {{-102, "-"}, {-105, "3"}}},
        {'.', "1.5 1,5", {{-105, "1.5"}, {-105, "1"}, {4, ","}, {-105, "5"}}},
    };
    for (const auto& c : cases) {
        // The global separator is set before Lex creates the parser, because a parser keeps the
        // separator it read at creation.
        rtl::FormatSettings().DecimalSeparator = c.Separator;
        EXPECT_EQ(Lex<TSQLParser>(c.Input), c.Expected) << c.Input << " with " << c.Separator;
    }
    // A parser keeps the separator it was initialised with; its user may set another.
    rtl::FormatSettings().DecimalSeparator = ',';
    // The Configurer runs after creation, so SetDecSeparator overrides the ',' taken from the
    // settings.
    EXPECT_EQ(Lex<TSQLParser>("1.5", [](TParser& p) { p.SetDecSeparator('.'); }), (Lexems{{-105, "1.5"}}));
}

// Each Configurer runs once the parser exists and before its first GetNext. Blank runs have code
// -107, and a run mixing spaces, tabs, CR and LF is one lexeme.
TEST_F(ParserTest, Switches) {
    struct Case {
        const char* Name;
        std::string Input;
        Configurer Configure;
        Lexems Expected;
    };
    const std::vector<Case> cases = {
        {"keywords keep their spelling",
         "select From",
         [](TParser& p) { p.SetUpperCaseKeywords(false); },
         {{138, "select"}, {112, "From"}}},
        {"blanks returned",
         " a \t\r\nb ",
         [](TParser& p) { p.SetSkipBlanks(false); },
         {{-107, " "}, {-103, "a"}, {-107, " \t\r\n"}, {-103, "b"}, {-107, " "}}},
        {"comments skipped",
         "a /* x */ -- y\nb",
         [](TParser& p) { p.SetSkipComments(true); },
         {{-103, "a"}, {-103, "b"}}},
        {"comments skipped, blanks returned",
         "a/*x*/ b",
         [](TParser& p) {
             p.SetSkipComments(true);
             p.SetSkipBlanks(false);
         },
         {{-103, "a"}, {-107, " "}, {-103, "b"}}},
        {"string quotes kept",
         "'ab' 'c",
         [](TParser& p) { p.SetKeepStringQuotes(true); },
         {{-106, "'ab'"}, {-106, "'c"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lex<TSQLParser>(c.Input, c.Configure), c.Expected) << c.Name;
}

// Shows that a subclass can swap in its own symbol table after the base InitParser has set up the
// defaults.
TEST_F(ParserTest, LongestSymbolInTheTableWins) {
    // A dialect with multi-character symbols, as the filter lexer has.
    class TComparisonParser : public TParser {
    public:
        using TParser::TParser;
        void InitParser() override {
            TParser::InitParser();
            // The table is static because the parser keeps only pointers to it. A local table
            // would leave those pointers dangling once InitParser returns.
            static const TLexemList symbols{{"=", 1}, {">", 2}, {"<", 3}, {">=", 4}, {"<=", 5}, {"<>", 6}};
            // The set of first characters of the symbols tells the lexer which characters may
            // start a table symbol.
            static const TCharSet chars = SymbolFirstChars(symbols);
            // Both pointers are assigned together so that the table and its first-character set
            // describe the same symbols.
            FSymbolLexems = &symbols;
            FSymbolChars = &chars;
        }
    };
    // Traced: "<=>" gives "<=" (5) and then ">" (2), so the longest match is taken with no
    // backtracking to "<" and "=>". '!' is in neither table and comes back as -102.
    EXPECT_EQ(Lex<TComparisonParser>("a<=b<>c<=>d>=e=f!"), (Lexems{{-103, "a"},
                                                                   {5, "<="},
                                                                   {-103, "b"},
                                                                   {6, "<>"},
                                                                   {-103, "c"},
                                                                   {5, "<="},
                                                                   {2, ">"},
                                                                   {-103, "d"},
                                                                   {4, ">="},
                                                                   {-103, "e"},
                                                                   {1, "="},
                                                                   {-103, "f"},
                                                                   {-102, "!"}}));
    // A run whose longer form is unknown stops at the known prefix.
    EXPECT_EQ(Lex<TComparisonParser>("<=="), (Lexems{{5, "<="}, {1, "="}}));
}

// "AND" is added twice, with codes 1 and 9, and lookups of "and" or "AnD" find code 1. A prefix
// such as "orde", a longer word such as "ands" and the empty string are all not found.
TEST(LexemListTest, FindIgnoresCaseOfTheCandidateOnly) {
    const TLexemList list{{"OR", 3}, {"AND", 1}, {"A", 7}, {"AND", 9}, {"ORDER", 4}};
    struct Case {
        const char* Candidate;
        int Code;  // 0: not found
    };
    const std::vector<Case> cases = {{"and", 1},   {"AnD", 1}, {"a", 7},    {"or", 3}, {"orde", 0},
                                     {"order", 4}, {"an", 0},  {"ands", 0}, {"", 0}};
    for (const auto& c : cases) {
        // Find returns a negative index when nothing matches, which the check maps to code 0.
        const int index = list.Find(c.Candidate);
        EXPECT_EQ(index < 0 ? 0 : list[index].Code, c.Code) << c.Candidate;
    }
    // Checks that Add kept the entries ordered by Text, comparing each adjacent pair.
    for (int i = 1; i < list.Count(); ++i) EXPECT_LE(list[i - 1].Text, list[i].Text);
}

// Add rejects codes of zero or below, which includes the negative class codes such as -103 used
// for names. It raises the unit's assertion and leaves the list empty.
TEST(LexemListTest, CodeOfZeroOrLessIsAnAssertion) {
    for (int code : {0, -103}) {
        TLexemList list;
        try {
            // Reaching FAIL means Add accepted the code.
            list.Add("X", code);
            FAIL() << code;
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Text(), "Assertion failure");
            EXPECT_EQ(e.Unit(), "CRParser");
        }
        EXPECT_EQ(list.Count(), 0);
    }
}

// The message gives the character itself and then its code as four hex digits after '$'. The NUL
// case is built with an explicit length so that the character stays in the input.
TEST_F(ParserTest, UnknownCharactersRaiseTheParserMessage) {
    struct Case {
        std::string Input;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {std::string("a \x01", 3), std::string("Parser: The unknown symbol '\x01'  $0001")},
        {std::string("\x7F", 1), std::string("Parser: The unknown symbol '\x7F'  $007F")},
        {std::string("x\0", 2), std::string("Parser: The unknown symbol '") + '\0' + "'  $0000"},
        {std::string("\x0B", 1), std::string("Parser: The unknown symbol '\x0B'  $000B")},
        {std::string("a\x0C", 2), std::string("Parser: The unknown symbol '\x0C'  $000C")},
    };
    for (const auto& c : cases) {
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(c.Input));
        try {
            ReadAll(*p);
            FAIL() << c.Message;
        } catch (const rtl::EAssertionFailed&) {
            FAIL() << "an assertion instead of the parser's message";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // Characters that are unknown inside strings and comments are part of them.
    EXPECT_EQ(Lex<TSQLParser>("'\x01' --\x01"), (Lexems{{-106, "\x01"}, {-108, "--\x01"}}));
}

// LexemPosBeforeLast is the previous GetNext's LastLexemPos. Traced: for "cd", Last is 2 (where
// scanning began, before the two blanks) and BeforeLast is 0. At the end Last and Current are both
// 14, the length of the text.
TEST_F(ParserTest, PositionsOfLexemes) {
    const std::string text = "ab  cd /*x*/ e";
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(text));
    struct Step {
        std::string Text;
        int64_t Last, Current, BeforeLast;
    };
    // Each GetNext starts scanning where the previous one stopped, before blanks and comments.
    const std::vector<Step> steps = {
        {"ab", 0, 2, 0}, {"cd", 2, 6, 0}, {"/*x*/", 6, 12, 2}, {"e", 12, 14, 6}, {"", 14, 14, 12}};
    AnsiString lexem;
    for (const auto& s : steps) {
        p->GetNext(lexem);
        EXPECT_EQ(lexem, s.Text);
        EXPECT_EQ(p->LastLexemPos(), s.Last) << s.Text;
        EXPECT_EQ(p->CurrentPos(), s.Current) << s.Text;
        EXPECT_EQ(p->LexemPosBeforeLast(), s.BeforeLast) << s.Text;
    }
}

TEST_F(ParserTest, LinesAndColumns) {
    struct Case {
        const char* Name;
        std::string Input;
        Configurer Configure;
        int64_t Line, Column, LastLine, LastColumn;  // right after the last lexeme
    };
    const std::vector<Case> cases = {
        {"CR LF and LF", "a\r\nb\nc", {}, 2, 1, 1, 1},
        {"two line feeds", "a\n\nb", {}, 2, 1, 0, 1},
        {"lone CR then CR LF", "a\r\r\nb", {}, 2, 1, 0, 1},
        {"breaks in a block comment", "a/*\n\n*/b", {}, 2, 3, 0, 1},
        {"breaks in strings not counted by default", "'a\nb' c", {}, 0, 7, 0, 5},
        {"breaks in strings counted on request", "'a\nb' c", [](TParser& p) { p.SetCountLinesInQuotes(true); }, 1, 4, 1,
         2},
        {"column after leading blanks", "  \n   xy", {}, 1, 5, 0, 0},
    };
    for (const auto& c : cases) {
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(c.Input));
        if (c.Configure) c.Configure(*p);
        p->SetSkipComments(true);
        // The -1 start values would remain if no lexeme were read, and that would fail every
        // check.
        int64_t line = -1, column = -1, lastLine = -1, lastColumn = -1;
        AnsiString lexem;
        while (p->GetNext(lexem) != lcEnd) {
            line = p->CurrentLine();
            column = p->CurrentColumn();
            lastLine = p->LastLexemLine();
            lastColumn = p->LastLexemColumn();
        }
        EXPECT_EQ(line, c.Line) << c.Name;
        EXPECT_EQ(column, c.Column) << c.Name;
        EXPECT_EQ(lastLine, c.LastLine) << c.Name;
        EXPECT_EQ(lastColumn, c.LastColumn) << c.Name;
    }
}

// After Back, CurrentPos is 1: the spot right after "a" where the WHERE scan began, before the LF.
// The line falls back to 0 as well. Reading again gives the same code and the same line.
TEST_F(ParserTest, BackReturnsTheSameLexemeAndLine) {
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>("a\n  WHERE\nb"));
    AnsiString lexem;
    p->GetNext(lexem);
    EXPECT_EQ(p->GetNext(lexem), lxWHERE);
    const int64_t line = p->CurrentLine();
    p->Back();
    EXPECT_EQ(p->CurrentPos(), 1);
    EXPECT_EQ(p->CurrentLine(), 0);
    EXPECT_EQ(p->GetNext(lexem), lxWHERE);
    EXPECT_EQ(p->CurrentLine(), line);
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, "b");
    EXPECT_EQ(p->CurrentLine(), 2);
}

// ToBegin resets the line and reproduces the first run exactly. SetText replaces the input and
// restarts at position 0.
TEST_F(ParserTest, SetTextAndToBeginStartAgain) {
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>("a\nb"));
    const Lexems first = ReadAll(*p);
    p->ToBegin();
    EXPECT_EQ(p->CurrentLine(), 0);
    EXPECT_EQ(ReadAll(*p), first);
    p->SetText("select 1");
    EXPECT_EQ(p->CurrentPos(), 0);
    EXPECT_EQ(ReadAll(*p), (Lexems{{138, "SELECT"}, {-105, "1"}}));
}

// With the second argument true, SkipTo passes over the FROM inside "(SELECT x FROM a)" and stops
// at the outer FROM, after which "b" follows. Without it, SkipTo stops at the inner FROM. A code
// that never occurs runs to lcEnd.
TEST_F(ParserTest, SkipToCountsBrackets) {
    const std::string sql = "SELECT (SELECT x FROM a) y FROM b WHERE (c)";
    AnsiString lexem;
    {
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(sql));
        EXPECT_EQ(p->SkipTo(lxSELECT), lxSELECT);
        EXPECT_EQ(p->SkipTo(lxFROM, true), lxFROM);
        p->GetNext(lexem);
        EXPECT_EQ(lexem, "b");
        EXPECT_EQ(p->SkipTo(lxORDER, true), lcEnd);
    }
    {
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(sql));
        p->SkipTo(lxSELECT);
        EXPECT_EQ(p->SkipTo(lxFROM), lxFROM);
        p->GetNext(lexem);
        EXPECT_EQ(lexem, "a");
    }
    {
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>("(SELECT 1) WITH q AS (SELECT 2) SELECT 3"));
        // SkipToAny passes over the bracketed SELECT 1 and finds WITH. The next call likewise
        // passes over "(SELECT 2)" and lands on SELECT 3.
        EXPECT_EQ(p->SkipToAny({lxWITH, lxSELECT}), lxWITH);
        EXPECT_EQ(p->SkipToAny({lxSELECT}), lxSELECT);
        p->GetNext(lexem);
        EXPECT_EQ(lexem, "3");
        EXPECT_EQ(p->SkipToAny({lxSELECT}), lcEnd);
    }
    {
        // Brackets inside strings and quoted names do not count.
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>("x '(' \"(\" FROM t"));
        // The '(' inside the string and the one inside the quoted name do not count, so the depth
        // stays 0 and FROM is found.
        EXPECT_EQ(p->SkipTo(lxFROM, true), lxFROM);
    }
}

// The depth follows only brackets read as unknown symbols: the generic parser's brackets are table
// symbols (8 and 9) and leave it at 0, the SQL dialect's are unknown symbols and count.
TEST_F(ParserTest, SkipToCountsOnlyBracketsReadAsUnknownSymbols) {
    const struct {
        bool sqlDialect;
        const char* text;
        int code;
        int result;
        int64_t stopsAt;
    } cases[] = {
        {false, "a ( ; ) ; b", 17, 17, 5},
        {true, "a ( ; ) ; b", lxSemicolon, lxSemicolon, 9},
        {false, "(a AND b) AND c", 29, 29, 6},
        {true, "( x FROM t", lxFROM, lcEnd, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A plain TParser is used for the non-SQL cases, so the same text shows both ways of
        // treating brackets.
        rtl::TOwnedPtr<TParser> p(c.sqlDialect ? rtl::Create<TSQLParser>(c.text) : rtl::Create<TParser>(c.text));
        // Traced: in SQL, "a ( ; ) ; b" passes over the bracketed ';' and stops after the second
        // one, at position 9. "( x FROM t" never closes its bracket, so FROM is passed over at
        // depth 1 and the scan runs to the end, position 10.
        EXPECT_EQ(p->SkipTo(c.code, true), c.result);
        EXPECT_EQ(p->CurrentPos(), c.stopsAt);
    }
    // In the generic parser the brackets leave the depth at 0, so SkipToAny stops right after the
    // first ';', at position 3.
    rtl::TOwnedPtr<TParser> p(rtl::Create<TParser>("( ; ) ! ;"));
    const int codes[] = {17};
    EXPECT_EQ(p->SkipToAny(codes), 17);
    EXPECT_EQ(p->CurrentPos(), 3);
}

// The ':' marks inside the string, the block comment and the line comment are passed over, so the
// first hit is the one before "z". ScanForWord leaves the parser right after the matched lexeme,
// which is why the next GetNext reads "z".
TEST_F(ParserTest, ScanForWordFindsParametersOutsideStringsAndComments) {
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>("a = ':x' /* :y */ -- :w\n and b = :z or c = ::v"));
    AnsiString lexem;
    EXPECT_TRUE(p->ScanForWord(":"));
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, "z");
    EXPECT_TRUE(p->ScanForWord(":"));
    // Position 44 is right after the first ':' of "::v". The next scan matches the second ':', and
    // "v" follows it.
    EXPECT_EQ(p->CurrentPos(), 44);
    EXPECT_TRUE(p->ScanForWord(":"));
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_FALSE(p->ScanForWord(":"));

    struct Case {
        std::string Text, Word;
        bool Found;
    };
    const std::vector<Case> cases = {
        {"x from y", "FROM", true},  // keywords are not looked up: an identifier matches
        {"x From y", "from", true},  // both sides upper-cased
        {"'from'", "from", false},   // strings never match
        {"a 12 b", "12", true},      // numbers
        {"a<b", "<", true},          // a symbol outside the table
        {"a<>b", "<>", false},       // a two-character word is no single symbol
        {"\"n\"", "\"N\"", true},    // a quoted name as written
        {"select", "", false},
    };
    for (const auto& c : cases) {
        rtl::TOwnedPtr<TParser> q(rtl::Create<TSQLParser>(c.Text));
        EXPECT_EQ(q->ScanForWord(c.Word), c.Found) << c.Text << " / " << c.Word;
    }
}

// CompareClauses gives -1 when the first clause comes earlier, 1 when it comes later, 0 when both
// are equal, and -2 when either code is not a clause. IsNullWord is case-sensitive, so "null" is
// rejected.
TEST_F(ParserTest, SQLDialectPredicates) {
    rtl::TOwnedPtr<TSQLParser> p(rtl::Create<TSQLParser>(""));
    for (int code : {lxWHERE, lxGROUP, lxHAVING, lxUNION, lxINTERSECT, lxMINUS, lxORDER})
        EXPECT_TRUE(p->IsClauseCode(code)) << code;
    for (int code : {lxSELECT, lxFROM, lxLIMIT, 129, lcIdent}) EXPECT_FALSE(p->IsClauseCode(code)) << code;

    struct Case {
        int A, B, Result;
    };
    const std::vector<Case> cases = {{lxWHERE, lxORDER, -1},     {lxORDER, lxWHERE, 1},   {lxGROUP, lxGROUP, 0},
                                     {lxUNION, lxINTERSECT, -1}, {lxSELECT, lxWHERE, -2}, {lxWHERE, lxLIMIT, -2}};
    for (const auto& c : cases) EXPECT_EQ(p->CompareClauses(c.A, c.B), c.Result) << c.A << " " << c.B;

    EXPECT_TRUE(p->IsSelectModifier(lxALL));
    EXPECT_TRUE(p->IsSelectModifier(lxDISTINCT));
    EXPECT_FALSE(p->IsSelectModifier(lxSELECT));
    EXPECT_TRUE(p->IsNullWord("NULL"));
    EXPECT_FALSE(p->IsNullWord("null"));
    EXPECT_TRUE(p->IsNonStringLexeme(lcIdent));
    EXPECT_FALSE(p->IsNonStringLexeme(lcString));
}

// The subclass empties FClauses after the dialect's own InitParser has filled it, and IsClauseCode
// then raises the unit's assertion instead of answering.
TEST_F(ParserTest, ClauseTestWithoutClausesIsAnAssertion) {
    class TNoClauses : public TSQLParser {
    public:
        using TSQLParser::TSQLParser;
        void InitParser() override {
            TSQLParser::InitParser();
            // The clearing comes after the base call, which would otherwise refill the list.
            FClauses.clear();
        }
    };
    rtl::TOwnedPtr<TNoClauses> p(rtl::Create<TNoClauses>("x"));
    EXPECT_THROW(p->IsClauseCode(lxWHERE), rtl::EAssertionFailed);
}

TEST_F(ParserTest, ClassReferencesCreateInitialisedParsers) {
    // The class reference creates a fully initialised TSQLParser. Its brackets come back as -102,
    // the dialect's unknown symbols, which shows the dialect's tables are in use.
    const TParserClass& cls = TSQLParser::StaticClass();
    EXPECT_TRUE(cls.InheritsFrom(&TParser::StaticClass()));
    EXPECT_STREQ(cls.ClassName(), "TSQLParser");
    rtl::TOwnedPtr<TParser> p(cls.Create("select (x)"));
    EXPECT_STREQ(p->ClassName(), "TSQLParser");
    EXPECT_EQ(ReadAll(*p), (Lexems{{138, "SELECT"}, {-102, "("}, {-103, "x"}, {-102, ")"}}));

    // A parser made without the second phase initialises itself before its first use.
    TSQLParser bare("select");
    // This switch is set before the deferred initialisation runs and still holds afterwards:
    // SELECT is recognised and keeps its lower-case spelling.
    bare.SetUpperCaseKeywords(false);
    AnsiString lexem;
    EXPECT_EQ(bare.GetNext(lexem), lxSELECT);
    EXPECT_EQ(lexem, "select");
}

// --- stream sources ---

std::unique_ptr<rtl::TMemoryStream> StreamOf(const rtl::TBytes& bytes, const std::string& prefix = {}) {
    // The prefix is written ahead of the data and the stream is positioned after it, so the parser
    // starts mid-stream. StreamPosOf and ToBegin are checked against that offset.
    auto s = std::make_unique<rtl::TMemoryStream>();
    s->Write(prefix.data(), static_cast<int64_t>(prefix.size()));
    s->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    s->SetPosition(static_cast<int64_t>(prefix.size()));
    return s;
}

// Adds the start position, line and column to each lexeme, so a stream-fed run can be compared
// with a string-fed one in full.
struct Trace {
    int Code;
    std::string Text;
    int64_t Last, Line, Column;
    friend bool operator==(const Trace&, const Trace&) = default;
};

// Unlike ReadAll, this has no cap. It is used only on parsers whose input is known to end.
std::vector<Trace> TraceAll(TParser& p) {
    std::vector<Trace> result;
    AnsiString text;
    for (int code = p.GetNext(text); code != lcEnd; code = p.GetNext(text))
        result.push_back({code, text, p.LastLexemPos(), p.CurrentLine(), p.CurrentColumn()});
    return result;
}

// A 1251 text of several blocks with names, strings and comments that cross block boundaries.
std::string LongScript() {
    // Each statement holds a 1251 name, a string with CR LF and a block comment of 0 to 96 stars.
    // The varying length moves the block boundaries to different points in names, strings and
    // comments, and the loop stops once the text reaches 200,000 bytes.
    const std::string name = Ansi(u8"поле");
    std::string text;
    for (int i = 0; text.size() < 200000; ++i) {
        text += "SELECT " + name + std::to_string(i) + ", 'str\r\n" + name + "' FROM t WHERE x = :p" +
                std::to_string(i) + " /* c\n" + std::string(static_cast<size_t>(i % 97), '*') + " */\r\n";
        if (i % 50 == 0) text += std::string(70000, ' ');  // a blank run longer than a block
    }
    return text;
}

TEST_F(ParserTest, StreamsReadAsTheSameTextInEveryEncoding) {
    const std::string text = LongScript();
    rtl::TOwnedPtr<TParser> memory(rtl::Create<TSQLParser>(text));
    memory->SetSkipBlanks(false);
    memory->SetCountLinesInQuotes(true);  // streams always count lines in quotes
    // The string-fed parser gives the reference trace, with blanks kept so that every character of
    // the text is covered by some lexeme.
    const auto expected = TraceAll(*memory);
    ASSERT_GT(expected.size(), 1000u);

    struct Case {
        const char* Name;
        const Encoding* Enc;
    };
    const std::vector<Case> cases = {{"ANSI", Encoding::AnsiInstance()},
                                     {"UTF-8", Encoding::Utf8Instance()},
                                     {"UTF-16", Encoding::UnicodeInstance()}};
    for (const auto& c : cases) {
        // Each encoding turns the same 1251 text into its own bytes after the 4-byte "junk"
        // prefix. Positions count characters, so the reference trace must match for ANSI, UTF-8
        // and UTF-16 alike.
        auto stream = StreamOf(c.Enc->AnsiToBytes(text), "junk");
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(stream.get(), c.Enc));
        p->SetSkipBlanks(false);
        const auto got = TraceAll(*p);
        ASSERT_EQ(got.size(), expected.size()) << c.Name;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(got[i] == expected[i]) << c.Name << " lexeme " << i << ": " << got[i].Text;
        // Stream positions are the stream's bytes: from where the parser started to the end.
        EXPECT_EQ(p->StreamPosOf(0), 4) << c.Name;
        EXPECT_EQ(p->StreamPosOf(p->CurrentPos()), stream->Size()) << c.Name;
        // ToBegin reads the stream again from where the parser started.
        p->ToBegin();
        AnsiString lexem;
        EXPECT_EQ(p->GetNext(lexem), lxSELECT) << c.Name;
    }
}

TEST_F(ParserTest, CharacterSplitByABlockBoundary) {
    // Each text puts a multi-byte character across the end of the first 65,536-byte block.
    const std::string ya = Utf8(u8"я");          // two bytes; 1251 0xFF
    const std::string euro = Utf8(u8"€");        // three bytes; 1251 0x88
    const std::u16string smile = u"\U0001F600";  // a surrogate pair; no 1251 character
    // Builds little-endian UTF-16, low byte first.
    auto utf16 = [](const std::u16string& w) {
        rtl::TBytes bytes;
        for (char16_t c : w) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        return bytes;
    };
    auto bytesOf = [](const std::string& s) { return rtl::TBytes(s.begin(), s.end()); };
    struct Case {
        const char* Name;
        const Encoding* Enc;
        rtl::TBytes Bytes;
        Lexems Expected;
    };
    // A block holds 65,536 bytes. With 65,535 'a' bytes in front, the first byte of the two-byte
    // letter is the last byte of the first block. The decoded letter still joins the name as a
    // single 1251 byte.
    const std::vector<Case> cases = {
        {"UTF-8 two bytes",
         Encoding::Utf8Instance(),
         bytesOf(std::string(65535, 'a') + ya + " b"),
         {{-103, std::string(65535, 'a') + "\xFF"}, {-103, "b"}}},
        {"UTF-8 three bytes, one in the first block",
         Encoding::Utf8Instance(),
         bytesOf(std::string(65535, 'a') + euro + "b"),
         {{-103, std::string(65535, 'a') + "\x88" + "b"}}},
        {"UTF-8 three bytes, two in the first block",
         Encoding::Utf8Instance(),
         bytesOf(std::string(65534, 'a') + euro + "b"),
         {{-103, std::string(65534, 'a') + "\x88" + "b"}}},
        {"UTF-16 surrogate pair",
         Encoding::UnicodeInstance(),
         utf16(std::u16string(32767, u'a') + smile + u" b"),
         {{-103, std::string(32767, 'a')}, {-102, "?"}, {-103, "b"}}},
    };
    for (const auto& c : cases) {
        auto stream = StreamOf(c.Bytes);
        rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(stream.get(), c.Enc));
        EXPECT_EQ(ReadAll(*p), c.Expected) << c.Name;
    }
    // Positions count characters of the text, not bytes of the stream.
    auto stream = StreamOf(bytesOf(std::string(65535, 'a') + ya + " b"));
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(stream.get(), Encoding::Utf8Instance()));
    AnsiString lexem;
    p->GetNext(lexem);
    // The two-byte letter counts as one character, so the name ends at 65,535 + 1 = 65,536.
    EXPECT_EQ(p->CurrentPos(), 65536);
    p->GetNext(lexem);
    EXPECT_EQ(p->LastLexemPos(), 65536);
    EXPECT_EQ(p->CurrentPos(), 65538);
    // A stream position is exact where a block's text begins and at the end, in between spread
    // over the block's bytes.
    EXPECT_EQ(p->StreamPosOf(65534), 65534);
    EXPECT_EQ(p->StreamPosOf(65535), 65535);
    EXPECT_EQ(p->StreamPosOf(65536), 65536);
    // At the end, text position 65,538 maps to byte 65,539, the stream's size, because the letter
    // took two bytes.
    EXPECT_EQ(p->StreamPosOf(65538), 65539);
}

TEST_F(ParserTest, ReadingBeforeTheRetainedTextIsAnAssertion) {
    class TProbe : public TSQLParser {
    public:
        using TSQLParser::TSQLParser;
        // Exposes the protected CharAt so the test can probe which positions the parser still
        // holds.
        char At(int64_t pos) { return CharAt(pos); }
    };
    const std::string text = std::string(200000, 'x') + " y " + std::string(100000, 'z');
    auto stream = StreamOf(rtl::TBytes(text.begin(), text.end()));
    rtl::TOwnedPtr<TProbe> p(rtl::Create<TProbe>(stream.get(), nullptr));
    AnsiString lexem;
    p->GetNext(lexem);
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, "y");
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem.size(), 100000u);
    // The scan for the z run began at 200,002, the blank after "y".
    EXPECT_EQ(p->LastLexemPos(), 200002);
    EXPECT_EQ(p->At(200002), ' ');  // the last GetNext started there: still held
    // Position 0 lies before the text the parser still holds after reading 300,000 bytes, so
    // CharAt raises the unit's assertion.
    EXPECT_THROW(p->At(0), rtl::EAssertionFailed);
}

// An empty stream, an empty text and a text of only blanks and line breaks all give lcEnd on the
// first read.
TEST_F(ParserTest, EmptyStreamAndEmptyText) {
    rtl::TMemoryStream stream;
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(&stream, nullptr));
    EXPECT_TRUE(ReadAll(*p).empty());
    EXPECT_TRUE(Lex<TSQLParser>("").empty());
    EXPECT_TRUE(Lex<TSQLParser>(" \r\n\t").empty());
}

}  // namespace
}  // namespace store
