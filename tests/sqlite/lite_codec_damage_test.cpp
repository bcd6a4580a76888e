// Encrypted files whose bytes were damaged on disk: refused with an error, and left as they were.
#include <fstream>
#include <iterator>

#include "data/sqlite/LiteStaticUni.h"
#include "file_bytes.h"
#include "lite_fixture.h"

using namespace litetest;

namespace {

class CodecDamageTest : public LiteTest {
protected:
    rtl::TOwnedPtr<TSQLiteConnection> Direct(const std::string& Path, TLiteEncryptionAlgorithm Algorithm) {
        return NewDirectConnection(Path, "k", Algorithm);
    }
};

}  // namespace

// The stored format carries no check data of its own, so it is the page structure that shows
// damage: a damaged header of page 1 or of a b-tree page must surface as the engine's refusal,
// never as rows decrypted from the wrong bytes.
TEST_F(CodecDamageTest, DamagedPageStructureIsRefused) {
    constexpr int PageSize = 1024;
    struct {
        size_t Offset;
        const char* Where;
        bool AtConnect;
    } damages[] = {{100, "page 1 b-tree header", true}, {PageSize, "page 2 b-tree header", false}};
    for (auto algorithm : {leAES256, leBlowfish, leCast128}) {
        const std::string path = (Dir / ("d" + std::to_string(int(algorithm)) + ".sdb")).string();
        {
            auto c = Direct(path, algorithm);
            c->Connect("");
            Exec(c.get(), "PRAGMA page_size = " + std::to_string(PageSize));
            Exec(c.get(), "CREATE TABLE t(name TEXT, n INTEGER)");
            Exec(c.get(),
                 "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100) "
                 "INSERT INTO t SELECT printf('value-%030d', i), i FROM c");
        }
        const std::string good = ReadAll(path);
        for (const auto& d : damages) {
            SCOPED_TRACE(std::to_string(int(algorithm)) + " " + d.Where);
            std::string bad = good;
            bad[d.Offset] ^= 0x01;
            WriteAll(path, bad);
            auto c = Direct(path, algorithm);
            if (d.AtConnect) {
                EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SInvalidEncryptionKey);
                EXPECT_EQ(c->API()->SQLite, nullptr);
            } else {
                c->Connect("");
                try {
                    Select(c.get(), "SELECT name, n FROM t");
                    ADD_FAILURE() << "damaged rows were read";
                } catch (const ESQLiteError& e) {
                    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_CORRUPT);
                }
            }
            c.reset();
            EXPECT_EQ(ReadAll(path), bad);
        }
        WriteAll(path, good);
        auto c = Direct(path, algorithm);
        c->Connect("");
        EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 100);
    }
}
