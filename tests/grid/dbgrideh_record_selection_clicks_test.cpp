// Selecting records by clicking with the modifiers a user holds: Shift takes the range from the
// current record, Ctrl toggles one record, a plain click keeps only the clicked one. Row-select
// grids take it from any cell, others from the indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class RecordSelectionClicksTest : public DBGridTest {
protected:
    void ClickRow(int GridCol, int DataRow, std::vector<uint16_t> Mods = {}) {
        const TRect r = Grid->SingleCellRect(GridCol, Grid->TitleRowCount() + DataRow);
        const TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        for (uint16_t m : Mods) ui::KeyInput(m, true);
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, p.X, p.Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, p.X, p.Y));
        Pump();
        for (uint16_t m : Mods) ui::KeyInput(m, false);
        Pump();
    }
    std::vector<int> SelectedIds() {
        std::vector<int> ids;
        TBookmarkListEh* list = Grid->SelectedRecords();
        const db::TBookmark saved = People.DS->Bookmark();
        for (int i = 0; i < list->Count(); ++i) {
            People.DS->SetBookmark(list->Items(i));
            ids.push_back(F("id")->AsInteger());
        }
        People.DS->SetBookmark(saved);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(RecordSelectionClicksTest, ShiftTakesTheRangeCtrlTogglesAPlainClickKeepsOne) {
    struct TCase {
        const char* Name;
        bool RowSelect;
        int GridCol;  // where the clicks land
    };
    ShowFocused({u"id", u"name"});
    for (const TCase& c : {TCase{"row select, data cell", true, 2}, TCase{"indicator", false, 0}}) {
        SCOPED_TRACE(c.Name);
        TDBGridOptions o = Grid->Options() + TDBGridOptions{dgMultiSelect};
        if (c.RowSelect) o.Include(dgRowSelect);
        Grid->SetOptions(o);
        People.DS->First();

        ClickRow(c.GridCol, 0);
        EXPECT_EQ(SelectedIds(), (std::vector<int>{10}));
        ClickRow(c.GridCol, 2, {ui::VK_SHIFT});
        EXPECT_EQ(SelectedIds(), (std::vector<int>{10, 20, 30}));
        EXPECT_EQ(F("id")->AsInteger(), 30);
        ClickRow(c.GridCol, 1, {ui::VK_CONTROL});
        EXPECT_EQ(SelectedIds(), (std::vector<int>{10, 30}));
        EXPECT_EQ(F("id")->AsInteger(), 20);
        ClickRow(c.GridCol, 1, {ui::VK_CONTROL});
        EXPECT_EQ(SelectedIds(), (std::vector<int>{10, 20, 30}));
        ClickRow(c.GridCol, 1);
        EXPECT_EQ(SelectedIds(), (std::vector<int>{20}));
        // Upward from a selected record: the range is selected too, not toggled off.
        ClickRow(c.GridCol, 0, {ui::VK_SHIFT});
        EXPECT_EQ(SelectedIds(), (std::vector<int>{10, 20}));
        EXPECT_EQ(Grid->MouseState(), msNoneEh);
    }
}

}  // namespace
}  // namespace gridtest
