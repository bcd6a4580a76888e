// A record locked pessimistically and asked to be read again before its edit.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using PessimisticRefreshTest = writeback::WriteBackFixture;

TEST_F(PessimisticRefreshTest, TheRecordIsReadAgainWhenNoLockStatementCarriesTheRefresh) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    ds->SetLockMode(lmPessimistic);
    ds->SetRefreshOptions({roBeforeEdit});
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(2), {}));
    // Changes the row behind the dataset after Open, so its fetched name of row 2 is stale until
    // something reads it again.
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 2");
    ds->Edit();
    // Edit must have read the row again, because no lock statement is set to bring the fresh
    // values with the lock.
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
    ds->FieldByName("kind")->SetAsInteger(7);
    ds->Post();
    EXPECT_EQ(Column("SELECT name || '/' || kind FROM sources WHERE id = 2"), std::vector<std::string>{"renamed/7"});
}

}  // namespace
