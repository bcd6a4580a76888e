// Closing a query dataset whose provider raises while its rows are let go: an error of a lost
// connection is taken as the close it was meant to be, any other reaches the caller.
#include <gtest/gtest.h>

#include "expect_raise.h"
#include "fake_da_connection.h"

using namespace daccess;

namespace {

// A record set that raises once from its close, as the next statement to the server would.
struct TCloseFailure {
    bool Armed = false;
    bool Fatal = false;
};
TCloseFailure CloseFailure;

class TFailingCloseRecordSet : public fake::TFakeRecordSet {
    RTL_CLASS(TFailingCloseRecordSet, fake::TFakeRecordSet)
public:
    void Close() override {
        fake::TFakeRecordSet::Close();
        if (!CloseFailure.Armed) return;
        CloseFailure.Armed = false;
        throw fake::EFakeError(1, "server gone", CloseFailure.Fatal);
    }
};

int ServiceCloses = 0;

// Notes that the service let go of what it learned of the closed rows.
class TClosingService : public TDADataSetService {
    RTL_CLASS(TClosingService, TDADataSetService)
public:
    using TDADataSetService::TDADataSetService;
    void AfterClose() override {
        ++ServiceCloses;
        TDADataSetService::AfterClose();
    }
};

class TFailingCloseConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TFailingCloseConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    const TCRRecordSetClass& GetIRecordSetClass() const override { return TFailingCloseRecordSet::StaticClass(); }
    const store::TDataSetServiceClass& GetDataSetServiceClass() const override {
        return TClosingService::StaticClass();
    }
};

TEST(DataSetCloseErrorsTest, ALostConnectionDoesNotHoldTheCloseAndOtherErrorsReachTheCaller) {
    rtl::TOwnedPtr<TFailingCloseConnection> conn(rtl::Create<TFailingCloseConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Fake()->Result.Columns = {{"id", store::mdtInt32, 0}};
    conn->Fake()->Result.Rows = {{Variant(1)}, {Variant(2)}};
    rtl::TOwnedPtr<TCustomDADataSet> ds(rtl::Create<TCustomDADataSet>(nullptr));
    ds->SetConnection(conn.get());
    ds->SetSQL("SELECT id FROM t");
    for (bool fatal : {true, false}) {
        SCOPED_TRACE(fatal);
        ds->Open();
        ASSERT_EQ(ds->RecordCount(), 2);
        CloseFailure = {true, fatal};
        ServiceCloses = 0;
        if (fatal) {
            ds->Close();
        } else {
            accesstest::ExpectMessage([&] { ds->Close(); }, "server gone");
        }
        EXPECT_FALSE(ds->Active());
        EXPECT_EQ(conn->ConnectCount(), 0);
        EXPECT_EQ(ServiceCloses, 1) << "the service forgets the closed rows either way";
    }
}

}  // namespace
