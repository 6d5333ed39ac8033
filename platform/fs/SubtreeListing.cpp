// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/SubtreeListing.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/fs/DirectoryReader.h"
#include "platform/fs/SubfolderListing.h"
#include "platform/threads/SharedWork.h"

namespace {

constexpr size_t kBufferSize = 32 * 1024;
constexpr unsigned kMaxThreads = 16;
constexpr uint64_t kMaxKeptPerThread = 64;
constexpr auto kMaxDescriptorWait = std::chrono::milliseconds(2000);

// A folder still to be walked: where its listing goes, and its path.
struct Task {
    SubtreeListing* listing;
    std::string path;
};

// One walk over every task, on the caller's thread and helpers. A thread walks its task depth
// first; while another thread waits for work, it hands over the shallowest folder it has not
// entered yet (the largest piece of work it knows of) instead of entering the next one itself.
class SubtreeWalk {
public:
    SubtreeWalk(bool includeDotFolders, unsigned threads, uint64_t keptPerThread)
        : m_includeDots(includeDotFolders), m_threads(threads), m_keptPerThread(keptPerThread)
    {
    }

    // False when a thread ran short of memory.
    bool Run(std::deque<Task> tasks)
    {
        m_queue = std::move(tasks);
        HelperThreads helpers;
        const size_t started = helpers.Start(m_threads - 1, [this](size_t) { Work(); });
        if (started + 1 < m_threads) {
            // Fewer threads: the others finish the work.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads = 1 + static_cast<unsigned>(started);
        }
        Work();
        helpers.Join();
        return !m_failed.load();
    }

private:
    // A folder being walked: its listing, its descriptor (-1: its subfolders are opened by
    // path), the next subfolder to enter and the length of its path in the walk's path.
    struct Frame {
        SubtreeListing* listing;
        int fd;
        size_t next;
        size_t pathLength;
    };

    struct Walker {
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        std::vector<Frame> stack;
        std::string path;
        uint64_t kept = 0;
    };

    void Work()
    {
        try {
            Walker walker;
            Task task;
            try {
                while (Take(task)) {
                    walker.path = std::move(task.path);
                    const int fd = Open(walker, -1, nullptr);
                    if (fd >= 0) Enter(walker, fd, *task.listing);
                    Walk(walker);
                }
            } catch (const std::exception&) {
                for (const Frame& frame : walker.stack)
                    if (frame.fd >= 0) close(frame.fd);
                throw;
            }
        } catch (const std::exception&) {
            // Out of memory (a name, a listing): the walk ends, and says it is incomplete.
            m_failed.store(true);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_queue.clear();
            m_wake.notify_all();
        }
    }

    void Walk(Walker& walker)
    {
        std::vector<Frame>& stack = walker.stack;
        while (!stack.empty() && !m_failed.load(std::memory_order_relaxed)) {
            Frame& top = stack.back();
            if (top.next == top.listing->names.size()) {
                if (top.fd >= 0) {
                    close(top.fd);
                    --walker.kept;
                }
                stack.pop_back();
                continue;
            }
            if (m_hungry.load(std::memory_order_relaxed) && HandOver(walker)) continue;
            const size_t i = top.next++;
            const std::string& name = top.listing->names[i];
            SubtreeListing& child = top.listing->below[i];
            walker.path.resize(top.pathLength);
            walker.path.append(name).push_back('/');
            const int fd = Open(walker, top.fd, name.c_str());
            if (fd >= 0) Enter(walker, fd, child);  // `top` is not used after this
        }
    }

    // Lists the open folder `fd` into `listing` and enters it when it has subfolders.
    void Enter(Walker& walker, int fd, SubtreeListing& listing)
    {
        try {
            ListSubfolderNames(fd, m_includeDots, listing.names, walker.buffer.get(), kBufferSize);
            listing.below.resize(listing.names.size());
            listing.opened = true;
        } catch (...) {
            close(fd);
            throw;
        }
        if (listing.names.empty() || walker.kept >= m_keptPerThread) {
            close(fd);
            fd = -1;
        } else {
            ++walker.kept;
        }
        if (!listing.names.empty()) walker.stack.push_back({&listing, fd, 0, walker.path.size()});
    }

    // The folder `name` below the open `parentFd`, or walker.path when there is none. Running out
    // of descriptors is not a folder that cannot be read: the walker lets go of those it keeps
    // and tries again as descriptors come free.
    int Open(Walker& walker, int parentFd, const char* name)
    {
        auto waited = std::chrono::milliseconds(0);
        for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(64))) {
            const int fd = parentFd >= 0 ? OpenFolderAt(parentFd, name) : OpenFolderPath(walker.path);
            if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || waited >= kMaxDescriptorWait)
                return fd;
            if (parentFd >= 0) {
                for (Frame& frame : walker.stack)
                    if (frame.fd >= 0) {
                        close(frame.fd);
                        frame.fd = -1;
                    }
                walker.kept = 0;
                parentFd = -1;
                continue;
            }
            std::this_thread::sleep_for(pause);
            waited += pause;
        }
    }

    // Gives the next subfolder of the shallowest folder with any left to a waiting thread.
    bool HandOver(Walker& walker)
    {
        for (Frame& frame : walker.stack) {
            if (frame.next == frame.listing->names.size()) continue;
            const size_t i = frame.next++;
            std::string path = walker.path.substr(0, frame.pathLength);
            path.append(frame.listing->names[i]).push_back('/');
            Give({&frame.listing->below[i], std::move(path)});
            return true;
        }
        return false;
    }

    bool Take(Task& task)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        while (m_queue.empty() && !m_done) {
            if (m_waiting == m_threads) {
                // Nobody walks: nobody can hand anything over any more.
                m_done = true;
                m_wake.notify_all();
                break;
            }
            UpdateHunger();
            m_wake.wait(lock);
        }
        --m_waiting;
        if (m_queue.empty()) return false;
        task = std::move(m_queue.front());
        m_queue.pop_front();
        UpdateHunger();
        return true;
    }

    void Give(Task task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
        UpdateHunger();
        m_wake.notify_one();
    }

    // Under m_mutex.
    void UpdateHunger() { m_hungry.store(m_waiting > m_queue.size(), std::memory_order_relaxed); }

    const bool m_includeDots;
    unsigned m_threads;
    const uint64_t m_keptPerThread;
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;   // guarded by m_mutex
    unsigned m_waiting = 0;     // guarded by m_mutex
    bool m_done = false;        // guarded by m_mutex
    std::atomic<bool> m_hungry{false};  // a thread waits and no task is queued for it
};

}  // namespace

bool ListSubtrees(const std::vector<std::string>& roots, bool includeDotFolders,
                  std::vector<SubtreeListing>& listings, unsigned threads)
{
    listings.assign(roots.size(), SubtreeListing());
    if (roots.empty()) return true;
    if (threads == 0) threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    // Half of what the soft limit leaves (after those open now and a reserve for the rest of
    // the program) is shared among the threads; each needs two besides those it keeps (one
    // being opened, and a piece of a path too long for one call).
    const uint64_t limit = OpenFileLimit();
    const uint64_t inUse = CountOpenDescriptors(limit);
    const uint64_t reserve = std::max<uint64_t>(16, limit / 8);
    const uint64_t spare = limit > inUse + reserve ? (limit - inUse - reserve) / 2 : 0;
    threads = static_cast<unsigned>(std::clamp<uint64_t>(spare / 4, 1, threads));
    const uint64_t perThread = spare / threads;
    const uint64_t kept = perThread > 2 ? std::min(kMaxKeptPerThread, perThread - 2) : 0;
    std::deque<Task> tasks;
    for (size_t i = 0; i < roots.size(); ++i) tasks.push_back({&listings[i], roots[i]});
    return SubtreeWalk(includeDotFolders, threads, kept).Run(std::move(tasks));
}
