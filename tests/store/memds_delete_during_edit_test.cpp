// A row deleted while it is being edited: the edit's values go with it (the leak checker sees the
// rest), and a revert of the delete brings back the row as it was stored, not the unposted edit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

std::vector<TCol> MixedCols() {
    return {{u"id", mdtInt32, 4},
            {u"name", mdtExtString, PointerSlotSize, 20},
            {u"note", mdtMemo, PointerSlotSize},
            {u"v", mdtVariant, PointerSlotSize}};
}

std::vector<std::vector<Variant>> MixedRows() {
    return {
        {Variant(1), Variant(AnsiString("heap one")), Variant(AnsiString("memo one")), Variant(AnsiString("v one"))},
        {Variant(2), Variant(AnsiString("heap two")), Variant(AnsiString("memo two")), Variant(AnsiString("v two"))}};
}

void EditEveryValue(TFixture& d) {
    d.DS->Edit();
    d.F("name")->SetAsString("unposted");
    d.DS->GetBlobOfField(d.F("note"))->SetAsString("unposted memo");
    d.F("v")->SetValue(Variant(AnsiString("unposted v")));
}

}  // namespace

TEST(MemDataSetDeleteDuringEdit, TheEditGoesAndARevertBringsBackTheStoredRow) {
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "direct");
        TFixture d(MixedCols(), MixedRows());
        d.DS->SetCachedUpdates(cached);
        d.DS->Open();
        EditEveryValue(d);
        d.DS->Delete();
        EXPECT_EQ(d.DS->State(), dsBrowse);
        EXPECT_EQ(d.DS->RecordCount(), 1);
        EXPECT_EQ(d.F("id")->AsInteger(), 2);
        EXPECT_EQ(d.DS->GetBlobOfField(d.F("note"))->GetAsString(), "memo two");
        if (!cached) continue;
        d.DS->CancelUpdates();
        d.DS->First();
        EXPECT_EQ(d.F("id")->AsInteger(), 1);
        EXPECT_EQ(d.F("name")->AsString(), "heap one");
        EXPECT_EQ(d.DS->GetBlobOfField(d.F("note"))->GetAsString(), "memo one");
        EXPECT_EQ(d.F("v")->AsString(), "v one");
        EXPECT_EQ(d.Store->Column(3)[0].AsAnsiString(), "memo one");
    }
}

// A row already changed in the cache goes back to its stored values when deleted mid-edit; a
// revert shows those, not the change and not the edit.
TEST(MemDataSetDeleteDuringEdit, ACachedChangeThenAnEditThenADelete) {
    TFixture d(MixedCols(), MixedRows());
    d.DS->SetCachedUpdates(true);
    d.DS->Open();
    d.DS->Edit();
    d.DS->GetBlobOfField(d.F("note"))->SetAsString("posted memo");
    d.F("name")->SetAsString("posted");
    d.DS->Post();
    EditEveryValue(d);
    d.DS->Delete();
    d.DS->CancelUpdates();
    d.DS->First();
    EXPECT_EQ(d.F("name")->AsString(), "heap one");
    EXPECT_EQ(d.DS->GetBlobOfField(d.F("note"))->GetAsString(), "memo one");
    EXPECT_EQ(d.F("v")->AsString(), "v one");
}

// A delete the database refuses keeps the edit whole, and it can still be posted.
TEST(MemDataSetDeleteDuringEdit, RefusedDeleteKeepsTheEdit) {
    TFixture d(MixedCols(), MixedRows());
    d.DS->Open();
    auto forward = d.Store->DeleteRecordEvent;
    d.Store->DeleteRecordEvent = [] { DatabaseError("refused"); };
    EditEveryValue(d);
    EXPECT_EQ(ErrorOf([&] { d.DS->Delete(); }), "refused");
    EXPECT_EQ(d.DS->State(), dsEdit);
    EXPECT_EQ(d.F("name")->AsString(), "unposted");
    EXPECT_EQ(d.DS->GetBlobOfField(d.F("note"))->GetAsString(), "unposted memo");
    EXPECT_EQ(d.F("v")->AsString(), "unposted v");
    d.Store->DeleteRecordEvent = forward;
    d.DS->Post();
    EXPECT_EQ(d.Store->Column(2)[0].AsAnsiString(), "unposted");
    EXPECT_EQ(d.Store->Column(3)[0].AsAnsiString(), "unposted memo");
    EXPECT_EQ(d.Store->Column(4)[0].AsAnsiString(), "unposted v");
}
