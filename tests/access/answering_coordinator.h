// An in-process transaction coordinator whose answers a test sets, counting the dispensers asked
// for. A CoordinatorScope installs it with every answer a success and removes it at the end.
#pragma once

#include <memory>

#include "data/access/MTSCall.h"

namespace accesstest {

struct CoordinatorAnswers {
    int DispenserRequests = 0;
    daccess::HRESULT Begin = daccess::S_OK;
    daccess::HRESULT Commit = daccess::S_OK;
};
inline CoordinatorAnswers GCoordinator;

class TAnsweringTransaction : public daccess::ICRTransactionSC {
public:
    daccess::HRESULT Commit(bool, uint32_t, uint32_t) override { return GCoordinator.Commit; }
    daccess::HRESULT Abort(const rtl::TGUID*, bool, bool) override { return daccess::S_OK; }
};

class TAnsweringDispenser : public daccess::ICRTransactionDispenserSC {
public:
    daccess::HRESULT BeginTransaction(void*, int32_t, uint32_t, void*,
                                      std::shared_ptr<daccess::ICRTransactionSC>& T) override {
        if (!daccess::Succeeded(GCoordinator.Begin)) return GCoordinator.Begin;
        T = std::make_shared<TAnsweringTransaction>();
        return daccess::S_OK;
    }
};

inline daccess::HRESULT AnsweringEntry(const char*, const char*, const rtl::TGUID&, uint32_t, void*,
                                       std::shared_ptr<daccess::ICRTransactionDispenserSC>& Dispenser) {
    ++GCoordinator.DispenserRequests;
    Dispenser = std::make_shared<TAnsweringDispenser>();
    return daccess::S_OK;
}

struct CoordinatorScope {
    CoordinatorScope() {
        GCoordinator = {};
        daccess::SetCoordinatorEntry(AnsweringEntry);
    }
    ~CoordinatorScope() { daccess::SetCoordinatorEntry(nullptr); }
};

}  // namespace accesstest
