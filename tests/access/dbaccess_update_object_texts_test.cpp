// Which text an update object's statement runs: its component's own, else its list's, before the
// dataset's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using UpdateObjectTextsTest = writeback::WriteBackFixture;

// The modify component's own text (kind 77) wins over the update object's ModifySQL (kind 55),
// both for a direct ExecSQL and for a post.
TEST_F(UpdateObjectTextsTest, AComponentKeepsItsOwnTextWhenTheKindIsRun) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    rtl::TOwnedPtr<TCustomDASQL> modify(rtl::Create<TCustomDASQL>(nullptr));
    modify->SetSQL("UPDATE sources SET kind = 77 WHERE id = :OLD_id");
    update->SetModifySQL("UPDATE sources SET kind = 55 WHERE id = :OLD_id");
    update->SetModifyObject(modify.get());
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetUpdateObject(update.get());
    ds->Open();
    // Run directly on the opened dataset's current record, id 1, so the check below expects row 1
    // to carry 77, not 55.
    update->ExecSQL(db::ukModify);
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 1"), std::vector<std::string>{"77"});
    // The component's SQL is not overwritten by ModifySQL when the object runs it.
    EXPECT_EQ(modify->SQL(), "UPDATE sources SET kind = 77 WHERE id = :OLD_id");
    // A post runs it too.
    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("posted");
    ds->Post();
    // Row 2, the record moved to by Next, also gets 77: posting goes through the same component.
    EXPECT_EQ(Column("SELECT kind FROM sources WHERE id = 2"), std::vector<std::string>{"77"});
    // Detach before the owned update object is freed at the end of the scope.
    ds->SetUpdateObject(nullptr);
}

// The object has a modify text but no delete text, and the dataset has both.
TEST_F(UpdateObjectTextsTest, TheObjectsTextComesBeforeTheDatasets) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    update->SetModifySQL("UPDATE sources SET kind = 55, name = :name WHERE id = :OLD_id");
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetSQLUpdate("UPDATE sources SET kind = 66, name = :name WHERE id = :OLD_id");
    ds->SetSQLDelete("DELETE FROM sources WHERE id = :OLD_id");
    ds->SetUpdateObject(update.get());
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("x");
    ds->Post();
    // The name comes from the record, and kind 55 shows the object's text ran instead of the
    // dataset's 66.
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 1"), std::vector<std::string>{"x/55"});
    // A kind the object has no text for takes the dataset's.
    ds->Delete();
    // The row is gone, so the dataset's SQLDelete ran.
    EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE id = 1"), std::vector<std::string>{"0"});
    ds->SetUpdateObject(nullptr);
}

}  // namespace
