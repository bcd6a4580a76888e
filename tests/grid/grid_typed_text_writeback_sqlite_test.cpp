// Text typed into a grid cell over a SQLite file: leaving the row writes it, Esc first takes the
// text back and then the record's edit, and a column naming no field takes no part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class TypedTextSQLiteTest : public GridKeys<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40));"
            "INSERT INTO notes VALUES (1, 'one'), (2, 'two'), (3, 'three');");
        OpenQuery("SELECT id, name FROM notes ORDER BY id");
    }
    std::vector<std::string> Rows() {
        return litetest::ReadColumn(File, "SELECT id || ':' || ifnull(name, '') FROM notes ORDER BY id");
    }
    const std::vector<std::string> Original{"1:one", "2:two", "3:three"};
};

TEST_F(TypedTextSQLiteTest, EscTakesTheTextBackThenTheEditAndLeavingTheRowWritesIt) {
    CreateGrid(300, {u"id", u"name"});
    BindAndShow(true);
    Query->First();
    Grid->SelectDataColumn(1);
    Pump();
    Type("Zed");
    ASSERT_TRUE(Grid->DataLink()->Modified());
    ASSERT_EQ(Query->State(), db::dsEdit);

    // The first Esc reloads the field's text and keeps the record in edit; the second cancels.
    Key(ui::VK_ESCAPE, '\x1b');
    EXPECT_EQ(Query->State(), db::dsEdit);
    EXPECT_FALSE(Grid->DataLink()->Modified());
    EXPECT_EQ(Grid->EditText(), "one");
    Key(ui::VK_ESCAPE, '\x1b');
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Rows(), Original);

    // Typed and left for the next row without Enter: the link asks for the data and gets it.
    Type("Zed");
    Key(ui::VK_DOWN);
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:Zed", "2:two", "3:three"}));
}

TEST_F(TypedTextSQLiteTest, AColumnNamingNoFieldIsMappedEmptyAndTheOthersStillWrite) {
    CreateGrid(400, {u"id", u"gone", u"name"});
    BindAndShow(true);
    TGridDataLinkEh* link = Grid->DataLink();
    ASSERT_EQ(link->FieldMappingCount(), 3);
    EXPECT_EQ(link->MappedFieldIndex(1), -1);
    EXPECT_EQ(link->MappedField(2), Query->FieldByName(std::string_view("name")));
    EXPECT_FALSE(link->UsesDefaultFields());
    EXPECT_EQ(Grid->Columns()->Items(1)->Field(), nullptr);

    Query->First();
    Grid->SelectDataColumn(1);
    Pump();
    Type("x");
    Key(ui::VK_DOWN);
    EXPECT_EQ(Rows(), Original);

    Query->First();
    Grid->SelectDataColumn(2);
    Pump();
    Type("Ada");
    Key(ui::VK_DOWN);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:Ada", "2:two", "3:three"}));
}

}  // namespace
}  // namespace gridtest
