// A read-only date editor steps nothing, even while its record is being edited and the field
// would take a change.
#include <gtest/gtest.h>

#include <functional>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/DateUtils.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class DateReadOnlyTest : public BoundEditorTest<TDBDateTimeEditEh> {
protected:
    DateReadOnlyTest()
        : BoundEditorTest({{u"born", store::mdtDate, 8}}, {{Variant::FromDate(rtl::EncodeDate(1990, 3, 4))}}) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        SetUpForm(CreateEditor("Date"));
        Bind("born");
    }
};

TEST_F(DateReadOnlyTest, ArrowsWheelAndTheUpDownButtonLeaveTheFieldOfARecordInEdit) {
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
        Data.DS->Edit();
        ASSERT_EQ(Data.DS->State(), db::dsEdit);
        Edit->SetReadOnly(true);
        Focus(Edit);
        ASSERT_EQ(Edit->EditText(), "04.03.1990");
        Edit->SetSelStart(0);
        c.Act();
        Pump();
        EXPECT_EQ(Edit->EditText(), "04.03.1990");
        Focus(Other);
        EXPECT_EQ(Data.F("born")->AsDateTime(), rtl::EncodeDate(1990, 3, 4));
        Data.DS->Cancel();
    }
}

}  // namespace
