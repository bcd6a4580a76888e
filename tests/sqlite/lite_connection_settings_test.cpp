// The connection's settings: how they read back, which ones a copy takes, how the text options
// shape the bytes in the file, and what a connection that borrows another's database may do.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

std::string EngineHex(const std::string& Path, const char* SQL) {
    sqlite3* db = nullptr;
    std::string answer = "<error>";
    if (sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, SQL, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return answer;
}

Variant Prop(TSQLiteConnection* C, int Id) {
    Variant v;
    EXPECT_TRUE(C->GetProp(Id, v)) << Id;
    return v;
}

TEST_F(LiteTest, SettingsReadBackWithTheirOwnTypes) {
    rtl::TOwnedPtr<TSQLiteConnection> c(rtl::Create<TSQLiteConnection>());
    const struct {
        int Id;
        rtl::TVarType Type;
        const char* Text;
    } props[] = {
        {daccess::pidDatabase, rtl::varString, ""},
        {pidClientLibrary, rtl::varString, ""},
        {pidUseUnicode, rtl::varBoolean, "False"},
        {pidASCIIDataBase, rtl::varBoolean, "False"},
        {pidEncryptionKey, rtl::varString, ""},
        {pidEnableSharedCache, rtl::varBoolean, "False"},
        {pidBusyTimeout, rtl::varInteger, "0"},
        {pidReadUncommitted, rtl::varBoolean, "False"},
        {pidDefaultCollations, rtl::varBoolean, "True"},
        {pidDateFormat, rtl::varString, ""},
        {pidTimeFormat, rtl::varString, ""},
        {pidForeignKeys, rtl::varBoolean, "True"},
        {pidDirect, rtl::varBoolean, "False"},
        {pidForceCreateDatabase, rtl::varBoolean, "False"},
        {pidEncryptionAlgorithm, rtl::varSmallint, "0"},
        {daccess::pidLastInsertId, rtl::varInt64, "0"},
    };
    for (const auto& p : props) {
        SCOPED_TRACE(p.Id);
        const Variant v = Prop(c.get(), p.Id);
        EXPECT_EQ(v.VType(), p.Type);
        EXPECT_EQ(v.AsAnsiString(), p.Text);
    }
}

// The last row id is the engine's, whole 64 bits of it.
TEST_F(LiteTest, TheLastRowIdIsTheEnginesBeyondThirtyTwoBits) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    Exec(c, "INSERT INTO t VALUES (5000000000, 'a')");
    const Variant id = Prop(c, daccess::pidLastInsertId);
    EXPECT_EQ(id.VType(), rtl::varInt64);
    EXPECT_EQ(id.AsInt64(), 5000000000LL);
    EXPECT_EQ(id.AsInt64(), sqlite3_last_insert_rowid(c->API()->SQLite));
}

// A copy takes where and how to open, not the formats, the mode or the cipher; its table takes the
// source's entry points but neither its library nor its database.
TEST_F(LiteTest, ACopyTakesTheOpenSettingsButNotTheModeFormatsOrCipher) {
    TSQLiteConnection* src = Open();
    const std::pair<int, Variant> copied[] = {
        {daccess::pidDatabase, Variant(AnsiString(DbPath))},
        {pidClientLibrary, Variant(AnsiString("libsqlite3.so.0"))},
        {pidASCIIDataBase, Variant(true)},
        {pidBusyTimeout, Variant(777)},
        {pidDefaultCollations, Variant(false)},
        {pidEncryptionKey, Variant(AnsiString("k"))},
        {pidEnableSharedCache, Variant(true)},
        {pidReadUncommitted, Variant(true)},
        {pidUseUnicode, Variant(true)},
        {pidForeignKeys, Variant(false)},
    };
    const std::pair<int, Variant> kept[] = {
        {pidDateFormat, Variant(AnsiString("yyyy-mm-dd"))},
        {pidTimeFormat, Variant(AnsiString("hh:nn"))},
        {pidForceCreateDatabase, Variant(true)},
        {pidEncryptionAlgorithm, Variant(int(leAES256))},
        {pidDirect, Variant(true)},
    };
    for (const auto& [id, value] : copied) src->SetProp(id, value);
    for (const auto& [id, value] : kept) src->SetProp(id, value);
    src->SetProp(pidDirect, Variant(false));
    src->SetProp(pidEncryptionKey, Variant(AnsiString()));
    src->Connect("");
    src->SetProp(pidEncryptionKey, Variant(AnsiString("k")));
    src->SetProp(pidDirect, Variant(true));  // disconnects; the library stays loaded for the copy

    rtl::TOwnedPtr<TSQLiteConnection> copy(rtl::Create<TSQLiteConnection>());
    rtl::TOwnedPtr<TSQLiteConnection> fresh(rtl::Create<TSQLiteConnection>());
    copy->Assign(src);
    for (const auto& [id, value] : copied) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Prop(copy.get(), id).AsAnsiString(), value.AsAnsiString());
    }
    for (const auto& [id, value] : kept) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Prop(copy.get(), id).AsAnsiString(), Prop(fresh.get(), id).AsAnsiString());
    }
    EXPECT_FALSE(copy->API()->Loaded());
    EXPECT_EQ(copy->API()->Module(), nullptr);
    EXPECT_EQ(copy->API()->SQLite, nullptr);
    EXPECT_EQ(copy->API()->sqlite3_open_v2, src->API()->sqlite3_open_v2);
}

// A copy made over an open connection closes that connection's own database first: the handle is
// not dropped while open, its uncommitted write goes with the close, and the next connect opens
// the source's database.
TEST_F(LiteTest, ACopyOverAnOpenConnectionClosesItsOwnDatabaseFirst) {
    TSQLiteConnection* src = Open();
    Exec(src, "CREATE TABLE s (id INTEGER)");
    Exec(src, "INSERT INTO s VALUES (1)");
    const std::string otherPath = (Dir / "other.sdb").string();
    auto b = NewConnection(otherPath, false);
    b->SetProp(pidForceCreateDatabase, Variant(true));
    b->Connect("");
    Exec(b.get(), "CREATE TABLE t (id INTEGER)");
    Exec(b.get(), "BEGIN IMMEDIATE");
    Exec(b.get(), "INSERT INTO t VALUES (1)");

    b->Assign(src);
    EXPECT_FALSE(b->GetConnected());
    EXPECT_EQ(b->API()->SQLite, nullptr);
    // Nothing holds the other file's write lock any more.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(otherPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(EngineHex(otherPath, "SELECT count(*) FROM t"), "1");

    b->Connect("");
    EXPECT_EQ(Select(b.get(), "SELECT count(*) FROM s")[0][0].AsInteger(), 1);
    EXPECT_TRUE(src->GetConnected());
}

// The text options decide the bytes in the file: UTF-8 unless the database is in the code page,
// and always UTF-8 with the Unicode option; either way the text reads back as it was written.
TEST_F(LiteTest, TheTextOptionsDecideTheBytesInTheFile) {
    const struct {
        bool UseUnicode, ASCIIDataBase;
        const char* Hex;
    } cases[] = {
        {false, false, "D0A4D0BED0BDD0B4"},
        {false, true, "D4EEEDE4"},
        {true, true, "D0A4D0BED0BDD0B4"},
    };
    const AnsiString word = A(u8"Фонд");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Hex);
        std::filesystem::remove(DbPath);
        auto c = NewConnection(DbPath);
        c->SetProp(pidForceCreateDatabase, Variant(true));
        c->SetProp(pidUseUnicode, Variant(k.UseUnicode));
        c->SetProp(pidASCIIDataBase, Variant(k.ASCIIDataBase));
        c->Connect("");
        Exec(c.get(), "CREATE TABLE t (v TEXT)");
        Exec(c.get(), "INSERT INTO t VALUES ('" + word + "')");
        EXPECT_EQ(EngineHex(DbPath, "SELECT hex(v) FROM t"), k.Hex);
        auto rows = Select(c.get(), "SELECT v FROM t");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].AsAnsiString(), word);
    }
}

// Two connections of one program share the engine's cache; reading what the other has not yet
// committed is what the option allows, and a change on the open connection decides the next read.
TEST_F(LiteTest, ReadingUncommittedRowsOfTheSharedCacheFollowsTheOption) {
    TSQLiteConnection* writer = Open(true);
    Exec(writer, "CREATE TABLE t (id INTEGER)");
    auto reader = NewConnection(DbPath, true, 0);
    reader->Connect("");
    writer->GetInternalTransaction()->BeginWork();
    Exec(writer, "INSERT INTO t VALUES (1)");

    EXPECT_EQ(Select(reader.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
    reader->SetProp(pidReadUncommitted, Variant(false));
    try {
        Select(reader.get(), "SELECT count(*) FROM t");
        FAIL() << "a row not yet committed was read";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_LOCKED);
    }
    writer->GetInternalTransaction()->RollbackWork();
    EXPECT_EQ(Select(reader.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 0);
}

// The engine's messages name what the statement named, in whichever encoding the database keeps.
TEST_F(LiteTest, EngineMessagesKeepTheNamesTheStatementGave) {
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii);
        auto c = NewConnection(DbPath);
        c->SetProp(pidASCIIDataBase, Variant(ascii));
        c->Connect("");
        try {
            Exec(c.get(), A(u8"SELECT * FROM \"Фонды «1»\""));
            FAIL() << "a missing table was read";
        } catch (const ESQLiteError& e) {
            EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
            EXPECT_EQ(e.Message(), A(u8"no such table: Фонды «1»"));
        }
    }
}

TEST_F(LiteTest, ChangingTheDatabasesCodePageOptionClosesTheConnection) {
    TSQLiteConnection* c = Open();
    c->SetProp(pidASCIIDataBase, Variant(false));
    EXPECT_TRUE(c->GetConnected());
    c->SetProp(pidASCIIDataBase, Variant(true));
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(c->API()->SQLite, nullptr);
    c->Connect("");
    c->SetProp(pidASCIIDataBase, Variant(false));
    EXPECT_FALSE(c->GetConnected());
}

// A connection on a borrowed database inside the owner's transaction leaves the transaction to
// its owner: its commit ends nothing on the server.
TEST_F(LiteTest, ABorrowerLeavesTheOwnersTransactionToTheOwner) {
    TSQLiteConnection* owner = Open();
    Exec(owner, "CREATE TABLE t (id INTEGER)");
    owner->GetInternalTransaction()->BeginWork();
    Exec(owner, "INSERT INTO t VALUES (1)");

    rtl::TOwnedPtr<TSQLiteConnection> b(rtl::Create<TSQLiteConnection>());
    b->AssignConnect(owner);
    EXPECT_FALSE(b->OwnsHandle());
    auto* tr = b->GetInternalTransaction();
    EXPECT_TRUE(tr->GetInTransaction());
    EXPECT_FALSE(tr->Native());
    tr->CommitWork();
    EXPECT_FALSE(tr->GetInTransaction());
    EXPECT_EQ(EngineHex(DbPath, "SELECT count(*) FROM t"), "0");

    owner->GetInternalTransaction()->CommitWork();
    EXPECT_EQ(EngineHex(DbPath, "SELECT count(*) FROM t"), "1");

    b->AssignConnect(b.get());
    EXPECT_TRUE(b->GetConnected());
    b->AssignConnect(nullptr);
    EXPECT_FALSE(b->GetConnected());
    EXPECT_EQ(b->API()->SQLite, nullptr);
    EXPECT_TRUE(owner->GetConnected());
    EXPECT_EQ(Select(owner, "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
}

}  // namespace
