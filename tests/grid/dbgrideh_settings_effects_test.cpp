// What the data grid's settings are when it is made and what setting them does: the shape of
// the grid, the editor, the data source's reach, the objects copied in, repaints, and what the
// user meets when leaving, sizing, moving and typing.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

// Checks the grid's settings: the values a new grid starts with, and what happens after changing
// them. That covers the grid's shape, the inplace editor, an insert when leaving, user sizing and
// moving, read-only mode, a new data source, objects copied in, row heights, repaints and
// scrolling. The fixture builds on DBGridUserTest with three helpers. Other makes a focusable edit
// on the form. DragTitle sends a left-button drag through mouse messages. Repainting reports
// whether an update region is pending. Callers flush painting with Pump and UpdateWindow before
// they rely on Repainting.
class GridSettingsTest : public DBGridUserTest {
protected:
    // A control beside the grid that can take the focus.
    ui::TEdit* Other() {
        // The form owns the edit, and its parent lets it take the focus away from the grid.
        auto* e = rtl::Create<ui::TEdit>(Form);
        e->SetParent(Form);
        e->SetBounds(10, 200, 100, 20);
        return e;
    }
    void DragTitle(TPoint From, TPoint To) {
        // Clearing the double-click state stops the button-down from being read as the second
        // click of an earlier one.
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, From);
        // A short move before the move to the target, so the drag is under way before the pointer
        // reaches its end point.
        Mouse(ui::WM_MOUSEMOVE, {From.X + 10, From.Y});
        Mouse(ui::WM_MOUSEMOVE, To);
        Mouse(ui::WM_LBUTTONUP, To);
    }
    bool Repainting() {
        ui::TRect pending;
        return Grid->GetUpdateRect(pending);
    }
};

TEST_F(GridSettingsTest, ANewGridHasThePublishedDefaults) {
    // Made on the form but never shown or given a parent, so these are the values straight from
    // construction.
    auto* g = rtl::Create<TDBGridEh>(Form);
    EXPECT_EQ(g->Options(), DefaultDBGridOptions);
    EXPECT_EQ(g->OptionsEh(), DefaultDBGridEhOptions);
    EXPECT_EQ(g->AllowedOperations(),
              (TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh}));
    EXPECT_EQ(g->AllowedSelections(),
              (TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll}));
    EXPECT_EQ(g->EditActions(), TDBGridEhEditActions{});
    EXPECT_TRUE(g->DefaultDrawing());
    EXPECT_EQ(g->VTitleMargin(), 10);
    // Every count and size setting here starts at zero, and every flag in the next list starts
    // false.
    for (int v : {g->ContraColCount(), g->FooterRowCount(), g->FrozenCols(), g->MinAutoFitWidth(), g->RowHeight(),
                  g->RowLines(), g->TitleHeight(), g->TitleLines()})
        EXPECT_EQ(v, 0);
    for (bool v : {g->AutoFitColWidths(), g->DrawGraphicData(), g->DrawMemoText(), g->ReadOnly(), g->RowSizingAllowed(),
                   g->SortLocal(), g->UseMultiTitle(), g->EvenRowColorAssigned(), g->OddRowColorAssigned(),
                   g->ParentColor(), g->EditorMode()})
        EXPECT_FALSE(v);
    EXPECT_EQ(g->Color(), ui::clWindow);
    EXPECT_EQ(g->FooterColor(), ui::clWindow);
    EXPECT_EQ(g->FixedColor(), ui::clBtnFace);
    EXPECT_EQ(g->BorderStyle(), ui::TBorderStyle::bsSingle);
    EXPECT_EQ(g->DragCursor(), ui::crDrag);
    EXPECT_TRUE(g->TabStop());
    EXPECT_EQ(g->GridOptions(), (TGridOptionsEh{gopFixedVertLine, gopFixedHorzLine, gopVertLine, gopHorzLine,
                                                gopColSizing, gopColMoving, gopEditing, gopTabs}));
    EXPECT_EQ(g->DesignGridOptions(), TGridOptionsEh{gopColSizing});
    EXPECT_FALSE(g->BaseDefaultDrawing());
    EXPECT_FALSE(g->StoreExtents());
    // One indicator column exists even though no columns have been added.
    EXPECT_EQ(g->IndicatorColCount(), 1);
    EXPECT_EQ(g->TitleRoot()->Caption, "Root");
    // A new grid takes the style and centre that are current at construction.
    EXPECT_EQ(g->Style(), CurrentGridStyle());
    EXPECT_EQ(g->Center(), CurrentGridCenter());
    EXPECT_TRUE(g->HorzScrollBar()->Visible());
    EXPECT_EQ(g->TitleFont()->Size(), g->Font()->Size());
    EXPECT_EQ(g->FooterFont()->Name(), g->Font()->Name());
}

TEST_F(GridSettingsTest, TitlesIndicatorAndRecordNumbersReshapeTheGrid) {
    ShowFocused({u"id", u"name"});
    // With titles on, the title row is the only fixed row.
    ASSERT_EQ(Grid->FixedRows(), 1);
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
    EXPECT_EQ(Grid->FixedRows(), 0);
    // Without titles, row 0 holds data.
    EXPECT_EQ(Grid->GetCellType(1, 0).RowArea, rcaData);
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgIndicator});
    // Two data columns and no indicator give exactly two grid columns, and column 0 becomes a data
    // column.
    EXPECT_EQ(Grid->ColCount(), 2);
    EXPECT_EQ(Grid->GetCellType(0, 0).ColArea, ccaData);
    // Record numbers bring the indicator back on their own.
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghShowRecNo});
    EXPECT_EQ(Grid->ColCount(), 3);
    EXPECT_GE(Grid->ColWidths(0), 11);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgTitles});
    EXPECT_EQ(Grid->FixedRows(), 1);
    // With the title row back, the data area starts at row 1 again.
    EXPECT_EQ(Grid->DataAreaBounds().Top, 1);
}

TEST_F(GridSettingsTest, AlwaysShowEditorShowsItAtOnceAndRowSelectHidesIt) {
    ShowFocused({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->IsWindowVisible());
    // Row selection hides the editor even though dgAlwaysShowEditor is still set.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    EXPECT_FALSE(Grid->InplaceEditor()->IsWindowVisible());
    const AnsiString before = F("id")->AsString();
    // A typed character then neither puts the dataset into editing nor changes the field.
    ui::CharInput('7');
    Pump();
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(F("id")->AsString(), before);
}

TEST_F(GridSettingsTest, LeavingTheGridCancelsAnUntouchedInsertBeforeOnExit) {
    ShowFocused({u"id", u"name"});
    ui::TEdit* other = Other();
    // The record count before the insert; leaving must bring it back to this.
    const int count = People.DS->RecordCount();
    std::vector<db::TDataSetState> atExit;
    // Records the dataset's state when OnExit fires, to check that the cancel came first.
    Grid->OnExit = [&](rtl::TObject*) { atExit.push_back(People.DS->State()); };
    ui::KeyPressInput(ui::VK_INSERT, 0);
    Pump();
    ASSERT_EQ(People.DS->State(), db::dsInsert);
    other->SetFocus();
    Pump();
    EXPECT_EQ(People.DS->RecordCount(), count);
    // OnExit fired once and saw dsBrowse, so the untouched insert was cancelled before the handler
    // ran.
    EXPECT_EQ(atExit, std::vector<db::TDataSetState>{db::dsBrowse});

    // A typed insert stays, and so does any insert without the option.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "without dgCancelOnExit");
        if (!typed) Grid->SetOptions(Grid->Options() - TDBGridOptions{dgCancelOnExit});
        Grid->SetFocus();
        Pump();
        ui::KeyPressInput(ui::VK_INSERT, 0);
        Pump();
        if (typed) {
            ui::CharInput('5');
            Pump();
        }
        other->SetFocus();
        Pump();
        EXPECT_EQ(People.DS->State(), db::dsInsert);
        if (typed) {
            EXPECT_EQ(F("id")->AsInteger(), 5);
        }
        // Cancelling by hand leaves each pass, and the test, starting in browse mode.
        People.DS->Cancel();
    }
}

TEST_F(GridSettingsTest, UserSizingAndMovingFollowTheirOptionsAndReport) {
    ShowFocused({u"id", u"name", u"born"});
    int widthReports = 0;
    std::vector<std::pair<int, int>> moves;
    Grid->OnColWidthsChanged = [&](rtl::TObject* Sender) {
        EXPECT_EQ(Sender, Grid);
        ++widthReports;
    };
    Grid->OnColumnMoved = [&](rtl::TObject*, int From, int To) { moves.push_back({From, To}); };
    // Grabs the right edge of the title cell at grid column 1, which is data column 0 because the
    // indicator takes grid column 0, and drags it DX pixels.
    auto sizeFirst = [&](int DX) {
        const TRect r = Grid->SingleCellRect(1, 0);
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, {r.Right, r.Top + 3});
        Mouse(ui::WM_MOUSEMOVE, {r.Right + DX, r.Top + 3});
        Mouse(ui::WM_LBUTTONUP, {r.Right + DX, r.Top + 3});
    };
    // The centre of a title cell, given as a grid column index.
    auto title = [&](int GridCol) {
        const TRect r = Grid->SingleCellRect(GridCol, 0);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    const int width = Col(0)->Width();
    sizeFirst(15);
    EXPECT_EQ(Col(0)->Width(), width + 15);
    EXPECT_GE(widthReports, 1);
    // Dragging the first data column's title onto grid column 3 reports one move as data columns 0
    // to 2, so "id" ends up last.
    DragTitle(title(1), InCell(3, 0));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(Col(2)->Field(), F("id"));

    // Without the base options the edge sizes nothing and the title moves nothing.
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghColumnResize, dghColumnMove});
    EXPECT_FALSE(Grid->Options().Contains(dgColumnResize));
    const int first = Col(0)->Width();
    widthReports = 0;
    sizeFirst(15);
    // With sizing off, the same drag leaves the width and sends no report; the title drag adds no
    // move either.
    EXPECT_EQ(Col(0)->Width(), first);
    EXPECT_EQ(widthReports, 0);
    DragTitle(title(1), InCell(3, 0));
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(GridSettingsTest, AReadOnlyGridTakesNoTypedTextAndNoTabStop) {
    ShowFocused({u"id", u"name"});
    // Read-only mode stops both typing and Enter from starting an edit.
    Grid->SetReadOnly(true);
    const AnsiString before = F("id")->AsString();
    ui::CharInput('7');
    Pump();
    ui::KeyPressInput(ui::VK_RETURN, '\r');
    Pump();
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(F("id")->AsString(), before);
    // The columns queried have no tab stops while the grid is read-only, and column 1 gets its
    // stop back afterwards.
    EXPECT_EQ(Grid->TabStops(1), 0);
    EXPECT_EQ(Grid->TabStops(2), 0);
    Grid->SetReadOnly(false);
    EXPECT_EQ(Grid->TabStops(1), 1);
}

TEST_F(GridSettingsTest, ANewSourceDropsTheSelectionAndCarriesTheSumList) {
    ShowFocused({u"id", u"name"});
    EXPECT_EQ(Grid->SumList()->DataSet(), People.DS.get());
    // Multi-select lets Shift+Down start a selection, which the new source must then clear.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    KeyWith(ui::VK_SHIFT, ui::VK_DOWN);
    ASSERT_NE(Grid->SelectionType(), gstNon);
    auto* cities = rtl::Create<db::TDataSource>(Form);
    cities->SetDataSet(Cities.DS.get());
    // A new source drops the selection, and the sum list follows the new dataset. With a null
    // source the sum list's dataset is null too.
    Grid->SetDataSource(cities);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(Grid->SumList()->DataSet(), Cities.DS.get());
    Grid->SetDataSource(nullptr);
    EXPECT_EQ(Grid->SumList()->DataSet(), nullptr);
}

TEST_F(GridSettingsTest, GivenObjectsAreCopiedIn) {
    Bind({u"id", u"name"});
    auto* g = rtl::Create<TDBGridEh>(Form);
    // SetColumns copies the columns: the new grid gets its own two columns with the same field
    // names.
    g->SetColumns(Grid->Columns());
    ASSERT_EQ(g->Columns()->Count(), 2);
    EXPECT_EQ(g->Columns()->Items(1)->FieldName(), u"name");
    Grid->SumList()->SetExternalRecalc(true);
    // SetSumList copies the settings; g keeps its own sum list object.
    g->SetSumList(Grid->SumList());
    EXPECT_TRUE(g->SumList()->ExternalRecalc());
    EXPECT_NE(g->SumList(), Grid->SumList());
    ui::TFont font;
    font.SetSize(17);
    // The fonts are copied by value, so g keeps its own font objects after the local font goes out
    // of scope.
    g->SetTitleFont(&font);
    g->SetFooterFont(&font);
    EXPECT_EQ(g->TitleFont()->Size(), 17);
    EXPECT_EQ(g->FooterFont()->Size(), 17);
    EXPECT_NE(g->TitleFont(), &font);
}

TEST_F(GridSettingsTest, TitleFontRowHeightAndRowLinesReachTheRows) {
    ShowFocused({u"id", u"name"});
    const int title = Grid->RowHeights(0);
    // A larger title font makes the title row taller.
    Grid->TitleFont()->SetSize(20);
    EXPECT_GT(Grid->RowHeights(0), title);
    const int row = Grid->RowHeights(1);
    // An explicit RowHeight sets every data row to the default data row height.
    Grid->SetRowHeight(10);
    EXPECT_EQ(Grid->RowHeights(1), Grid->DefaultDataRowHeight());
    EXPECT_NE(Grid->RowHeights(1), row);
    // Clearing RowHeight and asking for two lines makes the rows taller than the first height.
    Grid->SetRowHeight(0);
    Grid->SetRowLines(2);
    EXPECT_GT(Grid->RowHeights(1), row);
    EXPECT_EQ(Grid->RowHeights(1), Grid->DefaultDataRowHeight());
}

TEST_F(GridSettingsTest, FittingRowsToTextGivesWholeLines) {
    ShowFocused({u"id", u"name"});
    // Without row lines, no grid line is added to the heights, so the sums below are exact.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgRowLines});
    // line is the height of one line of text in the grid font, and margin is what RowHeight holds
    // after fitting.
    const int line = MeasureText(Grid, Grid->Font(), "Wg").cy;
    const int margin = 3;
    // The rest above whole lines goes when it is at most half a line, else it becomes a line.
    struct TCase {
        int Height, Lines;
    } cases[] = {{margin + line + line / 2, 1}, {margin + line + line / 2 + 1, 2}, {margin + line - 2, 1}, {2, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Height);
        // Each pass first turns fitting off and clears RowLines, so SetRowHeight sets exactly the
        // stored height that the assert checks.
        Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghFitRowHeightToText});
        Grid->SetRowLines(0);
        Grid->SetRowHeight(c.Height);
        ASSERT_EQ(Grid->DefaultDataRowHeight(), c.Height);
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghFitRowHeightToText});
        // After fitting, RowLines holds the line count and RowHeight holds only the margin. The
        // height is their sum: Lines times line, plus margin.
        EXPECT_EQ(Grid->DefaultDataRowHeight(), c.Lines * line + margin);
        EXPECT_EQ(Grid->RowHeights(1), c.Lines * line + margin);
        EXPECT_EQ(Grid->RowLines(), c.Lines);
        EXPECT_EQ(Grid->RowHeight(), margin);
    }
}

TEST_F(GridSettingsTest, TitleImagesAndSumsRepaint) {
    ShowFocused({u"id", u"name"});
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    Grid->SetTitleImages(images);
    Grid->SetFooterRowCount(1);
    // Painting is flushed first so the assert sees a clean window before the image is added.
    Pump();
    Grid->UpdateWindow();
    ASSERT_FALSE(Repainting());
    ui::TBitmap picture;
    picture.SetSize(16, 16);
    // Adding an image to the assigned title image list makes the grid repaint.
    images->Add(&picture, nullptr);
    EXPECT_TRUE(Repainting());
    Grid->UpdateWindow();
    // With a footer row, a sum list change also makes the grid repaint.
    Grid->SumList()->SumListChanged(Grid->SumList());
    EXPECT_TRUE(Repainting());
}

TEST_F(GridSettingsTest, FreeingADropDownListSourceClearsIt) {
    Bind({u"id", u"city"});
    auto* list = rtl::Create<db::TDataSource>(Form);
    list->SetDataSet(Cities.DS.get());
    Col(1)->DropDownBox()->SetListSource(list);
    ASSERT_EQ(Col(1)->DropDownBox()->ListSource(), list);
    // Freeing the list source clears the drop-down's reference to it.
    list->Free();
    EXPECT_EQ(Col(1)->DropDownBox()->ListSource(), nullptr);
}

TEST_F(GridSettingsTest, UnderRowSelectLeftAndRightScroll) {
    // 120 pixels cannot show five columns, so horizontal scrolling has room to move.
    Grid->SetWidth(120);
    ShowFocused({u"id", u"name", u"born", u"cid", u"flag"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    Pump();
    const int col = Grid->Col();
    // Under row select, Right scrolls by pixels and keeps the current column. Left scrolls back to
    // 0.
    ui::KeyPressInput(ui::VK_RIGHT, 0);
    Pump();
    EXPECT_GT(Grid->HorzPixelPos(), 0);
    EXPECT_EQ(Grid->Col(), col);
    ui::KeyPressInput(ui::VK_LEFT, 0);
    Pump();
    EXPECT_EQ(Grid->HorzPixelPos(), 0);
}

TEST_F(GridSettingsTest, AFreedGridGivesItsExternalBarBack) {
    ShowFocused({u"id", u"name"});
    // The bar is attached to the fixture's grid and then outlives it.
    auto* bar = AttachVertBar();
    Grid->Free();
    // The fixture's pointer is cleared so that it no longer names the freed grid.
    Grid = nullptr;
    // Scrolling the bar to the bottom moves no record, because the grid let go of the bar when
    // freed.
    bar->Scroll(ui::TScrollCode::scBottom);
    Pump();
    EXPECT_EQ(People.DS->RecNo(), 1) << "nobody scrolls the records any more";
    auto* other = rtl::Create<TDBGridEh>(Form);
    other->SetParent(Form);
    // Another grid can take the same bar as its external scroll bar.
    other->VertScrollBar()->SetExtScrollBar(bar);
    EXPECT_EQ(other->VertScrollBar()->ExtScrollBar(), bar);
}

}  // namespace
}  // namespace gridtest
