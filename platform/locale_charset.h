// The character set of the user's locale, for the terminal: what each
// screen character is sent as where it is not UTF-8, and the keys typed in
// it turned into the UTF-8 that the key decoder reads. iconv answers every
// question about a character set; files never pass through here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/terminal_render.h"
#include "platform/terminfo_caps.h"

constexpr int CHARSET_NAME_MAX = 48;

// The locale's character set (nl_langinfo's CODESET of LC_ALL, LC_CTYPE or
// LANG); the program's own locale is as it was afterwards. A locale that
// cannot be loaded is the C locale, as for every program: ASCII.
struct LocaleCharset {
    char name[CHARSET_NAME_MAX]; // "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" ...
    int utf8;
};

void locale_charset_read(LocaleCharset *cs);

// Fills out for charset `name`: each CP437 character is sent as the same
// character of the charset where it has one (one byte, not a C1 control);
// else as the nearest piece of the terminal's line-drawing set where the
// terminal describes one we can switch in (terminfo, tc); else as its
// ASCII stand-in (cp437_standin). A charset iconv does not know is taken
// as ASCII.
void locale_glyphs_build(const char *name, const TerminfoCaps *tc, RenderCharset *out);

// Keys typed in a charset other than UTF-8, converted as they arrive. A
// character cut between two reads waits for its rest; a byte the charset
// does not read passes unchanged (a UTF-8 terminal under an ASCII locale
// still types its characters).
constexpr size_t INPUT_CHARSET_CHUNK = 512; // most bytes one call converts

struct InputCharset {
    void *cd;        // the iconv descriptor, null: nothing to convert
    uint8_t held[8]; // the start of a character cut off at the end of a read
    size_t held_len;
};

// 1 when keys typed in charset `name` need converting (and in->cd is open).
int input_charset_open(InputCharset *in, const char *name);
void input_charset_close(InputCharset *in);

// Converts n bytes (at most INPUT_CHARSET_CHUNK, with what was held from
// the last call) into out, which has room for cap bytes; cap = 4 * (n + 8)
// always suffices. Returns the number of bytes written.
size_t input_charset_convert(InputCharset *in, const uint8_t *bytes, size_t n, uint8_t *out,
                             size_t cap);
