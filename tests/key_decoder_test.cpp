// Terminal bytes to BIOS key pairs and shift flags, and on to the KeyCodes
// the program sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_feed.h"
#include "platform/key_decoder.h"
#include "shell/keyboard.h"

namespace {

// One table row. The expected pair has the scan code in the high byte and the character in the low
// byte, as in 0x1E61 for 'a'.
struct Case {
    const char *what;
    std::string bytes;
    uint16_t bios; // 0: no key at all
    uint8_t shift;
};

// These are short names for the shift flags, combined with OR as in C | S.
constexpr uint8_t S = KEYFLAG_LEFT_SHIFT, C = KEYFLAG_CTRL, A = KEYFLAG_ALT;

// Each row must give exactly one key (or none), whole and byte by byte.
void check_table(const std::vector<Case> &table)
{
    for (const Case &c : table) {
        // Step 0 feeds the whole sequence at once, and step 1 feeds one byte per call. Both must
        // give the same key, because a terminal's bytes can arrive split across reads.
        for (size_t step : {size_t(0), size_t(1)}) {
            std::vector<DecodedKey> keys = decode(c.bytes, step);
            SCOPED_TRACE(std::string(c.what) + " [" + hex(c.bytes) + "] step " +
                         std::to_string(step));
            if (c.bios == 0) {
                // The message is built only when the check fails, that is, when keys is not empty,
                // so keys[0] exists whenever it is read.
                EXPECT_TRUE(keys.empty()) << "gave " << std::hex << keys[0].bios;
                continue;
            }
            // An ASSERT failure returns from check_table, so a wrong count also skips the rows
            // after it.
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0].bios, c.bios) << std::hex << keys[0].bios;
            EXPECT_EQ(keys[0].shift, c.shift);
        }
    }
}

// Each row is one key as a single byte or a UTF-8 sequence. 0x7F is Backspace (0x0E08), while 0x08
// is Ctrl+H (0x2308) with the Ctrl flag. A lone Esc becomes 0x011B only through the flush that
// stands for the time-out. A UTF-8 character becomes its CP437 code with scan byte 0, as in
// 0x0082. Characters that are not in CP437 give no key, and the smiley row expects no key rather
// than Ctrl+A's 0x01.
TEST(KeyDecoder, PlainBytesAndControlCharacters)
{
    // Ctrl+^ reports Ctrl and Shift and the scan byte 0x07, because ^ is Shift+6 on a US keyboard;
    // in the same way, the top-row 2 has scan byte 0x03.
    check_table({
        {"Backspace", "\x7f", 0x0E08, 0},
        {"Ctrl+H", "\x08", 0x2308, C},
        {"Tab", "\t", 0x0F09, 0},
        {"Enter", "\r", 0x1C0D, 0},
        {"Ctrl+J", "\n", 0x240A, C},
        {"Ctrl+A", "\x01", 0x1E01, C},
        {"Ctrl+C", "\x03", 0x2E03, C},
        {"Ctrl+Z", "\x1a", 0x2C1A, C},
        {"Ctrl+Space", std::string(1, '\0'), 0x3920, C},
        {"Ctrl+\\", "\x1c", 0x2B1C, C},
        {"Ctrl+]", "\x1d", 0x1B1D, C},
        {"Ctrl+^", "\x1e", 0x071E, C | S},
        {"Ctrl+minus", "\x1f", 0x0C1F, C},
        {"Esc after the time-out", "\x1b", 0x011B, 0},
        {"a", "a", 0x1E61, 0},
        {"A", "A", 0x1E41, S},
        {"!", "!", 0x0221, S},
        {"@", "@", 0x0340, S},
        {"~", "~", 0x297E, S},
        {"Space", " ", 0x3920, 0},
        {"2 of the top row", "2", 0x0332, 0},
        {"e acute to CP437", "\xc3\xa9", 0x0082, 0},
        {"alpha to CP437", "\xce\xb1", 0x00E0, 0},
        {"box corner to CP437", "\xe2\x94\x8c", 0x00DA, 0},
        {"euro sign has no CP437 glyph", "\xe2\x82\xac", 0, 0},
        {"smiley picture is not Ctrl+A", "\xe2\x98\xba", 0, 0},
    });
}

// Esc followed by a byte is Alt plus the key that byte stands for. Letters and digits lose their
// character byte, as BIOS Alt keys do, so Alt+x is 0x2D00 and Alt+1 is 0x7800. Esc Esc followed by
// a sequence is Alt plus that sequence's key. A bare "Esc [" or "Esc O" cut off by the time-out
// falls back to Alt+[ or Alt+O, and O carries Shift. UTF-8 after Esc keeps its CP437 byte and adds
// Alt.
TEST(KeyDecoder, EscapePrefixedAlt)
{
    // clang-format off
    check_table({
        {"Alt+x", "\x1bx", 0x2D00, A},
        {"Alt+X", "\x1bX", 0x2D00, A | S},
        {"Alt+1", "\x1b" "1", 0x7800, A},
        {"Alt+0", "\x1b" "0", 0x8100, A},
        {"Alt+Space", "\x1b ", 0x3920, A},
        {"Alt+=", "\x1b=", 0x8300, A},
        {"Alt+minus", "\x1b-", 0x8200, A},
        {"Alt+Enter", "\x1b\r", 0x1C00, A},
        {"Alt+Backspace", "\x1b\x7f", 0x0E00, A},
        {"Alt+Ctrl+D", "\x1b\x04", 0x2004, A | C},
        {"Alt+Up as ESC ESC [", "\x1b\x1b[A", 0x9800, A},
        {"Alt+F1 as ESC ESC O", "\x1b\x1bOP", 0x6800, A},
        {"Alt+[ after the time-out", "\x1b[", 0x1A00, A},
        {"Alt+O after the time-out", "\x1bO", 0x1800, A | S},
        {"Alt+e acute", "\x1b\xc3\xa9", 0x0082, A},
    });
    // clang-format on
}

// The number after ';' is the xterm modifier code, which is 1 plus the bits Shift 1, Alt 2 and
// Ctrl 4. For example, "\x1b[1;7D" gives 7-1=6, which is Alt plus Ctrl; the pair is Ctrl+Left's
// 0x7300 and the flags are C|A. The code 9 sets only the Meta bit, so the flags stay 0.
TEST(KeyDecoder, CsiAndSs3KeysWithModifiers)
{
    // Apart from the CSI and SS3 forms, the rxvt rows use a suffix to carry the modifiers: '$' is
    // Shift, '^' is Ctrl and '@' is Ctrl+Shift. Lower-case final letters such as d and SS3 a are
    // rxvt's shifted and ctrl arrows.
    check_table({
        {"Up", "\x1b[A", 0x4800, 0},
        {"Up, application mode", "\x1bOA", 0x4800, 0},
        {"Shift+Up", "\x1b[1;2A", 0x4800, S},
        {"Ctrl+Left", "\x1b[1;5D", 0x7300, C},
        {"Ctrl+Right", "\x1b[1;5C", 0x7400, C},
        {"Alt+Left", "\x1b[1;3D", 0x9B00, A},
        {"Ctrl+Alt+Left", "\x1b[1;7D", 0x7300, C | A},
        {"Ctrl+Home", "\x1b[1;5H", 0x7700, C},
        {"Ctrl+End", "\x1b[1;5F", 0x7500, C},
        {"Home, tilde form", "\x1b[1~", 0x4700, 0},
        {"End, tilde form", "\x1b[4~", 0x4F00, 0},
        {"Home, rxvt form", "\x1b[7~", 0x4700, 0},
        {"Ins", "\x1b[2~", 0x5200, 0},
        {"Del", "\x1b[3~", 0x5300, 0},
        {"Ctrl+PgUp", "\x1b[5;5~", 0x8400, C},
        {"Ctrl+PgDn", "\x1b[6;5~", 0x7600, C},
        {"Shift+Tab", "\x1b[Z", 0x0F00, S},
        {"F1", "\x1bOP", 0x3B00, 0},
        {"Shift+F1", "\x1b[1;2P", 0x5400, S},
        {"Ctrl+F2 with SS3 modifier", "\x1bO5Q", 0x5F00, C},
        {"F1 PuTTY", "\x1b[11~", 0x3B00, 0},
        {"F4 PuTTY", "\x1b[14~", 0x3E00, 0},
        {"Ctrl+F3", "\x1b[13;5~", 0x6000, C},
        {"Shift+F5", "\x1b[15;2~", 0x5800, S},
        {"F10", "\x1b[21~", 0x4400, 0},
        {"Alt+F10", "\x1b[21;3~", 0x7100, A},
        {"F11", "\x1b[23~", 0x8500, 0},
        {"Shift+F12", "\x1b[24;2~", 0x8800, S},
        {"Ctrl+F12", "\x1b[24;5~", 0x8A00, C},
        {"Alt+F11", "\x1b[23;3~", 0x8B00, A},
        {"F1 Linux console", "\x1b[[A", 0x3B00, 0},
        {"F5 Linux console", "\x1b[[E", 0x3F00, 0},
        {"Meta and Super are no PC modifiers", "\x1b[1;9A", 0x4800, 0},
        {"Shift+Home rxvt", "\x1b[7$", 0x4700, S},
        {"Ctrl+Del rxvt", "\x1b[3^", 0x9300, C},
        {"Ctrl+Shift+F3 rxvt", "\x1b[25^", 0x6000, C | S},
        {"Ctrl+Shift+PgUp rxvt", "\x1b[5@", 0x8400, C | S},
        {"Shift+Left rxvt", "\x1b[d", 0x4B00, S},
        {"Ctrl+Up rxvt", "\x1bOa", 0x8D00, C},
        {"Shift+F10 as F20", "\x1b[34~", 0x5D00, S},
    });
}

// Keypad keys must not collapse into the main-key pairs. Keypad Enter and / use the 0xE0 scan byte
// (0xE00D, 0xE02F), and keypad digits keep their digit in the low byte. In kitty's modifier field,
// 129 is 1 plus the NumLock bit 128. With that bit set, keypad 8 is the digit 0x4838; adding Shift
// (130) turns it into Up 0x4800, and with NumLock off, Shift+Up turns back into the digit.
TEST(KeyDecoder, KeypadKeysStayDistinct)
{
    check_table({
        {"SS3 M keypad Enter", "\x1bOM", 0xE00D, 0},
        {"SS3 k keypad +", "\x1bOk", 0x4E2B, 0},
        {"SS3 m keypad -", "\x1bOm", 0x4A2D, 0},
        {"SS3 j keypad *", "\x1bOj", 0x372A, 0},
        {"SS3 o keypad /", "\x1bOo", 0xE02F, 0},
        {"SS3 x keypad 8", "\x1bOx", 0x4838, 0},
        {"SS3 n keypad .", "\x1bOn", 0x532E, 0},
        {"SS3 l keypad + (Linux console, VT keypad comma)", "\x1bOl", 0x4E2B, 0},
        {"SS3 Q stays F2 off the Linux console", "\x1bOQ", 0x3C00, 0},
        {"SS3 E keypad 5", "\x1bOE", 0x4C00, 0},
        {"CSI E keypad 5", "\x1b[E", 0x4C00, 0},
        {"Ctrl+keypad Enter", "\x1bO5M", 0xE00A, C},
        {"kitty keypad Enter", "\x1b[57414u", 0xE00D, 0},
        {"kitty keypad +", "\x1b[57413u", 0x4E2B, 0},
        {"kitty keypad -", "\x1b[57412u", 0x4A2D, 0},
        {"kitty keypad begin", "\x1b[57427u", 0x4C00, 0},
        {"kitty keypad 8, NumLock on", "\x1b[57407;129u", 0x4838, 0},
        {"kitty Shift+keypad 8, NumLock on", "\x1b[57407;130u", 0x4800, S},
        {"kitty Shift+keypad Up, NumLock off", "\x1b[57419;2u", 0x4838, S},
    });
}

TEST(KeyDecoder, ModifyOtherKeys)
{
    check_table({
        {"Ctrl+I", "\x1b[27;5;105~", 0x1709, C},
        {"Ctrl+M", "\x1b[27;5;109~", 0x320D, C},
        {"Ctrl+H", "\x1b[27;5;104~", 0x2308, C},
        {"Ctrl+Enter", "\x1b[27;5;13~", 0x1C0A, C},
        {"Shift+Enter", "\x1b[27;2;13~", 0x1C0D, S},
        {"Alt+Enter", "\x1b[27;3;13~", 0x1C00, A},
        {"Shift+Space", "\x1b[27;2;32~", 0x3920, S},
        {"Ctrl+Shift+A as capital", "\x1b[27;6;65~", 0x1E01, S | C},
        {"Ctrl+Tab", "\x1b[27;5;9~", 0x9400, C},
        {"Ctrl+1 gives nothing on a PC", "\x1b[27;5;49~", 0, 0},
    });
}

// kitty sends "CSI code ; modifiers u". After ':' come the shifted key and, after a second ':',
// the base-layout key; the base-layout key supplies the letter for Ctrl and Alt on a non-Latin
// layout. The CapsLock bit in 69 (1+4+64) is dropped. A release event (":3"), a lone modifier key,
// and Ctrl on a key that has no base key all give nothing.
TEST(KeyDecoder, KittyProtocol)
{
    check_table({
        {"Esc", "\x1b[27u", 0x011B, 0},
        {"Ctrl+Enter", "\x1b[13;5u", 0x1C0A, C},
        {"Alt+Enter", "\x1b[13;3u", 0x1C00, A},
        {"Ctrl+I", "\x1b[105;5u", 0x1709, C},
        {"Ctrl+M", "\x1b[109;5u", 0x320D, C},
        {"Ctrl+H", "\x1b[104;5u", 0x2308, C},
        {"Shift+Tab", "\x1b[9;2u", 0x0F00, S},
        {"Shift+Space", "\x1b[32;2u", 0x3920, S},
        {"Ctrl+Space", "\x1b[32;5u", 0x3920, C},
        {"Alt+a", "\x1b[97;3u", 0x1E00, A},
        {"Shift+Ctrl+D with alternate key", "\x1b[100:68;6u", 0x2004, S | C},
        {"Alt+Ctrl+D", "\x1b[100;7u", 0x2004, A | C},
        {"Ctrl+a with CapsLock", "\x1b[97;69u", 0x1E01, C},
        {"Ctrl on a Cyrillic layout", "\x1b[1092::97;5u", 0x1E01, C},
        {"Alt on a Cyrillic layout", "\x1b[1092::97;3u", 0x1E00, A},
        {"Shift+e acute as text", "\x1b[233:201;2u", 0x0090, S},
        {"Ctrl with no base key", "\x1b[1092;5u", 0, 0},
        {"key release", "\x1b[97;5:3u", 0, 0},
        {"a modifier key alone", "\x1b[57441;2u", 0, 0},
        {"xterm's CSI u form of Ctrl+I", "\x1b[105;5u", 0x1709, C},
    });
}

// Unknown or broken input never types characters and never stops later keys.
TEST(KeyDecoder, UnknownAndBrokenInputIsDroppedWhole)
{
    // clang-format off
    struct Row {
        const char *what;
        std::string bytes;
        // The keys expected, in order; the list is empty when every byte is dropped.
        std::vector<uint16_t> bios;
    } rows[] = {
        {"unknown tilde key", "\x1b[99~x", {0x2D78}},
        {"device attributes reply", "\x1b[?62;22cy", {0x1579}},
        {"kitty flags reply", "\x1b[?5uy", {0x1579}},
        {"cursor position report", "\x1b[12;40Rz", {0x2C7A}},
        {"sequence cut by the next one", "\x1b[1;5\x1b[A", {0x4800}},
        {"cut UTF-8 then a letter", "\xc3" "a", {0x1E61}},
        {"lone continuation bytes", "\x80\xbf" "a", {0x1E61}},
        {"bytes that never start UTF-8", "\xff\xc0\xc1\xf5", {}},
        {"overlong slash", "\xc0\xaf", {}},
        {"surrogate", "\xed\xa0\x80", {}},
        {"overlong sequence", "\x1b[" + std::string(300, '1') + "uz", {0x2C7A}},
        {"unfinished sequence at the time-out", "\x1b[1;", {}},
        {"Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
        {"Esc then Alt+x", "\x1b\x1bx", {0x011B, 0x2D00}},
        {"two keys in one read", "\x1b[A\x1b[B", {0x4800, 0x5000}},
        {"rxvt Shift+Del, then a key", "\x1b[3$x", {0x5300, 0x2D78}},
        {"mode report with $ stays a reply", "\x1b[1;2$yz", {0x2C7A}},
    };
    // clang-format on
    for (const Row &r : rows) {
        // Step 3 cuts the input at other places than single bytes. For example, "\x1b[1;5\x1b[A"
        // arrives as "\x1b[1", ";5\x1b" and "[A", and must still give only Up.
        for (size_t step : {size_t(0), size_t(1), size_t(3)}) {
            SCOPED_TRACE(std::string(r.what) + " step " + std::to_string(step));
            // Comparing the whole list checks two things: the junk is dropped, and the keys after
            // it survive in order.
            EXPECT_EQ(bios_pairs(decode(r.bytes, step)), r.bios);
        }
    }
}

// A lone Esc is held, not reported, until more bytes or the flush arrive. Bytes fed by later calls
// within the time-out join it into one sequence, here CSI D for Left.
TEST(KeyDecoder, LoneEscWaitsForTheTimeOut)
{
    KeyDecoder d;
    // The time-out given at init is kept in esc_timeout_ms.
    key_decoder_init(&d, 25);
    EXPECT_EQ(d.esc_timeout_ms, 25);
    DecodedKey out[4];
    EXPECT_EQ(key_decoder_feed(&d, (const uint8_t *)"\x1b", 1, out, 4), 0);
    EXPECT_TRUE(key_decoder_pending(&d));
    EXPECT_EQ(key_decoder_feed(&d, (const uint8_t *)"[", 1, out, 4), 0);
    ASSERT_EQ(key_decoder_feed(&d, (const uint8_t *)"D", 1, out, 4), 1);
    EXPECT_EQ(out[0].bios, 0x4B00);
    EXPECT_FALSE(key_decoder_pending(&d));
    // Once the sequence has completed, the flush that stands for the time-out has nothing left to
    // report.
    EXPECT_EQ(key_decoder_flush(&d, out, 4), 0);
}

// Every printable character comes back as itself, with Shift exactly when
// the US keyboard needs it: a wrong row in the key table shows here.
TEST(KeyDecoder, EveryPrintableCharacterRoundTrips)
{
    // The characters that need Shift on a US keyboard; every other printable character must come
    // without Shift.
    const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int c = 0x20; c < 0x7F; c++) {
        SCOPED_TRACE(std::string(1, (char)c));
        std::vector<DecodedKey> keys = decode(std::string(1, (char)c));
        ASSERT_EQ(keys.size(), 1u);
        // The low byte of the pair is the character itself.
        EXPECT_EQ(keys[0].bios & 0xFF, c);
        bool needs_shift = shifted.find((char)c) != std::string::npos;
        EXPECT_EQ(keys[0].shift, needs_shift ? S : 0);
        // Every printable key must also have a name for the key test screen.
        EXPECT_STRNE(key_decoder_key_name(keys[0].key), "");
    }
}

// On the Linux console, the shift flags come from console_shift, the kernel's state, because the
// console sends the same bytes with or without modifiers. Where a byte has no Ctrl form, the
// kernel's Ctrl is dropped, as with Enter, Backspace and Ctrl+Shift+Tab. The console's application
// keypad sends SS3 Q and R for / and *, not F2 and F3. With NumLock off, the keypad digits become
// the navigation keys, while Shift+digit gives the digit back.
TEST(KeyDecoder, LinuxConsoleTakesTheKernelShiftState)
{
    struct Row {
        const char *what;
        std::string bytes;
        uint8_t kernel;
        uint16_t bios;
        uint8_t shift;
        // Rows that leave this field out have NumLock on.
        uint8_t numlock = 1; // the kernel's NumLock flag
    } rows[] = {
        {"Shift+Up", "\x1b[A", S, 0x4800, S},
        {"Ctrl+Enter stays Enter", "\r", C, 0x1C0D, 0},
        {"Ctrl+Shift+Tab is Shift+Tab", "\t", C | S, 0x0F00, S},
        {"Ctrl+Left", "\x1b[D", C, 0x7300, C},
        {"Alt+Up as ESC ESC [ with Ctrl held", "\x1b\x1b[A", C | A, 0x8D00, C | A},
        {"Ctrl+Backspace stays Backspace", "\x7f", C, 0x0E08, 0},
        {"Ctrl+Alt+Space", std::string(1, '\0'), C | A, 0x3920, C | A},
        {"F1", "\x1b[[A", 0, 0x3B00, 0},
        {"keypad / in application mode", "\x1bOQ", 0, 0xE02F, 0},
        {"keypad * in application mode", "\x1bOR", 0, 0x372A, 0},
        // the application keypad sends the same bytes whatever NumLock says
        {"keypad 8, NumLock on", "\x1bOx", 0, 0x4838, 0, 1},
        {"keypad point, NumLock on", "\x1bOn", 0, 0x532E, 0, 1},
        {"keypad 0 as Ins, NumLock off", "\x1bOp", 0, 0x5200, 0, 0},
        {"keypad 1 as End, NumLock off", "\x1bOq", 0, 0x4F00, 0, 0},
        {"keypad 2 as Down, NumLock off", "\x1bOr", 0, 0x5000, 0, 0},
        {"keypad 3 as PgDn, NumLock off", "\x1bOs", 0, 0x5100, 0, 0},
        {"keypad 4 as Left, NumLock off", "\x1bOt", 0, 0x4B00, 0, 0},
        {"keypad 5, NumLock off", "\x1bOu", 0, 0x4C00, 0, 0},
        {"keypad 6 as Right, NumLock off", "\x1bOv", 0, 0x4D00, 0, 0},
        {"keypad 7 as Home, NumLock off", "\x1bOw", 0, 0x4700, 0, 0},
        {"keypad 8 as Up, NumLock off", "\x1bOx", 0, 0x4800, 0, 0},
        {"keypad 9 as PgUp, NumLock off", "\x1bOy", 0, 0x4900, 0, 0},
        {"keypad point as Del, NumLock off", "\x1bOn", 0, 0x5300, 0, 0},
        {"Ctrl+keypad 4 as Ctrl+Left, NumLock off", "\x1bOt", C, 0x7300, C, 0},
        {"Ctrl+keypad 9 as Ctrl+PgUp, NumLock off", "\x1bOy", C, 0x8400, C, 0},
        {"Shift+keypad 8 is the digit, NumLock off", "\x1bOx", S, 0x4838, S, 0},
        {"keypad Enter, NumLock off", "\x1bOM", 0, 0xE00D, 0, 0},
        {"keypad -, NumLock off", "\x1bOS", 0, 0x4A2D, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        KeyDecoder d;
        key_decoder_init(&d, 50);
        key_decoder_set_linux_console(&d, 1);
        // These fields are set directly, in place of the state the front end would read from the
        // kernel.
        d.console_shift = r.kernel;
        d.console_numlock = r.numlock;
        std::vector<DecodedKey> keys = decode(r.bytes, 0, &d);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].bios, r.bios);
        EXPECT_EQ(keys[0].shift, r.shift);
    }
    // Given -1, both queries give -1, a value that none of the rows' flags or NumLock states use.
    EXPECT_EQ(console_shift_flags(-1), -1);
    EXPECT_EQ(console_numlock_state(-1), -1);

    // NumLock is the console's alone: elsewhere SS3 x stays keypad 8
    KeyDecoder d;
    key_decoder_init(&d, 50);
    // Without key_decoder_set_linux_console, console_numlock is not consulted, so NumLock off
    // changes nothing here.
    d.console_numlock = 0;
    std::vector<DecodedKey> keys = decode("\x1bOx", 0, &d);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].bios, 0x4838);
}

// Shift+Tab and keypad 5 as a terminal's description gives them. The Linux
// console's ESC TAB and CSI G are those keys only where the front end says
// the terminal sends them; bytes that already are another key stay that key.
TEST(KeyDecoder, TerminalsOwnShiftTabAndKeypad5)
{
    // Rows are matched against this pointer, not its text, so the empty string and null in other
    // rows stay distinct from it.
    const char *const CONSOLE = "console"; // the linux description's kcbt and kb2
    struct Row {
        const char *what;
        const char *terminal; // CONSOLE, or the kcbt and kb2 below, or none
        std::string bytes;
        uint8_t kernel; // the console's shift state
        uint16_t bios;  // 0: no key
        uint8_t shift;
        const char *kcbt = nullptr, *kb2 = nullptr;
    } rows[] = {
        {"Shift+Tab", CONSOLE, "\x1b\t", S, 0x0F00, S},
        {"Shift+Tab sent without the kernel's word", CONSOLE, "\x1b\t", 0, 0x0F00, 0},
        {"Alt+Tab sends the same bytes", CONSOLE, "\x1b\t", A, 0xA500, A},
        {"Alt+Shift+Tab", CONSOLE, "\x1b\t", A | S, 0x0F00, A | S},
        {"CSI Z stays Shift+Tab", CONSOLE, "\x1b[Z", S, 0x0F00, S},
        {"keypad 5, NumLock off", CONSOLE, "\x1b[G", 0, 0x4C00, 0},
        {"Ctrl+keypad 5", CONSOLE, "\x1b[G", C, 0x8F00, C},
        {"Shift+keypad 5, application keypad", CONSOLE, "\x1bOG", S, 0x4C35, S},
        {"Tab stays Tab", CONSOLE, "\t", 0, 0x0F09, 0},
        {"Alt+Tab elsewhere", nullptr, "\x1b\t", 0, 0xA500, A},
        {"CSI G is no key elsewhere", nullptr, "\x1b[G", 0, 0, 0},
        {"SS3 G is no key elsewhere", nullptr, "\x1bOG", 0, 0, 0},
        {"a kb2 that is the digit 5 stays it", "", "\x1bOu", 0, 0x4C35, 0, "\x1b[Z", "\x1bOu"},
        {"a kb2 that is keypad 2 stays it", "", "\x1bOr", 0, 0x5032, 0, "\x1b[Z", "\x1bOr"},
        {"a kcbt that is no escape is not kept", "", "\t", 0, 0x0F09, 0, "\t", nullptr},
        {"a kcbt too long is not kept", "", "\x1b[1;2Z", 0, 0x0F00, S, "\x1b[12345678Z", nullptr},
    };
    for (const Row &r : rows) {
        for (size_t step : {size_t(0), size_t(1)}) {
            SCOPED_TRACE(std::string(r.what) + " [" + hex(r.bytes) + "] step " +
                         std::to_string(step));
            KeyDecoder d;
            key_decoder_init(&d, 50);
            // This is a pointer comparison against CONSOLE.
            if (r.terminal == CONSOLE) {
                key_decoder_set_linux_console(&d, 1);
                // These are the console's kcbt ESC TAB and kb2 CSI G, passed as the front end
                // would pass them.
                key_decoder_set_terminal_keys(&d, "\x1b\t", "\x1b[G");
                d.console_shift = r.kernel;
            } else if (r.terminal) {
                key_decoder_set_terminal_keys(&d, r.kcbt, r.kb2);
            }
            std::vector<DecodedKey> keys = decode(r.bytes, step, &d);
            if (r.bios == 0) {
                // The message is built only when the check fails, so keys[0] is read only when
                // keys is not empty.
                EXPECT_TRUE(keys.empty()) << "gave " << std::hex << keys[0].bios;
                continue;
            }
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0].bios, r.bios) << std::hex << keys[0].bios;
            EXPECT_EQ(keys[0].shift, r.shift);
        }
    }
}

// The whole road: terminal bytes, BIOS pair, read_key's translation and
// wait_key's rules.
TEST(KeyDecoder, FinalKeyCodes)
{
    // clang-format off
    struct Row {
        // These rows go through translate_bios_key and then apply_wait_rules. Different keys can
        // end at the same KeyCode: Shift+Up and Ctrl+Home both give 840, and Alt+minus and
        // Alt+Enter both give 0x011C.
        const char *what;
        std::string bytes;
        KeyCode code;
    } rows[] = {
        {"Shift+Up", "\x1b[1;2A", 840},
        {"Ctrl+Home", "\x1b[1;5H", 840},
        {"Ctrl+Left", "\x1b[1;5D", 843},
        {"Ctrl+End", "\x1b[1;5F", 848},
        {"Ctrl+PgUp", "\x1b[5;5~", 0x0184},
        {"keypad Enter", "\x1bOM", 257},
        {"kitty keypad Enter", "\x1b[57414u", 257},
        {"keypad +", "\x1bOk", 258},
        {"keypad -", "\x1b[57412u", 259},
        {"keypad 5", "\x1bOE", 332},
        {"Alt+Space", "\x1b ", 0x0820},
        {"Alt+=", "\x1b=", 0x0820},
        {"Alt+minus", "\x1b-", 0x011C},
        {"Alt+Enter", "\x1b\r", 0x011C},
        {"Alt+x", "\x1bx", 0x012D},
        {"Alt+1", "\x1b" "1", 0x0178},
        {"Ctrl+Enter kitty", "\x1b[13;5u", 10},
        {"Ctrl+Enter modifyOtherKeys", "\x1b[27;5;13~", 10},
        {"Ctrl+minus", "\x1f", 10},
        {"Ctrl+H legacy", "\x08", 128},
        {"Backspace", "\x7f", 8},
        {"Ctrl+I kitty", "\x1b[105;5u", 129},
        {"Tab", "\t", 9},
        {"Ctrl+M modifyOtherKeys", "\x1b[27;5;109~", 131},
        {"Ctrl+M kitty", "\x1b[109;5u", 131},
        {"Enter", "\r", 13},
        {"Shift+Enter", "\x1b[13;2u", 0x020D},
        {"Shift+Space", "\x1b[32;2u", 0x0220},
        {"Ctrl+Space", std::string(1, '\0'), 0x0420},
        {"Shift+Ctrl+D", "\x1b[100;6u", 0x0204},
        {"Alt+Ctrl+D", "\x1b[100;7u", 0x0804},
        {"Ctrl+D", "\x04", 4},
        {"Shift+Tab", "\x1b[Z", 0x010F},
        {"Shift+F1", "\x1b[1;2P", 0x0154},
        {"F10", "\x1b[21~", 324},
        {"top-row 2", "2", 0x32},
        {"keypad 8, NumLock on", "\x1bOx", 0x38},
        {"Shift+keypad 8, NumLock on", "\x1b[57407;130u", 840},
        {"Shift+keypad 8, NumLock off", "\x1b[57419;2u", 840},
        {"capital A", "A", 'A'},
    };
    // clang-format on
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<DecodedKey> keys = decode(r.bytes);
        ASSERT_EQ(keys.size(), 1u);
        // The pair is translated first, and the shift flags are applied to that result afterwards.
        KeyCode k = apply_wait_rules(translate_bios_key(keys[0].bios), keys[0].shift);
        EXPECT_EQ(k, r.code) << std::hex << "got 0x" << k;
    }
}

} // namespace
