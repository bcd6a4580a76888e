// The filter-cell syntax at its edges: operators written without spaces (the longer symbol wins),
// keywords in any letter case, quotes that make a keyword or a comma plain text, and Cyrillic
// and other bytes above ASCII inside values.
#include <gtest/gtest.h>

#include <string>

#include "controls/grid/DbUtilsEh.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "stfilter_fixture.h"

namespace {

using namespace grid;
using namespace gridtest;
using rtl::AnsiString;
using rtl::Variant;

class STFilterSyntaxTest : public STFilterTest {};

TEST_F(STFilterSyntaxTest, SymbolsKeywordsQuotesAndCyrillicText) {
    const TParseCase cases[] = {
        {"<=5", stvtNumber, stfoLessOrEqual, "#5", stfoNone, stfoNone, "null"},
        {"<>5", stvtNumber, stfoNotEqual, "#5", stfoNone, stfoNone, "null"},
        {"<5", stvtNumber, stfoLess, "#5", stfoNone, stfoNone, "null"},
        {">=5", stvtNumber, stfoGreaterOrEqual, "#5", stfoNone, stfoNone, "null"},
        {">5", stvtNumber, stfoGreater, "#5", stfoNone, stfoNone, "null"},
        {"!=5", stvtNumber, stfoNotEqual, "#5", stfoNone, stfoNone, "null"},
        {"=-5", stvtNumber, stfoEqual, "#-5", stfoNone, stfoNone, "null"},
        {"~a%", stvtText, stfoLike, "a%", stfoNone, stfoNone, "null"},
        {"!~a", stvtText, stfoNotLike, "a", stfoNone, stfoNone, "null"},
        {"<5 & >1", stvtNumber, stfoLess, "#5", stfoAnd, stfoGreater, "#1"},
        {"a Or b", stvtText, stfoLike, "a", stfoOr, stfoLike, "b"},
        {"nOt LiKe x", stvtText, stfoNotLike, "x", stfoNone, stfoNone, "null"},
        {"like x", stvtText, stfoLike, "x", stfoNone, stfoNone, "null"},
        {"in(a)", stvtText, stfoIn, "a", stfoNone, stfoNone, "null"},
        {"= nUlL", stvtText, stfoNull, "null", stfoNone, stfoNone, "null"},
        // Quoted, a keyword or a list separator is text.
        {"= 'Null'", stvtText, stfoEqual, "Null", stfoNone, stfoNone, "null"},
        {"'and'", stvtText, stfoLike, "and", stfoNone, stfoNone, "null"},
        {"'a,b'", stvtText, stfoLike, "a,b", stfoNone, stfoNone, "null"},
        {"In ('a)', 'b')", stvtText, stfoIn, "a)|b", stfoNone, stfoNone, "null"},
        // A word that only begins with a keyword is a value.
        {"Nullable", stvtText, stfoLike, "Nullable", stfoNone, stfoNone, "null"},
        {"Android or Orion", stvtText, stfoLike, "Android", stfoOr, stfoLike, "Orion"},
        // Cyrillic: lower-case я is byte 0xFF, Ё and ё are outside the basic letters.
        {"Ёж,я", stvtText, stfoIn, "Ёж|я", stfoNone, stfoNone, "null"},
        {"Я and яблоко", stvtText, stfoLike, "Я", stfoAnd, stfoLike, "яблоко"},
        {"~ 'Щука и ёрш' | = 'ИЛИ'", stvtText, stfoLike, "Щука и ёрш", stfoOr, stfoEqual, "ИЛИ"},
        {"улица НЕ дом", stvtText, stfoLike, "улица НЕ дом", stfoNone, stfoNone, "null"},
        {"In (now, 01.02.2020)", stvtDateTime, stfoIn, "now|@2020-02-01", stfoNone, stfoNone, "null"},
    };
    for (const TParseCase& c : cases) ExpectParse(c);
}

TEST_F(STFilterSyntaxTest, BytesAboveAsciiAreNeverSeparatorsAndErrorsKeepThem) {
    // A no-break space (0xA0) and byte 0x98 are value characters, not spaces.
    TSTFilterExpressionEh e;
    e.ValueType = stvtText;
    ParseSTFilterExpression(AnsiString("a\xA0"
                                       "and\xA0"
                                       "b\x98"),
                            e);
    EXPECT_EQ(e.FirstOperator, stfoLike);
    EXPECT_EQ(e.FirstOperand.AsAnsiString(), AnsiString("a\xA0"
                                                        "and\xA0"
                                                        "b\x98"));
    EXPECT_EQ(e.Conjunction, stfoNone);

    // No escaping inside quotes: a doubled quote ends the value and starts another.
    const AnsiString text = rtl::UTF8ToAnsi(u8"'д''Артаньян'");
    try {
        ParseSTFilterExpression(text, e);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& ex) {
        EXPECT_EQ(ex.Message(), "Unexpected AND or OR: " + text);
    }
    // Cyrillic text on a number column is the conversion's own error.
    e.ValueType = stvtNumber;
    EXPECT_THROW(ParseSTFilterExpression(rtl::UTF8ToAnsi(u8"> пять"), e), rtl::EConvertError);
}

}  // namespace
