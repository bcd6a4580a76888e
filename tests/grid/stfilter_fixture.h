// The filter-cell parser's tests: an operand shown as text, and the default format settings the
// cases are written in (comma decimals, dd.mm.yyyy dates).
#pragma once

#include <gtest/gtest.h>

#include <string>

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

// The parsed operators and operands, the operands as OperandText shows them.
inline void ExpectParsed(const grid::TSTFilterExpressionEh& e, grid::TSTFilterOperatorEh First,
                         const std::string& FirstOperand, grid::TSTFilterOperatorEh Conj,
                         grid::TSTFilterOperatorEh Second, const std::string& SecondOperand) {
    EXPECT_EQ(e.FirstOperator, First);
    EXPECT_EQ(OperandText(e.FirstOperand), FirstOperand);
    EXPECT_EQ(e.Conjunction, Conj);
    EXPECT_EQ(e.SecondOperator, Second);
    EXPECT_EQ(OperandText(e.SecondOperand), SecondOperand);
}

class STFilterTest : public ::testing::Test {
protected:
    rtl::TScopedFormatSettings Saved{rtl::TFormatSettings::Default()};
};

}  // namespace gridtest
