// The combo box's drop-down list as the user meets it: its rows measured for the font and images,
// a size the user gave kept for the next time, items an owner or OnDropDown supplies, the keys it
// takes while open, and the ways it closes (a press elsewhere, Enter before the form's default
// button). A right press on a pick list asks for its context menu.
#include <gtest/gtest.h>

#include "framework/ui/ImgList.h"
#include "combobox_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// The list class an owner supplies.
class TOwnersList : public TPopupListboxEh {
    RTL_CLASS(TOwnersList, TPopupListboxEh)
public:
    using TPopupListboxEh::TPopupListboxEh;
};

// Every test starts from a data row whose one value is "1"; the helpers below open the list, click
// at a screen point and add unkeyed items.
class ComboListWindowTest : public ComboBoxEditorTest {
protected:
    ComboListWindowTest() : ComboBoxEditorTest(OptCols(), {{Variant(AnsiString("1"))}}) {}
    // DropDown is followed by Pump so the list's window is shown before ListOpen is asked; a
    // failed ASSERT here ends only this helper, not the test that called it.
    void Open() {
        Edit->DropDown();
        Pump();
        ASSERT_TRUE(Edit->ListOpen());
    }
    // A press and a release at the same screen point, then Pump so both are handled before the
    // caller checks anything.
    void Click(ui::TPoint P) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, P);
        ui::MouseInput(ui::WM_LBUTTONUP, P);
        Pump();
    }
    // Adds "item0" up to "item<Count-1>" with no keys; 30 of them make a list longer than the 7
    // rows a new editor shows.
    void Numbered(int Count) {
        for (int i = 0; i < Count; ++i) Edit->Items()->Add("item" + std::to_string(i));
    }
};

TEST_F(ComboListWindowTest, RowsAreAsHighAsTheFontOrTheTallerImagesOfTheMomentTheListOpens) {
    Fill({"Alpha", "Beta"});
    Focus(Edit);
    TPopupListboxEh* list = Edit->PopupList();
    // The font is made large enough that its text height exceeds 30, so a row sized to anything
    // smaller would cut it off.
    Edit->Font()->SetHeight(-40);
    // The row height is measured as the list opens, so it follows the font set just before.
    Open();
    EXPECT_EQ(list->ItemHeight(), list->FontTextHeight());
    EXPECT_GT(list->ItemHeight(), 30) << "no row cuts a large font off";
    Edit->CloseUp(false);

    // Images 60 pixels high, taller than the font, so the row height must come from them: 60.
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 60));
    ui::TBitmap bmp;
    bmp.SetSize(16, 60);
    images->Add(&bmp, nullptr);
    Edit->SetImages(images.get());
    Open();
    EXPECT_EQ(list->ItemHeight(), 60);
    Edit->CloseUp(false);

    // Images removed and the font made small again: the next open must measure the font afresh
    // rather than keep 60.
    Edit->SetImages(nullptr);
    Edit->Font()->SetHeight(-11);
    Open();
    EXPECT_EQ(list->ItemHeight(), list->FontTextHeight()) << "the images' height is not kept once they are gone";
    EXPECT_EQ(list->RowCount(), 2) << "fewer rows than DropDownBox.Rows for two items";
}

TEST_F(ComboListWindowTest, ARowCountTheUserDraggedIsTheNextDropDowns) {
    Numbered(30);
    Edit->DropDownBox()->Sizable = true;
    Focus(Edit);
    Open();
    TPopupListboxEh* list = Edit->PopupList();
    // 30 items but only 7 rows, the default DropDownBox.Rows.
    EXPECT_EQ(list->RowCount(), 7);
    // The frame plus exactly 10 rows, so closing turns this height back into Rows = 10 and the
    // width into Width = 200.
    list->SetBounds(list->Left(), list->Top(), 200, list->FrameHeight() + 10 * list->ItemHeight());
    Edit->CloseUp(false);
    EXPECT_EQ(Edit->DropDownBox()->Rows, 10);
    EXPECT_EQ(Edit->DropDownBox()->Width, 200);
    Open();
    EXPECT_EQ(list->RowCount(), 10);
}

TEST_F(ComboListWindowTest, ItemsFromTheOwnersHookOrFromOnDropDownAreListed) {
    int asked = 0;
    // Counts the calls and fills two items only while Items is empty, so a later call does not
    // fill again.
    Edit->ItemsCountHook = [&](rtl::TObject*) {
        ++asked;
        if (Edit->Items()->Count() == 0) Fill({"One", "Two"});
        return Edit->Items()->Count();
    };
    TOwnersList* made = nullptr;
    // Keeps the list the factory made so the editor's PopupList can be compared with it.
    Edit->ListFactory = [&](rtl::TComponent* Owner) { return made = rtl::Create<TOwnersList>(Owner); };
    Focus(Edit);
    // Choosing index 1 with no items yet must go through the hook once and then find "Two".
    Edit->SetItemIndex(1);
    EXPECT_EQ(asked, 1) << "an empty Items asks the owner";
    EXPECT_EQ(Edit->EditText(), "Two");
    Open();
    EXPECT_EQ(Edit->PopupList(), made);
    EXPECT_EQ(made->Items()->Count(), 2);
    EXPECT_EQ(made->ItemIndex(), 1);
    Edit->CloseUp(false);

    // Adds a third item each time the list drops down; the count of 3 below shows the list was
    // filled after this ran.
    Edit->OnDropDown = [&](rtl::TObject*) { Edit->Items()->Add("Late"); };
    Open();
    EXPECT_EQ(made->Items()->Count(), 3) << "OnDropDown comes before the list is filled";
}

TEST_F(ComboListWindowTest, PageKeysAndCtrlEndMoveTheOpenListNotTheEditor) {
    Numbered(30);
    Focus(Edit);
    Open();
    TPopupListboxEh* list = Edit->PopupList();
    // Page Down moves the list's highlight away from the top.
    Key(ui::VK_NEXT);
    EXPECT_GT(list->ItemIndex(), 0);
    // Ctrl is held around the End press and released before Pump; Ctrl+End goes to the last of the
    // 30 items, index 29.
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput(ui::VK_END);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(list->ItemIndex(), 29);
    EXPECT_TRUE(Edit->ListOpen());
    EXPECT_EQ(Edit->ItemIndex(), -1) << "nothing is chosen before Enter";
}

TEST_F(ComboListWindowTest, APressOutsideTheEditorAndTheListClosesItWithoutChoosing) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    Focus(Edit);
    // Starts with no choice, so any Value afterwards would show that the press chose something.
    Edit->SetValue(Variant::Null());
    Open();
    // Moves the list's highlight so there is an item a wrong close would choose.
    Key(ui::VK_DOWN);
    // 5 pixels in from the form's lower right corner, a point away from the editor and its list.
    Click(At(Form, Form->ClientWidth() - 5, Form->ClientHeight() - 5));
    EXPECT_FALSE(Edit->ListOpen()) << "a press on the form";
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    EXPECT_TRUE(Edit->Value().IsNull());

    Open();
    Key(ui::VK_DOWN);
    // Near the bottom of the other editor; this press also moves the focus there.
    Click(At(Other, Other->ClientWidth() / 2, Other->ClientHeight() - 3));
    EXPECT_FALSE(Edit->ListOpen()) << "a press on another editor";
    EXPECT_EQ(ui::GetFocus(), Other->Handle());
    EXPECT_TRUE(Edit->Value().IsNull());
}

TEST_F(ComboListWindowTest, EnterInTheOpenListChoosesAndDoesNotPressTheDefaultButton) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    auto* ok = rtl::Create<ui::TButton>(Form);
    ok->SetParent(Form);
    ok->SetBounds(10, 100, 80, 24);
    // A default button, which a plain Enter on the form clicks.
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&](rtl::TObject*) { ++clicks; };
    Focus(Edit);
    Edit->SetValue(Variant::Null());
    Open();
    // From no choice, Down highlights the first item, whose key is "1".
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->ListOpen());
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("1")));
    EXPECT_EQ(clicks, 0);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(clicks, 1) << "with the list closed Enter is the form's again";
}

TEST_F(ComboListWindowTest, ARightClickOnAPickListAsksForTheContextMenuWhereItWasReleased) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    std::vector<ui::TPoint> asked;
    Edit->OnContextPopup = [&](rtl::TObject*, ui::TPoint MousePos, bool& Handled) {
        asked.push_back(MousePos);
        Handled = true;
    };
    // Right press and release at client point (20, 6) of the editor; MousePos comes back in the
    // same client coordinates.
    ui::MouseInput(ui::WM_RBUTTONDOWN, At(Edit, 20, 6));
    ui::MouseInput(ui::WM_RBUTTONUP, At(Edit, 20, 6));
    Pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].X, 20);
    EXPECT_EQ(asked[0].Y, 6);
    EXPECT_FALSE(Edit->ListOpen());
    EXPECT_NE(ui::GetFocus(), Edit->Handle()) << "only the left button takes the focus";
}

TEST_F(ComboListWindowTest, AMiddleClickOnAPickListIsWithheldLikeTheOtherButtons) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    std::vector<ui::TMouseButton> seen;
    // Records every button that reaches OnMouseDown or OnMouseUp; both events share this handler.
    Edit->OnMouseDown = [&](rtl::TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
        seen.push_back(Button);
    };
    Edit->OnMouseUp = Edit->OnMouseDown;
    // Middle then right press and release at one point; none may reach the handlers or open the
    // list.
    for (ui::UINT msg : {ui::WM_MBUTTONDOWN, ui::WM_MBUTTONUP, ui::WM_RBUTTONDOWN, ui::WM_RBUTTONUP})
        ui::MouseInput(msg, At(Edit, 20, 6));
    Pump();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(Edit->ListOpen());
}

TEST_F(ComboListWindowTest, TypingInAPickListWithAutoDropOpensTheListOnTheItemFound) {
    Fill({"Alpha", "Beta", "Gamma"}, {"1", "2", "3"});
    Edit->DropDownBox()->AutoDrop = true;
    Focus(Edit);
    Edit->SetValue(Variant::Null());
    // With no choice, "g" finds Gamma, index 2, opens the list on it and chooses it in the editor
    // too.
    Type("g");
    ASSERT_TRUE(Edit->ListOpen());
    EXPECT_EQ(Edit->PopupList()->ItemIndex(), 2);
    EXPECT_EQ(Edit->ItemIndex(), 2);
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->ListOpen());
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("3"))) << "Esc closes the list, the typed choice stays";
}

}  // namespace
