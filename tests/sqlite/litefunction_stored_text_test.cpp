// What functions and collations written in the program leave in a database file, read back
// through the plain engine, in both text modes of the connection.
#include <string>
#include <vector>

#include "data/sqlite/LiteCollationUni.h"
#include "data/sqlite/LiteFunctionUni.h"
#include "data/store/MemData.h"
#include "tests/sqlite/lite_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;

class LiteStoredTextTest : public LiteTest {
protected:
    // A connection on a fresh file of its own, in the given text mode, not yet connected.
    TSQLiteConnection* Fresh(bool Ascii) {
        Conn.reset();
        Path = (Dir / (Ascii ? "ascii.sdb" : "utf8.sdb")).string();
        std::FILE* f = std::fopen(Path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) std::fclose(f);
        Conn = NewConnection(Path);
        Conn->SetProp(pidASCIIDataBase, Variant(Ascii));
        return Conn.get();
    }
    std::string Path;
};

TEST_F(LiteStoredTextTest, FunctionResultsAreStoredWhole) {
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII database" : "UTF-8 database");
        TSQLiteConnection* c = Fresh(ascii);
        c->Connect("");
        auto* fm = c->GetFunctionManager();
        fm->RegisterFunction("word", 0, [](const TLiteFunctionArgs&) { return Variant(A(u8"Ёжик")); });
        fm->RegisterFunction("big", 0, [](const TLiteFunctionArgs&) { return Variant(int64_t{1} << 40); });
        fm->RegisterFunction("low", 0, [](const TLiteFunctionArgs&) { return Variant(int64_t{-5000000000}); });
        fm->RegisterFunction("none_of", 0, [](const TLiteFunctionArgs&) { return Variant::Null(); });
        Exec(c, "CREATE TABLE t (s, n, m, z)");
        Exec(c, "INSERT INTO t VALUES (word(), big(), low(), none_of())");
        c->Disconnect();
        // UTF-8 text in the UTF-8 mode, the code page's bytes as they stand in the ASCII one.
        const std::string word = ascii ? "A8E6E8EA" : "D081D0B6D0B8D0BA";
        EXPECT_EQ(ReadColumn(Path,
                             "SELECT typeof(s) || ' ' || hex(s) || ' ' || typeof(n) || ' ' || n || ' ' || m || "
                             "' ' || typeof(z) FROM t"),
                  std::vector<std::string>{"text " + word + " integer 1099511627776 -5000000000 null"});
    }
}

// The text mode is the one the connection has when it connects, whenever the function or the
// collation was added.
TEST_F(LiteStoredTextTest, TextModeSetAfterRegisteringStillHolds) {
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII database" : "UTF-8 database");
        TSQLiteConnection* c = Fresh(!ascii);
        c->GetFunctionManager()->RegisterFunction("echo", 1, [](const TLiteFunctionArgs& a) { return a[0]; });
        c->GetCollationManager()->RegisterCollation(
            "BACKWARDS", [](std::u16string_view a, std::u16string_view b) { return b.compare(a); });
        c->SetProp(pidASCIIDataBase, Variant(ascii));
        c->Connect("");
        Exec(c, "CREATE TABLE t (s TEXT)");
        for (auto* s : {u8"а", u8"в", u8"б"}) Exec(c, "INSERT INTO t VALUES ('" + A(s) + "')");
        Exec(c, "INSERT INTO t SELECT echo(s) || '!' FROM t");
        auto rows = Select(c, "SELECT s FROM t WHERE s NOT LIKE '%!' ORDER BY s COLLATE BACKWARDS");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0].AsAnsiString(), A(u8"в"));
        EXPECT_EQ(rows[1][0].AsAnsiString(), A(u8"б"));
        EXPECT_EQ(rows[2][0].AsAnsiString(), A(u8"а"));
        c->Disconnect();
        const std::string a = ascii ? "E0" : "D0B0";
        EXPECT_EQ(ReadColumn(Path, "SELECT hex(s) FROM t WHERE rowid = 4"), std::vector<std::string>{a + "21"});
    }
}

// A reference to something other than a blob has no value to store: the statement is refused in
// words and writes nothing.
TEST_F(LiteStoredTextTest, AReferenceToAnythingButABlobIsRefused) {
    TSQLiteConnection* c = Fresh(false);
    c->Connect("");
    store::TVariantObject* held = store::CreateSharedObject<store::TVariantObject>(Variant(1));
    c->GetFunctionManager()->RegisterFunction("held", 0,
                                              [&](const TLiteFunctionArgs&) { return Variant::FromPointer(held); });
    Exec(c, "CREATE TABLE t (v)");
    EXPECT_EQ(MessageOf([&] { Exec(c, "INSERT INTO t VALUES (1), (held())"); }), "Cannot convert type");
    held->Release();
    c->Disconnect();
    EXPECT_EQ(ReadColumn(Path, "SELECT count(*) FROM t"), std::vector<std::string>{"0"});
}

}  // namespace
