// Statements kept by the connection for reuse, and the connection's own threading mode.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

// Runs SQL once as a command of its own, which prepares, steps and unprepares.
void RunOnce(TSQLiteConnection* C, const AnsiString& SQL, std::initializer_list<Variant> Values = {}) {
    rtl::TOwnedPtr<TSQLiteCommand> cmd(rtl::Create<TSQLiteCommand>());
    cmd->SetConnection(C);
    cmd->SetSQL(SQL);
    int i = 0;
    for (const Variant& v : Values) {
        daccess::TParamDesc* p = cmd->Params(i++);
        p->SetDataType(v.VType() == rtl::varString ? store::mdtString : store::mdtInt64);
        p->SetValue(v);
    }
    cmd->Execute();
}

}  // namespace

TEST_F(LiteTest, ConnectionsAreOpenedWithoutTheEnginesPerCallLock) {
    TSQLiteConnection* c = Open(true);
    // A connection in serialized mode has a mutex of its own; one opened without has none.
    EXPECT_EQ(sqlite3_db_mutex(c->API()->SQLite), nullptr);

    rtl::TOwnedPtr<TSQLiteConnection> d(rtl::Create<TSQLiteConnection>());
    d->SetProp(pidDirect, Variant(true));
    d->SetProp(pidEncryptionAlgorithm, Variant(int(leDefault)));
    d->SetProp(daccess::pidDatabase, Variant(AnsiString((Dir / "direct.sdb").string())));
    d->SetProp(pidForceCreateDatabase, Variant(true));
    d->Connect("");
    EXPECT_EQ(sqlite3_db_mutex(d->API()->SQLite), nullptr);
}

TEST_F(LiteTest, AStatementIsPreparedOnceAndReusedByTheNextCommandOfTheSameText) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    auto insert = Command(c, "INSERT INTO t VALUES (:id, :name)");
    insert->Params(0)->SetDataType(store::mdtInt64);
    insert->Params(1)->SetDataType(store::mdtString);
    insert->Params(0)->SetValue(Variant(1));
    insert->Params(1)->SetValue(Variant(AnsiString("one")));
    insert->PrepareToRun();
    sqlite3_stmt* first = insert->Stmt();
    insert->Execute();
    insert->Unprepare();
    const size_t kept = c->KeptStatementCount();
    EXPECT_GE(kept, 1u);

    // Another command of the same text takes the same statement, with nothing left bound.
    auto again = Command(c, "INSERT INTO t VALUES (:id, :name)");
    again->Params(0)->SetDataType(store::mdtInt64);
    again->Params(1)->SetDataType(store::mdtString);
    again->Params(0)->SetValue(Variant(2));
    again->Params(1)->SetNull(true);
    again->PrepareToRun();
    EXPECT_EQ(again->Stmt(), first);
    EXPECT_EQ(c->KeptStatementCount(), kept - 1);
    again->Execute();
    again->Unprepare();
    const auto rows = Select(c, "SELECT id, name FROM t ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].AsAnsiString(), "one");
    EXPECT_TRUE(rows[1][1].IsNull());

    // An explicit prepare compiles anew: its columns are described before any step.
    auto described = Command(c, "INSERT INTO t VALUES (:id, :name)");
    described->Prepare();
    EXPECT_NE(described->Stmt(), first);
}

TEST_F(LiteTest, AKeptStatementServesAgainAfterItFailed) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY)");
    RunOnce(c, "INSERT INTO t VALUES (:id)", {Variant(1)});
    try {
        RunOnce(c, "INSERT INTO t VALUES (:id)", {Variant(1)});
        FAIL() << "a duplicate key";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_CONSTRAINT);
    }
    // The failed run left no transaction open and the statement ready: the next insert goes in
    // and is seen by another connection at once.
    RunOnce(c, "INSERT INTO t VALUES (:id)", {Variant(2)});
    auto other = NewConnection(DbPath, false);
    other->Connect("");
    EXPECT_EQ(Select(other.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 2);
    // A read that fails half-way leaves its statement ready for the next read of the same text.
    Exec(c, "CREATE TABLE n (v INTEGER)");
    Exec(c, "INSERT INTO n VALUES (1), (2), (3)");
    const AnsiString sql = "SELECT CASE WHEN v = :bad THEN abs(-9223372036854775807 - 1) ELSE v END AS v FROM n";
    for (int bad : {2, 0, 3, 0}) {
        auto rs = Query(c, sql, true, 1);
        rs->LiteCommand()->Params(0)->SetDataType(store::mdtInt64);
        rs->LiteCommand()->Params(0)->SetValue(Variant(bad));
        if (bad) {
            EXPECT_EQ(MessageOf([&] { rs->Open(); }), "integer overflow") << bad;
            continue;
        }
        rs->Open();
        EXPECT_EQ(Rows(rs.get()).size(), 3u);
    }
}

TEST_F(LiteTest, AKeptStatementFollowsASchemaChange) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a INTEGER)");
    Exec(c, "INSERT INTO t VALUES (1)");
    auto first = Query(c, "SELECT * FROM t");
    first->Open();
    ASSERT_EQ(first->FieldCount(), 1);
    first->Close();
    ASSERT_GE(c->KeptStatementCount(), 1u);

    // The engine prepares the kept statement again: the new column is there, typed as declared.
    Exec(c, "ALTER TABLE t ADD COLUMN b VARCHAR(10) DEFAULT 'x'");
    auto second = Query(c, "SELECT * FROM t");
    second->Open();
    ASSERT_EQ(second->FieldCount(), 2);
    EXPECT_EQ(second->Fields()[1]->Name, u"b");
    EXPECT_EQ(Rows(second.get())[0][1].AsAnsiString(), "x");
    second->Close();

    // Dropped, the table's statement fails with the engine's message; made again, it serves.
    Exec(c, "DROP TABLE t");
    auto third = Query(c, "SELECT * FROM t");
    EXPECT_EQ(MessageOf([&] { third->Open(); }), "no such table: t");
    Exec(c, "CREATE TABLE t (z TEXT, y INTEGER, x INTEGER)");
    Exec(c, "INSERT INTO t VALUES ('q', 2, 3)");
    auto fourth = Query(c, "SELECT * FROM t");
    fourth->Open();
    ASSERT_EQ(fourth->FieldCount(), 3);
    EXPECT_EQ(Rows(fourth.get())[0][2].AsInteger(), 3);
}

TEST_F(LiteTest, EachConnectionKeepsItsOwnStatements) {
    TSQLiteConnection* a = Open();
    Exec(a, "CREATE TABLE t (id INTEGER)");
    Exec(a, "INSERT INTO t VALUES (1)");
    auto b = NewConnection(DbPath, false);
    b->Connect("");
    const AnsiString sql = "SELECT id FROM t";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Select(a, sql)[0][0].AsInteger(), 1);
        EXPECT_EQ(Select(b.get(), sql)[0][0].AsInteger(), 1);
    }
    auto ca = Command(a, sql);
    auto cb = Command(b.get(), sql);
    ca->PrepareToRun();
    cb->PrepareToRun();
    EXPECT_EQ(sqlite3_db_handle(ca->Stmt()), a->API()->SQLite);
    EXPECT_EQ(sqlite3_db_handle(cb->Stmt()), b->API()->SQLite);
    // Two commands of one text at once: the second compiles its own, and both are kept after.
    auto ca2 = Command(a, sql);
    ca2->PrepareToRun();
    EXPECT_NE(ca2->Stmt(), ca->Stmt());
    const size_t before = a->KeptStatementCount();
    ca->Unprepare();
    ca2->Unprepare();
    EXPECT_EQ(a->KeptStatementCount(), before + 2);
    // A handle borrowed from another connection keeps nothing of its own.
    rtl::TOwnedPtr<TSQLiteConnection> borrower(rtl::Create<TSQLiteConnection>());
    borrower->AssignConnect(a);
    RunOnce(borrower.get(), "INSERT INTO t VALUES (2)");
    EXPECT_EQ(borrower->KeptStatementCount(), 0u);
}

TEST_F(LiteTest, KeptStatementsAreFreedWithTheConnectionAndBounded) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    for (size_t i = 0; i < TSQLiteConnection::MaxKeptStatements + 10; ++i)
        RunOnce(c, "SELECT id FROM t WHERE id = " + std::to_string(i));
    EXPECT_EQ(c->KeptStatementCount(), TSQLiteConnection::MaxKeptStatements);
    // The close finalizes them all: it succeeds at once, the file opens afresh, and nothing
    // is left for the leak checker.
    c->Disconnect();
    EXPECT_EQ(c->KeptStatementCount(), 0u);
    EXPECT_EQ(c->API()->SQLite, nullptr);
    c->Connect("");
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 0);
    // A connection destroyed while it keeps statements frees them too.
    auto d = NewConnection(DbPath, false);
    d->Connect("");
    RunOnce(d.get(), "SELECT id FROM t");
    EXPECT_GE(d->KeptStatementCount(), 1u);
    d.reset();
}

TEST_F(LiteTest, AFullCacheDropsTheStatementKeptLongestAgoAndATextKeptTwiceGivesItsNewestFirst) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    TSQLite3API* api = c->API();
    auto prepare = [&](const AnsiString& SQL) {
        TStatementOwner stmt(TFinalizeStatement{api});
        EXPECT_EQ(
            api->sqlite3_prepare_v2(api->SQLite, SQL.data(), static_cast<int>(SQL.size()), stmt.Receive(), nullptr),
            SQLITE_OK);
        return stmt;
    };
    auto keep = [&](const AnsiString& SQL) {
        TStatementOwner stmt = prepare(SQL);
        sqlite3_stmt* raw = stmt.get();
        c->KeepStatement(SQL, std::move(stmt));
        return raw;
    };
    auto filler = [](size_t I) { return "SELECT id FROM t WHERE id = " + std::to_string(I); };

    sqlite3_stmt* olderOne = keep("SELECT 1");
    sqlite3_stmt* newerOne = keep("SELECT 1");
    ASSERT_NE(olderOne, newerOne);
    keep("SELECT 2");
    for (size_t i = 0; i + 3 < TSQLiteConnection::MaxKeptStatements; ++i) keep(filler(i));
    ASSERT_EQ(c->KeptStatementCount(), TSQLiteConnection::MaxKeptStatements);

    // Taken and kept again, a statement counts as kept last: the two kept first go instead.
    TStatementOwner taken = c->TakeStatement("SELECT 1");
    EXPECT_EQ(taken.get(), newerOne);
    c->KeepStatement("SELECT 1", std::move(taken));
    keep("SELECT 3");
    keep("SELECT 4");
    EXPECT_EQ(c->KeptStatementCount(), TSQLiteConnection::MaxKeptStatements);
    EXPECT_FALSE(c->TakeStatement("SELECT 2"));
    EXPECT_EQ(c->TakeStatement("SELECT 1").get(), newerOne);
    EXPECT_FALSE(c->TakeStatement("SELECT 1"));

    // A statement taken from the middle leaves room: keeping as many again drops nothing.
    EXPECT_TRUE(c->TakeStatement(filler(30)));
    ASSERT_EQ(c->KeptStatementCount(), TSQLiteConnection::MaxKeptStatements - 2);
    keep("SELECT 5");
    keep("SELECT 6");
    for (size_t i = 0; i + 3 < TSQLiteConnection::MaxKeptStatements; ++i)
        EXPECT_EQ(static_cast<bool>(c->TakeStatement(filler(i))), i != 30) << i;
    for (const char* sql : {"SELECT 3", "SELECT 4", "SELECT 5", "SELECT 6"}) EXPECT_TRUE(c->TakeStatement(sql)) << sql;
    EXPECT_EQ(c->KeptStatementCount(), 0u);
}
