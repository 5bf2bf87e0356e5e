// The file checker. The reader tells of its mends through reader_note; what
// it reports to the user (a file cut short, a record it cannot know) is
// placed by a walk over the record headers; and a file that loads is saved
// to a scratch file and compared, so that any difference from what the
// writer makes is named even where the reader mended without a word.
#include "config/config_check.h"

#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/text_copy.h"
#include "config/text_form_write.h"
#include "platform/dos_files.h"
#include "platform/memory.h"
#include "toolkit/error_report.h"

namespace {

// The checker's state for one run.
struct Check {
    FILE *out;
    const char *name; // as given, escaped, for the lines written
    long problems;
    char *bytes; // the file's bytes (far block), for placing reports
    long size;
};

Check check;

// Names and report texts as the lines show them: control bytes escaped.
char shown_name[MESSAGE_SHOWN_SIZE];
char shown_text[MESSAGE_SHOWN_SIZE];

const char *shown(const char *text)
{
    return escaped_for_message(text, shown_text, sizeof shown_text);
}

int known_type(unsigned type)
{
    return (type >= REC_HEADER && type <= REC_BANNER) || type == REC_END;
}

// Where the records end early: the record that is cut short, the first of
// an unknown type, or the end of a file without an end record.
void place_report(const char *text)
{
    long at = 0;
    int record = 0;
    for (;; record++) {
        long left = check.size - at;
        if (left < RECORD_HEADER_SIZE) {
            if (left == 0)
                fprintf(check.out,
                        "%s: record %d at offset %ld: the file ends without an end record\n",
                        check.name, record, at);
            else
                fprintf(check.out,
                        "%s: record %d at offset %ld: header cut short (%ld of 3 bytes)\n",
                        check.name, record, at, left);
            return;
        }
        unsigned type = (unsigned char)check.bytes[at];
        long length = (long)get_u16(check.bytes + at + 1);
        if (length > RECORD_PAYLOAD_MAX) {
            fprintf(check.out, "%s: record %d at offset %ld: payload of %ld bytes, more than %d\n",
                    check.name, record, at, length, RECORD_PAYLOAD_MAX);
            return;
        }
        if (left - RECORD_HEADER_SIZE < length) {
            fprintf(check.out,
                    "%s: record %d at offset %ld: payload cut short (%ld of %ld bytes)\n",
                    check.name, record, at, left - RECORD_HEADER_SIZE, length);
            return;
        }
        if (type == REC_END)
            break;
        if (!known_type(type)) {
            fprintf(check.out, "%s: record %d at offset %ld: unknown record type 0x%02X\n",
                    check.name, record, at, type);
            return;
        }
        at += RECORD_HEADER_SIZE + length;
    }
    fprintf(check.out, "%s: %s\n", check.name, shown(text));
}

// The reader's notes that come just before it gives up.
int ends_the_load(const char *what)
{
    return !strcmp(what, NOTE_READ_ERROR) || !strcmp(what, NOTE_FILE_ENDS_EARLY) ||
           !strcmp(what, NOTE_RECORD_TOO_LONG) ||
           !strncmp(what, NOTE_UNKNOWN_TYPE, sizeof NOTE_UNKNOWN_TYPE - 1);
}

// The notes that end the load come again as the report that follows them,
// which the walk over the records places with more detail; they are told
// there, once.
void note(int record, long offset, const char *what)
{
    if (ends_the_load(what))
        return;
    fprintf(check.out, "%s: record %d at offset %ld: %s\n", check.name, record, offset, what);
    check.problems++;
}

// A read error or an unknown record type is placed; a fatal report ends the
// program, so the checker ends it first with its own status.
void report(int kind, const char *text)
{
    if (strcmp(text, "Cfg read error") == 0 || kind == ERROR_FATAL)
        place_report(text);
    else
        fprintf(check.out, "%s: %s\n", check.name, shown(text));
    check.problems++;
    if (kind == ERROR_FATAL) {
        fprintf(check.out, "%s: %ld problem%s; the editor would end at this record\n", check.name,
                check.problems, check.problems == 1 ? "" : "s");
        fflush(check.out);
        exit(1);
    }
}

// The file's bytes into a far block; a file that cannot be read leaves none,
// and the load then tells why. Only a regular file is read, as the load
// reads only one: a device such as /dev/zero would never end.
void read_whole(const char *path)
{
    int handle = dos_open_file(path, DOS_READ);
    if (handle < 0)
        return;
    long capacity = 0;
    int got;
    do {
        if (check.size == capacity) {
            char *grown = (char *)far_alloc((size_t)capacity * 2 + 4096);
            if (!grown)
                break;
            if (check.bytes) {
                memcpy(grown, check.bytes, (size_t)check.size);
                far_free(check.bytes);
            }
            check.bytes = grown;
            capacity = capacity * 2 + 4096;
        }
        long room = capacity - check.size;
        got = dos_read(handle, check.bytes + check.size, (uint16_t)(room > 32768 ? 32768 : room));
        if (got > 0)
            check.size += got;
    } while (got > 0);
    dos_close(handle);
}

// Offset of the record holding byte `at` of the file, and its index.
void record_at(long at, int *record, long *start)
{
    long offset = 0;
    *record = 0;
    while (offset + RECORD_HEADER_SIZE <= check.size) {
        long length = (long)get_u16(check.bytes + offset + 1);
        if (at < offset + RECORD_HEADER_SIZE + length)
            break;
        offset += RECORD_HEADER_SIZE + length;
        ++*record;
    }
    *start = offset;
}

// The file as the writer would make it from what was loaded; the first byte
// that differs is named with its record.
void compare_with_writer(void)
{
    char scratch[512];
    // The owner's alone: the file checked may be private, and no file that
    // another user put in /tmp lends the copy its owner or mode.
    const char *directory = dos_get_env("TMPDIR");
    if (!directory || !*directory)
        directory = "/tmp";
    int handle = dos_create_scratch(directory, scratch, sizeof scratch);
    int written = handle >= 0 && write_config_records(handle);
    if (handle >= 0)
        dos_close(handle);
    if (!written) {
        // A check that could not be made is not a clean file.
        fprintf(check.out,
                "%s: not compared with what the editor would save: no scratch file "
                "could be written in %s\n",
                check.name, shown(directory));
        check.problems++;
        if (handle >= 0)
            dos_delete(scratch);
        return;
    }
    long at = 0;
    long again_size = 0;
    handle = dos_open(scratch, DOS_READ);
    if (handle >= 0) {
        char chunk[4096];
        int got;
        while ((got = dos_read(handle, chunk, sizeof chunk)) > 0) {
            for (int i = 0; i < got && again_size + i == at; i++)
                if (at < check.size && check.bytes[at] == chunk[i])
                    at++;
            again_size += got;
        }
        dos_close(handle);
    }
    dos_delete(scratch);
    if (at == check.size && at == again_size)
        return;
    int record;
    long start;
    record_at(at, &record, &start);
    if (at == again_size) {
        fprintf(check.out, "%s: record %d at offset %ld: %ld bytes after the end record\n",
                check.name, record, start, check.size - at);
        check.problems++;
        return;
    }
    if (at == start || at == check.size)
        fprintf(check.out,
                "%s: record %d at offset %ld: records missing or out of order; the editor "
                "would save a complete file\n",
                check.name, record, start);
    else
        fprintf(check.out,
                "%s: record %d at offset %ld: the editor would save this record differently "
                "from offset %ld on\n",
                check.name, record, start, at);
    check.problems++;
}

} // namespace

long check_config(const char *name, FILE *out)
{
    check = Check{out, escaped_for_message(name, shown_name, sizeof shown_name), 0, nullptr, 0};
    char completed[FILE_NAME_SIZE];
    if (complete_file_name(completed, name))
        read_whole(completed);
    void (*saved_note)(int, long, const char *) = reader_note;
    void (*saved_report)(int, const char *) = report_error_hook;
    reader_note = note;
    report_error_hook = report;
    reset_to_defaults();
    if (load_config(name))
        compare_with_writer();
    reader_note = saved_note;
    report_error_hook = saved_report;
    if (check.bytes)
        far_free(check.bytes);
    check.bytes = nullptr;
    return check.problems;
}
