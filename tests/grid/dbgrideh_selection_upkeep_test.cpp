// How the grid's selection and column defaults keep up with the grid: columns deleted or moved,
// records unmarked, the selection event, and which default changes rebuild the layout.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class SelectionUpkeepTest : public DBGridTest {
protected:
    std::vector<int> Listed() {
        TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
        std::vector<int> r;
        for (int i = 0; i < cols->Count(); ++i) r.push_back(cols->Items(i)->Index());
        return r;
    }
};

TEST_F(SelectionUpkeepTest, ColumnSelectionFollowsDeletedAndMovedColumns) {
    Bind({u"id", u"name", u"born", u"cid", u"flag"});
    TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
    cols->Select(Col(1), false);
    cols->Select(Col(3), true);
    cols->Select(Col(4), true);
    TColumnEh* name = Col(1);
    // The last column moves to the front: the list stays in index order.
    Col(4)->SetIndex(0);
    EXPECT_EQ(Listed(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(cols->Items(1), name);
    // A deleted column leaves the list.
    name->Free();
    EXPECT_EQ(Listed(), (std::vector<int>{0, 3}));
    EXPECT_EQ(Grid->SelectionType(), gstColumns);
}

// While column updates hold the layout back, a deleted column still leaves the selection at once:
// clearing or extending then never reaches the freed column.
TEST_F(SelectionUpkeepTest, ColumnsDeletedWhileUpdatesAreHeldLeaveTheSelectionAtOnce) {
    ShowFocused({u"id", u"name", u"born"});
    TDBGridEhSelectionCols* cols = Grid->Selection()->Columns();
    cols->Select(Col(0), false);
    cols->Select(Col(1), true);
    Grid->Columns()->BeginUpdate();
    Col(1)->Free();
    EXPECT_EQ(Listed(), (std::vector<int>{0}));
    EXPECT_EQ(cols->AnchorColumn(), nullptr);
    // Without the anchor the extension starts at the column given.
    cols->Extend(Col(1));
    EXPECT_EQ(Listed(), (std::vector<int>{0, 1}));
    Col(0)->Free();
    Grid->Selection()->Clear();
    Grid->Columns()->EndUpdate();
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(cols->Count(), 0);
}

TEST_F(SelectionUpkeepTest, SelectionEventAndFallingBackToNothing) {
    Bind({u"id", u"name"});
    int events = 0;
    Grid->OnSelectionChanged = [&](rtl::TObject* Sender) {
        EXPECT_EQ(Sender, Grid);
        ++events;
    };
    Grid->Selection()->Columns()->Toggle(Col(0));
    EXPECT_EQ(events, 1);
    Grid->Selection()->Clear();
    EXPECT_EQ(events, 2);
    // Unmarking the last marked record ends the record selection.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    ASSERT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    Grid->SelectedRecords()->SetCurrentRowSelected(false);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    // Closing the data closes the selection too.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    People.DS->Close();
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
}

// Whatever kind of selection goes, the grid's handler hears of it and finds nothing selected
// afterwards; select-all has no list to empty, yet its end is a change like the others.
TEST_F(SelectionUpkeepTest, EmptyingAnyKindOfSelectionTellsTheHandler) {
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Bind({u"id", u"name"});
    TDBGridEhSelection* sel = Grid->Selection();
    People.DS->First();
    const db::TBookmark first = People.DS->GetBookmark();
    People.DS->Next();
    const db::TBookmark second = People.DS->GetBookmark();
    const struct {
        const char* Name;
        std::function<void()> Make;
        TDBGridEhSelectionType Kind;
    } cases[] = {
        {"records", [&] { Grid->SelectedRecords()->SetCurrentRowSelected(true); }, gstRecordBookmarks},
        {"block",
         [&] {
             sel->Rect()->Select(0, first, false);
             sel->Rect()->Select(1, second, true);
         },
         gstRectangle},
        {"columns", [&] { sel->Columns()->Toggle(Col(1)); }, gstColumns},
        {"all", [&] { sel->SelectAll(); }, gstAll},
    };
    int events = 0;
    Grid->OnSelectionChanged = [&](rtl::TObject*) { ++events; };
    for (const auto& c : cases) {
        c.Make();
        ASSERT_EQ(Grid->SelectionType(), c.Kind) << c.Name;
        events = 0;
        sel->Clear();
        EXPECT_GE(events, 1) << c.Name;
        EXPECT_EQ(Grid->SelectionType(), gstNon) << c.Name;
        // Nothing left to empty: nothing to tell.
        events = 0;
        sel->Clear();
        EXPECT_EQ(events, 0) << c.Name;
    }
    Grid->OnSelectionChanged = nullptr;
}

// A grid that always shows its editor shows it again once the selection is gone.
TEST_F(SelectionUpkeepTest, ClearingBringsTheAlwaysShownEditorBack) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing, dgAlwaysShowEditor});
    Pump();
    Grid->Selection()->Columns()->Select(Col(1), false);
    Grid->SetEditorMode(false);
    ASSERT_FALSE(Grid->EditorMode());
    Grid->Selection()->Clear();
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_TRUE(Grid->EditorMode());
}

class LayoutCountingGrid : public TDBGridEh {
    RTL_CLASS(LayoutCountingGrid, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    void LinkLayoutChanged() override {
        ++Layouts;
        TDBGridEh::LinkLayoutChanged();
    }
    int Layouts = 0;
};

TEST_F(SelectionUpkeepTest, TitleDefaultsRebuildTheLayoutOnlyForShape) {
    auto* g = rtl::Create<LayoutCountingGrid>(Form);
    TColumnTitleDefValuesEh* t = g->ColumnDefValues()->Title();
    const struct {
        const char* Name;
        std::function<void()> Change;
        bool Rebuilds;
    } steps[] = {
        {"colour", [&] { t->SetColor(ui::clRed); }, false},
        {"alignment", [&] { t->SetAlignment(db::taRightJustify); }, true},
        {"same alignment", [&] { t->SetAlignment(db::taRightJustify); }, false},
        {"orientation", [&] { t->SetOrientation(tohVertical); }, true},
        {"ellipsis", [&] { t->SetEndEllipsis(true); }, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        const int before = g->Layouts;
        s.Change();
        EXPECT_EQ(g->Layouts > before, s.Rebuilds);
    }
    // An assigned alignment equal to the shown default still counts as assigned.
    TColumnTitleDefValuesEh* fresh = Grid->ColumnDefValues()->Title();
    fresh->SetAlignment(db::taLeftJustify);
    Grid->SetUseMultiTitle(true);
    EXPECT_EQ(fresh->Alignment(), db::taLeftJustify);
}

TEST_F(SelectionUpkeepTest, ColumnListNeitherOwnsNorReadsPastItsEnd) {
    Bind({u"id", u"name"});
    {
        rtl::TOwnedPtr<TColumnsEhList> list(rtl::Create<TColumnsEhList>());
        list->Add(Col(0));
        list->Add(Col(1));
        list->Remove(Col(0));
        EXPECT_THROW(list->Items(1), rtl::Exception);
    }
    EXPECT_EQ(Grid->Columns()->Count(), 2);
    EXPECT_EQ(Col(0)->FieldName(), u"id");
}

}  // namespace
}  // namespace gridtest
