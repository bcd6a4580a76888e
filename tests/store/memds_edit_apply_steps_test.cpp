// The steps around editing and cached updates that a caller sees: what an apply does first and
// leaves behind, what the update handlers are told, the marks the updater reads, and a new
// record that cannot be set up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

using Log = std::vector<std::string>;

// Logs each record it writes by id, and whether the memo was marked changed for an update.
class TNoteUpdater : public TDataSetUpdater {
    RTL_CLASS(TNoteUpdater, TDataSetUpdater)
public:
    explicit TNoteUpdater(TDataSetService* Service) : TDataSetUpdater(Service) {}
    Log Written;
    std::vector<bool> NoteModified;
    AnsiString FailWith;

    bool PerformInsert() override { return Write("insert"); }
    bool PerformDelete() override { return Write("delete"); }
    bool PerformUpdate() override {
        NoteModified.push_back(DataSet()->FieldByName(std::string_view("note"))->Modified());
        return Write("update");
    }

private:
    bool Write(const char* What) {
        Written.push_back(std::string(What) + ":" + DataSet()->FieldByName(std::string_view("id"))->AsString());
        if (!FailWith.empty()) DatabaseError(FailWith);
        return true;
    }
};

class TNoteService : public TDataSetService {
    RTL_CLASS(TNoteService, TDataSetService)
public:
    explicit TNoteService(TMemDataSet* DataSet) : TDataSetService(DataSet) {}
    void NewUpdater() override { AssignUpdater(rtl::Create<TNoteUpdater>(this)); }
};

class TNoteDataSet : public TMemDataSet {
    RTL_CLASS(TNoteDataSet, TMemDataSet)
public:
    explicit TNoteDataSet(rtl::TComponent* AOwner) : TMemDataSet(AOwner) {}
    const TDataSetServiceClass& GetDataSetServiceClass() const override { return TNoteService::StaticClass(); }
};

std::vector<TCol> NoteCols() { return {{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}, {u"note", mdtMemo, 8}}; }

struct TNotes {
    rtl::TOwnedPtr<TNoteDataSet> DS{rtl::Create<TNoteDataSet>(nullptr)};
    TRowStore* Store;

    explicit TNotes(bool Cached)
        : Store(new TRowStore(NoteCols(), {{Variant(1), Variant(AnsiString("a")), Variant(AnsiString("first"))},
                                           {Variant(2), Variant(AnsiString("b")), Variant(AnsiString("second"))}})) {
        DS->SetIRecordSet(std::unique_ptr<TData>(Store));
        DS->SetCachedUpdates(Cached);
        DS->Open();
    }
    TField* F(const char* Name) const { return DS->FieldByName(std::string_view(Name)); }
    TNoteUpdater& Updater() const { return static_cast<TNoteUpdater&>(*DS->DataSetService()->Updater()); }
    void Rename(const char* Name) {
        DS->Edit();
        F("name")->SetAsString(Name);
        DS->Post();
    }
};

}  // namespace

// An apply posts the edit in progress and writes it; a commit writes what was never applied
// before it drops the cached changes.
TEST(MemDataSetApplySteps, ApplyPostsTheOpenEditAndCommitWritesWhatIsPending) {
    TNotes n(true);
    n.DS->Edit();
    n.F("name")->SetAsString("x");
    n.DS->ApplyUpdates();
    EXPECT_EQ(n.DS->State(), dsBrowse);
    EXPECT_EQ(n.Updater().Written, Log{"update:1"});
    EXPECT_FALSE(n.DS->UpdatesPending());

    n.DS->Next();
    n.Rename("y");
    n.DS->CommitUpdates();
    EXPECT_EQ(n.Updater().Written, (Log{"update:1", "update:2"}));
    EXPECT_FALSE(n.DS->UpdatesPending());
    EXPECT_EQ(n.Store->Column(2)[1].AsAnsiString(), "y");
}

// A failed apply leaves the apply buffers behind it, the change cached and the position kept.
TEST(MemDataSetApplySteps, FailedApplyKeepsTheChangeAndThePosition) {
    TNotes n(true);
    n.DS->Next();
    n.Rename("x");
    n.Updater().FailWith = "refused";
    EXPECT_EQ(ErrorOf([&] { n.DS->ApplyUpdates(); }), "refused");
    EXPECT_FALSE(n.DS->ApplyingUpdates());
    EXPECT_TRUE(n.DS->UpdatesPending());
    EXPECT_EQ(n.F("id")->AsInteger(), 2);
    EXPECT_EQ(n.F("name")->AsString(), "x");
    n.Updater().FailWith.clear();
    n.DS->ApplyUpdates();
    EXPECT_FALSE(n.DS->UpdatesPending());
}

// OnUpdateError hears of every database error of a record, the refusal of OnUpdateRecord too,
// and finds the action as OnUpdateRecord left it; left so, that action stands.
TEST(MemDataSetApplySteps, OnUpdateErrorFindsTheActionOnUpdateRecordLeft) {
    struct Case {
        const char* What;
        TUpdateAction Set;
        bool Raise;
        const char* Heard;
        const char* Error;
        bool Pending;
    };
    const Case cases[] = {
        {"refused", uaFail, false, "Update failed", "Update failed", true},
        {"skipped, then failed", uaSkip, true, "half way", "", true},
        {"applied, then failed", uaApplied, true, "half way", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TNotes n(true);
        n.Rename("x");
        n.DS->OnUpdateRecord = [&](TDataSet*, TUpdateKind, TUpdateAction& Action) {
            Action = c.Set;
            if (c.Raise) DatabaseError("half way");
        };
        std::string heard;
        TUpdateAction found = uaAbort;
        n.DS->OnUpdateError = [&](TDataSet*, EDatabaseError& E, TUpdateKind, TUpdateAction& Action) {
            heard = E.Message();
            found = Action;
        };
        EXPECT_EQ(ErrorOf([&] { n.DS->ApplyUpdates(); }), c.Error);
        EXPECT_EQ(heard, c.Heard);
        EXPECT_EQ(found, c.Set);
        EXPECT_EQ(n.DS->UpdatesPending(), c.Pending);
        EXPECT_TRUE(n.Updater().Written.empty());
    }
}

// A memo changed in the edit is marked modified while the updater writes the row, so that it
// is among the fields written; an edit that left it alone does not mark it.
TEST(MemDataSetApplySteps, UpdaterSeesAChangedMemoAsModified) {
    TNotes n(false);
    n.DS->Edit();
    n.DS->GetBlobOfField(n.F("note"))->SetAsString("changed");
    n.DS->Post();
    n.Rename("renamed");
    EXPECT_EQ(n.Updater().NoteModified, (std::vector<bool>{true, false}));
    EXPECT_EQ(n.Store->Column(3)[0].AsAnsiString(), "changed");
}

// A cancel that fails keeps the new record and the values it holds.
TEST(MemDataSetApplySteps, FailedCancelKeepsTheNewRecordsValues) {
    TNotes n(false);
    n.DS->Append();
    n.DS->GetBlobOfField(n.F("note"))->SetAsString("a new note that must survive");
    n.DS->BeforeCancel = [](TDataSet*) { DatabaseError("not now"); };
    EXPECT_EQ(ErrorOf([&] { n.DS->Cancel(); }), "not now");
    EXPECT_EQ(n.DS->State(), dsInsert);
    EXPECT_EQ(n.DS->GetBlobOfField(n.F("note"))->GetAsString(), "a new note that must survive");
    n.DS->BeforeCancel = nullptr;
    n.DS->Cancel();
    EXPECT_EQ(n.DS->RecordCount(), 2);
}

// A default that does not fit its field fails the insert and drops the new record with its memo
// (the leak checker sees the rest); editing and inserting go on as before.
TEST(MemDataSetApplySteps, DefaultThatDoesNotFitDropsTheNewRecord) {
    TNotes n(false);
    n.F("note")->SetDefaultExpression("'a default note long enough for the heap'");
    n.F("id")->SetDefaultExpression("CURRENT_ID");
    EXPECT_FALSE(ErrorOf([&] { n.DS->Append(); }).empty());
    EXPECT_EQ(n.DS->State(), dsBrowse);
    EXPECT_FALSE(n.DS->AssigningDefaults());
    EXPECT_EQ(n.DS->RecordCount(), 2);

    n.F("id")->SetDefaultExpression("3");
    n.Rename("edited");
    n.DS->Append();
    n.DS->Post();
    EXPECT_EQ(n.Updater().Written, (Log{"update:2", "insert:3"}));
    EXPECT_EQ(n.Store->Column(3)[2].AsAnsiString(), "a default note long enough for the heap");
}

// A new detail record under a master whose key is null keeps its key null, whatever the field's
// width, so that it shows under that master.
TEST(MemDataSetApplySteps, NullMasterKeyLeavesTheNewDetailKeyNull) {
    TFixture master({{u"id", mdtInt64, 8}, {u"part", mdtInt32, 4}},
                    {{Variant::Null(), Variant::Null()}, {Variant(int64_t(5000000000)), Variant(7)}});
    master.DS->Open();
    rtl::TOwnedPtr<TDataSource> source(rtl::Create<TDataSource>(nullptr));
    source->SetDataSet(master.DS.get());
    TFixture detail(
        {{u"id", mdtInt32, 4}, {u"ref", mdtInt64, 8}, {u"part", mdtInt32, 4}},
        {{Variant(1), Variant::Null(), Variant::Null()}, {Variant(2), Variant(int64_t(5000000000)), Variant(7)}});
    detail.DS->SetMasterSource(source.get());
    detail.DS->SetMasterFields(u"id;part");
    detail.DS->SetDetailFields(u"ref;part");
    detail.DS->Open();
    ASSERT_EQ(detail.DS->RecordCount(), 1);

    detail.DS->Append();
    EXPECT_TRUE(detail.F("ref")->IsNull());
    EXPECT_TRUE(detail.F("part")->IsNull());
    detail.F("id")->SetAsInteger(3);
    detail.DS->Post();
    detail.DS->RefreshDetail();
    EXPECT_EQ(detail.DS->RecordCount(), 2);

    master.DS->Next();
    detail.DS->Append();
    EXPECT_EQ(detail.F("ref")->AsLargeInt(), 5000000000);
    EXPECT_EQ(detail.F("part")->AsInteger(), 7);
    detail.DS->Cancel();
    detail.DS->SetMasterSource(nullptr);
}

// A master key the detail field cannot hold fails the insert and drops the new record with its
// memo, as a default that does not fit does.
TEST(MemDataSetApplySteps, MasterKeyThatDoesNotFitDropsTheNewRecord) {
    TFixture master({{u"id", mdtInt64, 8}}, {{Variant(int64_t(5000000000))}});
    master.DS->Open();
    rtl::TOwnedPtr<TDataSource> source(rtl::Create<TDataSource>(nullptr));
    source->SetDataSet(master.DS.get());
    TNotes detail(false);
    detail.F("note")->SetDefaultExpression("'a default note long enough for the heap'");
    detail.DS->SetMasterSource(source.get());
    detail.DS->SetMasterFields(u"id");
    detail.DS->SetDetailFields(u"id");
    EXPECT_EQ(detail.DS->RecordCount(), 0);
    EXPECT_FALSE(ErrorOf([&] { detail.DS->Append(); }).empty());
    EXPECT_EQ(detail.DS->State(), dsBrowse);
    detail.DS->SetMasterSource(nullptr);
    EXPECT_EQ(detail.DS->RecordCount(), 2);
    detail.DS->Append();
    detail.F("id")->SetAsInteger(3);
    detail.DS->Post();
    EXPECT_EQ(detail.Store->Column(3)[2].AsAnsiString(), "a default note long enough for the heap");
}
