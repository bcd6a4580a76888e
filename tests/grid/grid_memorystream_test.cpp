// The memory stream the grid's exports write to: a position the stream cannot hold (before its
// block, or past what a position can address) moves no byte, and the caller is told.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "controls/editors/TarnelVCL.h"
#include "framework/rtl/Exceptions.h"

namespace {

using editors::TMemoryStreamEh;

TEST(GridMemoryStream, APositionOutsideTheBlockReadsAndWritesNothing) {
    struct TCase {
        const char* Name;
        int64_t Offset;
        rtl::TSeekOrigin Origin;
        int64_t Position;
    };
    const TCase cases[] = {
        {"before the start", -4, rtl::soBeginning, -4},
        {"back past the start", -12, rtl::soCurrent, -4},
        {"before the start from the end", -9, rtl::soEnd, -1},
        {"at the last addressable place", std::numeric_limits<int64_t>::max() - 1, rtl::soBeginning,
         std::numeric_limits<int64_t>::max() - 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStreamEh s;
        s.WriteBuffer("abcdefgh", 8);
        ASSERT_EQ(s.Seek(c.Offset, c.Origin), c.Position) << "a seek goes where it is sent";
        EXPECT_EQ(s.Write("WXYZ", 4), 0);
        EXPECT_EQ(s.Size(), 8);
        EXPECT_EQ(std::memcmp(s.Memory(), "abcdefgh", 8), 0);
        char got[8] = {};
        EXPECT_EQ(s.Read(got, 8), 0);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(s.Position(), c.Position) << "nothing moved, nor did the position";
        EXPECT_THROW(s.WriteBuffer("WXYZ", 4), rtl::EWriteError);
        EXPECT_THROW(s.ReadBuffer(got, 1), rtl::EReadError);
        s.Seek(0, rtl::soBeginning);
        EXPECT_EQ(s.Read(got, 8), 8) << "back inside, the bytes are all there";
        EXPECT_EQ(std::memcmp(got, "abcdefgh", 8), 0);
    }
}

}  // namespace
