// The locale's character set through newlocale, nl_langinfo_l and iconv.
#include "platform/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace {

const iconv_t NO_ICONV = (iconv_t)-1;

// The one byte that charset `cd` has for CP437 character ch, when it has
// one that is a character (0xA0 and up; below that, only ASCII itself is
// taken, and 0x80..0x9F are controls in the 8-bit sets).
int charset_byte(iconv_t cd, uint8_t ch, uint8_t *byte)
{
    char utf8[4], result[8];
    size_t in_left = cp437_utf8(ch, utf8), out_left = sizeof result;
    char *in = utf8, *out = result;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &out, &out_left) == (size_t)-1 ||
        iconv(cd, nullptr, nullptr, &out, &out_left) == (size_t)-1)
        return 0;
    if (out - result != 1 || (uint8_t)result[0] < 0xA0)
        return 0;
    *byte = (uint8_t)result[0];
    return 1;
}

// The terminal's character for the line-drawing piece nearest to ch, or 0;
// always 0 where the set is switched in (`sw`) no way we send.
char line_piece(const TerminfoCaps *tc, LineSetSwitch sw, uint8_t ch)
{
    if (!cp437_line_piece[ch] || sw == LINE_SET_NONE)
        return 0;
    char c = terminfo_acs_char(tc, cp437_line_piece[ch]);
    return c > 0x20 && c < 0x7F ? c : 0;
}

// UTF-8 by either of its names, in any case.
int is_utf8_name(const char *name)
{
    return !strcasecmp(name, "UTF-8") || !strcasecmp(name, "UTF8");
}

} // namespace

// The user's LC_CTYPE is taken only for the question and the program's own
// put back at once. (newlocale would spare the switch, but the C library
// keeps its copy of LOCPATH for good.)
void locale_charset_read(LocaleCharset *cs)
{
    char own[64] = "C";
    const char *current = setlocale(LC_CTYPE, nullptr);
    if (current && std::strlen(current) < sizeof own)
        std::strcpy(own, current);
    const char *name = setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : "ANSI_X3.4-1968";
    cs->name[0] = '\0';
    std::strncat(cs->name, name, sizeof cs->name - 1);
    setlocale(LC_CTYPE, own);
    cs->utf8 = is_utf8_name(cs->name);
}

void locale_glyphs_build(const char *name, const TerminfoCaps *tc, RenderCharset *out)
{
    std::memset(out, 0, sizeof *out);
    LineSetSwitch sw = terminfo_line_set(tc);
    std::strcpy(out->set_in, line_set_in(sw));
    std::strcpy(out->set_out, line_set_out(sw));
    iconv_t cd = iconv_open(name, "UTF-8");
    for (int ch = 0; ch < 256; ch++) {
        uint16_t u = cp437_to_unicode[ch];
        uint8_t byte;
        char piece;
        if (u < 0x80) {
            out->byte[ch] = (uint8_t)u;
        } else if (cd != NO_ICONV && charset_byte(cd, (uint8_t)ch, &byte)) {
            out->byte[ch] = byte;
            out->eight_bit = 1;
        } else if ((piece = line_piece(tc, sw, (uint8_t)ch)) != 0) {
            out->byte[ch] = (uint8_t)piece;
            out->in_set[ch] = 1;
        } else {
            out->byte[ch] = (uint8_t)cp437_standin[ch];
        }
    }
    if (cd != NO_ICONV)
        iconv_close(cd);
}

int input_charset_open(InputCharset *in, const char *name)
{
    in->cd = nullptr;
    in->held_len = 0;
    if (is_utf8_name(name))
        return 0;
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == NO_ICONV)
        return 0;
    in->cd = cd;
    return 1;
}

void input_charset_close(InputCharset *in)
{
    if (in->cd)
        iconv_close((iconv_t)in->cd);
    in->cd = nullptr;
    in->held_len = 0;
}

size_t input_charset_convert(InputCharset *in, const uint8_t *bytes, size_t n, uint8_t *out,
                             size_t cap)
{
    char joined[sizeof in->held + INPUT_CHARSET_CHUNK];
    if (n > INPUT_CHARSET_CHUNK)
        n = INPUT_CHARSET_CHUNK;
    std::memcpy(joined, in->held, in->held_len);
    std::memcpy(joined + in->held_len, bytes, n);
    char *from = joined, *to = (char *)out;
    size_t left = in->held_len + n, room = cap;
    in->held_len = 0;
    while (left > 0 && room > 0) {
        if (iconv((iconv_t)in->cd, &from, &left, &to, &room) != (size_t)-1)
            break;
        if (errno == EINVAL && left <= sizeof in->held) {
            // the start of a character whose rest comes with the next read
            std::memcpy(in->held, from, left);
            in->held_len = left;
            break;
        }
        if (errno == E2BIG)
            break;
        // a byte the charset does not read goes on as it came
        *to++ = *from++;
        left--;
        room--;
        iconv((iconv_t)in->cd, nullptr, nullptr, nullptr, nullptr);
    }
    return (size_t)(to - (char *)out);
}
