// The cell editor's buttons under the mouse: the main button clicks and opens its list, and a
// column button that is switched off neither looks pressable nor clicks.
#include <gtest/gtest.h>

#include <vector>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/Menus.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Fixture built on the typing test that adds a mouse click aimed at the centre of any control.
class EditorButtonMouseTest : public DBGridTypingTest {
public:
    // Resets double-click tracking first, so two clicks in a row on one button count as two single
    // clicks. It then presses and releases at the control's centre, pumping after each so the
    // press is handled before the release arrives.
    void Click(ui::TControl* C) {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(C, C->Width() / 2, C->Height() / 2));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(C, C->Width() / 2, C->Height() / 2));
        Pump();
    }
};

// An ellipsis button raises the grid's OnEditButtonClick and leaves the text alone. A pick-list
// button instead opens its list on one click and closes it on the next.
TEST_F(EditorButtonMouseTest, AClickOnTheMainButtonClicksItOrOpensAndClosesItsList) {
    ShowFocused({u"id", u"name"});
    Col(0)->SetButtonStyle(cbsEllipsis);
    Col(1)->PickList()->SetCommaText("Ann,Bob");
    int gridClicks = 0;
    Grid->OnEditButtonClick = [&](rtl::TObject*) { ++gridClicks; };
    GoTo(0);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_EQ(e->EditStyle(), cesEllipsis);
    const AnsiString text = e->Text();
    // front() is the editor's main button, the one whose style follows the column.
    Click(e->ButtonControls().front().Button);
    EXPECT_EQ(gridClicks, 1);
    EXPECT_EQ(e->Text(), text);
    // Escape hides the editor before moving on. The test keeps using e afterwards, so it relies on
    // the grid showing the same editor object for the next column.
    Key(ui::VK_ESCAPE);
    GoTo(1);
    Key(ui::VK_F2);
    ASSERT_EQ(e->EditStyle(), cesPickList);
    Click(e->ButtonControls().front().Button);
    EXPECT_TRUE(e->ListVisible());
    Click(e->ButtonControls().front().Button);
    EXPECT_FALSE(e->ListVisible());
    // Still 1: the pick-list button's clicks opened and closed the list without raising the grid's
    // button event.
    EXPECT_EQ(gridClicks, 1);
}

// A press on the main button can be dragged into the list it opened and released on an item.
TEST_F(EditorButtonMouseTest, APressOnTheButtonDraggedOntoAnItemChoosesIt) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    editors::TEditButtonControlEh* b = e->ButtonControls().front().Button;
    ui::ResetDoubleClick();
    // Only a press, with no release, so the list opens while the button is still held down.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(b, b->Width() / 2, b->Height() / 2));
    Pump();
    ASSERT_TRUE(e->ListVisible());
    editors::TPopupListboxEh* list = e->PickListBox();
    // Half past the first row lands in the middle of the second item. With an ItemHeight of 16
    // that is y = 24, inside rows 16..32, which is "Bob".
    const TPoint second = At(list, 10, list->ItemHeight() * 3 / 2);
    // The move comes before the release, so the held press tracks over the item it is released on.
    ui::MouseInput(ui::WM_MOUSEMOVE, second);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, second);
    Pump();
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), "Bob");
    // Return writes the chosen text to the field.
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("name")->AsString(), "Bob");
}

// Dragged from the button over a lookup list's titles the press waits; it is the data rows
// that take it.
TEST_F(EditorButtonMouseTest, APressDraggedOverTheDataListsTitlesWaitsForItsRows) {
    ShowFocused({u"id", u"city"});
    Col(1)->SetDropDownShowTitles(true);
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_EQ(e->Text(), Cyr("Орёл"));
    editors::TEditButtonControlEh* b = e->ButtonControls().front().Button;
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(b, b->Width() / 2, b->Height() / 2));
    Pump();
    TPopupDataGridEh* list = e->DataList();
    ASSERT_TRUE(e->ListVisible());
    ASSERT_EQ(list->TitleRowCount(), 1);
    // Column FixedCols is the first data column; row 0 is the title and row 1 the first data row.
    const TRect title = list->SingleCellRect(list->FixedCols(), 0);
    const TRect first = list->SingleCellRect(list->FixedCols(), 1);
    // Passing over the title first must not choose anything; only the release over a data row
    // does.
    ui::MouseInput(ui::WM_MOUSEMOVE, At(list, title.Left + 5, (title.Top + title.Bottom) / 2));
    Pump();
    const TPoint onFirst = At(list, first.Left + 5, (first.Top + first.Bottom) / 2);
    ui::MouseInput(ui::WM_MOUSEMOVE, onFirst);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, onFirst);
    Pump();
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    Key(ui::VK_RETURN);
    // The city's text "Тула" stands for key 1 in the lookup list.
    EXPECT_EQ(F("cid")->AsInteger(), 1);
}

// A column button with a menu shows it below its lower left corner (lower right for a menu
// aligned right) and comes back up; the item chosen runs.
TEST_F(EditorButtonMouseTest, AColumnButtonsMenuPopsUpBelowItAndTheButtonComesBackUp) {
    ShowFocused({u"id", u"name"});
    editors::TEditButtonEh* item = Col(1)->EditButtons()->Add();
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    auto* entry = rtl::Create<ui::TMenuItem>(nullptr);
    entry->SetCaption("Fill");
    int chosen = 0;
    entry->OnClick = [&](rtl::TObject*) { ++chosen; };
    menu->Items()->Add(entry);
    item->SetDropdownMenu(menu);
    std::vector<TPoint> shownAt;
    // Stands in for showing the menu: records where it would appear and returns the first item as
    // the one chosen, so no modal menu runs.
    ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu* M, TPoint At) -> ui::TMenuItem* {
        shownAt.push_back(At);
        return M->Items()->Items(0);
    });
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    // back() is the button added to the column; its Tag holds the address of its TEditButtonEh
    // item.
    editors::TEditButtonControlEh* b = e->ButtonControls().back().Button;
    ASSERT_EQ(b->Tag(), reinterpret_cast<intptr_t>(item));
    Click(b);
    menu->SetAlignment(ui::TPopupAlignment::paRight);
    Click(b);
    // Restored before the assertions, so a failing ASSERT cannot leave the presenter installed for
    // later tests.
    ui::TPopupMenu::SetPresenter(nullptr);
    ASSERT_EQ(shownAt.size(), 2u);
    // A left-aligned menu opens at the button's lower left corner, client point (0, Height), in
    // screen terms.
    EXPECT_EQ(shownAt[0], b->ClientToScreen(TPoint{0, b->Height()}));
    EXPECT_EQ(shownAt[1], b->ClientToScreen(TPoint{b->Width(), b->Height()}));
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(b->State(), ui::TButtonState::bsUp);
    EXPECT_TRUE(e->Focused());
}

TEST_F(EditorButtonMouseTest, ADisabledColumnButtonNeitherEnablesNorClicks) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("Ann,Bob");
    editors::TEditButtonEh* off = Col(1)->EditButtons()->Add();
    off->SetEnabled(false);
    editors::TEditButtonEh* on = Col(1)->EditButtons()->Add();
    int offClicks = 0, onClicks = 0;
    off->OnClick = [&](rtl::TObject*, bool&) { ++offClicks; };
    on->OnClick = [&](rtl::TObject*, bool&) { ++onClicks; };
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    // Finds the editor's button control whose Tag matches the item's address, or nullptr if there
    // is none. It is looked up again after the editor is reopened rather than reusing the old
    // pointer.
    auto control = [&](editors::TEditButtonEh* Item) -> editors::TEditButtonControlEh* {
        for (int i = 0; i < e->ControlCount(); ++i)
            if (auto* c = dynamic_cast<editors::TEditButtonControlEh*>(e->Controls(i)))
                if (c->Tag() == reinterpret_cast<intptr_t>(Item)) return c;
        return nullptr;
    };
    editors::TEditButtonControlEh* offControl = control(off);
    editors::TEditButtonControlEh* onControl = control(on);
    ASSERT_NE(offControl, nullptr);
    ASSERT_NE(onControl, nullptr);
    EXPECT_FALSE(offControl->Enabled());
    EXPECT_TRUE(onControl->Enabled());
    // The click on the disabled control must not reach its OnClick; the enabled one beside it
    // shows that clicks do get through.
    Click(offControl);
    Click(onControl);
    EXPECT_EQ(offClicks, 0);
    EXPECT_EQ(onClicks, 1);
    // Switched on again, it clicks once the editor is shown anew.
    Key(ui::VK_ESCAPE);
    // Changed while the editor is hidden; the next F2 shows the editor with the button enabled.
    off->SetEnabled(true);
    Key(ui::VK_F2);
    offControl = control(off);
    ASSERT_NE(offControl, nullptr);
    EXPECT_TRUE(offControl->Enabled());
    Click(offControl);
    EXPECT_EQ(offClicks, 1);
}

}  // namespace
}  // namespace gridtest
