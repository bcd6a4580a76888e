// The lookup combo box's drop-down as a user meets it: keys held with Shift or Ctrl in the open
// list, the drop-down box's own list source while focused, placement and looks, the form's default
// and cancel buttons, and a key of two fields.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_combo_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupComboDropDownTest : public gridtest::LookupComboFormTest {
protected:
    // Holds Modifier down around the key so the control finds it pressed when the key arrives; the
    // last Pump delivers the release before the caller checks the list.
    void Held(uint16_t Modifier, uint16_t K) {
        ui::KeyInput(Modifier, true);
        Key(K);
        ui::KeyInput(Modifier, false);
        Pump();
    }
};

TEST_F(LookupComboDropDownTest, TheOpenListMovesWithShiftOrCtrlHeld) {
    Bind();
    Focus(Combo);
    Combo->DropDown();
    // Keys in the open list move the list's own key, while the combo box keeps the record's key 2
    // until Enter picks a row.
    TPopupDataGridEh* g = Combo->DataList();
    // From the record's key 2, Shift+Down steps the open list one row down to 3.
    Held(ui::VK_SHIFT, ui::VK_DOWN);
    EXPECT_EQ(g->KeyValue(), Variant(3));
    // From 3, Ctrl+PgUp reaches the first row, 1; the Ctrl+PgDn after it reaches the last row, 4.
    Held(ui::VK_CONTROL, ui::VK_PRIOR);
    EXPECT_EQ(g->KeyValue(), Variant(1)) << "Ctrl+PgUp: a page up";
    Held(ui::VK_CONTROL, ui::VK_NEXT);
    EXPECT_EQ(g->KeyValue(), Variant(4)) << "Ctrl+PgDn: a page down";
    // Stepping the open list has not yet changed the combo box's own key.
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    Key(ui::VK_RETURN, '\r');
    // Enter picks the list's row, 4, and closes the list.
    EXPECT_EQ(Combo->KeyValue(), Variant(4));
}

// While the combo box has the focus its list comes from the drop-down box's source; the text of
// a key that source holds comes from the ordinary list all the same.
TEST_F(LookupComboDropDownTest, TheDropDownBoxsSourceIsTheListWhileFocused) {
    // A second list with only keys 2 and 3, whose names differ from the ordinary list's, so the
    // test can tell which list a text came from.
    memdstest::TFixture narrow(
        {{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
        {{Variant(2), Variant(AnsiString("Alpine (narrow)"))}, {Variant(3), Variant(AnsiString("Beta (narrow)"))}});
    narrow.DS->Open();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(narrow.DS.get());
    Bind();
    Combo->DropDownBox()->SetListSource(src);
    // Not focused, the combo box still reads the ordinary list, even with the drop-down box's
    // source set.
    EXPECT_EQ(Combo->ListDataSet(), List.DS.get());
    Focus(Combo);
    EXPECT_EQ(Combo->ListDataSet(), narrow.DS.get());
    EXPECT_EQ(Combo->EditText(), "Alpine");
    Combo->DropDown();
    EXPECT_EQ(Combo->DataList()->DataSet(), narrow.DS.get());
    // In the narrow list, the row after key 2 is key 3, which Enter picks.
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    Focus(Other);
    // Leaving the focus brings back the ordinary list, whose text for key 3 is "Beta", and writes
    // 3 to src.
    EXPECT_EQ(Combo->ListDataSet(), List.DS.get());
    EXPECT_EQ(Combo->EditText(), "Beta");
    EXPECT_EQ(Data.F("src")->AsInteger(), 3);
    // The combo box goes before the list it reads.
    Form->Free();
    // Nulled so nothing later frees the form a second time; narrow is a local and is destroyed
    // only when the test returns.
    Form = nullptr;
}

TEST_F(LookupComboDropDownTest, ARightAlignedListEndsUnderTheControlsRightEdgeInItsColours) {
    // With the fixture's width of 150, the combo box spans 500..650; a 300-wide list ending at 650
    // starts at 350, inside the 900-wide form.
    Form->SetWidth(900);
    Combo->SetLeft(500);
    Bind();
    Combo->DropDownBox()->Align = editors::daRight;
    Combo->DropDownBox()->Width = 300;
    Combo->SetColor(ui::clYellow);
    Combo->Font()->SetSize(12);
    Focus(Combo);
    Combo->DropDown();
    TPopupDataGridEh* g = Combo->DataList();
    EXPECT_EQ(g->Width(), 300);
    EXPECT_EQ(g->WindowRectOnScreen().Right, Combo->WindowRectOnScreen().Right);
    EXPECT_EQ(g->Color(), ui::clYellow);
    EXPECT_EQ(g->Font()->Size(), 12);
    // The drop-down box is not made sizable here, so its size grip stays hidden.
    EXPECT_FALSE(g->SizeGrip()->IsWindowVisible()) << "not sizable";
    // Esc closes the list before teardown.
    Key(ui::VK_ESCAPE, '\x1B');
}

TEST_F(LookupComboDropDownTest, EnterAndEscCloseTheOpenListAndOnlyThenReachTheFormsButtons) {
    Bind();
    auto* ok = rtl::Create<ui::TButton>(Form);
    ok->SetBounds(10, 90, 60, 25);
    ok->SetParent(Form);
    ok->SetDefault(true);
    auto* cancel = rtl::Create<ui::TButton>(Form);
    cancel->SetBounds(80, 90, 60, 25);
    cancel->SetParent(Form);
    cancel->SetCancel(true);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&](rtl::TObject*) { ++okClicks; };
    cancel->OnClick = [&](rtl::TObject*) { ++cancelClicks; };
    Focus(Combo);
    Combo->DropDown();
    // In the open list, Down moves from the record's key 2 to 3, which Enter picks and writes
    // without reaching the default button.
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Combo->ListVisible());
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    EXPECT_EQ(okClicks, 0);
    // Opened again so Esc has a list to close instead of reaching the cancel button.
    Combo->DropDown();
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Combo->ListVisible());
    EXPECT_EQ(cancelClicks, 0);
    // With the list closed, Enter goes to the form's default button.
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(okClicks, 1) << "closed: Enter is the form's";
    // The handlers capture the local counters by reference, so they are cleared before those
    // counters go out of scope.
    ok->OnClick = nullptr;
    cancel->OnClick = nullptr;
}

class LookupTwoFieldKeyTest : public gridtest::LookupComboFormTest {
protected:
    // The list is keyed by the pair (a, b); record 1 of the data holds (1, 2), shown as "One-two",
    // and record 2 holds (7, 7), which no list row has.
    LookupTwoFieldKeyTest()
        : LookupComboFormTest(
              {{u"a", store::mdtInt32, 4}, {u"b", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
              {{Variant(1), Variant(1), Variant(AnsiString("One-one"))},
               {Variant(1), Variant(2), Variant(AnsiString("One-two"))},
               {Variant(2), Variant(1), Variant(AnsiString("Two-one"))}},
              {{u"rid", store::mdtInt32, 4}, {u"x", store::mdtInt32, 4}, {u"y", store::mdtInt32, 4}},
              {{Variant(1), Variant(1), Variant(2)}, {Variant(2), Variant(7), Variant(7)}}) {}
};

TEST_F(LookupTwoFieldKeyTest, TheKeyOfTwoFieldsIsShownSteppedPickedAndWrittenToBoth) {
    Combo->SetListSource(ListSrc);
    // Fields named with ';' pair up in order: a with x and b with y.
    Combo->SetKeyField("a;b");
    Combo->SetListField("name");
    Combo->SetDataSource(DataSrc);
    Combo->SetDataField("x;y");
    EXPECT_EQ(Combo->EditText(), "One-two");
    // A key of two fields reads back as an array of both values.
    ASSERT_TRUE(Combo->KeyValue().IsArray());
    Focus(Combo);
    // With the list closed, Down steps from (1, 2) to the next row, (2, 1).
    Key(ui::VK_DOWN);
    EXPECT_EQ(Combo->EditText(), "Two-one");
    Focus(Other);
    EXPECT_EQ(Data.F("x")->AsInteger(), 2);
    EXPECT_EQ(Data.F("y")->AsInteger(), 1);
    Data.DS->Post();
    Data.DS->Next();
    EXPECT_EQ(Combo->EditText(), "") << "a pair the list lacks";
    Focus(Combo);
    Combo->DropDown();
    // With no row matching (7, 7), Down in the open list lands on the first row, (1, 1).
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Combo->EditText(), "One-one");
    Focus(Other);
    EXPECT_EQ(Data.F("x")->AsInteger(), 1);
    EXPECT_EQ(Data.F("y")->AsInteger(), 1);
}

}  // namespace
