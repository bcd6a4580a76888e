// A cell's pick list with stored codes and its recent texts as a user meets them: the code behind
// a chosen text is what the record keeps, the column's own list shuts the recent texts, and a
// click on a recent text takes it.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class DropDownKeyListRecentTest : public DBGridTypingTest {
protected:
    TDBGridInplaceEdit* OpenEditor() {
        Key(ui::VK_F2);
        return Editor();
    }
    void Click(ui::TControl* Control, int X, int Y, int UpX, int UpY) {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Control, X, Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(Control, UpX, UpY));
        Pump();
    }
    editors::TMRUListEh* RecentTexts(const char* Items) {
        editors::TMRUListEh* mru = Col(1)->MRUList();
        mru->Items()->SetCommaText(Items);
        mru->SetActive(true);
        return mru;
    }
};

// Five texts but three codes: only the coded texts are offered, the list opens on the stored
// code's text, and Enter stores the code of the text chosen.
TEST_F(DropDownKeyListRecentTest, ACodedPickListStoresTheCodeOfTheChosenText) {
    ShowFocused({u"id", u"cid"});
    Col(1)->PickList()->SetCommaText("Tula,Orel,Kiev,Omsk,Perm");
    Col(1)->KeyList()->SetCommaText("1,2,3");
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesPickList);
    EXPECT_EQ(e->Text(), "Orel");
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    editors::TPopupListboxEh* list = e->PickListBox();
    EXPECT_EQ(list->Items()->CommaText(), "Tula,Orel,Kiev");
    EXPECT_EQ(list->ItemIndex(), 1);
    Key(ui::VK_DOWN);
    EXPECT_EQ(e->Text(), "Kiev");
    Key(ui::VK_RETURN);
    ASSERT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), "Kiev");
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("cid")->AsInteger(), 3);
    EXPECT_EQ(F("id")->AsInteger(), 10);

    // A record without a code opens the list on no text, and Enter there stores nothing.
    People.DS->Last();
    Pump();
    ASSERT_TRUE(F("cid")->IsNull());
    e = OpenEditor();
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(list->ItemIndex(), -1);
    Key(ui::VK_RETURN);
    ASSERT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), "");
    Key(ui::VK_RETURN);
    EXPECT_TRUE(F("cid")->IsNull());
}

// The recent texts give way to the column's list and do not open under it while it is open;
// once it is shut, typing offers them again.
TEST_F(DropDownKeyListRecentTest, TheColumnsListShutsTheRecentTextsWhileItIsOpen) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("Bob,Cid");
    editors::TMRUListEh* mru = RecentTexts("Alpha,Alder");
    GoTo(1);
    Type("a");
    TDBGridInplaceEdit* e = Editor();
    ASSERT_TRUE(mru->DroppedDown());
    AltKey(ui::VK_DOWN);
    EXPECT_TRUE(e->ListVisible());
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_FALSE(e->MRUListbox()->Visible());
    EXPECT_EQ(e->Text(), "a") << "the recent texts were shut without taking one";
    Type("l");
    EXPECT_FALSE(mru->DroppedDown());
    Key(ui::VK_ESCAPE);
    ASSERT_FALSE(e->ListVisible());
    e->SelectAll();
    Type("al");
    EXPECT_TRUE(mru->DroppedDown());
    EXPECT_EQ(e->MRUListbox()->Items()->CommaText(), "Alder,Alpha");
}

// A click released on a recent text takes it; one released outside the list shuts it and keeps
// the typing.
TEST_F(DropDownKeyListRecentTest, AClickOnARecentTextTakesItAndOneReleasedOutsideDoesNot) {
    ShowFocused({u"id", u"name"});
    editors::TMRUListEh* mru = RecentTexts("Alpha,Alder");
    GoTo(1);
    Type("a");
    TDBGridInplaceEdit* e = Editor();
    ASSERT_TRUE(mru->DroppedDown());
    editors::TMRUListboxEh* list = e->MRUListbox();
    const int second = list->ItemHeight() + list->ItemHeight() / 2;
    Click(list, 5, second, 5, list->ClientHeight() + 30);
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(e->Text(), "a");

    Key(ui::VK_BACK, '\b');
    Type("a");
    ASSERT_TRUE(mru->DroppedDown());
    Click(list, 5, second, 5, second);
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(e->Text(), "Alpha");
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("name")->AsString(), "Alpha");
}

// The lookup list opens on the key of the record it is dropped in, whichever record came before.
TEST_F(DropDownKeyListRecentTest, ALookupListOpensOnTheKeyOfItsOwnRecord) {
    ShowFocused({u"id", u"city"});
    GoTo(1);
    struct {
        int RecNo;
        int Key;
        const char* Text;
    } rows[] = {{1, 2, "Орёл"}, {2, 1, "Тула"}, {1, 2, "Орёл"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.RecNo);
        People.DS->SetRecNo(row.RecNo);
        Pump();
        TDBGridInplaceEdit* e = OpenEditor();
        ASSERT_EQ(e->EditStyle(), cesDataList);
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        const Variant key = e->DataList()->KeyValue();
        EXPECT_EQ(key.IsNull() ? -1 : key.AsInteger(), row.Key);
        EXPECT_EQ(e->DataList()->SelectedText(), Cyr(row.Text));
        Key(ui::VK_ESCAPE);
        ASSERT_FALSE(e->ListVisible());
        Key(ui::VK_ESCAPE);
    }
    EXPECT_EQ(F("cid")->AsInteger(), 2) << "looking changed nothing";
}

}  // namespace
}  // namespace gridtest
