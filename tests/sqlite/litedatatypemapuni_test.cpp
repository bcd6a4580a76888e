/*
 * Checks the SQLite type map in four ways. It tests how a declared column type is split into a
 * type code, a length, a scale and the name left over, and how a storage class number maps to a
 * code. It checks that registering the types twice, or from eight threads through connections and
 * commands, leaves exactly 30 entries in the SQLite code range with the expected names and size
 * flags. It also checks which fetch converters the shared converter manager finds for a pair of
 * SQLite type and in-memory type.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/sqlite/LiteClassesUni.h"
#include "data/sqlite/LiteDataTypeMapUni.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Ownership.h"

using namespace sqlite;
using namespace store;
using daccess::DBTypeInfos;

// ParseDeclaredType returns the code, writes length and scale, and rewrites the name in place
// without the bracketed part; -1 marks a size that was not given or was rejected. For example,
// "NUMERIC( 10 , 2 )" gives liteNumeric, 10 and 2, with blanks inside the brackets ignored and
// "NUMERIC" left as the name. Lower-case input comes back upper-cased, as "varchar(50)" becomes
// "VARCHAR".
TEST(LiteDataTypeMap, ParseDeclaredType) {
    struct Case {
        const char* declared;
        uint16_t code;
        int32_t length, scale;
        const char* name;  // what is left of the declared type
    };
    // Worked edge cases: "VARCHAR(-5)" and "VARCHAR(99999999999)" both give length -1.
    // "NUMERIC(5,2,1)" keeps 5 but drops the scale. "NUMERIC(,4)" keeps only the scale.
    // "VARCHAR)50(" loses only the last character, and "VARCHAR(50" is left whole because no
    // closing bracket follows.
    const Case cases[] = {
        {"VARCHAR(50)", liteVarChar, 50, -1, "VARCHAR"},
        {"NUMERIC(10,2)", liteNumeric, 10, 2, "NUMERIC"},
        {"NUMERIC( 10 , 2 )", liteNumeric, 10, 2, "NUMERIC"},
        {"DECIMAL(18)", liteDecimal, 18, -1, "DECIMAL"},
        {"VARCHAR (50)", liteVarChar, 50, -1, "VARCHAR "},  // the blank stays with the name
        {"NVARCHAR(20)", liteVarChar, 20, -1, "NVARCHAR"},
        {"CHARACTER VARYING(20)", liteChar, 20, -1, "CHARACTER VARYING"},
        {"CHAR(3)", liteChar, 3, -1, "CHAR"},
        {"VARCHAR(ABC)", liteVarChar, -1, -1, "VARCHAR"},
        {"VARCHAR()", liteVarChar, -1, -1, "VARCHAR"},
        {"VARCHAR(-5)", liteVarChar, -1, -1, "VARCHAR"},  // no column has a negative size
        {"NUMERIC(10,-2)", liteNumeric, 10, -1, "NUMERIC"},
        {"VARCHAR(99999999999)", liteVarChar, -1, -1, "VARCHAR"},
        {"NUMERIC(,4)", liteNumeric, -1, 4, "NUMERIC"},
        {"NUMERIC(5,2,1)", liteNumeric, 5, -1, "NUMERIC"},
        {"VARCHAR)50(", liteVarChar, -1, -1, "VARCHAR)50"},
        {"VARCHAR(50", liteVarChar, -1, -1, "VARCHAR(50"},  // no closing bracket: left whole
        {"INTEGER", liteInteger, -1, -1, "INTEGER"},
        {"INTEGER PRIMARY KEY", liteInt, -1, -1, "INTEGER PRIMARY KEY"},
        {"INT", liteInt, -1, -1, "INT"},
        {"INT2", liteSmallInt, -1, -1, "INT2"},
        {"INT8", liteUBigInt, -1, -1, "INT8"},
        {"INT64", liteUBigInt, -1, -1, "INT64"},
        {"SMALLINT", liteSmallInt, -1, -1, "SMALLINT"},
        {"SMALL INT", liteSmallInt, -1, -1, "SMALL INT"},
        {"TINYINT(1)", liteTinyInt, 1, -1, "TINYINT"},
        {"BIGINT", liteBigInt, -1, -1, "BIGINT"},
        {"UNSIGNED BIG INT", liteUBigInt, -1, -1, "UNSIGNED BIG INT"},
        {"MEDIUMINT", liteMediumInt, -1, -1, "MEDIUMINT"},
        {"POINT", liteInt, -1, -1, "POINT"},  // contains INT
        {"TEXT", liteText, -1, -1, "TEXT"},
        {"CLOB", liteClob, -1, -1, "CLOB"},
        {"BLOB", liteBlob, -1, -1, "BLOB"},
        {"FLOAT", liteFloat, -1, -1, "FLOAT"},
        {"REAL", liteReal, -1, -1, "REAL"},
        {"DOUBLE PRECISION", liteDouble, -1, -1, "DOUBLE PRECISION"},
        {"NUMBER", liteNumber, -1, -1, "NUMBER"},
        {"MONEY", liteMoney, -1, -1, "MONEY"},
        {"BOOLEAN", liteBool, -1, -1, "BOOLEAN"},
        {"BINARY(16)", liteBinary, 16, -1, "BINARY"},
        {"VARBINARY(255)", liteVarBinary, 255, -1, "VARBINARY"},
        {"DATE", liteDate, -1, -1, "DATE"},
        {"TIME", liteTime, -1, -1, "TIME"},
        {"DATETIME", liteDateTime, -1, -1, "DATETIME"},
        {"DATETIME2", liteUnknown, -1, -1, "DATETIME2"},
        {"TIMESTAMP", liteTimestamp, -1, -1, "TIMESTAMP"},
        {"NULL", liteUnknown, -1, -1, "NULL"},
        {"", liteUnknown, -1, -1, ""},
        {"GEOMETRY", liteUnknown, -1, -1, "GEOMETRY"},
        {" TEXT", liteUnknown, -1, -1, " TEXT"},  // only an exact TEXT is text
        {"varchar(50)", liteVarChar, 50, -1, "VARCHAR"},
        {"Numeric(10,2)", liteNumeric, 10, 2, "NUMERIC"},
        {"datetime", liteDateTime, -1, -1, "DATETIME"},
    };
    for (const auto& c : cases) {
        AnsiString name = c.declared;
        // Both start at 0 rather than -1, so a passing row shows that the call itself wrote each
        // -1.
        int32_t length = 0, scale = 0;
        // The declared text is streamed into every failure message, so a failing row is named by
        // its input.
        EXPECT_EQ(TLiteConverterManager::ParseDeclaredType(name, length, scale), c.code) << c.declared;
        EXPECT_EQ(length, c.length) << c.declared;
        EXPECT_EQ(scale, c.scale) << c.declared;
        EXPECT_EQ(name, c.name) << c.declared;
    }
}

// Classes 1 to 4 give the integer, float, text and blob codes, and 5 gives liteUnknown. Length and
// scale start at 7 to prove that each call resets both to -1.
TEST(LiteDataTypeMap, TypeOfStorageClass) {
    const std::pair<int, uint16_t> cases[] = {
        {1, liteInteger}, {2, liteFloat}, {3, liteText}, {4, liteBlob}, {5, liteUnknown}};
    for (auto [storageClass, code] : cases) {
        int32_t length = 7, scale = 7;
        EXPECT_EQ(TLiteConverterManager::TypeOfStorageClass(storageClass, length, scale), code);
        EXPECT_EQ(length, -1);
        EXPECT_EQ(scale, -1);
    }
    // Numbers outside 1..5 raise rtl::EAssertionFailed instead of returning a code. ADD_FAILURE
    // fires only if the call returns, and the catch checks the unit name and line the assertion
    // reports.
    for (int bad : {0, 6, -1}) {
        int32_t length = 0, scale = 0;
        try {
            TLiteConverterManager::TypeOfStorageClass(bad, length, scale);
            ADD_FAILURE() << bad;
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Unit(), "LiteDataTypeMap");
            EXPECT_EQ(e.Line(), 424);
        }
    }
}

// The second RegisterSQLiteTypes call must add nothing: the count below would exceed 30 if an
// entry were added twice.
TEST(LiteDataTypeMap, TypesAreRegisteredOnceWithNamesAndSizeFlags) {
    RegisterSQLiteTypes();
    RegisterSQLiteTypes();
    int found = 0;
    for (int i = 0; i < DBTypeInfos().Count(); ++i) {
        const auto* info = DBTypeInfos().Items(i);
        // Only codes above liteBase and up to liteTimestamp are counted, so entries of other
        // providers in the same registry do not affect the total.
        if (info->DBType > liteBase && info->DBType <= liteTimestamp) ++found;
    }
    EXPECT_EQ(found, 30);

    struct Case {
        uint16_t code;
        const char* name;
        bool length, scale;
    };
    // Each row gives a code, its registered display name, and whether a length and a scale may be
    // specified. Char, VarChar and VarBinary allow only a length, while Numeric, Decimal and
    // Number allow both.
    const Case cases[] = {
        {liteInteger, "Integer", false, false},         {liteBlob, "BLOB", false, false},
        {liteUBigInt, "Unsigned BigInt", false, false}, {liteChar, "Char", true, false},
        {liteVarChar, "VarChar", true, false},          {liteNumeric, "Numeric", true, true},
        {liteDecimal, "Decimal", true, true},           {liteNumber, "Number", true, true},
        {liteVarBinary, "VarBinary", true, false},      {liteTimestamp, "Timestamp", false, false},
    };
    for (const auto& c : cases) {
        const auto* info = DBTypeInfos().FindTypeInfo(c.code);
        // ASSERT ends the test before a missing entry would be dereferenced.
        ASSERT_NE(info, nullptr) << c.code;
        EXPECT_EQ(info->Name, c.name);
        EXPECT_EQ(info->LengthAllowed, c.length) << c.name;
        EXPECT_EQ(info->ScaleAllowed, c.scale) << c.name;
    }

    // Rules on SQLite types are validated against these entries.
    EXPECT_NO_THROW(DBTypeInfos().CheckTypeInfo(liteNumeric, 1, 18, 2, 4, true));
    // Integer's entry allows no length, so this check throws EInvalidDBTypeMapping, and its
    // message quotes the registered name "Integer".
    try {
        DBTypeInfos().CheckTypeInfo(liteInteger, 1, -1, -1, -1, true);
        ADD_FAILURE();
    } catch (const daccess::EInvalidDBTypeMapping& e) {
        EXPECT_EQ(e.Message(), "Length cannot be specified for the \"Integer\" database type");
    }
    EXPECT_THROW(DBTypeInfos().CheckTypeInfo(liteVarChar, 1, -1, 0, -1, true), daccess::EInvalidDBTypeMapping);
}

// Each case runs in a process of its own: here the types come only from the provider's
// connections and commands, made on several threads at once.
TEST(LiteDataTypeMap, TheProvidersObjectsRegisterTheTypesOnce) {
    // Even-numbered threads create a connection and odd ones a command, four of each. Each object
    // lives only until the end of its statement, so any registration has to happen during
    // construction.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] {
            if (i % 2 == 0)
                rtl::TOwnedPtr<TSQLiteConnection>(rtl::Create<TSQLiteConnection>());
            else
                rtl::TOwnedPtr<TSQLiteCommand>(rtl::Create<TSQLiteCommand>());
        });
    // Every thread is joined before counting, so all concurrent registrations have finished.
    for (auto& t : threads) t.join();
    int found = 0;
    for (int i = 0; i < DBTypeInfos().Count(); ++i)
        if (DBTypeInfos().Items(i)->DBType > liteBase && DBTypeInfos().Items(i)->DBType <= liteTimestamp) ++found;
    // Still 30 after eight concurrent creations: registration happened once, not once per object.
    EXPECT_EQ(found, 30);

    // A mapping rule on an SQLite type is checked against them.
    rtl::TOwnedPtr<TSQLiteConnection> conn(rtl::Create<TSQLiteConnection>());
    // A rule made by the connection's rule set is checked against the registered entries. SmallInt
    // with -1 in the first size argument is accepted, and the same rule with 1 there is refused.
    rtl::TOwnedPtr<daccess::TCRMapRules> rules(conn->CreateMapRules());
    EXPECT_NO_THROW(rules->AddRule("", liteSmallInt, -1, -1, -1, -1, mdtInt32, -1, -1, false));
    EXPECT_THROW(rules->AddRule("", liteSmallInt, 1, -1, -1, -1, mdtInt32, -1, -1, false),
                 daccess::EInvalidDBTypeMapping);
}

TEST(LiteDataTypeMap, ConverterManagerFetchPaths) {
    // Two calls to LiteConverterManager must return the same pointer. The provider code and the
    // on-demand converter count are then compared with fixed values.
    TLiteConverterManager* manager = LiteConverterManager();
    ASSERT_EQ(manager, LiteConverterManager());
    EXPECT_EQ(manager->GetDBProvider(), 600);
    EXPECT_EQ(manager->OnDemandConverterCount(), 441);  // the provider-neutral table stays

    struct Case {
        uint16_t type;
        int32_t length, scale;
        TMemDataType dest;
        TMemDataType stored;  // mdtUnknown with found == false: no fetch path
        bool found;
    };
    // Each row asks for a fetch path from an SQLite type, length and scale to an in-memory type,
    // and names the stored type of the converter expected. For example, liteText to mdtString is
    // stored as mdtMemo, and liteInteger to mdtInt16 is stored as mdtInt32. liteNumeric(10,2) to
    // mdtBCD is found but liteNumeric(10,0) is not, and liteDateTime reaches mdtDate but not
    // mdtDateTime.
    const Case cases[] = {
        {liteText, -1, -1, mdtMemo, mdtMemo, true},
        {liteClob, -1, -1, mdtWideMemo, mdtWideMemo, true},
        {liteText, -1, -1, mdtString, mdtMemo, true},
        {liteBlob, -1, -1, mdtWideString, mdtWideMemo, true},
        {liteText, -1, -1, mdtInt32, 0, false},
        {liteInteger, -1, -1, mdtInt16, mdtInt32, true},
        {liteInt, -1, -1, mdtInt64, mdtInt64, true},
        {liteMediumInt, -1, -1, mdtInt32, mdtInt32, true},
        {liteSmallInt, -1, -1, mdtInt64, mdtInt16, true},
        {liteTinyInt, -1, -1, mdtInt32, mdtInt16, true},
        {liteInt2, -1, -1, mdtInt16, mdtInt16, true},
        {liteInt8, -1, -1, mdtInt16, mdtInt64, true},
        {liteUBigInt, -1, -1, mdtInt32, mdtInt64, true},
        {liteNumeric, 10, 2, mdtBCD, mdtBCD, true},
        {liteDecimal, 10, 1, mdtFloat, mdtFloat, true},
        {liteNumber, 10, -1, mdtFmtBCD, mdtFmtBCD, true},
        {liteNumeric, 10, 0, mdtBCD, 0, false},  // no fraction digits
        {liteVarBinary, 16, -1, mdtWideString, mdtWideString, true},
        {liteDate, -1, -1, mdtDateTime, mdtDateTime, true},
        {liteDateTime, -1, -1, mdtDate, mdtDate, true},
        {liteDateTime, -1, -1, mdtDateTime, 0, false},
        {liteTimestamp, -1, -1, mdtDateTime, mdtDateTime, true},
        {liteUnknown, -1, -1, mdtVarBytes, mdtVarBytes, true},
        {liteUnknown, -1, -1, mdtGuid, 0, false},
        {liteMoney, -1, -1, mdtBCD, 0, false},
    };
    for (const auto& c : cases) {
        const auto* conv = manager->FindFetchConverter(c.type, c.length, c.scale, c.dest);
        // ASSERT stops at the first row whose presence of a converter differs, so InternalDataType
        // is read only from a converter that exists.
        ASSERT_EQ(conv != nullptr, c.found) << c.type << " -> " << c.dest;
        if (conv) {
            EXPECT_EQ(conv->InternalDataType, c.stored) << c.type << " -> " << c.dest;
        }
    }
}
