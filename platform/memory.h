// Near and far heaps: ordinary allocation through two pairs of functions,
// so that a test can make the n-th allocation fail and walk every
// "Memory shortage" path of the program. A block is aligned to 8 bytes,
// enough for pointers and every number the program keeps (not the 16 of
// the C heap).
#pragma once
#include <cstddef>
#include <cstdint>

// Under the address sanitizer every block is an ordinary C heap block.
#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_PLAIN_HEAP 1
#endif
#endif

void *near_alloc(size_t size); // null when the near heap is exhausted
void near_free(void *block);
void *far_alloc(size_t size); // null when the far heap is exhausted
void far_free(void *block);

// 1 when `block` (from either heap, null allowed) has room for `size`
// bytes and a new block of `size` bytes would have no less room to spare:
// a caller that replaces what a block holds may keep the block rather than
// free it and take another. Asks nothing of the fault injection, since
// nothing is allocated. Inline where the blocks come from size classes: a
// load asks for every text of every binding.
#ifdef MEMORY_PLAIN_HEAP
int heap_block_fits(const void *block, size_t size);
#else
// Every block has a header in front of it whose first word is its size
// class: class c holds (c + 1) * HEAP_CLASS_STEP bytes.
constexpr size_t HEAP_HEADER_SIZE = 8;
constexpr size_t HEAP_CLASS_STEP = 8;
constexpr uint32_t HEAP_LARGE_CLASS = 64; // a block of the C heap, never said to fit

inline int heap_block_fits(const void *block, size_t size)
{
    if (!block || size == 0)
        return 0;
    uint32_t c = *(const uint32_t *)((const char *)block - HEAP_HEADER_SIZE);
    return c != HEAP_LARGE_CLASS && c == (size - 1) / HEAP_CLASS_STEP;
}
#endif

// A hint that the bytes at `block` (null allowed) are about to be read or
// filled: a walk of a long list fetches the next node's texts ahead, so
// that memory is not waited for at every one. Inline, since such a walk
// asks several times per node; a prefetch of null does nothing.
//
// The hints, and any function of the caller's that does nothing but call
// them, must be inlined by force: the compiler takes a function that only
// prefetches for one without effect and drops the call before inlining it.
[[gnu::always_inline]] inline void heap_fetch(const void *block) { __builtin_prefetch(block, 1); }

// A hint for a walk from `block` to `next` along a long list: blocks taken
// one after another are cut one behind the other from the heap's chunks,
// so the nodes of a list that a load made, with their texts, mostly lie in
// memory in list order. The 256 bytes that lie eight steps further along
// the same stride (a key binding's node and texts take about that) are
// fetched now, so that the walk finds them there instead of waiting for
// memory at every node. A guess that costs nothing when it is wrong: a
// prefetch of any address does nothing else.
[[gnu::always_inline]] inline void heap_fetch_along(const void *block, const void *next)
{
    uintptr_t from = (uintptr_t)block, to = (uintptr_t)next;
    if (to <= from || to - from > 1024)
        return;
    uintptr_t ahead = to + 8 * (to - from);
    heap_fetch((const void *)ahead);
    heap_fetch((const void *)(ahead + 64));
    heap_fetch((const void *)(ahead + 128));
    heap_fetch((const void *)(ahead + 192));
}

// A hint that `block` (null allowed) is about to be freed: its header is
// fetched ahead, so that freeing a long list is not one cache miss after
// another. Does nothing else.
void heap_prefetch(const void *block);
