// The script and dump components of the universal front end on the SQLite provider: the processors
// come from the provider, the header of a backup, the table-name list, and the application's own
// use, restoring its install script into a new database.
#include <gtest/gtest.h>

#include "data/components/UniDump.h"
#include "data/components/UniScript.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/DateUtils.h"
#include "script_fixture.h"

namespace scripttest {
namespace {

// Each test gets a connection named Uni on uni.sdb. SetUp makes it after the base fixture is set
// up, and TearDown releases it before the base fixture tears down, so the connection is gone
// before the base cleanup runs.
struct UniScriptFixture : ScriptFixture {
    void SetUp() override {
        ScriptFixture::SetUp();
        Uni.reset(MakeUni("uni.sdb"));
    }
    void TearDown() override {
        Uni.reset();
        ScriptFixture::TearDown();
    }
    // Returns a connection that has not connected yet; the caller owns it. The Unicode flag adds
    // the provider's UseUnicode option line, which several tests below need for text the
    // single-byte code page lacks.
    TUniConnection* MakeUni(const std::string& File, bool Unicode = false) {
        // An empty file is written only when none exists, so a file already filled through
        // LiteFile keeps its tables and rows.
        if (!std::filesystem::exists(Path(File))) WriteFile(File, {});
        auto* c = rtl::Create<TUniConnection>(nullptr);
        c->SetLoginPrompt(false);
        sqlite::RegisterSQLiteUniProvider();
        c->SetProviderName("SQLite");
        c->SetDatabase(Path(File));
        if (Unicode) c->SpecificOptions()->Add("SQLite.UseUnicode=True");
        return c;
    }
    rtl::TOwnedPtr<TUniConnection> Uni;
};

// The first run has no connection, so it must fail with a plain rtl::Exception. The database-error
// handler comes before the general one, so a db::EDatabaseError is reported as the wrong kind
// instead of passing.
TEST_F(UniScriptFixture, ScriptRunsOnTheProvidersProcessor) {
    rtl::TOwnedPtr<TUniScript> script(rtl::Create<TUniScript>(nullptr));
    // Without a connection the processor class cannot be known.
    script->SQL()->SetText("SELECT 1");
    try {
        script->Execute();
        FAIL() << "no error";
    } catch (const db::EDatabaseError&) {
        FAIL() << "a plain error is expected";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Connection is not defined");
    }

    script->SetConnection(Uni.get());
    // The trigger body holds semicolons, one of them inside the quoted 'x;y'. The script must
    // therefore keep BEGIN ... END and the quotes whole rather than split at every semicolon; the
    // row checked below shows the trigger ran as written.
    script->SQL()->SetText(
        "CREATE TABLE t (a INTEGER, b TEXT);\n"
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET b = 'x;y' WHERE a = new.a; END;\n"
        "INSERT INTO t (a) VALUES (1);");
    script->Execute();
    EXPECT_TRUE(script->Processor()->ClassType()->InheritsFrom(&sqlite::TLiteScriptProcessor::StaticClass()));
    // Rows gives each row as its values joined by "|", each value prefixed by its kind: i: for the
    // integer column and t: for the text one.
    EXPECT_EQ(Rows("SELECT a, b FROM t", "uni.sdb"), (std::vector<std::string>{"i:1|t:x;y"}));
}

TEST_F(UniScriptFixture, TableNamesAreTrimmedAndJoined) {
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    // The names are split at commas and semicolons and trimmed, and the empty entry between ";;"
    // is dropped. That leaves three names, joined back with ";".
    dump->SetTableNames(" a , b;; c");
    EXPECT_EQ(dump->TableNames(), "a;b;c");
    EXPECT_EQ(dump->TableList()->Count(), 3);
}

TEST_F(UniScriptFixture, BackupBeginsWithTheHeader) {
    // The manual clock fixes the time that the header's script-date line shows, so the expected
    // header can be matched exactly.
    rtl::TScopedManualClock clock(rtl::EncodeDate(2026, 3, 4) + rtl::EncodeTime(9, 5, 7, 0));
    Uni->ExecSQL("CREATE TABLE sources (id INTEGER PRIMARY KEY, name TEXT, kind INTEGER)");
    Uni->ExecSQL("INSERT INTO sources VALUES (1, 'text', NULL)");
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    dump->SetConnection(Uni.get());
    // The backup connects for itself before it asks for the versions.
    dump->Backup();
    // The server and client version lines are both expected to carry the version string of the
    // linked SQLite library.
    const std::string version = sqlite3_libversion();
    std::vector<std::string> lines;
    for (int i = 0; i < dump->SQL()->Count(); ++i) lines.push_back(dump->SQL()->Strings(i));
    // After the header and two blank lines, each table is written as a DELETE followed by one
    // INSERT per row. The NULL kind is written as NULL.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "-- Marbelon version: 4.3.8",
                         "-- SQLite server version: " + version,
                         "-- SQLite client version: " + version,
                         "-- Script date 04.03.2026 9:05:07",
                         "-- ---------------------------------------------------------------------- ",
                         "-- Server: ",
                         "-- Database: " + Path("uni.sdb"),
                         "",
                         "",
                         "DELETE FROM sources;",
                         "INSERT INTO sources VALUES (1, 'text', NULL);",
                     }));
}

// The application's install script builds through the dump's restore the same database as through
// the engine's own exec.
TEST_F(UniScriptFixture, InstallScriptThroughRestore) {
    // The install script is read in binary, so sqlite3_exec gets its bytes unchanged. The
    // reference database built this way is what the dump's restore is compared against.
    std::ifstream in(VELMORAT_INSTALL_DB_SQL, std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream text;
    text << in.rdbuf();
    {
        LiteFile reference(Path("reference.sdb"));
        ASSERT_EQ(sqlite3_exec(reference.Db, text.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    dump->SetConnection(Uni.get());
    dump->RestoreFromFile(VELMORAT_INSTALL_DB_SQL);

    // Comparing the sqlite_master rows ordered by type and name checks that every table, index,
    // view and trigger came out with the same SQL text.
    const std::string master = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name";
    const std::vector<std::string> objects = Rows(master, "uni.sdb");
    EXPECT_EQ(objects, Rows(master, "reference.sdb"));
    // Requiring more than ten objects keeps the comparison from passing when both sides are empty.
    ASSERT_GT(objects.size(), 10u);
    for (const std::string& table :
         Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", "uni.sdb")) {
        // Each name comes back as "t:<name>", so substr(2) drops the kind prefix before the name
        // is quoted.
        const std::string sql = "SELECT * FROM \"" + table.substr(2) + "\" ORDER BY rowid";
        EXPECT_EQ(Rows(sql, "uni.sdb"), Rows(sql, "reference.sdb")) << table;
    }
    EXPECT_EQ(Rows(U(u8"SELECT user_id FROM v_user WHERE user_name = 'Администратор'"), "uni.sdb"),
              (std::vector<std::string>{"i:1"}));
}

// With the Unicode option line a backup and a restore keep text outside the code page.
TEST_F(UniScriptFixture, UnicodeRoundTrip) {
    // The source table is filled through LiteFile, so its text reaches the file without passing
    // through the connection being tested.
    rtl::TOwnedPtr<TUniConnection> source(MakeUni("src.sdb", true));
    {
        LiteFile f(Path("src.sdb"));
        sqlite3_exec(f.Db, U(u8"CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('Ёж 中文 😀');").c_str(), nullptr,
                     nullptr, nullptr);
    }
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    dump->SetConnection(source.get());
    // With the header off, the file's first bytes are the dump's own mark, which the next line
    // expects.
    dump->Options()->SetGenerateHeader(false);
    dump->BackupToFile(Path("u.sql"));
    EXPECT_EQ(ReadFile("u.sql").substr(0, 3), "\xEF\xBB\xBF");

    rtl::TOwnedPtr<TUniConnection> target(MakeUni("dst.sdb", true));
    // The dump holds only DELETE and INSERT statements, so the target table has to exist before
    // the restore.
    target->ExecSQL("CREATE TABLE t (a TEXT)");
    dump->SetConnection(target.get());
    dump->RestoreFromFile(Path("u.sql"));
    EXPECT_EQ(Rows("SELECT a FROM t", "dst.sdb"), (std::vector<std::string>{U(u8"t:Ёж 中文 😀")}));
}

// A dump whose text holds characters the code page lacks is refused by a restore through a
// single-byte connection, in words and before anything is written; characters in comments and text
// the code page holds restore as they are.
TEST_F(UniScriptFixture, RestoreWithoutUnicodeRefusesTextTheCodePageLacks) {
    // Line holds the number expected in the refusal message, or 0 when the restore must succeed.
    // Rows is what the table must hold afterwards; "old" alone means nothing was written.
    struct Case {
        std::string Dump;
        int Line;  // of the refusal; 0: restored
        std::vector<std::string> Rows;
    } cases[] = {
        {U(u8"INSERT INTO t VALUES ('Ёж');\nINSERT INTO t VALUES ('Acústico');\n"), 2, {"t:old"}},
        {U(u8"INSERT INTO t VALUES ('a'), ('中文');\n"), 1, {"t:old"}},
        {U(u8"INSERT INTO \"täble\" VALUES ('a');\n"), 1, {"t:old"}},
        {"\xEF\xBB\xBF" + U(u8"-- 中文 😀\nINSERT INTO t VALUES ('Ёж'); /* Zoë */\n"), 0, {"t:old", U(u8"t:Ёж")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own database file, so a partial write in one case cannot show up in
        // another.
        const std::string db = "r" + std::to_string(n++) + ".sdb";
        rtl::TOwnedPtr<TUniConnection> conn(MakeUni(db));
        conn->ExecSQL("CREATE TABLE t (a TEXT)");
        conn->ExecSQL("INSERT INTO t VALUES ('old')");
        // The connection is closed before the file is read, so this snapshot and the read after
        // the refusal are both taken with the file closed.
        conn->Disconnect();
        const std::string before = ReadFile(db);
        WriteFile("d.sql", c.Dump);
        rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
        dump->SetConnection(conn.get());
        if (c.Line == 0) {
            dump->RestoreFromFile(Path("d.sql"));
        } else {
            try {
                dump->RestoreFromFile(Path("d.sql"));
                // n has already been incremented, so the message names the case counted from 1.
                ADD_FAILURE() << "restored " << n;
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), "Line " + std::to_string(c.Line) +
                                           " of the dump holds characters the client code page cannot represent, so "
                                           "a restore without Unicode would lose them. Turn on the UseUnicode option "
                                           "to restore this dump")
                    << n;
            }
            conn->Disconnect();
            // A byte-for-byte match of the whole file shows the refusal came before anything was
            // written, not just that a change was undone.
            EXPECT_EQ(ReadFile(db), before) << n;
        }
        EXPECT_EQ(Rows("SELECT a FROM t ORDER BY rowid", db), c.Rows) << n;
    }
}

// A script file is read as UTF-8 when its bytes are UTF-8, mark or no mark, and as the single-byte
// code page otherwise; with the Unicode option no character is lost on the way.
TEST_F(UniScriptFixture, ScriptFilesReadByTheirBytes) {
    const std::string utf8 = U(u8"INSERT INTO t VALUES ('Acústico', 'Ёж');");
    // The single-byte form drops the accented word and keeps only text the expected rows show the
    // code page holds. In the third case, UTF-8 bytes read without Unicode store the accented
    // letter as "?".
    const std::string ansi = rtl::UTF8ToAnsi(U(u8"INSERT INTO t VALUES ('Ac', 'Ёж');"));
    struct Case {
        std::string Bytes;
        bool Unicode;
        std::string Stored;
    } cases[] = {
        {utf8, true, U(u8"t:Acústico|t:Ёж")},
        {"\xEF\xBB\xBF" + utf8, true, U(u8"t:Acústico|t:Ёж")},
        {utf8, false, U(u8"t:Ac?stico|t:Ёж")},
        {ansi, false, U(u8"t:Ac|t:Ёж")},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string db = "s" + std::to_string(n++) + ".sdb";
        rtl::TOwnedPtr<TUniConnection> conn(MakeUni(db, c.Unicode));
        conn->ExecSQL("CREATE TABLE t (a TEXT, b TEXT)");
        WriteFile("s.sql", c.Bytes);
        rtl::TOwnedPtr<TUniScript> script(rtl::Create<TUniScript>(nullptr));
        script->SetConnection(conn.get());
        script->SQL()->LoadFromFile(Path("s.sql"));
        // Converting the first loaded line back to UTF-8 and checking its first twenty characters
        // shows the file was decoded into a readable statement in every case.
        EXPECT_EQ(rtl::AnsiToUTF8(script->SQL()->Strings(0)).substr(0, 20), "INSERT INTO t VALUES") << n;
        script->Execute();
        EXPECT_EQ(Rows("SELECT a, b FROM t", db), std::vector<std::string>{c.Stored}) << n;
    }

    // A plain string list reads a file by the same rule.
    const std::pair<std::string, std::string> lists[] = {
        {U(u8"Ёж\nAcústico"), U(u8"Ёж|Ac?stico")},
        {"\xEF\xBB\xBF" + U(u8"Ёж"), U(u8"Ёж")},
        {std::string("\xFF\xFE\x01\x04", 4), U(u8"Ё")},
        {rtl::UTF8ToAnsi(U(u8"Ёж\nтекст")), U(u8"Ёж|текст")},
        {"\xC3", rtl::AnsiToUTF8("\xC3")},
    };
    // Each file is written, loaded into a fresh string list, and its lines are joined with "|" in
    // UTF-8. The last entry, a lone byte, is expected to read exactly as the code page conversion
    // of that byte.
    for (const auto& [bytes, lines] : lists) {
        WriteFile("l.txt", bytes);
        rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
        list->LoadFromFile(Path("l.txt"));
        std::string read;
        for (int i = 0; i < list->Count(); ++i) read += (i ? "|" : "") + rtl::AnsiToUTF8(list->Strings(i));
        EXPECT_EQ(read, lines);
    }

    // Lines changed after loading are the lines as they stand.
    rtl::TOwnedPtr<TUniConnection> conn(MakeUni("edited.sdb", true));
    conn->ExecSQL("CREATE TABLE t (a TEXT, b TEXT)");
    WriteFile("s.sql", utf8);
    rtl::TOwnedPtr<TUniScript> script(rtl::Create<TUniScript>(nullptr));
    script->SetConnection(conn.get());
    script->SQL()->LoadFromFile(Path("s.sql"));
    // After Add, the list's lines as they now stand are run. The expected "?" shows the loaded
    // line had already kept only what the code page holds, even though this connection uses
    // Unicode.
    script->SQL()->Add("INSERT INTO t VALUES ('x', 'y');");
    script->Execute();
    EXPECT_EQ(Rows("SELECT a, b FROM t", "edited.sdb"), (std::vector<std::string>{U(u8"t:Ac?stico|t:Ёж"), "t:x|t:y"}));
}

// A whole database with foreign keys, zero characters, quotes and text outside the code page comes back
// table by table; its tables are written parents first, each row once, and the restore is one
// transaction.
TEST_F(UniScriptFixture, BackupOfADatabaseRestoresExactly) {
    // a_track references b_album, which references c_artist, so alphabetical order is child-first.
    // The DELETE order checks below therefore show that tables are written parents first. d_log
    // has no key, so its two equal rows test duplicates.
    const std::string schema =
        "CREATE TABLE a_track (id INTEGER PRIMARY KEY, album_id INTEGER NOT NULL REFERENCES b_album(id), "
        "name TEXT, ms INTEGER, price NUMERIC(10,2), data BLOB);"
        "CREATE TABLE b_album (id INTEGER PRIMARY KEY, artist_id INTEGER REFERENCES c_artist(id) ON DELETE CASCADE, "
        "title TEXT);"
        "CREATE TABLE c_artist (id INTEGER PRIMARY KEY, name TEXT);"
        "CREATE TABLE d_log (line TEXT);";
    {
        LiteFile f(Path("src.sdb"));
        std::string sql = schema + U(u8"INSERT INTO c_artist VALUES (1, 'Ёлка'), (2, 'Zoë ''中文'' 😀');"
                                     u8"INSERT INTO b_album VALUES (1, 1, 'Первый'), (2, 2, 'Acústico');"
                                     u8"INSERT INTO d_log VALUES ('same'), ('same');");
        // The thirty tracks alternate between albums through i % 2 + 1: i = 1 gives album 2 and i
        // = 2 gives album 1.
        for (int i = 1; i <= 30; ++i)
            sql += "INSERT INTO a_track VALUES (" + std::to_string(i) + ", " + std::to_string(i % 2 + 1) + ", 'T" +
                   std::to_string(i) + "', " + std::to_string(i * 1000) + ", " + std::to_string(i) + ".25, X'00FF');";
        // Row 31 holds text with a zero character, an integer of 4294967296, which needs more than
        // 32 bits, and two NULLs.
        sql += "INSERT INTO a_track VALUES (31, 1, CAST(X'610062' AS TEXT), 4294967296, NULL, NULL);";
        ASSERT_EQ(sqlite3_exec(f.Db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    rtl::TOwnedPtr<TUniConnection> source(MakeUni("src.sdb", true));
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    dump->SetConnection(source.get());
    dump->Options()->SetGenerateHeader(false);
    dump->BackupToFile(Path("all.sql"));
    const std::string text = ReadFile("all.sql");
    size_t inserts = 0;
    for (size_t at = text.find("INSERT INTO"); at != std::string::npos; at = text.find("INSERT INTO", at + 1))
        ++inserts;
    // 31 tracks, 2 artists, 2 albums and 2 log rows make 37 INSERTs. The two equal log rows must
    // each appear once, neither merged nor repeated.
    EXPECT_EQ(inserts, 31u + 2u + 2u + 2u) << "each row once";
    EXPECT_LT(text.find("DELETE FROM c_artist"), text.find("DELETE FROM b_album"));
    EXPECT_LT(text.find("DELETE FROM b_album"), text.find("DELETE FROM a_track"));

    // Into a database with foreign keys on, holding other rows.
    {
        LiteFile f(Path("dst.sdb"));
        ASSERT_EQ(
            sqlite3_exec(f.Db,
                         (schema + "INSERT INTO c_artist VALUES (9, 'old'); INSERT INTO b_album VALUES (9, 9, 'old');"
                                   "INSERT INTO a_track (id, album_id) VALUES (9, 9);")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    rtl::TOwnedPtr<TUniConnection> target(MakeUni("dst.sdb", true));
    // Foreign keys are on in the target. Its rows with id 9 reference each other, and the
    // restore's DELETEs must replace them even though parents are deleted before children.
    target->SpecificOptions()->Add("SQLite.ForeignKeys=True");
    dump->SetConnection(target.get());
    dump->RestoreFromFile(Path("all.sql"));
    for (const char* table : {"a_track", "b_album", "c_artist", "d_log"}) {
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
        EXPECT_EQ(Rows(sql, "dst.sdb"), Rows(sql, "src.sdb")) << table;
    }
    // The expected string has length five, so the zero character inside the text survives the
    // round trip.
    EXPECT_EQ(Rows("SELECT name FROM a_track WHERE id = 31", "dst.sdb"),
              (std::vector<std::string>{std::string("t:a\0b", 5)}));

    // A restore that fails leaves the database as it was; inside the caller's transaction the
    // caller decides.
    const std::vector<std::string> before = Rows("SELECT * FROM a_track ORDER BY rowid", "dst.sdb");
    // The first two statements succeed and the third names a missing table. The whole restore must
    // be undone, including the DELETE.
    WriteFile(
        "bad.sql",
        "DELETE FROM a_track;\nINSERT INTO a_track (id, album_id) VALUES (1, 1);\nINSERT INTO nowhere VALUES (1);\n");
    EXPECT_THROW(dump->RestoreFromFile(Path("bad.sql")), rtl::Exception);
    EXPECT_EQ(Rows("SELECT * FROM a_track ORDER BY rowid", "dst.sdb"), before);
    // Album 77 does not exist. The violation is found when the restore ends, and everything it did
    // is rolled back.
    WriteFile("orphan.sql", "INSERT INTO a_track (id, album_id) VALUES (100, 77);\n");
    EXPECT_THROW(dump->RestoreFromFile(Path("orphan.sql")), rtl::Exception) << "checked at the end";
    EXPECT_EQ(Rows("SELECT * FROM a_track ORDER BY rowid", "dst.sdb"), before);
    // Inside a transaction the caller started, the restore leaves that transaction open. The
    // caller's rollback then undoes the deleted track.
    target->StartTransaction();
    WriteFile("one.sql", "DELETE FROM a_track WHERE id = 31;\n");
    dump->RestoreFromFile(Path("one.sql"));
    EXPECT_TRUE(target->InTransaction());
    target->Rollback();
    EXPECT_EQ(Rows("SELECT * FROM a_track ORDER BY rowid", "dst.sdb"), before);
}

}  // namespace
}  // namespace scripttest
