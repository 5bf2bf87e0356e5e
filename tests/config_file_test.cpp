// The configuration file: format, load, save, backup and every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "binding_fixture.h"
#include "config/config.h"
#include "config/config_file.h"
#include "config/defaults.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/dos_files.h"
#include "platform/faults.h"
#include "platform/memory.h"
#include "scratch_files.h"
#include "toolkit/error_report.h"

namespace fs = std::filesystem;

namespace {

typedef std::pair<int, std::string> Report;
std::vector<Report> reports; // what report_error was asked to show

void record_report(int kind, const char *text) { reports.emplace_back(kind, text); }

const Report read_error{1, "Cfg read error"};
const Report write_error{1, "Write error"};
const Report memory_shortage{1, "Memory shortage, update ignored"};

const std::string header = rec(0x80, std::string("\x94\x01\x00", 3));
const std::string end_record = rec(0xFF, "");

// Splits a file into its records: (type, payload).
std::vector<std::pair<int, std::string>> records_of(const std::string &file)
{
    std::vector<std::pair<int, std::string>> records;
    size_t at = 0;
    while (at + 3 <= file.size()) {
        size_t length = (unsigned char)file[at + 1] | (unsigned char)file[at + 2] << 8;
        records.emplace_back((unsigned char)file[at], file.substr(at + 3, length));
        at += 3 + length;
    }
    return records;
}

class ConfigFile : public ::testing::Test {
protected:
    fs::path home;      // where the test started
    fs::path directory; // a fresh directory per test, made current

    void SetUp() override
    {
        ASSERT_TRUE(enter_scratch_directory("cfgtest", &home, &directory));
        reports.clear();
        report_error_hook = record_report;
        fault_reset();
        memset(config.startup_args, 0, sizeof config.startup_args);
        memset(quick_lines, 0, sizeof quick_lines);
        current_file_name[0] = 0;
        set_defaults();
    }
    void TearDown() override
    {
        fault_reset();
        free_lists();
        report_error_hook = nullptr;
        leave_scratch_directory(home, directory);
    }

    // Names of the files in the test directory, dot files included.
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(directory))
            if (entry.is_regular_file())
                names.push_back(fs::relative(entry.path(), directory).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

int list_length(const KeyBinding *binding)
{
    int count = 0;
    for (; binding; binding = binding->next)
        count++;
    return count;
}

void expect_defaults_installed()
{
    EXPECT_EQ(config.binding_count, 48);
    EXPECT_EQ(list_length(config.bindings), 48);
    EXPECT_EQ(config.override_count, 11);
    EXPECT_STREQ(config.banner, "The Quarvel Hennick ");
    EXPECT_STREQ(config.sort_labels[0], "eXtension-name");
}

TEST_F(ConfigFile, SaveAfterStartHoldsTheTables)
{
    ASSERT_EQ(save_config("SETUP"), 1);
    EXPECT_TRUE(reports.empty());
    std::string file = slurp("SETUP.CFG");
    EXPECT_EQ(file.size(), 6117u);
    EXPECT_EQ(file.substr(0, 6), std::string("\x80\x03\x00\x94\x01\x00", 6));
    EXPECT_EQ(file.substr(file.size() - 3), std::string("\xFF\x00\x00", 3));

    auto records = records_of(file);
    ASSERT_EQ(records.size(), 60u);
    const int types[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89};
    const size_t sizes[] = {3, 1, 20, 240, 240, 240, 240, 42, 143, 500};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(records[i].first, types[i]);
        EXPECT_EQ(records[i].second.size(), sizes[i]);
    }
    size_t binding_bytes = 0;
    for (int i = 10; i < 58; i++) {
        EXPECT_EQ(records[i].first, 0x8A) << "record " << i + 1;
        binding_bytes += 3 + records[i].second.size();
    }
    EXPECT_EQ(binding_bytes, 4391u);
    EXPECT_EQ(records[58], std::make_pair(0x8B, std::string("The Quarvel Hennick \0", 21)));
    EXPECT_EQ(records[59].first, 0xFF);

    // Binding 1: flags, key, label, empty matchlist, command set, help text.
    const std::string &first = records[10].second;
    ASSERT_EQ(first.size(), 259u);
    EXPECT_EQ(first.substr(0, 6), std::string("\0\0\0\0\x20\x04", 6));
    EXPECT_EQ(first.substr(6, 20), std::string("Select all entries\0\0", 20));
    EXPECT_EQ(first.substr(26, 13), std::string("\x0B\x00sel @ *.*\0\0", 13));
    EXPECT_EQ(first.substr(39, 2), std::string("\xDA\x00", 2)); // 218
    EXPECT_EQ(first.substr(41, 2), std::string(" \0", 2));
    EXPECT_EQ(first.substr(first.size() - 2), std::string("\0\0", 2));
    EXPECT_EQ(records[8].second.substr(0, 9), std::string("\x0B\x00\x04\x00\x00\x00", 6) + "cls");

    // Every byte: the default file kept as a fuzz seed had each of its
    // records compared with the default tables, field by field.
    auto kept =
        records_of(slurp(fs::path(MRVN_SOURCE_DIR) / "fuzz/corpus/config_load_fuzz/default.cfg"));
    ASSERT_EQ(kept.size(), records.size());
    for (size_t i = 0; i < records.size(); i++)
        EXPECT_EQ(records[i], kept[i]) << "record " << i + 1;
}

// A configuration that uses every corner of the format: bytes behind the
// NULs, full-length fields, absent LineLists, big texts, odd keystrokes.
void build_rich_configuration()
{
    for (int slot = 0; slot < 8; slot++)
        memset(config.display_labels[slot] + 20, 'a' + slot, 9); // bytes behind the NUL
    memset(config.startup_args, 'S', 67);
    config.startup_args[67] = 0;
    for (int i = 0; i < QUICK_LINES_SIZE; i++)
        quick_lines[i] = (uint8_t)(i * 7 + 3);
    quick_lines[0] = 'q';
    quick_lines[1] = 0;
    quick_lines[2] = 0;
    strcpy(config.banner, "12345678901234567890123456789012");
    config.default_command_flags = 0xDEADBEEF;
    KeyBinding *first = config.bindings;
    far_free(first->command_set);
    first->command_set = nullptr; // an absent LineList is written as an empty one
    first->keystroke = 0xFFFD;
    first->flags = 0xFFFFFFFF;
    KeyBinding *last = first;
    while (last->next)
        last = last->next;
    KeyBinding *big = new_binding();
    std::string lines;
    for (int i = 0; i < 500; i++)
        lines += "line " + std::to_string(i) + '\0';
    copy_text_far(&big->help_text, SHAPE_LINE_LIST, lines.c_str());
    copy_text_far(&big->command_set, SHAPE_LINE_LIST, "\x01\x02\x7F\xFF\0");
    copy_text(&big->label, SHAPE_STRING, "Big");
    copy_text(&big->matchlist, SHAPE_STRING, "*.A *.B");
    last->next = big;
    config.binding_count++;
}

TEST_F(ConfigFile, LoadThenSaveReproducesWhatTheWriterMade)
{
    build_rich_configuration();
    ASSERT_EQ(save_config("A.CFG"), 1);
    std::string written = slurp("A.CFG");
    for (const char *name : {"A.CFG", "B.CFG"}) { // and the copy of the copy
        free_lists();
        memset(&config, 0, sizeof config);
        memset(quick_lines, 0, sizeof quick_lines);
        ASSERT_EQ(load_config(name), 1);
        ASSERT_EQ(save_config("B.CFG"), 1);
        EXPECT_EQ(slurp("B.CFG"), written) << name;
    }
    EXPECT_EQ(config.binding_count, 49);
    EXPECT_TRUE(reports.empty());
}

// A file of many buffers' worth: the file layer holds 64 KiB at a time, so
// records of every size, the big one included, straddle the end of what it
// holds, and still load and save byte for byte.
TEST_F(ConfigFile, LargeFilesLoadAndSaveByteForByte)
{
    build_rich_configuration();
    KeyBinding **tail = &config.bindings;
    while (*tail)
        tail = &(*tail)->next;
    const KeyBinding *model = config.bindings;
    for (int i = 0; i < 4000; i++, model = model->next) {
        KeyBinding *node = new_binding();
        ASSERT_TRUE(copy_text(&node->label, SHAPE_STRING, model->label));
        ASSERT_TRUE(copy_text(&node->matchlist, SHAPE_STRING, model->matchlist));
        ASSERT_TRUE(copy_text_far(&node->command_set, SHAPE_LINE_LIST, model->command_set));
        ASSERT_TRUE(copy_text_far(&node->help_text, SHAPE_LINE_LIST, model->help_text));
        node->flags = model->flags;
        node->keystroke = (KeyCode)(model->keystroke + i);
        append_binding(&tail, node);
        config.binding_count++;
    }
    ASSERT_EQ(save_config("A.CFG"), 1);
    const std::string written = slurp("A.CFG");
    ASSERT_GT(written.size(), 4u * 64 * 1024);
    free_lists();
    ASSERT_EQ(load_config("A.CFG"), 1);
    EXPECT_EQ(config.binding_count, 49 + 4000);
    ASSERT_EQ(save_config("B.CFG"), 1);
    EXPECT_TRUE(slurp("B.CFG") == written); // not printed: a quarter of a megabyte
    EXPECT_TRUE(reports.empty());
}

TEST_F(ConfigFile, NamesBackupsAndCurrentFileName)
{
    fs::create_directory("CFG.DIR");
    fs::create_directory("sub");
    struct Case {
        const char *name;    // as the user typed it
        const char *file;    // the file saved and loaded
        const char *backup;  // what the old file becomes
        const char *on_load; // current_file_name after a load
    };
    const Case cases[] = {
        {"SETUP", "SETUP.CFG", "SETUP.BAK", "SETUP.CFG"},
        {"SETUP.", "SETUP.", "SETUP.BAK", "SETUP."},
        // Only the file-name part's period counts.
        {"CFG.DIR\\SETUP", "CFG.DIR/SETUP.CFG", "CFG.DIR/SETUP.BAK", "CFG.DIR\\SETUP.CFG"},
        {"sub\\..\\UP", "UP.CFG", "UP.BAK", "sub\\..\\UP.CFG"},
        {"sub/my.conf.x", "sub/my.conf.x", "sub/my.BAK", "sub/my.conf.x"},
        // Saved under the upper-case name the status window shows: the file
        // keeps the spelling it has on disk.
        {"NEW.CFG", "new.cfg", "new.BAK", "NEW.CFG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        spill(c.file, "old");
        ASSERT_EQ(save_config(c.name), 1);
        EXPECT_STREQ(current_file_name, c.name);
        EXPECT_EQ(slurp(c.backup), "old");
        EXPECT_EQ(slurp(c.file).size(), 6117u);
        ASSERT_EQ(load_config(c.name), 1);
        EXPECT_STREQ(current_file_name, c.on_load);
    }
    EXPECT_TRUE(reports.empty());
    // Backups lie beside their files and no temporary file is left.
    EXPECT_EQ(files(),
              (std::vector<std::string>{"CFG.DIR/SETUP.BAK", "CFG.DIR/SETUP.CFG", "SETUP.",
                                        "SETUP.BAK", "SETUP.CFG", "UP.BAK", "UP.CFG", "new.BAK",
                                        "new.cfg", "sub/my.BAK", "sub/my.conf.x"}));
}

// Where letter case tells names apart, a name that differs only in case is
// another file: a save touches its own file and backup and nothing else,
// also once its own name is free between backup and replace.
TEST_F(ConfigFile, SaveLeavesAFileSpelledOtherwiseAlone)
{
    spill("Setup.cfg", "old");
    spill("SETUP.CFG", "other");
    ASSERT_EQ(save_config("Setup.cfg"), 1);
    EXPECT_EQ(slurp("SETUP.CFG"), "other");
    EXPECT_EQ(slurp("Setup.BAK"), "old");
    EXPECT_EQ(slurp("Setup.cfg").size(), 6117u);
    EXPECT_EQ(files(), (std::vector<std::string>{"SETUP.CFG", "Setup.BAK", "Setup.cfg"}));
    // A replace that fails puts the backup back under the file's own name.
    std::filesystem::remove("Setup.BAK");
    fault_file_error_at(FAULT_REPLACE, 1, 5);
    EXPECT_EQ(save_config("Setup.cfg"), 0);
    fault_reset();
    EXPECT_EQ(slurp("SETUP.CFG"), "other");
    EXPECT_EQ(slurp("Setup.cfg").size(), 6117u);
    EXPECT_EQ(files(), (std::vector<std::string>{"SETUP.CFG", "Setup.cfg"}));
    // A link to a file not made yet makes it by the link's spelling: a file
    // spelled otherwise is neither backed up nor put in its place.
    fs::create_symlink("real.cfg", "LINK.CFG");
    spill("REAL.CFG", "precious");
    for (int replace_fails = 0; replace_fails < 2; replace_fails++) {
        SCOPED_TRACE(replace_fails);
        if (replace_fails)
            fault_file_error_at(FAULT_REPLACE, 1, 5);
        EXPECT_EQ(save_config("LINK.CFG"), 1 - replace_fails);
        fault_reset();
        EXPECT_EQ(slurp("REAL.CFG"), "precious");
        EXPECT_FALSE(fs::exists("real.BAK"));
        fs::remove("real.cfg");
    }
}

// A link's target is a Linux name: one that reads as a drive ("c:x.cfg")
// is saved as it is, whichever way, and x.cfg is left alone; one with a
// backslash, which the DOS names would take for a separator, is refused.
TEST_F(ConfigFile, LinkTargetsAreNotReadAsDosNames)
{
    for (int hard_links : {1, 2}) {
        SCOPED_TRACE(hard_links);
        reports.clear();
        spill("x.cfg", "other");
        spill("c:x.cfg", "old");
        if (hard_links == 2) {
            ASSERT_EQ(link("c:x.cfg", "SHARED"), 0);
        }
        fs::create_symlink("c:x.cfg", "LINK.CFG");
        ASSERT_EQ(save_config("LINK.CFG"), 1);
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(slurp("x.cfg"), "other");
        EXPECT_EQ(slurp("c:x.cfg").size(), 6117u);
        EXPECT_EQ(slurp("c:x.BAK"), "old");
        EXPECT_FALSE(fs::exists("x.BAK"));
        for (const auto &entry : fs::directory_iterator(directory))
            fs::remove(entry.path());
    }
    fs::create_directory("a");
    spill("a/b.cfg", "other");
    spill("a\\b.cfg", "old");
    fs::create_symlink("a\\b.cfg", "LINK.CFG");
    EXPECT_EQ(save_config("LINK.CFG"), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{1, "Unable to open LINK.CFG"}}));
    EXPECT_EQ(slurp("a/b.cfg"), "other");
    EXPECT_EQ(slurp("a\\b.cfg"), "old");
    // The link, the file it names, the directory and its one file.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator("a"), fs::directory_iterator()), 1);
}

// What a save must refuse, before anything changes: the file and the
// current file name stay as they were.
TEST_F(ConfigFile, SaveRefusesWhatIsNoWritableFile)
{
    strcpy(current_file_name, "BEFORE.CFG");
    fs::create_directory("DIR.CFG");
    ASSERT_EQ(mkfifo("PIPE.CFG", 0644), 0);
    spill("RO.CFG", "read-only");
    chmod("RO.CFG", 0444); // refused even for root, as DOS refuses a read-only file
    ASSERT_EQ(symlink("/dev/null", "DEV.CFG"), 0);
    struct Case {
        const char *name;
        const char *report;
    };
    const Case cases[] = {
        {"DIR.CFG", "Unable to open DIR.CFG"}, {"PIPE", "Unable to open PIPE.CFG"},
        {"RO", "Unable to open RO.CFG"},       {"DEV", "Unable to open DEV.CFG"},
        {"   ", "Unable to open    .CFG"},     {"sub\\  .X", "Unable to open sub\\  .X"},
        {"", "Unable to open .CFG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        EXPECT_EQ(save_config(c.name), 0);
        EXPECT_EQ(reports, (std::vector<Report>{{1, c.report}}));
        EXPECT_STREQ(current_file_name, "BEFORE.CFG");
    }
    EXPECT_EQ(slurp("RO.CFG"), "read-only");
    EXPECT_EQ(files(), std::vector<std::string>{"RO.CFG"});
}

// The file saved keeps what makes it the user's: mode, owner and group, the
// symbolic link that names it, the hard links that share it.
TEST_F(ConfigFile, SaveKeepsModeOwnerAndLinks)
{
    spill("MODE.CFG", "old mode");
    chmod("MODE.CFG", 0640);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("MODE.CFG", 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(stat("MODE.CFG", &before), 0);
    ASSERT_EQ(save_config("MODE"), 1);
    struct stat after;
    ASSERT_EQ(stat("MODE.CFG", &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(slurp("MODE.BAK"), "old mode");

    fs::create_directory("real");
    spill("real/target.cfg", "old target");
    ASSERT_EQ(symlink("real/target.cfg", "LINK.CFG"), 0);
    ASSERT_EQ(save_config("LINK"), 1);
    EXPECT_TRUE(fs::is_symlink("LINK.CFG"));
    EXPECT_EQ(slurp("real/target.cfg").size(), 6117u);
    EXPECT_EQ(slurp("real/target.BAK"), "old target"); // beside the file, not the link
    EXPECT_STREQ(current_file_name, "LINK");

    spill("HARD.CFG", "old shared");
    ASSERT_EQ(link("HARD.CFG", "OTHER.CFG"), 0);
    ASSERT_EQ(save_config("HARD"), 1);
    EXPECT_EQ(fs::hard_link_count("HARD.CFG"), 2u);
    EXPECT_EQ(slurp("OTHER.CFG").size(), 6117u);
    EXPECT_EQ(slurp("HARD.BAK"), "old shared"); // a copy: the links stay together
    EXPECT_TRUE(reports.empty());
}

// Saved in place, any failure puts the old bytes back in the file itself;
// an older backup stays as it was.
TEST_F(ConfigFile, InPlaceFailureWritesTheOldBytesBack)
{
    spill("HARD.CFG", "old shared bytes");
    ASSERT_EQ(link("HARD.CFG", "OTHER.CFG"), 0);
    spill("HARD.BAK", "older");
    struct Case {
        const char *what;
        int write;            // this logical write comes up short
        FaultService service; // or this service fails once
    };
    const Case cases[] = {
        {"first record", 1, FAULT_OPEN},
        {"a binding", 30, FAULT_OPEN},
        {"end record", 60, FAULT_OPEN},
        {"sync", 0, FAULT_COMMIT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        if (c.write)
            fault_short_write_at(c.write, 1);
        else
            fault_file_error_at(c.service, 1, 31);
        EXPECT_EQ(save_config("HARD"), 0);
        fault_reset();
        EXPECT_EQ(reports, std::vector<Report>{write_error});
        EXPECT_EQ(slurp("OTHER.CFG"), "old shared bytes");
        EXPECT_EQ(fs::hard_link_count("HARD.CFG"), 2u);
        EXPECT_EQ(slurp("HARD.BAK"), "older");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"HARD.BAK", "HARD.CFG", "OTHER.CFG"}));
}

// Runs `step` in a child process as an unprivileged user (uid and gid
// 65534) when the tests run as root, as the user itself otherwise; returns
// the child's exit code (the step's result).
int as_unprivileged(int (*step)(void))
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        _exit(step());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// A directory the user may not write, holding a file the user may: saved in
// place, without a backup; a file the user may not write is refused.
TEST_F(ConfigFile, PermissionsOfAnOrdinaryUser)
{
    fs::permissions(directory, fs::perms::all);
    fs::create_directory("ro");
    spill("ro/X.CFG", "old bytes");
    chmod("ro/X.CFG", 0666);
    chmod("ro", 0555);
    spill("MINE.CFG", "not yours");
    chmod("MINE.CFG", 0644);
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to stand for another user";
    EXPECT_EQ(as_unprivileged([] {
                  reports.clear();
                  if (save_config("ro/X") != 1 || !reports.empty())
                      return 1;
                  if (save_config("MINE") != 0 ||
                      reports != std::vector<Report>{{1, "Unable to open MINE.CFG"}})
                      return 2;
                  return 0;
              }),
              0);
    EXPECT_EQ(slurp("ro/X.CFG").size(), 6117u);
    EXPECT_FALSE(fs::exists("ro/X.BAK"));
    EXPECT_EQ(std::distance(fs::directory_iterator("ro"), fs::directory_iterator()), 1);
    EXPECT_EQ(slurp("MINE.CFG"), "not yours");
    chmod("ro", 0755);
}

TEST_F(ConfigFile, OlderBackupStaysAndTheFileIsOverwritten)
{
    spill("SETUP.CFG", "current");
    spill("SETUP.BAK", "older");
    ASSERT_EQ(save_config("SETUP"), 1);
    EXPECT_EQ(slurp("SETUP.BAK"), "older");
    EXPECT_EQ(slurp("SETUP.CFG").size(), 6117u);
}

// Everything a load may change, as bytes: the records the writer would
// make, the current file name and changes_made.
std::string state()
{
    char pattern[] = "/tmp/mrvncfg-state-XXXXXX";
    int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write_config_records(fd), 1);
    close(fd);
    std::string bytes = slurp(pattern);
    unlink(pattern);
    return bytes + "|" + current_file_name + "|" + std::to_string(changes_made);
}

// A customised configuration loaded from X.CFG and then edited.
void load_edited_configuration()
{
    const std::string mine = header + rec(0x81, std::string("-q\0", 3)) +
                             rec(0x89, std::string("xdir\0\0", 6)) +
                             rec(0x8A, std::string("\0\0\0\0\x0D\0L\0\0\1\0\0\1\0\0", 15)) +
                             rec(0x8B, std::string("mine\0", 5)) + end_record;
    spill("X.CFG", mine);
    ASSERT_EQ(load_config("X"), 1);
    strcpy(config.banner, "edited");
    changes_made = 1;
}

TEST_F(ConfigFile, FailedLoadsChangeNothing)
{
    load_edited_configuration();
    const std::string before = state();
    fs::create_directory("DIR.CFG");
    ASSERT_EQ(mkfifo("PIPE.CFG", 0644), 0); // nobody writes to it: an open must not wait
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "SOCK.CFG");
    ASSERT_EQ(bind(sock, (sockaddr *)&address, sizeof address), 0);
    const std::string args = rec(0x81, std::string("-z\0", 3));
    const std::string quick = rec(0x89, std::string("ydir\0\0", 6));
    const std::string binding = rec(0x8A, std::string("\0\0\0\0\x0D\0N\0\0\1\0\0\1\0\0", 15));
    const std::string banner = rec(0x8B, std::string("theirs\0", 7));
    const std::string long_name(36, 'n'); // 40 characters once completed
    struct Case {
        const char *what;
        std::string name;
        std::string bytes; // written to name when not empty... or made above
        int read_fault;    // the n-th read fails with a general failure
        std::string report;
    };
    // clang-format off
    const Case cases[] = {
        {"missing", "NOPE", "", 0, "Unable to open NOPE.CFG"},
        {"40 characters", long_name, "", 0, "Unable to open " + std::string(21, 'n') + ".CFG"},
        {"too long to keep", std::string(80, 'x'), "", 0, "Unable to open " + std::string(25, 'x')},
        {"directory", "DIR.CFG", "", 0, "Unable to open DIR.CFG"},
        {"FIFO", "PIPE", "", 0, "Unable to open PIPE.CFG"},
        {"socket", "SOCK", "", 0, "Unable to open SOCK.CFG"},
        {"device", "/dev/zero.", "", 0, "Unable to open /dev/zero."},
        {"empty", "SHORT", "", 0, "Cfg read error"},
        {"header cut", "SHORT", header.substr(0, 2), 0, "Cfg read error"},
        {"payload cut", "SHORT", header.substr(0, 5), 0, "Cfg read error"},
        {"no end record", "SHORT", header + args + quick + binding + banner, 0, "Cfg read error"},
        {"end record cut", "SHORT", header + args + quick + banner + end_record.substr(0, 2), 0,
         "Cfg read error"},
        {"record too long", "SHORT",
         header + args + rec(0x8A, std::string(RECORD_PAYLOAD_MAX + 1, 'x')), 0, "Cfg read error"},
        {"read fails", "SHORT", header + args + quick + binding + banner + end_record, 1,
         "Cfg read error"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        if (c.name == "SHORT")
            spill("SHORT.CFG", c.bytes);
        if (c.read_fault)
            fault_file_error_at(FAULT_READ, c.read_fault, 31);
        EXPECT_EQ(load_config(c.name.c_str()), 0);
        fault_reset();
        EXPECT_EQ(reports, (std::vector<Report>{{1, c.report}}));
        EXPECT_EQ(state(), before);
    }
    close(sock);
}

TEST_F(ConfigFile, PartialFilesChangeOnlyWhatTheyHold)
{
    strcpy(config.banner, "kept");
    strcpy(config.sort_labels[1], "kept too");
    std::string slot0(30, '\0');
    memcpy(slot0.data(), "first", 5);
    spill("PART.CFG", rec(0x80, std::string(700, '\x55')) + rec(0x83, slot0) + end_record);
    ASSERT_EQ(load_config("PART"), 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(config.bindings, nullptr);
    EXPECT_EQ(config.binding_count, 0);
    EXPECT_EQ(config.overrides, nullptr);
    EXPECT_EQ(config.override_count, 0);
    EXPECT_STREQ(config.sort_labels[0], "first");
    EXPECT_STREQ(config.sort_labels[1], "kept too");
    EXPECT_STREQ(config.banner, "kept");
}

// The fatal report comes after the configuration from before the load is
// back in place: the emergency copy it leaves must hold the user's work.
TEST_F(ConfigFile, UnknownRecordTypeIsFatalAfterPuttingTheWorkBack)
{
    load_edited_configuration();
    spill("BAD.CFG", header + rec(0x8B, std::string("theirs\0", 7)) +
                         rec(0x8A, std::string("\0\0\0\0\x0D\0N\0\0\1\0\0\1\0\0", 15)) +
                         rec(0x8C, "x") + end_record);
    report_error_hook = [](int kind, const char *text) {
        fprintf(stderr, "[%d %s: %s %d %s]", kind, text, config.banner, config.binding_count,
                config.bindings->label);
    };
    reader_note = [](int record, long offset, const char *what) {
        fprintf(stderr, "(%d %ld %s)", record, offset, what);
    };
    EXPECT_EXIT(load_config("BAD"), ::testing::ExitedWithCode(13),
                "\\(3 34 unknown record type 0x8C\\)\\[13 Cfg file format error: edited 1 L\\]");
    reader_note = nullptr;
    report_error_hook = record_report;
    // A damaged record is only a read error when it arrives short.
    spill("BAD.CFG", header + std::string("\x8C\x09\x00", 3) + "x");
    EXPECT_EQ(load_config("BAD"), 0);
    EXPECT_EQ(reports, std::vector<Report>{read_error});
}

typedef std::tuple<int, long, std::string> Note;
std::vector<Note> notes; // what the reader told reader_note

void record_note(int record, long offset, const char *what)
{
    notes.emplace_back(record, offset, what);
}

// Every mend and refusal of the reader is told, with the record and the
// file offset of the byte concerned. Each file: the header record (6 bytes),
// the record of the case, whose payload starts at offset 9, an end record.
TEST_F(ConfigFile, ReaderTellsEveryMend)
{
    const std::string keys = std::string("\0\0\0\0\x0D\0", 6);
    const std::string l_m = std::string("L\0M\0", 4);
    struct Case {
        const char *what;
        std::string record;
        std::vector<Note> notes;
        int ended = 1; // an end record follows
    };
    // clang-format off
    const Case cases[] = {
        {"string without NUL", rec(0x81, "abc"), {{1, 12, "missing NUL added"}}},
        {"string too long", rec(0x81, std::string(70, 'a') + '\0'),
         {{1, 76, "string cut to its field"}}},
        {"bytes behind a string", rec(0x81, std::string("ab\0xy", 5)),
         {{1, 12, "bytes after the last field ignored"}}},
        {"number cut", rec(0x82, "\1\2"),
         {{1, 9, "number cut short, missing bytes read as 0"}, {1, 11, "missing NUL added"}}},
        {"fixed record too long", rec(0x8B, std::string(40, 'b')),
         {{1, 42, "record longer than its field, cut"}, {1, 41, "string cut to its field"}}},
        {"slot without NUL", rec(0x83, std::string(30, 'x')), {{1, 38, "string cut to its field"}}},
        {"count past the entries", rec(0x88, std::string("\5\0\1\0\0\0ab\0", 9)),
         {{1, 18, "entry count runs past its record"}}},
        {"negative count", rec(0x88, "\xFF\xFF"), {{1, 9, "negative entry count read as 0"}}},
        {"bytes behind the entries", rec(0x88, std::string("\1\0\1\0\0\0ab\0zz", 11)),
         {{1, 18, "bytes after the last field ignored"}}},
        {"LineList past the record", rec(0x8A, keys + l_m + std::string("\x09\x00" "cmd", 5)),
         {{1, 19, "LineList runs past its record"}, {1, 24, "LineList runs past its record"}}},
        {"LineList not closed", rec(0x8A, keys + l_m + std::string("\4\0ab\0\0\2\0x\0", 10)),
         {{1, 29, "missing NUL added"}}},
        {"bytes behind a LineList", rec(0x8A, keys + l_m + std::string("\5\0a\0\0zz\1\0\0", 10)),
         {{1, 24, "bytes behind a LineList's end dropped"}}},
        {"label without NUL", rec(0x8A, keys + "LAB"),
         {{1, 18, "missing NUL added"}, {1, 18, "missing NUL added"},
          {1, 18, "LineList runs past its record"}, {1, 18, "LineList runs past its record"}}},
        {"record too long", std::string("\x8A\xFF\xFF", 3), {{1, 7, "record too long"}}, 0},
        {"file ends", std::string("\x81\x05\x00" "ab", 5),
         {{1, 11, "file ends before end record"}}, 0},
    };
    // clang-format on
    reader_note = record_note;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notes.clear();
        spill("NOTES.CFG", header + c.record + (c.ended ? end_record : ""));
        load_config("NOTES");
        EXPECT_EQ(notes, c.notes);
    }
    notes.clear();
    spill("NOTES.CFG", header);
    EXPECT_EQ(load_config("NOTES"), 0);
    EXPECT_EQ(notes, (std::vector<Note>{{1, 6, "file ends before end record"}}));
    reader_note = nullptr;
}

// Records no writer makes: the reader stays inside the payload and the
// fields, and what it made of them saves and loads back unchanged.
TEST_F(ConfigFile, HostileRecordsAreHeldToTheirBounds)
{
    std::string binding = std::string("\1\0\0\0\x0D\0", 6) + "label" + std::string(1, '\0') +
                          "*.X" + std::string(1, '\0') + std::string("\x40\x00", 2) + "cmd";
    std::string overrides =
        std::string("\x09\x00\4\0\0\0", 6) + std::string(20, 'p') + std::string("\0\5\0", 3);
    std::string bytes = header + rec(0x81, std::string(100, 'a')) +
                        rec(0x82, std::string("\7\0\0\0", 4) + std::string(90, 'c')) +
                        rec(0x83, std::string(300, 'L')) + rec(0x88, overrides) +
                        rec(0x8A, binding) + rec(0x8A, "\2") + rec(0x8B, std::string(40, 'b')) +
                        rec(0x82, "\3") + end_record;
    spill("HOSTILE.CFG", bytes);
    ASSERT_EQ(load_config("HOSTILE"), 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(std::string(config.startup_args), std::string(67, 'a'));
    EXPECT_EQ(config.default_command_flags, 3u); // the later, shorter record
    EXPECT_STREQ(config.default_command, "");
    for (int slot = 0; slot < 8; slot++)
        EXPECT_EQ(std::string(config.sort_labels[slot]), std::string(29, 'L')) << slot;
    EXPECT_EQ(std::string(config.banner), std::string(32, 'b'));
    ASSERT_EQ(config.override_count, 2);
    EXPECT_EQ(std::string(config.overrides->program_name), std::string(12, 'p'));
    EXPECT_EQ(config.overrides->next->flags, 5u);
    ASSERT_EQ(config.binding_count, 2);
    KeyBinding *first = config.bindings;
    EXPECT_STREQ(first->label, "label");
    EXPECT_STREQ(first->matchlist, "*.X");
    EXPECT_EQ(text_measure(first->command_set, SHAPE_LINE_LIST), 5u); // "cmd" closed
    EXPECT_EQ(text_measure(first->help_text, SHAPE_LINE_LIST), 1u);
    EXPECT_EQ(first->next->flags, 2u);
    EXPECT_STREQ(first->next->label, "");

    ASSERT_EQ(save_config("ONCE.CFG"), 1);
    ASSERT_EQ(load_config("ONCE.CFG"), 1);
    ASSERT_EQ(save_config("TWICE.CFG"), 1);
    EXPECT_EQ(slurp("TWICE.CFG"), slurp("ONCE.CFG"));
}

// A record laid out as the writer lays one out is read from its length
// words alone, and only while nobody listens for mends; whichever way a
// record is read, the configuration is the same.
TEST_F(ConfigFile, ARecordReadsTheSameWithOrWithoutAListener)
{
    const std::string keys = std::string("\1\0\0\0\x0D\0", 6);
    const std::string l_m = std::string("L\0*.M\0", 6);
    struct Case {
        const char *what;
        std::string lists; // the two length-prefixed LineLists and what follows
        const char *commands, *help;
    };
    const Case cases[] = {
        {"as written", std::string("\5\0ab\0\0\0\3\0h\0\0", 12), "ab", "h"},
        {"empty lists", std::string("\1\0\0\1\0\0", 6), "", ""},
        {"an empty line before the end", std::string("\6\0a\0\0z\0\0\3\0h\0\0", 13), "a", "h"},
        {"bytes behind the help text", std::string("\2\0\0\0\3\0h\0\0zz", 12), "", "h"},
        {"help text without its empty line", std::string("\1\0\0\2\0h\0", 7), "", "h"},
        {"length past the record", std::string("\1\0\0\x09\0h\0\0", 8), "", "h"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spill("ONE.CFG", header + rec(0x8A, keys + l_m + c.lists) + end_record);
        std::string saved[2];
        for (int listening : {0, 1}) {
            reader_note = listening ? record_note : nullptr;
            ASSERT_EQ(load_config("ONE"), 1);
            reader_note = nullptr;
            ASSERT_EQ(config.binding_count, 1);
            EXPECT_STREQ(config.bindings->label, "L");
            EXPECT_STREQ(config.bindings->matchlist, "*.M");
            EXPECT_EQ(fixture::joined(config.bindings->command_set), c.commands);
            EXPECT_EQ(fixture::joined(config.bindings->help_text), c.help);
            ASSERT_EQ(save_config("SAVED.CFG"), 1);
            saved[listening] = slurp("SAVED.CFG");
        }
        EXPECT_EQ(saved[0], saved[1]);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ConfigFile, PayloadLongerThanTheBufferIsAReadError)
{
    spill("HUGE.CFG", header + rec(0x8A, std::string(RECORD_PAYLOAD_MAX + 1, 'x')) + end_record);
    EXPECT_EQ(load_config("HUGE"), 0);
    EXPECT_EQ(reports, std::vector<Report>{read_error});
    expect_defaults_installed();
    reports.clear();
    spill("FULL.CFG", header + rec(0x89, std::string(RECORD_PAYLOAD_MAX, 'x')) + end_record);
    EXPECT_EQ(load_config("FULL"), 1);
    EXPECT_TRUE(reports.empty());
}

// A record the reader accepts can grow by what it is given (NULs, length
// words); whatever loads must still save, and save the same the next time.
TEST_F(ConfigFile, WhateverLoadsCanBeSaved)
{
    const std::string keys = std::string("\0\0\0\0\x0D\0", 6);
    const size_t full = RECORD_PAYLOAD_MAX;
    // A full help text whose lines lack their closing NULs.
    std::string open_help = keys + std::string("L\0\0\1\0\0", 6);
    open_help += std::string(2, '\0') + std::string(full - open_help.size() - 2, 'h');
    put_u16(open_help.data() + 12, (unsigned)(full - 14));
    // Well-formed and exactly full: it must come back byte for byte.
    std::string exact = keys + std::string("L\0\0\1\0\0", 6) + std::string(2, '\0');
    exact += std::string(full - exact.size() - 2, 'h') + std::string(2, '\0');
    put_u16(exact.data() + 12, (unsigned)(full - 14));
    // One-letter overrides filling the record, the last one cut short.
    std::string overrides = "\0\0";
    while (overrides.size() + 6 <= full)
        overrides += std::string("\1\0\0\0p\0", 6);
    overrides += std::string(full - overrides.size(), '\1');
    put_u16(overrides.data(), (unsigned)(overrides.size() / 6 + 1));
    struct Case {
        const char *what;
        std::string record;
        bool cut; // the reader had to cut it to fit
    };
    const Case cases[] = {
        {"label without NUL", rec(0x8A, keys + std::string(full - 6, 'l')), true},
        {"help text without NULs", rec(0x8A, open_help), true},
        {"exactly full", rec(0x8A, exact), false},
        {"overrides", rec(0x88, overrides), true},
    };
    reader_note = record_note;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notes.clear();
        reports.clear();
        spill("FULL.CFG", header + c.record + end_record);
        ASSERT_EQ(load_config("FULL"), 1);
        bool cut = std::count_if(notes.begin(), notes.end(), [](const Note &n) {
                       return std::get<2>(n).find("fit") != std::string::npos;
                   }) == 1;
        EXPECT_EQ(cut, c.cut);
        ASSERT_EQ(save_config("ONCE.CFG"), 1);
        ASSERT_EQ(load_config("ONCE.CFG"), 1);
        ASSERT_EQ(save_config("TWICE.CFG"), 1);
        EXPECT_EQ(slurp("TWICE.CFG"), slurp("ONCE.CFG"));
        if (!c.cut) {
            EXPECT_NE(slurp("ONCE.CFG").find(c.record), std::string::npos);
        }
        EXPECT_TRUE(reports.empty());
    }
    reader_note = nullptr;
}

// Bindings past what the 16-bit count holds: the load goes on with the
// records behind them and the user is told once.
TEST_F(ConfigFile, BindingsPastTheCountAreToldOnce)
{
    const std::string binding = rec(0x8A, std::string("\0\0\0\0\x0D\0L\0\0\1\0\0\1\0\0", 15));
    std::string bytes = header;
    for (int i = 0; i < 32770; i++)
        bytes += binding;
    spill("MANY.CFG", bytes + rec(0x8B, std::string("after\0", 6)) + end_record);
    EXPECT_EQ(load_config("MANY"), 1);
    EXPECT_EQ(reports, std::vector<Report>{memory_shortage});
    EXPECT_EQ(config.binding_count, 32767);
    EXPECT_EQ(list_length(config.bindings), 32767);
    EXPECT_STREQ(config.banner, "after");
}

TEST_F(ConfigFile, MemoryShortageWhileLoading)
{
    ASSERT_EQ(save_config("GOOD"), 1);
    struct Case {
        const char *what;
        int far; // 1: the far heap fails, 0: the near heap
        long at; // on this allocation of the load
        int bindings;
        int overrides;
    };
    // Near allocations of a default load: 11 override nodes, then per binding
    // the node, the label and the matchlist.
    // clang-format off
    const Case cases[] = {
        {"an override node", 0, 3, 48, 10},
        {"a binding node", 0, 12, 47, 11},
        {"a label", 0, 13, 47, 11},
        {"a matchlist", 0, 17, 47, 11},
        {"a command set", 1, 3, 48, 11},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        free_kept_bindings(); // each load takes all its blocks anew
        c.far ? fault_far_alloc_at(c.at) : fault_near_alloc_at(c.at);
        EXPECT_EQ(load_config("GOOD"), 1);
        fault_reset();
        EXPECT_EQ(reports, std::vector<Report>{memory_shortage});
        EXPECT_EQ(config.binding_count, c.bindings);
        EXPECT_EQ(list_length(config.bindings), c.bindings);
        EXPECT_EQ(config.override_count, c.overrides);
    }
    // The command set of binding 2 went missing: its help text is still its own.
    KeyBinding *second = config.bindings->next;
    EXPECT_EQ(second->command_set, nullptr);
    EXPECT_STREQ(second->help_text,
                 " ---\tALT-SPACE\tSelect/deselect all files with this extension");
    EXPECT_STREQ(second->next->label, "Select popup window");
}

// Bindings as plain texts: label, matchlist, and the command set and help
// text as lines joined by '|'.
struct BindingTexts {
    std::string label, matchlist, commands, help;
};

void set_binding_list(const std::vector<BindingTexts> &rows)
{
    free_lists();
    KeyBinding **tail = &config.bindings;
    config.binding_count = 0;
    for (const BindingTexts &row : rows) {
        append_binding(&tail, fixture::make_binding(row.label.c_str(), 0x11E, 0,
                                                    row.matchlist.c_str(), row.commands, row.help));
        config.binding_count++;
    }
}

// Each binding of the list must be the file's binding of its label, the
// command set or help text absent at most; "" when each is.
std::string strays_from(const std::vector<BindingTexts> &file)
{
    std::string strays;
    for (const KeyBinding *b = config.bindings; b; b = b->next) {
        auto row = std::find_if(file.begin(), file.end(),
                                [&](const BindingTexts &r) { return r.label == b->label; });
        if (row == file.end() || row->matchlist != b->matchlist ||
            (b->command_set && row->commands != fixture::joined(b->command_set)) ||
            (b->help_text && row->help != fixture::joined(b->help_text)))
            strays += std::string(b->label) + "|" + b->matchlist + "|" +
                      fixture::joined(b->command_set) + "|" + fixture::joined(b->help_text) + "\n";
    }
    return strays;
}

// A load fills the nodes and blocks of the bindings that the load before it
// replaced, where the sizes allow: whatever those held, and whichever
// allocation fails meanwhile, the list holds the file's texts and no other.
TEST_F(ConfigFile, ALoadRefillsTheBindingsTheLoadBeforeReplaced)
{
    const std::vector<BindingTexts> before = {{"Alpha", "*.A", "alpha cmd", "alpha help"},
                                              {"Beta", "", "b", ""},
                                              {"Gamma", "*.G *.H", "g1|g2", "gamma help|more"}};
    struct Case {
        const char *what;
        std::vector<BindingTexts> file;
    };
    // clang-format off
    const Case cases[] = {
        {"the same texts", before},
        {"longer texts",
         {{"Alpha with a longer label", "*.A *.B *.C *.D", "a longer command|and one more",
           "help that takes many more bytes than before"},
          {"Beta too", "*.B", "b|b|b", "b help"},
          {"Gamma", "*.G *.H *.I", "g1|g2|g3", "gamma help|more|and more"}}},
        {"shorter and empty texts", {{"A", "", "", ""}, {"B", "", "", ""}, {"C", "*", "c", "h"}}},
        {"more bindings than kept",
         {{"One", "", "1", "one"}, {"Two", "", "2", ""}, {"Three", "*.3", "3", "three"},
          {"Four", "", "", "4"}, {"Five", "*.5", "5|5", "five|5"}}},
        {"fewer bindings than kept", {{"Only", "*.O", "only|this", "the one"}}},
    };
    // clang-format on
    set_binding_list(before);
    ASSERT_EQ(save_config("BEFORE.CFG"), 1);
    // The list loaded twice: the second load keeps the first one's bindings.
    auto keep_before = [] {
        ASSERT_EQ(load_config("BEFORE.CFG"), 1);
        ASSERT_EQ(load_config("BEFORE.CFG"), 1);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_binding_list(c.file);
        ASSERT_EQ(save_config("FILE.CFG"), 1);
        keep_before();
        ASSERT_EQ(load_config("FILE.CFG"), 1);
        ASSERT_EQ(save_config("AGAIN.CFG"), 1);
        EXPECT_EQ(slurp("AGAIN.CFG"), slurp("FILE.CFG"));
        for (int far : {0, 1})
            for (long n = 1;; n++) {
                SCOPED_TRACE((far ? "far allocation " : "near allocation ") + std::to_string(n));
                keep_before();
                reports.clear();
                far ? fault_far_alloc_at(n) : fault_near_alloc_at(n);
                EXPECT_EQ(load_config("FILE.CFG"), 1);
                bool fired = !faults_armed;
                fault_reset();
                if (!fired)
                    break;
                EXPECT_EQ(reports, std::vector<Report>{memory_shortage});
                EXPECT_EQ(strays_from(c.file), "");
            }
    }
    EXPECT_TRUE(reports.empty());
    // A list loaded again from the same file takes no block for its
    // bindings: only the override nodes (11) are new.
    set_defaults();
    ASSERT_EQ(save_config("DEFAULTS.CFG"), 1);
    ASSERT_EQ(load_config("DEFAULTS.CFG"), 1);
    fault_near_alloc_at(12);
    fault_far_alloc_at(1);
    ASSERT_EQ(load_config("DEFAULTS.CFG"), 1);
    EXPECT_EQ(faults_armed, 2);
    fault_reset();
    EXPECT_TRUE(reports.empty());
}

TEST_F(ConfigFile, FailedCreateWritesNothing)
{
    EXPECT_EQ(save_config("nodir/SETUP"), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{1, "Unable to open nodir/SETUP.CFG"}}));
    fault_file_error_at(FAULT_CREATE, 1, 5);
    reports.clear();
    spill("SETUP.CFG", "old");
    EXPECT_EQ(save_config("SETUP"), 0);
    EXPECT_EQ(reports, (std::vector<Report>{{1, "Unable to open SETUP.CFG"}}));
    EXPECT_EQ(files(), std::vector<std::string>{"SETUP.CFG"});
    // An empty prompt or a bare extension names no file: nothing hidden is made.
    fault_reset();
    for (const char *name : {"", ".CFG", "sub\\"}) {
        SCOPED_TRACE(name);
        reports.clear();
        EXPECT_EQ(save_config(name), 0);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_EQ(files(), std::vector<std::string>{"SETUP.CFG"});
    }
}

// Whichever write of a save comes up short, the old file and its backup
// stay as they were and the temporary file is gone.
TEST_F(ConfigFile, ShortWriteAnywhereKeepsTheOldFile)
{
    spill("SETUP.CFG", "old file");
    spill("OTHER.CFG", "other");
    for (long write = 1; write <= 60; write++) {
        for (int keep : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "write " << write << " keep " << keep);
            reports.clear();
            fault_short_write_at(write, keep);
            EXPECT_EQ(save_config("SETUP"), 0);
            fault_reset();
            EXPECT_EQ(reports, std::vector<Report>{write_error});
            EXPECT_EQ(slurp("SETUP.CFG"), "old file");
            EXPECT_EQ(files(), (std::vector<std::string>{"OTHER.CFG", "SETUP.CFG"}));
        }
    }
    EXPECT_STREQ(current_file_name, "SETUP"); // the file was open when the write failed
}

TEST_F(ConfigFile, FailuresAfterTheLastWriteKeepTheOldFile)
{
    struct Case {
        FaultService service;
        int backup_exists;
    };
    const Case cases[] = {
        {FAULT_COMMIT, 0},
        {FAULT_CLOSE, 0},
        {FAULT_REPLACE, 0},
        {FAULT_REPLACE, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.service << " backup " << c.backup_exists);
        fs::remove("SETUP.BAK");
        if (c.backup_exists)
            spill("SETUP.BAK", "backup");
        spill("SETUP.CFG", "old file");
        reports.clear();
        fault_file_error_at(c.service, 1, 31);
        EXPECT_EQ(save_config("SETUP"), 0);
        fault_reset();
        EXPECT_EQ(reports, std::vector<Report>{write_error});
        EXPECT_EQ(slurp("SETUP.CFG"), "old file");
        std::vector<std::string> expected{"SETUP.CFG"};
        if (c.backup_exists)
            expected.insert(expected.begin(), "SETUP.BAK");
        EXPECT_EQ(files(), expected);
    }
}

// Records go through the file layer's buffer: a load is a few reads and a
// save a few writes, not one or two per record.
TEST_F(ConfigFile, LoadAndSaveAreAFewSystemCalls)
{
    build_rich_configuration();
    long calls = dos_transfer_calls;
    ASSERT_EQ(save_config("A.CFG"), 1);
    EXPECT_LE(dos_transfer_calls - calls, 2);
    calls = dos_transfer_calls;
    ASSERT_EQ(load_config("A.CFG"), 1);
    EXPECT_LE(dos_transfer_calls - calls, 2);
}

// A full disk that only the flush of the buffer finds fails the save as any
// short write does: the old file stays whole, whichever way it was saved.
// The kernel's file-size limit, in a child process, stands in for the disk.
TEST_F(ConfigFile, DiskFullFoundByTheBufferFailsTheSave)
{
    spill("SETUP.CFG", "old file");
    spill("HARD.CFG", "old shared");
    ASSERT_EQ(link("HARD.CFG", "OTHER.CFG"), 0);
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = {3000, 3000};
        setrlimit(RLIMIT_FSIZE, &small);
        int failed = 0;
        for (const char *name : {"SETUP", "HARD"}) {
            reports.clear();
            failed += save_config(name) == 0 && reports == std::vector<Report>{write_error};
        }
        _exit(failed == 2 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp("SETUP.CFG"), "old file");
    EXPECT_EQ(slurp("OTHER.CFG"), "old shared");
    EXPECT_EQ(files(),
              (std::vector<std::string>{"HARD.BAK", "HARD.CFG", "OTHER.CFG", "SETUP.CFG"}));
}

TEST_F(ConfigFile, BindingTooBigForARecordFailsTheSave)
{
    std::string lines;
    while (lines.size() < RECORD_PAYLOAD_MAX)
        lines += std::string(60, 'x') + '\0';
    far_free(config.bindings->help_text);
    copy_text_far(&config.bindings->help_text, SHAPE_LINE_LIST, lines.c_str());
    spill("SETUP.CFG", "old file");
    EXPECT_EQ(save_config("SETUP"), 0);
    EXPECT_EQ(reports, std::vector<Report>{write_error});
    EXPECT_EQ(slurp("SETUP.CFG"), "old file");
}

} // namespace
