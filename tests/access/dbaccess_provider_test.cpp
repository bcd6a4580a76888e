/*
 * Exercises the members a provider calls on TCustomDADataSet: numbering question-mark
 * placeholders, running provider statements with positional values, reporting table, key and
 * default order, taking command text and parameters, transactions and PSUpdateRecord, and copying
 * a dataset through Assign or form properties. Positional builds a parameter list whose items
 * carry only values, in order. NameOf reads one source's name through a separate query, so a check
 * sees the table rather than the tested dataset's fetched rows. Tests using the fixture share its
 * sources table, whose kind-1 rows have ids 1, 3 and 5.
 */
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "data/access/DBAccess_Updater.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::LiteDataSetFixture;

namespace {

using ProviderTest = LiteDataSetFixture;

// Items get a value but no name or parameter type, so any call taking this list can only match
// them by position.
rtl::TOwnedPtr<db::TParams> Positional(std::initializer_list<Variant> Values) {
    rtl::TOwnedPtr<db::TParams> params(rtl::Create<db::TParams>());
    for (const Variant& v : Values) {
        // Add returns a generic collection item, so the cast is needed to reach SetValue.
        db::TParam* p = static_cast<db::TParam*>(params->Add());
        p->SetValue(v);
    }
    return params;
}

// A fresh query is opened for each call, so the name read reflects what the statement under test
// left in the table.
AnsiString NameOf(ProviderTest* T, int Id) {
    TCustomDADataSet* q = T->Query("SELECT name FROM sources WHERE id = " + std::to_string(Id));
    q->Open();
    return q->FieldByName("name")->AsString();
}

}  // namespace

// Each case puts a question mark inside a single-quoted literal, a doubled quote, a double-quoted
// name, a line comment or a block comment; only the bare ones become :1, :2 in order of
// appearance.
TEST(ProviderStatements, QuestionMarksOutsideLiteralsAndCommentsAreNumbered) {
    struct Case {
        const char* sql;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"UPDATE t SET a = ? WHERE b = ?", "UPDATE t SET a = :1 WHERE b = :2", 2},
        {"UPDATE t SET a = ? WHERE b = '?'", "UPDATE t SET a = :1 WHERE b = '?'", 1},
        {"UPDATE t SET a = 'it''s ?' WHERE b = ?", "UPDATE t SET a = 'it''s ?' WHERE b = :1", 1},
        {"SELECT \"?\" FROM t WHERE x = ? -- why?\r\n", "SELECT \"?\" FROM t WHERE x = :1 -- why?\r\n", 1},
        {"SELECT /* ? */ ?", "SELECT /* ? */ :1", 1},
        {"SELECT 1", "SELECT 1", 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 proves the function writes the count even when it is zero, as for SELECT
        // 1.
        int count = -1;
        EXPECT_EQ(NumberQuestionMarks(c.sql, store::TSQLParser::StaticClass(), count), c.expected) << c.sql;
        EXPECT_EQ(count, c.count) << c.sql;
    }
}

// Two values for two bare placeholders: the '?' literal must stay text, or the statement would
// need a third value.
TEST_F(ProviderTest, ExecuteStatementTakesPositionalValuesAndLeavesLiteralsAlone) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    auto params = Positional({Variant(AnsiString("Renamed")), Variant(2)});
    const int rows =
        ds->ProviderExecuteStatement("UPDATE sources SET name = ? WHERE id = ? AND name <> '?'", params.get());
    // Only row 2 matches id = 2, so one row is affected.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(NameOf(this, 2), "Renamed");
    // Row 3 keeps the fixture's name, so the WHERE clause was bound to 2 and not left open.
    EXPECT_EQ(NameOf(this, 3), litedataset::A(u8"Архив 3"));

    // A result set belongs to the caller.
    TCustomDADataSet* result = nullptr;
    auto one = Positional({Variant(2)});
    // Passing the address of a pointer asks for the result set instead of a row count.
    ds->ProviderExecuteStatement("SELECT name FROM sources WHERE id = ?", one.get(), &result);
    ASSERT_NE(result, nullptr);
    // From here the test owns and frees the returned dataset.
    rtl::TOwnedPtr<TCustomDADataSet> owned(result);
    ASSERT_TRUE(result->Active());
    EXPECT_EQ(result->FieldByName("name")->AsString(), "Renamed");
    // A failing statement hands nothing out.
    result = nullptr;
    // The unknown table makes the call throw before a dataset is handed out.
    EXPECT_THROW(ds->ProviderExecuteStatement("SELECT * FROM nowhere WHERE id = ?", one.get(), &result),
                 rtl::Exception);
    EXPECT_EQ(result, nullptr);
}

TEST_F(ProviderTest, TableKeyAndOrderForTheProvider) {
    // KeyFields answer without a connection or a statement.
    rtl::TOwnedPtr<TCustomDADataSet> loose(rtl::Create<TCustomDADataSet>(nullptr));
    // This dataset has no connection and no SQL yet, so the answer can only come from KeyFields.
    loose->SetKeyFields("id;kind");
    EXPECT_EQ(loose->ProviderKeyFields(), "id;kind");
    loose->SetSQL("SELECT * FROM sources s WHERE kind = 1");
    EXPECT_EQ(loose->ProviderTableName(), "sources");
    loose->SetUpdatingTable("organisations");
    // An UpdatingTable overrides the table parsed from the FROM clause.
    EXPECT_EQ(loose->ProviderTableName(), "organisations");

    // Closed: the key comes from the table the statement reads; the dataset stays closed.
    Conn->ExecSQL("CREATE TABLE shelves (code TEXT PRIMARY KEY, title TEXT)");
    TCustomDADataSet* shelves = Query("SELECT title, code FROM shelves");
    // The primary key of shelves is found without opening the query, as the next check confirms.
    EXPECT_EQ(shelves->ProviderKeyFields(), "code");
    EXPECT_FALSE(shelves->Active());

    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources ORDER BY kind DESC, 2");
    ds->Open();
    EXPECT_EQ(ds->ProviderTableName(), "sources");
    TProviderIndexDef index;
    ASSERT_TRUE(ds->ProviderDefaultOrder(index));
    // The term 2 is replaced by the second selected column, name; only kind carries DESC, so
    // DescFields is kind alone.
    EXPECT_EQ(index.Fields, "kind;name");
    EXPECT_EQ(index.DescFields, "kind");
    ds->Close();
    ds->SetSQL("SELECT * FROM sources");
    // With a new text that has no ORDER BY and the dataset closed, there is no default order to
    // give.
    EXPECT_FALSE(ds->ProviderDefaultOrder(index));
    EXPECT_EQ(ds->ProviderQuoteChar(), "\"");
}

TEST_F(ProviderTest, CommandTextParamsAndReset) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE kind = :kind AND id > :id");
    // An empty command text leaves the SQL as it was.
    ds->PSSetCommandText("");
    EXPECT_EQ(ds->SQL(), "SELECT * FROM sources WHERE kind = :kind AND id > :id");

    // Fewer parameters go by name, else by position.
    rtl::TOwnedPtr<db::TParams> some(rtl::Create<db::TParams>());
    some->CreateParam(db::ftInteger, "ID", db::ptInput)->SetValue(Variant(3));
    // One parameter is fewer than the dataset's two, so it is matched by name, ID to id despite
    // the case; kind stays null.
    ds->PSSetParams(some.get());
    EXPECT_TRUE(ds->ParamByName("kind")->IsNull());
    EXPECT_EQ(ds->ParamByName("id")->AsInteger(), 3);
    auto unnamed = Positional({Variant(7)});
    // An unnamed item cannot be matched by name, so it goes to the first parameter, kind = 7, and
    // id keeps its 3.
    ds->PSSetParams(unnamed.get());
    EXPECT_EQ(ds->Params()->Items(0)->AsInteger(), 7);
    EXPECT_EQ(ds->Params()->Items(1)->AsInteger(), 3);

    ds->ParamByName("kind")->SetValue(Variant(1));
    ds->Open();
    // kind = 1 and id > 3 leaves only row 5 of the kind-1 rows 1, 3, 5.
    EXPECT_EQ(Ids(ds), (std::vector<int>{5}));
    Conn->ExecSQL("UPDATE sources SET kind = 1 WHERE id = 4");
    // ProviderReset runs the query again and leaves it open, so row 4, now kind 1, appears: {4,
    // 5}.
    ds->ProviderReset();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5}));
}

TEST_F(ProviderTest, TransactionsAndRecordUpdates) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    EXPECT_FALSE(ds->ProviderInTransaction());
    // Both the dataset and the connection keep their default commit settings here, and the call
    // starts a transaction.
    ds->PSStartTransaction();
    EXPECT_TRUE(ds->ProviderInTransaction());
    auto params = Positional({Variant(AnsiString("temporary"))});
    ds->ProviderExecuteStatement("UPDATE sources SET name = ? WHERE id = 1", params.get());
    // False rolls back, so the rename of row 1 is undone, as the next check shows.
    ds->ProviderEndTransaction(false);
    EXPECT_FALSE(ds->ProviderInTransaction());
    EXPECT_EQ(NameOf(this, 1), litedataset::A(u8"Архив 1"));

    // With no OnUpdateRecord handler and no SQLUpdate set, the record is reported as not applied.
    EXPECT_FALSE(ds->PSUpdateRecord(db::ukModify, ds));
    db::TDataSet* seen = nullptr;
    // The handler gets the delta and kind passed in and Action starting at uaFail; setting
    // uaApplied makes PSUpdateRecord return true.
    ds->OnUpdateRecord = [&](db::TDataSet* Delta, db::TUpdateKind Kind, db::TUpdateAction& Action) {
        seen = Delta;
        EXPECT_EQ(Kind, db::ukDelete);
        EXPECT_EQ(Action, db::uaFail);
        Action = db::uaApplied;
    };
    EXPECT_TRUE(ds->PSUpdateRecord(db::ukDelete, ds));
    EXPECT_EQ(seen, ds);

    // Without a handler the updater applies the delta record with the dataset's own statement.
    ds->OnUpdateRecord = nullptr;
    // The delta is a separate open dataset in edit state: its new name and its old id 2 feed :name
    // and :OLD_id.
    TCustomDADataSet* delta = Query("SELECT id, name FROM sources WHERE id = 2");
    delta->Open();
    delta->Edit();
    delta->FieldByName("name")->SetAsString("from the delta");
    ds->SetSQLUpdate("UPDATE sources SET name = :name WHERE id = :OLD_id");
    ds->Open();
    EXPECT_TRUE(ds->PSUpdateRecord(db::ukModify, delta));
    // The delta's edit is cancelled, so the changed row in the table can only come from the
    // dataset's SQLUpdate.
    delta->Cancel();
    EXPECT_EQ(NameOf(this, 2), "from the delta");
}

// The key a provider is given: fields flagged as key first, then what was found since the last
// open, KeyFields, the service's key.
TEST_F(ProviderTest, ProviderKeyFieldsAreKeptUntilTheNextOpen) {
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources");
    ds->Open();
    // On open the primary key of sources is found and used.
    EXPECT_EQ(ds->ProviderKeyFields(), "id");
    ds->SetKeyFields("name");
    // A KeyFields set after opening is not used until the next open.
    EXPECT_EQ(ds->ProviderKeyFields(), "id");
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->ProviderKeyFields(), "name");
    ds->FieldByName("kind")->SetProviderFlags({db::pfInWhere, db::pfInKey});
    // A field flagged pfInKey takes precedence over KeyFields.
    EXPECT_EQ(ds->ProviderKeyFields(), "kind");
}

// A new text is another query: the key found for the old one is not its key.
TEST_F(ProviderTest, ANewTextForgetsTheProviderKeyFields) {
    Conn->ExecSQL("CREATE TABLE shelves (code TEXT PRIMARY KEY, title TEXT)");
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources");
    ds->Open();
    EXPECT_EQ(ds->ProviderKeyFields(), "id");
    ds->Close();
    ds->SetSQL("SELECT title, code FROM shelves");
    // The closed dataset reads the key of shelves, the table in the new text, instead of returning
    // the id found before.
    EXPECT_EQ(ds->ProviderKeyFields(), "code");
    EXPECT_FALSE(ds->Active());
}

TEST_F(ProviderTest, ACopyCarriesSettingsParametersAndMacros) {
    TCustomDADataSet* source = Query("SELECT * FROM sources WHERE kind = :kind &extra");
    source->ParamByName("kind")->SetValue(Variant(1));
    source->MacroByName("extra")->SetValue("AND id > 1");
    source->SetDebug(true);
    source->SetFetchRows(7);
    source->SetKeyFields("id");
    source->SetUpdatingTable("sources");
    source->SetFilterSQL("id < 5");
    source->SetAutoCommit(false);
    source->SetSQLUpdate("UPDATE sources SET name = :name WHERE id = :OLD_id");
    source->SetSQLRefresh("SELECT * FROM sources WHERE id = :id");
    source->SetRefreshOptions({roAfterInsert, roBeforeEdit});
    source->SetLockMode(lmOptimistic);
    source->SetDMLRefresh(true);

    rtl::TOwnedPtr<TCustomDADataSet> copy(rtl::Create<TCustomDADataSet>(nullptr));
    // Assign copies the connection, SQL, parameter values, macros and the settings set above.
    copy->Assign(source);
    EXPECT_EQ(copy->Connection(), Conn.get());
    EXPECT_EQ(copy->SQL(), source->SQL());
    EXPECT_EQ(copy->ParamByName("kind")->AsInteger(), 1);
    EXPECT_EQ(copy->MacroByName("extra")->Value(), "AND id > 1");
    EXPECT_TRUE(copy->Debug());
    EXPECT_EQ(copy->FetchRows(), 7);
    EXPECT_EQ(copy->KeyFields(), "id");
    EXPECT_EQ(copy->UpdatingTable(), "sources");
    EXPECT_EQ(copy->FilterSQL(), "id < 5");
    EXPECT_FALSE(copy->AutoCommit());
    EXPECT_EQ(copy->SQLUpdate(), source->SQLUpdate());
    EXPECT_EQ(copy->SQLRefresh(), source->SQLRefresh());
    // SQLInsert was never set on the source, so the copy's stays empty too.
    EXPECT_EQ(copy->SQLInsert(), "");
    EXPECT_EQ(copy->RefreshOptions(), (TRefreshOptions{roAfterInsert, roBeforeEdit}));
    EXPECT_EQ(copy->LockMode(), lmOptimistic);
    EXPECT_TRUE(copy->DMLRefresh());
    copy->Open();
    // kind = 1 gives 1, 3, 5; the macro's id > 1 leaves 3, 5; FilterSQL id < 5 leaves {3}.
    EXPECT_EQ(Ids(copy.get()), (std::vector<int>{3}));
}

TEST_F(ProviderTest, FormPropertiesAreWrittenAndReadBack) {
    TCustomDADataSet* source = Query("SELECT * FROM sources WHERE kind = :kind AND name <> :name &extra");
    source->ParamByName("kind")->SetValue(Variant(1));
    source->MacroByName("extra")->SetValue("ORDER BY id");
    source->MacroByName("extra")->SetActive(false);

    const std::vector<TFormProperty> written = source->WriteFormProperties();
    // Two properties, ParamData holding kind and name and MacroData holding extra, are written in
    // that order.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].Name, "ParamData");
    EXPECT_EQ(written[0].Items.size(), 2u);
    EXPECT_EQ(written[1].Name, "MacroData");

    rtl::TOwnedPtr<TCustomDADataSet> read(rtl::Create<TCustomDADataSet>(nullptr));
    read->SetSQL(source->SQL());
    // The reading dataset gets the same SQL first, so its parameters and macro exist before the
    // items are read into them.
    for (const TFormProperty& p : written) read->ReadFormProperty(p);
    EXPECT_TRUE(read->Params()->IsEqual(source->Params()));
    EXPECT_TRUE(read->Macros()->IsEqual(source->Macros()));
    EXPECT_EQ(read->ParamByName("kind")->AsInteger(), 1);
    EXPECT_FALSE(read->MacroByName("extra")->Active());

    // Equal to the ancestor: nothing to write; a dataset with nothing writes nothing.
    EXPECT_TRUE(read->WriteFormProperties(source).empty());
    rtl::TOwnedPtr<TCustomDADataSet> empty(rtl::Create<TCustomDADataSet>(nullptr));
    EXPECT_TRUE(empty->WriteFormProperties().empty());

    // A bad item changes nothing.
    TFormProperty bad{"MacroData", {{{"Colour", Variant(1)}}}, {}};
    // The MacroData item with an unknown Colour key raises, and the macro collection keeps its
    // single item.
    ExpectMessage([&] { read->ReadFormProperty(bad); }, "Invalid property value");
    EXPECT_EQ(read->Macros()->Count(), 1);
    ExpectMessage([&] { read->ReadFormProperty({"Unknown", {}, Variant(1)}); }, "Invalid property value");
}

// As many parameters as the dataset has, or more, replace its collection; an open dataset keeps
// the rows it has until it is opened again.
TEST_F(ProviderTest, AFullParameterSetReplacesTheCollectionWithoutReopening) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE kind = :kind AND id > :id");
    ds->ParamByName("kind")->SetValue(Variant(1));
    ds->ParamByName("id")->SetValue(Variant(0));
    ds->Open();
    rtl::TOwnedPtr<db::TParams> given(rtl::Create<db::TParams>());
    given->CreateParam(db::ftInteger, "a", db::ptInput)->SetValue(Variant(5));
    given->CreateParam(db::ftInteger, "b", db::ptInput)->SetValue(Variant(6));
    given->CreateParam(db::ftInteger, "c", db::ptInput)->SetValue(Variant(7));
    // Three given parameters are at least the dataset's two, so the collection is replaced, names
    // a, b, c included.
    ds->PSSetParams(given.get());
    ASSERT_EQ(ds->Params()->Count(), 3);
    EXPECT_EQ(ds->Params()->Items(0)->Name(), "a");
    EXPECT_EQ(ds->Params()->Items(2)->AsInteger(), 7);
    EXPECT_TRUE(ds->Active());
    // The open dataset still shows the rows of kind = 1 and id > 0; the new values apply only on
    // the next open.
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3, 5}));

    rtl::TOwnedPtr<db::TParams> none(rtl::Create<db::TParams>());
    ds->PSSetParams(none.get());
    // An empty list changes nothing: the three parameters stay.
    EXPECT_EQ(ds->Params()->Count(), 3);
}

// The statement runs with numbered input parameters and the dataset's Debug, whether it hands a
// result set out or runs on the updater's own statement.
TEST_F(ProviderTest, AStatementRunsWithNumberedInputParameters) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->SetDebug(true);
    rtl::TOwnedPtr<db::TParams> params(rtl::Create<db::TParams>());
    static_cast<db::TParam*>(params->Add())->SetValue(Variant(2));
    ASSERT_EQ(params->Items(0)->ParamType(), db::ptUnknown);

    TCustomDADataSet* result = nullptr;
    ds->ProviderExecuteStatement("SELECT name FROM sources WHERE id = ?", params.get(), &result);
    rtl::TOwnedPtr<TCustomDADataSet> owned(result);
    // The question mark becomes :1, and the parameter takes the name 1 and the input type.
    EXPECT_EQ(result->SQL(), "SELECT name FROM sources WHERE id = :1");
    ASSERT_EQ(result->Params()->Count(), 1);
    EXPECT_EQ(result->Params()->Items(0)->Name(), "1");
    EXPECT_EQ(result->Params()->Items(0)->ParamType(), db::ptInput);
    EXPECT_TRUE(result->Debug());

    // Without a result pointer the statement runs on the updater's stCustom statement and returns
    // the row count.
    EXPECT_EQ(ds->ProviderExecuteStatement("UPDATE sources SET kind = 9 WHERE id = ?", params.get()), 1);
    TCustomDASQL* statement = ds->DAUpdater()->UpdateQuery(stCustom);
    EXPECT_EQ(statement->SQL(), "UPDATE sources SET kind = 9 WHERE id = :1");
    ASSERT_EQ(statement->Params()->Count(), 1);
    EXPECT_EQ(statement->Params()->Items(0)->ParamType(), db::ptInput);
    EXPECT_TRUE(statement->Debug());
    // The caller's parameters are left as they were.
    EXPECT_EQ(params->Items(0)->ParamType(), db::ptUnknown);
}
