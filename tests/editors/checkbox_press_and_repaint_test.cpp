// The data-aware check box under the mouse: a first press that focuses it without a second
// OnClick from what entering it changed, a press dropped when entering sends the focus away,
// the pressed look following the mouse, the parent's colour, and the repaints each change asks for.
#include <gtest/gtest.h>

#include <functional>

#include "checkbox_fixture.h"
#include "framework/ui/Graphics.h"

using namespace editors;
using editorstest::CheckBoxFlagTest;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class CheckBoxPressTest : public CheckBoxFlagTest {
protected:
    void SetUp() override {
        CheckBoxFlagTest::SetUp();
        Bind("flag");
    }
    void Mouse(unsigned Msg, int X, int Y) {
        ui::MouseInput(Msg, At(Edit, X, Y));
        Pump();
    }
    void ClickBox() {
        Mouse(ui::WM_LBUTTONDOWN, 5, 10);
        Mouse(ui::WM_LBUTTONUP, 5, 10);
        ui::ResetDoubleClick();
    }
};

// What entering the box changes is no click of the user's.
TEST_F(CheckBoxPressTest, AStateSetWhileThePressFocusesTheBoxFiresNoOnClick) {
    int clicks = 0;
    Edit->OnClick = [&](rtl::TObject*) { ++clicks; };
    Edit->OnEnter = [&](rtl::TObject*) { Data.F("flag")->SetAsString("0"); };
    Data.DS->Edit();
    ClickBox();
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->State(), ui::cbChecked) << "reloaded unchecked on entering, then toggled";
    EXPECT_EQ(clicks, 1);
}

TEST_F(CheckBoxPressTest, APressIsDroppedWhenEnteringSendsTheFocusElsewhere) {
    Edit->OnEnter = [&](rtl::TObject*) { Other->SetFocus(); };
    ClickBox();
    EXPECT_FALSE(Edit->Focused());
    EXPECT_EQ(Edit->State(), ui::cbChecked);
    EXPECT_FALSE(Edit->Pressed());
}

TEST_F(CheckBoxPressTest, ThePressedLookFollowsTheMouseAndOnlyAReleaseOverTheBoxToggles) {
    Focus(Edit);
    Mouse(ui::WM_LBUTTONDOWN, 5, 10);
    EXPECT_TRUE(Edit->Pressed());
    Mouse(ui::WM_MOUSEMOVE, 200, 10);
    EXPECT_FALSE(Edit->Pressed());
    Mouse(ui::WM_MOUSEMOVE, 6, 10);
    EXPECT_TRUE(Edit->Pressed());
    Mouse(ui::WM_MOUSEMOVE, 200, 10);
    Mouse(ui::WM_LBUTTONUP, 200, 10);
    EXPECT_EQ(Edit->State(), ui::cbChecked);
}

TEST_F(CheckBoxPressTest, TheBoxTakesItsParentsColourAndPaintsWithIt) {
    EXPECT_TRUE(Edit->ParentColor());
    Form->SetColor(ui::clRed);
    EXPECT_EQ(Edit->Color(), ui::clRed);
    Edit->SetColor(ui::clYellow);
    EXPECT_FALSE(Edit->ParentColor());
    Form->SetColor(ui::clBlue);
    EXPECT_EQ(Edit->Color(), ui::clYellow);
}

TEST_F(CheckBoxPressTest, EachChangeOfLookRepaintsTheBox) {
    struct TChange {
        const char* What;
        std::function<void()> Do;
    } changes[] = {
        {"resize", [&] { Edit->SetBounds(10, 10, 140, 22); }},
        {"caption", [&] { Edit->SetCaption("&Ready"); }},
        {"disabled", [&] { Edit->SetEnabled(false); }},
        {"enabled", [&] { Edit->SetEnabled(true); }},
        {"focus", [&] { Edit->SetFocus(); }},
        {"mouse enters", [&] { ui::MouseInput(ui::WM_MOUSEMOVE, At(Edit, 5, 10)); }},
        {"press", [&] { ui::MouseInput(ui::WM_LBUTTONDOWN, At(Edit, 5, 10)); }},
        {"release", [&] { ui::MouseInput(ui::WM_LBUTTONUP, At(Edit, 5, 10)); }},
        {"mouse leaves", [&] { ui::MouseInput(ui::WM_MOUSEMOVE, At(Other, 5, 5)); }},
        {"mouse enters again", [&] { ui::MouseInput(ui::WM_MOUSEMOVE, At(Edit, 5, 5)); }},
        {"focus leaves", [&] { Other->SetFocus(); }},
        {"always hot", [&] { Edit->SetAlwaysShowBorder(true); }},
        {"flat", [&] { Edit->SetFlat(true); }},
        {"caption left", [&] { Edit->SetAlignment(ui::TLeftRight::taLeftJustify); }},
    };
    auto& rec = *static_cast<ui::TRecordingSurface*>(Form->Surface());
    for (const auto& c : changes) {
        Pump();
        Edit->Update();
        rec.Clear();
        c.Do();
        Pump();
        Edit->Update();
        EXPECT_FALSE(rec.OfKind(ui::TDrawOp::Text).empty()) << c.What;
    }
    ui::ResetDoubleClick();
}

// The caption is drawn over what lies under it and leaves the canvas's brush as it found it.
TEST_F(CheckBoxPressTest, TheCaptionLeavesTheCanvasBrushStyleAsItWas) {
    ui::TCanvas canvas;
    canvas.SetSurface(Form->Surface());
    for (ui::TBrushStyle style : {ui::bsSolid, ui::bsCross}) {
        canvas.Brush()->SetStyle(style);
        Edit->DrawCaption(&canvas, Edit->ClientRect(), false);
        EXPECT_EQ(canvas.Brush()->Style(), style);
    }
}

// A handler that writes the data itself may set the state; that write goes no further round.
TEST_F(CheckBoxPressTest, AStateSetInsideOnUpdateDataIsNotWrittenAgain) {
    int updates = 0;
    Edit->OnUpdateData = [&](rtl::TObject*, bool& Handled) {
        ++updates;
        Data.F("flag")->SetAsString("0");
        Edit->SetState(ui::cbGrayed);
        Handled = true;
    };
    Edit->SetChecked(false);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Data.F("flag")->AsString(), "0") << "the handler's value, not the grayed state's";
    EXPECT_EQ(Edit->State(), ui::cbGrayed);
}

TEST_F(CheckBoxPressTest, AFreedDataSourceIsForgottenAndTheBoxStaysUsable) {
    Src->Free();
    Src = nullptr;
    EXPECT_EQ(Edit->DataSource(), nullptr);
    Focus(Edit);
    Key(ui::VK_SPACE, ' ');
    EXPECT_EQ(Edit->DataField(), "flag");
    EXPECT_NO_THROW(Focus(Other));
}

}  // namespace
