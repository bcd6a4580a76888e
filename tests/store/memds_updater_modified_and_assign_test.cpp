// The updater leaves the dataset's Modified flag as it found it, whatever it does to it and
// however it ends, and a service handed the updater it already has keeps it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

// Flips the dataset's Modified flag while it writes, and fails when told to.
class TFlippingUpdater : public TDataSetUpdater {
    RTL_CLASS(TFlippingUpdater, TDataSetUpdater)
public:
    explicit TFlippingUpdater(TDataSetService* Service) : TDataSetUpdater(Service) {}

    bool Fail = false;
    int Calls = 0;

    bool PerformInsert() override { return Flip(); }
    bool PerformDelete() override { return Flip(); }
    bool PerformUpdate() override { return Flip(); }

private:
    bool Flip() {
        ++Calls;
        DataSet()->SetModified(!DataSet()->Modified());
        if (Fail) DatabaseError("refused");
        return true;
    }
};

class TFlippingService : public TDataSetService {
    RTL_CLASS(TFlippingService, TDataSetService)
public:
    explicit TFlippingService(TMemDataSet* DataSet) : TDataSetService(DataSet) {}
    void NewUpdater() override { AssignUpdater(rtl::Create<TFlippingUpdater>(this)); }
};

class TFlippingDataSet : public TMemDataSet {
    RTL_CLASS(TFlippingDataSet, TMemDataSet)
public:
    explicit TFlippingDataSet(rtl::TComponent* AOwner) : TMemDataSet(AOwner) {}
    const TDataSetServiceClass& GetDataSetServiceClass() const override { return TFlippingService::StaticClass(); }
};

struct TFlipping {
    rtl::TOwnedPtr<TFlippingDataSet> DS;
    explicit TFlipping(bool cached) : DS(rtl::Create<TFlippingDataSet>(nullptr)) {
        DS->SetIRecordSet(std::unique_ptr<TData>(new TRowStore(PeopleCols(), PeopleRows(3))));
        DS->SetCachedUpdates(cached);
        DS->Open();
    }
    TField* Name() const { return DS->FieldByName(std::string_view("name")); }
    TFlippingUpdater& Updater() const {
        DS->CheckDataSetService();
        return static_cast<TFlippingUpdater&>(*DS->DataSetService()->Updater());
    }
};

// A post the updater refuses keeps the edit, and the edit is still marked changed.
TEST(UpdaterModifiedFlag, RefusedPostKeepsTheEditMarkedChanged) {
    for (bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        TFlipping f(false);
        f.Updater().Fail = true;
        if (inserting)
            f.DS->Append();
        else
            f.DS->Edit();
        f.Name()->SetAsString("changed");
        ASSERT_TRUE(f.DS->Modified());
        EXPECT_EQ(ErrorOf([&] { f.DS->Post(); }), "refused");
        EXPECT_EQ(f.Updater().Calls, 1);
        EXPECT_EQ(f.DS->State(), inserting ? dsInsert : dsEdit);
        EXPECT_TRUE(f.DS->Modified());
        f.DS->Cancel();
    }
}

// Whatever route reaches the updater, the flag is back where it was after the call.
TEST(UpdaterModifiedFlag, EveryRouteRestoresTheFlag) {
    struct Case {
        const char* What;
        bool Fail;
        std::function<void(TFlipping&)> Act;
    };
    const Case cases[] = {
        {"PerformPost of an edit", false, [](TFlipping& f) { f.DS->PerformPost(); }},
        {"PerformPost of an edit that fails", true, [](TFlipping& f) { f.DS->PerformPost(); }},
        {"guarded delete", false, [](TFlipping& f) { f.Updater().PerformDeleteGuarded(); }},
        {"guarded insert that fails", true, [](TFlipping& f) { f.Updater().PerformInsertGuarded(); }},
        {"cached record applied", false,
         [](TFlipping& f) {
             TUpdateAction action = uaFail;
             f.Updater().ApplyRecord(db::ukModify, action, true);
             EXPECT_EQ(action, uaApplied);
         }},
        {"cached record that fails", true,
         [](TFlipping& f) {
             TUpdateAction action = uaFail;
             f.Updater().ApplyRecord(db::ukDelete, action, true);
         }},
    };
    for (const Case& c : cases) {
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (before ? ", modified" : ", unmodified"));
            TFlipping f(false);
            f.Updater().Fail = c.Fail;
            f.DS->Edit();
            f.DS->SetModified(before);
            EXPECT_EQ(ErrorOf([&] { c.Act(f); }), c.Fail ? "refused" : "");
            EXPECT_EQ(f.Updater().Calls, 1);
            EXPECT_EQ(f.DS->Modified(), before);
            f.DS->Cancel();
        }
    }
}

// Handing the service the updater it holds must not free it: the dataset goes on using it.
TEST(DataSetServiceUpdater, AssigningTheCurrentUpdaterKeepsIt) {
    TFlipping f(true);
    TDataSetService* service = f.DS->DataSetService();
    ASSERT_NE(service, nullptr);
    TDataSetUpdater* current = service->Updater();
    service->AssignUpdater(current);
    ASSERT_EQ(service->Updater(), current);

    f.DS->Edit();
    f.Name()->SetAsString("cached");
    f.DS->Post();
    f.DS->ApplyUpdates();
    EXPECT_EQ(f.Updater().Calls, 1);
    EXPECT_FALSE(f.DS->UpdatesPending());

    // Another one takes its place.
    auto* next = rtl::Create<TFlippingUpdater>(service);
    service->AssignUpdater(next);
    EXPECT_EQ(service->Updater(), next);
}

}  // namespace
