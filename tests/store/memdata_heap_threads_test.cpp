// A string heap shared by threads once it is made thread-safe: buffers handed out at the same
// time never overlap, and releases from every thread keep the free lists sound.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "data/store/MemData.h"

using namespace store;

TEST(StringHeapThreads, ThreadSafeHeapServesThreadsWithoutMixingTheirBuffers) {
    TStringHeap heap;
    EXPECT_FALSE(heap.ThreadSafe());
    heap.SetThreadSafe(true);
    EXPECT_TRUE(heap.ThreadSafe());

    constexpr int threads = 4;
    constexpr int rounds = 20000;
    std::atomic<int> damaged{0};
    auto work = [&](int id) {
        // Each thread keeps a few buffers alive while it takes and gives back others, so its
        // requests meet the other threads' releases on the same free lists and blocks.
        std::vector<std::pair<uint8_t*, int>> kept;
        const uint8_t mark = static_cast<uint8_t>(id + 1);
        auto intact = [&](const std::pair<uint8_t*, int>& b) {
            for (int i = 0; i < b.second; ++i)
                if (b.first[i] != mark) return false;
            return true;
        };
        for (int r = 0; r < rounds; ++r) {
            const int size = 1 + (r * 37 + id * 11) % (r % 97 == 0 ? 2500 : 200);
            auto* buf = static_cast<uint8_t*>(heap.AllocBuf(size));
            std::memset(buf, mark, static_cast<size_t>(size));
            heap.AddRefStr(buf);
            kept.emplace_back(buf, size);
            heap.DisposeBuf(buf);
            if (kept.size() > 16) {
                if (!intact(kept.front())) ++damaged;
                heap.DisposeBuf(kept.front().first);
                kept.erase(kept.begin());
            }
        }
        for (const auto& b : kept) {
            if (!intact(b)) ++damaged;
            heap.DisposeBuf(b.first);
        }
    };
    std::vector<std::thread> pool;
    for (int id = 0; id < threads; ++id) pool.emplace_back(work, id);
    for (auto& t : pool) t.join();
    EXPECT_EQ(damaged.load(), 0);

    // Emptied and off again, the heap serves one thread as before.
    heap.Clear();
    EXPECT_TRUE(heap.Empty());
    heap.SetThreadSafe(false);
    void* a = heap.AllocBuf(10);
    heap.DisposeBuf(a);
    EXPECT_EQ(heap.AllocBuf(12), a);
}
