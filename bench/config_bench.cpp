// Load and save of large configurations (1,000, 10,000 and 30,000
// bindings) against a plain read and write of the same bytes, in the same
// run, on the file system the build lives on. Each round is one load_config
// followed by one save_config over the same file; the plain round reads the
// file with one read and writes its bytes to another file with one write.
// Median processor time (user + system) and wall time of many rounds, with
// the fsyncs of a real save and without them. The goal: within 3x of the
// plain read and write at 30,000 bindings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    const int sizes[] = {1000, 10000, 30000};
    const int rounds = 31; // the machine may be shared: medians of many
    std::printf("load + save against a plain read + write of the same bytes; median of %d rounds\n"
                "files in %s\n", rounds, dir.c_str());
    std::printf("%-6s %9s %9s %6s | %9s %9s %9s %6s | %9s %9s %6s | %6s\n", "fsync", "bindings",
                "bytes", "calls", "cpu ms", "(load)", "plain ms", "ratio", "wall ms", "plain ms",
                "ratio", "goal");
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
            std::vector<double> cpu, wall, plain_cpu, plain_wall, load_cpu;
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
                if (round < 0)
                    continue;
                load_cpu.push_back(l.cpu);
                cpu.push_back(t.cpu);
                wall.push_back(t.wall);
                plain_cpu.push_back(p.cpu);
                plain_wall.push_back(p.wall);
            }
            if (config.binding_count != count)
                failures++;
            double cpu_ratio = median(cpu) / median(plain_cpu);
            double wall_ratio = median(wall) / median(plain_wall);
            if (count == 30000)
                ratio_at_most = std::max(ratio_at_most, cpu_ratio);
            std::printf("%-6s %9d %9ld %6ld | %9.2f %9.2f %9.2f %6.2f | %9.2f %9.2f %6.2f | %6s\n",
                        sync ? "yes" : "no", count, (long)st.st_size, calls, median(cpu) * 1e3,
                        median(load_cpu) * 1e3, median(plain_cpu) * 1e3, cpu_ratio, median(wall) * 1e3,
                        median(plain_wall) * 1e3, wall_ratio,
                        count == 30000 ? (cpu_ratio <= 3 ? "met" : "MISSED") : "");
        }
    }
    dos_sync_enabled = 1;
    for (const std::string &path : {ours, backup, plain})
        unlink(path.c_str());
    free_lists();
    std::printf("goal: processor time within 3x of the plain read and write at 30,000 bindings: %s "
                "(worst %.2fx)\n", ratio_at_most <= 3 ? "met" : "MISSED", ratio_at_most);
    std::printf("cpu: load + save, (load) its load part; calls: read and write system calls of one\n"
                "  load + save (the plain round makes 2)\n"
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
