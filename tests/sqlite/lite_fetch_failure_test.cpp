// The engine failing part way through a query's rows: the rows read before stay as they were,
// the block being filled goes, and the read is over.
#include "data/sqlite/LiteErrorUni.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

// Row 30 overflows the engine's integer arithmetic, which the engine reports as an error of the
// step that reaches it.
constexpr const char* FailingAt30 =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 60)"
    " SELECT x, CASE WHEN x = 30 THEN abs(-9223372036854775807 - 1) ELSE x END AS y, 'row ' || x AS s FROM n";

TEST_F(LiteTest, AnEngineErrorPartWayThroughKeepsTheRowsReadBefore) {
    TSQLiteConnection* c = Open();
    auto rs = Query(c, FailingAt30, false, 25);
    int before = 0, after = 0;
    rs->OnBeforeFetch = [&](bool&) { ++before; };
    rs->OnAfterFetch = [&] { ++after; };
    rs->Open();
    ASSERT_EQ(rs->GetRecordCount(), 25);
    bool engineError = false;
    try {
        rs->FetchNext(0);
    } catch (const ESQLiteError& e) {
        engineError = true;
        EXPECT_NE(std::string(e.Message()).find("integer overflow"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(engineError);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2) << "the after-fetch hook hears of the failed block too";
    EXPECT_EQ(rs->GetRecordCount(), 25);
    // The read is over: a further fetch neither starts the statement over nor reads anything.
    EXPECT_FALSE(rs->FetchNext(0));
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
    const auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(rows[size_t(i)][0].AsInteger(), i + 1);
        EXPECT_EQ(rows[size_t(i)][2].AsAnsiString(), "row " + std::to_string(i + 1));
    }
    // The connection is free for the next statement.
    EXPECT_FALSE(c->EngineTransactionOpen());
    EXPECT_EQ(Select(c, "SELECT 40 + 2")[0][0].AsInteger(), 42);

    // Read at once, the same query fails its open and leaves nothing behind.
    auto all = Query(c, FailingAt30, true);
    EXPECT_THROW(all->Open(), ESQLiteError);
    EXPECT_FALSE(all->LiteCommand()->GetPrepared());
    EXPECT_FALSE(c->EngineTransactionOpen());
}

// A forward-only read keeps one block: each fetch replaces the rows of the one before, and the
// record numbers go on.
TEST_F(LiteTest, AForwardOnlyReadReusesItsOneBlock) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, m TEXT)");
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 23) INSERT INTO t SELECT x,"
         " 'memo ' || x FROM n");
    auto rs = Query(c, "SELECT id, m FROM t ORDER BY id", false, 5);
    rs->SetProp(daccess::pidUniDirectional, Variant(true));
    rs->Open();
    std::vector<int> seen;
    void* buf = rs->AllocRecBuf();
    do {
        int blocks = 0;
        for (TItemBlock* b = rs->BlockManager().FirstBlock; b; b = b->Older) ++blocks;
        EXPECT_EQ(blocks, 1);
        rs->SetToBegin();
        for (rs->GetNextRecord(buf); !rs->GetEof(); rs->GetNextRecord(buf)) {
            seen.push_back(rs->GetFieldValue(1, buf).AsInteger());
            EXPECT_EQ(rs->GetBlob(2, buf)->GetAsString(), "memo " + std::to_string(seen.back()));
        }
    } while (rs->FetchNext(0));
    rs->FreeRecBuf(buf);
    std::vector<int> expected(23);
    for (int i = 0; i < 23; ++i) expected[size_t(i)] = i + 1;
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
}

}  // namespace
