// The main button's press leaving the button, the capture a button holds when the editor loses
// the focus or the form cancels the mode, a press that does not focus the editor, and the height
// an image may leave to the font.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

class TOpenEdit : public TDBEditEh {
    RTL_CLASS(TOpenEdit, TDBEditEh)
public:
    using TDBEditEh::TDBEditEh;
    std::vector<std::string> Log;
    void DropDown() override {
        TDBEditEh::DropDown();
        Log.push_back("drop");
        SetDroppedDown(true);
    }
    void CloseUp(bool Accept) override {
        Log.push_back(Accept ? "close:accept" : "close:cancel");
        SetDroppedDown(false);
        TDBEditEh::CloseUp(Accept);
    }
};

class DBEditButtonCapture : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Open = rtl::Create<TOpenEdit>(Form);
        Open->SetName("Open");
        Open->SetAutoSize(false);
        Open->SetBorderStyle(ui::TBorderStyle::bsNone);
        Open->SetBounds(10, 90, 160, 21);
        Open->SetParent(Form);
        Open->EditButton()->SetVisible(true);
        Pump();
    }
    TOpenEdit* Open = nullptr;
};

}  // namespace

// A press whose release lands outside the button leaves the drop-down open; the next click on
// the button is then a click of its own and closes it.
TEST_F(DBEditButtonCapture, APressReleasedOffTheButtonKeepsTheDropDownAndTheNextClickCloses) {
    TEditButtonControlEh* main = Control(Open, 0);
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(main, main->Width() / 2, main->Height() / 2));
    Pump();
    ui::MouseInput(ui::WM_MOUSEMOVE, At(main, -40, main->Height() / 2));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, At(main, -40, main->Height() / 2));
    Pump();
    ui::ResetDoubleClick();
    EXPECT_EQ(Open->Log, std::vector<std::string>{"drop"});
    EXPECT_TRUE(Open->DroppedDown());
    Click(main);
    EXPECT_EQ(Open->Log, (std::vector<std::string>{"drop", "close:cancel"}));
    EXPECT_FALSE(Open->DroppedDown());
}

TEST_F(DBEditButtonCapture, LosingTheFocusReleasesAButtonHoldingTheMouse) {
    TEditButtonControlEh* main = Control(Open, 0);
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(main, main->Width() / 2, main->Height() / 2));
    Pump();
    ASSERT_EQ(ui::GetFocus(), Open->Handle());
    ASSERT_TRUE(main->MouseCapture());
    FocusOther();
    EXPECT_FALSE(main->MouseCapture());
    EXPECT_EQ(ui::GetCapture(), ui::HWND(0));
    EXPECT_EQ(main->State(), ui::TButtonState::bsExclusive) << "held down by the open drop-down";
    // A release later over the button is no click: the press was cancelled.
    ui::MouseInput(ui::WM_LBUTTONUP, At(main, main->Width() / 2, main->Height() / 2));
    Pump();
    EXPECT_EQ(Open->Log, std::vector<std::string>{"drop"});
}

// A cancel-mode from elsewhere on the form ends a button's hold on the mouse as well.
TEST_F(DBEditButtonCapture, ACancelModeReleasesAButtonHoldingTheMouse) {
    TEditButtonControlEh* main = Control(Open, 0);
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(main, main->Width() / 2, main->Height() / 2));
    Pump();
    ASSERT_TRUE(main->MouseCapture());
    Form->SendCancelMode(Other);
    EXPECT_FALSE(main->MouseCapture());
    EXPECT_EQ(ui::GetCapture(), ui::HWND(0));
}

// A press that does not leave the focus in the editor must not leave it holding the mouse either.
TEST_F(DBEditButtonCapture, APressThatDoesNotFocusTheEditorDoesNotKeepTheMouse) {
    Open->OnEnter = [&](rtl::TObject*) { Other->SetFocus(); };
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Open, 5, 5));
    Pump();
    EXPECT_FALSE(Open->Focused());
    EXPECT_EQ(ui::GetCapture(), ui::HWND(0));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Open, 5, 5));
    Pump();
}

TEST_F(DBEditButtonCapture, WithoutTheImageHeightTheFontDecidesTheHeight) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 30));
    ui::TBitmap bmp;
    bmp.SetSize(16, 30);
    images->Add(&bmp, nullptr);
    Open->SetAutoSize(true);
    Open->SetBorderStyle(ui::TBorderStyle::bsSingle);
    Open->SetImages(images.get());
    Open->HandleNeeded();
    EXPECT_EQ(Open->Height(), 30 + 8);
    Open->EditImage()->SetUseImageHeight(false);
    const int fontHeight = Open->Height();
    EXPECT_LT(fontHeight, 30 + 8);

    // A hidden image takes no room, in height as in width.
    Open->EditImage()->SetUseImageHeight(true);
    EXPECT_EQ(Open->Height(), 30 + 8);
    Open->EditImage()->SetVisible(false);
    EXPECT_EQ(Open->Height(), fontHeight);
}
