// Screen characters in a locale that is not UTF-8, and keys typed in it.
#include "platform/locale_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/line_set_terminal.h"

namespace {

TEST(LocaleGlyphs, EachCharacterAsTheCharsetOrTheLineSetOrAStandIn)
{
    // Each case builds the table for one charset and one switch style, then checks the byte sent
    // for one CP437 character and whether it needs the line set.
    struct Case {
        const char *what;
        // The charset name is passed on as given; "NO-SUCH-CHARSET" covers a name that cannot be
        // opened.
        const char *charset;
        LineSetSwitch sw;
        uint8_t ch;     // CP437
        uint8_t byte;   // sent as
        uint8_t in_set; // with the line-drawing set switched in
    } cases[] = {
        {"Latin-1's own letter", "ISO-8859-1", LINE_SET_SHIFT, 0x82, 0xE9, 0},
        {"Latin-1's middle dot", "ISO-8859-1", LINE_SET_SHIFT, 0xFA, 0xB7, 0},
        {"Latin-1's no-break space", "ISO-8859-1", LINE_SET_SHIFT, 0xFF, 0xA0, 0},
        {"single line", "ISO-8859-1", LINE_SET_SHIFT, 0xC4, 'q', 1},
        {"double line: the single one", "ISO-8859-1", LINE_SET_SHIFT, 0xCD, 'q', 1},
        {"double corner", "ISO-8859-1", LINE_SET_SHIFT, 0xC9, 'l', 1},
        {"mixed crossing", "ISO-8859-1", LINE_SET_SHIFT, 0xD8, 'n', 1},
        {"the background bullet", "ISO-8859-1", LINE_SET_SHIFT, 0x07, '~', 1},
        {"the colour mark's diamond", "ISO-8859-1", LINE_SET_SHIFT, 0x04, '`', 1},
        {"shade", "ISO-8859-1", LINE_SET_SHIFT, 0xB1, 'a', 1},
        {"arrow", "ISO-8859-1", LINE_SET_SHIFT, 0x1B, ',', 1},
        {"ASCII: letter without its accent", "ANSI_X3.4-1968", LINE_SET_G0, 0x82, 'e', 0},
        {"ASCII: the dot from the set", "ANSI_X3.4-1968", LINE_SET_G0, 0xFA, '~', 1},
        {"ASCII: pound from the set", "ANSI_X3.4-1968", LINE_SET_G0, 0x9C, '}', 1},
        {"ASCII: no-break space", "ANSI_X3.4-1968", LINE_SET_G0, 0xFF, ' ', 0},
        {"ASCII: heart", "ANSI_X3.4-1968", LINE_SET_G0, 0x03, '*', 0},
        {"no set: corner", "ANSI_X3.4-1968", LINE_SET_NONE, 0xC9, '+', 0},
        {"no set: line", "ANSI_X3.4-1968", LINE_SET_NONE, 0xC4, '-', 0},
        {"no set: double line", "ANSI_X3.4-1968", LINE_SET_NONE, 0xCD, '=', 0},
        {"no set: diamond", "ANSI_X3.4-1968", LINE_SET_NONE, 0x04, '*', 0},
        {"KOI8-R's own double line", "KOI8-R", LINE_SET_SHIFT, 0xCD, 0xA0, 0},
        {"KOI8-R's single line is a C1 byte", "KOI8-R", LINE_SET_SHIFT, 0xC4, 'q', 1},
        {"CP1252's florin is a C1 byte", "CP1252", LINE_SET_SHIFT, 0x9F, 'f', 0},
        {"a charset iconv does not know", "NO-SUCH-CHARSET", LINE_SET_NONE, 0x82, 'e', 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The hand-made acsc holds every piece, so only the charset and the switch style decide
        // each outcome.
        TerminfoCaps tc = line_set_terminal(c.sw);
        RenderCharset cs;
        locale_glyphs_build(c.charset, &tc, &cs);
        // byte and in_set are both indexed by the CP437 code.
        EXPECT_EQ(cs.byte[c.ch], c.byte);
        EXPECT_EQ(cs.in_set[c.ch], c.in_set);
        // Nothing a terminal could take for a control, and in a 7-bit set
        // nothing above 0x7F.
        for (int ch = 0; ch < 256; ch++) {
            uint8_t b = cs.byte[ch];
            // C0 bytes, DEL and the whole C1 range 0x80 to 0x9F are refused. Bytes from 0xA0 up
            // pass only when eight_bit is set, so KOI8-R's single line, which sits in C1, comes
            // from the line set as 'q'.
            ASSERT_TRUE(b >= 0x20 && b != 0x7F && (b < 0x80 || (b >= 0xA0 && cs.eight_bit))) << ch;
        }
    }
}

TEST(LocaleGlyphs, TablesHoldOnlyPrintableAscii)
{
    for (int ch = 0; ch < 256; ch++) {
        char s = cp437_standin[ch], piece = cp437_line_piece[ch];
        EXPECT_TRUE(s >= 0x20 && s < 0x7F) << ch;
        if (cp437_to_unicode[ch] < 0x80) {
            EXPECT_EQ(s, (char)cp437_to_unicode[ch]) << "ASCII stands for itself: " << ch;
        }
        // 0 means no line piece. Any other piece is printable and not a space.
        EXPECT_TRUE(piece == 0 || (piece > 0x20 && piece < 0x7F)) << ch;
    }
}

TEST(InputCharset, KeysTypedInTheLocalesCharsetReachTheDecoderAsUtf8)
{
    struct Case {
        const char *what;
        const char *charset;
        // Each string is one read, so a character split across two reads can be tested.
        std::vector<std::string> reads;
        std::string utf8;
    } cases[] = {
        {"Latin-1 letter among keys", "ISO-8859-1", {"a\xe9\x1b[A"}, "a\xc3\xa9\x1b[A"},
        {"Alt with a Latin-1 letter", "ISO-8859-1", {"\x1b\xf1"}, "\x1b\xc3\xb1"},
        {"a UTF-8 terminal under an ASCII locale", "ANSI_X3.4-1968", {"\xc3\xa9x"}, "\xc3\xa9x"},
        {"a character cut between reads", "EUC-JP", {"q\xa4", "\xa2"}, "q\xe3\x81\x82"},
        {"a cut character whose rest never comes", "EUC-JP", {"\xa4", "x"}, "\xa4x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InputCharset in;
        // 1 here means the charset needs converting and an iconv descriptor was opened.
        ASSERT_EQ(input_charset_open(&in, c.charset), 1);
        std::string got;
        for (const std::string &read : c.reads) {
            // Room for four output bytes for each of INPUT_CHARSET_CHUNK + 8 input bytes.
            uint8_t out[4 * (INPUT_CHARSET_CHUNK + 8)];
            size_t n = input_charset_convert(&in, (const uint8_t *)read.data(), read.size(), out,
                                             sizeof out);
            // Only the n bytes returned are kept, so a byte held back for the next read adds
            // nothing yet.
            got.append((const char *)out, n);
        }
        EXPECT_EQ(got, c.utf8);
        input_charset_close(&in);
    }
    InputCharset utf8;
    // Under UTF-8 the open returns 0 and cd stays null.
    EXPECT_EQ(input_charset_open(&utf8, "UTF-8"), 0) << "nothing to convert";
    EXPECT_EQ(utf8.cd, nullptr);
}

} // namespace
