// The middle button over the data grid: it moves to the record and column it lands on like any
// press, but the grid holds no mouse for it, so the press goes no further.
#include <gtest/gtest.h>

#include <vector>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class MiddlePressTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        ShowFocused({u"id", u"name", u"born"});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        Grid->OnMouseDown = [this](rtl::TObject*, ui::TMouseButton B, ui::TShiftState, int, int) {
            Downs.push_back(B);
        };
        People.DS->First();
        Pump();
    }
    std::vector<ui::TMouseButton> Downs;
};

TEST_F(MiddlePressTest, AMiddlePressMovesToItsCellWithoutSelectingOrReportingThePress) {
    ASSERT_EQ(F("id")->AsInteger(), 10);
    const TPoint p = InCell(Grid->DataToGridCol(1), 1);
    Mouse(ui::WM_MBUTTONDOWN, p);
    EXPECT_EQ(F("id")->AsInteger(), 20);
    EXPECT_EQ(Grid->Col(), Grid->DataToGridCol(1));
    EXPECT_TRUE(Downs.empty());
    EXPECT_FALSE(Grid->MouseCapture());
    // Dragging with it selects nothing.
    Mouse(ui::WM_MOUSEMOVE, InCell(Grid->DataToGridCol(2), 2));
    Mouse(ui::WM_MBUTTONUP, InCell(Grid->DataToGridCol(2), 2));
    EXPECT_EQ(F("id")->AsInteger(), 20);
    EXPECT_EQ(Grid->SelectionType(), gstNon);

    // A left press on the same grid is reported.
    Click(InCell(Grid->DataToGridCol(0), 0));
    EXPECT_EQ(Downs, (std::vector<ui::TMouseButton>{ui::mbLeft}));
}

}  // namespace
}  // namespace gridtest
