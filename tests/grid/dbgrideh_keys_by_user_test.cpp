// The data grid's keys and cell editing as the user meets them: inserting where the rights allow,
// Esc, the column and record ends, the editor over cells that take none, and what the editor is
// given and gives back.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class GridKeysByUserTest : public DBGridUserTest {
protected:
    int Id() { return F("id")->AsInteger(); }
    bool EditorShown() { return Grid->InplaceEditor() && Grid->InplaceEditor()->IsWindowVisible(); }
    // The flag column as a check box over "1" and "0".
    void FlagAsCheckBox(int DataCol) {
        Col(DataCol)->SetCheckboxes(true);
        Col(DataCol)->KeyList()->SetCommaText("1,0");
    }
    void BoxCounter(int& Boxes) {
        ui::Application()->MessageBoxHandler = [&Boxes](const AnsiString&, const AnsiString&, unsigned) {
            ++Boxes;
            return ui::IDOK;
        };
    }
    void TearDown() override {
        ui::Application()->MessageBoxHandler = nullptr;
        DBGridUserTest::TearDown();
    }
};

// Ins inserts at the current record where inserting is allowed, else appends at the end.
TEST_F(GridKeysByUserTest, InsInsertsOrAppendsByTheAllowedOperations) {
    ShowFocused({u"id", u"name"});
    struct TCase {
        const char* Name;
        TDBGridEhAllowedOperations Allowed;
        int NewId;
        bool First;  // where the new record ends up
    };
    const TCase cases[] = {
        {"append only", {alopAppendEh, alopUpdateEh}, 99, false},
        {"insert allowed", {alopInsertEh, alopAppendEh, alopUpdateEh}, 98, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetAllowedOperations(c.Allowed);
        People.DS->First();
        Pump();
        Key(ui::VK_INSERT);
        ASSERT_EQ(People.DS->State(), db::dsInsert);
        F("id")->SetAsInteger(c.NewId);
        People.DS->Post();
        if (c.First)
            People.DS->First();
        else
            People.DS->Last();
        EXPECT_EQ(Id(), c.NewId);
    }
}

TEST_F(GridKeysByUserTest, EscDropsTheSelectionAndCancelsTheNewRecord) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
    Key(ui::VK_INSERT);
    ASSERT_EQ(People.DS->State(), db::dsInsert);
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(People.DS->RecordCount(), 3);
}

// Down on a new record nobody typed into, amid the records, gives it up and stays put.
TEST_F(GridKeysByUserTest, DownGivesUpAnUntouchedNewRecordAmidTheRecords) {
    ShowFocused({u"id", u"name"});
    People.DS->Next();
    Pump();
    Key(ui::VK_INSERT);
    ASSERT_EQ(People.DS->State(), db::dsInsert);
    Key(ui::VK_DOWN);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(People.DS->RecordCount(), 3);
    EXPECT_EQ(Id(), 20);
}

TEST_F(GridKeysByUserTest, CtrlDelOnAnEmptyDatasetAsksNothing) {
    ShowFocused({u"id", u"name"});
    while (!People.DS->IsEmpty()) People.DS->Delete();
    Pump();
    int boxes = 0;
    BoxCounter(boxes);
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    EXPECT_EQ(boxes, 0);
}

// Ctrl+Left and Ctrl+Right reach the first and last shown columns past hidden ones; Home and End
// in row-select mode reach the first and last records; Ctrl+Home, Ctrl+End and the page keys
// move the records.
TEST_F(GridKeysByUserTest, EndKeysReachShownColumnsAndRecords) {
    AddPeople(30);
    ShowFocused({u"id", u"name", u"born", u"cid"});
    Col(0)->SetVisible(false);
    Col(3)->SetVisible(false);
    Pump();
    Grid->SetCol(Grid->DataToGridCol(1));
    KeyWith({ui::VK_CONTROL}, ui::VK_RIGHT);
    EXPECT_EQ(Grid->CurrentDataCol(), 2);
    KeyWith({ui::VK_CONTROL}, ui::VK_LEFT);
    EXPECT_EQ(Grid->CurrentDataCol(), 1);

    KeyWith({ui::VK_CONTROL}, ui::VK_END);
    EXPECT_EQ(Id(), 129);
    KeyWith({ui::VK_CONTROL}, ui::VK_HOME);
    EXPECT_EQ(Id(), 10);
    Key(ui::VK_NEXT);
    EXPECT_EQ(People.DS->RecNo(), 1 + Grid->VisibleDataRowCount());
    Key(ui::VK_PRIOR);
    EXPECT_EQ(People.DS->RecNo(), 1);

    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    Pump();
    Key(ui::VK_END);
    EXPECT_EQ(Id(), 129);
    Key(ui::VK_HOME);
    EXPECT_EQ(Id(), 10);
}

// A check-box cell takes no editor: one shown always leaves it and comes back on the next text cell.
TEST_F(GridKeysByUserTest, AnEditorShownAlwaysStaysOffCheckBoxCells) {
    ShowFocused({u"id", u"flag", u"name"});
    FlagAsCheckBox(1);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Grid->SetCol(Grid->DataToGridCol(0));
    Pump();
    ASSERT_TRUE(EditorShown());
    Key(ui::VK_TAB);
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    EXPECT_FALSE(EditorShown());
    Key(ui::VK_TAB);
    EXPECT_EQ(Grid->CurrentDataCol(), 2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Grid->InplaceEditor()->Text(), Cyr("Анна"));
}

// F2 opens no editor over a cell block while a move would clear it.
TEST_F(GridKeysByUserTest, F2OpensNoEditorOverACellBlock) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghClearSelection});
    KeyWith({ui::VK_SHIFT}, ui::VK_RIGHT);
    ASSERT_EQ(Grid->Selection()->SelectionType(), gstRectangle);
    Key(ui::VK_F2);
    EXPECT_FALSE(EditorShown());
}

TEST_F(GridKeysByUserTest, OnKeyPressMayKeepSpaceFromACheckBox) {
    ShowFocused({u"id", u"flag"});
    FlagAsCheckBox(1);
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    int presses = 0;
    Grid->OnKeyPress = [&](rtl::TObject*, char& K) {
        ++presses;
        K = 0;
    };
    Key(ui::VK_SPACE, ' ');
    EXPECT_GE(presses, 1);
    EXPECT_EQ(F("flag")->AsString(), "1");
}

TEST_F(GridKeysByUserTest, ALetterTypedIntoANumberCellIsRefused) {
    ShowFocused({u"id", u"name"});
    Grid->SetCol(Grid->DataToGridCol(0));
    Type("7x");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 7);
}

// The editor's mask is the column's, else the field's; a key list has neither a mask nor a limit,
// a text field limits the editor to its size.
TEST_F(GridKeysByUserTest, TheEditorTakesItsMaskAndLimitFromTheColumnOrField) {
    ShowFocused({u"id", u"name"});
    F("name")->SetEditMask("000;0;_");
    Grid->SetCol(Grid->DataToGridCol(1));
    auto reopen = [&] {
        Key(ui::VK_ESCAPE);
        Key(ui::VK_F2);
    };
    reopen();
    EXPECT_EQ(Grid->InplaceEditor()->EditMask(), "000;0;_");
    Col(1)->SetEditMask("aaa;0;_");
    reopen();
    EXPECT_EQ(Grid->InplaceEditor()->EditMask(), "aaa;0;_");
    Col(1)->SetEditMask("");
    Col(1)->KeyList()->SetCommaText("a,b");
    Col(1)->PickList()->SetCommaText("A,B");
    reopen();
    EXPECT_EQ(Grid->InplaceEditor()->EditMask(), "");
    EXPECT_EQ(Grid->InplaceEditor()->MaxLength(), 0);
    Col(1)->KeyList()->Clear();
    reopen();
    EXPECT_EQ(Grid->InplaceEditor()->MaxLength(), 20);
}

// A pick-list text that differs from an entry only in case is listed: no not-in-list question.
TEST_F(GridKeysByUserTest, APickListTextIsListedWhateverItsCase) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("Alpha,Beta");
    int asked = 0;
    Col(1)->OnNotInList = [&](rtl::TObject*, const AnsiString&, bool&) { ++asked; };
    Grid->SetCol(Grid->DataToGridCol(1));
    People.DS->Edit();
    Grid->FEditText = "alpha";
    Grid->WriteEditText();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(F("name")->AsString(), "alpha");
    Grid->FEditText = "gamma";
    Grid->WriteEditText();
    EXPECT_EQ(asked, 1);
}

// The field asked to be focused goes to the last column bound to it.
TEST_F(GridKeysByUserTest, FocusingAFieldGoesToItsLastColumn) {
    ShowFocused({u"id", u"name", u"id"});
    Grid->FocusFieldColumn(F("id"));
    EXPECT_EQ(Grid->CurrentDataCol(), 2);
}

TEST_F(GridKeysByUserTest, PreferringTheSearchTheGridAsksForEveryCharacter) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    EXPECT_EQ(Grid->Perform(ui::WM_GETDLGCODE) & ui::DLGC_WANTCHARS, 0u);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
    EXPECT_NE(Grid->Perform(ui::WM_GETDLGCODE) & ui::DLGC_WANTCHARS, 0u);
}

// Up from the first record in row-select mode edits the filter of the column filtered last while
// it is in view, else of the first column in view, without scrolling.
TEST_F(GridKeysByUserTest, UpIntoTheFilterRowStaysInTheColumnsInView) {
    Bind({u"id", u"name", u"born", u"flag"});
    Grid->STFilter()->SetVisible(true);
    ShowAndFocus();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    for (int i = 0; i < 4; ++i) Col(i)->SetWidth(150);
    Pump();
    Grid->StartFilterEdit(3);
    ASSERT_TRUE(Grid->FilterEditing());
    Grid->StopFilterEdit();
    Grid->SetLeftCol(Grid->FixedCols());
    People.DS->First();
    Pump();
    Key(ui::VK_UP);
    ASSERT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Grid->FilterCol(), 0);
    EXPECT_EQ(Grid->LeftCol(), Grid->FixedCols());
}

}  // namespace
}  // namespace gridtest
