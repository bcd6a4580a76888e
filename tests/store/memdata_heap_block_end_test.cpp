// The end of a string-heap block: a remainder too small for another buffer goes to the buffer
// carved last, and the next request starts a new block instead of running past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/store/MemData.h"

using namespace store;

namespace {

TEST(StringHeapBlockEnd, LastBufferTakesARemainderTooSmallForAnother) {
    TStringHeap h;
    const int step = TStringHeap::SmallSize + TStringHeap::BufHeaderSize;
    const int fit = TStringHeap::BlockDataSize / step;
    const int rest = TStringHeap::BlockDataSize - fit * step;
    for (int i = 0; i < fit; ++i) h.AllocBuf(TStringHeap::SmallSize);
    // Leave eight bytes: less than the smallest buffer with its header.
    const int ask = rest - TStringHeap::BufHeaderSize - 8;
    ASSERT_GT(ask, 0);
    auto* last = static_cast<char*>(h.AllocBuf(ask));
    ASSERT_EQ(TStringHeap::BufSize(last), (ask + 7) / 8 * 8 + 8);
    std::memset(last, 'x', static_cast<size_t>(TStringHeap::BufSize(last)));
    auto* next = static_cast<char*>(h.AllocBuf(8));
    EXPECT_NE(next, last + TStringHeap::BufSize(last) + TStringHeap::BufHeaderSize);
    std::memset(next, 'y', 8);
    // Released, the grown buffer serves its grown class.
    h.DisposeBuf(last);
    EXPECT_EQ(h.AllocBuf(TStringHeap::BufSize(last)), last);
}

}  // namespace
