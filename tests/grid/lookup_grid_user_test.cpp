// The lookup list grid on its own: presses, double clicks and drags over its rows and special row,
// typed characters and the move keys, all through the message queue; its height in whole rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_combo_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupGridUserTest : public gridtest::LookupComboFormTest {
protected:
    // The list table has four rows keyed 1 to 4 in name order (Alpha, Alpine, Beta, Gamma), and
    // the second table has one row whose src is 2. The tests below reach these as ListSrc and
    // DataSrc, and the last test uses 2 as the starting key.
    LookupGridUserTest()
        : LookupComboFormTest({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
                              {{Variant(1), Variant(AnsiString("Alpha"))},
                               {Variant(2), Variant(AnsiString("Alpine"))},
                               {Variant(3), Variant(AnsiString("Beta"))},
                               {Variant(4), Variant(AnsiString("Gamma"))}},
                              {{u"rid", store::mdtInt32, 4}, {u"src", store::mdtInt32, 4}},
                              {{Variant(1), Variant(2)}}) {}
    // Titles stay off here, so data row i starts at y = i * row, and the Y values used by the
    // tests come from that.
    void SetUp() override {
        LookupComboFormTest::SetUp();
        Grid = rtl::Create<TDBLookupGridEh>(Form);
        Grid->SetName("LookupGrid");
        Grid->SetBounds(200, 10, 200, 100);
        Grid->SetParent(Form);
        Grid->SetListSource(ListSrc);
        Grid->SetListField("name");
        Grid->SetKeyField("id");
        Pump();
    }
    // Each message is pumped on its own, so the grid handles the press before the release arrives.
    void Click(int X, int Y) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, X, Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, X, Y));
        Pump();
    }
    TDBLookupGridEh* Grid = nullptr;
};

TEST_F(LookupGridUserTest, APressPicksItsRowADoubleClickKeepsItAndADragFollowsThePointer) {
    std::vector<std::string> events;
    Grid->OnClick = [&](rtl::TObject*) { events.push_back("click"); };
    Grid->OnDblClick = [&](rtl::TObject*) { events.push_back("dbl"); };
    Grid->OnMouseDown = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { events.push_back("down"); };
    Grid->OnMouseUp = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { events.push_back("up"); };
    // This aims at the middle of the third data row: with row = 18, y = 2 * 18 + 9 = 45, which is
    // the row with id 3 (Beta).
    const int row = Grid->GetDataRowHeight();
    Click(20, 2 * row + row / 2);
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
    // The click event comes between down and up, so the row is picked on the press.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "up"}));

    events.clear();
    Click(20, 2 * row + row / 2);
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "dbl", "up"})) << "the second press is a double click";

    // Moving the test clock on keeps the next press from pairing with the last click as a double
    // click.
    Clock.Advance(1000);
    // The drag presses on row 0 (id 1), moves into row 1 (id 2) and releases on row 3 (id 4). The
    // key follows the pointer at each step.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, 20, row / 2));
    Pump();
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Grid, 20, row + row / 2));
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(2)) << "the row under the dragged pointer";
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, 20, 3 * row + row / 2));
    Pump();
    EXPECT_EQ(Grid->KeyValue(), Variant(4)) << "the row released on";

    // A visible special row takes the top slot, so y = row / 2 now lands on it. Choosing it gives
    // a Null key and shows the row's text.
    Grid->SpecRow()->SetCellsText("(none)");
    Grid->SpecRow()->SetVisible(true);
    Pump();
    Clock.Advance(1000);
    Click(20, row / 2);
    EXPECT_TRUE(Grid->SpecRowSelected());
    EXPECT_TRUE(Grid->KeyValue().IsNull());
    EXPECT_EQ(Grid->SelectedText(), "(none)");
    // The handlers capture the local events vector by reference, so they are cleared before it
    // goes out of scope.
    Grid->OnClick = nullptr;
    Grid->OnDblClick = nullptr;
    Grid->OnMouseDown = nullptr;
    Grid->OnMouseUp = nullptr;
}

TEST_F(LookupGridUserTest, TypedCharactersSearchTheShownTextAndMovesStartTheSearchOver) {
    Focus(Grid);
    // Lower-case "ga" finds "Gamma", so the search ignores case.
    Type("ga");
    EXPECT_EQ(Grid->KeyValue(), Variant(4));
    EXPECT_EQ(Grid->SearchText(), "ga");
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_EQ(Grid->SearchText(), "");
    Type("B");
    EXPECT_EQ(Grid->KeyValue(), Variant(3));
    Key(ui::VK_DOWN);
    EXPECT_EQ(Grid->SearchText(), "") << "a move ends the search";
    EXPECT_EQ(Grid->KeyValue(), Variant(4));
    Key(ui::VK_HOME);
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    Key(ui::VK_END);
    EXPECT_EQ(Grid->KeyValue(), Variant(4));

    // With the numeric id column shown, typed digits neither move the key nor start a search text.
    Grid->SetListField("id");
    Grid->SetKeyValue(Variant(1));
    Type("3");
    EXPECT_EQ(Grid->KeyValue(), Variant(1)) << "a number column is not searched";
    EXPECT_EQ(Grid->SearchText(), "");
}

TEST_F(LookupGridUserTest, TheRowsStayWholeAsTheSpecialRowTitlesAndRowLinesComeAndGo) {
    TDBLookupGridEh* g = Grid;
    // With the row count fixed at 3, the special row adds exactly one row of height. Titles add
    // more on top of that, and removing both brings back the first height.
    g->SetListRowCount(3);
    const int row = g->GetDataRowHeight();
    const int h = g->Height();
    g->SpecRow()->SetVisible(true);
    EXPECT_EQ(g->ListRowCount(), 3);
    EXPECT_EQ(g->Height(), h + row);
    g->SetShowTitles(true);
    EXPECT_EQ(g->ListRowCount(), 3);
    EXPECT_GT(g->Height(), h + row);
    g->SetShowTitles(false);
    g->SpecRow()->SetVisible(false);
    EXPECT_EQ(g->Height(), h);
    // The lookup option set maps to the grid options: only row lines are on. The client area still
    // holds exactly three data rows.
    g->SetLookupOptions(TDBLookupGridEhOptions{dlgRowLinesEh});
    EXPECT_TRUE(g->Options().Contains(dgRowLines));
    EXPECT_FALSE(g->Options().Contains(dgColLines));
    EXPECT_EQ(g->ListRowCount(), 3);
    EXPECT_EQ(g->ClientHeight(), 3 * g->GetDataRowHeight());
    g->SetAutoFit(true);
    EXPECT_FALSE(g->HorzScrollBar()->Visible());
    g->SetAutoFit(false);
    EXPECT_TRUE(g->HorzScrollBar()->Visible());
}

TEST_F(LookupGridUserTest, TheReceivingFieldFocusesTheGridAndOnlyAWritableOneTakesItsKeys) {
    TDBLookupGridEh* g = Grid;
    // Binding to the data table's src field, which holds 2, selects that key in the list.
    g->SetLookupSource(DataSrc);
    g->SetDataField("src");
    Pump();
    EXPECT_EQ(g->KeyValue(), Variant(2));
    Data.F("src")->FocusControl();
    Pump();
    EXPECT_TRUE(g->Focused());
    // While the field is read-only, Down leaves the key alone. Once it is writable, Down moves to
    // 3, writes 3 into the field and leaves the dataset in edit state.
    Data.F("src")->SetReadOnly(true);
    Key(ui::VK_DOWN);
    EXPECT_EQ(g->KeyValue(), Variant(2));
    Data.F("src")->SetReadOnly(false);
    Key(ui::VK_DOWN);
    EXPECT_EQ(g->KeyValue(), Variant(3));
    EXPECT_EQ(Data.F("src")->AsInteger(), 3);
    EXPECT_EQ(Data.DS->State(), db::dsEdit);
}

}  // namespace
