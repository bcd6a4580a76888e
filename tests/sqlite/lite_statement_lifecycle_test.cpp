// A command's statement from prepare to unprepare: who prepared it decides how long it lives,
// a failed run leaves nothing half-done behind, and a statement without rows opened as a query
// is refused before it can change anything.
#include <sqlite3.h>

#include "data/sqlite/LiteErrorUni.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

// The file as the engine itself reads it, through a connection of its own.
int64_t RawCount(const std::string& Path, const char* SQL) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(db, SQL, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

struct Heard {
    std::vector<bool> Results;
    void Attach(TSQLiteCommand* Cmd) {
        Cmd->AfterExecute = [this](bool Result) { Results.push_back(Result); };
    }
};

TEST_F(LiteTest, AStatementLivesAsLongAsWhoeverPreparedItWants) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a INTEGER UNIQUE)");
    auto cmd = Command(c, "INSERT INTO t VALUES (:a)");
    Heard heard;
    heard.Attach(cmd.get());
    cmd->Params(0)->SetDataType(mdtInt32);
    EXPECT_FALSE(cmd->GetPrepared());
    EXPECT_EQ(cmd->GetCursorState(), daccess::csInactive);

    // Prepared by the caller: it stays across runs, a failed one included, and runs again after.
    cmd->Prepare();
    ASSERT_TRUE(cmd->GetPrepared());
    EXPECT_EQ(cmd->GetCursorState(), daccess::csPrepared);
    sqlite3_stmt* const handle = cmd->Stmt();
    cmd->Prepare();
    EXPECT_EQ(cmd->Stmt(), handle) << "a second prepare keeps the statement";
    cmd->Params(0)->SetValue(Variant(1));
    cmd->Execute();
    EXPECT_EQ(cmd->Stmt(), handle);
    EXPECT_EQ(cmd->GetCursorState(), daccess::csPrepared);
    bool engineError = false;
    try {
        cmd->Execute();
    } catch (const ESQLiteError&) {
        engineError = true;
    }
    EXPECT_TRUE(engineError) << "a duplicate breaks the UNIQUE constraint";
    EXPECT_EQ(cmd->Stmt(), handle);
    cmd->Params(0)->SetValue(Variant(2));
    cmd->Execute();
    cmd->Unprepare();
    EXPECT_FALSE(cmd->GetPrepared());
    EXPECT_EQ(cmd->GetCursorState(), daccess::csInactive);

    // Prepared by the run itself: gone after it, whether it succeeded or failed.
    cmd->Params(0)->SetValue(Variant(3));
    cmd->Execute();
    EXPECT_FALSE(cmd->GetPrepared());
    EXPECT_THROW(cmd->Execute(), ESQLiteError);
    EXPECT_FALSE(cmd->GetPrepared());
    EXPECT_EQ(cmd->GetCursorState(), daccess::csInactive);

    EXPECT_EQ(heard.Results, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_EQ(RawCount(DbPath, "SELECT count(*) FROM t"), 3);
    // No run left a transaction open: another connection may write at once.
    EXPECT_FALSE(c->EngineTransactionOpen());
}

TEST_F(LiteTest, TextThatHoldsNoStatementIsRefusedByItsOwnMessage) {
    TSQLiteConnection* c = Open();
    for (const char* blank : {"", " ", "\t\r\n ", "\n\n"}) {
        SCOPED_TRACE(testing::PrintToString(blank));
        auto cmd = Command(c, blank);
        EXPECT_EQ(MessageOf([&] { cmd->Prepare(); }), "No SQL statement provided");
        EXPECT_FALSE(cmd->GetPrepared());
    }
    rtl::TOwnedPtr<TSQLiteCommand> lone(rtl::Create<TSQLiteCommand>());
    lone->SetSQL("SELECT 1");
    EXPECT_EQ(MessageOf([&] { lone->Prepare(); }), "Connection is not defined");
}

// A statement that returns no rows is no query: opening it reports so and leaves the file as it was.
TEST_F(LiteTest, OpeningAStatementWithoutRowsRunsNothing) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a INTEGER)");
    Exec(c, "INSERT INTO t VALUES (1)");
    const char* statements[] = {
        "INSERT INTO t VALUES (2)",
        "UPDATE t SET a = 9",
        "DELETE FROM t",
    };
    for (bool prepared : {false, true}) {
        for (const char* sql : statements) {
            SCOPED_TRACE(std::string(sql) + (prepared ? ", prepared first" : ""));
            auto rs = Query(c, sql);
            Heard heard;
            heard.Attach(rs->LiteCommand());
            if (prepared) rs->Prepare();
            EXPECT_EQ(MessageOf([&] { rs->Open(); }), SNotRows);
            EXPECT_EQ(heard.Results, std::vector<bool>{false});
            EXPECT_EQ(rs->LiteCommand()->GetPrepared(), prepared);
            EXPECT_EQ(RawCount(DbPath, "SELECT count(*) FROM t"), 1);
            EXPECT_EQ(RawCount(DbPath, "SELECT a FROM t"), 1);
        }
    }
}

}  // namespace

namespace {

// A record set prepared by its caller keeps its statement through close and reopen, each open
// running it anew; one prepared by its open lets the statement go once every row is read.
TEST_F(LiteTest, AQueryPreparedByItsCallerRunsAnewOnEachReopen) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    Exec(c, "INSERT INTO t VALUES (1), (2), (3)");
    auto rs = Query(c, "SELECT id FROM t ORDER BY id", false, 2);
    int reopened = 0;
    rs->OnReopen = [&] { ++reopened; };
    EXPECT_EQ(rs->CommandType(), daccess::ctUnknown);
    rs->Prepare();
    EXPECT_EQ(rs->CommandType(), daccess::ctCursor);
    sqlite3_stmt* const handle = rs->LiteCommand()->Stmt();
    rs->Open();
    EXPECT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csFetching);
    EXPECT_EQ(rs->GetRecordCount(), 2);

    Exec(c, "INSERT INTO t VALUES (4)");
    rs->Reopen();
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(rs->LiteCommand()->Stmt(), handle);
    EXPECT_EQ(rs->GetRecordCount(), 2) << "the rows read before are gone";
    EXPECT_EQ(Rows(rs.get()).size(), 4u);
    EXPECT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csFetched);
    EXPECT_EQ(rs->LiteCommand()->Stmt(), handle) << "kept after every row was read";

    rs->Close();
    EXPECT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csPrepared);
    EXPECT_EQ(rs->LiteCommand()->Stmt(), handle);
    EXPECT_FALSE(c->EngineTransactionOpen());
    rs->Unprepare();
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
    EXPECT_EQ(rs->CommandType(), daccess::ctUnknown);

    // Prepared by the open: closed half-way, the statement goes with the rows.
    rs->Open();
    EXPECT_TRUE(rs->LiteCommand()->GetPrepared());
    rs->Close();
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
    EXPECT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csInactive);
    EXPECT_FALSE(c->EngineTransactionOpen());

    // Going to the end reads every row first.
    rs->Open();
    rs->SetToEnd();
    EXPECT_EQ(rs->GetRecordCount(), 4);
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
}

}  // namespace
