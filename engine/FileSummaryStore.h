// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The file summaries (largest files, types) of a session's scans, by the folder each scan was
// started on (a table key, ending in "/"), and the queries the Largest Files pane and kestova-scan
// ask of them.
//
// Rules:
// - a scan of folder R, once ended, replaces the summaries of R and of every folder below it,
//   and its files leave the largest-file lists of the scans above R; their type totals count
//   the files below R as R's scan counts them (a scan keeps its types per folder for this);
// - while a scan of R runs, its summary so far stands for R: older summaries at or below R are
//   not shown, the older files below R of scans above it neither;
// - the files below a folder F are those of every summary inside F plus those of the summary
//   that holds F, taken from the deepest summary that covers each file's path;
// - types are only known per scan: F's types are those of the scans inside F, or of the scan
//   that holds F when F was not scanned itself (the result says which folder they count), each
//   file counted by the deepest scan that covers it;
// - owners (user and group numbers, see OwnerKey) follow the rules of types.
// Threading: every member may be called from any thread; one mutex guards the store. A running
// scan's collectors are read under their own locks, never the store's while a scan thread
// waits on it (scan threads touch the store only when they begin and end).

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileSummaryCollector.h"
#include "engine/FolderStatsTable.h"

struct FolderTypes {
    std::string scope;  // the folder the totals count (a table key), empty when none is known
    std::vector<TypeTotals> types;  // in rank order
};

class FileSummaryStore {
public:
    // Scan side: a scan of `root` began with its collectors; it ended (its threads are done),
    // and what they kept becomes the summary of `root`.
    void BeginScan(const std::string& root, std::shared_ptr<RunningFileSummary> running);
    void EndScan(const std::string& root);
    // A summary made elsewhere (tests, imports) stored as the ended scan of `root`.
    void StoreSummary(const std::string& root, FileSummary summary);

    // The largest kept files below `folder` (a table key), in rank order, at most `limit`.
    // Costs the kept files of the scans at, above and below `folder` and their paths' depth,
    // not their number times the number of scans.
    std::vector<KeptFile> LargestBelow(std::string_view folder, size_t limit) const;
    FolderTypes TypesOf(std::string_view folder) const;
    // The owners' totals as TypesOf gives the types' (TypeTotals::type holds OwnerKey), but
    // for `folder` itself wherever the scan that holds it says where it counted its files.
    FolderTypes OwnersOf(std::string_view folder) const;
    // The main types of the folders at and below `folder` that ended scans counted, each from
    // the deepest scan that counted it.
    MainTypeMap MainTypesBelow(std::string_view folder) const;
    // True while a scan of this session runs.
    bool ScanRunning() const;
    // Changes whenever what the store holds changes (not while a scan only grows).
    uint64_t Revision() const { return m_revision.load(std::memory_order_relaxed); }

    // A file gone from the disk (moved to the trash): it leaves every list and type total that
    // counts it, and the owner totals when a list kept it (its owner is known only there).
    // False when no ended scan counted it.
    bool RemoveFile(std::string_view path, uint64_t bytes, uint64_t allocated);
    // A folder's own files listed again (`own`: their largest, kept by the scan's rules and
    // bounded to `limit`, their types and owners): the kept files whose folder it is leave every
    // list and `own.largest` is offered to the deepest ended scan that holds the folder, cut to
    // `limit` in rank order; that scan's types and owners of the folder's own files become
    // `own`'s, so that the folder's ancestors change by the difference. A scan that does not
    // know where it counted its types keeps them. False when no ended scan holds the folder.
    bool ReplaceOwnFiles(std::string_view folder, const FileSummary& own, size_t limit);
    // A folder gone from the disk with everything below it (its record removed): the scans at
    // or below it leave, its files leave every list, and the deepest scan above it that knows
    // where it counted its types counts none below it.
    void RemoveFolder(std::string_view folder);
    // A folder moved on the disk from `from` to `to` with everything below it; `folders` pairs
    // the key of every folder moved (the table's records) before and after. The kept files
    // below it take their new paths, the scans at or below it their new folders, and the scan
    // that holds it counts its types and owners below the new parent. False, and nothing
    // changed, when that cannot be told: a scan at, above or below either place still runs, the
    // two places lie in different scans, or the scan holding them does not know the new parent,
    // nor the folder unless a scan of its own counted it (the caller then scans it again).
    bool MoveFolder(std::string_view from, std::string_view to,
                    const std::vector<std::pair<std::string, std::string>>& folders);
    void Clear();
    // The steps the queries took so far (a seam for tests: what a read costs): a kept file's
    // folder looked up among the scans', a scan's folder compared with another's.
    uint64_t ReadSteps() const { return m_readSteps.load(std::memory_order_relaxed); }

private:
    struct Source {
        std::string_view root;
        const FileSummary* summary;
    };
    // The summaries that stand now (the running scans' taken into `snapshots`), deepest last
    // among those that nest. Called under m_lock.
    std::vector<Source> Sources(std::vector<FileSummary>& snapshots) const;
    void StoreLocked(const std::string& root, FileSummary summary);
    // What a summary sums per kind of file: its types or its owners.
    struct Kind {
        std::vector<TypeTotals> FileSummary::*totals;
        std::vector<TypeTotals> (TypeBreakdown::*below)(const std::vector<uint32_t>&) const;
    };
    static constexpr Kind kTypes{&FileSummary::types, &TypeBreakdown::Below};
    static constexpr Kind kOwners{&FileSummary::owners, &TypeBreakdown::OwnersBelow};
    FolderTypes KindOf(std::string_view folder, const Kind& kind) const;
    // The part of `holder`'s totals below `folder`, less what deeper sources count now; null
    // when its breakdown does not know `folder`.
    static std::optional<std::vector<TypeTotals>> HeldBelow(const std::vector<Source>& sources,
                                                            const Source& holder,
                                                            std::string_view folder,
                                                            const Kind& kind);
    static std::vector<TypeTotals> TotalsLessDeeper(const Source& source,
                                                    const std::vector<uint64_t>& deeperRoots,
                                                    const Kind& kind);
    std::vector<TypeTotals> CurrentTotals(const std::vector<Source>& sources, std::string_view top,
                                          const Kind& kind) const;
    static void RemoveFromBreakdown(TypeBreakdown& breakdown, std::string_view path,
                                    std::string_view type, const std::optional<std::string>& owner,
                                    uint64_t bytes, uint64_t allocated);

    // The kept files `drop` names leave the ended scans that hold `folder`; the deepest of
    // those, or null. Called under m_lock.
    // The deepest ended scan holding `folder` below its own folder, or null. Under m_lock.
    FileSummary* HolderOf(std::string_view folder);
    FileSummary* DropKeptFiles(std::string_view folder,
                               const std::function<bool(std::string_view)>& drop);
    // The folder at `index` of `summary`'s breakdown counts `own`'s types and owners now;
    // the summary's totals change by the difference.
    static void ReplaceFolderTotals(FileSummary& summary, uint32_t index, const FileSummary& own);

    void Changed() { m_revision.fetch_add(1, std::memory_order_relaxed); }

    mutable std::mutex m_lock;
    std::atomic<uint64_t> m_revision{0};
    mutable std::atomic<uint64_t> m_readSteps{0};
    std::map<std::string, FileSummary, std::less<>> m_ended;
    std::map<std::string, std::shared_ptr<RunningFileSummary>, std::less<>> m_running;
};
