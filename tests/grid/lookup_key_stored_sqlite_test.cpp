// The key a lookup combo box picks reaches the card table of a SQLite file: read back with the
// engine's own API, whether it came from typing, the open list, Del or the program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "controls/grid/DBLookupEh.h"
#include "framework/rtl/Text.h"
#include "tests/support/editorform_fixture.h"
#include "tests/support/lite_connection_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// Turns a UTF-8 literal into the AnsiString text that the controls and connection take.
AnsiString Cyr(const char8_t* S) { return rtl::UTF8ToAnsi(std::u8string_view(S)); }

class LookupKeyStoredTest : public editorstest::EditorFormTest {
protected:
    void SetUp() override {
        EditorFormTest::SetUp();
        // mkdtemp replaces the XXXXXX with a unique suffix, so each run gets its own directory.
        char tmpl[] = "/tmp/velmorat_lookup_key_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        Path = (Dir / "cards.sdb").string();
        Conn.reset(rtl::Create<litetest::TLiteTestConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->Database = Path;
        // Mode "wb" creates the file with zero length, so the file exists before the first
        // statement runs.
        std::FILE* f = std::fopen(Path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // Three sources get ids 1 to 3, and all four cards point at source 2.
        Conn->ExecSQL("CREATE TABLE src (id INTEGER PRIMARY KEY, name TEXT)");
        Conn->ExecSQL("CREATE TABLE card (id INTEGER PRIMARY KEY, src_id BIGINT)");
        const char8_t* names[] = {u8"Архив", u8"Библиотека", u8"Музей"};
        for (int i = 0; i < 3; ++i)
            Conn->ExecSQL("INSERT INTO src (id, name) VALUES (:id, :name)", {Variant(i + 1), Variant(Cyr(names[i]))});
        for (int i = 1; i <= 4; ++i) Conn->ExecSQL("INSERT INTO card (id, src_id) VALUES (:id, 2)", {Variant(i)});
        List.reset(Conn->CreateDataSet());
        List->SetSQL("SELECT id, name FROM src ORDER BY id");
        Cards.reset(Conn->CreateDataSet());
        Cards->SetSQL("SELECT id, src_id FROM card ORDER BY id");
        List->Open();
        Cards->Open();
        ListSrc = rtl::Create<db::TDataSource>(Form);
        ListSrc->SetDataSet(List.get());
        CardSrc = rtl::Create<db::TDataSource>(Form);
        CardSrc->SetDataSet(Cards.get());
        // The combo shows src.name, keys on src.id and writes the key into card.src_id of the
        // current card.
        Combo = rtl::Create<TDBLookupComboboxEh>(Form);
        Combo->SetName("Combo");
        SetUpForm(Combo, 150, 21);
        Combo->SetListSource(ListSrc);
        Combo->SetKeyField("id");
        Combo->SetListField("name");
        Combo->SetDataSource(CardSrc);
        Combo->SetDataField("src_id");
    }
    // The form and its controls are freed first, then the datasets, then the connection. The
    // error_code keeps a failed directory removal from throwing.
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        Cards.reset();
        List.reset();
        Conn.reset();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
        EditorFormTest::TearDown();
    }
    // card.src_id of the card Id as the file holds it; nullopt for NULL.
    std::optional<sqlite3_int64> StoredKey(int Id) {
        // A separate read-only sqlite3 connection reads the key, so the answer is what the file
        // holds, not the dataset's buffer. The SQL length of -1 makes sqlite3 read to the
        // terminating NUL. A missing row fails the step check, and the statement and handle are
        // released on every path.
        sqlite3* db = nullptr;
        std::optional<sqlite3_int64> out;
        EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT src_id FROM card WHERE id = ?", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int(st, 1, Id);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        if (sqlite3_column_type(st, 0) != SQLITE_NULL) {
            EXPECT_EQ(sqlite3_column_type(st, 0), SQLITE_INTEGER);
            out = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    std::filesystem::path Dir;
    std::string Path;
    rtl::TOwnedPtr<litetest::TLiteTestConnection> Conn;
    rtl::TOwnedPtr<daccess::TCustomDADataSet> List, Cards;
    db::TDataSource* ListSrc = nullptr;
    db::TDataSource* CardSrc = nullptr;
    TDBLookupComboboxEh* Combo = nullptr;
};

TEST_F(LookupKeyStoredTest, EachWayOfPickingStoresTheKeyAndTheOtherCardsKeepTheirs) {
    struct Case {
        const char* Name;
        int Card;
        std::function<void()> Pick;
        std::optional<sqlite3_int64> Stored;
    };
    // Each case starts from key 2. The typed letter finds the name that begins with it (id 3). Up
    // in the open list moves from 2 to 1. Del clears the key to NULL. SetKeyValue sets 3 directly.
    const Case cases[] = {
        {"a typed letter", 1, [&] { Type(Cyr(u8"м")); }, 3},
        {"the open list: Alt+Down, Up, Enter", 2,
         [&] {
             ui::KeyInput(ui::VK_MENU, true);
             Key(ui::VK_DOWN);
             ui::KeyInput(ui::VK_MENU, false);
             Pump();
             ASSERT_TRUE(Combo->ListVisible());
             Key(ui::VK_UP);
             Key(ui::VK_RETURN, '\r');
         },
         1},
        {"Del on the whole text", 3, [&] { Key(ui::VK_DELETE); }, std::nullopt},
        {"the program's key", 4, [&] { Combo->SetKeyValue(Variant(3)); }, 3},
    };
    // Focusing Other takes the focus off the combo. Post runs only if the card is still being
    // edited, and then the file is read back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Cards->Locate(u"id", Variant(c.Card), {}));
        Focus(Combo);
        c.Pick();
        Focus(Other);
        if (Cards->State() != db::dsBrowse) Cards->Post();
        EXPECT_EQ(StoredKey(c.Card), c.Stored);
        // The shown text follows the stored key: 3 gives "Музей", 1 gives "Архив", and NULL gives
        // an empty text.
        EXPECT_EQ(Combo->EditText(), c.Stored ? Cyr(*c.Stored == 3 ? u8"Музей" : u8"Архив") : AnsiString());
    }
    // Each write touched its own card only.
    for (const Case& c : cases) EXPECT_EQ(StoredKey(c.Card), c.Stored) << c.Name;
}

}  // namespace
