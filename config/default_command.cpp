// The default DOS command editor.
#include "config/default_command.h"

#include <cstring>

#include "bindings/flags.h"
#include "config/config.h"
#include "toolkit/selector.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

namespace {

constexpr uint16_t MENU =
    SEL_DIGITS | SEL_HOT_LETTER | SEL_HOT_FIRST | SEL_PULL_UP | SEL_LEFT_CANCELS;
constexpr uint16_t HELP_DEFAULT_COMMAND = 14;
constexpr uint16_t HELP_COMMAND_LINES = 0;
// The field's own size sets both the work buffer and the length limit handed to edit_text, so the
// two stay in step with the stored command.
constexpr int16_t COMMAND_SIZE = sizeof config.default_command;

// The enum values are the menu's entry indices and must follow the order of menu_entries: 0 is
// "Flags", 1 is "Command line".
enum Line { LINE_FLAGS, LINE_COMMAND };
const char *const menu_entries[] = {"Flags", "Command line"};

// The word is stored even when nothing was chosen, so it is always kept
// normalised; only a chosen value counts as a change.
void edit_command_flags(int16_t row, int16_t col)
{
    FlagWord word = config.default_command_flags;
    if (edit_flags(FLAG_KIND_DEFAULT_COMMAND, row, col, word))
        changes_made = 1;
    config.default_command_flags = word;
}

void edit_command_line(int16_t row, int16_t col)
{
    // The edit runs on a copy so that a cancelled edit leaves the stored command as it was; the
    // last byte is forced to NUL in case the stored field fills every byte.
    char work[COMMAND_SIZE];
    memcpy(work, config.default_command, COMMAND_SIZE);
    work[COMMAND_SIZE - 1] = 0;
    Window *box = nullptr;
    if (edit_text(ED_LIFT | ED_VARIABLES, box, row, col, 1, COMMAND_SIZE, 40,
                  "Default DOS Command", work, HELP_COMMAND_LINES)) {
        // Only a confirmed edit is copied back, the whole field with it, and counted as a change.
        memcpy(config.default_command, work, COMMAND_SIZE);
        changes_made = 1;
    }
}

} // namespace

void edit_default_command(int16_t row, int16_t col)
{
    Window *menu = nullptr;
    // line and menu_row live across passes of the loop, so each return to the menu starts from
    // what select_entry last left in them; the first pass starts on Flags.
    int16_t line = LINE_FLAGS, menu_row = 0;
    while (select_entry(MENU, row, col, 2, menu_entries, menu, line, menu_row,
                        HELP_DEFAULT_COMMAND)) {
        // Each editor opens two rows below menu_row and five columns right of the menu's left
        // edge: with col 10 and menu_row 6 it opens at (8, 15).
        int16_t below = (int16_t)(menu_row + 2), right = (int16_t)(col + 5);
        if (line == LINE_FLAGS)
            edit_command_flags(below, right);
        else
            edit_command_line(below, right);
    }
    // The menu window stays open for every pass and is closed only once select_entry reports that
    // the user has left.
    close_window(menu);
}
