// Two connections on one database file, one of them holding a lock: what the other can still do,
// and how what it cannot do is reported and left behind.
#include "tests/sqlite/lite_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace litetest;

namespace {

struct BusyTest : LiteTest {
    void SetUp() override {
        LiteTest::SetUp();
        Holder = Open(false);
        Exec(Holder, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
        Exec(Holder, "INSERT INTO t (id, v) VALUES (1, 'committed')");
    }
    // The engine's result code of the error the call raised; 0 when it raised none.
    static int ErrorCodeOf(const std::function<void()>& Call) {
        try {
            Call();
        } catch (const ESQLiteError& e) {
            EXPECT_FALSE(e.IsFatalError());
            EXPECT_FALSE(e.IsKeyViolation());
            return e.ErrorCode();
        }
        return 0;
    }
    TSQLiteConnection* Holder = nullptr;
};

// A connect that meets another connection's exclusive lock fails with the engine's busy error
// once its time-out is spent, leaves no database open and the entry table loaded, and goes through
// as soon as the lock is gone.
TEST_F(BusyTest, ConnectBesideAnExclusiveLockFailsCleanlyAndLaterSucceeds) {
    Exec(Holder, "BEGIN EXCLUSIVE");
    Exec(Holder, "INSERT INTO t (id, v) VALUES (2, 'pending')");
    auto other = NewConnection(DbPath, false, 0);
    EXPECT_EQ(ErrorCodeOf([&] { other->Connect(""); }), SQLITE_BUSY);
    EXPECT_FALSE(other->GetConnected());
    EXPECT_EQ(other->API()->SQLite, nullptr);
    EXPECT_TRUE(other->API()->Loaded());
    Exec(Holder, "COMMIT");
    other->Connect("");
    EXPECT_EQ(Select(other.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 2);
}

// Beside another program's pending write a reader reads what was committed; a writer, and a
// transaction that asks for the write lock at its start, fail busy and leave no transaction open.
// A change of the time-out reaches the engine at once.
TEST_F(BusyTest, ReadsGoOnBesideAWriteLockAndWritesFailBusy) {
    auto other = NewConnection(DbPath, false, 0);
    other->Connect("");
    other->SetProp(pidBusyTimeout, Variant(20));
    EXPECT_EQ(Select(other.get(), "PRAGMA busy_timeout")[0][0].AsInteger(), 20);

    auto* held = Holder->GetInternalTransaction();
    held->BeginWork();
    Exec(Holder, "UPDATE t SET v = 'uncommitted' WHERE id = 1");

    EXPECT_EQ(Select(other.get(), "SELECT v FROM t")[0][0].AsAnsiString(), "committed");
    EXPECT_EQ(ErrorCodeOf([&] { Exec(other.get(), "INSERT INTO t (id, v) VALUES (3, 'mine')"); }), SQLITE_BUSY);
    EXPECT_FALSE(other->EngineTransactionOpen());

    auto* tr = other->GetInternalTransaction();
    tr->SetProp(daccess::pidIsolationLevel, Variant(int(daccess::ilIsolated)));
    EXPECT_EQ(ErrorCodeOf([&] { tr->BeginWork(); }), SQLITE_BUSY);
    EXPECT_FALSE(tr->GetInTransaction());
    EXPECT_FALSE(other->EngineTransactionOpen());
    EXPECT_EQ(MessageOf([&] { tr->CommitWork(); }), daccess::STransactionInactive);

    held->CommitWork();
    tr->BeginWork();
    Exec(other.get(), "INSERT INTO t (id, v) VALUES (3, 'mine')");
    tr->CommitWork();
    EXPECT_EQ(ReadColumn(DbPath, "SELECT v FROM t ORDER BY id"), (std::vector<std::string>{"uncommitted", "mine"}));
}

// A commit that meets another program's read waits for it no longer than the time-out, fails
// busy and keeps the transaction with its changes, to be committed once the read is over.
TEST_F(BusyTest, ACommitBesideAReadStaysOpenForTheNextTry) {
    for (int id = 2; id <= 20; ++id) Exec(Holder, "INSERT INTO t (id, v) VALUES (" + std::to_string(id) + ", 'x')");
    auto reader = NewConnection(DbPath, false, 0);
    reader->Connect("");
    auto reading = Query(reader.get(), "SELECT id FROM t", false, 5);
    reading->Open();  // rows wait to be read, and the read lock with them

    Holder->SetProp(pidBusyTimeout, Variant(0));
    auto* tr = Holder->GetInternalTransaction();
    tr->BeginWork();
    Exec(Holder, "UPDATE t SET v = 'changed' WHERE id = 1");
    EXPECT_EQ(ErrorCodeOf([&] { tr->CommitWork(); }), SQLITE_BUSY);
    EXPECT_TRUE(tr->GetInTransaction());
    EXPECT_TRUE(Holder->EngineTransactionOpen());

    EXPECT_EQ(Rows(reading.get()).size(), 20u);
    tr->CommitWork();
    EXPECT_FALSE(tr->GetInTransaction());
    EXPECT_EQ(ReadColumn(DbPath, "SELECT v FROM t WHERE id = 1"), std::vector<std::string>{"changed"});
}

// Connections sharing the engine's cache meet a table lock instead of a file lock: the time-out
// does not wait for it. Reading the other's uncommitted change is what ReadUncommitted allows;
// without it the read fails as locked.
TEST_F(BusyTest, InTheSharedCacheReadUncommittedDecidesWhetherAWriteBlocksAReader) {
    Conn.reset();
    Holder = Open(true);
    auto reader = NewConnection(DbPath, true, 0);
    reader->Connect("");
    auto* held = Holder->GetInternalTransaction();
    held->BeginWork();
    Exec(Holder, "UPDATE t SET v = 'uncommitted' WHERE id = 1");

    EXPECT_EQ(Select(reader.get(), "SELECT v FROM t")[0][0].AsAnsiString(), "uncommitted");
    reader->SetProp(pidReadUncommitted, Variant(false));
    EXPECT_EQ(ErrorCodeOf([&] { Select(reader.get(), "SELECT v FROM t"); }), SQLITE_LOCKED);
    EXPECT_EQ(ErrorCodeOf([&] { Exec(reader.get(), "UPDATE t SET v = 'mine'"); }), SQLITE_LOCKED);

    held->RollbackWork();
    EXPECT_EQ(Select(reader.get(), "SELECT v FROM t")[0][0].AsAnsiString(), "committed");
}

}  // namespace
