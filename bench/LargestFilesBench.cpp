// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-largest-files-bench: what one read of the Largest Files pane costs the store (its
// largest files, types and owners of a folder) on a scan of FOLDERS folders with three files
// each, after live updates scanned NESTED new folders of their own (100 files each) inside it.
//
//   kestova-largest-files-bench [FOLDERS] [NESTED] [READS]
//
// Prints the milliseconds per read of the scan's own folder and of one of its subfolders.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/FileSummaryStore.h"
#include "engine/FolderStatsTable.h"

namespace {

// Fills one FileSummaryStore with summaries computed from loop counters, then times three queries
// against it. RootSummary describes the large outer scan and NestedSummary the small ones stored
// below "new/", and main puts them all in place before MillisecondsPerRead runs. FolderKey spells
// the outer scan's folders for the hashes, for the largest files' paths and for the timed lookup,
// so these agree only while they all go through it. Every folder key ends in a slash, because file
// names are appended to it directly.
const std::string kRoot = "/bench/tree/";

// Maps an index to a stable path, with up to 100 indexes sharing a "d" prefix: 0 gives the root
// itself and 250 gives "/bench/tree/d2/e250/".
std::string FolderKey(size_t i)
{
    return i == 0 ? kRoot : kRoot + "d" + std::to_string(i / 100) + "/e" + std::to_string(i) + "/";
}

// The scan of kRoot: folder 0 is the root, folders 1..99 its children, the others theirs.
FileSummary RootSummary(size_t folders)
{
    FileSummary summary;
    auto breakdown = std::make_shared<TypeBreakdown>();
    breakdown->typeNames = {"txt", "bin", "log"};
    breakdown->ownerNames = {OwnerKey(1000, 100), OwnerKey(0, 0)};
    // The loop appends through entries.front(), so this one inner list has to exist first.
    breakdown->entries.emplace_back();
    for (size_t i = 0; i < folders; ++i) {
        const auto index = static_cast<uint32_t>(i);
        breakdown->folderHashes.push_back(FolderStatsTable::HashPath(FolderKey(i)));
        breakdown->folderParents.push_back(0);
        breakdown->folderOwners.push_back(static_cast<uint32_t>(i % 2));
        // The index t points into typeNames, so each folder gets one file of each type; the
        // per-type totals below therefore count one file, 512 and 4096 bytes per folder.
        for (uint32_t t = 0; t < 3; ++t)
            breakdown->entries.front().push_back({index, t, 1, 512, 4096});
    }
    summary.types = {{"txt", folders, folders * 512, folders * 4096},
                     {"bin", folders, folders * 512, folders * 4096},
                     {"log", folders, folders * 512, folders * 4096}};
    summary.owners = {{OwnerKey(1000, 100), folders * 2, 0, folders * 4096 * 2},
                      {OwnerKey(0, 0), folders, 0, folders * 4096}};
    // Paths wrap around when there are fewer folders than largest files, and the running number
    // keeps them distinct. The modulo needs at least one folder.
    for (size_t i = 0; i < kDefaultLargestFiles; ++i)
        summary.largest.push_back({FolderKey(i % folders) + "f" + std::to_string(i),
                                   1u << 20,
                                   1u << 20,
                                   FileTime::FromTicks(i),
                                   {},
                                   1000,
                                   100});
    summary.breakdown = std::move(breakdown);
    return summary;
}

FileSummary NestedSummary(const std::string& root)
{
    FileSummary summary;
    for (size_t i = 0; i < 100; ++i)
        summary.largest.push_back(
            {root + "f" + std::to_string(i), 512, 4096, FileTime::FromTicks(i), {}, 1000, 100});
    summary.types = {{"(none)", 100, 51200, 409600}};
    summary.owners = {{OwnerKey(1000, 100), 100, 51200, 409600}};
    auto breakdown = std::make_shared<TypeBreakdown>();
    breakdown->folderHashes = {FolderStatsTable::HashPath(root)};
    breakdown->folderParents = {0};
    breakdown->typeNames = {"(none)"};
    // One entry stands for all 100 files: 100 * 512 = 51200 and 100 * 4096 = 409600, matching the
    // type and owner totals above.
    breakdown->entries = {{{0, 0, 100, 51200, 409600}}};
    breakdown->ownerNames = {OwnerKey(1000, 100)};
    breakdown->folderOwners = {0};
    summary.breakdown = std::move(breakdown);
    return summary;
}

double MillisecondsPerRead(const FileSummaryStore& store, const std::string& folder, size_t reads)
{
    // Summing the result sizes keeps the queries' results in use and shows when they all came back
    // empty.
    size_t seen = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t r = 0; r < reads; ++r) {
        seen += store.LargestBelow(folder, kDefaultLargestFiles).size();
        seen += store.TypesOf(folder).types.size();
        seen += store.OwnersOf(folder).types.size();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (seen == 0) std::printf("(nothing read)\n");
    return ms / static_cast<double>(reads);
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t folders = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const size_t nested = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    const size_t reads = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 10;
    FileSummaryStore store;
    store.StoreSummary(kRoot, RootSummary(folders));
    store.StoreSummary(kRoot + "new/", NestedSummary(kRoot + "new/"));
    for (size_t i = 0; i < nested; ++i) {
        const std::string root = kRoot + "new/n" + std::to_string(i) + "/";
        store.StoreSummary(root, NestedSummary(root));
    }
    // C++ leaves the order in which the two measurements run open; both take the store as const.
    // With the default 100000 folders, the subfolder is index 50000, "/bench/tree/d500/e50000/".
    std::printf(
        "%zu folders, %zu nested scans: %.2f ms per read of the root, %.2f of a subfolder\n",
        folders, nested, MillisecondsPerRead(store, kRoot, reads),
        MillisecondsPerRead(store, FolderKey(folders / 2), reads));
    return 0;
}
