// Text copies between buffers and the near and far heaps.
#include "config/text_copy.h"

#include <cstring>

#include "config/config.h"
#include "platform/memory.h"
#include "toolkit/error_report.h"

static const char empty_text[2] = {0, 0}; // stands for an absent text of either shape

// The NULs that the `count` bytes at `from` lack to end a text of `shape`.
static size_t missing_terminators(const char *from, size_t count, int whole, int shape)
{
    if (whole)
        return 0;
    return (shape == SHAPE_STRING || count == 0 || from[count - 1] == 0) ? 1 : 2;
}

char *block_of(const char *from, size_t count, int whole, int shape, int far)
{
    size_t extra = missing_terminators(from, count, whole, shape);
    char *block = (char *)(far ? far_alloc(count + extra) : near_alloc(count + extra));
    if (!block)
        return nullptr;
    if (count)
        memcpy(block, from, count);
    memset(block + count, 0, extra);
    return block;
}

char *block_in(char *old, const char *from, size_t count, int whole, int shape, int far)
{
    size_t extra = missing_terminators(from, count, whole, shape);
    if (!heap_block_fits(old, count + extra)) {
        if (old && far)
            far_free(old);
        else if (old)
            near_free(old);
        return block_of(from, count, whole, shape, far);
    }
    memcpy(old, from, count);
    memset(old + count, 0, extra);
    return old;
}

static int copy_into(char **destination, int shape, const char *source, int far)
{
    if (!source)
        source = empty_text;
    *destination = block_of(source, text_measure(source, shape), 1, shape, far);
    return *destination != nullptr;
}

int copy_text(char **destination, int shape, const char *source)
{
    return copy_into(destination, shape, source, 0);
}

int copy_text_far(char **destination, int shape, const char *source)
{
    return copy_into(destination, shape, source, 1);
}

// Bytes of the text at `at`: its measure, or with `end` the bytes up to
// `end` when the text does not finish before it (*whole then 0).
static size_t bytes_at(const char *at, int shape, const char *end, int *whole)
{
    *whole = 1;
    if (!end)
        return text_measure(at, shape);
    long measure = text_measure_within(at, end, shape);
    *whole = measure >= 0;
    return measure < 0 ? (size_t)(end - at) : (size_t)measure;
}

char *take_text(int advance, char **cursor, int shape, const char *end)
{
    int whole;
    size_t count = bytes_at(*cursor, shape, end, &whole);
    char *block = block_of(*cursor, count, whole, shape, 0);
    if (block && advance)
        *cursor += count;
    return block;
}

// A length word, cut to what lies before `end`; `*skip` gets the bytes the
// word and its text occupy.
static size_t prefixed_length(const char *at, const char *end, size_t *skip)
{
    if (end && end - at < 2) {
        *skip = (size_t)(end - at);
        return 0;
    }
    size_t length = get_u16(at);
    if (end && length > (size_t)(end - at - 2))
        length = (size_t)(end - at - 2);
    *skip = 2 + length;
    return length;
}

size_t prefixed_size(const char *at, const char *end)
{
    size_t skip;
    prefixed_length(at, end, &skip);
    return skip;
}

char *take_text_far(int prefixed, int advance, char **cursor, int shape, const char *end)
{
    size_t count, skip;
    int whole;
    const char *from = *cursor;
    if (prefixed) {
        count = prefixed_length(*cursor, end, &skip);
        from += skip - count;
        whole = text_measure_within(from, from + count, shape) >= 0;
    } else {
        count = skip = bytes_at(*cursor, shape, end, &whole);
    }
    char *block = block_of(from, count, whole, shape, 1);
    if (!block) {
        report_memory_shortage();
        return nullptr;
    }
    if (advance)
        *cursor += skip;
    return block;
}

void put_text(char **cursor, int shape, const char *source)
{
    if (!source)
        source = empty_text;
    size_t count = text_measure(source, shape);
    memcpy(*cursor, source, count);
    *cursor += count;
}

void put_text_far(int prefixed, char **cursor, int shape, const char *source)
{
    char *length_at = *cursor;
    if (prefixed)
        *cursor += 2;
    char *text_at = *cursor;
    put_text(cursor, shape, source);
    if (prefixed)
        put_u16(length_at, (unsigned)(*cursor - text_at));
}
