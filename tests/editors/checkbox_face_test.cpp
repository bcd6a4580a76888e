// What the data-aware check box shows: the hot square under the mouse (or always, when asked),
// the pressed square while Space is held, the data's state when painted as a copy, and the caption
// centred in the box's height with the focus rectangle around it.
#include <gtest/gtest.h>

#include <string>

#include "checkbox_fixture.h"
#include "framework/ui/Graphics.h"

using namespace editors;
using editorstest::CheckBoxFlagTest;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class CheckBoxFaceTest : public CheckBoxFlagTest {
protected:
    void SetUp() override {
        CheckBoxFlagTest::SetUp();
        Bind("flag");
        MoveMouseTo(Other);
    }
    ui::TRecordingSurface& Rec() { return *static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    void PaintNow() {
        Rec().Clear();
        Edit->Invalidate();
        Edit->Update();
    }
    void MoveMouseTo(ui::TControl* C) {
        ui::MouseInput(ui::WM_MOUSEMOVE, At(C, 5, 5));
        Pump();
    }
    // The square as painted: what each small record draws, comparable as text.
    std::string Square() {
        PaintNow();
        std::string out;
        for (const auto& r : Rec().Records())
            if (r.Op != ui::TDrawOp::Text && r.Op != ui::TDrawOp::FocusRect && r.Rect.Width() < 40)
                out += std::to_string(int(r.Op)) + ":" + std::to_string(reinterpret_cast<uintptr_t>(r.Source)) + ";";
        return out;
    }
    void SetPaintCopy(bool On) {
        auto s = Edit->ControlState();
        On ? s.Include(ui::csPaintCopy) : s.Exclude(ui::csPaintCopy);
        Edit->SetControlState(s);
    }
};

TEST_F(CheckBoxFaceTest, TheSquareIsHotUnderTheMouseOrAlwaysWhenAsked) {
    const std::string cold = Square();
    MoveMouseTo(Edit);
    EXPECT_TRUE(Edit->MouseOver());
    const std::string hot = Square();
    EXPECT_NE(hot, cold);
    MoveMouseTo(Other);
    EXPECT_FALSE(Edit->MouseOver());
    EXPECT_EQ(Square(), cold);
    Edit->SetAlwaysShowBorder(true);
    EXPECT_EQ(Square(), hot);
}

TEST_F(CheckBoxFaceTest, SpaceHeldShowsThePressedSquareAndItsReleaseToggles) {
    Focus(Edit);
    const std::string up = Square();
    ui::KeyInput(ui::VK_SPACE, true);
    Pump();
    EXPECT_NE(Square(), up);
    EXPECT_EQ(Edit->State(), ui::cbChecked);
    ui::KeyInput(ui::VK_SPACE, false);
    Pump();
    EXPECT_EQ(Edit->State(), ui::cbUnchecked);
}

// A copy (a row of a control grid) shows the record's state, never the focus or an unsaved toggle.
TEST_F(CheckBoxFaceTest, APaintedCopyShowsTheDatasStateWithoutFocus) {
    const std::string checked = Square();
    Focus(Edit);
    Key(ui::VK_SPACE, ' ');
    ASSERT_EQ(Edit->State(), ui::cbUnchecked);
    ASSERT_EQ(Data.F("flag")->AsString(), "1");
    SetPaintCopy(true);
    const std::string copy = Square();
    const bool focusRect = !Rec().OfKind(ui::TDrawOp::FocusRect).empty();
    SetPaintCopy(false);
    EXPECT_EQ(copy, checked);
    EXPECT_FALSE(focusRect);
    EXPECT_NE(Square(), checked) << "the box itself shows its own state";
}

TEST_F(CheckBoxFaceTest, TheCaptionIsCentredInTheHeightAndFramedWhenFocused) {
    Edit->SetBounds(10, 10, 120, 40);
    Focus(Edit);
    PaintNow();
    ui::TPoint origin;
    ui::TRegion clip;
    Edit->PaintSurface(origin, clip);
    const auto texts = Rec().OfKind(ui::TDrawOp::Text);
    const auto focus = Rec().OfKind(ui::TDrawOp::FocusRect);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(focus.size(), 1u);
    const ui::TRect t = texts[0]->Rect;
    EXPECT_EQ(t.Top - origin.Y, 20 - t.Height() / 2);
    const ui::TRect f = focus[0]->Rect;
    EXPECT_EQ(f.Left, t.Left - 1);
    EXPECT_EQ(f.Top, t.Top - 1);
    EXPECT_EQ(f.Right, t.Right + 1);
    EXPECT_EQ(f.Bottom, t.Bottom + 2) << "one more pixel below";
}

}  // namespace
