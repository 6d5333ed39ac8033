// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Opening folders when descriptors are short: the walks that keep folders open for their
// children (the scanner, the ncdu export) share these.
//
// Threading: WalkDescriptors is shared by every thread of one walk (its counts are atomic);
// the free functions' callbacks run on the calling thread.

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

#include "platform/fs/DirectoryReader.h"

inline bool IsShortOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// The folders one walk holds open, counted so that an open that runs out of descriptors can
// tell a wait (another part of the walk will close one) from never: when the walk holds nothing
// but the folder the open is made in, no descriptor of its own can come free, and no walk needs
// fewer than that. Every descriptor of the walk is opened and closed here.
class WalkDescriptors {
public:
    int OpenAt(int dirFd, const char* name)
    {
        Counts& mine = Mine();
        mine.held.fetch_add(1);  // before the open: a reservation another thread sees
        const int fd = OpenFolderAt(dirFd, name);
        if (fd < 0) {
            const int error = errno;
            mine.held.fetch_sub(1);
            errno = error;
        }
        return fd;
    }

    // The count of closes goes up before the count held goes down (both this thread's), so that
    // a thread that sees the smaller count held also sees the close.
    void Close(int fd)
    {
        close(fd);
        Counts& mine = Mine();
        mine.closed.fetch_add(1);
        mine.held.fetch_sub(1);
    }

    uint64_t Closed() const
    {
        uint64_t closed = 0;
        for (const Counts& c : m_counts) closed += c.closed.load();
        return closed;
    }

    // True when the walk holds `own` descriptors only and none has closed since `closedBefore`.
    // (A sum read while others open and close may miss an open made after a close it missed
    // too: the closes, read last, then differ.)
    bool NothingToWaitFor(uint64_t own, uint64_t closedBefore) const
    {
        int64_t held = 0;
        for (const Counts& c : m_counts) held += c.held.load();
        return held <= static_cast<int64_t>(own) && Closed() == closedBefore;
    }

    // The walk cannot go on for want of descriptors: every open from now on fails.
    void NoteStarved() { m_starvedLimit.store(OpenFileLimit()); }
    bool Starved() const { return m_starvedLimit.load(std::memory_order_relaxed) != 0; }
    // The soft open-file limit when the walk starved (0 when it did not).
    uint64_t StarvedLimit() const { return m_starvedLimit.load(); }

private:
    // Every open and close counts, on the calling thread's own line of counts (threads share a
    // line only beyond kLines of them): one count that all threads wrote was a contended line
    // at every folder. A thread's count held goes below 0 when it closes what others opened;
    // only the sums mean anything.
    struct alignas(64) Counts {
        std::atomic<int64_t> held{0};
        std::atomic<uint64_t> closed{0};
    };
    static constexpr size_t kLines = 16;
    Counts& Mine()
    {
        static std::atomic<size_t> threads{0};
        thread_local const size_t line = threads.fetch_add(1, std::memory_order_relaxed) % kLines;
        return m_counts[line];
    }

    Counts m_counts[kLines];
    // Read before every entry by every thread: on a line of its own, away from the counts that
    // every open and close writes.
    alignas(64) std::atomic<uint64_t> m_starvedLimit{0};
};

// What a walk that starved says, the same from every program.
inline std::string DescriptorsShortText(const std::string& folder, uint64_t limit)
{
    return "not enough file descriptors to scan " + folder + " (limit " + std::to_string(limit) +
           ")";
}

// fds.OpenAt(dirFd, name), where running out of descriptors (EMFILE, ENFILE) is not a folder
// that cannot be read: `onShort()` is called (the caller gives back the folders it keeps open)
// and the open is tried again after pauses growing to 50 ms, until it succeeds, fails
// otherwise, or `giveUp(waited)` says to stop. When the walk holds nothing but `dirFd` (none of
// its descriptors can come free) for a few tries, the walk is starved (fds.NoteStarved()) and
// this and every later open fails with EMFILE at once. Otherwise the last errno is kept.
template <class OnShort, class GiveUp>
int OpenFolderRetrying(WalkDescriptors& fds, int dirFd, const char* name, OnShort&& onShort,
                       GiveUp&& giveUp)
{
    constexpr auto kMaxPause = std::chrono::milliseconds(50);
    // Tries with nothing of the walk's to wait for: a descriptor held a moment by another part
    // of the program (not the walk) may still come free.
    constexpr int kIdleTries = 4;
    const uint64_t own = dirFd == AT_FDCWD ? 0 : 1;
    auto waited = std::chrono::milliseconds(0);
    int idle = 0;
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, kMaxPause)) {
        if (fds.Starved()) {
            errno = EMFILE;
            return -1;
        }
        const uint64_t closed = fds.Closed();
        const int fd = fds.OpenAt(dirFd, name);
        if (fd >= 0 || !IsShortOfDescriptors(errno)) return fd;
        const int error = errno;
        onShort();
        if (!fds.NothingToWaitFor(own, closed)) {
            idle = 0;
        } else if (++idle >= kIdleTries) {
            fds.NoteStarved();
            errno = error;
            return -1;
        }
        if (giveUp(waited)) {
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

// Goes down from the open folder `fd` through `names`, innermost last in the path and first in
// the span, opening each with `open(dirFd, name)` and closing the one above through `fds`
// (unless it is `fd` and not `ownFd`): two descriptors at most. The innermost folder's
// descriptor, or -1 with the failing open's errno (a failure with `fd` < 0 is passed on).
template <class Open>
int OpenDownThrough(WalkDescriptors& fds, int fd, bool ownFd,
                    std::span<const std::string* const> names, Open&& open)
{
    for (auto it = names.rbegin(); it != names.rend() && fd >= 0; ++it) {
        const int next = open(fd, (*it)->c_str());
        const int error = errno;
        if (ownFd) fds.Close(fd);
        fd = next;
        ownFd = true;
        errno = error;
    }
    return fd;
}
