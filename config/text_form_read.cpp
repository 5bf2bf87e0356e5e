// Reading the text form. The text is outside input: every field is held to
// the size it has in the file, every binding to what one record can carry,
// and the first fault ends the reading with its line.
#include "config/text_form_read.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "config/config.h"
#include "config/config_file.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "config/text_form_names.h"
#include "config/text_form_write.h"
#include "platform/memory.h"

namespace {

constexpr long LIST_MAX = 32767;                // the counts are 16-bit signed
constexpr size_t WORD_MAX = RECORD_PAYLOAD_MAX; // no longer text fits any record

// The settings that must be given exactly once, in record order.
enum Setting {
    SET_STARTUP_ARGS,
    SET_DEFAULT_FLAGS,
    SET_DEFAULT_COMMAND,
    SET_SLOTS,                                            // every slot of every row
    SET_COLORS = SET_SLOTS + SLOT_ROW_COUNT * SLOT_COUNT, // one per colour table
    SET_BANNER = SET_COLORS + TABLE_COUNT,
    SET_COUNT,
};

// The binding being read, from its "binding" line to its "end".
struct BindingDraft {
    long line;       // line of "binding"; 0 when none is open
    long key_line;   // where "key" was given, 0 = not yet
    long flags_line; // likewise "flags"
    long match_line; // likewise "match"
    KeyCode keystroke;
    FlagWord flags;
    size_t label_size;   // characters of label
    size_t match_size;   // characters of matchlist
    size_t command_used; // bytes of command lines, each with its NUL
    size_t help_used;    // bytes of help lines, each with its NUL
    char label[WORD_MAX + 1];
    char match[WORD_MAX + 1];
    char commands[WORD_MAX + 1];
    char help[WORD_MAX + 1];
};

// One reading of a text.
struct Reader {
    const char *at;       // next byte of the current line
    const char *line_end; // end of the current line (its newline or CR)
    long line;            // current line, from 1
    TextFormError *error;
    long given[SET_COUNT]; // line that gave each setting, 0 = not yet
    CommandOverride **override_tail;
    KeyBinding **binding_tail;
    size_t override_bytes;   // payload of the override record so far
    size_t quick_used;       // bytes of the quick-line block given so far
    long quick_rest_line;    // line of "quick-rest", 0 = none
    char word[WORD_MAX + 1]; // the word last read, decoded
    size_t word_size;
    int word_quoted;
};

Reader reader;
BindingDraft draft;
uint8_t quick_stage[QUICK_LINES_SIZE];

int fail(const char *format, ...)
{
    reader.error->line = reader.line;
    va_list args;
    va_start(args, format);
    vsnprintf(reader.error->text, sizeof reader.error->text, format, args);
    va_end(args);
    return 0;
}

int is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One escape after a backslash at reader.at; the byte goes to *out.
int take_escape(char *out)
{
    char c = reader.at < reader.line_end ? *reader.at++ : 0;
    switch (c) {
    case '\\':
    case '"': *out = c; return 1;
    case 't': *out = '\t'; return 1;
    case '0': *out = 0; return 1;
    case '4': *out = 4; return 1;
    case 'x':
        if (reader.line_end - reader.at >= 2 && hex_digit(reader.at[0]) >= 0 &&
            hex_digit(reader.at[1]) >= 0) {
            *out = (char)(hex_digit(reader.at[0]) * 16 + hex_digit(reader.at[1]));
            reader.at += 2;
            return 1;
        }
        return fail("bad escape: \\x needs two hexadecimal digits");
    case 0: return fail("a quoted text ends with a lone backslash");
    default: return fail("bad escape \\%c (known: \\\\ \\\" \\t \\0 \\4 \\xNN)", c);
    }
}

int take_quoted(void)
{
    reader.at++; // the opening quote
    reader.word_size = 0;
    for (;;) {
        if (reader.at >= reader.line_end)
            return fail("a quoted text is not closed on its line");
        char c = *reader.at++;
        if (c == '"')
            break;
        if (c == '\\' && !take_escape(&c))
            return 0;
        if (reader.word_size == WORD_MAX)
            return fail("a quoted text longer than %d bytes", (int)WORD_MAX);
        reader.word[reader.word_size++] = c;
    }
    if (reader.at < reader.line_end && !is_blank(*reader.at))
        return fail("a blank must follow a quoted text");
    reader.word[reader.word_size] = 0;
    return 1;
}

int take_bare(void)
{
    reader.word_size = 0;
    while (reader.at < reader.line_end && !is_blank(*reader.at)) {
        if (*reader.at == '"')
            return fail("a quote inside a word");
        if (reader.word_size == WORD_MAX)
            return fail("a word longer than %d bytes", (int)WORD_MAX);
        reader.word[reader.word_size++] = *reader.at++;
    }
    reader.word[reader.word_size] = 0;
    return 1;
}

// The next word of the line into reader.word: 1, or 0 at the end of the
// line (a comment ends it too) or after a fault (reader.error->text set).
int next_word(void)
{
    while (reader.at < reader.line_end && is_blank(*reader.at))
        reader.at++;
    if (reader.at == reader.line_end || *reader.at == '#')
        return 0;
    reader.word_quoted = *reader.at == '"';
    return reader.word_quoted ? take_quoted() : take_bare();
}

// The word last read, for a message, as a text would give it: a quoted word
// quoted again, every byte that is not printable ASCII as \xNN, so that no
// control byte of the text reaches the terminal. A bare word is printable
// already (read_line saw to that).
const char *word_as_written(void)
{
    static char shown[sizeof((TextFormError *)nullptr)->text];
    if (!reader.word_quoted)
        return reader.word;
    shown[0] = '"';
    size_t at =
        1 + escape_for_message(reader.word, reader.word_size, 1, shown + 1, sizeof shown - 2);
    shown[at++] = '"';
    shown[at] = 0;
    return shown;
}

int faulted(void) { return reader.error->text[0] != 0; }

// The next word, which must be there and quoted.
int need_quoted(const char *what)
{
    if (!next_word())
        return faulted() ? 0 : fail("%s is missing", what);
    if (!reader.word_quoted)
        return fail("%s must be in double quotes", what);
    return 1;
}

int need_bare(const char *what)
{
    if (!next_word())
        return faulted() ? 0 : fail("%s is missing", what);
    if (reader.word_quoted)
        return fail("%s is not a quoted text", what);
    return 1;
}

int line_ends(void)
{
    if (next_word())
        return fail("more on the line than expected: %s", word_as_written());
    return !faulted();
}

// A quoted text that stands for a string: no NUL inside, at most `limit`
// characters (0 = any that fits a record).
int need_string(const char *what, size_t limit)
{
    if (!need_quoted(what))
        return 0;
    if (memchr(reader.word, 0, reader.word_size))
        return fail("%s cannot hold \\0", what);
    if (limit && reader.word_size > limit)
        return fail("%s over its size: %d characters, at most %d", what, (int)reader.word_size,
                    (int)limit);
    return 1;
}

int give_once(int setting, const char *what)
{
    if (reader.given[setting])
        return fail("%s given twice (first on line %ld)", what, reader.given[setting]);
    reader.given[setting] = reader.line;
    return 1;
}

// Flag words up to the end of the line, ORed together.
int need_flags(FlagWord *flags)
{
    *flags = 0;
    int words = 0;
    while (next_word()) {
        FlagWord bits;
        if (reader.word_quoted || !read_flag_word(reader.word, &bits))
            return fail("unknown flag value %s", word_as_written());
        *flags |= bits;
        words++;
    }
    if (faulted())
        return 0;
    return words ? 1 : fail("flags are missing (\"0\" for none)");
}

// ---- settings given once ----

int read_string_setting(int setting, const char *what, char *field, size_t size)
{
    if (!give_once(setting, what) || !need_string(what, size - 1) || !line_ends())
        return 0;
    memset(field, 0, size);
    memcpy(field, reader.word, reader.word_size);
    return 1;
}

int read_startup_args(void)
{
    return read_string_setting(SET_STARTUP_ARGS, "startup-args", config.startup_args,
                               sizeof config.startup_args);
}

int read_default_command(void)
{
    return read_string_setting(SET_DEFAULT_COMMAND, "default-command", config.default_command,
                               sizeof config.default_command);
}

int read_banner(void)
{
    return read_string_setting(SET_BANNER, "banner", config.banner, sizeof config.banner);
}

int read_default_flags(void)
{
    return give_once(SET_DEFAULT_FLAGS, "default-command-flags") &&
           need_flags(&config.default_command_flags);
}

// A setting as the text names it, for the reader's messages.
const char *setting_name(int setting, char *buffer, size_t size)
{
    if (setting >= SET_SLOTS && setting < SET_COLORS) {
        int index = setting - SET_SLOTS;
        snprintf(buffer, size, "%s %d", slot_rows[index / SLOT_COUNT].keyword,
                 index % SLOT_COUNT + 1);
    } else if (setting >= SET_COLORS && setting < SET_BANNER) {
        snprintf(buffer, size, "colors %s", table_names[setting - SET_COLORS]);
    } else {
        const char *const names[] = {"startup-args", "default-command-flags", "default-command"};
        snprintf(buffer, size, "%s", setting == SET_BANNER ? "banner" : names[setting]);
    }
    return buffer;
}

// A slot holds its bytes as given, the string up to the first \0 and
// whatever stands behind it; the string must end inside the slot.
int read_slot(int row)
{
    unsigned long slot;
    if (!need_bare("the slot number"))
        return 0;
    if (!read_number(reader.word, SLOT_COUNT, &slot) || slot < 1)
        return fail("slot number %s is not 1 to %d", reader.word, SLOT_COUNT);
    int setting = SET_SLOTS + row * SLOT_COUNT + (int)slot - 1;
    char what[40];
    setting_name(setting, what, sizeof what);
    if (!give_once(setting, what) || !need_quoted(what))
        return 0;
    const char *nul = (const char *)memchr(reader.word, 0, reader.word_size);
    size_t chars = nul ? (size_t)(nul - reader.word) : reader.word_size;
    if (chars > SLOT_SIZE - 1 || reader.word_size > SLOT_SIZE)
        return fail("%s over its size: %d bytes, at most %d characters", what,
                    (int)reader.word_size, SLOT_SIZE - 1);
    char *field = slot_rows[row].slots[slot - 1];
    memset(field, 0, SLOT_SIZE);
    memcpy(field, reader.word, reader.word_size);
    return line_ends();
}

int read_sort_label(void) { return read_slot(0); }
int read_sort_format(void) { return read_slot(1); }
int read_display_label(void) { return read_slot(2); }
int read_display_format(void) { return read_slot(3); }

// "colors TABLE A=07 B=0F ..." with every region once.
int read_colors(void)
{
    if (!need_bare("the table name (bw, color or gray)"))
        return 0;
    int table = 0;
    while (table < TABLE_COUNT && strcmp(reader.word, table_names[table]) != 0)
        table++;
    if (table == TABLE_COUNT)
        return fail("unknown colour table %s (bw, color or gray)", reader.word);
    char what[40];
    setting_name(SET_COLORS + table, what, sizeof what);
    if (!give_once(SET_COLORS + table, what))
        return 0;
    int given = 0; // bit per region
    while (next_word()) {
        const char *w = reader.word;
        int region = w[0] - 'A';
        if (reader.word_quoted || reader.word_size != 4 || region < 0 || region >= REGION_COUNT ||
            w[1] != '=' || hex_digit(w[2]) < 0 || hex_digit(w[3]) < 0)
            return fail("%s is not a region A to N with two hexadecimal digits, as A=1E",
                        word_as_written());
        if (given & (1 << region))
            return fail("region %c given twice", w[0]);
        given |= 1 << region;
        config.color_tables[table][region] = (uint8_t)(hex_digit(w[2]) * 16 + hex_digit(w[3]));
    }
    if (faulted())
        return 0;
    for (int region = 0; region < REGION_COUNT; region++)
        if (!(given & (1 << region)))
            return fail("%s lacks region %c", what, 'A' + region);
    return 1;
}

// ---- lists ----

int read_override(void)
{
    if (!need_string("the program name", sizeof((CommandOverride *)nullptr)->program_name - 1))
        return 0;
    char name[sizeof((CommandOverride *)nullptr)->program_name] = {};
    memcpy(name, reader.word, reader.word_size);
    size_t bytes = override_entry_size(reader.word_size);
    FlagWord flags;
    if (!need_flags(&flags))
        return 0;
    if (config.override_count == LIST_MAX ||
        reader.override_bytes + bytes > (size_t)RECORD_PAYLOAD_MAX)
        return fail("more overrides than one record can hold");
    CommandOverride *node = new_override();
    if (!node)
        return fail("memory shortage");
    memcpy(node->program_name, name, sizeof name);
    node->flags = flags;
    append_override(&reader.override_tail, node);
    config.override_count++;
    reader.override_bytes += bytes;
    return 1;
}

int stage_quick(const char *bytes, size_t size)
{
    if (reader.quick_used + size > QUICK_LINES_SIZE)
        return fail("the quick lines need more than the block's %d bytes", QUICK_LINES_SIZE);
    memcpy(quick_stage + reader.quick_used, bytes, size);
    reader.quick_used += size;
    return 1;
}

// "quick C COMMAND [STRING ...]": the entry's selection character, its
// command line and any further strings, then the empty string that ends it.
int read_quick(void)
{
    if (reader.quick_rest_line)
        return fail("quick after quick-rest (line %ld), which must come last",
                    reader.quick_rest_line);
    if (!need_quoted("the selection character"))
        return 0;
    if (reader.word_size != 1 || reader.word[0] == 0)
        return fail("the selection character must be one character other than \\0");
    if (!stage_quick(reader.word, 1) || !need_string("the command line", 0) ||
        !stage_quick(reader.word, reader.word_size + 1))
        return 0;
    while (next_word()) {
        if (!reader.word_quoted || reader.word_size == 0 ||
            memchr(reader.word, 0, reader.word_size))
            return fail("a further string of a quick line must be quoted, not empty, without \\0");
        if (!stage_quick(reader.word, reader.word_size + 1))
            return 0;
    }
    return !faulted() && stage_quick("", 1);
}

// The bytes behind the last entry, as they stand.
int read_quick_rest(void)
{
    if (reader.quick_rest_line)
        return fail("quick-rest given twice (first on line %ld)", reader.quick_rest_line);
    reader.quick_rest_line = reader.line;
    return need_quoted("the rest of the quick-line block") &&
           stage_quick(reader.word, reader.word_size) && line_ends();
}

// ---- bindings ----

size_t draft_record_size(void)
{
    // Each text with its NULs: the strings' own, and the empty line that
    // ends each LineList.
    return binding_payload_size(draft.label_size + 1, draft.match_size + 1, draft.command_used + 1,
                                draft.help_used + 1);
}

int check_draft_size(void)
{
    if (draft_record_size() > (size_t)RECORD_PAYLOAD_MAX)
        return fail("the binding of line %ld needs more than one record's %d bytes", draft.line,
                    RECORD_PAYLOAD_MAX);
    return 1;
}

int read_binding(void)
{
    if (!need_string("the binding's label", 0) || !line_ends())
        return 0;
    long line = reader.line;
    memset(&draft, 0, offsetof(BindingDraft, label));
    draft.match[0] = 0; // a binding without its match line has an empty one
    draft.line = line;
    draft.label_size = reader.word_size;
    memcpy(draft.label, reader.word, reader.word_size + 1);
    return check_draft_size();
}

int draft_once(long *given, const char *what)
{
    if (*given)
        return fail("%s given twice in this binding (first on line %ld)", what, *given);
    *given = reader.line;
    return 1;
}

int read_key(void)
{
    if (!draft_once(&draft.key_line, "key") || !next_word())
        return faulted() ? 0 : fail("the keystroke is missing");
    if (reader.word_quoted) {
        if (!keystroke_by_name(reader.word, &draft.keystroke))
            return fail("no keystroke is named %s", word_as_written());
    } else {
        unsigned long code;
        if (!read_number(reader.word, 0xFFFF, &code))
            return fail("keystroke %s is neither a quoted name nor a number up to 0xFFFF",
                        reader.word);
        draft.keystroke = (KeyCode)code;
    }
    return line_ends();
}

int read_binding_flags(void)
{
    return draft_once(&draft.flags_line, "flags") && need_flags(&draft.flags);
}

int read_match(void)
{
    if (!draft_once(&draft.match_line, "match") || !need_string("the matchlist", 0) || !line_ends())
        return 0;
    draft.match_size = reader.word_size;
    memcpy(draft.match, reader.word, reader.word_size + 1);
    return check_draft_size();
}

// One line of a LineList: not empty, since an empty line ends the list.
int add_line(char *list, size_t *used, const char *what)
{
    if (!need_string(what, 0) || !line_ends())
        return 0;
    if (reader.word_size == 0)
        return fail("%s cannot be empty (a line of one space looks empty)", what);
    if (reader.word_size + 1 > WORD_MAX - *used)
        return fail("the binding of line %ld needs more than one record's %d bytes", draft.line,
                    RECORD_PAYLOAD_MAX);
    memcpy(list + *used, reader.word, reader.word_size + 1);
    *used += reader.word_size + 1;
    return check_draft_size();
}

int read_command(void) { return add_line(draft.commands, &draft.command_used, "a command line"); }

int read_help(void) { return add_line(draft.help, &draft.help_used, "a help line"); }

// "end": the draft becomes a binding at the tail of the list.
int read_end(void)
{
    if (!line_ends())
        return 0;
    if (!draft.key_line || !draft.flags_line)
        return fail("the binding of line %ld lacks its %s line", draft.line,
                    draft.key_line ? "flags" : "key");
    if (config.binding_count == LIST_MAX)
        return fail("more than %ld bindings", LIST_MAX);
    draft.commands[draft.command_used] = 0;
    draft.help[draft.help_used] = 0;
    KeyBinding *node = new_binding();
    if (!node)
        return fail("memory shortage");
    node->keystroke = draft.keystroke;
    node->flags = draft.flags;
    if (!copy_text(&node->label, SHAPE_STRING, draft.label) ||
        !copy_text(&node->matchlist, SHAPE_STRING, draft.match) ||
        !copy_text_far(&node->command_set, SHAPE_LINE_LIST, draft.commands) ||
        !copy_text_far(&node->help_text, SHAPE_LINE_LIST, draft.help)) {
        free_binding(node);
        return fail("memory shortage");
    }
    append_binding(&reader.binding_tail, node);
    config.binding_count++;
    draft.line = 0;
    return 1;
}

// ---- lines ----

struct Keyword {
    const char *word;
    int (*read)(void);
    int in_binding; // 1: only between "binding" and "end"; 0: only outside
};

const Keyword keywords[] = {
    {"startup-args", read_startup_args, 0},
    {"default-command-flags", read_default_flags, 0},
    {"default-command", read_default_command, 0},
    {"sort-label", read_sort_label, 0},
    {"sort-format", read_sort_format, 0},
    {"display-label", read_display_label, 0},
    {"display-format", read_display_format, 0},
    {"colors", read_colors, 0},
    {"override", read_override, 0},
    {"quick", read_quick, 0},
    {"quick-rest", read_quick_rest, 0},
    {"binding", read_binding, 0},
    {"banner", read_banner, 0},
    {"key", read_key, 1},
    {"flags", read_binding_flags, 1},
    {"match", read_match, 1},
    {"command", read_command, 1},
    {"help", read_help, 1},
    {"end", read_end, 1},
};

int read_line(void)
{
    for (const char *c = reader.at; c < reader.line_end; c++) {
        unsigned char byte = (unsigned char)*c;
        if ((byte < 0x20 || byte > 0x7E) && byte != '\t')
            return fail("byte 0x%02X is not plain text (inside quotes write it as \\x%02X)", byte,
                        byte);
    }
    if ((size_t)(reader.line_end - reader.at) > TEXT_LINE_MAX)
        return fail("line too long (more than %zu bytes)", TEXT_LINE_MAX);
    if (!next_word())
        return !faulted(); // blank or comment
    if (reader.word_quoted)
        return fail("a line begins with a setting's name, not a quoted text");
    for (const Keyword &keyword : keywords) {
        if (strcmp(reader.word, keyword.word) != 0)
            continue;
        if (keyword.in_binding && !draft.line)
            return fail("%s belongs between \"binding\" and \"end\"", keyword.word);
        if (!keyword.in_binding && draft.line)
            return fail("the binding of line %ld has no end", draft.line);
        return keyword.read();
    }
    return fail("unknown setting %s", reader.word);
}

int check_complete(void)
{
    if (reader.line == 0)
        reader.line = 1; // an empty text: its first line lacks everything
    if (draft.line)
        return fail("the text ends inside the binding of line %ld (no end)", draft.line);
    for (int setting = 0; setting < SET_COUNT; setting++) {
        char name[40];
        if (!reader.given[setting])
            return fail("the text ends without its %s line",
                        setting_name(setting, name, sizeof name));
    }
    return 1;
}

void start_reading(TextFormError *error)
{
    free_lists();
    memset(&config, 0, sizeof config);
    memset(quick_stage, 0, sizeof quick_stage);
    memset(&reader, 0, offsetof(Reader, word));
    reader.error = error;
    reader.override_tail = &config.overrides;
    reader.binding_tail = &config.bindings;
    reader.override_bytes = OVERRIDE_COUNT_SIZE;
    draft.line = 0;
    error->line = 0;
    error->text[0] = 0;
}

// One line without its newline; a CR before it (a text saved with CR LF
// line ends) is dropped.
int take_line(const char *line, size_t length)
{
    reader.line++;
    reader.at = line;
    reader.line_end = line + length;
    if (reader.line_end > line && reader.line_end[-1] == '\r')
        reader.line_end--;
    return read_line();
}

int finish_reading(void)
{
    if (!check_complete())
        return 0;
    memcpy(quick_lines, quick_stage, sizeof quick_lines);
    return 1;
}

// A text that goes on past `limit` fails at the line that passes it.
int text_too_long(void)
{
    reader.line++;
    return fail("text too long");
}

// 1, 0 or -1 as read_text_form_stream. Byte by byte out of the stream's
// own buffer, so that a line is taken as soon as it has arrived whole and
// no byte behind the one that passes `limit` is taken; `line` holds
// TEXT_LINE_MAX + 1 bytes.
int read_stream(FILE *in, unsigned long long limit, char *line)
{
    size_t length = 0;
    unsigned long long count = 0; // bytes of the text so far
    for (int c; (c = getc_unlocked(in)) != EOF;) {
        if (++count > limit)
            return text_too_long();
        if (c == '\n') {
            if (!take_line(line, length))
                return 0;
            length = 0;
            continue;
        }
        line[length++] = (char)c;
        if (length > TEXT_LINE_MAX)
            return take_line(line, length); // refused there, as too long if not sooner
    }
    if (ferror(in))
        return -1;
    if (length > 0 && !take_line(line, length))
        return 0;
    return finish_reading();
}

} // namespace

int read_text_form(const char *text, size_t size, TextFormError *error)
{
    start_reading(error);
    const char *end = text + size;
    for (const char *line = text; line < end;) {
        const char *newline = (const char *)memchr(line, '\n', (size_t)(end - line));
        const char *next = newline ? newline + 1 : end;
        if (!take_line(line, (size_t)((newline ? newline : end) - line)))
            return 0;
        line = next;
    }
    return finish_reading();
}

int read_text_form_stream(FILE *in, unsigned long long limit, TextFormError *error)
{
    start_reading(error);
    char *line = (char *)far_alloc(TEXT_LINE_MAX + 1);
    if (!line) {
        errno = ENOMEM;
        return -1;
    }
    errno = 0;
    int result = read_stream(in, limit, line);
    int read_errno = errno ? errno : EIO;
    far_free(line);
    if (result < 0)
        errno = read_errno;
    return result;
}
