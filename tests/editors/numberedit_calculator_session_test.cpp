// One opening of the number editor's calculator, from OnDropDown to OnCloseUp: what it hears,
// what the editor takes back, and what closes it or leaves it open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/editors/CalculatorEh.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// A number editor named "Num" on the form. Open drops the calculator down, pumps, and checks that
// it is showing.
class NumberCalculatorSessionTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
    }
    void Open() {
        Edit->DropDown();
        Pump();
        ASSERT_TRUE(Edit->CalculatorOpen());
    }
};

TEST_F(NumberCalculatorSessionTest, OnDropDownAndOnCloseUpFrameOneOpeningWhoseResultIsTakenSelected) {
    Bind("price");
    Edit->EditButton()->SetVisible(true);
    Pump();
    // Tag 77 on the first button control is the value the closing notice carries in its wParam.
    Edit->ButtonControls().front().EditButtonControl->SetTag(77);
    std::vector<std::string> heard;
    Edit->OnDropDown = [&](rtl::TObject*) { heard.push_back("drop"); };
    Edit->OnCloseUp = [&](rtl::TObject*, bool Accept) {
        heard.push_back(std::string(Accept ? "accept " : "cancel ") + rtl::FloatToStr(Edit->Value().AsDouble()));
    };
    Focus(Edit);
    // The bound price, 2.5, is shown with a comma as the decimal separator.
    ASSERT_EQ(Edit->EditText(), "2,5");
    Edit->SelectAll();
    Open();
    EXPECT_EQ(Edit->SelLength(), 0) << "the opening empties the selection";
    EXPECT_EQ(Edit->PopupCalculator()->GetValue(), Variant(2.5));
    // OnDropDown is not raised again while the calculator is already open.
    Edit->DropDown();
    EXPECT_EQ(heard, std::vector<std::string>{"drop"}) << "a second request while open is no new opening";

    // 2.5 * 4 = 10. CloseUp(true) writes 10 into the editor before OnCloseUp runs, selects the two
    // characters of "10", and puts the dataset in edit state.
    Type("*4=");
    // Closed by code, so that the posted notice waits in the queue to be read.
    Edit->CloseUp(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"drop", "accept 10"})) << "OnCloseUp comes after the value is taken";
    EXPECT_EQ(Edit->EditText(), "10");
    EXPECT_EQ(Edit->SelLength(), 2) << "the taken value is selected";
    EXPECT_EQ(Data.DS->State(), db::dsEdit);

    ui::TMsg posted{};
    // PM_REMOVE takes the closing notice out of the queue; the call fails if no such message was
    // posted.
    ASSERT_TRUE(ui::PeekMessage(posted, Edit->Handle(), WM_DROPDOWNCLOSEDEh, WM_DROPDOWNCLOSEDEh, ui::PM_REMOVE));
    EXPECT_EQ(posted.wParam, 77u) << "the closing names the main button by its Tag";

    // Moving the focus away writes the taken 10 into the price field.
    Focus(Other);
    EXPECT_DOUBLE_EQ(Data.F("price")->AsFloat(), 10);
}

TEST_F(NumberCalculatorSessionTest, ACalculatorShowingAnErrorLeavesTheValueOnEnter) {
    Focus(Edit);
    Type("12");
    Open();
    // Dividing 12 by 0. The test then requires Status() to read 2 before it presses Enter.
    Type("/0=");
    ASSERT_EQ(Edit->PopupCalculator()->Status(), 2);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalculatorOpen());
    // Enter closes the calculator but takes nothing from it, so the value stays 12.
    EXPECT_EQ(Edit->Value(), Variant(12.0));
    EXPECT_EQ(Edit->EditText(), "12");
}

TEST_F(NumberCalculatorSessionTest, OnlyFocusOrACancelFromOutsideTheEditorAndCalculatorClosesIt) {
    Edit->SetValue(Variant(5.0));
    Focus(Edit);
    Open();
    TPopupCalculatorEh* calc = Edit->PopupCalculator();
    // Up, which would step the value, goes to the open calculator instead.
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->Value(), Variant(5.0)) << "the arrows are the calculator's while it is open";

    // For WM_KILLFOCUS, wParam is the window gaining the focus. Naming the calculator here keeps
    // it open.
    Edit->Perform(ui::WM_KILLFOCUS, static_cast<ui::WPARAM>(calc->Handle()), 0);
    EXPECT_TRUE(Edit->CalculatorOpen()) << "the focus going to the calculator";
    // CM_CANCELMODE carries the control that sent it in lParam. Neither a calculator key nor the
    // editor itself closes the calculator.
    Edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(calc->KeyOfTag(1)));
    EXPECT_TRUE(Edit->CalculatorOpen()) << "a cancel from one of its keys";
    Edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(Edit));
    EXPECT_TRUE(Edit->CalculatorOpen()) << "a cancel from the editor itself";

    Type("9");
    // A press and release on the form, away from the editor and calculator, closes it. The typed 9
    // is not taken, so the value stays 5.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Form, 300, 150));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, At(Form, 300, 150));
    Pump();
    EXPECT_FALSE(Edit->CalculatorOpen()) << "a click elsewhere on the form";
    EXPECT_EQ(Edit->Value(), Variant(5.0)) << "and nothing taken";
}

TEST_F(NumberCalculatorSessionTest, AReopenedCalculatorHasNothingPendingSoEnterTakesItsValue) {
    Edit->SetValue(Variant(7.0));
    Focus(Edit);
    Open();
    // "12+3" leaves a sum pending, shown by the equals key reading "=". Esc closes without taking
    // anything.
    Type("12+3");
    ASSERT_EQ(Edit->PopupCalculator()->EqualsKey()->Caption(), "=");
    Key(ui::VK_ESCAPE, '\x1B');
    ASSERT_FALSE(Edit->CalculatorOpen());

    Open();
    // On reopening, the equals key reads "Ok", so one Enter closes and keeps the value of 7.
    EXPECT_EQ(Edit->PopupCalculator()->EqualsKey()->Caption(), "Ok") << "the last opening's sum is gone";
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalculatorOpen()) << "one Enter closes";
    EXPECT_EQ(Edit->Value(), Variant(7.0));
}

// A result of the calculator is a value like a typed one: the editor's range and decimals hold.
TEST_F(NumberCalculatorSessionTest, ATakenResultIsClampedAndRoundedAsATypedValueIs) {
    // With a range of 0 to 100, "50*3=" gives 150 and is clamped to 100. "1/3=" rounds to 0.33,
    // and "0-7=" gives -7, clamped to 0.
    Bind("price");
    Edit->SetMinValue(0);
    Edit->SetMaxValue(100);
    struct {
        const char* Keys;
        double Expected;
    } cases[] = {{"50*3=", 100}, {"1/3=", 0.33}, {"0-7=", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        Focus(Edit);
        Open();
        Type(c.Keys);
        Key(ui::VK_RETURN, '\r');
        ASSERT_FALSE(Edit->CalculatorOpen());
        EXPECT_EQ(Edit->Value(), Variant(c.Expected));
        // Moving the focus away writes each taken result into the price field, where it must match
        // the clamped or rounded value.
        Focus(Other);
        EXPECT_DOUBLE_EQ(Data.F("price")->AsFloat(), c.Expected);
    }
}

}  // namespace
