// The limits of each integer destination, reached from every kind of source: one past a limit is
// refused with the value as the source gave it, or clamped to that limit when errors are ignored;
// the limit itself passes.
#include <gtest/gtest.h>

#include <string>

#include "data/access/CRDataTypeMap.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/SysUtils.h"
#include "tests/access/crdatatypemap_fixture.h"

using namespace daccess;
using namespace store;
using namespace crdtmtest;

namespace {

using Call = TCall<40>;
using IntegerLimitsTest = ConvertTest<Call>;

// The value in each form a numeric or text source holds it.
Slot SourceOf(TMemDataType source, int64_t v) {
    switch (source) {
        case mdtInt64: return Slot(v);
        case mdtFloat: return Slot(static_cast<double>(v));
        case mdtBCD: return Slot(v * 10000);
        case mdtFmtBCD: return Slot(rtl::IntegerToBcd(v));
        default: return AnsiSlot(rtl::IntToStr(v));
    }
}

TEST_F(IntegerLimitsTest, EveryBoundedTypeFromEverySourceKind) {
    struct Bounds {
        TMemDataType Type;
        int64_t Min, Max;
    };
    const Bounds bounds[] = {
        {mdtInt8, -128, 127},
        {mdtUInt8, 0, 255},
        {mdtInt16, -32768, 32767},
        {mdtUInt16, 0, 65535},
        {mdtInt32, -2147483648LL, 2147483647LL},
        {mdtUInt32, 0, 4294967295LL},
    };
    for (const Bounds& b : bounds) {
        for (TMemDataType source : {mdtInt64, mdtFloat, mdtBCD, mdtFmtBCD, mdtString}) {
            SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(b.Type));
            for (int64_t limit : {b.Min, b.Max}) {
                const int64_t past = limit == b.Min ? limit - 1 : limit + 1;
                EXPECT_EQ(Error({source, b.Type}, SourceOf(source, limit)), "");
                Slot dst;
                Get({source, b.Type}, SourceOf(source, limit), dst);
                EXPECT_EQ(StoredInteger(dst, b.Type), limit);

                EXPECT_EQ(Error({source, b.Type}, SourceOf(source, past)),
                          "Value is out of range: " + rtl::IntToStr(past));
                Slot clamped;
                Get({source, b.Type, 40, 0, true}, SourceOf(source, past), clamped);
                EXPECT_EQ(StoredInteger(clamped, b.Type), limit);
                // Nothing past the destination's own size is touched.
                EXPECT_EQ(clamped.Bytes[4], 0xAB);
            }
        }
    }
}

TEST_F(IntegerLimitsTest, NarrowerIntoWiderTypesKeepSignOrZeroExtension) {
    struct Case {
        TMemDataType Source;
        Slot Value;
        TMemDataType Dest;
        int64_t Stored;
    };
    const Case cases[] = {
        {mdtInt8, Slot(int8_t{-128}), mdtInt16, -128},        {mdtInt8, Slot(int8_t{-1}), mdtInt32, -1},
        {mdtUInt8, Slot(uint8_t{255}), mdtInt16, 255},        {mdtUInt8, Slot(uint8_t{255}), mdtUInt32, 255},
        {mdtInt16, Slot(int16_t{-32768}), mdtInt32, -32768},  {mdtUInt16, Slot(uint16_t{65535}), mdtInt32, 65535},
        {mdtUInt16, Slot(uint16_t{65535}), mdtUInt32, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Source) + " -> " + std::to_string(c.Dest));
        Slot dst;
        Get({c.Source, c.Dest}, c.Value, dst);
        EXPECT_EQ(StoredInteger(dst, c.Dest), c.Stored);
    }
    // Into Int64 nothing is checked: the full unsigned 32-bit range carries over unsigned.
    Slot wide;
    Get({mdtUInt32, mdtInt64}, Slot(uint32_t{4294967295u}), wide);
    EXPECT_EQ(wide.As<int64_t>(), 4294967295LL);
}

}  // namespace
