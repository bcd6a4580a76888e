// How the metadata dataset holds its connection around an open, and when a change of its settings
// or of its connection closes it.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

// Logs the connection's side of an open in the order it happens.
class TLoggingConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(TLoggingConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    int PushOperation(TConnLostCause Cause, bool AllowFailOver) override {
        Log.push_back("push " + std::to_string(static_cast<int>(Cause)));
        return TLiteTestConnection::PushOperation(Cause, AllowFailOver);
    }
    TConnLostCause PopOperation() override {
        Log.push_back("pop");
        return TLiteTestConnection::PopOperation();
    }
    void InternalConnect() override {
        Log.push_back("connect");
        TLiteTestConnection::InternalConnect();
    }
    void InternalDisconnect() override {
        Log.push_back("disconnect");
        TLiteTestConnection::InternalDisconnect();
    }
    std::vector<std::string> Log;
};

struct MetaDataOpenTest : LiteDataSetFixture {
    rtl::TOwnedPtr<TDAMetaData> Meta(TCustomDAConnection* Connection, const AnsiString& Kind) {
        rtl::TOwnedPtr<TDAMetaData> meta(Connection->CreateMetaData());
        meta->SetMetaDataKind(Kind);
        return meta;
    }
};

TEST_F(MetaDataOpenTest, TheOpenOperationSpansTheConnectionsHoldAndItsRelease) {
    rtl::TOwnedPtr<TLoggingConnection> conn(rtl::Create<TLoggingConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Database = Conn->Database;
    conn->Connect();
    auto meta = Meta(conn.get(), "Tables");
    conn->Log.clear();
    meta->Open();
    const std::vector<std::string> expected = {"push " + std::to_string(static_cast<int>(clOpen)), "connect",
                                               "disconnect", "pop"};
    EXPECT_EQ(conn->Log, expected);

    // A failed open still releases the connection and ends the operation.
    meta->Close();
    meta->SetMetaDataKind("NoSuchKind");
    conn->Log.clear();
    EXPECT_THROW(meta->Open(), rtl::Exception);
    EXPECT_EQ(conn->Log, expected);
    EXPECT_FALSE(meta->Active());
}

TEST_F(MetaDataOpenTest, ADatasetBeingReadOrGivenItsOwnKindAgainStaysOpen) {
    auto meta = Meta(Conn.get(), "Tables");
    meta->Open();
    meta->SetComponentStateFlag(rtl::csReading, true);
    meta->SetMetaDataKind("Columns");
    meta->Restrictions()->Add("TABLE_NAME=sources");
    EXPECT_TRUE(meta->Active());
    meta->SetComponentStateFlag(rtl::csReading, false);

    meta->SetMetaDataKind("Tables");
    EXPECT_FALSE(meta->Active());
    meta->Open();
    meta->SetMetaDataKind("Tables");
    EXPECT_TRUE(meta->Active());
}

// Counts the results it gives, so a test sees which reader a dataset asked.
class TCountingMetaData : public sqlite::TSQLiteMetaData {
    RTL_CLASS(TCountingMetaData, sqlite::TSQLiteMetaData)
public:
    store::TData* GetMetaDataFor(TCRConnection* Connection, TCRTransaction* Transaction, const AnsiString& Kind,
                                 rtl::TStrings* Restrictions) override {
        ++Calls;
        return sqlite::TSQLiteMetaData::GetMetaDataFor(Connection, Transaction, Kind, Restrictions);
    }
    static inline int Calls = 0;
};

class TCountingConnection : public litetest::TLiteTestConnection {
    RTL_CLASS(TCountingConnection, litetest::TLiteTestConnection)
public:
    using TLiteTestConnection::TLiteTestConnection;
    const TCRMetaDataClass& GetIMetaDataClass() const override { return TCountingMetaData::StaticClass(); }
};

TEST_F(MetaDataOpenTest, AnotherConnectionClosesTheDatasetAndBringsItsOwnReader) {
    rtl::TOwnedPtr<TCountingConnection> other(rtl::Create<TCountingConnection>(nullptr));
    other->SetLoginPrompt(false);
    other->Database = Conn->Database;
    auto meta = Meta(Conn.get(), "Tables");
    meta->Open();
    TCountingMetaData::Calls = 0;
    meta->SetConnection(Conn.get());
    EXPECT_TRUE(meta->Active());

    meta->SetConnection(other.get());
    EXPECT_FALSE(meta->Active());
    meta->Open();
    EXPECT_EQ(TCountingMetaData::Calls, 1);
    EXPECT_EQ(meta->RecordCount(), 2);

    // The old connection no longer reaches the dataset; the new one closes it when it disconnects.
    Conn->Disconnect();
    EXPECT_TRUE(meta->Active());
    other->Disconnect();
    EXPECT_FALSE(meta->Active());

    // A freed dataset is no longer among the connection's clients.
    const int clients = other->ClientCount();
    meta.reset();
    EXPECT_EQ(other->ClientCount(), clients - 1);
    other->Connect();
    other->Disconnect();
}
}  // namespace
