// Rows read from a file in blocks live in items of those blocks: each row once, numbered in
// order, and deleting the rows gives every block back while new rows take fresh items.
#include <cstring>

#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

int BlockCount(store::TBlockManager& m) {
    int n = 0;
    for (store::TItemBlock* b = m.FirstBlock; b; b = b->Older) ++n;
    return n;
}

int UsedItems(store::TBlockManager& m) {
    int n = 0;
    for (store::TItemBlock* b = m.FirstBlock; b; b = b->Older) n += b->UsedCount;
    return n;
}

TEST_F(LiteTest, RowsFetchedInBlocksAreNumberedAndTheirBlocksGoWhenDeleted) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, name VARCHAR(20))");
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 25) "
         "INSERT INTO t SELECT x, 'row ' || x FROM n");
    auto rs = Query(c, "SELECT id, name FROM t ORDER BY id", false, 10);
    rs->Open();
    ASSERT_EQ(Rows(rs.get()).size(), 25u);
    store::TBlockManager& m = rs->BlockManager();
    EXPECT_GE(BlockCount(m), 2);
    EXPECT_EQ(UsedItems(m), 25);

    int order = 0;
    void* buf = rs->AllocRecBuf();
    for (store::TRecordItem* it = rs->FirstItem(); it; it = it->Next) {
        EXPECT_EQ(it->CheckByte, store::ItemCheckUsed);
        const int itemOrder = it->Order;  // packed: read by value
        EXPECT_EQ(itemOrder, ++order);
        std::memcpy(buf, store::TBlockManager::RecordOf(it), static_cast<size_t>(rs->RecordSize()));
        EXPECT_EQ(rs->GetFieldValue(1, buf).AsInteger(), order);
    }
    rs->FreeRecBuf(buf);
    EXPECT_EQ(order, 25);

    rs->SetToBegin();
    for (int i = 0; i < 25; ++i) {
        rs->SetRecordNo(1);
        rs->DeleteRecord();
    }
    EXPECT_EQ(rs->GetRecordCount(), 0);
    EXPECT_EQ(BlockCount(m), 0);
    EXPECT_EQ(m.FirstFree, nullptr);

    // The file is untouched: the deletes were the record set's own.
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 25);

    void* row = rs->AllocRecBuf();
    rs->InitRecord(row);
    rs->PutFieldAsVariant(1, row, Variant(99));
    rs->AppendRecord(row);
    rs->FreeRecBuf(row);
    EXPECT_EQ(BlockCount(m), 1);
    EXPECT_EQ(UsedItems(m), 1);
    EXPECT_EQ(rs->GetRecordCount(), 1);
}

}  // namespace
