// The data-aware check box's state outside plain clicks: Click by code toggles as the mouse does,
// a quick second click is a second toggle, Esc on an unbound box takes its own value back, a
// bound box at design time keeps the data's state, and a stored form keeps the state of an
// unbound box only.
#include <gtest/gtest.h>

#include <string>

#include "checkbox_fixture.h"
#include "form_stream_fixture.h"

using namespace editors;
using namespace editorstest;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class CheckBoxStateTest : public FormStreamTest<CheckBoxFlagTest> {
protected:
    void ClickBox() {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Edit, 5, 10));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(Edit, 5, 10));
        Pump();
    }
};

TEST_F(CheckBoxStateTest, ClickByCodeTogglesOnceWithOneOnClick) {
    Bind("flag");
    int clicks = 0;
    Edit->OnClick = [&](rtl::TObject*) { ++clicks; };
    Focus(Edit);
    Edit->Click();
    EXPECT_EQ(Edit->State(), ui::cbUnchecked);
    EXPECT_EQ(clicks, 1);
    Focus(Other);
    EXPECT_EQ(Data.F("flag")->AsString(), "0");
    Edit->SetReadOnly(true);
    Edit->Click();
    EXPECT_EQ(Edit->State(), ui::cbUnchecked) << "a read-only box stays";
}

TEST_F(CheckBoxStateTest, TwoQuickClicksAreTwoToggles) {
    Bind("flag");
    Focus(Edit);
    ClickBox();
    ClickBox();
    EXPECT_EQ(Edit->State(), ui::cbChecked);
}

TEST_F(CheckBoxStateTest, EscOnAnUnboundBoxTakesItsValueBack) {
    Focus(Edit);
    Key(ui::VK_SPACE, ' ');
    ASSERT_EQ(Edit->State(), ui::cbChecked);
    EXPECT_EQ(Edit->DataLink()->UnboundValue(), Variant(false));
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_EQ(Edit->State(), ui::cbUnchecked);
    EXPECT_FALSE(Edit->StateChanged());
}

TEST_F(CheckBoxStateTest, ABoundBoxAtDesignTimeKeepsTheDatasState) {
    Bind("flag");
    Edit->SetDesigning(true);
    Edit->SetState(ui::cbUnchecked);
    EXPECT_EQ(Edit->State(), ui::cbChecked);
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
    Edit->SetDesigning(false);
}

TEST_F(CheckBoxStateTest, AStoredFormKeepsTheStateOfAnUnboundBoxOnly) {
    EXPECT_FALSE(HasStored(Written(), "State")) << "unchecked is the default";
    for (auto s : {ui::cbChecked, ui::cbGrayed}) {
        Edit->SetState(s);
        const std::string stored = Written();
        EXPECT_TRUE(HasStored(stored, "State"));
        Edit->SetState(ui::cbUnchecked);
        ReadBack(stored);
        EXPECT_EQ(Edit->State(), s);
        EXPECT_EQ(Edit->DataLink()->UnboundValue(), s == ui::cbChecked ? Variant(true) : Variant::Null());
    }
    Bind("flag");
    ASSERT_EQ(Edit->State(), ui::cbChecked);
    EXPECT_FALSE(HasStored(Written(), "State")) << "a bound box's state is its data's";
}

}  // namespace
