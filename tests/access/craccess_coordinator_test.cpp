// A distributed transaction whose coordinator answers with a failure: the failure is raised and
// the transaction is left ended, with every connection released from it.
#include <gtest/gtest.h>

#include "data/access/MTSCall.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

int GDispenserRequests = 0;
HRESULT GBeginResult = S_OK;
HRESULT GCommitResult = S_OK;

class TAnsweringTransaction : public ICRTransactionSC {
public:
    HRESULT Commit(bool, uint32_t, uint32_t) override { return GCommitResult; }
    HRESULT Abort(const rtl::TGUID*, bool, bool) override { return S_OK; }
};

class TAnsweringDispenser : public ICRTransactionDispenserSC {
public:
    HRESULT BeginTransaction(void*, int32_t, uint32_t, void*, std::shared_ptr<ICRTransactionSC>& T) override {
        if (!Succeeded(GBeginResult)) return GBeginResult;
        T = std::make_shared<TAnsweringTransaction>();
        return S_OK;
    }
};

HRESULT AnsweringEntry(const char*, const char*, const rtl::TGUID&, uint32_t, void*,
                       std::shared_ptr<ICRTransactionDispenserSC>& Dispenser) {
    ++GDispenserRequests;
    Dispenser = std::make_shared<TAnsweringDispenser>();
    return S_OK;
}

struct CoordinatorScope {
    CoordinatorScope() {
        GDispenserRequests = 0;
        GBeginResult = GCommitResult = S_OK;
        SetCoordinatorEntry(AnsweringEntry);
    }
    ~CoordinatorScope() { SetCoordinatorEntry(nullptr); }
};

}  // namespace

TEST(MTSTransactionFailures, FailedBeginAndCommitRaiseAndLeaveTheTransactionEnded) {
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> conn(fake::CreateConnectedConnection());
    conn->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(conn.get());

    GBeginResult = static_cast<HRESULT>(0x8004D00E);
    accesstest::ExpectMessage([&] { t->BeginWork(); }, "OLE error 8004D00E");
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    EXPECT_TRUE(conn->EnlistLog.empty());

    // The dispenser is asked for once and kept for the next transaction.
    GBeginResult = S_OK;
    t->BeginWork();
    EXPECT_EQ(GDispenserRequests, 1);
    GCommitResult = static_cast<HRESULT>(0x8004D019);
    accesstest::ExpectMessage([&] { t->CommitWork(); }, "OLE error 8004D019");
    EXPECT_FALSE(t->GetInTransaction());
    EXPECT_FALSE(t->HasDistributedTransaction());
    EXPECT_EQ(conn->EnlistLog, (std::vector<AnsiString>{"enlist", "unenlist"}));
}
