// The lookup combo box and its drop-down grid over memory datasets: keys and texts, typing as
// character messages, Del, the BIGINT data key against the INTEGER list key, the drop-down's rows,
// width and keys; the lookup grid's rows, special row, search and errors.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Text.h"
#include "tests/grid/lookup_combo_fixture.h"
#include "tests/support/editorform_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {


// Numbers the names from 1 in the order given: {"Alpha", "Alpine"} gives (1, Alpha) and (2,
// Alpine).
std::vector<std::vector<Variant>> ListRows(std::initializer_list<const char*> Names) {
    std::vector<std::vector<Variant>> rows;
    int id = 1;
    for (const char* n : Names) rows.push_back({Variant(id++), Variant(AnsiString(n))});
    return rows;
}

// A card (rid, src BIGINT) on source 4, with the lookup field srcname showing src's name in List;
// closed.
std::unique_ptr<memdstest::TFixture> CardWithLookupField(db::TDataSet* List) {
    // One card, rid 1 with src 4. The fields are created by hand so that srcname can be added as a
    // lookup field beside them. The dataset is returned closed, and the caller opens it once the
    // fields exist.
    auto card = std::make_unique<memdstest::TFixture>(
        std::vector<memdstest::TCol>{{u"rid", store::mdtInt32, 4}, {u"src", store::mdtInt64, 8}},
        std::vector<std::vector<Variant>>{{Variant(1), Variant(int64_t(4))}});
    db::TDataSet* ds = card->DS.get();
    auto* rid = rtl::Create<db::TIntegerField>(ds);
    rid->SetFieldName(u"rid");
    rid->SetDataSet(ds);
    auto* src = rtl::Create<db::TLargeintField>(ds);
    src->SetFieldName(u"src");
    src->SetDataSet(ds);
    auto* name = rtl::Create<db::TStringField>(ds);
    name->SetFieldName(u"srcname");
    // As a lookup field, srcname takes the name of the List record whose id equals this record's
    // src. For src 4 in the test list that name is Gamma.
    name->SetFieldKind(db::fkLookup);
    name->SetSize(30);
    name->SetLookupDataSet(List);
    name->SetKeyFields(u"src");
    name->SetLookupKeyFields(u"id");
    name->SetLookupResultField(u"name");
    name->SetDataSet(ds);
    return card;
}

class LookupTest : public gridtest::LookupComboFormTest {
protected:
    // List: Alpha, Alpine, Beta and Gamma with ids 1 to 4. Data: three records rid 1 to 3 with src
    // 2, 4 and NULL, and req 1, 3 and 9. req is the field the Del test treats as required.
    LookupTest()
        : LookupComboFormTest(
              {{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
              ListRows({"Alpha", "Alpine", "Beta", "Gamma"}),
              // The data key is 64-bit, the list key 32-bit: the same numbers are the same keys.
              {{u"rid", store::mdtInt32, 4}, {u"src", store::mdtInt64, 8}, {u"req", store::mdtInt64, 8, 0, true}},
              {{Variant(1), Variant(int64_t(2)), Variant(int64_t(1))},
               {Variant(2), Variant(int64_t(4)), Variant(int64_t(3))},
               {Variant(3), Variant::Null(), Variant(int64_t(9))}}) {}
};

TEST_F(LookupTest, TheDataKeyShowsItsListTextAndABigintKeyMatchesAnIntegerKey) {
    Bind();
    EXPECT_TRUE(Combo->ListActive());
    // The key read from the 64-bit src field stays an int64 Variant of 2, and it still finds the
    // list's 32-bit id 2, Alpine.
    EXPECT_EQ(Combo->KeyValue(), Variant(int64_t(2)));
    EXPECT_EQ(Combo->EditText(), "Alpine");
    Data.DS->Next();
    EXPECT_EQ(Combo->EditText(), "Gamma");
    Data.DS->Next();
    // The third record's src is NULL, so the key is Null and the text is empty.
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    EXPECT_EQ(Combo->EditText(), "");
    Data.DS->First();
    // Moving through the data records must not put the dataset into edit, and Modified stays
    // false.
    EXPECT_EQ(Data.DS->State(), db::dsBrowse) << "scrolling never starts an edit";
    EXPECT_FALSE(Combo->Modified());
}

TEST_F(LookupTest, AKeyNotInTheListShowsAnEmptyText) {
    BindUnbound();
    Combo->SetKeyValue(Variant(3));
    EXPECT_EQ(Combo->EditText(), "Beta");
    Combo->SetKeyValue(Variant(77));
    EXPECT_EQ(Combo->EditText(), "");
    EXPECT_EQ(Combo->KeyValue(), Variant(77));
}

TEST_F(LookupTest, TypedCharactersSearchTheListAndSelectTheCompletion) {
    Bind();
    Data.DS->Last();  // the key is Null
    Focus(Combo);
    // In the drop-down-list style the edit window is read-only, so typed characters only drive the
    // search.
    EXPECT_TRUE(Combo->WindowReadOnly());
    struct Step {
        const char* Typed;
        const char* Text;
        const char* Selected;
        int Key;
    };
    // Each letter extends the search. The selected part is the completion beyond the typed prefix,
    // and the caret stays at 5, the length of Alpha. The "z" finds no "alphz", so text, selection
    // and key stay as they were after "h".
    const Step steps[] = {
        {"a", "Alpha", "lpha", 1}, {"l", "Alpha", "pha", 1}, {"p", "Alpha", "ha", 1},
        {"h", "Alpha", "a", 1},    {"z", "Alpha", "a", 1},
    };
    for (const Step& s : steps) {
        Type(s.Typed);
        EXPECT_EQ(Combo->EditText(), s.Text) << s.Typed;
        EXPECT_EQ(Selected(), s.Selected) << s.Typed;
        EXPECT_EQ(Combo->CaretPos(), 5) << s.Typed << ": the caret ends the completed text";
        EXPECT_EQ(Combo->KeyValue(), Variant(s.Key)) << s.Typed;
    }
    // Back to "Alp|" and an i: Alpine.
    Combo->SetSel(3, 3);
    Type("i");
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(Selected(), "ne");
    EXPECT_EQ(Combo->CaretPos(), 6);
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    Focus(Other);
    EXPECT_EQ(Data.F("src")->AsInteger(), 2) << "the key is written as the focus leaves";
}

// The csDropDownEh style accepts free text. While "Delta" matches no record the key is Null. The
// focus leaving asks OnNotInList once, and the record the handler adds is then found as key 5.
TEST_F(LookupTest, FreeTextNotInTheListNullsTheKeyKeepsTheTextAndAsksOnWriteBack) {
    BindUnbound();
    Combo->SetStyle(csDropDownEh);
    int asked = 0;
    // Recheck set to true makes the combo search again after the handler returns. Without it the
    // appended record 5 would not become the key.
    Combo->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool& Recheck) {
        ++asked;
        EXPECT_EQ(Text, "Delta");
        // The handler adds the record; the search runs again.
        List.DS->Append();
        List.F("id")->SetAsInteger(5);
        List.F("name")->SetAsString("Delta");
        List.DS->Post();
        Recheck = true;
    };
    Focus(Combo);
    // Typing the whole word leaves the text in place even though no record matches.
    Type("Delta");
    EXPECT_EQ(Combo->EditText(), "Delta");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    Focus(Other);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Combo->KeyValue(), Variant(5));
}

TEST_F(LookupTest, DelClearsANotRequiredKeyAndOnARequiredOneOnlyWithAllSelected) {
    struct Case {
        const char* Field;
        bool SelectAll;
        bool Cleared;
    };
    // src with part of the text selected is cleared. req with part selected keeps its key. req
    // with all the text selected is cleared.
    for (const Case c : {Case{"src", false, true}, Case{"req", false, false}, Case{"req", true, true}}) {
        Data.DS->First();
        // Every case starts on the first data record, where src is 2 and req is 1, so there is
        // always a key for Del to clear.
        Bind(c.Field);
        Focus(Combo);
        if (c.SelectAll)
            Combo->SetSel(0, static_cast<int>(Combo->EditText().size()));
        else
            Combo->SetSel(0, 1);
        Key(ui::VK_DELETE);
        EXPECT_EQ(Combo->KeyValue().IsNull(), c.Cleared) << c.Field << c.SelectAll;
        EXPECT_EQ(Combo->EditText().empty(), c.Cleared) << c.Field << c.SelectAll;
        // Cancel undoes the edit that Del started. Clearing DataField unbinds the combo before the
        // next case binds another field.
        Data.DS->Cancel();
        Focus(Other);
        Combo->SetDataField("");
    }
}

TEST_F(LookupTest, UpAndDownStepThroughTheList) {
    BindUnbound();
    Focus(Combo);
    // With no key, the first Down lands on the first record. Up on the first record stays there,
    // because the combo has no special row shown.
    Key(ui::VK_DOWN);
    EXPECT_EQ(Combo->EditText(), "Alpha") << "no key: the first record";
    Key(ui::VK_DOWN);
    EXPECT_EQ(Combo->EditText(), "Alpine");
    Key(ui::VK_UP);
    Key(ui::VK_UP);
    EXPECT_EQ(Combo->EditText(), "Alpha") << "Up on the first record stays there";
}

TEST_F(LookupTest, DropDownRowsFollowTheRecordsAndWidthNeverUnderTheControl) {
    BindUnbound();
    Focus(Combo);
    // A plain Down first makes key 1 current. Alt+Down is then sent as separate key messages to
    // drop the list.
    Key(ui::VK_DOWN, 0);
    ui::KeyInput(ui::VK_MENU, true, true);
    ui::KeyInput(ui::VK_DOWN, true, true);
    ui::KeyInput(ui::VK_DOWN, false, true);
    ui::KeyInput(ui::VK_MENU, false, true);
    Pump();
    ASSERT_TRUE(Combo->ListVisible()) << "Alt+Down drops the list";
    TPopupDataGridEh* g = Combo->DataList();
    // The list has four records while the drop-down asks for seven rows, so the row count shrinks
    // to the records and leaves no empty rows.
    EXPECT_EQ(g->ListRowCount(), 4) << "4 records, 7 rows asked";
    EXPECT_GE(g->Width(), Combo->Width());
    EXPECT_EQ(g->KeyValue(), Variant(1));
    Key(ui::VK_DOWN);
    EXPECT_EQ(g->KeyValue(), Variant(2));
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Combo->ListVisible());
    // Down inside the open list moves only the list's key to 2. Esc closes without it, and the
    // combo keeps 1.
    EXPECT_EQ(Combo->KeyValue(), Variant(1)) << "Esc keeps the old key";

    // Second round: from key 1, two Downs reach 3 and Enter accepts it, so the combo takes Beta.
    Combo->DropDown();
    Key(ui::VK_DOWN);
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Combo->ListVisible());
    EXPECT_EQ(Combo->KeyValue(), Variant(3)) << "Enter accepts";
    EXPECT_EQ(Combo->EditText(), "Beta");

    // With the box width reset to -1, the dropped list is still at least as wide as the combo.
    Combo->DropDownBox()->Width = -1;
    Combo->DropDown();
    EXPECT_GE(g->Width(), Combo->Width()) << "never narrower than the control";
    Combo->CloseUp(false);
}

TEST_F(LookupTest, AOneItemListIsAWholeRowHighAndAltDownDownEnterPicksTheItem) {
    // Records are deleted from the end until only Alpha, id 1, remains.
    while (List.DS->RecordCount() > 1) {
        List.DS->Last();
        List.DS->Delete();
    }
    // A card's default button must not take the Enter that picks from the open list.
    auto* save = rtl::Create<ui::TButton>(Form);
    save->SetParent(Form);
    save->SetBounds(200, 10, 80, 25);
    save->SetDefault(true);
    int saves = 0;
    save->OnClick = [&](rtl::TObject*) { ++saves; };
    struct TCase {
        const char* Name;
        bool Bound;
        int Rid;  // the data record
    };
    // Each start has an empty text: unbound, record 3 with a NULL src, and record 2 whose src 4
    // was among the deleted records.
    for (const TCase c : {TCase{"unbound", false, 0}, TCase{"a field without a key yet", true, 3},
                          TCase{"a field whose key the list lacks", true, 2}}) {
        SCOPED_TRACE(c.Name);
        if (c.Bound) {
            Bind();
            Data.DS->Locate(u"rid", Variant(c.Rid), {});
        } else {
            BindUnbound();
        }
        Focus(Combo);
        ASSERT_EQ(Combo->EditText(), "");
        ui::KeyInput(ui::VK_MENU, true, true);
        ui::KeyInput(ui::VK_DOWN, true, true);
        ui::KeyInput(ui::VK_DOWN, false, true);
        ui::KeyInput(ui::VK_MENU, false, true);
        Pump();
        ASSERT_TRUE(Combo->ListVisible());
        TPopupDataGridEh* g = Combo->DataList();
        EXPECT_EQ(g->ListRowCount(), 1);
        // The row shows whole, and the list is no lower than its scroll bar and size grip.
        EXPECT_GE(g->ClientHeight(), g->GetDataRowHeight());
        EXPECT_GE(g->Height(), ui::GetSystemMetrics(ui::SM_CYVSCROLL));
        EXPECT_GE(g->VisibleDataRowCount(), 1);
        // Down lands on the only record and Enter picks it. The form's default button must not
        // click, so saves stays 0.
        Key(ui::VK_DOWN);
        Key(ui::VK_RETURN, '\r');
        EXPECT_FALSE(Combo->ListVisible());
        EXPECT_EQ(Combo->KeyValue(), Variant(1));
        EXPECT_EQ(Combo->EditText(), "Alpha");
        EXPECT_EQ(saves, 0);
    }
}

TEST_F(LookupTest, ManyRecordsGiveTheAskedRowsAndAResizeIsKeptForTheNextDropDown) {
    // Sixteen records are added to the four, giving 20, more than the seven rows a drop-down shows
    // by default.
    for (int i = 0; i < 16; ++i) {
        List.DS->Append();
        List.F("id")->SetAsInteger(100 + i);
        List.F("name")->SetAsString("Item" + std::to_string(i));
        List.DS->Post();
    }
    BindUnbound();
    Focus(Combo);
    Combo->DropDown();
    TPopupDataGridEh* g = Combo->DataList();
    EXPECT_EQ(g->ListRowCount(), 7);
    // The list is made 220 wide and three rows plus 2 pixels taller; the 2 pixels are less than a
    // row, so 7 + 3 gives 10 rows. SetUserResized makes CloseUp store the new Rows and Width in
    // the box, and the next drop-down uses them.
    g->SetBounds(g->Left(), g->Top(), 220, g->Height() + 3 * g->GetDataRowHeight() + 2);
    g->SetUserResized(true);
    Combo->CloseUp(false);
    EXPECT_EQ(Combo->DropDownBox()->Rows, 10);
    EXPECT_EQ(Combo->DropDownBox()->Width, 220);
    Combo->DropDown();
    EXPECT_EQ(g->ListRowCount(), 10);
    EXPECT_EQ(g->Width(), 220);
    Combo->CloseUp(false);
}

TEST_F(LookupTest, BindingErrorsNameWhatIsWrong) {
    Combo->SetListSource(ListSrc);
    // The list field is set before the key field. The missing field is reported when SetKeyField
    // completes the binding, and the message names the list field.
    Combo->SetListField("nosuch");
    try {
        Combo->SetKeyField("id");
        FAIL() << "a missing list field raises";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.Message()), "Field 'nosuch' not found");
    }
}

// ---------------------------------------------------------------------------------------------
// The lookup grid

class LookupGridTest : public LookupTest {
protected:
    // A standalone lookup grid over the same list at 200,10 with size 200×100, showing name with
    // key id. Pump lets it lay out before each test.
    void SetUp() override {
        LookupTest::SetUp();
        Grid = rtl::Create<TDBLookupGridEh>(Form);
        Grid->SetName("LookupGrid");
        Grid->SetBounds(200, 10, 200, 100);
        Grid->SetParent(Form);
        Grid->SetListSource(ListSrc);
        Grid->SetListField("name");
        Grid->SetKeyField("id");
        Pump();
    }
    TDBLookupGridEh* Grid = nullptr;
};

TEST_F(LookupGridTest, RowCountIsClampedAndHeightsSnapToWholeRows) {
    const int row = Grid->GetDataRowHeight();
    // Asking for 0 rows gives 1, 500 gives 100, and 5 stays 5. In every case the client height is
    // exactly the row count times the row height.
    for (const auto& [asked, rows] : {std::pair{0, 1}, std::pair{500, 100}, std::pair{5, 5}}) {
        Grid->SetListRowCount(asked);
        EXPECT_EQ(Grid->ListRowCount(), rows);
        EXPECT_EQ(Grid->ClientHeight(), rows * row) << "scroll bars come and go with the rows";
    }
    // A height of the border plus three and a half rows snaps down to 3 rows, since a partial row
    // is dropped. A height of 2 pixels still leaves one row.
    Grid->SetBounds(Grid->Left(), Grid->Top(), Grid->Width(), Grid->GetBorderHeight() + 3 * row + row / 2);
    EXPECT_EQ(Grid->ListRowCount(), 3);
    EXPECT_EQ(Grid->ClientHeight(), 3 * row);
    Grid->SetBounds(Grid->Left(), Grid->Top(), Grid->Width(), 2);
    EXPECT_EQ(Grid->ListRowCount(), 1);
}

TEST_F(LookupGridTest, TheSpecialRowHoldsANullKeyAndSitsAboveTheFirstRecord) {
    Grid->SpecRow()->SetCellsText("(none)");
    Grid->SpecRow()->SetVisible(true);
    Grid->SetKeyValue(Variant::Null());
    EXPECT_TRUE(Grid->SpecRowSelected());
    EXPECT_EQ(Grid->SelectedText(), "(none)");
    // LookupKeyDown takes the key code by reference, so the key needs a variable.
    uint16_t k = ui::VK_DOWN;
    Grid->LookupKeyDown(k, {});
    EXPECT_FALSE(Grid->SpecRowSelected());
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    k = ui::VK_UP;
    Grid->LookupKeyDown(k, {});
    EXPECT_TRUE(Grid->SpecRowSelected()) << "Up from the first record";
    EXPECT_TRUE(Grid->KeyValue().IsNull());
}

TEST_F(LookupGridTest, IncrementalSearchJoinsKeysWithinTwoSecondsAndStopsAt32) {
    Grid->ProcessSearchKey('a');
    // A 500 ms pause still joins keys, so "alpi" finds Alpine, key 2. A 2001 ms pause starts over,
    // and "g" finds Gamma, key 4.
    Clock.Advance(500);
    Grid->ProcessSearchKey('l');
    Grid->ProcessSearchKey('p');
    Grid->ProcessSearchKey('i');
    EXPECT_EQ(Grid->SearchText(), "alpi");
    EXPECT_EQ(Grid->KeyValue(), Variant(2));
    Clock.Advance(2001);
    Grid->ProcessSearchKey('g');
    EXPECT_EQ(Grid->SearchText(), "g") << "a pause starts over";
    EXPECT_EQ(Grid->KeyValue(), Variant(4));
    Grid->ProcessSearchKey('x');
    EXPECT_EQ(Grid->SearchText(), "g") << "no match keeps the text";
    // Backspace takes the last character off the search text, so "g" becomes empty.
    Grid->ProcessSearchKey('\b');
    EXPECT_EQ(Grid->SearchText(), "");
}

TEST_F(LookupGridTest, ErrorsNameTheMissingField) {
    try {
        Grid->SetListField("name;absent");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.Message()), "Field 'absent' not found");
    }
}

}  // namespace

namespace {

TEST_F(LookupTest, PressOnTheTextDragIntoTheListAndReleaseOnARowAcceptsIt) {
    BindUnbound();
    Focus(Combo);
    // The press on the text drops the list. With the button still held, the pointer moves to 2.5
    // rows down the popup, the third row since the drop-down has no titles here. Releasing there
    // accepts Beta.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Combo, 20, 10));
    Pump();
    ASSERT_TRUE(Combo->ListVisible()) << "a press on the text drops the list";
    TPopupDataGridEh* g = Combo->DataList();
    const int row = g->GetDataRowHeight();
    const ui::TPoint third = At(g, 20, 2 * row + row / 2);
    ui::MouseInput(ui::WM_MOUSEMOVE, third);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, third);
    Pump();
    EXPECT_FALSE(Combo->ListVisible());
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    EXPECT_EQ(Combo->EditText(), "Beta");
}

}  // namespace

namespace {

TEST_F(LookupTest, WithAutoDropTheFirstCharacterDropsTheListAndIsSearched) {
    Bind();
    Focus(Combo);
    // The same "b" is typed twice. Without AutoDrop the list stays shut; with it the list drops
    // and shows Beta. Esc and a 3000 ms clock advance between rounds keep the second "b" from
    // being joined to the first.
    for (bool autoDrop : {false, true}) {
        Combo->DropDownBox()->AutoDrop = autoDrop;
        Type("b");
        EXPECT_EQ(Combo->ListVisible(), autoDrop);
        EXPECT_EQ(Combo->EditText(), "Beta");
        EXPECT_EQ(Combo->KeyValue(), Variant(3));
        if (autoDrop) {
            EXPECT_EQ(Combo->DataList()->KeyValue(), Variant(3)) << "the list shows the found record";
        }
        Key(ui::VK_ESCAPE);
        Clock.Advance(3000);
    }
}

TEST_F(LookupTest, ARightReleaseAsksForTheContextMenuAndNeverDrops) {
    Bind();
    Focus(Combo);
    std::vector<ui::TPoint> asked;
    Combo->OnContextPopup = [&](rtl::TObject*, ui::TPoint MousePos, bool& Handled) {
        asked.push_back(MousePos);
        Handled = true;
    };
    ui::MouseInput(ui::WM_RBUTTONDOWN, At(Combo, 20, 10));
    Pump();
    EXPECT_TRUE(asked.empty()) << "the press alone asks for nothing";
    ui::MouseInput(ui::WM_RBUTTONUP, At(Combo, 20, 10));
    Pump();
    ASSERT_EQ(asked.size(), 1u);
    // MousePos is given in the combo's client coordinates, the same point 20,10 as the press.
    EXPECT_EQ(asked[0], ui::Point(20, 10));
    EXPECT_FALSE(Combo->ListVisible());
    EXPECT_EQ(Combo->KeyValue(), Variant(int64_t(2)));
}

TEST_F(LookupTest, TheSpecialRowsShortcutSetsItsValueOnlyWhenTheRowIsShown) {
    Bind();
    editors::TSpecRowEh* spec = Combo->DropDownBox()->SpecRow();
    spec->SetCellsText("(none)");
    Focus(Combo);
    // Alt is held down while Delete is pressed.
    auto altDel = [&] {
        ui::KeyInput(ui::VK_MENU, true);
        ui::KeyPressInput(ui::VK_DELETE);
        ui::KeyInput(ui::VK_MENU, false);
        Pump();
    };
    // With the special row hidden, Alt+Del does nothing, and the key stays 2 with Alpine shown.
    altDel();
    EXPECT_EQ(Combo->KeyValue(), Variant(int64_t(2))) << "a hidden special row has no shortcut";
    EXPECT_EQ(Combo->EditText(), "Alpine");
    spec->SetVisible(true);
    altDel();
    // Once the row is shown, Alt+Del sets its value, a Null key, shows its text and selects that
    // text.
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    EXPECT_EQ(Combo->EditText(), "(none)");
    EXPECT_EQ(Selected(), "(none)");
    Focus(Other);
    EXPECT_TRUE(Data.F("src")->IsNull()) << "leaving the control writes the special row's value";
}

TEST_F(LookupTest, ASpecialRowSetWhileLoadingReachesTheListOnceLoaded) {
    // While csLoading is set, the special row's settings stay in the drop-down box. Loaded copies
    // them to the popup grid.
    Combo->SetComponentStateFlag(rtl::csLoading, true);
    editors::TSpecRowEh* spec = Combo->DropDownBox()->SpecRow();
    spec->SetCellsText("(none)");
    spec->SetVisible(true);
    EXPECT_FALSE(Combo->DataList()->SpecRow()->Visible());
    Combo->Loaded();
    EXPECT_TRUE(Combo->DataList()->SpecRow()->Visible());
    EXPECT_EQ(Combo->DataList()->SpecRow()->CellsText(), "(none)");
}

TEST_F(LookupTest, ALookupFieldSuppliesTheListAndForbidsItsOwnKeyField) {
    auto cardFixture = CardWithLookupField(List.DS.get());
    memdstest::TFixture& card = *cardFixture;
    card.DS->Open();
    auto* cardSrc = rtl::Create<db::TDataSource>(Form);
    cardSrc->SetDataSet(card.DS.get());
    Combo->SetDataSource(cardSrc);
    Combo->SetDataField("srcname");
    EXPECT_TRUE(Combo->LookupFieldMode());
    // The key is received by the lookup field's key field src, not by srcname itself. The text
    // comes from the lookup field's list, Gamma for src 4.
    EXPECT_EQ(Combo->KeyReceivingNames(), "src");
    EXPECT_EQ(Combo->EditText(), "Gamma");
    EXPECT_EQ(Combo->KeyValue(), Variant(int64_t(4)));
    try {
        Combo->SetKeyField("id");
        FAIL() << "the lookup field defines the key";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.Message()), "Property already defined by lookup field");
    }
    // The combo is unbound, then freed and nulled, before the card fixture it points at goes. The
    // card is closed last.
    Combo->SetDataSource(nullptr);
    Combo->Free();
    Combo = nullptr;
    card.DS->Close();
}

}  // namespace

namespace {

TEST_F(LookupGridTest, AKeyInNeitherListNorSpecialRowSelectsItOnlyWithShowIfNotInKeyList) {
    Grid->SpecRow()->SetCellsText("(other)");
    Grid->SpecRow()->SetValue(Variant(-1));
    Grid->SpecRow()->SetVisible(true);
    for (const bool show : {true, false}) {
        Grid->SpecRow()->SetShowIfNotInKeyList(show);
        // Key 2 is set first, so the list cursor leaves record 1 before 99 arrives. When 99 is not
        // selected on the special row, the list falls back to its first record, and the selected
        // text is Alpha.
        Grid->SetKeyValue(Variant(2));
        Grid->SetKeyValue(Variant(99));
        EXPECT_EQ(Grid->SpecRowSelected(), show);
        EXPECT_EQ(Grid->SelectedText(), show ? AnsiString("(other)") : AnsiString("Alpha")) << show;
        if (!show) {
            EXPECT_EQ(List.DS->RecNo(), 1) << "the list shows its first record";
        }
    }
}

}  // namespace

namespace {

// The lookup grid writing its key into a second dataset, and its binding errors.
TEST_F(LookupGridTest, ADataFieldFollowsTheRecordAndReceivesThePickedKey) {
    Grid->SetLookupSource(DataSrc);
    Grid->SetDataField("src");
    EXPECT_EQ(Grid->KeyReceivingNames(), "src");
    // The grid reads the 64-bit src of the first data record, which matches the list's 32-bit id 2
    // and shows Alpine.
    EXPECT_EQ(Grid->KeyValue(), Variant(int64_t(2))) << "the 64-bit data key is the list's 32-bit 2";
    EXPECT_EQ(Grid->SelectedText(), "Alpine");
    Data.DS->Next();
    EXPECT_EQ(Grid->SelectedText(), "Gamma");
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
    uint16_t k = ui::VK_UP;
    // From Gamma, key 4, Up picks Beta, key 3. The pick puts the data record in edit and writes 3
    // into src.
    Grid->LookupKeyDown(k, {});
    EXPECT_EQ(Data.DS->State(), db::dsEdit) << "a pick edits the receiving record";
    EXPECT_EQ(Data.F("src")->AsInteger(), 3);
    EXPECT_EQ(Grid->SelectedText(), "Beta");
    Data.DS->Cancel();
    // Cancel restores src 4, and the grid follows the record back to Gamma.
    EXPECT_EQ(Grid->SelectedText(), "Gamma") << "the cancelled record's key comes back";
    // Once the lookup link is read-only, the key can no longer be changed through the grid.
    Grid->LookupLink()->SetReadOnly(true);
    EXPECT_FALSE(Grid->CanChangeKeyValue());
}

TEST_F(LookupGridTest, BindingErrorsRaiseTheirTexts) {
    struct Case {
        const char* Name;
        std::function<void()> Act;
        const char* Message;
    };
    // A second source over the list's own dataset. Receiving into it would link the list to
    // itself.
    auto* listSelf = rtl::Create<db::TDataSource>(Form);
    listSelf->SetDataSet(List.DS.get());
    const Case cases[] = {
        {"list linked to the receiving source",
         [&] {
             Grid->SetLookupSource(listSelf);
             Grid->SetDataField("id");
         },
         "Circular datalinks are not allowed"},
        {"fixed receiving source",
         [&] {
             Grid->LookupLink()->SetDataSourceFixed(true);
             Grid->SetKeyField("name");
         },
         "Operation not allowed in a DBCtrlGrid"},
    };
    for (const Case& c : cases) {
        try {
            c.Act();
            ADD_FAILURE() << c.Name;
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.Message()), c.Message) << c.Name;
        }
        // After each case the fixed flag, the data field and the lookup source are reset, so the
        // next case starts unbound.
        Grid->LookupLink()->SetDataSourceFixed(false);
        Grid->SetDataField("");
        Grid->SetLookupSource(nullptr);
    }
}

TEST_F(LookupGridTest, ALookupDataFieldSuppliesTheListAndForbidsKeyField) {
    auto cardFixture = CardWithLookupField(List.DS.get());
    memdstest::TFixture& card = *cardFixture;
    card.DS->Open();
    auto* cardSrc = rtl::Create<db::TDataSource>(Form);
    cardSrc->SetDataSet(card.DS.get());
    // With the list source removed, the lookup field alone supplies the list, makes it active and
    // sets the key field to id.
    Grid->SetListSource(nullptr);
    Grid->SetLookupSource(cardSrc);
    Grid->SetDataField("srcname");
    EXPECT_TRUE(Grid->LookupFieldMode());
    EXPECT_TRUE(Grid->ListActive());
    EXPECT_EQ(Grid->KeyField(), "id");
    EXPECT_EQ(Grid->SelectedText(), "Gamma");
    try {
        Grid->SetKeyField("name");
        FAIL();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.Message()), "Property already defined by lookup field");
    }
    // Clearing the data field leaves lookup-field mode. The card is closed only after the grid has
    // let it go.
    Grid->SetDataField("");
    EXPECT_FALSE(Grid->LookupFieldMode());
    Grid->SetLookupSource(nullptr);
    card.DS->Close();
}

TEST_F(LookupGridTest, TheWheelScrollsTheListAndLeavesTheKey) {
    Grid->SetListRowCount(2);
    Grid->SetKeyValue(Variant(1));
    // One wheel notch down with two rows shown moves the list cursor to record 3, and the key
    // stays 1.
    ui::MouseWheelInput(-120, At(Grid, 10, 5));
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    EXPECT_EQ(List.DS->RecNo(), 3) << "the record after the two shown rows";
    // A move starts from the key's row when it is still shown, else only brings it back.
    uint16_t k = ui::VK_DOWN;
    // Key 1's row is no longer shown, so Down only brings it back: the key stays 1 and the cursor
    // returns to record 1.
    Grid->LookupKeyDown(k, {});
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    EXPECT_EQ(List.DS->RecNo(), 1);
}

TEST_F(LookupGridTest, AGridLeftWithoutItsListPaintsBlank) {
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    Grid->SetListSource(nullptr);
    // One blank default column, as every grid without fields shows.
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    // With the list gone, the grid keeps a single column bound to no field.
    ASSERT_EQ(Grid->Columns()->Items(0)->Field(), nullptr);
    surface->Clear();
    Grid->Invalidate();
    EXPECT_NO_THROW(Grid->UpdateWindow());
    for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text)) EXPECT_TRUE(r->Text.empty()) << r->Text;
}

TEST_F(LookupGridTest, TheKeyRowAndASelectedSpecialRowArePaintedHighlighted) {
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    // A text counts as highlighted when it is drawn in clHighlightText converted to RGB. Empty
    // texts are skipped.
    auto highlightedTexts = [&] {
        surface->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        std::vector<std::string> out;
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text))
            if (!r->Text.empty() && r->Color == static_cast<ui::TColor>(ui::ColorToRGB(ui::clHighlightText)))
                out.push_back(r->Text);
        return out;
    };
    // Key 3 highlights only Beta. A Null key with a visible special row highlights only "(none)".
    Grid->SetKeyValue(Variant(3));
    EXPECT_EQ(highlightedTexts(), std::vector<std::string>{"Beta"});
    Grid->SpecRow()->SetCellsText("(none)");
    Grid->SpecRow()->SetVisible(true);
    Grid->SetKeyValue(Variant::Null());
    EXPECT_EQ(highlightedTexts(), std::vector<std::string>{"(none)"});
}

// ---------------------------------------------------------------------------------------------
// Drop-down boxes and the owner interface

class TNoGridOwner : public rtl::TPersistent {
    RTL_CLASS(TNoGridOwner, rtl::TPersistent)
};

TEST_F(LookupTest, ABoxWithoutAGridOwnerReportsNothingAndIgnoresWrites) {
    // The drop-down box's owner is neither a grid column nor a combo box. Every getter then
    // returns null or empty, and the writes before them have no effect.
    TNoGridOwner owner;
    TColumnDropDownBoxEh box(&owner);
    box.SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh});
    box.SetSortLocal(true);
    EXPECT_EQ(box.Columns(), nullptr);
    EXPECT_EQ(box.ColumnDefValues(), nullptr);
    EXPECT_TRUE(box.Options().Empty());
    EXPECT_FALSE(box.SortLocal());
}

TEST_F(LookupTest, TheComboBoxesBoxReachesItsDropDownGrid) {
    TLookupComboboxDropDownBoxEh* box = Combo->DropDownBox();
    // By default the combo's box has only column lines.
    EXPECT_EQ(box->Options(), TDBLookupGridEhOptions{dlgColLinesEh});
    // The box's options map onto the popup grid's options: row lines come on, and column lines go
    // off because they are not in the new set.
    box->SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh, dlgColumnResizeEh});
    EXPECT_TRUE(Combo->DataList()->Options().Contains(dgRowLines));
    EXPECT_FALSE(Combo->DataList()->Options().Contains(dgColLines));
    box->SetSortLocal(true);
    EXPECT_TRUE(Combo->DataList()->SortLocal());
    EXPECT_EQ(box->Columns(), Combo->DataList()->Columns());
    int clicks = 0;
    // The handler assigned through the combo becomes the popup grid's OnTitleBtnClick, and a call
    // on the grid reaches it.
    Combo->OnDropDownBoxTitleBtnClick() = [&](rtl::TObject*, int, TColumnEh*) { ++clicks; };
    ASSERT_TRUE(Combo->DataList()->OnTitleBtnClick);
    Combo->DataList()->OnTitleBtnClick(nullptr, 0, nullptr);
    EXPECT_EQ(clicks, 1);

    // Persistent columns travel with an assignment; default ones leave the target without any
    // (a list without fields shows its one blank column).
    auto* other = rtl::Create<TDBLookupComboboxEh>(Form);
    other->DataList()->Columns()->Add()->SetFieldName(u"name");
    other->DropDownBox()->Assign(box);
    EXPECT_FALSE(other->DataList()->Columns()->HasPersistentColumns());
    EXPECT_LE(other->DataList()->Columns()->Count(), 1);
    // Once the box has a persistent column id, assignment copies that column and the row-lines
    // option to the other combo's list.
    box->Columns()->Add()->SetFieldName(u"id");
    other->DropDownBox()->Assign(box);
    ASSERT_EQ(other->DataList()->Columns()->Count(), 1);
    EXPECT_EQ(other->DataList()->Columns()->Items(0)->FieldName(), u"id");
    EXPECT_TRUE(other->DataList()->Options().Contains(dgRowLines));
}

// Columns the user moves in the open list keep their order: the list fields, the display field's
// position and the special row's texts follow.
TEST_F(LookupTest, ColumnsMovedInTheDropDownStayMoved) {
    Bind();
    Combo->SetListField("name;id");
    Combo->DropDownBox()->SpecRow()->SetCellsText("(none);(any)");
    Combo->DropDownBox()->SpecRow()->SetVisible(true);
    Combo->DropDown();
    ASSERT_TRUE(Combo->ListVisible());
    TPopupDataGridEh* g = Combo->DataList();
    // Data column 0, name, is moved to the place of data column 1, id, using grid indices. The
    // close-up then writes the new order back.
    g->MoveColumn(g->DataToGridCol(0), g->DataToGridCol(1));
    Combo->CloseUp(false);
    EXPECT_EQ(Combo->ListField(), "id;name");
    // ListFieldIndex 1 points at name, which now stands second and still supplies the key's text.
    // The special row's texts swap places the same way.
    EXPECT_EQ(Combo->ListFieldIndex(), 1);
    EXPECT_EQ(Combo->DropDownBox()->SpecRow()->CellsText(), "(any);(none)");
    EXPECT_EQ(Combo->Text(), "Alpine") << "the key's text is still the name";
    // A close without a move leaves them.
    Combo->DropDown();
    Combo->CloseUp(false);
    EXPECT_EQ(Combo->ListField(), "id;name");
}

TEST_F(LookupTest, AFreedDropDownListSourceIsForgotten) {
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(List.DS.get());
    Combo->DropDownBox()->SetListSource(src);
    // Setting the same source twice still leaves a single link, which is cleared when the source
    // is freed.
    Combo->DropDownBox()->SetListSource(src);
    src->Free();
    EXPECT_EQ(Combo->DropDownBox()->ListSource(), nullptr);
}

TEST_F(LookupTest, AColumnsBoxReachesTheColumnsOwnLookupGrid) {
    auto* grid = rtl::Create<TDBGridEh>(Form);
    grid->SetParent(Form);
    TColumnEh* col = grid->Columns()->Add();
    // A column creates its lookup grid only when its drop-down box is first written.
    EXPECT_FALSE(col->LookupGridMade());
    col->DropDownBox()->SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh});
    ASSERT_TRUE(col->LookupGridMade());
    EXPECT_EQ(col->LookupGridOptions(), TDBLookupGridEhOptions{dlgRowLinesEh});
    auto* src = rtl::Create<db::TDataSource>(Form);
    col->DropDownBox()->SetListSource(src);
    src->Free();
    EXPECT_EQ(col->DropDownBox()->ListSource(), nullptr) << "the grid was asked to hear of it";
    TColumnEh* copy = grid->Columns()->Add();
    // Assigning the column copies its drop-down box's options to the new column.
    copy->Assign(col);
    EXPECT_EQ(copy->DropDownBox()->Options(), TDBLookupGridEhOptions{dlgRowLinesEh});
}

// ---------------------------------------------------------------------------------------------
// Edits of the text that search the list

TEST_F(LookupTest, ReplacingTheSelectionSearchesTheWouldBeText) {
    // A Key of 0 means the key must be Null afterwards.
    struct Case {
        TDBLookupComboboxEhStyle Style;
        const char* Inserted;
        const char* Text;
        int Key;
    };
    const Case cases[] = {
        {csDropDownListEh, "gamma", "Gamma", 4},
        {csDropDownListEh, "Zeta", "Alpha", 1},  // not found: the list style keeps its text and key
        {csDropDownEh, "gamma", "Gamma", 4},
        {csDropDownEh, "Zeta", "Zeta", 0},  // the free text stays, the key goes
    };
    BindUnbound();
    Focus(Combo);
    for (const Case& c : cases) {
        Combo->SetStyle(c.Style);
        Combo->SetKeyValue(Variant(1));
        Combo->SetSel(0, static_cast<int>(Combo->EditText().size()));
        // EM_REPLACESEL replaces the whole selected text with Inserted, with wParam 1 as Win32's
        // undoable flag. The combo searches the text the edit would then hold.
        Combo->Perform(ui::EM_REPLACESEL, 1, reinterpret_cast<ui::LPARAM>(c.Inserted));
        EXPECT_EQ(Combo->EditText(), c.Text) << c.Inserted << c.Style;
        if (c.Key)
            EXPECT_EQ(Combo->KeyValue(), Variant(c.Key)) << c.Inserted << c.Style;
        else
            EXPECT_TRUE(Combo->KeyValue().IsNull()) << c.Inserted << c.Style;
    }
}

TEST_F(LookupTest, CutAndDelInFreeTextSearchTheRest) {
    BindUnbound();
    Combo->SetStyle(csDropDownEh);
    Focus(Combo);
    Combo->SetKeyValue(Variant(2));
    ASSERT_EQ(Combo->EditText(), "Alpine");
    // "Alpine" less its last three letters is "Alp": the whole text matches nothing, so the key goes.
    Combo->SetSel(3, 6);
    Key(ui::VK_DELETE);
    EXPECT_EQ(Combo->EditText(), "Alp");
    // Alp is a prefix of records, but in free-text style only the whole text is matched, so the
    // key goes Null.
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    Combo->SetKeyValue(Variant(3));
    // The text is set to BetaX and the X is cut. The rest, Beta, matches record 3, so the key
    // becomes 3.
    Combo->SetEditText("BetaX");
    Combo->SetSel(4, 5);
    Combo->Perform(ui::WM_CUT, 0, 0);
    EXPECT_EQ(Combo->EditText(), "Beta");
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
}

TEST_F(LookupTest, TheFilterEditorTakesValueAndTextAndSitsOnePixelLower) {
    auto* plain = rtl::Create<editors::TDBComboBoxEh>(Form);
    auto* filter = rtl::Create<TInplaceFilterEditEh>(Form);
    for (editors::TDBComboBoxEh* e : std::initializer_list<editors::TDBComboBoxEh*>{plain, filter}) {
        e->SetBounds(10, 100, 120, 21);
        e->SetParent(Form);
    }
    ui::TRect a, b;
    plain->TextAreaRect(a);
    filter->TextAreaRect(b);
    // The filter editor's text area starts one pixel lower than the plain combo's, and both end at
    // the same bottom.
    EXPECT_EQ(b.Top, a.Top + 1);
    EXPECT_EQ(b.Bottom, a.Bottom);
    // The shown text is the one given, ">5", not the value 7.
    filter->SetValueAndText(Variant(7), ">5");
    EXPECT_EQ(filter->EditText(), ">5");
}

}  // namespace

namespace {

TEST_F(LookupGridTest, DraggingPastTheLastRowScrollsOnTheTimerUntilRelease) {
    Grid->SetListRowCount(2);
    Grid->SetKeyValue(Variant(1));
    Pump();
    const int row = Grid->GetDataRowHeight();
    // The press in row 0 keeps key 1. The move to 4 pixels below the client area first picks the
    // last shown row and then moves one record on, to key 3.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, 10, row / 2));
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    // Five pixels below: the last row is picked and the list moves one on, then every 125 ms.
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Grid, 10, Grid->ClientHeight() + 4));
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
    // At 124 ms nothing has moved. At 126 ms the first 125 ms tick has moved the key to 4.
    Clock.Advance(124);
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
    Clock.Advance(2);
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(4));
    // After the release, another 1000 ms of pumping leaves the key at 4.
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, 10, Grid->ClientHeight() + 4));
    Pump();
    Clock.Advance(1000);
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(4)) << "the release stops the scrolling";
}

}  // namespace
