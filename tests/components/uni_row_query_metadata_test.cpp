// The statements that write or re-read one record of a SQLite query read none of the table's
// column metadata, though the provider's option lines turn it on for every query of their own.
#include <sqlite3.h>

#include <string>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

struct UniRowQueryMetadataTest : UniFixture {
    // Statements on the engine's side that read a table's column list.
    int Reads = 0;
    void CountReads() {
        sqlite3* handle = sqlite::TLiteUtils::GetSQLiteConnection(Conn.get())->API()->SQLite;
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* Reads, void*, void* Text) {
                const std::string text(static_cast<const char*>(Text));
                if (text.find("pragma_table_info") != std::string::npos) ++*static_cast<int*>(Reads);
                return 0;
            },
            &Reads);
    }
    void StopCounting() {
        sqlite3_trace_v2(sqlite::TLiteUtils::GetSQLiteConnection(Conn.get())->API()->SQLite, 0, nullptr, nullptr);
    }
};

TEST_F(UniRowQueryMetadataTest, RefreshingAndWritingARecordReadNoTableColumns) {
    Conn->Open();
    // Inside a transaction the connection keeps no column lists, so every reader asks again.
    Conn->StartTransaction();
    VUdeVizov* q = Query("SELECT * FROM sources ORDER BY id");
    q->SetRefreshOptions(daccess::TRefreshOptions{daccess::roAfterInsert, daccess::roAfterUpdate});
    q->Open();
    ASSERT_TRUE(q->FieldByName("id")->AutoGenerateValue() == db::arAutoInc);
    CountReads();
    q->RefreshRecord();
    q->Edit();
    q->FieldByName("name")->SetAsString("edited");
    q->Post();
    q->Append();
    q->FieldByName("name")->SetAsString("new");
    q->Post();
    StopCounting();
    EXPECT_EQ(Reads, 0);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 7);
    Conn->Commit();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id IN (1, 7) ORDER BY id"),
              (std::vector<std::string>{"edited", "new"}));
}

}  // namespace
