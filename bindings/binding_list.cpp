// The key-binding list editor. Each pass shows the list afresh, so labels
// changed by the entry editor show at once.
#include "bindings/binding_list.h"

#include "bindings/binding_editor.h"
#include "config/config_file.h"
#include "config/lists.h"
#include "platform/memory.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"
#include "toolkit/selector.h"
#include "toolkit/window.h"

KeyBinding *cut_binding = nullptr;

enum Operation { OP_EDIT, OP_INSERT, OP_APPEND, OP_CUT, OP_PASTE };

static const char *const operation_menu[] = {
    "Edit", "Insert before", "Append after", "Cut", "Paste after",
};

constexpr uint16_t LIST_OPTIONS = SEL_DIGITS | SEL_PULL_UP | SEL_RIGHT_CHOOSES | SEL_LEFT_CANCELS;
constexpr uint16_t OPERATION_OPTIONS =
    SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE | SEL_RIGHT_CHOOSES | SEL_LEFT_CANCELS;

// One run of the editor.
struct ListEditor {
    int16_t row, col;   // where the list stands
    int16_t cursor = 0; // index of the highlighted entry, kept across passes
};

// The link that points at entry index: the list head or a next field.
static KeyBinding **link_to(int16_t index)
{
    KeyBinding **link = &config.bindings;
    for (int16_t i = 0; i < index && *link; i++)
        link = &(*link)->next;
    return link;
}

// A list as long as a file can hold takes no further entry: one more would
// be saved and then dropped by the next load, and the count would wrap.
static int list_has_room(void)
{
    if (config.binding_count < BINDING_COUNT_MAX)
        return 1;
    report_insufficient_room();
    return 0;
}

// A new entry made with the entry editor and linked before or after the
// current one (or as the whole list). Returns 0 when the editor should end:
// the list was empty and still is.
static int add_new_entry(ListEditor &e, int before, int16_t row)
{
    int empty = config.bindings == nullptr;
    if (!empty && !list_has_room())
        return 1;
    KeyBinding *node = new_binding();
    if (!node) {
        report_memory_shortage();
        return !empty;
    }
    if (!edit_binding(nullptr, node, row)) {
        free_binding(node);
        return !empty;
    }
    KeyBinding **link = link_to(e.cursor);
    if (empty) {
        node->next = nullptr;
        config.bindings = node;
    } else if (before) {
        node->next = *link; // the cursor's index now designates the new entry
        *link = node;
    } else {
        node->next = (*link)->next;
        (*link)->next = node;
    }
    config.binding_count++;
    return 1;
}

// Returns 0 when the list became empty.
static int cut_entry(ListEditor &e)
{
    changes_made = 1;
    KeyBinding **link = link_to(e.cursor);
    KeyBinding *entry = *link;
    *link = entry->next;
    entry->next = nullptr;
    if (cut_binding)
        free_binding(cut_binding);
    cut_binding = entry;
    config.binding_count--;
    return config.bindings != nullptr;
}

// A copy of cut_binding after the current entry; the list is unchanged when
// any part of the copy cannot be made.
static void paste_entry(ListEditor &e)
{
    if (!cut_binding) {
        sound_alert(1);
        return;
    }
    if (!list_has_room())
        return;
    changes_made = 1;
    KeyBinding *copy = new_binding();
    if (!copy || !copy_binding_fields(cut_binding, copy)) {
        if (copy)
            near_free(copy);
        report_memory_shortage();
        return;
    }
    KeyBinding *current = *link_to(e.cursor);
    copy->next = current->next;
    current->next = copy;
    config.binding_count++;
}

static int act_on_operation(ListEditor &e, int16_t operation, int16_t row)
{
    switch (operation) {
    case OP_EDIT: {
        KeyBinding *entry = *link_to(e.cursor);
        edit_binding(entry, entry, row);
        return 1;
    }
    case OP_INSERT: return add_new_entry(e, 1, row);
    case OP_APPEND: return add_new_entry(e, 0, row);
    case OP_CUT: return cut_entry(e);
    case OP_PASTE: paste_entry(e); return 1;
    }
    return 1;
}

// One pass: the list, the operations menu, the operation. Returns 0 when
// the editor ends.
static int run_pass(ListEditor &e)
{
    int16_t count = config.binding_count;
    if (!config.bindings)
        return add_new_entry(e, 0, (int16_t)(e.row + 2));
    if (e.cursor >= count || e.cursor < 0)
        e.cursor = 0;
    const char **labels = (const char **)near_alloc(sizeof(char *) * (size_t)count);
    if (!labels) {
        report_memory_shortage();
        return 0;
    }
    KeyBinding *b = config.bindings;
    for (int16_t i = 0; i < count; i++, b = b ? b->next : b)
        labels[i] = b ? b->label : "";
    Window *list = nullptr, *operations = nullptr;
    int16_t list_row = 0, operation = OP_EDIT, operation_row = 0;
    int go_on = select_entry(LIST_OPTIONS, e.row, e.col, count, labels, list, e.cursor, list_row,
                             BINDING_HELP);
    if (go_on &&
        select_entry(OPERATION_OPTIONS, (int16_t)(list_row + 2), (int16_t)(e.col + 5), OP_PASTE + 1,
                     operation_menu, operations, operation, operation_row, BINDING_HELP))
        go_on = act_on_operation(e, operation, (int16_t)(operation_row + 2));
    close_window(operations);
    near_free(labels);
    close_window(list);
    return go_on;
}

void edit_binding_list(int16_t row, int16_t col)
{
    ListEditor e{row, col};
    while (run_pass(e)) {
    }
}
