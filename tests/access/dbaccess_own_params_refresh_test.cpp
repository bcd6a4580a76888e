// Refresh statements built on the dataset's own query keep the values of its own parameters,
// also where a parameter shares its name with a field of the record.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using OwnParamsRefreshTest = writeback::WriteBackFixture;

TEST_F(OwnParamsRefreshTest, FullRefreshBindsTheDatasetsParameterNotTheField) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources WHERE id <> :id ORDER BY id");
    ds->SetKeyFields("id");
    ds->Options()->SetFullRefresh(true);
    ds->ParamByName("id")->SetAsInteger(100);
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(2), {}));
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 2");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
    EXPECT_EQ(ds->ParamByName("id")->AsInteger(), 100);
}

TEST_F(OwnParamsRefreshTest, QuickRefreshAndTheCheckForDeletedRecordsBindTheDatasetsParameter) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources WHERE id <> :id ORDER BY id");
    ds->SetKeyFields("id");
    ds->ParamByName("id")->SetAsInteger(100);
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(2), {}));
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 2");
    ds->RefreshQuick(true);
    // The current record is still on the server: nothing may drop it.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(ds->Locate(u"id", Variant(2), {}));
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
}

TEST_F(OwnParamsRefreshTest, AQuickRefreshKeepsToTheFilterAndItsParameter) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetFilterSQL("id >= :low");
    ds->ParamByName("low")->SetAsInteger(2);
    ds->Open();
    ASSERT_EQ(Ids(ds), (std::vector<int>{2, 3, 4, 5}));
    ASSERT_TRUE(ds->Locate(u"id", Variant(4), {}));
    Conn->ExecSQL("DELETE FROM sources WHERE id = 3");
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 4");
    ds->RefreshQuick(true);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
    // Row 1, outside the filter, is not brought in.
    EXPECT_EQ(Ids(ds), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(ds->ParamByName("low")->AsInteger(), 2);
}

}  // namespace
