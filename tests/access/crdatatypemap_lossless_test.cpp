// Values at the edge of what a destination can hold: each is stored as it stands, or refused with
// the mapping error; never changed on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "data/access/CRDataTypeMap.h"
#include "tests/access/crdatatypemap_fixture.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SqlTimSt.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using namespace store;
using namespace crdtmtest;

namespace {

using Call = TCall<40>;
using LosslessConvertTest = ConvertTest<Call>;

// Any exception's message; empty when none is raised.
template <class F>
std::string Raised(F f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        // Raised runs f and returns the message of any rtl::Exception it throws. Exceptions of
        // other types pass through to the test, and a call that returns normally yields the empty
        // string.
        return e.Message();
    }
    return {};
}

}  // namespace

// Each text is past the double range or names a value that is not finite, so all three numeric
// destinations must raise some mapping error. The check asks only for a non-empty message: 4 texts
// × 3 destinations gives 12 checks.
TEST_F(LosslessConvertTest, TextBeyondEveryDoubleIsRefused) {
    for (const char* text : {"1e400", "-1e400", "inf", "nan"}) {
        SCOPED_TRACE(text);
        for (TMemDataType dest : {mdtFloat, mdtCurrency, mdtBCD}) {
            SCOPED_TRACE(dest);
            EXPECT_NE(Error({mdtString, dest}, AnsiSlot(text)), "");
        }
    }
}

TEST_F(LosslessConvertTest, NumbersADoubleCannotHoldAreRefused) {
    Slot dst;
    // 2^53 + 1 has no double; 2^62 has one.
    EXPECT_EQ(Error({mdtInt64, mdtFloat}, Slot(int64_t{9007199254740993})),
              "Value cannot be converted: 9007199254740993");
    // With the fifth field true (IgnoreErrors) the same value is not refused. It is stored as the
    // nearest double, 2^53 = 9007199254740992.
    Get({mdtInt64, mdtCurrency, 0, 0, true}, Slot(int64_t{9007199254740993}), dst);
    EXPECT_EQ(dst.As<double>(), 9007199254740992.0);
    // 2^62 is a power of two, so a double holds it exactly and no error is raised.
    Get({mdtInt64, mdtFloat}, Slot(int64_t{4611686018427387904}), dst);
    EXPECT_EQ(dst.As<double>(), 4611686018427387904.0);
    // INT64_MAX = 2^63 − 1 needs 63 significant bits, more than a double's 53, so it is refused.
    // The message prints the source value as it stands.
    EXPECT_EQ(Error({mdtInt64, mdtFloat}, Slot(std::numeric_limits<int64_t>::max())),
              "Value cannot be converted: 9223372036854775807");

    // Decimals: a value whose digits a double keeps reads back the same; one with more is refused.
    Get({mdtBCD, mdtFloat}, Slot(int64_t{1000}), dst);
    // An mdtBCD source is an int64 holding the value times 10^4. So 1000 reads as 0,1, and
    // -1234567890123456 reads as -123456789012,3456; both are within a double's digits.
    EXPECT_EQ(dst.As<double>(), 0.1);
    Get({mdtBCD, mdtFloat}, Slot(int64_t{-1234567890123456}), dst);
    EXPECT_EQ(dst.As<double>(), -123456789012.3456);
    // INT64_MAX as mdtBCD is 922337203685477,5807, nineteen significant digits, which is more than
    // a double keeps. The message prints the decimal with a comma separator.
    EXPECT_EQ(Error({mdtBCD, mdtFloat}, Slot(std::numeric_limits<int64_t>::max())),
              "Value cannot be converted: 922337203685477,5807");
    Get({mdtFmtBCD, mdtCurrency}, Slot(rtl::StrToBcd("0,3")), dst);
    EXPECT_EQ(dst.As<double>(), 0.3);
    // Eighteen significant digits cannot survive a double, so without IgnoreErrors the decimal is
    // refused.
    EXPECT_EQ(Error({mdtFmtBCD, mdtFloat}, Slot(rtl::StrToBcd("1,23456789012345678"))),
              "Value cannot be converted: 1,23456789012345678");
    // With IgnoreErrors the nearest double is stored, which equals the literal as the compiler
    // rounds it.
    Get({mdtFmtBCD, mdtFloat, 0, 0, true}, Slot(rtl::StrToBcd("1,23456789012345678")), dst);
    EXPECT_EQ(dst.As<double>(), 1.23456789012345678);

    // Typed text the same way.
    EXPECT_EQ(Error({mdtString, mdtFloat}, AnsiSlot("3,14159265358979323846")),
              "Value cannot be converted: 3,14159265358979323846");
    // The same over-long text sent to mdtCurrency with IgnoreErrors becomes the nearest double
    // instead of an error.
    Get({mdtString, mdtCurrency, 0, 0, true}, AnsiSlot("3,14159265358979323846"), dst);
    EXPECT_EQ(dst.As<double>(), 3.14159265358979323846);
    // Spaces around the number are accepted and dropped before it is read.
    Get({mdtString, mdtFloat}, AnsiSlot(" -0,1 "), dst);
    EXPECT_EQ(dst.As<double>(), -0.1);
    // The text is the exact seventeen-digit form of 0.1 + 0.2, so text and double agree and
    // nothing is refused.
    Get({mdtString, mdtFloat}, AnsiSlot("0,30000000000000004"), dst);
    EXPECT_EQ(dst.As<double>(), 0.1 + 0.2);
}

TEST_F(LosslessConvertTest, InfiniteFloatsAreRefused) {
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(x);
        for (TMemDataType dest : {mdtInt64, mdtBCD, mdtFmtBCD}) {
            SCOPED_TRACE(dest);
            // Infinity and NaN have no integer or decimal value, so each of the nine source and
            // destination pairs must raise a non-empty message.
            EXPECT_NE(Error({mdtFloat, dest}, Slot(x)), "");
        }
    }
}

TEST_F(LosslessConvertTest, WideTextOutsideTheCodePageIsRefused) {
    const std::u16string wide = u"Zürich 東";
    for (TMemDataType dest : {mdtString, mdtExtString}) {
        SCOPED_TRACE(dest);
        // ü and 東 have no place in the code page and show as '?' in the message. Both ANSI
        // destinations refuse alike.
        EXPECT_EQ(Error({mdtWideString, dest}, WideSlot(wide)), "Value cannot be converted: Z?rich ?");
    }
    Slot dst;
    // With IgnoreErrors and room for 40 characters, the lossy '?' form is stored instead of being
    // refused.
    Get({mdtWideString, mdtString, 40, 0, true}, WideSlot(wide), dst);
    EXPECT_STREQ(dst.Text(), "Z?rich ?");
    // Cyrillic is in the code page and passes.
    Get({mdtWideString, mdtString}, WideSlot(u"Опись"), dst);
    EXPECT_EQ(std::string(dst.Text()), rtl::WideToAnsi(u"Опись"));

    // Into a memo that holds ANSI text: refused, and the memo keeps its text.
    TBlob* memo = CreateSharedObject<TBlob>(false);
    memo->SetAsAnsiString("kept");
    Slot ref;
    ref.Put(memo);
    // The converter is registered as memo → wide string, so its PutConverter writes the other way:
    // from the wide text into the memo that ref points at.
    const TOnDemandConverter* conv = Manager.FindOnDemandConverter(mdtMemo, mdtWideString);
    ASSERT_NE(conv, nullptr);
    // The arguments are the heap, then the source with length 40 and scale 0, then the destination
    // with length 0 and scale 0, then IgnoreErrors false. The lossy text must therefore raise
    // EDataMappingError.
    EXPECT_THROW(conv->PutConverter(&Heap, WideSlot(wide).Bytes, 40, 0, ref.Bytes, 0, 0, false), EDataMappingError);
    // The failed write leaves the memo's earlier content in place.
    EXPECT_EQ(memo->GetAsAnsiString(), "kept");
    // A memo that holds UTF-16 takes every character.
    TBlob* wideMemo = CreateSharedObject<TBlob>(true);
    ref.Put(wideMemo);
    // Created with true, this blob takes the wide text whole and reads it back unchanged.
    conv->PutConverter(&Heap, WideSlot(wide).Bytes, 40, 0, ref.Bytes, 0, 0, false);
    EXPECT_EQ(wideMemo->GetAsWideString(), wide);
    // Both blobs were created here by CreateSharedObject, so the test releases them itself.
    memo->Release();
    wideMemo->Release();
}

TEST_F(LosslessConvertTest, WideTextCutKeepsSurrogatePairsWhole) {
    const std::u16string wide = u"ab\U0001F600c";  // a, b, a pair, c
    Slot dst;
    // The room is 3 UTF-16 units. "ab" plus the first half of the pair would fill it, so the cut
    // stops before the pair and keeps "ab" instead of leaving a lone surrogate.
    Get({mdtWideString, mdtWideString, 3, 0, true}, WideSlot(wide), dst);
    EXPECT_EQ(dst.Wide(), u"ab");
}

TEST_F(LosslessConvertTest, BytesThatNoValueOfTheTypeHasAreRefused) {
    // A packed decimal with a digit nibble above 9.
    Slot bcd;
    std::memset(bcd.Bytes, 0, sizeof(rtl::TBcd));
    bcd.Bytes[0] = 2;
    // The nibbles of 0xAF are 0xA and 0xF, 10 and 15, both above 9.
    bcd.Bytes[2] = 0xAF;
    // A var-bytes slot is a uint16 byte count followed by the data, which is why the packed
    // decimal is copied in at offset 2.
    Slot bytes;
    bytes.Put(static_cast<uint16_t>(sizeof(rtl::TBcd)));
    std::memcpy(bytes.Bytes + 2, bcd.Bytes, sizeof(rtl::TBcd));
    EXPECT_EQ(Error({mdtVarBytes, mdtFmtBCD, 0, 0}, bytes), "Invalid binary value");

    rtl::TSQLTimeStamp ts{};
    ts.Year = 2024;
    ts.Month = 13;
    ts.Day = 1;
    bytes.Put(static_cast<uint16_t>(sizeof ts));
    std::memcpy(bytes.Bytes + 2, &ts, sizeof ts);
    EXPECT_EQ(Error({mdtVarBytes, mdtSQLTimeStamp, 0, 0}, bytes), "Invalid binary value");
    Slot dst;
    // With IgnoreErrors the impossible timestamp is stored instead of refused, and the test fixes
    // the year it comes out as: 1899.
    Get({mdtVarBytes, mdtSQLTimeStamp, 0, 0, true}, bytes, dst);
    EXPECT_EQ(dst.As<rtl::TSQLTimeStamp>().Year, 1899);

    // Day 0 and a time past midnight are no moments.
    EXPECT_EQ(Error({mdtBytes, mdtDate, 0, 0, false, 4}, Slot(int32_t{0})), "Invalid binary value");
    // 86400000 ms is 24 × 60 × 60 × 1000, one full day. It is one past the last valid millisecond,
    // 86399999, which is accepted further down.
    EXPECT_EQ(Error({mdtBytes, mdtTime, 0, 0, false, 4}, Slot(int32_t{86400000})), "Invalid binary value");
    EXPECT_EQ(Error({mdtBytes, mdtDateTime, 0, 0, false, 8}, Slot(std::nan(""))), "Invalid binary value");
    // Day 0 with IgnoreErrors is stored as 693594 instead of raising.
    Get({mdtBytes, mdtDate, 0, 0, true, 4}, Slot(int32_t{0}), dst);
    EXPECT_EQ(dst.As<int32_t>(), 693594);
    Get({mdtBytes, mdtTime, 0, 0, false, 4}, Slot(int32_t{86399999}), dst);
    EXPECT_EQ(dst.As<int32_t>(), 86399999);
    // 34 bytes carry the whole packed decimal, and it reads back as the same text.
    Get({mdtBytes, mdtFmtBCD, 0, 0, false, 34}, Slot(rtl::StrToBcd("-12,5")), dst);
    EXPECT_EQ(rtl::BcdToStr(dst.As<rtl::TBcd>()), "-12,5");
}

TEST_F(LosslessConvertTest, DaysBeyondTheCalendarAreRefused) {
    Slot src(int32_t{30000000}), dst;
    // Day 30000000 lies past the calendar. A timestamp destination and a text destination raise
    // the same message, which shows the day count as a float.
    EXPECT_EQ(Raised([&] { Get({mdtDate, mdtSQLTimeStamp}, src, dst); }), "'30000000.0' is not a valid timestamp");
    EXPECT_EQ(Raised([&] { Get({mdtDate, mdtString}, src, dst); }), "'30000000.0' is not a valid timestamp");
    // 9999-12-31 is the last day.
    Get({mdtDate, mdtSQLTimeStamp}, Slot(int32_t{3652059}), dst);
    EXPECT_EQ(dst.As<rtl::TSQLTimeStamp>().Year, 9999);
    EXPECT_EQ(dst.As<rtl::TSQLTimeStamp>().Day, 31);
    Slot late(int32_t{90000000});
    // 90000000 exceeds the 86400000 of one day, so the time has no text form and raises.
    EXPECT_NE(Raised([&] { Get({mdtTime, mdtString}, late, dst); }), "");
    // -59926521600000 / 86400000 = -693594, the day count the message shows for both destinations.
    Slot negative(-59926521600000.0);
    for (TMemDataType dest : {mdtDate, mdtTime}) {
        Slot out;
        EXPECT_EQ(Raised([&] { Get({mdtDateTime, dest}, negative, out); }), "'-693594.0' is not a valid timestamp");
        // out is compared with a fresh Slot, so a refused conversion must leave the destination
        // untouched.
        EXPECT_EQ(out.As<uint64_t>(), Slot().As<uint64_t>());
    }
    rtl::TSQLTimeStamp ts{};
    ts.Year = 2024;
    ts.Month = 13;
    ts.Day = 1;
    // A timestamp with month 13 cannot become a date either.
    EXPECT_NE(Raised([&] { Get({mdtSQLTimeStamp, mdtDate}, Slot(ts), dst); }), "");
}

TEST_F(LosslessConvertTest, FloatsBecomeTheDecimalTheyReadBackAs) {
    const double sum = 0.1 + 0.2;  // 0.30000000000000004
    Slot dst;
    // Precision and scale 0 put no limit on the FmtBCD. The double becomes the shortest decimal
    // that reads back as it: seventeen digits for the sum, and one digit for 0.3.
    Get({mdtFloat, mdtFmtBCD, 0, 0}, Slot(sum), dst);
    EXPECT_EQ(rtl::BcdToStr(dst.As<rtl::TBcd>()), "0,30000000000000004");
    Get({mdtFloat, mdtFmtBCD, 0, 0}, Slot(0.3), dst);
    EXPECT_EQ(rtl::BcdToStr(dst.As<rtl::TBcd>()), "0,3");
    // Four places cannot hold it: refused, or cut with errors ignored.
    EXPECT_EQ(Error({mdtFloat, mdtBCD, 0, 0}, Slot(sum)), "Value cannot be converted: 0,30000000000000004");
    Get({mdtFloat, mdtBCD, 0, 0, true}, Slot(sum), dst);
    // The cut keeps four places, 0,3000, stored as 3000.
    EXPECT_EQ(dst.As<int64_t>(), 3000);
    // -1234,5678 has exactly four places, so it fits as -12345678 without error.
    Get({mdtFloat, mdtBCD, 0, 0}, Slot(-1234.5678), dst);
    EXPECT_EQ(dst.As<int64_t>(), -12345678);
}

TEST_F(LosslessConvertTest, FloatsAsTextReadBackAsTheSameDouble) {
    struct Case {
        double Value;
        const char* Text;
    };
    const Case cases[] = {
        {1.5, "1,5"},
        {0.1, "0,1"},
        {0.1 + 0.2, "0,30000000000000004"},
        {0.1 + 0.7, "0,7999999999999999"},
        {-1e300, "-1E300"},
        {123456789012.3456, "123456789012,3456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Slot text, back;
        // Each double goes to text and the text goes back to a double. Both steps must give the
        // listed form and the exact value.
        Get({mdtFloat, mdtString}, Slot(c.Value), text);
        EXPECT_STREQ(text.Text(), c.Text);
        Get({mdtString, mdtFloat}, text, back);
        EXPECT_EQ(back.As<double>(), c.Value);
    }
    // A fraction too small for fifteen digits still shows in the message.
    EXPECT_EQ(Error({mdtFloat, mdtInt32}, Slot(2.0000000000000004)), "Value cannot be converted: 2,0000000000000004");
}
