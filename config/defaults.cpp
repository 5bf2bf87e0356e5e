// The built-in configuration. "\004" is the marker that introduces an
// embedded variable in the shell's command lines; LineLists are their lines
// each ended by "\0", the literal's own NUL closing the list.
#include "config/defaults.h"

#include <cstring>

#include "config/lists.h"
#include "config/text_copy.h"

// Regions A to N.
const ColorTable default_color_tables[3] = {
    {0x07, 0x0F, 0x07, 0x0F, 0x01, 0x09, 0x70, 0x70, 0x0F, 0x07, 0x70, 0x0F, 0x70, 0x70},
    {0x1E, 0x1F, 0x17, 0x1F, 0x1B, 0x1E, 0x7F, 0x70, 0x74, 0x70, 0x4F, 0x7F, 0x79, 0x71},
    {0x60, 0x6F, 0x60, 0x6F, 0x6B, 0x65, 0x50, 0x5F, 0x7F, 0x70, 0x6F, 0x7F, 0x7F, 0x70},
};

// Slot 1 pairs "Date-name" with "rdn" and slot 7 "Reverse-date-name" with
// "dn": configurations in use rely on that pairing.
const char *const default_sort_labels[8] = {
    "eXtension-name", "Date-name",      "Size-name",      "dOs order",
    "Name-extension", "extension-daTe", "extension-siZe", "Reverse-date-name",
};
// Each format belongs with the label in the same slot of default_sort_labels, so the two tables
// must be edited together; slot 3 pairs "dOs order" with an empty format. set_defaults puts every
// entry into a 30-byte field, where anything past 29 characters is cut.
const char *const default_sort_formats[8] = {"xn", "rdn", "sn", "", "nx", "xd", "xs", "dn"};
// As with the sort tables, each display label goes with the format in the same slot of
// default_display_formats, and both are copied into 30-byte fields.
const char *const default_display_labels[8] = {
    "Master", "filename-Size", "filename-Date", "Filename",
    "Name",   "mAster (B)",    "siZe-filename", "filename-sizE (B)",
};
// The doubled backslashes are C++ escapes, so slots 3, 4 and 6 each hold one real backslash; slot
// 5, the longest at 17 characters, still fits its field.
const char *const default_display_formats[8] = {
    "/n.xC  D t", " n.x C", "/n.x D", "\\n.x", "\\n", "/n.x m'/'d'/'y tC", "c \\n.x", "/n.x C",
};

// The same flag word is given to the view.exe override and to the "VIEW File" binding below.
const FlagWord default_command_flags_value = 0x900;
// A single string, not a LineList: set_field copies it into the fixed default_command field, cut
// to the field's size less one.
const char default_command_text[] = "view.exe \004f -xI";
const char default_banner[] = "The Quarvel Hennick ";

// clang-format off
const DefaultOverride default_overrides[DEFAULT_OVERRIDE_COUNT] = {
    {"cls", 0x4},           {"type", 0x404},        {"chkdsk", 0x404},
    {"kqwpatch.exe", 0x404}, {"lomb.exe", 0x30404},  {"quarns.exe", 0x10404},
    {"plenwix.exe", 0x10400}, {"sulvey.exe", 0x404}, {"tree.exe", 0x10900},
    {"view.exe", 0x900},    {"zu.exe", 0x30404},
};
// clang-format on

// clang-format off
static const char first_help[] =
    " \0"
    "                   -------------------------------\0"
    " \0"
    "    CONFIGURED COMMANDS\0"
    " \0"
    "Match   Keystroke   Description\0"
    "------  ----------  -----------------------------------------\0"
    " ---\tCTRL-SPACE\tSelect/deselect all files\0";
// clang-format on

// label, keystroke, flags, matchlist, command set, help text
const DefaultBinding default_bindings[DEFAULT_BINDING_COUNT] = {
    {"Select all entries", 0x0420, 0, "", "sel @ *.*\0", first_help},
    {"Select current entry", 0x0820, 0x40, "", "sel @ *.\004x\0",
     " ---\tALT-SPACE\tSelect/deselect all files with this extension\0"},
    {"Select popup window", 0x002F, 0, "", "m*n w\0", " ---\t/ or F2\tInvoke popup menu\0"},
    {"Execute quick command (')", 0x0027, 0x48, "", "m*n X\0",
     " ---\t' or F7\tExecute quick command x\0"},
    {"Start kbd line", 0xFFFF, 0x8, "", "m*n p \004c\0",
     " ---\tASCII key\tStart DOS (keyboard) command line\0"},
    {"Start kbd stack", 0x0152, 0x8, "", "m*n l\0",
     " ---\tINSERT\tRecall last keyboard command line\0"},
    {"KBD> COPY", 0x012E, 0x1, "*.*", "m*n p COPY \004\004f \0",
     " *.*\tALT-c\tKbd template : COPY selected file(s)\0"},
    {"DELETE files", 0x0120, 0x2021, "*.*", "del \004n.\004x\0",
     " *.*\tALT-d\tDelete selected file(s)\0"},
    {"KBD> FORMAT", 0x0121, 0, "", "m*n p FORMAT <c><m>A<m>:\0",
     " ---\tALT-f\tKbd template : FORMAT drive\0"},
    {"KILLDIR", 0x0125, 0x11, "*.*", "killdir \004f \0",
     " dir\tALT-k\tKilldir (Prune) directory files/dirs\0"},
    {"PRINT", 0x0119, 0x4, "*.*", "copy \004f PRN\0", " *.*\tALT-p\tPrint selected file(s)\0"},
    {"QUICK EXIT", 0x0110, 0, "", "mVn X\0", " ---\tALT-q\tQuick exit\0"},
    {"KBD> RENAME", 0x0113, 0x1, "*.*", "m*n p RENAME \004\004f \0",
     " *.*\tALT-r\tKbd template : RENAME selected file(s)\0"},
    {"Shell to DOS", 0x011F, 0x8, "", "COMMAND.COM\0", " ---\tALT-s\tShell to DOS\0"},
    {"TREE directory", 0x0114, 0x10900, "", "tree.exe \004d:\0",
     " ---\tALT-t\tTREE directory utility program\0"},
    {"VIEW File", 0x012F, 0x900, "*.*", "view.exe \004f -xIb\0",
     " *.*\tALT-v\tVIEW contents of selected file(s)\0"},
    {"Bkwd through dir stack", 0x0103, 0x1, "", "mVn P\0",
     " ---\tkeypad -\tRotate back through most recent directories\0"},
    {"Fwd through dir stack", 0x0102, 0x1, "", "mVn N\0",
     " ---\tkeypad +\tRotate fwd  through most recent directories\0"},
    {"Next lower drive", 0x0184, 0x1, "", "\004-d:\0",
     " ---\tCTRL PGUP\tMove to next lower drive\0"},
    {"Next higher drive", 0x0176, 0x1, "", "\004+d:\0",
     " ---\tCTRL PGDN\tMove to next higher drive\0"},
    {"Change directory", 0x000D, 0x11, "*.*", "cd \004d:\004p\\\004n.\004x\0",
     " dir\tRETURN\tChange Directory\0"},
    {"Execute .EXE file", 0x000D, 0x8, "*.EXE *.COM *.BAT", "\004f\0",
     "*.EXE\tRETURN\tStart executable file (also *.COM and *.BAT)\0"},
    {"Refresh display dir", 0x0142, 0x1, "", "dir \004d:\004p\0",
     " ---\tF8\tRefresh display directory\0"},
    {"Move to display dir", 0x016F, 0x1, "", "cd \004d:\004p\0",
     " ---\tALT-F8\tMove to display directory\0"},
    {"Display cur dir", 0x0165, 0x1, "", "dir .\0",
     " ---\tCTRL-F8\tRefresh display with current directory\0"},
    {"Toggle screen split", 0x0143, 0x884, "", "m*n s\0",
     " ---\tF9\tToggle DOS/MVN screen split (needs EGA or VGA)\0"},
    {"Toggle sort format", 0x0170, 0x82, "", "dir /s!\0", " ---\tALT-F9\tToggle sort criteria\0"},
    {"Toggle display format", 0x0166, 0x84, "", "dir /f!\0",
     " ---\tCTRL-F9\tToggle directory display format\0"},
    {"Toggle DOS/MVN window", 0x0144, 0x80, "", "mVn d\0",
     " ---\tF10\tToggle between DOS/MVN windows\0"},
    {"Toggle SEL/DIR mode", 0x0171, 0x80, "", "mVn w\0",
     " ---\tALT-F10\tToggle between SELECT/DIR modes\0"},
    {"DOS screen settings", 0x0181, 0x884, "", "mVn r0\0",
     " ---\tALT-0\tSet screen lines to current DOS setting\0"},
    {"25 line mode", 0x0179, 0x884, "", "mVn r25\0",
     " ---\tALT-2\tSwitch screen to 25 line mode\0"},
    {"43 line mode", 0x017B, 0x884, "", "mVn r43\0",
     " ---\tALT-4\tSwitch screen to 43 line mode\0"},
    {"50 line mode", 0x017C, 0x884, "", "mVn r50\0",
     " ---\tALT-5\tSwitch screen to 50 line mode\0"},
    {"Help Level 1", 0x013B, 0x80, "", "mVn h 1\0",
     " ---\tF1\tLevel 1 help - single line descriptions\0"},
    {"Help Level 2", 0x0168, 0x80, "", "mVn h 2\0",
     " ---\tALT-F1\tLevel 2 help - extended command descriptions\0"},
    {"Invoke popup window (F2)", 0x013C, 0, "", "m*n w\0", ""},
    {"Toggle pause state", 0x0169, 0x80, "", "mVn p\0", " ---\tALT-F2\tToggle pause status\0"},
    {"Toggle direction flag", 0x015F, 0, "", "mVn t\0", " ---\tCTRL-F2\tToggle direction\0"},
    {"Execute quick cmd", 0x0141, 0x8, "", "m*n X\0", ""},
    {"Cur dir to quick", 0x016E, 0, "", "m*n C\0",
     " ---\tALT-F7\tAssign current directory to quick x\0"},
    {"Delete quick", 0x0164, 0x80, "", "m*n D\0", " ---\tCTRL-F7\tDelete quick x\0"},
    {"Kbd to quick", 0x015A, 0x80, "", "m*n K\0",
     " ---\tSHIFT-F7\tMake keyboard command quick x\0"},
    {"Batch ref - RETURN", 0x000D, 0x8, "*.*",
     "m*n f MVN--\004x.BAT \004f \004d:\004p\\\004n.\004x \004d \004p \004n \004x\0",
     "*.xxx\tRETURN\tInitiate MVN--xxx.BAT, or VIEW if not found\0"},
    {"Batch ref - CTRL RETURN", 0x000A, 0x8, "*.*",
     "m*n f MVNC-\004x.BAT \004f \004d:\004p\\\004n.\004x \004d \004p \004n \004x\0",
     "*.xxx\tCTRL-RET\tInitiate MVNC-xxx.BAT, or VIEW if not found\0"},
    {"Batch ref - ALT RETURN", 0x011C, 0x8, "*.*",
     "m*n f MVNA-\004x.BAT \004f \004d:\004p\\\004n.\004x \004d \004p \004n \004x\0",
     "*.xxx\tALT-RET\tInitiate MVNA-xxx.BAT, or VIEW if not found\0"},
    {"Batch ref - ALT LETTER", 0xFFFD, 0x8, "", "m*n x MVN-ALT\004c.BAT \004f\0",
     " ---\tALT-letter\tInitiate MVN-ALTx.BAT if available\0"},
    {"Batch ref - CTRL LETTER", 0xFFFE, 0x8, "", "m*n x MVN-CTL\004c.BAT \004f\0",
     " ---\tCTRL-letter\tInitiate MVN-CTLx.BAT if available\0"},
};

// Sets a fixed-width field to `text`, clearing the bytes behind it so that a
// save after start-up holds nothing but the tables.
static void set_field(char *field, size_t size, const char *text)
{
    // The memset guarantees a zero in the last byte, which strncpy with size - 1 never writes, so
    // a cut text still ends in a NUL: a 35-character text in a 30-byte field keeps 29 characters
    // and byte 29 stays 0.
    memset(field, 0, size);
    strncpy(field, text, size - 1);
}

// Appends one node per table row at the list's tail, so the list keeps table order; it relies on
// free_lists having emptied the list first, as set_defaults does before calling it.
static void set_default_overrides(void)
{
    // tail holds the address of the link to fill next, starting at the list head; append_override
    // is given its address, so each new node lands behind the previous one.
    CommandOverride **tail = &config.overrides;
    for (const DefaultOverride &row : default_overrides) {
        CommandOverride *node = new_override();
        if (!node)
            break; // the list keeps what fitted; the count says how much
        // A name longer than the field is cut to the field's size less one, with the rest of the
        // field zeroed.
        set_field(node->program_name, sizeof node->program_name, row.program_name);
        node->flags = row.flags;
        append_override(&tail, node);
        config.override_count++;
    }
}

// Builds the binding list the same way, one node per row of default_bindings in table order,
// behind a tail pointer and after free_lists.
static void set_default_bindings(void)
{
    KeyBinding **tail = &config.bindings;
    for (const DefaultBinding &row : default_bindings) {
        KeyBinding *node = new_binding();
        // A failed allocation keeps the bindings added so far and drops the remaining rows;
        // binding_count still matches the list because it rises only after a node is linked.
        if (!node)
            break;
        // A text that finds no room stays absent, which reads as empty.
        copy_text(&node->label, SHAPE_STRING, row.label);
        copy_text(&node->matchlist, SHAPE_STRING, row.matchlist);
        // The command set and help text take the LineList shape, so the copy runs through each
        // NUL-ended line up to the empty line that closes the list; a help text of "" is a list
        // with no lines.
        copy_text_far(&node->command_set, SHAPE_LINE_LIST, row.command_set);
        copy_text_far(&node->help_text, SHAPE_LINE_LIST, row.help_text);
        node->flags = row.flags;
        // Keystrokes are taken as they stand, and several rows share one (0x000D is on three), so
        // the list may hold the same keystroke more than once.
        node->keystroke = row.keystroke;
        append_binding(&tail, node);
        config.binding_count++;
    }
}

// Frees both lists before rebuilding them, because the two builders append to whatever list head
// they find; the colour, sort, display, command and banner fields are then overwritten in full.
void set_defaults(void)
{
    free_lists();
    // The size of the destination sets how much is copied, so all three tables go across in one
    // call.
    memcpy(config.color_tables, default_color_tables, sizeof config.color_tables);
    // 30 is passed as every table field's size, so each text is cut to 29 characters and the rest
    // of its field zero-filled.
    for (int slot = 0; slot < 8; slot++) {
        set_field(config.sort_formats[slot], 30, default_sort_formats[slot]);
        set_field(config.sort_labels[slot], 30, default_sort_labels[slot]);
        set_field(config.display_formats[slot], 30, default_display_formats[slot]);
        set_field(config.display_labels[slot], 30, default_display_labels[slot]);
    }
    config.default_command_flags = default_command_flags_value;
    // The command and the banner are sized by their own fields rather than by the 30 used for the
    // tables.
    set_field(config.default_command, sizeof config.default_command, default_command_text);
    set_field(config.banner, sizeof config.banner, default_banner);
    set_default_overrides();
    set_default_bindings();
}

// free_lists runs before the memset, because zeroing config first would clear the list heads and
// leave the nodes allocated but unreachable.
void reset_to_defaults(void)
{
    free_lists();
    // The memset also clears startup_args, which set_defaults leaves alone, and sets both counts
    // to zero so the rebuilt lists are counted from nothing.
    memset(&config, 0, sizeof config);
    // quick_lines lives outside config, so it needs its own clearing; set_defaults never touches
    // it.
    memset(quick_lines, 0, sizeof quick_lines);
    set_defaults();
}
