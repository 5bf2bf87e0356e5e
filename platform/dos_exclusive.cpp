// DOS service 5Bh on Linux: O_CREAT | O_EXCL | O_NOFOLLOW, so that neither
// an existing file nor a symbolic link planted under the name is followed.
#include "platform/dos_exclusive.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files.h"
#include "platform/faults.h"

namespace {

constexpr int PATH_SIZE = 4096;

// The DOS number for a failed exclusive create.
int create_error(int error)
{
    switch (error) {
    case EEXIST: case ELOOP: return DOS_FILE_EXISTS;
    case ENOENT: case ENOTDIR: case ENAMETOOLONG: return DOS_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return DOS_TOO_MANY_OPEN;
    case EROFS: return DOS_WRITE_PROTECTED;
    case ENOMEDIUM: case ENXIO: case ENODEV: return DOS_DRIVE_NOT_READY;
    case EIO: return DOS_GENERAL_FAILURE;
    case ENOSPC: case EDQUOT: return DOS_DISK_FULL;
    default: return DOS_ACCESS_DENIED;
    }
}

int is_critical(int number)
{
    return number == DOS_WRITE_PROTECTED || number == DOS_DRIVE_NOT_READY ||
           number == DOS_GENERAL_FAILURE;
}

} // namespace

int dos_create_new(const char *name, unsigned mode)
{
    char path[PATH_SIZE];
    dos_resolve_name(name, path, sizeof path);
    for (;;) {
        int injected = fault_file_error_fires(FAULT_CREATE);
        int fd = injected ? -1
                          : open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 (mode_t)mode);
        if (fd >= 0) {
            fchmod(fd, (mode_t)mode);
            return fd;
        }
        if (!injected && errno == EINTR)
            continue;
        int number = injected ? injected : create_error(errno);
        dos_error = (uint16_t)number;
        if (!is_critical(number) || !critical_error_hook || !critical_error_hook(number))
            return -1;
    }
}
