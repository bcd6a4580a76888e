// The combo box editor under the mouse and keys: a click on a pick list's text opens and closes
// the list (unless its main button is disabled), Backspace widens the typed part, the up-down
// button, AutoDrop, the owner's close-up hook, and writes through ItemIndex and Clear.
#include <gtest/gtest.h>

#include "combobox_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class ComboPickTest : public ComboNameOptTest {
protected:
    // Press and release at client point (X, Y) of C, then Pump.
    void Click(ui::TControl* C, int X, int Y) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(C, X, Y));
        ui::MouseInput(ui::WM_LBUTTONUP, At(C, X, Y));
        Pump();
    }
};

TEST_F(ComboPickTest, AClickOnAPickListsTextOpensTheListAndTheNextClosesItWithoutChoosing) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    // The bound field's key shows "Alpha".
    Bind("opt");
    ASSERT_EQ(Edit->EditText(), "Alpha");
    Click(Edit, 10, Edit->ClientHeight() / 2);
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    ASSERT_TRUE(Edit->ListOpen());
    // Moves the list's highlight to Beta so a wrong close would choose it.
    Key(ui::VK_DOWN);
    Clock.Advance(1000);  // not a double click
    // The same point again; the field must still hold "1" afterwards.
    Click(Edit, 10, Edit->ClientHeight() / 2);
    EXPECT_FALSE(Edit->ListOpen());
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("1")));
    EXPECT_EQ(Data.F("opt")->AsString(), "1");
}

TEST_F(ComboPickTest, BackspaceInAPickListWidensTheTypedPartAndTheSearchGoesOnFromThere) {
    Fill({"Beta", "Bravo", "Alpha"}, {"b", "v", "a"});
    Focus(Edit);
    // Completes to Bravo with the 2 typed characters kept and "avo" selected from position 2.
    Type("br");
    ASSERT_EQ(Edit->EditText(), "Bravo");
    EXPECT_EQ(Edit->SelStart(), 2);
    // Backspace drops one typed character: the selection now starts at 1 and covers "ravo", 4
    // characters, while Bravo stays chosen.
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Edit->EditText(), "Bravo") << "the choice stays";
    EXPECT_EQ(Edit->SelStart(), 1);
    EXPECT_EQ(Edit->SelLength(), 4);
    // The typed part is now "Be", which finds Beta, key "b".
    Type("e");
    EXPECT_EQ(Edit->EditText(), "Beta");
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("b")));

    // With all 4 characters of Beta selected, Backspace leaves 3 typed: SelStart 3, length 1.
    Edit->SelectAll();
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Edit->SelStart(), 3) << "over the whole text only the last character is left selected";
    EXPECT_EQ(Edit->SelLength(), 1);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("b")));
}

// The press still focuses the pick list, but a disabled main button keeps its list closed.
TEST_F(ComboPickTest, APressOnAPickListWithADisabledMainButtonOnlyFocusesIt) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    Bind("opt");
    // Pump lets the disabled state take effect before the press.
    Edit->EditButton()->SetEnabled(false);
    Pump();
    Click(Edit, 10, Edit->ClientHeight() / 2);
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    EXPECT_FALSE(Edit->ListOpen());

    Edit->EditButton()->SetEnabled(true);
    Pump();
    Clock.Advance(1000);  // not a double click
    Click(Edit, 10, Edit->ClientHeight() / 2);
    EXPECT_TRUE(Edit->ListOpen());
}

TEST_F(ComboPickTest, TheUpDownButtonStepsToThePreviousItemAboveAndTheNextBelow) {
    // Up-down style on the main button; from B, a press near its top steps to A and two presses
    // near its bottom step to B then C.
    Fill({"A", "B", "C"}, {"a", "b", "c"});
    Edit->EditButton()->SetStyle(ebsUpDownEh);
    Edit->SetValue(Variant(AnsiString("b")));
    Focus(Edit);
    TEditButtonControlEh* button = Edit->ButtonControls().front().EditButtonControl;
    Click(button, button->Width() / 2, 2);
    EXPECT_EQ(Edit->EditText(), "A");
    Click(button, button->Width() / 2, button->Height() - 2);
    Click(button, button->Width() / 2, button->Height() - 2);
    EXPECT_EQ(Edit->EditText(), "C");
    EXPECT_FALSE(Edit->ListOpen());
}

TEST_F(ComboPickTest, TheOwnersCloseUpHookMayRefuseTheChoice) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    bool refuse = true;
    std::vector<bool> heard;
    // Turns every close-up into a refusal while refuse is true.
    Edit->CloseUpHook = [&](rtl::TObject*, bool& Accept) {
        if (refuse) Accept = false;
    };
    Edit->OnCloseUp = [&](rtl::TObject*, bool Accept) { heard.push_back(Accept); };
    Focus(Edit);
    Edit->DropDown();
    Pump();
    Key(ui::VK_DOWN);
    // Enter after Down would choose Alpha; the hook refuses, so the Value stays null.
    Key(ui::VK_RETURN, '\r');
    EXPECT_TRUE(Edit->Value().IsNull());
    refuse = false;
    Edit->DropDown();
    Pump();
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("1")));
    EXPECT_EQ(heard, (std::vector<bool>{false, true})) << "OnCloseUp hears the hook's answer";
}

TEST_F(ComboPickTest, AutoDropOpensTheListOnTheFirstTypedCharacter) {
    Fill({"Alpha", "Beta"});
    // The first typed character opens the list; moving the focus to the other editor closes it.
    Edit->DropDownBox()->AutoDrop = true;
    Focus(Edit);
    Type("b");
    EXPECT_TRUE(Edit->ListOpen());
    Focus(Other);
    EXPECT_FALSE(Edit->ListOpen()) << "leaving closes it";
}

TEST_F(ComboPickTest, ItemIndexAndClearWriteThroughToTheField) {
    Fill({"Anna", "Boris"});
    Bind("name");
    // Choosing Boris writes its text, as the items have no keys, and puts the dataset into edit.
    Edit->SetItemIndex(1);
    EXPECT_EQ(Data.F("name")->AsString(), "Boris");
    EXPECT_EQ(Data.DS->State(), db::dsEdit);

    Fill({"One", "Two"}, {"1", "2"});
    // Items now have keys and the editor is rebound to opt, whose stored key shows One.
    Edit->SetDataField("opt");
    ASSERT_EQ(Edit->EditText(), "One");
    // Clear empties the text and writes an empty key to the field.
    Edit->Clear();
    EXPECT_EQ(Data.F("opt")->AsString(), "") << "the empty key written through";
    EXPECT_EQ(Edit->EditText(), "");
}

}  // namespace
