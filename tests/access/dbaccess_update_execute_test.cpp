// Running an update statement: the row count of the user's own statements, how the monitor hears
// a statement, and refreshing a record with a cached change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DASQLMonitor.h"
#include "data/sqlite/LiteServicesUni.h"
#include "tests/access/expect_raise.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/support/monitor_operations.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

using UpdateExecuteTest = writeback::WriteBackFixture;

// A lock statement of the user's that writes instead of reading is held to StrictUpdate like any
// other write: a record another user deleted cannot be locked for editing.
TEST_F(UpdateExecuteTest, StrictUpdateHoldsTheUsersLockStatement) {
    struct Case {
        const char* Name;
        bool Strict;
        bool Deleted;
        const char* Error;
    };
    const std::vector<Case> cases = {
        {"the row is there", true, false, nullptr},
        {"the row was deleted", true, true, "Update failed. Found 0 records"},
        {"the row was deleted, not strict", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->ExecSQL("INSERT OR REPLACE INTO sources (id, name, kind) VALUES (1, 'one', 1)");
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->SetName("Sources");
        ds->SetLockMode(lmPessimistic);
        ds->Options()->SetStrictUpdate(c.Strict);
        ds->SetSQLLock("UPDATE sources SET id = id WHERE id = :OLD_id");
        ds->Open();
        if (c.Deleted) Conn->ExecSQL("DELETE FROM sources WHERE id = 1");
        if (c.Error) {
            accesstest::ExpectMessage([&] { ds->Edit(); }, c.Error);
            EXPECT_EQ(ds->State(), db::dsBrowse);
        } else {
            ds->Edit();
            EXPECT_EQ(ds->State(), db::dsEdit);
            ds->Cancel();
        }
        // A failed lock gives its transaction back.
        EXPECT_FALSE(Conn->InTransaction());
    }
}

// The monitor hears each update statement under the names of its kinds.
TEST_F(UpdateExecuteTest, TheMonitorNamesEveryKindOfTheStatement) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    TCustomDADataSet* lock = Query("SELECT * FROM sources WHERE id = :OLD_id");
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetRefreshOptions({roBeforeEdit});
    update->SetLockObject(lock);
    ds->SetUpdateObject(update.get());
    ds->Open();
    Conn->ExecSQL("UPDATE sources SET name = 'by another user' WHERE id = 1");

    accesstest::TOperations operations(ds);
    ds->Edit();
    // The row the lock read is the record now.
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "by another user");
    ds->FieldByName("kind")->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(operations.Names(), (std::vector<AnsiString>{"Lock,Refresh", "Update"}));
    // A dataset the system runs for itself is not heard, nor are its writes.
    operations.Seen.clear();
    TDBAccessUtils::SetTraceSuppressed(ds, true);
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(10);
    ds->Post();
    operations.Stop();
    EXPECT_EQ(operations.Names(), std::vector<AnsiString>{});
    EXPECT_EQ(Column("SELECT name || ':' || kind FROM sources WHERE id = 1"),
              std::vector<std::string>{"by another user:10"});
}

// Refreshing a record whose cached change is not applied yet gives the change up: the record is
// the server's again and the next apply writes nothing over it.
TEST_F(UpdateExecuteTest, RefreshingACachedChangeRevertsItFirst) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("mine");
    ds->Post();
    ds->Next();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("kept");
    ds->Post();
    ds->First();
    Conn->ExecSQL("UPDATE sources SET name = 'server' WHERE id = 1");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "server");
    EXPECT_EQ(ds->UpdateStatus(), db::usUnmodified);
    Conn->ExecSQL("UPDATE sources SET name = 'later' WHERE id = 1");
    ds->ApplyUpdates();
    EXPECT_EQ(Column("SELECT id || ':' || name FROM sources WHERE id <= 2 ORDER BY id"),
              (std::vector<std::string>{"1:later", "2:kept"}));
}

}  // namespace

namespace {

class TMultiTransactionConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(TMultiTransactionConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    bool IsMultipleTransactionsSupported() const override { return true; }
};

// Where a dataset's transaction counts the changes it must keep, a lock statement that writes
// to take its lock is not one of them: after the edit nothing is left pending.
TEST_F(UpdateExecuteTest, ALockIsNoChangeTheTransactionMustKeep) {
    rtl::TOwnedPtr<TMultiTransactionConnection> conn(rtl::Create<TMultiTransactionConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Database = Conn->Database;
    conn->Props = Conn->Props;
    rtl::TOwnedPtr<TCustomDADataSet> ds(conn->CreateDataSet());
    ds->SetSQL("SELECT * FROM sources ORDER BY id");
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetSQLLock("UPDATE sources SET id = id WHERE id = :OLD_id");
    ds->Open();
    TDATransaction* tr = ds->UsedUpdateTransaction();
    ASSERT_NE(tr, nullptr);
    ds->Edit();
    EXPECT_TRUE(tr->Active());
    EXPECT_EQ(tr->PendingChanges(), 0);
    ds->Cancel();
}

}  // namespace

namespace {

// An updater that knows who is at work, which the server cannot tell.
class TArchivistUpdater : public sqlite::TCustomLiteDataSetUpdater {
    RTL_CLASS(TArchivistUpdater, sqlite::TCustomLiteDataSetUpdater)
public:
    using TCustomLiteDataSetUpdater::TCustomLiteDataSetUpdater;
    bool EvaluateDefaultExpression(db::TField*, const AnsiString& Expression, Variant& Value) override {
        if (Expression != "current_archivist()") return false;
        Value = Variant(AnsiString("Ivanova"));
        return true;
    }
};

// A default the updater evaluates itself never reaches the server; the others still do.
TEST_F(UpdateExecuteTest, TheUpdaterMayEvaluateADefaultExpressionItself) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->CheckDataSetService();
    ds->DataSetService()->AssignUpdater(rtl::Create<TArchivistUpdater>(ds->DataSetService()));
    ds->Open();
    ds->FieldByName("name")->SetDefaultExpression("current_archivist()");
    ds->FieldByName("kind")->SetDefaultExpression("1 + 41");
    ds->Append();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "Ivanova");
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 42);
    ds->Cancel();
}

}  // namespace
