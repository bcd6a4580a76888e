// Temporary data of an encrypted database of direct mode stays in memory.
#include "data/sqlite/LiteStaticUni.h"
#include "lite_fixture.h"

using namespace litetest;

namespace {

// Fixture whose connections are opened at once with AES-128, keyed or plain according to the key
// given.
class CodecTempStoreTest : public LiteTest {
protected:
    rtl::TOwnedPtr<TSQLiteConnection> Direct(const std::string& Path, const AnsiString& Key) {
        auto c = NewDirectConnection(Path, Key, leAES128);
        c->Connect("");
        return c;
    }
};

}  // namespace

TEST_F(CodecTempStoreTest, AKeyedFileRefusesTemporaryDataInFiles) {
    auto c = Direct(DbPath, "k");
    // Each value would allow temporary files: "1" is FILE and "0" is DEFAULT in the engine's
    // numbering. Each must be refused, leaving the setting at 2 (MEMORY).
    for (const char* value : {"FILE", "file", "1", "0", "DEFAULT"}) {
        EXPECT_EQ(MessageOf([&] { Exec(c.get(), AnsiString("PRAGMA temp_store = ") + value); }), STempStoreNotEncrypted)
            << value;
        EXPECT_EQ(Select(c.get(), "PRAGMA temp_store")[0][0].AsInteger(), 2) << value;
    }
    // Only the in-memory setting, by name or by its number 2, is accepted.
    Exec(c.get(), "PRAGMA temp_store = MEMORY");
    Exec(c.get(), "PRAGMA temp_store = 2");
    Exec(c.get(), "CREATE TABLE t(s TEXT)");
    Exec(c.get(), "INSERT INTO t VALUES ('x')");
    // VACUUM builds a temporary copy, which here must stay in memory.
    Exec(c.get(), "VACUUM");
    EXPECT_EQ(Select(c.get(), "SELECT s FROM t")[0][0].AsAnsiString(), "x");

    // A plain file keeps its temporary data where it likes, until it is re-keyed.
    auto p = Direct((Dir / "plain.sdb").string(), "");
    Exec(p.get(), "PRAGMA temp_store = FILE");
    EXPECT_EQ(Select(p.get(), "PRAGMA temp_store")[0][0].AsInteger(), 1);
    Exec(p.get(), "CREATE TABLE t(s TEXT)");
    // Re-keying the plain file switches its temporary data to memory, and files are refused from
    // then on.
    EXPECT_EQ(p->API()->sqlite3_rekey(p->API()->SQLite, "k", 1), SQLITE_OK);
    EXPECT_EQ(Select(p.get(), "PRAGMA temp_store")[0][0].AsInteger(), 2);
    EXPECT_EQ(MessageOf([&] { Exec(p.get(), "PRAGMA temp_store = FILE"); }), STempStoreNotEncrypted);
}
