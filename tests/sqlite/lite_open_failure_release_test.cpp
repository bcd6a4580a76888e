// An open that fails after its statement ran gives the statement up: the file stays free for
// others to write.
#include "data/store/CRFieldEncryptor.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

struct TPassingEncryptor : store::TCRFieldEncryptor {
    int EncryptValue(const void*, int, int, Variant&) override { return 0; }
    bool DecryptValue(void*, int&, int) override { return true; }
};

}  // namespace

TEST_F(LiteTest, AnOpenThatFailsDescribingItsColumnsLeavesNothingRunning) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, name TEXT)");
    Exec(c, "INSERT INTO t VALUES (1, 'a')");
    TPassingEncryptor encryptor;
    auto rs = Query(c, "SELECT id, name FROM t");
    rs->SetEncryptor(&encryptor);
    rs->SetProp(daccess::pidEncryptedFields, Variant(AnsiString("id")));
    EXPECT_EQ(MessageOf([&] { rs->Open(); }), "Data type cannot be encrypted: Integer");
    EXPECT_FALSE(rs->Active());
    EXPECT_FALSE(rs->LiteCommand()->GetPrepared());
    EXPECT_EQ(rs->LiteCommand()->GetCursorState(), daccess::csInactive);

    // Another client writes at once: no read of ours holds the file.
    auto other = NewConnection(DbPath, false, 0);
    other->Connect("");
    EXPECT_EQ(MessageOf([&] { Exec(other.get(), "INSERT INTO t VALUES (2, 'b')"); }), "<no exception>");
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 2);
}
