// The nine flags, their values and bits, and the three flag menus.
#include "bindings/flags.h"

#include "toolkit/selector.h"

namespace {

// Each value's bit in the word; 0 marks the value the word holds when none of
// the flag's bits is set.
const char *const switch_names[] = {"Inhibit switch", "Switch and save", "switch, Don't save"};
// Switch and save has no bit, so a word with neither 0x100 nor 0x800 decodes to it. With both set,
// decode_flag takes the lower bit, giving Inhibit switch.
const FlagWord switch_bits[] = {0x100, 0, 0x800};

const char *const tell_names[] = {"No", "Yes"};
const FlagWord tell_bits[] = {0, 0x20000};

const char *const display_names[] = {"New data",           "Re-sort",
                                     "re-Sort and format", "new data if Change",
                                     "Use KQW errorlevel", "nO change"};
// The lowest set bit decides: 0x6 decodes to Re-sort. 0x10000 wins only when none of 0x1..0x8 is
// set. NEW_ENTRY_FLAGS (0x20401) gives New data here, after All selected for pause and Yes for
// tell.
const FlagWord display_bits[] = {0x1, 0x2, 0x4, 0x8, 0x10000, 0};

const char *const subdirectory_names[] = {"No", "Yes", "Optional"};
// With 0x30 set, the lower bit gives Yes.
const FlagWord subdirectory_bits[] = {0, 0x10, 0x20};

const char *const pause_names[] = {"after Each command", "after All selected", "Never"};
const FlagWord pause_bits[] = {0x200, 0x400, 0};

// Abort is the higher bit of the two, so Pause wins when both are set.
const char *const on_error_names[] = {"Abort", "Pause", "Ignore"};
const FlagWord on_error_bits[] = {0x2000, 0x1000, 0};

const char *const embeddable_names[] = {"No", "Yes"};
const FlagWord embeddable_bits[] = {0, 0x80};

const char *const skip_names[] = {"No", "Yes"};
const FlagWord skip_bits[] = {0, 0x40};

const char *const swap_names[] = {"Use swap default", "Never swap", "Always swap"};
// 0xC000 decodes to Never swap, the lower of the two bits.
const FlagWord swap_bits[] = {0, 0x4000, 0x8000};

// Flag menus: labels and the flag behind each.
const char *const binding_labels[] = {"Switch to DOS window", "Tell DOS of video lines",
                                      "Display data",         "sUbdirectory?",
                                      "Pause on completion",  "On error",
                                      "Embeddable",           "sKip to cursor"};
// Parallel to binding_labels: edit_flags uses the chosen line's index in both arrays, so the two
// must keep the same order and length. FLAG_SWAP_OUT is absent, so encode_flags for a binding
// never sets 0x4000 or 0x8000.
const FlagId binding_flags[] = {FLAG_SWITCH_SCREEN, FLAG_TELL_DOS_LINES, FLAG_DISPLAY_DATA,
                                FLAG_SUBDIRECTORY,  FLAG_PAUSE,          FLAG_ON_ERROR,
                                FLAG_EMBEDDABLE,    FLAG_SKIP_TO_CURSOR};

// menu.count comes from override_flags alone, so this array needs at least as many entries.
const char *const override_labels[] = {"Switch to DOS window", "Tell DOS of video lines",
                                       "Display data",         "sWap out MVN",
                                       "Pause on completion",  "On error"};
// Subdirectory, embeddable and skip-to-cursor are not offered, so their bits (0x10, 0x20, 0x80,
// 0x40) are clear in any word that edit_flags rebuilds for an override.
const FlagId override_flags[] = {FLAG_SWITCH_SCREEN, FLAG_TELL_DOS_LINES, FLAG_DISPLAY_DATA,
                                 FLAG_SWAP_OUT,      FLAG_PAUSE,          FLAG_ON_ERROR};

const char *const default_command_labels[] = {"Switch to DOS window", "Tell DOS of video lines",
                                              "Display data", "Pause on completion", "On error"};
const FlagId default_command_flags[] = {FLAG_SWITCH_SCREEN, FLAG_TELL_DOS_LINES, FLAG_DISPLAY_DATA,
                                        FLAG_PAUSE, FLAG_ON_ERROR};

// The value menus get the digit and hot-letter choosing of the flag menu but not
// SEL_RIGHT_CHOOSES. choose_value passes these options straight to select_entry.
constexpr uint16_t VALUE_MENU = SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE;

// The length comes from the array type, so each count follows its table when entries are added or
// removed.
template <typename T, int N>
constexpr uint16_t count_of(const T (&)[N])
{
    return N;
}

} // namespace

// clang-format off
FlagDescriptor flag_descriptors[FLAG_COUNT] = {
    // name              value_names         value_bits         value_count                 current
    {"switch_screen",  switch_names,       switch_bits,       count_of(switch_names),       FLAG_NOT_DECODED},
    {"tell_dos_lines", tell_names,         tell_bits,         count_of(tell_names),         FLAG_NOT_DECODED},
    {"display_data",   display_names,      display_bits,      count_of(display_names),      FLAG_NOT_DECODED},
    {"subdirectory",   subdirectory_names, subdirectory_bits, count_of(subdirectory_names), FLAG_NOT_DECODED},
    {"pause",          pause_names,        pause_bits,        count_of(pause_names),        FLAG_NOT_DECODED},
    {"on_error",       on_error_names,     on_error_bits,     count_of(on_error_names),     FLAG_NOT_DECODED},
    {"embeddable",     embeddable_names,   embeddable_bits,   count_of(embeddable_names),   FLAG_NOT_DECODED},
    {"skip_to_cursor", skip_names,         skip_bits,         count_of(skip_names),         FLAG_NOT_DECODED},
    {"swap_out",       swap_names,         swap_bits,         count_of(swap_names),         FLAG_NOT_DECODED},
};

// Indexed by FlagKind, so the rows keep the enum's order. Only the binding row adds
// SEL_MARK_CURRENT, so only its value menus mark the value held.
const FlagMenu flag_menus[FLAG_KIND_COUNT] = {
    // labels                 flags                  count                           value_options
    {binding_labels,         binding_flags,         count_of(binding_flags),         VALUE_MENU | SEL_MARK_CURRENT},
    {override_labels,        override_flags,        count_of(override_flags),        VALUE_MENU},
    {default_command_labels, default_command_flags, count_of(default_command_flags), VALUE_MENU},
};
// clang-format on
