// Extra buttons of an editor as the user meets them: a new one shows and answers Alt+Down, and a
// button tied to an action runs it for the editor it sits on when clicked.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "dbedit_fixture.h"
#include "framework/ui/ActnList.h"

using namespace editorstest;
using namespace editors;

namespace {

// Adds to the editor fixture an Alt+Down helper built from real key input, so the shortcut reaches
// the editor's buttons the way a user's keystroke would.
class EditButtonActionClick : public DBEditTest {
protected:
    void AltDown() {
        ui::KeyInput(ui::VK_MENU, true);
        ui::KeyPressInput(ui::VK_DOWN);
        ui::KeyInput(ui::VK_MENU, false);
        // Pumping lets the editor handle the queued keys before the caller checks their effect.
        Pump();
    }
};

TEST_F(EditButtonActionClick, AClickRunsTheActionForTheEditorAndTheTextStays) {
    Bind("name");
    // The action has no owner component, so the owned pointer frees it when the test ends.
    rtl::TOwnedPtr<ui::TAction> action(rtl::Create<ui::TAction>(nullptr));
    std::vector<rtl::TComponent*> ranFor;
    action->OnExecute = [&](rtl::TObject* Sender) {
        // ActionComponent names the component the action ran for; the test expects the editor, not
        // the button control that was clicked.
        ranFor.push_back(static_cast<ui::TBasicAction*>(Sender)->ActionComponent());
    };
    action->SetHint("Find");
    TEditButtonEh* item = Edit->EditButtons()->Add();
    item->SetAction(action.get());
    Pump();
    // Index 0 is the editor's own button and index 1 the added one, as the next test shows.
    ASSERT_EQ(Edit->ButtonControls().size(), 2u);
    TEditButtonControlEh* c = Control(Edit, 1);
    ASSERT_TRUE(c->Visible());

    FocusEdit();
    Edit->SelectAll();
    Type("Anya");
    Click(c);
    EXPECT_EQ(ranFor, std::vector<rtl::TComponent*>{Edit});
    EXPECT_EQ(Edit->Text(), "Anya") << "the click leaves the typed text";

    // A disabled action disables the button; its click runs nothing.
    action->SetEnabled(false);
    // Pumping lets the action's disabled state reach both the button item and its control.
    Pump();
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(Control(Edit, 1)->Enabled());
    Click(Control(Edit, 1));
    EXPECT_EQ(ranFor.size(), 1u);
    FocusOther();
    // Once the focus leaves, the field holds the typed text, so the click did not discard the
    // pending edit.
    EXPECT_EQ(F("name")->AsString(), "Anya");
}

TEST_F(EditButtonActionClick, ANewExtraButtonShowsAndAnswersAltDown) {
    int clicks = 0;
    TEditButtonEh* item = Edit->EditButtons()->Add();
    item->OnClick = [&](rtl::TObject*, bool& Handled) {
        ++clicks;
        Handled = true;
    };
    Pump();
    ASSERT_EQ(Edit->ButtonControls().size(), 2u);
    EXPECT_FALSE(Control(Edit, 0)->Visible()) << "the text editor's own button is hidden";
    EXPECT_TRUE(Control(Edit, 1)->Visible());
    FocusEdit();
    AltDown();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EditButtonActionClick, TheNumberEditorsButtonShowsOnlyOnceMadeVisible) {
    auto* num = rtl::Create<TDBNumberEditEh>(Form);
    num->SetBounds(10, 90, 150, 24);
    num->SetParent(Form);
    Pump();
    EXPECT_FALSE(num->EditButton()->Visible());
    // The Alt+Down shortcut is already assigned while the button is still hidden.
    EXPECT_EQ(num->EditButton()->ShortCut(), AltDownShortCut);
    EXPECT_FALSE(Control(num, 0)->Visible());
    num->EditButton()->SetVisible(true);
    Pump();
    EXPECT_TRUE(Control(num, 0)->Visible());
    Focus(num);
    AltDown();
    EXPECT_TRUE(num->CalculatorOpen());
    // Closes the calculator without accepting, so no drop-down stays open after the test.
    num->CloseUp(false);
}

}  // namespace
