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
