// Copying texts between buffers and heap blocks. A text has a shape:
// SHAPE_STRING is one NUL-terminated string, SHAPE_LINE_LIST is a LineList
// (non-empty lines, each with its NUL, then one more NUL). An absent text
// (null) always counts as the empty one.
#pragma once
#include <cstddef>
#include <cstring>

#include "config/config.h"

// Bytes a text occupies: a string's characters and its NUL, or a LineList's
// lines with their NULs up to and including the first empty line. Inline:
// a save measures every text of every binding with it.
inline size_t text_measure(const char *text, int shape)
{
    if (!text)
        return 1;
    if (shape == SHAPE_STRING)
        return strlen(text) + 1;
    const char *at = text;
    while (*at)
        at += strlen(at) + 1;
    return (size_t)(at - text) + 1;
}

// Bytes a text at `text` occupies when it must end before `end`, or -1 when
// it does not (a string without its NUL, a LineList without its empty line).
// Inline: a load measures every text of every binding with it.
inline long text_measure_within(const char *text, const char *end, int shape)
{
    if (text >= end)
        return -1;
    const char *nul = (const char *)memchr(text, 0, (size_t)(end - text));
    if (!nul)
        return -1;
    if (shape == SHAPE_STRING || nul == text)
        return nul - text + 1;
    // A LineList's lines, up to the empty one: its NUL is looked at
    // directly rather than searched for.
    for (;;) {
        const char *at = nul + 1;
        if (at >= end)
            return -1;
        if (*at == 0)
            return at - text + 1;
        nul = (const char *)memchr(at, 0, (size_t)(end - at));
        if (!nul)
            return -1;
    }
}

// A new near or far block holding the `count` bytes at `from`. When those
// bytes do not end a text of `shape` themselves (`whole` 0, as the caller's
// text_measure_within found) the block also gets the one or two NULs that
// end it. Null when the heap has no room.
char *block_of(const char *from, size_t count, int whole, int shape, int far);

// As block_of, but in `old` (a block of the same heap, or null) where that
// block is of the size the new one would be; otherwise `old` is freed and a
// new block taken. Either way `old` is no longer the caller's: on null
// (the heap has no room) it is gone too.
char *block_in(char *old, const char *from, size_t count, int whole, int shape, int far);

// A copy of `source` in a new near (copy_text) or far (copy_text_far) block,
// stored in *destination. Returns 1, or 0 with *destination null when the
// heap has no room.
int copy_text(char **destination, int shape, const char *source);
int copy_text_far(char **destination, int shape, const char *source);

// The text at *cursor in a new near block; with `advance` the cursor moves
// past it. When the heap has no room: null, cursor unchanged, no message.
// With `end` the text is outside input that must not be read beyond `end`:
// a text that does not end before it is cut there and given its
// terminators, and the cursor stops at `end`.
char *take_text(int advance, char **cursor, int shape, const char *end = nullptr);

// As take_text into a far block. With `prefixed` a 16-bit little-endian
// length comes first and that many bytes are taken (the block is still
// given the terminators its LineList needs, should the bytes lack them).
// When the heap has no room it reports "Memory shortage, update ignored",
// returns null and leaves the cursor where it was.
char *take_text_far(int prefixed, int advance, char **cursor, int shape, const char *end = nullptr);

// Bytes a length-prefixed text at `at` occupies, word included, cut at
// `end`: where the next field starts even when the text could not be taken.
size_t prefixed_size(const char *at, const char *end);

// The writer's counterparts: copy the text to *cursor and move the cursor
// past it. With `prefixed` a 2-byte length of the copied bytes goes first.
void put_text(char **cursor, int shape, const char *source);
void put_text_far(int prefixed, char **cursor, int shape, const char *source);

// Little-endian numbers in a record; inline, as every field of every
// record of a load or save goes through them.
inline unsigned get_u16(const char *at)
{
    const unsigned char *b = (const unsigned char *)at;
    return b[0] | (unsigned)b[1] << 8;
}

inline unsigned long get_u32(const char *at)
{
    const unsigned char *b = (const unsigned char *)at;
    return b[0] | (unsigned long)b[1] << 8 | (unsigned long)b[2] << 16 | (unsigned long)b[3] << 24;
}

inline void put_u16(char *at, unsigned value)
{
    at[0] = (char)(value & 0xFF);
    at[1] = (char)(value >> 8 & 0xFF);
}

inline void put_u32(char *at, unsigned long value)
{
    put_u16(at, (unsigned)(value & 0xFFFF));
    put_u16(at + 2, (unsigned)(value >> 16 & 0xFFFF));
}
