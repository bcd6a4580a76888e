// The number editor driven as a user drives it: the mouse on its up/down and drop-down buttons,
// Alt+Down, Esc and Ctrl+V through the keyboard, with the value reaching the bound field.
#include <gtest/gtest.h>

#include "controls/editors/CalculatorEh.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/StdCtrls.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// Every test here binds the editor to the field "qty", which the tests read as 7 on entering, and
// shows the editor's button so that mouse input can reach it.
class NumberMouseTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
        Bind("qty");
        // The button is shown before the Pump. The form handles the change before any test sends
        // clicks at the button's size and position.
        Edit->EditButton()->SetVisible(true);
        Pump();
    }
    // The first entry of ButtonControls is used as the editor's main button. Press, Release and
    // the tests compute click positions from its width and height.
    TEditButtonControlEh* MainButton() { return Edit->ButtonControls().front().EditButtonControl; }
    // Clicks at the button's horizontal middle and at the given Y in its own coordinates. On an
    // up/down button, a small Y lands in the upper half and a Y near Height lands in the lower
    // half.
    void Press(int Y) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(MainButton(), MainButton()->Width() / 2, Y));
        Pump();
    }
    void Release(int Y) {
        ui::MouseInput(ui::WM_LBUTTONUP, At(MainButton(), MainButton()->Width() / 2, Y));
        Pump();
    }
    // Advances the fixture's clock instead of sleeping, then pumps. Any repeat that is due fires
    // at a known point in the test.
    void Wait(int Ms) {
        Clock.Advance(Ms);
        Pump();
    }
};

// The increment is 2 and the value starts at 7. The press steps to 9 at once. After 400 ms held, a
// repeat gives 11, and 100 ms later another repeat gives 13.
TEST_F(NumberMouseTest, HoldingAHalfOfTheUpDownButtonStepsAtOnceThenRepeats) {
    Edit->EditButton()->SetStyle(ebsUpDownEh);
    Edit->SetIncrement(2);
    Pump();
    Focus(Edit);
    ASSERT_EQ(Edit->Value(), Variant(7.0));
    Press(2);
    EXPECT_EQ(Edit->Value(), Variant(9.0)) << "the upper half steps up at once";
    Wait(400);
    EXPECT_EQ(Edit->Value(), Variant(11.0));
    Wait(100);
    EXPECT_EQ(Edit->Value(), Variant(13.0));
    Release(2);
    // A long wait after the release shows that no repeat is still running once the button is up.
    Wait(1000);
    EXPECT_EQ(Edit->Value(), Variant(13.0)) << "the release stops the steps";

    // Two pixels above the bottom edge is in the lower half. A press and release with no wait
    // between them give exactly one step, from 13 to 11.
    const int bottom = MainButton()->Height() - 2;
    Press(bottom);
    Release(bottom);
    EXPECT_EQ(Edit->Value(), Variant(11.0)) << "the lower half steps down";

    // The stepped value stays in the editor until the focus leaves, and only then does it reach
    // the field.
    Focus(Other);
    EXPECT_EQ(Data.F("qty")->AsInteger(), 11) << "the stepped number reaches the field on leaving";
}

TEST_F(NumberMouseTest, TheWheelStepsOnlyWithoutAShiftKeyHeld) {
    Focus(Edit);
    // A wheel delta of 120 is one notch up, so 7 steps once to 8.
    ui::MouseWheelInput(120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->Value(), Variant(8.0));
    // For each modifier, the key-down, the wheel notch and the key-up are queued in that order
    // before a single Pump. The value must stay 8 each time.
    for (uint16_t held : {ui::VK_SHIFT, ui::VK_CONTROL}) {
        ui::KeyInput(held, true);
        ui::MouseWheelInput(120, At(Edit, 5, 5));
        ui::KeyInput(held, false);
        Pump();
        EXPECT_EQ(Edit->Value(), Variant(8.0)) << held;
    }
    Focus(Other);
    EXPECT_EQ(Data.F("qty")->AsInteger(), 8);
}

TEST_F(NumberMouseTest, TheDropDownButtonAndAltDownOpenTheCalculatorWhoseResultIsWritten) {
    Focus(Edit);
    // The button's style is left as SetUp made it, and a click at mid-height opens the calculator
    // with the editor's 7 in it.
    Press(MainButton()->Height() / 2);
    Release(MainButton()->Height() / 2);
    ASSERT_TRUE(Edit->CalculatorOpen()) << "a click on the main button opens the calculator";
    EXPECT_EQ(Edit->PopupCalculator()->GetValue(), Variant(7.0));
    // The keys reach the calculator, which computes 7*3 = 21, while the editor's text stays 7.
    // Enter then closes the calculator and writes 21.
    Type("*3=");
    EXPECT_EQ(Edit->EditText(), "7") << "the keys went to the calculator";
    Key(ui::VK_RETURN, '\r');
    ASSERT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(21.0));

    // Alt is held across a full Down press, so the editor receives Alt+Down as one combination.
    ui::KeyInput(ui::VK_MENU, true);
    ui::KeyPressInput(ui::VK_DOWN);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    ASSERT_TRUE(Edit->CalculatorOpen()) << "Alt+Down opens it too";
    // The pending +1 is thrown away by Esc, so the editor still holds 21 after the calculator
    // closes.
    Type("+1");
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(21.0)) << "Esc leaves the value";

    Focus(Other);
    EXPECT_EQ(Data.F("qty")->AsInteger(), 21);

    // A click on the button of an editor without the focus gives it the focus and opens.
    Press(MainButton()->Height() / 2);
    Release(MainButton()->Height() / 2);
    ASSERT_TRUE(Edit->CalculatorOpen());
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    // The calculator computes 21*2 = 42, and that value reaches the field once the focus moves to
    // Other.
    Type("*2=");
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalculatorOpen());
    Focus(Other);
    EXPECT_EQ(Data.F("qty")->AsInteger(), 42);
}

// The open calculator answers Enter and Esc before the form's default and cancel buttons do; an
// Enter with an operation pending finishes it first, the next one writes the result.
TEST_F(NumberMouseTest, EnterAndEscCloseTheCalculatorWithoutReachingTheFormsButtons) {
    // A default button and a cancel button would catch Enter and Esc if the calculator let those
    // keys reach the form. Their click counters must therefore stay 0.
    int okClicks = 0, cancelClicks = 0;
    auto* ok = rtl::Create<ui::TButton>(Form);
    ok->SetParent(Form);
    ok->SetBounds(200, 200, 60, 24);
    ok->SetDefault(true);
    ok->OnClick = [&](rtl::TObject*) { ++okClicks; };
    auto* cancel = rtl::Create<ui::TButton>(Form);
    cancel->SetParent(Form);
    cancel->SetBounds(200, 230, 60, 24);
    cancel->SetCancel(true);
    cancel->OnClick = [&](rtl::TObject*) { ++cancelClicks; };
    // Holds Alt across a full Down press and pumps, the same key sequence the previous test uses
    // to open the calculator.
    const auto altDown = [this] {
        ui::KeyInput(ui::VK_MENU, true);
        ui::KeyPressInput(ui::VK_DOWN);
        ui::KeyInput(ui::VK_MENU, false);
        Pump();
    };
    Focus(Edit);
    altDown();
    ASSERT_TRUE(Edit->CalculatorOpen());
    Type("+1");
    // The first Enter completes 7+1 inside the calculator, which stays open while the editor keeps
    // 7. The second Enter closes it and writes 8.
    Key(ui::VK_RETURN, '\r');
    ASSERT_TRUE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(7.0));
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(8.0));
    altDown();
    // Esc on a freshly opened calculator closes it, keeps 8, clicks neither form button and leaves
    // the focus on the editor.
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(cancelClicks, 0);
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    Focus(Other);
    EXPECT_EQ(Data.F("qty")->AsInteger(), 8);
}

TEST_F(NumberMouseTest, AReadOnlyEditorNeitherStepsNorTakesTheCalculatorsResult) {
    Edit->SetReadOnly(true);
    Edit->EditButton()->SetStyle(ebsUpDownEh);
    Pump();
    Focus(Edit);
    // The upper half of the up/down button is pressed on a read-only editor, and the value stays
    // 7.
    Press(2);
    Release(2);
    EXPECT_EQ(Edit->Value(), Variant(7.0));

    // The test does not fix whether a read-only editor opens the calculator at all. The if only
    // makes sure that any result typed into an open one is not written.
    Edit->EditButton()->SetStyle(ebsDropDownEh);
    Pump();
    Press(MainButton()->Height() / 2);
    Release(MainButton()->Height() / 2);
    if (Edit->CalculatorOpen()) {
        Type("*2=");
        Key(ui::VK_RETURN, '\r');
    }
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(7.0));
    // The dataset still browsing shows that the read-only editor never started an edit of the
    // record.
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
}

TEST_F(NumberMouseTest, EscWhileTypingBringsBackTheFieldsValueSelected) {
    // TypeFresh puts 42 into the editor only. Esc then brings back the field's 7, whose single
    // character becomes the whole selection.
    TypeFresh("42");
    ASSERT_EQ(Edit->Value(), Variant(42.0));
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_EQ(Edit->Value(), Variant(7.0));
    EXPECT_EQ(Edit->EditText(), "7");
    EXPECT_EQ(Edit->SelLength(), 1) << "all selected";
    Focus(Other);
    // Because of the Esc, leaving writes the field's own 7 back and not the typed 42.
    EXPECT_EQ(Data.F("qty")->AsInteger(), 7);
}

TEST_F(NumberMouseTest, CtrlVPastesANumberAndUndoesText) {
    struct Case {
        const char* Clip;
        const char* Text;
        Variant Value;
    };
    // In each case all text is selected before Ctrl+V. A number replaces the text outright, while
    // the text abc is undone back to the field's 7.
    for (const Case& c : {Case{"1234", "1234", Variant(1234.0)}, Case{"abc", "7", Variant(7.0)}}) {
        Focus(Edit);
        Edit->SelectAll();
        ui::Clipboard()->SetAsText(c.Clip);
        ui::KeyInput(ui::VK_CONTROL, true);
        // '\x16' is the character Ctrl+V produces, so the editor gets both the key and the
        // character of a real keystroke.
        ui::KeyPressInput('V', '\x16');
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        EXPECT_EQ(Edit->EditText(), c.Text) << c.Clip;
        EXPECT_EQ(Edit->Value(), c.Value) << c.Clip;
        // Esc after each case restores the field's 7, so the next case starts from the same text.
        Key(ui::VK_ESCAPE, '\x1B');
    }
}

}  // namespace
