// The data grid's option sets, cell classification and references to other components.
#include <gtest/gtest.h>

#include "dbgrid_fixture.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Menus.h"

namespace gridtest {
namespace {

using GridModelTest = DBGridTest;

const TDBGridEhOptions Pair{dghColumnResize, dghColumnMove};

// Pair is masked out of OptionsEh with the set intersection operator, so the checks compare only
// these two options and ignore any other extended option that is set. Switching dgColumnResize off
// clears both of them and both base flags, and switching it on restores all four.
TEST_F(GridModelTest, ColumnResizeAndItsTwoBaseOptionsFollowEachOther) {
    Bind({u"id"});
    ASSERT_TRUE(Grid->Options().Contains(dgColumnResize));
    ASSERT_EQ(Grid->OptionsEh() * Pair, Pair);

    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColumnResize});
    EXPECT_EQ(Grid->OptionsEh() * Pair, TDBGridEhOptions{});
    EXPECT_FALSE(Grid->GridOptions().Contains(gopColSizing));
    EXPECT_FALSE(Grid->GridOptions().Contains(gopColMoving));

    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgColumnResize});
    EXPECT_EQ(Grid->OptionsEh() * Pair, Pair);
    EXPECT_TRUE(Grid->GridOptions().Contains(gopColSizing));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopColMoving));

    // OptionsEh losing the pair clears dgColumnResize, gaining it sets it.
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghColumnMove});
    EXPECT_FALSE(Grid->Options().Contains(dgColumnResize));
    EXPECT_TRUE(Grid->OptionsEh().Contains(dghColumnResize));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopColSizing));
    EXPECT_FALSE(Grid->GridOptions().Contains(gopColMoving));
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    EXPECT_TRUE(Grid->Options().Contains(dgColumnResize));
}

// dgEditing itself stays in Options under row select. Only the derived base flags for editing and
// for the always-shown editor are held off, and they return as soon as dgRowSelect goes.
TEST_F(GridModelTest, RowSelectMasksEditingFromTheBaseGrid) {
    Bind({u"id"});
    EXPECT_TRUE(Grid->GridOptions().Contains(gopEditing));
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowEditor});
    EXPECT_TRUE(Grid->Options().Contains(dgEditing));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopRowSelect));
    EXPECT_FALSE(Grid->GridOptions().Contains(gopEditing));
    EXPECT_FALSE(Grid->GridOptions().Contains(gopAlwaysShowEditor));
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgRowSelect});
    EXPECT_TRUE(Grid->GridOptions().Contains(gopEditing));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopAlwaysShowEditor));
    // Lines follow their options.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColLines});
    // Without column lines both vertical lines go, the fixed one included, and the horizontal line
    // is kept.
    EXPECT_FALSE(Grid->GridOptions().Contains(gopVertLine));
    EXPECT_FALSE(Grid->GridOptions().Contains(gopFixedVertLine));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopHorzLine));
}

// While csLoading is set, removing the pair from OptionsEh does not clear dgColumnResize. Loaded
// then rebuilds the pair and gopColMoving from the dgColumnResize that is still set.
TEST_F(GridModelTest, LoadingSynchronisesOnceLoaded) {
    Grid->SetComponentStateFlag(rtl::csLoading, true);
    Grid->SetOptionsEh(Grid->OptionsEh() - Pair);
    Grid->SetOptions(DefaultDBGridOptions);  // equal: nothing
    EXPECT_TRUE(Grid->Options().Contains(dgColumnResize));
    EXPECT_EQ(Grid->OptionsEh() * Pair, TDBGridEhOptions{});
    Grid->Loaded();
    EXPECT_EQ(Grid->OptionsEh() * Pair, Pair);
    EXPECT_TRUE(Grid->GridOptions().Contains(gopColMoving));
}

// The lock is taken by the caller before Loaded. An UpdateNesting of 1 afterwards shows that
// Loaded left the count as it found it.
TEST_F(GridModelTest, LoadedShapesTheGridAndLeavesALockHeldAroundIt) {
    Form->Show();
    Pump();
    Grid->SetComponentStateFlag(rtl::csLoading, true);
    Grid->Columns()->Clear();  // as reading "Columns" does: the shown grid's blank column goes
    for (const char16_t* n : {u"id", u"name", u"born"}) Grid->Columns()->Add()->SetFieldName(n);
    Grid->SetAutoFitColWidths(true);
    Grid->SetDataSource(Src);
    Grid->LockUpdates();
    Grid->Loaded();
    // While the lock holds: a cell per column and no horizontal bar under fitted columns.
    EXPECT_EQ(Grid->UpdateNesting(), 1);
    // Four grid columns are the indicator column plus the three data columns.
    EXPECT_EQ(Grid->ColCount(), 4);
    EXPECT_EQ(Grid->ScrollBars(), ui::TScrollStyle::ssNone);
    Grid->UnlockUpdates();
    Pump();
    // The queued request then fits the columns to the client width.
    int sum = 0;
    for (int i = 0; i < 3; ++i) sum += Col(i)->Width();
    EXPECT_EQ(sum, Grid->ClientWidth() - Grid->ColWidths(0) - 4);
}

// A grid without fields or columns shows one blank column; fields, once there, take its place.
TEST_F(GridModelTest, AGridWithoutFieldsOrColumnsShowsOneBlankColumn) {
    // Show and Pump come first, so the check runs on a shown grid. Its blank column is a default
    // column with no field.
    Form->Show();
    Pump();
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    EXPECT_TRUE(Grid->Columns()->Items(0)->IsDefaultColumn());
    EXPECT_EQ(Grid->Columns()->Items(0)->Field(), nullptr);
    Grid->SetDataSource(Src);
    // A data source adds one column per dataset field. Removing the source brings the blank column
    // back.
    ASSERT_EQ(Grid->Columns()->Count(), People.DS->FieldCount());
    EXPECT_EQ(Col(0)->Field(), F("id"));
    Grid->SetDataSource(nullptr);
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    EXPECT_EQ(Col(0)->Field(), nullptr);
    // A persistent column added by code sends the blank one away.
    Grid->Columns()->Add()->SetFieldName(u"name");
    // Once a persistent column exists, binding a source adds no column per field: only the column
    // added by code remains.
    Grid->SetDataSource(Src);
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    EXPECT_EQ(Col(0)->Field(), F("name"));
}

// Each case gives the pixels added to the height of "Wg" in the grid's font. For example, if that
// height is 13, a raised grid with row lines gives 17, a flat one gives 15, and a raised one
// without row lines gives 16.
TEST_F(GridModelTest, ANewGridTakesItsRowHeightFromTheFontBeforeAnyLayout) {
    struct TCase {
        bool Flat, RowLines;
        int Extra;
    } cases[] = {{false, true, 3 + 1}, {true, true, 1 + 1}, {false, false, 3}};
    for (const TCase& c : cases) {
        // The grid has no owner and no parent, so it is never laid out. TOwnedPtr frees it at the
        // end of each pass.
        rtl::TOwnedPtr<TDBGridEh> g(rtl::Create<TDBGridEh>(nullptr));
        g->SetFlat(c.Flat);
        if (!c.RowLines) g->SetOptions(g->Options() - TDBGridOptions{dgRowLines});
        EXPECT_EQ(g->InitialRowHeight(), MeasureText(g.get(), g->Font(), "Wg").cy + c.Extra) << c.Flat << c.RowLines;
    }
    rtl::TOwnedPtr<TDBGridEh> g(rtl::Create<TDBGridEh>(nullptr));
    EXPECT_EQ(g->DefaultDataRowHeight(), g->InitialRowHeight());
    // With no layout yet, the default data row height equals the initial one computed from the
    // font, and the indicator is 11 wide.
    EXPECT_EQ(g->CalcIndicatorWidth(), 11);
}

// A grid of its own scroll-bar settings and a find dialog that does not hold the program.
class TOwnSettingsGridEh : public TDBGridEh {
    RTL_CLASS(TOwnSettingsGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    // Each kind is recorded before the default bar is built. The order the constructor asks for
    // them can therefore be checked.
    TDBGridEhScrollBar* CreateScrollBar(ui::TScrollBarKind Kind) override {
        Kinds.push_back(Kind);
        return TDBGridEh::CreateScrollBar(Kind);
    }
    // Returning false makes the find hook receive Modal as false.
    bool FindDialogModal() const override { return false; }
    std::vector<ui::TScrollBarKind> Kinds;
};

TEST_F(GridModelTest, ADescendantMakesItsScrollBarSettingsAndChoosesTheFindDialogsMode) {
    auto* g = rtl::Create<TOwnSettingsGridEh>(Form);
    // The constructor asks for the horizontal bar first and the vertical bar second.
    EXPECT_EQ(g->Kinds,
              (std::vector<ui::TScrollBarKind>{ui::TScrollBarKind::sbHorizontal, ui::TScrollBarKind::sbVertical}));
    EXPECT_NE(dynamic_cast<TVertDBGridEhScrollBar*>(g->VertScrollBar()), nullptr);
    EXPECT_EQ(dynamic_cast<TVertDBGridEhScrollBar*>(g->HorzScrollBar()), nullptr);
    // Settings given to a grid are copied into its own.
    g->HorzScrollBar()->SetVisible(false);
    g->VertScrollBar()->SetTracking(true);
    // The setters copy the settings across rather than adopting the other grid's objects. The
    // vertical bar pointer therefore differs, while Visible and Tracking carry over.
    Grid->SetHorzScrollBar(g->HorzScrollBar());
    Grid->SetVertScrollBar(g->VertScrollBar());
    EXPECT_FALSE(Grid->HorzScrollBar()->Visible());
    EXPECT_TRUE(Grid->VertScrollBar()->Tracking());
    EXPECT_NE(Grid->VertScrollBar(), g->VertScrollBar());
    g->SetParent(Form);
    g->SetDataSource(Src);
    std::vector<bool> modes;
    // The global hook is saved and put back, so later tests see the original find dialog. The
    // replacement only records the Modal flag.
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh*, const AnsiString&, const AnsiString&, bool Modal) {
        modes.push_back(Modal);
    };
    g->SetCenter(nullptr);
    uint16_t key = 'F';
    // Ctrl+F through KeyDown reaches the find dialog.
    g->KeyDown(key, ui::TShiftState{ui::ssCtrl});
    FindDialogHook = saved;
    EXPECT_EQ(modes, std::vector<bool>{false});
}

TEST_F(GridModelTest, GetCellTypeClassifiesIndicatorTitlesFilterDataAndFooters) {
    Bind({u"id", u"name"});
    // SetRowCount and SetContraRowCount give the grid five data rows and two footer rows. In the
    // cases, footer rows 6 and 7 are DataRow 0 and 1.
    Grid->SetRowCount(6);  // title, data rows 1..5
    Grid->SetContraRowCount(2);
    struct Case {
        TDBGridOptions Options;
        TDBGridEhOptions OptionsEh;
        bool Filter;
        int Col, Row;
        TCellColAreaEh ColArea;
        TCellRowAreaEh RowArea;
        int DataCol, DataRow;
    };
    // Without dgIndicator, column 0 is data. With dghShowRecNo added, column 0 becomes an
    // indicator again.
    const TDBGridOptions noInd = DefaultDBGridOptions - TDBGridOptions{dgIndicator};
    // With the filter visible, row 1 is the filter and data starts at row 2. Without titles, the
    // filter takes row 0.
    const Case cases[] = {
        {DefaultDBGridOptions, DefaultDBGridEhOptions, false, 0, 0, ccaIndicator, rcaTitle, -1, -1},
        {DefaultDBGridOptions, DefaultDBGridEhOptions, false, 1, 0, ccaData, rcaTitle, 0, -1},
        {DefaultDBGridOptions, DefaultDBGridEhOptions, false, 2, 3, ccaData, rcaData, 1, 2},
        {DefaultDBGridOptions, DefaultDBGridEhOptions, false, 1, 6, ccaData, rcaFooter, 0, 0},
        {DefaultDBGridOptions, DefaultDBGridEhOptions, false, 1, 7, ccaData, rcaFooter, 0, 1},
        {noInd, DefaultDBGridEhOptions, false, 0, 1, ccaData, rcaData, 0, 0},
        {noInd, DefaultDBGridEhOptions + TDBGridEhOptions{dghShowRecNo}, false, 0, 1, ccaIndicator, rcaData, -1, 0},
        {DefaultDBGridOptions, DefaultDBGridEhOptions, true, 1, 1, ccaData, rcaFilter, 0, 0},
        {DefaultDBGridOptions, DefaultDBGridEhOptions, true, 1, 2, ccaData, rcaData, 0, 0},
        {noInd - TDBGridOptions{dgTitles}, DefaultDBGridEhOptions, true, 0, 0, ccaData, rcaFilter, 0, 0},
        {noInd - TDBGridOptions{dgTitles}, DefaultDBGridEhOptions, false, 0, 0, ccaData, rcaData, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row));
        Grid->SetOptions(c.Options);
        Grid->SetOptionsEh(c.OptionsEh);
        Grid->STFilter()->SetVisible(c.Filter);
        // The row count is reset per case so that five data rows follow the title rows, whatever
        // the filter and title settings make that count.
        Grid->SetRowCount(Grid->TitleRowCount() + 5);
        // Rows 6 and above are moved by the difference between the current row count and 6. This
        // keeps a footer case pointing at the rows after the data rows.
        const int shift = c.Row >= 6 ? Grid->RowCount() - 6 : 0;  // footers follow the data rows
        const TCellAreaEh a = Grid->GetCellType(c.Col, c.Row + shift);
        EXPECT_EQ(a.ColArea, c.ColArea);
        EXPECT_EQ(a.RowArea, c.RowArea);
        EXPECT_EQ(a.DataCol, c.DataCol);
        EXPECT_EQ(a.DataRow, c.DataRow);
        // GridToDataCol subtracts IndicatorColCount, and DataToGridCol undoes it, so the round
        // trip gives back the grid column.
        EXPECT_EQ(Grid->GridToDataCol(c.Col), c.Col - Grid->IndicatorColCount());
        EXPECT_EQ(Grid->DataToGridCol(Grid->GridToDataCol(c.Col)), c.Col);
    }
}

TEST_F(GridModelTest, FreeingAComponentClearsEveryReferenceToIt) {
    Bind({u"id", u"name", u"city"});
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    auto* list = rtl::Create<db::TDataSource>(Form);
    list->SetDataSet(Cities.DS.get());
    Col(0)->SetPopupMenu(menu);
    Col(1)->SetPopupMenu(menu);
    Col(1)->SetImageList(images);
    Grid->SetTitleImages(images);
    Col(2)->STFilter()->SetListSource(list);
    ASSERT_EQ(Col(1)->Field(), F("name"));

    // Freeing each component clears every column and grid property that pointed at it, including
    // both columns that shared the menu.
    menu->Free();
    EXPECT_EQ(Col(0)->PopupMenu(), nullptr);
    EXPECT_EQ(Col(1)->PopupMenu(), nullptr);
    images->Free();
    EXPECT_EQ(Col(1)->ImageList(), nullptr);
    EXPECT_EQ(Grid->TitleImages(), nullptr);
    list->Free();
    EXPECT_EQ(Col(2)->STFilter()->ListSource(), nullptr);

    // A field freed under the grid leaves no column pointing at it.
    People.DS->Close();
    F("name")->Free();
    EXPECT_EQ(Col(1)->CachedField(), nullptr);
    People.DS->Open();
    EXPECT_EQ(Col(1)->Field(), nullptr);
    EXPECT_EQ(Col(0)->Field(), F("id"));

    // Freeing the data source clears the grid's DataSource, and the columns lose their fields.
    Src->Free();
    EXPECT_EQ(Grid->DataSource(), nullptr);
    EXPECT_EQ(Col(0)->Field(), nullptr);

    // A list of no owner shared by the titles and a column: dropping it from the titles still
    // leaves the column told when it goes.
    auto* shared = ui::TCustomImageList::CreateSize(16, 16, nullptr);
    Grid->SetTitleImages(shared);
    Col(0)->SetImageList(shared);
    Grid->SetTitleImages(nullptr);
    shared->Free();
    EXPECT_EQ(Col(0)->ImageList(), nullptr);
}

TEST_F(GridModelTest, FreeingTheDatasetLeavesNoField) {
    Bind({u"id", u"city"});
    ASSERT_EQ(Col(1)->Field(), F("city"));
    // People.DS owns the dataset, so reset frees it. The source's DataSet and every cached field
    // are then null.
    People.DS.reset();
    EXPECT_EQ(Src->DataSet(), nullptr);
    EXPECT_EQ(Col(0)->CachedField(), nullptr);
    EXPECT_EQ(Col(1)->CachedField(), nullptr);
    EXPECT_EQ(Col(1)->Field(), nullptr);
}

// A field freed while its dataset's controls are off unbinds its column at once; the layout
// waits in the grid's queue and leaves no lock behind.
TEST_F(GridModelTest, AFieldFreedWhileControlsAreOffUnbindsAtOnceAndLaysOutLater) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    // DisableControls is called before the field is freed.
    People.DS->DisableControls();
    People.DS->Close();
    F("name")->Free();
    EXPECT_EQ(Col(1)->CachedField(), nullptr);
    EXPECT_EQ(Grid->UpdateNesting(), 0);
    EXPECT_FALSE(Grid->LayoutLocked());
    // PeekMessage with PM_NOREMOVE only checks that CM_DEFERLAYOUT is queued. The message stays
    // for the Pump after EnableControls.
    ui::TMsg m;
    EXPECT_TRUE(ui::PeekMessage(m, Grid->Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, ui::PM_NOREMOVE));
    People.DS->Open();
    People.DS->EnableControls();
    Pump();
    EXPECT_EQ(Col(1)->Field(), nullptr);
    EXPECT_EQ(Col(0)->Field(), F("id"));
}

// Asking about a title button of a column the grid does not have gives no button and does not
// reach the handler, which would get no column.
TEST_F(GridModelTest, ATitleButtonCheckOutsideTheColumnsIsRefusedWithoutAsking) {
    Bind({u"id", u"name"});
    std::vector<int> asked;
    // The handler flips Enabled, so a result that differs from the given value shows the handler
    // ran.
    Grid->OnCheckButton = [&](rtl::TObject*, int ACol, TColumnEh* Column, bool& Enabled) {
        asked.push_back(ACol);
        EXPECT_EQ(Column, Col(ACol));
        Enabled = !Enabled;
    };
    struct TCase {
        int DataCol;
        bool Given, Expected;
    } cases[] = {{-1, true, false}, {2, true, false}, {0, true, false}, {1, false, true}};
    for (const TCase& c : cases) {
        bool enabled = c.Given;
        Grid->CheckButton(c.DataCol, enabled);
        EXPECT_EQ(enabled, c.Expected) << c.DataCol;
    }
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
}

TEST_F(GridModelTest, SelectionKindsNeedMultiSelectAndRectanglesNeedCells) {
    Bind({u"id"});
    // Without dgMultiSelect only gstNon is allowed.
    EXPECT_TRUE(Grid->SelectionAllowed(gstNon));
    EXPECT_FALSE(Grid->SelectionAllowed(gstRecordBookmarks));
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    for (TDBGridEhSelectionType k : {gstRecordBookmarks, gstRectangle, gstColumns, gstAll})
        EXPECT_TRUE(Grid->SelectionAllowed(k)) << k;
    // Row select rules out the rectangle and column kinds but keeps gstAll.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    EXPECT_FALSE(Grid->SelectionAllowed(gstRectangle));
    EXPECT_FALSE(Grid->SelectionAllowed(gstColumns));
    EXPECT_TRUE(Grid->SelectionAllowed(gstAll));
    // Narrowing the allowed kinds drops a selection of a kind no longer allowed.
    Grid->SelectionSetType(gstAll);
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks});
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_FALSE(Grid->SelectionAllowed(gstAll));
}

TEST_F(GridModelTest, MechanicalSettersIgnoreNegativesAndRowColoursFollowUntilAssigned) {
    Bind({u"id"});
    // Each count or size setter turns a negative value into 0.
    Grid->SetFooterRowCount(-1);
    EXPECT_EQ(Grid->FooterRowCount(), 0);
    Grid->SetFrozenCols(-2);
    EXPECT_EQ(Grid->FrozenCols(), 0);
    Grid->SetRowHeight(-5);
    EXPECT_EQ(Grid->RowHeight(), 0);
    Grid->SetRowLines(-1);
    EXPECT_EQ(Grid->RowLines(), 0);
    // EvenRowColor follows Color until SetEvenRowColor assigns it. OddRowColor still follows Color
    // afterwards, as the red check shows.
    Grid->SetColor(ui::clYellow);
    EXPECT_EQ(Grid->EvenRowColor(), ui::clYellow);
    Grid->SetEvenRowColor(ui::clYellow);
    EXPECT_TRUE(Grid->EvenRowColorAssigned());
    Grid->SetColor(ui::clRed);
    EXPECT_EQ(Grid->EvenRowColor(), ui::clYellow);
    EXPECT_EQ(Grid->OddRowColor(), ui::clRed);
}

}  // namespace
}  // namespace gridtest
