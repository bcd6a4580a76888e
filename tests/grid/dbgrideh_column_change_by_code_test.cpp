// The current column changed by the program while the user's text waits in the cell editor: the
// text reaches its field first, as when the user moves on with a key, or the field's error comes
// and the column stays. Also over a table of a SQLite file, read back by another client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/components/Uni.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "tests/grid/grid_user_input.h"
#include "tests/support/lite_file_fixture.h"

namespace gridtest {
namespace {

// Typing fixture that records the grid's column-leave and column-enter events in the order they
// fire, so a test can check that a column change made by code raises them as a key move would.
class GridColumnChangeByCodeTest : public DBGridTypingTest {
protected:
    void CountColumnEvents() {
        // Each handler reads the current data column when it runs, so "exit N" names the column
        // being left and "enter N" the column reached, as in the expected {"exit 1", "enter 2"}.
        Grid->OnColExit = [this](rtl::TObject*) { Events.push_back("exit " + std::to_string(Grid->CurrentDataCol())); };
        Grid->OnColEnter = [this](rtl::TObject*) {
            Events.push_back("enter " + std::to_string(Grid->CurrentDataCol()));
        };
    }
    std::vector<std::string> Events;
};

TEST_F(GridColumnChangeByCodeTest, TypedTextReachesTheFieldBeforeTheColumnChanges) {
    ShowFocused({u"id", u"name", u"cid"});
    CountColumnEvents();
    struct TCase {
        const char* Name;
        bool AlwaysShowEditor;
        // The row's stored cid, left alone by the name typed; the two cases differ because each
        // works on the next row down.
        int Cid;  // of the row typed in
    };
    // One row each, from the first down.
    for (const TCase c : {TCase{"editor shown on demand", false, 2}, TCase{"editor always shown", true, 1}}) {
        SCOPED_TRACE(c.Name);
        // The option is not cleared afterwards, so it stays on for any later case.
        if (c.AlwaysShowEditor) Grid->SetOptions(TDBGridOptions(Grid->Options()).Include(dgAlwaysShowEditor));
        GoTo(1);
        // Cleared after GoTo so the move to the name column is not counted.
        Events.clear();
        Type("Olga");
        ASSERT_TRUE(Grid->EditorMode());
        ASSERT_EQ(Editor()->Text(), "Olga");

        // Moved by code while "Olga" still waits in the editor; the text must be posted to name
        // before the column becomes cid.
        Grid->SetCol(Grid->DataToGridCol(2));
        Pump();
        EXPECT_EQ(Grid->CurrentDataCol(), 2);
        EXPECT_EQ(F("name")->AsString(), "Olga");
        EXPECT_EQ(F("cid")->AsInteger(), c.Cid) << "the text went to the column it was typed in only";
        EXPECT_EQ(Events, (std::vector<std::string>{"exit 1", "enter 2"}));

        // The row left afterwards keeps the text.
        const int id = F("id")->AsInteger();
        // Leaving the row posts the record; Locate by the saved id then reads the stored values
        // rather than the editor's.
        Key(ui::VK_DOWN);
        EXPECT_EQ(People.DS->State(), db::dsBrowse);
        ASSERT_TRUE(People.DS->Locate(u"id", Variant(id), {}));
        EXPECT_EQ(F("name")->AsString(), "Olga");
        EXPECT_EQ(F("cid")->AsInteger(), c.Cid);
        // Moves on so the next case types into the following row.
        People.DS->Next();
    }
}

TEST_F(GridColumnChangeByCodeTest, TextTheFieldRefusesRaisesItsErrorAndKeepsTheColumn) {
    ShowFocused({u"id", u"name", u"cid"});
    GoTo(2);
    CountColumnEvents();
    Type("99999999999");
    ASSERT_EQ(Editor()->Text(), "99999999999");

    // SetCol passes the field's error on: the column, the editor text and the field stay as they
    // were, and neither event fires.
    EXPECT_THROW(Grid->SetCol(Grid->DataToGridCol(1)), rtl::Exception);
    Pump();
    EXPECT_EQ(Grid->CurrentDataCol(), 2);
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Editor()->Text(), "99999999999") << "the user can still put the text right";
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    EXPECT_TRUE(Events.empty());

    // Put right, the same move goes through.
    Editor()->SelectAll();
    // SelectAll first, so the typed "1" replaces the refused digits instead of adding to them.
    Type("1");
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    EXPECT_EQ(F("cid")->AsInteger(), 1);
    EXPECT_EQ(Events, (std::vector<std::string>{"exit 2", "enter 1"}));
}

// A real SQLite file in its own temporary directory, opened through a TUniConnection and a
// VUdeVizov query; the grid shows name, with a pick list, and kind.
class GridColumnChangeByCodeSQLiteTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // mkdtemp fills in the XXXXXX in place, giving each run its own directory; TearDown
        // removes it.
        char tmpl[] = "/tmp/velmorat_colchange_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        File = (Dir / "velmorat.sdb").string();
        litetest::RawExec(File,
                          "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40), kind INTEGER);"
                          "INSERT INTO notes VALUES (1, 'Опись', 1), (2, 'Фонд', NULL);");
        Conn.reset(rtl::Create<components::TUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        // The provider is registered before the connection is given its name.
        sqlite::RegisterSQLiteUniProvider();
        Conn->SetProviderName("SQLite");
        Conn->SetDatabase(File);
        Query.reset(rtl::Create<components::VUdeVizov>(nullptr));
        Query->SetConnection(Conn.get());
        Query->SetSQL("SELECT id, name, kind FROM notes ORDER BY id");
        Query->SpecificOptions()->Add("SQLite.FetchAll=True");
        Query->Open();
        auto* src = rtl::Create<db::TDataSource>(Form);
        src->SetDataSet(Query.get());
        Grid = rtl::Create<TDBGridEh>(Form);
        Grid->SetBounds(0, 0, 400, 200);
        Grid->SetParent(Form);
        // No id column, so data column 0 is name and 1 is kind.
        for (const char16_t* n : {u"name", u"kind"}) Grid->Columns()->Add()->SetFieldName(n);
        Grid->Columns()->Items(0)->PickList()->SetCommaText(Cyr("Опись,Фонд,Дело"));
        Grid->SetDataSource(src);
        Form->Show();
        Pump();
        Grid->SetFocus();
        Pump();
    }
    void TearDown() override {
        // The grid and data source belong to Form and go with it; the query, which uses the
        // connection, is released before the connection.
        if (Form) Form->Free();
        Form = nullptr;
        Query.reset();
        Conn.reset();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
        UiTest::TearDown();
    }
    void Key(uint16_t K) {
        // Return also carries '\r' as its character; other keys send none.
        ui::KeyPressInput(K, K == ui::VK_RETURN ? '\r' : 0);
        Pump();
    }
    // Reads straight from the file rather than through the query, so only posted values show; a
    // NULL reads as "<null>".
    std::vector<std::string> Stored(const char* Column) {
        return litetest::ReadColumn(File, std::string("SELECT ") + Column + " FROM notes ORDER BY id");
    }

    std::filesystem::path Dir;
    std::string File;
    rtl::TOwnedPtr<components::TUniConnection> Conn;
    rtl::TOwnedPtr<components::VUdeVizov> Query;
    TDBGridEh* Grid = nullptr;
};

TEST_F(GridColumnChangeByCodeSQLiteTest, ANameChosenFromTheListReachesTheFileAfterAColumnChangeByCode) {
    ASSERT_EQ(Grid->CurrentDataCol(), 0);
    // F2 opens the editor, then Alt+Down drops its list.
    Key(ui::VK_F2);
    ui::KeyInput(ui::VK_MENU, true, true);
    ui::KeyInput(ui::VK_DOWN, true, true);
    ui::KeyInput(ui::VK_DOWN, false, true);
    ui::KeyInput(ui::VK_MENU, false, true);
    Pump();
    ASSERT_TRUE(Grid->DBInplaceEdit()->ListVisible());
    Key(ui::VK_DOWN);
    Key(ui::VK_DOWN);
    // Two Downs move the list to its third entry and Return takes it into the editor, not yet into
    // the field.
    Key(ui::VK_RETURN);
    ASSERT_EQ(Grid->DBInplaceEdit()->Text(), Cyr("Дело"));

    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    EXPECT_EQ(Grid->CurrentDataCol(), 1);
    // Leaving the row posts it: name gets the chosen entry, kind keeps 1, and the second row is
    // untouched.
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("name"), (std::vector<std::string>{"Дело", "Фонд"}));
    EXPECT_EQ(Stored("kind"), (std::vector<std::string>{"1", "<null>"}));
}

}  // namespace
}  // namespace gridtest
