// Values written through the cell editor reach the field exactly, or the user sees the field's
// error: pasted and completed texts, stepped numbers at the end of their range and the texts
// offered by the column's recently-used list.
#include <gtest/gtest.h>

#include <climits>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"
#include "tests/support/error_watch.h"

namespace gridtest {
namespace {

class GridCellWriteTest : public DBGridTypingTest {
protected:
    void CtrlV() {
        ui::KeyInput(ui::VK_CONTROL, true);
        // The character 22 is the control code that Ctrl+V produces, sent alongside the V key.
        ui::KeyPressInput('V', 22);
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    TDBGridInplaceEdit* OpenEditor() {
        Key(ui::VK_F2);
        return Grid->DBInplaceEdit();
    }
    void DoubleClickEditor() {
        TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
        const TPoint p = At(e, 4, e->Height() / 2);
        ui::ResetDoubleClick();
        for (int i = 0; i < 2; ++i) {
            ui::MouseInput(ui::WM_LBUTTONDOWN, p);
            ui::MouseInput(ui::WM_LBUTTONUP, p);
            Pump();
        }
    }
    // "null" keeps a null field apart from an empty string.
    std::string Text(const char* Field) { return F(Field)->IsNull() ? "null" : std::string(F(Field)->AsString()); }
};

TEST_F(GridCellWriteTest, PastingMoreThanTheFieldHoldsKeepsWhatFitsAndWritesExactlyThat) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    e->SelectAll();
    ui::Clipboard()->SetAsText("ABCDEFGHIJKLMNOPQRSTUVWXY");
    CtrlV();
    // The name field holds 20 characters, so only the first 20 of the 25 pasted letters stay.
    EXPECT_EQ(e->Text(), "ABCDEFGHIJKLMNOPQRST");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Text("name"), "ABCDEFGHIJKLMNOPQRST");

    // Pasted into the middle of a text, only the room left is taken.
    e = OpenEditor();
    // With the text already at 20 and nothing selected, there is no room, so pasting "xyz" at
    // position 2 changes nothing.
    e->SetSel(2, 2);
    ui::Clipboard()->SetAsText("xyz");
    CtrlV();
    EXPECT_EQ(e->Text(), "ABCDEFGHIJKLMNOPQRST");
    // Selecting CDE frees exactly three places, so "xyz" replaces it whole and the caret ends
    // after it at 5.
    e->SetSel(2, 5);
    CtrlV();
    EXPECT_EQ(e->Text(), "ABxyzFGHIJKLMNOPQRST");
    EXPECT_EQ(e->CaretPos(), 5);
    Key(ui::VK_RETURN);
    EXPECT_EQ(Text("name"), "ABxyzFGHIJKLMNOPQRST");
}

TEST_F(GridCellWriteTest, AListTextLongerThanTheFieldIsRefusedWithTheFieldsErrorNotCut) {
    ShowFocused({u"id", u"flag"});
    Col(1)->PickList()->SetCommaText("Yes,No");
    Col(1)->SetWidth(80);
    GoTo(1);
    // Typing N completes to "No" from the pick list. "No" is longer than the field, so Enter shows
    // the field's error instead of cutting the text, and "1" stays stored.
    Type("N");
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text(), "No");
    {
        testsupport::TExpectError refused("Invalid value for field 'flag'");
        Key(ui::VK_RETURN);
    }
    EXPECT_EQ(Text("flag"), "1");

    // Stepping to a text that does not fit is refused the same way.
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);
    // Stepping from "0" goes to "Maybe", which does not fit, so the step is refused with the same
    // error and "0" stays.
    Col(1)->PickList()->SetCommaText("1,0,Maybe");
    Col(1)->SetDblClickNextVal(true);
    F("flag")->DataSet()->Edit();
    F("flag")->SetAsString("0");
    Pump();
    OpenEditor();
    {
        testsupport::TExpectError refused("Invalid value for field 'flag'");
        DoubleClickEditor();
    }
    EXPECT_EQ(Text("flag"), "0");
}

TEST_F(GridCellWriteTest, SteppingAnIntegerPastItsRangeLeavesTheField) {
    ShowFocused({u"id", u"name"});
    Col(0)->SetDblClickNextVal(true);
    struct Case {
        int Start;
        bool Shift;
        int Expected;
    } cases[] = {{INT_MAX, false, INT_MAX}, {INT_MIN, true, INT_MIN}, {INT_MAX - 1, false, INT_MAX}};
    for (const Case& c : cases) {
        People.DS->Edit();
        F("id")->SetAsInteger(c.Start);
        People.DS->Post();
        Pump();
        GoTo(0);
        OpenEditor();
        if (c.Shift) ui::KeyInput(ui::VK_SHIFT, true);
        DoubleClickEditor();
        if (c.Shift) ui::KeyInput(ui::VK_SHIFT, false);
        EXPECT_EQ(F("id")->AsInteger(), c.Expected) << c.Start;
        Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
    }
}

TEST_F(GridCellWriteTest, RecentTextsDropByTheTypedStartAndEnterTakesTheChosenOne) {
    ShowFocused({u"id", u"name"});
    editors::TMRUListEh* mru = Col(1)->MRUList();
    mru->Items()->SetCommaText("Alpha,Beta,Alder");
    mru->SetActive(true);
    mru->SetAutoAdd(true);
    GoTo(1);
    Type("a");
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_TRUE(mru->DroppedDown());
    ASSERT_NE(e->MRUListbox(), nullptr);
    // Typing "a" narrows the list to the entries that begin with it, ignoring case; typing "lp"
    // next leaves only Alpha.
    EXPECT_EQ(e->MRUListbox()->Items()->CommaText(), "Alder,Alpha");
    Type("lp");
    EXPECT_EQ(e->MRUListbox()->Items()->CommaText(), "Alpha");
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN);
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(e->Text(), "Alpha");
    // Choosing from the list also updates the grid's own copy of the edit text.
    EXPECT_EQ(Grid->FEditText, "Alpha");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Text("name"), "Alpha");

    // A text of its own is remembered once written; Esc closes the list and keeps the typing.
    Key(ui::VK_DOWN);
    // After moving to the next record, the typed Gamma is written on Enter, and AutoAdd puts it in
    // the list.
    Type("Gamma");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Text("name"), "Gamma");
    EXPECT_GE(mru->Items()->IndexOf("Gamma"), 0);
    Key(ui::VK_DOWN);
    Type("g");
    ASSERT_TRUE(mru->DroppedDown());
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(mru->DroppedDown());
    // Escape closes the dropped list without undoing what was typed.
    EXPECT_EQ(e->Text(), "g");
}


TEST_F(GridCellWriteTest, PastingIntoAKeyListCellTakesTheListedTextItBeginsAndWritesItsCode) {
    ShowFocused({u"id", u"flag"});
    Col(1)->KeyList()->SetCommaText("0,1");
    Col(1)->PickList()->SetCommaText("No,Yes");
    Col(1)->SetWidth(80);
    GoTo(1);
    TDBGridInplaceEdit* e = OpenEditor();
    EXPECT_EQ(e->Text(), "Yes");
    e->SelectAll();
    ui::Clipboard()->SetAsText("zz");
    CtrlV();
    // No pick text begins with "zz", so the paste is refused. "n" completes to "No", ignoring
    // case, and Enter stores its code 0.
    EXPECT_EQ(e->Text(), "Yes");  // no listed text begins so
    e->SelectAll();
    ui::Clipboard()->SetAsText("n");
    CtrlV();
    EXPECT_EQ(e->Text(), "No");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Text("flag"), "0");
}

TEST_F(GridCellWriteTest, WithoutUpdatesAllowedOnlyANewRecordTakesTyping) {
    ShowFocused({u"id", u"name"});
    // With only insert and append allowed, typing on an existing record leaves the dataset
    // browsing and the name unchanged; a record being inserted takes it.
    Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopAppendEh});
    GoTo(1);
    Type("Zed");
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(Text("name"), std::string(Cyr("Анна")));
    People.DS->Insert();
    Pump();
    Type("Zed");
    Key(ui::VK_RETURN);
    EXPECT_EQ(Text("name"), "Zed");
    People.DS->Cancel();
}

TEST_F(GridCellWriteTest, AnUntouchedCellWritesNothingBackSoAFloatKeepsItsDigits) {
    memdstest::TFixture prices({{u"price", store::mdtFloat, 8}}, {{Variant(1.0 / 3)}});
    prices.DS->Open();
    Src->SetDataSet(prices.DS.get());
    ShowFocused({u"price"});
    OpenEditor();
    Key(ui::VK_RETURN);
    // Enter on an untouched cell writes nothing back, so the stored 1/3 is compared bit for bit
    // and not through the edited text.
    if (prices.DS->State() == db::dsEdit) prices.DS->Post();
    EXPECT_EQ(prices.F("price")->AsFloat(), 1.0 / 3);
    // The shared source goes back to People for the rest of the fixture.
    Src->SetDataSet(People.DS.get());
}

}  // namespace
}  // namespace gridtest
