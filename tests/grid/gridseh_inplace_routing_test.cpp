// What the cell editor hands to its grid (keys, key-ups, wheel, dialog codes) and what it keeps,
// and how the grid keeps the editor over its cell.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_fixture.h"

namespace gridtest {
namespace {

// Grid that refuses '#' as an editor key and, while Fail is set, throws from StoreEditText before
// recording anything. Otherwise it defers to TTestGrid, so Stored still fills as usual.
class RefusingGrid : public TTestGrid {
    RTL_CLASS(RefusingGrid, TTestGrid)
public:
    using TTestGrid::TTestGrid;
    bool EditorAcceptsKey(char Key) override { return Key != '#'; }
    void StoreEditText(int ACol, int ARow, const AnsiString& Value) override {
        if (Fail) throw rtl::Exception("refused");
        TTestGrid::StoreEditText(ACol, ARow, Value);
    }
    // Fail starts false, so stores succeed until a test turns it on.
    bool Fail = false;
};

class InplaceRouting : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // The fixture's grid is freed first so that the form ends up holding only the RefusingGrid
        // created next.
        Grid->Free();
        Grid = rtl::Create<RefusingGrid>(Form);
        Grid->SetBorderStyle(ui::TBorderStyle::bsNone);
        Grid->SetScrollBars(ui::TScrollStyle::ssNone);
    }
    // Opens the editor on the current cell, whose text is "1,1". The asserts stop the test unless
    // the editor holds the window focus while the form's ActiveControl is still the grid.
    void Open(TGridOptionsEh Extra = {}) {
        Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor} + Extra);
        Place();
        Grid->SetEditorMode(true);
        ASSERT_NE(Ed(), nullptr);
        ASSERT_EQ(ui::GetFocus(), Ed()->Handle());
        ASSERT_EQ(Form->ActiveControl(), Grid) << "the form's focused control stays the grid";
    }
    TInplaceEdit* Ed() { return Grid->InplaceEditor(); }
    // The static_cast holds because SetUp always puts a RefusingGrid into Grid.
    RefusingGrid* G() { return static_cast<RefusingGrid*>(Grid); }
};

TEST_F(InplaceRouting, TheGridsHandlersSeeTheEditorsKeysFirstAndMayTakeThem) {
    Open();
    std::vector<uint16_t> downs, ups;
    std::string pressed;
    // Setting K to 0 marks the key as taken, so Delete never reaches the edit control.
    Grid->OnKeyDown = [&](rtl::TObject*, uint16_t& K, ui::TShiftState) {
        downs.push_back(K);
        if (K == ui::VK_DELETE) K = 0;
    };
    Grid->OnKeyUp = [&](rtl::TObject*, uint16_t& K, ui::TShiftState) { ups.push_back(K); };
    Grid->OnKeyPress = [&](rtl::TObject*, char& C) { pressed += C; };
    // With the caret at 0, a Delete that got through would remove the leading '1'.
    Ed()->SetSel(0, 0);
    Key(ui::VK_DELETE);
    EXPECT_EQ(Ed()->Text(), "1,1") << "a key the grid's handler takes never reaches the edit control";
    EXPECT_NE(std::find(downs.begin(), downs.end(), ui::VK_DELETE), downs.end());
    EXPECT_NE(std::find(ups.begin(), ups.end(), ui::VK_DELETE), ups.end()) << "key-ups go to the grid";
    // OnKeyPress sees 'z' but leaves it unchanged, so it is inserted at the caret, giving "z1,1".
    Type("z");
    EXPECT_EQ(pressed, "z");
    EXPECT_EQ(Ed()->Text(), "z1,1");
}

TEST_F(InplaceRouting, F2PutsTheCaretAtTheEndUnlessTheGridsHandlerTakesIt) {
    Open();
    bool take = true;
    Grid->OnKeyDown = [&](rtl::TObject*, uint16_t& K, ui::TShiftState) {
        if (K == ui::VK_F2 && take) K = 0;
    };
    // All three characters of "1,1" are selected. A taken F2 leaves that selection, and a passed
    // F2 collapses it to the caret at position 3.
    Ed()->SelectAll();
    Key(ui::VK_F2);
    EXPECT_EQ(Ed()->SelLength(), 3) << "the handler took F2";
    take = false;
    Key(ui::VK_F2);
    EXPECT_EQ(Ed()->SelLength(), 0);
    EXPECT_EQ(Ed()->CaretPos(), 3);
}

TEST_F(InplaceRouting, CtrlDeleteAndAltTabAreNotTheEditorsAndARefusedCharacterBeeps) {
    Open();
    Ed()->SetSel(0, 0);
    // The caret at 0 makes any deletion visible, and Ctrl+Delete removes nothing.
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    EXPECT_EQ(Ed()->Text(), "1,1") << "Ctrl+Delete belongs to the grid";
    KeyWith({ui::VK_MENU}, ui::VK_TAB);
    EXPECT_EQ(Grid->Col(), 1) << "Alt+Tab does not move between cells";
    const int beeps = ui::MessageBeepCount();
    // EditorAcceptsKey refuses '#', which costs exactly one beep and leaves the text as it was.
    Type("#");
    EXPECT_EQ(Ed()->Text(), "1,1");
    EXPECT_EQ(ui::MessageBeepCount(), beeps + 1);
}

TEST_F(InplaceRouting, TheEditorWantsTabOnlyWhenTheGridTakesTabs) {
    Open();
    // WM_GETDLGCODE is asked afresh each time, so the answer follows the grid's current options:
    // no DLGC_WANTTAB at first, and DLGC_WANTTAB once gopTabs is added.
    EXPECT_EQ(Ed()->Perform(ui::WM_GETDLGCODE, 0, 0) & ui::DLGC_WANTTAB, 0);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopTabs});
    EXPECT_NE(Ed()->Perform(ui::WM_GETDLGCODE, 0, 0) & ui::DLGC_WANTTAB, 0);
}

TEST_F(InplaceRouting, TheWheelOverTheEditorMovesTheGridsRow) {
    Open();
    // A wheel message carries screen coordinates, hence the ClientToScreen. A delta of -120 is one
    // notch down, which moves from row 1 to row 2, and the editor reloads "1,2".
    const TPoint p = Ed()->ClientToScreen(TPoint{2, 2});
    Ed()->Perform(ui::WM_MOUSEWHEEL, ui::MakeWParam(0, uint16_t(-120)), ui::PointToLParam(p.X, p.Y));
    Pump();
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(Ed()->Text(), "1,2");
}

TEST_F(InplaceRouting, TheEditorFollowsItsCellAndReloadsWhenTold) {
    Open();
    // Widening fixed column 0 by 20 shifts cell (1,1) right, and the editor's bounds must match
    // the cell's new rectangle.
    Grid->SetColWidths(0, Grid->ColWidths(0) + 20);
    EXPECT_EQ(Ed()->BoundsRect(), Grid->SingleCellRect(1, 1));
    // Only Texts changes here; InvalidateEditor is what makes the editor read cell (1,1) again.
    Grid->Texts[{1, 1}] = "fresh";
    Grid->InvalidateEditor();
    EXPECT_EQ(Ed()->Text(), "fresh");
}

TEST_F(InplaceRouting, ARefusedTextStillHidesTheEditorAndForgetsItsCell) {
    Open();
    // Typing "x" makes the editor's text differ from the cell, so HideEditor stores it. That store
    // throws, yet the editor must still end up hidden.
    Type("x");
    G()->Fail = true;
    EXPECT_THROW(Grid->HideEditor(), rtl::Exception);
    EXPECT_FALSE(Ed()->EditVisible());
    G()->Fail = false;
    // The count is taken after Fail is cleared. Changing the hidden editor's text must add no
    // store, which shows no cell is still bound to it.
    const size_t stored = Grid->Stored.size();
    Ed()->SetText("changed while hidden");
    EXPECT_EQ(Grid->Stored.size(), stored) << "no cell is bound to the hidden editor";
}

TEST_F(InplaceRouting, EveryChangeOfTheEditorsTextReachesItsCellAtOnce) {
    Open();
    // SelectAll makes the first typed character replace "1,1", so the first store is "a".
    Ed()->SelectAll();
    Grid->Stored.clear();
    const std::pair<int, int> cell{1, 1};
    Type("a");
    ASSERT_FALSE(Grid->Stored.empty());
    EXPECT_EQ(Grid->Stored.back(), std::make_pair(cell, AnsiString("a")));
    Type("b");
    EXPECT_EQ(Grid->Stored.back(), std::make_pair(cell, AnsiString("ab")));
    // After typing, the caret is at the end, so the pasted "c" is appended and stored as "abc".
    ui::Clipboard()->SetAsText("c");
    KeyWith({ui::VK_CONTROL}, 'V');
    EXPECT_EQ(Grid->Stored.back(), std::make_pair(cell, AnsiString("abc")));
    EXPECT_TRUE(Grid->EditorMode()) << "stored while the editor stays open";
}

}  // namespace
}  // namespace gridtest
