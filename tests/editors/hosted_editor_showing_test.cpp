// An editor hosted in a grid-like control, whose window only its host shows; and the MRU list,
// which stays open while the focus moves into it and, on a read-only editor, closes without
// writing the chosen item.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"
#include "holder_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

class HostedEditorShowing : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Holder = rtl::Create<TTestHolder>(Form);
        Holder->SetBounds(10, 120, 300, 150);
        Holder->SetParent(Form);
        Hosted = rtl::Create<TDBEditEh>(Form);
        Hosted->SetParent(Holder);
        Hosted->SetInplaceEditHolder(Holder);
        Pump();
    }
    TTestHolder* Holder = nullptr;
    TDBEditEh* Hosted = nullptr;
};

// Only the host shows a hosted editor: made visible by its own property it stays hidden until the
// host places it in a cell.
TEST_F(HostedEditorShowing, VisibleSetOnAHostedEditorWaitsForTheHostToPlaceIt) {
    Hosted->SetInplaceEditHolder(nullptr);
    Hosted->SetVisible(false);
    Hosted->SetInplaceEditHolder(Holder);
    Hosted->SetVisible(true);
    Pump();
    EXPECT_FALSE(Hosted->Visible());
    EXPECT_FALSE(Hosted->IsWindowVisible());

    Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    EXPECT_TRUE(Hosted->Visible());
    EXPECT_EQ(Hosted->BoundsRect(), ui::Rect(20, 30, 120, 50));
}

class MRUChoice : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Edit->MRUList()->SetActive(true);
        for (const char* s : {"Moscow", "Murmansk"}) Edit->MRUList()->Items()->Add(s);
        Bind("name");
        FocusEdit();
    }
};

// Esc is the editor's own key once its text is changed; a read-only editor's list closes on
// Enter without writing the chosen item.
TEST_F(MRUChoice, EnterOnAReadOnlyEditorClosesTheListAndKeepsTheText) {
    EXPECT_EQ(Edit->Perform(ui::CM_WANTSPECIALKEY, ui::VK_ESCAPE), 0) << "nothing to undo yet";
    Type("m");
    ASSERT_TRUE(Edit->MRUList()->DroppedDown());
    EXPECT_NE(Edit->Perform(ui::CM_WANTSPECIALKEY, ui::VK_ESCAPE), 0);
    Key(ui::VK_DOWN);
    ASSERT_EQ(Edit->MRUListbox()->ItemIndex(), 0);
    Edit->SetReadOnly(true);
    Key(ui::VK_RETURN);
    EXPECT_FALSE(Edit->MRUList()->DroppedDown());
    EXPECT_FALSE(Edit->MRUListbox()->Visible());
    EXPECT_EQ(Edit->Text(), "m");
}

// The focus going to the list itself (a click that lands in it) leaves it open; going anywhere
// else closes it without taking the selected item.
TEST_F(MRUChoice, FocusMovingIntoTheListKeepsItOpen) {
    Type("m");
    ASSERT_TRUE(Edit->MRUList()->DroppedDown());
    Key(ui::VK_DOWN);
    ui::SetFocus(Edit->MRUListbox()->Handle());
    Pump();
    EXPECT_TRUE(Edit->MRUList()->DroppedDown());
    ui::SetFocus(Edit->Handle());
    Pump();
    FocusOther();
    EXPECT_FALSE(Edit->MRUList()->DroppedDown());
    EXPECT_EQ(Edit->Text(), "m");
}

}  // namespace
