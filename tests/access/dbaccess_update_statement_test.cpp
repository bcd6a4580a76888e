// What an update statement works with and leaves behind: the transaction a record lock started or
// joined, the options of the statements that read a row, the large values and row ids a statement
// hands back, the parameters that name their columns by number or name a column the dataset shows
// no field for, and the master values a detail's quick refresh reads with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/sqlite/LiteServicesUni.h"
#include "data/store/MemData.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

using UpdateStatementTest = writeback::WriteBackFixture;

class TSeveralTransactionsConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(TSeveralTransactionsConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    bool IsMultipleTransactionsSupported() const override { return true; }
};

std::string Utf8(const char8_t* Text) { return reinterpret_cast<const char*>(Text); }

TDADataSetUpdater* Updater(TCustomDADataSet* DataSet) {
    return static_cast<TDADataSetUpdater*>(DataSet->DataSetService()->Updater());
}

// A write under an optimistic lock ends the transaction the lock started as the dataset's own
// writes end theirs: where the connection keeps several transactions and leaves committing to the
// application, the change waits for the application's Commit.
TEST_F(UpdateStatementTest, TheLocksTransactionEndsAsTheConnectionCommits) {
    struct Case {
        const char* Name;
        bool Several;
        bool ConnectionAutoCommit;
        bool Held;
    };
    const std::vector<Case> cases = {
        {"one transaction, auto-commit", false, true, false},
        {"one transaction, no auto-commit", false, false, false},
        {"several transactions, no auto-commit", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->ExecSQL("UPDATE sources SET name = 'one' WHERE id = 1");
        rtl::TOwnedPtr<TCustomDAConnection> conn(c.Several ? rtl::Create<TSeveralTransactionsConnection>(nullptr)
                                                           : rtl::Create<litetest::TLiteTestConnection>(nullptr));
        auto* lite = static_cast<litetest::TLiteTestConnection*>(conn.get());
        lite->SetLoginPrompt(false);
        lite->Database = Conn->Database;
        lite->Props = Conn->Props;
        lite->SetAutoCommit(c.ConnectionAutoCommit);
        rtl::TOwnedPtr<TCustomDADataSet> ds(conn->CreateDataSet());
        ds->SetSQL("SELECT * FROM sources ORDER BY id");
        ds->SetName("Sources");
        ds->SetLockMode(lmOptimistic);
        ds->Open();
        TDATransaction* tr = ds->UsedUpdateTransaction();
        ASSERT_NE(tr, nullptr);
        // The application ends the reading: the lock starts the transaction the write runs in.
        // Where cursors belong to a transaction, that would close the dataset: the reading goes on.
        if (tr->Active() && !c.Several) tr->Commit();
        ds->Edit();
        ds->FieldByName("name")->SetAsString("edited");
        ds->Post();
        EXPECT_EQ(tr->Active(), c.Held);
        EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{c.Held ? "one" : "edited"});
        if (tr->Active()) tr->Commit();
        EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"edited"});
    }
}

// The statements that read a row for a refresh or a lock read it as the dataset would, into one
// read-only buffer; a lock, which compares no large values, leaves long strings as they come.
TEST_F(UpdateStatementTest, TheRowStatementsReadAsTheDatasetDoes) {
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, summary VARCHAR(1000), body TEXT)");
    Conn->ExecSQL("INSERT INTO notes (id, summary, body) VALUES (1, 'a', 'b')");
    TCustomDADataSet* ds = Query("SELECT * FROM notes");
    ds->SetName("Notes");
    TDADataSetOptions* o = ds->Options();
    o->SetFullRefresh(true);
    o->SetCompressBlobMode(cbClient);
    o->SetLongStrings(false);
    o->SetNumberRange(true);
    ds->SetLockMode(lmPessimistic);
    ds->SetSQLLock("SELECT * FROM notes WHERE id = :OLD_id");
    ds->Open();
    Conn->ExecSQL("UPDATE notes SET summary = 'from the server', body = 'new body' WHERE id = 1");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("summary")->AsString(), "from the server");
    EXPECT_EQ(ds->FieldByName("body")->AsString(), "new body");
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "lock" : "refresh");
        if (lock) ds->Edit();
        auto* q = dynamic_cast<TCustomDADataSet*>(Updater(ds)->CurrentUpdateQuery());
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q, ds);
        EXPECT_TRUE(q->ReadOnly());
        EXPECT_TRUE(q->Options()->FlatBuffers());
        EXPECT_FALSE(q->Options()->NumberRange());
        EXPECT_TRUE(q->Options()->FullRefresh());
        EXPECT_EQ(q->Options()->CompressBlobMode(), cbClient);
        EXPECT_EQ(q->Options()->LongStrings(), lock);
        if (lock) ds->Cancel();
    }
}

// With PrepareUpdateSQL the statement that reads a record again stays prepared from record to
// record, as the writes do, until the dataset closes; a disconnected connection keeps nothing
// prepared and is given back after each read.
TEST_F(UpdateStatementTest, WithPrepareUpdateSQLTheRowStatementStaysPrepared) {
    struct Case {
        const char* Name;
        bool PrepareUpdateSQL;
        bool Disconnected;
    };
    const Case cases[] = {
        {"not asked", false, false},
        {"asked", true, false},
        {"asked, disconnected", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->Options()->SetDisconnectedMode(c.Disconnected);
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->Options()->SetPrepareUpdateSQL(c.PrepareUpdateSQL);
        ds->Open();
        const bool kept = c.PrepareUpdateSQL && !c.Disconnected;
        for (int record = 0; record < 2; ++record) {
            Conn->ExecSQL("UPDATE sources SET kind = 50 + :r WHERE id = :id",
                          {Variant(record), Variant(ds->FieldByName("id")->AsInteger())});
            ds->RefreshRecord();
            EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 50 + record);
            auto* q = dynamic_cast<TCustomDADataSet*>(Updater(ds)->CurrentUpdateQuery());
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->Prepared(), kept);
            EXPECT_EQ(Conn->Connected(), !c.Disconnected);
            ds->Next();
        }
        auto* q = dynamic_cast<TCustomDADataSet*>(Updater(ds)->CurrentUpdateQuery());
        ds->Close();
        EXPECT_FALSE(q->Prepared());
        Conn->Connect();
    }
}

// A large value the statement hands back replaces the record's, whose field then counts as
// changed; without ReturnParams the record keeps what it had.
TEST_F(UpdateStatementTest, ALargeValueHandedBackMarksItsFieldChanged) {
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, summary VARCHAR(20), body TEXT)");
    for (const bool returnParams : {false, true}) {
        SCOPED_TRACE(returnParams ? "ReturnParams" : "without ReturnParams");
        Conn->ExecSQL("INSERT OR REPLACE INTO notes (id, summary, body) VALUES (1, 'a', 'as typed')");
        TCustomDADataSet* ds = Query("SELECT * FROM notes");
        ds->Options()->SetReturnParams(returnParams);
        ds->SetSQLUpdate("UPDATE notes SET summary = :summary, body = :body WHERE id = :OLD_id");
        // The handler supplies the body, as a server routine would.
        ds->BeforeUpdateExecute = [](TCustomDADataSet*, uint16_t, TDAParams* P) {
            auto* body = store::CreateSharedObject<store::TBlob>(false);
            body->SetAsString("from the routine");
            P->ParamByName("body")->SetAsMemoRef(body);
            body->Release();
        };
        ds->Open();
        db::TField* body = ds->FieldByName("body");
        // The mark holds while the record is written; the posted record leaves no field marked.
        bool markedWhileWritten = false;
        ds->AfterUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams*) {
            markedWhileWritten = body->Modified();
        };
        ds->Edit();
        ds->FieldByName("summary")->SetAsString("b");
        ds->Post();
        EXPECT_EQ(body->AsString(), returnParams ? "from the routine" : "as typed");
        EXPECT_EQ(markedWhileWritten, returnParams);
        EXPECT_FALSE(body->Modified());
        EXPECT_FALSE(ds->FieldByName("summary")->Modified());
        EXPECT_EQ(Column("SELECT summary || ':' || body FROM notes"), std::vector<std::string>{"b:from the routine"});
    }
}

// A parameter names its column by the field's number, or by the name of a column the dataset
// shows no field for; an old value of either comes from the record as it was.
TEST_F(UpdateStatementTest, ParametersNameColumnsByNumberOrByAColumnWithoutAField) {
    struct Case {
        const char* Name;
        const char* SQLUpdate;
        bool HideKey;
    };
    const std::vector<Case> cases = {
        {"by field number", "UPDATE sources SET kind = :3 WHERE id = :OLD_1", false},
        {"a column without a field", "UPDATE sources SET kind = :kind WHERE id = :OLD_id", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->ExecSQL("UPDATE sources SET kind = 1 WHERE id = 1");
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->SetSQLUpdate(c.SQLUpdate);
        if (c.HideKey) {
            auto* kind = rtl::Create<db::TIntegerField>(ds);
            kind->SetFieldName(u"kind");
            kind->SetDataSet(ds);
        }
        ds->Open();
        ASSERT_EQ(ds->FindField(u"id") == nullptr, c.HideKey);
        ds->Edit();
        ds->FieldByName("kind")->SetAsInteger(42);
        ds->Post();
        EXPECT_EQ(Column("SELECT id || ':' || kind FROM sources WHERE id <= 2 ORDER BY id"),
                  (std::vector<std::string>{"1:42", "2:0"}));
    }
}

// A dataset being designed writes every field of a changed record, as UpdateAllFields does.
TEST_F(UpdateStatementTest, ADatasetBeingDesignedWritesEveryField) {
    struct Case {
        const char* Name;
        bool UpdateAllFields;
        bool Designing;
        std::vector<AnsiString> Params;
    };
    const std::vector<Case> cases = {
        {"changed fields only", false, false, {"name", "Old_id"}},
        {"UpdateAllFields", true, false, {"id", "name", "kind", "Old_id"}},
        {"designing", false, true, {"id", "name", "kind", "Old_id"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ran.clear();
        TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
        ds->Options()->SetUpdateAllFields(c.UpdateAllFields);
        ds->Open();
        if (c.Designing) ds->SetDesigning(true);
        ds->Edit();
        ds->FieldByName("name")->SetAsString("edited");
        ds->Post();
        ASSERT_EQ(Ran.size(), 1u);
        EXPECT_EQ(Ran[0].Params, c.Params);
    }
}

// The row id of an insert reaches the dataset whether the updater's own statement or an update
// object's dataset wrote the row.
TEST_F(UpdateStatementTest, TheRowIdOfAnInsertReachesTheDataset) {
    for (const bool object : {false, true}) {
        SCOPED_TRACE(object ? "update object's dataset" : "own statement");
        Conn->ExecSQL("DELETE FROM sources WHERE id > 5");
        rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        if (object) {
            update->SetInsertObject(Query("INSERT INTO sources (name, kind) VALUES (:name, 7)"));
            ds->SetUpdateObject(update.get());
        }
        ds->Open();
        ds->Append();
        ds->FieldByName("name")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->LastInsertId(), 6);
    }
}

}  // namespace

namespace {

// A provider that cannot set savepoints.
class TNoSavepointsUpdater : public sqlite::TCustomLiteDataSetUpdater {
    RTL_CLASS(TNoSavepointsUpdater, sqlite::TCustomLiteDataSetUpdater)
public:
    using TCustomLiteDataSetUpdater::TCustomLiteDataSetUpdater;
    bool SupportsSavepoints() override { return false; }
};

// Without savepoints, a lock taken inside the application's transaction is given back with that
// transaction: its write never stays behind on a connection of one transaction.
TEST_F(UpdateStatementTest, WithoutSavepointsALockIsGivenBackWithItsTransaction) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->CheckDataSetService();
    ds->DataSetService()->AssignUpdater(rtl::Create<TNoSavepointsUpdater>(ds->DataSetService()));
    ds->SetName("Sources");
    ds->SetLockMode(lmPessimistic);
    ds->SetSQLLock("UPDATE sources SET name = 'locked' WHERE id = :OLD_id");
    ds->Open();
    Conn->StartTransaction();
    ds->Edit();
    ds->Cancel();
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{Utf8(u8"Архив 1")});
}

// A detail's quick refresh reads the rows of its master's record, though the detail has a field
// named like the master's: records of that master are neither dropped nor joined by others.
TEST_F(UpdateStatementTest, ADetailsQuickRefreshKeepsToItsMaster) {
    TCustomDADataSet* detail = OpenOrganisationsUnderSources().Detail;
    ASSERT_EQ(Ids(detail), (std::vector<int>{1, 2}));
    detail->Last();
    Conn->ExecSQL("DELETE FROM organisations WHERE id = 1");
    Conn->ExecSQL("UPDATE organisations SET title = 'renamed' WHERE id = 2");
    detail->RefreshQuick(true);
    EXPECT_EQ(Ids(detail), std::vector<int>{2});
    EXPECT_EQ(detail->FieldByName("title")->AsString(), "renamed");
}

}  // namespace
