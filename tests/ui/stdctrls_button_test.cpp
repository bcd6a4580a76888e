/*
 * Tests how buttons, check boxes, radio buttons and labels respond to keys, mouse presses and
 * dialog characters on the InputTest fixture's form. Each test places its controls through the
 * ButtonTest helper, shows the form and moves the focus. It then sends strokes, clicks or
 * CM_DIALOGCHAR messages and checks OnClick calls, the form's ModalResult, the focus and control
 * states. The Default and Cancel flags decide which button Enter and Esc reach while the focus is
 * on a control that is not a button.
 */
#include "edit_fixture.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"

namespace uitest {
namespace {

class ButtonTest : public InputTest {
protected:
    template <class T>
    T* Add(int X, int Y, const rtl::AnsiString& Caption = {}) {
        // Owner and parent are both the form, so the form frees the control and routes input to
        // it; an edit added without a caption gets an empty one.
        auto* c = rtl::Create<T>(Form);
        c->SetParent(Form);
        c->SetLeft(X);
        c->SetTop(Y);
        c->SetCaption(Caption);
        return c;
    }
};

TEST_F(ButtonTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    auto* edit = Add<TEdit>(10, 10);
    auto* ok = Add<TButton>(10, 50, Cp(u8"Сохранить"));
    auto* cancel = Add<TButton>(100, 50, Cp(u8"Отмена"));
    auto* other = Add<TButton>(200, 50, "Other");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    std::vector<std::string> clicks;
    ok->OnClick = [&](TObject*) { clicks.push_back("ok"); };
    cancel->OnClick = [&](TObject*) { clicks.push_back("cancel"); };
    other->OnClick = [&](TObject*) { clicks.push_back("other"); };
    Form->Show();
    // The focus starts in an edit, so no focused button takes Enter or Esc, and they reach the
    // Default and Cancel buttons.
    edit->SetFocus();

    Stroke(K(VK_RETURN));
    EXPECT_EQ(clicks, std::vector<std::string>{"ok"});
    // Pressing the default button copies its ModalResult, mrOk, to the form, just as Esc then
    // copies mrCancel from the cancel button.
    EXPECT_EQ(Form->ModalResult(), mrOk);
    Stroke(K(VK_ESCAPE));
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "cancel"}));
    EXPECT_EQ(Form->ModalResult(), mrCancel);

    // With another button focused, Enter presses that one; the default one is not active.
    clicks.clear();
    other->SetFocus();
    // While another button has the focus it takes Enter itself, so the default button reports
    // itself inactive until the focus returns to the edit.
    EXPECT_FALSE(ok->Active());
    Stroke(K(VK_RETURN));
    EXPECT_EQ(clicks, std::vector<std::string>{"other"});
    edit->SetFocus();
    EXPECT_TRUE(ok->Active());
    // Space presses the focused button on release.
    clicks.clear();
    cancel->SetFocus();
    Stroke(K(VK_SPACE));
    EXPECT_EQ(clicks, std::vector<std::string>{"cancel"});
}

// Forms are often built from the inside out: the buttons get their Default and Cancel before they
// are placed on the form, inside a panel, and the form's first focus goes to an edit.
TEST_F(ButtonTest, ButtonsMarkedBeforeTheyArePlacedAnswerEnterAndEsc) {
    auto* panel = rtl::Create<TPanel>(Form);
    panel->SetBounds(0, 40, 300, 60);
    auto* ok = rtl::Create<TButton>(Form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = rtl::Create<TButton>(Form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    // Default and Cancel were set while these buttons had no parent, and the panel reaches the
    // form only later, so the form must find them two levels down after the fact.
    ok->SetParent(panel);
    cancel->SetLeft(100);
    cancel->SetParent(panel);
    panel->SetParent(Form);
    auto* edit = Add<TEdit>(10, 10);
    Form->SetActiveControl(edit);
    Form->Show();
    ASSERT_TRUE(edit->Focused());
    EXPECT_TRUE(ok->Active());
    Stroke(K(VK_RETURN));
    EXPECT_EQ(Form->ModalResult(), mrOk);
    // Resetting to mrNone makes the Esc stroke start from the same state as the Enter stroke did.
    Form->SetModalResult(mrNone);
    Stroke(K(VK_ESCAPE));
    EXPECT_EQ(Form->ModalResult(), mrCancel);
}

TEST_F(ButtonTest, AMouseClickCountsOnlyWhenReleasedOverTheButton) {
    auto* b = Add<TButton>(10, 10, "B");
    int n = 0;
    b->OnClick = [&](TObject*) { ++n; };
    Form->Show();
    Click(b, 5, 5);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(b->Focused());
    MouseInput(WM_LBUTTONDOWN, At(b, 5, 5));
    Pump();  // the press takes the capture before the next input is routed
    // The pointer leaves the button while it is held, so the button draws released, and the
    // release outside adds no click: n stays 1.
    MouseInput(WM_MOUSEMOVE, At(b, 200, 5));
    Pump();
    EXPECT_FALSE(b->Pressed());
    MouseInput(WM_LBUTTONUP, At(b, 200, 5));
    Pump();
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(b->Pressed());
}

TEST_F(ButtonTest, CheckBoxCyclesItsStatesAndRadioButtonsExcludeEachOther) {
    auto* cb = Add<TCheckBox>(10, 10, Cp(u8"Особо ценный"));
    int clicks = 0;
    cb->OnClick = [&](TObject*) { ++clicks; };
    Form->Show();
    Click(cb, 3, 3);
    EXPECT_EQ(cb->State(), cbChecked);
    cb->SetFocus();
    // Space on the focused check box toggles it back, checked to unchecked.
    Stroke(K(VK_SPACE));
    EXPECT_EQ(cb->State(), cbUnchecked);
    cb->SetAllowGrayed(true);
    // With AllowGrayed, two toggles from unchecked pass through checked to grayed; the click, the
    // Space and the two toggles make 4 OnClick calls.
    cb->Toggle();
    cb->Toggle();
    EXPECT_EQ(cb->State(), cbGrayed);
    EXPECT_EQ(clicks, 4);
    // Setting the same state again is no change and no click.
    cb->SetState(cbGrayed);
    EXPECT_EQ(clicks, 4);

    auto* r1 = Add<TRadioButton>(10, 40, "1");
    auto* r2 = Add<TRadioButton>(10, 60, "2");
    r1->SetChecked(true);
    // Both radio buttons share the form as parent, so checking r2 by a click unchecks r1.
    Click(r2, 3, 3);
    EXPECT_TRUE(r2->Checked());
    EXPECT_FALSE(r1->Checked());
}

TEST_F(ButtonTest, LabelAcceleratorFocusesItsControl) {
    auto* first = Add<TEdit>(100, 10);
    auto* edit = Add<TEdit>(100, 40);
    auto* label = Add<TLabel>(10, 40, Cp(u8"&Фонд"));
    label->SetFocusControl(edit);
    Form->Show();
    first->SetFocus();
    // A result of 1 means the form handled the character by focusing the label's FocusControl.
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, static_cast<uint8_t>(Cp(u8"ф")[0])), 1);
    EXPECT_TRUE(edit->Focused());
    // AutoSize fits the label to its caption, the '&' not counted.
    EXPECT_EQ(label->Width(), 6 * 4);
    // A doubled '&&' stands for one literal ampersand, while a single '&' marks the hotkey and is
    // dropped.
    EXPECT_EQ(StripHotkey(Cp(u8"&Фонд && опись")), Cp(u8"Фонд & опись"));
    // The label forgets a freed control.
    edit->Free();
    EXPECT_EQ(label->FocusControl(), nullptr);
    // With no FocusControl left, the label ignores its accelerator and the message returns 0.
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, static_cast<uint8_t>(Cp(u8"ф")[0])), 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Alt+letter reaches the form's accelerators from whatever control has the focus, and types
// nothing into it.
TEST_F(ButtonTest, AltLetterReachesTheAcceleratorsFromEveryControlKind) {
    auto* save = Add<TButton>(10, 200, Cp(u8"&Сохранить"));
    int saved = 0;
    save->OnClick = [&](TObject*) { ++saved; };
    auto* target = Add<TEdit>(100, 170);
    auto* label = Add<TLabel>(10, 170, Cp(u8"&Фонд"));
    label->SetFocusControl(target);
    auto* edit = Add<TEdit>(10, 10);
    auto* memo = Add<TMemo>(10, 40);
    memo->SetHeight(40);
    auto* combo = Add<TComboBox>(10, 90);
    auto* list = Add<TComboBox>(10, 120);
    list->SetStyle(csDropDownList);
    list->Items()->Add("a");
    auto* check = Add<TCheckBox>(200, 10, Cp(u8"Мои"));
    auto* button = Add<TButton>(200, 40, "Ok");
    Form->Show();
    // Alt is held around one character and the queue is pumped after each step, so the character
    // is routed while Alt is down.
    const auto alt = [&](const char8_t* Letter) {
        KeyInput(VK_MENU, true);
        CharInput(Cp(Letter)[0]);
        Pump();
        KeyInput(VK_MENU, false);
        Pump();
    };
    // The lowercase 'с' must match the '&С' hotkey of the save button, so hotkey matching here
    // ignores case.
    for (TWinControl* from : std::vector<TWinControl*>{edit, memo, combo, list, check, button}) {
        SCOPED_TRACE(from->ClassName());
        from->SetFocus();
        const AnsiString before = from->Text();
        saved = 0;
        alt(u8"с");
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(from->Text(), before) << "the letter is not typed";
        // The focus is set again so that the label accelerator also starts from the control under
        // test, whatever the button press did to the focus.
        from->SetFocus();
        alt(u8"Ф");
        EXPECT_TRUE(target->Focused());
    }
}

}  // namespace
}  // namespace uitest
