// Editing the memory dataset through the store, the updater's record events, and cached updates
// applied, reverted, cancelled and committed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

// Records what it is asked to do, by the id of the new (or, for deletes, current) values.
class TLogUpdater : public TDataSetUpdater {
    RTL_CLASS(TLogUpdater, TDataSetUpdater)
public:
    explicit TLogUpdater(TDataSetService* Service) : TDataSetUpdater(Service) {}

    // One entry per write, as "kind:id", appended before any failure is raised, so a refused write
    // still shows here.
    std::vector<std::string> Log;
    // When not empty, every Perform call raises a database error with this text after logging.
    AnsiString FailWith;
    // Returned by BatchUpdates; when true the dataset hands records to the batch instead of
    // applying each one alone.
    bool Batch = false;
    // The batch is full after every so many records; 0: never.
    size_t FullEvery = 0;
    // Counts FlushBatch calls, that is, how often the batch ran.
    int Flushes = 0;
    std::vector<int> ResultsSeen;

    // Written into the new values of inserted rows, as a server-made key is.
    int Identity = 0;
    // Old value of name for each update, read while the updater writes the row.
    std::vector<std::string> OldNames;

    // With Identity set, the id's new value is replaced and Identity goes up, so the log shows the
    // given key: starting at 500 the first insert logs insert:500 and the next would log
    // insert:501.
    bool PerformInsert() override {
        if (Identity) DataSet()->FieldByName(std::string_view("id"))->SetNewValue(Variant(Identity++));
        return Do("insert");
    }
    bool PerformDelete() override { return Do("delete"); }
    // FindField rather than FieldByName, so datasets without a name column do not make the update
    // fail.
    bool PerformUpdate() override {
        if (TField* name = DataSet()->FindField(std::string_view("name")))
            OldNames.push_back(name->OldValue().AsAnsiString());
        return Do("update");
    }
    bool BatchUpdates() override { return Batch; }
    // Counted on Log, which every write grows by one; with FullEvery 2 the batch is full at 2, 4,
    // 6 entries. FullEvery 0 short-circuits before the modulo, so there is no division by zero.
    bool BatchFull() override { return FullEvery && Log.size() % FullEvery == 0; }
    void FlushBatch() override { ++Flushes; }

private:
    // Logs the id the dataset shows for the row being written; for deletes that is the current
    // record's id.
    bool Do(const char* what) {
        Log.push_back(std::string(what) + ":" + DataSet()->FieldByName(std::string_view("id"))->AsString());
        if (!FailWith.empty()) DatabaseError(FailWith);
        return true;
    }
};

// NewUpdater creates a TLogUpdater, which is what TEdit::Updater casts to.
class TLogService : public TDataSetService {
    RTL_CLASS(TLogService, TDataSetService)
public:
    explicit TLogService(TMemDataSet* DataSet) : TDataSetService(DataSet) {}
    void NewUpdater() override { AssignUpdater(rtl::Create<TLogUpdater>(this)); }
};

// Routes its service through TLogService, so each write goes to a TLogUpdater; ReadOnlyDataSet
// turns CanModifyRecords off for the read-only cases.
class TEditDataSet : public TMemDataSet {
    RTL_CLASS(TEditDataSet, TMemDataSet)
public:
    explicit TEditDataSet(rtl::TComponent* AOwner) : TMemDataSet(AOwner) {}
    bool ReadOnlyDataSet = false;
    const TDataSetServiceClass& GetDataSetServiceClass() const override { return TLogService::StaticClass(); }

protected:
    bool CanModifyRecords() const override { return !ReadOnlyDataSet; }
};

// The dataset owns the store through the unique_ptr handed to SetIRecordSet; Store is a borrowed
// pointer kept for reading the stored rows, and is valid as long as DS is.
struct TEdit {
    rtl::TOwnedPtr<TEditDataSet> DS;
    TRowStore* Store;

    // The people rows the tests read have ids 10, 20, 30 and so on, a first name "n1" and a qty
    // column.
    explicit TEdit(int rows, bool cached = false) : TEdit(PeopleCols(), PeopleRows(rows), cached) {}
    TEdit(std::vector<TCol> cols, std::vector<std::vector<Variant>> rows, bool cached)
        : DS(rtl::Create<TEditDataSet>(nullptr)), Store(new TRowStore(std::move(cols), std::move(rows))) {
        DS->SetIRecordSet(std::unique_ptr<TData>(Store));
        DS->SetCachedUpdates(cached);
        DS->Open();
    }
    TField* F(const char* name) const { return DS->FieldByName(std::string_view(name)); }
    // The cast holds because TEditDataSet's service creates only TLogUpdater.
    TLogUpdater& Updater() const { return static_cast<TLogUpdater&>(*DS->DataSetService()->Updater()); }
    // Column 1 is id (the store counts columns from 1). withHidden adds rows deleted in the cache
    // but not yet committed. A null id is shown as -1.
    std::vector<int> Ids(bool withHidden = false) const {
        std::vector<int> ids;
        for (const Variant& v : Store->Column(1, withHidden)) ids.push_back(v.IsNull() ? -1 : v.AsInteger());
        return ids;
    }
};

using Ids = std::vector<int>;
using Log = std::vector<std::string>;

TEST(MemDataSetEdit, InsertAppendEditPostCancelAndDeleteReachTheStore) {
    TEdit e(3);
    rtl::TOwnedPtr<TDataSource> src(rtl::Create<TDataSource>(nullptr));
    src->SetDataSet(e.DS.get());
    rtl::TOwnedPtr<TLink> link(rtl::Create<TLink>());
    link->SetDataSource(src.get());
    auto seen = [&] {
        // The log is moved out and then cleared, because a moved-from vector's contents are not
        // specified.
        Log log = std::move(link->Log);
        link->Log.clear();
        return log;
    };

    e.DS->Edit();
    e.F("name")->SetAsString("edited");
    EXPECT_EQ(e.DS->State(), dsEdit);
    // The link hears the state change, the record change and then the field change, in that order.
    EXPECT_EQ(seen(), (Log{"editing", "record", "field:name"}));
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "n1");  // not yet posted
    e.DS->Post();
    EXPECT_EQ(seen(), (Log{"browsing", "dataset"}));
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "edited");

    e.DS->Next();
    seen();
    e.DS->Insert();
    // A record being inserted has no number yet, so RecNo is 0 until the post.
    EXPECT_EQ(e.DS->RecNo(), 0);
    e.F("id")->SetAsInteger(15);
    EXPECT_EQ(seen(), (Log{"editing", "dataset", "field:id"}));
    e.DS->Post();
    EXPECT_EQ(seen(), (Log{"browsing", "dataset"}));
    // Insert puts the new row before the current one: the cursor stood on 20, so 15 lands between
    // 10 and 20 and becomes record 2.
    EXPECT_EQ(e.Ids(), (Ids{10, 15, 20, 30}));
    EXPECT_EQ(e.DS->RecNo(), 2);
    EXPECT_EQ(e.F("id")->AsInteger(), 15);
    EXPECT_EQ(e.DS->RecordCount(), 4);

    e.DS->Append();
    e.F("id")->SetAsInteger(99);
    e.DS->Post();
    EXPECT_EQ(e.Ids(), (Ids{10, 15, 20, 30, 99}));
    // Append adds at the end: 99 follows the four rows and becomes record 5.
    EXPECT_EQ(e.DS->RecNo(), 5);

    // Cancelled changes never reach the store or the updater.
    e.DS->Edit();
    e.F("id")->SetAsInteger(1000);
    e.DS->Cancel();
    // The cancel restores the stored value, 99, in the buffer; the store and the updater never saw
    // 1000.
    EXPECT_EQ(e.F("id")->AsInteger(), 99);
    e.DS->Insert();
    e.F("id")->SetAsInteger(1001);
    seen();
    e.DS->Cancel();
    EXPECT_EQ(seen(), (Log{"browsing", "dataset"}));
    EXPECT_EQ(e.Ids(), (Ids{10, 15, 20, 30, 99}));

    // Record 3 of 10, 15, 20, 30, 99 is id 20; after the delete the cursor moves to the next row,
    // 30, and the count stays 4.
    e.DS->SetRecNo(3);
    seen();
    e.DS->Delete();
    EXPECT_EQ(seen(), (Log{"dataset"}));
    EXPECT_EQ(e.Ids(), (Ids{10, 15, 30, 99}));
    EXPECT_EQ(e.F("id")->AsInteger(), 30);
    EXPECT_EQ(e.DS->RecordCount(), 4);

    // Without cached updates each post and delete reaches the updater at once, in the order made;
    // the two cancels are missing from the log.
    EXPECT_EQ(e.Updater().Log, (Log{"update:10", "insert:15", "insert:99", "delete:20"}));
    link->SetDataSource(nullptr);
}

// Delete on a record being inserted drops only the new record: no stored record goes, neither the
// one the cursor stood on nor its neighbours, and the updater is asked nothing.
TEST(MemDataSetEdit, DeleteOfARecordBeingInsertedDropsOnlyTheNewRecord) {
    for (bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "insert");
        TEdit e(4);
        e.DS->SetRecNo(2);
        if (append)
            e.DS->Append();
        else
            e.DS->Insert();
        e.F("id")->SetAsInteger(15);
        e.DS->Delete();
        EXPECT_EQ(e.DS->State(), dsBrowse);
        EXPECT_EQ(e.Ids(), (Ids{10, 20, 30, 40}));
        EXPECT_EQ(e.DS->RecordCount(), 4);
        // Back on a stored record: the one it left, or for an append the last.
        EXPECT_EQ(e.F("id")->AsInteger(), append ? 40 : 20);
        EXPECT_EQ(e.Updater().Log, Log{});
    }
}

TEST(DataSetService, DefaultFieldClassesAndUpdater) {
    rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
    // Creates the service on demand; a plain TMemDataSet gets the default service and updater.
    ds->CheckDataSetService();
    TDataSetService* service = ds->DataSetService();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(service->Updater(), nullptr);
    EXPECT_EQ(service->Updater()->DataSet(), ds.get());
    struct Case {
        TFieldType Type;
        const char* Class;
    };
    const Case cases[] = {
        {ftString, "TStringField"},
        {ftFixedChar, "TStringField"},
        {ftOraInterval, "TStringField"},
        {ftSmallint, "TSmallintField"},
        {ftWord, "TWordField"},
        {ftAutoInc, "TAutoIncField"},
        {ftBCD, "TBCDField"},
        {ftFMTBcd, "TFMTBCDField"},
        {ftDate, "TDateField"},
        {ftTypedBinary, "TBlobField"},
        {ftOraBlob, "TBlobField"},
        {ftOraClob, "TMemoField"},
        {ftGraphic, "TGraphicField"},
        {ftFixedWideChar, "TWideStringField"},
        {ftLargeint, "TLargeintField"},
        {ftArray, "TArrayField"},
        {ftDataSet, "TDataSetField"},
        {ftVariant, "TVariantField"},
        {ftIDispatch, "TIDispatchField"},
        {ftGuid, "TGuidField"},
        {ftOraTimeStamp, "TSQLTimeStampField"},
        {ftWideMemo, "TWideMemoField"},
    };
    for (const Case& c : cases) {
        TFieldClass cls = service->GetFieldClass(c.Type);
        ASSERT_NE(cls, nullptr) << c.Class;
        EXPECT_STREQ(cls->ClassName(), c.Class);
        // The dataset's own lookup answers with the same class as the service.
        EXPECT_EQ(ds->FieldClassFor(c.Type), cls);
    }
    // Unknown and cursor types have no field class and give nullptr.
    EXPECT_EQ(service->GetFieldClass(ftUnknown), nullptr);
    EXPECT_EQ(service->GetFieldClass(ftCursor), nullptr);
    // Each call must raise EAssertionFailed from unit "MemDS": an updater built without a service,
    // and the two operations the base service leaves open.
    const std::function<void()> assertions[] = {
        [] { rtl::Create<TDataSetUpdater>(static_cast<TDataSetService*>(nullptr)); },
        // The base provides neither of its two open operations.
        [service] { service->UnimplementedOperation1(); },
        [service] { service->UnimplementedOperation2(); },
    };
    for (const auto& call : assertions) {
        try {
            call();
            // Reached only when the call returns without throwing.
            ADD_FAILURE();
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Text(), "Assertion failure");
            EXPECT_EQ(e.Unit(), "MemDS");
        }
    }
    // The failed assertions leave the service's updater in place.
    EXPECT_NE(service->Updater(), nullptr);
}

TEST(MemDataSetEdit, InsertIntoAnEmptyDataSet) {
    TEdit e(0);
    e.DS->Insert();
    e.F("id")->SetAsInteger(7);
    e.F("name")->SetAsString("only");
    e.DS->Post();
    EXPECT_EQ(e.Ids(), (Ids{7}));
    EXPECT_EQ(e.DS->RecordCount(), 1);
    // The first row of an empty store becomes record 1 once posted.
    EXPECT_EQ(e.DS->RecNo(), 1);
    EXPECT_EQ(e.F("name")->AsString(), "only");
}

// An updater error leaves the stored row as it was and the dataset in its editing state.
TEST(MemDataSetEdit, UpdaterErrorLeavesTheStoreAndTheEditState) {
    TEdit e(3);
    e.Updater().FailWith = "server said no";

    e.DS->Edit();
    e.F("name")->SetAsString("changed");
    // The post fails with the updater's text, while the edit and its value stay in the buffer and
    // the store keeps "n1".
    EXPECT_EQ(ErrorOf([&] { e.DS->Post(); }), "server said no");
    EXPECT_EQ(e.DS->State(), dsEdit);
    EXPECT_EQ(e.F("name")->AsString(), "changed");
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "n1");
    e.DS->Cancel();
    EXPECT_EQ(e.F("name")->AsString(), "n1");

    e.DS->Append();
    e.F("id")->SetAsInteger(40);
    // A refused insert keeps the dataset in insert state and adds no row to the store.
    EXPECT_EQ(ErrorOf([&] { e.DS->Post(); }), "server said no");
    EXPECT_EQ(e.DS->State(), dsInsert);
    EXPECT_EQ(e.Ids(), (Ids{10, 20, 30}));
    e.DS->Cancel();

    e.DS->First();
    // A refused delete leaves all three rows and the count.
    EXPECT_EQ(ErrorOf([&] { e.DS->Delete(); }), "server said no");
    EXPECT_EQ(e.Ids(), (Ids{10, 20, 30}));
    EXPECT_EQ(e.DS->RecordCount(), 3);

    // Once the server agrees the same post goes through.
    e.Updater().FailWith.clear();
    e.DS->Edit();
    e.F("name")->SetAsString("changed");
    e.DS->Post();
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "changed");
}

// With LocalUpdate on, the store changes but the updater is never called.
TEST(MemDataSetEdit, LocalUpdateChangesOnlyTheStore) {
    TEdit e(2);
    e.DS->SetLocalUpdate(true);
    e.DS->Edit();
    e.F("name")->SetAsString("local");
    e.DS->Post();
    e.DS->Append();
    e.F("id")->SetAsInteger(3);
    e.DS->Post();
    e.DS->First();
    e.DS->Delete();
    EXPECT_TRUE(e.Updater().Log.empty());
    // Deleting the first row (10) after the append leaves 20 and 3.
    EXPECT_EQ(e.Ids(), (Ids{20, 3}));

    // PerformPost is the same guarded route, and keeps the dataset's Modified flag.
    e.DS->Edit();
    e.F("name")->SetAsString("x");
    ASSERT_TRUE(e.DS->Modified());
    // PerformPost writes the row but leaves the dataset's Modified flag set; under LocalUpdate it
    // skips the updater, and once that is off it sends update:20, the row the cursor stood on
    // after the delete.
    e.DS->PerformPost();
    EXPECT_TRUE(e.DS->Modified());
    EXPECT_TRUE(e.Updater().Log.empty());
    e.DS->SetLocalUpdate(false);
    e.DS->PerformPost();
    EXPECT_TRUE(e.DS->Modified());
    EXPECT_EQ(e.Updater().Log, (Log{"update:20"}));
    e.DS->Cancel();
}

TEST(MemDataSetEdit, RefusedWrites) {
    // The sixth descriptor value marks name read-only.
    TEdit e({{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20, false, true}}, {{Variant(1), Variant(AnsiString("a"))}},
            false);
    struct Case {
        const char* What;
        std::function<void()> Act;
        const char* Text;
    };
    // The cases run in order on the same dataset: the second leaves it in edit state, so the third
    // cancels first, and the third leaves ReadOnlyDataSet set for the rest.
    const Case cases[] = {
        {"write in browse state", [&] { e.F("id")->SetAsInteger(2); }, "Dataset not in edit or insert mode"},
        {"write a read-only field",
         [&] {
             e.DS->Edit();
             e.F("name")->SetAsString("b");
         },
         "Field 'name' cannot be modified"},
        {"delete from a read-only dataset",
         [&] {
             e.DS->Cancel();
             e.DS->ReadOnlyDataSet = true;
             e.DS->Delete();
         },
         "Cannot modify a read-only dataset"},
        {"apply outside cached mode", [&] { e.DS->ApplyUpdates(); }, "Not in cached update mode"},
        {"commit outside cached mode", [&] { e.DS->CommitUpdates(); }, "Not in cached update mode"},
        {"revert outside cached mode", [&] { e.DS->RevertRecord(); }, "Not in cached update mode"},
        {"cancel updates outside cached mode", [&] { e.DS->CancelUpdates(); }, "Not in cached update mode"},
        {"switch cached mode while open", [&] { e.DS->SetCachedUpdates(true); },
         "Cannot perform this operation on an open dataset"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.Act), c.Text) << c.What;
    // None of the refused calls reached the store.
    EXPECT_EQ(e.Ids(), (Ids{1}));
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "a");
}

TEST(MemDataSetEdit, RequiredFieldsAreCheckedBeforeTheStore) {
    for (bool option : {true, false}) {
        SCOPED_TRACE(option);
        rtl::TOwnedPtr<TEditDataSet> ds(rtl::Create<TEditDataSet>(nullptr));
        // The fifth descriptor value marks id as required in the store.
        auto* store = new TRowStore({{u"id", mdtInt32, 4, 0, true}, {u"name", mdtString, 11, 10}}, {});
        ds->SetIRecordSet(std::unique_ptr<TData>(store));
        ds->SetRequiredFieldsOption(option);
        ds->Open();
        // The store's required mark reaches the field def only when the option is on; off, a post
        // with a null id goes through and the store gets one row.
        EXPECT_EQ(ds->FieldDefs()[0]->Required(), option);
        ds->Append();
        ds->FieldByName(std::string_view("name"))->SetAsString("x");
        EXPECT_EQ(ErrorOf([&] { ds->Post(); }), option ? "Field 'id' must have a value" : "");
        EXPECT_EQ(ds->State(), option ? dsInsert : dsBrowse);
        EXPECT_EQ(store->Column(1).size(), option ? 0u : 1u);
    }
}

TEST(MemDataSetEdit, DefaultExpressionsOfNewRecords) {
    TEdit e({{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}, {u"code", mdtString, 11, 10, false, true}}, {}, false);
    struct Case {
        const char* Field;
        const char* Expression;
        const char* Value;
    };
    // The doubled quote inside a quoted default reads as a single quote.
    const Case cases[] = {
        {"name", "'it''s here'", "it's here"},
        {"id", "42", "42"},
        {"code", "'ro'", "ro"},  // read-only fields take their defaults too
    };
    for (const Case& c : cases) e.F(c.Field)->SetDefaultExpression(c.Expression);
    e.DS->Append();
    for (const Case& c : cases) EXPECT_EQ(e.F(c.Field)->AsString(), c.Value) << c.Expression;
    // The flag is set only while Append assigns the defaults, and is clear once it returns.
    EXPECT_FALSE(e.DS->AssigningDefaults());
    e.DS->Post();
    // Column 3 is code, so the read-only field's default reaches the store with the post.
    EXPECT_EQ(e.Store->Column(3)[0].AsAnsiString(), "ro");
}

// The fourth descriptor value is the digit count and the seventh the scale: 5 digits give ±99999;
// 6 digits with scale 2 give 10^4 - 10^-2 = 9999.99; 12 digits give 999999999999.
TEST(MemDataSetEdit, NumberRangesFromDescriptorLengths) {
    rtl::TOwnedPtr<TEditDataSet> ds(rtl::Create<TEditDataSet>(nullptr));
    ds->SetIRecordSet(std::unique_ptr<TData>(new TRowStore({{u"n", mdtInt32, 4, 5},
                                                            {u"f", mdtFloat, 8, 6, false, false, 2},
                                                            {u"big", mdtInt64, 8, 12},
                                                            {u"wide", mdtInt32, 4, 10}},
                                                           {})));
    ds->SetNumberRangeOption(true);
    ds->Open();
    auto* n = static_cast<TIntegerField*>(ds->FieldByName(std::string_view("n")));
    EXPECT_EQ(n->MaxValue(), 99999);
    EXPECT_EQ(n->MinValue(), -99999);
    auto* f = static_cast<TFloatField*>(ds->FieldByName(std::string_view("f")));
    EXPECT_DOUBLE_EQ(f->MaxValue(), 1e4 - 1e-2);
    EXPECT_DOUBLE_EQ(f->MinValue(), -(1e4 - 1e-2));
    EXPECT_EQ(f->Precision(), 6);
    auto* big = static_cast<TLargeintField*>(ds->FieldByName(std::string_view("big")));
    EXPECT_EQ(big->MaxValue(), 999999999999LL);
    // Ten digits do not fit an integer field: its own limits stay.
    auto* wide = static_cast<TIntegerField*>(ds->FieldByName(std::string_view("wide")));
    // Ten nines exceed the 32-bit range, so no limits are set and both stay 0.
    EXPECT_EQ(wide->MaxValue(), 0);
    EXPECT_EQ(wide->MinValue(), 0);
}

TEST(MemDataSetEdit, NewRecordOldValuesAndUpdateStatus) {
    TEdit e(2, true);
    EXPECT_EQ(e.DS->UpdateStatus(), usUnmodified);
    e.DS->Edit();
    e.F("name")->SetAsString("new");
    EXPECT_EQ(e.F("name")->OldValue().AsAnsiString(), "n1");
    e.DS->Post();
    EXPECT_EQ(e.DS->UpdateStatus(), usModified);
    // In cached mode the old value remains the stored "n1" after the post, since the change is
    // only cached.
    EXPECT_EQ(e.F("name")->OldValue().AsAnsiString(), "n1");
    EXPECT_EQ(e.F("name")->AsString(), "new");

    e.DS->Insert();
    EXPECT_EQ(e.DS->RecNo(), 0);
    EXPECT_EQ(e.DS->UpdateStatus(), usInserted);
    e.F("id")->SetAsInteger(5);
    // A new record has no old values: each field's OldValue is null.
    for (const char* n : {"id", "name", "qty"}) EXPECT_TRUE(e.F(n)->OldValue().IsNull()) << n;
    e.DS->Post();
    EXPECT_EQ(e.DS->UpdateStatus(), usInserted);
    EXPECT_TRUE(e.DS->UpdatesPending());
    // Cached posts wait for an apply, so the updater is not called.
    EXPECT_TRUE(e.Updater().Log.empty());
}

TEST(MemDataSetEdit, CachedUpdatesAppliedThenCommitted) {
    TEdit e(4, true);
    e.DS->Edit();
    e.F("name")->SetAsString("edited");
    e.DS->Post();
    // Record 3 is id 30; its delete hides it from Ids() but Ids(true) still shows it.
    e.DS->SetRecNo(3);
    e.DS->Delete();
    e.DS->Append();
    e.F("id")->SetAsInteger(50);
    e.DS->Post();
    EXPECT_EQ(e.DS->RecordCount(), 4);
    EXPECT_EQ(e.Ids(), (Ids{10, 20, 40, 50}));
    EXPECT_EQ(e.Ids(true), (Ids{10, 20, 30, 40, 50}));
    EXPECT_TRUE(e.DS->UpdatesPending());
    EXPECT_TRUE(e.Updater().Log.empty());

    e.DS->SetRecNo(2);
    e.DS->ApplyUpdates();
    // The apply writes the cached changes in row order, whatever order they were made in.
    EXPECT_EQ(e.Updater().Log, (Log{"update:10", "delete:30", "insert:50"}));
    EXPECT_FALSE(e.DS->UpdatesPending());
    EXPECT_EQ(e.F("id")->AsInteger(), 20);  // the position survives
    // The applied delete stays hidden in the store until the commit.
    EXPECT_EQ(e.Ids(true), (Ids{10, 20, 30, 40, 50}));

    e.DS->CommitUpdates();
    EXPECT_EQ(e.Ids(true), (Ids{10, 20, 40, 50}));
    e.DS->First();
    EXPECT_EQ(e.DS->UpdateStatus(), usUnmodified);
    // After the commit the applied value becomes the record's base, so OldValue is the new name.
    EXPECT_EQ(e.F("name")->OldValue().AsAnsiString(), "edited");
    // The commit writes nothing new: every change was already applied.
    EXPECT_EQ(e.Updater().Log.size(), 3u);
}

// The updater sees old and new values of the row it writes and may give new values back.
TEST(MemDataSetEdit, UpdaterReadsOldValuesAndWritesNewOnes) {
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "direct");
        TEdit e(2, cached);
        e.Updater().Identity = 500;
        e.DS->Edit();
        e.F("name")->SetAsString("renamed");
        e.DS->Post();
        e.DS->Append();
        e.F("name")->SetAsString("new row");
        e.DS->Post();
        if (cached) e.DS->ApplyUpdates();
        EXPECT_EQ(e.Updater().OldNames, (Log{"n1"}));
        // Whether written at once or by the apply, the inserted row takes the updater's key 500.
        EXPECT_EQ(e.Updater().Log, (Log{"update:10", "insert:500"}));
        EXPECT_EQ(e.Ids(), (Ids{10, 20, 500}));
        e.DS->Last();
        EXPECT_EQ(e.F("id")->AsInteger(), 500);
        EXPECT_EQ(e.F("name")->AsString(), "new row");
    }
}

TEST(MemDataSetEdit, ApplyUpdatesOfChosenKinds) {
    TEdit e(3, true);
    e.DS->Edit();
    e.F("name")->SetAsString("x");
    e.DS->Post();
    e.DS->Last();
    e.DS->Delete();
    // Only the delete is written; the modified row stays cached until the full apply.
    e.DS->ApplyUpdatesOfKinds(TUpdateKinds{db::ukDelete});
    EXPECT_EQ(e.Updater().Log, (Log{"delete:30"}));
    EXPECT_TRUE(e.DS->UpdatesPending());
    e.DS->ApplyUpdates();
    EXPECT_EQ(e.Updater().Log, (Log{"delete:30", "update:10"}));
    EXPECT_FALSE(e.DS->UpdatesPending());
}

TEST(MemDataSetEdit, OnUpdateRecordDecidesWithoutTheUpdater) {
    struct Case {
        TUpdateAction Action;
        const char* Error;
        bool Pending;
        uint8_t Result;
    };
    const Case cases[] = {
        {uaApplied, "", false, urApplied},
        {uaSkip, "", true, urSkip},
        {uaFail, "Update failed", true, urNone},
        {uaAbort, "", true, urNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        TEdit e(2, true);
        e.DS->Edit();
        e.F("name")->SetAsString("x");
        e.DS->Post();
        int calls = 0;
        // The handler sets the action itself, so the updater is never called; uaApplied clears the
        // change, uaSkip keeps it, uaFail raises "Update failed", and uaAbort ends the apply
        // without a message.
        e.DS->OnUpdateRecord = [&](TDataSet*, TUpdateKind kind, TUpdateAction& action) {
            ++calls;
            EXPECT_EQ(kind, db::ukModify);
            action = c.Action;
        };
        bool aborted = false;
        std::string error;
        try {
            e.DS->ApplyUpdates();
        } catch (const rtl::EAbort&) {
            aborted = true;
        } catch (const rtl::Exception& ex) {
            error = ex.Message();
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(aborted, c.Action == uaAbort);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(e.Updater().Log.empty());
        EXPECT_EQ(e.DS->UpdatesPending(), c.Pending);
        EXPECT_EQ(e.DS->State(), dsBrowse);
        e.DS->First();
        // UpdateResult is checked only for the runs that neither failed nor aborted.
        if (c.Error[0] == 0 && c.Action != uaAbort) {
            EXPECT_EQ(e.DS->UpdateResult(), c.Result);
        }
    }
}

TEST(MemDataSetEdit, OnUpdateErrorDecidesOnUpdaterErrors) {
    struct Case {
        TUpdateAction Action;
        const char* Error;
        bool Pending;
    };
    const Case cases[] = {{uaSkip, "", true}, {uaApplied, "", false}, {uaFail, "locked", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        TEdit e(2, true);
        e.DS->Append();
        e.F("id")->SetAsInteger(3);
        e.DS->Post();
        e.Updater().FailWith = "locked";
        std::string seen;
        // The updater's error comes here first, and the action the handler sets decides: skip
        // keeps the change pending, applied clears it, fail passes "locked" on to the caller.
        e.DS->OnUpdateError = [&](TDataSet*, EDatabaseError& E, TUpdateKind kind, TUpdateAction& action) {
            seen = E.Message();
            EXPECT_EQ(kind, db::ukInsert);
            action = c.Action;
        };
        EXPECT_EQ(ErrorOf([&] { e.DS->ApplyUpdates(); }), c.Error);
        EXPECT_EQ(seen, "locked");
        EXPECT_EQ(e.DS->UpdatesPending(), c.Pending);
        // In every case the new row 3 stays visible.
        EXPECT_EQ(e.Ids(), (Ids{10, 20, 3}));
    }
    // Without a handler the updater's error reaches the caller.
    TEdit e(1, true);
    e.DS->Delete();
    e.Updater().FailWith = "gone";
    EXPECT_EQ(ErrorOf([&] { e.DS->ApplyUpdates(); }), "gone");
    EXPECT_TRUE(e.DS->UpdatesPending());
}

TEST(MemDataSetEdit, BatchedUpdatesFlushOnTheLastRecord) {
    TEdit e(3, true);
    e.Updater().Batch = true;
    for (int i = 0; i < 3; ++i) {
        e.DS->SetRecNo(i + 1);
        e.DS->Edit();
        e.F("qty")->SetAsInteger(50 + i);
        e.DS->Post();
    }
    e.DS->ApplyUpdates();
    EXPECT_EQ(e.Updater().Log, (Log{"update:10", "update:20", "update:30"}));
    // Three records go into the batch and it runs once, when the last record is reached.
    EXPECT_EQ(e.Updater().Flushes, 1);
    EXPECT_FALSE(e.DS->UpdatesPending());
    for (int r = 1; r <= 3; ++r) {
        e.DS->SetRecNo(r);
        EXPECT_EQ(e.DS->UpdateResult(), urApplied) << r;
    }
}

// A batched record waits (action 6) until the batch is full or the record is the last one; then
// the batch runs and the record counts as applied.
TEST(MemDataSetEdit, BatchedRecordsWaitForTheLastRecordOrAFullBatch) {
    TEdit e(1, true);
    TLogUpdater& u = e.Updater();
    u.Batch = true;
    u.FullEvery = 2;
    struct Step {
        bool Last;
        int Action;
        int Flushes;
    };
    // Trace with FullEvery 2: call 1 has one log entry and is not last, so it waits with no flush;
    // call 2 fills the batch (2 entries), so it flushes and counts as applied; call 3 waits; calls
    // 4 and 5 are last, so each flushes.
    const Step steps[] = {
        {false, 6, 0}, {false, uaApplied, 1}, {false, 6, 1}, {true, uaApplied, 2}, {true, uaApplied, 3}};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        TUpdateAction action = uaFail;
        // Calls the updater directly for the single record; each call also logs one write.
        u.ApplyRecord(db::ukModify, action, s.Last);
        EXPECT_EQ(static_cast<int>(action), s.Action);
        EXPECT_EQ(u.Flushes, s.Flushes);
    }
    EXPECT_EQ(u.Log.size(), 5u);
}

TEST(MemDataSetEdit, RevertRecordAndCancelUpdates) {
    TEdit e(3, true);
    e.DS->Edit();
    e.F("name")->SetAsString("changed");
    e.DS->Post();
    // Reverting a modified row brings back its stored values and status.
    e.DS->RevertRecord();
    EXPECT_EQ(e.F("name")->AsString(), "n1");
    EXPECT_EQ(e.DS->UpdateStatus(), usUnmodified);
    EXPECT_FALSE(e.DS->UpdatesPending());

    e.DS->Append();
    e.F("id")->SetAsInteger(40);
    e.DS->Post();
    // Reverting an inserted row removes it altogether, even from the hidden rows.
    e.DS->RevertRecord();
    EXPECT_EQ(e.Ids(true), (Ids{10, 20, 30}));
    EXPECT_EQ(e.DS->RecordCount(), 3);

    // A revert while editing drops the edit first.
    e.DS->First();
    e.DS->Edit();
    e.F("name")->SetAsString("pending");
    // A revert in edit state cancels the edit and leaves the dataset browsing.
    e.DS->RevertRecord();
    EXPECT_EQ(e.DS->State(), dsBrowse);
    EXPECT_EQ(e.F("name")->AsString(), "n1");

    e.DS->Edit();
    e.F("name")->SetAsString("a");
    e.DS->Post();
    e.DS->Last();
    e.DS->Delete();
    e.DS->Append();
    e.F("id")->SetAsInteger(60);
    e.DS->Post();
    EXPECT_EQ(e.Ids(), (Ids{10, 20, 60}));
    // CancelUpdates undoes the edit, the delete of 30 and the insert of 60 together, without
    // calling the updater.
    e.DS->CancelUpdates();
    EXPECT_EQ(e.Ids(true), (Ids{10, 20, 30}));
    EXPECT_EQ(e.DS->RecordCount(), 3);
    e.DS->First();
    EXPECT_EQ(e.F("name")->AsString(), "n1");
    EXPECT_FALSE(e.DS->UpdatesPending());
    EXPECT_TRUE(e.Updater().Log.empty());
}

TEST(MemDataSetEdit, MemoEditsAreCancelledOrKept) {
    TEdit e({{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
            {{Variant(1), Variant(AnsiString("original"))}, {Variant(2), Variant::Null()}}, false);
    TField* note = e.F("note");
    auto text = [&] { return e.DS->GetBlobOfField(note)->GetAsString(); };
    e.DS->Edit();
    e.DS->GetBlobOfField(note)->SetAsString("rewritten");
    EXPECT_EQ(text(), "rewritten");
    e.DS->Cancel();
    EXPECT_EQ(text(), "original");
    // A cancelled memo edit never reaches the store.
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "original");

    e.DS->Edit();
    e.DS->GetBlobOfField(note)->SetAsString("kept");
    e.DS->Post();
    EXPECT_EQ(e.Store->Column(2)[0].AsAnsiString(), "kept");
    EXPECT_EQ(text(), "kept");
    // The mark lasts for the post alone.
    EXPECT_FALSE(note->Modified());

    // A new record's blob goes away with a cancelled insert, and with a close in the middle.
    e.DS->Append();
    e.DS->GetBlobOfField(note)->SetAsString("dropped");
    e.DS->Cancel();
    EXPECT_EQ(e.DS->RecordCount(), 2);
    e.DS->Append();
    e.DS->GetBlobOfField(note)->SetAsString("dropped too");
    e.DS->Close();
    e.DS->Open();
    // A close in the middle of an append drops the new record, so the reopened dataset still
    // counts two rows.
    EXPECT_EQ(e.DS->RecordCount(), 2);

    // A failing OnNewRecord drops the new record and its blob.
    e.DS->OnNewRecord = [](TDataSet*) { DatabaseError("no new rows today"); };
    // The error from OnNewRecord ends the append: the dataset is browsing again with two rows.
    EXPECT_EQ(ErrorOf([&] { e.DS->Append(); }), "no new rows today");
    EXPECT_EQ(e.DS->State(), dsBrowse);
    EXPECT_EQ(e.DS->RecordCount(), 2);
}

// Buffers of a forward-only dataset hold their own references to heap values and blobs; editing
// must still start from the stored values and leave every reference balanced.
TEST(MemDataSetEdit, BuffersHoldingReferencesEditLikeOthers) {
    rtl::TOwnedPtr<TEditDataSet> ds(rtl::Create<TEditDataSet>(nullptr));
    auto* store = new TRowStore(
        {{u"id", mdtInt32, 4}, {u"name", mdtExtString, PointerSlotSize, 20}, {u"note", mdtMemo, PointerSlotSize}},
        {{Variant(1), Variant(AnsiString("heap one")), Variant(AnsiString("memo one"))},
         {Variant(2), Variant(AnsiString("heap two")), Variant(AnsiString("memo two"))}});
    ds->SetIRecordSet(std::unique_ptr<TData>(store));
    // Must be set before Open so that the buffers take their own references.
    ds->SetBuffersHoldReferences(true);
    ds->Open();
    TField* name = ds->FieldByName(std::string_view("name"));
    TField* note = ds->FieldByName(std::string_view("note"));
    EXPECT_EQ(name->AsString(), "heap one");

    ds->Edit();
    // The edit starts from the stored heap value and memo, not from an empty buffer.
    EXPECT_EQ(name->AsString(), "heap one");
    EXPECT_EQ(ds->GetBlobOfField(note)->GetAsString(), "memo one");
    name->SetAsString("changed");
    ds->Post();
    EXPECT_EQ(name->AsString(), "changed");
    EXPECT_EQ(store->Column(2)[0].AsAnsiString(), "changed");
    // Only the changed name is written; the memo keeps its stored text.
    EXPECT_EQ(store->Column(3)[0].AsAnsiString(), "memo one");

    ds->Next();
    ds->Edit();
    name->SetAsString("dropped");
    ds->Cancel();
    // The cancel brings back the stored "heap two" and leaves the store as it was.
    EXPECT_EQ(name->AsString(), "heap two");
    EXPECT_EQ(store->Column(2)[1].AsAnsiString(), "heap two");
    ds->Close();
}

TEST(MemDataSetEdit, NewDetailRecordTakesTheMasterValues) {
    TEdit master({{u"id", mdtInt32, 4}, {u"kind", mdtString, 11, 10}}, {{Variant(7), Variant(AnsiString("book"))}},
                 false);
    rtl::TOwnedPtr<TDataSource> src(rtl::Create<TDataSource>(nullptr));
    src->SetDataSet(master.DS.get());
    TEdit detail({{u"ref", mdtInt32, 4}, {u"kind", mdtString, 11, 10}, {u"ro", mdtInt32, 4, 0, false, true}}, {},
                 false);
    detail.DS->SetMasterSource(src.get());
    // Master and detail fields pair up by position: id to ref, kind to missing, id to ro.
    detail.DS->SetMasterFields(u"id;kind;id");
    detail.DS->SetDetailFields(u"ref;missing;ro");
    detail.DS->Append();
    EXPECT_EQ(detail.F("ref")->AsInteger(), 7);
    // The pair whose detail field is missing is skipped, so kind gets no master value; ro is
    // read-only and is not filled either.
    EXPECT_TRUE(detail.F("kind")->IsNull());
    EXPECT_TRUE(detail.F("ro")->IsNull());
    // The new fields apply to the next new record, not to the one being inserted.
    detail.DS->SetDetailFields(u"ref;kind");
    detail.DS->Cancel();
    detail.DS->Append();
    EXPECT_EQ(detail.F("kind")->AsString(), "book");
    detail.DS->Cancel();
    detail.DS->SetMasterSource(nullptr);
}

}  // namespace

namespace {

TEST(MemDataSetEdit, FieldBytesReadTheRecordOfEachState) {
    // A reader comparing bytes sees what the field reads in every state around an edit.
    TFixture data({{u"id", mdtInt32, 4}, {u"v", mdtFloat, 8}, {u"name", mdtString, 11, 10}},
                  {{Variant(1), Variant(1.5), Variant("a")}, {Variant(2), Variant::Null(), Variant("b")}});
    data.DS->Open();
    TField* v = data.F("v");
    TDataSet::TFieldBytes place;
    // A string field gives no byte place, so FieldBytes returns false.
    EXPECT_FALSE(data.DS->FieldBytes(data.F("name"), place)) << "text is not kept as a plain number";
    ASSERT_TRUE(data.DS->FieldBytes(v, place));
    EXPECT_EQ(place.Size, 8);
    // Reads the bytes of the record the dataset shows now: "none" without a record, "null" when
    // its null byte is 1, else the double's first four characters, e.g. 1.5 gives "1.500000" and
    // so "1.50".
    auto seen = [&]() -> std::string {
        const uint8_t* rec = data.DS->FieldBytesRecord();
        if (!rec) return "none";
        if (rec[place.NullFlag] == 1) return "null";
        double d;
        std::memcpy(&d, rec + place.Offset, sizeof d);
        return std::to_string(d).substr(0, 4);
    };
    EXPECT_EQ(seen(), "1.50") << "browse";
    data.DS->Edit();
    v->SetAsFloat(2.25);
    EXPECT_EQ(seen(), "2.25") << "edit";
    data.DS->Post();
    EXPECT_EQ(seen(), "2.25") << "browse after the post";
    data.DS->Next();
    EXPECT_EQ(seen(), "null") << "a null value";
    data.DS->Append();
    // A new record shows its own buffer, whose value starts null.
    EXPECT_EQ(seen(), "null") << "insert";
    v->SetAsFloat(7);
    EXPECT_EQ(seen(), "7.00") << "insert";
    data.DS->Cancel();
    while (!data.DS->IsEmpty()) data.DS->Delete();
    EXPECT_EQ(seen(), "none") << "no record";
}

}  // namespace
