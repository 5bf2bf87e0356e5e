// What the fuzz targets that save configurations share: a scratch directory
// for their files, in memory where possible and gone when the fuzzer ends,
// and a file read back whole. Any failure here ends the run with abort(), as
// a broken invariant does.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "config/config_file.h"

inline std::string scratch_directory; // made by make_scratch_directory()

// Removes the scratch directory and every file in it.
inline void remove_scratch_directory(void)
{
    if (DIR *dir = opendir(scratch_directory.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((scratch_directory + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(scratch_directory.c_str());
}

// A fresh /dev/shm/mrvncfg-<tag>-XXXXXX, or the same under /tmp where there
// is no /dev/shm; removed at exit.
inline void make_scratch_directory(const char *tag)
{
    for (const char *place : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(place) + "/mrvncfg-" + tag + "-XXXXXX";
        if (mkdtemp(pattern.data())) {
            scratch_directory = pattern;
            atexit(remove_scratch_directory);
            return;
        }
    }
    abort();
}

inline std::string scratch_path(const char *name) { return scratch_directory + "/" + name; }

inline std::string read_all(const std::string &path)
{
    std::string bytes;
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        abort();
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    fclose(in);
    return bytes;
}

// The configuration saved afresh to a file of the scratch directory, and the
// bytes it holds.
inline std::string saved(const char *name)
{
    const std::string path = scratch_path(name);
    unlink(path.c_str());
    if (!save_config(path.c_str()))
        abort();
    return read_all(path);
}
