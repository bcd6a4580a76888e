// A text or value written to the bound number editor by code: a number reaches the field at once,
// anything else raises and leaves the editor and the field as they were.
#include <gtest/gtest.h>

#include "framework/rtl/Exceptions.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class NumberTextWriteTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
        Bind("price");
    }
};

TEST_F(NumberTextWriteTest, ANumberTextIsWrittenAtOnceAndANonNumberRaisesChangingNothing) {
    Edit->SetText(
        " 1\xA0"
        "234,5 ");
    EXPECT_EQ(Data.F("price")->AsFloat(), 1234.5);
    EXPECT_EQ(Edit->Value(), Variant(1234.5));
    Data.DS->Post();

    for (const char* bad : {"abc", "1,2,3", "--"}) {
        EXPECT_THROW(Edit->SetText(bad), rtl::Exception) << bad;
        EXPECT_EQ(Edit->Value(), Variant(1234.5)) << bad;
        EXPECT_EQ(Data.F("price")->AsFloat(), 1234.5) << bad;
    }
    EXPECT_THROW(Edit->SetValue(Variant(AnsiString("x"))), rtl::Exception);
    EXPECT_EQ(Data.F("price")->AsFloat(), 1234.5);
    EXPECT_EQ(Edit->Value(), Variant(1234.5));
    EXPECT_EQ(Edit->Text(), "1234,5");
}

}  // namespace
