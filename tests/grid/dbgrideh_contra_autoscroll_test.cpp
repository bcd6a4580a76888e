// A drag that reaches the columns kept at the right edge: they lie beyond the area the current
// cell and the selection scroll through, so the grid scrolls towards them and stops at the last
// scrollable column.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class ContraAutoScrollTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        ShowFocused({u"id", u"name", u"born", u"cid", u"flag"});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        for (int i = 0; i < 5; ++i) Col(i)->SetWidth(70);
        Grid->SetContraColCount(1);
        Pump();
        ASSERT_EQ(Grid->ColCount(), 5);  // indicator and four scrollable columns; "flag" at the edge
        ASSERT_EQ(Grid->LeftCol(), 1);
    }
    TPoint InContra(int Y) {
        const TRect r = Grid->SingleCellRect(5, 0);
        return {(r.Left + r.Right) / 2, Y};
    }
    void Press(TPoint P) {
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, P);
    }
    void Tick() {
        Clock.Advance(200);
        Pump();
    }
};

TEST_F(ContraAutoScrollTest, ADataDragOverTheEdgeColumnScrollsToTheLastScrollableColumn) {
    Press(InCell(1, 0));
    ASSERT_EQ(Grid->MouseState(), msRectSelectingEh);
    Mouse(ui::WM_MOUSEMOVE, InContra(InCell(1, 0).Y));
    EXPECT_TRUE(Grid->AutoScrollTimerOn());
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_EQ(Grid->Col(), 4) << "the current cell goes no further than the last scrollable column";
    EXPECT_GT(Grid->LeftCol(), 1);
    const TRect last = Grid->SingleCellRect(4, Grid->TitleRowCount());
    EXPECT_FALSE(last.IsEmpty());
    EXPECT_LE(last.Right, Grid->SingleCellRect(5, Grid->TitleRowCount()).Left) << "shown whole before the edge";
    Mouse(ui::WM_LBUTTONUP, InContra(InCell(1, 0).Y));
    EXPECT_FALSE(Grid->AutoScrollTimerOn());
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    EXPECT_EQ(rect->LeftCol(), 0);
    EXPECT_EQ(rect->RightCol(), 3);
}

TEST_F(ContraAutoScrollTest, AColumnSelectionDraggedOverTheEdgeColumnTakesTheScrolledColumns) {
    const TRect title = Grid->SingleCellRect(1, 0);
    const TPoint band{(title.Left + title.Right) / 2, title.Bottom - 2};
    Mouse(ui::WM_MOUSEMOVE, band);
    Press(band);
    ASSERT_EQ(Grid->MouseState(), msColSelectingEh);
    Mouse(ui::WM_MOUSEMOVE, InContra(band.Y));
    for (int i = 0; i < 6; ++i) Tick();
    Mouse(ui::WM_LBUTTONUP, InContra(band.Y));
    TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
    ASSERT_EQ(cols->Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cols->Items(i), Col(i));
}

}  // namespace
}  // namespace gridtest
