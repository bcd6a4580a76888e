// The server's record count of a query still fetching, as rows are posted, deleted and their
// cached changes cancelled.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using RecordCountChangesTest = LiteDataSetFixture;

}  // namespace

TEST_F(RecordCountChangesTest, CancelledCachedChangesLeaveTheServerCount) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources", false);
    ds->SetFetchRows(2);
    ds->SetCachedUpdates(true);
    ds->Options()->SetQueryRecCount(true);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 5);
    // Insert, unlike Append, leaves the rest of the rows unfetched.
    ds->Insert();
    ds->FieldByName("id")->SetAsInteger(100);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 6);
    ds->CancelUpdates();
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->First();
    ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 4);
    ds->CancelUpdates();
    EXPECT_EQ(ds->RecordCount(), 5);
    ASSERT_FALSE(ds->FetchFinished());
    // The server has only its own rows to give.
    EXPECT_EQ(Ids(ds).size(), 5u);
    EXPECT_EQ(ds->RecordCount(), 5);
}

// A forward-only read drops the rows it has handed out; they still count.
TEST_F(RecordCountChangesTest, ForwardOnlyReadingKeepsTheServerCount) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id", false);
    ds->SetFetchRows(2);
    ds->SetUniDirectional(true);
    ds->Options()->SetQueryRecCount(true);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->Next();
    ds->Next();
    ds->Next();
    ASSERT_FALSE(ds->FetchFinished());
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(ds->RecordCount(), 5);
}
