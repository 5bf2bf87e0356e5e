// Arbitrary bytes as a configuration file. Invariants: whatever loads must
// save (the reader cuts what the writer could not fit in a record), to a
// file that loads and saves to the very same bytes again; a load that fails
// leaves the configuration and the current file name as they were.
//
// Limits: the largest record (3 header bytes and RECORD_PAYLOAD_MAX payload
// bytes) with a header and an end record is 11,109 bytes, so inputs must
// reach at least that: fuzz/config_load_fuzz.options sets max_len to 16,384,
// and the corpus holds a full-size record (full_record.cfg).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "shell/status.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

long reports_seen; // the reports are only counted: every one is an expected outcome

void count_report(int, const char *)
{
    reports_seen++;
}

std::string work_directory; // scratch files live here, in memory where possible

// The scratch directory goes when the fuzzer ends.
void remove_work_directory(void)
{
    for (const char *name : {"/IN.CFG", "/ONCE.CFG", "/TWICE.CFG", "/BEFORE.CFG"})
        unlink((work_directory + name).c_str());
    rmdir(work_directory.c_str());
}

void prepare(void)
{
    char pattern[] = "/dev/shm/mrvncfg-fuzz-XXXXXX";
    char fallback[] = "/tmp/mrvncfg-fuzz-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
        made = mkdtemp(fallback);
    if (!made)
        abort();
    work_directory = made;
    atexit(remove_work_directory);
    report_error_hook = count_report;
    tone_mask = 0;
    status_hold_count = 1; // no status window here
}

int known_type(uint8_t type)
{
    return (type >= REC_HEADER && type <= REC_BANNER) || type == REC_END;
}

// The reader ends the whole program on a record of an unknown type that
// arrives complete before any read error or end record; such inputs are
// left out, since a fuzzer cannot survive the exit.
int would_end_program(const uint8_t *data, size_t size)
{
    size_t at = 0;
    while (size - at >= (size_t)RECORD_HEADER_SIZE) {
        size_t length = data[at + 1] | (size_t)data[at + 2] << 8;
        if (length > (size_t)RECORD_PAYLOAD_MAX || size - at - RECORD_HEADER_SIZE < length)
            return 0;
        if (data[at] == REC_END)
            return 0;
        if (!known_type(data[at]))
            return 1;
        at += RECORD_HEADER_SIZE + length;
    }
    return 0;
}

std::string read_all(const std::string &path)
{
    std::string bytes;
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        abort();
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    fclose(in);
    return bytes;
}

void write_all(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0)
        abort();
}

// Every input starts from the state of a fresh program.
void reset_configuration(void)
{
    free_lists();
    memset(&config, 0, sizeof config);
    memset(quick_lines, 0, sizeof quick_lines);
    current_file_name[0] = 0;
    set_defaults();
}

void save_or_die(const std::string &path)
{
    unlink(path.c_str());
    if (!save_config(path.c_str()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = (prepare(), 1);
    (void)ready;
    if (would_end_program(data, size))
        return 0;
    const std::string input = work_directory + "/IN.CFG";
    const std::string once = work_directory + "/ONCE.CFG";
    const std::string twice = work_directory + "/TWICE.CFG";
    static std::string before; // the fresh program's configuration, as saved
    if (before.empty()) {
        reset_configuration();
        save_or_die(work_directory + "/BEFORE.CFG");
        before = read_all(work_directory + "/BEFORE.CFG");
    }
    reset_configuration();
    write_all(input, data, size);
    if (!load_config(input.c_str())) {
        if (current_file_name[0])
            abort();
        save_or_die(once);
        if (read_all(once) != before)
            abort();
    } else {
        save_or_die(once);
        if (!load_config(once.c_str()))
            abort();
        save_or_die(twice);
        if (read_all(once) != read_all(twice))
            abort();
    }
    free_lists();
    return 0;
}
