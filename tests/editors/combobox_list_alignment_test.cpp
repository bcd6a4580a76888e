// A combo box list wider than its editor is placed by DropDownBox.Align, and takes the editor's
// colour and font each time it drops down.
#include <gtest/gtest.h>

#include "combobox_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class ComboListAlignTest : public ComboBoxEditorTest {
protected:
    ComboListAlignTest() : ComboBoxEditorTest(OptCols(), {{Variant::Null()}}) {}
};

TEST_F(ComboListAlignTest, AWideListIsPlacedByTheBoxAlignAndTakesTheEditorsLook) {
    Form->SetBounds(100, 100, 600, 300);
    Edit->SetLeft(200);
    Fill({"Alpha", "Beta"});
    Edit->DropDownBox()->Width = 300;
    Focus(Edit);
    const ui::TRect editor = Edit->WindowRectOnScreen();
    const struct {
        TDropDownAlign Align;
        int Left;
    } cases[] = {
        {daLeft, editor.Left},
        {daRight, editor.Right - 300},
        {daCenter, editor.Left + (editor.Right - editor.Left - 300) / 2},
    };
    for (const auto& c : cases) {
        Edit->DropDownBox()->Align = c.Align;
        Edit->SetColor(c.Align == daRight ? ui::clYellow : ui::clWindow);
        Edit->Font()->SetHeight(c.Align == daCenter ? -16 : -11);
        Edit->DropDown();
        Pump();
        const ui::TRect list = Edit->PopupList()->WindowRectOnScreen();
        const int bottom = Edit->WindowRectOnScreen().Bottom;  // a larger font makes the editor taller
        EXPECT_EQ(list.Right - list.Left, 300) << c.Align;
        EXPECT_EQ(list.Left, c.Left) << c.Align;
        EXPECT_EQ(list.Top, bottom) << c.Align;
        EXPECT_EQ(Edit->PopupList()->Color(), Edit->Color()) << c.Align;
        EXPECT_EQ(Edit->PopupList()->Font()->Height(), Edit->Font()->Height()) << c.Align;
        Key(ui::VK_ESCAPE, '\x1B');
        ASSERT_FALSE(Edit->ListOpen());
    }
}

}  // namespace
