// The MRU list stays open while the focus moves into it and, on a read-only editor, closes without
// writing the chosen item.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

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

// Closed while the list itself has the focus, the list hands the focus back to the editor, and
// an accepted item goes into the edit.
TEST_F(MRUChoice, ClosingFromTheFocusedListHandsTheFocusBack) {
    Type("mu");
    ASSERT_TRUE(Edit->MRUList()->DroppedDown());
    Key(ui::VK_DOWN);
    ui::SetFocus(Edit->MRUListbox()->Handle());
    Pump();
    Edit->MRUList()->CloseList(true);
    Pump();
    EXPECT_FALSE(Edit->MRUListbox()->Visible());
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    EXPECT_EQ(Edit->Text(), "Murmansk");
}

}  // namespace
