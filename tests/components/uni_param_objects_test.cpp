// Large-object parameter values of the universal statement: which types hold a wrapper, what the
// provider makes of it, and what is refused without a provider.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniParamObjectsTest : public UniFixture {};

// Each type either holds a wrapper made at once or nothing; the SQLite provider makes its own
// compressed blob for the memo and blob types and refuses the server large objects and cursors.
TEST_F(UniParamObjectsTest, EachTypeHoldsItsWrapperAndTheProviderMakesTheNativeObject) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("SELECT :p");
    TUniParam* p = sql->Params()->Items(0);
    struct Case {
        db::TFieldType type;
        const char* wrapper;  // null: no object
        bool blob;
        const char* native;  // the provider's class, or the error asking for it raises
    };
    const std::vector<Case> cases = {
        {db::ftMemo, "TUniBlob", true, "TCompressedBlob"},
        {db::ftWideMemo, "TUniBlob", true, "TCompressedBlob"},
        {db::ftBlob, "TUniBlob", true, "TCompressedBlob"},
        {db::ftOraBlob, "TUniBlob", true, "Unknown data type"},
        {db::ftOraClob, "TUniBlob", true, "Unknown data type"},
        {db::ftCursor, "TUniCursor", false, "Unknown data type"},
        {db::ftADT, nullptr, false, nullptr},
        {db::ftArray, nullptr, false, nullptr},
        {db::ftInteger, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        p->SetDataType(c.type);
        EXPECT_EQ(p->IsBlob(), c.blob);
        EXPECT_EQ(p->IsObjectDataType(), c.wrapper != nullptr || c.type == db::ftADT || c.type == db::ftArray);
        if (!c.wrapper) {
            EXPECT_EQ(p->HeldObject(), nullptr);
            continue;
        }
        ASSERT_NE(p->HeldObject(), nullptr);
        EXPECT_STREQ(p->HeldObject()->ClassName(), c.wrapper);
        const std::string error = MessageOf([&] { (void)p->GetParamObject(); });
        if (!error.empty()) {
            EXPECT_EQ(error, c.native);
            continue;
        }
        store::TSharedObject* native = p->GetParamObject();
        ASSERT_NE(native, nullptr);
        EXPECT_STREQ(native->ClassName(), c.native);
        EXPECT_EQ(p->GetParamObject(), native) << "asked again, the same object";
        EXPECT_EQ(static_cast<store::TBlob*>(native)->IsUnicode(), c.type == db::ftWideMemo);
    }
}

// Without a statement, a connection or a provider there is nothing to make the native object with.
TEST_F(UniParamObjectsTest, ANativeObjectNeedsTheStatementsConnectionAndProvider) {
    TUniParams loose;
    auto* alone = static_cast<TUniParam*>(loose.Add());
    alone->SetAsMemo("text");
    EXPECT_EQ(MessageOf([&] { (void)alone->GetParamObject(); }), "Connection is not defined");

    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetSQL("SELECT :p");
    TUniParam* p = sql->Params()->Items(0);
    p->SetAsMemo("text");
    EXPECT_EQ(MessageOf([&] { (void)p->GetParamObject(); }), "Connection is not defined");

    rtl::TOwnedPtr<TUniConnection> bare(rtl::Create<TUniConnection>(nullptr));
    sql->SetConnection(bare.get());
    EXPECT_EQ(MessageOf([&] { (void)p->GetParamObject(); }), "Connection is not defined");
    // The value stays in the wrapper for when a provider is known.
    EXPECT_EQ(p->AsString(), "text");
    sql->SetConnection(Conn.get());
    auto* native = dynamic_cast<store::TBlob*>(p->GetParamObject());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetAsAnsiString(), "text");
}

// A native blob or cursor the provider did not make is let go for one of its own; the wrappers
// pass a disconnect on to whatever native object they hold.
TEST_F(UniParamObjectsTest, AForeignNativeObjectIsReplacedAndDisconnectsReachTheNativeOne) {
    struct TCountingBlob : store::TBlob {
        int Disconnects = 0;
        void Disconnect() override { ++Disconnects; }
    };
    struct TCountingCursor : daccess::TCRCursor {
        int Disconnects = 0;
        bool NativeCheck() override { return true; }
        void Disconnect() override { ++Disconnects; }
    };
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("SELECT :p");
    TUniParam* p = sql->Params()->Items(0);
    p->SetDataType(db::ftWideMemo);
    p->SetAsWideString(u"фонд");
    auto* wrapper = dynamic_cast<TUniBlob*>(p->HeldObject());
    ASSERT_NE(wrapper, nullptr);
    auto foreign = rtl::TSharedRef<store::TBlob>::Adopt(store::CreateSharedObject<TCountingBlob>());
    wrapper->SetNativeBlob(foreign);
    wrapper->Disconnect();
    EXPECT_EQ(static_cast<TCountingBlob*>(foreign.get())->Disconnects, 1);
    ASSERT_EQ(foreign->RefCount(), 2);

    auto* native = dynamic_cast<store::TBlob*>(p->GetParamObject());
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->ClassName(), "TCompressedBlob");
    EXPECT_EQ(wrapper->NativeBlob(), native);
    EXPECT_EQ(foreign->RefCount(), 1) << "the wrapper let go of the foreign blob";
    EXPECT_EQ(native->RefCount(), 1) << "held once, by the wrapper";
    EXPECT_TRUE(native->IsUnicode());
    EXPECT_EQ(native->GetAsWideString(), u"фонд");

    auto counting = rtl::TSharedRef<daccess::TCRCursor>::Adopt(store::CreateSharedObject<TCountingCursor>());
    auto* countingCursor = static_cast<TCountingCursor*>(counting.get());
    {
        auto wrapped = rtl::TSharedRef<TUniCursor>::Adopt(store::CreateSharedObject<TUniCursor>());
        wrapped->Disconnect();  // nothing to pass on yet
        EXPECT_FALSE(wrapped->NativeCheck());
        wrapped->SetNativeCursor(counting);
        wrapped->Disconnect();
        EXPECT_EQ(countingCursor->Disconnects, 1);
        EXPECT_TRUE(wrapped->NativeCheck());
        EXPECT_EQ(counting->RefCount(), 2);
    }
    EXPECT_EQ(counting->RefCount(), 1) << "the wrapper's reference went with it";
}

// A transaction component of the native kind takes its transaction class from the default
// connection's provider, and cannot without one; a distributed one keeps the base's class.
TEST_F(UniParamObjectsTest, ANativeTransactionClassNeedsADefaultConnection) {
    rtl::TOwnedPtr<TUniTransaction> tr(rtl::Create<TUniTransaction>(nullptr));
    EXPECT_EQ(MessageOf([&] { (void)tr->GetITransactionClass(); }), "Connection is not defined");
    tr->SetDefaultConnection(Conn.get());
    EXPECT_EQ(&tr->GetITransactionClass(), &Conn->GetProvider()->GetTransactionClass());
    // A distributed transaction is not the provider's.
    tr->SetTransactionType(daccess::ttMTS);
    EXPECT_EQ(&tr->GetITransactionClass(), &daccess::TMTSTransaction::StaticClass());
}

}  // namespace
