// SPDX-License-Identifier: GPL-3.0-or-later

// The parallel walk of the ncdu export.
//
// The writing thread goes through the tree in the export's nested order; helper threads list
// folders ahead of it (open, read the entries, examine each, and make the text of its files),
// taking the folder found last first, which is the one the writer needs soonest. The writer
// takes a folder it needs that no helper has begun, and waits for one a helper is listing.
// Listed text waits in memory only until its folder is written, and helpers pause while that
// text passes a budget, so memory does not grow with the tree. A folder whose files pass the
// limit of held text is left part-listed at a batch boundary: the writer lists the rest from
// the same open folder, streaming.
//
// Threading: `m_lock` guards the stack of folders not begun, each folder's state and the held
// bytes; a folder's results (text, subfolders, error) are written by the one thread that lists
// it before it is marked done under the lock, and read by the writer only after. Descriptors:
// within a budget (the open-file limit less what is open and a reserve), a folder stays open
// while any of its subfolders is still to be opened (a count of references); beyond it, a folder
// closes after its listing and its subfolders are reached from the nearest ancestor still open
// (or from the top's path), one name at a time. An open that runs out of descriptors waits for
// others to close; one that never can ends the export with an error, never a silent gap.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "interchange/NcduExport.h"
#include "interchange/NcduExportEntries.h"
#include "interchange/NcduWriter.h"
#include "platform/fs/DirectoryReader.h"
#include "platform/fs/FolderOpening.h"
#include "platform/threads/WalkerThread.h"

namespace {

constexpr size_t kListingBufferSize = 64 * 1024;
constexpr size_t kHeldFilesLimit = 4 << 20;
constexpr size_t kHeldBudget = 24 << 20;

enum class State { Waiting, Listing, Listed };

struct Folder {
    Folder* parent = nullptr;
    ExportMeta self;  // its own entry; its name is relative to the parent (the top: a path)
    State state = State::Waiting;
    int fd = -1;
    std::atomic<uint32_t> openRefs{1};  // its own listing plus each subfolder not yet opened
    bool retained = false;    // kept open for its subfolders, within the budget
    bool parentHeld = false;  // holds one of its parent's references until it is open
    // Results of the listing.
    std::string held;
    std::vector<Folder*> subfolders;
    bool readError = false;
    bool partial = false;  // listing stopped at a batch boundary; the rest is the writer's
    bool complete = true;  // every entry could be examined
    size_t referenced = 0;  // subfolders whose references are counted in openRefs
    size_t cost = 0;       // what it counts against the budget
    uint64_t files = 0;
};

// True when the folder's descriptor was closed.
bool ReleaseOpenRef(WalkDescriptors& fds, Folder* f)
{
    if (f->openRefs.fetch_sub(1, std::memory_order_acq_rel) == 1 && f->fd >= 0) {
        fds.Close(f->fd);
        f->fd = -1;
        return true;
    }
    return false;
}

bool TryBorrow(Folder* f)
{
    uint32_t refs = f->openRefs.load(std::memory_order_acquire);
    while (refs > 0)
        if (f->openRefs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

// Frees a folder and every folder below it that was never written (without allocating: it also
// runs when memory has run out).
void FreeTree(WalkDescriptors& fds, Folder* top)
{
    Folder* f = top;
    while (f) {
        if (!f->subfolders.empty()) {
            Folder* child = f->subfolders.back();
            f->subfolders.pop_back();
            if (child) f = child;
            continue;
        }
        Folder* up = f == top ? nullptr : f->parent;
        if (f->fd >= 0) fds.Close(f->fd);
        delete f;
        f = up;
    }
}

class ParallelExport {
public:
    ParallelExport(std::string rootKey, std::ostream& out, const NcduExportOptions& options)
        : m_rootKey(std::move(rootKey)), m_writer(out), m_options(options)
    {
    }

    NcduExportResult Run()
    {
        struct stat st {};
        if (lstat(m_rootKey.c_str(), &st) != 0) return Fail(m_rootKey + ": " + std::strerror(errno));
        if (!S_ISDIR(st.st_mode)) return Fail(m_rootKey + ": not a folder");
        m_mounts.emplace(m_rootKey, -1, m_options.crossMounts);
        std::string shown = m_rootKey;
        if (shown.size() > 1) shown.pop_back();
        auto root = std::make_unique<Folder>();
        root->self = MetaOf(shown, st);
        root->self.mount = m_mounts->TopMount();
        m_stack.push_back(root.get());
        m_writer.Begin(m_options.progver, time(nullptr), m_options.host);
        PlanDescriptors();
        StartHelpers();
        WriteTree(root.release());
        StopHelpers();
        if (m_outOfMemory) {
            m_result.outOfMemory = true;
            return Fail("not enough memory to scan " + m_rootKey);
        }
        if (m_descriptorsShort.load() || m_fds.Starved()) {
            m_result.descriptorLimit = m_fds.Starved() ? m_fds.StarvedLimit() : OpenFileLimit();
            return Fail(DescriptorsShortText(m_rootKey, m_result.descriptorLimit));
        }
        if (m_writer.Failed() || !m_writer.Finish())
            return Fail(std::string("cannot write the output: ") + std::strerror(m_writer.Error()));
        m_result.ok = true;
        return m_result;
    }

private:
    NcduExportResult Fail(std::string error)
    {
        m_result.error = std::move(error);
        return m_result;
    }

    // As the scanner plans them: each thread may hold two descriptors at a time (the folder it
    // opens or lists, and one on the way there); what the budget leaves may keep folders open
    // for their subfolders. Fewer threads when the limit is too small for all of them.
    void PlanDescriptors()
    {
        const uint64_t limit = OpenFileLimit();
        const uint64_t inUse = CountOpenDescriptors(limit);
        const uint64_t reserve = std::min<uint64_t>(16, limit / 8);
        const uint64_t budget = limit > inUse + reserve + 2 ? limit - inUse - reserve : 2;
        m_threads = static_cast<unsigned>(std::clamp<uint64_t>(budget / 4, 1, m_options.threads));
        m_retainLimit.store(static_cast<int64_t>(budget) - 2 * static_cast<int64_t>(m_threads));
    }

    // Small stacks, as the scanner's: under a cap on memory more helpers start, and those that
    // cannot leave their part to the writer.
    void StartHelpers()
    {
        m_helpers.reserve(m_threads);  // no allocation between the threads' starts
        for (unsigned i = 1; i < m_threads; ++i) {
            pthread_t id;
            try {
                if (!StartWalkerThread([this] { Help(); }, id)) break;
            } catch (const std::bad_alloc&) {
                break;  // fewer helpers: the writer lists what they would have
            }
            m_helpers.push_back(id);
        }
    }

    void StopHelpers()
    {
        {
            std::lock_guard guard(m_lock);
            m_finished = true;
        }
        m_wake.notify_all();
        for (pthread_t id : m_helpers) pthread_join(id, nullptr);
        m_helpers.clear();
    }

    // ---- helpers ----

    void Help()
    {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[kListingBufferSize]);
        if (!buffer) return;  // the writer lists what this helper would have
        for (;;) {
            Folder* f = nullptr;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, [this] {
                    return m_finished || m_outOfMemory ||
                           (!m_stack.empty() && m_held < kHeldBudget);
                });
                if (m_finished || m_outOfMemory) return;
                f = m_stack.back();
                m_stack.pop_back();
                f->state = State::Listing;
            }
            try {
                List(f, buffer.get());
            } catch (const std::bad_alloc&) {
                // The export ends: the writer stops at the next folder and frees the rest.
                std::lock_guard guard(m_lock);
                m_outOfMemory = true;
                f->readError = true;
                f->state = State::Listed;
                m_wake.notify_all();
            }
        }
    }

    // Lists `f` on this thread and marks it listed.
    void List(Folder* f, char* buffer)
    {
        Open(f);
        f->readError = f->fd < 0;
        if (f->fd >= 0) {
            Retain(f);
            ReadEntries(f, buffer, true);
        }
        f->cost = f->held.size() + f->subfolders.size() * (sizeof(Folder) + 32);
        {
            std::lock_guard guard(m_lock);
            for (auto it = f->subfolders.rbegin(); it != f->subfolders.rend(); ++it)
                m_stack.push_back(*it);
            m_held += f->cost;
            f->state = State::Listed;
        }
        m_wake.notify_all();
    }

    void Open(Folder* f)
    {
        if (!f->parent) {
            f->fd = OpenRetrying(AT_FDCWD, m_rootKey.c_str());
            return;
        }
        if (f->parentHeld) {
            f->parentHeld = false;
            f->fd = OpenRetrying(f->parent->fd, f->self.name.c_str());
            const int error = errno;
            Release(f->parent);
            errno = error;
            return;
        }
        f->fd = OpenThroughAncestors(f);
    }

    // The parent is closed: from the nearest ancestor still open, or from the top's path, one
    // name at a time (two descriptors at most).
    int OpenThroughAncestors(Folder* f)
    {
        std::vector<const std::string*> names{&f->self.name};
        Folder* base = f->parent;
        while (base->parent && !TryBorrow(base)) {
            names.push_back(&base->self.name);
            base = base->parent;
        }
        const bool borrowed = base->parent != nullptr || TryBorrow(base);
        const int top = borrowed ? base->fd : OpenRetrying(AT_FDCWD, m_rootKey.c_str());
        const int fd = OpenDownThrough(
            m_fds, top, !borrowed, names,
            [this](int dirFd, const char* name) { return OpenRetrying(dirFd, name); });
        const int error = errno;
        if (borrowed) Release(base);
        errno = error;
        return fd;
    }

    // An open that runs out of descriptors is not a folder that cannot be read: no more folders
    // are kept open for their subfolders, and the open is tried again as others close. When
    // none ever does, the export fails.
    int OpenRetrying(int dirFd, const char* name)
    {
        return OpenFolderRetrying(
            m_fds, dirFd, name, [this] { m_retainLimit.store(0); },
            [this](std::chrono::milliseconds waited) {
                if (waited < kMaxDescriptorWait) return false;
                m_descriptorsShort.store(true);
                return true;
            });
    }

    // Keeps the folder open for its subfolders while the budget allows.
    void Retain(Folder* f)
    {
        if (m_retained.fetch_add(1) >= m_retainLimit.load()) {
            m_retained.fetch_sub(1);
            return;
        }
        f->retained = true;
    }

    void Release(Folder* f)
    {
        if (ReleaseOpenRef(m_fds, f) && f->retained) m_retained.fetch_sub(1);
    }

    // Reads entries into f->held and f->subfolders; a helper (`mayStop`) stops at a batch
    // boundary once the held text passes its limit.
    void ReadEntries(Folder* f, char* buffer, bool mayStop)
    {
        DirectoryReader reader(f->fd, buffer, kListingBufferSize);
        DirectoryEntry entry;
        std::string key, path;  // the folder's own key, when a skip pattern needs paths
        if (m_options.skip && m_options.skip->NeedsPaths()) key = KeyOf(f);
        while (reader.Next(entry)) {
            if (!IsDotOrDotDot(entry.name)) Examine(f, entry.name, entry.type, key, path);
            if (mayStop && reader.BatchEnded() && f->held.size() > kHeldFilesLimit) {
                f->partial = true;
                break;
            }
            if (!mayStop && f->held.size() > kHeldFilesLimit) {
                m_writer.Raw(f->held);
                f->held.clear();
            }
        }
        if (reader.Failed()) f->complete = false;
        // Subfolders of a retained folder hold a reference each until they are opened (they are
        // handed to other threads only after this); the listing's own goes once the listing is
        // whole.
        if (f->retained) {
            const size_t found = f->subfolders.size() - f->referenced;
            f->openRefs.fetch_add(static_cast<uint32_t>(found), std::memory_order_relaxed);
            for (size_t i = f->referenced; i < f->subfolders.size(); ++i)
                f->subfolders[i]->parentHeld = true;
        }
        f->referenced = f->subfolders.size();
        if (!f->partial) Release(f);
    }

    // The key (ending with "/") of a folder, from its ancestors' names.
    std::string KeyOf(const Folder* f) const
    {
        std::vector<const std::string*> names;
        for (; f->parent; f = f->parent) names.push_back(&f->self.name);
        std::string key = m_rootKey;
        for (auto it = names.rbegin(); it != names.rend(); ++it) key.append(**it).append("/");
        return key;
    }

    void Examine(Folder* f, const char* name, unsigned char type, const std::string& key,
                 std::string& path)
    {
        struct stat st;
        uint64_t mount;
        if (StatEntryAt(f->fd, name, type, st, mount) != 0) {
            if (errno == EACCES) f->complete = false;
            return;
        }
        if (S_ISDIR(st.st_mode) && EntersSubfolder(*m_mounts, f->self, name, st, mount, [&] {
                return (key.empty() ? KeyOf(f) : key) + name;
            })) {
            if (SkippedByPattern(m_options, key, name, path)) {
                AppendExcludedFolder(f->held, name, st, "pattern");
                return;
            }
            auto child = std::make_unique<Folder>();
            child->parent = f;
            child->self = MetaOf(name, st);
            child->self.mount = mount;
            f->subfolders.push_back(child.get());
            child.release();
            return;
        }
        if (AppendHeldEntry(f->held, name, st)) ++f->files;
    }

    // ---- the writer ----

    // Waits until `f` is listed, listing it here when no helper has begun it.
    void Await(Folder* f)
    {
        std::unique_lock guard(m_lock);
        if (f->state == State::Waiting) {
            f->state = State::Listing;
            // Off the stack, which must hold only folders that live: usually near its top.
            for (size_t i = m_stack.size(); i-- > 0;) {
                if (m_stack[i] == f) {
                    m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            guard.unlock();
            List(f, m_buffer.get());
            return;
        }
        m_wake.wait(guard, [f] { return f->state == State::Listed; });
    }

    static bool OnOtherDevice(const Folder* f)
    {
        return f->parent && f->self.dev != f->parent->self.dev;
    }

    // Writes a listed folder's info and files; a part-listed one's rest streams from here.
    void WriteFolder(Folder* f, bool top)
    {
        const size_t before = f->subfolders.size();
        if (f->partial) {
            m_writer.Folder(FolderRecord(f->self, top, false, OnOtherDevice(f)));
            m_writer.Raw(f->held);
            f->held.clear();
            f->partial = false;
            ReadEntries(f, m_buffer.get(), false);
            PushLate(f, before);
        } else {
            f->readError = f->readError || !f->complete;
            m_writer.Folder(FolderRecord(f->self, top, f->readError, OnOtherDevice(f)));
        }
        m_writer.Raw(f->held);
        ReleaseText(f);
        m_result.files += f->files;
        m_result.folders += 1;
        if (f->readError) ++m_result.unreadable;
    }

    // Subfolders the writer found in the rest of a part-listed folder, for the helpers too.
    void PushLate(Folder* f, size_t from)
    {
        std::lock_guard guard(m_lock);
        for (size_t i = f->subfolders.size(); i-- > from;) m_stack.push_back(f->subfolders[i]);
        m_wake.notify_all();
    }

    // Gives back the budget of a written folder's text.
    void ReleaseText(Folder* f)
    {
        {
            std::lock_guard guard(m_lock);
            m_held -= f->cost;
        }
        f->held.clear();
        f->held.shrink_to_fit();
        f->cost = 0;
        m_wake.notify_all();
    }

    struct Frame {
        Folder* folder;
        size_t next = 0;
    };

    void WriteTree(Folder* root)
    {
        std::vector<Frame> frames;
        try {
            WriteFrames(root, frames);
        } catch (const std::bad_alloc&) {
            std::lock_guard guard(m_lock);
            m_outOfMemory = true;
        }
        if (frames.empty() && m_outOfMemory) {
            // Memory ran out before the top was written.
            StopHelpers();
            FreeTree(m_fds, root);
        }
        if (!frames.empty()) Abandon(frames);
    }

    bool OutOfMemory()
    {
        std::lock_guard guard(m_lock);
        return m_outOfMemory;
    }

    void WriteFrames(Folder* root, std::vector<Frame>& frames)
    {
        m_buffer.reset(new char[kListingBufferSize]);
        Await(root);
        WriteFolder(root, true);
        frames.push_back({root});
        while (!frames.empty()) {
            Frame& top = frames.back();
            if (m_writer.Failed() || OutOfMemory() || m_descriptorsShort.load() || m_fds.Starved())
                break;
            if (top.next < top.folder->subfolders.size()) {
                Folder* child = top.folder->subfolders[top.next++];
                Await(child);
                WriteFolder(child, false);
                frames.push_back({child});
                continue;
            }
            m_writer.EndFolder();
            Folder* done = top.folder;
            frames.pop_back();
            if (!frames.empty()) frames.back().folder->subfolders[frames.back().next - 1] = nullptr;
            done->subfolders.clear();
            if (done->fd >= 0) m_fds.Close(done->fd);
            delete done;
        }
    }

    // After a failed write (or memory running out): waits for the helpers, then frees what was
    // never written.
    void Abandon(std::vector<Frame>& frames)
    {
        StopHelpers();
        for (Frame& frame : frames) {
            std::erase(frame.folder->subfolders, nullptr);
        }
        FreeTree(m_fds, frames.front().folder);
    }

    const std::string m_rootKey;
    NcduWriter m_writer;
    const NcduExportOptions& m_options;
    std::optional<MountBoundaries> m_mounts;
    std::unique_ptr<char[]> m_buffer;  // the writer's listing buffer
    NcduExportResult m_result;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Folder*> m_stack;  // folders not begun, the one found last on top
    size_t m_held = 0;
    bool m_finished = false;
    bool m_outOfMemory = false;
    std::vector<pthread_t> m_helpers;
    unsigned m_threads = 1;
    static constexpr auto kMaxDescriptorWait = std::chrono::seconds(60);
    WalkDescriptors m_fds;                  // every folder the walk opens
    std::atomic<int64_t> m_retainLimit{0};  // folders that may stay open for their subfolders
    std::atomic<int64_t> m_retained{0};
    std::atomic<bool> m_descriptorsShort{false};
};

}  // namespace

NcduExportResult ExportNcduParallel(const std::string& rootKey, std::ostream& out,
                                    const NcduExportOptions& options)
{
    ParallelExport walk(rootKey, out, options);
    return walk.Run();
}
