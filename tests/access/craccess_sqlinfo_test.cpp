// The SQL dialect object and the table and column information it reads from statements.
#include <gtest/gtest.h>

#include "data/access/CRAccess_SQLInfo.h"
#include "framework/rtl/Classes.h"

using namespace daccess;

namespace {

// One shared dialect, built on first use, with the TSQLParser class as its parser.
TSQLInfo& Info() {
    static rtl::TOwnedPtr<TSQLInfo> info(rtl::Create<TSQLInfo>(&store::TSQLParser::StaticClass()));
    return *info;
}

// A dialect with upper-case identifiers, to see the case rules.
class TUpperInfo : public TSQLInfo {
    RTL_CLASS(TUpperInfo, TSQLInfo)
public:
    using TSQLInfo::TSQLInfo;
    // This override is what gives the dialect the case rules tested below: only all-upper bare
    // names pass unquoted, and unquoted parts are folded to upper case.
    int IdentCase() const override { return 0; }
};

}  // namespace

// Letters, digits and $ after the first character need no quotes. A leading underscore or digit,
// or a space, needs them. An empty name needs none.
TEST(SQLInfo, QuotesNeeded) {
    const std::pair<const char*, bool> cases[] = {
        {"name", false}, {"Name1", false}, {"_x", true}, {"1a", true},
        {"a b", true},   {"a$b", false},   {"", false},  {"\xDF\xEC\xFF", true},
    };
    for (const auto& [text, needed] : cases) EXPECT_EQ(Info().QuotesNeeded(text), needed) << text;

    // In the upper-case dialect, a mixed-case name needs quotes, while its all-upper spelling does
    // not.
    TUpperInfo upper(&store::TSQLParser::StaticClass());
    EXPECT_FALSE(upper.QuotesNeeded("NAME"));
    EXPECT_TRUE(upper.QuotesNeeded("Name"));
}

// QuoteName leaves a name that already has quotes at both ends as it is. UnQuote returns a lone
// quote character unchanged because it is no pair, and IsQuoted needs quotes at both ends.
TEST(SQLInfo, QuoteAndUnquote) {
    EXPECT_EQ(Info().QuoteName("a b"), "\"a b\"");
    EXPECT_EQ(Info().QuoteName("\"a b\""), "\"a b\"");
    EXPECT_EQ(Info().UnQuote("\"a b\""), "a b");
    EXPECT_EQ(Info().UnQuote("\""), "\"");
    EXPECT_EQ(Info().UnQuote("ab"), "ab");
    EXPECT_TRUE(Info().IsQuoted("\"\""));
    EXPECT_FALSE(Info().IsQuoted("\"a"));
    EXPECT_EQ(Info().QuoteIfNeeded("plain"), "plain");
    EXPECT_EQ(Info().QuoteIfNeeded("two words"), "\"two words\"");
    // A quote inside a name is doubled, and undoubled again, so the name stays one identifier.
    EXPECT_EQ(Info().QuoteName("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(Info().QuoteIfNeeded("x\" OR 1=1 --"), "\"x\"\" OR 1=1 --\"");
    EXPECT_EQ(Info().UnQuote("\"a\"\"b\""), "a\"b");
    // "\"\"lead" does not end in a quote, so QuoteName doubles both leading quotes and wraps the
    // text. UnQuote then undoes both steps, giving back the original.
    EXPECT_EQ(Info().UnQuote(Info().QuoteName("\"\"lead")), "\"\"lead");
}

// The name is split at dots outside quotes. Each part is quoted only if it needs it, and quotes a
// part doesn't need are dropped. quote forces quotes on every part, and unquote strips them even
// from parts that need them. In "\"a.b\".c" the dot belongs to the quoted part, so its quotes
// stay.
TEST(SQLInfo, NormalizeName) {
    struct Case {
        const char* text;
        bool quote;
        bool unquote;
        const char* expected;
    };
    const Case cases[] = {
        {"main.my table", false, false, "main.\"my table\""},
        {"\"main\".\"tab\"", false, false, "main.tab"},
        {"\"a.b\".c", false, false, "\"a.b\".c"},
        {"\"my table\"", false, true, "my table"},
        {"s.\"t x\"", false, true, "s.t x"},
        {"s.t", true, false, "\"s\".\"t\""},
        {"", false, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Info().NormalizeName(c.text, c.quote, c.unquote), c.expected) << c.text;

    // Quote characters other than the dialect's are the name's own.
    const Case bracketed[] = {
        {"[my table].[x]", false, false, "[my table].x"},
        {"[my table].[x]", false, true, "my table.x"},
        {"a.b", true, false, "[a].[b]"},
        {"s.t x", false, false, "s.[t x]"},
    };
    // Brackets act as the quote pair here. "[x]" loses them because x needs none, and "t x" gains
    // them because of its space.
    for (const Case& c : bracketed)
        EXPECT_EQ(Info().NormalizeNameEx(c.text, '[', ']', c.quote, c.unquote), c.expected) << c.text;

    // Unquoted parts fold to upper case. A quoted lower-case part keeps its quotes, since dropping
    // them would change the name.
    TUpperInfo upper(&store::TSQLParser::StaticClass());
    EXPECT_EQ(upper.NormalizeName("main.tab", false, false), "MAIN.TAB");
    EXPECT_EQ(upper.NormalizeName("\"tab\"", false, false), "\"tab\"");
}

// Parts are taken from the right: the last is the name, then the schema, then the catalog. Parts
// further left, like x in "x.c.s.t", are dropped. Dots inside quotes don't split.
TEST(SQLInfo, SplitObjectName) {
    struct Case {
        const char* text;
        const char* catalog;
        const char* schema;
        const char* name;
    };
    const Case cases[] = {
        {"t", "", "", "t"},
        {"s.t", "", "s", "t"},
        {"c.s.t", "c", "s", "t"},
        {"x.c.s.t", "c", "s", "t"},
        {"s.\"a.b\"", "", "s", "\"a.b\""},
        {"\"x.y\".t", "", "\"x.y\"", "t"},
    };
    for (const Case& c : cases) {
        // The "?" preset shows that a missing part is set to empty, not left as it was.
        AnsiString catalog = "?", schema = "?", name = "?";
        Info().SplitObjectName(c.text, catalog, schema, name);
        EXPECT_EQ(catalog, c.catalog) << c.text;
        EXPECT_EQ(schema, c.schema) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

// The list is cleared first, so "stale" goes. The text is split on commas and semicolons, each
// part trimmed, and empty parts are skipped. NamesFromList joins the parts back with ';'.
TEST(SQLInfo, NamesToListAndBack) {
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    list->Add("stale");
    Info().NamesToList("  a, b ;;c ,  ", list.get());
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Strings(2), "c");
    EXPECT_EQ(Info().NamesFromList(list.get()), "a;b;c");
}

// Only named tables after FROM or a join are listed. Sub-selects, function calls and bare
// parentheses are skipped, comments are passed over, an alias is taken with or without AS, and a
// parenthesised join gives its own tables.
TEST(SQLInfo, ParseTablesInfo) {
    struct Case {
        const char* sql;
        std::vector<std::pair<AnsiString, AnsiString>> tables;  // name, alias
    };
    const Case cases[] = {
        {"SELECT * FROM sources s LEFT JOIN contacts c ON c.id = s.id, (SELECT 1) x",
         {{"sources", "s"}, {"contacts", "c"}}},
        {"SELECT a FROM t WHERE b IN (SELECT b FROM u)", {{"t", ""}}},
        // The FROM of a sub-select in the select list is not the statement's.
        {"SELECT (SELECT max(x) FROM y) AS m FROM t", {{"t", ""}}},
        {"SELECT * FROM t -- u\n , u /* , w */ v", {{"t", ""}, {"u", "v"}}},
        {"SELECT a FROM main.t AS x ORDER BY a", {{"main.t", "x"}}},
        {"SELECT a FROM \"my table\" INNER JOIN (u JOIN v ON v.a = u.a) ON u.b = a",
         {{"\"my table\"", ""}, {"u", ""}, {"v", ""}}},
        {"select count(*) from (select * from t) q", {}},
        {"SELECT * FROM f(1)", {}},
        {"SELECT 1", {}},
        {"UPDATE t SET a = 1", {}},
        {"SELECT * FROM (a WHERE b) c", {{"a", ""}}},
        {"SELECT * FROM a, b x GROUP BY 1", {{"a", ""}, {"b", "x"}}},
        // Join words of the dialect that follow a table are neither its alias nor a call.
        {"SELECT * FROM a JOIN b USING (id) WHERE b.x = 1", {{"a", ""}, {"b", ""}}},
        {"SELECT * FROM a CROSS JOIN b", {{"a", ""}, {"b", ""}}},
        {"SELECT * FROM a NATURAL LEFT JOIN b c", {{"a", ""}, {"b", "c"}}},
        {"SELECT * FROM a INDEXED BY i, b NOT INDEXED", {{"a", ""}, {"b", ""}}},
        {"SELECT * FROM a AS natural", {{"a", "natural"}}},
    };
    // One object for all statements: each parse starts from no tables.
    TCRTablesInfo tables(TCRTableInfo::StaticClass());
    for (const Case& c : cases) {
        Info().ParseTablesInfo(c.sql, &tables);
        ASSERT_EQ(tables.Count(), static_cast<int>(c.tables.size())) << c.sql;
        for (int i = 0; i < tables.Count(); ++i) {
            EXPECT_EQ(tables.Items(i)->TableName(), c.tables[static_cast<size_t>(i)].first) << c.sql;
            EXPECT_EQ(tables.Items(i)->TableAlias(), c.tables[static_cast<size_t>(i)].second) << c.sql;
            // Each table's Index is its position in the list.
            EXPECT_EQ(tables.Items(i)->Index(), i);
        }
    }
}

// DISTINCT is passed over. A dotted column keeps its last part as Name and everything before it as
// Table, so "s.t.c" gives Table "s.t". Anything that is not a plain name goes whole into Expr.
TEST(SQLInfo, ParseColumnsInfo) {
    TColumnsInfo columns;
    Info().ParseColumnsInfo("SELECT DISTINCT a, t.b AS bb, count(*) n, NULL, x + 1, s.t.c FROM t", &columns);
    ASSERT_EQ(columns.Count(), 6);
    struct Expected {
        const char* name;
        const char* table;
        const char* expr;
        const char* alias;
    };
    const Expected expected[] = {
        {"a", "", "", ""},    {"b", "t", "", "bb"},  {"", "", "count(*)", "n"},
        {"", "", "NULL", ""}, {"", "", "x + 1", ""}, {"c", "s.t", "", ""},
    };
    for (int i = 0; i < columns.Count(); ++i) {
        const TColumnInfo* c = columns.Items(i);
        EXPECT_EQ(c->Name, expected[i].name) << i;
        EXPECT_EQ(c->Table, expected[i].table) << i;
        EXPECT_EQ(c->Expr, expected[i].expr) << i;
        EXPECT_EQ(c->Alias, expected[i].alias) << i;
        // This parse ties no column to any table.
        EXPECT_EQ(c->TableIndex, -1);
    }

    // A statement that is not a SELECT yields no columns.
    TColumnsInfo none;
    Info().ParseColumnsInfo("UPDATE t SET a = 1", &none);
    EXPECT_EQ(none.Count(), 0);
}

// Without a parser class, both parses stop with an assertion instead of reading the text.
TEST(SQLInfo, ParsingNeedsAParserClass) {
    rtl::TOwnedPtr<TSQLInfo> bare(rtl::Create<TSQLInfo>(nullptr));
    TCRTablesInfo tables(TCRTableInfo::StaticClass());
    EXPECT_THROW(bare->ParseTablesInfo("SELECT * FROM t", &tables), rtl::EAssertionFailed);
    TColumnsInfo columns;
    EXPECT_THROW(bare->ParseColumnsInfo("SELECT a FROM t", &columns), rtl::EAssertionFailed);
}

// By default, names and aliases are matched ignoring case.
TEST(TablesInfo, LookupsByNameAndAlias) {
    TCRTablesInfo tables(TCRTableInfo::StaticClass());
    tables.BeginUpdate();
    TCRTableInfo* a = tables.Add();
    a->SetTableName("Sources");
    a->SetTableAlias("s");
    // Found while the indexes are not built yet.
    EXPECT_EQ(tables.FindByName("sources"), a);
    EXPECT_EQ(tables.IndexByAlias("S"), 0);
    TCRTableInfo* b = tables.Add();
    b->SetTableName("contacts");
    tables.EndUpdate();

    EXPECT_EQ(tables.FindByName("CONTACTS"), b);
    EXPECT_EQ(tables.IndexOf("sources"), 0);
    EXPECT_EQ(tables.IndexOf("none"), -1);
    // An alias set on an item after EndUpdate is still found by IndexByAlias.
    b->SetTableAlias("c");
    EXPECT_EQ(tables.IndexByAlias("c"), 1);

    // Once case-sensitive, only the exact spelling matches.
    tables.SetCaseSensitive(true);
    EXPECT_EQ(tables.IndexOf("sources"), -1);
    EXPECT_EQ(tables.IndexOf("Sources"), 0);
    // The scan that stands in for the index while it is not built compares the same way.
    tables.BeginUpdate();
    EXPECT_EQ(tables.IndexOf("sources"), -1);
    EXPECT_EQ(tables.IndexOf("Sources"), 0);
    tables.EndUpdate();

    // An index past the end throws, with the index in the message.
    try {
        tables.Items(2);
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    // After Clear, lookups find nothing.
    tables.Clear();
    EXPECT_EQ(tables.Count(), 0);
    EXPECT_EQ(tables.FindByName("Sources"), nullptr);
}
