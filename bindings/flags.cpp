// Decoding and encoding of FlagWords, and the flag editor.
#include "bindings/flags.h"

#include "toolkit/selector.h"
#include "toolkit/window.h"

namespace {

constexpr uint16_t FLAG_MENU = SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE | SEL_RIGHT_CHOOSES;

// The value menu of one flag, one level to the right of the flag menu. 1 when
// a value was chosen (it becomes the flag's selection).
int choose_value(const FlagMenu &menu, FlagId flag, int16_t row, int16_t col)
{
    FlagDescriptor &d = flag_descriptors[flag];
    int16_t selection = d.current;
    int16_t row_out = 0;
    Window *w = nullptr;
    int chosen = select_entry(menu.value_options, row, col, (int16_t)d.value_count, d.value_names,
                              w, selection, row_out, FLAG_HELP_TOPIC);
    close_window(w);
    if (chosen)
        d.current = selection;
    return chosen;
}

} // namespace

FlagWord flag_mask(FlagId flag)
{
    const FlagDescriptor &d = flag_descriptors[flag];
    FlagWord mask = 0;
    for (int v = 0; v < d.value_count; v++)
        mask |= d.value_bits[v];
    return mask;
}

// Every flag tests its bits from the lowest up (on_error included: its Pause
// bit lies below its Abort bit), so the lowest bit set decides.
int16_t decode_flag(FlagId flag, FlagWord word)
{
    const FlagDescriptor &d = flag_descriptors[flag];
    int16_t found = -1, no_bit = 0;
    FlagWord found_bit = 0;
    for (int16_t v = 0; v < (int16_t)d.value_count; v++) {
        FlagWord bit = d.value_bits[v];
        if (!bit)
            no_bit = v;
        else if ((word & bit) && (!found_bit || bit < found_bit)) {
            found = v;
            found_bit = bit;
        }
    }
    return found >= 0 ? found : no_bit;
}

void decode_flags(FlagKind kind, FlagWord word)
{
    const FlagMenu &menu = flag_menus[kind];
    for (int16_t i = 0; i < menu.count; i++)
        flag_descriptors[menu.flags[i]].current = decode_flag(menu.flags[i], word);
}

FlagWord encode_flags(FlagKind kind)
{
    const FlagMenu &menu = flag_menus[kind];
    FlagWord word = 0;
    for (int16_t i = 0; i < menu.count; i++) {
        const FlagDescriptor &d = flag_descriptors[menu.flags[i]];
        if (d.current >= 0 && d.current < (int16_t)d.value_count)
            word |= d.value_bits[d.current];
    }
    return word;
}

int edit_flags(FlagKind kind, int16_t row, int16_t col, FlagWord &word)
{
    const FlagMenu &menu = flag_menus[kind];
    decode_flags(kind, word);
    int changed = 0;
    Window *w = nullptr;
    int16_t line = 0, row_out = 0; // the highlight stays on the flag chosen last
    while (select_entry(FLAG_MENU, row, col, menu.count, menu.labels, w, line, row_out,
                        FLAG_HELP_TOPIC))
        changed |= choose_value(menu, menu.flags[line], (int16_t)(row_out + 2), (int16_t)(col + 5));
    close_window(w);
    word = encode_flags(kind);
    return changed;
}
