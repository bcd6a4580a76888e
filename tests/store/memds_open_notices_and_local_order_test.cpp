// What the memory dataset tells its controls and nested datasets when it opens, and how its local
// order follows new, edited and refetched rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/db/DB_FieldClasses.h"
#include "tests/store/memds_persistent_fields.h"
#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

// A dataset that only notes the data events it is handed.
class TNestedProbe : public TMemDataSet {
    RTL_CLASS(TNestedProbe, TMemDataSet)
public:
    using TDataSet::SetState;
    using TMemDataSet::TMemDataSet;
    // Every data event this probe is handed, in arrival order; the base handler still runs after
    // each one is noted.
    std::vector<TDataEvent> Events;

protected:
    void NotifyDataEvent(TDataEvent Event, intptr_t Info) override {
        Events.push_back(Event);
        TMemDataSet::NotifyDataEvent(Event, Info);
    }
};

// The AfterOpen handler writes into the link's own log, so its entry and the link's notifications
// share one order: a "dataset" entry must come after "afteropen", and the last entry must be
// "dataset".
TEST(MemDataSetOpen, AfterOpenComesBeforeTheControlsHearOfTheNewRows) {
    TFixture fx(PeopleCols(), PeopleRows(3));
    rtl::TOwnedPtr<TDataSource> src(rtl::Create<TDataSource>(nullptr));
    src->SetDataSet(fx.DS.get());
    rtl::TOwnedPtr<TLink> link(rtl::Create<TLink>());
    link->SetDataSource(src.get());
    fx.DS->AfterOpen = [&](TDataSet*) { link->Log.push_back("afteropen"); };
    fx.DS->Open();
    ASSERT_FALSE(link->Log.empty());
    auto at = std::find(link->Log.begin(), link->Log.end(), "afteropen");
    ASSERT_NE(at, link->Log.end());
    EXPECT_NE(std::find(at, link->Log.end(), "dataset"), link->Log.end());
    EXPECT_EQ(link->Log.back(), "dataset");
}

TEST(MemDataSetOpen, ActiveNestedDataSetsAreToldOfTheParentsPosition) {
    TFixture fx(PeopleCols(), PeopleRows(2));
    rtl::TOwnedPtr<TNestedProbe> active(rtl::Create<TNestedProbe>(nullptr));
    rtl::TOwnedPtr<TNestedProbe> closed(rtl::Create<TNestedProbe>(nullptr));
    // Both probes are registered as nested datasets. Only the first is put in dsBrowse below, and
    // only it should receive a deParentScroll, exactly once, when the parent opens.
    fx.DS->RegisterNestedDataSet(active.get(), true);
    fx.DS->RegisterNestedDataSet(closed.get(), true);
    // Active without a cursor of its own: only the flag is asked.
    active->SetState(dsBrowse);
    fx.DS->Open();
    EXPECT_EQ(std::count(active->Events.begin(), active->Events.end(), deParentScroll), 1);
    EXPECT_EQ(std::count(closed->Events.begin(), closed->Events.end(), deParentScroll), 0);
    // Teardown in reverse order: the probe goes back to inactive and the parent closes before both
    // are unregistered. The probes are declared after fx and so are destroyed before it.
    active->SetState(dsInactive);
    fx.DS->Close();
    fx.DS->RegisterNestedDataSet(active.get(), false);
    fx.DS->RegisterNestedDataSet(closed.get(), false);
}

// Walks the whole dataset in its current order from First until Eof and leaves the cursor at the
// end, so callers reposition afterwards.
std::vector<int> Ids(TMemDataSet* DS) {
    std::vector<int> ids;
    for (DS->First(); !DS->Eof(); DS->Next()) ids.push_back(DS->FieldByName("id")->AsInteger());
    return ids;
}

TEST(MemDataSetLocalOrder, NewAndEditedRowsTakeTheirSortedPlaceAndNumber) {
    TFixture fx(PeopleCols(), PeopleRows(4));  // ids 10..40, names n1..n4
    fx.DS->Open();
    // Names compare as text: descending gives n4, n3, n2, n1, that is ids 40 down to 10.
    fx.DS->SetIndexFieldNames("\"name\" DESC");
    EXPECT_EQ(Ids(fx.DS.get()), (std::vector<int>{40, 30, 20, 10}));

    // Inserted before the first row, it sorts between n2 and n1.
    fx.DS->First();
    fx.DS->Insert();
    fx.F("id")->SetAsInteger(15);
    // n15 sorts below n2 because its second character 1 is less than 2, and above n1 because it is
    // longer with the same start, so in descending order it lands fourth.
    fx.F("name")->SetAsString("n15");
    fx.DS->Post();
    // After Post the cursor stays on the posted row, now at its sorted place, number 4 of 5.
    EXPECT_EQ(fx.F("id")->AsInteger(), 15);
    EXPECT_EQ(fx.DS->RecNo(), 4);
    EXPECT_EQ(Ids(fx.DS.get()), (std::vector<int>{40, 30, 20, 15, 10}));

    // Edited to sort first, the last row moves to the front and the others renumber.
    fx.DS->Last();
    fx.DS->Edit();
    // As text n9 compares above n4, so under the descending order this row, id 10, goes first.
    fx.F("name")->SetAsString("n9");
    fx.DS->Post();
    EXPECT_EQ(fx.F("id")->AsInteger(), 10);
    EXPECT_EQ(fx.DS->RecNo(), 1);
    EXPECT_EQ(Ids(fx.DS.get()), (std::vector<int>{10, 40, 30, 20, 15}));
    // Row 15 was number 4; with id 10 moved ahead of it, it is now number 5.
    fx.DS->SetRecNo(5);
    EXPECT_EQ(fx.F("id")->AsInteger(), 15);
}

TEST(MemDataSetLocalOrder, RefreshSortsTheRefetchedRows) {
    TFixture fx(PeopleCols(), PeopleRows(3));
    fx.DS->Open();
    fx.DS->SetIndexFieldNames("id DESC");
    // New rows replace the store's contents. The dataset sees them only on the Refresh below, and
    // the existing "id DESC" order is applied to them: 50, 25, 5.
    fx.Store->SetRows({{Variant(5), Variant(AnsiString("a")), Variant(int16_t(1))},
                       {Variant(50), Variant(AnsiString("b")), Variant(int16_t(2))},
                       {Variant(25), Variant::Null(), Variant(int16_t(3))}});
    fx.DS->Refresh();
    EXPECT_EQ(Ids(fx.DS.get()), (std::vector<int>{50, 25, 5}));
    // Changing the index names re-sorts the rows already held. Ascending by name, a (id 5) and
    // then b (id 50) follow the row with no name.
    fx.DS->SetIndexFieldNames("name");
    // A null name sorts first.
    EXPECT_EQ(Ids(fx.DS.get()), (std::vector<int>{25, 5, 50}));
}

}  // namespace

namespace {

// PeopleRows(5) in descending order is 50, 40, 30, 20, 10; after First and Next the cursor is on
// 40, number 2.
TEST(MemDataSetBlockRead, ReadsOnFromTheCurrentRowAndReturnsToBrowsing) {
    TFixture fx(PeopleCols(), PeopleRows(5));
    fx.DS->Open();
    fx.DS->SetIndexFieldNames("id DESC");
    fx.DS->First();
    fx.DS->Next();  // id 40
    // A lookup leaves the dataset where it was, whatever it did to the store's own cursor.
    EXPECT_EQ(fx.DS->Lookup(u"id", Variant(10), u"name").AsAnsiString(), "n1");
    // A non-zero block read size moves the dataset into dsBlockRead. Reading continues from the
    // current row, not from the first, so the loop collects 40 down to 10 with numbers 2 to 5.
    fx.DS->SetBlockReadSize(10);
    EXPECT_EQ(fx.DS->State(), dsBlockRead);
    std::vector<int> ids;
    std::vector<int> recNos;
    for (; !fx.DS->Eof(); fx.DS->Next()) {
        ids.push_back(fx.F("id")->AsInteger());
        recNos.push_back(fx.DS->RecNo());
    }
    EXPECT_EQ(ids, (std::vector<int>{40, 30, 20, 10}));
    EXPECT_EQ(recNos, (std::vector<int>{2, 3, 4, 5}));
    // Setting the size back to 0 restores dsBrowse and keeps the last row read, id 10, current;
    // Prior then steps normally to 20.
    fx.DS->SetBlockReadSize(0);
    EXPECT_EQ(fx.DS->State(), dsBrowse);
    EXPECT_EQ(fx.F("id")->AsInteger(), 10);
    fx.DS->Prior();
    EXPECT_EQ(fx.F("id")->AsInteger(), 20);
}

}  // namespace

namespace {

// Calculated wide text at its full length, and dates, kept in the store and sorted on.
TEST(MemDataSetCalcFields, WideTextAndDatesKeepTheirWholeValueAndSort) {
    // names[0] has five characters, exactly the size given to the word field below, so a shortened
    // stored value would fail the read-back.
    const WideString names[] = {u"\u0431\u0435\u0442\u0430\u0451", u"\u0430\u043b\u044c\u0444\u0430",
                                u"\u0432\u0430\u0439\u0442\u044f"};
    // Both settings of the cache option are run: values kept once in the store and values
    // recomputed on each fetch.
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "computed once" : "computed per fetch");
        TFixture fx(PeopleCols(), PeopleRows(3));
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        auto* id = AddField<TIntegerField>(ds, u"id");
        auto* word = AddField<TWideStringField>(ds, u"word", fkCalculated, 5);
        auto* day = AddField<TDateField>(ds, u"day", fkCalculated);
        ds->OnCalcFields = [&](TDataSet*) {
            // Maps ids 10, 20, 30 to indices 0, 1, 2; id 20, for example, gives names[1] and the
            // date 44999.
            const int i = id->AsInteger() / 10 - 1;
            word->SetAsWideString(names[i]);
            day->SetAsDateTime(45000.0 - i);
        };
        ds->Open();
        ds->SetIndexFieldNames("word DESC");
        std::vector<int> ids;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int i = id->AsInteger() / 10 - 1;
            EXPECT_EQ(word->AsWideString(), names[i]);
            EXPECT_EQ(day->AsDateTime(), 45000.0 - i);
            ids.push_back(id->AsInteger());
        }
        // Descending by word gives the names at indices 2, 0, 1, that is ids 30, 10, 20.
        EXPECT_EQ(ids, (std::vector<int>{30, 10, 20}));
        ds->SetIndexFieldNames("day");
        ids.clear();
        for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(id->AsInteger());
        // Ascending by day gives 44998 (id 30), 44999 (id 20), 45000 (id 10).
        EXPECT_EQ(ids, (std::vector<int>{30, 20, 10}));
    }
}

}  // namespace

namespace {

TEST(MemDataSetPersistentFields, TextFieldsTakeTheDefinitionsSizeOthersMustMatchTheType) {
    const AnsiString longName = "twenty characters ok";
    TFixture fx(PeopleCols(), {{Variant(1), Variant(longName), Variant(int16_t(1))}});
    // Declared with size 5 although the column holds 20 characters.
    auto* name = AddField<TStringField>(fx.DS.get(), u"name", fkData, 5);
    fx.DS->Open();
    // The text field takes the column's size of 20, not the 5 it was given, so the full
    // 20-character value reads back.
    EXPECT_EQ(name->Size(), 20);
    EXPECT_EQ(name->AsString(), longName);
    fx.DS->Close();

    TFixture other(PeopleCols(), {});
    // An integer field over the text column name cannot be matched to the column's type.
    AddField<TIntegerField>(other.DS.get(), u"name");
    // Open throws. The check only needs the message to contain this text, and the dataset must
    // stay closed.
    EXPECT_NE(ErrorOf([&] { other.DS->Open(); }).find("Type mismatch for field 'name'"), std::string::npos);
    EXPECT_FALSE(other.DS->Active());
}

}  // namespace
