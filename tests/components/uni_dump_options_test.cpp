// The dump component's option lines: they need the dump's connection and its provider, and every
// option of the dump processor is sent at each installation, its default when no line names it.
#include <gtest/gtest.h>

#include "data/components/Uni.h"
#include "data/components/UniDump.h"
#include "test_provider.h"
#include "tests/support/error_message_fixture.h"

using namespace components;
using rtl::AnsiString;
using rtl::Variant;
using rtltest::MessageOf;

namespace {

// Writes nothing; remembers the properties it is sent.
class TRecDumpProcessor : public TDADumpProcessor {
    // The test never gets a pointer to this processor, so `SetProp` writes every property sent
    // into the static log returned by `Sent`, and the test reads it there.
    RTL_CLASS(TRecDumpProcessor, TDADumpProcessor)
public:
    using TDADumpProcessor::TDADumpProcessor;
    void SetProp(int Prop, const Variant& Value) override { Sent().emplace_back(Prop, Value); }
    // Writes nothing, so a backup shows only the properties that were sent before it.
    void Backup(const AnsiString& /*Query*/) override {}
    static uptest::TPropLog& Sent() {
        // One log for all instances; the fixture's `SetUp` clears it so each test starts empty.
        static uptest::TPropLog log;
        return log;
    }
};

class TDumpOptionsProvider : public uptest::TSeveralTransactionsProvider {
    RTL_CLASS(TDumpOptionsProvider, uptest::TSeveralTransactionsProvider)
public:
    explicit TDumpOptionsProvider(rtl::TComponent* Owner) : TSeveralTransactionsProvider(Owner) {}
    // Makes this provider's dumps use the recording processor.
    const rtl::ClassRef& GetDumpProcessorClass() override { return TRecDumpProcessor::StaticClass(); }
    TOptionsList* GetDumpOptions() override {
        // Built on the first call and kept in `FDumpOptions`. It holds one option, Depth,
        // defaulting to 7, applying to `TRecDumpProcessor` and sent as property 5000.
        if (!FDumpOptions) {
            FDumpOptions.reset(NewOptionsList());
            FDumpOptions->AddOption(
                rtl::Adopt(new TIntegerOption("Depth", Variant(7), {&TRecDumpProcessor::StaticClass()}, 5000)));
        }
        return FDumpOptions.get();
    }
};

struct UniDumpOptionsTest : ::testing::Test {
    void SetUp() override {
        // Registered before the connection is given the provider name, which the "DBF." prefix on
        // the lines below shows this provider answers to.
        UniProviders().RegisterProvider(TDumpOptionsProvider::StaticClass());
        Conn.reset(rtl::Create<TUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->SetProviderName("DBF");
        Dump.reset(rtl::Create<TUniDump>(nullptr));
        TRecDumpProcessor::Sent().clear();
    }
    void TearDown() override {
        // Dump and connection are released before their provider is unregistered.
        Dump.reset();
        Conn.reset();
        UniProviders().UnRegisterProvider(TDumpOptionsProvider::StaticClass());
    }
    rtl::TOwnedPtr<TUniConnection> Conn;
    rtl::TOwnedPtr<TUniDump> Dump;
};

}  // namespace

TEST_F(UniDumpOptionsTest, AnUnprefixedLineNeedsTheDumpsConnectionAndItsProvider) {
    // With no connection, the line cannot be given a provider prefix, so `Add` throws.
    EXPECT_EQ(MessageOf([&] { Dump->SpecificOptions()->Add("Depth=1"); }), "Connection is not defined");
    rtl::TOwnedPtr<TUniConnection> unregistered(rtl::Create<TUniConnection>(nullptr));
    unregistered->SetProviderName("MySQL");
    Dump->SetConnection(unregistered.get());
    // An unregistered provider name fails the same way, with the registry's message.
    EXPECT_EQ(MessageOf([&] { Dump->SpecificOptions()->Add("Depth=1"); }),
              "MySQL provider is not registered. You should add the MySQLUniProvider unit to the uses clause of any "
              "unit in your project or place the TMySQLUniProvider component on the form.");
    // Both refused lines left the list empty.
    EXPECT_EQ(Dump->SpecificOptions()->Count(), 0);
    Dump->SetConnection(Conn.get());
    Dump->SpecificOptions()->Add("Depth=1");
    // The unprefixed line is stored under the connection's provider name.
    EXPECT_EQ(Dump->SpecificOptions()->Strings(0), "DBF.Depth=1");
    Dump->SetConnection(nullptr);
}

TEST_F(UniDumpOptionsTest, EveryBackupSendsTheOptionsValueOrItsDefault) {
    Dump->SetConnection(Conn.get());
    Dump->BackupQuery("SELECT 1");
    // With no line naming Depth, its default 7 is the only property sent.
    EXPECT_EQ(TRecDumpProcessor::Sent(), (uptest::TPropLog{{5000, Variant(7)}})) << "no line: the default";

    Dump->SpecificOptions()->Add("DBF.Depth= 3 ");
    Dump->BackupQuery("SELECT 1");
    // The spaces around " 3 " are dropped and the value reaches the processor as the integer 3.
    EXPECT_EQ(TRecDumpProcessor::Sent().back(), (std::pair<int, Variant>{5000, Variant(3)}));

    Dump->SpecificOptions()->Clear();
    Dump->BackupQuery("SELECT 1");
    // After the lines are cleared, the default 7 is sent again, so every backup sends each option
    // and not only those that changed.
    EXPECT_EQ(TRecDumpProcessor::Sent().back(), (std::pair<int, Variant>{5000, Variant(7)}));
    Dump->SetConnection(nullptr);
}
