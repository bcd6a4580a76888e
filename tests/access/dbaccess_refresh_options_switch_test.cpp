// Refresh options switched on an open dataset decide whether its next post reads the row back.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using RefreshOptionsSwitchTest = LiteDataSetFixture;

}  // namespace

TEST_F(RefreshOptionsSwitchTest, AfterUpdateSwitchedWhileOpenReadsWhatTheServerChanged) {
    litetest::RawExec(Conn->Database,
                      "CREATE TRIGGER marks AFTER UPDATE OF name ON sources "
                      "BEGIN UPDATE sources SET kind = 99 WHERE id = new.id; END");
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources ORDER BY id");
    ds->Open();
    ds->SetRefreshOptions({roAfterUpdate});
    ds->Edit();
    ds->FieldByName("name")->SetAsString("renamed");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 99);
    // Off again: the row shows what was posted, the file what the trigger made of it.
    ds->SetRefreshOptions({});
    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("renamed too");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 0);
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT kind FROM sources WHERE id IN (1, 2) ORDER BY id"),
              (std::vector<std::string>{"99", "99"}));
}
