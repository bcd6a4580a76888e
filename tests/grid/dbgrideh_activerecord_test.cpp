// What follows a move of the active record: the footer rows repainted with it; in a record view
// the one row per record kept while the title and filter rows come and go, and a page up by the
// rows that fit above the top one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {

class ActiveRecordTest : public DBGridTest {
protected:
    // The grid over id and name, with a footer row under name that shows the current record's name.
    void ShowWithNameFooter() {
        Bind({u"id", u"name"});
        Grid->SetFooterRowCount(1);
        Col(1)->Footer()->SetFieldName(u"name");
        Col(1)->Footer()->SetValueType(fvtFieldValue);
        Grid->OnDrawFooterCell = [this](rtl::TObject*, int DataCol, int Row, TColumnEh* Column, const TRect&,
                                        TGridDrawState) {
            if (DataCol == 1) FooterPaints.push_back(Grid->GetFooterValueText(Row, Column));
        };
        Form->Show();
        Pump();
        Settle();
    }
    // Paints what is invalid; returns the texts drawn.
    std::vector<std::string> Settle() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        surface->Clear();
        FooterPaints.clear();
        Pump();
        Grid->UpdateWindow();
        return surface->Texts();
    }
    static bool Has(const std::vector<std::string>& Texts, const std::string& Text) {
        return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
    }
    std::vector<AnsiString> FooterPaints;
};

TEST_F(ActiveRecordTest, AMoveOfTheRecordRepaintsTheFooterThatShowsIt) {
    ShowWithNameFooter();
    struct Case {
        const char* What;
        void (*Move)(db::TDataSet*);
        AnsiString Shown;
    };
    const Case cases[] = {
        {"the next record", [](db::TDataSet* D) { D->Next(); }, Cyr("Борис")},
        {"the last record", [](db::TDataSet* D) { D->Last(); }, ""},
        {"back to the first", [](db::TDataSet* D) { D->First(); }, Cyr("Анна")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The grid may paint at once, as the record moves.
        FooterPaints.clear();
        c.Move(People.DS.get());
        Pump();
        Grid->UpdateWindow();
        EXPECT_EQ(FooterPaints, std::vector<AnsiString>{c.Shown});
    }
}

TEST_F(ActiveRecordTest, InvalidatingTheFooterRepaintsTheFooterRowsOnly) {
    ShowWithNameFooter();
    ASSERT_TRUE(Settle().empty()) << "nothing left to paint";
    Grid->InvalidateFooter();
    const std::vector<std::string> texts = Settle();
    EXPECT_EQ(FooterPaints, std::vector<AnsiString>{Cyr("Анна")});
    EXPECT_FALSE(Has(texts, "30")) << "the last data row is not a footer";
    EXPECT_FALSE(Has(texts, "10"));
}

// ---------------------------------------------------------------------------------------------
// Record view

TEST_F(RecordViewTest, ShowingTheFilterRowKeepsOneRowPerRecord) {
    const int h = Grid->DefaultDataRowHeight();
    Grid->OnGetRowHeight = [&](rtl::TObject*, int& Height) {
        if (View->ViewActiveRecord() == 3) Height = 3 * h;
    };
    Grid->UpdateAllRowHeights();
    View->MoveBy(25);
    Pump();
    ASSERT_EQ(DataRows(), 40);
    ASSERT_EQ(Grid->RowHeights(Grid->TitleRowCount() + 3), 3 * h);
    for (bool visible : {true, false, true}) {
        SCOPED_TRACE(visible ? "filter row shown" : "filter row hidden");
        Grid->STFilter()->SetVisible(visible);
        Pump();
        const int t = Grid->TitleRowCount();
        ASSERT_EQ(t, visible ? 2 : 1);
        EXPECT_EQ(Grid->FixedRows(), t);
        EXPECT_EQ(DataRows(), 40);
        EXPECT_EQ(CurrentDataRow(), 25);
        // Each row keeps the height its record gave it.
        EXPECT_EQ(Grid->RowHeights(t + 3), 3 * h);
        EXPECT_EQ(Grid->RowHeights(t + 2), h);
        if (visible) {
            EXPECT_EQ(Grid->RowHeights(t - 1), h) << "the filter row";
        }
    }
    // Without titles as well: only the filter row stays fixed.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
    Pump();
    EXPECT_EQ(Grid->TitleRowCount(), 1);
    EXPECT_EQ(DataRows(), 40);
    EXPECT_EQ(Grid->RowHeights(Grid->TitleRowCount() + 3), 3 * h);
}

// Rows of their own heights: a page up shows above the old top row as many rows as fit with it,
// so no row is passed over.
TEST_F(RecordViewTest, APageUpEndsAtTheRowThatWasOnTop) {
    const int h = Grid->DefaultDataRowHeight();
    Grid->OnGetRowHeight = [&](rtl::TObject*, int& Height) {
        if (View->ViewActiveRecord() == 10) Height = 3 * h;
    };
    Grid->UpdateAllRowHeights();
    const int t = Grid->TitleRowCount();
    for (int top : {t + 14, t + 20, t + 2}) {
        SCOPED_TRACE(top);
        Grid->SetTopRow(top);
        Grid->Perform(ui::WM_VSCROLL, ui::SB_PAGEUP, 0);
        if (top - t < 3) {
            EXPECT_EQ(Grid->TopRow(), t) << "the first row at most";
        } else {
            EXPECT_LT(Grid->TopRow(), top);
            EXPECT_GE(Grid->ComputeLayout().Vert.LastWholeCell, top) << "no row passed over";
        }
        EXPECT_EQ(Grid->VertScrollValues().Pos, Grid->TopRow() - t + 1);
    }
}

}  // namespace
}  // namespace gridtest
