// The record-select cursor over the indicator points into the rows from the side the indicator
// stands on: rightwards in a grid read left to right, leftwards in one read right to left.
#include <gtest/gtest.h>

#include <string>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class TSidedGridEh : public TDBGridEh {
    RTL_CLASS(TSidedGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    bool UsesRightToLeftAlignment() const override { return RightToLeft; }
    bool RightToLeft = false;
};

class RecordSelectCursorSideTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Sided = rtl::Create<TSidedGridEh>(Form);
        Sided->SetBounds(10, 170, 300, 150);
        Sided->SetParent(Form);
        for (const char16_t* n : {u"id", u"name"}) Sided->Columns()->Add()->SetFieldName(n);
        Sided->SetDataSource(Src);
        Sided->SetOptions(Sided->Options() + TDBGridOptions{dgMultiSelect});
        Form->Show();
        Pump();
        Sided->SetFocus();
        Pump();
    }
    ui::TCursor CursorAt(int GridCol, int GridRow) {
        const TRect r = Sided->SingleCellRect(GridCol, GridRow);
        ui::MouseInput(ui::WM_MOUSEMOVE, At(Sided, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        Pump();
        return ui::GetCursorShape();
    }
    TSidedGridEh* Sided = nullptr;
};

TEST_F(RecordSelectCursorSideTest, TheIndicatorCursorPointsAwayFromTheIndicatorsSide) {
    struct TCase {
        bool RightToLeft;
        ui::TCursor Expected;
    };
    for (const TCase& c : {TCase{false, crRightCurEh}, TCase{true, crLeftCurEh}}) {
        SCOPED_TRACE(c.RightToLeft ? "right to left" : "left to right");
        Sided->RightToLeft = c.RightToLeft;
        const int firstData = Sided->TitleRowCount();
        EXPECT_EQ(CursorAt(0, firstData + 1), c.Expected);
        // Only the indicator of a data row selects records: its title cell and the data cells do not.
        const ui::TCursor title = CursorAt(0, 0);
        EXPECT_NE(title, crRightCurEh);
        EXPECT_NE(title, crLeftCurEh);
        const ui::TCursor data = CursorAt(1, firstData + 1);
        EXPECT_NE(data, crRightCurEh);
        EXPECT_NE(data, crLeftCurEh);
    }
}

}  // namespace
}  // namespace gridtest
