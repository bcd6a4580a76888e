// The filter-cell expression parser and its rendering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DbUtilsEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "stfilter_fixture.h"

namespace {

using namespace grid;
using namespace gridtest;
using rtl::AnsiString;
using rtl::Variant;

class STFilterParseTest : public STFilterTest {};

TEST_F(STFilterParseTest, TextByValueTypeGivesOperatorsOperandsAndConjunction) {
    const TParseCase cases[] = {
        {"ab", stvtText, stfoLike, "ab", stfoNone, stfoNone, "null", false},
        {"5", stvtNumber, stfoEqual, "#5", stfoNone, stfoNone, "null", false},
        {"a,b,c", stvtText, stfoIn, "a|b|c", stfoNone, stfoNone, "null", false},
        // An unquoted list item ends before the spaces ahead of its comma or bracket.
        {"a ,b", stvtText, stfoIn, "a|b", stfoNone, stfoNone, "null", false},
        {"In (x y , z )", stvtText, stfoIn, "x y|z", stfoNone, stfoNone, "null", false},
        {"In (1 , 2 )", stvtNumber, stfoIn, "#1|#2", stfoNone, stfoNone, "null", false},
        {"1,5", stvtNumber, stfoEqual, "#1,5", stfoNone, stfoNone, "null", false},
        {"In (1,5)", stvtNumber, stfoIn, "#1|#5", stfoNone, stfoNone, "null", false},
        {"= Null", stvtText, stfoNull, "null", stfoNone, stfoNone, "null", false},
        {"=Null", stvtNumber, stfoNull, "null", stfoNone, stfoNone, "null", false},
        {"<> null", stvtText, stfoNotNull, "null", stfoNone, stfoNone, "null", false},
        {">= 10 AND <= 20", stvtNumber, stfoGreaterOrEqual, "#10", stfoAnd, stfoLessOrEqual, "#20", true},
        {">= NOW", stvtDateTime, stfoGreaterOrEqual, "NOW", stfoNone, stfoNone, "null", false},
        {"> 05.03.2020", stvtDateTime, stfoGreater, "@2020-03-05", stfoNone, stfoNone, "null", false},
        {"rock and roll", stvtText, stfoLike, "rock", stfoAnd, stfoLike, "roll", true},
        {"'a b' | x", stvtText, stfoLike, "a b", stfoOr, stfoLike, "x", true},
        {"!~ x%", stvtText, stfoNotLike, "x%", stfoNone, stfoNone, "null", false},
        {"not in ('a', 'b')", stvtText, stfoNotIn, "a|b", stfoNone, stfoNone, "null", false},
        {"!= 3", stvtNumber, stfoNotEqual, "#3", stfoNone, stfoNone, "null", false},
        {"=1 or In (2,3)", stvtText, stfoEqual, "1", stfoOr, stfoIn, "2|3", true},
        {"ab and", stvtText, stfoLike, "ab", stfoAnd, stfoNone, "null", false},
        {"Иван Петров", stvtText, stfoLike, "Иван Петров", stfoNone, stfoNone, "null", false},
        {"a 'b' c", stvtText, stfoLike, "a 'b' c", stfoNone, stfoNone, "null", false},
        {"a not b", stvtText, stfoLike, "a not b", stfoNone, stfoNone, "null", false},
    };
    for (const TParseCase& c : cases) EXPECT_EQ(ExpectParse(c), c.Result) << c.Text;
}

TEST_F(STFilterParseTest, ErrorsNameTheWholeTextInBothConditions) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"> Null", "Unexpected expression before Null: > Null"},
        {"In 1,2)", "'(' expected: In 1,2)"},
        {"In (1,2", "')' expected: In (1,2"},
        {"'abc", "Quote is absent: 'abc"},
        {" >  ", "Unexpected expression after operator: >"},
        {"(", "Error in expression: ("},
        {"ab (", "Incorrect expression: ab ("},
        {"=1 =2", "Unexpected AND or OR: =1 =2"},
        // The second condition under the first's rules.
        {"=1 and > Null", "Unexpected expression before Null: =1 and > Null"},
        {"=1 or In 1,2)", "'(' expected: =1 or In 1,2)"},
        {"=1 or In (1,2", "')' expected: =1 or In (1,2"},
        {"=1 and 'abc", "Quote is absent: =1 and 'abc"},
        {"=1 and In (2) x", "Incorrect expression: =1 and In (2) x"},
        {"=1 and =2 and =3", "Incorrect expression: =1 and =2 and =3"},
        {"=1 and (", "Error in expression: =1 and ("},
        // NULL, AND and OR compare nothing: a value after them is no condition.
        {"and x", "Unexpected expression after operator: and x"},
        {"| 5", "Unexpected expression after operator: | 5"},
        {"Null x", "Unexpected expression after operator: Null x"},
        {"not null 'x'", "Unexpected expression after operator: not null 'x'"},
        {"=1 or or 2", "Unexpected expression after operator: =1 or or 2"},
        // A value ends before an operator or keyword, and that token is read as one: an IN without
        // its bracket or a quote without its end inside an unquoted value is refused.
        {"rock in roll", "'(' expected: rock in roll"},
        {"a not in b", "'(' expected: a not in b"},
        {"a 'b", "Quote is absent: a 'b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TSTFilterExpressionEh e;
        e.ValueType = stvtText;
        try {
            ParseSTFilterExpression(c.Text, e);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& ex) {
            EXPECT_STREQ(ex.ClassName(), "Exception");
            EXPECT_EQ(ex.Message(), c.Message);
        }
    }
}

// Negations: read where the syntax has one (LIKE, IN, NULL), refused with the parser's message
// elsewhere, under every value type.
TEST_F(STFilterParseTest, NegationsAreReadOrRefusedUnderEveryValueType) {
    struct Case {
        const char* Text;
        TSTFilterOperatorEh First;  // stfoNone: refused
        TSTFilterOperatorEh Second;
        const char* Message;  // the refusal's text before the expression
    };
    const Case cases[] = {
        {"!a", stfoNone, stfoNone, "Error in expression: "},
        {"NOT a", stfoNone, stfoNone, "Error in expression: "},
        {"not 'a b'", stfoNone, stfoNone, "Error in expression: "},
        {"! ! ~ a", stfoNone, stfoNone, "Error in expression: "},
        {"NOT NOT NULL", stfoNone, stfoNone, "Error in expression: "},
        {"a OR !b", stfoNone, stfoNone, "Error in expression: "},
        {"a AND NOT b", stfoNone, stfoNone, "Error in expression: "},
        // Null is an operand of = and <> only: alone, negated or not, it is an operator without one.
        {"NULL", stfoNone, stfoNone, "Unexpected expression after operator: "},
        {"NOT NULL", stfoNone, stfoNone, "Unexpected expression after operator: "},
        {"a AND NOT NULL", stfoNone, stfoNone, "Unexpected expression after operator: "},
        {"!Null or =1", stfoNone, stfoNone, "Unexpected expression after operator: "},
        {"NOT IN (1, 2)", stfoNotIn, stfoNone, nullptr},
        {"1 or not like 2", stfoLike, stfoNotLike, nullptr},
    };
    for (uint8_t type : {stvtNone, stvtText, stvtNumber, stvtDateTime, stvtBoolean}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Text) + " type " + std::to_string(type));
            TSTFilterExpressionEh e;
            e.ValueType = type;
            try {
                ParseSTFilterExpression(c.Text, e);
                EXPECT_EQ(c.Message, nullptr) << "no error";
                if (type == stvtText) {
                    EXPECT_EQ(e.FirstOperator, c.First);
                    EXPECT_EQ(e.SecondOperator, c.Second);
                }
            } catch (const rtl::EConvertError&) {
                // A number or date column cannot read the operand 'a' or '1' as its value.
                EXPECT_TRUE(type == stvtNumber || type == stvtDateTime);
            } catch (const rtl::Exception& ex) {
                ASSERT_NE(c.Message, nullptr) << ex.Message();
                EXPECT_EQ(ex.Message(), AnsiString(c.Message) + c.Text);
            }
        }
    }
}

// Generated texts from the syntax's own pieces: none may crash the parser or raise anything but
// its messages and the conversion errors.
TEST_F(STFilterParseTest, GeneratedTextsEndInAnExpressionOrAnError) {
    const char* const pieces[] = {"!",   "!=", "~",    "!~",    "=",    "<",    ">",    "<=", ">=",  "<>",
                                  "&",   "|",  "(",    ")",     "'",    ",",    " ",    "  ", "NOT", "not",
                                  "AND", "OR", "LIKE", "IN",    "In (", "NULL", "Null", "a",  "12",  "1,5",
                                  "-",   ".",  "NOW",  "'x y'", "\t",   "\x01", "\xC0", "+",  "\"",  "05.03.2020"};
    constexpr size_t n = sizeof pieces / sizeof *pieces;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFu;
    };
    int parsed = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const unsigned len = 1 + next() % 8;
        for (unsigned k = 0; k < len; ++k) text += pieces[next() % n];
        for (uint8_t type : {stvtText, stvtNumber, stvtDateTime}) {
            TSTFilterExpressionEh e;
            e.ValueType = type;
            try {
                ParseSTFilterExpression(text, e);
                ++parsed;
            } catch (const rtl::Exception&) {
                ++refused;
            } catch (...) {
                ADD_FAILURE() << "foreign exception for: " << text;
            }
        }
    }
    // Both outcomes occur, so the table reaches past the first token.
    EXPECT_GT(parsed, 1000);
    EXPECT_GT(refused, 1000);
    // Long runs of negations and spaces do not exhaust the stack.
    TSTFilterExpressionEh e;
    e.ValueType = stvtText;
    EXPECT_THROW(ParseSTFilterExpression(std::string(100000, '!') + "a", e), rtl::Exception);
    EXPECT_NO_THROW(ParseSTFilterExpression("a" + std::string(100000, ' ') + std::string(50000, '!') + "b", e));
    EXPECT_EQ(e.FirstOperator, stfoLike);
}

// Only IN compares with a list: after any other operator the commas belong to the one value, so
// the condition renders and a number that is no number is refused.
TEST_F(STFilterParseTest, OperatorsOtherThanInTakeOneValueWithItsCommas) {
    const TParseCase cases[] = {
        {"= a,b", stvtText, stfoEqual, "a,b", stfoNone, stfoNone, "null", false},
        {"<> a, b", stvtText, stfoNotEqual, "a, b", stfoNone, stfoNone, "null", false},
        {"~ %a,b% or c,d", stvtText, stfoLike, "%a,b%", stfoOr, stfoIn, "c|d", true},
        {"a,b and !~ x,y", stvtText, stfoIn, "a|b", stfoAnd, stfoNotLike, "x,y", true},
        {"In (a,b)", stvtText, stfoIn, "a|b", stfoNone, stfoNone, "null", false},
    };
    for (const TParseCase& c : cases) {
        EXPECT_EQ(ExpectParse(c), c.Result) << c.Text;
        TSTFilterExpressionEh e;
        e.ValueType = c.Type;
        ParseSTFilterExpression(c.Text, e);
        EXPECT_NO_THROW(ConditionText(e.FirstOperator, e.FirstOperand)) << c.Text;
        if (e.SecondOperator != stfoNone) {
            EXPECT_NO_THROW(ConditionText(e.SecondOperator, e.SecondOperand)) << c.Text;
        }
    }
    TSTFilterExpressionEh e;
    e.ValueType = stvtText;
    ParseSTFilterExpression("= a,b", e);
    EXPECT_EQ(ConditionText(e.FirstOperator, e.FirstOperand), "= 'a,b'");

    // With a point for decimals a comma lists values, but not after a comparison.
    rtl::TFormatSettings point = rtl::TFormatSettings::Default();
    point.DecimalSeparator = '.';
    rtl::TScopedFormatSettings scoped(point);
    ExpectParse({"1,5", stvtNumber, stfoIn, "#1|#5", stfoNone, stfoNone, "null"});
    ExpectParse({"> 1.5", stvtNumber, stfoGreater, "#1.5", stfoNone, stfoNone, "null"});
    e.ValueType = stvtNumber;
    EXPECT_THROW(ParseSTFilterExpression("> 1,5", e), rtl::EConvertError);
}

TEST_F(STFilterParseTest, BadNumbersAndDatesRaiseConversionErrors) {
    TSTFilterExpressionEh e;
    e.ValueType = stvtNumber;
    EXPECT_THROW(ParseSTFilterExpression("= abc", e), rtl::EConvertError);
    e.ValueType = stvtDateTime;
    EXPECT_THROW(ParseSTFilterExpression("In (01.02.2020, yesterday)", e), rtl::EConvertError);
}

TEST_F(STFilterParseTest, EmptyTextClearsButKeepsValueType) {
    TSTFilterExpressionEh e;
    e.ValueType = stvtNumber;
    ParseSTFilterExpression("=5 or =6", e);
    EXPECT_FALSE(ParseSTFilterExpression("   ", e));
    EXPECT_EQ(e.ValueType, stvtNumber);
    EXPECT_EQ(e.FirstOperator, stfoNone);
    EXPECT_TRUE(e.FirstOperand.IsNull());
    EXPECT_EQ(e.Conjunction, stfoNone);
    EXPECT_EQ(e.SecondOperator, stfoNone);
}

TEST_F(STFilterParseTest, RendersConditionsValuesAndLists) {
    const Variant list = Variant::VarArray({Variant("A"), Variant("B")});
    EXPECT_EQ(ConditionText(stfoIn, list), "In ('A','B')");
    EXPECT_EQ(ConditionText(stfoEqual, Variant(5.0)), "= 5");
    EXPECT_EQ(ConditionText(stfoNull, Variant::Null()), "=Null");
    EXPECT_EQ(ConditionText(stfoNotNull, Variant::Null()), "<>Null");
    EXPECT_EQ(ConditionText(stfoLike, Variant("ab")), "~ 'ab'");
    EXPECT_EQ(ConditionText(stfoGreater, Variant(1.5)), "> 1,5");
    EXPECT_EQ(ValueText(Variant::FromDate(rtl::EncodeDate(2020, 3, 5))), "05.03.2020");
    EXPECT_EQ(ValueListText(list), "'A','B'");
    EXPECT_EQ(ValueListText(Variant("x")), "x");
    EXPECT_EQ(STFilterValueTypeOf(db::ftWideString), stvtText);
    EXPECT_EQ(STFilterValueTypeOf(db::ftLargeint), stvtNumber);
    EXPECT_EQ(STFilterValueTypeOf(db::ftTimeStamp), stvtDateTime);
    EXPECT_EQ(STFilterValueTypeOf(db::ftBoolean), stvtBoolean);
    EXPECT_EQ(STFilterValueTypeOf(db::ftBlob), stvtNone);
}


// A date/time operand renders so that parsing the text again gives the same moment: a time of day
// is kept (alone on a time column's day zero), a whole day is its date alone.
TEST_F(STFilterParseTest, DateOperandsRenderWithTheirTimeOfDay) {
    struct Case {
        const char* Typed;
        const char* Rendered;
    };
    const Case cases[] = {
        {"> 05.03.2020", "> 05.03.2020"},
        {"<= 05.03.2020 18:30", "<= 05.03.2020 18:30:00"},
        {"> 10:30", "> 30.12.1899 10:30:00"},
        {"In (05.03.2020, 06.03.2020 0:00:01)", "In (05.03.2020,06.03.2020 0:00:01)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TSTFilterExpressionEh e;
        e.ValueType = stvtDateTime;
        ParseSTFilterExpression(c.Typed, e);
        const AnsiString rendered = ConditionText(e.FirstOperator, e.FirstOperand);
        EXPECT_EQ(rendered, c.Rendered);
        TSTFilterExpressionEh again;
        again.ValueType = stvtDateTime;
        ParseSTFilterExpression(rendered, again);
        EXPECT_EQ(again.FirstOperator, e.FirstOperator);
        EXPECT_EQ(OperandText(again.FirstOperand), OperandText(e.FirstOperand));
        // The last item carries the time of day that a date alone would drop.
        const auto last = [](const Variant& v) { return v.IsArray() ? v.GetElement(v.ArrayHighBound()) : v; };
        EXPECT_DOUBLE_EQ(last(again.FirstOperand).AsDateTime(), last(e.FirstOperand).AsDateTime());
    }
}

}  // namespace
