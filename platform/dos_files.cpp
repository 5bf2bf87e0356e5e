// DOS file services on the Linux file system. Every name goes through
// resolve_path first; every system call that can be interrupted or hit a
// disk error goes through the retry loop of its service, and nowhere else.
#include "platform/dos_files.h"
#include "platform/dos_exclusive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/faults.h"

uint16_t dos_error = DOS_OK; // DOS's "last error", read after a failure
long dos_transfer_calls;     // read and write system calls made
int dos_sync_enabled = 1;    // benchmarks turn syncing off to weigh it
// The critical-error box, once installed.
int (*critical_error_hook)(int dos_error_number) = nullptr;

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Letter case is folded for ASCII letters only, as DOS does for names.
int same_but_case(const char *a, const char *b)
{
    while (*a && fold(*a) == fold(*b))
        ++a, ++b;
    return *a == 0 && *b == 0;
}

// The entry of `dir` whose name differs from `name` only in letter case
// (the first in byte order when several do), or "" when none does.
std::string find_case_variant(const std::string &dir, const std::string &name)
{
    std::string found;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return found;
    while (dirent *entry = readdir(d)) {
        if (same_but_case(entry->d_name, name.c_str()) &&
            (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0))
            found = entry->d_name;
    }
    closedir(d);
    return found;
}

int exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The DOS name with backslashes turned into slashes and the drive dropped.
std::string linux_form(const char *name)
{
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
        name[1] == ':')
        name += 2;
    std::string path(name);
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// "SETUP." is SETUP with an empty extension on DOS, which is the file SETUP.
std::string without_final_dots(const std::string &part)
{
    size_t end = part.find_last_not_of('.');
    return end == std::string::npos ? part : part.substr(0, end + 1);
}

// The name under which the component `part` of directory `dir` (which
// ends with its slash, or is "") exists: the exact name, else the name
// without its final dots, else an entry that differs only in case. When
// none exists, the name without the dots and *matching becomes 0.
// `missing` says that the exact name is known not to exist.
std::string match_part(const std::string &dir, const std::string &part, int missing, int *matching)
{
    if (!missing && exists(dir + part))
        return part;
    std::string bare = without_final_dots(part);
    if (bare != part && exists(dir + bare))
        return bare;
    std::string variant = find_case_variant(dir, bare);
    if (variant.empty()) {
        *matching = 0;
        return bare;
    }
    return variant;
}

// The Linux path a DOS name stands for: each component keeps its exact name
// when that exists, else loses a final dot and takes an existing entry that
// differs only in case.
//
// Most names exist as given, and a save looks at the same name several
// times: one lstat of the whole name settles that case, since it succeeds
// only when every component exists exactly so. A name that does not exist
// in a directory that does (a backup, a new file) is matched in its last
// component only; anything else goes component by component.
std::string resolve_path(const char *name)
{
    std::string given = linux_form(name);
    if (exists(given))
        return given;
    std::string path = given[0] == '/' ? "/" : "";
    size_t start = path.size();
    size_t last_slash = given.rfind('/');
    if (last_slash != std::string::npos && last_slash > 0 && exists(given.substr(0, last_slash))) {
        path = given.substr(0, last_slash + 1);
        start = last_slash + 1;
    }
    int matching = 1; // once a component is missing, the rest cannot exist
    while (start <= given.size()) {
        size_t end = given.find('/', start);
        if (end == std::string::npos)
            end = given.size();
        std::string part = given.substr(start, end - start);
        if (matching && !part.empty() && part != "." && part != "..") {
            int is_given = end == given.size() && given.compare(0, start, path) == 0;
            part = match_part(path, part, is_given, &matching); // `given` is known missing
        }
        path += part;
        if (end < given.size())
            path += '/';
        start = end + 1;
    }
    return path;
}

// A missing file in an existing directory is "file not found"; anything
// missing on the way there is "path not found".
uint16_t not_found_error(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return DOS_FILE_NOT_FOUND;
    std::string dir = path.substr(0, slash ? slash : 1);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return DOS_FILE_NOT_FOUND;
    return DOS_PATH_NOT_FOUND;
}

uint16_t dos_number(int error, const std::string &path)
{
    switch (error) {
    case ENOENT: return not_found_error(path);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN;
    case EBADF: return DOS_INVALID_HANDLE;
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    case EEXIST:
    case ENOTEMPTY: return DOS_ACCESS_DENIED;
    case EROFS: return DOS_WRITE_PROTECTED;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return DOS_DRIVE_NOT_READY;
    case EIO: return DOS_GENERAL_FAILURE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DOS_DISK_FULL;
    default: return DOS_ACCESS_DENIED; // EACCES, EPERM, EISDIR, ETXTBSY, ...
    }
}

int is_critical(int number)
{
    return number == DOS_WRITE_PROTECTED || number == DOS_DRIVE_NOT_READY ||
           number == DOS_GENERAL_FAILURE;
}

// Settles a failed call: 1 = make the call again (the critical-error box
// said RETRY), 0 = fail with dos_error set.
int retry_after(int number)
{
    dos_error = uint16_t(number);
    if (!is_critical(number) || !critical_error_hook)
        return 0;
    return critical_error_hook(number);
}

// Error of an injected fault, or of the system call that just failed; 0 when
// the call was only interrupted and must simply be made again.
int failure(int injected, const std::string &path)
{
    if (injected)
        return injected;
    return errno == EINTR ? 0 : dos_number(errno, path);
}

// ---- read-ahead and write-behind ----
//
// A load reads records of a few bytes each and a save writes them one by
// one; each open regular file therefore has a buffer, so that the system
// sees a few large reads and writes. The promises of the services stay:
// a write that the buffer takes is written by the next flush (before a read
// or seek, and by dos_flush, dos_commit and dos_close), and a flush that
// fails makes the call that triggered it fail with the DOS error, and every
// later write, commit and close of that handle too (until a seek), so no
// failure can be missed before the file is synced and closed. Fault injection counts the
// logical calls, not the system calls. Devices, FIFOs and handles that were
// not opened here go straight to the system.

constexpr int BUFFERED_FILES = 4; // files open at once with a buffer
constexpr size_t FILE_BUFFER_SIZE = 64 * 1024;
// A view or a write space of any count the services take fits the buffer.
static_assert(FILE_BUFFER_SIZE >= UINT16_MAX);

struct FileBuffer {
    int handle;   // the file's handle, -1 when the slot is free
    size_t start; // read-ahead: bytes [start, end) not yet read by the caller
    size_t end;
    size_t pending;  // write-behind: bytes [0, pending) not yet written
    uint16_t failed; // DOS error of a failed flush, reported until close or a seek
    uint8_t bytes[FILE_BUFFER_SIZE];
};

FileBuffer file_buffers[BUFFERED_FILES] = {
    {-1, 0, 0, 0, 0, {}}, {-1, 0, 0, 0, 0, {}}, {-1, 0, 0, 0, 0, {}}, {-1, 0, 0, 0, 0, {}}};

FileBuffer *buffer_of(int handle)
{
    for (FileBuffer &fb : file_buffers)
        if (fb.handle == handle && handle >= 0)
            return &fb;
    return nullptr;
}

// A buffer for a new handle of a regular file, where a slot is free.
void attach_buffer(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    for (FileBuffer &fb : file_buffers)
        if (fb.handle < 0) {
            // The bytes are left as they are: 64 KiB to clear on every open
            // would cost a small load more than its reading.
            fb.handle = fd;
            fb.start = fb.end = fb.pending = 0;
            fb.failed = 0;
            return;
        }
}

// The system calls that move bytes, counted for tests and benchmarks.
ssize_t system_read(int fd, void *bytes, size_t count)
{
    dos_transfer_calls++;
    return read(fd, bytes, count);
}

ssize_t system_write(int fd, const void *bytes, size_t count)
{
    dos_transfer_calls++;
    return write(fd, bytes, count);
}

// Reads until `count` bytes or the end of the file, retrying interrupted
// reads and asking the critical-error box. Bytes read, or -1.
int read_direct(int fd, uint8_t *bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = system_read(fd, bytes + done, count - done);
        if (n == 0)
            break; // end of file
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        int number = failure(0, "");
        if (number && !retry_after(number))
            return done > 0 ? int(done) : -1;
    }
    return int(done);
}

// Writes everything unless the disk fills up or a real error stops it;
// bytes written, or -1. A full disk sets DOS_DISK_FULL beside a short count.
long write_direct(int fd, const uint8_t *bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = system_write(fd, bytes + done, count - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        int number = n == 0 ? int(DOS_DISK_FULL) : failure(0, "");
        if (number == DOS_DISK_FULL) {
            dos_error = DOS_DISK_FULL;
            return long(done); // DOS reports a full disk as a short count
        }
        if (number && !retry_after(number))
            return done > 0 ? long(done) : -1;
    }
    return long(done);
}

// The result a write, commit or close gives once a flush has failed.
int failed_result(const FileBuffer *fb)
{
    dos_error = fb->failed;
    return -1;
}

// Writes what the buffer holds. 0, or -1 with dos_error set (and kept).
int flush(FileBuffer *fb)
{
    if (fb->failed)
        return failed_result(fb);
    size_t pending = fb->pending;
    fb->pending = 0;
    if (pending == 0)
        return 0;
    if (write_direct(fb->handle, fb->bytes, pending) == long(pending))
        return 0;
    fb->failed = dos_error ? dos_error : uint16_t(DOS_DISK_FULL);
    return failed_result(fb);
}

// Gives back what was read ahead: the system's file position moves back
// to where the caller stands.
void drop_read_ahead(FileBuffer *fb)
{
    if (fb->end > fb->start)
        lseek(fb->handle, -off_t(fb->end - fb->start), SEEK_CUR);
    fb->start = fb->end = 0;
}

// Flushes and drops the read-ahead before the position or size changes.
int settle(int handle)
{
    FileBuffer *fb = buffer_of(handle);
    if (!fb)
        return 0;
    drop_read_ahead(fb);
    return flush(fb);
}

// One read into the free part of the buffer behind `end`, retrying
// interrupted reads and asking the critical-error box. Bytes read (0 at the
// end of the file), or -1.
ssize_t fill(FileBuffer *fb)
{
    ssize_t n;
    do
        n = system_read(fb->handle, fb->bytes + fb->end, FILE_BUFFER_SIZE - fb->end);
    while (n < 0 && (errno == EINTR || retry_after(failure(0, ""))));
    if (n > 0)
        fb->end += size_t(n);
    return n;
}

int read_buffered(FileBuffer *fb, uint8_t *bytes, size_t count)
{
    if (flush(fb) < 0)
        return -1;
    size_t done = 0;
    while (done < count) {
        if (fb->start == fb->end) {
            if (count - done >= FILE_BUFFER_SIZE / 2) { // large reads go straight through
                int n = read_direct(fb->handle, bytes + done, count - done);
                return n < 0 ? (done > 0 ? int(done) : -1) : int(done) + n;
            }
            fb->start = fb->end = 0;
            ssize_t n = fill(fb);
            if (n < 0)
                return done > 0 ? int(done) : -1;
            if (n == 0)
                break; // end of file
        }
        size_t take = std::min(count - done, fb->end - fb->start);
        std::memcpy(bytes + done, fb->bytes + fb->start, take);
        fb->start += take;
        done += take;
    }
    return int(done);
}

int write_buffered(FileBuffer *fb, const uint8_t *bytes, size_t count)
{
    if (fb->failed)
        return fb->failed == DOS_DISK_FULL ? (dos_error = fb->failed, 0) : failed_result(fb);
    drop_read_ahead(fb);
    if (fb->pending + count > FILE_BUFFER_SIZE && flush(fb) < 0)
        return fb->failed == DOS_DISK_FULL ? 0 : -1;
    if (count >= FILE_BUFFER_SIZE) {
        long n = write_direct(fb->handle, bytes, count);
        if (n != long(count))
            fb->failed = n < 0 ? dos_error : uint16_t(DOS_DISK_FULL);
        return int(n);
    }
    // A record built in place by dos_write_space is where it belongs already.
    if (bytes != fb->bytes + fb->pending)
        std::memmove(fb->bytes + fb->pending, bytes, count);
    fb->pending += count;
    return int(count);
}

// Makes the next `count` bytes of the file lie together in the buffer from
// `start`, reading more behind what is left when needed. What the caller
// has read already is given up: those bytes are never read again, and the
// caller may have changed them. 0, or -1 when a read fails.
int gather(FileBuffer *fb, size_t count)
{
    if (fb->end - fb->start >= count)
        return 0;
    if (fb->start > 0) {
        std::memmove(fb->bytes, fb->bytes + fb->start, fb->end - fb->start);
        fb->end -= fb->start;
        fb->start = 0;
    }
    while (fb->end < count) {
        ssize_t n = fill(fb);
        if (n < 0)
            return -1;
        if (n == 0)
            break; // end of file: a short view
    }
    return 0;
}

// Opens `path` with `flags`, refusing directories as DOS does, and with
// `regular_only` anything but a regular file. The open itself never waits:
// a FIFO without a writer would otherwise hold the program in open().
int open_file(FaultService service, const std::string &path, int flags, int regular_only)
{
    for (;;) {
        int injected = fault_file_error_fires(service);
        int fd = injected ? -1 : open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd >= 0) {
            struct stat st;
            int usable = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) &&
                         (!regular_only || S_ISREG(st.st_mode));
            if (usable && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
                attach_buffer(fd);
                return fd;
            }
            close(fd);
            dos_error = DOS_ACCESS_DENIED;
            return -1;
        }
        int number = failure(injected, path);
        if (number && !retry_after(number))
            return -1;
    }
}

// DOS service 3Dh's access codes; `regular_only` as for open_file.
int open_with_access(const char *name, int mode, int regular_only)
{
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < DOS_READ || mode > DOS_READ_WRITE) {
        dos_error = DOS_ACCESS_DENIED; // DOS: invalid access code
        return -1;
    }
    return open_file(FAULT_OPEN, resolve_path(name), flags[mode], regular_only);
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Permissions for a file that replaces another: those of the file it
// replaces (`replaced`, null when there is none), or what a new file would get.
mode_t replacement_mode(const struct stat *replaced)
{
    if (replaced)
        return replaced->st_mode & 07777;
    mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

int may_write(const std::string &path, int mode)
{
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// The file a chain of symbolic links ends at (it need not exist).
std::string follow_links(std::string path)
{
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        char target[4096];
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            break;
        target[n] = 0;
        if (target[0] == '/' || path.find('/') == std::string::npos)
            path = target;
        else
            path = directory_of(path) + "/" + target;
    }
    return path;
}

// The file that replaces another belongs to its owner and group where the
// process may say so (root may; a user only for a group of its own).
void keep_owner(int fd, const struct stat &replaced)
{
    if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && fchown(fd, -1, replaced.st_gid) != 0) {
        // neither could be given: the new file is the user's own
    }
}

} // namespace

int dos_save_way(const char *name, char *path, size_t path_size)
{
    std::string target = follow_links(resolve_path(name));
    // The save hands the path to services that take DOS names as well: there
    // it must still name this file. A link's target may hold a backslash,
    // which they read as a separator, or start like a drive ("c:x.cfg"),
    // which they drop.
    if (target.find('\\') != std::string::npos) {
        dos_error = DOS_ACCESS_DENIED;
        return -1;
    }
    if (linux_form(target.c_str()) != target)
        target = "./" + target;
    if (target.size() >= path_size) {
        dos_error = DOS_PATH_NOT_FOUND;
        return -1;
    }
    std::memcpy(path, target.c_str(), target.size() + 1);
    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return DOS_SAVE_REPLACE; // a new file: what stands in its way shows at creation
    if (!S_ISREG(st.st_mode) || !(st.st_mode & 0222) || !may_write(target, W_OK)) {
        dos_error = DOS_ACCESS_DENIED;
        return -1;
    }
    if (st.st_nlink > 1 || !may_write(directory_of(target), W_OK | X_OK))
        return DOS_SAVE_IN_PLACE;
    return DOS_SAVE_REPLACE;
}

long dos_seek(int handle, long offset, int origin)
{
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
        dos_error = DOS_ACCESS_DENIED; // DOS: invalid function
        return -1;
    }
    // The caller was told of a failed flush by the call that found it; a
    // new position starts afresh (as when old bytes are written back).
    if (FileBuffer *fb = buffer_of(handle)) {
        if (fb->failed)
            fb->failed = 0;
        else if (flush(fb) < 0)
            return -1;
        drop_read_ahead(fb);
    }
    off_t at = lseek(handle, offset, whence[origin]);
    if (at < 0) {
        dos_error = dos_number(errno, "");
        return -1;
    }
    return long(at);
}

int dos_truncate(int handle)
{
    if (settle(handle) < 0)
        return -1;
    for (;;) {
        off_t at = lseek(handle, 0, SEEK_CUR);
        if (at >= 0 && ftruncate(handle, at) == 0)
            return 0;
        int number = failure(0, "");
        if (number && !retry_after(number))
            return -1;
    }
}

void dos_resolve_name(const char *name, char *path, size_t path_size)
{
    if (path_size == 0)
        return;
    std::string resolved = resolve_path(name);
    size_t n = resolved.size() < path_size ? resolved.size() : path_size - 1;
    std::memcpy(path, resolved.data(), n);
    path[n] = 0;
}

int dos_open(const char *name, int mode) { return open_with_access(name, mode, 0); }

int dos_open_file(const char *name, int mode) { return open_with_access(name, mode, 1); }

int dos_create(const char *name)
{
    return open_file(FAULT_CREATE, resolve_path(name), O_RDWR | O_CREAT | O_TRUNC, 0);
}

// O_EXCL with O_NOFOLLOW: neither an existing file nor a symbolic link
// planted under the name is followed, so a copy never overwrites anything.
int dos_create_new(const char *name, unsigned mode)
{
    std::string path = resolve_path(name);
    for (;;) {
        int injected = fault_file_error_fires(FAULT_CREATE);
        int fd = injected ? -1
                          : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 mode_t(mode));
        if (fd >= 0) {
            fchmod(fd, mode_t(mode)); // exactly `mode`, whatever the umask
            attach_buffer(fd);
            return fd;
        }
        int number = !injected && (errno == EEXIST || errno == ELOOP) ? int(DOS_FILE_EXISTS)
                                                                      : failure(injected, path);
        if (number && !retry_after(number))
            return -1;
    }
}

namespace {

// The services' whole way, with fault injection, refills and flushes.
[[gnu::noinline]] int read_whole_way(int handle, void *buffer, uint16_t count)
{
    for (int injected; faults_armed && (injected = fault_file_error_fires(FAULT_READ));)
        if (!retry_after(injected))
            return -1;
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    if (FileBuffer *fb = buffer_of(handle))
        return read_buffered(fb, bytes, count);
    return read_direct(handle, bytes, count);
}

[[gnu::noinline]] int write_whole_way(int handle, const void *buffer, uint16_t count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    int keep = 0;
    int limit =
        faults_armed && fault_short_write_fires(&keep) ? (keep < count ? keep : count) : count;
    if (limit > 0) {
        for (int injected; faults_armed && (injected = fault_file_error_fires(FAULT_WRITE));)
            if (!retry_after(injected))
                return -1;
    }
    FileBuffer *fb = buffer_of(handle);
    long done =
        fb ? write_buffered(fb, bytes, size_t(limit)) : write_direct(handle, bytes, size_t(limit));
    if (done >= 0 && done == limit && limit < count)
        dos_error = DOS_DISK_FULL;
    return int(done);
}

} // namespace

// A load reads records of a few bytes each, and most of them lie wholly in
// the buffer already: those are copied out without the whole way.
int dos_read(int handle, void *buffer, uint16_t count)
{
    FileBuffer *fb = buffer_of(handle);
    if (fb && !faults_armed && fb->end - fb->start >= count && fb->pending == 0 && !fb->failed) {
        std::memcpy(buffer, fb->bytes + fb->start, count);
        fb->start += count;
        return count;
    }
    return read_whole_way(handle, buffer, count);
}

// Writes everything unless the disk fills up or a real error stops it. A
// save writes records of a few bytes each, and most of them fit behind
// what the buffer holds already.
int dos_write(int handle, const void *buffer, uint16_t count)
{
    FileBuffer *fb = buffer_of(handle);
    if (fb && !faults_armed && fb->pending + count < FILE_BUFFER_SIZE && fb->end == 0 &&
        !fb->failed) {
        std::memcpy(fb->bytes + fb->pending, buffer, count);
        fb->pending += count;
        return count;
    }
    return write_whole_way(handle, buffer, count);
}

namespace {

// What dos_read_view does past the plain case: fault injection, the flush
// of what was written behind, and gathering the bytes. The count a dos_read
// would give, or -1.
[[gnu::noinline]] int view_whole_way(FileBuffer *fb, size_t count)
{
    for (int injected; faults_armed && (injected = fault_file_error_fires(FAULT_READ));)
        if (!retry_after(injected))
            return -1;
    if (flush(fb) < 0)
        return -1;
    // A read that fails after some bytes gives those, as dos_read does.
    if (gather(fb, count) < 0 && fb->start == fb->end)
        return -1;
    return int(std::min(count, fb->end - fb->start));
}

} // namespace

void *dos_read_view(int handle, uint16_t count, int *got)
{
    FileBuffer *fb = buffer_of(handle);
    if (!fb)
        return nullptr;
    int n = count;
    if (faults_armed || fb->end - fb->start < count || fb->pending || fb->failed)
        n = view_whole_way(fb, count);
    uint8_t *view = fb->bytes + fb->start;
    if (n > 0)
        fb->start += size_t(n);
    *got = n;
    return view;
}

// The room is taken from the buffer only by the commit, which is the write
// itself: until then nothing is counted and no fault fires.
void *dos_write_space(int handle, uint16_t count, size_t *room)
{
    FileBuffer *fb = buffer_of(handle);
    if (!fb || fb->failed)
        return nullptr;
    if (fb->end)
        drop_read_ahead(fb);
    if (fb->pending + count > FILE_BUFFER_SIZE && flush(fb) < 0)
        return nullptr; // the write the caller makes instead reports it
    if (room)
        *room = FILE_BUFFER_SIZE - fb->pending;
    return fb->bytes + fb->pending;
}

int dos_write_commit(int handle, uint16_t count)
{
    FileBuffer *fb = buffer_of(handle);
    if (!fb || fb->pending + count > FILE_BUFFER_SIZE) {
        dos_error = DOS_INVALID_HANDLE; // no room was asked for
        return -1;
    }
    if (!faults_armed && !fb->failed && fb->end == 0) {
        fb->pending += count;
        return count;
    }
    return write_whole_way(handle, fb->bytes + fb->pending, count);
}

int dos_flush(int handle)
{
    FileBuffer *fb = buffer_of(handle);
    return fb ? flush(fb) : 0;
}

// Linux releases the handle even when close reports an error, so a close
// is never repeated. What the buffer holds is written first.
int dos_close(int handle)
{
    int flushed = 0;
    if (FileBuffer *fb = buffer_of(handle)) {
        flushed = flush(fb);
        fb->handle = -1;
    }
    uint16_t flush_error = dos_error;
    int injected = fault_file_error_fires(FAULT_CLOSE);
    int result = close(handle);
    if (injected) {
        dos_error = uint16_t(injected);
        return -1;
    }
    if (flushed < 0) {
        dos_error = flush_error;
        return -1;
    }
    if (result == 0 || errno == EINTR)
        return 0;
    dos_error = dos_number(errno, "");
    return -1;
}

int dos_exists(const char *name)
{
    struct stat st;
    return stat(resolve_path(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int dos_rename(const char *from, const char *to)
{
    std::string source = resolve_path(from);
    std::string target = resolve_path(to);
    for (;;) {
        int injected = fault_file_error_fires(FAULT_RENAME);
        int result = -1;
        if (!injected) {
            result =
                renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
            if (result < 0 && (errno == EINVAL || errno == ENOSYS)) {
                // File systems without the no-replace rename: check, then rename.
                errno = EEXIST;
                result = exists(target) ? -1 : rename(source.c_str(), target.c_str());
            }
        }
        if (result == 0)
            return 0;
        int number = failure(injected, errno == ENOENT ? source : target);
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_delete(const char *name)
{
    std::string path = resolve_path(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        dos_error = DOS_ACCESS_DENIED; // DOS deletes files only
        return -1;
    }
    for (;;) {
        if (unlink(path.c_str()) == 0)
            return 0;
        int number = failure(0, path);
        if (number && !retry_after(number))
            return -1;
    }
}

namespace {

// A new file with a unique name in `directory`. It takes the owner and mode
// of `replaced` when given, else it stays the owner's alone (mkostemp's 0600).
int create_unique(const std::string &directory, const std::string *replaced, char *temp_name,
                  size_t temp_size)
{
    std::string temp = directory + "/.mrvncfg-XXXXXX";
    if (temp.size() >= temp_size) {
        dos_error = DOS_PATH_NOT_FOUND;
        return -1;
    }
    for (;;) {
        std::string attempt = temp;
        int injected = fault_file_error_fires(FAULT_CREATE);
        int fd = injected ? -1 : mkostemp(attempt.data(), O_CLOEXEC);
        if (fd >= 0) {
            if (replaced) {
                struct stat st;
                int replaces = stat(replaced->c_str(), &st) == 0;
                if (replaces)
                    keep_owner(fd, st);
                fchmod(fd, replacement_mode(replaces ? &st : nullptr));
            }
            attach_buffer(fd);
            std::memcpy(temp_name, attempt.c_str(), attempt.size() + 1);
            return fd;
        }
        int number = failure(injected, attempt);
        if (number && !retry_after(number))
            return -1;
    }
}

} // namespace

int dos_create_beside(const char *name, char *temp_name, size_t temp_size)
{
    std::string target = resolve_path(name);
    return create_unique(directory_of(target), &target, temp_name, temp_size);
}

int dos_create_scratch(const char *directory, char *temp_name, size_t temp_size)
{
    return create_unique(directory, nullptr, temp_name, temp_size);
}

int dos_commit(int handle)
{
    if (dos_flush(handle) < 0)
        return -1;
    if (!dos_sync_enabled)
        return 0;
    for (;;) {
        int injected = fault_file_error_fires(FAULT_COMMIT);
        if (!injected && fsync(handle) == 0)
            return 0;
        int number = failure(injected, "");
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_replace_path(const char *from, const char *to)
{
    for (;;) {
        int injected = fault_file_error_fires(FAULT_REPLACE);
        if (!injected && rename(from, to) == 0)
            return 0;
        int number = failure(injected, from);
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_replace(const char *from, const char *to)
{
    return dos_replace_path(resolve_path(from).c_str(), resolve_path(to).c_str());
}

int dos_exists_path(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

int dos_sync_directory(const char *name)
{
    if (!dos_sync_enabled)
        return 0;
    std::string dir = directory_of(resolve_path(name));
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        dos_error = dos_number(errno, dir);
        return -1;
    }
    int result;
    do
        result = fsync(fd);
    while (result < 0 && errno == EINTR);
    int saved = errno;
    close(fd);
    if (result == 0 || saved == EINVAL) // some file systems cannot sync a directory
        return 0;
    dos_error = dos_number(saved, dir);
    return -1;
}
