// The search across all columns at the first and the last record: the cells of the current
// record past the current one are looked at whatever way the record was reached, and a dataset
// without records has no cell to match.
#include <gtest/gtest.h>

#include "controls/grid/DbUtilsEh.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {

class LocateRecordEndsTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name", u"born", u"cid", u"flag"});
        for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(120);
        Form->Show();
        Pump();
    }
    bool Find(const AnsiString& Text, TLocateTextDirectionEh Direction) {
        return DefaultGridLocateText(Grid, u"", Text, lttInAllNodesEh, lmtAnyPartEh, Direction,
                                     ltoAllFieldsEh | ltoMatchFormatEh);
    }
};

TEST_F(LocateRecordEndsTest, TheRestOfTheLastAndFirstRecordIsSearchedAfterMovingThere) {
    // Down from the id of the last record, reached by going to the end: its born date follows.
    People.DS->Last();
    ASSERT_TRUE(People.DS->Eof());
    Grid->SelectDataColumn(0);
    EXPECT_TRUE(Find("2001", ltdDownEh));
    EXPECT_EQ(People.DS->RecNo(), 3);
    EXPECT_EQ(Grid->CurrentColumn(), Col(2));

    // Up from the flag of the first record, reached by going to the start: its name comes before.
    People.DS->First();
    ASSERT_TRUE(People.DS->Bof());
    Grid->SelectDataColumn(4);
    EXPECT_TRUE(Find(Cyr("Анна"), ltdUpEh));
    EXPECT_EQ(People.DS->RecNo(), 1);
    EXPECT_EQ(Grid->CurrentColumn(), Col(1));

    // Past the last cell there is nothing more, and the position stays.
    People.DS->Last();
    Grid->SelectDataColumn(4);
    EXPECT_FALSE(Find("10", ltdDownEh));
    EXPECT_EQ(People.DS->RecNo(), 3);
    EXPECT_EQ(Grid->CurrentColumn(), Col(4));
}

TEST_F(LocateRecordEndsTest, ADatasetWithoutRecordsMatchesNothing) {
    People.DS->First();
    while (!People.DS->IsEmpty()) People.DS->Delete();
    Grid->SelectDataColumn(0);
    // The empty text is part of every cell text, so only the lack of cells can refuse it.
    for (TLocateTextDirectionEh d : {ltdDownEh, ltdUpEh, ltdAllEh}) {
        EXPECT_FALSE(Find("", d)) << int(d);
        EXPECT_FALSE(DefaultGridLocateText(Grid, u"id", "", lttInAllNodesEh, lmtAnyPartEh, d, ltoMatchFormatEh))
            << int(d);
    }
}

// A grid over a record view keeps its place by bookmark alone, so the end flags of the move to the
// last or the first record are still set when the search begins.
class LocateRecordViewEndsTest : public RecordViewTest {};

TEST_F(LocateRecordViewEndsTest, TheRestOfTheLastAndFirstRecordIsSearched) {
    View->Last();
    ASSERT_TRUE(View->Eof());
    Grid->SelectDataColumn(0);
    EXPECT_TRUE(
        DefaultGridLocateText(Grid, u"", Cyr("Опись 40"), lttInAllNodesEh, lmtWholeEh, ltdDownEh, ltoAllFieldsEh));
    EXPECT_EQ(View->RecNo(), 40);
    EXPECT_EQ(Grid->CurrentColumn(), Grid->Columns()->Items(1));

    View->First();
    ASSERT_TRUE(View->Bof());
    Grid->SelectDataColumn(1);
    EXPECT_TRUE(DefaultGridLocateText(Grid, u"", "1", lttInAllNodesEh, lmtWholeEh, ltdUpEh, ltoAllFieldsEh));
    EXPECT_EQ(View->RecNo(), 1);
    EXPECT_EQ(Grid->CurrentColumn(), Grid->Columns()->Items(0));
}

}  // namespace
}  // namespace gridtest
