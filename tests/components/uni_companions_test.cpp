// The metadata dataset's hold on the transaction it was opened in, and cursor parameter values
// whose provider object is made by the provider.
#include <gtest/gtest.h>

#include "data/components/UniSQLMonitor.h"
#include "tests/components/test_provider.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

// A provider cursor, as a provider with cursor parameters hands them out.
class TProviderCursor : public daccess::TCRCursor {
public:
    const char* ClassName() const noexcept override { return "TProviderCursor"; }
    bool NativeCheck() override { return true; }
};

store::TSharedObject* NewProviderCursor() { return store::CreateSharedObject<TProviderCursor>(); }

// A provider whose connections run several transactions at once and whose parameters take cursors.
class TCursorProvider : public uptest::TSeveralTransactionsProvider {
    RTL_CLASS(TCursorProvider, uptest::TSeveralTransactionsProvider)
public:
    explicit TCursorProvider(rtl::TComponent* Owner) : uptest::TSeveralTransactionsProvider(Owner) {}
    const TParamObjectClass& GetParamObjectClass(db::TFieldType DataType) override {
        static const TParamObjectClass cursor{"TProviderCursor", &NewProviderCursor};
        return DataType == db::ftCursor ? cursor : TUniProvider::GetParamObjectClass(DataType);
    }
};

class UniCompanionsTest : public UniFixture {
protected:
    void SetUp() override {
        UniFixture::SetUp();
        UniProviders().RegisterProvider(TCursorProvider::StaticClass());
        Several.reset(rtl::Create<TUniConnection>(nullptr));
        Several->SetLoginPrompt(false);
        Several->SetProviderName("DBF");
        Several->Connect();
        auto* fakeConn = dynamic_cast<fake::TFakeConnection*>(Several->IConnection());
        ASSERT_NE(fakeConn, nullptr);
    }
    void TearDown() override {
        Several.reset();
        UniProviders().UnRegisterProvider(TCursorProvider::StaticClass());
        UniFixture::TearDown();
    }
    rtl::TOwnedPtr<TUniConnection> Several;
};

// Where the connection runs several transactions, another transaction given to an open metadata
// dataset ends its work in the one it was opened in; the same one leaves it open.
TEST_F(UniCompanionsTest, TheMetadataDatasetKeepsItsTransactionUntilAnotherIsGiven) {
    rtl::TOwnedPtr<TUniTransaction> first(rtl::Create<TUniTransaction>(nullptr));
    first->SetDefaultConnection(Several.get());
    rtl::TOwnedPtr<TUniTransaction> second(rtl::Create<TUniTransaction>(nullptr));
    second->SetDefaultConnection(Several.get());
    rtl::TOwnedPtr<ZOroReruRure> meta(rtl::Create<ZOroReruRure>(nullptr));
    meta->SetConnection(Several.get());
    meta->SetTransaction(first.get());
    meta->SetMetaDataKind("Tables");

    meta->Open();
    EXPECT_EQ(meta->PinnedTransaction(), first.get());
    EXPECT_EQ(meta->UsedTransaction(), first.get());
    meta->SetTransaction(first.get());
    EXPECT_TRUE(meta->Active());
    EXPECT_EQ(meta->PinnedTransaction(), first.get());

    meta->SetTransaction(second.get());
    EXPECT_FALSE(meta->Active());
    EXPECT_EQ(meta->PinnedTransaction(), nullptr);
    EXPECT_EQ(meta->Transaction(), second.get());
    meta->Open();
    EXPECT_EQ(meta->PinnedTransaction(), second.get());
    meta->Close();
    EXPECT_EQ(meta->PinnedTransaction(), nullptr);
    // A closed dataset takes another transaction as a setting only.
    meta->SetTransaction(first.get());
    EXPECT_EQ(meta->Transaction(), first.get());
    EXPECT_FALSE(meta->Active());
}

// SQLite runs one transaction: an open metadata dataset stays open whatever transaction it is given.
TEST_F(UniCompanionsTest, OnOneTransactionAnotherTransactionLeavesTheMetadataDatasetOpen) {
    rtl::TOwnedPtr<TUniTransaction> other(rtl::Create<TUniTransaction>(nullptr));
    other->SetDefaultConnection(Conn.get());
    rtl::TOwnedPtr<ZOroReruRure> meta(rtl::Create<ZOroReruRure>(nullptr));
    meta->SetConnection(Conn.get());
    meta->SetMetaDataKind("Tables");
    meta->Open();
    daccess::TDATransaction* pinned = meta->PinnedTransaction();
    EXPECT_NE(pinned, nullptr);
    meta->SetTransaction(other.get());
    EXPECT_TRUE(meta->Active());
    EXPECT_EQ(meta->PinnedTransaction(), pinned);
    EXPECT_GE(meta->RecordCount(), 3);
}

// A cursor parameter's provider object comes from the provider: made once and kept in the
// wrapper, or refused by a provider that has none.
TEST_F(UniCompanionsTest, ACursorParameterGetsItsObjectFromTheProvider) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Several.get());
    sql->SetSQL("SELECT :c");
    TUniParam* p = sql->Params()->Items(0);
    p->SetDataType(db::ftCursor);
    auto* wrapper = dynamic_cast<TUniCursor*>(p->HeldObject());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_FALSE(wrapper->NativeCheck()) << "no native cursor yet";
    store::TSharedObject* native = p->GetParamObject();
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->ClassName(), "TProviderCursor");
    EXPECT_EQ(native, wrapper->NativeCursor());
    EXPECT_EQ(p->GetParamObject(), native) << "asked again, the same object";
    EXPECT_TRUE(wrapper->NativeCheck()) << "the native cursor's answer";

    // A native cursor of another class is replaced by the provider's.
    wrapper->SetNativeCursor(rtl::TSharedRef<daccess::TCRCursor>::Adopt(store::CreateSharedObject<TUniCursor>()));
    EXPECT_STREQ(p->GetParamObject()->ClassName(), "TProviderCursor");

    rtl::TOwnedPtr<TUniSQL> lite(rtl::Create<TUniSQL>(nullptr));
    lite->SetConnection(Conn.get());
    lite->SetSQL("SELECT :c");
    TUniParam* q = lite->Params()->Items(0);
    q->SetDataType(db::ftCursor);
    ASSERT_NE(dynamic_cast<TUniCursor*>(q->HeldObject()), nullptr);
    EXPECT_EQ(MessageOf([&] { (void)q->GetParamObject(); }), "Unknown data type");
}

// A transaction component's work is traced by the universal components' monitor, not the base's.
TEST_F(UniCompanionsTest, TheUniversalMonitorTracesATransactionComponent) {
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    owner->SetComponentStateFlag(rtl::csLoading, true);
    auto* monitor = rtl::Create<TUniSQLMonitor>(owner.get());
    owner->SetComponentStateFlag(rtl::csLoading, false);
    monitor->SetOptions({});
    monitor->SetActive(true);
    std::vector<AnsiString> texts;
    monitor->OnSQL = [&texts](rtl::TObject*, const AnsiString& Text, daccess::TDATraceFlag) { texts.push_back(Text); };

    rtl::TOwnedPtr<TUniTransaction> tr(rtl::Create<TUniTransaction>(nullptr));
    tr->SetDefaultConnection(Conn.get());
    Conn->Connect();
    tr->StartTransaction();
    tr->Commit();
    bool started = false, committed = false;
    for (const AnsiString& t : texts) {
        started = started || t.starts_with("Start");
        committed = committed || t.starts_with("Commit");
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(committed);
}

}  // namespace
