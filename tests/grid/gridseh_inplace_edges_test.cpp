// Which keys typed into the cell editor move between cells and which stay in its text, by where
// the caret stands; and what the editor does with focus and showing requests of its own.
#include <gtest/gtest.h>

#include "framework/ui/StdCtrls.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

using Cell = TGridCoord;

class InplaceEdges : public GridTest {
protected:
    void Open(TGridOptionsEh Extra) {
        Grid->SetColCount(12);
        Grid->SetRowCount(30);
        Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing} + Extra);
        Place();
        Reopen(Extra);
    }
    // The editor at cell (3, 3) again, with or without gopAlwaysShowEditor.
    void Reopen(TGridOptionsEh Extra) {
        Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopAlwaysShowEditor} + Extra);
        Grid->FocusCell(3, 3, true);
        Grid->SetEditorMode(true);
        ASSERT_NE(Ed(), nullptr);
        ASSERT_EQ(ui::GetFocus(), Ed()->Handle());
    }
    TInplaceEdit* Ed() { return Grid->InplaceEditor(); }
};

TEST_F(InplaceEdges, HomeLeftEndRightLeaveTheTextOnlyAtItsEdgesOrWithCtrl) {
    struct TCase {
        const char* Name;
        bool Always;
        int SelStart, SelLen;  // selection before the key; text "3,3"
        bool Ctrl;
        uint16_t Key;
        Cell Goes;       // current cell after the key
        int CaretAfter;  // caret in the editor when the key stayed in it (-1: not checked)
    };
    const TCase cases[] = {
        {"left at the start", true, 0, 0, false, ui::VK_LEFT, {2, 3}, -1},
        {"home at the start", true, 0, 0, false, ui::VK_HOME, {1, 3}, -1},
        {"left over the whole text", true, 0, 3, false, ui::VK_LEFT, {2, 3}, -1},
        {"left in the middle", true, 2, 0, false, ui::VK_LEFT, {3, 3}, 1},
        {"home in the middle", true, 2, 0, false, ui::VK_HOME, {3, 3}, 0},
        {"home over part of the text", true, 0, 1, false, ui::VK_HOME, {3, 3}, 0},
        {"end in the middle", true, 1, 0, false, ui::VK_END, {3, 3}, 3},
        {"end over the whole text", true, 0, 3, false, ui::VK_END, {11, 3}, -1},
        {"ctrl+home in the middle", true, 1, 0, true, ui::VK_HOME, {1, 1}, -1},
        {"left at the start, editor not always shown", false, 0, 0, false, ui::VK_LEFT, {3, 3}, 0},
        {"right at the end, editor not always shown", false, 3, 0, false, ui::VK_RIGHT, {3, 3}, 3},
    };
    Open({});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reopen(c.Always ? TGridOptionsEh{gopAlwaysShowEditor} : TGridOptionsEh{});
        Ed()->SetSel(c.SelStart, c.SelStart + c.SelLen);
        if (c.Ctrl)
            KeyWith({ui::VK_CONTROL}, c.Key);
        else
            Key(c.Key);
        EXPECT_EQ(Grid->Current(), c.Goes);
        EXPECT_EQ(Ed()->Text(), CellText(Grid->Col(), Grid->Row()));
        if (c.CaretAfter >= 0) {
            EXPECT_EQ(Ed()->CaretPos(), c.CaretAfter);
        }
    }
}

TEST_F(InplaceEdges, PageKeysAndEscapeInTheEditorAreTheGrids) {
    Open({gopAlwaysShowEditor});
    std::vector<uint16_t> seen;
    Grid->OnKeyDown = [&](rtl::TObject*, uint16_t& K, ui::TShiftState) { seen.push_back(K); };
    const int vpage = Grid->ComputeLayout().Vert.LastWholeCell - Grid->TopRow();
    Key(ui::VK_NEXT);
    EXPECT_EQ(Grid->Row(), 3 + vpage);
    EXPECT_EQ(Ed()->Text(), CellText(3, 3 + vpage));
    Key(ui::VK_PRIOR);
    EXPECT_EQ(Grid->Row(), 3);
    Ed()->SetSel(1, 1);
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(Ed()->Text(), "3,3");
    EXPECT_EQ(seen, (std::vector<uint16_t>{ui::VK_NEXT, ui::VK_PRIOR, ui::VK_ESCAPE}))
        << "the grid's handler sees each key once";
}

TEST_F(InplaceEdges, TheEditorIsShownAndHiddenOnlyByItsGrid) {
    Open({});
    Ed()->SetVisible(false);
    Pump();
    EXPECT_TRUE(Ed()->EditVisible()) << "a showing request of the editor's own is no hide";
    Grid->HideEditor();
    EXPECT_FALSE(Ed()->EditVisible());
}

// The editor follows the press only when it is always shown; the typed text reaches its own cell
// either way, before anything of the pressed cell is loaded.
TEST_F(InplaceEdges, APressOnAnotherCellStoresTheTypedTextFirst) {
    Open({});
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always ? "always shown" : "shown on demand");
        Reopen(always ? TGridOptionsEh{gopAlwaysShowEditor} : TGridOptionsEh{});
        Grid->Stored.clear();
        Grid->Texts.clear();
        Ed()->SelectAll();
        Type("typed");
        const TPoint p = Inside(2, 4);
        Click(p.X, p.Y);
        ASSERT_FALSE(Grid->Stored.empty());
        for (const auto& s : Grid->Stored) EXPECT_EQ(s.first, std::make_pair(3, 3));
        EXPECT_EQ(Grid->Stored.back().second, "typed");
        EXPECT_EQ(Grid->Current(), (Cell{2, 4}));
        EXPECT_EQ(Grid->EditorMode(), always);
        EXPECT_EQ(Ed()->EditVisible(), always);
        if (always) {
            EXPECT_EQ(Ed()->Text(), "2,4");
            EXPECT_EQ(ui::GetFocus(), Ed()->Handle());
        } else {
            EXPECT_EQ(ui::GetFocus(), Grid->Handle());
        }
    }
}

}  // namespace
