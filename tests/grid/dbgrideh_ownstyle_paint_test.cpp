// A grid given a style object of its own paints by it, not by the process-wide one: the focus
// frame of the current cell, and the colour of a selected row's tree levels.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Themes.h"
#include "tests/grid/grid_paint_fixture.h"
#include "tests/grid/tree_dataset.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

// Paints selected data cells in one colour of its own.
class TLimeStyle : public TDBGridEhStyle {
    RTL_CLASS(TLimeStyle, TDBGridEhStyle)
public:
    // The base result decides first, and its false is returned unchanged, so lime replaces only a
    // background the base has already chosen to highlight. This lets the paint tests tell the
    // grid's own style apart from the shared one.
    bool GetDataCellHighlight(TCustomDBGridEh* Grid, int ACol, int ARow, int DataCol, int DataRow,
                              TGridDrawState& State, ui::TFont* Font, ui::TColor& Background) override {
        if (!TDBGridEhStyle::GetDataCellHighlight(Grid, ACol, ARow, DataCol, DataRow, State, Font, Background))
            return false;
        Background = ui::clLime;
        return true;
    }
};

class OwnStylePaintTest : public DBGridPaintTest {
protected:
    void SetUp() override {
        DBGridPaintTest::SetUp();
        // A fresh TLimeStyle for each test, owned by the fixture.
        Own.reset(rtl::Create<TLimeStyle>());
        Form->SetBounds(0, 0, 800, 400);
        Grid->SetBounds(10, 10, 700, 200);
    }
    void TearDown() override {
        // Cases switch the shared style's focus frame off, and that style outlives the test, so it
        // is turned back on here.
        CurrentGridStyle()->SetDrawFocusFrame(true);
        DBGridPaintTest::TearDown();
    }
    rtl::TOwnedPtr<TLimeStyle> Own;
};

TEST_F(OwnStylePaintTest, TheFocusFrameFollowsTheGridsOwnStyle) {
    Bind({u"id", u"name"});
    ShowRows(3);
    Grid->SetFocus();
    Pump();
    Grid->SetCol(1);
    struct TCase {
        const char* Name;
        TDBGridEhStyle* GridStyle;
        bool OwnFrame, SharedFrame;
        size_t Frames;
    };
    // The frame count follows the style the grid uses. With its own style, OwnFrame decides. With
    // the shared style, SharedFrame decides. With no style, one frame is drawn even though both
    // flags are false.
    const TCase cases[] = {
        {"own style without the frame, the shared one with it", Own.get(), false, true, 0},
        {"own style with the frame, the shared one without it", Own.get(), true, false, 1},
        {"the shared style without the frame", CurrentGridStyle(), true, false, 0},
        {"no style at all", nullptr, false, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetStyle(c.GridStyle);
        // Both flags are set on every pass, so only the style chosen for the grid can explain the
        // count.
        Own->SetDrawFocusFrame(c.OwnFrame);
        CurrentGridStyle()->SetDrawFocusFrame(c.SharedFrame);
        PaintAll();
        ASSERT_TRUE(Grid->Focused());
        EXPECT_EQ(Surface()->OfKind(TDrawOp::FocusRect).size(), c.Frames);
    }
}

TEST_F(OwnStylePaintTest, ASelectedRowsTreeLevelsTakeTheGridsOwnStyleColour) {
    auto* ds = rtl::Create<TTreeDataSet>(Form);
    OpenOnNodes(ds, {TreeNode("A", 1, 1, 1, "0"), TreeNode("A1", 2, 0, 0, "00")});
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(ds);
    Grid->Columns()->Add()->SetFieldName(u"name");
    Grid->SetDataSource(src);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetStyle(Own.get());
    ShowRows(2);
    ds->First();
    // dgMultiSelect, set above, lets the current row A be marked as selected before painting.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    PaintAll();
    // The selected row A: its one level and its text cell are lime.
    const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
    TRect cell = Grid->SingleCellRect(1, Grid->TitleRowCount());
    cell = TRect{cell.Left + o.X, cell.Top + o.Y, cell.Right + o.X, cell.Bottom + o.Y};
    std::vector<ui::TColor> levels;
    // Tree levels show up as 18-pixel-wide fills starting at the cell's left and top. The last one
    // must carry the own style's lime.
    for (const TDrawRecord* f : Surface()->OfKind(TDrawOp::FillRect))
        if (f->Rect.Width() == 18 && f->Rect.Top == cell.Top && f->Rect.Left == cell.Left)
            levels.push_back(ui::TColor(ui::ColorToRGB(f->Brush.Color)));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), ui::TColor(ui::ColorToRGB(ui::clLime)));
    // The grid drops its link to the tree dataset before the test ends.
    Grid->SetDataSource(nullptr);
}

}  // namespace
}  // namespace gridtest
