// Files for the tests that load and save configurations: a fresh directory
// made current for each test, whole files read and written, and records put
// together byte by byte.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Makes a fresh /tmp/mrvncfg-<tag>-XXXXXX the current directory, noting in
// `home` where the test started; false when it cannot be made.
inline bool enter_scratch_directory(const char *tag, std::filesystem::path *home,
                                    std::filesystem::path *directory)
{
    *home = std::filesystem::current_path();
    std::string pattern = std::string("/tmp/mrvncfg-") + tag + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    *directory = pattern;
    std::filesystem::current_path(*directory);
    return true;
}

// Back to where the test started; the scratch directory goes.
inline void leave_scratch_directory(const std::filesystem::path &home,
                                    const std::filesystem::path &directory)
{
    std::filesystem::current_path(home);
    std::filesystem::remove_all(directory);
}

inline std::string slurp(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spill(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// One record: type, little-endian length, payload.
inline std::string rec(int type, const std::string &payload)
{
    std::string r(1, (char)type);
    r += (char)(payload.size() & 0xFF);
    r += (char)(payload.size() >> 8);
    return r + payload;
}
