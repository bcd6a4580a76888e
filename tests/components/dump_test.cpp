// The dump component over SQLite: the backup text, backup and restore round trips on real files,
// the encodings a restore reads, and its error handling.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "script_fixture.h"
#include "tests/support/error_message_fixture.h"

namespace scripttest {
namespace {

using rtltest::MessageOf;

// Each test gets a fresh TLiteDump bound to the fixture's connection Conn. TearDown drops the dump
// before the base fixture's own cleanup runs, so the dump is gone before that cleanup starts.
struct DumpFixture : ScriptFixture {
    void SetUp() override {
        ScriptFixture::SetUp();
        Dump.reset(rtl::Create<TLiteDump>(nullptr));
        Dump->SetConnection(Conn.get());
    }
    void TearDown() override {
        Dump.reset();
        ScriptFixture::TearDown();
    }
    // Runs SQL on a file through the engine directly.
    void Exec(const std::string& SQL, const std::string& File = "test.sdb") {
        // Opens the file through its own engine handle, not through Conn, so the setup SQL goes
        // straight into the file. On failure the engine's error text is added to the assertion
        // message.
        LiteFile f(Path(File));
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(f.Db, SQL.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        // Converts each line of the dump's SQL text from single-byte text to UTF-8, so
        // expectations can be written as UTF-8 literals through U(...).
        for (int i = 0; i < Dump->SQL()->Count(); ++i) lines.push_back(rtl::AnsiToUTF8(Dump->SQL()->Strings(i)));
        return lines;
    }
    rtl::TOwnedPtr<TLiteDump> Dump;
};

TEST_F(DumpFixture, BackupTextOfSmallTable) {
    Exec(
        U(u8"CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, note TEXT, photo BLOB, born DATE, "
          u8"weight REAL);"
          u8"INSERT INTO people VALUES (1, 'O''Brien', NULL, X'00FF10', '2024-05-06', 0.1);"
          u8"INSERT INTO people VALUES (2, 'Иванов', 'a,b', NULL, NULL, 72);"
          u8"INSERT INTO people VALUES (3, '', 'x', X'', '2024-05-06 13:04:05', 1e20);"));
    // The locale's decimal separator is ","; SQL text keeps ".".
    ASSERT_EQ(rtl::FormatSettings().DecimalSeparator, ',');
    // Only the listed table is backed up; the other options keep their defaults, which include the
    // header and the DELETE before the rows.
    Dump->TableList()->Add("people");
    Dump->Backup();
    // The order is the header lines, a blank line, then for the table a blank separator, its
    // DELETE and one INSERT per row. A single quote is doubled ('O''Brien'), blobs are hex
    // literals (an empty blob is X''), and dates stay as their stored text. Whole-valued REALs
    // keep a fraction (72 becomes 72.0) so they read back as real, and 1e20 becomes 1e+20,
    // whatever the locale's comma separator.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "-- header",
                           "-- trailing blank ",
                           "",
                           "",
                           "DELETE FROM people;",
                           "INSERT INTO people VALUES (1, 'O''Brien', NULL, X'00FF10', '2024-05-06', 0.1);",
                           U(u8"INSERT INTO people VALUES (2, 'Иванов', 'a,b', NULL, NULL, 72.0);"),
                           "INSERT INTO people VALUES (3, '', 'x', X'', '2024-05-06 13:04:05', 1e+20);",
                       }));

    // The same into a stream: single-byte text, lines ended with CR LF.
    rtl::TMemoryStream out;
    // With the header and DELETE off and CompleteInsert on, a query backup names its columns in
    // the INSERT. The stream gets the blank separator line first, and every line ends with CR LF.
    Dump->Options()->SetGenerateHeader(false);
    Dump->Options()->SetAddDrop(false);
    Dump->Options()->SetCompleteInsert(true);
    Dump->BackupToStream(&out, "SELECT id, name FROM people WHERE id = 2");
    const std::string text(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    // The name is compared in the single-byte code page through A(...), because the stream holds
    // single-byte text.
    EXPECT_EQ(text, "\r\n" + A(u8"INSERT INTO people(id, name) VALUES (2, 'Иванов');") + "\r\n");
}

// A float is written as the shortest text that reads back as the same double and still reads as a
// float; the engine's own reading of the literal is the judge.
TEST_F(DumpFixture, FloatTextReadsBackEqual) {
    // Each value is paired with its exact expected text. For example, 72 must give "72.0": "72"
    // alone would read back as an integer, and the typeof check below would fail.
    // 123456789012345680.0 keeps its ".0" for the same reason, and -0.0 keeps its sign.
    struct {
        double Value;
        const char* Text;
    } cases[] = {{0.1, "0.1"},
                 {72, "72.0"},
                 {-0.0, "-0.0"},
                 {1e20, "1e+20"},
                 {0.30000000000000004, "0.30000000000000004"},
                 {1.0 / 3, "0.3333333333333333"},
                 {5e-324, "5e-324"},
                 {1.7976931348623157e308, "1.7976931348623157e+308"},
                 {123456789012345680.0, "123456789012345680.0"}};
    LiteFile f(Path("test.sdb"));
    for (const auto& c : cases) {
        const AnsiString text = FloatToDumpText(c.Value);
        EXPECT_EQ(text, c.Text);
        sqlite3_stmt* st = nullptr;
        // The engine parses the literal itself, so the double it reads must equal the source
        // exactly, and typeof must report real.
        ASSERT_EQ(sqlite3_prepare_v2(f.Db, ("SELECT " + text + ", typeof(" + text + ")").c_str(), -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_double(st, 0), c.Value) << text;
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "real") << text;
        sqlite3_finalize(st);
    }
    // NaN has no SQL literal and becomes NULL. Negative infinity becomes -9e999, a literal too
    // large for a double, which the engine reads as infinity.
    EXPECT_EQ(FloatToDumpText(std::numeric_limits<double>::quiet_NaN()), "NULL");
    EXPECT_EQ(FloatToDumpText(-std::numeric_limits<double>::infinity()), "-9e999");
}

TEST_F(DumpFixture, SectionOptions) {
    Exec(
        "CREATE TABLE empty_one (a INTEGER); CREATE TABLE \"odd name\" (a INTEGER); INSERT INTO \"odd name\" VALUES "
        "(5);");
    // With the header and DELETE off, an empty table yields only its blank separator line.
    Dump->Options()->SetGenerateHeader(false);
    Dump->Options()->SetAddDrop(false);
    Dump->TableList()->Add("empty_one");
    Dump->Backup();
    EXPECT_EQ(Lines(), (std::vector<std::string>{""}));

    // Without TableNames every table is written; a name that needs quotes gets them.
    Dump->TableList()->Clear();
    // After TableList is cleared, Backup takes every table: here empty_one, then "odd name", whose
    // space forces double quotes in both the DELETE and the INSERT.
    Dump->Options()->SetAddDrop(true);
    Dump->Backup();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "DELETE FROM empty_one;", "", "DELETE FROM \"odd name\";",
                                                 "INSERT INTO \"odd name\" VALUES (5);"}));
}

// A backup into SQL changes the text once, when it is whole; a backup that fails midway still
// ends its update, so later changes reach the listeners again.
TEST_F(DumpFixture, BackupChangesTheTextOnce) {
    Exec(
        "CREATE TABLE a (x INTEGER); INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);"
        "CREATE TABLE b (y INTEGER);");
    std::vector<int> linesSeen;
    // The cast reaches the underlying string list's OnChange, which records the line count at each
    // notification. A single entry means that only the whole text was announced.
    static_cast<rtl::TStringList*>(Dump->SQL())->OnChange = [&](rtl::TObject*) {
        linesSeen.push_back(Dump->SQL()->Count());
    };
    Dump->Backup();
    // One notification, carrying the final count, means the backup batched all its line additions
    // into one update.
    EXPECT_EQ(linesSeen, (std::vector<int>{Dump->SQL()->Count()}));

    linesSeen.clear();
    // A query over two tables throws. The listener still fires once, so the update begun before
    // the failure was ended.
    EXPECT_THROW(Dump->BackupQuery("SELECT * FROM a, b"), rtl::Exception);
    EXPECT_EQ(linesSeen, (std::vector<int>{Dump->SQL()->Count()}));
    // A later hand edit notifies again, which shows that no update was left open by the failed
    // backup.
    Dump->SQL()->Add("-- by hand");
    EXPECT_EQ(linesSeen.size(), 2u);
}

TEST_F(DumpFixture, BackupErrors) {
    Exec("CREATE TABLE a (x INTEGER); CREATE TABLE b (y INTEGER);");
    // Runs the call and returns the caught exception's message, or "no error" when nothing is
    // thrown.
    auto message = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return "no error";
    };
    Dump->TableList()->Add("a");
    Dump->TableList()->Add("b");
    // With two entries in TableList, BackupQuery refuses before looking at the query. Once the
    // list is cleared, it refuses the query instead, because the query joins two tables.
    EXPECT_EQ(message([&] { Dump->BackupQuery("SELECT * FROM a"); }),
              "To execute BackupQuery TableNames must have not more than one table");
    Dump->TableList()->Clear();
    EXPECT_EQ(message([&] { Dump->BackupQuery("SELECT * FROM a, b"); }), "Query must contain one table");
    rtl::TOwnedPtr<TLiteDump> loose(rtl::Create<TLiteDump>(nullptr));
    // A dump never given a connection fails on Backup with its own message.
    EXPECT_EQ(message([&] { loose->Backup(); }), "Connection is not defined");
}

// Every kind of column and value survives a backup and a restore into an empty file.
TEST_F(DumpFixture, RoundTripKeepsRowsAndSchema) {
    // The schema covers every declared type, including an untyped column "none". The rows reach
    // both int64 limits and hold a blob with 00 and FF bytes, CR LF inside text, quotes inside
    // text, and 1e-300.
    const std::string schema =
        "CREATE TABLE every (i INTEGER, big BIGINT, s SMALLINT, t TEXT, v VARCHAR(10), r REAL, d DOUBLE, "
        "n NUMERIC, dec DECIMAL(10,2), b BLOB, none, dt DATE, tm TIME, ts DATETIME, bo BOOLEAN, m MEMO)";
    Exec(schema + ";" +
         U(u8"INSERT INTO every VALUES (1, 4611686018427387904, -7, 'Текст ''в'' кавычках', 'abc', 0.1, "
           u8"0.30000000000000004, 12.5, 10.25, X'000102FF', 1.0, '2024-02-29', '23:59:58', "
           u8"'2024-02-29 23:59:58', 1, 'line1' || char(13) || char(10) || 'line2');"
           u8"INSERT INTO every VALUES (-9223372036854775808, 9223372036854775807, 0, '', '', 1e-300, "
           u8"-123456789.123456789, -0.5, 0, X'', 'text in none', NULL, NULL, NULL, 0, NULL);"
           u8"INSERT INTO every VALUES (NULL, NULL, NULL, NULL, NULL, 2.5e300, 1.0/3, NULL, NULL, NULL, 3.0, "
           u8"NULL, NULL, NULL, NULL, 'X''41''');"));
    Dump->BackupToFile(Path("every.sql"));

    rtl::TOwnedPtr<TLiteTestConnection> target(MakeConnection("copy.sdb"));
    // The target gets the table first: the backup holds DELETE and INSERT statements but, as the
    // expected text of the small-table test shows, no CREATE.
    target->ExecSQL(schema);
    Dump->SetConnection(target.get());
    Dump->RestoreFromFile(Path("every.sql"));

    const std::string rows = "SELECT * FROM every ORDER BY rowid";
    // Rows prefixes each value with its storage class ("i:", "t:" and so on). Equal row lists
    // therefore also mean each value kept its type, which matters for the untyped column that
    // holds both reals and text.
    EXPECT_EQ(Rows(rows, "copy.sdb"), Rows(rows));
    EXPECT_EQ(Rows(rows).size(), 3u);
    const std::string master = "SELECT type, name, sql FROM sqlite_master ORDER BY name";
    // The copy's sqlite_master must match the source exactly, so the restore added or changed no
    // schema objects.
    EXPECT_EQ(Rows(master, "copy.sdb"), Rows(master));
}

// An empty Stored means the backup is expected to be refused. Unicode is passed to MakeConnection
// as its Unicode mode.
struct UnicodeCase {
    const char* Name;
    bool Unicode;
    bool Bom;
    std::string Stored;    // what the copy holds
    bool Generic = false;  // the driver-neutral processor, which reads rows through the dataset
};

// The dump with the driver-neutral processor in place of the SQLite one.
class TGenericDump : public TLiteDump {
    RTL_CLASS(TGenericDump, TLiteDump)
public:
    using TLiteDump::TLiteDump;
    // The only change from TLiteDump is the processor class, so the same dump calls go through
    // TDADumpProcessor, which reads rows through the dataset.
    const TDADumpProcessorClass& GetProcessorClass() override { return TDADumpProcessor::StaticClass(); }
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const UnicodeCase& c, std::ostream* os) { *os << c.Name; }

class DumpUnicodeTest : public DumpFixture, public ::testing::WithParamInterface<UnicodeCase> {};

TEST_P(DumpUnicodeTest, TextOutsideTheCodePage) {
    const UnicodeCase& c = GetParam();
    // Mixes Cyrillic, CJK, a symbol and a four-byte emoji with a quote, so a single-byte code page
    // cannot hold all of it.
    const std::string text = U(u8"Жёлтый 中文 ✓ 😀 'q'");
    Exec("CREATE TABLE t (a TEXT, b TEXT)");
    {
        LiteFile f(Path("test.sdb"));
        sqlite3_stmt* st = nullptr;
        // Binds through the raw engine, so the file stores the UTF-8 text no matter what mode the
        // later connection uses.
        sqlite3_prepare_v2(f.Db, "INSERT INTO t VALUES (?, 'plain')", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    // Reconnects in the case's mode, and the dump is rebound to the new connection below.
    Conn.reset(MakeConnection("test.sdb", c.Unicode));
    if (c.Generic) Dump.reset(rtl::Create<TGenericDump>(nullptr));
    Dump->SetConnection(Conn.get());
    if (c.Stored.empty()) {
        // Refused, naming where the text is and what to do, and an earlier backup stays.
        WriteFile("u.sql", "earlier");
        // A refused backup must leave the earlier file untouched and no file named with ".part"
        // behind.
        EXPECT_EQ(MessageOf([&] { Dump->BackupToFile(Path("u.sql")); }),
                  "The value of column a of table t holds characters the client code page cannot represent, so a "
                  "backup without Unicode would lose them. Turn on the UseUnicode option to back up this table");
        EXPECT_EQ(ReadFile("u.sql"), "earlier");
        EXPECT_FALSE(std::filesystem::exists(Path("u.sql") + ".part"));
        return;
    }
    Dump->BackupToFile(Path("u.sql"));
    const std::string file = ReadFile("u.sql");
    // The UTF-8 mark at offset 0 appears exactly when the connection is in Unicode mode.
    EXPECT_EQ(file.rfind("\xEF\xBB\xBF", 0) == 0, c.Bom);

    rtl::TOwnedPtr<TLiteTestConnection> target(MakeConnection("copy.sdb", c.Unicode));
    target->ExecSQL("CREATE TABLE t (a TEXT, b TEXT)");
    Dump->SetConnection(target.get());
    Dump->RestoreFromFile(Path("u.sql"));
    // The copy holds the full text and the untouched plain column; the refused single-byte cases
    // returned earlier.
    EXPECT_EQ(Rows("SELECT a, b FROM t", "copy.sdb"), (std::vector<std::string>{"t:" + c.Stored + "|t:plain"}));
}

INSTANTIATE_TEST_SUITE_P(Options, DumpUnicodeTest,
                         ::testing::Values(UnicodeCase{"Unicode", true, true, U(u8"Жёлтый 中文 ✓ 😀 'q'")},
                                           UnicodeCase{"SingleByte", false, false, ""},
                                           UnicodeCase{"SingleByteGeneric", false, false, "", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stored text reaches the backup as the reader decodes it: the stored bytes where the output has
// their encoding, invalid UTF-8 as replacement characters, and a text holding a zero character as
// its bytes; characters the code page lacks refuse the backup (no literal) instead of a '?'.
struct StoredTextCase {
    // An empty Literal marks a case where the backup must be refused. SingleByteDatabase sets
    // pidASCIIDataBase on the connection.
    const char* Name;
    bool Unicode;
    bool SingleByteDatabase;
    std::string Stored;
    std::string Literal;  // in the output's encoding
};

void PrintTo(const StoredTextCase& c, std::ostream* os) { *os << c.Name; }

class DumpStoredTextTest : public DumpFixture, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(DumpStoredTextTest, LiteralOfTheStoredBytes) {
    const StoredTextCase& c = GetParam();
    Exec("CREATE TABLE t (a TEXT)");
    {
        LiteFile f(Path("test.sdb"));
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(f.Db, "INSERT INTO t VALUES (?)", -1, &st, nullptr), SQLITE_OK);
        // Binds with an explicit byte length, so invalid UTF-8 and an embedded zero byte are
        // stored as given.
        sqlite3_bind_text(st, 1, c.Stored.data(), static_cast<int>(c.Stored.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    Conn.reset(MakeConnection("test.sdb", c.Unicode));
    // The property goes onto the connection before the dump is bound to it.
    Conn->Props.push_back({sqlite::pidASCIIDataBase, Variant(c.SingleByteDatabase)});
    Dump->SetConnection(Conn.get());
    Dump->Options()->SetGenerateHeader(false);
    Dump->Options()->SetAddDrop(false);
    rtl::TMemoryStream out;
    if (c.Literal.empty()) {
        // Only the column and table named in the refusal are checked, not the full message.
        EXPECT_NE(MessageOf([&] { Dump->BackupToStream(&out); }).find("column a of table t"), std::string::npos);
        return;
    }
    Dump->BackupToStream(&out);
    // The Unicode output opens with the UTF-8 mark. Both kinds then hold the blank separator line
    // and the single INSERT, each ended with CR LF.
    EXPECT_EQ(std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size())),
              (c.Unicode ? "\xEF\xBB\xBF\r\n" : "\r\n") + ("INSERT INTO t VALUES (" + c.Literal + ");\r\n"));
}

// "it's" gives 'it''s'. In the invalid UTF-8 case, 0xFF and each byte of the overlong C0 80 pair
// become U+FFFD, giving three in all. Invalid input in single-byte output becomes '?', while valid
// characters missing from the code page refuse the backup. The text with a zero byte is written as
// its four bytes in hex, cast back to text.
INSTANTIATE_TEST_SUITE_P(Encodings, DumpStoredTextTest,
                         ::testing::Values(StoredTextCase{"Ascii", false, false, "it's", "'it''s'"},
                                           StoredTextCase{"Utf8ToUtf8", true, false, U(u8"Жё中😀'"), U(u8"'Жё中😀'''")},
                                           StoredTextCase{"InvalidUtf8ToUtf8", true, false, "a\xFF'b\xC0\x80",
                                                          U(u8"'a\uFFFD''b\uFFFD\uFFFD'")},
                                           StoredTextCase{"Utf8To1251", false, false, U(u8"Жё'"), "'\xC6\xB8'''"},
                                           StoredTextCase{"OutsideTheCodePage", false, false, U(u8"Жё中'"), ""},
                                           StoredTextCase{"InvalidUtf8To1251", false, false, "a\xFF", "'a?'"},
                                           StoredTextCase{"SingleByteDatabase", false, true, "\xC6\x98'",
                                                          "'\xC6\x98'''"},
                                           StoredTextCase{"ZeroCharacter", true, false, std::string("a\0'b", 4),
                                                          "CAST(X'61002762' AS TEXT)"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A one-way read over many fetch blocks writes each row once, in order, and tells the progress
// event of every row.
TEST_F(DumpFixture, EveryRowOnceAcrossBlocks) {
    // Builds one row's literal: the integer i, the real i.5, a one-byte blob built from the digit
    // i % 10, and NULL. For example, row(12) gives "(12, 12.5, X'02', NULL)".
    auto row = [](int i) {
        return "(" + std::to_string(i) + ", " + std::to_string(i) + ".5, X'0" + std::to_string(i % 10) + "', NULL)";
    };
    std::string sql = "CREATE TABLE t (n INTEGER, r REAL, b BLOB, x);";
    // No header was asked for, so the text starts with the blank separator and the DELETE.
    std::vector<std::string> expected{"", "DELETE FROM t;"};
    for (int i = 0; i < 60; ++i) {
        sql += "INSERT INTO t VALUES " + row(i) + ";";
        expected.push_back("INSERT INTO t VALUES " + row(i) + ";");
    }
    Exec(sql);
    int calls = 0;
    // Every call reports table t as number 1 of 1. The count of calls must equal the 60 rows.
    Dump->OnBackupProgress = [&](rtl::TObject*, const AnsiString& Table, int Num, int Count, int) {
        EXPECT_EQ(Table, "t");
        EXPECT_EQ(Num, 1);
        EXPECT_EQ(Count, 1);
        ++calls;
    };
    Dump->Options()->SetGenerateHeader(false);
    Dump->TableList()->Add("t");
    Dump->Backup();
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(calls, 60);
}

// --- restore: encodings ---

std::string Utf16(const std::string& Utf8) {
    // Builds UTF-16 little-endian bytes after the FF FE mark, writing each code unit low byte
    // first. Characters outside the BMP arrive as surrogate pairs from the WideString.
    const rtl::WideString w = rtl::UTF8ToWide(Utf8);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : w) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct EncodingCase {
    const char* Name;
    std::string Bytes;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.Name; }

class RestoreEncodingTest : public DumpFixture, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(RestoreEncodingTest, ReadsTheText) {
    Exec("CREATE TABLE t (a TEXT)");
    WriteFile("in.sql", GetParam().Bytes);
    Dump->RestoreFromFile(Path("in.sql"));
    // Each encoding holds the same INSERT, so every case must store the same text. The file
    // without a mark must be recognised as UTF-8 from its bytes.
    EXPECT_EQ(Rows("SELECT a FROM t"), (std::vector<std::string>{U(u8"t:Жук «ё»")}));
}

const std::string kInsert = U(u8"INSERT INTO t VALUES ('Жук «ё»');");

INSTANTIATE_TEST_SUITE_P(Files, RestoreEncodingTest,
                         ::testing::Values(EncodingCase{"Utf8Bom", "\xEF\xBB\xBF" + kInsert},
                                           EncodingCase{"Utf16Bom", Utf16(kInsert)},
                                           EncodingCase{"SingleByte", rtl::UTF8ToAnsi(kInsert)},
                                           EncodingCase{"Utf8WithoutBom", kInsert}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A single-byte file that begins with the first two bytes of the UTF-8 mark keeps them.
TEST_F(DumpFixture, TwoMarkBytesAreText) {
    Exec("CREATE TABLE t (a TEXT)");
    // EF BB without the third mark byte is not a mark, so the file is read as single-byte. Those
    // two bytes and the ';' then form a first statement that fails.
    WriteFile("in.sql", "\xEF\xBB;INSERT INTO t VALUES ('\xC6');");
    std::vector<std::string> failed;
    // The handler records each failed statement in UTF-8. Setting Action to eaContinue lets the
    // restore go on to the INSERT.
    Dump->OnError = [&](rtl::TObject*, rtl::Exception&, const AnsiString& SQL, TErrorAction& Action) {
        failed.push_back(rtl::AnsiToUTF8(SQL));
        Action = eaContinue;
    };
    Dump->RestoreFromFile(Path("in.sql"));
    // The two bytes come back as two characters of the code page rather than being dropped.
    EXPECT_EQ(failed, (std::vector<std::string>{U(u8"п»")}));
    EXPECT_EQ(Rows("SELECT a FROM t"), (std::vector<std::string>{U(u8"t:Ж")}));
}

// Characters cut by the reader's block boundary arrive whole, at every alignment.
struct BlockCase {
    const char* Name;
    bool Utf16;
    bool Unicode;
    std::string Piece;  // UTF-8
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.Name; }

class RestoreBlockTest : public DumpFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RestoreBlockTest, SequencesAcrossBlocks) {
    const BlockCase& c = GetParam();
    // The Unicode cases need a Unicode connection for characters outside the code page. The
    // two-byte case uses a single-byte one.
    Conn.reset(MakeConnection("test.sdb", c.Unicode));
    Dump->SetConnection(Conn.get());
    Conn->ExecSQL("CREATE TABLE t (n INTEGER, a TEXT)");
    std::string script;
    std::vector<std::string> expected;
    for (int shift = 0; shift < 4; ++shift) {
        // Each of the four lines pads with 65496 + shift 'a's before 20 copies of the piece, so
        // the multi-byte sequences fall around byte 65536 at a different offset on each line.
        std::string value(65536 - 40 + shift, 'a');
        for (int i = 0; i < 20; ++i) value += c.Piece;
        script += "INSERT INTO t VALUES (" + std::to_string(shift) + ", '" + value + "');\n";
        expected.push_back("i:" + std::to_string(shift) + "|t:" + value);
    }
    // The script is written as UTF-16 or as UTF-8, both with their marks.
    WriteFile("in.sql", c.Utf16 ? Utf16(script) : "\xEF\xBB\xBF" + script);
    Dump->RestoreFromFile(Path("in.sql"));
    EXPECT_EQ(Rows("SELECT n, a FROM t ORDER BY n"), expected);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RestoreBlockTest,
                         ::testing::Values(BlockCase{"Utf8TwoBytes", false, false, U(u8"Ж")},
                                           BlockCase{"Utf8ThreeAndFourBytes", false, true, U(u8"中😀")},
                                           BlockCase{"Utf16Surrogates", true, true, U(u8"Ж😀")}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- restore: progress and errors ---

TEST_F(DumpFixture, EmptyFileExecutesNothing) {
    WriteFile("empty.sql", "");
    int calls = 0;
    Dump->OnRestoreProgress = [&](rtl::TObject*, int) { ++calls; };
    Dump->RestoreFromFile(Path("empty.sql"));
    // An empty file runs no statement, reports no progress and creates nothing.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master"), (std::vector<std::string>{"i:0"}));
}

// Progress is the share of the file's bytes read up to the next statement, whatever the file's
// encoding: it rises evenly with equal statements and ends at 100.
TEST_F(DumpFixture, ProgressFollowsTheFilesBytes) {
    // Enough statements that a UTF-16 file spans several of the reader's blocks.
    const int count = 1500;
    // One CREATE and 1499 equal INSERTs give 1500 statements of nearly equal size, so the progress
    // should rise almost linearly.
    std::string script = "CREATE TABLE t (a TEXT);";
    const std::string row = U(u8"\nINSERT INTO t VALUES ('Опись дел постоянного хранения');");
    for (int i = 1; i < count; ++i) script += row;
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {{"ansi", rtl::UTF8ToAnsi(script)}, {"utf8", "\xEF\xBB\xBF" + script}, {"utf16", Utf16(script)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The table is dropped so each encoding restores into a clean file.
        Conn->ExecSQL("DROP TABLE IF EXISTS t");
        WriteFile("in.sql", c.Bytes);
        std::vector<int> percents;
        Dump->OnRestoreProgress = [&](rtl::TObject*, int Percent) { percents.push_back(Percent); };
        Dump->RestoreFromFile(Path("in.sql"));
        // One progress call per statement.
        ASSERT_EQ(percents.size(), static_cast<size_t>(count));
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), 100);
        // For example, at i = 375 the 375th report must lie within 1 of 375 * 100 / 1500 = 25,
        // whichever encoding the file uses.
        for (int i : {count / 4, count / 2, count * 3 / 4}) EXPECT_NEAR(percents[i - 1], i * 100 / count, 1) << i;
        EXPECT_EQ(Rows("SELECT count(*) FROM t"), (std::vector<std::string>{"i:" + std::to_string(count - 1)}));
    }
}

class RestoreFailureTest : public DumpFixture, public ::testing::WithParamInterface<bool> {};

// With the application's handler the failing statement is shown and the rest runs; without it the
// restore stops there with the error and undoes what it did.
TEST_P(RestoreFailureTest, SecondStatementFails) {
    // When true, ScopedShownErrors is installed as the application's handler and captures the
    // shown messages.
    const bool appHandler = GetParam();
    WriteFile("in.sql", "CREATE TABLE t (a INTEGER);\nINSERT INTO missing VALUES (1);\nINSERT INTO t VALUES (3);\n");
    // Held in an optional so the capture exists only in the handler case and lasts until the test
    // ends.
    std::optional<ScopedShownErrors> shown;
    if (appHandler) shown.emplace();
    if (appHandler) {
        // With the handler, the failure is shown once, naming the missing table, and the third
        // statement still inserts 3.
        EXPECT_NO_THROW(Dump->RestoreFromFile(Path("in.sql")));
        ASSERT_EQ(shown->Shown.size(), 1u);
        EXPECT_NE(shown->Shown[0].find("missing"), AnsiString::npos);
        EXPECT_EQ(Rows("SELECT a FROM t"), (std::vector<std::string>{"i:3"}));
    } else {
        // Without a handler the restore throws, and the CREATE TABLE that ran before the failure
        // is undone as well.
        EXPECT_THROW(Dump->RestoreFromFile(Path("in.sql")), rtl::Exception);
        // All or nothing: not even the table made before the failure stays.
        EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master WHERE name = 't'"), (std::vector<std::string>{"i:0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Handler, RestoreFailureTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Installed" : "None"; });

// A script that holds its own transaction, as a text dump of a database does, runs inside the
// restore's: it restores whole, and a failure anywhere in it, or its own ROLLBACK, leaves the file
// as it was.
TEST_F(DumpFixture, AScriptsOwnTransactionJoinsTheRestore) {
    // A case with Restores false must throw and leave no table t.
    struct Case {
        const char* Name;
        std::string Script;
        bool Restores;
    } const cases[] = {
        {"dump",
         "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE t (a INTEGER);\n"
         "INSERT INTO t VALUES(1);\nINSERT INTO t VALUES(2);\nCOMMIT;\n",
         true},
        {"lower case, END",
         "-- made by hand\nbegin immediate;\nCREATE TABLE t (a INTEGER);\n"
         "insert into t values (1), (2);\n/* done */ end transaction;\n",
         true},
        {"savepoints stay",
         "BEGIN;\nCREATE TABLE t (a INTEGER);\nSAVEPOINT s;\nINSERT INTO t VALUES (9);\n"
         "ROLLBACK TO s;\nRELEASE s;\nINSERT INTO t VALUES (1), (2);\nCOMMIT;\n",
         true},
        {"fails inside",
         "BEGIN TRANSACTION;\nCREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES(1);\n"
         "INSERT INTO missing VALUES(2);\nCOMMIT;\n",
         false},
        {"rolls back",
         "BEGIN TRANSACTION;\nCREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES(1);\n"
         "ROLLBACK; -- due to errors\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with no t and a fresh keep table holding 7. That row must survive every
        // case, so neither a restore nor its undo reaches data outside the script.
        Exec(
            "DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS keep; CREATE TABLE keep (k INTEGER); "
            "INSERT INTO keep VALUES (7);");
        WriteFile("in.sql", c.Script);
        if (c.Restores) {
            EXPECT_NO_THROW(Dump->RestoreFromFile(Path("in.sql")));
            EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2"}));
        } else {
            EXPECT_THROW(Dump->RestoreFromFile(Path("in.sql")), rtl::Exception);
            EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master WHERE name = 't'"), (std::vector<std::string>{"i:0"}));
        }
        EXPECT_EQ(Rows("SELECT k FROM keep"), (std::vector<std::string>{"i:7"}));
        // No transaction stays open on Conn, even after the script's own COMMIT, END or ROLLBACK.
        EXPECT_FALSE(Conn->InTransaction());
    }
}

// The engine's own text dump (child_first_dump.sql, written by the sqlite3 shell's .dump) of a
// database whose child tables were made before their parents: it turns keys off at its head, which
// inside the restore's transaction does nothing, and its rows name tables made later. It restores
// whole; a row left without its parent fails the restore and leaves the file as it was; the
// connection enforces keys afterwards exactly as before.
TEST_F(DumpFixture, TheEnginesDumpOfTablesMadeChildFirstRestores) {
    // Read as binary, so the file's bytes reach WriteFile unchanged.
    std::ifstream in(std::string(VELMORAT_COMPONENTS_DATA) + "/child_first_dump.sql", std::ios::binary);
    const std::string dump((std::istreambuf_iterator<char>(in)), {});
    // Guards the premise that the dump turns keys off at its head.
    ASSERT_NE(dump.find("PRAGMA foreign_keys=OFF;"), std::string::npos);
    // Track 4 names album 12, which the refusal message below reports as absent. It is inserted
    // just before COMMIT.
    const std::string orphan = "INSERT INTO track VALUES(4,12,'Lost');\n";
    struct Case {
        const char* Name;
        bool ForeignKeys;
        bool Orphan;
        bool Restores;
    } const cases[] = {
        {"keys on", true, false, true},
        {"keys off", false, false, true},
        {"keys on, a row without its parent", true, true, false},
        {"keys off, a row without its parent: nothing was enforced", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a new file holding only keep. Key enforcement is set as a
        // connection property before Connect.
        std::filesystem::remove(Path("test.sdb"));
        Exec("CREATE TABLE keep (k INTEGER); INSERT INTO keep VALUES (7);");
        Conn.reset(MakeConnection("test.sdb"));
        Conn->Props.push_back({sqlite::pidForeignKeys, Variant(c.ForeignKeys)});
        Conn->Connect();
        Dump->SetConnection(Conn.get());
        std::string text = dump;
        if (c.Orphan) text.insert(text.find("COMMIT;"), orphan);
        WriteFile("in.sql", text);
        // The file's bytes are taken before the restore, so a refusal can be checked to leave it
        // byte for byte unchanged.
        const std::string before = ReadFile("test.sdb");
        if (c.Restores) {
            EXPECT_NO_THROW(Dump->RestoreFromFile(Path("in.sql")));
            EXPECT_EQ(Rows("SELECT a.name, b.title, t.name FROM track t JOIN album b ON b.id = t.album_id "
                           "JOIN artist a ON a.id = b.artist_id ORDER BY t.id"),
                      (std::vector<std::string>{"t:Band|t:First|t:Intro", "t:Band|t:First|t:" + U(u8"Пролог"),
                                                "t:Band|t:Second|t:It's"}));
            // The AUTOINCREMENT counter of artist is restored as well as the rows.
            EXPECT_EQ(Rows("SELECT seq FROM sqlite_sequence WHERE name = 'artist'"),
                      (std::vector<std::string>{"i:100"}));
            EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type = 'index'"),
                      (std::vector<std::string>{"t:track_album"}));
            // With keys off, the orphan row is kept, giving four tracks.
            EXPECT_EQ(Rows("SELECT count(*) FROM track"), (std::vector<std::string>{c.Orphan ? "i:4" : "i:3"}));
        } else {
            EXPECT_EQ(MessageOf([&] { Dump->RestoreFromFile(Path("in.sql")); }),
                      "The restore is refused and nothing is restored: row 4 of table track refers to a row of "
                      "table album that is not there");
            EXPECT_EQ(ReadFile("test.sdb"), before);
        }
        EXPECT_EQ(Rows("SELECT k FROM keep"), (std::vector<std::string>{"i:7"}));
        EXPECT_FALSE(Conn->InTransaction());
        // The connection enforces keys as it did before the restore.
        rtl::TOwnedPtr<daccess::TCustomDADataSet> q(Conn->CreateDataSet());
        q->SetConnection(Conn.get());
        q->SetSQL("PRAGMA foreign_keys");
        q->Open();
        EXPECT_EQ(q->Fields()[0]->AsInteger(), c.ForeignKeys ? 1 : 0);
        q->Close();
        Conn->ExecSQL("CREATE TABLE IF NOT EXISTS parent (id INTEGER PRIMARY KEY)");
        Conn->ExecSQL("CREATE TABLE IF NOT EXISTS child (p INTEGER REFERENCES parent(id))");
        if (c.ForeignKeys)
            EXPECT_THROW(Conn->ExecSQL("INSERT INTO child VALUES (5)"), rtl::Exception);
        else
            EXPECT_NO_THROW(Conn->ExecSQL("INSERT INTO child VALUES (5)"));
        // Releases the connection before the next case deletes and recreates test.sdb.
        Conn.reset();
    }
}

TEST_F(DumpFixture, MissingFileIsAnOpenError) {
    // A missing file raises EFOpenError specifically, not just any rtl::Exception.
    EXPECT_THROW(Dump->RestoreFromFile(Path("nowhere.sql")), rtl::EFOpenError);
}

}  // namespace
}  // namespace scripttest
