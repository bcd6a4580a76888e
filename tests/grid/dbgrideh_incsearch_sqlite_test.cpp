// Incremental search over an editable grid on a SQLite file: what the user types while a search
// runs finds records and never reaches the cells, so the file holds what it held; once the search
// ends, a typed character is the cell's again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class IncSearchSQLiteTest : public GridUserInput<GridKeys<GridSQLiteFileTest>> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE sources (id INTEGER PRIMARY KEY, name VARCHAR(20));"
            "INSERT INTO sources VALUES (1, 'Anna'), (2, 'Boris'), (3, 'Bogdan'), (4, 'Vera');");
        OpenQuery("SELECT id, name FROM sources ORDER BY id");
        CreateGrid(300, {u"id", u"name"});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
        BindAndShow(true);
        Grid->SetCol(Grid->DataToGridCol(1));
        Pump();
    }
    int Id() { return Query->FieldByName(u"id")->AsInteger(); }
    std::vector<std::string> Names() { return litetest::ReadColumn(File, "SELECT name FROM sources ORDER BY id"); }
    const std::vector<std::string> Stored{"Anna", "Boris", "Bogdan", "Vera"};
};

TEST_F(IncSearchSQLiteTest, TypingWhileTheEditorIsHiddenSearchesAndWritesNothing) {
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
    Type("bog");
    EXPECT_TRUE(Grid->IncSearchActive());
    EXPECT_EQ(Grid->IncSearchText(), "Bog");
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(Query->State(), db::dsBrowse);
    ui::Clipboard()->SetAsText("dan");
    KeyWith(ui::VK_CONTROL, 'V');
    EXPECT_EQ(Grid->IncSearchText(), "Bogdan");
    ui::KeyPressInput(ui::VK_BACK, '\b');
    Pump();
    EXPECT_EQ(Grid->IncSearchText(), "Bogda");
    ui::KeyPressInput(ui::VK_RETURN, '\r');
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Names(), Stored);
}

TEST_F(IncSearchSQLiteTest, AnUntimedSearchTakesTheKeysUntilF2ThenTheCellDoes) {
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
    KeyWith(ui::VK_CONTROL, 'F');
    ASSERT_TRUE(Grid->IncSearchActive());
    Type("v");
    EXPECT_EQ(Id(), 4);
    Clock.Advance(5000);
    Pump();
    EXPECT_TRUE(Grid->IncSearchActive()) << "no time-out";
    ui::KeyPressInput(ui::VK_F2, 0);
    Pump();
    EXPECT_FALSE(Grid->IncSearchActive());
    EXPECT_EQ(Names(), Stored);
    // The search is over: the next character goes into the cell, stored once the row is left.
    Type("X");
    ASSERT_TRUE(Grid->EditorMode());
    ui::KeyPressInput(ui::VK_RETURN, '\r');
    Pump();
    ui::KeyPressInput(ui::VK_UP, 0);
    Pump();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Boris", "Bogdan", "X"}));
}

}  // namespace
}  // namespace gridtest
