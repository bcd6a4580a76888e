// What a monitor hears of a transaction component: its server errors, its end, and commits traced
// while the statements it ends are still open.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "tests/access/multi_transaction_connection.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"
#include "traced_transaction.h"

using namespace daccess;

namespace {

using accesstest::TMultiTrConnection;

// The monitor adds destroy, error and transaction traces to its flags. OnSQL keeps only the texts
// of error and destroy traces, and calls the OnTransact hook, if one is set, for each transaction
// trace.
struct TransactionTraceTest : ::testing::Test {
    void SetUp() override {
        Monitor->SetOptions({});
        Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfObjDestroy, tfError, tfTransact});
        Monitor->OnSQL = [this](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            if (Flag == tfError || Flag == tfObjDestroy) Texts.push_back(Text);
            if (Flag == tfTransact && OnTransact) OnTransact();
        };
        Conn->SetName("conn1");
        Conn->SetLoginPrompt(false);
        // One column and two rows give the datasets in these tests something to open.
        Conn->Fake()->Result.Columns = {{.Name = "id"}};
        Conn->Fake()->Result.Rows = {{Variant(1)}, {Variant(2)}};
        Conn->Connect();
        Tr->SetName("trWork");
        Tr->SetDefaultConnection(Conn.get());
    }

    // The traces outlive the components that are freed at the end.
    std::vector<AnsiString> Texts;
    // A test sets this hook for the span of the calls it watches and clears it afterwards, so
    // later transaction traces run nothing.
    std::function<void()> OnTransact;
    rtl::TOwnedPtr<TCustomDASQLMonitor> Monitor{rtl::Create<TCustomDASQLMonitor>(nullptr)};
    rtl::TOwnedPtr<TMultiTrConnection> Conn{rtl::Create<TMultiTrConnection>(nullptr)};
    // The transaction is held through its base type but created as the traced subclass.
    rtl::TOwnedPtr<TDATransaction> Tr{rtl::Create<accesstest::TTracedTransaction>(nullptr)};
};

TEST_F(TransactionTraceTest, ServerErrorsOfTheTransactionReachTheMonitorAndItsHandler) {
    Tr->StartTransaction();
    int handled = 0;
    // The handler checks that the transaction component is the sender and that Fail arrives set to
    // true, and it counts its calls.
    Tr->OnError = [&](rtl::TObject* Sender, EDAError& E, bool& Fail) {
        EXPECT_EQ(Sender, Tr.get());
        EXPECT_STREQ(E.what(), "deadlock");
        EXPECT_TRUE(Fail);
        ++handled;
    };
    fake::EFakeError error(40, "deadlock", false);
    bool fail = true, reexecute = false, reconnect = false;
    TConnLostCause cause = clUnknown;
    Tr->ITransaction()->OnError(&error, &fail, cause, 0, reexecute, reconnect);
    EXPECT_EQ(handled, 1);
    // The monitor hears the same error once, with the "Error: " prefix.
    EXPECT_EQ(Texts, (std::vector<AnsiString>{"Error: deadlock"}));
    // Not fatal: the transaction goes on.
    EXPECT_TRUE(Tr->Active());
}

TEST_F(TransactionTraceTest, AFreedTransactionIsTracedButAConnectionsOwnIsNot) {
    // The transaction is freed first, so only its own destruction is traced before the connection
    // goes.
    Tr.reset();
    EXPECT_EQ(Texts, (std::vector<AnsiString>{"Object destroyed: trWork"}));
    Texts.clear();
    Conn.reset();
    EXPECT_EQ(Texts, (std::vector<AnsiString>{"Object destroyed: conn1"}));
}

TEST_F(TransactionTraceTest, CommitAndRollbackAreTracedBeforeTheirDatasetsClose) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        rtl::TOwnedPtr<TCustomDADataSet> ds(Conn->CreateDataSet());
        ds->SetTransaction(Tr.get());
        ds->SetSQL("SELECT id FROM t");
        Tr->StartTransaction();
        ds->Open();
        std::vector<bool> openAtTrace;
        // The hook records whether the dataset is still open at each transaction trace; the first
        // entry is what the monitor saw at the end of the transaction.
        OnTransact = [&] { openAtTrace.push_back(ds->Active()); };
        if (commit)
            Tr->Commit();
        else
            Tr->Rollback();
        OnTransact = nullptr;
        EXPECT_FALSE(ds->Active());
        // This assert guards front() below when no transaction trace was heard.
        ASSERT_FALSE(openAtTrace.empty());
        EXPECT_TRUE(openAtTrace.front()) << "the end of the transaction is traced first";
    }
}

}  // namespace
