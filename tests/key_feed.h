// Feeding a key decoder the way the terminal front end does, for the key
// tests: bytes in pieces, then the time-out; and bytes shown printably in a
// failure message.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

// Feeds `bytes` to `d` in pieces of `step` bytes (0 = all at once), then
// lets the time-out pass; the keys decoded.
inline std::vector<DecodedKey> feed_in_pieces(KeyDecoder *d, const std::string &bytes, size_t step)
{
    std::vector<DecodedKey> keys(bytes.size() + 4);
    int count = 0;
    size_t piece = step ? step : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        size_t n = std::min(piece, bytes.size() - at);
        count += key_decoder_feed(d, (const uint8_t *)bytes.data() + at, n, keys.data() + count,
                                  (int)keys.size() - count);
    }
    count += key_decoder_flush(d, keys.data() + count, (int)keys.size() - count);
    keys.resize(count);
    return keys;
}

// Feeds the bytes in pieces of `step` bytes (0 = all at once), then lets
// the time-out pass; a fresh decoder unless one is given.
inline std::vector<DecodedKey> decode(const std::string &bytes, size_t step = 0,
                                      KeyDecoder *use = nullptr)
{
    KeyDecoder own;
    if (!use) {
        key_decoder_init(&own, 50);
        use = &own;
    }
    return feed_in_pieces(use, bytes, step);
}

// The BIOS pairs of the keys, in order.
inline std::vector<uint16_t> bios_pairs(const std::vector<DecodedKey> &keys)
{
    std::vector<uint16_t> pairs;
    for (const DecodedKey &k : keys)
        pairs.push_back(k.bios);
    return pairs;
}

// Printable ASCII as it is, every other byte as \xNN.
inline std::string hex(const std::string &s)
{
    std::string out;
    char buf[8];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, c >= 0x21 && c < 0x7F ? "%c" : "\\x%02x", c);
        out += buf;
    }
    return out;
}
