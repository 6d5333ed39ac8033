// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: first expansion, the listing of subfolders and the child probe.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "document/CDorvaneDoc.h"
#include "engine/FolderOrder.h"
#include "platform/fs/SubfolderListing.h"
#include "platform/fs/SubtreeListing.h"
#include "platform/threads/SharedWork.h"
#include "platform/threads/WorkerHandle.h"
#include "platform/ui/OverrideCursor.h"
#include "tree/CDorvaneView.h"
#include "tree/ChildProbeWorker.h"
#include "tree/TreeItemData.h"

namespace {

// Sorts a large vector in parts on a few threads, then merges the parts; `less` must be a
// strict order that any thread may call.
template <typename T, typename Less>
void SortOnThreads(std::vector<T>& values, const Less& less)
{
    constexpr size_t kPerPart = 65536;
    size_t parts = 1;
    // Asked only when there is something to share: the count of processors is read from a
    // file each time, which would cost more than sorting a small folder.
    if (values.size() >= 2 * kPerPart) {
        const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
        while (parts < 4 && parts * 2 <= hardware && values.size() / (parts * 2) >= kPerPart)
            parts *= 2;
    }
    std::vector<size_t> bounds;
    for (size_t p = 0; p <= parts; ++p) bounds.push_back(values.size() * p / parts);
    const auto sortPart = [&](size_t p) {
        std::sort(values.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                  values.begin() + static_cast<std::ptrdiff_t>(bounds[p + 1]), less);
    };
    RunShares(parts, sortPart);
    // Neighbouring parts merged until one is left.
    for (size_t width = 1; width < parts; width *= 2)
        for (size_t first = 0; first + width < parts; first += 2 * width)
            std::inplace_merge(values.begin() + static_cast<std::ptrdiff_t>(bounds[first]),
                               values.begin() + static_cast<std::ptrdiff_t>(bounds[first + width]),
                               values.begin() + static_cast<std::ptrdiff_t>(
                                   bounds[std::min(first + 2 * width, parts)]),
                               less);
}

// The positions of `count` names in the order of the name sort (a stable sort by the folded
// name). The bytes all names share at their start are left out; the next eight folded bytes
// sit in the sort key as a big-endian number (zero bytes after a shorter name: names hold no
// zero byte, so the number orders as the bytes do), and only names equal that far are compared
// further, byte by byte. Ties go by position, as a stable sort leaves them.
template <typename NameOf>
std::vector<uint32_t> NameOrder(size_t count, NameOf nameOf)
{
    if (count == 0) return {};
    const std::string firstName = FoldedName(nameOf(0));
    size_t shared = firstName.size();
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view name = nameOf(i);
        size_t same = 0;
        while (same < shared && same < name.size() && FoldedChar(name[same]) == firstName[same])
            ++same;
        shared = same;
    }
    struct Key {
        uint64_t head;
        uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view rest = nameOf(i).substr(shared);
        unsigned char bytes[8] = {};
        for (size_t b = 0; b < rest.size() && b < 8; ++b)
            bytes[b] = static_cast<unsigned char>(FoldedChar(rest[b]));
        uint64_t head = 0;
        for (unsigned char byte : bytes) head = (head << 8) | byte;
        keys.push_back({head, static_cast<uint32_t>(i)});
    }
    const size_t skip = shared + 8;
    const auto less = [&nameOf, skip](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        const std::string_view x = nameOf(a.index);
        const std::string_view y = nameOf(b.index);
        for (size_t at = skip; at < x.size() && at < y.size(); ++at) {
            const auto cx = static_cast<unsigned char>(FoldedChar(x[at]));
            const auto cy = static_cast<unsigned char>(FoldedChar(y[at]));
            if (cx != cy) return cx < cy;
        }
        if (x.size() != y.size()) return x.size() < y.size();
        return a.index < b.index;
    };
    SortOnThreads(keys, less);
    std::vector<uint32_t> order;
    order.reserve(count);
    for (const Key& key : keys) order.push_back(key.index);
    return order;
}

}  // namespace

void CDorvaneView::OnItemExpanded(FolderNode* item)
{
    if (m_expandingAll) return;
    ListOnFirstExpansion(item);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

void CDorvaneView::OnItemCollapsed(FolderNode*)
{
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

void CDorvaneView::ListOnFirstExpansion(FolderNode* item)
{
    if (!item || m_tree->IsExpandedOnce(item)) return;
    // A folder of a million subfolders takes a while: the wait cursor says so.
    OverrideCursor waitCursor(Qt::WaitCursor);
    // Listed in name order already when that is the order the expansion sorts them into: the
    // sort after the listing then finds nothing to move.
    std::vector<ListedFile> files;
    const bool listedByName = FirstExpansionOrder(item) == SORT_NAME;
    const bool hadChildren = item->ChildCount() > 0;
    const std::vector<FolderNode*> newItems = ListSubfolders(item, false, listedByName, &files);
    StartChildProbe(newItems);
    m_tree->SetExpandedOnce(item);
    if (listedByName && !hadChildren && !IsImported(item->Path())) {
        SetSortOrder(item, SORT_NAME);  // what the name sort would store, with nothing to move
    } else {
        m_sortingNewChildren = true;
        ApplySortOrder(item);
        m_sortingNewChildren = false;
    }
    // After the sort of the subfolders: the files arrive in the folder's order already.
    InsertFileItems(item, files);
}

std::vector<FolderNode*> CDorvaneView::InsertListing(FolderNode* item, std::vector<std::string> names,
                                                    std::vector<uint32_t>& from)
{
    from.resize(names.size());
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint32_t>(i);
    const bool byName = FirstExpansionOrder(item) == SORT_NAME;
    const bool hadChildren = item->ChildCount() > 0;
    if (byName && names.size() > 1) {
        // The name order, keeping where each name came from.
        from = NameOrder(names.size(), [&names](size_t i) { return std::string_view(names[i]); });
        std::vector<std::string> sorted;
        sorted.reserve(names.size());
        for (uint32_t i : from) sorted.push_back(std::move(names[i]));
        names = std::move(sorted);
    }
    std::vector<TreeControl::NewItem> items;
    items.reserve(names.size());
    for (std::string& name : names) items.push_back({std::move(name), true});
    std::vector<FolderNode*> made = m_tree->InsertItems(item, std::move(items));
    m_tree->SetExpandedOnce(item);
    if (m_showFiles) InsertFileItems(item, ListFolderEntries(item->Path(), IncludeDotFolders()).files);
    if (byName && !hadChildren && !m_showFiles) {
        // Inserted in the name order: the name sort would only store its order.
        SetSortOrder(item, SORT_NAME);
        return made;
    }
    m_sortingNewChildren = true;
    ApplySortOrder(item);
    m_sortingNewChildren = false;
    return made;
}

namespace {

// The listings of many folders at once, on a few threads: each folder's names, or none.
std::vector<std::vector<std::string>> ListFolders(const std::vector<std::string>& paths,
                                                  bool includeDots)
{
    std::vector<std::vector<std::string>> listings(paths.size());
    const unsigned threads = std::min<unsigned>(
        std::max(1u, std::thread::hardware_concurrency()),
        static_cast<unsigned>(std::max<size_t>(1, paths.size() / 64)));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            listings[i] = ListSubfolderNames(paths[i], includeDots);
    };
    RunShares(std::min(threads, 8u), [&work](size_t) { work(); });
    return listings;
}

// A folder of one level of "*" and, when the walk ahead listed it, its listing.
struct LevelEntry {
    FolderNode* node;
    SubtreeListing* listing;
};

}  // namespace

std::vector<FolderNode*> CDorvaneView::UnlistedBelow(FolderNode* item, bool anyImport) const
{
    // Down the listed part only: below a folder not listed yet, nothing is in the tree.
    std::vector<FolderNode*> unlisted;
    std::vector<FolderNode*> pending{item};
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        if (node->IsExpandedOnce()) {
            for (size_t i = 0; i < node->ChildCount(); ++i) pending.push_back(node->Child(i));
        } else if (!anyImport || !IsImported(node->Path())) {
            unlisted.push_back(node);
        }
    }
    return unlisted;
}

void CDorvaneView::ExpandAllBelow(FolderNode* item)
{
    if (!item) return;
    OverrideCursor waitCursor(Qt::WaitCursor);
    FolderTreeModel& model = m_tree->Model();
    const bool includeDots = IncludeDotFolders();
    const bool anyImport = GetDoc() && GetDoc()->Imported().Count() > 0;
    // Everything below the folders not listed yet is listed ahead, at once, on a few threads
    // (each folder opened relative to its parent). What the walk did not list (below an
    // imported folder) is listed level by level when its turn comes.
    std::unordered_map<const FolderNode*, SubtreeListing*> ahead;
    std::vector<SubtreeListing> walked;
    {
        const std::vector<FolderNode*> unlisted = UnlistedBelow(item, anyImport);
        std::vector<std::string> paths;
        paths.reserve(unlisted.size());
        for (const FolderNode* node : unlisted) paths.push_back(node->Path());
        // Short of memory, the walk's listings are incomplete: every folder is listed by
        // path instead, level by level.
        if (ListSubtrees(paths, includeDots, walked))
            for (size_t i = 0; i < unlisted.size(); ++i) ahead.emplace(unlisted[i], &walked[i]);
    }
    const auto aheadOf = [&ahead](const FolderNode* node) {
        const auto found = ahead.find(node);
        return found == ahead.end() ? nullptr : found->second;
    };
    model.BeginBulkChange();
    m_tree->BeginBulkExpansion();
    m_expandingAll = true;
    std::vector<FolderNode*> reached;  // every folder below, for the look-up of its statistics
    // Level by level: the folders of one level not listed before are listed, then every folder
    // of the level is expanded and knows from its listing whether it has children.
    std::vector<LevelEntry> level{{item, aheadOf(item)}};
    std::vector<uint32_t> from;
    while (!level.empty()) {
        std::vector<LevelEntry> below;
        std::vector<FolderNode*> byPath;
        std::vector<std::string> paths;
        std::vector<bool> childrenTaken(level.size());
        for (size_t e = 0; e < level.size(); ++e) {
            FolderNode* node = level[e].node;
            reached.push_back(node);
            if (node->IsExpandedOnce()) continue;
            std::string path = anyImport || !level[e].listing ? node->Path() : std::string();
            if (anyImport && IsImported(path)) {
                ListOnFirstExpansion(node);  // from the import, at once
                continue;
            }
            if (!level[e].listing) {
                byPath.push_back(node);
                paths.push_back(std::move(path));
                continue;
            }
            SubtreeListing& listing = *level[e].listing;
            const std::vector<FolderNode*> made = InsertListing(node, std::move(listing.names), from);
            for (size_t k = 0; k < made.size(); ++k) {
                SubtreeListing& walkedChild = listing.below[from[k]];
                below.push_back({made[k], walkedChild.entered ? &walkedChild : nullptr});
            }
            if (node->ChildCount() != made.size()) {
                // The rest (file rows, and what it had before: nothing, as a rule) goes down as
                // any listed folder's children do.
                std::vector<FolderNode*> sortedMade = made;
                std::sort(sortedMade.begin(), sortedMade.end());
                for (size_t i = 0; i < node->ChildCount(); ++i) {
                    FolderNode* child = node->Child(i);
                    if (!std::binary_search(sortedMade.begin(), sortedMade.end(), child))
                        below.push_back({child, aheadOf(child)});
                }
            }
            childrenTaken[e] = true;
        }
        std::vector<std::vector<std::string>> listings = ListFolders(paths, includeDots);
        for (size_t i = 0; i < byPath.size(); ++i) InsertListing(byPath[i], std::move(listings[i]), from);
        for (size_t e = 0; e < level.size(); ++e) {
            FolderNode* node = level[e].node;
            m_tree->SetExpanded(node, true);
            if (node != item || node->ChildCount() == 0) m_tree->SetHasChildren(node, node->ChildCount() > 0);
            if (childrenTaken[e]) continue;
            for (size_t i = 0; i < node->ChildCount(); ++i)
                below.push_back({node->Child(i), aheadOf(node->Child(i))});
        }
        level = std::move(below);
    }
    // The charts' first look at the new rows finds their records already.
    model.LookUpStats(reached);
    m_expandingAll = false;
    m_tree->EndBulkExpansion();
    model.EndBulkChange();
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
}

void CDorvaneView::InsertSubfolderItems(FolderNode* item, const TreeItemData&, bool probeNow,
                                        std::vector<FolderNode*>* newItems)
{
    std::vector<ListedFile> files;
    std::vector<FolderNode*> made = ListSubfolders(item, probeNow, false, &files);
    if (newItems) newItems->insert(newItems->end(), made.begin(), made.end());
    InsertFileItems(item, files);
}

std::vector<FolderNode*> CDorvaneView::ListSubfolders(FolderNode* item, bool probeNow, bool byName,
                                                      std::vector<ListedFile>* files)
{
    const bool includeDots = IncludeDotFolders();
    const std::string parentPath = item->Path();
    if (IsImported(parentPath)) {
        // Exact indicators from the import: nothing for a probe to settle.
        InsertImportedItems(item, parentPath);
        return {};
    }
    // With files shown, the one listing gives both.
    NameList names;
    if (m_showFiles) {
        FolderEntries entries = ListFolderEntries(parentPath, includeDots);
        if (files) *files = std::move(entries.files);
        for (const std::string& name : entries.subfolders) names.Append(name);
    } else {
        names = ListSubfolderNamesPacked(parentPath, includeDots);
    }
    // Without probing now, every child shows an expand button until the probe settles it.
    std::vector<bool> hasChildren;
    if (probeNow) {
        hasChildren.reserve(names.Size());
        std::string childPath;
        for (size_t i = 0; i < names.Size(); ++i) {
            childPath.assign(parentPath).append(names[i]).push_back('/');
            hasChildren.push_back(HasChildRows(childPath));
        }
    }
    // Looked up in the listing's order, before the sort: the order the scan stored them in.
    FolderTreeModel& model = m_tree->Model();
    // The name order is worked out meanwhile: it reads only the names.
    std::vector<FolderStatsRef> stats;
    std::vector<uint32_t> order;
    const uint64_t generation = model.LookUpListingStats(item, names, stats, [&] {
        if (byName) order = NameOrder(names.Size(), [&names](size_t i) { return names[i]; });
    });
    return model.AppendListing(item, std::move(names), std::move(stats), generation,
                               byName ? &order : nullptr, probeNow ? &hasChildren : nullptr);
}

// The subfolders of an imported folder come from the import, whose indicators are exact: no
// probe follows.
void CDorvaneView::InsertImportedItems(FolderNode* item, const std::string& parentPath)
{
    const ImportedScans& imported = GetDoc()->Imported();
    std::vector<TreeControl::NewItem> items;
    for (std::string& name : imported.SubfolderNames(parentPath)) {
        const bool hasChildren = imported.HasSubfolder(parentPath + name + '/');
        items.push_back({std::move(name), hasChildren});
    }
    m_tree->InsertItems(item, std::move(items));
}

void CDorvaneView::StartChildProbe(const std::vector<FolderNode*>& newItems)
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc || newItems.empty()) return;
    ChildProbeRequest request;
    request.session = doc->Session();
    request.sink = m_probeSink;
    request.includeDotFolders = doc->m_includeDotFolders != 0;
    request.withFiles = m_showFiles;
    request.beforeItem = m_beforeProbeItem;
    request.items.reserve(newItems.size());
    const FolderNode* parent = newItems.front()->Parent();
    if (parent && std::all_of(newItems.begin(), newItems.end(),
                              [parent](const FolderNode* item) { return item->Parent() == parent; })) {
        // One listing's children: their name buffer copied whole, each name found where it is.
        request.parents.push_back(parent->Path());
        request.names.assign(newItems.front()->SiblingNames());
        for (const FolderNode* item : newItems)
            request.items.push_back({m_tree->IdOf(item), 0, item->NameOffset(),
                                     static_cast<uint32_t>(item->Name().size())});
        StartProbeWorker(std::move(request));
        return;
    }
    size_t nameBytes = 0;
    for (const FolderNode* item : newItems) nameBytes += item->Name().size();
    request.names.reserve(nameBytes);
    // Children of one parent follow one another: each parent's path is made once.
    const FolderNode* lastParent = nullptr;
    for (FolderNode* item : newItems) {
        if (request.parents.empty() || item->Parent() != lastParent) {
            lastParent = item->Parent();
            request.parents.push_back(lastParent ? lastParent->Path() : std::string());
        }
        // A top-level item's name is its whole path.
        const auto start = static_cast<uint32_t>(request.names.size());
        if (lastParent)
            request.names.append(item->Name());
        else
            request.names.append(item->Path());
        request.items.push_back({m_tree->IdOf(item), static_cast<uint32_t>(request.parents.size() - 1),
                                 start, static_cast<uint32_t>(request.names.size() - start)});
    }
    StartProbeWorker(std::move(request));
}

void CDorvaneView::StartProbeWorker(ChildProbeRequest request)
{
    CDorvaneDoc* doc = GetDoc();
    if (!doc) return;
    WorkerHandle handle = StartWorker(
        [request = std::make_shared<ChildProbeRequest>(std::move(request))]() mutable {
            ChildProbeThreadProc(std::move(*request));
        });
    // A probe that cannot start leaves the children with their expand buttons.
    if (handle.IsValid()) doc->AddWorkerHandle(std::move(handle));
}

void CDorvaneView::ApplyProbeResults(const std::vector<ChildProbeResult>& results)
{
    for (const ChildProbeResult& result : results)
        if (FolderNode* item = m_tree->FindById(result.itemId))
            m_tree->SetHasChildren(item, result.hasSubfolder);
    emit ChildIndicatorsSettled(static_cast<int>(results.size()));
}

void CDorvaneView::UpdateChildIndicator(FolderNode* item)
{
    if (item) m_tree->SetHasChildren(item, HasChildRows(item->Path()));
}

bool CDorvaneView::HasChildRows(const std::string& path) const
{
    return m_showFiles ? HasListedEntry(path, IncludeDotFolders())
                       : HasSubfolder(path, IncludeDotFolders());
}
