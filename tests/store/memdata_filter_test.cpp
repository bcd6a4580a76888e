// Filter expressions: parsing, evaluation against the store's rows and the wildcard matcher.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/store/DAConsts.h"
#include "data/store/MemData_Filter.h"
#include "framework/rtl/SysUtils.h"
#include "memdata_sortfilter_fixture.h"

using namespace sortfiltertest;
using rtl::Variant;

namespace {

// The columns cover narrow, wide and heap text, a float, an integer, two dates and a name with a
// space, which filters must write in brackets.
std::vector<TCol> FilterCols() {
    return {{u"ID", mdtInt32, 4},
            {u"NAME", mdtString, 31, 30},
            {u"PRICE", mdtFloat, 8},
            {u"QTY", mdtInt32, 4},
            {u"D", mdtDate, 8},
            {u"Order Date", mdtDate, 8},
            {u"WNAME", mdtWideString, 42, 20},
            {u"ENAME", mdtExtString, 8}};
}

// Rows and filter constants both go through rtl::StrToDate, so they read a date the same way.
Variant Day(const char* text) { return Variant::FromDate(rtl::StrToDate(text)); }

// The rows include a null name (4), an empty name (5), a quote inside the text (6), a name that is
// itself a wildcard pattern (9) and Cyrillic text (10). Only rows 1, 2, 3 and 5 have a D value,
// and row 2's PRICE is null.
void FillRows(TStore& s) {
    const Variant null = Variant::Null();
    s.Add({1, V(u8"abc"), 10.0, 5, Day("01.01.2014"), Day("01.01.2014"), Variant(u"abc"), V(u8"abc")});
    s.Add({2, V(u8"xabcx"), null, -5, Day("01.02.2014"), Day("02.02.2014"), null, null});
    s.Add({3, V(u8"ABC"), 20.0, 0, Day("15.03.2014"), null, Variant(u"ABC"), V(u8"ABC")});
    s.Add({4, null, 5.0, 5, null, null, null, null});
    s.Add({5, V(u8""), 30.0, 7, Day("01.02.2014"), Day("01.03.2014"), Variant(u""), V(u8"")});
    s.Add({6, V(u8"O'Brien"), 1.0, 2, null, null, null, null});
    s.Add({7, V(u8"aXc"), 2.0, 3, null, null, null, null});
    s.Add({8, V(u8"ac"), 3.0, 4, null, null, null, null});
    s.Add({9, V(u8"*abc*"), 4.0, 1, null, null, null, null});
    s.Add({10, V(u8"Большой Текст"), 6.0, 1, null, null, null, V(u8"Большой Текст")});
}

// Sets both options, installs the text and applies it again, returning the ids of the rows still
// visible.
std::vector<int> Filtered(TStore& s, const AnsiString& filter, bool ci = false, bool noPartial = false) {
    s.FilterCaseInsensitive = ci;
    s.FilterNoPartialCompare = noPartial;
    s.SetFilterText(filter);
    s.FilterUpdated();
    return s.Ids();
}

struct TFilterCase {
    AnsiString Filter;
    bool CaseInsensitive;
    bool NoPartial;
    std::vector<int> Ids;
};

}  // namespace

TEST(MemDataFilter, ExpressionsSelectRows) {
    // With partial comparison off, '*abc*' is plain text, and only row 9 holds it literally. Row
    // 5's empty name counts as null unless partial comparison is off. PRICE = NULL selects the
    // null row, while PRICE > NULL selects none. QTY > PRICE compares two fields on each row: 2 >
    // 1, 3 > 2 and 4 > 3 hold for rows 6 to 8. AND binds tighter, so the lowercase OR case gives
    // rows 9 and 10 plus row 6.
    const TFilterCase cases[] = {
        // Equality with text is a wildcard match unless partial comparison is off.
        {"NAME = '*abc*'", false, false, {1, 2, 9}},
        {"NAME = '*abc*'", true, false, {1, 2, 3, 9}},
        {"NAME = '*abc*'", false, true, {9}},
        {"NAME = \"*abc*\"", false, false, {1, 2, 9}},
        {"NAME = 'abc'", false, false, {1}},
        {"NAME = 'abc'", true, false, {1, 3}},
        {"NAME LIKE 'a_c'", false, false, {1, 7}},
        {"NAME LIKE 'a%'", false, false, {1, 7, 8}},
        {"NAME NOT LIKE '*b*'", false, false, {3, 4, 5, 6, 7, 8, 10}},
        {"NAME <> 'abc'", false, false, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"NAME = 'O''Brien'", false, false, {6}},
        {"NAME = " + A(u8"\"*текст*\""), true, false, {10}},
        {"NAME = " + A(u8"\"*Текст*\""), false, false, {10}},
        {"NAME = " + A(u8"\"*текст*\""), false, false, {}},
        // The same through wide and heap text fields.
        {"WNAME = '*b*'", false, false, {1}},
        {"WNAME = '*b*'", true, false, {1, 3}},
        {"ENAME = '*b*'", true, false, {1, 3}},
        {"ENAME LIKE " + A(u8"'%ТЕКСТ'"), true, false, {10}},
        // Nulls.
        {"PRICE > NULL", false, false, {}},
        {"PRICE IS NULL", false, false, {2}},
        {"PRICE IS NOT NULL", false, false, {1, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"NAME IS NULL", false, false, {4, 5}},
        {"NAME IS NULL", false, true, {4}},
        {"NAME IS NOT NULL", false, false, {1, 2, 3, 6, 7, 8, 9, 10}},
        {"PRICE = NULL", false, false, {2}},
        // Numbers and comparisons.
        {"QTY = -5", false, false, {2}},
        {"QTY = 5", false, false, {1, 4}},
        {"QTY >= 5", false, false, {1, 4, 5}},
        {"QTY < 0", false, false, {2}},
        {"PRICE <= 3", false, false, {6, 7, 8}},
        {"PRICE > 4,5", false, false, {1, 3, 4, 5, 10}},
        {"PRICE < +2", false, false, {6}},
        {"QTY > PRICE", false, false, {6, 7, 8}},
        // Dates against text.
        {"D >= '01.02.2014'", false, false, {2, 3, 5}},
        {"D = '01.02.2014'", false, false, {2, 5}},
        {"[Order Date] >= '01.02.2014'", false, false, {2, 5}},
        // Precedence: NOT binds one factor, AND before OR.
        {"NOT (QTY = 5 OR QTY = 0)", false, false, {2, 5, 6, 7, 8, 9, 10}},
        {"NOT QTY = 5 OR QTY = 0", false, false, {2, 3, 5, 6, 7, 8, 9, 10}},
        {"QTY = 5 AND (PRICE = 10 OR PRICE = 5)", false, false, {1, 4}},
        {"QTY = 5 AND PRICE = 10 OR QTY = 0", false, false, {1, 3}},
        {"QTY = 1 or qty = 2 and price = 1", false, false, {6, 9, 10}},
        {"TRUE", false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"NOT TRUE OR FALSE", false, false, {}},
        {"QTY = 7 /* seven */", false, false, {5}},
        // Blank text installs nothing.
        {"", false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {" \t ", false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    // A fresh store for each case keeps options and filters from carrying over.
    for (const TFilterCase& c : cases) {
        TStore s(FilterCols());
        FillRows(s);
        EXPECT_EQ(Filtered(s, c.Filter, c.CaseInsensitive, c.NoPartial), c.Ids)
            << rtl::AnsiToUTF8(c.Filter) << " ci=" << c.CaseInsensitive << " nopartial=" << c.NoPartial;
        // The record count follows the filter, not the number of stored rows.
        EXPECT_EQ(s.GetRecordCount(), static_cast<int>(c.Ids.size())) << rtl::AnsiToUTF8(c.Filter);
    }
}

TEST(MemDataFilter, ParsedTree) {
    TStore s(FilterCols());
    s.SetFilterText("NOT (QTY = 5 OR [Order Date] IS NOT NULL) AND NAME LIKE 'x'");
    const TExpressionNode* root = s.FilterExpression();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->NodeType, ntAnd);
    const TExpressionNode* no = root->LeftOperand;
    ASSERT_EQ(no->NodeType, ntNot);
    // NOT is unary: its operand sits on the left and the right stays empty.
    EXPECT_EQ(no->RightOperand, nullptr);
    const TExpressionNode* orNode = no->LeftOperand;
    ASSERT_EQ(orNode->NodeType, ntOr);
    EXPECT_EQ(orNode->LeftOperand->NodeType, ntEqual);
    EXPECT_EQ(orNode->LeftOperand->LeftOperand->FieldDesc->Name, u"QTY");
    // A plain integer constant is kept as a 64-bit integer.
    EXPECT_EQ(orNode->LeftOperand->RightOperand->Value.VType(), rtl::varInt64);
    const TExpressionNode* isNotNull = orNode->RightOperand;
    // IS NOT NULL is stored as an inequality against a null constant.
    EXPECT_EQ(isNotNull->NodeType, ntNoEqual);
    EXPECT_EQ(isNotNull->LeftOperand->FieldDesc->Name, u"Order Date");
    EXPECT_TRUE(isNotNull->RightOperand->Value.IsNull());
    EXPECT_EQ(root->RightOperand->NodeType, ntLike);

    // A signed constant, and one too large for 64 bits, both become doubles.
    s.SetFilterText("QTY = -5");
    EXPECT_EQ(s.FilterExpression()->RightOperand->Value.VType(), rtl::varDouble);
    EXPECT_EQ(s.FilterExpression()->RightOperand->Value.AsDouble(), -5.0);
    s.SetFilterText("QTY <> 99999999999999999999");
    EXPECT_EQ(s.FilterExpression()->RightOperand->Value.VType(), rtl::varDouble);
}

TEST(MemDataFilter, BadTextsAreRefusedAndKeepTheFormerExpression) {
    // Syntax errors all throw SIllegalFilter. Unknown names throw a not-found message naming the
    // field as written, without brackets; a dotted name is looked up as a whole.
    const std::pair<const char*, const char*> cases[] = {
        {"QTY = 1 PRICE = 2", SIllegalFilter},
        {"QTY =", SIllegalFilter},
        {"QTY", SIllegalFilter},
        {"(QTY = 1", SIllegalFilter},
        {"QTY = 1)", SIllegalFilter},
        {"QTY == 1", SIllegalFilter},
        {"QTY = - NAME", SIllegalFilter},
        {"QTY IS 5", SIllegalFilter},
        {"QTY NOT 5", SIllegalFilter},
        {"NULL = QTY AND", SIllegalFilter},
        {"= 5", SIllegalFilter},
        {"QTY = 1 AND OR QTY = 2", SIllegalFilter},
        {"QTY.X = 1", "Field QTY.X not found"},
        {"NOPE = 1", "Field NOPE not found"},
        {"[No Such] = 1", "Field No Such not found"},
    };
    for (const auto& [text, message] : cases) {
        TStore s(FilterCols());
        FillRows(s);
        // A working filter goes in first, so the test can show that a failed SetFilterText leaves
        // it in place.
        EXPECT_EQ(Filtered(s, "QTY = 5"), (std::vector<int>{1, 4}));
        try {
            s.SetFilterText(text);
            // Reached only when SetFilterText accepted the text.
            ADD_FAILURE() << text << " was accepted";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), message) << text;
        }
        // The store goes on filtering by the text it keeps.
        EXPECT_NE(s.FilterExpression(), nullptr) << text;
        EXPECT_EQ(s.FilterText(), "QTY = 5") << text;
        s.FilterUpdated();
        EXPECT_EQ(s.Ids(), (std::vector<int>{1, 4})) << text;
    }
}

TEST(MemDataFilter, NameSearchOnEveryKeystroke) {
    TStore s(FilterCols());
    FillRows(s);
    s.FilterCaseInsensitive = true;
    // The filter is rebuilt at each step, as a user types. Ignoring case lets lowercase Cyrillic
    // find row 10's capitalised text, and one wrong letter empties the result.
    const std::pair<const char8_t*, std::vector<int>> steps[] = {
        {u8"тек", {10}}, {u8"текс", {10}}, {u8"текст", {10}}, {u8"текстх", {}}, {u8"ab", {1, 2, 3, 9}}};
    for (const auto& [typed, ids] : steps) {
        s.SetFilterText("NAME = \"*" + A(typed) + "*\"");
        s.FilterUpdated();
        EXPECT_EQ(s.Ids(), ids) << rtl::AnsiToUTF8(A(typed));
    }
}

// ---------------------------------------------------------------------------------------------
// Wildcard matcher
// ---------------------------------------------------------------------------------------------

namespace {

// The plain recursive definition, for small inputs.
bool ReferenceMatch(std::string_view t, std::string_view p) {
    if (p.empty()) return t.empty();
    if (p[0] == '*' || p[0] == '%')
        return ReferenceMatch(t, p.substr(1)) || (!t.empty() && ReferenceMatch(t.substr(1), p));
    if (t.empty()) return false;
    if (p[0] == '_' || p[0] == t[0]) return ReferenceMatch(t.substr(1), p.substr(1));
    return false;
}

}  // namespace

TEST(MemDataFilter, WildcardMatches) {
    // A run of 100000 letters, on which backtracking over several stars would take far too long;
    // MatchPattern must still answer these quickly and correctly.
    const std::string as(100000, 'a');
    struct TCase {
        std::string Text;
        std::string Pattern;
        bool Expected;
    };
    // Inside the text, wildcard characters are ordinary letters, so 'x*y' and 'a_b' are matched by
    // the pattern's own wildcards.
    const TCase cases[] = {
        {"abc", "a*c", true},
        {"abc", "a%c", true},
        {"ac", "a_c", false},
        {"aXc", "a_c", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "_", false},
        {"abc", "*%*", true},
        {"abc", "ab", false},
        {"abcabc", "*abc", true},
        {"abcab", "*abc", false},
        {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false},
        {"ab", "a*b*", true},
        {"ab", "ab*b", false},
        {"abb", "ab*b", true},
        {"x*y", "x*y", true},
        {"a_b", "a_b", true},
        {"abc", "abc*", true},
        // Long runs of one letter: these finish at once and still answer right.
        {as, "*a*a*a*a*a*a*b", false},
        {as + "b", "*a*a*a*a*a*a*b", true},
        {as, "*a_a_a_a_a_b", false},
        {as + "xb", "*a_a_a_a_a_b", true},
        {as, "*aaaaaaaaaaaaaaaaaaab*", false},
        {as, "%" + std::string(50, '_') + "%b", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchPattern(c.Text, c.Pattern), c.Expected) << c.Text.substr(0, 20) << " / " << c.Pattern;
    // The UTF-16 overload follows the same rules.
    EXPECT_TRUE(MatchPattern(std::u16string_view(u"Широкий"), std::u16string_view(u"*ок_й")));
    EXPECT_FALSE(MatchPattern(std::u16string_view(u"Широкий"), std::u16string_view(u"*ок_")));
}

TEST(MemDataFilter, WildcardAgreesWithTheDefinition) {
    // The fixed seed makes runs repeatable. Texts of up to six letters and patterns of up to five
    // symbols keep the reference fast while covering the small cases densely; ASSERT stops at the
    // first disagreement.
    std::mt19937 rnd(11);
    const char textChars[] = "ab";
    const char patternChars[] = "ab*%_";
    for (int i = 0; i < 20000; ++i) {
        std::string t, p;
        for (int n = static_cast<int>(rnd() % 7); n > 0; --n) t += textChars[rnd() % 2];
        for (int n = static_cast<int>(rnd() % 6); n > 0; --n) p += patternChars[rnd() % 5];
        ASSERT_EQ(MatchPattern(t, p), ReferenceMatch(t, p)) << "'" << t << "' / '" << p << "'";
    }
}

TEST(MemDataFilter, ConstantsThatCannotMeetTheirFieldAreRefusedWhenSet) {
    // Each of these used to pass the parser and then fail on the first row the store filtered.
    const char* refused[] = {
        "PRICE > 'abc'",        "QTY = 'abc'", "QTY >= 'x' OR QTY = 1", "NOT (PRICE <= 'zz')", "D = 'not a date'",
        "[Order Date] < 'abc'", "5 > 'abc'",
    };
    // Each text compares a number, a date or a constant with text that cannot be converted to it.
    // SetFilterText must throw a message that mentions conversion and keep the earlier filter.
    for (const char* text : refused) {
        TStore s(FilterCols());
        FillRows(s);
        EXPECT_EQ(Filtered(s, "QTY = 5"), (std::vector<int>{1, 4}));
        AnsiString message;
        try {
            s.SetFilterText(text);
        } catch (const rtl::Exception& e) {
            message = e.Message();
        }
        // If nothing was thrown the message is empty and find returns npos, so this also fails.
        EXPECT_NE(message.find("convert"), AnsiString::npos) << text << ": " << message;
        // The store goes on filtering by the text it keeps.
        EXPECT_NE(s.FilterExpression(), nullptr) << text;
        EXPECT_EQ(s.FilterText(), "QTY = 5") << text;
        s.FilterUpdated();
        EXPECT_EQ(s.Ids(), (std::vector<int>{1, 4})) << text;
    }
    // A closed store refuses the same text when it opens.
    TStore closed(FilterCols());
    closed.Close();
    // Setting the text on a closed store does not throw; the check waits until Open, which then
    // fails and leaves the store closed with no expression.
    closed.SetFilterText("PRICE > 'abc'");
    EXPECT_THROW(closed.Open(), rtl::Exception);
    EXPECT_FALSE(closed.Active());
    EXPECT_EQ(closed.FilterExpression(), nullptr);

    // Text that converts, and comparisons that never convert the text, still filter rows.
    const TFilterCase accepted[] = {
        {"QTY = '5'", false, false, {1, 4}},
        {"PRICE > '4,5'", false, false, {1, 3, 4, 5, 10}},
        {"'abc' = QTY", false, false, {}},
        {"QTY <> 'abc'", false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"QTY LIKE 'a%'", false, false, {}},
        {"NAME > 'abc'", false, false, {2, 3, 6, 7, 8, 10}},
        // Without partial matching such a text equals no number, on every row.
        {"QTY LIKE 'a%'", false, true, {}},
        {"QTY NOT LIKE 'a%'", false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"QTY <> 'abc'", false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"QTY = '5'", false, true, {1, 4}},
    };
    // Text that does convert is accepted, and so are the comparisons in this list that turn out to
    // select rows or none: 'abc' = QTY, <> and LIKE against a number, and NAME > 'abc' compared as
    // text.
    for (const TFilterCase& c : accepted) {
        TStore s(FilterCols());
        FillRows(s);
        EXPECT_EQ(Filtered(s, c.Filter, c.CaseInsensitive, c.NoPartial), c.Ids)
            << c.Filter << " nopartial=" << c.NoPartial;
    }
}

// Text compared with time and date-time fields is read as a time or a moment; field names in the
// Cyrillic alphabet are identifiers like any other, bare or in brackets, in either case.
TEST(MemDataFilter, TimesMomentsAndCyrillicNames) {
    // Row 3 is null in every field, so only the IS NULL branch selects it.
    TStore s({{u"ID", mdtInt32, 4}, {u"T", mdtTime, 8}, {u"DT", mdtDateTime, 8}, {u"Цена", mdtInt32, 4}});
    s.Add({1, Variant::FromDate(rtl::StrToTime("10:00")), Variant::FromDate(rtl::StrToDateTime("01.02.2014 9:00")), 5});
    s.Add(
        {2, Variant::FromDate(rtl::StrToTime("11:00")), Variant::FromDate(rtl::StrToDateTime("01.02.2014 11:00")), 7});
    s.Add({3, Variant::Null(), Variant::Null(), Variant::Null()});
    // Read as a moment, '01.02.2014' is the start of the day on which both rows' moments fall, so
    // both are at or after it and none is before it.
    const std::pair<AnsiString, std::vector<int>> cases[] = {
        {"T >= '10:30'", {2}},
        {"T = '10:00'", {1}},
        {"T < '10:00' OR T IS NULL", {3}},
        {"DT > '01.02.2014 10:00'", {2}},
        {"DT >= '01.02.2014'", {1, 2}},
        {"DT < '01.02.2014'", {}},
        {A(u8"Цена > 6"), {2}},
        {A(u8"[Цена] = 5"), {1}},
        {A(u8"цена <= 7 AND ЦЕНА >= 5"), {1, 2}},
    };
    for (const auto& [text, ids] : cases) {
        s.SetFilterText(text);
        s.FilterUpdated();
        EXPECT_EQ(s.Ids(), ids) << rtl::AnsiToUTF8(text);
    }
}

// Filters written out by a program can be long: chains of many ORs or ANDs and runs of NOTs are
// evaluated in full, and parentheses nested past any sensible depth are refused, the store
// keeping its filter, instead of exhausting the stack.
TEST(MemDataFilter, LongChainsEvaluateAndDeepNestingIsRefused) {
    // n sets both the length of the accepted chains and the depth of the refused nesting.
    constexpr int n = 100000;
    auto repeat = [](const AnsiString& piece, int count) {
        AnsiString r;
        r.reserve(piece.size() * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) r += piece;
        return r;
    };
    // A fresh store for each text, holding QTY 5, 7 and 2 for IDs 1 to 3.
    auto store = [] {
        auto s = std::make_unique<TStore>(std::vector<TCol>{{u"ID", mdtInt32, 4}, {u"QTY", mdtInt32, 4}});
        s->Add({1, 5});
        s->Add({2, 7});
        s->Add({3, 2});
        return s;
    };
    // An even run of NOTs leaves QTY = 5 unchanged and an odd run negates it. Nesting 500
    // parentheses, or 501 NOT groups, is still within the depth that is accepted.
    const std::pair<AnsiString, std::vector<int>> accepted[] = {
        {"QTY = 9" + repeat(" OR QTY = 9", n) + " OR QTY = 7", {2}},
        {"QTY > 0" + repeat(" AND QTY > 0", n) + " AND QTY < 6", {1, 3}},
        {repeat("NOT ", n / 2) + "QTY = 5", {1}},
        {repeat("NOT ", n / 2 + 1) + "QTY = 5", {2, 3}},
        {repeat("(", 500) + "QTY = 7" + repeat(")", 500), {2}},
        {repeat("NOT (", 501) + "QTY = 7" + repeat(")", 501), {1, 3}},
    };
    for (const auto& [text, ids] : accepted) {
        auto s = store();
        // Only the first 40 characters and the length go into the message, since the texts run to
        // hundreds of thousands of characters.
        EXPECT_EQ(Filtered(*s, text), ids) << text.substr(0, 40) << " (" << text.size() << " characters)";
    }
    // Both texts nest n levels deep: once with bare parentheses and once through OR groups that
    // each open a new parenthesis. Each must be refused with SIllegalFilter while the store keeps
    // QTY = 5.
    for (const AnsiString& text : {repeat("(", n) + "QTY = 7" + repeat(")", n),
                                   "QTY = 1 OR " + repeat("(QTY = 2 OR ", n) + "QTY = 3" + repeat(")", n)}) {
        auto s = store();
        EXPECT_EQ(Filtered(*s, "QTY = 5"), (std::vector<int>{1}));
        std::string message;
        try {
            s->SetFilterText(text);
        } catch (const rtl::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, SIllegalFilter) << text.substr(0, 40);
        EXPECT_EQ(s->FilterText(), "QTY = 5");
        s->FilterUpdated();
        EXPECT_EQ(s->Ids(), (std::vector<int>{1}));
    }
}
