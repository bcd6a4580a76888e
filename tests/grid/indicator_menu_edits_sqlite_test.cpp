// The indicator title's menu as a user works with it over a SQLite file: the records picked with
// Ctrl+click are deleted or cut through the menu's items, and the file, read through the plain
// engine, loses exactly them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

class IndicatorMenuEditsTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30));"
            "INSERT INTO t VALUES (1, 'Фонд 1'), (2, 'Фонд 2'), (3, 'Фонд 3'), (4, 'Фонд 4');");
        OpenQuery("SELECT id, name FROM t ORDER BY id", false);
        CreateGrid(300, {u"id", u"name"});
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect} - TDBGridOptions{dgConfirmDelete});
        Grid->IndicatorTitle()->SetTitleButton(true);
        BindAndShow(true);
        ui::Clipboard()->Clear();
    }
    void TearDown() override {
        ui::TPopupMenu::SetPresenter(nullptr);
        GridSQLiteFileTest::TearDown();
    }
    std::vector<std::string> Stored() { return litetest::ReadColumn(File, "SELECT id FROM t ORDER BY id"); }
    void Click(int ACol, int ARow, bool Ctrl) {
        const TRect r = Grid->SingleCellRect(ACol, ARow);
        const TPoint p = At(Grid, r.Left + 2, r.Top + 2);
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    // Opens the indicator title's menu and picks the item of that caption; the menu's items as
    // shown ("(off)" marking a disabled one).
    std::vector<std::string> Choose(const char* Caption) {
        std::vector<std::string> shown;
        ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu* Menu, TPoint) -> ui::TMenuItem* {
            for (int i = 0; i < Menu->Items()->Count(); ++i) {
                ui::TMenuItem* it = Menu->Items()->Items(i);
                shown.push_back(it->Caption() + (it->Enabled() ? "" : "(off)"));
            }
            return Menu->Items()->Find(Caption);
        });
        Click(0, 0, false);
        return shown;
    }
    int DataRow(int I) { return Grid->TitleRowCount() + I; }
};

TEST_F(IndicatorMenuEditsTest, PickedRecordsAreDeletedOrCutThroughTheMenu) {
    Grid->SetEditActions({geaCutEh, geaCopyEh, geaDeleteEh});
    // Nothing picked yet: the commands are there but off.
    EXPECT_EQ(Choose("Delete"), (std::vector<std::string>{"Visible columns", "Cut(off)", "Copy(off)", "Paste(off)",
                                                          "Delete(off)", "Select All(off)"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1", "2", "3", "4"}));

    Click(0, DataRow(0), true);
    Click(0, DataRow(2), true);
    ASSERT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(Choose("Delete"),
              (std::vector<std::string>{"Visible columns", "Cut", "Copy", "Paste(off)", "Delete", "Select All(off)"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"2", "4"}));

    // A cut record leaves the file and its text is on the clipboard.
    Click(0, DataRow(1), true);
    Choose("Cut");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"2"}));
    ASSERT_TRUE(ui::Clipboard()->HasFormat(ui::CF_TEXT));
    EXPECT_NE(ui::Clipboard()->AsText().find("4"), std::string::npos);
}

}  // namespace
}  // namespace gridtest
