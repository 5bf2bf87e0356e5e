#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/faults.h"

namespace fs = std::filesystem;

namespace {

// A scratch directory made the current one, so relative DOS names work.
class DosFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dos_files_test.XXXXXX";
        root = mkdtemp(pattern);
        old_dir = fs::current_path();
        fs::current_path(root);
        fault_reset();
        critical_error_hook = nullptr;
    }
    void TearDown() override
    {
        fault_reset();
        critical_error_hook = nullptr;
        fs::current_path(old_dir);
        fs::remove_all(root);
    }
    static void put(const std::string &path, const std::string &text)
    {
        fs::create_directories(fs::path(path).parent_path().empty() ? "."
                                                                    : fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string get(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The whole content of a DOS name, or "<error N>".
    static std::string read_dos(const char *name)
    {
        int handle = dos_open(name, DOS_READ);
        if (handle < 0)
            return "<error " + std::to_string(dos_error) + ">";
        char buffer[256];
        int n = dos_read(handle, buffer, sizeof buffer);
        dos_close(handle);
        return std::string(buffer, n > 0 ? size_t(n) : 0);
    }
    fs::path root, old_dir;
};

TEST_F(DosFiles, NamesIgnoreCaseWhenTheExactNameIsMissing)
{
    put("Dir/Sub/File.CFG", "mixed");
    put("Dir/Sub/two.cfg", "lower");
    put("Dir/Sub/TWO.CFG", "upper");
    put("Dir/Sub/Plain", "no extension");
    put("Dir/Sub/Dotted.", "dotted");
    // clang-format off
    struct Case {
        const char *name;
        const char *content;
    } cases[] = {
        {"Dir/Sub/File.CFG", "mixed"},
        {"DIR\\SUB\\FILE.CFG", "mixed"},    // backslashes, every component folded
        {"dir/sUB\\file.cfg", "mixed"},
        {"dir\\sub\\two.cfg", "lower"},     // the exact name wins over a variant
        {"DIR\\SUB\\TWO.CFG", "upper"},
        {"dir\\sub\\Two.cfg", "upper"},     // several variants: first in byte order
        {"C:DIR\\SUB\\FILE.CFG", "mixed"},  // the drive letter is dropped
        {"DIR\\SUB\\PLAIN.", "no extension"}, // an empty extension
        {"dir\\sub\\Dotted.", "dotted"},      // a name with the dot itself
        {"dir\\sub\\dotted", "<error 2>"},
        {"dir\\sub\\missing.cfg", "<error 2>"},
        // The directory exists as given: only the last component is matched.
        {"Dir/Sub/two.CFG", "upper"},
        {"Dir/Sub/PLAIN.", "no extension"},
        {"Dir/Sub/dotted", "<error 2>"},
        {"nodir\\file.cfg", "<error 3>"},
        {"dir\\sub", "<error 5>"},          // a directory is not a file
        {"", "<error 2>"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(read_dos(c.name), c.content) << "name " << c.name;

    std::string absolute = "C:" + (root / "DIR/SUB/FILE.CFG").string();
    for (char &ch : absolute)
        if (ch == '/')
            ch = '\\';
    EXPECT_EQ(read_dos(absolute.c_str()), "mixed") << absolute;

    char path[256];
    dos_resolve_name("dir\\SUB\\new.cfg", path, sizeof path);
    EXPECT_STREQ(path, "Dir/Sub/new.cfg");
}

TEST_F(DosFiles, ExistsAndCreateFollowTheSameNameRules)
{
    put("Work/Setup.Cfg", "old contents");
    EXPECT_EQ(dos_exists("WORK\\SETUP.CFG"), 1);
    EXPECT_EQ(dos_exists("work\\setup.bak"), 0);
    EXPECT_EQ(dos_exists("WORK"), 0); // directories are not files

    int handle = dos_create("WORK\\SETUP.CFG"); // truncates the existing file
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos_write(handle, "new", 3), 3);
    EXPECT_EQ(dos_close(handle), 0);
    EXPECT_EQ(get("Work/Setup.Cfg"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator("Work"), fs::directory_iterator()), 1);

    handle = dos_create("work\\Other.CFG"); // a new file keeps the case given
    ASSERT_GE(handle, 0);
    int flags = fcntl(handle, F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    dos_close(handle);
    EXPECT_TRUE(fs::exists("Work/Other.CFG"));

    EXPECT_EQ(dos_create("nowhere\\x.cfg"), -1);
    EXPECT_EQ(dos_error, DOS_PATH_NOT_FOUND);
}

TEST_F(DosFiles, RenameRefusesAnExistingNewName)
{
    put("setup.cfg", "config");
    put("Setup.Bak", "backup");
    EXPECT_EQ(dos_rename("SETUP.CFG", "SETUP.BAK"), -1);
    EXPECT_EQ(dos_error, DOS_ACCESS_DENIED);
    EXPECT_EQ(get("setup.cfg"), "config");
    EXPECT_EQ(get("Setup.Bak"), "backup");

    fs::remove("Setup.Bak");
    EXPECT_EQ(dos_rename("SETUP.CFG", "SETUP.BAK"), 0);
    EXPECT_EQ(get("SETUP.BAK"), "config");
    EXPECT_FALSE(fs::exists("setup.cfg"));

    EXPECT_EQ(dos_rename("missing.cfg", "x.cfg"), -1);
    EXPECT_EQ(dos_error, DOS_FILE_NOT_FOUND);
}

TEST_F(DosFiles, HandleErrors)
{
    char buffer[4];
    EXPECT_EQ(dos_read(-1, buffer, 4), -1);
    EXPECT_EQ(dos_error, DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_write(987, buffer, 4), -1);
    EXPECT_EQ(dos_error, DOS_INVALID_HANDLE);
    EXPECT_EQ(dos_close(987), -1);
    EXPECT_EQ(dos_error, DOS_INVALID_HANDLE);
}

TEST_F(DosFiles, ReadStopsOnlyAtTheEnd)
{
    std::string big(70000, 'x');
    put("big.dat", big);
    int handle = dos_open("BIG.DAT", DOS_READ);
    ASSERT_GE(handle, 0);
    std::vector<char> buffer(65535);
    EXPECT_EQ(dos_read(handle, buffer.data(), 65535), 65535);
    EXPECT_EQ(dos_read(handle, buffer.data(), 65535), 70000 - 65535);
    EXPECT_EQ(dos_read(handle, buffer.data(), 10), 0);
    dos_close(handle);
}

TEST_F(DosFiles, FullDiskGivesAShortCount)
{
    int handle = dos_open("/dev/full", DOS_WRITE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos_write(handle, "abc", 3), 0); // DOS reports a full disk as 0 bytes written
    EXPECT_EQ(dos_error, DOS_DISK_FULL);
    dos_close(handle);
}

TEST_F(DosFiles, InjectedShortWrite)
{
    int handle = dos_create("OUT.CFG");
    ASSERT_GE(handle, 0);
    fault_short_write_at(2, 3);
    EXPECT_EQ(dos_write(handle, "first", 5), 5);
    EXPECT_EQ(dos_write(handle, "second", 6), 3);
    EXPECT_EQ(dos_error, DOS_DISK_FULL);
    EXPECT_EQ(dos_write(handle, "!", 1), 1); // the fault fires once
    dos_close(handle);
    EXPECT_EQ(get("OUT.CFG"), "firstsec!");
}

int hook_calls;
int hook_error;
int hook_answer;
int record_critical(int dos_error_number)
{
    ++hook_calls;
    hook_error = dos_error_number;
    return hook_answer;
}

TEST_F(DosFiles, CriticalErrorsAskTheHook)
{
    // clang-format off
    struct Case {
        FaultService service;
        int error;
        int answer;       // what the critical-error box says
        int hook_calls;   // times it is asked
        int succeeds;
    } cases[] = {
        {FAULT_WRITE, DOS_WRITE_PROTECTED, 1, 1, 1}, // RETRY: the write is made again
        {FAULT_WRITE, DOS_GENERAL_FAILURE, 0, 1, 0}, // CANCEL: the call fails
        {FAULT_OPEN, DOS_DRIVE_NOT_READY, 1, 1, 1},
        {FAULT_OPEN, DOS_ACCESS_DENIED, 1, 0, 0},    // not a critical error
        {FAULT_READ, DOS_GENERAL_FAILURE, 0, 1, 0},
    };
    // clang-format on
    put("DATA.CFG", "data");
    critical_error_hook = record_critical;
    for (const Case &c : cases) {
        SCOPED_TRACE("service " + std::to_string(c.service) + " error " + std::to_string(c.error));
        hook_calls = 0;
        hook_answer = c.answer;
        int handle = dos_open("DATA.CFG", DOS_READ_WRITE);
        ASSERT_GE(handle, 0);
        if (c.service == FAULT_OPEN)
            dos_close(handle);
        fault_file_error_at(c.service, 1, c.error);
        int result;
        char buffer[4];
        if (c.service == FAULT_OPEN)
            result = handle = dos_open("DATA.CFG", DOS_READ);
        else if (c.service == FAULT_WRITE)
            result = dos_write(handle, "data", 4);
        else
            result = dos_read(handle, buffer, 4);
        EXPECT_EQ(hook_calls, c.hook_calls);
        if (c.hook_calls) {
            EXPECT_EQ(hook_error, c.error);
        }
        if (c.succeeds) {
            EXPECT_GE(result, 0);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(dos_error, c.error);
        }
        if (handle >= 0)
            dos_close(handle);
        fault_reset();
    }
    critical_error_hook = nullptr;
    fault_file_error_at(FAULT_CREATE, 1, DOS_WRITE_PROTECTED); // no hook: fail at once
    EXPECT_EQ(dos_create("NEW.CFG"), -1);
    EXPECT_EQ(dos_error, DOS_WRITE_PROTECTED);
}

TEST_F(DosFiles, InjectedErrorFiresOnTheChosenCallOnly)
{
    put("A.CFG", "a");
    fault_file_error_at(FAULT_RENAME, 2, DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_rename("A.CFG", "B.CFG"), 0);
    EXPECT_EQ(dos_rename("B.CFG", "C.CFG"), -1);
    EXPECT_EQ(dos_rename("B.CFG", "C.CFG"), 0);
    EXPECT_EQ(get("C.CFG"), "a");
}

TEST_F(DosFiles, SafeReplaceBesideTheTarget)
{
    put("Cfg/Setup.cfg", "old");
    chmod("Cfg/Setup.cfg", 0640);
    char temp[256];
    int handle = dos_create_beside("CFG\\SETUP.CFG", temp, sizeof temp);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path("Cfg"));
    EXPECT_EQ(dos_write(handle, "new", 3), 3);
    EXPECT_EQ(dos_commit(handle), 0);
    EXPECT_EQ(dos_close(handle), 0);
    EXPECT_EQ(dos_replace(temp, "CFG\\SETUP.CFG"), 0);
    EXPECT_EQ(dos_sync_directory("CFG\\SETUP.CFG"), 0);
    EXPECT_EQ(get("Cfg/Setup.cfg"), "new");
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(fs::status("Cfg/Setup.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator("Cfg"), fs::directory_iterator()), 1);

    char tiny[8];
    EXPECT_EQ(dos_create_beside("CFG\\SETUP.CFG", tiny, sizeof tiny), -1);
}

// Reads ahead and writes behind: the caller sees its own position, whatever
// the buffer holds.
TEST_F(DosFiles, BufferedReadsAndWritesKeepThePosition)
{
    put("MIX.CFG", "0123456789");
    int handle = dos_open("MIX.CFG", DOS_READ_WRITE);
    ASSERT_GE(handle, 0);
    char buffer[16] = {};
    long calls = dos_transfer_calls;
    EXPECT_EQ(dos_read(handle, buffer, 3), 3);
    EXPECT_EQ(dos_read(handle, buffer + 3, 2), 2);
    EXPECT_EQ(dos_transfer_calls - calls, 1); // the rest was read ahead
    EXPECT_EQ(std::string(buffer, 5), "01234");
    EXPECT_EQ(dos_write(handle, "ab", 2), 2); // lands where the caller stands
    EXPECT_EQ(dos_read(handle, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "78");
    EXPECT_EQ(dos_seek(handle, 4, 0), 4);
    EXPECT_EQ(dos_truncate(handle), 0);
    EXPECT_EQ(dos_seek(handle, 0, 2), 4);
    EXPECT_EQ(dos_write(handle, "!", 1), 1);
    EXPECT_EQ(dos_close(handle), 0);
    EXPECT_EQ(get("MIX.CFG"), "0123!");
}

// Runs `step` in a child process whose files may not grow past `limit`
// bytes (the kernel's file-size limit stands in for a full disk); returns
// the step's result.
int with_file_limit(long limit, int (*step)(void))
{
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = {rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &small);
        _exit(step());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// A write the buffer took and the disk then refused fails the flush that
// found out, and every later write, commit and close, as a full disk.
TEST_F(DosFiles, FailedWriteBehindIsNeverMissed)
{
    auto refused_write_behind = [] {
        int handle = dos_create("FULL.CFG");
        if (handle < 0)
            return 1;
        char block[600] = {};
        if (dos_write(handle, block, 600) != 600 || dos_write(handle, block, 600) != 600)
            return 2; // both taken by the buffer
        if (dos_commit(handle) != -1 || dos_error != DOS_DISK_FULL)
            return 3;
        if (dos_write(handle, block, 1) != 0 || dos_error != DOS_DISK_FULL)
            return 4;
        if (dos_close(handle) != -1 || dos_error != DOS_DISK_FULL)
            return 5;
        return 0;
    };
    EXPECT_EQ(with_file_limit(1000, refused_write_behind), 0);
}

// The bytes of a test file: byte i is i modulo 251, so that a byte out of
// place shows.
std::string pattern(size_t size, size_t from = 0)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; i++)
        bytes[i] = char((from + i) % 251);
    return bytes;
}

// A view gives what a dos_read of the same bytes gives: the same counts,
// across the end of what the buffer holds and at the end of the file, and
// the same failures, counted among the reads.
TEST_F(DosFiles, ReadViewsGiveWhatDosReadGives)
{
    put("VIEW.DAT", pattern(70000));
    struct Case {
        const char *what;
        int read_fault;          // the n-th read (view or dos_read) fails
        std::vector<int> counts; // asked for one after the other
        std::vector<int> got;    // -1: failed, nothing read
    } cases[] = {
        {"small", 0, {3, 2, 0, 9}, {3, 2, 0, 9}},
        {"across the buffer", 0, {60000, 9000, 1000}, {60000, 9000, 1000}},
        {"whole buffer", 0, {10, 65535, 10}, {10, 65535, 10}},
        {"end of file", 0, {65000, 4000, 4000, 5}, {65000, 4000, 1000, 0}},
        {"failed read", 2, {10, 20, 20}, {10, -1, 20}},
        {"failed read past the buffer", 2, {65000, 4000, 4000}, {65000, -1, 4000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int handle = dos_open("VIEW.DAT", DOS_READ);
        ASSERT_GE(handle, 0);
        if (c.read_fault)
            fault_file_error_at(FAULT_READ, c.read_fault, DOS_GENERAL_FAILURE);
        size_t at = 0;
        for (size_t i = 0; i < c.counts.size(); i++) {
            int got = -2;
            const char *view = (const char *)dos_read_view(handle, uint16_t(c.counts[i]), &got);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(got, c.got[i]) << "read " << i;
            if (got < 0) {
                EXPECT_EQ(dos_error, DOS_GENERAL_FAILURE);
                continue;
            }
            EXPECT_EQ(std::string(view, size_t(got)), pattern(size_t(got), at)) << "read " << i;
            at += size_t(got);
        }
        char rest[4];
        EXPECT_EQ(dos_read(handle, rest, 4), int(std::min<size_t>(4, 70000 - at)));
        dos_close(handle);
        fault_reset();
    }
    // Without a buffer there is no view, and nothing was read.
    int handle = dos_open("/dev/zero", DOS_READ);
    ASSERT_GE(handle, 0);
    int got = -2;
    EXPECT_EQ(dos_read_view(handle, 4, &got), nullptr);
    EXPECT_EQ(got, -2);
    dos_close(handle);
}

// What a run of writes gave: each result and DOS error, and the file.
struct WriteOutcome {
    std::vector<int> results;
    std::vector<int> errors;
    std::string file;
    bool operator==(const WriteOutcome &) const = default;
};

// Writes blocks of `sizes` bytes (block i all 'a' + i) with dos_write
// (`in_place` 0), or built in the room dos_write_space gives and written by
// dos_write_commit: asked for each block (1), or only when the room that
// the last ask told of is used up (2).
WriteOutcome write_blocks(const char *name, const std::vector<int> &sizes, int in_place)
{
    WriteOutcome outcome;
    int handle = dos_create(name);
    char *room = nullptr;
    size_t left = 0;
    for (size_t i = 0; i < sizes.size(); i++) {
        std::string block(size_t(sizes[i]), char('a' + i));
        dos_error = DOS_OK;
        int result;
        if (in_place == 1 || (in_place == 2 && (!room || left < block.size())))
            room = (char *)dos_write_space(handle, uint16_t(block.size()), &left);
        if (room) {
            memcpy(room, block.data(), block.size());
            result = dos_write_commit(handle, uint16_t(block.size()));
            if (in_place == 2 && result == int(block.size()))
                room += block.size(), left -= block.size();
            else
                room = nullptr;
        } else {
            result = dos_write(handle, block.data(), uint16_t(block.size()));
        }
        outcome.results.push_back(result);
        outcome.errors.push_back(dos_error);
    }
    dos_close(handle);
    std::ifstream in(name, std::ios::binary);
    outcome.file.assign(std::istreambuf_iterator<char>(in), {});
    return outcome;
}

// A write built in place is a dos_write of those bytes in every respect:
// results, DOS errors, the file, and which write a fault hits, also when
// the room needs a flush first (the third block does not fit behind the
// first two).
TEST_F(DosFiles, WritesBuiltInPlaceAreDosWrites)
{
    struct Case {
        const char *what;
        int short_write; // the n-th write is cut short...
        int keep;        // ...to this many bytes
        int write_fault; // the n-th write fails
        int error;       // with this error
        int retry;       // and the critical-error box says RETRY
    } cases[] = {
        {"no fault", 0, 0, 0, 0, 0},
        {"short write, nothing kept", 2, 0, 0, 0, 0},
        {"short write at the flush", 3, 100, 0, 0, 0},
        {"failed write", 0, 0, 2, DOS_ACCESS_DENIED, 0},
        {"failed write at the flush", 0, 0, 3, DOS_GENERAL_FAILURE, 0},
        {"failed write made again", 0, 0, 3, DOS_WRITE_PROTECTED, 1},
    };
    const std::vector<int> sizes = {5, 40000, 30000, 7};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteOutcome outcome[3];
        for (int in_place : {0, 1, 2}) {
            critical_error_hook = c.retry ? record_critical : nullptr;
            hook_answer = 1;
            if (c.short_write)
                fault_short_write_at(c.short_write, c.keep);
            if (c.write_fault)
                fault_file_error_at(FAULT_WRITE, c.write_fault, c.error);
            outcome[in_place] = write_blocks(in_place ? "ROOM.DAT" : "PLAIN.DAT", sizes, in_place);
            fault_reset();
        }
        for (int in_place : {1, 2}) {
            SCOPED_TRACE(in_place == 1 ? "room asked for each block" : "room used up");
            EXPECT_EQ(outcome[in_place].results, outcome[0].results);
            EXPECT_EQ(outcome[in_place].errors, outcome[0].errors);
            EXPECT_TRUE(outcome[in_place].file == outcome[0].file);
        }
        if (!c.short_write && !c.write_fault) {
            EXPECT_EQ(outcome[1].file.size(), 70012u);
        }
    }
    critical_error_hook = nullptr;
    // A full disk that the flush for the room finds: no room, and the
    // dos_write made instead says so as it would have.
    auto full_disk = [] {
        WriteOutcome plain = write_blocks("FULL1.DAT", {40000, 30000, 5}, 0);
        WriteOutcome in_place = write_blocks("FULL2.DAT", {40000, 30000, 5}, 1);
        WriteOutcome expected = {{40000, 0, 0}, {0, DOS_DISK_FULL, DOS_DISK_FULL}, {}};
        expected.file = plain.file;
        return plain == expected && in_place == plain ? 0 : 1;
    };
    EXPECT_EQ(with_file_limit(1000, full_disk), 0);
}

} // namespace
