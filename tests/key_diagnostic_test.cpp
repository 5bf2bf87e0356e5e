// The key test screen (--keys) on the headless machine, its key names, and
// the long options --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/headless.h"
#include "shell/key_diagnostic.h"
#include "shell/program_info.h"

namespace {

// The raw bytes are noted first, then pairs are pushed as the headless machine's key script. Each
// key read adds one line. A single Esc is logged like any other key, and only two Esc in a row end
// the loop.
TEST(KeyDiagnostic, ShowsBytesBiosPairShiftStateAndKeyCode)
{
    frontend_use_headless();
    headless_reset();
    const char ctrl_left[] = "\x1b[1;5D";
    // The noted bytes belong to the next key, so row 3 shows them in caret form; sizeof minus 1
    // drops the terminating NUL.
    key_diagnostic_note_bytes((const uint8_t *)ctrl_left, sizeof ctrl_left - 1);
    headless_push_key(0x7300, SHIFT_CTRL);
    headless_push_key(0x011B, 0); // one Esc does not end it
    headless_push_key(0x1E61, 0);
    headless_push_key(0x011B, 0);
    headless_push_key(0x011B, 0);
    key_diagnostic_loop();
    // The script being used up shows that the loop read every pushed key before ending.
    EXPECT_EQ(headless_script_left(), 0u);

    // Each part only has to appear somewhere in its row's line; the order within the line is not
    // checked.
    struct Row {
        int row;
        std::vector<std::string> parts;
    } rows[] = {
        {0, {"Esc twice ends"}},
        {3, {"^[[1;5D", "7300", "Ctrl", "0x034B", "843", "Shift+Left"}},
        {4, {"011B", "0x001B", "27", "Esc"}},
        {5, {"1E61", "0x0061", "97", "'a'"}},
        {7, {"011B", "Esc"}},
    };
    for (const Row &r : rows) {
        std::string line = headless_screen_line(r.row);
        for (const std::string &part : r.parts)
            EXPECT_NE(line.find(part), std::string::npos) << "row " << r.row << ": " << line;
    }
}

// A mouse event says what happened where, counting cells from 1 as the
// terminal does.
TEST(KeyDiagnostic, NamesMouseEvents)
{
    frontend_use_headless();
    headless_reset();
    // A right click logs two lines, press and release, and the release is shown as "right up".
    // Cells are given from 0 in the script and shown from 1, so 12,3 appears as 13,4. Every mouse
    // line carries the pair FE00.
    ASSERT_TRUE(headless_push_keys("<RightClick 12,3><WheelDown 0,24><Esc><Esc>"));
    key_diagnostic_loop();
    EXPECT_EQ(headless_script_left(), 0u);
    const struct {
        int row;
        const char *name;
    } rows[] = {{3, "right 13,4"}, {4, "right up 13,4"}, {5, "wheel down 1,25"}};
    for (const auto &r : rows) {
        std::string line = headless_screen_line(r.row);
        EXPECT_NE(line.find("FE00"), std::string::npos) << line;
        EXPECT_NE(line.find(r.name), std::string::npos) << line;
    }
}

// The 43 logged keys do not fit the screen. The title stays on row 0 and older lines scroll away,
// so the last three keys, 'a', Esc and Esc, end on rows 22, 23 and 24.
TEST(KeyDiagnostic, LongListScrolls)
{
    frontend_use_headless();
    headless_reset();
    for (int i = 0; i < 40; i++)
        headless_push_key(0x3B00, 0); // F1
    headless_push_key(0x1E61, 0);
    headless_push_key(0x011B, 0);
    headless_push_key(0x011B, 0);
    key_diagnostic_loop();
    EXPECT_NE(headless_screen_line(0).find("key test"), std::string::npos);
    EXPECT_NE(headless_screen_line(22).find("'a'"), std::string::npos);
    EXPECT_NE(headless_screen_line(24).find("Esc"), std::string::npos);
}

TEST(KeyDiagnostic, KeyNames)
{
    struct {
        KeyCode code;
        const char *name;
    } cases[] = {
        {0x0348, "Shift+Up"},     {0x0820, "Alt+Space"}, {0x012D, "Alt+X"},
        {0x0101, "Keypad Enter"}, {0x0080, "Ctrl+H"},    {0x0003, "Ctrl+C"},
        {0x0061, "'a'"},          {0x0185, "F11"},       {0x010F, "Shift+Tab"},
        {0x0204, "Shift+Ctrl+D"}, {0x0090, "char 0x90"}, {0x0420, "Ctrl+Space"},
        {0x0176, "Ctrl+PgDn"},    {0x0178, "Alt+1"},     {0x020D, "Shift+Enter"},
    };
    for (const auto &c : cases) {
        char name[32];
        // The name is written into a 32-byte buffer. A code with no name of its own, such as
        // 0x0090, is shown as "char 0x90".
        key_code_name(c.code, name, sizeof name);
        EXPECT_STREQ(name, c.name) << std::hex << c.code;
    }
}

// This builds the char** that handle_program_info takes and captures standard output around the
// call. It returns whether the arguments were handled; the exit status goes to *code.
int run_info(std::vector<const char *> args, std::string *out, int *code)
{
    std::vector<char *> argv;
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    testing::internal::CaptureStdout();
    int handled = handle_program_info((int)argv.size(), argv.data(), code);
    *out = testing::internal::GetCapturedStdout();
    return handled;
}

TEST(ProgramInfo, HelpAndVersionLeaveOtherArgumentsAlone)
{
    std::string out;
    int code = -1;
    EXPECT_EQ(run_info({"mrvncfg", "--version"}, &out, &code), 1);
    EXPECT_EQ(out, "MRVNCFG 1.1\n");
    EXPECT_EQ(code, 0);

    // --help is found even after another option and wins over a later --version. rfind with
    // position 0 checks that the output starts with the usage line.
    EXPECT_EQ(run_info({"mrvncfg", "-Vc43", "--help", "--version"}, &out, &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.rfind("Usage: MRVNCFG [d:][path]cfgname[.cfg] -V[b m s c e v][25 43 50] "
                        "-C[m c g u]\n",
                        0),
              0u);
    for (const char *option :
         {"-Vb",        "-Vm",    "-Vs",      "-Vc",     "-V25",    "-Cm",    "-Cc",
          "-Cg",        "-Cu",    "-Xa#",     "-XF",     "KQW",     "./",     "../",
          "~/",         "  --  ", "--dump",   "--build", "--check", "--keys", "--screen-test",
          "--no-mouse", "--help", "--version"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    // The width of each line is measured between newline characters, without the newline itself.
    size_t widest = 0;
    for (size_t at = 0, next; at < out.size(); at = next + 1) {
        next = out.find('\n', at);
        widest = std::max(widest, next - at);
    }
    EXPECT_LE(widest, 79u) << "--help must fit an 80-column terminal";

    // out is overwritten with the captured output, which must be empty. code must stay at -1,
    // which shows that the status is set only when an argument is handled.
    out = "untouched";
    code = -1;
    for (const char *arg : {"-Vc", "--helpme", "-", "--", "@MRVN", "/?"}) {
        EXPECT_EQ(run_info({"mrvncfg", arg}, &out, &code), 0) << arg;
        EXPECT_EQ(out, "") << arg;
        EXPECT_EQ(code, -1) << arg;
    }
    // After "--", "--help" is an operand, not an option.
    EXPECT_EQ(run_info({"mrvncfg", "--", "--help"}, &out, &code), 0); // a file name
}

// A long option the program does not know ends it with the usage lines on
// standard error and status 2 before anything else happens; "--" ends the
// options, and the operands of the text commands are theirs alone.
TEST(ProgramInfo, UnknownLongOptionsAreUsageErrors)
{
    struct Row {
        std::vector<const char *> args;
        const char *error; // the first line on standard error; null: accepted
    } rows[] = {
        {{"--dumb"}, "mrvncfg: unknown option --dumb"},
        {{"-Vc", "SETUP", "--frobnicate"}, "mrvncfg: unknown option --frobnicate"},
        {{"--help", "--helpme"}, "mrvncfg: unknown option --helpme"},
        {{"--Vc"}, "mrvncfg: unknown option --Vc"},
        {{"-Vc", "--screen-test"}, "mrvncfg: --screen-test must be the first argument"},
        {{"--screen-test"}, nullptr},
        {{"--no-mouse", "--keys", "--help", "--version", "-Vc"}, nullptr},
        {{"--", "--dumb"}, nullptr},         // a file name
        {{"--dump", "--odd-name"}, nullptr}, // the operand of --dump
        {{"--build", "-", "--out"}, nullptr},
        {{"-", "--"}, nullptr},
    };
    for (const Row &r : rows) {
        // The program name is put in front of the row's arguments, and the same command line is
        // built as text for the failure trace.
        std::vector<char *> argv = {const_cast<char *>("mrvncfg")};
        std::string shown = "mrvncfg";
        for (const char *a : r.args) {
            argv.push_back(const_cast<char *>(a));
            shown += std::string(" ") + a;
        }
        SCOPED_TRACE(shown);
        int code = -1;
        testing::internal::CaptureStderr();
        // When refused, the function gives 1, sets the status to 2, and writes the error line
        // followed by the usage lines.
        int refused = refuse_unknown_long_options((int)argv.size(), argv.data(), &code);
        std::string err = testing::internal::GetCapturedStderr();
        if (!r.error) {
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(code, -1);
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(code, 2);
        // The error must be the first line, and the usage must begin on the line right after it.
        EXPECT_EQ(err.rfind(std::string(r.error) + "\nUsage: MRVNCFG ", 0), 0u) << err;
    }
}

} // namespace
