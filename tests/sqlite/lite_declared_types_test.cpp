// The field a result column becomes: its declared type as the engine reports it (spelt however
// the table's author wrote it), the record set's options, or for an expression the class of the
// value on the first row.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

struct TypeCase {
    const char* Declared;
    TMemDataType Type;
    int Length;
    int Scale;
    int Size;
};

// Lengths and sizes of the field kept in the record with flat buffers and long strings (the
// defaults), no BCD.
const TypeCase DeclaredCases[] = {
    {"INT2", mdtInt16, 0, 0, 2},
    {"SMALL INT", mdtInt16, 0, 0, 2},
    {"TINY INT", mdtInt16, 0, 0, 2},
    {"tinyint", mdtInt16, 0, 0, 2},
    {"BIG INT", mdtInt64, 0, 0, 8},
    {"UNSIGNED BIG INT", mdtInt64, 0, 0, 8},
    {"UNSIGNED BIGINT", mdtInt64, 0, 0, 8},
    {"INT8", mdtInt64, 0, 0, 8},
    {"INT64", mdtInt64, 0, 0, 8},
    {"MEDIUM INT", mdtInt32, 0, 0, 4},
    {"MEDIUMINT", mdtInt32, 0, 0, 4},
    {"POINT", mdtInt32, 0, 0, 4},
    {"INTEGER(10)", mdtInt32, 10, 0, 4},
    {"NCHAR(10)", mdtString, 10, 0, 11},
    {"NVARCHAR", mdtString, 8192, 0, 8193},
    {"CHARACTER VARYING(300)", mdtString, 300, 0, 301},
    {"CLOB", mdtMemo, 0, 0, 8},
    {"TEXT(100)", mdtMemo, 100, 0, 8},
    {"BLOB", mdtBlob, 0, 0, 8},
    {"DOUBLE PRECISION", mdtFloat, 0, 0, 8},
    {"FLOAT", mdtFloat, 0, 0, 8},
    {"REAL", mdtFloat, 0, 0, 8},
    {"DECIMAL(10,2)", mdtFloat, 10, 2, 8},
    {"NUMBER", mdtFloat, 0, 0, 8},
    {"MONEY", mdtCurrency, 0, 0, 8},
    {"BOOL", mdtBoolean, 0, 0, 2},
    {"BOOLEAN", mdtBoolean, 0, 0, 2},
    {"BINARY(16)", mdtVarBytes, 16, 0, 18},
    {"VARBINARY(40)", mdtVarBytes, 40, 0, 42},
    {"VARBINARY", mdtBlob, 0, 0, 8},
    {"DATE", mdtDate, 0, 0, 8},
    {"TIME", mdtTime, 0, 0, 8},
    {"DATETIME", mdtDateTime, 0, 0, 8},
    {"TIMESTAMP", mdtDateTime, 0, 0, 8},
    {"SOMETHING", mdtString, 8192, 0, 8193},
    // Blanks before the size are the author's spelling, not part of the type's name.
    {"NUMERIC (10, 2)", mdtFloat, 10, 2, 8},
    {"DATE (10)", mdtDate, 10, 0, 8},
    {"VARCHAR (20)", mdtString, 20, 0, 21},
};

TEST_F(LiteTest, EachDeclaredTypeGivesItsFieldTypeLengthAndSize) {
    TSQLiteConnection* c = Open();
    AnsiString create = "CREATE TABLE t (";
    AnsiString select = "SELECT ";
    for (size_t i = 0; i < std::size(DeclaredCases); ++i) {
        const AnsiString col = "c" + std::to_string(i);
        create += (i ? ", " : "") + col + " " + DeclaredCases[i].Declared;
        select += (i ? ", " : "") + col;
    }
    Exec(c, create + ")");
    Exec(c, "INSERT INTO t DEFAULT VALUES");
    auto rs = Query(c, select + " FROM t");
    rs->Open();
    ASSERT_EQ(rs->FieldCount(), int(std::size(DeclaredCases)));
    for (size_t i = 0; i < std::size(DeclaredCases); ++i) {
        const TypeCase& k = DeclaredCases[i];
        SCOPED_TRACE(k.Declared);
        const TFieldDesc* f = rs->Fields()[int(i)];
        EXPECT_EQ(f->DataType, k.Type);
        EXPECT_EQ(f->Length, k.Length);
        EXPECT_EQ(f->Scale, k.Scale);
        EXPECT_EQ(f->Size, k.Size);
        EXPECT_EQ(f->FieldNo, i + 1);
    }
    EXPECT_EQ(Rows(rs.get()).size(), 1u);
}

// NUMERIC, DECIMAL and NUMBER follow the BCD options of the command or of the connection, the
// formatted kind first; precision and scale are held within what each kind keeps.
TEST_F(LiteTest, ExactNumbersFollowTheBcdOptionsOfCommandOrConnection) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a NUMERIC(10,2), b DECIMAL(20,6), c NUMBER, d NUMERIC(40,35))");
    Exec(c, "INSERT INTO t VALUES (12.345, 123456789012.125, 7, 0.5)");
    struct Case {
        const char* What;
        bool CmdBcd, CmdFmt, ConnBcd, ConnFmt;
        TMemDataType Type;
        int Lengths[4];
        int Scales[4];
        int Size;
    };
    const Case cases[] = {
        {"neither", false, false, false, false, mdtFloat, {10, 20, 0, 40}, {2, 6, 0, 35}, 8},
        {"command BCD", true, false, false, false, mdtBCD, {10, 18, 18, 18}, {2, 4, 0, 4}, 8},
        {"connection BCD", false, false, true, false, mdtBCD, {10, 18, 18, 18}, {2, 4, 0, 4}, 8},
        {"command FMTBCD", true, true, false, false, mdtFmtBCD, {10, 20, 32, 32}, {2, 6, 0, 32}, 34},
        {"connection FMTBCD, command BCD", true, false, false, true, mdtFmtBCD, {10, 20, 32, 32}, {2, 6, 0, 32}, 34},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        c->SetProp(daccess::pidEnableBCD, Variant(k.ConnBcd));
        c->SetProp(daccess::pidEnableFMTBCD, Variant(k.ConnFmt));
        auto rs = Query(c, "SELECT a, b, c, d FROM t");
        rs->GetCommand()->SetProp(daccess::pidEnableBCD, Variant(k.CmdBcd));
        rs->GetCommand()->SetProp(daccess::pidEnableFMTBCD, Variant(k.CmdFmt));
        rs->Open();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rs->Fields()[i]->DataType, k.Type);
            EXPECT_EQ(rs->Fields()[i]->Length, k.Lengths[i]);
            EXPECT_EQ(rs->Fields()[i]->Scale, k.Scales[i]);
            EXPECT_EQ(rs->Fields()[i]->Size, k.Size);
        }
        const auto row = Rows(rs.get()).at(0);
        if (k.Type == mdtBCD) {
            // Ten-thousandths: the fifth decimal goes to the nearest.
            EXPECT_EQ(row[0].AsCurrency().Value, 123450);
            EXPECT_EQ(row[1].AsCurrency().Value, 1234567890121250);
            EXPECT_EQ(row[2].AsCurrency().Value, 70000);
        } else if (k.Type == mdtFmtBCD) {
            EXPECT_EQ(row[0].AsAnsiString(), "12,345");
            EXPECT_EQ(row[1].AsAnsiString(), "123456789012,125");
            EXPECT_EQ(row[2].AsAnsiString(), "7");
            EXPECT_EQ(row[3].AsAnsiString(), "0,5");
        } else {
            EXPECT_DOUBLE_EQ(row[0].AsDouble(), 12.345);
        }
    }
}

// Without a declared type a column of a table reads as text; an expression takes the class of
// its value on the first row, or text when there is none.
TEST_F(LiteTest, ColumnsWithoutADeclaredTypeTakeTextOrTheirFirstValuesClass) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (u, n INTEGER)");
    Exec(c, "INSERT INTO t VALUES (5, 1)");
    auto rs = Query(c, "SELECT u, n * 2, n / 4.0, 'x' || n, x'0102', NULL FROM t");
    rs->Open();
    const struct {
        TMemDataType Type;
        uint16_t DBType;
    } expected[] = {
        {mdtString, liteUnknown}, {mdtInt64, liteInteger}, {mdtFloat, liteFloat},
        {mdtString, liteText},    {mdtBlob, liteBlob},     {mdtString, liteUnknown},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto* f = static_cast<daccess::TCRFieldDesc*>(rs->Fields()[i]);
        EXPECT_EQ(f->DataType, expected[i].Type);
        EXPECT_EQ(f->DBType, expected[i].DBType);
    }
    const auto row = Rows(rs.get()).at(0);
    EXPECT_EQ(row[0].AsAnsiString(), "5");
    EXPECT_EQ(row[1].AsInt64(), 2);
    EXPECT_DOUBLE_EQ(row[2].AsDouble(), 0.25);
    EXPECT_EQ(row[3].AsAnsiString(), "x1");
    EXPECT_EQ(row[4].AsBytes(), (TBytes{1, 2}));
    EXPECT_TRUE(row[5].IsNull());
}

// A dump reads every column, whatever its type, as the literal that writes its value back.
TEST_F(LiteTest, DumpModeReadsEveryColumnAsItsLiteral) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (i INTEGER, r REAL, s VARCHAR(10), b BLOB, n DATE)");
    Exec(c, A(u8"INSERT INTO t VALUES (-42, 2.5, 'ёж''s', x'00A1ff', NULL)"));
    auto rs = Query(c, "SELECT * FROM t");
    rs->SetProp(pidDumpData, Variant(true));
    Variant dump;
    ASSERT_TRUE(rs->GetProp(pidDumpData, dump));
    EXPECT_TRUE(dump.AsBoolean());
    rs->Open();
    for (int i = 0; i < rs->FieldCount(); ++i) EXPECT_EQ(rs->Fields()[i]->DataType, mdtWideMemo) << i;
    const auto row = Rows(rs.get()).at(0);
    const std::u16string expected[] = {u"-42", u"2.5", u"'ёж''s'", u"X'00A1FF'", u"NULL"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(row[size_t(i)].IsNull()) << i;
        EXPECT_EQ(row[size_t(i)].AsWideString(), expected[i]) << i;
    }
    Variant count;
    ASSERT_TRUE(rs->GetProp(daccess::pidRecordCount, count));
    EXPECT_EQ(count.AsInteger(), 1);
}

}  // namespace
