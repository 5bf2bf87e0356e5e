// The built-in configuration: the tables the program starts from, that a
// failed load falls back to and that "Restore default" copies colours from.
#pragma once
#include "config/config.h"

constexpr int DEFAULT_OVERRIDE_COUNT = 11;
constexpr int DEFAULT_BINDING_COUNT = 48;

struct DefaultOverride {
    const char *program_name;
    FlagWord flags;
};

// LineLists are written as their lines, each ended by "\0"; the literal's own
// NUL is the empty line that ends the list.
struct DefaultBinding {
    const char *label;
    KeyCode keystroke;
    FlagWord flags;
    const char *matchlist;
    const char *command_set; // LineList
    const char *help_text;   // LineList
};

extern const ColorTable default_color_tables[3]; // [0] B&W, [1] Color, [2] Gray
extern const char *const default_sort_labels[8];
extern const char *const default_sort_formats[8];
extern const char *const default_display_labels[8];
extern const char *const default_display_formats[8];
extern const FlagWord default_command_flags_value;
extern const char default_command_text[];
extern const char default_banner[];
extern const DefaultOverride default_overrides[DEFAULT_OVERRIDE_COUNT];
extern const DefaultBinding default_bindings[DEFAULT_BINDING_COUNT];

// Replaces everything but startup_args and quick_lines by the defaults.
void set_defaults(void);
// A fresh program's configuration: both lists freed, every field and the
// quick-line block zeroed, then the defaults.
void reset_to_defaults(void);
