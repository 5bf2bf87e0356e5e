// A long run of random keys through the whole program on the headless
// machine. Every key the program knows is typed, and mouse events at random
// cells are handed over among them, in a seeded random order,
// with now and then an allocation or a file service made to fail, through
// every screen the main menu leads to. Whenever the main menu is back it
// checks that
//   - exactly the main menu's windows are open,
//   - the screen is what a fresh draw of the main screen shows (the menu bar
//     aside, and the status window compared with a redraw of itself),
//   - the visible page equals the shadow screen,
//   - the configuration in memory, saved and loaded back, saves to the same
//     bytes.
// Run it under the sanitizers (make soak) so a memory fault stops it too.
// It works in a scratch directory of its own; typed file names never hold a
// path separator, so nothing outside that directory is touched.
//
// A fault may end the program cleanly, as designed: a report that finds no
// memory for its box gives the terminal back and ends it. So each fault is
// tried in a child process that carries the whole run on from there; where
// the program ends cleanly in it, the run goes on here as if that fault had
// never been armed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "platform/dos_files.h"
#include "platform/faults.h"
#include "platform/frontend.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "shell/keyboard.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/status.h"
#include "shell/video.h"
#include "tests/fresh_machine.h"
#include "toolkit/alerts.h"
#include "toolkit/window.h"

namespace {

// Windows the main screen keeps while its menu waits: frame, status, menu.
constexpr int MAIN_MENU_WINDOWS = 3;
// The status window's rectangle, compared with a redraw of itself.
constexpr int STATUS_TOP = 2, STATUS_BOTTOM = 6, STATUS_LEFT = 58, STATUS_RIGHT = 75;
// The main menu's rows, where the bar may stand anywhere.
constexpr int MENU_TOP = 4, MENU_BOTTOM = 7;

struct Soak {
    std::mt19937_64 random;
    long keys_wanted;
    long keys_typed;
    long menu_visits;
    long round_trips;
    long sessions;
    long faults_armed;
    long clean_ends;      // faults that ended the program cleanly (not tried further)
    int deepest;          // most windows open at one key
    long keys_in_editors; // keys typed with an editor open over the topic menu
    long leaving_keys;    // Esc typed after the last random key
    int lines;            // line count of the running session
    bool screen_trusted;  // no fault armed since the main screen was drawn
    bool have_reference;
    Cell reference[SHADOW_ROWS][SHADOW_COLS]; // the main screen as first drawn
    std::vector<std::string> names;           // the keys, by headless name
    std::string last_keys;                    // the latest keys, for the failure report
} soak;

// Exit codes: the program's own clean end after a fault (a report it could
// not show), and a failure of the soak's checks.
constexpr int PROGRAM_ENDED_CLEANLY = 1;
constexpr int SOAK_FAILED = 3;

void fail(const char *what)
{
    std::fprintf(stderr,
                 "soak: FAILED after %ld keys (seed given with --seed): %s\n"
                 "soak: last keys: %s\n",
                 soak.keys_typed, what, soak.last_keys.c_str());
    std::exit(SOAK_FAILED);
}

// The run goes on in a child with the fault armed (1 returned there). Here,
// once the child has ended: a clean end of the program is counted and the
// run goes on without the fault (0 returned); any other end is the run's.
int carried_on_in_child(void)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child <= 0)
        return child == 0; // no process to spare: the fault is not tried
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == PROGRAM_ENDED_CLEANLY) {
        soak.clean_ends++;
        return 0;
    }
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "soak: FAILED: the program died of signal %d\n", WTERMSIG(status));
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : SOAK_FAILED);
}

// Every key by name: printable characters (no path separators), the named
// keys with each shift, Ctrl and Alt letters and digits.
void build_key_names(void)
{
    for (int c = 0x21; c < 0x7F; c++)
        if (c != '/' && c != '\\')
            soak.names.push_back(std::string(1, (char)c));
    static const char *const named[] = {
        "Enter", "Esc",  "Tab",  "Backspace", "Space", "F1",       "F2",   "F3",   "F4",    "F5",
        "F6",    "F7",   "F8",   "F9",        "F10",   "Up",       "Down", "Left", "Right", "Home",
        "End",   "PgUp", "PgDn", "Ins",       "Del",   "PadEnter", "Pad+", "Pad-"};
    static const char *const shifts[] = {"", "Shift+", "Ctrl+", "Alt+"};
    for (const char *shift : shifts)
        for (const char *name : named)
            soak.names.push_back(std::string(shift) + name);
    for (char c = 'A'; c <= 'Z'; c++) {
        soak.names.push_back(std::string("Ctrl+") + c);
        soak.names.push_back(std::string("Alt+") + c);
    }
    for (char c = '0'; c <= '9'; c++)
        soak.names.push_back(std::string("Alt+") + c);
    for (const char *extra : {"Alt+-", "Alt+=", "Ctrl+-"})
        soak.names.push_back(extra);
}

// A mouse event by name at a random cell of the screen, now and then one
// beyond it (a terminal wider or taller than the picture).
std::string pick_mouse_event(void)
{
    static const char *const events[] = {"Click",       "Click",      "Click",   "RightClick",
                                         "Press",       "Release",    "WheelUp", "WheelDown",
                                         "MiddleClick", "Shift+Click"};
    int wide = soak.random() % 20 == 0;
    unsigned col = (unsigned)(soak.random() % (wide ? 200 : 80));
    unsigned row = (unsigned)(soak.random() % (wide ? 100 : (unsigned)soak.lines));
    return std::string(events[soak.random() % (sizeof events / sizeof *events)]) + " " +
           std::to_string(col) + "," + std::to_string(row);
}

// Moves and choices come more often than the rest, so the run goes deep
// into the menus instead of typing in the first prompt it meets.
const std::string &pick_key(void)
{
    static const char *const frequent[] = {"Enter", "Esc",   "Up",   "Down", "Left",
                                           "Right", "Enter", "Down", "PgDn", "Home"};
    unsigned roll = (unsigned)(soak.random() % 100);
    static std::string chosen;
    if (roll < 45)
        chosen = frequent[soak.random() % (sizeof frequent / sizeof *frequent)];
    else if (roll < 52)
        chosen = pick_mouse_event();
    else
        chosen = soak.names[soak.random() % soak.names.size()];
    return chosen;
}

// Now and then one allocation or one file service fails.
void maybe_arm_fault(void)
{
    if (soak.random() % 4000 != 0)
        return;
    long n = 1 + (long)(soak.random() % 20);
    int which = (int)(soak.random() % 5);
    if (!carried_on_in_child())
        return;
    switch (which) {
    case 0: fault_near_alloc_at(n); break;
    case 1: fault_far_alloc_at(n); break;
    case 2: fault_short_write_at(n, (int)(soak.random() % 8)); break;
    case 3: fault_file_error_at(FAULT_OPEN, 1, DOS_ACCESS_DENIED); break;
    default: fault_file_error_at(FAULT_READ, n, DOS_GENERAL_FAILURE); break;
    }
    soak.faults_armed++;
    // A window whose save area could not be had leaves what lay beneath on
    // the screen, as designed: the screen is no longer a fresh draw.
    soak.screen_trusted = false;
}

void check_visible_page(void)
{
    const uint8_t *video = video_segment(shadow.display_segment);
    for (int row = 0; row < soak.lines; row++)
        for (int col = 0; col < SHADOW_COLS; col++) {
            Cell cell = shadow.cells[row][col];
            const uint8_t *shown = video + (row * SHADOW_COLS + col) * 2;
            if (shown[0] != (cell & 0xFF) || shown[1] != (cell >> 8))
                fail("the visible page differs from the shadow screen");
        }
}

bool in_status_window(int row, int col)
{
    return row >= STATUS_TOP && row <= STATUS_BOTTOM && col >= STATUS_LEFT && col <= STATUS_RIGHT;
}

// The screen against the main screen as first drawn: characters everywhere,
// attributes outside the menu's rows, and the status window against a
// redraw of itself.
void check_screen(void)
{
    if (!soak.have_reference) {
        memcpy(soak.reference, shadow.cells, sizeof soak.reference);
        soak.have_reference = true;
        return;
    }
    for (int row = 0; row < soak.lines; row++)
        for (int col = 0; col < SHADOW_COLS; col++) {
            if (in_status_window(row, col))
                continue;
            Cell now = shadow.cells[row][col], then = soak.reference[row][col];
            bool menu_row = row >= MENU_TOP && row <= MENU_BOTTOM;
            if ((now & 0xFF) != (then & 0xFF) || (!menu_row && now != then)) {
                char text[120];
                std::snprintf(text, sizeof text,
                              "main menu back, but row %d col %d is %04X, fresh draw %04X", row,
                              col, now, then);
                fail(text);
            }
        }
    Cell before[STATUS_BOTTOM - STATUS_TOP + 1][STATUS_RIGHT - STATUS_LEFT + 1];
    for (int row = STATUS_TOP; row <= STATUS_BOTTOM; row++)
        for (int col = STATUS_LEFT; col <= STATUS_RIGHT; col++)
            before[row - STATUS_TOP][col - STATUS_LEFT] = shadow.cells[row][col];
    status_refresh(STATUS_DATE | STATUS_FILE | STATUS_TIME);
    for (int row = STATUS_TOP; row <= STATUS_BOTTOM; row++)
        for (int col = STATUS_LEFT; col <= STATUS_RIGHT; col++)
            if (before[row - STATUS_TOP][col - STATUS_LEFT] != shadow.cells[row][col])
                fail("the status window differs from a redraw of itself");
}

std::string file_bytes(const char *name)
{
    std::string bytes;
    if (FILE *f = std::fopen(name, "rb")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

bool write_records_to(const char *name)
{
    int handle = dos_create(name);
    if (handle < 0)
        return false;
    int written = write_config_records(handle);
    dos_close(handle);
    return written;
}

// What is in memory, saved, loaded back and saved again, gives the same
// bytes; the program's own state (file name, changes) is left as it was.
void check_round_trip(void)
{
    fault_reset();
    char kept_name[FILE_NAME_SIZE];
    memcpy(kept_name, current_file_name, sizeof kept_name);
    uint16_t kept_changes = changes_made;
    if (!write_records_to("soak-a.tmp"))
        fail("the configuration in memory could not be written");
    if (!load_config("soak-a.tmp"))
        fail("a configuration just written does not load");
    if (!write_records_to("soak-b.tmp"))
        fail("the configuration loaded back could not be written");
    if (file_bytes("soak-a.tmp") != file_bytes("soak-b.tmp"))
        fail("saved, loaded back and saved again, the configuration changed");
    memcpy(current_file_name, kept_name, sizeof kept_name);
    changes_made = kept_changes;
    status_refresh(STATUS_FILE);
    soak.round_trips++;
}

void at_main_menu(void)
{
    soak.menu_visits++;
    if (windows_open != MAIN_MENU_WINDOWS) {
        char text[80];
        std::snprintf(text, sizeof text, "main menu back with %d windows open", windows_open);
        fail(text);
    }
    check_visible_page();
    if (soak.screen_trusted)
        check_screen();
    if (soak.menu_visits % 16 == 1)
        check_round_trip();
}

// The exit question is up: its line is on the screen.
bool exit_question_showing(void)
{
    static const char line[] = "Changes made and not saved";
    const uint8_t *page = pc_visible_page();
    std::string text((size_t)soak.lines * 80, ' ');
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (char)page[2 * i];
    return text.find(line) != std::string::npos;
}

// A left click on the main menu's eXit line (row 7).
bool on_exit_entry(const std::string &name)
{
    size_t space = name.find(' ');
    bool left = name.rfind("Click", 0) == 0 || name.rfind("Press", 0) == 0 ||
                name.rfind("Shift+Click", 0) == 0;
    return left && space != std::string::npos && name.substr(name.find(',') + 1) == "7";
}

// Runs before each key the program waits for: checks, then the next key.
void next_key(void)
{
    if (windows_open > soak.deepest)
        soak.deepest = windows_open;
    if (windows_open > MAIN_MENU_WINDOWS + 1)
        soak.keys_in_editors++;
    if (windows_open == MAIN_MENU_WINDOWS)
        at_main_menu();
    if (soak.keys_typed >= soak.keys_wanted) {
        // Enough: Esc backs out of every screen, and the exit question is
        // answered "Ignore changes and exit" (Esc there cancels the exit).
        if (++soak.leaving_keys > 1000)
            fail("a thousand keys did not end the program");
        if (exit_question_showing()) {
            headless_push_named("Down");
            headless_push_named("Enter");
        } else {
            headless_push_named("Esc");
        }
        headless_push_check(next_key);
        return;
    }
    maybe_arm_fault();
    std::string name = pick_key();
    // Most ways out of the main menu are turned down, so that a session
    // lasts long enough to reach the editors.
    static const char *const leaving[] = {"Esc", "Ctrl+C", "x", "X", "4"};
    bool at_menu = windows_open == MAIN_MENU_WINDOWS;
    for (int tries = 0; at_menu && tries < 8; tries++) {
        bool leaves = on_exit_entry(name);
        for (const char *key : leaving)
            leaves = leaves || name == key;
        if (!leaves || soak.random() % 10 == 0)
            break;
        name = pick_key();
    }
    if (!headless_push_named(name.c_str()))
        fail(("a key the headless machine does not know: " + name).c_str());
    soak.keys_typed++;
    soak.last_keys += "<" + name + ">";
    if (soak.last_keys.size() > 600)
        soak.last_keys.erase(0, soak.last_keys.size() - 600);
    headless_push_check(next_key);
}

// One run of the program from start-up to its end.
void run_one_session(void)
{
    static const int line_counts[] = {25, 25, 25, 43, 50};
    soak.lines = line_counts[soak.random() % 5];
    session::start_fresh_program(soak.lines);
    soak.screen_trusted = true;
    soak.have_reference = false;
    headless_push_check(next_key);
    run_main_screen();
    session::close_main_windows();
    if (windows_open != 0)
        fail("windows left open after the program ended");
    soak.sessions++;
}

} // namespace

int main(int argc, char **argv)
{
    long keys = 1000000;
    unsigned long seed = (unsigned long)std::chrono::system_clock::now().time_since_epoch().count();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--keys"))
            keys = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = std::strtoul(argv[i + 1], nullptr, 10);
    }
    std::printf("soak: seed %lu, %ld keys\n", seed, keys);
    std::fflush(stdout);

    char scratch[] = "/tmp/mrvn-soak.XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0) {
        std::perror("soak: scratch directory");
        return 2;
    }
    soak.random.seed(seed);
    soak.keys_wanted = keys;
    build_key_names();

    auto start = std::chrono::steady_clock::now();
    while (soak.keys_typed < soak.keys_wanted)
        run_one_session();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    free_lists();
    std::filesystem::remove_all(scratch);
    std::printf("soak: %ld keys in %.1f s, %.0f keys/s; %ld sessions, %ld main-menu checks, "
                "%ld round trips, %ld faults injected (%ld of them ending the program cleanly), at "
                "most %d windows open, %.0f%% of the keys deeper than the first menu; 0 failures\n",
                soak.keys_typed, seconds, soak.keys_typed / seconds, soak.sessions,
                soak.menu_visits, soak.round_trips, soak.faults_armed + soak.clean_ends,
                soak.clean_ends, soak.deepest, 100.0 * soak.keys_in_editors / soak.keys_typed);
    return 0;
}
