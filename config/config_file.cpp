// Reading and writing the configuration file.
//
// The reader takes outside input and holds it to these rules, whatever the
// file says: a record whose payload is longer than the record buffer ends the
// load with "Cfg read error" (no writer produces one, and it cannot be held);
// otherwise nothing is read beyond the payload and nothing written beyond a
// field. A string without its NUL ends at the payload's end, a string longer
// than its field is cut to the field, bytes missing from a number read as 0,
// a LineList whose length runs past the payload ends there and is given its
// closing NULs, and an entry count stops at the end of the payload. Every
// file that the writer produces passes through these rules unchanged.
// Whatever the reader accepts the writer can write back: a binding or an
// override list that its mends made too long for one record is cut at load.
// Each mend and refusal is told to reader_note. A load that fails changes
// nothing; the lists it replaces are let go only once it has succeeded, and
// their bindings are then kept for the next load to fill again.
//
// The writer puts a new file in place of the old one by a rename, or, where
// no rename can serve (several hard links, a directory that takes no new
// file), rewrites the file itself with its old bytes kept to put back.
#include "config/config_file.h"

#include <cstring>

#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/dos_exclusive.h"
#include "platform/dos_files.h"
#include "platform/memory.h"
#include "shell/format_text.h"
#include "shell/status.h"
#include "toolkit/error_report.h"

// The one record in transit, also scratch for the binding editors.
char record_buffer[RECORD_BUFFER_SIZE];

static int config_handle = -1; // the file open inside load_config or save_config

void (*reader_note)(int record, long offset, const char *what) = nullptr;

// The payload of the record being read: parsed where it lies in the file
// layer's read-ahead buffer, or in the record buffer where that gives no
// view. The readers may change its bytes, never those behind its end (the
// next record's, in the read-ahead buffer).
static char *payload = record_buffer + RECORD_HEADER_SIZE;

// Longest completed name kept: the name buffers hold it with room to spare.
constexpr size_t NAME_MAX_CHARS = 75;
constexpr size_t MESSAGE_NAME_CHARS = 25;
// A Linux path that a save writes to (a symbolic link's target may be
// longer than any name the user types).
constexpr size_t SAVE_PATH_SIZE = 512;

const char *file_name_part(const char *name)
{
    const char *part = name;
    for (const char *c = name; *c; c++)
        if (*c == '\\' || *c == '/' || *c == ':')
            part = c + 1;
    return part;
}

// Only the file-name part decides whether ".CFG" is added: a period in a
// directory part ("..\\PARENT", "CFG.DIR\\SETUP") does not count.
int complete_file_name(char *out, const char *name)
{
    size_t length = strlen(name);
    int add_extension = strchr(file_name_part(name), '.') == nullptr;
    if (length + (add_extension ? 4 : 0) > NAME_MAX_CHARS)
        return 0;
    memcpy(out, name, length + 1);
    if (add_extension)
        memcpy(out + length, ".CFG", 5);
    return 1;
}

const char *message_name(const char *name)
{
    size_t length = strlen(name);
    return length < MESSAGE_NAME_CHARS ? name : name + length - MESSAGE_NAME_CHARS;
}

static void report_unable_to_open(const char *name)
{
    char text[sizeof "Unable to open " + MESSAGE_NAME_CHARS];
    format_text(text, "Unable to open %s", message_name(name));
    report_error(ERROR_NOTED, text);
}

// ---- reading ----

static char opened_name[FILE_NAME_SIZE]; // completed name of the file being read
static long read_offset;                 // file offset of the next byte read_exact reads
static int record_index;                 // the record being read, 0 = first
static long payload_offset;              // file offset of its payload

// Tells the listener, if any, what the reader did at `offset` of the file.
static void note_at(long offset, const char *what)
{
    if (reader_note)
        reader_note(record_index, offset, what);
}

// As note_at, for a byte of the payload.
static void note(const char *at, const char *what)
{
    note_at(payload_offset + (at - payload), what);
}

int open_config(const char *name)
{
    // A name too long to keep is refused rather than cut: a cut name would
    // open some other file.
    if (!complete_file_name(opened_name, name)) {
        report_unable_to_open(name);
        return 0;
    }
    config_handle = dos_open_file(opened_name, DOS_READ);
    if (config_handle < 0) {
        report_unable_to_open(opened_name);
        return 0;
    }
    read_offset = 0;
    return 1;
}

// Accounts for a read of `count` bytes that gave `got`: 1 when it was
// whole, else 0 after the report.
static int took(uint16_t count, int got)
{
    if (got == count) {
        read_offset += count;
        return 1;
    }
    note_at(read_offset + (got > 0 ? got : 0), got < 0 ? NOTE_READ_ERROR : NOTE_FILE_ENDS_EARLY);
    report_error(ERROR_NOTED, "Cfg read error");
    return 0;
}

int read_exact(uint16_t count, char *buffer)
{
    if (count == 0)
        return 1;
    return took(count, dos_read(config_handle, buffer, count));
}

// The next `count` bytes of the file where the file layer holds them, or,
// where it gives no view, read into `buffer`; null after a reported failure.
static char *read_in_place(uint16_t count, char *buffer)
{
    if (count == 0)
        return buffer;
    int got;
    char *view = (char *)dos_read_view(config_handle, count, &got);
    if (!view)
        return read_exact(count, buffer) ? buffer : nullptr;
    return took(count, got) ? view : nullptr;
}

// Where the records of one load put their bindings.
struct LoadState {
    KeyBinding **binding_tail; // next-field of the last binding read
    int16_t bindings;          // bindings read so far
    int overflow_reported;     // the user heard that bindings were left out
};

// A shortage is told once per load: a file of thousands of bindings that
// finds the heap full would otherwise ask for a key after every one.
static int shortage_told; // the user heard of a shortage during this load

static void report_shortage_once(void)
{
    if (shortage_told)
        return;
    shortage_told = 1;
    report_memory_shortage();
}

// A little-endian number of `bytes` bytes; bytes past `end` read as 0.
static unsigned long take_number(char **at, const char *end, int bytes)
{
    if (end - *at >= bytes) {
        unsigned long whole = bytes == 4 ? get_u32(*at) : get_u16(*at);
        *at += bytes;
        return whole;
    }
    note(*at, "number cut short, missing bytes read as 0");
    unsigned long value = 0;
    for (int i = 0; i < bytes && *at < end; i++, (*at)++)
        value |= (unsigned long)(unsigned char)**at << (8 * i);
    return value;
}

// Copies the string at *at into a field of `size` bytes, cut to fit, and
// moves *at past the string (to `end` when it has no NUL before it).
static void copy_string_field(char *field, size_t size, char **at, const char *end)
{
    long measure = text_measure_within(*at, end, SHAPE_STRING);
    size_t occupied = measure < 0 ? (size_t)(end - *at) : (size_t)measure;
    size_t chars = measure < 0 ? occupied : occupied - 1;
    if (measure < 0)
        note(end, "missing NUL added");
    if (chars > size - 1) {
        note(*at + size - 1, "string cut to its field");
        chars = size - 1;
    }
    memcpy(field, *at, chars);
    field[chars] = 0;
    *at += occupied;
}

// Bytes that a record leaves unread behind its last field.
static void note_unread(const char *at, const char *end)
{
    if (at < end)
        note(at, "bytes after the last field ignored");
}

// Fields that a record overwrites from their start, byte for byte.
struct FixedField {
    uint8_t type;
    char *field;
    size_t size;
    size_t slot_size; // strings of this size inside the field; 0 = no strings
};

static const FixedField fixed_fields[] = {
    {REC_SORT_LABELS, &config.sort_labels[0][0], sizeof config.sort_labels, 30},
    {REC_SORT_FORMATS, &config.sort_formats[0][0], sizeof config.sort_formats, 30},
    {REC_DISPLAY_LABELS, &config.display_labels[0][0], sizeof config.display_labels, 30},
    {REC_DISPLAY_FORMATS, &config.display_formats[0][0], sizeof config.display_formats, 30},
    {REC_COLOR_TABLES, (char *)&config.color_tables[0][0], sizeof config.color_tables, 0},
    // The quick-line block's layout is its editor's business: its bytes
    // travel unchanged.
    {REC_QUICK_LINES, (char *)quick_lines, sizeof quick_lines, 0},
    {REC_BANNER, config.banner, sizeof config.banner, sizeof config.banner},
};

// A slot that a record left without a NUL ends at its last byte, so that no
// string runs into the next slot or field.
static void terminate_slots(const FixedField *fixed, unsigned length)
{
    if (!fixed->slot_size)
        return;
    for (size_t at = 0; at < fixed->size; at += fixed->slot_size)
        if (!memchr(fixed->field + at, 0, fixed->slot_size)) {
            size_t last = at + fixed->slot_size - 1;
            fixed->field[last] = 0;
            if (last < length)
                note(payload + last, "string cut to its field");
            else
                note(payload + length, "string left without its NUL, cut to its field");
        }
}

static int read_fixed(uint8_t type, unsigned length)
{
    for (const FixedField &fixed : fixed_fields) {
        if (fixed.type != type)
            continue;
        if (length > fixed.size)
            note(payload + fixed.size, "record longer than its field, cut");
        memcpy(fixed.field, payload, length < fixed.size ? length : fixed.size);
        terminate_slots(&fixed, length);
        return 1;
    }
    return 0;
}

static void read_string_record(char *field, size_t size, char *end)
{
    char *at = payload;
    copy_string_field(field, size, &at, end);
    note_unread(at, end);
}

static void read_default_command(char *end)
{
    char *at = payload;
    config.default_command_flags = (FlagWord)take_number(&at, end, 4);
    copy_string_field(config.default_command, sizeof config.default_command, &at, end);
    note_unread(at, end);
}

static void free_overrides(void)
{
    free_override_list(&config.overrides);
    config.override_count = 0;
}

size_t override_size(const CommandOverride *entry)
{
    return override_entry_size(strnlen(entry->program_name, sizeof entry->program_name - 1));
}

// A new override list, in place of that of an earlier record of the same
// file (the list from before the load is kept by load_config). Entries that
// find no node are dropped, and the user hears of it once. The list is cut
// where the writer could not fit it in one record: what loads must save.
static void read_overrides(char *end)
{
    free_overrides();
    char *at = payload;
    long count = (int16_t)take_number(&at, end, 2);
    if (count < 0)
        note(payload, "negative entry count read as 0");
    CommandOverride **tail = &config.overrides;
    size_t record_size = OVERRIDE_COUNT_SIZE;
    int short_of_memory = 0;
    long i = 0;
    for (; i < count && at < end; i++) {
        char *entry_at = at;
        CommandOverride *node = new_override();
        CommandOverride dropped;
        CommandOverride *entry = node ? node : &dropped;
        entry->flags = (FlagWord)take_number(&at, end, 4);
        copy_string_field(entry->program_name, sizeof entry->program_name, &at, end);
        if (node && record_size + override_size(node) > (size_t)RECORD_PAYLOAD_MAX) {
            note(entry_at, "override dropped: the list would not fit its record");
            free_override(node);
            continue;
        }
        if (!node) {
            note(entry_at, "override dropped: no memory");
            short_of_memory = 1;
            continue;
        }
        record_size += override_size(node);
        append_override(&tail, node);
        config.override_count++;
    }
    if (i < count)
        note(end, "entry count runs past its record");
    note_unread(at, end);
    if (short_of_memory)
        report_shortage_once();
}

// A text of a binding record in `old` (a block of the node being filled,
// or null) or a new near or far block, scanned once (a load of tens of
// thousands of bindings feels every extra pass): the text with its
// terminators, or, when it does not end before `end`, the bytes up to `end`
// given the NULs it lacks (the listener told so when `tell` is set). Null
// when the heap has no room; `old` is gone either way.
static char *take_record_text(char *old, char **at, const char *end, int shape, int far,
                              int tell = 1)
{
    long measure = text_measure_within(*at, end, shape);
    size_t count = measure < 0 ? (size_t)(end - *at) : (size_t)measure;
    if (measure < 0 && tell)
        note(end, "missing NUL added");
    char *block = block_in(old, *at, count, measure >= 0, shape, far);
    if (block)
        *at += count;
    return block;
}

// A length-prefixed LineList, in `old` or a new far block as
// take_record_text. When no far block can be had the list stays absent
// (the user is told) and reading goes on behind its bytes, so that they are
// not taken for the next field. Bytes behind the list's end that its length
// still covers are not kept: the writer would not write them.
static char *take_line_list(char *old, char **at, const char *end)
{
    size_t size = prefixed_size(*at, end);
    char *after = *at + size;
    int runs_past = size < 2 || get_u16(*at) > size - 2;
    if (runs_past)
        note(*at, "LineList runs past its record");
    char *text = *at + (size < 2 ? size : 2);
    char *list = take_record_text(old, &text, after, SHAPE_LINE_LIST, 1, !runs_past);
    if (!list)
        report_shortage_once();
    else if (text < after)
        note(text, "bytes behind a LineList's end dropped");
    *at = after;
    return list;
}

static size_t binding_record_size(const KeyBinding *binding);

// Shortens a text of `shape` that measures `measure` bytes so that it
// measures at most `keep` bytes (at least 1, fewer than `measure`); returns
// the bytes it gave up.
static size_t cut_text(char *text, int shape, size_t measure, size_t keep)
{
    text[keep - 1] = 0;
    if (shape == SHAPE_LINE_LIST && keep >= 2)
        text[keep - 2] = 0;
    return measure - text_measure(text, shape);
}

// A record the reader accepted can grow by the NULs and length words it was
// given, and then no longer fit the record buffer that the writer builds it
// in. Such a binding is cut at load, help text first, then the command set,
// the matchlist and the label, so that whatever loads can be saved.
static void fit_binding(KeyBinding *node, const char *end)
{
    size_t size = binding_record_size(node);
    if (size <= (size_t)RECORD_PAYLOAD_MAX)
        return;
    note(end, "binding cut to fit a record");
    size_t excess = size - RECORD_PAYLOAD_MAX;
    struct Text {
        char *text;
        int shape;
    } texts[] = {{node->help_text, SHAPE_LINE_LIST},
                 {node->command_set, SHAPE_LINE_LIST},
                 {node->matchlist, SHAPE_STRING},
                 {node->label, SHAPE_STRING}};
    for (const Text &t : texts) {
        size_t measure = text_measure(t.text, t.shape);
        if (excess == 0 || measure <= 1)
            continue;
        // An absent text measures 1, so this one is there; excess is above
        // 0, so keep is below measure, as cut_text needs.
        size_t keep = measure > excess + 1 ? measure - excess : 1;
        size_t given = cut_text(t.text, t.shape, measure, keep);
        excess = given < excess ? excess - given : 0;
    }
}

static void drop_binding(LoadState *state, const char *what)
{
    note(payload, what);
    if (state->overflow_reported)
        return;
    state->overflow_reported = 1;
    report_memory_shortage();
}

// The four texts of a binding record (label, matchlist, command set, help
// text) and the bytes each takes.
struct RecordTexts {
    const char *at[4];
    size_t size[4];
};

// A LineList of `length` bytes ends within them when its last byte is the
// NUL of the empty line and the byte before it (if any) a NUL too.
static int ends_within(const char *text, size_t length)
{
    return length >= 1 && text[length - 1] == 0 && (length == 1 || text[length - 2] == 0);
}

// A length-prefixed LineList at *at that ends within its length, which
// lies within the payload; *at moves past it.
static inline int closed_line_list(const char **at, const char *end, const char **text,
                                   size_t *size)
{
    if (end - *at < 2)
        return 0;
    *size = get_u16(*at);
    *text = *at + 2;
    if (*size > (size_t)(end - *text) || !ends_within(*text, *size))
        return 0;
    *at = *text + *size;
    return 1;
}

// 1 when the record is laid out as the writer lays one out, with `texts`
// set: two strings with their NULs, then two LineLists whose lengths hold
// them exactly up to the end of the payload, each closed by its empty line.
// Such a record needs no mending, and the lengths stand for the measures:
// nothing is scanned but the two strings. A LineList with an empty line
// before its end is read so too: the bytes behind that line are in its
// block but in no line, and the writer does not write them.
static int laid_out_as_written(const char *end, RecordTexts *texts)
{
    if (end - payload < 6)
        return 0;
    const char *at = payload + 6;
    for (int i = 0; i < 2; i++) {
        const char *nul = at < end ? (const char *)memchr(at, 0, (size_t)(end - at)) : nullptr;
        if (!nul)
            return 0;
        texts->at[i] = at;
        texts->size[i] = (size_t)(nul + 1 - at);
        at = nul + 1;
    }
    return closed_line_list(&at, end, &texts->at[2], &texts->size[2]) &&
           closed_line_list(&at, end, &texts->at[3], &texts->size[3]) && at == end;
}

// Text `i` of `texts` in `old` where it fits, as block_in; the plain case
// inline, since a load comes here four times per binding.
static inline char *refill(char *old, const RecordTexts *texts, int i, int shape, int far)
{
    if (heap_block_fits(old, texts->size[i])) {
        memcpy(old, texts->at[i], texts->size[i]);
        return old;
    }
    return block_in(old, texts->at[i], texts->size[i], 1, shape, far);
}

// Fills `node` from a record laid out as written; 0 when the label or the
// matchlist found no block (the node is then the caller's to free).
static int fill_binding(KeyBinding *node, const RecordTexts *texts)
{
    node->flags = (FlagWord)get_u32(payload);
    node->keystroke = (KeyCode)get_u16(payload + 4);
    node->label = refill(node->label, texts, 0, SHAPE_STRING, 0);
    if (!node->label)
        return 0;
    node->matchlist = refill(node->matchlist, texts, 1, SHAPE_STRING, 0);
    if (!node->matchlist)
        return 0;
    node->command_set = refill(node->command_set, texts, 2, SHAPE_LINE_LIST, 1);
    if (!node->command_set)
        report_shortage_once();
    node->help_text = refill(node->help_text, texts, 3, SHAPE_LINE_LIST, 1);
    if (!node->help_text)
        report_shortage_once();
    return 1;
}

// Fills `node` from any record, mending what it must and telling the
// listener; 0 as fill_binding.
static int mend_binding(KeyBinding *node, char *end)
{
    char *at = payload;
    node->flags = (FlagWord)take_number(&at, end, 4);
    node->keystroke = (KeyCode)take_number(&at, end, 2);
    node->label = take_record_text(node->label, &at, end, SHAPE_STRING, 0);
    if (!node->label)
        return 0;
    node->matchlist = take_record_text(node->matchlist, &at, end, SHAPE_STRING, 0);
    if (!node->matchlist)
        return 0;
    node->command_set = take_line_list(node->command_set, &at, end);
    node->help_text = take_line_list(node->help_text, &at, end);
    note_unread(at, end);
    // What the reader adds (NULs, length words, missing number bytes) is a
    // few bytes at most: only a record near the limit needs measuring.
    if (end - payload > RECORD_PAYLOAD_MAX - 32)
        fit_binding(node, end);
    return 1;
}

// One binding at the tail of the list, in a node that the load before
// replaced where one is kept. Without a node or a block for its label or
// matchlist the rest of the record cannot be placed: the binding is dropped
// with a notice. So are bindings past what the 16-bit count holds; the load
// goes on and the user hears of it once. A listener hears of every mend, so
// it has every record read the mending way.
static void read_binding(char *end, LoadState *state)
{
    if (state->bindings == BINDING_COUNT_MAX) {
        drop_binding(state, "binding dropped: more than 32,767");
        return;
    }
    KeyBinding *node = reuse_binding();
    RecordTexts texts;
    int filled =
        node && (!reader_note && laid_out_as_written(end, &texts) ? fill_binding(node, &texts)
                                                                  : mend_binding(node, end));
    if (!filled) {
        if (node)
            free_binding(node); // with the old texts of a reused node not filled yet
        note(payload, "binding dropped: no memory");
        report_shortage_once();
        return;
    }
    append_binding(&state->binding_tail, node);
    state->bindings++;
}

// Acts on the record in the buffer; 0 for a type the format does not know.
static int apply_record(uint8_t type, unsigned length, LoadState *state)
{
    char *end = payload + length;
    switch (type) {
    case REC_HEADER: return 1; // its content is not checked
    case REC_STARTUP_ARGS:
        read_string_record(config.startup_args, sizeof config.startup_args, end);
        return 1;
    case REC_DEFAULT_COMMAND: read_default_command(end); return 1;
    case REC_OVERRIDES: read_overrides(end); return 1;
    case REC_BINDING: read_binding(end, state); return 1;
    default: return read_fixed(type, length);
    }
}

// What a load may change, taken before it begins so that a failed load can
// put everything back: the fields with the heads of the two lists, and the
// quick-line block. The old lists stay allocated until the load succeeded.
static Configuration before_load;
static uint8_t quick_lines_before_load[QUICK_LINES_SIZE];
static int load_under_way; // a snapshot is taken and neither put back nor dropped

static void take_snapshot(void)
{
    before_load = config;
    memcpy(quick_lines_before_load, quick_lines, sizeof quick_lines);
    config.overrides = nullptr;
    config.override_count = 0;
    config.bindings = nullptr;
    config.binding_count = 0;
    load_under_way = 1;
}

// The load failed: its lists go, the configuration as it was comes back.
static void put_snapshot_back(void)
{
    load_under_way = 0;
    free_lists();
    config = before_load;
    memcpy(quick_lines, quick_lines_before_load, sizeof quick_lines);
}

// The load succeeded: the overrides it replaced go, and the bindings it
// replaced are kept for the next load to fill (in place of what this one
// left of the bindings kept before).
static void drop_snapshot(void)
{
    load_under_way = 0;
    free_override_list(&before_load.overrides);
    keep_bindings(before_load.bindings);
    before_load.bindings = nullptr;
}

static void note_unknown_type(uint8_t type)
{
    static const char digits[] = "0123456789ABCDEF";
    char text[sizeof NOTE_UNKNOWN_TYPE + sizeof " 0x.." - 1];
    memcpy(text, NOTE_UNKNOWN_TYPE, sizeof NOTE_UNKNOWN_TYPE - 1);
    memcpy(text + sizeof NOTE_UNKNOWN_TYPE - 1, " 0x..", sizeof " 0x..");
    text[sizeof text - 3] = digits[type >> 4];
    text[sizeof text - 2] = digits[type & 15];
    note_at(payload_offset - RECORD_HEADER_SIZE, text);
}

// Reads records up to the end record: 1, or 0 after a reported failure.
// A record of a type the format does not know ends the program; the
// configuration as it was before the load is put back first, so that what
// the fatal report keeps of the user's work is that and not half a file.
static int read_records(void)
{
    LoadState state = {&config.bindings, 0, 0};
    shortage_told = 0;
    for (record_index = 0;; record_index++) {
        payload_offset = read_offset + RECORD_HEADER_SIZE;
        if (!read_exact(RECORD_HEADER_SIZE, record_buffer))
            return 0;
        unsigned length = get_u16(record_buffer + 1);
        if (length > (unsigned)RECORD_PAYLOAD_MAX) {
            note_at(payload_offset - 2, NOTE_RECORD_TOO_LONG);
            report_error(ERROR_NOTED, "Cfg read error");
            return 0;
        }
        // The header stays in the record buffer: gathering the payload may
        // move what the read-ahead buffer holds.
        char *in_place = read_in_place((uint16_t)length, record_buffer + RECORD_HEADER_SIZE);
        if (!in_place)
            return 0;
        payload = in_place;
        uint8_t type = (uint8_t)record_buffer[0];
        if (type == REC_END)
            break;
        if (!apply_record(type, length, &state)) {
            note_unknown_type(type);
            dos_close(config_handle);
            config_handle = -1;
            put_snapshot_back();
            report_error(ERROR_FATAL, "Cfg file format error"); // ends the program
            return 0;
        }
    }
    config.binding_count = state.bindings;
    return 1;
}

void put_back_unfinished_load(void)
{
    if (load_under_way)
        put_snapshot_back();
}

// A load that fails in any way leaves the configuration, the current file
// name and changes_made as they were before it began.
int load_config(const char *name)
{
    take_snapshot();
    int result = 0;
    if (open_config(name)) {
        result = read_records();
        payload = record_buffer + RECORD_HEADER_SIZE; // the view goes with the handle
        dos_close(config_handle);
        config_handle = -1;
    }
    if (!result) {
        put_snapshot_back();
        return 0;
    }
    drop_snapshot();
    strcpy(current_file_name, opened_name);
    status_refresh(STATUS_FILE);
    return 1;
}

// ---- writing ----

// The room the file layer gave behind what its write-behind buffer holds:
// records are built there one after another, each committed as its own
// write, and the layer is asked again only when the next one does not fit.
// Null when there is none (a new save starts without).
static char *room_at;  // where the next record goes
static char *room_end; // the end of the room

// A record is built where the file layer would copy it to: in that room,
// or, where the layer gives none, in the record buffer. The payload area
// for a record of at most `payload_max` bytes.
static inline char *record_space(size_t payload_max)
{
    size_t need = RECORD_HEADER_SIZE + payload_max;
    if (!room_at || (size_t)(room_end - room_at) < need) {
        size_t room = 0;
        room_at = (char *)dos_write_space(config_handle, (uint16_t)need, &room);
        room_end = room_at + room;
    }
    return (room_at ? room_at : record_buffer) + RECORD_HEADER_SIZE;
}

// Writes the record whose payload of `length` bytes was built at `at`.
static inline int write_record(uint8_t type, char *at, size_t length)
{
    char *record = at - RECORD_HEADER_SIZE;
    record[0] = (char)type;
    put_u16(record + 1, (unsigned)length);
    uint16_t size = (uint16_t)(RECORD_HEADER_SIZE + length);
    if (record == record_buffer)
        return dos_write(config_handle, record, size) == size;
    int written = dos_write_commit(config_handle, size) == size;
    room_at = written ? room_at + size : nullptr;
    return written;
}

// A fixed-width string field, which is written with its NUL even should the
// field have lost it.
static char *put_field_string(char *at, const char *field, size_t size)
{
    size_t length = strnlen(field, size - 1);
    memcpy(at, field, length);
    at[length] = 0;
    return at + length + 1;
}

static int write_header(void)
{
    static const char header[] = {(char)0x94, 0x01, 0x00};
    char *at = record_space(sizeof header);
    memcpy(at, header, sizeof header);
    return write_record(REC_HEADER, at, sizeof header);
}

static int write_string(uint8_t type, const char *field, size_t size)
{
    char *at = record_space(size);
    return write_record(type, at, put_field_string(at, field, size) - at);
}

static int write_default_command(void)
{
    char *at = record_space(4 + sizeof config.default_command);
    put_u32(at, config.default_command_flags);
    char *end = put_field_string(at + 4, config.default_command, sizeof config.default_command);
    return write_record(REC_DEFAULT_COMMAND, at, end - at);
}

static int write_block(uint8_t type, const void *field, size_t size)
{
    char *at = record_space(size);
    memcpy(at, field, size);
    return write_record(type, at, size);
}

size_t override_record_size(void)
{
    size_t size = OVERRIDE_COUNT_SIZE;
    for (CommandOverride *entry = config.overrides; entry; entry = entry->next)
        size += override_size(entry);
    return size;
}

// The entry count written is that of the nodes, so the record always
// describes what follows it. A list too long for one record fails the save.
static int write_overrides(void)
{
    size_t size = override_record_size();
    if (size > (size_t)RECORD_PAYLOAD_MAX)
        return 0;
    char *start = record_space(size);
    char *at = start + 2;
    unsigned count = 0;
    for (CommandOverride *entry = config.overrides; entry; entry = entry->next, count++) {
        put_u32(at, entry->flags);
        at = put_field_string(at + 4, entry->program_name, sizeof entry->program_name);
    }
    put_u16(start, count);
    return write_record(REC_OVERRIDES, start, at - start);
}

static size_t binding_record_size(const KeyBinding *binding)
{
    return binding_payload_size(text_measure(binding->label, SHAPE_STRING),
                                text_measure(binding->matchlist, SHAPE_STRING),
                                text_measure(binding->command_set, SHAPE_LINE_LIST),
                                text_measure(binding->help_text, SHAPE_LINE_LIST));
}

// A text of known measure at the cursor; an absent one is the empty text.
static void put_measured(char **at, const char *text, size_t measure)
{
    if (text)
        memcpy(*at, text, measure);
    else
        memset(*at, 0, measure);
    *at += measure;
}

// Each text is measured once: the measures decide whether the record fits
// and how many bytes are copied.
static int write_binding(const KeyBinding *binding)
{
    size_t label = text_measure(binding->label, SHAPE_STRING);
    size_t matchlist = text_measure(binding->matchlist, SHAPE_STRING);
    size_t commands = text_measure(binding->command_set, SHAPE_LINE_LIST);
    size_t help = text_measure(binding->help_text, SHAPE_LINE_LIST);
    size_t size = binding_payload_size(label, matchlist, commands, help);
    if (size > (size_t)RECORD_PAYLOAD_MAX)
        return 0; // the editors never make one and the reader cuts one; refuse rather than overrun
    char *start = record_space(size);
    char *at = start;
    put_u32(at, binding->flags);
    put_u16(at + 4, binding->keystroke);
    at += 6;
    put_measured(&at, binding->label, label);
    put_measured(&at, binding->matchlist, matchlist);
    put_u16(at, (unsigned)commands);
    at += 2;
    put_measured(&at, binding->command_set, commands);
    put_u16(at, (unsigned)help);
    at += 2;
    put_measured(&at, binding->help_text, help);
    return write_record(REC_BINDING, start, at - start);
}

static int write_records(void)
{
    room_at = nullptr;
    if (!write_header() ||
        !write_string(REC_STARTUP_ARGS, config.startup_args, sizeof config.startup_args) ||
        !write_default_command() ||
        !write_block(REC_SORT_LABELS, config.sort_labels, sizeof config.sort_labels) ||
        !write_block(REC_SORT_FORMATS, config.sort_formats, sizeof config.sort_formats) ||
        !write_block(REC_DISPLAY_LABELS, config.display_labels, sizeof config.display_labels) ||
        !write_block(REC_DISPLAY_FORMATS, config.display_formats, sizeof config.display_formats) ||
        !write_block(REC_COLOR_TABLES, config.color_tables, sizeof config.color_tables) ||
        !write_overrides() || !write_block(REC_QUICK_LINES, quick_lines, sizeof quick_lines))
        return 0;
    for (const KeyBinding *binding = config.bindings; binding; binding = binding->next) {
        fetch_binding_ahead(binding, binding->next);
        if (!write_binding(binding))
            return 0;
    }
    return write_string(REC_BANNER, config.banner, sizeof config.banner) &&
           write_record(REC_END, record_space(0), 0);
}

int write_config_records(int handle)
{
    // Whatever handle and room a save under way had are its own again after.
    int saved = config_handle;
    char *saved_room_at = room_at, *saved_room_end = room_end;
    config_handle = handle;
    // Flushed here: the caller may sync or close the handle by other means.
    int written = write_records() && dos_flush(handle) == 0;
    config_handle = saved;
    room_at = saved_room_at;
    room_end = saved_room_end;
    return written;
}

// The ".BAK" name of `name`: its file-name part loses everything from its
// first dot, or gains the extension; the directory part stays, so the backup
// lies beside the file.
static void backup_name(char *out, const char *name)
{
    strcpy(out, name);
    char *part = out + (file_name_part(name) - name);
    char *dot = strchr(part, '.');
    strcpy(dot ? dot : part + strlen(part), ".BAK");
}

int make_backup(const char *name)
{
    char backup[SAVE_PATH_SIZE + 4];
    if (strlen(name) >= SAVE_PATH_SIZE || !dos_exists(name))
        return 0;
    backup_name(backup, name);
    // DOS refuses to rename over an existing file: an older backup stays.
    return dos_rename(name, backup) == 0;
}

// The temporary file of the rename way, from its creation until it is in
// place or deleted; null otherwise.
static const char *temp_under_way;

// The target of a save whose old file is its backup now, until the new
// file takes its place; null otherwise.
static const char *backup_out_of_place;

// By path, as the replace: looked up by name, the target's own name, free
// now, would match a file spelled otherwise.
static void put_backup_back(const char *target)
{
    char backup[SAVE_PATH_SIZE + 4];
    backup_name(backup, target);
    dos_replace_path(backup, target);
}

// Puts the finished temporary file in place of `target`, backing the old
// file up first. If the final rename fails, the backup goes back.
static int put_in_place(const char *temp, const char *target)
{
    // The target is a path: where it does not exist yet (a link to a file
    // still to be made), a file spelled otherwise is not its old self.
    int backed_up = dos_exists_path(target) && make_backup(target);
    backup_out_of_place = backed_up ? target : nullptr;
    int replaced = dos_replace_path(temp, target) == 0;
    if (!replaced && backed_up)
        put_backup_back(target);
    backup_out_of_place = nullptr;
    return replaced;
}

// An existing file keeps its own name: where the file system tells letter
// case apart, saving as NEW.CFG over new.cfg must leave new.cfg (and its
// backup beside it), not a second spelling of the name.
static void existing_spelling(char *completed)
{
    char found[FILE_NAME_SIZE];
    if (!dos_exists(completed))
        return;
    dos_resolve_name(completed, found, sizeof found);
    strcpy(completed, found);
}

// A name whose file-name part is empty, only an extension (".CFG", from an
// empty prompt) or only spaces names no file on DOS; here it would make a
// file that the user never sees again or can hardly name.
static int names_a_file(const char *completed)
{
    const char *part = file_name_part(completed);
    for (; *part && *part != '.'; part++)
        if (*part != ' ')
            return 1;
    return 0;
}

// The rename way: the whole file is written to a new file beside the old
// one and only then put in its place, so a failure at any point leaves the
// old file as it was.
static int save_by_rename(const char *target, const char *name)
{
    char temp[SAVE_PATH_SIZE + 32];
    config_handle = dos_create_beside(target, temp, sizeof temp);
    if (config_handle < 0)
        return -1;
    temp_under_way = temp;
    strcpy(current_file_name, name);
    status_refresh(STATUS_FILE);
    int written = write_records() && dos_commit(config_handle) == 0;
    int closed = dos_close(config_handle) == 0;
    config_handle = -1;
    int saved = written && closed && put_in_place(temp, target);
    if (!saved)
        dos_delete(temp);
    temp_under_way = nullptr;
    if (!saved)
        return 0;
    // The file is complete and in place; a directory that cannot be
    // flushed is no reason to tell the user the save failed.
    dos_sync_directory(target);
    return 1;
}

// Old bytes of a file rewritten in place, kept to put back.
struct OldBytes {
    char *bytes; // far block
    long size;
};

static int read_old_bytes(int handle, OldBytes *old)
{
    old->size = dos_seek(handle, 0, 2);
    if (old->size < 0 || dos_seek(handle, 0, 0) != 0)
        return 0;
    old->bytes = (char *)far_alloc((size_t)old->size);
    if (!old->bytes)
        return 0;
    for (long at = 0; at < old->size;) {
        long chunk = old->size - at < 32768 ? old->size - at : 32768;
        if (dos_read(handle, old->bytes + at, (uint16_t)chunk) != chunk)
            return 0;
        at += chunk;
    }
    return 1;
}

static int write_bytes(int handle, const char *bytes, long size)
{
    for (long at = 0; at < size;) {
        long chunk = size - at < 32768 ? size - at : 32768;
        if (dos_write(handle, bytes + at, (uint16_t)chunk) != chunk)
            return 0;
        at += chunk;
    }
    return 1;
}

// The backup that backup_old_bytes is writing, null when none is.
static const char *backup_under_way;

// The old bytes as the backup, where the directory takes a new file and no
// backup exists yet; a backup that cannot be completed is removed.
static void backup_old_bytes(const char *target, const OldBytes *old)
{
    char backup[SAVE_PATH_SIZE + 4];
    backup_name(backup, target);
    // Owner-only, whatever the file's own bits: a backup never shows more
    // than the file did.
    int handle = dos_create_new(backup, 0600);
    if (handle < 0)
        return;
    backup_under_way = backup;
    int made = write_bytes(handle, old->bytes, old->size) && dos_commit(handle) == 0;
    if (dos_close(handle) != 0 || !made)
        dos_delete(backup);
    backup_under_way = nullptr;
}

// From the start of the file: `size` bytes, the file cut behind them, synced.
static int rewrite(int handle, const char *bytes, long size)
{
    return dos_seek(handle, 0, 0) == 0 && write_bytes(handle, bytes, size) &&
           dos_truncate(handle) == 0 && dos_commit(handle) == 0;
}

// The old bytes of the in-place rewrite under way, null when none is: the
// program may have to end while it waits at a critical-error box.
static const OldBytes *rewrite_under_way;

void put_back_unfinished_save(void)
{
    const OldBytes *old = rewrite_under_way;
    const char *temp = temp_under_way;
    const char *target = backup_out_of_place;
    const char *backup = backup_under_way;
    rewrite_under_way = nullptr;
    temp_under_way = nullptr;
    backup_out_of_place = nullptr;
    backup_under_way = nullptr;
    if (temp)
        dos_delete(temp); // as when the save fails
    if (backup)
        dos_delete(backup); // as when it cannot be completed
    if (old)
        rewrite(config_handle, old->bytes, old->size);
    if (target)
        put_backup_back(target);
}

// The in-place way, for a file with several hard links or in a directory
// that refuses new files: the file itself is rewritten and synced, its old
// bytes kept in memory (and as the backup where the directory allows) and
// written back should anything fail.
static int save_in_place(const char *target, const char *name)
{
    OldBytes old = {nullptr, 0};
    config_handle = dos_open_file(target, DOS_READ_WRITE);
    if (config_handle < 0)
        return -1;
    if (!read_old_bytes(config_handle, &old)) {
        dos_close(config_handle);
        config_handle = -1;
        if (old.bytes)
            far_free(old.bytes);
        return -1;
    }
    backup_old_bytes(target, &old);
    strcpy(current_file_name, name);
    status_refresh(STATUS_FILE);
    rewrite_under_way = &old;
    int written = dos_seek(config_handle, 0, 0) == 0 && write_records() &&
                  dos_truncate(config_handle) == 0 && dos_commit(config_handle) == 0;
    if (!written)
        rewrite(config_handle, old.bytes, old.size);
    rewrite_under_way = nullptr;
    // Once the commit succeeded the new bytes are on the disk: a failing
    // close cannot take them back.
    dos_close(config_handle);
    config_handle = -1;
    far_free(old.bytes);
    return written;
}

// 1 when the configuration is saved. The file to write is found first: a
// name that is no file, a directory, a device or a file the user may not
// write is refused with "Unable to open" before anything changes.
int save_config(const char *name)
{
    char completed[FILE_NAME_SIZE];
    char target[SAVE_PATH_SIZE];
    if (!complete_file_name(completed, name)) {
        report_unable_to_open(name);
        return 0;
    }
    existing_spelling(completed);
    int way = names_a_file(completed) ? dos_save_way(completed, target, sizeof target) : -1;
    int saved = -1;
    if (way == DOS_SAVE_REPLACE)
        saved = save_by_rename(target, name);
    else if (way == DOS_SAVE_IN_PLACE)
        saved = save_in_place(target, name);
    if (saved < 0)
        report_unable_to_open(completed);
    else if (!saved)
        report_error(ERROR_NOTED, "Write error");
    return saved == 1;
}
