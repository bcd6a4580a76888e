// The layer's access to the system's service-control and network-server functions: each entry
// point is bound from its library by name, and stays a stub that raises "function is not linked"
// where the library or the name is missing (on this platform neither library exists).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/rtl/Classes.h"

namespace daccess {

using rtl::AnsiString;

inline constexpr const char* SFunctionIsNotLinked = "function is not linked";
inline constexpr const char* SServiceLibrary = "advapi32.dll";
inline constexpr const char* SNetworkLibrary = "netapi32.dll";

// Every entry point has this shape here; nothing in the system calls them.
using TNetEntryPoint = uint32_t (*)(...);

struct TNetworkEntryPoints {
    TNetEntryPoint OpenSCManagerA;
    TNetEntryPoint CloseServiceHandle;
    TNetEntryPoint OpenServiceA;
    TNetEntryPoint EnumServicesStatusA;
    TNetEntryPoint QueryServiceStatus;
    TNetEntryPoint StartServiceA;
    TNetEntryPoint ControlService;
    TNetEntryPoint NetServerEnum;
    TNetEntryPoint NetApiBufferFree;
};

// Two loaded libraries and the entry points bound from them: each entry is the export of its name
// from its library, else the stub. Freeing it frees the libraries.
class TNetworkLibraries {
public:
    TNetworkLibraries(const AnsiString& ServiceLibrary, const AnsiString& NetworkLibrary);
    ~TNetworkLibraries();
    TNetworkLibraries(const TNetworkLibraries&) = delete;
    TNetworkLibraries& operator=(const TNetworkLibraries&) = delete;

    const TNetworkEntryPoints& Entries() const noexcept { return FEntries; }
    bool ServiceLoaded() const noexcept { return FService != nullptr; }
    bool NetworkLoaded() const noexcept { return FNetwork != nullptr; }

private:
    struct TUnload {
        void operator()(void* Module) const noexcept;
    };
    std::unique_ptr<void, TUnload> FService;
    std::unique_ptr<void, TUnload> FNetwork;
    TNetworkEntryPoints FEntries;
};

// The process's entry points, bound from SServiceLibrary and SNetworkLibrary on first use; the
// libraries are freed when the process ends.
const TNetworkEntryPoints& NetworkEntryPoints();

// Holds the servers found on the network, with objects it owns.
class TCRNetManager : public rtl::TObject {
    RTL_CLASS(TCRNetManager, rtl::TObject)
public:
    TCRNetManager();
    ~TCRNetManager() override;

    std::mutex& Lock() noexcept { return FLock; }
    rtl::TStringList* CachedServerList() const noexcept { return FCachedServerList.get(); }
    // Frees the cached list's objects and empties it.
    void ClearCachedServerList();

private:
    std::mutex FLock;
    rtl::TOwnedPtr<rtl::TStringList> FCachedServerList;
};

// The layer's one network manager.
TCRNetManager* CRNetManager();

}  // namespace daccess
