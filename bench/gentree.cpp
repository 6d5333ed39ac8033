// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-gentree: makes a deterministic folder tree for benchmarks.
//
//   kestova-gentree [--folders N] [--files M] [--seed S] [--hardlinks K] DIR
//
// The same arguments always give the same tree: folder i hangs below a folder picked at random
// among those made before it (a random recursive tree, a few dozen levels deep at most), files
// go to random folders with sizes from a few bytes to a few megabytes. Files are sparse (sized
// with ftruncate, nothing written), so a million of them cost inodes but almost no disk.
// With --hardlinks, K extra names are made for random files in other random folders.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRandom.h"

namespace {

struct Options {
    uint64_t folders = 10000;
    uint64_t files = 100000;
    uint64_t seed = 1;
    uint64_t hardlinks = 0;
    std::string dir;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "kestova-gentree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

bool ParseArgs(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        uint64_t* target = a == "--folders"     ? &o.folders
                           : a == "--files"     ? &o.files
                           : a == "--seed"      ? &o.seed
                           : a == "--hardlinks" ? &o.hardlinks
                                                : nullptr;
        if (target && i + 1 < argc) {
            *target = std::strtoull(argv[++i], nullptr, 10);
        } else if (!a.empty() && a[0] != '-' && o.dir.empty()) {
            o.dir = a;
        } else {
            return false;
        }
    }
    return !o.dir.empty();
}

// Sizes spread over six orders of magnitude, most of them small, as on real disks.
uint64_t FileSize(Random& random)
{
    const uint64_t magnitude = random.Below(7);
    uint64_t limit = 16;
    for (uint64_t i = 0; i < magnitude; ++i) limit *= 8;
    return random.Below(limit);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseArgs(argc, argv, o) || o.folders == 0) {
        std::fprintf(stderr,
                     "usage: kestova-gentree [--folders N] [--files M] [--seed S] "
                     "[--hardlinks K] DIR\n");
        return 2;
    }
    if (mkdir(o.dir.c_str(), 0755) != 0 && errno != EEXIST) Fail(o.dir);
    Random random{o.seed * 0x9E3779B97F4A7C15ULL + 1};
    // Folder 0 is DIR itself; paths are kept relative to it.
    std::vector<std::string> paths{"."};
    paths.reserve(o.folders);
    const int root = open(o.dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (root < 0) Fail(o.dir);
    for (uint64_t i = 1; i < o.folders; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/d%06llu", static_cast<unsigned long long>(i));
        std::string path = paths[random.Below(paths.size())] + name;
        if (mkdirat(root, path.c_str(), 0755) != 0 && errno != EEXIST) Fail(path);
        paths.push_back(std::move(path));
    }
    std::vector<std::string> files;
    if (o.hardlinks) files.reserve(o.files);
    for (uint64_t i = 0; i < o.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%07llu.dat", static_cast<unsigned long long>(i));
        const std::string path = paths[random.Below(paths.size())] + name;
        const int fd = openat(root, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) Fail(path);
        if (ftruncate(fd, static_cast<off_t>(FileSize(random))) != 0) Fail(path);
        close(fd);
        if (o.hardlinks) files.push_back(path);
    }
    for (uint64_t i = 0; i < o.hardlinks && !files.empty(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/h%07llu.lnk", static_cast<unsigned long long>(i));
        const std::string& existing = files[random.Below(files.size())];
        const std::string path = paths[random.Below(paths.size())] + name;
        if (linkat(root, existing.c_str(), root, path.c_str(), 0) != 0 && errno != EEXIST) Fail(path);
    }
    close(root);
    return 0;
}
