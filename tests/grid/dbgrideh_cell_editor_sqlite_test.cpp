// What typing, deleting and pasting in the cell editor leaves in a SQLite file, as another client
// reads it once the row is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/Clipbrd.h"
#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

class CellEditorSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, kind INTEGER, pages INTEGER);"
            "INSERT INTO notes VALUES (1, 1, 10), (2, 2, NULL), (3, 3, 30);");
        OpenQuery("SELECT id, kind, pages FROM notes ORDER BY id");
        CreateGrid(400, {u"kind", u"pages"});
        Grid->Columns()->Items(0)->PickList()->SetCommaText(Cyr("опись,фонд,дело"));
        Grid->Columns()->Items(0)->KeyList()->SetCommaText("1,2,3");
        BindAndShow(true);
    }
    void Key(uint16_t K, char C = 0) {
        ui::KeyPressInput(K, C ? C : K == ui::VK_RETURN ? '\r' : 0);
        Pump();
    }
    void TypeCyr(const char* Utf8) {
        for (char c : Cyr(Utf8)) {
            ui::CharInput(c);
            Pump();
        }
    }
    std::vector<std::string> Stored(const char* Column) {
        return litetest::ReadColumn(File, std::string("SELECT ") + Column + " FROM notes ORDER BY id");
    }
};

TEST_F(CellEditorSQLiteTest, CompletedDeletedAndPastedValuesReachTheFileAsKeysNullsAndDigits) {
    // A letter completes the key list's text; its key is stored.
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    TypeCyr("Д");
    EXPECT_EQ(e->Text(), Cyr("дело"));
    Key(ui::VK_RETURN);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"3", "2", "3"}));

    // Delete over the whole text stores NULL.
    Key(ui::VK_F2);
    e->SelectAll();
    Key(ui::VK_DELETE);
    EXPECT_EQ(e->Text(), "");
    Key(ui::VK_RETURN);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"3", "<null>", "3"}));

    // Letters pasted into the number column are left out.
    ui::KeyInput(ui::VK_TAB, true);
    ui::KeyInput(ui::VK_TAB, false);
    Pump();
    Key(ui::VK_F2);
    ASSERT_EQ(Grid->CurrentDataCol(), 1);
    ui::Clipboard()->SetAsText("a4b2");
    e->SelectAll();
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput('V', 22);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(e->Text(), "42");
    Key(ui::VK_RETURN);
    Key(ui::VK_UP);
    EXPECT_EQ(Stored("pages"), (std::vector<std::string>{"10", "<null>", "42"}));
}

}  // namespace
}  // namespace gridtest
