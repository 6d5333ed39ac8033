// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/LiveUpdates.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "engine/ClusterSize.h"
#include "engine/FileSummaryCollector.h"
#include "engine/FileTime.h"
#include "engine/ScanFlags.h"
#include "platform/fs/FolderWalk.h"

namespace {

bool IsBelowOrAt(const std::string& path, const std::string& top)
{
    return path.starts_with(top);  // keys end with "/": a prefix is a whole ancestor
}

// The parent's key of a folder key ("/a/b/" -> "/a/"), and the folder's name in it.
std::pair<std::string, std::string> SplitKey(const std::string& path)
{
    const size_t slash = path.rfind('/', path.size() - 2);
    if (path.size() < 2 || slash == std::string::npos) return {};
    return {path.substr(0, slash + 1), path.substr(slash + 1, path.size() - slash - 2)};
}

// The keys of a sorted map or set at or below `from` taken to `to` (what they hold stays).
template <class Sorted>
void MoveKeys(Sorted& keyed, const std::string& from, const std::string& to)
{
    std::vector<typename Sorted::node_type> nodes;
    for (auto it = keyed.lower_bound(from); it != keyed.end();) {
        const std::string* key;
        if constexpr (requires { it->first; })
            key = &it->first;
        else
            key = &*it;
        if (!IsBelowOrAt(*key, from)) break;  // sorted: those below `from` follow it
        nodes.push_back(keyed.extract(it++));
    }
    for (auto& node : nodes) {
        std::string* key;
        if constexpr (requires { node.key(); })
            key = &node.key();
        else
            key = &node.value();
        *key = to + key->substr(from.size());
        keyed.insert(std::move(node));
    }
}

// Erases the entries of an ordered container keyed by folder keys that lie at or below `path`:
// they sort together, from `path` on.
const std::string& KeyOf(const std::string& key)
{
    return key;
}
template <typename Value>
const std::string& KeyOf(const std::pair<const std::string, Value>& entry)
{
    return entry.first;
}

template <typename Ordered>
void EraseAtOrBelow(Ordered& keyed, const std::string& path)
{
    const auto begin = keyed.lower_bound(path);
    auto end = begin;
    while (end != keyed.end() && IsBelowOrAt(KeyOf(*end), path)) ++end;
    keyed.erase(begin, end);
}

// True when `path` or one of its ancestors is a key of `keyed`: each "/" ends one of them.
// The key of `keyed` that is `path` or one of its ancestors (each "/" ends one), or null.
// `keyed` compares with std::less<>, so that no key is made to look one up.
template <typename Ordered>
const std::string* KeyAtOrAbove(const Ordered& keyed, const std::string& path)
{
    if (keyed.empty()) return nullptr;
    const std::string_view whole(path);
    for (size_t i = whole.find('/'); i != std::string_view::npos; i = whole.find('/', i + 1))
        if (const auto found = keyed.find(whole.substr(0, i + 1)); found != keyed.end())
            return &KeyOf(*found);
    return nullptr;
}

// A file with several links, counted only once the ledger says where.
struct LinkedFile {
    HardLinkLedger::Seen seen;
    uint64_t size = 0;
    uint64_t allocated = 0;
    bool old = false;
    std::string name;
    struct stat st;
};

// One folder's own entries, through the shared walk told to list the top only.
class OwnFiles final : public FolderVisitor {
public:
    explicit OwnFiles(OwnListing& out)
        : m_out(out), m_summary(out.job.rules.largestFiles, out.job.rules.largestWindow)
    {
    }

    std::vector<LinkedFile> linked;

private:
    bool ThreadStarts(unsigned) override { return true; }
    bool StopRequested() const override { return false; }
    bool WaitAbandoned() const override { return false; }
    const std::string& NameOf(const WalkFolder&) const override { return m_out.job.path; }
    std::string PathOf(const WalkFolder&) const override { return m_out.job.path; }
    void TopStatus(WalkFolder&, const struct stat& st) override
    {
        FoldNewest(m_out.own.newest, FileTimeFromTimespec(st.st_mtim));
    }
    void TopOnKernelFileSystem(WalkFolder&) override {}
    void BeforeListing(WalkFolder&) override {}
    void BeginListing(WalkFolder&, unsigned) override {}
    void EndListing(WalkFolder&, unsigned) override {}
    void BatchEnded(WalkFolder&, unsigned) override {}
    void FoldersFound() override {}
    WalkFolder* Subfolder(WalkFolder&, const char*, const struct stat&, unsigned) override
    {
        return nullptr;  // never asked: the walk lists the top only
    }
    void Skipped(WalkFolder&, const char* name, const struct stat&, int pattern) override
    {
        if (pattern == WalkPolicy::kTopOnly)
            m_out.subfolders.emplace_back(name);
        else
            m_out.skipped.emplace_back(name, pattern);
    }
    void Loop(WalkFolder&, const char*, const struct stat&, const WalkFolder&) override {}
    void OtherMount(WalkFolder&, const char*, const struct stat&) override {}
    void Unreadable(WalkFolder&, int error) override { m_out.error = error; }
    void SubtreeDone(WalkFolder& folder, bool) override { delete &folder; }

    // The scanner's count of a file (FolderScanner.cpp), files with several links left to the
    // ledger.
    void File(WalkFolder&, const char* name, const struct stat& st, unsigned) override
    {
        const RelistJob& job = m_out.job;
        const LiveRules& rules = job.rules;
        const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        const uint64_t allocated = CountedAllocation(size, static_cast<uint64_t>(st.st_blocks),
                                                     rules.actualAllocation, rules.clusterSize);
        const FileTime written = FileTimeFromTimespec(st.st_mtim);
        FoldNewest(m_out.own.newest, written);
        // Old as the scan measured it: against the time watching began, its scan's end.
        const bool old = IsOldAt(written, job.watchedSince);
        if (rules.countLinksOnce && st.st_nlink > 1 && job.links) {
            const bool older = written.Ticks() < job.watchedSince.Ticks();
            const bool newName = older && job.arrived.contains(name);
            linked.push_back({{{st.st_dev, st.st_ino}, newName}, size, allocated, old, name, st});
            return;
        }
        Count(name, st, size, allocated, old);
    }

public:
    // One file counted, in the totals and in the summary as the scanner counts it.
    void Count(const char* name, const struct stat& st, uint64_t size, uint64_t allocated, bool old)
    {
        m_summary.CountOwner(st.st_uid, st.st_gid, size, allocated);
        m_summary.Count(name, S_ISREG(st.st_mode), size, allocated,
                        FileTimeFromTimespec(st.st_mtim), IdentityOf(st),
                        [&] { return m_out.job.path + name; });
        if (old) m_out.own.oldBytes = m_out.own.oldBytes + CInt64::FromBits(size);
        m_out.own.bytes = m_out.own.bytes + CInt64::FromBits(size);
        m_out.own.allocated = m_out.own.allocated + CInt64::FromBits(allocated);
        m_out.own.files += 1;
    }
    FileSummary TakeSummary() { return m_summary.Take(); }

private:
    OwnListing& m_out;
    FileSummaryCollector m_summary;
};

}  // namespace

OwnListing ListOwnFiles(RelistJob job)
{
    OwnListing out;
    out.job = std::move(job);
    OwnFiles visitor(out);
    WalkPolicy policy;
    policy.includeDotFolders = out.job.rules.includeDotFolders;
    policy.crossMounts = out.job.rules.crossMounts;
    policy.skip = SkipRuleOf(out.job.rules.skip);
    policy.listTopOnly = true;
    FolderWalk walk(visitor, policy);
    auto* top = new WalkFolder();
    if (!walk.Run(out.job.path, top)) {
        delete top;
        out.error = ENOMEM;
        return out;
    }
    if (out.job.links && !visitor.linked.empty()) {
        std::vector<HardLinkLedger::Seen> keys;
        for (const LinkedFile& file : visitor.linked) keys.push_back(file.seen);
        std::vector<bool> counts;
        out.job.links->Relisted(out.job.record, keys, counts, out.relinked);
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i]) {
                const LinkedFile& file = visitor.linked[i];
                visitor.Count(file.name.c_str(), file.st, file.size, file.allocated, file.old);
            }
    } else if (out.job.links) {
        std::vector<bool> counts;
        out.job.links->Relisted(out.job.record, {}, counts, out.relinked);
    }
    out.files = visitor.TakeSummary();
    return out;
}

LiveUpdates::LiveUpdates(StatisticsDocument& doc, WatcherFactory makeWatcher,
                         WatcherFactory makeFallback)
    : m_doc(doc), m_makeWatcher(std::move(makeWatcher)), m_makeFallback(std::move(makeFallback))
{
}

LiveUpdates::~LiveUpdates() = default;

const LiveUpdates::Top* LiveUpdates::TopOf(const std::string& path) const
{
    const Top* nearest = nullptr;
    for (const Top& top : m_tops)
        if (IsBelowOrAt(path, top.path) && (!nearest || top.path.size() > nearest->path.size()))
            nearest = &top;
    return nearest;
}

ChangeWatcher* LiveUpdates::WatcherFor(const std::string& top)
{
    if (m_watchers.empty()) {
        auto primary = m_makeWatcher ? m_makeWatcher() : nullptr;
        if (!primary && m_makeFallback) primary = m_makeFallback();
        if (!primary) return nullptr;
        m_watchers.push_back(std::move(primary));
    }
    ChangeWatcher* primary = m_watchers.front().get();
    if (!primary->CoversSubtrees()) return primary;
    if (primary->Watch(top) == WatchOutcome::Watched) return primary;
    // The file system refuses a mark (network, FUSE): inotify may still watch it.
    if (m_watchers.size() < 2) {
        auto fallback = m_makeFallback ? m_makeFallback() : nullptr;
        if (!fallback) return nullptr;
        m_watchers.push_back(std::move(fallback));
    }
    return m_watchers[1].get();
}

void LiveUpdates::WatchScanned(const std::string& top, const LiveRules& rules)
{
    if (BeginWatching(top, rules)) WatchFolders({top});
}

bool LiveUpdates::BeginWatching(const std::string& top, const LiveRules& rules)
{
    if (!TopOf(top)) {
        // A watch on a network file system would hear this computer's changes only, and the
        // totals would look live while they are not: its folders are left to Refresh.
        MountReach reach = m_reachOf ? m_reachOf(top) : MountReach{};
        if (reach.reach != WatchReach::Everything) {
            const bool known = std::any_of(m_unheard.begin(), m_unheard.end(), [&](const auto& m) {
                return m.mountPoint == reach.mountPoint && m.type == reach.type;
            });
            if (!known) m_unheard.push_back(reach);
        }
        if (reach.reach == WatchReach::Nothing) {
            // Marked for the tree's tip, counted apart from the folders a budget leaves out.
            if (FolderStatsRef record = m_doc.FindFolderStats(top)) {
                record->Mark(FOLDER_UNWATCHED);
                m_unheardTops.insert(top);
            }
            return false;
        }
        ChangeWatcher* watcher = WatcherFor(top);
        if (!watcher) {
            SetUnwatched(top, true);
            return false;
        }
        m_tops.push_back({top, rules, watcher, CurrentFileTime()});
    }
    return WatchesPerFolder({top});
}

bool LiveUpdates::WatchesPerFolder(const std::vector<std::string>& tops) const
{
    // A mark on the file system already watches every folder below a top: nothing to visit.
    return std::any_of(tops.begin(), tops.end(), [&](const std::string& path) {
        const Top* top = TopOf(path);
        return top && !top->watcher->CoversSubtrees();
    });
}

std::vector<std::string> LiveUpdates::FoldersToWatch(const FolderStatsTable& table,
                                                     const std::vector<std::string>& tops)
{
    // A record is below a top when the top's record is among its parents: pointers compared,
    // so that only the paths kept are made (a scan that ends below a large tree visits the
    // whole table on the user-interface thread). A top without a record is compared by path.
    std::vector<const FolderStats*> topRecords;
    std::vector<std::string> byPath;
    for (const std::string& top : tops) {
        if (FolderStatsRef record = table.Find(top))
            topRecords.push_back(record.get());
        else
            byPath.push_back(top);
    }
    // Skipped folders excepted; paths first, so that no system call runs under the table's
    // locks.
    std::vector<std::string> folders;
    table.VisitRecords([&](const FolderStatsRef& record) {
        if (!record || (record->Marks() & FOLDER_SKIPPED)) return;
        bool below = false;
        for (const FolderStats* at = record.get(); at; at = at->Parent().get()) {
            // Left behind below one the table let go of (a folder removed or scanned again,
            // whose subfolders that vanished keep their records until a new session).
            if (at->IsDetached()) return;
            below =
                below || std::find(topRecords.begin(), topRecords.end(), at) != topRecords.end();
        }
        if (!below && byPath.empty()) return;
        std::string path = record->Path();
        if (below || std::any_of(byPath.begin(), byPath.end(),
                                 [&](const std::string& top) { return IsBelowOrAt(path, top); }))
            folders.push_back(std::move(path));
    });
    // Nearest the tops first: a budget too small leaves the deepest folders out.
    const auto depth = [](const std::string& p) { return std::count(p.begin(), p.end(), '/'); };
    std::sort(folders.begin(), folders.end(), [&](const std::string& x, const std::string& y) {
        const auto dx = depth(x), dy = depth(y);
        return dx != dy ? dx < dy : x < y;
    });
    return folders;
}

void LiveUpdates::WatchSome(const std::vector<std::string>& folders, size_t from, size_t count)
{
    const size_t end = from + std::min(count, folders.size() - std::min(from, folders.size()));
    for (size_t i = from; i < end; ++i) {
        const std::string& folder = folders[i];
        const Top* top = TopOf(folder);
        if (!top || !m_doc.FindFolderStats(folder)) continue;
        SetUnwatched(folder, !top->watcher->CoversSubtrees() &&
                                 top->watcher->Watch(folder) != WatchOutcome::Watched);
    }
}

void LiveUpdates::WatchFolders(const std::vector<std::string>& tops)
{
    if (!WatchesPerFolder(tops)) return;
    const std::vector<std::string> folders = FoldersToWatch(m_doc.Session()->m_folderStats, tops);
    WatchSome(folders, 0, folders.size());
}

void LiveUpdates::WatchTopsAgain(const std::vector<std::string>& ended)
{
    // A mark covers a top only while it stands: one lost (deleted and made again, replaced,
    // unmounted and mounted again) and scanned again is watched afresh. Folder by folder
    // watches are taken by WatchFolders.
    for (const Top& top : m_tops) {
        if (!top.watcher->CoversSubtrees() ||
            std::find(ended.begin(), ended.end(), top.path) == ended.end())
            continue;
        SetUnwatched(top.path, top.watcher->Watch(top.path) != WatchOutcome::Watched);
    }
}

void LiveUpdates::SetUnwatched(const std::string& path, bool unwatched)
{
    if (unwatched ? !m_unwatched.insert(path).second : m_unwatched.erase(path) == 0) return;
    if (FolderStatsRef record = m_doc.FindFolderStats(path)) {
        if (unwatched)
            record->Mark(FOLDER_UNWATCHED);
        else
            record->Unmark(FOLDER_UNWATCHED);
    }
}

void LiveUpdates::StopWatching()
{
    m_wanted.clear();
    m_dropping.clear();
    for (const std::string& path : std::set<std::string>(m_unwatched)) SetUnwatched(path, false);
    m_tops.clear();
    m_watchers.clear();
    m_unwatched.clear();
    m_unheard.clear();
    for (const std::string& top : m_unheardTops)
        if (FolderStatsRef record = m_doc.FindFolderStats(top)) record->Unmark(FOLDER_UNWATCHED);
    m_unheardTops.clear();
    m_marked.clear();
    m_listedAt.clear();
}

std::string LiveUpdates::Mechanism() const
{
    return m_tops.empty() ? std::string() : std::string(m_tops.front().watcher->Mechanism());
}

bool LiveUpdates::Collect(std::chrono::steady_clock::time_point deadline)
{
    m_collecting = true;
    m_movedWhileCollecting = false;
    bool more = false;
    for (const auto& watcher : m_watchers)
        more = watcher->DrainUntil([this](const FolderChange& change) { Deliver(change); },
                                   deadline) ||
               more;
    m_collecting = false;
    std::vector<FolderChange> unplaced = std::move(m_unplaced);
    m_unplaced.clear();
    if (m_movedWhileCollecting)
        for (const FolderChange& change : unplaced) Deliver(change);
    return more;
}

void LiveUpdates::Mark(const std::string& path)
{
    m_marked[path];
}

void LiveUpdates::Deliver(const FolderChange& change)
{
    switch (change.kind) {
    case FolderChange::Kind::Changed: {
        // Folders without a record (dot folders left out, other file systems, what lies
        // below a skipped folder) and skipped ones count nothing: their changes neither.
        const FolderStatsRef record = m_doc.FindFolderStats(change.path);
        if (!TopOf(change.path) || (record && (record->Marks() & FOLDER_SKIPPED))) return;
        if (!record) {
            if (m_collecting && m_unplaced.size() < kMaxUnplaced) m_unplaced.push_back(change);
            return;
        }
        Marks& marks = m_marked[change.path];
        if (!change.gone.empty()) marks.gone.insert(change.gone);
        if (!change.arrived.empty() && !marks.manyArrived) {
            marks.arrived.insert(change.arrived);
            if (marks.arrived.size() > kMaxArrivedNames) {
                marks.arrived.clear();
                marks.manyArrived = true;
            }
        }
        return;
    }
    case FolderChange::Kind::Overflow: {
        ++m_overflows;
        std::vector<std::string> tops;
        for (const Top& top : m_tops)
            if (change.path.empty() || IsBelowOrAt(change.path, top.path)) tops.push_back(top.path);
        for (const std::string& top : tops) ScanAgain(top);
        return;
    }
    case FolderChange::Kind::Moved: {
        // When its record cannot follow, the parents' own changes (delivered as well) drop it
        // at one place and scan it at the other.
        if (MoveFolder(change.path, change.to)) {
            if (m_collecting) m_movedWhileCollecting = true;
            return;
        }
        // A record standing where it went is one it replaced: scanned again there.
        auto [parent, name] = SplitKey(change.to);
        if (!parent.empty() && m_doc.FindFolderStats(change.to) && m_doc.FindFolderStats(parent))
            m_marked[parent].gone.insert(name);
        return;
    }
    case FolderChange::Kind::Lost: {
        if (!TopOf(change.path)) return;
        const bool isTop = std::any_of(m_tops.begin(), m_tops.end(),
                                       [&](const Top& top) { return top.path == change.path; });
        if (isTop) {
            // Watches left below it follow folders that are no longer there (moved away with
            // it): the scan's end watches what stands there now.
            for (const auto& watcher : m_watchers) watcher->UnwatchBelow(change.path);
            ScanAgain(change.path);
            return;
        }
        // Deleted, moved away or unmounted: its parent's listing tells which.
        auto [parent, name] = SplitKey(change.path);
        if (!parent.empty() && m_doc.FindFolderStats(parent)) m_marked[parent].gone.insert(name);
        return;
    }
    }
}

bool LiveUpdates::MoveFolder(const std::string& from, const std::string& to)
{
    const Top* top = TopOf(from);
    if (!top || top != TopOf(to) || from == top->path) return false;
    // A top inside it keeps its path: the move is then a folder gone and one new.
    if (std::any_of(m_tops.begin(), m_tops.end(),
                    [&](const Top& t) { return IsBelowOrAt(t.path, from); }))
        return false;
    const FolderStatsRef record = m_doc.FindFolderStats(from);
    if (!record || !record->IsDone() || (record->Marks() & FOLDER_SKIPPED)) return false;
    // A scan filling either place counts what it finds there, before or after the move.
    for (const std::string& place : {from, to})
        if (RelatedScanPending(place) ||
            std::any_of(m_wanted.begin(), m_wanted.end(),
                        [&](const std::string& w) {
                            return IsBelowOrAt(w, place) || IsBelowOrAt(place, w);
                        }) ||
            !m_doc.ScansAboveOrBelow(place).empty())
            return false;
    // A folder renamed over an empty one replaced it: that one is gone (fanotify says nothing
    // else of it).
    if (m_doc.FindFolderStats(to)) {
        DropFolder(to);
        std::erase_if(m_unwatched, [&](const std::string& f) { return IsBelowOrAt(f, to); });
    }
    const std::vector<StatisticsDocument::MovedRecord> moved =
        m_doc.MoveFolderAndCorrect(from, to, m_mostKeptOnMove);
    if (moved.empty()) return false;
    std::vector<std::pair<std::string, std::string>> paths;
    std::unordered_map<const FolderStats*, FolderStatsRef> records;
    paths.reserve(moved.size());
    for (const StatisticsDocument::MovedRecord& r : moved) {
        paths.emplace_back(r.from, r.to);
        records.emplace(r.before.get(), r.after);
        m_movedSince[r.before.get()] = {r.before, r.to};
    }
    m_doc.Session()->MoveLinks(from, to, records);
    MoveKeys(m_marked, from, to);
    MoveKeys(m_listedAt, from, to);
    MoveKeys(m_unwatched, from, to);
    FileSummaryStore& summaries = m_doc.Session()->m_fileSummaries;
    if (!summaries.MoveFolder(from, to, paths)) {
        // Its files cannot follow in the summaries: they leave with the old place, and the
        // folder is scanned at the new one, as a new folder would be.
        summaries.RemoveFolder(from);
        ScanAgain(to);
    }
    m_doc.FolderMoved(from, to);
    MarkStatsChanged();
    return true;
}

void LiveUpdates::ScanAgain(const std::string& path)
{
    // One scan at a time in a subtree: a scan's ancestors count what it found once it has ended
    // (FinishScans), and a scan above or below one not yet counted would have them count the
    // same files twice. It waits for those to be counted.
    if (RelatedScanPending(path)) {
        m_wanted.insert(path);
        return;
    }
    FolderTotals before;
    if (FolderStatsRef record = m_doc.FindFolderStats(path)) before = record->total.Snapshot();
    // Marks below it wait for the scan, which lists them all again.
    EraseAtOrBelow(m_marked, path);
    m_doc.PrepareRescan(path);
    WorkerHandle handle = m_doc.StartScan(path, true);
    if (handle.IsValid()) m_scans.emplace(path, PendingScan{path, before, std::move(handle)});
}

bool LiveUpdates::ListingDue(const std::string& path, const FolderStats& record)
{
    const uint64_t files = record.own.Snapshot().files;
    const uint64_t every = (files + m_filesPerTick - 1) / std::max<uint32_t>(m_filesPerTick, 1);
    if (every <= 1) {
        m_listedAt.erase(path);
        return true;
    }
    const auto [at, first] = m_listedAt.try_emplace(path, m_ticks);
    if (first) return true;
    if (m_ticks - at->second < every) return false;
    at->second = m_ticks;
    return true;
}

std::vector<RelistJob> LiveUpdates::TakeDue(size_t limit,
                                            std::chrono::steady_clock::time_point deadline)
{
    ++m_ticks;
    m_movedSince.clear();  // every listing taken before has been applied
    std::vector<RelistJob> jobs;
    for (auto it = m_marked.begin(); it != m_marked.end() && jobs.size() < limit;) {
        if (!jobs.empty() && std::chrono::steady_clock::now() >= deadline) break;
        const std::string& path = it->first;
        if (const std::string* scan = PendingScanAbove(path)) {
            // Listed once the scan that fills it has ended, with every mark below that scan:
            // passed over together (thousands may wait below a large one).
            std::string past = *scan;
            past.back() = '/' + 1;  // the first key after those below the scan's
            it = m_marked.lower_bound(past);
            continue;
        }
        const Top* top = TopOf(path);
        // One that goes with a subfolder gone is never listed.
        FolderStatsRef record = UnderPendingDrop(path) ? nullptr : m_doc.FindFolderStats(path);
        if (top && record && !ListingDue(path, *record)) {
            ++it;  // listed at a later tick
            continue;
        }
        if (top && record) {
            RelistJob job{path,
                          std::move(record),
                          top->rules,
                          nullptr,
                          std::move(it->second.gone),
                          std::move(it->second.arrived),
                          it->second.manyArrived,
                          top->watchedSince};
            if (top->rules.countLinksOnce) {
                job.links = m_doc.Session()->LinksOf(path);
                if (!job.links) {
                    job.links = std::make_shared<HardLinkLedger>();
                    m_doc.Session()->KeepLinks(top->path, job.links);
                }
            }
            if (m_listed) m_listed(path);
            jobs.push_back(std::move(job));
        }
        it = m_marked.erase(it);
    }
    return jobs;
}

void LiveUpdates::Apply(const OwnListing& listing)
{
    const std::string& path = listing.job.path;
    const FolderStatsRef& record = listing.job.record;
    // Replaced or being filled by a scan since it was listed, or below a scan started since
    // (which counts it afresh): listed again once that scan is counted.
    if (UnderPendingDrop(path)) return;  // it goes with the subfolder gone
    if (m_doc.FindFolderStats(path) != record || !record->IsDone() || UnderPendingScan(path)) {
        if (m_doc.FindFolderStats(path)) Mark(path);
        const auto moved = m_movedSince.find(record.get());
        if (moved != m_movedSince.end() && moved->second.first.lock() == record &&
            m_doc.FindFolderStats(moved->second.second))
            Mark(moved->second.second);  // listed where it was: listed again where it is
        return;
    }
    if (listing.error || (record->Marks() & FOLDER_UNREADABLE)) {
        // What it holds can no longer be read: it becomes what a scan makes of it, marked
        // unreadable with nothing below it counted. One that could not be read and now can is
        // scanned as Start Folder Scan would, which clears its mark.
        ScanAgain(path);
        return;
    }
    const FolderTotals delta = ChangeBetween(record->own.Snapshot(), listing.own);
    record->own.Add(delta);
    record->total.Add(delta);
    m_doc.PropagateToAncestors(path, delta);
    m_doc.Session()->m_fileSummaries.ReplaceOwnFiles(path, listing.files,
                                                     listing.job.rules.largestFiles);
    ApplySubfolders(listing);
    for (const FolderStatsRef& other : listing.relinked)
        if (!other->IsDetached()) Mark(other->Path());
    m_doc.MarkChartLayoutsStale();
    MarkStatsChanged();
}

void LiveUpdates::ApplySubfolders(const OwnListing& listing)
{
    const std::string& path = listing.job.path;
    const std::unordered_set<std::string> present(listing.subfolders.begin(),
                                                  listing.subfolders.end());
    // Drops and scans are steps for later (StepPending): one listing may bring thousands.
    bool cameOrWent = false;  // the rows of its subfolders follow (their records come later)
    for (const std::string& name : listing.job.gone) {
        const std::string child = path + name + "/";
        if (!m_doc.FindFolderStats(child)) continue;
        if (present.contains(name)) {
            m_wanted.insert(child);  // another folder of the same name (or the same one back)
        } else {
            m_dropping.insert(child);
            cameOrWent = true;
        }
    }
    for (const std::string& name : listing.subfolders) {
        const std::string child = path + name + "/";
        if (m_doc.FindFolderStats(child)) continue;
        m_wanted.insert(child);  // a new subfolder
        cameOrWent = true;
    }
    for (const auto& [name, pattern] : listing.skipped) {
        const std::string child = path + name + "/";
        if (m_doc.FindFolderStats(child) || !listing.job.rules.skip) continue;
        auto skipped = std::make_shared<FolderStats>();
        const std::string& text = listing.job.rules.skip->Patterns()[static_cast<size_t>(pattern)];
        skipped->Mark(FOLDER_SKIPPED, m_doc.Session()->NumberPattern(text));
        skipped->state.store(SCAN_DONE, std::memory_order_relaxed);
        m_doc.SetFolderStats(child, std::move(skipped));
        cameOrWent = true;
    }
    if (cameOrWent) m_doc.SubfoldersChanged(path);
}

bool LiveUpdates::StepPending()
{
    if (!m_dropping.empty()) {
        DropGone(m_dropping.extract(m_dropping.begin()).value());
        return true;
    }
    for (auto it = m_wanted.begin(); it != m_wanted.end();) {
        if (!TopOf(*it) || UnderPendingDrop(*it)) {
            it = m_wanted.erase(it);  // no longer watched, or going
            continue;
        }
        if (RelatedScanPending(*it)) {
            ++it;  // waits for that scan to be counted
            continue;
        }
        ScanAgain(m_wanted.extract(it).value());
        return true;
    }
    return false;
}

void LiveUpdates::DropGone(const std::string& path)
{
    // Parents sort before their children: one dropped takes those below it along.
    EraseAtOrBelow(m_dropping, path);
    if (!DropFolder(path)) return;
    for (const auto& watcher : m_watchers) watcher->UnwatchBelow(path);
    EraseAtOrBelow(m_unwatched, path);
}

bool LiveUpdates::UnderPendingDrop(const std::string& path) const
{
    return KeyAtOrAbove(m_dropping, path) != nullptr;
}

bool LiveUpdates::RelatedScanPending(const std::string& path) const
{
    if (UnderPendingScan(path)) return true;
    const auto below = m_scans.lower_bound(path);
    return below != m_scans.end() && IsBelowOrAt(below->first, path);
}

bool LiveUpdates::UnderPendingScan(const std::string& path) const
{
    return PendingScanAbove(path) != nullptr;
}

const std::string* LiveUpdates::PendingScanAbove(const std::string& path) const
{
    // A scan not yet counted in its ancestors holds what lies below it, ended or not. Looked
    // up by ancestor: thousands of marks may be checked against thousands of scans.
    return KeyAtOrAbove(m_scans, path);
}

bool LiveUpdates::DropFolder(const std::string& path)
{
    // A scan of it (or below it) not yet counted in its ancestors: they count what it had
    // before that scan, and the scan's count never goes to them.
    std::optional<FolderTotals> counted;
    if (const auto scan = m_scans.find(path); scan != m_scans.end()) counted = scan->second.before;
    EraseAtOrBelow(m_scans, path);
    EraseAtOrBelow(m_wanted, path);
    EraseAtOrBelow(m_listedAt, path);
    if (counted) {
        if (!m_doc.RemoveFolderStats(path)) return false;
        FolderTotals delta = ChangeBetween(*counted, FolderTotals());
        delta.newest = counted->newest;
        m_doc.PropagateToAncestors(path, delta);
    } else if (!m_doc.RemoveFolderAndCorrect(path)) {
        return false;
    }
    m_doc.Session()->m_fileSummaries.RemoveFolder(path);
    return true;
}

bool LiveUpdates::FinishScans()
{
    std::vector<std::string> ended;
    for (auto it = m_scans.begin(); it != m_scans.end();) {
        const PendingScan& scan = it->second;
        if (!scan.handle.IsDone()) {
            ++it;
            continue;
        }
        m_doc.CorrectAncestors(scan.path, scan.before);
        ended.push_back(scan.path);
        it = m_scans.erase(it);
    }
    if (ended.empty()) return false;
    WatchTopsAgain(ended);
    if (!m_watchEnded)
        WatchFolders(ended);
    else if (WatchesPerFolder(ended))
        m_watchEnded(ended);
    // Scans that waited for these may start now, a step each (StepPending).
    return true;
}

std::vector<WorkerHandle> LiveUpdates::RunningScans() const
{
    std::vector<WorkerHandle> running;
    for (const auto& [path, scan] : m_scans)
        if (!scan.handle.IsDone()) running.push_back(scan.handle);
    return running;
}

size_t LiveUpdates::Tick()
{
    Collect();
    while (StepPending()) {
    }
    FinishScans();
    const std::vector<RelistJob> jobs = TakeDue();
    for (const RelistJob& job : jobs) Apply(ListOwnFiles(job));
    while (StepPending()) {
    }
    FinishScans();
    while (StepPending()) {
    }
    return jobs.size();
}

void LiveUpdates::TickUntilQuiet()
{
    // Each round settles what the one before found; a tree changing all the time would never
    // be quiet, so the rounds have an end.
    constexpr int kMaxRounds = 1000;
    for (int round = 0; round < kMaxRounds; ++round) {
        const size_t listed = Tick();
        const std::vector<WorkerHandle> scans = RunningScans();
        for (const WorkerHandle& scan : scans) scan.Wait();
        if (listed == 0 && scans.empty() && !FinishScans() && m_marked.empty() &&
            PendingSteps() == 0)
            return;
    }
}
