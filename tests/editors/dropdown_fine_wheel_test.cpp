// A fine wheel (a touchpad) sends parts of a notch. Over an open drop-down they add up to the
// drop-down's own steps and never reach the editor under it.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/CalculatorEh.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "datetimeedit_fixture.h"
#include "numberedit_fixture.h"
#include "tests/editors/drop_host_fixture.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace editorstest;
using namespace editors;
using rtl::Variant;

// Four of these add up to one whole downward notch, so three stay below a notch and the fourth
// completes it.
constexpr int kQuarterNotch = -ui::WHEEL_DELTA / 4;

class FineWheelListTest : public uitest::UiTest {};

TEST_F(FineWheelListTest, QuarterNotchesScrollTheListOneRowPerNotch) {
    // The host takes the focus before the list is shown with SW_SHOWNA, so the focus stays on the
    // host, as it does on an editor whose drop-down is open.
    auto* host = rtl::Create<TDropHostControl>(Form);
    host->SetParent(Form);
    Form->Show();
    host->SetFocus();
    auto* list = rtl::Create<TPopupListboxEh>(host);
    list->SetItemHeight(16);
    for (int i = 0; i < 30; ++i) list->Items()->Add("item" + std::to_string(i));
    // The list is five rows tall plus its frame, so 30 items leave room to scroll.
    list->SetBounds(0, 0, 120, 5 * 16 + list->FrameHeight());
    const ui::TPoint p = PlaceDropDownUnderControl(host, list, daLeft);
    list->SetBounds(p.X, p.Y, list->Width(), list->Height());
    list->ShowWindow(ui::SW_SHOWNA);

    // Under the pointer.
    for (int i = 0; i < 3; ++i) ui::MouseWheelInput(kQuarterNotch, At(list, 5, 5));
    // Three quarters make less than a notch, so the list has not moved yet.
    Pump();
    EXPECT_EQ(list->TopIndex(), 0);
    // The fourth quarter completes the notch and scrolls exactly one row.
    ui::MouseWheelInput(kQuarterNotch, At(list, 5, 5));
    Pump();
    EXPECT_EQ(list->TopIndex(), 1);
    // Passed on by the editor.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->Perform(ui::CM_MOUSEWHEEL, ui::MakeWParam(0, static_cast<uint16_t>(kQuarterNotch)), 0), 1);
    // Each message returns 1, meaning it was handled, and the four quarters add up to a second
    // notch, so the list is one row further down.
    EXPECT_EQ(list->TopIndex(), 2);
}

class FineWheelCalculatorTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        // Every test here works on the number editor created under the name "Num".
        SetUpForm(CreateEditor("Num"));
    }
};

TEST_F(FineWheelCalculatorTest, QuarterNotchesStepTheCalculatorNotTheValue) {
    Edit->SetValue(Variant(10.0));
    Focus(Edit);
    Edit->DropDown();
    Pump();
    // The pointer is over the editor, yet the quarters step the open calculator: one downward
    // notch takes 10 to 9, and the editor's own value stays 10.
    for (int i = 0; i < 4; ++i) ui::MouseWheelInput(kQuarterNotch, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "9");
    EXPECT_EQ(Edit->Value(), Variant(10.0));
}

std::vector<memdstest::TCol> DateCols() {
    using namespace store;
    // The table has one date column named "born".
    return {{u"born", mdtDate, 8}};
}

class FineWheelCalendarTest : public BoundEditorTest<TDBDateTimeEditEh> {
protected:
    // The table holds one row, and the editor is bound to its date.
    FineWheelCalendarTest() : BoundEditorTest(DateCols(), {{DateV(1990, 3, 4)}}) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        SetUpForm(CreateEditor("Date"));
    }
};

TEST_F(FineWheelCalendarTest, QuarterNotchesStepTheCalendarNotTheValue) {
    Edit->SetValue(DateV(2024, 3, 5));
    Focus(Edit);
    Edit->DropDown();
    Pump();
    // One downward notch moves the calendar forward by a day, while the editor's value keeps the
    // date it was given.
    for (int i = 0; i < 4; ++i) ui::MouseWheelInput(kQuarterNotch, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->Calendar()->Date(), rtl::EncodeDate(2024, 3, 6));
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 5));
}

}  // namespace
