// What a query dataset learns of its fields and how they are written: mapping rules that type the
// fields, the statement run for field information, macros of the update statements, memo line
// breaks, server defaults, the fields an updating table makes writable and the record count.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Ownership.h"
#include "lite_dataset_fixture.h"
#include "tests/support/monitor_operations.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using accesstest::TOperations;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetFieldInfoTest = LiteDataSetFixture;

// A rule that no converter serves is refused in words when the fields are made; one that a
// converter serves leaves the values as they are.
TEST_F(DataSetFieldInfoTest, MappingRulesWithoutAConverterAreRefused) {
    TCustomDADataSet* ds = Query("SELECT id, kind FROM sources ORDER BY id");
    TDAMapRule* rule = ds->DataTypeMap()->AddRule();
    rule->SetFieldName("kind");
    rule->SetFieldType(db::ftString);
    rule->SetFieldLength(10);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("kind")->AsString(), "1");
    ds->Close();

    rule->SetFieldType(db::ftDate);
    rule->SetFieldLength(-1);
    try {
        ds->Open();
        FAIL() << "opened";
    } catch (const EUnsupportedDataTypeMapping& e) {
        EXPECT_EQ(e.Message(), "Unsupported data type mapping: \"Integer\" to \"Date\"");
    }
    EXPECT_FALSE(ds->Active());
}

// A rule that a converter serves types the field as it says: the values are read through the
// converter and edits go back into the file in the column's own form. A stored text the
// converter cannot read, or a value the column cannot hold, is refused in words and the row
// stays as stored.
TEST_F(DataSetFieldInfoTest, MappedFieldsReadAndWriteThroughTheConverter) {
    Conn->ExecSQL(
        "CREATE TABLE passports (id INTEGER PRIMARY KEY, shelf VARCHAR(10), weight VARCHAR(10), "
        "taken VARCHAR(10), code VARCHAR(3))");
    Conn->ExecSQL("INSERT INTO passports VALUES (1, ' 12', '2,5', '01.02.2024', '7')");
    Conn->ExecSQL("INSERT INTO passports VALUES (2, '12a', '1', '02.02.2024', '8')");
    TCustomDADataSet* ds = Query("SELECT * FROM passports ORDER BY id");
    const struct {
        const char* Name;
        db::TFieldType Type;
    } rules[] = {{"shelf", db::ftInteger}, {"weight", db::ftFloat}, {"taken", db::ftDate}, {"code", db::ftInteger}};
    for (const auto& r : rules) {
        TDAMapRule* rule = ds->DataTypeMap()->AddRule();
        rule->SetFieldName(r.Name);
        rule->SetFieldType(r.Type);
    }
    ds->Open();
    for (const auto& r : rules) EXPECT_EQ(ds->FieldByName(r.Name)->DataType(), r.Type) << r.Name;
    db::TField* shelf = ds->FieldByName("shelf");
    db::TField* weight = ds->FieldByName("weight");
    db::TField* taken = ds->FieldByName("taken");
    db::TField* code = ds->FieldByName("code");
    EXPECT_EQ(shelf->AsInteger(), 12);
    EXPECT_DOUBLE_EQ(weight->AsFloat(), 2.5);
    EXPECT_EQ(taken->AsDateTime(), rtl::EncodeDate(2024, 2, 1));
    // The record holds text, not the integer a reader of raw bytes would take it for.
    db::TDataSet::TFieldBytes place;
    EXPECT_FALSE(ds->FieldBytes(shelf, place));

    ds->Edit();
    shelf->SetAsInteger(40);
    weight->SetAsFloat(3.75);
    taken->SetAsDateTime(rtl::EncodeDate(2025, 3, 15));
    ds->Post();
    const std::string file = Conn->Database;
    const auto row = [&file](int Id) {
        return litetest::ReadColumn(file,
                                    "SELECT shelf || '|' || weight || '|' || taken || '|' || code || '|' || "
                                    "typeof(shelf) FROM passports WHERE id = " +
                                        std::to_string(Id));
    };
    EXPECT_EQ(row(1), std::vector<std::string>{"40|3,75|15.03.2025|7|text"});
    ds->Close();
    ds->Open();
    shelf = ds->FieldByName("shelf");
    code = ds->FieldByName("code");
    EXPECT_EQ(shelf->AsInteger(), 40);
    EXPECT_EQ(ds->FieldByName("taken")->AsDateTime(), rtl::EncodeDate(2025, 3, 15));

    ds->Next();
    ExpectMessage([&] { shelf->AsInteger(); }, "Field: shelf\r\n12a is an invalid integer value");
    ds->Edit();
    ExpectMessage([&] { code->SetAsInteger(12345); }, "Field: code\r\nString value is too long");
    EXPECT_EQ(code->AsInteger(), 8);
    ds->Post();
    EXPECT_EQ(row(2), std::vector<std::string>{"12a|1|02.02.2024|8|text"});
}

// Fields of text columns mapped to Integer, Float and Date sort, filter and are found by the values
// they show, not by the stored text ("10" after "9"); a stored text that does not convert sorts
// with the nulls and matches no key. The file keeps the columns' text.
TEST_F(DataSetFieldInfoTest, MappedFieldsSortFilterAndLocateByTheirValues) {
    Conn->ExecSQL(
        "CREATE TABLE shelves (id INTEGER PRIMARY KEY, shelf VARCHAR(10), weight VARCHAR(10), "
        "taken VARCHAR(10))");
    Conn->ExecSQL("INSERT INTO shelves VALUES (1, '9', '10,5', '02.01.2024')");
    Conn->ExecSQL("INSERT INTO shelves VALUES (2, '10', '9', '15.12.2023')");
    Conn->ExecSQL("INSERT INTO shelves VALUES (3, ' 100', '2,25', '01.02.2024')");
    Conn->ExecSQL("INSERT INTO shelves VALUES (4, NULL, NULL, NULL)");
    Conn->ExecSQL("INSERT INTO shelves VALUES (5, '12a', 'x', 'bad')");
    const auto mapped = [this](const char* SQL) {
        TCustomDADataSet* q = Query(SQL);
        const struct {
            const char* Name;
            db::TFieldType Type;
        } rules[] = {{"shelf", db::ftInteger}, {"weight", db::ftFloat}, {"taken", db::ftDate}};
        for (const auto& r : rules) {
            TDAMapRule* rule = q->DataTypeMap()->AddRule();
            rule->SetFieldName(r.Name);
            rule->SetFieldType(r.Type);
        }
        return q;
    };
    TCustomDADataSet* ds = mapped("SELECT * FROM shelves ORDER BY id");
    ds->Open();

    const struct {
        const char* Index;
        std::vector<int> Ids;
    } sorts[] = {
        {"shelf", {4, 5, 1, 2, 3}}, {"shelf DESC", {3, 2, 1, 4, 5}},          {"weight", {4, 5, 3, 2, 1}},
        {"taken", {4, 5, 2, 1, 3}}, {"taken DESC; id DESC", {3, 1, 2, 5, 4}},
    };
    for (const auto& c : sorts) {
        ds->SetIndexFieldNames(c.Index);
        EXPECT_EQ(Ids(ds), c.Ids) << c.Index;
    }

    const struct {
        const char* Filter;
        std::vector<int> Ids;
    } filters[] = {
        {"shelf > 9", {2, 3}},
        {"shelf = 100", {3}},
        {"weight < 10", {2, 3}},
        {"taken >= '01.01.2024'", {1, 3}},
    };
    ds->SetIndexFieldNames("id");
    for (const auto& c : filters) {
        ds->SetFilter(c.Filter);
        ds->SetFiltered(true);
        EXPECT_EQ(Ids(ds), c.Ids) << c.Filter;
        ds->SetFiltered(false);
    }

    const struct {
        const char* Index;
        const char16_t* Field;
        Variant Key;
        int Id;  // 0: none
    } searches[] = {
        {"id", u"shelf", Variant(100), 3},
        {"shelf", u"shelf", Variant(100), 3},
        {"shelf", u"shelf", Variant("10"), 2},
        {"shelf", u"shelf", Variant::Null(), 4},
        {"shelf", u"shelf", Variant(12), 0},
        {"id", u"weight", Variant(9.0), 2},
        {"taken", u"taken", Variant::FromDate(rtl::EncodeDate(2024, 1, 2)), 1},
    };
    for (const auto& c : searches) {
        SCOPED_TRACE(rtl::VarToStr(c.Key) + " in " + rtl::WideToAnsi(c.Field) + " by " + c.Index);
        ds->SetIndexFieldNames(c.Index);
        ds->First();
        EXPECT_EQ(ds->Locate(c.Field, c.Key, {}), c.Id != 0);
        if (c.Id) {
            EXPECT_EQ(ds->FieldByName("id")->AsInteger(), c.Id);
        }
        const Variant found = ds->Lookup(c.Field, c.Key, u"id");
        EXPECT_EQ(found.IsNull() ? 0 : found.AsInteger(), c.Id);
    }

    // A local detail meets its master by the value it shows.
    TCustomDADataSet* master = Query("SELECT 100 AS n");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = mapped("SELECT * FROM shelves ORDER BY id");
    detail->Options()->SetLocalMasterDetail(true);
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"n");
    detail->SetDetailFields(u"shelf");
    master->Open();
    detail->Open();
    EXPECT_EQ(Ids(detail), std::vector<int>{3});
    detail->Close();

    // A new record takes its place among the values; the file holds the column's text.
    ds->SetIndexFieldNames("shelf");
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(6);
    ds->FieldByName("shelf")->SetAsInteger(50);
    ds->Post();
    EXPECT_EQ(Ids(ds), (std::vector<int>{4, 5, 1, 2, 6, 3}));
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT shelf || '|' || typeof(shelf) FROM shelves WHERE id = 6"),
              std::vector<std::string>{"50|text"});
}

// A closed dataset runs its statement for one row to learn its fields, and is as it was after;
// a statement that fails leaves it closed and raises nothing.
TEST_F(DataSetFieldInfoTest, FieldsInfoRunsTheStatementAndRestores) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources", false);
    ds->SetFetchRows(3);
    ds->SetDebug(true);
    TCustomDADataSet::TFieldsInfoState saved;
    ds->BeginGetFieldsInfo(saved, false);
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->FetchRows(), 1);
    EXPECT_FALSE(ds->Debug());
    EXPECT_NE(ds->FindField("name"), nullptr);
    ds->EndGetFieldsInfo(saved, true);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FetchRows(), 3);
    EXPECT_TRUE(ds->Debug());
    EXPECT_EQ(Conn->ConnectCount(), 0);

    // An open dataset is left alone unless asked.
    ds->Open();
    ds->BeginGetFieldsInfo(saved, false);
    EXPECT_EQ(ds->FetchRows(), 3);
    ds->EndGetFieldsInfo(saved, true);
    EXPECT_TRUE(ds->Active());
    ds->Close();

    TCustomDADataSet* bad = Query("SELECT * FROM nowhere");
    bad->SetFetchRows(5);
    EXPECT_NO_THROW(bad->BeginGetFieldsInfo(saved, false));
    EXPECT_FALSE(bad->Active());
    EXPECT_EQ(bad->FetchRows(), 5);
}

// A macro used only in an update statement exists and is expanded when the record is written;
// it goes when no text uses it any more.
TEST_F(DataSetFieldInfoTest, MacrosOfUpdateStatements) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id = 2");
    ds->SetSQLUpdate("UPDATE &tbl SET name = :name WHERE id = :OLD_id");
    ASSERT_EQ(ds->Macros()->Count(), 1);
    ds->MacroByName("tbl")->SetValue("sources");
    // Another query text keeps the macro and its value.
    ds->SetSQL("SELECT * FROM sources WHERE id = 2 ");
    ASSERT_NE(ds->Macros()->FindMacro("tbl"), nullptr);
    EXPECT_EQ(ds->MacroByName("tbl")->Value(), "sources");
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("through a macro");
    ds->Post();
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "through a macro");
    ds->Close();
    ds->SetSQLUpdate("");
    EXPECT_EQ(ds->Macros()->Count(), 0);
}

// With ConvertEOL a memo is read with CR LF for each lone LF; the record keeps no rollback copy.
TEST_F(DataSetFieldInfoTest, MemoStreamsConvertLineBreaks) {
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
    Conn->ExecSQL("INSERT INTO notes VALUES (1, 'a' || char(10) || 'b' || char(13) || char(10) || 'c')");
    for (bool convert : {false, true}) {
        Conn->SetConvertEOL(convert);
        TCustomDADataSet* ds = Query("SELECT body FROM notes");
        ds->Open();
        db::TField* body = ds->FieldByName("body");
        ASSERT_EQ(body->DataType(), db::ftMemo);
        rtl::TOwnedPtr<rtl::TStream> stream(ds->CreateBlobStream(body, db::bmRead));
        AnsiString text(static_cast<size_t>(stream->Size()), '\0');
        stream->ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
        EXPECT_EQ(text, convert ? "a\r\nb\r\nc" : "a\nb\r\nc");
        EXPECT_FALSE(ds->Modified());
        ds->Close();
    }
}

// Defaults that are no literal come from the server in one statement, which the monitor hears of.
TEST_F(DataSetFieldInfoTest, ServerDefaultsAreSelectedOnce) {
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources");
    ds->Open();
    ds->FieldByName("name")->SetDefaultExpression("'x' || 'y'");
    ds->FieldByName("kind")->SetDefaultExpression("6 * 7");
    TOperations operations(ds);
    ds->Append();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "xy");
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 42);
    EXPECT_EQ(operations.Of("Select default values"), (std::vector<AnsiString>{"SELECT 'x' || 'y', 6 * 7"}));
    ds->Cancel();
}

// Naming another table of an open query as the updating table makes its fields the writable ones.
TEST_F(DataSetFieldInfoTest, UpdatingTableDecidesWhichFieldsAreWritable) {
    TCustomDADataSet* ds =
        Query("SELECT s.id, s.name, o.id AS org_id, o.title FROM sources s JOIN organisations o ON o.source_id = s.id");
    ds->Open();
    auto writable = [&] {
        std::vector<std::string> names;
        for (db::TField* f : ds->Fields())
            if (!f->ReadOnly()) names.push_back(rtl::WideToAnsi(f->FieldName()));
        return names;
    };
    EXPECT_EQ(writable(), (std::vector<std::string>{"id", "name"}));
    ds->SetUpdatingTable("o");
    EXPECT_EQ(writable(), (std::vector<std::string>{"org_id", "title"}));
    ds->Edit();
    ds->FieldByName("title")->SetAsString("renamed");
    ds->Post();
    const int org = ds->FieldByName("org_id")->AsInteger();
    TCustomDADataSet* check = Query("SELECT title FROM organisations WHERE id = :id");
    check->ParamByName("id")->SetAsInteger(org);
    check->Open();
    EXPECT_EQ(check->FieldByName("title")->AsString(), "renamed");
    ds->SetUpdatingTable("");
    EXPECT_EQ(writable(), (std::vector<std::string>{"id", "name"}));
}

// The server count of a query is taken without its ORDER BY, in a statement the monitor hears of;
// a comment on the query's last line does not hide the closing bracket.
TEST_F(DataSetFieldInfoTest, RecordCountStatement) {
    struct Case {
        const char* SQL;
        const char* Counted;
    } cases[] = {
        {"SELECT * FROM sources WHERE kind = 1 ORDER BY name",
         "SELECT count(*) FROM (\rSELECT * FROM sources WHERE kind = 1\r)"},
        {"SELECT * FROM sources WHERE kind = 1 -- odd",
         "SELECT count(*) FROM (\rSELECT * FROM sources WHERE kind = 1 -- odd\r\n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        TCustomDADataSet* ds = Query(c.SQL, false);
        ds->SetFetchRows(1);
        ds->Options()->SetQueryRecCount(true);
        TOperations operations(ds);
        ds->Open();
        EXPECT_EQ(ds->RecordCount(), 3);
        EXPECT_EQ(operations.Of("Get RecordCount"), (std::vector<AnsiString>{c.Counted}));
        ds->Close();
    }
}

// A parameter bound from a column's descriptor is typed as the column.
TEST_F(DataSetFieldInfoTest, ParametersTakeTheColumnsType) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    struct Case {
        store::TMemDataType DataType;
        bool Fixed;
        uint16_t Length;
        db::TFieldType Expected;
    } cases[] = {
        {store::mdtString, true, 5, db::ftFixedChar},
        {store::mdtString, false, 5, db::ftString},
        {store::mdtWideString, true, 3, db::ftFixedWideChar},
        {store::mdtMemo, false, 300, db::ftString},
        {store::mdtMemo, false, 100, db::ftMemo},
        {store::mdtWideMemo, false, 256, db::ftWideString},
        {store::mdtInt32, false, 0, db::ftInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Expected));
        TCRFieldDesc desc;
        desc.DataType = c.DataType;
        desc.Fixed = c.Fixed;
        desc.Length = c.Length;
        desc.SubType = 7;
        desc.National = true;
        TDAParams params;
        auto* p = static_cast<TDAParam*>(params.Add());
        ds->SetParamDataType(p, &desc);
        EXPECT_EQ(p->DataType(), c.Expected);
        EXPECT_EQ(p->SubDataType(), 7);
        EXPECT_TRUE(p->National());
        EXPECT_EQ(p->Size(), c.Length);
    }
}

// With persistent fields, a shown part of an object column writes the whole object: the part's
// root is a data field once, however many of its parts are shown, and only when one is shown.
TEST_F(DataSetFieldInfoTest, PersistentPartsOfAnObjectWriteTheirRootOnce) {
    struct Case {
        std::vector<WideString> Fields;  // the persistent fields
        std::vector<WideString> Parts;   // descriptors made parts of "name"
        std::vector<std::string> Written;
    } cases[] = {
        {{u"id", u"kind"}, {u"kind"}, {"id", "name"}},
        {{u"id", u"kind"}, {u"kind", u"id"}, {"name"}},
        {{u"id"}, {u"kind"}, {"id"}},
        {{u"id", u"name"}, {}, {"id", "name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written.size());
        TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources");
        ds->FieldDefs().Update();
        for (const WideString& name : c.Fields) ds->FieldDefs().Find(name)->CreateField(ds);
        ds->Open();
        ASSERT_FALSE(ds->DefaultFields());
        TCRRecordSet* rs = ds->ICRRecordSet();
        store::TFieldDesc* root = rs->Fields().FieldByName(u"name");
        for (const WideString& part : c.Parts) rs->Fields().FieldByName(part)->ParentDesc = root;
        auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
        service->ReinitFieldInfo();
        std::vector<std::string> written;
        for (store::TFieldDesc* d : service->GetDataFieldDescs()) written.push_back(rtl::WideToAnsi(d->Name));
        // The descriptors go back as they were before the record set frees them.
        for (const WideString& part : c.Parts) rs->Fields().FieldByName(part)->ParentDesc = nullptr;
        EXPECT_EQ(written, c.Written);
        ds->Close();
    }
}

}  // namespace
