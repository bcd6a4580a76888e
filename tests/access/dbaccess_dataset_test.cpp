// The query dataset over SQLite files: open and fetch, master/detail on the server and in memory,
// FilterSQL, macros, record counts, refresh, default expressions, options and Execute.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "framework/db/DB.h"
#include "framework/rtl/SysUtils.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::A;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetTest = LiteDataSetFixture;

// The text with every run of blanks and line breaks made one space.
AnsiString Flat(const AnsiString& SQL) {
    AnsiString out;
    for (char c : SQL) {
        // The cast to unsigned char keeps bytes above 127, as in UTF-8 text, from reading as
        // negative and counting as blanks; every control character and the space count as blanks.
        const bool blank = static_cast<unsigned char>(c) <= ' ';
        // A blank is dropped at the start or after another blank, so "  SELECT\n\t*  " becomes
        // "SELECT * " here and "SELECT *" once trailing blanks are removed.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST_F(DataSetTest, OpensFetchesEveryRowAndReleasesTheConnectionItHeld) {
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources ORDER BY id");
    ds->Open();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    ds->First();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), A(u8"Архив 1"));
    // Every row is in memory: no operation holds the connection any longer.
    EXPECT_EQ(Conn->ConnectCount(), 0);
    ds->Close();
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetTest, DescribesItsStoreFields) {
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources");
    // Before the open there are no field descriptions: a lookup by name raises and one by number
    // gives null.
    ExpectMessage([&] { ds->GetDataType(u"id"); }, "Field id not found");
    EXPECT_EQ(ds->GetFieldDesc(1), nullptr);
    ds->Open();
    // Descriptions are numbered from 1, so in "SELECT id, name" number 2 is name, and 0 and 3 fall
    // outside and give null.
    EXPECT_EQ(ds->GetDataType(u"name"), ds->GetFieldDesc(2)->DataType);
    EXPECT_EQ(ds->GetFieldDesc(0), nullptr);
    EXPECT_EQ(ds->GetFieldDesc(3), nullptr);
    ExpectMessage([&] { ds->GetDataType(u"kind"); }, "Field kind not found");
}

TEST_F(DataSetTest, OpenWithoutConnectionIsRefused) {
    // Made with no owner and no connection, the dataset can only refuse to open.
    rtl::TOwnedPtr<TCustomDADataSet> ds(rtl::Create<TCustomDADataSet>(nullptr));
    ds->SetSQL("SELECT * FROM sources");
    ExpectMessage([&] { ds->Open(); }, SConnectionNotDefined);
}

TEST_F(DataSetTest, AFreedConnectionLeavesItsDatasetsClosedAndWithoutIt) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    // This second dataset is left in the middle of its fetch, so the connection goes while a fetch
    // is still unfinished.
    TCustomDADataSet* partial = Query("SELECT * FROM sources", false);
    partial->SetFetchRows(1);
    ds->Open();
    partial->Open();
    // Resetting the fixture's owning pointer frees the connection; both datasets, fully fetched or
    // not, are expected closed and no longer linked to it.
    Conn.reset();
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(partial->Active());
    EXPECT_EQ(ds->Connection(), nullptr);
    ExpectMessage([&] { ds->Open(); }, SConnectionNotDefined);
}

TEST_F(DataSetTest, DetailFollowsItsMasterThroughAServerCondition) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT * FROM organisations");
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    // MasterFields and DetailFields pair by position, and the parameter takes the master field's
    // name, so source_id is compared with :id.
    EXPECT_EQ(Flat(detail->GetFinalSQL()), "SELECT * FROM organisations WHERE source_id = :id");
    ASSERT_NE(detail->Params()->FindParam("id"), nullptr);

    master->Open();
    detail->Open();
    EXPECT_EQ(Ids(detail, "source_id"), (std::vector<int>{1, 1}));
    master->Next();
    // Moving the master reopens the detail for the new id: source 1 has two organisations, source
    // 2 has three and source 3 has none.
    EXPECT_EQ(Ids(detail, "source_id"), (std::vector<int>{2, 2, 2}));
    master->Next();
    EXPECT_TRUE(detail->IsEmpty());
    master->First();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetTest, OnlyThePairsBothListsNameJoinTheCondition) {
    TCustomDADataSet* master = Query("SELECT * FROM sources");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT * FROM organisations WHERE title <> ''");
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id;kind");
    detail->SetDetailFields(u"source_id");
    // Only id has a partner in DetailFields, so kind is left out; the query's own condition is put
    // in parentheses and joined to the new one with AND.
    EXPECT_EQ(Flat(detail->GetFinalSQL()), "SELECT * FROM organisations WHERE (title <> '') AND source_id = :id");
}

TEST_F(DataSetTest, LocalMasterDetailFiltersFetchedRowsWithoutNewSQL) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT * FROM organisations");
    // With local master/detail the statement stays as written and gains no parameter; the detail
    // fetches every organisation once and shows those matching the master's current id.
    detail->Options()->SetLocalMasterDetail(true);
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    EXPECT_EQ(Flat(detail->GetFinalSQL()), "SELECT * FROM organisations");
    EXPECT_EQ(detail->Params()->Count(), 0);
    master->Open();
    detail->Open();
    EXPECT_EQ(Ids(detail, "source_id"), (std::vector<int>{1, 1}));
    master->Next();
    EXPECT_EQ(Ids(detail, "source_id"), (std::vector<int>{2, 2, 2}));
    master->Next();
    EXPECT_TRUE(detail->IsEmpty());
}

TEST_F(DataSetTest, FilterSQLJoinsTheQueryConditionAndReopens) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE kind = 1 ORDER BY id");
    int opens = 0;
    ds->AfterOpen = [&](db::TDataSet*) { ++opens; };

    // Closed: only the text changes.
    ds->SetFilterSQL("  id > 1  ");
    EXPECT_EQ(ds->FilterSQL(), "id > 1");
    EXPECT_FALSE(ds->Active());
    // The condition joins the query's own WHERE in parentheses and goes in before ORDER BY.
    EXPECT_EQ(Flat(ds->GetFinalSQL()), "SELECT * FROM sources WHERE (kind = 1) AND id > 1 ORDER BY id");
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{3, 5}));

    // Open: the same text does nothing, a new one reopens, an empty one clears.
    ds->SetFilterSQL("id > 1 ");
    EXPECT_EQ(opens, 1);
    ds->SetFilterSQL("id < 4");
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(opens, 2);
    // Among the kind = 1 rows 1, 3 and 5, id < 4 keeps 1 and 3; the empty condition then brings
    // all three back.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3}));
    ds->SetFilterSQL("");
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3, 5}));
}

TEST_F(DataSetTest, FilterSQLOnAClosedDatasetKeepsItsParametersAndStatementRight) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id <> :skip ORDER BY id");
    ds->ParamByName("skip")->SetValue(Variant(3));
    const auto names = [&] {
        std::vector<AnsiString> out;
        for (int i = 0; i < ds->Params()->Count(); ++i) out.push_back(ds->Params()->Items(i)->Name());
        return out;
    };
    // Conditions with and without parameters in turn, each read before the open.
    ds->SetFilterSQL("id > 1");
    // A condition without parameters leaves only the query's own parameter.
    EXPECT_EQ(names(), (std::vector<AnsiString>{"skip"}));
    ds->SetFilterSQL("id >= :low");
    // The condition's parameter is added after the query's own ones.
    EXPECT_EQ(names(), (std::vector<AnsiString>{"skip", "low"}));
    ds->ParamByName("low")->SetValue(Variant(2));
    ds->Open();
    // id <> 3 and id >= 2 give 2, 4 and 5.
    EXPECT_EQ(Ids(ds), (std::vector<int>{2, 4, 5}));
    ds->Close();
    ds->SetFilterSQL("id < 5");
    EXPECT_EQ(names(), (std::vector<AnsiString>{"skip"}));
    // Replacing the condition drops :low alone; :skip keeps the value given to it earlier.
    EXPECT_EQ(ds->ParamByName("skip")->Value().AsInteger(), 3);
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 4}));

    // A prepared statement of the old condition is not the one the next open runs.
    ds->Close();
    ds->Prepare();
    ASSERT_TRUE(ds->Prepared());
    // A new condition unprepares the dataset, so the next open runs the statement with id > 3
    // rather than the one prepared earlier.
    ds->SetFilterSQL("id > 3");
    EXPECT_FALSE(ds->Prepared());
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5}));
}

TEST_F(DataSetTest, FailingFilterSQLLeavesTheOldConditionAndTheDatasetClosed) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetFilterSQL("id >= :low");
    ds->ParamByName("low")->SetValue(Variant(4));
    ds->Open();
    // On an open dataset the new condition is tried at once; its failure raises, leaves the
    // dataset closed and keeps the old text.
    EXPECT_THROW(ds->SetFilterSQL("no_such_column = 1"), rtl::Exception);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FilterSQL(), "id >= :low");
    // Nothing of the failed text is left: its parameters went with it and the old one kept its value.
    ASSERT_EQ(ds->Params()->Count(), 1);
    // The only parameter left is :low, still holding 4.
    EXPECT_EQ(ds->Params()->Items(0)->Value().AsInteger(), 4);
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5}));
    EXPECT_EQ(Conn->ConnectCount(), 0);

    // Closed: the text is only stored, and the next open reports it.
    ds->Close();
    // On a closed dataset the text is stored unchecked, and only the open finds the unknown
    // column.
    ds->SetFilterSQL("no_such_column = 1");
    EXPECT_EQ(ds->FilterSQL(), "no_such_column = 1");
    EXPECT_THROW(ds->Open(), rtl::Exception);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetTest, MacrosAreExpandedAtOpenAndAChangeClosesTheDataset) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id IN (&ids) ORDER BY id");
    // The macro's text is put in place of &ids when the statement is built, so it can hold a list
    // such as "1,3".
    ds->MacroByName("ids")->SetValue("1,3");
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3}));
    ds->MacroByName("ids")->SetValue("2,4,5");
    // A changed macro changes the statement, so the open dataset closes.
    EXPECT_FALSE(ds->Active());
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{2, 4, 5}));
}

TEST_F(DataSetTest, RecordCountFollowsFetchAllAndQueryRecCount) {
    struct Case {
        bool FetchAll;
        bool QueryRecCount;
        int Expected;
    };
    // Fetching two rows per block, a partial fetch counts only the two rows it has read; with
    // QueryRecCount the server's count of five is given before the fetch ends.
    for (const Case& c : {Case{true, false, 5}, Case{false, false, 2}, Case{false, true, 5}, Case{true, true, 5}}) {
        SCOPED_TRACE(std::to_string(c.FetchAll) + "/" + std::to_string(c.QueryRecCount));
        TCustomDADataSet* ds = Query("SELECT * FROM sources", c.FetchAll);
        ds->SetFetchRows(2);
        ds->Options()->SetQueryRecCount(c.QueryRecCount);
        ds->Open();
        EXPECT_EQ(ds->RecordCount(), c.Expected);
        if (c.QueryRecCount) {
            // Rows posted or deleted before the fetch ends correct the server's count.
            ds->Append();
            ds->FieldByName("id")->SetAsInteger(100);
            ds->Post();
            // Appending id 100 adds one to the server's count and deleting it takes one away.
            EXPECT_EQ(ds->RecordCount(), c.Expected + 1);
            ds->Delete();
            EXPECT_EQ(ds->RecordCount(), c.Expected);
        }
        // Reading to the end leaves every count at the number of rows.
        EXPECT_EQ(Ids(ds).size(), 5u);
        EXPECT_EQ(ds->RecordCount(), 5);
        ds->Close();
        EXPECT_EQ(Conn->ConnectCount(), 0);
    }
}

TEST_F(DataSetTest, RefreshReadsNewRowsAndKeepsTheCurrentOne) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(3), {}));
    // The new row has id 0, so it sorts first in the refreshed set.
    Conn->ExecSQL("INSERT INTO sources (id, name) VALUES (0, 'new')");
    ds->Refresh();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
    EXPECT_EQ(ds->RecordCount(), 6);
    // A refresh is a select, which reports no affected row count, hence -1.
    EXPECT_EQ(ds->RowsAffected(), -1);
    // A row that went away leaves the cursor on the first one.
    Conn->ExecSQL("DELETE FROM sources WHERE id = 3");
    ds->Refresh();
    // The current row, id 3, is gone, so the cursor falls to the first row, the new id 0.
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 0);
}

TEST_F(DataSetTest, DefaultExpressionsFillANewRecord) {
    // The literal 12.5 below is written with a point yet is expected to arrive whole under the
    // format settings this guard sets.
    rtl::TScopedFormatSettings russian;
    TCustomDADataSet* ds = Query("SELECT id, name, kind, 0.0 AS share FROM sources");
    ds->Open();
    // Redundant parentheses are stripped and a doubled quote inside a quoted literal reads as one.
    ds->FieldByName("share")->SetDefaultExpression("((12.5))");
    ds->FieldByName("name")->SetDefaultExpression("'it''s'");
    // An arithmetic expression is evaluated, giving 42.
    ds->FieldByName("kind")->SetDefaultExpression("1 + 41");
    ds->Append();
    EXPECT_DOUBLE_EQ(ds->FieldByName("share")->AsFloat(), 12.5);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "it's");
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 42);
    // The cancelled record is not posted, and working out the defaults leaves no connection held.
    ds->Cancel();
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetTest, EditsAreWrittenBackUnlessReadOnly) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetReadOnly(true);
    ds->Open();
    EXPECT_FALSE(ds->CanModify());
    // A read-only dataset cannot be modified, and Edit raises a database error.
    EXPECT_THROW(ds->Edit(), db::EDatabaseError);

    // ReadOnly is switched off on the open dataset and takes effect without a reopen.
    ds->SetReadOnly(false);
    EXPECT_TRUE(ds->CanModify());
    ds->Edit();
    ds->FieldByName("name")->SetAsString("changed");
    ds->Post();
    ds->Close();
    // Reopening reads the row from the database, showing the edit was written there and not just
    // kept in memory.
    ds->Open();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "changed");
}

TEST_F(DataSetTest, OptionsThatShapeTheFieldsAreRefusedOnAnOpenDataset) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    // Each setter would change a value that shapes the fields or the fetch of an open dataset, so
    // each is expected to raise SDataSetOpen.
    const std::vector<std::function<void()>> setters = {
        [&] { ds->Options()->SetLongStrings(false); },
        [&] { ds->Options()->SetFlatBuffers(true); },
        [&] { ds->Options()->SetLocalMasterDetail(true); },
        [&] { ds->Options()->SetCompressBlobMode(cbClient); },
        [&] { ds->Options()->SetExtendedFieldsInfo(true); },
        [&] { ds->SetFetchRows(10); },
        [&] { ds->SetUniDirectional(true); },
    };
    for (size_t i = 0; i < setters.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectMessage(setters[i], db::msg::SDataSetOpen);
    }
    // The unchanged value is no change.
    ds->Options()->SetLongStrings(true);
    EXPECT_TRUE(ds->Active());
}

TEST_F(DataSetTest, FetchSettingsCheckRangesAndExcludeEachOther) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources", false);
    ExpectMessage([&] { ds->SetFetchRows(0); }, SInvalidFetchRows);
    // FetchRows accepts 1 to 65535; 0 and 65536 are refused.
    ExpectMessage([&] { ds->SetFetchRows(65536); }, SInvalidFetchRows);
    ds->SetFetchRows(65535);
    ds->SetUniDirectional(true);
    ds->SetFetchAll(true);
    // FetchAll and UniDirectional exclude each other: switching either one on switches the other
    // off.
    EXPECT_FALSE(ds->UniDirectional());
    ds->SetUniDirectional(true);
    EXPECT_FALSE(ds->GetFetchAll());
}

TEST_F(DataSetTest, ExecuteOfAStatementSetsRowsAffectedAndLastInsertId) {
    TCustomDADataSet* ds = Query("INSERT INTO sources (name, kind) VALUES (:name, :kind)");
    ds->ParamByName("name")->SetValue(Variant(A(u8"Новый")));
    ds->ParamByName("kind")->SetValue(Variant(7));
    ds->Execute();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->RowsAffected(), 1);
    // The five existing rows hold ids 1 to 5, so the new row gets id 6.
    EXPECT_EQ(ds->LastInsertId(), 6);
    EXPECT_EQ(Conn->ConnectCount(), 0);

    TCustomDADataSet* check = Query("SELECT name FROM sources WHERE kind = 7");
    check->Execute();
    // Execute on a select opens the dataset with its rows.
    EXPECT_TRUE(check->Active());
    EXPECT_EQ(check->FieldByName("name")->AsString(), A(u8"Новый"));

    TCustomDADataSet* bad = Query("UPDATE no_such_table SET x = 1");
    EXPECT_THROW(bad->Execute(), rtl::Exception);
    // A failing statement raises and leaves no connection held.
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetTest, APreparedDatasetHoldsTheConnectionUntilUnprepared) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE kind = :kind");
    ds->ParamByName("kind")->SetValue(Variant(1));
    ds->Prepare();
    EXPECT_TRUE(ds->Prepared());
    // A prepared dataset holds the connection, counted once, until it is unprepared.
    EXPECT_EQ(Conn->ConnectCount(), 1);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Close();
    // New parameter values are bound to the prepared statement when it opens: kind 0 gives the
    // other two rows.
    ds->ParamByName("kind")->SetValue(Variant(0));
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 2);
    // UnPrepare closes the dataset and releases the connection.
    ds->UnPrepare();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    ds->Options()->SetAutoPrepare(true);
    ds->Open();
    // AutoPrepare prepares on open, and switching it off unprepares again, releasing the
    // connection.
    EXPECT_TRUE(ds->Prepared());
    ds->Options()->SetAutoPrepare(false);
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(DataSetTest, DisconnectedModeHoldsTheConnectionOnlyForAnOperation) {
    Conn->Disconnect();
    // The mode is switched on while disconnected, so each later operation connects for itself.
    Conn->Options()->SetDisconnectedMode(true);
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    EXPECT_FALSE(Conn->Connected());
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RecordCount(), 5);
    // A disconnect in this mode leaves the fetched rows in place.
    ds->Close();
    TCustomDADataSet* ins = Query("INSERT INTO sources (name) VALUES ('x')");
    // Execute connects for the statement and disconnects again, yet the affected row count
    // remains.
    ins->Execute();
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(ins->RowsAffected(), 1);

    // Without a fetch finished the open keeps the connection until the last row arrives.
    TCustomDADataSet* partial = Query("SELECT * FROM sources", false);
    partial->SetFetchRows(2);
    partial->Open();
    // An unfinished fetch keeps the connection until Ids reads the last row.
    EXPECT_TRUE(Conn->Connected());
    // Six rows: the five first ones and the one inserted above.
    EXPECT_EQ(Ids(partial).size(), 6u);
    EXPECT_FALSE(Conn->Connected());
}


// Fields made from the definitions before the first open, as a program makes its own, in the
// table's order.
void MakeOwnFields(TCustomDADataSet* DataSet) {
    DataSet->InitFieldDefs();
    // Each definition makes a field owned by the dataset, so the fields keep the types read from
    // the definitions rather than ones set by the open.
    for (int i = 0; i < DataSet->FieldDefs().Count(); ++i) DataSet->FieldDefs()[i]->CreateField(DataSet);
}

// A value its field cannot hold fails the open naming the field and the value; once the value is
// mended in the file the same query opens with the same fields.
TEST_F(DataSetTest, AValuePastItsOwnFieldFailsTheOpenAndLeavesTheNextOneAlone) {
    struct Case {
        const char* declared;
        const char* bad;
        const char* message;
        db::TFieldType type;
    };
    // Each case declares a column type, a value in the second row that this type's field cannot
    // hold, the message expected, and the field type the definitions give.
    const Case cases[] = {
        {"SMALLINT", "100000", "Field: v\r\nValue 100000 is out of the range of the field type", db::ftSmallint},
        {"INTEGER", "8589934592", "Field: v\r\nValue 8589934592 is out of the range of the field type", db::ftInteger},
        {"VARCHAR(10)", "CAST(X'61006200' AS TEXT)",
         "Field: v\r\nA text holding a zero character cannot be kept in a text field", db::ftString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        // The table is rebuilt for each case, so no row from an earlier case is left.
        Conn->ExecSQL("DROP TABLE IF EXISTS t");
        Conn->ExecSQL(AnsiString("CREATE TABLE t (id INTEGER PRIMARY KEY, v ") + c.declared + ")");
        Conn->ExecSQL(AnsiString("INSERT INTO t VALUES (1, 5), (2, ") + c.bad + ")");
        TCustomDADataSet* ds = Query("SELECT * FROM t");
        MakeOwnFields(ds);
        ASSERT_EQ(ds->FieldByName("v")->DataType(), c.type);
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The open fails the same way twice: the first failure leaves nothing that changes the
            // second attempt.
            ExpectMessage([&] { ds->Open(); }, c.message);
            EXPECT_FALSE(ds->Active());
        }
        // Once the bad value is replaced by 6, both rows fit and the same fields serve the open.
        Conn->ExecSQL("UPDATE t SET v = 6 WHERE id = 2");
        ds->Open();
        EXPECT_EQ(ds->FieldByName("v")->DataType(), c.type);
        EXPECT_EQ(Ids(ds, "v"), (std::vector<int>{5, 6}));
        ds->Close();
    }
}

// An open that the dataset could not take leaves the store nothing that shapes the next one: with
// the long text gone the field has its declared size again.
TEST_F(DataSetTest, AnOpenItsOwnFieldsRefusedLeavesTheNextOneAlone) {
    Conn->Disconnect();
    // The connection's interface is made again so the property can be set on it; with it, text
    // columns become wide-string fields.
    Conn->CreateIConnection();
    Conn->IConnection()->SetProp(sqlite::pidUseUnicode, Variant(true));
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(10))");
    // The second value has 20 characters, twice the declared VARCHAR(10).
    Conn->ExecSQL("INSERT INTO t VALUES (1, 'short'), (2, 'twenty characters...')");
    TCustomDADataSet* ds = Query("SELECT * FROM t");
    MakeOwnFields(ds);
    ASSERT_EQ(ds->FieldByName("v")->DataType(), db::ftWideString);
    // The fields made beforehand have size 10, so the open cannot take the long value and raises.
    EXPECT_THROW(ds->Open(), db::EDatabaseError);
    EXPECT_FALSE(ds->Active());
    Conn->ExecSQL("UPDATE t SET v = 'ten chars.' WHERE id = 2");
    ds->Open();
    // Once the long text is replaced by one of ten characters, the field has its declared size of
    // 10 again.
    EXPECT_EQ(ds->FieldByName("v")->Size(), 10);
    ds->Last();
    EXPECT_EQ(ds->FieldByName("v")->AsString(), "ten chars.");
}

// Definitions made before the open (to list the columns, or by a prepare) follow the room the
// values took: the fields made from them show the values whole.
TEST_F(DataSetTest, DefinitionsMadeBeforeTheOpenFollowTheRoomTheValuesTook) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, s SMALLINT, name VARCHAR(40))");
    const AnsiString longName(60, 'x');
    // Row 2 holds 100000 in the SMALLINT column and 60 characters in the VARCHAR(40) one, both
    // past what the declarations say.
    Conn->ExecSQL("INSERT INTO t VALUES (1, 5, 'a'), (2, 100000, '" + longName + "')");
    // Definitions are made before the open, one pass by listing them and the other by a prepare.
    for (bool prepare : {false, true}) {
        SCOPED_TRACE(prepare ? "prepared" : "definitions listed");
        TCustomDADataSet* ds = Query("SELECT * FROM t ORDER BY id");
        if (prepare)
            ds->Prepare();
        else
            ds->InitFieldDefs();
        // The definitions first say SMALLINT, as declared.
        ASSERT_EQ(ds->FieldDefs().Find(u"s")->DataType(), db::ftSmallint);
        ds->Open();
        // The open is expected to widen the field to a large integer so that 100000 fits, and the
        // 60-character name is read whole.
        EXPECT_EQ(ds->FieldByName("s")->DataType(), db::ftLargeint);
        ds->Last();
        EXPECT_EQ(ds->FieldByName("s")->AsLargeInt(), 100000);
        EXPECT_EQ(ds->FieldByName("name")->AsString(), longName);
        // Closed and opened again, the fields are as wide.
        ds->Close();
        ds->Open();
        ds->Last();
        EXPECT_EQ(ds->FieldByName("s")->AsLargeInt(), 100000);
        EXPECT_EQ(ds->FieldByName("name")->AsString(), longName);
    }
}

}  // namespace

TEST_F(DataSetTest, ParameterNamesAreCaseless) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id = :id OR id = :ID + 2 OR id = :Id + 9 ORDER BY id");
    // :id, :ID and :Id name one parameter; with value 1 the rows are id 1 and id 3 (1 + 2), while
    // 1 + 9 = 10 matches no row.
    ASSERT_EQ(ds->Params()->Count(), 1);
    ds->ParamByName("iD")->SetValue(Variant(1));
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3}));
    // Executed, the statement binds the value at every place too.
    Conn->ExecSQL("UPDATE sources SET kind = :k WHERE id IN (:K, :k + 1)", {Variant(4)});
    TCustomDADataSet* check = Query("SELECT * FROM sources WHERE kind = 4 ORDER BY id");
    check->Open();
    EXPECT_EQ(Ids(check), (std::vector<int>{4, 5}));
}
