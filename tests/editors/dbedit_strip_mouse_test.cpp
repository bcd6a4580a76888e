// The mouse over the button strip: the arrow cursor, a press cancelled from outside, and a press
// on an editor that did not keep the focus.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

// Fixture whose editor shows its main edit button, so each test starts with a button strip laid
// out to the right of the text.
class DBEditStripMouse : public DBEditTest {
protected:
    // The button is made visible and the queue pumped after the base set-up, so the strip and its
    // button control exist before any mouse input arrives.
    void SetUp() override {
        DBEditTest::SetUp();
        Edit->EditButton()->SetVisible(true);
        Pump();
    }
};

// Two pixels inside the strip's left edge is enough to switch from the text's I-beam to the arrow.
TEST_F(DBEditStripMouse, TheStripShowsTheArrowAndTheTextTheBeam) {
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Edit, 10, 5));
    EXPECT_EQ(ui::GetCursorShape(), ui::crIBeam);
    const ui::TRect strip = Edit->ButtonsAreaRect();
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Edit, strip.Left + 2, 5));
    EXPECT_EQ(ui::GetCursorShape(), ui::crArrow);
}

// The press at the button's centre gives it the capture; a cancel-mode message that names another
// control must drop it, both on the button and system-wide.
TEST_F(DBEditStripMouse, CancelModeFromElsewhereReleasesAPressedButton) {
    TEditButtonControlEh* main = Control(Edit, 0);
    const ui::TPoint centre = At(main, main->Width() / 2, main->Height() / 2);
    ui::MouseInput(ui::WM_LBUTTONDOWN, centre);
    Pump();
    ASSERT_TRUE(main->MouseCapture());
    Edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(Other));
    EXPECT_FALSE(main->MouseCapture());
    EXPECT_EQ(ui::GetCapture(), ui::HWND(0));
    ui::MouseInput(ui::WM_LBUTTONUP, centre);
    Pump();
}

// The OnEnter handler moves the focus away while the press is still being handled, so the editor
// must not take the capture for a click it no longer owns.
TEST_F(DBEditStripMouse, APressThatLostTheFocusKeepsNoCapture) {
    Edit->OnEnter = [&](rtl::TObject*) { Other->SetFocus(); };
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Edit, 10, 5));
    Pump();
    EXPECT_NE(ui::GetFocus(), Edit->Handle());
    EXPECT_EQ(ui::GetCapture(), ui::HWND(0));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Edit, 10, 5));
    Pump();
}

}  // namespace
