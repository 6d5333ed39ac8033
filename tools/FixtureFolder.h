// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Fixture folders for the screenshot and printing tools: a fresh temporary root, files of given
// sizes and ages written from a table, and folders aged so that the fixture's own writes do not
// make them new.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

// A fresh folder in the temporary folder, named `prefix` and six random characters, as a path
// ending with "/"; empty when it cannot be made.
inline std::string MakeTempRoot(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

// `count` files named `path` followed by 0, 1, ..., each of `bytes` bytes and `daysOld` days
// (and an hour) old.
struct FixtureFile {
    const char* path;
    size_t bytes;
    int count;
    int daysOld;
};

// Sets the access and write times of a file or folder (not following links) to `daysOld` days
// and an hour ago.
inline void SetAge(const std::string& path, int daysOld)
{
    const timespec when{std::time(nullptr) - daysOld * 86400L - 3600, 0};
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Writes every file of the table under `root` (a path ending with "/"), making folders as needed.
// The name of copy `i` of a fixture file: the number goes before a suffix ("photo.jpg" gives
// photo0.jpg), so that the copies keep their file type.
inline std::string FixtureFileName(const std::string& path, int i)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + std::to_string(i);
    return path.substr(0, dot) + std::to_string(i) + path.substr(dot);
}

inline void WriteFixture(const std::string& root, std::span<const FixtureFile> files)
{
    for (const FixtureFile& file : files) {
        const std::filesystem::path path = root + file.path;
        std::filesystem::create_directories(path.parent_path());
        for (int i = 0; i < file.count; ++i) {
            const std::string name = FixtureFileName(path.string(), i);
            std::ofstream(name, std::ios::binary) << std::string(file.bytes, 'x');
            SetAge(name, file.daysOld);
        }
    }
}

// A folder's own entry counts toward its newest time, so that writing the fixture does not make
// every folder new: every folder below `root` (not `root` itself) is set to `daysOld` days old,
// children before parents.
inline void AgeSubfolders(const std::string& root, int daysOld)
{
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory()) folders.push_back(entry.path().string());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) SetAge(*it, daysOld);
}
