// DOS file services on the Linux file system: binary files, DOS error
// numbers, backslash as a separator, names matched without regard to letter
// case when the exact name does not exist, rename refused over an existing
// name. Short and interrupted writes are retried here and nowhere else.
//
// Names: a leading drive letter ("C:") is dropped, since the Linux file
// system has one tree; "C:\ETC\X.CFG" is therefore "/etc/X.CFG" (or
// /etc/x.cfg when only that exists) and "C:X.CFG" is X.CFG in the current
// directory. Every component is looked up with its exact case first; when
// it does not exist, an entry of the same directory that differs only in
// letter case is used (the first of them in byte order when several do).
// A name that ends with a dot and does not exist as given stands for the
// name without the dot, as "SETUP." stands for SETUP on DOS.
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
    DOS_DRIVE_NOT_READY = 21, // critical-error class: ENOMEDIUM, ENXIO
    DOS_GENERAL_FAILURE = 31, // critical-error class: EIO and the like
    DOS_DISK_FULL = 39,       // set beside the short count of a write
    DOS_FILE_EXISTS = 80,
};

// Error number of the last failing call.
extern uint16_t dos_error;
// Read and write system calls made so far (tests and benchmarks look).
extern long dos_transfer_calls;
// 1 (always, in the program): dos_commit and dos_sync_directory force data
// to the disk. The load/save benchmark sets 0 to show what syncing costs.
extern int dos_sync_enabled;

enum DosOpenMode { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };

// Each returns a handle (>= 0) or -1 with dos_error set.
int dos_open(const char *name, int mode);
int dos_create(const char *name); // creates or truncates, read/write permission
// As dos_open, for a file that must be a regular file (a configuration):
// a FIFO, device, directory or socket is refused with DOS_ACCESS_DENIED.
// No open waits, a FIFO without a writer included.
int dos_open_file(const char *name, int mode);

// Bytes transferred (possibly fewer than asked), or -1 with dos_error set.
// A read is short only at the end of the file. A write is short only when
// the disk is full (dos_error DOS_DISK_FULL, possibly 0 bytes, as on DOS) or
// a real error stopped it after some bytes; a count of 0 writes nothing.
int dos_read(int handle, void *buffer, uint16_t count);
int dos_write(int handle, const void *buffer, uint16_t count);

// Regular files are read ahead and written behind in a buffer: a write the
// buffer takes reaches the file by the next flush. dos_flush writes what
// the buffer holds; dos_commit and dos_close flush first. A flush that fails
// fails the call that made it, and every later write, commit and close of
// that handle, with the same DOS error, until dos_seek sets a new position
// (as when a caller writes old bytes back). 0 or -1.
int dos_flush(int handle);

// Reads and writes without the copy, for a caller that reads or writes a
// file in records: the bytes are parsed or built where they lie in the
// handle's buffer, which holds any count. Null when the handle has no
// buffer (a device, a FIFO, or more regular files open than there are
// buffers): nothing is done and the caller uses dos_read or dos_write.
//
// The next `count` bytes of the file; *got is what a dos_read of them would
// return (a short count at the end of the file, or -1 with dos_error set),
// and the call counts as that dos_read for fault injection. The bytes are
// the caller's, to read and change, until its next call on the handle.
void *dos_read_view(int handle, uint16_t count, int *got);
// Room for `count` bytes behind what the buffer holds (which is flushed
// first when the room is not there); nothing is written yet. Null also
// after a failed flush: the dos_write made instead reports it. With `room`,
// *room gets the bytes the buffer can take there (at least `count`): a
// caller that writes several records one after another may build each
// behind the one before, within that room, as long as each commit wrote
// its whole count and nothing else was done with the handle in between.
void *dos_write_space(int handle, uint16_t count, size_t *room = nullptr);
// Writes the first `count` bytes of that room, with no other call on the
// handle in between: the same write, result, DOS error and fault injection
// as a dos_write of those bytes.
int dos_write_commit(int handle, uint16_t count);
int dos_close(int handle);        // 0 or -1
int dos_exists(const char *name); // 1 or 0; directories do not count
// 0 or -1. When `to` exists the rename fails with DOS_ACCESS_DENIED, the
// number DOS itself gives for that case (not DOS_FILE_EXISTS).
int dos_rename(const char *from, const char *to);
int dos_delete(const char *name); // 0 or -1

// What the safe save needs beyond DOS. A new file beside `name` (same
// directory) with a unique name, returned in `temp_name`; the contents are
// forced to disk; one rename puts a file in place over an existing one; the
// directory entry of `name` is forced to disk.
int dos_create_beside(const char *name, char *temp_name, size_t temp_size);
int dos_commit(int handle);                        // 0 or -1
int dos_replace(const char *from, const char *to); // 0 or -1
int dos_sync_directory(const char *name);          // 0 or -1
// A new file with a unique name in `directory` (a Linux path), returned in
// `temp_name`, readable and writable by its owner alone: scratch that is
// read back and deleted, and shows nobody else what it holds.
int dos_create_scratch(const char *directory, char *temp_name, size_t temp_size);
// dos_replace for Linux paths (as dos_save_way and dos_create_beside give
// them), used as they are. A save renames its file to the backup before
// the new file takes its place: looked up again by name, the file's own
// name, now free, would match another file that differs only in case.
int dos_replace_path(const char *from, const char *to); // 0 or -1
// dos_exists for such a path: no other spelling of it counts.
int dos_exists_path(const char *path); // 1 or 0

// Moves the file position: `origin` 0 = from the start, 1 = from the
// current position, 2 = from the end. The new position, or -1.
long dos_seek(int handle, long offset, int origin);
// The file ends at the current position (what a write of 0 bytes does on
// DOS). 0 or -1.
int dos_truncate(int handle);

// How a save can put a new configuration at `name`. Symbolic links are
// followed: `path` gets the Linux path of the file a save must write (the
// link stays as it is). -1 with DOS_ACCESS_DENIED when that file exists but
// is not a regular file or may not be written (also a file with no write
// permission for anyone, as a read-only file on DOS), and when a link's
// target holds a backslash, which a DOS name would take for a separator.
enum DosSaveWay {
    DOS_SAVE_REPLACE = 0,  // a new file beside it, renamed into place
    DOS_SAVE_IN_PLACE = 1, // several hard links, or a directory that refuses
                           // new files: the file itself must be rewritten
};
int dos_save_way(const char *name, char *path, size_t path_size);

// The Linux path that a DOS-style name resolves to (backslashes turned into
// slashes; an existing entry that differs only in letter case is used).
void dos_resolve_name(const char *name, char *path, size_t path_size);

// Disk errors of the critical-error class (write-protected, drive not ready,
// general failure) are handed to this hook before the call fails: it returns
// 1 to make the same operation again, 0 to let it fail. Null: fail at once.
extern int (*critical_error_hook)(int dos_error_number);

// The environment: the value of a variable, or null.
const char *dos_get_env(const char *name);
