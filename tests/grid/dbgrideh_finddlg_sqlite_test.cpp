// The grid's find dialog over a query on a SQLite file: where "Find next" leaves the grid, and
// that searching, found or not, writes nothing to the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

class FindDialogSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));"
            "INSERT INTO people VALUES (1, 'Anna', 'Riga'), (2, 'Boris', 'Oslo'), (3, 'Vera', 'Annaberg'),"
            " (4, 'Gleb', 'Oslo');");
        OpenQuery("SELECT id, name, city FROM people ORDER BY id");
        CreateGrid(400, {u"id", u"name", u"city"});
        BindAndShow(true);
        Dlg = grid::DBGridEhFindDlg();
    }
    void TearDown() override {
        if (Dlg && Dlg->Visible()) Dlg->Close();
        Pump();
        GridSQLiteFileTest::TearDown();
    }
    // The modeless dialog over the grid standing on record Id, column Column, searching in the
    // last "Find in" item ("<All>") or the current column.
    void Open(int Id, int Column, const char* Text, bool AllColumns) {
        Query->Locate(u"id", Variant(Id), {});
        Grid->SetCol(Grid->DataToGridCol(Column));
        Dlg->Execute(Grid, Text, false);
        Pump();
        if (AllColumns) Dlg->cbFindIn->SetItemIndex(Dlg->cbFindIn->Items()->Count() - 1);
    }
    int Id() { return Query->FieldByName(u"id")->AsInteger(); }
    WideString Column() { return Grid->CurrentColumn()->FieldName(); }
    std::vector<std::string> Stored() {
        return litetest::ReadColumn(File, "SELECT id || ':' || name || ':' || city FROM people ORDER BY id");
    }

    grid::TDBGridEhFindDlg* Dlg = nullptr;
};

TEST_F(FindDialogSQLiteTest, AllColumnsFromTheFirstRecordThenOnDownwards) {
    const std::vector<std::string> before = Stored();
    Open(4, 1, "Anna", true);
    Dlg->bFindClick(nullptr);
    EXPECT_EQ(Id(), 1) << "the first search with \"All\" starts at the first record";
    EXPECT_EQ(Column(), u"name");
    Dlg->bFindClick(nullptr);
    EXPECT_EQ(Id(), 3) << "the next one goes on downwards, through every column of a record";
    EXPECT_EQ(Column(), u"city");
    Dlg->bFindClick(nullptr);
    EXPECT_EQ(Id(), 3) << "nothing below: the grid stays";
    EXPECT_EQ(Column(), u"city");
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Stored(), before);
}

TEST_F(FindDialogSQLiteTest, ASearchThatFindsNothingLeavesGridAndFileAsTheyWere) {
    const std::vector<std::string> before = Stored();
    struct TCase {
        const char* Text;
        bool AllColumns;
    };
    // "Oslo" is only in the city column: searching the name column finds nothing.
    for (const TCase c : {TCase{"Nowhere", true}, TCase{"Oslo", false}}) {
        SCOPED_TRACE(c.Text);
        Open(2, 1, c.Text, c.AllColumns);
        Dlg->bFindClick(nullptr);
        EXPECT_EQ(Id(), 2);
        EXPECT_EQ(Column(), u"name");
        EXPECT_TRUE(Dlg->FirstSearch()) << "the next press starts over";
        EXPECT_EQ(Query->State(), db::dsBrowse);
        Dlg->Close();
        Pump();
    }
    EXPECT_EQ(Stored(), before);
}

}  // namespace
}  // namespace gridtest
