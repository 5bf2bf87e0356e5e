#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "scratch_files.h"
#include "toolkit/alerts.h"

namespace {

std::string loaded; // names handed to the loader, comma-separated

int record_load(const char *name)
{
    loaded += (loaded.empty() ? "" : ",") + std::string(name);
    return std::strncmp(name, "BAD", 3) != 0;
}

// Values no option produces, so "unchanged" shows.
constexpr int UNSET = -1;
constexpr uint8_t START_LETTER = 9, START_COLOR = 9;
constexpr uint16_t START_LINES = 99, START_MASK = 0x18, START_FLASHING = 7;

struct Case {
    const char *text;
    int from_environment;
    int valid;
    int letter, lines, color, mask, flashing; // UNSET = the starting value
    const char *loads;
    int alerts; // kind-8 alerts sounded by the parser itself
};

void check(const Case &c)
{
    SCOPED_TRACE(std::string("text \"") + c.text +
                 (c.from_environment ? "\" (environment)" : "\""));
    frontend_use_headless();
    headless_reset();
    display_letter = START_LETTER;
    requested_lines = START_LINES;
    color_choice = START_COLOR;
    tone_mask = START_MASK; // lets kind 8 sound and is no -Xa result
    flashing_allowed = START_FLASHING;
    loaded.clear();
    options_load_hook = record_load;

    std::string text = c.text;
    EXPECT_EQ(parse_options(text.data(), c.from_environment), c.valid);

    EXPECT_EQ(display_letter, c.letter == UNSET ? START_LETTER : c.letter);
    EXPECT_EQ(requested_lines, c.lines == UNSET ? START_LINES : c.lines);
    EXPECT_EQ(color_choice, c.color == UNSET ? START_COLOR : c.color);
    EXPECT_EQ(tone_mask, c.mask == UNSET ? START_MASK : c.mask);
    EXPECT_EQ(flashing_allowed, c.flashing == UNSET ? START_FLASHING : c.flashing);
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(headless_tones().size(), size_t(6 * c.alerts)); // six tones per kind-8 alert

    options_load_hook = nullptr;
    tone_mask = 7;
}

constexpr int U = UNSET;

TEST(Options, EnvironmentVariable)
{
    // clang-format off
    const Case cases[] = {
        // text                  env valid letter lines color mask flash loads alerts
        {"*.* -Vc",               1, 0, U, U,  U, U,  U, "", 1},   // never reaches -Vc
        {"MYFILES -Vm43 -Xa0",    1, 1, 2, 43, U, 8,  U, "", 0},   // file names ignored
        {"MYFILES -Vm43 -Xa0",    0, 1, 2, 43, U, 8,  U, "MYFILES", 0},
        {"-X Vc",                 1, 1, U, U,  U, U,  U, "", 0},   // the space belongs to -X
        {"/Vc /Cg",               1, 1, 3, 0,  3, U,  U, "", 0},
    };
    // clang-format on
    for (const Case &c : cases)
        check(c);
}

TEST(Options, DisplayAndLines)
{
    // clang-format off
    const Case cases[] = {
        {"-Vc43",    0, 1, 3, 43, U, U, U, "", 0},
        {"-V43c",    0, 1, 3, 43, U, U, U, "", 0},
        {"-V5b",     0, 1, 0, 5,  U, U, U, "", 0},   // the b is the number's second character
        {"-V",       0, 1, 0, 0,  U, U, U, "", 0},   // resets an earlier -V
        {"-Vb -V",   0, 1, 0, 0,  U, U, U, "", 0},
        {"-Ve",      0, 1, 3, 0,  U, U, U, "", 0},
        {"-Vv",      0, 1, 3, 0,  U, U, U, "", 0},
        {"-vB",      0, 1, 1, 0,  U, U, U, "", 0},
        {"-VmS",     0, 1, 4, 0,  U, U, U, "", 0},   // a later letter replaces an earlier one
        {"-Vx24",    0, 1, 0, 24, U, U, U, "", 0},   // other letters are passed over
        {"-V50",     0, 1, 0, 50, U, U, U, "", 0},
        {"-V5 -Cm",  0, 1, 0, 5,  1, U, U, "", 0},   // the space is the number's second character
        {"-V5",      0, 1, 0, 5,  U, U, U, "", 0},   // a number at the end of the text
        {"-V4343",   0, 1, 0, 4343, U, U, U, "", 0},
        {"-Vc.",     0, 0, 3, 0,  U, U, U, "", 0},
    };
    // clang-format on
    for (const Case &c : cases)
        check(c);
}

TEST(Options, ColoursAndChaining)
{
    // clang-format off
    const Case cases[] = {
        {"-Cm",          0, 1, U, U, 1, U, U, "", 0},
        {"-CG",          0, 1, U, U, 3, U, U, "", 0},
        {"-cu",          0, 1, U, U, 4, U, U, "", 0},
        {"-Cx",          0, 0, U, U, U, U, U, "", 0},
        {"-C",           0, 1, U, U, U, U, U, "", 0},   // nothing taken at the end
        {"-C -Vb",       0, 1, 1, 0, U, U, U, "", 0},
        {"-Cm -Cg",      0, 1, U, U, 3, U, U, "", 0},   // the last one wins
        {"-Vc/Cm",       0, 0, 3, 0, U, U, U, "", 0},   // -Vc has taken effect already
        {"-Vc -Cm",      0, 1, 3, 0, 1, U, U, "", 0},
        {"-Vc-Cm",       0, 1, 3, 0, 1, U, U, "", 0},
        {"-Vc43-Cm",     0, 1, 3, 43, 1, U, U, "", 0},
        {"-Vb   -Cc   ", 0, 1, 1, 0, 2, U, U, "", 0},
        {"-Vb -Z -Cm",   0, 0, 1, 0, U, U, U, "", 0},   // the rest is not parsed
    };
    // clang-format on
    for (const Case &c : cases)
        check(c);
}

TEST(Options, AlertsFlashingAndShellOptions)
{
    // clang-format off
    const Case cases[] = {
        {"-Xa7",           0, 1, U, U, U, 15, U, "", 0},  // an explicit -Xa lets kind 8 sound
        {"-Xa",            0, 1, U, U, U, 15, U, "", 0},
        {"-XaF",           0, 1, U, U, U, 15, 1, "", 0},
        {"-XA3",           0, 1, U, U, U, 11, U, "", 0},
        {"-XqFa2f",        0, 1, U, U, U, 10, 0, "", 0},  // other letters are passed over
        {"-Xa -Xf",        0, 1, U, U, U, 15, 0, "", 0},
        {"-X-Vc",          0, 1, U, U, U, U,  U, "", 0},  // the "-" is taken by -X
        {"-X",             0, 1, U, U, U, U,  U, "", 0},
        {"-F3 -S2 -Macdp", 0, 1, U, U, U, U,  U, "", 0},
        {"-f1 -s0 -m",     0, 1, U, U, U, U,  U, "", 0},
        {"-Macdp-Vb",      0, 1, 1, 0, U, U,  U, "", 0},
        {"-F33",           0, 0, U, U, U, U,  U, "", 0},  // one character only
        {"-Z",             0, 0, U, U, U, U,  U, "", 0},
        {"-",              0, 0, U, U, U, U,  U, "", 0},
    };
    // clang-format on
    for (const Case &c : cases)
        check(c);
}

TEST(Options, FileNames)
{
    // clang-format off
    const Case cases[] = {
        {"MRVN",           0, 1, U, U, U, U, U, "MRVN", 0},
        {"@MRVN",          0, 1, U, U, U, U, U, "MRVN", 0},
        {"-0MRVN",         0, 1, U, U, U, U, U, "MRVN", 0},
        {"/0MRVN -Vb",     0, 1, 1, 0, U, U, U, "MRVN", 0},
        {"-0",             0, 1, U, U, U, U, U, "", 0},
        {"C:\\CFG\\A.CFG B", 0, 1, U, U, U, U, U, "C:\\CFG\\A.CFG,B", 0},
        {"MRVN-Vc",        0, 1, U, U, U, U, U, "MRVN-Vc", 0},   // a name runs to a space
        // a failed load alerts, parsing goes on
        {"BAD1 GOOD -Cm",  0, 1, U, U, 1, U, U, "BAD1,GOOD", 1},
        {"\\CFG\\A",       0, 0, U, U, U, U, U, "", 1},
        {".\\A -Vb",       0, 0, U, U, U, U, U, "", 1},          // skipped up to the "-"
        {"@",              0, 0, U, U, U, U, U, "", 1},
        {"@ MRVN",         0, 1, U, U, U, U, U, "MRVN", 1},      // spaces skipped after the alert
        {"@*x -Vb",        0, 0, U, U, U, U, U, "", 1},
    };
    // clang-format on
    for (const Case &c : cases)
        check(c);
}

// Paths as a Linux user types them. Only "./", "../" and "~/" make a path
// of a word that does not begin with a letter or digit: ".\A" stays bad.
TEST(Options, PathsAsTyped)
{
    const char *home = getenv("HOME");
    std::string saved_home = home ? home : "";
    setenv("HOME", "/home/me", 1);
    // clang-format off
    const Case cases[] = {
        {"./setup.cfg",          0, 1, U, U, U, U, U, "./setup.cfg", 0},
        {"../cfg/SETUP.CFG -Vb", 0, 1, 1, 0, U, U, U, "../cfg/SETUP.CFG", 0},
        {"~/SETUP",              0, 1, U, U, U, U, U, "/home/me/SETUP", 0},
        {"-Cm ./A ../B",         0, 1, U, U, 1, U, U, "./A,../B", 0},
        {"@./A",                 0, 1, U, U, U, U, U, "./A", 0},
        {"-0../A",               0, 1, U, U, U, U, U, "../A", 0},
        {"@/no/such/A",          0, 1, U, U, U, U, U, "/no/such/A", 0}, // "@" says a name follows
        {"./BAD",                0, 1, U, U, U, U, U, "./BAD", 0},
        {"./A -Vc",              1, 1, 3, 0, U, U, U, "", 0},   // ignored in the environment
        {"~SETUP",               0, 0, U, U, U, U, U, "", 1},
        {"~",                    0, 0, U, U, U, U, U, "", 1},
        {".",                    0, 0, U, U, U, U, U, "", 1},
        {"/no/such/file",        0, 0, U, U, U, U, U, "", 0},   // an option letter n
    };
    // clang-format on
    for (const Case &c : cases)
        check(c);
    unsetenv("HOME");
    check({"~/SETUP", 0, 1, U, U, U, U, U, "~/SETUP", 0}); // no HOME: the name as it is
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
}

// A word beginning with "/" is a file name where that file exists, with or
// without ".CFG"; otherwise it is options, as it always was.
TEST(Options, SlashWordsThatNameFiles)
{
    std::filesystem::path start, dir;
    ASSERT_TRUE(enter_scratch_directory("options", &start, &dir));
    spill(dir / "SETUP.CFG", "");
    spill(dir / "PLAIN", "");
    std::filesystem::create_directory(dir / "CFGDIR");
    const std::string d = dir.string();
    // clang-format off
    struct Row {
        std::string text;
        int valid, letter, color;
        std::string loads;
    } rows[] = {
        {d + "/SETUP", 1, U, U, d + "/SETUP"},         // .CFG added
        {d + "/setup", 1, U, U, d + "/setup"},         // any letter case, as on DOS
        {d + "/PLAIN", 1, U, U, d + "/PLAIN"},         // as it is
        {d + "/SETUP.CFG -Cg", 1, U, 3, d + "/SETUP.CFG"},
        {"-Vc " + d + "/PLAIN", 1, 3, U, d + "/PLAIN"},
        {d + "/NOSUCH", 0, U, U, ""},                   // read as options: /t is none
        {d + "/CFGDIR", 0, U, U, ""},                   // a directory is no file
    };
    // clang-format on
    for (const Row &r : rows) {
        int lines = r.letter == U ? U : 0; // -V resets the line count
        check({r.text.c_str(), 0, r.valid, r.letter, lines, r.color, U, U, r.loads.c_str(), 0});
    }
    leave_scratch_directory(start, dir);
}

// The command line as main hands it over: "--" ends the options, and every
// later argument is a file name taken as it is; long options are passed over.
TEST(Options, ArgumentsAndTheEndOfOptions)
{
    struct Row {
        const char *what;
        std::vector<const char *> args;
        const char *loads;
        int letter, color, alerts;
    } rows[] = {
        {"options, then names", {"-Vb", "--", "-Cm", "@X", "~/A", "--"}, "-Cm,@X,~/A,--", 1, U, 0},
        {"a name before and after", {"ONE", "--", "TWO"}, "ONE,TWO", U, U, 0},
        {"empty arguments name nothing", {"--", "", "A"}, "A", U, U, 0},
        {"a failed load alerts", {"--", "BAD"}, "BAD", U, U, 1},
        {"long options are passed over", {"--no-mouse", "-Cg"}, "", U, 3, 0},
        {"a bad option alerts, the next goes on", {"-Z", "-Cg", "--", "A"}, "A", U, 3, 1},
        {"no end", {"-Cm"}, "", U, 1, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        frontend_use_headless();
        headless_reset();
        display_letter = START_LETTER;
        color_choice = START_COLOR;
        tone_mask = START_MASK;
        loaded.clear();
        options_load_hook = record_load;
        std::vector<std::string> texts = {"mrvncfg"};
        texts.insert(texts.end(), r.args.begin(), r.args.end());
        std::vector<char *> argv;
        for (std::string &t : texts)
            argv.push_back(t.data());
        parse_arguments((int)argv.size(), argv.data());
        EXPECT_EQ(loaded, r.loads);
        EXPECT_EQ(display_letter, r.letter == UNSET ? START_LETTER : r.letter);
        EXPECT_EQ(color_choice, r.color == UNSET ? START_COLOR : r.color);
        EXPECT_EQ(headless_tones().size(), size_t(6 * r.alerts));
        options_load_hook = nullptr;
        tone_mask = 7;
    }
}

TEST(Options, FileNameBecomesAStringOfItsOwn)
{
    char text[] = "ONE TWO";
    loaded.clear();
    options_load_hook = record_load;
    EXPECT_EQ(parse_options(text, 0), 1);
    options_load_hook = nullptr;
    EXPECT_STREQ(text, "ONE");
    EXPECT_STREQ(text + 4, "TWO");
    EXPECT_EQ(loaded, "ONE,TWO");
}

} // namespace
