// Keys on a pick list: Del reaches the grid-like holder and OnKeyDown before it empties the
// choice, and the arrows step through the items whatever shift key is held with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combobox_fixture.h"
#include "holder_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class ComboPickKeysTest : public ComboBoxEditorTest {
protected:
    // The data row holds "2", which the Del test shows as "Two" through its keys.
    ComboPickKeysTest() : ComboBoxEditorTest(OptCols(), {{Variant(AnsiString("2"))}}) {}
};

TEST_F(ComboPickKeysTest, DelIsHeardByTheHolderAndOnKeyDownBeforeItEmptiesTheChoice) {
    auto* holder = rtl::Create<TTestHolder>(Form);
    holder->SetBounds(0, 100, 300, 100);
    holder->SetParent(Form);
    Edit->SetParent(holder);
    Edit->SetInplaceEditHolder(holder);
    Fill({"One", "Two"}, {"1", "2"});
    Bind("opt");
    // The key code OnKeyDown sets to 0 to eat it; 0 means it eats nothing.
    uint16_t onKeyDownEats = 0;
    Edit->OnKeyDown = [&](rtl::TObject*, uint16_t& K, ui::TShiftState) {
        holder->Keys.push_back("onkeydown:" + std::to_string(K));
        if (K == onKeyDownEats) K = 0;
    };
    Focus(Edit);
    const std::string del = std::to_string(ui::VK_DELETE);
    // Each case names who eats Del, who is logged as hearing it, and whether the choice is
    // emptied; only when neither the holder nor OnKeyDown eats it does the editor empty the
    // choice.
    const struct {
        uint16_t HolderEats, OnKeyDownEats;
        std::vector<std::string> Heard;
        bool Emptied;
    } cases[] = {
        {ui::VK_DELETE, 0, {"down:" + del}, false},
        {0, ui::VK_DELETE, {"down:" + del, "onkeydown:" + del}, false},
        {0, 0, {"down:" + del, "onkeydown:" + del}, true},
    };
    for (const auto& c : cases) {
        // The holder's log is cleared so each case sees only its own Del.
        holder->Keys.clear();
        holder->EatKey = c.HolderEats;
        onKeyDownEats = c.OnKeyDownEats;
        Key(ui::VK_DELETE);
        EXPECT_EQ(holder->Keys, c.Heard);
        EXPECT_EQ(Edit->Value().IsNull(), c.Emptied);
        EXPECT_EQ(Edit->EditText(), c.Emptied ? "" : "Two");
    }
    EXPECT_TRUE(Edit->Modified()) << "the holder writes the emptied choice back";
    // Detaches the holder from the editor at the end.
    Edit->SetInplaceEditHolder(nullptr);
}

TEST_F(ComboPickKeysTest, ArrowsWithShiftOrCtrlStepThroughTheItemsToo) {
    // No keys, and "2" names no item, so nothing is chosen at first: Shift+Down takes the first
    // item, Ctrl+Down the second, Shift+Up the first again.
    Fill({"Alpha", "Beta", "Gamma"});
    Focus(Edit);
    const struct {
        uint16_t Modifier, Arrow;
        int Index;
    } cases[] = {
        {ui::VK_SHIFT, ui::VK_DOWN, 0},
        {ui::VK_CONTROL, ui::VK_DOWN, 1},
        {ui::VK_SHIFT, ui::VK_UP, 0},
    };
    for (const auto& c : cases) {
        // The modifier is held through the arrow press and released before Pump.
        ui::KeyInput(c.Modifier, true);
        Key(c.Arrow);
        ui::KeyInput(c.Modifier, false);
        Pump();
        EXPECT_EQ(Edit->ItemIndex(), c.Index);
        EXPECT_EQ(Edit->SelLength(), static_cast<int>(Edit->EditText().size())) << "the chosen item is selected";
    }
}

}  // namespace
