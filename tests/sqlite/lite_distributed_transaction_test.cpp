// A distributed transaction over a SQLite connection: the provider cannot enlist, so the
// coordinator's transaction is aborted and the connection goes on on its own.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/MTSCall.h"
#include "lite_fixture.h"

namespace {

using namespace litetest;
using daccess::HRESULT;
using daccess::ICRTransactionDispenserSC;
using daccess::ICRTransactionSC;

// Names of the coordinator calls in the order they are made. The logged transaction and dispenser
// both append here, so the test clears it before installing the entry.
std::vector<AnsiString> GCalls;

// Records whether the coordinator's transaction was committed or aborted and reports success
// either way, so only the log tells the two outcomes apart.
class TLoggedTransaction : public ICRTransactionSC {
public:
    HRESULT Commit(bool, uint32_t, uint32_t) override {
        GCalls.push_back("commit");
        return daccess::S_OK;
    }
    HRESULT Abort(const rtl::TGUID*, bool, bool) override {
        GCalls.push_back("abort");
        return daccess::S_OK;
    }
};

class TLoggedDispenser : public ICRTransactionDispenserSC {
public:
    // Logs "begin" and hands back a fresh logged transaction through T, so the test can see that
    // exactly one transaction was started.
    HRESULT BeginTransaction(void*, int32_t, uint32_t, void*, std::shared_ptr<ICRTransactionSC>& T) override {
        GCalls.push_back("begin");
        T = std::make_shared<TLoggedTransaction>();
        return daccess::S_OK;
    }
};

// Installed as the coordinator entry. It ignores every argument and supplies a logged dispenser,
// so no real coordinator is reached.
HRESULT LoggedEntry(const char*, const char*, const rtl::TGUID&, uint32_t, void*,
                    std::shared_ptr<ICRTransactionDispenserSC>& Dispenser) {
    Dispenser = std::make_shared<TLoggedDispenser>();
    return daccess::S_OK;
}

TEST_F(LiteTest, ADistributedTransactionFailsAtEnlistingAndIsAborted) {
    GCalls.clear();
    // Installed before BeginWork so enlisting goes through the logged dispenser. It is cleared
    // after the block so later tests in the process do not pick it up.
    daccess::SetCoordinatorEntry(LoggedEntry);
    TSQLiteConnection* conn = Open();
    Exec(conn, "CREATE TABLE t (a INTEGER)");
    {
        // The braces end the owned transaction's life before the entry is cleared and before the
        // connection is checked on its own.
        rtl::TOwnedPtr<daccess::TMTSTransaction> t(rtl::Create<daccess::TMTSTransaction>());
        t->AttachConnection(conn);
        EXPECT_EQ(MessageOf([&] { t->BeginWork(); }), "MS DTC transactions not supported");
        EXPECT_FALSE(t->GetInTransaction());
        EXPECT_FALSE(t->HasDistributedTransaction());
        // A begin followed by exactly one abort and no commit: the started transaction is rolled
        // back when the connection cannot enlist.
        EXPECT_EQ(GCalls, (std::vector<AnsiString>{"begin", "abort"}));
    }
    daccess::SetCoordinatorEntry(nullptr);
    // The connection was left out of it: its own transaction is idle and a statement commits alone.
    EXPECT_FALSE(conn->GetInternalTransaction()->GetInTransaction());
    Exec(conn, "INSERT INTO t VALUES (1)");
    // A second connection counting the row shows that the insert committed on its own rather than
    // staying in an open transaction.
    rtl::TOwnedPtr<TSQLiteConnection> other = NewConnection(DbPath);
    other->Connect("");
    const auto rows = Select(other.get(), "SELECT count(*) FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsInteger(), 1);
}

}  // namespace
