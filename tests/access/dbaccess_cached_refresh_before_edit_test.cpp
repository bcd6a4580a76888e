// A cached record refreshed before it is edited.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using CachedRefreshBeforeEditTest = writeback::WriteBackFixture;

TEST_F(CachedRefreshBeforeEditTest, AnAppliedInsertIsReadAgainBeforeItsEdit) {
    // The dataset is keyed by id and caches its updates, and roBeforeEdit makes Edit read the
    // record again from the server.
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    ds->SetCachedUpdates(true);
    ds->SetRefreshOptions({roBeforeEdit});
    ds->Open();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(9);
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    ds->ApplyUpdates();
    ASSERT_EQ(Column("SELECT name FROM sources WHERE id = 9"), std::vector<std::string>{"new"});
    // This changes the row directly on the server, outside the dataset, so the cached record still
    // holds the old name "new".
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 9");
    ASSERT_TRUE(ds->Locate(u"id", Variant(9), {}));
    // After ApplyUpdates, the record is still marked as inserted. The check therefore covers a
    // refresh of a record whose status is still usInserted.
    ASSERT_EQ(ds->UpdateStatus(), db::usInserted);
    ds->Edit();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
    ds->FieldByName("kind")->SetAsInteger(7);
    ds->Post();
    ds->ApplyUpdates();
    // Both columns are joined into one value: "renamed" proves the edit kept the refreshed name,
    // and 7 proves the posted change was applied.
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 9"), std::vector<std::string>{"renamed/7"});
}

}  // namespace
