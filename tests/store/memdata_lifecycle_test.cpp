// Preparing, opening and closing a record store and building its fields: what each step leaves
// behind, also when a provider hook fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/rtl/Text.h"
#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

// A provider whose hooks can fail on request and that logs the calls it gets.
class THookStore : public TTestStore {
public:
    THookStore() : TTestStore({{u"ID", mdtInt32, 4}, {u"NAME", mdtString, 21, 20}, {u"ID", mdtInt32, 4}}) {}

    bool FailOpen = false;
    bool FailClose = false;
    std::vector<std::string> Log;

    void DoPrepare() override { Log.push_back("prepare"); }
    void DoUnprepare() override { Log.push_back("unprepare"); }
    void DoOpen(int) override {
        Log.push_back("open");
        // Rows of the open that fails must not outlive it.
        AddRow(*this, 1);
        if (FailOpen) throw rtl::Exception("cannot open");
    }
    void DoClose() override {
        Log.push_back("close");
        if (FailClose) throw rtl::Exception("cannot close");
    }
    void FreeData() override {
        Log.push_back("free");
        TTestStore::FreeData();
    }
};

TEST(StoreLifecycle, FailedOpenLeavesTheStoreClosedAndEmpty) {
    struct Case {
        const char* What;
        bool FailOpen;
        const char* Filter;
        std::vector<std::string> Log;
    };
    const Case cases[] = {
        {"provider refuses", true, "", {"open", "free"}},
        // The provider's cursor was opened: it is closed again.
        {"filter cannot be parsed", false, "ID = = 1", {"open", "close", "free"}},
        {"filter names no field", false, "NOSUCH = 1", {"open", "close", "free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        THookStore data;
        data.InitFields();
        data.FailOpen = c.FailOpen;
        data.SetFilterText(c.Filter);
        EXPECT_THROW(data.Open(), rtl::Exception);
        EXPECT_EQ(data.Log, c.Log);
        EXPECT_FALSE(data.Active());
        EXPECT_EQ(data.FilterExpression(), nullptr);
        EXPECT_EQ(data.GetRecordCount(), 0);
        EXPECT_EQ(data.FirstItem(), nullptr);
        EXPECT_TRUE(data.GetBof());
        EXPECT_TRUE(data.GetEof());

        // With the cause gone the next open works.
        data.FailOpen = false;
        data.SetFilterText("ID = 1");
        data.Log.clear();
        data.Open();
        EXPECT_TRUE(data.Active());
        EXPECT_NE(data.FilterExpression(), nullptr);
        EXPECT_EQ(data.GetRecordCount(), 1);
        // A second open of an active store does nothing.
        data.Open();
        EXPECT_EQ(data.Log, (std::vector<std::string>{"open"}));
        data.Close();
    }
}

TEST(StoreLifecycle, CloseFreesEverythingEvenWhenTheProviderFails) {
    for (bool prepared : {false, true}) {
        for (bool fail : {false, true}) {
            SCOPED_TRACE(std::string(prepared ? "prepared" : "not prepared") + (fail ? ", close fails" : ""));
            THookStore data;
            if (prepared) data.Prepare();
            EXPECT_EQ(data.Prepared(), prepared);
            data.InitFields();
            data.SetFilterText("ID > 0");
            data.Open();
            ASSERT_NE(data.FilterExpression(), nullptr);
            data.FailClose = fail;
            data.Log.clear();
            if (fail)
                EXPECT_THROW(data.Close(), rtl::Exception);
            else
                data.Close();
            EXPECT_EQ(data.Log, (std::vector<std::string>{"close", "free"}));
            EXPECT_FALSE(data.Active());
            EXPECT_EQ(data.FilterExpression(), nullptr);
            EXPECT_EQ(data.FirstItem(), nullptr);
            EXPECT_EQ(data.GetRecordCount(), 0);
            EXPECT_EQ(data.FilterText(), "ID > 0");
            // A prepared statement keeps its fields until it is unprepared.
            EXPECT_EQ(data.FieldCount(), prepared ? 3 : 0);

            // Closing a closed store asks nothing of the provider.
            data.Log.clear();
            data.Close();
            EXPECT_EQ(data.Log, (std::vector<std::string>{"free"}));
        }
    }
}

TEST(StoreLifecycle, UnprepareDropsTheFieldsTheStoreMadeItself) {
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own fields" : "fields from outside");
        THookStore data;
        data.InitFields();
        data.SetCreatesOwnFields(own);
        data.Unprepare();  // not prepared: nothing happens
        EXPECT_TRUE(data.Log.empty());
        EXPECT_EQ(data.FieldCount(), 3);
        data.Prepare();
        data.Unprepare();
        EXPECT_FALSE(data.Prepared());
        EXPECT_EQ(data.Log, (std::vector<std::string>{"prepare", "unprepare"}));
        EXPECT_EQ(data.FieldCount(), own ? 0 : 3);
    }
}

TEST(StoreLifecycle, InitFieldsTellsOfTheNewFieldsOnce) {
    // Declared first: the stores still talk while they are destroyed.
    std::vector<std::string> events;
    bool told = false;
    THookStore data;
    data.FieldsChangedEvent = [&] { events.push_back("changed " + std::to_string(data.FieldCount())); };
    // Names are made unique after the provider's own look at its fields.
    data.AfterInitFieldsEvent = [&] { events.push_back("after init " + rtl::WideToAnsi(data.Fields()[2]->Name)); };
    data.InitFields();
    data.InitFields();  // the list is emptied first, without a word
    EXPECT_EQ(events, (std::vector<std::string>{"after init ID", "changed 3", "after init ID", "changed 3"}));
    EXPECT_NE(data.Fields()[0]->Name, data.Fields()[2]->Name);
    EXPECT_GT(data.RecordSize(), 0);
    EXPECT_FALSE(data.HasComplexFields());

    events.clear();
    data.ClearFields();
    EXPECT_EQ(events, (std::vector<std::string>{"changed 0"}));

    // Descriptors supplied from outside stay as they are; only the layout is taken again.
    TTestStore outside({{u"A", mdtInt32, 4}, {u"A", mdtExtString, 8, 10}});
    outside.InitFields();
    outside.SetCreatesOwnFields(false);
    outside.AfterInitFieldsEvent = [&] { ADD_FAILURE() << "the provider was asked for fields"; };
    outside.FieldsChangedEvent = [&] { told = true; };
    outside.InitFields();
    EXPECT_TRUE(told);
    EXPECT_EQ(outside.FieldCount(), 2);
    EXPECT_TRUE(outside.HasComplexFields());
}

TEST(StoreLifecycle, CachedModeShowsTheChangedRecords) {
    TTestStore data(IdNameColumns());
    data.OpenStore();
    data.SetVisibleStatuses(StatusBit(isDeleted));
    data.SetCachedUpdates(true);
    EXPECT_EQ(data.VisibleStatuses(), StatusBit(isUnmodified) | StatusBit(isModified) | StatusBit(isInserted));
    // Switching on again changes nothing.
    data.SetVisibleStatuses(StatusBit(isUnmodified));
    data.SetCachedUpdates(true);
    EXPECT_EQ(data.VisibleStatuses(), StatusBit(isUnmodified));
}

}  // namespace
