// The network entry points bound by name from the libraries that load, and stubs for the rest.
#include <gtest/gtest.h>

#include "data/access/CRNetManager.h"
#include "expect_raise.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

TEST(NetworkLibraries, ALoadedLibraryReplacesTheStubsOfTheNamesItExports) {
    // The test library exports OpenSCManagerA and NetApiBufferFree only.
    const TNetworkLibraries both(VELMORAT_NET_LIBRARY, VELMORAT_NET_LIBRARY);
    ASSERT_TRUE(both.ServiceLoaded());
    ASSERT_TRUE(both.NetworkLoaded());
    const TNetworkEntryPoints& e = both.Entries();
    EXPECT_EQ(e.OpenSCManagerA(), 17u);
    EXPECT_EQ(e.NetApiBufferFree(), 23u);
    for (TNetEntryPoint f : {e.CloseServiceHandle, e.OpenServiceA, e.EnumServicesStatusA, e.QueryServiceStatus,
                             e.StartServiceA, e.ControlService, e.NetServerEnum})
        ExpectMessage([&] { f(); }, "function is not linked");

    // Each name is looked up in its own library only, and a library that does not load binds nothing.
    const TNetworkLibraries serviceOnly(VELMORAT_NET_LIBRARY, "no-such-netapi.so");
    EXPECT_FALSE(serviceOnly.NetworkLoaded());
    EXPECT_EQ(serviceOnly.Entries().OpenSCManagerA(), 17u);
    ExpectMessage([&] { serviceOnly.Entries().NetApiBufferFree(); }, "function is not linked");
}

}  // namespace
