// The calculator driven as a user drives it: mouse clicks on its keys, typed keys and the wheel,
// delivered through the framework's input.
#include <gtest/gtest.h>

#include <vector>

#include "controls/editors/CalculatorEh.h"
#include "framework/rtl/SysUtils.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TCalculatorEh;
using editors::TPopupCalculatorEh;

// Records the Accept flag of each CloseUp in call order, so a test can check whether the drop-down
// closed and whether its value was taken.
class THostForm : public TForm, public editors::IDropDownHostEh {
    RTL_CLASS(THostForm, TForm)
public:
    explicit THostForm(rtl::TComponent* Owner) : TForm(Owner) {}
    void CloseUp(bool Accept) override { Closes.push_back(Accept); }
    std::vector<bool> Closes;
};

// The calculator is shown on the fixture's form, focused and pumped before each test, so that
// clicks, characters and the wheel arrive through the framework's input queue.
class CalculatorInputTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Calc = rtl::Create<TCalculatorEh>(Form);
        Calc->SetParent(Form);
        Form->Show();
        Calc->SetFocus();
        Pump();
    }
    // A click at a point of the panel's client area.
    void ClickAt(TWinControl* W, int X, int Y) {
        // Mouse input is given in screen coordinates, so the client point is converted first.
        // Double-click tracking is reset before each press so that two clicks at the same key are
        // read as two clicks.
        const TPoint p = W->ClientToScreen({X, Y});
        ResetDoubleClick();
        MouseInput(WM_LBUTTONDOWN, p);
        MouseInput(WM_LBUTTONUP, p);
        Pump();
    }
    // The centre of a key, in the panel's client coordinates.
    TPoint KeyCentre(intptr_t Tag) const {
        // Integer midpoint of the key's bounds. For a key at Left 151, Right 178, Top 29, Bottom
        // 75, the centre is (164, 52).
        const TRect r = Calc->KeyOfTag(Tag)->BoundsRect();
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Each character is queued as input, and one Pump at the end delivers them all in order.
    void Type(const char* Chars) {
        for (const char* c = Chars; *c; ++c) CharInput(*c);
        Pump();
    }
    // The expected texts here use a comma as the decimal separator ("3,5"). The scoped settings
    // are held for the fixture's lifetime.
    rtl::TScopedFormatSettings Locale;
    TCalculatorEh* Calc = nullptr;
};

// Tags 1, 4 and 14 are 7, / and 2. While the division is pending, the display shows the second
// operand and the equals key reads "=". Once = finishes the division, the key reads "Ok".
TEST_F(CalculatorInputTest, ClicksOnTheKeysWorkTheEngine) {
    // 7 / 2 = by the mouse.
    for (intptr_t tag : {1, 4, 14}) {
        const TPoint c = KeyCentre(tag);
        ClickAt(Calc, c.X, c.Y);
    }
    EXPECT_EQ(Calc->DisplayText(), "2");
    EXPECT_EQ(Calc->EqualsKey()->Caption(), "=");
    const TPoint eq = KeyCentre(23);
    ClickAt(Calc, eq.X, eq.Y);
    EXPECT_EQ(Calc->DisplayText(), "3,5");
    EXPECT_EQ(Calc->EqualsKey()->Caption(), "Ok");
    // Where the taller C key lies over Cancel, the click clears.
    const TPoint under = KeyCentre(12);
    ClickAt(Calc, under.X, under.Y);
    EXPECT_EQ(Calc->DisplayText(), "0");
    EXPECT_EQ(Calc->Operator(), '=');
}

// S in either case turns 9 into 3 and drops the addition pending before it. 5/0= enters the error
// state, where digits, operators and Esc are ignored. Delete leaves the error state, and 200+10%
// adds ten percent of 200.
TEST_F(CalculatorInputTest, TypedKeysInEitherCaseAndDeleteWorkTheEngine) {
    Type("9s");
    EXPECT_EQ(Calc->DisplayText(), "3");
    Type("2+9S=");
    EXPECT_EQ(Calc->DisplayText(), "3") << "the pending addition is dropped after a function";
    Type("5/0=");
    EXPECT_EQ(Calc->DisplayText(), "Error");
    Type("7+\x1B");
    EXPECT_EQ(Calc->DisplayText(), "Error") << "Esc does nothing in the error state";
    // Delete is sent as a key press, not as a character.
    KeyPressInput(VK_DELETE);
    Pump();
    EXPECT_EQ(Calc->DisplayText(), "0");
    EXPECT_EQ(Calc->Status(), 0);
    Type("200+10%");
    EXPECT_EQ(Calc->DisplayText(), "220");
}

// The point lies inside the calculator's client area. One notch down (-WHEEL_DELTA) steps 5 to 4,
// and two notches up step 4 to 6.
TEST_F(CalculatorInputTest, TheWheelStepsTheDisplayByOnePerNotch) {
    Type("5");
    const TPoint p = Calc->ClientToScreen({90, 10});
    MouseWheelInput(-WHEEL_DELTA, p);
    Pump();
    EXPECT_EQ(Calc->DisplayText(), "4");
    MouseWheelInput(2 * WHEEL_DELTA, p);
    Pump();
    EXPECT_EQ(Calc->DisplayText(), "6");
}

// ProcessKey is called directly so that the EConvertError from a non-number reaches the test, and
// the display keeps 42. The spaces around " 12,5 " are dropped on paste.
TEST_F(CalculatorInputTest, PastingANonNumberLeavesTheDisplay) {
    Type("42");
    Clipboard()->SetAsText("abc");
    EXPECT_THROW(Calc->ProcessKey('\x16'), rtl::EConvertError);
    EXPECT_EQ(Calc->DisplayText(), "42");
    Clipboard()->SetAsText(" 12,5 ");
    Type("\x16");
    EXPECT_EQ(Calc->DisplayText(), "12,5");
}

// The host is a top-level form that owns the popup. The popup is shown with SW_SHOWNA so that
// showing it does not take activation from the host. The host has no owner, so TearDown frees it.
class PopupCalculatorInputTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Host = rtl::Create<THostForm>(nullptr);
        Host->SetBounds(100, 100, 300, 200);
        Host->Show();
        Popup = rtl::Create<TPopupCalculatorEh>(Host);
        Popup->SetParent(Host);
        Popup->SetBounds(120, 150, Popup->Width(), Popup->Height());
        Popup->Show();
        Popup->ShowWindow(SW_SHOWNA);
        Pump();
    }
    void TearDown() override {
        Host->Free();
        uitest::UiTest::TearDown();
    }
    // Same click as ClickAt, but at the centre of a key on the popup.
    void ClickKey(intptr_t Tag) {
        const TRect r = Popup->KeyOfTag(Tag)->BoundsRect();
        const TPoint p = Popup->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        ResetDoubleClick();
        MouseInput(WM_LBUTTONDOWN, p);
        MouseInput(WM_LBUTTONUP, p);
        Pump();
    }
    rtl::TScopedFormatSettings Locale;
    THostForm* Host = nullptr;
    TPopupCalculatorEh* Popup = nullptr;
};

// Tags 22 and 15 are + and 3. With the sum pending, the first = only computes 15. The second = is
// pressed while the result is final, so it closes the drop-down with Accept true.
TEST_F(PopupCalculatorInputTest, ClicksNeverActivateAndTheOkKeyCloses) {
    editors::IDropDownValueEditorEh* ed = Popup;
    ed->SetValue(rtl::Variant(12));
    for (intptr_t tag : {22, 15}) ClickKey(tag);  // + 3
    EXPECT_EQ(Popup->EqualsKey()->Caption(), "=");
    EXPECT_EQ(Screen()->ActiveForm(), Host) << "the drop-down is never activated by a click";
    ClickKey(23);
    EXPECT_TRUE(Host->Closes.empty()) << "the first = finishes the sum";
    EXPECT_EQ(ed->GetValue().AsDouble(), 15);
    ClickKey(23);
    EXPECT_EQ(Host->Closes, std::vector<bool>{true});
}

// Nothing is pending, so each key closes the drop-down at once: Esc without taking the value,
// Enter and = taking it. DLGC_WANTCHARS in the dialog code asks for characters to be delivered to
// the popup.
TEST_F(PopupCalculatorInputTest, KeysSentToTheDropDownCloseIt) {
    uint16_t key = VK_ESCAPE;
    Popup->Perform(WM_KEYDOWN, key, 0);
    EXPECT_EQ(Host->Closes, std::vector<bool>{false});
    Popup->Perform(WM_CHAR, '\r', 0);
    EXPECT_EQ(Host->Closes, (std::vector<bool>{false, true}));
    Popup->Perform(WM_CHAR, '=', 0);
    EXPECT_EQ(Host->Closes, (std::vector<bool>{false, true, true}));
    EXPECT_NE(Popup->Perform(WM_GETDLGCODE) & DLGC_WANTCHARS, 0);
}

}  // namespace
