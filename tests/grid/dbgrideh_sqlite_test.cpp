// The grid over a query on a SQLite file: a re-sort through IndexFieldNames, which reaches the
// grid as a dataset change, keeps the current record on the current row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

class GridSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        std::string sql = "CREATE TABLE sources (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);";
        for (int i = 1; i <= 60; ++i)
            sql += "INSERT INTO sources VALUES (" + std::to_string(i) + ", 'Фонд " + std::to_string(i) + "', " +
                   (i % 10 == 0 ? std::string("NULL") : std::to_string(i * 37 % 101)) + ");";
        CreateFile(sql);
        OpenQuery("SELECT id, name, n FROM sources");
        CreateGrid(300, {u"id", u"name", u"n"});
        BindAndShow(false);
    }
    // The ids the grid's rows show, top to bottom.
    std::vector<std::string> ShownIds() {
        std::vector<std::string> ids;
        for (int r = 0; r < Grid->DataLink()->RecordCount(); ++r) {
            Grid->SwitchToDataRow(r);
            ids.push_back(std::to_string(Query->FieldByName(std::string_view("id"))->AsInteger()));
            Grid->RestoreActiveRecord();
        }
        return ids;
    }
};

TEST_F(GridSQLiteTest, AResortKeepsTheCurrentRecordOnTheCurrentRowInTheEnginesOrder) {
    struct Case {
        const char* IndexFieldNames;
        const char* OrderBy;
    } cases[] = {{"n DESC", "n DESC"}, {"n", "n"}, {"id DESC", "id DESC"}};
    Query->MoveBy(6);
    for (const Case& c : cases) {
        const int current = Query->FieldByName(std::string_view("id"))->AsInteger();
        Query->SetIndexFieldNames(c.IndexFieldNames);
        Pump();
        SCOPED_TRACE(c.IndexFieldNames);
        EXPECT_EQ(Query->FieldByName(std::string_view("id"))->AsInteger(), current);
        EXPECT_EQ(Grid->Row() - Grid->TitleRowCount(), Grid->DataLink()->ActiveRecord());
        EXPECT_EQ(Grid->RowCount() - Grid->TitleRowCount(), Grid->DataLink()->RecordCount());
        // The shown rows are a window of the engine's own order around the current record.
        const std::vector<std::string> order =
            litetest::ReadColumn(File, std::string("SELECT id FROM sources ORDER BY ") + c.OrderBy);
        const std::vector<std::string> shown = ShownIds();
        const auto at = std::find(order.begin(), order.end(), std::to_string(current));
        ASSERT_NE(at, order.end());
        const auto first = at - Grid->DataLink()->ActiveRecord();
        ASSERT_GE(first - order.begin(), 0);
        ASSERT_LE(first + static_cast<long>(shown.size()), order.end());
        EXPECT_EQ(shown, std::vector<std::string>(first, first + static_cast<long>(shown.size())));
        Query->MoveBy(3);
    }
    // Nothing was written back to the file.
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT count(*) FROM sources WHERE name LIKE 'Фонд %'"),
              std::vector<std::string>{"60"});
}

}  // namespace
}  // namespace gridtest
