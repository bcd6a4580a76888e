// Filter settings changed while filtered, lookups over a filter whose answers changed, the search
// that takes only the plain options, and the master link's reach into a detail being edited.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/store/memds_extras_fixture.h"

using namespace memdsx;

namespace {

// A null maps to -1, so a null slot still shows up as its own entry in the comparison.
std::vector<int> Ints(const std::vector<Variant>& values) {
    std::vector<int> out;
    for (const Variant& v : values) out.push_back(v.IsNull() ? -1 : v.AsInteger());
    return out;
}

struct FilterSettings : ::testing::Test {
    // Only id 2 holds the searched word in lower case; ids 1 and 4 hold it capitalized, and id 3
    // does not hold it at all.
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"name", mdtString, 41, 40}, {u"year_of", mdtInt16, 2}},
                     {
                         {Variant(1), Ru(u8"Архив города"), Variant(static_cast<int16_t>(1990))},
                         {Variant(2), Ru(u8"архивный фонд"), Variant(static_cast<int16_t>(1985))},
                         {Variant(3), Ru(u8"Библиотека"), Variant(static_cast<int16_t>(2001))},
                         {Variant(4), Ru(u8"Архив края"), Variant(static_cast<int16_t>(1975))},
                     }};
    void SetUp() override { S->Open(); }
    int Id() const { return S.F("id")->AsInteger(); }
    std::vector<int> Ids() const { return Ints(S.Column("id")); }
};

}  // namespace

TEST_F(FilterSettings, FilterOptionsAndHandlerTakeEffectAtOnce) {
    S->SetFiltered(true);
    // The stars make this a partial match; with the default options the match is case-sensitive,
    // so only id 2 passes.
    S->SetFilter("name = \"*" + rtl::UTF8ToAnsi(u8"архив") + "*\"");
    EXPECT_EQ(Ids(), (std::vector<int>{2}));
    // Each case changes the options while the filter is on; the cursor is reset to the first
    // visible record, or RecNo becomes 0 when nothing passes.
    const struct {
        db::TFilterOptions Options;
        std::vector<int> Visible;
    } cases[] = {
        {{db::foCaseInsensitive}, {1, 2, 4}},
        {{db::foCaseInsensitive, db::foNoPartialCompare}, {}},  // the stars are plain characters now
        {{}, {2}},
    };
    for (const auto& c : cases) {
        S->SetFilterOptions(c.Options);
        EXPECT_EQ(Ids(), c.Visible);
        EXPECT_EQ(S->RecNo(), c.Visible.empty() ? 0 : 1);
    }

    // Filtered stays true, so once the text is cleared the handler alone decides which records are
    // visible.
    S->SetFilter("");
    S->SetOnFilterRecord(
        [](db::TDataSet* D, bool& Accept) { Accept = D->FieldByName(std::string_view("id"))->AsInteger() % 2 == 0; });
    EXPECT_EQ(Ids(), (std::vector<int>{2, 4}));
    // Removing the handler while filtered leaves nothing to reject, so all four ids come back.
    S->SetOnFilterRecord(nullptr);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4}));
}

// The filter's answer for a record may change without the dataset knowing: a lookup asks again
// before it searches, and still leaves the current record where it was.
TEST_F(FilterSettings, LookupOverAFilterAsksTheFilterAgain) {
    // The handler captures limit by reference, so changing limit changes its answers without the
    // dataset being told.
    int limit = 2;
    S->SetOnFilterRecord([&limit](db::TDataSet* D, bool& Accept) {
        Accept = D->FieldByName(std::string_view("id"))->AsInteger() <= limit;
    });
    S->SetFiltered(true);
    // With limit 2 only ids 1 and 2 pass, so Last lands on id 2.
    S->Last();
    ASSERT_EQ(Id(), 2);
    limit = 4;
    EXPECT_EQ(S->Lookup(u"id", Variant(4), u"name").AsAnsiString(), rtl::UTF8ToAnsi(u8"Архив края"));
    EXPECT_EQ(Id(), 2);
    limit = 1;
    // With limit 1, id 2 no longer passes, so the lookup returns null; the cursor then moves to id
    // 1 because its record is filtered out.
    EXPECT_TRUE(S->Lookup(u"id", Variant(2), u"name").IsNull());
    EXPECT_EQ(Id(), 1);  // the record it stood on is gone from the filter
}

// A lookup over a filter posts an edit in progress, as every search does, before it reads the
// records again: the edit is kept, and the lookup sees it.
TEST_F(FilterSettings, LookupOverAFilterKeepsAnEditInProgress) {
    // A filter that accepts every record, so lookups take the filtered path without any rows being
    // hidden.
    S->SetOnFilterRecord([](db::TDataSet*, bool& Accept) { Accept = true; });
    S->SetFiltered(true);
    S->Edit();
    S.F("name")->SetAsString("edited");
    EXPECT_EQ(S->Lookup(u"id", Variant(1), u"name").AsAnsiString(), "edited");
    EXPECT_EQ(S->State(), db::dsBrowse);
    EXPECT_EQ(S.F("name")->AsString(), "edited");
}

// The resyncing search keeps only the case-insensitive and partial-key options.
TEST_F(FilterSettings, ResyncingSearchTakesOnlyThePlainOptions) {
    // With the index on year_of, the nearest option is dropped: 1980 has no exact match and fails,
    // while 1985 matches id 2. The partial-compare option is also dropped, so "ФОНД" is not found;
    // partial-key prefixes still match ids 2 and 4.
    S->SetIndexFieldNames("year_of");
    std::vector<db::TField*> year{S.F("year_of")}, name{S.F("name")};
    const struct {
        std::vector<db::TField*>* Fields;
        int Bits;
        Variant Key;
        int Id;  // 0: not found, the position kept
    } cases[] = {
        {&year, lxNearest, Variant(1980), 0},
        {&year, lxNearest, Variant(1985), 2},
        {&name, lxCaseInsensitive | lxPartialCompare, Ru(u8"ФОНД"), 0},
        {&name, lxCaseInsensitive | lxPartialKey, Ru(u8"АРХИВН"), 2},
        {&name, lxPartialKey, Ru(u8"Архив к"), 4},
    };
    for (const auto& c : cases) {
        S->First();
        const int before = Id();
        // The call returns true only when a record is found; streaming Bits labels a failure with
        // the case it belongs to.
        EXPECT_EQ(S->LocateFieldsResync(*c.Fields, c.Bits, c.Key), c.Id != 0) << c.Bits;
        EXPECT_EQ(Id(), c.Id ? c.Id : before) << c.Bits;
    }
}

namespace {

struct DetailLink : ::testing::Test {
    // Master id 1 owns details 101 and 102, and id 2 owns 103, through source_id.
    TDataSetHolder Master{{{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}},
                          {{Variant(1), Variant(AnsiString("one"))}, {Variant(2), Variant(AnsiString("two"))}}};
    TDataSetHolder Detail{{{u"pid", mdtInt32, 4}, {u"source_id", mdtInt32, 4}, {u"note", mdtString, 21, 20}},
                          {{Variant(101), Variant(1), Variant(AnsiString("a"))},
                           {Variant(102), Variant(1), Variant(AnsiString("b"))},
                           {Variant(103), Variant(2), Variant(AnsiString("c"))}}};
    rtl::TOwnedPtr<db::TDataSource> Source{rtl::Create<db::TDataSource>(nullptr)};
    int DetailScrolls = 0;

    // The link is set before either dataset opens; AfterScroll is attached after Open, so the
    // scrolls during opening are not counted.
    void SetUp() override {
        Source->SetDataSet(Master.DS.get());
        Detail->SetMasterSource(Source.get());
        Detail->SetMasterFields(u"id");
        Detail->SetDetailFields(u"source_id");
        Master->Open();
        Detail->Open();
        Detail->AfterScroll = [this](db::TDataSet*) { ++DetailScrolls; };
    }
    // Members are destroyed in reverse order, which destroys Source first, so the detail is
    // detached before that happens.
    void TearDown() override { Detail->SetMasterSource(nullptr); }
    std::vector<int> Pids() const { return Ints(Detail.Column("pid")); }
};

}  // namespace

TEST_F(DetailLink, MasterScrollPostsTheDetailsEditFirst) {
    Detail->Edit();
    Detail.F("note")->SetAsString("kept");
    Master->Next();
    EXPECT_EQ(Detail->State(), db::dsBrowse);
    // Only the new master row's detail, 103, is visible, and the browse state shows the edit was
    // posted and not cancelled.
    EXPECT_EQ(Pids(), (std::vector<int>{103}));
    Master->First();
    EXPECT_EQ(Detail.F("note")->AsString(), "kept");
}

// Changing the link re-reads the detail's records: an edit in progress is posted first, as a
// master scroll posts it, and not dropped.
TEST_F(DetailLink, ChangingTheLinkPostsTheDetailsEditFirst) {
    // Each change breaks the link, so all three detail rows become visible; the link is restored
    // at the end of each pass for the next one.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"master fields", [this] { Detail->SetMasterFields(u""); }},
        {"detail fields", [this] { Detail->SetDetailFields(u""); }},
        {"master source", [this] { Detail->SetMasterSource(nullptr); }},
    };
    for (const auto& [what, change] : changes) {
        Detail->First();
        Detail->Edit();
        // The note is set to the change's label, so each pass can check that its own edit
        // survived.
        Detail.F("note")->SetAsString(what);
        change();
        EXPECT_EQ(Detail->State(), db::dsBrowse) << what;
        EXPECT_EQ(Pids(), (std::vector<int>{101, 102, 103})) << what;
        Detail->First();
        EXPECT_EQ(Detail.F("note")->AsString(), what);
        Detail->SetMasterSource(Source.get());
        Detail->SetMasterFields(u"id");
        Detail->SetDetailFields(u"source_id");
    }
}

// Only a change of a linking field reaches the detail; it follows the master's edited value.
TEST_F(DetailLink, EditedLinkingFieldRefreshesTheDetail) {
    Master->Edit();
    DetailScrolls = 0;
    Master.F("name")->SetAsString("uno");
    // Editing a non-linking field does not scroll the detail.
    EXPECT_EQ(DetailScrolls, 0);
    Master.F("id")->SetAsInteger(2);
    EXPECT_EQ(DetailScrolls, 1);
    EXPECT_EQ(Pids(), (std::vector<int>{103}));
    Master->Cancel();
    // Cancel puts id 1 back, so the detail returns to that id's rows.
    EXPECT_EQ(Pids(), (std::vector<int>{101, 102}));
}

TEST_F(DetailLink, CollectedFieldsPairOnlyWhereTheMasterFieldExists) {
    // Entries whose master field is missing are dropped from both lists, but a missing detail
    // field drops only the detail entry, leaving three masters and two details.
    Detail->SetMasterFields(u"id;name;nope;id");
    Detail->SetDetailFields(u"source_id;nope;pid;note");
    std::vector<db::TField*> masters, details;
    Detail->CollectDetailLinkFields(masters, details);
    EXPECT_EQ(masters, (std::vector<db::TField*>{Master.F("id"), Master.F("name"), Master.F("id")}));
    EXPECT_EQ(details, (std::vector<db::TField*>{Detail.F("source_id"), Detail.F("note")}));
    Master->Close();
    // With the master closed, both lists come back empty, even though they still held the previous
    // results.
    Detail->CollectDetailLinkFields(masters, details);
    EXPECT_TRUE(masters.empty());
    EXPECT_TRUE(details.empty());
}

TEST_F(FilterSettings, KeyWithoutAConversionIsRefused) {
    TDataSetHolder notes{{{u"id", mdtInt32, 4}, {u"memo", mdtMemo, static_cast<int>(sizeof(void*))}},
                         {{Variant(1), Ru(u8"Опись")}}};
    notes->Open();
    // An integer key cannot be converted for the memo field; the failed Locate leaves the cursor
    // on id 1.
    EXPECT_EQ(ErrorOf([&] { notes->Locate(u"memo", Variant(5), {}); }), "Cannot convert type");
    EXPECT_EQ(notes.F("id")->AsInteger(), 1);
}

namespace {

// An empty dataset of the platform's own kind, not a memory dataset.
class TPlainDataSet : public db::TDataSet {
public:
    using TDataSet::TDataSet;

protected:
    // A one-byte buffer is enough because this dataset holds no fields or records.
    db::TRecordBuffer AllocRecordBuffer() override { return new uint8_t[1]{}; }
    void FreeRecordBuffer(db::TRecordBuffer& Buffer) override {
        delete[] Buffer;
        Buffer = nullptr;
    }
    // Every fetch reports end of file, so the dataset never has a record.
    db::TGetResult GetRecordStep(db::TRecordBuffer, db::TGetMode, bool) override { return db::grEOF; }
    void GetBookmarkData(db::TRecordBuffer, void*) override {}
    void SetBookmarkData(db::TRecordBuffer, const void*) override {}
    db::TBookmarkFlag GetBookmarkFlag(db::TRecordBuffer) override { return db::bfCurrent; }
    void SetBookmarkFlag(db::TRecordBuffer, db::TBookmarkFlag) override {}
    // FOpen is what CursorOpen reports, so Open and Close leave it in a consistent state.
    void OpenStep() override { FOpen = true; }
    void CloseStep() override { FOpen = false; }
    bool CursorOpen() const override { return FOpen; }
    void FirstStep() override {}
    void LastStep() override {}
    void GotoBookmarkStep(const void*) override {}
    void SetToRecordStep(db::TRecordBuffer) override {}
    void InitRecordStep(db::TRecordBuffer) override {}
    void AddRecordStep(db::TRecordBuffer, bool) override {}
    void DeleteStep() override {}

private:
    bool FOpen = false;
};

}  // namespace

TEST(LocalMasterDetail, MasterMustBeAMemoryDataSet) {
    rtl::TOwnedPtr<TPlainDataSet> master{rtl::Create<TPlainDataSet>(nullptr)};
    master->Open();
    rtl::TOwnedPtr<db::TDataSource> source{rtl::Create<db::TDataSource>(nullptr)};
    source->SetDataSet(master.get());
    TDataSetHolder detail{{{u"pid", mdtInt32, 4}, {u"source_id", mdtInt32, 4}}, {{Variant(101), Variant(1)}}};
    detail->SetMasterSource(source.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    // Opening fails because the master is not a memory dataset, and the detail stays closed.
    EXPECT_EQ(ErrorOf([&] { detail->Open(); }), "Master dataset must be inherited from TMemDataSet");
    EXPECT_FALSE(detail->Active());
    detail->SetMasterSource(nullptr);
}
