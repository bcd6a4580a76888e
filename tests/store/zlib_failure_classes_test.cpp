// Which error a failed compression or expansion raises: zlib's own failures carry the class of
// their direction, so that a caller can tell a packing failure from damaged stored data.
#include <gtest/gtest.h>

#include <string>

#include "data/store/MemUtils.h"

using namespace store;

namespace {

const std::string& Sample() {
    static const std::string s = [] {
        std::string t;
        for (int i = 0; i < 300; ++i) t += "row " + std::to_string(i % 11) + "; ";
        return t;
    }();
    return s;
}

}  // namespace

TEST(ZlibFailureClasses, EachDirectionRaisesItsOwnClass) {
    const std::string& source = Sample();
    std::string packed(source.size() + 64, '\0');
    uint32_t packedLen = static_cast<uint32_t>(packed.size());
    ZlibCompress(packed.data(), packedLen, source.data(), static_cast<uint32_t>(source.size()));

    // No room at all: zlib cannot make progress, a failure of the compression side.
    char none[1];
    uint32_t noneLen = 0;
    try {
        ZlibCompress(none, noneLen, source.data(), static_cast<uint32_t>(source.size()));
        ADD_FAILURE() << "no error";
    } catch (const ECompressionError& e) {
        EXPECT_EQ(e.Message(), "Error");
    }
    EXPECT_EQ(noneLen, 0u);

    // A target shorter than the expanded value, and a stream cut short: the expansion side.
    struct {
        const char* What;
        uint32_t SourceLen, DestLen;
    } expansions[] = {
        {"target too short", packedLen, static_cast<uint32_t>(source.size() - 1)},
        {"stream cut short", packedLen / 2, static_cast<uint32_t>(source.size())},
    };
    for (const auto& c : expansions) {
        std::string out(c.DestLen, '\0');
        uint32_t outLen = c.DestLen;
        try {
            ZlibUncompress(out.data(), outLen, packed.data(), c.SourceLen);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const EDecompressionError& e) {
            EXPECT_EQ(e.Message(), "Error") << c.What;
        }
        EXPECT_EQ(outLen, c.DestLen) << c.What;
    }

    // The streams are fit for the next value after each failure.
    std::string again(source.size(), '\0');
    uint32_t againLen = static_cast<uint32_t>(again.size());
    ZlibUncompress(again.data(), againLen, packed.data(), packedLen);
    EXPECT_EQ(again, source);
}
