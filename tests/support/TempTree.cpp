// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

// `mkdtemp` replaces the X's inside `pattern` itself, so the string then holds the real name. The
// slash added to it lets `Path` build paths by plain appending.
TempTree::TempTree()
{
    std::string pattern = (fs::temp_directory_path() / "kestova-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_key = pattern + "/";
}

namespace {

// Removes every entry of the open folder `fd` but its subfolders, and returns the first
// subfolder not in `skip` (made searchable), or empty when there is none.
std::string ClearFilesAndFindSubfolder(int fd, const std::set<std::string>& skip)
{
    // `closedir` also closes the descriptor it was given, so it gets a duplicate and the caller's
    // `fd` stays open.
    DIR* dir = fdopendir(dup(fd));
    if (!dir) return {};
    // The names are collected first, because removing entries while `readdir` walks the folder
    // could disturb the listing.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    closedir(dir);
    std::string found;
    for (const std::string& name : names) {
        struct stat st;
        // Links are not followed: a symlink to a folder is unlinked like a file, and what it
        // points to stays untouched.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            unlinkat(fd, name.c_str(), 0);
        } else if (found.empty() && !skip.count(name)) {
            // A test may have taken away the folder's permissions; without these the caller could
            // not open it or remove its entries.
            fchmodat(fd, name.c_str(), 0755, 0);
            found = name;
        }
    }
    return found;
}

// Removes everything inside the open folder `top`, relative to it and without recursion, so
// that trees deeper than the path limit (and deeper than one call or one descriptor per level
// would allow) and folders made unreadable by a test go too.
void RemoveContents(int top)
{
    int fd = dup(top);
    std::vector<std::string> below;                // names from `top` down to `fd`'s folder
    // Holds one set more than `below` has names: the first is for `top`, the last for the folder
    // open as `fd`.
    std::vector<std::set<std::string>> failed(1);  // per level: subfolders that would not go
    // Goes down into the first subfolder found, and back up once none is left. For a/b it enters
    // a, then b, steps up and removes b, steps up and removes a, then stops at `top`, which is
    // left for the caller to remove.
    while (fd >= 0) {
        const std::string sub = ClearFilesAndFindSubfolder(fd, failed.back());
        if (!sub.empty()) {
            const int child = openat(fd, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                // The parent is closed on the way down, so the number of open descriptors does not
                // grow with the depth.
                close(fd);
                fd = child;
                below.push_back(sub);
                failed.emplace_back();
            } else if (unlinkat(fd, sub.c_str(), AT_REMOVEDIR) != 0) {
                failed.back().insert(sub);
            }
            continue;
        }
        if (below.empty()) break;
        // Reaches the parent through ".." as its descriptor is gone. This also opens it afresh, so
        // the next listing starts from its first entry.
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = parent;
        // Must come before the insert below, so that a folder that would not go is noted in its
        // parent's set. Without that note the parent would pick the same subfolder again without
        // end.
        failed.pop_back();
        if (fd >= 0 && unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0)
            failed.back().insert(below.back());
        below.pop_back();
    }
    if (fd >= 0) close(fd);
}

}  // namespace

TempTree::~TempTree()
{
    const int fd = open(m_key.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        RemoveContents(fd);
        close(fd);
    }
    // `RemoveContents` empties the folder but keeps it, and `rmdir` takes only an empty one.
    rmdir(m_key.c_str());
}

void TempTree::MakeParents(const std::string& relative)
{
    fs::create_directories(fs::path(Path(relative)).parent_path());
}

void TempTree::Folder(const std::string& relative)
{
    fs::create_directories(Path(relative));
}

void TempTree::File(const std::string& relative, uint64_t size)
{
    MakeParents(relative);
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + relative);
    // One real byte is written, then `ftruncate` extends the file with a hole that reads as zeros.
    // With a size of 0 both are skipped and the file stays empty.
    if (size > 0 && (pwrite(fd, "x", 1, 0) != 1 || ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        close(fd);
        throw std::runtime_error("cannot size " + relative);
    }
    close(fd);
}

void TempTree::DenseFile(const std::string& relative, uint64_t size)
{
    MakeParents(relative);
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + relative);
    std::string block(4096, 'k');
    for (uint64_t done = 0; done < size;) {
        // The last block is cut to what remains: 10000 bytes go out as 4096, 4096 and 1808.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
        done += n;
    }
    close(fd);
}

void TempTree::Symlink(const std::string& relative, const std::string& target)
{
    MakeParents(relative);
    // The target is stored as given: it need not exist, and a relative one counts from the link's
    // own folder.
    fs::create_symlink(target, Path(relative));
}

bool TempTree::TrySymlink(const std::string& relative, const std::string& target)
{
    std::error_code ignored;
    // An error here is dropped because `symlink` then fails too and gives the false result.
    fs::create_directories(fs::path(Path(relative)).parent_path(), ignored);
    return symlink(target.c_str(), Path(relative).c_str()) == 0;
}

bool TempTree::HardLink(const std::string& existing, const std::string& relative)
{
    MakeParents(relative);
    return link(Path(existing).c_str(), Path(relative).c_str()) == 0;
}

void TempTree::TwinFile(const std::string& original, const std::string& relative)
{
    struct stat st {};
    if (lstat(original.c_str(), &st) != 0) throw std::runtime_error("cannot find " + original);
    MakeParents(relative);
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + relative);
    const std::string bytes(static_cast<size_t>(st.st_size), 't');
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // The times are set after the write, which would otherwise move the write time to now. The
    // access time comes first in the array, as `futimens` expects.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    const bool timed = futimens(fd, times) == 0;
    close(fd);
    if (!written || !timed) throw std::runtime_error("cannot write " + relative);
}

void TempTree::SetTime(const std::string& relative, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string TempTree::Chain(const std::string& relative, int levels, const std::string& name,
                            const std::function<void(int fd, int level)>& atEachLevel)
{
    fs::create_directories(Path(relative));
    int fd = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw std::runtime_error("cannot open " + relative);
    std::string deepest = Path(relative);
    // An empty `relative` gives the root, which already ends with a slash; another path needs one
    // before names are appended.
    if (!deepest.empty() && deepest.back() != '/') deepest += '/';
    for (int i = 0; i < levels; ++i) {
        if (mkdirat(fd, name.c_str(), 0755) != 0) {
            close(fd);
            throw std::runtime_error("cannot make level " + std::to_string(i));
        }
        // Here `fd` is still the folder that holds the new one. It belongs to `Chain`, which
        // closes it just after, so the callback must neither close nor keep it.
        if (atEachLevel) atEachLevel(fd, i);
        // Only one short name is resolved per step, so the path limit is not met however long
        // `deepest` grows.
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        if (next < 0) throw std::runtime_error("cannot open level " + std::to_string(i));
        fd = next;
        deepest += name + "/";
    }
    close(fd);
    return deepest;
}

void TempTree::FileAt(int fd, const std::string& relative, uint64_t size)
{
    const size_t slash = relative.rfind('/');
    // Makes a single level, as for "sub/file". The result is ignored since the folder may exist
    // already; if it is really absent, `openat` fails and throws.
    if (slash != std::string::npos) mkdirat(fd, relative.substr(0, slash).c_str(), 0755);
    const int file = openat(fd, relative.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) throw std::runtime_error("cannot create " + relative);
    const std::string bytes(size, 'k');
    const bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(size);
    close(file);
    if (!written) throw std::runtime_error("cannot write " + relative);
}

void TempTree::Remove(const std::string& relative)
{
    fs::remove_all(Path(relative));
}

uint64_t TempTree::AllocatedOnce() const
{
    // Inode numbers are unique only within one file system, so the device is part of the key.
    std::set<std::pair<dev_t, ino_t>> seen;
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_key)) {
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        // Only the first name of a file adds its blocks: two hard links to a file of 8 blocks add
        // 4096 bytes, not 8192.
        if (seen.insert({st.st_dev, st.st_ino}).second)
            bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}
