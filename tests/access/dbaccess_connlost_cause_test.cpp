// Which interrupted operation a lost connection is blamed on, read from the operations the
// connection has under way, and the hold it keeps on the connection for a repeated statement.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/fake_connection.h"

using namespace daccess;

namespace {

using TLostConnection = accesstest::TFakeFetchingConnection;

struct Entry {
    TConnLostCause Cause;
    bool MayRetry;
};

struct CauseCase {
    const char* Name;
    std::vector<Entry> Stack;  // bottom first
    bool BlameConnection;      // the connection itself failed, rather than a statement
    TConnLostCause Expected;
    int Held;  // connect counts added for the repeated statement
};

struct ConnLostCauseTest : ::testing::Test {
    void SetUp() override {
        Conn->SetLoginPrompt(false);
        Conn->Options()->SetLocalFailover(true);
        Conn->Connect();
        Sql->SetConnection(Conn.get());
        Sql->SetSQL("UPDATE t SET a = 1");
    }
    void Push(const std::vector<Entry>& Stack) {
        for (const Entry& e : Stack) Conn->PushOperation(e.Cause, e.MayRetry);
    }
    void Clear() {
        while (Conn->OperationsStackDepth() > 0) Conn->PopOperation();
    }

    rtl::TOwnedPtr<TLostConnection> Conn{rtl::Create<TLostConnection>(nullptr)};
    rtl::TOwnedPtr<TCustomDASQL> Sql{rtl::Create<TCustomDASQL>(nullptr)};
};

TEST_F(ConnLostCauseTest, TheWeightiestOperationUnderWayIsBlamed) {
    const CauseCase cases[] = {
        {"nothing under way", {}, false, clUnknown, 0},
        {"a statement", {{clExecute, true}}, false, clExecute, 1},
        // Each level a nested statement runs through holds the connection for the repetition.
        {"a statement in a statement", {{clExecute, true}, {clExecute, true}}, false, clExecute, 2},
        {"a statement in an apply", {{clConnectionApply, true}, {clExecute, true}}, false, clConnectionApply, 1},
        {"a statement that may not repeat", {{clExecute, false}}, false, clUnknown, 1},
        {"a weightier entry decides the retry", {{clApply, false}, {clExecute, true}}, false, clUnknown, 1},
        // The walk ends at a connect: what lies below it is not this operation's.
        {"a connect above an apply", {{clConnectionApply, true}, {clConnect, true}}, false, clConnect, 0},
        // A connect the user is asked for is not repeated behind the user's back.
        {"the connection's own connect", {{clConnect, true}}, true, clUnknown, 0},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Push(c.Stack);
        const int before = Conn->ConnectCount();
        EXPECT_EQ(Conn->DetectConnLostCause(c.BlameConnection ? static_cast<rtl::TComponent*>(Conn.get()) : Sql.get()),
                  c.Expected);
        EXPECT_EQ(Conn->ConnectCount() - before, c.Held);
        Clear();
    }
}

TEST_F(ConnLostCauseTest, AnOpenTransactionThatCannotBeRestoredForbidsRepeatingStatements) {
    Conn->StartTransaction();
    Push({{clExecute, true}});
    EXPECT_EQ(Conn->DetectConnLostCause(Sql.get()), clUnknown);
    Clear();
    // Applying several datasets still reconnects: it starts its transactions anew.
    Push({{clConnectionApply, true}});
    EXPECT_EQ(Conn->DetectConnLostCause(Sql.get()), clConnectionApply);
    Clear();
    Conn->Rollback();
}

}  // namespace
