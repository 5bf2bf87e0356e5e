// The configuration topic menu. Four topics are plain text settings edited
// here; the others hand over to their own editors.
#include "config/topics.h"

#include <cstring>

#include "bindings/binding_list.h"
#include "bindings/color_editor.h"
#include "config/config.h"
#include "config/default_command.h"
#include "config/overrides.h"
#include "config/quick_lines.h"
#include "shell/status.h"
#include "toolkit/selector.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

// Shows a nine-entry topic menu and runs the editor for each chosen topic until the menu is
// cancelled. The start-up arguments and the banner are one-line settings edited here. The sort
// orders and display formats share a slot list that leads to a two-line editor. All other topics
// call editors defined elsewhere. The settings edited here work on a copy that is stored, with
// changes_made set, only when the edit is accepted. The Topic values must keep the order of
// topic_entries, because the menu's selected index is used as a Topic.
enum Topic {
    TOPIC_PARAMETERS,
    TOPIC_COLORS,
    TOPIC_SORT,
    TOPIC_DISPLAY,
    TOPIC_BINDINGS,
    TOPIC_OVERRIDES,
    TOPIC_QUICK_LINES,
    TOPIC_DEFAULT_COMMAND,
    TOPIC_BANNER,
};

static const char *const topic_entries[] = {
    "command line Parameters",
    "select Colors",
    "Sort order formats",
    "display Formats",
    "Key bindings",
    "command Overrides",
    "Quick lines",
    "Default DOS command",
    "mvn Banner",
};

constexpr uint16_t MENU_OPTIONS =
    SEL_DIGITS | SEL_HOT_LETTER | SEL_RIGHT_CHOOSES | SEL_LEFT_CANCELS;
constexpr int SLOT_SIZE = 30;

// A one-line setting: edited in a working copy and stored only on accept.
static void edit_setting(char *setting, int16_t size, int16_t view_width, const char *title,
                         uint16_t help_topic, int16_t row)
{
    // The size must not exceed the 80 bytes of work.
    char work[80];
    memcpy(work, setting, (size_t)size);
    // Forces a NUL so that a setting filling its whole field opens cut to size - 1 characters.
    work[size - 1] = 0;
    Window *box = nullptr;
    // Only an accepted edit is copied back; a cancel leaves the setting untouched.
    if (edit_text(ED_LIFT, box, row, 15, 1, size, view_width, title, work, help_topic)) {
        memcpy(setting, work, (size_t)size);
        changes_made = 1;
    }
}

static void lower_case(char *text)
{
    // Only ASCII A to Z are changed; every other byte stays as it is.
    for (; *text; text++)
        if (*text >= 'A' && *text <= 'Z')
            *text = (char)(*text - 'A' + 'a');
}

// The sort orders and the display formats: a list of the eight descriptions,
// then a two-line editor for the chosen slot's description and rule.
static void edit_slots(int sort, int16_t row)
{
    // Both pointers address eight slots of SLOT_SIZE bytes, from the sort tables or the display
    // tables.
    char(*labels)[SLOT_SIZE] = sort ? config.sort_labels : config.display_labels;
    char(*rules)[SLOT_SIZE] = sort ? config.sort_formats : config.display_formats;
    const char *title = sort ? "Sort Description and Format" : "Dir Description and Format";
    uint16_t help_topic = sort ? 8 : 9;
    int16_t slot = 0;
    for (;;) {
        const char *entries[8];
        for (int i = 0; i < 8; i++)
            entries[i] = labels[i];
        Window *list = nullptr;
        int16_t list_row = 0;
        // A cancel ends the loop. Otherwise slot holds the choice, which is kept as the starting
        // entry of the next pass, and list_row is used to place the editor two rows below it.
        if (!select_entry(MENU_OPTIONS, row, 15, 8, entries, list, slot, list_row, help_topic)) {
            close_window(list);
            return;
        }
        char work[2][SLOT_SIZE];
        memcpy(work[0], labels[slot], SLOT_SIZE);
        memcpy(work[1], rules[slot], SLOT_SIZE);
        // These NULs keep the strcpy calls below within SLOT_SIZE.
        work[0][SLOT_SIZE - 1] = work[1][SLOT_SIZE - 1] = 0;
        Window *box = nullptr;
        // The two rows of work are contiguous, so the editor's two lines of SLOT_SIZE map onto the
        // description and the rule.
        if (edit_text(ED_LIFT, box, (int16_t)(list_row + 2), 20, 2, SLOT_SIZE, SLOT_SIZE, title,
                      &work[0][0], help_topic)) {
            // Sort rules are stored in lower case, so a typed "NE" becomes "ne".
            if (sort)
                lower_case(work[1]);
            strcpy(labels[slot], work[0]);
            strcpy(rules[slot], work[1]);
            changes_made = 1;
        }
        close_window(list);
    }
}

static void act_on_topic(int16_t topic, int16_t row)
{
    switch (topic) {
    case TOPIC_PARAMETERS:
        edit_setting(config.startup_args, sizeof config.startup_args, 40, "Command Line Parameters",
                     6, row);
        break;
    case TOPIC_COLORS: edit_colors(row, 15); break;
    case TOPIC_SORT:
    case TOPIC_DISPLAY: edit_slots(topic == TOPIC_SORT, row); break;
    case TOPIC_BINDINGS: edit_binding_list(row, 15); break;
    case TOPIC_OVERRIDES: edit_overrides(row, 15); break;
    case TOPIC_QUICK_LINES: edit_quick_lines(row, 15); break;
    case TOPIC_DEFAULT_COMMAND: edit_default_command(row, 15); break;
    case TOPIC_BANNER:
        edit_setting(config.banner, sizeof config.banner, 33, "MVN Banner String", 13, row);
        break;
    default: break;
    }
}

void edit_topics(void)
{
    Window *menu = nullptr;
    int16_t topic = TOPIC_PARAMETERS;
    int16_t row_out = 0;
    while (select_entry(MENU_OPTIONS, 6, 10, 9, topic_entries, menu, topic, row_out, 3)) {
        // Each topic's editor opens two rows below the chosen menu entry.
        act_on_topic(topic, (int16_t)(row_out + 2));
        status_refresh(STATUS_DATE | 0x10);
    }
    close_window(menu);
    status_refresh(STATUS_DATE | 0x10);
}
