// The connection over a real SQLite file, read back with the engine's own API: in disconnected
// mode it is open only while an operation, an explicit connect or a transaction holds it; what a
// transaction wrote is in the file only after its commit; a close ends an open transaction with
// the transaction's close action.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "expect_raise.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;
using litedataset::TLiteTestConnection;

namespace {

struct ConnectionFileTest : LiteDataSetFixture {
    void SetUp() override {
        LiteDataSetFixture::SetUp();
        File = Conn->Database;
        Conn->Disconnect();
        Conn->Options()->SetDisconnectedMode(true);
    }

    // The names of the file's sources, read past the component.
    std::vector<std::string> StoredNames() {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owned(db, &sqlite3_close);
        std::vector<std::string> names;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sources WHERE id <= 2 ORDER BY id", -1, &stmt, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return names;
    }

    AnsiString File;
};

TEST_F(ConnectionFileTest, ADatasetHoldsTheConnectionOnlyWhileItsCursorIsOpen) {
    TCustomDADataSet* ds = Query("SELECT id FROM sources ORDER BY id", /*FetchAll=*/false);
    ds->SetFetchRows(2);
    ds->Open();
    EXPECT_TRUE(Conn->Connected()) << "rows are still to fetch";
    EXPECT_EQ(Conn->ConnectCount(), 1);
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(Conn->Connected()) << "every row fetched: the cursor let go";
    ds->Close();
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    // Operations after the first reconnect without asking for a login again.
    EXPECT_FALSE(Conn->PromptOnCountedConnect());

    // An explicit connect holds it across operations until the explicit disconnect.
    Conn->Connect();
    ds->Open();
    ds->Close();
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 1);
    Conn->Disconnect();
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(ConnectionFileTest, AnOpenTransactionKeepsTheConnectionAndItsWritesUntilCommitted) {
    const std::vector<std::string> before = StoredNames();
    Conn->StartTransaction();
    Conn->ExecSQL("UPDATE sources SET name = :n WHERE id = :id", {Variant("first"), Variant(1)});
    TCustomDADataSet* ds = Query("SELECT name FROM sources WHERE id = 1");
    ds->Open();
    ds->Close();
    EXPECT_TRUE(Conn->Connected()) << "the statement's count ended inside the transaction";
    EXPECT_EQ(StoredNames(), before);

    // No explicit default transaction: the connection's own one commits.
    Conn->Commit();
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"first", before[1]}));

    Conn->StartTransaction();
    Conn->ExecSQL("UPDATE sources SET name = 'second' WHERE id = 2");
    Conn->Rollback();
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"first", before[1]}));
}

TEST_F(ConnectionFileTest, ANameListThatCannotBeReadLeavesNoStaleNames) {
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    Conn->GetTableNames(list.get());
    EXPECT_EQ(list->Count(), 2);
    EXPECT_FALSE(Conn->Connected());
    // The SQLite metadata has no list of databases.
    accesstest::ExpectMessage([&] { Conn->GetDatabaseNames(list.get()); }, SUnsupportedMetaDataKind);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

TEST_F(ConnectionFileTest, CachedUpdatesOfSeveralDatasetsWaitForTheCommitWithoutAutoCommit) {
    Conn->Options()->SetDisconnectedMode(false);
    const std::vector<std::string> before = StoredNames();
    TCustomDADataSet* first = Query("SELECT id, name FROM sources WHERE id = 1");
    TCustomDADataSet* second = Query("SELECT id, name FROM sources WHERE id = 2");
    std::vector<bool> autoCommitSeen;
    for (TCustomDADataSet* ds : {first, second}) {
        ds->SetCachedUpdates(true);
        ds->BeforeUpdateExecute = [&, ds](TCustomDADataSet*, uint16_t, TDAParams*) {
            autoCommitSeen.push_back(ds->AutoCommit());
        };
        ds->Open();
        ds->Edit();
        ds->FieldByName("name")->SetAsString(ds == first ? "one" : "two");
        ds->Post();
    }
    Conn->SetAutoCommit(false);
    Conn->ApplyUpdatesFor({first, second});
    // Each apply ran with its own auto-commit off, and has it back.
    EXPECT_EQ(autoCommitSeen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(first->AutoCommit());
    EXPECT_TRUE(second->AutoCommit());
    EXPECT_FALSE(first->UpdatesPending());
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_EQ(StoredNames(), before);
    Conn->Commit();
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ConnectionFileTest, ACloseEndsAnOpenTransactionWithItsCloseAction) {
    struct Case {
        const char* Name;
        TCRTransactionAction Action;
        bool FreeConnection;  // else an explicit disconnect
        bool Kept;
    };
    const Case cases[] = {
        {"disconnect, rollback", taRollback, false, false},
        {"disconnect, commit", taCommit, false, true},
        {"freed, rollback", taRollback, true, false},
        {"freed, commit", taCommit, true, true},
    };
    const std::vector<std::string> before = StoredNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Conn) {
            Conn.reset(rtl::Create<TLiteTestConnection>(nullptr));
            Conn->SetLoginPrompt(false);
            Conn->Database = File;
        }
        Conn->Options()->SetDisconnectedMode(false);
        Conn->ExecSQL("UPDATE sources SET name = :n WHERE id = 1", {Variant(rtl::UTF8ToAnsi(before[0]))});
        Conn->DefaultTransaction()->SetDefaultCloseAction(c.Action);
        Conn->StartTransaction();
        Conn->ExecSQL("UPDATE sources SET name = 'closed' WHERE id = 1");
        if (c.FreeConnection) {
            Conn.reset();
        } else {
            Conn->Disconnect();
            EXPECT_FALSE(Conn->InTransaction());
        }
        EXPECT_EQ(StoredNames()[0], c.Kept ? "closed" : before[0]);
        EXPECT_EQ(StoredNames()[1], before[1]);
    }
}

}  // namespace
