// The metadata dataset's life with its connection: the missing connection, a connection that
// disconnects or goes away, a connection that fails over while it opens, and its restrictions.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"

using namespace daccess;
using accesstest::ExpectMessage;
using litedataset::LiteDataSetFixture;

namespace {

using MetaDataSetTest = LiteDataSetFixture;

// Walks from First until Eof and leaves the cursor at the end.
int Rows(TDAMetaData* Meta) {
    int n = 0;
    for (Meta->First(); !Meta->Eof(); Meta->Next()) ++n;
    return n;
}

TEST_F(MetaDataSetTest, OpensOnlyWithAConnectionAndClosesWhenItDisconnects) {
    rtl::TOwnedPtr<TDAMetaData> orphan(rtl::Create<TDAMetaData>(nullptr));
    orphan->SetMetaDataKind("Tables");
    // Without a connection the open fails with SConnectionNotDefined and the dataset stays closed.
    ExpectMessage([&] { orphan->Open(); }, SConnectionNotDefined);
    EXPECT_FALSE(orphan->Active());

    rtl::TOwnedPtr<TDAMetaData> meta(Conn->CreateMetaData());
    meta->SetMetaDataKind("Tables");
    Conn->Connect();
    meta->Open();
    Conn->Disconnect();
    EXPECT_FALSE(meta->Active());

    // In disconnected mode the connection closes after every open; the rows stay readable.
    Conn->Options()->SetDisconnectedMode(true);
    meta->Open();
    EXPECT_FALSE(Conn->Connected());
    EXPECT_TRUE(meta->Active());
    EXPECT_EQ(Rows(meta.get()), 2);

    // A connection that goes away closes the dataset and leaves it without one.
    Conn.reset();
    EXPECT_FALSE(meta->Active());
    EXPECT_EQ(meta->Connection(), nullptr);
    ExpectMessage([&] { meta->Open(); }, SConnectionNotDefined);
}

TEST_F(MetaDataSetTest, AssignedRestrictionsAreCopiedAndCloseTheDataset) {
    rtl::TOwnedPtr<TDAMetaData> meta(Conn->CreateMetaData());
    meta->SetMetaDataKind("Tables");
    meta->Open();
    EXPECT_EQ(Rows(meta.get()), 2);

    rtl::TOwnedPtr<rtl::TStringList> only(rtl::Create<rtl::TStringList>());
    only->Add("TABLE_NAME=sources");
    // SetRestrictions copies the list and closes the dataset; clearing the source afterwards
    // leaves the copy's one entry, so the next open returns one row.
    meta->SetRestrictions(only.get());
    EXPECT_FALSE(meta->Active());
    only->Clear();
    EXPECT_EQ(meta->Restrictions()->Count(), 1);
    meta->Open();
    EXPECT_EQ(Rows(meta.get()), 1);
}

// Reports one table per call; the first calls meet a lost connection while Drops lasts.
class TDroppingMetaData : public fake::TFakeMetaData {
    RTL_CLASS(TDroppingMetaData, fake::TFakeMetaData)
public:
    // Counts every call. While Drops is above zero it takes one off and reports "Connection lost"
    // through Target before building any rows. A call that gets past that lists three tables, so a
    // successful open has 3 records.
    store::TData* GetTables(rtl::TStrings* Restrictions) override {
        ++Calls;
        if (Drops > 0) {
            --Drops;
            Target->ProcessError("Connection lost");
        }
        Tables = {"a", "b", "c"};
        return fake::TFakeMetaData::GetTables(Restrictions);
    }
    // Records the transaction handed to the reader, and whether it was already started at that
    // moment.
    store::TData* GetMetaDataFor(TCRConnection* Connection, TCRTransaction* Transaction, const AnsiString& Kind,
                                 rtl::TStrings* Restrictions) override {
        Seen = Transaction;
        SeenActive = Transaction && Transaction->GetInTransaction();
        return fake::TFakeMetaData::GetMetaDataFor(Connection, Transaction, Kind, Restrictions);
    }
    // Static because the connection creates the reader from its class, so a test can reach it only
    // through these; tests set them before each use.
    static inline TCRTransaction* Seen = nullptr;
    static inline bool SeenActive = false;
    static inline int Drops = 0;
    static inline int Calls = 0;
    static inline fake::TFakeConnection* Target = nullptr;
};

class TDroppingConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TDroppingConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    // Makes the connection's metadata reads go through TDroppingMetaData.
    const TCRMetaDataClass& GetIMetaDataClass() const override { return TDroppingMetaData::StaticClass(); }
};

TEST(MetaDataSetFailover, ADroppedConnectionReconnectsAndTheOpenIsRepeatedUntilItGivesUp) {
    struct Case {
        int Drops;
        bool Opens;
    };
    // A connection that drops on every open is given up with its own error once the repetitions
    // are spent; the handler is still told of that last loss, which can no longer repeat the open.
    const Case cases[] = {{1, true}, {MaxFailoverRetries, true}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Drops);
        rtl::TOwnedPtr<TDroppingConnection> conn(rtl::Create<TDroppingConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->Options()->SetLocalFailover(true);
        std::vector<TConnLostCause> causes;
        conn->OnConnectionLost = [&](rtl::TObject*, rtl::TComponent*, TConnLostCause Cause, TRetryMode& Mode) {
            causes.push_back(Cause);
            // Asks for a reconnect and a repeat of the operation after each loss.
            Mode = rmReconnectExecute;
        };
        conn->Connect();
        auto* provider = static_cast<fake::TFakeConnection*>(conn->IConnection());
        provider->FatalErrors = true;
        // Points the reader at this connection's provider so that its loss report reaches the
        // connection under test.
        TDroppingMetaData::Target = provider;
        TDroppingMetaData::Drops = c.Drops;
        TDroppingMetaData::Calls = 0;

        rtl::TOwnedPtr<TDAMetaData> meta(conn->CreateMetaData());
        meta->SetMetaDataKind("Tables");
        // Builds one clOpen for each repeat, capped at MaxFailoverRetries.
        std::vector<TConnLostCause> expected(static_cast<size_t>(std::min(c.Drops, MaxFailoverRetries)), clOpen);
        if (c.Opens) {
            meta->Open();
            EXPECT_EQ(TDroppingMetaData::Calls, c.Drops + 1);
            EXPECT_EQ(meta->RecordCount(), 3);
        } else {
            ExpectMessage([&] { meta->Open(); }, "Connection lost");
            EXPECT_EQ(TDroppingMetaData::Calls, MaxFailoverRetries + 1);
            expected.push_back(clUnknown);
        }
        EXPECT_EQ(meta->Active(), c.Opens);
        EXPECT_EQ(causes, expected);
        // On success and on failure alike, no operation stays on the connection's stack.
        EXPECT_EQ(conn->OperationsStackDepth(), 0);
    }
}

class TSeveralTransactionsConnection : public TDroppingConnection {
    RTL_CLASS(TSeveralTransactionsConnection, TDroppingConnection)
public:
    using TDroppingConnection::TDroppingConnection;
    // Reports that several transactions are supported, which lets the dataset use a transaction of
    // its own instead of the connection's.
    bool IsMultipleTransactionsSupported() const override { return true; }
};

TEST(MetaDataSetTransactions, ItsOwnTransactionIsStartedForTheOpenAndEndedAfterIt) {
    rtl::TOwnedPtr<TSeveralTransactionsConnection> conn(rtl::Create<TSeveralTransactionsConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Options()->SetDisconnectedMode(true);
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
    tr->SetDefaultConnection(conn.get());
    std::vector<AnsiString> events;
    tr->OnStart = [&](rtl::TObject*) { events.push_back("start"); };
    tr->OnCommit = [&](rtl::TObject*) { events.push_back("commit"); };
    tr->OnRollback = [&](rtl::TObject*) { events.push_back("rollback"); };
    // Drops is static, so a value left by the failover test would otherwise fail this open.
    TDroppingMetaData::Drops = 0;

    rtl::TOwnedPtr<TDAMetaData> meta(conn->CreateMetaData());
    meta->SetMetaDataKind("Tables");
    EXPECT_EQ(meta->UsedTransaction(), conn->UsedTransaction());
    meta->SetTransaction(tr.get());
    EXPECT_EQ(meta->UsedTransaction(), tr.get());
    meta->Open();
    EXPECT_EQ(TDroppingMetaData::Seen, tr->ITransaction());
    // The reader saw the assigned transaction already started; after the open it is ended and, in
    // disconnected mode, the connection is closed.
    EXPECT_TRUE(TDroppingMetaData::SeenActive);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(events.empty() ? AnsiString() : events.front(), "start");
    EXPECT_FALSE(tr->Active());
    EXPECT_FALSE(conn->Connected());
    EXPECT_EQ(meta->RecordCount(), 3);

    tr.reset();
    // Freeing the transaction clears the dataset's link, and UsedTransaction falls back to the
    // connection's.
    EXPECT_EQ(meta->Transaction(), nullptr);
    EXPECT_EQ(meta->UsedTransaction(), conn->UsedTransaction());

    // A connection of one transaction serves every client through its own.
    rtl::TOwnedPtr<TDroppingConnection> single(rtl::Create<TDroppingConnection>(nullptr));
    rtl::TOwnedPtr<TDATransaction> other(rtl::Create<TDATransaction>(nullptr));
    other->SetDefaultConnection(single.get());
    rtl::TOwnedPtr<TDAMetaData> plain(single->CreateMetaData());
    plain->SetTransaction(other.get());
    // This connection does not report several transactions, so the assigned transaction is
    // ignored.
    EXPECT_EQ(plain->UsedTransaction(), single->UsedTransaction());
    EXPECT_NE(plain->UsedTransaction(), other.get());
}

}  // namespace
