// The re-key pragma on an encrypted database of direct mode.
#include <fstream>
#include <iterator>

#include "data/sqlite/LiteStaticUni.h"
#include "lite_fixture.h"

using namespace litetest;

namespace {

bool FileHas(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return all.find(text) != std::string::npos;
}

const std::string Secret = "SECRET-VALUE";

class CodecPragmaTest : public LiteTest {
protected:
    rtl::TOwnedPtr<TSQLiteConnection> Direct(const AnsiString& Key, TLiteEncryptionAlgorithm Algorithm = leAES256) {
        auto c = NewConnection(DbPath, false);
        c->SetProp(pidDirect, Variant(true));
        c->SetProp(pidEncryptionAlgorithm, Variant(int(Algorithm)));
        c->SetProp(pidEncryptionKey, Variant(Key));
        return c;
    }
    // Whether a fresh connection with the key reads the table.
    bool Opens(const AnsiString& Key) {
        auto c = Direct(Key);
        if (MessageOf([&] { c->Connect(""); }) != "<no exception>") return false;
        return Select(c.get(), "SELECT s FROM t")[0][0].AsAnsiString() == Secret;
    }
};

}  // namespace

TEST_F(CodecPragmaTest, RekeyPragmaReencryptsEveryTimeItRuns) {
    auto c = Direct("a");
    c->Connect("");
    Exec(c.get(), "CREATE TABLE t(s TEXT)");
    Exec(c.get(), "INSERT INTO t VALUES ('" + Secret + "')");
    // Inside an open transaction the file cannot be rewritten: an error, and the old key stays.
    Exec(c.get(), "BEGIN");
    Exec(c.get(), "INSERT INTO t VALUES ('pending')");
    EXPECT_NE(MessageOf([&] { Exec(c.get(), "PRAGMA rekey = 'b'"); }), "<no exception>");
    Exec(c.get(), "ROLLBACK");
    EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
    EXPECT_TRUE(Opens("a"));
    // Without a value the pragma changes nothing.
    Exec(c.get(), "PRAGMA rekey");
    EXPECT_TRUE(Opens("a"));
    // The third statement has the first one's text: run again, it must re-key again.
    const AnsiString chain[] = {"b", "a", "b", ""};
    for (const AnsiString& key : chain) {
        SCOPED_TRACE(key);
        Exec(c.get(), "PRAGMA rekey = '" + key + "'");
        EXPECT_EQ(Select(c.get(), "SELECT s FROM t")[0][0].AsAnsiString(), Secret);
        EXPECT_EQ(FileHas(DbPath, Secret), key.empty());
        EXPECT_TRUE(Opens(key));
        EXPECT_FALSE(Opens(key == "a" ? "b" : "a"));
    }
}

TEST_F(CodecPragmaTest, RekeyPragmaErrorsReachTheStatement) {
    auto c = Direct("", leDefault);
    c->Connect("");
    Exec(c.get(), "CREATE TABLE t(s TEXT)");
    EXPECT_EQ(MessageOf([&] { Exec(c.get(), "PRAGMA rekey = 'k'"); }), SNoEncryptionAlgorithm);
    Exec(c.get(), "INSERT INTO t VALUES ('" + Secret + "')");
    EXPECT_TRUE(FileHas(DbPath, Secret));

    // Only the main database has the re-key: an attached one says so instead of doing nothing.
    const std::string other = (Dir / "other.sdb").string();
    Exec(c.get(), "ATTACH '" + AnsiString(other) + "' AS o");
    Exec(c.get(), "CREATE TABLE o.x(s TEXT)");
    EXPECT_EQ(MessageOf([&] { Exec(c.get(), "PRAGMA o.rekey = ''"); }), SRekeyMainOnly);
    Exec(c.get(), "PRAGMA main.rekey = ''");
    EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM o.x")[0][0].AsInteger(), 0);
}
