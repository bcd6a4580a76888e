// The tree area of a record view as the user meets it: presses on the levels and expanders of
// rows arrive as mouse messages, and a selected current row keeps the colours its handlers chose.
#include <gtest/gtest.h>

#include <cstring>

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"
#include "tests/grid/grid_user_input.h"
#include "tests/grid/tree_dataset.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

// A view whose bookmark follows the record the grid reads through it, as a view's own record
// buffer would give it.
class TBookmarkedTreeDataSet : public TTreeDataSet {
    RTL_CLASS(TBookmarkedTreeDataSet, TTreeDataSet)
public:
    using TTreeDataSet::TTreeDataSet;
    void GetBookmarkData(db::TRecordBuffer Buffer, void* Data) override {
        if (Viewed <= 0 || !Shadow) return TTreeDataSet::GetBookmarkData(Buffer, Data);
        Shadow->SetRecNo(Viewed);
        const db::TBookmark b = Shadow->GetBookmark();
        std::memcpy(Data, b.data(), b.size());
    }
};

// A, expanded, with its children A1 and A2, then B, in columns name and level.
class TreeAreaUserTest : public GridUserInput<DBGridPaintTest> {
protected:
    void SetUp() override {
        GridUserInput<DBGridPaintTest>::SetUp();
        View = rtl::Create<TBookmarkedTreeDataSet>(Form);
        OpenOnNodes(View, FourNodeTree());
        auto* shadow = rtl::Create<store::TMemDataSet>(Form);
        OpenOnNodes(shadow, FourNodeTree());
        View->Shadow = shadow;
        View->Rows = {{1, 1, 1, "1"}, {2, 0, 0, "11"}, {2, 0, 0, "10"}, {1, 0, 0, "0"}};
        auto* src = rtl::Create<db::TDataSource>(Form);
        src->SetDataSet(View);
        Grid->Columns()->Add()->SetFieldName(u"name");
        Grid->Columns()->Add()->SetFieldName(u"level");
        Grid->SetDataSource(src);
        ShowRows(4);
    }
    void TearDown() override {
        Grid->SetDataSource(nullptr);
        GridUserInput<DBGridPaintTest>::TearDown();
    }
    TTreeDataSet* View = nullptr;
};

TEST_F(TreeAreaUserTest, APressOnARowsExpanderTogglesItsNodeAndOneBesideItOnlyKeepsTheRecord) {
    const int top = Grid->TitleRowCount();
    struct TCase {
        const char* Name;
        int Row, X;  // data row and offset in the first column's cell
        int ToggleResult;
        std::vector<std::pair<int, bool>> Toggles;
        std::vector<int> Restores;
        int RecNo;
    } cases[] = {
        {"A1's first level, left of its expander", 1, 5, 0, {}, {0}, 1},
        {"A's expander: A collapses, the record named becomes current", 0, 10, 4, {{0, false}}, {}, 4},
        {"B's expander, read through the view: B would open", 3, 10, 0, {{3, true}}, {0}, 1},
        {"A1's expander naming the current record", 1, 25, 1, {{1, true}}, {0}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        View->First();
        Grid->SetTopRow(top);
        Pump();
        View->Toggles.clear();
        View->Restores.clear();
        View->ToggleResult = c.ToggleResult;
        const TRect cell = Grid->SingleCellRect(Grid->FixedCols(), top + c.Row);
        Press(TPoint{cell.Left + c.X, cell.Top + 2});
        Mouse(ui::WM_LBUTTONUP, TPoint{cell.Left + c.X, cell.Top + 2});
        EXPECT_EQ(View->Toggles, c.Toggles);
        EXPECT_EQ(View->Restores, c.Restores);
        EXPECT_EQ(View->RecNo(), c.RecNo) << "the press does not move to its row";
        EXPECT_EQ(View->Viewed, 0) << "the view's active record put back";
        EXPECT_EQ(Grid->TopRow(), top);
        EXPECT_FALSE(Grid->PaintLocked());
    }
    // Right of the levels the press is the cell's: it moves to the row and toggles nothing.
    View->First();
    View->Toggles.clear();
    const TRect a1 = Grid->SingleCellRect(Grid->FixedCols(), top + 1);
    Press(TPoint{a1.Left + 40, a1.Top + 2});
    Mouse(ui::WM_LBUTTONUP, TPoint{a1.Left + 40, a1.Top + 2});
    EXPECT_TRUE(View->Toggles.empty());
    EXPECT_EQ(View->RecNo(), 2);
}

// The style may colour the levels of a selected row, but the row's text keeps the font colour its
// handlers chose when they keep the current cell's background.
TEST_F(TreeAreaUserTest, TheLevelsOfASelectedRowDoNotRecolourTheCurrentCellsText) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->Columns()->Items(0)->SetOnGetCellParams([](TColumnEh*, bool, TColCellParamsEh* P) {
        P->Background = ui::clYellow;
        P->KeepCurrentBackground = true;
    });
    View->First();
    Grid->SetCol(Grid->FixedCols());
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    Grid->SetFocus();
    Pump();
    ASSERT_TRUE(Grid->Focused());
    PaintAll();
    const TRect cell = CellRect(Grid->FixedCols(), Grid->TitleRowCount());
    const TDrawRecord* text = nullptr;
    for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::Text))
        if (r->Text == "A" && r->Rect.Top >= cell.Top && r->Rect.Bottom <= cell.Bottom + 1) text = r;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ui::ColorToRGB(text->Color), ui::ColorToRGB(Grid->Columns()->Items(0)->Font()->Color()));
    // The level itself is painted in the selection's colour.
    bool levelHighlighted = false;
    for (const TDrawRecord* f : Surface()->OfKind(TDrawOp::FillRect))
        levelHighlighted |= f->Rect.Left == cell.Left && f->Rect.Width() == 18 && f->Rect.Top == cell.Top &&
                            ui::ColorToRGB(f->Brush.Color) != ui::ColorToRGB(Grid->Color());
    EXPECT_TRUE(levelHighlighted);
}

// The levels take the selection's colour only for a record the selection holds: a current row
// highlighted by row selection keeps its levels in the grid's colour.
TEST_F(TreeAreaUserTest, OnlyASelectedRecordColoursItsLevels) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect, dgRowSelect});
    Grid->SetFocus();
    Pump();
    ASSERT_TRUE(Grid->Focused());
    View->SetRecNo(2);
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    View->First();
    ASSERT_EQ(Grid->SelectedRecords()->Count(), 1);
    ASSERT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    PaintAll();
    const int top = Grid->TitleRowCount();
    auto levelColours = [&](int DataRow) {
        const TRect cell = CellRect(Grid->FixedCols(), top + DataRow);
        std::vector<ui::TColor> out;
        for (const TDrawRecord* f : Surface()->OfKind(TDrawOp::FillRect))
            if (f->Rect.Left >= cell.Left && f->Rect.Width() == 18 && f->Rect.Top == cell.Top)
                out.push_back(ui::TColor(ui::ColorToRGB(f->Brush.Color)));
        return out;
    };
    const ui::TColor grid = ui::TColor(ui::ColorToRGB(Grid->Color()));
    EXPECT_EQ(levelColours(0), std::vector<ui::TColor>{grid}) << "A: current, highlighted, not selected";
    const auto a1 = levelColours(1);
    ASSERT_EQ(a1.size(), 2u) << "A1: two levels";
    EXPECT_NE(a1[0], grid) << "A1: selected";
    EXPECT_EQ(a1[0], a1[1]);
    EXPECT_EQ(levelColours(2), (std::vector<ui::TColor>{grid, grid})) << "A2: neither";
    // The current row's text cell is highlighted all the same.
    const TRect aCell = CellRect(Grid->FixedCols() + 1, top);
    bool highlighted = false;
    for (const TDrawRecord* f : Surface()->OfKind(TDrawOp::FillRect))
        highlighted |= f->Rect.Left >= aCell.Left && f->Rect.Top == aCell.Top &&
                       ui::ColorToRGB(f->Brush.Color) == ui::ColorToRGB(ui::clHighlight);
    EXPECT_TRUE(highlighted);
}

// Row lines under a tree's levels would flicker: a tree view with row lines switches the grid to
// buffered painting, for good, and nothing else in this setup does.
TEST_F(TreeAreaUserTest, RowLinesInATreeTurnBufferedPaintingOn) {
    ui::ThemeServices().SetThemesEnabled(false);
    NoDoubleBuffering = false;
    struct TRestore {
        ~TRestore() {
            NoDoubleBuffering = true;
            ui::ThemeServices().SetThemesEnabled(true);
        }
    } restore;
    auto paintWith = [&](bool Tree, bool RowLines) {
        View->Tree = Tree;
        TDBGridOptions o = Grid->Options();
        if (RowLines)
            o.Include(dgRowLines);
        else
            o.Exclude(dgRowLines);
        Grid->SetOptions(o);
        PaintAll();
        return Grid->DoubleBufferedPaint();
    };
    EXPECT_FALSE(paintWith(true, false));
    EXPECT_FALSE(paintWith(false, true));
    EXPECT_TRUE(paintWith(true, true));
    const auto& drawn = Surface()->Records();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Op, TDrawOp::Blit) << "the window gets one copy of the image";
    EXPECT_TRUE(paintWith(false, false));
}

}  // namespace
}  // namespace gridtest
