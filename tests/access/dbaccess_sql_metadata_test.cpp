// The SQL command component behind the connection's statements, the metadata dataset behind its
// name lists, and the error paths of both (bounded fail-over, case of schema names, ownership).
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::A;
using litedataset::LiteDataSetFixture;

namespace {

using SQLTest = LiteDataSetFixture;

// ExecSQL runs through the connection's internal TCustomDASQL, which is counted as one client, and
// ConnectCount stays at 0.
TEST_F(SQLTest, ConnectionStatementsRunThroughTheSQLCommandComponent) {
    Conn->ExecSQL("SELECT 1");
    ASSERT_NE(dynamic_cast<TCustomDASQL*>(Conn->InternalSQL()), nullptr);
    EXPECT_EQ(Conn->SQLClientCount(), 1);
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(SQLTest, ExecSQLBindsValuesInOrderAndKeepsTheRestAsTheyWere) {
    const AnsiString update = "UPDATE sources SET name = :name, kind = :kind WHERE id = :id";
    // All three given, then one more than the text has: the surplus is ignored.
    EXPECT_TRUE(Conn->ExecSQL(update, {Variant(A(u8"Первый")), Variant(10), Variant(1), Variant(99)}).IsNull());
    // Fewer: :kind and :id keep the values of the previous run of the same text.
    Conn->ExecSQL(update, {Variant(A(u8"Второй"))});
    TCustomDADataSet* ds = Query("SELECT name, kind FROM sources WHERE id = 1");
    ds->Open();
    // The name comes from the second run and kind 10 is kept from the first, because only one
    // value was given.
    EXPECT_EQ(ds->FieldByName("name")->AsString(), A(u8"Второй"));
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 10);
    // A Null value writes NULL.
    Conn->ExecSQL(update, {Variant::Null(), Variant(10), Variant(1)});
    ds->Refresh();
    EXPECT_TRUE(ds->FieldByName("name")->IsNull());
}

TEST_F(SQLTest, ExecSQLExBindsByNameAndReturnsEmpty) {
    // Values come in name and value pairs: "id" is bound first although the text names :kind
    // first, and "KIND" in upper case still reaches :kind. The result is Empty, not Null.
    const Variant r = Conn->ExecSQLEx("UPDATE sources SET kind = :kind WHERE id = :id",
                                      {Variant("id"), Variant(2), Variant("KIND"), Variant(7)});
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.IsNull());
    // A single Null element is accepted for a text without parameters, and again Empty comes back.
    EXPECT_TRUE(Conn->ExecSQLEx("DELETE FROM organisations WHERE id = 0", {Variant::Null()}).IsEmpty());
    TCustomDADataSet* ds = Query("SELECT kind FROM sources WHERE id = 2");
    ds->Open();
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 7);
    // Each bad array raises SInvalidParamsArray: one element, three elements (a name left without
    // a value), and a pair whose name is a number.
    for (const std::vector<Variant>& bad :
         {std::vector<Variant>{Variant(1)}, std::vector<Variant>{Variant("id"), Variant(1), Variant("kind")},
          std::vector<Variant>{Variant(1), Variant(2)}})
        ExpectMessage([&] { Conn->ExecSQLEx("UPDATE sources SET kind = :kind WHERE id = :id", bad); },
                      SInvalidParamsArray);
}

TEST_F(SQLTest, AStandaloneComponentExecutesWithParametersAndReportsRows) {
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    // The final text drops the trailing CR LF, blanks and tab, and the two parameters are read
    // from the text.
    sql->SetSQL("INSERT INTO sources (name, kind) VALUES (:name, :kind)\r\n  \t");
    EXPECT_EQ(sql->GetFinalSQL(), "INSERT INTO sources (name, kind) VALUES (:name, :kind)");
    ASSERT_EQ(sql->Params()->Count(), 2);
    sql->ParamByName("name")->SetValue(Variant(A(u8"Фонд")));
    sql->ParamByName("kind")->SetValue(Variant(3));
    sql->Execute();
    EXPECT_EQ(sql->RowsAffected(), 1);
    // The fixture's five rows are followed by the new one, so its id is 6.
    EXPECT_EQ(sql->LastInsertId(), 6);
    // A new text keeps the value of a parameter whose name survives.
    sql->SetSQL("DELETE FROM sources WHERE kind = :kind");
    ASSERT_EQ(sql->Params()->Count(), 1);
    EXPECT_EQ(sql->ParamByName("kind")->Value().AsInteger(), 3);
    sql->Execute();
    EXPECT_EQ(sql->RowsAffected(), 1);
    EXPECT_EQ(Conn->ConnectCount(), 0);
    // An empty procedure name is refused with SStoredProcNotDefined.
    ExpectMessage([&] { sql->PrepareStoredProc(""); }, SStoredProcNotDefined);
}

// --- metadata ---

struct MetaCase {
    // Passed to SetMetaDataKind as written.
    const char* Kind;
    // Each entry has the form NAME=value and is added as one restriction line.
    std::vector<AnsiString> Restrictions;
    // The column read from each row of the result.
    const char* Column;
    // Compared with the result after both lists are sorted, so row order does not matter.
    std::vector<AnsiString> Expected;
};

TEST_F(SQLTest, MetadataDatasetListsKindsUnderRestrictions) {
    // The unique index gives the Indexes and IndexColumns cases a named index beside the primary
    // key's.
    Conn->ExecSQL("CREATE UNIQUE INDEX ix_org ON organisations (source_id, title)");
    const std::vector<MetaCase> cases = {
        {"Tables", {}, "TABLE_NAME", {"organisations", "sources"}},
        {"Tables", {"TABLE_NAME=sources"}, "TABLE_NAME", {"sources"}},
        {"Columns", {"TABLE_NAME=sources"}, "COLUMN_NAME", {"id", "name", "kind"}},
        // The table's primary key is listed as its automatic index.
        {"Indexes", {"TABLE_NAME=organisations"}, "INDEX_NAME", {"autoindex0", "ix_org"}},
        {"IndexColumns", {"TABLE_NAME=organisations", "INDEX_NAME=ix_org"}, "COLUMN_NAME", {"source_id", "title"}},
    };
    rtl::TOwnedPtr<TDAMetaData> meta(Conn->CreateMetaData());
    for (const MetaCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        meta->SetMetaDataKind(c.Kind);
        // Restrictions are cleared first so one case's filters do not carry into the next.
        meta->Restrictions()->Clear();
        for (const AnsiString& r : c.Restrictions) meta->Restrictions()->Add(r);
        meta->Open();
        std::vector<AnsiString> names;
        for (meta->First(); !meta->Eof(); meta->Next()) names.push_back(meta->FieldByName(c.Column)->AsString());
        // Both sides are sorted because the provider's row order is not part of what is checked.
        std::sort(names.begin(), names.end());
        std::vector<AnsiString> expected = c.Expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        EXPECT_FALSE(meta->CanModify());
        // The same kind again keeps it open; a new restriction closes it.
        meta->SetMetaDataKind(c.Kind);
        EXPECT_TRUE(meta->Active());
        // This also leaves the dataset closed, so the next case opens it afresh.
        meta->Restrictions()->Add("SCOPE=LOCAL");
        EXPECT_FALSE(meta->Active());
    }
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(SQLTest, NameListsComeFromTheMetadataDataset) {
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    Conn->GetTableNames(list.get());
    std::vector<AnsiString> names;
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<AnsiString>{"organisations", "sources"}));
    // Database names are not supported by this provider; the call raises and leaves the list
    // empty.
    ExpectMessage([&] { Conn->GetDatabaseNames(list.get()); }, SUnsupportedMetaDataKind);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(Conn->ConnectCount(), 0);
    rtl::TOwnedPtr<TDAMetaData> meta(Conn->CreateMetaData());
    meta->SetMetaDataKind("NoSuchKind");
    // An unknown kind is only refused at Open, and the dataset stays closed.
    ExpectMessage([&] { meta->Open(); }, SUnsupportedMetaDataKind);
    EXPECT_FALSE(meta->Active());
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(SQLTest, ApplyUpdatesForRefusesADatasetOfAnotherConnection) {
    rtl::TOwnedPtr<litedataset::TLiteTestConnection> other(rtl::Create<litedataset::TLiteTestConnection>(nullptr));
    other->SetName("other");
    Conn->SetName("main");
    rtl::TOwnedPtr<TCustomDADataSet> ds(other->CreateDataSet());
    ds->SetName("zForeign");
    // The message is built from the dataset's and the connection's names, which is why both are
    // set above.
    ExpectMessage([&] { Conn->ApplyUpdatesFor({ds.get()}); }, "Cannot update, zForeign is not owned by main");
    // Nothing cached: applying the connection's own datasets changes nothing.
    TCustomDADataSet* own = Query("SELECT * FROM sources");
    own->Open();
    Conn->ApplyUpdatesFor({own});
    EXPECT_EQ(own->RecordCount(), 5);
}

// --- error paths on the fake provider ---

// Tables reported under an upper-case schema while the connection's current schema is lower case.
class TSchemaMetaData : public fake::TFakeMetaData {
    RTL_CLASS(TSchemaMetaData, fake::TFakeMetaData)
public:
    // Restrictions are ignored; two fixed rows are written with the schema in field 2 and the
    // table name in field 3, and the data is rewound before it is returned.
    store::TData* GetTables(rtl::TStrings*) override {
        CreateTablesFields();
        OpenResult();
        const std::pair<const char*, const char*> rows[] = {{"MAIN", "sources"}, {"OTHER", "files"}};
        for (auto [schema, name] : rows) {
            MemDataHelper()->InitRecord();
            MemDataHelper()->SetFieldValue(2, AnsiString(schema));
            MemDataHelper()->SetFieldValue(3, AnsiString(name));
            MemDataHelper()->AppendRecord();
        }
        FMemData->SetToBegin();
        return FMemData.get();
    }
};

class TSchemaConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TSchemaConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    const TCRMetaDataClass& GetIMetaDataClass() const override { return TSchemaMetaData::StaticClass(); }
    // The lower-case "main" against the rows' "MAIN" is what the case-insensitive match is tested
    // on: the matching table is listed bare and the other as OTHER.files.
    AnsiString GetCurrentSchema() override { return "main"; }
};

TEST(DAConnectionFaults, TablesOfTheCurrentSchemaMatchWhateverTheCase) {
    rtl::TOwnedPtr<TSchemaConnection> conn(rtl::Create<TSchemaConnection>(nullptr));
    conn->SetLoginPrompt(false);
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    conn->GetTableNames(list.get());
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Strings(0), "sources");
    EXPECT_EQ(list->Strings(1), "OTHER.files");
}

TEST(DAConnectionFaults, AStatementThatFailsOverEveryTimeGivesUpWithItsError) {
    rtl::TOwnedPtr<TSchemaConnection> conn(rtl::Create<TSchemaConnection>(nullptr));
    conn->SetLoginPrompt(false);
    // Local fail-over is on and the handler always asks to reconnect and run again, so only the
    // retry limit ends the loop.
    conn->Options()->SetLocalFailover(true);
    int offered = 0;
    conn->OnConnectionLost = [&](rtl::TObject*, rtl::TComponent*, TConnLostCause, TRetryMode& Mode) {
        ++offered;
        Mode = rmReconnectExecute;
    };
    conn->Connect();
    // Fatal errors count as a lost connection, and 1000 failures outlast every retry.
    conn->Fake()->FatalErrors = true;
    conn->Fake()->FailExecutions = 1000;
    ExpectMessage([&] { conn->ExecSQL("UPDATE t SET a = 1"); }, "Execution failed");
    // The first attempt and each repetition; the last offer can no longer repeat the statement.
    EXPECT_EQ(offered, MaxFailoverRetries + 1);
    // After giving up, no operation is left on the connection's operation stack.
    EXPECT_EQ(conn->OperationsStackDepth(), 0);

    // A statement that recovers on the second attempt runs once.
    conn->Connect();
    // One failure, then success; Executed is cleared so it shows only what this statement sent.
    conn->Fake()->FailExecutions = 1;
    conn->Fake()->Executed.clear();
    conn->ExecSQL("UPDATE t SET a = 2");
    EXPECT_EQ(conn->Fake()->Executed, (std::vector<AnsiString>{"UPDATE t SET a = 2"}));
}

}  // namespace

namespace {

// A login dialog that answers as the test says and counts its runs.
class TAnsweringDialog : public TCustomConnectDialog {
    RTL_CLASS(TAnsweringDialog, TCustomConnectDialog)
public:
    using TCustomConnectDialog::TCustomConnectDialog;
    // Counts each run, records the connection it was run for, and answers with Accept; these
    // fields are static, so the test resets Runs and Accept before use.
    bool Execute() override {
        ++Runs;
        Seen = Connection();
        return Accept;
    }
    static inline int Runs = 0;
    static inline bool Accept = false;
    static inline TCustomDAConnection* Seen = nullptr;
};

TEST_F(SQLTest, TheConnectDialogDecidesALoginThatNeedsAPrompt) {
    Conn->Disconnect();
    Conn->SetLoginPrompt(true);
    TAnsweringDialog::Runs = 0;
    TAnsweringDialog::Accept = false;
    // Without a dialog class nobody is asked.
    Conn->Connect();
    EXPECT_EQ(TAnsweringDialog::Runs, 0);
    Conn->Disconnect();

    // From here a dialog of this class is made for each login; refusing raises EAbort and leaves
    // the connection down with ConnectCount at 0.
    ConnectDialogClassHook = [] { return &TAnsweringDialog::StaticClass(); };
    EXPECT_THROW(Conn->Connect(), rtl::EAbort);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    EXPECT_EQ(TAnsweringDialog::Seen, Conn.get());
    TAnsweringDialog::Accept = true;
    Conn->Connect();
    EXPECT_TRUE(Conn->Connected());
    // Two runs: the refused one and the accepted one.
    EXPECT_EQ(TAnsweringDialog::Runs, 2);

    // The connection's own dialog is run instead of a new one; freeing it leaves none behind.
    Conn->Disconnect();
    rtl::TOwnedPtr<TAnsweringDialog> own(rtl::Create<TAnsweringDialog>(nullptr));
    // Setting the connection's own dialog also points the dialog back at the connection.
    Conn->SetConnectDialog(own.get());
    EXPECT_EQ(own->Connection(), Conn.get());
    TAnsweringDialog::Seen = nullptr;
    Conn->Connect();
    EXPECT_EQ(TAnsweringDialog::Runs, 3);
    EXPECT_EQ(TAnsweringDialog::Seen, Conn.get());
    rtl::TOwnedPtr<litedataset::TLiteTestConnection> copy(rtl::Create<litedataset::TLiteTestConnection>(nullptr));
    // Assign carries the dialog reference to the copy; freeing the copy and then the dialog leaves
    // Conn with no dialog.
    copy->Assign(Conn.get());
    EXPECT_EQ(copy->ConnectDialog(), own.get());
    copy.reset();
    own.reset();
    EXPECT_EQ(Conn->ConnectDialog(), nullptr);

    // Without a prompt the dialog is not asked.
    Conn->Disconnect();
    Conn->SetLoginPrompt(false);
    Conn->Connect();
    EXPECT_EQ(TAnsweringDialog::Runs, 3);
    // The hook is cleared so later tests are not offered this dialog.
    ConnectDialogClassHook = nullptr;
}

TEST_F(SQLTest, AMonitorSeesStatementsConnectsAndErrors) {
    rtl::TOwnedPtr<TCustomDASQLMonitor> monitor(rtl::Create<TCustomDASQLMonitor>(nullptr));
    std::vector<TDATraceFlag> flags;
    monitor->OnSQL = [&](rtl::TObject*, const AnsiString&, TDATraceFlag Flag) { flags.push_back(Flag); };
    // A new monitor starts active.
    EXPECT_TRUE(monitor->Active());
    // While inactive, the reconnect and the statement after Disconnect add no flags.
    monitor->SetActive(false);
    Conn->Disconnect();
    Conn->ExecSQL("UPDATE sources SET kind = 0");
    EXPECT_TRUE(flags.empty());
    monitor->SetActive(true);
    // Disconnecting first makes the next statement reconnect, so a tfConnect flag is recorded.
    Conn->Disconnect();
    Conn->ExecSQL("UPDATE sources SET kind = 1");
    // The statement against a missing table fails, which the monitor records as tfError.
    EXPECT_THROW(Conn->ExecSQL("UPDATE nowhere SET kind = 1"), rtl::Exception);
    EXPECT_NE(std::find(flags.begin(), flags.end(), tfConnect), flags.end());
    EXPECT_NE(std::find(flags.begin(), flags.end(), tfQExecute), flags.end());
    EXPECT_NE(std::find(flags.begin(), flags.end(), tfError), flags.end());
}

}  // namespace

namespace {

TEST(DAConnectionFaults, AClientThatMeetsALostConnectionOnEveryNoticeIsToldOnceMore) {
    rtl::TOwnedPtr<TSchemaConnection> conn(rtl::Create<TSchemaConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Connect();
    rtl::TOwnedPtr<rtl::TComponent> client(rtl::Create<rtl::TComponent>(nullptr));
    int told = 0;
    // The client throws a fatal lost-connection error on each disconnect notice; it is told twice,
    // the first notice and one more, and the connection still ends up disconnected.
    conn->RegisterClient(client.get(), [&](rtl::TObject*, bool Connecting) {
        if (Connecting) return;
        ++told;
        throw fake::EFakeError(1, "connection lost", true);
    });
    conn->Disconnect();
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(conn->Connected());
    // A client error that is not fatal is the caller's.
    conn->Connect();
    // The first client is removed before the same component is registered with a new handler.
    conn->UnRegisterClient(client.get());
    conn->RegisterClient(client.get(), [&](rtl::TObject*, bool Connecting) {
        // A non-fatal error from the client is not absorbed and comes out of Disconnect.
        if (!Connecting) throw fake::EFakeError(1, "refused", false);
    });
    ExpectMessage([&] { conn->Disconnect(); }, "refused");
    conn->UnRegisterClient(client.get());
}

}  // namespace
