// The calculator follows the locale's decimal separator; either separator key types it.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/CalculatorEh.h"
#include "framework/rtl/SysUtils.h"
#include "tests/support/ui_fixture.h"

namespace {

class CalculatorPointLocaleTest : public uitest::UiTest {
protected:
    rtl::TScopedFormatSettings Locale;
};

TEST_F(CalculatorPointLocaleTest, EitherSeparatorKeyTypesTheLocalesSeparator) {
    auto* calc = rtl::Create<editors::TCalculatorEh>(Form);
    calc->SetParent(Form);
    struct {
        char Separator;
        const char* Keys;
        const char* Display;
    } cases[] = {
        {',', "12,+3=", "15"},  // a number ending in its separator is still read
        {'.', "1,5", "1.5"},   {'.', "1,5+1.25=", "2.75"}, {'.', "7/2=", "3.5"}, {'.', "2.,5", "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        rtl::FormatSettings().DecimalSeparator = c.Separator;
        calc->ClearAll();
        for (char k : std::string(c.Keys)) calc->ProcessKey(k);
        EXPECT_EQ(calc->DisplayText(), c.Display);
    }
}

}  // namespace
