// The lookup list grid over a record view: the wheel scrolls the view's rows as in the data grid,
// and neither the list's record nor the key moves.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/tree_dataset.h"
#include "tests/support/editorform_fixture.h"

namespace gridtest {
namespace {

using grid::TDBLookupGridEh;
using rtl::Variant;

class LookupRecordViewTest : public editorstest::EditorFormTest {};

TEST_F(LookupRecordViewTest, TheWheelScrollsTheViewsRowsAndLeavesTheKey) {
    auto* view = rtl::Create<TTreeDataSet>(Form);
    view->Tree = false;
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back(TreeNode(("N" + std::to_string(i)).c_str(), 1, 0, 0, "1"));
    OpenOnNodes(view, rows);
    Form->Show();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(view);
    auto* grid = rtl::Create<TDBLookupGridEh>(Form);
    grid->SetBounds(10, 10, 200, 100);
    grid->SetParent(Form);
    grid->SetKeyField("name");
    grid->SetListField("name");
    grid->SetListSource(src);
    grid->SetListRowCount(4);
    grid->SetKeyValue(Variant(AnsiString("N1")));
    Pump();
    ASSERT_TRUE(grid->RecordViewMode());
    const int top = grid->TopRow();
    for (int delta : {-120, 120}) {
        SCOPED_TRACE(delta < 0 ? "down" : "up");
        ui::MouseWheelInput(delta, At(grid, 20, 30));
        Pump();
        EXPECT_EQ(view->RecNo(), 1) << "the record stays";
        EXPECT_EQ(grid->KeyValue(), Variant(AnsiString("N1")));
        EXPECT_EQ(grid->TopRow(), delta < 0 ? top + 1 : top) << "the rows scroll";
    }
    grid->SetListSource(nullptr);
}

}  // namespace
}  // namespace gridtest
