// The filter-cell parser's tests: an operand shown as text, and the default format settings the
// cases are written in (comma decimals, dd.mm.yyyy dates).
#pragma once

#include <gtest/gtest.h>

#include <string>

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

class STFilterTest : public ::testing::Test {
protected:
    rtl::TScopedFormatSettings Saved{rtl::TFormatSettings::Default()};
};

}  // namespace gridtest
