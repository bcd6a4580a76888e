// The connection's table names where the server reports no schema for its tables although the
// connection has a current schema.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/support/fake_provider.h"
#include "tests/access/fake_da_connection.h"

using namespace daccess;

namespace {

// The metadata lists two tables with no schema, while the connection reports "main" as its current
// schema.
class TSchemaConnection : public fake::TFakeDAConnection {
    RTL_CLASS(TSchemaConnection, fake::TFakeDAConnection)
public:
    using TFakeDAConnection::TFakeDAConnection;
    // The object from the base is cast to the fake metadata type so its Tables list can be filled.
    TCRMetaData* CreateIMetaData() override {
        auto* meta = static_cast<fake::TFakeMetaData*>(TCustomDAConnection::CreateIMetaData());
        meta->Tables = {"sources", "my table"};
        return meta;
    }
    AnsiString GetCurrentSchema() override { return "main"; }
};

TEST(ConnectionNameLists, TablesWithoutASchemaAreNamedWithoutAPrefix) {
    rtl::TOwnedPtr<TSchemaConnection> conn(rtl::Create<TSchemaConnection>(nullptr));
    conn->SetLoginPrompt(false);
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all tables" : "local tables");
        conn->GetTableNames(list.get(), all);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->Strings(0), "sources");
        // The name with a space is returned in double quotes, and in neither mode does a name get
        // a "main." prefix.
        EXPECT_EQ(list->Strings(1), "\"my table\"");
    }
    // Listing names left no count on the connection.
    EXPECT_EQ(conn->ConnectCount(), 0);
}

}  // namespace
