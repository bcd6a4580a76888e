// A refresh whose statement the server refuses closes the dataset, reports the server's error and
// gives the connection back; a detail whose master moved does the same.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using FailedReopenTest = LiteDataSetFixture;

// Dropping the table after the open makes the refresh's statement fail on the server.
TEST_F(FailedReopenTest, RefreshOfAVanishedTableClosesAndLetsTheConnectionGo) {
    Conn->ExecSQL("CREATE TABLE scratch (id INTEGER PRIMARY KEY)");
    Conn->ExecSQL("INSERT INTO scratch (id) VALUES (1), (2), (3)");
    TCustomDADataSet* ds = Query("SELECT * FROM scratch");
    ds->Open();
    Conn->ExecSQL("DROP TABLE scratch");
    EXPECT_THROW(ds->Refresh(), rtl::Exception);
    EXPECT_FALSE(ds->Active());
    // With the statement unprepared, a ConnectCount of 0 shows the failed refresh kept no hold on
    // the connection.
    ds->UnPrepare();
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

// Moving the master reopens the detail with the new key, and the reopen fails because its table is
// gone.
TEST_F(FailedReopenTest, ADetailWhoseReopenFailsIsClosedAndTheMasterMoves) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, source_id INTEGER)");
    TCustomDADataSet* detail = Query("SELECT * FROM notes");
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    int afterRefresh = 0;
    detail->AfterRefresh = [&](db::TDataSet*) { ++afterRefresh; };
    master->Open();
    detail->Open();
    Conn->ExecSQL("DROP TABLE notes");
    // The error comes out of the master's Next, yet the master has already reached row 2 and stays
    // open; the detail is closed and AfterRefresh never runs.
    EXPECT_THROW(master->Next(), rtl::Exception);
    EXPECT_FALSE(detail->Active());
    EXPECT_EQ(afterRefresh, 0);
    EXPECT_TRUE(master->Active());
    EXPECT_EQ(master->FieldByName("id")->AsInteger(), 2);
    detail->UnPrepare();
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

}  // namespace
