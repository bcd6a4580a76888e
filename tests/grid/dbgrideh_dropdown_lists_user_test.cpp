// A cell's drop-down lists as a user meets them: how wide a pick list opens, which Ctrl+Enter
// opens a list, a name typed into an open lookup list that the list lacks, the special row
// edited in an open list, and the recent-texts list as the text is backspaced away.
#include <gtest/gtest.h>

#include <vector>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Exceptions.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"
#include "tests/support/error_watch.h"

namespace gridtest {
namespace {

class DropDownListsUserTest : public DBGridTypingTest {
protected:
    TDBGridInplaceEdit* OpenEditor() {
        Key(ui::VK_F2);
        return Editor();
    }
    void EnterWith(const std::vector<uint16_t>& Mods) {
        for (uint16_t m : Mods) ui::KeyInput(m, true);
        ui::KeyPressInput(ui::VK_RETURN, '\n');
        for (uint16_t m : Mods) ui::KeyInput(m, false);
        Pump();
    }
    void KeyWith(uint16_t Mod, uint16_t K) {
        ui::KeyInput(Mod, true);
        ui::KeyPressInput(K, 0);
        ui::KeyInput(Mod, false);
        Pump();
    }
    std::string Cid() { return F("cid")->IsNull() ? "null" : std::to_string(F("cid")->AsInteger()); }
};

TEST_F(DropDownListsUserTest, APickListIsAsWideAsItsWidestTextOrTheEditorWithItsMargins) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    const AnsiString wide(40, 'W');
    struct {
        const char* Name;
        std::vector<AnsiString> Picks;
    } cases[] = {{"short texts", {"a", "b"}}, {"one wide text", {"a", wide, "b"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Col(1)->PickList()->Clear();
        for (const AnsiString& p : c.Picks) Col(1)->PickList()->Add(p);
        TDBGridInplaceEdit* e = OpenEditor();
        ASSERT_EQ(e->EditStyle(), cesPickList);
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        editors::TPopupListboxEh* list = e->PickListBox();
        ui::TBitmap measure;
        measure.Canvas()->Font()->Assign(e->Font());
        const int frame = list->Width() - list->ClientWidth();
        int widest = e->Width() - frame;
        for (const AnsiString& p : c.Picks) widest = std::max(widest, measure.Canvas()->TextWidth(p));
        EXPECT_EQ(list->ClientWidth(), widest + 4);
        Key(ui::VK_ESCAPE);
        ASSERT_FALSE(e->ListVisible());
        Key(ui::VK_ESCAPE);
    }
}

TEST_F(DropDownListsUserTest, OnlyCtrlAloneWithEnterDropsTheList) {
    ShowFocused({u"id", u"city"});
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    EnterWith({ui::VK_CONTROL, ui::VK_SHIFT});
    EXPECT_FALSE(e->ListVisible());
    EnterWith({ui::VK_CONTROL});
    EXPECT_TRUE(e->ListVisible());
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(e->ListVisible());
}

// Enter in the open list with a name it lacks closes the list without taking a row; the name
// stays in the cell, and the next Enter offers it to OnNotInList.
TEST_F(DropDownListsUserTest, ANameTheOpenListLacksStaysForOnNotInList) {
    ShowFocused({u"id", u"city"});
    std::vector<AnsiString> asked;
    Col(1)->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool&) { asked.push_back(Text); };
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    e->SelectAll();
    Type("Omsk");
    Key(ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), "Omsk");
    EXPECT_EQ(Cid(), "2");
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(Grid->EditorMode()) << "the Enter that closed the list went nowhere else";
    Key(ui::VK_RETURN);
    EXPECT_EQ(asked, (std::vector<AnsiString>{"Omsk"}));
    EXPECT_EQ(Cid(), "null");
}

TEST_F(DropDownListsUserTest, TheSpecialRowEditedInAnOpenListStaysWithTheColumn) {
    ShowFocused({u"id", u"city"});
    Col(1)->DropDownSpecRow()->SetCellsText("(none)");
    Col(1)->DropDownSpecRow()->SetVisible(true);
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        EXPECT_EQ(e->DataList()->SpecRow()->CellsText(), "(none)");
        e->DataList()->SpecRow()->SetCellsText(accept ? "(nobody)" : "(unknown)");
        Key(accept ? ui::VK_RETURN : ui::VK_ESCAPE);
        ASSERT_FALSE(e->ListVisible());
        EXPECT_EQ(Col(1)->DropDownSpecRow()->CellsText(), accept ? "(nobody)" : "(unknown)");
        Col(1)->DropDownSpecRow()->SetCellsText("(none)");
    }
}

// The open calendar takes the arrows (sideways too) and Ctrl+Home; the cell shows the date only
// once Enter takes it.
TEST_F(DropDownListsUserTest, TheOpenCalendarTakesTheArrowsAndEnterWritesItsDate) {
    ShowFocused({u"id", u"born"});
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    const AnsiString before = e->Text();
    Key(ui::VK_RIGHT);
    EXPECT_EQ(e->Calendar()->Date(), rtl::EncodeDate(1990, 3, 5));
    Key(ui::VK_DOWN);
    EXPECT_EQ(e->Calendar()->Date(), rtl::EncodeDate(1990, 3, 12));
    Key(ui::VK_LEFT);
    EXPECT_EQ(e->Calendar()->Date(), rtl::EncodeDate(1990, 3, 11));
    KeyWith(ui::VK_CONTROL, ui::VK_HOME);
    EXPECT_EQ(e->Calendar()->Date(), rtl::EncodeDate(1990, 3, 1));
    EXPECT_EQ(e->Text(), before);
    Key(ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(F("born")->AsDateTime(), rtl::EncodeDate(1990, 3, 1));
    EXPECT_EQ(e->Text(), rtl::DateToStr(rtl::EncodeDate(1990, 3, 1)));
}

// Backspacing the text away closes the recent texts; Backspace in the empty cell shows them all.
TEST_F(DropDownListsUserTest, BackspaceInAnEmptyCellShowsEveryRecentText) {
    ShowFocused({u"id", u"name"});
    editors::TMRUListEh* mru = Col(1)->MRUList();
    mru->Items()->SetCommaText("Alpha,Beta,Alder");
    mru->SetActive(true);
    GoTo(1);
    Type("a");
    ASSERT_TRUE(mru->DroppedDown());
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Editor()->Text(), "");
    EXPECT_FALSE(mru->DroppedDown());
    Key(ui::VK_BACK, '\b');
    ASSERT_TRUE(mru->DroppedDown());
    EXPECT_EQ(Editor()->MRUListbox()->Items()->CommaText(), "Alder,Alpha,Beta");
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(Editor()->Text(), "");
}

// The recent texts resized through their grip keep that size in the column for the next time.
TEST_F(DropDownListsUserTest, RecentTextsResizedByTheGripOpenAtThatSizeNextTime) {
    ShowFocused({u"id", u"name"});
    editors::TMRUListEh* mru = Col(1)->MRUList();
    mru->Items()->SetCommaText("Ma,Mb,Mc,Md");
    mru->SetActive(true);
    GoTo(1);
    Type("m");
    ASSERT_TRUE(mru->DroppedDown());
    editors::TMRUListboxEh* list = Editor()->MRUListbox();
    ASSERT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->Width(), Editor()->Width());
    const int width = list->Width();
    ui::TControl* grip = list->SizeGrip();
    ASSERT_TRUE(grip->Visible());
    const TPoint from = At(grip, 12, 12);
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, from);
    Pump();
    ui::MouseInput(ui::WM_MOUSEMOVE, {from.X + 40, from.Y - list->ItemHeight()});
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, {from.X + 40, from.Y - list->ItemHeight()});
    Pump();
    EXPECT_EQ(mru->Rows(), 3);
    EXPECT_EQ(mru->Width(), width + 40);
    Key(ui::VK_ESCAPE);
    ASSERT_FALSE(mru->DroppedDown());
    Key(ui::VK_BACK, '\b');
    Key(ui::VK_BACK, '\b');
    ASSERT_TRUE(mru->DroppedDown());
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->Width(), width + 40);
}

// The lookup list resized through its grip and taken with Enter leaves its size in the column,
// and opens at that size the next time.
TEST_F(DropDownListsUserTest, ALookupListResizedByTheGripOpensAtThatSizeNextTime) {
    ShowFocused({u"id", u"city"});
    Col(1)->SetDropDownSizing(true);
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    TPopupDataGridEh* list = e->DataList();
    ASSERT_EQ(list->ListRowCount(), 2);
    const int width = list->Width();
    ui::TControl* grip = list->SizeGrip();
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(grip->Visible());
    const TPoint from = At(grip, grip->Width() / 2, grip->Height() / 2);
    const TPoint to{from.X + 40, from.Y - list->GetDataRowHeight()};
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, from);
    Pump();
    ui::MouseInput(ui::WM_MOUSEMOVE, to);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, to);
    Pump();
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(list->ListRowCount(), 1);
    Key(ui::VK_RETURN);
    ASSERT_FALSE(e->ListVisible());
    EXPECT_EQ(Col(1)->DropDownRows(), 1);
    EXPECT_EQ(Col(1)->DropDownWidth(), width + 40);
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(list->ListRowCount(), 1);
    EXPECT_EQ(list->Width(), width + 40);
    Key(ui::VK_ESCAPE);
}

// A lookup choice the record refuses (it cannot enter editing) reaches the user as the error;
// the cell then shows the stored text with a blank after it: neither the refused choice nor a
// text that passes for the stored one.
TEST_F(DropDownListsUserTest, ALookupChoiceTheRecordRefusesLeavesTheStoredTextMarkedAndReportsIt) {
    ShowFocused({u"id", u"city"});
    People.DS->BeforeEdit = [](db::TDataSet*) { throw rtl::Exception("record locked"); };
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->Text(), Cyr("Орёл"));
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    Key(ui::VK_UP);
    ASSERT_EQ(e->Text(), Cyr("Тула"));
    {
        testsupport::TExpectError refused("record locked");
        Key(ui::VK_RETURN);
    }
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), Cyr("Орёл") + " ");
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(Cid(), "2");
    // Leaving the cell once the record may change again writes nothing.
    People.DS->BeforeEdit = nullptr;
    Key(ui::VK_DOWN);
    People.DS->First();
    EXPECT_EQ(Cid(), "2");
}

// The recent texts offered are those that begin with the typed text, by the list's case rule,
// and the column's filter handler has the last word.
TEST_F(DropDownListsUserTest, RecentTextsFollowTheListsCaseRuleAndTheColumnsFilter) {
    ShowFocused({u"id", u"name"});
    editors::TMRUListEh* mru = Col(1)->MRUList();
    mru->Items()->SetCommaText("Alpha,alder,Beta");
    mru->SetActive(true);
    std::vector<rtl::TObject*> senders;
    bool refuse = false;
    mru->OnFilterItem = [&](rtl::TObject* Sender, bool& Accept) {
        senders.push_back(Sender);
        if (refuse) Accept = false;
    };
    struct {
        bool CaseSensitive;
        bool Refuse;
        const char* Typed;
        const char* Offered;  // empty: the list stays shut
    } cases[] = {
        {false, false, "a", "alder,Alpha"},
        {true, false, "a", "alder"},
        {true, false, "A", "Alpha"},
        {true, false, "b", ""},
        {false, true, "a", ""},
    };
    GoTo(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        mru->SetCaseSensitive(c.CaseSensitive);
        refuse = c.Refuse;
        senders.clear();
        Type(c.Typed);
        ASSERT_EQ(mru->DroppedDown(), *c.Offered != 0);
        if (*c.Offered) {
            EXPECT_EQ(Editor()->MRUListbox()->Items()->CommaText(), c.Offered);
        }
        ASSERT_FALSE(senders.empty());
        for (rtl::TObject* s : senders) EXPECT_EQ(s, Col(1));
        if (mru->DroppedDown()) Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
        ASSERT_NE(Editor(), nullptr);
        Editor()->SelectAll();
    }
}

}  // namespace
}  // namespace gridtest
