// Selections the user makes with Shift, Ctrl and the mouse: what the grid then paints as selected,
// when it reports a change, and what clearing a selected block or column leaves in a SQLite file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class SelectionByUserTest : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        ShowFocused({u"id", u"name", u"born"});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        Grid->OnSelectionChanged = [this](rtl::TObject*) { ++Changes; };
        People.DS->First();
        Pump();
    }
    // Which data cells of the first three records the grid paints as selected, row by row.
    std::vector<std::string> Painted() {
        std::vector<std::string> rows;
        for (int r = 0; r < 3; ++r) {
            std::string row;
            for (int c = 0; c < 3; ++c)
                row += Grid->IsCellSelected(Grid->DataToGridCol(c), Grid->TitleRowCount() + r, c) ? 'x' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    int Changes = 0;
};

using Rows = std::vector<std::string>;

TEST_F(SelectionByUserTest, ShiftWithCursorKeysGrowsAndShrinksABlockFromTheCurrentCell) {
    KeyWith({ui::VK_SHIFT}, ui::VK_RIGHT);
    EXPECT_EQ(Grid->SelectionType(), gstRectangle);
    EXPECT_EQ(Painted(), (Rows{"xx.", "...", "..."}));
    KeyWith({ui::VK_SHIFT}, ui::VK_DOWN);
    EXPECT_EQ(Painted(), (Rows{"xx.", "xx.", "..."}));
    int before = Changes;
    KeyWith({ui::VK_SHIFT}, ui::VK_UP);
    EXPECT_GT(Changes, before);
    // Back on the anchor: a single cell is no block.
    KeyWith({ui::VK_SHIFT}, ui::VK_LEFT);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(Painted(), (Rows{"...", "...", "..."}));
    // A Shift+click on a data cell spans from the current cell.
    ui::KeyInput(ui::VK_SHIFT, true);
    Click(InCell(Grid->DataToGridCol(2), 2));
    ui::KeyInput(ui::VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Grid->SelectionType(), gstRectangle);
    EXPECT_EQ(Painted(), (Rows{"xxx", "xxx", "xxx"}));

    // Selecting whole rows, the keys mark records and never start a block.
    Grid->Selection()->Clear();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
    People.DS->First();
    Pump();
    KeyWith({ui::VK_SHIFT}, ui::VK_DOWN);
    EXPECT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(Painted(), (Rows{"xxx", "xxx", "..."}));
}

TEST_F(SelectionByUserTest, CtrlASelectsEverythingOnceAndATitleClickReplacesIt) {
    Grid->SetEditActions(TDBGridEhEditActions{geaSelectAllEh});
    KeyWith({ui::VK_CONTROL}, 'A');
    EXPECT_EQ(Grid->SelectionType(), gstAll);
    EXPECT_EQ(Painted(), (Rows{"xxx", "xxx", "xxx"}));
    const int before = Changes;
    KeyWith({ui::VK_CONTROL}, 'A');
    EXPECT_EQ(Changes, before) << "selecting everything again changes nothing";
    TitleClick(1);
    EXPECT_EQ(Grid->SelectionType(), gstColumns);
    EXPECT_EQ(Painted(), (Rows{".x.", ".x.", ".x."}));
}

TEST_F(SelectionByUserTest, AGrowingOrShrinkingBlockRepaintsOnlyTheRowsItGainsOrLoses) {
    TDBGridEhSelectionRect* rect = Grid->Selection()->Rect();
    const db::TBookmark first = People.DS->Bookmark();
    People.DS->Next();
    const db::TBookmark second = People.DS->Bookmark();
    rect->Select(0, first, false);
    rect->Select(1, first, true);
    Pump();
    const ui::TRegion& dirty = static_cast<ui::TWinControl*>(Grid)->UpdateRegion();
    for (const db::TBookmark& shift : {second, first}) {
        ASSERT_TRUE(dirty.IsEmpty());
        const int before = Changes;
        rect->Select(1, shift, true);
        EXPECT_GT(Changes, before);
        EXPECT_TRUE(dirty.Contains(InCell(Grid->DataToGridCol(0), 1)));
        EXPECT_TRUE(dirty.Contains(InCell(Grid->DataToGridCol(1), 1)));
        EXPECT_FALSE(dirty.Contains(InCell(Grid->DataToGridCol(0), 0)));
        EXPECT_FALSE(dirty.Contains(InCell(Grid->DataToGridCol(2), 1)));
        Pump();
    }
}

// A column deleted while it is still where the next Shift+click would extend from: the extension
// starts afresh at the clicked column. A selection whose columns are all gone ends.
TEST_F(SelectionByUserTest, ExtendingAfterTheAnchorColumnIsDeletedStartsAtTheClickedColumn) {
    TitleClick(1);
    TitleClick(1, ui::VK_CONTROL);
    ASSERT_EQ(Grid->SelectionType(), gstNon);
    Col(1)->Free();
    Pump();
    TitleClick(0, ui::VK_SHIFT);
    EXPECT_EQ(Grid->SelectionType(), gstColumns);
    ASSERT_EQ(Grid->Selection()->Columns()->Count(), 1);
    EXPECT_EQ(Grid->Selection()->Columns()->Items(0), Col(0));
    // Deleting the only selected column leaves nothing selected.
    Col(0)->Free();
    Pump();
    EXPECT_EQ(Grid->SelectionType(), gstNon);
}

// Clearing what the user selected, in a grid over a table of a SQLite file, as the engine then
// stores it.
class SelectionClearsSQLiteTest : public GridUserInput<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridUserInput::SetUp();
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL);"
            "INSERT INTO notes VALUES (1, 'a', 5, 1.25), (2, 'b', 6, 2.5), (3, 'c', 7, 3.5);");
        OpenQuery("SELECT id, name, qty, price FROM notes ORDER BY id");
        CreateGrid(400, {u"name", u"qty", u"price"});
        for (int i = 0; i < Grid->Columns()->Count(); ++i) Grid->Columns()->Items(i)->SetWidth(60);
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        Grid->SetEditActions(TDBGridEhEditActions{geaDeleteEh});
        BindAndShow(true);
        ui::Application()->MessageBoxHandler = [](const AnsiString&, const AnsiString&, unsigned) { return ui::IDOK; };
    }
    void TearDown() override {
        ui::Application()->MessageBoxHandler = nullptr;
        GridUserInput::TearDown();
    }
    std::vector<std::string> Stored() {
        return litetest::ReadColumn(File,
                                    "SELECT quote(name)||','||quote(qty)||','||quote(price) FROM notes ORDER BY id");
    }
};

TEST_F(SelectionClearsSQLiteTest, CtrlDelClearsOnlyTheSelectedBlockOrColumn) {
    // name and qty of the first two records, marked with Shift and the cursor keys.
    KeyWith(ui::VK_SHIFT, ui::VK_DOWN);
    KeyWith(ui::VK_SHIFT, ui::VK_RIGHT);
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    KeyWith(ui::VK_CONTROL, ui::VK_DELETE);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"NULL,NULL,1.25", "NULL,NULL,2.5", "'c',7,3.5"}));

    // The price column, by its title.
    TitleClick(2);
    ASSERT_EQ(Grid->SelectionType(), gstColumns);
    KeyWith(ui::VK_CONTROL, ui::VK_DELETE);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"NULL,NULL,NULL", "NULL,NULL,NULL", "'c',7,NULL"}));
}

}  // namespace
}  // namespace gridtest
