// DOS file services on the Linux file system: binary files, DOS error
// numbers, backslash as a separator, names matched without regard to letter
// case when the exact name does not exist, rename refused over an existing
// name. Short and interrupted writes are retried here and nowhere else.
#pragma once
#include <cstddef>
#include <cstdint>

// DOS error numbers the services return.
enum DosError : uint16_t {
    DOS_OK = 0,
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_OPEN = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_INVALID_HANDLE = 6,
    DOS_NOT_SAME_DEVICE = 17,
    DOS_WRITE_PROTECTED = 19, // critical-error class: EROFS
    DOS_GENERAL_FAILURE = 31, // critical-error class: EIO and the like
    DOS_FILE_EXISTS = 80,
};

// Error number of the last failing call.
extern uint16_t dos_error;

enum DosOpenMode { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };

// Each returns a handle (>= 0) or -1 with dos_error set.
int dos_open(const char *name, int mode);
int dos_create(const char *name); // creates or truncates, read/write permission

// Bytes transferred (possibly fewer than asked), or -1 with dos_error set.
int dos_read(int handle, void *buffer, uint16_t count);
int dos_write(int handle, const void *buffer, uint16_t count);

int dos_close(int handle);                     // 0 or -1
int dos_exists(const char *name);              // 1 or 0
int dos_rename(const char *from, const char *to); // 0 or -1; fails when `to` exists
int dos_delete(const char *name);              // 0 or -1

// What the safe save needs beyond DOS. A new file beside `name` (same
// directory) with a unique name, returned in `temp_name`; the contents are
// forced to disk; one rename puts a file in place over an existing one; the
// directory entry of `name` is forced to disk.
int dos_create_beside(const char *name, char *temp_name, size_t temp_size);
int dos_commit(int handle);                         // 0 or -1
int dos_replace(const char *from, const char *to);  // 0 or -1
int dos_sync_directory(const char *name);           // 0 or -1

// The Linux path that a DOS-style name resolves to (backslashes turned into
// slashes; an existing entry that differs only in letter case is used).
void dos_resolve_name(const char *name, char *path, size_t path_size);

// The environment: the value of a variable, or null.
const char *dos_get_env(const char *name);
