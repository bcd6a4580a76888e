// The key that pooled connections are found by: every value takes part in equality, and a copy
// carries every value.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/CRConnectionPool.h"

using namespace daccess;

namespace {

// This handler never connects. As a key value, only its pointer matters.
class TNullIOHandler : public TCRIOHandler {
public:
    using TCRIOHandler::TCRIOHandler;
    void* Connect(const AnsiString&, int) override { return nullptr; }
};

}  // namespace

// For each value, only that value is changed on b. The two keys must then differ in both
// directions, and after Assign they must be equal again.
TEST(PoolKeyFields, EveryValueTakesPartInEqualityAndInACopy) {
    rtl::TOwnedPtr<TNullIOHandler> handler(rtl::Create<TNullIOHandler>(nullptr));
    const std::pair<const char*, std::function<void(TCRConnectionParameters&)>> changes[] = {
        {"MinPoolSize", [](TCRConnectionParameters& p) { p.MinPoolSize = 1; }},
        {"MaxPoolSize", [](TCRConnectionParameters& p) { p.MaxPoolSize = 99; }},
        {"ConnectionLifeTime", [](TCRConnectionParameters& p) { p.ConnectionLifeTime = 60; }},
        {"Validate", [](TCRConnectionParameters& p) { p.Validate = true; }},
        {"IOHandler", [&](TCRConnectionParameters& p) { p.IOHandler = handler.get(); }},
        {"Username", [](TCRConnectionParameters& p) { p.Username = "other"; }},
        {"Server", [](TCRConnectionParameters& p) { p.Server = "other"; }},
        {"Password", [](TCRConnectionParameters& p) { p.Password = "other"; }},
        {"HttpOptions", [](TCRConnectionParameters& p) { p.HttpOptions()->ProxyOptions()->Port = 8080; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Both keys start from defaults each round, so the single change is the only difference.
        TCRConnectionParameters a, b;
        change(b);
        EXPECT_FALSE(a.Equals(&b));
        EXPECT_FALSE(b.Equals(&a));
        a.Assign(&b);
        EXPECT_TRUE(a.Equals(&b));
    }

    // The error hook is no part of the key, yet a copy carries it.
    TCRConnectionParameters a, b;
    int called = 0;
    b.OnError = [&](rtl::Exception*, bool*, TConnLostCause&, int, bool&, bool&) { ++called; };
    EXPECT_TRUE(a.Equals(&b));
    a.Assign(&b);
    ASSERT_TRUE(static_cast<bool>(a.OnError));
    TConnLostCause cause{};
    bool fail = false, reconnect = false;
    a.OnError(nullptr, nullptr, cause, 0, fail, reconnect);
    EXPECT_EQ(called, 1);
}
