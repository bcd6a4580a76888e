#include "data/access/MTSCall.h"

#include <dlfcn.h>

#include <mutex>

#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {

std::mutex& CoordinatorLock() {
    static std::mutex lock;
    return lock;
}

HRESULT NotLinked(const char*, const char*, const rtl::TGUID&, uint32_t, void*,
                  std::shared_ptr<ICRTransactionDispenserSC>&) {
    throw rtl::Exception(SFunctionNotLinked);
}

// What the host offers in place of the library; null: the library is looked for on disk.
TDtcGetTransactionManagerEx GAvailableEntry = nullptr;
rtl::AnsiString GLibraryFile = SCoordinatorLibrary;
TDtcGetTransactionManagerEx GEntry = NotLinked;
void* GModule = nullptr;
bool GLoaded = false;

// Called with the lock held.
void Unbind() {
    if (GModule) ::dlclose(GModule);
    GModule = nullptr;
    GLoaded = false;
    GEntry = NotLinked;
}

// Frees the library when the process ends.
struct TUnitEnd {
    // The lock is made first, so that it is still there when this ends.
    TUnitEnd() { CoordinatorLock(); }
    ~TUnitEnd() { UnloadCoordinator(); }
} GUnitEnd;

}  // namespace

void SetCoordinatorEntry(TDtcGetTransactionManagerEx Entry) {
    std::lock_guard<std::mutex> guard(CoordinatorLock());
    Unbind();
    GAvailableEntry = Entry;
}

void SetCoordinatorLibraryFile(const rtl::AnsiString& FileName) {
    std::lock_guard<std::mutex> guard(CoordinatorLock());
    Unbind();
    GLibraryFile = FileName;
}

void LoadCoordinator() {
    std::lock_guard<std::mutex> guard(CoordinatorLock());
    if (GLoaded) return;
    if (GAvailableEntry) {
        GEntry = GAvailableEntry;
    } else {
        // File names on this platform are UTF-8.
        void* module = ::dlopen(rtl::AnsiToUTF8(GLibraryFile).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) throw rtl::Exception(SCannotFindCoordinator);
        GModule = module;
        // A library without the entry point keeps the stub: the call says what is missing.
        if (void* address = ::dlsym(module, SCoordinatorEntry))
            GEntry = reinterpret_cast<TDtcGetTransactionManagerEx>(address);
    }
    GLoaded = true;
}

void UnloadCoordinator() {
    std::lock_guard<std::mutex> guard(CoordinatorLock());
    Unbind();
}

bool CoordinatorLoaded() {
    std::lock_guard<std::mutex> guard(CoordinatorLock());
    return GLoaded;
}

HRESULT DtcGetTransactionManagerEx(const char* Host, const char* TmName, const rtl::TGUID& Iid, uint32_t Options,
                                   void* Config, std::shared_ptr<ICRTransactionDispenserSC>& Dispenser) {
    TDtcGetTransactionManagerEx entry;
    {
        std::lock_guard<std::mutex> guard(CoordinatorLock());
        entry = GEntry;
    }
    return entry(Host, TmName, Iid, Options, Config, Dispenser);
}

}  // namespace daccess
