/*
 * Tests the type-mapping layer in three parts: the registry of database type descriptions, the
 * provider-level rules that pick an in-memory data type for a database column, and the converter
 * manager. The manager holds on-demand converters between in-memory types and fetch converters
 * keyed by database type. Rules and registry checks share the process-wide DBTypeInfos() list, so
 * tests that validate codes register three test codes first. A bound of -1 means not given: on a
 * rule or converter it leaves that side open, and on a column it means the size is unknown and
 * passes any bound.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "data/access/CRDataTypeMap.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using namespace store;

namespace {

// Codes of a provider that exists only for these tests.
constexpr uint16_t kPlain = 901;    // no length, no scale
constexpr uint16_t kSized = 902;    // length only
constexpr uint16_t kDecimal = 903;  // length and scale
constexpr uint16_t kUnknown = 999;  // never registered

void RegisterTestTypes() {
    // The static local makes the three Add calls run once per process, although many tests call
    // this. Repeating them would append duplicate entries to the shared registry, where lookups
    // return only the first match.
    static const bool done = [] {
        DBTypeInfos().Add(kPlain, "Plain", false, false);
        DBTypeInfos().Add(kSized, "Sized", true, false);
        DBTypeInfos().Add(kDecimal, "Decimal", true, true);
        return true;
    }();
    (void)done;
}

// Runs the call and returns the message of an exception of type E, or the marker text if nothing
// is thrown, so case tables can compare one string. Exceptions of other types are not caught here
// and fail the test.
template <class E>
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

// A persistent class unrelated to the rule classes. Value starts at 7 so a test can see that
// assigning a rule into it changed nothing.
class TOther : public rtl::TPersistent {
public:
    int Value = 7;
};

// A provider's rule class answers its own manager.
class TTestMapRules : public TCRMapRules {
    RTL_CLASS(TTestMapRules, TCRMapRules)
public:
    static TConverterManager* GetConverterManager() {
        static TConverterManager manager;
        return &manager;
    }
};

}  // namespace

// --- registry ---

TEST(DBTypeInfos, FindsFirstRegisteredAndClearsEverything) {
    // A local registry rather than the shared one, so the duplicate code 10 below stays out of
    // other tests.
    TDBTypeInfos infos;
    infos.Add(10, "First", true, false);
    infos.Add(11, "Other", false, true);
    // Duplicate codes are accepted and counted. The lookups below show that the earlier entry,
    // First, hides Second, which stays reachable only by index 2.
    infos.Add(10, "Second", false, false);
    ASSERT_EQ(infos.Count(), 3);
    EXPECT_EQ(infos.FindTypeInfo(10)->Name, "First");
    EXPECT_TRUE(infos.FindTypeInfo(10)->LengthAllowed);
    EXPECT_TRUE(infos.FindTypeInfo(11)->ScaleAllowed);
    EXPECT_EQ(infos.FindTypeInfo(12), nullptr);
    EXPECT_EQ(infos.Items(2)->Name, "Second");
    EXPECT_THROW(infos.Items(3), rtl::EListError);
    infos.Clear();
    EXPECT_EQ(infos.Count(), 0);
    EXPECT_EQ(infos.FindTypeInfo(10), nullptr);
}

TEST(DBTypeInfos, CheckTypeInfoValidatesTheDatabaseSide) {
    RegisterTestTypes();
    struct Case {
        uint16_t type;
        int32_t lenMin, lenMax, scaleMin, scaleMax;
        bool nameEmpty;
        std::string error;  // empty: valid
    };
    // Each case gives a database type, its length and scale bounds, whether the field name is
    // empty, and the expected message. Type 0 is an error only without a name, and with a name it
    // skips the bound checks. An unregistered code fails whatever the name. A bound counts as
    // given whenever it is not -1, so the Sized case with scale minimum 0 still fails.
    const Case cases[] = {
        {0, -1, -1, -1, -1, true, "Database type is not defined"},
        {0, 5, 9, 1, 2, false, ""},  // a named column of any type; bounds are not examined
        {kUnknown, -1, -1, -1, -1, false, "Unsupported database type: 999"},
        {kUnknown, -1, -1, -1, -1, true, "Unsupported database type: 999"},
        {kPlain, -1, -1, -1, -1, true, ""},
        {kPlain, 10, -1, -1, -1, true, "Length cannot be specified for the \"Plain\" database type"},
        {kPlain, -1, 10, -1, -1, true, "Length cannot be specified for the \"Plain\" database type"},
        {kPlain, -1, -1, -1, 2, false, "Scale cannot be specified for the \"Plain\" database type"},
        {kSized, 1, 100, -1, -1, true, ""},
        {kSized, 1, 100, 0, -1, true, "Scale cannot be specified for the \"Sized\" database type"},
        {kDecimal, 1, 38, 0, 10, true, ""},
        // Length is checked before scale.
        {kPlain, 1, -1, 1, -1, true, "Length cannot be specified for the \"Plain\" database type"},
    };
    for (const auto& c : cases) {
        const std::string got = MessageOf<EInvalidDBTypeMapping>(
            [&] { DBTypeInfos().CheckTypeInfo(c.type, c.lenMin, c.lenMax, c.scaleMin, c.scaleMax, c.nameEmpty); });
        EXPECT_EQ(got, c.error.empty() ? "<no exception>" : c.error) << c.type << " " << c.lenMin;
    }
}

// --- rules ---

TEST(CRMapRules, AddRuleStoresTheValuesAndRejectsInvalidRulesWithoutAdding) {
    RegisterTestTypes();
    TCRMapRules rules;
    EXPECT_TRUE(rules.Enabled());
    // After the name come the database type, length min and max, scale min and max, data type,
    // field length, field scale and the ignore-errors flag, as the getters below confirm one by
    // one.
    TCRMapRule* rule = rules.AddRule("PRICE", kDecimal, 1, 18, 2, 4, mdtBCD, 10, 2, true);
    ASSERT_EQ(rules.Count(), 1);
    EXPECT_EQ(rules.Items(0), rule);
    EXPECT_EQ(rule->FieldName(), "PRICE");
    EXPECT_EQ(rule->DBType(), kDecimal);
    EXPECT_EQ(rule->DBLengthMin(), 1);
    EXPECT_EQ(rule->DBLengthMax(), 18);
    EXPECT_EQ(rule->DBScaleMin(), 2);
    EXPECT_EQ(rule->DBScaleMax(), 4);
    EXPECT_EQ(rule->DataType(), mdtBCD);
    EXPECT_EQ(rule->FieldLength(), 10);
    EXPECT_EQ(rule->FieldScale(), 2);
    EXPECT_TRUE(rule->IgnoreErrors());

    // Each invalid call must throw before anything is appended: an empty name with type 0, an
    // unregistered code, and a length bound on a type that allows none. The last one is caught as
    // EDataTypeMappingError. The count of 1 afterwards shows only PRICE was kept.
    EXPECT_THROW(rules.AddRule("", 0, -1, -1, -1, -1, mdtInt32, -1, -1, false), EInvalidDBTypeMapping);
    EXPECT_THROW(rules.AddRule("X", kUnknown, -1, -1, -1, -1, mdtInt32, -1, -1, false), EInvalidDBTypeMapping);
    EXPECT_THROW(rules.AddRule("", kPlain, 3, -1, -1, -1, mdtInt32, -1, -1, false), EDataTypeMappingError);
    EXPECT_EQ(rules.Count(), 1);
}

TEST(CRMapRules, NewRuleHasOpenBounds) {
    TCRMapRules rules;
    // Add() creates an item of the collection's rule class, hence the cast. Every bound and size
    // starts at -1, with type 0, an unknown data type and errors not ignored.
    auto* rule = static_cast<TCRMapRule*>(rules.Add());
    EXPECT_EQ(rule->FieldName(), "");
    EXPECT_EQ(rule->DBType(), 0);
    EXPECT_EQ(rule->DBLengthMin(), -1);
    EXPECT_EQ(rule->DBLengthMax(), -1);
    EXPECT_EQ(rule->DBScaleMin(), -1);
    EXPECT_EQ(rule->DBScaleMax(), -1);
    EXPECT_EQ(rule->FieldLength(), -1);
    EXPECT_EQ(rule->FieldScale(), -1);
    EXPECT_FALSE(rule->IgnoreErrors());
    EXPECT_EQ(rule->DataType(), mdtUnknown);
}

TEST(CRMapRules, RuleMatchesBoundsInclusivelyAndPassesUnknownSizes) {
    RegisterTestTypes();
    // One collection is reused and each case appends a fresh rule; RuleMatches looks only at the
    // rule it is given.
    TCRMapRules rules;
    struct Case {
        int32_t lenMin, lenMax, scaleMin, scaleMax;
        uint16_t type;
        int32_t length, scale;
        bool matches;
    };
    // Bounds are inclusive, -1 on the rule leaves a side open, and -1 on the column passes any
    // bound. For example, rule length 5..5 matches column length 5 but not 4 or 6, and rule scale
    // 2..4 matches column scale -1.
    const Case cases[] = {
        {-1, -1, -1, -1, kDecimal, 10, 2, true},  {-1, -1, -1, -1, kSized, 10, 2, false},  // another type
        {10, -1, -1, -1, kDecimal, -1, -1, true},  // unknown length passes any bound
        {10, -1, -1, -1, kDecimal, 9, -1, false}, {10, -1, -1, -1, kDecimal, 10, -1, true},
        {5, 5, -1, -1, kDecimal, 5, 0, true},     {5, 5, -1, -1, kDecimal, 4, 0, false},
        {5, 5, -1, -1, kDecimal, 6, 0, false},    {-1, 20, -1, -1, kDecimal, 21, -1, false},
        {-1, -1, 2, 4, kDecimal, 10, 1, false},   {-1, -1, 2, 4, kDecimal, 10, 4, true},
        {-1, -1, 2, 4, kDecimal, 10, 5, false},   {-1, -1, 2, 4, kDecimal, 10, -1, true},
    };
    for (const auto& c : cases) {
        TCRMapRule* rule =
            rules.AddRule("", kDecimal, c.lenMin, c.lenMax, c.scaleMin, c.scaleMax, mdtFloat, -1, -1, false);
        EXPECT_EQ(TCRMapRules::RuleMatches(rule, c.type, c.length, c.scale), c.matches)
            << c.lenMin << ".." << c.lenMax << " " << c.scaleMin << ".." << c.scaleMax << " at " << c.length << ","
            << c.scale;
    }
}

TEST(CRMapRules, FindRuleByNameAndByType) {
    RegisterTestTypes();
    TCRMapRules rules;
    // Searches take the first fitting rule in insertion order. So anyType shadows codeAgain, which
    // has the same name, and sizedLong shadows the unbounded sizedAgain.
    TCRMapRule* anyType = rules.AddRule("Code", 0, -1, -1, -1, -1, mdtInt32, -1, -1, false);
    TCRMapRule* codeAgain = rules.AddRule("CODE", 0, -1, -1, -1, -1, mdtInt64, -1, -1, false);
    TCRMapRule* namedSized = rules.AddRule("Title", kSized, 1, 50, -1, -1, mdtString, -1, -1, false);
    TCRMapRule* sizedLong = rules.AddRule("", kSized, 51, -1, -1, -1, mdtMemo, -1, -1, false);
    TCRMapRule* sizedAgain = rules.AddRule("", kSized, -1, -1, -1, -1, mdtWideString, -1, -1, false);
    const std::string cyrillic = rtl::UTF8ToAnsi("Шифр");
    TCRMapRule* cyrillicRule = rules.AddRule(cyrillic, kPlain, -1, -1, -1, -1, mdtInt32, -1, -1, false);
    // Bounds on a rule of any type are kept but never narrow it.
    TCRMapRule* boundedAnyType = rules.AddRule("Qty", 0, 5, 6, 1, 1, mdtInt32, -1, -1, false);

    struct Case {
        std::string name;
        uint16_t type;
        int32_t length;
        TCRMapRule* byName;
        TCRMapRule* byType;
    };
    // FindRuleByName needs a name equal under a-z folding, then the rule's type and bounds unless
    // its type is 0. FindRuleByType skips type-0 rules and ignores names. For example, "cOdE" as
    // kSized of length 99 falls outside namedSized's 1..50, so sizedLong (51 and up) is found by
    // type.
    const Case cases[] = {
        // A named rule of any type: every type and size, letters a to z folded; the earlier wins.
        {"code", kDecimal, 10, anyType, nullptr},
        {"cOdE", kSized, 99, anyType, sizedLong},
        {"Title", kSized, 20, namedSized, namedSized},
        // Out of the named rule's range: no rule by name; the type pass takes the first fitting one.
        {"Title", kSized, 60, nullptr, sizedLong},
        // A named and typed rule serves other columns of its type in the type pass.
        {"Other", kSized, 20, nullptr, namedSized},
        {"Other", kSized, -1, nullptr, namedSized},
        {"Other", kPlain, -1, nullptr, cyrillicRule},
        {"Other", kDecimal, -1, nullptr, nullptr},
        // Only a to z are folded.
        {cyrillic, kPlain, -1, cyrillicRule, cyrillicRule},
        {rtl::AnsiUpperCase(cyrillic), kPlain, -1, nullptr, cyrillicRule},
        {"", kDecimal, -1, nullptr, nullptr},
        {"QTY", kDecimal, 100, boundedAnyType, nullptr},
        {"qty", kSized, -1, boundedAnyType, namedSized},
    };
    for (const auto& c : cases) {
        // Scale is -1 in every search, so scale bounds never exclude a rule in these cases.
        EXPECT_EQ(rules.FindRuleByName(c.name, c.type, c.length, -1), c.byName) << c.name << " " << c.length;
        EXPECT_EQ(rules.FindRuleByType(c.type, c.length, -1), c.byType) << c.name << " " << c.length;
    }
    (void)codeAgain;
    (void)sizedAgain;
}

TEST(CRMapRules, AssignCopiesBetweenRulesAndIgnoresOtherObjects) {
    RegisterTestTypes();
    TCRMapRules rules;
    TCRMapRule* source = rules.AddRule("A", kDecimal, 1, 2, 3, 4, mdtFmtBCD, 5, 6, true);
    TCRMapRule* target = rules.AddRule("B", kPlain, -1, -1, -1, -1, mdtInt32, -1, -1, false);
    // Between two provider rules, Assign copies every field, including the data type and the
    // ignore flag.
    target->Assign(source);
    EXPECT_EQ(target->FieldName(), "A");
    EXPECT_EQ(target->DBType(), kDecimal);
    EXPECT_EQ(target->DBLengthMin(), 1);
    EXPECT_EQ(target->DBLengthMax(), 2);
    EXPECT_EQ(target->DBScaleMin(), 3);
    EXPECT_EQ(target->DBScaleMax(), 4);
    EXPECT_EQ(target->FieldLength(), 5);
    EXPECT_EQ(target->FieldScale(), 6);
    EXPECT_TRUE(target->IgnoreErrors());
    EXPECT_EQ(target->DataType(), mdtFmtBCD);

    // A plain rule takes the shared part only.
    TMapRules plainRules(TMapRule::StaticClass());
    // A plain TMapRule takes only the fields it shares with TCRMapRule, such as the name and the
    // field scale.
    auto* plain = static_cast<TMapRule*>(plainRules.Add());
    plain->Assign(source);
    EXPECT_EQ(plain->FieldName(), "A");
    EXPECT_EQ(plain->FieldScale(), 6);
    source->SetFieldName("C");
    // Renaming first shows that Assign from the plain rule does restore the shared name A, while
    // DataType keeps mdtFmtBCD.
    source->Assign(plain);  // a plain source leaves the target's data type alone
    EXPECT_EQ(source->FieldName(), "A");
    EXPECT_EQ(source->DataType(), mdtFmtBCD);

    TOther other;
    // Assigning a rule into an unrelated persistent object does not throw, and leaves both objects
    // unchanged.
    EXPECT_NO_THROW(other.Assign(source));
    EXPECT_EQ(other.Value, 7);
    EXPECT_EQ(source->FieldName(), "A");
}

TEST(CRMapRules, ConverterManagerComesFromTheRuleClass) {
    TCRMapRules base;
    try {
        // The base rules class supplies no manager, so the instance call raises an assertion
        // failure tagged with the unit CRDataTypeMap. The class-level call below fails the same
        // way.
        base.ConverterManager();
        FAIL() << "the base rule class has no manager";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Unit(), "CRDataTypeMap");
    }
    EXPECT_THROW(TCRMapRules::StaticClass().GetConverterManager(), rtl::EAssertionFailed);
    // The base class makes its own collections too, as a command of no provider asks it to.
    std::unique_ptr<TCRMapRules, rtl::TObjectDeleter> plain(TCRMapRules::StaticClass().Create());
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->ClassName(), "TCRMapRules");
    EXPECT_TRUE(plain->Enabled());
    EXPECT_NE(dynamic_cast<TCRMapRule*>(plain->Add()), nullptr);

    // For the subclass, the instance's manager and the class's manager are both the static one
    // from TTestMapRules::GetConverterManager.
    const TCRMapRulesClass& cls = TTestMapRules::StaticClass();
    std::unique_ptr<TCRMapRules, rtl::TObjectDeleter> made(cls.Create());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "TTestMapRules");
    EXPECT_TRUE(made->Enabled());
    EXPECT_EQ(made->ConverterManager(), TTestMapRules::GetConverterManager());
    EXPECT_EQ(cls.GetConverterManager(), TTestMapRules::GetConverterManager());
    // Items are provider-layer rules.
    EXPECT_NE(dynamic_cast<TCRMapRule*>(made->Add()), nullptr);
}

// --- converter manager ---

TEST(SizeConverters, Calculators) {
    // HalfSize truncates toward zero: 7 gives 3, -7 gives -3 and 1 gives 0. SameSize passes -1
    // through, ZeroSize ignores its input, and GuidTextSize gives 38 for an input of 5.
    const std::pair<int32_t, int32_t> half[] = {{7, 3}, {-7, -3}, {8, 4}, {0, 0}, {1, 0}};
    for (auto [in, out] : half) EXPECT_EQ(TSizeConverters::HalfSize(in), out) << in;
    EXPECT_EQ(TSizeConverters::DoubleSize(21), 42);
    EXPECT_EQ(TSizeConverters::SameSize(-1), -1);
    EXPECT_EQ(TSizeConverters::ZeroSize(17), 0);
    EXPECT_EQ(TSizeConverters::GuidTextSize(5), 38);
}

TEST(ConverterManager, OnDemandTableHasEveryPairOnceWithItsReverse) {
    // A fresh manager has provider 0 and no fetch converters, but already holds its full on-demand
    // table of 441 entries.
    TConverterManager manager;
    EXPECT_EQ(manager.GetDBProvider(), 0);
    EXPECT_EQ(manager.FetchConverterCount(), 0);
    ASSERT_EQ(manager.OnDemandConverterCount(), 441);
    std::set<std::pair<int, int>> pairs;
    for (int i = 0; i < manager.OnDemandConverterCount(); ++i) {
        const TOnDemandConverter* c = manager.OnDemandConverters(i);
        // emplace returns false for a pair already seen, so each source/destination pair must
        // occur exactly once, with both converter functions set.
        EXPECT_TRUE(pairs.emplace(c->SourceDataType, c->DestDataType).second)
            << c->SourceDataType << "->" << c->DestDataType;
        EXPECT_NE(c->GetConverter, nullptr);
        EXPECT_NE(c->PutConverter, nullptr);
    }
    for (auto [source, dest] : pairs) {
        if (source == mdtBlob || source == mdtMemo || source == mdtWideMemo) continue;
        // Pairs with a blob source are skipped. Every other pair needs a reverse pair, and its put
        // converter must be the reverse pair's get converter.
        const TOnDemandConverter* forth = manager.FindOnDemandConverter(source, dest);
        const TOnDemandConverter* back = manager.FindOnDemandConverter(dest, source);
        ASSERT_NE(back, nullptr) << source << "->" << dest << " has no reverse";
        // Writing through one pair is reading through its reverse.
        EXPECT_EQ(forth->PutConverter, back->GetConverter) << source << "->" << dest;
    }
    // Grouped by source in this order.
    EXPECT_EQ(manager.OnDemandConverters(0)->SourceDataType, mdtBoolean);
    EXPECT_EQ(manager.OnDemandConverters(440)->SourceDataType, mdtGuid);
}

TEST(ConverterManager, FindOnDemandConverterAndItsSizeCalculators) {
    TConverterManager manager;
    using S = TSizeConverters;
    struct Case {
        TMemDataType source, dest;
        bool exists;
        TSizeConverter length, scale;
    };
    // Identity pairs of fixed-size types are absent, as are some cross pairs such as Int32 to Date
    // and GUID to Bytes. Sized types keep identity pairs with SameSize. The calculators follow the
    // size change: ZeroSize for the non-decimal sources shown into BCD, DoubleSize from wide text
    // to bytes, HalfSize the other way, and GuidTextSize between GUID and text.
    const Case cases[] = {
        {mdtInt8, mdtInt8, false, nullptr, nullptr},
        {mdtFloat, mdtFloat, false, nullptr, nullptr},
        {mdtBoolean, mdtBoolean, false, nullptr, nullptr},
        {mdtInt32, mdtDate, false, nullptr, nullptr},
        {mdtGuid, mdtInt32, false, nullptr, nullptr},
        {mdtString, mdtBlob, false, nullptr, nullptr},
        {mdtMemo, mdtBlob, false, nullptr, nullptr},
        {mdtGuid, mdtBytes, false, nullptr, nullptr},
        {mdtBytes, mdtGuid, false, nullptr, nullptr},
        {mdtInt8, mdtInt16, true, nullptr, nullptr},
        {mdtInt32, mdtString, true, nullptr, nullptr},
        {mdtDate, mdtDateTime, true, nullptr, nullptr},
        {mdtMemo, mdtWideMemo, true, nullptr, nullptr},
        {mdtBlob, mdtWideString, true, nullptr, nullptr},
        {mdtInt32, mdtBCD, true, &S::ZeroSize, &S::ZeroSize},
        {mdtBoolean, mdtFmtBCD, true, &S::ZeroSize, &S::ZeroSize},
        {mdtExtWideString, mdtFmtBCD, true, &S::ZeroSize, &S::ZeroSize},
        {mdtVarBytes, mdtBCD, true, &S::ZeroSize, &S::ZeroSize},
        {mdtBCD, mdtBCD, true, &S::SameSize, &S::SameSize},
        {mdtFmtBCD, mdtBCD, true, &S::SameSize, &S::SameSize},
        {mdtBCD, mdtInt32, true, nullptr, nullptr},
        {mdtString, mdtString, true, &S::SameSize, nullptr},
        {mdtString, mdtExtWideString, true, &S::SameSize, nullptr},
        {mdtBytes, mdtVarBytes, true, &S::SameSize, nullptr},
        {mdtString, mdtBytes, true, &S::SameSize, nullptr},
        {mdtWideString, mdtVarBytes, true, &S::DoubleSize, nullptr},
        {mdtExtVarBytes, mdtExtWideString, true, &S::HalfSize, nullptr},
        {mdtGuid, mdtWideString, true, &S::GuidTextSize, nullptr},
        {mdtExtString, mdtGuid, true, &S::GuidTextSize, nullptr},
        {mdtDateTime, mdtString, true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const TOnDemandConverter* conv = manager.FindOnDemandConverter(c.source, c.dest);
        ASSERT_EQ(conv != nullptr, c.exists) << c.source << "->" << c.dest;
        if (!conv) continue;
        EXPECT_EQ(conv->SourceDataType, c.source);
        EXPECT_EQ(conv->DestDataType, c.dest);
        EXPECT_EQ(conv->CalcLength, c.length) << c.source << "->" << c.dest;
        EXPECT_EQ(conv->CalcScale, c.scale) << c.source << "->" << c.dest;
    }
}

TEST(ConverterManager, FetchConvertersMatchTypeDestinationAndRanges) {
    TConverterManager manager;
    // Indices 0..4 follow the add order: kPlain to Int64; kPlain to String stored as Memo with
    // doubled length; kDecimal of length 10 or more to Float; then kDecimal to BCD for scale 1..4
    // (stored as FmtBCD) and for scale 0 and up.
    manager.AddFetchConverter(kPlain, mdtInt64);
    manager.AddFetchConverterWithCalc(kPlain, mdtString, mdtMemo, &TSizeConverters::DoubleSize, nullptr);
    manager.AddFetchConverterRange(kDecimal, 10, -1, -1, -1, mdtFloat);
    manager.AddFetchConverterFull(kDecimal, -1, -1, 1, 4, mdtBCD, mdtFmtBCD, nullptr, &TSizeConverters::SameSize);
    manager.AddFetchConverterFull(kDecimal, -1, -1, 0, -1, mdtBCD, mdtBCD, nullptr, nullptr);
    ASSERT_EQ(manager.FetchConverterCount(), 5);

    const TFetchConverter* plain = manager.FindFetchConverter(kPlain, -1, -1, mdtInt64);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->InternalDataType, mdtInt64);
    EXPECT_EQ(plain->CalcLength, nullptr);
    // The search is on the requested type, String. The entry found reports the stored type, Memo,
    // and the DoubleSize calculator.
    const TFetchConverter* memo = manager.FindFetchConverter(kPlain, 100, 0, mdtString);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->InternalDataType, mdtMemo);
    EXPECT_EQ(memo->CalcLength, &TSizeConverters::DoubleSize);

    struct Case {
        uint16_t type;
        int32_t length, scale;
        TMemDataType dest;
        int index;  // -1: none
    };
    // The index names the expected FetchConverters entry, or -1 for no match. Lookup is first-fit
    // in add order. Scale 2 and unknown scale -1 fall in 1..4 and get entry 3, while scales 0 and
    // 5 fit only entry 4. Length 9 is below entry 2's lower bound of 10.
    const Case cases[] = {
        {kDecimal, -1, -1, mdtFloat, 2},  // an unknown length passes the lower bound 10
        {kDecimal, 10, -1, mdtFloat, 2},
        {kDecimal, 9, -1, mdtFloat, -1},
        {kDecimal, 18, 2, mdtBCD, 3},
        {kDecimal, 18, 0, mdtBCD, 4},  // the first converter whose ranges contain the column wins
        {kDecimal, 18, 5, mdtBCD, 4},
        {kDecimal, 18, -1, mdtBCD, 3},
        {kDecimal, 18, 2, mdtFmtBCD, -1},  // matched on the asked type, not the stored one
        {kSized, -1, -1, mdtInt64, -1},
        {kPlain, -1, -1, mdtInt32, -1},
    };
    for (const auto& c : cases) {
        const TFetchConverter* found = manager.FindFetchConverter(c.type, c.length, c.scale, c.dest);
        const TFetchConverter* expected = c.index < 0 ? nullptr : manager.FetchConverters(c.index);
        EXPECT_EQ(found, expected) << c.type << " " << c.length << "," << c.scale << " -> " << c.dest;
    }
}
