// A connection's type rules map field types through its provider's field-type map, as the
// statements it makes do.
#include <gtest/gtest.h>

#include "tests/components/test_provider.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

// Holds every text as wide text.
class TWideTextMap : public daccess::TDAFieldTypeMap {
public:
    store::TMemDataType GetDataType(db::TFieldType FieldType) const override {
        return FieldType == db::ftString ? store::mdtWideString : TDAFieldTypeMap::GetDataType(FieldType);
    }
};

class TWideTextProvider : public uptest::TSeveralTransactionsProvider {
    RTL_CLASS(TWideTextProvider, uptest::TSeveralTransactionsProvider)
public:
    explicit TWideTextProvider(rtl::TComponent* Owner) : uptest::TSeveralTransactionsProvider(Owner) {}
    const store::TFieldTypeMap& GetFieldTypeMapClass() override {
        static const TWideTextMap map;
        return map;
    }
};

TEST(UniConnectionTypeMap, TheRulesMapThroughTheProvidersMap) {
    UniProviders().RegisterProvider(TWideTextProvider::StaticClass());
    rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
    const store::TMemDataType plain = daccess::TDAFieldTypeMap::Instance().GetDataType(db::ftString);
    ASSERT_NE(plain, store::mdtWideString);
    // Without a provider the connection's own map answers.
    EXPECT_EQ(conn->DataTypeMap()->GetFieldType(db::ftString), plain);
    conn->SetProviderName("DBF");
    EXPECT_EQ(conn->DataTypeMap()->GetFieldType(db::ftString), store::mdtWideString);
    EXPECT_EQ(conn->DataTypeMap()->GetFieldType(db::ftInteger),
              daccess::TDAFieldTypeMap::Instance().GetDataType(db::ftInteger));
    conn.reset();
    UniProviders().UnRegisterProvider(TWideTextProvider::StaticClass());
}

}  // namespace
