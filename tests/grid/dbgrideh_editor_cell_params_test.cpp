// The column's cell parameters in edit mode decide whether the cell editor takes typing: they can
// make a writable cell read-only and a read-only column's cell writable. The grid's and the column's
// cell events also give the editor its colour, font and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The grid's event adjusts the focused cell first; the column's edit-mode handler then sees its
// colour and has the last word on the text.
TEST_F(EditorCellParamsTest, TheGridsAndTheColumnsCellEventsColourFontAndFillTheEditor) {
    ShowFocused({u"id", u"name"});
    std::vector<std::string> heard;
    Grid->OnGetCellParams = [&](rtl::TObject*, TColumnEh*, ui::TFont* Font, ui::TColor& Background,
                                TGridDrawState State) {
        if (!State.Contains(gdFocused)) return;
        heard.push_back("grid");
        Background = ui::clYellow;
        Font->SetStyle(ui::TFontStyles{ui::fsBold});
    };
    Col(1)->SetOnGetCellParams([&](TColumnEh*, bool EditMode, TColCellParamsEh* P) {
        if (!EditMode) return;
        heard.push_back(P->Background == ui::clYellow ? "column over yellow" : "column");
        P->Text = "Zed";
    });
    GoTo(1);
    heard.clear();
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Color(), ui::clYellow);
    EXPECT_TRUE(e->Font()->Style().Contains(ui::fsBold));
    EXPECT_FALSE(Col(1)->Font()->Style().Contains(ui::fsBold)) << "the column's own font is left alone";
    EXPECT_EQ(e->Text(), "Zed");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "column over yellow");
}

}  // namespace
}  // namespace gridtest
