// The connection's case-blind collation on Cyrillic and Latin text in both text modes, and a
// collation given again under its name while the connection is open.
#include <string>

#include "data/sqlite/LiteCollationUni.h"
#include "tests/sqlite/lite_fixture.h"

namespace {

using namespace litetest;

TEST_F(LiteTest, UniNoCaseTakesLettersThatDifferOnlyInCaseAsEqual) {
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII database" : "UTF-8 database");
        Conn.reset();
        const std::string path = (Dir / (ascii ? "ascii.sdb" : "utf8.sdb")).string();
        Conn = NewConnection(path);
        Conn->SetProp(pidForceCreateDatabase, Variant(true));
        Conn->SetProp(pidASCIIDataBase, Variant(ascii));
        Conn->Connect("");
        TSQLiteConnection* c = Conn.get();
        Exec(c, "CREATE TABLE t (s TEXT COLLATE UniNoCase)");
        for (auto* s : {u8"ёлка", u8"ЁЛКА", u8"Ёлка", u8"елка", u8"Zebra", u8"zEBRA", u8"Ящик", u8"ящиК"})
            Exec(c, "INSERT INTO t VALUES ('" + A(s) + "')");
        // The letter with diaeresis is a letter of its own, not a plain one with a mark.
        EXPECT_EQ(Select(c, "SELECT count(DISTINCT s) FROM t")[0][0].AsInteger(), 4);
        EXPECT_EQ(Select(c, "SELECT count(*) FROM t WHERE s = '" + A(u8"ЁЛКа") + "'")[0][0].AsInteger(), 3);
        // Compared by upper-case code units: Latin before Cyrillic, Ё (U+0401) before Е (U+0415).
        EXPECT_EQ(Select(c, "SELECT s FROM t ORDER BY s, rowid LIMIT 1")[0][0].AsAnsiString(), "Zebra");
        EXPECT_EQ(Select(c, "SELECT s FROM t ORDER BY s, rowid LIMIT 1 OFFSET 2")[0][0].AsAnsiString(), A(u8"ёлка"));
        EXPECT_EQ(Select(c, "SELECT s FROM t ORDER BY s DESC, rowid LIMIT 1")[0][0].AsAnsiString(), A(u8"Ящик"));
    }
}

TEST_F(LiteTest, ACollationGivenAgainUnderItsNameReplacesTheFirst) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (s TEXT)");
    for (auto* s : {"b", "a", "c"}) Exec(c, AnsiString("INSERT INTO t VALUES ('") + s + "')");
    auto* cm = c->GetCollationManager();
    const int before = cm->Count();
    cm->RegisterCollation("ORDERED", [](std::u16string_view a, std::u16string_view b) { return a.compare(b); });
    EXPECT_EQ(Select(c, "SELECT s FROM t ORDER BY s COLLATE ORDERED")[0][0].AsAnsiString(), "a");
    cm->RegisterCollation("ORDERED", [](std::u16string_view a, std::u16string_view b) { return b.compare(a); });
    EXPECT_EQ(cm->Count(), before + 1);
    EXPECT_EQ(Select(c, "SELECT s FROM t ORDER BY s COLLATE ORDERED")[0][0].AsAnsiString(), "c");
}

// The engine keeps a collation that statements are running with: switching the default ones
// off then is refused with the engine's error, and the collation goes on serving the statement
// and later ones until it can be dropped. Giving the option the value it has changes nothing.
TEST_F(LiteTest, DefaultCollationsSwitchedWhileAStatementRunsAreKeptUntilItEnds) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (s TEXT)");
    for (int i = 0; i < 30; ++i) Exec(c, "INSERT INTO t VALUES ('" + A(i % 2 ? u8"ёж" : u8"ЁЖ") + "')");
    auto matches = [&] {
        return Select(c, "SELECT count(*) FROM t WHERE s = '" + A(u8"Ёж") + "' COLLATE UniNoCase")[0][0].AsInteger();
    };
    auto rs = Query(c, "SELECT s FROM t WHERE s = '" + A(u8"ёЖ") + "' COLLATE UniNoCase", false, 5);
    rs->Open();  // one block read, the statement stays running
    try {
        c->SetProp(pidDefaultCollations, Variant(false));
        FAIL() << "a collation in use was dropped";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_BUSY);
    }
    Variant v;
    c->GetProp(pidDefaultCollations, v);
    EXPECT_TRUE(v.AsBoolean());
    c->SetProp(pidDefaultCollations, Variant(true));
    EXPECT_EQ(Rows(rs.get()).size(), 30u);
    EXPECT_EQ(matches(), 30);
    rs->Close();

    c->SetProp(pidDefaultCollations, Variant(false));
    EXPECT_NE(MessageOf([&] { matches(); }), "<no exception>");
    c->SetProp(pidDefaultCollations, Variant(true));
    EXPECT_EQ(matches(), 30);
}

}  // namespace
