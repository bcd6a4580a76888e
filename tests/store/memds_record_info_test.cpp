// Record info of the memory dataset's buffers, the properties a dataset hands on when assigned,
// and the hooks around calculated fields, positioning and closing.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/memds_fixture.h"
#include "tests/store/memds_persistent_fields.h"

using namespace memdstest;
using namespace db;

namespace {

// Mirrors the record info that InfoOf reads from a buffer: a 4-byte record number followed by
// single bytes for the update status, the buffer flag and the reference count.
struct TRecInfo {
    int32_t RecNo;
    uint8_t Status, Flag, Refs;
};

// Reads the active buffer at RecInfoOffset. The number is copied with memcpy because the offset
// need not suit int32 alignment, and it is read in the host's byte order.
TRecInfo InfoOf(TMemDataSet* DS) {
    const uint8_t* p = DS->ActiveBuffer() + DS->RecInfoOffset();
    TRecInfo r;
    std::memcpy(&r.RecNo, p, 4);
    r.Status = p[4];
    r.Flag = p[5];
    r.Refs = p[6];
    return r;
}

// Cached updates are on, so the edited row keeps a modified status instead of being written
// straight back.
TEST(MemDataSetRecordInfo, FetchedAndNewBuffersCarryTheStoresNumberAndStatus) {
    TFixture fx(PeopleCols(), PeopleRows(3));
    fx.DS->SetCachedUpdates(true);
    fx.DS->Open();
    fx.DS->SetRecNo(2);
    fx.DS->Edit();
    fx.F("name")->SetAsString("changed");
    fx.DS->Post();
    TRecInfo info = InfoOf(fx.DS.get());
    // Editing keeps the store's number: the second row still carries 2, with status isModified and
    // flag bfCurrent.
    EXPECT_EQ(info.RecNo, 2);
    EXPECT_EQ(info.Status, isModified);
    EXPECT_EQ(info.Flag, bfCurrent);
    fx.DS->First();
    EXPECT_EQ(InfoOf(fx.DS.get()).RecNo, 1);
    EXPECT_EQ(InfoOf(fx.DS.get()).Status, isUnmodified);

    fx.DS->Insert();
    info = InfoOf(fx.DS.get());
    // A new buffer has no store row yet, so its number is 0; its status and flag both mark it
    // inserted.
    EXPECT_EQ(info.RecNo, 0);
    EXPECT_EQ(info.Status, isInserted);
    EXPECT_EQ(info.Flag, bfInserted);
    fx.F("id")->SetAsInteger(7);
    // Even after id is given a value, no field of an inserted row has an old value.
    for (const char* n : {"id", "name", "qty"}) EXPECT_TRUE(fx.F(n)->OldValue().IsNull()) << n;
    fx.DS->Cancel();
}

// Every setting made on a is expected on b after Assign; a TDataSource asked to take a dataset's
// settings throws instead.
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
    // No First is called: the loop relies on Open leaving the cursor on the first row.
    for (; !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName(std::string_view("id"))->AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{30, 20, 10}));
}

// A calculated field the handler leaves alone on a record reads null there, not the value of
// the record calculated before it.
TEST(MemDataSetCalcFields, UnsetCalculatedValuesAreNull) {
    // Both places where calculated values may be kept are checked.
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "kept in the record" : "kept in the calculated area");
        TFixture fx(PeopleCols(), PeopleRows(4));
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        auto* id = AddField<TIntegerField>(ds, u"id");
        auto* odd = AddField<TIntegerField>(ds, u"odd", fkCalculated);
        ds->OnCalcFields = [&](TDataSet*) {
            // Only ids not divisible by 20 get a value: 10 gives 11 and 30 gives 31. Ids 20 and 40
            // are left unset and must read null, not the 11 or 31 from the row before them.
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

// A calculated memo has no native data, yet the store keeps a reference to its value: the
// calculated values beside it stay intact and the rows open, read, change and close.
TEST(MemDataSetCalcFields, CalculatedMemoKeepsItsNeighboursIntact) {
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "kept in the record" : "kept in the calculated area");
        // Two columns: an integer and a memo of pointer-slot size. The calculated memo added below
        // is never set by the handler.
        TFixture fx({{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
                    {{Variant(1), Variant(AnsiString("one"))}, {Variant(2), Variant(AnsiString("two"))}});
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        auto* id = AddField<TIntegerField>(ds, u"id");
        auto* note = AddField<TMemoField>(ds, u"note");
        auto* memo = AddField<TMemoField>(ds, u"memo", fkCalculated);
        auto* twice = AddField<TIntegerField>(ds, u"twice", fkCalculated);
        // Only twice is calculated, as id times 2.
        ds->OnCalcFields = [&](TDataSet*) { twice->SetAsInteger(id->AsInteger() * 2); };
        ds->Open();
        std::vector<std::string> seen;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // The unset calculated memo reads null on every row, while its neighbour twice holds 2
            // and then 4.
            EXPECT_TRUE(memo->IsNull());
            seen.push_back(note->AsString() + " " + std::to_string(twice->AsInteger()));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"one 2", "two 4"}));
        ds->First();
        ds->Edit();
        note->SetAsString("uno");
        // Changing the note and posting must leave the calculated neighbour intact: twice still
        // reads 2 for id 1.
        ds->Post();
        EXPECT_EQ(note->AsString(), "uno");
        EXPECT_EQ(twice->AsInteger(), 2);
        ds->Close();
    }
}

// Each scalar type a calculated field may have keeps its whole value in the store, wherever the
// store keeps the calculated values.
TEST(MemDataSetCalcFields, ScalarTypesReadBackWhatTheHandlerWrote) {
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "kept in the record" : "kept in the calculated area");
        TFixture fx(PeopleCols(), PeopleRows(3));
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        auto* id = AddField<TIntegerField>(ds, u"id");
        auto* at = AddField<TDateTimeField>(ds, u"at", fkCalculated);
        auto* time = AddField<TTimeField>(ds, u"time", fkCalculated);
        auto* real = AddField<TFloatField>(ds, u"real", fkCalculated);
        auto* money = AddField<TCurrencyField>(ds, u"money", fkCalculated);
        auto* bcd = AddField<TBCDField>(ds, u"bcd", fkCalculated);
        auto* flag = AddField<TBooleanField>(ds, u"flag", fkCalculated);
        auto* big = AddField<TLargeintField>(ds, u"big", fkCalculated);
        auto* small = AddField<TSmallintField>(ds, u"small", fkCalculated);
        auto* word = AddField<TWordField>(ds, u"word", fkCalculated);
        // Each value depends on id (10, 20, 30), so the rows differ. For id 20: at is 40020.5,
        // real 30, money's scaled value 200001, bcd's -200002, big 200000000000, small -20 and
        // word 20000.
        ds->OnCalcFields = [&](TDataSet*) {
            const int i = id->AsInteger();
            at->SetAsDateTime(40000.5 + i);
            time->SetAsDateTime(0.25 + i / 1000.0);
            real->SetAsFloat(i * 1.5);
            money->SetAsCurrency(rtl::Currency::FromScaled(i * 10000 + 1));
            bcd->SetAsCurrency(rtl::Currency::FromScaled(-i * 10000 - 2));
            flag->SetAsBoolean(i == 20);
            // The product is taken in 64 bits: 10000000000 alone already exceeds the int32 range,
            // as do all three results.
            big->SetAsLargeInt(int64_t(i) * 10000000000LL);
            small->SetAsInteger(-i);
            word->SetAsInteger(i * 1000);
        };
        ds->Open();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int i = id->AsInteger();
            SCOPED_TRACE(i);
            EXPECT_EQ(at->AsDateTime(), 40000.5 + i);
            // Only the time value is compared within 1e-6 rather than exactly.
            EXPECT_NEAR(time->AsDateTime(), 0.25 + i / 1000.0, 1e-6);
            EXPECT_EQ(real->AsFloat(), i * 1.5);
            // Value is compared with the raw scaled integer, so the trailing 1 and 2 check that no
            // low digit is lost.
            EXPECT_EQ(money->AsCurrency().Value, i * 10000 + 1);
            EXPECT_EQ(bcd->AsCurrency().Value, -i * 10000 - 2);
            // True only on the row with id 20, so both boolean states are stored.
            EXPECT_EQ(flag->AsBoolean(), i == 20);
            EXPECT_EQ(big->AsLargeInt(), int64_t(i) * 10000000000LL);
            EXPECT_EQ(small->AsInteger(), -i);
            EXPECT_EQ(word->AsInteger(), i * 1000);
        }
        ds->Close();
    }
}

// The calculation sees the record's data fields but may not change them.
TEST(MemDataSetCalcFields, DataFieldWrittenWhileCalculatingIsRefused) {
    // The handler tries to write id for each record it calculates and collects each error; no
    // write may get through.
    TFixture fx(PeopleCols(), PeopleRows(2));
    TMemDataSet* ds = fx.DS.get();
    auto* id = AddField<TIntegerField>(ds, u"id");
    AddField<TIntegerField>(ds, u"twice", fkCalculated);
    std::vector<std::string> errors;
    ds->OnCalcFields = [&](TDataSet*) { errors.push_back(ErrorOf([&] { id->SetAsInteger(5); })); };
    ds->Open();
    ASSERT_FALSE(errors.empty());
    for (const std::string& e : errors) EXPECT_EQ(e, "Dataset not in edit or insert mode");
    // The current row, the first, still reads 10, and the store's ids are unchanged.
    EXPECT_EQ(id->AsInteger(), 10);
    EXPECT_EQ(fx.Store->Column(1), (std::vector<Variant>{Variant(10), Variant(20)}));
}

// SetRecNo during an edit posts the edit and then moves: BeforeScroll sees the old number 1,
// AfterScroll sees the new 4, and the edit is kept on row 1.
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

// A 3000-character memo is written into an unposted insert or edit, then the dataset is closed.
// Reopening must show only the original row and its original note.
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
    // code is made read-only by the column's sixth member, as the second error below shows.
    TFixture fx({{u"id", mdtInt32, 4}, {u"code", mdtInt32, 4, 0, false, true}},
                {{Variant(1), Variant(5)}, {Variant(2), Variant(6)}});
    fx.DS->Open();
    // In browse state the state check fails before any read-only check is reached.
    EXPECT_EQ(ErrorOf([&] { fx.F("code")->SetAsInteger(1); }), "Dataset not in edit or insert mode");
    fx.DS->Edit();
    EXPECT_EQ(ErrorOf([&] { fx.F("code")->SetAsInteger(1); }), "Field 'code' cannot be modified");
    fx.DS->Cancel();
    // The filter handler writes 9 into code on each row and accepts the row if it reads 9 back;
    // writing here is allowed even though code is read-only.
    fx.DS->SetOnFilterRecord([](TDataSet* d, bool& Accept) {
        d->FieldByName(std::string_view("code"))->SetAsInteger(9);
        Accept = d->FieldByName(std::string_view("code"))->AsInteger() == 9;
    });
    EXPECT_NO_THROW(fx.DS->SetFiltered(true));
    // Both rows pass, since each could be given 9.
    EXPECT_EQ(fx.DS->RecordCount(), 2);
}

}  // namespace

namespace {

// Definitions asked for without opening follow the store's columns when those change.
TEST(MemDataSetFieldDefsUpdate, ChangedColumnsRebuildTheDefinitions) {
    // Definitions are asked for without opening: Update builds them from the store's three
    // columns.
    TFixture fx(PeopleCols(), {});
    fx.DS->FieldDefs().Update();
    ASSERT_EQ(fx.DS->FieldDefs().Count(), 3);
    fx.Store->SetColumns({{u"id", mdtInt32, 4}, {u"title", mdtString, 41, 40}});
    fx.DS->InitFieldDefs();
    ASSERT_EQ(fx.DS->FieldDefs().Count(), 2);
    EXPECT_EQ(fx.DS->FieldDefs()[1]->Name(), u"title");
    // The definition's size is the column's length, 40, not its size of 41.
    EXPECT_EQ(fx.DS->FieldDefs()[1]->Size(), 40);
    // Names are compared with their case.
    fx.Store->SetColumns({{u"id", mdtInt32, 4}, {u"TITLE", mdtString, 41, 40}});
    fx.DS->InitFieldDefs();
    EXPECT_EQ(fx.DS->FieldDefs()[1]->Name(), u"TITLE");
    // None of these rebuilds fetched rows from the store.
    EXPECT_EQ(fx.Store->Fetches, 0);
}

// Buffers that hold their own references give them up when the rows are fetched again.
TEST(MemDataSetRefresh, BuffersHoldingReferencesSurviveARefetch) {
    TFixture fx({{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
                {{Variant(1), Variant(AnsiString("one"))}, {Variant(2), Variant(AnsiString("two"))}});
    // Buffers take their own references, so after Next the current buffer's reference count reads
    // 1.
    fx.DS->SetBuffersHoldReferences(true);
    fx.DS->Open();
    fx.DS->Next();
    EXPECT_EQ(InfoOf(fx.DS.get()).Refs, 1);
    // New notes are put into the store; Refresh must give up the held references and read the new
    // values.
    fx.Store->SetRows({{Variant(1), Variant(AnsiString("uno"))}, {Variant(2), Variant(AnsiString("dos"))}});
    fx.DS->Refresh();
    std::vector<std::string> notes;
    for (fx.DS->First(); !fx.DS->Eof(); fx.DS->Next()) notes.push_back(fx.F("note")->AsString());
    EXPECT_EQ(notes, (std::vector<std::string>{"uno", "dos"}));
    fx.DS->Close();
}

// A refresh that brings the rows back in other columns (a wider text, columns gone or added)
// opens the dataset again over them instead of reading them through fields and buffers made
// for the old ones; the same columns are simply fetched again.
TEST(MemDataSetRefresh, RowsInOtherColumnsReopenOverThem) {
    // 150 characters do not fit the old 20-character name column, so in the wider cases the value
    // reads back whole only if the dataset opens again over the new columns.
    const std::string longName(150, 'x');
    struct TCase {
        const char* Name;
        std::vector<TCol> Cols;
        std::vector<std::vector<Variant>> Rows;
        std::vector<std::string> Fields;
        std::string FirstRow;
        int Opens;
    };
    const TCase cases[] = {
        {"same columns", PeopleCols(), PeopleRows(2), {"id", "name", "qty"}, "10 n1 1", 1},
        {"wider text",
         {{u"id", mdtInt32, 4}, {u"name", mdtString, 201, 200}, {u"qty", mdtInt8, 1}},
         {{Variant(7), Variant(AnsiString(longName)), Variant(static_cast<int16_t>(3))}},
         {"id", "name", "qty"},
         "7 " + longName + " 3",
         2},
        {"other columns", {{u"title", mdtString, 201, 200}}, {{Variant(AnsiString(longName))}}, {"title"}, longName, 2},
        {"a column more",
         {{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}, {u"qty", mdtInt8, 1}, {u"note", mdtString, 41, 40}},
         {{Variant(5), Variant(AnsiString("e")), Variant(static_cast<int16_t>(2)), Variant(AnsiString("n"))}},
         {"id", "name", "qty", "note"},
         "5 e 2 n",
         2},
    };
    // For each case: open over the people columns, change the store's columns and rows, then
    // refresh. Opens counts AfterOpen calls: 1 when the rows were only fetched again, 2 when the
    // dataset opened again.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture fx(PeopleCols(), PeopleRows(3));
        int opens = 0;
        fx.DS->AfterOpen = [&](TDataSet*) { ++opens; };
        fx.DS->Open();
        fx.Store->SetColumns(c.Cols);
        fx.Store->SetRows(c.Rows);
        fx.DS->Refresh();
        ASSERT_TRUE(fx.DS->Active());
        EXPECT_EQ(opens, c.Opens);
        std::vector<std::string> names;
        std::string row;
        // Field names, and the current row's values separated by spaces, are read after the
        // refresh; that row is expected to be the first one.
        for (TField* f : fx.DS->Fields()) {
            names.push_back(rtl::WideToAnsi(f->FieldName()));
            row += (row.empty() ? "" : " ") + f->AsString();
        }
        EXPECT_EQ(names, c.Fields);
        EXPECT_EQ(row, c.FirstRow);
        EXPECT_EQ(fx.DS->RecordCount(), static_cast<int>(c.Rows.size()));
        fx.DS->Close();
    }
}

// Persistent fields of a column the refreshed rows no longer have cannot stand: the refresh
// fails with the field's name and leaves the dataset closed.
TEST(MemDataSetRefresh, PersistentFieldOfAVanishedColumnFailsTheRefresh) {
    // Both fields are persistent. The refreshed store drops name, so the refresh must fail with
    // that name in its message, and both the dataset and the store must end inactive.
    TFixture fx(PeopleCols(), PeopleRows(2));
    AddField<TIntegerField>(fx.DS.get(), u"id");
    AddField<TStringField>(fx.DS.get(), u"name", fkData, 20);
    fx.DS->Open();
    fx.Store->SetColumns({{u"id", mdtInt32, 4}});
    fx.Store->SetRows({{Variant(1)}});
    EXPECT_NE(ErrorOf([&] { fx.DS->Refresh(); }).find("name"), std::string::npos);
    EXPECT_FALSE(fx.DS->Active());
    EXPECT_FALSE(fx.Store->Active());
}

}  // namespace
