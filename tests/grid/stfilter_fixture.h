// The filter-cell parser's tests: an operand shown as text, and the default format settings the
// cases are written in (comma decimals, dd.mm.yyyy dates).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "controls/grid/DbUtilsEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/rtl/Variant.h"

namespace gridtest {

// Items joined by '|', numbers as "#n", dates as "@yyyy-mm-dd", Null as "null"; UTF-8.
inline std::string OperandText(const rtl::Variant& v) {
    if (v.IsNull()) return "null";
    if (v.IsArray()) {
        std::string r;
        for (int i = v.ArrayLowBound(); i <= v.ArrayHighBound(); ++i)
            r += (i > v.ArrayLowBound() ? "|" : "") + OperandText(v.GetElement(i));
        return r;
    }
    if (v.VType() == rtl::varDouble) return "#" + rtl::FloatToStr(v.AsDouble());
    if (v.VType() == rtl::varDate) return "@" + rtl::FormatDateTime("yyyy-mm-dd", v.AsDateTime());
    return rtl::AnsiToUTF8(v.AsAnsiString());
}

// A text parsed under a value type, and what it gives: operands as OperandText shows them.
struct TParseCase {
    const char* Text;  // UTF-8
    uint8_t Type;
    grid::TSTFilterOperatorEh First;
    std::string FirstOperand;
    grid::TSTFilterOperatorEh Conj;
    grid::TSTFilterOperatorEh Second;
    std::string SecondOperand;
    bool Result = false;  // what the parser answers, where a suite checks it
};

// Parses the case's text and checks the expression it gives; the parser's answer is returned.
inline bool ExpectParse(const TParseCase& c) {
    SCOPED_TRACE(c.Text);
    grid::TSTFilterExpressionEh e;
    e.ValueType = c.Type;
    const bool r = grid::ParseSTFilterExpression(rtl::UTF8ToAnsi(std::string_view(c.Text)), e);
    EXPECT_EQ(e.ValueType, c.Type);
    EXPECT_EQ(e.FirstOperator, c.First);
    EXPECT_EQ(OperandText(e.FirstOperand), c.FirstOperand);
    EXPECT_EQ(e.Conjunction, c.Conj);
    EXPECT_EQ(e.SecondOperator, c.Second);
    EXPECT_EQ(OperandText(e.SecondOperand), c.SecondOperand);
    return r;
}

class STFilterTest : public ::testing::Test {
protected:
    rtl::TScopedFormatSettings Saved{rtl::TFormatSettings::Default()};
};

}  // namespace gridtest
