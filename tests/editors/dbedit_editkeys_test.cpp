// The keys that change the text without typing a character start editing the browsing dataset,
// and entering by mouse leaves the caret where the click put it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbedit_fixture.h"
#include "framework/ui/Clipbrd.h"

using namespace editorstest;
using namespace editors;

namespace {

using DBEditKeysTest = DBEditTest;

// Wraps Do in a press and a release of Held, so the keys Do sends arrive with that modifier down.
void WithKeyHeld(uint16_t Held, const std::function<void()>& Do) {
    ui::KeyInput(Held, true);
    Do();
    ui::KeyInput(Held, false);
}

TEST_F(DBEditKeysTest, DeleteCutPasteAndUndoKeysStartEditingAndReachTheField) {
    struct Case {
        const char* Name;
        std::function<void()> Press;
        const char* Text;
    };
    // Each case names a key that changes the text without typing a character, and the text
    // expected afterwards: the paste cases expect "Clip" from the clipboard, and the others expect
    // empty text because the whole of "Anna" is selected first.
    const Case cases[] = {
        {"Del", [] { ui::KeyPressInput(ui::VK_DELETE); }, ""},
        {"Ctrl+X", [] { WithKeyHeld(ui::VK_CONTROL, [] { ui::KeyPressInput('X', '\x18'); }); }, ""},
        {"Ctrl+V", [] { WithKeyHeld(ui::VK_CONTROL, [] { ui::KeyPressInput('V', '\x16'); }); }, "Clip"},
        {"Shift+Ins", [] { WithKeyHeld(ui::VK_SHIFT, [] { ui::KeyPressInput(ui::VK_INSERT); }); }, "Clip"},
        {"Backspace", [] { ui::KeyPressInput(ui::VK_BACK, '\b'); }, ""},
    };
    Bind("name");
    for (const Case& c : cases) {
        // The clipboard is set again for every case, because Ctrl+X puts the cut text there and
        // would otherwise change what the later paste cases insert.
        ui::Clipboard()->SetAsText("Clip");
        FocusEdit();
        // Each case must start from browsing; the Cancel at the end of the previous case brings
        // the dataset back to it.
        ASSERT_EQ(Data.DS->State(), db::dsBrowse) << c.Name;
        // With all selected, Del, Backspace and Ctrl+X leave the text empty, and a paste replaces
        // "Anna" with "Clip".
        Edit->SelectAll();
        c.Press();
        Pump();
        EXPECT_EQ(Data.DS->State(), db::dsEdit) << c.Name;
        EXPECT_EQ(Edit->Text(), c.Text) << c.Name;
        // Moving the focus away writes the edit's text to the field, so the field is checked only
        // after it.
        FocusOther();
        EXPECT_EQ(F("name")->AsString(), c.Text) << c.Name;
        // Cancel drops the change, so the next case starts again from "Anna".
        Data.DS->Cancel();
        ASSERT_EQ(F("name")->AsString(), "Anna");
    }
}

TEST_F(DBEditKeysTest, CtrlASelectsAllAndAClickInsideEntersWithoutSelectingAll) {
    Bind("name");
    // The click lands 5 pixels in, at mid-height, inside the text, so the caret goes where it
    // fell.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Edit, 5, Edit->Height() / 2));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Edit, 5, Edit->Height() / 2));
    Pump();
    ui::ResetDoubleClick();
    ASSERT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->SelLength(), 0) << "a click places the caret";
    WithKeyHeld(ui::VK_CONTROL, [] { ui::KeyPressInput('A', '\x01'); });
    Pump();
    // 4 is the length of "Anna", so Ctrl+A selected the whole text.
    EXPECT_EQ(Edit->SelLength(), 4);
    EXPECT_EQ(Edit->Text(), "Anna") << "Ctrl+A types nothing";

    FocusOther();
    // Shift+Tab from the other control brings the focus back by keyboard, which, unlike the click,
    // selects all.
    WithKeyHeld(ui::VK_SHIFT, [] { ui::KeyPressInput(ui::VK_TAB, '\t'); });
    Pump();
    ASSERT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->SelLength(), 4) << "entering by key selects all";
}

// Enter and Tab type into the text only for an editor that wants them; otherwise Tab moves on
// and Enter types nothing, and neither starts editing.
TEST_F(DBEditKeysTest, EnterAndTabAreTypedOnlyWhenWanted) {
    Bind("name");
    struct Case {
        bool Want;
        const char* Text;
        db::TDataSetState State;
        bool StaysFocused;
    };
    // With Want set, Enter at position 2 inserts "\r\n", Tab then inserts "\t", giving
    // "An\r\n\tna" and starting editing; without it the text stays "Anna" and the dataset stays
    // browsing.
    for (const Case& c : {Case{true, "An\r\n\tna", db::dsEdit, true}, Case{false, "Anna", db::dsBrowse, false}}) {
        SCOPED_TRACE(c.Want);
        Edit->SetWantReturns(c.Want);
        Edit->SetWantTabs(c.Want);
        FocusEdit();
        // The caret goes between "An" and "na" with nothing selected, so the keys insert rather
        // than replace.
        Edit->SetSelStart(2);
        Edit->SetSelLength(0);
        Key(ui::VK_RETURN, '\r');
        EXPECT_EQ(Data.DS->State(), c.State);
        Key(ui::VK_TAB, '\t');
        EXPECT_EQ(Edit->Focused(), c.StaysFocused);
        EXPECT_EQ(Edit->Text(), c.Text);
        FocusOther();
        EXPECT_EQ(F("name")->AsString(), c.Text);
        Data.DS->Cancel();
    }
}

}  // namespace
