// Typing, deleting and dropping the list in a lookup cell as a user does: completion from the list,
// Delete over the whole text clears the key, Backspace only moves, Ctrl+Enter opens the list.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridLookupCellTest : public DBGridTest {
protected:
    void Key(uint16_t K) {
        ui::KeyPressInput(K, K == ui::VK_RETURN ? '\r' : K == ui::VK_ESCAPE ? '\x1b' : K == ui::VK_BACK ? '\b' : 0);
        Pump();
    }
    void Type(const char* Utf8) {
        for (char c : Cyr(Utf8)) {
            ui::CharInput(c);
            Pump();
        }
    }
    TDBGridInplaceEdit* OpenCity() {
        ShowFocused({u"id", u"city"});
        Grid->SetCol(Grid->DataToGridCol(1));
        Pump();
        Key(ui::VK_F2);
        return Grid->DBInplaceEdit();
    }
    // Opens the city cell and drops its list with Ctrl+Enter.
    TDBGridInplaceEdit* DropCityList() {
        TDBGridInplaceEdit* e = OpenCity();
        ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput(ui::VK_RETURN, '\n');
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        return e;
    }
    std::string Cid() { return F("cid")->IsNull() ? "null" : std::to_string(F("cid")->AsInteger()); }
};

TEST_F(GridLookupCellTest, TypingCompletesFromTheListAndEnterWritesTheKey) {
    TDBGridInplaceEdit* e = OpenCity();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    e->SelectAll();
    Type("т");  // letter case ignored
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelLength(), 3);
    // A letter that continues no listed name changes nothing without OnNotInList.
    Type("я");
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "1");
}

TEST_F(GridLookupCellTest, DeleteOverTheWholeTextClearsTheKeyBackspaceOnlyMoves) {
    TDBGridInplaceEdit* e = OpenCity();
    e->SetSel(2, 2);
    Key(ui::VK_BACK);
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    EXPECT_EQ(e->CaretPos(), 1);
    // Delete inside the text is dropped; over the whole text it empties the cell.
    Key(ui::VK_DELETE);
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    e->SelectAll();
    Key(ui::VK_DELETE);
    EXPECT_EQ(e->Text(), "");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "null");
}

TEST_F(GridLookupCellTest, CtrlEnterDropsTheListAndEnterInItTakesTheRow) {
    TDBGridInplaceEdit* e = DropCityList();
    ASSERT_TRUE(e->ListVisible());
    Key(ui::VK_UP);
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    Key(ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "1");
    EXPECT_EQ(F("city")->AsString(), Cyr("Тула"));
}

// The editor opens on the text the cell shows: an empty key or one missing from the list shows the
// special row there, and opening and leaving the cell writes nothing.
TEST_F(GridLookupCellTest, TheEditorOpensOnTheSpecialRowTheCellShows) {
    People.DS->Append();
    F("id")->SetAsInteger(40);
    F("cid")->SetAsInteger(99);
    People.DS->Post();
    ShowFocused({u"id", u"city"});
    Grid->SetCol(Grid->DataToGridCol(1));
    editors::TSpecRowEh* spec = Col(1)->DropDownSpecRow();
    spec->SetCellsText("(none)");
    spec->SetValue(Variant(0));
    struct TCase {
        const char* Name;
        int Record;  // 1: cid 2, 3: cid null, 4: cid 99
        bool Visible;
        std::string Text;
    };
    const TCase cases[] = {
        {"a listed key", 1, true, Cyr("Орёл")},
        {"an empty key", 3, true, "(none)"},
        {"a key missing from the list", 4, true, "(none)"},
        {"an empty key, the special row hidden", 3, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        spec->SetVisible(c.Visible);
        spec->SetShowIfNotInKeyList(true);
        People.DS->SetRecNo(c.Record);
        Pump();
        const std::string cid = Cid();
        Key(ui::VK_F2);
        TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Text(), c.Text);
        EXPECT_EQ(Col(1)->KeyListDisplayText(), c.Text);
        Key(ui::VK_RETURN);
        Key(ui::VK_ESCAPE);
        EXPECT_EQ(People.DS->State(), db::dsBrowse);
        EXPECT_EQ(Cid(), cid);
    }
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

TEST_F(GridLookupCellTest, FocusLeavingForAnotherControlClosesTheListWithoutTakingItsRow) {
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetBounds(10, 200, 80, 20);
    other->SetParent(Form);
    TDBGridInplaceEdit* e = DropCityList();
    ASSERT_TRUE(e->ListVisible());
    Key(ui::VK_UP);
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    other->SetFocus();
    Pump();
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    EXPECT_EQ(Cid(), "2");
}

}  // namespace
}  // namespace gridtest
