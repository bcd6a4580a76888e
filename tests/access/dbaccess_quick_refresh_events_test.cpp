// A quick refresh as the dataset's handlers see it, and large values read back by a refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using QuickRefreshEventsTest = writeback::WriteBackFixture;

TEST_F(QuickRefreshEventsTest, AFilteredDatasetIsCheckedWholeAndKeepsItsSettings) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    int before = 0, after = 0;
    ds->BeforeRefresh = [&](db::TDataSet*) { ++before; };
    ds->AfterRefresh = [&](db::TDataSet*) { ++after; };
    ds->Open();
    ds->SetFilter("kind = 1");
    ds->SetFiltered(true);
    ASSERT_EQ(Ids(ds), (std::vector<int>{1, 3, 5}));
    // Row 2 is hidden by the filter.
    Conn->ExecSQL("DELETE FROM sources WHERE id = 2");
    ds->Locate(u"id", Variant(3), {});
    // True asks for deleted rows to be checked too.
    ds->RefreshQuick(true);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(ds->Filtered());
    EXPECT_TRUE(ds->Options()->StrictUpdate());
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
    ds->SetFiltered(false);
    // Row 2 was hidden by the filter yet is gone once unfiltered, so the refresh checked all rows,
    // not only the visible ones.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3, 4, 5}));
}

// The handler after each statement hears of it once its rows are in the store.
TEST_F(QuickRefreshEventsTest, AfterUpdateExecuteSeesTheStoreAsTheStatementLeftIt) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    std::vector<std::pair<uint16_t, int>> heard;
    // Each call records the statement type bit and the record count at that moment.
    ds->AfterUpdateExecute = [&](TCustomDADataSet* D, uint16_t Types, TDAParams*) {
        heard.emplace_back(Types, D->RecordCount());
    };
    ds->Open();
    Conn->ExecSQL("DELETE FROM sources WHERE id = 4");
    ds->RefreshQuick(true);
    // The check for deleted rows runs first and has already removed row 4, so both calls see 4
    // rows.
    const std::vector<std::pair<uint16_t, int>> expected = {{StatementTypeBit(stRefreshCheckDeleted), 4},
                                                            {StatementTypeBit(stRefreshQuick), 4}};
    EXPECT_EQ(heard, expected);
}

TEST_F(QuickRefreshEventsTest, ARefreshReadsLargeValuesIntoTheStoredRow) {
    Conn->ExecSQL("CREATE TABLE docs (id INTEGER PRIMARY KEY, body BLOB, memo TEXT)");
    Conn->ExecSQL("INSERT INTO docs VALUES (1, x'0102', 'one'), (2, x'03', 'two')");
    TCustomDADataSet* ds = Query("SELECT * FROM docs ORDER BY id");
    ds->Open();
    RawExec("UPDATE docs SET body = x'0A0B0C', memo = 'changed' WHERE id = 1");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("body")->AsString(), "\x0A\x0B\x0C");
    EXPECT_EQ(ds->FieldByName("memo")->AsString(), "changed");
    ds->Next();
    // Moving away and back reads the stored row again, proving the refreshed values were written
    // to the store and not just to the current view.
    ds->Prior();
    EXPECT_EQ(ds->FieldByName("body")->AsString(), "\x0A\x0B\x0C");
    EXPECT_EQ(ds->FieldByName("memo")->AsString(), "changed");
    ds->Edit();
    ds->FieldByName("memo")->SetAsString("mine");
    ds->Post();
    // The post wrote the new memo and left the body read back by the refresh.
    EXPECT_EQ(Column("SELECT hex(body) || '/' || memo FROM docs WHERE id = 1"),
              std::vector<std::string>{"0A0B0C/mine"});
}

}  // namespace
