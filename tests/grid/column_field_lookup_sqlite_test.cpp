// Columns over a query on a SQLite file: a column finds its field by name whatever the letter
// case, lets it go when the query closes and frees its fields, and finds the new one on reopening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

using ColumnFieldLookupSQLiteTest = GridSQLiteFileTest;

TEST_F(ColumnFieldLookupSQLiteTest, AColumnFollowsItsFieldAcrossClosingAndReopening) {
    CreateFile(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, Title VARCHAR(20));"
        "INSERT INTO items VALUES (1, 'first'), (2, 'second');");
    OpenQuery("SELECT id, Title FROM items ORDER BY id");
    CreateGrid(400, {u"TITLE", u"missing"});
    BindAndShow(false);
    TColumnEh* title = Grid->Columns()->Items(0);
    TColumnEh* missing = Grid->Columns()->Items(1);

    ASSERT_NE(title->Field(), nullptr);
    EXPECT_EQ(title->FieldName(), u"Title");
    EXPECT_EQ(missing->Field(), nullptr);
    EXPECT_EQ(missing->FieldName(), u"missing");

    // Closing frees the query's fields: the column keeps none and finds none while closed.
    Query->Close();
    Pump();
    EXPECT_EQ(title->CachedField(), nullptr);
    EXPECT_EQ(title->Field(), nullptr);
    EXPECT_EQ(title->CachedField(), nullptr);

    Query->Open();
    Pump();
    db::TField* f = title->Field();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, Query->FindField(u"Title"));
    const std::vector<std::string> stored = litetest::ReadColumn(File, "SELECT Title FROM items ORDER BY id");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(f->AsString(), stored.front());
    EXPECT_EQ(Grid->Columns()->Items(0), title);
}

}  // namespace
}  // namespace gridtest
