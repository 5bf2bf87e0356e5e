// Load and save of large configurations (1,000, 10,000 and 30,000
// bindings) on the file system the build lives on, against three recipes
// measured in the same run, round by round in turn:
//
// - plain: the file read whole with one read, its bytes written to a new
//   file with one write (and fsync): what the bytes alone cost.
// - lean floor: what a bare reader and writer of the format cost. The file
//   read whole with one read into a kept buffer; each binding a node, the
//   nodes of one load in one block; the label and matchlist measured (they
//   have no length word), the command set and help text sized from their
//   length words; the other records kept as the bytes before and after the
//   bindings. Then the same file written back from the nodes through a
//   64 KiB buffer, one write per buffer, to a new file (and fsync). No
//   check of any kind, no text copied on load, no backup, no rename.
// - safe-save floor: the lean recipe, but written as a real save writes:
//   a temporary file beside the old one, written and synced, the old file
//   renamed to its backup, the new one renamed into place, the directory
//   synced.
//
// One round of ours is load_config then save_config of the same file. The
// figures are medians of many rounds of processor time (user and system)
// and of wall time; the goal is ours within 3x of the plain round with
// fsync at 30,000 bindings. The rows without fsync carry no goal: they show
// what syncing hides. A reload of the same file finds a block of the right
// size for every text in the list it replaces; one more figure loads by
// turns two files whose texts differ in size, where none does. Beside them,
// the peak memory of a fresh process that loads the 30,000 bindings and
// saves them.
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

#include "bench/median.h"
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

void check(bool ok)
{
    if (!ok)
        failures++;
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

// The whole file in `bytes`, with one read.
void read_whole(const std::string &path, std::vector<char> &bytes)
{
    int in = open(path.c_str(), O_RDONLY);
    struct stat st;
    check(in >= 0 && fstat(in, &st) == 0);
    bytes.resize(in >= 0 ? (size_t)st.st_size : 0);
    check(read(in, bytes.data(), bytes.size()) == (ssize_t)bytes.size());
    close(in);
}

void sync_and_close(int out, int sync)
{
    check(!sync || fsync(out) == 0);
    check(close(out) == 0);
}

// One plain round: the file read whole with one read, its bytes written to
// a new file with one write (and synced when `sync`).
void plain_round(const std::string &from, const std::string &to, std::vector<char> &bytes, int sync)
{
    read_whole(from, bytes);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(out >= 0 && write(out, bytes.data(), bytes.size()) == (ssize_t)bytes.size());
    sync_and_close(out, sync);
}

// ---- the lean recipe ----

struct LeanNode {
    uint32_t flags;
    uint16_t keystroke;
    const char *texts[4]; // label, matchlist, command set, help text, in the image
    uint16_t sizes[4];
};

// One loaded file: its bytes, and the nodes of its bindings in one block.
struct LeanLoad {
    std::vector<char> image;
    LeanNode *nodes = nullptr;
    size_t capacity = 0; // nodes the block holds
    size_t count = 0;
    size_t before = 0; // image bytes before the first binding record
    size_t after = 0;  // where the records behind the last one start
};

// The smallest binding record: header, numbers, two NULs, two length words
// with an empty LineList each.
constexpr size_t SMALLEST_BINDING = 3 + 6 + 1 + 1 + 2 + 1 + 2 + 1;

void lean_load(const std::string &path, LeanLoad &load)
{
    read_whole(path, load.image);
    // The block is kept from one load of this slot to the next, as our heap
    // keeps its chunks.
    size_t most = load.image.size() / SMALLEST_BINDING + 1;
    if (most > load.capacity) {
        std::free(load.nodes);
        load.nodes = (LeanNode *)std::malloc(most * sizeof(LeanNode));
        load.capacity = most;
    }
    load.count = 0;
    load.before = load.after = 0;
    const char *image = load.image.data();
    const char *end = image + load.image.size();
    for (const char *at = image; at + 3 <= end;) {
        unsigned type = (unsigned char)at[0];
        const char *p = at + 3;
        at = p + get_u16(at + 1);
        if (type == REC_END)
            break;
        if (type != REC_BINDING)
            continue;
        if (load.count == 0)
            load.before = (size_t)(p - 3 - image);
        load.after = (size_t)(at - image);
        LeanNode *node = &load.nodes[load.count++];
        node->flags = (uint32_t)get_u32(p);
        node->keystroke = (uint16_t)get_u16(p + 4);
        p += 6;
        for (int i = 0; i < 4; i++) {
            if (i >= 2) {
                node->sizes[i] = (uint16_t)get_u16(p);
                p += 2;
            } else {
                node->sizes[i] = (uint16_t)(std::strlen(p) + 1);
            }
            node->texts[i] = p;
            p += node->sizes[i];
        }
    }
}

// The loaded file written back to `out`, byte for byte as it was read.
void lean_write(int out, const LeanLoad &load)
{
    static char buffer[65536];
    size_t used = 0;
    auto put = [&](const char *bytes, size_t size) {
        while (size > 0) {
            if (used == sizeof buffer) {
                check(write(out, buffer, used) == (ssize_t)used);
                used = 0;
            }
            size_t part = std::min(size, sizeof buffer - used);
            std::memcpy(buffer + used, bytes, part);
            used += part;
            bytes += part;
            size -= part;
        }
    };
    put(load.image.data(), load.before);
    for (size_t n = 0; n < load.count; n++) {
        const LeanNode *node = &load.nodes[n];
        size_t size = 9 + 4 + node->sizes[0] + node->sizes[1] + node->sizes[2] + node->sizes[3];
        if (used + size > sizeof buffer) {
            check(write(out, buffer, used) == (ssize_t)used);
            used = 0;
        }
        char *o = buffer + used;
        o[0] = (char)REC_BINDING;
        put_u16(o + 1, (unsigned)(size - 3));
        put_u32(o + 3, node->flags);
        put_u16(o + 7, node->keystroke);
        o += 9;
        for (int i = 0; i < 4; i++) {
            if (i >= 2) {
                put_u16(o, node->sizes[i]);
                o += 2;
            }
            std::memcpy(o, node->texts[i], node->sizes[i]);
            o += node->sizes[i];
        }
        used += size;
    }
    put(load.image.data() + load.after, load.image.size() - load.after);
    check(write(out, buffer, used) == (ssize_t)used);
}

// Two loads take turns, so that the one before is still whole while the
// next is read (as a real load keeps the old configuration until it
// succeeded).
struct LeanLoads {
    LeanLoad slot[2];
    int which = 0;
    LeanLoad &next(void) { return slot[which ^= 1]; }
};

void lean_round(const std::string &from, const std::string &to, LeanLoads &loads, int sync)
{
    LeanLoad &load = loads.next();
    lean_load(from, load);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(out >= 0);
    lean_write(out, load);
    sync_and_close(out, sync);
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The lean recipe saved as a real save does it, back to the file it read.
void safe_round(const std::string &file, const std::string &backup, LeanLoads &loads, int sync)
{
    LeanLoad &load = loads.next();
    lean_load(file, load);
    std::string temp = directory_of(file) + "/.lean-XXXXXX";
    int out = mkstemp(temp.data());
    check(out >= 0 && fchmod(out, 0644) == 0); // the mode of the file it replaces
    lean_write(out, load);
    sync_and_close(out, sync);
    check(renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0);
    check(rename(temp.c_str(), file.c_str()) == 0);
    if (sync) {
        int dir = open(directory_of(file).c_str(), O_RDONLY | O_DIRECTORY);
        check(dir >= 0 && fsync(dir) == 0);
        close(dir);
    }
}

// ---- texts that change size ----

// Each text of every binding lengthened by eight bytes (the first line of a
// LineList), so that no text of the one list fits the size class of the
// block that held the same text of the other.
void lengthen_texts(void)
{
    for (KeyBinding *b = config.bindings; b; b = b->next) {
        char *texts[4] = {b->label, b->matchlist, b->command_set, b->help_text};
        int far[4] = {0, 0, 1, 1};
        char *longer[4];
        for (int i = 0; i < 4; i++) {
            size_t measure = text_measure(texts[i], i < 2 ? SHAPE_STRING : SHAPE_LINE_LIST);
            size_t first = texts[i] ? std::strlen(texts[i]) : 0;
            std::string bytes(texts[i] ? texts[i] : "", first);
            bytes += "+8 bytes";
            if (texts[i] && measure > first + 1)
                bytes.append(texts[i] + first, measure - first); // its NUL and the lines behind
            else
                bytes.append(i < 2 ? 1 : 2, '\0');
            longer[i] = block_of(bytes.data(), bytes.size(), 1,
                                 i < 2 ? SHAPE_STRING : SHAPE_LINE_LIST, far[i]);
        }
        free_binding_fields(b);
        b->label = longer[0];
        b->matchlist = longer[1];
        b->command_set = longer[2];
        b->help_text = longer[3];
    }
}

// Load + save and the plain round, medians of `rounds`, loading the file
// and a copy with every text lengthened by turns: each load finds no block
// of the size its texts need in the list it replaces, and frees and takes
// every text's block anew.
void report_changing_texts(const std::string &file, const std::string &other,
                           const std::string &plain, int rounds)
{
    check(load_config(file.c_str()) == 1);
    lengthen_texts();
    check(save_config(other.c_str()) == 1);
    std::vector<double> cpu, plain_cpu;
    std::vector<char> bytes;
    for (int round = -2; round < rounds; round++) {
        const std::string &name = round % 2 ? other : file;
        unlink((name.substr(0, name.size() - 4) + ".BAK").c_str());
        unlink(plain.c_str());
        Times t = measure([&] {
            check(load_config(name.c_str()) == 1);
            check(save_config(name.c_str()) == 1);
        });
        Times p = measure([&] { plain_round(name, plain, bytes, 1); });
        if (round >= 0) {
            cpu.push_back(t.cpu);
            plain_cpu.push_back(p.cpu);
        }
    }
    unlink((other.substr(0, other.size() - 4) + ".BAK").c_str());
    unlink(other.c_str());
    std::printf("the same at 30,000 bindings with fsync, but loading by turns the file and a copy "
                "whose texts are\n  all 8 bytes longer, so that no block of the list a load "
                "replaces fits: %.2f ms, %.2fx the plain\n  round (no goal: how the reload the "
                "goal is measured on would fare with other texts)\n",
                median(cpu) * 1e3, median(cpu) / median(plain_cpu));
}

// ---- peak memory ----

// This process's peak resident memory in kB (the high-water mark of its own
// address space: unlike the resource usage a parent sees, it leaves out the
// parent's memory that a fork copied before the exec).
long own_peak_kb(void)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    if (status)
        std::fclose(status);
    return kb;
}

// The process that the peak is measured in: a fresh one that starts from
// the defaults, as the program does, loads the file and saves it (and,
// with `again`, loads it once more over the list it holds, then saves).
// `path` empty: it only starts and ends. Prints its peak.
int peak_child(const char *path, int again)
{
    report_error_hook = count_report;
    tone_mask = 0;
    status_hold_count = 1;
    set_defaults();
    for (int pass = 0; *path && pass <= again; pass++) {
        check(load_config(path) == 1);
        check(save_config(path) == 1);
    }
    std::printf("%ld\n", own_peak_kb());
    return failures ? 1 : 0;
}

// Peak resident memory in MiB of this program run as a peak child.
double peak_of(const std::string &exe, const std::string &path, int again)
{
    std::string command = "'" + exe + "' --peak '" + path + "' " + std::to_string(again);
    FILE *child = popen(command.c_str(), "r");
    long kb = -1;
    check(child && std::fscanf(child, "%ld", &kb) == 1 && kb > 0);
    check(child && pclose(child) == 0);
    return kb / 1024.0;
}

// This program's own path: its directory is the build's file system.
std::string own_path(const char *argv0)
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string(argv0);
}

// The peak before loads refilled the blocks of the list they replace was
// 8.43 MiB (8,632 kB) here.
constexpr double PEAK_GOAL_MIB = 8.5;

void report_peak(const std::string &exe, const std::string &file)
{
    std::string stem = file.substr(0, file.size() - 4);
    double empty = peak_of(exe, "", 0);
    double once = peak_of(exe, file, 0);
    unlink((stem + ".BAK").c_str());
    double again = peak_of(exe, file, 1);
    unlink((stem + ".BAK").c_str());
    std::printf("peak memory of a fresh process (its own high-water mark, VmHWM):\n"
                "  start, load 30,000 bindings, save: %.2f MiB (goal: at most %.1f MiB: %s)\n"
                "  the same, then load and save again: %.2f MiB (the list held stays whole until "
                "the new one is read)\n"
                "  start and end only: %.2f MiB\n",
                once, PEAK_GOAL_MIB, once <= PEAK_GOAL_MIB ? "met" : "MISSED", again, empty);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return peak_child(argv[2], std::atoi(argv[3]));
    report_error_hook = count_report;
    tone_mask = 0;
    status_hold_count = 1; // no status window in a benchmark
    const std::string exe = own_path(argv[0]);
    const std::string dir = directory_of(exe);
    const std::string stem = dir + "/config-bench-" + std::to_string(getpid());
    const std::string ours = stem + ".CFG", backup = stem + ".BAK", plain = stem + ".PLN";
    const std::string lean = stem + ".LEN", safe = stem + "-SAFE.CFG",
                      safe_backup = stem + "-SAFE.BAK";
    LeanLoads lean_loads, safe_loads;
    const int sizes[] = {1000, 10000, 30000};
    const int rounds = 41; // the machine may be shared: medians of many
    std::printf("load + save against a plain read + write of the same bytes and two floors, all "
                "in the same run;\nprocessor time (user + system), median of %d rounds; files in "
                "%s\n",
                rounds, dir.c_str());
    std::printf("%-5s %8s %9s %5s | %7s %7s %7s %6s | %6s %6s | %6s %6s %6s | %7s %7s %6s\n",
                "fsync", "bindings", "bytes", "calls", "ours ms", "(load)", "plain", "ratio",
                "lean", "ratio", "safe", "ratio", "ours/s", "wall ms", "plain", "ratio");
    double goal_ratio = 0, lean_ratio = 0, safe_ratio = 0;
    for (int count : sizes) {
        build_configuration(count);
        dos_sync_enabled = 1;
        check(save_config(ours.c_str()) == 1);
        check(save_config(safe.c_str()) == 1);
        struct stat st;
        stat(ours.c_str(), &st);
        std::vector<char> bytes;
        for (int sync : {1, 0}) {
            dos_sync_enabled = sync;
            std::vector<double> cpu, wall, load_cpu, plain_cpu, plain_wall, lean_cpu, safe_cpu;
            long calls = 0;
            // Two rounds warm up: the second load is the first to find the
            // blocks of the list the load before replaced.
            for (int round = -2; round < rounds; round++) {
                // Every save makes its backup, as a first save does; both
                // copies go to new files. Removing the old ones is left out.
                unlink(backup.c_str());
                unlink(safe_backup.c_str());
                unlink(plain.c_str());
                unlink(lean.c_str());
                // The four take turns at going first: what one leaves behind
                // (caches, the disk's queue) falls on each alike.
                Times l, v, p, n, s;
                for (int turn = 0; turn < 4; turn++) {
                    switch ((round + 2 + turn) % 4) {
                    case 0: {
                        long before = dos_transfer_calls;
                        l = measure([&] { check(load_config(ours.c_str()) == 1); });
                        v = measure([&] { check(save_config(ours.c_str()) == 1); });
                        calls = dos_transfer_calls - before;
                        break;
                    }
                    case 1: p = measure([&] { plain_round(ours, plain, bytes, sync); }); break;
                    case 2: n = measure([&] { lean_round(ours, lean, lean_loads, sync); }); break;
                    case 3:
                        s = measure([&] { safe_round(safe, safe_backup, safe_loads, sync); });
                        break;
                    }
                }
                if (round < 0)
                    continue;
                load_cpu.push_back(l.cpu);
                cpu.push_back(l.cpu + v.cpu);
                wall.push_back(l.wall + v.wall);
                plain_cpu.push_back(p.cpu);
                plain_wall.push_back(p.wall);
                lean_cpu.push_back(n.cpu);
                safe_cpu.push_back(s.cpu);
            }
            check(config.binding_count == count);
            double base = median(plain_cpu);
            double ratio = median(cpu) / base;
            if (count == 30000 && sync) {
                goal_ratio = ratio;
                lean_ratio = median(lean_cpu) / base;
                safe_ratio = median(safe_cpu) / base;
            }
            std::printf("%-5s %8d %9ld %5ld | %7.2f %7.2f %7.2f %6.2f | %6.2f %6.2f | %6.2f %6.2f "
                        "%6.2f | %7.2f %7.2f %6.2f\n",
                        sync ? "yes" : "no", count, (long)st.st_size, calls, median(cpu) * 1e3,
                        median(load_cpu) * 1e3, base * 1e3, ratio, median(lean_cpu) * 1e3,
                        median(lean_cpu) / base, median(safe_cpu) * 1e3, median(safe_cpu) / base,
                        median(cpu) / median(safe_cpu), median(wall) * 1e3,
                        median(plain_wall) * 1e3, median(wall) / median(plain_wall));
        }
    }
    dos_sync_enabled = 1;
    report_changing_texts(ours, stem + "-OTHER.CFG", plain, rounds);
    free_lists();
    report_peak(exe, ours);
    for (const std::string &path : {ours, backup, plain, lean, safe, safe_backup})
        unlink(path.c_str());
    std::printf("goal: load + save within 3x of the plain read + write with fsync at 30,000 "
                "bindings: %s (%.2fx);\n  the floors there: lean %.2fx, safe save %.2fx\n",
                goal_ratio <= 3 ? "met" : "MISSED", goal_ratio, lean_ratio, safe_ratio);
    std::printf(
        "ours: one load_config then one save_config, (load) its load part; calls: their read and\n"
        "  write system calls (the plain round makes 2); ratios are against "
        "the plain round of the\n"
        "  same rows, ours/s against the safe-save floor; wall: ours and the plain round\n"
        "lean: one read; nodes of one load in one block, texts left where they lie in the read\n"
        "  buffer; label and matchlist measured, LineLists sized from their length words; written\n"
        "  back through a 64 KiB buffer to a new file; no checks, backup or renames\n"
        "safe: the lean recipe with every safety step of a real save (temporary file, fsync,\n"
        "  backup rename, rename into place, directory fsync)\n"
        "left out of the figures: building the configuration in memory; two warm-up rounds, which\n"
        "  also leave our heap's chunks, and the lean block and buffers, in place from one round\n"
        "  to the next, as a session that loads again finds them; the screen (no status window\n"
        "  is drawn); removing the old backups and copies before each round; the page cache is\n"
        "  not dropped, so every recipe reads from memory; without fsync nothing reaches the disk\n"
        "  while measured, so those rows carry no goal\n");
    if (failures)
        std::printf("%ld failures during the bench\n", failures);
    return failures ? 1 : 0;
}
