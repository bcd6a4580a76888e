// What a backup of the universal dump tells about itself: the provider named in its header, the
// share of each table written as its progress, and a connection that went away.
#include <gtest/gtest.h>

#include "data/components/UniDump.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "script_fixture.h"
#include "tests/support/error_message_fixture.h"

namespace scripttest {
namespace {

using rtltest::MessageOf;

struct UniDumpReportsTest : ScriptFixture {
    void SetUp() override {
        ScriptFixture::SetUp();
        WriteFile("uni.sdb", {});
        sqlite::RegisterSQLiteUniProvider();
        Uni.reset(rtl::Create<TUniConnection>(nullptr));
        Uni->SetLoginPrompt(false);
        Uni->SetProviderName("SQLite");
        Uni->SetDatabase(Path("uni.sdb"));
        Dump.reset(rtl::Create<TUniDump>(nullptr));
        Dump->SetConnection(Uni.get());
    }
    void TearDown() override {
        Dump.reset();
        Uni.reset();
        ScriptFixture::TearDown();
    }
    rtl::TOwnedPtr<TUniConnection> Uni;
    rtl::TOwnedPtr<TUniDump> Dump;
};

// The registry finds a provider by its name in any letter case; the text names it as it names itself.
TEST_F(UniDumpReportsTest, TheHeaderNamesTheProviderAsItNamesItself) {
    Uni->SetProviderName({});
    Uni->SetProviderName("sqlite");
    ASSERT_EQ(Uni->ProviderName(), "sqlite");
    Uni->ExecSQL("CREATE TABLE t (a INTEGER)");
    Dump->Backup();
    const std::string version = sqlite3_libversion();
    EXPECT_EQ(Dump->SQL()->Strings(1), "-- SQLite server version: " + version);
    EXPECT_EQ(Dump->SQL()->Strings(2), "-- SQLite client version: " + version);
    Dump->SpecificOptions()->Add("Depth=1");
    EXPECT_EQ(Dump->SpecificOptions()->Strings(0), "SQLite.Depth=1");
}

// The header reads the versions off the open connection; asked while it is closed, it says so
// instead of writing empty versions.
TEST_F(UniDumpReportsTest, TheHeaderNeedsAnOpenConnection) {
    ASSERT_FALSE(Uni->Connected());
    AnsiString header;
    EXPECT_EQ(MessageOf([&] { Dump->AddHeader(header); }), "Connection is not connected");
    EXPECT_EQ(header, "");
    Uni->Connect();
    Dump->AddHeader(header);
    EXPECT_EQ(header.rfind("-- Marbelon version: 4.3.8\r\n-- SQLite server version: ", 0), 0u) << header;
}

// Each row tells which table of how many it belongs to and how much of that table is written,
// although the rows are read one way.
TEST_F(UniDumpReportsTest, ProgressIsTheShareOfTheTableWritten) {
    Uni->ExecSQL("CREATE TABLE a (x INTEGER)");
    Uni->ExecSQL("CREATE TABLE b (x INTEGER)");
    Uni->ExecSQL("CREATE TABLE c (x INTEGER)");
    Uni->ExecSQL("INSERT INTO a VALUES (1), (2), (3)");
    Uni->ExecSQL("INSERT INTO c VALUES (1)");
    std::vector<std::string> calls;
    Dump->OnBackupProgress = [&](rtl::TObject* Sender, const AnsiString& Table, int Num, int Count, int Percent) {
        EXPECT_EQ(Sender, Dump.get());
        calls.push_back(Table + " " + std::to_string(Num) + "/" + std::to_string(Count) + " " +
                        std::to_string(Percent));
    };
    Dump->Backup();
    EXPECT_EQ(calls, (std::vector<std::string>{"a 1/3 33", "a 1/3 66", "a 1/3 100", "c 3/3 100"}));

    calls.clear();
    Dump->BackupQuery("SELECT x FROM a WHERE x > 1 -- the last two;");
    EXPECT_EQ(calls, (std::vector<std::string>{"a 1/1 50", "a 1/1 100"}));
}

TEST_F(UniDumpReportsTest, AConnectionThatWentAwayIsForgotten) {
    Uni.reset();
    EXPECT_EQ(Dump->Connection(), nullptr);
    EXPECT_EQ(MessageOf([&] { Dump->Backup(); }), "Connection is not defined");
}

}  // namespace
}  // namespace scripttest
