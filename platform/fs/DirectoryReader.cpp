// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/DirectoryReader.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace {
// The record layout getdents64 writes: the name starts right after d_type, at byte 19, and ends
// with a null byte.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};
}  // namespace

bool DirectoryReader::Next(DirectoryEntry& entry)
{
    // Asks the kernel for more only once every record in the buffer has been handed out.
    if (m_offset >= m_length) {
        if (m_failed) return false;
        m_length = syscall(SYS_getdents64, m_fd, m_buffer, m_size);
        m_offset = 0;
        if (m_length <= 0) {
            // An error is remembered, so later calls return false without another system call; 0
            // is the plain end of the folder.
            m_failed = m_length < 0;
            m_length = 0;
            return false;
        }
    }
    auto* d = reinterpret_cast<LinuxDirent64*>(m_buffer + m_offset);
    m_offset += d->d_reclen;
    // The name points into the buffer, so it holds only until a later call refills it.
    entry.name = d->d_name;
    entry.type = d->d_type;
    entry.inode = d->d_ino;
    return true;
}

int OpenFolderAt(int dirFd, const char* name)
{
    // With O_NOFOLLOW, a link standing at `name` makes the open fail instead of leading elsewhere.
    return openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // A process may raise its soft limit up to the hard one without privilege; if that fails,
        // the old limit stays.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

uint64_t OpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    return limit.rlim_cur;
}

uint64_t CountOpenDescriptors(uint64_t below)
{
    const int fd = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 16;
    char buffer[4096];
    DirectoryReader reader(fd, buffer, sizeof buffer);
    DirectoryEntry entry;
    uint64_t count = 0;
    while (reader.Next(entry)) {
        if (IsDotOrDotDot(entry.name)) continue;
        const uint64_t number = std::strtoull(entry.name, nullptr, 10);
        // The descriptor used for listing is left out, as it is closed on return: with 0, 1, 2 and
        // the listing's own 3 open, the count is 3.
        count += number < below && number != static_cast<uint64_t>(fd);
    }
    close(fd);
    return count;
}
