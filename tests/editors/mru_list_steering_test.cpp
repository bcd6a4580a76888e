// Keys and the wheel steer the open MRU list while the edit keeps its text and caret; a hosted
// editor moved to another cell drops its list; tool-tip flags follow the parent's hint flag.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"
#include "holder_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

// Twelve items, "ma" through "ml", all begin with "m". Typing "m" therefore drops down the whole
// list, more items than its rows show.
class MRUSteering : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Mru()->SetActive(true);
        for (int i = 0; i < 12; ++i) Mru()->Items()->Add("m" + std::string(1, char('a' + i)));
        Bind("name");
        FocusEdit();
    }
    TMRUListEh* Mru() { return Edit->MRUList(); }
    TMRUListboxEh* Box() { return Edit->MRUListbox(); }
    // Holds Ctrl through raw key input around the key, then releases it and pumps, so the list
    // sees a Ctrl+key combination.
    void CtrlKey(uint16_t K) {
        ui::KeyInput(ui::VK_CONTROL, true);
        Key(K);
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
};

TEST_F(MRUSteering, PagesCtrlHomeEndAndTheWheelMoveTheListNotTheText) {
    Type("m");
    ASSERT_TRUE(Mru()->DroppedDown());
    ASSERT_EQ(Box()->Items()->Count(), 12);
    // Seven of the twelve items show at once, leaving room for page keys and the wheel to scroll.
    EXPECT_EQ(Box()->RowCount(), 7);

    // Ctrl+End goes to the last index, 11, and Ctrl+Home back to 0.
    CtrlKey(ui::VK_END);
    EXPECT_EQ(Box()->ItemIndex(), 11);
    CtrlKey(ui::VK_HOME);
    EXPECT_EQ(Box()->ItemIndex(), 0);
    // Page Down moves the selection forward and Page Up returns it to 0. Through all of this the
    // text stays "m" with the caret after it at 1.
    Key(ui::VK_NEXT);
    EXPECT_GT(Box()->ItemIndex(), 0);
    Key(ui::VK_PRIOR);
    EXPECT_EQ(Box()->ItemIndex(), 0);
    EXPECT_EQ(Edit->Text(), "m");
    EXPECT_EQ(Edit->SelStart(), 1);

    // With Alt, Up and Down are not the list's.
    ui::KeyInput(ui::VK_MENU, true);
    // Down pressed while Alt is held leaves the selection at 0, and the list stays open.
    Key(ui::VK_DOWN);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    EXPECT_EQ(Box()->ItemIndex(), 0);
    EXPECT_TRUE(Mru()->DroppedDown());

    // Without Ctrl, Home and End belong to the caret.
    Key(ui::VK_HOME);
    // Plain Home and End move the caret between 0 and 1 and leave the list's selection at 0.
    EXPECT_EQ(Edit->SelStart(), 0);
    EXPECT_EQ(Box()->ItemIndex(), 0);
    Key(ui::VK_END);
    EXPECT_EQ(Edit->SelStart(), 1);

    const int top = Box()->TopIndex();
    // A negative WHEEL_DELTA is one notch toward the user. Over the edit, it moves the list's top
    // row down while the text stays as it was.
    ui::MouseWheelInput(-ui::WHEEL_DELTA, At(Edit, 5, 5));
    Pump();
    EXPECT_GT(Box()->TopIndex(), top) << "the wheel over the edit scrolls the open list";
    EXPECT_TRUE(Mru()->DroppedDown());
    EXPECT_EQ(Edit->Text(), "m");
}

TEST_F(MRUSteering, TheListWearsTheEditorsColourAndFontAndStartsWithoutSelection) {
    Edit->SetColor(ui::clYellow);
    Edit->Font()->SetHeight(-20);
    Type("m");
    ASSERT_TRUE(Mru()->DroppedDown());
    EXPECT_EQ(Box()->Color(), ui::clYellow);
    EXPECT_EQ(Box()->Font()->Height(), -20);
    // The row height follows the editor's font: with a height of -20, it is larger than 13 pixels.
    // Nothing is selected when the list opens.
    EXPECT_EQ(Box()->ItemHeight(), Box()->FontTextHeight());
    EXPECT_GT(Box()->ItemHeight(), 13);
    EXPECT_EQ(Box()->ItemIndex(), -1);
}

// A press in the list keeps it open and the typing in the edit; a release dragged out of the list
// closes it without taking the item.
TEST_F(MRUSteering, AReleaseOutsideTheListClosesItWithoutTakingTheItem) {
    Type("m");
    ASSERT_TRUE(Mru()->DroppedDown());
    const int h = Box()->ItemHeight();
    // A press in the middle of the first row selects index 0 and keeps the list open.
    ui::MouseInput(ui::WM_LBUTTONDOWN, Box()->ClientToScreen(ui::Point(5, h / 2)));
    Pump();
    EXPECT_TRUE(Mru()->DroppedDown());
    EXPECT_EQ(Box()->ItemIndex(), 0);
    // A point 30 pixels below the list's client area. Dragging to it and releasing there closes
    // the list with the text still "m".
    const ui::TPoint outside = Box()->ClientToScreen(ui::Point(5, Box()->ClientHeight() + 30));
    ui::MouseInput(ui::WM_MOUSEMOVE, outside);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, outside);
    Pump();
    EXPECT_FALSE(Mru()->DroppedDown());
    EXPECT_FALSE(Box()->Visible());
    EXPECT_EQ(Edit->Text(), "m");
    // After the release, the focus is back in the edit and no window holds the mouse capture.
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    EXPECT_EQ(ui::GetCapture(), ui::HWND{0});
}

TEST_F(MRUSteering, AHostedEditorMovedToAnotherCellDropsItsList) {
    auto* holder = rtl::Create<TTestHolder>(Form);
    holder->SetBounds(10, 120, 300, 150);
    holder->SetParent(Form);
    auto* hosted = rtl::Create<TDBEditEh>(Form);
    hosted->SetParent(holder);
    hosted->SetInplaceEditHolder(holder);
    hosted->MRUList()->SetActive(true);
    hosted->MRUList()->Items()->Add("mango");
    holder->SetFocus();
    Pump();
    hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    Pump();
    ASSERT_EQ(ui::GetFocus(), hosted->Handle());
    Type("m");
    ASSERT_TRUE(hosted->MRUList()->DroppedDown());
    // Down is sent as raw press and release input to the hosted editor, which has the focus.
    ui::KeyInput(ui::VK_DOWN, true);
    ui::KeyInput(ui::VK_DOWN, false);
    Pump();
    ASSERT_EQ(hosted->MRUListbox()->ItemIndex(), 0);

    // Moving the editor to another cell closes its open list. The item selected at index 0 is not
    // written into the text.
    hosted->SetEditorBounds(ui::Rect(20, 60, 120, 80));
    EXPECT_FALSE(hosted->MRUList()->DroppedDown());
    EXPECT_FALSE(hosted->MRUListbox()->Visible());
    EXPECT_EQ(hosted->Text(), "m") << "closed without taking the selected item";
}

// Edit->ShowHint() is the user's flag; the ui::TControl version is the control's effective flag.
// With Tooltips on, the effective flag stays true even when the form's hint flag is false.
TEST_F(DBEditTest, TheUsersHintFlagFollowsTheParentAndTooltipsKeepHintsOn) {
    Edit->SetTooltips(true);
    EXPECT_TRUE(Edit->ParentShowHint());
    Form->SetShowHint(true);
    EXPECT_TRUE(Edit->ShowHint());
    Form->SetShowHint(false);
    EXPECT_FALSE(Edit->ShowHint()) << "the user's flag takes the parent's value";
    EXPECT_TRUE(Edit->ui::TControl::ShowHint()) << "Tooltips keep the control's hints on";
    Edit->SetTooltips(false);
    EXPECT_FALSE(Edit->ui::TControl::ShowHint());
    Form->SetShowHint(true);
    EXPECT_TRUE(Edit->ui::TControl::ShowHint());
    // Setting the user's flag clears ParentShowHint, so later changes to the form's flag no longer
    // reach it.
    Edit->SetShowHint(false);
    EXPECT_FALSE(Edit->ParentShowHint());
    Form->SetShowHint(false);
    Form->SetShowHint(true);
    EXPECT_FALSE(Edit->ShowHint()) << "no longer following the parent";
}

}  // namespace
