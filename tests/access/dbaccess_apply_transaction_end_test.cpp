// How cached changes applied without CommitUpdates follow the end of the transaction they were
// written in: every way a transaction ends tells the connection's clients whether its work was
// committed, and an apply of several datasets that fails over takes back only its own applies.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "data/store/MemData.h"
#include "tests/access/expect_raise.h"
#include "tests/access/failing_over_dataset.h"
#include "tests/access/fake_connection.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;

namespace {

using TEndConnection = accesstest::TFakeProviderConnection;

// Hears how the transactions of its connection end.
class TEndClient : public rtl::TComponent, public IDAConnectionClient {
    // TEndClient is a stub client. Apart from ClientTransactionEnded, every method does nothing or
    // returns a fixed value.
    RTL_CLASS(TEndClient, rtl::TComponent)
public:
    using TComponent::TComponent;
    bool ClientIsSQL() const override { return false; }
    bool ClientPrepared() override { return false; }
    bool ClientExecuting() override { return false; }
    bool ClientFetchPending() override { return false; }
    bool ClientIsQuery() override { return true; }
    void ClientSetIConnection(TCRConnection*) override {}
    void ClientClearConnection() override {}
    TDATransaction* ClientTransaction() override { return nullptr; }
    void ClientDisconnect() override {}
    void ClientResetAfterFatalError() override {}
    void ClientForgetTransaction(TDATransaction*) override {}
    // Each report is appended in order, so a test can check that one end produced exactly one
    // report.
    void ClientTransactionEnded(TDATransaction* Transaction, bool Committed) override {
        Ended.push_back({Transaction, Committed});
    }
    std::vector<std::pair<TDATransaction*, bool>> Ended;
};

// Five ways of ending the default transaction are tried in turn. Each must report exactly once,
// with the committed flag given in its case.
TEST(TransactionEndTest, EveryEndOfATransactionTellsTheClientsWhetherItsWorkWasCommitted) {
    rtl::TOwnedPtr<TEndConnection> conn(rtl::Create<TEndConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Connect();
    rtl::TOwnedPtr<TEndClient> client(rtl::Create<TEndClient>(nullptr));
    conn->RegisterClient(client.get());
    TDATransaction* tr = conn->DefaultTransaction();
    struct Case {
        const char* Name;
        std::function<void()> End;
        bool Committed;
    };
    const std::vector<Case> cases = {
        {"commit", [&] { conn->Commit(); }, true},
        {"commit retaining", [&] { conn->CommitRetaining(); }, true},
        {"rollback", [&] { conn->Rollback(); }, false},
        {"rollback retaining", [&] { conn->RollbackRetaining(); }, false},
        {"the connection lost under a statement",
         [&] {
             // One failing execution with fatal errors turns the statement's error into a lost
             // connection. The fatal switch is then turned off again so the later reconnect and
             // cleanup run normally.
             conn->Fake()->FatalErrors = true;
             conn->Fake()->FailExecutions = 1;
             accesstest::ExpectMessage([&] { conn->ExecSQL("DELETE FROM t"); }, "Execution failed");
             conn->Fake()->FatalErrors = false;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A rollback or a lost connection leaves things closed, so the connection and transaction
        // are reopened as each case needs.
        if (!conn->Connected()) conn->Connect();
        if (!tr->Active()) conn->StartTransaction();
        // Clearing here means only the reports from this case's end are compared.
        client->Ended.clear();
        c.End();
        // Exactly one report is expected, for the default transaction, with the case's committed
        // flag.
        EXPECT_EQ(client->Ended, (std::vector<std::pair<TDATransaction*, bool>>{{tr, c.Committed}}));
    }
    if (tr->Active()) conn->Rollback();
    // `client` was declared after `conn`, so it is destroyed first. Unregistering it here means
    // the connection no longer lists it.
    conn->UnRegisterClient(client.get());
}

using ApplyRetryTest = litedataset::LiteDataSetFixture;

// One change to id 10 is applied and committed first. Then a change to id 1 fails over. The failed
// apply must not insert row 10 again, and it must not mark row 1 as applied. The retry writes only
// row 1.
TEST_F(ApplyRetryTest, AnApplyThatFailsOverDoesNotWriteAgainWhatAnEarlierApplyCommitted) {
    rtl::TOwnedPtr<accesstest::TFailingOverDataSet> ds = accesstest::OpenFailingOverSources(Conn.get());
    // Failing over is off, so the first apply goes through.
    ds->FailOver = false;
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(10);
    ds->FieldByName("name")->SetAsString("kept");
    ds->Post();
    // Applied and committed on its own; CommitUpdates not called.
    ds->ApplyUpdates();
    const auto count = [&] { return litetest::ReadColumn(Conn->Database, "SELECT count(*) FROM sources"); };
    // The five fixture rows plus the new row 10.
    ASSERT_EQ(count(), (std::vector<std::string>{"6"}));

    ds->Locate(u"id", Variant(1), {});
    ds->Edit();
    ds->FieldByName("name")->SetAsString("retried");
    ds->Post();
    ds->FailOver = true;
    // With failing over on, the apply raises EFailOver and leaves no transaction open.
    EXPECT_THROW(Conn->ApplyUpdatesFor({ds.get()}), EFailOver);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(count(), (std::vector<std::string>{"6"}));
    ASSERT_TRUE(ds->Locate(u"id", Variant(10), {}));
    // Row 10 still counts as applied and row 1 does not.
    EXPECT_EQ(ds->UpdateResult(), store::urApplied);
    ASSERT_TRUE(ds->Locate(u"id", Variant(1), {}));
    EXPECT_NE(ds->UpdateResult(), store::urApplied);

    ds->FailOver = false;
    // The count stays at 6, so no second row 10 was inserted, and row 1 takes the new name.
    Conn->ApplyUpdatesFor({ds.get()});
    EXPECT_EQ(count(), (std::vector<std::string>{"6"}));
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT name FROM sources WHERE id IN (1, 10) ORDER BY id"),
              (std::vector<std::string>{"retried", "kept"}));
}

}  // namespace
