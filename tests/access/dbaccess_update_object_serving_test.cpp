// Which dataset an update object serves: the dataset-side checks of its statement components, and
// a copy that names a dataset without serving it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using UpdateObjectServingTest = writeback::WriteBackFixture;

TEST_F(UpdateObjectServingTest, ADatasetRefusesAnUpdateObjectWhoseStatementIsItself) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    TCustomDADataSet* first = Query("SELECT * FROM sources");
    TCustomDADataSet* second = Query("SELECT * FROM sources");
    first->SetUpdateObject(update.get());
    update->SetRefreshObject(second);

    accesstest::ExpectMessage([&] { second->SetUpdateObject(update.get()); }, SCircularUpdateObject);
    EXPECT_EQ(second->UpdateObject(), nullptr);
    EXPECT_EQ(first->UpdateObject(), update.get());
    EXPECT_EQ(update->DataSet(), first);
}

TEST_F(UpdateObjectServingTest, ADatasetRefusesToBeItsOwnLockStatement) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    // Set while the object serves no dataset, so nothing checks it yet.
    update->SetLockObject(ds);
    accesstest::ExpectMessage([&] { ds->SetUpdateObject(update.get()); }, SCircularUpdateObject);
    EXPECT_EQ(ds->UpdateObject(), nullptr);
    EXPECT_EQ(update->DataSet(), nullptr);

    // Without it, a pessimistic edit keeps the dataset open and posts.
    update->SetLockObject(nullptr);
    ds->SetUpdateObject(update.get());
    ds->SetLockMode(lmPessimistic);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("zz");
    ds->Post();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"zz"});
}

TEST_F(UpdateObjectServingTest, ACopyGivenToAnotherDatasetLeavesTheOriginalServingItsOwn) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> source(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    rtl::TOwnedPtr<TCustomDAUpdateSQL> copy(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    TCustomDADataSet* first = Query("SELECT * FROM sources ORDER BY id");
    TCustomDADataSet* second = Query("SELECT * FROM sources ORDER BY id");
    source->SetModifySQL("UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    first->SetUpdateObject(source.get());
    copy->Assign(source.get());
    ASSERT_EQ(copy->DataSet(), first);

    second->SetUpdateObject(copy.get());
    EXPECT_EQ(copy->DataSet(), second);
    EXPECT_EQ(first->UpdateObject(), source.get());
    EXPECT_EQ(source->DataSet(), first);

    // The first dataset still writes through its own statement.
    first->Open();
    first->Edit();
    first->FieldByName("name")->SetAsString("abc");
    first->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"ABC"});
}

}  // namespace
