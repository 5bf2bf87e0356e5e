// The key-binding list editor on large lists: one pass (list shown, last
// entry chosen, its entry editor opened and left, list left) at 1,000,
// 10,000 and 30,000 bindings on the headless machine. A pass walks the list
// a few times, so its cost per binding should stay flat while the list
// fits the processor's caches. Beside it, one bare walk of the list per
// binding: where that grows too, the list has outgrown the caches and each
// node is a trip to memory, which no change to the editor removes.
#include <algorithm>
#include <cstdio>
#include <ctime>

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
    double cost[3];
    std::printf("processor time (user + system), best of 7 passes\n");
    std::printf("%9s %10s %12s %12s\n", "bindings", "pass ms", "pass us/bnd", "walk ns/bnd");
    for (int i = 0; i < 3; i++) {
        build_list(sizes[i]);
        double best = 1e9;
        for (int run = 0; run < 7; run++) {
            headless_push_keys("<End><Enter>E<Esc><Esc>");
            double start = cpu_seconds();
            edit_binding_list(12, 15);
            best = std::min(best, cpu_seconds() - start);
        }
        if (config.binding_count != sizes[i] || headless_script_left())
            failures++;
        cost[i] = best / sizes[i] * 1e6;
        double walk = 1e9;
        volatile long sink = 0;
        for (int run = 0; run < 7; run++) {
            double start = cpu_seconds();
            sink = sink + walk_list();
            walk = std::min(walk, cpu_seconds() - start);
        }
        std::printf("%9d %10.3f %12.4f %12.1f\n", sizes[i], best * 1e3, cost[i],
                    walk / sizes[i] * 1e9);
    }
    free_lists();
    double spread = *std::max_element(cost, cost + 3) / *std::min_element(cost, cost + 3);
    std::printf("cost per binding, largest over smallest: %.2fx\n", spread);
    if (failures)
        std::printf("%ld failures during the bench\n", failures);
    return failures ? 1 : 0;
}
