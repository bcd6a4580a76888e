// The find dialog driven by keys alone: typing a new text starts over from the first record, and
// Enter or Escape pressed while the text's list is open belong to the list, not to the dialog.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "tests/grid/find_dialog_fixture.h"

namespace gridtest {
namespace {

using namespace grid;

class FindDialogTypingTest : public IdNameFindDialogTest {
protected:
    void Key(uint16_t K, char C = 0) {
        ui::KeyPressInput(K, C);
        Pump();
    }
    int Id() { return F("id")->AsInteger(); }
    // The modeless dialog over the id column from record Id, with Text in it.
    void Open(int Id, const AnsiString& Text) {
        People.DS->Locate(u"id", Variant(Id), {});
        Grid->SetCol(Grid->DataToGridCol(0));
        Dlg->Execute(Grid, Text, false);
        Pump();
        ASSERT_TRUE(Dlg->cbText->Focused());
    }
};

TEST_F(FindDialogTypingTest, ATypedTextSearchesFromTheFirstRecordAgain) {
    Open(10, "0");
    Key(ui::VK_RETURN);
    Key(ui::VK_RETURN);
    ASSERT_EQ(Id(), 20);
    ASSERT_FALSE(Dlg->FirstSearch());
    // Only the first record holds a "1": searched on downwards from 20 it would not be found.
    Dlg->cbText->SelectAll();
    Key('1', '1');
    EXPECT_EQ(Dlg->cbText->Text(), "1");
    EXPECT_TRUE(Dlg->FirstSearch());
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 10);
    // A direction picked with the keyboard starts over as well.
    Key(ui::VK_RETURN);
    ASSERT_FALSE(Dlg->FirstSearch());
    Dlg->cbFindDirection->SetFocus();
    Pump();
    Key(ui::VK_UP);
    EXPECT_EQ(Dlg->cbFindDirection->ItemIndex(), 1);
    EXPECT_TRUE(Dlg->FirstSearch());
}

TEST_F(FindDialogTypingTest, EnterAndEscapeCloseAnOpenTextListFirst) {
    Open(10, "0");
    Key(ui::VK_RETURN);
    Dlg->cbText->SelectAll();
    Key('3', '3');
    Key(ui::VK_RETURN);
    ASSERT_EQ(Id(), 30);
    ASSERT_EQ(Dlg->cbText->Items()->Count(), 2) << "both searched texts are offered";
    for (const uint16_t k : {ui::VK_RETURN, ui::VK_ESCAPE}) {
        SCOPED_TRACE(k == ui::VK_RETURN ? "Enter" : "Escape");
        KeyWith({ui::VK_MENU}, ui::VK_DOWN);
        ASSERT_TRUE(Dlg->cbText->ListOpen());
        Key(k);
        EXPECT_FALSE(Dlg->cbText->ListOpen());
        EXPECT_TRUE(Dlg->Visible()) << "the dialog stays";
        EXPECT_EQ(Id(), 30) << "nothing was searched";
    }
    // With the list closed the keys are the dialog's again: Enter searches (nothing more below)
    // and leaves the text unmodified, so that Escape closes the dialog.
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 30);
    EXPECT_FALSE(Dlg->cbText->Modified());
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(Dlg->Visible());
}

// A text searched before and picked again from the text's list is a new text: the search starts
// over from the first record.
TEST_F(FindDialogTypingTest, AnEarlierTextPickedFromTheListSearchesFromTheFirstRecord) {
    Open(20, "0");
    Key(ui::VK_RETURN);
    ASSERT_EQ(Id(), 10);
    Dlg->cbText->SelectAll();
    Key('3', '3');
    Key(ui::VK_RETURN);
    ASSERT_EQ(Id(), 30);
    KeyWith({ui::VK_MENU}, ui::VK_DOWN);
    ASSERT_TRUE(Dlg->cbText->ListOpen());
    Key(ui::VK_UP);
    Key(ui::VK_RETURN);
    EXPECT_FALSE(Dlg->cbText->ListOpen());
    EXPECT_EQ(Dlg->cbText->Text(), "0");
    EXPECT_TRUE(Dlg->FirstSearch());
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 10);
}

TEST_F(FindDialogTypingTest, AnEmptiedFindInFallsBackToAllColumns) {
    Open(10, "0");
    EXPECT_EQ(Dlg->cbFindIn->Text(), "id") << "the grid's current column is chosen";
    Dlg->cbFindIn->SetFocus();
    Pump();
    Dlg->cbFindIn->SelectAll();
    Key(ui::VK_DELETE);
    EXPECT_EQ(Dlg->cbFindIn->Text(), "<All>");
}

}  // namespace
}  // namespace gridtest
