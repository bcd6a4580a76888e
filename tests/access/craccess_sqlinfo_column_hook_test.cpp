// A dialect that reads more after a column name through the select-list hook: what the hook takes
// is not part of the item, and what it leaves is read on as usual.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/CRAccess_SQLInfo.h"

using namespace daccess;

namespace {

// Column names may carry a "::type" cast.
class TCastDialect : public TSQLInfo {
    RTL_CLASS(TCastDialect, TSQLInfo)
public:
    using TSQLInfo::TSQLInfo;
    std::vector<AnsiString> Seen;
    void ParseExtColumnName(store::TParser* Parser, int& Code, AnsiString& St) override {
        Seen.push_back(St);
        if (St != ":") return;
        Code = Parser->GetNext(St);  // the second ':'
        Code = Parser->GetNext(St);  // the type
        Code = Parser->GetNext(St);
    }
};

TEST(SQLInfoColumnHook, TheHookSeesTheLexemeAfterEachNameAndMayTakeIt) {
    TCastDialect info(&store::TSQLParser::StaticClass());
    TColumnsInfo columns;
    info.ParseColumnsInfo("SELECT a::int AS x, t.b, c::text FROM t", &columns);
    EXPECT_EQ(info.Seen, (std::vector<AnsiString>{":", ",", ":"}));
    ASSERT_EQ(columns.Count(), 3);
    struct Expected {
        const char* name;
        const char* table;
        const char* alias;
    };
    const Expected expected[] = {{"a", "", "x"}, {"b", "t", ""}, {"c", "", ""}};
    for (int i = 0; i < columns.Count(); ++i) {
        EXPECT_EQ(columns.Items(i)->Name, expected[i].name) << i;
        EXPECT_EQ(columns.Items(i)->Table, expected[i].table) << i;
        EXPECT_EQ(columns.Items(i)->Alias, expected[i].alias) << i;
        EXPECT_TRUE(columns.Items(i)->Expr.empty()) << i;
    }
}

}  // namespace
