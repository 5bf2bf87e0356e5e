// The key-binding entry editor: the six fields of one binding edited in a
// working copy that is stored only when the user leaves in the ordinary way.
// The command set and the help text are edited in line_grid.
#pragma once
#include <cstdint>

#include "config/config.h"

constexpr int GRID_ROWS = 40;
constexpr int GRID_COLS = 68; // 67 characters and the NUL

// The help topic of the binding list, the entry editor and the keystroke
// picker: one topic covers all of binding editing.
constexpr uint16_t BINDING_HELP = 10;

// The rows in which a command set or a help text is edited; nothing else
// uses it meanwhile.
extern char line_grid[GRID_ROWS][GRID_COLS];

// Edits source's fields (none: the defaults of a new entry) and, when the
// user accepts, puts them into target (whose next link is left alone),
// freeing source's texts. The menu stands at row, column 25. Returns 1 when
// accepted. A working copy that cannot be made is reported and leaves the
// entry as it was (result 0).
int edit_binding(KeyBinding *source, KeyBinding *target, int16_t row);

// Fills line_grid from a LineList (none: an empty grid), tabs expanded.
// Returns 0 when the list had more rows or longer rows than the grid holds:
// the grid then holds the part that fits.
int expand_line_list(const char *list);

// Packs line_grid into a new far LineList in *slot, freeing the old one.
// Returns 0, the slot unchanged, when far memory is exhausted (reported).
int store_line_grid(char **slot);

// Copies of source's label, matchlist, command set and help text, its flags
// and keystroke, into target (next untouched). All or nothing: returns 0
// with target's four texts null when memory runs out (not reported).
int copy_binding_fields(const KeyBinding *source, KeyBinding *target);
