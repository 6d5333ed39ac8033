// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reads the entries of an open folder with getdents64 into a caller-owned buffer.
//
// One reader per open folder and thread; the buffer is reused for every batch, so listing a
// folder allocates nothing. Entry names point into the buffer and are valid until the next
// call of Next that starts a new batch. "." and ".." are reported like any other entry.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct DirectoryEntry {
    const char* name;  // NUL-terminated, the bytes the file system gave
    unsigned char type;  // DT_* from the listing (DT_UNKNOWN on some file systems)
    uint64_t inode = 0;  // d_ino: the folder's own on most file systems, not a mount's top
};

class DirectoryReader {
public:
    DirectoryReader(int fd, char* buffer, size_t size) : m_fd(fd), m_buffer(buffer), m_size(size) {}

    // False at the end of the listing or when reading fails (Failed() tells which).
    bool Next(DirectoryEntry& entry);
    bool Failed() const { return m_failed; }
    // True once the current batch is used up: the next Next reads from the file system.
    bool BatchEnded() const { return m_offset >= m_length; }

private:
    int m_fd;
    char* m_buffer;
    size_t m_size;
    long m_length = 0;
    long m_offset = 0;
    bool m_failed = false;
};

inline bool IsDotOrDotDot(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

// Opens a folder for listing without following a symbolic link in its last component.
int OpenFolderAt(int dirFd, const char* name);

// Raises the soft limit of open files to the hard limit, so that scans may keep more folders
// open (they stay within whatever limit there is). Both programs call it once at start.
void RaiseOpenFileLimit();
// The soft limit of open files (a large number when there is none).
uint64_t OpenFileLimit();
// The descriptors this process has open now with numbers below `below` (those above a lowered
// limit take no room below it), from /proc/self/fd; a guess of 16 without it.
uint64_t CountOpenDescriptors(uint64_t below = UINT64_MAX);
