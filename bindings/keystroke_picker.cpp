// The keystroke picker. The selector does the work: with key pairs, a key
// that is not one of its own moves the highlight and the diamond to the
// key's row, and only Enter, Space or keypad Enter choose.
#include "bindings/keystroke_picker.h"

#include "bindings/binding_editor.h"
#include "bindings/keystroke_names.h"
#include "toolkit/error_report.h"
#include "toolkit/selector.h"

constexpr uint16_t PICKER_OPTIONS = SEL_KEY_PAIRS | SEL_MARK_CURRENT | SEL_PULL_UP;

KeyCode pick_keystroke(Window *&window, int16_t row, int16_t col, KeyCode current,
                       uint16_t &changed)
{
    changed = 0;
    int16_t selected = find_keystroke_row(current);
    if (selected == KEYSTROKE_NONE) {
        report_error(ERROR_NOTED, "Unknown keystroke value");
        selected = 0;
    }
    int16_t row_out = 0;
    if (!select_entry(PICKER_OPTIONS, row, col, KEYSTROKE_ROWS, keystroke_names, window, selected,
                      row_out, BINDING_HELP))
        return current;
    changed = 1;
    return keystroke_names[selected].key;
}
