// The KEY clause of ATTACH on a connection of direct mode: the attached file's own key, checked
// through the plain engine.
#include <sqlite3.h>

#include "data/sqlite/LiteFunctionUni.h"
#include "data/sqlite/LiteStaticUni.h"
#include "file_bytes.h"
#include "lite_fixture.h"

using namespace litetest;

namespace {

const std::string Secret = "SECRET-VALUE";

class CodecAttachKeyTest : public LiteDirectTest {
protected:
    // Attaches a new file under the clause, writes the secret into it and detaches it.
    void WriteAttached(TSQLiteConnection* C, const AnsiString& File, const AnsiString& Clause) {
        Exec(C, "ATTACH '" + File + "' AS o " + Clause);
        Exec(C, "CREATE TABLE o.x(s TEXT)");
        Exec(C, "INSERT INTO o.x VALUES ('" + Secret + "')");
        Exec(C, "DETACH o");
    }

    // What the linked engine reads of the file without any codec: its row, or its error code.
    static std::string PlainEngineRead(const AnsiString& File) {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            int rc = sqlite3_prepare_v2(db, "SELECT s FROM x", -1, &st, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_step(st);
            out = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                                   : "error " + std::to_string(rc);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    std::string ReadWith(const AnsiString& File, const AnsiString& Key, TLiteEncryptionAlgorithm Algorithm) {
        try {
            auto c = Direct(File, Key, Algorithm);
            return Select(c.get(), "SELECT s FROM x")[0][0].AsAnsiString();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
    }
};

}  // namespace

TEST_F(CodecAttachKeyTest, TheClauseGivesTheAttachedFileItsOwnKey) {
    auto c = Direct(DbPath, "k");
    const std::string notADb = "error " + std::to_string(SQLITE_NOTADB);
    struct Case {
        const char* File;
        const char* Clause;
        AnsiString Key;  // the key the file is written under; empty: plain
    };
    const Case cases[] = {
        {"own.sdb", "KEY 'other'", "other"},
        {"expr.sdb", "KEY 'ot' || 'her'", "other"},
        {"blob.sdb", "KEY CAST('other' AS BLOB)", "other"},
        {"plain.sdb", "KEY ''", ""},
        {"null.sdb", "KEY NULL", "k"},  // no key given: the connection's
        {"none.sdb", "", "k"},
        {"comment.sdb", "/* KEY 'x' */ KEY 'other' -- KEY 'y'", "other"},
    };
    for (const Case& w : cases) {
        const AnsiString file = Path(w.File);
        WriteAttached(c.get(), file, w.Clause);
        EXPECT_EQ(PlainEngineRead(file), w.Key.empty() ? Secret : notADb) << w.Clause;
        EXPECT_EQ(ReadAll(file).find(Secret) == std::string::npos, !w.Key.empty()) << w.Clause;
        if (w.Key.empty()) continue;
        EXPECT_EQ(ReadWith(file, w.Key, leBlowfish), Secret) << w.Clause;
        const AnsiString wrong = w.Key == "k" ? "other" : "k";
        EXPECT_EQ(ReadWith(file, wrong, leBlowfish), SInvalidEncryptionKey) << w.Clause;
        // Attached again under its key, it reads.
        Exec(c.get(), "ATTACH '" + file + "' AS o KEY '" + w.Key + "'");
        EXPECT_EQ(Select(c.get(), "SELECT s FROM o.x")[0][0].AsAnsiString(), Secret) << w.Clause;
        Exec(c.get(), "DETACH o");
    }
}

TEST_F(CodecAttachKeyTest, AConnectionWithoutKeyEncryptsWithItsAlgorithm) {
    auto c = Direct(DbPath, "", leAES256);
    const AnsiString file = Path("aes.sdb");
    WriteAttached(c.get(), file, "KEY 'other'");
    EXPECT_EQ(PlainEngineRead(file), "error " + std::to_string(SQLITE_NOTADB));
    EXPECT_EQ(ReadWith(file, "other", leAES256), Secret);
    EXPECT_EQ(ReadWith(file, "other", leBlowfish), SInvalidEncryptionKey);
}

TEST_F(CodecAttachKeyTest, AKeyThatCannotBeUsedAttachesNothing) {
    auto keyed = Direct(DbPath, "k");
    auto bare = Direct(Path("bare.sdb"), "", leDefault);
    struct Case {
        TSQLiteConnection* C;
        const char* Clause;
        const char* Message;
    };
    const Case cases[] = {
        {keyed.get(), "KEY 5", SInvalidAttachKey},
        {keyed.get(), "KEY 1.5", SInvalidAttachKey},
        {bare.get(), "KEY 'other'", SNoEncryptionAlgorithm},
        {keyed.get(), "KEY nosuch(1)", "no such function: nosuch"},
    };
    for (const Case& w : cases) {
        const AnsiString file = Path("refused.sdb");
        EXPECT_EQ(MessageOf([&] { Exec(w.C, "ATTACH '" + file + "' AS o " + w.Clause); }), w.Message) << w.Clause;
        EXPECT_TRUE(Select(w.C, "SELECT * FROM pragma_database_list WHERE name = 'o'").empty()) << w.Clause;
        EXPECT_FALSE(std::filesystem::exists(file.c_str())) << w.Clause;
    }
    // The plain key still attaches a plain file on a connection without an algorithm.
    WriteAttached(bare.get(), Path("fine.sdb"), "KEY ''");
    EXPECT_EQ(PlainEngineRead(Path("fine.sdb")), Secret);
}

// A kept statement reads its key each time it runs, from the parameter bound then.
TEST_F(CodecAttachKeyTest, TheKeyMayComeFromAParameter) {
    auto c = Direct(DbPath, "k");
    TSQLite3API* api = c->API();
    sqlite3* db = api->SQLite;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(api->sqlite3_prepare_v2(db, "ATTACH ?1 AS o KEY ?2", -1, &st, nullptr), SQLITE_OK);
    const char* keys[] = {"first", "second"};
    for (const char* key : keys) {
        const AnsiString file = Path(key);
        api->sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        api->sqlite3_bind_text(st, 2, key, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(api->sqlite3_step(st), SQLITE_DONE);
        api->sqlite3_reset(st);
        Exec(c.get(), "CREATE TABLE o.x(s TEXT)");
        Exec(c.get(), "INSERT INTO o.x VALUES ('" + Secret + "')");
        Exec(c.get(), "DETACH o");
        EXPECT_EQ(ReadWith(file, key, leBlowfish), Secret) << key;
    }
    api->sqlite3_finalize(st);
}

// The clause may call a function of the program that runs statements of its own.
TEST_F(CodecAttachKeyTest, AFunctionInTheClauseMayRunStatements) {
    auto c = Direct(DbPath, "k");
    Exec(c.get(), "CREATE TABLE keys(k TEXT)");
    Exec(c.get(), "INSERT INTO keys VALUES ('other')");
    TSQLiteConnection* conn = c.get();
    c->GetFunctionManager()->RegisterFunction(
        "stored_key", 0, [&](const TLiteFunctionArgs&) { return Select(conn, "SELECT k FROM keys")[0][0]; });
    const AnsiString file = Path("fn.sdb");
    WriteAttached(c.get(), file, "KEY stored_key()");
    EXPECT_EQ(ReadWith(file, "other", leBlowfish), Secret);
}
