// Generated statement texts beyond the plain edit: refresh forms, the check for deleted records,
// the whole-table query, batch names, and the generator's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using SQLGeneratorTest = writeback::WriteBackFixture;

// Reaches the generator through the dataset service; the cast assumes the fixture's datasets carry
// a TDADataSetService.
TDASQLGenerator* GeneratorOf(TCustomDADataSet* DataSet) {
    return static_cast<TDADataSetService*>(DataSet->DataSetService())->SQLGenerator();
}

// Collects the parameter names in list order so a whole list can be compared in one expectation.
std::vector<AnsiString> Names(TDAParams* Params) {
    std::vector<AnsiString> names;
    for (int i = 0; i < Params->Count(); ++i) names.push_back(Params->Items(i)->Name());
    return names;
}

TEST_F(SQLGeneratorTest, RefreshFormsFollowTheDatasetsSettings) {
    // One list is handed to every generation below; the second trace shows it holds only that
    // run's parameter afterwards.
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
    {
        SCOPED_TRACE("an aliased table");
        TCustomDADataSet* ds = Query("SELECT id, name FROM sources ORDER BY id");
        ds->SetKeyFields("id");
        ds->Open();
        // A separate table entry carrying an alias: the generated refresh names the table followed
        // by the alias s, and each column gets a positional alias _0, _1.
        TCRTablesInfo tables(TCRTableInfo::StaticClass());
        TCRTableInfo* aliased = tables.Add();
        aliased->SetTableName("sources");
        aliased->SetTableAlias("s");
        auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
        EXPECT_EQ(
            GeneratorOf(ds)->GenerateSQLFor(aliased, service->GetKeyAndDataFields(), stRefresh, true, params.get()),
            "SELECT id AS _0, name AS _1 FROM sources s\r\nWHERE\r\n  id = ?");
    }
    {
        SCOPED_TRACE("a parameter named like the key");
        // The dataset has its own :id, so the key parameter is given the name P_1_id; ParamsInfo
        // records it at index 1 as a new value, not an old one.
        TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id >= :id ORDER BY id");
        ds->SetKeyFields("id");
        ds->ParamByName("id")->SetAsInteger(2);
        ds->Open();
        EXPECT_EQ(GeneratorOf(ds)->GenerateSQL(stRefresh, true, params.get()),
                  "SELECT id AS _0, name AS _1, kind AS _2 FROM sources\r\nWHERE\r\n  id = :P_1_id");
        EXPECT_EQ(Names(params.get()), std::vector<AnsiString>{"P_1_id"});
        ASSERT_EQ(GeneratorOf(ds)->ParamsInfo().size(), 1u);
        EXPECT_EQ(GeneratorOf(ds)->ParamsInfo()[0].ParamIndex, 1);
        EXPECT_FALSE(GeneratorOf(ds)->ParamsInfo()[0].Old);
    }
    {
        SCOPED_TRACE("full refresh: the own text without the filter");
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->SetKeyFields("id");
        // With full refresh the dataset's own text is reused with the key condition added through
        // AddWhere, and the filter text "kind = 1" is left out.
        ds->Options()->SetFullRefresh(true);
        ds->SetFilterSQL("kind = 1");
        ds->Open();
        const AnsiString text = GeneratorOf(ds)->GenerateSQL(stRefresh, true, params.get());
        EXPECT_EQ(text, ds->AddWhere("SELECT * FROM sources ORDER BY id", "\r\n  sources.id = :id"));
        EXPECT_EQ(text.find("kind = 1"), AnsiString::npos) << text;
    }
}

TEST_F(SQLGeneratorTest, QuickRefreshAndCheckForDeletedRecords) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE kind = 1 ORDER BY id");
    ds->SetKeyFields("id");
    ds->Open();
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
    // The deleted-record check selects only the key column but keeps the dataset's own WHERE and
    // ORDER BY, and needs no parameters.
    EXPECT_EQ(GeneratorOf(ds)->GenerateSQL(stRefreshCheckDeleted, true, params.get()),
              "SELECT id FROM sources WHERE kind = 1 ORDER BY id");
    EXPECT_EQ(params->Count(), 0);
    // Quick refresh takes the final text and adds "id = ?", filling one parameter, Old_id.
    EXPECT_EQ(GeneratorOf(ds)->GenerateSQL(stRefreshQuick, true, params.get()),
              ds->AddWhere(ds->GetFinalSQL(), "id = ?"));
    EXPECT_EQ(Names(params.get()), std::vector<AnsiString>{"Old_id"});
}

TEST_F(SQLGeneratorTest, WholeTableQueryAndBatchNames) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    ds->Open();
    TDASQLGenerator* gen = GeneratorOf(ds);
    // The ordering text is copied with its blanks after "ORDER BY " and lines end in a bare CR; an
    // ordering of only blanks leaves the ORDER BY line out, giving "\r\r".
    EXPECT_EQ(gen->GenerateTableSQL("sources", " id DESC "), "SELECT * FROM sources\rORDER BY  id DESC \r");
    EXPECT_EQ(gen->GenerateTableSQL("sources", "  "), "SELECT * FROM sources\r\r");
    EXPECT_EQ(gen->GenerateSelectFromText("1, 2"), "SELECT 1, 2");

    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
    // Batch index 3 makes the prefix P_3_; ParamsInfo records the id field, marks it as old and
    // keeps index 3.
    EXPECT_EQ(gen->GenerateSQL(stDelete, true, params.get(), 3), "DELETE FROM sources\r\nWHERE\r\n  id = ?");
    EXPECT_EQ(Names(params.get()), std::vector<AnsiString>{"P_3_Old_id"});
    ASSERT_EQ(gen->ParamsInfo().size(), 1u);
    EXPECT_EQ(gen->ParamsInfo()[0].Field, ds->FieldByName("id"));
    EXPECT_TRUE(gen->ParamsInfo()[0].Old);
    EXPECT_EQ(gen->ParamsInfo()[0].ParamIndex, 3);
}

// Names are quoted everywhere they stand in the text; parameter names stay bare where the dialect
// does not take quoted ones.
TEST_F(SQLGeneratorTest, QuoteNamesQuotesTablesAndColumns) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    // Quoting is switched on before Open, so the generator built for the open dataset quotes
    // names.
    ds->Options()->SetQuoteNames(true);
    ds->Open();
    TDASQLGenerator* gen = GeneratorOf(ds);
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
    // Table and column come out in double quotes while the parameter name Old_id stays bare.
    EXPECT_EQ(gen->GenerateSQL(stDelete, true, params.get()), "DELETE FROM \"sources\"\r\nWHERE\r\n  \"id\" = ?");
    EXPECT_EQ(Names(params.get()), std::vector<AnsiString>{"Old_id"});
    EXPECT_EQ(gen->GenerateTableSQL("sources", ""), "SELECT * FROM \"sources\"\r\r");
    // Posting runs the generated, quoted update; the check reads the first row by id order, which
    // is id 1.
    ds->Edit();
    ds->FieldByName("name")->SetAsString("q");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"q"});
}

// A generator told to force parameters writes a null old key as a parameter too.
TEST_F(SQLGeneratorTest, ForcedParametersReplaceIsNull) {
    // Row 1 gets a null kind, and kind becomes the key, so the first record's old key is null.
    Conn->ExecSQL("UPDATE sources SET kind = NULL WHERE id = 1");
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("kind");
    ds->Open();
    TDASQLGenerator* gen = GeneratorOf(ds);
    // By default the null old key turns into "kind IS NULL"; after ForceParams is set it becomes
    // the parameter :Old_kind. No parameter list is passed either time.
    EXPECT_EQ(gen->GenerateSQL(stDelete, true, nullptr), "DELETE FROM sources\r\nWHERE\r\n  kind IS NULL");
    gen->ForceParams = true;
    EXPECT_EQ(gen->GenerateSQL(stDelete, true, nullptr), "DELETE FROM sources\r\nWHERE\r\n  kind = :Old_kind");
}

TEST_F(SQLGeneratorTest, ErrorsLeaveTheParametersUsable) {
    // No key: no declared key and no column holding the row id.
    Conn->ExecSQL("CREATE TABLE keyless (name TEXT, kind INTEGER)");
    TCustomDADataSet* ds = Query("SELECT * FROM keyless");
    ds->Open();
    TDASQLGenerator* gen = GeneratorOf(ds);
    auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
    TCRTableInfo* table = service->UpdatingTableInfo();
    ASSERT_NE(table, nullptr);
    // Each refused statement type raises SBadStatementType, and UpdateCount back at 0 shows the
    // list's update bracket was closed despite the error.
    for (TStatementType t : {stQuery, stCustom, stBatchUpdate}) {
        accesstest::ExpectMessage([&] { gen->GenerateSQLFor(table, {}, t, true, params.get()); }, SBadStatementType);
        EXPECT_EQ(params->UpdateCount(), 0);
    }
    // A delete needs a key; with no fields given and none found on the keyless table it raises
    // SKeyFieldsNotFound.
    accesstest::ExpectMessage([&] { gen->GenerateSQLFor(table, {}, stDelete, true, params.get()); },
                              SKeyFieldsNotFound);
    EXPECT_EQ(params->UpdateCount(), 0);
    TCRTablesInfo tables(TCRTableInfo::StaticClass());
    // A table entry with no name set is refused before any text is built.
    TCRTableInfo* unnamed = tables.Add();
    accesstest::ExpectMessage([&] { gen->GenerateSQLFor(unnamed, {}, stDelete, true, params.get()); },
                              STableInfoNameRequired);
}

}  // namespace
