// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reaching an entry of a scanned tree again after the scan, the way the scan reached it: the
// folder the scan started on is opened as the scan opened it (a link in its own path is
// followed), every folder below it one name at a time without following a symbolic link
// (openat2 with RESOLVE_NO_SYMLINKS where the kernel has it, else openat with O_NOFOLLOW for
// each name). A folder swapped for a link since the scan then leads nowhere instead of out of
// the tree, and what is acted on afterwards goes through the parent descriptor reached here,
// never through the path again.
//
// Paths are bytes, of any length. Threading: any thread; no shared state. A ReachedEntry owns
// its descriptor and closes it.

#include <sys/stat.h>

#include <cstdint>
#include <string>

// Which file an entry is: its device and inode, as a status call gives them. Zero for both
// when not known.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;

    bool Known() const { return device != 0 || inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

enum class ReachFailure {
    None,
    Gone,     // a name on the way, or the entry itself, is not there
    Changed,  // a name on the way is a link or no folder (any more)
    Failed,   // another error (no right, no descriptors, ...): see `error`
};

class ReachedEntry {
public:
    ReachedEntry() = default;
    ReachedEntry(ReachedEntry&& other) noexcept;
    ReachedEntry& operator=(ReachedEntry&& other) noexcept;
    ReachedEntry(const ReachedEntry&) = delete;
    ReachedEntry& operator=(const ReachedEntry&) = delete;
    ~ReachedEntry();

    bool Reached() const { return m_failure == ReachFailure::None; }
    ReachFailure Failure() const { return m_failure; }
    int Error() const { return m_error; }  // errno of a Failed reach
    // The open folder that holds the entry, and the entry's name in it.
    int Parent() const { return m_parent; }
    const std::string& Name() const { return m_name; }
    // The entry's status, not following a link (when reached).
    const struct stat& Status() const { return m_status; }

private:
    friend ReachedEntry ReachEntryBelow(const std::string& root, const std::string& path);
    static ReachedEntry Failing(ReachFailure failure, int error);

    int m_parent = -1;
    std::string m_name;
    struct stat m_status {};
    ReachFailure m_failure = ReachFailure::Failed;
    int m_error = 0;
};

// The entry at `path` (a full path without a final "/") at or below the scanned folder `root`
// (a full path, a final "/" allowed). A `path` equal to `root` is the root's own entry, in its
// parent opened following links. A path outside `root`, or with an empty, "." or ".." name
// below it, is Failed with EINVAL.
ReachedEntry ReachEntryBelow(const std::string& root, const std::string& path);
