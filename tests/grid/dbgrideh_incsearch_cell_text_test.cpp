// The incremental search over a column that shows something other than the field's own text: the
// typed text grows over what the cell shows, and takes its letters from there. The pause after the
// last character that ends a search, and the cell editor of a grid that always shows it: gone
// while a search runs, back when it ends.
#include <gtest/gtest.h>

#include <functional>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class IncSearchCellTest : public DBGridKeysTest {};

TEST_F(IncSearchCellTest, TheTypedTextFollowsWhatTheCellShows) {
    struct TCase {
        const char* Name;
        int DataCol;
        std::function<void(TColumnEh*)> Setup;
        const char* Typed;
        const char* Text;  // the search text afterwards
        int Id;            // the record found
    };
    const TCase cases[] = {
        {"a key list shows its pick list's words", 3,
         [](TColumnEh* c) {
             c->KeyList()->SetCommaText("1,0");
             c->PickList()->SetCommaText("Yes,No");
         },
         "no", "No", 20},
        {"a display format of the column", 2, [](TColumnEh* c) { c->SetDisplayFormat("yyyy"); }, "2001", "2001", 30},
    };
    Bind({u"id", u"name", u"born", u"flag"});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
    ShowAndFocus();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Setup(Col(c.DataCol));
        Grid->IncSearchStop();
        People.DS->First();
        Grid->SetCol(Grid->DataToGridCol(c.DataCol));
        Pump();
        Type(c.Typed);
        EXPECT_TRUE(Grid->IncSearchActive());
        EXPECT_EQ(Grid->IncSearchText(), c.Text);
        EXPECT_EQ(F("id")->AsInteger(), c.Id);
    }
    Grid->IncSearchStop();
}

// Each typed character gives the search its full pause again.
TEST_F(IncSearchCellTest, TheSearchEndsAPauseAfterTheLastCharacter) {
    Bind({u"id", u"name"});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
    ShowAndFocus();
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    Type(Cyr("Б").c_str());
    Clock.Advance(1000);
    Pump();
    Type(Cyr("о").c_str());
    Clock.Advance(1000);
    Pump();
    EXPECT_TRUE(Grid->IncSearchActive()) << "2000 ms after the first character, 1000 after the last";
    EXPECT_EQ(Grid->IncSearchText(), Cyr("Бо"));
    Clock.Advance(501);
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_EQ(F("id")->AsInteger(), 20) << "the record found stays current";
}

TEST_F(IncSearchCellTest, AnEditorShownAlwaysStepsAsideForTheSearchAndComesBack) {
    Bind({u"id", u"name"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing, dgAlwaysShowEditor});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
    ShowAndFocus();
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    ASSERT_TRUE(Grid->EditorMode());
    KeyWith({ui::VK_CONTROL}, 'F');
    ASSERT_TRUE(Grid->IncSearchActive());
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_FALSE(Grid->InplaceEditor()->EditVisible());
    EXPECT_TRUE(Grid->Focused());
    Type(Cyr("Б").c_str());
    EXPECT_EQ(F("id")->AsInteger(), 20);
    EXPECT_EQ(F("name")->AsString(), Cyr("Борис")) << "the typed letter searched, it did not edit";
    EXPECT_NE(People.DS->State(), db::dsEdit);
    ui::KeyPressInput(ui::VK_ESCAPE, '\x1b');
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

// An input method starting its composition opens the cell editor for the text to come.
TEST_F(IncSearchCellTest, AnInputMethodCompositionOpensTheCellEditor) {
    Bind({u"id", u"name"});
    ShowAndFocus();
    ASSERT_FALSE(Grid->EditorMode());
    Grid->Perform(ui::WM_IME_STARTCOMPOSITION, 0, 0);
    Pump();
    EXPECT_TRUE(Grid->EditorMode());
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->EditVisible());
}

}  // namespace
}  // namespace gridtest
