// The data-aware check box and the focus: its caption's accelerator, a press that the system
// cancels, Backspace starting the edit, and a write-back that fails when the box is left.
#include <gtest/gtest.h>

#include "checkbox_fixture.h"

using namespace editors;
using editorstest::CheckBoxFlagTest;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class CheckBoxFocusTest : public CheckBoxFlagTest {
protected:
    CheckBoxFocusTest() : CheckBoxFlagTest({{Variant(AnsiString("1"))}, {Variant(AnsiString("0"))}}) {}
    void SetUp() override {
        CheckBoxFlagTest::SetUp();
        Bind("flag");
    }
};

TEST_F(CheckBoxFocusTest, TheCaptionsAcceleratorFocusesAndToggles) {
    ASSERT_EQ(Edit->State(), ui::cbChecked);
    ASSERT_TRUE(Other->Focused());
    EXPECT_NE(Form->Perform(ui::CM_DIALOGCHAR, 'D'), 0) << "the accelerator is answered";
    Pump();
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->State(), ui::cbUnchecked);
    EXPECT_EQ(Data.DS->State(), db::dsEdit);
    // A box that cannot take the focus neither answers nor toggles.
    Focus(Other);
    Edit->SetEnabled(false);
    EXPECT_EQ(Edit->Perform(ui::CM_DIALOGCHAR, 'D'), 0);
    EXPECT_EQ(Edit->State(), ui::cbUnchecked);
}

TEST_F(CheckBoxFocusTest, ACancelledPressClicksNothingWhereverTheMouseWas) {
    Focus(Edit);
    for (bool movedOut : {false, true}) {
        SCOPED_TRACE(movedOut);
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Edit, 5, 10));
        Pump();
        ASSERT_TRUE(Edit->MouseCapture());
        if (movedOut) {
            ui::MouseInput(ui::WM_MOUSEMOVE, At(Edit, 5, 200));
            Pump();
        }
        Edit->Perform(ui::WM_CANCELMODE);
        EXPECT_FALSE(Edit->MouseCapture());
        EXPECT_FALSE(Edit->Pressed());
        // The release of the cancelled press comes back over the box.
        ui::MouseInput(ui::WM_LBUTTONUP, At(Edit, 5, 10));
        Pump();
        ui::ResetDoubleClick();
        EXPECT_EQ(Edit->State(), ui::cbChecked);
    }
}

TEST_F(CheckBoxFocusTest, BackspaceStartsTheEditAndLeavesTheStateAlone) {
    Focus(Edit);
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Data.DS->State(), db::dsEdit);
    EXPECT_EQ(Edit->State(), ui::cbChecked);
}

TEST_F(CheckBoxFocusTest, AFailedWriteBackOnLeavingKeepsTheFocusAndTheError) {
    Focus(Edit);
    Key(ui::VK_SPACE, ' ');
    ASSERT_EQ(Edit->State(), ui::cbUnchecked);
    int exits = 0;
    Edit->OnExit = [&](rtl::TObject*) { ++exits; };
    Edit->OnUpdateData = [](rtl::TObject*, bool&) { throw rtl::Exception("refused"); };
    EXPECT_THROW(Other->SetFocus(), rtl::Exception);
    Pump();
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(Data.F("flag")->AsString(), "1") << "nothing was written";
    Edit->OnUpdateData = nullptr;
    Focus(Other);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(Data.F("flag")->AsString(), "0");
}

}  // namespace
