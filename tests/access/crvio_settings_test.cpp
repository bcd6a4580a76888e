// The network settings a connection carries: copied field by field, compared with the proxy's.
#include <gtest/gtest.h>

#include "data/access/CRVio.h"

using namespace daccess;

namespace {

TEST(CRVioSettings, HttpOptionsCopyAndCompareEveryFieldWithTheProxys) {
    rtl::TOwnedPtr<THttpOptions> a(rtl::Create<THttpOptions>());
    a->Url = "http://h/tunnel";
    a->Username = "u";
    a->Password = "p";
    rtl::TOwnedPtr<TProxyOptions> proxy(rtl::Create<TProxyOptions>());
    EXPECT_EQ(proxy->Port, 0);
    proxy->Hostname = "px";
    proxy->Port = 3128;
    proxy->Username = "pu";
    proxy->Password = "pp";
    a->SetProxyOptions(proxy.get());
    // SetProxyOptions stores its own copy rather than the pointer it was given, yet that copy
    // still equals the proxy field by field.
    EXPECT_NE(a->ProxyOptions(), proxy.get());
    EXPECT_TRUE(a->ProxyOptions()->Equals(*proxy));

    rtl::TOwnedPtr<THttpOptions> b(rtl::Create<THttpOptions>());
    // A fresh options object has no URL, credentials or proxy values, so it cannot equal a until
    // Assign has copied them.
    EXPECT_FALSE(b->Equals(*a));
    b->Assign(a.get());
    EXPECT_TRUE(b->Equals(*a));
    EXPECT_EQ(b->ProxyOptions()->Hostname, "px");
    // Each proxy field counts.
    for (auto change : std::initializer_list<void (*)(TProxyOptions&)>{
             [](TProxyOptions& p) { p.Hostname = "other"; }, [](TProxyOptions& p) { p.Port = 1; },
             [](TProxyOptions& p) { p.Username = "other"; }, [](TProxyOptions& p) { p.Password = "other"; }}) {
        // Assigning from a before each change resets every field, so on each pass only the one
        // changed proxy field tells b from a.
        b->Assign(a.get());
        change(*b->ProxyOptions());
        EXPECT_FALSE(b->Equals(*a));
    }
}

}  // namespace
