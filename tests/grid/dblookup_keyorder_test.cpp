// Who sees a key on the lookup combo box first: OnKeyDown and a hosting grid take each key before
// the list rules (stepping, Del, the special row's shortcut) act on it; releasing Ctrl over the
// open list reaches the list, which ends a Ctrl+click sort there.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "tests/support/editorform_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// A grid-like host that may eat one key its editor hands it first.
class TKeyHost : public ui::TCustomControl, public editors::IInplaceEditHolderEh {
    // The host records each key its editor hands to EditorKeyDown in Seen, and sets it to 0 when
    // it equals EatKey. CanEditorModify always answers true, and its other hooks do nothing.
    RTL_CLASS(TKeyHost, ui::TCustomControl)
public:
    explicit TKeyHost(rtl::TComponent* Owner) : ui::TCustomControl(Owner) {}
    uint16_t EatKey = 0;
    std::vector<uint16_t> Seen;
    bool CanEditorModify(ui::TWinControl*) override { return true; }
    void GetLastMouseDown(ui::TPoint& Pos, int& Time) override {
        Pos = {};
        Time = -100000;
    }
    void EditorWndProc(ui::TWinControl*, ui::TMessage&) override {}
    void EditorKeyDown(ui::TWinControl*, uint16_t& Key, ui::TShiftState) override {
        Seen.push_back(Key);
        if (Key == EatKey) Key = 0;
    }
    void EditorKeyPress(ui::TWinControl*, char&) override {}
    void EditorKeyUp(ui::TWinControl*, uint16_t&, ui::TShiftState) override {}
};

class LookupKeyOrderTest : public editorstest::EditorFormTest {
protected:
    // The single data row's src of 2 points at Beta, so every test starts with key 2 shown as
    // "Beta".
    LookupKeyOrderTest()
        : List({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
               {{Variant(1), Variant(AnsiString("Alpha"))},
                {Variant(2), Variant(AnsiString("Beta"))},
                {Variant(3), Variant(AnsiString("Gamma"))}}),
          Data({{u"rid", store::mdtInt32, 4}, {u"src", store::mdtInt32, 4}}, {{Variant(1), Variant(2)}}) {}

    // The combo shows the list's name through key id and stores the key in the data set's src
    // field. Focus is given last, after every link is set.
    void SetUp() override {
        EditorFormTest::SetUp();
        List.DS->Open();
        Data.DS->Open();
        auto* listSrc = rtl::Create<db::TDataSource>(Form);
        listSrc->SetDataSet(List.DS.get());
        auto* dataSrc = rtl::Create<db::TDataSource>(Form);
        dataSrc->SetDataSet(Data.DS.get());
        Combo = rtl::Create<TDBLookupComboboxEh>(Form);
        Combo->SetName("Combo");
        SetUpForm(Combo, 150, 21);
        Combo->SetListSource(listSrc);
        Combo->SetKeyField("id");
        Combo->SetListField("name");
        Combo->SetDataSource(dataSrc);
        Combo->SetDataField("src");
        Focus(Combo);
    }

    memdstest::TFixture List;
    memdstest::TFixture Data;
    TDBLookupComboboxEh* Combo = nullptr;
};

TEST_F(LookupKeyOrderTest, OnKeyDownSeesEachKeyFirstAndAKeyItEatsIsNotActedOn) {
    editors::TSpecRowEh* spec = Combo->DropDownBox()->SpecRow();
    spec->SetCellsText("(none)");
    spec->SetVisible(true);
    std::vector<uint16_t> seen;
    uint16_t eat = 0;
    Combo->OnKeyDown = [&](rtl::TObject*, uint16_t& Key, ui::TShiftState) {
        seen.push_back(Key);
        if (Key == eat) Key = 0;
    };
    struct Case {
        const char* Name;
        uint16_t Key;
    };
    // For each of Down, Up and Del, a press the handler eats must leave key 2 and "Beta". The same
    // press left uneaten must be seen once and change the key.
    for (const Case c :
         {Case{"Down steps", ui::VK_DOWN}, Case{"Up steps", ui::VK_UP}, Case{"Del clears", ui::VK_DELETE}}) {
        SCOPED_TRACE(c.Name);
        Combo->SetKeyValue(Variant(2));
        // Selecting the whole text each round gives Del all of it to act on, and starts every case
        // from the same state.
        Combo->SetSel(0, static_cast<int>(Combo->EditText().size()));
        seen.clear();
        eat = c.Key;
        Key(c.Key);
        EXPECT_EQ(seen, std::vector<uint16_t>{c.Key});
        EXPECT_EQ(Combo->KeyValue(), Variant(2)) << "an eaten key leaves the key alone";
        EXPECT_EQ(Combo->EditText(), "Beta");
        eat = 0;
        seen.clear();
        Key(c.Key);
        EXPECT_EQ(seen, std::vector<uint16_t>{c.Key}) << "a key the handler leaves is seen too";
        EXPECT_NE(Combo->KeyValue(), Variant(2)) << "and then acted on";
    }
    // The special row's shortcut (Alt+Del) is offered to the handler as well.
    Combo->SetKeyValue(Variant(2));
    seen.clear();
    eat = ui::VK_DELETE;
    // VK_MENU is held down around the Delete press so it arrives as Alt+Del, the special row's
    // shortcut; eaten by the handler, it must leave key 2.
    ui::KeyInput(ui::VK_MENU, true);
    ui::KeyPressInput(ui::VK_DELETE);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    EXPECT_EQ(Combo->EditText(), "Beta");
    // Cancel drops the changes the keys made to the data row before the test ends.
    Data.DS->Cancel();
}

TEST_F(LookupKeyOrderTest, AHostingGridTakesTheArrowsBeforeTheListSteps) {
    auto* host = rtl::Create<TKeyHost>(Form);
    Combo->SetInplaceEditHolder(host);
    host->EatKey = ui::VK_DOWN;
    Key(ui::VK_DOWN);
    EXPECT_EQ(host->Seen, std::vector<uint16_t>{ui::VK_DOWN});
    // The host sees Down before the combo. Eaten, the key stays 2; left alone, the second Down
    // steps to 3, and the host has seen two keys.
    EXPECT_EQ(Combo->KeyValue(), Variant(2)) << "the host moved on; the combo did not step";
    host->EatKey = 0;
    Key(ui::VK_DOWN);
    EXPECT_EQ(host->Seen.size(), 2u);
    EXPECT_EQ(Combo->KeyValue(), Variant(3)) << "a key the host leaves steps the list";
    Combo->SetInplaceEditHolder(nullptr);
    Data.DS->Cancel();
}

TEST_F(LookupKeyOrderTest, ReleasingCtrlAfterACtrlClickOnTheOpenListsTitleAppliesTheSort) {
    Combo->DropDownBox()->ShowTitles = true;
    Combo->DropDownBox()->SetOptions({dlgColLinesEh, dlgAutoSortMarkingEh, dlgMultiSortMarkingEh});
    // The handler enables every column's check button in the drop-down box.
    Combo->OnDropDownBoxCheckButton() = [](rtl::TObject*, int, TColumnEh*, bool& Enabled) { Enabled = true; };
    int changed = 0;
    Combo->OnDropDownBoxSortMarkingChanged() = [&](rtl::TObject*) { ++changed; };
    Combo->DropDown();
    ASSERT_TRUE(Combo->ListVisible());
    TPopupDataGridEh* g = Combo->DataList();
    // The point is 20 pixels right of and 5 pixels below the list's client origin; with ShowTitles
    // set, this is inside the first column's title.
    const ui::TPoint title = ui::Point(g->ClientOrigin().X + 20, g->ClientOrigin().Y + 5);
    ui::KeyInput(ui::VK_CONTROL, true);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONDOWN, title);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, title);
    Pump();
    ASSERT_NE(g->Columns()->Items(0)->Title()->SortMarker(), smNoneEh) << "the click marked the column";
    // The Ctrl+click marks the column at once, but OnDropDownBoxSortMarkingChanged fires only once
    // Ctrl is released over the open list.
    EXPECT_EQ(changed, 0) << "a Ctrl+click waits for Ctrl to go up";
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(changed, 1);
    Combo->CloseUp(false);
}

}  // namespace
