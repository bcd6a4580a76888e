// The query dataset around its open, execute and close: cursors, cached changes of some kinds, a
// service that runs statements of its own, the key count, traces, the table name kept while closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetOpenTest = LiteDataSetFixture;

// The cursor's own check accepts anything, so any refusal seen below comes from the dataset and
// not from the cursor.
class TAnyCursor : public TCRCursor {
public:
    bool NativeCheck() override { return true; }
};

// A link that keeps a window of rows, as a grid does, and notes the events it hears.
class TWindowLink : public db::TDataLink {
    RTL_CLASS(TWindowLink, db::TDataLink)
public:
    // Each event is recorded and then passed to the base link, whose handling keeps the link's
    // window and its RecordCount current.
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
    // A window of three rows is more than one fetch block of two, so the open asks for a second
    // block.
    link->SetBufferCount(3);
    link->SetDataSource(source.get());
    ds->Open();
    ASSERT_EQ(calls, 2);
    EXPECT_EQ(link->RecordCount(), 2);
    ds->Next();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(link->RecordCount(), 3) << "the scroll resynced and fetched the rest of the window";
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    // The link is unhooked from the source while both are still alive.
    link->SetDataSource(nullptr);
}

TEST_F(DataSetOpenTest, SQLiteGivesNoCursorAndRefusesOneLeavingTheDatasetClosed) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    EXPECT_EQ(ds->GetCursor(), nullptr);
    // Adopt makes the ref the holder of the newly created shared object.
    rtl::TSharedRef<TCRCursor> cursor = rtl::TSharedRef<TCRCursor>::Adopt(store::CreateSharedObject<TAnyCursor>());
    ExpectMessage([&] { ds->SetCursor(cursor.get()); }, "Operation is not supported by the database");
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->GetCursor(), nullptr);
    // The statement is still the dataset's own.
    ds->Open();
    // The reopen reads all five rows of the fixture's sources table.
    EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(DataSetOpenTest, CachedChangesOfSomeKindsAreSentAndTheOthersKept) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    // The refusal comes before anything else is checked: the dataset is not open yet.
    ExpectMessage([&] { ds->ApplyUpdatesOfKinds({db::ukInsert}); },
                  "Cannot perform this operation on a closed dataset");
    ds->Open();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(6);
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    // With ORDER BY id, First is row 1, so the cached delete targets id 1.
    ds->First();
    ds->Delete();
    ds->ApplyUpdatesOfKinds({db::ukInsert});
    // Each call opens a fresh query through the fixture and reads the first field of its only row,
    // the count.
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
    // The connection is closed before its options change, so the dataset opens under disconnected
    // mode with local failover.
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
    // -1 marks a hook that never ran, which the check of at least 1 would catch.
    int depth = -1;
    // The depth is read while the update statement runs, so it shows the stack during the apply
    // and not after it.
    ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams*) { depth = Conn->OperationsStackDepth(); };
    ds->ApplyUpdates();
    EXPECT_GE(depth, 1) << "the apply is on the connection's operation stack";
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
    // The transaction the apply started holds the change, and the connection, until the commit.
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_TRUE(Conn->Connected());
    // The rollback undoes the change the apply's transaction held, so the check reads the old
    // name.
    Conn->Rollback();
    TCustomDADataSet* check = Query("SELECT name FROM sources WHERE id = 1");
    check->Open();
    EXPECT_NE(check->Fields()[0]->AsString(), "changed");
}

// A service that reports a statement of its own running and hears the break.
int ServiceBreaks = 0;
// These are globals because the connection creates the service from its class, leaving the test no
// handle on the instance; the test sets both before use.
bool ServiceBusy = false;

class TBusyService : public sqlite::TCustomLiteDataSetService {
    RTL_CLASS(TBusyService, sqlite::TCustomLiteDataSetService)
public:
    using TCustomLiteDataSetService::TCustomLiteDataSetService;
    // The busy flag decides what the dataset is told about a statement of the service's own.
    bool IsExecuting() override { return ServiceBusy; }
    void BeforeBreakExec() override { ++ServiceBreaks; }
};

class TBusyServiceConnection : public litedataset::TLiteTestConnection {
    RTL_CLASS(TBusyServiceConnection, litedataset::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    // Every dataset this connection creates gets a TBusyService.
    const store::TDataSetServiceClass& GetDataSetServiceClass() const override { return TBusyService::StaticClass(); }
};

TEST_F(DataSetOpenTest, ExecuteAndBreakAskTheService) {
    rtl::TOwnedPtr<TBusyServiceConnection> conn(rtl::Create<TBusyServiceConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Database = Conn->Database;
    rtl::TOwnedPtr<TCustomDADataSet> ds(conn->CreateDataSet());
    ds->SetSQL("UPDATE sources SET kind = 9");
    // The dataset connects before the busy flag is raised.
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
    // The UPDATE has no WHERE, so all five rows of sources are counted.
    EXPECT_EQ(ds->RowsAffected(), 5);
}

TEST_F(DataSetOpenTest, KeyFieldsAreCountedWhileOpen) {
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources");
    EXPECT_EQ(ds->GetKeyFieldsCount(), 0);
    ds->Open();
    // Opened with no KeyFields set, the dataset counts one key field for this table.
    EXPECT_EQ(ds->GetKeyFieldsCount(), 1);
    ds->Close();
    // The list is set while closed and separated by semicolons: "name;id" gives two fields on the
    // next open.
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
    // The match is case-sensitive, so "Unprepare" does not contain "Prepare"; each word needs a
    // trace of its own.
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
    // A new text replaces the name kept from the last open.
    EXPECT_EQ(ds->ProviderTableName(), "organisations");
}

// A dataset that notes the data events it raises.
class TEventDataSet : public TCustomDADataSet {
    RTL_CLASS(TEventDataSet, TCustomDADataSet)
public:
    using TCustomDADataSet::TCustomDADataSet;
    std::vector<db::TDataEvent> Events;

protected:
    // Each event is recorded, then passed on, so the base dataset still notifies its links.
    void NotifyDataEvent(db::TDataEvent Event, intptr_t Info) override {
        Events.push_back(Event);
        TCustomDADataSet::NotifyDataEvent(Event, Info);
    }
};

TEST_F(DataSetOpenTest, AnotherConnectionIsAPropertyChange) {
    rtl::TOwnedPtr<TEventDataSet> ds(rtl::Create<TEventDataSet>(nullptr));
    // Only property-change events are counted; other events raised along the way are ignored.
    auto changes = [&] { return std::count(ds->Events.begin(), ds->Events.end(), db::dePropertyChange); };
    ds->SetConnection(Conn.get());
    EXPECT_EQ(changes(), 1);
    ds->SetConnection(Conn.get());
    EXPECT_EQ(changes(), 1) << "the same connection is no change";
    ds->SetConnection(nullptr);
    EXPECT_EQ(changes(), 2);
}

TEST_F(DataSetOpenTest, ExecuteRunsBeforeExecuteOnceWhetherOrNotRowsComeBack) {
    struct Case {
        const char* SQL;
        bool Opens;
    };
    // Both statements run in one loop; SCOPED_TRACE tags any failure with its SQL.
    for (const Case& c :
         {Case{"SELECT * FROM sources", true}, Case{"UPDATE sources SET kind = 3 WHERE id = 1", false}}) {
        SCOPED_TRACE(c.SQL);
        TCustomDADataSet* ds = Query(c.SQL);
        int calls = 0;
        ds->BeforeExecute = [&](rtl::TObject*) { ++calls; };
        ds->Execute();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ds->Active(), c.Opens);
        // After each execute the connection's count is back to zero.
        EXPECT_EQ(Conn->ConnectCount(), 0);
    }
}

// Without any monitor a dataset with Debug on still hands its statements to the dialog hook (its
// open, refresh, defaults and execute); the update machinery's own queries, whose traces are
// suppressed, hand nothing.
TEST_F(DataSetOpenTest, DebugTracesOpenAndExecuteUnlessSuppressed) {
    std::vector<AnsiString> operations;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString&, const AnsiString& Operation, const db::TParams*) {
        operations.push_back(Operation);
    };
    // The global hook is cleared when the test ends, even on failure, so no later code calls a
    // lambda that refers to this test's locals.
    rtl::TScopeExit unhook([] { SQLMonitorDialogHook = nullptr; });
    TCustomDADataSet* query = Query("SELECT * FROM sources");
    TCustomDADataSet* update = Query("UPDATE sources SET kind = 2 WHERE id = 1");
    auto run = [&] {
        query->Close();
        query->Open();
        query->Refresh();
        // A default the server evaluates is read by a statement of the dataset's own.
        query->FieldByName("kind")->SetDefaultExpression("abs(-3)");
        query->Append();
        // The server evaluates abs(-3) to 3, and the appended row gets that default.
        EXPECT_EQ(query->FieldByName("kind")->AsInteger(), 3);
        // The cancel drops the appended row, so the table is left as it was.
        query->Cancel();
        update->Execute();
    };
    for (TCustomDADataSet* ds : {query, update}) ds->SetDebug(true);
    run();
    EXPECT_EQ(operations, (std::vector<AnsiString>{"Open", "Refresh", "Select default values", "Execute"}));
    operations.clear();
    // With traces suppressed, the same run must hand nothing to the hook, although Debug is still
    // on.
    for (TCustomDADataSet* ds : {query, update}) TDBAccessUtils::SetTraceSuppressed(ds, true);
    run();
    EXPECT_TRUE(operations.empty());
}

// A statement that fails while its field information is read, or while it opens, gives back the
// connection it took: in disconnected mode the connection closes again.
TEST_F(DataSetOpenTest, AFailedFieldReadOrOpenLetsTheConnectionGo) {
    Conn->Options()->SetDisconnectedMode(true);
    // Each case is a name for SCOPED_TRACE and a call that must fail on the missing table.
    const struct {
        const char* Name;
        std::function<void(TCustomDADataSet*)> Run;
    } cases[] = {
        {"field information", [](TCustomDADataSet* ds) { ds->FieldDefs().Update(); }},
        {"open", [](TCustomDADataSet* ds) { ds->Open(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDADataSet* ds = Query("SELECT * FROM nowhere", false);
        EXPECT_ANY_THROW(c.Run(ds));
        // Both the connection's count and its connected state are checked after each failure.
        EXPECT_EQ(Conn->ConnectCount(), 0);
        EXPECT_FALSE(Conn->Connected());
    }
}

// What a provider's service and updater are asked around open, prepare, insert and close.
struct THooks {
    int ExecuteParams = 0;
    int Closes = 0;
    bool ValuesOnPrepare = false;
    bool InsertHolds = false;
    bool EditHolds = false;
    bool RefuseInsert = false;
    bool RefuseUnlock = false;
};
// This is global because the updater and service are created by the provider, not by the test.
THooks Hooks;

class THookUpdater : public sqlite::TCustomLiteDataSetUpdater {
    RTL_CLASS(THookUpdater, sqlite::TCustomLiteDataSetUpdater)
public:
    using TCustomLiteDataSetUpdater::TCustomLiteDataSetUpdater;
    // When this returns true, an insert keeps a connection of its own until it ends.
    bool InsertHoldsConnection() override { return Hooks.InsertHolds; }
    bool EditHoldsConnection() override { return Hooks.EditHolds; }
    // Throwing here refuses the insert before it starts.
    void BeforeInsert() override {
        if (Hooks.RefuseInsert) throw rtl::Exception("no insert now");
    }
    // The unlock is refused before the base unlock runs, so the record stays locked and the cancel
    // fails.
    void UnlockRecord() override {
        if (Hooks.RefuseUnlock) throw rtl::Exception("no unlock now");
        TCustomLiteDataSetUpdater::UnlockRecord();
    }
};

class THookService : public sqlite::TCustomLiteDataSetService {
    RTL_CLASS(THookService, sqlite::TCustomLiteDataSetService)
public:
    using TCustomLiteDataSetService::TCustomLiteDataSetService;
    // The service owns the updater it installs.
    void NewUpdater() override { AssignUpdater(rtl::Create<THookUpdater>(this)); }
    // A closed master: the provider supplies the link value itself.
    void BeforeExecuteParams(TDAParams* Params) override {
        ++Hooks.ExecuteParams;
        // Setting id to 2 is why the detail of a closed master reads the organisations of source
        // 2.
        if (TDAParam* p = Params->FindParam("id")) p->SetValue(Variant(2));
    }
    void AfterClose() override { ++Hooks.Closes; }
    bool WriteParamValuesOnPrepare() override { return Hooks.ValuesOnPrepare; }
};

class THookConnection : public litedataset::TLiteTestConnection {
    RTL_CLASS(THookConnection, litedataset::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    const store::TDataSetServiceClass& GetDataSetServiceClass() const override { return THookService::StaticClass(); }
};

struct HookedDataSetTest : DataSetOpenTest {
    void SetUp() override {
        DataSetOpenTest::SetUp();
        Hooks = {};
        // A second connection to the fixture's database that uses the hooked service class.
        Hooked.reset(rtl::Create<THookConnection>(nullptr));
        Hooked->SetLoginPrompt(false);
        Hooked->Database = Conn->Database;
    }
    void TearDown() override {
        // The datasets are freed before the connection that created them.
        Own.clear();
        Hooked.reset();
        DataSetOpenTest::TearDown();
    }
    TCustomDADataSet* HookedQuery(const AnsiString& SQL) {
        Own.emplace_back(Hooked->CreateDataSet());
        Own.back()->SetSQL(SQL);
        // FetchAll reads every row at open, so RecordCount gives the full count.
        Own.back()->SetFetchAll(true);
        return Own.back().get();
    }
    rtl::TOwnedPtr<THookConnection> Hooked;
    std::vector<rtl::TOwnedPtr<TCustomDADataSet>> Own;
};

TEST_F(HookedDataSetTest, ADetailOfAClosedMasterTakesItsLinkFromTheService) {
    TCustomDADataSet* master = HookedQuery("SELECT * FROM sources");
    rtl::TOwnedPtr<db::TDataSource> source(rtl::Create<db::TDataSource>(nullptr));
    source->SetDataSet(master);
    TCustomDADataSet* detail = HookedQuery("SELECT * FROM organisations");
    detail->SetMasterSource(source.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    detail->Open();
    EXPECT_EQ(Hooks.ExecuteParams, 1);
    EXPECT_EQ(detail->RecordCount(), 3) << "the organisations of source 2";
    detail->Close();
    EXPECT_EQ(Hooks.Closes, 1);
    // An open master gives the link itself.
    master->Open();
    detail->Open();
    // The master is open, so the service is not asked again and the count stays at 1.
    EXPECT_EQ(Hooks.ExecuteParams, 1);
    EXPECT_EQ(detail->RecordCount(), 2) << "the organisations of source 1";
    // The detail is unhooked before the local source is destroyed, since the detail lives on until
    // TearDown.
    detail->SetMasterSource(nullptr);
}

TEST_F(HookedDataSetTest, PrepareHandsTheValuesOverOnlyWhenTheServiceAsks) {
    for (bool values : {false, true}) {
        SCOPED_TRACE(values);
        Hooks.ValuesOnPrepare = values;
        TCustomDADataSet* ds = HookedQuery("SELECT * FROM sources WHERE kind = :kind");
        ds->ParamByName("kind")->SetValue(Variant(1));
        ds->Prepare();
        ASSERT_EQ(ds->ICommand()->ParamCount(), 1);
        const Variant v = ds->ICommand()->Params(0)->GetValue();
        // The value counts as handed over only if it is present and equals 1; an empty or null
        // value counts as not handed over.
        EXPECT_EQ(!v.IsEmpty() && !v.IsNull() && v.AsInteger() == 1, values);
        ds->UnPrepare();
    }
}

TEST_F(HookedDataSetTest, AnInsertTheUpdaterHoldsKeepsTheConnectionUntilCancelOrPost) {
    Hooks.InsertHolds = true;
    TCustomDADataSet* ds = HookedQuery("SELECT * FROM sources");
    ds->Open();
    // The count after open is the baseline that the insert adds one to.
    const int idle = Hooked->ConnectCount();
    ds->Insert();
    EXPECT_EQ(Hooked->ConnectCount(), idle + 1);
    ds->Cancel();
    EXPECT_EQ(Hooked->ConnectCount(), idle);
    ds->Append();
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    // The prepared INSERT holds the connection until the close; the insert holds it no longer.
    ds->Close();
    // Close frees the prepared INSERT's hold as well, so the count falls to zero, below idle.
    EXPECT_EQ(Hooked->ConnectCount(), 0);
    ds->Open();
    ASSERT_EQ(Hooked->ConnectCount(), idle);
    Hooks.RefuseInsert = true;
    // The refused insert must leave the dataset in browse mode, with no extra hold.
    ExpectMessage([&] { ds->Insert(); }, "no insert now");
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(Hooked->ConnectCount(), idle);
    // Six rows: the fixture's five plus the one posted above.
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "no blank row is left behind";
}

// A post the server refuses leaves the edit open: its connection is held until the edit ends, and
// given back once, whether the edit ends by a cancel or by a post that goes through.
TEST_F(HookedDataSetTest, AnEditTheServerRefusesHoldsTheConnectionUntilItEnds) {
    Hooks.InsertHolds = Hooks.EditHolds = true;
    // Triggers on both insert and update abort any row with kind 99, so the server refuses those
    // posts.
    Conn->ExecSQL(
        "CREATE TRIGGER no_99_in BEFORE INSERT ON sources WHEN NEW.kind = 99 "
        "BEGIN SELECT RAISE(ABORT, 'kind 99 refused'); END");
    Conn->ExecSQL(
        "CREATE TRIGGER no_99_up BEFORE UPDATE ON sources WHEN NEW.kind = 99 "
        "BEGIN SELECT RAISE(ABORT, 'kind 99 refused'); END");
    // Another dataset's hold, which the edits below must leave alone.
    TCustomDADataSet* keeper = HookedQuery("SELECT * FROM sources WHERE kind = 1");
    // The prepared statement holds one connection, which every count below includes.
    keeper->Prepare();
    ASSERT_EQ(Hooked->ConnectCount(), 1);
    TCustomDADataSet* ds = HookedQuery("SELECT * FROM sources ORDER BY id");
    ds->Open();

    ds->Append();
    ds->FieldByName("name")->SetAsString("new");
    ds->FieldByName("kind")->SetAsInteger(99);
    EXPECT_THROW(ds->Post(), rtl::Exception);
    // The refused post leaves the insert open, so the cancel is what ends it.
    ASSERT_EQ(ds->State(), db::dsInsert);
    ds->Cancel();

    ds->First();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(99);
    EXPECT_THROW(ds->Post(), rtl::Exception);
    ASSERT_EQ(ds->State(), db::dsEdit);
    ds->FieldByName("kind")->SetAsInteger(7);
    ds->Post();

    ds->Close();
    EXPECT_EQ(Hooked->ConnectCount(), 1) << "only the prepared dataset holds the connection";
    keeper->UnPrepare();
    EXPECT_EQ(Hooked->ConnectCount(), 0);
    TCustomDADataSet* check = HookedQuery("SELECT kind FROM sources WHERE id = 1");
    check->Open();
    // Row 1 (First under ORDER BY id) holds the 7 from the post that went through.
    EXPECT_EQ(check->FieldByName("kind")->AsInteger(), 7);
}

// An edit that ends with no cancel or post, by a close or a delete, gives its hold back; a cancel whose
// unlock fails leaves the edit open and gives the hold back once, however often it is tried.
TEST_F(HookedDataSetTest, AnEditsHoldIsGivenBackOnceHoweverTheEditEnds) {
    Hooks.InsertHolds = Hooks.EditHolds = true;
    TCustomDADataSet* keeper = HookedQuery("SELECT * FROM sources WHERE kind = 1");
    keeper->Prepare();
    TCustomDADataSet* ds = HookedQuery("SELECT * FROM sources ORDER BY id");
    ds->Open();
    const int idle = Hooked->ConnectCount();
    ASSERT_EQ(idle, 1) << "the prepared dataset's";
    for (bool insert : {false, true}) {
        // Edit and Append each take a hold on top of the idle count.
        insert ? ds->Append() : ds->Edit();
        ASSERT_EQ(Hooked->ConnectCount(), idle + 1);
        ds->Close();
        EXPECT_EQ(Hooked->ConnectCount(), idle) << insert;
        ds->Open();
    }
    // A delete in the middle of an edit ends it too.
    ds->Last();
    ds->Edit();
    ASSERT_EQ(Hooked->ConnectCount(), idle + 1);
    ds->Delete();
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(Hooked->ConnectCount(), idle + 1) << "only the prepared DELETE holds it, until the close";
    ds->Close();
    EXPECT_EQ(Hooked->ConnectCount(), idle);
    ds->Open();

    // Pessimistic locking makes the cancel go through UnlockRecord, which the hook can refuse.
    ds->SetLockMode(lmPessimistic);
    ds->Edit();
    // This is the count while the edit holds its connection, the baseline for the failed cancels.
    const int editing = Hooked->ConnectCount();
    Hooks.RefuseUnlock = true;
    ExpectMessage([&] { ds->Cancel(); }, "no unlock now");
    ASSERT_EQ(ds->State(), db::dsEdit);
    // The first failed cancel already gives the hold back, though the edit stays open.
    EXPECT_EQ(Hooked->ConnectCount(), editing - 1);
    ExpectMessage([&] { ds->Cancel(); }, "no unlock now");
    EXPECT_EQ(Hooked->ConnectCount(), editing - 1) << "given back once";
    Hooks.RefuseUnlock = false;
    // With the unlock allowed again, the cancel ends the edit without giving a second hold back.
    ds->Cancel();
    EXPECT_EQ(ds->State(), db::dsBrowse);
    ds->Close();
    keeper->UnPrepare();
    EXPECT_EQ(Hooked->ConnectCount(), 0);
}

}  // namespace
