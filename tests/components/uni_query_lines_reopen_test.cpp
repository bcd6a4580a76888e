// A query's option lines changed while it is closed take effect when it opens again.
#include <gtest/gtest.h>

#include "data/components/Uni.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "script_fixture.h"

namespace scripttest {
namespace {

using UniQueryLinesTest = ScriptFixture;

TEST_F(UniQueryLinesTest, ChangedBetweenOpensTheyReachTheRecordSet) {
    {
        LiteFile f(Path("q.sdb"));
        std::string sql = "CREATE TABLE t (x INTEGER);";
        for (int i = 0; i < 60; ++i) sql += "INSERT INTO t VALUES (" + std::to_string(i) + ");";
        ASSERT_EQ(sqlite3_exec(f.Db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite::RegisterSQLiteUniProvider();
    rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->SetProviderName("SQLite");
    conn->SetDatabase(Path("q.sdb"));
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    q->SetConnection(conn.get());
    q->SetSQL("SELECT * FROM t");

    q->Open();
    EXPECT_EQ(q->RecordCount(), 25) << "one fetch block";
    q->Close();
    q->SpecificOptions()->Add("FetchAll=True");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 60);
    q->Close();
    // A line taken away gives the default back.
    q->SpecificOptions()->Clear();
    q->Open();
    EXPECT_EQ(q->RecordCount(), 25);
}

}  // namespace
}  // namespace scripttest
