#include <gtest/gtest.h>

#include "data/components/Uni.h"
#include "data/components/UniConsts.h"
#include "test_provider.h"
#include "tests/support/error_message_fixture.h"

using namespace components;

using rtltest::MessageOf;

// A connection that named its provider before the provider's class was registered again, or
// taken away, must reach the instance in the registry now, never the one that was freed.
TEST(ProviderReregistration, ConnectionFollowsTheRegistryInstance) {
    UniProviders().RegisterProvider(uptest::TDBFProvider::StaticClass());
    rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
    conn->SetProviderName("DBF");
    ASSERT_EQ(conn->GetProvider(), UniProviders().GetProvider("DBF"));
    EXPECT_EQ(conn->GetProvider()->ProviderName(), "DBF");

    UniProviders().RegisterProvider(uptest::TDBFProvider::StaticClass());
    TUniProvider* again = UniProviders().GetProvider("DBF");
    EXPECT_EQ(conn->GetProvider(), again);
    EXPECT_EQ(conn->GetProvider()->ProviderName(), "DBF");

    UniProviders().UnRegisterProvider(uptest::TDBFProvider::StaticClass());
    EXPECT_EQ(MessageOf([&] { conn->GetProvider(); }),
              "DBF provider is not registered. You should add the DBFUniProvider unit to the uses clause of any "
              "unit in your project or place the TDBFUniProvider component on the form.");

    UniProviders().RegisterProvider(uptest::TDBFProvider::StaticClass());
    EXPECT_EQ(conn->GetProvider(), UniProviders().GetProvider("DBF"));
    conn.reset();
    UniProviders().UnRegisterProvider(uptest::TDBFProvider::StaticClass());
}
