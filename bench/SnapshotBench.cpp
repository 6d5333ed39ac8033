// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-snapshot-bench: the cost of snapshots.
//
//   kestova-snapshot-bench [--rounds N] [FOLDER]
//
// Scans FOLDER (as kestova-scan does, all processors) or, without one, makes a table of
// 100,000 folders named as the benchmark generator names them. Then, N rounds each (median):
// making the snapshot from the table, saving it (one transaction) into a fresh file, into a
// file that already holds one and, as kestova-scan does, with the checkpoint deferred, loading
// it back, and building its path index (what a baseline needs). Prints the file's growth per
// folder beyond the names.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/StatisticsDocument.h"
#include "history/ScanSnapshot.h"
#include "history/SnapshotIndex.h"
#include "history/SnapshotStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double TimeMs(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A table shaped like the generator's: folder i below a random earlier one, each stored as its
// parent's child, as the scanner stores them.
void FillSyntheticTable(FolderStatsTable& table, const std::string& root, unsigned folders)
{
    std::vector<FolderStatsRef> records;
    records.reserve(folders);
    uint64_t state = 88172645463325252ULL;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    auto record = [&](uint64_t bytes) {
        auto r = std::make_shared<FolderStats>();
        FolderTotals t;
        t.bytes = CInt64::FromBits(bytes);
        t.allocated = CInt64::FromBits((bytes + 4095) / 4096 * 4096);
        t.files = static_cast<uint32_t>(bytes % 23);
        t.newest = FileTime::FromTicks(133400000000000000ULL + next() % 100000000000000ULL);
        r->total.Add(t);
        r->own.Add(t);
        r->state = SCAN_DONE;
        return r;
    };
    records.push_back(record(1));
    table.Set(root, records.back());
    for (unsigned i = 1; i < folders; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%06u", i);
        const FolderStatsRef parent = records[next() % records.size()];
        records.push_back(record(next() % 50000000));
        table.SetChild(parent, name, records.back());
    }
}

off_t FileSize(const std::string& path)
{
    struct stat st {};
    off_t size = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    if (stat((path + "-wal").c_str(), &st) == 0) size += st.st_size;
    return size;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned rounds = 5;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            folder = arg;
    }
    StatisticsDocument document;
    document.OnNewDocument();
    std::string key = "/bench/tree/";
    if (folder.empty()) {
        FillSyntheticTable(document.Session()->m_folderStats, key, 100000);
    } else {
        char* real = realpath(folder.c_str(), nullptr);
        key = std::string(real ? real : folder.c_str());
        free(real);
        if (key != "/") key += '/';
        const double scan =
            TimeMs([&] { document.StartScan(key).WaitUntil(Clock::time_point::max()); });
        std::printf("scan of %s: %.0f ms\n", key.c_str(), scan);
    }

    char dir[] = "/tmp/kestova-snapshot-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string file = std::string(dir) + "/snapshots.sqlite";
    std::vector<double> make, saveFresh, saveSecond, saveDeferred, load, index;
    SnapshotTree tree;
    off_t growth = 0;
    for (unsigned r = 0; r < rounds; ++r) {
        unlink(file.c_str());
        unlink((file + "-wal").c_str());
        unlink((file + "-shm").c_str());
        make.push_back(TimeMs([&] {
            tree = SnapshotFromTable(document.Session()->m_folderStats, key, ScanSettings{});
        }));
        std::unique_ptr<SnapshotStore> store;
        if (!SnapshotStore::Open(file, store).Ok()) return 1;
        int64_t id = 0;
        saveFresh.push_back(TimeMs([&] { store->Save(tree, 0, id); }));
        // Closing checkpoints the file: the growth counts what stays in it.
        store.reset();
        const off_t before = FileSize(file);
        if (!SnapshotStore::Open(file, store).Ok()) return 1;
        saveSecond.push_back(TimeMs([&] { store->Save(tree, 0, id); }));
        store.reset();
        growth = FileSize(file) - before;
        // As kestova-scan saves: the copy from the log into the file is left to its next run.
        StoreOptions deferred;
        deferred.deferCheckpoints = true;
        if (!SnapshotStore::Open(file, store, deferred).Ok()) return 1;
        store->Checkpoint();
        saveDeferred.push_back(TimeMs([&] { store->Save(tree, 0, id); }));
        store.reset();
        if (!SnapshotStore::Open(file, store).Ok()) return 1;
        SnapshotTree loaded;
        load.push_back(TimeMs([&] { store->Load(id, loaded); }));
        index.push_back(TimeMs([&] { SnapshotIndex built(loaded); }));
    }
    uint64_t names = 0;
    for (const SnapshotFolder& f : tree.folders) names += f.name.size();
    const double n = static_cast<double>(tree.folders.size());
    std::printf("folders: %zu, names %.1f bytes each\n", tree.folders.size(), names / n);
    std::printf("make snapshot from table: %.1f ms\n", Median(make));
    std::printf("save into a new file: %.1f ms\n", Median(saveFresh));
    std::printf("save as the second snapshot: %.1f ms\n", Median(saveSecond));
    std::printf("save as the third, checkpoint deferred (kestova-scan --save): %.1f ms\n",
                Median(saveDeferred));
    std::printf("load: %.1f ms, path index: %.1f ms\n", Median(load), Median(index));
    std::printf("file growth: %.1f bytes per folder, %.1f beyond its name\n", growth / n,
                (growth - static_cast<double>(names)) / n);
    unlink(file.c_str());
    unlink((file + "-wal").c_str());
    unlink((file + "-shm").c_str());
    rmdir(dir);
    return 0;
}
