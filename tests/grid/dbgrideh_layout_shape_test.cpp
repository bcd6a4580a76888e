// What a layout rebuild makes of the columns: tab stops, frozen parts with hidden columns, stray
// default columns, the auto-fit share under column limits, and the user moving or sizing columns.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Fixture for the layout tests, adding two measures that are compared with each other: the summed
// widths of the shown columns and the room that auto-fit has to share among them.
class GridLayoutShapeTest : public DBGridTest {
protected:
    // Hidden columns are skipped, so the sum can be compared straight with FitRoom once auto-fit
    // has run.
    int ColumnWidthSum() {
        int s = 0;
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            if (Col(i)->Visible()) s += Col(i)->Width();
        return s;
    }
    // The width the auto-fit shares: the client width less the indicator and the column lines.
    int FitRoom() {
        int visible = 0;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) visible += Col(i)->Visible() ? 1 : 0;
        // For example, a client width of 300, an indicator 11 wide and three shown columns leave
        // 300 - 11 - 3 - 1 = 285.
        return Grid->ClientWidth() - Grid->ColWidths(0) - visible - 1;
    }
};

TEST_F(GridLayoutShapeTest, TabStopsFollowWhatTheUserCanEdit) {
    ShowFocused({u"id", u"name", u"city", u"born"});
    Col(3)->SetVisible(false);
    // Tab stops and widths are indexed by grid column, which counts the fixed indicator column, so
    // each data index goes through DataToGridCol first.
    const auto stop = [&](int DataCol) { return Grid->TabStops(Grid->DataToGridCol(DataCol)); };
    EXPECT_EQ(stop(0), 1);
    EXPECT_EQ(stop(2), 1) << "a lookup over a modifiable key";
    EXPECT_EQ(stop(3), 0) << "hidden";
    EXPECT_EQ(Grid->ColWidths(Grid->DataToGridCol(3)), -1) << "a hidden column keeps only its line";
    // Making cid read-only reaches the city lookup only through the key it reads, and only after
    // LinkLayoutChanged rebuilds the tab stops.
    F("cid")->SetReadOnly(true);
    Col(1)->SetReadOnly(true);
    Grid->LinkLayoutChanged();
    EXPECT_EQ(stop(1), 0) << "read-only column";
    EXPECT_EQ(stop(2), 0) << "a lookup over a read-only key";
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColLines});
    // Without column lines the hidden column has no line left, so its width drops from -1 to 0.
    EXPECT_EQ(Grid->ColWidths(Grid->DataToGridCol(3)), 0);
}

TEST_F(GridLayoutShapeTest, HiddenColumnsRightAfterTheFrozenPartAreFixedWithIt) {
    ShowFocused({u"id", u"name", u"born", u"cid"});
    Grid->SetFrozenCols(1);
    // The indicator plus one frozen column gives 2.
    EXPECT_EQ(Grid->FixedCols(), 2);
    Col(1)->SetVisible(false);
    EXPECT_EQ(Grid->FixedCols(), 3);
    Col(2)->SetVisible(false);
    // Each hidden column in an unbroken run right after the frozen part joins the fixed columns:
    // 3, then 4.
    EXPECT_EQ(Grid->FixedCols(), 4);
    Col(1)->SetVisible(true);
    EXPECT_EQ(Grid->FixedCols(), 2) << "a hidden column after a shown one is not frozen";
}

TEST_F(GridLayoutShapeTest, APersistentColumnAfterDefaultOnesDropsTheDefaultOnes) {
    Grid->SetDataSource(Src);
    ASSERT_GT(Grid->Columns()->Count(), 1);
    ASSERT_TRUE(Col(0)->IsDefaultColumn());
    // The Add is bracketed by BeginUpdate and EndUpdate, and the rebuild that follows is what
    // drops the default columns.
    Grid->Columns()->BeginUpdate();
    Grid->Columns()->Add()->SetFieldName(u"name");
    Grid->Columns()->EndUpdate();
    Grid->LinkLayoutChanged();
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    EXPECT_FALSE(Col(0)->IsDefaultColumn());
    EXPECT_EQ(Col(0)->Field(), F("name"));
}

TEST_F(GridLayoutShapeTest, AColumnStoppedByItsLimitLeavesTheRestToTheOthers) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetAutoFitColWidths(true);
    Col(0)->SetMaxWidth(50);
    for (int i = 0; i < 3; ++i) Col(i)->SetFitWidth(100);
    Grid->LinkLayoutChanged();
    // An even share has to exceed 50, or the limit on column 0 would never bind and the test would
    // prove nothing.
    ASSERT_GT(FitRoom() / 3, 50);
    EXPECT_EQ(Col(0)->Width(), 50);
    EXPECT_EQ(ColumnWidthSum(), FitRoom());
    // What column 0 cannot take is split between columns 1 and 2, and rounding leaves them at most
    // one pixel apart.
    EXPECT_LE(std::abs(Col(1)->Width() - Col(2)->Width()), 1);
    // However wide the grid is made, the horizontal bar stays away.
    Grid->HorzScrollBar()->SetVisible(true);
    // The bar is forced visible first, so the check shows that the refit after widening hides it
    // again.
    Grid->SetWidth(Grid->Width() + 40);
    Pump();
    EXPECT_EQ(Grid->ScrollBars(), ui::TScrollStyle::ssNone);
    EXPECT_EQ(ColumnWidthSum(), FitRoom());
}

TEST_F(GridLayoutShapeTest, SizingAFittedColumnMovesOnlyTheBasesItShouldAndKeepsItsLimits) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetAutoFitColWidths(true);
    for (int i = 0; i < 3; ++i) Col(i)->SetFitWidth(100);
    Grid->LinkLayoutChanged();
    // The last column: its own base alone.
    Grid->SetColWidths(Grid->DataToGridCol(2), Col(2)->Width() + 20);
    EXPECT_EQ(Col(0)->FitWidth(), 100);
    EXPECT_EQ(Col(1)->FitWidth(), 100);
    EXPECT_GT(Col(2)->FitWidth(), 100);
    EXPECT_EQ(ColumnWidthSum(), FitRoom());
    // A middle one: the next column gives what it takes.
    for (int i = 0; i < 3; ++i) Col(i)->SetFitWidth(100);
    Grid->LinkLayoutChanged();
    Grid->SetColWidths(Grid->DataToGridCol(0), Col(0)->Width() + 20);
    // The next column gives what column 0 takes, so their two bases still add up to 200.
    EXPECT_EQ(Col(0)->FitWidth() + Col(1)->FitWidth(), 200);
    EXPECT_EQ(Col(2)->FitWidth(), 100);
    // Sized past its limit, the column stops there.
    Grid->SetAutoFitColWidths(false);
    Col(1)->SetMaxWidth(60);
    Grid->SetColWidths(Grid->DataToGridCol(1), 90);
    EXPECT_EQ(Col(1)->Width(), 60);
    EXPECT_EQ(Grid->ColWidths(Grid->DataToGridCol(1)), 60);
}

TEST_F(GridLayoutShapeTest, SizingAZeroWidthColumnWithTheWholeRightPartGivesItTheNewWidth) {
    ShowFocused({u"id", u"name", u"born"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghResizeWholeRightPart});
    Grid->SetAutoFitColWidths(true);
    Col(0)->SetFitWidth(0);
    Col(1)->SetFitWidth(100);
    Col(2)->SetFitWidth(100);
    Grid->LinkLayoutChanged();
    ASSERT_EQ(Col(0)->Width(), 0);
    // With dghResizeWholeRightPart, growing the empty column 0 to 40 shrinks the columns to its
    // right, but each keeps at least 1.
    Grid->SetColWidths(Grid->DataToGridCol(0), 40);
    EXPECT_EQ(Col(0)->FitWidth(), 40);
    EXPECT_GE(Col(1)->FitWidth(), 1);
    EXPECT_GE(Col(2)->FitWidth(), 1);
    EXPECT_EQ(ColumnWidthSum(), FitRoom());
}

TEST_F(GridLayoutShapeTest, AQueuedLayoutWaitsForTheLockHeldElsewhereAndLeavesItHeld) {
    ShowFocused({u"id", u"name", u"born"});
    ASSERT_EQ(Grid->FixedCols(), 1);
    Grid->LockUpdates();
    Grid->OpenLayoutBracket();
    // A request made inside the held lock: one message, answered once the lock is gone.
    Grid->LockUpdates();
    Grid->PostLayoutRequest();
    ASSERT_EQ(Grid->UpdateNesting(), 1);
    Grid->SetFrozenCols(1);
    // Several pumps still run no layout while the lock is held, so SetFrozenCols(1) does not yet
    // show in FixedCols.
    for (int i = 0; i < 3; ++i) Pump();
    EXPECT_EQ(Grid->UpdateNesting(), 1) << "the holder's lock stays held";
    EXPECT_EQ(Grid->FixedCols(), 1) << "no layout under the lock";
    Grid->UnlockUpdates();
    // After the unlock, a single pump answers the queued request: the nesting reaches 0 and the
    // frozen column makes FixedCols 2.
    Pump();
    EXPECT_EQ(Grid->UpdateNesting(), 0);
    EXPECT_EQ(Grid->FixedCols(), 2);
}

TEST_F(GridLayoutShapeTest, WidthsFromTheDataMakeRoomForCheckBoxesButtonsAndTitleImages) {
    ShowFocused({u"flag", u"name", u"name"});
    // A check box and nothing else: its width and the margin.
    Col(0)->SetCheckboxes(true);
    Col(0)->Title()->SetCaption("");
    Grid->FitColumnWidth(Col(0));
    // With an empty caption the fitted width is the check box plus a margin of 4.
    EXPECT_EQ(Col(0)->Width(), editors::CheckBoxWidth() + 4);
    // A button shown on every row adds its width to the text's.
    Col(1)->Title()->SetCaption("");
    Col(2)->Title()->SetCaption("");
    Col(2)->SetAlwaysShowEditButton(true);
    Grid->FitColumnWidth(Col(1));
    Grid->FitColumnWidth(Col(2));
    // Columns 1 and 2 fit the same name data with empty captions, so the only difference between
    // them is the edit button.
    EXPECT_EQ(Col(2)->Width(), Col(1)->Width() + Col(2)->EditButtonsWidth());
    // A title image stands for the caption however long it is.
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    Grid->SetTitleImages(images);
    Col(0)->Title()->SetCaption("A caption far wider than any check box");
    Col(0)->Title()->SetImageIndex(0);
    Grid->FitColumnWidth(Col(0));
    // The 16-wide image replaces the long caption, so the width is the wider of the image and the
    // check box, plus the same margin of 4.
    EXPECT_EQ(Col(0)->Width(), std::max(16, editors::CheckBoxWidth()) + 4);
}

TEST_F(GridLayoutShapeTest, MovingAColumnReportsItsDataPlaces) {
    ShowFocused({u"id", u"name", u"born"});
    std::vector<std::pair<int, int>> moves;
    Grid->OnColumnMoved = [&](rtl::TObject*, int From, int To) { moves.push_back({From, To}); };
    // The move is made with grid indices, but the event reports data indices 0 and 2, and id ends
    // up at data position 2.
    Grid->MoveColumn(Grid->DataToGridCol(0), Grid->DataToGridCol(2));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(0, 2));
    EXPECT_EQ(Col(2)->Field(), F("id"));
}

TEST_F(GridLayoutShapeTest, AFlatGridHasTheNarrowerTextMargin) {
    ShowFocused({u"id", u"name"});
    Grid->SetFlat(false);
    const int raised = Grid->TitleRowHeight();
    Grid->SetFlat(true);
    // A flat grid's title row comes out 2 pixels shorter than a raised one with the same columns.
    EXPECT_EQ(Grid->TitleRowHeight(), raised - 2);
}

}  // namespace
}  // namespace gridtest
