// Fraction places of decimal destinations: a fixed four-place value keeps only the places its
// scale allows, and a precise decimal counts only the places up to its last non-zero digit.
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

using Call = TCall<0>;
using DecimalPlacesTest = ConvertTest<Call>;

TEST_F(DecimalPlacesTest, FourPlaceValuesCutToEachScale) {
    const int64_t factors[] = {10000, 1000, 100, 10};
    for (int32_t scale = 0; scale <= 3; ++scale) {
        const int64_t f = factors[scale];
        // The scale alone is enough for it to apply, except for scale 0, which needs a precision.
        const int32_t precision = scale == 0 ? 10 : 0;
        for (int64_t v : {7 * f + 1, -(7 * f + 1), 7 * f - 1}) {
            SCOPED_TRACE(std::to_string(scale) + ": " + std::to_string(v));
            EXPECT_EQ(Error({mdtBCD, mdtBCD, precision, scale}, Slot(v)),
                      rtl::CurrToStr(rtl::Currency::FromScaled(v)) + " has invalid scale");
            Slot cut;
            Get({mdtBCD, mdtBCD, precision, scale, true}, Slot(v), cut);
            EXPECT_EQ(cut.As<int64_t>(), v / f * f);  // toward zero
        }
        EXPECT_EQ(Error({mdtBCD, mdtBCD, precision, scale}, Slot(-7 * f)), "");
    }
    // Scales of four and more, or below zero, and no precision and scale at all, leave every place.
    for (int32_t scale : {4, 5, -1}) {
        Slot kept;
        Get({mdtBCD, mdtBCD, 10, scale}, Slot(int64_t{12345}), kept);
        EXPECT_EQ(kept.As<int64_t>(), 12345);
    }
}

TEST_F(DecimalPlacesTest, PreciseDecimalsCountTheirSignificantPlaces) {
    struct Case {
        const char* Value;
        int32_t Precision, Scale;
    };
    // Each fits: trailing fraction zeros are no places, a pure fraction has no integer digit.
    const Case fits[] = {{"1.500", 10, 1}, {"0.0001", 4, 4}, {"0.5", 1, 1}, {"-999.0", 3, 0}, {"0", 1, 0}};
    for (const Case& c : fits) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(Error({mdtFmtBCD, mdtFmtBCD, c.Precision, c.Scale}, Slot(rtl::StrToBcd(c.Value))), "");
    }
    // A float shows as float text in the refusal, with the exponent it needs.
    EXPECT_EQ(Error({mdtCurrency, mdtBCD}, Slot(1e-7)), "Value cannot be converted: 1E-7");
}

}  // namespace
