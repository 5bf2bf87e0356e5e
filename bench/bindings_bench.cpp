// The key-binding list editor on large lists: one pass (list shown, last
// entry chosen, its entry editor opened and left, list left) at 1,000,
// 10,000 and 30,000 bindings on the headless machine. A pass walks the list
// a few times, so its cost per binding should stay flat while the list
// fits the processor's caches. Beside it, one bare walk of the list per
// binding, measured in the same run: where that grows too, the list has
// outgrown the caches and each node is a trip to memory, which no change to
// the editor removes. The goal: from 10,000 to 30,000 bindings the pass's
// cost per binding grows no more than the bare walk's. Medians of many
// passes and walks, as the machine may be shared.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/median.h"
#include "bindings/binding_list.h"
#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

long failures; // any report during the bench makes its figures worthless

void count_report(int, const char *text)
{
    failures++;
    std::fprintf(stderr, "report: %s\n", text);
}

// `count` bindings, each a copy of the first default binding.
void build_list(int count)
{
    free_lists();
    set_defaults();
    KeyBinding *model = config.bindings;
    config.bindings = nullptr;
    KeyBinding **tail = &config.bindings;
    for (int i = 0; i < count; i++) {
        KeyBinding *node = new_binding();
        copy_text(&node->label, SHAPE_STRING, model->label);
        copy_text(&node->matchlist, SHAPE_STRING, model->matchlist);
        copy_text_far(&node->command_set, SHAPE_LINE_LIST, model->command_set);
        copy_text_far(&node->help_text, SHAPE_LINE_LIST, model->help_text);
        append_binding(&tail, node);
    }
    config.binding_count = (int16_t)count;
    model->next = nullptr;
    free_binding(model);
}

// One walk of the list reading each node's keystroke, as a pass's walks do.
long walk_list(void)
{
    long sum = 0;
    for (const KeyBinding *b = config.bindings; b; b = b->next)
        sum += b->keystroke;
    return sum;
}

double cpu_seconds(void)
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

constexpr int RUNS = 21; // passes and walks per list size

} // namespace

int main()
{
    frontend_use_headless();
    report_error_hook = count_report;
    tone_mask = 0;
    pc.rows_minus_one = 24;
    status_hold_count = 1;
    headless_push_keys(" ");
    setup_screen();
    status_hold_count = 0;
    const int sizes[] = {1000, 10000, 30000};
    double pass_cost[3], walk_cost[3];
    std::printf("processor time (user + system), median of %d passes and of %d walks\n", RUNS,
                RUNS);
    std::printf("%9s %10s %12s %12s\n", "bindings", "pass ms", "pass us/bnd", "walk ns/bnd");
    for (int i = 0; i < 3; i++) {
        build_list(sizes[i]);
        std::vector<double> passes, walks;
        for (int run = 0; run < RUNS; run++) {
            headless_push_keys("<End><Enter>E<Esc><Esc>");
            double start = cpu_seconds();
            edit_binding_list(12, 15);
            passes.push_back(cpu_seconds() - start);
        }
        if (config.binding_count != sizes[i] || headless_script_left())
            failures++;
        volatile long sink = 0;
        for (int run = 0; run < RUNS; run++) {
            double start = cpu_seconds();
            sink = sink + walk_list();
            walks.push_back(cpu_seconds() - start);
        }
        pass_cost[i] = median(passes) / sizes[i];
        walk_cost[i] = median(walks) / sizes[i];
        std::printf("%9d %10.3f %12.4f %12.1f\n", sizes[i], median(passes) * 1e3,
                    pass_cost[i] * 1e6, walk_cost[i] * 1e9);
    }
    free_lists();
    // From 10,000: at 1,000 the drawing that every pass makes weighs on
    // each binding ten times as much, and would flatter the growth.
    double pass_growth = pass_cost[2] / pass_cost[1], walk_growth = walk_cost[2] / walk_cost[1];
    std::printf("cost per binding from 10,000 to 30,000 bindings: the pass %.2fx, the bare walk "
                "%.2fx\ngoal: the pass grows no more than the bare walk: %s (%.2f of the walk's "
                "growth)\n",
                pass_growth, walk_growth, pass_growth <= walk_growth ? "met" : "MISSED",
                pass_growth / walk_growth);
    std::printf("left out: building the lists; the screen is the headless machine's video memory, "
                "so no terminal\n  output is written or timed; the drawing that every pass "
                "makes weighs most at 1,000 bindings,\n  which is why the goal starts from "
                "10,000\n");
    if (failures)
        std::printf("%ld failures during the bench\n", failures);
    return failures ? 1 : 0;
}
