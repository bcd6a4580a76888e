// Which cell texts the generic text search compares: the shown text or the field's own, the
// search starting after the current cell, the cells of the current record first when every
// column is searched, a search that finds nothing leaving the grid as it was, and the error for a
// field no column shows.
#include <gtest/gtest.h>

#include "controls/grid/DbUtilsEh.h"
#include "framework/ui/Forms.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class LocateCellTextTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name", u"flag"});
        Col(2)->KeyList()->SetCommaText("1,0");
        Col(2)->PickList()->SetCommaText("Yes,No");
        Form->Show();
        Pump();
    }
};

TEST_F(LocateCellTextTest, TheSearchComparesTheShownOrTheFieldsTextFromAfterTheCurrentCell) {
    struct TCase {
        const char* Name;
        const char16_t* Field;
        const char* Text;
        TLocateTextMatchTypeEh Match;
        TLocateTextDirectionEh Direction;
        TLocateTextOptionsEh Options;
        int FromRecNo, FromCol;
        int RecNo, DataCol;  // RecNo 0: not found, where it started
    };
    const TCase cases[] = {
        {"shown text", u"flag", "No", lmtWholeEh, ltdAllEh, ltoMatchFormatEh, 1, 0, 2, 2},
        {"the field's text is not shown", u"flag", "0", lmtWholeEh, ltdAllEh, ltoMatchFormatEh, 1, 0, 0, 0},
        {"the field's own text", u"flag", "0", lmtWholeEh, ltdAllEh, 0, 1, 0, 2, 2},
        {"the shown text is not the field's", u"flag", "No", lmtWholeEh, ltdAllEh, 0, 1, 0, 0, 0},
        {"down starts after the current record", u"id", "10", lmtWholeEh, ltdDownEh, 0, 1, 0, 0, 0},
        {"down finds the next record", u"name", "", lmtAnyPartEh, ltdDownEh, 0, 1, 1, 2, 1},
        {"all columns: the current record's later cells first", u"", "1", lmtWholeEh, ltdDownEh, ltoAllFieldsEh, 1, 0,
         1, 2},
        {"all columns: past the last column to the next record", u"", "20", lmtWholeEh, ltdDownEh, ltoAllFieldsEh, 1, 1,
         2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        People.DS->SetRecNo(c.FromRecNo);
        Grid->SelectDataColumn(c.FromCol);
        const bool found =
            DefaultGridLocateText(Grid, c.Field, c.Text, lttInAllNodesEh, c.Match, c.Direction, c.Options);
        EXPECT_EQ(found, c.RecNo != 0);
        EXPECT_EQ(People.DS->RecNo(), c.RecNo ? c.RecNo : c.FromRecNo);
        EXPECT_EQ(Grid->CurrentColumn(), Col(c.RecNo ? c.DataCol : c.FromCol));
    }
}

// A search that finds nothing leaves the grid as it was: the same record current on the same
// row, the records around it where they were.
TEST_F(LocateCellTextTest, NothingFoundLeavesTheRecordOnItsRow) {
    AddPeople(27);
    Pump();
    People.DS->MoveBy(12);
    Pump();
    People.DS->MoveBy(-3);
    Pump();
    const int top = Grid->RecNoOfDataRow(0);
    const int row = Grid->Row();
    ASSERT_NE(Grid->Row(), Grid->TitleRowCount()) << "the current record stands below the first row";
    ASSERT_EQ(People.DS->RecNo(), 10);
    for (const TLocateTextDirectionEh d : {ltdDownEh, ltdUpEh, ltdAllEh}) {
        SCOPED_TRACE(static_cast<int>(d));
        EXPECT_FALSE(DefaultGridLocateText(Grid, u"", "nowhere", lttInAllNodesEh, lmtAnyPartEh, d, ltoAllFieldsEh));
        Pump();
        EXPECT_EQ(People.DS->RecNo(), 10);
        EXPECT_EQ(Grid->Row(), row);
        EXPECT_EQ(Grid->RecNoOfDataRow(0), top);
    }
}

// The grid's search names the field in its error and puts the screen cursor back all the same.
TEST_F(LocateCellTextTest, AFieldNoColumnShowsIsNamedInTheError) {
    People.DS->First();
    ui::Screen()->SetCursor(ui::crDefault);
    try {
        Grid->LocateText(u"born", "x", lmtWholeEh, ltdDownEh, 0);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Field name 'born' not found");
    }
    EXPECT_EQ(ui::Screen()->Cursor(), ui::crDefault);
    EXPECT_EQ(People.DS->RecNo(), 1);
}

}  // namespace
}  // namespace gridtest
