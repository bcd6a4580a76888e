// A NUMERIC column read as BCD keeps every digit the engine stored: whole numbers are scaled
// in integers, so no digit goes through a double's 53 bits.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

TEST_F(LiteTest, BCDReadOfAWholeNumberKeepsEveryDigit) {
    TSQLiteConnection* c = Open();
    c->SetProp(daccess::pidEnableBCD, Variant(true));
    Exec(c, "CREATE TABLE t (k INTEGER PRIMARY KEY, n NUMERIC(18,4))");
    // Beyond 2^53 once scaled: a double would round away the last digits.
    const int64_t whole[] = {99999999999999, -123456789012345, 922337203685477, -922337203685477, 7, 0};
    for (int64_t v : whole) Exec(c, "INSERT INTO t (n) VALUES (" + rtl::IntToStr(v) + ")");
    Exec(c, "INSERT INTO t (n) VALUES (12.3456)");
    auto rs = Query(c, "SELECT n, typeof(n) FROM t ORDER BY k");
    rs->Open();
    ASSERT_EQ(rs->Fields()[0]->DataType, mdtBCD);
    const auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), std::size(whole) + 1);
    for (size_t i = 0; i < std::size(whole); ++i) {
        SCOPED_TRACE(whole[i]);
        ASSERT_EQ(rows[i][1].AsAnsiString(), "integer");
        EXPECT_EQ(rows[i][0].AsCurrency().Value, whole[i] * 10000);
    }
    EXPECT_EQ(rows.back()[0].AsCurrency().Value, 123456);

    // One more and the scaled value has no 64-bit form: refused, not wrapped.
    Exec(c, "INSERT INTO t (n) VALUES (922337203685478)");
    auto over = Query(c, "SELECT n FROM t");
    EXPECT_EQ(MessageOf([&] { over->Open(); }),
              "Field: n\r\n" + rtl::Format(SValueOutOfRange, {AnsiString("922337203685478")}));
}

}  // namespace
