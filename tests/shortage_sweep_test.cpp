// Memory running out at every allocation of every editing flow in turn.
// Each flow is a key script from the main menu that makes one real change
// and comes back to the main menu. It runs once with nothing failing, which
// gives the result to expect; then once for each n with the n-th near (then
// far) allocation failing, until n is past the last allocation the flow
// makes. Whatever fails, the session must come back to the main menu and
// end, and the configuration must be the untouched one or the fault-free
// result; when it is the untouched one although the flow went as scripted,
// the user must have been told.
//
// The keys are typed one at a time. Before each key the open windows are
// counted and compared with the fault-free run: a window that could not be
// opened (a menu, an editor box) leaves the script out of step, and from
// there on Esc is typed until the main menu is back, rather than the rest of
// the script landing in some other menu. Each flow's allocation counts are
// printed; SWEEP_SHOW=1 prints every outcome other than the fault-free one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "binding_fixture.h"
#include "config/config_file.h"
#include "config/emergency_copy.h"
#include "config/overrides.h"
#include "config/text_form_write.h"
#include "platform/dos_files.h"
#include "platform/forced_end.h"
#include "scratch_files.h"
#include "session_harness.h"
#include "shell/critical.h"

// The children of the start-up sweep end by exit(). The leak check that the
// address sanitizer makes at every exit would take most of the sweep's time
// there, and what a child leaves allocated goes with it; the parent's own
// check at its end stays.
int in_sweep_child = 0;
extern "C" int __lsan_is_turned_off(void) { return in_sweep_child; }

namespace {

// ---- the state a flow may change, as one comparable text ----------------

std::string binding_text(const KeyBinding *b)
{
    if (!b)
        return "none";
    return std::string(b->label ? b->label : "<no label>") + "|" +
           (b->matchlist ? b->matchlist : "<no matchlist>") + "|" + std::to_string(b->flags) + "|" +
           std::to_string(b->keystroke) + "|" + fixture::joined(b->command_set) + "|" +
           fixture::joined(b->help_text);
}

// Both lists must agree with their counts and hold only whole entries
// (the text form could not be written otherwise). "" when they do.
std::string broken_lists(void)
{
    int bindings = 0, overrides = 0;
    std::string broken;
    for (const KeyBinding *b = config.bindings; b; b = b->next, bindings++)
        if (!b->label || !b->matchlist)
            broken += "binding " + std::to_string(bindings) + " misses a text\n";
    for (const CommandOverride *o = config.overrides; o; o = o->next)
        overrides++;
    if (bindings != config.binding_count)
        broken += "binding count " + std::to_string(config.binding_count) + " for " +
                  std::to_string(bindings) + "\n";
    if (overrides != config.override_count)
        broken += "override count " + std::to_string(config.override_count) + " for " +
                  std::to_string(overrides) + "\n";
    return broken;
}

// The text form leaves out what a file keeps besides (the bytes behind a
// string's NUL in a fixed field, say): the records as save_config writes
// them are compared too, by a digest.
std::string records_digest(void)
{
    int handle = dos_create("STATE.BIN");
    int written = handle >= 0 && write_config_records(handle);
    if (handle >= 0)
        dos_close(handle);
    if (!written)
        return "<not written>";
    uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (unsigned char byte : slurp("STATE.BIN"))
        digest = (digest ^ byte) * 1099511628211ull;
    char text[20];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)digest);
    return text;
}

std::string state_text(void)
{
    std::string broken = broken_lists();
    if (!broken.empty())
        return broken;
    char *bytes = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&bytes, &size);
    int written = write_text_form(out);
    fclose(out);
    std::string text(bytes, size);
    free(bytes);
    if (!written)
        text += "\n<text form not written>";
    text += "\nrecords: " + records_digest();
    text += "\ncut binding: " + binding_text(cut_binding);
    text += "\ncut override: ";
    text += cut_override ? cut_override->program_name + std::string("=") +
                               std::to_string(cut_override->flags)
                         : "none";
    return text + "\nfile: " + current_file_name;
}

// ---- the flows -----------------------------------------------------------

const char three_quick_lines[] = "Acd \\\0\0Bdir\0\0"
                                 "3three\0\0";

void with_cut_binding(void)
{
    cut_binding = fixture::make_binding("Cut one", 0x120, 0x8, "*.TXT", "echo cut|pause", "h");
}

void with_cut_override(void)
{
    cut_override = new_override();
    strcpy(cut_override->program_name, "cut.com");
    cut_override->flags = 0x10900;
}

void no_bindings(void) { fixture::set_bindings({}); }

void one_binding(void) { fixture::set_bindings({"Only"}); }

void no_overrides(void)
{
    free_override_list(&config.overrides);
    config.override_count = 0;
}

void no_quick_lines(void) { memset(quick_lines, 0, sizeof quick_lines); }

void odd_colors(void) { config.color_tables[1][0] = 0x4F; }

// The file that Load reads: three bindings of every part, and overrides.
constexpr char BINDINGS_FILE[] = "BINDINGS.CFG";
void write_bindings_file(void)
{
    fixture::set_bindings({"One", "Three"});
    KeyBinding *two =
        fixture::make_binding("Two", 0x121, 0x48, "*.BAT", "call x|pause", "help|more help");
    two->next = config.bindings->next;
    config.bindings->next = two;
    config.binding_count++;
    strcpy(config.banner, "Loaded banner");
    ASSERT_EQ(save_config(BINDINGS_FILE), 1);
}

struct Flow {
    const char *what;
    const char *keys;    // from the main menu back to it
    void (*setup)(void); // beyond the defaults and three quick lines
    // The flow stores its change in steps the user sees one by one, so
    // that after a shortage at one step the others may still be stored:
    // the fields of an entry editor (a new entry left with Esc is added as
    // it stands, even when Esc was typed because a window failed to open),
    // the flag words a flag menu normalises when it is left, the records of
    // a file.
    bool in_steps = false;
    // The override editor's paste that finds no memory for its copy pastes
    // nothing and says nothing, by design.
    bool quiet = false;
};

// "C" in the main menu opens the topic menu; "K" the bindings, whose "1"
// chooses the first entry and opens its operations; "o" the overrides and
// "q" the quick lines, both with Enter for the operations of the first entry.
const Flow flows[] = {
    {"binding label edited", "CK1ELX<Enter><Esc><Esc><Esc>", nullptr},
    {"binding inserted", "CK1ILNew<Enter><Esc><Esc><Esc>", nullptr, true},
    {"binding cut", "CK2C<Esc><Esc>", nullptr},
    {"binding pasted", "CK1P<Esc><Esc>", with_cut_binding},
    {"binding command set edited", "CK1Ec<Down>echo more<F10><Esc><Esc><Esc>", nullptr},
    {"binding help text edited", "CK1EH<Down>more help<F10><Esc><Esc><Esc>", nullptr},
    {"binding flags", "CK1EF1<Down><Enter><Esc><Esc><Esc><Esc>", nullptr, true},
    {"binding keystroke", "CK1EK<Alt+F><Enter><Esc><Esc><Esc>", nullptr},
    {"help in the binding flags", "CK1EF1<F1><Esc><Down><Enter><Esc><Esc><Esc><Esc>", nullptr,
     true},
    {"override inserted", "Co<Enter>ipedit.com<Enter><Esc><Esc><Esc>", nullptr, true},
    {"override name edited",
     "Co<Enter>ep<Del><Del><Del><Del><Del><Del><Del><Del>x.bat<Enter><Esc><Esc><Esc>", nullptr},
    {"override flags", "Co<Enter>efw2<Esc><Esc><Esc><Esc>", nullptr, true},
    {"override cut", "Co<Enter>c<Esc><Esc>", nullptr},
    {"override pasted", "Co<Enter>p<Esc><Esc>", with_cut_override, false, true},
    {"quick line added", "Cq<Enter>iZ<Down>zed<F10><Esc><Esc>", nullptr},
    {"quick line edited", "Cq<Down><Enter>e<Down><End>0123<F10><Esc><Esc>", nullptr},
    {"quick line deleted", "Cq<Down><Enter>d<Esc><Esc>", nullptr},
    {"default command line", "Cdcnew<Enter><Esc><Esc>", nullptr},
    {"default command flags", "Cdfsd<Esc><Esc><Esc>", nullptr, true},
    {"colours", "CcC<Right><Esc><Esc><Esc>", nullptr},
    {"start-up arguments", "C1/x<Enter><Esc>", nullptr},
    {"sort order", "C31<Down>RDN<F10><Esc><Esc>", nullptr},
    {"display format", "C45<Down>/N.X<F10><Esc><Esc>", nullptr},
    {"banner", "CbBanner<Enter><Esc>", nullptr},
    {"load of a file with bindings", "LBINDINGS<Enter>", nullptr, true},
    {"load with a binding cut", "LBINDINGS<Enter>", with_cut_binding, true},
    {"binding appended", "CK1ALNew<Enter><Esc><Esc><Esc>", nullptr, true},
    {"first binding of an empty list", "CKLFirst<Enter><Esc><Esc><Esc>", no_bindings, true},
    {"last binding cut", "CK1C<Esc>", one_binding},
    {"help in the keystroke picker", "CK1EK<F1><Esc><Alt+F><Enter><Esc><Esc><Esc>", nullptr},
    {"first override of an empty list", "Copfirst.com<Enter><Esc><Esc><Esc>", no_overrides, true},
    {"first quick line", "CqA<Down>cd \\<F10><Esc>", no_quick_lines},
    {"colours restored", "CcR<Esc><Esc>", odd_colors},
};

// ---- the key driver ------------------------------------------------------

// One run of a flow, typed key by key from checks.
struct FlowRun {
    std::vector<std::string> keys; // the flow's keys, one each
    std::vector<int16_t> depths;   // windows open before each key, fault-free
    bool recording = false;        // fault-free: note the depths
    bool blind = false;            // type every key whatever the depth
    bool far = false;              // which heap fails
    long failing = 0;              // the allocation that fails (0 = none)
    size_t next = 0;               // next key of the flow
    int16_t base = 0;              // windows open at the main menu
    bool out_of_step = false;      // a window count differed from the fault-free run
    int escapes = 0;               // Esc typed to get back to the main menu
    bool ended = false;            // back at the main menu, result taken
    bool fired = false;            // the fault fired
    std::string untouched, result; // the state before and after
    std::string screen;            // the main menu's screen at the end
    std::vector<std::string> reports;
};

FlowRun *run;

void record_report(int, const char *text) { run->reports.push_back(text); }

std::vector<std::string> split_keys(const char *script)
{
    std::vector<std::string> keys;
    for (const char *at = script; *at;) {
        const char *end = *at == '<' ? strchr(at, '>') + 1 : at + 1;
        keys.emplace_back(at, end);
        at = end;
    }
    return keys;
}

void step(void);

void type(const char *key)
{
    session::push_keys(key);
    headless_push_check(step);
}

// The flow is over: the result is taken with no fault armed, and the
// program is left, ignoring the changes.
void finish(void)
{
    run->ended = true;
    run->fired = run->failing && !faults_armed;
    fault_reset();
    run->result = state_text();
    run->screen = headless_screen_text();
    session::push_keys(changes_made ? "<Esc><Down><Enter>" : "<Esc>");
}

// Runs when the program waits for a key.
void step(void)
{
    if (run->next == 0 && run->escapes == 0 && !run->out_of_step) {
        run->base = windows_open;
        run->untouched = state_text();
        run->reports.clear();
        run->far ? fault_far_alloc_at(run->failing) : fault_near_alloc_at(run->failing);
    }
    if (run->next < run->keys.size() && !run->out_of_step) {
        if (run->recording)
            run->depths.push_back(windows_open);
        else if (!run->blind && windows_open != run->depths[run->next])
            run->out_of_step = true;
    }
    if (run->next < run->keys.size() && !run->out_of_step) {
        type(run->keys[run->next++].c_str());
        return;
    }
    if (windows_open == run->base) {
        finish();
        return;
    }
    if (++run->escapes > 12) {
        ADD_FAILURE() << "stuck: a dozen Esc do not bring back the main menu";
        return; // the machine gives up waiting, and the test with it
    }
    type("<Esc>");
}

// A fresh program on the defaults with three quick lines and nothing cut,
// then the flow's own set-up.
void prepare(const Flow &flow)
{
    session::start_program(25);
    fixture::drop_cut_binding();
    if (cut_override)
        free_override(cut_override);
    cut_override = nullptr;
    memset(quick_lines, 0, sizeof quick_lines);
    memcpy(quick_lines, three_quick_lines, sizeof three_quick_lines);
    if (flow.setup)
        flow.setup();
    changes_made = 0;
}

void drive(const Flow &flow, FlowRun &r)
{
    prepare(flow);
    run = &r;
    report_error_hook = record_report;
    headless_push_check(step);
    run_main_screen();
    close_window(main_window);
    close_window(status_window);
    report_error_hook = nullptr;
    if (!r.ended) // left early, by stray keys
        r.fired = r.failing && !faults_armed;
    fault_reset();
    run = nullptr;
    if (!r.blind || r.ended) {
        EXPECT_TRUE(r.ended) << "the program left before the flow came back to the main menu";
        EXPECT_EQ(headless_script_left(), 0u);
    }
    EXPECT_EQ(windows_open, 0) << "a window was left open";
}

// The lines of `a` that `b` lacks, and those of `b` that `a` lacks.
std::string differences(const std::string &a, const std::string &b)
{
    auto lines = [](const std::string &text) {
        std::vector<std::string> list;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            list.push_back(text.substr(start, end - start));
        list.push_back(text.substr(start));
        return list;
    };
    std::vector<std::string> la = lines(a), lb = lines(b);
    std::string text;
    for (const std::string &l : la)
        if (std::find(lb.begin(), lb.end(), l) == lb.end())
            text += "- " + l + "\n";
    for (const std::string &l : lb)
        if (std::find(la.begin(), la.end(), l) == la.end())
            text += "+ " + l + "\n";
    return text;
}

bool reported_shortage(const FlowRun &r)
{
    for (const std::string &text : r.reports)
        if (text == "Memory shortage, update ignored" || text == "Insufficient room, discarded")
            return true;
    return false;
}

class ShortageSweep : public ::testing::Test {
protected:
    std::filesystem::path home, directory;
    void SetUp() override
    {
        ASSERT_TRUE(enter_scratch_directory("sweep", &home, &directory));
        session::start_program(25);
        write_bindings_file();
    }
    void TearDown() override
    {
        fault_reset();
        fixture::drop_cut_binding();
        if (cut_override)
            free_override(cut_override);
        cut_override = nullptr;
        leave_scratch_directory(home, directory);
    }
};

TEST_F(ShortageSweep, EveryAllocationOfEveryFlow)
{
    for (const Flow &flow : flows) {
        SCOPED_TRACE(flow.what);
        FlowRun clean;
        clean.keys = split_keys(flow.keys);
        clean.recording = true;
        drive(flow, clean);
        ASSERT_EQ(clean.escapes, 0) << "the flow does not end at the main menu";
        ASSERT_NE(clean.result, clean.untouched) << "the flow changes nothing";
        EXPECT_TRUE(clean.reports.empty()) << clean.reports[0];

        long counts[2] = {0, 0};
        int told[2] = {0, 0}, out_of_step[2] = {0, 0};
        for (bool far : {false, true}) {
            for (long n = 1;; n++) {
                SCOPED_TRACE((far ? "far " : "near ") + std::to_string(n));
                FlowRun r;
                r.keys = clean.keys;
                r.depths = clean.depths;
                r.far = far;
                r.failing = n;
                drive(flow, r);
                if (!r.fired)
                    break; // past the flow's last allocation
                counts[far] = n;
                // A window whose save area could not be had opens without
                // one and leaves its picture behind when it closes; any
                // other shortage leaves the main screen as it was.
                if (!far && r.result == clean.result && r.screen != clean.screen) {
                    ADD_FAILURE() << "screen differs:\n" << differences(clean.screen, r.screen);
                }
                told[far] += reported_shortage(r);
                out_of_step[far] += r.out_of_step;
                if (r.result == clean.result) {
                    if (getenv("SWEEP_SHOW") && reported_shortage(r))
                        printf("%s %ld: stored and told\n", far ? "far" : "near", n);
                    continue;
                }
                if (getenv("SWEEP_SHOW"))
                    printf("%s %ld: %s\n%s\n", far ? "far" : "near", n,
                           r.result == r.untouched ? "untouched" : "partial",
                           r.result == r.untouched ? ""
                                                   : differences(clean.result, r.result).c_str());
                if (flow.in_steps && (reported_shortage(r) || r.out_of_step))
                    continue; // what the user accepted after the shortage
                EXPECT_TRUE(r.result == r.untouched)
                    << "neither untouched nor the fault-free result; from untouched:\n"
                    << differences(r.untouched, r.result) << "from the fault-free result:\n"
                    << differences(clean.result, r.result) << "reports: " << r.reports.size()
                    << (r.out_of_step ? ", out of step" : "") << ", Esc typed: " << r.escapes;
                // A flow that went as typed stored its change somewhere:
                // dropping it silently is a fault. One that a window could
                // not be opened for was stopped before it got that far.
                if (!r.out_of_step && !flow.quiet) {
                    EXPECT_TRUE(reported_shortage(r)) << "the change was lost unannounced";
                }
                if (::testing::Test::HasFailure())
                    return; // the first failing allocation tells enough
            }
        }
        printf("%-34s near %3ld (%2d told, %2d stopped)  far %3ld (%2d told, %2d stopped)\n",
               flow.what, counts[0], told[0], out_of_step[0], counts[1], told[1], out_of_step[1]);
    }
}

// The same shortages with the whole script typed whatever happens: keys
// that land in another menu than the script meant (after a window failed
// to open) must not find a dangling pointer or a half-made entry there.
// What they change is not checked; that the lists stay whole and the
// program still comes back and ends is.
TEST_F(ShortageSweep, StrayKeysAfterAShortage)
{
    for (const Flow &flow : flows) {
        SCOPED_TRACE(flow.what);
        for (bool far : {false, true}) {
            for (long n = 1;; n++) {
                SCOPED_TRACE((far ? "far " : "near ") + std::to_string(n));
                FlowRun r;
                r.keys = split_keys(flow.keys);
                r.blind = true;
                r.far = far;
                r.failing = n;
                drive(flow, r);
                EXPECT_EQ(broken_lists(), "");
                if (!r.fired)
                    break;
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// ---- start-up --------------------------------------------------------------

// Start-up as main does it, with a file named on the command line: Esc
// answers the title box, every report and the main menu. Run in a child
// process, since a start-up that cannot show a report ends the program.
void start_up_and_leave(const char *file)
{
    install_handlers();
    keep_work_hook = keep_unsaved_work;
    forced_end_deferred = 1;
    for (int i = 0; i < 20; i++)
        session::push_keys("<Esc>");
    status_hold_count = 1;
    std::string argument = file;
    parse_options(argument.data(), 0);
    setup_screen();
    status_hold_count = 0;
    run_main_screen();
}

// Allocations whose failure is tried: every one near the start and the
// end (the windows of the title and the main screen, the report boxes),
// and about sixty spread over the load between them.
std::vector<long> allocations_to_fail(long count)
{
    std::vector<long> chosen;
    long stride = count > 200 ? (count - 140) / 60 : 1;
    for (long n = 1; n <= count; n += n < 60 || n > count - 80 ? 1 : stride)
        chosen.push_back(n);
    return chosen;
}

// Memory running out while the program starts on a file named on the
// command line: the n-th allocation fails, or every allocation from the
// n-th on (the heap used up, as under a small address-space limit). The
// program must either come to the main menu with whole lists and every
// window it opened accounted for, or end cleanly: the one line on standard
// error that says which report could not be shown, exit code 1. Never a
// crash, never a wait that nobody can answer.
TEST_F(ShortageSweep, StartUpWithAFileNamedOnTheCommandLine)
{
    session::start_program(25);
    ASSERT_EQ(save_config("SMALL.CFG"), 1);
    std::vector<const char *> labels(2000, "Many");
    fixture::set_bindings(labels);
    ASSERT_EQ(save_config("LARGE.CFG"), 1);
    close_window(main_window);
    close_window(status_window);
    auto clean_end = [](int status) {
        return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    };
    for (const char *file : {"SMALL.CFG", "LARGE.CFG"}) {
        SCOPED_TRACE(file);
        // The allocations a fault-free start-up makes, counted by faults that never fire.
        session::fresh_machine(25);
        fault_near_alloc_at(LONG_MAX);
        fault_far_alloc_at(LONG_MAX);
        start_up_and_leave(file);
        long counts[2] = {fault_near_alloc_calls(), fault_far_alloc_calls()};
        fault_reset();
        remove_handlers();
        close_window(main_window);
        close_window(status_window);
        forced_end_deferred = 0;
        keep_work_hook = nullptr;
        ASSERT_EQ(headless_script_left(), 18u) << "title and main menu, nothing more";
        int runs = 0;
        for (bool far : {false, true})
            for (bool lasting : {false, true})
                for (long n : allocations_to_fail(counts[far])) {
                    SCOPED_TRACE(std::string(far ? "far " : "near ") + (lasting ? "from " : "at ") +
                                 std::to_string(n));
                    session::fresh_machine(25);
                    EXPECT_EXIT(
                        {
                            in_sweep_child = 1;
                            if (far)
                                lasting ? fault_far_alloc_from(n) : fault_far_alloc_at(n);
                            else
                                lasting ? fault_near_alloc_from(n) : fault_near_alloc_at(n);
                            start_up_and_leave(file);
                            int windows = (main_window != nullptr) + (status_window != nullptr);
                            if (windows_open != windows)
                                fprintf(stderr, "%d windows left open\n", windows_open - windows);
                            fault_reset();
                            fputs(broken_lists().c_str(), stderr);
                            exit(0);
                        },
                        clean_end, "^(mrvncfg: [^\n]* [(]no memory left to show it[)]\n)?$");
                    runs++;
                    if (::testing::Test::HasFailure())
                        return; // the first failing allocation tells enough
                }
        printf("%-10s near %5ld far %5ld allocations, %d runs\n", file, counts[0], counts[1], runs);
    }
}

} // namespace
