// Sorting a query over a SQLite file by clicking the titles, as the application's journals sort:
// the order the grid then shows, when the grid asks for it, and a file the clicks leave alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class TitleSortingSQLiteTest : public GridUserInput<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridUserInput::SetUp();
        CreateFile(
            "CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));"
            "INSERT INTO people VALUES (1, 'Orlov', 'Tver'), (2, 'Belov', 'Omsk'), (3, 'Orlov', 'Azov'),"
            " (4, 'Zorin', 'Omsk');");
        OpenQuery("SELECT id, name, city FROM people ORDER BY id");
        CreateGrid(400, {u"name", u"city", u"id"});
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
        for (int i = 0; i < Grid->Columns()->Count(); ++i) Grid->Columns()->Items(i)->Title()->SetTitleButton(true);
        // The journals' handler: the marked columns in marking order, an up marker ascending.
        Grid->OnSortMarkingChanged = [this](rtl::TObject*) {
            ++Sorts;
            Query->SetIndexFieldNames(SortMarkedNames(Grid, " ASC", " DESC"));
        };
        BindAndShow(true);
    }
    TPoint InTitle(int DataCol) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), 0);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // The ids in the order the grid's records come.
    std::vector<int> Order() {
        std::vector<int> ids;
        Query->First();
        for (; !Query->Eof(); Query->Next()) ids.push_back(Query->FieldByName(u"id")->AsInteger());
        Query->First();
        return ids;
    }
    std::vector<std::string> Stored() {
        return litetest::ReadColumn(File, "SELECT id||','||name||','||city FROM people ORDER BY id");
    }
    int Sorts = 0;
};

TEST_F(TitleSortingSQLiteTest, TitleClicksSortTheRecordsOnceForEachClickOrCtrlRelease) {
    const std::vector<std::string> stored = Stored();

    Click(InTitle(0));
    EXPECT_EQ(Sorts, 1);
    EXPECT_EQ(Query->IndexFieldNames(), "name DESC");
    const std::vector<int> byNameDown = Order();
    EXPECT_EQ(byNameDown.front(), 4);
    EXPECT_EQ(byNameDown.back(), 2);

    // With Ctrl held the clicks only mark; the records are sorted once, when Ctrl comes up.
    ui::KeyInput(ui::VK_CONTROL, true);
    Pump();
    Click(InTitle(0));
    Click(InTitle(1));
    EXPECT_EQ(Sorts, 1);
    EXPECT_EQ(Order(), byNameDown);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Sorts, 2);
    EXPECT_EQ(Query->IndexFieldNames(), "name ASC;city DESC");
    EXPECT_EQ(Order(), (std::vector<int>{2, 1, 3, 4}));

    // A press taken off its title before the release sorts nothing.
    const TPoint p = InTitle(2);
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, p);
    Mouse(ui::WM_MOUSEMOVE, TPoint{p.X, p.Y + 60});
    Mouse(ui::WM_LBUTTONUP, TPoint{p.X, p.Y + 60});
    EXPECT_EQ(Sorts, 2);
    EXPECT_EQ(Grid->Columns()->Items(2)->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(Order(), (std::vector<int>{2, 1, 3, 4}));

    // Sorting is the grid's own: the file keeps its rows as they were.
    EXPECT_EQ(Stored(), stored);
}

}  // namespace
}  // namespace gridtest
