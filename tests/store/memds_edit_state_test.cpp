// What an unfinished edit leaves behind when the dataset closes, the update status a calculated
// field reads, and a detail row begun while its master inserts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/store/MemDS.h"
#include "framework/db/DB_FieldClasses.h"
#include "tests/store/memds_extras_fixture.h"
#include "tests/store/memds_persistent_fields.h"

using namespace memdsx;

namespace {

std::vector<TColumn> NoteCols() { return {{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}, {u"note", mdtMemo, 8}}; }

std::vector<std::vector<Variant>> NoteRows() {
    return {{Variant(1), Variant(AnsiString("b")), Variant(AnsiString("first"))},
            {Variant(2), Variant(AnsiString("a")), Variant(AnsiString("second"))},
            {Variant(3), Variant(AnsiString("a")), Variant(AnsiString("third"))}};
}

}  // namespace

// The values an insert or edit put into the buffer go with the close (the leak checker sees the
// rest); the stored row keeps its own.
TEST(MemDataSetEditState, ClosingDuringAnInsertOrEditReleasesTheBuffersValues) {
    TDataSetHolder h{NoteCols(), NoteRows()};
    h->Open();
    h->Append();
    h.F("id")->SetAsInteger(9);
    h.F("note")->SetAsString("a new note long enough to live on the heap");
    h->Close();
    h->Open();
    EXPECT_EQ(h->RecordCount(), 3);
    h->Edit();
    h.F("note")->SetAsString("a changed note long enough to live on the heap");
    h->Close();
    h->Open();
    EXPECT_EQ(h.F("note")->AsString(), "first");
}

// An edit whose calculated fields cannot be computed does not begin: the next insert does not
// post over the record, and the close does not free the values the store still holds.
TEST(MemDataSetEditState, EditRefusedByItsCalculationLeavesNoEditBehind) {
    // The name lives on the store's string heap, whose owner the close must not mistake.
    TDataSetHolder h{{{u"id", mdtInt32, 4}, {u"name", mdtExtString, 21, 20}, {u"note", mdtMemo, 8}}, NoteRows()};
    memdstest::AddField<db::TIntegerField>(h.DS.get(), u"id");
    memdstest::AddField<db::TStringField>(h.DS.get(), u"name", db::fkData, 20);
    memdstest::AddField<db::TMemoField>(h.DS.get(), u"note");
    memdstest::AddField<db::TIntegerField>(h.DS.get(), u"twice", db::fkCalculated);
    bool failing = false;
    h->OnCalcFields = [&failing](db::TDataSet* DataSet) {
        if (failing) throw rtl::Exception("cannot calculate");
        DataSet->FieldByName(std::string_view("twice"))
            ->SetAsInteger(DataSet->FieldByName(std::string_view("id"))->AsInteger() * 2);
    };
    h->Open();
    failing = true;
    EXPECT_EQ(ErrorOf([&h] { h->Edit(); }), "cannot calculate");
    failing = false;
    EXPECT_EQ(h->State(), db::dsBrowse);
    EXPECT_EQ(h.F("note")->AsString(), "first");
    h->Insert();
    h.F("id")->SetAsInteger(9);
    h.F("note")->SetAsString("a new note long enough to live on the heap");
    h->Post();
    auto notes = [&h] {
        std::vector<std::string> out;
        for (h->First(); !h->Eof(); h->Next())
            out.push_back(std::to_string(h.F("id")->AsInteger()) + ":" + h.F("note")->AsString());
        return out;
    };
    EXPECT_EQ(notes(), (std::vector<std::string>{"9:a new note long enough to live on the heap", "1:first", "2:second",
                                                 "3:third"}));
    h->First();
    failing = true;
    EXPECT_EQ(ErrorOf([&h] { h->Edit(); }), "cannot calculate");
    failing = false;
    h->Next();
    EXPECT_EQ(ErrorOf([&h] { h->Close(); }), "");
    // The store fills its rows anew at the open.
    h->Open();
    EXPECT_EQ(notes(), (std::vector<std::string>{"1:first", "2:second", "3:third"}));
}

TEST(MemDataSetEditState, CalculatedFieldsReadTheUpdateStatusOfTheirRecord) {
    rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
    ds->SetIRecordSet(std::unique_ptr<TData>(new TFilledStore(NoteCols(), NoteRows())));
    ds->SetCachedUpdates(true);
    ds->FieldDefs().Update();
    for (int i = 0; i < ds->FieldDefs().Count(); ++i) ds->FieldDefs()[i]->CreateField(ds.get());
    auto* status = rtl::Create<db::TIntegerField>(ds.get());
    status->SetFieldName(u"status");
    status->SetFieldKind(db::fkCalculated);
    status->SetDataSet(ds.get());
    ds->OnCalcFields = [](db::TDataSet* d) {
        d->FieldByName(std::string_view("status"))->SetAsInteger(static_cast<int>(d->UpdateStatus()));
    };
    ds->Open();
    ds->Next();
    ds->Edit();
    ds->FieldByName(std::string_view("name"))->SetAsString("x");
    ds->Post();
    ds->Append();
    ds->FieldByName(std::string_view("id"))->SetAsInteger(4);
    ds->Post();
    std::vector<int> seen;
    for (ds->First(); !ds->Eof(); ds->Next()) seen.push_back(ds->FieldByName(std::string_view("status"))->AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{db::usUnmodified, db::usModified, db::usUnmodified, db::usInserted}));
}

// The master's own post does not post the detail it carries; the refresh after it does, with the
// new master's key.
TEST(MemDataSetEditState, DetailBegunWhileTheMasterInsertsIsKept) {
    TDataSetHolder master{{{u"id", mdtInt32, 4}}, {{Variant(1)}, {Variant(2)}}};
    TDataSetHolder detail{{{u"pid", mdtInt32, 4}, {u"mid", mdtInt32, 4}},
                          {{Variant(10), Variant(1)}, {Variant(20), Variant(2)}}};
    rtl::TOwnedPtr<db::TDataSource> src{rtl::Create<db::TDataSource>(nullptr)};
    src->SetDataSet(master.DS.get());
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"mid");
    master->Open();
    detail->Open();
    master->Append();
    master.F("id")->SetAsInteger(3);
    detail->Append();
    EXPECT_EQ(detail.F("mid")->AsInteger(), 3);
    detail.F("pid")->SetAsInteger(30);
    master->Post();
    EXPECT_EQ(detail->State(), db::dsBrowse);
    std::vector<int> pids;
    for (const Variant& v : detail.Column("pid")) pids.push_back(v.AsInteger());
    EXPECT_EQ(pids, (std::vector<int>{30}));
    master->First();
    EXPECT_EQ(detail.F("pid")->AsInteger(), 10);
}

// Whoever hears that a cancel has left the edit or insert state reads the record before it is
// read again: every value still reads, a heap text, a variant and a memo alike, and the record
// shown afterwards is the stored one. The same holds when a failing OnNewRecord drops the new
// record, and for buffers that hold their own references.
TEST(MemDataSetEditState, RecordReadsWhileACancelChangesTheState) {
    enum TWay { Edit, Insert, FailedNewRecord };
    struct Case {
        const char* What;
        TWay Way;
        bool HoldRefs;
        // Nothing stored: the buffer is not read again before the next record or the close.
        bool Empty = false;
    };
    const Case cases[] = {
        {"edit", Edit, false},
        {"insert", Insert, false},
        {"failing OnNewRecord", FailedNewRecord, false},
        {"edit, buffers holding references", Edit, true},
        {"insert, buffers holding references", Insert, true},
        {"failing OnNewRecord, buffers holding references", FailedNewRecord, true},
        {"insert into an empty dataset", Insert, false, true},
        {"failing OnNewRecord in an empty dataset", FailedNewRecord, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::vector<Variant>> rows;
        if (!c.Empty)
            rows.push_back({Variant(1), Variant(AnsiString("a stored name on the heap")), Variant(AnsiString("stored")),
                            Variant(AnsiString("a stored note"))});
        TDataSetHolder h{
            {{u"id", mdtInt32, 4}, {u"name", mdtExtString, 8, 40}, {u"tag", mdtVariant, 8}, {u"note", mdtMemo, 8}},
            rows};
        h->SetBuffersHoldReferences(c.HoldRefs);
        h->Open();
        rtl::TOwnedPtr<db::TDataSource> source(rtl::Create<db::TDataSource>(nullptr));
        source->SetDataSet(h.DS.get());
        std::vector<std::string> heard;
        source->OnStateChange = [&](rtl::TObject*) {
            if (h->State() != db::dsBrowse) return;
            heard.push_back(ErrorOf([&] {
                (void)h.F("name")->AsString();
                (void)h.F("tag")->Value();
                (void)h.F("note")->AsString();
            }));
        };
        if (c.Way == FailedNewRecord) {
            h->OnNewRecord = [&](db::TDataSet*) {
                h.F("name")->SetAsString("a new name on the heap");
                h.F("tag")->SetValue(Variant(AnsiString("new")));
                h.F("note")->SetAsString("a new note");
                db::DatabaseError("no new records");
            };
            EXPECT_EQ(ErrorOf([&] { h->Append(); }), "no new records");
        } else {
            if (c.Way == Insert)
                h->Append();
            else
                h->Edit();
            h.F("name")->SetAsString("a changed name on the heap");
            h.F("tag")->SetValue(Variant(AnsiString("changed")));
            h.F("note")->SetAsString("a changed note");
            EXPECT_EQ(ErrorOf([&] { h->Cancel(); }), "");
        }
        EXPECT_EQ(heard, (std::vector<std::string>{""}));
        EXPECT_EQ(h->State(), db::dsBrowse);
        source->OnStateChange = nullptr;
        if (c.Empty) {
            EXPECT_TRUE(h->IsEmpty());
            // The next new record starts empty.
            h->OnNewRecord = nullptr;
            h->Append();
            EXPECT_TRUE(h.F("name")->IsNull());
            EXPECT_TRUE(h.F("tag")->IsNull());
            EXPECT_EQ(h.F("note")->AsString(), "");
            h->Cancel();
        } else {
            EXPECT_EQ(h->RecordCount(), 1);
            EXPECT_EQ(h.F("name")->AsString(), "a stored name on the heap");
            EXPECT_EQ(h.F("tag")->Value().AsAnsiString(), "stored");
            EXPECT_EQ(h.F("note")->AsString(), "a stored note");
        }
        h->Close();
    }
}
