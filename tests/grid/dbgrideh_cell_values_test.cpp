// How a column reads and writes its cell's value: the write hook, the steps through pick and
// lookup lists, when the field may be changed, and what the cell parameters hand to handlers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class ColumnCellValuesTest : public DBGridUserTest {
protected:
    // Every write through the column's hook: "text|value|t" (t when written as text).
    void Watch(TColumnEh* C) {
        // Each write is recorded as text|value, with |t added when written as text; for example, a
        // pick step to "b" records "b|b|t".
        C->OnUpdateData = [this](TColumnEh*, AnsiString& Text, Variant& Value, bool& UseText, bool&) {
            Writes.push_back(std::string(Text) + "|" +
                             (Value.IsNull() ? std::string("null") : std::string(Value.AsAnsiString())) +
                             (UseText ? "|t" : ""));
        };
    }
    std::vector<std::string> Writes;
};

// The hook gets Text by reference. Setting Handled keeps the field as it was ("kept" leaves the
// name unchanged), while otherwise the altered text ("new" becomes "new!") is what gets written.
TEST_F(ColumnCellValuesTest, AWriteHookMayTakeOverOrChangeTheValue) {
    Bind({u"id", u"name"});
    TColumnEh* c = Col(1);
    People.DS->Edit();
    c->OnUpdateData = [](TColumnEh*, AnsiString& Text, Variant&, bool&, bool& Handled) {
        Handled = Text == "kept";
        Text += "!";
    };
    c->UpdateDataValue("kept", Variant(AnsiString("kept")), true);
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));
    c->UpdateDataValue("new", Variant(AnsiString("new")), true);
    EXPECT_EQ(F("name")->AsString(), "new!");
    // The hook may turn a text write into a value write.
    c->OnUpdateData = [](TColumnEh*, AnsiString&, Variant& Value, bool& UseText, bool&) {
        // Clearing UseText makes the column write Value instead of the text it was handed.
        UseText = false;
        Value = Variant(AnsiString("by value"));
    };
    c->UpdateDataValue("text", Variant(AnsiString("text")), true);
    EXPECT_EQ(F("name")->AsString(), "by value");
    People.DS->Cancel();
}

// Over the list a, b, c, a step that stays inside the list goes through the hook. A step that
// wraps past either end, or that starts from a text not in the list ("x" goes to a forward and to
// c backward), writes the field directly without calling the hook.
TEST_F(ColumnCellValuesTest, PickListStepsWrapWithoutTheHookAndGoThroughItOtherwise) {
    Bind({u"id", u"name"});
    TColumnEh* c = Col(1);
    c->PickList()->SetText("a\nb\nc");
    ASSERT_EQ(c->CellKind(), cckPickList);
    Watch(c);
    struct TCase {
        const char* From;
        double Step;
        const char* To;
        bool Hooked;
    } cases[] = {{"a", 1, "b", true},  {"c", 1, "a", false},  {"x", 1, "a", false},
                 {"b", -1, "a", true}, {"a", -1, "c", false}, {"x", -1, "c", false}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(std::string(t.From) + " by " + std::to_string(t.Step));
        People.DS->Edit();
        F("name")->SetAsString(t.From);
        Writes.clear();
        c->SetNextFieldValue(t.Step);
        EXPECT_EQ(F("name")->AsString(), t.To);
        EXPECT_EQ(Writes.size(), t.Hooked ? 1u : 0u);
        if (t.Hooked && !Writes.empty()) {
            // The hook sees the target as both text and value, with UseText set.
            EXPECT_EQ(Writes[0], std::string(t.To) + "|" + t.To + "|t");
        }
        People.DS->Cancel();
    }
}

// Both directions from cid 2 land on cid 1, and so do both directions from a null cid. Each time
// exactly one write goes through the hook.
TEST_F(ColumnCellValuesTest, ALookupStepsThroughItsListAndWritesTheKey) {
    Bind({u"id", u"city"});
    TColumnEh* c = Col(1);
    ASSERT_EQ(c->CellKind(), cckLookup);
    Watch(c);
    struct TCase {
        int Record;  // 1: cid 2, 3: cid NULL
        double Step;
        int Cid;
    } cases[] = {{1, 1, 1}, {1, -1, 1}, {3, 1, 1}, {3, -1, 1}};
    for (const TCase& t : cases) {
        People.DS->SetRecNo(t.Record);
        Writes.clear();
        c->SetNextFieldValue(t.Step);
        EXPECT_EQ(F("cid")->AsInteger(), t.Cid) << t.Record << " by " << t.Step;
        ASSERT_EQ(Writes.size(), 1u);
        // Everything after the first '|' equal to "|1" means the value written is 1 and it is not
        // flagged as text.
        EXPECT_EQ(Writes[0].substr(Writes[0].find('|')), "|1");
        // Each step leaves the record in edit; Cancel brings back the original cid for the next
        // case.
        People.DS->Cancel();
    }
    // From the first city forward to the second, backward round to the last.
    People.DS->SetRecNo(2);  // cid 1
    // From cid 1, a forward step gives cid 2 (Орёл). After Cancel brings back cid 1, a backward
    // step also lands on cid 2, wrapping round the end of the list.
    c->SetNextFieldValue(1);
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    EXPECT_EQ(F("city")->AsString(), Cyr("Орёл"));
    People.DS->Cancel();
    c->SetNextFieldValue(-1);
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    People.DS->Cancel();
}

// A lookup over two key fields steps through its list by both keys and writes both.
TEST_F(ColumnCellValuesTest, ALookupOverTwoKeysStepsByBoth) {
    memdstest::TFixture pairs(
        {{u"a", store::mdtInt32, 4}, {u"b", store::mdtInt32, 4}, {u"t", store::mdtString, 11, 10}},
        {{Variant(1), Variant(1), Variant(AnsiString("one"))},
         {Variant(1), Variant(2), Variant(AnsiString("two"))},
         {Variant(2), Variant(1), Variant(AnsiString("three"))}});
    pairs.DS->Open();
    People.DS->Close();
    auto* pair = rtl::Create<db::TStringField>(People.DS.get());
    pair->SetFieldName(u"pair");
    pair->SetFieldKind(db::fkLookup);
    pair->SetSize(10);
    pair->SetLookupDataSet(pairs.DS.get());
    // The record's id and cid are matched against the list's a and b in that order.
    pair->SetKeyFields(u"id;cid");
    pair->SetLookupKeyFields(u"a;b");
    pair->SetLookupResultField(u"t");
    pair->SetDataSet(People.DS.get());
    People.DS->Open();
    Bind({u"pair"});
    TColumnEh* c = Col(0);
    ASSERT_EQ(c->CellKind(), cckLookup);
    // Since (10, 2) matches no list record, the first forward step goes to (1,1) "one". After
    // (2,1) "three", a forward step wraps to (1,1), and backward steps from there wrap to (2,1)
    // and then (1,2).
    People.DS->First();  // 10, 2: in no list record
    const struct {
        double Step;
        int Id, Cid;
        const char* Text;
    } steps[] = {{1, 1, 1, "one"}, {1, 1, 2, "two"},    {1, 2, 1, "three"},
                 {1, 1, 1, "one"}, {-1, 2, 1, "three"}, {-1, 1, 2, "two"}};
    for (const auto& s : steps) {
        c->SetNextFieldValue(s.Step);
        EXPECT_EQ(F("id")->AsInteger(), s.Id) << s.Text;
        EXPECT_EQ(F("cid")->AsInteger(), s.Cid) << s.Text;
        EXPECT_EQ(c->KeyListDisplayText(), s.Text);
    }
    People.DS->Cancel();
}

// The cell handlers of a coded text column get the image index and check state of each record,
// for a handler that draws the cell as an image or a box of its own.
TEST_F(ColumnCellValuesTest, CellHandlersGetTheImageIndexAndCheckStateOfATextCell) {
    Bind({u"id", u"flag"});
    TColumnEh* c = Col(1);
    c->KeyList()->SetText("0\n1");
    c->PickList()->SetText("No\nYes");
    ASSERT_EQ(c->CellKind(), cckKeyPickList);
    std::map<std::string, std::pair<int, ui::TCheckBoxState>> seen;
    auto record = [this](TColCellParamsEh& P) {
        return std::make_pair(std::string(F("flag")->AsString()), std::make_pair(P.ImageIndex, P.CheckboxState));
    };
    // Only the non-edit calls are recorded, so the map compares what display painting hands out.
    c->SetOnGetCellParams([&](TColumnEh*, bool EditMode, TColCellParamsEh* P) {
        if (!EditMode) seen.insert(record(*P));
    });
    std::map<std::string, std::pair<int, ui::TCheckBoxState>> drawn;
    Grid->OnAdvDrawDataCell = [&](rtl::TObject*, TGridCoord, TGridCoord Area, TColumnEh*, const TRect&,
                                  TColCellParamsEh& Params, bool&) {
        // Only data cells in area column 1, the flag column, are recorded.
        if (Area.X == 1) drawn.insert(record(Params));
    };
    Form->Show();
    Pump();
    Grid->Repaint();
    Pump();
    // With keys 0 and 1, the image index is the code's place in the key list: "0" at 0 is checked
    // and "1" at 1 is unchecked. The empty code is in no entry, so it gets -1 and a greyed box.
    const std::map<std::string, std::pair<int, ui::TCheckBoxState>> want = {
        {"1", {1, ui::cbUnchecked}}, {"0", {0, ui::cbChecked}}, {"", {-1, ui::cbGrayed}}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(drawn, want);
}

TEST_F(ColumnCellValuesTest, AFieldMayChangeOnlyWhereTheGridAllowsAndTryingPutsItInEdit) {
    Bind({u"id", u"name"});
    TColumnEh* c = Col(1);
    // With false, CanModifyField only asks. With true, it also puts the dataset in edit and marks
    // the grid's data link modified.
    EXPECT_TRUE(c->CanModifyField(false));
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_TRUE(c->CanModifyField(true));
    EXPECT_EQ(People.DS->State(), db::dsEdit);
    EXPECT_TRUE(Grid->DataLink()->Modified());
    People.DS->Cancel();

    // With no updates allowed, an existing record refuses values, but a record being appended
    // takes them.
    Grid->SetAllowedOperations({alopInsertEh, alopAppendEh});
    EXPECT_FALSE(c->CanModifyField(false)) << "no updates";
    People.DS->Append();
    EXPECT_TRUE(c->CanModifyField(false)) << "a new record takes values";
    People.DS->Cancel();
    Grid->SetAllowedOperations({alopUpdateEh});
    EXPECT_TRUE(c->CanModifyField(false));
    // An empty dataset takes no values without inserting or appending.
    while (!People.DS->IsEmpty()) People.DS->Delete();
    EXPECT_FALSE(c->CanModifyField(false));
    Grid->SetAllowedOperations({alopUpdateEh, alopAppendEh});
    EXPECT_TRUE(c->CanModifyField(false));
    // The column's own ReadOnly overrides what the grid allows.
    c->SetReadOnly(true);
    EXPECT_FALSE(c->CanModifyField(false));
}

// A lookup changes through its key fields, a blob only through a text handler or as memo text.
TEST_F(ColumnCellValuesTest, AFieldMayChangeOnlyWhenItOrItsKeysMay) {
    memdstest::TFixture notes(
        {{u"id", store::mdtInt32, 4}, {u"m", store::mdtMemo, sizeof(void*)}, {u"b", store::mdtBlob, sizeof(void*)}},
        {{Variant(1), Variant(AnsiString("text")), Variant(AnsiString("bytes"))}});
    notes.DS->Open();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(notes.DS.get());
    Bind({u"city"});
    TColumnEh* city = Col(0);
    EXPECT_TRUE(city->CanModifyField(false));
    // A lookup column can change only if its key field can, so a read-only cid blocks the city
    // column.
    F("cid")->SetReadOnly(true);
    EXPECT_FALSE(city->CanModifyField(false)) << "a read-only key";
    F("cid")->SetReadOnly(false);

    Grid->Columns()->Clear();
    Grid->SetDataSource(src);
    Grid->Columns()->Add()->SetFieldName(u"m");
    Grid->Columns()->Add()->SetFieldName(u"b");
    TColumnEh* memo = Col(0);
    TColumnEh* blob = Col(1);
    // By default neither a memo nor a blob can change. DrawMemoText opens the memo, the blob needs
    // an OnSetText handler, and a read-only grid closes both again.
    EXPECT_FALSE(memo->CanModifyField(false));
    EXPECT_FALSE(blob->CanModifyField(false));
    Grid->SetDrawMemoText(true);
    EXPECT_TRUE(memo->CanModifyField(false)) << "a memo shown as its text";
    EXPECT_FALSE(blob->CanModifyField(false));
    notes.F("b")->OnSetText = [](db::TField* Sender, const AnsiString& Text) { Sender->SetAsString(Text); };
    EXPECT_TRUE(blob->CanModifyField(false)) << "a blob with a text handler";
    Grid->SetReadOnly(true);
    EXPECT_FALSE(blob->CanModifyField(false));
    // The grid lets go of the source before the local notes dataset goes out of scope.
    Grid->SetDataSource(nullptr);
}

TEST_F(ColumnCellValuesTest, PastedTextKeepsWhatTheFieldOrTheHookTakes) {
    Bind({u"id", u"name"});
    TColumnEh* keyed = Col(0);
    keyed->KeyList()->SetText("1\n2");
    keyed->PickList()->SetText("one\ntwo");
    // A column with key and pick lists passes any text through, digits and letters alike.
    EXPECT_EQ(keyed->FilterValidChars("o1ne"), "o1ne") << "a coded column takes any text";
    TColumnEh* loose = Grid->Columns()->Add();
    loose->SetFieldName(u"nothing");
    // Without a hook this column filters "ab1" down to nothing; once a hook handles writes, every
    // character passes.
    EXPECT_EQ(loose->FilterValidChars("ab1"), "");
    loose->OnUpdateData = [](TColumnEh*, AnsiString&, Variant&, bool&, bool& Handled) { Handled = true; };
    EXPECT_EQ(loose->FilterValidChars("ab1"), "ab1");
}

// A handler of the column's cell parameters works on a font of its own, not on the column's.
TEST_F(ColumnCellValuesTest, CellParamHandlersLeaveTheColumnsFontAlone) {
    ShowFocused({u"id", u"name"});
    TColumnEh* c = Col(1);
    const ui::TColor before = c->Font()->Color();
    c->SetOnGetCellParams([](TColumnEh*, bool, TColCellParamsEh* Params) {
        // Params->Font may be null, hence the check before colouring it.
        if (Params->Font) Params->Font->SetColor(ui::clRed);
    });
    // Cell text editing has to be on for ShowEditor to open the editor, which is where the handler
    // is asked for edit-mode parameters.
    EXPECT_TRUE(c->CellTextEditing());
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    Grid->ShowEditor();
    Pump();
    EXPECT_EQ(c->Font()->Color(), before);
}

// Each visible extra button takes its own width or the standard one, and a pixel on a flat grid.
TEST_F(ColumnCellValuesTest, EditButtonsWidthAddsTheVisibleExtraButtons) {
    Bind({u"id", u"born"});
    TColumnEh* c = Col(0);
    ASSERT_EQ(c->EditStyle(), cesNone);
    c->EditButtons()->Add()->SetWidth(10);
    c->EditButtons()->Add();
    c->EditButtons()->Add()->SetVisible(false);
    const int scroll = ui::GetSystemMetrics(ui::SM_CXVSCROLL);
    Grid->SetFlat(false);
    // Among the three buttons, the hidden one counts for nothing and the one without a width takes
    // the standard width, here the scroll bar's; this gives 10 + scroll.
    EXPECT_EQ(c->EditButtonsWidth(), 10 + scroll);
    Grid->SetFlat(true);
    // On a flat grid, each visible button adds one pixel, and the default button takes the flat
    // width.
    EXPECT_EQ(c->EditButtonsWidth(), 10 + 1 + editors::FlatButtonWidth() + 1);
    Col(1)->EditButtons()->Add()->SetWidth(7);
    // This column has a button of its own, so its flat width and pixel come before the added 7 +
    // 1.
    EXPECT_EQ(Col(1)->EditButtonsWidth(), editors::FlatButtonWidth() + 1 + 7 + 1);
}

TEST_F(ColumnCellValuesTest, ShiftDoubleClickStepsAnImageCellBack) {
    ShowFocused({u"id", u"flag"});
    auto* images = rtl::Create<ui::TImageList>(Form);
    TColumnEh* c = Col(1);
    c->SetImageList(images);
    c->KeyList()->SetText("0\n1\n2");
    c->SetDblClickNextVal(true);
    ASSERT_EQ(c->CellKind(), cckImage);
    const TPoint p = InCell(2, 0);  // flag "1"
    ui::ResetDoubleClick();
    ui::KeyInput(ui::VK_SHIFT, true);
    for (int i = 0; i < 2; ++i) {
        Mouse(ui::WM_LBUTTONDOWN, p);
        Mouse(ui::WM_LBUTTONUP, p);
    }
    ui::KeyInput(ui::VK_SHIFT, false);
    // With Shift held, the double click steps the code back over the key list 0, 1, 2, so 1
    // becomes 0.
    EXPECT_EQ(F("flag")->AsString(), "0");
    // A single click steps only a cell without DblClickNextVal.
    Click(p);
    // While DblClickNextVal is on, a single click does not step; once it is off, a click steps 0
    // forward to 1.
    EXPECT_EQ(F("flag")->AsString(), "0");
    c->SetDblClickNextVal(false);
    Click(p);
    EXPECT_EQ(F("flag")->AsString(), "1");
}

TEST_F(ColumnCellValuesTest, TheImageIndexComesFromTheCodesThePickTextsOrTheNumber) {
    Bind({u"id", u"cid"});
    TColumnEh* c = Col(1);
    struct TCase {
        const char* What;
        const char* Keys;
        const char* Picks;
        int NotInKeyList;
        int Want[3];  // cid 2, 1, null
    } cases[] = {
        {"the number", "", "", -1, {2, 1, 0}},
        {"the code's place", "1\n2", "", -1, {1, 0, -1}},
        {"no code: the fallback entry", "1\n2", "", 5, {1, 0, 5}},
        {"the pick text's place", "", "x\n2", 3, {1, 3, 3}},
    };
    for (const TCase& k : cases) {
        c->KeyList()->SetText(k.Keys);
        c->PickList()->SetText(k.Picks);
        c->SetNotInKeyListIndex(k.NotInKeyList);
        People.DS->First();
        for (int want : k.Want) {
            EXPECT_EQ(c->CellImageIndex(), want) << k.What << " at id " << F("id")->AsInteger();
            People.DS->Next();
        }
    }
    const std::pair<int, int> clamps[] = {{5, 20}, {20, 20}, {50, 50}, {90, 60}};
    c->SetMinWidth(20);
    c->SetMaxWidth(60);
    // ClampWidth holds widths between 20 and 60: 5 becomes 20, 90 becomes 60, and 50 passes
    // unchanged.
    for (const auto& [width, want] : clamps) EXPECT_EQ(c->ClampWidth(width), want) << width;
}

}  // namespace
}  // namespace gridtest
