// The tree levels a record view in tree mode draws at the left of the first column: which line
// element each level gets, the row lines painted over and the dividing line, and the mirrored
// press test of a right-to-left grid.
#include <gtest/gtest.h>

#include <tuple>

#include "controls/editors/ToolCtrlsEh.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/tree_dataset.h"

namespace gridtest {
namespace {

using ui::TDrawRecord;

// A tree view whose row-line level limit the test sets.
class TLimitedTreeDataSet : public TTreeDataSet {
    RTL_CLASS(TLimitedTreeDataSet, TTreeDataSet)
public:
    using TTreeDataSet::TTreeDataSet;
    int Limit = -1;
    int RowLinesLevelLimit() override { return Limit; }
};

// A grid that says it is mirrored.
class TMirroredGridEh : public TDBGridTestEh {
    RTL_CLASS(TMirroredGridEh, TDBGridTestEh)
public:
    using TDBGridTestEh::TDBGridTestEh;
    bool Mirrored = false;
    bool UsesRightToLeftAlignment() const override { return Mirrored; }
};

// What one drawing left on a recording surface, in a form that compares.
using TShape = std::tuple<int, int, int, int, int, std::vector<ui::TPoint>, uint32_t, uint32_t>;
std::vector<TShape> Shapes(const ui::TRecordingSurface& S) {
    std::vector<TShape> out;
    for (const TDrawRecord& r : S.Records())
        out.emplace_back(static_cast<int>(r.Op), r.Rect.Left, r.Rect.Top, r.Rect.Right, r.Rect.Bottom, r.Points,
                         static_cast<uint32_t>(r.Brush.Color), static_cast<uint32_t>(r.Pen.Color));
    return out;
}

class TreeIndentTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Grid->Free();
        Grid = Mirrored = rtl::Create<TMirroredGridEh>(Form);
        Grid->SetBounds(10, 10, 300, 200);
        Grid->SetParent(Form);
        View = rtl::Create<TLimitedTreeDataSet>(Form);
        // A (open) > A1 (open) > A1a; A > A2 (closed, last); B (closed); D (open, last) > D1, D2.
        OpenOnNodes(View, {TreeNode("A", 1, 1, 1, "1"), TreeNode("A1", 2, 1, 1, "11"), TreeNode("A1a", 3, 0, 0, "110"),
                           TreeNode("A2", 2, 1, 0, "10"), TreeNode("B", 1, 1, 0, "1"), TreeNode("D", 1, 1, 1, "0"),
                           TreeNode("D1", 2, 0, 0, "01"), TreeNode("D2", 2, 0, 0, "00")});
        auto* src = rtl::Create<db::TDataSource>(Form);
        src->SetDataSet(View);
        Grid->Columns()->Add()->SetFieldName(u"name");
        Grid->Columns()->Add()->SetFieldName(u"level");
        Grid->SetDataSource(src);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        Grid->SetDataSource(nullptr);
        DBGridTest::TearDown();
    }
    TMirroredGridEh* Mirrored = nullptr;
    TLimitedTreeDataSet* View = nullptr;
};

TEST_F(TreeIndentTest, EachLevelGetsItsLineElementAndRowLinesArePaintedOver) {
    struct TCase {
        const char* Node;
        std::vector<int> Kinds;  // per level; -1: the level is only filled
    } cases[] = {
        {"A", {0}}, {"A1", {9, 0}}, {"A1a", {9, 9, 7}}, {"A2", {9, 4}},
        {"B", {3}}, {"D", {1}},     {"D1", {-1, 6}},    {"D2", {-1, 7}},
    };
    const TRect area{40, 20, 140, 38};
    for (const bool rowLines : {false, true}) {
        TDBGridOptions o = Grid->Options();
        if (rowLines)
            o.Include(dgRowLines);
        else
            o.Exclude(dgRowLines);
        Grid->SetOptions(o);
        for (const int limit : {-1, 2}) {
            View->Limit = limit;
            for (size_t i = 0; i < std::size(cases); ++i) {
                const TCase& c = cases[i];
                SCOPED_TRACE(testing::Message() << c.Node << " row lines " << rowLines << " limit " << limit);
                View->SetRecNo(static_cast<int>(i) + 1);
                const bool phase = (Grid->DefaultDataRowHeight() & 1) && (Grid->TopRow() & 1);
                ui::TRecordingSurface drawn, expected;
                ui::TCanvas canvas(&drawn), reference(&expected);
                canvas.Brush()->SetColor(ui::clAqua);
                reference.Brush()->SetColor(ui::clAqua);
                Grid->DrawTreeIndent(&canvas, area, 1);
                const int levels = static_cast<int>(c.Kinds.size());
                for (int l = 1; l <= levels; ++l) {
                    TRect cell{area.Left + 18 * (l - 1), area.Top, area.Left + 18 * l, area.Bottom};
                    if (rowLines && (l == 1 || limit < 0 || l < limit)) ++cell.Bottom;
                    reference.FillRect(cell);
                    const int kind = c.Kinds[static_cast<size_t>(l - 1)];
                    if (kind >= 0) editors::DrawTreeLinesElement(&reference, cell, kind, false, 1, 1, phase);
                }
                if (rowLines) {
                    reference.Pen()->SetColor(ui::TColor(0xC0C0C0));
                    reference.MoveTo(area.Left + 18 * levels - 1, area.Bottom);
                    reference.LineTo(area.Left + 18 * levels - 1, area.Top - 2);
                }
                EXPECT_EQ(Shapes(drawn), Shapes(expected));
                // Without flag bit 0 the row lines are left alone.
                drawn.Clear();
                Grid->DrawTreeIndent(&canvas, area, 0);
                int below = 0;
                for (const TDrawRecord& r : drawn.Records()) below += r.Rect.Bottom > area.Bottom;
                EXPECT_EQ(below, 0);
            }
        }
    }
    // Outside tree mode nothing is drawn.
    View->Tree = false;
    ui::TRecordingSurface drawn;
    ui::TCanvas canvas(&drawn);
    Grid->DrawTreeIndent(&canvas, area, 1);
    EXPECT_TRUE(drawn.Records().empty());
}

// A mirrored grid measures a press from the cell's right edge and offsets the expander box.
TEST_F(TreeIndentTest, AMirroredGridTakesPressesFromTheRightEdge) {
    View->SetRecNo(1);
    const int top = Grid->TitleRowCount();
    const TRect cell = Grid->SingleCellRect(Grid->FixedCols(), top);
    EXPECT_TRUE(Grid->TreeAreaMouseDown(cell.Left + 5, cell.Top + 2, true));
    EXPECT_FALSE(Grid->TreeAreaMouseDown(cell.Right - 5, cell.Top + 2, true));
    Mirrored->Mirrored = true;
    EXPECT_FALSE(Grid->TreeAreaMouseDown(cell.Left + 5, cell.Top + 2, true));
    EXPECT_TRUE(Grid->TreeAreaMouseDown(cell.Right - 5, cell.Top + 2, true));
    View->ToggleResult = 0;
    EXPECT_TRUE(Grid->TreeAreaMouseDown(cell.Right - 5, cell.Top + 2));
    EXPECT_EQ(View->Toggles, (std::vector<std::pair<int, bool>>{{0, false}}));

    // The expander box moves a pixel toward the mirrored side.
    ui::TRecordingSurface drawn, plain;
    ui::TCanvas canvas(&drawn), reference(&plain);
    Grid->DrawTreeIndent(&canvas, TRect{0, 0, 18, 18}, 0);
    const bool phase = (Grid->DefaultDataRowHeight() & 1) && (Grid->TopRow() & 1);
    reference.FillRect(TRect{0, 0, 18, 18});
    editors::DrawTreeLinesElement(&reference, TRect{0, 0, 18, 18}, 0, true, 1, 1, phase);
    EXPECT_EQ(Shapes(drawn), Shapes(plain));
}

}  // namespace
}  // namespace gridtest
