// A record set whose rules are switched off takes the columns as the file declares them, even
// when its connection has rules that would fetch them in another type.
#include "data/sqlite/LiteDataTypeMapUni.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

TEST_F(LiteTest, DisabledRulesLeaveColumnsAsDeclaredDespiteTheConnectionsRules) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (i INTEGER, s SMALLINT, tx TEXT)");
    Exec(c, "INSERT INTO t VALUES (7, -3, 'abc')");
    // INTEGER as a 64-bit integer is a fetch path, TEXT as wide memo too, SMALLINT as text an
    // on-demand conversion.
    c->MapRules()->AddRule("", liteInteger, -1, -1, -1, -1, mdtInt64, -1, -1, false);
    c->MapRules()->AddRule("tx", 0, -1, -1, -1, -1, mdtWideMemo, -1, -1, false);
    c->MapRules()->AddRule("", liteSmallInt, -1, -1, -1, -1, mdtString, 10, -1, false);

    auto mapped = Query(c, "SELECT i, s, tx FROM t");
    mapped->Open();
    EXPECT_EQ(mapped->Fields()[0]->DataType, mdtInt64);
    EXPECT_EQ(mapped->Fields()[2]->DataType, mdtWideMemo);
    EXPECT_NE(static_cast<daccess::TCRFieldDesc*>(mapped->Fields()[1])->OnDemandConverter, nullptr);

    auto plain = Query(c, "SELECT i, s, tx FROM t");
    plain->MapRules()->SetEnabled(false);
    plain->Open();
    const TMemDataType declared[] = {mdtInt32, mdtInt16, mdtMemo};
    for (int f = 0; f < 3; ++f) {
        auto* fd = static_cast<daccess::TCRFieldDesc*>(plain->Fields()[f]);
        SCOPED_TRACE(rtl::WideToAnsi(fd->Name));
        EXPECT_EQ(fd->DataType, declared[f]);
        EXPECT_EQ(fd->MapRule, nullptr);
        EXPECT_EQ(fd->OnDemandConverter, nullptr);
    }
    auto rows = Rows(plain.get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsInteger(), 7);
    EXPECT_EQ(rows[0][1].AsInteger(), -3);
    EXPECT_EQ(rows[0][2].AsAnsiString(), "abc");
}

}  // namespace
