// Key values in the form the store compares, searches over calculated keys, a search that posts
// the edit in progress, a detail that follows a master opened after it and keeps its sort, and
// the filter text driving the find operations of an unfiltered dataset.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/store/memds_persistent_fields.h"
#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

std::vector<int> Ints(TMemDataSet* DS, const char* Field) {
    std::vector<int> out;
    for (DS->First(); !DS->Eof(); DS->Next()) out.push_back(DS->FieldByName(std::string_view(Field))->AsInteger());
    return out;
}

}  // namespace

// Each key value becomes the stored form of the field's type: by the value's own type, or from
// its text when strings are converted, or kept as text when they are not.
TEST(KeyValueForms, ByTheFieldsTypeAndTheValuesKind) {
    TFixture fx({{u"s", mdtString, 11, 10},
                 {u"i16", mdtInt16, 2},
                 {u"u32", mdtUInt32, 4},
                 {u"f", mdtFloat, 8},
                 {u"d", mdtDate, 8},
                 {u"b", mdtBoolean, 2},
                 {u"i64", mdtInt64, 8},
                 {u"vb", mdtVarBytes, 12, 10},
                 {u"w", mdtWideString, 22, 10},
                 {u"m", mdtMemo, 8}},
                {});
    fx.DS->Open();
    TData* data = fx.DS->IRecordSet();
    const Variant text12(AnsiString("12"));
    struct Case {
        const char* Field;
        Variant Value;
        bool Convert;
        TMemDataType Type;  // 0: refused
        size_t Size;
    };
    const Case cases[] = {
        {"s", Variant(5), false, mdtString, 2},
        {"i16", Variant(5), false, mdtInt16, 4},
        {"u32", Variant(int64_t(7)), false, mdtUInt32, 4},
        {"f", Variant(2.5), false, mdtFloat, 8},
        {"d", Variant(2.5), false, mdtDate, 8},
        {"b", Variant(true), false, mdtBoolean, 1},
        {"i64", Variant(5), false, mdtInt64, 8},
        {"w", Variant(5), false, mdtWideString, 4},
        {"m", Variant(5), false, 0, 0},
        {"i16", text12, true, mdtInt16, 4},
        {"f", Variant(AnsiString("1,5")), true, mdtFloat, 8},
        {"d", Variant(AnsiString("01.02.2003")), true, mdtDate, 8},
        {"b", Variant(AnsiString("True")), true, mdtBoolean, 1},
        {"i64", text12, true, mdtInt64, 8},
        {"u32", text12, true, mdtUInt32, 4},
        {"vb", Variant(AnsiString("ab")), true, mdtVarBytes, 4},
        {"m", Variant(AnsiString("ab")), true, mdtString, 3},
        {"w", Variant(AnsiString("ab")), true, mdtWideString, 6},
        {"i16", text12, false, mdtString, 3},
        {"b", Variant(AnsiString("True")), false, mdtBoolean, 1},
        {"vb", Variant(AnsiString("ab")), false, mdtVarBytes, 4},
        {"w", Variant(AnsiString("ab")), false, mdtWideString, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + (c.Convert ? " converted" : ""));
        TKeyBuffer buffer;
        TMemDataType type = 0;
        const std::string error = ErrorOf([&] {
            EXPECT_TRUE(
                fx.DS->ConvertKeyValue(c.Value, c.Convert, data->FieldByName(rtl::AnsiToWide(c.Field)), buffer, type));
        });
        EXPECT_EQ(error, c.Type ? "" : "Cannot convert type");
        if (!c.Type) continue;
        EXPECT_EQ(type, c.Type);
        EXPECT_EQ(buffer.size(), c.Size);
    }
    TKeyBuffer buffer{1, 2};
    TMemDataType type = 0;
    EXPECT_FALSE(fx.DS->ConvertKeyValue(Variant::Null(), true, data->FieldByName(u"i16"), buffer, type));
    EXPECT_TRUE(buffer.empty());
}

// A calculated key is computed for every candidate, whether the search scans or bisects, and a
// lookup reads calculated results without moving.
TEST(KeySearch, CalculatedKeysAndResults) {
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "computed once" : "computed per fetch");
        TFixture fx(PeopleCols(), PeopleRows(4));
        TMemDataSet* ds = fx.DS.get();
        ds->SetCacheCalcFieldsOption(cache);
        AddField<TIntegerField>(ds, u"id");
        AddField<TStringField>(ds, u"name", fkData, 20);
        AddField<TIntegerField>(ds, u"twice", fkCalculated);
        ds->OnCalcFields = [](TDataSet* d) {
            d->FieldByName(std::string_view("twice"))
                ->SetAsInteger(d->FieldByName(std::string_view("id"))->AsInteger() * 2);
        };
        ds->Open();
        EXPECT_TRUE(ds->Locate(u"twice", Variant(60), {}));
        EXPECT_EQ(fx.F("id")->AsInteger(), 30);
        ds->First();
        EXPECT_EQ(ds->Lookup(u"id", Variant(40), u"twice").AsInteger(), 80);
        EXPECT_EQ(ds->Lookup(u"twice", Variant(40), u"name").AsAnsiString(), "n2");
        EXPECT_EQ(fx.F("id")->AsInteger(), 10);
        ds->SetIndexFieldNames("twice DESC");
        EXPECT_TRUE(ds->Locate(u"twice", Variant(20), {}));
        EXPECT_EQ(ds->RecNo(), 4);
        EXPECT_FALSE(ds->Locate(u"twice", Variant(25), {}));
        EXPECT_EQ(ds->RecNo(), 4);
        ds->Close();
    }
}

// A calculated key that cannot be computed stops a search midway: the dataset is still on the
// record it shows, and its neighbours are its own.
TEST(KeySearch, SearchStoppedByAFailingCalculationKeepsThePosition) {
    const std::pair<const char*, std::function<void(TMemDataSet*)>> searches[] = {
        {"Locate", [](TMemDataSet* d) { d->Locate(u"twice", Variant(999), {}); }},
        {"Lookup", [](TMemDataSet* d) { d->Lookup(u"twice", Variant(999), u"name"); }},
    };
    for (const auto& [what, search] : searches) {
        TFixture fx(PeopleCols(), PeopleRows(4));
        TMemDataSet* ds = fx.DS.get();
        AddField<TIntegerField>(ds, u"id");
        AddField<TStringField>(ds, u"name", fkData, 20);
        AddField<TIntegerField>(ds, u"twice", fkCalculated);
        bool failing = false;
        ds->OnCalcFields = [&failing](TDataSet* d) {
            const int id = d->FieldByName(std::string_view("id"))->AsInteger();
            if (failing && id == 30) throw rtl::Exception("no twice for 30");
            d->FieldByName(std::string_view("twice"))->SetAsInteger(id * 2);
        };
        ds->Open();
        ds->Next();
        failing = true;
        EXPECT_EQ(ErrorOf([&, &search = search] { search(ds); }), "no twice for 30") << what;
        failing = false;
        EXPECT_EQ(fx.F("id")->AsInteger(), 20) << what;
        ds->Next();
        EXPECT_EQ(fx.F("id")->AsInteger(), 30) << what;
        EXPECT_EQ(ds->RecNo(), 3) << what;
    }
}

TEST(KeySearch, SearchPostsTheEditFirstAndNeedsKeys) {
    TFixture fx(PeopleCols(), PeopleRows(3));
    fx.DS->Open();
    fx.DS->Next();
    fx.DS->Edit();
    fx.F("name")->SetAsString("zz");
    EXPECT_TRUE(fx.DS->Locate(u"name", Variant(AnsiString("zz")), {}));
    EXPECT_EQ(fx.DS->State(), dsBrowse);
    EXPECT_EQ(fx.F("id")->AsInteger(), 20);
    EXPECT_EQ(fx.Store->Column(2)[1].AsAnsiString(), "zz");
    EXPECT_FALSE(fx.DS->LocateByNames(u"", Variant(1), false, 0));
    EXPECT_FALSE(fx.DS->LocateByFieldList({nullptr}, false, 0, Variant(1)));
}

// A detail opened before its master shows every record until the master opens; then it
// follows the master, keeps its sort through every move and takes its own new records into it.
TEST(LocalDetail, FollowsAMasterOpenedLaterAndKeepsItsSort) {
    TFixture master({{u"id", mdtInt32, 4}}, {{Variant(1)}, {Variant(2)}});
    TFixture detail({{u"id", mdtInt32, 4}, {u"ref", mdtInt32, 4}}, {{Variant(3), Variant(1)},
                                                                    {Variant(1), Variant(1)},
                                                                    {Variant(2), Variant(2)},
                                                                    {Variant(5), Variant(2)},
                                                                    {Variant(4), Variant(2)},
                                                                    {Variant(2), Variant(1)}});
    rtl::TOwnedPtr<TDataSource> source(rtl::Create<TDataSource>(nullptr));
    source->SetDataSet(master.DS.get());
    detail.DS->SetMasterSource(source.get());
    detail.DS->SetMasterFields(u"id");
    detail.DS->SetDetailFields(u"ref");
    detail.DS->SetIndexFieldNames("id DESC");
    detail.DS->Open();
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{5, 4, 3, 2, 2, 1}));
    master.DS->Open();
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{3, 2, 1}));
    master.DS->Next();
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{5, 4, 2}));
    detail.DS->Append();
    detail.F("id")->SetAsInteger(9);
    detail.DS->Post();
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{9, 5, 4, 2}));
    master.DS->Prior();
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{3, 2, 1}));
    master.DS->Next();
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{9, 5, 4, 2}));
    // A master that closes leaves the detail as it was; unlinking shows every record.
    master.DS->Close();
    EXPECT_EQ(detail.DS->RecordCount(), 4);
    detail.DS->SetMasterSource(nullptr);
    EXPECT_EQ(Ints(detail.DS.get(), "id"), (std::vector<int>{9, 5, 4, 3, 2, 2, 1}));
}

// The filter text drives FindFirst and its kin while the dataset is not filtered; filtered, each
// new text shows its first record once.
TEST(FilterText, DrivesTheFindsUnfilteredAndMovesToTheFirstFiltered) {
    TFixture fx(PeopleCols(), PeopleRows(4));
    fx.DS->Open();
    fx.DS->Last();
    int scrolls = 0;
    fx.DS->AfterScroll = [&](TDataSet*) { ++scrolls; };
    fx.DS->SetFilter("id > 25");
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(fx.DS->RecNo(), 4);
    EXPECT_TRUE(fx.DS->FindFirst());
    EXPECT_EQ(fx.F("id")->AsInteger(), 30);
    EXPECT_TRUE(fx.DS->FindNext());
    EXPECT_EQ(fx.F("id")->AsInteger(), 40);
    EXPECT_FALSE(fx.DS->FindNext());
    EXPECT_TRUE(fx.DS->FindPrior());
    EXPECT_EQ(fx.F("id")->AsInteger(), 30);
    EXPECT_EQ(fx.DS->RecordCount(), 4);

    scrolls = 0;
    fx.DS->SetFilter("id > 15");
    fx.DS->SetFiltered(true);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(fx.F("id")->AsInteger(), 20);
    fx.DS->SetFilter("id > 25");
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(fx.F("id")->AsInteger(), 30);
    fx.DS->SetFilter("   ");
    EXPECT_EQ(fx.DS->RecordCount(), 4);
}
