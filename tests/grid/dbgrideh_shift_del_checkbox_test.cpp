// Shift+Del on a check-box cell: with nothing to cut it empties the cell as Del does; after
// cutting the selected records the record that becomes current keeps its value.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class ShiftDelCheckBoxTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        ShowFocused({u"id", u"flag"});
        Col(1)->SetCheckboxes(true);
        Col(1)->KeyList()->SetCommaText("1,0");
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        Grid->SetEditActions(TDBGridEhEditActions{geaCutEh, geaCopyEh, geaDeleteEh});
        Grid->SetCol(Grid->DataToGridCol(1));
        Pump();
        ui::Application()->MessageBoxHandler = [](const AnsiString&, const AnsiString&, unsigned) { return ui::IDOK; };
    }
    void TearDown() override {
        ui::Application()->MessageBoxHandler = nullptr;
        DBGridUserTest::TearDown();
    }
};

TEST_F(ShiftDelCheckBoxTest, EmptiesTheCellWhenNothingIsCut) {
    KeyWith(ui::VK_SHIFT, ui::VK_DELETE);
    EXPECT_TRUE(F("flag")->IsNull());
    People.DS->Post();
    People.DS->First();
    EXPECT_TRUE(F("flag")->IsNull()) << "the emptied cell is what the record keeps";
}

TEST_F(ShiftDelCheckBoxTest, CutRecordsLeaveTheNextRecordsCellAlone) {
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    ASSERT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    KeyWith(ui::VK_SHIFT, ui::VK_DELETE);
    ASSERT_EQ(People.DS->RecordCount(), 2) << "the selected record is cut";
    EXPECT_EQ(F("id")->AsInteger(), 20);
    EXPECT_EQ(F("flag")->AsString(), "0");
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
}

}  // namespace
}  // namespace gridtest
