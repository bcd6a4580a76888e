// Key-against-field comparisons and sorting over the field types the common tests leave out:
// BCD numbers, SQL time stamps, variants holding byte arrays, memos, heap texts, times and the
// narrow and unsigned integers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/rtl/Bcd.h"
#include "framework/rtl/SqlTimSt.h"
#include "framework/rtl/SysUtils.h"
#include "memdata_sortfilter_fixture.h"

using namespace sortfiltertest;
using rtl::Variant;

// Small BCD numbers on both sides of zero order as the numbers they are.
TEST(CompareMoreTypes, BcdKeysNearZero) {
    TStore s({{u"ID", mdtInt32, 4}, {u"B", mdtFmtBCD, 34, 10, false, 4}});
    const char* vals[] = {"0,5", "-0,5", "0", "0,25", "-0,25", "1,5", "-1,5", "0,0001", "-0,0001"};
    for (const char* kv : vals) {
        for (const char* fv : vals) {
            // Each of the 81 key and field pairs gets a fresh, initialised record buffer that is
            // freed after its comparison.
            void* rec = s.AllocRecBuf();
            s.InitRecord(rec);
            s.PutFieldAsVariant(2, rec, Variant(rtl::StrToBcd(fv)));
            rtl::TBcd key = rtl::StrToBcd(kv);
            double kd = rtl::StrToFloat(kv), fd = rtl::StrToFloat(fv);
            // The expected sign comes from the same texts read as doubles: key -0,5 against field
            // 0,25 gives -1, equal texts give 0.
            int expect = kd < fd ? -1 : (kd > fd ? 1 : 0);
            EXPECT_EQ(SignOf(s.CompareFieldValue(&key, mdtFmtBCD, 0, rec, s.FieldByName(u"B"))), expect)
                << kv << " vs " << fv;
            s.FreeRecBuf(rec);
        }
    }
}

TEST(CompareMoreTypes, TextKeysAgainstTheTextOfEachFieldType) {
    TStore s({{u"ID", mdtInt32, 4},
              {u"M", mdtMemo, 8},
              {u"WM", mdtWideMemo, 8},
              {u"EW", mdtExtWideString, 8},
              {u"T", mdtTime, 8},
              {u"DT", mdtDateTime, 8},
              {u"B", mdtFmtBCD, 34, 10, false, 4},
              {u"U8", mdtUInt8, 1},
              {u"ES", mdtExtString, 8},
              {u"TS", mdtSQLTimeStamp, 16}});
    // Values follow the field order; the time stamp field is left null.
    s.Add({1, Variant(AnsiString("Memo text")), Variant(u"Wide memo"), Variant(u"Ext wide"), Variant::FromDate(0.5),
           Variant::FromDate(41640.5), Variant(rtl::StrToBcd("1,5")), Variant(200), Variant(AnsiString("ext")),
           Variant::Null()});
    void* rec = s.Records()[0];
    // Compares a narrow text key, type mdtString, with one field of the single row; SignOf reduces
    // the result to -1, 0 or 1.
    auto cmp = [&](const char* key, TValueMatchOptions o, const char16_t* f) {
        return SignOf(s.CompareFieldValue(key, mdtString, o, rec, s.FieldByName(f)));
    };
    EXPECT_EQ(cmp("Memo text", 0, u"M"), 0);
    // With voPartialKey the key only has to match the start of the field text.
    EXPECT_EQ(cmp("Memo", voPartialKey, u"M"), 0);
    EXPECT_EQ(cmp("Wide memo", 0, u"WM"), 0);
    EXPECT_EQ(cmp("Ext wide", 0, u"EW"), 0);
    // The time and date time fields hold 0.5 and 41640.5, which these texts are expected to match
    // exactly.
    EXPECT_EQ(cmp("12:00:00", 0, u"T"), 0);
    EXPECT_EQ(cmp("01.01.2014 12:00:00", 0, u"DT"), 0);
    EXPECT_EQ(cmp("1,5", 0, u"B"), 0);
    EXPECT_EQ(cmp("200", 0, u"U8"), 0);
    EXPECT_EQ(cmp("ex", voPartialKey, u"ES"), 0);
    EXPECT_EQ(cmp("EXT", voCaseInsensitive, u"ES"), 0);
    // The time stamp field is null here, yet a key of "x" still ends in EConvertError.
    EXPECT_THROW(cmp("x", 0, u"TS"), rtl::EConvertError);
    const WideString wk = u"wide MEMO";
    EXPECT_EQ(SignOf(s.CompareFieldValue(wk.c_str(), mdtWideString, voCaseInsensitive, rec, s.FieldByName(u"WM"))), 0);
    // A wide key that is no number cannot be compared with the BCD field and throws.
    EXPECT_THROW(s.CompareFieldValue(wk.c_str(), mdtWideString, 0, rec, s.FieldByName(u"B")), rtl::EConvertError);
    // Memo key form is its ANSI text, type 1.
    bool isNull;
    TMemDataType vt;
    std::vector<uint8_t> scratch;
    const void* k = s.GetMatchValue(rec, s.FieldByName(u"WM"), isNull, vt, scratch);
    EXPECT_EQ(vt, mdtString);
    EXPECT_STREQ(static_cast<const char*>(k), "Wide memo");
}

TEST(CompareMoreTypes, TimeStampsAndVariantByteArrays) {
    TStore s({{u"ID", mdtInt32, 4}, {u"TS", mdtSQLTimeStamp, 16}, {u"V", mdtVariant, 8}});
    rtl::TSQLTimeStamp ts{};
    ts.Year = 2014;
    ts.Month = 3;
    ts.Day = 5;
    ts.Hour = 10;
    s.Add({1, Variant::Null(), Variant::FromBytes(reinterpret_cast<const uint8_t*>("\x01\x02"), 2)});
    void* rec = s.Records()[0];
    // The time stamp is written by copying the struct straight to the field's offset in the record
    // rather than through a Variant.
    std::memcpy(static_cast<uint8_t*>(rec) + s.FieldByName(u"TS")->Offset, &ts, sizeof ts);
    rtl::TSQLTimeStamp k = ts;
    EXPECT_EQ(s.CompareFieldValue(&k, mdtSQLTimeStamp, 0, rec, s.FieldByName(u"TS")), 0);
    // Each key differs from the stored value in one member: an earlier year sorts before it, extra
    // fractions after it.
    k.Year = -5;
    EXPECT_EQ(SignOf(s.CompareFieldValue(&k, mdtSQLTimeStamp, 0, rec, s.FieldByName(u"TS"))), -1);
    k = ts;
    k.Fractions = 1;
    EXPECT_EQ(SignOf(s.CompareFieldValue(&k, mdtSQLTimeStamp, 0, rec, s.FieldByName(u"TS"))), 1);
    const TFieldDesc* v = s.FieldByName(u"V");
    Variant longer = Variant::FromBytes(reinterpret_cast<const uint8_t*>("\x00\x00\x00"), 3);
    Variant same = Variant::FromBytes(reinterpret_cast<const uint8_t*>("\x01\x02"), 2);
    Variant bigger = Variant::FromBytes(reinterpret_cast<const uint8_t*>("\x01\x03"), 2);
    Variant nul = Variant::Null();
    // The stored value is the bytes 1, 2: the three-byte key is greater even though its bytes are
    // smaller; 1, 3 is greater byte by byte; a null key sorts before it.
    EXPECT_EQ(SignOf(s.CompareFieldValue(&longer, mdtVariant, 0, rec, v)), 1);
    EXPECT_EQ(SignOf(s.CompareFieldValue(&same, mdtVariant, 0, rec, v)), 0);
    EXPECT_EQ(SignOf(s.CompareFieldValue(&bigger, mdtVariant, 0, rec, v)), 1);
    EXPECT_EQ(SignOf(s.CompareFieldValue(&nul, mdtVariant, 0, rec, v)), -1);
}

// The full sort builds keys of its own; the record comparison must agree with its order.
TEST(CompareMoreTypes, FullSortAgreesWithRecordComparison) {
    TStore s({{u"ID", mdtInt32, 4},
              {u"M", mdtMemo, 8},
              {u"WM", mdtWideMemo, 8},
              {u"G", mdtGuid, 39, 38},
              {u"EW", mdtExtWideString, 8},
              {u"FB", mdtFmtBCD, 34, 10, false, 2},
              {u"V", mdtVariant, 8},
              {u"I16", mdtInt16, 2},
              {u"U16", mdtUInt16, 2},
              {u"U8", mdtUInt8, 1},
              {u"I64", mdtInt64, 8},
              {u"CU", mdtCurrency, 8},
              {u"T", mdtTime, 8},
              {u"BY", mdtBytes, 3, 3},
              {u"VB", mdtVarBytes, 6, 4},
              {u"D", mdtDate, 8},
              {u"EVB", mdtExtVarBytes, 8}});
    // A fixed seed keeps the 120 rows the same on every run.
    std::mt19937 rnd(5);
    auto text = [&] { return RandomText(rnd); };
    // The first two differ only in letter case and the last is all zeros, so case handling and the
    // lowest value both take part in the sort.
    const char* guids[] = {"{0A0B0C0D-0000-0000-0000-0000000000FF}", "{0a0b0c0d-0000-0000-0000-0000000000ff}",
                           "{1A0B0C0D-0000-0000-0000-0000000000FF}", "{00000000-0000-0000-0000-000000000000}"};
    for (int i = 1; i <= 120; ++i) {
        // About one value in six is replaced by null, so every order also has to place nulls.
        auto maybe = [&](Variant v) { return rnd() % 6 == 0 ? Variant::Null() : v; };
        // Byte values 0 to 2 give many equal and prefix-sharing arrays; the fixed size column
        // takes 3 bytes, the varying ones 1 to 3 and 0 to 3, so empty arrays occur too.
        uint8_t by[4] = {static_cast<uint8_t>(rnd() % 3), static_cast<uint8_t>(rnd() % 3),
                         static_cast<uint8_t>(rnd() % 3), 0};
        Variant vv;
        // The variant column mixes integers, texts, doubles and nulls in one column.
        switch (rnd() % 4) {
            case 0: vv = Variant(static_cast<int>(rnd() % 5)); break;
            case 1: vv = Variant(text()); break;
            case 2: vv = Variant(static_cast<double>(rnd() % 5) / 2); break;
            default: vv = Variant::Null();
        }
        // U16 values come from rnd() % 70000 % 65536, which stays within 0 to 65535; I16 and I64
        // take small values on both sides of zero.
        s.Add({i, maybe(Variant(text())), maybe(Variant(rtl::AnsiToWide(text()))),
               maybe(Variant(AnsiString(guids[rnd() % 4]))), maybe(Variant(rtl::AnsiToWide(text()))),
               maybe(Variant(rtl::StrToBcd(std::to_string(static_cast<int>(rnd() % 7) - 3) + ",5"))), vv,
               maybe(Variant(static_cast<short>(static_cast<int>(rnd() % 7) - 3))),
               maybe(Variant(static_cast<int>(rnd() % 70000 % 65536))), maybe(Variant(static_cast<int>(rnd() % 256))),
               maybe(Variant(static_cast<long long>(rnd() % 5) - 2)),
               maybe(Variant(static_cast<double>(rnd() % 5) / 4)), maybe(Variant::FromDate((rnd() % 4) / 4.0)),
               maybe(Variant::FromBytes(by, 3)), maybe(Variant::FromBytes(by, 1 + rnd() % 3)),
               maybe(Variant::FromDate(40000.0 + rnd() % 5)), maybe(Variant::FromBytes(by, rnd() % 4))});
    }
    // CIS, DESC and BIN modifiers and the two-field order D;M are each checked against the record
    // comparison.
    const char* orders[] = {"M",           "M CIS DESC", "M BIN", "WM",      "WM CIS", "G",       "G DESC", "EW",
                            "EW CIS DESC", "EW BIN",     "FB",    "FB DESC", "V",      "V DESC",  "I16",    "U16 DESC",
                            "U8",          "I64",        "CU",    "T DESC",  "BY",     "VB DESC", "D;M",    "EVB"};
    ExpectSortsAgreeWithRecordComparison(s, orders, 120);
}
