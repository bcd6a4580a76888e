// A universal transaction is traced by the universal monitor through its own monitor class, even
// where its connection names another; the connection's own transaction stays with the connection.
#include <gtest/gtest.h>

#include "data/components/UniSQLMonitor.h"
#include "uni_fixture.h"

using namespace daccess;
using unitest::UniFixture;

namespace {

// A universal connection that the base monitor class traces, so that the monitor that hears a
// transaction shows which class it was looked up by.
class TBaseTracedUniConnection : public components::TUniConnection {
    RTL_CLASS(TBaseTracedUniConnection, components::TUniConnection)
public:
    using TUniConnection::TUniConnection;
    const rtl::ClassRef& SQLMonitorClass() const override { return TCustomDASQLMonitor::StaticClass(); }
};

struct UniTransactionMonitorTest : UniFixture {
    // Made under an owner that is being read, so that it leaves the monitor tool alone; it hears
    // transaction ends and destroyed objects.
    template <class T>
    void NewMonitor(std::vector<AnsiString>& Heard) {
        Owner->SetComponentStateFlag(rtl::csLoading, true);
        T* m = rtl::Create<T>(Owner.get());
        Owner->SetComponentStateFlag(rtl::csLoading, false);
        m->SetOptions({});
        m->SetTraceFlags(m->TraceFlags() + TDATraceFlags{tfObjDestroy});
        m->OnSQL = [&Heard](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            if (Flag == tfTransact || Flag == tfObjDestroy) Heard.push_back(Text);
        };
        m->SetActive(true);
    }
    void SetUp() override {
        UniFixture::SetUp();
        Conn.reset(rtl::Create<TBaseTracedUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->SetProviderName("SQLite");
        Conn->SetDatabase(File);
        Conn->SetUsername("u");
        NewMonitor<components::TUniSQLMonitor>(UniHeard);
        NewMonitor<TCustomDASQLMonitor>(BaseHeard);
    }
    void TearDown() override {
        UniFixture::TearDown();
        Owner.reset();
    }

    std::vector<AnsiString> UniHeard, BaseHeard;
    rtl::TOwnedPtr<rtl::TComponent> Owner{rtl::Create<rtl::TComponent>(nullptr)};
};

TEST_F(UniTransactionMonitorTest, TheUniversalMonitorHearsAUniversalTransactionWhateverItsConnectionNames) {
    Conn->Connect();
    {
        rtl::TOwnedPtr<components::TUniTransaction> tr(rtl::Create<components::TUniTransaction>(nullptr));
        tr->SetName("trWork");
        tr->SetDefaultConnection(Conn.get());
        tr->StartTransaction();
        tr->Savepoint("sp1");
        tr->Commit();
        tr->StartTransaction();
        tr->Rollback();
    }
    // One without any connection is still the universal monitor's.
    rtl::TOwnedPtr<components::TUniTransaction> loose(rtl::Create<components::TUniTransaction>(nullptr));
    loose->SetName("trLoose");
    loose.reset();
    EXPECT_EQ(UniHeard, (std::vector<AnsiString>{"Start: ", "Savepoint sp1 ", "Savepoint sp1 ",
                                                 "Commit: ", "Start: ", "Rollback: ", "Object destroyed: trWork",
                                                 "Object destroyed: trLoose"}));
    EXPECT_EQ(BaseHeard, std::vector<AnsiString>{});
}

TEST_F(UniTransactionMonitorTest, TheConnectionsOwnTransactionIsHeardWithTheConnection) {
    Conn->Connect();
    Conn->StartTransaction();
    Conn->Savepoint("sp1");
    Conn->Commit();
    EXPECT_EQ(BaseHeard, (std::vector<AnsiString>{"Start: u@", "Savepoint sp1 ", "Savepoint sp1 ", "Commit: u@"}));
    EXPECT_EQ(UniHeard, std::vector<AnsiString>{});
}

}  // namespace
