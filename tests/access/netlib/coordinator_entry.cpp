// A coordinator library whose entry point answers every request with a failure of its own, for the
// tests that bind the entry point by name.
#include "data/access/MTSCall.h"

extern "C" {

// The failure tells the caller that this entry point was the one called.
__attribute__((visibility("default"))) daccess::HRESULT DtcGetTransactionManagerEx(
    const char*, const char*, const rtl::TGUID&, uint32_t, void*,
    std::shared_ptr<daccess::ICRTransactionDispenserSC>&) {
    return static_cast<daccess::HRESULT>(0x8004D027);
}
}
