// The column's cell parameters in edit mode decide whether the cell editor takes typing: they can
// make a writable cell read-only and a read-only column's cell writable.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class EditorCellParamsTest : public DBGridTypingTest {};

TEST_F(EditorCellParamsTest, TheEditModeReadOnlyOfTheCellParametersOverridesTheColumns) {
    ShowFocused({u"id", u"name"});
    Col(1)->SetOnGetCellParams([](TColumnEh*, bool EditMode, TColCellParamsEh* P) {
        if (EditMode) P->ReadOnly = true;
    });
    Col(0)->SetReadOnly(true);
    Col(0)->SetOnGetCellParams([](TColumnEh*, bool EditMode, TColCellParamsEh* P) {
        if (EditMode) P->ReadOnly = false;
    });
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->ReadOnly());
    Type("x");
    EXPECT_EQ(e->Text(), Cyr("Анна"));
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    Key(ui::VK_ESCAPE);
    GoTo(0);
    Key(ui::VK_F2);
    EXPECT_FALSE(e->ReadOnly());
    e->SelectAll();
    Type("77");
    Key(ui::VK_RETURN);
    EXPECT_EQ(F("id")->AsInteger(), 77);
}

// The edit-mode text the parameters give is what the editor shows and what it writes back when
// left unchanged, however the event builds it.
TEST_F(EditorCellParamsTest, TheEditModeTextIsMadeOnceFromTheFieldsText) {
    ShowFocused({u"id", u"name"});
    Col(1)->SetOnGetCellParams([](TColumnEh*, bool EditMode, TColCellParamsEh* P) {
        if (EditMode) P->Text = "<" + P->Text + ">";
    });
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text(), "<" + Cyr("Анна") + ">");
    EXPECT_EQ(Grid->EditText(), e->Text());
}

}  // namespace
}  // namespace gridtest
