// Near and far heaps: ordinary allocation through two pairs of functions,
// so that a test can make the n-th allocation fail and walk every
// "Memory shortage" path of the program. A block is aligned to 8 bytes,
// enough for pointers and every number the program keeps (not the 16 of
// the C heap).
#pragma once
#include <cstddef>

void *near_alloc(size_t size); // null when the near heap is exhausted
void near_free(void *block);
void *far_alloc(size_t size);  // null when the far heap is exhausted
void far_free(void *block);

// A hint that `block` (null allowed) is about to be freed: its header is
// fetched ahead, so that freeing a long list is not one cache miss after
// another. Does nothing else.
void heap_prefetch(const void *block);
