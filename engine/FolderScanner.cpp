#include "engine/FolderScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/ClusterSize.h"
#include "engine/FileSummaryCollector.h"
#include "platform/fs/DirectoryReader.h"
#include "platform/fs/Volumes.h"

namespace {

constexpr size_t kListingBufferSize = 64 * 1024;

// A folder while its subtree is being walked. Freed when its subtree is done.
struct Node {
    Node* parent = nullptr;
    FolderStatsRef record;  // placed in the table: it knows its name and its path
    dev_t device = 0;
    int fd = -1;
    // Its walk, or one below it, was stopped before it ended.
    std::atomic<bool> cut{false};
    // The folder's own listing, plus each child not yet opened: the descriptor closes at 0.
    std::atomic<uint32_t> openRefs{1};
    // The folder's own listing, plus each child not yet done: the subtree is done at 0.
    std::atomic<uint32_t> pending{1};
};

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
    std::unique_ptr<char[]> buffer{new char[kListingBufferSize]};
    std::vector<Node*> found;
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
        if (options.crossMounts) m_pseudoDevices = KernelPseudoDevices();
        if (options.skip)
            for (const std::string& p : options.skip->Patterns())
                m_patternNumbers.push_back(session.NumberPattern(p));
    }

    void Run(const std::string& path, const FolderStatsRef& record)
    {
        auto* root = new Node;
        root->record = record;
        m_rootPath = path;
        m_stack.push_back(root);
        m_session.m_fileSummaries.BeginScan(path, m_summary);
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < m_options.threads; ++i) {
            try {
                helpers.emplace_back([this, i] { Work(i); });
            } catch (const std::system_error&) {
                break;  // fewer threads, same result
            }
        }
        Work(0);
        for (std::thread& t : helpers) t.join();
        m_session.m_fileSummaries.EndScan(path);
    }

private:
    void Work(unsigned thread)
    {
        ThreadScratch scratch(m_summary->Collector(thread));
        while (Node* node = Pop()) Process(node, scratch);
    }

    Node* Pop()
    {
        std::unique_lock guard(m_lock);
        ++m_idle;
        m_wake.wait(guard, [this] { return !m_stack.empty() || m_finished; });
        --m_idle;
        if (m_stack.empty()) return nullptr;
        Node* node = m_stack.back();
        m_stack.pop_back();
        return node;
    }

    // Hands the folders found in one batch to the walking threads; their new table entries make
    // the charts' scales stale (once per batch rather than per folder: the counter is shared).
    void Push(std::vector<Node*>& nodes)
    {
        if (nodes.empty()) return;
        m_session.MarkLayoutsStale();
        std::lock_guard guard(m_lock);
        m_stack.insert(m_stack.end(), nodes.begin(), nodes.end());
        if (m_idle) nodes.size() > 1 ? m_wake.notify_all() : m_wake.notify_one();
        nodes.clear();
    }

    bool Stopped() const { return m_session.StopRequested(m_options.stopCount); }

    void Process(Node* node, ThreadScratch& scratch)
    {
        if (!Stopped()) {
            if (m_options.beforeListing) m_options.beforeListing(PathOf(node));
            node->fd = Open(node);
            if (node->fd >= 0)
                List(node, scratch);
            else if (node->fd == kNotEntered)
                node->fd = -1;
            else
                NoteUnreadable(node, errno);
        } else {
            node->cut.store(true, std::memory_order_relaxed);
        }
        if (node->parent) ReleaseOpenRef(node->parent);
        ReleaseOpenRef(node);
        FinishOne(node);
    }

    std::string PathOf(const Node* node) const
    {
        return node->parent ? node->record->Path() : m_rootPath;
    }

    int Open(Node* node)
    {
        if (!node->parent) return OpenRoot(node);
        // Relative to the parent's open folder: no path length limit, and without a final
        // "/" so that a folder replaced by a link since it was listed is not followed.
        return OpenFolderAt(node->parent->fd, node->record->Name().c_str());
    }

    int OpenRoot(Node* root)
    {
        // The scan root's own entry gives its time unless the caller folded one in already.
        struct stat st {};
        if (root->record->total.NewestIsZero() && lstat(m_rootPath.c_str(), &st) == 0)
            root->record->FoldNewest(FileTimeFromTimespec(st.st_mtim));
        const int fd = OpenFolderAt(AT_FDCWD, m_rootPath.c_str());
        if (fd >= 0 && fstat(fd, &st) == 0) root->device = st.st_dev;
        if (fd >= 0 && OnKernelFileSystem(fd, st.st_dev)) {
            close(fd);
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
        return m_pseudoDevices.count(device) != 0;
    }

    void NoteUnreadable(Node* node, int error)
    {
        node->record->Mark(FOLDER_UNREADABLE, static_cast<uint32_t>(error));
        m_session.m_unreadableFolders.fetch_add(1, std::memory_order_relaxed);
        m_session.NoteUnreadable(PathOf(node), error, node->record);
    }

    void List(Node* node, ThreadScratch& scratch)
    {
        DirectoryReader reader(node->fd, scratch.buffer.get(), kListingBufferSize);
        FileBatch batch;
        DirectoryEntry entry;
        bool stopped = false;
        while (!(stopped = Stopped()) && reader.Next(entry)) {
            // "." is the folder itself on this system: its time is the folder's own entry's.
            if (IsDotOrDotDot(entry.name)) continue;
            struct stat st;
            if (fstatat(node->fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Listed but not searchable: nothing in it can be counted.
                if (errno != EACCES) continue;
                NoteUnreadable(node, EACCES);
                break;
            }
            if (S_ISDIR(st.st_mode))
                AddSubfolder(node, entry.name, st, scratch);
            else
                AddFile(node, entry.name, st, batch, scratch);
            if (reader.BatchEnded()) {
                Publish(node, batch);
                Push(scratch.found);
            }
        }
        if (reader.Failed()) NoteUnreadable(node, errno);
        if (stopped) node->cut.store(true, std::memory_order_relaxed);
        Publish(node, batch);
        Push(scratch.found);
    }

    void AddSubfolder(Node* parent, const char* name, const struct stat& st,
                      ThreadScratch& scratch)
    {
        if (name[0] == '.' && !m_options.includeDotFolders) return;
        if (st.st_dev != parent->device && !EntersFileSystem(st.st_dev)) return;
        if (m_options.skip && SkipByPattern(parent, name, scratch)) return;
        auto* child = new Node;
        child->parent = parent;
        child->device = st.st_dev;
        child->record = std::make_shared<FolderStats>();
        child->record->FoldNewest(FileTimeFromTimespec(st.st_mtim));
        parent->openRefs.fetch_add(1, std::memory_order_relaxed);
        parent->pending.fetch_add(1, std::memory_order_relaxed);
        m_session.m_folderStats.SetChild(parent->record, name, child->record);
        scratch.found.push_back(child);
    }

    // Another file system below a folder: entered only when crossing, and never a kernel one.
    bool EntersFileSystem(dev_t device) const
    {
        return m_options.crossMounts && m_pseudoDevices.count(device) == 0;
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
                                       ? static_cast<uint64_t>(st.st_blocks) * 512
                                       : RoundUpToClusters(size, m_clusterSize);
        batch.bytes += size;
        batch.allocated += allocated;
        batch.files += 1;
        const uint64_t time = TicksFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (time > batch.newest) batch.newest = time;
        scratch.summary.Count(name, S_ISREG(st.st_mode), size, allocated, FileTime::FromTicks(time),
                              [&] { return PathOf(node) + name; });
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

    static void ReleaseOpenRef(Node* node)
    {
        if (node->openRefs.fetch_sub(1, std::memory_order_acq_rel) == 1 && node->fd >= 0) {
            close(node->fd);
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
    std::unordered_set<uint64_t> m_pseudoDevices;  // when crossing file systems
    std::vector<uint32_t> m_patternNumbers;        // the session's number of each skip pattern
    LinkSet m_links;
    std::shared_ptr<RunningFileSummary> m_summary;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Node*> m_stack;  // folders found and not yet walked, walked last-found first
    unsigned m_idle = 0;
    bool m_finished = false;
};

}  // namespace

void ScanFolder(const std::string& path, uint32_t clusterSize, ScanSession& session,
                const FolderStatsRef& record, const ScanOptions& options)
{
    Walk walk(session, clusterSize, options);
    walk.Run(path, record);
}
