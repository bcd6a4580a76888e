// A table's declared column types as the record set describes them from a database file, and
// mapping rules written on SQLite's type codes taking effect on what is fetched.
#include "data/sqlite/LiteDataTypeMapUni.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

TEST_F(LiteTest, DeclaredTypesAreDescribedByTheirCodesAndSizes) {
    TSQLiteConnection* c = Open();
    Exec(c,
         "CREATE TABLE t (s SMALLINT, n NUMERIC(10, 2), d DECIMAL(8), v VARCHAR (20), tx text, ts TIMESTAMP,"
         " i8 INT8, dp DOUBLE PRECISION, dt2 DATETIME2, odd VARCHAR(1.5))");
    Exec(c, "INSERT INTO t VALUES (7, 12.75, 3, 'abc', 'long', '2024-03-15 10:00:00', 5, 0.5, 'q', 'z')");
    auto rs = Query(c, "SELECT t.*, s + 1 FROM t");
    rs->Open();
    struct TCase {
        uint16_t Code;
        int32_t Length, Scale;
    } expected[] = {{liteSmallInt, -1, -1}, {liteNumeric, 10, 2},    {liteDecimal, 8, -1},  {liteVarChar, 20, -1},
                    {liteText, -1, -1},     {liteTimestamp, -1, -1}, {liteUBigInt, -1, -1}, {liteDouble, -1, -1},
                    {liteUnknown, -1, -1},  {liteVarChar, -1, -1},   {liteInteger, -1, -1}};
    ASSERT_EQ(rs->FieldCount(), 11);
    for (int f = 0; f < 11; ++f) {
        auto* fd = static_cast<daccess::TCRFieldDesc*>(rs->Fields()[f]);
        SCOPED_TRACE(rtl::WideToAnsi(fd->Name));
        EXPECT_EQ(fd->DBType, expected[f].Code);
        if (f == 10) break;  // an expression has a code only, from the value's storage class
        EXPECT_EQ(fd->DBLength, expected[f].Length);
        EXPECT_EQ(fd->DBScale, expected[f].Scale);
    }
}

TEST_F(LiteTest, RulesOnSQLiteTypesChooseWhatTheColumnsAreFetchedAs) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (s SMALLINT, b BIGINT, n NUMERIC(10,2), tx TEXT, m NUMERIC(10, 0))");
    Exec(c, "INSERT INTO t VALUES (-12, 1099511627776, 12.75, 'abc', 4)");
    auto rs = Query(c, "SELECT s, b, n, tx, m FROM t");
    rs->MapRules()->AddRule("", liteSmallInt, -1, -1, -1, -1, mdtInt64, -1, -1, false);
    rs->MapRules()->AddRule("", liteBigInt, -1, -1, -1, -1, mdtInt32, -1, -1, false);
    rs->MapRules()->AddRule("", liteNumeric, -1, -1, -1, -1, mdtBCD, -1, -1, false);
    rs->MapRules()->AddRule("", liteText, -1, -1, -1, -1, mdtString, -1, -1, false);
    rs->Open();
    // Each is held as the type the path for its code stores; a NUMERIC declared without fraction
    // digits has no path to BCD and is held as it would be without the rule.
    const TMemDataType held[] = {mdtInt16, mdtInt64, mdtBCD, mdtMemo, mdtFloat};
    for (int f = 0; f < 5; ++f) EXPECT_EQ(rs->Fields()[f]->DataType, held[f]) << f;
    auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsInteger(), -12);
    EXPECT_EQ(rows[0][1].AsInt64(), 1099511627776LL);
    EXPECT_DOUBLE_EQ(rows[0][2].AsDouble(), 12.75);
    EXPECT_EQ(rows[0][3].AsAnsiString(), "abc");
    EXPECT_DOUBLE_EQ(rows[0][4].AsDouble(), 4);
}

// A rule that fetches text as wide reads it in the encoding the database stores it in: an ANSI
// database's Cyrillic bytes are no UTF-8, and reading them as such would lose every character.
TEST_F(LiteTest, TextFetchedAsWideByARuleKeepsItsCharactersInEitherEncoding) {
    const AnsiString shortText = A(u8"Опись дел №7");
    const AnsiString longText = AnsiString(10000, '\xC6') + shortText;  // past a shared blob block
    for (const bool ascii : {true, false}) {
        SCOPED_TRACE(ascii ? "ANSI database" : "UTF-8 database");
        Conn = NewConnection(DbPath, false);
        Conn->SetProp(pidASCIIDataBase, Variant(ascii));
        Conn->Connect("");
        TSQLiteConnection* c = Conn.get();
        Exec(c, "DROP TABLE IF EXISTS t");
        Exec(c, "CREATE TABLE t (tx TEXT, u CODE)");
        auto ins = Command(c, "INSERT INTO t VALUES (:tx, :u)");
        for (const AnsiString& text : {shortText, longText}) {
            ins->Params(0)->SetDataType(mdtString);
            ins->Params(0)->SetValue(Variant(text));
            ins->Params(1)->SetDataType(mdtString);
            ins->Params(1)->SetValue(Variant(shortText));  // a mapped field keeps its size
            ins->Execute();
        }
        // In the record itself only while the text fits there; the long one goes to the heap.
        for (const bool flat : {true, false}) {
            SCOPED_TRACE(flat ? "flat buffers" : "heap strings");
            auto rs = Query(
                c, flat ? "SELECT tx, u, tx || '' AS e FROM t WHERE rowid = 1" : "SELECT tx, u, tx || '' AS e FROM t");
            rs->SetProp(daccess::pidFlatBuffers, Variant(flat));
            rs->MapRules()->AddRule("", liteText, -1, -1, -1, -1, mdtWideString, -1, -1, false);
            rs->MapRules()->AddRule("", liteUnknown, -1, -1, -1, -1, mdtWideString, -1, -1, false);
            rs->Open();
            const TMemDataType held[] = {mdtWideMemo, flat ? mdtWideString : mdtExtWideString, mdtWideMemo};
            for (int f = 0; f < 3; ++f) EXPECT_EQ(rs->Fields()[f]->DataType, held[f]) << f;
            const auto rows = Rows(rs.get());
            ASSERT_EQ(rows.size(), flat ? 1u : 2u);
            for (size_t r = 0; r < rows.size(); ++r) {
                const rtl::WideString expected = rtl::AnsiToWide(r == 0 ? shortText : longText);
                EXPECT_TRUE(rows[r][0].AsWideString() == expected) << r;
                EXPECT_TRUE(rows[r][1].AsWideString() == rtl::AnsiToWide(shortText)) << r;
                EXPECT_TRUE(rows[r][2].AsWideString() == expected) << r;
            }
        }
        Conn.reset();
    }
}

}  // namespace
