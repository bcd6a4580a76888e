// What each of the grid's settings and column defaults sets going: a new layout, a repaint only,
// or nothing, as a shown grid meets them.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Style.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Counts how often the grid rebuilds its layout and checks which settings cause that, which only
// cause a repaint, and which do nothing. The fixture shows a three-column grid bound to Src.
// Reaction then settles all painting, runs one change, and reports 'L' if the rebuild count moved,
// 'P' if only an update region is pending, and '-' otherwise. The case tables run in order on one
// grid, so each case starts from the state the earlier ones left. The "equal" and "again" cases
// repeat the value just set. The last tests cover title alignment and colour defaults, and show
// that a column list does not own its columns.
class TLayoutCountingGridEh : public TDBGridEh {
    RTL_CLASS(TLayoutCountingGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    // Counts every rebuild, then runs the base rebuild so the grid still lays itself out as usual.
    void RebuildLayout() override {
        ++Layouts;
        TDBGridEh::RebuildLayout();
    }
    // Only the change across one Reaction call is read, so rebuilds during SetUp and earlier cases
    // do not matter.
    int Layouts = 0;
};

class GridSetterReactionTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        // The form owns the grid, so the grid is freed with the form.
        G = rtl::Create<TLayoutCountingGridEh>(Form);
        G->SetBounds(10, 170, 300, 120);
        // The grid needs a parent before Show can give it a window to lay out and paint.
        G->SetParent(Form);
        // Three columns bound by field name; the cases below use only the first of them, as
        // FrozenCols 1 and ContraColCount 1.
        for (const char16_t* n : {u"id", u"name", u"born"}) G->Columns()->Add()->SetFieldName(n);
        G->SetDataSource(Src);
        // Showing and pumping settles the first layout and paint, so the first case does not see
        // leftovers from creation.
        Form->Show();
        Pump();
    }
    // What Change set going: 'L' a new layout, 'P' a repaint without one, '-' nothing.
    char Reaction(const std::function<void()>& Change) {
        // Pumping handles queued messages, and UpdateWindow paints any region still pending.
        // Without these steps an earlier invalidation would be read as 'P' for this change.
        Pump();
        G->UpdateWindow();
        const int before = G->Layouts;
        Change();
        // The layout count is checked first because a rebuild normally invalidates too. Any change
        // that rebuilds therefore reports 'L', whether or not it also repaints.
        if (G->Layouts != before) return 'L';
        ui::TRect pending;
        // GetUpdateRect is true only while some part of the window waits to be painted.
        return G->GetUpdateRect(pending) ? 'P' : '-';
    }
    TLayoutCountingGridEh* G = nullptr;
    // A second style owned by the fixture and freed with it, for the "another style" case.
    rtl::TOwnedPtr<TDBGridEhStyle> OtherStyle{rtl::Create<TDBGridEhStyle>()};
};

TEST_F(GridSetterReactionTest, EachSettingRebuildsRepaintsOrDoesNothingAsItShould) {
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        char Expected;
    };
    // Order matters. "FrozenCols equal" expects '-' only because the case before already set 1.
    // The title font cases come right after titles are switched off and back on. The footer font
    // cases come before and after FooterRowCount 1. Negative counts are expected to cause no
    // reaction at all.
    const TCase cases[] = {
        {"TitleHeight", [&] { G->SetTitleHeight(5); }, 'L'},
        {"TitleLines", [&] { G->SetTitleLines(2); }, 'L'},
        {"VTitleMargin", [&] { G->SetVTitleMargin(6); }, 'L'},
        {"MinAutoFitWidth", [&] { G->SetMinAutoFitWidth(40); }, 'L'},
        {"UseMultiTitle", [&] { G->SetUseMultiTitle(true); }, 'L'},
        {"FrozenCols", [&] { G->SetFrozenCols(1); }, 'L'},
        {"FrozenCols equal", [&] { G->SetFrozenCols(1); }, '-'},
        {"FrozenCols negative", [&] { G->SetFrozenCols(-1); }, '-'},
        {"ContraColCount", [&] { G->SetContraColCount(1); }, 'L'},
        {"ContraColCount equal", [&] { G->SetContraColCount(1); }, '-'},
        {"FooterRowCount negative", [&] { G->SetFooterRowCount(-3); }, '-'},
        {"RowHeight", [&] { G->SetRowHeight(4); }, 'L'},
        {"RowHeight equal", [&] { G->SetRowHeight(4); }, '-'},
        {"RowLines negative after zero", [&] { G->SetRowLines(-2); }, '-'},
        {"DrawMemoText", [&] { G->SetDrawMemoText(true); }, 'P'},
        {"DrawGraphicData", [&] { G->SetDrawGraphicData(true); }, 'P'},
        {"EvenRowColor", [&] { G->SetEvenRowColor(ui::clYellow); }, 'P'},
        {"EvenRowColor equal", [&] { G->SetEvenRowColor(ui::clYellow); }, '-'},
        {"OddRowColor as the colour", [&] { G->SetOddRowColor(G->Color()); }, '-'},
        {"ReadOnly", [&] { G->SetReadOnly(true); }, 'P'},
        {"Options, a member of no layout", [&] { G->SetOptions(G->Options() - TDBGridOptions{dgConfirmDelete}); }, '-'},
        {"Options, titles", [&] { G->SetOptions(G->Options() - TDBGridOptions{dgTitles}); }, 'L'},
        {"title font without titles", [&] { G->TitleFont()->SetSize(14); }, '-'},
        {"Options, titles back", [&] { G->SetOptions(G->Options() + TDBGridOptions{dgTitles}); }, 'L'},
        {"title font with titles", [&] { G->TitleFont()->SetSize(15); }, 'L'},
        {"footer font without footers", [&] { G->FooterFont()->SetSize(14); }, '-'},
        {"FooterRowCount", [&] { G->SetFooterRowCount(1); }, 'L'},
        {"footer font with footers", [&] { G->FooterFont()->SetSize(15); }, 'L'},
        {"OptionsEh", [&] { G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghRowHighlight}); }, 'L'},
        {"another style", [&] { G->SetStyle(OtherStyle.get()); }, 'P'},
        {"no style", [&] { G->SetStyle(nullptr); }, 'L'},
    };
    // The case name labels each failure, so one bad setter does not hide the rest.
    for (const TCase& c : cases) EXPECT_EQ(Reaction(c.Change), c.Expected) << c.Name;
}

TEST_F(GridSetterReactionTest, TitleDefaultsRebuildForPlacementAndRepaintForLook) {
    // t holds the title part of the grid's column defaults, and d holds the defaults themselves.
    // Changes through either reach every column that has not assigned its own value.
    TColumnTitleDefValuesEh* t = G->ColumnDefValues()->Title();
    TColumnDefValuesEh* d = G->ColumnDefValues();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        char Expected;
    };
    // Each "again" case repeats the value just set and expects nothing. The cases show that
    // alignment and orientation rebuild the layout, while colour, ellipsis and the other defaults
    // shown only repaint or do nothing.
    const TCase cases[] = {
        {"title colour", [&] { t->SetColor(ui::clAqua); }, 'P'},
        {"title colour again", [&] { t->SetColor(ui::clAqua); }, '-'},
        {"title alignment", [&] { t->SetAlignment(db::taRightJustify); }, 'L'},
        {"title alignment again", [&] { t->SetAlignment(db::taRightJustify); }, '-'},
        {"title orientation", [&] { t->SetOrientation(tohVertical); }, 'L'},
        {"title end ellipsis", [&] { t->SetEndEllipsis(true); }, 'P'},
        {"title button", [&] { t->SetTitleButton(true); }, '-'},
        {"layout", [&] { d->SetLayout(editors::tlCenter); }, 'P'},
        {"highlight required", [&] { d->SetHighlightRequired(true); }, 'P'},
        {"edit button", [&] { d->SetAlwaysShowEditButton(true); }, 'P'},
        {"end ellipsis", [&] { d->SetEndEllipsis(true); }, 'P'},
        {"auto drop-down", [&] { d->SetAutoDropDown(true); }, '-'},
    };
    for (const TCase& c : cases) EXPECT_EQ(Reaction(c.Change), c.Expected) << c.Name;
}

TEST_F(GridSetterReactionTest, UnassignedTitlesCentreUnderMultiLevelTitlesOnly) {
    // Column 1 gets its own alignment; column 0 keeps the default.
    TColumnEh* own = G->Columns()->Items(1);
    own->Title()->SetAlignment(db::taRightJustify);
    // Multi-level titles centre the titles whose alignment is unassigned, here column 0. The
    // alignment column 1 assigned itself stays.
    G->SetUseMultiTitle(true);
    EXPECT_EQ(G->Columns()->Items(0)->Title()->Alignment(), db::taCenter);
    EXPECT_EQ(own->Title()->Alignment(), db::taRightJustify);
    // Turning multi-level titles off brings back left alignment. The default object still reports
    // its alignment as unassigned, so the centring was never stored.
    G->SetUseMultiTitle(false);
    EXPECT_EQ(G->Columns()->Items(0)->Title()->Alignment(), db::taLeftJustify);
    EXPECT_FALSE(G->ColumnDefValues()->Title()->AlignmentAssigned());
    // Until assigned, the title colour is the grid's fixed colour.
    G->SetFixedColor(ui::clTeal);
    EXPECT_EQ(G->Columns()->Items(0)->Title()->Color(), ui::clTeal);
}

TEST_F(GridSetterReactionTest, AColumnListNeverOwnsItsColumns) {
    // The grid's third column, bound to "born", which the list will hold and then drop.
    TColumnEh* c = G->Columns()->Items(2);
    {
        // The list lives only in this block; freeing it at the closing brace must leave the grid's
        // columns alone.
        rtl::TOwnedPtr<TColumnsEhList> list(rtl::Create<TColumnsEhList>());
        list->Add(c);
        list->Add(G->Columns()->Items(0));
        // Removing c leaves one entry, so index 3 is out of range and throws EListError.
        list->Remove(c);
        EXPECT_EQ(list->Count(), 1);
        EXPECT_THROW(list->Items(3), rtl::EListError);
    }
    // After the list is freed, the grid still has all three columns, the same object at index 2,
    // and its binding to "born".
    ASSERT_EQ(G->Columns()->Count(), 3);
    EXPECT_EQ(G->Columns()->Items(2), c);
    EXPECT_EQ(c->Field(), F("born"));
}

}  // namespace
}  // namespace gridtest
