// The keystroke picker driven by scripted keys: what a key press does to
// the highlight, what is chosen, and where the list stands.
#include "bindings/keystroke_picker.h"

#include <gtest/gtest.h>

#include <string>

#include "binding_fixture.h"
#include "session_harness.h"

namespace {

using session::screen_chars;
using session::start_program;
using session::tone_kinds;

// Each case scripts keys, runs the picker from a start code, and checks the returned code, the
// changed flag, the tones heard and any report text, so one table covers both moving and choosing.
TEST(KeystrokePicker, KeysMoveOrChoose)
{
    struct Case {
        const char *what, *keys;
        KeyCode start, result;
        // Every case expects 1 when the keys end with Enter or PadEnter and 0 when they end with
        // Esc.
        uint16_t changed;
        // tones holds one character per tone: each key with no row adds a "2", so Right then Left
        // gives "22".
        const char *tones, *report;
    };
    const Case cases[] = {
        {"Alt+F jumps to its row, Enter stores it", "<Alt+F><Enter>", 0x11E, 0x121, 1, "", ""},
        {"a jump is undone by Esc", "<Alt+F><Esc>", 0x11E, 0x11E, 0, "", ""},
        {"choosing the code already held still changes", "<Enter>", 0x120, 0x120, 1, "", ""},
        {"keypad Enter chooses the highlighted row", "<Down><PadEnter>", 0x11E, 0x1, 1, "", ""},
        {"F1 is help, not the F1 row", "<F1><Esc><Enter>", 0x11E, 0x11E, 1, "", ""},
        {"1 moves to row 50, not the first row", "1<Enter>", 0x11E, 0x31, 1, "", ""},
        {"Alt+minus is [ALT RETURN]", "<Alt+-><Enter>", 0x11E, 0x11C, 1, "", ""},
        {"Alt+= is Alt SPACE", "<Alt+=><Enter>", 0x11E, 0x820, 1, "", ""},
        {"Ctrl+minus is Ctrl RETURN", "<Ctrl+-><Enter>", 0x11E, 0xA, 1, "", ""},
        {"a plain letter has no row", "a<Esc>", 0x11E, 0x11E, 0, "2", ""},
        {"Ctrl+Left has no row", "<Ctrl+Left><Esc>", 0x11E, 0x11E, 0, "2", ""},
        {"Right and Left have no rows", "<Right><Left><Enter>", 0x122, 0x122, 1, "22", ""},
        {"the range rows lie at the end", "<End><Up><Enter>", 0x11E, 0xFFFE, 1, "", ""},
        {"an unknown code starts on Alt A", "<Enter>", 13, 0x11E, 1, "4",
         "Unknown keystroke value"},
        {"Esc keeps the unknown code", "<Esc>", 13, 13, 0, "4", "Unknown keystroke value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        // Reports are caught instead of shown, so the unknown-code report cannot open a box that
        // would use up scripted keys.
        fixture::catch_reports();
        session::push_keys(c.keys);
        // Cleared after the program starts, so only the picker's own tones are compared.
        headless_clear_tones();
        Window *window = nullptr;
        // 9 is neither 0 nor 1, so a picker that never writes the flag fails every case.
        uint16_t changed = 9;
        KeyCode result = pick_keystroke(window, 10, 30, c.start, changed);
        close_window(window);
        // Reset here so later tests show reports again.
        report_error_hook = nullptr;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(tone_kinds(), c.tones);
        EXPECT_EQ(fixture::report_texts(), c.report);
        // Zero keys left means the picker neither returned early nor waited for more keys.
        EXPECT_EQ(headless_script_left(), 0u);
    }
}

// The pulled-up list: top frame row column / 5 + 2, screen lines - 12 rows
// shown, the diamond on the current row; a jump out of view scrolls the
// row to the fifth line.
TEST(KeystrokePicker, StandsAtItsRowAndScrollsToTheKey)
{
    const struct {
        int lines;
        int shown;
    } displays[] = {{25, 13}, {43, 31}, {50, 38}};
    for (auto d : displays) {
        SCOPED_TRACE(d.lines);
        start_program(d.lines);
        int shown = d.shown;
        headless_push_check([shown] {
            // The top frame row comes from the column: 30 / 5 + 2 = 8.
            EXPECT_EQ(headless_char_at(8, 30), 0xDA);
            // The list takes rows 9 to 8 + shown, so on 25 lines the bottom corner falls on row
            // 22.
            EXPECT_EQ(headless_char_at(8 + shown + 1, 30), 0xC0);
            EXPECT_EQ(screen_chars(9, 31, 7), "\x04 Alt A");
            EXPECT_EQ(screen_chars(10, 31, 8), "  Ctrl A");
        });
        session::push_keys("<Alt+T>");
        headless_push_check([shown] {
            // Row 36 is in view only on 50 lines.
            int scrolled = shown <= 36, line = scrolled ? 5 : 37;
            EXPECT_EQ(screen_chars(8 + line, 31, 7), "\x04 Alt T");
            EXPECT_EQ(screen_chars(9, 31, 7), scrolled ? "  Alt R" : "  Alt A");
        });
        session::push_keys("<Esc>");
        Window *window = nullptr;
        uint16_t changed = 0;
        // Only the picture is checked, so the result and the flag are ignored.
        pick_keystroke(window, 20, 30, 0x11E, changed);
        close_window(window);
    }
}

} // namespace
