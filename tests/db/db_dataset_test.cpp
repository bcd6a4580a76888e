// The dataset contract seen through the test dataset, its data sources and links.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_dataset.h"
#include "framework/rtl/Text.h"

using namespace db;
using namespace dbtest;

namespace {

// Converts a UTF-8 literal to the ANSI text the dataset stores and reports, so Cyrillic
// expectations compare like for like; W does the same into WideString for field names and labels.
// The cast is needed because char8_t literals do not convert to const char*.
AnsiString A(const char8_t* utf8) { return rtl::UTF8ToAnsi(reinterpret_cast<const char*>(utf8)); }
WideString W(const char8_t* utf8) { return rtl::UTF8ToWide(reinterpret_cast<const char*>(utf8)); }

// Runs f and returns the message of the rtl::Exception it throws, or "<no error>" if it returns
// normally. A call that should fail but does not then shows up as a readable mismatch. Exceptions
// of other types are not caught and reach the test itself.
template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "<no error>";
}

// Each test gets a closed dataset named "People" with an integer id and a 20-character name, rows
// 1 to 10 named "n1" to "n10", and a data source on it. Both are owned by Owner.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting Owner gives each test a fresh owner component, and the dataset, source and
        // test-made fields hang from it.
        Owner.reset(rtl::Create<rtl::TComponent>(nullptr));
        DS = rtl::Create<TTestDataSet>(Owner.get());
        DS->SetName("People");
        DS->AddDef(u"id", ftInteger);
        DS->AddDef(u"name", ftString, 20);
        for (int i = 1; i <= 10; ++i) DS->AddRow({Variant(i), Variant("n" + std::to_string(i))});
        Src = rtl::Create<TDataSource>(Owner.get());
        Src->SetDataSet(DS);
    }

    // Reads the id of the dataset's current record, so it is only valid while the dataset is open.
    int CurrentId() const { return DS->FieldByName(u"id")->AsInteger(); }

    // The ids of the records the link's window shows, top to bottom.
    std::vector<int> Window(TTestLink& link) const {
        // The active row is saved and restored around the walk, so calling Window never moves the
        // row that later assertions check.
        int saved = link.ActiveRecord();
        std::vector<int> ids;
        for (int i = 0; i < link.RecordCount(); ++i) {
            // Making each row active in turn makes field reads see that buffer's record rather
            // than the cursor's.
            link.SetActiveRecord(i);
            TField* f = DS->FieldByName(u"id");
            // A null id is reported as 0, which is how the blank row of an insert or append shows
            // up, e.g. {1, 0, 2}.
            ids.push_back(f->IsNull() ? 0 : f->AsInteger());
        }
        link.SetActiveRecord(saved);
        return ids;
    }

    // Reads column 0 of every stored row directly, past the cursor and buffers, so it shows the
    // order in which posts left the rows in the store.
    std::vector<int> StoreIds() const {
        std::vector<int> ids;
        for (int i = 0; i < DS->StoreCount(); ++i) ids.push_back(DS->StoredValue(i, 0).AsInteger());
        return ids;
    }

    // Members are destroyed in reverse order, so Classes outlives Owner and everything Owner
    // frees.
    TTestFieldClasses Classes;
    rtl::TOwnedPtr<rtl::TComponent> Owner;
    // Raw pointers to children of Owner; a test that frees one sets it to nullptr so no later line
    // uses the freed object.
    TTestDataSet* DS = nullptr;
    TDataSource* Src = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Ownership and free notification

TEST_F(DataSetTest, FreedDataSourceClearsEveryLink) {
    // Two links on one source. Only b asks for 4 buffers, and the dataset's BufferCount follows
    // the larger request, 4.
    TTestLink a, b;
    a.SetDataSource(Src);
    b.SetDataSource(Src);
    b.SetBufferCount(4);
    DS->Open();
    ASSERT_TRUE(a.Active());
    EXPECT_EQ(DS->BufferCount(), 4);

    // Freeing the source must reach every link: each loses its data source, turns inactive and
    // logs "inactive" last.
    rtl::TObject::Free(Src);
    Src = nullptr;
    for (TTestLink* link : {&a, &b}) {
        EXPECT_EQ(link->DataSource(), nullptr);
        EXPECT_FALSE(link->Active());
        EXPECT_EQ(link->Log.back(), "inactive");
    }
    // Nobody asks for more than one buffer any more.
    EXPECT_EQ(DS->BufferCount(), 1);
    EXPECT_EQ(CurrentId(), 1);
}

TEST_F(DataSetTest, FreedDataSetClearsSourcesLinksAndFields) {
    TTestLink link;
    link.SetDataSource(Src);
    // The field's owner is separate from Owner, so freeing DS detaches the field rather than
    // taking it along.
    rtl::TOwnedPtr<rtl::TComponent> formOwner(rtl::Create<rtl::TComponent>(nullptr));
    auto* id = rtl::Create<TTestIntegerField>(formOwner.get());
    id->SetFieldName(u"id");
    id->SetDataSet(DS);
    DS->Open();
    ASSERT_EQ(id->AsInteger(), 1);

    // After the free, the source has no dataset and is inactive, the link is inactive, and the
    // surviving field has no dataset, so reading it raises EDatabaseError.
    rtl::TObject::Free(DS);
    DS = nullptr;
    EXPECT_EQ(Src->DataSet(), nullptr);
    EXPECT_EQ(Src->State(), dsInactive);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(id->DataSet(), nullptr);
    EXPECT_THROW(id->AsInteger(), EDatabaseError);
}

TEST_F(DataSetTest, FreedFieldLeavesFieldsAndFreedLookupDataSetLeavesField) {
    // cities serves as the lookup target of the city field on DS. Both id and city are persistent
    // fields of DS, which is why FieldCount is 2.
    auto* cities = rtl::Create<TTestDataSet>(Owner.get());
    cities->AddDef(u"id", ftInteger);
    auto* idField = rtl::Create<TTestIntegerField>(Owner.get());
    idField->SetFieldName(u"id");
    idField->SetDataSet(DS);
    auto* city = rtl::Create<TTestStringField>(Owner.get());
    city->SetFieldName(u"city");
    city->SetFieldKind(fkLookup);
    city->SetLookupDataSet(cities);
    city->SetDataSet(DS);
    ASSERT_EQ(DS->FieldCount(), 2);

    // Freeing the lookup dataset clears the field's reference but keeps the field. Freeing idField
    // removes it from DS's list, leaving city alone at index 0.
    rtl::TObject::Free(cities);
    EXPECT_EQ(city->LookupDataSet(), nullptr);
    rtl::TObject::Free(idField);
    EXPECT_EQ(DS->FieldCount(), 1);
    EXPECT_EQ(DS->FindField(u"id"), nullptr);
    EXPECT_EQ(DS->Fields()[0], city);
}

// ---------------------------------------------------------------------------------------------
// Buffer ring through a data link

TEST_F(DataSetTest, LinkWindowFollowsScrolling) {
    TTestLink link;
    link.SetBufferCount(3);
    link.SetDataSource(Src);
    DS->Open();
    // Right after open, a 3-buffer link shows records 1 to 3 with the first row active.
    ASSERT_EQ(Window(link), (std::vector<int>{1, 2, 3}));

    // Each step gives an action, the window it must leave, the active row in that window, and the
    // last thing the link logged.
    struct Step {
        const char* what;
        std::function<void(TDataSet*)> act;
        std::vector<int> window;
        int active;
        std::string last;
    };
    // Traced: two Nexts move only the active row (scrolled 0). The third reaches id 4 and shifts
    // the window by one. MoveBy(3) goes from 4 to 7, and the window top moves from 2 to 5
    // (scrolled 3). Prior lands on 6 in row 1. MoveBy(-3) lands on 3, so the top moves from 5 to 3
    // (scrolled -2). Last, First and Locate redraw the whole window ("changed"). Locate of 7 puts
    // it in the middle row of {6, 7, 8}. Next at the end moves nothing and logs only "check".
    const Step steps[] = {
        {"next", [](TDataSet* d) { d->Next(); }, {1, 2, 3}, 1, "scrolled 0"},
        {"next", [](TDataSet* d) { d->Next(); }, {1, 2, 3}, 2, "scrolled 0"},
        {"next past the window", [](TDataSet* d) { d->Next(); }, {2, 3, 4}, 2, "scrolled 1"},
        {"move by 3", [](TDataSet* d) { d->MoveBy(3); }, {5, 6, 7}, 2, "scrolled 3"},
        {"prior", [](TDataSet* d) { d->Prior(); }, {5, 6, 7}, 1, "scrolled 0"},
        {"move by -3", [](TDataSet* d) { d->MoveBy(-3); }, {3, 4, 5}, 0, "scrolled -2"},
        {"last", [](TDataSet* d) { d->Last(); }, {8, 9, 10}, 2, "changed"},
        {"next at the end", [](TDataSet* d) { d->Next(); }, {8, 9, 10}, 2, "check"},
        {"first", [](TDataSet* d) { d->First(); }, {1, 2, 3}, 0, "changed"},
        {"locate", [](TDataSet* d) { d->Locate(u"id", Variant(7), {}); }, {6, 7, 8}, 1, "changed"},
    };
    for (const Step& s : steps) {
        s.act(DS);
        EXPECT_EQ(Window(link), s.window) << s.what;
        EXPECT_EQ(link.ActiveRecord(), s.active) << s.what;
        // The current id must equal the window entry at the active row, which ties the cursor to
        // the link's view.
        EXPECT_EQ(CurrentId(), s.window[static_cast<size_t>(s.active)]) << s.what;
        EXPECT_EQ(link.Log.back(), s.last) << s.what;
    }
    // At the end, MoveBy(1) returns 0 records moved and Eof stays set. At the start, MoveBy(-1)
    // likewise returns 0 after First set Bof.
    DS->Last();
    EXPECT_TRUE(DS->Eof());
    EXPECT_EQ(DS->MoveBy(1), 0);
    EXPECT_TRUE(DS->Eof());
    DS->First();
    EXPECT_TRUE(DS->Bof());
    EXPECT_EQ(DS->MoveBy(-1), 0);
}

// Fails where a test tells it: in the open, once the cursor exists, or at the n-th next read.
class TFailingDataSet : public TTestDataSet {
    RTL_CLASS(TFailingDataSet, dbtest::TTestDataSet)
public:
    using TTestDataSet::TTestDataSet;
    // FailOpen throws after the base open step. FailReadsAfter allows that many forward reads
    // before one throws; -1 matches neither branch, so reads never fail. Closes counts close
    // steps.
    bool FailOpen = false;
    int FailReadsAfter = -1;
    int Closes = 0;

protected:
    // The base step runs before the throw, so the dataset holds whatever the open created. The
    // test expects exactly one close step after the failure.
    void OpenStep() override {
        TTestDataSet::OpenStep();
        if (FailOpen) throw rtl::Exception("open failed");
    }
    void CloseStep() override {
        ++Closes;
        TTestDataSet::CloseStep();
    }
    // Only gmNext reads are counted and failed; reads in other modes always pass through. With 2,
    // two forward reads succeed and the third throws.
    TGetResult GetRecordStep(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override {
        if (GetMode == gmNext && FailReadsAfter == 0) throw rtl::Exception("read failed");
        if (GetMode == gmNext && FailReadsAfter > 0) --FailReadsAfter;
        return TTestDataSet::GetRecordStep(Buffer, GetMode, DoCheck);
    }
};

// A failed open leaves the dataset closed and able to open; a move that fails part-way redraws
// the controls, and the next move scrolls them by its own distance only.
TEST(DataSetFailures, FailedOpenAndMoveLeaveTheDataSetUsable) {
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    auto* ds = rtl::Create<TFailingDataSet>(owner.get());
    ds->AddDef(u"id", ftInteger);
    for (int i = 1; i <= 10; ++i) ds->AddRow({Variant(i)});
    auto* src = rtl::Create<TDataSource>(owner.get());
    src->SetDataSet(ds);
    TTestLink link;
    link.SetBufferCount(3);
    link.SetDataSource(src);

    // A failed open leaves the dataset inactive after one close step. Clearing the flag lets the
    // next Open succeed.
    ds->FailOpen = true;
    EXPECT_EQ(ErrorOf([&] { ds->Open(); }), "open failed");
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->State(), dsInactive);
    EXPECT_EQ(ds->Closes, 1);
    ds->FailOpen = false;
    ds->Open();
    ASSERT_TRUE(ds->Active());
    // MoveBy(2) puts id 3 in the window's bottom row, so any further forward move must read
    // records from the store.
    ds->MoveBy(2);  // the window's last record

    // Records 4 and 5 are read, the read of 6 fails.
    ds->FailReadsAfter = 2;
    // MoveBy(5) from 3 reads 4 and 5, then the read of 6 throws. The link gets a full "changed"
    // redraw rather than a partial scroll.
    EXPECT_EQ(ErrorOf([&] { ds->MoveBy(5); }), "read failed");
    EXPECT_EQ(link.Log.back(), "changed");
    ds->FailReadsAfter = -1;
    // Next then scrolls by exactly 1 and lands on 6, which shows the failed move left the cursor
    // on 5.
    ds->Next();
    EXPECT_EQ(link.Log.back(), "scrolled 1");
    EXPECT_EQ(ds->FieldByName(u"id")->AsInteger(), 6);
}

// One ring of 5 buffers (the larger request) serves both links, and each sees its own window of
// it.
TEST_F(DataSetTest, LinksOfDifferentSizesShareTheRing) {
    TTestLink small, big;
    small.SetBufferCount(2);
    big.SetBufferCount(5);
    small.SetDataSource(Src);
    big.SetDataSource(Src);
    DS->Open();
    EXPECT_EQ(DS->BufferCount(), 5);

    // MoveBy(4) reaches id 5. The big window still fits, so it scrolls 0. The small one moves from
    // {1, 2} to {4, 5}, a distance of 3.
    DS->MoveBy(4);
    EXPECT_EQ(Window(big), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Window(small), (std::vector<int>{4, 5}));
    EXPECT_EQ(big.Distances.back(), 0);
    EXPECT_EQ(small.Distances.back(), 3);

    // Next to 6 scrolls both windows by 1. The active record is the last row of each: row 1 of 2
    // and row 4 of 5.
    DS->Next();
    EXPECT_EQ(Window(big), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(Window(small), (std::vector<int>{5, 6}));
    EXPECT_EQ(big.Distances.back(), 1);
    EXPECT_EQ(small.Distances.back(), 1);
    EXPECT_EQ(small.ActiveRecord(), 1);
    EXPECT_EQ(big.ActiveRecord(), 4);
}

TEST_F(DataSetTest, BufferCountGrowsAndShrinksAroundTheActiveRecord) {
    TTestLink link;
    link.SetBufferCount(3);
    link.SetDataSource(Src);
    DS->Open();
    DS->Last();
    ASSERT_EQ(Window(link), (std::vector<int>{8, 9, 10}));

    // Growing the window from 3 to 5 at the end adds records above it, {6 to 10}, and keeps 10
    // current in row 4.
    link.SetBufferCount(5);
    EXPECT_EQ(Window(link), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(link.ActiveRecord(), 4);
    EXPECT_EQ(CurrentId(), 10);

    DS->MoveBy(-2);
    // After moving back to 8, shrinking the window to 2 must keep record 8 visible in the active
    // row.
    link.SetBufferCount(2);
    EXPECT_EQ(CurrentId(), 8);
    EXPECT_EQ(Window(link).size(), 2u);
    EXPECT_EQ(Window(link)[static_cast<size_t>(link.ActiveRecord())], 8);

    // More buffers than records: every record, the active one kept.
    link.SetBufferCount(20);
    EXPECT_EQ(link.RecordCount(), 10);
    EXPECT_EQ(CurrentId(), 8);
    EXPECT_EQ(link.ActiveRecord(), 7);
}

TEST_F(DataSetTest, InsertPostCancelAndDeleteKeepTheWindow) {
    TTestLink link;
    link.SetBufferCount(3);
    link.SetDataSource(Src);
    DS->Open();
    DS->Next();  // record 2, second row of the window

    // Insert opens a blank row at the active position: window {1, 0, 2}, row 1. Record 3 drops off
    // the bottom.
    DS->Insert();
    EXPECT_EQ(DS->State(), dsInsert);
    EXPECT_EQ(Window(link), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(link.ActiveRecord(), 1);
    DS->FieldByName(u"id")->SetAsInteger(100);
    DS->FieldByName(u"name")->SetAsString("new");
    // The post writes 100 into the store between 1 and 2, where it was inserted, not at the end.
    DS->Post();
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(Window(link), (std::vector<int>{1, 100, 2}));
    EXPECT_EQ(CurrentId(), 100);
    EXPECT_EQ(StoreIds(), (std::vector<int>{1, 100, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Deleting 100 makes the following record, 2, current and restores the window and the count of
    // 10.
    DS->Delete();
    EXPECT_EQ(Window(link), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(DS->RecordCount(), 10);

    // A cancelled insert leaves no trace in the window, the position or the count.
    DS->Insert();
    DS->FieldByName(u"id")->SetAsInteger(200);
    DS->Cancel();
    EXPECT_EQ(Window(link), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(DS->RecordCount(), 10);

    // Append jumps to the end and puts the blank row after 10: {9, 10, 0}. The post then stores 11
    // last.
    DS->Append();
    EXPECT_EQ(Window(link), (std::vector<int>{9, 10, 0}));
    DS->FieldByName(u"id")->SetAsInteger(11);
    DS->Post();
    EXPECT_EQ(Window(link), (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(StoreIds().back(), 11);

    // Deleting the last record falls back to the one before it, 10, and the window ends there.
    DS->Last();
    DS->Delete();
    EXPECT_EQ(CurrentId(), 10);
    EXPECT_EQ(Window(link), (std::vector<int>{8, 9, 10}));
}

TEST_F(DataSetTest, InsertAndDeleteOnAnEmptyDataSet) {
    auto* empty = rtl::Create<TTestDataSet>(Owner.get());
    empty->AddDef(u"id", ftInteger);
    // An empty open dataset is at both Bof and Eof, and Delete on it is refused.
    empty->Open();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(ErrorOf([&] { empty->Delete(); }), "Cannot perform this operation on an empty dataset");

    empty->Insert();
    empty->Cancel();
    EXPECT_TRUE(empty->IsEmpty());
    // Edit with no record enters insert instead, so the post adds the first row.
    empty->Edit();  // edit of nothing inserts
    EXPECT_EQ(empty->State(), dsInsert);
    empty->FieldByName(u"id")->SetAsInteger(5);
    empty->Post();
    EXPECT_EQ(empty->RecordCount(), 1);
    EXPECT_EQ(empty->FieldByName(u"id")->AsInteger(), 5);
    empty->Delete();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->Eof());
}

// ---------------------------------------------------------------------------------------------
// States and events

TEST_F(DataSetTest, EventsFireInOrderWithTheirStates) {
    std::vector<std::string> log;
    // Each hook logs the event name and State() as a number. The shown cases tie 0 to closed, 1 to
    // browse, 2 to edit and 3 to insert. log is captured by reference so every hook writes to the
    // same vector.
    auto hook = [&](const char* name) {
        return [&log, name](TDataSet* d) { log.push_back(std::string(name) + ":" + std::to_string(d->State())); };
    };
    DS->BeforeOpen = hook("BeforeOpen");
    DS->AfterOpen = hook("AfterOpen");
    DS->BeforeClose = hook("BeforeClose");
    DS->AfterClose = hook("AfterClose");
    DS->BeforeInsert = hook("BeforeInsert");
    DS->AfterInsert = hook("AfterInsert");
    DS->BeforeEdit = hook("BeforeEdit");
    DS->AfterEdit = hook("AfterEdit");
    DS->BeforePost = hook("BeforePost");
    DS->AfterPost = hook("AfterPost");
    DS->BeforeCancel = hook("BeforeCancel");
    DS->AfterCancel = hook("AfterCancel");
    DS->BeforeDelete = hook("BeforeDelete");
    DS->AfterDelete = hook("AfterDelete");
    DS->BeforeScroll = hook("BeforeScroll");
    DS->AfterScroll = hook("AfterScroll");
    DS->BeforeRefresh = hook("BeforeRefresh");
    DS->AfterRefresh = hook("AfterRefresh");
    DS->OnNewRecord = hook("OnNewRecord");

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // Insert raises its scroll events around the new record, with OnNewRecord firing in insert
    // state before AfterInsert. A change followed by Next posts first, then scrolls. Delete fires
    // scroll events around AfterDelete. Refresh and close run in browse, and AfterClose logs 0.
    const Case cases[] = {
        {"open", [&] { DS->Open(); }, {"BeforeOpen:0", "AfterOpen:1"}},
        {"insert and post",
         [&] {
             DS->Insert();
             DS->FieldByName(u"id")->SetAsInteger(50);
             DS->Post();
         },
         {"BeforeInsert:1", "BeforeScroll:1", "OnNewRecord:3", "AfterInsert:3", "AfterScroll:3", "BeforePost:3",
          "AfterPost:1"}},
        {"edit and cancel",
         [&] {
             DS->Edit();
             DS->Cancel();
         },
         {"BeforeEdit:1", "AfterEdit:2", "BeforeCancel:2", "AfterCancel:1"}},
        {"edit, change and scroll posts",
         [&] {
             DS->Edit();
             DS->FieldByName(u"name")->SetAsString("x");
             DS->Next();
         },
         {"BeforeEdit:1", "AfterEdit:2", "BeforePost:2", "AfterPost:1", "BeforeScroll:1", "AfterScroll:1"}},
        {"delete", [&] { DS->Delete(); }, {"BeforeDelete:1", "BeforeScroll:1", "AfterDelete:1", "AfterScroll:1"}},
        {"refresh", [&] { DS->Refresh(); }, {"BeforeRefresh:1", "AfterRefresh:1"}},
        {"close", [&] { DS->Close(); }, {"BeforeClose:1", "AfterClose:0"}},
    };
    // The cases share one dataset and run in order, each starting where the last left off.
    // Clearing the log keeps each expectation to its own action.
    for (const Case& c : cases) {
        log.clear();
        c.act();
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

// The post failure is armed for one attempt. Its message gains the dataset name, the edit
// survives, AfterPost stays silent and the store still holds "n1".
TEST_F(DataSetTest, FailedPostKeepsTheEditAndHonoursTheErrorAction) {
    DS->Open();
    DS->Edit();
    DS->FieldByName(u"name")->SetAsString("changed");
    DS->FailNextPost("disk full");
    bool afterPost = false;
    DS->AfterPost = [&](TDataSet*) { afterPost = true; };
    EXPECT_EQ(ErrorOf([&] { DS->Post(); }), "People: disk full");
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_FALSE(afterPost);
    EXPECT_EQ(DS->StoredValue(0, 1).AsAnsiString(), "n1");

    // Retry: the second attempt succeeds.
    int calls = 0;
    // With daRetry the handler is called once, and the second attempt stores "changed" and returns
    // to browse.
    DS->OnPostError = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
        ++calls;
        action = daRetry;
    };
    DS->FailNextPost("busy");
    DS->Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->StoredValue(0, 1).AsAnsiString(), "changed");

    // Abort: silent, the edit stays.
    DS->OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; };
    DS->Edit();
    DS->FieldByName(u"name")->SetAsString("again");
    DS->FailNextPost("busy");
    EXPECT_THROW(DS->Post(), rtl::EAbort);
    EXPECT_EQ(DS->State(), dsEdit);
}

TEST_F(DataSetTest, PostChecksRequiredFields) {
    auto* ds = rtl::Create<TTestDataSet>(Owner.get());
    ds->SetName("Orgs");
    ds->AddDef(u"id", ftInteger);
    // The fourth AddDef argument makes title required. Its display label is set after open, and
    // the error quotes the label rather than the name.
    ds->AddDef(u"title", ftString, 30, true);
    ds->Open();
    TField* title = ds->FieldByName(u"title");
    title->SetDisplayLabel(W(u8"Наименование"));

    auto* src = rtl::Create<TDataSource>(Owner.get());
    src->SetDataSet(ds);
    TTestLink link;
    link.SetDataSource(src);
    ds->Insert();
    ds->FieldByName(u"id")->SetAsInteger(1);
    // The missing value is refused before anything is stored. The link is asked to focus the
    // offending field, and the state stays insert.
    EXPECT_EQ(ErrorOf([&] { ds->Post(); }), A(u8"Field 'Наименование' must have a value"));
    EXPECT_EQ(link.Log.back(), "focus title");
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->StoreCount(), 0);

    // A read-only required field is the dataset's business, not the user's.
    title->SetReadOnly(true);
    ds->Post();
    EXPECT_EQ(ds->StoreCount(), 1);

    title->SetReadOnly(false);
    ds->Insert();
    title->SetAsString(A(u8"Архив"));
    ds->Post();
    EXPECT_EQ(ds->StoreCount(), 2);
    EXPECT_EQ(title->AsString(), A(u8"Архив"));
}

// ---------------------------------------------------------------------------------------------
// Locate

TEST_F(DataSetTest, LocateWithCaseAndPartialOptionsOnCyrillicText) {
    auto* ds = rtl::Create<TTestDataSet>(Owner.get());
    ds->AddDef(u"id", ftInteger);
    ds->AddDef(u"name", ftString, 30);
    // Names chosen so that case and prefix matter: two begin with "Моск" in different cases, and
    // "мост" shares only "мос" with the others.
    const char8_t* names[] = {u8"Москва", u8"МОСКВОРЕЦКИЙ", u8"Минск", u8"мост"};
    for (int i = 0; i < 4; ++i) ds->AddRow({Variant(i + 1), Variant(A(names[i]))});
    ds->Open();
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };

    struct Case {
        const char8_t* key;
        TLocateOptions options;
        int found;  // id, 0 = not found
    };
    // Traced: case-insensitive prefix "моск" finds Москва first (1). Case-sensitive prefix "Моск"
    // also finds 1, while "МОСКВ" finds МОСКВОРЕЦКИЙ (2). Lowercase "моск" matches no row exactly
    // by case, and "мост" begins "мос" only, so the result is 0. Whole keys "москва" and "Мин"
    // fail without the options. "мИН" finds Минск and "МОСТ" finds мост with case ignored.
    const Case cases[] = {
        {u8"моск", {loCaseInsensitive, loPartialKey}, 1},
        {u8"москворецкий", {loCaseInsensitive}, 2},
        {u8"Моск", {loPartialKey}, 1},
        {u8"МОСКВ", {loPartialKey}, 2},
        {u8"моск", {loPartialKey}, 0},
        {u8"москва", {}, 0},
        {u8"Мин", {}, 0},
        {u8"мИН", {loCaseInsensitive, loPartialKey}, 3},
        {u8"МОСТ", {loCaseInsensitive}, 4},
    };
    for (const Case& c : cases) {
        ds->First();
        // Each search starts on id 2. A failed search must stay there and fire no scroll; a hit
        // fires exactly one.
        ds->Next();  // id 2: the position a failed search must keep
        scrolls = 0;
        bool found = ds->Locate(u"name", Variant(A(c.key)), c.options);
        const char* key = reinterpret_cast<const char*>(c.key);
        EXPECT_EQ(found, c.found != 0) << key;
        EXPECT_EQ(ds->FieldByName(u"id")->AsInteger(), c.found ? c.found : 2) << key;
        EXPECT_EQ(scrolls, c.found ? 1 : 0) << key;
    }
    // A two-field key takes a variant array, one value per field. Lookup returns the id of "мост"
    // without moving the cursor off 3.
    EXPECT_TRUE(ds->Locate(u"id;name", Variant::VarArray({Variant(3), Variant(A(u8"минск"))}), {loCaseInsensitive}));
    EXPECT_EQ(ds->FieldByName(u"id")->AsInteger(), 3);
    EXPECT_EQ(ds->Lookup(u"name", Variant(A(u8"мост")), u"id").AsInteger(), 4);
    EXPECT_EQ(ds->FieldByName(u"id")->AsInteger(), 3);
}

// ---------------------------------------------------------------------------------------------
// Calculated and lookup fields

class CalcFieldsTest : public DataSetTest {
protected:
    // Cities maps 1 to Тверь and 2 to Омск. People2 has city keys 1, 2 and null. Persistent fields
    // give it id and city_id data, a calculated twice and a city lookup from city_id to Cities.id
    // returning title.
    void SetUp() override {
        DataSetTest::SetUp();
        Cities = rtl::Create<TTestDataSet>(Owner.get());
        Cities->AddDef(u"id", ftInteger);
        Cities->AddDef(u"title", ftString, 20);
        Cities->AddRow({Variant(1), Variant(A(u8"Тверь"))});
        Cities->AddRow({Variant(2), Variant(A(u8"Омск"))});

        People = rtl::Create<TTestDataSet>(Owner.get());
        People->SetName("People2");
        People->AddDef(u"id", ftInteger);
        People->AddDef(u"city_id", ftInteger);
        People->AddRow({Variant(1), Variant(1)});
        People->AddRow({Variant(2), Variant(2)});
        People->AddRow({Variant(3), Variant::Null()});

        Id = Make<TTestIntegerField>(u"id", fkData);
        CityId = Make<TTestIntegerField>(u"city_id", fkData);
        Twice = Make<TTestIntegerField>(u"twice", fkCalculated);
        City = Make<TTestStringField>(u"city", fkLookup);
        City->SetLookupDataSet(Cities);
        City->SetKeyFields(u"city_id");
        City->SetLookupKeyFields(u"id");
        City->SetLookupResultField(u"title");
        // Fills twice as id times 2 and counts its runs. A null id leaves twice empty.
        People->OnCalcFields = [this](TDataSet*) {
            ++CalcRuns;
            if (!Id->IsNull()) Twice->SetAsInteger(Id->AsInteger() * 2);
        };
    }

    template <class T>
    T* Make(const char16_t* name, TFieldKind kind) {
        // Each field is owned by Owner and attached to People.
        T* f = rtl::Create<T>(Owner.get());
        f->SetFieldName(name);
        f->SetFieldKind(kind);
        f->SetDataSet(People);
        return f;
    }

    TTestDataSet* Cities = nullptr;
    TTestDataSet* People = nullptr;
    TField *Id = nullptr, *CityId = nullptr, *Twice = nullptr, *City = nullptr;
    int CalcRuns = 0;
};

TEST_F(CalcFieldsTest, CalculatedAndLookupValuesFollowTheRecord) {
    Cities->Open();
    People->Open();
    // Persistent fields exist, so the dataset makes no default fields of its own.
    EXPECT_FALSE(People->DefaultFields());
    struct Row {
        int twice;
        const char8_t* city;
    };
    // Per row: twice is 2, 4 and 6. The null key of row 3 gives a null city rather than an error.
    const Row rows[] = {{2, u8"Тверь"}, {4, u8"Омск"}, {6, nullptr}};
    for (const Row& r : rows) {
        EXPECT_EQ(Twice->AsInteger(), r.twice);
        if (r.city)
            EXPECT_EQ(City->AsString(), A(r.city));
        else
            EXPECT_TRUE(City->IsNull());
        People->Next();
    }
    // A calculated field cannot be modified. Writing it in browse gives the state error prefixed
    // with "People2".
    EXPECT_FALSE(Twice->CanModify());
    EXPECT_EQ(ErrorOf([&] { Twice->SetAsInteger(1); }), "People2: Dataset not in edit or insert mode");

    // Changing the key while editing recalculates at once; cancelling restores.
    People->First();
    // With auto calculation on, changing the key while editing updates the lookup at once, and
    // Cancel brings back the old value.
    People->Edit();
    CityId->SetAsInteger(2);
    EXPECT_EQ(City->AsString(), A(u8"Омск"));
    People->Cancel();
    EXPECT_EQ(City->AsString(), A(u8"Тверь"));

    // Writing the lookup value picks the key.
    People->Edit();
    // Writing the lookup text finds the matching Cities row and writes its id, 2, into city_id.
    // The post stores that in column 1.
    City->SetAsString(A(u8"Омск"));
    EXPECT_EQ(CityId->AsInteger(), 2);
    People->Post();
    EXPECT_EQ(People->StoredValue(0, 1).AsInteger(), 2);
    EXPECT_EQ(City->AsString(), A(u8"Омск"));
}

TEST_F(CalcFieldsTest, AutoCalcFieldsOffWaitsForThePost) {
    // With automatic calculation off, the lookup keeps its old text until Post recalculates.
    People->SetAutoCalcFields(false);
    Cities->Open();
    People->Open();
    People->Edit();
    CityId->SetAsInteger(2);
    EXPECT_EQ(City->AsString(), A(u8"Тверь"));
    People->Post();
    EXPECT_EQ(City->AsString(), A(u8"Омск"));
}

TEST_F(CalcFieldsTest, LookupCacheAndIncompleteLookup) {
    Cities->Open();
    // The cache is filled when People opens, with both cities.
    City->SetLookupCache(true);
    People->Open();
    EXPECT_EQ(City->LookupList().Count(), 2);
    EXPECT_EQ(City->AsString(), A(u8"Тверь"));
    People->Close();

    // A field cannot look up into its own dataset; the refusal keeps Cities as the lookup dataset.
    EXPECT_EQ(ErrorOf([&] { City->SetLookupDataSet(People); }), "Circular datalinks are not allowed");
    EXPECT_EQ(City->LookupDataSet(), Cities);
    // With the result field cleared, open refuses the incomplete lookup and leaves the dataset
    // closed.
    City->SetLookupResultField(u"");
    EXPECT_EQ(ErrorOf([&] { People->Open(); }), "People2: Lookup information for field 'city' is incomplete");
    EXPECT_FALSE(People->Active());
    EXPECT_EQ(People->State(), dsInactive);
}

// ---------------------------------------------------------------------------------------------
// DisableControls

TEST_F(DataSetTest, DisableControlsNestsAndDeliversOneChangeAtTheEnd) {
    TTestLink link;
    link.SetBufferCount(3);
    link.SetDataSource(Src);
    DS->Open();
    link.Log.clear();

    // Disables nest: two need two enables. Nothing reaches the link while any remain, and the last
    // enable delivers a single "changed".
    DS->DisableControls();
    DS->DisableControls();
    DS->MoveBy(4);
    DS->Edit();
    DS->FieldByName(u"name")->SetAsString("quiet");
    DS->Post();
    EXPECT_TRUE(DS->ControlsDisabled());
    DS->EnableControls();
    EXPECT_TRUE(DS->ControlsDisabled());
    EXPECT_TRUE(link.Log.empty());
    DS->EnableControls();
    EXPECT_FALSE(DS->ControlsDisabled());
    EXPECT_EQ(link.Log, (std::vector<std::string>{"changed"}));
    // That one change already shows the moved and edited record, id 5, in the active row.
    EXPECT_EQ(Window(link)[static_cast<size_t>(link.ActiveRecord())], 5);

    // Nothing happened: nothing is owed.
    link.Log.clear();
    // A disable with no action in between owes no notification. The extra enable is ignored, not
    // counted below zero.
    DS->DisableControls();
    DS->EnableControls();
    EXPECT_TRUE(link.Log.empty());
    DS->EnableControls();  // unbalanced: ignored
    EXPECT_FALSE(DS->ControlsDisabled());
}

TEST_F(DataSetTest, ClosingWhileDisabledTellsLinksTheFieldsMayBeGone) {
    TTestLink link;
    link.SetDataSource(Src);
    DS->Open();
    link.Log.clear();
    // A close while disabled is still passed on as "disabled 0", so links can drop field
    // references. The link only turns inactive once controls are enabled again.
    DS->DisableControls();
    DS->Close();
    EXPECT_EQ(link.Log, (std::vector<std::string>{"disabled 0"}));
    EXPECT_TRUE(link.Active());
    DS->EnableControls();
    EXPECT_EQ(link.Log.back(), "inactive");
    EXPECT_FALSE(link.Active());

    // Closed and opened again while disabled: the links hear both, then one layout change.
    DS->Open();
    link.Log.clear();
    DS->DisableControls();
    DS->Close();
    DS->Open();
    DS->EnableControls();
    // A close and reopen while disabled send "disabled 0" and "disabled 1", then one "layout" at
    // enable instead of a record change.
    EXPECT_EQ(link.Log, (std::vector<std::string>{"disabled 0", "disabled 1", "layout"}));
}

TEST_F(DataSetTest, FreeingAFieldOfAnOpenDataSetClosesIt) {
    auto* id = rtl::Create<TTestIntegerField>(Owner.get());
    id->SetFieldName(u"id");
    id->SetDataSet(DS);
    DS->Open();
    ASSERT_FALSE(DS->DefaultFields());
    // Freeing a persistent field of an open dataset closes the dataset and leaves no fields.
    rtl::TObject::Free(id);
    EXPECT_FALSE(DS->Active());
    EXPECT_EQ(DS->FieldCount(), 0);

    // A field the dataset made itself: the close frees the others, this one only once.
    DS->Open();
    ASSERT_TRUE(DS->DefaultFields());
    ASSERT_EQ(DS->FieldCount(), 2);
    // After the reopen the fields are defaults made by the dataset. Freeing one closes the
    // dataset, and the close frees the other, leaving 0.
    rtl::TObject::Free(DS->Fields()[0]);
    EXPECT_FALSE(DS->Active());
    EXPECT_EQ(DS->FieldCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Data sources and links

TEST_F(DataSetTest, LinkEditingAndWriteBack) {
    TTestLink link;
    link.SetDataSource(Src);
    std::vector<std::string> sourceLog;
    Src->OnStateChange = [&](TDataSource* s) { sourceLog.push_back("state " + std::to_string(s->State())); };
    Src->OnDataChange = [&](TDataSource*, TField* f) {
        sourceLog.push_back(f ? "data " + rtl::WideToAnsi(f->FieldName()) : "data");
    };
    DS->Open();
    link.Log.clear();

    // Editing through the link puts the dataset in edit. Post then calls the link's UpdateData
    // exactly once.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(DS->State(), dsEdit);
    DS->FieldByName(u"name")->SetAsString("typed");
    DS->Post();
    EXPECT_EQ(link.UpdateDataCalls, 1);
    EXPECT_EQ(link.Log, (std::vector<std::string>{"check", "editing", "record", "record name", "update", "check",
                                                  "not editing", "changed"}));
    // The source reports browse at open, then edit with a record change. Typing reports a change
    // of "name", and the post returns to browse with another change.
    EXPECT_EQ(sourceLog, (std::vector<std::string>{"state 1", "state 2", "data", "data name", "state 1", "data"}));

    // With AutoEdit off, or with the link read-only, Edit returns false and the dataset stays in
    // browse.
    Src->SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(DS->State(), dsBrowse);
    Src->SetAutoEdit(true);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(DS->State(), dsBrowse);

    // A disabled source makes its links inactive and reports inactive itself. Enabling it brings
    // the link back.
    Src->SetEnabled(false);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(Src->State(), dsInactive);
    Src->SetEnabled(true);
    EXPECT_TRUE(link.Active());
}

TEST_F(DataSetTest, CircularDataLinksAreRefused) {
    auto* master = rtl::Create<TTestDataSet>(Owner.get());
    auto* masterSrc = rtl::Create<TDataSource>(Owner.get());
    masterSrc->SetName("srcMaster");
    masterSrc->SetDataSet(master);
    // DS follows master through masterSrc and master follows DS through Src, so IsLinkedTo sees
    // masterSrc in DS's chain.
    DS->SetMasterSource(masterSrc);  // People follows master
    master->SetMasterSource(Src);    // master would follow People
    EXPECT_TRUE(DS->IsLinkedTo(masterSrc));
    // The detach succeeds, but reattaching master would close the loop. The error carries the
    // source's name and leaves masterSrc empty. The last line clears master's master source.
    EXPECT_EQ(ErrorOf([&] { masterSrc->SetDataSet(nullptr), masterSrc->SetDataSet(master); }),
              "srcMaster: Circular datalinks are not allowed");
    EXPECT_EQ(masterSrc->DataSet(), nullptr);
    master->SetMasterSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Errors, bookmarks and field definitions

TEST_F(DataSetTest, ErrorsCarryThePlatformTextAndTheComponentName) {
    // Named components prefix their errors with the name; the unnamed dataset's messages carry no
    // prefix.
    auto* unnamed = rtl::Create<TTestDataSet>(Owner.get());
    unnamed->AddDef(u"id", ftInteger);
    unnamed->Open();
    struct Case {
        const char* what;
        std::function<void()> act;
        AnsiString message;
    };
    // These cases run with DS still closed. The duplicate check ignores case, so "ID" clashes with
    // "id". Moving a field of the open unnamed dataset to DS is refused.
    const Case cases[] = {
        {"closed", [&] { DS->First(); }, "People: Cannot perform this operation on a closed dataset"},
        {"missing field", [&] { DS->FieldDefs().Find(u"nope"); }, "People: Field 'nope' not found"},
        {"missing field unnamed", [&] { unnamed->FieldByName(u"nope"); }, "Field 'nope' not found"},
        {"cyrillic field", [&] { unnamed->FieldByName(W(u8"фонд")); }, A(u8"Field 'фонд' not found")},
        {"post in browse", [&] { unnamed->Post(); }, "Dataset not in edit or insert mode"},
        {"write in browse", [&] { unnamed->FieldByName(u"id")->SetAsInteger(1); },
         "Dataset not in edit or insert mode"},
        {"duplicate def", [&] { DS->AddDef(u"ID", ftInteger); }, "People: Duplicate field name 'ID'"},
        {"open while open", [&] { unnamed->Fields()[0]->SetDataSet(DS); },
         "Cannot perform this operation on an open dataset"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.act), c.message) << c.what;

    DS->Open();
    EXPECT_EQ(ErrorOf([&] { DS->FieldByName(u"nope"); }), "People: Field 'nope' not found");
    // A read-only dataset refuses both Edit and Insert and stays in browse.
    DS->SetReadOnlyDataSet(true);
    EXPECT_EQ(ErrorOf([&] { DS->Edit(); }), "People: Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { DS->Insert(); }), "People: Cannot modify a read-only dataset");
    EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(DataSetTest, BookmarksGoBackAndCompareByPosition) {
    // A closed dataset gives an empty bookmark.
    EXPECT_TRUE(DS->GetBookmark().empty());
    TTestLink link;
    link.SetBufferCount(5);
    link.SetDataSource(Src);
    DS->Open();
    // MoveBy(3) from record 1 reaches 4. The bookmarks for 4 and 10 order by position in both
    // directions and equal themselves.
    DS->MoveBy(3);
    TBookmark b4 = DS->GetBookmark();
    DS->Last();
    TBookmark b10 = DS->Bookmark();
    EXPECT_LT(DS->CompareBookmarks(b4, b10), 0);
    EXPECT_GT(DS->CompareBookmarks(b10, b4), 0);
    EXPECT_EQ(DS->CompareBookmarks(b4, b4), 0);

    // Going to a bookmark centres it in a 5-buffer window: row 2 of {2 to 6}.
    DS->GotoBookmark(b4);
    EXPECT_EQ(CurrentId(), 4);
    EXPECT_EQ(link.ActiveRecord(), 2);  // centred
    EXPECT_EQ(Window(link), (std::vector<int>{2, 3, 4, 5, 6}));

    // Deleting record 4 invalidates only its bookmark. Going there fails with "Record not found"
    // and stays in browse.
    DS->Delete();
    EXPECT_FALSE(DS->BookmarkValid(b4));
    EXPECT_EQ(ErrorOf([&] { DS->GotoBookmark(b4); }), "People: Record not found");
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_TRUE(DS->BookmarkValid(b10));
}

// Default fields take their class from the definition type. FieldNo counts from 1, the size is the
// defined 20, and the dataset owns them.
TEST_F(DataSetTest, DefaultFieldsComeFromDefinitionsAndRegisteredClasses) {
    DS->Open();
    ASSERT_TRUE(DS->DefaultFields());
    ASSERT_EQ(DS->FieldCount(), 2);
    EXPECT_TRUE(DS->Fields()[0]->InheritsFrom(&TTestIntegerField::StaticClass()));
    EXPECT_TRUE(DS->Fields()[1]->InheritsFrom(&TTestStringField::StaticClass()));
    EXPECT_EQ(DS->Fields()[1]->FieldNo(), 2);
    EXPECT_EQ(DS->Fields()[1]->Size(), 20);
    EXPECT_EQ(DS->Fields()[0]->Owner(), DS);
    // FieldValues over a list returns an array in list order, so element 1 is name.
    EXPECT_EQ(DS->FieldValues(u"id;name").GetElement(1).AsAnsiString(), "n1");
    EXPECT_EQ(DS->GetFieldNames(), (std::vector<WideString>{u"id", u"name"}));
    // Closing frees default fields.
    DS->Close();
    EXPECT_EQ(DS->FieldCount(), 0);

    // A type without a class: the open fails and leaves the dataset closed.
    DS->AddDef(u"cur", ftCursor);
    EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "People: Field 'cur' is of an unknown type");
    EXPECT_EQ(DS->State(), dsInactive);
    EXPECT_EQ(DS->FieldCount(), 0);
}

TEST_F(DataSetTest, FieldEventsTextAndStateValues) {
    DS->Open();
    TField* name = DS->FieldByName(u"name");
    std::vector<std::string> log;
    // A validator that raises rejects the value before OnChange runs, so the field keeps "good".
    name->OnValidate = [&](TField* f) {
        if (f->AsString() == "bad") DatabaseError("rejected");
        log.push_back("validate " + f->AsString());
    };
    name->OnChange = [&](TField* f) { log.push_back("change " + f->AsString()); };
    // The display flag picks the bracketed form, so Text gives "good" and DisplayText gives
    // "[good]".
    name->OnGetText = [](TField* f, AnsiString& text, bool display) {
        text = display ? "[" + f->AsString() + "]" : f->AsString();
    };

    DS->Edit();
    name->SetAsString("good");
    EXPECT_EQ(log, (std::vector<std::string>{"validate good", "change good"}));
    EXPECT_EQ(ErrorOf([&] { name->SetAsString("bad"); }), "rejected");
    EXPECT_EQ(name->AsString(), "good");
    // OldValue still reads the stored "n1" while NewValue holds the edit.
    EXPECT_EQ(name->OldValue().AsAnsiString(), "n1");
    EXPECT_EQ(name->NewValue().AsAnsiString(), "good");
    EXPECT_EQ(name->Text(), "good");
    EXPECT_EQ(name->DisplayText(), "[good]");
    EXPECT_TRUE(DS->Modified());

    // SetEditText goes through OnSetText, which here upper-cases Cyrillic.
    name->OnSetText = [](TField* f, const AnsiString& text) { f->SetAsString(rtl::AnsiUpperCase(text)); };
    name->SetEditText(A(u8"ввод"));
    EXPECT_EQ(name->AsString(), A(u8"ВВОД"));
    // Cancel restores "n1" and clears Modified. UpdateRecord outside edit or insert is refused.
    DS->Cancel();
    EXPECT_EQ(name->AsString(), "n1");
    EXPECT_FALSE(DS->Modified());
    EXPECT_EQ(ErrorOf([&] { DS->UpdateRecord(); }), "People: Dataset not in edit or insert mode");
}

TEST_F(DataSetTest, FieldOfAnotherTypeThanItsDefinitionIsRefused) {
    auto* id = rtl::Create<TTestStringField>(Owner.get());
    id->SetFieldName(u"id");
    // A string field bound to the integer definition fails the open with a type mismatch and
    // leaves the dataset closed.
    id->SetDataSet(DS);
    EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "People: Type mismatch for field 'id', expecting: String actual: Integer");
    EXPECT_EQ(DS->State(), dsInactive);
    // GetFieldProperty prefixes its error with the source's name once one is set, and matches
    // names without regard to case ("ID" finds id).
    EXPECT_EQ(ErrorOf([&] { GetFieldProperty(DS, Src, u"nope"); }), "Field 'nope' not found");
    Src->SetName("srcPeople");
    EXPECT_EQ(ErrorOf([&] { GetFieldProperty(DS, Src, u"nope"); }), "srcPeople: Field 'nope' not found");
    EXPECT_EQ(GetFieldProperty(DS, Src, u"ID"), id);
}

TEST_F(DataSetTest, FieldOfAnotherSizeThanItsDefinitionIsRefused) {
    // The name column holds 20 characters: a smaller field would be overrun by every read, a
    // larger one would hand the store text it cannot terminate.
    for (int size : {5, 40}) {
        SCOPED_TRACE(size);
        // Each field is freed when its pointer leaves the iteration, so the next attempt binds
        // only its own field.
        rtl::TOwnedPtr<TTestStringField> name(rtl::Create<TTestStringField>(nullptr));
        name->SetFieldName(u"name");
        name->SetSize(size);
        name->SetDataSet(DS);
        EXPECT_EQ(ErrorOf([&] { DS->Open(); }),
                  "People: Size mismatch for field 'name', expecting: " + std::to_string(size) + " actual: 20");
        EXPECT_EQ(DS->State(), dsInactive);
    }
    // Without a set size the field matches the definition, so the open succeeds and reads "n1".
    rtl::TOwnedPtr<TTestStringField> name(rtl::Create<TTestStringField>(nullptr));
    name->SetFieldName(u"name");
    name->SetDataSet(DS);
    DS->Open();
    EXPECT_EQ(name->AsString(), "n1");
}

TEST_F(DataSetTest, FieldValuesOfAListTakeOneValuePerField) {
    DS->Open();
    DS->Edit();
    // An array must give one value per listed field, in list order.
    DS->SetFieldValues(u"id;name", Variant::VarArray({Variant(42), Variant("x")}));
    // A short array or a single value names no value for some field: nothing is written.
    for (const Variant& bad : {Variant::VarArray({Variant(7)}), Variant(7)}) {
        EXPECT_THROW(DS->SetFieldValues(u"id;name", bad), rtl::EVariantError);
        EXPECT_EQ(CurrentId(), 42);
        EXPECT_EQ(DS->FieldByName(u"name")->AsString(), "x");
    }
    // A Null value sets every listed field to null.
    DS->SetFieldValues(u"id;name", Variant::Null());
    EXPECT_TRUE(DS->FieldByName(u"id")->IsNull());
    EXPECT_TRUE(DS->FieldByName(u"name")->IsNull());
}

TEST_F(DataSetTest, DateAndBcdDataConvertBetweenNativeAndValueForms) {
    auto* f = rtl::Create<TTestIntegerField>(Owner.get());
    struct Case {
        TFieldType type;
        double value;   // TDateTime
        double native;  // day number, milliseconds of the day, or milliseconds since 0001-01-01
    };
    // TDateTime 0 is day 693594 in native form, and 45351 adds that many days. 0.75 of a day is 18
    // hours, 64800000 ms. 1.5 becomes day 693595 times 86400000 ms plus 12 hours, 43200000 ms.
    const Case cases[] = {
        {ftDate, 0.0, 693594},
        {ftDate, 45351.0, 693594 + 45351},
        {ftTime, 0.75, 64800000},
        {ftDateTime, 1.5, 693595.0 * 86400000 + 43200000},
    };
    for (const Case& c : cases) {
        f->SetFieldType(c.type);
        uint8_t native[8] = {};
        // true converts value to native and false converts back. Date and time are 4-byte
        // integers; date-time is an 8-byte double.
        DS->ConvertFieldData(f, &c.value, native, true);
        double got;
        if (c.type == ftDateTime) {
            std::memcpy(&got, native, 8);
        } else {
            int32_t v;
            std::memcpy(&v, native, 4);
            got = v;
        }
        EXPECT_EQ(got, c.native) << FieldTypeName(c.type);
        double back = -1;
        DS->ConvertFieldData(f, native, &back, false);
        EXPECT_DOUBLE_EQ(back, c.value) << FieldTypeName(c.type);
    }
    f->SetFieldType(ftBCD);
    // The currency is held as an integer scaled by 10000. Its trip through the BCD form must give
    // back the same integer.
    int64_t currency = 123456;  // 12.3456
    uint8_t bcd[sizeof(rtl::TBcd)] = {};
    DS->ConvertFieldData(f, &currency, bcd, true);
    int64_t back = 0;
    DS->ConvertFieldData(f, bcd, &back, false);
    EXPECT_EQ(back, currency);
}

TEST(DbHelpers, FieldTypeOrdinalsAndNameLists) {
    struct Ord {
        TFieldType t;
        int n;
    };
    const Ord ords[] = {{ftUnknown, 0}, {ftString, 1},    {ftBCD, 8},         {ftAutoInc, 14},
                        {ftCursor, 22}, {ftLargeint, 25}, {ftVariant, 32},    {ftGuid, 35},
                        {ftFMTBcd, 37}, {ftWideMemo, 39}, {ftOraInterval, 41}};
    // The type ordinals are fixed values, checked one by one.
    for (const Ord& o : ords) EXPECT_EQ(static_cast<int>(o.t), o.n) << FieldTypeName(o.t);

    WideString list = u" id ; name;;source_id ";
    // ExtractFieldName splits at ';' and trims spaces. It keeps an empty segment as an empty name
    // and moves pos past each separator until the list is used up.
    size_t pos = 0;
    std::vector<WideString> names;
    while (pos < list.size()) names.push_back(ExtractFieldName(list, pos));
    EXPECT_EQ(names, (std::vector<WideString>{u"id", u"name", u"", u"source_id"}));
    // Each %s and %d takes the next argument in order, and %% yields a single %.
    EXPECT_EQ(FormatMessage("Field '%s' %s %d%%", {"a", "b", "7"}), "Field 'a' b 7%");
}

}  // namespace
