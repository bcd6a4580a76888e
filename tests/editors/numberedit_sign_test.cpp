// A sign typed alone into the number editor: its value is the integer 0, which steps and is
// written like any other number.
#include <gtest/gtest.h>

#include "framework/rtl/SysUtils.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// Binds the field "price". TypeFresh then types over whatever value the field holds.
class NumberSignTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
        Bind("price");
    }
};

// A sign on its own reads as the integer 0 of type varInteger. Once a digit follows, as in -2, the
// value becomes a double.
TEST_F(NumberSignTest, ALoneSignIsTheIntegerZero) {
    struct TCase {
        const char* Keys;
        rtl::TVarType Type;
        double Value;
    } cases[] = {{"-", rtl::varInteger, 0}, {"+", rtl::varInteger, 0}, {"-2", rtl::varDouble, -2}};
    for (const auto& c : cases) {
        TypeFresh(c.Keys);
        EXPECT_EQ(Edit->EditText(), c.Keys);
        EXPECT_EQ(Edit->Value().VType(), c.Type) << c.Keys;
        EXPECT_EQ(Edit->Value().AsDouble(), c.Value) << c.Keys;
    }
}

TEST_F(NumberSignTest, ALoneSignStepsFromZeroAndIsWrittenAsZero) {
    TypeFresh("-");
    // Up from a lone sign steps from 0 and gives the double 1.
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->Value().VType(), rtl::varDouble);
    EXPECT_EQ(Edit->Value().AsDouble(), 1);

    TypeFresh("-");
    // Leaving with only a sign typed writes 0 to the field, not Null.
    Focus(Other);
    EXPECT_FALSE(Data.F("price")->IsNull());
    EXPECT_EQ(Data.F("price")->AsFloat(), 0);
}

}  // namespace
