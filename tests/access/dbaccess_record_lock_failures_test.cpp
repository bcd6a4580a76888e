// Record locks that fail or guard a delete give their transaction back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/access/expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

using RecordLockFailuresTest = writeback::WriteBackFixture;

TEST_F(RecordLockFailuresTest, ALockThatFindsNoRowRefusesTheEdit) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetSQLLock("SELECT * FROM sources WHERE id = :OLD_id");
    ds->Open();
    Conn->ExecSQL("DELETE FROM sources WHERE id = 1");
    accesstest::ExpectMessage([&] { ds->Edit(); }, "Refresh failed. Found 0 records");
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_OK);
}

TEST_F(RecordLockFailuresTest, ALockedDeleteEndsItsTransactionWhetherItRanOrFailed) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetSQLLock("UPDATE sources SET id = id WHERE id = :OLD_id");
    ds->Open();
    ds->Delete();
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column("SELECT id FROM sources ORDER BY id"), (std::vector<std::string>{"2", "3", "4", "5"}));

    // The delete statement finds nothing: the row stays and the lock is given back.
    ds->SetSQLDelete("DELETE FROM sources WHERE id = :OLD_id AND kind = 99");
    accesstest::ExpectMessage([&] { ds->Delete(); }, "Update failed. Found 0 records");
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_OK);

    // The lock finds nothing: the delete does not start.
    Conn->ExecSQL("DELETE FROM sources WHERE id = 2");
    ds->First();
    ASSERT_EQ(ds->FieldByName("id")->AsInteger(), 2);
    accesstest::ExpectMessage([&] { ds->Delete(); }, "Update failed. Found 0 records");
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(ds->RecordCount(), 4);
}

// An optimistic lock is taken only for the write: a write that fails gives it back at once and
// leaves the edit open.
TEST_F(RecordLockFailuresTest, AFailedOptimisticWriteGivesItsLockBack) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmOptimistic);
    ds->Open();
    if (Conn->InTransaction()) Conn->Commit();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("edited");
    ASSERT_EQ(OtherWriter("DELETE FROM sources WHERE id = 1"), SQLITE_OK);
    accesstest::ExpectMessage([&] { ds->Post(); }, "Update failed. Found 0 records");
    EXPECT_EQ(ds->State(), db::dsEdit);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(OtherWriter("UPDATE sources SET kind = 0 WHERE id = 5"), SQLITE_OK);
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), litedataset::A(u8"Архив 1"));
}

}  // namespace
