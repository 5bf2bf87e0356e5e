#include "platform/memory.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
