// Database files an encrypted connection opens besides its own: ATTACH and VACUUM INTO.
#include <fstream>
#include <iterator>

#include "data/sqlite/LiteStaticUni.h"
#include "file_bytes.h"
#include "lite_fixture.h"

using namespace litetest;

namespace {

bool HasText(const std::string& path, const std::string& text) { return ReadAll(path).find(text) != std::string::npos; }

const std::string Secret = "SECRET-VALUE";

using CodecAttachTest = LiteDirectTest;

}  // namespace

TEST_F(CodecAttachTest, AttachedFilesTakeTheConnectionsKey) {
    auto c = Direct(DbPath, "k");
    Exec(c.get(), "CREATE TABLE t(s TEXT)");
    Exec(c.get(), "INSERT INTO t VALUES ('" + Secret + "')");

    // A new file attached and written is encrypted like the connection's own.
    const AnsiString other = Path("other.sdb");
    Exec(c.get(), "ATTACH '" + other + "' AS o");
    Exec(c.get(), "CREATE TABLE o.x(s TEXT)");
    Exec(c.get(), "INSERT INTO o.x SELECT s FROM t");
    Exec(c.get(), "DETACH o");
    EXPECT_FALSE(HasText(other, Secret));
    EXPECT_FALSE(HasText(other, "CREATE TABLE"));
    {
        auto reopened = Direct(other, "k");
        EXPECT_EQ(Select(reopened.get(), "SELECT s FROM x")[0][0].AsAnsiString(), Secret);
    }
    {
        auto wrong = NewConnection(other, false);
        wrong->SetProp(pidDirect, Variant(true));
        wrong->SetProp(pidEncryptionAlgorithm, Variant(int(leBlowfish)));
        wrong->SetProp(pidEncryptionKey, Variant(AnsiString("other")));
        EXPECT_EQ(MessageOf([&] { wrong->Connect(""); }), SInvalidEncryptionKey);
    }

    // An encrypted file, the connection's own among them, reads when attached.
    Exec(c.get(), "ATTACH '" + other + "' AS o");
    Exec(c.get(), "ATTACH '" + AnsiString(DbPath) + "' AS self");
    auto rows = Select(c.get(), "SELECT (SELECT s FROM o.x), (SELECT s FROM self.t)");
    EXPECT_EQ(rows[0][0].AsAnsiString(), Secret);
    EXPECT_EQ(rows[0][1].AsAnsiString(), Secret);
    Exec(c.get(), "DETACH o");
    Exec(c.get(), "DETACH self");

    // A plain database stays plain.
    const AnsiString plain = Path("plain.sdb");
    {
        auto p = Direct(plain, "");
        Exec(p.get(), "CREATE TABLE y(s TEXT)");
    }
    Exec(c.get(), "ATTACH '" + plain + "' AS p");
    Exec(c.get(), "INSERT INTO p.y VALUES ('visible')");
    Exec(c.get(), "DETACH p");
    EXPECT_TRUE(HasText(plain, "visible"));

    // A file under another key is refused, never read as garbage.
    const AnsiString foreign = Path("foreign.sdb");
    {
        auto f = Direct(foreign, "other");
        Exec(f.get(), "CREATE TABLE y(s TEXT)");
    }
    EXPECT_NE(MessageOf([&] {
                  Exec(c.get(), "ATTACH '" + foreign + "' AS f");
                  Select(c.get(), "SELECT * FROM f.y");
              }),
              "<no exception>");
}

TEST_F(CodecAttachTest, VacuumIntoWritesAnEncryptedCopy) {
    auto c = Direct(DbPath, A(u8"ключ"), leAES128);
    Exec(c.get(), "CREATE TABLE t(s TEXT)");
    Exec(c.get(), "INSERT INTO t VALUES ('" + Secret + "')");
    const AnsiString copy = Path("copy.sdb");
    Exec(c.get(), "VACUUM INTO '" + copy + "'");
    EXPECT_FALSE(HasText(copy, Secret));
    EXPECT_EQ(ReadAll(copy).compare(0, 16, std::string("SQLite format 3\0", 16)), 0);
    auto reopened = Direct(copy, A(u8"ключ"), leAES128);
    EXPECT_EQ(Select(reopened.get(), "SELECT s FROM t")[0][0].AsAnsiString(), Secret);
    EXPECT_EQ(Select(reopened.get(), "PRAGMA integrity_check")[0][0].AsAnsiString(), "ok");
}

TEST_F(CodecAttachTest, ConnectionWithoutKeyAttachesPlainFiles) {
    auto c = Direct(DbPath, "");
    const AnsiString other = Path("other.sdb");
    Exec(c.get(), "ATTACH '" + other + "' AS o");
    Exec(c.get(), "CREATE TABLE o.x(s TEXT)");
    Exec(c.get(), "INSERT INTO o.x VALUES ('" + Secret + "')");
    Exec(c.get(), "DETACH o");
    EXPECT_TRUE(HasText(other, Secret));
}

// A codec given to a database the connection already has open starts with that database's page
// size, so its page routine can serve the next page before the file is read again.
TEST_F(CodecAttachTest, CodecAttachedLaterTakesTheDatabasesPageSize) {
    auto c = Direct(DbPath, "");
    sqlite3* db = c->API()->SQLite;
    struct {
        const char* Name;
        int PageSize;
    } const cases[] = {{"small.sdb", 1024}, {"large.sdb", 65536}};
    int index = 2;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const AnsiString path = Path(k.Name);
        {
            auto p = Direct(path, "");
            Exec(p.get(), "PRAGMA page_size = " + std::to_string(k.PageSize));
            Exec(p.get(), "CREATE TABLE y(s TEXT)");
            Exec(p.get(), "INSERT INTO y VALUES ('" + Secret + "')");
        }
        Exec(c.get(), "ATTACH '" + path + "' AS a" + std::to_string(index));
        ASSERT_EQ(CodecOf(db, index), nullptr);
        ASSERT_EQ(sqlite3CodecAttach(db, index, "", 0, leAES128), SQLITE_OK);
        ASSERT_NE(CodecOf(db, index), nullptr);
        EXPECT_EQ(CodecOf(db, index)->PageSize(), k.PageSize);
        // Without a key the file goes on plain.
        Exec(c.get(), "INSERT INTO a" + std::to_string(index) + ".y VALUES ('more')");
        EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM a" + std::to_string(index) + ".y")[0][0].AsInteger(), 2);
        EXPECT_TRUE(HasText(path, "more"));
        // A second codec for the same file changes nothing.
        EXPECT_EQ(sqlite3CodecAttach(db, index, "k", 1, leAES128), SQLITE_ERROR);
        EXPECT_TRUE(CodecOf(db, index)->ReadKey().empty());
        ++index;
    }
}
