// Processing flags: the 32-bit FlagWord of key bindings, command overrides
// and the default DOS command, its nine flags as data tables, and the
// two-level flag editor that the three kinds of entry share.
//
// Other modules need only what is here: the tables to name or show a flag's
// values, decode_flags / encode_flags to turn a word into selections and
// back, and edit_flags to let the user change a word.
#pragma once
#include <cstdint>

#include "config/config.h"

// The nine flags, in the order of flag_descriptors.
enum FlagId : int16_t {
    FLAG_SWITCH_SCREEN,
    FLAG_TELL_DOS_LINES,
    FLAG_DISPLAY_DATA,
    FLAG_SUBDIRECTORY,
    FLAG_PAUSE,
    FLAG_ON_ERROR,
    FLAG_EMBEDDABLE,
    FLAG_SKIP_TO_CURSOR,
    FLAG_SWAP_OUT,
    FLAG_COUNT
};

// The three kinds of entry that carry a FlagWord; each offers its own
// subset of the flags (flag_menus, indexed by kind).
enum FlagKind : int16_t {
    FLAG_KIND_BINDING,         // eight flags, value menus mark the held value
    FLAG_KIND_OVERRIDE,        // six flags, swap_out among them
    FLAG_KIND_DEFAULT_COMMAND, // five flags
    FLAG_KIND_COUNT
};

constexpr int16_t FLAG_NOT_DECODED = -99;     // `current` before the first decoding
constexpr FlagWord NEW_ENTRY_FLAGS = 0x20401; // a new binding's or override's word
constexpr uint16_t FLAG_HELP_TOPIC = 5;       // "Flag Settings", F1 in every flag menu

// One flag. The names and bits are fixed; `current` is the selection that
// the last decode_flags (or a choice in the flag editor) gave it.
struct FlagDescriptor {
    const char *name;               // the flag's own name, e.g. "switch_screen"
    const char *const *value_names; // value menu texts, in selection order
    const FlagWord *value_bits;     // the one bit standing for each value; 0 = no bit
    uint16_t value_count;           // 2, 3 or 6
    int16_t current;                // selection, or FLAG_NOT_DECODED
};

// Shared by the three flag menus; indexed by FlagId.
extern FlagDescriptor flag_descriptors[FLAG_COUNT];

// The flags one kind of entry offers, with the labels of its flag menu (the
// first capital letter of a label is its hot letter).
struct FlagMenu {
    const char *const *labels; // flag menu texts, in menu order
    const FlagId *flags;       // the flag behind each label
    int16_t count;             // 8, 6 or 5
    uint16_t value_options;    // select_entry options of the value menus
};

// Indexed by FlagKind.
extern const FlagMenu flag_menus[FLAG_KIND_COUNT];

// Every bit that the flag uses for one of its values.
FlagWord flag_mask(FlagId flag);
// The selection that word gives the flag: the value of the lowest of the
// flag's bits that is set, else its no-bit value. Touches no descriptor.
int16_t decode_flag(FlagId flag, FlagWord word);

// Sets `current` of every flag the kind offers from word; the other
// descriptors keep what they hold.
void decode_flags(FlagKind kind, FlagWord word);
// The word made from zero out of the `current` selections of the flags the
// kind offers: at most one bit per flag, every other bit clear.
FlagWord encode_flags(FlagKind kind);

// Runs the flag editor on word with the flag menu's top-left corner at (row,
// col): the value menus open two rows below the chosen flag's line and five
// columns to the right. When the flag menu is left, word holds the rebuilt
// (normalised) word, also when nothing was chosen. Returns 1 when a value
// was chosen, even the one already held, else 0.
int edit_flags(FlagKind kind, int16_t row, int16_t col, FlagWord &word);
