// The text form of a configuration: dump and build give back every byte,
// bad text is refused with its line and writes nothing, and the checker
// names the record and offset of what the editor would mend or refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bindings/keystroke_names.h"
#include "config/config.h"
#include "config/config_check.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "config/text_form_names.h"
#include "config/text_form_read.h"
#include "config/text_form_write.h"
#include "platform/dos_files.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "scratch_files.h"
#include "shell/status.h"
#include "shell/text_commands.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> reports; // what report_error was asked to show

// What `write` writes to a stream, as a string.
template <typename Write>
std::string text_of(Write write)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    write(out);
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

// The configuration in memory as text.
std::string dump_text()
{
    return text_of([](FILE *out) { EXPECT_EQ(write_text_form(out), 1); });
}

// The file the writer makes of the configuration in memory.
std::string saved_bytes(const char *name)
{
    EXPECT_EQ(save_config(name), 1);
    return slurp(name);
}

void fresh_program()
{
    free_lists();
    memset(&config, 0, sizeof config);
    memset(quick_lines, 0, sizeof quick_lines);
    set_defaults();
}

class TextForm : public ::testing::Test {
protected:
    fs::path home;
    fs::path directory;

    void SetUp() override
    {
        ASSERT_TRUE(enter_scratch_directory("texttest", &home, &directory));
        reports.clear();
        report_error_hook = [](int, const char *text) { reports.push_back(text); };
        tone_mask = 0;
        status_hold_count = 1;
        fresh_program();
    }
    void TearDown() override
    {
        free_lists();
        report_error_hook = nullptr;
        leave_scratch_directory(home, directory);
    }

    // Dump, build from the dump, save: must give `expected` byte for byte.
    void expect_round_trip(const std::string &expected)
    {
        std::string text = dump_text();
        TextFormError error;
        ASSERT_EQ(read_text_form(text.data(), text.size(), &error), 1)
            << "line " << error.line << ": " << error.text;
        EXPECT_EQ(saved_bytes("BUILT.CFG"), expected);
        for (unsigned char c : text)
            ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << (int)c;
    }
};

TEST_F(TextForm, DefaultFileComesBackByteForByte)
{
    std::string file =
        slurp(fs::path(MRVN_SOURCE_DIR) / "fuzz/corpus/config_load_fuzz/default.cfg");
    expect_round_trip(file);
    std::string text = dump_text();
    // Names, not numbers, where the tables have them.
    EXPECT_NE(text.find("    key \"Ctrl SPACE\"\n"), std::string::npos);
    EXPECT_NE(text.find("    key 0xD\n"), std::string::npos); // Enter has no row
    EXPECT_NE(text.find("default-command \"view.exe \\4f -xI\"\n"), std::string::npos);
    EXPECT_NE(text.find("help \" ---\\tCTRL-SPACE\\tSelect/deselect all files\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("banner \"The Quarvel Hennick \"\n"), std::string::npos);
}

// Every kind of record edited, and every corner the format has: bytes
// behind NULs, fields at their full size, every byte value in a text, an
// absent LineList, keystrokes of every row and without a row, every flag
// bit, quick lines with leftovers behind the block's end.
void edit_every_record()
{
    memset(config.startup_args, 'S', 67);
    config.default_command_flags = 0xFFFFFFFF;
    strcpy(config.default_command, "\"quoted\" \\ back\x7F\x80\xFF");
    strcpy(config.sort_labels[1], "Date"); // "name" stays behind the NUL
    memset(config.sort_formats[7], 'f', 29);
    memset(config.display_labels[2] + 20, 0x04, 10); // to the slot's last byte
    for (int i = 0; i < 42; i++)
        config.color_tables[i / 14][i % 14] = (uint8_t)(i * 37);
    strcpy(config.banner, "12345678901234567890123456789012");
    strcpy(config.overrides->program_name, "123456789012");
    config.overrides->flags = 0xFFFC0000; // only bits no flag uses
    static const char quick[] = "adir\0\0b\0\0cone\0two\0\0\0old\0junk";
    memcpy(quick_lines, quick, sizeof quick - 1);
    quick_lines[QUICK_LINES_SIZE - 1] = 'z';

    KeyBinding *first = config.bindings;
    far_free(first->command_set);
    first->command_set = nullptr;
    std::string all_bytes;
    for (int c = 1; c < 256; c++)
        all_bytes += (char)c;
    near_free(first->label);
    copy_text(&first->label, SHAPE_STRING, all_bytes.c_str());
    first->flags = 0x3FFFF;
    KeyBinding **tail = &first;
    while (*tail)
        tail = &(*tail)->next;
    std::vector<KeyCode> codes;
    for (const KeyedEntry &row : keystroke_names)
        codes.push_back(row.key);
    for (KeyCode unnamed : {0x0, 0xD, 0x843, 0xFFFC})
        codes.push_back(unnamed);
    for (KeyCode code : codes) {
        KeyBinding *node = new_binding();
        node->keystroke = code;
        copy_text(&node->label, SHAPE_STRING, "");
        copy_text(&node->matchlist, SHAPE_STRING, "*.A *.B");
        copy_text_far(&node->command_set, SHAPE_LINE_LIST, "one\0 \0three\0");
        append_binding(&tail, node);
        config.binding_count++;
    }
}

TEST_F(TextForm, EveryKindOfRecordEditedComesBack)
{
    edit_every_record();
    expect_round_trip(saved_bytes("RICH.CFG"));
    std::string text = dump_text();
    EXPECT_NE(text.find("sort-label 2 \"Date\\0name\"\n"), std::string::npos);
    EXPECT_NE(text.find("quick \"b\" \"\"\n"), std::string::npos);
    EXPECT_NE(text.find("quick \"c\" \"one\" \"two\"\n"), std::string::npos);
    EXPECT_NE(text.find("quick-rest \"\\0old\\0junk"), std::string::npos);
    EXPECT_NE(text.find("override \"123456789012\" 0xFFFC0000\n"), std::string::npos);
    EXPECT_NE(text.find("    key 0x843\n"), std::string::npos);
}

// Whatever loads from the load fuzzer's corpus dumps and builds to what a
// save of it gives.
TEST_F(TextForm, LoadCorpusFilesComeBackAsTheEditorSavesThem)
{
    int loaded = 0;
    for (const auto &entry :
         fs::directory_iterator(fs::path(MRVN_SOURCE_DIR) / "fuzz/corpus/config_load_fuzz")) {
        SCOPED_TRACE(entry.path().filename().string());
        fresh_program();
        if (!load_config(entry.path().c_str()))
            continue;
        loaded++;
        expect_round_trip(saved_bytes("SAVED.CFG"));
    }
    EXPECT_GE(loaded, 4);
}

TEST_F(TextForm, OneChangedBindingFlagIsOneChangedLine)
{
    std::string before = dump_text();
    config.bindings->next->next->next->next->flags ^= 0x200; // pause after each command
    std::string after = dump_text();
    auto lines = [](const std::string &text) {
        std::multiset<std::string> set;
        size_t at = 0;
        for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            set.insert(text.substr(at, nl - at));
        return set;
    };
    std::multiset<std::string> a = lines(before), b = lines(after);
    std::vector<std::string> only_before, only_after;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_before));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_after));
    EXPECT_EQ(only_before.size(), 1u);
    EXPECT_EQ(only_after.size(), 1u);
}

TEST(TextFormNames, FlagWords)
{
    struct Case {
        const char *word;
        int known;
        FlagWord bits;
    };
    // clang-format off
    const Case cases[] = {
        {"switch_screen=switch-dont-save", 1, 0x800},
        {"display_data=Use-KQW-errorlevel", 1, 0x10000}, // the value in any case
        {"pause=never", 1, 0},                          // a value without a bit
        {"on_error=pause", 1, 0x1000},
        {"0x40000", 1, 0x40000},
        {"12", 1, 12},
        {"0xFFFFFFFF", 1, 0xFFFFFFFF},
        {"pause=sometimes", 0, 0},
        {"Pause=never", 0, 0}, // flag names as written
        {"yes", 0, 0},
        {"0x", 0, 0},
        {"-1", 0, 0},
        {"0x100000000", 0, 0},
        {"7up", 0, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        FlagWord bits = 0xABCD;
        EXPECT_EQ(read_flag_word(c.word, &bits), c.known);
        if (c.known) {
            EXPECT_EQ(bits, c.bits);
        }
    }
}

// A small but complete text, and the faults that the reader must refuse.
TEST_F(TextForm, BadTextIsRefusedWithItsLine)
{
    const std::string good = dump_text();
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    auto line_of = [&](const std::string &text, const std::string &what) {
        return (long)std::count(text.begin(), text.begin() + (long)text.find(what), '\n') + 1;
    };
    const std::string long_label(30, 'L');
    const std::string big_help = "    help \"" + std::string(6000, 'h') + "\"\n";
    struct Case {
        const char *what;
        std::string text;
        std::string at;      // the line that must be named (its text)
        const char *message; // part of the message
    };
    // clang-format off
    const Case cases[] = {
        {"unknown field", replaced("banner ", "baner "), "baner ", "unknown setting baner"},
        {"bad escape", replaced("\"xn\"", "\"x\\qn\""), "\"x\\qn\"", "bad escape \\q"},
        {"short \\x", replaced("\"xn\"", "\"x\\x4\""), "\"x\\x4\"", "two hexadecimal digits"},
        {"sort label over its slot", replaced("\"Date-name\"", '"' + long_label + '"'), long_label,
         "sort-label 2 over its size"},
        {"banner over its size",
         replaced("\"The Quarvel Hennick \"", '"' + std::string(33, 'b') + '"'),
         std::string(33, 'b'), "banner over its size"},
        {"program name over its size", replaced("\"cls\"", "\"1234567890123\""), "1234567890123",
         "program name over its size"},
        {"binding without its end", replaced("end\nbanner", "banner"), "banner",
         "has no end"},
        {"truncated text", good.substr(0, good.find('\n', good.size() / 2) + 1), "",
         "the text ends"},
        {"binary junk", replaced("colors gray", std::string("\x89PNG\x00\x1A", 6)), "PNG",
         "byte 0x89 is not plain text"},
        {"unclosed quote", replaced("\"xn\"", "\"xn"), "\"xn\n", "not closed"},
        {"setting given twice", replaced("banner ", "sort-format 1 \"a\"\nbanner "),
         "sort-format 1 \"a\"\nbanner", "given twice (first on line 13)"},
        {"empty command line", replaced("command \"sel @ *.*\"", "command \"\""), "command \"\"",
         "cannot be empty"},
        {"unknown keystroke name", replaced("\"Ctrl SPACE\"", "\"Ctrl SPACEBAR\""), "SPACEBAR",
         "no keystroke is named"},
        {"unknown flag word", replaced("flags 0\n", "flags 0 sometimes\n"), "sometimes",
         "unknown flag value sometimes"},
        {"colour table short of a region", replaced(" N=70\ncolors color", "\ncolors color"),
         "colors bw", "lacks region N"},
        {"\\0 in a label", replaced("\"Select all entries\"", "\"Sel\\0ect\""), "Sel\\0ect",
         "cannot hold \\0"},
        {"key outside a binding", replaced("banner ", "key 0x1\nbanner "), "key 0x1",
         "belongs between"},
        {"binding too big for a record",
         replaced("end\nbanner", big_help + big_help + "end\nbanner"),
         big_help + "end\nbanner", "more than one record's 11097 bytes"},
        {"empty text", "", "", "without its startup-args line"},
        // Words in messages as the text writes them: no control byte reaches the terminal.
        {"escapes after a setting", replaced("\"The Quarvel Hennick \"", "\"x\" \"\\x1B[2J\\t\""),
         "\"x\"", "more on the line than expected: \"\\x1B[2J\\x09\""},
        {"escapes as a key name", replaced("\"Ctrl SPACE\"", "\"\\x9B31m\\\"\""), "\\x9B31m",
         "no keystroke is named \"\\x9B31m\\\"\""},
        {"escapes as a flag", replaced("flags 0\n", "flags \"\\x07\"\n"), "\\x07",
         "unknown flag value \"\\x07\""},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextFormError error;
        ASSERT_EQ(read_text_form(c.text.data(), c.text.size(), &error), 0);
        EXPECT_NE(std::string(error.text).find(c.message), std::string::npos) << error.text;
        for (const char *byte = error.text; *byte; byte++)
            EXPECT_TRUE(*byte >= 0x20 && *byte < 0x7F) << "byte " << (int)(unsigned char)*byte;
        long last_line = std::max(1L, (long)std::count(c.text.begin(), c.text.end(), '\n'));
        EXPECT_EQ(error.line, c.at.empty() ? last_line : line_of(c.text, c.at)) << error.text;
    }
}

// What a person may write beyond what the writer makes: CR LF line ends,
// comments, any indentation, numbers for named keys, values without a bit.
TEST_F(TextForm, HandWrittenTextReads)
{
    std::string text = dump_text();
    auto swap = [&](const std::string &from, const std::string &to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    swap("banner \"The Quarvel Hennick \"\n",
         "\t banner\t\"Mine\"   # trailing words are a comment\n");
    swap("    key \"Ctrl SPACE\"\n", "key 0x11E\n\n# a comment line\n");
    swap("    flags 0\n", "flags pause=never display_data=New-Data 0x80000000\n");
    swap("    match \"\"\n", "");
    swap("    match \"*.*\"\n    command \"del ", "    command \"del "); // after one with a match
    swap("override \"cls\" display_data=re-sort-and-format\n", "");
    swap("sort-label 3 \"Size-name\"", "sort-label 03 \"\\x53\\t\\\\\\\"\"");
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TextFormError error;
    ASSERT_EQ(read_text_form(crlf.data(), crlf.size(), &error), 1)
        << "line " << error.line << ": " << error.text;
    EXPECT_STREQ(config.banner, "Mine");
    EXPECT_STREQ(config.sort_labels[2], "S\t\\\"");
    EXPECT_EQ(config.bindings->keystroke, 0x11E);
    EXPECT_EQ(config.bindings->flags, 0x80000001u);
    EXPECT_STREQ(config.bindings->matchlist, "");
    const KeyBinding *deleting = config.bindings;
    while (deleting && strcmp(deleting->label, "DELETE files") != 0)
        deleting = deleting->next;
    ASSERT_NE(deleting, nullptr);
    EXPECT_STREQ(deleting->matchlist, "");
    EXPECT_EQ(config.override_count, 10);
    EXPECT_STREQ(config.overrides->program_name, "type");
    EXPECT_EQ(config.binding_count, 48);
    // Written back in the writer's own form.
    std::string again = dump_text();
    EXPECT_NE(again.find("    key \"Alt A\"\n    flags display_data=new-data 0x80000000\n"),
              std::string::npos);
}

int run_command(std::vector<std::string> args)
{
    args.insert(args.begin(), "mrvncfg");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    int code = -1;
    EXPECT_EQ(handle_text_commands((int)argv.size(), argv.data(), &code), 1);
    return code;
}

// The commands as the user runs them: a bad text leaves OUT as it was, a
// good one replaces it and keeps the old file as .BAK.
TEST_F(TextForm, BuildWritesNothingFromBadText)
{
    spill("GOOD.TXT", dump_text());
    spill("BAD.TXT", dump_text() + "colors purple A=00\n");
    spill("OUT.CFG", "old");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_command({"--build", "BAD.TXT", "OUT"}), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("BAD.TXT:393: unknown colour table purple"), std::string::npos) << err;
    EXPECT_EQ(slurp("OUT.CFG"), "old");
    EXPECT_EQ(run_command({"--build", "NONE.TXT", "OUT"}), 1);
    EXPECT_EQ(slurp("OUT.CFG"), "old");
    EXPECT_EQ(run_command({"--build", "GOOD.TXT", "OUT"}), 0);
    EXPECT_EQ(slurp("OUT.BAK"), "old");
    EXPECT_EQ(slurp("OUT.CFG"),
              slurp(fs::path(MRVN_SOURCE_DIR) / "fuzz/corpus/config_load_fuzz/default.cfg"));
    EXPECT_EQ(run_command({"--build", "GOOD.TXT"}), 2); // OUT missing
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_command({"--dump", "OUT"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), slurp("GOOD.TXT"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_command({"--dump", "MISSING"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A kill that arrives while --build writes OUT ends the program only once
// OUT is whole. OUT has a second link, so it is rewritten in place: a kill
// taken at once would leave it cut short. The kill is sent from inside the
// first write (through a disk error that is then retried).
TEST_F(TextForm, BuildKilledMidwayLeavesOutWhole)
{
    spill("GOOD.TXT", dump_text());
    std::string whole = saved_bytes("WANT.CFG");
    spill("OUT.CFG", "old");
    ASSERT_EQ(link("OUT.CFG", "OTHER.CFG"), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        critical_error_hook = [](int) {
            kill(getpid(), SIGTERM);
            return 1;
        };
        fault_file_error_at(FAULT_WRITE, 1, DOS_GENERAL_FAILURE);
        testing::internal::CaptureStderr();
        run_command({"--build", "GOOD.TXT", "OUT"});
        _exit(0); // not reached: the kill ends the program after the save
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(slurp("OUT.CFG"), whole);
    for (const auto &entry : fs::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind(".mrvncfg-", 0), 0u) << entry.path();
}

std::string check_output(const char *name, long *problems)
{
    return text_of([&](FILE *out) { *problems = check_config(name, out); });
}

TEST_F(TextForm, CheckNamesRecordAndOffset)
{
    std::string good = saved_bytes("GOOD.CFG");
    const std::string args = rec(0x81, std::string(100, 'a')); // cut to 67 on load
    struct Case {
        const char *what;
        std::string bytes;
        const char *line; // part of the output
        long problems;
    };
    // clang-format off
    const Case cases[] = {
        {"cut in a payload", good.substr(0, 700),
         "record 5 at offset 519: payload cut short (178 of 240 bytes)", 1},
        {"cut in a header", good.substr(0, 7),
         "record 1 at offset 6: header cut short (1 of 3 bytes)", 1},
        {"no end record", good.substr(0, good.size() - 3),
         "record 59 at offset 6114: the file ends without an end record", 1},
        {"empty", "", "record 0 at offset 0: the file ends without an end record", 1},
        {"a string cut to its field", good.substr(0, 6) + args + good.substr(10),
         "record 1 at offset 6: the editor would save this record differently from offset 7 on", 3},
        {"bytes after the end", good + "xyz",
         "record 60 at offset 6117: 3 bytes after the end record", 1},
        {"records missing", good.substr(0, 6) + rec(0xFF, ""),
         "record 1 at offset 6: records missing or out of order", 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spill("T.CFG", c.bytes);
        long problems;
        std::string out = check_output("T.CFG", &problems);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(problems, c.problems) << out; // each told once
    }
    long problems;
    EXPECT_EQ(check_output("GOOD.CFG", &problems), "");
    EXPECT_EQ(problems, 0);
    // A record the editor cannot know would end it: the checker says where
    // and ends with status 1 rather than the editor's 13.
    spill("T.CFG", good.substr(0, 6) + rec(0x8C, "x") + good.substr(6));
    EXPECT_EXIT(check_config("T.CFG", stdout), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(run_command({"--check", "GOOD"}), 0);
}

// The copy that the checker saves for the comparison lies in /tmp while it
// is written: readable by its owner alone. It is caught at its first write.
TEST_F(TextForm, CheckScratchCopyIsTheOwnersAlone)
{
    saved_bytes("GOOD.CFG");
    static std::vector<unsigned> modes;
    modes.clear();
    critical_error_hook = [](int) {
        for (const auto &fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            fs::path target = fs::read_symlink(fd.path(), ec);
            const char *tmpdir = getenv("TMPDIR");
            if (!ec && target.parent_path() == (tmpdir && *tmpdir ? tmpdir : "/tmp") &&
                target.filename().string().rfind(".mrvncfg-", 0) == 0)
                modes.push_back((unsigned)(fs::status(target).permissions() & fs::perms::all));
        }
        return 0;
    };
    fault_file_error_at(FAULT_WRITE, 1, DOS_GENERAL_FAILURE);
    long problems;
    check_output("GOOD.CFG", &problems);
    fault_reset();
    critical_error_hook = nullptr;
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0], 0600u);
}

// A check that cannot write its scratch copy says so and is not clean; the
// copy goes where TMPDIR says.
TEST_F(TextForm, CheckWithoutScratchRoomIsNotClean)
{
    saved_bytes("GOOD.CFG");
    const char *was = getenv("TMPDIR");
    std::string kept = was ? was : "";
    setenv("TMPDIR", "NO-SUCH-DIR", 1);
    long problems;
    std::string out = check_output("GOOD.CFG", &problems);
    fs::create_directory("SCRATCH");
    setenv("TMPDIR", "SCRATCH", 1);
    long problems_with_room;
    std::string out_with_room = check_output("GOOD.CFG", &problems_with_room);
    if (was)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(out, "GOOD.CFG: not compared with what the editor would save: no scratch file "
                   "could be written in NO-SUCH-DIR\n");
    EXPECT_EQ(problems, 1);
    EXPECT_EQ(out_with_room, "");
    EXPECT_EQ(problems_with_room, 0);
    EXPECT_TRUE(fs::is_empty("SCRATCH"));
}

// A device is refused as the editor refuses it, without reading from it:
// /dev/zero would fill memory without end. The armed read fault ends the
// reading should one begin.
TEST_F(TextForm, CheckReadsNothingOfADevice)
{
    fault_file_error_at(FAULT_READ, 1, DOS_GENERAL_FAILURE);
    long problems;
    std::string out = check_output("/dev/zero.", &problems);
    EXPECT_EQ(faults_armed, 1) << "the device was read";
    fault_reset();
    EXPECT_EQ(out, "/dev/zero.: Unable to open /dev/zero.\n");
    EXPECT_EQ(problems, 1);
}

// ---- bounded reading ---------------------------------------------------------

// --build on text that never ends: a generator's pipe, named as /dev/fd/N.
// Each ends at the first line that is certainly wrong, without waiting for
// the rest, and writes nothing.
TEST_F(TextForm, BuildStopsAtTheFirstCertainFaultOfAnEndlessText)
{
    struct Case {
        const char *what, *generator, *message;
    };
    const Case cases[] = {
        {"a setting given again and again", "yes 'banner \"x\"'",
         ":2: banner given twice (first on line 1); nothing written\n"},
        {"zero bytes", "cat /dev/zero", ":1: byte 0x00 is not plain text"},
        {"a line without end", "yes | tr -d '\\n'", ":1: line too long (more than 65536 bytes)"},
    };
    alarm(60); // a reading that went on to the end would never come back
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FILE *pipe = popen(c.generator, "r");
        ASSERT_NE(pipe, nullptr);
        std::string name = "/dev/fd/" + std::to_string(fileno(pipe));
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_command({"--build", name, "OUT"}), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("mrvncfg: " + name), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        pclose(pipe); // the generator ends on the closed pipe
        EXPECT_FALSE(fs::exists("OUT.CFG"));
    }
    alarm(0);
}

// The length bound, and a fault told as soon as its line is there: the
// writer of the second text keeps its end of the pipe open, so a reader
// waiting for more would never come back.
TEST_F(TextForm, StreamStopsAtTheBoundAndAtTheLineThatIsThere)
{
    std::string good = dump_text();
    struct Case {
        const char *what;
        std::string text;
        unsigned long long limit;
        long line;           // of the fault, 0 = the text reads
        const char *message; // part of it
        int next;            // the byte the stream gives next (EOF: all taken)
    };
    std::string numbered; // "# 00000\n" ...: 8 bytes a line
    for (int i = 0; i < 100; i++) {
        char line[16];
        snprintf(line, sizeof line, "# %05d\n", i);
        numbered += line;
    }
    const std::string long_comment = "#" + std::string(TEXT_LINE_MAX - 1, 'c') + "\n";
    const Case cases[] = {
        {"text of exactly the bound", good, good.size(), 0, "", EOF},
        {"one byte over the bound", good, good.size() - 1,
         (long)std::count(good.begin(), good.end(), '\n'), "text too long", EOF},
        {"the bound inside a line", numbered, 8 * 5 + 3, 6, "text too long", '0'},
        {"the bound on a newline", numbered, 8 * 5 - 1, 5, "text too long", '#'},
        {"a comment line of the longest length", long_comment + good, ~0ull, 0, "", EOF},
        {"a byte longer", "#" + long_comment + good, ~0ull, 1, "line too long", '\n'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FILE *in = fmemopen((void *)c.text.data(), c.text.size(), "r");
        ASSERT_NE(in, nullptr);
        TextFormError error;
        EXPECT_EQ(read_text_form_stream(in, c.limit, &error), c.line ? 0 : 1) << error.text;
        if (c.line) {
            EXPECT_EQ(error.line, c.line);
            EXPECT_NE(std::string(error.text).find(c.message), std::string::npos) << error.text;
        }
        EXPECT_EQ(getc(in), c.next) << "what the reading left in the stream";
        fclose(in);
        free_lists();
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const char twice[] = "banner \"x\"\nbanner \"y\"\n";
    ASSERT_EQ(write(ends[1], twice, sizeof twice - 1), (ssize_t)(sizeof twice - 1));
    FILE *in = fdopen(ends[0], "r");
    TextFormError error;
    alarm(60); // a reading that waited for more would never come back
    EXPECT_EQ(read_text_form_stream(in, TEXT_FORM_MAX, &error), 0);
    alarm(0);
    EXPECT_EQ(error.line, 2);
    fclose(in);
    close(ends[1]);
}

// The bound holds what --dump writes at its longest: a binding of a full
// record of one-byte command lines written as \xNN, every flag bit, every
// keystroke name.
TEST_F(TextForm, LongestTextsFitTheBound)
{
    std::string commands;
    while (binding_payload_size(1, 1, commands.size() + 2 + 1, 1) <= (size_t)RECORD_PAYLOAD_MAX)
        commands += std::string("\x01", 1) + '\0';
    commands += '\0';
    KeyBinding *full = new_binding();
    ASSERT_TRUE(copy_text(&full->label, SHAPE_STRING, ""));
    ASSERT_TRUE(copy_text(&full->matchlist, SHAPE_STRING, ""));
    ASSERT_TRUE(copy_text_far(&full->command_set, SHAPE_LINE_LIST, commands.c_str()));
    ASSERT_TRUE(copy_text_far(&full->help_text, SHAPE_LINE_LIST, ""));
    full->flags = 0xFFFFFFFF;
    free_lists();
    config.bindings = full;
    config.binding_count = 1;
    std::string text = dump_text();
    size_t binding = text.find("binding ");
    size_t length = text.find("end\n", binding) + 4 - binding;
    EXPECT_LE(length, BINDING_TEXT_MAX);
    EXPECT_GT(length, BINDING_TEXT_MAX - KEYSTROKE_TEXT_MAX - FLAG_WORDS_TEXT_MAX)
        << "a loose bound";
    EXPECT_LE(text_of([](FILE *out) { write_flag_words(out, 0xFFFFFFFF); }).size(),
              FLAG_WORDS_TEXT_MAX);
    for (const KeyedEntry &row : keystroke_names)
        EXPECT_LE(text_of([&](FILE *out) { write_keystroke(out, row.key); }).size(),
                  KEYSTROKE_TEXT_MAX)
            << row.text;
    EXPECT_EQ(TEXT_FORM_MAX, 3489647002ull) << "as the manual page says";
}

// No control byte of a file name reaches the terminal through the text
// commands' messages: names are escaped as texts are.
TEST_F(TextForm, FileNamesInMessagesAreEscaped)
{
    const std::string name = "A\x1B[2J\x07\\B";
    const std::string shown = "A\\x1B[2J\\x07\\\\B";
    for (const char *command : {"--build", "--dump", "--check"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, name};
        if (std::string(command) == "--build")
            args.push_back("OUT");
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_command(args), 1);
        std::string said = testing::internal::GetCapturedStdout();
        said += testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(shown), std::string::npos) << said;
        for (unsigned char c : said)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << (int)c << " in " << said;
    }
}

} // namespace
