// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-fleet-bench: a fleet's history, listed as a fleet view lists it.
//
//   kestova-fleet-bench [--rounds N] LOCATION
//
// LOCATION is a snapshot file or a PostgreSQL URI. Fills it, when it holds fewer, with the
// snapshots of 50 hosts x 5 folders x 30 days (small trees of 20 folders), then times, N rounds
// (median): opening the store, listing every snapshot and picking the latest of each host and
// folder.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "history/SnapshotStore.h"

namespace {

constexpr int kHosts = 50;
constexpr int kFolders = 5;
constexpr int kDays = 30;
constexpr uint32_t kTreeFolders = 20;

SnapshotTree SmallTree(const std::string& host, const std::string& folder, int64_t timeMs)
{
    SnapshotTree tree;
    tree.info.folder = folder;
    tree.info.host = host;
    tree.info.timeMs = timeMs;
    tree.info.folders = kTreeFolders;
    tree.folders.resize(kTreeFolders);
    tree.folders[0].name = folder;
    for (uint32_t i = 1; i < kTreeFolders; ++i) {
        tree.folders[i].parent = (i - 1) / 4;
        tree.folders[i].name = "d" + std::to_string(i);
        tree.folders[i].total.bytes = CInt64::FromBits(uint64_t{i} * 4096);
    }
    tree.info.total = tree.folders[0].total;
    return tree;
}

bool Fill(SnapshotStore& store)
{
    std::vector<SnapshotInfo> all;
    if (!store.List(all).Ok()) return false;
    if (all.size() >= size_t{kHosts * kFolders * kDays}) return true;
    const char* const folders[kFolders] = {"/var/", "/srv/", "/home/", "/opt/", "/tmp/"};
    const int64_t start = CurrentTimeMs() - int64_t{kDays} * 86400000;
    for (int h = 0; h < kHosts; ++h)
        for (const char* folder : folders)
            for (int d = 0; d < kDays; ++d) {
                int64_t id = 0;
                const StoreResult saved = store.Save(
                    SmallTree("host" + std::to_string(h), folder, start + d * 86400000LL), 0, id);
                if (!saved.Ok()) {
                    std::fprintf(stderr, "%s\n", saved.message.c_str());
                    return false;
                }
            }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    std::string location;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            location = arg;
    }
    if (location.empty()) {
        std::fprintf(stderr, "usage: kestova-fleet-bench [--rounds N] LOCATION\n");
        return 2;
    }
    {
        std::unique_ptr<SnapshotStore> store;
        const StoreResult opened = SnapshotStore::Open(location, store);
        if (!opened.Ok() || !Fill(*store)) {
            std::fprintf(stderr, "kestova-fleet-bench: %s\n", opened.message.c_str());
            return 1;
        }
    }
    std::vector<double> times;
    size_t latest = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto begin = std::chrono::steady_clock::now();
        std::unique_ptr<SnapshotStore> store;
        std::vector<SnapshotInfo> all;
        if (!SnapshotStore::Open(location, store).Ok() || !store->List(all).Ok()) return 1;
        // Newest first: the first of each host and folder is its latest.
        std::map<std::pair<std::string, std::string>, const SnapshotInfo*> newest;
        for (const SnapshotInfo& info : all) newest.try_emplace({info.host, info.folder}, &info);
        latest = newest.size();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    std::sort(times.begin(), times.end());
    std::printf("latest of %zu host folders (%d snapshots): %.1f ms (median of %d)\n", latest,
                kHosts * kFolders * kDays, times[times.size() / 2], rounds);
    return 0;
}
