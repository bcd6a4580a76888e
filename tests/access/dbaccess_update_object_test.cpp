// Update SQL objects: running one statement for the current record, and copies that outlive the
// dataset they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using UpdateObjectTest = writeback::WriteBackFixture;

TEST_F(UpdateObjectTest, ExecSQLRunsTheKindsTextForTheCurrentRecord) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    update->SetModifySQL("UPDATE sources SET kind = 40 + :id WHERE id = :id");
    update->SetDeleteSQL("DELETE FROM sources WHERE id = :id");
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetUpdateObject(update.get());
    ds->Open();
    ds->Next();
    update->ExecSQL(db::ukModify);
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 2"), std::vector<std::string>{"42"});
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 1"), std::vector<std::string>{"1"});
    update->ExecSQL(db::ukDelete);
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"4"});
    // The dataset's own record stays as it was read.
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 2);
}

TEST_F(UpdateObjectTest, ExecSQLOnAClosedDatasetIsRefusedAndLeavesTheFileAlone) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    update->SetModifySQL("UPDATE sources SET kind = 40 + :id WHERE id = :id");
    // Serving no dataset, it has no connection to run on.
    accesstest::ExpectMessage([&] { update->ExecSQL(db::ukModify); }, SConnectionNotDefined);
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetUpdateObject(update.get());
    // Never opened, and opened then closed: neither has a current record.
    accesstest::ExpectMessage([&] { update->ExecSQL(db::ukModify); }, db::msg::SDataSetClosed);
    ds->Open();
    ds->Close();
    accesstest::ExpectMessage([&] { update->ExecSQL(db::ukModify); }, db::msg::SDataSetClosed);
    EXPECT_EQ(Column("SELECT group_concat(kind) FROM sources"), std::vector<std::string>{"1,0,1,0,1"});
    // A statement that takes nothing from the record still runs.
    update->SetModifySQL("UPDATE sources SET kind = 7 WHERE id = 3");
    update->ExecSQL(db::ukModify);
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 3"), std::vector<std::string>{"7"});
}

TEST_F(UpdateObjectTest, ACopyCarriesTextsDataSetAndObjectsButNotTheLock) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> source(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    rtl::TOwnedPtr<TCustomDAUpdateSQL> copy(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    rtl::TOwnedPtr<TCustomDASQL> modify(rtl::Create<TCustomDASQL>(nullptr));
    rtl::TOwnedPtr<TCustomDASQL> lock(rtl::Create<TCustomDASQL>(nullptr));
    {
        rtl::TOwnedPtr<TCustomDADataSet> ds(Conn->CreateDataSet());
        ds->SetUpdateObject(source.get());
        source->SetInsertSQL("INSERT");
        source->SetModifySQL("MODIFY");
        source->SetDeleteSQL("DELETE");
        source->SetRefreshSQL("REFRESH");
        source->SetLockSQL("LOCK");
        source->SetModifyObject(modify.get());
        source->SetLockObject(lock.get());
        // The copy's old statement component becomes its dataset: replacing the component must
        // not stop the copy hearing of that dataset.
        copy->SetModifyObject(ds.get());
        copy->Assign(source.get());
        EXPECT_EQ(copy->InsertSQL(), "INSERT");
        EXPECT_EQ(copy->ModifySQL(), "MODIFY");
        EXPECT_EQ(copy->DeleteSQL(), "DELETE");
        EXPECT_EQ(copy->RefreshSQL(), "REFRESH");
        EXPECT_EQ(copy->LockSQL(), "");
        EXPECT_EQ(copy->ModifyObject(), modify.get());
        EXPECT_EQ(copy->LockObject(), nullptr);
        EXPECT_EQ(copy->DataSet(), ds.get());
        // The dataset keeps serving the original.
        EXPECT_EQ(ds->UpdateObject(), source.get());
    }
    // The copy heard of its dataset's end and is freed without touching it.
    EXPECT_EQ(copy->DataSet(), nullptr);
    modify.reset();
    EXPECT_EQ(copy->ModifyObject(), nullptr);
    copy.reset();
}

TEST_F(UpdateObjectTest, AComponentInTwoPropertiesIsClearedFromBothWhenFreed) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    update->SetModifyObject(sql.get());
    update->SetDeleteObject(sql.get());
    // Giving up one property must not stop the object hearing of the component's end.
    update->SetModifyObject(nullptr);
    sql.reset();
    EXPECT_EQ(update->DeleteObject(), nullptr);
}

}  // namespace
