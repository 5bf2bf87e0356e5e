// Near and far heaps. Both are the ordinary C heap; they stay apart so that a
// test can exhaust one without the other.
#include "platform/memory.h"

#include <cstdlib>

#include "platform/faults.h"

void *near_alloc(size_t size)
{
    if (fault_near_alloc_fires())
        return nullptr;
    return std::malloc(size ? size : 1); // a block of 0 bytes is still a block
}

void near_free(void *block)
{
    std::free(block);
}

void *far_alloc(size_t size)
{
    if (fault_far_alloc_fires())
        return nullptr;
    return std::malloc(size ? size : 1);
}

void far_free(void *block)
{
    std::free(block);
}
