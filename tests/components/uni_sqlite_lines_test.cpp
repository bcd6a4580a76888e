// The SQLite lines of a universal connection and query, as they reach the file: checked through
// the engine's own calls.
#include <sqlite3.h>

#include "tests/components/uni_fixture.h"

using namespace unitest;

namespace {

// The engine's result of reading the sources table of a file on its own, without any codec.
int PlainEngineResult(const std::string& File) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sources", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rc;
}

}  // namespace

class UniSQLiteLinesTest : public UniFixture {};

// Direct, ForceCreateDatabase, EncryptionKey and EncryptionAlgorithm together make a new file that
// only the same key and algorithm read.
TEST_F(UniSQLiteLinesTest, EncryptionLinesMakeAnEncryptedFile) {
    const std::string file = (Dir / "new.sdb").string();
    auto connect = [&](std::initializer_list<const char*> Lines) {
        Conn->Close();
        Conn->SetDatabase(file);
        Conn->SpecificOptions()->Clear();
        for (const char* line : Lines) Conn->SpecificOptions()->Add(line);
        Conn->Open();
    };
    connect({"SQLite.Direct=True", "SQLite.ForceCreateDatabase=True", "SQLite.EncryptionKey=secret",
             "SQLite.EncryptionAlgorithm=leAES256"});
    Conn->ExecSQL("CREATE TABLE sources (id INTEGER PRIMARY KEY, name TEXT)");
    Conn->ExecSQL("INSERT INTO sources (name) VALUES ('S1')");
    Conn->Close();
    EXPECT_EQ(PlainEngineResult(file), SQLITE_NOTADB);

    connect({"SQLite.Direct=True", "SQLite.EncryptionKey=secret", "SQLite.EncryptionAlgorithm=leAES256"});
    EXPECT_EQ(Scalar("SELECT name FROM sources").AsAnsiString(), "S1");
    // Without the algorithm line the option is back at its default, which reads nothing.
    EXPECT_NE(MessageOf([&] { connect({"SQLite.Direct=True", "SQLite.EncryptionKey=secret"}); }), "<no exception>");
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(MessageOf([&] {
                  connect({"SQLite.Direct=True", "SQLite.EncryptionKey=other", "SQLite.EncryptionAlgorithm=leAES256"});
              }),
              "Invalid EncryptionKey and/or EncryptionAlgorithm specified");
    EXPECT_EQ(PlainEngineResult(file), SQLITE_NOTADB) << "a refused key leaves the file as it was";
}

// Without the FetchAll line a query fetches one block of 25 rows at open.
TEST_F(UniSQLiteLinesTest, AQueryWithoutTheFetchAllLineFetchesTwentyFiveRows) {
    for (int i = 0; i < 54; ++i) Raw("INSERT INTO sources (name) VALUES ('more')");
    VUdeVizov* q = Query("SELECT * FROM sources", false);
    q->Open();
    EXPECT_FALSE(q->GetFetchAll());
    EXPECT_EQ(q->FetchRows(), 25);
    EXPECT_FALSE(q->FetchFinished());
    EXPECT_EQ(q->RecordCount(), 25);
    q->Last();
    EXPECT_EQ(q->RecordCount(), 60);
}

// A function registered while the universal connection is closed reaches the engine at the next
// connect, whose lines are read afresh: a line removed is back at its default.
TEST_F(UniSQLiteLinesTest, AReconnectRegistersTheFunctionAndRereadsTheLines) {
    Conn->SpecificOptions()->Add("SQLite.ForeignKeys=False");
    Conn->Connect();
    EXPECT_EQ(Scalar("PRAGMA foreign_keys").AsInteger(), 0);
    Conn->Disconnect();
    sqlite::TLiteUtils::RegisterFunction(
        Conn.get(), "my_upper",
        [](const sqlite::TLiteFunctionArgs& Args) { return Variant(rtl::AnsiUpperCase(Args[0].AsAnsiString())); }, 1);
    Conn->SpecificOptions()->Clear();
    Conn->Connect();
    EXPECT_EQ(Scalar(A(u8"SELECT my_upper('фонд')")).AsAnsiString(), A(u8"ФОНД"));
    EXPECT_EQ(Scalar("PRAGMA foreign_keys").AsInteger(), 1);
}
