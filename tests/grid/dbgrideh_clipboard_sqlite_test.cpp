// The clipboard commands over a query on a SQLite file, read back through the plain engine: pasted
// rows land in the records from the current one and the rest are appended, a cleared block stores
// NULLs, and deleted records leave the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

class ClipboardSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), n INTEGER);"
            "INSERT INTO t VALUES (1, 'Фонд 1', 10), (2, 'Фонд 2', 20), (3, 'Фонд 3', NULL);");
        OpenQuery("SELECT id, name, n FROM t ORDER BY id", false);
        CreateGrid(300, {u"id", u"name", u"n"});
        Grid->SetDataSource(Src);
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect} - TDBGridOptions{dgConfirmDelete});
        ShowGrid(false);
        ui::Clipboard()->Clear();
    }
    // Every row of the table as "id:name:n", "-" for NULL.
    std::vector<std::string> Stored() {
        return litetest::ReadColumn(
            File, "SELECT id || ':' || coalesce(name, '-') || ':' || coalesce(n, '-') FROM t ORDER BY id");
    }
    void PasteText(const AnsiString& Text) {
        rtl::TBytes b(Text.begin(), Text.end());
        b.push_back(0);
        ui::Clipboard()->Clear();
        ui::Clipboard()->SetData(ui::CF_TEXT, std::move(b));
        GridClipboardPaste(Grid, false);
    }
};

TEST_F(ClipboardSQLiteTest, PasteClearAndDeleteReachTheFile) {
    // From the first record's name on: three rows into the records there, the fourth appended.
    Query->First();
    Grid->SetCol(Grid->DataToGridCol(1));
    PasteText(Cyr("Новый\t5\r\nB\t6\r\nC\t7\r\nD\t8"));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1:Новый:5", "2:B:6", "3:C:7", "4:D:8"}));

    // A block over the first two records' name and n: copied, then cleared.
    Query->First();
    Grid->Selection()->Rect()->Select(1, Query->Bookmark(), false);
    Query->Next();
    Grid->Selection()->Rect()->Select(2, Query->Bookmark(), true);
    GridClipboardCopy(Grid, false);
    GridDeleteSelection(Grid, false);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1:-:-", "2:-:-", "3:C:7", "4:D:8"}));

    // The copied block pasted back over the same cells restores them.
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1:Новый:5", "2:B:6", "3:C:7", "4:D:8"}));

    // Two selected records deleted.
    Grid->Selection()->Clear();
    Query->First();
    Query->Next();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    Query->Next();
    Query->Next();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridDeleteSelection(Grid, false);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1:Новый:5", "3:C:7"}));
}

}  // namespace
}  // namespace gridtest
