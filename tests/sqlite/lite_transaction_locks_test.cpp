// A transaction seen from another program: which isolation levels take the write lock at once,
// what reaches the file on commit and on rollback, and what is refused outside a transaction.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

// Another program's handle on the same file, through the engine alone, waiting for nothing.
class TOtherProgram {
public:
    // Opened read-write with no busy timeout or handler, so a write that meets another
    // connection's lock returns SQLITE_BUSY at once; a failed open is recorded as a test failure,
    // but the object is still built.
    explicit TOtherProgram(const std::string& Path) {
        EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~TOtherProgram() { sqlite3_close(FDb); }
    int Run(const char* SQL) { return sqlite3_exec(FDb, SQL, nullptr, nullptr, nullptr); }
    // Gives -1 when the statement cannot be prepared or yields no row; otherwise it gives the
    // first column of the first row.
    int Count(const char* Table) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + Table;
        int n = -1;
        if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }

private:
    sqlite3* FDb = nullptr;
};

TEST_F(LiteTest, IsolationLevelsThatAreIsolatedTakeTheWriteLockAtBegin) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    TOtherProgram other(DbPath);
    const struct {
        daccess::TCRIsolationLevel Level;
        bool Locks;
    } levels[] = {
        {daccess::ilReadCommitted, false}, {daccess::ilReadUnCommitted, false}, {daccess::ilRepeatableRead, false},
        {daccess::ilIsolated, true},       {daccess::ilSnapshot, true},
    };
    auto* tr = c->GetInternalTransaction();
    for (const auto& l : levels) {
        SCOPED_TRACE(int(l.Level));
        tr->SetProp(daccess::pidIsolationLevel, Variant(int(l.Level)));
        tr->BeginWork();
        EXPECT_TRUE(tr->GetInTransaction());
        // Isolated and snapshot are expected to hold the write lock from BeginWork, so the other
        // program's autocommit insert is refused with SQLITE_BUSY; the three other levels let it
        // through.
        EXPECT_EQ(other.Run("INSERT INTO t VALUES (0)"), l.Locks ? SQLITE_BUSY : SQLITE_OK);
        tr->RollbackWork();
    }
    // Only the three non-locking levels let an insert in, and each was committed by the other
    // program itself, so our rollback left it alone: 3 rows.
    EXPECT_EQ(other.Count("t"), 3);
}

TEST_F(LiteTest, CommitReachesTheFileAndRollbackLeavesItAsItWas) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    TOtherProgram other(DbPath);
    auto* tr = c->GetInternalTransaction();

    tr->BeginWork();
    Exec(c, "INSERT INTO t VALUES (1)");
    // The insert is not committed yet, so the other connection still reads 0 rows.
    EXPECT_EQ(other.Count("t"), 0);
    tr->CommitWork();
    EXPECT_FALSE(tr->GetInTransaction());
    EXPECT_EQ(other.Count("t"), 1);

    tr->BeginWork();
    Exec(c, "DELETE FROM t");
    tr->Savepoint("before insert");
    Exec(c, "INSERT INTO t VALUES (2)");
    // Rolling back to the savepoint drops row 2, releasing removes the savepoint, and the rollback
    // of the whole transaction then undoes the DELETE, leaving the 1 committed row.
    tr->RollbackToSavepoint("before insert");
    tr->ReleaseSavepoint("before insert");
    tr->RollbackWork();
    EXPECT_FALSE(tr->GetInTransaction());
    EXPECT_EQ(other.Count("t"), 1);
    // An exclusive transaction that succeeds shows our connection holds no lock after the
    // rollback.
    EXPECT_EQ(other.Run("BEGIN EXCLUSIVE; COMMIT"), SQLITE_OK);
}

TEST_F(LiteTest, TransactionStepsAreRefusedWithoutAnActiveTransactionOrConnection) {
    TSQLiteConnection* c = Open();
    auto* tr = c->GetInternalTransaction();
    const std::function<void()> steps[] = {
        [&] { tr->CommitWork(); },          [&] { tr->RollbackWork(); },           [&] { tr->Savepoint("s"); },
        [&] { tr->ReleaseSavepoint("s"); }, [&] { tr->RollbackToSavepoint("s"); },
    };
    // With no transaction begun, each of the five steps raises STransactionInactive.
    for (const auto& step : steps) EXPECT_EQ(MessageOf(step), daccess::STransactionInactive);

    c->Disconnect();
    EXPECT_EQ(MessageOf([&] { tr->BeginWork(); }), daccess::SConnectionInTransactionNotActive);
    EXPECT_FALSE(tr->GetInTransaction());
}

}  // namespace
