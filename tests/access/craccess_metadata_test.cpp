// The metadata reader's result stores, the simple loader and the alerter base.
#include <gtest/gtest.h>

#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using namespace store;

namespace {

using accesstest::ExpectAssertion;
using accesstest::ExpectMessage;

// Every row of a result store, each value as text (null as "<null>").
std::vector<std::vector<AnsiString>> RowsOf(TData* data) {
    std::vector<std::vector<AnsiString>> rows;
    // One record buffer is reused for every row and freed before returning.
    void* buf = data->AllocRecBuf();
    data->SetToBegin();
    for (;;) {
        // GetNextRecord comes before the GetEof check, so Eof shows only after a fetch past the
        // last row, and an empty store gives no rows.
        data->GetNextRecord(buf);
        if (data->GetEof()) break;
        std::vector<AnsiString> row;
        // Field numbers start at 1 and run up to FieldCount.
        for (int f = 1; f <= data->FieldCount(); ++f) {
            Variant v = data->GetFieldValue(f, buf);
            row.push_back(v.IsNull() ? AnsiString("<null>") : v.AsAnsiString());
        }
        rows.push_back(row);
    }
    data->FreeRecBuf(buf);
    return rows;
}

// Fixture with a connected fake connection, a fake metadata reader and a restriction list that
// tests fill before calling Get.
struct MetaDataFixture : ::testing::Test {
    rtl::TOwnedPtr<fake::TFakeConnection> Conn{fake::CreateConnectedConnection()};
    rtl::TOwnedPtr<fake::TFakeMetaData> Meta{rtl::Create<fake::TFakeMetaData>()};
    rtl::TOwnedPtr<rtl::TStringList> Restrictions{rtl::Create<rtl::TStringList>()};

    // Asks the reader for one kind through the connection's internal transaction; tests never free
    // the store returned, and a later Get replaces what it holds.
    TData* Get(const AnsiString& kind) {
        return Meta->GetMetaDataFor(Conn.get(), Conn->GetInternalTransaction(), kind, Restrictions.get());
    }
};

}  // namespace

TEST_F(MetaDataFixture, CatalogueRecordSetIsSetUpForCatalogueQueries) {
    TCRRecordSet* rs = Meta->RecordSet();
    EXPECT_FALSE(rs->MapRules()->Enabled());
    EXPECT_TRUE(rs->FetchAllFlag());
    EXPECT_FALSE(rs->FlatBuffers());
    EXPECT_FALSE(Meta->MemData()->CreatesOwnFields());
}

TEST_F(MetaDataFixture, KindIsTrimmedAndCaseInsensitive) {
    Meta->Tables = {"sources", "contacts"};
    // '  Tables ' with spaces and capitals still selects tables; the rows follow the order of the
    // fake's Tables list, the first two columns null and the type TABLE.
    TData* data = Get("  Tables ");
    ASSERT_EQ(data->FieldCount(), 4);
    EXPECT_EQ(RowsOf(data), (std::vector<std::vector<AnsiString>>{{"<null>", "<null>", "sources", "TABLE"},
                                                                  {"<null>", "<null>", "contacts", "TABLE"}}));
}

TEST_F(MetaDataFixture, MetaDataKindsInTheirOrder) {
    // Both the explicit kind and an empty string list the nine kinds, MetaDataKinds first and
    // Constraints last.
    for (const char* kind : {"MetaDataKinds", ""}) {
        auto rows = RowsOf(Get(kind));
        ASSERT_EQ(rows.size(), 9u);
        EXPECT_EQ(rows[0][0], "MetaDataKinds");
        EXPECT_EQ(rows[5][0], "ProcedureParameters");
        EXPECT_EQ(rows[8][0], "Constraints");
    }
}

TEST_F(MetaDataFixture, RestrictionsByEitherNameOfTheKind) {
    Restrictions->SetValues("METADATA_NAME", "Tables");
    // The kind given in the restriction comes back in lower case, and Tables has four
    // restrictions.
    auto rows = RowsOf(Get("restrictions"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<AnsiString>{"tables", "TABLE_CATALOG"}));
    EXPECT_EQ(rows[3], (std::vector<AnsiString>{"tables", "TABLE_TYPE"}));

    Restrictions->Clear();
    // METAINFO_NAME works as well as METADATA_NAME, and the kind's spaces are trimmed; constraints
    // have five restrictions.
    Restrictions->SetValues("METAINFO_NAME", " constraints ");
    rows = RowsOf(Get("Restrictions"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4], (std::vector<AnsiString>{"constraints", "CONSTRAINT_TYPE"}));

    Restrictions->Clear();
    Restrictions->SetValues("METADATA_NAME", "MetaDataKinds");
    // MetaDataKinds has no restrictions, so its result is empty.
    EXPECT_TRUE(RowsOf(Get("restrictions")).empty());

    Restrictions->Clear();
    rows = RowsOf(Get("restrictions"));
    // With no restriction every kind's restrictions are listed, 30 rows, starting with the
    // restrictions kind's own METADATA_NAME.
    EXPECT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0], (std::vector<AnsiString>{"restrictions", "METADATA_NAME"}));
    EXPECT_EQ(rows[9][0], "procedures");
}

TEST_F(MetaDataFixture, UnsupportedKinds) {
    // Kinds known by name but unsupported raise the same message as an unknown one.
    for (const char* kind : {"bogus", "databases", "datatypes", "users", "roles", "userdefinedtypes", "packages"})
        ExpectMessage([&] { Get(kind); }, "Unsupported metadata kind");
}

TEST_F(MetaDataFixture, ResultColumnsOfEachKind) {
    const std::pair<const char*, int> kinds[] = {
        {"tables", 4},  {"columns", 11},     {"procedures", 4}, {"procedureparameters", 10},
        {"indexes", 7}, {"indexcolumns", 9}, {"constraints", 8}};
    for (const auto& [kind, count] : kinds) EXPECT_EQ(Get(kind)->FieldCount(), count) << kind;

    TData* columns = Get("columns");
    // DEFAULT_VALUE is the 11th field of columns, a memo whose size is a pointer slot rather than
    // a text length.
    TFieldDesc* def = columns->FieldByName(u"DEFAULT_VALUE");
    EXPECT_EQ(def->DataType, mdtMemo);
    EXPECT_EQ(def->Size, PointerSlotSize);
    EXPECT_EQ(def->FieldNo, 11);
    EXPECT_EQ(columns->FieldByName(u"TABLE_NAME")->Size, 101);
    EXPECT_EQ(columns->FieldByName(u"POSITION")->DataType, mdtInt32);

    // A memo value round-trips through the result buffer.
    Meta->MemDataHelper()->InitRecord();
    // A record is begun, fields 4 and 11 set and the record appended; field 11 comes back at index
    // 10 of the row.
    Meta->MemDataHelper()->SetFieldValue(4, "c");
    Meta->MemDataHelper()->SetFieldValue(11, "default text");
    Meta->MemDataHelper()->AppendRecord();
    auto rows = RowsOf(columns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][10], "default text");
}

// A record begun but never appended (a row passed over, a value that failed) gives back the blob
// made for it; an appended record's blob stays with the store until the store lets it go.
TEST_F(MetaDataFixture, ARecordNeverAppendedGivesBackItsBlob) {
    TData* columns = Get("columns");
    TDataHelper* helper = Meta->MemDataHelper();
    // Each blob gets an AddRef so the test can watch its count after the helper or the store lets
    // go.
    auto defaultBlob = [&] {
        TBlob* blob = columns->GetBlob(11, helper->Buffer());
        blob->AddRef();
        return blob;
    };

    helper->InitRecord();
    helper->SetFieldValue(11, "passed over");
    TBlob* passedOver = defaultBlob();
    helper->InitRecord();
    // Beginning a new record drops the earlier record's hold on its blob, leaving only the test's
    // reference.
    EXPECT_EQ(passedOver->RefCount(), 1);
    passedOver->Release();

    helper->SetFieldValue(4, "c");
    helper->SetFieldValue(11, "kept");
    TBlob* kept = defaultBlob();
    helper->AppendRecord();
    helper->InitRecord();
    helper->SetFieldValue(11, "left unfinished");
    TBlob* unfinished = defaultBlob();
    // An appended record's blob is held by the store as well as by the test, so its count is 2.
    EXPECT_EQ(kept->RefCount(), 2);
    auto rows = RowsOf(columns);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][10], "kept");

    // The next kind replaces the result.
    Get("tables");
    // Getting another kind frees both the unfinished record's blob and the appended one.
    EXPECT_EQ(unfinished->RefCount(), 1);
    EXPECT_EQ(kept->RefCount(), 1);
    unfinished->Release();
    kept->Release();

    // So does a reader that goes while a record is unfinished.
    Get("columns");
    helper->InitRecord();
    helper->SetFieldValue(11, "unfinished at the end");
    TBlob* last = defaultBlob();
    Meta.reset();
    // Destroying the reader releases the blob of a record it left unfinished.
    EXPECT_EQ(last->RefCount(), 1);
    last->Release();
}

TEST(CRMetaDataHelpers, ParseRestrictions) {
    const std::vector<AnsiString> names{"TABLE", "VIEW", "SYSTEM TABLE"};
    // An empty or blank text selects every name; otherwise a comma list is matched without regard
    // to case or surrounding spaces, and unknown words select nothing.
    const std::pair<const char*, std::vector<bool>> cases[] = {
        {"", {true, true, true}},         {"  ", {true, true, true}},
        {"table", {true, false, false}},  {" View , system table", {false, true, true}},
        {"other", {false, false, false}},
    };
    for (const auto& [text, flags] : cases) {
        std::vector<bool> got;
        TCRMetaData::ParseRestrictions(text, names, got);
        EXPECT_EQ(got, flags) << text;
    }
}

TEST_F(MetaDataFixture, AddWhereCondition) {
    struct Case {
        const char* where;
        bool addNull;
        const char* value;
        const char* expected;
    };
    // Double quotes around the value are removed and single quotes doubled; an empty value adds
    // nothing unless addNull asks for IS NULL; a new condition is joined with AND.
    const Case cases[] = {
        {"", false, "t", "name = 't'"},
        {"a = 1", false, "\"My Table\"", "a = 1 AND name = 'My Table'"},
        {"a = 1", false, "", "a = 1"},
        {"a = 1", true, "", "a = 1 AND name IS NULL"},
        {"", false, "O'Brien", "name = 'O''Brien'"},
    };
    for (const Case& c : cases) {
        AnsiString where = c.where;
        Meta->AddWhereCondition(where, "name", c.addNull, c.value);
        EXPECT_EQ(where, c.expected) << c.value;
    }
}

// --- loader ---

namespace {

// Each loader test starts from an insert prepared into t with columns a and b, on a fake
// connection that records executed statements and their parameters.
struct LoaderFixture : ::testing::Test {
    rtl::TOwnedPtr<fake::TFakeConnection> Conn{fake::CreateConnectedConnection()};
    rtl::TOwnedPtr<fake::TFakeLoader> Loader{rtl::Create<fake::TFakeLoader>()};

    void SetUp() override {
        Loader->SetConnection(Conn.get());
        Loader->SetTableName("t");
        Loader->AddColumn()->Name = "a";
        Loader->AddColumn()->Name = "b";
        Loader->Prepare();
    }
};

}  // namespace

TEST_F(LoaderFixture, PreparesAnInsertWithOneParameterPerColumn) {
    TCRCommand* cmd = Loader->Command();
    // One question mark per column, in the order the columns were added.
    EXPECT_EQ(cmd->SQL(), "INSERT INTO t(a,b) VALUES (?,?)");
    EXPECT_EQ(cmd->NativeSQL(), cmd->SQL());
    EXPECT_TRUE(cmd->GetPrepared());
    ASSERT_EQ(cmd->ParamCount(), 2);
    EXPECT_EQ(cmd->Params(0)->GetParamType(), 1);

    rtl::TOwnedPtr<fake::TFakeLoader> quoted(rtl::Create<fake::TFakeLoader>());
    quoted->SetConnection(Conn.get());
    quoted->SetTableName("my table");
    quoted->AddColumn()->Name = "first name";
    quoted->Prepare();
    // Table and column names with spaces are double-quoted.
    EXPECT_EQ(quoted->Command()->SQL(), "INSERT INTO \"my table\"(\"first name\") VALUES (?)");
}

TEST_F(LoaderFixture, RowsLoadWhenTheNextRowStartsAndFlushLoadsTheLastOne) {
    Loader->PutColumnData(0, 1, 10);
    Loader->PutColumnData(1, 1, "x");
    // Row 1 is sent only when row 2 starts, so until then its values can be rewritten, and 11
    // replaces 10.
    Loader->PutColumnData(0, 1, 11);  // the current row may be rewritten
    EXPECT_TRUE(Conn->Executed.empty());
    Loader->PutColumnData(0, 2, 20);
    ASSERT_EQ(Conn->ExecutedParams.size(), 1u);
    EXPECT_EQ(Conn->ExecutedParams[0][0].AsInteger(), 11);
    EXPECT_EQ(Conn->ExecutedParams[0][1].AsAnsiString(), "x");
    EXPECT_EQ(Loader->LoadedRows(), 1);
    Loader->PutColumnData(1, 2, "y");
    Loader->FlushRows();
    // FlushRows sends the pending row 2; Finish then resets LastRow to -1 and unprepares the
    // command.
    Loader->Finish();
    ASSERT_EQ(Conn->ExecutedParams.size(), 2u);
    EXPECT_EQ(Conn->ExecutedParams[1][0].AsInteger(), 20);
    EXPECT_EQ(Conn->ExecutedParams[1][1].AsAnsiString(), "y");
    EXPECT_EQ(Loader->LastRow(), -1);
    EXPECT_FALSE(Loader->Command()->GetPrepared());
    // Nothing pending: finishing again loads nothing.
    Loader->Finish();
    EXPECT_EQ(Conn->ExecutedParams.size(), 2u);
}

// A load that ends without a flush, as one broken off half-way through a row does, writes no row
// made of that row's first value and the previous row's rest.
TEST_F(LoaderFixture, FinishWithoutFlushDropsTheUnflushedRow) {
    Loader->PutColumnData(0, 1, 10);
    Loader->PutColumnData(1, 1, "x");
    Loader->PutColumnData(0, 2, 20);
    ASSERT_EQ(Conn->ExecutedParams.size(), 1u);
    Loader->Finish();
    EXPECT_EQ(Conn->ExecutedParams.size(), 1u);
    EXPECT_EQ(Loader->LastRow(), -1);
    // LoadedRows reads 0 after Finish even though row 1 was sent.
    EXPECT_EQ(Loader->LoadedRows(), 0);
    EXPECT_FALSE(Loader->Command()->GetPrepared());
}

TEST_F(LoaderFixture, FlushLoadsOnlyWhatIsPending) {
    Loader->PutColumnData(0, 1, 1);
    Loader->FlushRows();
    // The second flush has nothing pending and executes nothing.
    Loader->FlushRows();
    EXPECT_EQ(Conn->Executed.size(), 1u);
}

// A load that flushes as it goes, as one sent in batches does, writes each row once: starting the
// row after a flushed one does not write the flushed one again.
TEST_F(LoaderFixture, ARowFlushedOnTheWayIsNotLoadedAgain) {
    Loader->PutColumnData(0, 1, 10);
    Loader->PutColumnData(1, 1, "x");
    Loader->FlushRows();
    Loader->PutColumnData(0, 2, 20);
    Loader->PutColumnData(1, 2, "y");
    // Row 2 stays pending until row 3 starts, and starting row 2 does not send the flushed row 1
    // again.
    EXPECT_EQ(Conn->ExecutedParams.size(), 1u);
    Loader->PutColumnData(0, 3, 30);
    Loader->PutColumnData(1, 3, "z");
    Loader->FlushRows();
    ASSERT_EQ(Conn->ExecutedParams.size(), 3u);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Conn->ExecutedParams[row][0].AsInteger(), 10 * (row + 1)) << row;
    EXPECT_EQ(Loader->LoadedRows(), 3);
}

TEST_F(LoaderFixture, BadRowsAndColumns) {
    // A row number must be the current row or the next: 0 and 2 are refused before any data, and 3
    // after row 1; column numbers run from 0 to 1.
    ExpectMessage([&] { Loader->PutColumnData(0, 0, 1); }, "Invalid row number");
    ExpectMessage([&] { Loader->PutColumnData(0, 2, 1); }, "Invalid row number");
    Loader->PutColumnData(0, 1, 1);
    ExpectMessage([&] { Loader->PutColumnData(0, 3, 1); }, "Invalid row number");
    ExpectMessage([&] { Loader->PutColumnData(2, 1, 1); }, "Invalid column number");
    ExpectMessage([&] { Loader->PutColumnData(-1, 1, 1); }, "Invalid column number");
    EXPECT_TRUE(Conn->Executed.empty());

    rtl::TOwnedPtr<fake::TFakeLoader> unnamed(rtl::Create<fake::TFakeLoader>());
    unnamed->SetTableName("  ");
    ExpectMessage([&] { unnamed->Prepare(); }, "TableName must be defined");
    Variant v;
    // Setting or getting pidAutoCommit on the loader fails an assertion, and so does
    // GetRecordSetClass on the base class.
    ExpectAssertion([&] { unnamed->SetProp(pidAutoCommit, true); }, "5");
    ExpectAssertion([&] { unnamed->GetProp(pidAutoCommit, v); }, "5");
    ExpectAssertion([] { TCRLoader::GetRecordSetClass(); }, "Assertion failure");
    EXPECT_TRUE(unnamed->SkipReadOnlyFieldDescs());
}

TEST(CRLoader, FillColumnFromAFieldDescriptor) {
    rtl::TOwnedPtr<fake::TFakeLoader> loader(rtl::Create<fake::TFakeLoader>());
    TFieldDesc number, text;
    number.Name = u"amount";
    number.DataType = mdtFloat;
    number.Length = 15;
    number.Scale = 2;
    text.Name = u"title";
    text.DataType = mdtString;
    text.Length = 40;
    text.Size = 41;
    TCRLoaderColumn* a = loader->AddColumn();
    TCRLoaderColumn* b = loader->AddColumn();
    // A float descriptor gives its name, precision and scale and leaves Size at 0; a string
    // descriptor gives its Length as Size and its own Size as DataSize, with no precision.
    loader->FillColumn(a, &number);
    loader->FillColumn(b, &text);
    EXPECT_EQ(a->Name, "amount");
    EXPECT_EQ(a->Precision, 15);
    EXPECT_EQ(a->Scale, 2);
    EXPECT_EQ(a->Size, 0);
    EXPECT_EQ(b->Size, 40);
    EXPECT_EQ(b->DataSize, 41);
    EXPECT_EQ(b->Precision, 0);
}

// --- alerter ---

TEST(CRAlerter, DummyAlerterSupportsNoEvents) {
    rtl::TOwnedPtr<TCRDummyAlerter> alerter(rtl::Create<TCRDummyAlerter>());
    // The dummy alerter accepts pidAutoCommit but not pidFetchAll; every event operation raises
    // the not-supported message, and the alerter is never active.
    EXPECT_TRUE(alerter->SetProp(pidAutoCommit, false));
    EXPECT_FALSE(alerter->AutoCommit());
    Variant v;
    ExpectAssertion([&] { alerter->SetProp(pidFetchAll, true); }, "22");
    ExpectAssertion([&] { alerter->GetProp(pidAutoCommit, v); }, "5");
    const char* message = "Event notification is not supported by DBMS or provider";
    ExpectMessage([&] { alerter->EventOperation1("e", "m"); }, message);
    ExpectMessage([&] { alerter->EventOperation2(); }, message);
    ExpectMessage([&] { alerter->EventOperation3(); }, message);
    EXPECT_FALSE(alerter->IsActive());
}
