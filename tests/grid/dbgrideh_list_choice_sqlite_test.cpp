// Values chosen from a cell's drop-down list in a grid over a table of a SQLite file: what the file
// holds, as another client reads it, once the row is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class GridListChoiceSQLiteTest : public GridKeys<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40), kind INTEGER);"
            "INSERT INTO notes VALUES (1, 'Опись', 1), (2, 'Фонд', NULL), (3, 'Дело', 3);");
        OpenQuery("SELECT id, name, kind FROM notes ORDER BY id");
        CreateGrid(400, {u"name", u"kind"});
        Grid->Columns()->Items(0)->PickList()->SetCommaText(Cyr("Опись,Фонд,Дело"));
        Grid->Columns()->Items(1)->PickList()->SetCommaText(Cyr("опись,фонд,дело"));
        Grid->Columns()->Items(1)->KeyList()->SetCommaText("1,2,3");
        BindAndShow(true);
    }
    // Opens the list of the given column on the current row and moves Downs items into it.
    void Choose(int DataCol, int Downs) {
        // Tab and Shift+Tab, as a user moves between the cells.
        while (Grid->CurrentDataCol() != DataCol) {
            const bool back = Grid->CurrentDataCol() > DataCol;
            if (back) ui::KeyInput(ui::VK_SHIFT, true);
            Key(ui::VK_TAB);
            if (back) ui::KeyInput(ui::VK_SHIFT, false);
            Pump();
        }
        if (!Grid->EditorMode()) Key(ui::VK_F2);
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(Grid->DBInplaceEdit()->ListVisible());
        for (int i = 0; i < Downs; ++i) Key(ui::VK_DOWN);
    }
    std::vector<std::string> Stored(const char* Column) {
        return litetest::ReadColumn(File, std::string("SELECT ") + Column + " FROM notes ORDER BY id");
    }
};

// A text list stores the text, a key list the key of the text; Esc in the list stores nothing.
TEST_F(GridListChoiceSQLiteTest, AChoiceTakenWithEnterReachesTheFileWhenTheRowIsLeft) {
    Choose(1, 1);
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), Cyr("фонд"));
    Key(ui::VK_RETURN);
    ASSERT_FALSE(Grid->DBInplaceEdit()->ListVisible());
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"1", "<null>", "3"})) << "nothing before the row is left";
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"2", "<null>", "3"}));

    // On the second row: a text chosen and taken, a key chosen and dropped with Esc.
    Choose(0, 3);
    Key(ui::VK_RETURN);
    Choose(1, 3);
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), Cyr("дело"));
    Key(ui::VK_ESCAPE);
    ASSERT_FALSE(Grid->DBInplaceEdit()->ListVisible());
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), "");
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("name"), (std::vector<std::string>{"Опись", "Дело", "Дело"}));
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"2", "<null>", "3"}));

    // A list dropped and closed with Esc on an untouched row leaves the row unedited.
    Choose(1, 1);
    Key(ui::VK_ESCAPE);
    Key(ui::VK_UP);
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"2", "<null>", "3"}));
}

}  // namespace
}  // namespace gridtest
