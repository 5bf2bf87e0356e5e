// The command-override editor. Every operation works on one position of the
// list; the list window is drawn anew after each.
#include "config/overrides.h"

#include <cstdint>
#include <cstring>

#include "bindings/flags.h"
#include "config/config_file.h"
#include "config/lists.h"
#include "platform/memory.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"
#include "toolkit/selector.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

CommandOverride *cut_override = nullptr;

namespace {

constexpr uint16_t HELP_OVERRIDES = 11;
constexpr uint16_t LIST_MENU = SEL_PULL_UP | SEL_LEFT_CANCELS;
constexpr uint16_t SUB_MENU =
    SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE | SEL_RIGHT_CHOOSES | SEL_LEFT_CANCELS;
constexpr int NAME_SIZE = sizeof(CommandOverride::program_name);

enum Operation { OP_EDIT, OP_INSERT, OP_PASTE, OP_CUT };
const char *const operation_entries[] = {"Edit", "Insert", "Paste before", "Cut"};

enum EntryAction { ENTRY_FLAGS, ENTRY_NAME, ENTRY_CANCEL };
const char *const entry_entries[] = {"Flags", "Program name", "Cancel changes"};

// The entry being edited; stored into the list only when the entry menu is
// left other than by "Cancel changes".
struct WorkingCopy {
    char name[NAME_SIZE];
    FlagWord flags;
    int changed; // a value or a name was accepted
};

// The next-field that points at position p (the head for 0); the tail's
// next-field when p is past the end.
CommandOverride **link_at(int16_t p)
{
    CommandOverride **link = &config.overrides;
    for (int16_t i = 0; i < p && *link; i++)
        link = &(*link)->next;
    return link;
}

void link_before(int16_t p, CommandOverride *node)
{
    CommandOverride **link = link_at(p);
    node->next = *link;
    *link = node;
    config.override_count++;
}

void edit_name(WorkingCopy &work, int16_t row, int16_t col)
{
    char name[NAME_SIZE];
    memcpy(name, work.name, NAME_SIZE);
    Window *box = nullptr;
    if (edit_text(ED_LIFT, box, row, col, 1, NAME_SIZE, NAME_SIZE, "Program", name,
                  HELP_OVERRIDES)) {
        memcpy(work.name, name, NAME_SIZE);
        work.changed = 1;
    }
    // The word is normalised whatever the outcome, as a flag edit would.
    decode_flags(FLAG_KIND_OVERRIDE, work.flags);
    work.flags = encode_flags(FLAG_KIND_OVERRIDE);
}

// The entry menu at (row, col); 1 when the working copy is to be kept, 0
// after "Cancel changes" or when the menu could not be shown.
int run_entry_menu(WorkingCopy &work, int16_t row, int16_t col)
{
    decode_flags(FLAG_KIND_OVERRIDE, work.flags);
    Window *menu = nullptr;
    int16_t action = ENTRY_FLAGS, entry_row = 0;
    int keep = 1;
    while (select_entry(SUB_MENU, row, col, 3, entry_entries, menu, action, entry_row,
                        HELP_OVERRIDES)) {
        int16_t below = (int16_t)(entry_row + 2);
        if (action == ENTRY_FLAGS)
            work.changed |= edit_flags(FLAG_KIND_OVERRIDE, below, (int16_t)(col + 5), work.flags);
        else if (action == ENTRY_NAME)
            edit_name(work, below, (int16_t)(col + 5));
        else {
            keep = 0;
            break;
        }
    }
    if (!menu) { // no room for the menu's window: the user was never asked
        report_memory_shortage();
        keep = 0;
    }
    close_window(menu);
    if (keep && work.changed)
        changes_made = 1;
    return keep;
}

// The list is one record of the file: a change that would take it past
// what a record holds is refused here, not by every save after it. `grows`
// is what the change adds to the record.
int record_has_room(size_t grows)
{
    if (override_record_size() + grows <= (size_t)RECORD_PAYLOAD_MAX)
        return 1;
    report_insufficient_room();
    return 0;
}

void edit_entry(int16_t p, int16_t row, int16_t col)
{
    CommandOverride *entry = *link_at(p);
    WorkingCopy work{};
    memcpy(work.name, entry->program_name, NAME_SIZE);
    work.name[NAME_SIZE - 1] = 0;
    work.flags = entry->flags;
    uint16_t changed_before = changes_made;
    if (!run_entry_menu(work, row, col))
        return;
    size_t before = override_size(entry);
    size_t after = override_entry_size(strnlen(work.name, NAME_SIZE - 1));
    if (after > before && !record_has_room(after - before)) {
        changes_made = changed_before; // the entry stays as it was
        return;
    }
    memcpy(entry->program_name, work.name, NAME_SIZE);
    entry->flags = work.flags;
}

// Room is asked for the longest name before the entry menu opens, so that
// whatever name the user gives is kept.
void insert_entry(int16_t p, int16_t row, int16_t col)
{
    if (!record_has_room(override_entry_size(NAME_SIZE - 1)))
        return;
    CommandOverride *node = new_override();
    if (!node) {
        report_memory_shortage();
        return;
    }
    WorkingCopy work{};
    work.flags = NEW_ENTRY_FLAGS;
    if (!run_entry_menu(work, row, col)) {
        free_override(node);
        return;
    }
    memcpy(node->program_name, work.name, NAME_SIZE);
    node->flags = work.flags;
    link_before(p, node);
}

// A copy of the cut entry before p; without a node nothing happens.
void paste_entry(int16_t p)
{
    if (!cut_override) {
        sound_alert(1);
        return;
    }
    if (!record_has_room(override_size(cut_override)))
        return;
    CommandOverride *node = new_override();
    if (!node)
        return;
    memcpy(node->program_name, cut_override->program_name, NAME_SIZE);
    node->flags = cut_override->flags;
    changes_made = 1;
    link_before(p, node);
}

void cut_entry(int16_t &p)
{
    CommandOverride **link = link_at(p);
    CommandOverride *entry = *link;
    changes_made = 1;
    *link = entry->next;
    entry->next = nullptr;
    if (cut_override)
        free_override(cut_override);
    cut_override = entry;
    config.override_count--;
    if (p >= config.override_count)
        p = 0;
}

// The names as the list shows them, in a near block, and their number
// (counted on the list itself); null when there is no room (the user has
// been told).
const char **list_names(int16_t &count)
{
    count = 0;
    for (const CommandOverride *entry = config.overrides; entry && count < INT16_MAX;
         entry = entry->next)
        count++;
    const char **names = (const char **)near_alloc(sizeof(char *) * (size_t)count);
    if (!names) {
        report_memory_shortage();
        return nullptr;
    }
    const CommandOverride *entry = config.overrides;
    for (int16_t i = 0; i < count; i++, entry = entry->next)
        names[i] = entry->program_name;
    return names;
}

// Shows the list and runs one operation; 0 when the user left the list.
int run_list_pass(int16_t &p, int16_t row, int16_t col)
{
    int16_t count = 0;
    const char **names = list_names(count);
    if (!names)
        return 0;
    Window *list = nullptr, *ops = nullptr;
    int16_t list_row = 0, ops_row = 0, op = OP_EDIT;
    int chosen = 0;
    while (select_entry(LIST_MENU, row, col, count, names, list, p, list_row, HELP_OVERRIDES)) {
        op = OP_EDIT;
        chosen = select_entry(SUB_MENU, (int16_t)(list_row + 2), (int16_t)(col + 5), 4,
                              operation_entries, ops, op, ops_row, HELP_OVERRIDES);
        if (chosen)
            break;
        close_window(ops);
    }
    near_free(names);
    int16_t entry_row = (int16_t)(ops_row + 2), entry_col = (int16_t)(col + 10);
    if (chosen) {
        switch (op) {
        case OP_EDIT: edit_entry(p, entry_row, entry_col); break;
        case OP_INSERT: insert_entry(p, entry_row, entry_col); break;
        case OP_PASTE: paste_entry(p); break;
        case OP_CUT: cut_entry(p); break;
        }
    }
    close_window(ops);
    close_window(list);
    return chosen;
}

} // namespace

void edit_overrides(int16_t row, int16_t col)
{
    int16_t position = 0; // kept from one operation to the next
    if (!config.overrides)
        insert_entry(0, (int16_t)(row + 2), (int16_t)(col + 10));
    while (config.overrides && run_list_pass(position, row, col))
        ;
}
