// The cell editor over the data grid: typing into a journal-like grid, the edit style and buttons
// each column gets, completion in key lists, pasting, multi-line rows and the drop-down lists.
#include <gtest/gtest.h>

#include "controls/editors/CalculatorEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Drives the grid's cell editor with simulated keys, typing, clipboard pastes and wheel turns,
// then checks the editor's text, buttons and lists, the dataset's state and the stored field
// values. The fixture adds small helpers on top of the typing fixture: a modifier chord, access to
// the editor, opening it with F2, and reading the name field. Most tests bind some fields with
// ShowFocused, pick a data column with GoTo, open the editor, act, and check the result. Settings
// and data sources that a test changes along the way are put back before the next step or case, so
// each step starts from browse state.
class GridEditorTest : public DBGridTypingTest {
protected:
    // Presses the modifier before the key and releases them in the reverse order, pumping once
    // while both are down so the chord is seen. The third KeyInput argument is set only when the
    // modifier is VK_MENU, for both the presses and the releases.
    void KeyWith(uint16_t Mod, uint16_t K) {
        ui::KeyInput(Mod, true, Mod == ui::VK_MENU);
        ui::KeyInput(K, true, Mod == ui::VK_MENU);
        Pump();
        ui::KeyInput(K, false, Mod == ui::VK_MENU);
        ui::KeyInput(Mod, false, Mod == ui::VK_MENU);
        Pump();
    }
    // Tests check this for null before using it, since the grid may not have built an editor yet.
    TDBGridInplaceEdit* Editor() { return Grid->DBInplaceEdit(); }
    // Shows the editor on the current cell without typing into it.
    TDBGridInplaceEdit* OpenEditor() {
        // F2 shows the editor with the field's current text, so completion and list tests start
        // from the stored value and not from a typed character.
        Key(ui::VK_F2);
        return Editor();
    }
    // A null field reads as "null", which keeps it apart from an empty string.
    std::string Name() { return F("name")->IsNull() ? "null" : std::string(F("name")->AsString()); }
};

TEST_F(GridEditorTest, TypingEditsTheFieldEnterWritesItLeavingTheRowPostsEscCancels) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    Type("Zed");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->EditVisible());
    EXPECT_EQ(Editor()->Text(), "Zed");
    EXPECT_EQ(People.DS->State(), db::dsEdit);
    // Enter writes the editor's text into the field, but the record stays in dsEdit until the row
    // is left.
    Key(ui::VK_RETURN);
    EXPECT_EQ(Name(), "Zed");
    EXPECT_EQ(People.DS->State(), db::dsEdit);
    // Leaving the row posts the record; going back to the first record then shows that the posted
    // value was kept.
    Key(ui::VK_DOWN);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    People.DS->First();
    EXPECT_EQ(Name(), "Zed");

    // The first Esc gives the editor the field's text back, the second cancels the record.
    People.DS->Next();
    // Pump lets the grid follow the record that Next moved to before the typing starts.
    Pump();
    Type("Q");
    EXPECT_EQ(Editor()->Text(), "Q");
    // The first Esc only gives the editor back the field's text, and the record stays in edit; the
    // second Esc cancels it, so the stored name is unchanged.
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(Editor()->Text(), Cyr("Борис"));
    EXPECT_EQ(People.DS->State(), db::dsEdit);
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(Name(), std::string(Cyr("Борис")));
}

TEST_F(GridEditorTest, ReadOnlyGridOrColumnTakesNoTyping) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    // A read-only column refuses the key, so the record never leaves browse; the grid-wide flag is
    // tried next on its own.
    Col(1)->SetReadOnly(true);
    Type("x");
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(Name(), std::string(Cyr("Анна")));
    Col(1)->SetReadOnly(false);
    Grid->SetReadOnly(true);
    Type("x");
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    // An integer column refuses letters.
    Grid->SetReadOnly(false);
    GoTo(0);
    // The id column holds integers: a letter starts no edit, while a digit opens the editor and is
    // kept.
    Type("a");
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    Type("7");
    EXPECT_EQ(Editor()->Text(), "7");
}

TEST_F(GridEditorTest, EditStyleAndMainButtonFollowTheColumn) {
    ShowFocused({u"id", u"name", u"born", u"city", u"cid"});
    Col(1)->PickList()->SetCommaText("a,b");
    struct Case {
        int DataCol;
        std::function<void()> Setup;
        TColumnEditStyleEh Style;
    } cases[] = {
        {2, [] {}, cesCalendar},
        {2, [&] { Col(2)->SetReadOnly(true); }, cesNone},
        {1, [] {}, cesPickList},
        {1, [&] { Col(1)->SetReadOnly(true); }, cesNone},
        {3, [] {}, cesDataList},
        {3, [&] { F("cid")->SetReadOnly(true); }, cesNone},
        {4, [&] { Col(4)->SetButtonStyle(cbsUpDown); }, cesUpDown},
        {0, [&] { Col(0)->SetButtonStyle(cbsEllipsis); }, cesEllipsis},
        {0, [&] { Col(0)->SetButtonStyle(cbsNone); }, cesNone},
    };
    // Each case's Setup runs before the editor opens. Only the read-only flags are reset at the
    // end of a case; button styles stay as set, so the ellipsis case on column 0 is undone only by
    // the cbsNone case after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DataCol);
        c.Setup();
        GoTo(c.DataCol);
        TDBGridInplaceEdit* e = OpenEditor();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->EditStyle(), c.Style);
        // The main button exists even for cesNone; only its visibility follows the style.
        ASSERT_FALSE(e->ButtonControls().empty());
        EXPECT_EQ(e->ButtonControls().front().Button->Visible(), c.Style != cesNone);
        // Esc twice leaves editing before the next case changes column or field settings.
        Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
        for (int i = 0; i < 5; ++i) Col(i)->SetReadOnly(false);
        F("cid")->SetReadOnly(false);
    }
}

TEST_F(GridEditorTest, FlatGridsGetTheFlatButtonAndASeparator) {
    ShowFocused({u"id", u"born"});
    GoTo(1);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        Grid->SetFlat(flat);
        // The editor is rebuilt so that it takes up the new flat setting.
        Grid->InvalidateEditor();
        TDBGridInplaceEdit* e = OpenEditor();
        ASSERT_NE(e, nullptr);
        const auto& main = e->ButtonControls().front();
        const int w = flat ? editors::FlatButtonWidth() : ui::GetSystemMetrics(ui::SM_CXVSCROLL);
        EXPECT_EQ(main.Button->Width(), w);
        EXPECT_EQ(main.Separator->Visible(), flat);
        // In a flat grid the button area also holds the one-pixel separator, so it is w + 1 wide;
        // otherwise it is just w.
        EXPECT_EQ(e->ButtonsWidth(), w + (flat ? 1 : 0));
        EXPECT_EQ(main.Button->Left() + main.Button->Width(), e->ClientWidth());
        // The text area ends 2 pixels plus the whole button area short of the editor's right side.
        EXPECT_EQ(e->EditRect().Right, e->Width() - 2 - e->ButtonsWidth());
    }
}

// The column's own buttons sit right of the main button, the last one at the edge; a hidden one
// takes no room, one without a width gets the main button's, and a narrow one sets the height of
// them all. The text keeps clear of them.
TEST_F(GridEditorTest, ColumnButtonsLineUpBesideTheMainButtonAtTheNarrowOnesHeight) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("a,b");
    Col(1)->EditButtons()->Add()->SetWidth(5);
    Col(1)->EditButtons()->Add()->SetVisible(false);
    Col(1)->EditButtons()->Add();
    GoTo(1);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        Grid->SetFlat(flat);
        Grid->InvalidateEditor();
        TDBGridInplaceEdit* e = OpenEditor();
        ASSERT_NE(e, nullptr);
        const auto& b = e->ButtonControls();
        ASSERT_EQ(b.size(), 4u);
        // The editor must be taller than 12 so that the 5-pixel button's height comes from its
        // width and not from the row.
        ASSERT_GT(e->ClientHeight(), 12);  // low enough buttons take the height their width gives
        const int w = flat ? editors::FlatButtonWidth() : ui::GetSystemMetrics(ui::SM_CXVSCROLL);
        const int line = flat ? 1 : 0;
        // The last button sits at the right edge with the main width. Its height is set by the
        // narrow 5-pixel button: 5, or 8 in a flat grid.
        EXPECT_EQ(b[3].Button->BoundsRect(), (TRect{e->ClientWidth() - w, 0, e->ClientWidth(), flat ? 8 : 5}));
        EXPECT_FALSE(b[2].Button->Visible());
        EXPECT_EQ(b[2].Button->Width(), 0);
        EXPECT_FALSE(b[2].Separator->Visible());
        // The hidden button takes no room: from the narrow button's left, 5 pixels plus one
        // separator in a flat grid reach the last button.
        EXPECT_EQ(b[1].Button->Left() + 5 + line, b[3].Button->Left());
        EXPECT_EQ(b[0].Button->Left() + w + line, b[1].Button->Left());
        for (size_t i : {0u, 1u}) EXPECT_EQ(b[i].Button->Height(), b[3].Button->Height());
        // The visible buttons are the main one and the last one at w each, plus the narrow one at
        // 5, plus one separator each in a flat grid. Flat: 2w + 8; not flat: 2w + 5.
        EXPECT_EQ(e->ButtonsWidth(), 2 * w + 5 + 3 * line);
        EXPECT_EQ(e->EditRect().Right, e->Width() - 2 - e->ButtonsWidth());
        Key(ui::VK_ESCAPE);
    }
    // A flat row too low for a line of text lets the text reach the editor's bottom.
    Grid->SetRowHeight(12);
    Grid->InvalidateEditor();
    TDBGridInplaceEdit* e = OpenEditor();
    EXPECT_EQ(e->EditRect().Top, 1);
    EXPECT_EQ(e->EditRect().Bottom, e->Height());
}

TEST_F(GridEditorTest, KeyListCompletionTakesListedTextsOnly) {
    ShowFocused({u"id", u"cid"});
    // The pick list gives the texts the user sees and the key list gives the values stored at the
    // same positions. The current cid shows as "Orel", the second entry.
    Col(1)->PickList()->SetCommaText("Tula,Orel,Omsk");
    Col(1)->KeyList()->SetCommaText("1,2,3");
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text(), "Orel");
    e->SelectAll();
    // With everything selected, "o" completes to the first entry starting with it, "Orel", and
    // selects the completed rest "rel". Adding "m" makes the prefix "Om", which only "Omsk"
    // matches.
    Type("o");
    EXPECT_EQ(e->Text(), "Orel");
    EXPECT_EQ(e->SelText(), "rel");
    Type("m");
    EXPECT_EQ(e->Text(), "Omsk");
    EXPECT_EQ(e->SelText(), "sk");
    // A letter that starts no entry changes nothing; Backspace is no deletion here.
    Type("x");
    EXPECT_EQ(e->Text(), "Omsk");
    Key(ui::VK_BACK);
    EXPECT_EQ(e->Text(), "Omsk");
    Key(ui::VK_RETURN);
    // Enter stores the key at Omsk's position in the pick list, 3.
    EXPECT_EQ(F("cid")->AsInteger(), 3);
}

TEST_F(GridEditorTest, DeleteEmptiesAWholeSelectedKeyListCellToNull) {
    ShowFocused({u"id", u"cid"});
    Col(1)->PickList()->SetCommaText("Tula,Orel");
    Col(1)->KeyList()->SetCommaText("1,2");
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    e->SelectAll();
    // Delete on a fully selected key-list text empties it, and Enter then stores null, not a key.
    Key(ui::VK_DELETE);
    EXPECT_EQ(e->Text(), "");
    Key(ui::VK_RETURN);
    EXPECT_TRUE(F("cid")->IsNull());
}

TEST_F(GridEditorTest, PastingKeepsOnlyTheCharactersTheFieldTakes) {
    ShowFocused({u"id", u"name"});
    GoTo(0);
    TDBGridInplaceEdit* e = OpenEditor();
    e->SelectAll();
    ui::Clipboard()->SetAsText("4a2b");
    // Pasting "4a2b" into the integer field drops the letters and keeps "42", with the caret after
    // the two characters pasted.
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), "42");
    EXPECT_EQ(e->CaretPos(), 2);
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("id")->AsInteger(), 42);
    // A read-only grid pastes nothing.
    Key(ui::VK_ESCAPE);
    // Two Escs cancel the edit that Enter left open before the grid is made read-only.
    Key(ui::VK_ESCAPE);
    Grid->SetReadOnly(true);
    e = OpenEditor();
    const AnsiString before = e->Text();
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), before);
}

TEST_F(GridEditorTest, MultiLineEditorMovesTheCaretBeforeTheRow) {
    ShowFocused({u"id", u"name"});
    // dgAlwaysShowEditor shows the editor without F2. With a 40-pixel row and word wrap on, it
    // holds several lines.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    Grid->SetRowHeight(40);
    Col(1)->SetWordWrap(true);
    People.DS->Next();
    Pump();
    GoTo(1);
    TDBGridInplaceEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->WordWrapped());
    e->SelectAll();
    e->SetSelText("ab\r\ncd");
    e->SetSel(5, 5);  // second line
    Key(ui::VK_UP);
    EXPECT_EQ(e->LineFromChar(e->CaretPos()), 0);
    EXPECT_EQ(F("id")->AsInteger(), 20);
    Key(ui::VK_UP);
    EXPECT_EQ(F("id")->AsInteger(), 10);
}

TEST_F(GridEditorTest, PickListDropDownSizeAndKeyListTexts) {
    ShowFocused({u"id", u"name", u"cid"});
    struct Case {
        const char* Picks;
        const char* Keys;
        int Rows;
        int Items;
        int Shown;
    } cases[] = {
        {"a,b,c", "", 7, 3, 3},
        {"a,b,c,d,e,f,g,h,i,j", "", 7, 10, 7},
        {"a,b,c,d,e", "1,2,3", 7, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picks);
        // A case with keys uses the cid column. There the list holds only as many items as both
        // lists have, so 5 picks and 3 keys give 3.
        const int col = *c.Keys ? 2 : 1;
        Col(col)->PickList()->SetCommaText(c.Picks);
        Col(col)->KeyList()->SetCommaText(c.Keys);
        Col(col)->SetDropDownRows(c.Rows);
        GoTo(col);
        TDBGridInplaceEdit* e = OpenEditor();
        ASSERT_EQ(e->EditStyle(), cesPickList);
        KeyWith(ui::VK_MENU, ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        editors::TPopupListboxEh* list = e->PickListBox();
        EXPECT_EQ(list->Items()->Count(), c.Items);
        // The list shows at most DropDownRows items plus 4 pixels of border: 10 items with 7 rows
        // show 7.
        EXPECT_EQ(list->Height(), c.Shown * list->ItemHeight() + 4);
        Key(ui::VK_ESCAPE);
        EXPECT_FALSE(e->ListVisible());
        Key(ui::VK_ESCAPE);
    }
}

TEST_F(GridEditorTest, PickListKeysChooseEscRestoresEnterAccepts) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    const AnsiString before = e->Text();
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    // Moving in the open list copies the highlighted text into the editor at once; Esc then puts
    // back the text from before the list opened.
    Key(ui::VK_DOWN);
    EXPECT_EQ(e->Text(), "Ann");
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), before);
    // Closing gave the focus back to the editor; the grid stays the form's focused control.
    EXPECT_TRUE(e->Focused());
    EXPECT_EQ(Form->ActiveControl(), Grid);
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    Key(ui::VK_DOWN);
    Key(ui::VK_DOWN);
    // Enter in the list only accepts the entry into the editor; the second Enter writes it to the
    // field.
    Key(ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), "Bob");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Name(), "Bob");
}

TEST_F(GridEditorTest, AutoDropDownDropsOnTheFirstKeyThenCompletes) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    Col(1)->SetAutoDropDown(true);
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    e->SelectAll();
    // With AutoDropDown, the first key opens the list and completes to "Bob", which is also
    // highlighted at index 1.
    Type("b");
    EXPECT_TRUE(e->ListVisible());
    EXPECT_EQ(e->Text(), "Bob");
    EXPECT_EQ(e->PickListBox()->ItemIndex(), 1);
}

TEST_F(GridEditorTest, TheWheelOverTheGridScrollsAnOpenListInsteadOfTheRecords) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("a,b,c,d,e,f,g,h,i,j,k,l,m,n");
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    const int top = e->PickListBox()->TopIndex();
    // Over the id cell of another row: the grid's own window takes the wheel.
    const TRect other = Grid->SingleCellRect(Grid->DataToGridCol(0), Grid->Row() + 1);
    // A -120 wheel delta is one notch down, over the id cell of the next row. While the list is
    // open it scrolls one item and the record stays at id 10. Once the list is closed, the same
    // notch moves the grid to id 20.
    ui::MouseWheelInput(-120, At(Grid, other.Left + 3, other.Top + 3));
    Pump();
    EXPECT_TRUE(e->ListVisible());
    EXPECT_EQ(e->PickListBox()->TopIndex(), top + 1);
    EXPECT_EQ(F("id")->AsInteger(), 10);
    e->CloseUp(false);
    ui::MouseWheelInput(-120, At(Grid, other.Left + 3, other.Top + 3));
    Pump();
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

TEST_F(GridEditorTest, DataListChoosesTheKeyAndRemembersItsSize) {
    ShowFocused({u"id", u"city"});
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    TPopupDataGridEh* list = e->DataList();
    ASSERT_NE(list, nullptr);
    // The lookup data has two records, fewer than the column's DropDownRows, so the list shows 2
    // rows.
    EXPECT_EQ(list->ListRowCount(), 2);  // fewer records than DropDownRows
    Key(ui::VK_UP);
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    // Only a list marked as resized by the user hands its width to the column when it closes with
    // Enter, together with its row count.
    list->SetUserResized(true);
    list->SetWidth(e->Width() + 40);
    const int width = list->Width();
    Key(ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(Col(1)->DropDownWidth(), width);
    EXPECT_EQ(Col(1)->DropDownRows(), 2);
    Key(ui::VK_RETURN);
    // The second Enter writes the chosen city's key, 1, into cid.
    EXPECT_EQ(F("cid")->AsInteger(), 1);
}

// The drop-down of a lookup column is the column's own lookup grid: what is set on DropDownBox
// (columns, options, multi-level titles, fitting, the list source, the grid's events) is in force.
TEST_F(GridEditorTest, DataListIsTheColumnsOwnDropDownGridWithItsSettings) {
    ShowFocused({u"id", u"city"});
    TColumnDropDownBoxEh* box = Col(1)->DropDownBox();
    box->Columns()->Add()->SetFieldName(u"city");
    box->Columns()->Add()->SetFieldName(u"cid");
    box->SetOptions({dlgRowLinesEh});
    box->UseMultiTitle = true;
    box->AutoFitColWidths = false;
    int cellEvents = 0;
    // Counts calls of the column's cell-parameter event, to show the drop-down grid's painting
    // reaches it.
    Col(1)->OnDropDownBoxGetCellParams() = [&](rtl::TObject*, TColumnEh*, ui::TFont*, ui::TColor&, TGridDrawState) {
        ++cellEvents;
    };
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    TPopupDataGridEh* list = e->DataList();
    // The open list is the column's own LookupGrid, so DropDownBox's columns, multi-level titles,
    // fitting and row-line option show on it.
    ASSERT_EQ(list, Col(1)->LookupGrid());
    ASSERT_EQ(list->Columns()->Count(), 2);
    EXPECT_EQ(list->Columns()->Items(1)->FieldName(), u"cid");
    EXPECT_TRUE(list->UseMultiTitle());
    EXPECT_FALSE(list->AutoFit());
    EXPECT_TRUE(list->Options().Contains(dgRowLines));
    // A forced repaint makes the list draw its cells, and so raise the counted event.
    list->Invalidate();
    Pump();
    list->UpdateWindow();
    EXPECT_GT(cellEvents, 0);
    Key(ui::VK_UP);
    Key(ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_FALSE(list->AutoFit()) << "fitting is off while the list is closed";
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("cid")->AsInteger(), 1);

    // The box's list source comes before the field's lookup dataset; fitting follows the box.
    memdstest::TFixture towns({{u"cid", store::mdtInt32, 4}, {u"city", store::mdtString, 21, 20}},
                              {{Variant(7), Variant(AnsiString("Kaluga"))}});
    towns.DS->Open();
    db::TDataSource* townSource = rtl::Create<db::TDataSource>(Form);
    townSource->SetDataSet(towns.DS.get());
    // Once the box has a list source, the column looks up from it in place of the field's lookup
    // dataset.
    box->SetListSource(townSource);
    box->AutoFitColWidths = true;
    EXPECT_EQ(Col(1)->LookupListDataSet(), towns.DS.get());
    e = OpenEditor();
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_TRUE(list->AutoFit());
    EXPECT_EQ(list->DataSet(), towns.DS.get());
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN);
    Key(ui::VK_RETURN);
    // Kaluga is the only record in the new list source, so its key 7 is what gets stored.
    EXPECT_EQ(F("cid")->AsInteger(), 7);
    // The box lets go of the source, and the source is taken out of the form's components before
    // it is freed. The towns fixture's dataset it points at goes when the test returns.
    box->SetListSource(nullptr);
    Form->RemoveComponent(townSource);
    townSource->Free();
}

TEST_F(GridEditorTest, TheEditorForgetsADataListWhoseColumnGoes) {
    ShowFocused({u"id", u"city"});
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    ASSERT_NE(e->DataList(), nullptr);
    Key(ui::VK_ESCAPE);
    // Deleting the lookup column makes the editor drop its data list and take another edit style.
    Grid->Columns()->Delete(1);
    Pump();
    EXPECT_EQ(e->DataList(), nullptr);
    EXPECT_NE(e->EditStyle(), cesDataList);
}

// The main button's click goes to the grid and then to the column; up-down buttons step by the
// column's Increment as it is.
TEST_F(GridEditorTest, MainButtonClickReachesTheColumnAndUpDownStepsByTheIncrement) {
    ShowFocused({u"id", u"name"});
    Col(1)->SetButtonStyle(cbsEllipsis);
    int gridClicks = 0, columnClicks = 0;
    Grid->OnEditButtonClick = [&](rtl::TObject*) { ++gridClicks; };
    Col(1)->OnEditButtonClick = [&](rtl::TObject*, bool& Handled) {
        ++columnClicks;
        Handled = true;
    };
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesEllipsis);
    // The main button's click reaches the grid's handler first and then the column's, which marks
    // it handled.
    e->EditButtonClick(e->ButtonControls().front().Button);
    EXPECT_EQ(gridClicks, 1);
    EXPECT_EQ(columnClicks, 1);
    Key(ui::VK_ESCAPE);

    memdstest::TFixture prices({{u"price", store::mdtFloat, 8}}, {{Variant(2.0)}, {Variant::Null()}});
    prices.DS->Open();
    // The grid is rebound to a one-column float dataset, with 2.0 in the first record and null in
    // the second.
    Src->SetDataSet(prices.DS.get());
    Grid->Columns()->Clear();
    Grid->Columns()->Add()->SetFieldName(u"price");
    Col(0)->SetButtonStyle(cbsUpDown);
    Col(0)->SetIncrement(0.5);
    Pump();
    GoTo(0);
    e = OpenEditor();
    ASSERT_EQ(e->EditStyle(), cesUpDown);
    // With Increment 0.5, an up step takes 2.0 to 2.5. Two down steps then take it to 1.5, so the
    // step is added exactly as the column holds it.
    e->UpDownClick(false);
    EXPECT_DOUBLE_EQ(prices.F("price")->AsFloat(), 2.5);
    e->UpDownClick(true);
    e->UpDownClick(true);
    EXPECT_DOUBLE_EQ(prices.F("price")->AsFloat(), 1.5);
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);
    // Puts the People dataset back on the source once the test's own dataset is done with.
    Src->SetDataSet(People.DS.get());
}

TEST_F(GridEditorTest, TheCaretHidesBehindTheCalculatorAndComesBack) {
    ShowFocused({u"id", u"name"});
    // A drop-down button on the integer column gives the calculator as its list.
    Col(0)->SetButtonStyle(cbsDropDown);
    GoTo(0);
    TDBGridInplaceEdit* e = OpenEditor();
    ASSERT_TRUE(ui::CaretState().Shown);
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    ASSERT_EQ(e->ActiveList(), static_cast<ui::TWinControl*>(e->Calculator()));
    EXPECT_FALSE(ui::CaretState().Shown);
    // Closing without accepting does not bring the caret back by itself; it shows again once the
    // editor takes the focus.
    e->CloseUp(false);
    Pump();
    e->SetFocus();
    Pump();
    EXPECT_TRUE(ui::CaretState().Shown);
}

TEST_F(GridEditorTest, CalendarAcceptsTheDateWithoutTime) {
    ShowFocused({u"id", u"born"});
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    KeyWith(ui::VK_MENU, ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(e->Calendar()->Date(), rtl::EncodeDate(1990, 3, 4));
    // The calendar is set half a day past the date; accepting stores the date alone, without the
    // time.
    e->Calendar()->SetDate(rtl::EncodeDate(2000, 1, 2) + 0.5);
    e->CloseUp(true);
    EXPECT_EQ(F("born")->AsDateTime(), rtl::EncodeDate(2000, 1, 2));
}

TEST_F(GridEditorTest, CopyFromPreviousRecordNeedsABufferedPreviousRecord) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    // On the first record there is no earlier buffered record, so the chord starts no edit.
    KeyWith(ui::VK_CONTROL, 222);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    People.DS->Next();
    Pump();
    KeyWith(ui::VK_CONTROL, 222);
    // On the second record the name comes from the first record, and the editor shows it selected.
    EXPECT_EQ(Name(), std::string(Cyr("Анна")));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->EditVisible());
    EXPECT_EQ(Editor()->SelText(), Cyr("Анна"));
}

TEST_F(GridEditorTest, EscBelongsToTheGridWhileTheRecordIsModified) {
    ShowFocused({u"id", u"name"});
    auto wants = [&](uint16_t Key) { return Grid->Perform(ui::CM_WANTSPECIALKEY, Key, 0) != 0; };
    // The grid asks for Esc only while the record holds changes, so that Esc can cancel them.
    EXPECT_FALSE(wants(ui::VK_ESCAPE));
    People.DS->Edit();
    F("name")->SetAsString("x");
    EXPECT_TRUE(wants(ui::VK_ESCAPE));
    auto dlg = [&] { return Grid->Perform(ui::WM_GETDLGCODE, 0, 0); };
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    // Without dgEditing the grid takes no character keys, until incremental search is preferred.
    EXPECT_EQ(dlg() & ui::DLGC_WANTCHARS, 0);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
    EXPECT_NE(dlg() & ui::DLGC_WANTCHARS, 0);
}

}  // namespace
}  // namespace gridtest
