// The calculator under a number editor, typed into as a user would: the keys go through the
// editor's window, and the value the drop-down closes with is the one the keys made.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/CalculatorEh.h"
#include "framework/ui/Clipbrd.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class CalculatorTypingTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
        Bind("price");
        Focus(Edit);
    }
    void Open() {
        Edit->DropDown();
        Pump();
        ASSERT_TRUE(Edit->CalculatorOpen());
    }
    void Enter() { Key(ui::VK_RETURN, '\r'); }
    TPopupCalculatorEh* Calc() { return Edit->PopupCalculator(); }
};

// A pending operation is finished before the drop-down closes, whatever its first operand: the
// first Enter shows the result, the second takes it.
TEST_F(CalculatorTypingTest, EnterTakesTheFinishedResultNotTheLastTypedNumber) {
    struct TCase {
        const char* Keys;
        double Value;
    } cases[] = {{"-5", 2.5 - 5},  // the field's value is the first operand
                 {"C-5", -5},     {"C*5", 0}, {"C/5", 0}, {"12,+3", 15}, {"12,5+1", 13.5}, {"1,,5", 1.5}};
    for (const auto& c : cases) {
        Open();
        Type(c.Keys);
        Enter();
        if (Edit->CalculatorOpen()) Enter();
        EXPECT_FALSE(Edit->CalculatorOpen()) << c.Keys;
        EXPECT_EQ(Edit->Value(), Variant(c.Value)) << c.Keys;
        if (Edit->CalculatorOpen()) Edit->CloseUp(false);
    }
}

// With an operation pending, the equals key asks for a second Enter; with none, one Enter closes.
TEST_F(CalculatorTypingTest, TheEqualsKeyShowsWhetherEnterCloses) {
    Open();
    Type("C-5");
    EXPECT_EQ(Calc()->EqualsKey()->Caption(), "=");
    EXPECT_FALSE(Calc()->ResultIsFinal());
    Enter();
    EXPECT_TRUE(Edit->CalculatorOpen());
    EXPECT_EQ(Calc()->DisplayText(), "-5");
    EXPECT_EQ(Calc()->EqualsKey()->Caption(), "Ok");
    Enter();
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(-5.0));
}

// Delete clears the calculator, also out of the error state; Esc closes without taking.
TEST_F(CalculatorTypingTest, DeleteClearsAndEscLeavesTheValue) {
    Open();
    Type("5/0=");
    EXPECT_EQ(Calc()->DisplayText(), "Error");
    Type("7");
    EXPECT_EQ(Calc()->DisplayText(), "Error");
    Key(ui::VK_DELETE);
    EXPECT_EQ(Calc()->DisplayText(), "0");
    Type("7");
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(2.5));
}

// An error closes the drop-down without touching the field.
TEST_F(CalculatorTypingTest, AnErrorIsNotTaken) {
    Open();
    Type("9I");
    Type("S");
    EXPECT_EQ(Calc()->DisplayText(), "Error");
    Enter();
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(2.5));
}

// The clipboard keys work on the calculator while it is open; the editor's hidden text stays.
TEST_F(CalculatorTypingTest, ClipboardKeysWorkOnTheCalculatorNotTheHiddenText) {
    const auto ctrl = [this](char Letter) {
        ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput(static_cast<uint16_t>(Letter), static_cast<char>(Letter - 'A' + 1));
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    };
    ui::Clipboard()->SetAsText("42");
    Open();
    ctrl('V');
    EXPECT_EQ(Calc()->DisplayText(), "42");
    for (char k : {'X', 'Z', 'A'}) ctrl(k);
    EXPECT_EQ(Edit->EditText(), "2,5");
    EXPECT_EQ(Edit->Value(), Variant(2.5));
    Type("+1=");
    ctrl('C');
    EXPECT_EQ(ui::Clipboard()->AsText(), "43");
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(2.5)) << "Esc leaves the value as it was";
    EXPECT_EQ(Edit->EditText(), "2,5");

    Open();
    ctrl('V');
    Enter();
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(43.0)) << "the pasted copy is taken";
}

}  // namespace
