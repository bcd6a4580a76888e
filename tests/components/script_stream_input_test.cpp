// What a script reads: an attached stream in whichever encoding its first bytes name, and a word
// delimiter, which ends a statement only as written.
#include <gtest/gtest.h>

#include "tests/components/script_fixture.h"

using namespace scripttest;

namespace {

// Prefixes the little-endian byte order mark FF FE, then writes each UTF-16 code unit low byte
// first, so U+0401 becomes the bytes 01 04.
std::string Utf16LE(const std::string& Utf8) {
    const std::u16string wide = rtl::UTF8ToWide(Utf8);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST_F(ScriptFixture, AStreamIsReadInTheEncodingItsFirstBytesName) {
    // The first literal holds a semicolon, so each encoding must also keep that statement whole
    // rather than split it at the quoted delimiter.
    const std::string text = U(u8"INSERT INTO t VALUES ('Ёж; ёлка');\nINSERT INTO t VALUES ('два')");
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"UTF-16", Utf16LE(text)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
        {"single-byte code page", rtl::UTF8ToAnsi(text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->ExecSQL("DROP TABLE IF EXISTS t");
        Conn->ExecSQL("CREATE TABLE t (a TEXT)");
        rtl::TMemoryStream stream;
        stream.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        // Rewinds to the first byte, where the encoding mark sits, so the script reads the whole
        // buffer.
        stream.SetPosition(0);
        TDAScriptUtils::SetStream(Script.get(), &stream);
        Script->Execute();
        // Detaches the stream before this iteration's local stream goes out of scope.
        TDAScriptUtils::ClearStream(Script.get());
        EXPECT_EQ(Rows("SELECT a FROM t ORDER BY rowid"), (std::vector<std::string>{U(u8"t:Ёж; ёлка"), U(u8"t:два")}));
    }
}

TEST_F(ScriptFixture, AWordDelimiterEndsAStatementOnlyAsWritten) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    std::vector<std::string> run;
    Script->AfterExecute = [&](rtl::TObject*, const AnsiString& SQL) { run.push_back(rtl::Trim(SQL)); };
    Script->SetDelimiter("GO");
    // The lowercase go trailing the second statement does not end it, as the second recorded text
    // shows.
    Run("INSERT INTO t VALUES (1)\nGO\nINSERT INTO t SELECT 2 go\nGO\n");
    EXPECT_EQ(run, (std::vector<std::string>{"INSERT INTO t VALUES (1)", "INSERT INTO t SELECT 2 go"}));
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2"}));
}

}  // namespace
