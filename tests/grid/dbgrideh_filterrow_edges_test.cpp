// The filter row's edges: the caret keys that move between filter cells, a failing apply handler,
// the update counter that holds the editing, a text that does not parse, and Null typed into a
// lookup column's filter cell.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Fixture with four bound columns and a visible filter row; the tests call the grid's
// filter-editing methods directly rather than sending input.
class FilterRowEdgesTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name", u"born", u"flag"});
        Grid->STFilter()->SetVisible(true);
        Form->Show();
        Pump();
    }
    // Sends Key to the filter editor's holder; true when the holder used it.
    bool Press(uint16_t Key, ui::TShiftState Shift = {}) {
        // EditorKeyDown takes the key by reference and sets it to 0 when the grid uses it, so a
        // copy is passed and then checked for 0.
        uint16_t k = Key;
        Grid->EditorKeyDown(Grid->FilterEditor(), k, Shift);
        return k == 0;
    }
    // Leaves the caret at Pos in Text with nothing selected, e.g. "ab" at 2 puts it after the last
    // character.
    void Caret(const char* Text, int Pos) {
        Grid->FilterEditor()->SetEditText(Text);
        Grid->FilterEditor()->SetSelStart(Pos);
        Grid->FilterEditor()->SetSelLength(0);
    }
};

TEST_F(FilterRowEdgesTest, CaretKeysMoveOnlyFromTheTextsEnds) {
    // With column 2 unfilterable, moves from column 1 skip it and land on 3.
    Col(2)->STFilter()->SetVisible(false);
    // Without dgTabs, Tab and Shift+Tab stay with the editor, which the last rows of the table
    // expect.
    Grid->SetOptions(TDBGridOptions(Grid->Options()).Exclude(dgTabs));
    struct Step {
        int From;
        const char* Text;
        int Caret;
        uint16_t Key;
        ui::TShiftState Shift;
        bool Used;
        int To;
    };
    // Right and End move only with the caret at the text's end (2 in "ab"), Left and Home only at
    // its start (0); with Ctrl they move from any caret. Home goes to column 0, End to column 3,
    // the last filterable one.
    const Step steps[] = {
        {1, "ab", 1, ui::VK_RIGHT, {}, false, 1},
        {1, "ab", 2, ui::VK_RIGHT, {}, true, 3},  // born is not filterable
        {3, "ab", 1, ui::VK_LEFT, {}, false, 3},
        {3, "ab", 0, ui::VK_LEFT, {}, true, 1},
        {1, "ab", 1, ui::VK_END, {}, false, 1},
        {1, "ab", 2, ui::VK_END, {}, true, 3},
        {3, "ab", 1, ui::VK_HOME, {}, false, 3},
        {3, "ab", 0, ui::VK_HOME, {}, true, 0},
        {1, "ab", 1, ui::VK_END, {ui::ssCtrl}, true, 3},
        {1, "ab", 1, ui::VK_HOME, {ui::ssCtrl}, true, 0},
        // Without dgTabs Tab is the editor's; Up with a shift key too.
        {1, "ab", 1, ui::VK_TAB, {}, false, 1},
        {1, "ab", 1, ui::VK_TAB, {ui::ssShift}, false, 1},
        {1, "ab", 1, ui::VK_UP, {ui::ssShift}, false, 1},
        {1, "", 0, ui::VK_DOWN, {ui::ssShift}, false, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.Key) + " from " + std::to_string(s.From) + " at " + std::to_string(s.Caret));
        Grid->StartFilterEdit(s.From);
        Caret(s.Text, s.Caret);
        EXPECT_EQ(Press(s.Key, s.Shift), s.Used);
        EXPECT_EQ(Grid->FilterCol(), s.To);
        EXPECT_TRUE(Grid->FilterEditing());
    }
    Grid->StartFilterEdit(1);
    Caret("abc", 0);
    // F2 is used by the grid and moves the caret to the end: 3 for "abc".
    EXPECT_TRUE(Press(ui::VK_F2));
    EXPECT_EQ(Grid->FilterEditor()->SelStart(), 3);
    // With the list open the keys are the list's.
    Col(3)->STFilter()->SetListSource(Src);
    Grid->StartFilterEdit(3);
    Grid->FilterEditor()->DropDown();
    ASSERT_TRUE(Grid->FilterEditor()->ListOpen());
    // With the list open, Ctrl+Home is not used and the filter column stays 3.
    EXPECT_FALSE(Press(ui::VK_HOME, {ui::ssCtrl}));
    EXPECT_EQ(Grid->FilterCol(), 3);
}

TEST_F(FilterRowEdgesTest, CtrlDownLeavesTheFilterRowWithoutMovingTheRecord) {
    People.DS->Last();
    Grid->StartFilterEdit(1);
    // Ctrl+Down is used and leaves the filter row; the record stays on the last one (3) and the
    // current data column becomes the filter column, 1.
    EXPECT_TRUE(Press(ui::VK_DOWN, {ui::ssCtrl}));
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_EQ(People.DS->RecNo(), 3);
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
}

TEST_F(FilterRowEdgesTest, AFailingApplyKeepsTheScrollAndTheEditorAndGoesOn) {
    // At 150 pixels each, editing column 3 scrolls the grid so that LeftCol is past column 0.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(150);
    Grid->StartFilterEdit(3);
    Pump();
    const int left = Grid->LeftCol();
    ASSERT_GT(left, Grid->DataToGridCol(0));
    Grid->FilterEditor()->SetEditText("1");
    // The handler scrolls back to column 0 and then throws; the test expects the scroll from
    // before the call to be restored.
    Grid->OnApplyFilter = [&](rtl::TObject*) {
        Grid->SetLeftCol(Grid->DataToGridCol(0));
        throw rtl::Exception("refused");
    };
    EXPECT_THROW(Grid->ApplyFilter(), rtl::Exception);
    EXPECT_EQ(Grid->LeftCol(), left);
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_TRUE(Grid->FilterEditor()->Visible());
    EXPECT_EQ(Grid->FilterCol(), 3);
    // ApplyFilter stores the typed text before the handler runs, so the refusal does not undo it.
    EXPECT_EQ(Col(3)->STFilter()->ExpressionStr(), "1") << "the typed text was stored first";
}

TEST_F(FilterRowEdgesTest, TheUpdateCounterHoldsTheEditingOpen) {
    Grid->StartFilterEdit(1);
    Grid->FilterEditor()->SetEditText("x");
    // While the update counter is raised, StopFilterEdit and UpdateFilterEdit(true) neither close
    // the editor nor reload its text; after EndUpdate, StopFilterEdit closes it and stores "x".
    Grid->STFilter()->BeginUpdate();
    Grid->StopFilterEdit();
    Grid->UpdateFilterEdit(true);
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_TRUE(Grid->FilterEditor()->Visible());
    EXPECT_EQ(Grid->FilterEditor()->EditText(), "x") << "not reloaded";
    Grid->STFilter()->EndUpdate();
    Grid->StopFilterEdit();
    EXPECT_FALSE(Grid->FilterEditing());
    EXPECT_EQ(Col(1)->STFilter()->ExpressionStr(), "x");
}

TEST_F(FilterRowEdgesTest, ATextThatDoesNotParseLeavesTheFilterAsItWas) {
    TSTColumnFilterEh* f = Col(0)->STFilter();
    f->SetFilterText(">5");
    struct Case {
        const char* Text;
        bool Conversion;
    };
    // "abc" fails with EConvertError while the other two fail with rtl::Exception. In every case
    // the stored operator, operand 5.0, string ">5" and display text "> 5" stay as they were.
    for (const Case& c : {Case{"abc", true}, Case{"In (1,2", false}, Case{"> Null", false}}) {
        SCOPED_TRACE(c.Text);
        if (c.Conversion)
            EXPECT_THROW(f->SetFilterText(c.Text), rtl::EConvertError);
        else
            EXPECT_THROW(f->SetFilterText(c.Text), rtl::Exception);
        const TSTFilterExpressionEh e = f->Expression();
        EXPECT_EQ(e.FirstOperator, stfoGreater);
        EXPECT_EQ(e.FirstOperand.AsDouble(), 5.0);
        EXPECT_EQ(f->ExpressionStr(), ">5");
        EXPECT_EQ(f->ExpressionText(), "> 5");
    }
    // Typed into the cell, Enter reports it and the text stays open for mending.
    int applied = 0;
    Grid->OnApplyFilter = [&](rtl::TObject*) { ++applied; };
    Grid->StartFilterEdit(0);
    Grid->FilterEditor()->SetEditText("abc");
    // The conversion fails before OnApplyFilter is reached, so applied stays 0 and the editor
    // keeps the bad text.
    EXPECT_THROW(Grid->ApplyFilter(), rtl::EConvertError);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(Grid->FilterEditor()->EditText(), "abc");
    EXPECT_EQ(f->ExpressionStr(), ">5");
}

TEST_F(FilterRowEdgesTest, NullTypedIntoALookupFilterKeepsNoKeys) {
    // Adds a fifth column (index 4) bound to city; its filter text resolves to key 1 before the
    // Null texts are tried.
    Grid->Columns()->Add()->SetFieldName(u"city");
    TSTColumnFilterEh* f = Col(4)->STFilter();
    f->SetFilterText(Cyr("Тула"));
    ASSERT_EQ(f->FirstOperandValue().AsInteger(), 1);
    for (const char* text : {"=Null", "<> null"}) {
        SCOPED_TRACE(text);
        f->SetFilterText(text);
        // "=Null" gives stfoNull and "<> null" gives stfoNotNull; the key of the earlier city
        // filter is dropped and the text comes back as "=Null" or "<>Null".
        EXPECT_EQ(f->Expression().FirstOperator, text[0] == '=' ? stfoNull : stfoNotNull);
        EXPECT_TRUE(f->FirstOperandValue().IsNull()) << "no key of an earlier filter stays";
        EXPECT_EQ(f->ExpressionText(), text[0] == '=' ? "=Null" : "<>Null");
    }
}


TEST_F(FilterRowEdgesTest, MovingFindsNoCellWhenNoneIsFilterableAnyMore) {
    Grid->StartFilterEdit(1);
    // Every filter is hidden after editing has opened on column 1, so the Ctrl moves find no
    // target and FilterCol stays 1; the loop stops if the editing has ended.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->STFilter()->SetVisible(false);
    for (uint16_t key : {ui::VK_END, ui::VK_HOME, ui::VK_RIGHT, ui::VK_LEFT}) {
        SCOPED_TRACE(key);
        if (!Grid->FilterEditing()) break;
        Press(key, {ui::ssCtrl});
        EXPECT_EQ(Grid->FilterCol(), 1);
    }
}

}  // namespace
}  // namespace gridtest
