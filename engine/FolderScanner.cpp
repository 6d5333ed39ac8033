// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FolderScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/ClusterSize.h"
#include "engine/FileSummaryCollector.h"
#include "engine/HardLinkLedger.h"
#include "platform/fs/FolderWalk.h"

namespace {

// A folder while its subtree is being walked: the walk's part, and the record it fills.
struct Node : WalkFolder {
    FolderStatsRef record;  // placed in the table: it knows its name and its path
    uint32_t id = 0;        // the scan's number for it (parents' are smaller)
    uint64_t pathHash = 0;  // of its key, as the table hashes it
};

Node& AsNode(WalkFolder& folder)
{
    return static_cast<Node&>(folder);
}
const Node& AsNode(const WalkFolder& folder)
{
    return static_cast<const Node&>(folder);
}

// Sums of one batch of files, published to the record in one go.
struct FileBatch {
    uint64_t bytes = 0;
    uint64_t allocated = 0;
    uint32_t files = 0;
    uint64_t newest = 0;
    uint64_t oldBytes = 0;

    FolderTotals AsTotals() const
    {
        return {CInt64::FromBits(bytes), CInt64::FromBits(allocated), files,
                FileTime::FromTicks(newest), CInt64::FromBits(oldBytes)};
    }
};

// What each walking thread keeps for itself: its part of the file summary and the files of the
// batch it lists (on lines of its own: every file writes it).
struct alignas(64) ThreadScratch {
    explicit ThreadScratch(FileSummaryCollector& c) : summary(c) {}
    FileSummaryCollector& summary;
    FileBatch batch;
    uint64_t filesUnshown = 0;  // published to the records, not yet to the session's count
    // The subfolder named last (FolderNamed): its parent's path hash, its name and its own
    // path hash (which follows from the other two alone).
    bool named = false;
    uint64_t namedParentHash = 0;
    std::string namedName;
    uint64_t namedHash = 0;
};

WalkPolicy PolicyOf(const ScanOptions& options)
{
    WalkPolicy policy;
    policy.threads = std::max(options.threads, 1u);
    policy.includeDotFolders = options.includeDotFolders;
    policy.crossMounts = options.crossMounts;
    policy.skip = SkipRuleOf(options.skip);
    return policy;
}

// The scan's part of the walk: records in the session's table, totals, the file summary.
class Scan final : public FolderVisitor {
public:
    Scan(ScanSession& session, uint32_t clusterSize, const ScanOptions& options)
        : m_session(session),
          m_clusterSize(clusterSize),
          m_options(options),
          m_oldBefore(OldBefore(options.now)),
          m_summary(std::make_shared<RunningFileSummary>(
              std::max(options.threads, 1u), options.largestFiles, options.largestWindow)),
          m_scratch(std::max(options.threads, 1u)),
          m_walk(*this, PolicyOf(options))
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
        m_session.m_fileSummaries.BeginScan(path, m_summary);
        bool walked = false;
        try {
            walked = m_walk.Run(path, root.get());
        } catch (const std::bad_alloc&) {
            m_session.m_fileSummaries.EndScan(path);  // the scan's entry there always ends
            throw;
        }
        if (walked) root.release();  // freed when its subtree was done
        for (std::optional<ThreadScratch>& scratch : m_scratch)
            if (scratch) ShowFiles(*scratch);
        m_session.m_fileSummaries.EndScan(path);
        if (m_options.countLinksOnce) m_session.KeepLinks(path, m_links);
        return walked;
    }

    bool RanShort() const { return m_walk.RanShort(); }
    uint64_t StarvedLimit() const { return m_walk.StarvedLimit(); }

private:
    bool ThreadStarts(unsigned thread) override
    {
        m_scratch[thread].emplace(m_summary->Collector(thread));
        return true;
    }

    bool StopRequested() const override { return m_session.StopRequested(m_options.stopCount); }
    bool WaitAbandoned() const override { return m_session.StopRequested(); }

    const std::string& NameOf(const WalkFolder& folder) const override
    {
        return AsNode(folder).record->Name();
    }

    std::string PathOf(const WalkFolder& folder) const override
    {
        return folder.parent ? AsNode(folder).record->Path() : m_rootPath;
    }

    // The scan root's own entry gives its time unless the caller folded one in already.
    void TopStatus(WalkFolder& top, const struct stat& st) override
    {
        const FolderStatsRef& record = AsNode(top).record;
        if (record->total.NewestIsZero()) record->FoldNewest(FileTimeFromTimespec(st.st_mtim));
    }

    void TopOnKernelFileSystem(WalkFolder& top) override
    {
        AsNode(top).record->Mark(FOLDER_KERNEL_FS);
    }

    void BeforeListing(WalkFolder& folder) override
    {
        if (m_options.beforeListing) m_options.beforeListing(PathOf(folder));
    }

    void BeginListing(WalkFolder& folder, unsigned thread) override
    {
        const Node& node = AsNode(folder);
        m_scratch[thread]->summary.AddFolder(node.id, node.parent ? AsNode(*node.parent).id : 0,
                                             node.pathHash);
    }

    void EndListing(WalkFolder& folder, unsigned thread) override
    {
        ThreadScratch& scratch = *m_scratch[thread];
        try {
            scratch.summary.EndFolder(AsNode(folder).id);
        } catch (const std::bad_alloc&) {
        }
        Publish(AsNode(folder), scratch);
    }

    void BatchEnded(WalkFolder& folder, unsigned thread) override
    {
        Publish(AsNode(folder), *m_scratch[thread]);
    }

    // Their new table entries make the charts' scales stale (once per batch rather than per
    // folder: the counter is shared).
    void FoldersFound() override { m_session.MarkLayoutsStale(); }

    // The table's slot for the child is fetched while its status is read: storing the record
    // then seldom waits for memory.
    void FolderNamed(WalkFolder& folder, const char* name, unsigned thread) override
    {
        ThreadScratch& scratch = *m_scratch[thread];
        scratch.named = false;
        try {
            scratch.namedName.assign(name);
        } catch (const std::bad_alloc&) {
            return;  // only a hint: hashed again
        }
        scratch.namedParentHash = AsNode(folder).pathHash;
        scratch.namedHash = FolderStatsTable::HashChildPath(scratch.namedParentHash, name);
        scratch.named = true;
        m_session.m_folderStats.Prefetch(scratch.namedHash);
    }

    // Allocations first: when memory runs out, nothing of the child stays behind.
    WalkFolder* Subfolder(WalkFolder& folder, const char* name, const struct stat& st,
                          unsigned thread) override
    {
        const Node& parent = AsNode(folder);
        ThreadScratch& scratch = *m_scratch[thread];
        auto child = std::make_unique<Node>();
        child->id = m_nextId.fetch_add(1, std::memory_order_relaxed);
        const bool named = scratch.named && scratch.namedParentHash == parent.pathHash &&
                           scratch.namedName == name;
        child->pathHash =
            named ? scratch.namedHash : FolderStatsTable::HashChildPath(parent.pathHash, name);
        child->record = std::make_shared<FolderStats>();
        child->record->FoldNewest(FileTimeFromTimespec(st.st_mtim));
        m_session.m_folderStats.SetChild(parent.record, name, child->record, child->pathHash);
        return child.release();
    }

    // A folder that a pattern matches gets a record that counts nothing and is not walked.
    void Skipped(WalkFolder& folder, const char* name, const struct stat&, int pattern) override
    {
        auto record = std::make_shared<FolderStats>();
        record->Mark(FOLDER_SKIPPED, m_patternNumbers[static_cast<size_t>(pattern)]);
        record->state.store(SCAN_DONE, std::memory_order_relaxed);
        m_session.m_folderStats.SetChild(AsNode(folder).record, name, record);
        if (m_options.finished)
            m_options.finished->Finished(m_nextId.fetch_add(1, std::memory_order_relaxed),
                                         AsNode(folder).id, record);
    }

    // A bind mount of an ancestor: noted, no record.
    void Loop(WalkFolder& folder, const char* name, const struct stat&,
              const WalkFolder& ancestor) override
    {
        m_session.AddLoop(PathOf(folder) + name + "/", PathOf(ancestor));
    }

    // Folders on other file systems get no record.
    void OtherMount(WalkFolder&, const char*, const struct stat&) override {}

    void Unreadable(WalkFolder& folder, int error) override
    {
        const FolderStatsRef& record = AsNode(folder).record;
        record->Mark(FOLDER_UNREADABLE, static_cast<uint32_t>(error));
        m_session.m_unreadableFolders.fetch_add(1, std::memory_order_relaxed);
        m_session.NoteUnreadable(PathOf(folder), error, record);
    }

    void File(WalkFolder& folder, const char* name, const struct stat& st, unsigned thread) override
    {
        if (m_options.countLinksOnce && st.st_nlink > 1 &&
            !m_links->Sighting({st.st_dev, st.st_ino}, AsNode(folder).record))
            return;
        ThreadScratch& scratch = *m_scratch[thread];
        FileBatch& batch = scratch.batch;
        const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        const uint64_t allocated = CountedAllocation(size, static_cast<uint64_t>(st.st_blocks),
                                                     m_options.actualAllocation, m_clusterSize);
        batch.bytes = AddSizes(batch.bytes, size);
        batch.allocated = AddSizes(batch.allocated, allocated);
        batch.files += 1;
        const uint64_t time = TicksFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (time > batch.newest) batch.newest = time;
        if (time < m_oldBefore) batch.oldBytes = AddSizes(batch.oldBytes, size);
        scratch.summary.CountOwner(st.st_uid, st.st_gid, size, allocated);
        scratch.summary.Count(name, S_ISREG(st.st_mode), size, allocated, FileTime::FromTicks(time),
                              IdentityOf(st), [&] { return PathOf(folder) + name; });
    }

    void Publish(Node& node, ThreadScratch& scratch)
    {
        FileBatch& batch = scratch.batch;
        if (batch.files == 0) return;
        const FolderTotals delta = batch.AsTotals();
        node.record->own.Add(delta);
        node.record->total.Add(delta);
        scratch.filesUnshown += batch.files;
        if (scratch.filesUnshown >= kFilesShownAtOnce) ShowFiles(scratch);
        MarkStatsChanged();
        batch = FileBatch();
    }

    // The session's count of files is for progress only, and every thread writes it: each adds
    // its files in steps of some thousands instead of at every folder, and the rest at the end.
    static constexpr uint64_t kFilesShownAtOnce = 4096;
    void ShowFiles(ThreadScratch& scratch)
    {
        m_session.m_filesSeen.fetch_add(scratch.filesUnshown, std::memory_order_relaxed);
        scratch.filesUnshown = 0;
    }

    // The subtree rolls into its parent.
    void SubtreeDone(WalkFolder& folder, bool cut) override
    {
        Node* node = &AsNode(folder);
        if (cut) node->record->Mark(FOLDER_CUT);
        const uint32_t parentId = node->parent ? AsNode(*node->parent).id : kNoFolderNumber;
        if (m_options.finished) m_options.finished->Finished(node->id, parentId, node->record);
        if (node->parent) {
            node->record->state.store(SCAN_DONE, std::memory_order_relaxed);
            AsNode(*node->parent).record->total.Add(node->record->total.Snapshot());
            MarkStatsChanged();
        }
        delete node;
    }

    // Files written before this (file-time ticks) count as old.
    static uint64_t OldBefore(FileTime now)
    {
        const uint64_t ticks = (now.IsZero() ? CurrentFileTime() : now).Ticks();
        constexpr uint64_t age = kOldAfterDays * kTicksPerDay;
        return ticks > age ? ticks - age : 0;
    }

    ScanSession& m_session;
    const uint32_t m_clusterSize;
    const ScanOptions& m_options;
    const uint64_t m_oldBefore;
    std::string m_rootPath;
    std::vector<uint32_t> m_patternNumbers;  // the session's number of each skip pattern
    std::shared_ptr<HardLinkLedger> m_links = std::make_shared<HardLinkLedger>();
    std::shared_ptr<RunningFileSummary> m_summary;
    std::vector<std::optional<ThreadScratch>> m_scratch;  // by thread
    // Every subfolder (walked or skipped) takes a number: away from what every file reads.
    alignas(64) std::atomic<uint32_t> m_nextId{1};  // the root is 0
    FolderWalk m_walk;
};

}  // namespace

bool ScanFolder(const std::string& path, uint32_t clusterSize, ScanSession& session,
                const FolderStatsRef& record, const ScanOptions& options)
{
    try {
        Scan walk(session, clusterSize, options);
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
