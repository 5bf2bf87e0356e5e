// The real program on a pseudo-terminal under the set-ups users have:
// TERM, the locale, NO_COLOR and the number of rows. Each row of the table
// says what the bytes the program sends must and must not hold. The
// terminal never answers a query, as a terminal that knows none would.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int WAIT_MS = 10000; // longest wait for a picture or for the end: the machine may be busy

std::string program_path(void)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "mrvncfg";
    self[n] = '\0';
    std::string path = self;
    return path.substr(0, path.rfind('/') + 1) + "mrvncfg";
}

// A private directory with the Latin-1 locale built into it (LOCPATH), or
// "" when it cannot be built here (no localedef or no locale sources).
const std::string &latin1_locales(void)
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/mrvn-locales-XXXXXX";
        if (!mkdtemp(tmpl))
            return std::string();
        std::string d = tmpl;
        std::string cmd =
            "localedef -i en_US -f ISO-8859-1 " + d + "/en_US.ISO-8859-1 >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0 ? d : std::string();
    }();
    return dir;
}

struct ProgramRun {
    std::string out; // every byte the program sent to the terminal
    int status;      // exit status, -1 when it had to be killed
};

struct TermSetup {
    const char *name;
    const char *term;     // null: TERM not set
    const char *locale;   // LC_ALL
    const char *no_color; // null: NO_COLOR not set
    int rows;
    const char *option;          // "" or the one option given
    const char *typed = nullptr; // screen test: typed once the picture is there
    int cols = 80;
};

uint64_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

// Reads what the program sends until `text` has come (null: until it
// ends) or the time is up. Returns 1 when the text came.
int read_until(int fd, std::string *out, const char *text)
{
    uint64_t deadline = now_ms() + WAIT_MS;
    while (!(text && out->find(text) != std::string::npos)) {
        int64_t left = (int64_t)(deadline - now_ms());
        struct pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, (int)left) <= 0)
            return 0;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return text == nullptr;
        out->append(buf, (size_t)n);
    }
    return 1;
}

// Runs the program in the set-up. Its picture is taken through to the main
// menu (or the screen test's picture), then it is ended as a user would.
ProgramRun run_program(const TermSetup &s)
{
    struct winsize ws = {};
    ws.ws_row = (unsigned short)s.rows;
    ws.ws_col = (unsigned short)s.cols;
    int fd;
    std::string path = program_path();
    const std::string &locales = latin1_locales(); // built here, not in each child
    pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid == 0) {
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("HOME", "/tmp", 1);
        setenv("LC_ALL", s.locale, 1);
        if (!locales.empty())
            setenv("LOCPATH", locales.c_str(), 1);
        if (s.term)
            setenv("TERM", s.term, 1);
        if (s.no_color)
            setenv("NO_COLOR", s.no_color, 1);
        if (*s.option)
            execl(path.c_str(), "mrvncfg", s.option, (char *)nullptr);
        else
            execl(path.c_str(), "mrvncfg", (char *)nullptr);
        _exit(127);
    }
    ProgramRun run = {"", -1};
    if (pid < 0)
        return run;
    int screen_test = !std::strcmp(s.option, "--screen-test");
    // The title box, then the main menu (its hot letters drawn apart: "S" of
    // "Save"), then eXit; the screen test ends on Esc.
    if (screen_test) {
        if (read_until(fd, &run.out, "Esc ends the test") && s.typed) {
            (void)!write(fd, s.typed, std::strlen(s.typed));
            read_until(fd, &run.out, "Last key");
        }
        (void)!write(fd, "\x1b", 1);
    } else if (read_until(fd, &run.out, "any key")) {
        (void)!write(fd, " ", 1);
        if (read_until(fd, &run.out, "ave configuration file"))
            (void)!write(fd, "x", 1);
    }
    read_until(fd, &run.out, nullptr);
    int status = 0;
    uint64_t deadline = now_ms() + WAIT_MS;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now_ms() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    close(fd);
    return run;
}

// The parameters of every SGR (ESC [ ... m) in out that set a colour.
int colour_sgrs(const std::string &out)
{
    int found = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = out.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || out[end] != 'm')
            continue;
        std::string params = out.substr(at + 2, end - at - 2) + ";";
        for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
            int v = std::atoi(params.substr(p, q - p).c_str());
            found += (v >= 30 && v <= 49) || (v >= 90 && v <= 107);
        }
    }
    return found;
}

int count(const std::string &out, const std::string &what)
{
    int n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1))
        n++;
    return n;
}

// REP (ESC [ n b) sent other than in the start-up probe, which asks
// whether it works.
int repeats_outside_probe(const std::string &out)
{
    int reps = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = out.find_first_not_of("0123456789", at + 2);
        reps += end != std::string::npos && out[end] == 'b';
    }
    return reps - count(out, "\x1b[3b\x1b[6n");
}

int bytes_in(const std::string &out, int from, int to)
{
    int n = 0;
    for (unsigned char c : out)
        n += c >= from && c <= to;
    return n;
}

// The line-drawing set is switched out after it was last switched in, and
// again in the give-back (after the drain's status request), which a
// signal in the middle of a frame relies on.
int line_set_left_out(const std::string &out, const char *in, const char *back)
{
    size_t last_in = out.rfind(in), drain = out.rfind("\x1b[5n");
    return (last_in == std::string::npos || out.rfind(back) > last_in) &&
           drain != std::string::npos && out.find("\x0f\x1b(B", drain) != std::string::npos;
}

TEST(TerminalSetups, WhatEachSetUpReceives)
{
    enum Expect {
        REFUSED = 1,    // one line naming TERM, exit status 1, nothing drawn
        COLOURS = 2,    // SGR colour codes; without it: none at all
        UTF8 = 4,       // the frames in UTF-8; without it: no byte above 0x7F
        LATIN1 = 8,     // one byte a character, Latin-1's among them
        REP_FREE = 16,  // no REP but the probe's (terminfo has no rep, and no answer comes)
        G0_SET = 32,    // the line-drawing set as G0, switched out at the end
        SHIFT_SET = 64, // the line-drawing set through SO and SI, switched out at the end
        NO_SET = 128,   // the line-drawing set never switched in
    };
    // clang-format off
    struct Row {
        TermSetup setup;
        int expect;
        const char *must;               // bytes that must appear, or ""
        const char *must_not = nullptr; // bytes that must not appear
    } rows[] = {
        {{"dumb", "dumb", "C.UTF-8", nullptr, 25, ""}, REFUSED, "TERM=dumb"},
        {{"TERM not set", nullptr, "C.UTF-8", nullptr, 25, ""}, REFUSED, "TERM is not set"},
        {{"unknown TERM", "no-such-terminal", "C.UTF-8", nullptr, 25, ""}, REFUSED,
         "TERM=no-such-terminal"},
        {{"dumb, screen test", "dumb", "C.UTF-8", nullptr, 25, "--screen-test"}, REFUSED,
         "TERM=dumb"},
        {{"dumb, key test", "dumb", "C.UTF-8", nullptr, 25, "--keys"}, REFUSED, "TERM=dumb"},
        // Runs of single lines through the line-drawing set, as terminfo says
        // it works in UTF-8 too; the bullets in UTF-8.
        {{"xterm-256color, UTF-8", "xterm-256color", "C.UTF-8", nullptr, 25, ""},
         COLOURS | UTF8 | G0_SET, "\x1b(0lq"},
        // On 100 columns no row is reached by wrapping from the one above.
        {{"43 rows", "xterm-256color", "C.UTF-8", nullptr, 43, "", nullptr, 100},
         COLOURS | UTF8 | G0_SET, "\x1b[43H"}, // the main screen's bottom row
        // No lines count given: a terminal of exactly 24 rows gets the
        // 24-line layout, not the notice that it is too small.
        {{"80 x 24", "xterm-256color", "C.UTF-8", nullptr, 24, ""}, COLOURS | UTF8 | G0_SET,
         "F1 for HELP", "needs a terminal"},
        // The mouse is asked for where the description has kmous, and the
        // give-back switches it off; --no-mouse leaves it to the terminal.
        {{"mouse", "xterm-256color", "C.UTF-8", nullptr, 25, ""}, COLOURS | UTF8 | G0_SET,
         "\x1b[?1006l\x1b[?1000l"},
        {{"--no-mouse", "xterm-256color", "C.UTF-8", nullptr, 25, "--no-mouse"},
         COLOURS | UTF8 | G0_SET, "", "\x1b[?1000h"},
        {{"vt100: no colours", "vt100", "C.UTF-8", nullptr, 25, ""},
         UTF8 | REP_FREE | SHIFT_SET, "\x1b[0;7m"},
        // U8: the set is not honoured in UTF-8 mode.
        {{"linux description, UTF-8", "linux", "C.UTF-8", nullptr, 25, ""},
         COLOURS | UTF8 | REP_FREE | NO_SET, "\xe2\x94\x8c\xe2\x94\x80"},
        {{"NO_COLOR", "xterm-256color", "C.UTF-8", "1", 25, ""}, UTF8, "\x1b[0;7m"},
        {{"NO_COLOR empty", "xterm-256color", "C.UTF-8", "", 25, ""}, COLOURS | UTF8, ""},
        {{"tmux-256color: no rep", "tmux-256color", "C.UTF-8", nullptr, 25, ""},
         COLOURS | UTF8 | REP_FREE | NO_SET, ""},
        {{"C locale", "xterm-256color", "C", nullptr, 25, ""}, COLOURS | G0_SET, "\x1b(0lq"},
        {{"POSIX locale, SO and SI", "tmux-256color", "POSIX", nullptr, 25, ""},
         COLOURS | SHIFT_SET,
         "\x1b)0"},
        {{"Latin-1 screen test", "xterm-256color", "en_US.ISO-8859-1", nullptr, 25,
          "--screen-test"},
         COLOURS | LATIN1 | G0_SET, "\xe9\xf1\xdc\xb7"},
        // Keys typed in the locale's character set: e acute is CP437 0x82.
        {{"Latin-1 key", "xterm-256color", "en_US.ISO-8859-1", nullptr, 25, "--screen-test",
          "\xe9"},
         COLOURS | LATIN1 | G0_SET, "Last key: 0082"},
        {{"UTF-8 key under the C locale", "xterm-256color", "C", nullptr, 25, "--screen-test",
          "\xc3\xa9"},
         COLOURS | G0_SET, "Last key: 0082"},
    };
    // clang-format on
    for (const Row &row : rows) {
        const TermSetup &s = row.setup;
        SCOPED_TRACE(s.name);
        if (!std::strcmp(s.locale, "en_US.ISO-8859-1") && latin1_locales().empty()) {
            std::printf("row \"%s\" skipped: the Latin-1 locale could not be built here "
                        "(localedef and Debian's locales package)\n",
                        s.name);
            continue;
        }
        ProgramRun run = run_program(s);
        const std::string &out = run.out;
        std::string shown = testing::PrintToString(out.substr(0, 400));
        if (*row.must) {
            EXPECT_NE(out.find(row.must), std::string::npos)
                << "lacks " << testing::PrintToString(std::string(row.must)) << " in " << shown;
        }
        if (row.must_not) {
            EXPECT_EQ(out.find(row.must_not), std::string::npos)
                << "has " << testing::PrintToString(std::string(row.must_not));
        }
        if (row.expect & REFUSED) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(count(out, "\n"), 1) << shown;
            EXPECT_EQ(out.find('\x1b'), std::string::npos) << "sent controls: " << shown;
            EXPECT_EQ(out.rfind("mrvncfg: ", 0), 0u) << shown;
            continue;
        }
        EXPECT_EQ(run.status, 0) << shown;
        EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos) << shown;
        if (row.expect & COLOURS) {
            EXPECT_GT(colour_sgrs(out), 0);
        } else {
            EXPECT_EQ(colour_sgrs(out), 0);
        }
        if (!(row.expect & UTF8)) {
            EXPECT_EQ(count(out, "\xe2"), 0) << "UTF-8 frames or bullets";
        }
        if (!(row.expect & (UTF8 | LATIN1))) {
            EXPECT_EQ(bytes_in(out, 0x80, 0xFF), 0) << "bytes above 0x7F";
        }
        if (row.expect & LATIN1) {
            EXPECT_EQ(bytes_in(out, 0x80, 0x9F), 0) << "C1 controls";
        }
        if (row.expect & REP_FREE) {
            EXPECT_EQ(repeats_outside_probe(out), 0);
        }
        if (row.expect & G0_SET) {
            EXPECT_GT(count(out, "\x1b(0"), 0);
            EXPECT_TRUE(line_set_left_out(out, "\x1b(0", "\x1b(B"));
        }
        if (row.expect & SHIFT_SET) {
            EXPECT_GT(count(out, "\x0e"), 0);
            EXPECT_TRUE(line_set_left_out(out, "\x0e", "\x0f"));
        }
        if (row.expect & NO_SET) {
            EXPECT_EQ(count(out, "\x0e") + count(out, "\x1b(0"), 0);
        }
    }
    if (!latin1_locales().empty())
        std::system(("rm -rf '" + latin1_locales() + "'").c_str());
}

} // namespace
