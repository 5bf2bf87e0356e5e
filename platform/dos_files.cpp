// DOS file services on the Linux file system. Every name goes through
// resolve_path first; every system call that can be interrupted or hit a
// disk error goes through the retry loop of its service, and nowhere else.
#include "platform/dos_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/faults.h"

uint16_t dos_error = DOS_OK;                          // DOS's "last error", read after a failure
int (*critical_error_hook)(int dos_error_number) = nullptr; // the critical-error box, once installed

namespace {

char fold(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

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

// The Linux path a DOS name stands for: each component keeps its exact name
// when that exists, else loses a final dot and takes an existing entry that
// differs only in case.
std::string resolve_path(const char *name)
{
    std::string given = linux_form(name);
    std::string path = given[0] == '/' ? "/" : "";
    size_t start = path.size();
    int matching = 1; // once a component is missing, the rest cannot exist
    while (start <= given.size()) {
        size_t end = given.find('/', start);
        if (end == std::string::npos)
            end = given.size();
        std::string part = given.substr(start, end - start);
        if (matching && !part.empty() && part != "." && part != ".." &&
            !exists(path + part)) {
            part = without_final_dots(part);
            if (!exists(path + part)) {
                std::string variant = find_case_variant(path, part);
                if (variant.empty())
                    matching = 0;
                else
                    part = variant;
            }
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
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return DOS_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return DOS_TOO_MANY_OPEN;
    case EBADF: return DOS_INVALID_HANDLE;
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    case EEXIST: case ENOTEMPTY: return DOS_ACCESS_DENIED;
    case EROFS: return DOS_WRITE_PROTECTED;
    case ENOMEDIUM: case ENXIO: case ENODEV: return DOS_DRIVE_NOT_READY;
    case EIO: return DOS_GENERAL_FAILURE;
    case ENOSPC: case EDQUOT: return DOS_DISK_FULL;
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
            if (usable && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
                return fd;
            close(fd);
            dos_error = DOS_ACCESS_DENIED;
            return -1;
        }
        int number = failure(injected, path);
        if (number && !retry_after(number))
            return -1;
    }
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Permissions for a file that replaces `path`: those of the file it
// replaces, or what a new file would get.
mode_t replacement_mode(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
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

// The file that replaces `path` belongs to its owner and group where the
// process may say so (root may; a user only for a group of its own).
void keep_owner(int fd, const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && fchown(fd, st.st_uid, st.st_gid) != 0 &&
        fchown(fd, -1, st.st_gid) != 0) {
        // neither could be given: the new file is the user's own
    }
}

} // namespace

int dos_save_way(const char *name, char *path, size_t path_size)
{
    std::string target = follow_links(resolve_path(name));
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
    off_t at = lseek(handle, offset, whence[origin]);
    if (at < 0) {
        dos_error = dos_number(errno, "");
        return -1;
    }
    return long(at);
}

int dos_truncate(int handle)
{
    for (;;) {
        off_t at = lseek(handle, 0, SEEK_CUR);
        if (at >= 0 && ftruncate(handle, at) == 0)
            return 0;
        int number = failure(0, "");
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_create_new(const char *name)
{
    return open_file(FAULT_CREATE, resolve_path(name), O_RDWR | O_CREAT | O_EXCL, 0);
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

int dos_open(const char *name, int mode)
{
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < DOS_READ || mode > DOS_READ_WRITE) {
        dos_error = DOS_ACCESS_DENIED; // DOS: invalid access code
        return -1;
    }
    return open_file(FAULT_OPEN, resolve_path(name), flags[mode], 0);
}

int dos_open_file(const char *name, int mode)
{
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < DOS_READ || mode > DOS_READ_WRITE) {
        dos_error = DOS_ACCESS_DENIED;
        return -1;
    }
    return open_file(FAULT_OPEN, resolve_path(name), flags[mode], 1);
}

int dos_create(const char *name)
{
    return open_file(FAULT_CREATE, resolve_path(name), O_RDWR | O_CREAT | O_TRUNC, 0);
}

int dos_read(int handle, void *buffer, uint16_t count)
{
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    int done = 0;
    while (done < count) {
        int injected = fault_file_error_fires(FAULT_READ);
        ssize_t n = injected ? -1 : read(handle, bytes + done, size_t(count - done));
        if (n == 0)
            break; // end of file
        if (n > 0) {
            done += int(n);
            continue;
        }
        int number = failure(injected, "");
        if (number && !retry_after(number))
            return done > 0 ? done : -1;
    }
    return done;
}

// Writes everything unless the disk fills up or a real error stops it.
int dos_write(int handle, const void *buffer, uint16_t count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    int keep = 0;
    int limit = fault_short_write_fires(&keep) ? (keep < count ? keep : count) : count;
    int done = 0;
    while (done < limit) {
        int injected = fault_file_error_fires(FAULT_WRITE);
        ssize_t n = injected ? -1 : write(handle, bytes + done, size_t(limit - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        int number = n == 0 ? int(DOS_DISK_FULL) : failure(injected, "");
        if (number == DOS_DISK_FULL) {
            dos_error = DOS_DISK_FULL;
            return done; // DOS reports a full disk as a short count
        }
        if (number && !retry_after(number))
            return done > 0 ? done : -1;
    }
    if (limit < count)
        dos_error = DOS_DISK_FULL;
    return done;
}

// Linux releases the handle even when close reports an error, so a close
// is never repeated.
int dos_close(int handle)
{
    int injected = fault_file_error_fires(FAULT_CLOSE);
    int result = close(handle);
    if (injected) {
        dos_error = uint16_t(injected);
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
            result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                               RENAME_NOREPLACE);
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

int dos_create_beside(const char *name, char *temp_name, size_t temp_size)
{
    std::string target = resolve_path(name);
    std::string temp = directory_of(target) + "/.mrvncfg-XXXXXX";
    if (temp.size() >= temp_size) {
        dos_error = DOS_PATH_NOT_FOUND;
        return -1;
    }
    for (;;) {
        std::string attempt = temp;
        int injected = fault_file_error_fires(FAULT_CREATE);
        int fd = injected ? -1 : mkostemp(attempt.data(), O_CLOEXEC);
        if (fd >= 0) {
            keep_owner(fd, target);
            fchmod(fd, replacement_mode(target));
            std::memcpy(temp_name, attempt.c_str(), attempt.size() + 1);
            return fd;
        }
        int number = failure(injected, attempt);
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_commit(int handle)
{
    for (;;) {
        int injected = fault_file_error_fires(FAULT_COMMIT);
        if (!injected && fsync(handle) == 0)
            return 0;
        int number = failure(injected, "");
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_replace(const char *from, const char *to)
{
    std::string source = resolve_path(from);
    std::string target = resolve_path(to);
    for (;;) {
        int injected = fault_file_error_fires(FAULT_REPLACE);
        if (!injected && rename(source.c_str(), target.c_str()) == 0)
            return 0;
        int number = failure(injected, source);
        if (number && !retry_after(number))
            return -1;
    }
}

int dos_sync_directory(const char *name)
{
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
