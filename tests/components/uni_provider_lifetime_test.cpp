// A connection named for a provider whose registered instance goes away or is replaced: it asks the
// registry again rather than keep using the instance it saw first.
#include <gtest/gtest.h>

#include "data/components/Uni.h"
#include "tests/components/test_provider.h"
#include "tests/support/error_message_fixture.h"

namespace {

using components::TUniConnection;
using components::UniProviders;
using uptest::TSeveralTransactionsProvider;

TEST(UniProviderLifetime, AConnectionFollowsTheRegistryAfterItsProviderIsUnregistered) {
    UniProviders().RegisterProvider(TSeveralTransactionsProvider::StaticClass());
    rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->SetProviderName("DBF");
    ASSERT_NE(conn->GetProvider(), nullptr);

    UniProviders().UnRegisterProvider(TSeveralTransactionsProvider::StaticClass());
    EXPECT_EQ(rtltest::MessageOf([&] { conn->Connect(); }),
              "DBF provider is not registered. You should add the DBFUniProvider unit to the uses clause of any unit "
              "in your project or place the TDBFUniProvider component on the form.");
    EXPECT_FALSE(conn->Connected());
    EXPECT_FALSE(conn->IsMultipleTransactionsSupported());

    UniProviders().RegisterProvider(TSeveralTransactionsProvider::StaticClass());
    // Registering again frees the instance registered before.
    UniProviders().RegisterProvider(TSeveralTransactionsProvider::StaticClass());
    EXPECT_EQ(conn->GetProvider(), UniProviders().GetProvider("DBF"));
    conn->Connect();
    EXPECT_TRUE(conn->Connected());
    EXPECT_TRUE(conn->IsMultipleTransactionsSupported());
    conn.reset();
    UniProviders().UnRegisterProvider(TSeveralTransactionsProvider::StaticClass());
}

}  // namespace
