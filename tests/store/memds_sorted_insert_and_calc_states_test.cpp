// Where a record inserted into a sorted view lands, and which dataset states a calculated field
// kept in the store can be read in.
#include <gtest/gtest.h>

#include "tests/store/memds_persistent_fields.h"
#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

std::vector<int> Ids(TFixture& fx) {
    std::vector<int> ids;
    for (fx.DS->First(); !fx.DS->Eof(); fx.DS->Next()) ids.push_back(fx.F("id")->AsInteger());
    return ids;
}

// The rows already fetched are reordered in place; nothing is read again.
TEST(MemDataSetSortedInsert, OrderSetOnAnOpenDataSetSortsTheFetchedRows) {
    TFixture fx(PeopleCols(), PeopleRows(4));
    fx.DS->Open();
    fx.DS->SetIndexFieldNames("id DESC");
    EXPECT_EQ(Ids(fx), (std::vector<int>{40, 30, 20, 10}));
    fx.DS->SetIndexFieldNames("name ASC");
    EXPECT_EQ(Ids(fx), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(fx.Store->Fetches, 1);
}

// The filter hides every row, so the store has no current record to insert next to.
TEST(MemDataSetSortedInsert, RowInsertedIntoAnEmptyFilteredViewKeepsTheOrder) {
    TFixture fx(PeopleCols(), PeopleRows(6));
    fx.DS->SetIndexFieldNames("id");
    fx.DS->Open();
    fx.DS->SetOnFilterRecord(
        [](TDataSet* d, bool& Accept) { Accept = d->FieldByName(std::string_view("name"))->AsString() == "new"; });
    fx.DS->SetFiltered(true);
    ASSERT_TRUE(fx.DS->IsEmpty());
    fx.DS->Insert();
    fx.F("id")->SetAsInteger(35);
    fx.F("name")->SetAsString("new");
    fx.DS->Post();
    EXPECT_EQ(Ids(fx), (std::vector<int>{35}));
    fx.DS->SetFiltered(false);
    EXPECT_EQ(Ids(fx), (std::vector<int>{10, 20, 30, 35, 40, 50, 60}));
    fx.DS->SetRecNo(4);
    EXPECT_EQ(fx.F("id")->AsInteger(), 35);
}

TEST(MemDataSetCalcFieldStates, CalculatedFieldHasNoOldOrNewValue) {
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "kept in the record" : "kept in the calculated area");
        TFixture fx(PeopleCols(), PeopleRows(3));
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        auto* id = AddField<TIntegerField>(ds, u"id");
        AddField<TStringField>(ds, u"name", fkData, 20);
        auto* twice = AddField<TIntegerField>(ds, u"twice", fkCalculated);
        ds->OnCalcFields = [&](TDataSet*) { twice->SetAsInteger(id->AsInteger() * 2); };
        ds->Open();
        ds->SetRecNo(2);
        EXPECT_EQ(twice->AsInteger(), 40);
        ds->Edit();
        id->SetAsInteger(21);
        EXPECT_EQ(id->OldValue().AsInteger(), 20);
        EXPECT_TRUE(twice->OldValue().IsNull());
        EXPECT_TRUE(twice->NewValue().IsNull());
        ds->Post();
        EXPECT_EQ(twice->AsInteger(), 42);
        ds->Close();
    }
}

}  // namespace
