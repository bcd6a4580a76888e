// The query dataset around its open, execute and close: cursors, cached changes of some kinds, a
// service that runs statements of its own, the key count, traces, the table name kept while closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetOpenTest = LiteDataSetFixture;

class TAnyCursor : public TCRCursor {
public:
    void NativeCheck() override {}
};

// A link that keeps a window of rows, as a grid does, and notes the events it hears.
class TWindowLink : public db::TDataLink {
    RTL_CLASS(TWindowLink, db::TDataLink)
public:
    void DataEvent(db::TDataEvent Event, intptr_t Info) override {
        Events.push_back(Event);
        db::TDataLink::DataEvent(Event, Info);
    }
    std::vector<db::TDataEvent> Events;
};

TEST_F(DataSetOpenTest, AScrollAfterAFetchBeforeFetchStoppedReadsTheRowsItMissed) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id", false);
    ds->SetFetchRows(2);
    int calls = 0;
    // The second block is refused once: the window is left a row short.
    ds->BeforeFetch = [&](TCustomDADataSet*, bool& Cancel) { Cancel = ++calls == 2; };
    rtl::TOwnedPtr<db::TDataSource> source(rtl::Create<db::TDataSource>(nullptr));
    source->SetDataSet(ds);
    rtl::TOwnedPtr<TWindowLink> link(rtl::Create<TWindowLink>());
    link->SetBufferCount(3);
    link->SetDataSource(source.get());
    ds->Open();
    ASSERT_EQ(calls, 2);
    EXPECT_EQ(link->RecordCount(), 2);
    ds->Next();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(link->RecordCount(), 3) << "the scroll resynced and fetched the rest of the window";
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    link->SetDataSource(nullptr);
}

TEST_F(DataSetOpenTest, SQLiteGivesNoCursorAndRefusesOneLeavingTheDatasetClosed) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    EXPECT_EQ(ds->GetCursor(), nullptr);
    rtl::TSharedRef<TCRCursor> cursor = rtl::TSharedRef<TCRCursor>::Adopt(store::CreateSharedObject<TAnyCursor>());
    ExpectMessage([&] { ds->SetCursor(cursor.get()); }, "Operation is not supported by the database");
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->GetCursor(), nullptr);
    // The statement is still the dataset's own.
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(DataSetOpenTest, CachedChangesOfSomeKindsAreSentAndTheOthersKept) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ExpectMessage([&] { ds->ApplyUpdatesOfKinds({db::ukInsert}); },
                  "Cannot perform this operation on a closed dataset");
    ds->Open();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(6);
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    ds->First();
    ds->Delete();
    ds->ApplyUpdatesOfKinds({db::ukInsert});
    auto countOf = [&](const char* SQL) {
        TCustomDADataSet* q = Query(SQL);
        q->Open();
        return q->Fields()[0]->AsInteger();
    };
    EXPECT_EQ(countOf("SELECT count(*) FROM sources WHERE id = 6"), 1);
    EXPECT_EQ(countOf("SELECT count(*) FROM sources WHERE id = 1"), 1) << "the delete waits";
    ds->ApplyUpdatesOfKinds({db::ukDelete});
    EXPECT_EQ(countOf("SELECT count(*) FROM sources WHERE id = 1"), 0);
}

TEST_F(DataSetOpenTest, CachedChangesInDisconnectedModeWithoutAutoCommitWaitForTheCommit) {
    Conn->Disconnect();
    Conn->Options()->SetDisconnectedMode(true);
    Conn->Options()->SetLocalFailover(true);
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->SetAutoCommit(false);
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("changed");
    ds->Post();
    int depth = -1;
    ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams*) { depth = Conn->OperationsStackDepth(); };
    ds->ApplyUpdates();
    EXPECT_GE(depth, 1) << "the apply is on the connection's operation stack";
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
    // The transaction the apply started holds the change, and the connection, until the commit.
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_TRUE(Conn->Connected());
    Conn->Rollback();
    TCustomDADataSet* check = Query("SELECT name FROM sources WHERE id = 1");
    check->Open();
    EXPECT_NE(check->Fields()[0]->AsString(), "changed");
}

// A service that reports a statement of its own running and hears the break.
int ServiceBreaks = 0;
bool ServiceBusy = false;

class TBusyService : public sqlite::TCustomLiteDataSetService {
    RTL_CLASS(TBusyService, sqlite::TCustomLiteDataSetService)
public:
    using TCustomLiteDataSetService::TCustomLiteDataSetService;
    bool IsExecuting() override { return ServiceBusy; }
    void BeforeBreakExec() override { ++ServiceBreaks; }
};

class TBusyServiceConnection : public litedataset::TLiteTestConnection {
    RTL_CLASS(TBusyServiceConnection, litedataset::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    const store::TDataSetServiceClass& GetDataSetServiceClass() const override { return TBusyService::StaticClass(); }
};

TEST_F(DataSetOpenTest, ExecuteAndBreakAskTheService) {
    rtl::TOwnedPtr<TBusyServiceConnection> conn(rtl::Create<TBusyServiceConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Database = Conn->Database;
    rtl::TOwnedPtr<TCustomDADataSet> ds(conn->CreateDataSet());
    ds->SetSQL("UPDATE sources SET kind = 9");
    ds->CheckConnection();
    ServiceBusy = true;
    ServiceBreaks = 0;
    EXPECT_TRUE(ds->IsExecuting());
    ds->Execute();
    EXPECT_EQ(ds->RowsAffected(), -1) << "nothing ran while the service was busy";
    ds->BreakExec();
    EXPECT_EQ(ServiceBreaks, 1);
    ServiceBusy = false;
    ds->Execute();
    EXPECT_EQ(ds->RowsAffected(), 5);
}

TEST_F(DataSetOpenTest, KeyFieldsAreCountedWhileOpen) {
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources");
    EXPECT_EQ(ds->GetKeyFieldsCount(), 0);
    ds->Open();
    EXPECT_EQ(ds->GetKeyFieldsCount(), 1);
    ds->Close();
    ds->SetKeyFields("name;id");
    ds->Open();
    EXPECT_EQ(ds->GetKeyFieldsCount(), 2);
}

TEST_F(DataSetOpenTest, PrepareAndUnprepareAreTraced) {
    rtl::TOwnedPtr<TCustomDASQLMonitor> monitor(rtl::Create<TCustomDASQLMonitor>(nullptr));
    std::vector<AnsiString> texts;
    monitor->OnSQL = [&](rtl::TObject*, const AnsiString& Text, TDATraceFlag) { texts.push_back(Text); };
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Prepare();
    ds->UnPrepare();
    auto has = [&](const char* Word) {
        for (const AnsiString& t : texts)
            if (t.find(Word) != AnsiString::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("Prepare"));
    EXPECT_TRUE(has("Unprepare"));
}

TEST_F(DataSetOpenTest, TheTableNameOfTheLastOpenIsKeptWhileClosed) {
    TCustomDADataSet* ds = Query("SELECT * FROM &tbl");
    ds->MacroByName("tbl")->SetValue("sources");
    // Closed and never opened: the name as the text has it.
    EXPECT_EQ(ds->ProviderTableName(), "&tbl");
    ds->Open();
    ds->Close();
    EXPECT_EQ(ds->ProviderTableName(), "sources");
    // A new text forgets it.
    ds->SetSQL("SELECT * FROM organisations");
    EXPECT_EQ(ds->ProviderTableName(), "organisations");
}

// A dataset that notes the data events it raises.
class TEventDataSet : public TCustomDADataSet {
    RTL_CLASS(TEventDataSet, TCustomDADataSet)
public:
    using TCustomDADataSet::TCustomDADataSet;
    std::vector<db::TDataEvent> Events;

protected:
    void NotifyDataEvent(db::TDataEvent Event, intptr_t Info) override {
        Events.push_back(Event);
        TCustomDADataSet::NotifyDataEvent(Event, Info);
    }
};

TEST_F(DataSetOpenTest, AnotherConnectionIsAPropertyChange) {
    rtl::TOwnedPtr<TEventDataSet> ds(rtl::Create<TEventDataSet>(nullptr));
    auto changes = [&] { return std::count(ds->Events.begin(), ds->Events.end(), db::dePropertyChange); };
    ds->SetConnection(Conn.get());
    EXPECT_EQ(changes(), 1);
    ds->SetConnection(Conn.get());
    EXPECT_EQ(changes(), 1) << "the same connection is no change";
    ds->SetConnection(nullptr);
    EXPECT_EQ(changes(), 2);
}

}  // namespace
