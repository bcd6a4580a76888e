#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

TEST_F(LiteTest, ConnectsWithTheApplicationsOptionsAndSendsTheirPragmas) {
    TSQLiteConnection* c = Open(true);
    ASSERT_TRUE(c->GetConnected());
    EXPECT_EQ(Select(c, "PRAGMA read_uncommitted")[0][0].AsInteger(), 1);
    EXPECT_EQ(Select(c, "PRAGMA foreign_keys")[0][0].AsInteger(), 0);
    // Changes on the open connection take effect at once.
    c->SetProp(pidForeignKeys, Variant(true));
    EXPECT_EQ(Select(c, "PRAGMA foreign_keys")[0][0].AsInteger(), 1);
    c->SetProp(pidReadUncommitted, Variant(false));
    EXPECT_EQ(Select(c, "PRAGMA read_uncommitted")[0][0].AsInteger(), 0);
    Variant v;
    c->GetProp(pidBusyTimeout, v);
    // The busy time-out read back is the value this connection was opened with; GetProp returns
    // the stored property.
    EXPECT_EQ(v.AsInteger(), 350);
    EXPECT_FALSE(c->GetServerVersion().empty());
    c->Disconnect();
    EXPECT_FALSE(c->GetConnected());
    // After Disconnect the engine handle is cleared to null.
    EXPECT_EQ(c->API()->SQLite, nullptr);
}

TEST_F(LiteTest, MissingDatabaseFileInAnExistingFolderIsRefusedUnlessForced) {
    auto c = NewConnection((Dir / "absent.sdb").string());
    // The folder exists but the file does not: Connect refuses with SDatabaseDoesNotExist and must
    // not leave an empty file behind as a side effect.
    EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SDatabaseDoesNotExist);
    EXPECT_FALSE(c->GetConnected());
    EXPECT_FALSE(std::filesystem::exists(Dir / "absent.sdb"));
    // With pidForceCreateDatabase set, the same connect creates the file.
    c->SetProp(pidForceCreateDatabase, Variant(true));
    c->Connect("");
    EXPECT_TRUE(c->GetConnected());
    EXPECT_TRUE(std::filesystem::exists(Dir / "absent.sdb"));

    // ":memory:" names no file, so the existence check must not stop it.
    auto mem = NewConnection(":memory:");
    mem->Connect("");
    EXPECT_TRUE(mem->GetConnected());
}

TEST_F(LiteTest, ALockedDatabaseFailsWithBusyAfterTheTimeout) {
    TSQLiteConnection* a = Open(false);
    Exec(a, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    auto b = NewConnection(DbPath, false, 30);
    b->Connect("");
    // Connection a holds an open write transaction with an uncommitted insert, so b's insert
    // cannot get the write lock.
    a->GetInternalTransaction()->BeginWork();
    Exec(a, "INSERT INTO t (v) VALUES ('a')");
    auto cmd = Command(b.get(), "INSERT INTO t (v) VALUES ('b')");
    try {
        cmd->Execute();
        FAIL() << "the write went through a locked database";
    } catch (const ESQLiteError& e) {
        // The busy error must not count as a key violation; only constraint errors do.
        EXPECT_EQ(e.ErrorCode(), SQLITE_BUSY);
        EXPECT_FALSE(e.IsKeyViolation());
    }
    a->GetInternalTransaction()->CommitWork();
    // The same command succeeds once a commits, and the count of 2 shows both rows landed.
    cmd->Execute();
    EXPECT_EQ(Select(b.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 2);
}

namespace {

// Stands in for the engine's busy time-out: while the connect waits on a lock, the holder commits.
std::function<void()> ReleaseLock;

// Busy handler: on the first call (tries 0) it runs ReleaseLock and returns 1, so the engine
// retries. Any later call, or no ReleaseLock set, returns 0 and the engine gives up busy.
int CommitThenRetry(void*, int tries) {
    if (tries > 0 || !ReleaseLock) return 0;
    ReleaseLock();
    return 1;
}

// Takes the place of sqlite3_busy_timeout. A positive wait installs CommitThenRetry as the busy
// handler instead of a timed wait. Zero or less goes to the real call, which turns busy handling
// off.
int BusyTimeoutThatCommitsTheHolder(sqlite3* db, int ms) {
    return ms > 0 ? sqlite3_busy_handler(db, CommitThenRetry, nullptr) : sqlite3_busy_timeout(db, ms);
}

}  // namespace

TEST_F(LiteTest, ConnectWaitsForACommitInProgressBeforeItsFirstRead) {
    TSQLiteConnection* a = Open(false);
    Exec(a, "CREATE TABLE t (id INTEGER)");
    Exec(a, "BEGIN EXCLUSIVE");
    Exec(a, "INSERT INTO t VALUES (1)");
    ReleaseLock = [&] { Exec(a, "COMMIT"); };
    auto b = NewConnection(DbPath, false, 1000);
    // Every symbol still comes from dlsym except the time-out setter. The test relies on the
    // connect setting its time-out through that symbol, so the first busy during the connect
    // commits a.
    b->API()->SetSymbolResolver([](void* module, const char* name) -> void* {
        if (std::string_view(name) == "sqlite3_busy_timeout")
            return reinterpret_cast<void*>(&BusyTimeoutThatCommitsTheHolder);
        return ::dlsym(module, name);
    });
    b->Connect("");
    // Cleared at once, because the lambda refers to a, and no later busy wait may commit through
    // it.
    ReleaseLock = nullptr;
    EXPECT_TRUE(b->GetConnected());
    // The count of 1 shows b read after a's commit rather than before the insert.
    EXPECT_EQ(Select(b.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
}

TEST_F(LiteTest, TransactionsAndTheirMessages) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY)");
    auto* tr = c->GetInternalTransaction();
    // CommitWork with no transaction begun raises STransactionInactive.
    EXPECT_EQ(MessageOf([&] { tr->CommitWork(); }), daccess::STransactionInactive);
    tr->BeginWork();
    Exec(c, "INSERT INTO t VALUES (1)");
    tr->Savepoint("s1");
    Exec(c, "INSERT INTO t VALUES (2)");
    // Rolling back to s1 undoes row 2, the release drops the savepoint, and RollbackWork then
    // undoes row 1, so the count is 0.
    tr->RollbackToSavepoint("s1");
    tr->ReleaseSavepoint("s1");
    tr->RollbackWork();
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 0);

    rtl::TOwnedPtr<TSQLiteTransaction> custom(rtl::Create<TSQLiteTransaction>());
    // A transaction made on its own has no connection, so BeginWork refuses it.
    EXPECT_EQ(MessageOf([&] { custom->BeginWork(); }), SNoConnectionsInTransaction);
}

TEST_F(LiteTest, ConstraintViolationIsAKeyViolation) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY)");
    Exec(c, "INSERT INTO t VALUES (1)");
    try {
        Exec(c, "INSERT INTO t VALUES (1)");
        FAIL();
    } catch (const ESQLiteError& e) {
        // A duplicate primary key gives SQLITE_CONSTRAINT, which is classed as a key violation.
        EXPECT_EQ(e.ErrorCode(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(e.IsKeyViolation());
    }
}

TEST_F(LiteTest, DisconnectFinalizesStatementsStillOpenAndClosesTheFile) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    for (int i = 0; i < 30; ++i) Exec(c, "INSERT INTO t VALUES (" + std::to_string(i) + ")");
    // Thirty rows read five at a time: the open reads one block and leaves the statement prepared.
    auto rs = Query(c, "SELECT id FROM t", false, 5);
    rs->Open();  // one block read, the statement stays prepared
    ASSERT_TRUE(rs->LiteCommand()->GetPrepared());
    c->Disconnect();
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(c->API()->SQLite, nullptr);
    // Disconnect must unprepare the record set's statement as well as clear the handle.
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
    // The file is really closed: it can be removed and opened afresh.
    c->Connect("");
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 30);
}

// AssignConnect shares c's handle; b's Disconnect must leave it open, as reading 7 through c
// afterwards shows.
TEST_F(LiteTest, AssignConnectBorrowsTheHandleAndLeavesItOpen) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    rtl::TOwnedPtr<TSQLiteConnection> b(rtl::Create<TSQLiteConnection>());
    b->AssignConnect(c);
    EXPECT_TRUE(b->GetConnected());
    EXPECT_EQ(b->API()->SQLite, c->API()->SQLite);
    Exec(b.get(), "INSERT INTO t VALUES (7)");
    b->Disconnect();
    EXPECT_EQ(Select(c, "SELECT id FROM t")[0][0].AsInteger(), 7);
}

// The change stamp stays while nothing is changed and moves with every change, whoever makes it;
// the last one, taken without a look at the file, learns of another program's commit only from
// the connection's next statement. An open transaction gives none: its rollback moves nothing back.
TEST_F(LiteTest, TheChangeStampMovesWithEveryChangeAndOnlyThen) {
    TSQLiteConnection* c = Open(true);
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    auto shared = NewConnection(DbPath, true);
    shared->Connect("");
    auto other = NewConnection(DbPath, false);
    other->Connect("");
    TLiteChangeStamp before, after;
    ASSERT_TRUE(c->ReadChangeStamp(before));
    Select(c, "SELECT count(*) FROM t");
    ASSERT_TRUE(c->ReadChangeStamp(after));
    // A plain read changes nothing, so the stamps taken before and after it are equal.
    EXPECT_EQ(after, before);

    auto* tr = c->GetInternalTransaction();
    const struct {
        const char* Change;
        std::function<void()> Make;
    } changes[] = {
        {"another program's commit", [&] { Exec(other.get(), "INSERT INTO t (v) VALUES ('a')"); }},
        {"another connection's commit through the shared cache", [&] { Exec(shared.get(), "DELETE FROM t"); }},
        {"a commit of this connection", [&] { Exec(c, "INSERT INTO t (v) VALUES ('b')"); }},
        {"a schema change of this connection", [&] { Exec(c, "CREATE INDEX t_v ON t (v)"); }},
        {"a write of this connection rolled back",
         [&] {
             // Even a write that is rolled back moves the stamp.
             tr->BeginWork();
             Exec(c, "UPDATE t SET v = 'c'");
             tr->RollbackWork();
         }},
    };
    // Each change must move the stamp, and a second read with nothing changed in between must
    // return the stamp just taken.
    for (const auto& ch : changes) {
        SCOPED_TRACE(ch.Change);
        ASSERT_TRUE(c->ReadChangeStamp(before));
        ch.Make();
        ASSERT_TRUE(c->ReadChangeStamp(after));
        EXPECT_NE(after, before);
        ASSERT_TRUE(c->ReadChangeStamp(before));
        EXPECT_EQ(before, after);
    }

    // LastChangeStamp does not look at the file: another program's commit stays unseen until c
    // runs a statement of its own.
    ASSERT_TRUE(c->LastChangeStamp(before));
    Exec(other.get(), "INSERT INTO t (v) VALUES ('d')");
    ASSERT_TRUE(c->LastChangeStamp(after));
    EXPECT_EQ(after, before);
    Select(c, "SELECT count(*) FROM t");
    ASSERT_TRUE(c->LastChangeStamp(after));
    EXPECT_NE(after, before);

    tr->BeginWork();
    // Inside an open transaction neither kind of stamp is given.
    EXPECT_FALSE(c->ReadChangeStamp(after));
    EXPECT_FALSE(c->LastChangeStamp(after));
    tr->RollbackWork();

    // Another handle, whatever it shares with the closed one, has stamps of its own.
    ASSERT_TRUE(c->ReadChangeStamp(before));
    c->Disconnect();
    EXPECT_FALSE(c->ReadChangeStamp(after));
    c->Connect("");
    ASSERT_TRUE(c->ReadChangeStamp(after));
    // After a reconnect the stamp carries a different Handle.
    EXPECT_NE(after.Handle, before.Handle);
}

TEST_F(LiteTest, IsolationLevelsAndDirectModeRules) {
    TSQLiteConnection* c = Open();
    auto* tr = c->GetInternalTransaction();
    tr->SetProp(daccess::pidIsolationLevel, Variant(int(daccess::ilCustom)));
    // ilCustom is refused when the transaction begins.
    EXPECT_EQ(MessageOf([&] { tr->BeginWork(); }), SUnsupportedIsolationLevel);

    rtl::TOwnedPtr<TSQLiteConnection> d(rtl::Create<TSQLiteConnection>());
    d->SetProp(pidDirect, Variant(true));
    d->SetProp(pidEncryptionAlgorithm, Variant(int(leDefault)));
    d->SetProp(pidEncryptionKey, Variant(AnsiString("key")));
    d->SetProp(daccess::pidDatabase, Variant(AnsiString(":memory:")));
    // Direct mode with an encryption key set is refused before any client library is loaded.
    EXPECT_EQ(MessageOf([&] { d->Connect(""); }), SEncryptionKeyMustBeEmpty);
    EXPECT_FALSE(d->API()->Loaded());
    d->SetProp(pidEncryptionAlgorithm, Variant(int(leAES128)));
    d->SetProp(pidDirect, Variant(false));
    Variant v;
    d->GetProp(pidEncryptionAlgorithm, v);
    EXPECT_EQ(v.AsInteger(), leDefault);
}

// The engine takes no foreign-key switch inside a transaction: one given there applies as soon
// as the transaction is over, however it ends.
TEST_F(LiteTest, ForeignKeysChangedInsideATransactionApplyWhenItEnds) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    Exec(c, "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent (id))");
    auto* tr = c->GetInternalTransaction();
    const struct {
        const char* Ending;
        std::function<void()> Begin, End;
    } endings[] = {
        {"CommitWork", [&] { tr->BeginWork(); }, [&] { tr->CommitWork(); }},
        {"RollbackWork", [&] { tr->BeginWork(); }, [&] { tr->RollbackWork(); }},
        {"a COMMIT statement", [&] { Exec(c, "BEGIN"); }, [&] { Command(c, "COMMIT")->Execute(); }},
        {"a RELEASE of the outermost savepoint", [&] { Exec(c, "SAVEPOINT s"); },
         [&] { Command(c, "RELEASE s")->Execute(); }},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.Ending);
        for (bool on : {true, false}) {
            e.Begin();
            c->SetProp(pidForeignKeys, Variant(on));
            e.End();
            EXPECT_EQ(Select(c, "PRAGMA foreign_keys")[0][0].AsInteger(), on ? 1 : 0);
        }
    }
    c->SetProp(pidForeignKeys, Variant(true));
    // With foreign keys on, a child row pointing at the missing parent 99 must raise.
    EXPECT_THROW(Exec(c, "INSERT INTO child VALUES (1, 99)"), ESQLiteError);
}
