// Record info of the memory dataset's buffers, the properties a dataset hands on when assigned,
// and the hooks around calculated fields, positioning and closing.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/memds_fixture.h"
#include "tests/store/memds_persistent_fields.h"

using namespace memdstest;
using namespace db;

namespace {

struct TRecInfo {
    int32_t RecNo;
    uint8_t Status, Flag, Refs;
};

TRecInfo InfoOf(TMemDataSet* DS) {
    const uint8_t* p = DS->ActiveBuffer() + DS->RecInfoOffset();
    TRecInfo r;
    std::memcpy(&r.RecNo, p, 4);
    r.Status = p[4];
    r.Flag = p[5];
    r.Refs = p[6];
    return r;
}

TEST(MemDataSetRecordInfo, FetchedAndNewBuffersCarryTheStoresNumberAndStatus) {
    TFixture fx(PeopleCols(), PeopleRows(3));
    fx.DS->SetCachedUpdates(true);
    fx.DS->Open();
    fx.DS->SetRecNo(2);
    fx.DS->Edit();
    fx.F("name")->SetAsString("changed");
    fx.DS->Post();
    TRecInfo info = InfoOf(fx.DS.get());
    EXPECT_EQ(info.RecNo, 2);
    EXPECT_EQ(info.Status, isModified);
    EXPECT_EQ(info.Flag, bfCurrent);
    fx.DS->First();
    EXPECT_EQ(InfoOf(fx.DS.get()).RecNo, 1);
    EXPECT_EQ(InfoOf(fx.DS.get()).Status, isUnmodified);

    fx.DS->Insert();
    info = InfoOf(fx.DS.get());
    EXPECT_EQ(info.RecNo, 0);
    EXPECT_EQ(info.Status, isInserted);
    EXPECT_EQ(info.Flag, bfInserted);
    fx.F("id")->SetAsInteger(7);
    for (const char* n : {"id", "name", "qty"}) EXPECT_TRUE(fx.F(n)->OldValue().IsNull()) << n;
    fx.DS->Cancel();
}

TEST(MemDataSetAssign, AnotherMemDataSetTakesTheSettingsOthersRefuse) {
    TFixture master(PeopleCols(), PeopleRows(2));
    rtl::TOwnedPtr<TDataSource> src(rtl::Create<TDataSource>(nullptr));
    src->SetDataSet(master.DS.get());
    TFixture a(PeopleCols(), {}), b(PeopleCols(), {});
    a.DS->SetCachedUpdates(true);
    a.DS->SetLocalUpdate(true);
    a.DS->SetRequiredFieldsOption(false);
    a.DS->SetMasterSource(src.get());
    a.DS->SetMasterFields(u"id");
    a.DS->SetDetailFields(u"qty");
    a.DS->SetDetailDelay(250);
    b.DS->Assign(a.DS.get());
    EXPECT_TRUE(b.DS->CachedUpdates());
    EXPECT_TRUE(b.DS->LocalUpdate());
    EXPECT_FALSE(b.DS->RequiredFieldsOption());
    EXPECT_EQ(b.DS->MasterSource(), src.get());
    EXPECT_EQ(b.DS->MasterFields(), u"id");
    EXPECT_EQ(b.DS->DetailFields(), u"qty");
    EXPECT_EQ(b.DS->DetailDelay(), 250);

    rtl::TOwnedPtr<TDataSource> other(rtl::Create<TDataSource>(nullptr));
    EXPECT_THROW(other->Assign(a.DS.get()), rtl::Exception);
}

// An order chosen before the dataset has its store is handed to the store it gets.
TEST(MemDataSetStore, OrderChosenBeforeTheStoreSortsItsRows) {
    rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
    ds->SetIndexFieldNames("id DESC");
    ds->SetIRecordSet(std::unique_ptr<TData>(new TRowStore(PeopleCols(), PeopleRows(3))));
    ds->Open();
    std::vector<int> ids;
    for (; !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName(std::string_view("id"))->AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{30, 20, 10}));
}

// A calculated field the handler leaves alone on a record reads null there, not the value of
// the record calculated before it.
TEST(MemDataSetCalcFields, UnsetCalculatedValuesAreNull) {
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "kept in the record" : "kept in the calculated area");
        TFixture fx(PeopleCols(), PeopleRows(4));
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        auto* id = AddField<TIntegerField>(ds, u"id");
        auto* odd = AddField<TIntegerField>(ds, u"odd", fkCalculated);
        ds->OnCalcFields = [&](TDataSet*) {
            if (id->AsInteger() % 20 != 0) odd->SetAsInteger(id->AsInteger() + 1);
        };
        ds->Open();
        std::vector<std::string> seen;
        for (ds->First(); !ds->Eof(); ds->Next())
            seen.push_back(odd->IsNull() ? "-" : std::to_string(odd->AsInteger()));
        EXPECT_EQ(seen, (std::vector<std::string>{"11", "-", "31", "-"}));
        ds->Close();
    }
}

TEST(MemDataSetRecNo, SettingTheNumberPostsAndScrolls) {
    TFixture fx(PeopleCols(), PeopleRows(5));
    fx.DS->Open();
    std::vector<std::string> events;
    fx.DS->BeforeScroll = [&](TDataSet* d) { events.push_back("before " + std::to_string(d->RecNo())); };
    fx.DS->AfterScroll = [&](TDataSet* d) { events.push_back("after " + std::to_string(d->RecNo())); };
    fx.DS->Edit();
    fx.F("name")->SetAsString("kept");
    fx.DS->SetRecNo(4);
    EXPECT_EQ(fx.DS->State(), dsBrowse);
    EXPECT_EQ(fx.F("id")->AsInteger(), 40);
    EXPECT_EQ(events, (std::vector<std::string>{"before 1", "after 4"}));
    fx.DS->First();
    EXPECT_EQ(fx.F("name")->AsString(), "kept");
}

TEST(MemDataSetClose, UnfinishedInsertOrEditWithAMemoLeavesNothingBehind) {
    for (bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        TFixture fx({{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
                    {{Variant(1), Variant(AnsiString("first note"))}});
        fx.DS->Open();
        if (inserting)
            fx.DS->Insert();
        else
            fx.DS->Edit();
        fx.F("note")->SetAsString(std::string(3000, 'x'));
        fx.DS->Close();
        fx.DS->Open();
        EXPECT_EQ(fx.DS->RecordCount(), 1);
        EXPECT_EQ(fx.F("note")->AsString(), "first note");
    }
}

TEST(MemDataSetReadOnly, FilterMayWriteAReadOnlyFieldBrowsingMayNot) {
    TFixture fx({{u"id", mdtInt32, 4}, {u"code", mdtInt32, 4, 0, false, true}},
                {{Variant(1), Variant(5)}, {Variant(2), Variant(6)}});
    fx.DS->Open();
    EXPECT_EQ(ErrorOf([&] { fx.F("code")->SetAsInteger(1); }), "Dataset not in edit or insert mode");
    fx.DS->Edit();
    EXPECT_EQ(ErrorOf([&] { fx.F("code")->SetAsInteger(1); }), "Field 'code' cannot be modified");
    fx.DS->Cancel();
    fx.DS->SetOnFilterRecord([](TDataSet* d, bool& Accept) {
        d->FieldByName(std::string_view("code"))->SetAsInteger(9);
        Accept = d->FieldByName(std::string_view("code"))->AsInteger() == 9;
    });
    EXPECT_NO_THROW(fx.DS->SetFiltered(true));
    EXPECT_EQ(fx.DS->RecordCount(), 2);
}

}  // namespace

namespace {

// Definitions asked for without opening follow the store's columns when those change.
TEST(MemDataSetFieldDefsUpdate, ChangedColumnsRebuildTheDefinitions) {
    TFixture fx(PeopleCols(), {});
    fx.DS->FieldDefs().Update();
    ASSERT_EQ(fx.DS->FieldDefs().Count(), 3);
    fx.Store->SetColumns({{u"id", mdtInt32, 4}, {u"title", mdtString, 41, 40}});
    fx.DS->InitFieldDefs();
    ASSERT_EQ(fx.DS->FieldDefs().Count(), 2);
    EXPECT_EQ(fx.DS->FieldDefs()[1]->Name(), u"title");
    EXPECT_EQ(fx.DS->FieldDefs()[1]->Size(), 40);
    // Names are compared with their case.
    fx.Store->SetColumns({{u"id", mdtInt32, 4}, {u"TITLE", mdtString, 41, 40}});
    fx.DS->InitFieldDefs();
    EXPECT_EQ(fx.DS->FieldDefs()[1]->Name(), u"TITLE");
    EXPECT_EQ(fx.Store->Fetches, 0);
}

// Buffers that hold their own references give them up when the rows are fetched again.
TEST(MemDataSetRefresh, BuffersHoldingReferencesSurviveARefetch) {
    TFixture fx({{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
                {{Variant(1), Variant(AnsiString("one"))}, {Variant(2), Variant(AnsiString("two"))}});
    fx.DS->SetBuffersHoldReferences(true);
    fx.DS->Open();
    fx.DS->Next();
    EXPECT_EQ(InfoOf(fx.DS.get()).Refs, 1);
    fx.Store->SetRows({{Variant(1), Variant(AnsiString("uno"))}, {Variant(2), Variant(AnsiString("dos"))}});
    fx.DS->Refresh();
    std::vector<std::string> notes;
    for (fx.DS->First(); !fx.DS->Eof(); fx.DS->Next()) notes.push_back(fx.F("note")->AsString());
    EXPECT_EQ(notes, (std::vector<std::string>{"uno", "dos"}));
    fx.DS->Close();
}

}  // namespace
