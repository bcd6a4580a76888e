// The driver-neutral dump processor's literal for each field type, and the errors a restore
// reports in the system's own words.
#include <gtest/gtest.h>

#include "script_fixture.h"
#include "tests/support/error_message_fixture.h"

namespace scripttest {
namespace {

using rtltest::MessageOf;

// A dump whose rows are written by the driver-neutral processor from the dataset's typed fields.
class TTypedDump : public TLiteDump {
    RTL_CLASS(TTypedDump, TLiteDump)
public:
    using TLiteDump::TLiteDump;
    const TDADumpProcessorClass& GetProcessorClass() override { return TDADumpProcessor::StaticClass(); }
};

struct DumpValuesTest : ScriptFixture {
    void SetUp() override {
        ScriptFixture::SetUp();
        Dump.reset(rtl::Create<TTypedDump>(nullptr));
        Dump->SetConnection(Conn.get());
        Dump->Options()->SetGenerateHeader(false);
        Dump->Options()->SetAddDrop(false);
    }
    void TearDown() override {
        Dump.reset();
        ScriptFixture::TearDown();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Dump->SQL()->Count(); ++i) lines.push_back(rtl::AnsiToUTF8(Dump->SQL()->Strings(i)));
        return lines;
    }
    rtl::TOwnedPtr<TTypedDump> Dump;
};

// Each field type gets its own literal: numbers as digits with ".", booleans as -1 and 0, dates and
// times in ISO order with a 24-hour clock, NULL for any null, and text quoted with its quotes doubled.
TEST_F(DumpValuesTest, EachFieldTypeHasItsLiteral) {
    ASSERT_EQ(rtl::FormatSettings().DecimalSeparator, ',');
    Conn->ExecSQL(
        "CREATE TABLE t (s SMALLINT, i INTEGER, b BOOLEAN, r REAL, d DATE, tm TIME, dt DATETIME, "
        "txt TEXT, n NUMERIC(10,2))");
    Conn->ExecSQL(
        "INSERT INTO t VALUES (-7, 5, 1, 2.5, '2024-02-29', '23:59:58', '2024-02-29 13:04:05', 'O''Brien', 10.25)");
    Conn->ExecSQL("INSERT INTO t VALUES (0, 0, 0, -0.125, NULL, NULL, NULL, '', -3.5)");
    Conn->ExecSQL("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    Dump->TableList()->Add("t");
    Dump->Backup();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "",
                           "INSERT INTO t VALUES (-7, 5, -1, 2.5, '2024-02-29', '23:59:58', '2024-02-29 13:04:05', "
                           "'O''Brien', 10.25);",
                           "INSERT INTO t VALUES (0, 0, 0, -0.125, NULL, NULL, NULL, '', -3.5);",
                           "INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);",
                       }));
}

// A currency column is written as a number with "." and comes back as the same number, not as the
// text the locale would show.
TEST_F(DumpValuesTest, ACurrencyColumnComesBackAsANumber) {
    Conn->ExecSQL("CREATE TABLE t (price NUMERIC)");
    Conn->ExecSQL("INSERT INTO t VALUES (12.5)");
    daccess::TDAMapRule* rule = Conn->DataTypeMap()->AddRule();
    rule->SetFieldName("price");
    rule->SetFieldType(db::ftCurrency);
    Dump->TableList()->Add("t");
    Dump->Backup();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "INSERT INTO t VALUES (12.5);"}));

    Conn->ExecSQL("DELETE FROM t");
    rtl::TStringStream text(Dump->SQL()->Text());
    Dump->RestoreFromStream(&text);
    EXPECT_EQ(Rows("SELECT price, typeof(price) FROM t"), (std::vector<std::string>{"f:0x1.9p+3|t:real"}));
}

// Values that look like script syntax (delimiters, comments, a lone "/" line, a DELIMITER command)
// come back from a backup and a restore byte for byte.
TEST_F(DumpValuesTest, ValuesThatLookLikeScriptSyntaxComeBackExactly) {
    const std::vector<std::string> values = {
        "a;b",  "x -- y", "/* c */ d", "line\n/\nnext", "one\r\n;\r\ntwo", "DELIMITER $$\n", "'\"`[", "\\",
        "end;", ";",      "",
    };
    const std::string schema = "CREATE TABLE t (n INTEGER, s TEXT, b BLOB)";
    {
        LiteFile f(Path("test.sdb"));
        ASSERT_EQ(sqlite3_exec(f.Db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(f.Db, "INSERT INTO t VALUES (?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        for (size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_int(st, 1, static_cast<int>(i));
            sqlite3_bind_text(st, 2, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
            sqlite3_bind_blob(st, 3, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    rtl::TOwnedPtr<TLiteDump> dump(rtl::Create<TLiteDump>(nullptr));
    dump->SetConnection(Conn.get());
    dump->BackupToFile(Path("syntax.sql"));

    rtl::TOwnedPtr<TLiteTestConnection> target(MakeConnection("copy.sdb"));
    target->ExecSQL(schema);
    dump->SetConnection(target.get());
    dump->RestoreFromFile(Path("syntax.sql"));
    const std::string rows = "SELECT * FROM t ORDER BY n";
    EXPECT_EQ(Rows(rows, "copy.sdb"), Rows(rows));
    EXPECT_EQ(Rows(rows).size(), values.size());
}

// The base dump makes the plain script component for its restores, owned by no one.
TEST_F(DumpValuesTest, TheBaseRestoresThroughAPlainScript) {
    rtl::TOwnedPtr<TDADump> base(rtl::Create<TDADump>(nullptr));
    rtl::TOwnedPtr<TDAScript> script(base->CreateScript());
    ASSERT_NE(script.get(), nullptr);
    EXPECT_EQ(script->ClassType(), &TDAScript::StaticClass());
    EXPECT_EQ(script->Owner(), nullptr);
}

// A missing file and a failing statement are reported as the file system and the engine word them,
// and a restore that fails leaves the file as it was.
TEST_F(DumpValuesTest, RestoreErrorsAreTheSystemsOwn) {
    const std::string missing = Path("nowhere.sql");
    EXPECT_EQ(MessageOf([&] { Dump->RestoreFromFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");

    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    Conn->ExecSQL("INSERT INTO t VALUES (1)");
    WriteFile("bad.sql", "INSERT INTO t VALUES (2);\nINSERT INTO missing VALUES (3);\n");
    EXPECT_EQ(MessageOf([&] { Dump->RestoreFromFile(Path("bad.sql")); }), "no such table: missing");
    EXPECT_EQ(Rows("SELECT a FROM t"), (std::vector<std::string>{"i:1"}));

    // A dump holds rows, not tables: into a file without the table it names, the engine says so.
    Dump->Backup();
    Dump->SQL()->SaveToFile(Path("rows.sql"));
    rtl::TOwnedPtr<TLiteTestConnection> empty(MakeConnection("empty.sdb"));
    Dump->SetConnection(empty.get());
    EXPECT_EQ(MessageOf([&] { Dump->RestoreFromFile(Path("rows.sql")); }), "no such table: t");
    EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master", "empty.sdb"), (std::vector<std::string>{"i:0"}));
}

}  // namespace
}  // namespace scripttest
