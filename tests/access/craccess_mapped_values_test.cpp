// Columns that a mapping rule shows in another type, on a database file: what the field reads,
// what a typed value stores, the refusals with their texts and the substitutes a rule that
// ignores errors takes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/access/DBAccess.h"
#include "framework/rtl/DateUtils.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

// Fixture over a database file from LiteDataSetFixture, which supplies Conn and Query; each test
// makes its own table t, so the two helpers only shape a query and read stored values back.
struct MappedValuesTest : LiteDataSetFixture {
    // A query over the table with one rule for the column.
    TCustomDADataSet* Mapped(const char* SQL, const char* Column, db::TFieldType Type, int Length = -1, int Scale = -1,
                             bool Ignore = false) {
        TCustomDADataSet* ds = Query(SQL);
        // Each call adds exactly one rule to the query's DataTypeMap, and the rule is fully set up
        // before Open is called, the order every test here keeps.
        TDAMapRule* rule = ds->DataTypeMap()->AddRule();
        rule->SetFieldName(Column);
        rule->SetFieldType(Type);
        // A negative Length or Scale leaves that setting of the rule untouched, so passing 0 still
        // sets it; Ignore chooses between refusing a bad value and taking a substitute for it.
        if (Length >= 0) rule->SetFieldLength(Length);
        if (Scale >= 0) rule->SetFieldScale(Scale);
        rule->SetIgnoreErrors(Ignore);
        ds->Open();
        return ds;
    }
    // Reads the column straight from the connection's database with plain SQL, past any dataset
    // and its rules, so the expected strings show what the file stores, often with typeof giving
    // the SQLite storage class.
    std::vector<std::string> Column(const char* SQL) { return litetest::ReadColumn(Conn->Database, SQL); }
};

// Rows 70000 and -70000 lie outside the 16-bit range -32768..32767 of ftSmallint, while row 3's 42
// fits.
TEST_F(MappedValuesTest, IntegersShownNarrowerAreRefusedOrClamped) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 70000), (2, -70000), (3, 42)");
    TCustomDADataSet* strict = Mapped("SELECT * FROM t ORDER BY id", "n", db::ftSmallint);
    db::TField* n = strict->FieldByName("n");
    // The strict rule refuses only when the value is read, and the message gives the field name,
    // then after CR LF the raw stored value.
    accesstest::ExpectMessage([&] { (void)n->AsInteger(); }, "Field: n\r\nValue is out of range: 70000");
    // Last moves to row 3, whose 42 fits, so the refusal is per value, not for the whole dataset.
    strict->Last();
    EXPECT_EQ(n->AsInteger(), 42);

    TCustomDADataSet* loose = Mapped("SELECT * FROM t ORDER BY id", "n", db::ftSmallint, -1, -1, true);
    n = loose->FieldByName("n");
    // With errors ignored, 70000 is clamped to the upper limit 32767 and, on the next row, -70000
    // to the lower limit -32768.
    EXPECT_EQ(n->AsInteger(), 32767);
    loose->Next();
    EXPECT_EQ(n->AsInteger(), -32768);
    // Put back, the clamped value is what the column gets.
    loose->Edit();
    n->SetAsInteger(n->AsInteger());
    loose->Post();
    // Row 1 was only read, so it keeps 70000; only the edited row 2 holds the clamped -32768,
    // still with storage class integer.
    EXPECT_EQ(Column("SELECT typeof(n) || ' ' || n FROM t ORDER BY id"),
              (std::vector<std::string>{"integer 70000", "integer -32768", "integer 42"}));
}

// A REAL column shown as ftInteger: 2.5 and -2.5 have a fraction, 4.0 does not.
TEST_F(MappedValuesTest, FloatsShownAsIntegersNeedAWholeValue) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, r REAL)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 2.5), (2, -2.5), (3, 4.0)");
    TCustomDADataSet* strict = Mapped("SELECT * FROM t ORDER BY id", "r", db::ftInteger);
    // The strict rule refuses 2.5, and the message writes it with a comma as the decimal
    // separator, the same form the BCD test below uses.
    accesstest::ExpectMessage([&] { (void)strict->FieldByName("r")->AsInteger(); },
                              "Field: r\r\nValue cannot be converted: 2,5");
    TCustomDADataSet* loose = Mapped("SELECT * FROM t ORDER BY id", "r", db::ftInteger, -1, -1, true);
    db::TField* r = loose->FieldByName("r");
    // With errors ignored the substitutes are 2 for 2.5 and, on the next row, -2 for -2.5.
    EXPECT_EQ(r->AsInteger(), 2);
    loose->Next();
    EXPECT_EQ(r->AsInteger(), -2);
    loose->Edit();
    r->SetAsInteger(-7);
    loose->Post();
    // The integer -7 goes back as REAL -7.0, so the column keeps its storage class, and the
    // unedited rows keep their fractions.
    EXPECT_EQ(Column("SELECT typeof(r) || ' ' || r FROM t ORDER BY id"),
              (std::vector<std::string>{"real 2.5", "real -7.0", "real 4.0"}));
}

// An INTEGER column shown as a string of 3 characters: 12345 needs 5, while 7 needs 1.
TEST_F(MappedValuesTest, NumbersShownAsShortTextAreRefusedOrCut) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 12345), (2, 7)");
    TCustomDADataSet* strict = Mapped("SELECT * FROM t ORDER BY id", "n", db::ftString, 3);
    db::TField* n = strict->FieldByName("n");
    accesstest::ExpectMessage([&] { (void)n->AsString(); }, "Field: n\r\nString value is too long");
    strict->Next();
    EXPECT_EQ(n->AsString(), "7");
    strict->Edit();
    // Set text goes back into the integer column, so text that is not a whole number is refused
    // with the integer message rather than a length one.
    accesstest::ExpectMessage([&] { n->SetAsString("7x"); }, "Field: n\r\n7x is an invalid integer value");
    // -12 is 3 characters long and a valid integer, so it passes both the length and the integer
    // check.
    n->SetAsString("-12");
    strict->Post();

    TCustomDADataSet* loose = Mapped("SELECT * FROM t ORDER BY id", "n", db::ftString, 3, -1, true);
    // With errors ignored, 12345 is cut to its first 3 characters; the file keeps 12345 because
    // this dataset writes nothing.
    EXPECT_EQ(loose->FieldByName("n")->AsString(), "123");
    // Row 2 holds -12 as an integer, converted back from the text the strict dataset posted.
    EXPECT_EQ(Column("SELECT typeof(n) || ' ' || n FROM t ORDER BY id"),
              (std::vector<std::string>{"integer 12345", "integer -12"}));
}

TEST_F(MappedValuesTest, TextShownAsNumbersAndBooleans) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(20), f VARCHAR(20))");
    Conn->ExecSQL("INSERT INTO t VALUES (1, ' 42 ', 'true'), (2, '4x2', 'maybe')");
    // Two rules on one query, one for each column, both added before Open.
    TCustomDADataSet* ds = Query("SELECT * FROM t ORDER BY id");
    TDAMapRule* rule = ds->DataTypeMap()->AddRule();
    rule->SetFieldName("s");
    rule->SetFieldType(db::ftInteger);
    rule = ds->DataTypeMap()->AddRule();
    rule->SetFieldName("f");
    rule->SetFieldType(db::ftBoolean);
    ds->Open();
    db::TField* s = ds->FieldByName("s");
    db::TField* f = ds->FieldByName("f");
    // ' 42 ' reads as 42 despite the spaces around it, and 'true' reads as true.
    EXPECT_EQ(s->AsInteger(), 42);
    EXPECT_TRUE(f->AsBoolean());
    ds->Next();
    // On row 2, '4x2' and 'maybe' are refused with messages that quote the stored text.
    accesstest::ExpectMessage([&] { (void)s->AsInteger(); }, "Field: s\r\n4x2 is an invalid integer value");
    accesstest::ExpectMessage([&] { (void)f->AsBoolean(); }, "Field: f\r\nmaybe is an invalid boolean value");
    ds->Edit();
    s->SetAsInteger(-17);
    f->SetAsBoolean(true);
    ds->Post();
    ds->First();
    ds->Edit();
    f->SetAsBoolean(false);
    ds->Post();
    // Row 1's s was never set, so it keeps its spaces; s stays text, with -17 as '-17', and
    // booleans are stored as the words True and False.
    EXPECT_EQ(Column("SELECT typeof(s) || ' ' || s || '|' || f FROM t ORDER BY id"),
              (std::vector<std::string>{"text  42 |False", "text -17|True"}));
}

// 65536 has all of its low 16 bits zero, so reading it as true shows the whole integer is tested,
// not only its low part.
TEST_F(MappedValuesTest, IntegersShownAsBooleans) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 65536), (2, 0), (3, 1)");
    TCustomDADataSet* ds = Mapped("SELECT * FROM t ORDER BY id", "n", db::ftBoolean);
    db::TField* n = ds->FieldByName("n");
    EXPECT_TRUE(n->AsBoolean());
    ds->Next();
    EXPECT_FALSE(n->AsBoolean());
    ds->Edit();
    n->SetAsBoolean(true);
    ds->Post();
    ds->Next();
    ds->Edit();
    n->SetAsBoolean(false);
    ds->Post();
    // Writing true into row 2 stores 1 and false into row 3 stores 0, while row 1 keeps 65536.
    EXPECT_EQ(Column("SELECT n FROM t ORDER BY id"), (std::vector<std::string>{"65536", "1", "0"}));
}

// Text with a comma separator, shown as BCD with precision 10 and scale 2.
TEST_F(MappedValuesTest, DecimalsShownWithAScaleAreRefusedOrCut) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(20))");
    Conn->ExecSQL("INSERT INTO t VALUES (1, '12,3456'), (2, '12,345678'), (3, '-1,5')");
    TCustomDADataSet* strict = Mapped("SELECT * FROM t ORDER BY id", "s", db::ftBCD, 10, 2);
    db::TField* s = strict->FieldByName("s");
    // 12,3456 has four decimals, more than scale 2, so the strict rule refuses it with the scale
    // message.
    accesstest::ExpectMessage([&] { (void)s->AsString(); }, "Field: s\r\n12,3456 has invalid scale");
    strict->Next();
    // 12,345678 gets the general conversion message instead of the scale one, and the test fixes
    // both texts.
    accesstest::ExpectMessage([&] { (void)s->AsString(); }, "Field: s\r\nValue cannot be converted: 12,345678");
    strict->Next();
    // -1,5 has one decimal, fits scale 2 and reads back unchanged.
    EXPECT_EQ(s->AsString(), "-1,5");

    // The loose rule is ftFMTBcd with precision 4 and scale 2, and 12,3456 is cut to the two
    // decimals of 12,34.
    TCustomDADataSet* loose = Mapped("SELECT * FROM t ORDER BY id", "s", db::ftFMTBcd, 4, 2, true);
    s = loose->FieldByName("s");
    EXPECT_EQ(s->AsString(), "12,34");
    loose->Edit();
    s->SetAsString("12,3");
    loose->Post();
    loose->Next();
    // 12,345678 is cut the same way to 12,34 when read, but the file keeps its full text because
    // row 2 is never written.
    EXPECT_EQ(s->AsString(), "12,34");
    loose->Next();
    EXPECT_EQ(s->AsString(), "-1,5");
    EXPECT_EQ(Column("SELECT s FROM t ORDER BY id"), (std::vector<std::string>{"12,3", "12,345678", "-1,5"}));
}

TEST_F(MappedValuesTest, GuidTextGetsBracesAndUpperCase) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, g VARCHAR(40))");
    Conn->ExecSQL("INSERT INTO t VALUES (1, '6f9619ff-8b86-d011-b42d-00c04fc964ff'), (2, 'nothing')");
    TCustomDADataSet* strict = Mapped("SELECT * FROM t ORDER BY id", "g", db::ftGuid);
    db::TField* g = strict->FieldByName("g");
    // A GUID stored as lowercase text without braces reads back braced and in capitals.
    EXPECT_EQ(g->AsString(), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    strict->Next();
    accesstest::ExpectMessage([&] { (void)g->AsString(); }, "Field: g\r\nnothing is an invalid GUID value");
    TCustomDADataSet* loose = Mapped("SELECT * FROM t ORDER BY id", "g", db::ftGuid, -1, -1, true);
    loose->Next();
    // With errors ignored, the unreadable 'nothing' reads as the GUID of all zeros.
    EXPECT_EQ(loose->FieldByName("g")->AsString(), "{00000000-0000-0000-0000-000000000000}");
    loose->Edit();
    loose->FieldByName("g")->SetAsString("{0A0B0C0D-0000-1111-2222-333344445555}");
    loose->Post();
    // Row 1 was never written, so it keeps its lowercase unbraced text, while row 2 stores exactly
    // the braced text that was set.
    EXPECT_EQ(
        Column("SELECT g FROM t ORDER BY id"),
        (std::vector<std::string>{"6f9619ff-8b86-d011-b42d-00c04fc964ff", "{0A0B0C0D-0000-1111-2222-333344445555}"}));
}

// A TEXT value of 20 letters shown as a string of at most 10 characters.
TEST_F(MappedValuesTest, LongTextShownAsShortStringIsRefusedOrCut) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, m TEXT)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 'abcdefghijklmnopqrst')");
    TCustomDADataSet* strict = Mapped("SELECT * FROM t", "m", db::ftString, 10);
    accesstest::ExpectMessage([&] { (void)strict->FieldByName("m")->AsString(); },
                              "Field: m\r\nString value is too long");
    TCustomDADataSet* loose = Mapped("SELECT * FROM t", "m", db::ftString, 10, -1, true);
    db::TField* m = loose->FieldByName("m");
    // Cut to the first 10 letters; writing xyz then replaces the whole stored text.
    EXPECT_EQ(m->AsString(), "abcdefghij");
    loose->Edit();
    m->SetAsString("xyz");
    loose->Post();
    EXPECT_EQ(Column("SELECT m FROM t"), std::vector<std::string>{"xyz"});
}

TEST_F(MappedValuesTest, ColumnsShownAsBytesStoreWhatWasTyped) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(10))");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 'AB')");
    // A VARCHAR shown as fixed ftBytes of length 4, so 'AB' reads padded with two zero bytes.
    TCustomDADataSet* ds = Mapped("SELECT * FROM t", "s", db::ftBytes, 4);
    db::TField* s = ds->FieldByName("s");
    EXPECT_EQ(s->DataType(), db::ftBytes);
    EXPECT_EQ(s->AsString(), std::string("AB\0\0", 4));
    ds->Edit();
    s->SetAsString(std::string("CD\0\0", 4));
    ds->Post();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(2);
    s->SetAsString("EF");
    ds->Post();
    // Writing the padded CD stores 2 characters, not 4, and the appended row given EF without
    // padding also stores 2, both as text.
    EXPECT_EQ(Column("SELECT typeof(s) || ' ' || s || '|' || length(s) FROM t ORDER BY id"),
              (std::vector<std::string>{"text CD|2", "text EF|2"}));

    // A number's bytes are its little-endian image, and only a whole image is one.
    Conn->ExecSQL("CREATE TABLE n (id INTEGER PRIMARY KEY, v INTEGER)");
    Conn->ExecSQL("INSERT INTO n VALUES (1, 258)");
    // An INTEGER shown as ftVarBytes of length 8; 258 reads back as 4 bytes, not 8.
    TCustomDADataSet* nums = Mapped("SELECT * FROM n", "v", db::ftVarBytes, 8);
    db::TField* v = nums->FieldByName("v");
    EXPECT_EQ(v->AsString(), std::string("\x02\x01\0\0", 4));
    nums->Edit();
    // A single byte is not a whole image, so it is refused with the binary message.
    accesstest::ExpectMessage([&] { v->SetAsString("\x05"); }, "Field: v\r\nInvalid binary value");
    v->SetAsString("\xFF\xFF\xFF\xFF");
    nums->Post();
    // Four 0xFF bytes are stored as integer -1, and the column keeps its integer storage class.
    EXPECT_EQ(Column("SELECT typeof(v) || ' ' || v FROM n"), std::vector<std::string>{"integer -1"});
}

TEST_F(MappedValuesTest, WideTextWrittenIntoAUnicodeMemoKeepsEveryCharacter) {
    Conn->Disconnect();
    Conn->CreateIConnection();
    // The unicode option is set on a fresh internal connection before any table is made or any
    // statement runs.
    Conn->IConnection()->SetProp(sqlite::pidUseUnicode, Variant(true));
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, m TEXT)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, 'old')");
    TCustomDADataSet* ds = Mapped("SELECT * FROM t", "m", db::ftWideString, 20);
    db::TField* m = ds->FieldByName("m");
    EXPECT_EQ(m->AsWideString(), u"old");
    ds->Edit();
    m->SetAsWideString(u"Фонд 中文 ā");
    ds->Post();
    // The file must hold the UTF-8 bytes of every character written, none of them dropped or
    // replaced.
    EXPECT_EQ(Column("SELECT m FROM t"),
              std::vector<std::string>{"\xD0\xA4\xD0\xBE\xD0\xBD\xD0\xB4 \xE4\xB8\xAD\xE6\x96\x87 \xC4\x81"});
}

TEST_F(MappedValuesTest, TextShownAsDatesAndTimes) {
    Conn->ExecSQL(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(30), b VARCHAR(30), c VARCHAR(30), e VARCHAR(30))");
    Conn->ExecSQL("INSERT INTO t VALUES (1, '15.03.2024', '12:30:15', '15.03.2024 12:30:15', '15.03.2024 12:30:15')");
    TCustomDADataSet* ds = Query("SELECT * FROM t");
    // Four text columns, each mapped to one kind of date or time value, all in day.month.year
    // text.
    const std::pair<const char*, db::TFieldType> rules[] = {
        {"a", db::ftDate}, {"b", db::ftTime}, {"c", db::ftDateTime}, {"e", db::ftTimeStamp}};
    for (const auto& [name, type] : rules) {
        TDAMapRule* rule = ds->DataTypeMap()->AddRule();
        rule->SetFieldName(name);
        rule->SetFieldType(type);
    }
    ds->Open();
    // The date column is compared as a date value, the other three as formatted text.
    EXPECT_EQ(ds->FieldByName("a")->AsDateTime(), rtl::EncodeDate(2024, 3, 15));
    EXPECT_EQ(ds->FieldByName("b")->AsString(), "12:30:15");
    EXPECT_EQ(ds->FieldByName("c")->AsString(), "15.03.2024 12:30:15");
    EXPECT_EQ(ds->FieldByName("e")->AsString(), "15.03.2024 12:30:15");
    // Moments before the day count's origin keep their time of day.
    ds->Edit();
    ds->FieldByName("a")->SetAsDateTime(rtl::EncodeDate(1800, 1, 2));
    ds->FieldByName("b")->SetAsString("23:59:59");
    ds->FieldByName("c")->SetAsString("01.01.1800 06:00:00");
    ds->FieldByName("e")->SetAsString("01.01.1800 06:00:00");
    ds->Post();
    // The hours of the written date-times come back as 6:00:00, without the leading zero of
    // 06:00:00 that was set.
    EXPECT_EQ(Column("SELECT a || '|' || b || '|' || c || '|' || e FROM t"),
              std::vector<std::string>{"02.01.1800|23:59:59|01.01.1800 6:00:00|01.01.1800 6:00:00"});
}

TEST_F(MappedValuesTest, UnreadableMappedTextDoesNotStopOtherColumnsBeingSaved) {
    Conn->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(20), k INTEGER)");
    Conn->ExecSQL("INSERT INTO t VALUES (1, '4x2', 1)");
    // s is mapped to ftInteger but never read or set, and its stored '4x2' could not be converted.
    TCustomDADataSet* ds = Mapped("SELECT * FROM t", "s", db::ftInteger);
    ds->Edit();
    ds->FieldByName("k")->SetAsInteger(5);
    ds->Post();
    // Post still saves k as 5 and leaves s as the text 4x2.
    EXPECT_EQ(Column("SELECT s || '|' || k FROM t"), std::vector<std::string>{"4x2|5"});
}

}  // namespace
