// A dataset moved to another connection, and the connection a field-information query takes.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetConnectionSwitchTest = LiteDataSetFixture;

}  // namespace

// The old connection lets the dataset go closed; the new one serves its next open.
TEST_F(DataSetConnectionSwitchTest, AnotherConnectionClosesAndServesTheNextOpen) {
    rtl::TOwnedPtr<litedataset::TLiteTestConnection> other(rtl::Create<litedataset::TLiteTestConnection>(nullptr));
    other->SetLoginPrompt(false);
    other->Database = Conn->Database;
    other->Props = Conn->Props;
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    const int before = Conn->DataSetCount();
    ds->SetConnection(other.get());
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(Conn->DataSetCount(), before - 1);
    EXPECT_EQ(other->DataSetCount(), 1);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(other->ConnectCount(), 0);
    ds->SetConnection(nullptr);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(other->DataSetCount(), 0);
}

// Field definitions read from a closed dataset leave it closed and hold no connection.
TEST_F(DataSetConnectionSwitchTest, FieldInformationLeavesTheConnectionFree) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources", false);
    ds->SetFetchRows(1);
    ds->FieldDefs().Update();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FieldDefs().Count(), 3);
    EXPECT_EQ(Conn->ConnectCount(), 0);
}
