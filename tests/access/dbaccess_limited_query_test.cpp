// A query whose table list is followed directly by LIMIT: the keyword is no alias of the table,
// so the statements made from the table list stay valid.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/CRAccess_SQLInfo.h"
#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using LimitedQueryTest = writeback::WriteBackFixture;

// LIMIT, and the OFFSET after it, are not taken as the alias. The alias is empty for the bare
// table and "s" with or without AS.
TEST(LimitedQueryTables, LimitEndsTheTableList) {
    rtl::TOwnedPtr<TSQLInfo> info(rtl::Create<TSQLInfo>(&store::TSQLParser::StaticClass()));
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM sources LIMIT 3", ""},
        {"SELECT * FROM sources s LIMIT 3 OFFSET 1", "s"},
        {"SELECT * FROM sources AS s LIMIT 3", "s"},
    };
    for (const auto& [sql, alias] : cases) {
        TCRTablesInfo tables(TCRTableInfo::StaticClass());
        info->ParseTablesInfo(sql, &tables);
        ASSERT_EQ(tables.Count(), 1) << sql;
        EXPECT_EQ(tables.Items(0)->TableName(), "sources") << sql;
        EXPECT_EQ(tables.Items(0)->TableAlias(), alias) << sql;
    }
}

// RefreshRecord and Post build their statements from the parsed table list. The read-back checks
// that the edit reached row 2 in the file.
TEST_F(LimitedQueryTest, RefreshAndEditOfALimitedQuery) {
    TCustomDADataSet* ds = Watched("SELECT id, name FROM sources LIMIT 3");
    ds->SetKeyFields("id");
    ds->Open();
    ASSERT_TRUE(ds->Locate(u"id", Variant(2), {}));
    Conn->ExecSQL("UPDATE sources SET name = 'renamed' WHERE id = 2");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "renamed");
    ds->Edit();
    ds->FieldByName("name")->SetAsString("edited");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 2"), std::vector<std::string>{"edited"});
}

}  // namespace
