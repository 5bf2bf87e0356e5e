// The in-memory configuration: one Configuration record, the quick-line
// block, the two lists of key bindings and command overrides, and the two
// globals that the whole program shares (changes_made, current_file_name).
#pragma once
#include <cstdint>

typedef uint32_t FlagWord; // processing flags of bindings, overrides, default command
typedef uint16_t KeyCode;  // one keystroke, or a range code 0xFFFD..0xFFFF

typedef uint8_t ColorTable[14]; // one attribute per screen region A..N

struct CommandOverride {
    char program_name[13]; // at most 12 characters, no path
    FlagWord flags;
    CommandOverride *next;
};

struct KeyBinding {
    char *label;     // near block, string
    char *help_text; // far block, LineList (null = absent)
    FlagWord flags;
    KeyCode keystroke;
    char *matchlist;   // near block, string
    char *command_set; // far block, LineList (null = absent)
    KeyBinding *next;
};

struct Configuration {
    char startup_args[68];
    ColorTable color_tables[3]; // [0] B&W, [1] Color, [2] Gray
    char sort_formats[8][30];
    char sort_labels[8][30];
    char display_formats[8][30];
    char display_labels[8][30];
    FlagWord default_command_flags;
    char default_command[68];
    char banner[33];
    int16_t override_count;
    CommandOverride *overrides;
    int16_t binding_count;
    KeyBinding *bindings;
};

enum TextShape { SHAPE_STRING = 1, SHAPE_LINE_LIST = 2 };

constexpr int QUICK_LINES_SIZE = 500;
constexpr int FILE_NAME_SIZE = 77;

extern Configuration config;                   // the configuration being edited
extern uint8_t quick_lines[QUICK_LINES_SIZE];  // QuickLine entries back to back
extern uint16_t changes_made;                  // set by editors, cleared by a save
extern char current_file_name[FILE_NAME_SIZE]; // file last loaded or saved
