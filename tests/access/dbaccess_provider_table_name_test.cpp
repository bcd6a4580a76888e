// The table a provider is told a closed dataset reads, for names as a statement may write them.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using ProviderTableNameTest = LiteDataSetFixture;

TEST_F(ProviderTableNameTest, ANeverOpenedStatementNamesTheTableAnOpenOneWould) {
    Conn->ExecSQL("CREATE TABLE \"old shelves\" (id INTEGER PRIMARY KEY, code TEXT)");
    struct Case {
        const char* SQL;
        const char* Table;
    };
    const Case cases[] = {
        {"SELECT * FROM sources", "sources"},
        {"SELECT *\r\nFROM /* the catalogue */\r\n\tsources\r\nWHERE kind = 1", "sources"},
        {"SELECT * FROM sources s, organisations o WHERE o.source_id = s.id", "sources"},
        {"SELECT * FROM main.sources", "main.sources"},
        // A quoted name keeps its blank.
        {"SELECT * FROM \"old shelves\" s WHERE s.id > 1", "\"old shelves\""},
        {"SELECT * FROM \"old shelves\"", "\"old shelves\""},
    };
    for (const Case& c : cases) {
        TCustomDADataSet* ds = Query(c.SQL);
        EXPECT_EQ(ds->ProviderTableName(), c.Table) << c.SQL;
    }
    TCustomDADataSet* open = Query("SELECT * FROM \"old shelves\"");
    open->Open();
    EXPECT_EQ(open->ProviderTableName(), "\"old shelves\"");
}

// A name quoted without need is the table's plain name, as an open dataset reports it, whether
// the dataset has a connection or not.
TEST_F(ProviderTableNameTest, ANeedlesslyQuotedNameIsThePlainName) {
    TCustomDADataSet* ds = Query("SELECT * FROM \"sources\" s");
    EXPECT_EQ(ds->ProviderTableName(), "sources");
    ds->Open();
    EXPECT_EQ(ds->ProviderTableName(), "sources");

    rtl::TOwnedPtr<TCustomDADataSet> loose(rtl::Create<TCustomDADataSet>(nullptr));
    loose->SetSQL("SELECT * FROM \"sources\" s");
    EXPECT_EQ(loose->ProviderTableName(), "sources");
    loose->SetUpdatingTable("\"organisations\"");
    EXPECT_EQ(loose->ProviderTableName(), "organisations");
    loose->SetUpdatingTable("\"old shelves\"");
    EXPECT_EQ(loose->ProviderTableName(), "\"old shelves\"");
}

}  // namespace
