// Code page 437, the character set of the PC text screen, as Unicode: every
// byte a configuration text can hold is drawn as its glyph, never sent raw.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Unicode code point of each of the 256 CP437 characters. 0x00 is drawn as
// a space, 0x01-0x1F and 0x7F as their pictures, 0xFF as a no-break space.
extern const uint16_t cp437_to_unicode[256];

// Where the locale's character set is not UTF-8: the ASCII stand-in for
// each character (a string of 256, indexed by character), and the VT100
// line-drawing character nearest to it, 0 when the set has none.
extern const char cp437_standin[257];
extern const char cp437_line_piece[256];

// The VT100 line-drawing byte of each single-line box piece, 0 for any other
// character: the set shows these eleven as exactly the glyphs UTF-8 would,
// so they alone may go through it where the locale is UTF-8.
extern const std::array<char, 256> cp437_single_line;

// Writes the UTF-8 form of character ch into out (room for 3 bytes) and
// returns the number of bytes written (1 to 3).
size_t cp437_utf8(uint8_t ch, char *out);
