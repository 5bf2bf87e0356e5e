// Processing flags: the tables as data, decoding and normalising words of
// every kind, and the flag editor driven with scripted keys.
#include "bindings/flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "session_harness.h"

namespace {

using session::push_keys;
using session::screen_shows;
using session::start_program;
using session::tone_kinds;

// The selections of the kind's flags as value names, in menu order.
std::string decoded_names(FlagKind kind)
{
    // Each menu position names a descriptor by index. That descriptor's current selection indexes
    // its value_names, giving the name shown for the flag.
    const FlagMenu &menu = flag_menus[kind];
    std::string names;
    for (int16_t i = 0; i < menu.count; i++) {
        const FlagDescriptor &d = flag_descriptors[menu.flags[i]];
        // A bar goes before every name but the first, so an 8-flag binding menu gives 7 bars.
        names += (i ? "|" : "");
        names += d.value_names[d.current];
    }
    return names;
}

// Every case decodes a word into the kind's selections, checks their names, then encodes them
// back. Encoding keeps only the bit of each selected value, so clashing bits and bits foreign to
// the kind drop out. Example: 0x900 on an override sets bit 8 (Inhibit switch) and bit 11 (switch,
// Don't save) of the same flag. Decoding picks Inhibit, and encoding gives 0x100. The normalised
// word must then decode to the same names.
TEST(Flags, DecodeAndNormalise)
{
    struct Case {
        const char *what;
        FlagKind kind;
        FlagWord word;
        const char *names;
        FlagWord normalised;
    };
    const Case cases[] = {
        {"zero", FLAG_KIND_BINDING, 0, "Switch and save|No|nO change|No|Never|Ignore|No|No", 0},
        {"a new override", FLAG_KIND_OVERRIDE, NEW_ENTRY_FLAGS,
         "Switch and save|Yes|New data|Use swap default|after All selected|Ignore", 0x20401},
        {"a new binding", FLAG_KIND_BINDING, NEW_ENTRY_FLAGS,
         "Switch and save|Yes|New data|No|after All selected|Ignore|No|No", 0x20401},
        {"bits 8 and 11: inhibit wins", FLAG_KIND_OVERRIDE, 0x900,
         "Inhibit switch|No|nO change|Use swap default|Never|Ignore", 0x100},
        {"0x900 on the default command", FLAG_KIND_DEFAULT_COMMAND, 0x900,
         "Inhibit switch|No|nO change|Never|Ignore", 0x100},
        {"bits 12 and 13: pause wins", FLAG_KIND_BINDING, 0x3000,
         "Switch and save|No|nO change|No|Never|Pause|No|No", 0x1000},
        {"bit 13 alone is abort", FLAG_KIND_DEFAULT_COMMAND, 0x2000,
         "Switch and save|No|nO change|Never|Abort", 0x2000},
        {"bits 0 and 2: new data wins", FLAG_KIND_BINDING, 0x5,
         "Switch and save|No|New data|No|Never|Ignore|No|No", 0x1},
        {"bit 16 of display data", FLAG_KIND_OVERRIDE, 0x10000,
         "Switch and save|No|Use KQW errorlevel|Use swap default|Never|Ignore", 0x10000},
        {"don't save, optional, embeddable, skip", FLAG_KIND_BINDING, 0x8E0,
         "switch, Don't save|No|nO change|Optional|Never|Ignore|Yes|Yes", 0x8E0},
        {"swap bits lost on a binding", FLAG_KIND_BINDING, 0xC000,
         "Switch and save|No|nO change|No|Never|Ignore|No|No", 0},
        {"swap bits lost on the default command", FLAG_KIND_DEFAULT_COMMAND, 0x4800,
         "switch, Don't save|No|nO change|Never|Ignore", 0x800},
        {"both swap bits on an override: never", FLAG_KIND_OVERRIDE, 0xC000,
         "Switch and save|No|nO change|Never swap|Never|Ignore", 0x4000},
        {"always swap", FLAG_KIND_OVERRIDE, 0x8000,
         "Switch and save|No|nO change|Always swap|Never|Ignore", 0x8000},
        {"bits 4 to 7 lost on an override", FLAG_KIND_OVERRIDE, 0xF0,
         "Switch and save|No|nO change|Use swap default|Never|Ignore", 0},
        {"bits 18 to 31 lost on a binding", FLAG_KIND_BINDING, 0xFFFC0000,
         "Switch and save|No|nO change|No|Never|Ignore|No|No", 0},
        {"bits 18 to 31 lost on an override", FLAG_KIND_OVERRIDE, 0xFFFC0000 | 0x8,
         "Switch and save|No|new data if Change|Use swap default|Never|Ignore", 0x8},
        {"every bit on a binding: the lowest of each flag", FLAG_KIND_BINDING, 0xFFFFFFFF,
         "Inhibit switch|Yes|New data|Yes|after Each command|Pause|Yes|Yes", 0x213D1},
        {"every bit on the default command", FLAG_KIND_DEFAULT_COMMAND, 0xFFFFFFFF,
         "Inhibit switch|Yes|New data|after Each command|Pause", 0x21301},
    };
    // decode_flags sets the current selection of each flag on the kind's menu. The selections
    // persist in flag_descriptors between cases, so each case must decode before it reads
    // anything.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        decode_flags(c.kind, c.word);
        EXPECT_EQ(decoded_names(c.kind), c.names);
        // encode_flags ORs together the bit of each current selection for the flags on this kind's
        // menu.
        EXPECT_EQ(encode_flags(c.kind), c.normalised);
        // A normalised word decodes to the same selections.
        decode_flags(c.kind, c.normalised);
        EXPECT_EQ(decoded_names(c.kind), c.names);
    }
}

// Subdirectory appears only on the binding menu and swap only on the override menu. Decoding the
// default-command word 0 must therefore leave both as set: index 2 is "Optional" (0x20) and index
// 1 is "Never swap" (0x4000).
TEST(Flags, DecodingLeavesFlagsOfOtherKindsAlone)
{
    decode_flags(FLAG_KIND_BINDING, 0x20);    // subdirectory "Optional"
    decode_flags(FLAG_KIND_OVERRIDE, 0x4000); // swap "Never swap"
    decode_flags(FLAG_KIND_DEFAULT_COMMAND, 0);
    EXPECT_EQ(flag_descriptors[FLAG_SUBDIRECTORY].current, 2);
    EXPECT_EQ(flag_descriptors[FLAG_SWAP_OUT].current, 1);
    // A selection out of range adds no bit.
    flag_descriptors[FLAG_PAUSE].current = 7;
    // The other default-command flags were decoded from 0, and that picks their bitless values.
    // The out-of-range pause selection is therefore the only possible source of a bit, and the
    // result must be 0.
    EXPECT_EQ(encode_flags(FLAG_KIND_DEFAULT_COMMAND), 0u);
}

// Mistakes in these tables would show nowhere else.
TEST(Flags, TablesAreConsistent)
{
    // Collects every value bit of every flag, to prove that no bit is shared and that together
    // they cover bits 0 to 17.
    FlagWord used = 0;
    for (int f = 0; f < FLAG_COUNT; f++) {
        const FlagDescriptor &d = flag_descriptors[f];
        SCOPED_TRACE(d.name);
        // Counts the values whose bit is 0. Exactly one per flag means a zero word always selects
        // a single, definite value.
        int no_bit = 0;
        std::set<char> hot;
        for (int v = 0; v < d.value_count; v++) {
            FlagWord bit = d.value_bits[v];
            no_bit += bit == 0;
            // bit & (bit - 1) clears the lowest set bit, so it is 0 only for zero or one-bit
            // values. For example, 0x300 & 0x2FF leaves 0x200.
            EXPECT_EQ(bit & (bit - 1), 0u) << "one bit per value";
            EXPECT_EQ(bit & used, 0u) << "no bit shared between flags";
            used |= bit;
            // The hot letter is the first capital within 30 characters: 'D' in "switch, Don't
            // save" and 'O' in "nO change". The letters must be distinct so that a key picks one
            // value.
            hot.insert(*std::find_if(d.value_names[v], d.value_names[v] + 30,
                                     [](char ch) { return ch >= 'A' && ch <= 'Z'; }));
        }
        EXPECT_EQ(no_bit, 1);
        EXPECT_EQ(hot.size(), d.value_count) << "hot letters of the values";
        // Decoding every bit outside the flag's mask must select the same value as decoding 0, so
        // bits of other flags never change this one.
        EXPECT_EQ(decode_flag((FlagId)f, 0), decode_flag((FlagId)f, ~flag_mask((FlagId)f)));
    }
    // 0x3FFFF has exactly 18 low bits set.
    EXPECT_EQ(used, 0x3FFFFu) << "bits 0 to 17, each used once";
    // Binding, override and default command have 8, 6 and 5 flags, matching the number of names
    // per case in DecodeAndNormalise.
    const int16_t counts[FLAG_KIND_COUNT] = {8, 6, 5};
    for (int k = 0; k < FLAG_KIND_COUNT; k++) {
        const FlagMenu &menu = flag_menus[k];
        EXPECT_EQ(menu.count, counts[k]);
        std::set<char> hot;
        for (int16_t i = 0; i < menu.count; i++)
            hot.insert(*std::find_if(menu.labels[i], menu.labels[i] + 30,
                                     [](char ch) { return ch >= 'A' && ch <= 'Z'; }));
        EXPECT_EQ((int)hot.size(), menu.count) << "hot letters of flag menu " << k;
    }
    // The binding menu's option word differs from the other two only by 0x8000.
    EXPECT_EQ(flag_menus[FLAG_KIND_BINDING].value_options, 0x8083);
    EXPECT_EQ(flag_menus[FLAG_KIND_OVERRIDE].value_options, 0x0083);
    EXPECT_EQ(flag_menus[FLAG_KIND_DEFAULT_COMMAND].value_options, 0x0083);
}

TEST(Flags, EditorSessions)
{
    // changed is edit_flags' result: 1 once any value is chosen, even the one already held. tones
    // lists the kinds of tone that sounded, in order.
    struct Case {
        const char *what;
        FlagKind kind;
        FlagWord word;
        const char *keys;
        FlagWord result;
        int changed;
        const char *tones;
    };
    // Example: "4152" on default command 0. Key 4 opens Pause on completion and 1 picks "after
    // Each command" (0x200). Key 5 opens On-error and 2 picks "Pause" (0x1000). Together they give
    // 0x1200. On the 5-flag menu, key 6 is refused with tone kind 2.
    const Case cases[] = {
        {"Esc at once normalises, no change", FLAG_KIND_OVERRIDE, 0x900, "<Esc>", 0x100, 0, ""},
        {"Ctrl+C leaves like Esc", FLAG_KIND_DEFAULT_COMMAND, 0x900, "<Ctrl+C>", 0x100, 0, ""},
        {"w chooses the swap flag", FLAG_KIND_OVERRIDE, NEW_ENTRY_FLAGS, "w2<Esc>", 0x24401, 1, ""},
        {"u chooses the subdirectory flag", FLAG_KIND_BINDING, 0, "uo<Esc>", 0x20, 1, ""},
        {"k chooses skip to cursor", FLAG_KIND_BINDING, 0, "ky<Esc>", 0x40, 1, ""},
        {"the value already held counts", FLAG_KIND_OVERRIDE, NEW_ENTRY_FLAGS,
         "<Enter><Enter><Esc>", 0x20401, 1, ""},
        {"Esc in a value menu keeps the value", FLAG_KIND_OVERRIDE, NEW_ENTRY_FLAGS,
         "3<Down><Esc><Esc>", 0x20401, 0, ""},
        {"Right chooses a flag, not a value; Left is refused", FLAG_KIND_OVERRIDE, NEW_ENTRY_FLAGS,
         "<Right><Right><Left>i<Left><Esc>", 0x20501, 1, "222"},
        {"the highlight stays on the flag chosen last", FLAG_KIND_OVERRIDE, NEW_ENTRY_FLAGS,
         "3o<Enter>r<Esc>", 0x20402, 1, ""},
        {"digits choose values", FLAG_KIND_DEFAULT_COMMAND, 0, "4152<Esc>", 0x1200, 1, ""},
        {"digit beyond the menu refused", FLAG_KIND_DEFAULT_COMMAND, 0, "6<Esc>", 0, 0, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_program(25);
        // Captured after start-up, so the final compare proves that the editor closed every window
        // it opened.
        const std::string before = headless_screen_text();
        push_keys(c.keys);
        // Cleared after start-up so that only the editor's tones are compared.
        headless_clear_tones();
        FlagWord word = c.word;
        // The word is passed by reference and always comes back normalised, even when changed is
        // 0: 0x900 becomes 0x100 on Esc.
        EXPECT_EQ(edit_flags(c.kind, 5, 30, word), c.changed);
        EXPECT_EQ(word, c.result);
        EXPECT_EQ(tone_kinds(), c.tones);
        // Every scripted key must have been read, so a session that left early or swallowed too
        // few keys fails here.
        EXPECT_EQ(headless_script_left(), 0u);
        refresh_screen();
        EXPECT_EQ(headless_screen_text(), before) << "every window closed";
    }
}

TEST(Flags, MenusOpenInPlaceAndMarkTheHeldValueOnBindingsOnly)
{
    struct Case {
        FlagKind kind;
        uint8_t mark;
    };
    // Bindings mark the held value in its menu with the 0x04 glyph. For an override, the same cell
    // must hold 'N'.
    for (const Case c : {Case{FLAG_KIND_BINDING, 0x04}, Case{FLAG_KIND_OVERRIDE, 'N'}}) {
        SCOPED_TRACE(c.kind);
        start_program(25);
        // Flag menu framed at (5, 30); the bar on "Display data" (row 8) opens
        // its value menu framed at row 9, column 35, with "New data" first.
        push_keys("<Down><Down><Enter>");
        uint8_t mark = c.mark;
        // The check runs when the editor next waits for a key, with the value menu open. mark is
        // captured by value because the lambda runs later.
        headless_push_check([mark] {
            // 0xDA is the top-left corner of a single-line frame in code page 437.
            EXPECT_EQ(headless_char_at(5, 30), 0xDA);
            EXPECT_EQ(session::screen_chars(8, 31, 12), "Display data");
            EXPECT_EQ(headless_char_at(9, 35), 0xDA);
            EXPECT_EQ(headless_char_at(10, 36), mark);
        });
        push_keys("<F1>");
        headless_push_check([] { EXPECT_TRUE(screen_shows("HELP : Flag Settings")); });
        // Esc closes the help and then the value menu, and F1 from the flag menu must show the
        // same topic. The final two Escs close the help and leave the editor without a choice, so
        // the result is 0.
        push_keys("<Esc><Esc><F1>");
        headless_push_check([] { EXPECT_TRUE(screen_shows("HELP : Flag Settings")); });
        push_keys("<Esc><Esc>");
        FlagWord word = NEW_ENTRY_FLAGS;
        EXPECT_EQ(edit_flags(c.kind, 5, 30, word), 0);
        EXPECT_EQ(headless_script_left(), 0u);
    }
}

} // namespace
