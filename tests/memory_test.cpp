#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/faults.h"

namespace {

// Which of six calls of `alloc` return null.
std::string failures(void *(*alloc)(size_t), void (*release)(void *))
{
    std::string seen;
    for (int i = 0; i < 6; ++i) {
        void *block = alloc(16);
        seen += block ? '.' : 'X';
        release(block);
    }
    return seen;
}

TEST(Memory, TheChosenAllocationFailsOnce)
{
    fault_reset();
    EXPECT_EQ(failures(near_alloc, near_free), "......");
    fault_near_alloc_at(3);
    EXPECT_EQ(failures(far_alloc, far_free), "......"); // the heaps count apart
    EXPECT_EQ(failures(near_alloc, near_free), "..X...");
    fault_far_alloc_at(1);
    EXPECT_EQ(failures(far_alloc, far_free), "X.....");
    fault_far_alloc_at(2);
    fault_reset(); // disarms
    EXPECT_EQ(failures(far_alloc, far_free), "......");
    fault_near_alloc_at(2);
    fault_near_alloc_at(0); // 0 disarms too
    EXPECT_EQ(failures(near_alloc, near_free), "......");
    void *empty = near_alloc(0);
    EXPECT_NE(empty, nullptr);
    near_free(empty);
}

// Blocks of every size class and beyond, held at once and freed and taken
// again in a mixed order: each keeps its own bytes and its alignment.
TEST(Memory, BlocksNeitherOverlapNorLoseTheirBytes)
{
    const size_t sizes[] = {0, 1, 7, 8, 9, 48, 63, 64, 65, 500, 511, 512, 513, 4096, 70000};
    struct Held {
        char *bytes;
        size_t size;
        char fill;
        int far;
    };
    std::vector<Held> held;
    auto take = [&](size_t size, int far) {
        char *bytes = (char *)(far ? far_alloc(size) : near_alloc(size));
        ASSERT_NE(bytes, nullptr) << size;
        EXPECT_EQ((uintptr_t)bytes % 8, 0u) << size;
        char fill = char('A' + held.size() % 26);
        memset(bytes, fill, size);
        held.push_back({bytes, size, fill, far});
    };
    auto intact = [&] {
        for (const Held &h : held)
            for (size_t i = 0; i < h.size; i++)
                if (h.bytes[i] != h.fill) {
                    ADD_FAILURE() << "block of " << h.size << " changed at " << i;
                    return;
                }
    };
    for (int round = 0; round < 3; round++)
        for (size_t size : sizes)
            take(size, round % 2);
    intact();
    // Every other block goes back, and blocks of the same sizes take their places.
    std::vector<Held> kept;
    for (size_t i = 0; i < held.size(); i++) {
        if (i % 2) {
            kept.push_back(held[i]);
            continue;
        }
        (held[i].far ? far_free : near_free)(held[i].bytes);
    }
    held = kept;
    for (size_t size : sizes)
        take(size, 0);
    for (size_t size : sizes)
        take(size, 1);
    intact();
    for (const Held &h : held)
        (h.far ? far_free : near_free)(h.bytes);
}

// A block said to fit a size must hold that many bytes, and hold no more
// room beyond them than a new block of that size would: a load writes a new
// text into an old block on this word alone.
TEST(Memory, ABlockFitsWhatANewBlockOfItsSizeWouldHold)
{
    const size_t sizes[] = {1, 7, 8, 9, 16, 17, 200, 511, 512, 513, 4096};
    EXPECT_FALSE(heap_block_fits(nullptr, 8));
    for (size_t size : sizes) {
        for (int far : {0, 1}) {
            void *block = far ? far_alloc(size) : near_alloc(size);
            ASSERT_NE(block, nullptr);
#ifdef MEMORY_PLAIN_HEAP
            size_t room = size, least = size; // the C heap's blocks: their own size alone
#else
            size_t room = (size + 7) / 8 * 8, least = room - 7;
            if (size > 512)
                room = 0, least = 1; // from the C heap: never said to fit
#endif
            for (size_t want = 0; want <= size + 16; want++)
                EXPECT_EQ(heap_block_fits(block, want) != 0,
                          want >= least && want <= room && want > 0)
                    << size << (far ? " far" : " near") << ", asked " << want;
            (far ? far_free : near_free)(block);
        }
    }
}

} // namespace
