// How the universal connection sets up and closes its provider connection: what the new provider
// connection is sent and in which order, a database name changed on an open connection whose
// provider can switch databases, and provider errors met while closing.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/components/Uni.h"
#include "tests/components/test_provider.h"
#include "tests/support/error_message_fixture.h"

namespace {

using namespace components;
using rtl::AnsiString;
using rtl::Variant;

// Records every property it is sent; can be told to fail when it is closed.
class TClosingConnection : public uptest::TRecConnection {
    RTL_CLASS(TClosingConnection, uptest::TRecConnection)
public:
    void Disconnect() override {
        if (FailClose) {
            daccess::EDAError e(77, "cannot close");
            e.SetComponent(Component());
            throw e;
        }
        TRecConnection::Disconnect();
    }
    bool FailClose = false;
};

// A server-like provider: takes a database name and a port. Its option lines name the exact class
// of the recording connection, so they reach the provider connection too.
template <class TConn>
class TSettingsProvider : public uptest::TSeveralTransactionsProvider {
    RTL_CLASS(TSettingsProvider, uptest::TSeveralTransactionsProvider)
public:
    explicit TSettingsProvider(rtl::TComponent* Owner) : TSeveralTransactionsProvider(Owner) {}
    bool IsDatabaseSupported() override { return true; }
    bool IsPortSupported() override { return true; }
    const daccess::TCRConnectionClass& GetConnectionClass() override { return TConn::StaticClass(); }
};

template <class TProvider>
struct ProviderSteps : ::testing::Test {
    void SetUp() override {
        UniProviders().RegisterProvider(TProvider::StaticClass());
        Conn.reset(rtl::Create<TUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->SetProviderName("DBF");
    }
    void TearDown() override {
        Conn.reset();
        UniProviders().UnRegisterProvider(TProvider::StaticClass());
    }
    rtl::TOwnedPtr<TUniConnection> Conn;
};

using RecordingSteps = ProviderSteps<TSettingsProvider<uptest::TRecConnection>>;
using ClosingSteps = ProviderSteps<TSettingsProvider<TClosingConnection>>;

// Where a property was first sent, and with what; -1 when never.
std::pair<int, Variant> FirstSent(const uptest::TPropLog& Log, int Prop) {
    for (size_t i = 0; i < Log.size(); ++i)
        if (Log[i].first == Prop) return {static_cast<int>(i), Log[i].second};
    return {-1, Variant()};
}

TEST_F(RecordingSteps, ANewProviderConnectionGetsWhereToConnectThenTheOptionsThenTheLines) {
    Conn->SetDatabase(" archive ");
    Conn->SetPort(5433);
    Conn->Options()->SetEnableBCD(true);
    Conn->SpecificOptions()->Add("DBF.BusyTimeout=9");
    Conn->Connect();
    auto* provider = dynamic_cast<uptest::TRecConnection*>(Conn->IConnection());
    ASSERT_NE(provider, nullptr);
    const uptest::TPropLog& log = provider->Log;

    struct Step {
        int Prop;
        Variant Value;
    };
    // In the order they must arrive.
    const Step steps[] = {
        {daccess::pidDatabase, Variant(AnsiString("archive"))},
        {daccess::pidPort, Variant(5433)},
        {daccess::pidDisconnectedMode, Variant(false)},
        {daccess::pidEnableBCD, Variant(true)},
        {daccess::pidEnableFMTBCD, Variant(false)},
    };
    int previous = -1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Prop);
        const auto [at, value] = FirstSent(log, s.Prop);
        ASSERT_GT(at, previous);
        EXPECT_EQ(value, s.Value);
        previous = at;
    }
    // Every option of the provider follows, the named one with its line's value.
    TOptionsList* options = Conn->GetProvider()->GetConnectionOptions();
    for (int i = 0; i < options->Count(); ++i) {
        SCOPED_TRACE(options->Option(i)->OptionName());
        EXPECT_GT(FirstSent(log, options->Option(i)->PropertyId()).first, previous);
    }
    EXPECT_EQ(FirstSent(log, options->FindOption("BusyTimeout")->PropertyId()).second, Variant(9));
    EXPECT_TRUE(Conn->Connected());
}

TEST_F(RecordingSteps, AProviderThatSwitchesDatabasesStaysOpenAndIsToldTheNewName) {
    Conn->SetDatabase("first");
    Conn->Connect();
    auto* provider = dynamic_cast<uptest::TRecConnection*>(Conn->IConnection());
    ASSERT_NE(provider, nullptr);
    Conn->SetDatabase("second ");
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->Database(), "second");
    EXPECT_EQ(provider->Log.back(), std::make_pair(daccess::pidDatabase, Variant(AnsiString("second"))));
}

TEST_F(ClosingSteps, AProviderErrorWhileClosingReachesTheCallerAsAUniError) {
    Conn->Connect();
    auto* provider = dynamic_cast<TClosingConnection*>(Conn->IConnection());
    ASSERT_NE(provider, nullptr);
    provider->FailClose = true;
    try {
        Conn->Disconnect();
        ADD_FAILURE() << "closed";
    } catch (const EUniError& e) {
        EXPECT_EQ(e.Message(), "cannot close");
        EXPECT_EQ(e.ErrorCode(), 77);
        EXPECT_EQ(e.Component(), Conn.get());
        ASSERT_NE(e.InnerError(), nullptr);
        EXPECT_STREQ(e.InnerError()->ClassName(), "EDAError");
    }
    provider->FailClose = false;
    Conn->Disconnect();
    EXPECT_FALSE(Conn->Connected());
}

}  // namespace
