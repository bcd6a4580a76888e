// Which monitor hears a transaction component: the monitor of the transaction's own monitor class,
// while a connection's internal transaction stays with its connection's monitor.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "fake_connection.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

// A monitor class of its own, so that a trace shows which class it was looked up by.
class TTransactionsMonitor : public TCustomDASQLMonitor {
    RTL_CLASS(TTransactionsMonitor, TCustomDASQLMonitor)
public:
    using TCustomDASQLMonitor::TCustomDASQLMonitor;
};

class TSeparatelyMonitoredTransaction : public TDATransaction {
    RTL_CLASS(TSeparatelyMonitoredTransaction, TDATransaction)
public:
    using TDATransaction::TDATransaction;
    const rtl::ClassRef& SQLMonitorClass() const override { return TTransactionsMonitor::StaticClass(); }
};

// Traced by the base monitor class, as every connection of this layer is.
using TFakeDAConnection = accesstest::TFakeFetchingConnection;

rtl::TOwnedPtr<TFakeDAConnection> NewConnection() {
    rtl::TOwnedPtr<TFakeDAConnection> conn(rtl::Create<TFakeDAConnection>(nullptr));
    conn->SetName("conn1");
    conn->SetUsername("u");
    conn->SetServer("s");
    conn->SetLoginPrompt(false);
    conn->Connect();
    return conn;
}

struct TransactionMonitorClassTest : ::testing::Test {
    // Made under an owner that is being read, so that it leaves the monitor tool alone; it hears
    // transaction ends, errors and destroyed objects.
    template <class T>
    T* NewMonitor(std::vector<AnsiString>& Heard) {
        Owner->SetComponentStateFlag(rtl::csLoading, true);
        T* m = rtl::Create<T>(Owner.get());
        Owner->SetComponentStateFlag(rtl::csLoading, false);
        m->SetOptions({});
        m->SetTraceFlags(m->TraceFlags() + TDATraceFlags{tfObjDestroy});
        m->OnSQL = [&Heard](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            if (Flag == tfTransact || Flag == tfError || Flag == tfObjDestroy) Heard.push_back(Text);
        };
        m->SetActive(true);
        return m;
    }
    void SetUp() override {
        NewMonitor<TCustomDASQLMonitor>(ConnectionHeard);
        NewMonitor<TTransactionsMonitor>(OwnHeard);
    }

    std::vector<AnsiString> ConnectionHeard, OwnHeard;
    rtl::TOwnedPtr<rtl::TComponent> Owner{rtl::Create<rtl::TComponent>(nullptr)};
    rtl::TOwnedPtr<TFakeDAConnection> Conn{NewConnection()};
};

TEST_F(TransactionMonitorClassTest, ATransactionIsHeardByTheMonitorOfItsOwnClass) {
    {
        rtl::TOwnedPtr<TSeparatelyMonitoredTransaction> tr(rtl::Create<TSeparatelyMonitoredTransaction>(nullptr));
        tr->SetName("tr1");
        tr->SetDefaultConnection(Conn.get());
        tr->StartTransaction();
        tr->Savepoint("sp1");
        tr->CommitRetaining();
        tr->RollbackRetaining();
        fake::EFakeError error(40, "deadlock", false);
        bool fail = true, reexecute = false, reconnect = false;
        TConnLostCause cause = clUnknown;
        tr->ITransaction()->OnError(&error, &fail, cause, 0, reexecute, reconnect);
        tr->Commit();
        tr->StartTransaction();
        tr->Rollback();
    }
    EXPECT_EQ(OwnHeard, (std::vector<AnsiString>{"Start: ", "Savepoint sp1 ", "Savepoint sp1 ",
                                                 "CommitRetaining: ", "RollbackRetaining: ", "Error: deadlock",
                                                 "Commit: ", "Start: ", "Rollback: ", "Object destroyed: tr1"}));
    EXPECT_EQ(ConnectionHeard, std::vector<AnsiString>{});
}

TEST_F(TransactionMonitorClassTest, AConnectionsOwnTransactionStaysWithTheConnectionsMonitor) {
    // The internal transaction is of the base class, which names no monitor class: asking it
    // would fail the operation.
    Conn->StartTransaction();
    Conn->Savepoint("sp1");
    Conn->CommitRetaining();
    Conn->RollbackRetaining();
    Conn->Commit();
    Conn->StartTransaction();
    Conn->Rollback();
    EXPECT_EQ(ConnectionHeard, (std::vector<AnsiString>{"Start: u@s", "Savepoint sp1 ", "Savepoint sp1 ",
                                                        "CommitRetaining: ", "RollbackRetaining: ", "Commit: u@s",
                                                        "Start: u@s", "Rollback: u@s"}));
    EXPECT_EQ(OwnHeard, std::vector<AnsiString>{});
}

TEST(TransactionMonitorClass, TheBaseLeavesItToEachFrontEndAndIsNotAskedWithoutAMonitor) {
    rtl::TOwnedPtr<TFakeDAConnection> conn(NewConnection());
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
    try {
        tr->SQLMonitorClass();
        FAIL() << "the base answered a monitor class";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "Must be overrided");
        EXPECT_EQ(e.Unit(), "DBAccess");
    }
    // No monitor exists: every trace of the base transaction returns before it would ask.
    tr->SetName("tr1");
    tr->SetDefaultConnection(conn.get());
    tr->StartTransaction();
    tr->Savepoint("sp1");
    tr->CommitRetaining();
    tr->Commit();
    EXPECT_NO_THROW(tr.reset());
}

}  // namespace
