// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/DeletedOpenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "platform/fs/Volumes.h"

namespace {

// A directory stream that closes itself.
struct Dir {
    explicit Dir(DIR* d) : dir(d) {}
    ~Dir()
    {
        // This also closes the descriptor that fdopendir took over, so code holding a Dir must not
        // close that descriptor itself.
        if (dir) closedir(dir);
    }
    // A copy would close the same stream twice.
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* dir;
};

// True for a non-empty string of ASCII digits, which picks process folders out of procRoot and
// descriptors out of a process's fd folder; "self", "." and ".." fail.
bool IsNumber(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The name without its trailing newline, or empty when the process has ended or its comm cannot be
// read.
std::string CommandName(int procFd, const char* pid)
{
    const std::string file = std::string(pid) + "/comm";
    const int fd = openat(procFd, file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    std::string name(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

bool HidesProcesses(const std::string& mountInfo, const std::string& procRoot)
{
    for (const MountInfoEntry& m : ReadMountInfo(mountInfo)) {
        // The mount point is compared as text, so `procRoot` must be spelled as in the mount
        // table: "/proc/" would not match "/proc".
        if (m.type != "proc" || m.mountPoint != procRoot) continue;
        const std::string& o = m.superOptions;
        // The option may be shown as a number or as a word, so both forms are looked for.
        if (o.find("hidepid=1") != std::string::npos || o.find("hidepid=2") != std::string::npos ||
            o.find("hidepid=noaccess") != std::string::npos ||
            o.find("hidepid=invisible") != std::string::npos)
            return true;
    }
    return false;
}

// Reads one process's descriptors; false when they could not be read at all.
bool ReadProcess(int procFd, const char* pid, dev_t device, DeletedFileHolder& holder,
                 std::unordered_set<ino_t>& seen, DeletedOpenFiles& result)
{
    // A process may hold one file on many descriptors (dup, or opened twice): it holds its
    // space once. Every file here is on `device`, so the inode alone tells files apart.
    std::unordered_set<ino_t> held;
    const std::string fdFolder = std::string(pid) + "/fd";
    const int dirFd = openat(procFd, fdFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno == ENOENT;  // ended meanwhile: nothing to inspect
    Dir dir(fdopendir(dirFd));
    // fdopendir owns the descriptor only when it succeeds; after a failure it must be closed by
    // hand.
    if (!dir.dir) {
        close(dirFd);
        return false;
    }
    while (dirent* e = readdir(dir.dir)) {
        if (!IsNumber(e->d_name)) continue;
        struct stat st {};
        // stat follows the descriptor's link to the open file itself, deleted or not.
        if (fstatat(dirFd, e->d_name, &st, 0) != 0) continue;
        // A link count of 0 means that no name is left: a file with two hard links, one of them
        // deleted, still has 1 and is passed over.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 0 || st.st_dev != device) continue;
        const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        // `seen` is shared by all processes, `held` belongs to this one. A 100 MB file open in two
        // processes adds 100 MB to the result once and 100 MB to each holder, so the holders' sums
        // may exceed the total.
        if (seen.insert(st.st_ino).second) {
            result.bytes += size;
            result.files += 1;
        }
        if (!held.insert(st.st_ino).second) continue;
        holder.bytes += size;
        holder.files += 1;
    }
    return true;
}

}  // namespace

DeletedOpenFiles FindDeletedOpenFiles(dev_t device, const std::string& procRoot,
                                      const std::string& mountInfo)
{
    DeletedOpenFiles result;
    // Looked up before procRoot is opened, so the answer is there even when the listing fails.
    result.processesHidden = HidesProcesses(mountInfo, procRoot);
    const int procFd = open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0) {
        result.procReadable = false;
        return result;
    }
    Dir proc(fdopendir(procFd));
    if (!proc.dir) {
        close(procFd);
        result.procReadable = false;
        return result;
    }
    std::unordered_set<ino_t> seen;
    while (dirent* e = readdir(proc.dir)) {
        if (!IsNumber(e->d_name)) continue;
        ++result.processesSeen;
        DeletedFileHolder holder;
        // False comes back only before any descriptor was looked at, so a process counted as not
        // inspected has added nothing to the totals.
        if (!ReadProcess(procFd, e->d_name, device, holder, seen, result)) {
            ++result.processesNotInspected;
            continue;
        }
        // Also passes over a process that ended meanwhile, and spares reading a name nobody needs.
        if (holder.files == 0) continue;
        holder.pid = std::atoi(e->d_name);
        holder.name = CommandName(procFd, e->d_name);
        result.holders.push_back(std::move(holder));
    }
    std::sort(result.holders.begin(), result.holders.end(),
              [](const DeletedFileHolder& a, const DeletedFileHolder& b) {
                  // Equal sizes are ordered by pid, so the result does not depend on the order of
                  // the listing.
                  return a.bytes != b.bytes ? a.bytes > b.bytes : a.pid < b.pid;
              });
    return result;
}
