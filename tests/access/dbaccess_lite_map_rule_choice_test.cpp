// Which of a connection's and a dataset's mapping rules a column of a database file takes (by the
// field's name or its declared type and sizes), what a rule's IgnoreErrors does to a value it
// cannot convert, and the refusal of rules whose database side is invalid.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/DBAccess.h"
#include "data/sqlite/LiteDataTypeMapUni.h"
#include "framework/rtl/SysUtils.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using MapRuleChoiceTest = LiteDataSetFixture;

// A rule needs a field name or a DB type: an empty name with type 0 is refused as "Database type
// is not defined". A FieldLength of -1 leaves the length unset.
TDAMapRule* AddRule(TDAMapRules* Rules, const AnsiString& FieldName, uint16_t DBType, db::TFieldType FieldType,
                    int32_t FieldLength = -1) {
    TDAMapRule* rule = Rules->AddRule();
    rule->SetFieldName(FieldName);
    rule->SetDBType(DBType);
    rule->SetFieldType(FieldType);
    rule->SetFieldLength(FieldLength);
    return rule;
}

// The check passes only when Action throws EInvalidDBTypeMapping with exactly this text. Any other
// exception escapes and fails the test.
void ExpectRefused(const std::function<void()>& Action, const char* Message) {
    try {
        Action();
        ADD_FAILURE() << "no refusal: " << Message;
    } catch (const EInvalidDBTypeMapping& e) {
        EXPECT_EQ(e.Message(), Message);
    }
}

TEST_F(MapRuleChoiceTest, NamesComeBeforeTypesAndTheDataSetsRulesBeforeTheConnections) {
    Conn->ExecSQL("CREATE TABLE goods (Code INTEGER, qty INTEGER, label VARCHAR(20), remark VARCHAR(40))");
    Conn->ExecSQL("INSERT INTO goods VALUES (7, 3, 'short', 'longer text')");
    // Only the letters a to z are folded when names are compared.
    AddRule(Conn->DataTypeMap(), "CODE", 0, db::ftString, 6);
    // Code takes the named rule and becomes a 6-character string. qty takes the dataset's Integer
    // rule, not this one. label, at 20, falls below DBLengthMin 30 and stays ftString, while
    // remark, at 40, becomes wide.
    AddRule(Conn->DataTypeMap(), "", sqlite::liteInteger, db::ftFloat);
    TDAMapRule* wide = AddRule(Conn->DataTypeMap(), "", sqlite::liteVarChar, db::ftWideString);
    wide->SetDBLengthMin(30);

    TCustomDADataSet* ds = Query("SELECT * FROM goods");
    AddRule(ds->DataTypeMap(), "", sqlite::liteInteger, db::ftLargeint);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("Code")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("Code")->Size(), 6);
    EXPECT_EQ(ds->FieldByName("Code")->AsString(), "7");
    EXPECT_EQ(ds->FieldByName("qty")->DataType(), db::ftLargeint);
    EXPECT_EQ(ds->FieldByName("qty")->AsInteger(), 3);
    EXPECT_EQ(ds->FieldByName("label")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("remark")->DataType(), db::ftWideString);
    EXPECT_EQ(ds->FieldByName("remark")->AsString(), "longer text");

    // Without a rule of its own the dataset takes the connection's rule for the type.
    TCustomDADataSet* plain = Query("SELECT qty FROM goods");
    plain->Open();
    EXPECT_EQ(plain->FieldByName("qty")->DataType(), db::ftFloat);
    EXPECT_DOUBLE_EQ(plain->FieldByName("qty")->AsFloat(), 3);
}

// The first rule names kind and also gives its type, Integer, so it also catches id. It sits
// before both the second kind rule and the unnamed Integer-to-float rule, so kind and id both
// become 4-character strings. name matches no rule and keeps ftMemo.
TEST_F(MapRuleChoiceTest, ANamedRuleOfATypeAlsoServesOtherColumnsOfThatTypeAndTheEarlierRuleWins) {
    TCustomDADataSet* ds = Query("SELECT id, kind, name FROM sources ORDER BY id");
    AddRule(ds->DataTypeMap(), "kind", sqlite::liteInteger, db::ftString, 4);
    AddRule(ds->DataTypeMap(), "kind", 0, db::ftFloat);
    AddRule(ds->DataTypeMap(), "", sqlite::liteInteger, db::ftFloat);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("kind")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("kind")->Size(), 4);
    EXPECT_EQ(ds->FieldByName("id")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("id")->AsString(), "1");
    EXPECT_EQ(ds->FieldByName("name")->DataType(), db::ftMemo);
}

TEST_F(MapRuleChoiceTest, ARuleNamesTheFieldAsTheDataSetShowsItNotTheTablesColumn) {
    TCustomDADataSet* ds = Query("SELECT kind AS sort, kind AS grade, kind FROM sources ORDER BY id");
    AddRule(ds->DataTypeMap(), "sort", 0, db::ftString, 5);  // converted on reading
    AddRule(ds->DataTypeMap(), "grade", 0, db::ftLargeint);  // fetched in that type
    ds->Open();
    EXPECT_EQ(ds->FieldByName("sort")->DataType(), db::ftString);
    EXPECT_EQ(ds->FieldByName("sort")->AsString(), "1");
    EXPECT_EQ(ds->FieldByName("grade")->DataType(), db::ftLargeint);
    EXPECT_EQ(ds->FieldByName("kind")->DataType(), db::ftInteger);

    // A rule on the table's column name does not reach the aliased field, which keeps its default
    // ftInteger.
    TCustomDADataSet* aliased = Query("SELECT kind AS sort FROM sources ORDER BY id");
    AddRule(aliased->DataTypeMap(), "kind", 0, db::ftString, 5);
    aliased->Open();
    EXPECT_EQ(aliased->FieldByName("sort")->DataType(), db::ftInteger);
}

// The bounds include 5, so v5 becomes wide and v6 does not. Scale 2 matches n2 but not n3. n and v
// declare no scale or length, and they still match their rules.
TEST_F(MapRuleChoiceTest, DeclaredSizesBoundTheRulesInclusivelyAndAnUnknownSizePasses) {
    Conn->ExecSQL(
        "CREATE TABLE sizes (v5 VARCHAR(5), v6 VARCHAR(6), n2 NUMERIC(10,2), n3 NUMERIC(10,3), n NUMERIC, v VARCHAR)");
    Conn->ExecSQL("INSERT INTO sizes VALUES ('abcde', 'abcdef', 1.25, 1.125, 4, 'x')");
    TCustomDADataSet* ds = Query("SELECT * FROM sizes");
    TDAMapRule* five = AddRule(ds->DataTypeMap(), "", sqlite::liteVarChar, db::ftWideString);
    five->SetDBLengthMin(5);
    five->SetDBLengthMax(5);
    TDAMapRule* cents = AddRule(ds->DataTypeMap(), "", sqlite::liteNumeric, db::ftString, 12);
    cents->SetDBScaleMin(2);
    cents->SetDBScaleMax(2);
    ds->Open();
    const struct {
        const char* field;
        db::TFieldType type;
    } cases[] = {
        {"v5", db::ftWideString}, {"v6", db::ftString}, {"n2", db::ftString},
        {"n3", db::ftFloat},      {"n", db::ftString},  {"v", db::ftWideString},
    };
    for (const auto& c : cases) EXPECT_EQ(ds->FieldByName(c.field)->DataType(), c.type) << c.field;
    // The text comes from FloatToStr, so it follows the same decimal separator rtl::FloatToStr
    // uses.
    EXPECT_EQ(ds->FieldByName("n2")->AsString(), rtl::FloatToStr(1.25));
    EXPECT_EQ(ds->FieldByName("v5")->AsString(), "abcde");
}

TEST_F(MapRuleChoiceTest, ARulesIgnoreErrorsDecidesWhetherAValueItCannotConvertRaises) {
    Conn->ExecSQL("CREATE TABLE codes (c VARCHAR(10))");
    Conn->ExecSQL("INSERT INTO codes VALUES ('12x')");
    TCustomDADataSet* strict = Query("SELECT c AS code FROM codes");
    AddRule(strict->DataTypeMap(), "code", 0, db::ftInteger);
    strict->Open();
    try {
        strict->FieldByName("code")->AsInteger();
        FAIL() << "a value that is no number was read";
    } catch (const EDataMappingError& e) {
        // The message names the field by its dataset name, code, then gives the raw value.
        EXPECT_EQ(e.Message(), "Field: code\r\n12x is an invalid integer value");
    }

    TCustomDADataSet* lenient = Query("SELECT c AS code FROM codes");
    AddRule(lenient->DataTypeMap(), "code", 0, db::ftInteger)->SetIgnoreErrors(true);
    lenient->Open();
    // With IgnoreErrors the unconvertible '12x' reads as 0, not as null.
    EXPECT_EQ(lenient->FieldByName("code")->AsInteger(), 0);
    EXPECT_FALSE(lenient->FieldByName("code")->IsNull());
}

TEST_F(MapRuleChoiceTest, RulesWithAnInvalidDatabaseSideAreRefusedAndNothingIsRead) {
    const struct {
        const char* field;
        uint16_t type;
        // A value of -1 leaves the minimum length or maximum scale unset, so only the type decides
        // the first two cases. VarChar accepts length 10 but not scale 2.
        int32_t lengthMin, scaleMax;
        const char* message;
    } cases[] = {
        {"", 0, -1, -1, "Database type is not defined"},
        {"kind", 999, -1, -1, "Unsupported database type: 999"},
        {"", sqlite::liteInteger, 10, -1, "Length cannot be specified for the \"Integer\" database type"},
        {"", sqlite::liteVarChar, 10, 2, "Scale cannot be specified for the \"VarChar\" database type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TCustomDADataSet* ds = Query("SELECT id, kind FROM sources");
        TDAMapRule* rule = AddRule(ds->DataTypeMap(), c.field, c.type, db::ftString, 10);
        rule->SetDBLengthMin(c.lengthMin);
        rule->SetDBScaleMax(c.scaleMax);
        ExpectRefused([&] { ds->Open(); }, c.message);
        EXPECT_FALSE(ds->Active());

        // The connection is closed before its rule is added, so the refusal comes from Connect
        // itself. Clearing the map afterwards lets each case start with no connection rules.
        Conn->Disconnect();
        TDAMapRule* connRule = AddRule(Conn->DataTypeMap(), c.field, c.type, db::ftString, 10);
        connRule->SetDBLengthMin(c.lengthMin);
        connRule->SetDBScaleMax(c.scaleMax);
        ExpectRefused([&] { Conn->Connect(); }, c.message);
        EXPECT_FALSE(Conn->Connected());
        Conn->DataTypeMap()->Clear();
    }
    // With the map empty the connection opens again, and the count of 5 shows the refused opens
    // left the file as it was.
    Conn->Connect();
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT count(*) FROM sources"), std::vector<std::string>{"5"});
}

}  // namespace
