// A resize that arrives while the grid holds its updates back (a press moving the record, whose
// scroll handler lays the form out again) is applied once the press is over.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridHeldResizeTest : public DBGridTest {
protected:
    std::vector<int> Widths() {
        std::vector<int> w;
        for (int i = 0; i < Grid->ColCount(); ++i) w.push_back(Grid->ColWidths(i));
        return w;
    }
};

TEST_F(GridHeldResizeTest, AResizeDuringAPressIsAppliedWhenThePressEnds) {
    struct Case {
        const char* What;
        bool AutoFit;
        int Width, Height;
    };
    const Case cases[] = {
        {"fitted columns, the grid made wider", true, 420, 150},
        {"plain columns, the grid made taller", false, 300, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (int i = 0; i < 20; ++i) {
            People.DS->Append();
            F("id")->SetAsInteger(100 + i);
            People.DS->Post();
        }
        Grid->SetAutoFitColWidths(c.AutoFit);
        ShowFocused({u"id", u"name", u"born"});
        People.DS->First();
        Pump();
        const std::vector<int> before = Widths();
        const int rowsBefore = Grid->DataRowCount();

        People.DS->AfterScroll = [&](db::TDataSet*) { Grid->SetBounds(10, 10, c.Width, c.Height); };
        const TRect r = Grid->SingleCellRect(2, Grid->TitleRowCount() + 2);
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, r.Left + 5, r.Top + 3));
        Pump();
        People.DS->AfterScroll = nullptr;
        ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, r.Left + 5, r.Top + 3));
        Pump();
        ASSERT_EQ(Grid->Width(), c.Width);
        ASSERT_EQ(Grid->Height(), c.Height);

        const std::vector<int> afterPress = Widths();
        const int rowsAfterPress = Grid->DataRowCount();
        // What the grid shows once laid out again from scratch at the new size.
        Grid->LinkLayoutChanged();
        Pump();
        EXPECT_EQ(afterPress, Widths());
        EXPECT_EQ(rowsAfterPress, Grid->DataRowCount());
        if (c.AutoFit)
            EXPECT_NE(afterPress, before);
        else
            EXPECT_GT(rowsAfterPress, rowsBefore);

        Grid->SetDataSource(nullptr);
        Grid->Columns()->Clear();
        Grid->SetBounds(10, 10, 300, 150);
        Pump();
    }
}

}  // namespace
}  // namespace gridtest
