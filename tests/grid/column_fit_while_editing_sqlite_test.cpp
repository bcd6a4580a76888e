// Fitting a column's width to its data while the user is typing in one of its cells: the walk over
// the records must neither lose nor repeat the typed text, as another client reads the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

class ColumnFitWhileEditingTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        std::string sql = "CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(40));";
        for (int i = 1; i <= 30; ++i)
            sql += "INSERT INTO people VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "');";
        CreateFile(sql);
        OpenQuery("SELECT id, name FROM people ORDER BY id");
        CreateGrid(300, {u"id", u"name"});
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
        BindAndShow(true);
    }
    void Key(uint16_t K) {
        ui::KeyPressInput(K, K == ui::VK_RETURN ? '\r' : 0);
        Pump();
    }
    void Mouse(ui::UINT Msg, int X, int Y) {
        ui::MouseInput(Msg, At(Grid, X, Y));
        Pump();
    }
    // A double click on the name column's title edge.
    void FitNameByDoubleClick() {
        const TRect title = Grid->SingleCellRect(Grid->DataToGridCol(1), 0);
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, title.Right, title.Top + 3);
        Mouse(ui::WM_LBUTTONUP, title.Right, title.Top + 3);
        Mouse(ui::WM_LBUTTONDBLCLK, title.Right, title.Top + 3);
        Mouse(ui::WM_LBUTTONUP, title.Right, title.Top + 3);
    }
    std::vector<std::string> Stored() { return litetest::ReadColumn(File, "SELECT name FROM people ORDER BY id"); }
};

TEST_F(ColumnFitWhileEditingTest, TheTypedTextIsStoredOnceAndTheColumnFitsIt) {
    Key(ui::VK_RIGHT);
    for (int i = 0; i < 11; ++i) Key(ui::VK_DOWN);
    ASSERT_EQ(Query->RecNo(), 12);
    const int row = Grid->Row(), top = Grid->RecNoOfDataRow(0);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    const std::string typed = "a name far longer than any other";
    for (char c : typed) {
        ui::CharInput(c);
        Pump();
    }
    TColumnEh* name = Grid->Columns()->Items(1);
    FitNameByDoubleClick();

    EXPECT_EQ(name->Width(), MeasureText(Grid, name->Font(), typed).cx + 4);
    EXPECT_EQ(Query->RecNo(), 12);
    EXPECT_EQ(Grid->Row(), row);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), top);
    Key(ui::VK_ESCAPE);
    Key(ui::VK_DOWN);
    std::vector<std::string> expected;
    for (int i = 1; i <= 30; ++i) expected.push_back(i == 12 ? typed : "n" + std::to_string(i));
    EXPECT_EQ(Stored(), expected);
}

// A row inserted by the user and typed into is posted by the walk, once, and stays current.
TEST_F(ColumnFitWhileEditingTest, AnInsertedRowIsStoredOnceAndStaysCurrent) {
    Key(ui::VK_RIGHT);
    for (int i = 0; i < 5; ++i) Key(ui::VK_DOWN);
    Key(ui::VK_INSERT);
    ASSERT_EQ(Query->State(), db::dsInsert);
    const std::string typed = "a newcomer with a long name";
    for (char c : typed) {
        ui::CharInput(c);
        Pump();
    }
    FitNameByDoubleClick();
    EXPECT_EQ(Query->FieldByName(u"name")->AsString(), typed);
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT count(*) FROM people WHERE name = '" + typed + "'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT count(*) FROM people"), std::vector<std::string>{"31"});
}

}  // namespace
}  // namespace gridtest
