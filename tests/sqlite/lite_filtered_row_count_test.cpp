// A filtered record set on a file counts and numbers only the rows it shows, however it reads
// them, and knows that more rows may still come while its statement runs.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

int IdAt(TSQLiteRecordSet* Rs, int RecNo) {
    Rs->SetRecordNo(RecNo);
    void* buf = Rs->AllocRecBuf();
    Rs->GetRecord(buf);
    const int id = Rs->GetFieldValue(1, buf).AsInteger();
    Rs->FreeRecBuf(buf);
    return id;
}

}  // namespace

TEST_F(LiteTest, AFilteredReadCountsAndNumbersOnlyTheRowsItShows) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 60) INSERT INTO t SELECT x FROM n");
    for (bool fetchAll : {true, false}) {
        SCOPED_TRACE(fetchAll ? "all at once" : "in blocks");
        auto rs = Query(c, "SELECT id FROM t ORDER BY id", fetchAll, 25);
        TSQLiteRecordSet* r = rs.get();
        r->FilterFunc = [r](void* rec) { return r->GetFieldValue(1, rec).AsInteger() % 3 == 0; };
        rs->Open();
        ASSERT_EQ(Rows(r).size(), 20u);
        EXPECT_EQ(r->GetRecordCount(), 20);
        EXPECT_EQ(IdAt(r, 5), 15);
        EXPECT_EQ(r->GetRecordNo(), 5);
        // A reopen reads every row again with the filter in place.
        rs->Reopen();
        ASSERT_EQ(Rows(r).size(), 20u);
        EXPECT_EQ(r->GetRecordCount(), 20);
        EXPECT_EQ(IdAt(r, 20), 60);
    }
}

TEST_F(LiteTest, AFilterThatHidesEveryRowReadSoFarLeavesTheRestToCome) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 60) INSERT INTO t SELECT x FROM n");
    auto rs = Query(c, "SELECT id FROM t ORDER BY id", false, 25);
    TSQLiteRecordSet* r = rs.get();
    rs->Open();
    r->FilterFunc = [r](void* rec) { return r->GetFieldValue(1, rec).AsInteger() > 30; };
    // Nothing shown yet, but the statement has rows left: not the end.
    EXPECT_FALSE(r->FilterUpdated());
    EXPECT_EQ(r->GetRecordCount(), 0);
    auto rows = Rows(r);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows.front()[0].AsInteger(), 31);
    EXPECT_EQ(r->GetRecordCount(), 30);
    // Every row read and none shown: the end.
    r->FilterFunc = [r](void* rec) { return r->GetFieldValue(1, rec).AsInteger() > 100; };
    EXPECT_TRUE(r->FilterUpdated());
}
