// Shortcut keys in the cell editor: a column button's own shortcut and the special row of a lookup
// column's list, Ctrl+F over a selection, and the image the editor shows for the value it holds.
#include <gtest/gtest.h>

#include "framework/ui/ActnList.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridEditorShortcutTest : public DBGridTest {
protected:
    void GoTo(int DataCol) {
        Grid->SetCol(Grid->DataToGridCol(DataCol));
        Pump();
    }
    void Key(uint16_t K) {
        ui::KeyPressInput(K, K == ui::VK_RETURN ? '\r' : K == ui::VK_ESCAPE ? '\x1b' : 0);
        Pump();
    }
    void KeyWith(uint16_t Mod, uint16_t K, char Char = 0) {
        const bool sys = Mod == ui::VK_MENU;
        ui::KeyInput(Mod, true, sys);
        if (Char)
            ui::KeyPressInput(K, Char);
        else {
            ui::KeyInput(K, true, sys);
            ui::KeyInput(K, false, sys);
        }
        ui::KeyInput(Mod, false, sys);
        Pump();
    }
    TDBGridInplaceEdit* OpenEditor() {
        Key(ui::VK_F2);
        return Grid->DBInplaceEdit();
    }
};

TEST_F(GridEditorShortcutTest, AColumnButtonsShortcutPressesAndClicksItAndIsNotTyped) {
    ShowFocused({u"id", u"name"});
    editors::TEditButtonEh* button = Col(1)->EditButtons()->Add();
    button->SetShortCut(ui::ShortCut('K', ui::TShiftState{ui::ssCtrl}));
    std::vector<std::string> log;
    button->OnDown = [&](rtl::TObject*, bool, bool&, bool& Handled) {
        log.push_back("down");
        Handled = true;  // a handled press still clicks
    };
    button->OnClick = [&](rtl::TObject*, bool& Handled) {
        log.push_back("click");
        Handled = true;
    };
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    const AnsiString before = e->Text();
    KeyWith(ui::VK_CONTROL, 'K', '\x0b');
    EXPECT_EQ(log, (std::vector<std::string>{"down", "click"}));
    EXPECT_EQ(e->Text(), before);
    // Another column's buttons do not hear it.
    log.clear();
    Key(ui::VK_ESCAPE);
    GoTo(0);
    OpenEditor();
    KeyWith(ui::VK_CONTROL, 'K', '\x0b');
    EXPECT_TRUE(log.empty());
}

TEST_F(GridEditorShortcutTest, TheSpecialRowShortcutPutsItsTextAndKeyIntoALookupCell) {
    ShowFocused({u"id", u"city"});
    editors::TSpecRowEh* spec = Col(1)->DropDownSpecRow();
    spec->SetCellsText(Cyr("(нет)"));
    spec->SetValue(Variant::Null());
    spec->SetVisible(true);
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    KeyWith(ui::VK_MENU, ui::VK_DELETE);
    EXPECT_EQ(e->Text(), Cyr("(нет)"));
    EXPECT_EQ(e->SelLength(), static_cast<int>(e->Text().size()));
    Key(ui::VK_RETURN);
    EXPECT_TRUE(F("cid")->IsNull());

    // A read-only column keeps its key.
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);
    People.DS->Next();
    Pump();
    Col(1)->SetReadOnly(true);
    e = OpenEditor();
    KeyWith(ui::VK_MENU, ui::VK_DELETE);
    EXPECT_EQ(F("cid")->AsInteger(), 1);
}

TEST_F(GridEditorShortcutTest, CellAndEditorImagesFollowTheListsAndTheNotListedIndex) {
    ShowFocused({u"id", u"flag"});
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    Col(1)->SetImageList(images);
    Col(1)->SetShowImageAndText(true);
    Col(1)->KeyList()->SetCommaText("0,1");
    Col(1)->PickList()->SetCommaText("No,Yes");
    EXPECT_EQ(Col(1)->CellImageIndex(), 1);  // "1" is the second code
    Col(1)->SetNotInKeyListIndex(0);
    People.DS->Last();  // flag is null
    EXPECT_EQ(Col(1)->CellImageIndex(), 0);
    Col(1)->SetNotInKeyListIndex(-1);
    EXPECT_EQ(Col(1)->CellImageIndex(), -1);
    // Without lists a number is its own index.
    Col(0)->SetImageList(images);
    Col(0)->SetShowImageAndText(true);
    EXPECT_EQ(Col(0)->CellImageIndex(), 30);
    People.DS->First();
    Pump();

    // The editor's image follows the text it holds.
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    EXPECT_EQ(e->ImageIndex(), 1);
    e->SelectAll();
    ui::CharInput('N');
    Pump();
    EXPECT_EQ(e->Text(), "No");
    EXPECT_EQ(e->ImageIndex(), 0);
}

// Ctrl+F in the cell editor opens the find dialog with the text selected there.
TEST_F(GridEditorShortcutTest, CtrlFInTheEditorFindsTheSelectedText) {
    ShowFocused({u"id", u"name"});
    AnsiString asked = "none";
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh*, const AnsiString& Text, const AnsiString&, bool) { asked = Text; };
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    e->SetSel(1, 3);
    KeyWith(ui::VK_CONTROL, 'F');
    FindDialogHook = saved;
    EXPECT_EQ(asked, Cyr("Анна").substr(1, 2));
    EXPECT_EQ(e->Text(), Cyr("Анна"));
}

}  // namespace
}  // namespace gridtest
