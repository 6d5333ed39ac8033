// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/StatisticsDocument.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <thread>
#include <unordered_map>

#include "platform/fs/Volumes.h"
#include "platform/threads/SharedWork.h"

// Keeps the current session's table of folder totals consistent while folders are scanned, moved
// or removed, and starts and stops the scans that fill it. A change to one folder travels upwards
// as a delta, which PropagateToAncestors adds to the records above it. A scan receives a request
// holding the options of that moment and a reference to the session, and runs on a worker or on
// the calling thread. A reset stops the workers, waits for them and swaps in a fresh session; the
// layout generation counter survives the swap because document and sessions share it.
StatisticsDocument::StatisticsDocument(std::shared_ptr<DocumentHost> host)
    : m_host(std::move(host)),
      m_layoutGeneration(std::make_shared<std::atomic<uint64_t>>(0)),
      m_session(std::make_shared<ScanSession>(m_layoutGeneration))
{
}

StatisticsDocument::~StatisticsDocument()
{
    // Clears directly instead of through StopAndClear, which would allocate a new session that
    // nobody would use.
    StopWorkersAndClear();
}

FolderStatsRef StatisticsDocument::FindFolderStats(std::string_view path) const
{
    return m_session->m_folderStats.Find(path);
}

FolderStatsRef StatisticsDocument::FindChildStats(const FolderStats& parent,
                                                  std::string_view name) const
{
    return m_session->m_folderStats.FindChild(parent, name);
}

void StatisticsDocument::FindChildrenStats(const FolderStats& parent, size_t count,
                                           const std::function<std::string_view(size_t)>& nameOf,
                                           std::vector<FolderStatsRef>& out, unsigned threads) const
{
    m_session->m_folderStats.FindChildren(parent, count, nameOf, out, threads);
}

void StatisticsDocument::SetFolderStats(const std::string& path, FolderStatsRef record)
{
    BeforeTableChanges();
    m_session->m_folderStats.Set(path, std::move(record));
    // Raised after the table has changed, so that a scale computed from the old contents carries
    // an older generation.
    MarkChartLayoutsStale();
}

bool StatisticsDocument::RemoveFolderStats(std::string_view path)
{
    BeforeTableChanges();
    const bool removed = m_session->m_folderStats.Remove(path);
    MarkChartLayoutsStale();
    return removed;
}

bool StatisticsDocument::AddToFolderTotals(std::string_view path, const FolderTotals& delta)
{
    BeforeTableChanges();
    FolderStatsRef record = FindFolderStats(path);
    if (!record) return false;
    // Only total changes: own covers the folder's direct files, which a change further down does
    // not touch. The layout generation is left to the caller.
    record->total.Add(delta);
    return true;
}

bool StatisticsDocument::PropagateToAncestors(std::string_view path, const FolderTotals& delta)
{
    // Every "/" before the last character ends an ancestor's key, nearest first. The root "/"
    // is an ancestor like any other folder here (a drive letter never stands before it).
    bool changed = false;
    if (path.size() < 2) return false;
    // The final "/" is skipped, as it ends the folder's own key. For "/a/b/" the loop finds the
    // slashes at 2 and 0 and updates "/a/" and then "/".
    for (size_t i = path.size() - 1; i-- > 0;) {
        if (path[i] != '/') continue;
        // The first ancestor without a record ends the climb, so records above such a gap are not
        // changed.
        if (!AddToFolderTotals(path.substr(0, i + 1), delta)) break;
        changed = true;
    }
    return changed;
}

void StatisticsDocument::CorrectAncestors(std::string_view path, const FolderTotals& before)
{
    FolderTotals now;
    // When the folder has no record any more, now stays zero and the ancestors lose everything
    // that before held.
    if (FolderStatsRef stats = FindFolderStats(path)) now = stats->total.Snapshot();
    PropagateToAncestors(path, ChangeBetween(before, now));
}

bool StatisticsDocument::RemoveFolderAndCorrect(std::string_view path)
{
    FolderStatsRef stats = FindFolderStats(path);
    if (!stats) return false;
    // Taken before the removal, because the ancestors are corrected by exactly what the folder
    // held while it was in the table.
    const FolderTotals old = stats->total.Snapshot();
    RemoveFolderStats(path);
    FolderTotals delta = ChangeBetween(old, FolderTotals());
    // The delta carries the removed folder's own newest in place of the value ChangeBetween gives
    // against empty totals. MoveFolderAndCorrect does the same for the place a folder leaves.
    delta.newest = old.newest;
    PropagateToAncestors(path, delta);
    return true;
}

namespace {

// The same totals and marks in a record not placed yet.
FolderStatsRef CopyOfRecord(const FolderStats& record)
{
    auto copy = std::make_shared<FolderStats>();
    copy->own.Add(record.own.Snapshot());
    copy->total.Add(record.total.Snapshot());
    copy->state.store(record.state.load(std::memory_order_relaxed), std::memory_order_relaxed);
    copy->isScanRoot.store(record.isScanRoot.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    copy->markDetail.store(record.MarkDetail(), std::memory_order_relaxed);
    // Stored last and with release order, so a reader that loads marks with acquire order also
    // sees the markDetail that belongs to them.
    copy->marks.store(record.Marks(), std::memory_order_release);
    return copy;
}

// `top` and the records below it, by how far below, nearest first. The table has no list of
// children: unless `top` never had one, every record is visited, the table's parts shared among
// a few threads (a million records take one thread about 80 ms). Records left behind below one
// the table let go of are not in the tree.
std::vector<std::pair<size_t, FolderStatsRef>> RecordsBelow(const FolderStatsTable& table,
                                                            const FolderStatsRef& top)
{
    if (!top->HadChildPlaced()) return {{0, top}};
    const size_t shares = std::clamp<size_t>(UsableProcessors(), 1, 8);
    std::vector<std::vector<std::pair<size_t, FolderStatsRef>>> found(shares);
    RunShares(shares, [&](size_t share) {
        // Parts are dealt out in strides: with 8 shares, share 2 takes parts 2, 10, 18 and so on.
        // Each part is visited once, and each share writes only its own vector, so no lock is
        // needed.
        for (size_t part = share; part < FolderStatsTable::PartCount(); part += shares)
            table.VisitPart(part, [&](const FolderStatsRef& record) {
                // Counts the steps up from the record to top: 0 for top itself, 1 for its
                // children. A chain that meets a detached record, or ends without meeting top,
                // adds nothing.
                size_t depth = 0;
                for (const FolderStats* at = record.get(); at; at = at->Parent().get(), ++depth) {
                    if (at->IsDetached()) return;
                    if (at == top.get()) {
                        found[share].emplace_back(depth, record);
                        return;
                    }
                }
            });
    });
    std::vector<std::pair<size_t, FolderStatsRef>> below;
    for (auto& part : found) below.insert(below.end(), part.begin(), part.end());
    // MoveFolderAndCorrect depends on this order, since it can place a copy only when the parent's
    // copy exists.
    std::sort(below.begin(), below.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return below;
}

}  // namespace

std::vector<StatisticsDocument::MovedRecord> StatisticsDocument::MoveFolderAndCorrect(
    std::string_view from, const std::string& to, size_t most)
{
    // The search starts before the final "/": for "/a/c/" it finds index 2, so the parent's key is
    // "/a/" and the new name is "c".
    const size_t slash = to.size() > 1 ? to.rfind('/', to.size() - 2) : std::string::npos;
    // The prefix test refuses a move onto itself or into its own subtree, such as "/a/b/" to
    // "/a/b/c/".
    if (slash == std::string::npos || from.empty() || to.starts_with(from)) return {};
    const FolderStatsRef moved = FindFolderStats(from);
    const FolderStatsRef newParent = FindFolderStats(std::string_view(to).substr(0, slash + 1));
    if (!moved || !newParent || FindFolderStats(to)) return {};
    BeforeTableChanges();
    FolderStatsTable& table = m_session->m_folderStats;
    std::vector<std::pair<size_t, FolderStatsRef>> below = RecordsBelow(table, moved);
    // Nothing has been changed up to here, so a folder with more than most records is refused with
    // the table intact. The caller sees the same empty list as for the other refusals.
    if (below.size() > most) return {};
    // Parents placed before their children, each copy under its parent's copy.
    std::unordered_map<const FolderStats*, FolderStatsRef> copies;
    std::vector<MovedRecord> records;
    records.reserve(below.size());
    for (const auto& [depth, record] : below) {
        FolderStatsRef copy = CopyOfRecord(*record);
        std::string oldPath = record->Path();
        if (depth == 0) {
            table.SetChild(newParent, to.substr(slash + 1, to.size() - slash - 2), copy);
        } else {
            const auto parent = copies.find(record->Parent().get());
            if (parent == copies.end()) continue;  // below a record that went meanwhile
            table.SetChild(parent->second, record->Name(), copy);
        }
        // The part below the moved folder is kept: with from "/a/b/" and to "/a/c/", the old path
        // "/a/b/x/" becomes "/a/c/x/".
        std::string newPath = to + oldPath.substr(from.size());
        copies.emplace(record.get(), copy);
        records.push_back({record, std::move(copy), std::move(oldPath), std::move(newPath)});
    }
    // The old records go only after the loop has finished, because it still reads their paths,
    // names and parents.
    for (const MovedRecord& record : records) table.Remove(record.from);
    const FolderTotals totals = moved->total.Snapshot();
    FolderTotals gone = ChangeBetween(totals, FolderTotals());
    gone.newest = totals.newest;
    // Ancestors common to both places get both deltas: moving "/a/b/" to "/a/c/" takes the sums
    // away from "/a/" and then adds them back, while ancestors of just one place keep the
    // difference.
    PropagateToAncestors(from, gone);
    PropagateToAncestors(to, ChangeBetween(FolderTotals(), totals));
    MarkChartLayoutsStale();
    return records;
}

bool StatisticsDocument::RemoveFileFromTotals(std::string_view path, uint64_t bytes,
                                              uint64_t allocated, bool old)
{
    const size_t slash = path.rfind('/');
    // A path that ends with "/" names a folder and is refused; "/a/f.txt" gives the folder "/a/".
    if (slash == std::string_view::npos || slash + 1 == path.size()) return false;
    const std::string_view folder = path.substr(0, slash + 1);
    BeforeTableChanges();
    m_session->m_fileSummaries.RemoveFile(path, bytes, allocated);
    FolderStatsRef record = FindFolderStats(folder);
    if (!record) return false;
    FolderTotals delta;
    delta.bytes = CInt64() - CInt64::FromBits(bytes);
    delta.allocated = CInt64() - CInt64::FromBits(allocated);
    // Adding 4294967295 to a count of 5 wraps round to 4.
    delta.files = 0u - 1u;  // modulo 2^32
    if (old) delta.oldBytes = CInt64() - CInt64::FromBits(bytes);
    // The file lies directly in this folder, so own and total both shrink here; the ancestors lose
    // it from total alone.
    record->own.Add(delta);
    record->total.Add(delta);
    PropagateToAncestors(folder, delta);
    MarkChartLayoutsStale();
    return true;
}

uint32_t StatisticsDocument::GetFolderCount() const
{
    return static_cast<uint32_t>(m_session->m_folderStats.Count());
}

std::unique_ptr<ScanRequest> StatisticsDocument::MakeScanRequest(std::string_view path) const
{
    auto request = std::make_unique<ScanRequest>();
    request->session = m_session;
    request->host = m_host;
    request->path = std::string(path);
    request->useDriveClusterSize = m_useDriveClusterSize;
    request->targetClusterSize = m_targetClusterSize;
    request->options.includeDotFolders = m_includeDotFolders != 0;
    request->options.actualAllocation = m_actualAllocation != 0;
    request->options.countLinksOnce = m_countLinksOnce != 0;
    request->options.largestFiles = m_largestFiles;
    request->options.largestWindow = m_largestWindow;
    request->options.threads = ChooseScanThreads(request->path, m_scanThreads);
    request->options.beforeListing = m_beforeListing;
    request->options.crossMounts = m_crossMounts != 0;
    request->options.skip = m_skipPatterns;
    // Read when the scan is asked for, not when it begins, so a StopScans call in between also
    // stops a scan still waiting for its turn.
    request->options.stopCount = m_session->StopCount();
    request->options.finished = m_finishedFolders;
    return request;
}

namespace {

void RunScanRequest(ScanRequest& request)
{
    // Copied first because the request is moved from below, and the handler still needs the
    // session to record the shortage.
    const ScanSessionRef session = request.session;
    try {
        ScanThreadProc(std::make_unique<ScanRequest>(std::move(request)));
    } catch (const std::bad_alloc&) {
        session->m_outOfMemory.store(true);  // not even the scan's own request
        session->m_memoryShortfalls.fetch_add(1);
    }
}

}  // namespace

WorkerHandle StatisticsDocument::StartScan(std::string_view path, bool followsChange)
{
    BeforeTableChanges();
    auto request = MakeScanRequest(path);
    request->followsChange = followsChange;
    WorkerHandle handle =
        StartWorker([request = std::shared_ptr<ScanRequest>(std::move(request))]() mutable {
            RunScanRequest(*request);
        });
    // A worker that could not be started is not recorded; the caller has to check the handle it
    // gets back.
    if (!handle.IsValid()) return handle;
    AddWorkerHandle(handle);
    // Finished scans are cleared out at each start, so the list does not grow with every scan ever
    // made.
    std::erase_if(m_startedScans, [](const StartedScan& scan) { return scan.handle.IsDone(); });
    m_startedScans.push_back({std::string(path), handle});
    return handle;
}

// Runs the scan on the calling thread and returns when it has ended, after waiting for any scan
// that holds the session's lock. It is not entered in m_startedScans, so AnyScanRunning and
// ScansAboveOrBelow do not see it.
void StatisticsDocument::ScanHere(std::string_view path)
{
    BeforeTableChanges();
    const auto request = MakeScanRequest(path);
    RunScanRequest(*request);
}

std::vector<WorkerHandle> StatisticsDocument::ScansAboveOrBelow(std::string_view path) const
{
    // Keys end with "/", so a prefix is always a whole ancestor, never part of a name.
    std::vector<WorkerHandle> scans;
    for (const StartedScan& scan : m_startedScans) {
        // Either direction counts: for "/a/b/" a scan of "/a/" and one of "/a/b/c/" are both
        // related, but one of "/a/bc/" is not.
        const bool related = scan.path.starts_with(path) || path.starts_with(scan.path);
        if (related && !scan.handle.IsDone()) scans.push_back(scan.handle);
    }
    return scans;
}

void StatisticsDocument::AddWorkerHandle(WorkerHandle handle)
{
    m_workerHandles.push_back(std::move(handle));
}

void StatisticsDocument::RecalcAll()
{
    // Keys first, so that the table is not walked while the scans started below change it.
    std::vector<std::string> roots;
    m_session->m_folderStats.Visit([&](const std::string& key, const FolderStatsRef& record) {
        if (record && record->isScanRoot.load(std::memory_order_relaxed)) roots.push_back(key);
    });
    for (const std::string& key : roots) {
        PrepareRescan(key);
        // Looked up again because the table may have changed since the keys were gathered, through
        // PrepareRescan or a scan started earlier in this loop.
        if (FindFolderStats(key)) StartScan(key);
    }
}

bool StatisticsDocument::SetSkipPatternText(const std::string& text, std::string* error)
{
    // Built apart from the patterns in use, so an invalid line leaves both the old text and the
    // old patterns in force. Requests already made keep the object they were given.
    auto patterns = std::make_shared<SkipPatterns>();
    if (!patterns->AddLines(text, error)) return false;
    m_skipPatternText = text;
    // Text with only blank lines and comments leaves a null pointer, for which SkipRuleOf returns
    // its default rule.
    m_skipPatterns = patterns->Empty() ? nullptr : std::move(patterns);
    return true;
}

void StatisticsDocument::StopScans()
{
    m_session->StopRunningScans();
}

bool StatisticsDocument::AnyScanRunning() const
{
    for (const StartedScan& scan : m_startedScans)
        if (!scan.handle.IsDone()) return true;
    return false;
}

void StatisticsDocument::StopAndClear()
{
    // Made first: when it does not fit, the document is left as it was.
    auto fresh = std::make_shared<ScanSession>(m_layoutGeneration);
    BeforeTableChanges();
    StopWorkersAndClear();
    m_session = std::move(fresh);
    MarkChartLayoutsStale();
}

void StatisticsDocument::StopWorkersAndClear()
{
    if (!m_workerHandles.empty()) {
        // The stop has to be requested before the wait, which would otherwise last as long as the
        // scans themselves.
        m_session->RequestStop();
        g_stopScans.store(1, std::memory_order_relaxed);
        if (!WaitForWorkers(m_workerHandles, m_resetWait) && m_host)
            m_host->ShowMessage("Could not end all currently running threads");
    }
    m_workerHandles.clear();
    m_startedScans.clear();
    // A worker that did not end keeps the old session (and its records) alive and stopped; the
    // document goes on with a new, empty one.
    m_session->RequestStop();
    m_session->m_folderStats.Clear();
    m_session->m_fileSummaries.Clear();
    g_stopScans.store(0, std::memory_order_relaxed);  // a new session is not stopped
}

bool StatisticsDocument::OnNewDocument()
{
    StopAndClear();
    return true;
}

bool StatisticsDocument::PrepareRescan(std::string_view)
{
    return false;
}

void StatisticsDocument::MarkChartLayoutsStale()
{
    // Sessions hold the same counter, so this and ScanSession::MarkLayoutsStale raise one number,
    // and it goes on rising across resets.
    m_layoutGeneration->fetch_add(1, std::memory_order_relaxed);
}

unsigned UsableProcessors()
{
    // The processors this process may run on (taskset, cgroups), not all that are online.
    cpu_set_t set;
    // The call also fails on a machine with more processors than cpu_set_t has room for; the count
    // of the standard library is used then.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned online = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell, and callers need at least one.
    return online ? online : 1;
}

unsigned ChooseScanThreads(const std::string& path, unsigned requested, const std::string& sysRoot)
{
    // Any number but 0 is taken as given, even on a rotational drive; 0 leaves the choice to the
    // lines below.
    if (requested) return requested;
    if (IsRotationalDrive(path, sysRoot)) return 1;
    return UsableProcessors();
}
