// Executing commands on a database file: parameters that do not match the statement, a command
// whose rows are still being read, and the row id a statement leaves behind.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

// The statement's parameters and the descriptors must agree before anything is bound or run.
TEST_F(LiteTest, ParametersThatDoNotMatchTheStatementAreRefusedBeforeItRuns) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a INTEGER, b INTEGER)");
    const struct {
        int Descriptors;
        const char* Message;
    } cases[] = {
        {0, "Incorrect parameter count. Expected: 2; Actual: 0"},
        {3, "Incorrect parameter count. Expected: 2; Actual: 3"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.Descriptors);
        rtl::TOwnedPtr<TSQLiteCommand> cmd(rtl::Create<TSQLiteCommand>());
        cmd->SetConnection(c);
        cmd->SetProp(daccess::pidScanParams, Variant(false));
        cmd->SetSQL("INSERT INTO t VALUES (:a, :b)");
        for (int i = 0; i < cs.Descriptors; ++i) {
            daccess::TParamDesc* p = cmd->AddParam();
            p->SetDataType(store::mdtInt32);
            p->SetValue(Variant(i));
        }
        EXPECT_EQ(MessageOf([&] { cmd->Execute(); }), cs.Message);
        EXPECT_FALSE(cmd->GetPrepared());
    }
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 0);
}

// Executing the command of a query whose rows are still being read does nothing: the rows go on
// from where they stood, none read twice.
TEST_F(LiteTest, ExecutingAQueryStillReadingItsRowsDoesNothing) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30) INSERT INTO t SELECT x FROM n");
    auto rs = Query(c, "SELECT id FROM t ORDER BY id", false, 5);
    rs->Open();
    ASSERT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csFetching);
    rs->LiteCommand()->Execute();
    EXPECT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csFetching);
    const auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(rows[size_t(i)][0].AsInteger(), i + 1);
}

// The connection's last row id is the engine's after every statement: a query or an update after
// an insert leaves it at that insert's row.
TEST_F(LiteTest, TheLastRowIdStaysAcrossStatementsThatInsertNothing) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    Exec(c, "INSERT INTO t (id, v) VALUES (17, 'a')");
    auto lastId = [&] {
        Variant id;
        c->GetProp(daccess::pidLastInsertId, id);
        return id.AsInt64();
    };
    EXPECT_EQ(lastId(), 17);
    Select(c, "SELECT * FROM t");
    EXPECT_EQ(lastId(), 17);
    Exec(c, "UPDATE t SET v = 'b'");
    EXPECT_EQ(lastId(), 17);
    Exec(c, "INSERT INTO t (v) VALUES ('c')");
    EXPECT_EQ(lastId(), 18);
}

}  // namespace
