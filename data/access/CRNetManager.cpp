/*
 * Loads the service and network libraries with dlopen and binds each named entry point with dlsym,
 * falling back to a stub that throws. The bound set lives in a function-local static, so binding
 * happens once, on the first call to NetworkEntryPoints. CRNetManager likewise creates one
 * TCRNetManager on first use; its server list owns the objects attached to its strings.
 */
#include "data/access/CRNetManager.h"

#include <dlfcn.h>

#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {

// Every unbound entry holds this stub. It takes any arguments and always throws, so a call to a
// missing function raises an error instead of jumping to a null address.
uint32_t NotLinked(...) { throw rtl::Exception(SFunctionIsNotLinked); }

void* Load(const AnsiString& Name) {
    // File names on this platform are UTF-8.
    return ::dlopen(rtl::AnsiToUTF8(Name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void Bind(TNetEntryPoint& Entry, void* Module, const char* Name) {
    // The stub goes in first, so the entry is never left unset whether the module failed to load
    // or lacks the symbol.
    Entry = NotLinked;
    if (!Module) return;
    if (void* address = ::dlsym(Module, Name)) Entry = reinterpret_cast<TNetEntryPoint>(address);
}

}  // namespace

void TNetworkLibraries::TUnload::operator()(void* Module) const noexcept { ::dlclose(Module); }

TNetworkLibraries::TNetworkLibraries(const AnsiString& ServiceLibrary, const AnsiString& NetworkLibrary)
    : FService(Load(ServiceLibrary)), FNetwork(Load(NetworkLibrary)) {
    void* service = FService.get();
    Bind(FEntries.OpenSCManagerA, service, "OpenSCManagerA");
    Bind(FEntries.CloseServiceHandle, service, "CloseServiceHandle");
    Bind(FEntries.OpenServiceA, service, "OpenServiceA");
    Bind(FEntries.EnumServicesStatusA, service, "EnumServicesStatusA");
    Bind(FEntries.QueryServiceStatus, service, "QueryServiceStatus");
    Bind(FEntries.StartServiceA, service, "StartServiceA");
    Bind(FEntries.ControlService, service, "ControlService");
    void* network = FNetwork.get();
    Bind(FEntries.NetServerEnum, network, "NetServerEnum");
    Bind(FEntries.NetApiBufferFree, network, "NetApiBufferFree");
}

TNetworkLibraries::~TNetworkLibraries() = default;

const TNetworkEntryPoints& NetworkEntryPoints() {
    // Constructed once, thread-safely, on the first call; later calls return the same bound
    // entries.
    static const TNetworkLibraries libraries(SServiceLibrary, SNetworkLibrary);
    return libraries.Entries();
}

TCRNetManager::TCRNetManager() : FCachedServerList(rtl::Create<rtl::TStringList>()) {}

TCRNetManager::~TCRNetManager() { ClearCachedServerList(); }

void TCRNetManager::ClearCachedServerList() {
    std::lock_guard<std::mutex> guard(FLock);
    // Each object attached to a string is freed before Clear drops the pointers, since the list
    // owns them.
    for (int i = 0; i < FCachedServerList->Count(); ++i) rtl::TObject::Free(FCachedServerList->Objects(i));
    FCachedServerList->Clear();
}

TCRNetManager* CRNetManager() {
    static rtl::TOwnedPtr<TCRNetManager> manager(rtl::Create<TCRNetManager>());
    return manager.get();
}

}  // namespace daccess
