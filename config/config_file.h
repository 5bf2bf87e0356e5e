// The configuration file: a sequence of records (type byte, 16-bit
// little-endian payload length, payload) read and written through one
// static record buffer.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int RECORD_BUFFER_SIZE = 11100;
constexpr int RECORD_HEADER_SIZE = 3;
constexpr int RECORD_PAYLOAD_MAX = RECORD_BUFFER_SIZE - RECORD_HEADER_SIZE;

// The override record: a 16-bit entry count, then each entry as its 32-bit
// flags and its program name with the NUL.
constexpr size_t OVERRIDE_COUNT_SIZE = 2;
inline size_t override_entry_size(size_t name_chars) { return 4 + name_chars + 1; }
struct CommandOverride;
// Bytes an override takes in the record, and the bytes of the whole record
// for the list as it stands (more than RECORD_PAYLOAD_MAX: no save can
// write it, so the editor never lets the list grow that far).
size_t override_size(const CommandOverride *entry);
size_t override_record_size(void);

// Bindings a file can bring: the reader drops any past this, and the list
// editor adds none past it.
constexpr int16_t BINDING_COUNT_MAX = 32767;

// A binding record's payload: 32-bit flags, 16-bit keystroke, label and
// matchlist, then the command set and the help text, each behind its 16-bit
// length. Every size is a text's measure, its NULs included. The writer,
// the reader's cut and the text form's check all count with this one sum.
inline size_t binding_payload_size(size_t label, size_t matchlist, size_t commands, size_t help)
{
    return 6 + label + matchlist + 2 + commands + 2 + help;
}

// Record types, in the order the writer puts them in a file.
enum RecordType : uint8_t {
    REC_HEADER = 0x80,
    REC_STARTUP_ARGS = 0x81,
    REC_DEFAULT_COMMAND = 0x82,
    REC_SORT_LABELS = 0x83,
    REC_SORT_FORMATS = 0x84,
    REC_DISPLAY_LABELS = 0x85,
    REC_DISPLAY_FORMATS = 0x86,
    REC_COLOR_TABLES = 0x87,
    REC_OVERRIDES = 0x88,
    REC_QUICK_LINES = 0x89,
    REC_BINDING = 0x8A,
    REC_BANNER = 0x8B,
    REC_END = 0xFF,
};

// The record being read or written: type at 0, length at 1, payload from 3.
// The key-binding editors borrow the payload area while no file is open.
extern char record_buffer[RECORD_BUFFER_SIZE];

// 1 when the whole file was read up to its end record; then the completed
// name is the current file name. After 0 (the file cannot be opened, is not
// a regular file, or a read fails) the configuration, current_file_name and
// changes_made are exactly as they were before the call.
int load_config(const char *name);
// The program must end while a load waits (at a critical-error box, say):
// the configuration goes back to what it was before that load, so that what
// is kept of the user's work is that and not the records read so far.
// Nothing when no load is under way.
void put_back_unfinished_load(void);
// The program must end while a save waits (at a critical-error box, say):
// a file it rewrites in place gets its old bytes back rather than stay half
// rewritten, a file it has just renamed to its backup gets its name back,
// and a backup or temporary file it is writing is removed. Nothing when no save is at such a
// point.
void put_back_unfinished_save(void);
// 1 when every record was written and the new file is in place, else 0.
int save_config(const char *name);

// Writes every record of the configuration, header to end record, to a file
// already open for writing. 1 when each write was whole. The caller owns the
// handle (opening, syncing and closing it).
int write_config_records(int handle);

// Every mend or refusal of the reader (a string cut to its field, a missing
// NUL, a LineList run past its record, an unknown record type...) is told
// here as it happens: the record's index in the file (0 = first), the file
// offset of the byte concerned and what was done. Null when nobody listens;
// the file checker sets it.
extern void (*reader_note)(int record, long offset, const char *what);

// The notes after which the reader gives up the load; the file checker
// tells them apart from the mends. An unknown type's note is this text
// followed by " 0xNN".
inline constexpr char NOTE_READ_ERROR[] = "read error";
inline constexpr char NOTE_FILE_ENDS_EARLY[] = "file ends before end record";
inline constexpr char NOTE_RECORD_TOO_LONG[] = "record too long";
inline constexpr char NOTE_UNKNOWN_TYPE[] = "unknown record type";

// Opens the configuration file for reading (name completed with ".CFG");
// reports "Unable to open %s" on failure, also for anything but a regular
// file. 1 or 0. The name becomes current only when the load succeeds.
int open_config(const char *name);
// Reads exactly `count` bytes of the open file; reports "Cfg read error"
// and returns 0 when fewer arrive.
int read_exact(uint16_t count, char *buffer);
// Renames an existing file to its ".BAK" name in the same directory.
// 1 when a backup was made; callers other than the writer ignore it.
int make_backup(const char *name);

// `name` with ".CFG" appended when it holds no dot, into `out` of
// FILE_NAME_SIZE bytes. 0 when the completed name is too long to keep.
int complete_file_name(char *out, const char *name);
// Where the file-name part of a name starts: behind its last backslash,
// slash or drive colon.
const char *file_name_part(const char *name);
// The name as messages show it: whole below 25 characters, else its last 25.
const char *message_name(const char *name);
