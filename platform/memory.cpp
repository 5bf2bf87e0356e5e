// Near and far heaps. They stay apart in name so that a test can exhaust one
// without the other; behind the names they share one store.
//
// A load of tens of thousands of key bindings makes five small blocks per
// binding and frees as many at the next load, and the C heap spent more
// time on that than the reading and writing itself. Small blocks therefore
// come from size classes: each class keeps a list of freed blocks, and new
// ones are cut from large chunks taken from the C heap. Every block carries a
// header with its class, so that freeing it needs only its address; large
// blocks go to the C heap with the same header. Chunks are kept for the life
// of the program: what a load frees, the next load uses again.
//
// Under the address sanitizer every block is an ordinary C heap block, so
// that misuse (use after free, overruns, leaks) is still found.
#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>

#include "platform/faults.h"

namespace {

#ifndef MEMORY_PLAIN_HEAP

// The header keeps the caller's bytes aligned to 8 (see memory.h).
constexpr size_t HEADER_SIZE = HEAP_HEADER_SIZE;
constexpr size_t CLASS_STEP = HEAP_CLASS_STEP; // class c holds blocks of (c + 1) * 8 bytes
constexpr size_t SMALL_MAX = 512;              // larger blocks come from the C heap
constexpr int CLASS_COUNT = SMALL_MAX / CLASS_STEP;
constexpr uint32_t LARGE_CLASS = CLASS_COUNT; // the header's mark of a C heap block
static_assert(LARGE_CLASS == HEAP_LARGE_CLASS, "memory.h reads the class word");
constexpr size_t CHUNK_SIZE = 256 * 1024;

struct FreeBlock {
    FreeBlock *next;
};

// Freed blocks of each class, ready for reuse: first freed, first reused,
// so that a load which follows the freeing of a list in list order gets
// its blocks in the same order, and walks memory forwards as before.
FreeBlock *free_blocks[CLASS_COUNT]; // the next block to reuse
FreeBlock *last_freed[CLASS_COUNT];  // the end of the list, where freed blocks go
char *chunk_at;                      // next unused byte of the current chunk
char *chunk_end;                     // end of the current chunk

// The header in front of the caller's bytes.
uint32_t *class_of(void *block) { return (uint32_t *)((char *)block - HEADER_SIZE); }

void *from_c_heap(size_t size)
{
    if (size > SIZE_MAX - HEADER_SIZE)
        return nullptr;
    char *raw = (char *)std::malloc(HEADER_SIZE + size);
    if (!raw)
        return nullptr;
    *(uint32_t *)raw = LARGE_CLASS;
    return raw + HEADER_SIZE;
}

// A new block of class `c` cut from the current chunk, or from a new one
// when it is used up (the little left of the old chunk is given up).
void *from_chunk(int c)
{
    size_t size = HEADER_SIZE + (size_t)(c + 1) * CLASS_STEP;
    if ((size_t)(chunk_end - chunk_at) < size) {
        char *chunk = (char *)std::malloc(CHUNK_SIZE);
        if (!chunk)
            return nullptr;
        chunk_at = chunk;
        chunk_end = chunk + CHUNK_SIZE;
    }
    char *raw = chunk_at;
    chunk_at += size;
    *(uint32_t *)raw = (uint32_t)c;
    return raw + HEADER_SIZE;
}

// Inlined in both heaps' functions: a load asks five times per binding.
[[gnu::always_inline]] inline void *take_block(size_t size)
{
    // A block of 0 bytes is still a block: its class number wraps round
    // and the C heap gives it.
    size_t c = (size - 1) / CLASS_STEP;
    if (c >= (size_t)CLASS_COUNT)
        return from_c_heap(size);
    if (FreeBlock *block = free_blocks[c]) {
        free_blocks[c] = block->next;
        if (!block->next)
            last_freed[c] = nullptr;
        return block;
    }
    return from_chunk((int)c);
}

[[gnu::always_inline]] inline void give_back(void *block)
{
    if (!block)
        return;
    uint32_t c = *class_of(block);
    if (c == LARGE_CLASS) {
        std::free(class_of(block));
        return;
    }
    FreeBlock *freed = (FreeBlock *)block;
    freed->next = nullptr;
    if (last_freed[c])
        last_freed[c]->next = freed;
    else
        free_blocks[c] = freed;
    last_freed[c] = freed;
}

void fetch_ahead(const void *block)
{
    if (block)
        __builtin_prefetch((const char *)block - HEADER_SIZE, 1);
}

#else

void fetch_ahead(const void *) {}

void *take_block(size_t size)
{
    return std::malloc(size ? size : 1); // a block of 0 bytes is still a block
}

void give_back(void *block) { std::free(block); }

#endif

} // namespace

void *near_alloc(size_t size)
{
    if (faults_armed && fault_near_alloc_fires())
        return nullptr;
    return take_block(size);
}

void near_free(void *block) { give_back(block); }

void *far_alloc(size_t size)
{
    if (faults_armed && fault_far_alloc_fires())
        return nullptr;
    return take_block(size);
}

void far_free(void *block) { give_back(block); }

#ifdef MEMORY_PLAIN_HEAP
// The C heap's blocks fit only a request of their own size, so the address
// sanitizer still sees a kept block used within the bytes asked for.
int heap_block_fits(const void *block, size_t size)
{
    return block && size > 0 && malloc_usable_size((void *)block) == size;
}
#endif

void heap_prefetch(const void *block) { fetch_ahead(block); }
