// A one-way read drops the rows it has handed out before it reads the next ones. A row the user
// put in, deleted or changed in between must neither break the store's free items nor make a row
// come twice or go missing.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

class LiteForwardOnlyTest : public LiteTest {
protected:
    void SetUp() override {
        LiteTest::SetUp();
        TSQLiteConnection* c = Open();
        Exec(c, "CREATE TABLE t (n INTEGER, s VARCHAR(20))");
        for (int i = 1; i <= 12; ++i)
            Exec(c, "INSERT INTO t VALUES (" + std::to_string(i) + ", 'r" + std::to_string(i) + "')");
        Rs = Query(c, "SELECT n, s FROM t ORDER BY n", false, 5);
        Rs->SetProp(daccess::pidUniDirectional, Variant(true));
    }
    void TearDown() override {
        if (Buf) Rs->FreeRecBuf(Buf);
        Rs.reset();
        LiteTest::TearDown();
    }

    // Opens and stands on the first row.
    void OpenAtFirst() {
        Rs->Open();
        Buf = Rs->AllocRecBuf();
        Rs->SetToBegin();
        Rs->GetNextRecord(Buf);
        ASSERT_EQ(Rs->GetFieldValue(1, Buf).AsInteger(), 1);
    }

    void InsertHere(int N) {
        Rs->InitRecord(Buf);
        Rs->PutFieldAsVariant(1, Buf, Variant(N));
        Rs->InsertRecord(Buf);
    }

    std::vector<int> ReadOn() {
        std::vector<int> seen;
        for (;;) {
            Rs->GetNextRecord(Buf);
            if (Rs->GetEof()) break;
            seen.push_back(Rs->GetFieldValue(1, Buf).AsInteger());
        }
        return seen;
    }

    rtl::TOwnedPtr<TSQLiteRecordSet> Rs;
    void* Buf = nullptr;
};

const std::vector<int> kAfterFirst = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

}  // namespace

TEST_F(LiteForwardOnlyTest, RowPutInBetweenFetchesLeavesTheFreeItemsSound) {
    OpenAtFirst();
    InsertHere(100);  // before row 1, in a block of its own
    EXPECT_EQ(ReadOn(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Items handed out after the read come from a free list that holds only free items.
    for (int i = 0; i < 25; ++i) InsertHere(200 + i);
    EXPECT_EQ(Rs->GetFieldValue(1, Buf).AsInteger(), 224);
}

TEST_F(LiteForwardOnlyTest, DeletedRowLeavesTheFreeItemsSound) {
    OpenAtFirst();
    Rs->DeleteRecord();  // stands on row 2 now
    EXPECT_EQ(ReadOn(), std::vector<int>(kAfterFirst.begin() + 1, kAfterFirst.end()));
    for (int i = 0; i < 25; ++i) InsertHere(300 + i);
    EXPECT_EQ(Rs->GetFieldValue(1, Buf).AsInteger(), 324);
}

TEST_F(LiteForwardOnlyTest, PendingChangeSurvivesTheNextFetch) {
    Rs->SetCachedUpdates(true);
    OpenAtFirst();
    Rs->PutFieldAsVariant(2, Buf, Variant(AnsiString("changed")));
    Rs->UpdateRecord(Buf);
    EXPECT_EQ(ReadOn(), kAfterFirst);
    // The changed row is still where the cache holds it, with its new value.
    void* rec = TBlockManager::RecordOf(Rs->FirstItem());
    EXPECT_EQ(Rs->GetFieldValue(1, rec).AsInteger(), 1);
    EXPECT_EQ(Rs->GetFieldValue(2, rec).AsAnsiString(), "changed");
    EXPECT_EQ(Rs->FirstItem()->Status, isModified);
    for (int i = 0; i < 25; ++i) InsertHere(400 + i);
}
