// Text reaches the file as UTF-8 and comes back unchanged: every byte of the 1251 code page, sent
// as a parameter or inside the statement's own text, checked in the file through the engine's own
// interface against the system's converter; and, with the Unicode option, characters that 1251
// lacks, a surrogate pair among them.
#include <iconv.h>
#include <sqlite3.h>

#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

// The text column of every row of table t, in row order, as the file holds it.
std::vector<std::string> StoredTexts(const std::string& Path) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT s, typeof(s), length(s) FROM t ORDER BY n", -1, &st, nullptr), SQLITE_OK);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "text");
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out.emplace_back(text, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        // The engine counts characters: one per 1251 byte, one per character of a wide text.
        out.back() += "#" + std::to_string(sqlite3_column_int(st, 2));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// UTF-8 of a 1251 text by the system's own converter. 0x98 has no character in that table; it
// stands for U+0098 so that the byte survives.
std::string SystemUtf8(const std::string& Ansi) {
    std::string out;
    iconv_t cd = ::iconv_open("UTF-8", "CP1251");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (char c : Ansi) {
        if (static_cast<unsigned char>(c) == 0x98) {
            out += "\xC2\x98";
            continue;
        }
        char in[1] = {c};
        char buf[8];
        char* inp = in;
        char* outp = buf;
        size_t inLeft = 1, outLeft = sizeof buf;
        EXPECT_NE(::iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << int(c);
        out.append(buf, static_cast<size_t>(outp - buf));
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

TEST_F(LiteTest, EveryCodePageByteIsStoredAsItsCharacterAndReadBack) {
    AnsiString all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    {
        TSQLiteConnection* c = Open();
        Exec(c, "CREATE TABLE t (n INTEGER PRIMARY KEY, s VARCHAR(300))");
        auto ins = Command(c, "INSERT INTO t (n, s) VALUES (1, :s)");
        ins->Params(0)->SetDataType(mdtString);
        ins->Params(0)->SetValue(Variant(all));
        ins->Execute();
        Exec(c, "INSERT INTO t (n, s) VALUES (2, " + rtl::QuotedStr(all) + ")");
        Conn.reset();
    }
    const std::string expected = SystemUtf8(all) + "#255";
    const auto stored = StoredTexts(DbPath);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], expected) << "parameter";
    EXPECT_EQ(stored[1], expected) << "statement text";

    TSQLiteConnection* c = Open();
    const auto rows = Select(c, "SELECT s FROM t ORDER BY n");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) EXPECT_EQ(row[0].AsAnsiString(), all);
}

TEST_F(LiteTest, WideTextKeepsCharactersThatTheCodePageLacks) {
    // A Chinese character, the euro sign, a letter 1251 lacks, and a character beyond the basic
    // plane (a surrogate pair in UTF-16, one four-byte sequence in the file).
    const rtl::WideString text = u"漢 € ŭ \U0001F4DC Дело";
    const std::string utf8 = reinterpret_cast<const char*>(u8"漢 € ŭ \U0001F4DC Дело");
    {
        Conn = NewConnection(DbPath);
        Conn->SetProp(pidUseUnicode, Variant(true));
        Conn->Connect("");
        Exec(Conn.get(), "CREATE TABLE t (n INTEGER PRIMARY KEY, s VARCHAR(40))");
        auto ins = Command(Conn.get(), "INSERT INTO t (n, s) VALUES (1, :s)");
        ins->Params(0)->SetDataType(mdtWideString);
        ins->Params(0)->SetValue(Variant(text));
        ins->Execute();
        // Half of a surrogate pair is no character: the file gets the replacement character.
        auto lone = Command(Conn.get(), "INSERT INTO t (n, s) VALUES (3, :s)");
        lone->Params(0)->SetDataType(mdtWideString);
        lone->Params(0)->SetValue(Variant(rtl::WideString{u'a', char16_t(0xD83D), u'b'}));
        lone->Execute();
        Conn.reset();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string sql = "INSERT INTO t (n, s) VALUES (2, '" + utf8 + "')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const std::string expected = utf8 + "#" + std::to_string(text.size() - 1);
    const auto stored = StoredTexts(DbPath);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], expected);
    EXPECT_EQ(stored[1], expected);
    EXPECT_EQ(stored[2], std::string("a\xEF\xBF\xBD") + "b#3");

    Conn = NewConnection(DbPath);
    Conn->SetProp(pidUseUnicode, Variant(true));
    Conn->Connect("");
    const auto rows = Select(Conn.get(), "SELECT s FROM t ORDER BY n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].AsWideString(), text);
    EXPECT_EQ(rows[1][0].AsWideString(), text);
    EXPECT_EQ(rows[2][0].AsWideString(), u"a\uFFFDb");
}
