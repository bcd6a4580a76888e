// A date editor made read-only while its own value is being edited steps nothing more: the
// value it already edits would otherwise take the step.
#include <gtest/gtest.h>

#include <functional>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/DateUtils.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class DateReadOnlyTest : public EditorFormTest {
protected:
    void SetUp() override {
        EditorFormTest::SetUp();
        Edit = rtl::Create<TDBDateTimeEditEh>(Form);
        Edit->SetName("Date");
        SetUpForm(Edit);
    }
    TDBDateTimeEditEh* Edit = nullptr;
};

TEST_F(DateReadOnlyTest, ArrowsWheelAndTheUpDownButtonStepNothingOnceReadOnly) {
    const struct {
        const char* Name;
        std::function<void()> Act;
    } cases[] = {
        {"up", [&] { Key(ui::VK_UP); }},
        {"down", [&] { Key(ui::VK_DOWN); }},
        {"wheel", [&] { ui::MouseWheelInput(120, At(Edit, 5, 5)); }},
        {"button",
         [&] {
             Edit->EditButton()->SetStyle(ebsUpDownEh);
             Edit->EditButtonDown(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetReadOnly(false);
        Edit->SetValue(Variant::FromDate(rtl::EncodeDate(1990, 3, 4)));
        Focus(Edit);
        Edit->SetSelStart(0);
        Key(ui::VK_UP);  // the editor now edits its value
        ASSERT_EQ(Edit->EditText(), "05.03.1990");
        Edit->SetReadOnly(true);
        Edit->SetSelStart(0);
        c.Act();
        Pump();
        EXPECT_EQ(Edit->EditText(), "05.03.1990");
        Focus(Other);
        EXPECT_EQ(Edit->Value(), Variant::FromDate(rtl::EncodeDate(1990, 3, 5)));
    }
}

}  // namespace
