// Load and save of large configurations (1,000, 10,000 and 30,000
// bindings) against a plain read and write of the same bytes, in the same
// run, on the file system the build lives on. Each round is one load_config
// followed by one save_config over the same file; the plain round reads the
// file with one read and writes its bytes to another file with one write.
// Median processor time (user + system) and wall time of many rounds, with
// the fsyncs of a real save and without them. The goal: within 3x of the
// plain read and write at 30,000 bindings.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/dos_files.h"
#include "shell/status.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

long failures; // any report during the bench makes its figures worthless

void count_report(int, const char *text)
{
    failures++;
    std::fprintf(stderr, "report: %s\n", text);
}

// The default configuration with `count` generated bindings in its place.
void build_configuration(int count)
{
    set_defaults();
    KeyBinding *defaults = config.bindings;
    config.bindings = nullptr;
    KeyBinding **tail = &config.bindings;
    for (int i = 0; i < count; i++) {
        const KeyBinding *model = defaults;
        for (int skip = i % DEFAULT_BINDING_COUNT; skip > 0; skip--)
            model = model->next; // walks at most 47 nodes of the small default list
        KeyBinding *node = new_binding();
        copy_text(&node->label, SHAPE_STRING, model->label);
        copy_text(&node->matchlist, SHAPE_STRING, model->matchlist);
        copy_text_far(&node->command_set, SHAPE_LINE_LIST, model->command_set);
        copy_text_far(&node->help_text, SHAPE_LINE_LIST, model->help_text);
        node->flags = model->flags;
        node->keystroke = (KeyCode)(model->keystroke + i);
        append_binding(&tail, node);
    }
    config.binding_count = (int16_t)count;
    while (defaults) {
        KeyBinding *next = defaults->next;
        free_binding(defaults);
        defaults = next;
    }
}

struct Times {
    double cpu;  // seconds of processor time, user and system
    double wall; // seconds on the monotonic clock
};

double clock_seconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

template <typename Step>
Times measure(Step step)
{
    double cpu = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
    double wall = clock_seconds(CLOCK_MONOTONIC);
    step();
    return {clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu, clock_seconds(CLOCK_MONOTONIC) - wall};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One plain round: the file read whole with one read, its bytes written to
// a new file with one write (and synced when `sync`).
void plain_round(const std::string &from, const std::string &to, std::vector<char> &bytes, int sync)
{
    int in = open(from.c_str(), O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0)
        failures++;
    bytes.resize((size_t)st.st_size);
    if (read(in, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        failures++;
    close(in);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || write(out, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        failures++;
    if (sync && fsync(out) != 0)
        failures++;
    close(out);
}

// The leanest load and save of the same file, to show what the goal leaves
// room for: the whole file in one read into a kept buffer; each binding a
// node of its own pointing at its texts where they lie in that buffer (each
// text still scanned for its end, as any reader must); the other records
// skipped; the nodes of the round before freed; then each binding written
// back with one copy into a 64 KiB buffer and one write per buffer, to a new
// file (synced when `sync`). No checks of any kind, no backup, no renames,
// no other record written: not a program, a measure of the bare work.
struct LeanNode {
    uint32_t flags;
    uint16_t keystroke;
    const char *texts[4]; // label, matchlist, command set, help text
    size_t sizes[4];
    LeanNode *next;
};

size_t line_list_size(const char *at)
{
    const char *start = at;
    while (*at)
        at += std::strlen(at) + 1;
    return (size_t)(at + 1 - start);
}

void lean_round(const std::string &from, const std::string &to, std::vector<char> images[2],
                LeanNode **nodes, int sync)
{
    static int which;
    std::vector<char> &image = images[which ^= 1];
    int in = open(from.c_str(), O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0)
        failures++;
    image.resize((size_t)st.st_size);
    if (read(in, image.data(), image.size()) != (ssize_t)image.size())
        failures++;
    close(in);
    LeanNode *head = nullptr, **tail = &head;
    for (const char *at = image.data(), *end = at + image.size(); at + 3 <= end;) {
        unsigned type = (unsigned char)at[0];
        size_t length = (unsigned char)at[1] | (size_t)(unsigned char)at[2] << 8;
        const char *p = at + 3;
        at = p + length;
        if (type == REC_END)
            break;
        if (type != REC_BINDING)
            continue;
        LeanNode *node = (LeanNode *)std::malloc(sizeof(LeanNode));
        std::memcpy(&node->flags, p, 4);
        std::memcpy(&node->keystroke, p + 4, 2);
        p += 6;
        for (int i = 0; i < 4; i++) {
            if (i >= 2)
                p += 2; // the length word, which the scan does not trust
            node->texts[i] = p;
            node->sizes[i] = i < 2 ? std::strlen(p) + 1 : line_list_size(p);
            p += node->sizes[i];
        }
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    }
    while (LeanNode *old = *nodes) {
        *nodes = old->next;
        std::free(old);
    }
    *nodes = head;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static char buffer[65536];
    size_t used = 0;
    for (LeanNode *node = head; node; node = node->next) {
        size_t size = 9 + 4 + node->sizes[0] + node->sizes[1] + node->sizes[2] + node->sizes[3];
        if (used + size > sizeof buffer) {
            if (write(out, buffer, used) != (ssize_t)used)
                failures++;
            used = 0;
        }
        char *o = buffer + used;
        o[0] = (char)REC_BINDING;
        put_u16(o + 1, (unsigned)(size - 3));
        std::memcpy(o + 3, &node->flags, 4);
        std::memcpy(o + 7, &node->keystroke, 2);
        o += 9;
        for (int i = 0; i < 4; i++) {
            if (i >= 2) {
                put_u16(o, (unsigned)node->sizes[i]);
                o += 2;
            }
            std::memcpy(o, node->texts[i], node->sizes[i]);
            o += node->sizes[i];
        }
        used += size;
    }
    if (out < 0 || write(out, buffer, used) != (ssize_t)used)
        failures++;
    if (sync && fsync(out) != 0)
        failures++;
    close(out);
}

// The directory of this program: the build's own file system.
std::string build_directory(const char *argv0)
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, (size_t)n) : std::string(argv0);
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

} // namespace

int main(int, char **argv)
{
    report_error_hook = count_report;
    tone_mask = 0;
    status_hold_count = 1; // no status window in a benchmark
    const std::string dir = build_directory(argv[0]);
    const std::string stem = dir + "/config-bench-" + std::to_string(getpid());
    const std::string ours = stem + ".CFG", backup = stem + ".BAK", plain = stem + ".PLN";
    const std::string lean = stem + ".LEN";
    std::vector<char> lean_images[2];
    LeanNode *lean_nodes = nullptr;
    const int sizes[] = {1000, 10000, 30000};
    const int rounds = 31; // the machine may be shared: medians of many
    std::printf("load + save against a plain read + write of the same bytes; median of %d rounds\n"
                "files in %s\n", rounds, dir.c_str());
    std::printf("%-6s %9s %9s %6s | %9s %9s %9s %6s | %9s %9s %6s | %6s | %8s %6s\n", "fsync",
                "bindings", "bytes", "calls", "cpu ms", "(load)", "plain ms", "ratio", "wall ms",
                "plain ms", "ratio", "goal", "lean ms", "ratio");
    double ratio_at_most = 0;
    for (int count : sizes) {
        build_configuration(count);
        dos_sync_enabled = 1;
        if (!save_config(ours.c_str()))
            failures++;
        struct stat st;
        stat(ours.c_str(), &st);
        std::vector<char> bytes;
        for (int sync : {1, 0}) {
            dos_sync_enabled = sync;
            std::vector<double> cpu, wall, plain_cpu, plain_wall, load_cpu, lean_cpu;
            long calls = 0;
            for (int round = -1; round < rounds; round++) { // round -1 warms up
                unlink(backup.c_str()); // every round's save makes the backup, as a first save does
                long before = dos_transfer_calls;
                Times l = measure([&] { failures += !load_config(ours.c_str()); });
                Times v = measure([&] { failures += !save_config(ours.c_str()); });
                Times t = {l.cpu + v.cpu, l.wall + v.wall};
                calls = dos_transfer_calls - before;
                // The plain copy goes to a new file too: freeing the pages of
                // an old one is left out on both sides (our save renames the
                // old file to the backup removed above).
                unlink(plain.c_str());
                Times p = measure([&] { plain_round(ours, plain, bytes, sync); });
                unlink(lean.c_str());
                Times n = measure([&] { lean_round(ours, lean, lean_images, &lean_nodes, sync); });
                if (round < 0)
                    continue;
                load_cpu.push_back(l.cpu);
                cpu.push_back(t.cpu);
                wall.push_back(t.wall);
                plain_cpu.push_back(p.cpu);
                plain_wall.push_back(p.wall);
                lean_cpu.push_back(n.cpu);
            }
            if (config.binding_count != count)
                failures++;
            double cpu_ratio = median(cpu) / median(plain_cpu);
            double wall_ratio = median(wall) / median(plain_wall);
            if (count == 30000)
                ratio_at_most = std::max(ratio_at_most, cpu_ratio);
            std::printf("%-6s %9d %9ld %6ld | %9.2f %9.2f %9.2f %6.2f | %9.2f %9.2f %6.2f | %6s | "
                        "%8.2f %6.2f\n",
                        sync ? "yes" : "no", count, (long)st.st_size, calls, median(cpu) * 1e3,
                        median(load_cpu) * 1e3, median(plain_cpu) * 1e3, cpu_ratio, median(wall) * 1e3,
                        median(plain_wall) * 1e3, wall_ratio,
                        count == 30000 ? (cpu_ratio <= 3 ? "met" : "MISSED") : "",
                        median(lean_cpu) * 1e3, median(lean_cpu) / median(plain_cpu));
        }
    }
    dos_sync_enabled = 1;
    for (const std::string &path : {ours, backup, plain, lean})
        unlink(path.c_str());
    while (LeanNode *old = lean_nodes) {
        lean_nodes = old->next;
        std::free(old);
    }
    free_lists();
    std::printf("goal: processor time within 3x of the plain read and write at 30,000 bindings: %s "
                "(worst %.2fx)\n", ratio_at_most <= 3 ? "met" : "MISSED", ratio_at_most);
    std::printf("cpu: load + save, (load) its load part; calls: read and write system calls of one\n"
                "  load + save (the plain round makes 2)\n"
                "lean: the leanest load and save of the same file (one read; a node per binding "
                "pointing into the\n"
                "  read buffer; texts scanned for their ends; one copy out per binding; no checks, "
                "backup or renames),\n"
                "  and its processor time against the plain round: how much room the 3x goal "
                "leaves any reader\n"
                "left out of the figures: building the configuration in memory; the warm-up round, "
                "which also leaves the heap's free lists\n"
                "  filled, so each load reuses the blocks the one before freed (as a session that "
                "loads again does); the screen (no\n"
                "  status window is drawn); removing the old backup and the old plain copy before "
                "each round (both sides write a new\n"
                "  file); the page cache is not dropped, so both sides read from memory; the plain "
                "round syncs its file only, while a save\n"
                "  also renames the old file to .BAK, renames the new file into place and syncs "
                "the directory (all inside our figures)\n");
    if (failures)
        std::printf("%ld failures during the bench\n", failures);
    return failures ? 1 : 0;
}
