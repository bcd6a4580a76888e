// A number pasted into the calculator is an operand: a pending operator takes it, the drop-down's
// Enter finishes the sum rather than closing with it, and the next number typed replaces it.
#include <gtest/gtest.h>

#include <vector>

#include "controls/editors/CalculatorEh.h"
#include "framework/rtl/SysUtils.h"
#include "framework/ui/Clipbrd.h"
#include "tests/editors/drop_host_fixture.h"
#include "tests/support/ui_fixture.h"

namespace {

using editors::TCalculatorEh;
using editors::TPopupCalculatorEh;

class CalculatorPasteOperandTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Calc = rtl::Create<TCalculatorEh>(Form);
        Calc->SetParent(Form);
    }
    // 'v' stands for Ctrl+V.
    void Keys(TCalculatorEh* C, const char* s) {
        for (; *s; ++s) C->ProcessKey(*s == 'v' ? '\x16' : *s);
    }
    rtl::TScopedFormatSettings Locale;
    TCalculatorEh* Calc = nullptr;
};

TEST_F(CalculatorPasteOperandTest, APastedNumberIsTheOperandOfThePendingOperator) {
    // A number typed after a paste replaces it, as after a recalled value.
    const struct {
        const char* Clip;
        const char* Keys;
        const char* Display;
        const char* Equals;
    } cases[] = {
        {"3", "5+v", "3", "="},       {"3", "5+v=", "8", "Ok"},   {" 2,5 ", "10*v=", "25", "Ok"},
        {"12", "v34", "34", "Ok"},    {"12", "v3+1=", "4", "Ok"}, {"4", "9Sv*2=", "8", "Ok"},
        {"0", "7/v=", "Error", "Ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        Calc->ClearAll();
        ui::Clipboard()->SetAsText(c.Clip);
        Keys(Calc, c.Keys);
        EXPECT_EQ(Calc->DisplayText(), c.Display);
        EXPECT_EQ(Calc->EqualsKey()->Caption(), c.Equals);
    }
    // A text that is no number changes nothing, not even the state.
    Calc->ClearAll();
    Keys(Calc, "5+");
    ui::Clipboard()->SetAsText("abc");
    EXPECT_THROW(Keys(Calc, "v"), rtl::EConvertError);
    EXPECT_EQ(Calc->Status(), 0);
    Keys(Calc, "2=");
    EXPECT_EQ(Calc->DisplayText(), "7");
}

using editorstest::TClosingHostForm;

TEST_F(CalculatorPasteOperandTest, EnterAfterAPastedOperandFinishesTheSumFirst) {
    rtl::TOwnedPtr<TClosingHostForm> host(rtl::Create<TClosingHostForm>(nullptr));
    auto* popup = rtl::Create<TPopupCalculatorEh>(host.get());
    popup->SetParent(host.get());
    editors::IDropDownValueEditorEh* ed = popup;
    ed->SetValue(rtl::Variant(100));
    ui::Clipboard()->SetAsText("20");
    Keys(popup, "-v\r");
    EXPECT_TRUE(host->Closes.empty());
    EXPECT_EQ(ed->GetValue().AsDouble(), 80);
    Keys(popup, "\r");
    EXPECT_EQ(host->Closes, std::vector<bool>{true});
}

}  // namespace
