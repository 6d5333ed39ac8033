#pragma once
// Opening folders when descriptors are short: the walks that keep folders open for their
// children (the scanner, the ncdu export) share these.
//
// Threading: free functions; the callbacks run on the calling thread.

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <thread>

#include "platform/fs/DirectoryReader.h"

// OpenFolderAt(dirFd, name), where running out of descriptors (EMFILE, ENFILE) is not a folder
// that cannot be read: `onShort()` is called (the caller keeps fewer folders open) and the open
// is tried again after pauses growing to 50 ms, until it succeeds, fails otherwise, or
// `giveUp(waited)` says to stop (the last errno is kept).
template <class OnShort, class GiveUp>
int OpenFolderRetrying(int dirFd, const char* name, OnShort&& onShort, GiveUp&& giveUp)
{
    constexpr auto kMaxPause = std::chrono::milliseconds(50);
    auto waited = std::chrono::milliseconds(0);
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, kMaxPause)) {
        const int fd = OpenFolderAt(dirFd, name);
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
        onShort();
        if (giveUp(waited)) return fd;
        std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

// Goes down from the open folder `fd` through `names`, innermost last in the path and first in
// the span, opening each with `open(dirFd, name)` and closing the one above (unless it is `fd`
// and not `ownFd`): two descriptors at most. The innermost folder's descriptor, or -1 with the
// failing open's errno (a failure with `fd` < 0 is passed on).
template <class Open>
int OpenDownThrough(int fd, bool ownFd, std::span<const std::string* const> names, Open&& open)
{
    for (auto it = names.rbegin(); it != names.rend() && fd >= 0; ++it) {
        const int next = open(fd, (*it)->c_str());
        const int error = errno;
        if (ownFd) close(fd);
        fd = next;
        ownFd = true;
        errno = error;
    }
    return fd;
}
