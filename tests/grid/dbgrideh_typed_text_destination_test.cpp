// Where typed text goes: typed while a cell's list is open it stays the cell's when the list is
// cancelled, and typed onto the grid while the filter row is edited it is the filter's.
#include <gtest/gtest.h>

#include <string>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using TypedTextTest = DBGridTypingTest;

// Esc undoes moving through the list, not the typing: the text typed (and the key it chose in a
// lookup cell) is what the editor keeps and Enter writes.
TEST_F(TypedTextTest, TextTypedIntoAnOpenListSurvivesEscAndIsWhatEnterWrites) {
    ShowFocused({u"id", u"name", u"city"});
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    const struct {
        int Col;
        TColumnEditStyleEh Style;
        std::string Typed, Completed;
        const char* Field;
    } cases[] = {
        {1, cesPickList, "c", "Cid", "name"},
        {2, cesDataList, Cyr("Т"), Cyr("Тула"), "city"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        GoTo(c.Col);
        Key(ui::VK_F2);
        TDBGridInplaceEdit* e = Editor();
        ASSERT_EQ(e->EditStyle(), c.Style);
        const AnsiString before = e->Text();
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        // Moving through the list alone is undone by Esc.
        Key(ui::VK_DOWN);
        Key(ui::VK_ESCAPE);
        EXPECT_EQ(e->Text(), before);
        AltKey(ui::VK_DOWN);
        e->SelectAll();
        Type(c.Typed.c_str());
        EXPECT_EQ(e->Text(), c.Completed);
        Key(ui::VK_ESCAPE);
        EXPECT_FALSE(e->ListVisible());
        EXPECT_EQ(e->Text(), c.Completed);
        Key(ui::VK_RETURN);
        EXPECT_EQ(F(c.Field)->AsString(), c.Completed);
        Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
    }
}

TEST_F(TypedTextTest, CharactersTypedOnTheGridWhileTheFilterRowIsEditedGoToTheFilter) {
    Bind({u"id", u"name"});
    Grid->STFilter()->SetVisible(true);
    Form->Show();
    Pump();
    Grid->StartFilterEdit(1);
    Pump();
    ASSERT_TRUE(Grid->FilterEditor()->Focused());
    // The focus handed to the grid stays there while the filter row is still edited.
    Grid->SetFocus();
    Pump();
    ASSERT_TRUE(Grid->Focused());
    Type("Bx");
    ui::KeyPressInput(ui::VK_BACK, '\b');
    Pump();
    EXPECT_TRUE(Grid->FilterEditing());
    EXPECT_EQ(Grid->FilterEditor()->Text(), "B");
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
}

}  // namespace
}  // namespace gridtest
