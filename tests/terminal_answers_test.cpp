// The terminal's answers are taken out of the input as they arrive: keys
// around them pass unchanged, an answer split across reads is still read,
// and only the synchronized-output answer and the repeat probes' cursor
// reports change anything.
#include "platform/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TerminalAnswers, TakenOutOfTheKeys)
{
    const std::string big(60, '9');
    struct Case {
        const char *what;
        std::vector<std::string> reads;
        std::string keys; // what reaches the key decoder
        int sync_output;  // as the scan reads it at the end
        int repeat = -1, repeat_wide = -1;
    };
    // clang-format off
    const Case cases[] = {
        {"mode reset: the terminal has it", {"\x1b[?2026;2$y"}, "", 1},
        {"mode set", {"\x1b[?2026;1$y"}, "", 1},
        {"not recognised", {"\x1b[?2026;0$y"}, "", 0},
        {"permanently reset", {"\x1b[?2026;4$y"}, "", 0},
        {"nothing answered", {"abc"}, "abc", -1},
        {"keys on both sides", {"a\x1b[?2026;2$y\x1b[A"}, "a\x1b[A", 1},
        {"split inside the answer", {"x\x1b[?20", "26;", "2$", "y\x1bOP"}, "x\x1bOP", 1},
        {"other answers dropped", {"\x1b[?62;22c\x1b[?1u", "q"}, "q", -1},
        {"another mode's answer", {"\x1b[?2027;2$y"}, "", -1},
        {"keys that look alike", {"\x1b[1;5D\x1b[27;5;13~\x1b[2026;2$y"},
         "\x1b[1;5D\x1b[27;5;13~\x1b[2026;2$y", -1},
        {"an ESC cuts an answer off", {"\x1b[?2026;", "\x1b[B"}, "\x1b[B", -1},
        {"CAN cuts it off too", {"\x1b[?2026\x18z"}, "z", -1},
        // No answer holds a control byte, DEL or a byte above 0x7E: a pasted
        // ESC [ ? followed by Enter, Backspace or text must not swallow them.
        {"Enter after a cut-off answer", {"\x1b[?20", "26\r"}, "\r", -1},
        {"Backspace and UTF-8 too", {"\x1b[?1\x7f\x1b[?2\xc3\xa9"}, "\x7f\xc3\xa9", -1},
        {"overlong, dropped whole", {"\x1b[?2026;" + big, "2$yk"}, "k", -1},
        // A read ending after ESC [ passes them on at once, so that a lone
        // Esc is never held up; the rest then goes to the decoder as well.
        {"split after ESC [", {"\x1b[", "?2026;2$y"}, "\x1b[?2026;2$y", -1},
        // The repeat probes: a hyphen on row 2, a bullet on row 3, and the
        // cursor on column 5 when the terminal repeated them.
        {"REP works, in both forms", {"\x1b[2;5R\x1b[?3;5;1R"}, "", -1, 1, 1},
        {"REP only for ASCII", {"a\x1b[?2;5R\x1b[3;3Rb"}, "ab", -1, 1, 0},
        {"no REP", {"\x1b[2;2R"}, "", -1, 0},
        {"Ctrl+Insert is a key", {"\x1b[2;5~\x1b[3;5~"}, "\x1b[2;5~\x1b[3;5~", -1},
        {"Ctrl+F3 is a key", {"\x1b[1;5R"}, "\x1b[1;5R", -1},
        {"a plain report cut by a read goes on", {"\x1b[2;", "5R"}, "\x1b[2;5R", -1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AnswerScan scan;
        answer_scan_start(&scan);
        std::string keys;
        for (const std::string &read : c.reads) {
            std::vector<uint8_t> out(read.size());
            size_t n =
                answer_scan_feed(&scan, (const uint8_t *)read.data(), read.size(), out.data());
            keys.append((const char *)out.data(), n);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(scan.sync_output, c.sync_output);
        EXPECT_EQ(scan.repeat, c.repeat);
        EXPECT_EQ(scan.repeat_wide, c.repeat_wide);
    }
}

} // namespace
