// The data-aware check box's own window: the check state the window holds through every change
// and every re-creation, the background erase with and without visual themes, and the custom-paint
// state its painting runs in.
#include <gtest/gtest.h>

#include <functional>

#include "checkbox_fixture.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Themes.h"

using namespace editors;
using editorstest::CheckBoxFlagTest;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// Binds the flag column in SetUp, so the window's check starts loaded from the row's "1";
// WindowCheck asks the window itself through BM_GETCHECK.
class CheckBoxWindowTest : public CheckBoxFlagTest {
protected:
    void SetUp() override {
        CheckBoxFlagTest::SetUp();
        Bind("flag");
    }
    ui::LRESULT WindowCheck() { return Edit->Perform(ui::BM_GETCHECK); }
};

// The steps build on each other: the grayed step writes Null to the field, and the later Space is
// never written back, so Esc reloads Null and shows Indeterminate again.
TEST_F(CheckBoxWindowTest, TheWindowHoldsTheStateThroughChangesAndRecreation) {
    ASSERT_TRUE(Edit->HandleAllocated());
    EXPECT_EQ(WindowCheck(), ui::BST_CHECKED) << "loaded from the data";
    struct TStep {
        const char* What;
        std::function<void()> Do;
        ui::LRESULT Check;
    } steps[] = {
        {"grayed by code", [&] { Edit->SetState(ui::cbGrayed); }, ui::BST_INDETERMINATE},
        {"flat recreates", [&] { Edit->SetFlat(true); }, ui::BST_INDETERMINATE},
        {"toggled by Space",
         [&] {
             Focus(Edit);
             Key(ui::VK_SPACE, ' ');
         },
         ui::BST_CHECKED},
        {"alignment recreates", [&] { Edit->SetAlignment(ui::TLeftRight::taLeftJustify); }, ui::BST_CHECKED},
        {"Esc reloads the data",
         [&] {
             Focus(Edit);
             Key(ui::VK_SPACE, ' ');
             Key(ui::VK_ESCAPE, '\x1B');
         },
         ui::BST_INDETERMINATE},
        {"ctl3d recreates", [&] { Edit->SetCtl3D(!Edit->Ctl3D()); }, ui::BST_INDETERMINATE},
        {"unchecked by code", [&] { Edit->SetChecked(false); }, ui::BST_UNCHECKED},
    };
    for (const TStep& s : steps) {
        s.Do();
        EXPECT_EQ(WindowCheck(), s.Check) << s.What;
        // The window's check and State() compare as numbers, so each TCheckBoxState value must
        // equal its BST_ constant.
        EXPECT_EQ(WindowCheck(), static_cast<ui::LRESULT>(Edit->State())) << s.What;
    }
}

// With themes the box paints its whole face itself, so the erase only hands out its colours.
TEST_F(CheckBoxWindowTest, TheEraseFillsOnlyWithoutThemes) {
    auto& rec = *static_cast<ui::TRecordingSurface*>(Form->Surface());
    Edit->SetColor(ui::clYellow);
    Edit->Font()->SetColor(ui::clNavy);
    struct TThemesBack {
        // The destructor turns themes back on even when an ASSERT ends the test early.
        ~TThemesBack() { ui::ThemeServices().SetThemesEnabled(true); }
    } back;
    for (bool themes : {true, false}) {
        SCOPED_TRACE(themes);
        ui::ThemeServices().SetThemesEnabled(themes);
        ui::TCanvas dc(Form->Surface());
        rec.Clear();
        // The canvas's address is passed as both wParam and lParam.
        const auto dcParam = reinterpret_cast<ui::WPARAM>(&dc);
        EXPECT_NE(Edit->Perform(ui::WM_ERASEBKGND, dcParam, static_cast<ui::LPARAM>(dcParam)), 0);
        const auto fills = rec.OfKind(ui::TDrawOp::FillRect);
        // With themes on there is no fill and only the canvas colours are set; with themes off
        // there is a single fill in the box's RGB yellow.
        if (themes) {
            EXPECT_TRUE(fills.empty());
            EXPECT_EQ(dc.GetTextColor(), ui::clNavy);
            EXPECT_EQ(dc.GetBkColor(), ui::clYellow);
        } else {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0]->Color, ui::ColorToRGB(ui::clYellow));
        }
    }
}

TEST_F(CheckBoxWindowTest, PaintingRunsInTheCustomPaintState) {
    // Records whether csCustomPaint is set on each PaintCheckBox call before it paints as usual.
    class TWatchedBox : public TDBCheckBoxEh {
    public:
        using TDBCheckBoxEh::TDBCheckBoxEh;
        void PaintCheckBox(ui::TCanvas* C) override {
            Seen.push_back(ControlState().Contains(ui::csCustomPaint));
            TDBCheckBoxEh::PaintCheckBox(C);
        }
        std::vector<bool> Seen;
    };
    auto* box = rtl::Create<TWatchedBox>(Form);
    box->SetBounds(10, 80, 100, 17);
    box->SetParent(Form);
    // Pumping lets the new box get its window before it is invalidated and painted.
    Pump();
    box->Invalidate();
    box->Update();
    ASSERT_FALSE(box->Seen.empty());
    EXPECT_EQ(box->Seen, std::vector<bool>(box->Seen.size(), true));
    // The flag is cleared again once painting is over.
    EXPECT_FALSE(box->ControlState().Contains(ui::csCustomPaint)) << "only while painting";
}

}  // namespace
