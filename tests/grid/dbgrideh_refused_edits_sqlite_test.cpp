// What a user's keys may change in a SQLite file through the grid: a grid, option or operation
// set that refuses an edit leaves the file as it was, and an allowed append lands there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class RefusedEditsSQLiteTest : public GridKeys<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40));"
            "INSERT INTO notes VALUES (1, 'one'), (2, 'two'), (3, 'three');");
        OpenQuery("SELECT id, name FROM notes ORDER BY id");
        CreateGrid(300, {u"id", u"name"});
        Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
        BindAndShow(true);
    }
    std::vector<std::string> Rows() {
        return litetest::ReadColumn(File, "SELECT id || ':' || ifnull(name, '') FROM notes ORDER BY id");
    }
    void CtrlKey(uint16_t K) {
        ui::KeyInput(ui::VK_CONTROL, true);
        Key(K);
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    // On the first record's name, types over it and moves on to the next record.
    void TypeOverFirstName() {
        Query->First();
        Grid->SelectDataColumn(1);
        Pump();
        Type("Zed");
        Key(ui::VK_RETURN, '\r');
        Key(ui::VK_DOWN);
    }
    const std::vector<std::string> Original{"1:one", "2:two", "3:three"};
};

TEST_F(RefusedEditsSQLiteTest, TypingAndDeletingThatTheGridRefusesLeaveTheFileAsItWas) {
    const TDBGridEhAllowedOperations all{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
    struct TCase {
        const char* Name;
        std::function<void()> Refuse, Restore;
    };
    const TCase cases[] = {
        {"read-only grid", [&] { Grid->SetReadOnly(true); }, [&] { Grid->SetReadOnly(false); }},
        {"editing off", [&] { Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing}); },
         [&] { Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing}); }},
        {"updates not allowed", [&] { Grid->SetAllowedOperations(all - TDBGridEhAllowedOperations{alopUpdateEh}); },
         [&] { Grid->SetAllowedOperations(all); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Refuse();
        TypeOverFirstName();
        EXPECT_EQ(Query->State(), db::dsBrowse);
        EXPECT_EQ(Rows(), Original);
        c.Restore();
    }
    // Ctrl+Del takes the record only while deleting is allowed and the grid is not read-only.
    Grid->SetAllowedOperations(all - TDBGridEhAllowedOperations{alopDeleteEh});
    Query->First();
    CtrlKey(ui::VK_DELETE);
    Grid->SetAllowedOperations(all);
    Grid->SetReadOnly(true);
    CtrlKey(ui::VK_DELETE);
    EXPECT_EQ(Rows(), Original);
    Grid->SetReadOnly(false);
    CtrlKey(ui::VK_DELETE);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2:two", "3:three"}));
    // And with everything allowed again, typing reaches the file.
    TypeOverFirstName();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2:Zed", "3:three"}));
}

TEST_F(RefusedEditsSQLiteTest, InsWithoutInsertingAllowedAppendsTheRecordAtTheEnd) {
    Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh, alopAppendEh});
    Query->First();
    Pump();
    Key(ui::VK_INSERT);
    ASSERT_EQ(Query->State(), db::dsInsert);
    Grid->SelectDataColumn(0);
    Type("0");
    Key(ui::VK_TAB, '\t');
    Type("zero");
    Key(ui::VK_RETURN, '\r');
    Key(ui::VK_UP);
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0:zero", "1:one", "2:two", "3:three"}));
    // Appended, the record follows the others in the grid until the query is read again.
    Query->Last();
    EXPECT_EQ(Query->FieldByName(std::string_view("id"))->AsInteger(), 0);
    // Neither inserting nor appending allowed: Ins does nothing.
    Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh});
    Key(ui::VK_INSERT);
    EXPECT_EQ(Query->State(), db::dsBrowse);
}

TEST_F(RefusedEditsSQLiteTest, LeavingTheGridDropsAnUntouchedNewRecordAndKeepsATypedOne) {
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetParent(Form);
    other->SetBounds(10, 210, 100, 20);
    Query->First();
    Key(ui::VK_INSERT);
    ASSERT_EQ(Query->State(), db::dsInsert);
    other->SetFocus();
    Pump();
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(Query->RecordCount(), 3);
    // A typed record is left as it is, to be posted or cancelled by the user.
    Grid->SetFocus();
    Pump();
    Key(ui::VK_INSERT);
    Grid->SelectDataColumn(0);
    Type("7");
    other->SetFocus();
    Pump();
    EXPECT_EQ(Query->State(), db::dsInsert);
    Query->Post();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:one", "2:two", "3:three", "7:"}));
}

}  // namespace
}  // namespace gridtest
