// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileSummaryStore.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// Answers which files are largest and how sizes split by type and owner below a folder, from the
// summaries of running and ended scans keyed by root. Folder keys end in "/", so a prefix test
// tells what lies inside: "/a/" covers "/a/b" but not "/ab". Scans may nest; readers gather them
// through Sources and use an outer scan's breakdown to take out what an inner one counts. Live
// updates edit the ended summaries in place. m_lock guards both maps, and helpers such as
// StoreLocked and Sources need their caller to hold it.
bool IsAtOrBelow(std::string_view path, std::string_view folder)
{
    return path.starts_with(folder);
}

// One file of `bytes` and `allocated` leaves the totals named `name` (or kOtherTypes when no
// total has that name).
void TakeOneFile(std::vector<TypeTotals>& totals, std::string_view name, uint64_t bytes,
                 uint64_t allocated)
{
    auto entry = std::find_if(totals.begin(), totals.end(),
                              [&](const TypeTotals& t) { return t.type == name; });
    // A bounded list may have folded this name into kOtherTypes, so the file comes out of that
    // total; with neither present nothing changes.
    if (entry == totals.end())
        entry = std::find_if(totals.begin(), totals.end(),
                             [](const TypeTotals& t) { return t.type == kOtherTypes; });
    if (entry == totals.end()) return;
    entry->Take(1, bytes, allocated);
    // An emptied total goes before the ranking, which may move elements and leave the iterator
    // pointing at another one.
    if (entry->files == 0) totals.erase(entry);
    RankAndBoundTypes(totals);
}

// The same for the entry of `folder` named `name` (or kOtherTypes) among `entries`.
void TakeOneFile(std::vector<std::deque<TypeBreakdown::Entry>>& entries,
                 const std::vector<std::string>& names, int64_t folder, std::string_view name,
                 uint64_t bytes, uint64_t allocated)
{
    // Walks the parts in turn and yields the first match. The range check comes before the name
    // lookup, so an index without a name is passed over instead of read.
    auto named = [&](std::string_view wanted) -> TypeBreakdown::Entry* {
        for (std::deque<TypeBreakdown::Entry>& part : entries)
            for (TypeBreakdown::Entry& e : part)
                if (e.folder == folder && e.type < names.size() && names[e.type] == wanted)
                    return &e;
        return nullptr;
    };
    TypeBreakdown::Entry* entry = named(name);
    if (!entry) entry = named(kOtherTypes);
    if (!entry) return;
    // An entry that reaches zero files stays in its deque, unlike a ranked total, which is erased.
    entry->files = TakeSize(entry->files, 1, UINT64_MAX);
    entry->bytes = TakeSize(entry->bytes, bytes);
    entry->allocated = TakeSize(entry->allocated, allocated);
}

// The breakdown's indices of the folders that hash to `roots`: those deeper sources count now.
// The breakdown's own first folder is never one.
std::vector<uint32_t> FoldersReplaced(const TypeBreakdown& breakdown,
                                      const std::vector<uint64_t>& roots)
{
    std::vector<uint32_t> replaced;
    // The test leaves out index 0 and also negative results, which would turn into huge indices in
    // the cast.
    for (const int64_t at : breakdown.FindFolders(roots))
        if (at > 0) replaced.push_back(static_cast<uint32_t>(at));
    return replaced;
}

// The folders at and below `at` (parents come before their children: one pass marks them).
std::vector<bool> SubtreeOf(const TypeBreakdown& breakdown, uint32_t at)
{
    std::vector<bool> below(breakdown.folderParents.size(), false);
    // An index past the end marks nothing, so callers get an all-false list of the usual length.
    if (at >= below.size()) return below;
    below[at] = true;
    // With parents {0, 0, 1, 0} and at 1, folder 2 is marked through 1 and folder 3 is not. Asking
    // for a parent before i also keeps the lookup in below within its bounds.
    for (size_t i = at + 1; i < below.size(); ++i)
        below[i] = breakdown.folderParents[i] < i && below[breakdown.folderParents[i]];
    return below;
}

// The search starts two from the end to step over the key's own closing slash: "/a/b/" gives
// "/a/", and "/a/" gives "/". The key "/" has no parent and gives an empty view. The result points
// into the key passed in.
std::string_view ParentKey(std::string_view key)
{
    const size_t slash = key.size() > 1 ? key.rfind('/', key.size() - 2) : std::string_view::npos;
    return slash == std::string_view::npos ? std::string_view() : key.substr(0, slash + 1);
}

// The subtree at `at` goes below the folder `parent`: its folders are appended (so that parents
// still come before their children) with their new hashes, and their entries follow; the old
// places stay as folders without files under a hash no key has.
void MoveInBreakdown(TypeBreakdown& breakdown, uint32_t at, uint32_t parent,
                     const std::unordered_map<uint64_t, uint64_t>& hashes)
{
    const std::vector<bool> below = SubtreeOf(breakdown, at);
    const size_t n = below.size();
    // Owners are optional: only a list as long as the folders is extended below, so that the two
    // stay parallel.
    const bool owners = breakdown.folderOwners.size() == n;
    // Maps each old place in the subtree to its new one. n was fixed before anything is appended,
    // so the loops never visit the new places.
    std::vector<uint32_t> index(n, 0);
    std::unordered_map<uint64_t, bool> taken;  // the new hashes: no older folder keeps one
    for (size_t i = 0; i < n; ++i)
        if (below[i])
            if (const auto h = hashes.find(breakdown.folderHashes[i]); h != hashes.end())
                taken.emplace(h->second, true);
    for (size_t i = 0; i < n; ++i) {
        // A folder already known under a destination key gives up its hash, so a lookup finds the
        // moved folder and not the stale one.
        if (taken.contains(breakdown.folderHashes[i])) breakdown.folderHashes[i] = 0;
        if (!below[i]) continue;
        const auto h = hashes.find(breakdown.folderHashes[i]);
        index[i] = static_cast<uint32_t>(breakdown.folderHashes.size());
        // A folder that has no pair in hashes still moves with its entries, but cannot be found by
        // its path.
        breakdown.folderHashes.push_back(h != hashes.end() ? h->second : 0);
        // The parent was handled earlier in this pass, so its new index is known. With parents {0,
        // 0, 1, 0}, moving 1 below 3 appends places 4 and 5, whose parents are 3 and 4.
        breakdown.folderParents.push_back(i == at ? parent : index[breakdown.folderParents[i]]);
        breakdown.folderHashes[i] = 0;
        if (!owners) continue;
        breakdown.folderOwners.push_back(breakdown.folderOwners[i]);
        breakdown.folderOwners[i] = TypeBreakdown::kNoOwner;
    }
    // Types and owners share the folder numbering, so both sets follow. The counts stay the same,
    // and so the summary's totals need no change.
    for (auto* parts : {&breakdown.entries, &breakdown.ownerEntries})
        for (std::deque<TypeBreakdown::Entry>& part : *parts)
            for (TypeBreakdown::Entry& e : part)
                if (e.folder < n && below[e.folder]) e.folder = index[e.folder];
}

// The folder's own files are those whose path is its key and a name.
bool IsOwnFileOf(std::string_view path, std::string_view folder)
{
    // For the folder "/a/", "/a/f" passes, while "/a/b/f" has a slash after the key and belongs to
    // a subfolder.
    return path.starts_with(folder) && path.find('/', folder.size()) == std::string_view::npos;
}

// The index of `name` among `names`, added when missing.
uint32_t NameIndex(std::vector<std::string>& names, std::string_view name)
{
    // Entries refer to names by index, so a new name goes to the end and the existing indices keep
    // their meaning.
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end()) return static_cast<uint32_t>(at - names.begin());
    names.emplace_back(name);
    return static_cast<uint32_t>(names.size() - 1);
}

// The entries of `folder` leave `entries`; their sums by name are returned.
std::vector<TypeTotals> TakeFolderEntries(std::vector<std::deque<TypeBreakdown::Entry>>& entries,
                                          const std::vector<std::string>& names, uint32_t folder)
{
    std::vector<TypeTotals> taken;
    // erase_if applies the predicate exactly once to an element, so the sums gathered inside it
    // count no entry twice. A name can appear more than once in the result, one time per entry.
    for (std::deque<TypeBreakdown::Entry>& part : entries)
        std::erase_if(part, [&](const TypeBreakdown::Entry& e) {
            if (e.folder != folder) return false;
            // An entry whose index has no name is removed too, but adds nothing to the sums.
            if (e.type < names.size()) {
                taken.push_back({names[e.type]});
                taken.back().Add(e.files, e.bytes, e.allocated);
            }
            return true;
        });
    return taken;
}

// Writes one entry per sum into the first part; lookups here walk all the parts, so the choice of
// part does not matter. It adds to what is there, so the folder's old entries must be taken out
// first with TakeFolderEntries.
void AddFolderEntries(std::vector<std::deque<TypeBreakdown::Entry>>& entries,
                      std::vector<std::string>& names, uint32_t folder,
                      const std::vector<TypeTotals>& sums)
{
    if (entries.empty()) entries.emplace_back();
    for (const TypeTotals& t : sums)
        entries.front().push_back(
            {folder, NameIndex(names, t.type), t.files, t.bytes, t.allocated});
}

// `totals` less `less` plus `more`, ranked and bounded.
void ReplacePart(std::vector<TypeTotals>& totals, const std::vector<TypeTotals>& less,
                 const std::vector<TypeTotals>& more)
{
    // The old share comes out before the merge, so that the ranking and the bound work on sums
    // without it.
    SubtractTypes(totals, less);
    std::vector<FileSummary> parts(2);
    parts[0].types = std::move(totals);
    parts[1].types = more;
    totals = MergeSummaries(std::move(parts), 0).types;
}

}  // namespace

// A collector already registered for this root is replaced. From now on readers see the new one's
// snapshot, and Sources hides ended scans at or below the root; they stay stored until the scan
// ends.
void FileSummaryStore::BeginScan(const std::string& root,
                                 std::shared_ptr<RunningFileSummary> running)
{
    std::lock_guard guard(m_lock);
    m_running[root] = std::move(running);
    Changed();
}

// Turns the root's collector into a stored summary. A root without a running scan, for example
// after Clear, is ignored and no change is reported.
void FileSummaryStore::EndScan(const std::string& root)
{
    // Taken under the store's lock, so that no reader sees the scan between its collectors
    // and its stored summary.
    std::lock_guard guard(m_lock);
    auto running = m_running.find(root);
    if (running == m_running.end()) return;
    FileSummary summary;
    // When memory runs out here, the older summaries are still in m_ended, so readers fall back to
    // them once the collector is gone.
    try {
        summary = running->second->Take();
    } catch (const std::bad_alloc&) {
        m_running.erase(running);  // the scan has ended all the same
        Changed();
        throw;
    }
    m_running.erase(running);
    StoreLocked(root, std::move(summary));
}

// Stores a summary without touching m_running, so a scan still running at or above the root keeps
// hiding it from readers.
void FileSummaryStore::StoreSummary(const std::string& root, FileSummary summary)
{
    std::lock_guard guard(m_lock);
    StoreLocked(root, std::move(summary));
}

// Needs m_lock held. Storing "/a/" drops the ended scans "/a/" and "/a/b/" and takes the files
// under "/a/" out of the list of "/". The totals of "/" stay as they are: the overlap is
// subtracted when they are read, if its breakdown allows.
void FileSummaryStore::StoreLocked(const std::string& root, FileSummary summary)
{
    std::erase_if(m_ended, [&](const auto& entry) { return IsAtOrBelow(entry.first, root); });
    for (auto& [key, older] : m_ended) {
        if (!IsAtOrBelow(root, key)) continue;
        std::erase_if(older.largest,
                      [&](const KeptFile& file) { return IsAtOrBelow(file.path, root); });
    }
    // The erase above removed an older summary of the same root; emplace would otherwise keep that
    // one and drop the new.
    m_ended.emplace(root, std::move(summary));
    Changed();
}

// Returns pointers into the caller's snapshots and into m_ended, so the snapshots must outlive the
// result and the lock must be held as long as it is used.
std::vector<FileSummaryStore::Source> FileSummaryStore::Sources(
    std::vector<FileSummary>& snapshots) const
{
    std::vector<Source> sources;
    // Sources point at the elements, so the vector must not reallocate while it fills.
    snapshots.reserve(m_running.size());
    for (const auto& [root, running] : m_running) {
        snapshots.push_back(running->Snapshot());
        sources.push_back({root, &snapshots.back()});
    }
    for (const auto& [root, summary] : m_ended) {
        // An ended scan inside a running one is being counted afresh. One above a running scan
        // stays, and the reader takes out the overlap.
        const bool replaced = std::any_of(m_running.begin(), m_running.end(), [&](const auto& r) {
            return IsAtOrBelow(root, r.first);
        });
        if (!replaced) sources.push_back({root, &summary});
    }
    return sources;
}

// Gathers pointers from the related sources, ranks only as many as are wanted and copies those
// while the lock keeps the pointers valid. A limit above the number found returns them all.
std::vector<KeptFile> FileSummaryStore::LargestBelow(std::string_view folder, size_t limit) const
{
    std::lock_guard guard(m_lock);
    std::vector<FileSummary> snapshots;
    const std::vector<Source> sources = Sources(snapshots);
    std::unordered_set<std::string_view> roots;
    for (const Source& source : sources) roots.insert(source.root);
    // A file counts from the deepest source that covers its path: none of the path's folders
    // below the source's own is another source's. Asked of the path's few folders rather than
    // of every source, since live updates make a scan of its own of every new folder.
    uint64_t compared = 0;
    auto coveredDeeper = [&](const Source& from, std::string_view path) {
        // The search starts after the source's own root, which therefore never matches itself. For
        // the source "/" and the file "/a/b/f" it asks for "/a/" and then "/a/b/".
        for (size_t slash = path.find('/', from.root.size()); slash != std::string_view::npos;
             slash = path.find('/', slash + 1)) {
            ++compared;
            if (roots.contains(path.substr(0, slash + 1))) return true;
        }
        return false;
    };
    std::vector<const KeptFile*> files;
    for (const Source& source : sources) {
        // Both directions count: a scan inside the folder adds its files, and a scan above it may
        // list files of the folder.
        if (!IsAtOrBelow(source.root, folder) && !IsAtOrBelow(folder, source.root)) continue;
        for (const KeptFile& file : source.summary->largest) {
            if (IsAtOrBelow(file.path, folder) && !coveredDeeper(source, file.path))
                files.push_back(&file);
        }
    }
    // Relaxed order is enough for a plain counter through which no other data is handed over.
    m_readSteps.fetch_add(compared, std::memory_order_relaxed);
    const size_t kept = std::min(limit, files.size());
    std::partial_sort(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(kept), files.end(),
                      [](const KeptFile* a, const KeptFile* b) { return RanksBefore(*a, *b); });
    std::vector<KeptFile> largest;
    largest.reserve(kept);
    for (size_t i = 0; i < kept; ++i) largest.push_back(*files[i]);
    return largest;
}

// A source's types less the parts of its tree that the sources at `deeperRoots` (hashes of
// their folders) count now, when its breakdown says where it counted them.
std::vector<TypeTotals> FileSummaryStore::TotalsLessDeeper(const Source& source,
                                                           const std::vector<uint64_t>& deeperRoots,
                                                           const Kind& kind)
{
    // A copy, so the stored summary stays whole. The kind selects the totals and the matching sum
    // over the breakdown, which lets types and owners share this code.
    std::vector<TypeTotals> types = source.summary->*kind.totals;
    const TypeBreakdown* breakdown = source.summary->breakdown.get();
    // Without a breakdown the full totals come back, and CurrentTotals skips the sources inside
    // this one instead.
    if (!breakdown || deeperRoots.empty()) return types;
    const std::vector<uint32_t> replaced = FoldersReplaced(*breakdown, deeperRoots);
    if (!replaced.empty()) SubtractTypes(types, (breakdown->*kind.below)(replaced));
    return types;
}

// The types of the files below `top` that the sources at or below it count, each file once.
// The sources go by folder, so that those inside one follow it: a pass finds what each holds
// (live updates make many sources, one per new folder, and every pair would cost their square).
std::vector<TypeTotals> FileSummaryStore::CurrentTotals(const std::vector<Source>& sources,
                                                        std::string_view top,
                                                        const Kind& kind) const
{
    std::vector<const Source*> inside;
    for (const Source& source : sources)
        if (IsAtOrBelow(source.root, top)) inside.push_back(&source);
    // A key sorts before the keys it is a prefix of, and those follow it directly: "/a/", "/a/b/",
    // "/a/b/c/", "/d/".
    std::sort(inside.begin(), inside.end(),
              [](const Source* a, const Source* b) { return a->root < b->root; });
    std::vector<FileSummary> parts;
    // A source inside one that cannot tell where it counted its files is counted by that one.
    std::optional<std::string_view> blind;
    std::vector<uint64_t> deeperRoots;
    uint64_t compared = 0;
    for (size_t i = 0; i < inside.size(); ++i) {
        const Source& source = *inside[i];
        ++compared;
        // If "/a/" has no breakdown, "/a/b/" is skipped here, and "/d/" is the first root to lift
        // the mark.
        if (blind && IsAtOrBelow(source.root, *blind)) continue;
        blind.reset();
        if (!source.summary->breakdown) blind = source.root;
        deeperRoots.clear();
        // The sorted order lets this stop at the first root outside: for "/a/" it collects "/a/b/"
        // and "/a/b/c/" and ends at "/d/".
        for (size_t j = i + 1; j < inside.size() && IsAtOrBelow(inside[j]->root, source.root); ++j)
            deeperRoots.push_back(FolderStatsTable::HashPath(inside[j]->root));
        compared += deeperRoots.size() + 1;
        parts.push_back({{}, TotalsLessDeeper(source, deeperRoots, kind)});
    }
    m_readSteps.fetch_add(compared, std::memory_order_relaxed);
    return MergeSummaries(std::move(parts), 0).types;
}

// The folder in the result can lie above the one asked for, so a caller has to look at it before
// showing the totals.
FolderTypes FileSummaryStore::TypesOf(std::string_view folder) const
{
    return KindOf(folder, kTypes);
}

// Tries for an answer about exactly this folder: the share the nearest scan above it holds, plus
// what the scans at or below it count. If that scan cannot single out the folder, KindOf answers
// as it does for types.
FolderTypes FileSummaryStore::OwnersOf(std::string_view folder) const
{
    {
        std::lock_guard guard(m_lock);
        std::vector<FileSummary> snapshots;
        const std::vector<Source> sources = Sources(snapshots);
        const Source* holder = nullptr;
        // Only a root strictly shorter than the folder qualifies, since a scan of the folder
        // itself is added through CurrentTotals. The longest root is the nearest one.
        for (const Source& source : sources)
            if (folder.size() > source.root.size() && IsAtOrBelow(folder, source.root) &&
                (!holder || source.root.size() > holder->root.size()))
                holder = &source;
        if (holder) {
            if (auto held = HeldBelow(sources, *holder, folder, kOwners)) {
                std::vector<FileSummary> parts(2);
                parts[0].types = std::move(*held);
                // HeldBelow has already taken these sources' parts out of the holder's share, so
                // adding their current totals counts no part twice.
                parts[1].types = CurrentTotals(sources, folder, kOwners);
                return {std::string(folder), MergeSummaries(std::move(parts), 0).types};
            }
        }
    }
    // The block above has ended and released the lock, which KindOf takes for itself.
    return KindOf(folder, kOwners);
}

// The holder's own count for the folder, less the parts that sources at or below it count now.
// With the holder "/" and a source "/a/b/", the folder "/a/" gives its subtree less that of
// "/a/b/". No value means the holder cannot tell.
std::optional<std::vector<TypeTotals>> FileSummaryStore::HeldBelow(
    const std::vector<Source>& sources, const Source& holder, std::string_view folder,
    const Kind& kind)
{
    const TypeBreakdown* breakdown = holder.summary->breakdown.get();
    if (!breakdown) return std::nullopt;
    const int64_t index = breakdown->FindFolder(FolderStatsTable::HashPath(folder));
    // A negative index means the breakdown does not know the folder, and 0 is the scan's first
    // folder, not one inside it.
    if (index <= 0) return std::nullopt;
    std::vector<TypeTotals> totals = (breakdown->*kind.below)({static_cast<uint32_t>(index)});
    std::vector<uint64_t> deeperRoots;
    for (const Source& deeper : sources)
        if (IsAtOrBelow(deeper.root, folder))
            deeperRoots.push_back(FolderStatsTable::HashPath(deeper.root));
    const std::vector<uint32_t> replaced = FoldersReplaced(*breakdown, deeperRoots);
    if (!replaced.empty()) SubtractTypes(totals, (breakdown->*kind.below)(replaced));
    return totals;
}

// With a source at or below the folder, the answer is for the folder itself and sums those
// sources. Otherwise the nearest scan above answers for its whole root, and the result carries
// that root as its folder.
FolderTypes FileSummaryStore::KindOf(std::string_view folder, const Kind& kind) const
{
    std::lock_guard guard(m_lock);
    std::vector<FileSummary> snapshots;
    const std::vector<Source> sources = Sources(snapshots);
    const bool scannedInside = std::any_of(sources.begin(), sources.end(), [&](const Source& s) {
        return IsAtOrBelow(s.root, folder);
    });
    if (scannedInside) return {std::string(folder), CurrentTotals(sources, folder, kind)};
    const Source* holder = nullptr;
    for (const Source& source : sources) {
        if (IsAtOrBelow(folder, source.root) &&
            (!holder || source.root.size() > holder->root.size()))
            holder = &source;
    }
    // No scan covers the folder: an empty folder and no totals.
    if (!holder) return {};
    return {std::string(holder->root), CurrentTotals(sources, holder->root, kind)};
}

// Merges the answers of the ended scans into one map keyed by folder hash; running scans take no
// part. Scans above the folder are included whole, so the map can hold folders outside it.
MainTypeMap FileSummaryStore::MainTypesBelow(std::string_view folder) const
{
    std::lock_guard guard(m_lock);
    MainTypeMap map;
    std::unordered_map<std::string, uint32_t> names;
    // Shallower scans first, so that a deeper one's answer for a folder replaces theirs.
    std::vector<std::pair<std::string_view, const TypeBreakdown*>> scans;
    for (const auto& [root, summary] : m_ended)
        if (summary.breakdown && (IsAtOrBelow(root, folder) || IsAtOrBelow(folder, root)))
            scans.emplace_back(root, summary.breakdown.get());
    // A root that contains another is always shorter, so length alone puts outer scans first.
    // Roots of equal length cannot contain each other, and their order does not matter.
    std::sort(scans.begin(), scans.end(),
              [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    for (const auto& [root, breakdown] : scans) {
        std::vector<int32_t> own;
        const std::vector<int32_t> types = breakdown->MainTypes(&own);
        // Type indices differ from one breakdown to the next. Going by the text gives a type one
        // index in the merged map: index 3 in one scan and 0 in another become the same number.
        auto name = [&](int32_t type) {
            const std::string& text = breakdown->typeNames[static_cast<size_t>(type)];
            auto [at, added] = names.emplace(text, static_cast<uint32_t>(map.names.size()));
            if (added) map.names.push_back(text);
            return at->second;
        };
        const auto known = [&](int32_t type) {
            // Negative and out-of-range indices are left out, because the name lookup does not
            // check them.
            return type >= 0 && static_cast<size_t>(type) < breakdown->typeNames.size();
        };
        for (size_t i = 0; i < types.size() && i < breakdown->folderHashes.size(); ++i) {
            if (known(types[i])) map.byFolder[breakdown->folderHashes[i]] = name(types[i]);
            if (known(own[i])) map.ownByFolder[breakdown->folderHashes[i]] = name(own[i]);
        }
    }
    return map;
}

bool FileSummaryStore::ScanRunning() const
{
    std::lock_guard guard(m_lock);
    return !m_running.empty();
}

// Takes one deleted file out of the ended scans that cover it, using the sizes the caller passes.
// Returns false, with nothing changed, when no ended scan covers the path.
bool FileSummaryStore::RemoveFile(std::string_view path, uint64_t bytes, uint64_t allocated)
{
    const size_t slash = path.rfind('/');
    const std::string type =
        FileTypeOf(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::lock_guard guard(m_lock);
    // Its owner is known when a list kept it.
    std::optional<std::string> owner;
    // Looked up before the lists are edited, since the erase below drops the record that names the
    // owner.
    for (const auto& [root, summary] : m_ended)
        for (const KeptFile& file : summary.largest)
            if (!owner && file.path == path) owner = OwnerKey(file.uid, file.gid);
    // The deepest scan that counted the file counts it now; the types of one above it that
    // knows where it counted its files have that part replaced already.
    const std::string* deepest = nullptr;
    // The roots that cover one path are prefixes of each other, so the longest is the deepest.
    for (const auto& [root, summary] : m_ended)
        if (IsAtOrBelow(path, root) && (!deepest || root.size() > deepest->size())) deepest = &root;
    bool counted = false;
    for (auto& [root, summary] : m_ended) {
        if (!IsAtOrBelow(path, root)) continue;
        counted = true;
        std::erase_if(summary.largest, [&](const KeptFile& file) { return file.path == path; });
        // With scans of "/" and "/a/", removing "/a/f" edits both lists but only the totals of
        // "/a/". If "/" has no breakdown its totals are reduced as well, as nothing can be taken
        // out of them at reading.
        if (&root != deepest && summary.breakdown) continue;
        if (summary.breakdown)
            RemoveFromBreakdown(*summary.breakdown, path, type, owner, bytes, allocated);
        TakeOneFile(summary.types, type, bytes, allocated);
        if (owner) TakeOneFile(summary.owners, *owner, bytes, allocated);
    }
    if (counted) Changed();
    return counted;
}

// Reduces the entry of the folder the file lay in directly. Index 0 is valid here, for a file
// right under the scan's root; an unknown folder leaves the breakdown alone.
void FileSummaryStore::RemoveFromBreakdown(TypeBreakdown& breakdown, std::string_view path,
                                           std::string_view type,
                                           const std::optional<std::string>& owner, uint64_t bytes,
                                           uint64_t allocated)
{
    const int64_t folder =
        breakdown.FindFolder(FolderStatsTable::HashPath(path.substr(0, path.rfind('/') + 1)));
    if (folder < 0) return;
    TakeOneFile(breakdown.entries, breakdown.typeNames, folder, type, bytes, allocated);
    // A folder of one owner counts its owner's files by its types.
    const auto at = static_cast<size_t>(folder);
    // Only a folder marked kMixedOwners has owner entries to reduce.
    if (owner && at < breakdown.folderOwners.size() &&
        breakdown.folderOwners[at] == TypeBreakdown::kMixedOwners)
        TakeOneFile(breakdown.ownerEntries, breakdown.ownerNames, folder, *owner, bytes, allocated);
}

// Removes matching files from the list of every ended scan that covers the folder, but returns
// only the deepest, the one whose totals count the folder now. Null means none covers it. The
// pointer leads into m_ended, so the caller must hold the lock.
FileSummary* FileSummaryStore::DropKeptFiles(std::string_view folder,
                                             const std::function<bool(std::string_view)>& drop)
{
    FileSummary* deepest = nullptr;
    size_t deepestRoot = 0;
    for (auto& [root, summary] : m_ended) {
        if (!IsAtOrBelow(folder, root)) continue;
        std::erase_if(summary.largest, [&](const KeptFile& file) { return drop(file.path); });
        if (!deepest || root.size() > deepestRoot) {
            deepest = &summary;
            deepestRoot = root.size();
        }
    }
    return deepest;
}

// Exchanges what is known of the files directly in the folder for a fresh summary of them;
// subfolders keep their counts. Returns false without a change when no ended scan covers the
// folder.
bool FileSummaryStore::ReplaceOwnFiles(std::string_view folder, const FileSummary& own,
                                       size_t limit)
{
    std::lock_guard guard(m_lock);
    FileSummary* deepest =
        DropKeptFiles(folder, [&](std::string_view path) { return IsOwnFileOf(path, folder); });
    if (!deepest) return false;
    std::vector<KeptFile>& largest = deepest->largest;
    largest.insert(largest.end(), own.largest.begin(), own.largest.end());
    // The new files were appended unsorted; ranking first makes the resize cut the lowest ranked.
    std::sort(largest.begin(), largest.end(), RanksBefore);
    if (largest.size() > limit) largest.resize(limit);
    if (deepest->breakdown) {
        const int64_t index = deepest->breakdown->FindFolder(FolderStatsTable::HashPath(folder));
        // Index 0 is accepted, as the scan's root has files of its own. For a folder the breakdown
        // does not know, only the list is updated.
        if (index >= 0) ReplaceFolderTotals(*deepest, static_cast<uint32_t>(index), own);
    }
    Changed();
    return true;
}

// Forgets a deleted folder: scans at or below it go, lists above lose its files, and the deepest
// scan left that covers it gives up its totals.
void FileSummaryStore::RemoveFolder(std::string_view folder)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_ended, [&](const auto& entry) { return IsAtOrBelow(entry.first, folder); });
    FileSummary* deepest =
        DropKeptFiles(folder, [&](std::string_view path) { return IsAtOrBelow(path, folder); });
    if (deepest && deepest->breakdown) {
        TypeBreakdown& breakdown = *deepest->breakdown;
        const int64_t index = breakdown.FindFolder(FolderStatsTable::HashPath(folder));
        // The scans inside are gone by now, so the holder's own share of the subtree has to go
        // too, or it would count again from the next read on.
        if (index > 0) {
            const auto at = static_cast<uint32_t>(index);
            // The sums are taken while the breakdown still has the subtree's entries, which are
            // erased further down.
            SubtractTypes(deepest->types, breakdown.Below({at}));
            SubtractTypes(deepest->owners, breakdown.OwnersBelow({at}));
            const std::vector<bool> below = SubtreeOf(breakdown, at);
            const auto gone = [&](const TypeBreakdown::Entry& e) {
                return e.folder < below.size() && below[e.folder];
            };
            for (auto& part : breakdown.entries) std::erase_if(part, gone);
            for (auto& part : breakdown.ownerEntries) std::erase_if(part, gone);
            // The folders keep their places and hashes, because other folders refer to them by
            // index; only their entries and owners are cleared.
            for (size_t i = 0; i < below.size() && i < breakdown.folderOwners.size(); ++i)
                if (below[i]) breakdown.folderOwners[i] = TypeBreakdown::kNoOwner;
        }
    }
    Changed();
}

// The nearest ended scan strictly above the folder, or null. A scan of the folder itself does not
// count, as it moves along with the folder. Needs the lock held.
FileSummary* FileSummaryStore::HolderOf(std::string_view folder)
{
    FileSummary* deepest = nullptr;
    size_t deepestRoot = 0;
    for (auto& [root, summary] : m_ended)
        if (root.size() < folder.size() && IsAtOrBelow(folder, root) &&
            (!deepest || root.size() > deepestRoot)) {
            deepest = &summary;
            deepestRoot = root.size();
        }
    return deepest;
}

// Renames a folder in the stored summaries without a new scan. The pairs in folders give old and
// new keys for the moved folders, the top one included. The checks come before the first edit, so
// false leaves the store untouched.
bool FileSummaryStore::MoveFolder(std::string_view from, std::string_view to,
                                  const std::vector<std::pair<std::string, std::string>>& folders)
{
    std::lock_guard guard(m_lock);
    const auto related = [&](const auto& running) {
        const std::string_view root = running.first;
        return IsAtOrBelow(root, from) || IsAtOrBelow(from, root) || IsAtOrBelow(root, to) ||
               IsAtOrBelow(to, root);
    };
    // A running collector may already have recorded paths under the old or the new place, and it
    // cannot be edited here.
    if (std::any_of(m_running.begin(), m_running.end(), related)) return false;
    FileSummary* holder = HolderOf(from);
    // Between different holders the totals would have to move as well. Under one holder they stay
    // the same; two nulls also match, and then only nested scans are renamed.
    if (holder != HolderOf(to)) return false;
    int64_t at = -1, parent = -1;
    if (holder && holder->breakdown) {
        at = holder->breakdown->FindFolder(FolderStatsTable::HashPath(from));
        parent = holder->breakdown->FindFolder(FolderStatsTable::HashPath(ParentKey(to)));
        // A folder new since the holder's scan has its types in a scan of its own, which moves.
        const bool scannedAlone = at < 0 && m_ended.find(from) != m_ended.end();
        // Refused when the old folder is the holder's first, when the new parent is unknown, or
        // when neither the holder nor a scan of its own knows the old folder.
        if (at == 0 || parent < 0 || (at < 0 && !scannedAlone)) return false;
    }
    std::unordered_map<uint64_t, uint64_t> hashes;
    for (const auto& [before, after] : folders)
        hashes.emplace(FolderStatsTable::HashPath(before), FolderStatsTable::HashPath(after));
    // Expects a path that starts with from: moving "/a/b/" to "/c/d/" turns "/a/b/x/f" into
    // "/c/d/x/f".
    const auto moved = [&](std::string_view path) {
        return std::string(to).append(path.substr(from.size()));
    };
    // The scans of folders at or below it now hold the folders at the new place.
    std::vector<std::pair<std::string, FileSummary>> nested;
    // Moved scans are set aside first, since putting them back during the walk could make it meet
    // them again. The holder lies strictly above from and is not among them.
    for (auto it = m_ended.begin(); it != m_ended.end();) {
        if (!IsAtOrBelow(it->first, from)) {
            ++it;
            continue;
        }
        nested.emplace_back(moved(it->first), std::move(it->second));
        it = m_ended.erase(it);
    }
    for (auto& [root, summary] : nested) {
        // A nested scan keeps its structure and indices; only the hashes that stand for its paths
        // change.
        if (summary.breakdown)
            for (uint64_t& hash : summary.breakdown->folderHashes)
                if (const auto h = hashes.find(hash); h != hashes.end()) hash = h->second;
        // A summary left over at the destination gives way to the moved one.
        m_ended.insert_or_assign(std::move(root), std::move(summary));
    }
    for (auto& [root, summary] : m_ended) {
        bool renamed = false;
        for (KeptFile& file : summary.largest)
            if (IsAtOrBelow(file.path, from)) {
                file.path = moved(file.path);
                renamed = true;
            }
        // Sorted again so that the list keeps its RanksBefore order with the new paths.
        if (renamed) std::sort(summary.largest.begin(), summary.largest.end(), RanksBefore);
    }
    // When the holder never knew the folder, its files are counted by the nested scan moved above,
    // and the holder's breakdown stays as it is.
    if (at > 0)
        MoveInBreakdown(*holder->breakdown, static_cast<uint32_t>(at),
                        static_cast<uint32_t>(parent), hashes);
    Changed();
    return true;
}

// Swaps one folder's own counts in both the breakdown and the summary's totals, first by type and
// then by owner, so that the two levels keep agreeing.
void FileSummaryStore::ReplaceFolderTotals(FileSummary& summary, uint32_t index,
                                           const FileSummary& own)
{
    TypeBreakdown& breakdown = *summary.breakdown;
    // Kept until the owner step, which needs the old type sums for a folder of one owner.
    const std::vector<TypeTotals> oldTypes =
        TakeFolderEntries(breakdown.entries, breakdown.typeNames, index);
    AddFolderEntries(breakdown.entries, breakdown.typeNames, index, own.types);
    ReplacePart(summary.types, oldTypes, own.types);
    if (index >= breakdown.folderOwners.size()) return;  // made without owners
    // A folder of one owner counts that owner's files by its types.
    uint32_t& owner = breakdown.folderOwners[index];
    std::vector<TypeTotals> oldOwners =
        TakeFolderEntries(breakdown.ownerEntries, breakdown.ownerNames, index);
    // An index within the names means a single owner, whose old share is the sum of the types: 2
    // files of 10 bytes and 1 of 5 make 3 files of 15. This must be read before owner is
    // overwritten.
    if (owner < breakdown.ownerNames.size()) {
        oldOwners = {{breakdown.ownerNames[owner]}};
        for (const TypeTotals& t : oldTypes) oldOwners.front().Add(t);
    }
    if (own.owners.empty()) {
        owner = TypeBreakdown::kNoOwner;
    } else if (own.owners.size() == 1) {
        // A single owner needs no owner entries: the index is enough, and the counts are those of
        // the types.
        owner = NameIndex(breakdown.ownerNames, own.owners.front().type);
    } else {
        owner = TypeBreakdown::kMixedOwners;
        AddFolderEntries(breakdown.ownerEntries, breakdown.ownerNames, index, own.owners);
    }
    ReplacePart(summary.owners, oldOwners, own.owners);
}

// Forgets running scans as well; a later EndScan for one of them finds no collector and stores
// nothing.
void FileSummaryStore::Clear()
{
    std::lock_guard guard(m_lock);
    m_ended.clear();
    m_running.clear();
    Changed();
}
