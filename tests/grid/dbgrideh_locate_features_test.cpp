// The generic text search over the people of the grid fixture: where a search without a field
// name starts, stopping on a waiting Esc, an inactive dataset, the cells of the first and the last
// record past the current one whatever way the record was reached, a dataset without records;
// and which registered dataset features a dataset class finds.
#include <gtest/gtest.h>

#include "controls/grid/DbUtilsEh.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {

class LocateTextTest : public DBGridTest {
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

TEST_F(LocateTextTest, RowSelectWithoutAFieldNameSearchesTheFirstShownColumn) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    Grid->SetLeftCol(Grid->DataToGridCol(1));
    ASSERT_EQ(Grid->LeftCol(), Grid->DataToGridCol(1));
    People.DS->First();
    // Борис is in the name column, the first one on screen; id is scrolled away to the left.
    EXPECT_TRUE(DefaultGridLocateText(Grid, u"", Cyr("Борис"), lttInAllNodesEh, lmtWholeEh, ltdDownEh, 0));
    EXPECT_EQ(People.DS->RecNo(), 2);
    People.DS->First();
    EXPECT_FALSE(DefaultGridLocateText(Grid, u"", "30", lttInAllNodesEh, lmtWholeEh, ltdDownEh, 0));
    EXPECT_EQ(People.DS->RecNo(), 1) << "not found: the position is restored";

    // A frozen column is shown first, whatever the scrolling.
    Grid->SetFrozenCols(1);
    Pump();
    People.DS->First();
    EXPECT_TRUE(DefaultGridLocateText(Grid, u"", "30", lttInAllNodesEh, lmtWholeEh, ltdDownEh, 0));
    EXPECT_EQ(People.DS->RecNo(), 3);
}

TEST_F(LocateTextTest, AWaitingEscStopsASearchThatAsksForIt) {
    People.DS->First();
    ASSERT_TRUE(Grid->HandleAllocated());
    ui::PostMessage(Grid->Handle(), ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
    EXPECT_FALSE(DefaultGridLocateText(Grid, u"id", "30", lttInAllNodesEh, lmtWholeEh, ltdDownEh, ltoStopOnEscape));
    EXPECT_EQ(People.DS->RecNo(), 1);
    // The Esc was only looked at: it is still waiting, and a search that does not ask ignores it.
    EXPECT_TRUE(DefaultGridLocateText(Grid, u"id", "30", lttInAllNodesEh, lmtWholeEh, ltdDownEh, 0));
    EXPECT_EQ(People.DS->RecNo(), 3);
    ui::TMsg m;
    EXPECT_TRUE(ui::PeekMessage(m, Grid->Handle(), ui::WM_KEYDOWN, ui::WM_KEYDOWN, ui::PM_REMOVE));
}

TEST_F(LocateTextTest, AllStartsAtTheFirstRecordAndUpAcrossColumnsEndsARecordAtItsLastColumn) {
    People.DS->Last();
    Grid->SelectDataColumn(4);
    EXPECT_TRUE(DefaultGridLocateText(Grid, u"", "10", lttInAllNodesEh, lmtWholeEh, ltdAllEh, ltoAllFieldsEh));
    EXPECT_EQ(People.DS->RecNo(), 1);
    EXPECT_EQ(Grid->CurrentColumn(), Col(0)) << "from the first column, not the current one";

    // Up from the first column of the third record, the first cell looked at (any text matches
    // the empty one) is the second record's last column.
    People.DS->Last();
    Grid->SelectDataColumn(0);
    EXPECT_TRUE(DefaultGridLocateText(Grid, u"", "", lttInAllNodesEh, lmtAnyPartEh, ltdUpEh, ltoAllFieldsEh));
    EXPECT_EQ(People.DS->RecNo(), 2);
    EXPECT_EQ(Grid->CurrentColumn(), Col(4));
}

TEST_F(LocateTextTest, AnInactiveDatasetFindsNothing) {
    People.DS->Close();
    EXPECT_FALSE(DefaultGridLocateText(Grid, u"id", "10", lttInAllNodesEh, lmtWholeEh, ltdAllEh, 0));
    EXPECT_FALSE(DefaultGridLocateText(nullptr, u"id", "10", lttInAllNodesEh, lmtWholeEh, ltdAllEh, 0));
}

class TTaggedFeatures : public TDatasetFeaturesEh {
    RTL_CLASS(TTaggedFeatures, TDatasetFeaturesEh)
public:
    int Tag = 0;
};

TEST_F(LocateTextTest, TheNearestRegisteredAncestorsFeaturesServeADataset) {
    const AnsiString own = People.DS->ClassName();
    const rtl::ClassRef* parent = People.DS->ClassType()->ClassParent();
    ASSERT_NE(parent, nullptr);
    const AnsiString base = parent->ClassName();
    EXPECT_EQ(FeaturesForDataSet(People.DS.get()), nullptr);
    auto* near = rtl::Create<TTaggedFeatures>();
    near->Tag = 1;
    auto* far = rtl::Create<TTaggedFeatures>();
    far->Tag = 2;
    // Registered nearest first, then the ancestor under its name in other letter case: the
    // distance decides, not the order.
    RegisterDatasetFeaturesEh(own, near);
    RegisterDatasetFeaturesEh(rtl::AnsiLowerCase(base), far);
    EXPECT_EQ(FeaturesForDataSet(People.DS.get()), near);
    EXPECT_EQ(FeaturesForClass(parent), far);
    EXPECT_THROW(RegisterDatasetFeaturesEh(rtl::AnsiUpperCase(own), rtl::Create<TTaggedFeatures>()), rtl::Exception);
    UnregisterDatasetFeaturesEh(own);
    EXPECT_EQ(FeaturesForDataSet(People.DS.get()), far);
    UnregisterDatasetFeaturesEh(base);
    EXPECT_EQ(FeaturesForDataSet(People.DS.get()), nullptr);
}

// Registered for the dataset's class, a features object sorts, filters and searches for the grid
// in place of the center's own defaults; once it is gone the generic search serves again.
class TRecordingFeatures : public TDatasetFeaturesEh {
    RTL_CLASS(TRecordingFeatures, TDatasetFeaturesEh)
public:
    explicit TRecordingFeatures(std::vector<std::string>* Log) : Calls(Log) {}
    bool LocateText(TCustomDBGridEh*, const WideString& FieldName, TLocateTextTreeFindRangeEh Range,
                    TLocateTextMatchTypeEh, TLocateTextDirectionEh, TLocateTextOptionsEh,
                    const AnsiString& Text) override {
        Calls->push_back("locate " + Text + " in " + rtl::WideToAnsi(FieldName) + " " + std::to_string(Range));
        return true;
    }
    void ApplySorting(TCustomDBGridEh* G, db::TDataSet* DS, bool Active) override {
        Calls->push_back(std::string("sort") + (G && DS && Active ? "" : "?"));
    }
    void ApplyFilter(TCustomDBGridEh* G, db::TDataSet* DS, bool Active) override {
        Calls->push_back(std::string("filter") + (G && DS && Active ? "" : "?"));
    }
    std::vector<std::string>* Calls;
};

TEST_F(LocateTextTest, RegisteredFeaturesSortFilterAndSearchInsteadOfTheDefaults) {
    ASSERT_NE(Grid->Center(), nullptr);
    std::vector<std::string> calls;
    RegisterDatasetFeaturesEh(People.DS->ClassName(), rtl::Create<TRecordingFeatures>(&calls));
    {
        const rtl::TScopeExit unregister([&] { UnregisterDatasetFeaturesEh(People.DS->ClassName()); });
        People.DS->First();
        Grid->DefaultApplySorting();
        Grid->DefaultApplyFilter();
        EXPECT_TRUE(Grid->LocateText(u"name", "nowhere", lmtWholeEh, ltdAllEh, 0, lttInCurrentNodeEh));
        EXPECT_EQ(People.DS->RecNo(), 1) << "the features object searched, not the generic search";
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"sort", "filter", "locate nowhere in name 3"}));
    EXPECT_FALSE(Grid->LocateText(u"name", "nowhere", lmtWholeEh, ltdAllEh, 0, lttInCurrentNodeEh));
    EXPECT_TRUE(Grid->LocateText(u"name", Cyr("Борис"), lmtWholeEh, ltdAllEh, 0));
    EXPECT_EQ(People.DS->RecNo(), 2);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(LocateTextTest, TheRestOfTheLastAndFirstRecordIsSearchedAfterMovingThere) {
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

TEST_F(LocateTextTest, ADatasetWithoutRecordsMatchesNothing) {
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
