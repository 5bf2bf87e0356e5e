// Load and save of large configurations: throughput and cost per binding at
// 1,000, 10,000 and 30,000 bindings. The cost per binding must stay flat:
// nothing may walk the list per binding.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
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

// Processor time of this process, user and system: time spent waiting for
// a busy machine's processors stays out of the figures.
double cpu_seconds(void)
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// Best of a few runs, to keep other processes' noise out of the figures.
template <typename Step>
double best_time(Step step)
{
    double best = 1e9;
    for (int run = 0; run < 7; run++) {
        double start = cpu_seconds();
        step();
        best = std::min(best, cpu_seconds() - start);
    }
    return best;
}

long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

} // namespace

int main()
{
    report_error_hook = count_report;
    tone_mask = 0;
    status_hold_count = 1;
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string path = std::string(base) + "/mrvncfg-bench-" + std::to_string(getpid()) + ".CFG";
    const int sizes[] = {1000, 10000, 30000};
    double save_cost[3], load_cost[3];
    std::printf("processor time (user + system), best of 7 runs, file in %s\n", base);
    std::printf("%9s %10s %10s %10s %12s %10s %10s %12s\n", "bindings", "bytes", "save ms",
                "save MB/s", "save us/bnd", "load ms", "load MB/s", "load us/bnd");
    for (int i = 0; i < 3; i++) {
        int count = sizes[i];
        build_configuration(count);
        double save = best_time([&] {
            unlink(path.c_str());
            save_config(path.c_str());
        });
        long bytes = file_size(path);
        double load = best_time([&] { load_config(path.c_str()); });
        if (config.binding_count != count)
            failures++;
        save_cost[i] = save / count * 1e6;
        load_cost[i] = load / count * 1e6;
        std::printf("%9d %10ld %10.2f %10.1f %12.3f %10.2f %10.1f %12.3f\n", count, bytes,
                    save * 1e3, bytes / save / 1e6, save_cost[i], load * 1e3, bytes / load / 1e6,
                    load_cost[i]);
    }
    unlink(path.c_str());
    free_lists();
    auto spread = [](const double *cost) {
        return *std::max_element(cost, cost + 3) / *std::min_element(cost, cost + 3);
    };
    std::printf("cost per binding, largest over smallest: save %.2fx, load %.2fx (flat within 1.5x: %s)\n",
                spread(save_cost), spread(load_cost),
                spread(save_cost) <= 1.5 && spread(load_cost) <= 1.5 ? "yes" : "NO");
    if (failures)
        std::printf("%ld failures during the bench\n", failures);
    return failures ? 1 : 0;
}
