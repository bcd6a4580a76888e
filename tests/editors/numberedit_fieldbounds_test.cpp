// A field's own range is what the number editor's MinValue and MaxValue read, but only the bounds
// set on the editor clamp and refuse typing; the field judges its own range when written.
#include <gtest/gtest.h>

#include "framework/rtl/SysUtils.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class NumberFieldBoundsTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        TDBNumberEditEh* editor = CreateEditor("Num");
        auto* qty = dynamic_cast<db::TIntegerField*>(Data.F("qty"));
        ASSERT_NE(qty, nullptr);
        qty->SetMinValue(0);
        qty->SetMaxValue(100);
        SetUpForm(editor);
        Bind("qty");
        Edit->SetDecimalPlaces(0);
    }
};

TEST_F(NumberFieldBoundsTest, OnlyTheEditorsOwnBoundsClampAndRefuseKeys) {
    EXPECT_EQ(Edit->MinValue(), 0);
    EXPECT_EQ(Edit->MaxValue(), 100) << "the field's bound is read while none is set";
    struct TCase {
        const char* Name;
        bool OwnBounds;
        const char* Keys;
        const char* Text;
        double Value;
    } cases[] = {
        {"field range only: nothing clamps", false, "150", "150", 150},
        {"field range only: a sign is taken", false, "-5", "-5", -5},
        {"own range clamps", true, "150", "150", 100},
        {"own range refuses a digit after the sign", true, "-5", "-", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OwnBounds) {
            Edit->SetMinValue(0);
            Edit->SetMaxValue(100);
        }
        TypeFresh(c.Keys);
        EXPECT_EQ(Edit->EditText(), c.Text);
        EXPECT_EQ(Edit->Value().AsDouble(), c.Value);
    }
}

TEST_F(NumberFieldBoundsTest, StepsBeyondTheFieldsRangeReachTheFieldsOwnCheck) {
    TypeFresh("100");
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->Value().AsDouble(), 101);
    // The field refuses the value with its range error; the record keeps what it had.
    EXPECT_ANY_THROW(Edit->UpdateData());
    EXPECT_EQ(Data.F("qty")->AsInteger(), 7);
}

}  // namespace
