// Refreshing a query dataset: the current record is found again by the key the updater writes with,
// and a detail following its master counts the new master's rows on the server.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/support/monitor_operations.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetRefreshTest = LiteDataSetFixture;

// Another program changes a column of the current record that is not its key: a refresh stays on
// the record. Without any key the record is known by all its values, and a changed one loses it.
TEST_F(DataSetRefreshTest, KeepsTheCurrentRecordWhenAnotherColumnChanged) {
    Conn->ExecSQL("CREATE TABLE coded (code TEXT, name TEXT, kind INTEGER)");
    Conn->ExecSQL("CREATE UNIQUE INDEX coded_code ON coded (code)");
    Conn->ExecSQL("CREATE TABLE loose (code TEXT, name TEXT)");
    for (const char* table : {"coded", "loose"})
        for (const char* code : {"a", "b", "c"})
            Conn->ExecSQL(AnsiString("INSERT INTO ") + table + " (code, name) VALUES ('" + code + "', 'n')");
    struct Case {
        const char* SQL;
        const char* Table;
        const char* Key;
        const char* KeyFields;
        bool Stays;  // else the first record is current
    } cases[] = {
        {"SELECT * FROM sources ORDER BY id", "sources", "id", "", true},         // INTEGER PRIMARY KEY
        {"SELECT rowid, * FROM sources ORDER BY id", "sources", "id", "", true},  // rowid
        {"SELECT * FROM coded ORDER BY code", "coded", "code", "", true},         // a unique index
        {"SELECT * FROM loose ORDER BY code", "loose", "code", "code", true},     // KeyFields
        {"SELECT * FROM loose ORDER BY code", "loose", "code", "", false},        // every value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.SQL) + " / " + c.KeyFields);
        const AnsiString table = c.Table;
        const Variant current = table == "sources" ? Variant(3) : Variant(AnsiString("c"));
        const WideString key = rtl::AnsiToWide(c.Key);
        TCustomDADataSet* ds = Query(c.SQL);
        ds->SetKeyFields(c.KeyFields);
        int scrolls = 0;
        ds->AfterScroll = [&](db::TDataSet*) { ++scrolls; };
        ds->Open();
        ASSERT_TRUE(ds->Locate(key, current, {}));
        Conn->ExecSQL("UPDATE " + table + " SET name = 'changed' WHERE " + c.Key + " = :k", {current});
        scrolls = 0;
        ds->Refresh();
        if (c.Stays) {
            EXPECT_EQ(ds->FieldByName(key)->AsString(), current.AsAnsiString());
            EXPECT_EQ(ds->FieldByName("name")->AsString(), "changed");
            EXPECT_EQ(scrolls, 1);
        } else {
            EXPECT_EQ(ds->RecNo(), 1);
        }
        ds->Close();
        Conn->ExecSQL("UPDATE " + table + " SET name = 'n'");
    }
}

// Another program adds a column: the refresh opens the dataset again over the new columns, its
// fields made anew, and still finds the current record by its key.
TEST_F(DataSetRefreshTest, AColumnAddedMeanwhileReopensOnTheSameRecord) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(3), {}));
    Conn->ExecSQL("ALTER TABLE sources ADD COLUMN note TEXT");
    Conn->ExecSQL("UPDATE sources SET note = 'noted ' || id");
    ds->Refresh();
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
    ASSERT_NE(ds->FindField(u"note"), nullptr);
    EXPECT_EQ(ds->FieldByName("note")->AsString(), "noted 3");
    EXPECT_EQ(ds->RecordCount(), 5);
}

// The detail of a master that moves takes the server's count for the new master's rows while its
// own fetch has not ended, and tells its refresh events and the monitor.
TEST_F(DataSetRefreshTest, ADetailCountsTheNewMastersRows) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT * FROM organisations", false);
    detail->SetFetchRows(1);
    detail->Options()->SetQueryRecCount(true);
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    std::vector<AnsiString> events;
    detail->BeforeRefresh = [&](db::TDataSet*) { events.push_back("before"); };
    detail->AfterRefresh = [&](db::TDataSet*) { events.push_back("after"); };
    detail->AfterScroll = [&](db::TDataSet*) { events.push_back("scroll"); };
    master->Open();
    detail->Open();
    EXPECT_EQ(detail->RecordCount(), 2);
    accesstest::TOperations operations(detail);
    events.clear();
    master->Next();
    operations.Stop();
    EXPECT_EQ(detail->RecordCount(), 3);
    EXPECT_EQ(events, (std::vector<AnsiString>{"before", "scroll", "after"}));
    EXPECT_EQ(operations.Names(), (std::vector<AnsiString>{"Refresh", "Get RecordCount"}));
    master->Next();
    EXPECT_EQ(detail->RecordCount(), 0);
    master->First();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(detail->FieldByName("source_id")->AsInteger(), 1);
}

// A master's memo reaches the detail's parameter as the master's own blob, shared, and only a
// different blob counts as a change.
TEST_F(DataSetRefreshTest, AMastersBlobIsSharedWithTheDetailsParameter) {
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
    Conn->ExecSQL("INSERT INTO notes (body) VALUES ('first'), ('second')");
    TCustomDADataSet* master = Query("SELECT id, body FROM notes ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT id FROM notes WHERE body = :body");
    detail->SetMasterSource(src.get());
    master->Open();
    detail->Open();
    TDAParam* body = detail->ParamByName("body");
    EXPECT_EQ(body->DataType(), db::ftMemo);
    EXPECT_EQ(body->GetParamObject(), master->GetBlobOfField(master->FieldByName("body")));
    EXPECT_EQ(Ids(detail), (std::vector<int>{1}));
    EXPECT_FALSE(detail->SetMasterParams(detail->Params()));
    master->Next();
    EXPECT_EQ(body->AsString(), "second");
    EXPECT_EQ(Ids(detail), (std::vector<int>{2}));
}

}  // namespace
