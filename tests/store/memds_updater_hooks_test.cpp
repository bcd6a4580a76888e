// What the updater hears around cached updates, and which errors the update handlers see.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

using Log = std::vector<std::string>;

// Logs the hooks and the records it writes; the store's state is noted at each hook.
class THookUpdater : public TDataSetUpdater {
    RTL_CLASS(THookUpdater, TDataSetUpdater)
public:
    explicit THookUpdater(TDataSetService* Service) : TDataSetUpdater(Service) {}
    // One entry per hook call, in call order. Note adds "+pending" when the dataset still held
    // cached updates, which tells a hook that ran before the cache emptied from one that ran
    // after.
    Log Heard;
    // Thrown from PerformUpdate: 0 none, 1 a database error, 2 another error.
    int Fail = 0;

    bool PerformInsert() override { return Note("insert"); }
    bool PerformDelete() override { return Note("delete"); }
    // The call is noted before any failure, so a failed update still shows in Heard. With Fail 1,
    // DatabaseError raises the kind of error OnUpdateError receives; with Fail 2, a plain
    // rtl::Exception leaves instead.
    bool PerformUpdate() override {
        Note("update");
        if (Fail == 1) DatabaseError("locked");
        if (Fail == 2) throw rtl::Exception("broken");
        return true;
    }
    bool AfterRevertRecord() override { return Note("reverted"); }
    bool AfterApplyUpdates() override { return Note("applied"); }
    bool BeforeCancelUpdates() override { return Note("cancelling"); }

private:
    bool Note(const char* What) {
        Heard.push_back(std::string(What) + (DataSet()->UpdatesPending() ? "+pending" : ""));
        return true;
    }
};

class THookService : public TDataSetService {
    RTL_CLASS(THookService, TDataSetService)
public:
    explicit THookService(TMemDataSet* DataSet) : TDataSetService(DataSet) {}
    // Only THookUpdater is assigned here, which is what makes the static_cast in THooks::Updater
    // hold.
    void NewUpdater() override { AssignUpdater(rtl::Create<THookUpdater>(this)); }
};

class THookDataSet : public TMemDataSet {
    RTL_CLASS(THookDataSet, TMemDataSet)
public:
    explicit THookDataSet(rtl::TComponent* AOwner) : TMemDataSet(AOwner) {}
    const TDataSetServiceClass& GetDataSetServiceClass() const override { return THookService::StaticClass(); }
};

struct THooks {
    rtl::TOwnedPtr<THookDataSet> DS{rtl::Create<THookDataSet>(nullptr)};
    // The constructor hands ownership to the dataset through unique_ptr, so THooks must not delete
    // this pointer.
    TRowStore* Store{new TRowStore(PeopleCols(), PeopleRows(2))};

    THooks() {
        DS->SetIRecordSet(std::unique_ptr<TData>(Store));
        // Cached mode is set before Open, so posted edits wait in the cache until ApplyUpdates,
        // RevertRecord or CancelUpdates.
        DS->SetCachedUpdates(true);
        DS->Open();
    }
    THookUpdater& Updater() const { return static_cast<THookUpdater&>(*DS->DataSetService()->Updater()); }
    // In cached mode this Post only caches the change, so the tests expect no Perform hook in
    // Heard until an apply.
    void Rename(const char* Name) {
        DS->Edit();
        DS->FieldByName(std::string_view("name"))->SetAsString(Name);
        DS->Post();
    }
};

// Returns the message of an rtl::Exception thrown by Body, or an empty string if Body returns; any
// other exception type propagates.
std::string ErrorText(const std::function<void()>& Body) {
    try {
        Body();
    } catch (const rtl::Exception& E) {
        return E.Message();
    }
    return {};
}

}  // namespace

TEST(MemDataSetUpdaterHooks, HooksFollowApplyRevertAndPrecedeCancel) {
    {
        THooks h;
        h.Rename("x");
        h.DS->ApplyUpdates();
        // The update runs while the change is still cached, and the apply hook runs only after the
        // cache has been emptied.
        EXPECT_EQ(h.Updater().Heard, (Log{"update+pending", "applied"}));
    }
    {
        THooks h;
        h.Rename("x");
        h.DS->RevertRecord();
        EXPECT_EQ(h.Updater().Heard, (Log{"reverted"}));
        EXPECT_EQ(h.DS->FieldByName(std::string_view("name"))->AsString(), "n1");
    }
    {
        THooks h;
        h.Rename("x");
        h.DS->CancelUpdates();
        // Each cancelled change is a reverted one too.
        EXPECT_EQ(h.Updater().Heard, (Log{"cancelling+pending", "reverted"}));
        EXPECT_FALSE(h.DS->UpdatesPending());
    }
}

// Only database errors go to OnUpdateError; others reach the caller as they are.
TEST(MemDataSetUpdaterHooks, OnUpdateErrorSeesDatabaseErrorsOnly) {
    for (int fail : {1, 2}) {
        SCOPED_TRACE(fail);
        THooks h;
        h.Rename("x");
        h.Updater().Fail = fail;
        int asked = 0;
        h.DS->OnUpdateError = [&](TDataSet*, EDatabaseError&, TUpdateKind, TUpdateAction& Action) {
            ++asked;
            // Skip leaves the record in the cache without raising, so with Fail 1 ApplyUpdates
            // ends with no message yet the change stays pending.
            Action = uaSkip;
        };
        // Fail 1 gives asked 1 and an empty text; Fail 2 never calls the handler, and "broken"
        // reaches ErrorText.
        EXPECT_EQ(ErrorText([&] { h.DS->ApplyUpdates(); }), fail == 1 ? "" : "broken");
        EXPECT_EQ(asked, fail == 1 ? 1 : 0);
        EXPECT_TRUE(h.DS->UpdatesPending());
    }
}

// The handler's abort stops the apply silently; the change waits for the next one.
TEST(MemDataSetUpdaterHooks, OnUpdateErrorAbortStopsTheApply) {
    THooks h;
    h.Rename("x");
    h.Updater().Fail = 1;
    h.DS->OnUpdateError = [](TDataSet*, EDatabaseError&, TUpdateKind, TUpdateAction& Action) { Action = uaAbort; };
    // The handler's abort leaves ApplyUpdates as rtl::EAbort, yet the dataset is back in browse
    // state and the change is still cached for a later apply.
    EXPECT_THROW(h.DS->ApplyUpdates(), rtl::EAbort);
    EXPECT_TRUE(h.DS->UpdatesPending());
    EXPECT_EQ(h.DS->State(), dsBrowse);
    h.Updater().Fail = 0;
    h.DS->ApplyUpdates();
    EXPECT_FALSE(h.DS->UpdatesPending());
}
