// Connections that join or leave a running distributed transaction are enlisted and released at
// once; outside one, joining and leaving reach no coordinator.
#include <gtest/gtest.h>

#include "data/access/MTSCall.h"
#include "tests/support/fake_provider.h"

using namespace daccess;

namespace {

class TQuietTransaction : public ICRTransactionSC {
public:
    HRESULT Commit(bool, uint32_t, uint32_t) override { return S_OK; }
    HRESULT Abort(const rtl::TGUID*, bool, bool) override { return S_OK; }
};

class TQuietDispenser : public ICRTransactionDispenserSC {
public:
    HRESULT BeginTransaction(void*, int32_t, uint32_t, void*, std::shared_ptr<ICRTransactionSC>& T) override {
        T = std::make_shared<TQuietTransaction>();
        return S_OK;
    }
};

HRESULT QuietEntry(const char*, const char*, const rtl::TGUID&, uint32_t, void*,
                   std::shared_ptr<ICRTransactionDispenserSC>& Dispenser) {
    Dispenser = std::make_shared<TQuietDispenser>();
    return S_OK;
}

struct CoordinatorScope {
    CoordinatorScope() { SetCoordinatorEntry(QuietEntry); }
    ~CoordinatorScope() { SetCoordinatorEntry(nullptr); }
};

using Log = std::vector<AnsiString>;

TEST(DistributedMembership, ALeavingConnectionIsReleasedAtOnceAndNotAgainAtTheEnd) {
    CoordinatorScope scope;
    rtl::TOwnedPtr<fake::TFakeConnection> a(fake::CreateConnectedConnection());
    rtl::TOwnedPtr<fake::TFakeConnection> b(fake::CreateConnectedConnection());
    a->SupportsEnlist = b->SupportsEnlist = true;
    rtl::TOwnedPtr<TMTSTransaction> t(rtl::Create<TMTSTransaction>());
    t->AttachConnection(a.get());
    t->AttachConnection(b.get());
    t->BeginWork();
    EXPECT_TRUE(t->DetachConnection(b.get()));
    EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_EQ(t->ConnectionsCount(), 1);
    t->RollbackWork();
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"}));

    // Ended: membership changes touch no coordinator.
    EXPECT_TRUE(t->AttachConnection(b.get()));
    EXPECT_TRUE(t->DetachConnection(a.get()));
    EXPECT_EQ(a->EnlistLog, (Log{"enlist", "unenlist"}));
    EXPECT_EQ(b->EnlistLog, (Log{"enlist", "unenlist"}));
}

}  // namespace
