// Copying and pasting cells with the keyboard in a grid over a table of a SQLite file, and what the
// file then holds as another client reads it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

// Each value of the first row a query gives as "type:text", as the engine stores it.
std::vector<std::string> StoredRow(const std::string& File, const std::string& SQL) {
    sqlite3* opened = nullptr;
    EXPECT_EQ(sqlite3_open_v2(File.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    litetest::TRawDb db(opened, &sqlite3_close);
    sqlite3_stmt* prepared = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.get(), SQL.c_str(), -1, &prepared, nullptr), SQLITE_OK);
    litetest::TRawStatement st(prepared, &sqlite3_finalize);
    std::vector<std::string> out;
    if (sqlite3_step(st.get()) != SQLITE_ROW) return out;
    for (int i = 0; i < sqlite3_column_count(st.get()); ++i) {
        const char* type = "?";
        switch (sqlite3_column_type(st.get(), i)) {
            case SQLITE_INTEGER: type = "int"; break;
            case SQLITE_FLOAT: type = "real"; break;
            case SQLITE_TEXT: type = "text"; break;
            case SQLITE_BLOB: type = "blob"; break;
            case SQLITE_NULL: type = "null"; break;
            default: break;
        }
        const unsigned char* t = sqlite3_column_text(st.get(), i);
        out.push_back(std::string(type) + ":" + (t ? reinterpret_cast<const char*>(t) : ""));
    }
    return out;
}

class GridPasteToSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL);"
            "INSERT INTO notes VALUES (1, 'Опись', 5, 1.25), (2, 'Фонд', NULL, 2.5), (3, NULL, 7, NULL);"
            "CREATE TABLE kinds (id INTEGER PRIMARY KEY, born DATE, seen DATETIME, flag BOOLEAN, "
            "big BIGINT, ratio DOUBLE);"
            "INSERT INTO kinds VALUES (1, '1990-03-04', '2001-12-31 23:59:58', 1, 9007199254740993, "
            "0.30000000000000004), (2, NULL, NULL, 0, -1, 1);");
        OpenQuery("SELECT id, name, qty, price FROM notes ORDER BY id");
        CreateGrid(400, {u"name", u"qty", u"price"});
        Grid->SetEditActions({geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh});
        BindAndShow(true);
        ui::Clipboard()->Clear();
    }
    std::vector<std::string> Notes(int Id) {
        return StoredRow(File, "SELECT name, qty, price FROM notes WHERE id = " + std::to_string(Id));
    }
    void Key(uint16_t K, bool Ctrl = false) {
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput(K, 0);
        Pump();
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
};

TEST_F(GridPasteToSQLiteTest, CopiedRowPastedOntoAnotherStoresItsValuesAndNulls) {
    // The second record's cells as a block, copied with Ctrl+C.
    Key(ui::VK_DOWN);
    const db::TBookmark second = Query->Bookmark();
    Grid->Selection()->Rect()->Select(0, second, false);
    Grid->Selection()->Rect()->Select(2, second, true);
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    Key('C', true);
    ASSERT_TRUE(ui::Clipboard()->HasFormat(CF_VCLDBIF()));
    Grid->ClearGridSelection();
    // Onto the third with Ctrl+V, then away from it, which posts.
    Key(ui::VK_DOWN);
    Key('V', true);
    Key(ui::VK_UP);
    EXPECT_EQ(Notes(3), (std::vector<std::string>{"text:Фонд", "null:", "real:2.5"}));
    EXPECT_EQ(Notes(2), (std::vector<std::string>{"text:Фонд", "null:", "real:2.5"}));
}

TEST_F(GridPasteToSQLiteTest, PastedTextWithAnEmptyCellClearsTheNumber) {
    SetClip(ui::CF_TEXT, std::string("X\t\t3,75") + '\0');
    Key('V', true);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Notes(1), (std::vector<std::string>{"text:X", "null:", "real:3.75"}));
    // Cyrillic text through the Unicode format reaches the file as UTF-8.
    SetClip(ui::CF_UNICODETEXT, Wide(Cyr("Ёж") + "\t12") + std::string(2, '\0'));
    Key('V', true);
    Key(ui::VK_UP);
    EXPECT_EQ(Notes(2), (std::vector<std::string>{"text:Ёж", "int:12", "real:2.5"}));
}

// Dates, moments, booleans, integers beyond a double's precision and doubles go through the
// grid's own format and come back as the engine stored them.
TEST_F(GridPasteToSQLiteTest, CopiedValuesOfEveryKindReachTheFileUnchanged) {
    Query->Close();
    Query->SetSQL("SELECT id, born, seen, flag, big, ratio FROM kinds ORDER BY id");
    Query->Open();
    Grid->Columns()->Clear();
    for (const char16_t* n : {u"born", u"seen", u"flag", u"big", u"ratio"}) Grid->Columns()->Add()->SetFieldName(n);
    Pump();
    const db::TBookmark first = Query->Bookmark();
    Grid->Selection()->Rect()->Select(0, first, false);
    Grid->Selection()->Rect()->Select(4, first, true);
    Key('C', true);
    Grid->ClearGridSelection();
    Key(ui::VK_DOWN);
    Key('V', true);
    Key(ui::VK_UP);
    const std::string sql = "SELECT born, seen, flag, big, ratio FROM kinds WHERE id = ";
    EXPECT_EQ(StoredRow(File, sql + "2"), (std::vector<std::string>{"text:1990-03-04", "text:2001-12-31 23:59:58",
                                                                    "int:1", "int:9007199254740993", "real:0.3"}));
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT count(*) FROM kinds WHERE ratio = 0.30000000000000004"),
              std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace gridtest
