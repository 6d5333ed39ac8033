#include "engine/FolderScanner.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/ClusterSize.h"
#include "engine/FileSummaryCollector.h"
#include "platform/fs/DirectoryReader.h"
#include "platform/fs/FolderOpening.h"
#include "platform/fs/MountBoundaries.h"
#include "platform/fs/Volumes.h"
#include "platform/threads/WalkerThread.h"

namespace {

constexpr size_t kListingBufferSize = 64 * 1024;

// A folder while its subtree is being walked. Freed when its subtree is done, so a folder's
// ancestors live at least as long as it does.
//
// Descriptors: `fd` is valid while `openRefs` is above 0 and is closed by whoever takes it to 0.
// The listing holds one reference; a folder retained for its children (within the walk's
// descriptor budget) holds one more until its last child is open; any thread may borrow one
// while the count is above 0 (TryBorrow) to open a folder below it. A folder that is not
// retained closes after its listing, and its children are reached from the nearest ancestor
// still open (or from the scan root's path), one name at a time. When the budget is full, the
// folder retained longest gives its place to the newest: the walk goes deep first, so the
// folders it needs next are the ones it listed last.
struct Node {
    Node* parent = nullptr;
    FolderStatsRef record;  // placed in the table: it knows its name and its path
    dev_t device = 0;
    uint64_t mount = 0;  // the mount id it is on (MountBoundaries)
    int fd = -1;
    ino_t inode = 0;
    nlink_t links = 0;       // 2 + its subfolders on most file systems
    uint64_t inodeMask = 0;  // a bit for the inode of this folder and of each ancestor
    // In the walk's list of retained folders (guarded by its lock), which holds its reference.
    Node* olderRetained = nullptr;
    Node* newerRetained = nullptr;
    bool retained = false;
    bool unreadable = false;  // written by the listing thread only
    // Its walk, or one below it, was stopped before it ended.
    std::atomic<bool> cut{false};
    std::atomic<uint32_t> openRefs{1};
    // The folder's own listing, plus each child not yet opened: the retained reference goes
    // at 0.
    std::atomic<uint32_t> unopened{1};
    // The folder's own listing, plus each child not yet done: the subtree is done at 0.
    std::atomic<uint32_t> pending{1};
    Node* below = nullptr;  // the next folder on the walk's stack: pushing never allocates
    uint32_t id = 0;        // the scan's number for it (parents' are smaller)
    uint64_t pathHash = 0;  // of its key, as the table hashes it
};

uint64_t InodeBit(ino_t inode)
{
    return uint64_t{1} << ((static_cast<uint64_t>(inode) * 0x9E3779B97F4A7C15ULL) >> 58);
}

// Sums of one batch of files, published to the record in one go.
struct FileBatch {
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    uint32_t files = 0;
    uint64_t newest = 0;

    FolderTotals AsTotals() const
    {
        return {CInt64::FromBits(bytes), CInt64::FromBits(allocated), files,
                FileTime::FromTicks(newest)};
    }
};

// The files with several links seen by one scan.
class LinkSet {
public:
    bool FirstSighting(dev_t device, ino_t inode)
    {
        std::lock_guard guard(m_lock);
        return m_seen.insert({device, inode}).second;
    }

private:
    struct Hash {
        size_t operator()(const std::pair<dev_t, ino_t>& k) const
        {
            return std::hash<uint64_t>{}(k.second * 0x9E3779B97F4A7C15ULL ^ k.first);
        }
    };
    std::mutex m_lock;
    std::unordered_set<std::pair<dev_t, ino_t>, Hash> m_seen;
};

// The devices of the kernel's pseudo file systems mounted now (read once per scan that may
// cross file systems).
std::unordered_set<uint64_t> KernelPseudoDevices()
{
    std::unordered_set<uint64_t> devices;
    for (const MountInfoEntry& m : ReadMountInfo())
        if (IsKernelPseudoFileSystem(m.type)) devices.insert(m.device);
    return devices;
}

// What each walking thread keeps for itself and reuses for every folder.
struct ThreadScratch {
    explicit ThreadScratch(FileSummaryCollector& c) : summary(c) {}
    FileSummaryCollector& summary;
    // Null when the thread could not get it: the thread then leaves the walk to the others.
    std::unique_ptr<char[]> buffer{new (std::nothrow) char[kListingBufferSize]};
    std::vector<Node*> found;
    std::vector<const std::string*> names;  // a path below the nearest open ancestor
    std::string path;  // a subfolder's path, for skip patterns that need it
};

class Walk {
public:
    Walk(ScanSession& session, uint32_t clusterSize, const ScanOptions& options)
        : m_session(session),
          m_clusterSize(clusterSize),
          m_options(options),
          m_summary(std::make_shared<RunningFileSummary>(std::max(options.threads, 1u),
                                                         options.largestFiles))
    {
        if (options.skip)
            for (const std::string& p : options.skip->Patterns())
                m_patternNumbers.push_back(session.NumberPattern(p));
    }

    // False when not one thread could get the memory to start.
    bool Run(const std::string& path, const FolderStatsRef& record)
    {
        auto root = std::make_unique<Node>();
        root->record = record;
        root->pathHash = FolderStatsTable::HashPath(path);
        m_rootPath = path;
        const unsigned threads = PlanDescriptors(std::max(m_options.threads, 1u));
        std::vector<pthread_t> helpers;
        helpers.reserve(threads);
        // Nothing below allocates until the store's EndScan, so that the scan's entry there
        // always ends.
        m_session.m_fileSummaries.BeginScan(path, m_summary);
        m_top = root.release();
        for (unsigned i = 1; i < threads; ++i) {
            pthread_t id;
            if (!StartHelper(i, id)) break;  // fewer threads, same result
            helpers.push_back(id);
        }
        Work(0);
        for (pthread_t id : helpers) pthread_join(id, nullptr);
        const bool walked = m_started.load() > 0;
        if (!walked) delete m_top;  // the root, never walked
        m_session.m_fileSummaries.EndScan(path);
        return walked;
    }

    // Some folder's listing or record could not be allocated: what the walk found is short.
    bool RanShort() const { return m_ranShort.load(std::memory_order_relaxed); }
    // The soft open-file limit when the walk stopped for want of descriptors (0: it did not).
    uint64_t StarvedLimit() const { return m_fds.StarvedLimit(); }

private:
    // The descriptors the walk may hold at once: what the soft limit leaves after those open
    // now and a reserve for the rest of the program, at least two (a folder being listed and
    // one more). Each thread may hold two at a time for opening and listing; the rest may be
    // kept open for children. Fewer threads when the limit is too small for all of them.
    unsigned PlanDescriptors(unsigned threads)
    {
        const uint64_t limit = OpenFileLimit();
        const uint64_t inUse = CountOpenDescriptors(limit);
        const uint64_t reserve = std::min<uint64_t>(16, limit / 8);
        const uint64_t budget = limit > inUse + reserve + 2 ? limit - inUse - reserve : 2;
        threads = static_cast<unsigned>(std::clamp<uint64_t>(budget / 4, 1, threads));
        m_retainLimit.store(static_cast<int64_t>(budget) - 2 * threads);
        return threads;
    }

    bool StartHelper(unsigned index, pthread_t& id)
    {
        try {
            return StartWalkerThread([this, index] { Work(index); }, id);
        } catch (const std::bad_alloc&) {
            return false;  // no room for the body: fewer threads
        }
    }

    void Work(unsigned thread)
    {
        std::optional<ThreadScratch> scratch;
        try {
            scratch.emplace(m_summary->Collector(thread));
        } catch (const std::bad_alloc&) {
        }
        try {
            if (scratch) scratch->found.reserve(256), scratch->names.reserve(256);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (!scratch || !scratch->buffer) return;  // no memory to start: the others walk
        m_started.fetch_add(1);
        while (Node* node = Pop()) Process(node, *scratch);
    }

    Node* Pop()
    {
        std::unique_lock guard(m_lock);
        ++m_idle;
        m_wake.wait(guard, [this] { return m_top || m_finished; });
        --m_idle;
        Node* node = m_top;
        if (node) m_top = node->below;
        return node;
    }

    // Hands the folders found in one batch to the walking threads; their new table entries make
    // the charts' scales stale (once per batch rather than per folder: the counter is shared).
    void Push(std::vector<Node*>& nodes)
    {
        if (nodes.empty()) return;
        m_session.MarkLayoutsStale();
        std::lock_guard guard(m_lock);
        for (Node* node : nodes) {
            node->below = m_top;
            m_top = node;
        }
        if (m_idle) nodes.size() > 1 ? m_wake.notify_all() : m_wake.notify_one();
        nodes.clear();
    }

    bool Stopped() const
    {
        return m_session.StopRequested(m_options.stopCount) || m_fds.Starved();
    }

    void Process(Node* node, ThreadScratch& scratch)
    {
        bool opened = false;
        if (!Stopped()) {
            if (m_options.beforeListing) {
                try {
                    m_options.beforeListing(PathOf(node));
                } catch (const std::bad_alloc&) {
                    NoteShortOfMemory();
                }
            }
            node->fd = Open(node, scratch);
            opened = true;
            if (node->fd >= 0) {
                Retain(node);
                List(node, scratch);
            } else if (node->fd == kNotEntered) {
                node->fd = -1;
            } else if (m_fds.Starved()) {
                node->cut.store(true, std::memory_order_relaxed);  // not unreadable: stopped
            } else {
                NoteUnreadable(node, errno);
            }
        } else {
            node->cut.store(true, std::memory_order_relaxed);
        }
        if (node->parent && !opened) ChildOpened(node->parent);
        ListingEnded(node);
        ReleaseOpenRef(node);
        FinishOne(node);
    }

    std::string PathOf(const Node* node) const
    {
        return node->parent ? node->record->Path() : m_rootPath;
    }

    int Open(Node* node, ThreadScratch& scratch)
    {
        if (!node->parent) {
            try {
                return OpenRoot(node);
            } catch (const std::bad_alloc&) {
                errno = ENOMEM;  // the mount table to check it against did not fit
                return -1;
            }
        }
        Node* parent = node->parent;
        int fd = -1;
        if (TryBorrow(parent)) {
            // Relative to the parent's open folder: no path length limit, and without a final
            // "/" so that a folder replaced by a link since it was listed is not followed.
            fd = OpenRetrying(parent->fd, node->record->Name().c_str());
            const int error = errno;
            ReleaseOpenRef(parent);
            errno = error;
        } else {
            try {
                fd = OpenThroughAncestors(node, scratch.names);
            } catch (const std::bad_alloc&) {
                fd = -1;  // the names of the way there did not fit
                errno = ENOMEM;
            }
        }
        const int error = errno;
        ChildOpened(parent);
        errno = error;
        return fd;
    }

    // The parent's descriptor is closed: from the nearest ancestor still open, or from the
    // root's path, one name at a time (two descriptors at most).
    int OpenThroughAncestors(Node* node, std::vector<const std::string*>& names)
    {
        names.assign(1, &node->record->Name());
        Node* base = node->parent;
        while (base->parent && !TryBorrow(base)) {
            names.push_back(&base->record->Name());
            base = base->parent;
        }
        const bool borrowed = base->parent != nullptr || TryBorrow(base);
        const int top = borrowed ? base->fd : OpenRetrying(AT_FDCWD, m_rootPath.c_str());
        const int fd =
            OpenDownThrough(m_fds, top, !borrowed, names, [this](int dirFd, const char* name) {
                return OpenRetrying(dirFd, name);
            });
        const int error = errno;
        if (borrowed) ReleaseOpenRef(base);
        errno = error;
        return fd;
    }

    // An open that runs out of descriptors is not a folder that cannot be read: the walk gives
    // back the folders it keeps open for their children, keeps no more, and tries again as
    // descriptors come free. When none can, the walk stops (StarvedLimit).
    int OpenRetrying(int dirFd, const char* name)
    {
        return OpenFolderRetrying(
            m_fds, dirFd, name, [this] { ForgetAllRetained(); },
            [this](std::chrono::milliseconds waited) {
                return waited >= kMaxDescriptorWait || m_session.StopRequested();
            });
    }

    void ForgetAllRetained()
    {
        m_retainLimit.store(0);
        std::lock_guard guard(m_retainLock);
        while (m_oldestRetained) ForgetRetained(m_oldestRetained);
    }

    // Keeps the folder open for its children while the budget allows.
    void Retain(Node* node)
    {
        std::lock_guard guard(m_retainLock);
        const int64_t limit = m_retainLimit.load();
        if (limit <= 0) return;
        if (m_retained >= limit) ForgetRetained(m_oldestRetained);
        node->openRefs.fetch_add(1, std::memory_order_relaxed);
        node->retained = true;
        node->olderRetained = m_newestRetained;
        (m_newestRetained ? m_newestRetained->newerRetained : m_oldestRetained) = node;
        m_newestRetained = node;
        ++m_retained;
    }

    // Takes the folder out of the retained list and gives back its reference (under
    // m_retainLock: a folder in the list lives until it leaves it).
    void ForgetRetained(Node* node)
    {
        (node->olderRetained ? node->olderRetained->newerRetained : m_oldestRetained) =
            node->newerRetained;
        (node->newerRetained ? node->newerRetained->olderRetained : m_newestRetained) =
            node->olderRetained;
        node->olderRetained = node->newerRetained = nullptr;
        node->retained = false;
        --m_retained;
        ReleaseOpenRef(node);
    }

    static bool TryBorrow(Node* node)
    {
        uint32_t refs = node->openRefs.load(std::memory_order_acquire);
        while (refs > 0)
            if (node->openRefs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

    void ChildOpened(Node* parent) { DropUnopened(parent); }
    void ListingEnded(Node* node) { DropUnopened(node); }

    // When the folder's listing has ended and every child is open, its retained reference goes.
    void DropUnopened(Node* node)
    {
        if (node->unopened.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        std::lock_guard guard(m_retainLock);
        if (node->retained) ForgetRetained(node);
    }

    int OpenRoot(Node* root)
    {
        // The scan root's own entry gives its time unless the caller folded one in already.
        struct stat st {};
        if (root->record->total.NewestIsZero() && lstat(m_rootPath.c_str(), &st) == 0)
            root->record->FoldNewest(FileTimeFromTimespec(st.st_mtim));
        const int fd = OpenRetrying(AT_FDCWD, m_rootPath.c_str());
        if (fd >= 0 && fstat(fd, &st) == 0) {
            root->device = st.st_dev;
            root->inode = st.st_ino;
            root->inodeMask = InodeBit(st.st_ino);
        }
        bool kernel = false;
        try {
            m_mounts.emplace(m_rootPath, fd, m_options.crossMounts);
            root->mount = m_mounts->TopMount();
            kernel = fd >= 0 && OnKernelFileSystem(fd, st.st_dev);
        } catch (const std::bad_alloc&) {
            if (fd >= 0) m_fds.Close(fd);
            throw;
        }
        if (kernel) {
            m_fds.Close(fd);
            root->record->Mark(FOLDER_KERNEL_FS);
            return kNotEntered;
        }
        return fd;
    }

    bool OnKernelFileSystem(int fd, dev_t device) const
    {
        struct statfs fs {};
        if (fstatfs(fd, &fs) == 0 && IsKernelPseudoMagic(static_cast<long>(fs.f_type)))
            return true;
        // devtmpfs tells itself from tmpfs only by its mount's type.
        if (!m_options.crossMounts) return KernelPseudoDevices().count(device) != 0;
        return m_mounts->OnKernelDevice(device);
    }

    // Once per folder, whatever failed first.
    void NoteUnreadable(Node* node, int error)
    {
        if (node->unreadable) return;
        node->unreadable = true;
        node->record->Mark(FOLDER_UNREADABLE, static_cast<uint32_t>(error));
        m_session.m_unreadableFolders.fetch_add(1, std::memory_order_relaxed);
        if (error == ENOMEM) NoteShortOfMemory();
        try {
            m_session.NoteUnreadable(PathOf(node), error, node->record);
        } catch (const std::bad_alloc&) {
            NoteShortOfMemory();  // the folder is marked, only the list lacks it
        }
    }

    void NoteShortOfMemory() { m_ranShort.store(true, std::memory_order_relaxed); }

    void List(Node* node, ThreadScratch& scratch)
    {
        DirectoryReader reader(node->fd, scratch.buffer.get(), kListingBufferSize);
        FileBatch batch;
        try {
            scratch.summary.AddFolder(node->id, node->parent ? node->parent->id : 0,
                                      node->pathHash);
            ListEntries(node, reader, batch, scratch);
            scratch.summary.EndFolder(node->id);
        } catch (const std::bad_alloc&) {
            NoteUnreadable(node, ENOMEM);  // what was found so far still counts
            try {
                scratch.summary.EndFolder(node->id);
            } catch (const std::bad_alloc&) {
            }
        }
        if (reader.Failed()) NoteUnreadable(node, errno);
        Publish(node, batch);
        Push(SortedForDepth(scratch.found));
    }

    void ListEntries(Node* node, DirectoryReader& reader, FileBatch& batch, ThreadScratch& scratch)
    {
        DirectoryEntry entry;
        bool stopped = false;
        while (!(stopped = Stopped()) && reader.Next(entry)) {
            // "." is the folder itself on this system: its time is the folder's own entry's.
            if (IsDotOrDotDot(entry.name)) continue;
            struct stat st;
            uint64_t mount;
            if (StatEntryAt(node->fd, entry.name, entry.type, st, mount) != 0) {
                // Listed but not searchable: nothing in it can be counted.
                if (errno != EACCES) continue;
                NoteUnreadable(node, EACCES);
                break;
            }
            if (S_ISDIR(st.st_mode))
                AddSubfolder(node, entry.name, st, mount, scratch);
            else
                AddFile(node, entry.name, st, batch, scratch);
            if (reader.BatchEnded()) {
                Publish(node, batch);
                Push(SortedForDepth(scratch.found));
            }
        }
        if (stopped) node->cut.store(true, std::memory_order_relaxed);
    }

    // Folders without subfolders (a link count of 2 on file systems that count them) on top
    // of the stack: walked first, they let their parent close before the walk goes deeper.
    static std::vector<Node*>& SortedForDepth(std::vector<Node*>& nodes)
    {
        std::partition(nodes.begin(), nodes.end(), [](const Node* n) { return n->links != 2; });
        return nodes;
    }

    void AddSubfolder(Node* parent, const char* name, const struct stat& st, uint64_t statMount,
                      ThreadScratch& scratch)
    {
        if (name[0] == '.' && !m_options.includeDotFolders) return;
        if (const Node* same = FindAncestor(parent, st.st_dev, st.st_ino)) {
            // A bind mount of an ancestor: entering it would count that subtree again, or
            // without end.
            m_session.AddLoop(PathOf(parent) + name + "/", PathOf(same));
            return;
        }
        const uint64_t mount = m_mounts->MountOf(statMount, parent->mount, name,
                                                 [&] { return PathOf(parent) + name; });
        // Another file system, or another mount of this one: not entered unless crossing.
        if (MountBoundaries::Differs(st.st_dev, mount, parent->device, parent->mount) &&
            !m_mounts->Enters(mount, st.st_dev, st.st_ino))
            return;
        if (m_options.skip && SkipByPattern(parent, name, scratch)) return;
        // Allocations first: when memory runs out, nothing of the child stays behind.
        auto child = std::make_unique<Node>();
        child->parent = parent;
        child->device = st.st_dev;
        child->mount = mount;
        child->inode = st.st_ino;
        child->links = st.st_nlink;
        child->inodeMask = parent->inodeMask | InodeBit(st.st_ino);
        child->id = m_nextId.fetch_add(1, std::memory_order_relaxed);
        child->pathHash = FolderStatsTable::HashChildPath(parent->pathHash, name);
        child->record = std::make_shared<FolderStats>();
        child->record->FoldNewest(FileTimeFromTimespec(st.st_mtim));
        scratch.found.push_back(child.get());
        try {
            m_session.m_folderStats.SetChild(parent->record, name, child->record);
        } catch (const std::bad_alloc&) {
            scratch.found.pop_back();
            throw;
        }
        parent->unopened.fetch_add(1, std::memory_order_relaxed);
        parent->pending.fetch_add(1, std::memory_order_relaxed);
        child.release();
    }

    static const Node* FindAncestor(const Node* node, dev_t device, ino_t inode)
    {
        if (!(node->inodeMask & InodeBit(inode))) return nullptr;
        for (; node; node = node->parent)
            if (node->inode == inode && node->device == device) return node;
        return nullptr;
    }

    // A folder that a pattern matches gets a record that counts nothing and is not walked.
    bool SkipByPattern(Node* parent, const char* name, ThreadScratch& scratch)
    {
        std::string& path = scratch.path;
        if (m_options.skip->NeedsPaths()) path.assign(PathOf(parent)).append(name);
        const int match = m_options.skip->Match(name, path);
        if (match < 0) return false;
        auto record = std::make_shared<FolderStats>();
        record->Mark(FOLDER_SKIPPED, m_patternNumbers[static_cast<size_t>(match)]);
        record->state.store(SCAN_DONE, std::memory_order_relaxed);
        m_session.m_folderStats.SetChild(parent->record, name, std::move(record));
        return true;
    }

    void AddFile(const Node* node, const char* name, const struct stat& st, FileBatch& batch,
                 ThreadScratch& scratch)
    {
        if (m_options.countLinksOnce && st.st_nlink > 1 &&
            !m_links.FirstSighting(st.st_dev, st.st_ino))
            return;
        const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        const uint64_t allocated = m_options.actualAllocation
                                       ? BlocksToBytes(static_cast<uint64_t>(st.st_blocks))
                                       : RoundUpToClusters(size, m_clusterSize);
        batch.bytes = AddSizes(batch.bytes, size);
        batch.allocated = AddSizes(batch.allocated, allocated);
        batch.files += 1;
        const uint64_t time = TicksFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (time > batch.newest) batch.newest = time;
        scratch.summary.Count(name, S_ISREG(st.st_mode), size, allocated, FileTime::FromTicks(time),
                              IdentityOf(st), [&] { return PathOf(node) + name; });
    }

    void Publish(Node* node, FileBatch& batch)
    {
        if (batch.files == 0) return;
        const FolderTotals delta = batch.AsTotals();
        node->record->own.Add(delta);
        node->record->total.Add(delta);
        m_session.m_filesSeen.fetch_add(batch.files, std::memory_order_relaxed);
        MarkStatsChanged();
        batch = FileBatch();
    }

    void ReleaseOpenRef(Node* node)
    {
        if (node->openRefs.fetch_sub(1, std::memory_order_acq_rel) == 1 && node->fd >= 0) {
            m_fds.Close(node->fd);
            node->fd = -1;
        }
    }

    // One part of `node` is done; when it was the last, the subtree rolls into its parent.
    void FinishOne(Node* node)
    {
        while (node && node->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Node* parent = node->parent;
            const bool cut = node->cut.load(std::memory_order_relaxed);
            if (cut) node->record->Mark(FOLDER_CUT);
            if (parent) {
                if (cut) parent->cut.store(true, std::memory_order_relaxed);
                node->record->state.store(SCAN_DONE, std::memory_order_relaxed);
                parent->record->total.Add(node->record->total.Snapshot());
                MarkStatsChanged();
            } else {
                std::lock_guard guard(m_lock);
                m_finished = true;
                m_wake.notify_all();
            }
            delete node;
            node = parent;
        }
    }

    ScanSession& m_session;
    const uint32_t m_clusterSize;
    const ScanOptions& m_options;
    std::string m_rootPath;
    static constexpr int kNotEntered = -2;  // Open's answer for a folder it leaves alone
    std::optional<MountBoundaries> m_mounts;       // made when the root is open
    std::vector<uint32_t> m_patternNumbers;        // the session's number of each skip pattern
    LinkSet m_links;
    std::shared_ptr<RunningFileSummary> m_summary;

    static constexpr auto kMaxDescriptorWait = std::chrono::seconds(60);
    WalkDescriptors m_fds;                  // every folder the walk opens
    std::atomic<int64_t> m_retainLimit{0};  // folders that may stay open for their children
    std::mutex m_retainLock;                // guards the retained list and its count
    Node* m_oldestRetained = nullptr;
    Node* m_newestRetained = nullptr;
    int64_t m_retained = 0;
    std::atomic<unsigned> m_started{0};  // threads that got what they need to walk
    std::atomic<bool> m_ranShort{false};
    std::atomic<uint32_t> m_nextId{1};  // the root is 0

    std::mutex m_lock;
    std::condition_variable m_wake;
    Node* m_top = nullptr;  // folders found and not yet walked, walked last-found first
    unsigned m_idle = 0;
    bool m_finished = false;
};

}  // namespace

bool ScanFolder(const std::string& path, uint32_t clusterSize, ScanSession& session,
                const FolderStatsRef& record, const ScanOptions& options)
{
    try {
        Walk walk(session, clusterSize, options);
        const bool walked = walk.Run(path, record);
        if (const uint64_t limit = walk.StarvedLimit()) session.m_descriptorsShort.store(limit);
        if (walked && !walk.RanShort()) return true;
        session.m_memoryShortfalls.fetch_add(1);
        if (walked) return true;
    } catch (const std::bad_alloc&) {
        session.m_memoryShortfalls.fetch_add(1);
    }
    session.m_outOfMemory.store(true);
    return false;
}
