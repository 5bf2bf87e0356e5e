// The emergency copy of unsaved work. It runs on the way out, when no box can
// be asked anything: the critical-error hook is set aside while it writes, so
// a disk error fails the attempt instead of waiting for a key.
#include "config/emergency_copy.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/config_file.h"
#include "platform/dos_exclusive.h"
#include "platform/dos_files.h"

namespace {

constexpr unsigned COPY_MODE = 0600;           // the work is the user's alone, whatever the umask
constexpr int MAX_ATTEMPTS = 100;              // NAME.SAV, then NAME.SV1 .. NAME.SV99
constexpr int NAME_SIZE = FILE_NAME_SIZE + 16; // a current name plus the new extension
const char NO_FILE_NAME[] = "MRVNCFG";         // the copy's name when no file is loaded

// One attempt in one directory: the first free name is created and written.
// 1 = done; 0 = failed, with dos_error set.
int write_in(int in_current_directory, char *path, size_t size)
{
    char name[NAME_SIZE];
    for (int attempt = 0; attempt < MAX_ATTEMPTS; attempt++) {
        emergency_copy_name(name, sizeof name, attempt, in_current_directory);
        int handle = dos_create_new(name, COPY_MODE);
        if (handle < 0) {
            if (dos_error == DOS_FILE_EXISTS)
                continue;
            return 0;
        }
        int written = write_config_records(handle) && dos_commit(handle) == 0;
        int closed = dos_close(handle) == 0;
        if (!written || !closed) {
            uint16_t error = dos_error;
            dos_delete(name); // half a configuration would not load
            dos_error = error ? error : (uint16_t)DOS_DISK_FULL;
            return 0;
        }
        dos_sync_directory(name);
        char resolved[PATH_MAX];
        dos_resolve_name(name, resolved, sizeof resolved);
        char *absolute = realpath(resolved, nullptr);
        std::snprintf(path, size, "%s", absolute ? absolute : resolved);
        std::free(absolute);
        return 1;
    }
    dos_error = DOS_FILE_EXISTS;
    return 0;
}

const char *reason_for(uint16_t error)
{
    switch (error) {
    case DOS_FILE_EXISTS: return "every name up to .SV99 is taken";
    case DOS_DISK_FULL: return "the disk is full";
    case DOS_WRITE_PROTECTED: return "the disk is read-only";
    case DOS_PATH_NOT_FOUND:
    case DOS_FILE_NOT_FOUND: return "no such directory";
    case DOS_GENERAL_FAILURE:
    case DOS_DRIVE_NOT_READY: return "a disk error";
    default: return "the directory takes no new file";
    }
}

} // namespace

void emergency_copy_name(char *out, size_t size, int attempt, int in_current_directory)
{
    const char *name = current_file_name[0] ? current_file_name : NO_FILE_NAME;
    const char *part = file_name_part(name);
    if (in_current_directory)
        name = part;
    size_t stem = (size_t)(part - name) + strcspn(part, ".");
    char extension[16] = "SAV";
    if (attempt > 0)
        std::snprintf(extension, sizeof extension, "SV%d", attempt);
    std::snprintf(out, size, "%.*s.%s", (int)stem, name, extension);
}

int write_emergency_copy(char *path, size_t size)
{
    path[0] = 0;
    if (!changes_made)
        return 0;
    put_back_unfinished_load(); // the work is what stood before a load began
    int (*saved_hook)(int) = critical_error_hook;
    critical_error_hook = nullptr; // nobody is there to answer RETRY or CANCEL
    int done = write_in(0, path, size);
    uint16_t first_error = dos_error;
    if (!done && file_name_part(current_file_name) != current_file_name)
        done = write_in(1, path, size);
    critical_error_hook = saved_hook;
    if (!done)
        std::snprintf(path, size, "%s", reason_for(first_error));
    return done;
}

const char *keep_unsaved_work(void)
{
    static char line[PATH_MAX + 64];
    char path[PATH_MAX];
    int (*saved_hook)(int) = critical_error_hook;
    critical_error_hook = nullptr; // as for the copy: nobody is there to answer
    put_back_unfinished_save();    // saved or not, the file as it was comes first
    critical_error_hook = saved_hook;
    if (!changes_made)
        return nullptr;
    if (write_emergency_copy(path, sizeof path))
        std::snprintf(line, sizeof line, "unsaved changes kept in %s", path);
    else
        std::snprintf(line, sizeof line, "unsaved changes could not be kept: %s", path);
    return line;
}
