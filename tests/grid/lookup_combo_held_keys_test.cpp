// The lookup combo box with modifier keys or a mouse button held, with its list open, and the
// free-text style searching after an insertion inside the text; driven through the message queue.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_combo_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupHeldKeysTest : public gridtest::LookupComboFormTest {
protected:
    // Key pressed and released while Held (0: nothing) is down.
    void KeyWith(uint16_t Held, uint16_t K) {
        // A Held of 0 sends no modifier key.
        if (Held) ui::KeyInput(Held, true);
        Key(K);
        if (Held) ui::KeyInput(Held, false);
        Pump();
    }
    void WheelWith(uint16_t Held, int Delta) {
        if (Held) ui::KeyInput(Held, true);
        ui::MouseWheelInput(Delta, At(Combo, 20, 10));
        // The wheel message is pumped while the modifier is still down, so the control handles it
        // with the key held; the release is pumped afterwards.
        Pump();
        if (Held) ui::KeyInput(Held, false);
        Pump();
    }
};

TEST_F(LookupHeldKeysTest, ShiftOrCtrlHeldStillStepsAndClears) {
    struct TCase {
        const char* Name;
        uint16_t Held;
    };
    // Each case runs the whole sequence from record 1, whose src is 2 ("Alpine").
    for (const TCase c : {TCase{"Shift", ui::VK_SHIFT}, TCase{"Ctrl", ui::VK_CONTROL}}) {
        SCOPED_TRACE(c.Name);
        Data.DS->First();
        Bind();
        Focus(Combo);
        ASSERT_EQ(Combo->EditText(), "Alpine");
        KeyWith(c.Held, ui::VK_DOWN);
        EXPECT_EQ(Combo->EditText(), "Beta");
        EXPECT_EQ(Combo->KeyValue(), Variant(3));
        KeyWith(c.Held, ui::VK_UP);
        // Two steps up from 3 pass 2 and reach 1; the whole text is left selected.
        KeyWith(c.Held, ui::VK_UP);
        EXPECT_EQ(Combo->EditText(), "Alpha");
        EXPECT_EQ(Selected(), "Alpha");
        // Delete clears both the key and the text.
        KeyWith(c.Held, ui::VK_DELETE);
        EXPECT_TRUE(Combo->KeyValue().IsNull());
        EXPECT_EQ(Combo->EditText(), "");
        Focus(Other);
        EXPECT_TRUE(Data.F("src")->IsNull()) << "the cleared key is written as the focus leaves";
        // Cancel discards the cleared key, so the next case starts from src 2 again; clearing the
        // data field lets the next Bind bind afresh.
        Data.DS->Cancel();
        Combo->SetDataField("");
    }
}

TEST_F(LookupHeldKeysTest, TheWheelStepsWithAMouseButtonHeldButNotWithAModifier) {
    Bind();
    Focus(Combo);
    struct TCase {
        const char* Name;
        uint16_t Held;
        int Key;
    };
    // The cases run in turn on one control, so each key follows the last: from 2 one notch gives
    // 3, the next gives 4, and the last two expect 4 as well.
    const TCase cases[] = {
        {"nothing held: the next record", 0, 3},
        {"the right button held: the next again", ui::VK_RBUTTON, 4},
        {"Shift", ui::VK_SHIFT, 4},
        {"Ctrl", ui::VK_CONTROL, 4},
    };
    for (const TCase& c : cases) {
        // -120 is one notch toward the user, a step to the next record.
        WheelWith(c.Held, -120);
        EXPECT_EQ(Combo->KeyValue(), Variant(c.Key)) << c.Name;
    }
}

TEST_F(LookupHeldKeysTest, TheOpenListTakesTheWheelAndFollowsTheKey) {
    Bind();
    editors::TSpecRowEh* spec = Combo->DropDownBox()->SpecRow();
    spec->SetCellsText("(none)");
    spec->SetVisible(true);
    Focus(Combo);
    Combo->DropDown();
    TPopupDataGridEh* g = Combo->DataList();
    // Notches over the open list and over the box are both queued, and the one Pump handles them.
    ui::MouseWheelInput(-120, At(g, 20, 10));
    ui::MouseWheelInput(-120, At(Combo, 20, 10));
    Pump();
    EXPECT_TRUE(Combo->ListVisible());
    EXPECT_EQ(Combo->KeyValue(), Variant(2)) << "the wheel never steps the key of an open list";
    // "g" finds "Gamma", key 4.
    Type("g");
    EXPECT_EQ(Combo->KeyValue(), Variant(4));
    EXPECT_EQ(g->KeyValue(), Variant(4)) << "the open list follows a typed key";
    // Alt+Delete (VK_MENU is Alt) picks the special row, so the key is null and the row's text is
    // shown.
    ui::KeyInput(ui::VK_MENU, true);
    ui::KeyPressInput(ui::VK_DELETE);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    EXPECT_EQ(Combo->EditText(), "(none)");
    EXPECT_TRUE(g->SpecRowSelected()) << "and the special row's shortcut";
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Combo->ListVisible());
}

TEST_F(LookupHeldKeysTest, FreeTextSearchesTheWholeTextAfterAnInsertionInsideIt) {
    Bind();
    Combo->SetStyle(csDropDownEh);
    // The last record's src is null, so the text starts empty.
    Data.DS->Last();
    Focus(Combo);
    Type("Alpne");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    // The caret goes between "Alp" and "ne"; inserting "i" makes "Alpine", found as key 2, and the
    // selection runs from the caret at 4 to the end at 6.
    Combo->SetSel(3, 3);
    Type("i");
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    EXPECT_EQ(Selected(), "ne") << "from the caret to the end";
    Combo->SetSel(6, 6);
    // At the end, "x" makes "Alpinex", which no name matches.
    Type("x");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(Combo->KeyValue(), Variant(2)) << "Backspace searches the whole text";
    // Closing the list selects the whole text even when nothing was picked.
    Combo->SetSel(2, 2);
    Combo->DropDown();
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_EQ(Selected(), "Alpine");
    Focus(Other);
    EXPECT_EQ(Data.F("src")->AsInteger(), 2);
}

}  // namespace
