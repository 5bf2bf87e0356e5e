// Arbitrary bytes as a configuration file. Invariants: whatever loads must
// save (the reader cuts what the writer could not fit in a record), to a
// file that loads and saves to the very same bytes again; a load that fails
// leaves the configuration and the current file name as they were; a
// listener to the reader's mends changes nothing of what a load makes (the
// reader then takes every record the mending way, not the writer's layout
// from its length words alone).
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
#include "fuzz/scratch.h"
#include "shell/status.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

long reports_seen; // the reports are only counted: every one is an expected outcome

void count_report(int, const char *) { reports_seen++; }

void ignore_note(int, long, const char *) {}

void prepare(void)
{
    make_scratch_directory("fuzz");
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

void write_all(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0)
        abort();
}

// Every input starts from the state of a fresh program.
void reset_configuration(void)
{
    reset_to_defaults();
    current_file_name[0] = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = (prepare(), 1);
    (void)ready;
    if (would_end_program(data, size))
        return 0;
    const std::string input = scratch_path("IN.CFG");
    static std::string before; // the fresh program's configuration, as saved
    if (before.empty()) {
        reset_configuration();
        before = saved("BEFORE.CFG");
    }
    reset_configuration();
    write_all(input, data, size);
    if (!load_config(input.c_str())) {
        if (current_file_name[0])
            abort();
        if (saved("ONCE.CFG") != before)
            abort();
    } else {
        const std::string once = saved("ONCE.CFG");
        if (!load_config(scratch_path("ONCE.CFG").c_str()))
            abort();
        if (saved("TWICE.CFG") != once)
            abort();
        reader_note = ignore_note;
        int listened = load_config(input.c_str());
        reader_note = nullptr;
        if (!listened || saved("HEARD.CFG") != once)
            abort();
    }
    free_lists();
    return 0;
}
