// Creating a file that must be new (DOS service 5Bh, "create new file"):
// the call fails with DOS_FILE_EXISTS rather than touch an existing entry,
// so that a copy can never overwrite another file. It lives in dos_files.cpp
// beside the other services, whose name lookup, buffers and retries it shares.
#pragma once

// A handle open for writing on a new file with exactly the permission bits
// `mode` (the umask does not widen or narrow them), or -1 with dos_error
// set: DOS_FILE_EXISTS when the name is taken (in any letter case, or by a
// symbolic link), else the usual numbers. Names resolve as for dos_open.
// Disk errors of the critical-error class go to critical_error_hook.
int dos_create_new(const char *name, unsigned mode);
