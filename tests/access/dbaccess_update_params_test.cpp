// The parameters of an update statement: bound from the record as typed as its columns, watched
// while BeforeUpdateExecute may change them, and read back into the record after the write.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/sqlite/LiteServicesUni.h"
#include "data/store/MemData.h"
#include "tests/access/expect_raise.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

using UpdateParamsTest = writeback::WriteBackFixture;

TDAParams* UpdateParams(TCustomDADataSet* DataSet) {
    auto* updater = static_cast<TDADataSetUpdater*>(DataSet->DataSetService()->Updater());
    return TDBAccessUtils::GetParams(updater->CurrentUpdateQuery());
}

// A handler that moves or retypes parameters has them bound by name: the values still reach the
// columns the statement names them for.
TEST_F(UpdateParamsTest, AHandlerThatChangesParametersHasThemBoundByName) {
    struct Case {
        const char* Name;
        const char* SQLUpdate;
        std::function<void(TDAParams*)> Handler;
        const char* Error;
        std::vector<std::string> File;
    };
    auto reverse = [](TDAParams* P) { P->Items(P->Count() - 1)->SetIndex(0); };
    const std::vector<Case> cases = {
        {"generated statement, parameters reversed", "", reverse, nullptr, {"1:moved", "2:two"}},
        {"own statement, parameters reversed",
         "UPDATE sources SET name = :name WHERE id = :OLD_id",
         reverse,
         nullptr,
         {"1:moved", "2:two"}},
        {"a value rewritten in place keeps its position",
         "",
         [](TDAParams* P) { P->ParamByName("name")->SetAsString("handled"); },
         nullptr,
         {"1:handled", "2:two"}},
        {"a handler that fails after moving them",
         "",
         [](TDAParams* P) {
             P->Items(1)->SetIndex(0);
             throw rtl::Exception("refused");
         },
         "refused",
         {"1:one", "2:two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->ExecSQL("UPDATE sources SET name = 'one' WHERE id = 1");
        Conn->ExecSQL("UPDATE sources SET name = 'two' WHERE id = 2");
        TCustomDADataSet* ds = Query("SELECT id, name FROM sources ORDER BY id");
        ds->SetKeyFields("id");
        ds->SetSQLUpdate(c.SQLUpdate);
        std::vector<TParamsBindMode> seen;
        ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams* P) {
            seen.push_back(P->ParamsChangeType());
            c.Handler(P);
        };
        ds->Open();
        ds->Edit();
        ds->FieldByName("name")->SetAsString("moved");
        if (c.Error) {
            accesstest::ExpectMessage([&] { ds->Post(); }, c.Error);
            ds->Cancel();
        } else {
            ds->Post();
        }
        EXPECT_EQ(seen, std::vector<TParamsBindMode>{pbWatched});
        // Whatever the handler did, the next statement binds by position again.
        EXPECT_EQ(UpdateParams(ds)->ParamsChangeType(), pbByNumber);
        EXPECT_EQ(Column("SELECT id || ':' || name FROM sources WHERE id IN (1, 2) ORDER BY id"), c.File);
    }
}

// A blob or memo column bound from the record carries what its descriptor says about it; a memo
// declared longer than 255 characters goes out as a string.
TEST_F(UpdateParamsTest, LargeColumnsAreBoundAsTheirDescriptorsDescribe) {
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, summary VARCHAR(1000), body TEXT, scan BLOB)");
    Conn->ExecSQL("INSERT INTO notes (id, summary, body, scan) VALUES (1, 'a', 'b', x'0102')");
    TCustomDADataSet* ds = Query("SELECT * FROM notes");
    ds->Options()->SetLongStrings(false);
    struct Bound {
        db::TFieldType DataType;
        int Size;
        store::TMemDataType SubType;
        bool National;
    };
    std::vector<std::pair<AnsiString, Bound>> bound;
    ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams* P) {
        for (int i = 0; i < P->Count(); ++i) {
            TDAParam* p = P->Items(i);
            bound.push_back({p->Name(), {p->DataType(), p->Size(), p->SubDataType(), p->National()}});
        }
    };
    ds->Open();
    store::TData* data = ds->IRecordSet();
    ASSERT_TRUE(data->IsBlobFieldType(data->FindField(u"summary")->DataType));
    for (const char16_t* name : {u"summary", u"body", u"scan"}) {
        auto* desc = static_cast<TCRFieldDesc*>(data->FindField(name));
        desc->SubType = 7;
        desc->National = true;
    }
    ds->Edit();
    ds->FieldByName("summary")->SetAsString(std::string(300, 's'));
    ds->FieldByName("body")->SetAsString("body text");
    ds->FieldByName("scan")->SetAsString("\x03\x04");
    ds->Post();
    ASSERT_EQ(bound.size(), 4u);
    const int bodyLength = data->FindField(u"body")->Length;
    const int scanLength = data->FindField(u"scan")->Length;
    const std::vector<std::tuple<const char*, db::TFieldType, int>> expected = {
        {"summary", db::ftString, 1000}, {"body", db::ftMemo, bodyLength}, {"scan", db::ftBlob, scanLength}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, type, size] = expected[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(bound[i].first, name);
        EXPECT_EQ(bound[i].second.DataType, type);
        EXPECT_EQ(bound[i].second.Size, size);
        EXPECT_EQ(bound[i].second.SubType, 7);
        EXPECT_TRUE(bound[i].second.National);
    }
    EXPECT_EQ(Column("SELECT length(summary) || ':' || body || ':' || hex(scan) FROM notes"),
              std::vector<std::string>{"300:body text:0304"});
}

// With ReturnParams the record takes the values the statement was run with, so that it shows the
// row as written; without it the record keeps what the user entered, and its row-id column the id
// the engine gave the row.
TEST_F(UpdateParamsTest, ReturnedParametersGoBackIntoTheRecord) {
    for (const bool returnParams : {false, true}) {
        SCOPED_TRACE(returnParams ? "ReturnParams" : "without ReturnParams");
        Conn->ExecSQL("DELETE FROM sources WHERE id >= 100");
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->Options()->SetReturnParams(returnParams);
        ds->SetSQLInsert("INSERT INTO sources (id, name, kind) VALUES (:id, :name, :kind)");
        ds->SetSQLUpdate("UPDATE sources SET name = :name WHERE id = :OLD_id");
        // The handler numbers new rows and normalises names, as a trigger would.
        ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams* P) {
            if (TDAParam* id = P->FindParam("id"); id && id->IsNull()) id->SetAsInteger(100);
            TDAParam* name = P->ParamByName("name");
            name->SetAsString(rtl::UpperCase(name->AsString()));
        };
        ds->Open();
        ds->Append();
        ds->FieldByName("name")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 100);
        EXPECT_EQ(ds->FieldByName("name")->AsString(), returnParams ? "NEW" : "new");
        ds->First();
        ds->Edit();
        ds->FieldByName("name")->SetAsString("first");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("name")->AsString(), returnParams ? "FIRST" : "first");
        EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 1);
        EXPECT_EQ(Column("SELECT id || ':' || name FROM sources WHERE id IN (1, 100) ORDER BY id"),
                  (std::vector<std::string>{"1:FIRST", "100:NEW"}));
    }
}

}  // namespace

namespace {

// A provider whose statements hand values back as a row.
class TRowReturningUpdater : public sqlite::TCustomLiteDataSetUpdater {
    RTL_CLASS(TRowReturningUpdater, sqlite::TCustomLiteDataSetUpdater)
public:
    using TCustomLiteDataSetUpdater::TCustomLiteDataSetUpdater;
    bool ReturnsResultRow() override { return true; }
};

// Where the statement returns the row it wrote, the record takes that row: values the server
// chose reach the record without a refresh.
TEST_F(UpdateParamsTest, ARowTheStatementReturnsGoesIntoTheRecord) {
    for (const bool returnsRow : {false, true}) {
        SCOPED_TRACE(returnsRow ? "row returned" : "no row");
        Conn->ExecSQL("DELETE FROM sources WHERE id > 5");
        rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
        TCustomDADataSet* insert = Query("INSERT INTO sources (name, kind) VALUES (:name, 7) RETURNING id, kind");
        update->SetInsertObject(insert);
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->SetUpdateObject(update.get());
        ds->Options()->SetReturnParams(true);
        ds->CheckDataSetService();
        if (returnsRow) ds->DataSetService()->AssignUpdater(rtl::Create<TRowReturningUpdater>(ds->DataSetService()));
        ds->Open();
        ds->Append();
        ds->FieldByName("name")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("kind")->IsNull(), !returnsRow);
        EXPECT_EQ(ds->FieldByName("id")->IsNull(), !returnsRow);
        if (returnsRow) {
            EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 6);
        }
        EXPECT_EQ(Column("SELECT id || ':' || name || ':' || kind FROM sources WHERE id > 5"),
                  std::vector<std::string>{"6:new:7"});
    }
}

}  // namespace

namespace {

// A detail linked through its own parameters refreshes with the master's value for them, even
// where a field of the detail bears the same name.
TEST_F(UpdateParamsTest, ARefreshKeepsTheDetailsOwnParameters) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT * FROM organisations WHERE source_id = :id ORDER BY id");
    detail->SetMasterSource(src.get());
    detail->SetSQLRefresh("WHERE organisations.id = :OLD_id");
    master->Open();
    detail->Open();
    ASSERT_EQ(Ids(detail), (std::vector<int>{1, 2}));
    detail->Last();
    Conn->ExecSQL("UPDATE organisations SET title = 'renamed' WHERE id = 2");
    detail->RefreshRecord();
    EXPECT_EQ(detail->FieldByName("title")->AsString(), "renamed");
}

}  // namespace
