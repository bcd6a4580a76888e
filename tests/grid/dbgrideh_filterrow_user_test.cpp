// The filter row driven as a user drives it: keys and clicks through the window messages, the
// drop-down chosen from with the mouse, what the filter cells paint, and what the grid's and the
// columns' switches do to an open filter editor.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/filter_row_user_fixture.h"

namespace gridtest {
namespace {

// Fixture for driving the filter row through real window messages, adding a probe of what the
// grid's paint actually draws.
class FilterRowUserTest : public FilterRowUserFixture {
protected:
    // Whether Text is drawn anywhere when the grid paints what is invalid (with All, all of it).
    bool Painted(const AnsiString& Text, bool All = true) {
        // The form's surface is a recording one, so each paint call can be read back as a list of
        // draw records.
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        // Emptied first so only records from this paint are searched and counted.
        surface->Clear();
        // With All false nothing extra is invalidated, so only what an earlier change invalidated
        // gets painted; that is how a test sees what the change itself repainted.
        if (All) Grid->Invalidate();
        // Pending messages are handled before UpdateWindow forces the paint, so a posted
        // invalidation is not missed.
        Pump();
        Grid->UpdateWindow();
        // Kept for the caller: a blank repaint draws no text but still fills.
        Fills = surface->OfKind(ui::TDrawOp::FillRect).size();
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text))
            if (r->Text == Text) return true;
        return false;
    }

    // Set by every Painted call; zero until the first one.
    size_t Fills = 0;  // of the last Painted
};

// Up on the first record leaves the data rows for the filter row above them.
TEST_F(FilterRowUserTest, UpFromTheFirstRecordOpensTheCellWithItsTextSelected) {
    Col(0)->STFilter()->SetFilterText(">5");
    People.DS->First();
    Key(ui::VK_UP);
    ASSERT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Grid->FilterCol(), 0);
    TInplaceFilterEditEh* e = Editor();
    EXPECT_TRUE(e->Visible());
    EXPECT_TRUE(e->Focused());
    EXPECT_EQ(e->EditText(), ">5");
    // Selection 0..2 covers all of ">5", so typing replaces the stored text.
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 2);
    EXPECT_EQ(e->Font()->Color(), ui::clBlue);
    // The editor is tinted from the fixed color, brightened by 8, not drawn in the data cells'
    // color.
    EXPECT_EQ(e->Color(), BrightenColor(Grid->FixedColor(), 8));
    // The filter row is the last title row, hence TitleRowCount() - 1.
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(0), Grid->TitleRowCount() - 1);
    // The editor sits one pixel in from the cell's left edge but flush with its top.
    EXPECT_EQ(e->Left(), cell.Left + 1);
    EXPECT_EQ(e->Top(), cell.Top);
}

TEST_F(FilterRowUserTest, KeysMoveBetweenCellsStoringWhatWasTyped) {
    // Without dgTabs, Tab would not move between filter cells.
    Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgTabs));
    // Column 1's filter is hidden, so Tab from cell 0 skips to 2.
    Col(1)->STFilter()->SetVisible(false);
    Click(InFilterCell(0));
    ASSERT_TRUE(Grid->FilterEditing());
    Type(">1");
    Key(ui::VK_TAB, '\t');
    EXPECT_EQ(Grid->FilterCol(), 2) << "the name column takes no part";
    EXPECT_EQ(Grid->CurrentDataCol(), 2);
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), ">1");
    EXPECT_EQ(Editor()->EditText(), "") << "no tab typed into the next cell";
    EXPECT_TRUE(Editor()->Focused());
    Type("<01.02.2000");
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Grid->FilterCol(), 3);
    EXPECT_EQ(Col(2)->STFilter()->ExpressionStr(), "<01.02.2000");
    // Shift+Tab goes back to 2, selecting the "<01.02.2000" stored there.
    KeyWith(ui::VK_SHIFT, ui::VK_TAB);
    EXPECT_EQ(Grid->FilterCol(), 2);
    // The text comes selected: Home takes the caret to its start, and only then Left moves on.
    Key(ui::VK_HOME);
    EXPECT_EQ(Grid->FilterCol(), 2);
    Key(ui::VK_LEFT);
    EXPECT_EQ(Grid->FilterCol(), 0);
    // From cell 0, Home then Left has no cell to its left and wraps.
    Key(ui::VK_HOME);
    Key(ui::VK_LEFT);
    EXPECT_EQ(Grid->FilterCol(), 3) << "wraps round to the last";
    // Up in the filter row has nowhere to go; editing stays open.
    Key(ui::VK_UP);
    EXPECT_TRUE(Grid->FilterEditing());
    // Moving between cells stores texts but applies nothing; only Enter applies, and it keeps the
    // editor open.
    EXPECT_EQ(Applied, 0);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Applied, 1);
    EXPECT_TRUE(Grid->FilterEditing());
}

TEST_F(FilterRowUserTest, DownReturnsToTheCellEditorOfTheFilterColumn) {
    // dgAlwaysShowEditor with dgEditing lets the data cell editor come back once the filter row is
    // left.
    Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgAlwaysShowEditor).Include(dgEditing));
    People.DS->First();
    Click(InFilterCell(1));
    ASSERT_TRUE(Grid->FilterEditing());
    Type("a");
    // Down stores "a", closes the filter editor and lands on the data cell of the same column.
    Key(ui::VK_DOWN);
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_FALSE(Editor()->Visible());
    EXPECT_EQ(Col(1)->STFilter()->ExpressionStr(), "a");
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->Visible());
    // The returned editor lies inside the current row's cell of column 1.
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(1), Grid->Row());
    EXPECT_GE(Grid->InplaceEditor()->Left(), cell.Left);
    EXPECT_LT(Grid->InplaceEditor()->Left(), cell.Right);
}

// A record left in edit is posted, not cancelled, when the filter row opens: state is browse and
// "Zed" survives.
TEST_F(FilterRowUserTest, OpeningTheRowPostsARecordBeingEdited) {
    People.DS->First();
    People.DS->Edit();
    F("name")->SetAsString("Zed");
    Click(InFilterCell(0));
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(F("name")->AsString(), "Zed");
}

// With whole rows selected the current cell stays; the columns scroll until the filter cell shows.
TEST_F(FilterRowUserTest, RowSelectScrollsAColumnOffTheWindowIntoView) {
    Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgRowSelect));
    // Four 150-pixel columns so column 3 needs horizontal scrolling to show.
    for (int i = 0; i < 4; ++i) Col(i)->SetWidth(150);
    Pump();
    const int col = Grid->Col();
    Grid->StartFilterEdit(3);
    ASSERT_TRUE(Grid->FilterEditing());
    // The current column is unchanged: only the view scrolled.
    EXPECT_EQ(Grid->Col(), col);
    const TRect cell = Grid->SingleCellRect(Grid->DataToGridCol(3), Grid->TitleRowCount() - 1);
    EXPECT_EQ(cell.Width(), 150);
    EXPECT_EQ(Editor()->Left(), cell.Left + 1);
    EXPECT_TRUE(Editor()->Visible());
}

TEST_F(FilterRowUserTest, ASpecialItemChosenWithTheMouseAppliesAtOnce) {
    // With this switch a close-up of the list applies the filter at once.
    Center.SetFilterEditCloseUpApplyFilter(true);
    ListFlags();
    Click(InFilterCell(3));
    TInplaceFilterEditEh* e = Editor();
    ASSERT_TRUE(e->Visible());
    // A click near the editor's right edge at mid-height opens the list.
    ClickAt(e->ClientToScreen(ui::Point(e->Width() - 4, e->Height() / 2)));
    ASSERT_TRUE(e->ListOpen());
    const int index = e->Items()->IndexOf("(Not empty)");
    ASSERT_GE(index, 0);
    const TRect item = e->PopupList()->ItemRect(index);
    // The item is hit 3 pixels in from its left, at its vertical middle.
    ClickAt(e->PopupList()->ClientToScreen(ui::Point(item.Left + 3, (item.Top + item.Bottom) / 2)));
    EXPECT_FALSE(e->ListOpen());
    // "(Not empty)" becomes the text "<>Null", applied once with the not-null operator.
    EXPECT_EQ(e->EditText(), "<>Null");
    EXPECT_EQ(Applied, 1);
    EXPECT_EQ(Col(3)->STFilter()->Expression().FirstOperator, stfoNotNull);
}

TEST_F(FilterRowUserTest, TheDropDownSizeIsRememberedPerColumn) {
    ListFlags();
    Click(InFilterCell(3));
    ASSERT_TRUE(Editor()->EditButton()->Visible());
    // Sizes before any change: width 100, 17 rows.
    EXPECT_EQ(Editor()->DropDownBox()->Width, 100);
    EXPECT_EQ(Editor()->DropDownBox()->Rows, 17);
    Editor()->DropDown();
    // Sizes changed while the list is open are what close-up stores on the column's filter.
    Editor()->DropDownBox()->Width = 140;
    Editor()->DropDownBox()->Rows = 5;
    Editor()->PopupList()->SetItemIndex(Editor()->Items()->IndexOf("(Empty)"));
    Editor()->CloseUp(true);
    EXPECT_EQ(Editor()->EditText(), "=Null");
    EXPECT_EQ(Col(3)->STFilter()->DropDownWidth(), 140);
    EXPECT_EQ(Col(3)->STFilter()->DropDownRows(), 5);
    // Moving to column 0 and back to 3 shows the box is rebuilt from the column's stored 140 and
    // 5, not from the defaults.
    Click(InFilterCell(0));
    EXPECT_FALSE(Editor()->EditButton()->Visible()) << "the id column has no list";
    Click(InFilterCell(3));
    EXPECT_EQ(Editor()->DropDownBox()->Width, 140);
    EXPECT_EQ(Editor()->DropDownBox()->Rows, 5);
    EXPECT_EQ(Col(3)->STFilter()->ExpressionStr(), "=Null");
}

TEST_F(FilterRowUserTest, AColumnSwitchedOutOfTheRowPaintsNoFilterAndEndsItsEditing) {
    const AnsiString text = Cyr("Ан*");
    Col(1)->STFilter()->SetFilterText(text);
    EXPECT_TRUE(Painted(text));
    Col(1)->STFilter()->SetVisible(false);
    // Painted with All false: the text is gone, yet FillRect records prove the hide invalidated
    // the cell.
    EXPECT_FALSE(Painted(text, false));
    EXPECT_GT(Fills, 0u) << "the switch repaints the cell";
    Col(1)->STFilter()->SetVisible(true);
    EXPECT_TRUE(Painted(text));

    Grid->StartFilterEdit(1);
    ASSERT_TRUE(Grid->FilterEditing());
    // Hiding the column while its editor holds "b" stores "b" before closing the editor.
    Editor()->SetEditText("b");
    Col(1)->STFilter()->SetVisible(false);
    Pump();
    EXPECT_FALSE(Editor()->Visible());
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_EQ(Col(1)->STFilter()->ExpressionStr(), "b");
}

TEST_F(FilterRowUserTest, TheGridSwitchAssignedShowsTheRowAndKeepsTheCellEditor) {
    // Hidden first, so the row can only appear through the assignment below.
    Grid->STFilter()->SetVisible(false);
    Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgEditing));
    Grid->SetCol(Grid->DataToGridCol(1));
    Grid->SetEditorMode(true);
    ASSERT_TRUE(Grid->InplaceEditor() && Grid->InplaceEditor()->Visible());
    TSTDBGridEhFilter other(nullptr);
    other.SetVisible(true);
    other.SetLocal(true);
    Grid->SetSTFilter(&other);
    EXPECT_TRUE(Grid->STFilter()->Visible());
    EXPECT_TRUE(Grid->STFilter()->Local());
    // Two fixed rows: the title row plus the filter row; with the row gone it is 1.
    EXPECT_EQ(Grid->FixedRows(), 2);
    ASSERT_TRUE(Grid->InplaceEditor()->Visible());
    // The cell editor is still open and inside the current cell, which moved down one row.
    const TRect cell = Grid->SingleCellRect(Grid->Col(), Grid->Row());
    EXPECT_GE(Grid->InplaceEditor()->Top(), cell.Top);
    EXPECT_LT(Grid->InplaceEditor()->Top(), cell.Bottom);
}

// Clearing every filter is not held up by a text in the open cell that could not be stored.
TEST_F(FilterRowUserTest, ClearFilterClearsOverATextThatCannotBeStored) {
    // Owned by Form; it lists the people dataset for column 2's drop-down.
    auto* born = rtl::Create<db::TDataSource>(Form);
    born->SetDataSet(People.DS.get());
    Col(2)->STFilter()->SetListSource(born);
    Col(0)->STFilter()->SetFilterText(">5");
    Col(2)->STFilter()->SetFilterText(">01.01.2000");
    Click(InFilterCell(2));
    ASSERT_TRUE(Grid->FilterEditing());
    // "abc" is not a date, so column 2 cannot store it.
    Type("abc");
    TInplaceFilterEditEh* e = Editor();
    e->DropDown();
    // Choosing "(Clear filter)" empties both column filters and applies once, in spite of the
    // pending "abc".
    e->PopupList()->SetItemIndex(e->Items()->IndexOf("(Clear filter)"));
    e->CloseUp(true);
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), "");
    EXPECT_EQ(Col(2)->STFilter()->ExpressionStr(), "");
    EXPECT_EQ(Col(2)->STFilter()->Expression().FirstOperator, stfoNone);
    EXPECT_EQ(Applied, 1);
}

// A typed text that cannot be stored is reported; the row goes all the same and the filter keeps
// what it had.
TEST_F(FilterRowUserTest, SwitchingTheRowOffOverABadTextStillRemovesIt) {
    Col(0)->STFilter()->SetFilterText(">5");
    Click(InFilterCell(0));
    Type("abc");
    // Storing "abc" throws EConvertError, yet the row is removed, the editor closed and ">5" kept.
    EXPECT_THROW(Grid->STFilter()->SetVisible(false), rtl::EConvertError);
    EXPECT_FALSE(Grid->STFilter()->Visible());
    EXPECT_EQ(Grid->FixedRows(), 1);
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_FALSE(Editor()->Visible());
    EXPECT_EQ(Col(0)->STFilter()->ExpressionStr(), ">5");
}

}  // namespace
}  // namespace gridtest
