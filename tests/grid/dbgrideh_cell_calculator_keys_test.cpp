// The calculator dropped from a numeric grid cell, keyed as a user would: while it is open the
// editing keys work on the calculator, never on the cell text hidden behind it.
#include <gtest/gtest.h>

#include "controls/editors/CalculatorEh.h"
#include "framework/ui/Clipbrd.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class CellCalculatorKeysTest : public DBGridTypingTest {
protected:
    CellCalculatorKeysTest() : Prices({{u"price", store::mdtFloat, 8}}, {{Variant(2.5)}, {Variant(7.0)}}) {}
    void SetUp() override {
        DBGridTypingTest::SetUp();
        Prices.DS->Open();
        Src->SetDataSet(Prices.DS.get());
        ShowFocused({u"price"});
        Col(0)->SetButtonStyle(cbsDropDown);
        ui::KeyPressInput(ui::VK_F2);
        Pump();
        ASSERT_NE(Editor(), nullptr);
        Before = Editor()->Text();
    }
    void Open() {
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(Editor()->ListVisible());
        ASSERT_EQ(Editor()->ActiveList(), static_cast<ui::TWinControl*>(Editor()->Calculator()));
    }
    void Ctrl(char Letter) {
        ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput(static_cast<uint16_t>(Letter), static_cast<char>(Letter - 'A' + 1));
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    editors::TPopupCalculatorEh* Calc() { return Editor()->Calculator(); }
    double Price() { return Prices.F("price")->AsFloat(); }

    memdstest::TFixture Prices;
    AnsiString Before;
};

TEST_F(CellCalculatorKeysTest, ClipboardKeysAndBackspaceWorkOnTheCalculatorNotTheHiddenCellText) {
    ui::Clipboard()->SetAsText("42");
    Open();
    Ctrl('V');
    EXPECT_EQ(Calc()->DisplayText(), "42");
    EXPECT_EQ(Editor()->Text(), Before);
    Type("123");
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Calc()->DisplayText(), "12");
    for (char k : {'X', 'Z', 'A'}) Ctrl(k);
    EXPECT_EQ(Calc()->DisplayText(), "12");
    EXPECT_EQ(Editor()->Text(), Before);
    Ctrl('C');
    EXPECT_EQ(ui::Clipboard()->AsText(), "12") << "Ctrl+C copies what the calculator shows";

    Key(ui::VK_ESCAPE, '\x1b');
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), Before) << "Esc keeps the cell's text";
    EXPECT_DOUBLE_EQ(Price(), 2.5);

    // The copy pasted back is taken with Enter and written to the field; the editor kept the
    // focus through each close.
    Open();
    Ctrl('V');
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), "12");
    Key(ui::VK_RETURN, '\r');
    EXPECT_DOUBLE_EQ(Price(), 12.0);
}

// The calculator opens on the number the cell text holds, on nought for an empty cell, and flat
// in a flat grid.
TEST_F(CellCalculatorKeysTest, TheCalculatorStartsFromTheCellsNumber) {
    Open();
    EXPECT_EQ(Calc()->DisplayText(), "2,5");
    EXPECT_FALSE(Calc()->GetFlat());
    Key(ui::VK_ESCAPE, '\x1b');
    Editor()->SelectAll();
    Key(ui::VK_DELETE);
    ASSERT_EQ(Editor()->Text(), "");
    Open();
    EXPECT_EQ(Calc()->DisplayText(), "0");
    Key(ui::VK_ESCAPE, '\x1b');
    Key(ui::VK_ESCAPE, '\x1b');
    Grid->SetFlat(true);
    Key(ui::VK_F2);
    Open();
    EXPECT_TRUE(Calc()->GetFlat());
    Key(ui::VK_ESCAPE, '\x1b');
}

}  // namespace
}  // namespace gridtest
